// The preview pane and the editor pane in a real window over a real project
// of three pictures and one music clip: both editors show it, one second of
// Play moves the timeline's play head, and a click in the ruler band puts it
// where the click was.
#include "EditorsHost.h"
#include "LVPreviewControl.h"
#include "LVSceneControl.h"
#include "LVThumbnailService.h"
#include "LVTimeAxisEditorControl.h"
#include "LVTimeLineControl.h"
#include "OVSceneVideoView.h"
#include "OVSceneView.h"
#include "OVTimeAxisControl.h"

#include "OVUITestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QImage grab(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

// The x of the play head's red line in a grab, in the timeline's coordinates.
int redLineX(const QImage& image, QWidget* window, QWidget* timeline)
{
    const QPoint origin = timeline->mapTo(window, QPoint(0, 0));
    const int y = origin.y() + timeline->height() - 12;
    for (int x = 0; x < timeline->width(); ++x) {
        const QColor c = image.pixelColor(origin.x() + x, y);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
            return x;
    }
    return -1;
}

} // namespace

TEST(EditorPaneWindow, BothEditorsShowTheProjectAndThePlayHeadFollows)
{
    edtest::Project p(3);
    p.show->addSlide(p.fx.musicSlide("m5", 0, 5000), LV_TRACK_AUDIO);
    p.show->resetAudioTrack();

    QWidget window;
    window.setWindowTitle("Editors");
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    LVPreviewControl preview;
    preview.setPlayerCreator([](const OVPlayerParam& param) {
        OVPlayerOptions options;
        options.silentOutput = true;
        return COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
    });
    p.host.realPreview = &preview;
    LVTimeAxisEditorControl pane(&p.host);
    column->addWidget(preview.m_viewPreview(), 2);
    column->addWidget(pane.m_viewTimeAxisEditor(), 3);
    window.resize(900, 760);
    window.show();
    pump(400);
    preview.initPlayerWindow(&window);
    preview.setDecode(p.show);

    // The storyboard: three cells once the pictures have arrived.
    pane.updateShow();
    LVThumbnailService::shared().waitForIdle();
    pump(300);
    EXPECT_EQ(pane.sceneControl()->m_viewScene()->videoView()->cellCount(), 3);
    ovtest::saveRendering(grab(&window), "editor_pane_storyboard");

    // The timeline: three slide items and one clip; Play moves the play head right.
    pane.clickChangeShow();
    pump(300);
    OVTimeAxisControl* axis = pane.timeLineControl()->timeAxisControl();
    EXPECT_EQ(axis->videoItems().size(), 3u);
    EXPECT_EQ(axis->audioItems().size(), 1u);
    QWidget* timeline = pane.timeLineControl()->m_viewTimeLine();
    // Played until its line has gone past 50 pixels, while the player works.
    preview.clickPlay();
    QElapsedTimer look;
    look.start();
    ovtest::waitUntil([&] {
        if (look.elapsed() < 50)
            return false;
        look.restart();
        return redLineX(grab(&window), &window, timeline) > 50;
    }, 1000);
    preview.pause();
    pump(200);
    QImage shot = grab(&window);
    ovtest::saveRendering(shot, "editor_pane_timeline_playing");
    const int played = redLineX(shot, &window, timeline);
    EXPECT_GT(played, 50);

    // A click in the ruler band puts the line there.
    QWidget* ruler = axis->timeAxisView();
    const QPoint click(std::min(400, ruler->width() / 2), 12); // the ruler band runs along the top
    QWidget* target = ruler->childAt(click) ? ruler->childAt(click) : ruler;
    const QPoint at = target->mapFrom(ruler, click);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    pump(500);
    shot = grab(&window);
    ovtest::saveRendering(shot, "editor_pane_timeline_clicked");
    const int clickedX = ruler->mapTo(timeline, click).x();
    EXPECT_NEAR(redLineX(shot, &window, timeline), clickedX, 3);
    preview.clearDecode();
}
