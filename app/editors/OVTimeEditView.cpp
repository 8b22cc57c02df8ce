/*
 * Splits a duration over four child groups and reports edits back as one value in milliseconds.
 * Presses land on the field, are mapped to a group by distance and pass through itemClick, which
 * asks the delegate before moving the selection. Key presses go to the focused group, but digits
 * count only while that group is also the one in the field's m_select. Value, edit flag and commit
 * timer live in each group; a commit clears the edit flag first and then calls itemChangValue,
 * which adds up all four groups.
 */
#include "OVTimeEditView.h"

#include "LVFocusRing.h"
#include "LVNamedImage.h"

#include <LVContrast.h>

#include <OVUI/OVClock.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The digits fill the group's height, so small fields stay legible.
QFont digitFont(const QFont& base, int height)
{
    QFont f = base;
    // The bounds win over the height: 12 gives 9 pixels, 20 stops at 13, and 6 still gives 8.
    f.setPixelSize(std::clamp(height - 3, 8, 13));
    return f;
}

} // namespace

std::array<COVRectEx, 4> OVTimeEditLayout(double width, double height)
{
    // The groups take 4 + 4 + 4 + 6 = 18 units and the three gaps one each, 21 in all, inside a
    // margin of 1 on either side. A width of 107 gives u = 5: groups start at 1, 26, 51 and 76,
    // and the last ends at 106.
    const double u = (width - 2) / 21;
    const double widths[4] = {4 * u, 4 * u, 4 * u, 6 * u};
    std::array<COVRectEx, 4> rects;
    double x = 1;
    for (int i = 0; i < 4; ++i) {
        rects[i] = COVRectEx(x, 1, widths[i], height - 2);
        x += widths[i] + u;
    }
    return rects;
}

int OVTimeEditNearestGroup(const std::array<COVRectEx, 4>& groups, double x)
{
    int best = 0;
    double bestDistance = 0;
    for (int i = 0; i < 4; ++i) {
        const double left = groups[i].x, right = groups[i].x + groups[i].w;
        const double distance = x < left ? left - x : (x > right ? x - right : 0);
        // The first group seeds the search, and the strict comparison keeps the earlier one on a
        // tie. Between spans ending at 21 and starting at 26, x = 23.5 is 2.5 from both and stays
        // with the left.
        if (i == 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::array<long long, 4> OVTimeEditSplit(long long ms)
{
    // 3723004 splits into 1, 2, 3 and 4. OVTimeEditView::getValue() is the inverse.
    return {ms / 3600000, (ms % 3600000) / 60000, (ms % 60000) / 1000, ms % 1000};
}

std::optional<long long> OVTimeEditTypeDigit(long long value, int length, long long max, bool editing, int digit)
{
    if (digit < 0 || digit > 9)
        return std::nullopt;
    if (!editing)
        value = 0; // a new typing starts the group afresh
    // The digits typed so far are read from the value itself, so leading zeros do not count: 0, 0,
    // 5 gives 5. A group that is full leaves candidate equal to value, which marks the key as
    // dropped.
    long long candidate = value;
    if (value == 0)
        candidate = digit;
    else if (value >= 1 && value <= 9)
        candidate = value * 10 + digit;
    else if (value >= 10 && value <= 99 && length == 3)
        candidate = value * 10 + digit;
    // With max 59, 5 then 9 gives 59, while 6 then 0 would be 60 and is dropped. Zero typed on
    // zero changes nothing, yet it has to be accepted so that a group can be set to 0 and
    // committed.
    if ((candidate != value && candidate <= max) || (value == 0 && digit == 0))
        return candidate;
    return std::nullopt;
}

// ---------------------------------------------------------------------------

OVTimeEditViewItem::OVTimeEditViewItem(const QRect& frame, OVTimeEditView* field)
    : QWidget(field), m_timeEditView(field)
{
    setGeometry(frame);
    // The field picks the group a click meant (the groups are narrow).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only Tab focuses a group by itself. A press never arrives here, so itemClick calls setFocus
    // for it.
    setFocusPolicy(Qt::TabFocus);
    LVShowFocusRing(this, field);
}

OVTimeEditViewItem::~OVTimeEditViewItem() = default;

QString OVTimeEditViewItem::text() const
{
    // The width is a minimum: 7 shows as 07, but 100 hours shows all three digits. A length other
    // than 2 or 3 gives an empty text.
    if (m_length == 2)
        return QString::asprintf("%02lld", m_value);
    if (m_length == 3)
        return QString::asprintf("%03lld", m_value);
    return {};
}

void OVTimeEditViewItem::setStopSelect()
{
    if (m_isEdit && m_time && m_time->isActive()) {
        m_time->stop();
        // Cleared before the delegate hears of the commit, so isCurEdit() no longer counts this
        // group if it is asked during that call.
        m_isEdit = false;
        m_timeEditView->itemChangValue(this);
    }
    update();
}

void OVTimeEditViewItem::handleTimer()
{
    m_isEdit = false;
    // When Return commits, the timer is still counting; stopping it keeps the same digits from
    // being committed a second time.
    if (m_time)
        m_time->stop();
    m_timeEditView->itemChangValue(this);
}

void OVTimeEditViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor digits(155, 155, 155);
    const bool selected = m_timeEditView->itemIsSelect(this) && m_selectItemColor.isValid();
    if (selected)
        p.fillRect(rect(), m_selectItemColor);
    // The grey digits keep their hue: lighter on the field's dark face,
    // darker on the light selection, with the margin thin digits need.
    static const QColor onFace = readableOnAll(digits, OVTimeEditView::faceColours(), kItemTextContrast);
    // onFace is worked out on the first paint and then shared by all groups, because faceColours()
    // walks through a whole picture.
    p.setPen(selected ? readableOn(digits, m_selectItemColor, kItemTextContrast) : onFace);
    p.setFont(digitFont(font(), height()));
    p.drawText(QRect(1, 0, width() - 1, height()), Qt::AlignLeft | Qt::AlignBottom, text());
}

// itemClick passes MouseFocusReason, so the focus event of a click does not select the group a
// second time. If the delegate refuses a group reached by Tab, it keeps the focus but ignores
// digits.
void OVTimeEditViewItem::focusInEvent(QFocusEvent* event)
{
    // Reached by Tab: selected as a click would select it.
    if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) &&
        !m_timeEditView->itemIsSelect(this))
        m_timeEditView->itemClick(this);
    QWidget::focusInEvent(event);
}

bool OVTimeEditViewItem::event(QEvent* event)
{
    // Tab and Shift+Tab move on; every other key stays with the group.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Shift is left out of the test because Shift+Tab moves backwards. Tab with Ctrl or Alt
        // goes on to keyPressEvent, which swallows it.
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return QWidget::event(event);
        keyPressEvent(key);
        return true;
    }
    return QWidget::event(event);
}

void OVTimeEditViewItem::keyPressEvent(QKeyEvent* event)
{
    // Every key the group has stays here, taken or not: a Delete must never
    // reach the strip behind it and remove the slide.
    event->accept();
    if (!m_timeEditView->itemIsSelect(this))
        return;
    const char32_t c = OVKeyCharacter(event);
    if (c == OVReturnCharacter || c == OVEnterCharacter) {
        // Return commits the typed digits now rather than a second later.
        if (m_isEdit && m_time && m_time->isActive())
            handleTimer();
        return;
    }
    if (c < U'0' || c > U'9')
        return;
    // Must be worked out before m_isEdit is set below, as the old flag decides whether the digit
    // starts afresh. In a group showing 47, a first 5 gives 5, and a following 3 gives 53.
    const std::optional<long long> next = OVTimeEditTypeDigit(m_value, m_length, m_max, m_isEdit, int(c - U'0'));
    if (!m_isEdit) {
        m_isEdit = true;
        m_value = 0;
    }
    if (!next)
        return; // dropped; a pending commit keeps running
    m_value = *next;
    update();
    // Made on the first accepted digit and then reused; until then m_time is null, hence the
    // checks before each use.
    if (!m_time) {
        m_time = new OVTimer(this);
        m_time->setCallback([this] { handleTimer(); });
    }
    m_time->start(1000, true);
}

// ---------------------------------------------------------------------------

OVTimeEditView::OVTimeEditView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    createTimeControl(frame.width(), frame.height());
}

OVTimeEditView::~OVTimeEditView() = default;

void OVTimeEditView::createTimeControl(double width, double height)
{
    // These tables share one index, the group type the delegate receives, which is also the order
    // of OVTimeEditSplit's parts.
    static const long long maxima[4] = {99, 59, 59, 999};
    static const int lengths[4] = {2, 2, 2, 3};
    static const char* const names[4] = {"OVTimeEditHours", "OVTimeEditMinutes", "OVTimeEditSeconds",
                                         "OVTimeEditMilliseconds"};
    static const char* const words[4] = {"Hours", "Minutes", "Seconds", "Milliseconds"};
    // Has to stay the same formula as u in OVTimeEditLayout, since separatorX() uses it to place
    // the marks in the gaps.
    m_unit = (width - 2) / 21;
    const std::array<COVRectEx, 4> rects = OVTimeEditLayout(width, height);
    for (int i = 0; i < 4; ++i) {
        // The layout counts y from the bottom and Qt from the top, so each rectangle is flipped,
        // then rounded to whole pixels.
        const QRectF r = OVFlipRect(rects[i], height);
        auto* item = new OVTimeEditViewItem(r.toRect(), this);
        item->setMaxValue(maxima[i]);
        item->setvalueLength(lengths[i]);
        item->setObjectName(QString::fromLatin1(names[i]));
        item->setAccessibleName(QObject::tr(words[i]));
        m_itemArray[i] = item;
    }
}

// Overwrites a group that is being typed in as well, so a caller refreshing the field can ask
// isCurEdit() first.
void OVTimeEditView::setValue(long long ms)
{
    const std::array<long long, 4> parts = OVTimeEditSplit(ms);
    for (int i = 0; i < 4; ++i)
        m_itemArray[i]->setValue(parts[i]);
}

long long OVTimeEditView::getValue() const
{
    // Includes digits typed but not yet committed.
    return m_itemArray[0]->getValue() * 3600000 + m_itemArray[1]->getValue() * 60000 +
           m_itemArray[2]->getValue() * 1000 + m_itemArray[3]->getValue();
}

bool OVTimeEditView::isCurEdit() const
{
    for (const OVTimeEditViewItem* item : m_itemArray)
        if (item->isCurEdit())
            return true;
    return false;
}

void OVTimeEditView::setNoSelect()
{
    if (!m_select)
        return;
    OVTimeEditViewItem* old = m_select;
    // Cleared before the commit, so a delegate called from setStopSelect() finds nothing selected,
    // and a nested setNoSelect() returns at once.
    m_select = nullptr;
    old->setStopSelect();
}

int OVTimeEditView::itemType(const OVTimeEditViewItem* item) const
{
    for (int i = 0; i < 4; ++i)
        if (m_itemArray[i] == item)
            return i;
    return -1;
}

OVTimeEditViewItem* OVTimeEditView::getItemByType(int type) const
{
    return type >= 0 && type < 4 ? m_itemArray[type] : nullptr;
}

void OVTimeEditView::itemClick(OVTimeEditViewItem* item)
{
    if (!m_delegate)
        return;
    // No answer counts as a refusal, and the old selection then stays with its typing still
    // pending.
    const std::optional<bool> allowed = m_delegate->OVTimeEditViewDelegate_Select(itemType(item), this);
    if (!allowed || !*allowed)
        return;
    // The new selection stands before the old group commits. Typing 12 into the hours and clicking
    // the minutes therefore reports the change with the minutes already selected.
    OVTimeEditViewItem* old = m_select;
    m_select = item;
    // The delegate may have handed the keyboard elsewhere (the strip takes
    // it on a click in its cell): the typed digits belong to the group.
    item->setFocus(Qt::MouseFocusReason);
    item->update();
    if (old)
        old->setStopSelect(); // also for the same group: a second click commits at once
}

bool OVTimeEditView::itemChangValue(OVTimeEditViewItem*)
{
    if (!m_delegate)
        return false;
    return m_delegate->OVTimeEditViewDelegate_ChangeValue(getValue(), this).value_or(false);
}

std::array<double, 3> OVTimeEditView::separatorX() const
{
    // One pixel into each gap: with a unit of 5 the marks start at 22, 47 and 72, where the groups
    // end at 21, 46 and 71.
    const double first = 4 * m_unit + 2;
    return {first, first + 5 * m_unit, first + 10 * m_unit};
}

std::vector<QColor> OVTimeEditView::faceColours()
{
    // The face picture is a gradient: its lightest and darkest opaque pixels.
    const QImage back = LVNamedImage(QStringLiteral("pic_scene_showEffctTitle_back"));
    if (back.isNull())
        return {QColor(51, 51, 51)};
    QColor lightest, darkest;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) {
            const QColor c = back.pixelColor(x, y);
            // What a translucent pixel looks like depends on what lies beneath it, so it cannot
            // serve as a background colour. If no opaque pixel is found, the plain grey below is
            // returned.
            if (c.alpha() < 255)
                continue;
            if (!lightest.isValid() || relativeLuminance(c) > relativeLuminance(lightest))
                lightest = c;
            if (!darkest.isValid() || relativeLuminance(c) < relativeLuminance(darkest))
                darkest = c;
        }
    if (!lightest.isValid())
        return {QColor(51, 51, 51)};
    return {lightest, darkest};
}

void OVTimeEditView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage back = LVNamedImage(QStringLiteral("pic_scene_showEffctTitle_back"));
    if (!back.isNull())
        p.drawImage(rect(), back);
    if (m_borderColor.isValid()) {
        p.setPen(QPen(m_borderColor, 1));
        // A pen one pixel wide is centred on its line, so the half-pixel offset puts the border
        // exactly on the outermost pixels.
        p.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
    }
    p.setPen(QColor(130, 130, 130));
    // The groups are laid out 2 lower than the field, so this gives the separators the same font
    // size as the digits.
    p.setFont(digitFont(font(), height() - 2));
    static const char* const separators[3] = {":", ":", "."};
    const std::array<double, 3> xs = separatorX();
    for (int i = 0; i < 3; ++i)
        p.drawText(QRectF(xs[i], 0, m_unit + 4, height() - 1), Qt::AlignLeft | Qt::AlignBottom,
                   QString::fromLatin1(separators[i]));
}

void OVTimeEditView::mousePressEvent(QMouseEvent* event)
{
    // A click anywhere in the field goes to the group nearest to it.
    std::array<COVRectEx, 4> groups;
    for (int i = 0; i < 4; ++i) {
        // Taken from the widgets, not the layout, so the result matches the rounded rectangles on
        // screen. Only x and width matter to the search.
        const QRect g = m_itemArray[i]->geometry();
        groups[i] = COVRectEx(g.x(), 0, g.width(), height());
    }
    OVTimeEditViewItem* item = m_itemArray[OVTimeEditNearestGroup(groups, event->position().x())];
    const int clicks = OVClickCount(event);
    if (clicks == 1)
        itemClick(item);
    else if (clicks == 2)
        itemDoubleClick(item);
}

// Qt sends this event in place of the second press, so it is passed on for the click count to
// decide.
void OVTimeEditView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}
