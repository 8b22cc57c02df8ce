// The controller's page drawing for the canvas, and the canvas's call-backs.
#include "PallenorControl.h"

#include "OVHandleImage.h"

#include "OVUI/OVUIFont.h"
#include "OVUI/OVUIGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace {

// Only z-orders 0 to 9 have a slot; a frame outside that range is left out of the composed page.
constexpr int kZSlots = 10;

// A frame selection is the frame's index itself, so it can be passed straight to frameAt.
bool isFrameSelection(int s)
{
    return s >= 0 && s != OVMenuSelectNothing;
}

// The three button selections count downwards from OVMenuSelectButton0: the second is
// OVMenuSelectButton0 - 1.
bool isButtonSelection(int s)
{
    return s <= OVMenuSelectButton0 && s >= OVMenuSelectButton0 - 2;
}

// A picture scaled into r (lower-left coordinates of a surface height tall).
void drawPicture(QPainter& p, const QImage& image, const COVRectEx& r, double height)
{
    if (!image.isNull())
        p.drawImage(OVFlipRect(r, height), image);
}

// A title's picture filled and centred into r, as the page rendering draws it.
void drawTitlePicture(QPainter& p, const QImage& image, const COVRectEx& r, double height)
{
    if (image.isNull())
        return;
    const QRectF target = OVFlipRect(r, height);
    p.drawImage(target, image, OVHandleImage::FillSourceRect(image.size(), target.size()));
}

// A caption whose line box stands on (x, y), in its family or the fallback font.
void drawCaption(QPainter& p, const char* text, const COVFont& font, double x, double y, double height)
{
    const OVTextAttributes attrs{menuCaptionFont(font.name, font.size), menuColorFromWord(font.color)};
    const QString s = QString::fromUtf8(text ? text : "");
    const double lineHeight = OVSizeWithAttributes(s, attrs).height();
    // y is measured from the bottom, Qt's from the top: at height 441, a 20-high line standing on
    // y 100 starts at 321.
    OVDrawString(&p, s, QPointF(x, height - y - lineHeight), attrs);
}

} // namespace

// Paints in layers: the composed page, the buttons if one is selected, captions and title, the
// shading, and last the selected frame, which therefore stays on top and undimmed.
void PallenorControl::draw_except(QPainter* painter, const COVRectEx&, int except)
{
    // currentPage counts from 1, pageAt from 0.
    COVMenuTemplate* page = m_model->pageAt(m_model->currentPage - 1);
    if (!page || !painter)
        return;
    COVMenuBackground* background = page->getBackground(m_model->getBgRect(false));
    if (!background)
        return;
    const COVRectEx b = background->getBackgroundRect();
    const double h = m_canvas->height();
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Only the selection is compared. While one element stays selected the rest of the page comes
    // from the stored image; with nothing selected each paint composes anew.
    if (except != m_cacheIndex || except == OVMenuSelectNothing) {
        m_cacheIndex = except;
        m_cacheImage = currentBackgound(except);
        ++m_compositions;
    }
    drawPicture(p, m_cacheImage, b, h);

    // With any button selected, currentBackgound leaves out all of them, so all visible ones are
    // drawn here. Their rectangles are relative to the page, hence the offset by b.
    if (isButtonSelection(except)) {
        for (int i = 0; i < page->getButton()->GetCount(); ++i) {
            COVMenuButton* button = page->buttonAt(i);
            if (button->IsVisible())
                drawPicture(p, button->getThumbnail(), OVOffsetRect(button->getButtonRect(), b.x, b.y), h);
        }
    }
    for (int i = 0; i < page->getFrame()->GetCount(); ++i) {
        COVMenuFrame* f = page->frameAt(i);
        if (!f->IsVisiable())
            continue;
        const COVRectEx r = f->getFrameRect();
        const COVRectEx k = f->getFontRect();
        // The caption's x counts from the frame's left edge and its y downwards from the frame's
        // lower edge: with b.y 0, r.y 200 and k.y 30 the line stands on 170.
        drawCaption(p, f->getDescribe(), f->getFont(), b.x + r.x + k.x, b.y + r.y - k.y, h);
    }
    const COVRectEx t = page->getFontRect();
    // The title's y counts from the page's top: b.h 441 and t.y 40 put the line on 386.
    drawCaption(p, page->getDescribe(), page->getFont(), b.x + t.x, b.h - t.y - 15, h);

    COVMenuFrame* selected = isFrameSelection(except) ? page->frameAt(except) : nullptr;
    if (selected && m_canvas->bottoming()) {
        // Darkens the page outside the outline of the frame and its caption.
        const COVRectEx origin = m_model->pageBackground ? m_model->pageBackground->getBackgroundRect() : b;
        const COVRectEx r = OVOffsetRect(selected->getFrameRect(), origin.x, origin.y);
        const COVRectEx k = selected->getFontRect();
        // Runs round the frame and the narrower caption below it with a margin of 10. A frame at
        // (100, 200) sized 160 by 120, with k.x 20, k.w 100 and k.h 30, spans x 90 to 270 and y up
        // to 330; the caption part spans x 110 to 230 and reaches down to 160.
        const COVPointEx outline[] = {
            {r.x - 10, r.y},
            {r.x + k.x - 10, r.y - 10},
            {r.x + k.x - 10, r.y - k.h - 10},
            {r.x + k.x + k.w + 10, r.y - k.h - 10},
            {r.x + k.x + k.w + 10, r.y - 10},
            {r.x + r.w + 10, r.y},
            {r.x + r.w + 10, r.y + r.h + 10},
            {r.x - 10, r.y + r.h + 10},
        };
        QPainterPath path;
        // With the odd-even rule the outline becomes a hole in the surrounding rectangle, so only
        // the area between the two is darkened.
        path.setFillRule(Qt::OddEvenFill);
        path.moveTo(OVFlipPoint(outline[0], h));
        for (const COVPointEx& pt : outline)
            path.lineTo(OVFlipPoint(pt, h));
        path.closeSubpath();
        path.addRect(OVFlipRect(COVRectEx(0, 0, 784, 441), h));
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.8), 0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPath(path);
        p.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.5));
    }
    if (selected) {
        const COVRectEx r = OVOffsetRect(selected->getFrameRect(), b.x, b.y);
        drawPicture(p, selected->getThumbnail(), r, h);
        // An index of -1 means the frame shows no title picture.
        if (selected->getChapterThnumbnailIndex() != -1 && m_model->videoInfo()) {
            const COVRectEx u = selected->getThumbnialRect();
            drawTitlePicture(p, m_model->videoInfo()->CreateVideoThumbnail(selected->getChapterThnumbnailIndex()),
                             OVOffsetRect(u, r.x, r.y), h);
        }
    }
    p.restore();
}

// Composes the page in its own coordinates, origin at its corner; draw_except places the result at
// the background's rectangle. Returns a null image, which drawPicture ignores, when there is no
// page or background or a side is under one pixel.
QImage PallenorControl::currentBackgound(int except)
{
    COVMenuTemplate* page = m_model->pageAt(m_model->currentPage - 1);
    COVMenuBackground* background = page ? page->getBackground(m_model->getBgRect(false)) : nullptr;
    if (!background)
        return QImage();
    const COVRectEx b = background->getBackgroundRect();
    // Whole pixels, cut towards zero.
    const int w = static_cast<int>(b.w), h = static_cast<int>(b.h);
    if (w <= 0 || h <= 0)
        return QImage();
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawPicture(p, background->getThumbnail(), COVRectEx(0, 0, w, h), h);
    if (!isButtonSelection(except)) {
        for (int i = 0; i < page->getButton()->GetCount(); ++i) {
            COVMenuButton* button = page->buttonAt(i);
            if (button->IsVisible())
                drawPicture(p, button->getThumbnail(), button->getButtonRect(), h);
        }
    }
    // Frames from the lowest z-order up; a later frame with the same z-order takes the slot.
    int bySerial[kZSlots];
    std::fill(std::begin(bySerial), std::end(bySerial), -1);
    const int frames = page->getFrame()->GetCount();
    for (int i = 0; i < frames; ++i) {
        const int z = page->frameAt(i)->getSerialNumber();
        if (z >= 0 && z < kZSlots)
            bySerial[z] = i;
    }
    IOVMenuVideoInfo* info = m_model->videoInfo();
    // Every slot is walked: after a frame position is removed a frame may keep a
    // z-order at or above the page's frame count and must still be drawn.
    for (int z = 0; z < kZSlots; ++z) {
        const int i = bySerial[z];
        // The selected frame is skipped because draw_except paints it live. Empty slots hold -1
        // and are passed over.
        COVMenuFrame* f = i >= 0 && i != except ? page->frameAt(i) : nullptr;
        if (!f || !f->IsVisiable())
            continue;
        const COVRectEx r = f->getFrameRect();
        drawPicture(p, f->getThumbnail(), r, h);
        if (f->getChapterThnumbnailIndex() != -1 && info)
            drawTitlePicture(p, info->CreateVideoThumbnail(f->getChapterThnumbnailIndex()),
                             OVOffsetRect(f->getThumbnialRect(), r.x, r.y), h);
    }
    return image;
}

// Raises only the page count; the current page stays. With a page more, the next and add-frame
// buttons are switched on unless they already are.
void PallenorControl::totalPageAdd()
{
    ++m_model->totalPage;
    if (!m_next->isChecked())
        setActive(m_next, true);
    if (!m_addFrame->isChecked())
        setActive(m_addFrame, true);
}

// Without video information there are no titles, so the count is 0.
int PallenorControl::getThumbnailCount()
{
    IOVMenuVideoInfo* info = m_model->videoInfo();
    return info ? info->GetVideoCount() : 0;
}

void PallenorControl::setAddFrameBtnState(bool active)
{
    setActive(m_addFrame, active);
}
