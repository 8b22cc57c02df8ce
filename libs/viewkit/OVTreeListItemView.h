#pragma once
// The view of one row of the tree list: draws the row's background, image and
// title, carries its tool tip, turns presses into click, double-click and
// press messages, and takes drags of files and of the application's own drag
// data. Every answer comes from its delegate, the row's controller
// (OVTreeListItemControl). Its geometry is in the old lower-left convention.
//
// Drags: a custom type is taken only when the drag carries this process's
// drag data (OVDragResourceData) of that type; the same type offered by
// another program is refused and its bytes never read. File drops carry
// local paths. The clipboard is never touched. Main thread only.
#include <OVCoreLib/OVGeometry.h>
#include <OVUI/OVUIFont.h>

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <optional>

class OVDragResourceData;
class OVTreeListItemView;
class QMimeData;

// Drag kinds of the tree's drag members.
enum : int { OVTreeListDragFiles = 0, OVTreeListDragCustom = 1 };

class OVTreeListItemView_Delegate {
public:
    virtual ~OVTreeListItemView_Delegate() = default;
    // First step of every draw. Answers whether the row's frame and buttons
    // are as they should be; a row that is not asks for a relayout, which
    // happens after the paint (a view never moves while it paints).
    virtual bool OVTreeListItemView_Delegate_WillFulsh(OVTreeListItemView* view) = 0;
    virtual COVRectEx OVTreeListItemView_Delegate_getDrawContentRect(OVTreeListItemView* view) = 0;
    virtual QColor OVTreeListItemView_Delegate_getBackColor(OVTreeListItemView* view) = 0;
    virtual QColor OVTreeListItemView_Delegate_getSelectColor(OVTreeListItemView* view) = 0;
    virtual QColor OVTreeListItemView_Delegate_getInsetColor(OVTreeListItemView* view) = 0;
    virtual bool OVTreeListItemView_Delegate_isInsert(OVTreeListItemView* view) = 0;
    virtual bool OVTreeListItemView_Delegate_getItemIsSelect(OVTreeListItemView* view) = 0;
    virtual QImage OVTreeListItemView_Delegate_getDrawImage(OVTreeListItemView* view) = 0;
    // A null string is no title.
    virtual QString OVTreeListItemView_Delegate_getItemTitle(OVTreeListItemView* view) = 0;
    virtual OVTextAttributes OVTreeListItemView_Delegate_getTitleFont(OVTreeListItemView* view) = 0;
    virtual QString OVTreeListItemView_Delegate_getTipsString(OVTreeListItemView* view) = 0;
    virtual QStringList OVTreeListItemView_Delegate_getCustomSuport(OVTreeListItemView* view) = 0;
    virtual bool OVTreeListItemView_Delegate_clickItem(OVTreeListItemView* view) = 0;
    virtual bool OVTreeListItemView_Delegate_doubleClickItem(OVTreeListItemView* view) = 0;
    virtual bool OVTreeListItemView_Delegate_mouseDown(OVTreeListItemView* view) = 0;
    virtual bool OVTreeListItemView_Delegate_willDragIn(int dragType, const QStringList& filePaths,
                                                        const OVDragResourceData* customData,
                                                        const QString& customType, OVTreeListItemView* view) = 0;
    virtual bool OVTreeListItemView_Delegate_endDragIn(int dragType, const QStringList& filePaths,
                                                       const OVDragResourceData* customData,
                                                       const QString& customType, OVTreeListItemView* view) = 0;
    // The drag left the row (not a message of the old protocol: it stands in
    // for the old check of the current event's location).
    virtual void OVTreeListItemView_Delegate_dragExited(OVTreeListItemView*) {}
};

class OVTreeListItemView : public QWidget {
    Q_OBJECT
public:
    explicit OVTreeListItemView(QWidget* parent = nullptr);
    ~OVTreeListItemView() override;

    void setDelegate(OVTreeListItemView_Delegate* delegate) { m_delegate = delegate; }
    OVTreeListItemView_Delegate* delegate() const { return m_delegate; }

    // The drag types the view takes at all: "files" stands for file names,
    // anything else is a custom type.
    void setRegisteredDragTypes(const QStringList& types) { m_registered = types; }
    const QStringList& registeredDragTypes() const { return m_registered; }
    static QString filesDragType() { return QStringLiteral("files"); }

    // The image square at the left of a content rectangle.
    static COVRectEx getDrawImageRect(const COVRectEx& content);
    // Where the title starts and how wide it may be, given whether an image was drawn.
    static COVRectEx titleArea(const COVRectEx& content, bool imageDrawn);
    // The title colour drawn on a row of the given fill: the row's title
    // colour, its lightness moved (hue kept) until it reads on the fill
    // (the selection and insert colours as much as the background).
    static QColor titleColourOn(const QColor& title, const QColor& fill);

    // The drag steps, public so tests can drive them without a platform drag:
    // the answer is whether the drag (or drop) is taken.
    bool draggingUpdated(const QMimeData* mime);
    bool performDragOperation(const QMimeData* mime);

    // The local file paths a drag carries (empty for none).
    static QStringList filePathsOf(const QMimeData* mime);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    void mouseDown(int clickCount);
    bool carriesRegisteredType(const QMimeData* mime) const;
    // The accepted custom types that this drag carries as our own drag data.
    QStringList ownCustomTypes(const QMimeData* mime) const;

    OVTreeListItemView_Delegate* m_delegate = nullptr;
    QStringList m_registered;
};
