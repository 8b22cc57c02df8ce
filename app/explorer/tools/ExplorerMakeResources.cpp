// Regenerates the explorer's bundle resources under resources/Zidorazi: the
// sample music (short synthesised pieces, MP3 at 128 kbit/s), the sample list
// "FixityResource.xml" and the panel's pictures. Run by hand:
//   cmake --build build --target ExplorerMakeResources
//   QT_QPA_PLATFORM=offscreen build/bin/ExplorerMakeResources resources/Zidorazi
#include "OVCodecs/COVAudioFrame.h"
#include "OVCodecs/COVMuxer.h"
#include "OVCodecs/COVMuxerContext.h"
#include "OVCodecs/OVCodecTypes.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kRate = 44100;

// A tune as data for render(). The list of notes must not be empty and should open with a pitch,
// not a rest, because the drone is tuned from the first note.
struct Piece {
    const char* file;
    double beat;              // seconds per note
    std::vector<int> notes;   // semitones above A3; -100 is a rest
    double brightness;        // weight of the overtones
};

// Equal temperament from A3 at 220 Hz, twelve semitones to a doubling: 12 gives 440 Hz and -12
// gives 110 Hz.
double noteFrequency(int semitone)
{
    return 220.0 * std::pow(2.0, semitone / 12.0);
}

// One piece as stereo 16-bit samples: a plucked voice over a soft drone.
std::vector<int16_t> render(const Piece& piece)
{
    // Every note lasts the same whole number of samples, so i / perNote below finds the note that
    // sounds at sample i.
    const int perNote = int(piece.beat * kRate);
    // Half a second, 22050 samples, follows the last note. Only the drone sounds there while the
    // fade runs.
    const int total = perNote * int(piece.notes.size()) + kRate / 2;
    std::vector<int16_t> out(size_t(total) * 2);
    // The drone lies one octave under the first note: a piece that starts on 0 gets 110 Hz.
    const double drone = noteFrequency(piece.notes.front() - 12);
    for (int i = 0; i < total; ++i) {
        const double t = double(i) / kRate;
        double v = 0.08 * std::sin(2 * M_PI * drone * t);
        const int n = i / perNote;
        // In the tail n is past the last note, so the size must be tested before the list is
        // indexed.
        if (n < int(piece.notes.size()) && piece.notes[size_t(n)] > -100) {
            const double local = double(i - n * perNote) / kRate;
            const double f = noteFrequency(piece.notes[size_t(n)]);
            // The level climbs from zero over the first 5 ms (0.005 * 200 = 1), then decays: after
            // 0.32 s it is down to about 0.38. Without the climb each note would start with a
            // click.
            const double env = std::exp(-local * 3.0) * std::min(1.0, local * 200.0);
            // The pitch and its second and third harmonics. Their phase runs on t, from the start
            // of the piece, so a note may begin anywhere in the wave; the envelope's start at zero
            // hides that.
            v += env * (0.35 * std::sin(2 * M_PI * f * t) +
                        piece.brightness * 0.15 * std::sin(4 * M_PI * f * t) +
                        piece.brightness * 0.07 * std::sin(6 * M_PI * f * t));
        }
        // Stays at 1 until the last 22050 samples, which are exactly the tail, so no note is
        // faded.
        const double fade = std::min(1.0, double(total - i) / (kRate / 2.0));
        // Swings between 0.2 and 0.8 about every nine seconds. The left gain 1.5 - pan and the
        // right gain 0.5 + pan each stay within 0.7 to 1.3 and add up to 2.
        const double pan = 0.5 + 0.3 * std::sin(t * 0.7);
        // Clamping comes before the conversion, as a value beyond the 16-bit range would not
        // convert properly. At brightness 0.9 the peak is at most about 1.3 * 0.63 = 0.82, so
        // these pieces do not reach the clamp.
        out[size_t(i) * 2] = int16_t(std::clamp(v * fade * (1.5 - pan), -1.0, 1.0) * 30000);
        out[size_t(i) * 2 + 1] = int16_t(std::clamp(v * fade * (0.5 + pan), -1.0, 1.0) * 30000);
    }
    return out;
}

// Encodes interleaved stereo samples into one MP3 file. Each list of supported values gets a
// single entry, and default 0 selects it. The result is false when the file does not open, a block
// is not written or closing fails.
bool writeMp3(const QString& path, const std::vector<int16_t>& samples)
{
    COVMuxerContext muxer(OV_MUXER_ID_MP3, 500, 504);
    auto* audio = new COVEncodecContext(OV_CODEC_ID_MP3);
    OVElement e{};
    e.value = kRate;
    audio->addSupportSamplerate(e);
    audio->setDefaultSamplerate(0);
    e.value = 2;
    audio->addSupportChannel(e);
    audio->setDefaultChannel(0);
    e.value = 128000;
    audio->addSupportBitrate(e);
    audio->setDefaultBitrate(0);
    muxer.addAudioEncodeContext(audio);
    muxer.setDefaultAudioEncodec(0);
    // Declared after the muxer context it points to, so it is destroyed first.
    COVMuxer out(path.toUtf8().constData(), &muxer);
    if (!out.IsOpen())
        return false;
    const size_t frames = samples.size() / 2;
    for (size_t done = 0; done < frames;) {
        // 1152 samples per channel make one MP3 frame at this rate. The last block takes what is
        // left: 50000 frames give 43 full blocks and one of 464.
        const size_t n = std::min<size_t>(1152, frames - done);
        COVAudioFrame frame(kRate, OV_SAMPLE_FMT_S16, 2);
        // Four bytes per frame, two channels of two bytes, so a full block is 4608 bytes. The size
        // is set before the samples are copied in.
        frame.SetDecodeDataSize(int(n * 4));
        std::memcpy(frame.GetDataPointer(), samples.data() + done * 2, n * 4);
        if (!out.writeAudioFrame(&frame))
            return false;
        done += n;
    }
    return out.Close();
}

// A rounded tile with a drawn sign: the tree's and the panel's pictures.
QImage icon(int side, QColor colour, const std::function<void(QPainter&, double)>& sign)
{
    QImage image(side, side, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; clearing it also leaves the corners outside the rounded
    // tile transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), side / 5.0, side / 5.0);
    p.setPen(QPen(Qt::white, side / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    sign(p, side);
    return image;
}

void note(QPainter& p, double s)
{
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(s * 0.25, s * 0.58, s * 0.22, s * 0.18));
    p.drawEllipse(QRectF(s * 0.55, s * 0.50, s * 0.22, s * 0.18));
    p.setBrush(Qt::NoBrush);
    // One stroke goes up the left stem, along the slanted beam and down the right stem.
    p.drawPolyline(QPolygonF({{s * 0.46, s * 0.66}, {s * 0.46, s * 0.22}, {s * 0.76, s * 0.16}, {s * 0.76, s * 0.58}}));
}

void photo(QPainter& p, double s)
{
    p.drawRect(QRectF(s * 0.2, s * 0.28, s * 0.6, s * 0.44));
    p.drawPolyline(QPolygonF({{s * 0.24, s * 0.66}, {s * 0.42, s * 0.46}, {s * 0.54, s * 0.58}, {s * 0.64, s * 0.5},
                              {s * 0.76, s * 0.66}}));
}

void folder(QPainter& p, double s)
{
    p.drawPolygon(QPolygonF({{s * 0.18, s * 0.3}, {s * 0.4, s * 0.3}, {s * 0.46, s * 0.38}, {s * 0.82, s * 0.38},
                             {s * 0.82, s * 0.72}, {s * 0.18, s * 0.72}}));
}

void transition(QPainter& p, double s)
{
    p.drawRect(QRectF(s * 0.18, s * 0.3, s * 0.3, s * 0.4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.52, s * 0.3, s * 0.3, s * 0.4));
}

void person(QPainter& p, double s)
{
    p.drawEllipse(QRectF(s * 0.38, s * 0.2, s * 0.24, s * 0.24));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so this is the
    // upper half of the ellipse: the shoulders.
    p.drawArc(QRectF(s * 0.24, s * 0.5, s * 0.52, s * 0.44), 0, 180 * 16);
}

void tick(QPainter& p, double s)
{
    p.drawPolyline(QPolygonF({{s * 0.26, s * 0.52}, {s * 0.44, s * 0.7}, {s * 0.76, s * 0.3}}));
}

void cross(QPainter& p, double s)
{
    p.drawLine(QPointF(s * 0.3, s * 0.3), QPointF(s * 0.7, s * 0.7));
    p.drawLine(QPointF(s * 0.7, s * 0.3), QPointF(s * 0.3, s * 0.7));
}

void dots(QPainter& p, double s)
{
    p.setBrush(Qt::white);
    for (double x : {0.28, 0.5, 0.72})
        p.drawEllipse(QPointF(s * x, s * 0.5), s * 0.05, s * 0.05);
}

void foldLeft(QPainter& p, double s)
{
    p.drawPolyline(QPolygonF({{s * 0.58, s * 0.28}, {s * 0.36, s * 0.5}, {s * 0.58, s * 0.72}}));
}

void foldRight(QPainter& p, double s)
{
    p.drawPolyline(QPolygonF({{s * 0.42, s * 0.28}, {s * 0.64, s * 0.5}, {s * 0.42, s * 0.72}}));
}

void microphone(QPainter& p, double s)
{
    p.drawRoundedRect(QRectF(s * 0.4, s * 0.18, s * 0.2, s * 0.4), s * 0.1, s * 0.1);
    // Starting at 180 degrees gives the lower half, a cradle whose lowest point, 0.3 + 0.4 = 0.7,
    // is where the stand begins.
    p.drawArc(QRectF(s * 0.28, s * 0.3, s * 0.44, s * 0.4), 180 * 16, 180 * 16);
    p.drawLine(QPointF(s * 0.5, s * 0.7), QPointF(s * 0.5, s * 0.82));
}

void newFolder(QPainter& p, double s)
{
    // folder() leaves the brush empty, so the white plus drawn next stays visible inside the
    // outline.
    folder(p, s);
    p.drawLine(QPointF(s * 0.5, s * 0.44), QPointF(s * 0.5, s * 0.66));
    p.drawLine(QPointF(s * 0.39, s * 0.55), QPointF(s * 0.61, s * 0.55));
}

void small(QPainter& p, double s)
{
    p.drawRect(QRectF(s * 0.36, s * 0.36, s * 0.28, s * 0.28));
}

void large(QPainter& p, double s)
{
    p.drawRect(QRectF(s * 0.22, s * 0.22, s * 0.56, s * 0.56));
}

void plus(QPainter& p, double s)
{
    p.drawLine(QPointF(s * 0.5, s * 0.26), QPointF(s * 0.5, s * 0.74));
    p.drawLine(QPointF(s * 0.26, s * 0.5), QPointF(s * 0.74, s * 0.5));
}

void whiteDot(QPainter& p, double s)
{
    // Without the pen the dot keeps its exact radius, about 7 pixels on a tile of 32.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.22, s * 0.22);
}

void redDot(QPainter& p, double s)
{
    p.setPen(Qt::NoPen);
    // The same red as the tile of "pic_recording1", so the two recording pictures match.
    p.setBrush(QColor(214, 40, 40));
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.22, s * 0.22);
}

} // namespace

// Writes the music, then the list, then the pictures, and stops with 1 at the first failure,
// leaving the files already written. The target folder must exist, as nothing here creates it.
int main(int argc, char** argv)
{
    // Created before the arguments are counted, because Qt removes its own options, such as
    // -platform, from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ExplorerMakeResources <resources/Zidorazi>\n");
        return 1;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);

    const std::vector<Piece> pieces = {
        {"Morning Light.mp3", 0.32, {0, 4, 7, 12, 7, 4, 0, 4, 7, 11, 7, 4, 2, 5, 9, 14, 9, 5, 0}, 0.6},
        {"Quiet Harbour.mp3", 0.45, {-3, 0, 4, 0, -3, 2, 5, 2, -5, -1, 2, 7, 4, 0, -3}, 0.3},
        {"Birthday Waltz.mp3", 0.3, {0, -100, 4, 7, -100, 4, 5, -100, 9, 12, -100, 9, 7, -100, 4, 0, -100, 2, 0}, 0.8},
        {"Holiday Road.mp3", 0.22, {0, 2, 4, 7, 9, 7, 4, 2, 0, 2, 4, 7, 12, 9, 7, 4, 2, 4, 0, -100, 0}, 0.9},
        {"Evening Glow.mp3", 0.55, {7, 5, 4, 0, 2, -1, 0, -5, -3, 0, 4, 0}, 0.2},
        {"Little Steps.mp3", 0.26, {12, 11, 9, 7, 9, 11, 12, 16, 14, 12, 11, 12, 7, 4, 7, 12}, 0.5},
    };
    QString plist = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n");
    int n = 1;
    for (const Piece& piece : pieces) {
        if (!writeMp3(dir + "/" + QString::fromUtf8(piece.file), render(piece))) {
            std::fprintf(stderr, "cannot write %s\n", piece.file);
            return 1;
        }
        // Keys run from SampleMusic1 in the order of the table, so moving a piece changes its key.
        // File names go in unescaped and must not contain & or <.
        plist += QStringLiteral("\t<key>SampleMusic%1</key>\n\t<string>%2</string>\n").arg(n++).arg(piece.file);
    }
    plist += QStringLiteral("</dict>\n</plist>\n");
    QFile list(dir + "/FixityResource.xml");
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(plist.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write FixityResource.xml\n");
        return 1;
    }
    list.close();

    // The name has no extension; it is added on saving, and QImage picks the PNG format from it.
    struct Picture {
        const char* name;
        int side;
        QColor colour;
        void (*sign)(QPainter&, double);
    };
    const Picture pictures[] = {
        {"iPhoto", 20, QColor(52, 101, 164), photo},
        {"iTunes", 20, QColor(173, 50, 120), note},
        {"pic_effectCategory", 20, QColor(206, 92, 0), transition},
        {"pic_privteCategory", 20, QColor(78, 154, 6), person},
        {"Iphoto_Album", 16, QColor(82, 131, 194), photo},
        {"Category", 16, QColor(193, 80, 150), note},
        {"pic_transitionCategory", 16, QColor(226, 122, 30), transition},
        {"pic_otherCategory", 16, QColor(108, 164, 46), folder},
        {"pic_pictrueCategory", 16, QColor(72, 121, 184), photo},
        {"pic_musicCategory", 16, QColor(183, 70, 140), note},
        {"pic_resource_music", 128, QColor(90, 60, 120), note},
        {"progress", 16, QColor(90, 110, 140), dots},
        {"success", 16, QColor(60, 150, 60), tick},
        {"Failed", 16, QColor(190, 50, 40), cross},
        {"pic_exportView_scale", 16, QColor(70, 70, 70), foldLeft},
        {"pic_exportView_expand", 16, QColor(70, 70, 70), foldRight},
        {"pic_explorer_add", 16, QColor(70, 70, 70), plus},
        {"pic_explorer_record", 16, QColor(70, 70, 70), microphone},
        {"pic_explorer_newCategory", 16, QColor(70, 70, 70), newFolder},
        {"pic_explorer_zoomOut", 16, QColor(70, 70, 70), small},
        {"pic_explorer_zoomIn", 16, QColor(70, 70, 70), large},
        {"pic_recording1", 32, QColor(214, 40, 40), whiteDot},
        {"pic_recording2", 32, QColor(88, 88, 88), redDot},
    };
    for (const Picture& pic : pictures) {
        if (!icon(pic.side, pic.colour, pic.sign).save(dir + "/" + pic.name + ".png")) {
            std::fprintf(stderr, "cannot write %s\n", pic.name);
            return 1;
        }
    }
    return 0;
}
