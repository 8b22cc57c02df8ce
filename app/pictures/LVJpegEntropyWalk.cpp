// The quick walk of a JPEG's Huffman-coded data. It follows libjpeg-turbo
// 2.1's reading bit for bit (jdhuff.c, jdphuff.c, jdmarker.c), and for
// lossless files libjpeg-turbo 3's (jdlhuff.c): where it could differ, it
// does not say whole. 12-bit samples code as 8-bit ones do, their values
// only larger. Codes are looked up 12 bits at a time; for
// a sequential AC code the entry gives every bit the coefficient takes and
// how far it moves along the block, so most coefficients cost one look-up
// and one shift. The stream's markers are not looked for here: it reads the
// segments the structure walk found (its tables, frame and scan headers),
// and each scan's data up to where that walk found it ends.
#include "LVJpegEntropyWalk.h"

#include "LVDecodeBudget.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using R = LVEntropyWalkResult;

constexpr int kLookBits = 12;
constexpr int kLookSize = 1 << kLookBits;
constexpr size_t kChunk = 256 * 1024;
constexpr int kMaxMcuBlocks = 10;      // libjpeg's limit
constexpr int kMaxDimension = 65500;   // libjpeg's limit
constexpr int kEnd = 0x100;            // the stream's end, read as libjpeg's source ends it
constexpr int kOdd = -1;               // stray bytes, or a lone 0xFF at the end

// AC entries for progressive first scans: what the code is.
enum : unsigned { kCoefficient = 0, kZeroRun = 1, kEndOfBands = 2 };
// How far a sequential end of block moves along the block: past any k a
// coefficient past 63 reaches (at most 79), so the two are told apart. A run
// of sixteen zeros is left to the slow path, which ends the block at 64
// where it passes the end (no coefficient set, as libjpeg reads it).
constexpr int kEndOfBlockAdvance = 80;
// Sequential AC entries: the bits | advance << 6 of one coefficient, or
// of it and the next; for two, then those of the first alone, bits << 13 |
// advance << 18 (0 for one). The bits sit at the bottom, where a shift by
// the entry takes them.

// A Huffman table as a DHT segment defines it: kept as it came, derived
// only when a scan uses it (a file may define thousands that none uses).
struct HuffmanDefinition {
    bool defined = false;
    bool derived = false; // the derived table is of this definition
    uint8_t counts[16];
    uint8_t values[256];
    int n = 0;
};

// A Huffman table as libjpeg derives it; invalid where libjpeg refuses it.
struct Huffman {
    bool valid = false;
    bool overfull = false; // its counts overfill a code length
    int maxS = 0; // largest magnitude category among its symbols
    int maxcode[18];
    int valoffset[18];
    uint8_t values[256];
    uint16_t look[kLookSize];       // code length << 8 | symbol; 0: longer, or no code
    // Sequential: for DC the bits of code and value; for AC the bits and
    // the advance along the block of one coefficient, and of it and the
    // next when both fit in the look-up's bits.
    uint32_t sequential[kLookSize];
    uint16_t first[kLookSize];      // AC: bits taken | run << 5 | kind << 9
};

// The AC entries of the look-up: for progressive first scans what each code
// is, for sequential ones the coefficient or two it takes.
void deriveAcEntries(Huffman& t)
{
    // One coefficient: its bits, and how far k moves (past the block at an
    // end of block).
    auto one = [&t](int i, unsigned* bits, unsigned* advance) {
        const unsigned l = t.look[i] >> 8, sym = t.look[i] & 0xFF, r = sym >> 4, s = sym & 15;
        *bits = l + s;
        *advance = s ? r + 1 : r == 15 ? 16 : kEndOfBlockAdvance;
        if (s) {
            t.first[i] = uint16_t((l + s) | r << 5 | kCoefficient << 9);
        } else if (r == 15) {
            t.first[i] = uint16_t(l | kZeroRun << 9);
        } else {
            t.first[i] = uint16_t(l | r << 5 | kEndOfBands << 9);
        }
    };
    for (int i = 0; i < kLookSize; ++i) {
        if (!t.look[i])
            continue;
        unsigned bits, advance;
        one(i, &bits, &advance);
        if (t.first[i] >> 9 == kZeroRun)
            continue;
        t.sequential[i] = bits | advance << 6;
        // The next coefficient when its code and value lie in the bits left.
        if (bits >= unsigned(kLookBits) || advance == kEndOfBlockAdvance)
            continue;
        const int next = (i << bits) & (kLookSize - 1);
        if (!t.look[next] || (t.look[next] & 0xFF) == 0xF0)
            continue;
        unsigned bits2, advance2;
        one(next, &bits2, &advance2);
        if (bits + bits2 <= unsigned(kLookBits))
            t.sequential[i] = (bits + bits2) | (advance + advance2) << 6 | bits << 13 | advance << 18;
    }
}

// The largest magnitude category of a DC table's symbol: 15 for the DCT's
// differences (libjpeg refuses a table with more), 16 for a lossless
// sample's, which comes with no further bits.
constexpr int kMaxDcCategory = 15;
constexpr int kMaxLosslessCategory = 16;

void deriveHuffman(Huffman& t, const uint8_t* counts, const uint8_t* values, int n, bool dc, bool lossless)
{
    t.valid = false;
    t.overfull = false;
    std::memset(t.values, 0, sizeof t.values);
    std::memcpy(t.values, values, size_t(n));
    std::memset(t.look, 0, sizeof t.look);
    std::memset(t.sequential, 0, sizeof t.sequential);
    std::memset(t.first, 0, sizeof t.first);
    // Canonical codes; libjpeg refuses a length whose last code is all ones
    // or past it, and so is the table here, before a look-up is written.
    int code = 0, p = 0;
    for (int l = 1; l <= 16; ++l) {
        const int count = counts[l - 1];
        if (code + count >= (1 << l) && count) {
            t.overfull = true;
            return;
        }
        if (count) {
            t.valoffset[l] = p - code;
            t.maxcode[l] = code + count - 1;
            for (int c = code; c < code + count && l <= kLookBits; ++c) {
                const int shift = kLookBits - l;
                const uint16_t entry = uint16_t(l << 8 | t.values[p + c - code]);
                for (int i = c << shift; i < (c + 1) << shift; ++i)
                    t.look[i] = entry;
            }
            p += count;
            code += count;
        } else {
            t.valoffset[l] = 0;
            t.maxcode[l] = -1;
        }
        code <<= 1;
    }
    t.valoffset[17] = 0;
    t.maxcode[17] = INT_MAX;
    t.maxS = 0;
    for (int i = 0; i < n; ++i) {
        if (dc && values[i] > (lossless ? kMaxLosslessCategory : kMaxDcCategory))
            return;
        t.maxS = std::max(t.maxS, values[i] & 15);
    }
    if (dc) {
        // The code's bits and its value's (none for category 16).
        for (int i = 0; i < kLookSize; ++i)
            if (t.look[i]) {
                const int category = t.look[i] & 0xFF;
                t.sequential[i] = uint32_t((t.look[i] >> 8) + (category < kMaxLosslessCategory ? category : 0));
            }
        t.valid = true;
        return;
    }
    deriveAcEntries(t);
    t.valid = true;
}

// The symbol of a code longer than the look-up takes; -1 for no code
// (libjpeg warns of a bad code).
int longSymbol(const Huffman& t, uint64_t acc, int* length)
{
    for (int l = kLookBits + 1; l <= 16; ++l) {
        const int code = int(acc >> (64 - l));
        if (code <= t.maxcode[l]) {
            *length = l;
            return t.values[(code + t.valoffset[l]) & 0xFF];
        }
    }
    return -1;
}

// The bit buffer: count bits at the top of acc, zero below them.
struct Bits {
    uint64_t acc = 0;
    int count = 0;
    const uint8_t* p = nullptr;
    const uint8_t* fastEnd = nullptr; // 8 bytes at p may be taken at once before it
};

// Eight bytes at once while none is 0xFF (no stuffing, no marker).
inline bool fastFill(Bits& b)
{
    if (b.p + 8 > b.fastEnd)
        return false;
    uint64_t v;
    std::memcpy(&v, b.p, 8);
    v = __builtin_bswap64(v);
    const uint64_t x = ~v;
    if ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL)
        return false;
    const int n = (64 - b.count) >> 3;
    b.acc |= v >> b.count;
    b.count += n * 8;
    b.acc &= ~0ULL << (64 - b.count);
    b.p += n;
    return true;
}

// The stream's bytes, read through the reader a chunk at a time.
class Coded {
public:
    Coded(LVPictureReader& reader, long long at, long long end)
        : m_reader(reader), m_buffer(size_t(std::clamp<long long>(end - at, 1, static_cast<long long>(kChunk)))), m_end(end)
    {
        seek(at);
    }

    bool failed() const { return m_failed; }
    // The marker the data ran into (kEnd, kOdd), 0 while none.
    int pendingMarker() const { return m_marker; }
    long long position() const { return m_at + (m_bits.p - m_buffer.data()); }

    // The bit state for a scan, and back after it.
    Bits take() const { return m_bits; }
    void put(const Bits& b) { m_bits = b; }

    // Fills b byte by byte: stuffed bytes, fill bytes before a marker, the
    // marker that ends the data, the next chunk.
    Bits fillSlow(Bits b)
    {
        m_bits = b;
        while (m_bits.count <= 56 && !m_marker) {
            int c = raw();
            if (c < 0) {
                m_marker = kEnd;
                break;
            }
            if (c == 0xFF) {
                const int d = afterFill();
                if (d != 0) {
                    m_marker = d < 0 ? kOdd : d;
                    break;
                }
            }
            m_bits.acc |= uint64_t(c) << (56 - m_bits.count);
            m_bits.count += 8;
        }
        if (m_marker)
            m_bits.fastEnd = m_buffer.data();
        return m_bits;
    }

    // The next marker: the one the data ran into, else the next bytes'.
    // kEnd at the stream's end; kOdd for anything between that is no marker.
    int nextMarker()
    {
        if (m_marker) {
            const int m = m_marker;
            m_marker = 0;
            m_bits.fastEnd = m_limit;
            return m;
        }
        const int c = raw();
        if (c < 0)
            return kEnd;
        if (c != 0xFF)
            return kOdd;
        const int d = afterFill();
        return d <= 0 ? kOdd : d;
    }

    // The bytes up to the next marker, as the data's (a stuffed zero taken
    // as 0xFF, fill 0xFF before the marker skipped), the marker left
    // pending: true when every one is a zero or 0xFF.
    bool onlyFillToMarker()
    {
        bool fill = true;
        while (!m_marker) {
            const int c = raw();
            if (c < 0) {
                m_marker = kEnd;
                break;
            }
            if (c == 0xFF) {
                const int d = afterFill();
                if (d != 0) {
                    m_marker = d < 0 ? kOdd : d;
                    break;
                }
                continue;
            }
            fill = fill && c == 0;
        }
        m_bits.fastEnd = m_buffer.data();
        return fill;
    }

    // Where the logical bytes of the data that end at pos (n of them, the
    // last before pos; each a zero or a stuffed 0xFF) start in the stream:
    // a stuffed 0xFF is its 0xFF, any fill 0xFF before its zero, the zero.
    long long startOfBytesBefore(long long pos, const uint8_t* logical, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            --pos; // the zero
            if (logical[i] != 0xFF)
                continue;
            uint8_t c = 0xFF;
            while (pos > 0 && c == 0xFF) {
                if (!m_reader.read(pos - 1, &c, 1))
                    return pos;
                if (c == 0xFF)
                    --pos;
            }
        }
        return pos;
    }

    // length bytes from the current position; false when the stream ends first.
    bool payload(std::vector<uint8_t>& out, long long length)
    {
        out.resize(size_t(length));
        for (uint8_t& x : out) {
            const int c = raw();
            if (c < 0)
                return false;
            x = uint8_t(c);
        }
        return true;
    }

    // To pos of the stream, past any marker the data ran into.
    void moveTo(long long pos)
    {
        m_marker = 0;
        if (pos >= m_at && pos <= m_at + (m_limit - m_buffer.data())) {
            m_bits.p = m_buffer.data() + (pos - m_at);
            m_bits.fastEnd = m_limit;
        } else {
            seek(pos);
        }
    }

    int raw()
    {
        if (m_bits.p == m_limit && !load())
            return -1;
        return *m_bits.p++;
    }

    // Past an 0xFF: the byte after any further 0xFF (fill before a marker),
    // -1 at the stream's end.
    int afterFill()
    {
        int d;
        do
            d = raw();
        while (d == 0xFF);
        return d;
    }

private:
    void seek(long long pos)
    {
        m_at = pos;
        m_bits.p = m_limit = m_buffer.data();
        m_bits.fastEnd = m_limit;
    }

    bool load()
    {
        const long long next = m_at + (m_limit - m_buffer.data());
        if (next >= m_end || m_failed)
            return false;
        const size_t n = size_t(std::min<long long>(static_cast<long long>(m_buffer.size()), m_end - next));
        if (!m_reader.read(next, m_buffer.data(), n)) {
            m_failed = true;
            return false;
        }
        m_at = next;
        m_bits.p = m_buffer.data();
        m_limit = m_buffer.data() + n;
        m_bits.fastEnd = m_marker ? m_buffer.data() : m_limit;
        return true;
    }

    LVPictureReader& m_reader;
    std::vector<uint8_t> m_buffer;
    const long long m_end;
    long long m_at = 0;                  // the stream position of the buffer's start
    const uint8_t* m_limit = nullptr;    // the end of the bytes held
    Bits m_bits;
    int m_marker = 0;                    // the marker that ended the data, 0 none
    bool m_failed = false;
};

inline void need(Bits& b, Coded& coded)
{
    if (b.count < 32 && !fastFill(b))
        b = coded.fillSlow(b);
}

inline void drop(Bits& b, int n)
{
    b.acc <<= n;
    b.count -= n;
}

// Bits that carry no code (correction bits), any number.
inline void dropMany(Bits& b, Coded& coded, int n)
{
    while (n > 0) {
        need(b, coded);
        const int t = std::min(n, 31);
        drop(b, t);
        n -= t;
    }
}

inline int takeBits(Bits& b, int n)
{
    const int v = int(b.acc >> (64 - n));
    drop(b, n);
    return v;
}

// A symbol: one look-up, or the long codes one length at a time.
inline int symbol(const Huffman& t, Bits& b)
{
    const unsigned e = t.look[b.acc >> (64 - kLookBits)];
    if (e) {
        drop(b, int(e >> 8));
        return int(e & 0xFF);
    }
    int length = 0;
    const int sym = longSymbol(t, b.acc, &length);
    if (sym >= 0)
        drop(b, length);
    return sym;
}

// Bits set in x, inline (the baseline x86-64 has no popcnt instruction and
// the builtin would call libgcc for every run of a refinement).
inline int bitsSet(uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((x * 0x0101010101010101ULL) >> 56);
}

// Coefficients k..se of a block (zig-zag positions as bits).
inline uint64_t band(int k, int se)
{
    return (~0ULL << k) & (~0ULL >> (63 - se));
}

struct Component {
    int id = 0;
    int h = 1, v = 1;
    int quant = 0;
    long long wide = 0, high = 0; // blocks of the picture itself
    long long words = 0;          // where its blocks' nonzero words start
    bool scanned = false;         // sequential: it had its scan
    signed char bits[64];         // progressive: the last scan's Al per coefficient, -1 none
};

struct Scan {
    int n = 0;
    int comps[4] = {};
    int dc[4] = {}, ac[4] = {};
    int ss = 0, se = 0, ah = 0, al = 0;
};

// A scan's MCUs: how many, and which of the scan's components each of an
// MCU's blocks belongs to.
struct ScanPlan {
    long long rows = 0, cols = 0;
    int blockScanComp[kMaxMcuBlocks] = {};
    int blocks = 0;
};

class Walk {
public:
    Walk(LVPictureReader& reader, long long at, long long end, std::vector<LVJpegFillAt>* fill)
        : m_reader(reader), m_coded(reader, at, end), m_end(end), m_fill(fill)
    {
    }

    R run(const std::vector<LVJpegSegmentAt>& segments);
    // run said Unsure only for bytes other than fill after scans' padded
    // ends: everything else of the file is whole.
    bool onlyScanEndsLeft() const { return m_onlyScanEndsLeft; }

private:
    // How a scan's or an interval's blocks ended: on the encoder's padding
    // (the last byte's bits left all ones) with only fill bytes, as much as
    // padding writes, up to the marker; on it with other bytes after; inside
    // the coded data; or in fill that runs on (no marker after it, or more
    // than padding writes), where the data was cut and filled.
    enum class BlocksEnd { Padded, OtherBytes, OffPadding, FillRunsOn };
    BlocksEnd blocksEnd(Bits b);
    // libjpeg's read-through judges what the walk cannot show: not for
    // 12-bit or lossless samples, which FFmpeg decodes.
    bool readThrough() const { return !m_lossless && m_precision == 8; }
    R failedOr(R why) const
    {
        if (m_reader.stopped())
            return R::Stopped;
        return m_coded.failed() ? R::Unsure : why;
    }
    R finish();
    R ranOut() const;
    bool badCode(const Bits& b);
    bool pastTheEnd(const Bits& b);
    bool frame(const LVJpegSegmentAt& segment);
    bool huffmanTables(const LVJpegSegmentAt& segment);
    bool quantTables(const LVJpegSegmentAt& segment);
    bool restartInterval(const LVJpegSegmentAt& segment);
    R scan(const LVJpegSegmentAt& segment);
    bool endsAt(const LVJpegSegmentAt& segment);
    R sequentialScan(const Scan& s, const ScanPlan& plan);
    R dcFirstScan(const Scan& s, const ScanPlan& plan);
    R dcRefineScan(const Scan& s, const ScanPlan& plan);
    R acFirstScan(const Scan& s, const ScanPlan& plan);
    R acRefineScan(const Scan& s, const ScanPlan& plan);
    R losslessScan(const Scan& s, const ScanPlan& plan);
    bool sequentialBlock(const Huffman& dc, const Huffman& ac, Bits& b);
    bool acRefineCodes(const Huffman& table, int ss, int se, Bits& b, uint64_t& nonzero, int& k);
    bool scanHeader(const LVJpegSegmentAt& segment, Scan& s);
    template <typename Mcu>
    R eachMcu(const Scan& s, long long rows, long long cols, Mcu mcu);
    bool restart(Bits& b);

    LVPictureReader& m_reader;
    Coded m_coded;
    const long long m_end;
    std::vector<LVJpegFillAt>* const m_fill; // the fill found, when asked
    // As libjpeg does: a scan's start derives the tables it uses, those
    // defined since they were last derived (32 KB each, allocated then).
    HuffmanDefinition m_dcDefined[4], m_acDefined[4];
    std::unique_ptr<Huffman> m_dc[4], m_ac[4];
    const Huffman& derived(bool dc, int slot);
    const Huffman& dcTable(int slot) const { return m_dc[slot] && m_dcDefined[slot].derived ? *m_dc[slot] : kNoTable; }
    const Huffman& acTable(int slot) const { return m_ac[slot] && m_acDefined[slot].derived ? *m_ac[slot] : kNoTable; }
    static const Huffman kNoTable;
    // A scan uses a table libjpeg refuses for its counts: it decodes nothing
    // of the file, and what other decoders make of it is garbled.
    bool m_overfullUsed = false;
    bool m_quant[4] = {};
    int m_restartInterval = 0;
    bool m_frame = false;
    bool m_progressive = false;
    bool m_lossless = false; // samples coded one by one, no blocks
    int m_precision = 8;
    int m_width = 0, m_height = 0;
    int m_hMax = 1, m_vMax = 1;
    long long m_mcusX = 0, m_mcusY = 0;
    std::vector<Component> m_components;
    int m_scans = 0;
    // Zeroed by the system as it hands the pages over, not by a pass here.
    std::unique_ptr<uint64_t[], void (*)(void*)> m_nonzero{nullptr, std::free};
    std::optional<LVDecodeBudget::Hold> m_hold;
    // Progressive state a restart resets.
    unsigned m_eobrun = 0;
    long long m_dcPrediction[4] = {};
    int m_nextRestart = 0;
    // The data does not decode to its blocks: a code no table holds, in bits
    // the data has, or a restart marker out of turn.
    bool m_broken = false;
    // A code no table holds was looked for in bits past the data's end.
    bool m_codeRanOut = false;
    // What a marker other than the next restart's makes of the scan.
    R m_restartMissing = R::Unsure;
    // A scan's blocks ended on their padding with bytes other than fill after
    // it, which libjpeg's read decides; the walk goes on to show the rest.
    bool m_scanEndLeft = false;
    bool m_onlyScanEndsLeft = false;
    std::vector<uint8_t> m_segment; // a table segment's bytes, kept for the next
};

const Huffman Walk::kNoTable{};

const Huffman& Walk::derived(bool dc, int slot)
{
    HuffmanDefinition& d = dc ? m_dcDefined[slot] : m_acDefined[slot];
    if (!d.defined)
        return kNoTable;
    std::unique_ptr<Huffman>& table = dc ? m_dc[slot] : m_ac[slot];
    if (!table)
        table = std::make_unique<Huffman>();
    if (!d.derived) {
        deriveHuffman(*table, d.counts, d.values, d.n, dc, m_lossless);
        d.derived = true;
    }
    m_overfullUsed = m_overfullUsed || table->overfull;
    return *table;
}

R Walk::run(const std::vector<LVJpegSegmentAt>& segments)
{
    for (const LVJpegSegmentAt& segment : segments) {
        if (m_reader.stopNow())
            return R::Stopped;
        m_coded.moveTo(segment.at);
        bool ok = true;
        switch (segment.marker) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
            ok = frame(segment);
            break;
        case 0xC4:
            ok = huffmanTables(segment);
            break;
        case 0xDB:
            ok = quantTables(segment);
            break;
        case 0xDD:
            ok = restartInterval(segment);
            break;
        case kLVJpegStrayBytes:
            break;
        case 0xDA: {
            const R scanned = scan(segment);
            // Past a scan's end left to libjpeg, what the walk could not show
            // is libjpeg's to judge as well; what it found broken or cut is
            // so whatever libjpeg makes of that end (it skips to the next
            // marker, where the walk went on).
            if (scanned != R::Whole)
                return m_scanEndLeft && scanned == R::Unsure ? failedOr(R::Unsure) : scanned;
            break;
        }
        default:
            ok = false; // other codings, other markers
            break;
        }
        if (!ok)
            return failedOr(R::Unsure);
    }
    const R finished = finish();
    if (finished != R::Whole || !m_scanEndLeft)
        return m_scanEndLeft && finished != R::Stopped ? failedOr(R::Unsure) : finished;
    m_onlyScanEndsLeft = true;
    return R::Unsure;
}

R Walk::finish()
{
    if (!m_frame || m_scans == 0)
        return failedOr(R::Unsure);
    for (const Component& c : m_components)
        if (m_progressive ? c.bits[0] < 0 : !c.scanned)
            return failedOr(R::Unsure);
    return failedOr(R::Whole);
}

// The frame: 8- or 12-bit DCT samples, or lossless ones of 2 to 16 bits;
// one, three or four components, each sampled at a whole fraction of the
// largest (libjpeg refuses any other): 4:2:0, 4:2:2 and 4:4:4 as FFmpeg
// writes them, colour sampled finer than brightness. A lossless frame's
// unit is a sample where a DCT frame's is an 8 x 8 block.
bool Walk::frame(const LVJpegSegmentAt& segment)
{
    std::vector<uint8_t> d;
    const int marker = segment.marker;
    if (m_frame || !m_coded.payload(d, segment.length) || d.size() < 6)
        return false;
    const int n = d[5];
    m_lossless = marker == 0xC3;
    m_precision = d[0];
    if (m_lossless ? m_precision < 2 || m_precision > 16 : m_precision != 8 && m_precision != 12)
        return false;
    if (n < 1 || n == 2 || n > 4 || d.size() != size_t(6 + 3 * n))
        return false;
    m_height = d[1] << 8 | d[2];
    m_width = d[3] << 8 | d[4];
    if (m_width < 1 || m_height < 1 || m_width > kMaxDimension || m_height > kMaxDimension)
        return false;
    for (int i = 0; i < n; ++i) {
        Component c;
        c.id = d[6 + 3 * i];
        c.h = d[7 + 3 * i] >> 4;
        c.v = d[7 + 3 * i] & 15;
        c.quant = d[8 + 3 * i];
        if (c.quant > 3)
            return false;
        for (const Component& other : m_components)
            if (other.id == c.id)
                return false;
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
            return false;
        std::fill(std::begin(c.bits), std::end(c.bits), static_cast<signed char>(-1));
        m_components.push_back(c);
        m_hMax = std::max(m_hMax, c.h);
        m_vMax = std::max(m_vMax, c.v);
    }
    for (const Component& c : m_components)
        if (m_hMax % c.h || m_vMax % c.v)
            return false;
    const long long unit = m_lossless ? 1 : 8;
    m_mcusX = (m_width + unit * m_hMax - 1) / (unit * m_hMax);
    m_mcusY = (m_height + unit * m_vMax - 1) / (unit * m_vMax);
    long long words = 0;
    for (Component& c : m_components) {
        c.wide = (static_cast<long long>(m_width) * c.h + unit * m_hMax - 1) / (unit * m_hMax);
        c.high = (static_cast<long long>(m_height) * c.v + unit * m_vMax - 1) / (unit * m_vMax);
        c.words = words;
        words += c.wide * c.high;
    }
    m_progressive = marker == 0xC2;
    m_frame = true;
    if (!m_progressive)
        return true;
    // Which coefficients are nonzero so far, a word per block.
    const long long bytes = words * static_cast<long long>(sizeof(uint64_t));
    if (bytes > kLVDecodeBudgetBytes)
        return false;
    m_hold.emplace(bytes, [this] { return m_reader.stopNow(); });
    if (!*m_hold)
        return false;
    m_nonzero.reset(static_cast<uint64_t*>(std::calloc(size_t(std::max(1LL, words)), sizeof(uint64_t))));
    return m_nonzero != nullptr;
}

// As libjpeg's get_dht reads them: each kept as it came. A table libjpeg
// would refuse is found so when a scan uses it, and that scan is left to
// libjpeg.
bool Walk::huffmanTables(const LVJpegSegmentAt& segment)
{
    std::vector<uint8_t>& d = m_segment;
    if (!m_coded.payload(d, segment.length))
        return false;
    size_t at = 0;
    while (d.size() - at > 16) {
        const int index = d[at];
        const uint8_t* counts = &d[at + 1];
        int n = 0;
        for (int i = 0; i < 16; ++i)
            n += counts[i];
        at += 17;
        if (n > 256 || size_t(n) > d.size() - at)
            return false;
        const int cls = index >> 4, slot = index & 15;
        if (cls > 1 || slot > 3)
            return false;
        HuffmanDefinition& table = cls ? m_acDefined[slot] : m_dcDefined[slot];
        table.defined = true;
        table.derived = false;
        std::memcpy(table.counts, counts, sizeof table.counts);
        std::memcpy(table.values, &d[at], size_t(n));
        table.n = n;
        at += size_t(n);
    }
    return at == d.size();
}

bool Walk::quantTables(const LVJpegSegmentAt& segment)
{
    std::vector<uint8_t> d;
    if (!m_coded.payload(d, segment.length))
        return false;
    size_t at = 0;
    while (at < d.size()) {
        const int precision = d[at] >> 4, slot = d[at] & 15;
        const size_t size = 1 + (precision ? 128 : 64);
        if (precision > 1 || slot > 3 || d.size() - at < size)
            return false;
        m_quant[slot] = true;
        at += size;
    }
    return true;
}

bool Walk::restartInterval(const LVJpegSegmentAt& segment)
{
    std::vector<uint8_t> d;
    if (!m_coded.payload(d, segment.length) || d.size() != 2)
        return false;
    m_restartInterval = d[0] << 8 | d[1];
    return true;
}

// The scan header, held to what libjpeg decodes without a warning: its
// components in frame order, their tables defined and sound, a sequential
// scan of the whole spectrum once per component, a progressive one that
// follows on the bits sent before.
bool Walk::scanHeader(const LVJpegSegmentAt& segment, Scan& s)
{
    std::vector<uint8_t> d;
    ++m_scans; // at most the structure walk's limit
    if (!m_frame || !m_coded.payload(d, segment.length) || d.empty())
        return false;
    s.n = d[0];
    if (s.n < 1 || s.n > int(m_components.size()) || d.size() != size_t(4 + 2 * s.n))
        return false;
    int blocks = 0;
    for (int i = 0; i < s.n; ++i) {
        const int id = d[1 + 2 * i], tables = d[2 + 2 * i];
        int ci = 0;
        while (ci < int(m_components.size()) && m_components[size_t(ci)].id != id)
            ++ci;
        if (ci == int(m_components.size()) || (i > 0 && ci <= s.comps[i - 1]))
            return false;
        s.comps[i] = ci;
        s.dc[i] = tables >> 4;
        s.ac[i] = tables & 15;
        // A lossless scan has no AC table nor quantization.
        if (s.dc[i] > 3 || (!m_lossless && (s.ac[i] > 3 || !m_quant[m_components[size_t(ci)].quant])))
            return false;
        blocks += m_components[size_t(ci)].h * m_components[size_t(ci)].v;
    }
    if (s.n > 1 && blocks > kMaxMcuBlocks)
        return false;
    s.ss = d[1 + 2 * s.n];
    s.se = d[2 + 2 * s.n];
    s.ah = d[3 + 2 * s.n] >> 4;
    s.al = d[3 + 2 * s.n] & 15;
    if (m_lossless) {
        // A predictor, no band of coefficients nor their bits, and a point
        // transform (which leaves the coding of the differences as it is)
        // short of the precision.
        if (s.ss < 1 || s.ss > 7 || s.se != 0 || s.ah != 0 || s.al >= m_precision)
            return false;
        for (int i = 0; i < s.n; ++i) {
            Component& c = m_components[size_t(s.comps[i])];
            if (c.scanned || !derived(true, s.dc[i]).valid)
                return false;
            c.scanned = true;
        }
        return true;
    }
    if (!m_progressive) {
        if (s.ss != 0 || s.se != 63 || s.ah != 0 || s.al != 0)
            return false;
        for (int i = 0; i < s.n; ++i) {
            Component& c = m_components[size_t(s.comps[i])];
            const Huffman &dc = derived(true, s.dc[i]), &ac = derived(false, s.ac[i]);
            if (c.scanned || !dc.valid || !ac.valid)
                return false;
            c.scanned = true;
        }
        return true;
    }
    const bool dcBand = s.ss == 0;
    if (dcBand ? s.se != 0 : (s.ss > s.se || s.se > 63 || s.n != 1))
        return false;
    if ((s.ah != 0 && s.al != s.ah - 1) || s.al > 13)
        return false;
    for (int i = 0; i < s.n; ++i) {
        Component& c = m_components[size_t(s.comps[i])];
        if (!dcBand && c.bits[0] < 0)
            return false;
        for (int k = s.ss; k <= s.se; ++k) {
            // A first scan of each coefficient, then refinements one bit on.
            if (s.ah == 0 ? c.bits[k] >= 0 : c.bits[k] != s.ah)
                return false;
            c.bits[k] = static_cast<signed char>(s.al);
        }
        if (s.ah == 0) {
            const Huffman& t = derived(dcBand, dcBand ? s.dc[i] : s.ac[i]);
            if (!t.valid)
                return false;
            // A value shifted by Al could wrap to zero in 16 bits.
            if (!dcBand && t.maxS + s.al > 16)
                return false;
        } else if (!dcBand && !derived(false, s.ac[i]).valid) {
            return false;
        }
    }
    return true;
}

// After the last block of a scan or an interval, b holding what was read
// past it: the bits left in its last byte must be the encoder's 1-bit
// padding, else the blocks finished inside the coded data (a changed byte
// leaves them so) whatever libjpeg says. Zeros and 0xFF after a padded end,
// up to a marker, are what padding devices and tools write: stray, they
// change no block. Fill with no marker after it, or more of it than padding
// writes, is what a copy cut short leaves in a file of its full size, its
// zeros read as blocks up to the picture's end.
Walk::BlocksEnd Walk::blocksEnd(Bits b)
{
    const int partial = b.count & 7;
    const uint64_t last = partial ? b.acc >> (64 - partial) : 0;
    const bool padded = last == (1ULL << partial) - 1;
    drop(b, partial);
    // The whole bytes read past the blocks, and which are fill.
    uint8_t taken[8];
    int n = 0;
    bool fill = true;
    while (b.count >= 8) {
        const int v = takeBits(b, 8);
        fill = fill && (v == 0 || v == 0xFF);
        taken[n++] = uint8_t(v);
    }
    const bool markerBefore = m_coded.pendingMarker() != 0;
    b.acc = 0;
    b.count = 0;
    m_coded.put(b);
    const long long from = m_coded.position();
    fill = m_coded.onlyFillToMarker() && fill;
    const int marker = m_coded.pendingMarker();
    const bool markerAfter = marker != kEnd && marker != kOdd;
    // The fill ends at the marker's last 0xFF (any before it are fill).
    const long long to = markerAfter ? m_coded.position() - 2 : m_coded.position();
    const long long fillBytes = n + (markerBefore ? 0 : to - from);
    const bool runsOn = fillBytes > 0 && (!markerAfter || fillBytes > kLVJpegMaxFillBytes);
    if (!padded)
        return last == 0 && fill && runsOn ? BlocksEnd::FillRunsOn : BlocksEnd::OffPadding;
    if (!fill)
        return BlocksEnd::OtherBytes;
    if (runsOn)
        return BlocksEnd::FillRunsOn;
    if (m_fill && fillBytes > 0) {
        const long long start = m_coded.startOfBytesBefore(markerBefore ? to : from, taken, n);
        m_fill->push_back({start, to - start});
    }
    return BlocksEnd::Padded;
}

// The scan's data ended before its blocks: libjpeg reads zeros for the rest
// (warning of it only where its data is not held in its buffer). Cut off
// where the stream ends there, damaged where more follows.
R Walk::ranOut() const
{
    const int marker = m_coded.pendingMarker();
    const bool atEnd = marker == kEnd || marker == kOdd || (marker == 0xD9 && m_coded.position() == m_end);
    return failedOr(atEnd ? R::CutOff : R::Damaged);
}

// No code of the table matches the bits: libjpeg takes it as a zero and goes
// on, out of step with the data (warning of it only off its fast path).
// Damage, when all the bits looked at are the data's own.
bool Walk::badCode(const Bits& b)
{
    m_broken = b.count >= 16;
    // Fewer bits than a code's longest before the data's end: it ran out
    // (libjpeg, which reads zeros past it, says so). Codings libjpeg does
    // not decode have no read-through to say it.
    m_codeRanOut = !m_broken && m_coded.pendingMarker() != 0 && !readThrough();
    return false;
}

// A code whose run passes the end of its block or band: damage where its
// bits are the data's own, the data run out where they were read past it.
bool Walk::pastTheEnd(const Bits& b)
{
    m_broken = b.count >= 0;
    return false;
}

// Past the restart marker that must end the interval's data.
bool Walk::restart(Bits& b)
{
    // libjpeg drops every byte left before a restart marker, warning of it.
    switch (blocksEnd(b)) {
    case BlocksEnd::Padded:
        break;
    case BlocksEnd::FillRunsOn:
        m_restartMissing = R::CutOff;
        return false;
    case BlocksEnd::OtherBytes:
    case BlocksEnd::OffPadding:
        m_broken = true;
        return false;
    }
    const int marker = m_coded.nextMarker();
    if (marker != 0xD0 + m_nextRestart) {
        // libjpeg resynchronises on another restart marker, warning of it.
        m_broken = marker >= 0xD0 && marker <= 0xD7;
        // Another marker: the data ends where the next interval's should
        // start. Codings libjpeg does not read have no read-through to say
        // so: cut off where the stream ends there, damaged where more follows.
        if (!m_broken && !readThrough()) {
            const bool atEnd = marker == kEnd || marker == kOdd || (marker == 0xD9 && m_coded.position() == m_end);
            m_restartMissing = atEnd ? R::CutOff : R::Damaged;
        }
        return false;
    }
    m_nextRestart = (m_nextRestart + 1) & 7;
    b = m_coded.take();
    m_eobrun = 0;
    std::fill(std::begin(m_dcPrediction), std::end(m_dcPrediction), 0);
    return true;
}

// Each MCU of the scan, row by row; mcu(bits, row, col) false on trouble.
template <typename Mcu>
R Walk::eachMcu(const Scan& s, long long rows, long long cols, Mcu mcu)
{
    (void)s;
    Bits b = m_coded.take();
    b.acc = 0;
    b.count = 0;
    m_eobrun = 0;
    std::fill(std::begin(m_dcPrediction), std::end(m_dcPrediction), 0);
    long long togo = m_restartInterval;
    m_nextRestart = 0;
    for (long long row = 0; row < rows; ++row) {
        if (m_reader.stopNow())
            return R::Stopped;
        if (b.count < 0)
            return ranOut();
        for (long long col = 0; col < cols; ++col) {
            if (m_restartInterval) {
                if (togo == 0) {
                    if (b.count < 0)
                        return ranOut();
                    Bits moved = b; // the loop's own stays in registers
                    if (!restart(moved))
                        return failedOr(m_broken ? R::Damaged : m_restartMissing);
                    b = moved;
                    togo = m_restartInterval;
                }
                --togo;
            }
            if (!mcu(b, row, col)) {
                if (m_broken)
                    return failedOr(R::Damaged);
                return b.count < 0 || m_codeRanOut ? ranOut() : failedOr(R::Unsure);
            }
        }
    }
    if (b.count < 0)
        return ranOut();
    switch (blocksEnd(b)) {
    case BlocksEnd::Padded:
        return R::Whole;
    case BlocksEnd::OffPadding:
        return failedOr(R::Damaged);
    case BlocksEnd::FillRunsOn:
        return failedOr(R::CutOff);
    case BlocksEnd::OtherBytes:
        break;
    }
    // libjpeg drops what its last read took and warns of the rest. Codings
    // it does not decode have no such read: bytes other than fill after the
    // padded end are bits over, as a changed byte leaves them.
    if (!readThrough())
        return failedOr(R::Damaged);
    m_scanEndLeft = true;
    return failedOr(R::Whole);
}

R Walk::scan(const LVJpegSegmentAt& segment)
{
    Scan s;
    if (!scanHeader(segment, s))
        return failedOr(m_overfullUsed ? R::Damaged : R::Unsure);
    const Component& first = m_components[size_t(s.comps[0])];
    const bool interleaved = s.n > 1;
    ScanPlan plan;
    plan.rows = interleaved ? m_mcusY : first.high;
    plan.cols = interleaved ? m_mcusX : first.wide;
    for (int i = 0; i < s.n; ++i) {
        const Component& c = m_components[size_t(s.comps[i])];
        const int count = interleaved ? c.h * c.v : 1;
        for (int j = 0; j < count; ++j)
            plan.blockScanComp[plan.blocks++] = i;
    }
    R walked;
    if (m_lossless)
        walked = losslessScan(s, plan);
    else if (!m_progressive)
        walked = sequentialScan(s, plan);
    else if (s.ss == 0)
        walked = s.ah == 0 ? dcFirstScan(s, plan) : dcRefineScan(s, plan);
    else
        walked = s.ah == 0 ? acFirstScan(s, plan) : acRefineScan(s, plan);
    if (walked == R::Whole && !endsAt(segment))
        return failedOr(R::Unsure);
    return walked;
}

// After the scan's last block: its data ends where the structure walk found
// its next marker (restarts after the last interval passed over, as libjpeg
// does), with no bytes left over between.
bool Walk::endsAt(const LVJpegSegmentAt& segment)
{
    int marker = m_coded.nextMarker();
    while (marker >= 0xD0 && marker <= 0xD7)
        marker = m_coded.nextMarker();
    if (marker == kEnd)
        return segment.dataEnd == m_end;
    return marker != kOdd && m_coded.position() == segment.dataEnd + 2;
}

// A sequential AC code and the coefficient after it, two look-ups a fill:
// each takes at most 27 bits. False when the entry does not hold the code.
inline bool acStep(const uint32_t* ac, Bits& b, int& k)
{
    const uint32_t e = ac[b.acc >> (64 - kLookBits)];
    const uint64_t before = b.acc;
    b.acc <<= e & 63;
    b.count -= int(e & 63);
    const int from = k;
    k += int((e >> 6) & 127);
    // Two coefficients at once, unless the first ended the block.
    if (from + int((e >> 18) & 127) >= 64) [[unlikely]] {
        b.acc = before << ((e >> 13) & 31);
        b.count += int(e & 63) - int((e >> 13) & 31);
        k = from + int((e >> 18) & 127);
    }
    return e != 0;
}

// One block of a sequential scan; false on trouble.
inline bool Walk::sequentialBlock(const Huffman& dc, const Huffman& acTable, Bits& b)
{
    Coded& coded = m_coded;
    if (!fastFill(b))
        b = coded.fillSlow(b);
    const uint32_t d = dc.sequential[b.acc >> (64 - kLookBits)];
    if (d) {
        drop(b, int(d));
    } else {
        const int size = symbol(dc, b);
        if (size < 0)
            return badCode(b);
        drop(b, size);
    }
    const uint32_t* ac = acTable.sequential;
    int k = 1;
    while (k < 64) {
        // Every time: a test of the count would be a branch the data
        // decides, mispredicted half the time.
        if (!fastFill(b))
            b = coded.fillSlow(b);
        if (acStep(ac, b, k)) {
            if (k < 64 && !acStep(ac, b, k))
                goto slow;
            continue;
        }
    slow:
        need(b, coded);
        const int sym = symbol(acTable, b);
        if (sym < 0)
            return badCode(b);
        const int r = sym >> 4, size = sym & 15;
        drop(b, size);
        k += size ? r + 1 : r == 15 ? 16 : kEndOfBlockAdvance;
        if (!size && r == 15 && k > 64)
            k = 64;
    }
    // A coefficient past 63: libjpeg sets the 63rd instead without a word,
    // no encoder writes it.
    if (k > 64 && k < kEndOfBlockAdvance) [[unlikely]]
        return pastTheEnd(b);
    return true;
}

R Walk::sequentialScan(const Scan& s, const ScanPlan& plan)
{
    const Huffman* dcOf[kMaxMcuBlocks];
    const Huffman* acOf[kMaxMcuBlocks];
    const int blocks = plan.blocks;
    for (int i = 0; i < blocks; ++i) {
        dcOf[i] = &dcTable(s.dc[plan.blockScanComp[i]]);
        acOf[i] = &acTable(s.ac[plan.blockScanComp[i]]);
    }
    return eachMcu(s, plan.rows, plan.cols, [&](Bits& b, long long, long long) {
        for (int i = 0; i < blocks; ++i)
            if (!sequentialBlock(*dcOf[i], *acOf[i], b))
                return false;
        return true;
    });
}

// Lossless: each sample's difference from its prediction, a code and its
// category's bits (none for 16), the samples of an MCU in the order of the
// scan's components; a restart interval counts MCUs.
R Walk::losslessScan(const Scan& s, const ScanPlan& plan)
{
    Coded& coded = m_coded;
    const Huffman* tableOf[kMaxMcuBlocks];
    const int samples = plan.blocks;
    for (int i = 0; i < samples; ++i)
        tableOf[i] = &dcTable(s.dc[plan.blockScanComp[i]]);
    return eachMcu(s, plan.rows, plan.cols, [&](Bits& b, long long, long long) {
        for (int i = 0; i < samples; ++i) {
            need(b, coded);
            const Huffman& t = *tableOf[i];
            const uint32_t e = t.sequential[b.acc >> (64 - kLookBits)];
            if (e) {
                drop(b, int(e));
                continue;
            }
            const int category = symbol(t, b);
            if (category < 0)
                return badCode(b);
            drop(b, category < kMaxLosslessCategory ? category : 0);
        }
        return true;
    });
}

// DC first: each difference added up as libjpeg does, which refuses a sum
// beyond an int.
R Walk::dcFirstScan(const Scan& s, const ScanPlan& plan)
{
    Coded& coded = m_coded;
    const Huffman* dcOf[kMaxMcuBlocks];
    for (int i = 0; i < plan.blocks; ++i)
        dcOf[i] = &dcTable(s.dc[plan.blockScanComp[i]]);
    return eachMcu(s, plan.rows, plan.cols, [&](Bits& b, long long, long long) {
        for (int i = 0; i < plan.blocks; ++i) {
            need(b, coded);
            const int size = symbol(*dcOf[i], b);
            if (size < 0)
                return badCode(b);
            long long diff = 0;
            if (size) {
                const int v = takeBits(b, size);
                diff = v < (1 << (size - 1)) ? v - (1LL << size) + 1 : v;
            }
            long long& prediction = m_dcPrediction[plan.blockScanComp[i]];
            prediction += diff;
            if (prediction > INT_MAX || prediction < INT_MIN)
                return false;
        }
        return true;
    });
}

// DC refinement: a bit a block.
R Walk::dcRefineScan(const Scan& s, const ScanPlan& plan)
{
    Coded& coded = m_coded;
    return eachMcu(s, plan.rows, plan.cols, [&](Bits& b, long long, long long) {
        for (int i = 0; i < plan.blocks; ++i) {
            need(b, coded);
            drop(b, 1);
        }
        return true;
    });
}

// AC first: as decode_mcu_AC_first, noting which coefficients it sets.
R Walk::acFirstScan(const Scan& s, const ScanPlan& plan)
{
    Coded& coded = m_coded;
    const Component& first = m_components[size_t(s.comps[0])];
    uint64_t* const words = m_nonzero.get() + first.words;
    const long long wide = first.wide;
    const Huffman& table = acTable(s.ac[0]);
    const int ss = s.ss, se = s.se;
    return eachMcu(s, plan.rows, plan.cols, [&](Bits& b, long long row, long long col) {
        if (m_eobrun > 0) {
            --m_eobrun;
            return true;
        }
        uint64_t& nonzero = words[row * wide + col];
        for (int k = ss; k <= se;) {
            need(b, coded);
            unsigned e = table.first[b.acc >> (64 - kLookBits)];
            unsigned run, kind;
            if (e) {
                drop(b, int(e & 31));
                run = (e >> 5) & 15;
                kind = e >> 9;
            } else {
                const int sym = symbol(table, b);
                if (sym < 0)
                    return badCode(b);
                run = unsigned(sym) >> 4;
                const int size = sym & 15;
                kind = size ? kCoefficient : run == 15 ? kZeroRun : kEndOfBands;
                if (kind == kCoefficient)
                    drop(b, size);
            }
            if (kind == kCoefficient) {
                k += int(run);
                if (k > se)
                    return pastTheEnd(b); // libjpeg would set one past the band
                nonzero |= 1ULL << k;
                ++k;
            } else if (kind == kZeroRun) {
                k += 16;
            } else {
                m_eobrun = 1u << run;
                if (run)
                    m_eobrun += unsigned(takeBits(b, int(run)));
                --m_eobrun;
                break;
            }
        }
        return true;
    });
}

// One block of an AC refinement before any run of ends of bands: as
// decode_mcu_AC_refine. A correction bit for each coefficient already
// nonzero that it passes, so its runs are counted over the block's word.
// k is left where the block's codes stopped.
inline bool Walk::acRefineCodes(const Huffman& table, int ss, int se, Bits& b, uint64_t& nonzero, int& k)
{
    Coded& coded = m_coded;
    k = ss;
    while (k <= se) {
        need(b, coded);
        const int sym = symbol(table, b);
        if (sym < 0)
            return badCode(b);
        int r = sym >> 4;
        const int size = sym & 15;
        if (size) {
            if (size != 1)
                return false; // libjpeg warns of a bad code
            drop(b, 1);
        } else if (r != 15) {
            m_eobrun = 1u << r;
            if (r)
                m_eobrun += unsigned(takeBits(b, r));
            return true;
        }
        const uint64_t rest = band(k, se);
        uint64_t zeros = ~nonzero & rest;
        for (; r > 0 && zeros; --r)
            zeros &= zeros - 1;
        if (!zeros) {
            // Past the band's end: a new coefficient would land beyond it.
            if (size)
                return pastTheEnd(b);
            dropMany(b, coded, bitsSet(nonzero & rest));
            k = se + 1;
            return true;
        }
        const int target = __builtin_ctzll(zeros);
        dropMany(b, coded, bitsSet(nonzero & rest & ~(~0ULL << target)));
        if (size)
            nonzero |= 1ULL << target;
        k = target + 1;
    }
    return true;
}

R Walk::acRefineScan(const Scan& s, const ScanPlan& plan)
{
    Coded& coded = m_coded;
    const Component& first = m_components[size_t(s.comps[0])];
    uint64_t* const words = m_nonzero.get() + first.words;
    const long long wide = first.wide;
    const Huffman& table = acTable(s.ac[0]);
    const int ss = s.ss, se = s.se;
    return eachMcu(s, plan.rows, plan.cols, [&](Bits& b, long long row, long long col) {
        uint64_t& nonzero = words[row * wide + col];
        int k = ss;
        if (m_eobrun == 0 && !acRefineCodes(table, ss, se, b, nonzero, k))
            return false;
        if (m_eobrun > 0) {
            if (k <= se)
                dropMany(b, coded, bitsSet(nonzero & band(k, se)));
            --m_eobrun;
        }
        return true;
    });
}

} // namespace

LVEntropyWalkResult LVWalkJpegEntropy(LVPictureReader& reader, const LVJpegSegments& segments, bool* onlyScanEndsLeft,
                                      std::vector<LVJpegFillAt>* fill)
{
    if (onlyScanEndsLeft)
        *onlyScanEndsLeft = false;
    if (reader.stopNow())
        return R::Stopped;
    if (!segments.found || segments.list.empty())
        return R::Unsure;
    if (fill)
        fill->clear();
    Walk walk(reader, segments.list.front().at, segments.end, fill);
    const R walked = walk.run(segments.list);
    if (onlyScanEndsLeft)
        *onlyScanEndsLeft = walked == R::Unsure && walk.onlyScanEndsLeft();
    return walked;
}

LVEntropyWalkResult LVWalkJpegEntropy(LVPictureReader& reader, long long at, long long end)
{
    if (reader.stopNow())
        return R::Stopped;
    return LVWalkJpegEntropy(reader, LVJpegSegmentsOf(reader, at, end));
}
