#pragma once
// An editable two-level list: parent rows, each followed by its child rows,
// laid out from the top. Optional features, each switched by the client:
// "Add item" rows after the last parent row and after the last child of each
// parent (selecting one creates a "New item" row before it, 0.25 s later,
// and opens it for editing); delete buttons; connector lines; inline editing
// of titles (double click); selection of parent rows, child rows or both.
// A delegate may refuse adding, removing, selecting, starting and ending an
// edit, and renaming.
//
// Rows are OVListItem views, direct children of the list; the list owns the
// parent rows, which own their child rows. Indices: p is the position of the
// parent row (add row included), c the position among its parent's children,
// -1 for a parent row. Geometry is in the old lower-left convention
// (OVListLayout). Every change lays all rows out at once; painting only draws.
// Main thread only.
#include "OVListItem.h"

#include <OVUI/OVClock.h>
#include <OVUI/OVUIFont.h>

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class LVInlineEditField;
class OVListView;

// Every member is optional and a delegate that lacks one counts as answering
// yes (nullopt). No member is asked while a row made through an add row is
// being edited, except the type-1 add question when that edit ends.
class OVListViewDelegateProtocol {
public:
    virtual ~OVListViewDelegateProtocol() = default;
    // type 0: before a row is placed (p, c are the indices it will take);
    // type 1: when the edit of a row made through an add row ends.
    virtual std::optional<bool> OVListViewWillAddItem(OVListView*, int64_t, int64_t, OVListItem*, int)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVListViewWillDelete(OVListView*, int64_t, int64_t, OVListItem*)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVListViewWillSelect(OVListView*, int64_t, int64_t, OVListItem*)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVListViewStartEdit(OVListView*, int64_t, int64_t, OVListItem*)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVListViewEndEdit(OVListView*, int64_t, int64_t, OVListItem*)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> OVListViewWillChangeItemTitle(OVListView*, int64_t, int64_t, OVListItem*,
                                                              const QString&)
    {
        return std::nullopt;
    }
    // Declared for clients; the list never asks it.
    virtual std::optional<bool> OVListViewClosedDropList(OVListView*, int64_t, int64_t, OVListItem*)
    {
        return std::nullopt;
    }
};

// Pure geometry of the list, lower-left, for gaps pb (above each parent row)
// and cb (above each child row).
struct OVListLayout {
    double pb = 6, cb = 3;
    static constexpr double kParentHeight = 25, kChildHeight = 20, kParentX = 10, kChildX = 40;

    // Content height for P parent rows and Q child rows in all; pb + 25 when empty.
    double contentHeight(int64_t parents, int64_t children) const;
    // Frames, in display order (each parent followed by its children), in a list of W x Hl.
    std::vector<COVRectEx> frames(const std::vector<int64_t>& childCounts, double W, double Hl) const;
    struct Segment {
        COVPointEx from, to;
        bool operator==(const Segment&) const = default;
    };
    // The connector lines over those frames; none without parent rows.
    static std::vector<Segment> lines(const std::vector<int64_t>& childCounts, const std::vector<COVRectEx>& frames);
};

class OVListView : public QWidget {
    Q_OBJECT
public:
    explicit OVListView(QWidget* parent = nullptr);
    ~OVListView() override;

    // Moves the list into a new scroll view put in its place in its parent
    // (as a list made by an interface file does). Without it the list keeps
    // the size it is given.
    void awakeFromNib();
    QScrollArea* scrollView() const { return m_scorllView; }

    // Configuration; none of these repaints.
    void setBackgroundColor(const QColor& colour) { m_backgroundColor = colour; }
    QColor getBackgroundColor() const { return m_backgroundColor; }
    void setLineColor(const QColor& colour) { m_lineColor = colour; }
    QColor getLineColor() const { return m_lineColor; }
    void setHasLine(bool has) { m_hasLine = has; }
    bool getHasLine() const { return m_hasLine; }
    bool setParentItemBothWidth(double gap);
    bool setChildItemBothWidth(double gap);
    double getParentItemBothWidth() const { return m_layout.pb; }
    double getChildItemBothWidth() const { return m_layout.cb; }
    bool setHeight(double height);
    double getHeight() const { return m_maxHeight; }
    void setCanEditParentItem(bool can) { m_canParentEdit = can; }
    void setCanEditChildItem(bool can) { m_canChildEdit = can; }
    void setCanSelectParentItem(bool can) { m_canParentSelect = can; }
    void setCanSelectChildItem(bool can) { m_canChildSelect = can; }
    bool getCanEditParentItem() const { return m_canParentEdit; }
    bool getCanEditChildItem() const { return m_canChildEdit; }
    bool getCanSelectParentItem() const { return m_canParentSelect; }
    bool getCanSelectChildItem() const { return m_canChildSelect; }
    void setHasDeleteBtnParentItem(bool has);
    void setHasDeleteBtnChildItem(bool has);
    bool getHasDeleteBtnParentItem() const { return m_hasParentDeleteBtn; }
    bool getHasDeleteBtnChildItem() const { return m_hasChildDeleteBtn; }
    void setOneParentItemHasDeleteBtn(bool has, int64_t p);
    void setOneChildItemHasDeleteBtn(bool has, int64_t p, int64_t c);
    // The flag is stored only when the delegate took the add rows; turning it
    // off removes add rows only.
    void setHasCustomParentItem(bool has);
    void setHasCustomChildItem(bool has);
    bool getHasCustomParentItem() const { return m_hasCustomParentItem; }
    bool getHasCustomChildItem() const { return m_hasCustomChildItem; }
    bool setDefualtParentItemImage(const QImage& image);
    bool setDefualtChildItemImage(const QImage& image);
    // Not owned.
    void setDelegate(OVListViewDelegateProtocol* delegate) { m_delegate = delegate; }
    OVListViewDelegateProtocol* getDelegate() const { return m_delegate; }
    void setParentsItemColor(const QColor&) {}
    void setChildItemColor(const QColor&) {}
    QColor getParentsItemColor() const { return QColor(); }
    QColor getChildItemColor() const { return QColor(); }

    // Content. The list takes ownership of a row it adds; a refused row
    // stays the caller's.
    bool addItem(OVListItem* row);
    bool addParentItem(OVListItem* row);
    bool addParentItemWithTitle(const QString& title);
    bool addParentItemWithTitle(const QString& title, const QImage& image);
    bool addChildItem(OVListItem* row, int64_t p);
    bool addChildItemToParentItem(OVListItem* row, OVListItem* parent);
    bool addChildItemWithTitle(const QString& title, int64_t p);
    bool addChildItemWithTitleToParentItem(const QString& title, OVListItem* parent);
    bool addChildItemWithTitle(const QString& title, const QImage& image, int64_t p);
    bool addChildItemWithTitleToParentItem(const QString& title, const QImage& image, OVListItem* parent);
    bool removeItem(OVListItem* row);
    bool removeParentItemByIndex(int64_t) { return false; }
    bool removeChildItemByIndex(int64_t, int64_t) { return false; }

    // Lookups.
    int64_t getParentItemCount() const { return int64_t(m_itemArray.size()); }
    OVListItem* getParentItemByIndex(int64_t p) const;
    OVListItem* getParentItemByTitle(const QString& title) const;
    int64_t getParentItemIndex(const OVListItem* row) const;
    OVListItem* getChildItemByIndex(int64_t c, int64_t p) const;
    OVListItem* getChildItemByTitle(const QString& title, int64_t p) const;
    OVListItem* getChildItemByIndex(int64_t c, const QString& parentTitle) const;
    OVListItem* getChildItemByTitle(const QString& title, const QString& parentTitle) const;
    // p and c of a row of the list; false when it is not in the list.
    bool indicesOf(const OVListItem* row, int64_t* p, int64_t* c) const;

    // Sizing.
    double getViewShowHeight() const;
    double getWindowShowHeight(const COVPointEx& point) const;
    void resetViewFrame();
    void resetItemFrame();
    const OVListLayout& layoutMetrics() const { return m_layout; }

    // Selection.
    bool setSelectItem(OVListItem* row);
    bool itemClick(OVListItem* row) { return setSelectItem(row); }
    bool setSelectWithParentItemIndex(int64_t p);
    bool setSelectWithParentItemIndex(int64_t p, int64_t c);
    OVListItem* getSelectItem() const { return m_select; }
    int64_t getSelectForParentItem() const;
    int64_t getSelectForchildItem() const;

    // Adding through add rows.
    void handleTimer();
    bool customAdditem(OVListItem* addRow);
    bool customAddChildItemForParentIndex(int64_t p);
    bool isAddTimerRunning() const { return m_time && m_time->isActive(); }
    bool isAdding() const { return m_isCurAdd; }

    // Editing.
    bool setEditItem(OVListItem* row);
    bool itemDoubleClick(OVListItem* row) { return setEditItem(row); }
    bool endEdit();
    bool itemChangeTitle(const QString& title, OVListItem* row);
    void itemclickDelete(OVListItem* row);
    // The field is about to end editing (Return, Tab, leaving it); false keeps it editing.
    bool textShouldEndEditing();
    // For a client that makes the list its window's delegate.
    void windowDidResignKey();
    OVListItem* getEditItem() const { return m_editItem; }
    LVInlineEditField* editField() const { return m_textField; }

    const OVTextAttributes& parentItemFontAttributes() const { return m_parentItemFontAttributes; }
    const OVTextAttributes& childItemFontAttributes() const { return m_childItemfontAttributes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Member, class... Args>
    bool ask(Member member, Args&&... args)
    {
        if (!m_delegate)
            return true;
        return (m_delegate->*member)(this, std::forward<Args>(args)...).value_or(true);
    }
    std::vector<int64_t> childCounts() const;
    std::vector<OVListItem*> rowsInOrder() const;
    void placeRow(OVListItem* row);
    void relayout();
    OVListItem* createParentCustomItem();
    OVListItem* createChildCustomItem();
    bool lastChildIsAddRow(const OVListItem* parent) const;
    bool isInList(const OVListItem* row) const;
    void takeOutOfList(OVListItem* row);
    void dropEditOf(const OVListItem* row);
    void restartAddTimer();
    void stopAddTimer();

    QPointer<QScrollArea> m_scorllView;
    LVInlineEditField* m_textField = nullptr;
    COVPointEx m_showPosition;
    QColor m_backgroundColor;
    OVListLayout m_layout;
    bool m_hasCustomParentItem = false;
    bool m_hasCustomChildItem = false;
    bool m_hasLine = false;
    QColor m_lineColor;
    bool m_canParentEdit = false, m_canChildEdit = false;
    bool m_canParentSelect = true, m_canChildSelect = true;
    bool m_hasParentDeleteBtn = false, m_hasChildDeleteBtn = false;
    OVTextAttributes m_parentItemFontAttributes;
    OVTextAttributes m_childItemfontAttributes;
    OVTextAttributes m_parentCustomFontAttributes;
    OVTextAttributes m_childCustomfontAttributes;
    QString m_childCustomString;
    QString m_parentCustomString;
    QImage m_defaultParentImage;
    QImage m_defaultChildImage;
    OVListViewDelegateProtocol* m_delegate = nullptr;
    double m_maxHeight = 300;
    OVTimer* m_time = nullptr;
    bool m_isCurAdd = false;
    QPointer<OVListItem> m_select;
    QPointer<OVListItem> m_oldSelect;
    QPointer<OVListItem> m_editItem;
    QList<OVListItem*> m_itemArray;
};
