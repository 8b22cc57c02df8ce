// The photo editor and the audio clip dialog as a user meets them (a crop
// drawn with the mouse, a quarter turn, a caption, a cut and fades), then the
// preview played from the start and sought to the edited photo. Pictures are
// checked against the photo's own file, edited here the same way with Qt.
#include "JourneyDriver.h"
#include "ProgramRun.h"
#include "JourneyPictures.h"

#include "OVSliderEdt.h"

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QImageReader>
#include <QLabel>
#include <QTransform>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace journey {

namespace {

// The storyboard cell edited: the photo stored on its side (its orientation
// tag makes it upright), so its turn is checked through the editor, the
// preview and the export.
constexpr int kEditedSlide = 3;
// The crop drawn on the picture, in fractions of it.
const QRectF kCrop(QPointF(0.15, 0.2), QPointF(0.75, 0.85));
// Where the caption is clicked in, in fractions of the turned picture.
const QPointF kCaptionAt(0.08, 0.85);
// The part of the edited picture the caption may cover.
const QRectF kCaptionArea(QPointF(0.0, 0.72), QPointF(0.5, 0.98));
const QString kCaption = QStringLiteral("Journey");
// The music cut: from and to these fractions of the whole source.
constexpr double kCutFrom = 0.1, kCutTo = 0.55;

constexpr int64_t kTicksPerSecond = 10000000;

// Waits until the widget shows a picture on black, and returns its part.
QImage shownPicture(Driver& d, const QPointer<QWidget>& w, int ms = 10000, QRect* where = nullptr)
{
    QImage grab;
    QRect area;
    // For at least ms, and past it while the program or the X server works.
    zido::test::waitWhileWorking(
        [&] {
            grab = d.grab(w);
            area = pictureArea(grab);
            if (area.width() > 8 && area.height() > 8)
                return true;
            d.pause(100);
            return false;
        },
        std::chrono::milliseconds(ms));
    if (where)
        *where = area;
    return area.isEmpty() ? QImage() : grab.copy(area);
}

QPoint at(const QRect& area, QPointF fraction)
{
    return QPoint(area.x() + int(std::lround(fraction.x() * area.width())),
                  area.y() + int(std::lround(fraction.y() * area.height())));
}

// The x of value on a plain slider.
int plainSliderX(const OVSliderEdtGeometry& g, int64_t value)
{
    return int(std::lround(g.Kw / 2 + double(value - g.min) * (g.W - g.Kw) / double(g.max - g.min)));
}

QString text(Driver& d, const QPointer<QWidget>& w)
{
    return d.get<QString>([&] {
        auto* label = qobject_cast<QLabel*>(w.data());
        return label ? label->text() : QString();
    });
}

// "HH:MM:SS" or "HH:MM:SS.mmm" in ms.
int64_t msOf(const QString& time)
{
    const QStringList parts = time.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    return int64_t(std::llround((parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble()) * 1000));
}

void editPhoto(Driver& d, JourneyState& s)
{
    QPointer<QWidget> cell = d.find(QStringLiteral("LVSceneSlide%1").arg(kEditedSlide));
    ASSERT_TRUE(cell) << "no storyboard cell " << kEditedSlide;
    d.click(d.findIn(cell, QStringLiteral("LVSceneSlideEditButton")));

    QPointer<QWidget> window = d.find(QStringLiteral("RetouvoWindow"));
    ASSERT_TRUE(window) << "the photo editor did not open";
    QPointer<QWidget> canvas = d.findIn(window, QStringLiteral("RetouvoCanvas"));
    ASSERT_TRUE(canvas);

    // Which photo the slide holds: the one the editor shows.
    QRect area;
    const QImage opened = shownPicture(d, canvas, 10000, &area);
    ASSERT_FALSE(opened.isNull()) << "the photo editor shows no picture";
    double best = 1e9;
    QImage upright;
    // The photo dragged to that place first: with many photos (the benchmark's) the rest are not read.
    QStringList candidates = s.photos;
    if (kEditedSlide <= candidates.size())
        candidates.move(kEditedSlide - 1, 0);
    for (const QString& path : candidates) {
        const QImage photo = uprightPicture(path);
        const double difference = lookDifference(opened, photo);
        if (difference < best) {
            best = difference;
            upright = photo;
            s.editedPhoto = path;
        }
        if (best < kSameLook / 4)
            break;
    }
    ASSERT_LT(best, kSameLook) << "the photo editor shows none of the journey's photos";

    // The crop, drawn with the mouse.
    d.click(d.findIn(window, QStringLiteral("RetouvoCropButton")));
    d.drag(canvas, at(area, kCrop.topLeft()), canvas, at(area, kCrop.bottomRight()));
    QPointer<QWidget> cropWidth = d.findIn(window, QStringLiteral("RetouvoCropWidth"));
    EXPECT_GT(text(d, cropWidth).toInt(), 0) << "the crop rectangle was not drawn";
    d.shot(window, "photo-editor-crop");
    d.click(d.findIn(window, QStringLiteral("RetouvoCropOkButton")));

    // A quarter turn to the right.
    d.click(d.findIn(window, QStringLiteral("RetouvoRotateButton")));
    d.click(d.findIn(window, QStringLiteral("RetouvoTurnRightButton")));
    d.click(d.findIn(window, QStringLiteral("RetouvoRotateOkButton")));

    const QImage cropped = upright.copy(QRectF(kCrop.x() * upright.width(), kCrop.y() * upright.height(),
                                               kCrop.width() * upright.width(), kCrop.height() * upright.height())
                                            .toRect());
    const QImage look = cropped.transformed(QTransform().rotate(90));
    const QImage turnedLeft = cropped.transformed(QTransform().rotate(-90));
    QImage edited;
    zido::test::waitWhileWorking(
        [&] {
            edited = shownPicture(d, canvas, 5000, &area);
            if (lookDifference(edited, look) < kSameLook)
                return true;
            d.pause(100);
            return false;
        },
        std::chrono::milliseconds(5000));
    const double asDone = lookDifference(edited, look);
    EXPECT_LT(asDone, kSameLook) << "the canvas does not show the photo cropped and turned right";
    EXPECT_LT(asDone, lookDifference(edited, turnedLeft)) << "the photo was turned the wrong way";
    EXPECT_LT(asDone, lookDifference(edited, upright)) << "the canvas still shows the whole photo";

    // The caption: Add, a click on the picture, the text typed.
    d.click(d.findIn(window, QStringLiteral("RetouvoTextButton")));
    d.click(d.findIn(window, QStringLiteral("RetouvoAddTextButton")));
    const QImage beforeCaption = d.grab(canvas);
    d.click(canvas, at(area, kCaptionAt));
    QPointer<QWidget> field = d.findIn(window, QStringLiteral("RetouvoTextField"), 10000);
    ASSERT_TRUE(field) << "no caption field after the click on the picture";
    d.type(field, kCaption);
    d.shot(window, "photo-editor-caption");
    d.key(field, Qt::Key_Return);
    d.click(d.findIn(window, QStringLiteral("RetouvoTextOkButton")));
    d.pause(300);
    const QImage afterCaption = d.grab(canvas);
    // The caption's pixels: dark ones where the picture was not dark.
    const QRect band = QRect(at(area, QPointF(0.0, kCaptionArea.top())), at(area, kCaptionArea.bottomRight()));
    int written = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (afterCaption.valid(x, y) && beforeCaption.valid(x, y) &&
                qGray(afterCaption.pixel(x, y)) + 60 < qGray(beforeCaption.pixel(x, y)))
                ++written;
    EXPECT_GT(written, 40) << "the caption does not show on the picture";

    QPointer<QWidget> save = d.findIn(window, QStringLiteral("RetouvoSaveButton"));
    EXPECT_TRUE(d.waitFor([&] { return save && save->isEnabled(); }, 5000)) << "Save is not enabled";
    d.shot(window, "photo-editor-edited");
    d.click(save);
    EXPECT_TRUE(d.waitFor([&] { return save && !save->isEnabled(); }, 5000)) << "Save did not take the edits";
    d.key(window, Qt::Key_Escape);
    ASSERT_TRUE(d.waitFor([&] { return !window || !window->isVisible(); }, 10000)) << "the photo editor stayed open";

    // The editor leaves the preview at the slide's start.
    QPointer<OVSliderEdt> slider = d.find<OVSliderEdt>(QStringLiteral("LVPreviewSlider"));
    ASSERT_TRUE(slider) << "no preview slider";
    s.editedPhotoStart = d.get<double>([&] { return double(slider->getKnobValue()) / kTicksPerSecond; });
    s.editedPhotoLook = look;
    s.editedPhotoCaptionArea = kCaptionArea;
}

void editMusic(Driver& d, JourneyState& s)
{
    QPointer<QWidget> list = d.find(QStringLiteral("LVSceneMusicList"));
    ASSERT_TRUE(list) << "no music list in the storyboard";
    QPointer<QWidget> rows;
    QPoint row;
    QString before;
    d.gui([&] {
        auto* view = qobject_cast<QAbstractItemView*>(list.data());
        if (!view || view->model()->rowCount() == 0)
            return;
        rows = view->viewport();
        row = view->visualRect(view->model()->index(0, 3)).center();
        before = view->model()->index(0, 6).data().toString();
    });
    ASSERT_TRUE(rows) << "the music list has no clip";
    const int64_t beforeMs = msOf(before);

    // The clip as the timeline draws it, and the dialog opened there.
    d.click(d.find(QStringLiteral("LVStoryboardTimelineButton")));
    QPointer<QWidget> timeline = d.find(QStringLiteral("LVTimeLineView"));
    QPointer<QWidget> clip = d.findIn(timeline, QStringLiteral("LVTimeLineMusic1"));
    ASSERT_TRUE(clip) << "the timeline shows no music clip";
    const QSize drawn = d.get<QSize>([&] { return clip->size(); });
    d.doubleClick(clip, QPoint(std::min(40, drawn.width() / 2), drawn.height() / 2));

    QPointer<QWidget> dialog = d.find(QStringLiteral("LVAudioEditWindow"));
    ASSERT_TRUE(dialog) << "the audio clip dialog did not open";
    QPointer<OVSliderEdt> slider =
        d.get<OVSliderEdt*>([&] { return dialog->findChild<OVSliderEdt*>(QStringLiteral("LVAudioEditSlider")); });
    ASSERT_TRUE(slider);
    const OVSliderEdtGeometry g = d.get<OVSliderEdtGeometry>([&] { return slider->geometry(); });
    const int64_t length = g.max - g.min;
    ASSERT_GT(length, 4 * kTicksPerSecond) << "the music is too short to cut";

    // The whole dialog by keyboard, real keys going where the focus is. The
    // cut: the knob moved by keys (Page Up a tenth, Right a hundredth), then
    // Set Start and Set End pressed with Space.
    EXPECT_EQ(d.focusName(), QStringLiteral("LVAudioEditSlider")) << "the dialog does not start at its slider";
    auto moveKnob = [&](int tenths, int hundredths) {
        ASSERT_TRUE(d.tabTo(dialog, QStringLiteral("LVAudioEditSlider"), true));
        d.realKey(dialog, Qt::Key_Home);
        for (int i = 0; i < tenths; ++i)
            d.realKey(dialog, Qt::Key_PageUp);
        for (int i = 0; i < hundredths; ++i)
            d.realKey(dialog, Qt::Key_Right);
    };
    moveKnob(int(kCutFrom * 10 + 0.5), 0);
    ASSERT_TRUE(d.tabTo(dialog, QStringLiteral("LVAudioEditSetStartButton")));
    d.shot(dialog, "audio-clip-dialog-keyboard");
    d.realKey(dialog, Qt::Key_Space);
    moveKnob(int(kCutTo * 10), int(std::lround(kCutTo * 100)) % 10);
    ASSERT_TRUE(d.tabTo(dialog, QStringLiteral("LVAudioEditSetEndButton")));
    d.realKey(dialog, Qt::Key_Space);
    int64_t cutStart = 0, cutEnd = 0;
    d.gui([&] {
        cutStart = slider->getCutStartValue();
        cutEnd = slider->getCutEndValue();
    });
    EXPECT_NEAR(double(cutStart) / length, kCutFrom, 0.02) << "Set Start did not move the cut's start";
    EXPECT_NEAR(double(cutEnd) / length, kCutTo, 0.02) << "Set End did not move the cut's end";

    // Fades of a second each way: the check box by Space, each field by Tab.
    ASSERT_TRUE(d.tabTo(dialog, QStringLiteral("LVAudioEditFadeCheck")));
    d.realKey(dialog, Qt::Key_Space);
    for (const char* name : {"LVAudioEditFadeInField", "LVAudioEditFadeOutField"}) {
        ASSERT_TRUE(d.tabTo(dialog, QString::fromLatin1(name)));
        d.realKey(dialog, Qt::Key_A, Qt::ControlModifier);
        d.realKey(dialog, Qt::Key_1);
    }
    const QString cut = text(d, d.findIn(dialog, QStringLiteral("LVAudioEditCutText")));
    EXPECT_EQ(msOf(cut) / 1000, (cutEnd - cutStart) / kTicksPerSecond) << "the dialog shows the cut as " << cut.toStdString();
    d.shot(dialog, "audio-clip-dialog");
    // Return is the dialog's OK.
    d.realKey(dialog, Qt::Key_Return);
    ASSERT_TRUE(d.waitFor([&] { return !dialog || !dialog->isVisible(); }, 10000))
        << "the audio clip dialog stayed open";

    // The timeline draws the clip at its new length.
    const int64_t expectedMs = (cutEnd - cutStart) / 10000;
    const int expectedWidth = int(std::lround(double(drawn.width()) * double(expectedMs) / double(beforeMs)));
    int width = 0;
    EXPECT_TRUE(d.waitFor(
        [&] {
            QWidget* shown = timeline ? timeline->findChild<QWidget*>(QStringLiteral("LVTimeLineMusic1")) : nullptr;
            width = shown ? shown->width() : 0;
            return std::abs(width - expectedWidth) <= 3;
        },
        10000))
        << "the timeline draws the cut clip " << width << " wide, not " << expectedWidth << " (" << drawn.width()
        << " before)";
    d.shot(timeline, "timeline-music-cut");
    d.click(d.find(QStringLiteral("LVStoryboardTimelineButton")));

    // The storyboard's music list shows the new length.
    QString after;
    const bool changed = d.waitFor([&] {
        auto* view = qobject_cast<QAbstractItemView*>(list.data());
        after = view ? view->model()->index(0, 6).data().toString() : QString();
        return std::llabs(msOf(after) - expectedMs) <= 1;
    }, 10000);
    EXPECT_TRUE(changed) << "the music list shows the clip's length as " << after.toStdString() << " (before "
                         << before.toStdString() << "), not the cut's " << expectedMs << " ms";
    s.musicClipLength = double(expectedMs) / 1000;
}

} // namespace

void editPhotoAndMusic(Driver& d, JourneyState& s)
{
    if (s.photos.isEmpty())
        return; // nothing was imported: the earlier steps did not run
    editPhoto(d, s);
    if (::testing::Test::HasFatalFailure())
        return;
    editMusic(d, s);
}

void previewPlayAndSeek(Driver& d, JourneyState& s)
{
    if (s.photos.isEmpty())
        return; // an empty project: the earlier steps did not run
    QPointer<QWidget> pane = d.find(QStringLiteral("LVPreviewView"));
    ASSERT_TRUE(pane) << "no preview";
    QPointer<QWidget> picture = d.findIn(pane, QStringLiteral("OVPlayerView"));
    QPointer<OVSliderEdt> slider = d.get<OVSliderEdt*>(
        [&] { return pane->findChild<OVSliderEdt*>(QStringLiteral("LVPreviewSlider")); });
    QPointer<QWidget> time = d.findIn(pane, QStringLiteral("LVPreviewTimeText"));
    ASSERT_TRUE(picture && slider && time);
    const auto position = [&] { return d.get<int64_t>([&] { return slider ? slider->getKnobValue() : -1; }); };
    const int y = d.get<int>([&] { return slider->height() / 2; });

    // From the start: a press at the slider's left end.
    d.click(slider.data(), QPoint(1, y));
    EXPECT_TRUE(d.waitFor([&] { return slider && slider->getKnobValue() == 0; }, 5000))
        << "the preview is not at its start";

    // Two seconds of play: the position and the time text move on.
    d.click(d.find(QStringLiteral("LVPreviewPlayButton")));
    d.pause(2000);
    EXPECT_TRUE(d.waitFor([&] { return slider && slider->getKnobValue() >= kTicksPerSecond; }, 10000))
        << "the position did not advance while playing (" << position() << ")";
    EXPECT_GE(msOf(text(d, time).section(QLatin1Char('/'), 0, 0)), 1000)
        << "the time text shows " << text(d, time).toStdString();
    d.click(d.find(QStringLiteral("LVPreviewPauseButton")));

    if (!s.editedPhotoLook.isNull()) {
        // Sought to the edited photo: the preview shows it as edited.
        const int64_t target = int64_t((s.editedPhotoStart + 0.4) * kTicksPerSecond);
        const OVSliderEdtGeometry g = d.get<OVSliderEdtGeometry>([&] { return slider->geometry(); });
        d.click(slider.data(), QPoint(plainSliderX(g, target), y));
        const int64_t pixel = int64_t(double(g.max - g.min) / std::max(1.0, g.W - g.Kw));
        EXPECT_TRUE(d.waitFor(
            [&] { return slider && std::llabs(slider->getKnobValue() - target) <= 2 * pixel + 1; }, 5000))
            << "the seek went to " << position() << ", not " << target;
        QImage shown;
        double difference = 255;
        zido::test::waitWhileWorking(
            [&] {
                shown = shownPicture(d, picture);
                difference = lookDifference(shown, s.editedPhotoLook, s.editedPhotoCaptionArea);
                if (difference < kSameLook)
                    return true;
                d.pause(100);
                return false;
            },
            std::chrono::milliseconds(5000));
        EXPECT_LT(difference, kSameLook) << "the preview does not show the edited photo at "
                                         << double(position()) / kTicksPerSecond << " s";
        EXPECT_LT(difference, lookDifference(shown, uprightPicture(s.editedPhoto)))
            << "the preview shows the photo unedited";
    }
    d.shot(pane, "preview");

    d.click(d.find(QStringLiteral("LVPreviewStopButton")));
    EXPECT_TRUE(d.waitFor(
        [&] {
            auto* play = pane ? pane->findChild<QAbstractButton*>(QStringLiteral("LVPreviewPlayButton")) : nullptr;
            return play && play->isEnabled();
        },
        5000))
        << "Play is not offered after Stop";
}

} // namespace journey
