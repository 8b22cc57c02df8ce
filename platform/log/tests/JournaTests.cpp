/*
 * Exercises the text log end to end through its exported calls. The tests open a log in a fresh
 * temporary folder, write to it, and then read the file back or look at what a callback received.
 * The log is one per process, so the fixture closes it after each test; otherwise the next test
 * would keep writing to the old folder. Files are split at the newline and zero byte that end a
 * record, which shows both lost records and torn ones.
 */
#include "Journa.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <dirent.h>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> filesIn(const std::string& folder)
{
    // Leaves out names with a leading dot, which covers "." and ".."; a folder that cannot be
    // opened looks the same as an empty one.
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Splits a log file into records; each must end with "\n\0".
std::vector<std::string> records(const std::string& bytes, bool* wellFormed)
{
    // "a\n\0b\n\0" gives "a" and "b". Bytes left over without a separator clear wellFormed, so a
    // record cut off at the end of the file is noticed.
    std::vector<std::string> out;
    *wellFormed = true;
    size_t start = 0;
    while (start < bytes.size()) {
        // The length 2 is needed: built from the literal alone, the string would stop before the
        // zero byte and match any newline.
        const size_t end = bytes.find(std::string("\n\0", 2), start);
        if (end == std::string::npos) {
            *wellFormed = false;
            break;
        }
        out.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Filled by collect and shared by the tests, so a test clears it before counting.
std::vector<std::string> g_received;
void collect(const void* text)
{
    g_received.emplace_back(static_cast<const char*>(text));
}

class JournaTest : public ::testing::Test {
protected:
    void TearDown() override { OVDeInitializeLog(); }
};

// Eight threads write 400 messages each, half through the formatted writer and half through the
// plain one, with the same text layout so that one pattern fits both.
TEST_F(JournaTest, ConcurrentWritersKeepEveryLineWhole)
{
    const std::string folder = zido::test::makeTempFolder("log");
    ASSERT_TRUE(OVInitializeLogA(folder.c_str()));
    constexpr int kThreads = 8, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                if (i % 2)
                    OVPrintfTextA("thread %d line %d %s", t, i, std::string(50 + i % 7, 'x').c_str());
                else
                    JournaTextA(("thread " + std::to_string(t) + " line " + std::to_string(i) + " "
                                 + std::string(50 + i % 7, 'x')).c_str());
            }
        });
    }
    for (auto& th : threads)
        th.join();

    // The log is still open here, so the records must already have reached the file.
    const auto names = filesIn(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d-\d\d-\d\d \d{4}\.log)")))
        << names[0];
    bool ok = false;
    const auto lines = records(zido::test::readFile(folder + "/" + names[0]), &ok);
    ASSERT_TRUE(ok);
    // 3200 records together with every slot of seen set means that none is lost and none is
    // doubled.
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
    // A single digit stands for the thread, which holds only while kThreads is at most 10.
    const std::regex line(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4} thread (\d) line (\d+) x+)");
    std::vector<std::vector<bool>> seen(kThreads, std::vector<bool>(kLines, false));
    for (const auto& l : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        seen[std::stoi(m[1])][std::stoi(m[2])] = true;
    }
    for (auto& v : seen)
        for (bool b : v)
            EXPECT_TRUE(b);
}

TEST_F(JournaTest, OpeningRulesAndSeparator)
{
    const std::string a = zido::test::makeTempFolder("loga");
    const std::string b = zido::test::makeTempFolder("logb");
    EXPECT_FALSE(OVInitializeLogA(nullptr));
    EXPECT_FALSE(OVInitializeLogA(""));
    EXPECT_FALSE(OVInitializeLogA((a + "/missing/folder").c_str()));
    ASSERT_TRUE(OVInitializeLogA((a + "/").c_str())); // no second slash
    EXPECT_TRUE(OVInitializeLogA(b.c_str()));         // already open: first folder stays
    JournaTextA("hello");
    char path[1024];
    OVGetLogFilePath(path, sizeof path);
    EXPECT_EQ(std::string(path).find("//"), std::string::npos);
    // The second opening answered true, yet only the first folder may have got a file.
    EXPECT_EQ(filesIn(a).size(), 1u);
    EXPECT_TRUE(filesIn(b).empty());
}

TEST_F(JournaTest, MessagesOutsideAnOpenLogAreDropped)
{
    g_received.clear();
    // Registered while the log is closed, so neither message may reach it.
    OVInitializeLogEx(collect);
    JournaTextA("before open");
    OVPrintfTextA("before %s", "open");
    EXPECT_TRUE(g_received.empty());
    OVInitializeLogEx(nullptr);
}

TEST_F(JournaTest, CallbackGetsBareMessageOrStampedLine)
{
    const std::string folder = zido::test::makeTempFolder("logcb");
    ASSERT_TRUE(OVInitializeLogA(folder.c_str()));
    g_received.clear();
    OVInitializeLogEx(collect);
    JournaTextA("plain %s %n text");
    OVPrintfTextA("value %d", 42);
    JournaTextW(L"wide");
    // The plain writers pass on the bare message; the formatted one passes 24 characters of time,
    // a blank, the text and a newline.
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_received[0], "plain %s %n text"); // never used as a format
    EXPECT_TRUE(std::regex_match(g_received[1], std::regex(R"(.{24} value 42\n)")));
    EXPECT_EQ(g_received[2], "wide");
    OVDeInitializeLog();
    JournaTextA("after close");
    EXPECT_EQ(g_received.size(), 3u);
}

TEST_F(JournaTest, LongMessagesAreWrittenWholeOrCutNeverOverflow)
{
    const std::string folder = zido::test::makeTempFolder("loglong");
    ASSERT_TRUE(OVInitializeLogA(folder.c_str()));
    const std::string big(10000, 'a');
    JournaTextA(big.c_str());
    OVPrintfTextA("%s", big.c_str());
    JournaTextA("after");
    const auto names = filesIn(folder);
    ASSERT_EQ(names.size(), 1u);
    bool ok = false;
    const auto lines = records(zido::test::readFile(folder + "/" + names[0]), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 3u);
    // The text starts at 25, after 24 characters of time and a blank.
    EXPECT_EQ(lines[0].substr(25), big);
    // The formatted record is cut to between 2001 and 2047 bytes. The record after it must still
    // be found intact, so the cut one keeps its separator.
    EXPECT_LT(lines[1].size(), 2048u);
    EXPECT_GT(lines[1].size(), 2000u);
    EXPECT_EQ(lines[2].substr(25), "after");
}

TEST_F(JournaTest, ReopeningInTheSameSecondKeepsEarlierLines)
{
    const std::string folder = zido::test::makeTempFolder("logre");
    ASSERT_TRUE(OVInitializeLogA(folder.c_str()));
    JournaTextA("first run");
    OVDeInitializeLog();
    ASSERT_TRUE(OVInitializeLogA(folder.c_str()));
    JournaTextA("second run");
    OVDeInitializeLog();
    // The second opening may fall in the same second or the next, giving one file or two; joining
    // all files makes the check hold either way.
    std::string all;
    for (const auto& n : filesIn(folder))
        all += zido::test::readFile(folder + "/" + n);
    EXPECT_NE(all.find("first run"), std::string::npos);
    EXPECT_NE(all.find("second run"), std::string::npos);
}

TEST(JournaTime, TimeStringForms)
{
    // 100 bytes are below the required 256, so the buffer must stay as it was.
    char small[100] = "unchanged";
    GetTimeString(small, sizeof small, 0, true);
    EXPECT_STREQ(small, "unchanged");
    char buf[256];
    GetTimeString(buf, sizeof buf, 1700000000, false);
    // 24 characters of time plus the blank that replaces the newline; the form for file names
    // drops it and has 24.
    EXPECT_EQ(std::strlen(buf), 25u);
    EXPECT_EQ(buf[24], ' ');
    GetTimeString(buf, sizeof buf, 1700000000, true);
    EXPECT_EQ(std::strlen(buf), 24u);
    EXPECT_EQ(std::string(buf).find(':'), std::string::npos);
}

} // namespace
