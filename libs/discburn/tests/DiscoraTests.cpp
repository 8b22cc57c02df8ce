// The disc burner with libburn's stdio pseudo drives and with a scripted
// backend; no hardware. The timer runs on the manual clock.
#include "CDiscora.h"
#include "DiscoraBackend.h"
#include "DvdFixture.h"
#include "FailingListing.h"
#include "LogCapture.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "OVCoreLib/OVClock.h"
#include "OVCoreLib/OVMainThread.h"
#include "ProgramRun.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Runs CDiscora through whole burns and erases without a disc. Some tests let libburn write real
// images into files and read them back with outside programs; the others use ScriptedBackend,
// which plays chosen progress, refusals and errors. Most follow one path: manual clock, burner,
// selected drive, callback, files, start, then pump until DISCORA_FINISHED is the last call that
// Calls recorded. The clock and the environment variables belong to the whole process, and drives
// are scanned in the burner's constructor, so both are set up before a burner is built.
struct Call {
    unsigned int code;
    int64_t a;
    bool mainThread;
};

struct Calls {
    std::vector<Call> list;
    static void callback(unsigned int code, int64_t a, int64_t, void* user)
    {
        // The thread is noted while the callback runs, so a test can check afterwards that a call
        // came on the main thread.
        static_cast<Calls*>(user)->list.push_back({code, a, OVIsMainThread()});
    }
    // Looks at the last call only. A callback arriving after FINISHED would turn this false again,
    // so it also holds the burner to reporting nothing later.
    bool finished() const { return !list.empty() && list.back().code == DISCORA_FINISHED; }
};

// Runs the main loop and the manual clock until done(), as long as the
// burner's threads and the programs they started keep working.
bool pump(const std::function<bool()>& done)
{
    // Each round delivers waiting events and then moves the clock by 200 ms, the poll interval of
    // a running job, so a job gets about one poll per round. The idle interval of 2 s takes ten
    // rounds.
    return zido::test::waitOnWorkers(done, zido::test::kProgramStall, [] {
        QCoreApplication::processEvents();
        OVClock::advanceMs(200);
    });
}

// Declared ahead of the burner in each test, so the burner and its timer are destroyed before the
// clock runs by itself again.
struct ManualClock {
    ManualClock() { OVClock::setManual(true); }
    ~ManualClock() { OVClock::setManual(false); }
};

// Must exist before the burner is constructed, because the variable is read during the scan there.
struct ExtraDrives {
    explicit ExtraDrives(const std::string& value) { ::setenv("ZIDORAZI_BURN_EXTRA_DRIVES", value.c_str(), 1); }
    ~ExtraDrives() { ::unsetenv("ZIDORAZI_BURN_EXTRA_DRIVES"); }
};


// The pseudo drive for path, selected; its index.
int selectPseudo(CDiscora& burner, const std::string& path)
{
    // Searched by name, not by a fixed index, because real drives of the machine may be listed
    // too. A pseudo drive shows as its name with the file path in parentheses. A drive that is
    // found but cannot be selected gives -1 as well.
    const std::string name = "stdio file(" + path + ")";
    for (int i = 0; i < burner.getDevicesCount(); ++i)
        if (name == burner.getDeviceName(i))
            return burner.setDevice(i) == 0 ? i : -1;
    return -1;
}

} // namespace

TEST(Discora, PseudoDrivesNamesAndSelection)
{
    const std::string folder = zido::test::makeTempFolder("drives");
    zido::test::writeFile(folder + "/a.iso", "");
    zido::test::writeFile(folder + "/b.iso", "");
    ExtraDrives extra("stdio:" + folder + "/a.iso;stdio:" + folder + "/b.iso");
    ManualClock clock;
    CDiscora burner;
    const int n = burner.getDevicesCount();
    // The pseudo drives are appended after the real ones in the order of the variable, so the
    // checks count from the end: a.iso is n - 2 and b.iso is n - 1 on a machine with or without a
    // drive.
    ASSERT_GE(n, 2);
    EXPECT_EQ(std::string(burner.getDeviceName(n - 2)), "stdio file(" + folder + "/a.iso)");
    EXPECT_EQ(std::string(burner.getDeviceName(n - 1)), "stdio file(" + folder + "/b.iso)");
    EXPECT_EQ(burner.getDeviceName(n), nullptr);
    EXPECT_EQ(burner.getDeviceName(-1), nullptr);
    EXPECT_EQ(burner.getSelectedDeviceIndex(), -1);
    EXPECT_EQ(burner.setDevice(n), -1);
    EXPECT_EQ(burner.setDevice(-1), -1);
    ASSERT_EQ(burner.setDevice(n - 1), 0);
    EXPECT_EQ(burner.getSelectedDeviceIndex(), n - 1);
    EXPECT_EQ(burner.setDevice(n - 1), -1); // already selected: kept
    EXPECT_EQ(burner.getSelectedDeviceIndex(), n - 1);

    // An empty stdio file is a blank medium.
    CDiscoraDiscInf* disc = burner.getDisciInf();
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(disc->isBlank());
    EXPECT_STREQ(disc->getDiscType(), "stdio file");
    EXPECT_GT(disc->getDiscFreeSize(), 0);
    EXPECT_TRUE(burner.canWriteDisc("stdio file"));
    // The name is compared with the profile of the medium in the drive, here "stdio file", so
    // another valid profile name is refused.
    EXPECT_FALSE(burner.canWriteDisc("DVD+RW"));

    // The drive procedure hears of the medium once, not at every poll.
    Calls status;
    burner.setListeningDeviceCallback(&Calls::callback, &status);
    pump([&] { return !status.list.empty(); });
    // Thirty steps of 2000 ms are a minute of idle polling. The medium stays the same, so the list
    // must still hold the single call from before.
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents();
        OVClock::advanceMs(2000);
    }
    ASSERT_EQ(status.list.size(), 1u);
    EXPECT_EQ(status.list[0].code, DISCORA_STARTED);
    EXPECT_TRUE(status.list[0].mainThread);

    // The limit tested here is the one for refusing a name, 1024 bytes. A name between
    // kMaxDiscNameBytes and that is cut but still accepted, which is why 1023 bytes give true.
    EXPECT_TRUE(burner.setVolumeName(std::string(1023, 'v').c_str()));
    EXPECT_FALSE(burner.setVolumeName(std::string(1024, 'w').c_str()));
    // 3 is ISO 9660 and Joliet together: a mask, not a single type, so it has no name. 4 is UDF
    // alone.
    EXPECT_STREQ(CDiscora::GetFileSystemName(3), "Unknown");
    EXPECT_STREQ(CDiscora::GetFileSystemName(4), "UDF");
    // Null clears the error, after which getErroInf gives null and not an empty text.
    burner.setErroInf(nullptr);
    EXPECT_EQ(burner.getErroInf(), nullptr);
}

// A folder's content goes in too; one whose listing fails half way adds
// nothing (a partial folder would make a partial disc) and is logged, never
// an exception out of the burner.
TEST(Discora, BurnsAFolderTreeIntoAPseudoDrive)
{
    zido::test::LogCapture log;
    const std::string folder = zido::test::makeTempFolder("burn");
    std::filesystem::create_directories(folder + "/content/sub");
    zido::test::writeFile(folder + "/content/sub/inner.txt", "inner");
    zido::test::writeFile(folder + "/content/c.txt", "c");
    std::filesystem::create_directories(folder + "/broken");
    zido::test::writeFile(folder + "/broken/b.txt", "b");
    std::filesystem::create_directories(folder + "/tree/sub");
    zido::test::writeFile(folder + "/tree/sub/notes.txt", "notes");
    // 3 MiB are 768 pieces of 4096 bytes, and each starts with its number modulo 256. Pieces lost
    // or swapped on the way would show in the comparison, which a file of equal bytes would not
    // reveal.
    std::string big(3 << 20, 'b');
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>(i / 4096);
    zido::test::writeFile(folder + "/tree/big.bin", big);
    zido::test::writeFile(folder + "/loose.txt", "loose");
    const std::string disc = folder + "/disc.iso";
    ExtraDrives extra("stdio:" + disc);
    ManualClock clock;
    CDiscora burner;
    ASSERT_GE(selectPseudo(burner, disc), 0);
    Calls calls;
    burner.setBurnCallback(&Calls::callback, &calls);
    burner.setVolumeName("My Disc");
    // A folder added with addBurnFile keeps its own name on the disc, as in "tree/big.bin".
    // addBurnFolderContent below puts the entries themselves at the root, as in "c.txt" and
    // "sub/inner.txt".
    burner.addBurnFile((folder + "/tree").c_str(), 0);
    burner.addBurnFile((folder + "/loose.txt").c_str(), 0);
    burner.addBurnFile((folder + "/missing").c_str(), 0); // logged and left out
    burner.addBurnFolderContent((folder + "/content").c_str());
    {
        // The failure is limited to this block, so it is over before the burn starts.
        zido::test::FailingListing failing(folder + "/broken");
        burner.addBurnFolderContent((folder + "/broken").c_str());
    }
    EXPECT_TRUE(log.contains("Burn folder " + folder + "/broken could not be listed: Input/output error")) << log.all();
    ASSERT_EQ(burner.startBurn(OV_BURN_FS_ISO9660 | OV_BURN_FS_UDF), 0);
    ASSERT_TRUE(pump([&] { return calls.finished(); }));
    EXPECT_EQ(calls.list.back().a, 1) << (burner.getErroInf() ? burner.getErroInf() : "");
    // Starts below 0 so that a first progress of 0 passes. From there the percent may repeat but
    // not fall, and it has to arrive at 100.
    int last = -1;
    for (const Call& call : calls.list) {
        EXPECT_TRUE(call.mainThread);
        if (call.code == DISCORA_PROGRESS) {
            EXPECT_GE(call.a, last);
            last = static_cast<int>(call.a);
        }
    }
    EXPECT_EQ(last, 100);
    const auto files = dvdfix::extractImage(disc, true);
    EXPECT_EQ(files.at("tree/big.bin"), big);
    EXPECT_EQ(files.at("tree/sub/notes.txt"), "notes");
    EXPECT_EQ(files.at("loose.txt"), "loose");
    // The missing path and the folder that could not be listed leave no trace on the disc, yet
    // neither of them stops the burn.
    EXPECT_EQ(files.count("missing"), 0u);
    EXPECT_EQ(files.at("c.txt"), "c");
    EXPECT_EQ(files.at("sub/inner.txt"), "inner");
    EXPECT_EQ(files.count("b.txt"), 0u);
}

TEST(Discora, DvdTreeBurnedWithUdfIsReadByLibdvdread)
{
    const std::string dvd = dvdfix::authoredDvd();
    ASSERT_FALSE(dvd.empty());
    const std::string folder = zido::test::makeTempFolder("dvdburn");
    const std::string withUdf = folder + "/udf.iso", without = folder + "/plain.iso";
    ExtraDrives extra("stdio:" + withUdf + ";stdio:" + without);
    ManualClock clock;
    // Mask 5 is ISO 9660 with UDF, mask 1 is ISO 9660 alone. Each round builds its own burner,
    // whose destructor lets the drive go before the image files are read below.
    for (const auto& [path, mask] : {std::pair{withUdf, 5u}, std::pair{without, 1u}}) {
        CDiscora burner;
        ASSERT_GE(selectPseudo(burner, path), 0);
        Calls calls;
        burner.setBurnCallback(&Calls::callback, &calls);
        burner.setVolumeName("MY_DVD");
        burner.addBurnFile((dvd + "/VIDEO_TS").c_str(), 0);
        burner.addBurnFile((dvd + "/AUDIO_TS").c_str(), 0);
        ASSERT_EQ(burner.startBurn(mask), 0);
        ASSERT_TRUE(pump([&] { return calls.finished(); }));
        ASSERT_EQ(calls.list.back().a, 1);
    }
    const dvdfix::DvdInfo info = dvdfix::readDvd(withUdf);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.titles, 2);
    // UDF's volume structure descriptor only where it was asked for.
    EXPECT_NE(zido::test::readFile(withUdf).substr(16 * 2048, 8 * 2048).find("NSR02"), std::string::npos);
    // The window begins at sector 16, byte 32768, where the volume descriptors start, and covers
    // eight sectors of 2048 bytes. "NSR02" is the mark that a UDF reader looks for there.
    EXPECT_EQ(zido::test::readFile(without).substr(16 * 2048, 8 * 2048).find("NSR02"), std::string::npos);
    // The plain image must still hold the tree; extractImage is asked for names in lower case,
    // although the folder added was VIDEO_TS.
    EXPECT_EQ(dvdfix::extractImage(without, true).count("video_ts/video_ts.ifo"), 1u);
}

TEST(Discora, IsoVolumeLabelHoldsOnlyDCharacters)
{
    const struct {
        const char* name;
        const char* label;
    } cases[] = {
        {"My DVD", "MY_DVD"},
        {"Sommerferien in \u00d6sterreich 2026", "SOMMERFERIEN_IN_OSTERREICH_2026"},
        {"Cr\u00e8me br\u00fbl\u00e9e", "CREME_BRULEE"},
        {"Stra\u00dfe", "STRA_E"},
        {"\u590f\u4f11\u307f 2026", "2026"},
        {"\u590f\u4f11\u307f", "DVD"},
        {"  --a..b--  ", "A_B"},
        {"", "DVD"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDiscora::IsoVolumeLabel(c.name), c.label) << c.name;
}

// Read back by outside readers: isoinfo shows the ISO 9660 label, blkid the
// UDF one.
TEST(Discora, BurnedDiscHasTheIsoLabelInDCharactersAndTheUdfLabelAsTyped)
{
    const std::string folder = zido::test::makeTempFolder("label");
    std::filesystem::create_directories(folder + "/PHOTOS");
    zido::test::writeFile(folder + "/PHOTOS/notes.txt", "notes");
    // /usr/sbin is often not on an ordinary user's path, so the full path is tried before the bare
    // name.
    const std::string blkid = std::filesystem::exists("/usr/sbin/blkid") ? "/usr/sbin/blkid" : "blkid";
    const struct {
        const char* name; // at most 32 bytes, as the wizard lets through
        const char* isoLabel;
    } cases[] = {
        {"Sommerferien in \u00d6sterreich 2026", "SOMMERFERIEN_IN_OSTERREICH_2026"},
        {"\u590f\u4f11\u307f 2026", "2026"},
        {"MY_DVD", "MY_DVD"},
    };
    ManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(std::strlen(c.name), size_t(CDiscora::kMaxDiscNameBytes));
        const std::string disc = folder + "/disc.iso";
        // All cases share one path. Emptying the file makes it a blank medium again before the
        // next burner scans it.
        zido::test::writeFile(disc, "");
        ExtraDrives extra("stdio:" + disc);
        CDiscora burner;
        ASSERT_GE(selectPseudo(burner, disc), 0);
        Calls calls;
        burner.setBurnCallback(&Calls::callback, &calls);
        burner.setVolumeName(c.name);
        burner.addBurnFile((folder + "/PHOTOS").c_str(), 0);
        ASSERT_EQ(burner.startBurn(OV_BURN_FS_ISO9660 | OV_BURN_FS_UDF), 0);
        ASSERT_TRUE(pump([&] { return calls.finished(); }));
        ASSERT_EQ(calls.list.back().a, 1) << (burner.getErroInf() ? burner.getErroInf() : "");
        const std::string description = dvdfix::runProgram("isoinfo", {"-d", "-i", disc});
        EXPECT_NE(description.find(std::string("Volume id: ") + c.isoLabel + "\n"), std::string::npos) << description;
        // With -p blkid probes the file itself and not its cache. It ends its answer with a
        // newline, hence the one added to the expected name.
        EXPECT_EQ(dvdfix::runProgram(blkid.c_str(), {"-p", "-o", "value", "-s", "LABEL", disc}),
                  std::string(c.name) + "\n");
        EXPECT_EQ(dvdfix::extractImage(disc, true).at("photos/notes.txt"), "notes");
    }
}

TEST(Discora, FailuresEndInFinishedWithZero)
{
    zido::test::LogCapture log;
    const std::string folder = zido::test::makeTempFolder("fail");
    zido::test::writeFile(folder + "/a.txt", "a");
    zido::test::writeFile(folder + "/file", "not a folder");
    const std::string good = folder + "/good.iso";
    // The second address lies below a regular file, so the path can never be opened.
    ExtraDrives extra("stdio:" + good + ";stdio:" + folder + "/file/disc.iso");
    ManualClock clock;
    {
        // No medium snapshot: -1 with the log line.
        CDiscora burner;
        // With no drive selected startBurn answers -1 at once; the reason is checked in the log.
        EXPECT_EQ(burner.startBurn(5), -1);
        EXPECT_TRUE(log.contains("There`s no available Disc"));
        // A drive whose folder is a regular file cannot be used.
        const int bad = burner.getDevicesCount() - 1;
        // It is left open where the bad path is noticed. If the drive can still be selected, a
        // burn that starts must end with 0 and an error text; if it cannot, there is no snapshot
        // and startBurn gives -1.
        if (burner.setDevice(bad) == 0) {
            Calls calls;
            burner.setBurnCallback(&Calls::callback, &calls);
            burner.addBurnFile((folder + "/a.txt").c_str(), 0);
            if (burner.startBurn(5) == 0) {
                ASSERT_TRUE(pump([&] { return calls.finished(); }));
                EXPECT_EQ(calls.list.back().a, 0);
                EXPECT_NE(burner.getErroInf(), nullptr);
            }
        } else {
            EXPECT_EQ(burner.getDisciInf(), nullptr);
            EXPECT_EQ(burner.startBurn(5), -1);
        }
    }
    {
        // The image program fails.
        const std::string fake = zido::test::makeTempFolder("bin") + "/genisoimage";
        // Fails for any arguments, so the call that asks for the image's size fails as well as one
        // that would write the image.
        zido::test::writeFile(fake, "#!/bin/sh\necho 'broken' >&2\nexit 1\n");
        ::chmod(fake.c_str(), 0755);
        ::setenv("ZIDORAZI_GENISOIMAGE", fake.c_str(), 1);
        CDiscora burner;
        ASSERT_GE(selectPseudo(burner, good), 0);
        Calls calls;
        burner.setBurnCallback(&Calls::callback, &calls);
        burner.addBurnFile((folder + "/a.txt").c_str(), 0);
        // The return value is 0 even so: this failure is told through the burn callback, as
        // FINISHED with 0.
        EXPECT_EQ(burner.startBurn(5), 0);
        ASSERT_TRUE(pump([&] { return calls.finished(); }));
        ::unsetenv("ZIDORAZI_GENISOIMAGE");
        EXPECT_EQ(calls.list.back().a, 0);
        EXPECT_NE(burner.getErroInf(), nullptr);
    }
}

TEST(Discora, StopBurnMidwayEndsTheImageProgram)
{
    const std::string folder = zido::test::makeTempFolder("stop");
    std::filesystem::create_directories(folder + "/tree");
    // 64 MiB are at least 1024 reads of 64 KiB, and the script sleeps 0.05 s after each. The image
    // would take over 51 seconds, which leaves ample time to stop it midway.
    std::string data(64 << 20, 'x');
    zido::test::writeFile(folder + "/tree/data.bin", data);
    // A slow image program: the real one behind a throttle that ends at the
    // end of its input (dd says "0+0 records in" there).
    const std::string fake = zido::test::makeTempFolder("bin") + "/genisoimage";
    // Size requests go straight to the real program. For the image, dd writes its data to
    // descriptor 3, which is the script's own output, while its report on stderr is caught in s.
    // The script's process id is stored so that the test can look for its group later.
    zido::test::writeFile(fake, "#!/bin/sh\ncase \"$*\" in *-print-size*) exec genisoimage \"$@\";; esac\n"
                                "echo $$ > \"" + folder + "/pid\"\n"
                                "genisoimage \"$@\" | { while s=$(dd bs=65536 count=1 2>&1 >&3); do\n"
                                "  case \"$s\" in 0+0*) break;; esac; sleep 0.05; done; } 3>&1\n");
    ::chmod(fake.c_str(), 0755);
    ::setenv("ZIDORAZI_GENISOIMAGE", fake.c_str(), 1);
    const std::string disc = folder + "/disc.iso";
    ExtraDrives extra("stdio:" + disc);
    ManualClock clock;
    CDiscora burner;
    ASSERT_GE(selectPseudo(burner, disc), 0);
    Calls calls;
    burner.setBurnCallback(&Calls::callback, &calls);
    burner.addBurnFile((folder + "/tree").c_str(), 0);
    ASSERT_EQ(burner.startBurn(5), 0);
    // Progress, or an end that comes first: then its cause is the failure.
    ASSERT_TRUE(pump([&] {
        if (calls.finished())
            return true;
        // A progress of 0 is not enough: the stop should come when part of the image has been
        // written.
        for (const Call& c : calls.list)
            if (c.code == DISCORA_PROGRESS && c.a > 0)
                return true;
        return false;
    }));
    ASSERT_FALSE(calls.finished()) << "ended before any progress: "
                                   << (burner.getErroInf() ? burner.getErroInf() : "no cause");
    burner.stopBurn();
    ASSERT_TRUE(pump([&] { return calls.finished(); }));
    ::unsetenv("ZIDORAZI_GENISOIMAGE");
    // A burn that was stopped is reported as a failure, not as an end of its own kind.
    EXPECT_EQ(calls.list.back().a, 0);
    EXPECT_FALSE(burner.isBusy());
    // The image program's whole group ended with it, throttle included.
    const pid_t group = std::atoi(zido::test::readFile(folder + "/pid").c_str());
    // An unreadable pid file would give 0, and kill would then ask about the test's own process
    // group, which exists. A negative id addresses the whole group, and signal 0 only asks whether
    // any member is left.
    ASSERT_GT(group, 0);
    // Killed members are reaped by init a moment later.
    EXPECT_TRUE(zido::test::waitOnWorkers([&] { return ::kill(-group, 0) != 0; }));
}

// A stop or the end of the burner that comes before the image program has
// started still ends the burn: the drive is let go, nothing hangs.
TEST(Discora, StopOrEndRightAfterTheStartLetsTheDriveGo)
{
    const std::string folder = zido::test::makeTempFolder("early");
    zido::test::writeFile(folder + "/loose.txt", "loose");
    const std::string fake = folder + "/genisoimage";
    // Answers a size of 100 when -print-size is the first argument, otherwise sleeps without
    // writing a byte. Within that minute only a stop can end the burn.
    zido::test::writeFile(fake, "#!/bin/sh\n[ \"$1\" = -print-size ] && { echo 100; exit 0; }\nexec sleep 60\n");
    ::chmod(fake.c_str(), 0755);
    ::setenv("ZIDORAZI_GENISOIMAGE", fake.c_str(), 1);
    const std::string disc = folder + "/disc.iso";
    ExtraDrives extra("stdio:" + disc);
    ManualClock clock;
    // The stop races with the thread that starts the image program, so it is tried several times.
    // Even rounds call stopBurn, odd rounds leave the stopping to the destructor.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        zido::test::writeFile(disc, "");
        CDiscora burner;
        ASSERT_GE(selectPseudo(burner, disc), 0);
        Calls calls;
        burner.setBurnCallback(&Calls::callback, &calls);
        burner.addBurnFile((folder + "/loose.txt").c_str(), 0);
        ASSERT_EQ(burner.startBurn(OV_BURN_FS_ISO9660), 0);
        if (i % 2 == 1)
            continue; // the destructor stops it
        burner.stopBurn();
        ASSERT_TRUE(pump([&] { return calls.finished(); }));
        EXPECT_EQ(calls.list.back().a, 0);
        EXPECT_FALSE(burner.isBusy());
    }
    ::unsetenv("ZIDORAZI_GENISOIMAGE");
}

namespace {

// A drive that plays back a script.
class ScriptedBackend : public IDiscoraBackend {
public:
    std::vector<DiscoraProgress> steps; // one per progress() call, then Idle
    // Returned by wroteWell; false plays a burn that runs through its steps and still ends as
    // failed.
    bool wellWritten = true;
    // Handed out once by takeErrors, then empty, as with the libburn backend.
    std::string errors;
    DiscoraMedium state;
    // Takes effect in progress once the steps are used up. That happens after an erase and after a
    // burn alike, since progress does not look at which of them ran.
    bool blankAfterErase = true;

    // Scans and starts the library refuses as busy before taking one (-1: all).
    int busyScans = 0, busyStarts = 0, busyErases = 0;
    // Counts the refused calls and the one taken. With -1 both stay at 0, because the check for a
    // negative value comes before the increment.
    int scans = 0, starts = 0;
    // Atomic because the burner repeats an erase on its own thread while the test reads the count.
    std::atomic<int> erases{0}; // erase starts asked for, refused ones too

    DiscoraStart scan(std::vector<DiscoraDrive>* drives, std::string* error) override
    {
        *drives = {};
        // With busyScans at 2, the first call (1 <= 2) and the second (2 <= 2) are refused and the
        // third finds the drive, which leaves scans at 3. A refused scan lists no drives.
        if (busyScans < 0 || ++scans <= busyScans) {
            *error = "A drive operation is still going on (want to scan)";
            return DiscoraStart::Busy;
        }
        *drives = {{"scripted:0", "Scripted Drive", "SD-1"}};
        return DiscoraStart::Started;
    }
    bool grab(const std::string&, bool) override { return true; }
    void release() override {}
    DiscoraMedium medium() override { return state; }
    bool canWrite(const std::string& profile) override { return profile == state.profile; }
    // Refuses the disc, keeping the descriptor it was given open.
    bool refusePrepare = false;
    // Stays -1 unless prepareBurn refused a disc; the test uses it to see whether the descriptor
    // is still open.
    int keptFd = -1;

    bool prepareBurn(int fd, int64_t, int, std::string* error) override
    {
        if (refusePrepare) {
            keptFd = fd;
            *error = "the medium cannot be written";
            return false;
        }
        m_fd = fd;
        return true;
    }
    DiscoraStart startBurn(std::string* error) override
    {
        if (busyStarts < 0 || ++starts <= busyStarts) {
            *error = "A drive operation is still going on";
            return DiscoraStart::Busy;
        }
        // Takes the image's bytes as a drive would.
        m_reader = std::thread([fd = m_fd] {
            char buffer[65536];
            // Reads until the writing end is closed or an error comes. Without a reader the image
            // program would block once the pipe is full, and the burn would not end.
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::close(fd);
        });
        // The reading thread now owns the descriptor and closes it; resetting the field keeps
        // dropBurn from closing it a second time.
        m_fd = -1;
        m_at = 0;
        return DiscoraStart::Started;
    }
    // Has something to close only between prepareBurn and a start that was taken, so it can be
    // called repeatedly, as the destructor does.
    void dropBurn() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    DiscoraStart startErase(std::string* error) override
    {
        // Counted before the decision, so refused tries are included even when every one is
        // refused.
        const int n = ++erases;
        if (busyErases < 0 || n <= busyErases) {
            *error = "A drive operation is still going on (want to erase)";
            return DiscoraStart::Busy;
        }
        m_at = 0;
        return DiscoraStart::Started;
    }
    DiscoraProgress progress() override
    {
        if (m_at < steps.size())
            return steps[m_at++];
        // Idle is reported only after the whole image has been read and its descriptor closed.
        // Until then this call blocks the one who polls.
        if (m_reader.joinable())
            m_reader.join();
        if (blankAfterErase)
            state.blank = true;
        return {};
    }
    bool wroteWell() override { return wellWritten; }
    void cancel() override {}
    std::string takeErrors() override
    {
        std::string e;
        e.swap(errors);
        return e;
    }
    ~ScriptedBackend() override
    {
        // A thread still joinable when its object is destroyed would end the whole program, so it
        // is joined first.
        if (m_reader.joinable())
            m_reader.join();
        dropBurn();
    }

private:
    size_t m_at = 0;
    // -1 unless a burn is prepared and not yet started.
    int m_fd = -1;
    std::thread m_reader;
};

DiscoraProgress writing(int percent)
{
    return {DiscoraPhase::Writing, percent};
}

} // namespace

TEST(Discora, ScriptedProgressAndEnds)
{
    zido::test::LogCapture log;
    const std::string folder = zido::test::makeTempFolder("scripted");
    zido::test::writeFile(folder + "/a.txt", "a");
    ManualClock clock;
    struct Case {
        const char* name;
        std::vector<DiscoraProgress> steps;
        bool well;
        std::string errors;
        std::vector<std::pair<unsigned, int64_t>> expected;
    };
    // STARTED is expected only together with a progress of exactly 0, so "FromFive" has none.
    // Steps with percent -1, such as Preparing and ClosingSession, produce no call. A successful
    // end is preceded by 100 even if the last step was 76; a failed one stops at the percent it
    // had reached.
    const Case cases[] = {
        {"FromZero",
         {{DiscoraPhase::Preparing, -1}, writing(0), writing(10), writing(100), {DiscoraPhase::ClosingSession, -1}},
         true,
         "",
         {{1000, 0}, {1001, 0}, {1001, 10}, {1001, 100}, {1002, 1}}},
        {"FromFive", {writing(5), writing(60), writing(100)}, true, "", {{1001, 5}, {1001, 60}, {1001, 100}, {1002, 1}}},
        // The drive went idle between two polls: the bar is still filled before the end.
        {"IdleBefore100", {writing(0), writing(76)}, true, "", {{1000, 0}, {1001, 0}, {1001, 76}, {1001, 100}, {1002, 1}}},
        {"Error", {writing(0), writing(40)}, false, "write error on the medium", {{1000, 0}, {1001, 0}, {1001, 40}, {1002, 0}}},
    };
    for (const Case& c : cases) {
        auto backend = std::make_unique<ScriptedBackend>();
        backend->state.present = true;
        backend->state.blank = true;
        backend->state.profile = "DVD-R sequential recording";
        backend->state.freeBytes = 4700000000LL;
        // One 1x step is 1385 kB/s: 5540 / 1385 is 4 and 11080 / 1385 is 8, which gives bits 4 and
        // 8 in the checks below.
        backend->state.speedsKBs = {5540, 11080};
        backend->state.writeSpeedKBs = 11080;
        backend->steps = c.steps;
        backend->wellWritten = c.well;
        backend->errors = c.errors;
        CDiscora burner(std::move(backend));
        ASSERT_EQ(burner.setDevice(0), 0) << c.name;
        EXPECT_TRUE(burner.canWriteDisc("DVD-R sequential recording"));
        EXPECT_EQ(burner.getSupportDVDBurnSpeedCount(), 2);
        EXPECT_EQ(burner.getSupportDVDBurnSpeed(0), 1u << 4);
        EXPECT_EQ(burner.getSupportDVDBurnSpeed(1), 1u << 8);
        // An index past the list gives 0, which is no speed, as no bit is set.
        EXPECT_EQ(burner.getSupportDVDBurnSpeed(2), 0u);
        EXPECT_EQ(burner.getCurrentDVDBurnSpeed(), 1u << 8);
        // 2x is not among the speeds the drive offers for this medium, so it is refused; 4x is
        // offered and accepted.
        EXPECT_FALSE(burner.setCurrentDVDBurnSpeed(1u << 2));
        EXPECT_TRUE(burner.setCurrentDVDBurnSpeed(1u << 4));
        Calls calls;
        burner.setBurnCallback(&Calls::callback, &calls);
        burner.addBurnFile((folder + "/a.txt").c_str(), 0);
        ASSERT_EQ(burner.startBurn(5), 0) << c.name;
        ASSERT_TRUE(pump([&] { return calls.finished(); })) << c.name;
        // The whole sequence is compared, so a repeated, missing or reordered call fails the case
        // too.
        std::vector<std::pair<unsigned, int64_t>> got;
        for (const Call& call : calls.list)
            got.emplace_back(call.code, call.a);
        EXPECT_EQ(got, c.expected) << c.name;
        if (!c.well) {
            ASSERT_NE(burner.getErroInf(), nullptr);
            // The backend's text has to come through takeErrors into the burner's own error text.
            EXPECT_NE(std::string(burner.getErroInf()).find("write error on the medium"), std::string::npos);
            EXPECT_TRUE(log.contains("Failed to Burn the DVD. Error info:", "error"));
        } else {
            EXPECT_TRUE(log.contains("*************** Burn DISC: Success ***************"));
        }
    }
    EXPECT_TRUE(log.contains("Burn Disc:The Type of Disc is DVD-R sequential recording."));
    EXPECT_TRUE(log.contains("*************** Burn DISC: Start ***************"));
}

TEST(Discora, ScriptedQuickErase)
{
    ManualClock clock;
    auto backend = std::make_unique<ScriptedBackend>();
    backend->state.present = true;
    backend->state.erasable = true;
    backend->state.profile = "DVD-RW sequential recording";
    // One step per poll: Preparing gives no call, and the 0 that follows is what brings out
    // STARTED.
    backend->steps = {{DiscoraPhase::Preparing, -1}, {DiscoraPhase::Erasing, 0}, {DiscoraPhase::Erasing, 50},
                      {DiscoraPhase::Erasing, 100}};
    CDiscora burner(std::move(backend));
    ASSERT_EQ(burner.setDevice(0), 0);
    Calls calls;
    burner.setEraseCallback(&Calls::callback, &calls);
    ASSERT_EQ(burner.startErase(), 0);
    ASSERT_TRUE(pump([&] { return calls.finished(); }));
    std::vector<std::pair<unsigned, int64_t>> got;
    for (const Call& call : calls.list)
        got.emplace_back(call.code, call.a);
    EXPECT_EQ(got, (std::vector<std::pair<unsigned, int64_t>>{{1000, 0}, {1001, 0}, {1001, 50}, {1001, 100}, {1002, 1}}));
    // The medium was not blank at first. The script sets it blank when its steps run out, so this
    // holds only if the burner asked for the medium again after the erase.
    ASSERT_NE(burner.getDisciInf(), nullptr);
    EXPECT_TRUE(burner.getDisciInf()->isBlank());
}

// The library refuses a scan or a start while a worker of an earlier job is
// still ending: tried again for a bounded time, then reported with its text.
TEST(Discora, BusyScansAndStartsAreTriedAgainForABoundedTime)
{
    zido::test::LogCapture log;
    const std::string folder = zido::test::makeTempFolder("busy");
    zido::test::writeFile(folder + "/a.txt", "a");
    ManualClock clock;
    // The counts say how many calls are refused before one is taken; -1 refuses them all.
    struct Case {
        const char* name;
        int busyScans, busyStarts;
        int drives;  // found by the scan
        int outcome; // FINISHED's a; -1: nothing to burn on
    };
    const Case cases[] = {
        {"ScanRefusedTwice", 2, 0, 1, 1},
        {"StartRefusedTwice", 0, 2, 1, 1},
        {"ScanRefusedForEver", -1, 0, 0, -1},
        {"StartRefusedForEver", 0, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<ScriptedBackend>();
        // The burner takes ownership below; this plain pointer is good for as long as the burner
        // lives.
        ScriptedBackend* backend = owned.get();
        backend->state.present = true;
        backend->state.blank = true;
        backend->state.profile = "DVD-R sequential recording";
        backend->steps = {writing(0), writing(100)};
        backend->busyScans = c.busyScans;
        backend->busyStarts = c.busyStarts;
        // Measured with the real clock: the waits between tries take real time in the constructor
        // and in startBurn, whatever the manual clock shows.
        auto start = std::chrono::steady_clock::now();
        CDiscora burner(std::move(owned));
        const auto scanTook = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(burner.getDevicesCount(), c.drives);
        if (c.busyScans < 0) {
            // The lower bound shows that the scan was really repeated for a while and not given up
            // after the first refusal.
            EXPECT_GE(scanTook, 2s);
            EXPECT_LT(scanTook, 30s); // bounded: a hang, not a slow machine, fails it
            EXPECT_TRUE(log.contains("the drives could not be scanned: A drive operation is still going on"));
            continue;
        }
        // The refused scans plus the one that was taken, and none after it.
        EXPECT_EQ(backend->scans, c.busyScans + 1);
        ASSERT_EQ(burner.setDevice(0), 0);
        Calls calls;
        burner.setBurnCallback(&Calls::callback, &calls);
        burner.addBurnFile((folder + "/a.txt").c_str(), 0);
        start = std::chrono::steady_clock::now();
        // Returns 0 even when every start is refused. The call itself lasts through the retries,
        // as startTook shows, and the failure then comes through the callback.
        ASSERT_EQ(burner.startBurn(OV_BURN_FS_ISO9660), 0);
        const auto startTook = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(pump([&] { return calls.finished(); }));
        EXPECT_EQ(calls.list.back().a, c.outcome);
        if (c.busyStarts < 0) {
            EXPECT_GE(startTook, 2s);
            EXPECT_LT(startTook, 30s);
            ASSERT_NE(burner.getErroInf(), nullptr);
            EXPECT_NE(std::string(burner.getErroInf()).find("A drive operation is still going on"), std::string::npos)
                << burner.getErroInf();
        } else {
            EXPECT_EQ(backend->starts, c.busyStarts + 1);
        }
        EXPECT_FALSE(burner.isBusy());
    }
}

// An erase the library refuses as busy is asked for again on a thread of the
// burner's own: the caller's (main) thread gets the answer at once and can
// take the burner's lock while the drive is still asked; the end, a start or a
// failure, comes as the erase callback on the main thread.
TEST(Discora, ABusyDriveIsAskedAgainForAnEraseWithoutTheCallerWaiting)
{
    ManualClock clock;
    struct Case {
        const char* name;
        int busyErases; // -1: for ever
        int64_t outcome;
    };
    const Case cases[] = {
        {"refused twice, then erased", 2, 1},
        {"refused for ever", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<ScriptedBackend>();
        ScriptedBackend* backend = owned.get();
        backend->state.present = true;
        backend->state.erasable = true;
        backend->state.profile = "DVD-RW sequential recording";
        backend->steps = {{DiscoraPhase::Erasing, 0}, {DiscoraPhase::Erasing, 100}};
        backend->busyErases = c.busyErases;
        CDiscora burner(std::move(owned));
        ASSERT_EQ(burner.setDevice(0), 0);
        Calls calls;
        burner.setEraseCallback(&Calls::callback, &calls);
        ASSERT_EQ(burner.startErase(), 0);
        // Taken between two tries, not after the last one.
        EXPECT_TRUE(burner.isBusy());
        // A snapshot of the count at a moment when isBusy has just obtained the burner's lock. In
        // the endless case the count must grow beyond it, which shows that the lock could be had
        // while tries were still going on.
        const int askedBeforeTheLock = backend->erases;
        // The first erase has not started in the drive yet, but it already counts as under way.
        EXPECT_EQ(burner.startErase(), -1); // one at a time
        ASSERT_TRUE(pump([&] { return calls.finished(); }));
        EXPECT_EQ(calls.list.back().a, c.outcome);
        for (const Call& call : calls.list)
            EXPECT_TRUE(call.mainThread);
        EXPECT_FALSE(burner.isBusy());
        if (c.busyErases < 0) {
            EXPECT_GT(backend->erases, askedBeforeTheLock);
            ASSERT_NE(burner.getErroInf(), nullptr);
            EXPECT_NE(std::string(burner.getErroInf()).find("A drive operation is still going on"), std::string::npos)
                << burner.getErroInf();
        } else {
            // The refused tries plus the one that was taken; asking again after that would erase
            // twice.
            EXPECT_EQ(backend->erases, c.busyErases + 1);
        }
    }
    // Nothing to erase with.
    CDiscora none(std::make_unique<ScriptedBackend>());
    // No drive is selected, so the answer is -1 at once, with a reason set, and no callback is
    // involved.
    EXPECT_EQ(none.startErase(), -1);
    EXPECT_NE(none.getErroInf(), nullptr);
}

// The image's descriptor belongs to the backend once handed over, also when it
// refuses the disc: the burner never closes it again (a second close could
// hit a descriptor another thread has opened meanwhile).
TEST(Discora, ARefusedDiscLeavesTheImageDescriptorToTheBackend)
{
    const std::string folder = zido::test::makeTempFolder("refused");
    zido::test::writeFile(folder + "/a.txt", "a");
    ManualClock clock;
    auto owned = std::make_unique<ScriptedBackend>();
    ScriptedBackend* backend = owned.get();
    backend->state.present = true;
    backend->state.blank = true;
    backend->state.profile = "DVD-R sequential recording";
    backend->refusePrepare = true;
    CDiscora burner(std::move(owned));
    ASSERT_EQ(burner.setDevice(0), 0);
    Calls calls;
    burner.setBurnCallback(&Calls::callback, &calls);
    burner.addBurnFile((folder + "/a.txt").c_str(), 0);
    // The refusal happens while the image is handed to the drive, and it too is told through the
    // callback and not by the return value.
    ASSERT_EQ(burner.startBurn(OV_BURN_FS_ISO9660), 0);
    ASSERT_TRUE(pump([&] { return calls.finished(); }));
    EXPECT_EQ(calls.list.back().a, 0);
    ASSERT_NE(burner.getErroInf(), nullptr);
    EXPECT_NE(std::string(burner.getErroInf()).find("the medium cannot be written"), std::string::npos);
    // Shows that prepareBurn was reached and had been given a real descriptor; otherwise the next
    // check would prove nothing.
    ASSERT_GE(backend->keptFd, 0);
    // F_GETFD on a closed descriptor returns -1, so any other answer means that it is still open.
    // The test then closes it, in place of the scripted backend that kept it.
    EXPECT_NE(::fcntl(backend->keptFd, F_GETFD), -1) << "closed by the burner";
    ::close(backend->keptFd);
}
