// The removed photos' files: which one a write deletes, and which stay.
#include "LVLibraryFolder.h"
#include "LVRemovedFiles.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Inside the library's folder: the folder itself or one beneath it, links
// resolved; a path read back is taken only when plain and inside.
TEST(RemovedFiles, AFileIsInsideTheFolderWhenItsFolderIsItOrBeneathIt)
{
    // The parent is taken as already resolved, and an empty one stands for a folder that could not
    // be. "/library" shows that a common start is not enough, as the match has to end at a slash.
    // The root "/" already ends in one, so "/a" must still give "a/x.jpg".
    const struct {
        const char* name;
        const char* root;
        const char* parent;
        const char* file;
        const char* relative; // empty: outside
    } cases[] = {
        {"directly in it", "/lib", "/lib", "x.jpg", "x.jpg"},
        {"in a sub-folder", "/lib", "/lib/a/b", "x.jpg", "a/b/x.jpg"},
        {"a sibling sharing its name's start", "/lib", "/library", "x.jpg", ""},
        {"above it", "/lib", "/", "x.jpg", ""},
        {"the folder's parent named as a file", "/lib", "/lib", "..", ""},
        {"everything beneath the root folder", "/", "/a", "x.jpg", "a/x.jpg"},
        {"an unresolved folder", "/lib", "", "x.jpg", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LVRelativeInFolder(c.root, c.parent, c.file), c.relative) << c.name;
    for (const char* plain : {"x.jpg", "a/b/x.jpg"})
        EXPECT_TRUE(LVPlainRelativePath(plain)) << plain;
    // Refused are an empty path, an absolute one, "." and ".." parts wherever they stand, doubled
    // slashes and a slash at the end.
    for (const char* unsafe : {"", "/etc/x", "../x.jpg", "a/../../x.jpg", "a//x.jpg", "./x.jpg", "a/"})
        EXPECT_FALSE(LVPlainRelativePath(unsafe)) << unsafe;

    // Read back where it stands: a sub-folder that links out is outside.
    const std::string dir = zido::test::makeTempFolder("Resource");
    const std::string other = zido::test::makeTempFolder("Other");
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(other.c_str(), (dir + "/out").c_str()), 0);
    // No x.jpg exists in these folders: the folder is resolved, the file itself need not be there.
    // "out" is a link to the other folder, so what lies beneath it is outside although its text
    // begins with dir.
    EXPECT_EQ(LVFileInFolder(dir, "sub/x.jpg"), dir + "/sub/x.jpg");
    EXPECT_EQ(LVFileInFolder(dir, "out/x.jpg"), "");
    EXPECT_EQ(LVFileInFolder(dir, "../x.jpg"), "");
    EXPECT_EQ(LVPathInFolder(dir, other + "/x.jpg"), "");
    EXPECT_EQ(LVPathInFolder(dir, dir + "/out/x.jpg"), "");
}

TEST(RemovedFiles, TheVeryFileRemovedGoesOnlyWhenNothingWrittenNamesIt)
{
    // A mark reads device, inode, size and time of change, so "1:2:5:4" differs from "1:2:3:4" in
    // size alone. An empty mark means no file is there. The last case fixes an order: an entry
    // still written outweighs a missing file and gives EntryKept, not Gone.
    const struct {
        const char* name;
        const char* then;
        const char* now;
        bool entryWritten;
        bool named;
        LVRemoval verdict;
    } cases[] = {
        {"the very file, named by nothing", "1:2:3:4", "1:2:3:4", false, false, LVRemoval::Delete},
        {"gone already", "1:2:3:4", "", false, false, LVRemoval::Gone},
        {"another inode at its name", "1:2:3:4", "1:9:3:4", false, false, LVRemoval::Another},
        {"rewritten since (size)", "1:2:3:4", "1:2:5:4", false, false, LVRemoval::Another},
        {"rewritten since (time)", "1:2:3:4", "1:2:3:7", false, false, LVRemoval::Another},
        {"another entry names it", "1:2:3:4", "1:2:3:4", false, true, LVRemoval::Named},
        {"its entry is written still", "1:2:3:4", "1:2:3:4", true, false, LVRemoval::EntryKept},
        {"its entry written, the file gone", "1:2:3:4", "", true, false, LVRemoval::EntryKept},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LVJudgeRemoval(c.then, c.now, c.entryWritten, c.named), c.verdict) << c.name;
}

TEST(RemovedFiles, AnEntryRemovedThereIsWrittenBackOnlyOverTheFileThisRunSaw)
{
    // An empty seen mark means this run has nothing to compare with, so a file being there is
    // enough to write the entry back. With a mark known, one differing part gives Another.
    const struct {
        const char* name;
        bool there;
        const char* seen;
        const char* now;
        LVRevival verdict;
    } cases[] = {
        {"the very file this run saw", true, "1:2:3:4", "1:2:3:4", LVRevival::WrittenBack},
        {"another inode at its name", true, "1:2:3:4", "1:9:3:4", LVRevival::Another},
        {"the same inode, written anew", true, "1:2:3:4", "1:2:5:6", LVRevival::Another},
        {"nothing there", false, "1:2:3:4", "", LVRevival::Gone},
        {"no mark known, a file there", true, "", "1:9:3:4", LVRevival::WrittenBack},
        {"no mark known, nothing there", false, "", "", LVRevival::Gone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LVJudgeRevival(c.there, c.seen, c.now), c.verdict) << c.name;
}

// The mark of a file from its parts reads as the one taken from the file.
TEST(RemovedFiles, AMarkFromItsPartsIsTheFilesOwn)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    modeltest::writePicture(dir, "p0.png", 4, 4, Qt::green);
    // Uses lstat, so a link would be described itself and not the file it points to.
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "/p0.png").c_str(), &st), 0);
    // The time goes in as nanoseconds since the epoch. The cast comes before the multiplication so
    // that the product is formed in 64 bits.
    EXPECT_EQ(LVFileMark(st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec),
              LVFileMark(dir + "/p0.png"));
}

// A library document of resource entries: id, stored path.
struct Document {
    // The member initializer of doc runs before this body although doc is declared last, so the
    // tree exists by now. An empty list gives a root without entries.
    explicit Document(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        xmlDocSetRootElement(doc, xmlNewNode(nullptr, BAD_CAST "VozudodivResource"));
        for (const auto& [id, path] : entries) {
            // The id is put on the Resource node and the path on its ResourceContext child, the
            // places LVNamedFiles and the entry check have to find them in.
            xmlNode* r = xmlNewChild(xmlDocGetRootElement(doc), nullptr, BAD_CAST "Resource", nullptr);
            xmlNewProp(r, BAD_CAST "id", BAD_CAST id);
            xmlNode* c = xmlNewChild(r, nullptr, BAD_CAST "ResourceContext", nullptr);
            xmlNewProp(c, BAD_CAST "path", BAD_CAST path);
        }
    }
    // Frees the document with its nodes. A copy of this struct would share the pointer and free it
    // twice, so the table of cases builds each one in place.
    ~Document() { xmlFreeDoc(doc); }
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
};

// Files of a folder, and a second path to it through a link: a removal's
// file goes only when it is the very one and no entry written names it,
// by any path; a link removed goes, not its target.
TEST(RemovedFiles, AWriteDeletesOnlyTheVeryFileNoEntryNames)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    const std::string other = zido::test::makeTempFolder("other");
    const std::string alias = other + "/alias";
    ASSERT_EQ(::symlink(dir.c_str(), alias.c_str()), 0);
    // Stored names are resolved through the link, so "x.png" becomes alias/x.png while the removal
    // holds dir/x.png. Comparing the texts would miss that both are one file. Empty and absolute
    // paths resolve to nothing.
    const auto resolve = [&](const std::string& stored) { return stored.empty() || stored[0] == '/' ? std::string() : alias + "/" + stored; };
    enum Before { kNothing, kReplace, kLink };
    // The removed entry has the id "x". That is why an entry "x" with another path still keeps the
    // file, while "q" keeps it by naming the same picture.
    const struct {
        const char* name;
        Document written;
        Before before;
        bool stays;
        const char* logged;
    } cases[] = {
        {"named by nothing", Document{{"p1", "other.png"}}, kNothing, false, nullptr},
        {"another file took its name", Document{}, kReplace, true, "is not the one a removal named"},
        {"another entry names it through another path", Document{{"q", "x.png"}}, kNothing, true,
         "another entry of the library names it"},
        {"its entry is written still", Document{{"x", "elsewhere.png"}}, kNothing, true,
         "another run changed its entry since"},
        {"a link: the link goes", Document{}, kLink, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a message from an earlier one cannot satisfy the check.
        modeltest::LogCapture log;
        const std::string file = dir + "/x.png";
        const std::string target = other + "/target.png";
        if (c.before == kLink) {
            modeltest::writePicture(other, "target.png", 4, 4, Qt::green);
            ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
        } else {
            modeltest::writePicture(dir, "x.png", 4, 4, Qt::green);
        }
        // The mark is taken before the file is replaced below, as it would be at the time of the
        // removal. For the link it describes the link, not its target.
        const LVRemovedFile removal{"x", file, LVFileMark(file), 1};
        ASSERT_FALSE(removal.mark.empty());
        if (c.before == kReplace) {
            ASSERT_TRUE(std::filesystem::remove(file));
            // The new picture has another size and colour, so its mark can differ even if the file
            // system hands out the same inode again.
            modeltest::writePicture(dir, "x.png", 8, 8, Qt::red);
        }
        LVSettleRemoval(removal, LVNamedFiles(xmlDocGetRootElement(c.written.doc), resolve));
        // Looks at the name itself without following a link. A plain exists would call a link with
        // a deleted target gone, and hide that the wrong one of the two was removed.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(file)), c.stays);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.logged;
        }
        if (c.before == kLink) {
            EXPECT_TRUE(std::filesystem::exists(target)) << "a link's target stays";
        }
        // Clears what a case left behind, since creating the link fails when the name is taken.
        // Removing a file that is already gone does no harm.
        std::filesystem::remove(file);
    }
}

TEST(RemovedFiles, AMarkTellsAFileFromAnotherOfItsName)
{
    const std::string dir = zido::test::makeTempFolder("Resource");
    const std::string file = dir + "/x.png";
    EXPECT_EQ(LVFileMark(file), "") << "nothing there";
    EXPECT_EQ(LVFileMark(dir), "") << "a folder is never a removed photo's file";
    modeltest::writePicture(dir, "x.png", 4, 4, Qt::green);
    const std::string first = LVFileMark(file);
    EXPECT_FALSE(first.empty());
    // Reading the mark must not change it: an unchanged file gives the same text each time.
    EXPECT_EQ(LVFileMark(file), first);
    ASSERT_TRUE(std::filesystem::remove(file));
    modeltest::writePicture(dir, "x.png", 8, 8, Qt::red);
    // Perhaps the same inode again: told apart by the rest.
    EXPECT_NE(LVFileMark(file), first);
    // The two paths differ as text but lead to one file, so the comparison cannot rest on
    // spelling. Nothing exists at y.png, and a missing file is not the same as one that is there.
    EXPECT_TRUE(LVSameFile(file, dir + "/./x.png"));
    EXPECT_FALSE(LVSameFile(file, dir + "/y.png"));
}

} // namespace
