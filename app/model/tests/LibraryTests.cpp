#include "CLVMusicRcContext.h"
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "LVLibraryLock.h"
#include "LVLibraryPending.h"
#include "LVRemovalRecord.h"
#include "LVRemovedFiles.h"
#include "LVResourceSupport.h"
#include "ModelTestSupport.h"
#include "SelfProcess.h"
#include "WaitOnProgress.h"
#include "SlideshowFixture.h"

#include "OVCodecs/OVSoundMeasure.h"

#include "OVCoreLib/COVFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace {

CLVResource* userPicture(const char* id, const char* category, const char* file)
{
    auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
    r->setID(id);
    r->setCategoryID(category);
    auto* c = new CLVPictrueRcContext;
    c->setName(file);
    c->setPath(file);
    r->setContext(c);
    return r;
}

CLVResource* plain(const char* id, const char* category, LVState state = LV_STATE_TEMPORARY)
{
    auto* r = new CLVResource(state, LV_RESOURCE_PICTURE);
    r->setID(id);
    r->setCategoryID(category);
    return r;
}

// A library read from a fresh resource folder holding a.png, so that every
// change writes its file; failed writes are collected.
struct StoredLibrary {
    StoredLibrary()
    {
        modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
        lib.setSaveFailureCallback([this](const std::string& path) { failures.push_back(path); });
        lib.loadXml(dir.c_str());
    }
    std::string file() const { return dir + "/lvResourceConfig.xml"; }

    modeltest::LogCapture log;
    const std::string dir = zido::test::makeTempFolder("Resource");
    CLVRcLibrary lib;
    std::vector<std::string> failures;
};

std::vector<std::string> ids(const CLVRcLibrary& lib)
{
    std::vector<std::string> out;
    for (int i = 0; i < lib.getResourceCount(); ++i)
        out.push_back(lib.getResourceByIndex(i)->getID());
    return out;
}

TEST(LVCreateID, NeverRepeatsAndKeepsEighteenDigits)
{
    std::set<std::string> seen;
    for (int i = 0; i < 25000; ++i) {
        const std::string id = LVCreateID();
        ASSERT_EQ(id.size(), 18u);
        ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
        ASSERT_NE(id[0], '0') << id;
        ASSERT_TRUE(seen.insert(id).second) << id;
    }
}

// A drawn id that an entry of the library, or of its file, already has is
// never given: another is drawn.
TEST(CLVRcLibrary, ANewIdIsNoneTheLibraryOrItsFileHas)
{
    StoredLibrary s;
    s.lib.addResource(userPicture("100000000000000001", "c", "a.png"));
    CLVResourceCategory category(LV_STATE_USER);
    category.setID("100000000000000002");
    category.setGroupIndex(3);
    s.lib.addCategory(&category);
    s.lib.waitForWrites();
    // In the file, not taken by this run (its file is gone).
    std::string file = zido::test::readFile(s.file());
    file.insert(file.find("<Resource"), R"(<Resource id="100000000000000003" c_id="c" type="pic">)"
                                        R"(<ResourceContext name="g" path="gone.png"/></Resource>)");
    ASSERT_TRUE(zido::test::writeFile(s.file(), file));
    CLVRcLibrary run;
    ASSERT_TRUE(run.loadXml(s.dir.c_str()));
    ASSERT_EQ(run.getResourceByID("100000000000000003"), nullptr);
    std::vector<std::string> draws = {"100000000000000001", "100000000000000002", "100000000000000003",
                                      "100000000000000004"};
    size_t next = 0;
    EXPECT_EQ(run.createID([&] { return draws.at(next++); }), "100000000000000004");
    EXPECT_EQ(next, draws.size());
}

// A category's count and its n-th resource come from an index made once per
// change; after every kind of change, also a category set in place on a
// resource (as a drop into another category does), they are what a scan of
// the list finds.
TEST(CLVRcLibrary, CategoryCountsAndPlacesFollowEveryChange)
{
    CLVRcLibrary library;
    int made = 0;
    const auto make = [&made](const char* category) {
        auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
        r->setID(("r" + std::to_string(made++)).c_str());
        r->setCategoryID(category);
        return r;
    };
    const auto scanned = [&library](const char* category) {
        std::vector<std::string> ids;
        for (int i = 0; i < library.getResourceCount(); ++i)
            if (const char* c = library.getResourceByIndex(i)->getCategoryID(); c && std::string(c) == category)
                ids.push_back(library.getResourceByIndex(i)->getID());
        return ids;
    };
    const auto indexed = [&library](const char* category) {
        std::vector<std::string> ids;
        for (int i = 0; i < library.getResourceCountByCategoryID(category); ++i)
            ids.push_back(library.getResourceByIndexForCategory(i, category)->getID());
        EXPECT_EQ(library.getResourceByIndexForCategory(int(ids.size()), category), nullptr);
        return ids;
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"added", [&] { for (const char* c : {"a", "b", "a", "a", "b", "c"}) library.addResource(make(c)); }},
        {"inserted into a category", [&] { library.insertResourceToIndexForCategory(make("a"), 1, "a"); }},
        {"inserted into the list", [&] { library.insertResourceToIndex(make("b"), 0); }},
        {"its category set in place", [&] { library.getResourceByIndexForCategory(0, "a")->setCategoryID("c"); }},
        {"moved to its category's end", [&] {
             CLVResource* r = library.getResourceByIndexForCategory(0, "b");
             r->setCategoryID("a");
             library.moveResourceToCategoryEnd(r);
         }},
        {"moved within its category", [&] { library.moveSResourceToIndexForCategory(2, 0, "a"); }},
        {"moved in the list", [&] { library.moveSResourceToIndex(0, 5); }},
        {"removed by place", [&] { library.removeResourceByIndexForCategory(1, "a"); }},
        {"removed several at once", [&] {
             library.removeResources({library.getResourceByIndexForCategory(0, "a"),
                                      library.getResourceByIndexForCategory(0, "c")});
         }},
        {"removed by id", [&] { library.removeResource(library.getResourceByIndexForCategory(0, "b")->getID()); }},
        {"a category emptied", [&] { library.removeBatchResourceByCategory("c"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (const char* category : {"a", "b", "c"})
            indexed(category); // the index made before the change
        step.change();
        for (const char* category : {"a", "b", "c", "none"})
            EXPECT_EQ(indexed(category), scanned(category)) << category;
    }
    EXPECT_EQ(library.getResourceCountByCategoryID(nullptr), 0);
    EXPECT_EQ(library.getResourceByIndexForCategory(-1, "a"), nullptr);
}

TEST(CLVRcLibrary, LibraryFileRoundTripKeepsOnlyUserItems)
{
    modeltest::GermanLocale de;
    ASSERT_TRUE(de.active);
    const std::string dir = zido::test::makeTempFolder("Resource");
    modeltest::writePicture(dir, "a.png", 8, 8, Qt::red);
    modeltest::writePicture(dir, "b.png", 8, 8, Qt::blue);
    {
        CLVRcLibrary lib;
        lib.addResource(plain("fixed", "MYPIC", LV_STATE_FIXED));
        lib.addResource(plain("black_id", "HIDECATEGORY_ID", LV_STATE_HIDDEN));
        lib.addResource(userPicture("u1", "cat1", "a.png"));
        lib.addResource(userPicture("u2", "cat1", "b.png"));
        CLVResourceCategory own(LV_STATE_USER);
        own.setID("cat1");
        own.setName("Holidays, 2026");
        own.setGroupIndex(3);
        lib.addCategory(&own);
        CLVResourceCategory temp(LV_STATE_TEMPORARY);
        temp.setID("album");
        lib.addCategory(&temp);
        ASSERT_TRUE(lib.writeNow(dir.c_str()));
    }
    const std::string xml = zido::test::readFile(dir + "/lvResourceConfig.xml");
    EXPECT_NE(xml.find("<VozudodivResource version=\"2.0\">"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("fixed"), std::string::npos);
    EXPECT_EQ(xml.find("black_id"), std::string::npos);
    EXPECT_EQ(xml.find("album"), std::string::npos);
    EXPECT_NE(xml.find("group_index=\"3\""), std::string::npos);

    CLVRcLibrary back;
    back.addResource(plain("builtin", "MYPIC", LV_STATE_FIXED));
    ASSERT_TRUE(back.loadXml(dir.c_str()));
    EXPECT_EQ(ids(back), (std::vector<std::string>{"builtin", "u1", "u2"}));
    CLVResource* u1 = back.getResourceByID("u1");
    ASSERT_NE(u1, nullptr);
    EXPECT_STREQ(u1->getCategoryID(), "cat1");
    EXPECT_EQ(u1->getContext()->getThumbnail().pixelColor(1, 1), QColor(Qt::red));
    ASSERT_NE(back.getCategoryByIndex_group(0, 3), nullptr);
    EXPECT_STREQ(back.getCategoryByIndex_group(0, 3)->getName(), "Holidays, 2026");
    EXPECT_EQ(back.getCategoryIndex(back.getCategoryByIndex_group(0, 3), 2), -1);
}

TEST(CLVRcLibrary, HostileAndMissingPathsAreDroppedAndLeaveTheFile)
{
    modeltest::LogCapture log;
    const std::string dir = zido::test::makeTempFolder("Resource");
    modeltest::writePicture(dir, "ok.png", 4, 4, Qt::green);
    const std::string outside = zido::test::makeTempFolder("outside");
    modeltest::writePicture(outside, "secret.png", 4, 4, Qt::green);
    const std::string xml =
        "<VozudodivResource version=\"2.0\">"
        "<Resource id=\"ok\" c_id=\"c\" type=\"pic\"><ResourceContext name=\"ok\" path=\"ok.png\"/></Resource>"
        "<Resource id=\"up\" c_id=\"c\" type=\"pic\"><ResourceContext name=\"x\" path=\"../outside-1/secret.png\"/></Resource>"
        "<Resource id=\"abs\" c_id=\"c\" type=\"pic\"><ResourceContext name=\"x\" path=\"" + outside + "/secret.png\"/></Resource>"
        "<Resource id=\"gone\" c_id=\"c\" type=\"audio\"><ResourceContext name=\"x\" path=\"gone.mp3\"/></Resource>"
        "<Resource id=\"noctx\" c_id=\"c\" type=\"pic\"/>"
        "<Resource id=\"wrong\" c_id=\"c\"><Other/></Resource>"
        "<Category id=\"c\" name=\"Mine\" group_index=\"3\"/>"
        "</VozudodivResource>";
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig.xml", xml));
    CLVRcLibrary lib;
    ASSERT_TRUE(lib.loadXml(dir.c_str()));
    EXPECT_EQ(ids(lib), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(lib.getCategoryCountByGroup(3), 1);
    EXPECT_TRUE(log.contains("refused resource path"));
    EXPECT_TRUE(log.contains("Read resource: Context node Read failure"));
    // The dropped resources are gone from the next save.
    ASSERT_TRUE(lib.writeNow(dir.c_str()));
    const std::string saved = zido::test::readFile(dir + "/lvResourceConfig.xml");
    EXPECT_EQ(saved.find("secret"), std::string::npos);
    EXPECT_EQ(saved.find("gone"), std::string::npos);
    EXPECT_EQ(LVResolveResourcePath("../x", LV_STATE_USER), "");
    EXPECT_EQ(LVResolveResourcePath("/etc/passwd", LV_STATE_USER), "");
    EXPECT_EQ(LVResolveResourcePath("/music/a.mp3", LV_STATE_TEMPORARY), "/music/a.mp3");
}

TEST(CLVRcLibrary, TruncatedOrForeignFilesLoadWhatTheyCan)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig.xml",
        "<VozudodivResource version=\"2.0\"><Category id=\"c\" name=\"Mine\" group_index=\"3\"/>"
        "<Resource id=\"a\" c_id=\"c\" type=\"pic\"><ResourceContext name=\"a\" path=\"a.png\"/></Resource><Resou"));
    CLVRcLibrary lib;
    EXPECT_TRUE(lib.loadXml(dir.c_str()));
    EXPECT_EQ(lib.getResourceCount(), 1);
    EXPECT_EQ(lib.getCategoryCountByGroup(3), 1);

    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig.xml", "<SomethingElse/>"));
    CLVRcLibrary other;
    EXPECT_FALSE(other.loadXml(dir.c_str()));
    EXPECT_EQ(other.getResourceCount(), 0);
}

// A library file that could not be read whole is kept beside before the first
// write over it; the library goes on with what it could read.
TEST(CLVRcLibrary, AFileThatCouldNotBeReadIsKeptBeforeTheFirstWrite)
{
    const std::string good =
        "<VozudodivResource version=\"2.0\"><Category id=\"c\" name=\"Mine\" group_index=\"3\"/>"
        "<Resource id=\"a\" c_id=\"c\" type=\"pic\"><ResourceContext name=\"a\" path=\"a.png\"/></Resource>";
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> loaded; // user resources after the load
    } cases[] = {
        {"declares entities",
         "<?xml version=\"1.0\"?><!DOCTYPE VozudodivResource [<!ENTITY x \"y\">]>" + good + "</VozudodivResource>",
         {}},
        {"wrong root element", "<SomethingElse>" + good + "</VozudodivResource></SomethingElse>", {}},
        {"cut short", good + "<Resou", {"a"}},
        {"not XML", "\x01\x02 not a library", {}},
        // What a later version may write: read as far as this one can, never written over unkept.
        {"a later version", "<VozudodivResource version=\"3.0\">" + good.substr(good.find('>') + 1) + "</VozudodivResource>",
         {"a"}},
        {"an element it does not know", good + "<Shelf/></VozudodivResource>", {"a"}},
        {"an entry it cannot read",
         good + "<Resource id=\"x\" c_id=\"c\" type=\"pic\"><Tags/><ResourceContext name=\"x\" path=\"b.png\"/>"
                "</Resource></VozudodivResource>",
         {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::LogCapture log;
        const std::string dir = zido::test::makeTempFolder("Resource");
        modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
        modeltest::writePicture(dir, "b.png", 4, 4, Qt::blue);
        const std::string path = dir + "/lvResourceConfig.xml";
        const std::string copy = dir + "/lvResourceConfig (damaged).xml";
        ASSERT_TRUE(zido::test::writeFile(path, c.file));
        CLVRcLibrary lib;
        lib.loadXml(dir.c_str());
        EXPECT_TRUE(lib.wasDamaged());
        EXPECT_TRUE(log.contains("Resource library file is damaged"));
        EXPECT_EQ(ids(lib), c.loaded);
        EXPECT_FALSE(std::filesystem::exists(copy)); // nothing written yet

        lib.addResource(userPicture("b", "c", "b.png")); // a change writes the file
        lib.waitForWrites();
        EXPECT_EQ(zido::test::readFile(copy), c.file);
        const std::string written = zido::test::readFile(path);
        EXPECT_NE(written.find("id=\"b\""), std::string::npos) << written;

        // Kept once: later writes leave the copy alone.
        lib.removeResource("b");
        lib.waitForWrites();
        EXPECT_EQ(zido::test::readFile(copy), c.file);
        EXPECT_FALSE(std::filesystem::exists(dir + "/lvResourceConfig (damaged 2).xml"));
    }

    // A whole file is written over with no copy, also when an entry's file
    // is gone (the entry is only dropped); a second damaged load next to an
    // older copy takes the next free name.
    const std::string dir = zido::test::makeTempFolder("Resource");
    modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig.xml",
                                      good + "<Resource id=\"g\" c_id=\"c\" type=\"pic\">"
                                             "<ResourceContext name=\"g\" path=\"gone.png\"/></Resource></VozudodivResource>"));
    {
        CLVRcLibrary lib;
        ASSERT_TRUE(lib.loadXml(dir.c_str()));
        EXPECT_FALSE(lib.wasDamaged());
        lib.removeResource("a");
        lib.waitForWrites();
        EXPECT_FALSE(std::filesystem::exists(dir + "/lvResourceConfig (damaged).xml"));
    }
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig (damaged).xml", "older"));
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig.xml", "<Other/>"));
    {
        CLVRcLibrary lib;
        lib.loadXml(dir.c_str());
        lib.addResource(userPicture("b", "c", "a.png"));
        lib.waitForWrites();
        EXPECT_EQ(zido::test::readFile(dir + "/lvResourceConfig (damaged).xml"), "older");
        EXPECT_EQ(zido::test::readFile(dir + "/lvResourceConfig (damaged 2).xml"), "<Other/>");
    }
}

// A damaged file that cannot be kept (every name for the copy is taken) is
// not written over, and the failure is reported.
TEST(CLVRcLibrary, ADamagedFileThatCannotBeKeptIsNotWrittenOver)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
    const std::string path = dir + "/lvResourceConfig.xml";
    ASSERT_TRUE(zido::test::writeFile(path, "<Other/>"));
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig (damaged).xml", "taken"));
    for (int n = 2; n < 1000; ++n)
        ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig (damaged " + std::to_string(n) + ").xml", "taken"));
    CLVRcLibrary lib;
    std::vector<std::string> failures;
    lib.setSaveFailureCallback([&](const std::string& p) { failures.push_back(p); });
    lib.loadXml(dir.c_str());
    lib.addResource(userPicture("u1", "c", "a.png"));
    lib.waitForWrites();
    EXPECT_EQ(zido::test::readFile(path), "<Other/>");
    EXPECT_EQ(failures, std::vector<std::string>{path});
    // Once a name is free, the next write keeps it and goes through.
    ASSERT_TRUE(std::filesystem::remove(dir + "/lvResourceConfig (damaged 7).xml"));
    ASSERT_TRUE(lib.writeNow(dir.c_str()));
    EXPECT_EQ(zido::test::readFile(dir + "/lvResourceConfig (damaged 7).xml"), "<Other/>");
    EXPECT_NE(zido::test::readFile(path).find("u1"), std::string::npos);
}

TEST(CLVRcLibrary, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    StoredLibrary s;
    s.lib.addResource(userPicture("u1", "c", "a.png")); // handed to the writer at once
    s.lib.waitForWrites();
    EXPECT_TRUE(s.failures.empty());
    const std::string before = zido::test::readFile(s.file());
    ASSERT_NE(before.find("u1"), std::string::npos);

    // A file-size limit makes the write fail part-way, as a full disk would.
    bool saved = true;
    {
        zido::test::FullDisk full(64);
        for (int i = 0; i < 5; ++i)
            s.lib.addResource(userPicture(("more" + std::to_string(i)).c_str(), "c", "a.png"));
        saved = s.lib.writeNow(s.dir.c_str());
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(s.log.contains("ZOR:Failed Save resource config file: File too large"));
    // The reason, in the system's words, for the alert.
    EXPECT_EQ(s.lib.lastSaveFailure(), "File too large");
    EXPECT_EQ(zido::test::readFile(s.file()), before);
    // Told once: each write carries the changes of those before it, so only
    // the last one's failure is the last word on them.
    EXPECT_EQ(s.failures, std::vector<std::string>(1, s.file()));
}

// Changes inside a batch write the file once, when the outermost batch
// ends, and the file then holds all of them; a batch that changed nothing
// writes nothing, and a failed write is still reported.
TEST(CLVRcLibrary, ABatchOfChangesWritesTheFileOnce)
{
    StoredLibrary s;
    const auto writes = [&s] { return s.log.count("ZOR:Succss  sava resource config file"); };
    const int before = writes();
    {
        CLVRcLibrary::Batch outer(s.lib);
        for (int i = 0; i < 5; ++i)
            s.lib.addResource(userPicture(("u" + std::to_string(i)).c_str(), "c", "a.png"));
        {
            CLVRcLibrary::Batch inner(s.lib);
            s.lib.removeResource("u0");
            s.lib.moveSResourceToIndex(0, 2);
        }
        s.lib.waitForWrites();
        EXPECT_EQ(writes(), before);
        EXPECT_EQ(zido::test::readFile(s.file()).find("u1"), std::string::npos);
    }
    s.lib.waitForWrites();
    EXPECT_EQ(writes(), before + 1);
    CLVRcLibrary back;
    ASSERT_TRUE(back.loadXml(s.dir.c_str()));
    EXPECT_EQ(ids(back), ids(s.lib));
    EXPECT_EQ(back.getResourceByID("u0"), nullptr);

    { CLVRcLibrary::Batch nothing(s.lib); }
    s.lib.waitForWrites();
    EXPECT_EQ(writes(), before + 1);

    // A change made in place on an item counts once the batch is told of it.
    {
        CLVRcLibrary::Batch batch(s.lib);
        s.lib.getResourceByID("u1")->setCategoryID("moved");
        batch.markChanged();
    }
    s.lib.waitForWrites();
    EXPECT_EQ(writes(), before + 2);
    EXPECT_NE(zido::test::readFile(s.file()).find("moved"), std::string::npos);

    {
        zido::test::FullDisk full(64);
        {
            CLVRcLibrary::Batch batch(s.lib);
            for (int i = 0; i < 3; ++i)
                s.lib.addResource(userPicture(("more" + std::to_string(i)).c_str(), "c", "a.png"));
        }
        s.lib.waitForWrites();
    }
    EXPECT_EQ(s.failures, std::vector<std::string>(1, s.file()));
}

TEST(CLVRcLibrary, CategoryPlacesWithInterleavedEntries)
{
    CLVRcLibrary lib;
    lib.addResource(plain("a0", "A"));
    lib.addResource(plain("b0", "B"));
    lib.addResource(plain("a1", "A"));
    lib.addResource(plain("b1", "B"));
    lib.addResource(plain("a2", "A"));

    EXPECT_TRUE(lib.insertResourceToIndexForCategory(plain("n1", "A"), 1, "A"));
    EXPECT_EQ(ids(lib), (std::vector<std::string>{"a0", "n1", "b0", "a1", "b1", "a2"}));
    EXPECT_TRUE(lib.insertResourceToIndexForCategory(plain("n5", "A"), 9, "A"));
    EXPECT_EQ(ids(lib).back(), "n5");
    EXPECT_FALSE(lib.insertResourceToIndexForCategory(plain("neg", "A"), -1, "A"));
    EXPECT_EQ(lib.getResourceByID("neg"), nullptr);

    // Moving within A lands at the asked place of A, whatever stands between.
    auto placeOf = [&](const char* id) {
        for (int i = 0; i < lib.getResourceCountByCategoryID("A"); ++i)
            if (std::string(lib.getResourceByIndexForCategory(i, "A")->getID()) == id)
                return i;
        return -1;
    };
    EXPECT_TRUE(lib.moveSResourceToIndexForCategory(0, 3, "A")); // a0 -> place 3
    EXPECT_EQ(placeOf("a0"), 3);
    EXPECT_TRUE(lib.moveSResourceToIndexForCategory(3, 0, "A"));
    EXPECT_EQ(placeOf("a0"), 0);
    EXPECT_TRUE(lib.moveSResourceToIndexForCategory(4, 2, "A"));
    EXPECT_EQ(placeOf("n5"), 2);
    EXPECT_FALSE(lib.moveSResourceToIndexForCategory(9, 0, "A"));
    EXPECT_EQ(lib.getResourceCountByCategoryID("B"), 2);

    EXPECT_TRUE(lib.moveResourceToCategoryEnd(lib.getResourceByID("b0")));
    const auto order = ids(lib);
    const auto posB0 = std::find(order.begin(), order.end(), "b0") - order.begin();
    const auto posB1 = std::find(order.begin(), order.end(), "b1") - order.begin();
    EXPECT_EQ(posB0, posB1 + 1) << "moved directly behind the last other one of its category";
    EXPECT_TRUE(lib.removeBatchResourceByCategory("A"));
    EXPECT_EQ(ids(lib), (std::vector<std::string>{"b1", "b0"}));
}

} // namespace

// A start reads the library and queues its songs for measuring; with the
// measures kept in a store, a second start reads none of them again.
TEST(CLVRcLibrary, ASecondStartReadsNoSongAgain)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    {
        CLVRcLibrary lib;
        for (const char* id : {"s1", "s2", "s3"}) {
            const std::string file = std::string(id) + ".wav";
            ASSERT_TRUE(modeltest::writeConstantWav(dir + "/" + file, 0.5, 1000));
            auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_MUSIC);
            r->setID(id);
            r->setCategoryID("songs");
            auto* c = new CLVMusicRcContext;
            c->setName(file.c_str());
            c->setPath(file.c_str());
            r->setContext(c);
            lib.addResource(r);
        }
        CLVResourceCategory songs(LV_STATE_USER);
        songs.setID("songs");
        lib.addCategory(&songs);
        ASSERT_TRUE(lib.writeNow(dir.c_str()));
    }
    OVKeepSoundMeasuresIn((zido::test::makeTempFolder("data") + "/SoundMeasures").c_str());
    uint64_t reads[2] = {};
    for (uint64_t& read : reads) {
        OVForgetSoundMeasures(); // what a new process holds
        const uint64_t before = OVSoundMeasureReads();
        CLVRcLibrary lib;
        ASSERT_TRUE(lib.loadXml(dir.c_str()));
        OVWaitForSoundMeasures();
        read = OVSoundMeasureReads() - before;
        EXPECT_TRUE(OVKnownSound((dir + "/s2.wav").c_str(), nullptr));
    }
    OVKeepSoundMeasuresIn("");
    std::printf("[ start ] songs read at a first start %llu, at a second start %llu\n",
                static_cast<unsigned long long>(reads[0]), static_cast<unsigned long long>(reads[1]));
    EXPECT_EQ(reads[0], 3u);
    EXPECT_EQ(reads[1], 0u);
}

// Two runs on one resource folder (a home shared by two machines, each with
// its own single-instance lock): whatever order they change and write the
// library in, neither's additions are lost, a removal by one is not undone
// by the other's write, and every photo is in a category the next start
// shows. The library starts with photos p0-p2 in category c and an empty
// category d. Steps: "A+x" A adds resource x (to c, or to k with "@k"),
// "A-x" A removes it, "A~x" A moves it to category d (or k with "@k"),
// "A+@k" A adds category k, "A-@k" A removes category k with its photos, as
// the explorer does, "A!" A's write at quit. Every change is written at once.
TEST(CLVRcLibrary, TwoRunsOnOneFolderKeepWhatEachWrote)
{
    const struct {
        const char* name;
        std::vector<std::string> steps;
        std::set<std::string> resources;
        std::set<std::string> categories;
    } cases[] = {
        {"B adds while A only reads, A quits last", {"B+b1", "B+b2", "B!", "A!"}, {"p0", "p1", "p2", "b1", "b2"}, {"c", "d"}},
        {"B adds while A only reads, B quits last", {"B+b1", "B+b2", "A!", "B!"}, {"p0", "p1", "p2", "b1", "b2"}, {"c", "d"}},
        {"both add and remove, A quits last",
         {"A+a1", "B+b1", "A+@trip", "A+a2", "B-p1", "A-p0", "B+@home", "B!", "A!"},
         {"p2", "a1", "a2", "b1"},
         {"c", "d", "trip", "home"}},
        {"both add and remove, B quits last",
         {"A+a1", "B+b1", "A+@trip", "A+a2", "B-p1", "A-p0", "B+@home", "A!", "B!"},
         {"p2", "a1", "a2", "b1"},
         {"c", "d", "trip", "home"}},
        {"a removal before the other's additions", {"A-p2", "B+b1", "B!", "A!"}, {"p0", "p1", "b1"}, {"c", "d"}},
        {"both remove the same", {"A-p0", "B-p0", "A+a1", "A!", "B!"}, {"p1", "p2", "a1"}, {"c", "d"}},
        {"one adds what the other then writes over at once", {"A+a1", "B-p2", "A-p1", "B!", "A!"}, {"p0", "a1"}, {"c", "d"}},
        // Neither run's last word is lost: what one changed after the other removed it stays.
        {"a change after the other's removal, A quits last", {"A-p2", "B~p2", "B!", "A!"}, {"p0", "p1", "p2"}, {"c", "d"}},
        {"a change after the other's removal, B quits last", {"A-p2", "B~p2", "A!", "B!"}, {"p0", "p1", "p2"}, {"c", "d"}},
        // A category one run removes while the other, which still shows it,
        // files into it: it stays with what was filed, in either write order.
        {"a category removed there, then a photo filed into it here", {"B-@d", "A+a1@d", "B!", "A!"},
         {"p0", "p1", "p2", "a1"}, {"c", "d"}},
        {"a photo filed into a category here, then it is removed there", {"A+a1@d", "B-@d", "A!", "B!"},
         {"p0", "p1", "p2", "a1"}, {"c", "d"}},
        {"a category removed there, then a photo moved into it here", {"B-@d", "A~p1@d", "B!", "A!"},
         {"p0", "p1", "p2"}, {"c", "d"}},
        {"a photo moved into a category here, then it is removed there", {"A~p1@d", "B-@d", "A!", "B!"},
         {"p0", "p1", "p2"}, {"c", "d"}},
        // With nothing filed into it, the removal stands.
        {"a category removed while the other adds elsewhere", {"B-@d", "A+a1", "B!", "A!"}, {"p0", "p1", "p2", "a1"},
         {"c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::LogCapture log;
        const std::string dir = zido::test::makeTempFolder("Resource");
        modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
        {
            CLVRcLibrary first;
            for (const char* id : {"p0", "p1", "p2"})
                first.addResource(userPicture(id, "c", "a.png"));
            for (const char* id : {"c", "d"}) {
                CLVResourceCategory own(LV_STATE_USER);
                own.setID(id);
                own.setGroupIndex(3);
                first.addCategory(&own);
            }
            ASSERT_TRUE(first.writeNow(dir.c_str()));
        }
        std::vector<std::string> failures;
        CLVRcLibrary runs[2];
        for (CLVRcLibrary& run : runs) {
            run.setSaveFailureCallback([&](const std::string& path) { failures.push_back(path); });
            ASSERT_TRUE(run.loadXml(dir.c_str()));
        }
        for (const std::string& step : c.steps) {
            CLVRcLibrary& run = runs[step[0] - 'A'];
            std::string what = step.substr(2);
            std::string into;
            if (const size_t at = what.find('@'); at != std::string::npos && at > 0) {
                into = what.substr(at + 1);
                what.erase(at);
            }
            if (step[1] == '!') {
                EXPECT_TRUE(run.writeNow(dir.c_str())) << step;
            } else if (step[1] == '-' && what[0] == '@') {
                CLVRcLibrary::Batch batch(run);
                run.removeBatchResourceByCategory(what.c_str() + 1);
                EXPECT_TRUE(run.removeCategory(what.c_str() + 1)) << step;
            } else if (step[1] == '-') {
                EXPECT_TRUE(run.removeResource(what.c_str())) << step;
            } else if (step[1] == '~') {
                CLVRcLibrary::Batch batch(run);
                run.getResourceByID(what.c_str())->setCategoryID(into.empty() ? "d" : into.c_str());
                batch.markChanged();
            } else if (what[0] == '@') {
                CLVResourceCategory category(LV_STATE_USER);
                category.setID(what.substr(1).c_str());
                category.setGroupIndex(3);
                run.addCategory(&category);
            } else {
                run.addResource(userPicture(what.c_str(), into.empty() ? "c" : into.c_str(), "a.png"));
            }
        }
        EXPECT_TRUE(failures.empty());

        CLVRcLibrary after;
        ASSERT_TRUE(after.loadXml(dir.c_str()));
        const std::vector<std::string> found = ids(after);
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), c.resources);
        EXPECT_EQ(found.size(), c.resources.size()) << "an entry written twice";
        std::set<std::string> categories;
        for (int i = 0; i < after.getCategoryCountByGroup(3); ++i)
            categories.insert(after.getCategoryByIndex_group(i, 3)->getID());
        EXPECT_EQ(categories, c.categories);
        for (const std::string& id : found)
            EXPECT_TRUE(categories.count(after.getResourceByID(id.c_str())->getCategoryID()))
                << id << " is in a category no view shows";
        EXPECT_FALSE(after.wasDamaged());
    }
}

// A hand-edited file's entries of one id, or of none, are written as the
// file has them, and make no damaged copy.
TEST(CLVRcLibrary, EntriesOfOneIdOrOfNoneStayAsTheFileHasThem)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
    const std::string entries[] = {
        R"(<Resource id="d" c_id="c" type="pic"><ResourceContext name="first" path="a.png"/></Resource>)",
        R"(<Resource id="d" c_id="c" type="pic"><ResourceContext name="second" path="a.png"/></Resource>)",
        R"(<Resource c_id="c" type="pic"><ResourceContext name="nameless" path="a.png"/></Resource>)",
    };
    std::string file = R"(<VozudodivResource version="2.0">)";
    for (const std::string& entry : entries)
        file += entry;
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig.xml", file + "</VozudodivResource>"));
    CLVRcLibrary lib;
    ASSERT_TRUE(lib.loadXml(dir.c_str()));
    EXPECT_FALSE(lib.wasDamaged());
    for (int round = 0; round < 2; ++round) {
        lib.addResource(userPicture("u1", "c", "a.png"));
        EXPECT_TRUE(lib.removeResource("u1"));
    }
    const std::string written = zido::test::readFile(dir + "/lvResourceConfig.xml");
    for (const std::string& entry : entries)
        EXPECT_NE(written.find(entry), std::string::npos) << entry << "\n" << written;
    EXPECT_EQ(written.find("u1"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/lvResourceConfig (damaged).xml"));
}

// The library as the next start reads it: its photos in order as
// "id:category:name", then its own categories as "id:name".
std::string described(const std::string& dir)
{
    CLVRcLibrary after;
    EXPECT_TRUE(after.loadXml(dir.c_str()));
    std::string text;
    for (int i = 0; i < after.getResourceCount(); ++i) {
        const CLVResource* r = after.getResourceByIndex(i);
        text += std::string(r->getID()) + ":" + r->getCategoryID() + ":" + r->getContext()->getName() + " ";
    }
    text += "|";
    for (int i = 0; i < after.getCategoryCountByGroup(3); ++i) {
        const CLVResourceCategory* c = after.getCategoryByIndex_group(i, 3);
        text += std::string(" ") + c->getID() + ":" + c->getName();
    }
    return text;
}

// One run's edit, then the other run, which read the library before it,
// writes last: at its quit only (with nothing changed, it writes nothing),
// or with a change of its own after the edit; in both quit orders. The edit
// stays, and so does the other's change.
TEST(CLVRcLibrary, AnEditIsNotUndoneByTheOtherRunsWrite)
{
    const struct {
        const char* name;
        std::function<void(CLVRcLibrary&)> edit; // as the explorer makes it
        std::string after;                       // described(), without the other's photo
    } cases[] = {
        {"a move to a new category",
         [](CLVRcLibrary& run) {
             CLVResourceCategory trip(LV_STATE_USER);
             trip.setID("trip");
             trip.setName("Trip");
             trip.setGroupIndex(3);
             run.addCategory(&trip);
             CLVRcLibrary::Batch batch(run);
             CLVResource* moving = run.getResourceByID("p1");
             moving->setCategoryID("trip");
             run.moveResourceToCategoryEnd(moving);
             batch.markChanged();
         },
         "p0:c:a.png p1:trip:a.png p2:c:a.png | c:Mine trip:Trip"},
        {"a photo rename",
         [](CLVRcLibrary& run) {
             run.getResourceByID("p1")->getContext()->setName("Beach");
             run.writeNow(CLVRcLibrary::getResourceDir());
         },
         "p0:c:a.png p1:c:Beach p2:c:a.png | c:Mine"},
        {"a category rename",
         [](CLVRcLibrary& run) {
             run.getCategoryByID("c")->setName("Holidays");
             run.writeNow(CLVRcLibrary::getResourceDir());
         },
         "p0:c:a.png p1:c:a.png p2:c:a.png | c:Holidays"},
        {"a reorder", [](CLVRcLibrary& run) { run.moveSResourceToIndexForCategory(2, 0, "c"); },
         "p2:c:a.png p0:c:a.png p1:c:a.png | c:Mine"},
    };
    enum Other { kIdle, kAddsAfter };
    for (const auto& c : cases)
        for (const Other other : {kIdle, kAddsAfter})
            for (const bool editorQuitsFirst : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + ", the other " +
                             (other == kIdle ? "idle" : "adds after") +
                             (editorQuitsFirst ? ", the editor quits first" : ", the other quits first"));
                const std::string dir = zido::test::makeTempFolder("Resource");
                modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
                {
                    CLVRcLibrary first;
                    for (const char* id : {"p0", "p1", "p2"})
                        first.addResource(userPicture(id, "c", "a.png"));
                    CLVResourceCategory own(LV_STATE_USER);
                    own.setID("c");
                    own.setName("Mine");
                    own.setGroupIndex(3);
                    first.addCategory(&own);
                    ASSERT_TRUE(first.writeNow(dir.c_str()));
                }
                std::vector<std::string> failures;
                CLVRcLibrary runs[2];
                for (CLVRcLibrary& run : runs) {
                    run.setSaveFailureCallback([&](const std::string& path) { failures.push_back(path); });
                    ASSERT_TRUE(run.loadXml(dir.c_str()));
                }
                CLVRcLibrary& editor = runs[0];
                CLVRcLibrary& theOther = runs[1];
                c.edit(editor);
                if (other == kAddsAfter)
                    theOther.addResource(userPicture("b1", "c", "a.png"));
                for (CLVRcLibrary* run : editorQuitsFirst ? std::vector{&editor, &theOther} : std::vector{&theOther, &editor})
                    EXPECT_TRUE(run->writeNow(dir.c_str()));
                EXPECT_TRUE(failures.empty());
                std::string after = described(dir);
                if (other != kIdle) {
                    const std::string theirs = "b1:c:a.png ";
                    const size_t b1 = after.find(theirs);
                    ASSERT_NE(b1, std::string::npos) << after;
                    after.erase(b1, theirs.size());
                }
                EXPECT_EQ(after, c.after);
            }
}

// Both runs change one photo, each a different thing (its title here, its
// category there), in either write order: both changes stay. What both
// changed goes as the later write has it.
TEST(CLVRcLibrary, DifferentChangesOfOnePhotoByTwoRunsBothStay)
{
    const struct {
        const char* name;
        std::string otherTitle; // empty: the other run leaves the title
        std::string after;
    } cases[] = {
        {"a title here, a category there", "", "p0:c:a.png p1:d:Beach |"},
        {"a title in both", "Sea", "p0:c:a.png p1:d:@ |"},
    };
    for (const auto& c : cases)
        for (const bool titleFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (titleFirst ? ", the title written first" : ", the category written first"));
            const std::string dir = zido::test::makeTempFolder("Resource");
            modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
            {
                CLVRcLibrary first;
                for (const char* id : {"p0", "p1"})
                    first.addResource(userPicture(id, "c", "a.png"));
                ASSERT_TRUE(first.writeNow(dir.c_str()));
            }
            CLVRcLibrary runs[2];
            for (CLVRcLibrary& run : runs)
                ASSERT_TRUE(run.loadXml(dir.c_str()));
            const auto title = [&] {
                runs[0].getResourceByID("p1")->getContext()->setName("Beach");
                EXPECT_TRUE(runs[0].writeNow(dir.c_str()));
            };
            const auto category = [&] {
                CLVRcLibrary::Batch batch(runs[1]);
                runs[1].getResourceByID("p1")->setCategoryID("d");
                if (!c.otherTitle.empty())
                    runs[1].getResourceByID("p1")->getContext()->setName(c.otherTitle.c_str());
                batch.markChanged();
            };
            const auto categoryWritten = [&] {
                category();
                runs[1].waitForWrites();
            };
            if (titleFirst) {
                title();
                categoryWritten();
            } else {
                categoryWritten();
                title();
            }
            for (CLVRcLibrary& run : runs)
                EXPECT_TRUE(run.writeNow(dir.c_str()));
            std::string expected = c.after;
            if (const size_t at = expected.find('@'); at != std::string::npos)
                expected.replace(at, 1, titleFirst ? c.otherTitle : "Beach");
            EXPECT_EQ(described(dir), expected);
        }
}

namespace {

// A library folder whose written file holds photos p0 and p1 in category c;
// empty when it could not be written.
std::string libraryOfTwoPhotos()
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    for (const char* file : {"p0.png", "p1.png"})
        modeltest::writePicture(dir, file, 4, 4, Qt::green);
    CLVRcLibrary first;
    first.addResource(userPicture("p0", "c", "p0.png"));
    first.addResource(userPicture("p1", "c", "p1.png"));
    return first.writeNow(dir.c_str()) ? dir : std::string();
}

// This run moves p1 to category d.
void moveP1(CLVRcLibrary& run)
{
    CLVRcLibrary::Batch batch(run);
    run.getResourceByID("p1")->setCategoryID("d");
    batch.markChanged();
}

} // namespace

// One run removes a photo (its file goes with it) while the other moves it
// to another category, in either write order: the file goes only when the
// entry does, so no entry is left naming no file.
TEST(CLVRcLibrary, ARemovalWhileTheOtherMovesLeavesNoEntryWithoutItsFile)
{
    for (const bool removalFirst : {true, false}) {
        SCOPED_TRACE(removalFirst ? "the removal written first" : "the move written first");
        modeltest::LogCapture log;
        const std::string dir = libraryOfTwoPhotos();
        ASSERT_FALSE(dir.empty());
        CLVRcLibrary remover, mover;
        ASSERT_TRUE(remover.loadXml(dir.c_str()));
        ASSERT_TRUE(mover.loadXml(dir.c_str()));
        const std::string file = dir + "/p1.png";
        const auto remove = [&] {
            remover.removeFileWhenWritten("p1", file);
            EXPECT_TRUE(remover.removeResource("p1"));
            remover.waitForWrites();
        };
        const auto move = [&] { moveP1(mover); };
        const auto moveWritten = [&] {
            move();
            mover.waitForWrites();
        };
        if (removalFirst) {
            remove();
            EXPECT_FALSE(std::filesystem::exists(file)) << "a removal's file goes with its write";
            moveWritten();
        } else {
            moveWritten();
            remove();
        }
        for (CLVRcLibrary* run : {&remover, &mover})
            EXPECT_TRUE(run->writeNow(dir.c_str()));
        const std::string written = zido::test::readFile(dir + "/lvResourceConfig.xml");
        const bool entry = written.find("id=\"p1\"") != std::string::npos;
        EXPECT_EQ(entry, std::filesystem::exists(file)) << written;
        EXPECT_EQ(entry, !removalFirst) << "the later change stays";
        EXPECT_NE(written.find("id=\"p0\""), std::string::npos);
        EXPECT_TRUE(log.contains(removalFirst ? "its file is gone; not written back"
                                              : "the file " + file + " stays: another run changed its entry"));
    }
}

// One run removes p1 and leaves its file (as a category's removal does), or
// its file goes, or another file takes its name; the other run, which read
// the library before, then moves p1. The move writes p1 back only over the
// very file that run saw it name; with no mark known, as long as a file is
// there.
TEST(CLVRcLibrary, AChangeOfAPhotoAnotherRunRemovedIsWrittenBackOnlyOverTheFileItSaw)
{
    enum Then { kStays, kGone, kReplaced, kReplacedUnseen };
    const struct {
        const char* name;
        Then then;
        bool writtenBack;
        const char* logged;
    } cases[] = {
        {"its file stays as it was", kStays, true, nullptr},
        {"its file is gone", kGone, false, "its file is gone; not written back"},
        {"another file took its name", kReplaced, false, "is another photo's now; this run's change of it is dropped"},
        {"another file took its name, no mark known", kReplacedUnseen, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::LogCapture log;
        const std::string dir = libraryOfTwoPhotos();
        ASSERT_FALSE(dir.empty());
        CLVRcLibrary remover, mover;
        ASSERT_TRUE(remover.loadXml(dir.c_str()));
        ASSERT_TRUE(mover.loadXml(dir.c_str()));
        ASSERT_TRUE(remover.removeResource("p1"));
        ASSERT_TRUE(remover.writeNow(dir.c_str()));
        const std::string file = dir + "/p1.png";
        if (c.then != kStays) {
            ASSERT_TRUE(std::filesystem::remove(file));
        }
        if (c.then == kReplaced || c.then == kReplacedUnseen)
            modeltest::writePicture(dir, "p1.png", 8, 8, Qt::red);
        if (c.then == kReplacedUnseen)
            mover.noteFileSeen("p1", "");
        moveP1(mover);
        ASSERT_TRUE(mover.writeNow(dir.c_str()));
        const std::string written = zido::test::readFile(dir + "/lvResourceConfig.xml");
        EXPECT_EQ(written.find("id=\"p1\"") != std::string::npos, c.writtenBack) << written;
        EXPECT_NE(written.find("id=\"p0\""), std::string::npos);
        EXPECT_EQ(std::filesystem::exists(file), c.then != kGone) << "the merge deletes no file";
        if (c.logged) {
            EXPECT_EQ(log.count(c.logged), 1) << c.logged;
        }
    }
}

// A start shows a photo filed in a category the library does not hold under
// the pictures' category (a song under the music's), says so, and writes
// nothing for it.
TEST(CLVRcLibrary, APhotoOfAnUnknownCategoryIsShownUnderThePicturesOne)
{
    modeltest::LogCapture log;
    const std::string dir = zido::test::makeTempFolder("Resource");
    modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
    const std::string file = R"(<VozudodivResource version="2.0">)"
                             R"(<Resource id="p0" c_id="gone" type="pic"><ResourceContext name="a" path="a.png"/></Resource>)"
                             R"(<Resource id="p1" c_id="mine" type="pic"><ResourceContext name="b" path="a.png"/></Resource>)"
                             R"(<Resource id="s0" c_id="gone" type="audio"><ResourceContext name="s" path="a.png"/></Resource>)"
                             R"(<Category id="mine" name="Mine" group_index="3"/></VozudodivResource>)";
    ASSERT_TRUE(zido::test::writeFile(dir + "/lvResourceConfig.xml", file));
    CLVRcLibrary lib;
    for (const char* id : {"1", "2"}) {
        CLVResourceCategory fixed(LV_STATE_FIXED);
        fixed.setID(id);
        fixed.setGroupIndex(3);
        lib.addCategory(&fixed);
    }
    ASSERT_TRUE(lib.loadXml(dir.c_str()));
    const std::string read = zido::test::readFile(dir + "/lvResourceConfig.xml");
    EXPECT_EQ(lib.showUnfiledUnder("1", "2"), 2);
    EXPECT_STREQ(lib.getResourceByID("p0")->getCategoryID(), "1");
    EXPECT_STREQ(lib.getResourceByID("s0")->getCategoryID(), "2");
    EXPECT_STREQ(lib.getResourceByID("p1")->getCategoryID(), "mine");
    EXPECT_TRUE(log.contains("p0 is filed in a category the library does not hold (gone); shown under 1"));
    EXPECT_TRUE(lib.writeNow(dir.c_str()));
    EXPECT_EQ(zido::test::readFile(dir + "/lvResourceConfig.xml"), read) << "nothing written for it";
}

// The worker sees whether a save changes anything before it seeks the lock:
// one that does not neither waits for another run's lock nor writes (a quit
// with nothing changed ends at once), one that does waits and is kept aside.
TEST(CLVRcLibrary, ASaveThatChangesNothingNeitherWaitsForTheLockNorWrites)
{
    const struct {
        const char* name;
        bool change;
        CLVRcLibrary::EndOfWrites end;
    } cases[] = {
        {"nothing changed", false, CLVRcLibrary::EndOfWrites::Done},
        {"a rename in place", true, CLVRcLibrary::EndOfWrites::KeptAside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = zido::test::makeTempFolder("Resource");
        modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
        {
            CLVRcLibrary seed;
            seed.loadXml(dir.c_str());
            seed.addResource(userPicture("p0", "c", "a.png"));
            ASSERT_TRUE(seed.writeNow(dir.c_str()));
        }
        const std::string file = dir + "/lvResourceConfig.xml";
        const std::string before = zido::test::readFile(file);
        CLVRcLibrary run;
        ASSERT_TRUE(run.loadXml(dir.c_str()));
        const LVLibraryLock anotherRun(file, false);
        ASSERT_TRUE(anotherRun.held());
        if (c.change)
            run.getResourceByID("p0")->getContext()->setName("renamed");
        run.saveXml(dir.c_str());
        run.saveXml(dir.c_str());
        EXPECT_EQ(run.finishWrites(), c.end);
        EXPECT_EQ(zido::test::readFile(file), before);
    }
}

// A run's changes kept aside in a pending file at its end, while another
// holder has the lock (made in the folder given, with photo id).
std::string keptAside(const std::string& dir, const char* id)
{
    CLVRcLibrary run;
    run.loadXml(dir.c_str());
    const LVLibraryLock anotherRun(dir + "/lvResourceConfig.xml", false);
    EXPECT_TRUE(anotherRun.held());
    run.addResource(userPicture(id, "c", "a.png"));
    EXPECT_TRUE(run.writePending());
    EXPECT_EQ(run.finishWrites(), CLVRcLibrary::EndOfWrites::KeptAside);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".lvResourceConfig.pending-", 0) == 0)
            return entry.path().string();
    return {};
}

// A start that finds a pending file: with a library it cannot read whole it
// warns as a start without one does, and the damaged file is kept before the
// changes are made; a pending file made for another library, or naming
// none, is kept aside with a log line and not merged.
TEST(CLVRcLibrary, APendingFileMeetsADamagedLibraryOrIsAnotherLibrarys)
{
    enum Case { kCutShort, kLaterVersion, kAnotherLibrary, kNoLibraryNamed };
    const struct {
        const char* name;
        Case what;
    } cases[] = {
        {"a library cut short", kCutShort},
        {"a later version's library", kLaterVersion},
        {"a pending file of another library", kAnotherLibrary},
        {"a pending file naming no library", kNoLibraryNamed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoredLibrary s;
        s.lib.addResource(userPicture("p0", "c", "a.png"));
        s.lib.waitForWrites();
        const std::string library = s.file();
        std::string pending;
        if (c.what == kAnotherLibrary || c.what == kNoLibraryNamed) {
            const std::string other = zido::test::makeTempFolder("Resource");
            modeltest::writePicture(other, "a.png", 4, 4, Qt::green);
            const std::string made = keptAside(other, "theirs");
            ASSERT_FALSE(made.empty());
            std::string text = zido::test::readFile(made);
            if (c.what == kNoLibraryNamed) {
                const size_t at = text.find(" library=\"");
                ASSERT_NE(at, std::string::npos);
                text.erase(at, text.find('"', at + 10) + 1 - at);
            }
            pending = s.dir + "/" + std::filesystem::path(made).filename().string();
            ASSERT_TRUE(zido::test::writeFile(pending, text));
        } else {
            pending = keptAside(s.dir, "kept");
            ASSERT_FALSE(pending.empty());
            std::string text = zido::test::readFile(library);
            if (c.what == kCutShort)
                text.resize(text.size() - 30);
            else
                text.replace(text.find("version=\"2.0\""), 13, "version=\"3.0\"");
            ASSERT_TRUE(zido::test::writeFile(library, text));
        }
        const std::string before = zido::test::readFile(library);
        CLVRcLibrary run;
        run.loadXml(s.dir.c_str());
        if (c.what == kCutShort || c.what == kLaterVersion) {
            EXPECT_TRUE(run.wasDamaged());
            EXPECT_TRUE(s.log.contains("Resource library file is damaged"));
            EXPECT_EQ(zido::test::readFile(library), before) << "not written at start";
            run.addResource(userPicture("p1", "c", "a.png"));
            run.waitForWrites();
            EXPECT_FALSE(run.writePending());
            EXPECT_EQ(zido::test::readFile(s.dir + "/lvResourceConfig (damaged).xml"), before);
            EXPECT_FALSE(std::filesystem::exists(pending));
            const std::string after = described(s.dir);
            EXPECT_NE(after.find("kept:c"), std::string::npos) << after;
            EXPECT_NE(after.find("p1:c"), std::string::npos) << after;
        } else {
            EXPECT_FALSE(run.wasDamaged());
            EXPECT_FALSE(std::filesystem::exists(pending));
            std::vector<std::string> aside;
            for (const auto& entry : std::filesystem::directory_iterator(s.dir))
                if (entry.path().filename().string().rfind(".lvResourceConfig.other-", 0) == 0)
                    aside.push_back(entry.path().string());
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(s.log.count("kept aside as " + aside[0]), 1);
            run.addResource(userPicture("p1", "c", "a.png"));
            run.waitForWrites();
            EXPECT_EQ(described(s.dir), "p0:c:a.png p1:c:a.png |");
        }
    }
}

// Files of the pending name a run did not keep: one without the program's
// mark is left as it is; one that cannot be read is moved aside whole, with
// a log line. Neither stops the write.
TEST(CLVRcLibrary, PendingFilesNotOursOrDamagedAreNeverDropped)
{
    const struct {
        const char* name;
        std::string text;
        bool movedAside;
    } cases[] = {
        {"no mark", "<?xml version=\"1.0\"?>\n<Notes>mine</Notes>\n", false},
        {"another root, cut short", "<?xml version=\"1.0\"?>\n<Notes><Own><VozudodivResource>", true},
        {"cut short", "<?xml version=\"1.0\"?>\n<VozudodivPendingLibraryWrite version=\"1\"><Own><Vozudo", true},
        {"marked, its parts missing",
         "<VozudodivPendingLibraryWrite version=\"1\" library=\"@\"><Base/></VozudodivPendingLibraryWrite>", true},
        {"not XML", std::string("\x00\x01", 2) + "binary", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoredLibrary s;
        const std::string pending = s.dir + "/.lvResourceConfig.pending-0123456789abcdef.xml";
        std::string text = c.text; // "@": made for this library
        if (const size_t at = text.find("library=\"@\""); at != std::string::npos)
            text.replace(at + 9, 1, std::filesystem::canonical(s.dir).string());
        ASSERT_TRUE(zido::test::writeFile(pending, text));
        for (int start = 0; start < 2; ++start) {
            CLVRcLibrary run;
            ASSERT_TRUE(run.loadXml(s.dir.c_str()) || start == 0);
            run.addResource(userPicture(start == 0 ? "p1" : "p2", "c", "a.png"));
            run.waitForWrites();
            ASSERT_FALSE(run.writePending());
        }
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(s.dir))
            if (entry.path().filename().string().rfind(".lvResourceConfig.unread-", 0) == 0)
                aside.push_back(entry.path().string());
        if (c.movedAside) {
            EXPECT_FALSE(std::filesystem::exists(pending));
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(zido::test::readFile(aside[0]), text);
            EXPECT_EQ(s.log.count("cannot be read; kept aside as " + aside[0]), 1);
        } else {
            EXPECT_EQ(zido::test::readFile(pending), text);
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(s.log.contains("is not this program's pending library changes; left as it is"));
        }
        EXPECT_EQ(described(s.dir), "p1:c:a.png p2:c:a.png |");
    }
}

// A pending file gives back the run's entries exactly as they were handed
// over, and what the run knew of the library file.
TEST(LVLibraryPending, AKeptFileGivesBackTheEntriesAndWhatWasKnown)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    LVOwnedXmlDoc own(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlNode* root = xmlNewNode(nullptr, BAD_CAST "VozudodivResource");
    xmlDocSetRootElement(own.get(), root);
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "2.0");
    for (const char* id : {"p1", "p2"}) {
        xmlNode* r = xmlNewChild(root, nullptr, BAD_CAST "Resource", nullptr);
        xmlNewProp(r, BAD_CAST "id", BAD_CAST id);
        xmlNewTextChild(r, nullptr, BAD_CAST "Name", BAD_CAST "Caf\xC3\xA9 & <co>");
    }
    xmlNewChild(root, nullptr, BAD_CAST "Category", nullptr);
    const auto text = [](xmlNode* node) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, node->doc, node, 0, 0);
        std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
        xmlBufferFree(buffer);
        return out;
    };
    const std::string entries = text(root);
    LVLibraryFileSync::Unwritten unwritten;
    unwritten.base = {{"p1", "<Resource id=\"p1\"/>"}, {"gone", "x"}};
    unwritten.file = {{"p2", "<Resource id=\"p2\"/>"}};
    unwritten.placed = {"p1", "c"};
    unwritten.seen = {{"p1", "2049:17:68:1700000000123456789"}};

    std::string bytes, reason;
    ASSERT_TRUE(LVPendingWriteBytes(dir, std::move(own), unwritten, {}, &bytes, &reason)) << reason;
    const std::string path = LVWritePendingWrite(dir, bytes, &reason);
    ASSERT_FALSE(path.empty()) << reason;
    EXPECT_EQ(zido::test::readFile(path), bytes);

    const std::vector<LVPendingWrite> read = LVReadPendingWrites(dir);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].path, path);
    ASSERT_TRUE(read[0].own);
    EXPECT_EQ(text(xmlDocGetRootElement(read[0].own.get())), entries);
    EXPECT_EQ(read[0].unwritten.base, unwritten.base);
    EXPECT_EQ(read[0].unwritten.file, unwritten.file);
    EXPECT_EQ(read[0].unwritten.placed, unwritten.placed);
    EXPECT_EQ(read[0].unwritten.seen, unwritten.seen);
}

// A kept file names a removed photo's file by its path in the library's
// folder, and only one inside it (also when reached through a link): one
// beside it, or beneath a sub-folder that links out, is left out with a log
// line, never carried.
TEST(LVLibraryPending, OnlyARemovedPhotosFileInsideTheFolderIsKept)
{
    modeltest::LogCapture log;
    const std::string dir = zido::test::makeTempFolder("Resource");
    const std::string other = zido::test::makeTempFolder("Other");
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(dir.c_str(), (other + "/link").c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), (dir + "/out").c_str()), 0);
    const struct {
        const char* name;
        std::string file;
        const char* kept; // its name in the folder, or null
    } cases[] = {
        {"directly in the folder", dir + "/p1.png", "p1.png"},
        {"in the folder reached through a link", other + "/link/p2.png", "p2.png"},
        {"in a subfolder", dir + "/sub/p3.png", "sub/p3.png"},
        {"in another folder", other + "/p4.png", nullptr},
        {"beneath a subfolder that links out", dir + "/out/p4.png", nullptr},
        {"the folder's parent", dir + "/..", nullptr},
        {"a name without a folder", "p6.png", nullptr},
    };
    std::vector<LVPendingRemoval> removals;
    std::vector<std::pair<std::string, std::string>> expected;
    int leftOut = 0;
    for (const char* file : {"p1.png", "p2.png", "sub/p3.png"})
        modeltest::writePicture(dir, file, 4, 4, Qt::green);
    modeltest::writePicture(other, "p4.png", 4, 4, Qt::green);
    for (const auto& c : cases) {
        const std::string id = "id of " + std::string(c.name);
        removals.push_back({id, c.file, LVFileMark(c.file)}); // as the user removed it
        if (c.kept)
            expected.emplace_back(id, dir + "/" + c.kept);
        else
            ++leftOut;
    }
    LVOwnedXmlDoc own(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlDocSetRootElement(own.get(), xmlNewNode(nullptr, BAD_CAST "VozudodivResource"));
    std::string bytes, reason;
    ASSERT_TRUE(LVPendingWriteBytes(dir, std::move(own), {}, removals, &bytes, &reason)) << reason;
    ASSERT_FALSE(LVWritePendingWrite(dir, bytes, &reason).empty()) << reason;
    const std::vector<LVPendingWrite> read = LVReadPendingWrites(dir);
    ASSERT_EQ(read.size(), 1u);
    std::vector<std::pair<std::string, std::string>> carried;
    for (const LVPendingRemoval& removal : read[0].removals) {
        carried.emplace_back(removal.id, removal.file);
        EXPECT_EQ(removal.mark, LVFileMark(removal.file)) << "the very file is named";
    }
    EXPECT_EQ(carried, expected);
    EXPECT_EQ(log.count("of a removed photo is not in the library's folder; not kept"), leftOut);
}

// The record of a write's removals a run that died left: the next start
// deletes only what it proves (the very file, named by no entry of a library
// read whole) and removes the record; one it cannot read, or a removal in it
// without a mark or outside the folder, settles nothing, with a log line.
TEST(LVRemovalRecord, AStartSettlesOnlyWhatARecordProves)
{
    enum Case { kLeft, kUnread, kAbove, kNoMark, kEntryThere, kLibraryDamaged };
    const struct {
        const char* name;
        Case what;
        bool fileStays;
        bool recordStays; // as it was, for a later start
        const char* logged;
    } cases[] = {
        {"left by a run killed after its write", kLeft, false, false, nullptr},
        {"cut short", kUnread, true, false, "cannot be read; nothing in it is deleted"},
        {"naming a file above the folder", kAbove, true, false, "that is not in the library's folder; not deleted"},
        {"without the file's mark", kNoMark, true, false, "without its mark; not deleted"},
        {"its entry still in the library (killed before the write)", kEntryThere, true, false,
         "stays: the library holds its entry"},
        {"with a library file that cannot be read whole", kLibraryDamaged, true, true, "cannot be read whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::LogCapture log;
        const std::string dir = zido::test::makeTempFolder("Resource");
        for (const char* file : {"p0.png", "r1.png"})
            modeltest::writePicture(dir, file, 4, 4, Qt::green);
        {
            CLVRcLibrary first;
            first.addResource(userPicture("p0", "c", "p0.png"));
            if (c.what == kEntryThere)
                first.addResource(userPicture("r1", "c", "r1.png"));
            ASSERT_TRUE(first.writeNow(dir.c_str()));
        }
        const std::string file = dir + "/r1.png";
        std::string reason;
        const std::string record = LVWriteRemovalRecord(
            dir, {{"r1", c.what == kAbove ? "../r1.png" : "r1.png", c.what == kNoMark ? "" : LVFileMark(file)}},
            &reason);
        ASSERT_FALSE(record.empty()) << reason;
        if (c.what == kAbove)
            modeltest::writePicture(std::filesystem::path(dir).parent_path().string(), "r1.png", 4, 4, Qt::green);
        if (c.what == kUnread) {
            const std::string text = zido::test::readFile(record);
            ASSERT_TRUE(zido::test::writeFile(record, text.substr(0, text.size() / 2)));
        }
        if (c.what == kLibraryDamaged) {
            const std::string library = dir + "/lvResourceConfig.xml";
            const std::string text = zido::test::readFile(library);
            ASSERT_TRUE(zido::test::writeFile(library, text.substr(0, text.size() - 30)));
        }
        {
            CLVRcLibrary next;
            next.loadXml(dir.c_str());
        }
        EXPECT_EQ(std::filesystem::exists(file), c.fileStays);
        EXPECT_EQ(std::filesystem::exists(record), c.recordStays);
        if (c.what == kAbove) {
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir).parent_path() / "r1.png"));
            std::filesystem::remove(std::filesystem::path(dir).parent_path() / "r1.png");
        }
        if (c.what == kUnread) {
            bool aside = false;
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                aside = aside || entry.path().filename().string().rfind(".lvResourceConfig.unread-", 0) == 0;
            EXPECT_TRUE(aside) << "kept aside, not lost";
        }
        EXPECT_TRUE(std::filesystem::exists(dir + "/p0.png"));
        if (c.logged) {
            EXPECT_EQ(log.count(c.logged), 1) << c.logged;
        }
    }
}

constexpr int kAddsPerRun = 100;

// One of the runs of TwoRunsWritingAtOnceLoseNothing: reads the library in
// $ZIDO_LIBRARY_FOLDER, says so beside $ZIDO_LIBRARY_GO and, once that file
// is there, adds its resources one write each.
TEST(CLVRcLibrary, DISABLED_AddingRun)
{
    const char* folder = std::getenv("ZIDO_LIBRARY_FOLDER");
    const char* prefix = std::getenv("ZIDO_LIBRARY_RUN");
    const char* go = std::getenv("ZIDO_LIBRARY_GO");
    ASSERT_TRUE(folder && prefix && go);
    CLVRcLibrary lib;
    std::vector<std::string> failures;
    lib.setSaveFailureCallback([&](const std::string& path) { failures.push_back(path); });
    ASSERT_TRUE(lib.loadXml(folder));
    ASSERT_TRUE(zido::test::writeFile(std::string(go) + "." + prefix, "read"));
    // Both start writing together, so their writes overlap.
    while (!std::filesystem::exists(go))
        ::usleep(200);
    for (int i = 0; i < kAddsPerRun; ++i)
        lib.addResource(userPicture((prefix + std::to_string(i)).c_str(), "c", "a.png"));
    // A write that met the other's lock waits for it on a worker.
    if (!lib.writeNow(folder))
        lib.waitForWrites();
    ASSERT_FALSE(lib.writePending());
    ASSERT_TRUE(failures.empty());
}

// Two processes adding to one library at the same time: each write reads
// the file back under the lock, so no write drops another's entries.
TEST(CLVRcLibrary, TwoRunsWritingAtOnceLoseNothing)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    modeltest::writePicture(dir, "a.png", 4, 4, Qt::green);
    {
        CLVRcLibrary first;
        first.addResource(userPicture("p0", "c", "a.png"));
        ASSERT_TRUE(first.writeNow(dir.c_str()));
    }
    const std::string go = zido::test::makeTempFolder("runs") + "/go";
    pid_t runs[2];
    for (int i = 0; i < 2; ++i) {
        zido::test::SelfProcess run;
        run.test = "CLVRcLibrary.DISABLED_AddingRun";
        run.env = {{"ZIDO_LIBRARY_FOLDER", dir}, {"ZIDO_LIBRARY_RUN", i == 0 ? "a" : "b"}, {"ZIDO_LIBRARY_GO", go}};
        runs[i] = run.start();
        ASSERT_GT(runs[i], 0);
    }
    const auto bothRead = [&] {
        for (pid_t run : runs)
            if (::waitpid(run, nullptr, WNOHANG) == run)
                return true; // ended early: its status is gone, the counts below tell
        return std::filesystem::exists(go + ".a") && std::filesystem::exists(go + ".b");
    };
    ASSERT_TRUE(zido::test::waitOnProgress(bothRead, [] { return uintmax_t(0); }));
    ASSERT_TRUE(zido::test::writeFile(go, "go"));
    for (pid_t run : runs)
        EXPECT_EQ(zido::test::waitExit(run), 0);
    CLVRcLibrary after;
    ASSERT_TRUE(after.loadXml(dir.c_str()));
    const std::vector<std::string> found = ids(after);
    std::set<std::string> expected{"p0"};
    for (const char* run : {"a", "b"})
        for (int i = 0; i < kAddsPerRun; ++i)
            expected.insert(run + std::to_string(i));
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
    EXPECT_EQ(found.size(), expected.size());
}
