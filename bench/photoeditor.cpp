// The photo editor on a 12-megapixel JPEG as the editors hand it over (the
// picture the model decodes for display, with its scale): opening the effect
// panel (render, 15 effects, previews) and one slider change, beside one
// plain render of the same picture, and the peak resident memory.
#include "BenchPhotoShow.h"

#include "CLVPictrueRcContext.h"
#include "CRetouvoContext.h"
#include "CRetouvoRotationOrder.h"
#include "Retouvo.h"
#include "RetouvoCtrl.h"

#include <QApplication>
#include <QSlider>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace {

double msOf(auto&& fn, int runs)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / runs;
}

long peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Quiet : RetouvoCtrl {
    int askToKeepChanges() override { return 1; }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    bench::writeGrainyPhoto(path, 3);

    CLVPictrueRcContext source;
    source.setState(LV_STATE_TEMPORARY); // an absolute path, as imported files have
    source.setPath(path.toUtf8().constData());
    double scale = 1;
    const QImage picture = source.getThumbnail(&scale);
    if (picture.isNull()) {
        std::fprintf(stderr, "photoeditor: the picture could not be decoded\n");
        return 1;
    }
    CRetouvoContext ctx;
    auto* turn = new CRetouvoRotationOrder;
    turn->setAngle(90);
    turn->saveImageSize({4000, 3000});
    ctx.push_backOrder(turn);

    Quiet ctrl;
    ctrl.begin(picture, &ctx, scale);
    const int runs = 5;
    const double render = msOf([&] { (void)Retouvo_CreateImageByContext(picture, &ctx, nullptr, scale); }, runs);
    const double open = msOf([&] {
        ctrl.setImageEffect();
        ctrl.effectViewClickCancel();
    }, runs);
    ctrl.setImageEffect();
    ctrl.selectEffect(3); // Brightness
    int value = 50;
    const double slider = msOf([&] { ctrl.effectSlider(0)->setValue(value = value == 60 ? 40 : 60); }, runs * 4);
    ctrl.effectViewClickCancel();
    ctrl.windowShouldClose();
    std::printf("photoeditor: picture %dx%d (scale %.3g of 4000x3000); plain render %.1f ms, effect panel open "
                "%.1f ms, slider change %.1f ms, peak RSS %ld MB\n",
                picture.width(), picture.height(), scale, render, open, slider, peakMb());
    return 0;
}
