// One layout pass of the time-axis widget plus a paint of its visible part,
// for 1 000 slides and 200 music clips on four tracks, beside the same for
// an empty slideshow. The preview reports every 40 ms and each report
// refreshes the widget: the pass must stay well under that.
#include "OVTimeAxisControl.h"
#include "TimeAxisFakeDelegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Timeline {
    QWidget window;
    OVTimeAxisControl control;
    TimeAxisFakeDelegate fake;
    QImage canvas{1280, 400, QImage::Format_ARGB32_Premultiplied};

    explicit Timeline(bool full)
    {
        window.resize(1280, 400);
        control.m_viewBack()->setParent(&window);
        control.m_viewBack()->setGeometry(0, 0, 1280, 400);
        if (full) {
            fake.trackTypes = {0, 1, 1, 1, 1};
            fake.slides.assign(1000, {2000, 500, false});
            for (int i = 0; i < 200; ++i)
                fake.clips.push_back({int64_t(i) * 12000, 10000, 1 + i % 4, false, "Song"});
            fake.picture = QImage(160, 120, QImage::Format_ARGB32);
            fake.picture.fill(QColor(200, 60, 40));
            fake.transitionPicture = QImage(60, 60, QImage::Format_ARGB32);
            fake.transitionPicture.fill(QColor(60, 160, 220));
        }
        control.setDelegate(&fake);
        window.show();
        control.layoutNow();
        QApplication::processEvents();
    }
    void pass()
    {
        control.layoutNow();
        QPainter painter(&canvas);
        control.m_viewBack()->render(&painter);
    }
};

void run(benchmark::State& state, bool full)
{
    Timeline timeline(full);
    for (auto _ : state) {
        timeline.fake.seek += 40;
        timeline.pass();
    }
}

void BM_TimelineEmpty(benchmark::State& state) { run(state, false); }
void BM_TimelineThousandSlides(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_TimelineEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineThousandSlides)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
