/*
 * Runs transitions on small or generated frames and checks the bytes they leave in the output. A
 * test puts pictures A and B and an output frame into a parameter record, sets the length and the
 * position, and then executes the transition. The fade is compared with exact integer arithmetic
 * and its row kernels with the plain one, while the transitions listed by the factory are checked
 * at their ends, mid-way and on bad input. The rest covers filter names, the time handed to
 * filters, and cloning. Records point at the frames, so the frames must outlive them.
 */
#include "CSeguelo.h"
#include "CSegueloDown.h"
#include "CSegueloFactory.h"
#include "CSegueloFadeInFadeOut.h"
#include "SegueloKernels.h"
#include "CSegueloFrame.h"
#include "CSegueloLeftInRightOut.h"
#include "CSegueloOfMac.h"
#include "CSegueloOfMacImp.h"
#include "CSegueloParam.h"
#include "SegueloTestPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using seguelo_test::sameRgb;

namespace {

// A frame whose pixel (x, y) holds the same value v(x, y) in bytes 0 to 2.
CSegueloFrame filled(int w, int h, int (*value)(int, int), unsigned char fourth = 0)
{
    CSegueloFrame f;
    // Both dimensions are set before any pixel is touched: a frame without a size hands out null
    // pointers, and the loop below writes without checking.
    f.setHeight(static_cast<unsigned>(h));
    f.setWidth(static_cast<unsigned>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = f.getPixelPoint(x, y);
            p[0] = p[1] = p[2] = static_cast<unsigned char>(value(x, y));
            p[3] = fourth;
        }
    return f;
}

// Two different pictures and an output of the same size, each frame with its own pixels. The
// output starts out as B, so a transition that should show A has to overwrite it.
struct Pictures {
    CSegueloFrame a{seguelo_test::pictureA(), false};
    CSegueloFrame b{seguelo_test::pictureB(), false};
    CSegueloFrame out{seguelo_test::pictureB(), false};
};

} // namespace

TEST(FadeInFadeOut, PixelsAtChosenPositions)
{
    // With D = length - 1, the expected byte is (a (D - pos) + b pos) / D, truncated. Length 26 at
    // position 13 gives (200 x 12 + 100 x 13) / 25 = 148, and length 51 at position 25 gives 255 x
    // 25 / 50 = 127.5, so 127. Lengths of 0 and 1 show B, and positions outside the range count as
    // the nearest end.
    struct Case {
        int length, pos, a, b, expected;
    } cases[] = {
        {26, 0, 200, 100, 200},  {26, 25, 200, 100, 100}, {26, 13, 200, 100, 148}, {26, 13, 100, 200, 152},
        {51, 25, 0, 255, 127},   {51, 1, 255, 0, 249},    {51, 50, 7, 9, 9},       {300, 150, 10, 20, 15},
        {258, 100, 255, 0, 155}, {2, 1, 30, 60, 60},       {1, 0, 30, 60, 60},      {0, 0, 30, 60, 60},
        {26, 40, 200, 100, 100}, {26, -3, 200, 100, 200},
    };
    CSegueloFadeInFadeOut fade;
    for (const Case& c : cases) {
        CSegueloFrame a, b, out;
        for (CSegueloFrame* f : {&a, &b, &out}) {
            f->setHeight(2);
            f->setWidth(3);
        }
        for (int i = 0; i < 6; ++i) {
            // Multiplying by 0x01010101 repeats the value in all four bytes: 200, or 0xC8, becomes
            // 0xC8C8C8C8. B gets a 2 in its top byte instead, so neither input holds a fixed 255
            // for the output to copy.
            a.setPixelValue(0x01010101u * static_cast<unsigned>(c.a), i % 3, i / 3);
            b.setPixelValue(0x02000000u + 0x010101u * static_cast<unsigned>(c.b), i % 3, i / 3);
        }
        CSegueloParam param(&a, &b, &out);
        param.setTransitionLength(c.length);
        param.setCurPos(c.pos);
        ASSERT_TRUE(fade.excuteTransition(&param));
        // The last pixel of the 3 x 2 frame, which is reached only if the whole frame was
        // processed.
        const unsigned char* p = out.getPixelPoint(2, 1);
        EXPECT_EQ(p[0], c.expected) << "L=" << c.length << " p=" << c.pos;
        EXPECT_EQ(p[2], c.expected);
        EXPECT_EQ(p[3], 255); // the fourth byte, whatever A and B hold there
    }
}

// The vectorised fade must equal A (D - q) / D + B q / D truncated for every
// pair of byte values, for fades of a few frames up to the longest a show can
// hold (60 hours at 25 frames a second) and beyond.
TEST(FadeInFadeOut, EqualsTheExactFormulaForEveryByteValue)
{
    // A holds the column number and B the row number, so one pass over 256 x 256 pixels meets all
    // 65536 pairs of byte values.
    CSegueloFrame a = filled(256, 256, [](int x, int) { return x; });
    CSegueloFrame b = filled(256, 256, [](int, int y) { return y; });
    CSegueloFrame out = filled(256, 256, [](int, int) { return 0; });
    CSegueloFadeInFadeOut fade;
    // D is one less than each length: 257 gives D = 256, the largest that gets no extra positions
    // below, and 5400001 gives 60 x 3600 x 25 = 5400000 steps.
    const int64_t lengths[] = {3, 26, 51, 100, 257, 258, 1001, 65537, 5400001, int64_t(1) << 40};
    for (int64_t length : lengths) {
        const int64_t d = length - 1;
        // Beside the thirds and halves, positions either side of 1/255 and,
        // in long fades, a hundred more spread over the whole length.
        std::vector<int64_t> positions = {1, d / 3, d / 2, d - 1, d / 255, d / 255 + 1, d - d / 255};
        // For D up to 256 the condition fails at once and nothing is added. The extra + k keeps
        // the positions off exact hundredths; where it pushes one past the end, the loop below
        // drops it.
        for (int64_t k = 1; d > 256 && k < 100; ++k)
            positions.push_back(d * k / 100 + k);
        for (int64_t q : positions) {
            // In short fades the divisions give 0 or D: with D = 2, D / 3 is 0 and D - D / 255 is
            // 2. Those are the ends, which need no mixing and are tested elsewhere.
            if (q <= 0 || q >= d)
                continue;
            CSegueloParam param(&a, &b, &out);
            param.setTransitionLength(length);
            param.setCurPos(q);
            fade.excuteTransition(&param);
            // Mismatches are counted so that a broken position gives one message, not up to 65536.
            // The reference is computed in 64 bits, where even 255 x 2^40 fits.
            int wrong = 0;
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    wrong += out.getPixelPoint(x, y)[1] != (x * (d - q) + y * q) / d;
            EXPECT_EQ(wrong, 0) << "L=" << length << " p=" << q;
        }
    }
}

// Each row kernel the processor can run gives the bytes of the plain one
// (whose exactness the test above shows through the kernel chosen here), on
// every pair of byte values and with a tail shorter than a vector.
TEST(FadeInFadeOut, EveryRowKernelGivesTheSameBytes)
{
    // The first 65536 bytes run through every pair, the low byte of i in A and the high byte in B:
    // i = 0x1234 gives 0x34 and 0x12. The other 36 leave 4 bytes over after steps of 16 or 32.
    const int n = 65536 + 36;
    std::vector<unsigned char> a(n), b(n), expected(n), got(n);
    for (int i = 0; i < n; ++i) {
        a[i] = static_cast<unsigned char>(i);
        b[i] = static_cast<unsigned char>(i >> 8);
    }
    const auto kernels = seguelo::fadeRowKernels();
    // The reference below is kernels.back(), so the list must not be empty and the plain kernel
    // must come last.
    ASSERT_FALSE(kernels.empty());
    ASSERT_STREQ(kernels.back().name, "plain");
    for (int64_t d : {2, 25, 50, 256}) {
        for (int64_t q : {int64_t(1), d / 3, d - 1}) {
            // The weights are shares of 65536, rounded up. With D = 25 and q = 8, A gets 17 x
            // 65536 / 25 = 44564.48, so 44565, and B gets 20971.52, so 20972.
            const auto wa = static_cast<uint16_t>((((d - q) << 16) + d - 1) / d);
            const auto wb = static_cast<uint16_t>(((q << 16) + d - 1) / d);
            kernels.back().row(a.data(), b.data(), expected.data(), n, wa, wb);
            for (const auto& kernel : kernels) {
                // Cleared before each kernel; otherwise a tail that a kernel skips would still
                // hold the right bytes from the kernel before it.
                std::fill(got.begin(), got.end(), 0);
                kernel.row(a.data(), b.data(), got.data(), n, wa, wb);
                EXPECT_EQ(got, expected) << kernel.name << " D=" << d << " q=" << q;
            }
        }
    }
}

TEST(Down, RowsAboveTheBoundaryComeFromB)
{
    // A with a padded stride, B and out packed: each is read by its own stride.
    std::vector<unsigned char> padded(480 * (720 * 4 + 64), 0);
    // Only byte 0 of each pixel is set, and only that byte is checked below. Rows start 2944 bytes
    // apart: 2880 of pixels, then 64 of padding that stay 0.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 720; ++x)
            padded[y * (720 * 4 + 64) + x * 4] = 10;
    CSegueloFrame a(padded.data(), 720 * 4 + 64, 720, 480);
    CSegueloFrame b = filled(720, 480, [](int, int) { return 200; });
    CSegueloFrame out = filled(720, 480, [](int, int) { return 99; });
    // The boundary is 480 x pos / (length - 1): 480 x 25 / 50 = 240. Lengths under two and
    // positions past the end put it at 480, so B fills the picture.
    struct Case {
        int length, pos, firstRowOfA;
    } cases[] = {{51, 25, 240}, {51, 0, 0}, {51, 50, 480}, {2, 1, 480}, {1, 0, 480}, {0, 0, 480}, {51, 70, 480}};
    CSegueloDown down;
    for (const Case& c : cases) {
        CSegueloParam param(&a, &b, &out);
        param.setTransitionLength(c.length);
        param.setCurPos(c.pos);
        ASSERT_TRUE(down.excuteTransition(&param));
        // Looks at the first and last row and at the two that meet at the boundary.
        for (int y : {0, c.firstRowOfA - 1, c.firstRowOfA, 479}) {
            // A boundary at 0 or 480 has a row on one side only; the other would be -1 or 480.
            if (y < 0 || y > 479)
                continue;
            EXPECT_EQ(out.getPixelPoint(719, y)[0], y < c.firstRowOfA ? 200 : 10) << "L=" << c.length << " row " << y;
        }
    }
}

TEST(Transitions, NullRecordsAndMismatchedFramesLeaveTheOutputAlone)
{
    CSegueloFactory* factory = CSegueloFactory::GetTransitionFactory();
    for (int i = 0; i < factory->getTransitionCount(); ++i) {
        // The caller owns what the factory allocates.
        std::unique_ptr<CSeguelo> t(factory->allocTransition(i));
        ASSERT_TRUE(t);
        EXPECT_FALSE(t->excuteTransition(nullptr));
        CSegueloFrame a = filled(8, 8, [](int, int) { return 1; });
        // B is one pixel wider than the other two. The output holds 3, a value found in neither
        // input, so a partial draw would show.
        CSegueloFrame b = filled(9, 8, [](int, int) { return 2; });
        CSegueloFrame out = filled(8, 8, [](int, int) { return 3; });
        CSegueloParam param(&a, &b, &out);
        param.setTransitionLength(10);
        param.setCurPos(5);
        EXPECT_FALSE(t->excuteTransition(&param)) << t->getTransitionName();
        EXPECT_EQ(out.getPixelPoint(4, 4)[0], 3);
    }
    // "Left in-Right out" keeps whatever the output held.
    Pictures pics;
    const CSegueloFrame before(pics.out);
    CSegueloParam param(&pics.a, &pics.b, &pics.out);
    param.setTransitionLength(51);
    param.setCurPos(25);
    CSegueloLeftInRightOut none;
    // Drawing nothing still counts as success here, unlike the refusals above, which return false.
    EXPECT_TRUE(none.excuteTransition(&param));
    EXPECT_TRUE(sameRgb(pics.out, before));
}

// Every catalogue transition starts on A, ends on B and is neither mid-way;
// transitions shorter than two frames show B.
TEST(Transitions, EndpointsAndShortLengthsForAllTwelve)
{
    CSegueloFactory* factory = CSegueloFactory::GetTransitionFactory();
    Pictures pics;
    // When the variable is set, the mid-way picture of each transition is kept in a temporary
    // folder for viewing; otherwise nothing is written.
    const char* keep = std::getenv("ZIDO_KEEP_TEST_FILES");
    const std::string dir = keep ? zido::test::makeTempFolder("midway") : std::string();
    // Position length - 1 is the last one, so length 2 has only its two ends and length 3 a single
    // in-between at position 1. Positions beyond either end show that end.
    struct Case {
        int length, pos;
        enum { A, B, Between } shows;
    } cases[] = {{51, 0, Case::A},      {51, 50, Case::B}, {51, 25, Case::Between}, {0, 0, Case::B}, {1, 0, Case::B},
                 {2, 0, Case::A},       {2, 1, Case::B},   {3, 1, Case::Between},   {3, 2, Case::B}, {51, 99, Case::B},
                 {51, -1, Case::A}};
    for (int i = 0; i < factory->getTransitionCount(); ++i) {
        std::unique_ptr<CSeguelo> t(factory->allocTransition(i));
        // One transition object and one output frame serve all the cases, so a result must not
        // depend on what the previous case left behind.
        for (const Case& c : cases) {
            CSegueloParam param(&pics.a, &pics.b, &pics.out);
            param.setTransitionLength(c.length);
            param.setCurPos(c.pos);
            ASSERT_TRUE(t->excuteTransition(&param));
            const bool isA = sameRgb(pics.out, pics.a), isB = sameRgb(pics.out, pics.b);
            const std::string what = std::string(t->getTransitionName()) + " L=" + std::to_string(c.length)
                                     + " p=" + std::to_string(c.pos);
            // Both comparisons run for every case: an in-between picture has to differ from A and
            // from B.
            EXPECT_EQ(isA, c.shows == Case::A) << what;
            EXPECT_EQ(isB, c.shows == Case::B) << what;
            if (keep && c.length == 51 && c.pos == 25)
                pics.out.convertToCGImage().save(QString::fromStdString(dir + "/" + t->getTransitionName() + ".png"));
        }
    }
}

TEST(CSegueloOfMac, FilterNamesAndInputTime)
{
    // The lookup needs the exact spelling and case of the catalogue name; unknown names and null
    // give no filter.
    struct Case {
        const char* name;
        const char* filter;
    } cases[] = {{"Copy Mechine", "CICopyMachineTransition"},
                 {"Copy Machine", nullptr},
                 {"copy mechine", nullptr},
                 {"Page Curl with Shadow", "CIPageCurlWithShadowTransition"},
                 {"Swipe", "CISwipeTransition"},
                 {"Down", nullptr},
                 {nullptr, nullptr}};
    for (const Case& c : cases) {
        const char* filter = CSegueloOfMac::getTransitionEffectName(c.name);
        // A std::string cannot be built from a null pointer, so a missing filter is compared as an
        // empty text.
        EXPECT_EQ(filter ? std::string(filter) : "", c.filter ? std::string(c.filter) : "") << (c.name ? c.name : "null");
        EXPECT_EQ(CSegueloOfMac::isExist(c.name), c.filter != nullptr);
    }
    // The shadowed curl records its own name but draws the page-curl filter.
    CSegueloOfMac curl("Page Curl with Shadow");
    ASSERT_TRUE(curl.companion());
    EXPECT_EQ(curl.companion()->filterName(), "CIPageCurlWithShadowTransition");
    EXPECT_TRUE(curl.companion()->hasFilter());
    EXPECT_EQ(CSegueloOfMac("Left in-Right out").companion(), nullptr);
    EXPECT_STREQ(CSegueloOfMac::name(), "Bars Swipe");
    EXPECT_STREQ(CSegueloOfMac::name9(), "Swipe");

    // The time is pos / (length - 1), so 25 / 50 = 0.5 in the middle of 51 frames.
    EXPECT_EQ(CSeguelo::transitionTime(51, 0), 0.0f);
    EXPECT_NEAR(CSeguelo::transitionTime(51, 25), 0.5f, 1e-6f);
    EXPECT_EQ(CSeguelo::transitionTime(51, 50), 1.0f);
    EXPECT_EQ(CSeguelo::transitionTime(1, 0), 1.0f); // no in-between: the end
    EXPECT_EQ(CSeguelo::transitionTime(0, 0), 1.0f);

    // The disintegrate's mask is picture B itself.
    CSegueloOfMac disintegrate("Disintegrate with Mask");
    Pictures pics;
    // Compares addresses: the parameters point at the caller's frame and hold no copy, so that
    // frame must stay alive while they are in use.
    EXPECT_EQ(disintegrate.companion()->setTransitionParam(pics.a, pics.b, 720, 480).mask, &pics.b);
}

TEST(CSegueloOfMac, CloneDrawsTheSame)
{
    Pictures pics;
    // Each transition needs an output of its own; drawing both into one frame would compare it
    // with itself. The two start with equal pixels.
    CSegueloFrame other(pics.out);
    for (const char* name : {"Ripple", "Page Curl", "Mod"}) {
        CSegueloOfMac original(name);
        std::unique_ptr<CSeguelo> copy(original.clone());
        EXPECT_STREQ(copy->getTransitionName(), name);
        CSegueloParam p1(&pics.a, &pics.b, &pics.out), p2(&pics.a, &pics.b, &other);
        // Length and position must match in both records, here 20 / 50 = 0.4 of the way, or the
        // pictures would differ for that reason alone.
        for (CSegueloParam* p : {&p1, &p2}) {
            p->setTransitionLength(51);
            p->setCurPos(20);
        }
        original.excuteTransition(&p1);
        copy->excuteTransition(&p2);
        EXPECT_TRUE(sameRgb(pics.out, other)) << name;
    }
}
