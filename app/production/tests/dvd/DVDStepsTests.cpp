// The DVD task with fake spumux and dvdauthor programs and converters that
// copy a ready DVD file: the button plan, failures, settings and stopping;
// and the designer's title bridge.
#include "COVCreateTaskImp.h"
#include "DVDMenuZORInfo.h"
#include "DVDTestSupport.h"

#include "CDiscora.h"
#include "CPressora.h"
#include "DvdFixture.h"
#include "LVThumbnailService.h"
#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVCoreLib/COVLocalizedStrings.h"
#include "OVCoreLib/OVMainThread.h"
#include "OVDVDAuthor/OVDVDAuthor.h"
#include "OVSpumux/OVSpumux.h"
#include "TestSupport.h"
#include "FolderListing.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using dvdtest::Box;
using dvdtest::Events;

namespace {

bool gone(const std::string& path)
{
    return !std::filesystem::exists(path);
}

// Sorted because a folder is listed in no fixed order, while the tests compare the result with a
// fixed list of names.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : zido::test::listFolder(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A task over a project and its designer, writing into a fresh save folder.
struct TaskRun {
    TaskRun(int slideshows, int norm, AuthorType kind)
        : project(slideshows, 1.0), designer(&project.manager, 1), save(zido::test::makeTempFolder("save")),
          task(&Events::callback, &events, designer.facade())
    {
        task.setLVSlideshowManager(&project.manager);
        task.setTVStandIndex(norm);
        task.setAuthorType(kind);
        task.setSavePath(QString::fromStdString(save));
        task.setIsoDVDName("Disc");
        task.setDiskName("Disc");
        task.setUsedAspect();
    }
    // Waits for the end of authoring (and of the image for an image run).
    bool finish(bool image = false)
    {
        // Gives false when neither the number of events nor the bytes in the save folder change
        // for the stall time, so a slow run is waited for while a stuck one ends the test.
        return events.waitOnProgress(
            [&] {
                // Action 2 is the success the tests look for and 4 the failure. Action 5 ends the
                // wait as well, so such a run does not hold the test until the stall time.
                const bool authored = events.has(OV_TASK_DVD_AUTHOR, 2) || events.has(OV_TASK_DVD_AUTHOR, 4) ||
                                      events.has(OV_TASK_DVD_AUTHOR, 5);
                // The image is waited for only once authoring has succeeded. After action 4 the
                // wait ends at once, since no image end would follow a failed authoring.
                return authored && (!image || !events.has(OV_TASK_DVD_AUTHOR, 2) || events.has(OV_TASK_ISO, 2));
            },
            save);
    }
    // Members are destroyed in reverse order, so the task goes first, while the event list its
    // callback writes to and the designer and project behind it still exist. Keep the task last.
    dvdtest::Project project;
    dvdtest::Designer designer;
    std::string save;
    Events events;
    COVCreateTaskImp task;
};

} // namespace

TEST(DVDTask, ButtonPlanOfTwoPagesReachesSpumuxAndDvdauthor)
{
    for (int norm : {OV_NORM_NTSC, OV_NORM_PAL}) {
        SCOPED_TRACE(norm);
        // Built before the task, since its constructor points the environment variables at the
        // fake programs. It must live until the run has ended, because its destructor clears them.
        dvdtest::FakeTools tools;
        // Eight slideshows over pages of at most six titles give two pages: six titles on the
        // first and two on the second.
        TaskRun run(8, norm, OV_AUTHOR_FOLDER);
        dvdtest::useCopyConverters(run.task);
        ASSERT_TRUE(run.task.StartTask());
        ASSERT_TRUE(run.finish());
        const std::string folder = run.task.runFolder();
        EXPECT_TRUE(run.events.has(OV_TASK_DVD_AUTHOR, 2));
        EXPECT_FALSE(run.events.has(OV_TASK_DVD_AUTHOR, 4));

        // Subpictures: play, the page's titles, then previous and next; the
        // 16:9 pages have a widescreen then a letterbox stream each.
        const auto controls = tools.spumuxControls();
        ASSERT_EQ(controls.size(), 4u);
        std::vector<std::vector<Box>> recorded, letterboxed;
        // Even numbers are the widescreen controls and odd ones the letterbox controls of the same
        // page: 0 and 1 for one page, 2 and 3 for the other.
        for (size_t n = 0; n < 4; n += 2) {
            recorded.push_back(dvdtest::controlBoxes(controls[n]));
            letterboxed.push_back(dvdtest::controlBoxes(controls[n + 1]));
        }
        // Pages finish in any order; each pair of recordings is one page's plan.
        if (recorded[0].size() != 8) {
            // Both lists are swapped together, so that index 0 is the page with eight buttons in
            // each and a wide plan stays paired with its letterbox plan.
            std::swap(recorded[0], recorded[1]);
            std::swap(letterboxed[0], letterboxed[1]);
        }
        EXPECT_EQ(recorded[0], dvdtest::expectedBoxes(run.designer.facade(), 0, norm));
        EXPECT_EQ(recorded[1], dvdtest::expectedBoxes(run.designer.facade(), 1, norm));
        // Play, six titles and next make eight; play, two titles and previous make four. The first
        // page has no previous button and the last no next button.
        EXPECT_EQ(recorded[0].size(), 8u);
        EXPECT_EQ(recorded[1].size(), 4u);
        const int lines = norm == OV_NORM_PAL ? 576 : 480;
        for (size_t page = 0; page < 2; ++page) {
            std::vector<Box> expected;
            for (const Box& b : recorded[page]) {
                // Starting from the recorded wide boxes checks that the second stream marks the
                // same buttons in the same order, moved by the letterbox conversion for this
                // number of lines.
                const OVSpumuxBox l = COVSpumux::LetterboxButton({b.x0, b.y0, b.x1, b.y1}, lines);
                expected.push_back({l.x0, l.y0, l.x1, l.y1});
            }
            EXPECT_EQ(letterboxed[page], expected) << "page " << page;
        }
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(tools.spumuxPictureHeight(n), lines);

        // Authoring: buttons in the same order, titles numbered across pages.
        const auto authored = tools.dvdauthorControls();
        ASSERT_EQ(authored.size(), 1u);
        // One inner list for each page's menu. Play starts the page's first title, which is title
        // 1 on the first page and title 7 on the second. g1 holds the page counted from zero while
        // menus count from one, so going on to the second page sets g1 = 1 and jumps to menu 2.
        const std::vector<std::vector<std::string>> menus = {
            {"jump title 1;", "jump title 1;", "jump title 2;", "jump title 3;", "jump title 4;", "jump title 5;",
             "jump title 6;", "g1 = 1; jump menu 2;"},
            {"jump title 7;", "jump title 7;", "jump title 8;", "g1 = 0; jump menu 1;"},
        };
        EXPECT_EQ(dvdtest::menuCommands(authored[0]), menus);
        const auto titles = dvdtest::titleCommands(authored[0]);
        ASSERT_EQ(titles.size(), 8u);
        // A title returns to the page that holds its button: title 6, at index 5, is the last of
        // page 0, and titles 7 and 8 belong to page 1.
        EXPECT_EQ(titles[5], "g1 = 0; call menu entry root;");
        EXPECT_EQ(titles[6], "g1 = 1; call menu entry root;");
        EXPECT_EQ(titles[7], "g1 = 1; call menu entry root;");
        const std::string control = zido::test::readFile(authored[0]);
        EXPECT_NE(control.find(folder + "/menu0_Infor.mpg"), std::string::npos);
        EXPECT_NE(control.find(folder + "/zor7.mpg"), std::string::npos);
        EXPECT_EQ(run.task.menuInfoFile(1), folder + "/menu1_Infor.mpg");

        // The DVD stands in the save folder, nothing else beside it.
        EXPECT_EQ(namesIn(run.save), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
        EXPECT_EQ(zido::test::readFile(run.save + "/VIDEO_TS/VIDEO_TS.IFO"), "dvd");
        run.task.stopTask();
        EXPECT_TRUE(gone(folder));
        EXPECT_EQ(run.task.runFolder(), "");
    }
}

TEST(DVDTask, NothingIsBurntOrImagedAfterAFailure)
{
    struct Case {
        const char* name;
        // Numbers of the converters that fail. Titles use their index, so 3 is the fourth title;
        // pages use theirs with kOVMenuObjectFlag set, so 1 with the flag is the second page.
        std::set<int> failingConverters;
        int dvdauthorExit;
        bool spumuxFails;
        bool dvdauthorRuns;
    };
    const Case cases[] = {
        {"dvdauthor fails", {}, 1, false, true},
        {"a title fails to convert", {3}, 0, false, false},
        {"a page fails to convert", {1 | kOVMenuObjectFlag}, 0, false, false},
        {"spumux fails", {}, 0, true, false},
    };
    for (const Case& c : cases) {
        for (AuthorType kind : {OV_AUTHOR_ISO, OV_AUTHOR_BURN}) {
            SCOPED_TRACE(std::string(c.name) + (kind == OV_AUTHOR_ISO ? " image" : " burn"));
            dvdtest::FakeTools tools;
            if (c.dvdauthorExit)
                tools.setDvdauthorExit(c.dvdauthorExit);
            // Replaces the path set by the FakeTools constructor, so it has to come after it; the
            // destructor clears the variable again for the next case.
            if (c.spumuxFails)
                ::setenv("ZIDORAZI_SPUMUX", "/bin/false", 1);
            TaskRun run(8, OV_NORM_NTSC, kind);
            dvdtest::useCopyConverters(run.task, c.failingConverters);
            ASSERT_TRUE(run.task.StartTask());
            ASSERT_TRUE(run.finish());
            // The task thread has ended: nothing more can follow.
            run.task.StopTask();
            // Delivers what the ended thread may have left queued for the main thread. Without it
            // the counts below could be zero just because nothing had been delivered yet.
            QCoreApplication::processEvents();
            EXPECT_TRUE(run.events.has(OV_TASK_DVD_AUTHOR, 4));
            EXPECT_FALSE(run.events.has(OV_TASK_DVD_AUTHOR, 2));
            EXPECT_EQ(run.events.count(OV_TASK_DISC_BURN), 0);
            EXPECT_EQ(run.events.count(OV_TASK_ISO), 0);
            // The fake dvdauthor saves its control before it exits with the given code, so a call
            // that fails is still on record.
            EXPECT_EQ(tools.dvdauthorControls().empty(), !c.dvdauthorRuns);
            EXPECT_FALSE(run.task.authoringSucceeded());
            EXPECT_TRUE(namesIn(run.save).empty());
            run.task.stopTask();
        }
    }
}

TEST(DVDTask, ABurnOrImageWithoutANameEndsAsAFailure)
{
    // The progress page waits for the burner's or image writer's end; a run
    // without a name must still give one, with its reason.
    for (AuthorType kind : {OV_AUTHOR_BURN, OV_AUTHOR_ISO}) {
        SCOPED_TRACE(kind == OV_AUTHOR_ISO ? "image" : "burn");
        dvdtest::FakeTools tools;
        // Set up by hand instead of through TaskRun, whose constructor names the disc and the
        // image.
        dvdtest::Project project(2, 1.0);
        dvdtest::Designer designer(&project.manager, 1);
        Events events;
        COVCreateTaskImp task(&Events::callback, &events, designer.facade());
        task.setLVSlideshowManager(&project.manager);
        task.setAuthorType(kind);
        const std::string save = zido::test::makeTempFolder("save");
        task.setSavePath(QString::fromStdString(save));
        // The empty disc name is what the burn fails on; the image run has no name because
        // setIsoDVDName is not called.
        task.setDiskName("");
        task.setUsedAspect();
        dvdtest::useCopyConverters(task);
        ASSERT_TRUE(task.StartTask());
        const int endType = kind == OV_AUTHOR_ISO ? OV_TASK_ISO : OV_TASK_DISC_BURN;
        const int endAction = kind == OV_AUTHOR_ISO ? int(PRESSORA_ACTION_FINISHED) : int(DISCORA_FINISHED);
        ASSERT_TRUE(events.waitOnProgress([&] { return events.has(endType, endAction); }, save)) << "no end for ever";
        EXPECT_TRUE(events.has(OV_TASK_DVD_AUTHOR, 2));
        // The end must also be the last event, with nothing reported after it.
        const dvdtest::Event end = events.list().back();
        EXPECT_EQ(end.type, endType);
        EXPECT_EQ(end.action, endAction);
        if (kind == OV_AUTHOR_BURN) {
            EXPECT_EQ(end.percent, 0); // failure
            const char* why = task.getBurnerInstance()->getErroInf();
            EXPECT_STREQ(why ? why : "", OVLocalizedString("LV_D_TP_DISC_NAME_EMPTY"));
        } else {
            // In an end event the percent field carries the result, not a share of the work: 0 for
            // a failed burn, PRESSORA_FAILURE for a failed image.
            EXPECT_EQ(end.percent, int(PRESSORA_FAILURE));
        }
        task.stopTask();
    }
}

// A DVD already in the save folder is replaced only when the user agreed;
// otherwise the run fails and leaves it as it was.
TEST(DVDTask, SaveFolderHoldingADvdIsReplacedOnlyWhenAllowed)
{
    // Either folder alone counts as an existing DVD, so each is tried with and without the user's
    // consent.
    const struct {
        const char* existing;
        bool replace;
    } cases[] = {{"VIDEO_TS", false}, {"AUDIO_TS", false}, {"VIDEO_TS", true}, {"AUDIO_TS", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + (c.replace ? " replaced" : " kept"));
        dvdtest::FakeTools tools;
        TaskRun run(2, OV_NORM_PAL, OV_AUTHOR_FOLDER);
        const std::string old = run.save + "/" + c.existing;
        std::filesystem::create_directory(old);
        // Written under this name into AUDIO_TS too. The fake dvdauthor leaves AUDIO_TS empty, so
        // a file found there after a replacing run could only come from the old disc.
        zido::test::writeFile(old + "/VIDEO_TS.IFO", "earlier disc");
        zido::test::writeFile(run.save + "/notes.txt", "mine");
        const auto before = dvdfix::listFiles(run.save);
        run.task.setReplaceExisting(c.replace);
        dvdtest::useCopyConverters(run.task);
        ASSERT_TRUE(run.task.StartTask());
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(zido::test::readFile(run.save + "/notes.txt"), "mine");
        if (c.replace) {
            EXPECT_TRUE(run.events.has(OV_TASK_DVD_AUTHOR, 2));
            // The new DVD alone, nothing of the old one or of the staging.
            EXPECT_EQ(namesIn(run.save), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS", "notes.txt"}));
            EXPECT_EQ(zido::test::readFile(run.save + "/VIDEO_TS/VIDEO_TS.IFO"), "dvd");
            EXPECT_TRUE(gone(run.save + "/AUDIO_TS/VIDEO_TS.IFO"));
        } else {
            EXPECT_TRUE(run.events.has(OV_TASK_DVD_AUTHOR, 4));
            // The refusal has to come before dvdauthor is started, not when its result is moved
            // into place.
            EXPECT_TRUE(tools.dvdauthorControls().empty());
            EXPECT_EQ(dvdfix::listFiles(run.save), before);
            EXPECT_EQ(zido::test::readFile(old + "/VIDEO_TS.IFO"), "earlier disc");
        }
        run.task.stopTask();
    }
}

TEST(DVDTask, SettingsNamesAndPaths)
{
    dvdtest::Project project(2, 1.0);
    dvdtest::Designer designer(&project.manager, 1);
    COVCreateTaskImp task(nullptr, nullptr, designer.facade());

    // The image name is a file name in the save folder, nothing else.
    EXPECT_TRUE(task.setIsoDVDName("My_DVD"));
    EXPECT_STREQ(task.getIsoDVDName(), "My_DVD.iso");
    // A refused name must leave the last accepted one in place, so the getter is checked after
    // each refusal. The refused names are empty, stand for a folder or contain a slash.
    for (const char* refused : {"", ".", "..", "../x", "a/b", "/etc/passwd"}) {
        EXPECT_FALSE(task.setIsoDVDName(refused)) << refused;
        EXPECT_STREQ(task.getIsoDVDName(), "My_DVD.iso") << refused;
    }
    EXPECT_FALSE(task.setIsoDVDName(nullptr));

    // The short form of the output folder is stored as the full one, and an empty path falls back
    // to the same folder.
    task.setSavePath(QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectorySimple()));
    EXPECT_EQ(task.getSavePath(), QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectory()));
    task.setSavePath(QString());
    EXPECT_EQ(task.getSavePath(), QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectory()));
    task.setSavePath("/somewhere/else");
    EXPECT_EQ(task.getSavePath(), "/somewhere/else");

    // The designer's aspect wins; the DVD output follows the settings.
    task.setFilmRatioIndex(0);
    EXPECT_EQ(task.getFilmRatioIndex(), 0);
    task.setTVStandIndex(OV_NORM_PAL);
    // The designer was built with aspect 1 and the ratio was then set to 0; after this call the
    // muxer context has to give ratio 0 and PAL.
    task.setUsedAspect();
    EXPECT_EQ(task.getDVDMuxerContext()->getUsedPixAspect(), 0);
    EXPECT_EQ(task.getDVDMuxerContext()->getUsedNorm(), OV_NORM_PAL);
    EXPECT_EQ(task.getBurnerInstance() != nullptr, true);
}

TEST(DVDTask, StopTaskEndsWhatRunsForEachKind)
{
    const std::string tools = zido::test::makeTempFolder("slowtools");
    // A genisoimage that gives a size and then never writes.
    zido::test::writeFile(tools + "/genisoimage",
                          "#!/bin/sh\n[ \"$1\" = -print-size ] && { echo 100; exit 0; }\nexec sleep 60\n");
    ::chmod((tools + "/genisoimage").c_str(), 0755);

    {
        SCOPED_TRACE("folder");
        dvdtest::FakeTools fake;
        fake.setDvdauthorWaits();
        TaskRun run(2, OV_NORM_NTSC, OV_AUTHOR_FOLDER);
        dvdtest::useCopyConverters(run.task);
        ASSERT_TRUE(run.task.StartTask());
        // The script writes its process number once it runs, so a positive number means that
        // dvdauthor is under way and the stop meets a live program.
        ASSERT_TRUE(run.events.waitFor([&] { return fake.dvdauthorPid() > 0; }));
        const int pid = fake.dvdauthorPid();
        const std::string folder = run.task.runFolder();
        run.task.stopTask();
        // Signal 0 only asks whether the process exists. errno is cleared first so that ESRCH must
        // come from this call; it also means the process was collected, since a zombie would still
        // be found.
        errno = 0;
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_TRUE(gone(folder));
        EXPECT_TRUE(namesIn(run.save).empty());
        EXPECT_FALSE(run.events.has(OV_TASK_DVD_AUTHOR, 2));
    }
    ::setenv("ZIDORAZI_GENISOIMAGE", (tools + "/genisoimage").c_str(), 1);
    {
        SCOPED_TRACE("image");
        dvdtest::FakeTools fake;
        TaskRun run(2, OV_NORM_NTSC, OV_AUTHOR_ISO);
        dvdtest::useCopyConverters(run.task);
        ASSERT_TRUE(run.task.StartTask());
        ASSERT_TRUE(run.events.waitFor([&] { return run.events.has(OV_TASK_ISO, 0); }));
        run.task.stopTask();
        // The image's end may be delivered after stopTask has returned, so events are processed
        // until it arrives.
        ASSERT_TRUE(run.events.waitFor([&] { return run.events.has(OV_TASK_ISO, 2); }));
        const auto events = run.events.list();
        EXPECT_EQ(events.back().type, OV_TASK_ISO);
        EXPECT_EQ(events.back().percent, PRESSORA_CANCELLED);
        EXPECT_TRUE(namesIn(run.save).empty());
    }
    {
        SCOPED_TRACE("burn");
        // A plain file takes the place of a drive. It is created empty and offered through the
        // environment variable, which is set before the task and its burner exist, so the burner
        // can list it.
        const std::string disc = zido::test::makeTempFolder("disc") + "/disc.iso";
        zido::test::writeFile(disc, "");
        ::setenv("ZIDORAZI_BURN_EXTRA_DRIVES", ("stdio:" + disc).c_str(), 1);
        dvdtest::FakeTools fake;
        TaskRun run(2, OV_NORM_NTSC, OV_AUTHOR_BURN);
        CDiscora* burner = run.task.getBurnerInstance();
        ASSERT_GE(dvdtest::selectPseudoDrive(burner, disc), 0);
        dvdtest::useCopyConverters(run.task);
        ASSERT_TRUE(run.task.StartTask());
        ASSERT_TRUE(run.events.waitFor([&] { return burner->isBusy(); }));
        run.task.stopTask();
        ASSERT_TRUE(run.events.waitFor([&] { return run.events.has(OV_TASK_DISC_BURN, DISCORA_FINISHED); }));
        EXPECT_EQ(run.events.list().back().percent, 0); // not a success
        EXPECT_TRUE(run.events.waitFor([&] { return !burner->isBusy(); }));
        ::unsetenv("ZIDORAZI_BURN_EXTRA_DRIVES");
    }
    ::unsetenv("ZIDORAZI_GENISOIMAGE");
}

// A cancel reaches whatever runs at that moment: the run ends without
// waiting for it (the stand-in programs would run a minute), its folder is
// removed, and no later step starts after it.
TEST(DVDTask, CancelAtEachStageEndsTheRunAndStartsNothingAfterIt)
{
    // The script notes $$ and then calls exec, which keeps the process number, so the number read
    // back names the sleeping program itself and not a shell above it.
    const std::string tools = zido::test::makeTempFolder("slowiso");
    // Writes nothing once started; asked for the size, it answers at once
    // or, with the wait file, waits until it is ended.
    zido::test::writeFile(tools + "/genisoimage", "#!/bin/sh\n[ \"$1\" = -print-size ] && {\n"
                                                  "  [ -e \"" + tools + "/wait-size\" ] && { echo $$ > \"" + tools +
                                                      "/size.pid\"; exec sleep 60; }\n"
                                                  "  echo 100; exit 0; }\nexec sleep 60\n");
    ::chmod((tools + "/genisoimage").c_str(), 0755);
    ::setenv("ZIDORAZI_GENISOIMAGE", (tools + "/genisoimage").c_str(), 1);
    const std::string disc = zido::test::makeTempFolder("disc") + "/disc.iso";
    zido::test::writeFile(disc, "");
    ::setenv("ZIDORAZI_BURN_EXTRA_DRIVES", ("stdio:" + disc).c_str(), 1);
    enum Stage { Converting, Multiplexing, Authoring, Imaging, SizingTheBurn, Burning };
    struct Case {
        const char* name;
        AuthorType kind;
        Stage stage;
    };
    const Case cases[] = {
        {"converting", OV_AUTHOR_BURN, Converting},   {"multiplexing", OV_AUTHOR_BURN, Multiplexing},
        {"authoring", OV_AUTHOR_BURN, Authoring},     {"authoring an image", OV_AUTHOR_ISO, Authoring},
        {"imaging", OV_AUTHOR_ISO, Imaging},          {"sizing the burn", OV_AUTHOR_BURN, SizingTheBurn},
        {"burning", OV_AUTHOR_BURN, Burning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dvdtest::FakeTools fake;
        if (c.stage == Multiplexing)
            fake.setSpumuxWaits();
        if (c.stage == Authoring)
            fake.setDvdauthorWaits();
        ::unlink((tools + "/size.pid").c_str());
        // The tools folder outlives each case, so the wait file is put there or taken away every
        // time. The old size.pid goes too, since its number would make the wait below see a size
        // query that is not running.
        if (c.stage == SizingTheBurn)
            zido::test::writeFile(tools + "/wait-size", "");
        else
            ::unlink((tools + "/wait-size").c_str());
        TaskRun run(2, OV_NORM_NTSC, c.kind);
        CDiscora* burner = run.task.getBurnerInstance();
        if (c.kind == OV_AUTHOR_BURN) {
            ASSERT_GE(dvdtest::selectPseudoDrive(burner, disc), 0);
        }
        if (c.stage == Converting)
            dvdtest::useWaitingConverters(run.task);
        else
            dvdtest::useCopyConverters(run.task);
        ASSERT_TRUE(run.task.StartTask());
        // Each stage has its own sign of being under way: an event where one is sent, otherwise
        // the process number written by the waiting script, which reads as 0 until the script has
        // run.
        ASSERT_TRUE(run.events.waitFor([&] {
            switch (c.stage) {
            case Converting: return run.events.has(OV_TASK_SLIDESHOW, OV_ACTION_STARTED);
            case Multiplexing: return fake.spumuxPid() > 0;
            case Authoring: return fake.dvdauthorPid() > 0;
            case Imaging: return run.events.has(OV_TASK_ISO, PRESSORA_ACTION_STARTED);
            case SizingTheBurn: return std::atoi(zido::test::readFile(tools + "/size.pid").c_str()) > 0;
            // The start event is required as well as a busy burner; if it came after the mark
            // taken below, it would be counted as a new start.
            case Burning: return burner->isBusy() && run.events.has(OV_TASK_DISC_BURN, DISCORA_STARTED);
            }
            return false;
        }));
        const std::string folder = run.task.runFolder();
        // An empty name would make the later check pass for nothing, since an empty path never
        // exists.
        ASSERT_FALSE(folder.empty());
        const size_t before = run.events.list().size();
        const auto start = std::chrono::steady_clock::now();
        run.task.stopTask();
        // Bounds that only a hang (a wait for the minute-long programs)
        // exceeds, with room for a sanitizer run on a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_TRUE(gone(folder));
        // What ran tells its end; then, for a second, nothing more comes.
        EXPECT_TRUE(run.events.waitFor([&] { return !burner->isBusy(); }));
        run.events.runFor(std::chrono::seconds(1));
        const auto events = run.events.list();
        // Ends are allowed, as the cancelled step has to report one; what is refused is the start
        // of a later step or an end that claims success.
        for (size_t i = before; i < events.size(); ++i) {
            const dvdtest::Event& e = events[i];
            SCOPED_TRACE(::testing::Message() << "event " << e.type << "/" << e.action << "/" << e.percent);
            EXPECT_FALSE(e.type == OV_TASK_DVD_AUTHOR && e.action == OV_DVDAUTHOR_STARTED);
            EXPECT_FALSE(e.type == OV_TASK_DVD_AUTHOR && e.action == OV_DVDAUTHOR_COMPLETE);
            EXPECT_FALSE(e.type == OV_TASK_ISO && e.action == PRESSORA_ACTION_STARTED);
            EXPECT_FALSE(e.type == OV_TASK_ISO && e.action == PRESSORA_ACTION_FINISHED && e.percent == PRESSORA_SUCCESS);
            // A burn that was running may still report progress it made before
            // the stop, delivered late on a busy machine; nothing else may come.
            EXPECT_FALSE(e.type == OV_TASK_DISC_BURN && e.action == DISCORA_STARTED);
            EXPECT_FALSE(e.type == OV_TASK_DISC_BURN && e.action == DISCORA_PROGRESS && c.stage != Burning);
            EXPECT_FALSE(e.type == OV_TASK_DISC_BURN && e.action == DISCORA_FINISHED && e.percent != 0);
        }
        // A number of 0 belongs to a program that did not run or was not told to wait, and is
        // skipped: kill with target 0 would address the test's own process group.
        for (int pid : {fake.spumuxPid(), fake.dvdauthorPid(), std::atoi(zido::test::readFile(tools + "/size.pid").c_str())})
            if (pid > 0) {
                EXPECT_NE(::kill(pid, 0), 0) << pid;
            }
        EXPECT_TRUE(namesIn(run.save).empty());
    }
    ::unsetenv("ZIDORAZI_BURN_EXTRA_DRIVES");
    ::unsetenv("ZIDORAZI_GENISOIMAGE");
}

// ---- the designer's title bridge -------------------------------------------

TEST(DVDMenuZORInfo, TitlesComeFromTheProject)
{
    // Without a project the bridge must answer as if it were empty: no titles, a null name and
    // null pictures.
    DVDMenuZORInfo none;
    EXPECT_EQ(none.GetVideoCount(), 0);
    EXPECT_EQ(none.GetVideoName(0), nullptr);
    EXPECT_TRUE(none.GetVideoThumbnail(0).isNull());
    EXPECT_TRUE(none.CreateVideoThumbnail(0).isNull());

    dvdtest::Project project(5, 1.0);
    DVDMenuZORInfo info(&project.manager);
    EXPECT_EQ(info.GetVideoCount(), 5);
    // Titles are counted from zero: of five, index 4 is the last, and both 5 and -1 give null.
    EXPECT_STREQ(info.GetVideoName(4), "Show 4");
    EXPECT_EQ(info.GetVideoName(5), nullptr);
    EXPECT_EQ(info.GetVideoName(-1), nullptr);
    EXPECT_TRUE(info.GetVideoThumbnail(5).isNull());

    // Each call gives a picture of the caller's own.
    QImage first = info.GetVideoThumbnail(1);
    const QImage second = info.GetVideoThumbnail(1);
    ASSERT_FALSE(first.isNull());
    const QRgb colour = second.pixel(0, 0);
    first.fill(Qt::black);
    // A fresh request, the slideshow's own thumbnail and the second copy must each keep the
    // colour; pixels shared with the first picture would now be black.
    EXPECT_EQ(info.GetVideoThumbnail(1).pixel(0, 0), colour);
    EXPECT_EQ(project.manager.getSlideshowByIndex(1)->getThumbnail().pixel(0, 0), colour);
    EXPECT_EQ(second.pixel(0, 0), colour);

    info.setZORManager(nullptr);
    EXPECT_EQ(info.GetVideoCount(), 0);
}

TEST(DVDMenuZORInfo, CanvasPicturesNeverDecodeOnTheCallingThread)
{
    dvdtest::Project project(3, 1.0);
    DVDMenuZORInfo info(&project.manager);
    LVThumbnailService& service = LVThumbnailService::shared();
    // Pictures decoded earlier in this process could otherwise answer the first request at once,
    // and no placeholder would be seen.
    service.clearMemory();
    // Atomic because the observer is called on the threads that decode.
    std::atomic<int> onMain{0};
    LVThumbnailService::setDecodeObserver([&](const std::string&) {
        if (OVIsMainThread())
            ++onMain;
    });
    const QImage first = info.CreateVideoThumbnail(2);
    EXPECT_TRUE(service.isPlaceholder(first));
    service.waitForIdle();
    QCoreApplication::processEvents();
    const QImage ready = info.CreateVideoThumbnail(2);
    EXPECT_FALSE(service.isPlaceholder(ready));
    EXPECT_LE(std::max(ready.width(), ready.height()), DVDMenuZORInfo::kCanvasPictureSize);
    EXPECT_EQ(ready.pixel(ready.width() / 2, ready.height() / 2),
              project.manager.getSlideshowByIndex(2)->getThumbnail().pixel(0, 0));
    EXPECT_EQ(onMain.load(), 0);
    // The observer holds a reference to the local counter, so it has to be removed before the test
    // returns.
    LVThumbnailService::setDecodeObserver(nullptr);
}

namespace {

// Q_INVOKABLE lets the method be called by name through Qt's meta-object system. As the class is
// declared in a source file, its generated code has to be included at the end of that file.
class WizardStandIn : public QObject {
    Q_OBJECT
public:
    int refreshes = 0;
    bool onMain = true;
    Q_INVOKABLE void dataSourceDidChange()
    {
        ++refreshes;
        // Stays false once a single call has come on another thread, so one check after the last
        // refresh covers both calls.
        onMain = onMain && QThread::currentThread() == qApp->thread();
    }
};

} // namespace

TEST(DVDMenuZORInfo, MenuSizeChangesRefreshTheWizardOnTheMainThread)
{
    WizardStandIn wizard;
    uint64_t size = 1234;
    std::thread worker([&] {
        dvdMenuControlCallback(&size, 0, &wizard);
        dvdMenuControlCallback(&size, 0, &wizard);
    });
    worker.join();
    EXPECT_EQ(wizard.refreshes, 0); // never run in the caller
    // Used for its waitFor, which processes events while waiting; nothing is recorded in it.
    Events none;
    EXPECT_TRUE(none.waitFor([&] { return wizard.refreshes == 2; }));
    EXPECT_TRUE(wizard.onMain);

    // A report after the wizard has gone is dropped.
    auto* late = new WizardStandIn;
    // The report is still queued when the object is deleted. Qt drops events posted to an object
    // as it is destroyed, so processing events afterwards must find nothing to call.
    dvdMenuControlCallback(&size, 0, late);
    delete late;
    QCoreApplication::processEvents();
    // Null pointers for both the size and the wizard must be accepted as well.
    dvdMenuControlCallback(nullptr, 0, nullptr);
    QCoreApplication::processEvents();
}

#include "DVDStepsTests.moc"
