// Button subpictures multiplexed into DVD menu files by spumux.
#include "DvdFixture.h"
#include "OVCoreLib/COVFileManager.h"
#include "OVSpumux/OVSpumux.h"
#include "TestSupport.h"
#include "FolderListing.h"

#include <QImage>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <filesystem>
#include <set>

#include <sys/stat.h>

namespace {

// Lists the codec name of each stream, repeats kept, so count() tells how many streams a codec
// has. A file that cannot be opened or probed gives an empty set, which the callers' counts then
// report as a failure.
std::multiset<std::string> streamCodecs(const std::string& path)
{
    std::multiset<std::string> codecs;
    AVFormatContext* format = nullptr;
    // A failed open leaves no context behind, so this return has nothing to close.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return codecs;
    // Subpicture packets sit at the start; a longer probe finds them all.
    format->probesize = 50 * 1024 * 1024;
    // The unit is AV_TIME_BASE ticks a second, so this is ten seconds of stream. Probing ends at
    // whichever limit comes first, so size and duration are raised together.
    format->max_analyze_duration = 10LL * AV_TIME_BASE;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i)
            codecs.insert(avcodec_get_name(format->streams[i]->codecpar->codec_id));
    }
    avformat_close_input(&format);
    return codecs;
}

// A stand-in for spumux that keeps a copy of its private folder, then runs
// the real program.
std::string keepingSpumux(const std::string& copyFolder)
{
    // The copy must be taken before the real run, as the folder is gone once DoSpumux returns. cp
    // names the copy kept only while no kept folder exists; otherwise it would nest inside that
    // one. The exec looks spumux up on PATH, while this script is reached by its full path, so it
    // does not start itself.
    const std::string script = zido::test::makeTempFolder("bin") + "/spumux";
    zido::test::writeFile(script, "#!/bin/sh\n"
                                  "control=\"$5\"\n"
                                  "cp -r \"$(dirname \"$control\")\" \"" + copyFolder + "/kept\"\n"
                                  "exec spumux \"$@\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

} // namespace

TEST(Spumux, ButtonsAreClampedIntoTheFrameWithEvenLines)
{
    struct Case {
        const char* name;
        CSpumuxButton button;
        int lines;
        OVSpumuxBox expected;
    };
    // Buttons are x, y, width and height; boxes are left, top, right and bottom edges. Tops round
    // down and bottoms up to even lines: 101 with height 80 ends at 181 and gives 100 to 182. A
    // box left with no area becomes two by two and is pushed back inside, so top 480 on 480 lines
    // gives 478 to 480.
    const Case cases[] = {
        {"Inside", {100, 100, 200, 80}, 480, {100, 100, 300, 180}},
        {"OddTopAndBottom", {100, 101, 200, 80}, 576, {100, 100, 300, 182}},
        {"PastTheRightAndBottom", {600, 500, 200, 100}, 576, {600, 500, 720, 576}},
        {"PastTheBottomOfNtsc", {10, 470, 50, 40}, 480, {10, 470, 60, 480}},
        {"NegativeOrigin", {-20, -9, 100, 50}, 480, {0, 0, 80, 42}},
        {"MissingButton", {0, 480, 0, 0}, 480, {0, 478, 2, 480}},
        {"EmptyInTheMiddle", {300, 201, 0, 0}, 576, {300, 200, 302, 202}},
        {"WhollyOutside", {900, 900, 10, 10}, 576, {718, 574, 720, 576}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COVSpumux::ClampButton(c.button, 720, c.lines), c.expected) << c.name;
    EXPECT_EQ(COVSpumux::FrameHeight(486), 480);
    EXPECT_EQ(COVSpumux::FrameHeight(576), 576);
}

TEST(Spumux, LetterboxButtonsSitWhereTheLetterboxedPictureShowsThem)
{
    // Letterboxing shrinks heights to three quarters and adds a bar of an eighth of the frame on
    // top, leaving x alone. On 576 lines, top 100 becomes 75 + 72 = 147 and rounds down to 146;
    // bottom 180 becomes 135 + 72 = 207 and rounds up to 208.
    struct Case {
        OVSpumuxBox box;
        int lines;
        OVSpumuxBox expected;
    } cases[] = {
        {{100, 100, 300, 180}, 576, {100, 146, 300, 208}},
        {{100, 100, 300, 180}, 480, {100, 134, 300, 196}},
        {{0, 0, 720, 576}, 576, {0, 72, 720, 504}},
        {{0, 0, 720, 480}, 480, {0, 60, 720, 420}},
        {{10, 2, 12, 4}, 480, {10, 60, 12, 64}}, // a tiny button keeps its lines
    };
    for (const Case& c : cases) {
        const OVSpumuxBox got = COVSpumux::LetterboxButton(c.box, c.lines);
        EXPECT_EQ(got, c.expected) << c.box.y0 << ".." << c.box.y1 << " of " << c.lines << " -> " << got.y0 << ".."
                                   << got.y1;
        EXPECT_EQ(got.y0 % 2, 0);
        EXPECT_EQ(got.y1 % 2, 0);
    }
}

TEST(Spumux, WideMenusGetASecondStreamForTheLetterbox)
{
    const std::string folder = zido::test::makeTempFolder("wide");
    // Norm 1 is PAL, which matches the 576 lines passed to EndAddButton below.
    const std::string menu = dvdfix::makeDvdFile(1, 1, 1.0, folder, "menu0.mpg");
    ASSERT_FALSE(menu.empty());
    for (bool wide : {false, true}) {
        COVSpumux* spumux = COVSpumux::GetInstance();
        spumux->BeginSpumux();
        const CSpumuxButton button(100, 100, 200, 80);
        spumux->AddButton(&button);
        spumux->EndAddButton(720, 576, nullptr);
        spumux->SetWidescreen(wide);
        SpumuxParam param;
        const std::string output = folder + (wide ? "/wide.mpg" : "/narrow.mpg");
        ASSERT_TRUE(OVSetSpumuxParam(&param, menu.c_str(), output.c_str(), nullptr));
        ASSERT_EQ(spumux->DoSpumux(&param), 0);
        spumux->EndSpumux();
        EXPECT_EQ(streamCodecs(output).count("dvd_subtitle"), wide ? 2u : 1u);
    }
}

TEST(Spumux, ParameterPathsAreNeverCut)
{
    SpumuxParam param;
    const std::string ok = "/tmp/menu0.mpg";
    EXPECT_TRUE(OVSetSpumuxParam(&param, ok.c_str(), "/tmp/menu0_Infor.mpg", this));
    EXPECT_STREQ(param.input, ok.c_str());
    EXPECT_EQ(param.owner, this);
    // With the slash this is 1023 characters, the longest path taken: the terminator makes it 1024
    // bytes. One more character, as in the output path below, is refused.
    const std::string longest = "/" + std::string(1022, 'a');
    EXPECT_TRUE(OVSetSpumuxParam(&param, longest.c_str(), ok.c_str(), nullptr));
    const std::string tooLong = "/" + std::string(1099, 'a');
    EXPECT_FALSE(OVSetSpumuxParam(&param, tooLong.c_str(), ok.c_str(), nullptr));
    // A refused path leaves an empty string, not a shortened one that could name another file.
    EXPECT_STREQ(param.input, "");
    EXPECT_FALSE(OVSetSpumuxParam(&param, ok.c_str(), (longest + "b").c_str(), nullptr));

    // A parameter that does not hold its paths fails cleanly, whatever its bytes.
    COVSpumux* spumux = COVSpumux::GetInstance();
    spumux->BeginSpumux();
    spumux->EndAddButton(720, 576, nullptr);
    EXPECT_EQ(spumux->DoSpumux(&param), -1);
    // With every byte filled there is no terminator, so DoSpumux has to stop at the end of the
    // array instead of reading on past it.
    std::memset(param.input, 'x', sizeof param.input);
    EXPECT_EQ(spumux->DoSpumux(&param), -1);
    EXPECT_EQ(spumux->DoSpumux(nullptr), -1);
    spumux->EndSpumux();
}

// Three buttons, one reaching past the frame and one empty, on a menu file
// of each norm made by the converter.
TEST(Spumux, MultiplexesButtonsIntoAMenuFile)
{
    struct Case {
        const char* name;
        int norm;
        int givenHeight;
        int lines;
    };
    const Case cases[] = {{"Ntsc", 0, 486, 480}, {"Pal", 1, 576, 576}};
    for (const Case& c : cases) {
        const std::string folder = zido::test::makeTempFolder(c.name);
        const std::string menu = dvdfix::makeDvdFile(c.norm, 1, 2.0, folder, "menu0.mpg");
        ASSERT_FALSE(menu.empty()) << c.name;
        ::setenv("ZIDORAZI_SPUMUX", keepingSpumux(folder).c_str(), 1);

        COVSpumux* spumux = COVSpumux::GetInstance();
        spumux->BeginSpumux();
        spumux->ClearButton();
        // In a 720-wide frame the second button, ending at 800, is cut to 720. The empty third one
        // depends on the norm: 478 to 480 on 480 lines, 480 to 482 on 576.
        const CSpumuxButton buttons[] = {{100, 101, 200, 80}, {600, 300, 200, 80}, {0, 480, 0, 0}};
        for (const CSpumuxButton& b : buttons)
            spumux->AddButton(&b);
        spumux->EndAddButton(720, c.givenHeight, nullptr);
        SpumuxParam param;
        const std::string output = folder + "/menu0_Infor.mpg";
        ASSERT_TRUE(OVSetSpumuxParam(&param, menu.c_str(), output.c_str(), nullptr));
        // The result is only asserted after EndSpumux and unsetenv, because ASSERT leaves the test
        // at once and would skip that tidying for later tests.
        const int result = spumux->DoSpumux(&param);
        spumux->EndSpumux();
        ::unsetenv("ZIDORAZI_SPUMUX");
        ASSERT_EQ(result, 0) << c.name;

        const std::multiset<std::string> codecs = streamCodecs(output);
        EXPECT_EQ(codecs.count("mpeg2video"), 1u) << c.name;
        EXPECT_EQ(codecs.count("ac3"), 1u) << c.name;
        EXPECT_EQ(codecs.count("dvd_subtitle"), 1u) << c.name;

        const std::string control = zido::test::readFile(folder + "/kept/control.xml");
        EXPECT_NE(control.find(c.norm == 1 ? "format=\"PAL\"" : "format=\"NTSC\""), std::string::npos) << control;
        for (const CSpumuxButton& b : buttons) {
            // The expected edges come from ClampButton itself, whose values the first test pins
            // down; this checks that they reach the control file.
            const OVSpumuxBox box = COVSpumux::ClampButton(b, 720, c.lines);
            const std::string text = "x0=\"" + std::to_string(box.x0) + "\" y0=\"" + std::to_string(box.y0) +
                                     "\" x1=\"" + std::to_string(box.x1) + "\" y1=\"" + std::to_string(box.y1) + "\"";
            EXPECT_NE(control.find(text), std::string::npos) << text << "\n" << control;
        }
        // Pictures of the frame's size, transparent but for the outlines,
        // each with at most three colours besides.
        for (const char* name : {"highlight.png", "select.png"}) {
            QImage picture(QString::fromStdString(folder + "/kept/" + name));
            ASSERT_FALSE(picture.isNull()) << name;
            EXPECT_EQ(picture.width(), 720);
            EXPECT_EQ(picture.height(), c.lines);
            EXPECT_TRUE(picture.hasAlphaChannel());
            std::set<QRgb> colours;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qAlpha(picture.pixel(x, y)) != 0)
                        colours.insert(picture.pixel(x, y));
            EXPECT_GE(colours.size(), 1u);
            EXPECT_LE(colours.size(), 3u);
            EXPECT_EQ(qAlpha(picture.pixel(360, 20)), 0);
            EXPECT_NE(qAlpha(picture.pixel(100, 100)), 0); // the outline's corner
        }
        // The private folder went with the run.
        char temp[1024];
        ASSERT_TRUE(COVFileManager::GetUserTempPath(temp, sizeof temp));
        // rfind from position 0 matches only at the start, so a name beginning with spumux fails
        // the test, even one left by another program.
        for (const auto& entry : zido::test::listFolder(temp))
            EXPECT_EQ(entry.path().filename().string().rfind("spumux", 0), std::string::npos);
    }
}

TEST(Spumux, MissingInputFailsAndLeavesNoOutput)
{
    const std::string folder = zido::test::makeTempFolder("missing");
    COVSpumux* spumux = COVSpumux::GetInstance();
    spumux->BeginSpumux();
    CSpumuxButton button(10, 10, 50, 50);
    spumux->AddButton(&button);
    spumux->EndAddButton(720, 576, nullptr);
    SpumuxParam param;
    // Setting the paths succeeds for a file that does not exist; it is the run that has to notice.
    ASSERT_TRUE(OVSetSpumuxParam(&param, (folder + "/none.mpg").c_str(), (folder + "/out.mpg").c_str(), nullptr));
    EXPECT_EQ(spumux->DoSpumux(&param), -1);
    spumux->EndSpumux();
    EXPECT_FALSE(std::filesystem::exists(folder + "/out.mpg"));
}
