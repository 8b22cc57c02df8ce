/*
 * Adjusts a progress bar's palette so that its title stays legible over the filled part.
 */
#include "LVProgressBar.h"

#include "LVContrast.h"

#include <QPalette>
#include <QProgressBar>

namespace {
// The style lights the chunk's top this much above the selection colour.
constexpr int kChunkTopLighter = 120;
} // namespace

void LVMakeProgressTitleReadable(QProgressBar* bar)
{
    if (!bar)
        return;
    QPalette palette = bar->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor title = palette.color(group, QPalette::HighlightedText);
        // The contrast is settled on the lit colour and the result scaled back: a brightness of
        // 150 is tested as 180, and an unchanged 180 returns to 150.
        const QColor top = readableOn(palette.color(group, QPalette::Highlight).lighter(kChunkTopLighter), title,
                                      kItemTextContrast);
        palette.setColor(group, QPalette::Highlight, top.darker(kChunkTopLighter));
    }
    bar->setPalette(palette);
}
