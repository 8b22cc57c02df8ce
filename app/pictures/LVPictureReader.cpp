/*
 * Serves reads at any position of a picture file from one buffered window, and walks the marker
 * segments of a JPEG head already in memory. A read asks cover() for its position; outside the
 * window, refill() loads a new one through m_source, which wraps either pread or a QIODevice. An
 * error or a seen stop is permanent and blocks later refills, so a caller can make several reads
 * and then ask failed() or stopped() why they ended.
 */
#include "LVPictureReader.h"

#include <cerrno>

#include <unistd.h>

// The descriptor is neither closed here nor moved, since pread leaves its offset alone; it must
// stay open while the reader is used.
LVPictureReader::LVPictureReader(int fd, long long size, const std::atomic<bool>* stop)
    : m_source([fd](long long pos, unsigned char* out, size_t n) -> long long {
        for (;;) {
            const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(pos));
            if (got < 0 && errno == EINTR)
                continue;
            return got;
        }
    })
    , m_size(size)
    , m_stop(stop)
    , m_buffer(size_t(std::clamp<long long>(size, 0, static_cast<long long>(kWindow))))
{
}

LVPictureReader::LVPictureReader(QIODevice* device, const std::atomic<bool>* stop)
    : m_size(0)
    , m_stop(stop)
{
    if (!device || !device->isOpen() || device->isSequential()) {
        // The size is still 0 here, so later reads fail in refill() without calling the empty
        // m_source.
        m_error = true;
        return;
    }
    const qint64 origin = device->pos();
    m_size = std::max<qint64>(0, device->size() - origin);
    m_buffer.resize(size_t(std::min<long long>(m_size, static_cast<long long>(kWindow))));
    // Positions count from where the device stood at construction. Each fetch puts the device back
    // where it was, so its owner can go on using it between reads.
    m_source = [device, origin](long long pos, unsigned char* out, size_t n) -> long long {
        const qint64 back = device->pos();
        if (!device->seek(origin + pos))
            return -1;
        const qint64 got = device->read(reinterpret_cast<char*>(out), static_cast<qint64>(n));
        device->seek(back);
        return got;
    };
}

bool LVPictureReader::stopNow()
{
    // Relaxed order is enough because no other data is passed along with the flag.
    if (!m_stopped && m_stop && m_stop->load(std::memory_order_relaxed))
        m_stopped = true;
    return m_stopped;
}

bool LVPictureReader::refill(long long pos)
{
    if (pos < 0 || pos >= m_size || m_error || stopNow())
        return false;
    m_start = pos;
    m_length = 0;
    // Fits the buffer, which was sized to the smaller of the window and the size at open; m_size
    // only shrinks after that.
    const size_t want = size_t(std::min<long long>(static_cast<long long>(kWindow), m_size - pos));
    while (m_length < want) {
        const long long got = m_source(pos + static_cast<long long>(m_length), m_buffer.data() + m_length, want - m_length);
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

// A read may cross windows: four bytes with one left in the window take that one, then refill for
// three. On false, out may be partly written.
bool LVPictureReader::read(long long pos, void* out, size_t n)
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

// Start with *ok true and test it after a run of reads: once false it stays so, and later calls
// return 0 without reading.
unsigned LVPictureReader::be16(long long pos, bool* ok)
{
    unsigned char b[2];
    *ok = *ok && read(pos, b, 2);
    return *ok ? (unsigned(b[0]) << 8) | b[1] : 0;
}

unsigned LVPictureReader::le16(long long pos, bool* ok)
{
    unsigned char b[2];
    *ok = *ok && read(pos, b, 2);
    return *ok ? (unsigned(b[1]) << 8) | b[0] : 0;
}

unsigned long LVPictureReader::be32(long long pos, bool* ok)
{
    unsigned char b[4];
    *ok = *ok && read(pos, b, 4);
    // The top byte is widened before the shift, as 0x80 or more moved up 24 bits would overflow an
    // int.
    return *ok ? (static_cast<unsigned long>(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3] : 0;
}

unsigned long LVPictureReader::le32(long long pos, bool* ok)
{
    unsigned char b[4];
    *ok = *ok && read(pos, b, 4);
    return *ok ? (static_cast<unsigned long>(b[3]) << 24) | (unsigned(b[2]) << 16) | (unsigned(b[1]) << 8) | b[0] : 0;
}

// An error or a stop also gives -1, so ask failed() and stopped() before taking it as not found.
long long LVPictureReader::findFF(long long pos, long long end)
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

bool LVWalkJpegHead(const unsigned char* d, size_t n, const std::function<bool(const LVJpegSegment&)>& each)
{
    size_t at = 2;
    while (at + 2 <= n) {
        // libjpeg looks for the next marker: anything but 0xFF before it, fill
        // bytes, and a stuffed FF 00 between segments are skipped.
        if (d[at] != 0xFF || d[at + 1] == 0xFF) {
            // Moves one byte at a time, so in FF FF E1 the second FF is paired with E1.
            ++at;
            continue;
        }
        const unsigned marker = d[at + 1];
        if (marker == 0xDA || marker == 0xD9)
            return true;
        // These markers stand alone; reading a length after them would take the next marker's
        // bytes for it.
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 4 > n)
            return false;
        const size_t length = (size_t(d[at + 2]) << 8) | d[at + 3];
        if (length < 2)
            return true; // broken: nothing further to read
        LVJpegSegment s;
        s.marker = marker;
        s.data = d + at + 4;
        // The length counts its own two bytes: at 2 with length 16, the payload is 14 bytes from 6
        // and the next marker is at 20.
        s.whole = at + 2 + length <= n;
        s.length = s.whole ? length - 2 : n - at - 4;
        if (!each(s))
            return true;
        if (!s.whole)
            return false;
        at += 2 + length;
    }
    return false;
}
