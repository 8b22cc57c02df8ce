/*
 * Replays a context's enabled orders over a source picture, and holds the drawing steps they use
 * and the geometry that works out sizes and coordinates without drawing. replay walks the orders
 * and runStep picks the step by type; a null picture from a step ends the walk and sets the error
 * index. Final render and preview share this path and differ by a flag. Coordinates are y-up while
 * QImage rows run downwards, so steps that place something subtract from the picture height.
 */
#include "Retouvo.h"

#include "CRetouvoClipingOrder.h"
#include "CRetouvoEffectOrder.h"
#include "CRetouvoFlipOrder.h"
#include "CRetouvoRotationOrder.h"
#include "CRetouvoTextOrder.h"
#include "Filtrano.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Larger results than this are refused rather than allocated.
constexpr qint64 kMaxPixels = 200LL * 1000 * 1000;

// 72 dots per 0.0254 m is 2834.6, rounded to a whole number.
constexpr int kDotsPerMeter72 = 2835; // 72 dpi: one point is one pixel

// Coordinates beyond this lie outside any picture by far.
constexpr double kFarAway = 1 << 30;

// The sides are tested before the product, and the product is 64-bit, so it cannot overflow. 20000
// x 10000 is exactly at the limit and passes; 20000 x 10001 is refused.
bool sizeAllowed(qint64 w, qint64 h)
{
    return w > 0 && h > 0 && w <= 65535 && h <= 65535 && w * h <= kMaxPixels;
}

// Gives a null picture when the size is refused or the allocation fails, so callers test isNull.
// The fill is needed because a new QImage holds uninitialised pixels; zero means transparent in
// the alpha formats.
QImage newCanvas(int w, int h, QImage::Format format)
{
    if (!sizeAllowed(w, h))
        return QImage();
    QImage img(w, h, format);
    if (img.isNull())
        return img;
    img.fill(0);
    img.setDotsPerMeterX(kDotsPerMeter72);
    img.setDotsPerMeterY(kDotsPerMeter72);
    return img;
}

// The substitution table belongs to the whole process while pictures may be made on several
// threads, so call_once fills it a single time.
void installFontSubstitutes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution("Helvetica", "Liberation Sans");
        QFont::insertSubstitution("Helvetica Neue", "Liberation Sans");
        QFont::insertSubstitution("Lucida Grande", "DejaVu Sans");
    });
}

// The alpha-skipped read: the fourth byte becomes opaque as RGBX requires.
void makeOpaque(QImage& rgbx)
{
    for (int y = 0; y < rgbx.height(); ++y) {
        uchar* row = rgbx.scanLine(y);
        for (int x = 0; x < rgbx.width(); ++x)
            row[x * 4 + 3] = 0xFF;
    }
}

// The baseline point is where the text starts on the left. Null and empty text both draw nothing.
// The colour is unpacked with alpha in the top byte, then red, green and blue: 0x80FF0000 is red
// at about half opacity.
void drawCaption(QPainter& p, const CMyOVFont& font, QPointF baseline, const char* text)
{
    if (!text || !*text)
        return;
    const unsigned int c = font.font.color;
    p.setPen(QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int((c >> 24) & 0xFF)));
    p.setFont(Retouvo_makeQFont(font));
    p.drawText(baseline, QString::fromUtf8(text));
}

// Draws the picture into a canvas of the wanted layout and lets the flip effect write into a
// second one. Both canvases have the same size and format, so the single stride in the effect's
// record fits both. A type other than the two flips gives a null picture, which replay reports as
// a failed order.
QImage flipWithLayout(const QImage& picture, int flipType, QImage::Format layout, bool dropAlpha)
{
    if (picture.isNull() || (flipType != OVBmpEffectFlipHorizontally && flipType != OVBmpEffectFlipVertically))
        return QImage();
    QImage in = newCanvas(picture.width(), picture.height(), layout);
    QImage out = newCanvas(picture.width(), picture.height(), layout);
    if (in.isNull() || out.isNull())
        return QImage();
    {
        // The inner scope ends the painter before the effect is given the raw pixels.
        QPainter p(&in);
        p.drawImage(0, 0, picture);
    }
    // The effect goes back through its own release function on each way out, not through delete.
    std::unique_ptr<COVBmpEffect, void (*)(COVBmpEffect*)> effect(OVCreateBmpEffectByIndex(flipType), OVReleaseBmpEffect);
    if (!effect)
        return QImage();
    OVBmpEffectInfo info{};
    info.m_data = in.bits();
    info.m_outData = out.bits();
    info.m_nstrideWidth = static_cast<unsigned>(in.bytesPerLine());
    info.m_nWidth = static_cast<unsigned>(in.width());
    info.m_nHeight = static_cast<unsigned>(in.height());
    if (!effect->doBmpEffect(&info))
        return QImage();
    if (!dropAlpha)
        return out;
    // Premultiplied pixels read without alpha: transparent parts become black.
    QImage rgbx(out.bits(), out.width(), out.height(), out.bytesPerLine(), QImage::Format_RGBX8888);
    // rgbx merely wraps the buffer of out, which is freed on return, so the pixels must be copied.
    // A half-transparent white, stored as 128, 128, 128, 128, ends up as opaque grey 128.
    QImage result = rgbx.copy();
    makeOpaque(result);
    return result;
}

// Gives the picture after one order, or null if the step failed. In the preview, captions and
// effects pass the picture through unchanged and flips keep their transparency.
QImage runStep(const QImage& current, const CRetouvoOrder* order, bool preview, const QImage& source, double scale)
{
    switch (order->getType()) {
    case ImageEditOrderText: {
        if (preview)
            return current.copy();
        auto* t = static_cast<const CRetouvoTextOrder*>(order);
        return Retouvo_addText(current, t->getTextFont(), t->getTextDrawLocation(), t->getTextStr(), scale);
    }
    case ImageEditOrderRotation: {
        const double a = static_cast<const CRetouvoRotationOrder*>(order)->getAngle();
        if (a == 90.0)
            return Retouvo_rotateImage(current, 0);
        if (a == -90.0)
            return Retouvo_rotateImage(current, 1);
        // An angle other than a quarter turn fails the step instead of being passed over.
        return QImage();
    }
    case ImageEditOrderFlip: {
        const int type = static_cast<const CRetouvoFlipOrder*>(order)->getFlipType();
        return preview ? Retouvo_FlipTextImage(current, type) : Retouvo_flipImage(current, type);
    }
    case ImageEditOrderEffect: {
        if (preview)
            return current.copy();
        COVBmpEffect* e = static_cast<const CRetouvoEffectOrder*>(order)->getBmpEffect();
        // An effect order that holds no effect is no failure; the picture goes on unchanged.
        return e ? Retouvo_effectsImage(current, e) : current.copy();
    }
    case ImageEditOrderClip:
        // The preview crops to the source's size from the lower left corner, not to the order's
        // rectangle. With a 400 x 300 source turned to 300 x 400, the result is 400 x 300 with the
        // right 100 columns transparent.
        if (preview)
            return Retouvo_clipImage(current, COVRectEx(0, 0, source.width(), source.height()));
        return Retouvo_clipImage(current, static_cast<const CRetouvoClipingOrder*>(order)->getClipRect(), scale);
    }
    return QImage();
}

// Carries the picture from order to order, starting at start; a negative start counts as 0, and
// one at or past the count returns the source with errorIndex -1.
QImage replay(const QImage& source, const CRetouvoContext* context, int start, int* errorIndex, bool preview,
              double scale)
{
    if (errorIndex)
        *errorIndex = 0;
    if (source.isNull())
        return QImage();
    // Written as a negated test so that NaN is caught along with zero and negative scales.
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    // Images are shared until written, so this copy costs nothing; every
    // step makes a new picture of its own.
    QImage current = source;
    if (!context)
        return current;
    if (errorIndex)
        *errorIndex = -1;
    for (int i = std::max(start, 0); i < context->getOrderCount(); ++i) {
        const CRetouvoOrder* order = context->getOrderByIndex(i);
        if (!order || !order->getAble())
            continue;
        QImage next = runStep(current, order, preview, source, scale);
        if (next.isNull()) {
            if (errorIndex)
                *errorIndex = i;
            // Later orders are not tried, because their geometry refers to a picture this step did
            // not make.
            break;
        }
        current = std::move(next);
    }
    return current;
}

} // namespace

QFont Retouvo_makeQFont(const CMyOVFont& font)
{
    installFontSubstitutes();
    QFont f(QString::fromUtf8(font.font.name));
    // Qt needs a positive point size, so an unset or negative one becomes 12. Retouvo_addText uses
    // the same fallback and must stay in step.
    f.setPointSizeF(font.pointSize > 0.0 ? font.pointSize : 12.0);
    f.setItalic((font.font.style & OV_FONT_ITALIC) != 0);
    f.setBold((font.font.style & OV_FONT_BOLD) != 0);
    f.setKerning(true);
    return f;
}

QImage Retouvo_CreateImageByContext(const QImage& source, const CRetouvoContext* context, int* errorIndex, double scale)
{
    return replay(source, context, 0, errorIndex, false, scale);
}

QImage Retouvo_CreateImageByIndex(const QImage& source, const CRetouvoContext* context, int startIndex, int* errorIndex,
                                  double scale)
{
    return replay(source, context, startIndex, errorIndex, true, scale);
}

// Follows the size rules of the replay without drawing: 400 x 300 turned by 90 becomes 300 x 400,
// and a crop of 200.7 x 100.2 then gives 200 x 100. Flips, captions and effects do not change the
// size.
COVSizeEx Retouvo_ContextOutputSize(const CRetouvoContext* context, COVSizeEx size)
{
    if (!context)
        return size;
    for (int i = 0; i < context->getOrderCount(); ++i) {
        const CRetouvoOrder* order = context->getOrderByIndex(i);
        if (!order || !order->getAble())
            continue;
        if (order->getType() == ImageEditOrderRotation) {
            const double a = static_cast<const CRetouvoRotationOrder*>(order)->getAngle();
            if (a == 90.0 || a == -90.0)
                size = COVSizeEx{size.h, size.w};
        } else if (order->getType() == ImageEditOrderClip) {
            const COVRectEx r = static_cast<const CRetouvoClipingOrder*>(order)->getClipRect();
            // A crop the replay would refuse or skip leaves the size alone.
            if (Retouvo_ClipRectAllowed(r) && r.w >= 1.0 && r.h >= 1.0)
                size = COVSizeEx{std::floor(r.w), std::floor(r.h)};
        }
    }
    return size;
}

// Order k maps picture k - 1 to picture k. Going from 1 to 3 therefore applies orders 2 and 3, and
// going from 3 to 1 undoes 3 and then 2; equal indexes change nothing. Index 0 is the picture
// after the first order, so the unedited source cannot be named here.
COVRectEx Retouvo_ConvertContextRect(const CRetouvoContext* context, int from, int to, COVRectEx rect)
{
    if (!context || from < 0 || to < 0 || from >= context->getOrderCount() || to >= context->getOrderCount())
        return rect;
    if (from <= to) {
        for (int k = from + 1; k <= to; ++k)
            rect = context->getOrderByIndex(k)->getThisRectFromPrevisousRect(rect);
    } else {
        for (int k = from; k > to; --k)
            rect = context->getOrderByIndex(k)->getPrevisousRectFromThisRect(rect);
    }
    return rect;
}

// Walks the orders just as Retouvo_ConvertContextRect does, with the point maps; keep the two
// loops alike.
COVPointEx Retouvo_ConvertContextPoint(const CRetouvoContext* context, int from, int to, COVPointEx point)
{
    if (!context || from < 0 || to < 0 || from >= context->getOrderCount() || to >= context->getOrderCount())
        return point;
    if (from <= to) {
        for (int k = from + 1; k <= to; ++k)
            point = context->getOrderByIndex(k)->getThisPointFromPreviousPoint(point);
    } else {
        for (int k = from; k > to; --k)
            point = context->getOrderByIndex(k)->getPreviousPointFromThisPoint(point);
    }
    return point;
}

QImage Retouvo_rotateImage(const QImage& picture, int direction)
{
    if (picture.isNull() || (direction != 0 && direction != 1))
        return QImage();
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Qt's y axis points down, so a turn that is counter-clockwise with y up
    // is a negative angle here. Quarter turns are exact pixel moves.
    QImage out = src.transformed(QTransform().rotate(direction == 0 ? -90.0 : 90.0));
    // Sets the resolution newCanvas gives, whatever the source picture carried.
    out.setDotsPerMeterX(kDotsPerMeter72);
    out.setDotsPerMeterY(kDotsPerMeter72);
    return out;
}

bool Retouvo_ClipRectAllowed(COVRectEx rect)
{
    // Checked as numbers before any becomes an integer.
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.w) || !std::isfinite(rect.h))
        return false;
    if (std::fabs(rect.x) > kFarAway || std::fabs(rect.y) > kFarAway)
        return false;
    // Stands before the sign test, so a side of 0 or -0.5 means no crop, while -5 x 50 is refused.
    // Retouvo_clipImage has the same test and returns the picture uncropped.
    if (std::fabs(rect.w) < 1.0 || std::fabs(rect.h) < 1.0)
        return true;
    // The full-size bitmap decides, so a crop too large for it is not taken
    // at a reduced decode size either.
    return rect.w > 0 && rect.h > 0 && rect.w <= 65535.0 && rect.h <= 65535.0
        && sizeAllowed(static_cast<qint64>(rect.w), static_cast<qint64>(rect.h));
}

// Negative and zero sides pass, as only finiteness and distance count. CRetouvoOrder uses it for
// its saved picture size too.
bool Retouvo_CaptionRectAllowed(COVRectEx rect)
{
    for (double v : {rect.x, rect.y, rect.w, rect.h})
        if (!std::isfinite(v) || std::fabs(v) > kFarAway)
            return false;
    return true;
}

// Checks the rectangle at full size, scales it, and then either copies whole pixels or paints the
// picture shifted.
QImage Retouvo_clipImage(const QImage& picture, COVRectEx rect, double scale)
{
    if (picture.isNull() || !Retouvo_ClipRectAllowed(rect))
        return QImage();
    if (std::fabs(rect.w) < 1.0 || std::fabs(rect.h) < 1.0)
        return picture.copy();
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    if (scale != 1.0)
        rect = COVRectEx(rect.x * scale, rect.y * scale, rect.w * scale, rect.h * scale);
    // The bitmap has the truncated crop size, at least a pixel once scaled.
    const int cw = std::max(1, static_cast<int>(rect.w));
    // The truncated height also enters top below, so a fractional height does not disturb a
    // whole-pixel origin: y = 20, h = 50.6 in a picture 300 high gives ch = 50 and top = 230.
    const int ch = std::max(1, static_cast<int>(rect.h));
    // Tested again because a scale above 1 can push an accepted crop over the limit.
    if (!sizeAllowed(cw, ch))
        return QImage();
    // y-up origin (x, y) of the crop is row H - y - h from the top.
    const double top = picture.height() - rect.y - ch;
    // A crop wholly outside the picture is transparent; far origins never
    // reach the integer conversions below.
    constexpr double kFar = 1 << 30;
    if (std::fabs(rect.x) > kFar || std::fabs(top) > kFar)
        return newCanvas(cw, ch, QImage::Format_ARGB32_Premultiplied);
    if (rect.x == std::floor(rect.x) && top == std::floor(top) && std::abs(rect.x) < 65536.0 && std::abs(top) < 65536.0) {
        // Whole-pixel crops are a plain copy; copy() leaves the outside transparent.
        QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                         .copy(QRect(static_cast<int>(rect.x), static_cast<int>(top), cw, ch));
        if (out.isNull())
            return QImage();
        out.setDotsPerMeterX(kDotsPerMeter72);
        out.setDotsPerMeterY(kDotsPerMeter72);
        return out;
    }
    QImage out = newCanvas(cw, ch, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return QImage();
    QPainter p(&out);
    // The negative offset puts the crop's corner at (0, 0). This path serves fractional origins,
    // such as x = 10 at scale 0.25, which is 2.5; areas the picture does not reach stay
    // transparent.
    p.drawImage(QPointF(-rect.x, -top), picture);
    return out;
}

// The final render's flip: the result is opaque, with transparent parts turned black.
QImage Retouvo_flipImage(const QImage& picture, int flipType)
{
    return flipWithLayout(picture, flipType, QImage::Format_RGBA8888_Premultiplied, true);
}

// The preview's flip: transparency is kept, so a picture with only a caption on it still shows
// what lies beneath.
QImage Retouvo_FlipTextImage(const QImage& picture, int flipType)
{
    return flipWithLayout(picture, flipType, QImage::Format_ARGB32_Premultiplied, false);
}

// Draws on a new canvas, leaving the given picture untouched. Only the rectangle's origin places
// the text; its width and height neither wrap nor clip it.
QImage Retouvo_addText(const QImage& picture, CMyOVFont font, COVRectEx rect, const char* text, double scale)
{
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    // A caption rectangle that is not finite fails its order.
    if (picture.isNull() || !std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.w)
        || !std::isfinite(rect.h))
        return QImage();
    QImage out = newCanvas(picture.width(), picture.height(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return QImage();
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.drawImage(0, 0, picture);
    // The fallback of 12 is applied before scaling, so an unset size shrinks with the picture: at
    // 0.5 it becomes 6. The font is a by-value copy, so the order keeps its own size.
    if (scale != 1.0)
        font.pointSize = (font.pointSize > 0.0 ? font.pointSize : 12.0) * scale;
    // A caption placed far outside shows nothing; such coordinates never reach the painter.
    const QPointF at(rect.x * scale, picture.height() - (rect.y + 5.0) * scale);
    // With the baseline 5 pixels above the origin, a rectangle at (20, 30) in a picture 300 high
    // starts the text at (20, 265). At scale 0.5 and height 150 that is (10, 132.5). A caption too
    // far away is left undrawn, and the step still succeeds.
    if (std::fabs(at.x()) < 1 << 30 && std::fabs(at.y()) < 1 << 30)
        drawCaption(p, font, at, text);
    return out;
}

QImage Retouvo_CreateTextViewImage(CMyOVFont font, COVRectEx rect, const char* text)
{
    // Half as much again as the room left over by the point size: a height of 30 with 24 points
    // puts the baseline 9 pixels above the bottom.
    return Retouvo_CreateTextViewImage(font, rect, text, 1.5 * (rect.h - font.pointSize));
}

double Retouvo_TextDescent(const CMyOVFont& font)
{
    // Measured on a picture like the ones captions are drawn on (72 dpi: a point is a pixel).
    const QImage probe = newCanvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    // The metrics take their resolution from the probe, which is why it comes from newCanvas;
    // without it they would follow the screen.
    return QFontMetricsF(Retouvo_makeQFont(font), &probe).descent();
}

QImage Retouvo_CreateTextViewImage(CMyOVFont font, COVRectEx rect, const char* text, double baselineUp)
{
    // Negated as a whole so that NaN fails too, and bounded before the conversions to int. The
    // rectangle's origin plays no part here.
    if (!(rect.w >= 1.0 && rect.h >= 1.0 && rect.w < 1 << 30 && rect.h < 1 << 30))
        return QImage();
    QImage out = newCanvas(static_cast<int>(rect.w), static_cast<int>(rect.h),
                           QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return QImage();
    QPainter p(&out);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    drawCaption(p, font, QPointF(0.0, out.height() - baselineUp), text);
    return out;
}

// Works on its own input and output buffers, so the given picture is not written to. A null result
// means a refused size, a failed allocation or an effect that reported failure.
QImage Retouvo_effectsImage(const QImage& picture, COVBmpEffect* effect)
{
    if (!effect)
        return picture;
    if (picture.isNull())
        return QImage();
    if (!sizeAllowed(picture.width(), picture.height()))
        return QImage();
    // Premultiplied RGBA read without its alpha is the picture drawn over
    // black, which is what the effects are given.
    QImage in = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage out = newCanvas(picture.width(), picture.height(), QImage::Format_RGBX8888);
    if (in.isNull() || out.isNull())
        return QImage();
    // Relabels the pixels without converting them. The colours are already multiplied by alpha, so
    // the fourth byte can be dropped and then set to opaque; a normal conversion would divide the
    // alpha out again.
    in.reinterpretAsFormat(QImage::Format_RGBX8888);
    makeOpaque(in);
    OVBmpEffectInfo info{};
    info.m_data = in.bits();
    info.m_outData = out.bits();
    info.m_nstrideWidth = static_cast<unsigned>(in.bytesPerLine());
    info.m_nWidth = static_cast<unsigned>(in.width());
    info.m_nHeight = static_cast<unsigned>(in.height());
    if (!effect->doBmpEffect(&info))
        return QImage();
    // The canvas starts with zero in the fourth byte and an effect may leave it so, while RGBX8888
    // requires 0xFF.
    makeOpaque(out);
    return out;
}

// A null effect returns the output buffer as it stands. The caller keeps the record and its
// buffers, and m_outData must hold at least width x 4 x height bytes.
QImage Retouvo_effectsImageByEffectInfo(OVBmpEffectInfo* info, COVBmpEffect* effect)
{
    if (!info || !info->m_outData || !sizeAllowed(info->m_nWidth, info->m_nHeight))
        return QImage();
    if (effect)
        effect->doBmpEffect(info);
    const QImage view(info->m_outData, static_cast<int>(info->m_nWidth), static_cast<int>(info->m_nHeight),
                      static_cast<qsizetype>(info->m_nWidth) * 4, QImage::Format_RGBX8888);
    // view only borrows the caller's buffer; the copy lets the result outlive it and keeps
    // makeOpaque from writing into it.
    QImage result = view.copy();
    makeOpaque(result);
    return result;
}
