// Settings written through the atomic writer: under a limit on file size the
// old file stays byte for byte and the log names the failure; without one
// the change reads back whole, also into a file Qt cannot read whole and
// through a link.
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
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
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
    rlim_t limit = kLimit;
};

const Case kCases[] = {
    {"a long value", false},
    {"a list of long paths", false},
    {"a small value", true},
    {"another program's preference", false},
    // Below the few bytes of the lock file: the lock's own write fails first.
    {"a small value", true, 8},
};

std::string fileOf(const Case& c, const std::string& folder)
{
    return std::string(c.change) == "another program's preference" ? folder + "/org.example.limits.conf"
                                                                   : folder + "/Zidorazi.conf";
}

// Settings as they stood before: small, or above the limit.
void writeOld(const std::string& file, bool aboveLimit, rlim_t limit = kLimit)
{
    const QString path = QString::fromStdString(file);
    ASSERT_TRUE(OVWriteSettings(path, [&](QSettings& s) {
        s.setValue(QStringLiteral("General/kept"), QStringLiteral("a value, with \"quotes\" and ü"));
        s.setValue(QStringLiteral("LibraryPath"), QStringLiteral("/home/user/Pictures"));
        if (aboveLimit)
            s.setValue(QStringLiteral("export/folder"), longPath());
    }));
    ASSERT_EQ(fs::file_size(file) > limit, aboveLimit);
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
    const char* bytes = std::getenv("ZIDO_SETTINGS_LIMIT");
    ASSERT_TRUE(change && file && bytes);
    zido::test::LogCapture log;
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = std::stoul(bytes);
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
        SCOPED_TRACE(std::string(c.change) + ", a limit of " + std::to_string(c.limit) + " bytes");
        const std::string file = fileOf(c, folder);
        fs::remove(file);
        writeOld(file, c.oldAboveLimit, c.limit);
        const std::string before = zido::test::readFile(file);
        const auto listing = [&] {
            std::set<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder))
                names.insert(entry.path().filename().string());
            return names;
        };
        const std::set<std::string> namesBefore = listing();

        zido::test::SelfProcess child{"SettingsWriteChild.DISABLED_ChangesUnderALimit",
                                      {{"ZIDO_SETTINGS_CHANGE", c.change},
                                       {"ZIDO_SETTINGS_FILE", file},
                                       {"ZIDO_SETTINGS_LIMIT", std::to_string(c.limit)}}};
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

namespace {

// The files in folder whose names hold part.
std::vector<std::string> namesWith(const std::string& folder, const std::string& part)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(part) != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

std::map<QString, QString> keysOf(const std::string& file)
{
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    std::map<QString, QString> keys;
    for (const QString& key : settings.allKeys())
        keys[key] = settings.value(key).toStringList().join(QChar(0x1f));
    return keys;
}

} // namespace

// A settings file holding a line a settings object cannot read (a key cut
// short, as an old write under a size limit left them) no longer stops every
// later write: the change is written with all that could be read, the file
// as it was is kept once beside it, and the log says where.
TEST(OVWriteSettings, AFileWithALineCutShortIsWrittenWithTheChange)
{
    struct Case {
        const char* name;
        // The damaged file from a whole one.
        std::function<std::string(const std::string& whole)> damage;
    };
    const Case cases[] = {
        {"its last key cut short",
         [](const std::string& whole) { return whole.substr(0, whole.rfind("folder=") + 3); }},
        {"a key cut short before other lines",
         [](const std::string& whole) {
             std::string bytes = whole;
             return bytes.insert(bytes.find("LibraryPath="), "RecentDocum\n");
         }},
        {"a group cut short", [](const std::string& whole) { return whole + "[expl"; }},
    };
    const std::string folder = zido::test::makeTempFolder("settings-damaged");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = folder + "/" + std::to_string(&c - cases);
        fs::create_directories(dir);
        const std::string file = dir + "/Zidorazi.conf";
        ASSERT_TRUE(OVWriteSettings(QString::fromStdString(file), [](QSettings& s) {
            s.setValue(QStringLiteral("General/kept"), QStringLiteral("a value, with \"quotes\" and ü"));
            s.setValue(QStringLiteral("LibraryPath"), QStringLiteral("/home/user/Pictures"));
            s.setValue(QStringLiteral("RecentDocuments"), recentList());
            s.setValue(QStringLiteral("export/folder"), QStringLiteral("/home/user/Videos"));
        }));
        const std::string damaged = c.damage(zido::test::readFile(file));
        ASSERT_TRUE(zido::test::writeFile(file, damaged));
        std::map<QString, QString> readable;
        {
            // Read on first use, and only once by name in a process: the
            // status is looked at after the first read.
            QSettings before(QString::fromStdString(file), QSettings::IniFormat);
            for (const QString& key : before.allKeys())
                readable[key] = before.value(key).toStringList().join(QChar(0x1f));
            ASSERT_EQ(before.status(), QSettings::FormatError) << "the damage should be one Qt cannot read";
        }

        zido::test::LogCapture log;
        std::string why;
        ASSERT_TRUE(OVWriteSettings(QString::fromStdString(file),
                                    [](QSettings& s) { s.setValue(QStringLiteral("explorer/treeShare"), 0.25); }, &why))
            << why;
        {
            QSettings after(QString::fromStdString(file), QSettings::IniFormat);
            EXPECT_EQ(after.status(), QSettings::NoError);
            EXPECT_EQ(after.value(QStringLiteral("explorer/treeShare")).toDouble(), 0.25);
        }
        std::map<QString, QString> wanted = readable;
        wanted[QStringLiteral("explorer/treeShare")] = QStringLiteral("0.25");
        EXPECT_EQ(keysOf(file), wanted) << "what could be read was not kept";
        const std::vector<std::string> copies = namesWith(dir, "(damaged)");
        ASSERT_EQ(copies, std::vector<std::string>{"Zidorazi (damaged).conf"});
        EXPECT_EQ(zido::test::readFile(dir + "/" + copies[0]), damaged);
        EXPECT_TRUE(log.contains("Zidorazi (damaged).conf", "warning")) << log.all();

        // Whole now: the next write keeps nothing aside.
        ASSERT_TRUE(OVWriteSettings(QString::fromStdString(file),
                                    [](QSettings& s) { s.setValue(QStringLiteral("explorer/treeShare"), 0.5); }));
        EXPECT_EQ(namesWith(dir, "damaged").size(), 1u);
        EXPECT_EQ(QSettings(QString::fromStdString(file), QSettings::IniFormat).value(QStringLiteral("explorer/treeShare")).toDouble(), 0.5);
    }
}

// Settings reached through a link (a dotfiles folder, a synced one) are
// written where the link leads: the link stays a link and names what it did.
TEST(OVWriteSettings, ALinkIsWrittenThroughToItsTarget)
{
    struct Case {
        const char* name;
        // Links as "<path>" -> "<what it holds>", from the settings' folder
        // ("@" there: the folder's absolute path); the first is the settings file.
        std::vector<std::pair<std::string, std::string>> links;
        const char* file; // the file that ends up written
        bool exists;      // before the write
    };
    const Case cases[] = {
        {"an absolute link", {{"a/Zidorazi.conf", "@/dotfiles/a.conf"}}, "dotfiles/a.conf", true},
        {"a relative link", {{"b/Zidorazi.conf", "../dotfiles/b.conf"}}, "dotfiles/b.conf", true},
        {"a link to a link",
         {{"c/Zidorazi.conf", "middle.conf"}, {"c/middle.conf", "../dotfiles/c.conf"}},
         "dotfiles/c.conf",
         true},
        {"a link to a file not made yet", {{"d/Zidorazi.conf", "../dotfiles/d.conf"}}, "dotfiles/d.conf", false},
    };
    const std::string folder = zido::test::makeTempFolder("settings-link");
    fs::create_directories(folder + "/dotfiles");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [at, holds] : c.links) {
            fs::create_directories(fs::path(folder + "/" + at).parent_path());
            fs::create_symlink(holds[0] == '@' ? folder + holds.substr(1) : holds, folder + "/" + at);
        }
        const std::string link = folder + "/" + c.links[0].first;
        const fs::path held = fs::read_symlink(link);
        const std::string file = folder + "/" + c.file;
        if (c.exists) {
            ASSERT_TRUE(zido::test::writeFile(file, "[General]\nkept=yes\n"));
        }

        std::string why;
        ASSERT_TRUE(OVWriteSettings(QString::fromStdString(link),
                                    [](QSettings& s) { s.setValue(QStringLiteral("explorer/treeShare"), 0.25); }, &why))
            << why;
        for (const auto& [at, holds] : c.links)
            EXPECT_TRUE(fs::is_symlink(folder + "/" + at)) << at << " was replaced";
        EXPECT_EQ(fs::read_symlink(link), held);
        ASSERT_TRUE(fs::is_regular_file(file));
        QSettings written(QString::fromStdString(file), QSettings::IniFormat);
        EXPECT_EQ(written.value(QStringLiteral("explorer/treeShare")).toDouble(), 0.25);
        if (c.exists) {
            EXPECT_EQ(written.value(QStringLiteral("kept")).toString(), QStringLiteral("yes"));
        }
    }
}
