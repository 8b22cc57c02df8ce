#pragma once
// The controller of one row of the tree list, parent (type 0) or child
// (type 1). It builds the row's view with its expand button, delete button
// and title editor, and passes every question of the view on to its
// delegate, the tree list control. It knows its type, its recorded parent
// position and its expansion flag, nothing else. Main thread only.
#include "OVTreeListItemView.h"

#include <QObject>
#include <QPointer>

#include <cstdint>

class LVInlineEditField;
class OVTreeListItemControl;
class QToolButton;

// What a row asks the tree list control. A row the control no longer holds
// gets the neutral answer (empty rectangle, null, false) and causes no
// message to the client.
class OVTreeListItemControl_Delegate {
public:
    virtual ~OVTreeListItemControl_Delegate() = default;
    // The row's frame in the document view, lower-left.
    virtual COVRectEx OVTreeListItemControl_Delegate_getItemRect(OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_clickExpand(bool expand, OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_Expanded(bool expand, OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_hasDeleBtn(OVTreeListItemControl* row) = 0;
    virtual QColor OVTreeListItemControl_Delegate_getBkColor(OVTreeListItemControl* row) = 0;
    virtual QImage OVTreeListItemControl_Delegate_getItemImage(OVTreeListItemControl* row) = 0;
    virtual OVTextAttributes OVTreeListItemControl_Delegate_getItemTitleFont(OVTreeListItemControl* row) = 0;
    virtual QString OVTreeListItemControl_Delegate_getItemTitle(OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_getItemIsSelect(OVTreeListItemControl* row) = 0;
    virtual QColor OVTreeListItemControl_Delegate_getItemSelectColor(OVTreeListItemControl* row) = 0;
    virtual QColor OVTreeListItemControl_Delegate_getInsetColor(OVTreeListItemControl* row) = 0;
    virtual QStringList OVTreeListItemControl_Delegate_getCustomSuport(OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_isInsert(OVTreeListItemControl* row) = 0;
    virtual QString OVTreeListItemControl_Delegate_getItemTipsString(OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_clickItem(OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_clickDelete(OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_itemWillEdit(OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_itemEndEdit(const QString& text, OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_willDragIn(int dragType, const QStringList& filePaths,
                                                           const OVDragResourceData* customData,
                                                           const QString& customType, OVTreeListItemControl* row) = 0;
    virtual bool OVTreeListItemControl_Delegate_endDragIn(int dragType, const QStringList& filePaths,
                                                          const OVDragResourceData* customData,
                                                          const QString& customType, OVTreeListItemControl* row) = 0;
    // The row's frame or buttons are out of date: relayout after the paint.
    virtual void OVTreeListItemControl_Delegate_needsLayout(OVTreeListItemControl*) {}
    // A drag left the row: clear the insert mark when it left the list.
    virtual void OVTreeListItemControl_Delegate_dragExited(OVTreeListItemControl*) {}
};

class OVTreeListItemControl : public QObject, public OVTreeListItemView_Delegate {
    Q_OBJECT
public:
    // The row's view becomes a child of container (the document view).
    explicit OVTreeListItemControl(QWidget* container);
    ~OVTreeListItemControl() override;

    OVTreeListItemView* getItemView() const { return m_itemView; }
    void setDelegate(OVTreeListItemControl_Delegate* delegate) { m_delegate = delegate; }

    // Type 0 shows the expand button, any other type hides it.
    void setItemType(int type);
    int getItemType() const { return m_type; }
    void setParentIndex(int64_t index) { m_parentIndex = index; }
    int64_t getParentIndex() const { return m_parentIndex; }

    // Asks the control first; only an agreed change is stored and reported.
    void setExpand(bool expand);
    // Stores the flag without asking or telling anybody.
    void setIsExpand(bool expand);
    bool getIsExpand() const { return m_isExpand; }
    void setHideExPandBtn(bool hide);

    // Re-frames the row (not while its editor is open) and shows or hides
    // its delete button.
    void flush();
    // Commits a title edit in progress.
    void setEndEdit() { endEdit(); }
    // Closes an open editor without reporting its text (the row is going away).
    void discardEdit();
    bool isEditing() const;

    // Old actions of the row's buttons and editor.
    void clickExpand();
    void clickDelete();
    void enterKeyForEdit();

    // The content rectangle in the row view's coordinates, and the editor's.
    COVRectEx contentRect() const;
    COVRectEx getEditRect() const;

    QToolButton* expandButton() const { return m_expandBtn; }
    QToolButton* deleteButton() const { return m_deleteBtn; }
    LVInlineEditField* editor() const { return m_editor; }

    // OVTreeListItemView_Delegate
    bool OVTreeListItemView_Delegate_WillFulsh(OVTreeListItemView* view) override;
    COVRectEx OVTreeListItemView_Delegate_getDrawContentRect(OVTreeListItemView* view) override;
    QColor OVTreeListItemView_Delegate_getBackColor(OVTreeListItemView* view) override;
    QColor OVTreeListItemView_Delegate_getSelectColor(OVTreeListItemView* view) override;
    QColor OVTreeListItemView_Delegate_getInsetColor(OVTreeListItemView* view) override;
    bool OVTreeListItemView_Delegate_isInsert(OVTreeListItemView* view) override;
    bool OVTreeListItemView_Delegate_getItemIsSelect(OVTreeListItemView* view) override;
    QImage OVTreeListItemView_Delegate_getDrawImage(OVTreeListItemView* view) override;
    QString OVTreeListItemView_Delegate_getItemTitle(OVTreeListItemView* view) override;
    OVTextAttributes OVTreeListItemView_Delegate_getTitleFont(OVTreeListItemView* view) override;
    QString OVTreeListItemView_Delegate_getTipsString(OVTreeListItemView* view) override;
    QStringList OVTreeListItemView_Delegate_getCustomSuport(OVTreeListItemView* view) override;
    bool OVTreeListItemView_Delegate_clickItem(OVTreeListItemView* view) override;
    bool OVTreeListItemView_Delegate_doubleClickItem(OVTreeListItemView* view) override;
    bool OVTreeListItemView_Delegate_mouseDown(OVTreeListItemView* view) override;
    bool OVTreeListItemView_Delegate_willDragIn(int dragType, const QStringList& filePaths,
                                                const OVDragResourceData* customData, const QString& customType,
                                                OVTreeListItemView* view) override;
    bool OVTreeListItemView_Delegate_endDragIn(int dragType, const QStringList& filePaths,
                                               const OVDragResourceData* customData, const QString& customType,
                                               OVTreeListItemView* view) override;
    void OVTreeListItemView_Delegate_dragExited(OVTreeListItemView* view) override;

private:
    void resetItemFrame();
    void placeButtons();
    void endEdit();
    bool hasDeleteButton() const;

    QPointer<OVTreeListItemView> m_itemView;
    QToolButton* m_expandBtn = nullptr;
    QToolButton* m_deleteBtn = nullptr;
    LVInlineEditField* m_editor = nullptr;
    bool m_editable = false;
    int m_type = 0;
    int64_t m_parentIndex = 0;
    bool m_isExpand = true;
    OVTreeListItemControl_Delegate* m_delegate = nullptr;
};
