/*
 * Uses a menu page as a media source, the way a decoder is used: start it, clone it, then pull
 * video and audio frames until null comes back. startedClone and pullAll do this for most tests,
 * which then compare timestamps, sizes and pictures. Times count 10,000,000 ticks to the second.
 * The length is that of the page, or of its music when that is longer.
 */
#include "COVMenuTemplate.h"

#include "MenuTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// The picture already has the pixel size of a 16:9 NTSC page, 852 by 480, while the page's own
// coordinates are 784 by 441.
std::unique_ptr<COVMenuTemplate> pageWithImage()
{
    auto page = std::make_unique<COVMenuTemplate>(COVRectEx(0, 0, 784, 441));
    QImage image(852, 480, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 20));
    page->setImage(image);
    return page;
}

// StartDecoder comes before Clone, and the caller owns the pointer that Clone returns.
std::unique_ptr<IOVDecoderInterface> startedClone(COVMenuTemplate& page)
{
    page.StartDecoder();
    return std::unique_ptr<IOVDecoderInterface>(page.Clone());
}

struct Pulled {
    std::vector<int64_t> video;
    std::vector<int64_t> audio;
    std::vector<int> audioBytes;
    QImage firstPicture;
};

// Reads all the video first and then all the audio. Frames are not deleted here, and each is used
// only until the next call.
Pulled pullAll(IOVDecoderInterface& source)
{
    Pulled p;
    while (COVVideoFrame* f = source.GetNextVideoFrame()) {
        // The list is still empty only for the first frame, because its timestamp is added
        // afterwards; no other picture is converted.
        if (p.video.empty())
            p.firstPicture = f->ConvertToCGImage();
        p.video.push_back(f->GetTimestamp());
    }
    while (COVAudioFrame* a = source.GetNextAudioFrame()) {
        p.audio.push_back(a->GetTimestamp());
        p.audioBytes.push_back(a->GetDataSize());
    }
    return p;
}

TEST(MenuSource, FixedAnswersOfAPage)
{
    auto page = pageWithImage();
    EXPECT_EQ(page->GetAudioStreamCount(), 1);
    EXPECT_FALSE(page->SetVideoStreamIndex(1));
    EXPECT_TRUE(page->SetVideoStreamIndex(0));
    EXPECT_TRUE(page->SetAudioStreamIndex(0));
    EXPECT_FALSE(page->SetAudioStreamIndex(1));
    EXPECT_DOUBLE_EQ(page->GetVideoTimebase(), 10000000.0);
    EXPECT_DOUBLE_EQ(page->GetAudioTimebase(), 10000000.0);
    EXPECT_EQ(page->GetVideoDisplayWidth(), 784);
    EXPECT_EQ(page->GetVideoCodecHeight(), 441);
    // 44100 samples of two 16-bit channels make 176400 bytes a second, and eight times that is the
    // bitrate. The frame duration of 400000 ticks is 1/25 second.
    EXPECT_EQ(page->GetAudioBytesPerSec(), 176400);
    EXPECT_EQ(page->GetAudioBitrate(), 1411200);
    EXPECT_EQ(page->GetVideoFrameDuration(), 400000);
    EXPECT_EQ(page->GetVideoBitrate(), 5000);
    EXPECT_EQ(page->getThumbnailFrame(), nullptr);
    EXPECT_STREQ(page->GetFilePath(), "default");
}

TEST(MenuSource, PagesWithoutMusicGiveFramesAndSilenceForTheirLength)
{
    struct Case {
        bool emptyPage;
        size_t video, audio;
        int64_t length;
    };
    // Both ends are included: 10 seconds at 25 frames give 250 steps and 251 frames, and silence
    // in blocks of a tenth of a second gives 101. An empty page lasts one second, hence 26 and 11.
    // A block holds 176400 / 10 = 17640 bytes.
    const Case cases[] = {{false, 251, 101, 100000000}, {true, 26, 11, 10000000}};
    for (const Case& c : cases) {
        auto page = pageWithImage();
        page->setIsNoneMenu(c.emptyPage);
        auto clone = startedClone(*page);
        EXPECT_EQ(clone->GetAudioLength(), c.length);
        EXPECT_EQ(clone->GetFileLength(), c.length);
        EXPECT_EQ(clone->GetVideoLength(), c.length);
        const Pulled p = pullAll(*clone);
        ASSERT_EQ(p.video.size(), c.video);
        ASSERT_EQ(p.audio.size(), c.audio);
        EXPECT_EQ(p.video[1], 400000);
        EXPECT_EQ(p.video.back(), c.length);
        EXPECT_EQ(p.audio.back(), c.length);
        EXPECT_EQ(p.audioBytes.front(), 17640);
        EXPECT_EQ(clone->GetNextVideoFrame(), nullptr);
        EXPECT_EQ(clone->GetNextAudioFrame(), nullptr);
    }
}

TEST(MenuSource, FramesCarryThePagePictureAtThePagesPixelSize)
{
    auto page = pageWithImage();
    auto clone = startedClone(*page);
    COVVideoFrame* frame = clone->GetNextVideoFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTimestamp(), 0);
    EXPECT_EQ(frame->GetFrameWidth(), 852);
    EXPECT_EQ(frame->GetFrameHeight(), 480);
    // Row 240, column 400, with four bytes a pixel and no padding between rows. The bytes checked
    // are red, green and alpha, at 0, 1 and 3.
    const unsigned char* px = frame->GetPanelData() + (240 * 852 + 400) * 4;
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[1], 40);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(clone->GetNextVideoFrame()->GetTimestamp(), 400000);

    // Without a picture the frames still come and advance.
    COVMenuTemplate bare(COVRectEx(0, 0, 784, 441));
    EXPECT_EQ(bare.GetNextVideoFrame()->GetTimestamp(), 0);
    EXPECT_EQ(bare.GetNextVideoFrame()->GetTimestamp(), 400000);
}

TEST(MenuSource, SeekMovesVideoAndSilence)
{
    auto page = pageWithImage();
    auto clone = startedClone(*page);
    // The target is five seconds, a multiple of the frame duration, so the next frame carries
    // exactly that time.
    EXPECT_TRUE(clone->SeekMediaFile(50000000));
    EXPECT_EQ(clone->GetNextVideoFrame()->GetTimestamp(), 50000000);
    EXPECT_EQ(clone->GetNextVideoFrame()->GetTimestamp(), 50400000);
    EXPECT_EQ(clone->GetNextAudioFrame()->GetTimestamp(), 50000000);
    // At the end, a seek brings the frames back.
    pullAll(*clone);
    // The source had reached its end and was answering null, so the seek must also undo that
    // state.
    clone->SeekMediaFile(0);
    ASSERT_NE(clone->GetNextVideoFrame(), nullptr);
}

TEST(MenuSource, MusicLongerThanThePageStretchesTheVideo)
{
    // 12.5 seconds is longer than the ten of a page and is no whole number of frames.
    const std::string wav = writeWav(zido::test::makeTempFolder("music") + "/tune.wav", 12.5);
    auto page = pageWithImage();
    page->setAudioName(wav.c_str());
    page->ReleaseAudioStream(); // as the model hands pages out
    auto clone = startedClone(*page);
    EXPECT_EQ(clone->GetFileLength(), 125000000);
    // The converter ends the picture at the video length: the music's.
    EXPECT_EQ(clone->GetVideoLength(), 125000000);
    EXPECT_EQ(clone->GetAudioSampleRate(), 44100);
    EXPECT_TRUE(clone->SetAudioStreamIndex(0));
    const Pulled p = pullAll(*clone);
    // 12.5 * 25 = 312.5, so the frames run from 0 to 313, and the last is at 313 * 400000 =
    // 125200000, the first time not before the end of the music.
    ASSERT_EQ(p.video.size(), 314u);
    EXPECT_EQ(p.video.back(), 125200000);
    ASSERT_FALSE(p.audio.empty());
    EXPECT_GE(p.audio.back(), 125000000);
}

TEST(MenuSource, ClonesPulledOnTwoThreadsGiveTheSameFramesAsOne)
{
    auto page = pageWithImage();
    auto reference = startedClone(*page);
    const Pulled expected = pullAll(*reference);

    Pulled results[2];
    std::vector<std::unique_ptr<IOVDecoderInterface>> clones;
    // The clones are made before any thread starts. Each thread then uses only its own clone and
    // its own result, so no lock is needed.
    clones.push_back(startedClone(*page));
    clones.push_back(startedClone(*page));
    std::thread threads[2];
    // The index is captured by value because the loop changes it; the arrays may be captured by
    // reference because the threads are joined before they go out of scope.
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] { results[i] = pullAll(*clones[i]); });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(results[i].video, expected.video);
        EXPECT_EQ(results[i].audio, expected.audio);
        EXPECT_EQ(results[i].firstPicture, expected.firstPicture);
    }
}

} // namespace
