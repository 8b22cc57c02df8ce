// Whole DVD productions with the real converter, spumux, dvdauthor, ISO
// writer and burner, read back with libdvdread, lsdvd, xorriso and isoinfo.
#include "COVCreateTaskImp.h"
#include "DVDTestSupport.h"

#include "CDiscora.h"
#include "COVMenuControl.h"
#include "COVMenuTemplate.h"
#include "ConverterFixtures.h"
#include "DvdFixture.h"
#include "MenuTestSupport.h"
#include "PallenorModel.h"
#include "TestSupport.h"
#include "FolderListing.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Holds one whole production: the slideshow project, the menu designer over its manager, a fresh
// save folder, the recorded events and the task that reports to them. A test builds it, may still
// change the project, the pages or the task's settings, then calls run() and reads the result back
// from the save folder.
struct Production {
    Production(int slideshows, double seconds, int norm, int aspect, AuthorType kind)
        : project(slideshows, seconds), designer(&project.manager, aspect), save(zido::test::makeTempFolder("save")),
          task(&dvdtest::Events::callback, &events, designer.facade())
    {
        task.setLVSlideshowManager(&project.manager);
        task.setTVStandIndex(norm);
        task.setFilmRatioIndex(aspect);
        task.setAuthorType(kind);
        task.setSavePath(QString::fromStdString(save));
        task.setDiskName("Holiday");
        task.setUsedAspect();
    }
    // Until the author's end, and for images and burns the end after it.
    bool run()
    {
        // A refused start returns at once, since no author event would come to end the wait below.
        if (!task.StartTask())
            return false;
        // The kind is read back from the task, so the wait follows what the task holds rather than
        // the constructor's argument.
        const int kind = task.getAuhtorType();
        const bool done = events.waitOnProgress(
            [&] {
                // Events 4 and 5 end the wait without the author's normal end, so such a run
                // doesn't sit here until a timeout. The return below then turns it into false,
                // because event 2 is missing.
                if (events.has(OV_TASK_DVD_AUTHOR, 4) || events.has(OV_TASK_DVD_AUTHOR, 5))
                    return true;
                if (!events.has(OV_TASK_DVD_AUTHOR, 2))
                    return false;
                // A folder is complete once the author ends. An image or a burn needs its own end
                // event as well. Only the presence of that event is checked, not its result, so
                // callers look at the last event's percent themselves.
                return kind == OV_AUTHOR_FOLDER || (kind == OV_AUTHOR_ISO && events.has(OV_TASK_ISO, 2)) ||
                       (kind == OV_AUTHOR_BURN && events.has(OV_TASK_DISC_BURN, DISCORA_FINISHED));
            },
            save);
        return done && events.has(OV_TASK_DVD_AUTHOR, 2);
    }
    // The order of the members matters. The designer takes the project's manager, and the task
    // takes the address of events and the designer's facade, so each must be built before what
    // uses it. Destruction runs the other way, so the task goes before the events its callback
    // writes to.
    dvdtest::Project project;
    dvdtest::Designer designer;
    std::string save;
    dvdtest::Events events;
    COVCreateTaskImp task;
};

// Copies the boxes worked out from the page's layout into the type the disc reader returns, so a
// test can compare both vectors directly. That comparison is by position: the same boxes in
// another order would fail.
std::vector<dvdfix::Box> expectedButtons(Production& p, int page, int norm)
{
    std::vector<dvdfix::Box> boxes;
    for (const dvdtest::Box& b : dvdtest::expectedBoxes(p.designer.facade(), page, norm))
        boxes.push_back({b.x0, b.y0, b.x1, b.y1});
    return boxes;
}

// Returns width and height of the video in a media file, or 0 by 0 when it can't be opened or has
// no video stream. With several video streams the last one counts.
std::pair<int, int> videoSize(const std::string& path)
{
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    // Limits libavformat to local files, so a path or a reference inside the file can't open
    // another protocol.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    std::pair<int, int> size{0, 0};
    // A failed open frees the context itself, so closing belongs inside this branch. The
    // dictionary is still the caller's on both paths and is freed after it.
    if (avformat_open_input(&format, path.c_str(), nullptr, &options) == 0) {
        if (avformat_find_stream_info(format, nullptr) >= 0)
            for (unsigned i = 0; i < format->nb_streams; ++i)
                if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                    size = {format->streams[i]->codecpar->width, format->streams[i]->codecpar->height};
        avformat_close_input(&format);
    }
    av_dict_free(&options);
    return size;
}

} // namespace

TEST(DVDEndToEnd, FolderNtscWideOnePage)
{
    Production p(2, 2.0, OV_NORM_NTSC, OV_PIX_ASPECT_16X9, OV_AUTHOR_FOLDER);
    ASSERT_TRUE(p.run());
    const std::string video = p.save + "/VIDEO_TS";
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_0.VOB",
                             "VTS_01_1.VOB"})
        EXPECT_TRUE(std::filesystem::is_regular_file(video + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(p.save + "/AUDIO_TS"));
    EXPECT_TRUE(std::filesystem::is_empty(p.save + "/AUDIO_TS"));
    // On a DVD the BUP is the backup of the IFO, so the two must match byte for byte.
    for (const char* base : {"VIDEO_TS", "VTS_01_0"})
        EXPECT_EQ(zido::test::readFile(video + "/" + base + ".BUP"), zido::test::readFile(video + "/" + base + ".IFO"))
            << base;

    const dvdfix::DvdInfo dvd = dvdfix::readDvd(p.save);
    ASSERT_TRUE(dvd.ok) << dvd.error;
    EXPECT_EQ(dvd.titles, 2);
    EXPECT_EQ(dvd.titleSets, 1);
    // In the IFO's video attributes format 0 is NTSC and 1 is PAL; aspect 0 is 4:3 and 3 is 16:9.
    EXPECT_EQ(dvd.videoFormat, 0);
    EXPECT_EQ(dvd.aspect, 3);
    EXPECT_EQ(dvd.menuPgcs, 1);
    // Checked with ASSERT because the loop below would pass without testing anything on an empty
    // list.
    ASSERT_EQ(dvd.titleSeconds.size(), 2u);
    for (double seconds : dvd.titleSeconds)
        EXPECT_NEAR(seconds, 2.0, 0.5);
    EXPECT_EQ(dvd.buttons, expectedButtons(p, 0, OV_NORM_NTSC));
    // The fixed count keeps the comparison above from passing on two empty lists.
    EXPECT_EQ(dvd.buttons.size(), 3u);

    const std::string listing = dvdfix::runProgram("lsdvd", {"-x", p.save});
    EXPECT_NE(listing.find("Title: 01"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Title: 02"), std::string::npos) << listing;
    // Together with the two lines above, this shows that lsdvd sees exactly two titles.
    EXPECT_EQ(listing.find("Title: 03"), std::string::npos) << listing;
    EXPECT_NE(listing.find("NTSC"), std::string::npos) << listing;
    EXPECT_NE(listing.find("16/9"), std::string::npos) << listing;
    p.task.stopTask();
}

TEST(DVDEndToEnd, ImagePalNarrowTwoPages)
{
    Production p(7, 1.0, OV_NORM_PAL, OV_PIX_ASPECT_4X3, OV_AUTHOR_ISO);
    ASSERT_TRUE(p.task.setIsoDVDName("My_DVD"));
    ASSERT_TRUE(p.run());
    // run() only tells that the image step ended. Its outcome is in the last event, where 0 stands
    // for success here, while the burn test expects 1.
    const auto finished = p.events.list().back();
    ASSERT_EQ(finished.type, OV_TASK_ISO);
    ASSERT_EQ(finished.percent, 0); // success
    const std::string image = p.save + "/My_DVD.iso";
    ASSERT_TRUE(std::filesystem::is_regular_file(image));
    // Nothing else there: no staging folder, no temporary image.
    EXPECT_EQ(zido::test::listFolder(p.save).size(), 1u);

    // The run's files, before stopTask removes them.
    const std::string run = p.task.runFolder();
    EXPECT_EQ(videoSize(run + "/zor0.mpg"), std::make_pair(720, 576));
    // Path and size of each authored file, taken now because stopTask deletes the folder; the
    // image's contents are compared with this list below.
    const auto authored = dvdfix::listFiles(run + "/dvd");

    const dvdfix::DvdInfo dvd = dvdfix::readDvd(image);
    ASSERT_TRUE(dvd.ok) << dvd.error;
    EXPECT_EQ(dvd.titles, 7);
    EXPECT_EQ(dvd.videoFormat, 1);
    EXPECT_EQ(dvd.aspect, 0);
    EXPECT_EQ(dvd.menuPgcs, 2);
    EXPECT_EQ(dvd.buttons, expectedButtons(p, 0, OV_NORM_PAL));

    const auto inImage = dvdfix::extractImage(image, true);
    int videoFiles = 0;
    for (const auto& [path, bytes] : authored) {
        // rfind with position 0 is a prefix test: files outside VIDEO_TS are skipped.
        if (path.rfind("VIDEO_TS/", 0) != 0)
            continue;
        ++videoFiles;
        // The names from the image are looked up in lower case, so VIDEO_TS/VTS_01_0.IFO becomes
        // video_ts/vts_01_0.ifo. The cast to unsigned char is needed because tolower is undefined
        // for negative values.
        std::string lower = path;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Must stop the test on a missing file, since at() on the next line would throw.
        ASSERT_EQ(inImage.count(lower), 1u) << path;
        EXPECT_EQ(static_cast<long long>(inImage.at(lower).size()), bytes) << path;
    }
    // One title set gives at least the six files named in the folder test, and the bound also
    // catches an empty listing, for which the loop checks nothing.
    EXPECT_GE(videoFiles, 6);
    const std::string info = dvdfix::runProgram("isoinfo", {"-d", "-i", image});
    // The volume label follows the image's file name, extension included, and not the disk name
    // "Holiday" set in the constructor.
    EXPECT_NE(info.find("Volume id: My_DVD.iso"), std::string::npos) << info;
    p.task.stopTask();
    // stopTask clears the run's working folder but must leave the finished image alone.
    EXPECT_FALSE(std::filesystem::exists(run));
    EXPECT_TRUE(std::filesystem::is_regular_file(image));
}

TEST(DVDEndToEnd, BurnIntoAPseudoDrive)
{
    // The disc is an ordinary file, offered as a drive through a "stdio:" address. The variable
    // naming it is set only while the production is constructed, so the drive has to be picked up
    // there, and later tests don't inherit it.
    const std::string disc = zido::test::makeTempFolder("disc") + "/disc.iso";
    zido::test::writeFile(disc, "");
    ::setenv("ZIDORAZI_BURN_EXTRA_DRIVES", ("stdio:" + disc).c_str(), 1);
    Production p(2, 1.0, OV_NORM_NTSC, OV_PIX_ASPECT_16X9, OV_AUTHOR_BURN);
    ::unsetenv("ZIDORAZI_BURN_EXTRA_DRIVES");
    CDiscora* burner = p.task.getBurnerInstance();
    // The drive must be chosen before run(), which starts the task straight away.
    ASSERT_GE(dvdtest::selectPseudoDrive(burner, disc), 0);
    ASSERT_TRUE(p.run());
    const auto finished = p.events.list().back();
    ASSERT_EQ(finished.type, OV_TASK_DISC_BURN);
    EXPECT_EQ(finished.percent, 1) << (burner->getErroInf() ? burner->getErroInf() : "");
    const dvdfix::DvdInfo dvd = dvdfix::readDvd(disc);
    ASSERT_TRUE(dvd.ok) << dvd.error;
    EXPECT_EQ(dvd.titles, 2);
    EXPECT_EQ(dvd.videoFormat, 0);
    EXPECT_EQ(dvd.menuPgcs, 1);
    p.task.stopTask();
}

TEST(DVDEndToEnd, TitleRunsOnBlackToTheEndOfItsMusic)
{
    Production p(1, 2.0, OV_NORM_PAL, OV_PIX_ASPECT_4X3, OV_AUTHOR_FOLDER);
    p.project.fixture.addMusic("song", 4.0, 4000);
    CLVSlideshow* show = p.project.manager.getSlideshowByIndex(0);
    // 4000 ms of music lie under 2 s of pictures, so the title has 2 s to fill after the last
    // picture.
    show->addSlide(p.project.fixture.musicSlide("song", 0, 4000), LV_TRACK_AUDIO);
    ASSERT_TRUE(p.run());
    // The disc's one title, as a player's demuxer reads it.
    const convfix::MediaInfo title = convfix::readMedia(p.save + "/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_TRUE(title.ok) << title.error;
    ASSERT_TRUE(title.hasAudio);
    std::printf("DVD title: show 4.000 s  video %.3f s  audio %.3f s\n", title.videoDuration, title.audioDuration);
    // The tolerance of 0.04 s is one PAL frame at 25 frames a second.
    EXPECT_NEAR(title.videoDuration, 4.0, 0.04);
    EXPECT_NEAR(title.audioDuration, 4.0, 0.04);
    int lastSecond = 0, black = 0;
    for (const convfix::Picture& picture : title.pictures) {
        if (picture.time < 3.0)
            continue;
        ++lastSecond;
        // Adds 1 only when both the left and the right sample are black within 24, so a
        // half-covered picture doesn't count.
        black += convfix::near(picture.left, Qt::black, 24) && convfix::near(picture.right, Qt::black, 24);
    }
    // A second of PAL has 25 pictures, and one may be missing at the edge. Without this bound the
    // next check would also pass with 0 equal to 0.
    EXPECT_GE(lastSecond, 24);
    EXPECT_EQ(black, lastSecond) << "the pictures of the last second are black";
    p.task.stopTask();
}

namespace {

// A page's music, or a title's music longer than its pictures: the picture
// runs as long as the sound, in VOBUs of the usual length.
struct LengthCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    double pageMusic;  // seconds; 0 for none
    double titleMusic; // seconds of music under title 1's 2 s of pictures; 0 for none
};

class DVDLengths : public ::testing::TestWithParam<LengthCase> {};

} // namespace

TEST_P(DVDLengths, PicturesAsLongAsTheSoundInShortVobus)
{
    const LengthCase& c = GetParam();
    Production p(2, 2.0, OV_NORM_PAL, OV_PIX_ASPECT_16X9, OV_AUTHOR_FOLDER);
    const std::string media = zido::test::makeTempFolder("music");
    // Music is added after construction but before run(), so the task finds it when it starts.
    if (c.pageMusic > 0) {
        COVMenuTemplate* page = p.designer.facade()->GetMenuModel()->pageAt(0);
        ASSERT_NE(page, nullptr);
        page->setAudioName(writeWav(media + "/page.wav", c.pageMusic).c_str());
        page->ReleaseAudioStream(); // as the designer hands pages out
    }
    if (c.titleMusic > 0) {
        p.project.fixture.addMusic("song", c.titleMusic, 3000);
        CLVSlideshow* show = p.project.manager.getSlideshowByIndex(0);
        show->addSlide(p.project.fixture.musicSlide("song", 0, static_cast<int64_t>(c.titleMusic * 1000)),
                       LV_TRACK_AUDIO);
    }
    ASSERT_TRUE(p.run());
    const dvdfix::DvdInfo dvd = dvdfix::readDvd(p.save);
    ASSERT_TRUE(dvd.ok) << dvd.error;
    ASSERT_EQ(dvd.menuVideoSeconds.size(), 1u);
    ASSERT_EQ(dvd.titleVideoSeconds.size(), 2u);
    // A menu lasts at least 10 s: no music gives 10, while 14 s and 60 s of music give 14 and 60.
    const double page = std::max(c.pageMusic, 10.0);
    // Read from the NAV packs: the picture's own span, not only the chain's time.
    EXPECT_NEAR(dvd.menuVideoSeconds[0], page, 0.6);
    EXPECT_NEAR(dvd.menuSeconds[0], page, 0.6);
    // Title 1 follows the longer of music and pictures: 6 s of music gives 6, none gives 2. Title
    // 2 never gets music and stays at 2 s in each case, which shows that the extension doesn't
    // spill over.
    EXPECT_NEAR(dvd.titleVideoSeconds[0], std::max(c.titleMusic, 2.0), 0.6);
    EXPECT_NEAR(dvd.titleVideoSeconds[1], 2.0, 0.6);
    // One second is the longest a VOBU may last on a DVD, so a picture held under long music must
    // still be cut into short units.
    EXPECT_LE(dvd.longestMenuVobu, 1.0);
    EXPECT_LE(dvd.longestTitleVobu, 1.0);
    std::printf("%s: menu picture %.2f s (chain %.2f s), title 1 picture %.2f s, longest VOBU menu %.3f s, "
                "titles %.3f s\n",
                c.name, dvd.menuVideoSeconds[0], dvd.menuSeconds[0], dvd.titleVideoSeconds[0], dvd.longestMenuVobu,
                dvd.longestTitleVobu);
    p.task.stopTask();
}

// The cases cover both floors without music, a page just over the 10 s minimum, a much longer
// page, and a title whose music outlasts its pictures. The lambda puts the case's name in place of
// a bare index.
INSTANTIATE_TEST_SUITE_P(Music, DVDLengths,
                         ::testing::Values(LengthCase{"NoMusic", 0, 0}, LengthCase{"PageMusic14s", 14, 0},
                                           LengthCase{"PageMusic60s", 60, 0},
                                           LengthCase{"TitleMusicOutlastsPictures", 0, 6}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) { return info.param.name; });
