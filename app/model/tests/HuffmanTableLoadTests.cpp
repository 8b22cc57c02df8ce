// Photos carrying a Huffman table that overfills its code lengths, loaded as
// the application loads them: as a thumbnail, as the library's picture and as
// a slide of a show. None of them crashes; what libjpeg decodes is shown, and
// what it refuses leaves a failed thumbnail and a black slide.
#include "CLVPictrueRcContext.h"
#include "DamagedPictures.h"
#include "FileResource.h"
#include "HuffmanTableRows.h"
#include "LVThumbnailService.h"
#include "SlideshowFixture.h"

#include "OVCodecs/COVVideoFrame.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The pixels of a picture brighter than near black.
int litPixels(const QImage& picture)
{
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            lit += qGray(picture.pixel(x, y)) > 16;
    return lit;
}

// The first frame of a show of one 1 s slide of the file; null when none.
QImage firstSlideFrame(const std::string& path)
{
    modeltest::SlideshowFixture fx;
    modeltest::addFileResource<CLVPictrueRcContext>(fx.library, LV_RESOURCE_PICTURE, "photo", path, "test");
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("photo", 1000), LV_TRACK_VIDEO);
    show.StartDecoder();
    COVVideoFrame* frame = show.GetNextVideoFrame();
    return frame ? frame->ConvertToCGImage() : QImage();
}

TEST(HuffmanTableLoads, ThumbnailsLibraryPicturesAndSlidesShowWhatLibjpegDecodesAndNothingElse)
{
    const std::string dir = zido::test::makeTempFolder("tables");
    const std::string cacheRoot = zido::test::makeTempFolder("cache") + "/thumbnails";
    for (const modeltest::HuffmanTableRow& row : modeltest::huffmanTableRows()) {
        SCOPED_TRACE(row.name);
        const bool decodes = !row.libjpeg.failed;
        const std::string path = modeltest::writeBytes(dir, row.file, row.bytes);

        // The thumbnail, as the explorer and the slide strip ask for it.
        LVThumbnailService service(cacheRoot);
        QObject requester;
        QImage thumbnail;
        int calls = 0;
        service.request(LVThumbnailSubject::file(path), 128, &requester, [&](const QImage& picture) {
            thumbnail = picture;
            ++calls;
        });
        service.waitForIdle();
        EXPECT_EQ(service.hasFailed(LVThumbnailSubject::file(path)), !decodes);
        EXPECT_EQ(calls, decodes ? 1 : 0);
        if (decodes) {
            EXPECT_EQ(thumbnail.size(), modeltest::kHuffmanRowSize); // never enlarged
            EXPECT_GT(litPixels(thumbnail), thumbnail.width() * thumbnail.height() / 4);
        }

        // The library's own picture of the file.
        CLVPictrueRcContext context;
        context.setState(LV_STATE_TEMPORARY);
        context.setPath(path.c_str());
        const QImage picture = context.getThumbnail();
        EXPECT_EQ(picture.isNull(), !decodes);
        if (decodes) {
            EXPECT_EQ(picture.size(), modeltest::kHuffmanRowSize);
        }

        // The slide: the photo in the frame, or black where it cannot be read.
        const QImage frame = firstSlideFrame(path);
        ASSERT_FALSE(frame.isNull());
        if (decodes) {
            EXPECT_GT(litPixels(frame), frame.width() * frame.height() / 4);
        } else {
            EXPECT_EQ(litPixels(frame), 0);
        }
    }
}

} // namespace
