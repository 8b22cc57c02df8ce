#include "OVCoreLib/COVFileManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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
}

} // namespace

#include <csignal>
#include <sys/resource.h>

namespace {

TEST(COVFileManager, AtomicWriteKeepsTheOldFileWhenTheDiskFills)
{
    const std::string root = zido::test::makeTempFolder("atomic");
    const std::string file = root + "/doc.xml";
    ASSERT_TRUE(COVFileManager::WriteFileAtomically(file.c_str(), "old contents", 12));
    EXPECT_EQ(zido::test::readFile(file), "old contents");

    // A file-size limit makes the write stop part-way, as a full disk does.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    tiny.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tiny);
    const std::string big(500, 'x');
    const bool ok = COVFileManager::WriteFileAtomically(file.c_str(), big.data(), big.size());
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(zido::test::readFile(file), "old contents");
    // No temporary file is left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(root)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(COVFileManager::WriteFileAtomically((root + "/missing/x").c_str(), "a", 1));
}

} // namespace
