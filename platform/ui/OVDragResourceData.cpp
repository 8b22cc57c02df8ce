/*
 * Carries drags within one process: the resources, or the identity of a reorder, travel as members
 * of the mime object itself, and the byte form holds no more than a process id and a count. The
 * two functions at the end wrap such an object in a QDrag and run it. A drop target gets the
 * object back through the static lookups, which check its class, then its drag type, then its
 * content.
 */
#include "OVUI/OVDragResourceData.h"

#include <QCoreApplication>
#include <QDrag>
#include <QPixmap>
#include <QWidget>

OVDragResourceData::OVDragResourceData(const QString& dragType, QList<OVDraggedResource> resources)
    : m_dragType(dragType), m_resources(std::move(resources))
{
}

OVDragResourceData::~OVDragResourceData() = default;

QStringList OVDragResourceData::resourceIds() const
{
    QStringList ids;
    for (const OVDraggedResource& r : m_resources)
        ids << r.resourceId;
    return ids;
}

bool OVDragResourceData::hasFormat(const QString& mimeType) const
{
    return mimeType == m_dragType;
}

QStringList OVDragResourceData::formats() const
{
    return {m_dragType};
}

// Three resources dragged in process 4242 give the bytes "4242 3". A reorder drag has no resources
// and gives a count of 0.
QVariant OVDragResourceData::retrieveData(const QString& mimeType, QMetaType) const
{
    if (mimeType != m_dragType)
        return {};
    return QByteArray::number(QCoreApplication::applicationPid()) + ' ' + QByteArray::number(m_resources.size());
}

const OVDragResourceData* OVDragResourceData::fromMimeData(const QMimeData* mime)
{
    // qobject_cast only succeeds for an object of this class in this address space.
    return qobject_cast<const OVDragResourceData*>(mime);
}

const OVDragResourceData* OVDragResourceData::fromMimeData(const QMimeData* mime, const QString& dragType)
{
    const OVDragResourceData* data = fromMimeData(mime);
    return data && data->m_dragType == dragType ? data : nullptr;
}

// All or nothing: one resource without an object, or no longer known, refuses the whole drag, and
// so does an empty check function. Reorder drags hold no resources and are refused here too.
const OVDragResourceData* OVDragResourceData::acceptable(
    const QMimeData* mime, const QString& dragType, const std::function<bool(const OVDraggedResource&)>& isStillKnown)
{
    const OVDragResourceData* data = fromMimeData(mime, dragType);
    if (!data || data->m_resources.isEmpty())
        return nullptr;
    for (const OVDraggedResource& r : data->m_resources)
        if (!r.object || !isStillKnown || !isStillKnown(r))
            return nullptr;
    return data;
}

// The caller owns the result until a QDrag takes it. The identity is kept as a bare pointer, so
// this object does not keep its target alive.
OVDragResourceData* OVDragResourceData::createReorder(const QString& format, const void* identity)
{
    auto* data = new OVDragResourceData(format, {});
    data->m_isReorder = true;
    data->m_reorderIdentity = identity;
    return data;
}

const OVDragResourceData* OVDragResourceData::reorderFromMimeData(const QMimeData* mime, const QString& format)
{
    const OVDragResourceData* data = fromMimeData(mime, format);
    return data && data->m_isReorder ? data : nullptr;
}

bool OVDragResourceData::isKnownDragType(const QString& dragType)
{
    return dragType == QLatin1String(OVDragTypeVideo) || dragType == QLatin1String(OVDragTypeAudio) ||
           dragType == QLatin1String(OVDragTypeEffects);
}

Qt::DropAction OVBeginResourceDrag(QWidget* source, const QString& dragType, QList<OVDraggedResource> resources,
                                   const QImage& picture, const QPoint& hotSpot)
{
    if (!source || resources.isEmpty())
        return Qt::IgnoreAction;
    auto* drag = new QDrag(source); // owns the data; deleted after the drag
    drag->setMimeData(new OVDragResourceData(dragType, std::move(resources)));
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture));
        drag->setHotSpot(hotSpot);
    }
    // Runs until the drop or cancel, and returns the action taken. Copy is proposed unless the
    // target or the keyboard picks move.
    return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

Qt::DropAction OVBeginReorderDrag(QWidget* source, const QString& format, const void* identity, const QImage& picture,
                                  const QPoint& hotSpot)
{
    if (!source)
        return Qt::IgnoreAction;
    auto* drag = new QDrag(source); // owns the data; deleted after the drag
    drag->setMimeData(OVDragResourceData::createReorder(format, identity));
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture));
        drag->setHotSpot(hotSpot);
    }
    // Link is the one action offered, so a target that takes only copies or moves cannot accept a
    // reorder.
    return drag->exec(Qt::LinkAction, Qt::LinkAction);
}
