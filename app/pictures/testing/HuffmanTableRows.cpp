/*
 * Builds JPEGs that differ only in one added Huffman table and records how libjpeg reads each. dht
 * turns code counts into a table segment, withTable puts it into a copy of one shared encoded
 * picture, and libjpegRead gives the verdict. A later DHT for the same class and slot replaces an
 * earlier one, so the place of insertion decides which definition is in force at the scan.
 */
#include "HuffmanTableRows.h"

#include "DamagedPictures.h"

#include <array>

namespace modeltest {

namespace {

// Code counts for lengths 1 to 16.
using Counts = std::array<int, 16>;

// Overfull at length 1: both one-bit codes, the second all ones.
Counts overfullAt1() { Counts c{}; c[0] = 2; return c; }
// One one-bit code, then 200 of 8 bits where 128 are left.
Counts overfullAt8() { Counts c{}; c[0] = 1; c[7] = 200; return c; }
// A code of each length to 15, then two of 16 bits where one is left.
Counts overfullAt16()
{
    Counts c{};
    for (int l = 0; l < 15; ++l)
        c[size_t(l)] = 1;
    // Lengths 1 to 15 leave two 16-bit patterns. Taking both uses the all-ones code, which JPEG
    // reserves, so this table is over by a single code.
    c[15] = 2;
    return c;
}
// 255 codes of one bit.
Counts oneBit255() { Counts c{}; c[0] = 255; return c; }

// A DHT segment defining one table: class 0 (DC) or 1 (AC), slot 0..3.
QByteArray dht(int cls, int slot, const Counts& counts)
{
    QByteArray body;
    body.append(char(cls << 4 | slot));
    int n = 0;
    for (int c : counts) {
        body.append(char(c));
        n += c;
    }
    // AC values pair a zero run with a size from 1 to 10: i = 17 gives run 1 and size 8, so 0x18.
    // Sizes in range leave libjpeg no cause to refuse a table over its values.
    for (int i = 0; i < n; ++i)
        body.append(char(cls ? (i % 16) << 4 | (1 + i % 10) : i % 12)); // DC sizes stay at most 11
    QByteArray segment("\xFF\xC4", 2);
    // The length counts its own two bytes but not the marker. With 255 codes it is 1 + 16 + 255 +
    // 2 = 274, or 0x0112, so the high byte matters.
    segment.append(char((body.size() + 2) >> 8));
    segment.append(char((body.size() + 2) & 0xFF));
    return segment + body;
}

enum class Where { BeforeTheScan, AfterSoiRedefinedLater };

QByteArray withTable(const QByteArray& jpeg, const QByteArray& segment, Where where)
{
    QByteArray out = jpeg;
    // Offset 2 is just past SOI, ahead of the picture's own tables, which then redefine the slot.
    out.insert(where == Where::BeforeTheScan ? int(jpeg.indexOf("\xFF\xDA")) : 2, segment);
    return out;
}

struct Spec {
    const char* name;
    const char* file;
    int cls;
    int slot;
    Counts counts;
    Where where;
    // Set by hand, so it must agree with slot and where: slots 0 and 1 count as used, 2 and 3 as
    // unused, and the replaced rows are false although their slots are 0 and 1.
    bool used;
};

} // namespace

std::vector<HuffmanTableRow> huffmanTableRows()
{
    const QByteArray jpeg =
        encodeJpegWith(detailedPicture(kHuffmanRowSize.width(), kHuffmanRowSize.height()), JpegCoding{});
    const Where before = Where::BeforeTheScan;
    const Spec specs[] = {
        {"DC overfull at 1, used", "dc-overfull-1-used.jpg", 0, 0, overfullAt1(), before, true},
        {"DC overfull at 8, used", "dc-overfull-8-used.jpg", 0, 0, overfullAt8(), before, true},
        {"DC overfull at 16, used", "dc-overfull-16-used.jpg", 0, 1, overfullAt16(), before, true},
        {"DC 255 one-bit codes, used", "dc-255-one-bit-used.jpg", 0, 0, oneBit255(), before, true},
        {"AC overfull at 1, used", "ac-overfull-1-used.jpg", 1, 0, overfullAt1(), before, true},
        {"AC overfull at 8, used", "ac-overfull-8-used.jpg", 1, 1, overfullAt8(), before, true},
        {"AC overfull at 16, used", "ac-overfull-16-used.jpg", 1, 0, overfullAt16(), before, true},
        {"AC 255 one-bit codes, used", "ac-255-one-bit-used.jpg", 1, 0, oneBit255(), before, true},
        {"DC overfull at 1, unused slot", "dc-overfull-1-unused.jpg", 0, 3, overfullAt1(), before, false},
        {"DC overfull at 8, unused slot", "dc-overfull-8-unused.jpg", 0, 2, overfullAt8(), before, false},
        {"DC overfull at 16, unused slot", "dc-overfull-16-unused.jpg", 0, 3, overfullAt16(), before, false},
        {"DC 255 one-bit codes, unused slot", "dc-255-one-bit-unused.jpg", 0, 3, oneBit255(), before, false},
        {"AC overfull at 1, unused slot", "ac-overfull-1-unused.jpg", 1, 2, overfullAt1(), before, false},
        {"AC overfull at 8, unused slot", "ac-overfull-8-unused.jpg", 1, 3, overfullAt8(), before, false},
        {"AC overfull at 16, unused slot", "ac-overfull-16-unused.jpg", 1, 3, overfullAt16(), before, false},
        {"AC 255 one-bit codes, unused slot", "ac-255-one-bit-unused.jpg", 1, 2, oneBit255(), before, false},
        {"DC 255 one-bit codes, replaced before its scan", "dc-255-one-bit-replaced.jpg", 0, 0, oneBit255(),
         Where::AfterSoiRedefinedLater, false},
        {"AC overfull at 8, replaced before its scan", "ac-overfull-8-replaced.jpg", 1, 1, overfullAt8(),
         Where::AfterSoiRedefinedLater, false},
    };
    std::vector<HuffmanTableRow> rows;
    for (const Spec& s : specs) {
        QByteArray bytes = withTable(jpeg, dht(s.cls, s.slot, s.counts), s.where);
        // Has to come before the next line, which moves bytes into the row.
        LibjpegRead libjpeg = libjpegRead(bytes);
        rows.push_back({s.name, s.file, std::move(bytes), s.used, std::move(libjpeg)});
    }
    return rows;
}

} // namespace modeltest
