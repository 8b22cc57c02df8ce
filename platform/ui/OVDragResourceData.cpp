#include "OVUI/OVDragResourceData.h"

#include <QCoreApplication>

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

bool OVDragResourceData::isKnownDragType(const QString& dragType)
{
    return dragType == QLatin1String(OVDragTypeVideo) || dragType == QLatin1String(OVDragTypeAudio) ||
           dragType == QLatin1String(OVDragTypeEffects);
}
