// Every maker of the program's marked temporary items against the sweep at
// start run in another PID namespace (a container, a sandboxed start): a
// live writer keeps all it made and finishes its work; once it is killed,
// the sweep removes what it left.
#include "LVLeftovers.h"

#include "CPressora.h"
#include "PallenorControl.h"
#include "SelfProcess.h"
#include "TestSupport.h"
#include "WaitOnProgress.h"

#include <OVCoreLib/COVFileManager.h>

#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string outputFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString() + "/Vozuvad Zidorazi";
}

std::string resourceFolder()
{
    char support[1024];
    return COVFileManager::GetApplicationSupportPath(support, sizeof support)
               ? std::string(support) + "/Vozuvad Zidorazi/Resource"
               : std::string();
}

// The entries of folder whose name starts with start.
std::vector<std::string> named(const std::string& folder, const std::string& start)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(start, 0) == 0)
            found.push_back(it->path().string());
    return found;
}

// The writer's side: what it made, told to the test once held, then its
// work goes on when the test writes to its standard input.
struct Writer {
    std::string ready; // where the items' paths go, one a line

    bool tell(const std::vector<std::string>& items) const
    {
        std::string text;
        for (const std::string& item : items)
            text += item + "\n";
        // Whole or not at all: the test reads it as soon as it is there.
        return !items.empty() && zido::test::writeFile(ready + ".part", text)
               && ::rename((ready + ".part").c_str(), ready.c_str()) == 0;
    }
    static void waitToGoOn()
    {
        char c;
        while (::read(0, &c, 1) < 0 && errno == EINTR) {
        }
    }
};

struct Maker {
    const char* name;
    // Makes the maker's items as the program does, tells them once held,
    // and finishes its work after waitToGoOn; true when the work succeeded.
    std::function<bool(const Writer&)> run;
};

bool writeBytes(int fd, size_t size)
{
    const std::string bytes(size, 'm');
    return COVFileManager::WriteAll(fd, bytes.data(), bytes.size());
}

// The ISO image writer part-way through an image: held in its progress
// report until the test lets it go on.
bool writeAnImage(const Writer& writer)
{
    const std::string folder = outputFolder();
    fs::create_directories(folder);
    const std::string out = folder + "/Disc.iso";
    fs::remove(out); // an earlier run's
    struct Run {
        const Writer* writer = nullptr;
        std::string folder;
        bool told = false, toldOk = false;
        std::mutex lock;
        std::condition_variable wake;
        int result = -1;
    } run;
    run.writer = &writer;
    run.folder = folder;
    const PressoraMessageCallback callback = [](PressoraAction action, int value, int64_t, void* user) {
        auto* r = static_cast<Run*>(user);
        if (action == PRESSORA_ACTION_PROGRESS && !r->told) {
            r->told = true;
            r->toldOk = r->writer->tell(named(r->folder, ".Disc.iso.zidotmp-"));
            Writer::waitToGoOn();
        } else if (action == PRESSORA_ACTION_FINISHED) {
            std::lock_guard<std::mutex> hold(r->lock);
            r->result = value;
            r->wake.notify_all();
        }
    };
    CPressora::iso_Init();
    CPressora iso(out.c_str());
    const std::string data(8 << 20, 'i');
    if (!iso.addVirtualFile("photos.bin", nullptr, data.data(), static_cast<int64_t>(data.size()))
        || !iso.setMessageCallbackFn(callback, &run) || !iso.createISO())
        return false;
    std::unique_lock<std::mutex> hold(run.lock);
    run.wake.wait(hold, [&run] { return run.result >= 0; });
    return run.toldOk && run.result == PRESSORA_SUCCESS && fs::file_size(out) > data.size();
}

// The menu designer's copy of a page's music, read from a pipe that gives
// half the song, and the rest once the test lets it go on.
bool copyPageMusic(const Writer& writer)
{
    const std::string source = zido::test::makeTempFolder("music") + "/Song.mp3";
    if (::mkfifo(source.c_str(), 0600) != 0)
        return false;
    const std::string folder = PallenorControl::resourceFolder().toStdString();
    fs::remove(folder + "/Song.mp3"); // an earlier run's
    constexpr size_t kHalf = 256 << 10;
    std::atomic<bool> told{false};
    std::thread song([&] {
        const int fd = ::open(source.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || !writeBytes(fd, kHalf))
            return;
        // Told once the copy has taken the first half into its file.
        const auto copying = [&] {
            const std::vector<std::string> items = named(folder, ".Song.mp3.zidotmp-");
            std::error_code ec;
            return items.size() == 1 && fs::file_size(items[0], ec) == kHalf;
        };
        if (zido::test::waitOnProgress(copying, [&] { return zido::test::bytesUnder(folder); })
            && writer.tell(named(folder, ".Song.mp3.zidotmp-")))
            told = true;
        Writer::waitToGoOn();
        writeBytes(fd, kHalf);
        ::close(fd);
    });
    QString error;
    const bool copied = PallenorControl::_copyFileToCache(QString::fromStdString(source), &error);
    song.join();
    std::error_code ec;
    return told && copied && fs::file_size(folder + "/Song.mp3", ec) == 2 * kHalf;
}

// An export's (a save's, a thumbnail's) temporary file beside its output,
// put in place once complete.
bool writeBesideAnOutput(const Writer& writer)
{
    const std::string folder = outputFolder();
    fs::create_directories(folder);
    const std::string out = folder + "/Trip.mp4";
    fs::remove(out); // an earlier run's
    std::string temp;
    COVWriterHold hold = COVFileManager::CreateTempFile(out.c_str(), &temp);
    if (!hold.held() || !writeBytes(hold.fd(), 4096) || !writer.tell({temp}))
        return false;
    Writer::waitToGoOn();
    return writeBytes(hold.fd(), 4096) && ::rename(temp.c_str(), out.c_str()) == 0;
}

// A DVD folder being put together beside its destination.
bool stageADvd(const Writer& writer)
{
    const std::string folder = outputFolder();
    fs::create_directories(folder);
    fs::remove_all(folder + "/Trip DVD"); // an earlier run's
    std::string staging;
    COVWriterHold hold = COVFileManager::CreateWorkFolder(folder.c_str(), COVFileManager::kStagingPrefix, &staging);
    if (!hold.held() || !zido::test::writeFile(staging + "/VIDEO_TS.IFO", "half a DVD") || !writer.tell({staging}))
        return false;
    Writer::waitToGoOn();
    std::error_code ec;
    return fs::rename(staging, folder + "/Trip DVD", ec), !ec;
}

// An import's copies waiting to be filed, held as one through the folder.
bool copyForImport(const Writer& writer)
{
    const std::string folder = resourceFolder();
    fs::create_directories(folder);
    fs::remove(folder + "/photo.jpg"); // an earlier run's
    auto copies = std::make_unique<COVFileManager::FolderHold>(folder);
    const std::string copy = COVFileManager::TempFileName((folder + "/photo.jpg").c_str());
    const std::vector<std::string> holders = named(folder, ".zidorazi-writer.zidotmp-");
    if (!copies->held() || holders.size() != 1 || !zido::test::writeFile(copy, "a photo waiting to be filed")
        || !writer.tell({copy, holders[0]}))
        return false;
    Writer::waitToGoOn();
    const bool filed = COVFileManager::RenameNoReplace(copy.c_str(), (folder + "/photo.jpg").c_str());
    copies.reset();
    return filed;
}

// The process's private temporary folder with a run's work in it; it goes
// when the process ends.
bool workInThePrivateFolder(const Writer& writer)
{
    char temp[1024];
    if (!COVFileManager::GetUserTempPath(temp, sizeof temp) || !*temp
        || !zido::test::writeFile(std::string(temp) + "/title.mpg", "a converted title") || !writer.tell({temp}))
        return false;
    Writer::waitToGoOn();
    return true;
}

const Maker kMakers[] = {
    {"ISO image", writeAnImage},
    {"menu page music", copyPageMusic},
    {"file beside an output", writeBesideAnOutput},
    {"DVD staging folder", stageADvd},
    {"import copies", copyForImport},
    {"private temporary folder", workInThePrivateFolder},
};

// The writer's process: the maker named by $ZIDO_MAKER.
TEST(ShellLeftovers, DISABLED_Writer)
{
    zido::test::adoptParentFolders();
    const char* name = std::getenv("ZIDO_MAKER");
    const char* ready = std::getenv("ZIDO_MAKER_READY");
    ASSERT_TRUE(name && ready);
    for (const Maker& maker : kMakers)
        if (std::strcmp(maker.name, name) == 0) {
            EXPECT_TRUE(maker.run(Writer{ready})) << name;
            return;
        }
    FAIL() << "no maker " << name;
}

// The sweep at start, as another start runs it; how many went into $ZIDO_SWEEP_RESULT.
TEST(ShellLeftovers, DISABLED_SweepAtStart)
{
    zido::test::adoptParentFolders();
    const char* result = std::getenv("ZIDO_SWEEP_RESULT");
    ASSERT_TRUE(result);
    ASSERT_TRUE(zido::test::writeFile(result, std::to_string(LVRemoveLeftoversAtStart())));
}

struct RunningWriter {
    pid_t pid = -1;
    int go = -1; // the writer's standard input
    std::vector<std::string> items;
};

// Starts the maker in a process of its own and waits until it holds its items.
RunningWriter startWriter(const Maker& maker, const std::string& scratch)
{
    RunningWriter writer;
    const std::string ready = scratch + "/ready";
    fs::remove(ready);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return writer;
    zido::test::SelfProcess child;
    child.test = "ShellLeftovers.DISABLED_Writer";
    child.env = {{"ZIDO_MAKER", maker.name}, {"ZIDO_MAKER_READY", ready}};
    child.stdinFd = pipeFds[0];
    writer.pid = child.start();
    ::close(pipeFds[0]);
    writer.go = pipeFds[1];
    bool ended = false;
    zido::test::waitOnProgress(
        [&] {
            int status;
            ended = writer.pid <= 0 || ::waitpid(writer.pid, &status, WNOHANG) == writer.pid;
            return ended || fs::exists(ready);
        },
        [] { return uintmax_t(0); });
    if (ended) {
        writer.pid = -1;
        return writer;
    }
    const std::string text = zido::test::readFile(ready);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        writer.items.push_back(text.substr(at, end - at));
    return writer;
}

// The sweep at start in a new PID namespace: how many it removed, or -1.
int sweepElsewhere(const std::string& scratch)
{
    const std::string result = scratch + "/swept";
    fs::remove(result);
    zido::test::SelfProcess sweep;
    sweep.test = "ShellLeftovers.DISABLED_SweepAtStart";
    sweep.env = {{"ZIDO_SWEEP_RESULT", result}};
    sweep.newPidNamespace = true;
    if (zido::test::waitExit(sweep.start()) != 0 || !fs::exists(result))
        return -1;
    return std::stoi(zido::test::readFile(result));
}

TEST(ShellLeftovers, ALiveWritersItemsOutlastASweepInAnotherPidNamespace)
{
    if (!zido::test::pidNamespacePrefix())
        GTEST_SKIP() << "no PID namespace can be made here (unshare is missing or refused)";
    const std::string scratch = zido::test::makeTempFolder("sweeps");
    for (const Maker& maker : kMakers) {
        SCOPED_TRACE(maker.name);
        // Live: the sweep elsewhere removes nothing of it, and its work succeeds.
        RunningWriter live = startWriter(maker, scratch);
        ASSERT_GT(live.pid, 0) << "the writer ended before it held its items";
        ASSERT_FALSE(live.items.empty());
        ASSERT_GE(sweepElsewhere(scratch), 0);
        for (const std::string& item : live.items)
            EXPECT_TRUE(fs::exists(item)) << item;
        ASSERT_EQ(::write(live.go, "g", 1), 1);
        ::close(live.go);
        EXPECT_EQ(zido::test::waitExit(live.pid), 0) << "the writer's work failed";
        for (const std::string& item : live.items)
            EXPECT_FALSE(fs::exists(item)) << "its writer removes it when done: " << item;

        // Killed part-way: the next sweep, elsewhere too, removes what it left.
        RunningWriter killed = startWriter(maker, scratch);
        ASSERT_GT(killed.pid, 0);
        ASSERT_EQ(::kill(killed.pid, SIGKILL), 0);
        EXPECT_EQ(zido::test::waitExit(killed.pid), -1);
        ::close(killed.go);
        for (const std::string& item : killed.items)
            EXPECT_TRUE(fs::exists(item)) << item;
        EXPECT_EQ(sweepElsewhere(scratch), static_cast<int>(killed.items.size()));
        for (const std::string& item : killed.items)
            EXPECT_FALSE(fs::exists(item)) << item;
    }
}

} // namespace
