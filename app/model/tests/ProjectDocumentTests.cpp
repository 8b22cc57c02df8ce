/*
 * Checks how slideshow projects are saved, loaded and tidied through CLVSlideshowManager, with
 * files in a fixture's temporary folder. A test builds slideshows or writes XML by hand, loads the
 * file into a fresh manager that was given the fixture's resource library, and compares slides,
 * names or file bytes. The tidy-up, upDataSlideShow, is a separate step after loading: a load
 * keeps slides whose pictures the library lacks, and the tidy-up drops them. One test compares the
 * tidy-up's CPU time for two project sizes, and another feeds a reader thread through a named pipe
 * and stops it midway.
 */
#include "CLVSlideshowManager.h"
#include "SlideshowFixture.h"

#include "CRetouvoRotationOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace modeltest;

namespace {

// The ids "a" and "m" match what the calling tests add to the fixture's library. The picture is
// kept for 2000 ms and its transition takes 1000 ms more, so the colour slide behind it starts at
// 3000, a value the round trip looks for in the XML.
CLVSlideshow* sampleShow(SlideshowFixture& fx, const char* name)
{
    auto* show = new CLVSlideshow;
    show->setName(name);
    auto* pic = fx.pictureSlide("a", 2000, "1001", 1000);
    auto* rot = new CRetouvoRotationOrder;
    rot->setAngle(90.0);
    rot->saveImageSize({64, 48});
    pic->getImageContext()->push_backOrder(rot);
    show->addSlide(pic, LV_TRACK_VIDEO);
    auto* colour = new CLVColorSlide;
    colour->setKeepTime(LVTime(1500));
    colour->setColorComponents(1.0, 0.5, 0.0, 1.0);
    show->addSlide(colour, LV_TRACK_VIDEO);
    auto* music = fx.musicSlide("m", 500, 2500);
    music->getMusicContext()->setIsCut(true);
    show->addSlide(music, LV_TRACK_AUDIO);
    // A colour slide has no picture to name as thumbnail, so the document records its place on the
    // video track as well. It is the second slide there, hence thumbnail_index 1 in the saved XML.
    show->setThumbnailForColorSlide(colour);
    show->setThumbnailIsFixity(true);
    return show;
}

TEST(ProjectDocument, RoundTripOfEveryElementUnderADecimalCommaLocale)
{
    // With a decimal comma in force, locale-dependent formatting would write 90,000000 and parsing
    // would stop at the dot. The check on active makes the test fail, not pass emptily, where the
    // locale cannot be set.
    GermanLocale de;
    ASSERT_TRUE(de.active);
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addMusic("m", 3.0, 500);
    CLVSlideshowManager project;
    project.setResourceLibrary(&fx.library);
    project.addSlideshow(sampleShow(fx, "Trip"));
    const std::string path = fx.folder + "/project.lvk";
    ASSERT_TRUE(project.saveToXml(path.c_str()));
    const std::string xml = zido::test::readFile(path);
    // Each part is searched for as plain text, so the order of attributes, the spacing and the six
    // decimals are pinned too, not just the values.
    for (const char* part : {"<LVProjector version=\"2.0\">", "name=\"Trip\"", "thumbnail_id=\"lv_color_resource_id\"",
                             "thumbnail_index=\"1\"", "thumbnail_fix=\"1\"", "resource_id=\"a\" type=\"pic\" Begin_time=\"0\" keep_time=\"2000\" transitionID=\"1001\" TSBeginTime=\"2000\" TSKeepTime=\"1000\"",
                             "type=\"color\"", "Begin_time=\"3000\"", "lv_color_r_lab=\"1.000000\" lv_color_g_lab=\"0.500000\" lv_color_b_lab=\"0.000000\" lv_color_a_lab=\"1.000000\"",
                             "rotationAngle=\"90.000000\"", "type=\"audio\" Begin_time=\"500\" keep_time=\"2500\"", "<audio_editContext"}) {
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
    }

    CLVSlideshowManager back;
    back.setResourceLibrary(&fx.library);
    // An empty slideshow is put in first, to show that loading adds to what the manager holds and
    // does not replace it. The loaded one is therefore at index 1.
    back.addSlideshow(new CLVSlideshow);
    ASSERT_TRUE(back.loadOfXml(path.c_str()));
    ASSERT_EQ(back.getCount(), 2); // appended after the one already there
    CLVSlideshow* s = back.getSlideshowByIndex(1);
    EXPECT_STREQ(s->getName(), "Trip");
    ASSERT_EQ(s->getSlideCountByTrackType(LV_TRACK_VIDEO), 2);
    ASSERT_EQ(s->getSlideCountByTrackType(LV_TRACK_AUDIO), 1);
    auto* pic = static_cast<CLVPictrueSlide*>(s->getSlideByIndex(0, LV_TRACK_VIDEO));
    EXPECT_STREQ(pic->getTransitionID(), "1001");
    EXPECT_EQ(pic->getTsKeepTime().getTime(), 1000);
    EXPECT_EQ(pic->getImageContext()->getOrderCount(), 1);
    auto* colour = static_cast<CLVColorSlide*>(s->getSlideByIndex(1, LV_TRACK_VIDEO));
    EXPECT_EQ(colour->getType(), LV_RESOURCE_COLOR);
    // Compares pointers: the thumbnail has to be the very slide object on the track, not an equal
    // copy.
    EXPECT_EQ(s->getThumbnailColorSlide(), colour);
    EXPECT_TRUE(s->getThumbnailIsFixity());
    auto* music = static_cast<CLVMusicSlide*>(s->getSlideByIndex(0, LV_TRACK_AUDIO));
    EXPECT_EQ(music->getBeginTime().getTime(), 500);
    EXPECT_TRUE(music->getMusicContext()->getIsCut());
    // Saving what was loaded gives the same document.
    CLVSlideshowManager only;
    // A third manager is needed because "back" also holds the empty slideshow, which would be
    // saved along with the loaded one and make the files differ.
    only.setResourceLibrary(&fx.library);
    ASSERT_TRUE(only.loadOfXml(path.c_str()));
    const std::string again = fx.folder + "/again.lvk";
    ASSERT_TRUE(only.saveToXml(again.c_str()));
    EXPECT_EQ(zido::test::readFile(again), xml);
}

TEST(ProjectDocument, HostileDocumentsLoadCleanly)
{
    LogCapture log;
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    const std::string path = fx.folder + "/hostile.lvk";
    // Each slide breaks one thing: a negative start with a length too large for 64 bits and an
    // unknown transition, a picture the library lacks, a video, music without its
    // audio_editContext, and colour parts outside 0 to 1. The thumbnail index points past the last
    // slide, and the text ends in the middle of an attribute of the second slideshow.
    ASSERT_TRUE(zido::test::writeFile(path,
        "<LVProjector version=\"2.0\"><Slideshow name=\"H\" thumbnail_index=\"99\">"
        "<Slide resource_id=\"a\" type=\"pic\" Begin_time=\"-5\" keep_time=\"99999999999999999999\" transitionID=\"evil\" TSKeepTime=\"1000\"/>"
        "<Slide resource_id=\"missing\" type=\"pic\" keep_time=\"1000\" transitionID=\"\"/>"
        "<Slide resource_id=\"x\" type=\"video\" keep_time=\"1000\"/>"
        "<Slide resource_id=\"m\" type=\"audio\" keep_time=\"1000\"/>"
        "<Slide type=\"color\" keep_time=\"1000\" lv_color_r_lab=\"7\" lv_color_g_lab=\"-3\"/>"
        "</Slideshow><Slideshow name=\"cut\"><Slide type=\"pic\" keep_ti"));
    CLVSlideshowManager project;
    project.setResourceLibrary(&fx.library);
    ASSERT_TRUE(project.loadOfXml(path.c_str()));
    // Only the first slideshow is certain, since the second was cut off inside a slide's tag. The
    // test leaves open whether it is kept.
    ASSERT_GE(project.getCount(), 1);
    CLVSlideshow* s = project.getSlideshowByIndex(0);
    // The three are picture "a", the missing picture and the colour slide. A missing resource does
    // not stop a slide from loading.
    ASSERT_EQ(s->getSlideCountByTrackType(LV_TRACK_VIDEO), 3); // video skipped
    EXPECT_EQ(s->getSlideCountByTrackType(LV_TRACK_AUDIO), 0); // music without settings dropped
    auto* first = static_cast<CLVPictrueSlide*>(s->getSlideByIndex(0, LV_TRACK_VIDEO));
    // An unknown transition id is replaced by "1001" and logged, while the empty id of the second
    // slide gives no transition at all, read back as null.
    EXPECT_STREQ(first->getTransitionID(), "1001");
    EXPECT_TRUE(log.contains("unknown transition"));
    EXPECT_LE(first->getKeepTime().getTime(), LVTime::kMaxMs);
    EXPECT_GT(s->GetFileLength(), 0); // no overflow into a negative length
    auto* second = static_cast<CLVPictrueSlide*>(s->getSlideByIndex(1, LV_TRACK_VIDEO));
    EXPECT_EQ(second->getTransitionID(), nullptr);
    auto* colour = static_cast<CLVColorSlide*>(s->getSlideByIndex(2, LV_TRACK_VIDEO));
    // Red 7 is brought down to 1 and green -3 up to 0. Blue and alpha are not in the document and
    // come out as 0, so the colour is fully transparent.
    EXPECT_EQ(colour->getColor(), QColor::fromRgbF(1, 0, 0, 0));
    EXPECT_EQ(s->getThumbnailColorSlide(), nullptr);
    // The missing picture drops out when the shell tidies up.
    EXPECT_TRUE(project.upDataSlideShow());
    EXPECT_EQ(s->getSlideCountByTrackType(LV_TRACK_VIDEO), 2);

    CLVSlideshowManager other;
    EXPECT_FALSE(other.loadOfXml((fx.folder + "/none.lvk").c_str()));
    EXPECT_TRUE(log.contains("Project file is not exist!"));
    ASSERT_TRUE(zido::test::writeFile(fx.folder + "/other.lvk", "<Other/>"));
    EXPECT_FALSE(other.loadOfXml((fx.folder + "/other.lvk").c_str()));
    // Both loads failed, so this manager has taken on no file that saveToPath could write to.
    EXPECT_FALSE(other.saveToPath());
}

namespace {

// A project document of `count` picture slides of one second: every other
// one's picture is gone from the library, every tenth is a colour slide, and
// the thumbnail is fixed to a gone picture; with music, one clip is there
// and one is gone.
std::string manySlides(int count, bool music)
{
    std::string xml = "<LVProjector version=\"2.0\"><Slideshow name=\"big\" thumbnail_id=\"gone1\" thumbnail_fix=\"1\">";
    for (int i = 0; i < count; ++i) {
        // Has to come before the odd test, because 9 is odd too and would become a gone picture.
        // Of ten slides, 1, 3, 5 and 7 are gone, 0, 4 and 8 show "a", 2 and 6 show "b", and 9 is a
        // colour, so six of ten outlive the tidy-up.
        if (i % 10 == 9)
            xml += "<Slide type=\"color\" keep_time=\"1000\" lv_color_r_lab=\"1\"/>";
        else if (i % 2 == 1)
            xml += "<Slide resource_id=\"gone" + std::to_string(i) + "\" type=\"pic\" keep_time=\"1000\"/>";
        else
            xml += std::string("<Slide resource_id=\"") + (i % 10 % 4 == 0 ? "a" : "b") + "\" type=\"pic\" keep_time=\"1000\"/>";
    }
    // The audio_editContext child is needed even when empty: music without it is dropped at load
    // and would not reach the tidy-up.
    for (const char* id : {"m", "gone-music"})
        xml += !music ? std::string() : std::string("<Slide resource_id=\"") + id + "\" type=\"audio\" keep_time=\"1000\"><audio_editContext/></Slide>";
    return xml + "</Slideshow></LVProjector>";
}

// This thread's CPU time: a time slice given to another thread does not count.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// CPU seconds the tidy-up after opening takes, the best of five.
double tidySeconds(SlideshowFixture& fx, const std::string& path)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        // Each run loads a new project, since a tidied one has nothing left to drop and would
        // measure an idle call. Loading stays outside the timed part.
        CLVSlideshowManager project;
        project.setResourceLibrary(&fx.library);
        EXPECT_TRUE(project.loadOfXml(path.c_str()));
        const double start = threadCpuSeconds();
        EXPECT_TRUE(project.upDataSlideShow());
        // The smallest of the runs is the one least disturbed by caches and interrupts, which
        // makes the ratio of two sizes steadier than a mean would.
        best = std::min(best, threadCpuSeconds() - start);
    }
    return best;
}

} // namespace

// Slides whose pictures are gone are dropped in one pass when a project
// opens: the rest keep their order and get their starts, and eight times the
// slides take about eight times the CPU time (a pass per dropped slide would
// take sixty-four).
TEST(ProjectDocument, SlidesOfGonePicturesAreDroppedInOnePass)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addPicture("b", Qt::blue);
    fx.addMusic("m", 1.0, 1000);
    const std::string mixed = fx.folder + "/mixed.lvk";
    ASSERT_TRUE(zido::test::writeFile(mixed, manySlides(2000, true)));
    CLVSlideshowManager project;
    project.setResourceLibrary(&fx.library);
    ASSERT_TRUE(project.loadOfXml(mixed.c_str()));
    CLVSlideshow* show = project.getSlideshowByIndex(0);
    ASSERT_EQ(show->getSlideCountByTrackType(LV_TRACK_VIDEO), 2000);
    EXPECT_TRUE(project.upDataSlideShow());
    // 2000 slides are 200 groups of ten with six left in each, which gives 1200.
    ASSERT_EQ(show->getSlideCountByTrackType(LV_TRACK_VIDEO), 1200); // 1 000 of a and b, 200 colour slides
    for (int i = 0; i < 1200; ++i) {
        const CLVSlide* slide = show->getSlideByIndex(i, LV_TRACK_VIDEO);
        // The slides last 1000 ms each and have no transitions, so slide i has to start at i
        // seconds. A start left over from before the drop would show here: the "b" at index 1 was
        // at index 2 and started at 2000.
        ASSERT_EQ(slide->getBeginTime().getTime(), int64_t(i) * 1000) << i;
        // The order stays: a, b, a, b, a, colour, in every run of ten.
        const int inRun = i % 6;
        if (inRun == 5)
            EXPECT_NE(dynamic_cast<const CLVColorSlide*>(slide), nullptr) << i;
        else
            EXPECT_STREQ(slide->getID(), inRun % 2 == 0 ? "a" : "b") << i;
    }
    // The thumbnail was fixed to "gone1", which is dropped, so the fixing has to be lifted with
    // it.
    EXPECT_FALSE(show->getThumbnailIsFixity());
    ASSERT_EQ(show->getSlideCountByTrackType(LV_TRACK_AUDIO), 1);
    EXPECT_STREQ(show->getSlideByIndex(0, LV_TRACK_AUDIO)->getID(), "m");
    EXPECT_FALSE(project.upDataSlideShow()); // nothing more to drop

    // Pictures alone, so that the music's one reload does not hide the rest.
    const std::string small = fx.folder + "/small.lvk", large = fx.folder + "/large.lvk";
    ASSERT_TRUE(zido::test::writeFile(small, manySlides(4000, false)));
    ASSERT_TRUE(zido::test::writeFile(large, manySlides(32000, false)));
    const double smallSeconds = tidySeconds(fx, small);
    const double largeSeconds = tidySeconds(fx, large);
    std::printf("tidy-up CPU time: 4 000 slides %.2f ms, 32 000 slides %.2f ms (x%.1f)\n", smallSeconds * 1000,
                largeSeconds * 1000, largeSeconds / smallSeconds);
    // The bound lies between the two outcomes: eight times the slides cost about 8 times the time
    // in one pass and about 64 times with a pass per dropped slide. 32 leaves room for noise and
    // still catches the second.
    EXPECT_LT(largeSeconds, 32 * smallSeconds);
}

TEST(ProjectDocument, AFailedSaveKeepsTheOldFile)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addMusic("m", 1.0, 10);
    CLVSlideshowManager project;
    project.setResourceLibrary(&fx.library);
    project.addSlideshow(sampleShow(fx, "First"));
    const std::string path = fx.folder + "/keep.lvk";
    ASSERT_TRUE(project.saveToXml(path.c_str()));
    const std::string before = zido::test::readFile(path);
    for (int i = 0; i < 20; ++i)
        project.addSlideshow(sampleShow(fx, "More"));
    bool ok = true;
    {
        // The limit is ten bytes above the old file's size, while the new document holds 21
        // slideshows instead of one. The save thus fails only after writing more than the old
        // length, by when a save straight into the old file would have overwritten it. The block
        // ends the limit before the file is read back.
        zido::test::FullDisk full(static_cast<rlim_t>(before.size() + 10));
        ok = project.saveToXml(path.c_str());
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(zido::test::readFile(path), before);
    // A folder that is a file cannot take the document either.
    EXPECT_FALSE(project.saveToXml((path + "/inside.lvk").c_str()));
}

TEST(ProjectManager, SelectionNamesAndSizes)
{
    CLVSlideshowManager project;
    // "Trip_1" is already taken, so the second "Trip" cannot simply get the first free-looking
    // suffix and has to become "Trip_2".
    for (const char* n : {"Trip", "Trip_1", "Trip"})
        project.addSlideshow(new CLVSlideshow), project.getSlideshowByIndex(project.getCount() - 1)->setName(n);
    project.modifSlideshowName();
    EXPECT_STREQ(project.getSlideshowByIndex(2)->getName(), "Trip_2");

    // The names already have the full 254 characters, so a suffix fits only if the name is
    // shortened. Twelve equal names need at least eleven new ones, more than the one-digit
    // suffixes can give, so the room to make grows along the way.
    const std::string longName(254, 'x');
    CLVSlideshowManager longer;
    for (int i = 0; i < 12; ++i) {
        longer.addSlideshow(new CLVSlideshow);
        longer.getSlideshowByIndex(i)->setName(longName.c_str());
    }
    longer.modifSlideshowName();
    std::set<std::string> names;
    for (int i = 0; i < 12; ++i) {
        EXPECT_LE(std::strlen(longer.getSlideshowByIndex(i)->getName()), 254u);
        names.insert(longer.getSlideshowByIndex(i)->getName());
    }
    EXPECT_EQ(names.size(), 12u);

    // The selection follows its slideshow, not its index: removing index 1 moves the selected one
    // from 2 to 1. The next removal takes the selected slideshow itself, which leaves -1. Index 7
    // is then out of range with one slideshow left, and the selection stays at -1.
    project.setSelect(2);
    EXPECT_TRUE(project.removeSlideshowByIndex(1));
    EXPECT_EQ(project.getSelect(), 1);
    EXPECT_TRUE(project.removeSlideshowByIndex(1));
    EXPECT_EQ(project.getSelect(), -1);
    project.setSelect(7);
    EXPECT_EQ(project.getSelect(), -1);
    EXPECT_TRUE(project.isHasEmptySlideshow());

    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    CLVSlideshowManager dvd;
    dvd.setResourceLibrary(&fx.library);
    auto* s1 = new CLVSlideshow;
    s1->addSlide(fx.pictureSlide("a", 60000), LV_TRACK_VIDEO);
    auto* s2 = new CLVSlideshow;
    s2->addSlide(fx.pictureSlide("a", 30500), LV_TRACK_VIDEO);
    dvd.addSlideshow(s1);
    dvd.addSlideshow(s2);
    // The slides last 60000 and 30500 ms, 90.5 s together, and the expected size is 90.5 times
    // 786432. The half second counts, so rounding each show to whole seconds would give another
    // number.
    EXPECT_EQ(dvd.getCreateDVDFileSize(), 71172096);
}

} // namespace

// A load tells a whole document from one the parser had to recover: saving
// over a recovered one would drop what it could not read.
TEST(ProjectDocument, LoadReportsARecoveredDocument)
{
    SlideshowFixture fx;
    CLVSlideshowManager source;
    source.setResourceLibrary(&fx.library);
    for (const char* name : {"One", "Two", "Three"}) {
        auto* show = new CLVSlideshow;
        show->setName(name);
        source.addSlideshow(show);
    }
    const std::string whole = fx.folder + "/whole.lvk";
    ASSERT_TRUE(source.saveToXml(whole.c_str()));
    const std::string xml = zido::test::readFile(whole);
    // Cut inside the third slideshow's start tag.
    const size_t third = xml.find("name=\"Three\"");
    ASSERT_NE(third, std::string::npos);

    enum Outcome { Loaded, Recovered, Failed };
    struct Case {
        const char* name;
        std::string bytes;
        Outcome outcome;
    };
    // The truncated text ends right after the word name in the third start tag, since third + 4
    // covers just those four letters. The two slideshows before it are complete and have to be
    // recovered.
    const Case cases[] = {
        {"well-formed", xml, Loaded},
        {"truncated", xml.substr(0, third + 4), Recovered},
        {"not XML", "\x01\x02 not a document", Failed},
        {"another root", "<?xml version=\"1.0\"?><Other><Slideshow name=\"X\"/></Other>", Failed},
    };
    for (const Case& c : cases) {
        const std::string path = fx.folder + "/case.lvk";
        ASSERT_TRUE(zido::test::writeFile(path, c.bytes));
        CLVSlideshowManager project;
        project.setResourceLibrary(&fx.library);
        // Starts as true so that the call has to clear it, for a whole document and for a failed
        // load alike.
        bool recovered = true;
        const bool ok = project.loadOfXml(path.c_str(), &recovered);
        const Outcome got = !ok ? Failed : recovered ? Recovered : Loaded;
        EXPECT_EQ(got, c.outcome) << c.name;
        if (c.outcome == Recovered) {
            EXPECT_GE(project.getCount(), 2) << c.name;
        }
        if (!ok) {
            EXPECT_FALSE(recovered) << c.name;
        }
    }
}

// A stop raised while a large project is read ends the read inside its one
// slideshow, not after the whole document: the document comes through a
// pipe, the first slides, then the stop, then more slides until the reader
// has left. The reader takes at most what the pipe and the parser's buffer
// hold past the stop, never the whole 64 MB.
TEST(ProjectDocument, AStopEndsTheReadInsideTheDocument)
{
    // Once the reader has closed its end, a write raises SIGPIPE, which would end the whole test
    // process. Ignored, it makes write return -1, and put reports that as false.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    const std::string pipe = fx.folder + "/big.lvk";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::atomic<bool> left{false};
    bool read = true;
    std::vector<std::unique_ptr<CLVSlideshow>> shows;
    // The reader needs its own thread and has to start first: opening a pipe for writing blocks
    // until someone opens it for reading. It works on locals by reference, so they have to live
    // until the join.
    std::thread reader([&] {
        read = CLVSlideshowManager::readSlideshows(pipe.c_str(), &fx.library, &shows, nullptr, &stop);
        left = true;
    });
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const auto put = [fd](const std::string& text) {
        // A write to a pipe may take only part of the text, so the rest is sent until done. False
        // means the write failed, as it does when the reader has left.
        for (size_t done = 0; done < text.size();) {
            const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
            if (w <= 0)
                return false;
            done += size_t(w);
        }
        return true;
    };
    std::string slides;
    for (int i = 0; i < 1000; ++i)
        slides += "<Slide resource_id=\"a\" type=\"pic\" keep_time=\"1000\"/>";
    EXPECT_TRUE(put("<LVProjector version=\"2.0\"><Slideshow name=\"big\">" + slides));
    stop = true;
    const size_t whole = 64u << 20;
    size_t afterStop = 0;
    // Ends when the reader has left, a write fails or 64 MB have gone in, so a reader that ignores
    // the stop cannot keep the test running forever. One round is 52000 bytes, and about 80 of
    // them reach the 4 MB bound checked below.
    while (!left && afterStop < whole && put(slides))
        afterStop += slides.size();
    if (afterStop < whole)
        put("</Slideshow></LVProjector>");
    ::close(fd);
    // The pipe is closed before the join, since a reader still waiting for data gets its end of
    // file only then. After the join, read and shows can be looked at without a lock.
    reader.join();
    std::signal(SIGPIPE, oldPipe);
    EXPECT_FALSE(read);
    // A stopped read hands over nothing, not even the slides that came before the stop.
    EXPECT_TRUE(shows.empty());
    std::printf("taken past the stop: %zu KB\n", afterStop / 1024);
    EXPECT_LT(afterStop, size_t(4) << 20);
}
