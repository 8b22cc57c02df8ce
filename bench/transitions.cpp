// Every catalogue transition drawing 720 x 480 frames (positions cycling over
// a two-second transition of 51 frames) beside a plain copy of one frame, the
// least any transition has to do. Prints frames per second on one core and
// the ratio to the copy.
#include "CSeguelo.h"
#include "CSegueloFactory.h"
#include "CSegueloFrame.h"
#include "CSegueloParam.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each transition the factory offers is timed as its own benchmark and compared with a memcpy
// baseline. main registers the copy, then one benchmark per factory index, and runs them through
// RatioReporter, which stores the seconds per iteration under each benchmark's name. After the run
// main looks the same names up again to print the table, so registration, run and lookup must
// happen in that order.
constexpr int kWidth = 720, kHeight = 480, kFrames = 51;

// The gradient runs along one axis only: from (0, 0) to (720, 0), or to (0, 480) when vertical.
// The dark circle is centred at (432, 240) in every picture.
QImage picture(QColor from, QColor to, bool vertical)
{
    QImage img(kWidth, kHeight, QImage::Format_RGBX8888);
    QPainter p(&img);
    QLinearGradient g(0, 0, vertical ? 0 : kWidth, vertical ? kHeight : 0);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(30, 20, 10));
    p.drawEllipse(QPointF(kWidth * 0.6, kHeight * 0.5), 90, 90);
    return img;
}

struct Frames {
    CSegueloFrame a{picture(QColor(250, 40, 20), QColor(250, 220, 40), false), false};
    CSegueloFrame b{picture(QColor(230, 245, 255), QColor(0, 10, 60), true), false};
    CSegueloFrame out{picture(Qt::black, Qt::black, false), false};
};

void plainCopy(benchmark::State& state)
{
    Frames f;
    // RGBX8888 takes 4 bytes a pixel, so one frame is 720 x 480 x 4 = 1,382,400 bytes, copied as a
    // single block.
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 4;
    for (auto _ : state) {
        std::memcpy(f.out.getData(), f.a.getData(), bytes);
        // Nothing reads the copied frame, so without these two barriers the compiler could drop
        // the work being timed.
        benchmark::DoNotOptimize(f.out.getData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void drawTransition(benchmark::State& state, int index)
{
    Frames f;
    std::unique_ptr<CSeguelo> transition(CSegueloFactory::GetTransitionFactory()->allocTransition(index));
    CSegueloParam param(&f.a, &f.b, &f.out);
    param.setTransitionLength(kFrames);
    int64_t pos = 0;
    for (auto _ : state) {
        param.setCurPos(pos);
        // Positions run from 0 to 50 and then wrap: (50 + 1) % 51 = 0.
        pos = (pos + 1) % kFrames;
        if (!transition->excuteTransition(&param))
            state.SkipWithError("transition refused the frame");
        benchmark::DoNotOptimize(f.out.getData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Aggregate rows such as mean and median are passed over. The adjusted time is in the
        // run's own unit, so dividing by its multiplier gives seconds: 250 in microseconds becomes
        // 0.00025. A repeated name keeps its last run.
        for (const Run& run : runs)
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    // No display is needed: pictures are only read and drawn.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the shading pictures are read with Qt's image plugins
    benchmark::RegisterBenchmark("copy", plainCopy);
    CSegueloFactory* factory = CSegueloFactory::GetTransitionFactory();
    std::vector<std::string> names;
    for (int i = 0; i < factory->getTransitionCount(); ++i)
        names.emplace_back(factory->getTransitionNameByIndex(i));
    for (int i = 0; i < factory->getTransitionCount(); ++i)
        benchmark::RegisterBenchmark(names[static_cast<size_t>(i)].c_str(), drawTransition, i);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto copy = reporter.seconds.find("copy");
    // A benchmark filter can leave the copy out; with no baseline there is no ratio table.
    if (copy == reporter.seconds.end() || copy->second <= 0)
        return 0;
    std::printf("\n%-24s %12s %24s\n", "720x480 frame", "frames/s", "copy time / frame time");
    std::printf("%-24s %12.0f %24s\n", "copy", 1.0 / copy->second, "1.000");
    // Going through names keeps the factory's order, where the map would sort alphabetically. A
    // copy of 0.1 ms beside a transition of 0.4 ms prints 2500 frames/s and 0.250.
    for (const std::string& name : names) {
        const auto it = reporter.seconds.find(name);
        if (it != reporter.seconds.end() && it->second > 0)
            std::printf("%-24s %12.0f %24.3f\n", name.c_str(), 1.0 / it->second, copy->second / it->second);
    }
    return 0;
}
