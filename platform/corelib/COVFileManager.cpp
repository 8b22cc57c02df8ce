#include "OVCoreLib/COVFileManager.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVUtf8.h"

#include <QStandardPaths>
#include <QString>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <signal.h>

namespace {

bool copyOut(const std::string& text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    if (text.empty() || text.size() + 1 > static_cast<size_t>(size)) {
        buffer[0] = 0;
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/tmp");
}

// XDG variable when absolute, else the usual default below HOME.
std::string xdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return withoutTrailingSlash(value);
    return homeFolder() + "/" + fallback;
}

std::string standardFolder(QStandardPaths::StandardLocation where, const char* fallback)
{
    const QString path = QStandardPaths::writableLocation(where);
    if (!path.isEmpty())
        return withoutTrailingSlash(path.toStdString());
    return homeFolder() + "/" + fallback;
}

std::string sharedTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && tmp[0] == '/') ? withoutTrailingSlash(tmp) : std::string("/tmp");
}

std::string privateTempFolder()
{
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] {
        // Named with this machine and this process's id: a later run here
        // removes it when this one was killed before it could.
        std::string templ =
            COVFileManager::WorkFolderPattern(sharedTempFolder().c_str(), COVFileManager::kPrivateTempPrefix);
        if (::mkdtemp(templ.data())) {
            folder = templ; // mkdtemp makes it 0700
            // The folder is this process's own: it goes when the process ends.
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            });
        }
    });
    return folder;
}

} // namespace

bool COVFileManager::GetApplicationSupportPath(char* buffer, int size)
{
    return copyOut(xdgFolder("XDG_DATA_HOME", ".local/share"), buffer, size);
}

bool COVFileManager::GetUserCachesPath(char* buffer, int size)
{
    return copyOut(xdgFolder("XDG_CACHE_HOME", ".cache"), buffer, size);
}

bool COVFileManager::GetUserMoviePath(char* buffer, int size)
{
    return copyOut(standardFolder(QStandardPaths::MoviesLocation, "Videos"), buffer, size);
}

bool COVFileManager::GetUserDocumentsPath(char* buffer, int size)
{
    return copyOut(standardFolder(QStandardPaths::DocumentsLocation, "Documents"), buffer, size);
}

bool COVFileManager::GetUserMusicPath(char* buffer, int size)
{
    return copyOut(standardFolder(QStandardPaths::MusicLocation, "Music"), buffer, size);
}

bool COVFileManager::GetUserTempPath(char* buffer, int size)
{
    return copyOut(privateTempFolder(), buffer, size);
}

bool COVFileManager::PathFileExist(const char* path, bool isFolder)
{
    if (!path || !*path)
        return false;
    struct stat st;
    if (::stat(path, &st) != 0)
        return false;
    return isFolder ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode);
}

int COVFileManager::CreateDirectroy(const char* path)
{
    if (!path || !*path)
        return -1;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        return -1;
    return std::filesystem::is_directory(path, ec) ? 0 : -1;
}

int COVFileManager::DeleteFile(const char* path)
{
    if (!path || !*path)
        return -1;
    return std::remove(path) == 0 ? 0 : -1;
}

long long COVFileManager::GetFileSize(const char* path)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

bool COVFileManager::WriteFileAtomically(const char* path, const void* data, size_t size)
{
    if (!path || !*path || (size > 0 && !data)) {
        errno = EINVAL;
        return false;
    }
    RemoveStaleTempFiles(path);
    std::string temp = TempFilePattern(path);
    if (temp.empty()) {
        errno = EINVAL;
        return false;
    }
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // The first failure's errno is what the caller is told.
    int error = 0;
    const auto failed = [&error](int why) {
        if (!error)
            error = why ? why : EIO;
    };
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (!error && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed(errno);
        else if (n == 0)
            failed(ENOSPC);
        else {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    // Keep the permissions of the file being replaced; new files get the usual ones.
    struct stat st;
    mode_t mode = 0644;
    if (::stat(path, &st) == 0)
        mode = st.st_mode & 07777;
    else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (!error && ::fchmod(fd, mode) != 0)
        failed(errno);
    if (!error && ::fsync(fd) != 0)
        failed(errno);
    if (::close(fd) != 0)
        failed(errno);
    if (!error && ::rename(temp.c_str(), path) != 0)
        failed(errno);
    if (error) {
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    return true;
}

namespace {

constexpr const char* kTempMark = ".zidotmp-";
// "-XXXXXX" of mkstemp and mkdtemp.
constexpr size_t kRandomPart = 7;

void splitTarget(const std::string& target, std::string* folder, std::string* base)
{
    const size_t slash = target.rfind('/');
    *folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    *base = slash == std::string::npos ? target : target.substr(slash + 1);
}

// This process as the names of its leftovers tell it: "<host>-<pid>".
std::string writerTag()
{
    return COVFileManager::HostName() + "-" + std::to_string(::getpid());
}

// ".<base>.zidotmp-": the start of every temporary file of base. A long base
// is cut so that the whole name still fits a file name.
std::string tempPrefix(const std::string& base)
{
    const size_t tail = std::strlen(kTempMark) + COVFileManager::HostName().size() + 1 + 10 + kRandomPart;
    const size_t room = NAME_MAX > tail + 1 ? NAME_MAX - tail - 1 : 0;
    return "." + OVUtf8Cut(base, room) + kTempMark;
}

// "<pid>-XXXXXX" exactly: a process id without a leading zero and the six
// letters or digits of mkstemp and mkdtemp.
bool pidAndRandom(const std::string& rest, long* pid)
{
    if (rest.size() < kRandomPart + 1 || rest[rest.size() - kRandomPart] != '-')
        return false;
    for (size_t i = rest.size() - kRandomPart + 1; i < rest.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i])))
            return false;
    const std::string digits = rest.substr(0, rest.size() - kRandomPart);
    if (digits.empty() || digits.size() > 9 || digits[0] == '0'
        || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *pid = std::strtol(digits.c_str(), nullptr, 10);
    return *pid > 0;
}

// Who wrote a leftover, from the part of its name after its prefix.
enum class Writer {
    NotOurs,
    ThisMachine,  // "<this host>-<pid>-XXXXXX"
    OtherMachine, // "<another host>-<pid>-XXXXXX"
    OldVersion,   // "<pid>-XXXXXX": older versions named no machine
};

Writer writerOf(const std::string& rest, long* pid)
{
    const std::string host = COVFileManager::HostName() + "-";
    if (rest.compare(0, host.size(), host) == 0 && pidAndRandom(rest.substr(host.size()), pid))
        return Writer::ThisMachine;
    if (pidAndRandom(rest, pid))
        return Writer::OldVersion;
    const size_t random = rest.size() >= kRandomPart ? rest.size() - kRandomPart : 0;
    const size_t dash = random > 0 ? rest.rfind('-', random - 1) : std::string::npos;
    if (dash != std::string::npos && dash > 0 && pidAndRandom(rest.substr(dash + 1), pid))
        return Writer::OtherMachine;
    return Writer::NotOurs;
}

// A process id says something only on the machine it ran on: another
// machine's leftover (a home folder shared between machines) may belong to a
// run still at work there.
bool writerIsGone(long pid)
{
    // EPERM: a process of another user has that id, so it is alive.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// mkdtemp draws its six characters from upper and lower case letters and
// digits; six of one kind ("photos", "backup") is a word someone typed.
bool looksDrawn(const std::string& name)
{
    const std::string random = name.substr(name.size() - (kRandomPart - 1));
    int lower = 0, upper = 0, digit = 0;
    for (const char c : random) {
        lower += std::islower(static_cast<unsigned char>(c)) != 0;
        upper += std::isupper(static_cast<unsigned char>(c)) != 0;
        digit += std::isdigit(static_cast<unsigned char>(c)) != 0;
    }
    return (lower > 0) + (upper > 0) + (digit > 0) >= 2;
}

// No run writes to its temporary files or folders for a week.
bool untouchedForAWeek(const struct stat& st)
{
    constexpr time_t kWeek = 7 * 24 * 3600;
    return st.st_mtime < ::time(nullptr) - kWeek;
}

// Calls visit for each entry of folder. Listing errors (a network folder
// going away, a permission change) end the listing with a log line instead
// of an exception; a folder that does not exist is nothing to list.
template <typename Visit>
void listFolder(const std::string& folder, Visit&& visit)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    const std::filesystem::directory_iterator end;
    for (; !ec && it != end; it.increment(ec))
        visit(*it);
    if (ec && ec != std::errc::no_such_file_or_directory)
        COVObject::LogMessage(OV_LOG_WARNING, "Leftovers: %s could not be listed: %s", folder.c_str(),
                              ec.message().c_str());
}

} // namespace

std::string COVFileManager::HostName()
{
    static const std::string name = [] {
        char buffer[HOST_NAME_MAX + 1] = {};
        if (::gethostname(buffer, sizeof buffer - 1) != 0)
            buffer[0] = 0;
        std::string tag;
        for (const char* c = buffer; *c; ++c) {
            const bool kept = std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-' || *c == '_';
            tag += kept ? *c : '_';
        }
        return tag.empty() ? std::string("localhost") : tag;
    }();
    return name;
}

std::string COVFileManager::TempFilePattern(const char* target)
{
    if (!target || !*target)
        return {};
    std::string folder, base;
    splitTarget(target, &folder, &base);
    if (base.empty() || base == "." || base == "..")
        return {};
    return (folder == "/" ? std::string() : folder) + "/" + tempPrefix(base) + writerTag() + "-XXXXXX";
}

std::string COVFileManager::TempFileName(const char* target)
{
    std::string name = TempFilePattern(target);
    if (name.empty())
        return {};
    static constexpr char kDrawn[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 draw{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kDrawn - 2);
    for (size_t i = name.size() - (kRandomPart - 1); i < name.size(); ++i)
        name[i] = kDrawn[pick(draw)];
    return name;
}

int COVFileManager::RemoveStaleTempFiles(const char* target)
{
    if (!target || !*target)
        return 0;
    std::string folder, base;
    splitTarget(target, &folder, &base);
    if (base.empty())
        return 0;
    const std::string prefix = tempPrefix(base);
    int removed = 0;
    listFolder(folder, [&](const std::filesystem::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            return;
        // "<host>-<pid>-XXXXXX" and nothing else: another name is not ours.
        long pid = 0;
        if (writerOf(name.substr(prefix.size()), &pid) != Writer::ThisMachine || !writerIsGone(pid))
            return; // its writer may still be at work
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            return;
        if (::unlink(entry.path().c_str()) == 0)
            ++removed;
    });
    return removed;
}

std::string COVFileManager::WorkFolderPattern(const char* folder, const char* prefix)
{
    if (!folder || !*folder || !prefix || !*prefix)
        return {};
    const std::string f = withoutTrailingSlash(folder);
    return (f == "/" ? std::string() : f) + "/" + prefix + "-" + writerTag() + "-XXXXXX";
}

std::string COVFileManager::SharedTempPath()
{
    return sharedTempFolder();
}

int COVFileManager::RemoveLeftovers(const char* folder, LeftoverPlace place)
{
    if (!folder || !*folder)
        return 0;
    const std::string privatePrefix = std::string(kPrivateTempPrefix) + "-";
    const std::string stagingPrefix = std::string(kStagingPrefix) + "-";
    int removed = 0;
    listFolder(folder, [&](const std::filesystem::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        const char* path = entry.path().c_str();
        enum { PrivateFolder, StagingFolder, TempFile } kind;
        std::string rest;
        if (name.compare(0, privatePrefix.size(), privatePrefix) == 0) {
            rest = name.substr(privatePrefix.size());
            kind = PrivateFolder;
        } else if (name.compare(0, stagingPrefix.size(), stagingPrefix) == 0) {
            rest = name.substr(stagingPrefix.size());
            kind = StagingFolder;
        } else if (const size_t mark = name.rfind(kTempMark); name[0] == '.' && mark != std::string::npos && mark > 1) {
            rest = name.substr(mark + std::strlen(kTempMark));
            kind = TempFile;
        } else {
            return;
        }
        long pid = 0;
        const Writer writer = writerOf(rest, &pid);
        if (writer == Writer::NotOurs)
            return;
        // Only this user's own, of the kind its name says, never through a link.
        struct stat st;
        const bool isFolder = kind != TempFile;
        if (::lstat(path, &st) != 0 || st.st_uid != ::geteuid()
            || (isFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) {
            if (writer == Writer::ThisMachine)
                COVObject::LogMessage(OV_LOG_INFO, "Leftovers: %s is named like ours but is not of its kind; kept", path);
            return;
        }
        bool byAge = false;
        switch (writer) {
        case Writer::NotOurs:
            return;
        case Writer::ThisMachine:
            if (!writerIsGone(pid))
                return; // a run at work now
            break;
        case Writer::OtherMachine:
            COVObject::LogMessage(OV_LOG_INFO, "Leftovers: %s was written on another machine; kept", path);
            return;
        case Writer::OldVersion:
            // Named by an older version with its process id alone: its
            // machine is unknown and a name of that form is one a user may
            // give a folder ("zidorazi-2024-photos"). Only what can be
            // nothing but ours goes, once a week untouched: a hidden file
            // with the temporary mark, or a private folder as mkdtemp made
            // it (owner only) in the temporary folder.
            const bool provable = kind == TempFile
                                  || (kind == PrivateFolder && place == LeftoverPlace::TemporaryFolder
                                      && (st.st_mode & 077) == 0 && looksDrawn(name));
            if (!provable) {
                COVObject::LogMessage(OV_LOG_INFO,
                                      "Leftovers: %s is named like an older version's but may be the user's; kept", path);
                return;
            }
            if (!untouchedForAWeek(st))
                return; // until then it stays, without a line at every start
            byAge = true;
            break;
        }
        std::error_code gone;
        if (isFolder ? std::filesystem::remove_all(entry.path(), gone) > 0 && !gone : ::unlink(path) == 0) {
            ++removed;
            if (byAge)
                COVObject::LogMessage(OV_LOG_WARNING,
                                      "Leftovers: %s, left by an older version over a week ago, is removed", path);
            else
                COVObject::LogMessage(OV_LOG_INFO, "Leftovers: %s, left by a run that is gone, is removed", path);
        } else {
            COVObject::LogMessage(OV_LOG_WARNING, "Leftovers: %s could not be removed: %s", path,
                                  gone ? gone.message().c_str() : std::strerror(errno));
        }
    });
    return removed;
}

bool COVFileManager::RenameNoReplace(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to) {
        errno = EINVAL;
        return false;
    }
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A hard link is made only where no name is.
    if (::link(from, to) != 0)
        return false;
    ::unlink(from);
    return true;
}

bool COVFileManager::WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
