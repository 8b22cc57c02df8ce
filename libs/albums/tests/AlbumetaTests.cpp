/*
 * Runs the album reader on index files written to temporary folders and checks the albums, paths
 * and log lines that result. The fixture gives each test its own preference store and collects log
 * output in a shared list that assertions search by substring. A typical test writes an index,
 * points the library preference at its folder, loads a reader and queries it by position or name.
 * The inputs go from a complete index to missing, cut, entity-declaring and oversized ones. The
 * last test uses the pointer array alone, without the fixture.
 */
#include "CAlbumeta.h"
#include "COVIphotoArray.h"
#include "COVIphotoItem.h"
#include "Journa.h"
#include "OVCoreLib/OVPreferences.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Held for every access to g_log, by the log callback as well as by the tests.
std::mutex g_logMutex;
std::vector<std::string> g_log;

// Registered as the log callback; it reads the pointer as a null-terminated string and keeps a
// copy.
void collect(const void* text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.emplace_back(static_cast<const char*>(text));
}

// Searches the lines gathered since g_log was last cleared, so a test that checks several loads
// must clear it between them.
bool logHas(const std::string& part)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    for (const std::string& line : g_log)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// The library lists its albums before its photo table, as real indexes may;
// photo 13 has no path and 99 and 14 are not in the table at all.
const char* const kIndex = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Application Version</key><string>9.6</string>
	<key>List of Albums</key>
	<array>
		<dict>
			<key>AlbumId</key><integer>1</integer>
			<key>AlbumName</key><string>Holidays</string>
			<key>Album Type</key><string>Regular</string>
			<key>KeyList</key>
			<array><string>11</string><string>99</string><string>12</string><string>11</string></array>
		</dict>
		<dict>
			<key>AlbumName</key><string>Party</string>
			<key>Album Type</key><string>Event</string>
			<key>KeyList</key><array><string>11</string></array>
		</dict>
		<dict>
			<key>AlbumName</key><string>Family &amp; Friends</string>
			<key>Album Type</key><string>Folder</string>
			<key>KeyList</key><array><string>13</string><string>14</string></array>
		</dict>
		<dict>
			<key>AlbumName</key><string>No type</string>
			<key>KeyList</key><array><string>12</string></array>
		</dict>
		<dict>
			<key>AlbumName</key><string>Holidays</string>
			<key>Album Type</key><string>Smart</string>
			<key>KeyList</key><array><string>12</string></array>
		</dict>
	</array>
	<key>Master Image List</key>
	<dict>
		<key>11</key>
		<dict><key>Caption</key><string>beach</string><key>ImagePath</key><string>/photos/a b.jpg</string></dict>
		<key>12</key>
		<dict><key>ImagePath</key><string>/photos/été/ß.jpg</string></dict>
		<key>13</key>
		<dict><key>Caption</key><string>no path</string></dict>
	</dict>
</dict>
</plist>
)";

// The config variable and the log callback are process-wide, so both are set before each test and
// reset after it.
class AlbumetaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh settings folder per test: no preference carries over.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // An unset variable is remembered as an empty string, which the XDG convention treats the
        // same way.
        m_oldConfig = old ? old : "";
        ::setenv("XDG_CONFIG_HOME", zido::test::makeTempFolder("config").c_str(), 1);
        m_logFolder = zido::test::makeTempFolder("log");
        ASSERT_TRUE(OVInitializeLogA(m_logFolder.c_str()));
        OVInitializeLogEx(collect);
        // Cleared after the log has been started, so that neither start-up lines nor those of an
        // earlier test can satisfy logHas.
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.clear();
    }
    void TearDown() override
    {
        OVInitializeLogEx(nullptr);
        ::setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    }

    // Points the preference at a new library folder and returns it.
    std::string makeLibrary(const std::string& indexBytes)
    {
        const std::string folder = zido::test::makeTempFolder("Photo Library");
        // EXPECT is used here because a fatal gtest assertion can only stand in a function
        // returning void.
        EXPECT_TRUE(zido::test::writeFile(folder + "/AlbumData.xml", indexBytes));
        EXPECT_TRUE(OVSetAppPreference("com.apple.iPhoto", "LibraryPath", folder.c_str()));
        return folder;
    }

    std::string m_oldConfig;
    std::string m_logFolder;
};

// Checks the complete index by position, by name, just outside the valid ranges and after a second
// load.
TEST_F(AlbumetaTest, ReadsAlbumsAndTheirPhotoPathsExactly)
{
    // The preference is stored with a tilde, as the photo application writes it.
    const std::string home = std::getenv("HOME");
    // The library must lie under HOME, since that is where the stored tilde has to lead.
    std::filesystem::create_directories(home + "/Pictures/My Library");
    ASSERT_TRUE(zido::test::writeFile(home + "/Pictures/My Library/AlbumData.xml", kIndex));
    ASSERT_TRUE(OVSetAppPreference("com.apple.iPhoto", "LibraryPath", "~/Pictures/My Library"));

    CAlbumeta reader;
    ASSERT_TRUE(reader.loadIphotoData());
    // The index lists five albums; leaving out "Party" (an event) and "No type" gives three.
    ASSERT_EQ(reader.getMenuCount(), 3);

    struct Album {
        std::string name;
        std::vector<std::string> paths;
    };
    // Missing ids and the path-less photo are left out; a photo listed twice
    // stays twice; the event album and the album without a type are skipped.
    const std::vector<Album> expected = {
        {"Holidays", {"/photos/a b.jpg", "/photos/été/ß.jpg", "/photos/a b.jpg"}},
        {"Family & Friends", {}},
        {"Holidays", {"/photos/été/ß.jpg"}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Asserted before the comparison below, which would read through a null pointer.
        ASSERT_NE(reader.getMenuName(i), nullptr);
        EXPECT_EQ(reader.getMenuName(i), expected[i].name);
        // "Holidays" lists 11, 99, 12, 11 and loses only 99, which gives 3; "Family & Friends"
        // lists 13 and 14 and loses both, which gives 0.
        ASSERT_EQ(reader.getPhotoCount(i), static_cast<int>(expected[i].paths.size()));
        for (int j = 0; j < reader.getPhotoCount(i); ++j)
            EXPECT_EQ(reader.getPhotoPath(j, i), expected[i].paths[j]);
        // One past the end must be null: photo 3 of the first album, photo 0 of the empty one.
        EXPECT_EQ(reader.getPhotoPath(reader.getPhotoCount(i), i), nullptr);
    }

    // Name queries see the first album of a name only.
    EXPECT_EQ(reader.getPhotoCount("Holidays"), 3);
    // Photo 1 is id 12, because the dropped id 99 leaves no gap in the numbering.
    EXPECT_STREQ(reader.getPhotoPath(1, "Holidays"), "/photos/été/ß.jpg");
    // "Party" is in the file with a valid photo, but as an event album it must be unknown to name
    // queries too.
    EXPECT_EQ(reader.getPhotoCount("Party"), 0);
    EXPECT_EQ(reader.getPhotoCount(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(reader.getPhotoPath(0, "Party"), nullptr);

    EXPECT_EQ(reader.getMenuName(-1), nullptr);
    EXPECT_EQ(reader.getMenuName(3), nullptr);
    EXPECT_EQ(reader.getPhotoCount(3), 0);
    EXPECT_EQ(reader.getPhotoPath(-1, 0), nullptr);

    // Reading again replaces, never appends.
    ASSERT_TRUE(reader.loadIphotoData());
    // Appending would give 6 albums here.
    EXPECT_EQ(reader.getMenuCount(), 3);
    EXPECT_EQ(reader.getPhotoCount(0), 3);
}

// The fresh preference store holds no library path, so loading fails before any file is named, and
// the log must mention the key. Queries on the empty reader must still give null or zero.
TEST_F(AlbumetaTest, MissingPreferenceGivesNoAlbums)
{
    CAlbumeta reader;
    EXPECT_FALSE(reader.loadIphotoData());
    EXPECT_EQ(reader.getMenuCount(), 0);
    EXPECT_EQ(reader.getPhotoPath(0, 0), nullptr);
    EXPECT_EQ(reader.getPhotoCount(0), 0);
    EXPECT_TRUE(logHas("LibraryPath"));
}

// Each case starts from a valid library and spoils one thing, so the failure can only come from
// that change.
TEST_F(AlbumetaTest, MissingOrUnreadableIndexGivesNoAlbumsAndALogLine)
{
    struct Case {
        const char* name;
        // Runs after the index is written and the preference set, and receives the library folder.
        void (*prepare)(const std::string& folder);
    };
    const Case cases[] = {
        {"missing folder", [](const std::string& folder) { std::filesystem::remove_all(folder); }},
        {"missing file", [](const std::string& folder) { std::filesystem::remove(folder + "/AlbumData.xml"); }},
        {"folder in its place",
         [](const std::string& folder) {
             std::filesystem::remove(folder + "/AlbumData.xml");
             std::filesystem::create_directory(folder + "/AlbumData.xml");
         }},
        // A FIFO would block a plain open-and-read for ever.
        {"fifo in its place",
         [](const std::string& folder) {
             std::filesystem::remove(folder + "/AlbumData.xml");
             // A fatal assertion leaves only this lambda, not the test that calls it.
             ASSERT_EQ(::mkfifo((folder + "/AlbumData.xml").c_str(), 0600), 0);
         }},
        {"empty file", [](const std::string& folder) { zido::test::writeFile(folder + "/AlbumData.xml", ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Without clearing, the error line of the previous case would satisfy the check below.
            // The inner block releases the mutex before loading, because collect locks the same
            // non-recursive mutex.
            std::lock_guard<std::mutex> lock(g_logMutex);
            g_log.clear();
        }
        const std::string folder = makeLibrary(kIndex);
        c.prepare(folder);
        CAlbumeta reader;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(reader.loadIphotoData());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)); // a pipe read would never end
        EXPECT_EQ(reader.getMenuCount(), 0);
        EXPECT_TRUE(logHas("ERR:(Albumeta) read iphoto configfile err"));
    }
}

// Cuts the index at every fifth byte, which may fall inside a tag, an id or a multi-byte
// character. Whatever is still read must also occur in the complete index.
TEST_F(AlbumetaTest, TruncatedIndexNeverYieldsForeignData)
{
    const std::string full(kIndex);
    // "Party" and "No type" are left out of this set, so an album kept although its type is an
    // event or was lost to the cut fails the test when its name is one of these.
    const std::set<std::string> names = {"Holidays", "Family & Friends"};
    const std::set<std::string> paths = {"/photos/a b.jpg", "/photos/été/ß.jpg"};
    for (size_t cut = 0; cut < full.size(); cut += 5) {
        SCOPED_TRACE(cut);
        makeLibrary(full.substr(0, cut));
        CAlbumeta reader;
        {
            std::lock_guard<std::mutex> lock(g_logMutex);
            g_log.clear();
        }
        // Either result is allowed, as a short cut may leave no root element, but a successful
        // load must have logged the damage.
        if (reader.loadIphotoData()) {
            EXPECT_TRUE(logHas("damaged"));
        }
        // Only upper bounds can be checked, since the cut decides how much survives; the complete
        // index gives 3 albums with at most 3 photos each.
        ASSERT_LE(reader.getMenuCount(), 3);
        for (int i = 0; i < reader.getMenuCount(); ++i) {
            // The set lookup builds a std::string from the name, which must not be null.
            ASSERT_NE(reader.getMenuName(i), nullptr);
            EXPECT_TRUE(names.count(reader.getMenuName(i))) << reader.getMenuName(i);
            ASSERT_LE(reader.getPhotoCount(i), 3);
            for (int j = 0; j < reader.getPhotoCount(i); ++j)
                EXPECT_TRUE(paths.count(reader.getPhotoPath(j, i))) << reader.getPhotoPath(j, i);
        }
    }
}

// Declares one external and one internal entity. Photo 2 uses only the internal one, yet the whole
// document must be refused, not just the values that use the external one.
TEST_F(AlbumetaTest, EntitiesAndOutsideDocumentsAreNeverRead)
{
    // The external entity points to a file that exists, so a reader that followed it would find
    // text to insert.
    const std::string secretFolder = zido::test::makeTempFolder("secret");
    ASSERT_TRUE(zido::test::writeFile(secretFolder + "/secret.txt", "SECRET"));
    const std::string index = std::string(R"(<?xml version="1.0"?>
<!DOCTYPE plist [
  <!ENTITY leak SYSTEM "file://)") + secretFolder + R"(/secret.txt">
  <!ENTITY inner "inner">
]>
<plist version="1.0"><dict>
  <key>Master Image List</key>
  <dict>
    <key>1</key><dict><key>ImagePath</key><string>/p/&leak;.jpg</string></dict>
    <key>2</key><dict><key>ImagePath</key><string>/p/&inner;.jpg</string></dict>
  </dict>
  <key>List of Albums</key>
  <array><dict>
    <key>AlbumName</key><string>A&leak;</string>
    <key>Album Type</key><string>Regular</string>
    <key>KeyList</key><array><string>1</string><string>2</string></array>
  </dict></array>
</dict></plist>
)";
    makeLibrary(index);
    CAlbumeta reader;
    // No index needs entities: a document declaring them is not read at all.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(reader.loadIphotoData());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(reader.getMenuCount(), 0);
    EXPECT_TRUE(logHas("declares entities"));
}

// The text ends inside the third id of the second album. That album, its array and the id are all
// on the open end, yet the album must survive with the ids before the cut.
TEST_F(AlbumetaTest, AnIndexCutInsideAnAlbumKeepsItsCompletePhotos)
{
    // The photo table comes first, so the cut leaves it whole. Ids 12 and 123 both exist, which
    // means that a shortened 123 would name a real but wrong photo.
    const std::string index = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>Master Image List</key>
	<dict>
		<key>11</key><dict><key>ImagePath</key><string>/p/a.jpg</string></dict>
		<key>12</key><dict><key>ImagePath</key><string>/p/b.jpg</string></dict>
		<key>123</key><dict><key>ImagePath</key><string>/p/c.jpg</string></dict>
	</dict>
	<key>List of Albums</key>
	<array>
		<dict>
			<key>AlbumName</key><string>First</string>
			<key>Album Type</key><string>Regular</string>
			<key>KeyList</key><array><string>123</string></array>
		</dict>
		<dict>
			<key>AlbumName</key><string>Cut</string>
			<key>Album Type</key><string>Regular</string>
			<key>KeyList</key>
			<array><string>11</string><string>12</string><string>12)";
    // The last ID, "12" of "123", may be cut: only the complete ones count.
    makeLibrary(index);
    CAlbumeta reader;
    ASSERT_TRUE(reader.loadIphotoData());
    // "Cut" counts as the second album because its name and type are complete before the cut.
    ASSERT_EQ(reader.getMenuCount(), 2);
    EXPECT_STREQ(reader.getMenuName(1), "Cut");
    // Ids 11 and 12 each have another element after them and are kept. The final 12 has none and
    // is dropped; keeping it would give 3.
    ASSERT_EQ(reader.getPhotoCount(1), 2);
    EXPECT_STREQ(reader.getPhotoPath(0, 1), "/p/a.jpg");
    EXPECT_STREQ(reader.getPhotoPath(1, 1), "/p/b.jpg");
    EXPECT_TRUE(logHas("damaged"));
    EXPECT_TRUE(logHas("keeping its 2 complete photos"));

    // Cut inside the name: the album is not kept under half a name.
    makeLibrary(index.substr(0, index.rfind("<string>Cut") + 10));
    // The tag takes 8 of the 10 characters kept, so the text ends in "Cu" and only "First"
    // remains.
    CAlbumeta again;
    ASSERT_TRUE(again.loadIphotoData());
    EXPECT_EQ(again.getMenuCount(), 1);
}

// Covers the limits on the index path and on a single text value. The same reader is used for
// both, so it also shows that a load can succeed after a failed one.
TEST_F(AlbumetaTest, OverlongValuesAndPathsAreRefused)
{
    // A path too long for the index buffer must not be cut down to another file.
    const std::string longFolder = "/" + std::string(1100, 'x');
    // The folder alone has 1101 bytes, over the reader's kMaxPathBytes of 1024 even before the
    // file name is added.
    ASSERT_TRUE(OVSetAppPreference("com.apple.iPhoto", "LibraryPath", longFolder.c_str()));
    CAlbumeta reader;
    EXPECT_FALSE(reader.loadIphotoData());
    EXPECT_TRUE(logHas("too long"));

    // An oversized photo path is skipped rather than kept.
    const std::string huge(64 * 1024, 'p');
    // With its slash the first path has 65537 bytes, over the 4096 that elementText accepts, so
    // photo 1 never enters the table.
    makeLibrary(R"(<plist><dict><key>Master Image List</key><dict>
      <key>1</key><dict><key>ImagePath</key><string>/)" + huge + R"(</string></dict>
      <key>2</key><dict><key>ImagePath</key><string>/ok.jpg</string></dict></dict>
      <key>List of Albums</key><array><dict><key>AlbumName</key><string>A</string>
      <key>Album Type</key><string>Regular</string>
      <key>KeyList</key><array><string>1</string><string>2</string></array></dict></array>
      </dict></plist>)");
    ASSERT_TRUE(reader.loadIphotoData());
    // The album lists ids 1 and 2, but 1 no longer leads to a photo.
    ASSERT_EQ(reader.getPhotoCount(0), 1);
    EXPECT_STREQ(reader.getPhotoPath(0, 0), "/ok.jpg");
}

// The photos are created with new and belong to the test until removeAllObjectAndMemory deletes
// them.
TEST(COVIphotoArray, RefusesNullAndOwnsOnlyWhenEmptied)
{
    COVIphotoArray array;
    EXPECT_FALSE(array.addObject(nullptr));
    EXPECT_EQ(array.getCount(), 0);
    for (int i = 0; i < 20; ++i) // past the first growth step
        EXPECT_TRUE(array.addObject(new COVIphotoItem(std::to_string(i).c_str(), "/p")));
    EXPECT_EQ(array.getCount(), 20);
    // The last photo added must be at index 19, so order is kept beyond the 8 entries reserved at
    // construction.
    EXPECT_STREQ(static_cast<COVIphotoItem*>(array.getObjectByIndex(19))->getID(), "19");
    EXPECT_EQ(array.getObjectByIndex(20), nullptr);
    EXPECT_EQ(array.getObjectByIndex(-1), nullptr);
    // Needed to free the 20 photos, as the array's destructor leaves its elements alone.
    array.removeAllObjectAndMemory();
    EXPECT_EQ(array.getCount(), 0);
}

} // namespace
