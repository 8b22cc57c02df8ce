// Parameters, saved blocks, clones, equality, failures and threads.
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>
#include <vector>

using namespace effecttest;

namespace {

// Leaves byte 3 out, because a separate output keeps its own byte 3 under most effects while an
// in-place run keeps the input's. The loops follow the size of a, so b must be at least as large.
bool sameColourBytes(const QImage& a, const QImage& b)
{
    for (int r = 0; r < a.height(); ++r)
        for (int c = 0; c < a.width(); ++c)
            for (int k = 0; k < 3; ++k)
                if (pixelAt(a, r, c)[k] != pixelAt(b, r, c)[k])
                    return false;
    return true;
}

// Each effect at its initial values and at settings that reach other code paths.
std::vector<std::pair<OVBmpEffectID, std::vector<int>>> everySetting()
{
    std::vector<std::pair<OVBmpEffectID, std::vector<int>>> settings;
    // An empty list stands for the initial values. Looping over the count brings a newly added
    // effect into the tests below without a change here.
    for (int id = 0; id < OVGetBmpEffectCount(); ++id)
        settings.push_back({id, {}});
    settings.push_back({OVBmpEffectBrightness, {0}});
    settings.push_back({OVBmpEffectBrightness, {100}});
    settings.push_back({OVBmpEffectContrast, {100}});
    settings.push_back({OVBmpEffectSepia, {90, 20, 70}});
    settings.push_back({OVBmpEffectEmboss, {-3}});
    settings.push_back({OVBmpEffect3DGrid, {4, 60}});
    // Levels 0 and 100 select the first and last video patterns; the initial 50 already covers a
    // third one.
    settings.push_back({OVBmpEffectVideo, {0}});
    settings.push_back({OVBmpEffectVideo, {100}});
    return settings;
}

} // namespace

TEST(EffectParams, OutOfRangeIndexChangesNothing)
{
    EffectPtr brightness = makeEffect(OVBmpEffectBrightness);
    EXPECT_EQ(brightness->getEffectParamName(1), nullptr);
    // The value comes first and the index second, so this tries to store 70 at index 1. Brightness
    // has just index 0, which must stay at 50.
    brightness->setEffectParamValue(70, 1);
    brightness->setEffectParamValue(70, -1);
    EXPECT_EQ(brightness->getEffectParamValue(0), 50);
    EXPECT_EQ(brightness->getEffectParamValue(1), 0);
    EXPECT_EQ(*brightness, *makeEffect(OVBmpEffectBrightness));
}

TEST(EffectParams, CloneCarriesValuesAndItsTable)
{
    EffectPtr brightness = makeEffect(OVBmpEffectBrightness, {80});
    EffectPtr copy(brightness->clone());
    ASSERT_TRUE(copy);
    // The clone has to be an object of its own, not a second pointer to the original.
    EXPECT_NE(copy.get(), brightness.get());
    EXPECT_EQ(copy->getEffectParamValue(0), 80);
    EXPECT_EQ(*copy, *brightness);
    // d = 76: 0 -> 0 + 76*255/255
    const QImage out = applied(*copy, uniformPicture(1, 1, 0));
    // Reading 80 back does not prove that the pixels follow it. A clone still using the table for
    // 50 (d = 0) would leave black at 0 here instead of raising it to 76.
    EXPECT_EQ(pixelAt(out, 0, 0)[0], 76);

    // Two different values, one of them negative, show that both are copied, in order and without
    // clamping.
    EffectPtr grid = makeEffect(OVBmpEffect3DGrid, {7, -9});
    EffectPtr gridCopy(grid->clone());
    EXPECT_EQ(gridCopy->getEffectParamValue(0), 7);
    EXPECT_EQ(gridCopy->getEffectParamValue(1), -9);
}

TEST(EffectParams, EqualityComparesIdCountAndValues)
{
    EffectPtr gray1 = makeEffect(OVBmpEffectGray), gray2 = makeEffect(OVBmpEffectGray);
    EXPECT_TRUE(*gray1 == *gray2);
    EXPECT_TRUE(*gray1 == *gray1);
    EXPECT_FALSE(*makeEffect(OVBmpEffectContrast, {50}) == *makeEffect(OVBmpEffectContrast, {60}));
    // Both effects have one parameter and both hold 50, so the id alone makes them unequal.
    EXPECT_FALSE(*makeEffect(OVBmpEffectThreshold, {50}) == *makeEffect(OVBmpEffectVideo, {50}));
    // The difference sits in the last of three values, so a comparison that stops early would miss
    // it.
    EXPECT_FALSE(*makeEffect(OVBmpEffectSepia, {50, 50, 50}) == *makeEffect(OVBmpEffectSepia, {50, 50, 51}));
}

TEST(EffectParams, SavedBlockLoadsBackAndFollowsChanges)
{
    EffectPtr grid = makeEffect(OVBmpEffect3DGrid, {12, 34});
    void* block = nullptr;
    int size = 0;
    ASSERT_TRUE(grid->saveData(&block, size));
    // The block has a fixed size of kOVBmpEffectMaxParams ints, 4 * 4 = 16 bytes, although 3DGrid
    // uses just the first two.
    ASSERT_EQ(size, 16);
    int values[4];
    std::memcpy(values, block, sizeof values);
    EXPECT_EQ(values[0], 12);
    EXPECT_EQ(values[1], 34);

    // Loads the effect's own block back into itself, which must leave the values as they were. The
    // return value is the number of bytes taken.
    EXPECT_EQ(grid->loadData(block, size), 16);
    EXPECT_EQ(grid->getEffectParamValue(0), 12);
    EXPECT_EQ(grid->getEffectParamValue(1), 34);

    // The block handed out earlier shows the new value without a second saveData: it is a live
    // view of the effect's values, not a snapshot. A caller that needs the old values has to copy
    // them first.
    grid->setEffectParamValue(56, 0);
    std::memcpy(values, block, sizeof values);
    EXPECT_EQ(values[0], 56);

    // Because the block follows changes, this load receives 56 and 34 rather than the 12 and 34
    // present at saving, and so equals grid as it is now.
    EffectPtr other = makeEffect(OVBmpEffect3DGrid);
    EXPECT_EQ(other->loadData(block, 16), 16);
    EXPECT_EQ(*other, *grid);
}

TEST(EffectParams, BadSaveAndLoadLogAndChangeNothing)
{
    LogCapture log;
    EffectPtr contrast = makeEffect(OVBmpEffectContrast, {70});
    // Taken before the failing calls, so that the last check can show the table for 70 is still in
    // use and not just the stored number.
    const QImage before = applied(*contrast, noisePicture(9, 4, 3));

    int size = -1;
    EXPECT_FALSE(contrast->saveData(nullptr, size));
    EXPECT_TRUE(log.contains("failed to save effect parameter info."));

    const int block[2] = {10, 20};
    // 8 bytes would hold Contrast's single value, yet the size must be the full 16. The 10 in the
    // block must not be taken over.
    EXPECT_EQ(contrast->loadData(const_cast<int*>(block), 8), 0);
    EXPECT_TRUE(log.contains("faied to load effect parameter info data for error data size."));
    EXPECT_EQ(contrast->loadData(nullptr, 16), 0);
    // Three failing calls, one log line each: the save without a target, the short block and the
    // null block.
    EXPECT_EQ(log.count(), 3u);

    EXPECT_EQ(contrast->getEffectParamValue(0), 70);
    EXPECT_TRUE(sameColourBytes(applied(*contrast, noisePicture(9, 4, 3)), before));
}

TEST(EffectParams, LoadedValuesTakeEffectOnTheNextApplication)
{
    // The table must follow loaded values, not keep the one built for 50.
    EffectPtr brightness = makeEffect(OVBmpEffectBrightness);
    // Applies once at 50 first, so that a table for the old value has been in use before the load
    // replaces it.
    EXPECT_EQ(pixelAt(applied(*brightness, uniformPicture(1, 1, 0)), 0, 0)[0], 0);
    const int block[4] = {100, 0, 0, 0};
    ASSERT_EQ(brightness->loadData(const_cast<int*>(block), 16), 16);
    // At 100 the shift d is 127, and black becomes 0 + 127 * 255 / 255 = 127.
    EXPECT_EQ(pixelAt(applied(*brightness, uniformPicture(1, 1, 0)), 0, 0)[0], 127);

    // Sepia's tables too: a red tone puts the tint into byte 2.
    EffectPtr sepia = makeEffect(OVBmpEffectSepia);
    applied(*sepia, smallFixture());
    const int red[4] = {100, 0, 0, 0};
    ASSERT_EQ(sepia->loadData(const_cast<int*>(red), 16), 16);
    // This pixel is (110, 110, 110), so its grey is (11 + 30 + 50) * 110 / 100 = 100, the same
    // case as SepiaRedTone in the pixel tests. Tables left from the default tone would give 39 in
    // each colour byte.
    const Pixel p = pixelAt(applied(*sepia, smallFixture()), 0, 2);
    EXPECT_EQ((Pixel{p[0], p[1], p[2], 0}), (Pixel{0, 0, 78, 0}));
}

TEST(EffectParams, BadRecordsAreRefusedWithALogLineAndNoPixelTouched)
{
    LogCapture log;
    EffectPtr gray = makeEffect(OVBmpEffectGray);
    EXPECT_FALSE(gray->doBmpEffect(nullptr));

    QImage out = uniformPicture(2, 2, 9);
    // The record is complete except for m_data, so the missing input is the one reason to refuse
    // it. The buffer filled with 9 is checked at the end for stray writes.
    OVBmpEffectInfo noInput;
    noInput.m_outData = out.bits();
    noInput.m_nstrideWidth = 8;
    noInput.m_nWidth = 2;
    noInput.m_nHeight = 2;
    EXPECT_FALSE(gray->doBmpEffect(&noInput));
    EXPECT_TRUE(log.contains("do effect: Gray, error parameter."));

    // Rows shorter than the width would overlap and run past the buffer.
    for (int id = 0; id < OVGetBmpEffectCount(); ++id) {
        QImage picture = noisePicture(4, 3, 11);
        const QImage before = picture.copy();
        OVBmpEffectInfo info = infoFor(picture);
        // Four pixels need 16 bytes per row, so 12 is one pixel short. Each effect must refuse
        // before it writes, which the comparison with the copy shows.
        info.m_nstrideWidth = 12;
        EXPECT_FALSE(makeEffect(id)->doBmpEffect(&info)) << OVGetBmpEffectName(id);
        EXPECT_EQ(picture, before) << OVGetBmpEffectName(id);
    }
    // Halftone is the last id in the loop, so this also shows that the log line carries the name
    // of the effect that refused.
    EXPECT_TRUE(log.contains("do effect: Halftone, error parameter."));
    EXPECT_TRUE(sameColourBytes(out, uniformPicture(2, 2, 9)));
}

TEST(EffectParams, EmptyPicturesSucceedWithoutWriting)
{
    for (int id = 0; id < OVGetBmpEffectCount(); ++id) {
        // A single byte stands in for the picture, so a pixel written at the start of the buffer
        // would change it.
        unsigned char byte = 0x42;
        OVBmpEffectInfo info;
        info.m_data = &byte;
        info.m_nstrideWidth = 0;
        info.m_nWidth = 0;
        info.m_nHeight = 5;
        EXPECT_TRUE(makeEffect(id)->doBmpEffect(&info)) << OVGetBmpEffectName(id);
        // The stride is still 0, less than the 12 bytes a row of 3 pixels needs. With no rows this
        // must count as an empty picture and succeed, not be refused for its stride.
        info.m_nWidth = 3;
        info.m_nHeight = 0;
        EXPECT_TRUE(makeEffect(id)->doBmpEffect(&info)) << OVGetBmpEffectName(id);
        EXPECT_EQ(byte, 0x42);
    }
}

TEST(EffectPlacement, InPlaceSameBufferAndSeparateOutputAgree)
{
    for (const auto& [id, values] : everySetting()) {
        SCOPED_TRACE(OVGetBmpEffectName(id));
        EffectPtr effect = makeEffect(id, values);
        // 13 x 7 has a middle column and a middle row for the flips, 1 x 1 has no neighbouring
        // pixels, and 8 x 2 is even both ways.
        for (const QSize size : {QSize(13, 7), QSize(1, 1), QSize(8, 2)}) {
            const QImage source = noisePicture(size.width(), size.height(), 5);
            const QImage separate = applied(*effect, source);

            QImage inPlace = source.copy();
            OVBmpEffectInfo info = infoFor(inPlace);
            ASSERT_TRUE(effect->doBmpEffect(&info));
            // An effect that reads neighbours or moves pixels could read bytes it has already
            // overwritten when working in place; the separate output shows what it should have
            // read.
            EXPECT_TRUE(sameColourBytes(inPlace, separate));

            // Output given as the input buffer itself.
            QImage aliased = source.copy();
            info = infoFor(aliased);
            info.m_outData = info.m_data;
            ASSERT_TRUE(effect->doBmpEffect(&info));
            EXPECT_TRUE(sameColourBytes(aliased, separate));
        }
    }
}

TEST(EffectPlacement, BytesBeyondTheWidthAreNeverTouched)
{
    // A 3 x 4 record inside a wider buffer: the columns after it are not the
    // effect's to change, not even by the vertical flip.
    constexpr unsigned kWidth = 3, kHeight = 4, kStride = 7 * 4;
    for (const auto& [id, values] : everySetting()) {
        SCOPED_TRACE(OVGetBmpEffectName(id));
        // Each row is 28 bytes, of which the first 12 belong to the record. Bytes 12 to 27 must
        // keep 0xEE in the output and their old value in the input.
        std::vector<unsigned char> input(kStride * kHeight), output(kStride * kHeight, 0xEE);
        // 37 is odd and there are just 112 bytes, so no two of them are equal modulo 256. A
        // padding byte moved in from another row would therefore show.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<unsigned char>(i * 37 + 11);
        const std::vector<unsigned char> original = input;
        OVBmpEffectInfo info;
        info.m_data = input.data();
        info.m_outData = output.data();
        info.m_nstrideWidth = kStride;
        info.m_nWidth = kWidth;
        info.m_nHeight = kHeight;
        EffectPtr effect = makeEffect(id, values);
        ASSERT_TRUE(effect->doBmpEffect(&info));
        // Has to be checked before the in-place run below, which overwrites the input.
        EXPECT_EQ(input, original);
        info.m_outData = nullptr;
        ASSERT_TRUE(effect->doBmpEffect(&info));
        for (unsigned r = 0; r < kHeight; ++r) {
            for (unsigned i = kWidth * 4; i < kStride; ++i) {
                ASSERT_EQ(output[r * kStride + i], 0xEE) << "row " << r;
                ASSERT_EQ(input[r * kStride + i], original[r * kStride + i]) << "row " << r;
            }
            // In place and out of place agree inside the record too.
            for (unsigned c = 0; c < kWidth; ++c)
                for (unsigned k = 0; k < 3; ++k)
                    ASSERT_EQ(input[r * kStride + c * 4 + k], output[r * kStride + c * 4 + k]);
        }
    }
}

TEST(EffectThreads, OneEffectAppliedOnSeveralThreadsGivesTheSingleThreadResult)
{
    // Freshly made and freshly changed effects: applying must not build
    // anything inside the object, or these threads would race on it.
    const QImage source = noisePicture(64, 48, 21);
    for (const auto& [id, values] : everySetting()) {
        SCOPED_TRACE(OVGetBmpEffectName(id));
        EffectPtr reference = makeEffect(id, values);
        const QImage expected = applied(*reference, source);

        EffectPtr shared = makeEffect(id, values);
        // Stores the value that is already there: the effect goes through a change just before the
        // threads start, yet the expected picture stays the same.
        if (shared->getEffectParamCount() > 0)
            shared->setEffectParamValue(shared->getEffectParamValue(0), 0);
        constexpr int kThreads = 4;
        // Sized before the threads start, so the vector never reallocates and each thread assigns
        // to its own element.
        std::vector<QImage> results(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop goes on changing it; by reference, threads
            // could write to the wrong result. The other captures are references, so the threads
            // must be joined before these locals end.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 8; ++round)
                    results[t] = applied(*shared, source);
            });
        }
        for (std::thread& th : threads)
            th.join();
        for (const QImage& result : results)
            EXPECT_TRUE(sameColourBytes(result, expected));
    }
}

TEST(EffectParams, ExtremeParameterValuesStayWithinTheByteRange)
{
    // Nothing clamps parameters; huge ones must still give clamped bytes.
    EXPECT_EQ(pixelAt(applied(*makeEffect(OVBmpEffectBrightness, {INT_MAX}), uniformPicture(1, 1, 3)), 0, 0)[0], 255);
    EXPECT_EQ(pixelAt(applied(*makeEffect(OVBmpEffectBrightness, {INT_MIN}), uniformPicture(1, 1, 250)), 0, 0)[0], 0);
    // The pixel at row 1, column 1 takes -D. With D = INT_MIN that is +2147483648, one more than
    // an int can hold, and the result must still clamp to 255.
    EXPECT_EQ(pixelAt(applied(*makeEffect(OVBmpEffect3DGrid, {4, INT_MIN}), uniformPicture(4, 4, 9)), 1, 1)[0], 255);
    EXPECT_EQ(pixelAt(applied(*makeEffect(OVBmpEffectThreshold, {INT_MAX}), uniformPicture(1, 1, 255)), 0, 0)[0], 0);
    for (int id = 0; id < OVGetBmpEffectCount(); ++id) {
        for (int value : {INT_MIN, -101, -5, -1, 101, 1000, INT_MAX}) {
            // The same three values are offered whatever the effect's parameter count. This sweep
            // checks that applying succeeds at each value, not which pixels come out.
            EffectPtr effect = makeEffect(id, {value, value, value});
            EXPECT_FALSE(applied(*effect, noisePicture(9, 9, 2)).isNull()) << OVGetBmpEffectName(id) << " at " << value;
        }
    }
}
