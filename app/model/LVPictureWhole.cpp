#include "LVPictureWhole.h"

#include "OVCoreLib/OVPictureLimits.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>
#include <zlib.h>

namespace {

using W = LVPictureWholeness;

// Bytes of a file through one window of it, read with pread: random access
// without holding the file. A file found shorter than it was at open is cut
// where its data ended.
class Reader {
public:
    Reader(int fd, long long size, const std::atomic<bool>* stop)
        : m_fd(fd)
        , m_size(size)
        , m_stop(stop)
        , m_buffer(kWindow)
    {
    }

    long long size() const { return m_size; }
    bool failed() const { return m_error; }
    bool stopped() const { return m_stopped; }

    // The byte at pos; -1 past the end, on an error or when stopped.
    int byteAt(long long pos)
    {
        if (!cover(pos))
            return -1;
        return m_buffer[size_t(pos - m_start)];
    }

    // n bytes at pos into out; false when they are not all there.
    bool read(long long pos, void* out, size_t n)
    {
        auto* dst = static_cast<unsigned char*>(out);
        while (n > 0) {
            if (!cover(pos))
                return false;
            const size_t at = size_t(pos - m_start);
            const size_t take = std::min(n, m_length - at);
            std::memcpy(dst, m_buffer.data() + at, take);
            dst += take;
            pos += static_cast<long long>(take);
            n -= take;
        }
        return true;
    }

    unsigned be16(long long pos, bool* ok)
    {
        unsigned char b[2];
        *ok = *ok && read(pos, b, 2);
        return *ok ? (unsigned(b[0]) << 8) | b[1] : 0;
    }
    unsigned le16(long long pos, bool* ok)
    {
        unsigned char b[2];
        *ok = *ok && read(pos, b, 2);
        return *ok ? (unsigned(b[1]) << 8) | b[0] : 0;
    }
    unsigned long be32(long long pos, bool* ok)
    {
        unsigned char b[4];
        *ok = *ok && read(pos, b, 4);
        return *ok ? (static_cast<unsigned long>(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3] : 0;
    }
    unsigned long le32(long long pos, bool* ok)
    {
        unsigned char b[4];
        *ok = *ok && read(pos, b, 4);
        return *ok ? (static_cast<unsigned long>(b[3]) << 24) | (unsigned(b[2]) << 16) | (unsigned(b[1]) << 8) | b[0] : 0;
    }

    // The first 0xFF at or after pos and before end; -1 when there is none.
    long long findFF(long long pos, long long end)
    {
        end = std::min(end, m_size);
        while (pos < end) {
            if (!cover(pos))
                return -1;
            const size_t at = size_t(pos - m_start);
            const size_t span = size_t(std::min<long long>(static_cast<long long>(m_length - at), end - pos));
            const void* hit = std::memchr(m_buffer.data() + at, 0xFF, span);
            if (hit)
                return m_start + (static_cast<const unsigned char*>(hit) - m_buffer.data());
            pos += static_cast<long long>(span);
        }
        return -1;
    }

    // Hands [pos, pos + n) to eat piece by piece; false when it is not all there.
    template <typename Eat>
    bool each(long long pos, long long n, Eat eat)
    {
        while (n > 0) {
            if (!cover(pos))
                return false;
            const size_t at = size_t(pos - m_start);
            const size_t take = size_t(std::min<long long>(static_cast<long long>(m_length - at), n));
            eat(m_buffer.data() + at, take);
            pos += static_cast<long long>(take);
            n -= static_cast<long long>(take);
        }
        return true;
    }

private:
    static constexpr size_t kWindow = 256 * 1024;

    bool cover(long long pos)
    {
        if (pos >= m_start && pos < m_start + static_cast<long long>(m_length))
            return true;
        if (pos < 0 || pos >= m_size || m_error || m_stopped)
            return false;
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            m_stopped = true;
            return false;
        }
        m_start = pos;
        m_length = 0;
        const size_t want = size_t(std::min<long long>(static_cast<long long>(kWindow), m_size - pos));
        while (m_length < want) {
            const ssize_t got = ::pread(m_fd, m_buffer.data() + m_length, want - m_length,
                                        static_cast<off_t>(pos + static_cast<long long>(m_length)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                m_error = true;
                return false;
            }
            if (got == 0) {
                // Shrunk since it was opened: it now ends here.
                m_size = pos + static_cast<long long>(m_length);
                break;
            }
            m_length += size_t(got);
        }
        return m_length > 0;
    }

    int m_fd;
    long long m_size;
    const std::atomic<bool>* m_stop;
    std::vector<unsigned char> m_buffer;
    long long m_start = 0;
    size_t m_length = 0;
    bool m_error = false;
    bool m_stopped = false;
};

// What a walk that could not go on says: the reader's reason, else `why`.
W endOf(const Reader& r, W why)
{
    if (r.stopped())
        return W::Stopped;
    if (r.failed())
        return W::Unreadable;
    return why;
}

// Metadata a picture may carry besides its coded data (profiles, EXIF,
// previews before the picture): more than this is no picture's.
constexpr long long kMaxSideBytes = 64LL * 1024 * 1024;

// ---- JPEG ------------------------------------------------------------------

// The most one scan can code for one 8 x 8 block: every coefficient with its
// longest code and magnitude, every byte stuffed, a restart marker per block.
constexpr long long kMaxScanBytesPerBlock = 520;

struct JpegComponent {
    int id = -1;
    long long blocks = 0;
};

// The coded data of a JPEG without its end marker, read to its end: whole
// when every block got its data (and, progressive, every coefficient all its
// bits) before the file ended.
struct JpegSource {
    jpeg_source_mgr pub;
    Reader* reader;
    long long pos;
    JOCTET buffer[64 * 1024];
    JOCTET eoi[2];
};

struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool ranOut = false;
};

void jpegInit(j_decompress_ptr) {}
void jpegTerm(j_decompress_ptr) {}

boolean jpegFill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    const long long left = src->reader->size() - src->pos;
    const size_t n = left > 0 ? size_t(std::min<long long>(left, static_cast<long long>(sizeof src->buffer))) : 0;
    if (n > 0 && src->reader->read(src->pos, src->buffer, n)) {
        src->pos += static_cast<long long>(n);
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = n;
        return TRUE;
    }
    if (src->reader->stopped() || src->reader->failed())
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    // The end: the marker the file lacks, given quietly; data still wanted
    // after it shows as the decoder's "premature end" warning.
    src->eoi[0] = 0xFF;
    src->eoi[1] = JPEG_EOI;
    src->pub.next_input_byte = src->eoi;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void jpegSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0)
        return;
    if (static_cast<size_t>(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    src->pos += count - static_cast<long>(src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
    jpegFill(cinfo);
}

void jpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER)
        errors->ranOut = true;
}

void jpegQuiet(j_common_ptr) {}

W jpegCodedDataEnds(Reader& reader)
{
    // Kept off the stack of the setjmp frame: nothing here changes after it.
    auto errors = std::make_unique<JpegErrors>();
    auto source = std::make_unique<JpegSource>();
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = jpegError;
    errors->pub.emit_message = jpegMessage;
    errors->pub.output_message = jpegQuiet;
    jpeg_create_decompress(&cinfo);
    // Coefficients of the largest picture accepted, three full components.
    cinfo.mem->max_memory_to_use = static_cast<long>(kOVMaxPicturePixels * 3 * 2 + 64 * 1024 * 1024);
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(&cinfo);
        // Coding this decoder does not take: the picture's own decoder decides.
        return endOf(reader, W::Unchecked);
    }
    source->reader = &reader;
    source->pos = 0;
    source->pub.init_source = jpegInit;
    source->pub.fill_input_buffer = jpegFill;
    source->pub.skip_input_data = jpegSkip;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = jpegTerm;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    cinfo.src = &source->pub;
    jpeg_read_header(&cinfo, TRUE);
    // Entropy decoding only: the coefficients, no pixels.
    jpeg_read_coefficients(&cinfo);
    bool whole = !errors->ranOut;
    if (whole && cinfo.progressive_mode && cinfo.coef_bits) {
        for (int c = 0; c < cinfo.num_components && whole; ++c)
            for (int k = 0; k < DCTSIZE2 && whole; ++k)
                whole = cinfo.coef_bits[c][k] == 0;
    }
    jpeg_destroy_decompress(&cinfo);
    return whole ? W::Whole : W::CutOff;
}

// A JPEG whose file ended after coded data without its end marker.
void jpegWithoutEnd(Reader& r, LVPictureFileCheck& out)
{
    if (r.stopped() || r.failed()) {
        out.state = endOf(r, W::Unreadable);
        return;
    }
    // Too large to be shown at all: its loader refuses it by its size.
    if (static_cast<long long>(out.declared.width()) * out.declared.height() > kOVMaxPicturePixels) {
        out.state = W::Unchecked;
        return;
    }
    out.state = jpegCodedDataEnds(r);
    out.structureChecked = out.state == W::Whole;
}

LVPictureFileCheck walkJpeg(Reader& r)
{
    LVPictureFileCheck out;
    out.format = "jpeg";
    std::vector<JpegComponent> components;
    bool frame = false, sawScan = false;
    long long side = 0; // bytes outside the coded data
    long long pos = 2;
    for (;;) {
        const int b = r.byteAt(pos);
        if (b < 0) {
            // Ended without its end marker: whole only when the coded data
            // is complete.
            if (!sawScan)
                out.state = endOf(r, W::CutOff);
            else
                jpegWithoutEnd(r, out);
            return out;
        }
        if (b != 0xFF) {
            // Stray bytes between segments: the decoder skips to the next
            // marker, and so does this walk, within the side budget.
            const long long next = r.findFF(pos, pos + kMaxSideBytes - side);
            if (next < 0) {
                if (r.size() - pos > kMaxSideBytes - side)
                    out.state = W::Damaged;
                else if (!sawScan)
                    out.state = endOf(r, W::CutOff);
                else
                    jpegWithoutEnd(r, out);
                return out;
            }
            side += next - pos;
            pos = next;
            continue;
        }
        const int marker = r.byteAt(pos + 1);
        if (marker < 0) {
            out.state = endOf(r, W::CutOff);
            return out;
        }
        if (marker == 0xFF) {
            if (++side > kMaxSideBytes) {
                out.state = W::Damaged;
                return out;
            }
            ++pos;
            continue;
        }
        if (marker == 0xD9) {
            out.state = frame && sawScan ? W::Whole : W::Damaged;
            out.structureChecked = out.state == W::Whole;
            return out;
        }
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        bool ok = true;
        const long long length = r.be16(pos + 2, &ok);
        if (!ok) {
            out.state = endOf(r, W::CutOff);
            return out;
        }
        if (length < 2) {
            out.state = W::Damaged;
            return out;
        }
        const long long end = pos + 2 + length;
        if (end > r.size()) {
            out.state = endOf(r, W::CutOff);
            return out;
        }
        side += length + 2;
        if (side > kMaxSideBytes) {
            out.state = W::Damaged;
            return out;
        }
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            const int count = r.byteAt(pos + 9);
            const unsigned height = r.be16(pos + 5, &ok), width = r.be16(pos + 7, &ok);
            if (!ok || frame || count < 1 || count > 4 || length < 8 + 3 * count || width == 0 || height == 0) {
                out.state = endOf(r, W::Damaged);
                return out;
            }
            int hMax = 1, vMax = 1;
            std::vector<int> sampling;
            for (int i = 0; i < count; ++i) {
                const int s = r.byteAt(pos + 11 + 3 * i);
                const int h = s >> 4, v = s & 15;
                if (s < 0 || h < 1 || h > 4 || v < 1 || v > 4) {
                    out.state = endOf(r, W::Damaged);
                    return out;
                }
                hMax = std::max(hMax, h);
                vMax = std::max(vMax, v);
                sampling.push_back(s);
            }
            const long long mcuX = (width + 8LL * hMax - 1) / (8LL * hMax);
            const long long mcuY = (height + 8LL * vMax - 1) / (8LL * vMax);
            for (int i = 0; i < count; ++i)
                components.push_back({r.byteAt(pos + 10 + 3 * i), mcuX * (sampling[size_t(i)] >> 4) * mcuY * (sampling[size_t(i)] & 15)});
            out.declared = QSize(int(width), int(height));
            frame = true;
        }
        if (marker != 0xDA) {
            pos = end;
            continue;
        }
        // A scan: its coded data runs to the next marker that is neither a
        // stuffed byte nor a restart, and can be no longer than its blocks allow.
        const int count = r.byteAt(pos + 4);
        if (!frame || count < 1 || count > 4 || length < 6 + 2 * count) {
            out.state = endOf(r, W::Damaged);
            return out;
        }
        long long blocks = 0;
        for (int i = 0; i < count; ++i) {
            const int id = r.byteAt(pos + 5 + 2 * i);
            bool known = false;
            for (const JpegComponent& c : components)
                if (c.id == id) {
                    blocks += c.blocks;
                    known = true;
                }
            if (!known) {
                out.state = endOf(r, W::Damaged);
                return out;
            }
        }
        sawScan = true;
        side -= length + 2;
        const long long limit = end + blocks * kMaxScanBytesPerBlock + 4096;
        pos = end;
        for (;;) {
            const long long ff = r.findFF(pos, limit);
            if (ff < 0) {
                if (!r.stopped() && !r.failed() && limit < r.size())
                    out.state = W::Damaged; // longer than any coding of its blocks
                else
                    jpegWithoutEnd(r, out);
                return out;
            }
            const int next = r.byteAt(ff + 1);
            if (next < 0) {
                jpegWithoutEnd(r, out);
                return out;
            }
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos = ff + 2;
                continue;
            }
            if (next == 0xFF) {
                pos = ff + 1;
                continue;
            }
            pos = ff;
            break;
        }
    }
}

// ---- PNG -------------------------------------------------------------------

bool pngLetters(const unsigned char* t)
{
    for (int i = 0; i < 4; ++i)
        if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z')))
            return false;
    return true;
}

// The bytes the rows of a PNG of that header inflate to, with some room for
// the interlaced passes' filter bytes.
long long pngRawBytes(unsigned long w, unsigned long h, int depth, int colour)
{
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const long long rowBytes = (static_cast<long long>(w) * channels * depth + 7) / 8;
    return static_cast<long long>(h) * (rowBytes + 1) + 7LL * static_cast<long long>(h) + 64;
}

// The PNG's image data (its IDAT chunks, walked again) inflated to their
// end: whole when the compressed stream ends before the file does.
W pngStreamEnds(Reader& r, long long raw)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return W::Damaged;
    std::vector<unsigned char> sink(64 * 1024);
    long long produced = 0;
    int status = Z_OK;
    bool ok = true;
    long long pos = 8;
    while (status == Z_OK && pos + 12 <= r.size()) {
        const long long length = static_cast<long long>(r.be32(pos, &ok));
        unsigned char type[4];
        ok = ok && r.read(pos + 4, type, 4);
        if (!ok || pos + 12 + length > r.size())
            break;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            r.each(pos + 8, length, [&](const unsigned char* data, size_t n) {
                z.next_in = const_cast<Bytef*>(data);
                z.avail_in = uInt(n);
                while (status == Z_OK && z.avail_in > 0 && produced <= raw) {
                    z.next_out = sink.data();
                    z.avail_out = uInt(sink.size());
                    status = inflate(&z, Z_NO_FLUSH);
                    produced += static_cast<long long>(sink.size() - z.avail_out);
                    if (status == Z_BUF_ERROR) {
                        status = Z_OK; // no progress: more input needed
                        break;
                    }
                }
            });
        }
        pos += 12 + length;
    }
    inflateEnd(&z);
    if (r.stopped() || r.failed())
        return endOf(r, W::Unreadable);
    if (produced > raw || (status != Z_OK && status != Z_STREAM_END))
        return W::Damaged;
    return status == Z_STREAM_END ? W::Whole : W::CutOff;
}

LVPictureFileCheck walkPng(Reader& r)
{
    LVPictureFileCheck out;
    out.format = "png";
    bool ok = true;
    long long pos = 8, image = 0, side = 0, raw = 0;
    bool header = false;
    for (;;) {
        if (pos == r.size()) {
            // Ended after a whole chunk, its IEND missing: whole when the
            // image data's compressed stream is complete.
            out.state = image > 0 ? pngStreamEnds(r, raw) : W::CutOff;
            out.structureChecked = out.state == W::Whole;
            return out;
        }
        if (r.size() - pos < 12) {
            out.state = W::CutOff;
            return out;
        }
        const long long length = static_cast<long long>(r.be32(pos, &ok));
        unsigned char type[4];
        ok = ok && r.read(pos + 4, type, 4);
        if (!ok) {
            out.state = endOf(r, W::CutOff);
            return out;
        }
        if (length > 0x7FFFFFFFLL || !pngLetters(type) || (!header && std::memcmp(type, "IHDR", 4) != 0)) {
            out.state = W::Damaged;
            return out;
        }
        if (pos + 12 + length > r.size()) {
            out.state = endOf(r, W::CutOff);
            return out;
        }
        const bool idat = std::memcmp(type, "IDAT", 4) == 0;
        if (std::memcmp(type, "IHDR", 4) == 0 && !header) {
            unsigned char h[13];
            if (length != 13 || !r.read(pos + 8, h, 13)) {
                out.state = endOf(r, W::Damaged);
                return out;
            }
            const unsigned long w = (static_cast<unsigned long>(h[0]) << 24) | (unsigned(h[1]) << 16) | (unsigned(h[2]) << 8) | h[3];
            const unsigned long hh = (static_cast<unsigned long>(h[4]) << 24) | (unsigned(h[5]) << 16) | (unsigned(h[6]) << 8) | h[7];
            if (w == 0 || hh == 0 || w > 0x7FFFFFFFUL || hh > 0x7FFFFFFFUL || h[8] == 0 || h[8] > 16) {
                out.state = W::Damaged;
                return out;
            }
            // Too large to be shown at all: its loader refuses it by its size.
            if (static_cast<unsigned long long>(w) * hh > 4ULL * kOVMaxPicturePixels) {
                out.state = W::Unchecked;
                return out;
            }
            raw = pngRawBytes(w, hh, h[8], h[9]);
            out.declared = QSize(int(std::min<unsigned long>(w, 0x7FFFFFFF)), int(std::min<unsigned long>(hh, 0x7FFFFFFF)));
            header = true;
        }
        // Deflate's stored blocks grow data by 5 bytes in 65535.
        if (idat ? (image += length) > raw + raw / 1000 + 65536 : (side += length + 12) > kMaxSideBytes) {
            out.state = W::Damaged;
            return out;
        }
        // Critical chunks (an upper-case first letter) must match their
        // checksum, as the decoder demands; others it drops quietly.
        if (type[0] < 'a') {
            uLong crc = crc32(0L, type, 4);
            if (!r.each(pos + 8, length, [&](const unsigned char* d, size_t n) { crc = crc32(crc, d, uInt(n)); })) {
                out.state = endOf(r, W::CutOff);
                return out;
            }
            const unsigned long stored = r.be32(pos + 8 + length, &ok);
            if (!ok) {
                out.state = endOf(r, W::CutOff);
                return out;
            }
            if (stored != (crc & 0xFFFFFFFFUL)) {
                out.state = W::Damaged;
                return out;
            }
        }
        if (std::memcmp(type, "IEND", 4) == 0) {
            out.state = image > 0 ? W::Whole : W::Damaged;
            out.structureChecked = out.state == W::Whole;
            return out;
        }
        pos += 12 + length;
    }
}

// ---- GIF -------------------------------------------------------------------

// Past a chain of sub-blocks at pos (sizes, then a 0); -1 when the file ends
// first, -2 when the chain runs past limit.
long long gifSkipBlocks(Reader& r, long long pos, long long limit)
{
    for (;;) {
        const int n = r.byteAt(pos);
        if (n < 0)
            return -1;
        pos += 1 + n;
        if (n == 0)
            return pos;
        if (pos > r.size())
            return -1;
        if (pos > limit)
            return -2;
    }
}

LVPictureFileCheck walkGif(Reader& r)
{
    LVPictureFileCheck out;
    out.format = "gif";
    bool ok = true;
    const unsigned w = r.le16(6, &ok), h = r.le16(8, &ok);
    const int flags = r.byteAt(10);
    if (!ok || flags < 0) {
        out.state = endOf(r, W::CutOff);
        return out;
    }
    out.declared = QSize(int(w), int(h));
    long long pos = 13 + ((flags & 0x80) ? 3LL << ((flags & 7) + 1) : 0);
    // Only the first picture is shown: the walk ends after it, so an
    // animation's trailer, or its frames after the first, are not needed.
    for (;;) {
        const int b = r.byteAt(pos);
        if (b < 0) {
            out.state = endOf(r, W::CutOff);
            return out;
        }
        if (b == 0x3B) {
            out.state = W::Damaged; // no picture
            return out;
        }
        if (b == 0x21) {
            pos = r.byteAt(pos + 1) < 0 ? -1 : gifSkipBlocks(r, pos + 2, kMaxSideBytes);
        } else if (b == 0x2C) {
            const long long at = pos;
            const int local = r.byteAt(at + 9);
            const long long iw = r.le16(at + 5, &ok), ih = r.le16(at + 7, &ok);
            if (local < 0 || !ok) {
                out.state = endOf(r, W::CutOff);
                return out;
            }
            pos = at + 10 + ((local & 0x80) ? 3LL << ((local & 7) + 1) : 0);
            const int codeSize = r.byteAt(pos);
            if (codeSize < 0) {
                out.state = endOf(r, W::CutOff);
                return out;
            }
            if (codeSize < 1 || codeSize > 11) {
                out.state = W::Damaged;
                return out;
            }
            // LZW codes of at most 12 bits a pixel, in blocks of 255 bytes.
            const long long limit = pos + 2 * iw * ih + 65536;
            pos = gifSkipBlocks(r, pos + 1, limit);
            if (pos >= 0) {
                // Only the trailer may be missing after it.
                out.state = W::Whole;
                return out;
            }
        } else {
            out.state = W::Damaged;
            return out;
        }
        if (pos < 0) {
            out.state = pos == -2 ? W::Damaged : endOf(r, W::CutOff);
            return out;
        }
    }
}

// ---- BMP -------------------------------------------------------------------

LVPictureFileCheck walkBmp(Reader& r)
{
    LVPictureFileCheck out;
    out.format = "bmp";
    bool ok = true;
    const long long offset = static_cast<long long>(r.le32(10, &ok));
    const unsigned long info = r.le32(14, &ok);
    if (!ok) {
        out.state = endOf(r, W::CutOff);
        return out;
    }
    long long width = 0, height = 0;
    unsigned bits = 0;
    unsigned long compression = 0;
    if (info == 12) {
        width = r.le16(18, &ok);
        height = r.le16(20, &ok);
        bits = r.le16(24, &ok);
    } else if (info >= 40) {
        width = static_cast<int32_t>(r.le32(18, &ok));
        height = static_cast<int32_t>(r.le32(22, &ok));
        bits = r.le16(28, &ok);
        compression = r.le32(30, &ok);
    } else {
        out.state = W::Unchecked;
        return out;
    }
    if (!ok) {
        out.state = endOf(r, W::CutOff);
        return out;
    }
    const long long rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0) {
        out.state = W::Damaged;
        return out;
    }
    out.declared = QSize(int(std::min<long long>(width, 0x7FFFFFFF)), int(std::min<long long>(rows, 0x7FFFFFFF)));
    if (width * rows > 4 * kOVMaxPicturePixels) {
        out.state = W::Unchecked; // its loader refuses it by its size
        return out;
    }
    if ((compression == 0 || compression == 3 || compression == 6)
        && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        // Rows padded to four bytes; the last row's padding may be left out.
        const long long stride = (width * bits + 31) / 32 * 4;
        const long long need = offset + (rows - 1) * stride + (width * bits + 7) / 8;
        out.state = r.size() >= need ? W::Whole : W::CutOff;
        return out;
    }
    if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) {
        // Run-length rows, walked to their end-of-picture code or last row.
        const long long perByte = compression == 1 ? 1 : 2;
        long long pos = offset, x = 0, y = 0;
        const long long limit = offset + 2 * (width + 2) * rows + 4 * rows + 1024;
        while (y < rows) {
            if (pos > limit) {
                out.state = W::Damaged;
                return out;
            }
            const int count = r.byteAt(pos), code = r.byteAt(pos + 1);
            if (count < 0 || code < 0) {
                out.state = endOf(r, W::CutOff);
                return out;
            }
            pos += 2;
            if (count > 0) {
                x += count;
            } else if (code == 0) {
                x = 0;
                ++y;
            } else if (code == 1) {
                break;
            } else if (code == 2) {
                const int dx = r.byteAt(pos), dy = r.byteAt(pos + 1);
                if (dx < 0 || dy < 0) {
                    out.state = endOf(r, W::CutOff);
                    return out;
                }
                x += dx;
                y += dy;
                pos += 2;
            } else {
                const long long bytes = (code + perByte - 1) / perByte;
                pos += (bytes + 1) / 2 * 2;
                x += code;
                if (pos > r.size()) {
                    out.state = W::CutOff;
                    return out;
                }
            }
        }
        out.state = W::Whole;
        return out;
    }
    out.state = W::Unchecked;
    return out;
}

// ---- TIFF ------------------------------------------------------------------

LVPictureFileCheck walkTiff(Reader& r, bool little)
{
    LVPictureFileCheck out;
    out.format = "tiff";
    bool ok = true;
    auto u16 = [&](long long at) { return little ? r.le16(at, &ok) : r.be16(at, &ok); };
    auto u32 = [&](long long at) { return little ? r.le32(at, &ok) : r.be32(at, &ok); };
    const long long ifd = static_cast<long long>(u32(4));
    const unsigned entries = ok ? u16(ifd) : 0;
    if (!ok) {
        out.state = endOf(r, W::CutOff);
        return out;
    }
    if (entries == 0 || entries > 4096) {
        out.state = W::Damaged;
        return out;
    }
    struct Array {
        unsigned type = 0;
        unsigned long count = 0;
        long long at = 0; // where the values are
    };
    Array offsets, counts;
    unsigned long width = 0, height = 0;
    for (unsigned i = 0; i < entries; ++i) {
        const long long e = ifd + 2 + 12LL * i;
        const unsigned tag = u16(e), type = u16(e + 2);
        const unsigned long count = u32(e + 4);
        if (!ok) {
            out.state = endOf(r, W::CutOff);
            return out;
        }
        const unsigned size = type == 3 ? 2 : type == 4 ? 4 : 0;
        Array a{type, count, size * count <= 4 ? e + 8 : static_cast<long long>(u32(e + 8))};
        if ((tag == 256 || tag == 257) && size)
            (tag == 256 ? width : height) = type == 3 ? u16(e + 8) : u32(e + 8);
        if ((tag == 273 || tag == 324) && size)
            offsets = a;
        if ((tag == 279 || tag == 325) && size)
            counts = a;
    }
    out.declared = QSize(int(std::min<unsigned long>(width, 0x7FFFFFFF)), int(std::min<unsigned long>(height, 0x7FFFFFFF)));
    if (!ok || offsets.count == 0 || counts.count != offsets.count || offsets.count > (1UL << 22)) {
        out.state = ok ? W::Unchecked : endOf(r, W::CutOff);
        return out;
    }
    auto values = [&](const Array& a, std::vector<unsigned long>* v) {
        const unsigned size = a.type == 3 ? 2 : 4;
        std::vector<unsigned char> bytes(size_t(a.count) * size);
        if (!r.read(a.at, bytes.data(), bytes.size()))
            return false;
        v->resize(a.count);
        for (size_t i = 0; i < a.count; ++i) {
            const unsigned char* b = bytes.data() + i * size;
            (*v)[i] = size == 2 ? (little ? b[0] | (b[1] << 8) : (b[0] << 8) | b[1])
                                : (little ? (static_cast<unsigned long>(b[3]) << 24) | (unsigned(b[2]) << 16) | (unsigned(b[1]) << 8) | b[0]
                                          : (static_cast<unsigned long>(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3]);
        }
        return true;
    };
    std::vector<unsigned long> where, bytes;
    if (!values(offsets, &where) || !values(counts, &bytes)) {
        out.state = endOf(r, W::CutOff);
        return out;
    }
    for (size_t i = 0; i < where.size(); ++i)
        if (static_cast<long long>(where[i]) + static_cast<long long>(bytes[i]) > r.size()) {
            out.state = W::CutOff;
            return out;
        }
    out.state = W::Whole;
    return out;
}

// ---- WebP ------------------------------------------------------------------

LVPictureFileCheck walkWebp(Reader& r)
{
    LVPictureFileCheck out;
    out.format = "webp";
    bool ok = true;
    const long long end = 8 + static_cast<long long>(r.le32(4, &ok));
    if (!ok || end > r.size()) {
        out.state = endOf(r, W::CutOff);
        return out;
    }
    // Its chunks must lie inside the declared size.
    long long pos = 12;
    while (pos + 8 <= end) {
        const long long length = static_cast<long long>(r.le32(pos + 4, &ok));
        if (!ok) {
            out.state = endOf(r, W::CutOff);
            return out;
        }
        pos += 8 + length + (length & 1);
        if (pos > end + 1) {
            out.state = W::Damaged;
            return out;
        }
    }
    out.state = pos == 12 ? W::Damaged : W::Whole;
    return out;
}

std::mutex g_onceMutex;
struct Remembered {
    long long size;
    long long mtimeNs;
    LVPictureFileCheck check;
};
std::unordered_map<std::string, Remembered>* g_once = new std::unordered_map<std::string, Remembered>;

} // namespace

LVPictureFileCheck LVCheckPictureFile(const char* path, const std::atomic<bool>* stop)
{
    LVPictureFileCheck out;
    if (!path || !*path) {
        out.state = W::Unreadable;
        return out;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.state = W::Unreadable;
        return out;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.state = W::Unreadable;
        return out;
    }
    Reader r(fd, st.st_size, stop);
    unsigned char head[12] = {};
    const bool enough = r.read(0, head, sizeof head);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!enough && (r.failed() || r.stopped()))
        out.state = endOf(r, W::Unreadable);
    else if (r.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8)
        out = walkJpeg(r);
    else if (enough && std::memcmp(head, kPng, 8) == 0)
        out = walkPng(r);
    else if (enough && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        out = walkWebp(r);
    else if (r.size() >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        out = walkGif(r);
    else if (r.size() >= 2 && head[0] == 'B' && head[1] == 'M')
        out = walkBmp(r);
    else if (r.size() >= 8 && std::memcmp(head, "II*\0", 4) == 0)
        out = walkTiff(r, true);
    else if (r.size() >= 8 && std::memcmp(head, "MM\0*", 4) == 0)
        out = walkTiff(r, false);
    ::close(fd);
    return out;
}

LVPictureFileCheck LVCheckPictureFileOnce(const char* path)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
        return LVCheckPictureFile(path);
    const long long size = st.st_size;
    const long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    {
        std::lock_guard<std::mutex> lock(g_onceMutex);
        auto it = g_once->find(path);
        if (it != g_once->end() && it->second.size == size && it->second.mtimeNs == mtime)
            return it->second.check;
    }
    const LVPictureFileCheck check = LVCheckPictureFile(path);
    // An I/O error may pass; only what the structure says is kept.
    if (check.state != W::Unreadable && check.state != W::Stopped) {
        std::lock_guard<std::mutex> lock(g_onceMutex);
        (*g_once)[path] = Remembered{size, mtime, check};
    }
    return check;
}

const char* LVPictureWholenessText(LVPictureWholeness state)
{
    switch (state) {
    case W::Whole: return "whole";
    case W::CutOff: return "cut off (the file ends before the picture does)";
    case W::Damaged: return "damaged";
    case W::Unreadable: return "unreadable";
    case W::Unchecked: return "not checked";
    case W::Stopped: return "not checked (stopped)";
    }
    return "";
}
