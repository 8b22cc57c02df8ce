// Renders a 12-megapixel JPEG through three edit orders into a 720 x 480
// frame, beside the bare decode-and-scale of the same picture.
#include "CRetouvoClipingOrder.h"
#include "CRetouvoContext.h"
#include "CRetouvoEffectOrder.h"
#include "CRetouvoRotationOrder.h"
#include "Filtrano.h"
#include "Retouvo.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

// Mean wall-clock seconds of one call. There is no warm-up round, so a slow first call counts in
// the mean; runs must be above zero, as it is the divisor.
double secondsOf(auto&& fn, int runs)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / runs;
}

QImage decodeAndScale(const QString& path)
{
    QImageReader reader(path);
    // The limit is in megabytes; 4000 x 3000 pixels at 4 bytes each take about 46 of them.
    reader.setAllocationLimit(1024);
    QImage img = reader.read();
    // Keeping the aspect ratio makes the 4:3 photo 640 x 480, not the full 720 wide.
    return img.scaled(720, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter p(&photo);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, QColor(30, 90, 160));
        g.setColorAt(1, QColor(230, 180, 60));
        p.fillRect(photo.rect(), g);
        // The moduli keep each 80 x 60 block inside the picture: x ends at 3979 at most, y at
        // 2959.
        for (int i = 0; i < 200; ++i)
            p.fillRect((i * 97) % 3900, (i * 53) % 2900, 80, 60, QColor((i * 40) % 255, (i * 70) % 255, (i * 90) % 255));
        p.end();
        photo.save(path, "JPEG", 90);
    }

    CRetouvoContext ctx;
    auto* crop = new CRetouvoClipingOrder;
    crop->setClipRect({200, 150, 3600, 2700});
    crop->saveImageSize({4000, 3000});
    ctx.push_backOrder(crop);
    auto* rot = new CRetouvoRotationOrder;
    rot->setAngle(90.0);
    // The size the crop before it leaves, not the photo's 4000 x 3000.
    rot->saveImageSize({3600, 2700});
    ctx.push_backOrder(rot);
    auto* eff = new CRetouvoEffectOrder;
    COVBmpEffect* b = OVCreateBmpEffectByID(OVBmpEffectBrightness);
    b->setEffectParamValue(70, 0);
    eff->setBmpEffect(b);
    OVReleaseBmpEffect(b);
    ctx.push_backOrder(eff);

    const int runs = 5;
    const double bare = secondsOf([&] { (void)decodeAndScale(path); }, runs);
    // Decodes afresh in each run, as the bare side does, so the two differ by the orders' work;
    // building ctx stays outside the timing.
    const double edited = secondsOf([&] {
        QImageReader reader(path);
        reader.setAllocationLimit(1024);
        const QImage src = reader.read();
        const QImage out = Retouvo_CreateImageByContext(src, &ctx, nullptr);
        (void)out.scaled(720, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }, runs);
    std::printf("photoedit: decode+scale %.1f ms, decode+3 orders+scale %.1f ms, ratio %.2f\n",
                bare * 1000.0, edited * 1000.0, edited / bare);
    return 0;
}
