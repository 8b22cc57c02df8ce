/*
 * Keeps drag types in the order added with their in-process values. Offered formats come from the
 * type list, not the data, so a type without data is still announced.
 */
#include "OVImageListDragData.h"

OVImageListDragData::OVImageListDragData() = default;
OVImageListDragData::~OVImageListDragData() = default;

void OVImageListDragData::addType(const QString& type, const QVariant& data)
{
    if (!m_types.contains(type))
        m_types << type;
    m_data.insert(type, data);
}

bool OVImageListDragData::hasFormat(const QString& mimeType) const
{
    return m_types.contains(mimeType);
}

QStringList OVImageListDragData::formats() const
{
    return m_types;
}

const OVImageListDragData* OVImageListDragData::fromMimeData(const QMimeData* mime)
{
    return qobject_cast<const OVImageListDragData*>(mime);
}

QVariant OVImageListDragData::retrieveData(const QString& mimeType, QMetaType) const
{
    // Only plain bytes ever leave the process; anything else stays an in-process value.
    const QVariant v = m_data.value(mimeType);
    if (v.typeId() == QMetaType::QByteArray)
        return v;
    return QByteArray();
}
