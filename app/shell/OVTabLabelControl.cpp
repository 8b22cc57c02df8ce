/*
 * Runs a strip of tabs with an add button and two scroll arrows. Tabs are numbered from 1, and tab
 * k sits at array index k - 1, so deleting one renumbers those after it. Clicks and edits on a tab
 * arrive through the item callbacks at the end, change the selection or the list here, and are
 * passed to the strip's delegate, whose empty optional answer means it leaves the decision to the
 * strip. Adding, deleting and resizing finish in resetFrame, which decides which tabs are visible
 * and where everything goes.
 */
#include "OVTabLabelControl.h"

#include "LVFocusRing.h"
#include "LVImageViewForControl.h"
#include <OVUI/LVInlineEditField.h>
#include "LVNamedImage.h"
#include "OVTabLabelGeometry.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVUIGeometry.h>

#include <QEvent>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace {

using namespace OVTabLabelGeometry;

// The strip's view: lays the strip out again whenever its size changes.
class OVTabLabelView : public QWidget {
public:
    explicit OVTabLabelView(OVTabLabelControl* control) : m_control(control)
    {
        setObjectName(QStringLiteral("OVTabLabelView"));
    }
    // Cuts the link to the control, so that a resize arriving while the control is being destroyed
    // does nothing.
    void forget() { m_control = nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_control)
            m_control->resetFrame(-1);
    }

private:
    OVTabLabelControl* m_control;
};

// Turns a strip rectangle into Qt widget coordinates. Each value is rounded to the nearest pixel,
// since a plain int conversion would cut 10.6 down to 10 instead of giving 11.
QRect inStrip(const COVRectEx& r)
{
    const QRectF f = OVFlipRect(r, kStripHeight);
    return QRect(int(std::lround(f.x())), int(std::lround(f.y())), int(std::lround(f.width())),
                 int(std::lround(f.height())));
}

QToolButton* makeButton(QWidget* parent, const char* name, const char* spoken, const char* image, double width,
                        double height)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString::fromUtf8(OVLocalizedString(spoken)));
    b->setAutoRaise(true);
    b->resize(int(width), int(height));
    b->setIconSize(QSize(int(width), int(height)));
    b->setIcon(QPixmap::fromImage(LVNamedImage(QString::fromLatin1(image))));
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Borderless, it shows no focus of its own: the shared ring goes round it.
    LVShowFocusRing(b, b);
    return b;
}

} // namespace

OVTabLabelControl::OVTabLabelControl(QObject* parent) : QObject(parent)
{
    auto* view = new OVTabLabelView(this);
    m_tablabel = view;
    m_addBtn = makeButton(view, "OVTabAddButton", "LV_M_CT_ITEM_ADD_SLIDESHOW", "pic_tab_add", kAddWidth, kAddHeight);
    m_leftBtn = makeButton(view, "OVTabLeftButton", "LV_A_EARLIER_SLIDESHOWS", "pic_tab_left", kArrowWidth, kArrowHeight);
    m_rightBtn = makeButton(view, "OVTabRightButton", "LV_A_LATER_SLIDESHOWS", "pic_tab_right", kArrowWidth, kArrowHeight);
    connect(m_addBtn, &QToolButton::clicked, this, [this] { testAddChildTabItem(); });
    connect(m_leftBtn, &QToolButton::clicked, this, [this] { tabItemLeftTo(); });
    connect(m_rightBtn, &QToolButton::clicked, this, [this] { tabItemRightTo(); });
    // resetFrame returns early while there are no tabs, so the arrows have to start hidden here.
    m_leftBtn->hide();
    m_rightBtn->hide();
    placeAddButton(0, -5);
}

OVTabLabelControl::~OVTabLabelControl()
{
    for (OVTablabelItemControl* item : m_tabItems)
        delete item;
    m_tabItems.clear();
    // The view may already have gone with a parent widget; the pointer is then null and there is
    // nothing left to delete.
    if (m_tablabel) {
        static_cast<OVTabLabelView*>(m_tablabel.data())->forget();
        delete m_tablabel.data();
    }
}

QWidget* OVTabLabelControl::tabLabelView() const
{
    return m_tablabel;
}

OVTablabelItemControl* OVTabLabelControl::itemAt(int arrayIndex) const
{
    if (arrayIndex < 0 || arrayIndex >= getTabItemCount())
        return nullptr;
    return m_tabItems[size_t(arrayIndex)];
}

void OVTabLabelControl::placeAddButton(double x, double y)
{
    // The position is kept as given, before conversion to widget coordinates, because adding and
    // deleting a tab shift it by one tab width.
    m_addX = x;
    m_addY = y;
    m_addBtn->setGeometry(inStrip(COVRectEx(x, y, kAddWidth, kAddHeight)));
}

void OVTabLabelControl::placeTab(OVTablabelItemControl* item, double x)
{
    if (item->itemView())
        item->itemView()->setGeometry(inStrip(COVRectEx(x, 0, kTabWidth, kTabHeight)));
}

// Appends a tab and selects it. With two tabs present, n is 2 and the new one becomes number 3 at
// x = 2 * kTabWidth. The delegate hears of the new tab before setSelect asks it about selecting
// that tab, so it can have its own entry ready.
void OVTabLabelControl::addChildTablabelItem()
{
    const qint64 n = getTabItemCount();
    auto* item = new OVTablabelItemControl;
    item->setIdentifer(QString::number(n + 1));
    item->setSelItem(n + 1);
    for (OVTablabelItemControl* other : m_tabItems)
        other->itemView()->setHighLight(false);
    m_tabItems.push_back(item);
    item->itemView()->setParent(m_tablabel);
    placeTab(item, double(n) * kTabWidth);
    item->itemView()->show();
    item->setDelegate(this);
    if (m_delegate)
        m_delegate->OVTablabelControlAdd(this);
    setSelect(n + 1);
    m_oldSelectItem = n + 1;
    placeAddButton(m_addX + kTabWidth, m_addY);
    resetFrame(-1);
}

void OVTabLabelControl::deleteChildTablabelItemByIndex(qint64 k)
{
    if (k < 1 || k > getTabItemCount())
        return;
    // Only an explicit false stops the deletion; no answer counts as consent. Nothing has been
    // changed yet at this point.
    if (m_delegate && !m_delegate->OVTablabelControlDeleting(this, k).value_or(true))
        return;
    // The right-hand neighbour is about to take number k: when tab 2 goes while 3 is the
    // remembered selection, that becomes 2.
    if (m_oldSelectItem == k + 1)
        m_oldSelectItem -= 1;
    OVTablabelItemControl* item = m_tabItems[size_t(k - 1)];
    // A highlighted tab hands the selection to its left neighbour, or to tab 2 when it is the
    // first. This runs before the erase, so the old numbers still apply.
    if (item->itemView()->isHighLight()) {
        if (k != 1)
            setSelect(k - 1);
        else if (getTabItemCount() > 1)
            setSelect(2);
    }
    placeTab(item, item->itemView()->x() - double(k) * kTabWidth);
    // Told while the tab is still in the list, so k means the same tab to the delegate as it does
    // here.
    if (m_delegate)
        m_delegate->OVTablabelControlDelete(this, k);
    m_tabItems.erase(m_tabItems.begin() + (k - 1));
    // The tab may be deleting itself through its own button: it goes once
    // its event has returned.
    item->setDelegate(nullptr);
    // The view is still a child of the strip until the deferred delete, so it is hidden at once.
    item->itemView()->hide();
    item->deleteLater();
    reloadTablabelItem(k - 1);
    // When the last tab goes, resetFrame returns early, and this shift alone moves the add button
    // back.
    placeAddButton(m_addX - kTabWidth, m_addY);
    resetFrame(-1);
}

// Closes the gap after an erase. Deleting tab 2 of 4 leaves the old 3 and 4 at indexes 1 and 2,
// and they become 2 and 3. It subtracts one instead of numbering afresh, so it must run exactly
// once per erased tab, and identifiers must stay numeric strings.
void OVTabLabelControl::reloadTablabelItem(qint64 arrayIndex)
{
    for (qint64 i = arrayIndex; i < getTabItemCount(); ++i) {
        OVTablabelItemControl* item = m_tabItems[size_t(i)];
        item->setIdentifer(QString::number(item->identifer().toLongLong() - 1));
        item->setSelItem(item->selItem() - 1);
        placeTab(item, item->itemView()->x() - kTabWidth);
        item->itemView()->update();
    }
}

// Selects tab k, counted from 1; false for a number out of range or when the delegate answers
// false. The highlight moves before the delegate is asked.
bool OVTabLabelControl::setSelect(qint64 k)
{
    if (k < 1 || k > getTabItemCount())
        return false;
    OVTablabelItemControl* item = m_tabItems[size_t(k - 1)];
    if (k == m_oldSelectItem && item->itemView()->isHighLight()) {
        if (k != 1) {
            m_tabItems[size_t(k - 2)]->itemView()->setHighLight(false);
            item->itemView()->setHighLight(true);
            item->hideEditField();
        }
    } else {
        // Going from tab 3 to tab 1 clears the highlight of tabs 1 to 3, then sets it on 1 below.
        // Open name fields close on all tabs.
        for (OVTablabelItemControl* other : m_tabItems) {
            if (other->selItem() <= m_oldSelectItem)
                other->itemView()->setHighLight(false);
            other->hideEditField();
        }
        m_oldSelectItem = k;
        item->itemView()->setHighLight(true);
        item->hideEditField();
    }
    if (!m_delegate)
        return true;
    const std::optional<bool> answer = m_delegate->OVTablabelControlSelecting(this, item->identifer());
    // Without an answer the selection stands and the delegate gets the Selected call; a delegate
    // that did answer does not get it.
    if (!answer) {
        m_delegate->OVTablabelControlSelected(this, item->identifer());
        return true;
    }
    return *answer;
}

void OVTabLabelControl::clickedTablabel(qint64 index)
{
    setSelect(index);
}

void OVTabLabelControl::doubleClickedTablabel(qint64 index)
{
    // Selecting comes first because it can close name fields; done afterwards, it could close the
    // one just opened.
    setSelect(index);
    if (editingChildTablabelItemNameByIndex(index) && m_delegate)
        m_delegate->OVTablabelControlEditing(this, m_tabItems[size_t(index - 1)]->identifer());
}

bool OVTabLabelControl::editingChildTablabelItemNameByIndex(qint64 index)
{
    if (index < 1 || index > getTabItemCount())
        return false;
    OVTablabelItemControl* item = m_tabItems[size_t(index - 1)];
    item->beginEditing(item->itemView()->itemName());
    return true;
}

void OVTabLabelControl::setTabItemNameByIndex(const QString& name, qint64 index)
{
    // A null name is ignored, while an empty but non-null one is set.
    if (name.isNull() || index < 1 || index > getTabItemCount())
        return;
    OVTablabelItemControl* item = m_tabItems[size_t(index - 1)];
    item->setEditName(name);
    item->itemView()->setItemString(name);
}

void OVTabLabelControl::setTabThumbImage(const QImage& image, qint64 index)
{
    // Unlike the name setter above, this index counts from 0. A null image leaves the present
    // thumbnail in place.
    if (image.isNull() || index < 0 || index >= getTabItemCount())
        return;
    m_tabItems[size_t(index)]->setTabitemThumbImage(image);
}

// Lays out the tabs, the add button and the arrows. Direction -1 starts at the hidden count, which
// brings the end of the strip into view: 7 tabs with a visible count of 4 start at 3. Direction 0
// steps one tab to the left, any other value one to the right.
void OVTabLabelControl::resetFrame(int direction)
{
    const int count = getTabItemCount();
    if (count == 0 || !m_tablabel)
        return;
    const double width = m_tablabel->width();
    const int visible = visibleCount(width);
    m_hiddenNumber = count - visible;
    int start = 0;
    if (direction == -1)
        start = m_hiddenNumber;
    else if (direction == 0)
        start = setLeftStart();
    else
        start = setRightStart();
    const Layout l = layout(width, count, start);
    m_hiddenNumber = l.hiddenNumber;
    for (int i = 0; i < count; ++i) {
        OVTablabelItemControl* item = m_tabItems[size_t(i)];
        if (l.tabX[size_t(i)]) {
            placeTab(item, *l.tabX[size_t(i)]);
            item->itemView()->show();
        } else {
            item->itemView()->hide();
        }
        item->itemView()->update();
    }
    placeAddButton(l.add.x, l.add.y);
    m_leftBtn->setGeometry(inStrip(l.left));
    m_rightBtn->setGeometry(inStrip(l.right));
    m_leftBtn->setVisible(l.arrowsShown);
    m_rightBtn->setVisible(l.arrowsShown);
    m_tablabel->update();
}

// Gives the start for a left step. The click that brings the count to 1 seeds it from the hidden
// count, and later ones go on from the stored value: with 3 hidden the starts are 2, 1, 0 and then
// stay 0.
int OVTabLabelControl::setLeftStart()
{
    ++m_clickCount;
    m_hiddenNumber = getTabItemCount() - visibleCount(m_tablabel ? m_tablabel->width() : 0);
    if (m_clickCount == 1)
        m_tempStart = m_hiddenNumber;
    if (m_tempStart < 1)
        m_tempStart = 0;
    else
        m_tempStart -= 1;
    return m_tempStart;
}

// Gives the start for a right step, never above the hidden count: from 1 with 3 hidden it goes to
// 2, then 3, and stays there. A stored start of -1 gives the hidden count directly.
int OVTabLabelControl::setRightStart()
{
    m_hiddenNumber = getTabItemCount() - visibleCount(m_tablabel ? m_tablabel->width() : 0);
    if (m_tempStart == -1)
        return m_hiddenNumber;
    if (m_tempStart < m_hiddenNumber)
        return ++m_tempStart;
    return m_hiddenNumber;
}

void OVTabLabelControl::OVTablabelItemControlClickTabitem(OVTablabelItemControl* item)
{
    clickedTablabel(item->selItem());
    // setSelect leaves the name field alone when tab 1 is already the highlighted selection, so a
    // click closes it here.
    if (item->selItem() == 1)
        item->hideEditField();
}

void OVTabLabelControl::OVTablabelItemControlDoubleClicked(OVTablabelItemControl* item)
{
    doubleClickedTablabel(item->selItem());
}

void OVTabLabelControl::OVTablabelItemControlDeleteTabitem(OVTablabelItemControl* item)
{
    deleteChildTablabelItemByIndex(item->selItem());
}

bool OVTabLabelControl::OVTablabelItemControlTextEditTabitem(const QString& id, const QString& name)
{
    if (!m_delegate)
        return false;
    // No answer refuses the rename, the opposite default to deleting a tab.
    return m_delegate->OVTablabelControlEdited(this, id, name).value_or(false);
}

// The comparison is exact and case-sensitive, and it includes the tab being edited, so that tab's
// present name also counts as taken.
bool OVTabLabelControl::OVTablabelItemControlNameIsLegal(const QString& name)
{
    for (OVTablabelItemControl* item : m_tabItems)
        if (item->itemView()->itemName() == name)
            return false;
    return true;
}

void OVTabLabelControl::OVTablabelItemControlClickThumbImage()
{
    if (m_delegate)
        m_delegate->OVTablabelControlClickThumbImage();
}

void OVTabLabelControl::OVTablabelItemControlDoubleClickedThumbImage()
{
    if (m_delegate)
        m_delegate->OVTablabelControlDoubleClickThumbImage();
}
