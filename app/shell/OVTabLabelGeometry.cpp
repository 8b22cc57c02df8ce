/*
 * Works out where the strip's tabs, add button and arrows go, how a title is cut to its room, and
 * whether a point is on the thumbnail. layout takes its number of slots from visibleCount and the
 * strip's width; shortenTitle measures through the caller's width function, so no font or widget
 * is needed here. Nothing is kept between calls.
 */
#include "OVTabLabelGeometry.h"

#include <QList>

#include <cmath>

namespace OVTabLabelGeometry {

int visibleCount(double stripWidth, double addWidth, double arrowWidth)
{
    // Room for both arrows is set aside even when they stay hidden: 600 wide with 30 and 20 gives
    // 530 / 150 = 3.53, so 3 tabs.
    const double room = (stripWidth - addWidth - 2 * arrowWidth) / kTabWidth;
    // A strip narrower than its buttons shows nothing rather than a
    // negative number of tabs.
    return room > 0 ? static_cast<int>(std::floor(room)) : 0;
}

Layout layout(double stripWidth, int count, int start, double addWidth, double arrowWidth)
{
    Layout l;
    l.visible = visibleCount(stripWidth, addWidth, arrowWidth);
    l.hiddenNumber = count > l.visible ? count - l.visible : 0;
    if (start < 0)
        start = 0;
    // p numbers the shown slots, so the first shown tab sits at x 0: start 2 with 3 visible puts
    // tabs 2, 3 and 4 at 0, 150 and 300. The others keep nullopt.
    int p = 0;
    l.tabX.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i >= start && i < start + l.visible)
            l.tabX[static_cast<size_t>(i)] = p++ * kTabWidth;
    }
    if (count < l.visible) {
        l.add = COVRectEx(count * kTabWidth, -5, addWidth, kAddHeight);
        l.arrowsShown = false;
    } else {
        l.add = COVRectEx(l.visible * kTabWidth, -5, addWidth, kAddHeight);
        const double needed = std::floor(addWidth + 2 * arrowWidth + count * kTabWidth);
        l.arrowsShown = stripWidth <= needed;
    }
    const double leftX = l.visible * kTabWidth + addWidth;
    l.left = COVRectEx(leftX, 0, arrowWidth, kArrowHeight);
    l.right = COVRectEx(leftX + arrowWidth, 0, arrowWidth, kArrowHeight);
    return l;
}

namespace {
QString fromCodePoints(const QList<uint>& cps, qsizetype from, qsizetype n)
{
    QString s;
    for (qsizetype i = from; i < from + n; ++i) {
        const char32_t cp = cps[i];
        s += QString::fromUcs4(&cp, 1);
    }
    return s;
}
} // namespace

QString shortenTitle(const QString& title, double maxWidth, const std::function<double(const QString&)>& width)
{
    if (width(title) <= maxWidth)
        return title;
    const QList<uint> cps = title.toUcs4();
    const qsizetype n = cps.size();
    if (n <= 3)
        return title;
    const QString dots = QStringLiteral("...");
    if (n <= 8) {
        // The middle form would be longer than the title itself.
        for (qsizetype k = n - 1; k > 0; --k) {
            const QString s = fromCodePoints(cps, 0, k) + dots;
            if (width(s) <= maxWidth)
                return s;
        }
        return fromCodePoints(cps, 0, 1) + dots;
    }
    // As many characters as the room takes, the start's half first; never
    // fewer than the first 4 and the last 3.
    const auto middle = [&](qsizetype kept) {
        // The odd character goes to the start: kept 9 gives the first 5 and the last 4.
        const qsizetype tail = kept / 2;
        return fromCodePoints(cps, 0, kept - tail) + dots + fromCodePoints(cps, n - tail, tail);
    };
    for (qsizetype kept = n - 1; kept > 7; --kept) {
        const QString s = middle(kept);
        if (width(s) <= maxWidth)
            return s;
    }
    // Returned unmeasured, so it can be wider than maxWidth; the tab's paintEvent clips it.
    return fromCodePoints(cps, 0, 4) + dots + fromCodePoints(cps, n - 3, 3);
}

bool hitsThumbnail(const COVPointEx& p)
{
    const COVRectEx& r = kThumbRect;
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

} // namespace OVTabLabelGeometry
