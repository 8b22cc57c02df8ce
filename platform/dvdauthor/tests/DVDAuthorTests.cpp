// DVD authoring over dvdauthor: the control file, the checks before it runs,
// its progress, failures and cancel, and a real DVD read back with libdvdread.
#include "DvdFixture.h"
#include "ProgramRun.h"
#include "ConverterFixtures.h"
#include "LogCapture.h"
#include "OVDVDAuthor/OVDVDAuthor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {


// Collects the author's reports in the order they arrive. The callback gets its object back
// through the user pointer, so a Reports must outlive the doDVDAuthor call it is given to. There
// is no lock: when the call runs on another thread, read the events after joining that thread.
struct Reports {
    std::vector<dvdfix::AuthorEvent> events;
    static void callback(unsigned int message, int percent, int64_t, void* user)
    {
        static_cast<Reports*>(user)->events.push_back({message, percent});
    }
    // Calling back() on an empty vector is undefined, so 99 stands for "nothing was reported" and
    // shows up as an ordinary mismatch in the expectation.
    unsigned int last() const { return events.empty() ? 99u : events.back().message; }
};

// Sets a program override for the life of the object.
struct ProgramOverride {
    // Writes the body as a shell script into a new temporary folder, makes it executable and
    // points the environment variable at it. The object keeps the variable's name as a bare
    // pointer, so the name must live as long as the object; the tests pass literals.
    ProgramOverride(const char* variable, const std::string& body) : m_variable(variable)
    {
        const std::string path = zido::test::makeTempFolder("bin") + "/tool";
        zido::test::writeFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        ::setenv(variable, path.c_str(), 1);
    }
    ~ProgramOverride() { ::unsetenv(m_variable); }
    const char* m_variable;
};

// Two short titles of a norm, made once.
const std::vector<std::string>& titles(int norm)
{
    // The cache is indexed by norm, so norm must be 0 or 1. The returned reference stays valid for
    // the rest of the process. A conversion that fails puts "" in the list and is not tried again,
    // because the list is no longer empty.
    static std::vector<std::string> made[2];
    if (made[norm].empty()) {
        const std::string folder = zido::test::makeTempFolder("titles");
        for (int i = 0; i < 2; ++i)
            made[norm].push_back(dvdfix::makeDvdFile(norm, 1, 1.0, folder, "zor" + std::to_string(i) + ".mpg"));
    }
    return made[norm];
}

// Loads the author with these titles, all on page 0, and with one menu page if menu is not empty.
// norm is what the DVD is declared to be, whatever the title files hold, which lets a test pair
// PAL files with an NTSC disc.
void setUp(const std::vector<std::string>& titleFiles, const std::string& menu, int norm)
{
    // The author is a single shared object, so pages and titles left by an earlier test would join
    // this one's if they were not cleared first.
    COVDVDAuthor* author = COVDVDAuthor::GetInstance();
    author->clearAuthorMenu();
    author->clearAuthorTitle();
    if (!menu.empty()) {
        COVDVDAuthorMenu page(menu.c_str());
        page.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_MENU_PLAY, 0));
        author->addAuthorMenu(&page);
    }
    for (const auto& file : titleFiles) {
        COVDVDAuthorTitle title(file.c_str(), 0);
        author->addAuthorTitle(&title);
    }
    COVDVDAuthorOptions options("en", false, false);
    options.setVideo(COVDVDAuthorVideo(OVNorm(norm), OV_PIX_ASPECT_16X9, 720, 480));
    author->setAuthorOptions(&options);
}

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again: "a&b" becomes "a&amp;b" and stops there. from must not be empty, since an
// empty text is found at every position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// One multiplexed menu with three buttons and two titles, NTSC 16:9, while
// the environment and a per-user default file both say PAL.
TEST(DVDAuthor, AuthorsAMenuAndTwoTitlesReadBackByLibdvdread)
{
    zido::test::LogCapture log;
    ::setenv("VIDEO_FORMAT", "PAL", 1);
    // The norm set in the author's options has to win over both outside defaults. If either got
    // through, videoFormat below would read 1 instead of 0.
    const std::string config = std::string(std::getenv("HOME")) + "/.config";
    std::filesystem::create_directories(config);
    zido::test::writeFile(config + "/video_format", "PAL\n");
    std::vector<dvdfix::AuthorEvent> events;
    const std::string dvd = dvdfix::authorSmallDvd(0, 1, zido::test::makeTempFolder("ntsc"), &events);
    ::unsetenv("VIDEO_FORMAT");
    // Both PAL defaults are taken away before the first ASSERT, because a failed ASSERT leaves the
    // test at once and would hand them on to later tests.
    std::filesystem::remove(config + "/video_format");
    ASSERT_FALSE(dvd.empty()) << log.all();

    const dvdfix::DvdInfo info = dvdfix::readDvd(dvd);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.titles, 2);
    EXPECT_EQ(info.titleSets, 1);
    EXPECT_EQ(info.videoFormat, 0); // NTSC
    EXPECT_EQ(info.aspect, 3);      // 16:9
    EXPECT_EQ(info.menuPgcs, 1);
    ASSERT_EQ(info.titleSeconds.size(), 2u);
    EXPECT_NEAR(info.titleSeconds[0], 2.0, 0.5);
    // The third button reaches past the right edge, so the comparison is with the clamped boxes
    // and not with the rectangles as they were given to the author.
    const std::vector<dvdfix::Box> expected = dvdfix::smallDvdBoxes(480);
    ASSERT_EQ(info.buttons.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(info.buttons[i], expected[i]) << i;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dvd + "/AUDIO_TS"));

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().message, OV_DVDAUTHOR_STARTED);
    EXPECT_EQ(events.back().message, OV_DVDAUTHOR_COMPLETE);
    int last = 0, progress = 0;
    // Walks the reports between the first and the last. Each must be a progress report higher than
    // the one before: 40 then 100 passes, while 40, 40, 100 fails at the repeat. Starting from 0
    // also rules out a report of 0 percent.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i].message, OV_DVDAUTHOR_PROGRESS);
        EXPECT_GT(events[i].percent, last);
        last = events[i].percent;
        ++progress;
    }
    EXPECT_EQ(last, 100);
    EXPECT_GE(progress, 1);
}

// A 16:9 menu on a 4:3 set is letterboxed: each display mode's button group
// must frame its buttons where that mode shows them.
TEST(DVDAuthor, WideMenusCarryButtonsForEveryDisplayMode)
{
    struct Case {
        const char* name;
        int norm;
        int lines;
    } cases[] = {{"PAL", 1, 576}, {"NTSC", 0, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dvd = dvdfix::authorSmallDvd(c.norm, 1, zido::test::makeTempFolder(c.name), nullptr);
        ASSERT_FALSE(dvd.empty());
        const dvdfix::DvdInfo info = dvdfix::readDvd(dvd);
        ASSERT_TRUE(info.ok) << info.error;
        ASSERT_EQ(info.buttonGroups.size(), 2u);
        int modes = 0;
        for (const auto& group : info.buttonGroups) {
            // Bit 1 marks letterbox. The type must then be exactly 2 or exactly 1, so a group that
            // claims both modes, or pan-scan as well, fails. modes gathers one bit for each kind
            // seen and reaches 3 when both are there; two widescreen groups would leave it at 1.
            const bool letterbox = (group.displayType & 2) != 0;
            modes |= letterbox ? 2 : 1;
            EXPECT_EQ(group.displayType, letterbox ? 2 : 1);
            ASSERT_EQ(group.buttons.size(), dvdfix::smallDvdButtons().size());
            for (size_t i = 0; i < group.buttons.size(); ++i) {
                SCOPED_TRACE(std::string(letterbox ? "letterbox" : "widescreen") + " button " + std::to_string(i));
                // The button's picture in the coded frame, then as the mode shows it.
                const dvdfix::Box picture = dvdfix::smallDvdBoxes(c.lines)[i];
                double top = picture.y0, bottom = picture.y1;
                if (letterbox) {
                    top = c.lines / 8.0 + top * 0.75;
                    bottom = c.lines / 8.0 + bottom * 0.75;
                }
                const dvdfix::Box& r = group.buttons[i];
                // The group's box must hold the whole picture of the button, yet stray less than
                // 2.5 lines above or below it, which leaves room for rounding the scaled edges.
                // For a top at 72, a y0 of 70 to 72 passes and 69 fails.
                EXPECT_LE(r.x0, picture.x0);
                EXPECT_GE(r.x1, picture.x1);
                EXPECT_LE(r.y0, top);
                EXPECT_GE(r.y1, bottom);
                // Around the picture, not a stretch of the screen.
                EXPECT_GT(r.y0, top - 2.5);
                EXPECT_LT(r.y1, bottom + 2.5);
            }
        }
        EXPECT_EQ(modes, 3);
        // A 4:3 menu has its one normal group.
        const dvdfix::DvdInfo narrow = dvdfix::readDvd(
            dvdfix::authorSmallDvd(c.norm, 0, zido::test::makeTempFolder(c.name), nullptr));
        ASSERT_TRUE(narrow.ok) << narrow.error;
        ASSERT_EQ(narrow.buttonGroups.size(), 1u);
        // Type 0 is the normal 4:3 group. Nothing is rescaled there, so its boxes must equal the
        // clamped ones exactly.
        EXPECT_EQ(narrow.buttonGroups[0].displayType, 0);
        EXPECT_EQ(narrow.buttonGroups[0].buttons, dvdfix::smallDvdBoxes(c.lines));
    }
}

// Two pages with 6 and 2 titles: the control file as dvdauthor gets it, with
// paths that need escaping.
TEST(DVDAuthor, ControlFileOfTwoPagesMatchesTheGoldenFile)
{
    // The folder's name holds a space and the characters that XML needs escaped, so each path in
    // the control file goes through the escaping.
    const std::string folder = zido::test::makeTempFolder("golden") + "/my \"dvd\" & <co>";
    std::filesystem::create_directories(folder);
    // One byte of content is enough for these files: the test expects writeControlFile to succeed
    // without real video in them.
    auto file = [&](const std::string& name) {
        const std::string path = folder + "/" + name;
        zido::test::writeFile(path, "x");
        return path;
    };
    COVDVDAuthor* author = COVDVDAuthor::GetInstance();
    author->clearAuthorMenu();
    author->clearAuthorTitle();
    COVDVDAuthorMenu page0(file("menu0_Infor.mpg").c_str());
    page0.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_MENU_PLAY, 0));
    // Title numbers run on across pages. Page 0 plays titles 0 to 5 and page 1 plays 6 and 7, so
    // page 1's MENU_PLAY button starts at 6. JUMP_MENU takes a page number instead, and the two
    // pages point at each other.
    for (int t = 0; t < 6; ++t)
        page0.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_PLAY_TITLE, t));
    page0.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_JUMP_MENU, 1));
    COVDVDAuthorMenu page1(file("menu1_Infor.mpg").c_str());
    page1.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_MENU_PLAY, 6));
    page1.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_PLAY_TITLE, 6));
    page1.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_PLAY_TITLE, 7));
    page1.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_JUMP_MENU, 0));
    author->addAuthorMenu(&page0);
    author->addAuthorMenu(&page1);
    // The second argument is the page a title belongs to and has to agree with the buttons above:
    // 0 for titles 0 to 5, 1 for 6 and 7.
    for (int t = 0; t < 8; ++t) {
        COVDVDAuthorTitle title(file("zor" + std::to_string(t) + ".mpg").c_str(), t < 6 ? 0 : 1);
        author->addAuthorTitle(&title);
    }
    COVDVDAuthorOptions options(COVDVDLanguage::GetInstance()->getLanguageCode(COVDVDLanguage::kDefaultRow), false,
                                false);
    options.setVideo(COVDVDAuthorVideo(OV_NORM_PAL, OV_PIX_ASPECT_16X9, 720, 480));
    options.setAudio(COVDVDAuthorAudio(OV_DVD_AUDIO_AC3, 48000, 2));
    author->setAuthorOptions(&options);
    const std::string control = author->writeControlFile(folder + "/out", zido::test::makeTempFolder("control"));
    author->clearAuthorMenu();
    author->clearAuthorTitle();
    ASSERT_FALSE(control.empty());
    // The temporary folder's path can't be part of a fixed golden file, hence the placeholder. The
    // ampersand has to be escaped first: done last, it would also hit the one in "&quot;" and give
    // "&amp;quot;".
    const std::string written = zido::test::readFile(control);
    // The folder in its escaped form becomes a placeholder.
    const std::string escaped = replaceAll(replaceAll(replaceAll(replaceAll(folder, "&", "&amp;"), "\"", "&quot;"), "<", "&lt;"), ">", "&gt;");
    const std::string golden = zido::test::readFile(std::string(ZIDO_GOLDEN_DIR) + "/two_pages.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(replaceAll(written, escaped, "@FOLDER@"), golden) << written;
}

TEST(DVDAuthor, ChecksRefuseInputsBeforeDvdauthorRuns)
{
    const std::string folder = zido::test::makeTempFolder("checks");
    const std::string marker = folder + "/ran";
    ProgramOverride fake("ZIDORAZI_DVDAUTHOR", "touch '" + marker + "'\nexit 0\n");
    // Both files exist, so their refusal has to come from the name and not from a missing file.
    zido::test::writeFile(folder + "/title.mpg|", "x");
    zido::test::writeFile(folder + "/title.vob", "x");
    // An H.264 MP4 under a ".mpg" name.
    OVFakeSource source(convfix::timedConfig(1.0));
    auto mp4 = convfix::mp4Context();
    convfix::Recorder recorder;
    COVVideoConverter converter(&convfix::Recorder::callback, 1, &recorder);
    // The conversion must succeed, or the H264 case would be refused for a broken or absent file
    // instead of for its codec.
    ASSERT_EQ(convfix::convert(converter, recorder, &source, mp4.get(), folder + "/h264.mpg"), OV_CONVERTER_MSG_COMPLETE);

    struct Case {
        const char* name;
        std::vector<std::string> titleFiles;
        std::string output;
        unsigned int message;
    };
    const std::vector<std::string>& good = titles(0);
    // Bad names and paths end in FAILED, unsuitable video in FAULTY_INPUT. Each case has one thing
    // wrong: RelativeOutput uses a good title, and H264 puts a good title first so that the check
    // has to go beyond the first file. WrongNorm gives a PAL title to an NTSC disc.
    const Case cases[] = {
        {"NameEndingInBar", {folder + "/title.mpg|"}, folder + "/out", OV_DVDAUTHOR_FAILED},
        {"NotMpg", {folder + "/title.vob"}, folder + "/out", OV_DVDAUTHOR_FAILED},
        {"Relative", {"title.mpg"}, folder + "/out", OV_DVDAUTHOR_FAILED},
        {"Missing", {folder + "/none.mpg"}, folder + "/out", OV_DVDAUTHOR_FAILED},
        {"NoTitles", {}, folder + "/out", OV_DVDAUTHOR_FAILED},
        {"RelativeOutput", {good[0]}, "out", OV_DVDAUTHOR_FAILED},
        {"H264", {good[0], folder + "/h264.mpg"}, folder + "/out", OV_DVDAUTHOR_FAULTY_INPUT},
        {"WrongNorm", {titles(1)[0]}, folder + "/out", OV_DVDAUTHOR_FAULTY_INPUT},
    };
    for (const Case& c : cases) {
        setUp(c.titleFiles, {}, 0);
        Reports reports;
        COVDVDAuthorParam param(c.output.c_str(), &Reports::callback, &reports);
        EXPECT_FALSE(COVDVDAuthor::GetInstance()->doDVDAuthor(&param)) << c.name;
        EXPECT_EQ(reports.last(), c.message) << c.name;
        EXPECT_FALSE(std::filesystem::exists(marker)) << c.name;
    }
    // A hundred titles are too many.
    std::vector<std::string> many(100, good[0]);
    setUp(many, {}, 0);
    Reports reports;
    const std::string out = folder + "/out";
    COVDVDAuthorParam param(out.c_str(), &Reports::callback, &reports);
    EXPECT_FALSE(COVDVDAuthor::GetInstance()->doDVDAuthor(&param));
    EXPECT_EQ(reports.last(), OV_DVDAUTHOR_FAILED);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(DVDAuthor, FailingProgramGivesFourWithItsErrorsInTheLog)
{
    zido::test::LogCapture log;
    // The script complains on its error output and exits with 1. That line has to reach the log
    // under the program's name, while the caller just sees the FAILED report.
    ProgramOverride fake("ZIDORAZI_DVDAUTHOR", "echo 'ERR: no space left on the pretend disc' >&2\nexit 1\n");
    setUp(titles(0), {}, 0);
    Reports reports;
    const std::string out = zido::test::makeTempFolder("fail") + "/out";
    COVDVDAuthorParam param(out.c_str(), &Reports::callback, &reports);
    EXPECT_FALSE(COVDVDAuthor::GetInstance()->doDVDAuthor(&param));
    EXPECT_EQ(reports.last(), OV_DVDAUTHOR_FAILED);
    EXPECT_TRUE(log.contains("[error] dvdauthor: ERR: no space left on the pretend disc"));
}

TEST(DVDAuthor, CancelEndsTheProgramWithoutWaitingForIt)
{
    const std::string folder = zido::test::makeTempFolder("cancel");
    // exec puts sleep in the shell's place under the same process number, so the number written to
    // the file is that of the process that must die, and no child is left sleeping.
    ProgramOverride fake("ZIDORAZI_DVDAUTHOR", "echo $$ > '" + folder + "/pid'\nexec sleep 30\n");
    setUp(titles(0), {}, 0);
    Reports reports;
    const std::string out = folder + "/out";
    COVDVDAuthorParam param(out.c_str(), &Reports::callback, &reports);
    bool result = true;
    std::thread worker([&] { result = COVDVDAuthor::GetInstance()->doDVDAuthor(&param); });
    // Waits until the program has written its number, so the cancel meets a running program. This
    // is an EXPECT because an ASSERT would leave the test with the thread unjoined, and destroying
    // such a thread ends the process.
    EXPECT_TRUE(zido::test::waitOnWorkers([&] { return !zido::test::readFile(folder + "/pid").empty(); }));
    const auto start = std::chrono::steady_clock::now();
    COVDVDAuthor::GetInstance()->cancelAuthor();
    worker.join();
    // The program would sleep 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_FALSE(result);
    EXPECT_EQ(reports.last(), OV_DVDAUTHOR_FAILED);
    const int pid = std::atoi(zido::test::readFile(folder + "/pid").c_str());
    // Text that is no number reads as 0, and kill with 0 addresses the test's own process group,
    // which would make the next check meaningless.
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and just asks whether the process exists. One that ended but was not
    // waited for still counts as existing, so this also checks that the author collected it.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(DVDTables, LanguagesAndTelevisionStandards)
{
    const COVDVDLanguage* languages = COVDVDLanguage::GetInstance();
    EXPECT_STREQ(languages->getLanguageName(COVDVDLanguage::kDefaultRow), "English");
    EXPECT_STREQ(languages->getLanguageCode(29), "en");
    EXPECT_GT(languages->getLanguageCount(), 60);
    // Rows outside the table, below zero or one past the end, give null instead of a neighbouring
    // entry.
    EXPECT_EQ(languages->getLanguageName(-1), nullptr);
    EXPECT_EQ(languages->getLanguageCode(languages->getLanguageCount()), nullptr);
    for (int i = 0; i < languages->getLanguageCount(); ++i)
        EXPECT_EQ(std::strlen(languages->getLanguageCode(i)), 2u) << i;

    const COVDVDTVStandard* standards = COVDVDTVStandard::GetInstance();
    EXPECT_GE(standards->getTVStandardCount(), 45);
    EXPECT_EQ(standards->getTVStandardCountry(standards->getTVStandardCount()), nullptr);
    // Looks a country up by its exact name. One that is not in the table gives -1, which matches
    // neither norm, so a missing row fails the test too.
    auto normOf = [&](const char* country) {
        for (int i = 0; i < standards->getTVStandardCount(); ++i)
            if (std::strcmp(standards->getTVStandardCountry(i), country) == 0)
                return int(standards->getTVStandardNorm(i));
        return -1;
    };
    EXPECT_EQ(normOf("United States"), OV_NORM_NTSC);
    EXPECT_EQ(normOf("Japan"), OV_NORM_NTSC);
    EXPECT_EQ(normOf("Germany"), OV_NORM_PAL);
    EXPECT_EQ(normOf("France"), OV_NORM_PAL); // SECAM broadcasts, PAL DVDs
    EXPECT_EQ(normOf("Russia"), OV_NORM_PAL);
}
