#pragma once
// Bytes of a picture file through one window of it, for the walkers that read
// a picture's structure (its segments, chunks, strips): random access without
// holding or mapping the file. A file found shorter than it was at open is cut
// where its data ended; a raised stop flag ends every read from the next
// refill on, and stopNow() lets a walker see it between its pieces. Not
// shared between threads.
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

class LVPictureReader {
public:
    // size bytes of the open file fd, read with pread.
    LVPictureReader(int fd, long long size, const std::atomic<bool>* stop = nullptr);
    // A random-access device from its current position to its end; the
    // device's position is left where it was.
    explicit LVPictureReader(QIODevice* device, const std::atomic<bool>* stop = nullptr);

    long long size() const { return m_size; }
    bool failed() const { return m_error; }
    bool stopped() const { return m_stopped; }
    // True, and stopped() from then on, once the stop flag is raised.
    bool stopNow();

    // The byte at pos; -1 past the end, on an error or when stopped.
    int byteAt(long long pos)
    {
        if (!cover(pos))
            return -1;
        return m_buffer[size_t(pos - m_start)];
    }

    // n bytes at pos into out; false when they are not all there.
    bool read(long long pos, void* out, size_t n);

    unsigned be16(long long pos, bool* ok);
    unsigned le16(long long pos, bool* ok);
    unsigned long be32(long long pos, bool* ok);
    unsigned long le32(long long pos, bool* ok);

    // The first 0xFF at or after pos and before end; -1 when there is none.
    long long findFF(long long pos, long long end);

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
        return refill(pos);
    }
    bool refill(long long pos);

    // Reads up to n bytes at pos: the count, 0 at the end, -1 on an error.
    std::function<long long(long long pos, unsigned char* out, size_t n)> m_source;
    long long m_size;
    const std::atomic<bool>* m_stop;
    std::vector<unsigned char> m_buffer;
    long long m_start = 0;
    size_t m_length = 0;
    bool m_error = false;
    bool m_stopped = false;
};

// One marker segment of a JPEG's head (before its first scan), in bytes held
// in memory: its marker and its payload after the length field. whole is
// false when the bytes end inside the payload (data then holds what there is).
struct LVJpegSegment {
    unsigned marker = 0;
    const unsigned char* data = nullptr;
    size_t length = 0;
    bool whole = false;
};

// Calls each(segment) for the head's segments in order, as libjpeg reads them
// (fill bytes and stray bytes between segments skipped), until each returns
// false, the first scan, the end marker or the end of the bytes. False when
// the bytes ended first (a segment, maybe, in part): the head goes on.
bool LVWalkJpegHead(const unsigned char* d, size_t n, const std::function<bool(const LVJpegSegment&)>& each);
