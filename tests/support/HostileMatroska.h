/*
 * Builds a whole Matroska file as a string in memory. Payloads are joined first and wrapped
 * afterwards, from the innermost element outwards, because an element's size stands before its
 * content. Cluster times and durations go in as given, unsorted and unchecked.
 */
#pragma once
// Matroska files whose times can be anything the format holds, for tests of
// hostile input: 8 kHz mono 16-bit PCM written byte by byte.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zido::test {

// Each element's size is written in eight bytes.
class Matroska {
public:
    struct Cluster {
        uint64_t time;           // in ms
        int samples;             // in its one block
        uint64_t blockDuration;  // 0: a SimpleBlock without duration
    };

    static std::string file(const std::vector<Cluster>& clusters, double segmentSeconds = -1)
    {
        std::string ebml = element(0x1A45DFA3, uint(0x4286, 1) + uint(0x42F7, 1) + uint(0x42F2, 4) + uint(0x42F3, 8)
                                                   + element(0x4282, "matroska") + uint(0x4287, 4) + uint(0x4285, 2));
        std::string info = uint(0x2AD7B1, 1000000);
        // A tick is 1000000 ns, so seconds times 1000 gives ticks: 2 s is written as 2000.0. A
        // negative value leaves the duration out.
        if (segmentSeconds >= 0)
            info += real(0x4489, segmentSeconds * 1000);
        const std::string audio = element(0xE1, real(0xB5, 8000.0) + uint(0x9F, 1) + uint(0x6264, 16));
        const std::string track = element(0xAE, uint(0xD7, 1) + uint(0x73C5, 1) + uint(0x83, 2)
                                                    + element(0x86, "A_PCM/INT/LIT") + audio);
        std::string body = element(0x1549A966, info) + element(0x1654AE6B, track);
        for (const Cluster& c : clusters) {
            std::string samples;
            for (int i = 0; i < c.samples; ++i) {
                // A 400 Hz tone, 20 samples to a period, stored low byte first: a value of 8000
                // (0x1F40) becomes 40 1F.
                const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 400 * i / 8000.0));
                samples += static_cast<char>(v & 0xFF);
                samples += static_cast<char>((v >> 8) & 0xFF);
            }
            // The length is given because the zero bytes would end a plain C string.
            const std::string head("\x81\x00\x00", 3); // track 1, at the cluster's time
            std::string content = uint(0xE7, c.time);
            if (c.blockDuration == 0)
                content += element(0xA3, head + '\x80' + samples);
            else
                content += element(0xA0, element(0xA1, head + '\x00' + samples) + uint(0x9B, c.blockDuration));
            body += element(0x1F43B675, content);
        }
        return ebml + element(0x18538067, body);
    }

private:
    // Leading zero bytes are dropped and later ones kept: 0x4286 becomes 42 86. The length marker
    // is already part of the number.
    static std::string id(uint32_t v)
    {
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8)
            if ((v >> shift) || !out.empty())
                out += static_cast<char>((v >> shift) & 0xFF);
        return out;
    }
    static std::string element(uint32_t v, const std::string& payload)
    {
        // The first byte, 01, announces an eight-byte size, which leaves 56 bits for the value: a
        // payload of 5 bytes gives 01 00 00 00 00 00 00 05.
        std::string size(1, '\x01');
        for (int shift = 48; shift >= 0; shift -= 8)
            size += static_cast<char>((payload.size() >> shift) & 0xFF);
        return id(v) + size + payload;
    }
    static std::string uint(uint32_t v, uint64_t value)
    {
        // Always eight bytes, high byte first, so every 64-bit time fits.
        std::string bytes;
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
        return element(v, bytes);
    }
    static std::string real(uint32_t v, double value)
    {
        uint64_t bits;
        // Copies the bit pattern unchanged; 8000.0 is written as 40 BF 40 followed by five zero
        // bytes.
        std::memcpy(&bits, &value, sizeof bits);
        std::string bytes;
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((bits >> shift) & 0xFF);
        return element(v, bytes);
    }
};

} // namespace zido::test
