/*
 * Builds whole picture files in memory, then cuts or patches bytes at offsets taken from the JPEG,
 * PNG, WebP and TIFF layouts, and pairs the results with the verdict a test should expect.
 * Encoding goes through Qt's writer, through libjpeg directly where Qt offers no such setting, or
 * through a small GIF writer. The table builders at the end encode one picture per type and pass
 * the bytes to the editing helpers, which return changed copies. Nothing is shared between calls,
 * and files reach the disk only through the last function.
 */
#include "DamagedPictures.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QImageWriter>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace modeltest {

namespace {

// Keeps the low 16 bits and drops the rest, so a 32-bit field takes two calls, low half first, as
// the TIFF writer below does.
void putLe16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// An uncompressed GIF: every pixel a 9-bit literal, a clear code before the
// table would need wider codes.
QByteArray gifOf(const QImage& picture)
{
    QByteArray out("GIF89a");
    putLe16(out, picture.width());
    putLe16(out, picture.height());
    // The flag byte announces a global colour table of 256 entries, so the loop below must write
    // exactly 256 triples, though the cube needs only 216.
    out.append(char(0xF7)).append(char(0)).append(char(0));
    for (int i = 0; i < 256; ++i) {
        // An index is red * 36 + green * 6 + blue with six levels each: 100 gives levels 2, 4, 4
        // and so the colour 102, 204, 204. Entries 216 to 255 repeat white and no pixel uses them.
        const int c = i < 216 ? i : 215;
        out.append(char(c / 36 * 51)).append(char(c / 6 % 6 * 51)).append(char(c % 6 * 51));
    }
    out.append(char(0x2C));
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, picture.width());
    putLe16(out, picture.height());
    out.append(char(0));
    // Eight bits a literal fixes the other codes: 256 clears the table, 257 ends the data, and
    // codes start 9 bits wide.
    out.append(char(8));
    QByteArray codes;
    unsigned long bits = 0;
    int count = 0;
    // Packs codes lowest bit first, as GIF wants. Fewer than 8 bits stay behind after a call, so
    // at most 16 are held at once. The opening 256 gives a zero byte and leaves a single 1 bit
    // waiting.
    auto put = [&](int code) {
        bits |= static_cast<unsigned long>(code) << count;
        count += 9;
        while (count >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    int run = 0;
    put(256);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // A decoder adds a table entry for each literal after the first, from 258 on. After
            // 250 literals it has reached 506, still below 512, where codes would grow to 10 bits
            // and the fixed width here would no longer match.
            if (run == 250) {
                put(256);
                run = 0;
            }
            const QRgb p = picture.pixel(x, y);
            // Adding 25 before dividing by 51 rounds to the nearest level: 25 gives 0, 26 gives 1,
            // 200 gives 4 (shown as 204) and 255 gives 5.
            put((qRed(p) + 25) / 51 * 36 + (qGreen(p) + 25) / 51 * 6 + (qBlue(p) + 25) / 51);
            ++run;
        }
    put(257);
    if (count > 0)
        codes.append(char(bits & 0xFF));
    // GIF data travels in blocks of at most 255 bytes, each after its length: 600 bytes become
    // 255, 255 and 90. The zero length written after the loop ends the list.
    for (int at = 0; at < codes.size(); at += 255) {
        const int n = std::min(255, int(codes.size()) - at);
        out.append(char(n));
        out.append(codes.mid(at, n));
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

// The casts to uchar matter where char is signed: a byte of 0x80 or more would otherwise spread
// its sign over the higher bytes. The caller makes sure that four bytes are there.
quint32 be32(const QByteArray& b, int at)
{
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8)
        | uchar(b[at + 3]);
}

// Overwrites in place, so the four bytes must exist already; a caller adding a field at the end
// appends room for it first.
void setBe32(QByteArray& b, int at, quint32 v)
{
    b[at] = char(v >> 24);
    b[at + 1] = char(v >> 16);
    b[at + 2] = char(v >> 8);
    b[at + 3] = char(v);
}

// Where each chunk of a PNG starts.
std::vector<int> pngChunks(const QByteArray& png)
{
    std::vector<int> at;
    // Past the 8-byte signature a chunk is length, type, data and checksum, 12 bytes besides its
    // data. The bound keeps the length field readable, but the last chunk listed may still run
    // past the end of a cut file.
    for (int pos = 8; pos + 12 <= png.size(); pos += 12 + int(be32(png, pos)))
        at.push_back(pos);
    return at;
}

} // namespace

// The order of the libjpeg calls matters: defaults, colour space, sampling, then the scan script,
// since the earlier ones reset or determine what the later ones build on. Where settings overlap
// the later one wins: sampling over chroma, script over scanPerComponentBand, and that over the
// edited standard script. The standard error handler ends the process, so a script libjpeg refuses
// does not come back as an empty result.
QByteArray encodeJpegWith(const QImage& picture, const JpegCoding& coding)
{
    QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (coding.cmyk) {
        // RGB32 serves only as a buffer of four bytes a pixel here; its channel meaning is
        // ignored, and libjpeg reads the bytes in memory order.
        QImage cmyk(picture.size(), QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // Stored inverted, 255 means no ink. The fourth byte drops by a quarter of the
                // smallest channel: (200, 100, 40) gives 255 - 10 = 245, and white gives 192.
                const QColor c = picture.pixelColor(x, y);
                // Inverted ink with a little black, the bytes packed C, M, Y, K.
                const int k = 255 - std::min({c.red(), c.green(), c.blue()}) / 4;
                reinterpret_cast<uchar*>(cmyk.scanLine(y))[4 * x] = uchar(c.red());
                reinterpret_cast<uchar*>(cmyk.scanLine(y))[4 * x + 1] = uchar(c.green());
                reinterpret_cast<uchar*>(cmyk.scanLine(y))[4 * x + 2] = uchar(c.blue());
                reinterpret_cast<uchar*>(cmyk.scanLine(y))[4 * x + 3] = uchar(k);
            }
        rgb = cmyk;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    // Starting from a null pointer and size 0 makes libjpeg allocate the output buffer and grow it
    // as needed. Destroying the compressor does not release it, so it is freed here once the bytes
    // are copied.
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = coding.cmyk ? 4 : 3;
    cinfo.in_color_space = coding.cmyk ? JCS_CMYK : JCS_RGB;
    // Reads the input colour space set above and overwrites the other parameters, so every choice
    // of coding has to follow it.
    jpeg_set_defaults(&cinfo);
    if (coding.cmyk)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // The defaults sample brightness 2 x 2 against 1 x 1 for colour, which is 4:2:0. Lowering only
    // the brightness factors changes the ratio: 2 x 1 is 4:2:2, and Full, which passes through
    // both steps, ends at 1 x 1.
    if (coding.chroma == JpegCoding::Chroma::Grey)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    else if (coding.chroma != JpegCoding::Chroma::Quarter)
        cinfo.comp_info[0].v_samp_factor = 1;
    if (coding.chroma == JpegCoding::Chroma::Full)
        cinfo.comp_info[0].h_samp_factor = 1;
    // The first entry switches the whole override on. 0x22 splits into 2 across and 2 down, 0x12
    // into 1 across and 2 down.
    for (int i = 0; i < 3 && coding.sampling[0]; ++i) {
        cinfo.comp_info[i].h_samp_factor = coding.sampling[i] >> 4;
        cinfo.comp_info[i].v_samp_factor = coding.sampling[i] & 15;
    }
    cinfo.arith_code = coding.arithmetic ? TRUE : FALSE;
    cinfo.optimize_coding = coding.optimize ? TRUE : FALSE;
    // When restart_in_rows is above 0, libjpeg works out the interval from it at the start and
    // replaces the one given in MCUs.
    cinfo.restart_in_rows = coding.restartRows;
    cinfo.restart_interval = JDIMENSION(coding.restartMcus);
    // The standard script, then edited as a scan script given to cjpeg would.
    std::vector<jpeg_scan_info> script;
    // The standard script depends on the colour space and component count, so both are settled by
    // now. It is copied because libjpeg's own is const; the vector is declared outside this block
    // because cinfo points into it until compression finishes.
    if (coding.progressive) {
        jpeg_simple_progression(&cinfo);
        script.assign(cinfo.scan_info, cinfo.scan_info + cinfo.num_scans);
        if (!coding.lastRefinement)
            script.pop_back();
        // Picks the scans of AC coefficients that belong to colour: the shared DC scan starts with
        // component 0 and Ss 0. With a limit of 20, a scan of 1 to 63 becomes 1 to 20 and the
        // higher coefficients are never sent; the default 63 changes nothing.
        for (jpeg_scan_info& scan : script)
            if (scan.component_index[0] != 0 && scan.Ss > 0)
                scan.Se = std::min(scan.Se, coding.chromaLastCoefficient);
        if (coding.scanPerComponentBand) {
            script.clear();
            // Band 0 is coefficient 0 alone and band 1 is 1 to 63, so three components give six
            // scans, the DC ones first as progressive JPEG requires.
            for (int band = 0; band < 2; ++band)
                for (int c = 0; c < cinfo.num_components; ++c)
                    script.push_back(jpeg_scan_info{1, {c, 0, 0, 0}, band, band ? 63 : 0, 0, 0});
        }
        if (!coding.script.empty()) {
            script.clear();
            // The bit mask becomes libjpeg's list of indexes: components 5 gives indexes 0 and 2
            // and a count of 2. Bits beyond the frame's components are ignored.
            for (const JpegCoding::Scan& given : coding.script) {
                jpeg_scan_info scan{0, {0, 0, 0, 0}, given.ss, given.se, given.ah, given.al};
                for (int c = 0; c < cinfo.num_components; ++c)
                    if (given.components & (1 << c))
                        scan.component_index[scan.comps_in_scan++] = c;
                script.push_back(scan);
            }
        }
        cinfo.scan_info = script.data();
        cinfo.num_scans = int(script.size());
    }
    // One sequential scan per component, as some encoders write them.
    jpeg_scan_info perComponent[4];
    // Scans covering 0 to 63 make the file sequential, as libjpeg judges that from the script.
    // This comes last, so it would also replace a progressive script. The array has room for the
    // four components of YCCK.
    if (coding.scanPerComponent) {
        for (int c = 0; c < cinfo.num_components; ++c)
            perComponent[c] = jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0};
        cinfo.scan_info = perComponent;
        cinfo.num_scans = cinfo.num_components;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are fetched one at a time because QImage pads its lines to four bytes. The cast is
        // needed as libjpeg's row type is not const, though it only reads here.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    std::free(data);
    return bytes;
}

// Stops on the 0xFF directly before the marker code: in FF FF D9 that is the second one, as the
// first counts as fill. The mask 0xF8 matches D0 to D7, the restart markers. Without a marker it
// stops at the last byte.
int scanDataEnd(const QByteArray& jpeg, int at)
{
    while (at + 1 < jpeg.size()
           && !(uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) != 0 && uchar(jpeg[at + 1]) != 0xFF
                && (uchar(jpeg[at + 1]) & 0xF8) != 0xD0))
        ++at;
    return at;
}

// The cut falls in the coded data only if the headers fill less than half the file, so the picture
// must not be tiny.
QByteArray cutWithEndMarker(const QByteArray& jpeg)
{
    return jpeg.left(jpeg.size() / 2) + QByteArray("\xFF\xD9", 2);
}

QByteArray endMarkerInScan(const QByteArray& jpeg)
{
    // Coded data follows each 0xFF of its own with a stuffed zero, so a search for this pair finds
    // no match inside it.
    const int scan = int(jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2)));
    if (scan < 0)
        return {};
    // The length field counts its own two bytes but not the marker: with three components it is
    // 12, and the data starts 14 bytes after the marker.
    const int data = scan + 2 + ((uchar(jpeg[scan + 2]) << 8) | uchar(jpeg[scan + 3]));
    // Not after a 0xFF, which would make the marker a stuffed byte's.
    int at = data + (int(jpeg.size()) - 2 - data) / 2;
    // The bound keeps both overwritten bytes ahead of the file's real end marker, which stays in
    // place along with the rest of the data.
    while (at < jpeg.size() - 4 && uchar(jpeg[at - 1]) == 0xFF)
        ++at;
    QByteArray damaged = jpeg;
    damaged[at] = char(0xFF);
    damaged[at + 1] = char(0xD9);
    return damaged;
}

QByteArray claimingJpeg(int width, int height, bool progressive)
{
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(qRgb(90, 140, 200));
    QByteArray bytes = encodePicture(small, progressive ? "jpeg-progressive" : "jpeg");
    // The frame header's marker differs by coding: C2 for progressive, C0 for baseline. An
    // encoding that failed has neither and gives an empty result.
    const int sof = int(bytes.indexOf(progressive ? QByteArray("\xFF\xC2", 2) : QByteArray("\xFF\xC0", 2)));
    if (sof < 0)
        return {};
    // After the marker come two bytes of length and one of precision, then height before width, 16
    // bits each: a height of 3000 is written as 0B B8. The coded data still covers only 64 x 48.
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

QByteArray manyScanJpeg(int side, int scans)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(qRgb(90, 120, 150));
    JpegCoding coding;
    coding.progressive = true;
    QByteArray jpeg = encodeJpegWith(small, coding);
    // The frame made side x side: its scans now hold data for only a corner.
    const int sof = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    for (int at : {sof + 5, sof + 7}) {
        jpeg[at] = char(side >> 8);
        jpeg[at + 1] = char(side & 0xFF);
    }
    // The first scan's header again and again, each scan empty; no end marker.
    jpeg.chop(2);
    // This is the first scan header, whatever the variable's name says. In the standard script it
    // covers three components, so the header is 14 bytes and 1000 scans add 14000 bytes. Each copy
    // is followed at once by the next marker, which leaves its scan without data.
    const int last = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    const int length = (uchar(jpeg[last + 2]) << 8) | uchar(jpeg[last + 3]);
    const QByteArray header = jpeg.mid(last, 2 + length);
    for (int i = 0; i < scans; ++i)
        jpeg += header;
    return jpeg;
}

QByteArray jpegInTiff(const QByteArray& jpeg, QSize size)
{
    // Little-endian: header, the strip, then the directory and its values.
    QByteArray out("II*\0", 4);
    const int stripAt = 8;
    // TIFF wants the directory at an even offset: a strip of 1001 bytes gets one byte of padding,
    // and the directory starts at 8 + 1002 = 1010.
    const int ifdAt = stripAt + int(jpeg.size() + (jpeg.size() & 1));
    putLe16(out, 0); // the directory's offset, set below
    putLe16(out, 0);
    out += jpeg;
    if (jpeg.size() & 1)
        out.append(char(0));
    out[4] = char(ifdAt & 0xFF);
    out[5] = char((ifdAt >> 8) & 0xFF);
    out[6] = char((ifdAt >> 16) & 0xFF);
    out[7] = char((ifdAt >> 24) & 0xFF);
    struct Entry {
        int tag, type;
        unsigned value;
    };
    // The directory takes 2 bytes of count, ten entries of 12 and 4 bytes of next offset, 126 in
    // all, and the sample depths follow it. A new entry means changing the ten here and in the
    // count written below.
    const int bitsAt = ifdAt + 2 + 10 * 12 + 4;
    // Tags must rise, as TIFF requires. Rows per strip equals the height, which makes the picture
    // a single strip; compression 7 is JPEG and photometric 6 is YCbCr.
    const Entry entries[] = {
        {256, 4, unsigned(size.width())}, {257, 4, unsigned(size.height())}, {258, 3, 0}, {259, 3, 7}, {262, 3, 6},
        {273, 4, unsigned(stripAt)}, {277, 3, 3}, {278, 4, unsigned(size.height())}, {279, 4, unsigned(jpeg.size())},
        {284, 3, 1},
    };
    putLe16(out, 10);
    for (const Entry& e : entries) {
        putLe16(out, e.tag);
        putLe16(out, e.type);
        // Three 16-bit depths do not fit the entry's 4-byte value field, so tag 258 holds their
        // offset instead. Other 16-bit values go in the low half, which comes first in
        // little-endian order.
        const unsigned count = e.tag == 258 ? 3 : 1;
        const unsigned value = e.tag == 258 ? unsigned(bitsAt) : e.value;
        putLe16(out, int(count & 0xFFFF));
        putLe16(out, int(count >> 16));
        putLe16(out, int(value & 0xFFFF));
        putLe16(out, int(value >> 16));
    }
    putLe16(out, 0);
    putLe16(out, 0);
    for (int i = 0; i < 3; ++i)
        putLe16(out, 8);
    return out;
}

// The channels wrap at 256 and depend only on position, so the same size gives the same picture:
// pixel (10, 3) is 73, 15, 27.
QImage detailedPicture(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255));
    return picture;
}

QByteArray encodePicture(const QImage& picture, const std::string& type)
{
    // Qt has no GIF writer, so this type leaves before QImageWriter is involved.
    if (type == "gif")
        return gifOf(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool progressive = type == "jpeg-progressive";
    QImageWriter writer(&buffer, progressive ? "jpeg" : QByteArray::fromStdString(type));
    writer.setProgressiveScanWrite(progressive);
    if (type == "jpeg" || progressive)
        writer.setQuality(90);
    if (!writer.write(picture))
        return {};
    return bytes;
}

std::vector<DamagedPicture> damagedPictures(const QImage& picture)
{
    std::vector<DamagedPicture> out;
    const QByteArray jpeg = encodePicture(picture, "jpeg");
    const QByteArray progressive = encodePicture(picture, "jpeg-progressive");
    const QByteArray png = encodePicture(picture, "png");
    const QByteArray webp = encodePicture(picture, "webp");
    const QByteArray tiff = encodePicture(picture, "tiff");
    const QByteArray gif = encodePicture(picture, "gif");
    const QByteArray bmp = encodePicture(picture, "bmp");
    auto half = [](const QByteArray& b) { return b.left(b.size() / 2); };

    out.push_back({"whole.jpg", jpeg, true, false});
    out.push_back({"cut.jpg", half(jpeg), false, false});
    out.push_back({"cut-late.jpg", jpeg.left(jpeg.size() * 9 / 10), false, false});
    out.push_back({"no-end-marker.jpg", jpeg.left(jpeg.size() - 2), true, false});
    out.push_back({"trailing-data.jpg", jpeg + QByteArray(5000, '\x42'), true, false});
    out.push_back({"whole-progressive.jpg", progressive, true, false});
    out.push_back({"cut-progressive.jpg", half(progressive), false, false});
    out.push_back({"no-end-marker-progressive.jpg", progressive.left(progressive.size() - 2), true, false});
    // Ends between two scans: every block has data, but not all its bits.
    const int lastScan = progressive.lastIndexOf(QByteArray("\xFF\xDA", 2));
    out.push_back({"scans-missing-progressive.jpg", progressive.left(lastScan), false, false});
    // Coded data that ends early at an end marker: the decoder warns of a
    // premature end and shows grey after it.
    out.push_back({"cut-end-marker-appended.jpg", cutWithEndMarker(jpeg), false, false});
    out.push_back({"cut-end-marker-appended-progressive.jpg", cutWithEndMarker(progressive), false, false});
    // Counted as damaged, not merely cut: coded bytes were overwritten and the rest of the data
    // still follows the marker.
    out.push_back({"end-marker-in-scan.jpg", endMarkerInScan(jpeg), false, true});
    out.push_back({"end-marker-in-last-scan-progressive.jpg", endMarkerInScan(progressive), false, true});

    // What libjpeg shows whole or not, as the check must see it too.
    {
        const int dqt = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
        const QByteArray stray = jpeg.left(dqt) + QByteArray("\xFF\x00", 2) + jpeg.mid(dqt);
        out.push_back({"stray-ff00.jpg", stray, true, false});
        out.push_back({"stray-ff00-no-end-marker.jpg", stray.left(stray.size() - 2), true, false});
        JpegCoding perComponent;
        perComponent.scanPerComponent = true;
        const QByteArray scans = encodeJpegWith(picture, perComponent);
        out.push_back({"scan-per-component.jpg", scans, true, false});
        out.push_back({"scan-per-component-no-end-marker.jpg", scans.left(scans.size() - 2), true, false});
        // Ends between the first component's scan and the next: grey, not whole.
        const int second = scans.indexOf(QByteArray("\xFF\xDA", 2), scans.indexOf(QByteArray("\xFF\xDA", 2)) + 2);
        out.push_back({"cut-between-component-scans.jpg", scans.left(second), false, false});
        JpegCoding arithmetic;
        arithmetic.arithmetic = true;
        const QByteArray arith = encodeJpegWith(picture, arithmetic);
        out.push_back({"whole-arithmetic.jpg", arith, true, false});
        // Arithmetic data shows no end of its own: its decoder's warning decides.
        out.push_back({"cut-arithmetic.jpg", half(arith), false, true});
        arithmetic.restartRows = 1;
        const QByteArray restarts = encodeJpegWith(picture, arithmetic);
        out.push_back({"cut-arithmetic-restarts.jpg", half(restarts), false, true});
    }

    // Progressive scripts that never send some coefficients' last bits, or
    // some coefficients at all: whole, as their decoders show them; cut in a
    // scan with the end marker appended, cut off still.
    {
        JpegCoding noRefinement;
        noRefinement.progressive = true;
        noRefinement.lastRefinement = false;
        const QByteArray coarse = encodeJpegWith(picture, noRefinement);
        out.push_back({"progressive-without-last-refinement.jpg", coarse, true, false});
        out.push_back({"cut-end-marker-appended-without-last-refinement.jpg", cutWithEndMarker(coarse), false, false});
        JpegCoding chroma;
        chroma.progressive = true;
        chroma.chromaLastCoefficient = 20;
        const QByteArray chroma20 = encodeJpegWith(picture, chroma);
        out.push_back({"progressive-chroma-to-coefficient-20.jpg", chroma20, true, false});
        out.push_back({"end-marker-in-last-scan-chroma-to-coefficient-20.jpg", endMarkerInScan(chroma20), false, true});
    }
    // A plain picture in an arithmetic-coded scan per component: a few
    // hundred bytes, far fewer than a bit a block, which only Huffman codes
    // must spend.
    {
        // The size is passed on with the row because it differs from the table's picture. With
        // 4:2:0 sampling it has 12288 + 2 * 3072 = 18432 blocks, so a bit for each would already
        // take 2304 bytes.
        const QSize plainSize(1024, 768);
        QImage plain(plainSize, QImage::Format_RGB32);
        plain.fill(qRgb(70, 130, 180));
        JpegCoding arithmetic;
        arithmetic.arithmetic = true;
        arithmetic.scanPerComponent = true;
        out.push_back({"plain-arithmetic-scan-per-component.jpg", encodeJpegWith(plain, arithmetic), true, false,
                       plainSize});
    }

    out.push_back({"whole.png", png, true, false});
    out.push_back({"cut.png", half(png), false, false});
    // The closing IEND chunk has no data and so is exactly 12 bytes long.
    out.push_back({"no-end-chunk.png", png.left(png.size() - 12), true, false});
    // Ends after a whole chunk whose compressed data stops half way.
    {
        // The loop runs on without a break, so idat ends up at the last data chunk and any earlier
        // ones stay intact.
        const std::vector<int> chunks = pngChunks(png);
        int idat = -1;
        for (int at : chunks)
            if (png.mid(at + 4, 4) == "IDAT")
                idat = at;
        QByteArray shortened = png.left(idat + 8);
        const int length = int(be32(png, idat)) / 2;
        shortened.append(png.mid(idat + 8, length));
        setBe32(shortened, idat, quint32(length));
        // A PNG checksum covers type and data but not the length, hence the start at idat + 4.
        // With it recomputed the chunk itself is valid, and only the compressed stream inside is
        // unfinished. For 1000 bytes of data, 500 are kept and the checksum lands at idat + 508.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(shortened.constData() + idat + 4), uInt(length + 4)));
        shortened.append(4, '\0');
        setBe32(shortened, idat + 8 + length, crc);
        out.push_back({"data-cut-at-a-chunk.png", shortened, false, false});
        QByteArray flipped = png;
        // Flips one bit and leaves the stored checksum alone, so the two no longer agree while the
        // file keeps its length and structure.
        flipped[idat + 8 + int(be32(png, idat)) / 2] = char(flipped[idat + 8 + int(be32(png, idat)) / 2] ^ 0x10);
        out.push_back({"bad-checksum.png", flipped, false, true});
    }
    out.push_back({"whole-webp.jpg", webp, true, false});
    out.push_back({"cut-webp.jpg", half(webp), false, false});
    out.push_back({"whole.tif", tiff, true, false});
    out.push_back({"cut.tif", half(tiff), false, false});
    out.push_back({"whole.gif", gif, true, false});
    out.push_back({"cut.gif", half(gif), false, false});
    out.push_back({"no-trailer.gif", gif.left(gif.size() - 1), true, false});
    out.push_back({"whole.bmp", bmp, true, false});
    out.push_back({"cut.bmp", half(bmp), false, false});
    // Four bytes a pixel is at least one padded row at 24 or 32 bits, so the extra byte cuts into
    // the row before it.
    out.push_back({"row-short.bmp", bmp.left(bmp.size() - picture.width() * 4 - 1), false, false});
    return out;
}

std::vector<DamagedPicture> fallbackPictures()
{
    const QImage picture = detailedPicture(56, 126);
    std::vector<DamagedPicture> out;
    QByteArray jpeg = encodePicture(picture, "jpeg");
    // A DC table's first symbol: 0x20 is no valid size class, which libjpeg
    // refuses (the check calls it damaged) and FFmpeg decodes garbled.
    const int table = int(jpeg.indexOf("\xFF\xC4"));
    // Marker, length and table id take 5 bytes and the 16 code counts follow, so the first symbol
    // is at offset 21. A high half of 0 in the id byte means a DC table.
    if (table > 0 && table + 5 + 16 < jpeg.size() && (jpeg[table + 4] & 0xF0) == 0) {
        jpeg[table + 5 + 16] = char(0x20);
        out.push_back({"huffman-changed.jpg", jpeg, false, true});
    }
    const QByteArray webp = encodePicture(picture, "webp");
    // Lossy: RIFF header, "VP8 " chunk header, frame tag, start code, then
    // the 14-bit width and height.
    if (webp.size() > 40 && webp.mid(12, 4) == "VP8 " && webp.mid(23, 3) == "\x9d\x01\x2a") {
        // The offsets add up: 12 bytes of RIFF header, 8 of chunk header, 3 of frame tag and 3 of
        // start code put the width at 26, the height at 28 and compressed data from 30. Both 56
        // and 98 fit the low byte, so one byte changes the width.
        QByteArray wider = webp;
        wider[26] = char(98);
        out.push_back({"wider-webp.jpg", wider, false, false});
        QByteArray garbled = webp;
        garbled[30] = char(garbled[30] ^ 0x5A);
        out.push_back({"garbled-webp.jpg", garbled, false, true});
    }
    return out;
}

std::string writeBytes(const std::string& folder, const std::string& name, const QByteArray& bytes)
{
    const std::string path = folder + "/" + name;
    // The conversion goes by length, so zero bytes inside the picture data are kept.
    zido::test::writeFile(path, bytes.toStdString());
    return path;
}

} // namespace modeltest
