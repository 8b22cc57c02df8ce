// Common main for every test executable: a private HOME and XDG folders,
// offscreen Qt, and one QApplication for tests that draw or use widgets.
#include "TestSupport.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zido::test {
// Declared here because TestSupport.h offers tests just the reading side.
void setSandboxRoot(const std::string& root);
}

int main(int argc, char** argv)
{
    std::string base = std::filesystem::temp_directory_path().string() + "/zido-test-XXXXXX";
    // mkdtemp replaces the six X's inside base itself, so everything built from base below must
    // come after it.
    if (!::mkdtemp(base.data())) {
        perror("mkdtemp");
        return 2;
    }
    zido::test::setSandboxRoot(base);
    const std::string home = base + "/home";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    const std::string runtime = base + "/runtime";
    std::filesystem::create_directories(runtime);
    // Qt expects the runtime folder to be open to its owner alone and warns otherwise.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Set after base was made in the system's temporary folder; temporary files that follow TMPDIR
    // then land in the sandbox and go with it.
    const std::string tmp = base + "/tmp";
    std::filesystem::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // A platform chosen by the caller stays, so window tests can run on a real X server.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();

    // Setting this variable, even to nothing, keeps the folder. The error_code form keeps a failed
    // removal from throwing and hiding the tests' result.
    if (!std::getenv("ZIDO_KEEP_TEST_FILES")) {
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }
    return rc;
}
