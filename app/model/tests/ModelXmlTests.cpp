/*
 * Checks the two ways a libxml2 document reaches the disk: saveFileAtomically in one call, and
 * fileBytes followed by writeFileAtomically. Each test builds its document with library, writes it
 * both ways under a fresh temporary folder and then reads the files back. namesIn lists the folder
 * afterwards, so a leftover beside the target fails the test just as wrong contents do.
 */
#include "ModelXml.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Lets unique_ptr own a document. xmlFreeDoc also frees the tree under it, so the nodes that
// library adds need no freeing of their own.
struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// <Library> holding count entries with text to escape and non-ASCII text.
Doc library(int count, const char* name = "Caf\xC3\xA9 & <co>")
{
    Doc doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* root = xmlNewNode(nullptr, BAD_CAST "Library");
    xmlDocSetRootElement(doc.get(), root);
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "2.0");
    for (int i = 0; i < count; ++i) {
        xmlNode* entry = xmlNewChild(root, nullptr, BAD_CAST "Entry", nullptr);
        xmlNewProp(entry, BAD_CAST "id", BAD_CAST std::to_string(i).c_str());
        xmlNewProp(entry, BAD_CAST "name", BAD_CAST name);
        // xmlNewTextChild takes its content as plain text, where xmlNewChild would expect special
        // characters to be escaped already.
        xmlNewTextChild(entry, nullptr, BAD_CAST "Path", BAD_CAST "/home/u/Pictures/\xE2\x80\x9Cq\xE2\x80\x9D \"x\".jpg");
    }
    return doc;
}

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

// The document written at once and the one written from bytes made first
// (the pending changes' way) are the same bytes, exactly as libxml2 puts
// them: the old file is replaced whole and nothing else is left beside it.
TEST(ModelXml, BothWritesPutTheDocumentsOwnBytesOnDisk)
{
    const std::string small = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Library version=\"2.0\"><Entry id=\"0\" name=\"Caf\xC3\xA9 &amp; &lt;co&gt;\">"
                              "<Path>/home/u/Pictures/\xE2\x80\x9Cq\xE2\x80\x9D \"x\".jpg</Path></Entry></Library>\n";
    const struct {
        const char* name;
        int entries;
    } cases[] = {{"one entry", 1}, {"a library of megabytes", 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = zido::test::makeTempFolder("xml");
        const std::string direct = dir + "/direct.xml", twoSteps = dir + "/twoSteps.xml";
        for (const std::string& path : {direct, twoSteps})
            ASSERT_TRUE(zido::test::writeFile(path, "old contents, longer than nothing"));
        const Doc doc = library(c.entries);

        // A success has to clear the reason: the old word must be gone afterwards.
        std::string reason = "stale";
        ASSERT_TRUE(lvxml::saveFileAtomically(doc.get(), direct, &reason));
        EXPECT_EQ(reason, "");
        std::string bytes;
        ASSERT_TRUE(lvxml::fileBytes(doc.get(), twoSteps, &bytes, &reason));
        ASSERT_TRUE(lvxml::writeFileAtomically(twoSteps, bytes, &reason));

        const std::string written = zido::test::readFile(direct);
        EXPECT_EQ(written, bytes);
        EXPECT_EQ(zido::test::readFile(twoSteps), bytes);
        // An entry takes 96 bytes plus the digits of its id, so 20000 of them make 2,008,890
        // bytes. That is barely over the limit below: shortening the entry's text in library
        // breaks the check.
        if (c.entries == 1)
            EXPECT_EQ(written, small);
        else
            EXPECT_GT(written.size(), 2000000u);
        EXPECT_EQ(namesIn(dir).size(), 2u);
    }
}

// A write that cannot be made leaves the old file as it was and says why in
// the user's words, by either way.
TEST(ModelXml, AFailedWriteKeepsTheOldFileAndTellsWhy)
{
    enum Failure { kNoFolder, kNotUtf8, kDiskFull };
    const struct {
        const char* name;
        Failure failure;
        const char* reason;
    } cases[] = {
        {"a folder that is gone", kNoFolder, "No such file or directory"},
        {"text that is not UTF-8", kNotUtf8, "Some of its text is not valid UTF-8."},
        {"a disk that fills", kDiskFull, "File too large"},
    };
    for (const auto& c : cases) {
        for (const bool twoSteps : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (twoSteps ? ", bytes made first" : ", at once"));
            const std::string dir = zido::test::makeTempFolder("xml");
            const std::string path = c.failure == kNoFolder ? dir + "/gone/library.xml" : dir + "/library.xml";
            const std::string old = "<Library version=\"2.0\"/>\n";
            if (c.failure != kNoFolder) {
                ASSERT_TRUE(zido::test::writeFile(path, old));
            }
            // 3000 entries come to roughly 299 kB, far beyond the 4096 given to FullDisk, so the
            // document cannot fit before the limit is met.
            const Doc doc = c.failure == kNotUtf8 ? library(3, "bad \xFF\xFE name") : library(3000);
            std::string reason;
            bool ok = true;
            {
                // Only the full-disk case fills the optional, and the block ends its life before
                // the old file is read back and the next case makes its folder.
                std::optional<zido::test::FullDisk> full;
                if (c.failure == kDiskFull)
                    full.emplace(4096);
                if (twoSteps) {
                    std::string bytes;
                    // The && skips the write when no bytes could be made, so reason keeps the
                    // words of the step that failed.
                    ok = lvxml::fileBytes(doc.get(), path, &bytes, &reason)
                        && lvxml::writeFileAtomically(path, bytes, &reason);
                } else {
                    ok = lvxml::saveFileAtomically(doc.get(), path, &reason);
                }
            }
            EXPECT_FALSE(ok);
            EXPECT_EQ(reason, c.reason);
            if (c.failure == kNoFolder)
                EXPECT_FALSE(std::filesystem::exists(dir + "/gone"));
            else
                EXPECT_EQ(zido::test::readFile(path), old);
            // Without the folder dir stays empty, as gone must not be created; otherwise the old
            // file is the one entry, with no half-written neighbour.
            EXPECT_EQ(namesIn(dir).size(), c.failure == kNoFolder ? 0u : 1u);
        }
    }
}
