/*
 * Checks the playlist reader on real files: how a line becomes a file URL, how text is decoded,
 * where long lists are cut, and which playlists make up the library. The first three call
 * readPlaylist directly on files in temporary folders. The last one fills the user's Music folder
 * and goes through initITunesData and the getters. Expected URLs are built by urlOf, so the
 * comparisons are between encoded forms.
 */
#include "OVITunesReader/COVITunesReader.h"

#include "OVCoreLib/COVFileManager.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

std::string musicFolder()
{
    char music[1024];
    EXPECT_TRUE(COVFileManager::GetUserMusicPath(music, sizeof music));
    return music;
}

// Creates missing folders first, so a test can name nested paths directly. A failed assertion here
// leaves only this helper; the calling test goes on.
void write(const std::string& path, const std::string& bytes)
{
    QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
    ASSERT_TRUE(zido::test::writeFile(path, bytes)) << path;
}

std::string urlOf(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString();
}

// Deletes the whole folder that GetUserMusicPath names, before and after each test, so the test
// process needs a Music folder of its own there.
class ITunesReaderTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(QString::fromStdString(musicFolder())).removeRecursively(); }
    void TearDown() override { QDir(QString::fromStdString(musicFolder())).removeRecursively(); }
};

} // namespace

TEST_F(ITunesReaderTest, PlaylistLinesGiveLocalFileUrls)
{
    const std::string dir = zido::test::makeTempFolder("pl");
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> items;
    };
    const std::string list = dir + "/list.m3u8";
    const Case cases[] = {
        {"relative", "song.mp3\n", {urlOf(dir + "/song.mp3")}},
        {"relative with folder", "sub/../b/song.mp3\n", {urlOf(dir + "/b/song.mp3")}},
        {"absolute", "/media/x/a.mp3\n", {urlOf("/media/x/a.mp3")}},
        {"file url with blank and letters", "file:///m/My%20Song%C3%A9.mp3\n", {urlOf("/m/My Song\xC3\xA9.mp3")}},
        {"other schemes skipped", "http://host/a.mp3\nhttps://h/b.mp3\n/x/c.mp3\n", {urlOf("/x/c.mp3")}},
        {"comments and blanks skipped", "#EXTM3U\n#EXTINF:12,Title\n\n   \n  /x/a.mp3  \n", {urlOf("/x/a.mp3")}},
        {"byte-order mark and CRLF", "\xEF\xBB\xBF/x/a.mp3\r\n/x/b.mp3\r\n", {urlOf("/x/a.mp3"), urlOf("/x/b.mp3")}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, which keeps dir the base for the relative lines.
        write(list, c.bytes);
        EXPECT_EQ(COVITunesReader::readPlaylist(list), c.items) << c.what;
    }
    // The encoded URL reads back as the path.
    write(list, "/m/My Song\xC3\xA9 #1.mp3\n");
    // The blank and the "#" in the name must be percent-encoded, or the URL would end at the "#"
    // and read back as a shorter path.
    const auto items = COVITunesReader::readPlaylist(list);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(QUrl::fromEncoded(QByteArray::fromStdString(items[0])).toLocalFile().toStdString(),
              "/m/My Song\xC3\xA9 #1.mp3");
}

TEST_F(ITunesReaderTest, M3uIsLatin1UnlessValidUtf8AndM3u8IsUtf8)
{
    const std::string dir = zido::test::makeTempFolder("enc");
    // E9 alone is not valid UTF-8 and falls back to Latin-1, while C3 A9 is valid; both must name
    // the same file.
    write(dir + "/latin.m3u", "/m/caf\xE9.mp3\n");
    write(dir + "/utf.m3u", "/m/caf\xC3\xA9.mp3\n");
    const std::string expected = urlOf("/m/caf\xC3\xA9.mp3");
    EXPECT_EQ(COVITunesReader::readPlaylist(dir + "/latin.m3u"), std::vector<std::string>{expected});
    EXPECT_EQ(COVITunesReader::readPlaylist(dir + "/utf.m3u"), std::vector<std::string>{expected});
}

TEST_F(ITunesReaderTest, PlaylistsOverTheBoundsAreCut)
{
    const std::string dir = zido::test::makeTempFolder("big");
    std::string many;
    // Ten items more than allowed, so the count shows where reading stops.
    for (int i = 0; i < COVITunesReader::kMaxPlaylistItems + 10; ++i)
        many += "/m/" + std::to_string(i) + ".mp3\n";
    write(dir + "/many.m3u", many);
    EXPECT_EQ(COVITunesReader::readPlaylist(dir + "/many.m3u").size(), size_t(COVITunesReader::kMaxPlaylistItems));

    // Long comment lines carry the file past 8 MB; the items after the cut are dropped.
    std::string big = "/m/first.mp3\n" + std::string(COVITunesReader::kMaxPlaylistBytes, '#') + "\n/m/last.mp3\n";
    // The first line takes 13 bytes, so the size limit falls 13 bytes before the end of the
    // comment line. Cutting back to the last line break leaves the first item alone.
    write(dir + "/big.m3u", big);
    EXPECT_EQ(COVITunesReader::readPlaylist(dir + "/big.m3u"), std::vector<std::string>{urlOf("/m/first.mp3")});
}

TEST_F(ITunesReaderTest, LibraryIsThePlaylistsOfMusicAndPlaylistsInNameOrder)
{
    COVITunesReader empty;
    // SetUp has removed the folder, so this is the case without any library.
    EXPECT_FALSE(empty.initITunesData()); // no Music folder
    EXPECT_EQ(empty.GetMenuCount(), 0);

    const std::string music = musicFolder();
    write(music + "/b Road.M3U", "/m/1.mp3\n/m/2.mp3\n");
    write(music + "/Playlists/a Morning.m3u8", "/m/3.mp3\n");
    write(music + "/Playlists/C.m3u", "");
    // This one, the text file and the playlist in Playlists/Deep must not show up: wrong folder
    // depth or wrong suffix.
    write(music + "/Deeper/Nested/d.m3u", "/m/4.mp3\n");
    write(music + "/notes.txt", "/m/5.mp3\n");
    write(music + "/Playlists/Deep/e.m3u", "/m/6.mp3\n");

    COVITunesReader reader;
    ASSERT_TRUE(reader.initITunesData());
    ASSERT_EQ(reader.GetMenuCount(), 3);
    // Order ignores case and folder: a, b, C. Plain byte order would put "C" first.
    EXPECT_STREQ(reader.GetMenuName(0), "a Morning");
    EXPECT_STREQ(reader.GetMenuName(1), "b Road");
    EXPECT_STREQ(reader.GetMenuName(2), "C");
    EXPECT_EQ(reader.GetMenuItemCount(0), 1);
    EXPECT_EQ(reader.GetMenuItemCount(1), 2);
    // A playlist without items still has its place in the menu.
    EXPECT_EQ(reader.GetMenuItemCount(2), 0);
    EXPECT_EQ(std::string(reader.GetMenuItemPath(1, 1)), urlOf("/m/2.mp3"));

    // Out of range answers nothing.
    EXPECT_EQ(reader.GetMenuName(-1), nullptr);
    EXPECT_EQ(reader.GetMenuName(3), nullptr);
    EXPECT_EQ(reader.GetMenuItemCount(3), 0);
    // Menu 1 has two items, so index 2 is the first one past its end.
    EXPECT_EQ(reader.GetMenuItemPath(1, 2), nullptr);
    EXPECT_EQ(reader.GetMenuItemPath(-1, 0), nullptr);
    EXPECT_EQ(reader.GetMenuItemPath(0, -1), nullptr);
}
