#include "OVCoreLib/COVFileManager.h"
#include "LogCapture.h"
#include "FailingListing.h"
#include "TestSupport.h"
#include "FolderListing.h"
#include "SelfProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(COVFileManager, FoldersFollowTheUsersXdgLocations)
{
    char buf[1024];
    ASSERT_TRUE(COVFileManager::GetApplicationSupportPath(buf, sizeof buf));
    EXPECT_EQ(std::string(buf), std::string(std::getenv("XDG_DATA_HOME")));
    ASSERT_TRUE(COVFileManager::GetUserCachesPath(buf, sizeof buf));
    EXPECT_EQ(std::string(buf), std::string(std::getenv("XDG_CACHE_HOME")));
    ASSERT_TRUE(COVFileManager::GetUserMoviePath(buf, sizeof buf));
    EXPECT_EQ(std::string(buf).rfind(std::getenv("HOME"), 0), 0u) << buf;
    EXPECT_NE(std::string(buf).back(), '/');
    char tiny[4];
    EXPECT_FALSE(COVFileManager::GetApplicationSupportPath(tiny, sizeof tiny));
}

TEST(COVFileManager, TempFolderIsPrivateAndStable)
{
    char a[1024], b[1024];
    ASSERT_TRUE(COVFileManager::GetUserTempPath(a, sizeof a));
    ASSERT_TRUE(COVFileManager::GetUserTempPath(b, sizeof b));
    EXPECT_STREQ(a, b);
    struct stat st;
    ASSERT_EQ(::stat(a, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_NE(std::string(a), "/tmp");
    // Named with its writer, so a later run can tell when it was left behind.
    const std::string name = std::filesystem::path(a).filename().string();
    EXPECT_EQ(name.rfind("zidorazi-" + COVFileManager::HostName() + "-" + std::to_string(::getpid()) + "-", 0), 0u)
        << name;
    EXPECT_EQ(std::filesystem::path(a).parent_path().string(), COVFileManager::SharedTempPath());
}

using zido::test::FailingListing;

// What killed runs on this machine left behind goes; what older versions
// named without their machine goes once a week old only where nothing but
// this program makes such a name: hidden temporary files, and owner-only
// folders with drawn names in the temporary folder. A live writer's, another
// machine's, a folder a user named like ours (wherever it is, however old),
// and whatever is not ours by name, kind or owner, stays. A folder whose
// listing fails is logged and skipped, never an abort.
TEST(COVFileManager, LeftoversOfGoneWritersAreRemoved)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string host = COVFileManager::HostName();
    const std::string dead = host + "-" + std::to_string(child);
    const std::string live = host + "-" + std::to_string(::getpid());
    // A home folder shared with another machine: its process ids say nothing here.
    const std::string elsewhereDead = "other-" + host + "-" + std::to_string(child);
    const std::string elsewhereLive = "other-" + host + "-" + std::to_string(::getpid());
    const std::string oldDead = std::to_string(child); // named by an older version

    zido::test::LogCapture log;
    const std::string root = zido::test::makeTempFolder("leftovers");
    const std::string temp = zido::test::makeTempFolder("shared-temp");
    const std::string failing = zido::test::makeTempFolder("unlistable");
    const std::string outside = zido::test::makeTempFolder("outside");
    ASSERT_TRUE(zido::test::writeFile(outside + "/keep.txt", "not ours"));
    enum Kind { File, Folder, OwnerOnlyFolder, Link };
    // Beside: a folder the program writes into beside the user's files;
    // Temp: the temporary folder; Failing: a folder whose listing fails.
    enum Where { Beside, Temp, Failing };
    const struct {
        std::string name;
        Kind kind;
        bool removed;
        Where where = Beside;
        int ageDays = 0; // since its last change
    } cases[] = {
        {"zidorazi-" + dead + "-aB3dE9", Folder, true},           // a private temporary folder
        {"zidorazi-" + dead + "-aB3dE9", Folder, true, Temp},
        {"zidorazi-" + live + "-aB3dE9", Folder, false},
        {"zidorazi-" + elsewhereDead + "-aB3dE9", Folder, false},
        {"zidorazi-" + elsewhereLive + "-aB3dE9", Folder, false},
        {"zidorazi-" + oldDead + "-aB3dE9", OwnerOnlyFolder, false, Temp},
        {"zidorazi-" + oldDead + "-aB3dE8", OwnerOnlyFolder, false, Temp, 6},
        {"zidorazi-" + oldDead + "-aB3dE7", OwnerOnlyFolder, true, Temp, 8}, // a week is long enough
        {"zidorazi-" + oldDead + "-aB3dE6", Folder, false, Temp, 8},          // not as mkdtemp made it
        {"zidorazi-" + oldDead + "-aB3dE5", OwnerOnlyFolder, false, Beside, 8}, // outside the temporary folder
        // Folders a user named: never ours, wherever they are, however old.
        {"zidorazi-2024-photos", Folder, false, Beside, 9},
        {"zidorazi-2023-backup", Folder, false, Beside, 9},
        {"zidorazi-1999-family", OwnerOnlyFolder, false, Beside, 9},
        {"zidorazi-2024-photos", Folder, false, Temp, 9},
        {"zidorazi-2023-backup", OwnerOnlyFolder, false, Temp, 9},
        {"zidorazi-1999-family", OwnerOnlyFolder, false, Temp, 30},
        {"zidorazi-4242-abc123", File, false, Beside, 30},       // a file named like an old temporary folder
        {".zidorazi-dvd-" + dead + "-Qw12Er", Folder, true},      // a DVD staging folder
        {".zidorazi-dvd-" + live + "-Qw12Er", Folder, false},
        {".zidorazi-dvd-" + elsewhereDead + "-Qw12Er", Folder, false},
        {".zidorazi-dvd-" + oldDead + "-Qw12Er", OwnerOnlyFolder, false},
        {".zidorazi-dvd-" + oldDead + "-Qw12Eq", OwnerOnlyFolder, false, Beside, 30},
        {".Disc.iso.zidotmp-" + dead + "-x1y2z3", File, true},    // an image, a save, an export
        {".Disc.iso.zidotmp-" + live + "-x1y2z3", File, false},
        {".Disc.iso.zidotmp-" + elsewhereDead + "-x1y2z3", File, false},
        {".Disc.iso.zidotmp-" + oldDead + "-x1y2z3", File, false},
        {".Disc.iso.zidotmp-" + oldDead + "-x1y2z4", File, true, Beside, 8},
        {"Disc.iso.zidotmp-" + oldDead + "-x1y2z5", File, false, Beside, 30}, // not hidden
        {"zidorazi-" + dead + "-lInk02", Link, false, Beside, 30},     // old or not
        {"zidorazi-" + live + "-aB3dE6", Folder, false, Beside, 30},   // a live writer's, however old
        {".a.png.zidotmp-" + dead + "-x1y2z3", File, true},
        {"zidorazi-XaB3dE", Folder, false},                       // no writer in the name
        {"zidorazi-" + dead + "-aB3dE9x", Folder, false},         // not a mkdtemp name
        {"zidorazi--" + std::to_string(child) + "-aB3dE9", Folder, false}, // an empty machine
        {"Disc.iso.zidotmp-" + dead + "-x1y2z3", File, false},    // not hidden
        {"zidorazi-" + dead + "-file01", File, false},            // a file where ours is a folder
        {".b.lvk.zidotmp-" + dead + "-folder", Folder, false},    // a folder where ours is a file
        {"zidorazi-" + dead + "-link01", Link, false},            // a link is never followed
        {"zidorazi-" + dead, Folder, false},
        // Read before the listing failed: still handled.
        {"zidorazi-" + dead + "-fA1lEd", Folder, true, Failing},
        {".Disc.iso.zidotmp-" + live + "-fA1lEd", File, false, Failing},
    };
    auto pathOf = [&](const auto& c) { return (c.where == Temp ? temp : c.where == Failing ? failing : root) + "/" + c.name; };
    for (const auto& c : cases) {
        const std::string path = pathOf(c);
        if (c.kind == Folder || c.kind == OwnerOnlyFolder) {
            ASSERT_TRUE(std::filesystem::create_directories(path + "/inner"));
            ASSERT_TRUE(zido::test::writeFile(path + "/inner/title.mpg", "converted title"));
            ASSERT_EQ(::chmod(path.c_str(), c.kind == OwnerOnlyFolder ? 0700 : 0755), 0);
        } else if (c.kind == File) {
            ASSERT_TRUE(zido::test::writeFile(path, "half written"));
        } else {
            std::filesystem::create_directory_symlink(outside, path);
        }
        const struct timespec times[2] = {{::time(nullptr) - c.ageDays * 24 * 3600, 0},
                                          {::time(nullptr) - c.ageDays * 24 * 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }
    int expected[3] = {};
    for (const auto& c : cases)
        expected[c.where] += c.removed;
    using Place = COVFileManager::LeftoverPlace;
    EXPECT_EQ(COVFileManager::RemoveLeftovers(root.c_str(), Place::BesideUserFiles), expected[Beside]);
    EXPECT_EQ(COVFileManager::RemoveLeftovers(temp.c_str(), Place::TemporaryFolder), expected[Temp]);
    {
        FailingListing broken(failing);
        EXPECT_EQ(COVFileManager::RemoveLeftovers(failing.c_str(), Place::BesideUserFiles), expected[Failing]);
        EXPECT_TRUE(log.contains("Leftovers: " + failing + " could not be listed: Input/output error", "warning"))
            << log.all();
        // The same folder before a save: skipped as well.
        EXPECT_EQ(COVFileManager::RemoveStaleTempFiles((failing + "/Disc.iso").c_str()), 0);
    }
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(pathOf(c))), !c.removed) << pathOf(c);
    EXPECT_TRUE(std::filesystem::exists(root + "/zidorazi-2024-photos/inner/title.mpg"));
    EXPECT_TRUE(std::filesystem::exists(outside + "/keep.txt"));
    // Every removal is told; one by age, which is a judgement, as a warning.
    EXPECT_TRUE(log.contains(root + "/zidorazi-" + dead + "-aB3dE9, left by a run that is gone, is removed")) << log.all();
    EXPECT_TRUE(log.contains(temp + "/zidorazi-" + oldDead + "-aB3dE7, left by an older version over a week ago, is removed",
                             "warning"))
        << log.all();
    // What looks like ours but stays is told too, except those of older
    // versions in the temporary folder, which say nothing while they wait.
    for (const std::string& kept : {root + "/zidorazi-2024-photos", temp + "/zidorazi-1999-family",
                                    root + "/zidorazi-" + oldDead + "-aB3dE5"})
        EXPECT_TRUE(log.contains(kept + " is named like an older version's but may be the user's; kept")) << kept;
    EXPECT_FALSE(log.contains("zidorazi-" + oldDead + "-aB3dE9")) << log.all();
    EXPECT_EQ(COVFileManager::RemoveLeftovers(root.c_str(), Place::BesideUserFiles), 0);
    EXPECT_EQ(COVFileManager::RemoveLeftovers(temp.c_str(), Place::TemporaryFolder), 0);
    EXPECT_FALSE(log.contains("-aB3dE8")) << log.all(); // the next start says nothing either
    EXPECT_EQ(COVFileManager::RemoveLeftovers((root + "/missing").c_str(), Place::BesideUserFiles), 0);
    EXPECT_FALSE(log.contains(root + "/missing")); // nothing there is no fault
    EXPECT_EQ(COVFileManager::RemoveLeftovers((outside + "/keep.txt").c_str(), Place::BesideUserFiles), 0);
    EXPECT_TRUE(log.contains(outside + "/keep.txt could not be listed", "warning"));
}

// The child side of SweepInAnotherPidNamespace: the start of another run in
// a PID namespace of its own, sweeping $ZIDO_SWEEP_FOLDER; writes how many
// went into $ZIDO_SWEEP_RESULT.
TEST(COVFileManager, DISABLED_SweepChild)
{
    const char* folder = std::getenv("ZIDO_SWEEP_FOLDER");
    const char* result = std::getenv("ZIDO_SWEEP_RESULT");
    ASSERT_TRUE(folder && result);
    const int removed = COVFileManager::RemoveLeftovers(folder, COVFileManager::LeftoverPlace::BesideUserFiles);
    ASSERT_TRUE(zido::test::writeFile(result, std::to_string(removed) + " " + std::to_string(::getpid())));
}

// Runs the sweep child in a new PID namespace: its exit status, or -1 when
// this machine lends no such namespace (then the test is skipped).
int sweepInNewPidNamespace(const std::string& folder, const std::string& result)
{
    zido::test::SelfProcess sweep;
    sweep.test = "COVFileManager.DISABLED_SweepChild";
    sweep.env = {{"ZIDO_SWEEP_FOLDER", folder}, {"ZIDO_SWEEP_RESULT", result}};
    sweep.newPidNamespace = true;
    if (zido::test::waitExit(sweep.start()) == 0 && std::filesystem::exists(result))
        return 0;
    return -1;
}

// Whether a writer is gone is proven by the lock it holds on what it
// writes, not by its process id: a start in another PID namespace (a
// container, a sandbox), where this process's id names nothing, removes none
// of a live writer's temporary files, work folders or waiting copies, and
// still removes those of a writer that is gone.
TEST(COVFileManager, SweepInAnotherPidNamespaceKeepsALiveWritersItems)
{
    const std::string root = zido::test::makeTempFolder("namespaces");
    const std::string result = root + "/../sweep-result";
    struct Made {
        std::string file, folder, copy;
    };
    // What a writer makes: an export's temporary file, a DVD staging folder
    // and an import's copy waiting to be filed under the folder's hold.
    auto make = [&](Made* made, std::vector<COVWriterHold>* holds, std::unique_ptr<COVFileManager::FolderHold>* copies) {
        COVWriterHold file = COVFileManager::CreateTempFile((root + "/Disc.mp4").c_str(), &made->file);
        COVWriterHold folder = COVFileManager::CreateWorkFolder(root.c_str(), COVFileManager::kStagingPrefix,
                                                                &made->folder);
        if (!file.held() || !folder.held())
            return false;
        if (!zido::test::writeFile(made->file, "half a video")
            || !zido::test::writeFile(made->folder + "/VIDEO_TS.IFO", "half a DVD"))
            return false;
        *copies = std::make_unique<COVFileManager::FolderHold>(root);
        made->copy = COVFileManager::TempFileName((root + "/photo.jpg").c_str());
        if (!(*copies)->held() || !zido::test::writeFile(made->copy, "a photo waiting to be filed"))
            return false;
        holds->push_back(std::move(file));
        holds->push_back(std::move(folder));
        return true;
    };

    // A writer that is gone: it made its items and ended without removing them.
    const std::string goneList = root + "/../gone-items";
    const pid_t gone = ::fork();
    if (gone == 0) {
        Made made;
        std::vector<COVWriterHold> holds;
        std::unique_ptr<COVFileManager::FolderHold> copies;
        const bool ok = make(&made, &holds, &copies)
                        && zido::test::writeFile(goneList, made.file + "\n" + made.folder + "\n" + made.copy);
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_GT(gone, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(gone, &status, 0), gone);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string goneText = zido::test::readFile(goneList);
    std::vector<std::string> goneItems;
    for (size_t at = 0; at <= goneText.size();) {
        const size_t end = std::min(goneText.find('\n', at), goneText.size());
        goneItems.push_back(goneText.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(goneItems.size(), 3u) << goneText;
    for (const std::string& item : goneItems)
        ASSERT_TRUE(std::filesystem::exists(item)) << item;

    // This process is the live writer.
    Made live;
    std::vector<COVWriterHold> holds;
    std::unique_ptr<COVFileManager::FolderHold> copies;
    ASSERT_TRUE(make(&live, &holds, &copies));
    ASSERT_TRUE(zido::test::writeFile(root + "/photo.jpg", "a filed photo"));

    if (sweepInNewPidNamespace(root, result) != 0)
        GTEST_SKIP() << "no PID namespace can be made here (unshare)";
    const std::string said = zido::test::readFile(result);
    // In its namespace the sweep is a low process id, and this process's id names nothing.
    EXPECT_NE(said.substr(said.find(' ') + 1), std::to_string(::getpid()));
    // The gone writer's three items and the file that held its copies.
    EXPECT_EQ(said.substr(0, said.find(' ')), "4") << said;
    for (const std::string& item : {live.file, live.folder, live.folder + "/VIDEO_TS.IFO", live.copy,
                                    root + "/photo.jpg"})
        EXPECT_TRUE(std::filesystem::exists(item)) << item;
    for (const std::string& item : goneItems)
        EXPECT_FALSE(std::filesystem::exists(item)) << item;

    // Once this writer lets go, its leftovers go too, in any namespace.
    holds.clear();
    copies.reset();
    std::filesystem::remove(result);
    ASSERT_EQ(sweepInNewPidNamespace(root, result), 0);
    for (const std::string& item : {live.file, live.folder, live.copy})
        EXPECT_FALSE(std::filesystem::exists(item)) << item;
    EXPECT_EQ(zido::test::readFile(root + "/photo.jpg"), "a filed photo");
}

// The names carry this machine and this process; a long target name is cut
// so that its temporary file can still be made.
TEST(COVFileManager, LeftoverNamesTellTheMachineAndTheProcess)
{
    const std::string writer = COVFileManager::HostName() + "-" + std::to_string(::getpid()) + "-XXXXXX";
    EXPECT_EQ(COVFileManager::WorkFolderPattern("/x/out", COVFileManager::kStagingPrefix),
              "/x/out/.zidorazi-dvd-" + writer);
    EXPECT_EQ(COVFileManager::TempFilePattern("/x/Mine.lvk"), "/x/.Mine.lvk.zidotmp-" + writer);
    // A name drawn here has the pattern's form, so the sweep knows it as ours.
    const std::string drawn = COVFileManager::TempFileName("/x/a.jpg");
    const std::string pattern = COVFileManager::TempFilePattern("/x/a.jpg");
    ASSERT_EQ(drawn.size(), pattern.size());
    EXPECT_EQ(drawn.compare(0, drawn.size() - 6, pattern, 0, pattern.size() - 6), 0) << drawn;
    EXPECT_EQ(drawn.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", drawn.size() - 6),
              std::string::npos)
        << drawn;
    EXPECT_EQ(COVFileManager::TempFileName(""), "");
    EXPECT_EQ(COVFileManager::HostName().find_first_not_of(
                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_"),
              std::string::npos);
    const std::string root = zido::test::makeTempFolder("longname");
    const std::string target = root + "/" + std::string(240, 'n') + ".lvk";
    std::string temp = COVFileManager::TempFilePattern(target.c_str());
    EXPECT_LE(std::filesystem::path(temp).filename().string().size(), size_t(NAME_MAX));
    const int fd = ::mkstemp(temp.data());
    ASSERT_GE(fd, 0) << temp;
    ::close(fd);
    EXPECT_TRUE(COVFileManager::WriteFileAtomically(target.c_str(), "x", 1));
}

TEST(COVFileManager, CreateExistDelete)
{
    const std::string root = zido::test::makeTempFolder("fm");
    const std::string deep = root + "/a/b/c";
    EXPECT_FALSE(COVFileManager::PathFileExist(deep.c_str(), true));
    EXPECT_EQ(COVFileManager::CreateDirectroy(deep.c_str()), 0);
    EXPECT_EQ(COVFileManager::CreateDirectroy(deep.c_str()), 0); // already there
    EXPECT_TRUE(COVFileManager::PathFileExist(deep.c_str(), true));
    EXPECT_FALSE(COVFileManager::PathFileExist(deep.c_str(), false));

    const std::string file = deep + "/f.txt";
    ASSERT_TRUE(zido::test::writeFile(file, "abc"));
    EXPECT_TRUE(COVFileManager::PathFileExist(file.c_str(), false));
    EXPECT_FALSE(COVFileManager::PathFileExist(file.c_str(), true));
    EXPECT_EQ(COVFileManager::GetFileSize(file.c_str()), 3);
    // A file standing where a folder is wanted makes creation fail.
    EXPECT_EQ(COVFileManager::CreateDirectroy((file + "/sub").c_str()), -1);
    EXPECT_EQ(COVFileManager::DeleteFile(file.c_str()), 0);
    EXPECT_FALSE(COVFileManager::PathFileExist(file.c_str(), false));
    EXPECT_EQ(COVFileManager::DeleteFile(file.c_str()), -1);
    EXPECT_FALSE(COVFileManager::PathFileExist(nullptr, false));

    // A rename never replaces what stands at its target.
    const std::string from = root + "/from", to = root + "/to";
    ASSERT_TRUE(zido::test::writeFile(from, "new"));
    ASSERT_TRUE(zido::test::writeFile(to, "kept"));
    errno = 0;
    EXPECT_FALSE(COVFileManager::RenameNoReplace(from.c_str(), to.c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(zido::test::readFile(to), "kept");
    EXPECT_EQ(COVFileManager::DeleteFile(to.c_str()), 0);
    EXPECT_TRUE(COVFileManager::RenameNoReplace(from.c_str(), to.c_str()));
    EXPECT_EQ(zido::test::readFile(to), "new");
    EXPECT_FALSE(COVFileManager::PathFileExist(from.c_str(), false));
}

TEST(COVFileManager, AtomicWriteKeepsTheOldFileWhenTheDiskFills)
{
    const std::string root = zido::test::makeTempFolder("atomic");
    const std::string file = root + "/doc.xml";
    ASSERT_TRUE(COVFileManager::WriteFileAtomically(file.c_str(), "old contents", 12));
    EXPECT_EQ(zido::test::readFile(file), "old contents");

    // A file-size limit makes the write stop part-way, as a full disk does.
    const std::string big(500, 'x');
    bool ok = true;
    {
        zido::test::FullDisk full(64);
        ok = COVFileManager::WriteFileAtomically(file.c_str(), big.data(), big.size());
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(zido::test::readFile(file), "old contents");
    // No temporary file is left behind.
    int entries = 0;
    for (const auto& e : zido::test::listFolder(root)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(COVFileManager::WriteFileAtomically((root + "/missing/x").c_str(), "a", 1));
}

} // namespace
