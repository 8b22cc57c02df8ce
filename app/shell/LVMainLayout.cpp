/*
 * Works out where the main window's panes go, measured from the bottom: editor from 0 to 270, bar
 * up to 320, explorer and preview side by side above. The function panes takes the editor and bar
 * from paneFrame but splits the upper row itself, and toQt turns a finished frame into Qt's
 * top-down pixels. Nothing is stored, so equal sizes give equal frames.
 */
#include "LVMainLayout.h"

#include <OVUI/OVUIGeometry.h>

#include <cmath>

namespace LVMainLayout {

std::optional<COVRectEx> paneFrame(int type, double w, double h)
{
    switch (type) {
    case kEditorPane:
        return COVRectEx(0, 0, w, kEditorHeight);
    case kPreviewPane:
        return COVRectEx(w - 650, 320, 650, h - 320);
    case kExplorerPane:
        return COVRectEx(0, 319, w - 650, h - 320);
    case kTabAndExportBar:
        return COVRectEx(-2, kEditorHeight, w + 4, kBarHeight);
    default:
        return std::nullopt;
    }
}

double unfoldedExplorerWidth(double w)
{
    return static_cast<float>(w) * 0.5090634f;
}

Panes panes(double w, double h, bool folded, double foldedExplorerWidth)
{
    Panes p;
    p.editor = *paneFrame(kEditorPane, w, h);
    p.bar = *paneFrame(kTabAndExportBar, w, h);
    const double paneHeight = h - 320;
    if (folded) {
        // With a kept width of 674, x is 16 - 674 = -658: the right edge lies at 16, where the
        // preview starts.
        p.explorer = COVRectEx(kFoldedStrip - foldedExplorerWidth, 319, foldedExplorerWidth, paneHeight);
        p.preview = COVRectEx(kFoldedStrip, 320, w - kFoldedStrip, paneHeight);
    } else {
        const double ew = unfoldedExplorerWidth(w);
        p.explorer = COVRectEx(0, 319, ew, paneHeight);
        p.preview = COVRectEx(ew, 320, w - ew, paneHeight);
    }
    return p;
}

COVRectEx tabStripFrame(double barWidth)
{
    // For a bar 1328 wide the strip is 1171 wide and ends at 1174, 4 short of the export area at
    // 1178.
    return COVRectEx(3, 0, barWidth - 150 - 3 - 4, 40);
}

COVRectEx exportAreaFrame(double barWidth, double barHeight)
{
    return COVRectEx(barWidth - 150, (barHeight - 40) / 2, 150, 40);
}

QRect toQt(const COVRectEx& frame, double parentHeight)
{
    const QRectF r = OVFlipRect(frame, parentHeight);
    // Two panes meeting at 673.5 both round that edge to 674; with position and width rounded
    // apart, 673.5 + 650.5 would end at 1325 instead of 1324.
    const int left = static_cast<int>(std::lround(r.left()));
    const int top = static_cast<int>(std::lround(r.top()));
    const int right = static_cast<int>(std::lround(r.left() + r.width()));
    const int bottom = static_cast<int>(std::lround(r.top() + r.height()));
    return QRect(left, top, right - left, bottom - top);
}

QRect startFrame(const QRect& available)
{
    // An available area of 1920 x 1080 gives 1536 x 918, offset by 192 and 81 from that area's own
    // origin.
    const int w = static_cast<int>(static_cast<float>(available.width()) * 0.8f);
    const int h = static_cast<int>(static_cast<float>(available.height()) * 0.85f);
    return QRect(available.x() + (available.width() - w) / 2, available.y() + (available.height() - h) / 2, w, h);
}

QString logFolderPath(const QString& applicationSupport)
{
    const QString product = QStringLiteral("Vozuvad Zidorazi");
    if (applicationSupport.endsWith(QLatin1Char('/')))
        return QStringLiteral("%1%2/%3").arg(applicationSupport, product, QStringLiteral("Log"));
    return QStringLiteral("%1/%2/%3").arg(applicationSupport, product, QStringLiteral("Log"));
}

} // namespace LVMainLayout
