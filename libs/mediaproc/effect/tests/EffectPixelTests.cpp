// Exact pixels of every effect on small fixtures. Expected values were worked
// out by hand from the effect formulas (grey weights, tables, patterns).
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace effecttest;

namespace {

// Expected colour bytes at one position. Byte 3 has no field here because what happens to it
// depends on the placement; separate checks cover it.
struct Check {
    int row, column;
    int b0, b1, b2;
};

// One effect at one setting, with the pixels worth checking. In Brightness75, for example, {0, 3,
// 213, 138, 100} means that row 0, column 3 must hold 213, 138 and 100 in bytes 0, 1 and 2. Empty
// params keep the initial values.
struct PixelCase {
    const char* label;
    OVBmpEffectID id;
    std::vector<int> params;
    std::vector<Check> checks;
};

// On smallFixture():
//   row 0: (255,255,255) (0,0,0)       (110,110,110) (200,100,50)
//   row 1: (10,20,30)    (128,127,126) (60,120,180)  (255,0,128)
//   row 2: (1,2,3)       (250,240,230) (90,45,0)     (17,34,51)
const std::vector<PixelCase> kCases = {
    // g = (30 b0 + 50 b1 + 11 b2) / 100
    {"Gray", OVBmpEffectGray, {}, {{0, 0, 232, 232, 232}, {0, 3, 115, 115, 115}, {1, 0, 16, 16, 16}, {1, 3, 90, 90, 90}, {0, 1, 0, 0, 0}}},
    {"Invert", OVBmpEffectInvert, {}, {{0, 3, 55, 155, 205}, {2, 0, 254, 253, 252}, {0, 0, 0, 0, 0}}},
    // d = 0: identity
    {"Brightness50", OVBmpEffectBrightness, {50}, {{0, 3, 200, 100, 50}, {1, 1, 128, 127, 126}}},
    // d = 63: 200 + 63*55/255 = 213, 100 + 63*155/255 = 138, 50 + 63*205/255 = 100
    {"Brightness75", OVBmpEffectBrightness, {75}, {{0, 3, 213, 138, 100}}},
    // d = 127
    {"Brightness100", OVBmpEffectBrightness, {100}, {{0, 3, 227, 177, 152}, {0, 1, 127, 127, 127}, {0, 0, 255, 255, 255}}},
    // d = -128: 200 - 25600/255 = 100, 255 -> 127
    {"Brightness0", OVBmpEffectBrightness, {0}, {{0, 3, 100, 50, 25}, {0, 0, 127, 127, 127}, {0, 1, 0, 0, 0}}},
    // p = 0: every value 127
    {"Contrast0", OVBmpEffectContrast, {0}, {{0, 0, 127, 127, 127}, {0, 3, 127, 127, 127}, {0, 1, 127, 127, 127}}},
    // p = 0.99609375: 128 -> 127.998 -> 127, 200 -> 199
    {"Contrast50", OVBmpEffectContrast, {50}, {{1, 1, 127, 127, 126}, {0, 3, 199, 100, 50}}},
    // p = 128: 127 -> 77, 128 -> 177, 126 -> 28
    {"Contrast100", OVBmpEffectContrast, {100}, {{1, 1, 177, 77, 28}, {0, 3, 255, 0, 0}}},
    {"Gamma100", OVBmpEffectGamma, {100}, {{0, 3, 200, 100, 50}, {2, 0, 1, 2, 3}}},
    // p = 0.5: sqrt(255 i) + 0.5
    {"Gamma50", OVBmpEffectGamma, {50}, {{0, 3, 226, 160, 113}, {0, 1, 0, 0, 0}}},
    // p = 0.01
    {"Gamma0", OVBmpEffectGamma, {0}, {{2, 0, 241, 243, 244}, {0, 0, 255, 255, 255}}},
    // Grey tone: every table is i*i/255; g = (11 b0 + 30 b1 + 50 b2) / 100
    {"SepiaDefault", OVBmpEffectSepia, {50, 50, 50}, {{0, 0, 211, 211, 211}, {0, 3, 23, 23, 23}, {0, 2, 39, 39, 39}}},
    // Red tone: its table lands in byte 2. g = 100 -> red 200 -> 78; g = 232 -> (255, 209, 209)
    {"SepiaRedTone", OVBmpEffectSepia, {100, 0, 0}, {{0, 2, 0, 0, 78}, {0, 0, 190, 190, 232}}},
    // (s / 3) * 5 + 128, s truncated toward zero; last column 128
    {"Emboss", OVBmpEffectEmboss, {5}, {{0, 0, 255, 255, 255}, {0, 1, 0, 0, 0}, {0, 2, 98, 98, 98}, {0, 3, 128, 128, 128},
                                        {1, 0, 0, 0, 0}, {1, 1, 163, 163, 163}, {1, 2, 93, 93, 93}, {1, 3, 128, 128, 128},
                                        {2, 0, 0, 0, 0}, {2, 1, 255, 255, 255}, {2, 2, 183, 183, 183}}},
    {"Emboss0", OVBmpEffectEmboss, {0}, {{0, 0, 128, 128, 128}, {1, 2, 128, 128, 128}}},
    {"FlipHorizontally", OVBmpEffectFlipHorizontally, {}, {{0, 0, 200, 100, 50}, {1, 1, 60, 120, 180}, {2, 3, 1, 2, 3}}},
    {"FlipVertically", OVBmpEffectFlipVertically, {}, {{0, 0, 1, 2, 3}, {1, 1, 128, 127, 126}, {2, 3, 200, 100, 50}}},
    // Cell 3: row 1, columns 1 and 2 take -D
    {"3DGridSize3", OVBmpEffect3DGrid, {3, 50}, {{1, 1, 78, 77, 76}, {1, 2, 10, 70, 130}, {1, 0, 10, 20, 30}, {0, 1, 0, 0, 0}, {2, 2, 90, 45, 0}}},
    {"3DGridNegativeDepth", OVBmpEffect3DGrid, {3, -100}, {{1, 1, 228, 227, 226}, {1, 2, 160, 220, 255}}},
    // Initial values: cell 50, depth 50; row 1 darkens, (2, 1) is a left edge
    {"3DGridInitial", OVBmpEffect3DGrid, {50, 50}, {{1, 3, 205, 0, 78}, {2, 1, 255, 255, 255}, {0, 1, 0, 0, 0}, {2, 2, 90, 45, 0}}},
    {"3DGridSize1", OVBmpEffect3DGrid, {1, 50}, {{1, 1, 128, 127, 126}, {0, 3, 200, 100, 50}}},
    // 11 levels of 25.5
    {"Posterization50", OVBmpEffectPosterization, {50}, {{0, 3, 204, 102, 51}, {1, 1, 128, 128, 128}}},
    {"Posterization0", OVBmpEffectPosterization, {0}, {{0, 3, 255, 0, 0}, {1, 1, 255, 0, 0}}},
    // 20 levels of 255/19
    {"Posterization100", OVBmpEffectPosterization, {100}, {{0, 3, 201, 94, 54}}},
    // t = 127
    {"Solarization50", OVBmpEffectSolarization, {50}, {{1, 1, 127, 128, 126}, {0, 3, 55, 100, 50}, {0, 0, 0, 0, 0}}},
    {"Solarization0", OVBmpEffectSolarization, {0}, {{0, 1, 255, 255, 255}, {0, 3, 55, 155, 205}}},
    {"Solarization100", OVBmpEffectSolarization, {100}, {{1, 3, 0, 0, 128}, {0, 3, 200, 100, 50}}},
    // t = 127, g = (11 b0 + 30 b1 + 50 b2) / 100
    {"Threshold50", OVBmpEffectThreshold, {50}, {{0, 0, 255, 255, 255}, {0, 1, 0, 0, 0}, {0, 3, 0, 0, 0}, {1, 2, 255, 255, 255},
                                                 {1, 3, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 1, 255, 255, 255}}},
    {"Threshold0", OVBmpEffectThreshold, {0}, {{2, 0, 255, 255, 255}, {0, 1, 0, 0, 0}}},
    {"Threshold100", OVBmpEffectThreshold, {100}, {{0, 0, 0, 0, 0}, {2, 1, 0, 0, 0}}},
    // Pattern 2 (3 x 3)
    {"Video50", OVBmpEffectVideo, {50}, {{0, 0, 255, 255, 255}, {0, 2, 110, 110, 220}, {0, 3, 255, 100, 50}, {1, 0, 10, 20, 60},
                                         {1, 1, 255, 127, 126}, {1, 2, 60, 240, 180}, {2, 0, 1, 4, 3}, {2, 1, 250, 240, 255}}},
    // Pattern 0 (2 x 6)
    {"Video0", OVBmpEffectVideo, {0}, {{0, 3, 200, 200, 50}, {1, 1, 128, 127, 252}, {2, 0, 1, 4, 3}, {2, 1, 250, 240, 255}}},
    // Pattern 1 (1 x 3): the row picks the byte
    {"Video25", OVBmpEffectVideo, {25}, {{0, 3, 255, 100, 50}, {1, 2, 60, 240, 180}, {2, 2, 90, 45, 0}, {2, 3, 17, 34, 102}}},
    // Pattern 3 (5 x 15)
    {"Video100", OVBmpEffectVideo, {100}, {{0, 2, 110, 110, 220}, {1, 3, 255, 0, 255}, {1, 0, 10, 40, 30}, {2, 1, 250, 255, 230}, {2, 3, 17, 34, 102}}},
    // g = (30 b0 + 50 b1 + 11 b2) / 400 against the Bayer matrix
    {"Halftone", OVBmpEffectHalftone, {}, {{0, 0, 255, 255, 255}, {0, 1, 0, 0, 0}, {0, 3, 0, 0, 0}, {1, 1, 255, 255, 255},
                                           {1, 2, 0, 0, 0}, {2, 1, 255, 255, 255}, {2, 0, 0, 0, 0}}},
};

void expectChecks(const PixelCase& tc, const QImage& out, const char* mode)
{
    for (const Check& k : tc.checks) {
        const Pixel p = pixelAt(out, k.row, k.column);
        // The fourth element is set to 0 on both sides, which takes byte 3 out of the comparison
        // while a failure still prints the whole pixel.
        EXPECT_EQ((Pixel{p[0], p[1], p[2], 0}), (Pixel{k.b0, k.b1, k.b2, 0}))
            << tc.label << " " << mode << " at row " << k.row << ", column " << k.column;
    }
}

} // namespace

TEST(EffectPixels, EveryEffectGivesTheExpectedBytesOutOfPlaceAndInPlace)
{
    for (const PixelCase& tc : kCases) {
        EffectPtr effect = makeEffect(tc.id, tc.params);
        ASSERT_TRUE(effect) << tc.label;

        // The same effect object is used for both placements, so the second run also shows that
        // applying it once leaves no trace in it.
        const QImage out = applied(*effect, smallFixture());
        ASSERT_FALSE(out.isNull()) << tc.label;
        expectChecks(tc, out, "out of place");

        // A fresh fixture, so the in-place result does not depend on the run before.
        QImage same = smallFixture();
        OVBmpEffectInfo info = infoFor(same);
        ASSERT_TRUE(effect->doBmpEffect(&info)) << tc.label;
        expectChecks(tc, same, "in place");
        // Working in place, byte 3 must keep its mark in each pixel. The flips move whole pixels,
        // but the fixture's pixels share one mark, so the check holds for them too.
        for (int r = 0; r < same.height(); ++r)
            for (int c = 0; c < same.width(); ++c)
                ASSERT_EQ(pixelAt(same, r, c)[3], kMark) << tc.label << " changed byte 3 in place";
    }
}

TEST(EffectPixels, CasesCoverEveryCatalogueEffect)
{
    // Indexed by effect id, so the ids used in kCases must lie below the catalogue count. An
    // effect added to the catalogue without a row in kCases fails here by name.
    std::vector<bool> seen(OVGetBmpEffectCount(), false);
    for (const PixelCase& tc : kCases)
        seen[tc.id] = true;
    for (int id = 0; id < OVGetBmpEffectCount(); ++id)
        EXPECT_TRUE(seen[id]) << OVGetBmpEffectName(id);
}

TEST(EffectPixels, WritingToASeparateOutputLeavesItsByte3AloneExceptSepiaAndFlips)
{
    for (int id = 0; id < OVGetBmpEffectCount(); ++id) {
        EffectPtr effect = makeEffect(id);
        // The output's byte 3 starts as 0x11 while the source carries kMark, so the value found
        // afterwards tells whether the effect copied the byte or left it alone.
        const QImage out = applied(*effect, smallFixture(), 0x11);
        const bool copies = id == OVBmpEffectSepia || id == OVBmpEffectFlipHorizontally || id == OVBmpEffectFlipVertically;
        EXPECT_EQ(pixelAt(out, 1, 1)[3], copies ? kMark : 0x11) << OVGetBmpEffectName(id);
    }
}

TEST(EffectPixels, TableEffectsAtTheirParameterEdges)
{
    // Gradient: pixel i holds i in every colour byte, so row 0 shows the table.
    QImage ramp = makePicture(256, 1);
    for (int i = 0; i < 256; ++i)
        setPixel(ramp, 0, i, {i, i, i, kMark});

    // Pairs for one setting, mostly at the ends of the range and on both sides of a jump, where an
    // error of one in a rounding or a comparison shows.
    struct Edge {
        OVBmpEffectID id;
        int value;
        std::vector<std::pair<int, int>> mapping; // input -> output
    };
    // Posterization 100 has 20 levels 255 / 19 = 13.42 apart and picks the nearest: 6 / 13.42 =
    // 0.45 gives level 0, while 7 / 13.42 = 0.52 gives level 1, which is 13. Solarization 50 has t
    // = 127 and inverts from t upwards: 126 stays, 127 becomes 255 - 127 = 128. At 100 t is 255,
    // so just the value 255 is inverted.
    const std::vector<Edge> edges = {
        {OVBmpEffectBrightness, 50, {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}}},
        {OVBmpEffectBrightness, 0, {{0, 0}, {255, 127}, {128, 64}}},
        {OVBmpEffectBrightness, 100, {{0, 127}, {255, 255}, {128, 191}}},
        {OVBmpEffectContrast, 0, {{0, 127}, {128, 127}, {255, 127}}},
        {OVBmpEffectContrast, 100, {{0, 0}, {100, 0}, {127, 77}, {128, 177}, {200, 255}, {255, 255}}},
        {OVBmpEffectGamma, 100, {{0, 0}, {1, 1}, {77, 77}, {255, 255}}},
        {OVBmpEffectGamma, 0, {{0, 0}, {1, 241}, {255, 255}}},
        {OVBmpEffectPosterization, 0, {{0, 0}, {127, 0}, {128, 255}, {255, 255}}},
        {OVBmpEffectPosterization, 100, {{6, 0}, {7, 13}, {127, 121}, {128, 134}, {255, 255}}},
        {OVBmpEffectSolarization, 50, {{126, 126}, {127, 128}, {255, 0}}},
        {OVBmpEffectSolarization, 0, {{0, 255}, {100, 155}, {255, 0}}},
        {OVBmpEffectSolarization, 100, {{0, 0}, {254, 254}, {255, 0}}},
    };
    for (const Edge& e : edges) {
        EffectPtr effect = makeEffect(e.id, {e.value});
        const QImage out = applied(*effect, ramp);
        // The ramp has the input value as its column, so looking up column in reads that entry of
        // the table. The three colour bytes must agree.
        for (const auto& [in, expected] : e.mapping) {
            const Pixel p = pixelAt(out, 0, in);
            EXPECT_EQ((Pixel{p[0], p[1], p[2], 0}), (Pixel{expected, expected, expected, 0}))
                << OVGetBmpEffectName(e.id) << " at " << e.value << ", input " << in;
        }
    }
    // Identity settings change no byte at all.
    for (const auto& [id, value] : std::vector<std::pair<int, int>>{{OVBmpEffectBrightness, 50}, {OVBmpEffectGamma, 100}}) {
        // The edge list samples five or fewer inputs per setting; here the 256 entries are checked
        // one by one, so a rounding slip in the middle of the table cannot hide.
        const QImage out = applied(*makeEffect(id, {value}), ramp);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(pixelAt(out, 0, i)[0], i) << OVGetBmpEffectName(id);
    }
}

TEST(EffectPixels, ThreeDGridDrawsTheCellEdgesOfItsSize)
{
    // Offsets by hand for cell 5 on an 8 x 8 grey picture: '-' darker, '+' lighter.
    const char* const kCell5[8] = {
        "........", ".----.--", ".+.-..+.", ".+++..++", "........", "........", ".----.--", ".+.-..+.",
    };
    // 8 pixels hold one full cell of 5 and the first three of the next, so the drawing repeats:
    // rows 6 and 7 look like rows 1 and 2, and columns 5 to 7 like columns 0 to 2.
    const QImage out = applied(*makeEffect(OVBmpEffect3DGrid, {5, 30}), uniformPicture(8, 8, 100));
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            // With depth 30 on grey 100, a darker pixel is 70 and a lighter one 130. Both are far
            // from 0 and 255, so clamping cannot hide a wrong offset.
            const int expected = kCell5[r][c] == '-' ? 70 : (kCell5[r][c] == '+' ? 130 : 100);
            const Pixel p = pixelAt(out, r, c);
            EXPECT_EQ((Pixel{p[0], p[1], p[2], 0}), (Pixel{expected, expected, expected, 0})) << "row " << r << ", column " << c;
        }
    }
    // Cell 4, depth 50: the pixel at row 1, column 1 is 50 darker.
    const QImage four = applied(*makeEffect(OVBmpEffect3DGrid, {4, 50}), uniformPicture(8, 8, 100));
    EXPECT_EQ(pixelAt(four, 1, 1)[0], 50);
}

TEST(EffectPixels, VideoRepeatsEachOfItsFourPatterns)
{
    // The patterns as rows of doubled-byte indices, from the effect's description.
    struct PatternCase {
        // These levels differ from those in kCases and still reach the same four patterns: 10 acts
        // like 0, 30 like 25, 74 like 50, and 250, above 100, like 100.
        int level;
        std::vector<std::string> rows;
    };
    const std::vector<PatternCase> patterns = {
        {10, {"01", "02", "12", "10", "20", "21"}},
        {30, {"0", "1", "2"}},
        {74, {"012", "201", "120"}},
        {250, {"01200", "11120", "01222", "00120", "01112", "20122", "00012", "20111",
               "22012", "20001", "12011", "22201", "12000", "11201", "12220"}},
    };
    for (const PatternCase& pc : patterns) {
        // 31 rows exceed twice the tallest pattern (15), and 17 columns exceed three times the
        // widest (5), so each pattern repeats both ways and is also cut off at the edges.
        const QImage out = applied(*makeEffect(OVBmpEffectVideo, {pc.level}), uniformPicture(17, 31, 100));
        const int h = static_cast<int>(pc.rows.size());
        const int w = static_cast<int>(pc.rows[0].size());
        for (int r = 0; r < 31; ++r) {
            for (int c = 0; c < 17; ++c) {
                // The digit names the byte to double. At level 74, row 4, column 7 this is
                // rows[1][1] of "201", a 0, so the pixel must be (200, 100, 100).
                const int e = pc.rows[r % h][c % w] - '0';
                Pixel expected{100, 100, 100, 0};
                // 100 doubled is 200, below 255, so the doubling is seen without clamping.
                expected[e] = 200;
                const Pixel p = pixelAt(out, r, c);
                ASSERT_EQ((Pixel{p[0], p[1], p[2], 0}), expected) << "level " << pc.level << " row " << r << " column " << c;
            }
        }
    }
}

TEST(EffectPixels, HalftoneOfWhiteLeavesSixBlackPixelsInEveryTile)
{
    const QImage white = applied(*makeEffect(OVBmpEffectHalftone), uniformPicture(16, 16, 255));
    int black = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            black += pixelAt(white, r, c)[0] == 0;
    // White gives g = 91 * 255 / 400 = 58, and a pixel turns white just where g exceeds the matrix
    // value. The values 58 to 63 stay black, six in each 8 x 8 tile, and 16 x 16 pixels hold four
    // tiles.
    EXPECT_EQ(black, 4 * 6);
    EXPECT_EQ(pixelAt(white, 1, 6)[0], 0); // matrix value 58
    // A matrix value of 50 is below 58, so this pixel is white. Together with the one above it
    // pins the matrix to its place in the tile; the total alone would also fit a shifted or
    // mirrored one.
    EXPECT_EQ(pixelAt(white, 1, 4)[0], 255); // 50

    // Black gives g = 0, which exceeds no matrix value, not even 0. A comparison that let equal
    // values through would leave a white dot in the tile.
    const QImage dark = applied(*makeEffect(OVBmpEffectHalftone), uniformPicture(8, 8, 0));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(pixelAt(dark, r, c)[0], 0);
}

TEST(EffectPixels, EmbossOfEqualPixelsIsFlatGrey)
{
    // Equal neighbours cancel out, so s = 0 and the result is (0 / 3) * 40 + 128 = 128. The large
    // factor makes a slip visible: s = 3 would already give 168.
    const QImage out = applied(*makeEffect(OVBmpEffectEmboss, {40}), uniformPicture(5, 2, 77));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            ASSERT_EQ(pixelAt(out, r, c)[1], 128);
}

TEST(EffectPixels, FlipVerticallyInPlaceSwapsOuterRowsAndKeepsTheMiddle)
{
    QImage picture = smallFixture();
    // A deep copy is needed here because the flip below writes into picture's own buffer.
    const QImage before = picture.copy();
    OVBmpEffectInfo info = infoFor(picture);
    ASSERT_TRUE(makeEffect(OVBmpEffectFlipVertically)->doBmpEffect(&info));
    for (int c = 0; c < 4; ++c) {
        // Whole pixels are compared, byte 3 included, since the flip moves complete rows. With
        // three rows, row 1 is its own mirror image and must come through unchanged.
        EXPECT_EQ(pixelAt(picture, 0, c), pixelAt(before, 2, c));
        EXPECT_EQ(pixelAt(picture, 1, c), pixelAt(before, 1, c));
        EXPECT_EQ(pixelAt(picture, 2, c), pixelAt(before, 0, c));
    }
}
