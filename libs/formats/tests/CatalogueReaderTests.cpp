// The catalogue reader: grammar, log lines, lists and their defaults, bounds,
// self-closing elements and broken files.
#include "CatalogueFixture.h"

#include "COVCategoryContext.h"
#include "COVProfileContext.h"
#include "COVProfileMgr.h"
#include "CProfilor.h"

#include "OVCodecs/COVMuxerContext.h"

#include <gtest/gtest.h>

using namespace profilor_test;

namespace {

// Both helpers look up profile id 1 and format id 7, the ids the inline catalogues use, and then
// take the codec at position 0 of its list. They return null when the format or its muxer is
// absent, so a test asserts the result before reading through it.
const COVEncodecContext* firstAudio(const COVProfileMgr& mgr)
{
    const CProfilor* f = mgr.GetFormatContext(1, 7);
    return f && f->getMuxerContext() ? f->getMuxerContext()->getAudioCodec(0) : nullptr;
}

const COVEncodecContext* firstVideo(const COVProfileMgr& mgr)
{
    const CProfilor* f = mgr.GetFormatContext(1, 7);
    return f && f->getMuxerContext() ? f->getMuxerContext()->getVideoCodec(0) : nullptr;
}

} // namespace

TEST(CatalogueReader, ReadsTheGrammar)
{
    const std::string xml = R"(<?xml version="1.0"?>
<ZiravevFileFormat version="1.2.3.4.5.6.7.8.9">
  <Category name="Video" id="0x10" iconid="cat" langID="3">
    <Profile name="Common" id="1" iconid="pc" langID="4">
      <FileFormat name="H.264 MP4" id="7" iconid="fmt" langID="5">
        <Description langID="6">H.264 with AAC</Description>
        <MuxerID>1</MuxerID>
        <Video def="0">
          <Codec id="5" name="H.264">
            <Resolution def="auto">720x480,auto</Resolution>
            <FPS def="30000x1001">25x1,30000x1001</FPS>
            <Bitrate def="2000000">1000000,2000000</Bitrate>
            <InterlacedEncode>2</InterlacedEncode>
            <EncodeProfile>77</EncodeProfile>
            <EncodeLevel>031</EncodeLevel>
            <Pass2>1</Pass2>
          </Codec>
        </Video>
        <Audio def="0">
          <Codec id="101" name="AAC">
            <SampleRate def="44100">44100,48000</SampleRate>
            <Channel def="2">1,2,6</Channel>
            <Bitrate def="128000">128000</Bitrate>
            <SampleBits def="16">24,16</SampleBits>
          </Codec>
        </Audio>
      </FileFormat>
    </Profile>
  </Category>
</ZiravevFileFormat>)";
    // The capture is created before the manager because the constructor reads the catalogue; lines
    // written during loading would otherwise be missed.
    LogCapture log;
    COVProfileMgr mgr(writeCatalogue(xml).c_str());
    // The nine-part version of 17 characters is cut to its first 15, which drops the final ".9".
    EXPECT_STREQ(mgr.GetVersion(), "1.2.3.4.5.6.7.8");
    ASSERT_EQ(mgr.GetCategoryCount(), 1);
    // Ids accept C-style prefixes: "0x10" is read as hexadecimal and gives 16, just as the level
    // below is read by its leading zero.
    EXPECT_EQ(mgr.GetCategoryID(0), 16u);
    EXPECT_EQ(mgr.GetCategoryContext(0)->getLangID(), 3u);
    EXPECT_STREQ(mgr.GetCategoryIconID(0), "cat");
    ASSERT_EQ(mgr.GetProfileCount(), 1);
    const COVProfileContext* profile = mgr.GetProfileContext(0);
    // The profile element carries no category id of its own; it takes 16 from the category read
    // before it.
    EXPECT_EQ(profile->GetCategoryID(), 16u);
    // This profile has no Description element, and the getter then gives an empty string rather
    // than null.
    EXPECT_STREQ(profile->getProfileDesci(), "");
    const CProfilor* format = mgr.GetFormatContext(1, 7);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetCategroyID(), 16u);
    // Name and description keep separate language ids: 5 comes from the FileFormat element, 6 from
    // its Description child.
    EXPECT_EQ(format->GetNameLangID(), 5u);
    EXPECT_EQ(format->GetDescLangID(), 6u);
    EXPECT_STREQ(format->getFormatDesci(), "H.264 with AAC");

    const COVMuxerContext* muxer = format->getMuxerContext();
    ASSERT_NE(muxer, nullptr);
    // The muxer repeats the name, description and ids of the format around it, although the
    // MuxerID element holds only a number. A change to how formats are filled must keep both sides
    // equal.
    EXPECT_STREQ(muxer->getLongName(), "H.264 MP4");
    EXPECT_STREQ(muxer->getDesci(), "H.264 with AAC");
    EXPECT_EQ(muxer->getProfileID(), 1u);
    EXPECT_EQ(muxer->getFormatID(), 7u);
    EXPECT_EQ(muxer->getDesciLangID(), 6u);
    EXPECT_EQ(muxer->getLongNameLangID(), 5u);
    // The def of a Video or Audio element is a position in its codec list, not a codec id, so "0"
    // picks the first codec.
    EXPECT_EQ(muxer->getUsedVideoCodecIndex(), 0);

    const COVEncodecContext* video = firstVideo(mgr);
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->getCodecName(), "H.264");
    ASSERT_EQ(video->getSupportResolutionCount(), 2);
    EXPECT_STREQ(video->getResolutionName(1), "auto");
    // "auto" has no size of its own: it keeps its text as the name and 0 as its first number.
    EXPECT_EQ(video->getSupportResolution(1)->first, 0);
    EXPECT_EQ(video->getSupportResolution(0)->second, 480);
    EXPECT_EQ(video->getDefaultResolutionIndex(), 1);
    EXPECT_STREQ(video->getFramerateName(0), "25 FPS");
    // The name shows the quotient: 30000 / 1001 is about 29.97003 and appears with three decimals,
    // while 25 / 1 is whole and appears without any.
    EXPECT_STREQ(video->getFramerateName(1), "29.970 FPS");
    EXPECT_EQ(video->getDefaultFramerateIndex(), 1);
    EXPECT_STREQ(video->getBitrateName(1), "2000000 bps");
    // The value in use starts at the default entry, here position 1 of "1000000,2000000".
    EXPECT_EQ(video->getUsedBitrate()->value, 2000000);
    // Any claim about this flag rests on the text "2": a value other than 1 also switches it on.
    EXPECT_TRUE(video->getInterlaceEncoded());
    EXPECT_EQ(video->getEncodedProfile(), 77);
    EXPECT_EQ(video->getEncodedLevel(), 25); // leading 0: octal
    EXPECT_TRUE(video->getTwoPassEncoded());

    const COVEncodecContext* audio = firstAudio(mgr);
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->getSamplerateName(1), "48000 Hz");
    EXPECT_STREQ(audio->getChannelName(0), "1.0 Mono");
    EXPECT_STREQ(audio->getChannelName(1), "2.0 Stereo");
    // Channel names are chosen by the channel count, not by position: 1, 2 and 6 have names of
    // their own, and 6 becomes "5.1 Surround".
    EXPECT_STREQ(audio->getChannelName(2), "5.1 Surround");
    EXPECT_EQ(audio->getDefaultChannelIndex(), 1);
    // "24,16" adds only 16-bit; its default index 1 lies past the list: none.
    EXPECT_EQ(audio->getSupportSampleFormatCount(), 1);
    // The stored entry for 16-bit samples is the code 1, not the number of bits.
    EXPECT_EQ(audio->getSupportSampleFormat(0), 1);
    EXPECT_EQ(audio->getDefaultSampleFormatIndex(), -1);
    // With no valid default there is nothing in use either, so callers can meet -1 here even
    // though the list has an entry.
    EXPECT_EQ(audio->getUsedSampleFormat(), -1);
    // An empty log also shows that the skipped 24-bit entry is passed over without a message.
    EXPECT_EQ(log.all(), "");
}

TEST(CatalogueReader, MissingAttributesAreLogged)
{
    // Each string in lines must turn up in the log of its case; further messages do not fail the
    // test.
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> lines;
    };
    // The number in the langID messages is the format id read so far: 12 where the element has
    // id="12", and 0 where the id is missing as well. The second argument of oneFormat replaces
    // the attributes of the FileFormat element.
    const Case cases[] = {
        {"profile without attributes",
         R"(<ZiravevFileFormat><Category name="C" id="1"><Profile></Profile></Category></ZiravevFileFormat>)",
         {"failed find profile name attribute.", "failed find profile ID attribute.",
          "failed find profile iconID attribute.", "failed find profile langID attribute."}},
        {"format without attributes", oneFormat("<Description>d</Description>", ""),
         {"Failed to find format name attribute.", "Failed to find format id attribute",
          "Failed to find format iconid attribute", "Failed to find format langID attribute 0",
          "Failed to find format LangID attribute(0)."}},
        {"format langID names the format id", oneFormat("", R"(name="F" id="12" iconid="i")"),
         {"Failed to find format langID attribute 12"}},
        {"empty description and muxer id", oneFormat(R"(<Description langID="1"/><MuxerID></MuxerID>)"),
         {"Failed find format desciption.", "Failed to get MuxerID."}},
        {"codec without id", oneFormat(R"(<MuxerID>1</MuxerID><Video def="0"><Codec name="x"></Codec></Video>)"),
         {"Failed find codec id attribute."}},
        {"pair without x", oneFormat(R"(<MuxerID>1</MuxerID><Video><Codec id="5"><FPS>25</FPS></Codec></Video>)"),
         {"Error Number format string."}},
        {"profile before any category",
         R"(<ZiravevFileFormat><Profile name="P" id="1" iconid="p" langID="0"/></ZiravevFileFormat>)",
         {"Error Category profile."}},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps a message from an earlier catalogue from satisfying
        // a later check.
        LogCapture log;
        COVProfileMgr mgr(writeCatalogue(c.xml).c_str());
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.has(line)) << c.what << ": " << line << "\n" << log.all();
    }
    LogCapture log;
    COVProfileMgr mgr(writeCatalogue(oneFormat(R"(<MuxerID>1</MuxerID><Video><Codec id="5"><FPS>25</FPS></Codec></Video>)")).c_str());
    EXPECT_EQ(log.count("Error Number format string."), 2) << "once for each number";
    // A malformed pair is logged but still added to the list, with 0 as its first number. This
    // differs from numbers that are out of range, whose entries are dropped.
    EXPECT_EQ(firstVideo(mgr)->getSupportFramerate(0)->first, 0);
}

TEST(CatalogueReader, ProfilesBelongToTheLastCategoryReadWhateverTheNesting)
{
    // The category in force is the last one opened, even if it is already closed. P follows the
    // self-closing B and gets 2, Q sits inside a Group element in C and gets 5, and the orphan
    // comes before any category and is dropped with its format.
    const std::string xml = R"(<ZiravevFileFormat>
      <Profile name="orphan" id="9" iconid="o" langID="0"><FileFormat name="x" id="1" iconid="i" langID="0"/></Profile>
      <Category name="A" id="1" iconid="a" langID="0"/>
      <Category name="B" id="2" iconid="b" langID="0"/>
      <Profile name="P" id="3" iconid="p" langID="0">
        <FileFormat name="F" id="4" iconid="f" langID="0"><MuxerID>1</MuxerID></FileFormat>
      </Profile>
      <Category name="C" id="5" iconid="c" langID="0">
        <Group><Profile name="Q" id="6" iconid="q" langID="0"/></Group>
      </Category>
    </ZiravevFileFormat>)";
    LogCapture log;
    COVProfileMgr mgr(writeCatalogue(xml).c_str());
    EXPECT_EQ(mgr.GetCategoryCount(), 3);
    ASSERT_EQ(mgr.GetProfileCount(), 2);
    // An unsigned argument looks the profile up by id, while a plain int is a position. The suffix
    // matters: there are only two profiles here, so 3 would be past the end as a position.
    EXPECT_EQ(mgr.GetProfileContext(3u)->GetCategoryID(), 2u);
    EXPECT_EQ(mgr.GetFormatContext(3, 4)->GetCategroyID(), 2u);
    EXPECT_EQ(mgr.GetProfileContext(6u)->GetCategoryID(), 5u);
    EXPECT_EQ(mgr.GetProfileContext(9u), nullptr);
    // The format inside the orphan adds no second message of this kind.
    EXPECT_EQ(log.count("Error Category profile."), 1);
}

TEST(CatalogueReader, SelfClosingElementsDoNotSwallowWhatFollows)
{
    // A self-closing element sends no separate end tag, so the reader has to finish it at once. If
    // "Empty" stayed open, or the empty Video did, the elements that follow would be filed under
    // the wrong parent.
    const std::string xml = R"(<ZiravevFileFormat><Category name="C" id="1" iconid="c" langID="0">
      <Profile name="Empty" id="1" iconid="p" langID="0"/>
      <Profile name="Full" id="2" iconid="p" langID="0">
        <FileFormat name="A" id="1" iconid="f" langID="0"/>
        <FileFormat name="B" id="2" iconid="f" langID="0">
          <MuxerID>20</MuxerID>
          <Video/>
          <Audio def="1">
            <Codec id="102" name="MP3"/>
            <Codec id="101" name="AAC"><SampleRate/><Channel def="2">2</Channel></Codec>
          </Audio>
          <Description langID="0">after the encoders</Description>
        </FileFormat>
      </Profile></Category></ZiravevFileFormat>)";
    LogCapture log;
    COVProfileMgr mgr(writeCatalogue(xml).c_str());
    ASSERT_EQ(mgr.GetProfileCount(), 2);
    EXPECT_EQ(mgr.GetProfileContext(0)->GetFormatCount(), 0);
    ASSERT_EQ(mgr.GetProfileContext(1)->GetFormatCount(), 2);
    const CProfilor* b = mgr.GetFormatContext(2, 2);
    ASSERT_NE(b, nullptr);
    // The Description comes after Video and Audio, so this holds only if closing the encoders
    // leads back to the format.
    EXPECT_STREQ(b->getFormatDesci(), "after the encoders");
    const COVMuxerContext* muxer = b->getMuxerContext();
    // The self-closing MP3 codec counts as an entry. That makes AAC position 1, the one def="1"
    // selects.
    ASSERT_EQ(muxer->getSupportAudioCodecCount(), 2);
    EXPECT_EQ(muxer->getUsedAudioCodec()->getCodecID(), 101);
    // A self-closing SampleRate leaves an empty list with default -1, and the Channel element
    // after it is still read into the same codec.
    EXPECT_EQ(muxer->getUsedAudioCodec()->getSupportSamplerateCount(), 0);
    EXPECT_EQ(muxer->getUsedAudioCodec()->getDefaultSamplerateIndex(), -1);
    EXPECT_EQ(muxer->getUsedAudioCodec()->getUsedChannel()->value, 2);
    EXPECT_EQ(muxer->getSupportVideoCodecCount(), 0);
}

TEST(CatalogueReader, CodecsWithoutMuxerAreDiscarded)
{
    // Order matters within a format: codecs are attached to the muxer that MuxerID creates. The
    // Audio block comes before it and is lost, while the Video block after it is kept.
    const std::string xml = oneFormat(R"(<Audio def="0"><Codec id="101"><Channel def="2">2</Channel></Codec></Audio>
        <MuxerID>20</MuxerID><Video def="0"><Codec id="5"/></Video>)");
    COVProfileMgr mgr(writeCatalogue(xml).c_str());
    const COVMuxerContext* muxer = mgr.GetFormatContext(1, 7)->getMuxerContext();
    ASSERT_NE(muxer, nullptr);
    EXPECT_EQ(muxer->getSupportAudioCodecCount(), 0);
    // The def="0" of the lost Audio block has no effect either, so no audio codec is in use.
    EXPECT_EQ(muxer->getUsedAudioCodecIndex(), -1);
    EXPECT_EQ(muxer->getSupportVideoCodecCount(), 1);

    COVProfileMgr noMuxer(writeCatalogue(oneFormat(R"(<Description langID="0">d</Description>)")).c_str());
    // A format without a MuxerID is still stored, with a null muxer. Code that walks the formats
    // has to check for that, as the two helpers at the top do.
    ASSERT_NE(noMuxer.GetFormatContext(1, 7), nullptr);
    EXPECT_EQ(noMuxer.GetFormatContext(1, 7)->getMuxerContext(), nullptr);
}

TEST(CatalogueReader, ListEntriesAndDefaults)
{
    // A null def leaves the attribute out, and a null secondName skips the check of the name at
    // position 1. The default index is -1 when nothing in the list matches.
    struct Case {
        const char* element;
        const char* def;
        const char* text;
        int count;
        int defaultIndex;
        const char* secondName;
    };
    // The def is compared with the text of the entries, and "AUTO" matches "auto" despite the
    // case. An empty entry takes a position, so in "720x480,,640x480" the default is 2. A dropped
    // entry takes none, so in the last two rows the survivor moves to position 0. A channel count
    // without a name of its own, such as 7, is shown as the bare number.
    const Case cases[] = {
        {"Resolution", "AUTO", "720x480,auto", 2, 1, "auto"},
        {"Resolution", "640x480", "720x480,,640x480", 3, 2, ""},
        {"FPS", "30000x1001", "25x1,30000x1001", 2, 1, "29.970 FPS"},
        {"FPS", "25x1", "25x1,25x1", 2, 1, "25 FPS"},           // the last equal entry wins
        {"FPS", "12x1", "25x1,30x1", 2, -1, "30 FPS"},          // no entry matches
        {"Bitrate", nullptr, "64000,128000", 2, -1, "128000 bps"}, // no def
        {"Bitrate", "128000", " 128000,128000", 2, 1, "128000 bps"}, // blanks are kept
        {"SampleRate", "48000", "44100,48000", 2, 1, "48000 Hz"},
        {"Channel", "7", "2,7", 2, 1, "7"},
        {"Channel", "2", "", 0, -1, nullptr},
        // Entries longer than their field are dropped and not counted.
        {"Bitrate", "1", "1234567890123456789012345678,1", 1, 0, nullptr},
        {"Resolution", "1x1", "1234567890123456x1,1x1", 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        const std::string def = c.def ? std::string(" def=\"") + c.def + "\"" : "";
        // The element under test always goes into a video codec, SampleRate and Channel included.
        // The reader fills a list by the name of its element, whatever kind of codec encloses it,
        // so one helper serves all rows.
        const std::string xml = oneFormat(std::string("<MuxerID>1</MuxerID><Video def=\"0\"><Codec id=\"5\"><") + c.element
                                          + def + ">" + c.text + "</" + c.element + "></Codec></Video>");
        LogCapture log;
        COVProfileMgr mgr(writeCatalogue(xml).c_str());
        const COVEncodecContext* enc = firstVideo(mgr);
        ASSERT_NE(enc, nullptr) << c.text;
        const std::string element = c.element;
        int count = 0;
        int defaultIndex = 0;
        // The name at position 1 is requested even for lists with fewer than two entries, but it
        // is compared only when the row gives an expected name.
        const char* second = nullptr;
        if (element == "Resolution") {
            count = enc->getSupportResolutionCount();
            defaultIndex = enc->getDefaultResolutionIndex();
            second = enc->getResolutionName(1);
        } else if (element == "FPS") {
            count = enc->getSupportFramerateCount();
            defaultIndex = enc->getDefaultFramerateIndex();
            second = enc->getFramerateName(1);
        } else if (element == "Bitrate") {
            count = enc->getSupportBitrateCount();
            defaultIndex = enc->getDefaultBitrateIndex();
            second = enc->getBitrateName(1);
        } else if (element == "SampleRate") {
            count = enc->getSupportSamplerateCount();
            defaultIndex = enc->getDefaultSamplerateIndex();
            second = enc->getSamplerateName(1);
        } else {
            count = enc->getSupportChannelCount();
            defaultIndex = enc->getDefaultChannelIndex();
            second = enc->getChannelName(1);
        }
        EXPECT_EQ(count, c.count) << c.element << " " << c.text;
        EXPECT_EQ(defaultIndex, c.defaultIndex) << c.element << " " << c.text;
        if (c.secondName) {
            EXPECT_STREQ(second, c.secondName) << c.element << " " << c.text;
        }
        // In this table a count of 1 occurs only where an overlong entry was dropped, so it
        // doubles as the sign that a log line is due. A new row with a single valid entry would
        // fail here.
        if (c.count == 1) {
            EXPECT_TRUE(log.has("dropped")) << log.all();
        }
    }
}

TEST(CatalogueReader, ElementNamesInAnyCase)
{
    // Tag names vary in case from the root down, but the attribute names keep their usual
    // spelling, so this test says nothing about attributes in another case.
    const std::string xml = R"(<ziravevfileformat version="3"><category name="C" id="1" iconid="c" langID="0">
      <PROFILE name="P" id="1" iconid="p" langID="0"><fileformat name="F" id="7" iconid="f" langID="0">
      <muxerid>1</muxerid><video def="0"><codec id="5"><resolution def="auto">auto</resolution></codec></video>
      </fileformat></PROFILE></category></ziravevfileformat>)";
    COVProfileMgr mgr(writeCatalogue(xml).c_str());
    EXPECT_STREQ(mgr.GetVersion(), "3");
    ASSERT_NE(firstVideo(mgr), nullptr);
    EXPECT_EQ(firstVideo(mgr)->getDefaultResolutionIndex(), 0);
}

TEST(CatalogueReader, LongTextsAreCutToTheirFields)
{
    const std::string longName(300, 'n');
    std::string utf8Name(126, 'a');
    utf8Name += "\xC3\xA9\xC3\xA9"; // 'é' would straddle byte 127
    const std::string xml = R"(<ZiravevFileFormat><Category name=")" + longName + R"(" id="1" iconid=")" + longName
        + R"(" langID="0"><Profile name=")" + utf8Name + R"(" id="1" iconid="p" langID="0"><FileFormat name=")"
        + longName + R"(" id="7" iconid="i" langID="0"><Description langID="0">)" + std::string(400, 'd')
        + "</Description></FileFormat></Profile></Category></ZiravevFileFormat>";
    LogCapture log;
    COVProfileMgr mgr(writeCatalogue(xml).c_str());
    EXPECT_EQ(std::string(mgr.GetCategoryName(0)), longName.substr(0, 127));
    EXPECT_EQ(std::string(mgr.GetCategoryIconID(0)).size(), 127u);
    // The first two-byte character would fill bytes 127 and 128. A plain cut at 127 would leave
    // half of it, so the whole character goes and 126 bytes remain.
    EXPECT_EQ(std::string(mgr.GetProfileContext(0)->getProfileName()), std::string(126, 'a'));
    EXPECT_EQ(std::string(mgr.GetFormatContext(1, 7)->getFormatName()).size(), 127u);
    // Descriptions have a larger limit than names and icon ids: 255 bytes instead of 127.
    EXPECT_EQ(std::string(mgr.GetFormatContext(1, 7)->getFormatDesci()).size(), 255u);
    EXPECT_TRUE(log.has("cut to 127 bytes"));
}

TEST(CatalogueReader, TablesBeyondTheirBoundsAreDroppedWithALogLine)
{
    // Each table is overfilled by exactly two: 66 categories against 64, 130 profiles against 128,
    // and 130 formats against 128 in the first profile.
    std::string xml = "<ZiravevFileFormat>";
    for (int c = 1; c <= 66; ++c)
        xml += "<Category name=\"c\" id=\"" + std::to_string(c) + "\" iconid=\"c\" langID=\"0\"/>";
    for (int p = 1; p <= 130; ++p) {
        xml += "<Profile name=\"p\" id=\"" + std::to_string(p) + "\" iconid=\"p\" langID=\"0\">";
        // Only profile 1 gets the oversized format list; one format in each of the others keeps
        // the catalogue small and leaves a single source of format messages.
        const int formats = p == 1 ? 130 : 1;
        for (int f = 1; f <= formats; ++f)
            xml += "<FileFormat name=\"f\" id=\"" + std::to_string(f) + "\" iconid=\"f\" langID=\"0\"><MuxerID>1</MuxerID></FileFormat>";
        xml += "</Profile>";
    }
    xml += "</ZiravevFileFormat>";
    LogCapture log;
    COVProfileMgr mgr(writeCatalogue(xml).c_str());
    EXPECT_EQ(mgr.GetCategoryCount(), 64);
    EXPECT_EQ(mgr.GetProfileCount(), 128);
    EXPECT_EQ(mgr.GetProfileContext(0)->GetFormatCount(), 128);
    // The first entries are kept and the later ones dropped: id 128 is found and 129 is not. The
    // suffix again asks for an id, since 128 as a position would lie past the end.
    EXPECT_NE(mgr.GetProfileContext(0)->GetFormatContext(128u), nullptr);
    EXPECT_EQ(mgr.GetProfileContext(0)->GetFormatContext(129u), nullptr);
    EXPECT_EQ(mgr.GetProfileContext(129u), nullptr);
    // Every profile after the 64th category still names the last category read.
    EXPECT_EQ(mgr.GetProfileContext(2u)->GetCategoryID(), 66u);
    // There is one message for each dropped entry, so the counts equal the excess of two in each
    // table.
    EXPECT_EQ(log.count("categories; category"), 2);
    EXPECT_EQ(log.count("profiles; profile"), 2);
    EXPECT_EQ(log.count("formats; format"), 2);
}

TEST(CatalogueReader, MissingOrBrokenFilesLeaveAnEmptyCatalogue)
{
    struct Case {
        const char* what;
        std::string path;
        const char* line;
    };
    const std::string folder = zido::test::makeTempFolder("broken");
    // The length of 150 has to end inside the format element. It depends on the text oneFormat
    // puts around its argument, so a change to that wrapper may need a new length here.
    zido::test::writeFile(folder + "/truncated.xml", oneFormat("<MuxerID>1</MuxerID>").substr(0, 150));
    zido::test::writeFile(folder + "/text.xml", "this is not XML at all");
    // The format after the declaration is complete, yet nothing of it is kept: a document that
    // declares entities is refused as a whole.
    zido::test::writeFile(folder + "/entity.xml",
                          "<!DOCTYPE z [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + oneFormat("<Description>&e;</Description>"));
    const Case cases[] = {
        {"missing", folder + "/none.xml", "Failed to Load XML File("},
        {"not XML", folder + "/text.xml", "Failed to parse XML File("},
        {"declaring entities", folder + "/entity.xml", "declares entities"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        COVProfileMgr mgr(c.path.c_str());
        EXPECT_EQ(mgr.GetProfileCount(), 0) << c.what;
        EXPECT_EQ(mgr.GetCategoryCount(), 0) << c.what;
        EXPECT_EQ(mgr.GetDefaultFmtContext(), nullptr) << c.what;
        EXPECT_TRUE(log.has(c.line)) << c.what << "\n" << log.all();
    }
    // Cut inside its only format: the category and profile read are kept,
    // the format whose settings were cut off is not.
    LogCapture log;
    COVProfileMgr truncated((folder + "/truncated.xml").c_str());
    EXPECT_EQ(truncated.GetCategoryCount(), 1);
    ASSERT_EQ(truncated.GetProfileCount(), 1);
    EXPECT_EQ(truncated.GetProfileContext(0)->GetFormatCount(), 0);
    // A profile can exist while there is no default format, so a profile count above 0 does not
    // rule out null here.
    EXPECT_EQ(truncated.GetDefaultFmtContext(), nullptr);
    EXPECT_TRUE(log.has("keeping the 1 profiles read before the damage")) << log.all();
}

TEST(CatalogueReader, ACatalogueCutInTheMiddleKeepsItsCompleteEntries)
{
    // Long descriptions: the streaming reader hands out what it parsed before
    // its last chunk of input, so the damage lies well after format 3.
    const std::string format = R"(<FileFormat name="F%" id="%" iconid="i" langID="0"><MuxerID>1</MuxerID>)"
                               R"(<Audio def="0"><Codec id="101"><SampleRate def="44100">44100,48000</SampleRate></Codec></Audio>)"
                               "<Description langID=\"1\">" + std::string(1500, 'd') + "</Description></FileFormat>";
    // Puts the id in place of both percent signs, in the name and in the id attribute. The loop
    // ends because the digits put in contain no percent sign.
    auto numbered = [&](int id) {
        std::string f = format;
        for (size_t at; (at = f.find('%')) != std::string::npos;)
            f.replace(at, 1, std::to_string(id));
        return f;
    };
    const std::string full = R"(<ZiravevFileFormat version="1"><Category name="C" id="1" iconid="c" langID="0">)"
                             R"(<Profile name="P" id="1" iconid="p" langID="0">)" + numbered(1) + numbered(2) + "</Profile>"
                             R"(<Profile name="Q" id="2" iconid="p" langID="0">)" + numbered(3) + numbered(4)
        + "</Profile></Category></ZiravevFileFormat>";
    // Cut inside format 4: profile 1 whole, profile 2 with format 3 only.
    const size_t cut = full.find("id=\"4\"") + 1200;
    LogCapture log;
    COVProfileMgr mgr(writeCatalogue(full.substr(0, cut)).c_str());
    ASSERT_EQ(mgr.GetProfileCount(), 2);
    EXPECT_EQ(mgr.GetProfileContext(0)->GetFormatCount(), 2);
    ASSERT_EQ(mgr.GetProfileContext(1)->GetFormatCount(), 1);
    const CProfilor* kept = mgr.GetFormatContext(2, 3);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->getMuxerContext(), nullptr);
    // Both sample rates show that the kept format has its full settings and not just its id.
    EXPECT_EQ(kept->getMuxerContext()->getAudioCodec(0)->getSupportSamplerateCount(), 2);
    // Format 4 is left out although its muxer and codec were already read: only a format that was
    // closed is added.
    EXPECT_EQ(mgr.GetFormatContext(2, 4), nullptr);
    EXPECT_TRUE(log.has("Failed to parse XML File(")) << log.all();

    // Every cut point: nothing but complete formats, and never a crash.
    for (size_t at = 0; at < full.size(); at += 7) {
        COVProfileMgr part(writeCatalogue(full.substr(0, at)).c_str());
        for (int p = 0; p < part.GetProfileCount(); ++p)
            for (int f = 0; f < part.GetProfileContext(p)->GetFormatCount(); ++f) {
                const CProfilor* fmt = part.GetProfileContext(p)->GetFormatContext(f);
                // A format kept after a cut before its MuxerID would show a null muxer here, and
                // one cut within its SampleRate list would miss the count of two below. The
                // assertion also guards the next line against a null pointer.
                ASSERT_NE(fmt->getMuxerContext(), nullptr) << at;
                EXPECT_EQ(fmt->getMuxerContext()->getAudioCodec(0)->getSupportSamplerateCount(), 2) << at;
            }
    }
}

TEST(CatalogueReader, NumbersThatDoNotFitAreDroppedWithALogLine)
{
    LogCapture log;
    // The values sit just past 32 bits on purpose. 2147483648 is one more than the largest signed
    // int, 4294967296 would wrap to 0, and 4294967298 would wrap to 2 and look like a valid stereo
    // entry.
    const std::string xml = oneFormat(
        R"(<MuxerID>1</MuxerID><Video def="0"><Codec id="5"><Resolution>99999999999x480,720x480</Resolution>)"
        R"(<FPS>25x1,30x0,0x0,2147483648x1</FPS><Bitrate>4294967296,1000</Bitrate><EncodeProfile>9999999999</EncodeProfile>)"
        R"(</Codec></Video><Audio def="0"><Codec id="101"><SampleRate>44100,-99999999999</SampleRate>)"
        R"(<Channel>2,4294967298</Channel></Codec></Audio>)");
    COVProfileMgr mgr(writeCatalogue(xml).c_str());
    const COVEncodecContext* video = firstVideo(mgr);
    const COVEncodecContext* audio = firstAudio(mgr);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(video->getSupportResolutionCount(), 1);
    // One number that does not fit removes the whole pair: 99999999999x480 is gone, so 720x480
    // moves up to position 0.
    EXPECT_EQ(video->getSupportResolution(0)->first, 720);
    // A frame rate over 0 is shown as the floating point quotient shows it.
    ASSERT_EQ(video->getSupportFramerateCount(), 3);
    EXPECT_STREQ(video->getFramerateName(0), "25 FPS");
    // Zero is within range, so these pairs stay in the list: 30 / 0 gives infinity and 0 / 0 gives
    // not-a-number.
    EXPECT_STREQ(video->getFramerateName(1), "inf FPS");
    EXPECT_STREQ(video->getFramerateName(2), "nan FPS");
    ASSERT_EQ(video->getSupportBitrateCount(), 1);
    EXPECT_EQ(video->getSupportBitrate(0)->value, 1000);
    ASSERT_EQ(audio->getSupportSamplerateCount(), 1);
    EXPECT_EQ(audio->getSupportSamplerate(0)->value, 44100);
    ASSERT_EQ(audio->getSupportChannelCount(), 1);
    EXPECT_EQ(audio->getSupportChannel(0)->value, 2);
    // The five are one resolution, one frame rate, one bitrate, one sample rate and one channel
    // entry. EncodeProfile is a single value, not a list entry; its message is worded differently
    // and is checked separately.
    EXPECT_EQ(log.count("out of range dropped"), 5) << log.all();
    EXPECT_TRUE(log.has("EncodeProfile \"9999999999\" out of range")) << log.all();
}

TEST(CatalogueReader, DisplayAspectGivesTheShapeAndSurvivesTheCopy)
{
    struct Case {
        const char* text;
        int width, height;
        bool logged;
    };
    // A wrong separator or a zero side discards both numbers, so "0x3" gives 0 and 0 rather than 0
    // and 3. Empty text gives the same pair but counts as not set, so it is not logged.
    const Case cases[] = {{"4x3", 4, 3, false}, {"16x9", 16, 9, false}, {"4:3", 0, 0, true},
                          {"0x3", 0, 0, true},  {"", 0, 0, false}};
    for (const Case& c : cases) {
        // Names the aspect text in any failure below, since the checks on the numbers carry no
        // message of their own.
        SCOPED_TRACE(c.text);
        LogCapture log;
        const std::string xml = oneFormat(std::string(R"(<MuxerID>5</MuxerID><Video def="0"><Codec id="2">)")
                                          + "<DisplayAspect>" + c.text + "</DisplayAspect></Codec></Video>");
        COVProfileMgr mgr(writeCatalogue(xml).c_str());
        const COVEncodecContext* video = firstVideo(mgr);
        ASSERT_NE(video, nullptr);
        // The checks read the copy only, so they fail both when the element is misread and when
        // the copy constructor leaves out one of the two fields.
        const COVEncodecContext copy(*video);
        EXPECT_EQ(copy.getDisplayAspectWidth(), c.width);
        EXPECT_EQ(copy.getDisplayAspectHeight(), c.height);
        EXPECT_EQ(log.has("DisplayAspect"), c.logged) << log.all();
    }
}
