// COVMuxer writes audio files that a real reader plays back with the right
// length, and never leaves a half-written file at the target path.
#include "OVCodecs/COVMuxer.h"
#include "TestSupport.h"

#include "OVCodecs/COVDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes generated tones through COVMuxer and reads the finished files back with FFmpeg directly,
// so the result does not depend on the library's own decoder. One helper builds the audio
// settings, another cuts a sine tone into frames and feeds them in, and a third decodes the file
// and counts its samples for comparison of length, rate and codec. A file can be read only after
// the muxer is closed or destroyed, since nothing appears at the target path before that. Folder
// listings show whether temporary files remain.
struct Decoded {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int64_t samples = 0;
    std::string codec;
    double seconds() const { return rate ? double(samples) / rate : 0; }
};

// Decodes the whole first audio stream and counts the samples it holds.
Decoded decodeAll(const std::string& path)
{
    Decoded out;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* fmt = nullptr;
    // On failure FFmpeg leaves the pointer null, so there is nothing to close, and the result
    // keeps ok as false.
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return out;
    // Reads some packets ahead to fill in stream parameters that the container's header may lack;
    // the stream choice and decoder setup below use them.
    avformat_find_stream_info(fmt, nullptr);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index >= 0 && codec) {
        AVCodecContext* dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, fmt->streams[index]->codecpar);
        if (avcodec_open2(dec, codec, nullptr) == 0) {
            out.codec = avcodec_get_name(codec->id);
            AVPacket* pkt = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            auto drain = [&] {
                // Ends both when the decoder wants more input and when it has given out its last
                // frame.
                while (avcodec_receive_frame(dec, frame) == 0) {
                    // nb_samples counts per channel, so samples divided by rate gives seconds
                    // whatever the channel count.
                    out.samples += frame->nb_samples;
                    out.rate = frame->sample_rate;
                    out.channels = frame->ch_layout.nb_channels;
                }
            };
            while (av_read_frame(fmt, pkt) >= 0) {
                if (pkt->stream_index == index && avcodec_send_packet(dec, pkt) == 0)
                    drain();
                av_packet_unref(pkt);
            }
            // A null packet tells the decoder that the input is over, and the second drain
            // collects the frames it still held. Without both, the count could fall short.
            avcodec_send_packet(dec, nullptr);
            drain();
            // A file that opens but yields no sound counts as failed.
            out.ok = out.samples > 0;
            av_frame_free(&frame);
            av_packet_free(&pkt);
        }
        avcodec_free_context(&dec);
    }
    avformat_close_input(&fmt);
    return out;
}

// Describes one audio encoder with a single rate, channel count and bitrate, each selected as the
// default. The returned context owns the encoder.
COVMuxerContext audioContext(int muxerId, int codecId, int rate, int channels, int bitrate)
{
    COVMuxerContext muxer(muxerId, 500, 504);
    auto* audio = new COVEncodecContext(codecId);
    OVElement e;
    e.value = rate;
    audio->addSupportSamplerate(e);
    audio->setDefaultSamplerate(0);
    e.value = channels;
    audio->addSupportChannel(e);
    audio->setDefaultChannel(0);
    // A bitrate of 0 leaves the list empty, as the PCM case needs.
    if (bitrate) {
        e.value = bitrate;
        audio->addSupportBitrate(e);
        audio->setDefaultBitrate(0);
    }
    muxer.addAudioEncodeContext(audio);
    // Has to follow the add: an index selected on an empty list would become -1, meaning no
    // encoder.
    muxer.setDefaultAudioEncodec(0);
    return muxer;
}

// Writes `seconds` of a 440 Hz tone in frames of 1152 sample frames.
void writeTone(COVMuxer& muxer, double seconds, int rate = 44100, int channels = 2, int format = OV_SAMPLE_FMT_S16)
{
    // Counted in sample frames, one sample for each channel: 0.25 s at 44100 Hz is 11025, written
    // as nine frames of 1152 and one of 657.
    const int total = int(std::lround(seconds * rate));
    const int bytes = OVGetBitsPerSampleFormat(format) / 8;
    for (int done = 0; done < total;) {
        const int n = std::min(1152, total - done);
        COVAudioFrame frame(rate, format, channels);
        // The size is in bytes over all channels: 1152 sample frames of 16-bit stereo make 4608.
        frame.SetDecodeDataSize(n * channels * bytes);
        unsigned char* p = frame.GetDataPointer();
        for (int i = 0; i < n; ++i) {
            // The phase counts from the start of the tone, not of the frame, so the wave runs on
            // smoothly across frame borders.
            const double v = 0.4 * std::sin(2 * M_PI * 440 * (done + i) / rate);
            for (int c = 0; c < channels; ++c) {
                // 16-bit samples are signed around 0, 8-bit ones unsigned around 128. Channels are
                // interleaved and all carry the same value.
                if (bytes == 2) {
                    const int16_t s = int16_t(v * 32767);
                    std::memcpy(p, &s, 2);
                } else {
                    *p = uint8_t(128 + v * 127);
                }
                p += bytes;
            }
        }
        // A failed ASSERT leaves only this helper, which must return void for that; the calling
        // test goes on.
        ASSERT_TRUE(muxer.writeAudioFrame(&frame)) << muxer.GetLastError();
        done += n;
    }
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    // Names starting with a dot are listed too, so a hidden temporary file would be counted. A
    // folder that cannot be opened gives an empty list.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

bool exists(const std::string& path) { return std::fopen(path.c_str(), "rb") ? true : false; }

} // namespace

TEST(Muxer, WritesAudioFilesOfTheRightLength)
{
    struct Case {
        const char* name;
        int muxer;
        int codec;
        int rate;
        int bitrate;
        // The codec name that avcodec_get_name reports for the finished file.
        const char* decoder;
    };
    const Case cases[] = {
        {"tone.mp3", OV_MUXER_ID_MP3, OV_CODEC_ID_MP3, 44100, 128000, "mp3"},
        {"tone.ac3", OV_MUXER_ID_AC3, OV_CODEC_ID_AC3, 48000, 192000, "ac3"},
        {"tone.wav", OV_MUXER_ID_WAV, OV_CODEC_ID_PCM_S16LE, 44100, 0, "pcm_s16le"},
    };
    const std::string folder = zido::test::makeTempFolder("mux");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        const COVMuxerContext context = audioContext(c.muxer, c.codec, c.rate, 2, c.bitrate);
        {
            // The inner block ends the muxer's life before the file is decoded, without a call to
            // Close.
            COVMuxer muxer(path.c_str(), &context);
            ASSERT_TRUE(muxer.IsOpen()) << muxer.GetLastError();
            writeTone(muxer, 1.0);
            EXPECT_FALSE(exists(path)) << "visible before it is complete";
        } // deletion completes the file
        const Decoded d = decodeAll(path);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.codec, c.decoder);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.channels, 2);
        // Encoders add at most one frame of priming and padding.
        EXPECT_NEAR(d.seconds(), 1.0, 0.06);
        // The library's own decoder reads it back too.
        COVDecoder decoder(path.c_str());
        ASSERT_TRUE(decoder.AudioStreamValidate());
        EXPECT_NEAR(double(decoder.GetAudioLength()) / OV_TICKS_PER_SECOND, 1.0, 0.08);
    }
    // Counted before empty.mp3 is created, so exactly the three tones are expected.
    EXPECT_EQ(folderEntries(folder).size(), 3u) << "no temporary file is left behind";

    // A recording ended before any sound still leaves a valid, empty file.
    const std::string empty = folder + "/empty.mp3";
    const COVMuxerContext mp3 = audioContext(OV_MUXER_ID_MP3, OV_CODEC_ID_MP3, 44100, 2, 128000);
    COVMuxer silent(empty.c_str(), &mp3);
    ASSERT_TRUE(silent.Close());
    const Decoded d = decodeAll(empty);
    // ok needs at least one sample, so even this file must decode to a little padding, though less
    // than 0.1 s.
    EXPECT_TRUE(d.ok);
    EXPECT_LT(d.seconds(), 0.1);
}

TEST(Muxer, ConvertsOtherInputFormats)
{
    const std::string path = zido::test::makeTempFolder("conv") + "/mono8.mp3";
    const COVMuxerContext context = audioContext(OV_MUXER_ID_MP3, OV_CODEC_ID_MP3, 44100, 2, 128000);
    COVMuxer muxer(path.c_str(), &context);
    ASSERT_TRUE(muxer.IsOpen());
    // Half a second at 22050 Hz is 11025 sample frames. Taken unconverted as 44100 Hz they would
    // last 0.25 s, and the total would miss 1.0 s by far more than the tolerance.
    writeTone(muxer, 0.5, 22050, 1, OV_SAMPLE_FMT_U8);
    writeTone(muxer, 0.5, 48000, 2, OV_SAMPLE_FMT_S16); // the format may change midway
    ASSERT_TRUE(muxer.Close());
    // Closing again after a successful close reports success again.
    EXPECT_TRUE(muxer.Close());
    const Decoded d = decodeAll(path);
    EXPECT_NEAR(d.seconds(), 1.0, 0.06);
    EXPECT_EQ(d.rate, 44100);

    COVAudioFrame late(44100, OV_SAMPLE_FMT_S16, 2);
    late.SetDecodeDataSize(4608);
    EXPECT_FALSE(muxer.writeAudioFrame(&late)) << "closed muxers refuse frames";
}

TEST(Muxer, RefusesWhatItCannotWriteAndKeepsTheOldFile)
{
    const std::string folder = zido::test::makeTempFolder("bad");
    const std::string path = folder + "/record.mp3";
    // Known contents at the target path show at the end whether any failed open touched them.
    ASSERT_TRUE(zido::test::writeFile(path, "previous recording"));

    struct Case {
        const char* what;
        COVMuxerContext context;
    };
    COVMuxerContext noAudio(OV_MUXER_ID_MP3);
    const Case cases[] = {
        {"unknown container", audioContext(4242, OV_CODEC_ID_MP3, 44100, 2, 128000)},
        {"unknown encoder", audioContext(OV_MUXER_ID_MP3, 4242, 44100, 2, 128000)},
        {"rate the encoder lacks", audioContext(OV_MUXER_ID_AC3, OV_CODEC_ID_AC3, 22050, 2, 192000)},
        {"no audio encoder", noAudio},
    };
    for (const Case& c : cases) {
        COVMuxer muxer(path.c_str(), &c.context);
        EXPECT_FALSE(muxer.IsOpen()) << c.what;
        EXPECT_STRNE(muxer.GetLastError(), "") << c.what;
        COVAudioFrame frame(44100, OV_SAMPLE_FMT_S16, 2);
        frame.SetDecodeDataSize(4608);
        EXPECT_FALSE(muxer.writeAudioFrame(&frame));
        // Close reports failure when the muxer never opened, unlike a repeated close after
        // success.
        EXPECT_FALSE(muxer.Close());
    }
    COVMuxer nullContext(path.c_str(), nullptr);
    EXPECT_FALSE(nullContext.IsOpen());

    // A folder that is really a file.
    const COVMuxerContext mp3 = audioContext(OV_MUXER_ID_MP3, OV_CODEC_ID_MP3, 44100, 2, 128000);
    COVMuxer blocked((path + "/inside.mp3").c_str(), &mp3);
    EXPECT_FALSE(blocked.IsOpen());

    EXPECT_EQ(zido::test::readFile(path), "previous recording");
    // nullContext and blocked still exist here, so the single entry shows that a failed open
    // leaves nothing behind even before destruction.
    EXPECT_EQ(folderEntries(folder).size(), 1u);
}

TEST(Muxer, UnusableFramesAreRefusedWithoutSpoilingTheFile)
{
    const std::string path = zido::test::makeTempFolder("frames") + "/t.mp3";
    const COVMuxerContext context = audioContext(OV_MUXER_ID_MP3, OV_CODEC_ID_MP3, 44100, 2, 128000);
    COVMuxer muxer(path.c_str(), &context);
    ASSERT_TRUE(muxer.IsOpen());
    EXPECT_FALSE(muxer.writeAudioFrame(nullptr));
    COVAudioFrame noChannels(44100, OV_SAMPLE_FMT_S16, 0);
    noChannels.SetDecodeDataSize(100);
    EXPECT_FALSE(muxer.writeAudioFrame(&noChannels));
    COVAudioFrame badFormat(44100, 7, 2);
    badFormat.SetDecodeDataSize(100);
    EXPECT_FALSE(muxer.writeAudioFrame(&badFormat));
    // No data size is set, so the frame holds no sound; it is accepted as nothing to write rather
    // than refused.
    COVAudioFrame empty(44100, OV_SAMPLE_FMT_S16, 2);
    EXPECT_TRUE(muxer.writeAudioFrame(&empty));
    // A capture thread writes while the owner closes.
    std::thread writer([&] { writeTone(muxer, 0.25); });
    writer.join();
    ASSERT_TRUE(muxer.Close());
    // Only the tone may count: the refused and empty frames before it must add no length.
    EXPECT_NEAR(decodeAll(path).seconds(), 0.25, 0.06);
}
