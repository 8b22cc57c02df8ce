// ISO images written by libisofs and, for DVD-Video folders, by genisoimage;
// read back with xorriso, isoinfo and libdvdread.
#include "CPressora.h"
#include "DvdFixture.h"
#include "LogCapture.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "TestSupport.h"
#include "FolderListing.h"

#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Action 0 is the start report, 1 a progress report and 2 the finished one. In a progress report
// value ends at 100 and bytes is the running total; in the finished report value is the PRESSORA_
// result.
struct Message {
    int action, value;
    int64_t bytes;
};

// Records the writer's reports; a hook runs inside the procedure.
struct Recorder {
    // Guards messages, which the writer's callback fills while the test waits or reads. The hook
    // is not guarded, so the tests set it before createISO.
    std::mutex lock;
    std::condition_variable wake;
    std::vector<Message> messages;
    // Runs before its message is recorded and before the lock is taken, so a hook can call the
    // writer, or a method of this struct that locks, without blocking on the recorder.
    std::function<void(const Message&)> hook;
    static void callback(PressoraAction action, int value, int64_t bytes, void* user)
    {
        // The user pointer is the recorder handed to setMessageCallbackFn, so a recorder has to
        // outlive the writing that reports to it.
        auto* self = static_cast<Recorder*>(user);
        const Message m{action, value, bytes};
        if (self->hook)
            self->hook(m);
        std::lock_guard<std::mutex> hold(self->lock);
        self->messages.push_back(m);
        self->wake.notify_all();
    }
    // The finished value, or -1 on time-out.
    int waitFinished(std::chrono::seconds timeout = 60s)
    {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate is checked before sleeping, so a writing that finished earlier returns at
        // once. It looks at the last message only, which relies on nothing being reported after
        // action 2.
        wake.wait_for(hold, timeout, [this] { return !messages.empty() && messages.back().action == 2; });
        return (!messages.empty() && messages.back().action == 2) ? messages.back().value : -1;
    }
    std::vector<Message> progress()
    {
        // The caller gets a copy made under the lock and can go through it while further reports
        // arrive.
        std::lock_guard<std::mutex> hold(lock);
        std::vector<Message> list;
        for (const auto& m : messages)
            if (m.action == 1)
                list.push_back(m);
        return list;
    }
};


std::map<std::string, std::string> folderContents(const std::string& folder, const std::string& prefix = {})
{
    // Keys are paths relative to the folder and directories map to "<dir>". That is the form
    // extractImage returns, so a source folder and an image can be compared as whole maps, empty
    // folders included.
    std::map<std::string, std::string> files;
    for (const auto& entry : zido::test::listFolder(folder, true)) {
        const std::string relative = prefix + std::filesystem::relative(entry.path(), folder).string();
        files[relative] = entry.is_regular_file() ? zido::test::readFile(entry.path().string()) : "<dir>";
    }
    return files;
}

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : zido::test::listFolder(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so that comparisons with a fixed list do not depend on the order in which the folder
    // is listed.
    std::sort(names.begin(), names.end());
    return names;
}

// Repeatable test data: the same size and seed give the same bytes, so a test can build the
// expected content again. The i >> 9 term adds one for every 512 bytes, so that neighbouring
// sectors differ: with seed 1, byte 0 is 7 and byte 512 is 8. Without it the data would repeat
// every 256 bytes, and a block written twice or in the wrong place would go unnoticed.
std::string bytes(size_t size, unsigned seed)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return data;
}

// Child processes of this test with that command name.
int childrenNamed(const std::string& name)
{
    int count = 0;
    // Entries of /proc that are not processes yield no text with parentheses and are skipped
    // below. A child that has ended but has not been waited for is still listed here, so it counts
    // too.
    for (const auto& entry : zido::test::listFolder("/proc")) {
        const std::string stat = zido::test::readFile(entry.path().string() + "/stat");
        // The command name stands in parentheses and may itself hold blanks or parentheses, hence
        // the first opening and the last closing one.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string comm = stat.substr(open + 1, close - open - 1);
        int ppid = 0;
        // Two characters past the parenthesis is the state letter, then the parent's ID: "42
        // (genisoimage) S 17" gives 17. If the scan fails, ppid stays 0, which is never this
        // process.
        std::sscanf(stat.c_str() + close + 2, "%*c %d", &ppid);
        count += comm == name && ppid == ::getpid();
    }
    return count;
}

// Pairs iso_Init with iso_Finish even when an ASSERT leaves the test early. Tests declare it
// first, so it is destroyed last, after the writers that need the library.
struct Library {
    Library() { CPressora::iso_Init(); }
    ~Library() { CPressora::iso_Finish(); }
};

// A writer whose image source fails after some blocks.
class FailingSource : public CPressora {
public:
    using CPressora::CPressora;
    // The number of reads that still succeed: with 3, the first three calls reach the real reader
    // and the fourth returns -1.
    int failAfter = 3;

protected:
    int readImageBlock(burn_source* source, unsigned char* buffer, int size) override
    {
        if (failAfter-- <= 0)
            return -1;
        return CPressora::readImageBlock(source, buffer, size);
    }
};

} // namespace

// Checks the accounting as well as the content: the image is a whole number of 2048-byte blocks,
// has the size announced beforehand, and brings exactly one progress report per block.
TEST(Pressora, WritesAFolderBlockByBlockReadBackByXorriso)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("iso");
    std::filesystem::create_directories(root + "/src/sub");
    zido::test::writeFile(root + "/src/five.bin", bytes(5000, 1));
    zido::test::writeFile(root + "/src/sub/small.txt", "small");
    // Files are read through a megabyte buffer: one across it with a short tail, and an empty one.
    const std::string big = bytes(2 * 1024 * 1024 + 1234, 7);
    zido::test::writeFile(root + "/src/big.bin", big);
    zido::test::writeFile(root + "/src/empty", "");
    const std::string image = root + "/out.iso";
    // Rock Ridge keeps the names as they are.
    CPressora writer(image.c_str(), OV_ISO_FS_ROCK_RIDGE);
    Recorder recorder;
    ASSERT_TRUE(writer.setMessageCallbackFn(&Recorder::callback, &recorder));
    ASSERT_TRUE(writer.addFolderContent((root + "/src").c_str(), nullptr));
    // Asked before createISO, so the size has to come from the tree alone, with no image written
    // yet.
    const int64_t announced = writer.outFileSize();
    EXPECT_GT(announced, 0);
    ASSERT_TRUE(writer.createISO());
    ASSERT_EQ(recorder.waitFinished(), PRESSORA_SUCCESS);

    const long long size = static_cast<long long>(std::filesystem::file_size(image));
    EXPECT_EQ(size % 2048, 0);
    EXPECT_EQ(size, announced);
    const auto progress = recorder.progress();
    ASSERT_EQ(static_cast<long long>(progress.size()), size / 2048); // once per block
    // Each report carries the total after its block: 2048 for the first, 4096 for the second, with
    // no gap or repeat.
    for (size_t i = 0; i < progress.size(); ++i)
        EXPECT_EQ(progress[i].bytes, static_cast<int64_t>(i + 1) * 2048);
    EXPECT_EQ(progress.back().value, 100);
    EXPECT_EQ(recorder.messages.front().action, 0);

    const auto files = dvdfix::extractImage(image);
    EXPECT_EQ(files.at("five.bin"), bytes(5000, 1));
    EXPECT_EQ(files.at("sub/small.txt"), "small");
    EXPECT_EQ(files.at("big.bin"), big);
    EXPECT_EQ(files.at("empty"), "");
    EXPECT_EQ(entries(root), (std::vector<std::string>{"out.iso", "src"})); // nothing beside it
}

// Builds a tree from folders, files and memory, edits it, and compares the image with the complete
// expected map, so that an entry wrongly kept or added fails the test as surely as a missing one.
TEST(Pressora, TreeOperations)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("tree");
    std::filesystem::create_directories(root + "/dvd/VIDEO_TS");
    zido::test::writeFile(root + "/dvd/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    zido::test::writeFile(root + "/loose.txt", "loose");
    const std::string image = root + "/tree.iso";
    CPressora writer(image.c_str(), OV_ISO_FS_ROCK_RIDGE);
    // The trailing slash must not cost the folder its name: it still arrives as VIDEO_TS.
    EXPECT_TRUE(writer.addFolder((root + "/dvd/VIDEO_TS/").c_str(), nullptr, nullptr));
    EXPECT_TRUE(writer.addVirtualFolder("extra", nullptr));
    // A parent that is not in the tree is refused; it is not created on the way.
    EXPECT_FALSE(writer.addVirtualFolder("x", "/missing"));
    // The second argument is the parent inside the image, null for the root. The third is the new
    // name, where null keeps the file's own.
    EXPECT_TRUE(writer.addFile((root + "/loose.txt").c_str(), "/extra", "renamed.txt"));
    EXPECT_TRUE(writer.addFile((root + "/loose.txt").c_str(), nullptr, nullptr));
    const std::string memory = "in memory";
    EXPECT_TRUE(writer.addVirtualFile("memo.txt", "/extra", memory.data(), static_cast<int64_t>(memory.size())));
    // Added only so that the removal below has something to remove; it must not appear in the
    // image.
    EXPECT_TRUE(writer.addVirtualFile("gone.txt", nullptr, "x", 1));
    // Null data is accepted together with a size of 0 and gives an empty file.
    EXPECT_TRUE(writer.addVirtualFile("empty.txt", nullptr, nullptr, 0));
    // The root itself cannot be removed; clearImageContents is the way to empty the tree.
    EXPECT_FALSE(writer.removeFolderAndFile("/"));
    EXPECT_FALSE(writer.removeFolderAndFile("/nothing"));
    EXPECT_TRUE(writer.removeFolderAndFile("/gone.txt"));
    // Takes a path in the image but only a bare new name: the entry stays in its folder, here the
    // root.
    EXPECT_TRUE(writer.changeFolderAndFileName("/loose.txt", "kept.txt"));
    Recorder recorder;
    writer.setMessageCallbackFn(&Recorder::callback, &recorder);
    ASSERT_TRUE(writer.createISO());
    ASSERT_EQ(recorder.waitFinished(), PRESSORA_SUCCESS);
    const auto files = dvdfix::extractImage(image);
    const std::map<std::string, std::string> expected = {
        {"VIDEO_TS", "<dir>"},          {"VIDEO_TS/VIDEO_TS.IFO", "ifo"}, {"extra", "<dir>"},
        {"extra/renamed.txt", "loose"}, {"extra/memo.txt", "in memory"}, {"kept.txt", "loose"},
        {"empty.txt", ""},
    };
    EXPECT_EQ(files, expected);

    // Emptied, the same writer writes an empty image.
    EXPECT_TRUE(writer.clearImageContents());
    // A fresh recorder is needed: the first one already ends with a finished report, so its
    // waitFinished would return at once with the old result.
    Recorder again;
    writer.setMessageCallbackFn(&Recorder::callback, &again);
    // The second image goes to the same path as the first, which it replaces without
    // setReplaceExisting having been called.
    ASSERT_TRUE(writer.createISO());
    ASSERT_EQ(again.waitFinished(), PRESSORA_SUCCESS);
    EXPECT_TRUE(dvdfix::extractImage(image).empty());
}

// Works on settings alone and writes no image, so the folders named here need not exist.
TEST(Pressora, SettingsAndPaths)
{
    Library library;
    CPressora writer;
    EXPECT_EQ(writer.outPathFile(), nullptr);
    EXPECT_EQ(writer.outFileName(), nullptr);
    // With no path set there is no file name to exchange, so the call is refused.
    EXPECT_FALSE(writer.changeOutFileName("a.iso"));
    EXPECT_FALSE(writer.setOutPathFile(nullptr));
    EXPECT_STREQ(writer.volumIdentifier(), "NONAME");
    ASSERT_TRUE(writer.setOutPathFile("/movies/old.iso"));
    EXPECT_TRUE(writer.changeOutFileName("new.iso"));
    EXPECT_STREQ(writer.outPathFile(), "/movies/new.iso");
    // Only the folder part changes and the file name is kept. The separator comes out single
    // whether the new folder ends in a slash, as here, or not, as in the next call.
    EXPECT_TRUE(writer.changeOutFilePath("/discs/"));
    EXPECT_STREQ(writer.outPathFile(), "/discs/new.iso");
    EXPECT_TRUE(writer.changeOutFilePath("/other"));
    EXPECT_STREQ(writer.outPathFile(), "/other/new.iso");
    EXPECT_STREQ(writer.outFileName(), "new.iso");
    // An unknown type is refused.
    EXPECT_FALSE(writer.setISOFilesystemType(4));
    EXPECT_TRUE(writer.setISOFilesystemType(OV_ISO_FS_JOLIET));
    EXPECT_EQ(writer.ISOFilesystemType(), OV_ISO_FS_JOLIET);
    EXPECT_EQ(CPressora(nullptr, OV_ISO_FS_DVD_VIDEO).ISOFilesystemType(), OV_ISO_FS_DVD_VIDEO);
}

// Writes the same folder once without and once with a Joliet tree. isoinfo has to report Joliet
// for the second image only, while the volume label is the same in both.
TEST(Pressora, VolumeNameAndJolietTree)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("volume");
    std::filesystem::create_directories(root + "/src");
    zido::test::writeFile(root + "/src/A Long Mixed Case Name.txt", "x");
    struct Case {
        int type;
        const char* joliet; // text isoinfo -d shows for it, or null
    };
    for (const Case& c : {Case{OV_ISO_FS_ISO9660_1999, nullptr}, Case{OV_ISO_FS_JOLIET, "Joliet with UCS level"}}) {
        // The type number in the file name keeps the two images apart.
        const std::string image = root + "/v" + std::to_string(c.type) + ".iso";
        CPressora writer(image.c_str(), c.type);
        ASSERT_TRUE(writer.setVolumIdentifier("My_DVD.iso"));
        EXPECT_STREQ(writer.volumIdentifier(), "My_DVD.iso");
        ASSERT_TRUE(writer.addFolderContent((root + "/src").c_str(), nullptr));
        Recorder recorder;
        writer.setMessageCallbackFn(&Recorder::callback, &recorder);
        ASSERT_TRUE(writer.createISO());
        ASSERT_EQ(recorder.waitFinished(), PRESSORA_SUCCESS);
        const std::string description = dvdfix::runProgram("isoinfo", {"-d", "-i", image});
        // The setter returns the name as given, and the conversion shows only in the image:
        // letters become upper case and the dot an underscore, so "My_DVD.iso" reads MY_DVD_ISO.
        EXPECT_NE(description.find("Volume id: MY_DVD_ISO"), std::string::npos) << description;
        if (c.joliet) {
            EXPECT_NE(description.find(c.joliet), std::string::npos) << description;
            // -J lists the Joliet tree, where the long name must keep its blanks and mixed case.
            EXPECT_NE(dvdfix::runProgram("isoinfo", {"-J", "-f", "-i", image}).find("/A Long Mixed Case Name.txt"), std::string::npos);
        } else {
            EXPECT_EQ(description.find("Joliet with UCS level"), std::string::npos) << description;
        }
    }
}

// One name gives one ISO 9660 label: within ASCII, accents dropped as the
// disc burner drops them, in the form the writer was given ("<name>.iso") for
// a DVD-Video image and in d-characters for the others; a DVD-Video image's
// UDF label keeps the name as typed. Read back by isoinfo and blkid.
TEST(Pressora, IsoLabelHoldsOnlyAsciiAndTheUdfLabelTheNameAsTyped)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("labels");
    std::filesystem::create_directories(root + "/src");
    zido::test::writeFile(root + "/src/notes.txt", "notes");
    // The sbin folders are often missing from an ordinary user's PATH, so the full path is tried
    // first.
    const std::string blkid = std::filesystem::exists("/usr/sbin/blkid") ? "/usr/sbin/blkid" : "blkid";
    // The rows cover the separate rules. An accented letter falls back to its base letter, while
    // the sharp s has none and becomes an underscore. The leading Japanese characters vanish along
    // with the blank after them, leaving "2026.iso". The last name is cut to 32 characters, which
    // ends it just after the dot.
    const struct {
        const char* name;
        const char* dvdLabel;   // the DVD-Video image's
        const char* plainLabel; // libisofs's, in d-characters
    } cases[] = {
        {"My_DVD.iso", "My_DVD.iso", "MY_DVD_ISO"},
        {"Cr\u00e8me br\u00fbl\u00e9e.iso", "Creme brulee.iso", "CREME_BRULEE_ISO"},
        {"\u00d6sterreich 2026.iso", "Osterreich 2026.iso", "OSTERREICH_2026_ISO"},
        {"Stra\u00dfe.iso", "Stra_e.iso", "STRA_E_ISO"},
        {"\u590f\u4f11\u307f 2026.iso", "2026.iso", "2026_ISO"},
        {"Sommerferien in \u00d6sterreich 2026.iso", "Sommerferien in Osterreich 2026.", "SOMMERFERIEN_IN_OSTERREICH_2026_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int type : {OV_ISO_FS_DVD_VIDEO, OV_ISO_FS_ISO9660_1999, OV_ISO_FS_JOLIET}) {
            const std::string image = root + "/l.iso";
            CPressora writer(image.c_str(), type);
            ASSERT_TRUE(writer.setVolumIdentifier(c.name));
            EXPECT_STREQ(writer.volumIdentifier(), c.name);
            ASSERT_TRUE(writer.addFolder((root + "/src").c_str(), nullptr, nullptr));
            Recorder recorder;
            writer.setMessageCallbackFn(&Recorder::callback, &recorder);
            ASSERT_TRUE(writer.createISO());
            ASSERT_EQ(recorder.waitFinished(), PRESSORA_SUCCESS) << type;
            // The primary volume descriptor is in sector 16 and its volume identifier takes 32
            // bytes from offset 40, so the label starts at byte 32808. Reading it raw shows bytes
            // that isoinfo might print differently.
            const std::string label = zido::test::readFile(image).substr(16 * 2048 + 40, 32);
            // The cast matters where char is signed: a byte of 0x80 or more would be negative
            // there and pass the comparison.
            for (const char b : label)
                EXPECT_LT(static_cast<unsigned char>(b), 0x80) << type;
            const std::string expected = type == OV_ISO_FS_DVD_VIDEO ? c.dvdLabel : c.plainLabel;
            const std::string description = dvdfix::runProgram("isoinfo", {"-d", "-i", image});
            // The line end belongs to the search text, so the label has to match to its end and
            // not just begin alike.
            EXPECT_NE(description.find("Volume id: " + expected + "\n"), std::string::npos) << type << description;
            // The UDF label is cut at 32 bytes, not characters. In the last row the umlaut takes
            // two bytes of UTF-8, so this label ends after "2026", one character earlier than the
            // ISO 9660 one.
            if (type == OV_ISO_FS_DVD_VIDEO)
                EXPECT_EQ(dvdfix::runProgram(blkid.c_str(), {"-p", "-o", "value", "-s", "LABEL", image}),
                          std::string(c.name).substr(0, 32) + "\n");
        }
    }
}

TEST(Pressora, CancelBeforeWritingLeavesNoFile)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("early");
    zido::test::writeFile(root + "/f.txt", "x");
    const std::string image = root + "/out/early.iso";
    // The image gets a folder of its own, so any leftover file beside it would show up in the
    // listing.
    std::filesystem::create_directories(root + "/out");
    CPressora writer(image.c_str());
    writer.addFile((root + "/f.txt").c_str(), nullptr, nullptr);
    Recorder recorder;
    // The cancel comes with the start report, before a byte is written.
    recorder.hook = [&](const Message& m) {
        if (m.action == 0)
            writer.cancelCreateISO();
    };
    writer.setMessageCallbackFn(&Recorder::callback, &recorder);
    // createISO only starts the writing and still returns true here; the cancel shows in the
    // finished report.
    ASSERT_TRUE(writer.createISO());
    EXPECT_EQ(recorder.waitFinished(), PRESSORA_CANCELLED);
    EXPECT_TRUE(recorder.progress().empty());
    EXPECT_TRUE(entries(root + "/out").empty());
}

// Cancel mid-way through a 50 MB folder: no temporary file, and an earlier
// image of the same name stays as it was. A setter meanwhile is refused.
TEST(Pressora, CancelMidwayKeepsTheEarlierImage)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("midway");
    std::filesystem::create_directories(root + "/src");
    // The index serves as the seed, so the parts differ from each other.
    for (int i = 0; i < 5; ++i)
        zido::test::writeFile(root + "/src/part" + std::to_string(i), bytes(10 * 1024 * 1024, i));
    std::filesystem::create_directories(root + "/out");
    const std::string image = root + "/out/big.iso";
    zido::test::writeFile(image, "an earlier image");
    CPressora writer(image.c_str());
    ASSERT_TRUE(writer.setVolumIdentifier("KEPT"));
    ASSERT_TRUE(writer.addFolderContent((root + "/src").c_str(), nullptr));
    Recorder recorder;
    // Plain variables are enough: the hook sets them before the callback takes the recorder's
    // lock, and the test reads them after waitFinished has taken the same lock.
    bool setterRefused = false;
    std::string volumeDuring;
    recorder.hook = [&](const Message& m) {
        // The total reaches 204800 exactly once, at the 100th block, so the hook acts a single
        // time.
        if (m.action == 1 && m.bytes == 2048 * 100) {
            // All three calls must return false: changing a setting, changing the tree and
            // starting a second writing are each refused while one is running.
            setterRefused = !writer.setVolumIdentifier("CHANGED") && !writer.addVirtualFolder("x", nullptr) &&
                            !writer.createISO();
            volumeDuring = writer.volumIdentifier();
            writer.cancelCreateISO();
        }
    };
    writer.setMessageCallbackFn(&Recorder::callback, &recorder);
    ASSERT_TRUE(writer.createISO());
    EXPECT_EQ(recorder.waitFinished(), PRESSORA_CANCELLED);
    EXPECT_TRUE(setterRefused);
    EXPECT_EQ(volumeDuring, "KEPT");
    // The 100th report is recorded after its hook has cancelled, and no block may follow it.
    EXPECT_EQ(recorder.progress().size(), 100u);
    EXPECT_EQ(entries(root + "/out"), std::vector<std::string>{"big.iso"});
    EXPECT_EQ(zido::test::readFile(image), "an earlier image");
}

// A file already at the output path is replaced only when allowed; when
// not, the write fails, the file stays and no temporary file is left.
TEST(Pressora, AnEarlierFileIsReplacedOnlyWhenAllowed)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("replace");
    std::filesystem::create_directories(root + "/src");
    zido::test::writeFile(root + "/src/a.txt", "new content");
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        // Each round has its own folder, so the listing shows just what that round left.
        const std::string out = root + (replace ? "/yes" : "/no");
        std::filesystem::create_directories(out);
        const std::string image = out + "/Disc.iso";
        zido::test::writeFile(image, "an earlier image");
        CPressora writer(image.c_str());
        writer.setReplaceExisting(replace);
        ASSERT_TRUE(writer.addFolderContent((root + "/src").c_str(), nullptr));
        Recorder recorder;
        writer.setMessageCallbackFn(&Recorder::callback, &recorder);
        // The file in the way does not stop the start: createISO returns true in both rounds and
        // the refusal arrives as the finished value.
        ASSERT_TRUE(writer.createISO());
        EXPECT_EQ(recorder.waitFinished(), replace ? PRESSORA_SUCCESS : PRESSORA_FAILURE);
        EXPECT_EQ(entries(out), std::vector<std::string>{"Disc.iso"});
        // The first 16 sectors of an ISO 9660 image, 32768 bytes, come before its descriptors, so
        // a real image is larger than that, while the old text is only 16 bytes long.
        if (replace)
            EXPECT_GT(std::filesystem::file_size(image), 16u * 2048);
        else
            EXPECT_EQ(zido::test::readFile(image), "an earlier image");
    }
}

// Three writings fail in different places: while reading the image source, while writing the file,
// and while opening it. The first two share an output path whose old file must survive both.
TEST(Pressora, ReadAndWriteFailuresEndInFailureWithNoFile)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("fail");
    std::filesystem::create_directories(root + "/src");
    // Larger than one read of the image, so the source can fail part-way.
    zido::test::writeFile(root + "/src/data", bytes(5 * 1024 * 1024, 3));
    std::filesystem::create_directories(root + "/out");
    const std::string image = root + "/out/f.iso";
    zido::test::writeFile(image, "old");

    {
        // The image source fails part-way.
        FailingSource writer(image.c_str());
        writer.addFolderContent((root + "/src").c_str(), nullptr);
        Recorder recorder;
        writer.setMessageCallbackFn(&Recorder::callback, &recorder);
        ASSERT_TRUE(writer.createISO());
        EXPECT_EQ(recorder.waitFinished(), PRESSORA_FAILURE);
        EXPECT_FALSE(recorder.progress().empty()); // it failed part-way
        EXPECT_EQ(writer.failureReason(), ""); // no file operation failed
    }
    // Checked after the writer is gone, so a temporary file that outlived it would be seen.
    EXPECT_EQ(entries(root + "/out"), std::vector<std::string>{"f.iso"});
    EXPECT_EQ(zido::test::readFile(image), "old");

    {
        // A full disk, as a file-size limit makes it.
        CPressora writer(image.c_str());
        writer.addFolderContent((root + "/src").c_str(), nullptr);
        Recorder recorder;
        writer.setMessageCallbackFn(&Recorder::callback, &recorder);
        // Declared outside the inner block so that the result can be checked after the limit has
        // been lifted.
        int result = 0;
        {
            // The limit has to last until waitFinished returns, since the writing goes on after
            // createISO. At 256 KiB it is far below the 5 MB of data, so it is hit part-way.
            zido::test::FullDisk full(256 * 1024);
            ASSERT_TRUE(writer.createISO());
            result = recorder.waitFinished();
        }
        EXPECT_EQ(result, PRESSORA_FAILURE);
        EXPECT_EQ(writer.failureReason(), "File too large");
    }
    EXPECT_EQ(entries(root + "/out"), std::vector<std::string>{"f.iso"});
    EXPECT_EQ(zido::test::readFile(image), "old");

    {
        // No output folder.
        CPressora writer((root + "/missing/f.iso").c_str());
        Recorder recorder;
        writer.setMessageCallbackFn(&Recorder::callback, &recorder);
        ASSERT_TRUE(writer.createISO());
        EXPECT_EQ(recorder.waitFinished(), PRESSORA_FAILURE);
        EXPECT_EQ(writer.failureReason(), "No such file or directory");
    }
}

// Two starts and one finish leave one user, so a writer must still work. It is destroyed before
// the finish that brings the count to zero.
TEST(Pressora, LibraryCountsItsUsers)
{
    ASSERT_TRUE(CPressora::iso_Init());
    ASSERT_TRUE(CPressora::iso_Init());
    CPressora::iso_Finish(); // the other user still has it
    const std::string root = zido::test::makeTempFolder("count");
    zido::test::writeFile(root + "/f.txt", "x");
    {
        CPressora writer((root + "/c.iso").c_str());
        writer.addFile((root + "/f.txt").c_str(), nullptr, nullptr);
        Recorder recorder;
        writer.setMessageCallbackFn(&Recorder::callback, &recorder);
        ASSERT_TRUE(writer.createISO());
        EXPECT_EQ(recorder.waitFinished(), PRESSORA_SUCCESS);
    }
    CPressora::iso_Finish();
    CPressora::iso_Finish(); // one too many does nothing
}

// Starting the library sets no locale: setlocale frees the name another
// thread may be reading (the DVD wizard starts it on a worker while the
// window is being named).
TEST(Pressora, StartingTheLibraryLeavesTheLocaleAlone)
{
    // Copied at once, because the string setlocale returns may be overwritten by a later call.
    // Passing null only asks for the name and changes nothing.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    const char* env = std::getenv("LC_ALL");
    // Also a copy, since setenv below may invalidate the pointer; env itself then serves only to
    // tell whether the variable was set.
    const std::string oldEnv = env ? env : "";
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    ::setenv("LC_ALL", "C", 1); // the environment names another locale
    // Had this adopted the environment's locale, LC_ALL would have turned LC_CTYPE into "C" and
    // the next check would fail.
    ASSERT_TRUE(CPressora::iso_Init());
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
    CPressora::iso_Finish();
    // A variable that was not set is removed again and not left as an empty one, so later tests
    // find the environment as it was.
    if (env)
        ::setenv("LC_ALL", oldEnv.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    std::setlocale(LC_CTYPE, before.c_str());
}

TEST(Pressora, DestroyedWhileWriting)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("destroy");
    std::filesystem::create_directories(root + "/src");
    zido::test::writeFile(root + "/src/data", bytes(20 * 1024 * 1024, 5));
    // Declared outside the block because the finished report may come while the writer is being
    // destroyed.
    Recorder recorder;
    {
        CPressora writer((root + "/d.iso").c_str());
        writer.addFolderContent((root + "/src").c_str(), nullptr);
        writer.setMessageCallbackFn(&Recorder::callback, &recorder);
        ASSERT_TRUE(writer.createISO());
        // Gives the writing time to begin; the 20 MB of data are there to keep it busy when the
        // block ends.
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(recorder.waitFinished(1s), PRESSORA_CANCELLED);
    EXPECT_FALSE(std::filesystem::exists(root + "/d.iso"));
}

// The DVD-Video mode: ISO 9660 with a UDF bridge, which libdvdread reads.
TEST(Pressora, DvdVideoImageReadByLibdvdread)
{
    Library library;
    // Collects the log so that a failed check below can print it.
    zido::test::LogCapture log;
    const std::string dvd = dvdfix::authoredDvd();
    ASSERT_FALSE(dvd.empty());
    const std::string root = zido::test::makeTempFolder("dvdiso");
    const std::string image = root + "/My_DVD.iso";
    CPressora writer(image.c_str());
    ASSERT_TRUE(writer.setVolumIdentifier("My_DVD.iso with a name longer than thirty-two bytes"));
    ASSERT_TRUE(writer.addFolder((dvd + "/VIDEO_TS").c_str(), nullptr, nullptr));
    ASSERT_TRUE(writer.addFolder((dvd + "/AUDIO_TS/").c_str(), nullptr, nullptr));
    {
        // A plain image first: its writing reads the files through its own
        // buffers, and the tree must come out of it as it went in.
        Recorder first;
        writer.setMessageCallbackFn(&Recorder::callback, &first);
        ASSERT_TRUE(writer.createISO());
        ASSERT_EQ(first.waitFinished(), PRESSORA_SUCCESS) << log.all();
        // Only the number of entries is compared for the plain image; names and contents are
        // compared on the DVD-Video image below.
        ASSERT_EQ(dvdfix::extractImage(image).size(), folderContents(dvd).size());
    }
    ASSERT_TRUE(writer.setISOFilesystemType(OV_ISO_FS_DVD_VIDEO));
    // Asked after the type has changed, so that it announces the DVD-Video image and not the plain
    // one.
    const int64_t announced = writer.outFileSize();
    EXPECT_GT(announced, 0) << log.all();
    Recorder recorder;
    writer.setMessageCallbackFn(&Recorder::callback, &recorder);
    ASSERT_TRUE(writer.createISO());
    ASSERT_EQ(recorder.waitFinished(), PRESSORA_SUCCESS) << log.all();
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(image)), announced);
    EXPECT_EQ(recorder.progress().back().value, 100);

    const dvdfix::DvdInfo info = dvdfix::readDvd(image);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.titles, 2);
    EXPECT_EQ(info.videoFormat, 1);
    EXPECT_EQ(dvdfix::extractImage(image), folderContents(dvd));
    const std::string description = dvdfix::runProgram("isoinfo", {"-d", "-i", image});
    // The cut at 32 bytes falls inside "thirty-two", so the label ends in "longer th": the first
    // search finds its text and the next must not.
    EXPECT_NE(description.find("Volume id: My_DVD.iso with a name longer"), std::string::npos) << description;
    EXPECT_EQ(description.find("thirty-two"), std::string::npos) << description; // cut to 32 bytes
    EXPECT_EQ(entries(root), std::vector<std::string>{"My_DVD.iso"});
}

TEST(Pressora, DvdVideoCancelEndsTheProgramAndLeavesNoFile)
{
    Library library;
    const std::string root = zido::test::makeTempFolder("dvdcancel");
    // Not a DVD (genisoimage would refuse to parse it): still written by genisoimage.
    std::filesystem::create_directories(root + "/DATA");
    zido::test::writeFile(root + "/DATA/big.bin", bytes(30 * 1024 * 1024, 9));
    std::filesystem::create_directories(root + "/out");
    const std::string image = root + "/out/c.iso";
    CPressora writer(image.c_str(), OV_ISO_FS_DVD_VIDEO);
    ASSERT_TRUE(writer.addFolder((root + "/DATA").c_str(), nullptr, nullptr));
    Recorder recorder;
    recorder.hook = [&](const Message& m) {
        // 50 blocks are 100 KiB of the 30 MB, so genisoimage still has most of its output ahead
        // when the cancel comes.
        if (m.action == 1 && m.bytes == 2048 * 50)
            writer.cancelCreateISO();
    };
    writer.setMessageCallbackFn(&Recorder::callback, &recorder);
    ASSERT_TRUE(writer.createISO());
    EXPECT_EQ(recorder.waitFinished(), PRESSORA_CANCELLED);
    EXPECT_TRUE(entries(root + "/out").empty());
    // The child must have been waited for as well as ended by the time the finished report is in,
    // because an unreaped one would still be counted.
    EXPECT_EQ(childrenNamed("genisoimage"), 0);
}
