/*
 * Drives the DVD wizard through its own handlers and checks the resulting pages, sheets, task
 * settings and drive use. A typical test builds a Wizard fixture, shows the output page, puts a
 * scripted medium in the drive, calls OK, and then feeds in the task events a real run would
 * report. The fixture's counters (starts, stops, grabs, releases, erases) show what the wizard
 * asked for, and the alerts on the sheet or its parent window show what the user was told. Order
 * matters: paths, names and the medium must be in place before OK, which reads them. A few tests
 * change the clock, the URL opener or stored defaults, which outlive a fixture, and put them back
 * at the end.
 */
#include "WizardTestSupport.h"

#include "COVCreateTaskImp.h"
#include "COVMenuControl.h"
#include "CPressora.h"
#include "LVThumbnailSetControl.h"
#include "LVResourceSupport.h"
#include "ZKLevelIndicator.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVCodecs/COVDVDMuxerContext.h>
#include <OVCoreLib/OVClock.h>
#include <OVDVDAuthor/OVDVDAuthor.h>
#include <OVUI/OVOpener.h>
#include <OVUITestSupport.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

using wizardtest::Wizard;

namespace {

// Builds a medium that is present in the drive. An empty drive is expressed with a default
// DiscoraMedium instead, as the disc check test does for its row without a profile.
DiscoraMedium disc(const char* profile, bool blank, bool erasable, int64_t freeBytes)
{
    DiscoraMedium m;
    m.present = true;
    m.profile = profile;
    m.blank = blank;
    m.erasable = erasable;
    m.freeBytes = freeBytes;
    return m;
}

// The space the DVD takes: the project's titles plus the designer's menus. It is read from the
// live wizard, so a test can place a disc exactly at the limit, or one byte below it, without
// knowing any absolute size.
int64_t needed(Wizard& w)
{
    return w.project.manager.getCreateDVDFileSize() + static_cast<int64_t>(w.wizard->menuControl()->getMenuSize());
}

// Gives the alert's text only when exactly one alert is open on the widget. Otherwise it returns a
// marker such as "<0 alerts>" or "<2 alerts>", so a failed comparison tells how many there were,
// and a test can expect the marker itself when no alert should appear.
QString onlyAlertText(Wizard& w, QWidget* on)
{
    const auto list = w.alerts(on);
    return list.size() == 1 ? list.front()->text() : QStringLiteral("<%1 alerts>").arg(list.size());
}

// Looks the text up the same way for every expectation, so the tests compare keys and do not break
// when the wording of a message changes.
QString key(const char* k)
{
    return QString::fromUtf8(OVLocalizedString(k));
}

// OK on the output page with a written, erasable disc in the drive: the
// wizard asks whether to erase it.
void okOnAWrittenDisc(Wizard& w)
{
    // The output page comes first because the drive is held only while the burn settings show. The
    // disc has exactly the space needed, so its old content is what stands between OK and a start.
    w.showOutputPage();
    w.insert(disc("DVD-R sequential recording", false, true, needed(w)));
    w.wizard->OK();
    ovtest::processEvents();
}

// A DVD-folder run into folder, from OK to its end's sheet answered.
void endAFolderRun(Wizard& w, const QString& folder)
{
    // The folder is set before OK, which takes it for the run. The completion event then ends the
    // run, and the sheet it raises on the parent window has to be answered before the wizard is
    // used again.
    w.showOutputPage();
    w.wizard->dvdFolderPathButton()->setText(folder);
    w.wizard->dvdFolder();
    w.wizard->OK();
    w.event(OV_TASK_DVD_AUTHOR, OV_DVDAUTHOR_COMPLETE, 100);
    w.answerAlerts(w.window.get());
}

} // namespace

// Builds the control on a worker thread, where Qt allows no widgets, and checks that widgets and
// designer appear only once the queued step has run on the main thread.
TEST(DVDWizardConstruction, NoWidgetOffTheMainThreadAndForwardersWaitForTheDesigner)
{
    dvdtest::Project project(5, 2.0);
    DVDCreatorControl* made = nullptr;
    // Counted before the worker starts, so a widget made by the constructor or by one of the
    // forwarders would show up as a difference.
    const int before = QApplication::allWidgets().size();
    std::thread([&] {
        made = new DVDCreatorControl(&project.manager);
        // Before the main-thread step the forwarders do nothing.
        made->addZORObject(2);
        made->deleteZORObject(0);
        made->deleteZORObject(0, 1);
        made->updateZORTitle("x", 0);
        made->resetMenuTempLate();
        // A QObject can only be pushed to another thread from the thread it lives in, so the move
        // has to be the worker's last act. Without it, the step queued below would not be
        // delivered by the main thread's event loop.
        made->moveToThread(QCoreApplication::instance()->thread());
    }).join();
    // Taken over only after join, when the worker is finished with the pointer and the object
    // belongs to the main thread, where it is also destroyed.
    std::unique_ptr<DVDCreatorControl> wizard(made);
    EXPECT_EQ(QApplication::allWidgets().size(), before);
    EXPECT_FALSE(wizard->hasDesigner());
    // Only queues the step; the designer and the sheet exist after the event loop has run, hence
    // processEvents before the checks.
    wizard->queueMainThreadStep();
    ovtest::processEvents();
    ASSERT_TRUE(wizard->hasDesigner());
    EXPECT_NE(wizard->sheet(), nullptr);
}

TEST(DVDWizardConstruction, AddedSlideshowsBecomeTheLastTitles)
{
    Wizard w(3);
    COVMenuControl* designer = w.wizard->menuControl();
    // Adds up the title buttons over all menu pages. With six frames per page both 3 and 5 titles
    // would fit on one page, but the sum holds for any spread.
    auto titles = [&] {
        int n = 0;
        for (int p = 0; p < designer->getMenuCount(); ++p)
            n += designer->getBtnCount(p, 0);
        return n;
    };
    ASSERT_EQ(titles(), 3);
    for (int i = 3; i < 5; ++i) {
        // The pointer goes to the project's manager and is not deleted here.
        auto* show = new CLVSlideshow;
        show->setName(("Show " + std::to_string(i)).c_str());
        w.project.manager.addSlideshow(show);
    }
    // The project gets its slideshows first and the designer is told afterwards how many were
    // added. The argument is that count: 3 titles plus 2 make the 5 expected below.
    w.wizard->addZORObject(2);
    EXPECT_EQ(titles(), 5);
}

// Covers the path where loadDVDCreatorView, and not the queued step, is what first needs the
// designer.
TEST(DVDWizardConstruction, ShownBeforeItsMainThreadStepTheDesignerHasEveryShow)
{
    // The shell leaves the designer until the wizard is first shown: shows
    // added before then must still become titles.
    dvdtest::Project project(3, 2.0);
    DVDCreatorControl* made = nullptr;
    std::thread([&] {
        made = new DVDCreatorControl(&project.manager);
        made->moveToThread(QCoreApplication::instance()->thread());
    }).join();
    std::unique_ptr<DVDCreatorControl> wizard(made);
    for (int i = 3; i < 5; ++i) {
        auto* show = new CLVSlideshow;
        show->setName(("Show " + std::to_string(i)).c_str());
        project.manager.addSlideshow(show);
    }
    // Without a designer this call has no effect, so the two new slideshows are not remembered
    // here. The designer has to find all five in the project when it is built.
    wizard->addZORObject(2);
    ASSERT_FALSE(wizard->hasDesigner());
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // Called without queueMainThreadStep before it: showing the wizard must itself bring the
    // designer into being.
    wizard->loadDVDCreatorView(&project.manager, &window);
    ovtest::processEvents();
    ASSERT_TRUE(wizard->hasDesigner());
    // A busy cursor set while the designer was being built must be gone once the wizard shows.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    COVMenuControl* designer = wizard->menuControl();
    int titles = 0;
    for (int p = 0; p < designer->getMenuCount(); ++p)
        titles += designer->getBtnCount(p, 0);
    EXPECT_EQ(titles, 5);
    EXPECT_TRUE(wizard->sheet()->isVisible());
    // Locals are destroyed in reverse order, so the window would go before the wizard whose sheet
    // was shown on it. The explicit reset makes the wizard go first.
    wizard.reset();
}

// Sizes are shown in units of 1048576 bytes with one decimal, rounded and not cut off: 1048575
// bytes are 0.999999 units and read "1.0M", while 1023 bytes read "0.0M".
TEST(DVDWizardSettings, FormatFileSize)
{
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0.0M"}, {1023, "0.0M"}, {1048575, "1.0M"}, {1048576, "1.0M"}, {1572864, "1.5M"}, {4697620480LL, "4480.0M"}};
    for (const auto& c : cases)
        EXPECT_EQ(DVDCreatorControl::formatFileSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// The warning and critical marks sit at 60 and 80 percent of the disc's capacity. For the first
// type, 0.6 x 4697620480 = 2818572288 and 0.8 x 4697620480 = 3758096384; the second type keeps the
// same shares of 8912896000.
TEST(DVDWizardSettings, DiscTypeMovesTheBarThresholdsAndRewritesTheTotal)
{
    Wizard w(3);
    w.showOutputPage();
    ZKLevelIndicator* bar = w.wizard->usageBar();
    EXPECT_EQ(bar->maxValue(), 4697620480.0);
    EXPECT_EQ(bar->warningValue(), 2818572288.0);
    EXPECT_EQ(bar->criticalValue(), 3758096384.0);
    // The bar shows the same sum of titles and menus that the disc check compares with the free
    // space, so both must stay based on one calculation.
    EXPECT_EQ(bar->doubleValue(), static_cast<double>(needed(w)));
    EXPECT_TRUE(w.wizard->totalSizeLabel()->text().endsWith(QStringLiteral(")/Total Storage(4.7G)")));
    EXPECT_TRUE(w.wizard->totalSizeLabel()->text().contains(DVDCreatorControl::formatFileSize(needed(w))));
    w.wizard->discTypeBox()->setCurrentIndex(1);
    // The handler is called directly after the row is set, so bar and label are checked against
    // the new type at a defined point.
    w.wizard->changeDiscType();
    EXPECT_EQ(bar->maxValue(), 8912896000.0);
    EXPECT_EQ(bar->warningValue(), 5347737600.0);
    EXPECT_EQ(bar->criticalValue(), 7130316800.0);
    EXPECT_TRUE(w.wizard->totalSizeLabel()->text().endsWith(QStringLiteral(")/Total Storage(8.5G)")));
}

TEST(DVDWizardSettings, DriveBox)
{
    {
        // With no drive the box still has one row, a placeholder. Its count is therefore 1 and not
        // 0, and showing the output page must not try to take that row as a drive.
        Wizard w(1, 0);
        ASSERT_EQ(w.wizard->driveBox()->count(), 1);
        EXPECT_EQ(w.wizard->driveBox()->currentText(), QStringLiteral("No Available Burner"));
        w.showOutputPage();
        EXPECT_TRUE(w.drive->grabbed.empty());
    }
    {
        // With two drives the first is preselected, and showing the output page takes that one
        // alone.
        Wizard w(1, 2);
        EXPECT_EQ(w.wizard->driveBox()->count(), 2);
        EXPECT_EQ(w.wizard->driveBox()->currentIndex(), 0);
        w.showOutputPage();
        ASSERT_EQ(w.drive->grabbed.size(), 1u);
        EXPECT_EQ(w.drive->grabbed.front(), "scripted:0");
    }
}

// A drive held by the program cannot be ejected or mounted from the desktop:
// it is held only while the burn settings show, its tray is never closed,
// and its medium is asked for only then.
TEST(DVDWizardSettings, DriveIsHeldOnlyWhileTheBurnSettingsShow)
{
    // Switches to the manual clock for the life of the test and back in the destructor, so the
    // clock is restored even when an assertion leaves early. Declared before the wizard, it also
    // outlives it.
    struct ManualClock {
        ManualClock() { OVClock::setManual(true); }
        ~ManualClock() { OVClock::setManual(false); }
    } clock;
    Wizard w(1, 2);
    // Returns how often the medium was read during ten simulated seconds, in five steps of 2000
    // ms. Events are processed after each step so that timers that fell due can run before the
    // clock moves on.
    auto polls = [&] {
        const int before = w.drive->mediumReads;
        for (int i = 0; i < 5; ++i) {
            OVClock::advanceMs(2000);
            ovtest::processEvents();
        }
        return w.drive->mediumReads - before;
    };
    // The grabs and releases are running totals since the start of the test, not counts for the
    // single step.
    struct Step {
        const char* name;
        std::function<void()> act;
        size_t grabs;
        int releases;
        bool polled;
    };
    // The rows run in order on one wizard, each starting from the state the row before left. In
    // every polled row the grabs exceed the releases by one, and in the others they are equal:
    // "burn kind again" has 2 and 1, "back to the first page" 2 and 2. A new row in the middle
    // shifts the totals of those after it.
    const Step steps[] = {
        {"start-up", [] {}, 0, 0, false},
        {"first page", [&] { w.wizard->loadDVDCreatorView(&w.project.manager, w.window.get()); }, 0, 0, false},
        {"burn settings", [&] { w.wizard->next(); }, 1, 0, true},
        {"image kind", [&] { w.wizard->isoSetting(); }, 1, 1, false},
        {"burn kind again", [&] { w.wizard->dvdSetting(); }, 2, 1, true},
        {"back to the first page", [&] { w.wizard->previous(); }, 2, 2, false},
        {"burn settings again", [&] { w.wizard->next(); }, 3, 2, true},
        {"closed", [&] { w.wizard->windowClose(); }, 3, 3, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ovtest::processEvents();
        EXPECT_EQ(w.drive->grabbed.size(), step.grabs);
        EXPECT_EQ(w.drive->releases, step.releases);
        // Only whether there were reads is compared, not their number, so the polling interval may
        // change as long as at least one read falls into the ten seconds.
        EXPECT_EQ(polls() > 0, step.polled);
    }
    EXPECT_EQ(w.drive->loads, 0);
}

TEST(DVDWizardSettings, FolderDefaultsPerButton)
{
    // Both defaults are set up before the wizard is built, one missing and one present, so the two
    // buttons show the fallback and the stored path side by side.
    LVUserDefaultRemoveValue("lv_outdvdfolder_path", nullptr);
    LVUserDefaultSetValue("lv_outiso_path", "/tmp/isos", nullptr);
    Wizard w(1);
    EXPECT_EQ(w.wizard->isoPathButton()->text(), QStringLiteral("/tmp/isos"));
    EXPECT_EQ(w.wizard->dvdFolderPathButton()->text(),
              QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectory()));
    // Stored defaults outlive the fixture; left in place, this path would appear in wizards built
    // by later tests.
    LVUserDefaultRemoveValue("lv_outiso_path", nullptr);
}

TEST(DVDWizardSettings, ShowingAgainAfterAFolderRunStartsAtPageZeroWithTheBurnKind)
{
    Wizard w(2);
    QTemporaryDir out;
    // The run leaves the folder kind chosen, which makes the return to the burn kind below a real
    // change.
    endAFolderRun(w, out.path());
    EXPECT_EQ(w.starts, 1);
    w.wizard->resetWindow();
    w.wizard->loadDVDCreatorView(&w.project.manager, w.window.get());
    EXPECT_EQ(w.wizard->currentPage(), 0);
    EXPECT_EQ(w.wizard->outputKind(), 0);
    // The task keeps its own author type beside the wizard's output kind. Both are checked,
    // because a page showing "burn" over a task still set to write a folder would start the wrong
    // run.
    EXPECT_EQ(w.wizard->task()->getAuhtorType(), OV_AUTHOR_BURN);
}

// The Done button is looked at after a finished run, when the wizard is shown again and moved on
// to the output page.
TEST(DVDWizardSettings, AfterARunDoneSitsBesidePreviousNotOverIt)
{
    Wizard w(2);
    QTemporaryDir out;
    endAFolderRun(w, out.path());
    w.wizard->resetWindow();
    w.wizard->loadDVDCreatorView(&w.project.manager, w.window.get());
    w.wizard->next();
    ovtest::processEvents();
    QDialog* sheet = w.wizard->sheet();
    auto* done = sheet->findChild<QPushButton*>(QStringLiteral("DVDCompleteButton"));
    auto* previous = sheet->findChild<QPushButton*>(QStringLiteral("DVDPreviousButton"));
    ASSERT_TRUE(done && previous);
    ASSERT_TRUE(done->isVisible());
    // Both rectangles are brought into the sheet's coordinates, so they compare correctly even if
    // the buttons have different parents.
    const QRect doneAt(done->mapTo(sheet, QPoint()), done->size());
    const QRect previousAt(previous->mapTo(sheet, QPoint()), previous->size());
    EXPECT_FALSE(doneAt.intersects(previousAt));
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A button at 100
    // with width 80 has right() 179; a neighbour starting at 187 gives 187 - 179 - 1 = 7 free
    // pixels.
    EXPECT_EQ(previousAt.left() - doneAt.right() - 1, 7);
    EXPECT_GE(doneAt.left(), 0);
    EXPECT_EQ(doneAt.top(), previousAt.top());
}

TEST(DVDWizardRun, DiscChecksBeforeABurn)
{
    // Each row describes one disc and one of three outcomes: a message, the erase question, or a
    // start when message is null and eraseQuestion is false. The first two rows fix the limit: one
    // byte less than needed is refused, exactly enough is accepted. The last row overrides the
    // default for writable, so that medium and drive match.
    struct Case {
        const char* name;
        const char* profile; // null: no disc
        bool blank, erasable;
        int64_t freeDelta; // free bytes relative to what the DVD needs
        const char* message; // null: the run starts
        bool eraseQuestion;
        const char* writable = "DVD-R sequential recording"; // what the drive can write
    } cases[] = {
        {"one byte short", "DVD-R sequential recording", true, false, -1, "LV_D_TP_DISC_IS_INSUFFICIENT", false},
        {"exactly enough", "DVD-R sequential recording", true, false, 0, nullptr, false},
        {"no disc", nullptr, false, false, 0, "LV_D_TP_NO_BLANK_DISC", false},
        {"a CD", "CD-R", true, false, 0, "LV_D_TP_NO_DVD_DETECTED", false},
        {"drive cannot write it", "DVD+R DL", true, false, 0, "LV_D_TP_CANNOT_BURNT", false},
        {"rewritable with data", "DVD-R sequential recording", false, true, 0, nullptr, true},
        {"not erasable", "DVD-R sequential recording", false, false, 0, "LV_D_TP_INSERT_REWRITABLE_DISC", false},
        {"a pseudo drive's empty file", "stdio file", true, false, 0, nullptr, false, "stdio file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w(2);
        // Set before the output page takes the drive, so the wizard never sees the drive with
        // another write ability.
        w.drive->writable = c.writable;
        w.showOutputPage();
        // The free space can only be worked out here, since the needed size depends on the wizard
        // just built; the table therefore holds only the difference.
        if (c.profile)
            w.insert(disc(c.profile, c.blank, c.erasable, needed(w) + c.freeDelta));
        else
            w.insert(DiscoraMedium{});
        w.wizard->OK();
        ovtest::processEvents();
        // A refusal leaves the user on the output page, page 1, able to change the disc and press
        // OK again. The erase question also starts nothing and keeps the output page showing,
        // while a start moves on to the progress page, page 2.
        if (c.message) {
            EXPECT_EQ(onlyAlertText(w, w.wizard->sheet()), key(c.message));
            EXPECT_EQ(w.starts, 0);
            EXPECT_EQ(w.wizard->currentPage(), 1);
        } else if (c.eraseQuestion) {
            EXPECT_EQ(w.starts, 0);
            EXPECT_TRUE(w.wizard->outputPage()->isVisible());
            EXPECT_FALSE(w.wizard->progressPage()->isVisible());
            EXPECT_TRUE(w.wizard->eraseQuestion()->isVisible());
        } else {
            EXPECT_TRUE(w.alerts(w.wizard->sheet()).empty());
            EXPECT_EQ(w.starts, 1);
            EXPECT_EQ(w.wizard->currentPage(), 2);
        }
    }
}

// Compares each box's shown row with what the task and its muxer context hold after OK, both for
// untouched boxes and for rows set by code.
TEST(DVDWizardRun, TheTaskStartsWithWhatTheBoxesShow)
{
    // Nobody picks a row: the task must still get the rows shown.
    struct Case {
        const char* name;
        const char* language; // shown, set without the user's pick; null: as the wizard opens
        int norm;             // -1: as the wizard opens
    } cases[] = {
        {"as the wizard opens", nullptr, -1},
        {"shown French and PAL", "fr", OV_NORM_PAL},
    };
    QTemporaryDir out;
    COVDVDLanguage* languages = COVDVDLanguage::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w(2);
        w.showOutputPage();
        auto* languageBox = w.wizard->sheet()->findChild<QComboBox*>(QStringLiteral("DVDLanguageBox"));
        auto* standardBox = w.wizard->sheet()->findChild<QComboBox*>(QStringLiteral("DVDTVStandardBox"));
        ASSERT_NE(languageBox, nullptr);
        ASSERT_NE(standardBox, nullptr);
        // The language is searched by code in the language list, and the row found there is used
        // as the row of the box, so the two must have the same order.
        if (c.language)
            for (int row = 0; row < languages->getLanguageCount(); ++row)
                if (std::strcmp(languages->getLanguageCode(row), c.language) == 0)
                    languageBox->setCurrentIndex(row);
        if (c.norm >= 0)
            w.wizard->setTVStandard(c.norm);
        // Each case gets a folder name of its own that does not exist yet, so no question about
        // replacing an earlier DVD comes between OK and the start.
        w.wizard->dvdFolderPathButton()->setText(out.path() + QStringLiteral("/") + QString::fromLatin1(c.name));
        w.wizard->dvdFolder();
        w.wizard->OK();
        ASSERT_EQ(w.starts, 1);
        const int shownRow = languageBox->currentIndex();
        EXPECT_EQ(languageBox->currentText(), c.language ? QStringLiteral("French") : QStringLiteral("English"));
        EXPECT_EQ(w.wizard->task()->getLangeuageItem(), shownRow);
        EXPECT_EQ(w.wizard->task()->getTVStandIndex(), standardBox->currentIndex());
        // The box's row is compared directly with the muxer's norm, and further down with its
        // aspect. Row order and code values must therefore agree; sorting the rows differently
        // would hand the muxer another norm than the one shown.
        EXPECT_EQ(w.wizard->task()->getDVDMuxerContext()->getUsedNorm(), standardBox->currentIndex());
        auto* ratioBox = w.wizard->sheet()->findChild<QComboBox*>(QStringLiteral("DVDAspectBox"));
        ASSERT_NE(ratioBox, nullptr);
        EXPECT_EQ(w.wizard->task()->getFilmRatioIndex(), ratioBox->currentIndex());
        EXPECT_EQ(w.wizard->task()->getDVDMuxerContext()->getUsedPixAspect(), ratioBox->currentIndex());
    }
}

// Follows the whole erase: question, progress sheet, success sheet, and then a new OK by the user
// for the burn.
TEST(DVDWizardRun, EraseThenASecondOKStarts)
{
    Wizard w(2);
    okOnAWrittenDisc(w);
    ASSERT_TRUE(w.wizard->eraseQuestion()->isVisible());
    w.wizard->OKEraseBtn();
    ovtest::processEvents();
    EXPECT_FALSE(w.wizard->eraseQuestion()->isVisible());
    EXPECT_TRUE(w.wizard->eraseProgress()->isVisible());
    // Waits for the scripted drive to count the erase before any result is reported, so the events
    // below cannot overtake the request.
    EXPECT_TRUE(ovtest::waitUntil([&] { return w.drive->erases == 1; }, 30000));
    w.event(OV_TASK_DISC_ERASE, DISCORA_PROGRESS, 50);
    // The value of the finished event carries the result: 1 stands for success here, as 0 stands
    // for failure in the burn failure test.
    w.event(OV_TASK_DISC_ERASE, DISCORA_FINISHED, 1);
    EXPECT_FALSE(w.wizard->eraseProgress()->isVisible());
    const auto done = w.alerts(w.wizard->sheet());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.front()->windowTitle(), key("LV_D_TP_ERASE_SUCCESS"));
    w.answerAlerts(w.wizard->sheet());
    // After the erase the drive reports a blank disc with exactly the space needed, so the second
    // OK passes the check that raised the question the first time.
    w.insert(disc("DVD-R sequential recording", true, true, needed(w)));
    w.wizard->OK();
    EXPECT_EQ(w.starts, 1);
    EXPECT_EQ(w.wizard->currentPage(), 2);
}

// The burner refuses the erase at once (here: its drive was let go): the
// progress sheet does not wait for an end that never comes.
TEST(DVDWizardRun, AnEraseRefusedAtOnceEndsAsAFailedErase)
{
    Wizard w(2);
    okOnAWrittenDisc(w);
    ASSERT_TRUE(w.wizard->eraseQuestion()->isVisible());
    // Let go after the question is up but before it is confirmed, so the refusal comes from the
    // erase call itself and not from the disc check in OK.
    w.burner->releaseDevice();
    w.wizard->OKEraseBtn();
    ovtest::processEvents();
    EXPECT_FALSE(w.wizard->eraseProgress()->isVisible());
    // The failure is looked for on the parent window, unlike the success of an erase, which is
    // reported on the wizard's sheet.
    const auto failed = w.alerts(w.window.get());
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed.front()->windowTitle(), key("LV_D_TP_ERASE_FAILED"));
    EXPECT_NE(failed.front()->text().indexOf(QStringLiteral("no drive is selected")), -1) << failed.front()->text().toStdString();
    EXPECT_EQ(w.drive->erases, 0);
}

TEST(DVDWizardRun, EndsOfTheRunAndTheirSheets)
{
    QList<QUrl> opened;
    // Records the URLs in place of opening a file manager; returning true reports them as handled.
    // The function refers to the local list, so it must not stay installed after the test.
    OVSetURLOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    QTemporaryDir out;
    // kind is 1 for a DVD folder and 2 for an image. value travels in the event's percent: a real
    // percentage for authoring, a result code for the image's finished action. opens marks the
    // successful ends, which also decides the icon expected below.
    struct Case {
        const char* name;
        int kind;
        int type, action, value;
        const char* message; // on the parent window; null: none
        bool opens;
    } cases[] = {
        {"folder written", 1, OV_TASK_DVD_AUTHOR, OV_DVDAUTHOR_COMPLETE, 100, "LV_D_TP_DVD_FOLDER_CREATED", true},
        {"image written", 2, OV_TASK_ISO, PRESSORA_ACTION_FINISHED, PRESSORA_SUCCESS, "LV_D_TP_ISO_CREATE_SUCCESS",
         true},
        {"image failed", 2, OV_TASK_ISO, PRESSORA_ACTION_FINISHED, PRESSORA_FAILURE, "LV_D_TP_ISO_CREATE_FAILED",
         false},
        {"image cancelled", 2, OV_TASK_ISO, PRESSORA_ACTION_FINISHED, PRESSORA_CANCELLED, nullptr, false},
        {"authoring failed", 1, OV_TASK_DVD_AUTHOR, OV_DVDAUTHOR_FAILED, 0, "LV_D_TP_CREATE_FAILED", false},
        {"faulty input", 2, OV_TASK_DVD_AUTHOR, OV_DVDAUTHOR_FAULTY_INPUT, 0, "LV_D_TP_MPGFILE_ERR", false},
        {"title conversion failed", 1, OV_TASK_SLIDESHOW, OV_ACTION_FAILED, 0, "LV_D_TP_CONVERT_FAILED", false},
        {"page conversion failed", 2, OV_TASK_MENU, OV_ACTION_FAILED, 0, "LV_D_TP_CONVERT_FAILED", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        Wizard w(2);
        w.showOutputPage();
        // Both paths are set whatever the kind, so that the folder opened afterwards is the same
        // for each successful case.
        w.wizard->dvdFolderPathButton()->setText(out.path());
        w.wizard->isoPathButton()->setText(out.path());
        c.kind == 1 ? w.wizard->dvdFolder() : w.wizard->isoSetting();
        w.wizard->OK();
        ASSERT_EQ(w.starts, 1);
        ASSERT_TRUE(w.wizard->isRunning());
        w.event(c.type, c.action, c.value);
        // By the time the alert is up, the run is over and the sheet is hidden. That is why the
        // messages are looked for on the parent window.
        EXPECT_FALSE(w.wizard->isRunning());
        EXPECT_FALSE(w.wizard->sheet()->isVisible());
        EXPECT_GE(w.stops, 1);
        EXPECT_GE(w.targetCalls, 1);
        // A cancelled run ends silently: the user asked for it, so the marker for zero alerts is
        // the expected value.
        EXPECT_EQ(onlyAlertText(w, w.window.get()), c.message ? key(c.message) : QStringLiteral("<0 alerts>"));
        // Success reads as information; failures keep the warning.
        if (c.message && w.alerts(w.window.get()).size() == 1) {
            EXPECT_EQ(w.alerts(w.window.get()).front()->icon(),
                      c.opens ? QMessageBox::Information : QMessageBox::Warning);
        }
        // The opened URLs are checked only after the sheet has been answered.
        w.answerAlerts(w.window.get());
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1);
            // For an image, too, the folder that holds it is opened and not the image file.
            EXPECT_EQ(opened.front(), QUrl::fromLocalFile(out.path()));
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
    }
    // Removes the recording function before the list it writes to goes out of scope.
    OVSetURLOpener({});
}

TEST(DVDWizardRun, BurnFailureShowsTheBurnersTextAndLeavesNoRun)
{
    Wizard w(2);
    w.showOutputPage();
    w.insert(disc("DVD-R sequential recording", true, false, needed(w)));
    w.wizard->OK();
    ASSERT_EQ(w.starts, 1);
    // The burner's text is set before the finished event, because the wizard takes the message
    // from the burner while it handles that event.
    w.burner->setErroInf("The drive refused the disc");
    w.event(OV_TASK_DISC_BURN, DISCORA_PROGRESS, 40);
    w.event(OV_TASK_DISC_BURN, DISCORA_FINISHED, 0);
    EXPECT_FALSE(w.wizard->isRunning());
    const auto list = w.alerts(w.window.get());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->text(), QStringLiteral("The drive refused the disc"));
    EXPECT_GE(w.stops, 2);
}

TEST(DVDWizardRun, EventsOfAnEarlierRunAndDriveEventsOutsideTheBurnKindChangeNothing)
{
    Wizard w(2);
    QTemporaryDir out;
    w.showOutputPage();
    w.wizard->isoPathButton()->setText(out.path());
    w.wizard->isoSetting();
    w.wizard->OK();
    // Ends the first run by cancelling, which raises no sheet, so the wizard can be shown again at
    // once for a second run.
    w.event(OV_TASK_ISO, PRESSORA_ACTION_FINISHED, PRESSORA_CANCELLED);
    w.wizard->loadDVDCreatorView(&w.project.manager, w.window.get());
    w.wizard->next();
    w.wizard->isoSetting();
    w.wizard->OK();
    ASSERT_EQ(w.starts, 2);
    // The first run has already caused stops, so the late event is measured against the count at
    // this point and not against zero.
    const int stops = w.stops;
    DVDTaskEvent late;
    // The event is the same as the one that ended the first run; only its run id, one below the
    // current one, tells the wizard to drop it. It goes straight to statusChangeNotification so
    // that the test controls that id.
    late.runId = w.wizard->runId() - 1;
    late.type = OV_TASK_ISO;
    late.action = PRESSORA_ACTION_FINISHED;
    late.percent = PRESSORA_CANCELLED;
    w.wizard->statusChangeNotification(late);
    ovtest::processEvents();
    EXPECT_TRUE(w.wizard->isRunning());
    EXPECT_TRUE(w.wizard->sheet()->isVisible());
    EXPECT_EQ(w.stops, stops);

    // A drive event while the image kind is chosen runs no disc check.
    w.insert(disc("CD-R", true, false, 0));
    // The CD in the drive would draw a message if the burn kind were chosen, so an empty message
    // shows that the check did not run at all.
    w.event(OV_TASK_DRIVE_STATUS, DISCORA_STARTED);
    EXPECT_TRUE(w.wizard->lastDiscMessage().isEmpty());
}

TEST(DVDWizardRun, RefusalsBeforeTheStart)
{
    QTemporaryDir out;
    {
        Wizard w(1);
        w.showOutputPage();
        w.wizard->isoPathButton()->setText(out.path());
        w.wizard->isoSetting();
        // With its "../" the name would place the image outside the chosen folder, so it has to be
        // refused before anything starts.
        w.wizard->isoNameField()->setText(QStringLiteral("../escape"));
        w.wizard->OK();
        EXPECT_EQ(onlyAlertText(w, w.wizard->sheet()), key("LV_D_TP_ISO_NAME_INVALID"));
        EXPECT_EQ(w.starts, 0);
    }
    // A blank disc that fits is in the drive: only the name stops the burn.
    // A disc name holds 32 bytes; "\u00fc" takes two, "\u590f" three.
    const struct {
        // The length limit counts UTF-8 bytes and not letters. That is why 17 letters of two bytes
        // fail while 32 plain letters pass; a name of blanks alone counts as empty.
        QString name;
        const char* refusal; // null: the burn starts
    } discNames[] = {
        {QStringLiteral("  "), "LV_D_TP_DISC_NAME_EMPTY"},
        {QString(33, QLatin1Char('a')), "LV_D_TP_DISC_NAME_TOO_LONG"},
        {QString(32, QLatin1Char('a')), nullptr},
        {QString(17, QChar(0xfc)), "LV_D_TP_DISC_NAME_TOO_LONG"}, // 17 letters, 34 bytes
        {QString(16, QChar(0xfc)), nullptr},
        {QString(11, QChar(0x590f)), "LV_D_TP_DISC_NAME_TOO_LONG"}, // 33 bytes
        {QStringLiteral("Sommerferien in \u00d6sterreich 2026"), nullptr}, // 32 bytes
    };
    for (const auto& c : discNames) {
        SCOPED_TRACE(c.name.toStdString());
        Wizard w(1);
        w.showOutputPage();
        // The disc passes every check with exactly the space needed, so a refusal can only come
        // from the name.
        w.insert(disc("DVD-R sequential recording", true, false, needed(w)));
        w.wizard->discNameField()->setText(c.name);
        w.wizard->OK();
        ovtest::processEvents();
        if (c.refusal) {
            EXPECT_EQ(onlyAlertText(w, w.wizard->sheet()), key(c.refusal));
            EXPECT_EQ(w.starts, 0);
            EXPECT_EQ(w.wizard->currentPage(), 1);
        } else {
            EXPECT_TRUE(w.alerts(w.wizard->sheet()).empty());
            EXPECT_EQ(w.starts, 1);
            ASSERT_NE(w.wizard->task()->getDiskName(), nullptr);
            // An accepted name must reach the task byte for byte, neither shortened nor converted
            // to another encoding.
            EXPECT_EQ(std::string(w.wizard->task()->getDiskName()), c.name.toStdString());
        }
    }
    {
        Wizard w(1);
        // One slideshow from the fixture and 99 added here make 100 titles, one more than the 99 a
        // DVD-Video disc can hold.
        for (int i = 1; i < 100; ++i)
            w.project.manager.addSlideshow(new CLVSlideshow);
        w.showOutputPage();
        w.wizard->dvdFolderPathButton()->setText(out.path() + QStringLiteral("/empty"));
        w.wizard->dvdFolder();
        w.wizard->OK();
        EXPECT_EQ(onlyAlertText(w, w.wizard->sheet()), key("LV_D_TP_TOO_MANY_TITLES"));
        EXPECT_EQ(w.starts, 0);
    }
}

TEST(DVDWizardPages, PageSizesKeepTheTopEdgeAndTheCentre)
{
    Wizard w(3);
    w.wizard->loadDVDCreatorView(&w.project.manager, w.window.get());
    ovtest::processEvents();
    QDialog* sheet = w.wizard->sheet();
    EXPECT_EQ(sheet->size(), QSize(1023, 568));
    // The first page's place on the screen is the reference for both later pages.
    const QRect first = sheet->geometry();
    // The renderings are saved for viewing; only sizes and positions are checked.
    ovtest::saveRendering(ovtest::renderWidget(sheet), "dvd-wizard-page0");
    w.wizard->next();
    EXPECT_EQ(sheet->size(), QSize(634, 429));
    EXPECT_EQ(sheet->geometry().top(), first.top());
    // One pixel of difference is allowed because the widths have different parity. If the first
    // page spans 0 to 1022, its centre is 511; a page of 634 placed at 194 ends at 827, and its
    // centre is 510 in whole numbers.
    EXPECT_LE(std::abs(sheet->geometry().center().x() - first.center().x()), 1);
    ovtest::saveRendering(ovtest::renderWidget(sheet), "dvd-wizard-page1-burn");
    w.wizard->dvdFolder();
    ovtest::saveRendering(ovtest::renderWidget(sheet), "dvd-wizard-page1-folder");
    w.wizard->isoSetting();
    ovtest::saveRendering(ovtest::renderWidget(sheet), "dvd-wizard-page1-iso");
    // Goes to the progress page directly, so its size can be checked without starting a run.
    w.wizard->updateWindowForPagerIndex(2);
    EXPECT_EQ(sheet->size(), QSize(511, 311));
    EXPECT_EQ(sheet->geometry().top(), first.top());
    ovtest::saveRendering(ovtest::renderWidget(sheet), "dvd-wizard-page2");
}

TEST(DVDWizardPages, ChangeThumbnailsOpensTheChooserOnTheWizard)
{
    Wizard w(3);
    w.wizard->loadDVDCreatorView(&w.project.manager, w.window.get());
    ovtest::processEvents();
    auto* button = w.wizard->sheet()->findChild<QPushButton*>(QStringLiteral("DVDThumbnailButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    ovtest::processEvents();
    ASSERT_NE(w.wizard->thumbnailChooser(), nullptr);
    bool shown = false;
    // Looks for any visible dialog below the sheet, which proves that the chooser belongs to the
    // wizard and not to another window.
    for (QDialog* d : w.wizard->sheet()->findChildren<QDialog*>())
        shown |= d->isVisible();
    EXPECT_TRUE(shown);
    // Closes the chooser through its own handler, so it is not left open when the fixture is taken
    // down.
    w.wizard->thumbnailChooser()->clickOk(nullptr);
    ovtest::processEvents();
}

TEST(DVDWizardNames, EveryControlHasANameAndTheUsersWord)
{
    Wizard w(2);
    w.showOutputPage();
    QDialog* sheet = w.wizard->sheet();
    // Only the kind rows are checked here; the designer has its own names' test.
    const std::pair<const char*, const char*> expected[] = {
        {"DVDNextButton", "LV_D_NEXT"},
        {"DVDThumbnailButton", "Change Thumbnails"},
        {"DVDCompleteButton", "LV_D_COMPLETE"},
        {"DVDBurnKindButton", "LV_D_KIND_BURN"},
        {"DVDFolderKindButton", "LV_D_KIND_FOLDER"},
        {"DVDIsoKindButton", "LV_D_KIND_ISO"},
        {"DVDDiscName", "Disc name"},
        {"DVDDriveBox", "Burner"},
        {"DVDDiscTypeBox", "Disc type"},
        {"DVDFolderPathButton", "Save to"},
        {"DVDIsoName", "Image name"},
        {"DVDIsoPathButton", "Save to"},
        {"DVDLanguageBox", "DVD language"},
        {"DVDTVStandardBox", "TV standard"},
        {"DVDTVStandardHelp", "LV_D_TV_STANDARD_BY_COUNTRY"},
        {"DVDAspectBox", "Aspect ratio"},
        {"DVDAudioBox", "Audio"},
        {"DVDPreviousButton", "LV_D_PREVIOUS"},
        {"DVDCancelButton", "LV_C_CANCEL"},
        {"DVDOKButton", "LV_C_OK"},
        {"DVDProgressCancel", "LV_C_CANCEL"},
        {"DVDEraseOK", "LV_D_ERASE"},
        {"DVDEraseCancel", "LV_C_CANCEL"},
    };
    for (const auto& [name, word] : expected) {
        SCOPED_TRACE(name);
        const QList<QWidget*> found = sheet->findChildren<QWidget*>(QString::fromLatin1(name));
        // Exactly one match is required: a missing control and a name used twice in the sheet both
        // fail here.
        ASSERT_EQ(found.size(), 1);
        // A strings key stands for its text; anything else is the text itself.
        const QString text = QString::fromLatin1(word).startsWith(QLatin1String("LV_")) ? key(word)
                                                                                        : QString::fromLatin1(word);
        EXPECT_EQ(found.front()->accessibleName(), text);
    }

    // Every control of the sheet, the embedded designer's too, is named.
    int controls = 0;
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        // A control is a button, a combo box or a line edit. Children of a combo box are left out,
        // since an editable one holds a line edit of its own that Qt creates and the wizard does
        // not name.
        const bool control = (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                              qobject_cast<QLineEdit*>(widget)) &&
                             !qobject_cast<QComboBox*>(widget->parentWidget());
        if (!control)
            continue;
        ++controls;
        EXPECT_FALSE(widget->objectName().isEmpty()) << widget->metaObject()->className();
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
    // Guards the loop above, which would pass without checking anything if the search found no
    // controls.
    EXPECT_GT(controls, 30);
}

// An earlier DVD folder or an image of the same name is replaced only after
// the user said so: Cancel (the default) keeps it and starts nothing.
TEST(DVDWizardRun, AnEarlierDvdOrImageIsReplacedOnlyAfterYes)
{
    QTemporaryDir out;
    // Sets up what earlier runs would leave in the folder: a VIDEO_TS directory for the folder
    // kind and a Disc.iso with known content for the image kind.
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("VIDEO_TS")));
    QFile earlier(out.path() + QStringLiteral("/Disc.iso"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier image");
    earlier.close();
    // Picks the kind and the target but does not press OK. The image name is given without its
    // ending, and the question must still name the file as "Disc.iso".
    auto choose = [](Wizard& w, bool iso, const QString& folder) {
        w.showOutputPage();
        if (iso) {
            w.wizard->isoPathButton()->setText(folder);
            w.wizard->isoSetting();
            w.wizard->isoNameField()->setText(QStringLiteral("Disc"));
        } else {
            w.wizard->dvdFolderPathButton()->setText(folder);
            w.wizard->dvdFolder();
        }
    };
    // Requires one open question whose default button is Cancel, so that pressing Enter cannot
    // replace anything, then clicks the button with the given label. It returns right after the
    // click, because the box may be closed by then, and reports a failure if no button matched.
    auto click = [](Wizard& w, const QString& label) {
        const auto boxes = w.alerts(w.wizard->sheet());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes.front()->defaultButton()->text(), key("LV_C_CANCEL"));
        for (QAbstractButton* b : boxes.front()->buttons())
            if (b->text() == label) {
                b->click();
                ovtest::processEvents();
                return;
            }
        ADD_FAILURE() << "no button " << label.toStdString();
    };
    for (bool iso : {false, true}) {
        SCOPED_TRACE(iso ? "image" : "folder");
        const QString question = iso ? key("LV_D_TP_REPLACE_ISO").arg(QStringLiteral("Disc.iso"))
                                     : key("LV_D_TP_REPLACE_DVD_FOLDER");
        Wizard w(1);
        choose(w, iso, out.path());
        w.wizard->OK();
        EXPECT_EQ(onlyAlertText(w, w.wizard->sheet()), question);
        click(w, key("LV_C_CANCEL"));
        EXPECT_EQ(w.starts, 0);
        EXPECT_EQ(w.wizard->currentPage(), 1);
        EXPECT_FALSE(w.wizard->isRunning());
        EXPECT_FALSE(w.wizard->task()->replaceExisting());

        // The question comes again on the second OK, so the earlier Cancel is not remembered as an
        // answer. Only Replace sets the task's flag and lets the run start.
        w.wizard->OK();
        click(w, key("LV_C_REPLACE"));
        EXPECT_EQ(w.starts, 1);
        EXPECT_EQ(w.wizard->currentPage(), 2);
        EXPECT_TRUE(w.wizard->task()->replaceExisting());
    }
    // Nothing to replace: no question, and a yes of an earlier run does not carry over.
    QTemporaryDir empty;
    for (bool iso : {false, true}) {
        SCOPED_TRACE(iso ? "empty image folder" : "empty DVD folder");
        Wizard w(1);
        // Puts the task in the state an earlier yes would leave. OK has to clear the flag when
        // there is nothing to replace, or a later run could overwrite without asking.
        w.wizard->task()->setReplaceExisting(true);
        choose(w, iso, empty.path());
        w.wizard->OK();
        EXPECT_TRUE(w.alerts(w.wizard->sheet()).empty());
        EXPECT_EQ(w.starts, 1);
        EXPECT_FALSE(w.wizard->task()->replaceExisting());
    }
    // The old image is still whole even after Replace was chosen: the wizard only passes the
    // permission to the task and does not remove the file itself.
    QFile kept(out.path() + QStringLiteral("/Disc.iso"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("an earlier image"));
}
