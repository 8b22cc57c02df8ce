// Settings written through the atomic writer: under a limit on file size the
// old file stays byte for byte and the log names the failure; without one
// the change reads back whole.
#include "LogCapture.h"
#include "SelfProcess.h"
#include "TestSupport.h"

#include "OVCoreLib/OVPreferences.h"
#include "OVCoreLib/OVSettingsWrite.h"

#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

constexpr rlim_t kLimit = 2048;

// A value of about 6 KB: a long path, as a cut would make a wrong one.
QString longPath()
{
    QString path;
    for (int i = 0; i < 300; ++i)
        path += QStringLiteral("/folder-%1").arg(i, 4, 10, QLatin1Char('0'));
    return path + QStringLiteral("/photo.jpg");
}

QStringList recentList()
{
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << longPath().left(600) + QStringLiteral("/%1.lvk").arg(i);
    return paths;
}

// The changes the table makes, by name.
bool applyChange(const std::string& change, const std::string& file, std::string* why)
{
    const QString path = QString::fromStdString(file);
    if (change == "a long value")
        return OVWriteSettings(path, [](QSettings& s) { s.setValue(QStringLiteral("export/folder"), longPath()); }, why);
    if (change == "a list of long paths")
        return OVWriteSettings(path, [](QSettings& s) { s.setValue(QStringLiteral("RecentDocuments"), recentList()); },
                               why);
    if (change == "a small value")
        return OVWriteSettings(path, [](QSettings& s) { s.setValue(QStringLiteral("explorer/treeShare"), 0.25); }, why);
    if (change == "another program's preference") {
        // "<XDG_CONFIG_HOME>/<domain>.conf"
        const bool ok = OVSetAppPreference("org.example.limits", "LibraryPath", longPath().toUtf8().constData());
        if (why)
            *why = ok ? "" : std::strerror(EFBIG);
        return ok;
    }
    ADD_FAILURE() << "no change " << change;
    return false;
}

struct Case {
    const char* change;
    bool oldAboveLimit; // the file as it stands is larger than the limit already
};

const Case kCases[] = {
    {"a long value", false},
    {"a list of long paths", false},
    {"a small value", true},
    {"another program's preference", false},
};

std::string fileOf(const Case& c, const std::string& folder)
{
    return std::string(c.change) == "another program's preference" ? folder + "/org.example.limits.conf"
                                                                   : folder + "/Zidorazi.conf";
}

// Settings as they stood before: small, or above the limit.
void writeOld(const std::string& file, bool aboveLimit)
{
    const QString path = QString::fromStdString(file);
    ASSERT_TRUE(OVWriteSettings(path, [&](QSettings& s) {
        s.setValue(QStringLiteral("General/kept"), QStringLiteral("a value, with \"quotes\" and ü"));
        s.setValue(QStringLiteral("LibraryPath"), QStringLiteral("/home/user/Pictures"));
        if (aboveLimit)
            s.setValue(QStringLiteral("export/folder"), longPath());
    }));
    ASSERT_EQ(fs::file_size(file) > kLimit, aboveLimit);
}

} // namespace

// The child: the change of $ZIDO_SETTINGS_CHANGE to $ZIDO_SETTINGS_FILE
// under a file-size limit, SIGXFSZ ignored as the application does. It
// fails, says why, and the log names the failure.
TEST(SettingsWriteChild, DISABLED_ChangesUnderALimit)
{
    zido::test::adoptParentFolders();
    const char* change = std::getenv("ZIDO_SETTINGS_CHANGE");
    const char* file = std::getenv("ZIDO_SETTINGS_FILE");
    ASSERT_TRUE(change && file);
    zido::test::LogCapture log;
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = kLimit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string why;
    EXPECT_FALSE(applyChange(change, file, &why));
    EXPECT_EQ(why, std::strerror(EFBIG));
    EXPECT_TRUE(log.contains(std::string("(") + std::strerror(EFBIG) + ")", "error")) << log.all();
    EXPECT_TRUE(log.contains(fs::path(file).filename().string())) << log.all();
}

TEST(OVWriteSettings, UnderAFileSizeLimitTheOldFileStaysWholeAndTheLogSaysWhy)
{
    const std::string folder = zido::test::makeTempFolder("settings");
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.change);
        const std::string file = fileOf(c, folder);
        fs::remove(file);
        writeOld(file, c.oldAboveLimit);
        const std::string before = zido::test::readFile(file);
        const auto listing = [&] {
            std::set<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder))
                names.insert(entry.path().filename().string());
            return names;
        };
        const std::set<std::string> namesBefore = listing();

        zido::test::SelfProcess child{"SettingsWriteChild.DISABLED_ChangesUnderALimit",
                                      {{"ZIDO_SETTINGS_CHANGE", c.change}, {"ZIDO_SETTINGS_FILE", file}}};
        EXPECT_EQ(zido::test::waitExit(child.start()), 0) << "the child's checks failed";
        EXPECT_TRUE(zido::test::readFile(file) == before) << "the settings file changed under the limit";
        EXPECT_EQ(listing(), namesBefore);

        // Without the limit the same change goes through and reads back whole.
        std::string why;
        ASSERT_TRUE(applyChange(c.change, file, &why)) << why;
        QSettings after(QString::fromStdString(file), QSettings::IniFormat);
        EXPECT_EQ(after.value(QStringLiteral("General/kept")).toString(),
                  QStringLiteral("a value, with \"quotes\" and ü"));
        if (std::string(c.change) == "a list of long paths")
            EXPECT_EQ(after.value(QStringLiteral("RecentDocuments")).toStringList(), recentList());
        else if (std::string(c.change) == "a small value")
            EXPECT_EQ(after.value(QStringLiteral("explorer/treeShare")).toDouble(), 0.25);
        else if (std::string(c.change) == "a long value")
            EXPECT_EQ(after.value(QStringLiteral("export/folder")).toString(), longPath());
        else
            EXPECT_EQ(after.value(QStringLiteral("LibraryPath")).toString(), longPath());
    }
}
