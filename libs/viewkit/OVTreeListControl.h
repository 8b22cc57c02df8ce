#pragma once
// A two-level list in a scroll view: parent rows with an expand button and,
// under each expanded parent, its child rows; every row shows an optional
// image and a title and may carry a delete button. All content comes from a
// data source and every decision (select, rename, delete, accept a drop) is
// the delegate's: the control never changes content itself. It offers inline
// editing of child titles, tool tips, expanding a parent while a drag hovers
// over it, and drops of files or of the application's drag data on child rows.
//
// The control is a plain controller: place getTreeListView() in a window, set
// the data source, the delegate, the drag types and colours, and call flush()
// whenever the content changes. The document view takes the keyboard (the
// shared focus ring shows it): Up, Down, Home and End choose among the child
// rows of the expanded parents, as a click on the row does. Rows are addressed as (p, -1, type 0) for
// parent p and (p, c, type 1) for child c of parent p. Geometry is in the old
// lower-left convention (OVTreeListLayout). Main thread only.
#include "OVTreeListItemControl.h"
#include "OVTreeListView.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <vector>

class OVTreeListControl;
#include <QScrollArea>

// Content of the tree; asked at every resynchronisation and whenever a row
// draws, so answers must be cheap. Negative counts count as 0. A null string
// or image is the old nil.
class OVTLC_DataSource {
public:
    virtual ~OVTLC_DataSource() = default;
    virtual int64_t OVTLC_DataSource_getParentCount(OVTreeListControl* control) = 0;
    virtual int64_t OVTLC_DataSource_getChildCountByParentIndex(int64_t p, OVTreeListControl* control) = 0;
    virtual QString OVTLC_DataSource_getItemTitle(int64_t p, int64_t c, int type, OVTreeListControl* control) = 0;
    virtual QImage OVTLC_DataSource_getItemDrawImage(int64_t p, int64_t c, int type, OVTreeListControl* control) = 0;
    virtual bool OVTLC_DataSource_getItemIsSelect(int64_t p, int64_t c, int type, OVTreeListControl* control) = 0;
    virtual bool OVTLC_DataSource_getItemHasDeleteBtn(int64_t p, int64_t c, int type,
                                                      OVTreeListControl* control) = 0;
    // Optional: nullopt is "does not respond" (the title is the tip then).
    virtual std::optional<QString> OVTLC_DataSource_getItemTipsString(int64_t, int64_t, int, OVTreeListControl*)
    {
        return std::nullopt;
    }
};

// Decisions. A true answer makes the control flush (where stated).
class OVTLC_Delegate {
public:
    virtual ~OVTLC_Delegate() = default;
    virtual bool OVTLC_Delegate_SingSlectItem(int64_t p, int64_t c, OVTreeListControl* control) = 0;
    virtual bool OVTLC_Delegate_WillEditItem(int64_t p, int64_t c, int type, OVTreeListControl* control) = 0;
    virtual bool OVTLC_Delegate_endEditItem(const QString& title, int64_t p, int64_t c, int type,
                                            OVTreeListControl* control) = 0;
    virtual bool OVTLC_Delegate_WillDeleteItem(int64_t p, int64_t c, int type, OVTreeListControl* control) = 0;
    // Optional: nullopt is "does not respond"; the control then applies its
    // own test of the accepted types.
    virtual std::optional<bool> OVTLC_Delegate_willDragIn(int, const QStringList&, const OVDragResourceData*,
                                                          const QString&, int64_t, int64_t, int,
                                                          OVTreeListControl*)
    {
        return std::nullopt;
    }
    // customData is the drag's own object, valid only during the call.
    virtual bool OVTLC_Delegate_dragInEnd(int dragType, const QStringList& filePaths,
                                          const OVDragResourceData* customData, const QString& customType, int64_t p,
                                          int64_t c, int type, OVTreeListControl* control) = 0;
};

// Layout of the rows, lower-left, in a document view of height H and width W.
struct OVTreeListLayout {
    static constexpr double kParentHeight = 40, kChildHeight = 30, kParentGap = 6, kChildGap = 3,
                            kParentInset = 5, kChildInset = 40;
    struct Parent {
        int64_t childCount = 0;
        bool expanded = true;
    };
    // E(i): the height the children of parent i add (one gap even without children).
    static double childBlock(const Parent& parent);
    // Distance from the top edge to the top of parent p.
    static double parentTop(const std::vector<Parent>& parents, int64_t p);
    static double listHeight(const std::vector<Parent>& parents);
    // Frame of (p, c, type); the empty frame (0, H, 0, 0) for a child of a
    // collapsed parent, an index out of range or another type.
    static COVRectEx itemRect(const std::vector<Parent>& parents, int64_t p, int64_t c, int type, double W, double H);
};

class OVTreeListControl : public QObject, public OVTreeListItemControl_Delegate, public OVTreeListView_Delegate {
    Q_OBJECT
public:
    OVTreeListControl();
    ~OVTreeListControl() override;

    // The scroll view to place in a window. The control owns it until it is
    // put into a parent widget; deleting the control leaves it to that parent.
    QScrollArea* getTreeListView() const { return m_scrollView; }
    OVTreeListView* documentView() const { return m_listView; }

    void setDataSource(OVTLC_DataSource* dataSource) { m_dataSource = dataSource; }
    OVTLC_DataSource* getDataSource() const { return m_dataSource; }
    void setDelegate(OVTLC_Delegate* delegate) { m_delegate = delegate; }
    OVTLC_Delegate* getDelegate() const { return m_delegate; }

    // Resynchronises the rows with the data source, sizes the document view,
    // lays the rows out and asks for a repaint.
    void flush();
    // Asks for a flush on a later pass of the event loop (coalesced).
    void setNeedsLayout();

    void setDefaultItemExpand(bool expand) { m_defaultExpand = expand; }
    void setDefaultClickParentItemToExpand(bool expand) { m_clickParentToExpand = expand; }
    void setShowTips(bool show) { m_showTips = show; }
    void setItemExpand(int64_t index, bool expand);

    void addSupportDragInTypes(const QStringList& types, int dragType);
    void addSupportDragInType(const QString& type, int dragType);
    void clearSupportDragInType();
    void clearSupport();
    const QStringList& supportedFileExtensions() const { return m_fileExtensions; }
    const QStringList& supportedCustomTypes() const { return m_customTypes; }

    void setbackGroundColor(const QColor& colour) { m_backgroundColor = colour; }
    void setSelectColor(const QColor& colour) { m_selectColor = colour; }
    void setDragInColor(const QColor& colour) { m_insertColor = colour; }
    // An invalid colour is ignored: the titles keep theirs.
    void setChildTitleColor(const QColor& colour);
    void setPrentTitleColor(const QColor& colour);
    void setScrollerColor(const QColor& colour);

    // Rows as the control holds them (for the client's tests and tools).
    int64_t parentRowCount() const { return int64_t(m_rows.size()); }
    int64_t childRowCount(int64_t p) const;
    OVTreeListItemControl* parentRow(int64_t p) const;
    OVTreeListItemControl* childRow(int64_t p, int64_t c) const;
    OVTreeListItemControl* editRow() const { return m_editRow; }
    OVTreeListItemControl* insertRow() const { return m_insertRow; }
    const OVTextAttributes& parentTitleAttributes() const { return m_parentTitleAttrs; }
    const OVTextAttributes& childTitleAttributes() const { return m_childTitleAttrs; }

    // Commits a title edit in progress.
    void endEdit();

    // OVTreeListItemControl_Delegate
    COVRectEx OVTreeListItemControl_Delegate_getItemRect(OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_clickExpand(bool expand, OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_Expanded(bool expand, OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_hasDeleBtn(OVTreeListItemControl* row) override;
    QColor OVTreeListItemControl_Delegate_getBkColor(OVTreeListItemControl* row) override;
    QImage OVTreeListItemControl_Delegate_getItemImage(OVTreeListItemControl* row) override;
    OVTextAttributes OVTreeListItemControl_Delegate_getItemTitleFont(OVTreeListItemControl* row) override;
    QString OVTreeListItemControl_Delegate_getItemTitle(OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_getItemIsSelect(OVTreeListItemControl* row) override;
    QColor OVTreeListItemControl_Delegate_getItemSelectColor(OVTreeListItemControl* row) override;
    QColor OVTreeListItemControl_Delegate_getInsetColor(OVTreeListItemControl* row) override;
    QStringList OVTreeListItemControl_Delegate_getCustomSuport(OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_isInsert(OVTreeListItemControl* row) override;
    QString OVTreeListItemControl_Delegate_getItemTipsString(OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_clickItem(OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_clickDelete(OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_itemWillEdit(OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_itemEndEdit(const QString& text, OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_willDragIn(int dragType, const QStringList& filePaths,
                                                   const OVDragResourceData* customData, const QString& customType,
                                                   OVTreeListItemControl* row) override;
    bool OVTreeListItemControl_Delegate_endDragIn(int dragType, const QStringList& filePaths,
                                                  const OVDragResourceData* customData, const QString& customType,
                                                  OVTreeListItemControl* row) override;
    void OVTreeListItemControl_Delegate_needsLayout(OVTreeListItemControl* row) override;
    void OVTreeListItemControl_Delegate_dragExited(OVTreeListItemControl* row) override;

    // OVTreeListView_Delegate
    bool OVTreeListView_Delegate_WillFlush(OVTreeListView* view) override;
    QColor OVTreeListView_Delegate_getBackColor(OVTreeListView* view) override;
    bool OVTreeListView_Delegate_dragIn(OVTreeListView* view) override;

    // The accepted-extension test: some path's extension equals one of the
    // accepted ones, case ignored.
    static bool hasAcceptedExtension(const QStringList& paths, const QStringList& extensions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ParentRow {
        OVTreeListItemControl* row = nullptr;
        std::vector<OVTreeListItemControl*> children;
    };

    // The child row the keys choose, through the delegate as a click does.
    bool moveSelectionByKey(int key);
    bool deleteChosenByKey();
    void setKeyGroup(int64_t p);
    // Where a row sits: false when the control does not hold it.
    bool locate(OVTreeListItemControl* row, int64_t* p, int64_t* c, int* type) const;
    std::vector<OVTreeListLayout::Parent> layoutParents() const;
    int64_t sourceParentCount() const;
    int64_t sourceChildCount(int64_t p) const;
    bool isInSync() const;
    void resetItem();
    void resetChildItem(ParentRow& parent, int64_t p);
    void resetFrame();
    void flushItem();
    OVTreeListItemControl* makeRow(int type, int64_t parentIndex);
    void retireRow(OVTreeListItemControl* row);
    void registerTypes(OVTreeListItemControl* row);
    void resetSupport();
    void clearInsertRow();
    bool acceptsDrag(int dragType, const QStringList& filePaths, const QString& customType, int64_t p, int64_t c,
                     int type, const OVDragResourceData* customData);

    QPointer<QScrollArea> m_scrollView;
    OVTreeListView* m_listView = nullptr;
    std::vector<ParentRow> m_rows;
    OVTLC_DataSource* m_dataSource = nullptr;
    OVTLC_Delegate* m_delegate = nullptr;
    QColor m_backgroundColor;
    QColor m_selectColor;
    QColor m_insertColor;
    OVTextAttributes m_parentTitleAttrs;
    OVTextAttributes m_childTitleAttrs;
    bool m_defaultExpand = true;
    int64_t m_keyGroup = -1; // the group row the keys stand on, or -1 (the chosen child)
    bool m_clickParentToExpand = true;
    bool m_showTips = false;
    QPointer<OVTreeListItemControl> m_editRow;
    QPointer<OVTreeListItemControl> m_insertRow;
    QStringList m_fileExtensions;
    QStringList m_customTypes;
    bool m_layoutPending = false;
};
