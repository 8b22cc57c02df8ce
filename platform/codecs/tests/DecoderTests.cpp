// The file decoder over media files that the tests write with ffmpeg.
#include "CodecFixtures.h"
#include "TestSupport.h"

#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVSoundMeasure.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using codecfix::ffmpeg;

struct Media {
    std::string folder;
    std::string wav44;  // 44 100 Hz stereo, 2 s: left 0.25 sin 440 Hz, right -0.25
    std::string wav48;  // 48 000 Hz mono, 2 s: 0.5 sin 1000 Hz
    std::string mp3;    // 44 100 Hz mono sine 440 Hz, 3 s
    std::string clip;   // 160x120 25 fps 2 s: red, blue from 1 s; 48 kHz AAC tone
    std::string silent; // video only
};

const Media& media()
{
    static Media m = [] {
        Media r;
        r.folder = zido::test::makeTempFolder("codec-media");
        r.wav44 = r.folder + "/tone44.wav";
        r.wav48 = r.folder + "/tone48.wav";
        r.mp3 = r.folder + "/tone.mp3";
        r.clip = r.folder + "/clip.mp4";
        r.silent = r.folder + "/silent.mkv";
        const bool ok =
            ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.25*sin(2*PI*440*t)|-0.25:s=44100:d=2", "-c:a", "pcm_s16le"},
                   r.wav44)
            && ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*1000*t):s=48000:d=2", "-c:a", "pcm_s16le"},
                      r.wav48)
            && ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-c:a", "libmp3lame",
                       "-b:a", "128k"},
                      r.mp3)
            && ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x120:r=25:d=2", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=48000:duration=2", "-vf",
                       "drawbox=enable='gte(t,1)':c=blue:t=fill", "-c:v", "mpeg4", "-g", "12", "-q:v", "2", "-c:a",
                       "aac", "-shortest"},
                      r.clip)
            && ffmpeg({"-f", "lavfi", "-i", "color=c=green:s=64x48:r=25:d=1", "-c:v", "mpeg4"}, r.silent);
        EXPECT_TRUE(ok) << "ffmpeg could not write the test media";
        return r;
    }();
    return m;
}

std::vector<int16_t> samplesOf(const COVAudioFrame* f)
{
    const auto* p = reinterpret_cast<const int16_t*>(f->GetDataPointer());
    return std::vector<int16_t>(p, p + f->GetDataSize() / 2);
}

// Pulls the whole audio stream; checks the frame rule on the way.
std::vector<int16_t> pullAllAudio(COVDecoder& d, std::vector<OVTicks>* stamps = nullptr)
{
    std::vector<int16_t> all;
    bool shortSeen = false;
    while (COVAudioFrame* f = d.GetNextAudioFrame()) {
        EXPECT_FALSE(shortSeen) << "only the last frame may be short";
        EXPECT_EQ(f->GetSampleRate(), 44100);
        EXPECT_EQ(f->GetChannel(), 2);
        EXPECT_EQ(f->GetSampleFormat(), OV_SAMPLE_FMT_S16);
        EXPECT_LE(f->GetDataSize(), OV_SYSTEM_AUDIO_FRAME_BYTES);
        shortSeen = f->GetDataSize() < OV_SYSTEM_AUDIO_FRAME_BYTES;
        if (stamps)
            stamps->push_back(f->GetTimestamp());
        const auto s = samplesOf(f);
        all.insert(all.end(), s.begin(), s.end());
        f->SignalSemaSucceed();
    }
    return all;
}

double expectedTone(int64_t index) { return 0.25 * 32768.0 * std::sin(2 * std::numbers::pi * 440.0 * index / 44100.0); }

TEST(COVDecoder, WavToneKeepsItsSamplesLengthAndFrameStamps)
{
    COVDecoder d(media().wav44.c_str());
    ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
    EXPECT_TRUE(d.IsvalidateMediaFile());
    EXPECT_EQ(d.GetAudioStreamCount(), 1);
    EXPECT_EQ(d.GetVideoStreamCount(), 0);
    EXPECT_STREQ(d.GetAudioCodecName(), "pcm_s16le");
    EXPECT_NE(d.GetAudioStreamName(0), nullptr);
    EXPECT_EQ(d.GetAudioStreamName(1), nullptr);
    EXPECT_EQ(d.GetAudioLength(), 20000000);
    EXPECT_EQ(d.GetFileLength(), 20000000);
    EXPECT_EQ(d.GetVideoLength(), 0);
    EXPECT_EQ(d.GetAudioSampleRate(), 44100);
    EXPECT_EQ(d.GetAudioSampleChannel(), 2);
    EXPECT_EQ(d.GetAudioSampleFormat(), 1);
    EXPECT_EQ(d.GetAudioBytesPerSec(), 176400);
    EXPECT_EQ(d.GetAudioBitrate(), 1411200);
    EXPECT_STREQ(d.GetFileName(), "tone44.wav");
    EXPECT_EQ(d.GetFileSize(), static_cast<int64_t>(std::filesystem::file_size(media().wav44)));
    EXPECT_FALSE(d.VideoStreamValidate());
    EXPECT_EQ(d.GetNextVideoFrame(), nullptr);
    EXPECT_EQ(d.getThumbnailFrame(), nullptr);

    ASSERT_TRUE(d.AudioStreamValidate());
    ASSERT_TRUE(d.StartDecoder());
    std::vector<OVTicks> stamps;
    const auto all = pullAllAudio(d, &stamps);
    ASSERT_EQ(all.size(), 2u * 88200);
    for (size_t i = 0; i < all.size() / 2; ++i) {
        ASSERT_NEAR(all[2 * i], expectedTone(static_cast<int64_t>(i)), 1.0) << "left sample " << i;
        ASSERT_EQ(all[2 * i + 1], -8192) << "right sample " << i;
    }
    ASSERT_FALSE(stamps.empty());
    EXPECT_EQ(stamps.front(), 261224);
    EXPECT_EQ(stamps[1], 522449); // the time after 2 x 1152 samples, not 2 x 261 224
    EXPECT_EQ(stamps.back(), 20000000);
    EXPECT_EQ(stamps.size(), (88200u + 1151) / 1152);

    // After the null the stream starts again at 0.
    COVAudioFrame* again = d.GetNextAudioFrame();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTimestamp(), 261224);
}

TEST(COVDecoder, SeekToTheMiddleGivesTheSampleAtThatTime)
{
    COVDecoder d(media().wav44.c_str());
    ASSERT_TRUE(d.StartDecoder());
    ASSERT_NE(d.GetNextAudioFrame(), nullptr);
    // 1.25 s is sample 55 125 exactly.
    ASSERT_TRUE(d.SeekMediaFile(12500000));
    COVAudioFrame* f = d.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 12500000 + 261224);
    const auto s = samplesOf(f);
    ASSERT_EQ(s.size(), 2u * 1152);
    for (int i = 0; i < 1152; ++i)
        ASSERT_NEAR(s[2 * i], expectedTone(55125 + i), 1.0) << i;
    // Seeking back to 0 and past the end.
    ASSERT_TRUE(d.SeekMediaFile(0));
    EXPECT_EQ(d.GetNextAudioFrame()->GetTimestamp(), 261224);
    ASSERT_TRUE(d.SeekMediaFile(30000000));
    EXPECT_EQ(d.GetNextAudioFrame(), nullptr);
}

// A seek inside an MP3 whose frames take their data from the frames before
// them (a low rate, MPEG-2's half rates): the sound is there from the target
// on, with no silent millisecond, and in the phase the file has there.
TEST(COVDecoder, SeekInsideALowRateMp3SoundsFromTheTarget)
{
    struct Case {
        const char* name;
        int rate;
        QStringList encode;
    };
    const Case cases[] = {
        {"48 kHz at 32 kbit/s", 48000, {"-b:a", "32k"}},
        {"22.05 kHz at 16 kbit/s", 22050, {"-b:a", "16k"}},
        {"24 kHz mono at 8 kbit/s", 24000, {"-af", "pan=mono|c0=c0", "-b:a", "8k"}},
    };
    constexpr double kTarget = 4.37;
    const double w = 2 * std::numbers::pi * 441.0 / 44100.0;
    const std::string dir = zido::test::makeTempFolder("mp3-seek");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/sine.mp3";
        ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*t):s=44100:d=6:c=stereo",
                                       "-ar", QString::number(c.rate), "-c:a", "libmp3lame"}
                               + c.encode,
                           path));
        ASSERT_TRUE(OVMeasureSound(path.c_str()).valid);
        COVDecoder d(path.c_str());
        ASSERT_TRUE(d.AudioStreamValidate());
        ASSERT_TRUE(d.SeekMediaFile(std::llround(kTarget * OV_TICKS_PER_SECOND)));
        std::vector<int16_t> left;
        while (left.size() < 22050)
            if (COVAudioFrame* f = d.GetNextAudioFrame()) {
                const auto s = samplesOf(f);
                for (size_t i = 0; i < s.size(); i += 2)
                    left.push_back(s[i]);
                f->SignalSemaSucceed();
            } else {
                break;
            }
        ASSERT_GE(left.size(), 22050u);
        left.resize(22050);
        // The sine fitted over the last third, in the file's own time.
        double sn = 0, cs = 0;
        for (size_t k = 14700; k < left.size(); ++k) {
            const double at = w * (static_cast<double>(k) + kTarget * 44100.0);
            sn += left[k] * std::sin(at);
            cs += left[k] * std::cos(at);
        }
        const double level = std::hypot(sn, cs) * 2 / static_cast<double>(left.size() - 14700);
        const double shift = std::atan2(cs, sn) / w; // samples; 0 when the target's sample comes first
        double quietest = 1e9;
        for (size_t k = 0; k + 44 <= left.size(); ++k) {
            double loudest = 0;
            for (size_t j = k; j < k + 44; ++j)
                loudest = std::max(loudest, std::abs(static_cast<double>(left[j])));
            quietest = std::min(quietest, loudest);
        }
        std::printf("[ mp3 seek ] %s: level %.0f, quietest millisecond %.0f, phase %.2f samples\n", c.name, level,
                    quietest, shift);
        EXPECT_GT(level, 8000);
        EXPECT_GE(quietest, 0.1 * level);
        // The target falls to the nearest sample of the file's own rate.
        EXPECT_LE(std::abs(shift), 0.5 * 44100.0 / c.rate + 0.05);
    }
}

// A cut inside a song starts at its target: what a seek gives is the uncut
// decode from that sample on, to the sample. A gliding tone makes every lag
// tell. Opus at a low rate decodes through the codec's own resampler, and
// its first packet's skip applies only at the file's start.
TEST(COVDecoder, SeekGivesTheUncutSoundFromTheTargetSample)
{
    struct Case {
        const char* name;
        const char* file;
        QStringList encode;
    };
    const Case cases[] = {
        {"Opus at 8 kbit/s", "glide.opus", {"-c:a", "libopus", "-b:a", "8k"}},
        {"Opus at 8 kbit/s, mono 16 kHz", "glide16.opus", {"-ar", "16000", "-ac", "1", "-c:a", "libopus", "-b:a", "8k"}},
        {"Opus at 64 kbit/s", "glide64.opus", {"-c:a", "libopus", "-b:a", "64k"}},
        {"AAC at 48 kHz", "glide.m4a", {"-ar", "48000", "-c:a", "aac", "-b:a", "96k"}},
    };
    const std::string dir = zido::test::makeTempFolder("cut-seek");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i",
                                       "aevalsrc=0.4*sin(2*PI*(200*t+150*t*t)):s=48000:d=5:c=stereo"}
                               + c.encode,
                           path));
        ASSERT_TRUE(OVMeasureSound(path.c_str()).valid);
        std::vector<int16_t> whole;
        {
            COVDecoder d(path.c_str());
            ASSERT_TRUE(d.StartDecoder());
            whole = pullAllAudio(d);
        }
        for (const double target : {0.5, 1.37, 2.9013}) {
            SCOPED_TRACE(target);
            COVDecoder d(path.c_str());
            ASSERT_TRUE(d.StartDecoder());
            const int64_t at = std::llround(target * 44100);
            ASSERT_TRUE(d.SeekMediaFile(at * OV_TICKS_PER_SECOND / 44100 + 1));
            std::vector<int16_t> cut;
            while (cut.size() < 2 * 8192u)
                if (COVAudioFrame* f = d.GetNextAudioFrame()) {
                    const auto s = samplesOf(f);
                    cut.insert(cut.end(), s.begin(), s.end());
                    f->SignalSemaSucceed();
                } else {
                    break;
                }
            ASSERT_GE(cut.size(), 2 * 8192u);
            // The lag that best matches the uncut sound, over 4096 samples
            // past the first 2048 (a transform codec's first packet after a
            // seek is decoded from less of the past than in the uncut run).
            int best = 0;
            double bestError = 1e300;
            for (int lag = -200; lag <= 200; ++lag) {
                double error = 0;
                for (int k = 2048; k < 2048 + 4096; ++k) {
                    const double e = cut[2 * k] - whole[2 * (at + k + lag)];
                    error += e * e;
                }
                if (error < bestError) {
                    bestError = error;
                    best = lag;
                }
            }
            double energy = 0;
            for (int k = 2048; k < 2048 + 4096; ++k)
                energy += double(whole[2 * (at + k)]) * whole[2 * (at + k)];
            std::printf("[ cut ] %s at %.4f s: lag %d samples, residue %.3f\n", c.name, target, best,
                        bestError / energy);
            EXPECT_EQ(best, 0) << "the cut starts " << -best << " samples early";
        }
    }
}

TEST(COVDecoder, FortyEightKilohertzMonoComesOutAsCdStereo)
{
    COVDecoder d(media().wav48.c_str());
    ASSERT_EQ(d.getLastError(), 0);
    EXPECT_EQ(d.GetAudioLength(), 20000000);
    EXPECT_EQ(d.GetAudioSampleRate(), 44100);
    ASSERT_TRUE(d.StartDecoder());
    std::vector<OVTicks> stamps;
    const auto all = pullAllAudio(d, &stamps);
    EXPECT_NEAR(static_cast<double>(all.size() / 2), 88200.0, 2.0);
    EXPECT_NEAR(static_cast<double>(stamps.back()), 20000000.0, 500.0);
    // Mono goes to both channels; the tone keeps its level and its phase.
    double worst = 0;
    for (size_t i = 1000; i + 1000 < all.size() / 2; ++i) {
        ASSERT_EQ(all[2 * i], all[2 * i + 1]);
        const double want = 0.5 * 32768.0 * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 44100.0);
        worst = std::max(worst, std::abs(all[2 * i] - want));
    }
    EXPECT_LT(worst, 0.01 * 32768); // within 1 % of full scale
}

TEST(COVDecoder, Mp3DecodesToTheSystemFormatWithItsLength)
{
    COVDecoder d(media().mp3.c_str());
    ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
    // Its measure lands in the background: taken before the pull, so the
    // length read and the sound pulled are of one measure under any load.
    OVWaitForSoundMeasures();
    EXPECT_STREQ(d.GetAudioCodecName(), "mp3");
    EXPECT_NEAR(static_cast<double>(d.GetAudioLength()), 30000000.0, 500000.0);
    EXPECT_NEAR(d.GetAudioBitrate(), 128000, 8000);
    ASSERT_TRUE(d.AudioStreamValidate());
    std::vector<OVTicks> stamps;
    const auto all = pullAllAudio(d, &stamps);
    // The stream lasts exactly the length announced (the encoder's padding
    // at the end is filled with silence), so a consumer that planned with it
    // never runs out early.
    const double length = static_cast<double>(d.GetAudioLength());
    EXPECT_NEAR(static_cast<double>(all.size() / 2), length * 44100 / 1e7, 1.0);
    EXPECT_NEAR(static_cast<double>(stamps.back()), length, 227.0);
    EXPECT_EQ(stamps.front(), 261224);
    for (size_t i = 1; i < stamps.size(); ++i)
        ASSERT_GT(stamps[i], stamps[i - 1]);
    // 440 Hz: count rising zero crossings over the middle second.
    int crossings = 0;
    for (size_t i = 44100; i < 88200; ++i)
        crossings += all[2 * i - 2] < 0 && all[2 * i] >= 0;
    EXPECT_NEAR(crossings, 440, 2);
    // The tone is lavfi's sine at 1/8 of full scale (the encoder lowers it by
    // about half a decibel); mono comes out at full level on both sides.
    int16_t peak = 0;
    for (size_t i = 44100; i < 88200; ++i) {
        peak = std::max<int16_t>(peak, all[2 * i]);
        ASSERT_EQ(all[2 * i], all[2 * i + 1]);
    }
    EXPECT_NEAR(peak, 4096, 350);

    ASSERT_TRUE(d.SeekMediaFile(15000000));
    COVAudioFrame* f = d.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 15000000 + 261224);
}

TEST(COVDecoder, ClipGivesStampedPicturesAndIndependentAudio)
{
    COVDecoder d(media().clip.c_str());
    ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
    EXPECT_EQ(d.GetVideoStreamCount(), 1);
    EXPECT_EQ(d.GetAudioStreamCount(), 1);
    EXPECT_STREQ(d.GetVideoCodecName(), "mpeg4");
    EXPECT_STREQ(d.GetAudioCodecName(), "aac");
    EXPECT_EQ(d.GetVideoCodecWidth(), 160);
    EXPECT_EQ(d.GetVideoCodecHeight(), 120);
    EXPECT_EQ(d.GetVideoDisplayWidth(), 160);
    EXPECT_DOUBLE_EQ(d.GetVideoFrameRate(), 25.0);
    EXPECT_EQ(d.GetVideoFrameDuration(), 400000);
    EXPECT_EQ(d.GetVideoFrameNum(), 25);
    EXPECT_EQ(d.GetVideoFrameDen(), 1);
    EXPECT_FALSE(d.IsinterlaceEncoded());
    EXPECT_EQ(d.GetVideoLength(), 20000000);
    EXPECT_NEAR(static_cast<double>(d.GetAudioLength()), 20000000.0, 300000.0);
    EXPECT_EQ(d.GetVideoTimeStamp(d.GetVideoTimebase() > 0 ? static_cast<int64_t>(1.0 / d.GetVideoTimebase()) : 0),
              10000000);
    ASSERT_TRUE(d.VideoStreamValidate());
    ASSERT_TRUE(d.AudioStreamValidate());

    // The thumbnail does not move the video position.
    COVVideoFrame* thumb = d.getThumbnailFrame();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetFrameWidth(), 160);

    ASSERT_TRUE(d.StartDecoder());
    std::vector<OVTicks> stamps;
    while (COVVideoFrame* f = d.GetNextVideoFrame()) {
        stamps.push_back(f->GetTimestamp());
        ASSERT_EQ(f->GetFrameWidth(), 160);
        ASSERT_EQ(f->GetFrameHeight(), 120);
        const unsigned char* px = f->GetPanelData(0) + (60 * 160 + 80) * 4;
        if (f->GetTimestamp() < 10000000) { // red, then blue
            EXPECT_GT(px[0], 230);
            EXPECT_LT(px[2], 30);
        } else {
            EXPECT_LT(px[0], 30);
            EXPECT_GT(px[2], 230);
        }
        EXPECT_EQ(px[3], 255);
        f->SignalSemaSucceed();
    }
    ASSERT_EQ(stamps.size(), 50u);
    for (size_t i = 0; i < stamps.size(); ++i)
        ASSERT_EQ(stamps[i], static_cast<OVTicks>(i) * 400000);

    // Video ran to its end; audio still starts at the beginning.
    COVAudioFrame* a = d.GetNextAudioFrame();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetTimestamp(), 261224);
    // The video stream rewound after its null.
    ASSERT_NE(d.GetNextVideoFrame(), nullptr);
    EXPECT_EQ(d.GetNextVideoFrame()->GetTimestamp(), 400000);

    // Seeking lands on the picture shown at that time, past the key frame.
    struct Case { OVTicks t; OVTicks frame; bool blue; };
    for (const Case& c : {Case{15000000, 14800000, true}, Case{5000000, 4800000, false}, Case{0, 0, false},
                          Case{10000000, 10000000, true}}) {
        ASSERT_TRUE(d.SeekMediaFile(c.t));
        COVVideoFrame* f = d.GetNextVideoFrame();
        ASSERT_NE(f, nullptr) << c.t;
        EXPECT_EQ(f->GetTimestamp(), c.frame) << c.t;
        EXPECT_EQ(f->GetPanelData(0)[2] > 200, c.blue) << c.t;
        COVAudioFrame* af = d.GetNextAudioFrame();
        ASSERT_NE(af, nullptr);
        EXPECT_EQ(af->GetTimestamp(), c.t + 261224);
    }
}

TEST(COVDecoder, CloneDecodesTheSameFileOnItsOwn)
{
    auto d = std::make_unique<COVDecoder>(media().wav44.c_str());
    ASSERT_TRUE(d->StartDecoder());
    ASSERT_TRUE(d->SeekMediaFile(10000000));
    std::unique_ptr<IOVDecoderInterface> c(d->Clone());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c.get(), d.get());
    EXPECT_EQ(static_cast<COVDecoder*>(c.get())->getLastError(), 0);
    EXPECT_STREQ(c->GetFilePath(), media().wav44.c_str());
    EXPECT_EQ(c->GetAudioLength(), d->GetAudioLength());
    d.reset();
    ASSERT_TRUE(c->StartDecoder());
    COVAudioFrame* f = c->GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 261224);
}

int risingCrossings(const std::vector<int16_t>& interleaved)
{
    int n = 0;
    for (size_t i = 2; i < interleaved.size(); i += 2)
        n += interleaved[i - 2] < 0 && interleaved[i] >= 0;
    return n;
}

TEST(COVDecoder, StreamsAreCountedNamedAndSelectable)
{
    const std::string dir = zido::test::makeTempFolder("codec-streams");
    const std::string twoTracks = dir + "/two.mkv";
    const std::string srt = dir + "/sub.srt";
    ASSERT_TRUE(zido::test::writeFile(srt, "1\n00:00:00,000 --> 00:00:00,500\nHello\n"));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-f", "lavfi", "-i",
                        "sine=frequency=880:sample_rate=22050:duration=1", "-i", QString::fromStdString(srt), "-map",
                        "0", "-map", "1", "-map", "2", "-c:a", "pcm_s16le", "-c:s", "srt", "-metadata:s:a:0",
                        "title=Main", "-metadata:s:a:1", "title=Commentary"},
                       twoTracks));
    // Cover art in a music file is not video.
    const std::string cover = dir + "/cover.png";
    const std::string withCover = dir + "/cover.mp3";
    QImage coverImage(16, 16, QImage::Format_RGB32);
    coverImage.fill(Qt::blue);
    ASSERT_TRUE(coverImage.save(QString::fromStdString(cover)));
    ASSERT_TRUE(ffmpeg({"-i", QString::fromStdString(media().mp3), "-i", QString::fromStdString(cover), "-map", "0",
                        "-map", "1", "-c", "copy", "-id3v2_version", "3", "-disposition:v", "attached_pic"},
                       withCover));

    {
        COVDecoder d(twoTracks.c_str());
        ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
        EXPECT_EQ(d.GetAudioStreamCount(), 2);
        EXPECT_EQ(d.GetSubtitleStreamCount(), 1);
        EXPECT_EQ(d.GetVideoStreamCount(), 0);
        EXPECT_EQ(d.GetUnknownStreamCount(), 0);
        EXPECT_NE(std::string(d.GetAudioStreamName(0)).find("Main"), std::string::npos);
        EXPECT_NE(std::string(d.GetAudioStreamName(1)).find("Commentary"), std::string::npos);
        EXPECT_STREQ(d.GetSubtitleCodecName(), "subrip");
        EXPECT_FALSE(d.SubtitleStreamValidate());
        EXPECT_EQ(d.GetNextSubtitleFrame(), nullptr);
        EXPECT_EQ(d.GetAudioStreamIndex(), 0);
        EXPECT_EQ(d.GetAudioStreamFileIndex(), 0);
        EXPECT_EQ(d.GetVideoStreamIndex(), -1);
        EXPECT_EQ(d.GetVideoStreamFileIndex(), -1);

        ASSERT_TRUE(d.StartDecoder());
        EXPECT_NEAR(risingCrossings(pullAllAudio(d)), 440, 2);
        ASSERT_NE(d.GetNextAudioFrame(), nullptr); // part way into the first track
        EXPECT_FALSE(d.SetAudioStreamIndex(2));
        EXPECT_FALSE(d.SetAudioStreamIndex(-1));
        EXPECT_EQ(d.GetAudioStreamIndex(), 0);
        ASSERT_TRUE(d.SetAudioStreamIndex(1));
        EXPECT_EQ(d.GetAudioStreamFileIndex(), 1);
        // The other track plays from its start, converted to the same format.
        const auto second = pullAllAudio(d);
        EXPECT_NEAR(static_cast<double>(second.size() / 2), 44100.0, 2.0);
        EXPECT_NEAR(risingCrossings(second), 880, 2);

        std::unique_ptr<IOVDecoderInterface> clone(d.Clone());
        EXPECT_EQ(clone->GetAudioStreamIndex(), 1);
    }
    {
        COVDecoder d(withCover.c_str());
        ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
        EXPECT_EQ(d.GetVideoStreamCount(), 0);
        EXPECT_EQ(d.GetUnknownStreamCount(), 1);
        EXPECT_FALSE(d.VideoStreamValidate());
        ASSERT_TRUE(d.AudioStreamValidate());
        EXPECT_NEAR(static_cast<double>(pullAllAudio(d).size() / 2) / 44100.0, 3.0, 0.05);
    }
}

// Files that cannot be used give a clear error, never a crash or a hang, and
// the failed decoder answers as an empty source.
TEST(COVDecoder, UnusableFilesGiveAClearError)
{
    const std::string dir = zido::test::makeTempFolder("codec-bad");
    const std::string text = dir + "/notes.mp3";
    zido::test::writeFile(text, std::string(3000, 'x') + "\nThis is a shopping list, not music.\n");
    const std::string random = dir + "/noise.wav";
    {
        std::string bytes(20000, 0);
        uint32_t x = 12345;
        for (char& b : bytes)
            b = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        zido::test::writeFile(random, bytes);
    }
    // A clip cut before its index: MP4 keeps the index at the end.
    const std::string cut = dir + "/cut.mp4";
    {
        const std::string whole = zido::test::readFile(media().clip);
        zido::test::writeFile(cut, whole.substr(0, whole.size() / 3));
    }
    const std::string empty = dir + "/empty.mp3";
    zido::test::writeFile(empty, "");
    // A playlist may only lead to local files.
    const std::string playlist = dir + "/list.m3u8";
    zido::test::writeFile(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:9/a.ts\n"
                                    "#EXT-X-ENDLIST\n");
    const std::string fifo = dir + "/pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case { std::string path; int error; };
    const Case cases[] = {
        {text, OV_DECODER_ERR_FORMAT},    {random, OV_DECODER_ERR_FORMAT}, {cut, OV_DECODER_ERR_FORMAT},
        {empty, OV_DECODER_ERR_FORMAT},   {playlist, OV_DECODER_ERR_FORMAT}, {fifo, OV_DECODER_ERR_FILE},     {dir, OV_DECODER_ERR_FILE},
        {dir + "/missing.mp3", OV_DECODER_ERR_FILE}, {"http://127.0.0.1:9/a.mp3", OV_DECODER_ERR_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        COVDecoder d(c.path.c_str());
        EXPECT_EQ(d.getLastError(), c.error) << d.getLastErrorText();
        EXPECT_STRNE(d.getLastErrorText(), "");
        EXPECT_FALSE(d.IsvalidateMediaFile());
        EXPECT_FALSE(d.AudioStreamValidate());
        EXPECT_FALSE(d.VideoStreamValidate());
        EXPECT_FALSE(d.StartDecoder());
        EXPECT_FALSE(d.SeekMediaFile(10000000));
        EXPECT_EQ(d.GetNextAudioFrame(), nullptr);
        EXPECT_EQ(d.GetNextVideoFrame(), nullptr);
        EXPECT_EQ(d.getThumbnailFrame(), nullptr);
        EXPECT_EQ(d.GetAudioLength(), 0);
        EXPECT_EQ(d.GetFileLength(), 0);
        EXPECT_EQ(d.GetAudioStreamCount(), 0);
        EXPECT_EQ(d.GetAudioStreamName(0), nullptr);
        EXPECT_EQ(d.GetAudioCodecName(), nullptr);
        std::unique_ptr<IOVDecoderInterface> clone(d.Clone());
        EXPECT_NE(clone, nullptr);
    }
}

TEST(COVDecoder, FilesWithoutUsableAudioOpenButDoNotValidateAudio)
{
    const std::string dir = zido::test::makeTempFolder("codec-noaudio");
    // A WAV header that promises samples the file does not hold.
    const std::string whole = zido::test::readFile(media().wav44);
    const size_t samplesAt = whole.find("data") + 8;
    ASSERT_GT(samplesAt, 8u);
    const std::string headerOnly = dir + "/header.wav";
    zido::test::writeFile(headerOnly, whole.substr(0, samplesAt));
    // A WAV cut short keeps what it has.
    const std::string shortWav = dir + "/short.wav";
    zido::test::writeFile(shortWav, whole.substr(0, samplesAt + 4 * 22050));

    {
        COVDecoder d(media().silent.c_str());
        EXPECT_EQ(d.getLastError(), 0) << d.getLastErrorText();
        EXPECT_EQ(d.GetAudioStreamCount(), 0);
        EXPECT_FALSE(d.AudioStreamValidate());
        EXPECT_EQ(d.GetAudioBytesPerSec(), 0);
        EXPECT_TRUE(d.VideoStreamValidate());
        EXPECT_TRUE(d.StartDecoder());
        EXPECT_EQ(d.GetNextAudioFrame(), nullptr);
        ASSERT_NE(d.GetNextVideoFrame(), nullptr);
    }
    {
        COVDecoder d(headerOnly.c_str());
        EXPECT_FALSE(d.AudioStreamValidate());
        EXPECT_EQ(d.GetNextAudioFrame(), nullptr);
    }
    {
        COVDecoder d(shortWav.c_str());
        ASSERT_EQ(d.getLastError(), 0);
        ASSERT_TRUE(d.AudioStreamValidate());
        const auto all = pullAllAudio(d);
        EXPECT_EQ(all.size(), 2u * 22050);
    }
    // Damaged frames in the middle of an MP3 are skipped; the stream still
    // runs to its length.
    const std::string damaged = dir + "/damaged.mp3";
    {
        std::string bytes = zido::test::readFile(media().mp3);
        uint32_t x = 99;
        for (size_t i = bytes.size() / 3; i < bytes.size() / 2; ++i)
            bytes[i] = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        zido::test::writeFile(damaged, bytes);
    }
    {
        COVDecoder d(damaged.c_str());
        ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
        // Its measure lands in the background; taken before the pull, as a
        // library's songs have theirs, so the pull and the length are of one sound.
        OVWaitForSoundMeasures();
        ASSERT_TRUE(d.AudioStreamValidate());
        const auto all = pullAllAudio(d);
        EXPECT_NEAR(static_cast<double>(all.size() / 2), d.GetAudioLength() * 44100.0 / 1e7, 1.0);
    }
}

// Sample frames of the whole sound as the ffmpeg program decodes it, at
// the file's own rate (mono); -1 when it cannot.
int64_t fullDecodeSamples(const std::string& path, int rate)
{
    QProcess p;
    p.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-i", QString::fromStdString(path), "-ac",
                       "1", "-ar", QString::number(rate), "-f", "s16le", "-"});
    qint64 bytes = 0;
    const bool ended = zido::test::waitOnProgram(p, zido::test::kProgramStall, {},
                                                 [&] { bytes += p.readAllStandardOutput().size(); });
    bytes += p.readAllStandardOutput().size();
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? bytes / 2 : -1;
}

// The length of a music file is that of its sound, whatever its container
// claims or guesses, and the decoder delivers that much.
TEST(COVDecoder, MusicLengthIsTheLengthOfItsSound)
{
    struct Case {
        const char* name;
        QStringList encode;  // the ffmpeg arguments that make it
        int rate;            // the file's own rate
        double keptFraction; // of the bytes, for a file cut off after it was written
    };
    // Loud noise for 2 s, then silence: a VBR stream whose first frames are
    // far above its average rate, so a guess from the first frame is wrong.
    const QStringList burst{"-f", "lavfi", "-i", "anoisesrc=d=20:a=0.5:c=white:r=44100:seed=11", "-af",
                            "volume=enable='gt(t,2)':volume=0"};
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=44100:duration=7.3"};
    const Case cases[] = {
        {"vbr-no-xing.mp3", burst + QStringList{"-c:a", "libmp3lame", "-q:a", "0", "-write_xing", "0"}, 44100, 1.0},
        {"cut-stale-header.mp3",
         QStringList{"-f", "lavfi", "-i", "anoisesrc=d=20:a=0.5:c=pink:r=44100:seed=7", "-c:a", "libmp3lame", "-q:a", "2"},
         44100, 0.3},
        {"tone.m4a", tone + QStringList{"-c:a", "aac", "-b:a", "128k"}, 44100, 1.0},
        {"tone.ogg", tone + QStringList{"-c:a", "libvorbis"}, 44100, 1.0},
        {"tone.flac", tone + QStringList{"-c:a", "flac"}, 44100, 1.0},
        {"tone-22k-mono.wav",
         QStringList{"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=22050:duration=7.3", "-c:a", "pcm_s16le"},
         22050, 1.0},
    };
    const std::string dir = zido::test::makeTempFolder("music-length");
    // One audio frame of the system: a cut file's last, partial frame is sound
    // to one decoder and not to another. The microsecond is the ticks' rounding.
    constexpr double kFrame = 1152.0 / 44100.0 + 1e-6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        ASSERT_TRUE(ffmpeg(c.encode, path));
        if (c.keptFraction < 1.0)
            std::filesystem::resize_file(path, static_cast<uintmax_t>(std::filesystem::file_size(path) * c.keptFraction));
        const int64_t full = fullDecodeSamples(path, c.rate);
        ASSERT_GT(full, 0);
        const double sound = static_cast<double>(full) / c.rate;

        // As the import does: the measure on a worker, before the decoder.
        ASSERT_TRUE(OVMeasureSound(path.c_str()).valid);
        COVDecoder d(path.c_str());
        ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
        EXPECT_NEAR(d.GetAudioLength() / 1e7, sound, kFrame);
        std::printf("[ length ] %s: sound %.4f s, length %.4f s\n", c.name, sound, d.GetAudioLength() / 1e7);
        EXPECT_EQ(d.GetFileLength(), d.GetAudioLength());
        ASSERT_TRUE(d.AudioStreamValidate());
        const auto all = pullAllAudio(d);
        EXPECT_NEAR(static_cast<double>(all.size() / 2) / 44100.0, sound, kFrame);
        // A clone knows the same length without reading the file again.
        std::unique_ptr<IOVDecoderInterface> copy(d.Clone());
        EXPECT_EQ(copy->GetAudioLength(), d.GetAudioLength());
    }
}

// An MP3 written by LAME carries its encoder delay and padding: neither is
// sound, so a two-second tone is two seconds long to the sample.
TEST(COVDecoder, EncoderDelayAndPaddingAreNotSound)
{
    const std::string path = zido::test::makeTempFolder("gapless") + "/two-seconds.mp3";
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=44100:duration=2", "-c:a", "libmp3lame",
                        "-b:a", "192k"},
                       path));
    ASSERT_TRUE(OVMeasureSound(path.c_str()).valid);
    COVDecoder d(path.c_str());
    ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
    EXPECT_NEAR(static_cast<double>(d.GetAudioLength()), 2e7, 227.0); // within one sample
    ASSERT_TRUE(d.AudioStreamValidate());
    const auto all = pullAllAudio(d);
    EXPECT_EQ(all.size(), 2u * 88200);
    // The first sample is the tone's first, not the encoder's silence.
    int firstLoud = -1;
    for (size_t i = 0; i < all.size() / 2 && firstLoud < 0; ++i)
        if (std::abs(all[2 * i]) > 500)
            firstLoud = static_cast<int>(i);
    EXPECT_GE(firstLoud, 0);
    EXPECT_LE(firstLoud, 20); // the sine passes 500 of 4096 within 20 samples
}

} // namespace
