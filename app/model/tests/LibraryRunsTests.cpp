// Two or three runs of the application on one library folder, each its own
// process (LibraryRunProbe) with the library's own id maker and lock: as two
// machines sharing a home. They are driven by signal files, never by a clock.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "LVLibraryLock.h"
#include "LVLibraryWriter.h"
#include "ModelTestSupport.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// A resource folder holding a.png and a library of one photo, "p0" (its
// file p0.png) in category "c", and the categories "c" and "d"; the runs
// started on it and the folder of their signal files (box).
struct SharedLibrary {
    SharedLibrary()
    {
        for (const char* file : {"a.png", "p0.png"})
            modeltest::writePicture(dir, file, 4, 4, Qt::green);
        CLVRcLibrary first;
        auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
        r->setID("p0");
        r->setCategoryID("c");
        auto* c = new CLVPictrueRcContext;
        c->setName("p0");
        c->setPath("p0.png");
        r->setContext(c);
        first.addResource(r);
        for (const char* id : {"c", "d"}) {
            CLVResourceCategory own(LV_STATE_USER);
            own.setID(id);
            own.setGroupIndex(3);
            first.addCategory(&own);
        }
        EXPECT_TRUE(first.writeNow(dir.c_str()));
    }
    ~SharedLibrary()
    {
        say("release");
        say("quit");
        for (auto& [name, run] : runs)
            if (run->state() != QProcess::NotRunning && !run->waitForFinished(-1))
                run->kill();
    }

    void start(const std::string& name, const QStringList& steps)
    {
        auto run = std::make_unique<QProcess>();
        run->setProcessChannelMode(QProcess::ForwardedChannels);
        run->start(QStringLiteral(ZIDO_LIBRARY_RUN_PROBE),
                   QStringList{QString::fromStdString(dir), QString::fromStdString(box), QString::fromStdString(name)}
                       + steps);
        ASSERT_TRUE(run->waitForStarted(-1));
        runs[name] = std::move(run);
    }
    bool has(const std::string& signal) const { return std::filesystem::exists(box + "/" + signal); }
    // As long as the runs still work (or wait on their own lock).
    bool waitFor(const std::string& signal) const
    {
        return zido::test::waitOnWorkers([&] { return has(signal); });
    }
    void say(const std::string& signal) const { zido::test::writeFile(box + "/" + signal, ""); }
    // The run ended by itself, with 0.
    bool ended(const std::string& name)
    {
        QProcess& run = *runs.at(name);
        return zido::test::waitOnProgram(run) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    }
    // What the run reported at its end: its ids, and "failures"/"lockless" counts.
    std::vector<std::string> madeBy(const std::string& name, std::map<std::string, int>* counts) const
    {
        std::istringstream in(zido::test::readFile(box + "/" + name + ".report"));
        std::vector<std::string> ids;
        for (std::string line; std::getline(in, line);) {
            if (const size_t space = line.find(' '); space != std::string::npos)
                (*counts)[line.substr(0, space)] = std::stoi(line.substr(space + 1));
            else
                ids.push_back(line);
        }
        return ids;
    }
    // The files of the folder whose names begin with prefix.
    std::vector<std::string> filesOf(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }
    // The ids of the library as the next start reads it, each once.
    std::multiset<std::string> stored() const
    {
        CLVRcLibrary after;
        EXPECT_TRUE(after.loadXml(dir.c_str()));
        EXPECT_FALSE(after.wasDamaged());
        std::multiset<std::string> ids;
        for (int i = 0; i < after.getResourceCount(); ++i)
            ids.insert(after.getResourceByIndex(i)->getID());
        return ids;
    }

    const std::string dir = zido::test::makeTempFolder("Resource");
    const std::string box = zido::test::makeTempFolder("signals");
    std::map<std::string, std::unique_ptr<QProcess>> runs;
};

// Every run's ids are in the library, once each, with nothing failed.
void expectEveryEntry(SharedLibrary& s, const std::vector<std::string>& names, size_t each, int lockless = 0)
{
    std::multiset<std::string> expected{"p0"};
    for (const std::string& name : names) {
        EXPECT_TRUE(s.ended(name)) << name;
        std::map<std::string, int> counts;
        const std::vector<std::string> made = s.madeBy(name, &counts);
        EXPECT_EQ(made.size(), each) << name;
        for (const std::string& id : made) {
            EXPECT_EQ(id.size(), 18u) << id;
            expected.insert(id);
        }
        EXPECT_EQ(counts["failures"], 0) << name;
        EXPECT_EQ(counts["lockless"], lockless) << name;
    }
    EXPECT_EQ(s.stored(), expected);
}

// Two runs let go at once add photos in the same second: no id of one is
// the other's, so every photo keeps its entry.
TEST(LibraryRuns, TwoRunsAddingInOneSecondKeepEveryEntry)
{
    SharedLibrary s;
    for (const char* name : {"a", "b"})
        s.start(name, {"wait-go", "add=15"});
    ASSERT_TRUE(s.waitFor("a.ready") && s.waitFor("b.ready"));
    s.say("go");
    expectEveryEntry(s, {"a", "b"}, 15);
}

// A third run holds the lock past any wait while both write: their writes
// wait on a worker (their main loops go on turning), nothing is written
// without the lock, and once it is let go both go and nothing is lost.
TEST(LibraryRuns, WritesWaitForALockHeldByAThirdRunOffTheMainThread)
{
    SharedLibrary s;
    const std::string before = zido::test::readFile(s.dir + "/lvResourceConfig.xml");
    s.start("holder", {"hold"});
    ASSERT_TRUE(s.waitFor("holder.held"));
    for (const char* name : {"a", "b"})
        s.start(name, {"add=3", "until-quit"});
    for (const char* signal : {"a.pending", "b.pending", "a.turned", "b.turned"})
        ASSERT_TRUE(s.waitFor(signal)) << signal;
    EXPECT_EQ(zido::test::readFile(s.dir + "/lvResourceConfig.xml"), before);
    EXPECT_FALSE(s.has("a.written") || s.has("b.written"));

    s.say("release");
    ASSERT_TRUE(s.ended("holder"));
    ASSERT_TRUE(s.waitFor("a.written") && s.waitFor("b.written"));
    s.say("quit");
    expectEveryEntry(s, {"a", "b"}, 3);
}

// One run's write, held between taking the lock and reading the file: the
// other's write waits, then reads what the first wrote, so neither drops
// the other's photo.
TEST(LibraryRuns, AWriteIsNotCutIntoBetweenItsReadAndItsWrite)
{
    SharedLibrary s;
    s.start("a", {"pause-write", "add=1", "until-quit"});
    ASSERT_TRUE(s.waitFor("a.locked"));
    s.start("b", {"add=1", "until-quit"});
    ASSERT_TRUE(s.waitFor("b.pending") && s.waitFor("b.turned"));
    EXPECT_EQ(s.stored(), std::multiset<std::string>{"p0"});
    s.say("a.resume");
    ASSERT_TRUE(s.waitFor("b.written"));
    s.say("quit");
    expectEveryEntry(s, {"a", "b"}, 1);
}

// A run quits while a third run holds the lock for good: it ends by itself
// with the lock still held, its addition and rename kept aside in a pending
// file; once the lock is let go the next run, at its start or at its write,
// makes them with its own change and removes the file.
TEST(LibraryRuns, AQuitWhileAnotherRunHoldsTheLockEndsAndItsChangesAreMadeLater)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "made at the next start" : "made at the next write");
        SharedLibrary s;
        const std::string library = s.dir + "/lvResourceConfig.xml";
        const std::string before = zido::test::readFile(library);
        s.start("holder", {"hold"});
        ASSERT_TRUE(s.waitFor("holder.held"));
        s.start("a", {"add=1", "rename=p0:Beach", "bounded-quit"});
        ASSERT_TRUE(s.ended("a"));
        EXPECT_EQ(s.runs.at("holder")->state(), QProcess::Running);
        EXPECT_FALSE(LVLibraryLock(library, false).held());
        EXPECT_EQ(zido::test::readFile(library), before);
        ASSERT_EQ(s.filesOf(".lvResourceConfig.pending-").size(), 1u);
        if (!atStart) {
            s.start("b", {"wait-go", "add=1"});
            ASSERT_TRUE(s.waitFor("b.ready"));
            EXPECT_EQ(s.filesOf(".lvResourceConfig.pending-").size(), 1u);
        }
        s.say("release");
        ASSERT_TRUE(s.ended("holder"));
        if (atStart)
            s.start("b", {"add=1"});
        s.say("go");
        expectEveryEntry(s, {"a", "b"}, 1);
        CLVRcLibrary after;
        ASSERT_TRUE(after.loadXml(s.dir.c_str()));
        ASSERT_NE(after.getResourceByID("p0"), nullptr);
        EXPECT_STREQ(after.getResourceByID("p0")->getContext()->getName(), "Beach");
        EXPECT_TRUE(s.filesOf(".lvResourceConfig.pending-").empty());
    }
}

// A quit while this run's own write of a large library is being finished
// (held under the lock until the quit has begun), with a later change still
// to be written: the quit waits for both however long they take, even with
// no time at all left for another run's lock, keeps nothing aside and says
// nothing of another run.
TEST(LibraryRuns, AQuitWaitsForThisRunsOwnWriteAndKeepsNothingAside)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    constexpr int kEntries = 3000;
    modeltest::writePicture(dir, "p0.png", 4, 4, Qt::green);
    for (int i = 1; i < kEntries; ++i)
        std::filesystem::create_hard_link(dir + "/p0.png", dir + "/p" + std::to_string(i) + ".png");
    {
        CLVRcLibrary first;
        CLVRcLibrary::Batch batch(first);
        for (int i = 0; i < kEntries; ++i) {
            auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
            r->setID(("p" + std::to_string(i)).c_str());
            r->setCategoryID("c");
            auto* c = new CLVPictrueRcContext;
            c->setName(r->getID());
            c->setPath((std::string(r->getID()) + ".png").c_str());
            r->setContext(c);
            first.addResource(r);
        }
        ASSERT_TRUE(first.writeNow(dir.c_str()));
    }
    modeltest::LogCapture log;
    std::atomic<bool> locked{false}, quitting{false};
    CLVRcLibrary::setEndWait(std::chrono::milliseconds(0));
    LVLibraryWriter::setLockedHook([&] {
        if (locked.exchange(true))
            return;
        zido::test::waitOnWorkers([&] { return quitting.load(); });
    });
    CLVRcLibrary::EndOfWrites end = CLVRcLibrary::EndOfWrites::Lost;
    {
        CLVRcLibrary library;
        ASSERT_TRUE(library.loadXml(dir.c_str()));
        ASSERT_TRUE(library.removeResource("p1"));
        ASSERT_TRUE(zido::test::waitOnWorkers([&] { return locked.load(); }));
        ASSERT_TRUE(library.removeResource("p2"));
        quitting = true;
        end = library.finishWrites();
    }
    LVLibraryWriter::setLockedHook(nullptr);
    CLVRcLibrary::setEndWait(std::chrono::milliseconds(1000));
    EXPECT_EQ(end, CLVRcLibrary::EndOfWrites::Done);
    EXPECT_EQ(log.count("another run"), 0) << ::testing::PrintToString(log.lines());
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind(".lvResourceConfig.pending-", 0), std::string::npos)
            << entry.path();
    CLVRcLibrary after;
    ASSERT_TRUE(after.loadXml(dir.c_str()));
    EXPECT_EQ(after.getResourceCount(), kEntries - 2);
    EXPECT_EQ(after.getResourceByID("p1"), nullptr);
    EXPECT_EQ(after.getResourceByID("p2"), nullptr);
}

// The library as the next start shows it, made as the explorer's start
// makes it (My Pictures "1" and My Music "2" first, a photo of a category
// the file does not hold shown under one of them): its photos in order as
// "id:category:name", then "|" and its own categories; the ids in made read
// "new".
std::string shownAtNextStart(const std::string& dir, const std::vector<std::string>& made)
{
    CLVRcLibrary next;
    for (const char* id : {"1", "2"}) {
        CLVResourceCategory fixed(LV_STATE_FIXED);
        fixed.setID(id);
        fixed.setGroupIndex(3);
        next.addCategory(&fixed);
    }
    EXPECT_TRUE(next.loadXml(dir.c_str()));
    EXPECT_FALSE(next.wasDamaged());
    next.showUnfiledUnder("1", "2");
    std::string text;
    for (int i = 0; i < next.getResourceCount(); ++i) {
        const CLVResource* r = next.getResourceByIndex(i);
        EXPECT_NE(next.getCategoryByID(r->getCategoryID()), nullptr) << r->getID() << " is shown in no category";
        text += std::string(r->getID()) + ":" + r->getCategoryID() + ":" + r->getContext()->getName() + " ";
    }
    text += "|";
    for (int i = 0; i < next.getCategoryCountByGroup(3); ++i)
        if (const CLVResourceCategory* c = next.getCategoryByIndex_group(i, 3); c->getState() == LV_STATE_USER)
            text += std::string(" ") + c->getID();
    for (const std::string& id : made)
        for (size_t at; (at = text.find(id)) != std::string::npos;)
            text.replace(at, id.size(), "new");
    return text;
}

// A run removes a photo and quits while another run holds the lock: its
// changes are kept aside and the photo's file stays until they are made.
// The next start makes them and the file goes with the entry, unless the
// other run changed the entry meanwhile (then both stay), or another file of
// its name stands there now (then that file stays). A kept file edited
// by hand to name a file outside the folder removes nothing there, and its
// changes are made all the same.
TEST(LibraryRuns, APhotoRemovedByARunWhoseChangesAreKeptAsideLosesItsFileWithThem)
{
    enum Case { kRemoved, kChangedMeanwhile, kReplaced, kAboveTheFolder, kAbsolute };
    const char* const kStays = "stays: another run changed its entry since it was removed here";
    const char* const kRefused = "that is not a file of the folder; not deleted";
    const char* const kAnother = "is not the one a removal named; it stays";
    const struct {
        const char* name;
        Case what;
        std::string shown; // shownAtNextStart
        bool fileStays;
        const char* logged;
    } cases[] = {
        {"removed", kRemoved, "| c d", false, nullptr},
        {"moved by the other run before the changes are made", kChangedMeanwhile, "p0:d:p0 | c d", true, kStays},
        {"another file of its name made before the changes are", kReplaced, "| c d", true, kAnother},
        {"the kept file names ../outside.png", kAboveTheFolder, "| c d", true, kRefused},
        {"the kept file names an absolute path", kAbsolute, "| c d", true, kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::LogCapture log;
        SharedLibrary s;
        const std::string library = s.dir + "/lvResourceConfig.xml";
        const std::string photo = s.dir + "/p0.png";
        const std::string above = std::filesystem::path(s.dir).parent_path().string();
        const std::string outside = above + "/outside.png";
        modeltest::writePicture(above, "outside.png", 4, 4, Qt::green);
        {
            const LVLibraryLock anotherRun(library, false);
            ASSERT_TRUE(anotherRun.held());
            s.start("remover", {"remove=p0", "bounded-quit"});
            ASSERT_TRUE(s.ended("remover"));
            EXPECT_TRUE(std::filesystem::exists(photo)) << "its entry's removal is not written yet";
            const std::vector<std::string> kept = s.filesOf(".lvResourceConfig.pending-");
            ASSERT_EQ(kept.size(), 1u);
            const std::string pending = s.dir + "/" + kept[0];
            if (c.what == kChangedMeanwhile) {
                // The run holding the lock files the photo in "d" and writes.
                std::string text = zido::test::readFile(library);
                const size_t start = text.rfind("<Resource", text.find("id=\"p0\""));
                const size_t category = text.find("c_id=\"c\"", start);
                ASSERT_LT(category, text.find('>', start)) << text;
                text.replace(category, 8, "c_id=\"d\"");
                ASSERT_TRUE(zido::test::writeFile(library, text));
            } else if (c.what == kReplaced) {
                ASSERT_TRUE(std::filesystem::remove(photo));
                modeltest::writePicture(s.dir, "p0.png", 8, 8, Qt::red);
            } else if (c.what == kAboveTheFolder || c.what == kAbsolute) {
                std::string text = zido::test::readFile(pending);
                const std::string name = "<Name>p0.png</Name>";
                const size_t at = text.find(name);
                ASSERT_NE(at, std::string::npos) << text;
                text.replace(at, name.size(), "<Name>" + (c.what == kAbsolute ? outside : "../outside.png") + "</Name>");
                ASSERT_TRUE(zido::test::writeFile(pending, text));
            }
        }
        EXPECT_EQ(shownAtNextStart(s.dir, {}), c.shown);
        EXPECT_TRUE(s.filesOf(".lvResourceConfig.pending-").empty());
        EXPECT_EQ(std::filesystem::exists(photo), c.fileStays);
        EXPECT_TRUE(std::filesystem::exists(outside)) << "nothing outside the folder is removed";
        if (c.logged) {
            EXPECT_EQ(log.count(c.logged), 1) << c.logged;
        }
        std::filesystem::remove(outside); // made above
    }
}

// Both runs read the library, then each changes one thing of it, as the
// explorer does, and both write orders are tried: the first writer holds the
// lock before it reads the file while the second's write waits for it. At
// the next start every photo is shown in a category the library holds, a
// change of one run is not undone by the other's, and a photo's entry and
// its file go together.
TEST(LibraryRuns, TwoRunsChangingOnePhotoOrItsCategoryLeaveEveryPhotoShown)
{
    const struct {
        const char* name;
        QStringList here;
        QStringList there;
        std::string hereFirst; // shownAtNextStart, this run's write first
        std::string thereFirst;
    } cases[] = {
        {"a new photo filed here into the category removed there", {"add=1:d"}, {"remove-category=d"},
         "p0:c:p0 new:d:new | c d", "p0:c:p0 new:d:new | c d"},
        {"a photo moved here into the category removed there", {"move=p0:d"}, {"remove-category=d"},
         "p0:d:p0 | c d", "p0:d:p0 | c d"},
        {"a title here, a category there", {"rename=p0:Beach"}, {"move=p0:d"}, "p0:d:Beach | c d",
         "p0:d:Beach | c d"},
        // The later change stays: a move after the removal finds its file gone.
        {"a removal here, a move there", {"remove=p0"}, {"move=p0:d"}, "| c d", "p0:d:p0 | c d"},
    };
    for (const auto& c : cases)
        for (const bool hereFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (hereFirst ? ", written here first" : ", written there first"));
            SharedLibrary s;
            const std::string library = s.dir + "/lvResourceConfig.xml";
            const std::string before = zido::test::readFile(library);
            const std::string first = hereFirst ? "here" : "there";
            const std::string second = hereFirst ? "there" : "here";
            const auto stepsOf = [&](const std::string& name) { return name == "here" ? c.here : c.there; };
            s.start(first, QStringList{"pause-write"} + stepsOf(first) + QStringList{"until-quit"});
            ASSERT_TRUE(s.waitFor(first + ".locked"));
            s.start(second, stepsOf(second) + QStringList{"until-quit"});
            ASSERT_TRUE(s.waitFor(second + ".pending"));
            EXPECT_EQ(zido::test::readFile(library), before) << "the second read the library as the first did";
            s.say(first + ".resume");
            ASSERT_TRUE(s.waitFor(first + ".written") && s.waitFor(second + ".written"));
            s.say("quit");
            std::vector<std::string> made;
            for (const std::string& name : {first, second}) {
                EXPECT_TRUE(s.ended(name)) << name;
                std::map<std::string, int> counts;
                for (const std::string& id : s.madeBy(name, &counts))
                    made.push_back(id);
                EXPECT_EQ(counts["failures"], 0) << name;
            }
            EXPECT_EQ(shownAtNextStart(s.dir, made), hereFirst ? c.hereFirst : c.thereFirst);
            // Read from the file: a start drops an entry whose file is gone.
            const bool named = zido::test::readFile(library).find("id=\"p0\"") != std::string::npos;
            EXPECT_EQ(named, std::filesystem::exists(s.dir + "/p0.png")) << "an entry and its file go together";
        }
}

// A run removes a photo while a third run holds the lock, and its main
// thread is busy when its waiting write goes; the other run, which read the
// library before, then moves the photo. The file went with the removal's
// write, under its lock: the move's write finds it gone and does not write
// the entry back, so no entry is left naming no file.
TEST(LibraryRuns, ARemovedPhotosFileGoesBeforeAnotherRunCanWriteItsEntryBack)
{
    SharedLibrary s;
    const std::string library = s.dir + "/lvResourceConfig.xml";
    const auto named = [&] { return zido::test::readFile(library).find("id=\"p0\"") != std::string::npos; };
    s.start("holder", {"hold"});
    ASSERT_TRUE(s.waitFor("holder.held"));
    s.start("mover", {"wait-go", "move=p0:d", "until-quit"});
    ASSERT_TRUE(s.waitFor("mover.ready"));
    s.start("remover", {"remove=p0", "until-quit", "stall"});
    ASSERT_TRUE(s.waitFor("remover.pending") && s.waitFor("remover.stalled"));
    s.say("release");
    ASSERT_TRUE(s.ended("holder"));
    // The removal's write has gone; the remover's main thread has not heard.
    ASSERT_TRUE(zido::test::waitOnWorkers([&] { return !named(); }));
    s.say("go");
    ASSERT_TRUE(s.waitFor("mover.written"));
    s.say("remover.unstall");
    ASSERT_TRUE(s.waitFor("remover.written"));
    s.say("quit");
    for (const char* name : {"mover", "remover"})
        EXPECT_TRUE(s.ended(name)) << name;
    EXPECT_FALSE(named());
    EXPECT_FALSE(std::filesystem::exists(s.dir + "/p0.png"));
    EXPECT_EQ(shownAtNextStart(s.dir, {}), "| c d");
}

// Run "a" removes p0 (its file goes) and imports a new photo that takes the
// freed name p0.png, as camera names repeat; run "b", which read the library
// before and still shows p0, then removes, moves or renames it. b's write
// goes, or b quits while another run holds the lock and a later start makes
// its kept changes: either way the new photo and its file stay as a left
// them, shown once, and p0 is not written back over its file.
TEST(LibraryRuns, AStaleChangeOfAPhotoWhoseFreedNameANewPhotoTookLeavesTheNewPhotoAlone)
{
    const struct {
        const char* name;
        const char* step;
    } cases[] = {
        {"a stale removal", "remove=p0"},
        {"a stale move", "move=p0:d"},
        {"a stale rename", "rename=p0:Beach"},
    };
    for (const auto& c : cases)
        for (const bool keptAside : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (keptAside ? ", kept aside at the quit and made at a later start"
                                                          : ", written by its run"));
            SharedLibrary s;
            const std::string library = s.dir + "/lvResourceConfig.xml";
            const std::string photo = s.dir + "/p0.png";
            s.start("b", keptAside ? QStringList{"wait-go", c.step, "bounded-quit"} : QStringList{"wait-go", c.step});
            ASSERT_TRUE(s.waitFor("b.ready"));
            s.start("a", {"remove=p0", "settle", "import=p0.png"});
            ASSERT_TRUE(s.ended("a"));
            std::map<std::string, int> counts;
            const std::vector<std::string> made = s.madeBy("a", &counts);
            ASSERT_EQ(made.size(), 1u);
            ASSERT_TRUE(std::filesystem::exists(photo)) << "the new photo took the freed name";
            {
                std::optional<LVLibraryLock> anotherRun;
                if (keptAside)
                    anotherRun.emplace(library, false);
                s.say("go");
                ASSERT_TRUE(s.ended("b"));
                EXPECT_EQ(s.filesOf(".lvResourceConfig.pending-").size(), keptAside ? 1u : 0u);
            }
            EXPECT_EQ(shownAtNextStart(s.dir, made), "new:c:new | c d");
            EXPECT_TRUE(std::filesystem::exists(photo)) << "the new photo's file stays";
            EXPECT_TRUE(s.filesOf(".lvResourceConfig.pending-").empty());
        }
}

// As above, but a's new photo is not in the library file yet when b's
// stale move or rename is made into it: b's write (held under the lock
// while a's waits for it), or b's changes kept aside at its quit and made
// by a's write before a's own. The file at p0.png is not the one b saw p0
// name, so p0 is not written back over it, and the new photo is shown
// once, under its own title.
TEST(LibraryRuns, AStaleChangeMadeBeforeTheNewPhotosEntryIsWrittenLeavesItsFileAlone)
{
    const struct {
        const char* name;
        const char* step;
    } cases[] = {
        {"a stale move", "move=p0:d"},
        {"a stale rename", "rename=p0:Beach"},
    };
    for (const auto& c : cases)
        for (const bool keptAside : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (keptAside ? ", kept aside at the quit and made by a's write"
                                                          : ", written while a's write waits"));
            SharedLibrary s;
            const std::string library = s.dir + "/lvResourceConfig.xml";
            const std::string photo = s.dir + "/p0.png";
            s.start("b", keptAside ? QStringList{"wait-go", c.step, "bounded-quit"}
                                   : QStringList{"pause-write", "wait-go", c.step, "until-quit"});
            ASSERT_TRUE(s.waitFor("b.ready"));
            s.start("a", {"remove=p0", "settle", "wait=import", "import=p0.png", "until-quit"});
            ASSERT_TRUE(s.waitFor("a.at-import"));
            ASSERT_FALSE(std::filesystem::exists(photo)) << "a's removal took p0's file";
            {
                std::optional<LVLibraryLock> anotherRun;
                if (keptAside) {
                    anotherRun.emplace(library, false);
                    ASSERT_TRUE(anotherRun->held());
                }
                s.say("go");
                if (keptAside) {
                    ASSERT_TRUE(s.ended("b"));
                    ASSERT_EQ(s.filesOf(".lvResourceConfig.pending-").size(), 1u);
                } else {
                    ASSERT_TRUE(s.waitFor("b.locked"));
                }
                s.say("import");
                ASSERT_TRUE(s.waitFor("a.pending"));
                ASSERT_TRUE(std::filesystem::exists(photo)) << "the new photo took the freed name";
                if (!keptAside) {
                    s.say("b.resume");
                    ASSERT_TRUE(s.waitFor("b.written"));
                }
            }
            ASSERT_TRUE(s.waitFor("a.written"));
            s.say("quit");
            ASSERT_TRUE(s.ended("a"));
            if (!keptAside) {
                EXPECT_TRUE(s.ended("b"));
            }
            std::map<std::string, int> counts;
            const std::vector<std::string> made = s.madeBy("a", &counts);
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(counts["failures"], 0);
            const std::string written = zido::test::readFile(library);
            EXPECT_EQ(written.find("id=\"p0\""), std::string::npos) << written;
            EXPECT_EQ(shownAtNextStart(s.dir, made), "new:c:new | c d");
            EXPECT_TRUE(std::filesystem::exists(photo)) << "the new photo's file stays";
            EXPECT_TRUE(s.filesOf(".lvResourceConfig.pending-").empty());
        }
}

// Run "a" removes p0 (its file goes) and imports a new photo whose copy
// takes the freed name p0.png; the import is held after naming the copy and
// before entering it. Run "b", which read the library before and still shows
// p0, removes it in that gap: its write goes, or b quits while another run
// holds the lock and a's write makes its kept changes before a's own. b's
// removal carries p0's file as b saw it, not the copy there now, so the new
// photo keeps its file and is shown once at the next start.
TEST(LibraryRuns, AStaleRemovalBetweenAnImportNamingItsCopyAndEnteringItLeavesTheCopy)
{
    for (const bool keptAside : {false, true}) {
        SCOPED_TRACE(keptAside ? "b's removal kept aside at its quit, made by a's write" : "b's removal written");
        SharedLibrary s;
        const std::string library = s.dir + "/lvResourceConfig.xml";
        const std::string photo = s.dir + "/p0.png";
        s.start("b", keptAside ? QStringList{"wait-go", "remove=p0", "bounded-quit"} : QStringList{"wait-go", "remove=p0"});
        ASSERT_TRUE(s.waitFor("b.ready"));
        s.start("a", {"remove=p0", "settle", "name=p0.png", "wait=enter", "enter"});
        ASSERT_TRUE(s.waitFor("a.at-enter"));
        ASSERT_TRUE(std::filesystem::exists(photo)) << "a's copy took the freed name";
        {
            std::optional<LVLibraryLock> anotherRun;
            if (keptAside) {
                anotherRun.emplace(library, false);
                ASSERT_TRUE(anotherRun->held());
            }
            s.say("go");
            ASSERT_TRUE(s.ended("b"));
            EXPECT_EQ(s.filesOf(".lvResourceConfig.pending-").size(), keptAside ? 1u : 0u);
        }
        EXPECT_TRUE(std::filesystem::exists(photo)) << "b's removal leaves a's copy";
        s.say("enter");
        ASSERT_TRUE(s.ended("a"));
        std::map<std::string, int> counts;
        const std::vector<std::string> made = s.madeBy("a", &counts);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(counts["failures"], 0);
        EXPECT_EQ(shownAtNextStart(s.dir, made), "new:c:new | c d");
        EXPECT_TRUE(std::filesystem::exists(photo)) << "the new photo keeps its file";
        EXPECT_TRUE(s.filesOf(".lvResourceConfig.pending-").empty());
    }
}

// The photos r1, r2 and r3 (category "c", each its own file) and k1 (in
// category "d"), added to the shared library.
void addRemovable(SharedLibrary& s)
{
    CLVRcLibrary run;
    ASSERT_TRUE(run.loadXml(s.dir.c_str()));
    CLVRcLibrary::Batch batch(run);
    for (const auto& [id, category] : {std::pair{"r1", "c"}, {"r2", "c"}, {"r3", "c"}, {"k1", "d"}}) {
        modeltest::writePicture(s.dir, std::string(id) + ".png", 4, 4, Qt::green);
        auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
        r->setID(id);
        r->setCategoryID(category);
        auto* c = new CLVPictrueRcContext;
        c->setName(id);
        c->setPath((std::string(id) + ".png").c_str());
        r->setContext(c);
        run.addResource(r);
    }
}

// A run removes category d (its photo's file stays) and then r1, r2 and r3
// in one write, and is killed at the first, a middle or the last deletion
// of their files, after the library file was written without them. Before
// the next start another run's import took the name r3.png. The next start
// deletes the removed photos' files the run left, and only those: the
// category's kept copy and the new file at r3.png stay.
TEST(LibraryRuns, ARunKilledBetweenItsWriteAndItsDeletionsLeavesThemToTheNextStart)
{
    for (const int killedAt : {1, 2, 3}) {
        SCOPED_TRACE("killed at deletion " + std::to_string(killedAt) + " of 3");
        SharedLibrary s;
        addRemovable(s);
        const std::string library = s.dir + "/lvResourceConfig.xml";
        s.start("a", {"die-at-unlink=" + QString::number(killedAt), "remove-category=d", "remove=r1,r2,r3"});
        QProcess& run = *s.runs.at("a");
        ASSERT_TRUE(zido::test::waitOnProgram(run));
        ASSERT_EQ(run.exitStatus(), QProcess::CrashExit) << "killed at its deletion";
        const std::string written = zido::test::readFile(library);
        for (const char* id : {"r1", "r2", "r3", "k1"})
            EXPECT_EQ(written.find("id=\"" + std::string(id) + "\""), std::string::npos) << id << " " << written;
        for (int i = killedAt; i <= 3; ++i)
            EXPECT_TRUE(std::filesystem::exists(s.dir + "/r" + std::to_string(i) + ".png")) << "left by the kill";
        ASSERT_TRUE(std::filesystem::remove(s.dir + "/r3.png"));
        modeltest::writePicture(s.dir, "r3.png", 8, 8, Qt::red);

        EXPECT_EQ(shownAtNextStart(s.dir, {}), "p0:c:p0 | c");
        EXPECT_FALSE(std::filesystem::exists(s.dir + "/r1.png"));
        EXPECT_FALSE(std::filesystem::exists(s.dir + "/r2.png"));
        EXPECT_TRUE(std::filesystem::exists(s.dir + "/r3.png")) << "another photo's file at a freed name stays";
        EXPECT_TRUE(std::filesystem::exists(s.dir + "/k1.png")) << "a removed category's copies stay";
        EXPECT_TRUE(std::filesystem::exists(s.dir + "/p0.png"));
        EXPECT_TRUE(s.filesOf(".lvResourceConfig.removing-").empty());
    }
}

// A removed photo whose file is in a sub-folder of the library's folder:
// its run's write deletes it, and so does the write that makes its changes
// when they were kept aside at its quit.
TEST(LibraryRuns, APhotoInASubFolderLosesItsFileWhetherItsRemovalIsWrittenOrKeptAside)
{
    for (const bool keptAside : {false, true}) {
        SCOPED_TRACE(keptAside ? "kept aside at the quit, made at the next start" : "written by its run");
        modeltest::LogCapture log;
        SharedLibrary s;
        const std::string library = s.dir + "/lvResourceConfig.xml";
        const std::string photo = s.dir + "/sub/s1.png";
        {
            std::filesystem::create_directory(s.dir + "/sub");
            modeltest::writePicture(s.dir + "/sub", "s1.png", 4, 4, Qt::green);
            CLVRcLibrary run;
            ASSERT_TRUE(run.loadXml(s.dir.c_str()));
            auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
            r->setID("s1");
            r->setCategoryID("c");
            auto* c = new CLVPictrueRcContext;
            c->setName("s1");
            c->setPath("sub/s1.png");
            r->setContext(c);
            run.addResource(r);
        }
        {
            std::optional<LVLibraryLock> anotherRun;
            if (keptAside) {
                anotherRun.emplace(library, false);
                ASSERT_TRUE(anotherRun->held());
            }
            s.start("a", keptAside ? QStringList{"remove=s1", "bounded-quit"} : QStringList{"remove=s1"});
            ASSERT_TRUE(s.ended("a"));
            EXPECT_EQ(s.filesOf(".lvResourceConfig.pending-").size(), keptAside ? 1u : 0u);
        }
        EXPECT_EQ(shownAtNextStart(s.dir, {}), "p0:c:p0 | c d");
        EXPECT_FALSE(std::filesystem::exists(photo));
        EXPECT_TRUE(s.filesOf(".lvResourceConfig.pending-").empty());
        EXPECT_EQ(log.count("not in the library's folder"), 0);
    }
}

// A run removes p0 while another run holds the lock, and another file takes
// the name p0.png before the removal's write goes, or before the run quits
// and keeps its changes aside: the file that goes is the one removed, known
// by its mark as the user removed it; the new file stays.
TEST(LibraryRuns, AFileThatTookARemovedPhotosNameBeforeTheWriteStays)
{
    for (const bool keptAside : {false, true}) {
        SCOPED_TRACE(keptAside ? "replaced before the quit, its changes made at a later start"
                               : "replaced while the write waits for the lock");
        SharedLibrary s;
        const std::string library = s.dir + "/lvResourceConfig.xml";
        const std::string photo = s.dir + "/p0.png";
        const auto replace = [&] {
            ASSERT_TRUE(std::filesystem::remove(photo));
            modeltest::writePicture(s.dir, "p0.png", 8, 8, Qt::red);
        };
        {
            const LVLibraryLock anotherRun(library, false);
            ASSERT_TRUE(anotherRun.held());
            if (keptAside) {
                s.start("b", {"remove=p0", "wait=swap", "bounded-quit"});
                ASSERT_TRUE(s.waitFor("b.at-swap"));
                replace();
                s.say("swap");
                ASSERT_TRUE(s.ended("b"));
                ASSERT_EQ(s.filesOf(".lvResourceConfig.pending-").size(), 1u);
            } else {
                s.start("b", {"remove=p0", "until-quit"});
                ASSERT_TRUE(s.waitFor("b.pending"));
                replace();
            }
        }
        if (!keptAside) {
            ASSERT_TRUE(s.waitFor("b.written"));
            s.say("quit");
            ASSERT_TRUE(s.ended("b"));
        }
        EXPECT_EQ(shownAtNextStart(s.dir, {}), "| c d");
        EXPECT_TRUE(std::filesystem::exists(photo)) << "the file there now is not the one removed";
        EXPECT_TRUE(s.filesOf(".lvResourceConfig.pending-").empty());
    }
}

// While a write waits for another run's lock, the run files a photo and
// removes it again: the write after it finds nothing to change in the
// library, and still deletes the removed photo's file, so no copy is left
// named by no entry.
TEST(LibraryRuns, APhotoFiledAndRemovedWhileAnEarlierWriteWaitsLosesItsFile)
{
    SharedLibrary s;
    const std::string library = s.dir + "/lvResourceConfig.xml";
    {
        const LVLibraryLock anotherRun(library, false);
        ASSERT_TRUE(anotherRun.held());
        s.start("a", {"rename=p0:Beach", "wait-blocked", "import=q.png", "remove-made", "until-quit"});
        ASSERT_TRUE(s.waitFor("a.pending"));
        EXPECT_TRUE(std::filesystem::exists(s.dir + "/q.png"));
    }
    ASSERT_TRUE(s.waitFor("a.written"));
    s.say("quit");
    ASSERT_TRUE(s.ended("a"));
    EXPECT_EQ(shownAtNextStart(s.dir, {}), "p0:c:Beach | c d");
    EXPECT_FALSE(std::filesystem::exists(s.dir + "/q.png")) << "the removed photo's copy goes";
}

// A run's changes kept aside at its end reach the library whatever path a
// later run takes to its folder (another mount of it, a moved home): the
// kept file names the folder by its device and inode besides the path. One
// kept before that was written is taken by the path, as before; one of
// another library is set aside, never made here.
TEST(LibraryRuns, ChangesKeptAsideReachTheirLibraryByAnyPathToItsFolder)
{
    enum Path { kAnotherPath, kNoIdentitySamePath, kAnotherLibrary };
    const struct {
        const char* name;
        Path path;
        bool made;
    } cases[] = {
        {"kept by a run that reached the folder by another path", kAnotherPath, true},
        {"kept before the folder's identity was written, by the same path", kNoIdentitySamePath, true},
        {"kept for another library", kAnotherLibrary, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::LogCapture log;
        SharedLibrary s;
        SharedLibrary other;
        SharedLibrary& keeper = c.path == kAnotherLibrary ? other : s;
        {
            const LVLibraryLock anotherRun(keeper.dir + "/lvResourceConfig.xml", false);
            ASSERT_TRUE(anotherRun.held());
            keeper.start("a", {"add=1", "bounded-quit"});
            ASSERT_TRUE(keeper.ended("a"));
        }
        std::map<std::string, int> counts;
        const std::vector<std::string> made = keeper.madeBy("a", &counts);
        ASSERT_EQ(made.size(), 1u);
        const std::vector<std::string> kept = keeper.filesOf(".lvResourceConfig.pending-");
        ASSERT_EQ(kept.size(), 1u);
        const std::string pending = s.dir + "/" + kept[0];
        std::string text = zido::test::readFile(keeper.dir + "/" + kept[0]);
        const size_t library = text.find(" library=\"");
        ASSERT_NE(library, std::string::npos) << text;
        const size_t end = text.find('"', library + 10);
        if (c.path == kAnotherPath) {
            // As a bind mount or another mount of the same folder names it.
            text.replace(library, end + 1 - library, " library=\"/mnt/elsewhere/Resource\"");
        } else if (c.path == kNoIdentitySamePath) {
            const size_t folder = text.find(" folder=\"");
            ASSERT_NE(folder, std::string::npos) << text;
            text.erase(folder, text.find('"', folder + 9) + 1 - folder);
        } else {
            std::filesystem::remove(keeper.dir + "/" + kept[0]);
        }
        ASSERT_TRUE(zido::test::writeFile(pending, text));
        EXPECT_EQ(shownAtNextStart(s.dir, made), c.made ? "p0:c:p0 new:c:new | c d" : "p0:c:p0 | c d");
        EXPECT_TRUE(s.filesOf(".lvResourceConfig.pending-").empty());
        EXPECT_EQ(s.filesOf(".lvResourceConfig.other-").size(), c.made ? 0u : 1u) << "another library's is kept aside";
        EXPECT_EQ(log.count("were made for another library"), c.made ? 0 : 1);
    }
}

// This machine's boot and PID namespace, as the library lock names them.
std::string machineAndSpace()
{
    std::string boot;
    std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), boot);
    char space[128] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", space, sizeof space - 1);
    return boot + "/" + (n > 0 ? std::string(space, size_t(n)) : "");
}

// On a file system without locks the runs take turns by a file beside the
// library, one left by a run that ended is taken over, and each run says so
// once.
TEST(LibraryRuns, WithoutLocksRunsTakeTurnsByAFileAndSaySoOnce)
{
    SharedLibrary s;
    const std::string writing = s.dir + "/.lvResourceConfig.xml.writing";
    ASSERT_TRUE(zido::test::writeFile(writing, machineAndSpace() + " 2147483646\n")); // no such process
    for (const char* name : {"a", "b"})
        s.start(name, {"lockless", "wait-go", "add=15"});
    ASSERT_TRUE(s.waitFor("a.ready") && s.waitFor("b.ready"));
    s.say("go");
    expectEveryEntry(s, {"a", "b"}, 15, 1);
    EXPECT_FALSE(std::filesystem::exists(writing));
}

} // namespace
