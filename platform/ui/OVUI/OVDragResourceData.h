#pragma once
// In-process drag data: the resources dragged from the resource explorer to
// the editors and the explorer's tree. The data travels only as this object
// inside this process: it is offered under its drag type so drop targets can
// test for it, but no pointer is ever turned into bytes, and a drop made of
// bytes from outside is never read as one. Drags never touch the clipboard.
//
// A drop target accepts a drop only when fromMimeData() returns this class
// (so the drag started in this process) and each resource is still in its
// library: the pointers are owned by the library and are valid only while it
// holds them, so receivers look each one up by its ID before using it.
#include "OVUIExport.h"

#include <QImage>
#include <QList>
#include <QMimeData>
#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

inline constexpr const char* OVDragTypeVideo = "DragAppSourceForVideo";
inline constexpr const char* OVDragTypeAudio = "DragAppSourceForAudio";
inline constexpr const char* OVDragTypeEffects = "DragAppSourceForEffects";
// Reorder drags of an editor's own items: storyboard cells and timeline slides.
inline constexpr const char* OVDragTypeSceneItem = "DragSeceneItem_Type";
inline constexpr const char* OVDragTypeTimelineVideo = "DragVideo";

// One dragged resource: the library's object (not owned) and its ID.
struct OVDraggedResource {
    const void* object = nullptr;
    QString resourceId;
};

class OVUI_EXPORT OVDragResourceData : public QMimeData {
    Q_OBJECT
public:
    // dragType is one of the three OVDragType* texts.
    OVDragResourceData(const QString& dragType, QList<OVDraggedResource> resources);
    ~OVDragResourceData() override;

    const QString& dragType() const { return m_dragType; }
    const QList<OVDraggedResource>& resources() const { return m_resources; }
    QStringList resourceIds() const;

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

    // The drag data when mime is ours from this process, otherwise null.
    static const OVDragResourceData* fromMimeData(const QMimeData* mime);
    // As above, and only when it carries dragType.
    static const OVDragResourceData* fromMimeData(const QMimeData* mime, const QString& dragType);

    // The drag data of a drop that may be accepted: ours, carrying dragType,
    // not empty, and with every resource still known (isStillKnown looks each
    // one up in its library by ID). Otherwise null.
    static const OVDragResourceData* acceptable(const QMimeData* mime, const QString& dragType,
                                                const std::function<bool(const OVDraggedResource&)>& isStillKnown);

    static bool isKnownDragType(const QString& dragType);

    // The reorder form: a drag of an editor's own items under format (one of
    // the reorder types above). identity names the dragging object; receivers
    // only compare it with their own objects and never dereference it. It
    // carries no resources, so acceptable() never takes it.
    static OVDragResourceData* createReorder(const QString& format, const void* identity);
    bool isReorder() const { return m_isReorder; }
    const void* reorderIdentity() const { return m_reorderIdentity; }
    // The reorder drag data when mime is ours, of this process and format; otherwise null.
    static const OVDragResourceData* reorderFromMimeData(const QMimeData* mime, const QString& format);

protected:
    // Only a harmless marker (the process id and the count) for the platform.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QString m_dragType;
    QList<OVDraggedResource> m_resources;
    bool m_isReorder = false;
    const void* m_reorderIdentity = nullptr;
};

// Starts a drag of resources from source and returns when it ends, with the
// action the drop target chose (Qt::IgnoreAction when nobody took it).
// The drag data lives exactly as long as the drag.
OVUI_EXPORT Qt::DropAction OVBeginResourceDrag(QWidget* source, const QString& dragType,
                                               QList<OVDraggedResource> resources, const QImage& picture = QImage(),
                                               const QPoint& hotSpot = QPoint());

// Starts a reorder drag (the link action only) and returns when it ends, with
// the action the drop target chose. The clipboard is never touched.
OVUI_EXPORT Qt::DropAction OVBeginReorderDrag(QWidget* source, const QString& format, const void* identity,
                                              const QImage& picture = QImage(), const QPoint& hotSpot = QPoint());
