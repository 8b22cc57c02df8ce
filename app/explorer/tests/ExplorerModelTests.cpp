// The explorer model: start-up content and its numbering, the data sources of
// the tree and the list, and the library file kept current.
#include "ExplorerTestSupport.h"
#include "LVExplorerModel.h"
#include "LVLibraryLock.h"
#include "ModelTestSupport.h"

#include "CLVPictrueRcContext.h"
#include "CSegueloFactory.h"
#include "LVNamedImage.h"
#include "LVResourceSupport.h"
#include "LVThumbnailService.h"
#include "OVCoreLib/COVLocalizedStrings.h"
#include "OVImageListView.h"
#include "OVUITestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using explorertest::ExplorerWorld;

namespace {

// Walks the category by index, so a comparison with the result checks the library's order and its
// duplicates as well as which IDs are there.
std::vector<std::string> idsOf(CLVRcLibrary* library, const char* category)
{
    std::vector<std::string> ids;
    for (int i = 0; i < library->getResourceCountByCategoryID(category); ++i)
        ids.push_back(library->getResourceByIndexForCategory(i, category)->getID());
    return ids;
}

// The group numbers are those of the tree: 0 holds albums, 1 playlists, 2 effects, and 3 the
// user's own library with My Pictures and My Music.
std::vector<std::string> categoryIDs(CLVRcLibrary* library, int group)
{
    std::vector<std::string> ids;
    for (int i = 0; i < library->getCategoryCountByGroup(group); ++i)
        ids.push_back(library->getCategoryByIndex_group(i, group)->getID());
    return ids;
}

// Counts what the model reports instead of showing it. The tests declare it before the model, so
// it is destroyed after the model that holds a pointer to it.
struct RecordingDelegate : EXplorerModeDelete {
    void EXplorerModeDelete_DisPalySourceView() override { ++shown; }
    void EXplorerModeDelete_LibrarySaveFailed(const std::string& path) override { failures.push_back(path); }
    void EXplorerModeDelete_LibraryWithoutLocks() override { ++lockless; }
    int shown = 0;
    int lockless = 0;
    std::vector<std::string> failures;
};

// Builds a picture resource that is not in a library yet; the caller hands it to addResource and
// does not delete it. The file is a bare name such as "red.png", and the tests put the picture of
// that name in the world's resource folder.
CLVResource* userPicture(const char* id, const char* category, const char* file)
{
    auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
    r->setID(id);
    r->setCategoryID(category);
    auto* c = new CLVPictrueRcContext;
    c->setPath(file);
    c->setName(file);
    r->setContext(c);
    return r;
}

// The new category goes into group 3 behind the two built-in ones, so the first one added becomes
// child 2 there. The object here ends with the call, so later changes must go through
// getCategoryByID, as the renames below do.
void addUserCategory(CLVRcLibrary* library, const char* id, const char* name)
{
    CLVResourceCategory category(LV_STATE_USER);
    category.setID(id);
    category.setName(name);
    category.setGroupIndex(3);
    library->addCategory(&category);
}

} // namespace

// Sample IDs are 5001 plus the position in the list file, whether or not the entry becomes a
// resource. The keys are deliberately not in alphabetical order, so sorting them by key would
// change the numbers and fail the test.
TEST(LVExplorerModel, SamplesAreNumberedInListOrderAndMissingOnesUseUpTheirNumber)
{
    ExplorerWorld world;
    // By position: a.mp3 is 5001, missing.mp3 5002, c.mp3 5003, notes.txt 5004, ../escape.mp3 5005
    // and p.png 5006. Just 5001, 5003 and 5006 are expected to appear, the first two under music
    // and the last under pictures.
    world.writeSampleList({{"zeta", "a.mp3"}, {"alpha", "missing.mp3"}, {"mid", "c.mp3"}, {"other", "notes.txt"},
                           {"up", "../escape.mp3"}, {"pic", "p.png"}},
                          {"a.mp3", "c.mp3", "p.png"});
    // This file really exists one level above the bundle folder, so the absence of 5005 comes from
    // its path leading out of the folder and not from a missing file.
    explorertest::writeMp3(world.bundleFolder() + "/..", "escape.mp3");
    LVExplorerModel model;
    CLVRcLibrary* library = model.getRcLibrary();
    EXPECT_EQ(idsOf(library, "2"), (std::vector<std::string>{"5001", "5003"}));
    EXPECT_EQ(idsOf(library, "1"), (std::vector<std::string>{"5006"}));
    // The argument is the resource kind, with 0 for pictures and 1 for music. Entries that were
    // left out are not counted.
    EXPECT_EQ(model.getFixResourceCount(1), 2);
    EXPECT_EQ(model.getFixResourceCount(0), 1);
    const CLVResource* first = library->getResourceByID("5001");
    EXPECT_EQ(first->getState(), LV_STATE_FIXED);
    EXPECT_EQ(first->getType(), LV_RESOURCE_MUSIC);
    EXPECT_STREQ(first->getContext()->getName(), "a.mp3");
    EXPECT_EQ(first->getContext()->fullPath(), world.bundleFolder() + "/a.mp3");
}

TEST(LVExplorerModel, BuiltInCategoriesTransitionsAndTheHiddenBlackPicture)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    LVExplorerModel model;
    CLVRcLibrary* library = model.getRcLibrary();
    EXPECT_EQ(categoryIDs(library, 3), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(categoryIDs(library, 2), (std::vector<std::string>{"3"}));
    EXPECT_STREQ(library->getCategoryByID("1")->getName(), OVLocalizedString("LV_E_CT_MYPICTRUE"));
    EXPECT_STREQ(library->getCategoryByID("1")->getName(), "My Pictures");
    EXPECT_TRUE(LVExplorerModel::isMyPicturesCategory(library->getCategoryByID("1")));
    EXPECT_TRUE(LVExplorerModel::isMyMusicCategory(library->getCategoryByID("2")));
    EXPECT_TRUE(LVExplorerModel::isTransitionCategory(library->getCategoryByID("3")));

    // The list for category 3 has thirteen entries: the one that stands for no transition, then
    // 1001 to 1012 in the order of the factory's indexes 0 to 11.
    std::vector<std::string> expected{"empty effect"};
    for (int i = 0; i < 12; ++i)
        expected.push_back(std::to_string(1001 + i));
    EXPECT_EQ(idsOf(library, "3"), expected);
    // The factory names the empty effect under index -1. For the others the index is the ID less
    // 1001, so 1005 has to carry the name at index 4.
    CSegueloFactory* factory = CSegueloFactory::GetTransitionFactory();
    EXPECT_STREQ(library->getResourceByID("empty effect")->getContext()->getName(),
                 factory->getTransitionNameByIndex(-1));
    // The empty effect has a name but no transition object, so code that takes a resource from
    // this category must be ready for null here.
    EXPECT_EQ(library->getResourceByID("empty effect")->getResourceObject(), nullptr);
    CLVResource* fifth = library->getResourceByID("1005");
    EXPECT_STREQ(fifth->getContext()->getName(), factory->getTransitionNameByIndex(4));
    EXPECT_NE(fifth->getResourceObject(), nullptr);
    EXPECT_FALSE(fifth->getContext()->getThumbnail().isNull());

    // The black picture can be reached by its ID only: its category ID is set, yet no category
    // with that ID is in the library, so walking the groups never meets it.
    CLVResource* black = library->getResourceByID(LV_BLACK_ID);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->getState(), LV_STATE_HIDDEN);
    EXPECT_STREQ(black->getCategoryID(), LV_HIDDEN_CATEGORY_ID);
    EXPECT_EQ(library->getCategoryByID(LV_HIDDEN_CATEGORY_ID), nullptr);
    const QImage picture = black->getContext()->getThumbnail();
    EXPECT_EQ(picture.size(), QSize(720, 480));
    EXPECT_FALSE(picture.hasAlphaChannel());
    EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0));
    // The last pixel of a 720 by 480 picture; together with the first one it shows that the fill
    // reaches both corners.
    EXPECT_EQ(picture.pixel(719, 479), qRgb(0, 0, 0));
    EXPECT_NE(black->getResourceObject(), nullptr);

    // Selection starts at My Pictures; the same pair again changes nothing.
    EXPECT_EQ(model.getSelectCategoryParentIndex(), 3);
    // The pair is the group and the place within it, so (3, 0) is the first category of group 3,
    // which is "1". The return value of setCategorySelect says whether the pair changed, not
    // whether a category exists there: (3, 7) returns true and leaves a null selection, from which
    // getCurCategoryResource also gives null.
    EXPECT_EQ(model.getSelectCategoryChildIndex(), 0);
    EXPECT_STREQ(model.getSelectCategory()->getID(), "1");
    EXPECT_FALSE(model.setCategorySelect(3, 0));
    EXPECT_TRUE(model.setCategorySelect(3, 1));
    EXPECT_STREQ(model.getSelectCategory()->getID(), "2");
    EXPECT_TRUE(model.setCategorySelect(3, 7));
    EXPECT_EQ(model.getSelectCategory(), nullptr);
    EXPECT_EQ(model.getCurCategoryResource(0), nullptr);
}

// Album categories are numbered from 2001 by their place in the photo library, and an album that
// is left out still uses up its number.
TEST(LVExplorerModel, AlbumsKeepTheirReaderNumbersAndEmptyOnesGo)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string p1 = explorertest::writePicture(world.scratch(), "one.jpg", 16, 12, 0xff0000);
    const std::string p2 = explorertest::writePicture(world.scratch(), "two.png", 16, 12, 0x00ff00);
    const std::string song = explorertest::writeMp3(world.scratch(), "tune.mp3");
    // Five albums take 2001 to 2005. The second has no name and the fourth lists only a file that
    // does not exist, so 2002 and 2004 are missing from the result.
    world.writePhotoLibrary({{"A", {p1}},
                             {nullptr, {p1}},
                             {"C", {p1, p2, song}},
                             {"D", {world.scratch() + "/gone.jpg"}},
                             {"E", {p2}}});
    LVExplorerModel model;
    CLVRcLibrary* library = model.getRcLibrary();
    EXPECT_EQ(categoryIDs(library, 0), (std::vector<std::string>{"2001", "2003", "2005"}));
    // An album's resources have the full file path as their ID. As that ID is not unique across
    // albums, the checks below fetch by index within a category instead of by ID.
    EXPECT_EQ(idsOf(library, "2001"), (std::vector<std::string>{p1}));
    EXPECT_EQ(idsOf(library, "2003"), (std::vector<std::string>{p1, p2, song}));
    EXPECT_EQ(idsOf(library, "2005"), (std::vector<std::string>{p2}));
    // The same photo in two albums: two resources with one ID.
    CLVResource* inC = library->getResourceByIndexForCategory(0, "2003");
    EXPECT_NE(inC, library->getResourceByIndexForCategory(0, "2001"));
    EXPECT_EQ(inC->getState(), LV_STATE_TEMPORARY);
    EXPECT_STREQ(inC->getContext()->getName(), "one.jpg");
    // The kind follows the file itself: an MP3 in a photo album is still a music resource.
    EXPECT_EQ(library->getResourceByIndexForCategory(2, "2003")->getType(), LV_RESOURCE_MUSIC);
}

// Playlists are numbered from 3001 in sorted order, across the music folder and its Playlists
// subfolder, and entries whose file is missing are dropped.
TEST(LVExplorerModel, PlaylistsBecomeCategoriesOfTheirExistingFiles)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string music = world.makeMusicFolder();
    const std::string a = explorertest::writeMp3(world.scratch(), "a b.mp3");
    const std::string c = explorertest::writeMp3(world.scratch(), "c\xC3\xA9.mp3");
    const std::string pic = explorertest::writePicture(world.scratch(), "cover.png", 8, 8, 0x123456);
    ASSERT_TRUE(zido::test::writeFile(music + "/Road.m3u", "#EXTM3U\n" + a + "\nfile://" +
                                                              QUrl::fromLocalFile(QString::fromStdString(c))
                                                                  .toEncoded()
                                                                  .mid(7)
                                                                  .toStdString() +
                                                              "\n" + pic + "\n/nowhere/x.mp3\n"));
    ASSERT_TRUE(zido::test::writeFile(music + "/Gone.m3u", "/nowhere/x.mp3\n"));
    QDir().mkpath(QString::fromStdString(music + "/Playlists"));
    // Taken alone this list would give just one song. That 3003 is expected to hold the three
    // entries of Road.m3u shows that a category is filled by playlist name.
    ASSERT_TRUE(zido::test::writeFile(music + "/Playlists/Road.m3u8", c + "\n"));
    ASSERT_TRUE(zido::test::writeFile(music + "/Playlists/Sun.m3u8", a + "\n"));
    LVExplorerModel model;
    CLVRcLibrary* library = model.getRcLibrary();
    // Order: Gone, Road, Road, Sun; Gone has nothing and goes.
    EXPECT_EQ(categoryIDs(library, 1), (std::vector<std::string>{"3002", "3003", "3004"}));
    // Two playlists of one name are both filled from the first.
    EXPECT_EQ(idsOf(library, "3002"), (std::vector<std::string>{a, c, pic}));
    EXPECT_EQ(idsOf(library, "3003"), (std::vector<std::string>{a, c, pic}));
    EXPECT_EQ(idsOf(library, "3004"), (std::vector<std::string>{a}));
    EXPECT_EQ(library->getResourceByIndexForCategory(2, "3002")->getType(), LV_RESOURCE_PICTURE);
}

// These functions judge a name by its text alone; none of the paths used here has to exist.
TEST(LVExplorerModel, ExtensionTests)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    LVExplorerModel model;
    // The expected numbers are 0 for a picture, 1 for music and 5 for neither. Case is ignored,
    // and only a dot in the last part of the path counts, so "/dir.mp3/file" has no extension and
    // gives 5.
    const std::pair<const char*, int> types[] = {{"/x/PHOTO.JPG", 0}, {"Song.MP3", 1}, {"x.txt", 5},
                                                 {"/a.b/a.Dng", 0},   {"b.CAF", 1},    {"noext", 5},
                                                 {"/dir.mp3/file", 5}};
    for (const auto& [path, type] : types)
        EXPECT_EQ(model.getResourceType(path), type) << path;
    // This one takes a bare extension and the kind to test it against. Kind 3 accepts neither a
    // music nor a picture extension.
    EXPECT_TRUE(model.isSuportFileType("MP3", 1));
    EXPECT_TRUE(model.isSuportFileType("tiff", 0));
    EXPECT_FALSE(model.isSuportFileType("mp3", 0));
    EXPECT_FALSE(model.isSuportFileType("mp3", 3));
    EXPECT_FALSE(model.isSuportFileType("jpg", 3));
    // The sizes of both lists are fixed here, so adding or removing a supported format means
    // changing these numbers too.
    EXPECT_EQ(model.getsupportPictrueType().size(), 16);
    EXPECT_EQ(model.getSupportMusicType().size(), 14);
    EXPECT_FALSE(LVExplorerModel::isObjectInArray(QString(), {"a"}));
    // getNameForPath needs a slash and gives an empty name without one, whereas getFixNameForPath
    // falls back to the whole text.
    EXPECT_EQ(LVExplorerModel::getNameForPath("/a/b.jpg"), "b.jpg");
    EXPECT_EQ(LVExplorerModel::getNameForPath("b.jpg"), "");
    EXPECT_EQ(LVExplorerModel::getFixNameForPath("b.jpg"), "b.jpg");
}

TEST(LVExplorerModel, TreeAnswersTitlesIconsAndDeleteButtons)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    {
        // A user category named like the localised My Pictures stays a user one.
        CLVRcLibrary seed;
        // The seed library puts category 77 into the library file. Its scope closes before the
        // model is built, because the model reads that file when it starts.
        seed.loadXml(world.resourceDir().c_str());
        addUserCategory(&seed, "77", "My Pictures");
    }
    LVExplorerModel model;
    // The tree has two levels. A group row is asked for with child -1 and type 0, a category row
    // with its child index and type 1.
    EXPECT_EQ(model.OVTLC_DataSource_getParentCount(nullptr), 4);
    const char* groupTitles[] = {"Photo Albums", "Playlists", "Effects", "My Library"};
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(model.OVTLC_DataSource_getItemTitle(p, -1, 0, nullptr), groupTitles[p]);
    // Three children: the built-in My Pictures and My Music, then the seeded 77 at index 2.
    EXPECT_EQ(model.OVTLC_DataSource_getChildCountByParentIndex(3, nullptr), 3);
    EXPECT_EQ(model.OVTLC_DataSource_getChildCountByParentIndex(2, nullptr), 1);
    EXPECT_EQ(model.OVTLC_DataSource_getItemTitle(3, 1, 1, nullptr), "My Music");
    EXPECT_EQ(model.OVTLC_DataSource_getItemTitle(2, 0, 1, nullptr), "Transitions");
    // A child index past the end gives an empty title.
    EXPECT_EQ(model.OVTLC_DataSource_getItemTitle(3, 9, 1, nullptr), QString());

    // One tree row as the data source is asked for it, with the name of the picture it should
    // draw.
    struct Icon {
        int64_t p, c;
        int type;
        const char* image;
    };
    const Icon icons[] = {{0, -1, 0, "iPhoto"},
                          {1, -1, 0, "iTunes"},
                          {2, -1, 0, "pic_effectCategory"},
                          {3, -1, 0, "pic_privteCategory"},
                          {0, 0, 1, "Iphoto_Album"},
                          {1, 0, 1, "Category"},
                          {2, 0, 1, "pic_transitionCategory"},
                          {3, 0, 1, "pic_pictrueCategory"},
                          {3, 1, 1, "pic_musicCategory"},
                          {3, 2, 1, "pic_otherCategory"}};
    for (const Icon& icon : icons) {
        const QImage image = model.OVTLC_DataSource_getItemDrawImage(icon.p, icon.c, icon.type, nullptr);
        // Two null images compare equal, so without this check a picture that could not be found
        // would pass the comparison below.
        EXPECT_FALSE(image.isNull()) << icon.image;
        EXPECT_EQ(image, LVNamedImage(icon.image)) << icon.image;
    }
    EXPECT_FALSE(model.OVTLC_DataSource_getItemHasDeleteBtn(3, 0, 1, nullptr));
    EXPECT_FALSE(model.OVTLC_DataSource_getItemHasDeleteBtn(2, 0, 1, nullptr));
    // Of the rows tried, only the user's own category can be deleted; the built-in ones and the
    // group row cannot.
    EXPECT_TRUE(model.OVTLC_DataSource_getItemHasDeleteBtn(3, 2, 1, nullptr));
    EXPECT_FALSE(model.OVTLC_DataSource_getItemHasDeleteBtn(3, -1, 0, nullptr));
    // Category 77 has the same visible name as the built-in one, so the name alone must not decide
    // the answer.
    EXPECT_FALSE(LVExplorerModel::isMyPicturesCategory(model.getRcLibrary()->getCategoryByID("77")));

    // At the start (3, 0) is selected. The same indexes with type 0 mean a group row, which does
    // not count as selected.
    EXPECT_TRUE(model.OVTLC_DataSource_getItemIsSelect(3, 0, 1, nullptr));
    EXPECT_FALSE(model.OVTLC_DataSource_getItemIsSelect(3, 0, 0, nullptr));
    EXPECT_FALSE(model.OVTLC_DataSource_getItemIsSelect(3, 1, 1, nullptr));
}

TEST(LVExplorerModel, ListPicturesComeFromTheThumbnailServiceOffTheMainThread)
{
    ExplorerWorld world;
    world.writeSampleList({{"m", "s.mp3"}}, {"s.mp3"});
    std::mutex lock;
    std::set<QThread*> decodeThreads;
    // The observer notes the thread each decode runs on, which is why the set needs a mutex. It
    // refers to locals of this test, so it has to be taken away again before they go out of scope.
    LVThumbnailService::setDecodeObserver([&](const std::string&) {
        std::lock_guard<std::mutex> guard(lock);
        decodeThreads.insert(QThread::currentThread());
    });
    LVExplorerModel model;
    CLVRcLibrary* library = model.getRcLibrary();
    // The category is added while the model is running and becomes child 2 of group 3, which is
    // selected further down.
    addUserCategory(library, "9", "Trip");
    explorertest::writePicture(world.resourceDir(), "red.png", 400, 300, 0xff0000);
    library->addResource(userPicture("u1", "9", "red.png"));

    OVImageListView list;
    // The list's image size is what the thumbnail is made for: the picture is 400 wide, and the
    // width check below expects at most 135.
    list.setShowImageSize(COVSizeEx(135, 108));
    list.setDataSource(&model);

    // My Music: the sample shows the music picture.
    ASSERT_TRUE(model.setCategorySelect(3, 1));
    EXPECT_EQ(model.OVILV_DataSource_SourceCount(&list), 1);
    EXPECT_EQ(model.OVILV_DataSource_SourceImageAtIndex(0, &list), LVNamedImage("pic_resource_music"));
    EXPECT_EQ(model.OVILV_DataSource_SourceTitleAtIndex(0, &list), QString("s.mp3"));
    EXPECT_EQ(model.OVILV_DataSource_SourceToolTipsAtIndex(0, &list), QString("s.mp3"));
    // The sample is at index 0, so 1 is just past the end and -1 lies before the start. Both must
    // give an empty answer: a null image, and a title without a value.
    EXPECT_TRUE(model.OVILV_DataSource_SourceImageAtIndex(1, &list).isNull());
    EXPECT_FALSE(model.OVILV_DataSource_SourceTitleAtIndex(-1, &list).has_value());

    // The user category: a placeholder at once, the picture after the callback.
    ASSERT_TRUE(model.setCategorySelect(3, 2));
    const QImage first = model.OVILV_DataSource_SourceImageAtIndex(0, &list);
    EXPECT_TRUE(LVThumbnailService::shared().isPlaceholder(first));
    // Nothing has waited for the decode between these two requests, so the second one still gets a
    // placeholder and must not block.
    EXPECT_TRUE(LVThumbnailService::shared().isPlaceholder(model.OVILV_DataSource_SourceImageAtIndex(0, &list)));
    QImage later = first;
    // Each round asks the data source again, as a repaint would, for up to ten seconds. The result
    // of the wait is not used; the assertion after it catches a timeout.
    ovtest::waitUntil([&] {
        later = model.OVILV_DataSource_SourceImageAtIndex(0, &list);
        return !LVThumbnailService::shared().isPlaceholder(later);
    }, 10000);
    ASSERT_FALSE(LVThumbnailService::shared().isPlaceholder(later));
    EXPECT_LE(later.width(), 135);
    // The source is a PNG of one plain colour, which is lossless, so the middle pixel must have
    // full red even after scaling.
    EXPECT_EQ(QColor(later.pixel(later.width() / 2, later.height() / 2)).red(), 255);
    {
        std::lock_guard<std::mutex> guard(lock);
        // The set must not be empty, or the next check would hold without any decode having been
        // seen.
        EXPECT_FALSE(decodeThreads.empty());
        EXPECT_EQ(decodeThreads.count(QThread::currentThread()), 0u);
    }
    LVThumbnailService::setDecodeObserver(nullptr);

    // No category: nothing.
    ASSERT_TRUE(model.setCategorySelect(3, 5));
    // Child 5 does not exist, so the selection changes but is null; the list then has no items and
    // no image.
    EXPECT_EQ(model.OVILV_DataSource_SourceCount(&list), 0);
    EXPECT_TRUE(model.OVILV_DataSource_SourceImageAtIndex(0, &list).isNull());
}

TEST(LVExplorerModel, TheLibraryFileFollowsEveryChange)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    LVExplorerModel model;
    CLVRcLibrary* library = model.getRcLibrary();
    explorertest::writePicture(world.resourceDir(), "a.png", 8, 8, 0x00ff00);
    addUserCategory(library, "9", "Trip");
    library->addResource(userPicture("u1", "9", "a.png"));
    // Changes are written in the background. Without this wait the second model could read the
    // file before the category and the picture are in it.
    library->waitForWrites();
    {
        // The second model knows only what is in the file. As the first one has not ended, the
        // data cannot have come from a save made at its end.
        LVExplorerModel second; // while the first still lives
        EXPECT_NE(second.getRcLibrary()->getCategoryByID("9"), nullptr);
        EXPECT_NE(second.getRcLibrary()->getResourceByID("u1"), nullptr);
    }
    // A rename in place is written by saveLibrary.
    library->getCategoryByID("9")->setName("Trip 2026");
    // The name was set on the category itself and not through the library, so it takes this call
    // to start a write. False means that the write has not been done yet, hence the wait before
    // the file is read again.
    EXPECT_FALSE(model.saveLibrary()); // handed to the writer
    library->waitForWrites();
    {
        LVExplorerModel second;
        ASSERT_NE(second.getRcLibrary()->getCategoryByID("9"), nullptr);
        EXPECT_STREQ(second.getRcLibrary()->getCategoryByID("9")->getName(), "Trip 2026");
    }
}

// A photo filed in a category the library does not hold (as a removal by
// another run could leave it): the start shows it under My Pictures, says
// so in the log and writes nothing for it.
TEST(LVExplorerModel, AStartShowsAPhotoOfAnUnknownCategoryUnderMyPictures)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    explorertest::writePicture(world.resourceDir(), "a.png", 8, 8, 0x00ff00);
    {
        CLVRcLibrary seed;
        seed.loadXml(world.resourceDir().c_str());
        // "kept" is filed in a category that exists and "stray" in "gone", which is never added.
        // Both use the same file, so only the category can make the difference.
        addUserCategory(&seed, "9", "Trip");
        seed.addResource(userPicture("kept", "9", "a.png"));
        seed.addResource(userPicture("stray", "gone", "a.png"));
    }
    const std::string file = world.resourceDir() + "/lvResourceConfig.xml";
    // Taken after the seed has ended, so that the comparison at the end of the test is with its
    // finished file, byte for byte.
    const std::string before = zido::test::readFile(file);
    // The capture has to begin before the model is built, because the message is logged during the
    // start.
    modeltest::LogCapture log;
    LVExplorerModel model; // My Pictures selected at start
    ASSERT_TRUE(LVExplorerModel::isMyPicturesCategory(model.getSelectCategory()));
    ASSERT_NE(model.getCurCategoryResource(0), nullptr);
    EXPECT_STREQ(model.getCurCategoryResource(0)->getID(), "stray");
    EXPECT_EQ(model.getCurCategoryResource(1), nullptr);
    EXPECT_EQ(idsOf(model.getRcLibrary(), "9"), std::vector<std::string>{"kept"});
    EXPECT_EQ(log.count("stray is filed in a category the library does not hold (gone)"), 1);
    // Showing the photo elsewhere does not count as a change: even an explicit save leaves the
    // file as it was, with "stray" still filed under "gone".
    model.saveLibrary();
    model.getRcLibrary()->waitForWrites();
    EXPECT_EQ(zido::test::readFile(file), before);
}

// A quit (the application's last save, then the model's end) writes the
// library once when it changed, and not at all when nothing did.
TEST(LVExplorerModel, AQuitWritesTheLibraryOnceAndOnlyWhenItChanged)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    {
        // Category 9 is stored by a model of its own, which ends before any capture begins, so its
        // write is not among those counted.
        LVExplorerModel model;
        addUserCategory(model.getRcLibrary(), "9", "Trip");
    }
    // Writes are counted by the library's success message, so this text must match the log letter
    // for letter, spelling and double space included.
    const auto writes = [](const modeltest::LogCapture& log) { return log.count("ZOR:Succss  sava resource config file"); };
    // The unchanged run comes first and the rename last, so the file ends with the new name for
    // the check after the loop.
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "a rename in place before the quit" : "nothing changed");
        // A new capture for each round starts the count at zero. The model lives in an inner scope
        // so that its end, which waits for the writer, is over before the count is read.
        modeltest::LogCapture log;
        {
            LVExplorerModel model;
            if (renamed)
                model.getRcLibrary()->getCategoryByID("9")->setName("Trip 2026");
            model.saveLibrary(); // as at aboutToQuit; the end waits for it
        }
        EXPECT_EQ(writes(log), renamed ? 1 : 0);
    }
    LVExplorerModel after;
    EXPECT_STREQ(after.getRcLibrary()->getCategoryByID("9")->getName(), "Trip 2026");
}

// On a file system without locks the writes go on by the fallback, which the
// delegate hears of once and the log names.
TEST(LVExplorerModel, AFileSystemWithoutLocksIsToldOnce)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    modeltest::LogCapture log;
    RecordingDelegate delegate;
    LVExplorerModel model;
    model.setDelegate(&delegate);
    // Switched on after the model has started, so the changes below are what meets the missing
    // locks. The setting is static and outlives this test unless it is switched off again.
    LVLibraryLock::pretendLockless(true);
    addUserCategory(model.getRcLibrary(), "9", "Trip");
    // Waiting after each change makes two separate writes. Had both been merged into one, a count
    // of one would not show that the second write stays quiet.
    model.getRcLibrary()->waitForWrites();
    addUserCategory(model.getRcLibrary(), "10", "Another");
    model.getRcLibrary()->waitForWrites();
    LVLibraryLock::pretendLockless(false);
    model.setDelegate(nullptr);
    EXPECT_EQ(delegate.lockless, 1);
    EXPECT_EQ(log.count("lends no locks"), 1);
    EXPECT_TRUE(delegate.failures.empty());
    LVExplorerModel after;
    // Category 10 came with the second write, so finding it in a new model shows that the fallback
    // goes on storing changes after the notice.
    EXPECT_NE(after.getRcLibrary()->getCategoryByID("10"), nullptr);
}

TEST(LVExplorerModel, AFailedWriteKeepsTheOldFileLogsAndTellsTheDelegate)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    modeltest::LogCapture log;
    RecordingDelegate delegate;
    LVExplorerModel model;
    model.setDelegate(&delegate);
    CLVRcLibrary* library = model.getRcLibrary();
    addUserCategory(library, "9", "Trip");
    // A good file has to be on the disk first, or there would be nothing for the failed write to
    // preserve.
    library->waitForWrites();
    const std::string file = world.resourceDir() + "/lvResourceConfig.xml";
    const std::string before = zido::test::readFile(file);
    ASSERT_NE(before.find("Trip"), std::string::npos);

    {
        // The disk counts as full for this block only. The wait is inside it so that the
        // background writer meets the condition before it is lifted.
        zido::test::FullDisk full(64);
        addUserCategory(library, "10", "Another");        // a change through the library
        library->getCategoryByID("9")->setName("Renamed"); // in place
        EXPECT_FALSE(model.saveLibrary());
        library->waitForWrites();
    }

    EXPECT_EQ(zido::test::readFile(file), before);
    // The save carries the change before it too: its failure is told, once.
    EXPECT_EQ(delegate.failures, (std::vector<std::string>{file}));
    EXPECT_TRUE(log.contains("The resource library file cannot be written"));
    // Once the disk has room again, the next save holds everything.
    EXPECT_TRUE(library->writeNow(world.resourceDir().c_str()));
    // "Renamed" was set while the disk was full, so finding it now shows that a failed write does
    // not lose the change held in memory.
    EXPECT_NE(zido::test::readFile(file).find("Renamed"), std::string::npos);
    model.setDelegate(nullptr);
}
