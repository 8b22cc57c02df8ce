// Draws the menu library's pictures (backgrounds, frames, buttons), the
// designer's small images and the wizards' pop-up and disc-usage images.
// The output is committed; run by hand after a change and commit the result:
//   cmake --build build --target PallenorMakePictures
//   QT_QPA_PLATFORM=offscreen build/bin/PallenorMakePictures resources
// It writes into <resources>/Pallenor and <resources>/Zidorazi. The same
// program gives the same bytes on every run (no randomness, no time stamps).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

// Root of the output; main sets it before the first save and nothing changes it afterwards.
QString g_out;

// Creates the folder when needed and writes one PNG. A folder that could not be made shows up as a
// failed write, which is reported and returned as false, so the caller can go on with the other
// pictures.
bool save(const QImage& image, const QString& folder, const QString& name)
{
    QDir().mkpath(g_out + "/" + folder);
    QImageWriter writer(g_out + "/" + folder + "/" + name + ".png", "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        return false;
    }
    return true;
}

QImage canvas(int w, int h)
{
    // A new QImage holds undefined pixels, so it must be cleared before anything is blended onto
    // it.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Stacks black rounded rectangles of alpha 10, each a pixel smaller than the last and all moved
// down by 3. They add up towards the middle: with spread 4 the rim has one layer, about 4% black,
// and the centre four, about 15%. The area of r itself is darkened too, so the shape must be drawn
// afterwards, on top.
void softShadow(QPainter& p, const QRectF& r, qreal radius, int spread)
{
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = spread; i > 0; --i) {
        p.setBrush(QColor(0, 0, 0, 10));
        // The radius grows with the rectangle, which keeps the corners of all layers concentric.
        p.drawRoundedRect(r.adjusted(-i, -i + 3, i, i + 3), radius + i, radius + i);
    }
    p.restore();
}

// ---- Backgrounds: one look per category, 852 x 480 and 768 x 576 ----

struct Background {
    const char* name;
    // top and bottom are the ends of the vertical gradient; accent colours what the look draws
    // over it. In look 3 the lightness of top also chooses between stars and bubbles.
    QColor top, bottom, accent;
    int look; // 0 classic, 1 scenery, 2 abstract, 3 cartoon
    // Also draw the picture at 768 x 576, saved with "_4x3" after the name.
    bool doubleTypes;
};

// The names become file names, and the shipped library refers to pictures by name, so a renamed
// entry needs the same change there. An entry's doubleTypes has to agree with hasDoubleTypes in
// the library, or the second picture will be looked for and not found.
const Background kBackgrounds[] = {
    {"BgClassicIvory", QColor(250, 243, 226), QColor(214, 196, 160), QColor(160, 120, 60), 0, true},
    {"BgClassicNavy", QColor(32, 46, 92), QColor(10, 14, 36), QColor(212, 175, 55), 0, false},
    {"BgScenerySky", QColor(120, 182, 240), QColor(236, 246, 255), QColor(90, 160, 80), 1, true},
    {"BgSceneryDusk", QColor(250, 150, 90), QColor(90, 50, 120), QColor(40, 30, 60), 1, false},
    {"BgAbstractWaves", QColor(20, 90, 130), QColor(10, 30, 60), QColor(80, 220, 230), 2, true},
    {"BgAbstractGlow", QColor(90, 20, 80), QColor(20, 10, 40), QColor(255, 120, 200), 2, false},
    {"BgCartoonStars", QColor(40, 40, 120), QColor(90, 60, 160), QColor(255, 230, 90), 3, true},
    {"BgCartoonBubbles", QColor(130, 220, 200), QColor(250, 250, 180), QColor(255, 140, 120), 3, false},
};

// Positions are fractions of w and h, so one drawing serves both picture shapes. Round things take
// their radius from h alone and stay round in either.
QImage drawBackground(const Background& b, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, b.top);
    sky.setColorAt(1, b.bottom);
    // Covers every pixel with opaque colour, which is why this image needs no clearing first.
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    switch (b.look) {
    case 0: { // soft vignette and a thin double border
        // White at alpha 70 in the middle turns into black at alpha 60 at 0.7 of the width; beyond
        // that radius the last colour continues into the corners.
        QRadialGradient light(w * 0.5, h * 0.4, w * 0.7);
        light.setColorAt(0, QColor(255, 255, 255, 70));
        light.setColorAt(1, QColor(0, 0, 0, 60));
        p.fillRect(image.rect(), light);
        p.setBrush(Qt::NoBrush);
        QColor line = b.accent;
        line.setAlpha(170);
        p.setPen(QPen(line, 2));
        // At 852 x 480 the top lines of the two borders lie at y 19.2 and 31.2. The library test
        // rejects a page title that has a picture line running through it, so moving a border can
        // affect the templates.
        p.drawRoundedRect(QRectF(w * 0.03, h * 0.04, w * 0.94, h * 0.92), 14, 14);
        p.setPen(QPen(line, 1));
        p.drawRoundedRect(QRectF(w * 0.045, h * 0.065, w * 0.91, h * 0.87), 10, 10);
        break;
    }
    case 1: { // sun, hills
        // The gradient's radius equals the circle's and its alpha ends at 0, so the sun fades out
        // without a visible edge.
        QRadialGradient sun(w * 0.8, h * 0.22, h * 0.25);
        sun.setColorAt(0, QColor(255, 250, 220, 230));
        sun.setColorAt(1, QColor(255, 250, 220, 0));
        p.setBrush(sun);
        p.drawEllipse(QPointF(w * 0.8, h * 0.22), h * 0.25, h * 0.25);
        // Drawn from back to front, each hill lower and darker than the one before: at height 480
        // the bases are 345.6, 388.8 and 432, and darker() gets 100 (unchanged), 125 and 150.
        for (int i = 0; i < 3; ++i) {
            QColor hill = b.accent.darker(100 + i * 25);
            QPainterPath path;
            const qreal base = h * (0.72 + i * 0.09);
            path.moveTo(0, h);
            path.lineTo(0, base);
            path.cubicTo(w * 0.3, base - h * 0.12, w * 0.6, base + h * 0.08, w, base - h * 0.05);
            path.lineTo(w, h);
            p.setBrush(hill);
            p.drawPath(path);
        }
        break;
    }
    case 2: { // flowing bands of light
        // Each band runs along its upper edge to the right and back along its lower edge, so the
        // path encloses an area: 0.05 h thick at the left side and 0.09 h at the right. Alpha
        // rises from 28 to 64 down the page.
        for (int i = 0; i < 7; ++i) {
            QColor c = b.accent;
            c.setAlpha(28 + i * 6);
            QPainterPath path;
            const qreal y0 = h * (0.2 + i * 0.1);
            path.moveTo(0, y0);
            path.cubicTo(w * 0.3, y0 - h * 0.2, w * 0.65, y0 + h * 0.2, w, y0 - h * 0.05);
            path.lineTo(w, y0 + h * 0.04);
            path.cubicTo(w * 0.65, y0 + h * 0.25, w * 0.3, y0 - h * 0.15, 0, y0 + h * 0.05);
            path.closeSubpath();
            p.setBrush(c);
            p.drawPath(path);
        }
        break;
    }
    default: { // stars or bubbles on a fixed pattern
        for (int i = 0; i < 26; ++i) {
            // The fractional part of a multiple of i scatters the shapes but gives the same places
            // on every run. For i = 2, x is 0.836 of the width and y is 0.344 of the height, about
            // (712, 165) on 852 x 480.
            const qreal x = std::fmod(i * 0.383 + 0.07, 1.0) * w;
            const qreal y = std::fmod(i * 0.617 + 0.11, 1.0) * h;
            const qreal r = h * (0.012 + 0.02 * std::fmod(i * 0.29, 1.0));
            QColor c = b.accent;
            c.setAlpha(150);
            // A dark sky gets stars, a light one bubbles: (40, 40, 120) has lightness 80, (130,
            // 220, 200) has 175.
            if (b.top.lightness() < 128) {
                p.setBrush(c);
                QPainterPath star;
                // Ten corners 36 degrees apart alternate between the outer radius 1.4 r and the
                // inner 0.45 r, which makes five points. The angle starts at 90 degrees and the
                // sine is subtracted, because image y grows downwards, so the first point is at
                // the top.
                for (int k = 0; k < 10; ++k) {
                    const qreal a = M_PI / 2 + k * M_PI / 5;
                    const qreal rr = k % 2 ? r * 0.45 : r * 1.4;
                    const QPointF pt(x + rr * std::cos(a), y - rr * std::sin(a));
                    k ? star.lineTo(pt) : star.moveTo(pt);
                }
                star.closeSubpath();
                p.drawPath(star);
            } else {
                // The gradient's centre sits up and to the left of the bubble's, which places the
                // white highlight there.
                QRadialGradient bubble(x - r * 0.6, y - r * 0.6, r * 2.6);
                bubble.setColorAt(0, QColor(255, 255, 255, 200));
                bubble.setColorAt(1, c);
                p.setBrush(bubble);
                p.drawEllipse(QPointF(x, y), r * 2, r * 2);
            }
        }
        break;
    }
    }
    return image;
}

// ---- Frames: a border with a transparent window and a soft shadow ----

// The window of every frame picture, as parts of its width and height; the
// library files give the same thumbnailRect.
constexpr qreal kWinX = 0.06, kWinY = 0.08, kWinW = 0.88, kWinH = 0.84;

// light and dark alternate across the border's diagonal gradient; corner is the radius of the
// outer edge in pixels.
struct Frame {
    const char* name;
    QColor light, dark;
    int corner;
};

const Frame kFrames[] = {
    {"FrameGold", QColor(250, 220, 120), QColor(150, 100, 20), 6},
    {"FrameSilver", QColor(245, 245, 250), QColor(140, 145, 160), 6},
    {"FrameWood", QColor(190, 130, 80), QColor(100, 60, 30), 3},
    {"FrameNavy", QColor(80, 110, 190), QColor(20, 30, 80), 10},
    {"FrameNeon", QColor(120, 255, 240), QColor(20, 120, 160), 14},
    {"FrameCandy", QColor(255, 170, 200), QColor(220, 80, 130), 18},
    {"FramePaper", QColor(255, 255, 255), QColor(220, 220, 215), 2},
    {"FrameGreen", QColor(170, 230, 130), QColor(60, 130, 50), 12},
};

// Works in layers: shadow, solid rounded plate, then a hole cut through both, then a thin line
// around the hole. The hole has to come after the plate, since it erases whatever is already
// there.
QImage drawFrame(const Frame& f, int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The margins make room for the shadow: with spread 4 it just reaches the left and right
    // edges, and the bottom margin is larger because the shadow is moved down.
    const QRectF outer(4, 3, w - 8, h - 9);
    softShadow(p, outer, f.corner, 4);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, f.light);
    g.setColorAt(0.5, f.dark);
    g.setColorAt(1, f.light);
    p.setPen(QPen(f.dark.darker(130), 1));
    p.setBrush(g);
    p.drawRoundedRect(outer, f.corner, f.corner);
    // The window: cleared to transparency, with a thin inner line.
    const QRectF window(w * kWinX, h * (1 - kWinY - kWinH), w * kWinW, h * kWinH);
    // Clear mode makes the covered pixels transparent whatever the brush colour; there just has to
    // be a brush. Normal mode must be back before the inner line, or the line would erase as well.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(window);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 140), 1.5));
    // Moved out by 1.5 with a 1.5 wide pen, the line covers 0.75 to 2.25 pixels outside the window
    // and leaves the opening itself clear.
    p.drawRect(window.adjusted(-1.5, -1.5, 1.5, 1.5));
    return image;
}

// ---- Buttons: previous, play, next in four looks ----

struct ButtonLook {
    // Start of the file name; main adds Prev, Play or Next.
    const char* prefix;
    QColor light, dark, glyph;
};

const ButtonLook kButtons[] = {
    {"BtnRound", QColor(120, 180, 255), QColor(20, 70, 160), QColor(255, 255, 255)},
    {"BtnGold", QColor(255, 230, 140), QColor(170, 110, 20), QColor(70, 40, 0)},
    {"BtnGlass", QColor(240, 250, 255), QColor(120, 150, 170), QColor(30, 60, 90)},
    {"BtnCandy", QColor(255, 190, 210), QColor(220, 60, 120), QColor(255, 255, 255)},
};

// kind is 0 for previous, 1 for play and 2 for next, the order of the names in main. Each button
// is a 48 pixel square holding a 40 pixel disc, with the rest left for the shadow.
QImage drawButton(const ButtonLook& b, int kind)
{
    const int s = 48;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(4, 3, s - 8, s - 8);
    // With half the disc's size as radius the rounded rectangles become circles.
    softShadow(p, disc, (s - 8) / 2.0, 3);
    QRadialGradient g(s * 0.38, s * 0.3, s * 0.7);
    g.setColorAt(0, b.light);
    g.setColorAt(1, b.dark);
    p.setPen(QPen(b.dark.darker(140), 1));
    p.setBrush(g);
    p.drawEllipse(disc);
    // Highlight.
    QLinearGradient shine(0, disc.top(), 0, disc.center().y());
    shine.setColorAt(0, QColor(255, 255, 255, 120));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    // The shine is a flatter ellipse in the upper part of the disc, and its gradient is fully
    // transparent by the disc's middle, so its lower edge does not show.
    p.drawEllipse(QRectF(disc.left() + 6, disc.top() + 2, disc.width() - 12, disc.height() * 0.5));
    p.setBrush(b.glyph);
    const QPointF c = disc.center();
    QPainterPath glyph;
    if (kind == 1) { // play: one triangle pointing right
        // The triangle reaches 6 to the left and 11 to the right, which puts its centre of mass
        // almost on the disc's centre.
        glyph.moveTo(c + QPointF(-6, -10));
        glyph.lineTo(c + QPointF(11, 0));
        glyph.lineTo(c + QPointF(-6, 10));
    } else { // previous / next: two triangles
        // dir mirrors the whole glyph. For next, the two triangles are shifted by -4.5 and 4.5
        // with tips to the right; for previous, every x offset changes sign and the tips point
        // left.
        const qreal dir = kind == 2 ? 1 : -1;
        for (int k = 0; k < 2; ++k) {
            const qreal off = (k - 0.5) * 9 * dir;
            glyph.moveTo(c + QPointF(off - 5 * dir, -8));
            glyph.lineTo(c + QPointF(off + 6 * dir, 0));
            glyph.lineTo(c + QPointF(off - 5 * dir, 8));
            glyph.closeSubpath();
        }
    }
    glyph.closeSubpath();
    p.drawPath(glyph);
    return image;
}

// ---- Small images ----

QImage drawPopBack(int w, int h, QColor top, QColor bottom)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(160), 1));
    p.setBrush(g);
    // The half pixel inset puts the 1 pixel pen on pixel centres, so the straight edges stay sharp
    // and inside the image.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 5, 5);
    return image;
}

// The triangle fills the 9 x 5 image completely. Image y grows downwards, so the arrow pointing up
// has its tip at y 0.
QImage drawArrow(bool up, QColor colour)
{
    QImage image = canvas(9, 5);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath path;
    if (up) {
        path.moveTo(0, 5);
        path.lineTo(4.5, 0);
        path.lineTo(9, 5);
    } else {
        path.moveTo(0, 0);
        path.lineTo(4.5, 5);
        path.lineTo(9, 0);
    }
    path.closeSubpath();
    p.drawPath(path);
    return image;
}

QImage drawDelete()
{
    QImage image = canvas(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 150));
    p.drawEllipse(QRectF(1, 1, 16, 16));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Both strokes cross at (9, 9), the centre of the disc; the round caps add a pixel at each
    // end.
    p.drawLine(QPointF(6, 6), QPointF(12, 12));
    p.drawLine(QPointF(12, 6), QPointF(6, 12));
    return image;
}

QImage drawMovieFile()
{
    QImage image = canvas(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    softShadow(p, QRectF(8, 4, 32, 40), 3, 2);
    p.setPen(QPen(QColor(120, 120, 130), 1));
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(QRectF(8, 4, 32, 40), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 50));
    // A dark film strip on the page, from (12, 14) to (36, 32); the holes and the play mark below
    // are placed inside it.
    p.drawRect(QRectF(12, 14, 24, 18));
    p.setBrush(QColor(250, 250, 252));
    // Four holes along each edge of the strip, 6 apart; the last one ends at x 35, one pixel
    // before the strip does.
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(14 + i * 6, 15, 3, 2));
        p.drawRect(QRectF(14 + i * 6, 29, 3, 2));
    }
    p.setBrush(QColor(90, 170, 255));
    QPainterPath play;
    play.moveTo(21, 19);
    play.lineTo(28, 23);
    play.lineTo(21, 27);
    play.closeSubpath();
    p.drawPath(play);
    return image;
}

// Opaque fill with a lighter top row. Edges lie on whole pixels, so antialiasing is not needed.
QImage drawBar(int w, int h, QColor top, QColor bottom)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(image.rect(), g);
    p.fillRect(QRect(0, 0, w, 1), QColor(255, 255, 255, 90));
    return image;
}

// Just the outline: the inside stays transparent, so a bar of the same size can show through.
QImage drawBarFrame(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 95), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt removes the options it knows, such as -platform, from argc and argv, so the arguments are
    // checked after this line and argv[1] is then the folder.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: PallenorMakePictures <resources folder>\n");
        return 1;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // &= evaluates its right side even when ok is already false, so one failed picture does not
    // stop the rest; it just makes the exit code 1.
    bool ok = true;
    for (const Background& b : kBackgrounds) {
        // The library test expects exactly these two background sizes.
        ok &= save(drawBackground(b, 852, 480), "Pallenor", b.name);
        if (b.doubleTypes)
            ok &= save(drawBackground(b, 768, 576), "Pallenor", QString(b.name) + "_4x3");
    }
    // Every frame picture is 260 x 176, and the library's posRect must give the same size.
    for (const Frame& f : kFrames)
        ok &= save(drawFrame(f, 260, 176), "Pallenor", f.name);
    const char* kinds[] = {"Prev", "Play", "Next"};
    for (const ButtonLook& b : kButtons)
        for (int k = 0; k < 3; ++k)
            ok &= save(drawButton(b, k), "Pallenor", QString(b.prefix) + kinds[k]);
    ok &= save(drawDelete(), "Pallenor", "menu_delete");
    ok &= save(drawPopBack(120, 22, QColor(88, 88, 92), QColor(44, 44, 48)), "Pallenor", "menu_pop_back");
    ok &= save(drawArrow(true, QColor(220, 220, 220)), "Pallenor", "menu_pop_up");
    ok &= save(drawArrow(false, QColor(220, 220, 220)), "Pallenor", "menu_pop_down");
    // The second folder reuses the same drawing functions with other colours and widths.
    ok &= save(drawPopBack(160, 22, QColor(78, 82, 92), QColor(36, 38, 46)), "Zidorazi", "pic_burn_pop_back");
    ok &= save(drawArrow(true, QColor(225, 225, 230)), "Zidorazi", "pic_burn_pop_up");
    ok &= save(drawArrow(false, QColor(225, 225, 230)), "Zidorazi", "pic_burn_pop_down");
    ok &= save(drawMovieFile(), "Zidorazi", "pic_exportVideo_movieFile");
    // The background, the three coloured bars and the frame share the size 400 x 14, so they line
    // up when laid over one another.
    ok &= save(drawBar(400, 14, QColor(60, 60, 64), QColor(30, 30, 34)), "Zidorazi", "sizeBackground");
    ok &= save(drawBar(400, 14, QColor(140, 220, 110), QColor(50, 150, 40)), "Zidorazi", "sizeGreen");
    ok &= save(drawBar(400, 14, QColor(250, 220, 90), QColor(200, 150, 20)), "Zidorazi", "sizeYellow");
    ok &= save(drawBar(400, 14, QColor(250, 120, 110), QColor(190, 30, 30)), "Zidorazi", "sizeRed");
    ok &= save(drawBarFrame(400, 14), "Zidorazi", "sizeFrame");
    return ok ? 0 : 1;
}
