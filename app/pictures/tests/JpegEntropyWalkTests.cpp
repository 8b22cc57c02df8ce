// The quick walk of a JPEG's coded data against libjpeg's read-through: on
// files libjpeg writes in every coding the walk takes, and on the same files
// cut, with markers put into their data and bytes changed, the walk never
// finds whole a file libjpeg does not read whole, nor broken one libjpeg
// reads whole without its fast path, and finds every intact one whole. A
// raised stop ends a long walk.
#include "DamagedPictures.h"
#include "LVJpegEntropyWalk.h"
#include "LVPictureReader.h"
#include "LVPictureWholeFormats.h"
#include "LibjpegReadThrough.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using modeltest::JpegCoding;

// A picture with smooth parts, fine detail and grain, so its codes take
// short and long Huffman codes, large values and long zero runs.
QImage photoLike(int w, int h, unsigned seed)
{
    QImage picture = modeltest::detailedPicture(w, h);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = picture.pixel(x, y);
            if (y < h / 3) {
                picture.setPixel(x, y, qRgb(x * 255 / w, y * 3 % 256, 128)); // smooth
            } else if (y > 2 * h / 3) {
                const int grain = int(random() % 61) - 30;
                auto clamp = [](int v) { return std::min(255, std::max(0, v)); };
                picture.setPixel(x, y, qRgb(clamp(qRed(p) + grain), clamp(qGreen(p) - grain), clamp(qBlue(p) + grain / 2)));
            }
        }
    return picture;
}

LVEntropyWalkResult walk(const QByteArray& bytes, std::atomic<bool>* stop = nullptr)
{
    QByteArray held = bytes;
    QBuffer device(&held);
    device.open(QIODevice::ReadOnly);
    LVPictureReader reader(&device, stop);
    return LVWalkJpegEntropy(reader, 0, held.size());
}

// Where the coded data of the file's scans lies.
std::vector<std::pair<int, int>> scanData(const QByteArray& jpeg)
{
    std::vector<std::pair<int, int>> out;
    for (int at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2)) {
        const int data = at + 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
        int end = data;
        while (end + 1 < jpeg.size()) {
            if (uchar(jpeg[end]) == 0xFF && uchar(jpeg[end + 1]) != 0 && (uchar(jpeg[end + 1]) & 0xF8) != 0xD0)
                break;
            ++end;
        }
        out.emplace_back(data, end);
    }
    return out;
}

struct Coded {
    const char* name;
    JpegCoding coding;
};

std::vector<Coded> corpus()
{
    using C = JpegCoding::Chroma;
    std::vector<Coded> out;
    auto add = [&out](const char* name, auto edit) {
        JpegCoding c;
        edit(c);
        out.push_back({name, c});
    };
    add("baseline 4:2:0", [](JpegCoding&) {});
    add("baseline 4:2:2", [](JpegCoding& c) { c.chroma = C::Half; });
    add("baseline 4:4:4", [](JpegCoding& c) { c.chroma = C::Full; });
    add("baseline grey", [](JpegCoding& c) { c.chroma = C::Grey; });
    add("baseline optimised tables", [](JpegCoding& c) { c.optimize = true; });
    add("restart every MCU row", [](JpegCoding& c) { c.restartRows = 1; });
    add("restart every 5 MCUs, grey", [](JpegCoding& c) {
        c.restartMcus = 5;
        c.chroma = C::Grey;
    });
    add("a scan per component", [](JpegCoding& c) { c.scanPerComponent = true; });
    add("a scan per component, restarts", [](JpegCoding& c) {
        c.scanPerComponent = true;
        c.restartMcus = 7;
    });
    add("progressive 4:2:0", [](JpegCoding& c) { c.progressive = true; });
    add("progressive 4:4:4", [](JpegCoding& c) {
        c.progressive = true;
        c.chroma = C::Full;
    });
    add("progressive grey", [](JpegCoding& c) {
        c.progressive = true;
        c.chroma = C::Grey;
    });
    add("progressive without the last refinement", [](JpegCoding& c) {
        c.progressive = true;
        c.lastRefinement = false;
    });
    add("progressive, colour to coefficient 20", [](JpegCoding& c) {
        c.progressive = true;
        c.chromaLastCoefficient = 20;
    });
    add("progressive, restart every 3 MCUs", [](JpegCoding& c) {
        c.progressive = true;
        c.restartMcus = 3;
    });
    return out;
}

TEST(JpegEntropyWalk, NeverWholeWhereLibjpegIsNotAndWholeOnEveryIntactFile)
{
    std::mt19937 random(20261216);
    int variants = 0, libjpegWhole = 0, walkWhole = 0, walkBroken = 0, refinementPastBand = 0;
    for (const Coded& coded : corpus()) {
        SCOPED_TRACE(coded.name);
        const QByteArray jpeg = modeltest::encodeJpegWith(photoLike(181, 117, 7), coded.coding);
        ASSERT_GT(jpeg.size(), 1000);
        ASSERT_TRUE(libjpegReadsWhole(jpeg));
        const QImage intact = libjpegRead(jpeg, 1).picture;
        // Intact, with or without its end marker: the walk is enough.
        EXPECT_EQ(int(walk(jpeg)), int(LVEntropyWalkResult::Whole));
        EXPECT_EQ(int(walk(jpeg.left(jpeg.size() - 2))), int(LVEntropyWalkResult::Whole));

        std::vector<std::pair<std::string, QByteArray>> changed;
        const int n = int(jpeg.size());
        for (int i = 1; i <= 60; ++i) {
            const int at = 2 + int((long long)(n - 2) * i / 61);
            changed.emplace_back("cut at " + std::to_string(at), jpeg.left(at));
            changed.emplace_back("cut at " + std::to_string(at) + ", end marker appended",
                                 jpeg.left(at) + QByteArray("\xFF\xD9", 2));
        }
        const std::vector<std::pair<int, int>> scans = scanData(jpeg);
        ASSERT_FALSE(scans.empty());
        const char* markers[] = {"\xFF\xD9", "\xFF\xD0", "\xFF\xD3", "\xFF\xD7", "\xFF\xC4", "\xFF\xFF\xD9", "\xFF\x00",
                                 "\xFF\xFF\x00", "\x00"};
        for (int i = 0; i < 120; ++i) {
            const auto& scan = scans[random() % scans.size()];
            if (scan.second <= scan.first)
                continue;
            const int at = scan.first + int(random() % unsigned(scan.second - scan.first));
            const QByteArray marker(markers[random() % std::size(markers)]);
            QByteArray inserted = jpeg;
            inserted.insert(at, marker);
            changed.emplace_back("inserted at " + std::to_string(at), inserted);
            QByteArray flipped = jpeg;
            flipped[at] = char(uchar(flipped[at]) ^ (1u << (random() % 8)));
            changed.emplace_back("bit flipped at " + std::to_string(at), flipped);
            QByteArray replaced = jpeg;
            replaced[at] = char(random() % 256);
            changed.emplace_back("byte replaced at " + std::to_string(at), replaced);
            QByteArray removed = jpeg;
            removed.remove(at, 1 + int(random() % 3));
            changed.emplace_back("bytes removed at " + std::to_string(at), removed);
        }
        // Restart markers out of turn, and headers changed anywhere.
        for (int at = jpeg.indexOf("\xFF\xD0"); at >= 0; at = jpeg.indexOf("\xFF\xD0", at + 2)) {
            QByteArray renumbered = jpeg;
            renumbered[at + 1] = char(0xD1 + random() % 7);
            changed.emplace_back("restart renumbered at " + std::to_string(at), renumbered);
        }
        for (int i = 0; i < 60; ++i) {
            const int at = 2 + int(random() % unsigned(scans.front().first - 2));
            QByteArray header = jpeg;
            header[at] = char(uchar(header[at]) ^ (1u << (random() % 8)));
            changed.emplace_back("header bit flipped at " + std::to_string(at), header);
        }
        for (const auto& [what, bytes] : changed) {
            const bool whole = libjpegReadsWhole(bytes);
            const LVEntropyWalkResult quick = walk(bytes);
            ++variants;
            libjpegWhole += whole;
            walkWhole += quick == LVEntropyWalkResult::Whole;
            if (quick == LVEntropyWalkResult::Whole) {
                EXPECT_TRUE(whole) << what << ": the walk found whole what libjpeg does not";
            }
            // Broken only where libjpeg, read without its fast path, warns of
            // the coded data too, or where the blocks decode to another
            // picture, ending inside the coded data (libjpeg drops the bits
            // over without a word), or where the change is to the padding
            // of the last byte before a marker, whose bits are then no longer
            // the encoder's ones. In a progressive file also where a
            // refinement puts a new coefficient past its band: libjpeg sets
            // the block's last one instead, which may already hold that value.
            if (quick == LVEntropyWalkResult::Damaged || quick == LVEntropyWalkResult::CutOff) {
                ++walkBroken;
                const LibjpegRead careful = libjpegRead(bytes, 8, true);
                if (careful.readsClean() && libjpegRead(bytes, 1).picture == intact) {
                    const int at = std::stoi(what.substr(what.rfind(' ') + 1));
                    const bool lastByte = what.rfind("bit flipped", 0) == 0 || what.rfind("byte replaced", 0) == 0;
                    refinementPastBand += coded.coding.progressive;
                    EXPECT_TRUE(coded.coding.progressive
                                || (lastByte && at + 2 < bytes.size() && uchar(bytes[at + 1]) == 0xFF
                                    && uchar(bytes[at + 2]) != 0))
                        << what << ": the walk found broken what libjpeg reads as the intact file";
                }
            }
        }
    }
    std::printf("%d changed files: libjpeg reads %d whole, the walk finds %d whole and %d broken (%d progressive ones "
                "libjpeg reads as the intact file)\n",
                variants, libjpegWhole, walkWhole, walkBroken, refinementPastBand);
}

// A lossless grey picture of 8 x 2 samples at 16 bits, coded by hand: its
// one table codes category 0 as 0, 16 as 10 and 1 as 110 (then a bit).
// Each interval's bits (a string of 0 and 1) is padded with ones, stuffed,
// and followed by the restart marker of its number in restarts.
QByteArray losslessByHand(const std::vector<std::string>& intervals, int restartInterval, std::vector<int> restarts)
{
    QByteArray out("\xFF\xD8", 2);
    out.append(QByteArray("\xFF\xC4\x00\x16\x00\x01\x01\x01", 8)).append(QByteArray(13, '\0'));
    out.append(QByteArray("\x00\x10\x01", 3));
    out.append(QByteArray("\xFF\xC3\x00\x0B\x10\x00\x02\x00\x08\x01\x01\x11\x00", 13));
    if (restartInterval)
        out.append(QByteArray("\xFF\xDD\x00\x04\x00", 5)).append(char(restartInterval));
    out.append(QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x01\x00\x00", 10));
    for (size_t i = 0; i < intervals.size(); ++i) {
        std::string bits = intervals[i];
        bits.append((8 - bits.size() % 8) % 8, '1');
        for (size_t at = 0; at < bits.size(); at += 8) {
            const int byte = std::stoi(bits.substr(at, 8), nullptr, 2);
            out.append(char(byte));
            if (byte == 0xFF)
                out.append('\0');
        }
        if (i < restarts.size())
            out.append(char(0xFF)).append(char(0xD0 + restarts[i]));
    }
    return out.append(QByteArray("\xFF\xD9", 2));
}

// Lossless samples: a code each, category 16 with no further bits, an
// interleaved MCU of h x v samples a component, restart intervals counted in
// MCUs (a row of 8 here, or half of one). Bits over the last sample's
// padding, restarts out of turn and data that ends early (inside a code, or
// where a restart marker should stand) are found.
TEST(JpegEntropyWalk, LosslessSamplesAreWalkedCodeByCode)
{
    // Eight samples: 16, 16, 1, 0, 0, 16, 1, 0.
    const std::string row = "10" "10" "1101" "0" "0" "10" "1100" "0";
    // The same with sixteen bits after each category 16, as a reader taking
    // them as that category's value would want them.
    const std::string sixteen(16, '0');
    const std::string rowWithBits = "10" + sixteen + "10" + sixteen + "1101" "0" "0" "10" + sixteen + "1100" "0";
    const std::string half1 = "10" "10" "1101" "0", half2 = "0" "10" "1100" "0";
    struct Row {
        const char* name;
        QByteArray bytes;
        LVEntropyWalkResult walked;
    };
    using R = LVEntropyWalkResult;
    const Row rows[] = {
        {"two rows, no restarts", losslessByHand({row + row}, 0, {}), R::Whole},
        {"category 16 followed by sixteen bits", losslessByHand({rowWithBits + rowWithBits}, 0, {}), R::Damaged},
        {"a restart every row", losslessByHand({row, row}, 8, {0}), R::Whole},
        {"a restart every half row", losslessByHand({half1, half2, half1, half2}, 4, {0, 1, 2}), R::Whole},
        {"restarts out of turn", losslessByHand({half1, half2, half1, half2}, 4, {0, 2, 1}), R::Damaged},
        {"an interval's samples ending before its restart marker",
         losslessByHand({half1 + "0", half2, half1, half2}, 4, {0, 1, 2}), R::Damaged},
        {"the last row missing", losslessByHand({row}, 0, {}), R::CutOff},
        {"the data ending where a restart marker should stand", losslessByHand({half1, half2}, 4, {0}), R::CutOff},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(int(walk(r.bytes)), int(r.walked));
    }
}

// Tables in more segments than any encoder writes: the walk leaves the file
// to libjpeg's read-through, which the check then makes, rather than keep a
// list as long as the file allows; up to that bound the walk reads them.
TEST(JpegEntropyWalk, MoreSegmentsThanEncodersWriteAreLeftToLibjpeg)
{
    const QByteArray jpeg = modeltest::encodeJpegWith(photoLike(64, 48, 5), {});
    auto withSegments = [&jpeg](int count) {
        QByteArray tables;
        for (int i = 0; i < count; ++i) {
            // One table of one one-bit code in slot 3, which no scan uses.
            tables.append(QByteArray("\xFF\xC4\x00\x14\x13\x01", 6));
            tables.append(QByteArray(15, '\0'));
            tables.append(char(0x01));
        }
        return jpeg.left(2) + tables + jpeg.mid(2);
    };
    struct Row {
        int segments;
        LVEntropyWalkResult walked;
    };
    for (const Row& row : {Row{900, LVEntropyWalkResult::Whole}, Row{5000, LVEntropyWalkResult::Unsure}}) {
        SCOPED_TRACE(row.segments);
        const QByteArray bytes = withSegments(row.segments);
        ASSERT_TRUE(libjpegReadsWhole(bytes));
        EXPECT_EQ(int(walk(bytes)), int(row.walked));
        QByteArray held = bytes;
        QBuffer device(&held);
        device.open(QIODevice::ReadOnly);
        LVPictureReader reader(&device, nullptr);
        EXPECT_EQ(int(LVWalkJpeg(reader).state), int(LVPictureWholeness::Whole));
    }
}

// Bytes other than fill after a scan's padded end are libjpeg's to count; the
// walk goes on past them, and tells when they are all it left: every other
// scan whole, every restart interval ending on its padding with only fill
// before its marker. Anything else it found is what it says today.
TEST(JpegEntropyWalk, TellsWhenOnlyScansEndsAreLeftToLibjpeg)
{
    JpegCoding restartCoding;
    restartCoding.restartRows = 1;
    JpegCoding progressiveCoding;
    progressiveCoding.progressive = true;
    JpegCoding progressiveRestartCoding = progressiveCoding;
    progressiveRestartCoding.restartRows = 1;
    const QImage picture = photoLike(160, 120, 7);
    const QByteArray baseline = modeltest::encodeJpegWith(picture, {});
    const QByteArray restarts = modeltest::encodeJpegWith(picture, restartCoding);
    const QByteArray progressive = modeltest::encodeJpegWith(picture, progressiveCoding);
    const QByteArray progressiveRestarts = modeltest::encodeJpegWith(picture, progressiveRestartCoding);
    const QByteArray text("no fill"), zeros(8, '\0');
    auto beforeEnd = [](QByteArray jpeg, const QByteArray& bytes) { return jpeg.insert(jpeg.size() - 2, bytes); };
    // Before the marker that ends the nth scan's data, or its first restart.
    auto afterScan = [](QByteArray jpeg, size_t n, const QByteArray& bytes, bool atRestart = false) {
        int at = scanData(jpeg)[n].first;
        while (!(uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) != 0
                 && (atRestart || (uchar(jpeg[at + 1]) & 0xF8) != 0xD0)))
            ++at;
        return jpeg.insert(at, bytes);
    };
    // 64 one bits in the middle of the nth scan's data: more than a code
    // and a value take, and no code is all ones.
    auto badCodeIn = [](QByteArray jpeg, size_t n) {
        const auto [from, to] = scanData(jpeg)[n];
        return jpeg.insert((from + to) / 2, QByteArray("\xFF\x00", 2).repeated(8));
    };
    const size_t lastScan = scanData(progressive).size() - 1;
    struct Row {
        const char* name;
        QByteArray bytes;
        LVEntropyWalkResult walked;
        bool onlyScanEndsLeft;
    };
    const Row rows[] = {
        {"intact, a restart every row", restarts, LVEntropyWalkResult::Whole, false},
        {"text before the end marker", beforeEnd(baseline, text), LVEntropyWalkResult::Unsure, true},
        {"zeros before a restart, text before the end marker",
         beforeEnd(afterScan(restarts, 0, zeros, true), text), LVEntropyWalkResult::Unsure, true},
        {"progressive, restarts, zeros before a restart, text before the end marker",
         beforeEnd(afterScan(progressiveRestarts, 0, zeros, true), text), LVEntropyWalkResult::Unsure, true},
        {"progressive, text after the first scan and before the end marker",
         beforeEnd(afterScan(progressive, 0, text), text), LVEntropyWalkResult::Unsure, true},
        // A scan's end left to libjpeg hides no damage the walk finds in a
        // later scan: libjpeg skips to the marker the walk went on from.
        {"progressive, text after the first scan, a bad code in the last",
         badCodeIn(afterScan(progressive, 0, text), lastScan), LVEntropyWalkResult::Damaged, false},
        {"text before a restart and the end marker", beforeEnd(afterScan(restarts, 0, text, true), text),
         LVEntropyWalkResult::Damaged, false},
        {"a bad code, text before the end marker", beforeEnd(badCodeIn(baseline, 0), text),
         LVEntropyWalkResult::Damaged, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray held = row.bytes;
        QBuffer device(&held);
        device.open(QIODevice::ReadOnly);
        LVPictureReader reader(&device, nullptr);
        bool onlyScanEndsLeft = !row.onlyScanEndsLeft;
        EXPECT_EQ(int(LVWalkJpegEntropy(reader, LVJpegSegmentsOf(reader, 0, held.size()), &onlyScanEndsLeft)),
                  int(row.walked));
        EXPECT_EQ(onlyScanEndsLeft, row.onlyScanEndsLeft);
        EXPECT_EQ(int(walk(row.bytes)), int(row.walked)) << "the walk without the question answers the same";
    }
}

// A device that raises the stop once the reading has gone on for a while:
// after the nth read, or once a second pass over the file has begun.
struct RaisingDevice : QBuffer {
    std::atomic<bool>* flag = nullptr;
    int raiseAfter = 0; // reads; 0: at the second read of a second pass
    int reads = 0;
    qint64 furthest = -1;
    int secondPass = 0;
    qint64 readData(char* data, qint64 n) override
    {
        ++reads;
        if (pos() <= furthest)
            ++secondPass;
        furthest = std::max(furthest, pos());
        if (raiseAfter ? reads > raiseAfter : secondPass > 1)
            flag->store(true);
        return QBuffer::readData(data, n);
    }
};

TEST(JpegEntropyWalk, ARaisedStopEndsALongWalk)
{
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        JpegCoding coding;
        coding.progressive = progressive;
        QByteArray jpeg = modeltest::encodeJpegWith(photoLike(2400, 1800, 3), coding);
        ASSERT_GT(jpeg.size(), 1024 * 1024) << "several of the walk's reads";
        EXPECT_EQ(int(walk(jpeg)), int(LVEntropyWalkResult::Whole));

        std::atomic<bool> stop{false};
        RaisingDevice device;
        device.setBuffer(&jpeg);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        device.flag = &stop;
        device.raiseAfter = 1;
        LVPictureReader reader(&device, &stop);
        EXPECT_EQ(int(LVWalkJpegEntropy(reader, 0, jpeg.size())), int(LVEntropyWalkResult::Stopped));
        EXPECT_TRUE(stop.load());
        EXPECT_LT(device.reads, 3) << "it ended at once";

        // Raised in the whole check, while its walk of the codes reads: the
        // check says stopped, and libjpeg is not asked.
        std::atomic<bool> stopCheck{false};
        RaisingDevice checked;
        checked.setBuffer(&jpeg);
        ASSERT_TRUE(checked.open(QIODevice::ReadOnly));
        checked.flag = &stopCheck;
        LVPictureReader checkReader(&checked, &stopCheck);
        EXPECT_EQ(int(LVWalkJpeg(checkReader).state), int(LVPictureWholeness::Stopped));
        EXPECT_TRUE(stopCheck.load());
    }
}

} // namespace
