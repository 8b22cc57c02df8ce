// Mixing throughput of COVAudioMixer for 1, 4 and 16 overlapping music clips
// (each through its edit source with fades on), in seconds of 44.1 kHz
// stereo audio mixed per second of one core, beside a plain loop that mixes
// the same samples from memory with the same rule: the least a mixer can do.
#include "COVAudioMixer.h"
#include "FakeAudioSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kSamples = 2 * 1152; // one frame of the system audio

// A decoded clip whose frames come ready-made, so the source costs nothing.
class ReadySource : public blendavo::test::FakeAudioSource {
public:
    explicit ReadySource(int seed)
        : FakeAudioSource(config()), m_frame(44100, OV_SAMPLE_FMT_S16, 2)
    {
        m_pcm.resize(kSamples);
        for (int i = 0; i < kSamples; ++i)
            m_pcm[i] = static_cast<int16_t>(8000 * std::sin((i / 2 + seed * 37) * 0.0627));
        m_frame.SetDecodeDataSize(kSamples * 2);
    }
    COVAudioFrame* GetNextAudioFrame() override
    {
        std::memcpy(m_frame.GetDataPointer(), m_pcm.data(), kSamples * 2);
        m_pos += 1152;
        m_frame.SetTimestamp(m_pos * kSecond / 44100);
        return &m_frame;
    }
    bool SeekMediaFile(int64_t t) override
    {
        m_pos = t * 44100 / kSecond;
        return true;
    }
    IOVDecoderInterface* Clone() override { return new ReadySource(1); }
    const std::vector<int16_t>& pcm() const { return m_pcm; }

private:
    static blendavo::test::FakeConfig config()
    {
        blendavo::test::FakeConfig c;
        c.totalSamples = 44100LL * 3600;
        return c;
    }
    COVAudioFrame m_frame;
    std::vector<int16_t> m_pcm;
    int64_t m_pos = 0;
};

using Clock = std::chrono::steady_clock;

// The plain loop gets the same help the mixer has: restrict and full vectorisation.
[[gnu::noinline]] void extremes(const int16_t* __restrict in, int16_t* __restrict hi, int16_t* __restrict lo,
                                int count)
{
    for (int i = 0; i < count; ++i) {
        hi[i] = std::max(hi[i], in[i]);
        lo[i] = std::min(lo[i], in[i]);
    }
}

// Seconds of audio per second of wall time, repeating `run` (which mixes
// `audioSeconds` of audio) for at least half a second.
template <typename Run>
double throughput(double audioSeconds, Run run)
{
    run(); // warm up
    int rounds = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        run();
        ++rounds;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.5);
    return audioSeconds * rounds / elapsed;
}

double mixerThroughput(int clips)
{
    const int64_t length = 60 * kSecond;
    std::vector<std::unique_ptr<ReadySource>> sources;
    COVAudioMixer mixer;
    COVAudioEditContext settings;
    settings.setCutStart(kSecond);
    settings.setCutEnd(-1);
    settings.setFadeInLength(3 * kSecond);
    settings.setFadeOutLength(3 * kSecond);
    settings.setIsFadeInFadeOut(true);
    for (int i = 0; i < clips; ++i) {
        sources.push_back(std::make_unique<ReadySource>(i));
        mixer.addAudioItemForEdit(sources.back().get(), false, settings, 0, length);
    }
    int64_t checksum = 0;
    const double rate = throughput(6.0, [&] {
        mixer.SeekMediaFile(20 * kSecond); // six seconds from the middle
        for (int frame = 0; frame < 230; ++frame) {
            COVAudioFrame* f = mixer.GetNextAudioFrame();
            checksum += f ? f->GetDataPointer()[frame % 4608] : 0;
        }
    });
    if (checksum == 42)
        std::puts("");
    return rate;
}

double plainThroughput(int clips)
{
    std::vector<ReadySource> sources;
    sources.reserve(clips);
    for (int i = 0; i < clips; ++i)
        sources.emplace_back(i);
    std::vector<int16_t> frame(kSamples);
    std::vector<int16_t> copy(kSamples);
    std::vector<int16_t> hi(kSamples), lo(kSamples);
    int64_t checksum = 0;
    const double rate = throughput(6.0, [&] {
        for (int n = 0; n < 230; ++n) {
            std::fill(hi.begin(), hi.end(), 0);
            std::fill(lo.begin(), lo.end(), 0);
            for (int c = 0; c < clips; ++c) {
                std::memcpy(copy.data(), sources[c].pcm().data(), kSamples * 2);
                extremes(copy.data(), hi.data(), lo.data(), kSamples);
            }
            for (int i = 0; i < kSamples; ++i)
                frame[i] = static_cast<int16_t>(hi[i] + lo[i]);
            checksum += frame[n % kSamples];
        }
    });
    if (checksum == 42)
        std::puts("");
    return rate;
}

} // namespace

int main()
{
    std::printf("Audio mixer throughput (seconds of 44.1 kHz stereo mixed per second, one core)\n");
    std::printf("%6s %14s %14s %8s\n", "clips", "mixer", "plain loop", "ratio");
    for (int clips : {1, 4, 16}) {
        const double mixer = mixerThroughput(clips);
        const double plain = plainThroughput(clips);
        std::printf("%6d %14.0f %14.0f %8.2f\n", clips, mixer, plain, mixer / plain);
    }
    return 0;
}
