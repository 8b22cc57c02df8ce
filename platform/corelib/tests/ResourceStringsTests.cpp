/*
 * Covers three lookups that work by name: files in a resource bundle, translated strings in a
 * table file, and preferences of another application. Each runs on data the test writes first, and
 * each is also asked for something absent or, for bundles and preferences, for a name that would
 * lead outside its folder.
 */
#include "OVCoreLib/COVLocalizedStrings.h"
#include "OVCoreLib/COVResourceLoad.h"
#include "OVCoreLib/OVPreferences.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Id 1 names a file that exists in "sub", 2 one that does not, 3 a path that climbs out of the
// bundle, and other ids have no name at all.
struct Loader : COVResourceLoad {
    Loader() : COVResourceLoad("com.vozuvad.TestBundle") {}
    const char* getResourceName(int id) override
    {
        switch (id) {
        case 1: return "present.txt";
        case 2: return "absent.txt";
        case 3: return "../escape.txt";
        default: return nullptr;
        }
    }
    const char* getResourcePathName(int id) override { return id == 1 ? "sub" : nullptr; }
};

TEST(COVResourceLoad, FindsFilesInsideTheBundleOnly)
{
    const std::string root = zido::test::makeTempFolder("res");
    ::setenv("ZIDORAZI_RESOURCES", root.c_str(), 1);
    ASSERT_EQ(std::system(("mkdir -p " + root + "/TestBundle/sub").c_str()), 0);
    ASSERT_TRUE(zido::test::writeFile(root + "/TestBundle/sub/present.txt", "x"));
    // This is where "../escape.txt" leads from the bundle's folder, so id 3 fails because it is
    // refused and not because the file is missing.
    ASSERT_TRUE(zido::test::writeFile(root + "/escape.txt", "x"));
    Loader loader;
    COVResourceData data;
    EXPECT_EQ(loader.OVLoadResource(1, 2, &data), 1);
    EXPECT_EQ(std::string(data.path), root + "/TestBundle/sub/present.txt");
    EXPECT_EQ(loader.OVLoadResource(2, 2, &data), 0);
    EXPECT_EQ(loader.OVLoadResource(3, 2, &data), 0);
    EXPECT_EQ(loader.OVLoadResource(4, 2, &data), 0);
}

TEST(COVLocalizedStrings, LooksUpSavesAndFallsBackToTheKey)
{
    const std::string root = zido::test::makeTempFolder("strings");
    const std::string file = root + "/table.strings";
    // A tab parts key from value. The file holds a backslash and a letter, which loading turns
    // into a real newline or tab.
    ASSERT_TRUE(zido::test::writeFile(file, "# comment\nLV_C_OK\tOK\nLV_C_MULTI\tline one\\nline\\ttwo\n"));
    COVLocalizedStrings table(file.c_str());
    EXPECT_TRUE(table.IsLoaded());
    EXPECT_STREQ(table.getLocalizedString("LV_C_OK"), "OK");
    EXPECT_STREQ(table.getLocalizedString("LV_C_MULTI"), "line one\nline\ttwo");
    EXPECT_STREQ(table.getLocalizedString("missing key"), "missing key");

    COVLocalizedStrings empty(nullptr);
    EXPECT_EQ(empty.GetCount(), 0);
    // A raw tab in the key or newline in the value would break the line format, so the round trip
    // works only if saving escapes both.
    empty.setLocalizedString("a\tb", nullptr, "x\ny");
    const std::string saved = root + "/saved.strings";
    ASSERT_TRUE(empty.saveLocalizeStrings(saved.c_str()));
    COVLocalizedStrings back(saved.c_str());
    EXPECT_STREQ(back.getLocalizedString("a\tb"), "x\ny");
    // A failed save leaves nothing half-written and reports false.
    EXPECT_FALSE(empty.saveLocalizeStrings((file + "/not-a-folder/x.strings").c_str()));
}

TEST(OVPreferences, ReadsAnotherApplicationsDomain)
{
    std::string value;
    EXPECT_FALSE(OVCopyAppPreference("com.example.Photos", "LibraryPath", &value));
    ASSERT_TRUE(OVSetAppPreference("com.example.Photos", "LibraryPath", "/some/where"));
    ASSERT_TRUE(OVCopyAppPreference("com.example.Photos", "LibraryPath", &value));
    EXPECT_EQ(value, "/some/where");
    // The domain becomes part of a file name, so one with a slash is refused for reading and for
    // writing.
    EXPECT_FALSE(OVCopyAppPreference("../etc/passwd", "x", &value));
    EXPECT_FALSE(OVSetAppPreference("a/b", "x", "y"));
}

} // namespace
