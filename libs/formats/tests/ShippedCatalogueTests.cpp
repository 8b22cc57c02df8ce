// The shipped catalogue: the entries the application relies on, and every
// format really exports through this FFmpeg with its default settings.
#include "CatalogueFixture.h"

#include "COVCategoryContext.h"
#include "COVProfileContext.h"
#include "COVProfileMgr.h"
#include "CProfilor.h"
#include "OVFormatContext.h"

#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVCodecs/COVMuxerContext.h"
#include "OVCodecs/OVCodecTable.h"
#include "OVCoreLib/COVLocalizedStrings.h"
#include "OVCoreLib/COVResourceLoad.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sys/stat.h>

namespace {

// The slideshow's own picture and sound.
constexpr int kSlideWidth = 720;
// These are also the fallback in size(), so a format without a size of its own is encoded at 720 x
// 480, the size of the source picture.
constexpr int kSlideHeight = 480;

// Loads the catalogue through the manager's default constructor and lists its formats flat,
// profile by profile. The pointers lead into mgr, so they hold only as long as this object, and a
// copy of it would still point into the first one.
struct Catalogue {
    COVProfileMgr mgr;
    std::vector<const CProfilor*> formats;
    Catalogue()
    {
        for (int p = 0; p < mgr.GetProfileCount(); ++p)
            for (int f = 0; f < mgr.GetProfileContext(p)->GetFormatCount(); ++f)
                formats.push_back(mgr.GetProfileContext(p)->GetFormatContext(f));
    }
};

// The file is read once, at the first call, and every later caller gets the same object. Whatever
// the load logs is therefore logged during that first call only.
const Catalogue& shipped()
{
    static Catalogue catalogue;
    return catalogue;
}

// Text for SCOPED_TRACE that tells which entry failed: profile id, slash, format id, then the
// stored name, so format 7 of profile 1 starts with "1/7 ".
std::string label(const CProfilor* f)
{
    return std::to_string(f->GetProfileID()) + "/" + std::to_string(f->GetFormatID()) + " " + f->getStoredName();
}

// Always writes both w and h. A null resolution gives 720 x 480, while 1280 x 720 is passed on
// unchanged.
void size(const COVEncodecContext* video, const OVRational* r, int& w, int& h)
{
    (void)video;
    w = r && r->first > 0 ? r->first : kSlideWidth; // "auto": the slideshow's size
    h = r && r->second > 0 ? r->second : kSlideHeight;
}

// Returns an open encoder that the caller must free, or null with the reason in why. On success
// why is left alone.
AVCodecContext* openVideo(const COVEncodecContext* video, const OVRational* resolution, const OVRational* rate,
                          bool globalHeader, std::string& why)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(video->getEncoderName() ? video->getEncoderName() : "");
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
        why = "no video encoder for codec id " + std::to_string(video->getCodecID());
        return nullptr;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    size(video, resolution, c->width, c->height);
    const OVRational fps = rate ? *rate : OVRational{1, 25, {}};
    // The time base is the inverse of the frame rate, so a timestamp is simply the frame's number:
    // 30000/1001 frames per second give a base of 1001/30000.
    c->time_base = AVRational{fps.second, fps.first};
    c->framerate = AVRational{fps.first, fps.second};
    // Takes the first pixel format the encoder lists; exportOneSecond reads it back from the
    // context and scales the picture into it.
    c->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    if (const OVElement* bitrate = video->getUsedBitrate())
        c->bit_rate = bitrate->value;
    // Zero or less means that the catalogue sets nothing, and the encoder keeps its own default
    // for the profile, and likewise for the level.
    if (video->getEncodedProfile() > 0)
        c->profile = video->getEncodedProfile();
    if (video->getEncodedLevel() > 0)
        c->level = video->getEncodedLevel();
    if (video->getInterlaceEncoded())
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    c->gop_size = 12;
    c->thread_count = 1;
    // MPEG program streams size their buffers from the video buffer verifier.
    if (codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO) {
        // The peak is one and a half times the average: 4000000 gives 6000000. The larger buffer
        // is for frames of more than 414720 pixels, so 720 x 576 still takes the smaller one and
        // 1280 x 720 the larger. The bit rate must be set before this.
        c->rc_max_rate = c->bit_rate * 3 / 2;
        c->rc_buffer_size = c->width * c->height > 720 * 576 ? 9781248 : 1835008;
    }
    // Containers with this flag keep the codec's headers once in the stream description instead of
    // in the packets. The encoder has to know before it is opened.
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE];
        av_strerror(rc, text, sizeof text);
        // The message reads the size from the context, so it is put together before the context is
        // freed.
        why = std::string(codec->name) + " " + std::to_string(c->width) + "x" + std::to_string(c->height) + " at "
            + std::to_string(fps.first) + "/" + std::to_string(fps.second) + ": " + text;
        // Also sets c to null, so the return below hands back null after a failure.
        avcodec_free_context(&c);
    }
    return c;
}

// Same contract as openVideo: the caller frees the context, and null comes with a reason in why. A
// missing rate means 44100 Hz and missing channels mean two.
AVCodecContext* openAudio(const COVEncodecContext* audio, const OVElement* rate, const OVElement* channels,
                          bool globalHeader, std::string& why)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(audio->getEncoderName() ? audio->getEncoderName() : "");
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) {
        why = "no audio encoder for codec id " + std::to_string(audio->getCodecID());
        return nullptr;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = rate ? rate->value : 44100;
    const int count = channels ? channels->value : 2;
    bool layout = false;
    // An encoder that lists its layouts gets the first one with the wanted number of channels; the
    // list ends with an entry of zero channels. One without a list gets FFmpeg's default layout
    // for that number.
    if (codec->ch_layouts) {
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels && !layout; ++l)
            if (l->nb_channels == count)
                layout = av_channel_layout_copy(&c->ch_layout, l) == 0;
    } else {
        av_channel_layout_default(&c->ch_layout, count);
        layout = true;
    }
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // Any two-byte format in the list replaces the first one, planar or not, and the last such
    // entry wins. A list of S32P, FLTP, S16P ends with S16P, while a list of FLTP alone keeps
    // FLTP.
    if (codec->sample_fmts)
        for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (av_get_bytes_per_sample(*f) == 2)
                c->sample_fmt = *f; // what a 16-bit catalogue entry asks for
    if (const OVElement* bitrate = audio->getUsedBitrate())
        c->bit_rate = bitrate->value;
    // One tick is one sample, so timestamps count samples, as exportOneSecond does with done.
    c->time_base = AVRational{1, c->sample_rate};
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // When no listed layout has the wanted number of channels the encoder is not opened at all.
    // The error code sends this case through the same message and clean-up as a failed open.
    const int rc = layout ? avcodec_open2(c, codec, nullptr) : AVERROR(EINVAL);
    if (rc < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE];
        av_strerror(rc, text, sizeof text);
        why = std::string(codec->name) + " " + std::to_string(c->sample_rate) + " Hz " + std::to_string(count)
            + " channels: " + text;
        avcodec_free_context(&c);
    }
    return c;
}

// Fills the frame with a 440 Hz tone, the same in every channel. first is the position of the
// frame's first sample in the whole stream, so the wave runs on from frame to frame without a
// jump.
void fillSound(AVFrame* frame, int64_t first)
{
    const int channels = frame->ch_layout.nb_channels;
    const AVSampleFormat fmt = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    const int bytes = av_get_bytes_per_sample(fmt);
    for (int i = 0; i < frame->nb_samples; ++i) {
        // The peak of 0.3 keeps every conversion below within its type: for 16 bits it is about
        // 9830 of 32767.
        const double v = 0.3 * std::sin(2 * M_PI * 440.0 * double(first + i) / frame->sample_rate);
        for (int ch = 0; ch < channels; ++ch) {
            // Planar formats have one buffer per channel, the others take turns in a single one.
            // Sample 10 of channel 1 in 16-bit stereo is at byte 20 of plane 1, or at byte (10 * 2
            // + 1) * 2 = 42 of the shared buffer.
            uint8_t* p = planar ? frame->data[ch] + i * bytes : frame->data[0] + (i * channels + ch) * bytes;
            // The packed form of the format is switched on, so one case serves both its planar and
            // its interleaved kind.
            switch (av_get_packed_sample_fmt(fmt)) {
            case AV_SAMPLE_FMT_U8: *p = uint8_t(128 + v * 127); break;
            case AV_SAMPLE_FMT_S16: { const int16_t s = int16_t(v * 32767); std::memcpy(p, &s, 2); break; }
            case AV_SAMPLE_FMT_S32: { const int32_t s = int32_t(v * 2147483647.0); std::memcpy(p, &s, 4); break; }
            case AV_SAMPLE_FMT_FLT: { const float s = float(v); std::memcpy(p, &s, 4); break; }
            case AV_SAMPLE_FMT_DBL: std::memcpy(p, &v, 8); break;
            default: break;
            }
        }
    }
}

// Owns all that one output file needs, so the functions below can return at any step without
// cleaning up. Index 0 of the arrays is the picture and 1 the sound; an entry stays null when the
// format lacks that part.
struct Output {
    AVFormatContext* oc = nullptr;
    AVCodecContext* enc[2] = {nullptr, nullptr};
    AVStream* st[2] = {nullptr, nullptr};
    AVPacket* pkt = av_packet_alloc();
    ~Output()
    {
        // By reference, because avcodec_free_context takes the pointer's address. It accepts a
        // null context, as for a file with sound only.
        for (AVCodecContext*& c : enc)
            avcodec_free_context(&c);
        // Freeing the format context does not close the file, so that comes first. exportOneSecond
        // closes the file itself before it reads it back; pb is null by then and this is skipped.
        if (oc && oc->pb)
            avio_closep(&oc->pb);
        avformat_free_context(oc);
        av_packet_free(&pkt);
    }
    // Sends one frame and writes every packet that is ready, which may be none or several. A null
    // frame tells the encoder that the input has ended, and the loop then drains what it held
    // back. After that the encoder takes no more frames.
    bool send(int i, AVFrame* frame, std::string& why)
    {
        if (avcodec_send_frame(enc[i], frame) < 0) {
            why = "encoding failed";
            return false;
        }
        while (avcodec_receive_packet(enc[i], pkt) == 0) {
            // Encoder and stream may count in different units, since the muxer can choose its own
            // when the header is written. Frame 3 in units of 1/25 becomes 10800 in units of
            // 1/90000.
            av_packet_rescale_ts(pkt, enc[i]->time_base, st[i]->time_base);
            pkt->stream_index = st[i]->index;
            // Takes over the packet's data and leaves pkt blank, so the same packet can be filled
            // again in the next round.
            if (av_interleaved_write_frame(oc, pkt) < 0) {
                why = "the container refused a packet";
                return false;
            }
        }
        return true;
    }
};

// Opens the container with one stream of the encoder; empty text when it takes it.
std::string containerTakes(const COVMuxerContext* muxer, const AVCodecContext* enc, const std::string& path)
{
    Output out;
    if (avformat_alloc_output_context2(&out.oc, nullptr, muxer->getMuxerName(), path.c_str()) < 0 || !out.oc)
        return "no container";
    AVStream* st = avformat_new_stream(out.oc, nullptr);
    // Copies the settings of an encoder that is already open, including headers it made when it
    // was opened, so enc must have been opened before the call.
    avcodec_parameters_from_context(st->codecpar, enc);
    st->time_base = enc->time_base;
    if (avio_open(&out.oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return "cannot write " + path;
    // No packet is needed for this test: a muxer turns down a codec or setting it cannot store
    // when the header is written.
    if (avformat_write_header(out.oc, nullptr) < 0)
        return std::string("the container refuses ") + avcodec_get_name(enc->codec_id);
    // Belongs to a header that was written, and releases what the muxer set up for it.
    av_write_trailer(out.oc);
    return "";
}

// Writes one second of the slideshow's picture and sound through the container
// and encoders given, and reads the file back. Empty text on success.
std::string exportOneSecond(const COVMuxerContext* muxer, const COVEncodecContext* video,
                            const COVEncodecContext* audio, const std::string& path)
{
    std::string why;
    Output out;
    if (avformat_alloc_output_context2(&out.oc, nullptr, muxer->getMuxerName(), path.c_str()) < 0 || !out.oc)
        return std::string("no container ") + (muxer->getMuxerName() ? muxer->getMuxerName() : "(unknown id)");
    // Asked of the container before the encoders are opened, since both depend on the answer.
    const bool global = out.oc->oformat->flags & AVFMT_GLOBALHEADER;
    const COVEncodecContext* encoders[2] = {video, audio};
    // Either encoder may be null, and its stream is then left out. A format with sound only has
    // its single stream at index 0 of the file though it sits at entry 1 of the arrays, which is
    // why send() uses the stream's own index.
    for (int i = 0; i < 2; ++i) {
        if (!encoders[i])
            continue;
        out.enc[i] = i == 0 ? openVideo(video, video->getUsedResolution(), video->getUsedFramerate(), global, why)
                            : openAudio(audio, audio->getUsedSamplerate(), audio->getUsedChannel(), global, why);
        if (!out.enc[i])
            return why;
        out.st[i] = avformat_new_stream(out.oc, nullptr);
        avcodec_parameters_from_context(out.st[i]->codecpar, out.enc[i]);
        out.st[i]->time_base = out.enc[i]->time_base;
    }
    if (avio_open(&out.oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return "cannot write " + path;
    // All streams have to be added by now, and the time bases are final only after this call.
    if (avformat_write_header(out.oc, nullptr) < 0)
        return "the container refused the streams";

    AVFrame* frame = av_frame_alloc();
    std::string failure;
    if (out.enc[0]) {
        // The slideshow's RGBX picture, scaled to the format's size.
        AVCodecContext* c = out.enc[0];
        SwsContext* sws = sws_getContext(kSlideWidth, kSlideHeight, AV_PIX_FMT_RGB0, c->width, c->height, c->pix_fmt,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
        std::vector<uint8_t> rgb(size_t(kSlideWidth) * kSlideHeight * 4);
        // The rate rounded to whole frames: 30000/1001 gives 30 and 25/1 gives 25, about a second
        // each.
        const int frames = int(std::lround(double(c->framerate.num) / c->framerate.den));
        for (int n = 0; n < frames && failure.empty(); ++n) {
            // All four bytes of a pixel get the same value, a grey ramp that wraps at 256 and
            // moves on by 8 with each frame, so no two neighbouring frames are alike. Pixel 10 of
            // frame 2 has the value 10 + 16 = 26.
            for (size_t i = 0; i < rgb.size(); ++i)
                rgb[i] = uint8_t((i / 4 + n * 8) & 0xff);
            // The encoder may still hold earlier frames, so each one gets a new buffer.
            // Unreferencing also clears the format and size, which have to be set again before the
            // buffer is allocated.
            av_frame_unref(frame);
            frame->format = c->pix_fmt;
            frame->width = c->width;
            frame->height = c->height;
            av_frame_get_buffer(frame, 0);
            const uint8_t* src[1] = {rgb.data()};
            const int stride[1] = {kSlideWidth * 4};
            sws_scale(sws, src, stride, 0, kSlideHeight, frame->data, frame->linesize);
            frame->pts = n;
            out.send(0, frame, failure);
        }
        sws_freeContext(sws);
        // Without this end signal the frames that the encoder keeps back for reordering would be
        // missing from the file.
        if (failure.empty())
            out.send(0, nullptr, failure);
    }
    // The sound is encoded after the whole picture. av_interleaved_write_frame holds packets back
    // and orders them by time, so the streams still end up mixed in the file.
    if (out.enc[1] && failure.empty()) {
        AVCodecContext* c = out.enc[1];
        // An encoder with a fixed frame size must get just that many samples; zero means that it
        // takes any number, and 1024 is used.
        const int chunk = c->frame_size > 0 ? c->frame_size : 1024;
        // Whole chunks are sent, so the sound may run slightly past a second: at 44100 Hz with
        // chunks of 1152 it takes 39 frames, 44928 samples.
        for (int64_t done = 0; done < c->sample_rate && failure.empty(); done += chunk) {
            av_frame_unref(frame);
            frame->format = c->sample_fmt;
            frame->sample_rate = c->sample_rate;
            frame->nb_samples = chunk;
            av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
            av_frame_get_buffer(frame, 0);
            fillSound(frame, done);
            frame->pts = done;
            out.send(1, frame, failure);
        }
        if (failure.empty())
            out.send(1, nullptr, failure);
    }
    av_frame_free(&frame);
    if (!failure.empty())
        return failure;
    // Comes after both encoders have been drained, because nothing can be added once the trailer
    // is written.
    if (av_write_trailer(out.oc) < 0)
        return "cannot complete the file";
    // Writes out what is still buffered, so the file is whole when it is opened again below. It
    // also clears pb, and Output does not close it a second time.
    avio_closep(&out.oc->pb);

    // Read it back.
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0)
        return "the file does not open";
    avformat_find_stream_info(in, nullptr);
    const unsigned expected = (video ? 1u : 0u) + (audio ? 1u : 0u);
    unsigned streams = 0; // DVD files add a navigation stream
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVMediaType type = in->streams[i]->codecpar->codec_type;
        streams += type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
    }
    // An unknown duration is negative and becomes 0 here, so it fails the length check below.
    const double seconds = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;
    avformat_close_input(&in);
    if (streams != expected)
        return "read back " + std::to_string(streams) + " streams";
    // Half a second is enough, as containers differ in how exactly they tell their length.
    if (seconds < 0.5)
        return "read back " + std::to_string(seconds) + " s";
    return "";
}

} // namespace

TEST(ShippedCatalogue, HoldsTheFormatsTheApplicationReliesOn)
{
    // Declared before shipped() is called, so that warnings from reading the file land in this log
    // when the load happens here.
    profilor_test::LogCapture log;
    const COVProfileMgr& mgr = shipped().mgr;
    ASSERT_GE(mgr.GetProfileCount(), 5) << log.all();
    EXPECT_EQ(log.all(), "") << "the shipped file reads without a warning";
    EXPECT_EQ(mgr.GetProfileContext(0)->GetProfileID(), 1u);
    EXPECT_GE(mgr.GetCategoryCount(), 5);

    // The same pair of ids that the chooser tests select with setSelectedid.
    const CProfilor* preselected = mgr.GetFormatContext(1, 7);
    ASSERT_NE(preselected, nullptr);
    EXPECT_EQ(preselected->getMuxerContext()->getMuxerID(), OV_MUXER_ID_MP4);
    EXPECT_EQ(preselected->getMuxerContext()->getUsedVideoCodec()->getCodecID(), OV_CODEC_ID_H264);
    EXPECT_EQ(preselected->getMuxerContext()->getUsedAudioCodec()->getCodecID(), OV_CODEC_ID_AAC);

    const CProfilor* record = mgr.GetDefaultAudioFmtContext();
    ASSERT_NE(record, nullptr);
    const COVMuxerContext* mp3 = record->getMuxerContext();
    EXPECT_EQ(mp3->getMuxerID(), OV_MUXER_ID_MP3);
    EXPECT_STREQ(mp3->getMuxerExtension(), ".mp3");
    // Without a video codec the default recording format is sound only.
    EXPECT_EQ(mp3->getSupportVideoCodecCount(), 0);
    const COVEncodecContext* lame = mp3->getUsedAudioCodec();
    ASSERT_NE(lame, nullptr);
    EXPECT_EQ(lame->getCodecID(), OV_CODEC_ID_MP3);
    EXPECT_EQ(lame->getUsedSamplerate()->value, 44100);
    EXPECT_EQ(lame->getUsedChannel()->value, 2);
    EXPECT_EQ(lame->getUsedBitrate()->value, 128000);
    EXPECT_EQ(lame->getUsedSampleFormat(), 1);

    const CProfilor* hd = mgr.GetDefaultHDFmtContext();
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(hd->getMuxerContext()->getMuxerID(), OV_MUXER_ID_MP4);
    const COVEncodecContext* x264 = hd->getMuxerContext()->getUsedVideoCodec();
    EXPECT_EQ(x264->getCodecID(), OV_CODEC_ID_H264);
    // Only the heights matter, wherever they stand in the list: 720 and 1080 must both be on
    // offer.
    std::set<int> heights;
    for (int i = 0; i < x264->getSupportResolutionCount(); ++i)
        heights.insert(x264->getSupportResolution(i)->second);
    EXPECT_TRUE(heights.count(720) && heights.count(1080));
    EXPECT_GE(mgr.GetDefaultFmtContext()->getMuxerContext()->getUsedVideoCodecIndex(), 0);
}

TEST(ShippedCatalogue, EveryEntryIsCompleteAndNamed)
{
    const std::string folder = OVGetBundleResourceFolder(OVFormat_getBundleID());
    COVLocalizedStrings names("localizedformat", OVFormat_getBundleID());
    ASSERT_TRUE(names.IsLoaded());
    auto named = [&](const char* text) { return names.GetCount() && std::string(names.getLocalizedString(text)) != ""; };
    // An icon id is the name of a png file in the bundle's resource folder. An empty id fails
    // before the disk is asked.
    auto hasIcon = [&](const char* id) {
        struct stat st;
        return *id && ::stat((folder + "/" + id + ".png").c_str(), &st) == 0;
    };
    const COVProfileMgr& mgr = shipped().mgr;
    // Starts as an empty table and is filled with the catalogue's texts. Comparing the counts
    // shows an entry too many or too few; the calls of named() below look up the single texts.
    COVLocalizedStrings all(nullptr);
    mgr.saveLocalizedStrings(&all);
    EXPECT_EQ(all.GetCount(), names.GetCount()) << "the name table covers the catalogue texts";
    for (int c = 0; c < mgr.GetCategoryCount(); ++c) {
        EXPECT_TRUE(hasIcon(mgr.GetCategoryIconID(c))) << mgr.GetCategoryIconID(c);
        EXPECT_TRUE(named(mgr.GetCategoryContext(c)->getStoredName()));
    }
    std::set<unsigned> ids;
    for (const CProfilor* f : shipped().formats) {
        SCOPED_TRACE(label(f));
        // insert reports false for an id it already holds, so a repeated format id fails here even
        // if it is in another profile.
        EXPECT_TRUE(ids.insert(f->GetFormatID()).second) << "format ids are unique across the file";
        EXPECT_STRNE(f->getStoredDesci(), "");
        EXPECT_TRUE(named(f->getStoredName()) && named(f->getStoredDesci()));
        EXPECT_TRUE(hasIcon(f->GetIconID())) << f->GetIconID();
        EXPECT_TRUE(hasIcon(mgr.GetProfileContext(f->GetProfileID())->GetIconID()));
        const COVMuxerContext* m = f->getMuxerContext();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->isSupported());
        ASSERT_GT(m->getSupportVideoCodecCount() + m->getSupportAudioCodecCount(), 0);
        // A used index below zero stands for no codec, and it must occur exactly when the list is
        // empty. The same goes for the video line that follows.
        EXPECT_EQ(m->getUsedAudioCodecIndex() >= 0, m->getSupportAudioCodecCount() > 0);
        EXPECT_EQ(m->getUsedVideoCodecIndex() >= 0, m->getSupportVideoCodecCount() > 0);
        const OVMuxerInfo* info = OVFindMuxerInfo(m->getMuxerID());
        EXPECT_EQ(info->hasVideo, m->getSupportVideoCodecCount() > 0);
        // Every codec on offer needs its defaults, not only the preselected one, because the
        // export test below runs each of them with its used settings.
        for (int i = 0; i < m->getSupportVideoCodecCount(); ++i) {
            const COVEncodecContext* v = m->getVideoCodec(i);
            EXPECT_EQ(v->getCodecKind(), OV_MEDIA_VIDEO);
            EXPECT_NE(v->getUsedResolution(), nullptr);
            EXPECT_NE(v->getUsedFramerate(), nullptr);
            EXPECT_NE(v->getUsedBitrate(), nullptr);
        }
        for (int i = 0; i < m->getSupportAudioCodecCount(); ++i) {
            const COVEncodecContext* a = m->getAudioCodec(i);
            EXPECT_EQ(a->getCodecKind(), OV_MEDIA_AUDIO);
            EXPECT_NE(a->getUsedSamplerate(), nullptr);
            EXPECT_NE(a->getUsedChannel(), nullptr);
            EXPECT_EQ(a->getUsedSampleFormat(), 1);
        }
    }
}

TEST(ShippedCatalogue, EveryListedSettingOpensItsEncoderAndContainer)
{
    av_log_set_level(AV_LOG_FATAL);
    // One file name serves every attempt, each overwriting the last; the muxer's extension is
    // added when it is used.
    const std::string probe = zido::test::makeTempFolder("probe") + "/probe";
    for (const CProfilor* f : shipped().formats) {
        SCOPED_TRACE(label(f));
        const COVMuxerContext* m = f->getMuxerContext();
        ASSERT_NE(m, nullptr);
        const bool global = av_guess_format(m->getMuxerName(), nullptr, nullptr)->flags & AVFMT_GLOBALHEADER;
        for (int i = 0; i < m->getSupportVideoCodecCount(); ++i) {
            const COVEncodecContext* v = m->getVideoCodec(i);
            // Each size goes with the default rate and each rate with the default size, not every
            // size with every rate. Four sizes and three rates make 7 attempts instead of 12, and
            // the default pair is tried twice.
            std::vector<std::pair<const OVRational*, const OVRational*>> combos;
            for (int r = 0; r < v->getSupportResolutionCount(); ++r)
                combos.emplace_back(v->getSupportResolution(r), v->getUsedFramerate());
            for (int r = 0; r < v->getSupportFramerateCount(); ++r)
                combos.emplace_back(v->getUsedResolution(), v->getSupportFramerate(r));
            for (const auto& [res, fps] : combos) {
                std::string why;
                AVCodecContext* c = openVideo(v, res, fps, global, why);
                EXPECT_NE(c, nullptr) << why;
                if (c) {
                    EXPECT_EQ(containerTakes(m, c, probe + m->getMuxerExtension()), "") << why;
                }
                // Also reached after a failed open; freeing a null context does nothing.
                avcodec_free_context(&c);
            }
        }
        for (int i = 0; i < m->getSupportAudioCodecCount(); ++i) {
            const COVEncodecContext* a = m->getAudioCodec(i);
            // Sound settings are few enough to try every rate with every number of channels: three
            // rates and two channel counts open the encoder six times.
            for (int r = 0; r < a->getSupportSamplerateCount(); ++r) {
                for (int ch = 0; ch < a->getSupportChannelCount(); ++ch) {
                    std::string why;
                    AVCodecContext* c = openAudio(a, a->getSupportSamplerate(r), a->getSupportChannel(ch), global, why);
                    EXPECT_NE(c, nullptr) << why;
                    if (c) {
                        EXPECT_EQ(containerTakes(m, c, probe + m->getMuxerExtension()), "")
                            << a->getSupportSamplerate(r)->value << " Hz";
                    }
                    avcodec_free_context(&c);
                    // FLV stores only these rates; other MP3 rates are muxed but play at the wrong speed.
                    if (m->getMuxerID() == OV_MUXER_ID_FLV) {
                        const int rate = a->getSupportSamplerate(r)->value;
                        EXPECT_TRUE(rate == 44100 || rate == 22050 || rate == 11025) << rate;
                    }
                }
            }
        }
    }
}

TEST(ShippedCatalogue, EveryFormatExportsOneSecondWithItsDefaults)
{
    // Short MPEG program streams make the muxer complain of buffer underflow;
    // the read-back below is the check.
    av_log_set_level(AV_LOG_FATAL);
    const std::string folder = zido::test::makeTempFolder("export");
    int exported = 0;
    for (const CProfilor* f : shipped().formats) {
        SCOPED_TRACE(label(f));
        const COVMuxerContext* m = f->getMuxerContext();
        ASSERT_NE(m, nullptr);
        // Each video encoder with the default audio, each audio encoder with the default video.
        std::vector<std::pair<const COVEncodecContext*, const COVEncodecContext*>> runs;
        for (int i = 0; i < m->getSupportVideoCodecCount(); ++i)
            runs.emplace_back(m->getVideoCodec(i), m->getUsedAudioCodec());
        // The default audio codec has already run with each video codec, so it is left out here
        // unless there is no video at all. Two video and three audio codecs make 2 + 2 = 4 runs;
        // three audio codecs alone make 3, each with a null video.
        for (int i = 0; i < m->getSupportAudioCodecCount(); ++i)
            if (i != m->getUsedAudioCodecIndex() || !m->getSupportVideoCodecCount())
                runs.emplace_back(m->getUsedVideoCodec(), m->getAudioCodec(i));
        for (const auto& [video, audio] : runs) {
            // Format id and both codec ids make up the name, with 0 for a missing part, so runs
            // with different codecs do not overwrite each other's files.
            const std::string path = folder + "/" + std::to_string(f->GetFormatID()) + "-"
                + std::to_string(video ? video->getCodecID() : 0) + "-" + std::to_string(audio ? audio->getCodecID() : 0)
                + m->getMuxerExtension();
            EXPECT_EQ(exportOneSecond(m, video, audio, path), "")
                << (video ? video->getEncoderName() : "-") << " + " << (audio ? audio->getEncoderName() : "-");
            ++exported;
        }
    }
    // At least one run for each format on average, so the test cannot pass by exporting nothing.
    EXPECT_GE(exported, int(shipped().formats.size()));

    // The DVD output of the codec library, in both norms.
    for (int norm : {COVDVDMuxerContext::kNormNTSC, COVDVDMuxerContext::kNormPAL}) {
        // A new context for each norm. The norm is set before the used codecs are asked for, so
        // that they are the ones for that norm.
        COVDVDMuxerContext dvd;
        dvd.setUsedNorm(norm);
        EXPECT_EQ(exportOneSecond(&dvd, dvd.getUsedVideoCodec(), dvd.getUsedAudioCodec(),
                                  folder + "/dvd" + std::to_string(norm) + dvd.getMuxerExtension()),
                  "")
            << "norm " << norm;
    }
}

// TVs take 576 lines at 25 frames per second and 480 at 29.97 (the Video CD
// halves, 288 and 240, alike), shown at a TV shape whatever the frame's size.
TEST(ShippedCatalogue, TvFormatsOnlyPairSizesRatesAndShapesAsTvsDo)
{
    // Counts the entries that were checked. If none had the category id tested below, the loop
    // would check nothing, and the count at the end would show it.
    int tvFormats = 0;
    for (const CProfilor* f : shipped().formats) {
        if (f->GetCategroyID() != 5)
            continue;
        SCOPED_TRACE(label(f));
        ++tvFormats;
        const COVMuxerContext* m = f->getMuxerContext();
        for (int i = 0; i < m->getSupportVideoCodecCount(); ++i) {
            const COVEncodecContext* v = m->getVideoCodec(i);
            // The height is raised to at least 1 to avoid a division by zero; an entry without a
            // shape then fails the comparison instead.
            const double shape = double(v->getDisplayAspectWidth()) / std::max(1, v->getDisplayAspectHeight());
            EXPECT_TRUE(std::abs(shape - 4.0 / 3.0) < 1e-9 || std::abs(shape - 16.0 / 9.0) < 1e-9) << "a TV shape";
            for (int r = 0; r < v->getSupportFramerateCount(); ++r) {
                const OVRational* rate = v->getSupportFramerate(r);
                // Rates are compared as exact fractions, so 2997/100 would not pass for
                // 30000/1001.
                const bool pal = rate->first == 25 && rate->second == 1;
                const bool ntsc = rate->first == 30000 && rate->second == 1001;
                ASSERT_TRUE(pal || ntsc) << rate->name;
                for (int s = 0; s < v->getSupportResolutionCount(); ++s) {
                    const OVRational* size = v->getSupportResolution(s);
                    // Multiplying crosswise tests for 4:3 without rounding: 640 * 3 and 480 * 4
                    // are both 1920, while 720 x 576 gives 2160 against 2304.
                    const bool square = size->first * 3 == size->second * 4; // 640 x 480 goes with either
                    const bool palSize = size->second == 576 || size->second == 288;
                    const bool ntscSize = size->second == 480 || size->second == 240;
                    // Every listed rate is tried with every listed size, since a user may combine
                    // them freely. A format offering 720 x 480 next to 25/1 fails here.
                    EXPECT_TRUE(square || (pal && palSize) || (ntsc && ntscSize)) << size->name << " at " << rate->name;
                }
            }
        }
    }
    EXPECT_EQ(tvFormats, 6) << "a PAL and an NTSC entry of each";
}
