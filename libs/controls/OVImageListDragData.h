#pragma once
// Drag data of an image list drag out whose types are not resource drags:
// each type's data as the delegate gave it, kept in this process. Drop
// targets in this process read it with fromMimeData(); other processes see
// the types, and raw bytes only for data that is a QByteArray. It is never
// put on the clipboard.
#include "WidgettaExport.h"

#include <QMap>
#include <QMimeData>
#include <QVariant>

class WIDGETTA_EXPORT OVImageListDragData : public QMimeData {
    Q_OBJECT
public:
    OVImageListDragData();
    ~OVImageListDragData() override;

    // Adds a type (once); data may be invalid (a type without data).
    void addType(const QString& type, const QVariant& data);
    QVariant dataForType(const QString& type) const { return m_data.value(type); }

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

    // The data when mime is ours from this process, otherwise null.
    static const OVImageListDragData* fromMimeData(const QMimeData* mime);

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QStringList m_types;
    QMap<QString, QVariant> m_data;
};
