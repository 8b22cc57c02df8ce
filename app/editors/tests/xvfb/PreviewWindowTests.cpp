// The preview pane in a real window under a private X server: three
// one-second colour slides play in turn in the picture region, and the end
// turns Play back on with the knob at 0.
#include "LVPreview.h"
#include "LVPreviewControl.h"

#include "OVUITestSupport.h"
#include "SlideshowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Allows each channel to be off by less than 60, enough for small shifts on the way to the screen.
// The slide colours differ by 255 in two channels, so no pixel can match two of them.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60 &&
           std::abs(a.blue() - b.blue()) < 60;
}

// Reads the window from the screen instead of asking the widgets to paint, so what the player puts
// there is in the picture.
QImage grab(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

} // namespace

TEST(PreviewWindow, PlaysColourSlidesInTurnAndEndsStopped)
{
    // Declared before the show, which is given a pointer to its library, so that it is destroyed
    // after it.
    modeltest::SlideshowFixture fx;
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    const std::vector<std::pair<const char*, QColor>> slides = {
        {"red", QColor(255, 0, 0)}, {"green", QColor(0, 255, 0)}, {"blue", QColor(0, 0, 255)}};
    for (const auto& [id, colour] : slides) {
        fx.addPicture(id, colour, 96, 64);
        show.addSlide(fx.pictureSlide(id, 1000), LV_TRACK_VIDEO);
    }

    QWidget window;
    window.setWindowTitle("Preview");
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    LVPreviewControl preview;
    preview.setPlayerCreator([](const OVPlayerParam& param) {
        OVPlayerOptions options;
        options.silentOutput = true;
        return COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
    });
    layout->addWidget(preview.m_viewPreview());
    window.resize(480, 380);
    window.show();
    QElapsedTimer t;
    t.start();
    // Events are handled for half a second so the window is up before the player is tied to it.
    while (t.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    preview.initPlayerWindow(&window);
    preview.setDecode(&show);
    preview.clickPlay();

    LVPreview* region = preview.viewShow();
    std::vector<std::string> seen;
    int shots = 0;
    // Looked at while the player and the server still work on the show.
    ovtest::waitUntil([&] {
        // Ends the wait only when three colours were recorded and Play is on again. The slides
        // take 3 seconds of the 8 allowed.
        if (seen.size() == 3 && preview.playButton()->isEnabled())
            return true;
        const QImage image = grab(&window);
        const QPoint centre = region->mapTo(&window, region->rect().center());
        const QColor c = image.pixelColor(centre);
        for (const auto& [id, colour] : slides) {
            // A colour is recorded when it differs from the last one, so many looks at one slide
            // add one entry. A slide coming back later would add another and fail the comparison;
            // a pixel near none of the colours is passed over.
            if (near(c, colour) && (seen.empty() || seen.back() != id)) {
                seen.push_back(id);
                ovtest::saveRendering(image, QStringLiteral("preview_window_%1_%2").arg(++shots).arg(id));
            }
        }
        return false;
    }, 8000);
    EXPECT_EQ(seen, (std::vector<std::string>{"red", "green", "blue"}));

    // The end: Play on again and the knob back at the start.
    ovtest::waitUntil([&] { return preview.playButton()->isEnabled(); }, 4000);
    EXPECT_TRUE(preview.playButton()->isEnabled());
    EXPECT_TRUE(preview.playButton()->isChecked());
    EXPECT_FALSE(preview.pauseButton()->isEnabled());
    EXPECT_EQ(preview.slider()->getKnobValue(), 0);
    ovtest::saveRendering(grab(&window), "preview_window_end");
    preview.clearDecode();
    // Taking the view out of the layout leaves its parent unchanged, so the parent is cleared as
    // well; otherwise the window would still count it among the children it deletes.
    layout->removeWidget(preview.m_viewPreview());
    preview.m_viewPreview()->setParent(nullptr);
}
