// The catalogue: ids, names, order, parameters and creation.
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace effecttest;

namespace {

struct Param {
    const char* name;
    // The reported default and the starting value are kept apart because they can differ: Depth of
    // 3DGrid reports 20 but starts at 50.
    int defaultValue;
    int initialValue;
};

struct Row {
    OVBmpEffectID id;
    const char* name;
    std::vector<Param> params;
};

// The stored order of project files: row index = id.
const std::vector<Row> kCatalogue = {
    {0, "Gray", {}},
    {1, "Invert", {}},
    {2, "Brightness", {{"Brightness", 50, 50}}},
    {3, "Contrast", {{"Contrast", 50, 50}}},
    {4, "Gamma", {{"Gamma", 50, 50}}},
    {5, "Sepia", {{"Red", 50, 50}, {"Green", 50, 50}, {"Blue", 50, 50}}},
    {6, "Emboss", {{"Emboss", 5, 5}}},
    {7, "Flip Horizontally", {}},
    {8, "Flip Vertically", {}},
    {9, "3DGrid", {{"Size", 50, 50}, {"Depth", 20, 50}}},
    {10, "Posterization", {{"Level", 50, 50}}},
    {11, "Solarization", {{"Threshold", 50, 50}}},
    {12, "Threshold", {{"Level", 50, 50}}},
    {13, "Video", {{"Level", 50, 50}}},
    {14, "Halftone", {}},
};

} // namespace

// Goes from index to id to name and back to id, then creates the effect and compares its own
// answers with the same row, so the free functions and the effect objects cannot drift apart.
TEST(EffectCatalogue, RowsKeepTheirStoredOrderNamesAndParameters)
{
    ASSERT_EQ(OVGetBmpEffectCount(), 15);
    EXPECT_EQ(OVBmpEffectFlipHorizontally, 7);
    EXPECT_EQ(OVBmpEffectFlipVertically, 8);
    EXPECT_EQ(OVBmpEffectNone, 15);
    for (int index = 0; index < 15; ++index) {
        const Row& row = kCatalogue[index];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OVGetBmpEffectIDByIndex(index), row.id);
        ASSERT_NE(OVGetBmpEffectName(row.id), nullptr);
        EXPECT_STREQ(OVGetBmpEffectName(row.id), row.name);
        EXPECT_EQ(OVGetBmpEffectIDByName(row.name), row.id);

        EffectPtr effect(OVCreateBmpEffectByIndex(index));
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->getEffectID(), row.id);
        EXPECT_STREQ(effect->getEffectName(), row.name);
        // Must stop here on a mismatch: the loop below indexes row.params by the effect's own
        // count, and a larger count would read past the vector's end.
        ASSERT_EQ(effect->getEffectParamCount(), static_cast<int>(row.params.size()));
        for (int i = 0; i < effect->getEffectParamCount(); ++i) {
            EXPECT_STREQ(effect->getEffectParamName(i), row.params[i].name);
            EXPECT_EQ(effect->getEffectParamDefaultValue(i), row.params[i].defaultValue);
            EXPECT_EQ(effect->getEffectParamValue(i), row.params[i].initialValue);
        }
        // One past the last parameter and -1 are the nearest wrong indices. For Gray the count is
        // 0, so index 0 is already outside.
        const int count = effect->getEffectParamCount();
        EXPECT_EQ(effect->getEffectParamName(count), nullptr);
        EXPECT_EQ(effect->getEffectParamName(-1), nullptr);
        EXPECT_EQ(effect->getEffectParamDefaultValue(count), 0);
        EXPECT_EQ(effect->getEffectParamValue(-1), 0);
    }
}

TEST(EffectCatalogue, IdsAndIndicesOutsideTheCatalogueGiveNoneOrNull)
{
    // 15 is one past the last row and also the value of OVBmpEffectNone, so None itself has no
    // name and cannot be created.
    for (int index : {-1, 15, 16, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(OVGetBmpEffectIDByIndex(index), OVBmpEffectNone);
        EXPECT_EQ(OVCreateBmpEffectByIndex(index), nullptr);
        EXPECT_EQ(OVCreateBmpEffectByID(index), nullptr);
        EXPECT_EQ(OVGetBmpEffectName(index), nullptr);
    }
    // There is no result to compare; the check is that the call returns normally.
    OVReleaseBmpEffect(nullptr);
}

TEST(EffectCatalogue, NamesAreFoundIgnoringCase)
{
    struct NameCase {
        const char* name;
        OVBmpEffectID id;
    };
    // Case is ignored but the whole name has to match: the trailing space in "Gray " is enough to
    // give None, and so is a null name.
    const NameCase cases[] = {
        {"flip vertically", 8}, {"FLIP HORIZONTALLY", 7}, {"3dgrid", 9}, {"sEpIa", 5},
        {"None", 15}, {"", 15}, {"Gray ", 15}, {nullptr, 15},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(OVGetBmpEffectIDByName(c.name), c.id) << (c.name ? c.name : "(null)");
}
