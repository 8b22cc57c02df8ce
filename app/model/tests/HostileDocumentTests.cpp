// Damaged and hostile documents: each is loaded, rendered a few frames,
// saved and loaded again; nothing overflows, nothing invalid is written back.
#include "CLVSlideshowManager.h"
#include "LVResourceSupport.h"
#include "SlideshowFixture.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/OVUtf8.h"
#include "Retouvo.h"
#include "FolderListing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <libxml/parser.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

using namespace modeltest;

namespace {

// Both strings are pasted in unescaped, so a test can put raw bytes or entity references into the
// name as well as markup into the slides.
std::string project(const std::string& slides, const std::string& name = "H")
{
    return "<LVProjector version=\"2.0\"><Slideshow name=\"" + name + "\">" + slides + "</Slideshow></LVProjector>";
}

// Counts lines, not occurrences: a line holding text twice adds one.
int countLines(const LogCapture& log, const std::string& text)
{
    int n = 0;
    for (const std::string& line : log.lines())
        n += line.find(text) != std::string::npos;
    return n;
}

// Pulls a few frames and sound buffers, as a preview would.
void renderAFewFrames(CLVSlideshow* show)
{
    // The decoder is started before frames are asked for. Pictures are fetched and dropped, since
    // the point is that fetching them does no harm; a sound buffer is signalled only when one
    // came.
    show->StartDecoder();
    for (int i = 0; i < 3; ++i) {
        show->GetNextVideoFrame();
        if (COVAudioFrame* a = show->GetNextAudioFrame())
            a->SignalSemaSucceed();
    }
}

// Resident size at this moment, in whole MB, unlike peakMegabytes(), which never falls. It is 0
// when the figures cannot be read.
long residentMB()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // The second field of statm counts pages, so 25600 pages of 4096 bytes are 25600 * 4 / 1024 =
    // 100 MB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// Parses with libxml2 directly and without the network. Parser messages are silenced because a
// null document already tells of the failure, and xmlFreeDoc accepts null.
bool wellFormed(const std::string& path)
{
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(doc);
    return doc != nullptr;
}

// Declare it after the fixture: manager is given the address of the fixture's library, and locals
// are destroyed in reverse order. show belongs to manager and must not be used once that is gone.
struct Loaded {
    CLVSlideshowManager manager;
    CLVSlideshow* show = nullptr;
};

// Loads xml from a file of the fixture; show is the first slideshow.
bool load(SlideshowFixture& fx, const std::string& xml, Loaded& out, const std::string& file = "doc.lvk")
{
    const std::string path = fx.folder + "/" + file;
    if (!zido::test::writeFile(path, xml))
        return false;
    // The library goes in before the load, because ids in the document, such as a slide's
    // transition, are checked against it while reading.
    out.manager.setResourceLibrary(&fx.library);
    // A document that loads but holds no slideshow counts as a failure too, so index 0 exists
    // below.
    if (!out.manager.loadOfXml(path.c_str()) || out.manager.getCount() == 0)
        return false;
    out.show = out.manager.getSlideshowByIndex(0);
    return true;
}

// Saves, checks the file with a real reader and loads it again.
bool roundTrip(SlideshowFixture& fx, Loaded& first, Loaded& second, const std::string& file)
{
    const std::string path = fx.folder + "/" + file;
    // The plain XML check stands between the save and the load because the model's own loader
    // repairs some input and could hide a badly written file.
    if (!first.manager.saveToXml(path.c_str()) || !wellFormed(path))
        return false;
    second.manager.setResourceLibrary(&fx.library);
    if (!second.manager.loadOfXml(path.c_str()) || second.manager.getCount() == 0)
        return false;
    second.show = second.manager.getSlideshowByIndex(0);
    return true;
}

// Each number strains a different limit. Twenty nines do not fit 64 bits at all; 922337203685477
// is the most milliseconds whose ticks, at 10000 each, still fit; the cut and fade values are the
// ends of the 64-bit range itself. Times above the bound have to stop at it and negative ones at
// 0.
TEST(HostileDocument, HugeAndNegativeTimesStayWithinTheBound)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addMusic("m", 1.0, 100);
    const std::string huge = "99999999999999999999";
    const std::string slides =
        "<Slide resource_id=\"a\" type=\"pic\" Begin_time=\"-5\" keep_time=\"" + huge + "\" transitionID=\"1002\" TSKeepTime=\""
        + huge + "\"/>"
          "<Slide resource_id=\"a\" type=\"pic\" keep_time=\"922337203685477\"/>"
          "<Slide resource_id=\"m\" type=\"audio\" Begin_time=\"" + huge + "\" keep_time=\"" + huge + "\">"
          "<audio_editContext is_fadein_fadeout=\"1\" fadein_length=\"-9223372036854775808\" fadeout_length=\"" + huge
        + "\" is_cut=\"1\" cut_start=\"9223372036854775807\" cut_end=\"9223372036854775807\"/></Slide>";
    Loaded doc;
    ASSERT_TRUE(load(fx, project(slides), doc));
    CLVSlideshow* s = doc.show;
    ASSERT_EQ(s->getSlideCountByTrackType(LV_TRACK_VIDEO), 2);
    ASSERT_EQ(s->getSlideCountByTrackType(LV_TRACK_AUDIO), 1);
    const int64_t bound = LVTime::kMaxMs;
    auto* first = static_cast<CLVPictrueSlide*>(s->getSlideByIndex(0, LV_TRACK_VIDEO));
    EXPECT_EQ(first->getBeginTime().getTime(), 0);
    EXPECT_EQ(first->getKeepTime().getTime(), bound);
    EXPECT_EQ(first->getTsKeepTime().getTime(), bound);
    // The second slide starts where the running total stops: at the bound.
    auto* second = static_cast<CLVPictrueSlide*>(s->getSlideByIndex(1, LV_TRACK_VIDEO));
    EXPECT_EQ(second->getBeginTime().getTime(), bound);
    EXPECT_EQ(second->getKeepTime().getTime(), bound);
    auto* music = static_cast<CLVMusicSlide*>(s->getSlideByIndex(0, LV_TRACK_AUDIO));
    EXPECT_EQ(music->getBeginTime().getTime(), bound);
    const COVAudioEditContext* cut = music->getMusicContext();
    // The most negative 64-bit number becomes 0. It has no positive counterpart, so negating it
    // would overflow.
    EXPECT_EQ(cut->getFadeInLength(), 0);
    EXPECT_EQ(cut->getCutStart(), OV_MAX_STORED_TICKS);
    EXPECT_EQ(cut->getCutEnd(), OV_MAX_STORED_TICKS);

    // Lengths are what the bound gives, exactly: no product wrapped. The
    // video track's end is one time, so at most the bound; music placed at
    // the bound plays no further than it, so the show is never longer.
    EXPECT_EQ(s->GetVideoLength(), bound * 10000);
    EXPECT_EQ(s->GetFileLength(), bound * 10000);
    EXPECT_EQ(s->getKeepTime().getTime(), bound); // one LVTime holds at most the bound
    // The division comes before the last product: ticks become whole seconds, then 786432 is
    // counted for each. A show of 25000000 ticks would give 2 * 786432 = 1572864.
    EXPECT_EQ(doc.manager.getCreateDVDFileSize(), bound * 10000 / 10000000 * 786432);
    renderAFewFrames(s);
    // One tick short of twice the bound, which is far past the end of a show that is one bound
    // long. The seek still has to be accepted, and asking for a frame there must do no harm,
    // whether or not one comes.
    EXPECT_TRUE(s->SeekMediaFile(2 * bound * 10000 - 1));
    s->GetNextVideoFrame();

    Loaded again;
    ASSERT_TRUE(roundTrip(fx, doc, again, "times.lvk"));
    // Values already clamped must come back unchanged, so saving and loading again does not shift
    // them.
    EXPECT_EQ(again.show->GetFileLength(), bound * 10000);
    EXPECT_EQ(static_cast<CLVMusicSlide*>(again.show->getSlideByIndex(0, LV_TRACK_AUDIO))->getMusicContext()->getCutEnd(),
              OV_MAX_STORED_TICKS);
}

// The bound is kept by LVTime's constructor and its addition, not by the conversions, which
// multiply and divide by 10000 and let twice the bound through.
TEST(HostileDocument, TimeConversionsAreExact)
{
    EXPECT_EQ(LVTime::msToTicks(LVTime::kMaxMs * 2), LVTime::kMaxMs * 2 * 10000);
    EXPECT_EQ(LVTime::ticksToMs(LVTime::msToTicks(LVTime::kMaxMs)), LVTime::kMaxMs);
    EXPECT_EQ(LVTime(INT64_MAX).getTime(), LVTime::kMaxMs);
    // One below the bound plus 1000 would pass it by 999, so the sum has to stop at the bound.
    LVTime t(LVTime::kMaxMs - 1);
    t += 1000;
    EXPECT_EQ(t.getTime(), LVTime::kMaxMs);
    // Twice the bound in ticks, times the largest sample rate and the DVD rate, fits 64 bits.
    EXPECT_LT(static_cast<double>(LVTime::kMaxMs) * 2 * 10000 * 786432, 9.2e18);
    // Worked out in double, since a 64-bit product would wrap before it could be compared; 9.2e18
    // lies just under the 64-bit maximum of about 9.223e18. The factor 786432 above is the
    // stricter of the two and keeps kMaxMs below about 584.9 million.
    EXPECT_LT(static_cast<double>(LVTime::kMaxMs) * 2 * 10000 * 384000, 9.2e18);
}

// Broken bytes are treated differently on the two ways: a load repairs them and goes on, while a
// save refuses them and leaves the file on disk alone.
TEST(HostileDocument, InvalidUtf8IsRepairedOnLoadAndNeverWrittenBroken)
{
    LogCapture log;
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    Loaded doc;
    // A name cut in the middle of a two-byte character, declared as UTF-8.
    ASSERT_TRUE(load(fx, project("<Slide resource_id=\"a\" type=\"pic\" keep_time=\"1000\"/>", "Caf\xC3"), doc));
    // The byte C3 opens a two-byte character, but the closing quote follows it. Just the valid
    // result and the untouched start are required here, not which replacement was chosen.
    const std::string name = doc.show->getName();
    EXPECT_TRUE(OVUtf8IsValid(name)) << name;
    EXPECT_EQ(name.rfind("Caf", 0), 0u) << name;
    renderAFewFrames(doc.show);
    Loaded again;
    ASSERT_TRUE(roundTrip(fx, doc, again, "utf8.lvk"));
    EXPECT_EQ(std::string(again.show->getName()), name);

    // Text that cannot be written as XML fails the save and keeps the old file.
    const std::string path = fx.folder + "/keep.lvk";
    // A good save comes first so that the failing one has a file it could damage.
    ASSERT_TRUE(doc.manager.saveToXml(path.c_str()));
    const std::string before = zido::test::readFile(path);
    // FF and FE occur nowhere in UTF-8. The name reaches the save as it is given here, since
    // setName does not repair it.
    doc.show->setName("bad \xFF\xFE name");
    EXPECT_FALSE(doc.manager.saveToXml(path.c_str()));
    EXPECT_EQ(zido::test::readFile(path), before);
    EXPECT_TRUE(log.contains("cannot be written as XML"));
}

TEST(HostileDocument, InvalidUtf8InAnAttributeIsReplacedWithALogLine)
{
    LogCapture log;
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    // Character references cannot carry broken bytes, so the repair is seen
    // through the attribute helper every reader of the model uses.
    const std::string xml = "<Slideshow name=\"x\"/>";
    // The document is parsed clean and the broken bytes are then put straight into the tree, past
    // the parser, so that the attribute helper is what meets them.
    xmlDocPtr d = xmlReadMemory(xml.data(), int(xml.size()), nullptr, "UTF-8", 0);
    ASSERT_NE(d, nullptr);
    xmlNode* root = xmlDocGetRootElement(d);
    xmlSetProp(root, BAD_CAST "name", BAD_CAST "Tr\xC3 ip\x80");
    CLVSlideshow show;
    ASSERT_TRUE(show.loadFromSlideShow(root));
    // Each broken byte becomes one U+FFFD, the bytes EF BF BD. C3 has a space after it instead of
    // a continuation byte, and 80 continues nothing; the space and the letters around them stay.
    EXPECT_EQ(std::string(show.getName()), "Tr\xEF\xBF\xBD ip\xEF\xBF\xBD");
    EXPECT_TRUE(log.contains("not valid UTF-8"));
    // root is part of this document, so it is freed only after the slideshow has been read from
    // it.
    xmlFreeDoc(d);
}

// Bad numbers meet two rules. An edit order with an impossible rectangle is dropped whole while
// its neighbours stay, whereas a colour component is clamped and its slide kept.
TEST(HostileDocument, NumbersOutOfRangeClampOrLeaveTheirOrderOut)
{
    LogCapture log;
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red, 64, 48);
    // Follows the bad order in each case, to show that the orders after a dropped one still work:
    // the 64 x 48 picture must come out as 48 x 64.
    const std::string rotate = "<imageEditOrder imageEditOrderType=\"1\" rotationAngle=\"90\"/>";
    // The width is passed as text so that words such as inf and nan reach the reader exactly as
    // written.
    auto crop = [](const char* w) {
        return std::string("<imageEditOrder imageEditOrderType=\"4\" clipRect_OriginX=\"0\" clipRect_OriginY=\"0\" "
                           "clipRect_Size_Width=\"")
            + w + "\" clipRect_Size_Height=\"10\"/>";
    };
    const std::string caption = "<imageEditOrder imageEditOrderType=\"0\" textStr=\"hi\" textDrawRect_OriginX=\"nan\" "
                                "textDrawRect_OriginY=\"0\" textDrawRect_SizeWidth=\"10\" textDrawRect_SizeHeight=\"10\"/>";
    struct Case {
        const char* what;
        std::string orders;
    };
    // The value 1e100 is finite but no picture is that wide, 1e999 is too large for a double, and
    // nan fails every ordinary comparison, so a plain range test written the wrong way round would
    // let it through.
    const Case cases[] = {
        {"infinite crop", crop("inf")},
        {"crop of 1e100", crop("1e100")},
        {"crop of 1e999", crop("1e999")},
        {"crop of nan", crop("nan")},
        {"caption at nan", caption},
    };
    std::string slides;
    for (const Case& c : cases)
        slides += "<Slide resource_id=\"a\" type=\"pic\" keep_time=\"1000\"><image_eidt_context>" + c.orders + rotate
            + "</image_eidt_context></Slide>";
    // Infinity and 1e999 end at 1, nan and minus infinity at 0, which gives the colour (1, 1, 0,
    // 0) expected below.
    slides += "<Slide type=\"color\" keep_time=\"1000\" lv_color_r_lab=\"inf\" lv_color_g_lab=\"1e999\" "
              "lv_color_b_lab=\"nan\" lv_color_a_lab=\"-inf\"/>";
    slides += "<Slide type=\"color\" keep_time=\"1000\" lv_color_r_lab=\"0\" lv_color_g_lab=\"0\" lv_color_b_lab=\"0.25\" "
              "lv_color_a_lab=\"0.5\"/>";
    Loaded doc;
    // Lines logged before the load are skipped when the messages are counted.
    const std::ptrdiff_t linesBefore = std::ptrdiff_t(log.lines().size());
    ASSERT_TRUE(load(fx, project(slides), doc));
    ASSERT_EQ(doc.show->getSlideCountByTrackType(LV_TRACK_VIDEO), int(std::size(cases)) + 2);
    const QImage source = LVLoadCGImage((fx.folder + "/a.png").c_str());
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto* slide = static_cast<CLVPictrueSlide*>(doc.show->getSlideByIndex(int(i), LV_TRACK_VIDEO));
        // The order is left out when read: the rotation after it is all there is.
        ASSERT_EQ(slide->getImageContext()->getOrderCount(), 1) << cases[i].what;
        // Starts at 0, so the -1 expected below can only have been written by the call.
        int errorIndex = 0;
        const QImage out = Retouvo_CreateImageByContext(source, slide->getImageContext(), &errorIndex);
        EXPECT_EQ(errorIndex, -1) << cases[i].what;
        EXPECT_EQ(out.size(), QSize(48, 64)) << cases[i].what;
    }
    // One line for each, when the document was read.
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin() + linesBefore, lines.end(),
                            [](const std::string& l) { return l.find("is outside what a picture can have") != l.npos; }),
              std::ptrdiff_t(std::size(cases)));
    EXPECT_TRUE(log.contains("crop order (0, 0, inf x 10) is outside what a picture can have"));
    auto* clamped = static_cast<CLVColorSlide*>(doc.show->getSlideByIndex(int(std::size(cases)), LV_TRACK_VIDEO));
    EXPECT_EQ(clamped->getColor(), QColor::fromRgbF(1, 1, 0, 0));
    // A translucent colour is drawn over black.
    auto* alpha = static_cast<CLVColorSlide*>(doc.show->getSlideByIndex(int(std::size(cases)) + 1, LV_TRACK_VIDEO));
    // Blue 0.25 at alpha 0.5 over black is 0.25 * 0.5 * 255 = 31.9, which rounds to 32.
    EXPECT_EQ(QColor(alpha->getColorImage().pixel(10, 10)), QColor(0, 0, 32));
    renderAFewFrames(doc.show);
    Loaded again;
    ASSERT_TRUE(roundTrip(fx, doc, again, "numbers.lvk"));
    EXPECT_EQ(static_cast<CLVColorSlide*>(again.show->getSlideByIndex(int(std::size(cases)), LV_TRACK_VIDEO))->getColor(),
              QColor::fromRgbF(1, 1, 0, 0));
}

// Both wrong ids do exist in the library, one as an ordinary picture and one as a hidden one, so
// finding the id is not enough: the resource's kind has to be checked as well.
TEST(HostileDocument, OnlyTransitionResourcesAreTransitions)
{
    LogCapture log;
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addBlack();
    Loaded doc;
    ASSERT_TRUE(load(fx, project("<Slide resource_id=\"a\" type=\"pic\" keep_time=\"1000\" transitionID=\"a\" TSKeepTime=\"500\"/>"
                                 "<Slide resource_id=\"a\" type=\"pic\" keep_time=\"1000\" transitionID=\"black_id\" TSKeepTime=\"500\"/>"
                                 "<Slide resource_id=\"a\" type=\"pic\" keep_time=\"1000\" transitionID=\"1005\" TSKeepTime=\"500\"/>"),
                     doc));
    // A refused id is replaced by 1001 and the slide keeps its 500 ms of transition; the real
    // transition 1005 stays.
    const char* expected[] = {"1001", "1001", "1005"};
    for (int i = 0; i < 3; ++i) {
        auto* slide = static_cast<CLVPictrueSlide*>(doc.show->getSlideByIndex(i, LV_TRACK_VIDEO));
        EXPECT_STREQ(slide->getTransitionID(), expected[i]) << i;
        EXPECT_EQ(slide->getTsKeepTime().getTime(), 500) << i;
    }
    EXPECT_EQ(countLines(log, "unknown transition"), 2);
    renderAFewFrames(doc.show);
    Loaded again;
    ASSERT_TRUE(roundTrip(fx, doc, again, "transitions.lvk"));
    // The replacement is what gets saved. Only black_id is searched for, because the other refused
    // id, a, is also the slides' picture.
    EXPECT_EQ(zido::test::readFile(fx.folder + "/transitions.lvk").find("black_id"), std::string::npos);
}

TEST(HostileDocument, AnUndecodablePictureIsDecodedAndLoggedOnce)
{
    LogCapture log;
    SlideshowFixture fx;
    const std::string path = fx.folder + "/broken.png";
    // The eight bytes of the PNG signature are right and plain text follows, so the file looks
    // like a PNG until its first chunk is read.
    ASSERT_TRUE(zido::test::writeFile(path, "\x89PNG\r\n\x1a\n this is not a picture"));
    // Built by hand because addPicture would write a good picture under this id.
    auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    r->setID("broken");
    auto* c = new CLVPictrueRcContext;
    c->setPath(path.c_str());
    r->setContext(c);
    fx.library.addResource(r);
    fx.addPicture("a", Qt::red);
    Loaded doc;
    ASSERT_TRUE(load(fx, project("<Slide resource_id=\"a\" type=\"pic\" keep_time=\"100\"/>"
                                 "<Slide resource_id=\"broken\" type=\"pic\" keep_time=\"100\"/>"
                                 "<Slide resource_id=\"a\" type=\"pic\" keep_time=\"100\"/>"),
                     doc));
    doc.show->StartDecoder();
    // Plays to the end, where a null frame stops the loop. The broken slide lies between two good
    // ones, so playback has to get past it.
    while (doc.show->GetNextVideoFrame()) {
    }
    // One line for the whole load and playback means the failed decode is remembered. The lambda
    // joins the log for the message and runs only if the check fails.
    EXPECT_EQ(countLines(log, "broken.png"), 1) << [&] {
        std::string all;
        for (const auto& l : log.lines())
            all += l + "\n";
        return all;
    }();
    // A changed file is decoded again.
    modeltest::writePicture(fx.folder, "broken.png", 8, 8, Qt::blue);
    // The path is the same as before, so a remembered failure must not outlive the contents it was
    // found in.
    EXPECT_FALSE(LVLoadCGImage(path.c_str()).isNull());
}

// Expanded, 4000 references to 100000 characters each would make a name of 400 MB from a file of
// about 120 KB. The refusal has to come before that, which the time and memory limits at the end
// check.
TEST(HostileDocument, DocumentsDeclaringEntitiesAreRefusedAtOnce)
{
    LogCapture log;
    SlideshowFixture fx;
    std::string refs;
    for (int i = 0; i < 4000; ++i)
        refs += "&big;";
    const std::string dtd = "<!DOCTYPE LVProjector [<!ENTITY big \"" + std::string(100000, 'x') + "\">]>";
    const std::string xml = "<?xml version=\"1.0\"?>" + dtd + project("", refs);
    // Measured once the large strings exist, so the rise seen at the end comes from what follows.
    const long residentBefore = residentMB();
    const auto start = std::chrono::steady_clock::now();
    Loaded doc;
    EXPECT_FALSE(load(fx, xml, doc, "entity.lvk"));
    // A refused document leaves nothing half read behind, and the same is asked of the library's
    // categories below.
    EXPECT_EQ(doc.manager.getCount(), 0);
    EXPECT_TRUE(log.contains("declares entities"));

    // The resource library file too.
    const std::string dir = zido::test::makeTempFolder("Resource");
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig.xml",
                                      "<!DOCTYPE VozudodivResource [<!ENTITY big \"" + std::string(100000, 'x')
                                          + "\">]><VozudodivResource version=\"2.0\"><Category id=\"c\" name=\"" + refs
                                          + "\" group_index=\"1\"/></VozudodivResource>"));
    CLVRcLibrary lib;
    EXPECT_FALSE(lib.loadXml(dir.c_str()));
    EXPECT_EQ(lib.getCategoryCountByGroup(1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Far below the 400 MB that a single expansion would need.
    EXPECT_LT(residentMB() - residentBefore, 50);
}

// Line breaks, a comment and a processing instruction are nodes of the tree too, so a reader that
// took a resource's first child for its context would lose these three.
TEST(HostileDocument, IndentedLibraryFilesKeepEveryResource)
{
    LogCapture log;
    const std::string dir = zido::test::makeTempFolder("Resource");
    // The three resources to be kept have real files at their relative paths; the file URL and the
    // home folder path are there to be refused.
    modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
    modeltest::writePicture(dir, "b.png", 4, 4, Qt::blue);
    modeltest::writePicture(dir, "c.png", 4, 4, Qt::red);
    const std::string xml = "<?xml version=\"1.0\"?>\n<VozudodivResource version=\"2.0\">\n"
                            "  <Resource id=\"a\" c_id=\"c\" type=\"pic\">\n    <ResourceContext name=\"a\" path=\"a.png\"/>\n  </Resource>\n"
                            "  <Resource id=\"b\" c_id=\"c\" type=\"pic\"><!-- by hand --><ResourceContext name=\"b\" path=\"b.png\"/></Resource>\n"
                            "  <Resource id=\"c\" c_id=\"c\" type=\"pic\"><?tool x?>\n<ResourceContext name=\"c\" path=\"c.png\"/></Resource>\n"
                            "  <Resource id=\"url\" c_id=\"c\" type=\"pic\"><ResourceContext name=\"u\" path=\"file:///etc/passwd\"/></Resource>\n"
                            "  <Resource id=\"home\" c_id=\"c\" type=\"pic\"><ResourceContext name=\"h\" path=\"~/x.png\"/></Resource>\n"
                            "  <Category id=\"c\" name=\"Mine\" group_index=\"3\"/>\n</VozudodivResource>\n";
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig.xml", xml));
    CLVRcLibrary lib;
    ASSERT_TRUE(lib.loadXml(dir.c_str()));
    ASSERT_EQ(lib.getResourceCount(), 3);
    for (const char* id : {"a", "b", "c"})
        EXPECT_NE(lib.getResourceByID(id), nullptr) << id;
    // Five resources are declared and three are kept, so each of the two refused paths has its own
    // line.
    EXPECT_EQ(countLines(log, "refused resource path"), 2);
    ASSERT_TRUE(lib.writeNow(dir.c_str()));
    CLVRcLibrary back;
    ASSERT_TRUE(back.loadXml(dir.c_str()));
    EXPECT_EQ(back.getResourceCount(), 3);
    // A resource with no context at all is dropped with a line naming it.
    EXPECT_FALSE(log.contains("\"a\""));
}

// A temporary file's name holds the document's name, the host and the writer's process id. A save
// clears away those of its own document whose writer no longer runs.
TEST(HostileDocument, AStaleTemporaryFileIsRemovedAtTheNextSave)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    const std::string path = fx.folder + "/stale.lvk";
    // A writer that is gone: a child that has exited.
    const pid_t child = fork();
    // _exit leaves at once, without running the exit handlers and static destructors the child
    // copied from the test program.
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an exited child still holds its process id and would seem to be
    // running.
    waitpid(child, nullptr, 0);
    const std::string host = COVFileManager::HostName() + "-";
    const std::string stale = fx.folder + "/.stale.lvk.zidotmp-" + host + std::to_string(child) + "-a1b2c3";
    // Differs from the stale name only in the process id, which is this running test's own; the
    // next one differs only in the document's name.
    const std::string live = fx.folder + "/.stale.lvk.zidotmp-" + host + std::to_string(getpid()) + "-a1b2c3";
    const std::string other = fx.folder + "/.other.lvk.zidotmp-" + host + std::to_string(child) + "-a1b2c3";
    for (const std::string& f : {stale, live, other})
        ASSERT_TRUE(zido::test::writeFile(f, "half a document"));
    Loaded doc;
    ASSERT_TRUE(load(fx, project("<Slide resource_id=\"a\" type=\"pic\" keep_time=\"1000\"/>"), doc));
    ASSERT_TRUE(doc.manager.saveToXml(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live)); // its writer may still be at work
    EXPECT_TRUE(std::filesystem::exists(other)); // another document's
    // Nothing of ours is left beside the document.
    int ours = 0;
    // Finding the prefix at position 0 means the name starts with it. The one expected file is the
    // live one, so the save's own temporary file is gone too.
    for (const auto& e : zido::test::listFolder(fx.folder))
        ours += e.path().filename().string().rfind(".stale.lvk.zidotmp-", 0) == 0;
    EXPECT_EQ(ours, 1);
}

// A library that lives until the program ends, as a static one does: its
// pictures are forgotten in the cache after main's objects are gone.
TEST(HostileDocument, ALibraryDestroyedAfterMainForgetsItsPicturesSafely)
{
    // Made with new and never deleted, so the fixture's library is not destroyed at exit and late
    // is the one whose destruction is tried.
    static SlideshowFixture* fx = nullptr;
    // Statics are destroyed in the reverse order of their construction, so one first made after
    // this line is gone before late is.
    static CLVRcLibrary late;
    fx = new SlideshowFixture;
    fx->addPicture("p", Qt::red);
    CLVResource* r = fx->library.getResourceByID("p");
    ASSERT_NE(r, nullptr);
    auto* c = new CLVPictrueRcContext;
    // The same file as the fixture's resource, so two contexts in two libraries name one picture.
    c->setPath(r->getContext()->getPath());
    auto* mine = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    mine->setID("late");
    mine->setContext(c);
    late.addResource(mine);
    // Asking for the thumbnail loads the picture, which gives late something to forget. The case
    // itself plays out after main returns, where no check can see it: a failure would show as a
    // crash when the program ends.
    EXPECT_FALSE(mine->getContext()->getThumbnail().isNull());
    EXPECT_TRUE(mine->getContext()->hasPicture());
}

} // namespace
