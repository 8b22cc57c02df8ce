#pragma once
// 16-bit stereo 44.1 kHz WAV files for tests and benchmarks, the samples
// given frame by frame. Header-only, so benchmarks use it without GoogleTest.
#include <cstdint>
#include <fstream>
#include <string>

namespace zido::test {

constexpr uint32_t kWavRate = 44100;

// sample(i) returns frame i as {left, right}; false when the file cannot be written.
template <typename Sample>
bool writeStereoWav(const std::string& path, uint32_t frames, Sample sample)
{
    const uint32_t dataBytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kWavRate);
    u32(kWavRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto [left, right] = sample(i);
        u16(static_cast<uint16_t>(static_cast<int16_t>(left)));
        u16(static_cast<uint16_t>(static_cast<int16_t>(right)));
    }
    out.close();
    return static_cast<bool>(out);
}

} // namespace zido::test
