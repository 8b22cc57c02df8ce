/*
 * Lays out, draws, measures and hit-tests a cell with an optional image on the left and one line
 * of text after it. All image dimensions come from imageSize, and the drawn text starts where the
 * image rectangle ends. Without an image the text gets the whole frame. Everything is computed
 * from the current image, text and font on each call, so no layout has to be refreshed.
 */
#include "OVImageAndTextCell.h"

#include <OVUI/OVUIFont.h>

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

OVImageAndTextCell::OVImageAndTextCell() : m_font(OVSystemFont(13)) {}

COVSizeEx OVImageAndTextCell::imageSize(const COVSizeEx& bounds) const
{
    const double iw = m_image.width(), ih = m_image.height();
    const double w = bounds.w, h = bounds.h;
    // Areas are compared: a tall image of smaller area keeps its size.
    if (iw * ih > w * h && iw > 0 && ih > 0) {
        // Compares aspect ratios without dividing. A 200 by 100 image in 50 by 50 gives 10000 >
        // 5000, so the width is filled and the result is 50 by 25.
        if (iw * h > ih * w)
            return COVSizeEx(w, ih * w / iw);
        return COVSizeEx(iw * h / ih, h);
    }
    return COVSizeEx(iw, ih);
}

COVRectEx OVImageAndTextCell::imageRectForBounds(const COVRectEx& b) const
{
    if (m_image.isNull())
        return COVRectEx();
    const COVSizeEx s = imageSize(COVSizeEx(b.w, b.h));
    // Rounding up keeps the centring offset whole: heights 20 and 17 leave 1.5, which becomes 2.
    return COVRectEx(b.x + kImageSpace, b.y + std::ceil((b.h - s.h) / 2), s.w, s.h);
}

COVRectEx OVImageAndTextCell::titleRectForBounds(const COVRectEx& b) const
{
    if (m_image.isNull())
        return b;
    const COVSizeEx s = imageSize(COVSizeEx(b.w, b.h));
    return COVRectEx(b.x + s.w + kImageSpace, b.y, b.w - (s.w + kImageSpace), b.h);
}

COVRectEx OVImageAndTextCell::textFrame(const COVRectEx& frame) const
{
    if (m_image.isNull())
        return frame;
    const COVRectEx r = imageRectForBounds(frame);
    // The left edge is cut to a whole number and the right edge stays at the frame's, so the width
    // can become negative; drawWithFrame clamps it.
    const double n = std::trunc(r.x + r.w + kImageSpace);
    return COVRectEx(n, frame.y, frame.x + frame.w - n, frame.h);
}

void OVImageAndTextCell::drawWithFrame(QPainter* painter, const COVRectEx& frame) const
{
    if (!painter)
        return;
    if (!m_image.isNull()) {
        const COVRectEx r = imageRectForBounds(frame);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->drawImage(QRectF(r.x, r.y, r.w, r.h), m_image);
        painter->restore();
    }
    // The plain text cell's drawing: one line, cut at the tail.
    const COVRectEx t = textFrame(frame);
    const QRectF area(t.x + kTextInset, t.y, std::max(0.0, t.w - 2 * kTextInset), t.h);
    if (m_text.isEmpty() || area.width() <= 0)
        return;
    const QFontMetricsF fm(m_font);
    const QString shown = fm.elidedText(m_text, Qt::ElideRight, area.width());
    painter->save();
    // Intersecting keeps any clip the caller has already set.
    painter->setClipRect(QRectF(t.x, t.y, t.w, t.h), Qt::IntersectClip);
    OVDrawString(painter, shown, QPointF(area.x(), area.y() + (area.height() - fm.height()) / 2),
                 OVTextAttributes{m_font, m_textColor});
    painter->restore();
}

COVSizeEx OVImageAndTextCell::plainCellSize() const
{
    const QFontMetricsF fm(m_font);
    return COVSizeEx(fm.horizontalAdvance(m_text) + 2 * kTextInset, fm.height());
}

COVSizeEx OVImageAndTextCell::cellSize() const
{
    COVSizeEx size = plainCellSize();
    // The text size serves as the image's bounds here, so it must be measured first.
    if (!m_image.isNull())
        size.w += imageSize(size).w;
    size.w += kImageSpace;
    return size;
}

int OVImageAndTextCell::hitTest(const COVPointEx& p, const COVRectEx& frame) const
{
    if (!m_image.isNull()) {
        // The image's hit area keeps the frame's top, without the centring.
        const COVSizeEx s = imageSize(COVSizeEx(frame.w, frame.h));
        const COVRectEx hit(frame.x + kImageSpace, frame.y, s.w, s.h);
        // Right and bottom edges are excluded, so a point on a shared edge belongs to one cell
        // only.
        if (p.x >= hit.x && p.y >= hit.y && p.x < hit.x + hit.w && p.y < hit.y + hit.h)
            return HitContentArea;
    }
    const bool inside = p.x >= frame.x && p.y >= frame.y && p.x < frame.x + frame.w && p.y < frame.y + frame.h;
    if (!inside)
        return HitNone;
    // Any point off the image counts as text, including the gap before it.
    return HitContentArea | (m_selectable ? HitEditableTextArea : 0);
}
