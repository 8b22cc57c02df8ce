// The export wizard over a project, with a task that converts nothing: the
// test plays the converter threads' events. One real export at the end.
#include "ConverterFixtures.h"
#include "DamagedPictures.h"
#include "LargePhotos.h"
#include "LVExportVideoCtrl.h"
#include "LVExportVideoRules.h"
#include "SlideshowFixture.h"
#include "TestSupport.h"

#include "CLVPictrueRcContext.h"
#include "CLVResource.h"
#include "CLVSlideshow.h"
#include "CLVSlideshowManager.h"
#include "LVAddressButtonCell.h"
#include "LVResourceSupport.h"
#include "LVTableView.h"
#include "OVFormatContext.h"
#include "OVUITestSupport.h"

#include <OVCodecs/COVEncodecContext.h>
#include <OVCodecs/COVMuxerContext.h>
#include <OVUI/OVOpener.h>
#include <OVCoreLib/COVLocalizedStrings.h>

#include <QApplication>
#include <QColorSpace>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

#include <OVUI/OVContrast.h>

#include <QProgressBar>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace {

// Starts nothing; the test sends the events a run would send.
class IdleTask : public COVCreateTask {
public:
    using COVCreateTask::COVCreateTask;
    // Only counts the call and reports success, so the wizard goes on as if a run had begun. No
    // converter thread exists and no event comes by itself; progress, completion and failure reach
    // the wizard only when a test calls World::send or the callback.
    bool StartTask() override
    {
        ++starts;
        return true;
    }
    int starts = 0;
};

// Handling one event can post another, so a single pass may not be enough. The number of passes is
// fixed at five, so a timer or a repaint that keeps posting cannot hold the test here for ever.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The alerts now open on window.
std::vector<QMessageBox*> alertsOn(QWidget* window)
{
    std::vector<QMessageBox*> shown;
    // A null window gives an empty list, so a test that expects no alerts passes on one and a test
    // that expects one fails on its count.
    if (!window)
        return shown;
    // findChildren searches the whole tree, so an alert owned by a page or table deep inside the
    // window counts too. A box that was closed can stay a child until it is deleted, which is why
    // only visible ones are taken.
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible())
            shown.push_back(box);
    return shown;
}

// Works on the copied list from alertsOn, so boxes that go away while they are closed do not
// disturb the loop. The events are turned afterwards because what follows an alert, such as
// opening the output folder, is checked by the tests right after this call.
void closeAlerts(QWidget* window)
{
    for (QMessageBox* box : alertsOn(window))
        box->done(0);
    settle();
}

// What a test's wizard leans on: it holds pointers to project and host, and its callbacks capture
// this object. Each test therefore declares its World before its wizard, so that the wizard is
// destroyed first.
struct World {
    World()
    {
        OVInitFormatContext();
        // Stands in for the desktop's opener: the address is recorded and reported as opened, so
        // no file manager starts during the tests and they can check which folder was asked for,
        // and when.
        OVSetURLOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        // Starting an export stores its folder under this key. Without the removal the temporary
        // folder of one test would be the remembered folder of the next.
        LVUserDefaultRemoveValue("lv_outvideo_path", nullptr);
        host.resize(900, 600);
    }
    // The opener set in the constructor captures this object, so it is replaced by an empty one
    // before the object's members go. Left in place, a later call would write into a destroyed
    // vector.
    ~World() { OVSetURLOpener({}); }

    // The order of the names matters: a show's position in the project is its table row and the
    // index the wizard records for a run. The shows are handed to the project and not deleted
    // here.
    void addShows(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            auto* show = new CLVSlideshow;
            show->setName(name);
            project.addSlideshow(show);
        }
    }
    // A wizard whose tasks are idle ones.
    std::unique_ptr<LVExportVideoCtrl> wizard()
    {
        auto w = std::make_unique<LVExportVideoCtrl>(&project);
        // Has to be set before showWindow, since a task already exists when the wizard is shown.
        // The factory captures this World, and tasks keeps plain pointers that own nothing; tests
        // reach the current task through idle().
        w->setTaskFactory([this](OVTaskCallback cb, void* user) {
            auto* t = new IdleTask(cb, user);
            tasks.push_back(t);
            return t;
        });
        w->setTarget(&host);
        w->setAction([this](QObject*) { ++told; });
        return w;
    }
    // Plays a converter thread: it calls the same static callback with the wizard as the user
    // pointer, then turns the event loop so that the event has been handled when it returns. The
    // item counts within the run, not within the project: with rows 0 and 2 ticked, item 1 is the
    // third show.
    static void send(LVExportVideoCtrl* w, OVActionType action, int item, int percent = 100)
    {
        LVExportVideoCtrl::setSlideshowConvtInfoCallBack(OV_TASK_SLIDESHOW, action, percent, item, w, 0);
        settle();
    }

    CLVSlideshowManager project;
    QWidget host;
    std::vector<IdleTask*> tasks;
    std::vector<QUrl> opened;
    int told = 0;
};

// Shows the wizard, keeps page 1 as it is and starts the run.
void showNextStart(World& world, LVExportVideoCtrl* w)
{
    // Needs a project of at least two shows, since with a single one the wizard opens on the
    // format page and there is no first page to leave. The start may be refused; the callers check
    // which page or alert they end on.
    w->showWindow(&world.host);
    settle();
    w->nextButton()->click();
    w->startButton()->click();
}

// The cast is unchecked and holds only for a wizard made by World::wizard(), whose factory creates
// IdleTask objects. After a run has ended task() is null, so this must be called before that.
IdleTask* idle(LVExportVideoCtrl& w)
{
    return static_cast<IdleTask*>(w.task());
}

// The paths come in the order of the run's items. Unticked shows have no entry, so the position
// here matches the item number given to World::send.
std::vector<std::string> outputFiles(COVCreateTask* task)
{
    std::vector<std::string> files;
    for (int i = 0; i < task->SlideshowCount(); ++i)
        files.push_back(task->SlideshowOutputFile(i));
    return files;
}

// Checks the plain functions behind the wizard without a project or a window, so a mistake in the
// rules shows up here apart from any trouble with the pages.
TEST(ExportWizardRules, OutputNamesAndPaths)
{
    struct NameCase {
        QString name;
        bool safe;
    };
    // The name with a zero character is put together from two parts because a plain literal would
    // end at the zero and give just "x", which is a safe name. Dots inside a name are allowed;
    // only the names "." and ".." are refused.
    const NameCase names[] = {
        {"Holiday", true},       {"Été 2024", true},   {"a.b", true},        {"", false},
        {".", false},            {"..", false},        {"a/b", false},       {"../x", false},
        {QString("x") + QChar(0), false}, {"tab\there", false}, {"new\nline", false},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(lvexport::isSafeOutputName(c.name), c.safe) << c.name.toStdString();

    struct PathCase {
        const char* shown;
        const char* name;
        const char* ext;
        const char* path;
    };
    // The first two rows differ by the trailing slash and must give the same path, with no doubled
    // slash. In the third the shown folder equals the short form of the default one, so the full
    // form takes its place before the name is added.
    const PathCase paths[] = {
        {"/home/a/Videos/Out", "Holiday", ".mp4", "/home/a/Videos/Out/Holiday.mp4"},
        {"/home/a/Videos/Out/", "Holiday", ".mp4", "/home/a/Videos/Out/Holiday.mp4"},
        {"~/Videos/Vozuvad Zidorazi", "Trip", ".mpg", "/home/a/Videos/Vozuvad Zidorazi/Trip.mpg"},
    };
    for (const PathCase& c : paths) {
        const QString folder = lvexport::outputFolder(c.shown, "~/Videos/Vozuvad Zidorazi",
                                                      "/home/a/Videos/Vozuvad Zidorazi");
        EXPECT_EQ(lvexport::outputPath(folder, c.name, c.ext).toStdString(), c.path);
    }
}

TEST(ExportWizard, OneSlideshowOpensOnTheFormatPageAndExportsIt)
{
    World world;
    world.addShows({"Only"});
    auto w = world.wizard();
    w->showWindow(&world.host);
    settle();
    // With one show there is nothing to choose, so the first page is skipped. Previous would lead
    // back to it and is hidden, and Cancel takes over its place.
    EXPECT_FALSE(w->firstPage()->isVisible());
    EXPECT_TRUE(w->configPage()->isVisible());
    EXPECT_FALSE(w->previousButton()->isVisible());
    EXPECT_EQ(w->secondCancelButton()->pos(), w->previousButton()->pos());
    // The only show is recorded for the run although no row was ticked by anyone; the first page,
    // which normally fills this list, never appeared.
    EXPECT_EQ(w->task()->getrecordIndexVector(), std::vector<int> {0});
    EXPECT_EQ(w->progressBars().size(), 1u);
    // The preselected format is the H.264 MP4 one.
    ASSERT_NE(w->muxerContext(), nullptr);
    EXPECT_EQ(w->muxerContext()->getFormatID(), 7u);
    EXPECT_EQ(w->extension(), ".mp4");

    const std::string folder = zido::test::makeTempFolder("out");
    // Set before the start, since the start builds the output paths from the folder and remembers
    // it. Both are checked below.
    w->setOutputFolder(QString::fromStdString(folder));
    w->secondPageStart();
    EXPECT_TRUE(w->convertPage()->isVisible());
    EXPECT_EQ(idle(*w)->starts, 1);
    EXPECT_EQ(outputFiles(w->task()), std::vector<std::string> {folder + "/Only.mp4"});
    // A missing value is read as an empty string, so a folder that was not remembered fails the
    // comparison instead of throwing.
    EXPECT_EQ(LVUserDefaultCopyValue("lv_outvideo_path", nullptr).value_or(""), folder);
}

TEST(ExportWizard, FirstPageTicksAndNames)
{
    World world;
    world.addShows({"Alps", "Beach", "City"});
    auto w = world.wizard();
    w->showWindow(&world.host);
    settle();
    EXPECT_TRUE(w->firstPage()->isVisible());
    // The format page is still hidden here, so isVisible would be false for its button in any
    // case. isVisibleTo asks whether the button would show once its page does.
    EXPECT_TRUE(w->previousButton()->isVisibleTo(w->configPage()));

    // Its own name again: refused with the duplicate alert; the name stays.
    QAbstractItemModel* model = w->slideshowTable()->model();
    // In this table column 1 holds the tick and column 2 the output name. A refused edit makes
    // setData return false and raises an alert on the sheet.
    EXPECT_FALSE(model->setData(model->index(1, 2), "Beach", Qt::EditRole));
    ASSERT_EQ(alertsOn(w->sheet()).size(), 1u);
    EXPECT_NE(alertsOn(w->sheet())[0]->text().indexOf("already"), -1);
    closeAlerts(w->sheet());
    EXPECT_EQ(w->outputNames().at(1), "Beach");
    // Names that would leave the folder: refused with their own alert.
    for (const QString& bad : {QString("a/b"), QString(".."), QString("x") + QChar(0)}) {
        EXPECT_FALSE(model->setData(model->index(0, 2), bad, Qt::EditRole)) << bad.toStdString();
        ASSERT_EQ(alertsOn(w->sheet()).size(), 1u);
        EXPECT_NE(alertsOn(w->sheet())[0]->text().indexOf("cannot"), -1);
        // Closed within each pass: the next bad name again expects exactly one open alert, and one
        // left from this pass would make it two.
        closeAlerts(w->sheet());
        EXPECT_EQ(w->outputNames().at(0), "Alps");
    }
    EXPECT_TRUE(model->setData(model->index(0, 2), "Mountains", Qt::EditRole));
    EXPECT_EQ(w->outputNames().at(0), "Mountains");

    // Unticking every row disables Next; one tick enables it.
    for (int row = 0; row < 3; ++row)
        model->setData(model->index(row, 1), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(w->nextButton()->isEnabled());
    // Select All follows the rows as well as setting them: it was not clicked here, yet it is off
    // once the rows are unticked.
    EXPECT_FALSE(w->checkAllBox()->isChecked());
    model->setData(model->index(2, 1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(w->nextButton()->isEnabled());
    // Only the last row is ticked at this point, so the click has to turn the box on and tick the
    // other rows; row 0 is read back to show that it did.
    w->checkAllBox()->click();
    EXPECT_TRUE(w->checkAllBox()->isChecked());
    EXPECT_EQ(model->data(model->index(0, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(ExportWizard, TwoTickedItemsThroughNextPreviousNextEndInOneSuccess)
{
    World world;
    world.addShows({"Alps", "Beach", "City"});
    auto w = world.wizard();
    w->showWindow(&world.host);
    settle();
    QAbstractItemModel* model = w->slideshowTable()->model();
    // Unticks Beach, which leaves project indices 0 and 2. The gap shows that the run keeps
    // project indices rather than counting the ticked rows.
    model->setData(model->index(1, 1), Qt::Unchecked, Qt::CheckStateRole);
    w->nextButton()->click();
    // Going back and forward again must not add the ticked shows a second time: the record stays
    // at two indices and the run has two bars, not four.
    w->previousButton()->click();
    EXPECT_TRUE(w->firstPage()->isVisible());
    w->nextButton()->click();
    EXPECT_EQ(w->task()->getrecordIndexVector(), (std::vector<int> {0, 2}));
    ASSERT_EQ(w->progressBars().size(), 2u);

    // The "~" form of the default folder becomes the full folder.
    w->outputFolderButton()->setText(CLVSlideshowManager::getAppOutPutDirectorySimple());
    w->startButton()->click();
    const std::string full = CLVSlideshowManager::getAppOutPutDirectory();
    // These files are only named, in the user's real default folder; the idle task writes nothing
    // there.
    EXPECT_EQ(outputFiles(w->task()), (std::vector<std::string> {full + "/Alps.mp4", full + "/City.mp4"}));
    EXPECT_EQ(w->convertTable()->model()->rowCount(), 2);

    // Item 1 is City, the second ticked show, although its index in the project is 2.
    World::send(w.get(), OV_ACTION_PROGRESS, 1, 40);
    EXPECT_EQ(w->progressBars()[1]->value(), 40);
    // One of two items is done, so the run stays open: no alert, and the task is still there. Only
    // the complete of the other item ends it.
    World::send(w.get(), OV_ACTION_COMPLETE, 0);
    EXPECT_TRUE(alertsOn(&world.host).empty());
    EXPECT_NE(w->task(), nullptr);
    World::send(w.get(), OV_ACTION_COMPLETE, 1);
    // The task is gone once the last item has ended, so outputFiles() and idle() may no longer be
    // used on this wizard until it is shown again.
    EXPECT_EQ(w->task(), nullptr);
    EXPECT_EQ(world.told, 1);
    ASSERT_EQ(alertsOn(&world.host).size(), 1u);
    EXPECT_NE(alertsOn(&world.host)[0]->text().indexOf(QString::fromStdString(full)), -1);
    // The folder opens when the user closes the success alert, not when the run ends. That is why
    // opened is empty here and holds one address after closeAlerts.
    EXPECT_TRUE(world.opened.empty());
    closeAlerts(&world.host);
    ASSERT_EQ(world.opened.size(), 1u);
    EXPECT_EQ(world.opened[0].toLocalFile().toStdString(), full);
}

TEST(ExportWizard, CancelFailuresAndStrayEventsNeverShowSuccess)
{
    World world;
    world.addShows({"Alps", "Beach"});
    auto w = world.wizard();

    // Cancel, then a late complete of that run.
    showNextStart(world, w.get());
    // Leaves the run half done, with item 0 complete and item 1 at 30 percent, so that the cancel
    // has both a finished and an unfinished bar to deal with.
    World::send(w.get(), OV_ACTION_COMPLETE, 0);
    World::send(w.get(), OV_ACTION_PROGRESS, 1, 30);
    // A late event queued before the cancel arrives after it.
    LVExportVideoCtrl::setSlideshowConvtInfoCallBack(OV_TASK_SLIDESHOW, OV_ACTION_COMPLETE, 100, 1, w.get(), 0);
    // The callback above was called directly, without the event loop turns that World::send adds,
    // so its event is still waiting when the cancel comes.
    ASSERT_EQ(w->pauseAllButton()->text(), "Pause");
    w->pauseAllButton()->click();
    EXPECT_EQ(w->pauseAllButton()->text(), "Start");
    // Cancel of page 3.
    for (QPushButton* b : w->convertPage()->findChildren<QPushButton*>())
        if (b != w->pauseAllButton())
            b->click();
    // The loop above clicked the page's buttons other than pause-all, Cancel among them. These
    // turns now deliver the late complete for item 1, at a time when the run it belongs to is
    // over.
    settle();
    EXPECT_EQ(w->task(), nullptr);
    // The finished bar keeps its 100 while the unfinished one falls from 30 back to 0. Had the
    // late complete been taken, the second bar would stand at 100 and a success alert would show.
    EXPECT_EQ(w->progressBars()[0]->value(), 100);
    EXPECT_EQ(w->progressBars()[1]->value(), 0);
    EXPECT_TRUE(alertsOn(&world.host).empty());
    // The target is told of a cancelled run too, once, even though no alert appears.
    EXPECT_EQ(world.told, 1);

    // A failed item: the failure alert names it, no folder opens.
    showNextStart(world, w.get());
    World::send(w.get(), OV_ACTION_PROGRESS, 0, 20);
    World::send(w.get(), OV_ACTION_FAILED, 0, 20);
    // Item 7 lies outside the two bars and must be ignored. Counted as an ended item, it would
    // make two together with the failed one and close the run while Beach is still being
    // converted.
    World::send(w.get(), OV_ACTION_COMPLETE, 7); // no such bar
    EXPECT_TRUE(alertsOn(&world.host).empty());
    // A failure leaves the bar at the last progress reported, here 20, rather than clearing or
    // filling it.
    EXPECT_EQ(w->progressBars()[0]->value(), 20);
    {
        // The failed bar's percentage reads on its red and on its groove:
        // the text's pixels stand 4.5:1 from the background around them.
        QProgressBar* bar = w->progressBars()[0];
        // A fixed size makes the sampling below predictable: at 270 wide the text sits around x
        // 135 and the pixels from 115 to 154 are examined.
        bar->resize(270, 30);
        for (int value : {20, 70}) {
            bar->setValue(value);
            const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ovtest::saveRendering(shot, QStringLiteral("ExportWizard-failed-bar-%1").arg(value));
            const int textX = shot.width() / 2, y = shot.height() / 2;
            // Samples the background the text lies on. At 20 percent the filled part ends near x
            // 54, so the text is on the groove and the right edge is read, at x 262. At 70 percent
            // it ends near x 189, so the text is on the fill and x 8 is read.
            const QColor behind(shot.pixel(value > 50 ? 8 : shot.width() - 8, y));
            // A contrast of 1 means equal colours and is the lowest there is. The maximum is taken
            // because the smoothed edges of letters are weaker than their cores, and most pixels
            // in the area are background.
            double strongest = 1;
            for (int x = textX - 20; x < textX + 20; ++x)
                for (int row = 4; row < shot.height() - 4; ++row)
                    strongest = std::max(strongest, contrastRatio(QColor(shot.pixel(x, row)), behind));
            EXPECT_GE(strongest, 4.5) << "at " << value << "%";
        }
        // Puts back the value the failed item had, so the rest of the run goes on from the state
        // the wizard left.
        bar->setValue(20);
    }
    // The last open item completes, which ends the run. One item failed, so the alert is the
    // failure one: it names Alps and leaves out Beach, which succeeded.
    World::send(w.get(), OV_ACTION_COMPLETE, 1);
    ASSERT_EQ(alertsOn(&world.host).size(), 1u);
    const QString message = alertsOn(&world.host)[0]->text();
    EXPECT_NE(message.indexOf("Alps"), -1);
    EXPECT_EQ(message.indexOf("Beach"), -1);
    closeAlerts(&world.host);
    EXPECT_TRUE(world.opened.empty());
    // One call for the cancelled run and one for the failed run; the wizard object was the same
    // for both.
    EXPECT_EQ(world.told, 2);
}

// A name set on the show itself never passes the table's edit check, so the start has to check
// again. Otherwise the first name here would lead out of the chosen folder.
TEST(ExportWizard, AnUnsafeNameFromTheProjectIsRefusedAtStart)
{
    World world;
    world.addShows({"../../escape", "Fine"});
    auto w = world.wizard();
    showNextStart(world, w.get());
    // The refusal comes before StartTask: the task exists, but its count is still 0 and the wizard
    // stays on the format page.
    EXPECT_EQ(idle(*w)->starts, 0);
    EXPECT_TRUE(w->configPage()->isVisible());
    ASSERT_EQ(alertsOn(w->sheet()).size(), 1u);
    closeAlerts(w->sheet());
    // Renamed, it goes.
    QAbstractItemModel* model = w->slideshowTable()->model();
    // The name is edited through the model while the format page is showing, so Start can be
    // pressed again without going back to the first page.
    ASSERT_TRUE(model->setData(model->index(0, 2), "Escape", Qt::EditRole));
    w->startButton()->click();
    EXPECT_EQ(idle(*w)->starts, 1);
}

// The run is started first because the pause buttons of the single items exist only for a run.
// Pages that are hidden by then are still children of the sheet, so their controls are found as
// well.
TEST(ExportWizard, ControlsCarryTheNamesTheyAreFoundAndAnnouncedBy)
{
    World world;
    world.addShows({"Alps", "Beach"});
    auto w = world.wizard();
    showNextStart(world, w.get());
    struct Named {
        const char* objectName;
        const char* accessibleName;
    };
    // The object name has to be unique within the sheet, the accessible name does not: three
    // buttons are announced as Cancel. The pause buttons are numbered from 1, while the items of a
    // run count from 0.
    const Named controls[] = {
        {"LVExportSlideshowTable", "Slideshows"},
        {"LVExportSelectAllBox", "Select All"},
        {"LVExportSlideshowsCancelButton", "Cancel"},
        {"LVExportNextButton", "Next"},
        {"LVExportFormatButton", "Format"},
        {"LVExportVideoQualityBox", "Video Quality"},
        {"LVExportVideoCodecBox", "Video Codec"},
        {"LVExportVideoResolutionBox", "Resolution"},
        {"LVExportVideoBitrateBox", "Video Bitrate"},
        {"LVExportVideoFrameRateBox", "Frame Rate"},
        {"LVExportAudioQualityBox", "Audio Quality"},
        {"LVExportAudioCodecBox", "Audio Codec"},
        {"LVExportAudioSampleRateBox", "Sample Rate"},
        {"LVExportAudioBitrateBox", "Audio Bitrate"},
        {"LVExportAudioChannelsBox", "Channels"},
        {"LVExportFolderButton", "Save to"},
        {"LVExportSettingsCancelButton", "Cancel"},
        {"LVExportPreviousButton", "Previous"},
        {"LVExportStartButton", "Start"},
        {"LVExportProgressTable", "Progress"},
        {"LVExportProgressCancelButton", "Cancel"},
        {"LVExportPauseAllButton", "Pause"},
        // Made for each item of a run, said with its output name.
        {"LVExportPauseButton1", "Pause Alps"},
        {"LVExportPauseButton2", "Pause Beach"},
    };
    for (const Named& c : controls) {
        // Asked for as plain widgets, so any kind of control matches by name. A list is fetched
        // rather than one child so that a name used twice fails here too.
        const QList<QWidget*> found = w->sheet()->findChildren<QWidget*>(c.objectName);
        ASSERT_EQ(found.size(), 1) << c.objectName << " is one control of the sheet";
        EXPECT_EQ(found[0]->accessibleName(), c.accessibleName) << c.objectName;
    }
    EXPECT_FALSE(w->sheet()->windowTitle().isEmpty());
    // The pause-all button says what it does now.
    w->pauseAllButton()->click();
    EXPECT_EQ(w->pauseAllButton()->accessibleName(), "Start");
}

TEST(ExportWizard, QualityAndBitrateBoxesFollowEachOther)
{
    World world;
    world.addShows({"Alps", "Beach"});
    auto w = world.wizard();
    w->showWindow(&world.host);
    settle();
    COVMuxerContext* muxer = w->muxerContext();
    ASSERT_NE(muxer, nullptr);
    for (const bool video : {true, false}) {
        SCOPED_TRACE(video ? "video" : "audio");
        COVEncodecContext* encoder = video ? muxer->getUsedVideoCodec() : muxer->getUsedAudioCodec();
        ASSERT_NE(encoder, nullptr);
        // The quality box has the same index in both groups, while the bitrate box has one index
        // for video and another for audio.
        QComboBox* quality = video ? w->videoBox(LVExportVideoCtrl::kQuality) : w->audioBox(LVExportVideoCtrl::kQuality);
        QComboBox* bitrate = video ? w->videoBox(LVExportVideoCtrl::kVideoBitrate)
                                   : w->audioBox(LVExportVideoCtrl::kAudioBitrate);
        // With a single bitrate the top entry would also be the current one, and choosing it could
        // not move the quality box further down.
        ASSERT_GT(bitrate->count(), 1);
        EXPECT_EQ(quality->count(), 5);
        EXPECT_TRUE(quality->isEnabled());
        EXPECT_EQ(bitrate->currentIndex(), encoder->getUsedBitrateIndex());
        quality->setCurrentIndex(0);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user.
        // The signal is sent by hand so that the wizard reacts as it would to a click.
        emit quality->activated(0);
        EXPECT_EQ(encoder->getCodecQuality(), 0);
        EXPECT_EQ(bitrate->currentIndex(), encoder->getUsedBitrateIndex());
        const int top = bitrate->count() - 1;
        const int before = quality->currentIndex();
        bitrate->setCurrentIndex(top);
        emit bitrate->activated(top);
        EXPECT_EQ(encoder->getUsedBitrateIndex(), top);
        EXPECT_EQ(quality->currentIndex(), encoder->getCodecQuality());
        // The quality was just set to 0, so choosing the highest bitrate has to move it to another
        // step. This shows that the link works from bitrate to quality and not only the other way.
        EXPECT_NE(quality->currentIndex(), before);
    }
    // The catalogue's own context is untouched: the wizard works on a copy.
    COVMuxerContext* original = OVGetMuxerContext(OVGetFormatContext(1, 7));
    ASSERT_NE(original, nullptr);
    EXPECT_NE(original->getUsedVideoCodec()->getCodecQuality(), 0);
    // The context fetched for this comparison belongs to the caller, unlike the wizard's own,
    // which is left alone here.
    delete original;
}

// Opens the wizard, starts an export into folder and turns the event loop
// until an alert shows or timeoutMs pass.
void startAndWaitForAlert(World& world, LVExportVideoCtrl& w, const std::string& folder, int timeoutMs)
{
    // Goes straight to the Start button, so the project must hold one show, for which the wizard
    // opens on the format page. Running out of time is not reported here: the function just
    // returns, and the caller notices that no alert is open.
    w.showWindow(&world.host);
    settle();
    w.setOutputFolder(QString::fromStdString(folder));
    w.startButton()->click();
    // The export works on its own threads: waited for while they work.
    ovtest::waitUntil([&] { return !alertsOn(&world.host).empty(); }, timeoutMs);
}

TEST(ExportWizard, RealExportOfASlideshowToH264InMp4)
{
    World world;
    modeltest::SlideshowFixture fx;
    fx.addPicture("red", Qt::red, 320, 240);
    fx.addPicture("blue", Qt::blue, 320, 240);
    fx.addMusic("tone", 6.0, 4000);
    fx.addBlack();
    world.project.setResourceLibrary(&fx.library);
    auto* show = new CLVSlideshow;
    show->setName("Six Seconds");
    world.project.addSlideshow(show);
    show->addSlide(fx.pictureSlide("red", 3000), LV_TRACK_VIDEO);
    show->addSlide(fx.pictureSlide("blue", 3000), LV_TRACK_VIDEO);
    show->addSlide(fx.musicSlide("tone", 0, 6000), LV_TRACK_AUDIO);

    // No task factory is set, so this wizard makes its own converter task and the export really
    // runs.
    auto w = std::make_unique<LVExportVideoCtrl>(&world.project);
    w->setTarget(&world.host);
    w->setAction([&](QObject*) { ++world.told; });
    const std::string folder = zido::test::makeTempFolder("real");
    // The second run uses the same wizard, folder and name, so it meets the file left by the
    // first. It shows that a finished run leaves the wizard able to start another.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        startAndWaitForAlert(world, *w, folder, 120000);
        ASSERT_EQ(alertsOn(&world.host).size(), 1u);
        EXPECT_NE(alertsOn(&world.host)[0]->text().indexOf("saved"), -1);
        closeAlerts(&world.host);
    }
    const convfix::MediaInfo media = convfix::readMedia(folder + "/Six Seconds.mp4");
    ASSERT_TRUE(media.ok) << media.error;
    EXPECT_EQ(media.videoCodec, "h264");
    // Two picture slides of 3000 ms make 6 seconds, the same as the music. The margin of 0.2
    // allows for the end falling on a whole frame.
    EXPECT_NEAR(media.videoDuration, 6.0, 0.2);
    EXPECT_TRUE(media.hasAudio);
    EXPECT_EQ(world.told, 2);
    w.reset(); // after two runs: nothing left running or dangling
}

// Exports the project's one slideshow through the wizard into folder; the
// alert the run ends with (its text, its picture saved as `rendering`), closed.
QString exportThroughTheWizard(World& world, const std::string& folder, const char* rendering = nullptr)
{
    auto w = std::make_unique<LVExportVideoCtrl>(&world.project);
    w->setTarget(&world.host);
    startAndWaitForAlert(world, *w, folder, 240000);
    const std::vector<QMessageBox*> alerts = alertsOn(&world.host);
    // The text is copied before the alert is closed. If the run ended in no alert or in several, a
    // text such as "0 alerts" is returned, so a timeout fails the callers' search for "saved" with
    // a readable message.
    const QString text = alerts.size() == 1 ? alerts[0]->text() : QString("%1 alerts").arg(alerts.size());
    // Drawn while the alert is still open, since the next line closes it.
    if (rendering && alerts.size() == 1)
        ovtest::saveRendering(ovtest::renderWidget(alerts[0]), rendering);
    closeAlerts(&world.host);
    return text;
}

// A picture resource of the file, shown under `name`.
void addPictureFile(CLVRcLibrary& library, const char* id, const std::string& path, const char* name)
{
    // The resource holds the path, not the picture, which is what lets a test replace the file
    // after this import. The context is handed to the resource and the resource to the library, so
    // neither is deleted here.
    auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    r->setID(id);
    r->setCategoryID("test");
    auto* c = new CLVPictrueRcContext;
    c->setPath(path.c_str());
    // This is the name an export alert uses for an unreadable picture. It is separate from the id,
    // which slides are built with: "beach" against "beach.png" in one of the tests.
    c->setName(name);
    r->setContext(c);
    library.addResource(r);
}

// A new show of that name in the world's project, its pictures filed in
// fx's library.
CLVSlideshow* addShow(World& world, modeltest::SlideshowFixture& fx, const char* name)
{
    fx.addBlack();
    world.project.setResourceLibrary(&fx.library);
    auto* show = new CLVSlideshow;
    show->setName(name);
    // The show goes to the project before it has any slides; the caller adds them through the
    // returned pointer, which it must not delete.
    world.project.addSlideshow(show);
    return show;
}

// Left half one colour, right half another.
QImage halves(QRgb left, QRgb right)
{
    // The seam lies at x 160, so a sample at x 80 or 240 is taken in the middle of a half, well
    // away from any blurring where the colours meet.
    QImage img(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, x < img.width() / 2 ? left : right);
    return img;
}

TEST(ExportWizard, TaggedPicturesAreExportedInTheirSrgbColours)
{
    // Each tagged slide is followed by an untagged one painted with what its
    // colours are in sRGB; in the H.264 file read back both must match.
    struct Case {
        const char* name;
        QColorSpace space;
        QRgb left, right;
    };
    // Three cases store the same numbers in different colour spaces, so they stand for different
    // colours and need different conversions. The sRGB and untagged ones are the controls: their
    // pixels should come through as they are.
    const Case cases[] = {
        {"adobe-green", QColorSpace::AdobeRgb, qRgb(144, 255, 60), qRgb(255, 0, 0)},
        {"adobe", QColorSpace::AdobeRgb, qRgb(200, 60, 50), qRgb(70, 170, 90)},
        {"prophoto", QColorSpace::ProPhotoRgb, qRgb(200, 60, 50), qRgb(70, 170, 90)},
        {"p3", QColorSpace::DisplayP3, qRgb(60, 90, 190), qRgb(128, 128, 128)},
        {"srgb", QColorSpace::SRgb, qRgb(200, 60, 50), qRgb(70, 170, 90)},
        {"untagged", QColorSpace(), qRgb(200, 60, 50), qRgb(70, 170, 90)},
    };
    World world;
    modeltest::SlideshowFixture fx;
    fx.addBlack();
    world.project.setResourceLibrary(&fx.library);
    auto* show = new CLVSlideshow;
    show->setName("Colours");
    world.project.addSlideshow(show);
    for (const Case& c : cases) {
        QImage tagged = halves(c.left, c.right);
        // Only attaches the space; the stored numbers stay as they were. Converting here instead
        // would already give the sRGB picture and leave the export nothing to do.
        tagged.setColorSpace(c.space);
        const std::string path = fx.folder + "/" + c.name + ".jpg";
        QImageWriter writer(QString::fromStdString(path), "jpeg");
        // Highest quality, to keep the JPEG's own loss small next to the three levels allowed in
        // the comparison.
        writer.setQuality(100);
        ASSERT_TRUE(writer.write(tagged));
        // What the picture is in sRGB: its own stored pixels, converted.
        QImage stored = QImageReader(QString::fromStdString(path)).read();
        // An untagged picture has no valid space to convert from, so its pixels are taken as sRGB
        // already.
        if (c.space.isValid())
            stored.convertToColorSpace(QColorSpace::SRgb);
        const std::string reference = fx.folder + "/" + c.name + "-srgb.png";
        // One pixel from the centre of each half is enough, as the halves are flat. The reference
        // is painted new and saved as PNG, so it carries no colour tag from the source and no
        // further JPEG loss.
        ASSERT_TRUE(halves(stored.pixel(80, 120), stored.pixel(240, 120)).save(QString::fromStdString(reference)));
        const std::string id = c.name, refId = id + "-srgb";
        addPictureFile(fx.library, id.c_str(), path, (id + ".jpg").c_str());
        addPictureFile(fx.library, refId.c_str(), reference, (refId + ".png").c_str());
        // Each case takes two slides of one second, tagged first and reference second, so case i
        // fills the time from 2i to 2i + 2 seconds.
        show->addSlide(fx.pictureSlide(id.c_str(), 1000), LV_TRACK_VIDEO);
        show->addSlide(fx.pictureSlide(refId.c_str(), 1000), LV_TRACK_VIDEO);
    }
    const std::string folder = zido::test::makeTempFolder("colours");
    EXPECT_NE(exportThroughTheWizard(world, folder).indexOf("saved"), -1);
    const convfix::MediaInfo media = convfix::readMedia(folder + "/Colours.mp4");
    ASSERT_TRUE(media.ok) << media.error;
    EXPECT_EQ(media.videoCodec, "h264");
    // Finds the last picture that starts at or before t, going by the order in which they were
    // read. The tiny addition keeps a frame that starts exactly at t from being missed through
    // rounding, and a default picture is returned if there is none.
    auto shownAt = [&](double t) {
        const convfix::Picture* best = nullptr;
        for (const convfix::Picture& p : media.pictures)
            if (p.time <= t + 1e-6)
                best = &p;
        return best ? *best : convfix::Picture{};
    };
    // Both slides pass through the same lossy encoder, so three levels per channel are allowed; a
    // missed conversion of the strong colours here shifts them much further.
    auto close = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Samples the middle of each slide. For the third case, i = 2, the tagged picture is read
        // at 4.5 seconds and its reference at 5.5.
        const convfix::Picture tagged = shownAt(2.0 * i + 0.5), reference = shownAt(2.0 * i + 1.5);
        std::printf("%-12s exported left %3d,%3d,%3d right %3d,%3d,%3d; sRGB reference left %3d,%3d,%3d right %3d,%3d,%3d\n",
                    cases[i].name, tagged.left.red(), tagged.left.green(), tagged.left.blue(), tagged.right.red(),
                    tagged.right.green(), tagged.right.blue(), reference.left.red(), reference.left.green(),
                    reference.left.blue(), reference.right.red(), reference.right.green(), reference.right.blue());
        EXPECT_TRUE(close(tagged.left, reference.left));
        EXPECT_TRUE(close(tagged.right, reference.right));
    }
}

TEST(ExportWizard, PicturesThatCannotBeReadAreNamedWhenTheExportEnds)
{
    World world;
    modeltest::SlideshowFixture fx;
    fx.addBlack();
    world.project.setResourceLibrary(&fx.library);
    const std::string beach = fx.folder + "/beach.png", dunes = fx.folder + "/dunes.png";
    ASSERT_TRUE(halves(qRgb(200, 60, 50), qRgb(70, 170, 90)).save(QString::fromStdString(beach)));
    ASSERT_TRUE(halves(qRgb(60, 90, 190), qRgb(128, 128, 128)).save(QString::fromStdString(dunes)));
    addPictureFile(fx.library, "beach", beach, "beach.png");
    addPictureFile(fx.library, "dunes", dunes, "dunes.png");
    auto* show = new CLVSlideshow;
    show->setName("Trip");
    world.project.addSlideshow(show);
    show->addSlide(fx.pictureSlide("beach", 1000), LV_TRACK_VIDEO);
    show->addSlide(fx.pictureSlide("dunes", 1000), LV_TRACK_VIDEO);
    // The same picture is used by two slides on purpose: it will fail twice, and the alert must
    // still name it once.
    show->addSlide(fx.pictureSlide("beach", 1000), LV_TRACK_VIDEO);

    const std::string folder = zido::test::makeTempFolder("unreadable");
    // A first export with the files whole shows that the warning checked below comes from the
    // replaced file and not from the project as built.
    const QString whole = exportThroughTheWizard(world, folder);
    EXPECT_NE(whole.indexOf("saved"), -1);
    EXPECT_EQ(whole.indexOf("could not be read"), -1);

    // Replaced after import by something that is no picture.
    ASSERT_TRUE(zido::test::writeFile(beach, "this is no longer a picture"));
    const QString said = exportThroughTheWizard(world, folder, "export-alert-unreadable-picture");
    EXPECT_NE(said.indexOf("saved"), -1) << said.toStdString(); // the video is made
    EXPECT_NE(said.indexOf("could not be read"), -1) << said.toStdString();
    EXPECT_NE(said.indexOf("beach.png"), -1) << said.toStdString();
    // Searches again from just past the first hit; finding nothing means the name occurs exactly
    // once.
    EXPECT_EQ(said.indexOf("beach.png", said.indexOf("beach.png") + 1), -1) << "named once";
    EXPECT_EQ(said.indexOf("dunes.png"), -1);
    const convfix::MediaInfo media = convfix::readMedia(folder + "/Trip.mp4");
    ASSERT_TRUE(media.ok) << media.error;
    // The two slides with the unreadable picture keep their time: three slides of one second still
    // give three seconds.
    EXPECT_NEAR(media.videoDuration, 3.0, 0.2);
}

// An export the file system refuses part-way (a file-size limit, as a full
// disk does; tests run as root, so a read-only folder would not) says in its
// alert which file failed and why, in the system's words.
TEST(ExportWizard, AFailedExportSaysWhyInItsAlert)
{
    World world;
    modeltest::SlideshowFixture fx;
    fx.addBlack();
    world.project.setResourceLibrary(&fx.library);
    // Noise, so that every frame is large.
    QImage noise(320, 240, QImage::Format_RGB32);
    // A fixed start value gives the same noise on each run. The arithmetic is unsigned, so it
    // wraps at 32 bits without undefined behaviour.
    uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after few steps, so the upper 24 are used,
            // which is just what the three colour channels need.
            noise.setPixel(x, y, seed >> 8);
        }
    const std::string picture = fx.folder + "/noise.png";
    // Has to be written before the limit is set: 320 by 240 pixels of noise at three bytes come to
    // about 230 KB, far more than the 16 KB allowed later.
    ASSERT_TRUE(noise.save(QString::fromStdString(picture)));
    addPictureFile(fx.library, "noise", picture, "noise.png");
    auto* show = new CLVSlideshow;
    show->setName("Trip");
    world.project.addSlideshow(show);
    show->addSlide(fx.pictureSlide("noise", 2000), LV_TRACK_VIDEO);

    const std::string folder = zido::test::makeTempFolder("too-large");
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that error is what the alert should
    // report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so the old value can be put back without
    // special rights.
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString said = exportThroughTheWizard(world, folder, "export-alert-file-too-large");
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the signal handling belong to the whole process, so both are restored before
    // anything is checked. No step between setting and restoring may return early, or later tests
    // would run under the limit.
    std::signal(SIGXFSZ, oldSignal);
    // The placeholder of the localised text is filled with nothing, which leaves its fixed opening
    // words to compare with.
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(OVLocalizedString("LV_E_TP_EXPORT_FAILED")).arg(QString())))
        << said.toStdString();
    EXPECT_NE(said.indexOf("Trip: "), -1) << said.toStdString();
    EXPECT_TRUE(said.endsWith("File too large.")) << said.toStdString();
    EXPECT_EQ(said.indexOf("log"), -1) << said.toStdString();
    // The part written before the failure must not stay behind under the final name, where it
    // would look like a finished video.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/Trip.mp4")));
}

// Pictures cut after they were imported (a copy stopped half way, a card
// pulled, a cut photo "repaired" with its end marker, an end marker written
// into its coded data): each shows as a black slide, never with a grey or
// leftover part, and is named once when the export ends; a whole one beside
// them shows.
TEST(ExportWizard, PicturesCutAfterImportShowBlackAndAreNamed)
{
    World world;
    modeltest::SlideshowFixture fx;
    CLVSlideshow* show = addShow(world, fx, "Cut");
    struct Case {
        const char* name;
        const char* type;
        // A plain function pointer: the lambda below converts to it because it captures nothing.
        // Null marks the picture that stays whole.
        QByteArray (*damage)(const QByteArray&);
    };
    const auto half = [](const QByteArray& b) { return b.left(b.size() / 2); };
    const Case cases[] = {{"beach.jpg", "jpeg", half},
                          {"dunes.jpg", "jpeg-progressive", half},
                          {"cliff.png", "png", half},
                          {"harbour.gif", "gif", half},
                          {"market.bmp", "bmp", half},
                          {"pier.jpg", "jpeg", modeltest::cutWithEndMarker},
                          {"quay.jpg", "jpeg-progressive", modeltest::cutWithEndMarker},
                          {"lighthouse.jpg", "jpeg", modeltest::endMarkerInScan},
                          {"sky.png", "png", nullptr}};
    // No pixel is near black: the ground has a channel of 230 and the lines one of 200. Any part
    // of it left in a slide that should be black therefore stands out clearly.
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(qRgb(230, 200, 60));
    for (int y = 0; y < picture.height(); y += 8)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40, (x * 3) & 255, 200));
    // Keeps the whole bytes in the order of the cases, since the damage is applied to them only
    // after the first export.
    std::vector<QByteArray> whole;
    for (const Case& c : cases) {
        whole.push_back(modeltest::encodePicture(picture, c.type));
        ASSERT_FALSE(whole.back().isEmpty()) << c.name;
        const std::string path = modeltest::writeBytes(fx.folder, c.name, whole.back());
        addPictureFile(fx.library, c.name, path, c.name);
        show->addSlide(fx.pictureSlide(c.name, 1000), LV_TRACK_VIDEO);
    }
    const std::string folder = zido::test::makeTempFolder("cut-after-import");
    const QString first = exportThroughTheWizard(world, folder);
    EXPECT_NE(first.indexOf("saved"), -1) << first.toStdString();
    EXPECT_EQ(first.indexOf("could not be read"), -1) << first.toStdString();

    // Stops one short of the end: the last case is the whole picture, and its damage function is
    // null and must not be called.
    for (size_t i = 0; i + 1 < std::size(cases); ++i)
        modeltest::writeBytes(fx.folder, cases[i].name, cases[i].damage(whole[i]));
    const QString said = exportThroughTheWizard(world, folder, "export-alert-cut-pictures");
    EXPECT_NE(said.indexOf("saved"), -1) << said.toStdString();
    EXPECT_NE(said.indexOf("could not be read"), -1) << said.toStdString();
    for (size_t i = 0; i + 1 < std::size(cases); ++i) {
        const int at = said.indexOf(cases[i].name);
        EXPECT_NE(at, -1) << cases[i].name;
        EXPECT_EQ(said.indexOf(cases[i].name, at + 1), -1) << cases[i].name << " named once";
    }
    EXPECT_EQ(said.indexOf("sky.png"), -1);

    std::vector<double> middles;
    // Each slide lasts one second, so slide i is sampled at i + 0.5, away from the change to its
    // neighbours.
    for (size_t i = 0; i < std::size(cases); ++i)
        middles.push_back(double(i) + 0.5);
    const convfix::MediaInfo media = convfix::readMedia(folder + "/Cut.mp4", middles);
    ASSERT_TRUE(media.ok) << media.error;
    ASSERT_EQ(media.shownAt.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QImage& frame = media.shownAt[i];
        ASSERT_FALSE(frame.isNull());
        // The brightest pixel of the lower and of the upper half.
        int brightest[2] = {0, 0};
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb p = frame.pixel(x, y);
                // The comparison serves as the index: 0 for the upper half, 1 for the lower. The
                // halves are kept apart because a cut picture often decodes at the top only, and
                // one value for the frame would not tell a whole picture from half of one.
                int& b = brightest[y >= frame.height() / 2];
                b = std::max({b, qRed(p), qGreen(p), qBlue(p)});
            }
        const bool cut = i + 1 < std::size(cases);
        if (cut) {
            // Black is allowed a little noise from the video coding. The limits of 24 here and 150
            // for the whole picture lie far apart, so neither result can pass for the other.
            EXPECT_LT(brightest[0], 24);
            EXPECT_LT(brightest[1], 24);
        } else {
            EXPECT_GT(brightest[0], 150);
            EXPECT_GT(brightest[1], 150);
        }
        if (i == 0 || !cut)
            ovtest::saveRendering(frame, cut ? "export-frame-cut-picture" : "export-frame-whole-picture");
    }
}

// Pictures Qt's readers refuse go to the FFmpeg decoders, which once wrote
// past the picture's last row (a crash on the workers that decode ahead).
// The export ends: what FFmpeg reads is shown, what nothing reads and a JPEG
// libjpeg refuses are black slides named in the warning.
TEST(ExportWizard, PicturesOnlyTheFallbackDecoderReadsExportWithoutFault)
{
    World world;
    modeltest::SlideshowFixture fx;
    CLVSlideshow* show = addShow(world, fx, "Fallback");
    std::vector<modeltest::DamagedPicture> pictures = modeltest::fallbackPictures();
    ASSERT_EQ(pictures.size(), 3u);
    const QImage sky = halves(qRgb(230, 230, 230), qRgb(230, 230, 230));
    // A plain light picture is added as the control: it must show brightly and stay out of the
    // warning while its neighbours fail.
    pictures.push_back({"sky.png", modeltest::encodePicture(sky, "png"), true, false});
    for (const modeltest::DamagedPicture& p : pictures) {
        const std::string path = modeltest::writeBytes(fx.folder, p.name, p.bytes);
        addPictureFile(fx.library, p.name.c_str(), path, p.name.c_str());
        show->addSlide(fx.pictureSlide(p.name.c_str(), 1000), LV_TRACK_VIDEO);
    }
    const std::string folder = zido::test::makeTempFolder("fallback-pictures");
    const QString said = exportThroughTheWizard(world, folder, "export-alert-fallback-pictures");
    EXPECT_NE(said.indexOf("saved"), -1) << said.toStdString();
    EXPECT_NE(said.indexOf("garbled-webp.jpg"), -1) << said.toStdString();
    EXPECT_NE(said.indexOf("huffman-changed.jpg"), -1) << said.toStdString();
    EXPECT_EQ(said.indexOf("sky.png"), -1) << said.toStdString();

    std::vector<double> middles;
    for (size_t i = 0; i < pictures.size(); ++i)
        middles.push_back(double(i) + 0.5);
    const convfix::MediaInfo media = convfix::readMedia(folder + "/Fallback.mp4", middles);
    ASSERT_TRUE(media.ok) << media.error;
    // A picture that cannot be shown still takes its second, so the length equals the number of
    // pictures, here 4.
    EXPECT_NEAR(media.videoDuration, double(pictures.size()), 0.2);
    ASSERT_EQ(media.shownAt.size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(pictures[i].name);
        const QImage& frame = media.shownAt[i];
        ASSERT_FALSE(frame.isNull());
        int brightest = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                brightest = std::max({brightest, qRed(frame.pixel(x, y)), qGreen(frame.pixel(x, y)),
                                      qBlue(frame.pixel(x, y))});
        // A picture with neither mark is only required to have a frame; how bright it comes out is
        // left open.
        if (pictures[i].damaged) {
            EXPECT_LT(brightest, 24);
        } else if (pictures[i].whole) {
            EXPECT_GT(brightest, 200);
        }
    }
}

// Photos of 108 and 200 megapixels, and one of 45 saved progressive with
// colour at full size (260 MB of coefficients held while it decodes), are
// exported as pictures, each decoded reduced to what the frame needs; the
// peak memory is printed.
TEST(ExportWizard, LargePhotosAreExportedDecodedAtTheSizeTheFrameNeeds)
{
    World world;
    modeltest::SlideshowFixture fx;
    CLVSlideshow* show = addShow(world, fx, "Large");
    modeltest::LargeJpegCoding progressive;
    progressive.progressive = progressive.fullChroma = progressive.shaded = true;
    // The sizes multiply out to 108.0, 199.8 and 45.4 million pixels. Only the last one uses the
    // progressive coding set up above.
    const struct {
        const char* name;
        int width, height;
        modeltest::LargeJpegCoding coding;
    } photos[] = {{"phone-108mp.jpg", 12000, 9000, {}},
                  {"phone-200mp.jpg", 16320, 12240, {}},
                  {"progressive-444-45mp.jpg", 8256, 5504, progressive}};
    for (const auto& p : photos) {
        const std::string path = fx.folder + "/" + p.name;
        ASSERT_TRUE(modeltest::writeLargeJpeg(path, p.width, p.height, p.coding));
        addPictureFile(fx.library, p.name, path, p.name);
        show->addSlide(fx.pictureSlide(p.name, 1000), LV_TRACK_VIDEO);
    }
    const std::string folder = zido::test::makeTempFolder("large-photos");
    // Done after the photos are written, so that the memory used to make them does not count
    // towards the export's peak.
    ASSERT_TRUE(modeltest::resetPeakMemory());
    const long peakBefore = modeltest::peakMegabytes();
    const QString said = exportThroughTheWizard(world, folder);
    std::printf("export of a 108 MP and a 200 MP JPEG and a 45 MP progressive 4:4:4 one: peak memory %ld MB, %ld MB "
                "above the start\n",
                modeltest::peakMegabytes(), modeltest::peakMegabytes() - peakBefore);
    // About 340 MB (the progressive photo's 260 MB of coefficients among it) beside a loaded
    // machine; a whole 200 MP picture alone is 800 MB.
    EXPECT_LT(modeltest::peakMegabytes() - peakBefore, 600);
    EXPECT_NE(said.indexOf("saved"), -1) << said.toStdString();
    EXPECT_EQ(said.indexOf("could not be read"), -1) << said.toStdString();
    const convfix::MediaInfo media = convfix::readMedia(folder + "/Large.mp4", {0.5, 1.5, 2.5});
    ASSERT_TRUE(media.ok) << media.error;
    ASSERT_EQ(media.shownAt.size(), 3u);
    for (const QImage& frame : media.shownAt) {
        ASSERT_FALSE(frame.isNull());
        // The photo's green bands, not a black slide.
        EXPECT_GT(qGreen(frame.pixel(frame.width() / 2, frame.height() / 4)), 80);
    }
}

} // namespace
