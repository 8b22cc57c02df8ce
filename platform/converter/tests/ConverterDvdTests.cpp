// DVD output: the program stream and MPEG-2 figures DVD players and
// dvdauthor expect, and dvdauthor itself accepting the titles.
#include "ConverterFixtures.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "WaitOnProgress.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace convfix;

namespace {

// Converts fake sources to DVD program streams and judges the files in two ways: by unpacking
// their bytes and by running spumux and dvdauthor on them. convertDvd() makes the file and returns
// its path, or an empty string when the conversion did not complete, so callers check for that
// before reading. Header fields come from firstSequenceHeader() and stream facts from readMedia().
// For the menu test, writeXml() must finish a control file before runDvdTool() starts the program
// that reads it. Both programs have to be installed for these tests to pass.
struct SequenceHeader {
    bool found = false;
    int width = 0, height = 0, aspectCode = 0, rateCode = 0;
    long bitRate = 0; // bits per second, from the 400-bit units
    int vbvUnits = 0; // 16 kbit units
};

// Unpacks the first MPEG-2 sequence header by hand, so the figures are those in the stream itself
// and not a library's reading of them. When the start code is missing or the data ends too soon,
// found stays false and the numbers stay 0.
SequenceHeader firstSequenceHeader(const std::string& bytes)
{
    SequenceHeader h;
    // The length is given because the literal begins with zero bytes: without it the string would
    // be empty, and find() would match at position 0.
    const std::string code("\x00\x00\x01\xB3", 4);
    const size_t at = bytes.find(code);
    // Four bytes of start code and the eight read below, b[0] to b[7], must all be there.
    if (at == std::string::npos || at + 12 > bytes.size())
        return h;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at + 4);
    h.found = true;
    // Width and height are 12 bits each and share the middle byte: 2D 02 40 gives 0x2D0 = 720 and
    // 0x240 = 576.
    h.width = (b[0] << 4) | (b[1] >> 4);
    h.height = ((b[1] & 0x0F) << 8) | b[2];
    h.aspectCode = b[3] >> 4;
    h.rateCode = b[3] & 0x0F;
    // 18 bits spread over three bytes: 23, 237 and top bits 00 give 23552 + 948 = 24500 units, or
    // 9800000 bit/s.
    h.bitRate = ((long(b[4]) << 10) | (b[5] << 2) | (b[6] >> 6)) * 400L;
    // The mask drops the two bits that belong to the bit rate and the marker bit after them. Low
    // bits 3 in b[6] and 0x80 in b[7] give 96 + 16 = 112.
    h.vbvUnits = ((b[6] & 0x1F) << 5) | (b[7] >> 3);
    return h;
}

std::string convertDvd(int norm, int aspect, double seconds, bool withSound = true, const char* name = "title.mpg")
{
    const std::string folder = zido::test::makeTempFolder("dvd");
    const std::string path = folder + "/" + name;
    OVFakeSourceConfig config = timedConfig(seconds);
    if (!withSound)
        config.audioLength = 0;
    OVFakeSource source(config);
    auto context = dvdContext(norm, aspect);
    Recorder recorder;
    // Declared last and so destroyed first, before the source, context and recorder it was given
    // pointers to.
    COVVideoConverter converter(&Recorder::callback, 1, &recorder);
    if (convert(converter, recorder, &source, context.get(), path) != OV_CONVERTER_MSG_COMPLETE)
        return {};
    return path;
}

struct DvdCase {
    const char* name;
    int norm, aspect;
    // The two codes are the raw header values; longestGop is an upper bound, not the exact length.
    int height, aspectCode, rateCode, longestGop;
};

// Two rows reach both norms and both aspects; the settings tests go through all four pairings
// without encoding.
const DvdCase kDvdCases[] = {
    {"Pal16x9", COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9, 576, 3, 3, 15},
    {"Ntsc4x3", COVDVDMuxerContext::kNormNTSC, COVDVDMuxerContext::kAspect4x3, 480, 2, 4, 18},
};

class ConverterDvd : public ::testing::TestWithParam<DvdCase> {};

} // namespace

TEST_P(ConverterDvd, ProgramStreamAndVideoKeepTheDvdLimits)
{
    const DvdCase& c = GetParam();
    const std::string path = convertDvd(c.norm, c.aspect, 4.0);
    ASSERT_FALSE(path.empty());
    const std::string bytes = zido::test::readFile(path);
    ASSERT_FALSE(bytes.empty());

    // 2048-byte packs, each opening with a pack header at the DVD mux rate.
    ASSERT_EQ(bytes.size() % 2048, 0u);
    // The size check above makes each step a full 2048 bytes, so b[12] is always within the data.
    for (size_t at = 0; at < bytes.size(); at += 2048) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        ASSERT_TRUE(b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA) << "pack at " << at;
        // The mux rate is 22 bits in units of 50 bytes/s: 1, 137 and 48 from the three bytes give
        // 16384 + 8768 + 48 = 25200, and 25200 * 50 * 8 is 10080000 bit/s.
        const long muxRate = (long(b[10]) << 14) | (b[11] << 6) | (b[12] >> 2);
        ASSERT_EQ(muxRate * 50 * 8, 10080000L) << "pack at " << at;
    }
    // Navigation packs for dvdauthor to fill in.
    EXPECT_NE(bytes.find(std::string("\x00\x00\x01\xBF", 4)), std::string::npos);

    const SequenceHeader h = firstSequenceHeader(bytes);
    ASSERT_TRUE(h.found);
    EXPECT_EQ(h.width, 720);
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(h.aspectCode, c.aspectCode); // 2: 4:3, 3: 16:9
    EXPECT_EQ(h.rateCode, c.rateCode);     // 3: 25, 4: 29.97
    EXPECT_GT(h.vbvUnits, 0);
    EXPECT_LE(h.vbvUnits, 112);
    EXPECT_LE(h.bitRate, 9800000);

    const MediaInfo info = readMedia(path);
    ASSERT_TRUE(info.ok);
    EXPECT_LE(info.longestGop, c.longestGop);
    // A stream of intra pictures alone would meet the upper bound without effort; this asks for
    // predicted pictures too.
    EXPECT_GT(info.longestGop, 1);
    EXPECT_EQ(info.audioCodec, "ac3");
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.channels, 2);
}

TEST_P(ConverterDvd, DvdauthorAcceptsTheTitle)
{
    const DvdCase& c = GetParam();
    const std::string path = convertDvd(c.norm, c.aspect, 3.0);
    ASSERT_FALSE(path.empty());
    // The name lies in a fresh folder, so whatever is found under it comes from this run.
    const QString out = QString::fromStdString(zido::test::makeTempFolder("authored")) + "/DVD";
    const QString xml = QFileInfo(QString::fromStdString(path)).absolutePath() + "/dvdauthor.xml";
    {
        // The inner block closes the file, and with it writes out what is buffered, before
        // dvdauthor opens it.
        QFile file(xml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QXmlStreamWriter w(&file);
        w.writeStartDocument();
        w.writeStartElement("dvdauthor");
        w.writeAttribute("dest", out);
        w.writeEmptyElement("vmgm");
        w.writeStartElement("titleset");
        w.writeStartElement("titles");
        w.writeStartElement("pgc");
        // QXmlStreamWriter puts attributes on the element written last, so "file" lands on the vob
        // although that is an empty element. Empty elements need no end call: the four below close
        // pgc, titles, titleset and dvdauthor.
        w.writeEmptyElement("vob");
        w.writeAttribute("file", QString::fromStdString(path));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
    }
    QProcess dvdauthor;
    dvdauthor.setProcessChannelMode(QProcess::MergedChannels);
    // The empty video manager takes the norm from here; the title's own comes from the stream.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIDEO_FORMAT", c.norm == COVDVDMuxerContext::kNormPAL ? "PAL" : "NTSC");
    dvdauthor.setProcessEnvironment(environment);
    dvdauthor.start("dvdauthor", {"-x", xml});
    // The lambda gives the wait a figure that grows while dvdauthor writes its output.
    ASSERT_TRUE(zido::test::waitOnProgram(dvdauthor, zido::test::kProgramStall,
                                          [&] { return zido::test::bytesUnder(out.toStdString()); }));
    const QString log = QString::fromLocal8Bit(dvdauthor.readAll());
    EXPECT_EQ(dvdauthor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(dvdauthor.exitCode(), 0) << log.toStdString();
    EXPECT_FALSE(log.contains("ERR:")) << log.toStdString();
    // Warnings count as failures too, since dvdauthor can exit with 0 after printing them.
    EXPECT_FALSE(log.contains("WARN:")) << log.toStdString();
    // A size well above zero shows that the title's content was taken over, not just an empty
    // structure made.
    EXPECT_GT(QFileInfo(out + "/VIDEO_TS/VTS_01_1.VOB").size(), 100000);
    EXPECT_TRUE(QFileInfo::exists(out + "/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_TRUE(QFileInfo::exists(out + "/VIDEO_TS/VTS_01_0.IFO"));
}

INSTANTIATE_TEST_SUITE_P(Norms, ConverterDvd, ::testing::ValuesIn(kDvdCases),
                         [](const ::testing::TestParamInfo<DvdCase>& info) { return info.param.name; });

TEST(ConverterDvdSound, SourceWithoutSoundGetsSilentAc3OfTheVideoLength)
{
    const std::string path = convertDvd(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect4x3, 3.0, false);
    ASSERT_FALSE(path.empty());
    const MediaInfo info = readMedia(path);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.frames, 75);
    ASSERT_TRUE(info.hasAudio);
    EXPECT_EQ(info.audioCodec, "ac3");
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_NEAR(info.audioDuration, 3.0, 0.1);
    // No tone counts as silence only together with the checks above, which show that a sound track
    // exists and lasts the full 3 s.
    EXPECT_EQ(info.toneHz, 0.0);
}

namespace {

// Runs one of the dvdauthor package's programs; its exit code, -1 when it did not run.
int runDvdTool(const QString& program, const QStringList& args, const QString& norm, QString* log,
               const QString& in = {}, const QString& out = {})
{
    QProcess process;
    // With an output file, standard output is the product itself, so messages must stay on the
    // error channel, where the log is then read from.
    process.setProcessChannelMode(out.isEmpty() ? QProcess::MergedChannels : QProcess::SeparateChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIDEO_FORMAT", norm);
    process.setProcessEnvironment(environment);
    if (!in.isEmpty())
        process.setStandardInputFile(in);
    if (!out.isEmpty())
        process.setStandardOutputFile(out);
    process.start(program, args);
    const auto written = [&out]() -> uint64_t { return out.isEmpty() ? 0 : QFileInfo(out).size(); };
    // A program that did not start, stalled or crashed gives -1 and leaves *log as it was.
    if (!zido::test::waitOnProgram(process, zido::test::kProgramStall, written)
        || process.exitStatus() != QProcess::NormalExit)
        return -1;
    *log = QString::fromLocal8Bit(out.isEmpty() ? process.readAll() : process.readAllStandardError());
    return process.exitCode();
}

// The body writes only the elements; the document's start and end are added around it. The file is
// closed on return, so a program may read it straight away. False means that it could not be
// opened.
bool writeXml(const QString& path, const std::function<void(QXmlStreamWriter&)>& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter w(&file);
    w.writeStartDocument();
    body(w);
    w.writeEndDocument();
    return true;
}

} // namespace

// The DVD steps multiplex a button subpicture into each menu file with spumux
// and author menus and titles together: both must take the converter's files.
TEST(ConverterDvdSteps, SpumuxAndDvdauthorTakeAMenuPageAndATitle)
{
    // A menu page without music, and a title.
    const QString menu = QString::fromStdString(
        convertDvd(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9, 2.0, false, "menu0.mpg"));
    const QString title = QString::fromStdString(
        convertDvd(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9, 3.0, true, "zor0.mpg"));
    ASSERT_FALSE(menu.isEmpty());
    ASSERT_FALSE(title.isEmpty());
    // Each convertDvd() call makes its own folder, so menu and title lie apart; the files made
    // below go beside the menu.
    const QString folder = QFileInfo(menu).absolutePath();

    QImage highlight(720, 576, QImage::Format_ARGB32);
    highlight.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so painting is over before the
    // image is saved. The one opaque rectangle becomes the one button.
    QPainter(&highlight).fillRect(100, 100, 200, 80, Qt::red);
    ASSERT_TRUE(highlight.save(folder + "/button.png", "PNG"));
    const QString spuXml = folder + "/spumux.xml";
    ASSERT_TRUE(writeXml(spuXml, [&](QXmlStreamWriter& w) {
        w.writeStartElement("subpictures");
        w.writeStartElement("stream");
        w.writeEmptyElement("spu");
        w.writeAttribute("force", "yes");
        w.writeAttribute("start", "00:00:00.00");
        w.writeAttribute("highlight", folder + "/button.png");
        w.writeAttribute("autooutline", "infer");
        w.writeAttribute("autoorder", "rows");
        w.writeEndElement();
        w.writeEndElement();
    }));
    const QString muxed = folder + "/menu0_Infor.mpg";
    QString log;
    // spumux reads the menu from standard input and writes the new stream to standard output,
    // hence the two file arguments.
    ASSERT_EQ(runDvdTool("spumux", {"-m", "dvd", spuXml}, "PAL", &log, menu, muxed), 0) << log.toStdString();
    EXPECT_FALSE(log.contains("ERR:")) << log.toStdString();
    EXPECT_TRUE(log.contains("1 subtitles added")) << log.toStdString();
    EXPECT_GT(QFileInfo(muxed).size(), QFileInfo(menu).size());

    const QString out = folder + "/DVD";
    const QString authorXml = folder + "/dvdauthor.xml";
    ASSERT_TRUE(writeXml(authorXml, [&](QXmlStreamWriter& w) {
        w.writeStartElement("dvdauthor");
        w.writeAttribute("dest", out);
        w.writeStartElement("vmgm");
        w.writeStartElement("menus");
        w.writeStartElement("pgc");
        w.writeEmptyElement("vob");
        w.writeAttribute("file", muxed);
        // One button command for the one outline that spumux infers. It jumps to the title
        // authored in the same run, which is why menu and title share a control file.
        w.writeTextElement("button", "jump title 1;");
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeStartElement("titleset");
        w.writeStartElement("titles");
        w.writeStartElement("pgc");
        w.writeEmptyElement("vob");
        w.writeAttribute("file", title);
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    }));
    ASSERT_EQ(runDvdTool("dvdauthor", {"-x", authorXml}, "PAL", &log), 0) << log.toStdString();
    EXPECT_FALSE(log.contains("ERR:")) << log.toStdString();
    EXPECT_FALSE(log.contains("WARN:")) << log.toStdString();
    EXPECT_GT(QFileInfo(out + "/VIDEO_TS/VIDEO_TS.VOB").size(), 0);
    EXPECT_GT(QFileInfo(out + "/VIDEO_TS/VTS_01_1.VOB").size(), 100000);
}
