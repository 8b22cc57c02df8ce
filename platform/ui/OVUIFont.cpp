/*
 * Makes fonts from the family names the views ask for, and measures and draws text placed by its
 * top left corner. OVFont registers the family substitutions before it builds a font, so callers
 * need no set-up step. Both draw functions do nothing without a painter or text, and leave the
 * painter's state as they found it.
 */
#include "OVUI/OVUIFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

void OVInstallFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Helvetica Neue"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Lucida Grande"), QStringLiteral("DejaVu Sans"));
    });
}

QFont OVFont(const QString& family, double points)
{
    OVInstallFontSubstitutions();
    QFont font(family);
    // The size counts as pixels, not points: 15 gives 15 pixels, and 0.2 rounds to 0 and is raised
    // to 1, because Qt refuses sizes below 1.
    font.setPixelSize(std::max(1, int(std::lround(points))));
    return font;
}

QFont OVSystemFont(double points)
{
    return OVFont(QStringLiteral("Lucida Grande"), points);
}

QSizeF OVSizeWithAttributes(const QString& text, const OVTextAttributes& attrs)
{
    const QFontMetricsF fm(attrs.font);
    return QSizeF(fm.horizontalAdvance(text), fm.height());
}

void OVDrawString(QPainter* painter, const QString& text, const QPointF& topLeft, const OVTextAttributes& attrs)
{
    if (!painter || text.isEmpty())
        return;
    painter->save();
    painter->setFont(attrs.font);
    painter->setPen(attrs.color.isValid() ? attrs.color : QColor(Qt::black));
    const QFontMetricsF fm(attrs.font);
    // drawText places the baseline, so the ascent is added to the top edge.
    painter->drawText(QPointF(topLeft.x(), topLeft.y() + fm.ascent()), text);
    painter->restore();
}

void OVDrawStringInRect(QPainter* painter, const QString& text, const QRectF& rect, const OVTextAttributes& attrs)
{
    if (!painter || text.isEmpty() || rect.isEmpty())
        return;
    painter->save();
    // Intersecting keeps a clip the caller has already set.
    painter->setClipRect(rect, Qt::IntersectClip);
    OVDrawString(painter, text, rect.topLeft(), attrs);
    painter->restore();
}
