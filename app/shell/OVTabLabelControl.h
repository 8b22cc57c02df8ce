#pragma once
// The tab strip: fixed-width tabs with a thumbnail, a title edited in place
// and a delete button, an add button after the last tab and two arrows that
// scroll when the tabs do not fit. Tabs are numbered from 1; their
// identifier is the decimal text of the number. The strip knows nothing of
// what the tabs stand for: it reports to its delegate, which may refuse
// selections, renames and deletions. Main thread only.
#include "OVTablabelItemControl.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class OVTabLabelControl;
class QToolButton;
class QWidget;

// What the strip tells its owner. Optional members answer std::nullopt when
// the owner does not respond.
class OVTabLabelDelegate {
public:
    virtual ~OVTabLabelDelegate() = default;
    // A tab was appended (and is about to be selected).
    virtual void OVTablabelControlAdd(OVTabLabelControl* /*strip*/) {}
    // false refuses the selection.
    virtual std::optional<bool> OVTablabelControlSelecting(OVTabLabelControl* /*strip*/, const QString& /*id*/)
    {
        return std::nullopt;
    }
    // Sent only when Selecting does not respond.
    virtual void OVTablabelControlSelected(OVTabLabelControl* /*strip*/, const QString& /*id*/) {}
    // Renaming began.
    virtual std::optional<bool> OVTablabelControlEditing(OVTabLabelControl* /*strip*/, const QString& /*id*/)
    {
        return std::nullopt;
    }
    // true accepts the new title.
    virtual std::optional<bool> OVTablabelControlEdited(OVTabLabelControl* /*strip*/, const QString& /*id*/,
                                                        const QString& /*name*/)
    {
        return std::nullopt;
    }
    // false refuses deleting tab number index.
    virtual std::optional<bool> OVTablabelControlDeleting(OVTabLabelControl* /*strip*/, qint64 /*index*/)
    {
        return std::nullopt;
    }
    // Tab number index is being deleted; the selection has already moved.
    virtual void OVTablabelControlDelete(OVTabLabelControl* /*strip*/, qint64 /*index*/) {}
    virtual void OVTablabelControlClickThumbImage() {}
    virtual void OVTablabelControlDoubleClickThumbImage() {}
};

class OVTabLabelControl : public QObject, public OVTablabelItemControlDelegate {
    Q_OBJECT
public:
    explicit OVTabLabelControl(QObject* parent = nullptr);
    ~OVTabLabelControl() override;

    // The strip's view; the owner places it. Owned by the strip until the
    // owner's widget tree takes it.
    QWidget* tabLabelView() const;
    void setDelegate(OVTabLabelDelegate* delegate) { m_delegate = delegate; }
    OVTabLabelDelegate* delegate() const { return m_delegate; }

    int getTabItemCount() const { return static_cast<int>(m_tabItems.size()); }
    void addChildTablabelItem();
    // index: 1..count.
    void deleteChildTablabelItemByIndex(qint64 index);
    bool setSelect(qint64 index);
    void clickedTablabel(qint64 index);
    void doubleClickedTablabel(qint64 index);
    bool editingChildTablabelItemNameByIndex(qint64 index);
    void setTabItemNameByIndex(const QString& name, qint64 index);
    // index from 0; a null image or an index outside the tabs is ignored.
    void setTabThumbImage(const QImage& image, qint64 index);
    void reloadTablabelItem(qint64 arrayIndex);
    // -1 shows the last tabs, 0 scrolls left, 1 scrolls right.
    void resetFrame(int direction);
    int setLeftStart();
    int setRightStart();
    void clearSelect() { m_oldSelectItem = -1; }

    // Buttons' actions.
    void testAddChildTabItem() { addChildTablabelItem(); }
    void tabItemLeftTo() { resetFrame(0); }
    void tabItemRightTo() { resetFrame(1); }

    // State, for the owner and tests.
    OVTablabelItemControl* itemAt(int arrayIndex) const;
    qint64 oldSelectItem() const { return m_oldSelectItem; }
    int hiddenNumber() const { return m_hiddenNumber; }
    QToolButton* addButton() const { return m_addBtn; }
    QToolButton* leftButton() const { return m_leftBtn; }
    QToolButton* rightButton() const { return m_rightBtn; }

    // OVTablabelItemControlDelegate
    void OVTablabelItemControlClickTabitem(OVTablabelItemControl* item) override;
    void OVTablabelItemControlDoubleClicked(OVTablabelItemControl* item) override;
    void OVTablabelItemControlDeleteTabitem(OVTablabelItemControl* item) override;
    bool OVTablabelItemControlTextEditTabitem(const QString& id, const QString& name) override;
    bool OVTablabelItemControlNameIsLegal(const QString& name) override;
    void OVTablabelItemControlClickThumbImage() override;
    void OVTablabelItemControlDoubleClickedThumbImage() override;

private:
    void placeAddButton(double x, double y);
    void placeTab(OVTablabelItemControl* item, double x);

    QPointer<QWidget> m_tablabel;
    QToolButton* m_addBtn = nullptr;
    QToolButton* m_leftBtn = nullptr;
    QToolButton* m_rightBtn = nullptr;
    std::vector<OVTablabelItemControl*> m_tabItems;
    OVTabLabelDelegate* m_delegate = nullptr;
    qint64 m_oldSelectItem = 0;
    int m_hiddenNumber = 0;
    int m_tempStart = -1;
    int m_clickCount = 0;
    double m_addX = 0;
    double m_addY = -5;
};
