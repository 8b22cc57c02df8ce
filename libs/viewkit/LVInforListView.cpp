/*
 * Lays out, paints and drives a selectable list whose row contents are fetched from a data source
 * when needed and not stored. The layout functions measure from the bottom edge, so the list's
 * current height enters the conversions to and from Qt coordinates. Size changes go through
 * setNeedsLayout, which queues one layoutToContent; that picks the scroll bar policy and resizes
 * the list. Mouse and key handlers change the two row indices that drawItem reads, and tell the
 * delegate about clicks and activation. A stored selection can outlive its row, so isReportable
 * checks it against a fresh count before it is reported.
 */
#include "LVInforListView.h"

#include "LVContrast.h"
#include "LVFocusRing.h"

#include <OVUI/OVMainThread.h>
#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

// ---- geometry --------------------------------------------------------------

COVRectEx LVInforListLayout::rowRect(int64_t index, double W, double Hb) const
{
    // Rows hang from the top edge, so y depends on the list height: with the default metrics and
    // Hb = 100, row 0 starts at 100 - 5 - 35 = 60 and row 1 at 17. Only the left margin narrows
    // the width; rows run to the right edge.
    const double h = itemHeight, g = itemVerticalSpace;
    return COVRectEx(borderHorizonSpace, Hb - borderVerticalSpace - double(index) * (h + g) - h,
                     W - borderHorizonSpace, h);
}

double LVInforListLayout::contentHeight(int64_t count) const
{
    // Three rows give 10 + 105 + 16 = 131 with the default metrics. With no rows the last term is
    // negative and the result is 10 - 8 = 2, not 0.
    return 2 * borderVerticalSpace + double(count) * itemHeight + double(count - 1) * itemVerticalSpace;
}

int64_t LVInforListLayout::indexForPoint(double px, double py, double Hb, int64_t count) const
{
    // Undoes rowRect. The right side needs no test because rows reach the right edge.
    if (px < borderHorizonSpace)
        return -1;
    // Distance down from the top of row 0.
    const double d = Hb - py - borderVerticalSpace;
    // The top margin is outside every row, like the other margins.
    if (d < 0)
        return -1;
    const double pitch = itemHeight + itemVerticalSpace;
    // Guards the division below against metrics that add up to zero or less.
    if (pitch <= 0)
        return -1;
    // With the default pitch of 43, d = 50 gives k = 1 and r = 7, a hit on row 1; d = 40 gives k =
    // 0 and r = 40, past the row height of 35 and so in the gap. k is compared with the count
    // while still a double, so a far-off point is rejected before the cast.
    const double k = std::floor(d / pitch);
    const double r = d - k * pitch;
    if (r <= itemHeight && k < double(count))
        return int64_t(k);
    return -1;
}

COVRectEx LVInforListLayout::imageBox(const COVRectEx& row) const
{
    // By default (35 - 17) / 2 = 9, used from the left and from the bottom: the square is centred
    // in the row's height with the same gap beside it.
    const double inset = (itemHeight - showImageHeight) / 2;
    return COVRectEx(row.x + inset, row.y + inset, showImageHeight, showImageHeight);
}

COVRectEx LVInforListLayout::titleRect(const COVRectEx& row, bool hasImage, bool hasInfo) const
{
    COVRectEx r = row;
    if (hasImage) {
        // Image inset, image and a gap of 2: 9 + 17 + 2 = 28 by default. infoRect uses the same
        // shift, which keeps both texts on one left edge.
        const double shift = (itemHeight - showImageHeight) / 2 + showImageHeight + 2;
        r.x += shift;
        r.w -= shift;
    }
    if (hasInfo) {
        // With a lower-left origin, raising y keeps the upper part: by default the title gets the
        // top 23.3 of 35. infoRect takes the lower 17.5, so the boxes overlap by about 5.8;
        // centring each text in its own box is what sets them apart.
        r.y += itemHeight / 3;
        r.h = 2 * itemHeight / 3;
    }
    return r;
}

COVRectEx LVInforListLayout::infoRect(const COVRectEx& row, bool hasImage, bool hasTitle) const
{
    COVRectEx r = row;
    if (hasImage) {
        const double shift = (itemHeight - showImageHeight) / 2 + showImageHeight + 2;
        r.x += shift;
        r.w -= shift;
    }
    // y stays at the row's bottom, so this is the lower half. Without a title the line is centred
    // in the whole row.
    if (hasTitle)
        r.h = itemHeight / 2;
    return r;
}

std::optional<COVRectEx> LVInforListView::fitImageRect(double iw, double ih, const COVRectEx& box)
{
    // Negated comparisons, so that NaN is refused along with zero and negative sizes.
    if (!(iw > 0) || !(ih > 0))
        return std::nullopt;
    COVRectEx r = box;
    // An image wider in proportion than the box fills its width: 200x100 in 17x17 becomes 17x8.5,
    // moved up by 4.25. Otherwise it fills the height and the spare width is split.
    if (iw > ih * (box.w / box.h)) {
        const double h = box.w * (ih / iw);
        r.y += (box.h - h) / 2;
        r.h = h;
    } else {
        const double w = box.h * (iw / ih);
        r.x += (box.w - w) / 2;
        r.w = w;
    }
    return r;
}

void LVInforListView::CenterDrawString(QPainter* painter, const std::optional<QString>& text, const QRectF& rect,
                                       const OVTextAttributes& attrs)
{
    if (!painter || !text)
        return;
    // shownTextRect repeats this measuring, cutting and centring to report where the text lands,
    // so the two must change together.
    const QSizeF uncut = OVSizeWithAttributes(*text, attrs);
    const QString shown = cutStringToWidth(*text, rect.width(),
                                           [&](const QString& s) { return OVSizeWithAttributes(s, attrs).width(); });
    OVDrawString(painter, shown, QPointF(rect.x(), rect.y() + (rect.height() - uncut.height()) / 2), attrs);
}

// ---- the view --------------------------------------------------------------

LVInforListView::LVInforListView(QWidget* parent)
    : QWidget(nullptr),
      m_backgroundColor(OVWhiteColor()),
      m_itemBorderColor(OVGridColor()),
      m_itemDownColor(OVGridColor())
{
    // Created first because setBorderType below already uses it.
    m_scrollView = new QScrollArea(parent);
    // The list gets its size from layoutToContent; a resizable widget would be resized by the
    // scroll area as well.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The list takes the keyboard, not the frame around it: one stop for Tab.
    m_scrollView->setFocusPolicy(Qt::NoFocus);
    setBorderType(2);
    m_scrollView->setWidget(this);
    // A change of the visible area arrives as a resize of the viewport, not of the list, so the
    // viewport is watched.
    m_scrollView->viewport()->installEventFilter(this);
    // Without tracking, Qt sends moves only while a button is down, and the outline would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    LVShowFocusRing(this);
}

LVInforListView::~LVInforListView() = default;

void LVInforListView::setDataSource(LVInforListView_DataSource* dataSource)
{
    // Asks for a new size but not for a repaint: when the new source needs the same size, the
    // caller has to call update() to see its rows.
    m_dataSource = dataSource;
    setNeedsLayout();
}

void LVInforListView::setDelegate(LVInforListView_Delegate* delegate) { m_delegate = delegate; }
void LVInforListView::setBackGroundColor(const QColor& colour) { m_backgroundColor = colour; }
void LVInforListView::setTitleColor(const QColor& colour) { m_titleColor = colour; }

void LVInforListView::setBorderType(int borderType)
{
    // Values other than 0, 1 and 3 get the style of 2. The frame's width changes contentsRect(),
    // from which sizeForContent works, hence the relayout.
    switch (borderType) {
    case 0: m_scrollView->setFrameStyle(QFrame::NoFrame); break;
    case 1: m_scrollView->setFrameStyle(QFrame::Box | QFrame::Plain); break;
    case 3: m_scrollView->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    default: m_scrollView->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken); break;
    }
    setNeedsLayout();
}

void LVInforListView::moveScrollToHead()
{
    if (m_scrollView->widget() == this)
        m_scrollView->verticalScrollBar()->setValue(m_scrollView->verticalScrollBar()->minimum());
}

int64_t LVInforListView::count() const
{
    // The data source interface takes a non-const view, hence the cast. With no source the list
    // counts as empty.
    return m_dataSource ? m_dataSource->LVInforListView_DataSource_getCount(const_cast<LVInforListView*>(this)) : 0;
}

bool LVInforListView::isReportable(int64_t index) const
{
    // With no data source count() is 0 and the answer is false, so textRectOf can use m_dataSource
    // after this check without testing it.
    return index >= 0 && index < count();
}

int64_t LVInforListView::getIndexForPoint(const QPointF& p) const
{
    if (!m_dataSource)
        return -1;
    const COVPointEx ll = OVUnflipPoint(p, height());
    return m_layout.indexForPoint(ll.x, ll.y, height(), count());
}

QSize LVInforListView::sizeForContent(bool* scrollerOn) const
{
    // The area inside the frame, including any scroll bar, so the answer does not depend on
    // whether the bar is showing now. Measuring the viewport would let the bar's own appearance
    // change the result.
    const QSize visible = m_scrollView->contentsRect().size();
    const double content = m_layout.contentHeight(count());
    const bool on = content > visible.height();
    if (scrollerOn)
        *scrollerOn = on;
    const int scrollerWidth = on ? m_scrollView->verticalScrollBar()->sizeHint().width() : 0;
    // With few rows the list still fills the visible height: if that is 100, two rows need 88 and
    // the height is 100; three need 131, so the height is 131 and the bar's width is taken off.
    // Rounding up keeps the last fraction of a pixel.
    return QSize(std::max(0, visible.width() - scrollerWidth), on ? int(std::ceil(content)) : visible.height());
}

void LVInforListView::setNeedsLayout()
{
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    OVPerformOnMainThread(this, [this] {
        // A direct layoutToContent() in the meantime clears the flag, and the queued step then has
        // nothing to do.
        if (m_layoutPending)
            layoutToContent();
    });
}

void LVInforListView::layoutToContent()
{
    // Cleared first, so that a viewport resize caused by the policy change below can queue another
    // pass through eventFilter.
    m_layoutPending = false;
    if (!m_dataSource || m_scrollView->widget() != this)
        return;
    bool on = false;
    const QSize target = sizeForContent(&on);
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // Policy and size are touched only when they differ, so a pass that finds the geometry settled
    // causes no further resize and the passes come to an end.
    if (m_scrollView->verticalScrollBarPolicy() != policy)
        m_scrollView->setVerticalScrollBarPolicy(policy);
    if (size() != target)
        resize(target);
}

bool LVInforListView::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed; the viewport still receives it.
    if (watched == m_scrollView->viewport() && event->type() == QEvent::Resize)
        setNeedsLayout();
    return QWidget::eventFilter(watched, event);
}

void LVInforListView::paintEvent(QPaintEvent*)
{
    // The size follows the rows, but never from inside a paint.
    if (m_dataSource && m_scrollView->widget() == this && sizeForContent(nullptr) != size())
        setNeedsLayout();

    QPainter painter(this);
    if (m_backgroundColor.isValid()) {
        // Source mode replaces pixels, so a translucent background colour is written as it is and
        // not blended. SourceOver must be back before the rows are drawn, or their soft edges
        // would replace the background too.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), m_backgroundColor);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!m_dataSource)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Rows are drawn whether or not they are exposed, so the cost of a paint grows with the length
    // of the list.
    const int64_t n = count();
    for (int64_t i = 0; i < n; ++i)
        drawItem(painter, i);
}

QColor LVInforListView::textColourOn(const QColor& colour, int64_t index) const
{
    // The chosen row's fill is light and the list dark: the same grey cannot
    // read on both, so it lightens on the list and darkens on the fill.
    const bool chosen = index == m_drawBackgroundItemIndex && m_itemDownColor.isValid();
    const QColor back = chosen ? m_itemDownColor : m_backgroundColor;
    return back.isValid() ? readableOn(colour, back, kItemTextContrast) : colour;
}

OVTextAttributes LVInforListView::titleAttributes(int64_t index) const
{
    // A cleared title colour is an invalid QColor and falls back to black, which textColourOn may
    // then shift for contrast.
    return {OVFont("Helvetica Neue", 15), textColourOn(OVColorOr(m_titleColor, OVBlackColor()), index)};
}

OVTextAttributes LVInforListView::infoAttributes(int64_t index) const
{
    return {OVFont("Helvetica Neue", 12), textColourOn(OVGrayColor(), index)};
}

QRectF LVInforListView::titleRectOf(int64_t index, bool hasImage, bool hasInfo) const
{
    // Shared by drawItem and textRectOf, so that the reported boxes agree with the painting.
    const COVRectEx row = m_layout.rowRect(index, width(), height());
    return OVFlipRect(m_layout.titleRect(row, hasImage, hasInfo), height());
}

QRectF LVInforListView::infoRectOf(int64_t index, bool hasImage, bool hasTitle) const
{
    const COVRectEx row = m_layout.rowRect(index, width(), height());
    return OVFlipRect(m_layout.infoRect(row, hasImage, hasTitle), height());
}

QRectF LVInforListView::shownTextRect(const QString& text, const QRectF& rect, const OVTextAttributes& attrs)
{
    const QSizeF uncut = OVSizeWithAttributes(text, attrs);
    const QString shown = cutStringToWidth(text, rect.width(),
                                           [&](const QString& s) { return OVSizeWithAttributes(s, attrs).width(); });
    return QRectF(rect.x(), rect.y() + (rect.height() - uncut.height()) / 2, OVSizeWithAttributes(shown, attrs).width(),
                  uncut.height());
}

QRectF LVInforListView::titleTextRect(int64_t index) const { return textRectOf(index, false); }
QRectF LVInforListView::infoTextRect(int64_t index) const { return textRectOf(index, true); }

QRectF LVInforListView::textRectOf(int64_t index, bool info) const
{
    if (!isReportable(index))
        return {};
    auto* self = const_cast<LVInforListView*>(this);
    const std::optional<QString> title = m_dataSource->LVInforListView_DataSource_getItemTitleByIndex(index, self);
    const std::optional<QString> line = m_dataSource->LVInforListView_DataSource_getItemInforByIndex(index, self);
    if (!(info ? line : title))
        return {};
    // The image is fetched only to learn whether the text is shifted to make room for it.
    const bool hasImage = !m_dataSource->LVInforListView_DataSource_getItemImageByIndex(index, self).isNull();
    return info ? shownTextRect(*line, infoRectOf(index, hasImage, title.has_value()), infoAttributes(index))
                : shownTextRect(*title, titleRectOf(index, hasImage, line.has_value()), titleAttributes(index));
}

void LVInforListView::drawItem(QPainter& painter, int64_t index)
{
    const double Hb = height();
    const COVRectEx row = m_layout.rowRect(index, width(), Hb);
    const QRectF rowQt = OVFlipRect(row, Hb);

    // The outline is drawn before the fill, so on a row that is both hovered and selected the fill
    // lies over the inner half of the line.
    if (index == m_drawBorderItemIndex && m_itemBorderColor.isValid()) {
        painter.setPen(QPen(m_itemBorderColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rowQt, 5, 5);
    }
    if (index == m_drawBackgroundItemIndex && m_itemDownColor.isValid()) {
        QPainterPath path;
        path.addRoundedRect(rowQt, 5, 5);
        painter.fillPath(path, m_itemDownColor);
    }

    const QImage image = m_dataSource->LVInforListView_DataSource_getItemImageByIndex(index, this);
    const std::optional<QString> title = m_dataSource->LVInforListView_DataSource_getItemTitleByIndex(index, this);
    const std::optional<QString> info = m_dataSource->LVInforListView_DataSource_getItemInforByIndex(index, this);
    const bool hasImage = !image.isNull();

    if (hasImage) {
        if (const auto fitted = fitImageRect(image.width(), image.height(), m_layout.imageBox(row)))
            painter.drawImage(OVFlipRect(*fitted, Hb), image);
    }
    if (title)
        CenterDrawString(&painter, title, titleRectOf(index, hasImage, info.has_value()), titleAttributes(index));
    if (info)
        CenterDrawString(&painter, info, infoRectOf(index, hasImage, title.has_value()), infoAttributes(index));
}

void LVInforListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dataSource)
        return;
    const int64_t index = getIndexForPoint(event->position());
    // Repaints when the hovered row changes, not for each pointer move within a row.
    if (index >= 0 && index != m_drawBorderItemIndex) {
        m_drawBorderItemIndex = index;
        update();
    } else if (index < 0 && m_drawBorderItemIndex != -1) {
        m_drawBorderItemIndex = -1;
        update();
    }
}

void LVInforListView::leaveEvent(QEvent*)
{
    if (m_drawBorderItemIndex != -1) {
        m_drawBorderItemIndex = -1;
        update();
    }
}

void LVInforListView::mousePressEvent(QMouseEvent* event) { mouseDown(event, OVClickCount(event)); }
void LVInforListView::mouseDoubleClickEvent(QMouseEvent* event) { mouseDown(event, OVClickCount(event)); }

void LVInforListView::mouseDown(QMouseEvent* event, int clickCount)
{
    if (!m_dataSource)
        return;
    const int64_t index = getIndexForPoint(event->position());
    // Set on double clicks too, so the release after the second press also counts: a double click
    // on a row reports click, double click, click.
    m_pressedOnRow = index >= 0;
    if (clickCount == 1) {
        if (index >= 0) {
            if (index != m_drawBackgroundItemIndex) {
                m_drawBackgroundItemIndex = index;
                update();
            }
        } else if (m_drawBorderItemIndex != -1) {
            m_drawBorderItemIndex = -1;
            update();
        }
    } else if (index >= 0 && m_delegate) {
        m_delegate->LVInforListView_Delegate_doubleClickItem(index, this);
    }
}

void LVInforListView::mouseReleaseEvent(QMouseEvent*)
{
    // Only a press on a row is a click on it: a click in the empty space below
    // the rows does not activate the selected row again. Where the button is
    // released does not matter. A selected row that the data source no longer
    // has is never reported.
    const bool pressedOnRow = m_pressedOnRow;
    // Cleared before the delegate is called, so one press yields at most one click.
    m_pressedOnRow = false;
    if (!pressedOnRow || !m_dataSource || !m_delegate || !isReportable(m_drawBackgroundItemIndex))
        return;
    // A delegate that does not respond counts as false: no repaint.
    if (m_delegate->LVInforListView_Delegate_clickItem(m_drawBackgroundItemIndex, this).value_or(false))
        update();
}

void LVInforListView::selectByKey(int64_t index)
{
    // An unchanged selection is not scrolled back into sight either.
    if (index == m_drawBackgroundItemIndex)
        return;
    m_drawBackgroundItemIndex = index;
    const COVRectEx row = m_layout.rowRect(index, width(), height());
    const QRectF r = OVFlipRect(row, height());
    // The point is the row's centre and the vertical margin half its height plus one: 18 for a row
    // of 35, enough to bring the whole row into view.
    m_scrollView->ensureVisible(int(r.center().x()), int(r.center().y()), 0, int(r.height() / 2) + 1);
    update();
}

void LVInforListView::focusInEvent(QFocusEvent* event)
{
    // Reached by Tab with nothing chosen: the first row becomes the one
    // Return opens, as the shown selection says.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (byKeyboard && !isReportable(m_drawBackgroundItemIndex) && count() > 0)
        selectByKey(0);
    QWidget::focusInEvent(event);
}

void LVInforListView::keyPressEvent(QKeyEvent* event)
{
    if (!m_dataSource) {
        // Accepted although nothing happens, so the key does not travel on to the parent widget.
        event->accept();
        return;
    }
    const int64_t selected = m_drawBackgroundItemIndex;
    const int64_t n = count();
    // Shift is not in the mask, so Shift+Space still activates.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && event->key() == Qt::Key_Space) {
        // Space opens the selected row as Return does.
        if (m_delegate && isReportable(selected)) {
            m_delegate->LVInforListView_Delegate_enterKeyDownItem(selected, this);
            event->accept();
            return;
        }
        // Ignored keys are offered to the parent widget by Qt.
        event->ignore();
        return;
    }
    switch (OVKeyCharacter(event)) {
    case OVReturnCharacter:
    case OVEnterCharacter:
        if (m_delegate && isReportable(selected)) {
            m_delegate->LVInforListView_Delegate_enterKeyDownItem(selected, this);
            event->accept();
            return;
        }
        break;
    case OVUpArrowFunctionKey:
        // Up on row 0 ends at ignore(). An index beyond the rows is treated like no selection:
        // with 3 rows and a stored 7, Up selects row 2.
        if (n > 0 && selected != 0) {
            // With nothing selected, Up starts from the last row.
            selectByKey(selected > 0 && selected < n ? selected - 1 : n - 1);
            event->accept();
            return;
        }
        break;
    case OVDownArrowFunctionKey:
        // With nothing selected the test is 0 < n and Down starts at row 0. On the last row, or
        // with a stored index past it, the key is ignored.
        if (n > 0 && selected + 1 < n) {
            selectByKey(selected >= 0 ? selected + 1 : 0);
            event->accept();
            return;
        }
        break;
    case OVHomeFunctionKey:
        if (n > 0) {
            // Home is accepted even when row 0 is already selected, unlike Up there; End does the
            // same on the last row.
            selectByKey(0);
            event->accept();
            return;
        }
        break;
    case OVEndFunctionKey:
        if (n > 0) {
            selectByKey(n - 1);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    event->ignore();
}
