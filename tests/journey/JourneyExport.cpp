// Exporting the slideshow as a user does: the export wizard from the main
// window, the format chosen in the format chooser, the folder in the folder
// panel, the run to its end; then each file read back with FFmpeg.
#include "JourneyDriver.h"

#include "ConverterFixtures.h"
#include "JourneyPictures.h"
#include "WaitOnProgress.h"

#include <OVUI/OVOpener.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace journey {

namespace {

// The bar's first move: long enough for 12-megapixel photos on a loaded machine.
constexpr int kExportMs = 240000;

// What the program asked the desktop to show (the folder after a success).
struct OpenedUrls {
    std::mutex lock;
    std::vector<QUrl> urls;
};

QPointer<QWidget> viewportOf(Driver& d, const QPointer<QWidget>& view)
{
    return QPointer<QWidget>(d.get<QWidget*>([&]() -> QWidget* {
        auto* area = qobject_cast<QAbstractItemView*>(view.data());
        return area ? area->viewport() : nullptr;
    }));
}

// Clicks the row of the chooser's format table whose text is name.
bool clickFormatRow(Driver& d, const QString& name)
{
    const QPointer<QWidget> table = d.find(QStringLiteral("OVExportFormatTable"));
    if (!table)
        return false;
    const QPoint at = d.get<QPoint>([&] {
        auto* t = qobject_cast<QTableWidget*>(table.data());
        for (int row = 0; t && row < t->rowCount(); ++row)
            if (t->item(row, 0) && t->item(row, 0)->text() == name) {
                t->scrollToItem(t->item(row, 0));
                return t->visualItemRect(t->item(row, 0)).center();
            }
        return QPoint(-1, -1);
    });
    if (at.x() < 0)
        return false;
    d.click(viewportOf(d, table), at);
    return true;
}

// Clicks the chooser's outline row whose text is name.
bool clickOutlineRow(Driver& d, const QString& name)
{
    const QPointer<QWidget> outline = d.find(QStringLiteral("OVExportFormatOutline"));
    if (!outline)
        return false;
    const QPoint at = d.get<QPoint>([&] {
        auto* tree = qobject_cast<QTreeWidget*>(outline.data());
        const QList<QTreeWidgetItem*> items = tree ? tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive)
                                                   : QList<QTreeWidgetItem*>();
        if (items.isEmpty())
            return QPoint(-1, -1);
        tree->scrollToItem(items.front());
        return tree->visualItemRect(items.front()).center();
    });
    if (at.x() < 0)
        return false;
    d.click(viewportOf(d, outline), at);
    return true;
}

// Waits until the button named name shows text.
bool waitForButtonText(Driver& d, const QString& name, const QString& text)
{
    const QPointer<QWidget> w = d.find(name);
    return d.waitFor([&] {
        auto* b = qobject_cast<QAbstractButton*>(w.data());
        return b && b->text() == text;
    });
}

// Waits until the chooser's table lists the format name.
bool waitForFormatRow(Driver& d, const QString& name)
{
    const QPointer<QWidget> table = d.find(QStringLiteral("OVExportFormatTable"));
    return d.waitFor([&] {
        auto* t = qobject_cast<QTableWidget*>(table.data());
        return t && !t->findItems(name, Qt::MatchExactly).isEmpty();
    });
}

// Notes when the first message box shows: a timed run ends with the alert,
// not at the driver's next look for it. GUI thread only.
class AlertShownClock : public QObject {
public:
    bool seen(std::chrono::steady_clock::time_point* at) const
    {
        if (m_seen)
            *at = m_at;
        return m_seen;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_seen && qobject_cast<QMessageBox*>(watched)) {
            m_at = std::chrono::steady_clock::now();
            m_seen = true;
        }
        return false;
    }

private:
    std::chrono::steady_clock::time_point m_at;
    bool m_seen = false;
};

// The export run from the open wizard's settings page: started, pictured
// while it goes, its success alert read, pictured and answered. seconds:
// from the click on Start to the alert showing. No shot name: nothing is pictured,
// so that a timed run measures the export alone.
void runToSuccess(Driver& d, const QString& folder, const QString& shotName, double* seconds = nullptr)
{
    AlertShownClock* alertClock = nullptr;
    d.gui([&] {
        alertClock = new AlertShownClock;
        qApp->installEventFilter(alertClock);
    });
    struct RemoveClock {
        Driver& d;
        AlertShownClock* clock;
        ~RemoveClock() { d.gui([c = clock] { delete c; }); }
    } removeClock{d, alertClock};
    const auto started = std::chrono::steady_clock::now();
    d.click(QStringLiteral("LVExportStartButton"));
    const QPointer<QWidget> page = d.find(QStringLiteral("LVExportProgressPage"));
    ASSERT_TRUE(page) << "the progress page shows";
    const QPointer<QWidget> bar = d.find(QStringLiteral("LVExportProgressBar1"));
    ASSERT_TRUE(bar);
    // The bar moving, pictured if the run is still going when it has.
    const bool moving = d.waitFor(
        [&] {
            auto* b = qobject_cast<QProgressBar*>(bar.data());
            return !b || !b->isVisible() || b->value() > 0;
        },
        kExportMs);
    EXPECT_TRUE(moving) << "the progress bar moves";
    const bool stillGoing = d.get<bool>([&] {
        auto* b = qobject_cast<QProgressBar*>(bar.data());
        return b && b->isVisible() && b->value() < 100;
    });
    if (stillGoing && !shotName.isEmpty())
        d.shot(page, shotName);
    // The alert that ends it, waited for while the export moves: the bar or
    // the output folder, so a busy machine slows the run without failing it.
    QString message;
    const bool ended = zido::test::waitOnProgress(
        [&] { return !(message = d.alertText(500)).isEmpty(); },
        [&] {
            const int value = d.get<int>([&] {
                auto* b = qobject_cast<QProgressBar*>(bar.data());
                return b ? b->value() : -1;
            });
            return zido::test::bytesUnder(folder.toStdString()) * 1000 + uintmax_t(value + 1);
        });
    EXPECT_TRUE(ended) << "the export stopped moving before its end";
    auto shown = std::chrono::steady_clock::now();
    d.gui([&] { alertClock->seen(&shown); });
    if (seconds)
        *seconds = std::chrono::duration<double>(shown - started).count();
    EXPECT_TRUE(message.contains(folder)) << "the success alert names the folder: " << message.toStdString();
    if (!shotName.isEmpty())
        d.shot(d.modalWindow(), shotName + QStringLiteral("-done"));
    d.answerAlert(QStringLiteral("OK"));
}

// The slideshow's one file of extension ext in folder, or empty.
QString exportedFile(const QString& folder, const QString& ext)
{
    const QStringList found = QDir(folder).entryList({QStringLiteral("*.") + ext}, QDir::Files);
    return found.size() == 1 ? QDir(folder).filePath(found.front()) : QString();
}

// Reads the file back: its length and frames against the slideshow's, the
// colour slide and a photo where they stand, and a sound track.
void checkExportedFile(const JourneyState& s, const QString& path)
{
    SCOPED_TRACE(path.toStdString());
    ASSERT_FALSE(path.isEmpty()) << "one exported file";
    const double colourAt = s.colourSlideStart + 0.5;
    const bool edited = s.editedPhotoStart >= 0 && !s.editedPhotoLook.isNull();
    const double photoAt = edited ? s.editedPhotoStart + 0.5 : 0.5;
    const convfix::MediaInfo info = convfix::readMedia(path.toStdString(), {colourAt, photoAt});
    ASSERT_TRUE(info.ok) << info.error;
    ASSERT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio) << "the music is in the file";
    ASSERT_GT(info.frameRate, 0);
    EXPECT_NEAR(info.videoDuration, s.showDuration, 0.25);
    EXPECT_NEAR(info.frames, s.showDuration * info.frameRate, 0.25 * info.frameRate);
    EXPECT_NEAR(info.audioDuration, s.showDuration, 0.5);

    if (s.colourSlideStart >= 0) {
        const QImage& frame = info.shownAt[0];
        ASSERT_FALSE(frame.isNull()) << "a picture at " << colourAt << " s";
        QImage colour(16, 16, QImage::Format_RGB32);
        colour.fill(s.colourSlideColour);
        EXPECT_LT(lookDifference(frame, colour), kSameLook)
            << "the colour slide at " << colourAt << " s is not " << s.colourSlideColour.name().toStdString();
    }

    const QImage& frame = info.shownAt[1];
    ASSERT_FALSE(frame.isNull()) << "a picture at " << photoAt << " s";
    const QImage shown = frame.copy(pictureArea(frame));
    if (edited) {
        // The edited photo as the editor left it: cropped, turned, captioned
        // (the caption's band aside), and not as its file is.
        const double toLook = lookDifference(shown, s.editedPhotoLook, s.editedPhotoCaptionArea);
        EXPECT_LT(toLook, kSameLook) << "the edited photo at " << photoAt << " s";
        EXPECT_LT(toLook, lookDifference(shown, uprightPicture(s.editedPhoto), s.editedPhotoCaptionArea))
            << "the export shows the photo without its edits";
        return;
    }
    // The first slide is one of the photos.
    double best = 255;
    for (const QString& photo : s.photos)
        best = std::min(best, lookDifference(shown, uprightPicture(photo)));
    EXPECT_LT(best, kSameLook) << "the first slide at " << photoAt << " s shows none of the photos";
}

} // namespace

void exportVideoFiles(Driver& d, JourneyState& s)
{
    // The slideshow's length comes from the steps that build it; until they
    // have, the project is empty and the program rightly refuses to export it.
    if (s.showDuration <= 0) {
        std::fprintf(stderr, "journey: no slideshow was built; nothing to export\n");
        return;
    }
    const QString folder = s.root + QStringLiteral("/exports");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The desktop's file manager is not ours: what the program asks it to show is kept.
    auto opened = std::make_shared<OpenedUrls>();
    d.gui([opened] {
        OVSetURLOpener([opened](const QUrl& url) {
            std::lock_guard<std::mutex> guard(opened->lock);
            opened->urls.push_back(url);
            return true;
        });
    });
    struct Restore {
        Driver& d;
        ~Restore() { d.gui([] { OVSetURLOpener({}); }); }
    } restore{d};

    // H.264 MP4, found by a search in the chooser, into a folder from the panel.
    d.click(QStringLiteral("LVCreateVideoButton"));
    const QPointer<QWidget> settings = d.find(QStringLiteral("LVExportSettingsPage"));
    ASSERT_TRUE(settings) << "the export wizard opens on its settings page for a one-slideshow project";
    d.shot(settings, QStringLiteral("export-wizard-settings"));

    d.click(QStringLiteral("LVExportFormatButton"));
    const QPointer<QWidget> search = d.find(QStringLiteral("OVExportFormatSearchField"));
    ASSERT_TRUE(search) << "the format chooser pops up";
    d.type(search, QStringLiteral("H.264 MP4"));
    const QString h264 = QStringLiteral("H.264 MP4 Video (*.mp4)");
    ASSERT_TRUE(waitForFormatRow(d, h264)) << "the search finds the format";
    d.shot(d.find(QStringLiteral("OVExportFormatMenu")), QStringLiteral("export-format-chooser-search"));
    ASSERT_TRUE(clickFormatRow(d, h264));
    EXPECT_TRUE(waitForButtonText(d, QStringLiteral("LVExportFormatButton"), h264))
        << "the format button shows the choice";

    d.click(QStringLiteral("LVExportFolderButton"));
    d.shot(d.modalWindow(), QStringLiteral("export-folder-panel"));
    d.answerFileDialog(folder);
    EXPECT_TRUE(waitForButtonText(d, QStringLiteral("LVExportFolderButton"), folder))
        << "the folder button shows the chosen folder";
    d.shot(settings, QStringLiteral("export-wizard-h264"));
    runToSuccess(d, folder, QStringLiteral("export-progress-h264"), &s.exportSeconds);
    if (::testing::Test::HasFatalFailure())
        return;
    {
        std::lock_guard<std::mutex> guard(opened->lock);
        ASSERT_EQ(opened->urls.size(), 1u) << "the folder is shown after the success";
        EXPECT_EQ(opened->urls[0].toLocalFile(), folder);
    }
    checkExportedFile(s, exportedFile(folder, QStringLiteral("mp4")));

    // MPEG-2 for TV, found through the chooser's outline, from the Produce
    // menu; the folder is remembered.
    d.menu(QStringLiteral("LV_M_CT_MENU_PRODUCE"), QStringLiteral("LV_M_CT_ITEM_CREATE_VIDEO"));
    ASSERT_TRUE(d.find(QStringLiteral("LVExportSettingsPage")));
    EXPECT_TRUE(waitForButtonText(d, QStringLiteral("LVExportFolderButton"), folder)) << "the folder is remembered";
    d.click(QStringLiteral("LVExportFormatButton"));
    ASSERT_TRUE(clickOutlineRow(d, QStringLiteral("TV and Disc Players")));
    const QString tv = QStringLiteral("MPEG-2 for TV, PAL (*.mpg)");
    ASSERT_TRUE(waitForFormatRow(d, tv)) << "the category lists the format";
    d.shot(d.find(QStringLiteral("OVExportFormatMenu")), QStringLiteral("export-format-chooser-outline"));
    ASSERT_TRUE(clickFormatRow(d, tv));
    EXPECT_TRUE(waitForButtonText(d, QStringLiteral("LVExportFormatButton"), tv));
    runToSuccess(d, folder, QStringLiteral("export-progress-mpeg2"));
    if (::testing::Test::HasFatalFailure())
        return;
    checkExportedFile(s, exportedFile(folder, QStringLiteral("mpg")));
    // No window manager runs under Xvfb to hand activation back to the main
    // window when the alert closes; a user would click it.
    EXPECT_TRUE(d.activate(d.find(QStringLiteral("LVMainWindow"))));
}

double exportH264Timed(Driver& d, JourneyState& s, const QString& folder)
{
    if (s.showDuration <= 0 || !QDir().mkpath(folder))
        return -1;
    // The folder shown after the success is not the desktop's business here.
    d.gui([] { OVSetURLOpener([](const QUrl&) { return true; }); });
    struct Restore {
        Driver& d;
        ~Restore() { d.gui([] { OVSetURLOpener({}); }); }
    } restore{d};

    d.click(QStringLiteral("LVCreateVideoButton"));
    const QPointer<QWidget> settings = d.find(QStringLiteral("LVExportSettingsPage"));
    if (!settings)
        return -1;
    d.click(QStringLiteral("LVExportFormatButton"));
    const QPointer<QWidget> search = d.find(QStringLiteral("OVExportFormatSearchField"));
    if (!search)
        return -1;
    d.type(search, QStringLiteral("H.264 MP4"));
    const QString h264 = QStringLiteral("H.264 MP4 Video (*.mp4)");
    if (!waitForFormatRow(d, h264) || !clickFormatRow(d, h264)
        || !waitForButtonText(d, QStringLiteral("LVExportFormatButton"), h264))
        return -1;
    d.click(QStringLiteral("LVExportFolderButton"));
    d.answerFileDialog(folder);
    if (!waitForButtonText(d, QStringLiteral("LVExportFolderButton"), folder))
        return -1;
    double seconds = -1;
    runToSuccess(d, folder, QString(), &seconds);
    if (::testing::Test::HasFatalFailure())
        return -1;
    checkExportedFile(s, exportedFile(folder, QStringLiteral("mp4")));
    EXPECT_TRUE(d.activate(d.find(QStringLiteral("LVMainWindow"))));
    return ::testing::Test::HasFailure() ? -1 : seconds;
}

} // namespace journey
