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
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>
#include <sys/file.h>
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
        std::string templ;
        // Held for the process's life: a sweep in another PID namespace, to
        // which this process id means nothing, leaves it alone.
        static COVWriterHold hold =
            COVFileManager::CreateWorkFolder(sharedTempFolder().c_str(), COVFileManager::kPrivateTempPrefix, &templ);
        if (hold.held()) {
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
    std::string temp;
    COVWriterHold hold = CreateTempFile(path, &temp);
    if (!hold.held())
        return false;
    const int fd = hold.fd();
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
    // Renamed while still held, so no sweep takes it between.
    if (!error && ::rename(temp.c_str(), path) != 0)
        failed(errno);
    hold.release();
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

// What a marked name says an item is.
enum { PrivateFolderKind, StagingFolderKind, TempFileKind };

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

// A process id says something only in the PID namespace of this process:
// a live one keeps an item (an older build held no lock), a gone one proves
// nothing (a container's run has ids of its own).
bool processIsGone(long pid)
{
    // EPERM: a process of another user has that id, so it is alive.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Takes the writer's lock of an item this process has just made, through
// fd. False when a sweep took the item before (it removes it). A file
// system without locks lends none to the sweep either, which then keeps it.
bool holdAsWriter(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK;
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

enum class Lock { Taken, Held, CannotTell };

// Takes the lock of a listed item as the sweep: the descriptor that holds it
// (the caller closes it), or -1 and why not. Never through a link, and only
// the very item that was listed.
int takeLeftover(const char* path, bool folder, const struct stat& listed, Lock* lock)
{
    int fd = -1;
    if (folder) {
        fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } else {
        // Read-write where it can: a network file system lends an exclusive
        // lock only to a writer.
        fd = ::open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    *lock = Lock::CannotTell;
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            *lock = Lock::Held;
        ::close(fd);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_dev != listed.st_dev || st.st_ino != listed.st_ino) {
        ::close(fd);
        return -1;
    }
    *lock = Lock::Taken;
    return fd;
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

namespace {

// Removes the marked items of folder that wanted picks and whose writer is
// proven gone (see RemoveLeftovers); tell logs what goes and what stays.
int sweepFolder(const std::string& folder, COVFileManager::LeftoverPlace place, bool tell,
                const std::function<bool(const std::string& name, int kind, bool here)>& wanted)
{
    const std::string privatePrefix = std::string(COVFileManager::kPrivateTempPrefix) + "-";
    const std::string stagingPrefix = std::string(COVFileManager::kStagingPrefix) + "-";
    struct Item {
        std::filesystem::path path;
        int kind;
        Writer writer;
        long pid;
        struct stat st;
    };
    std::vector<Item> items;
    listFolder(folder, [&](const std::filesystem::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        const char* path = entry.path().c_str();
        int kind;
        std::string rest;
        if (name.compare(0, privatePrefix.size(), privatePrefix) == 0) {
            rest = name.substr(privatePrefix.size());
            kind = PrivateFolderKind;
        } else if (name.compare(0, stagingPrefix.size(), stagingPrefix) == 0) {
            rest = name.substr(stagingPrefix.size());
            kind = StagingFolderKind;
        } else if (const size_t mark = name.rfind(kTempMark); name[0] == '.' && mark != std::string::npos && mark > 1) {
            rest = name.substr(mark + std::strlen(kTempMark));
            kind = TempFileKind;
        } else {
            return;
        }
        long pid = 0;
        const Writer writer = writerOf(rest, &pid);
        if (writer == Writer::NotOurs)
            return;
        // Only this user's own, of the kind its name says, never through a link.
        struct stat st;
        const bool isFolder = kind != TempFileKind;
        if (::lstat(path, &st) != 0 || st.st_uid != ::geteuid()
            || (isFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) {
            if (tell && writer == Writer::ThisMachine)
                COVObject::LogMessage(OV_LOG_INFO, "Leftovers: %s is named like ours but is not of its kind; kept", path);
            return;
        }
        if (writer == Writer::OtherMachine) {
            // Its machine's locks may not reach here (a home folder shared
            // between machines): it may belong to a run at work there.
            if (tell)
                COVObject::LogMessage(OV_LOG_INFO, "Leftovers: %s was written on another machine; kept", path);
            return;
        }
        items.push_back({entry.path(), kind, writer, pid, st});
    });

    // A writer at work holds a lock on what it writes. While it holds one
    // item here, none of its items here goes: an import holds one for all
    // its copies until they are filed.
    std::set<long> candidates, atWork;
    for (const Item& item : items)
        if (item.writer == Writer::ThisMachine && wanted(item.path.filename().string(), item.kind, true))
            candidates.insert(item.pid);
    for (const Item& item : items) {
        if (item.writer != Writer::ThisMachine || !candidates.count(item.pid))
            continue;
        Lock lock;
        const int fd = takeLeftover(item.path.c_str(), item.kind != TempFileKind, item.st, &lock);
        if (fd >= 0)
            ::close(fd);
        if (lock == Lock::Held)
            atWork.insert(item.pid);
    }

    int removed = 0;
    for (const Item& item : items) {
        const std::string name = item.path.filename().string();
        const char* path = item.path.c_str();
        if (!wanted(name, item.kind, item.writer == Writer::ThisMachine))
            continue;
        if (item.writer == Writer::ThisMachine && atWork.count(item.pid))
            continue;
        const bool isFolder = item.kind != TempFileKind;
        bool byAge = false;
        if (item.writer == Writer::OldVersion) {
            // Named by an older version with its process id alone: its
            // machine is unknown and a name of that form is one a user may
            // give a folder ("zidorazi-2024-photos"). Only what can be
            // nothing but ours goes, once a week untouched: a hidden file
            // with the temporary mark, or a private folder as mkdtemp made
            // it (owner only) in the temporary folder.
            const bool provable = item.kind == TempFileKind
                                  || (item.kind == PrivateFolderKind && place == COVFileManager::LeftoverPlace::TemporaryFolder
                                      && (item.st.st_mode & 077) == 0 && looksDrawn(name));
            if (!provable) {
                if (tell)
                    COVObject::LogMessage(OV_LOG_INFO,
                                          "Leftovers: %s is named like an older version's but may be the user's; kept",
                                          path);
                continue;
            }
            if (!untouchedForAWeek(item.st))
                continue; // until then it stays, without a line at every start
            byAge = true;
        }
        Lock lock;
        const int fd = takeLeftover(path, isFolder, item.st, &lock);
        if (fd < 0) {
            if (lock == Lock::Held)
                continue; // a writer at work
            if (item.writer == Writer::ThisMachine) {
                // No lock to be had here (a file system without them): a
                // week untouched and no such process here is all the proof.
                if (!untouchedForAWeek(item.st) || !processIsGone(item.pid))
                    continue;
                byAge = true;
            }
        } else if (item.writer == Writer::ThisMachine && !processIsGone(item.pid)) {
            ::close(fd); // a process of that id is alive here: an older build, which held no lock, may be at work
            continue;
        }
        // Removed while the lock is held, so a writer that made it this
        // moment sees it gone and makes another.
        std::error_code gone;
        const bool ok = isFolder ? std::filesystem::remove_all(item.path, gone) > 0 && !gone : ::unlink(path) == 0;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (ok) {
            ++removed;
            if (!tell)
                continue;
            if (byAge)
                COVObject::LogMessage(OV_LOG_WARNING, "Leftovers: %s, left by %s over a week ago, is removed", path,
                                      item.writer == Writer::OldVersion ? "an older version" : "a run");
            else
                COVObject::LogMessage(OV_LOG_INFO, "Leftovers: %s, left by a run that is gone, is removed", path);
        } else if (tell) {
            COVObject::LogMessage(OV_LOG_WARNING, "Leftovers: %s could not be removed: %s", path,
                                  gone ? gone.message().c_str() : std::strerror(error));
        }
    }
    return removed;
}

} // namespace

int COVFileManager::RemoveStaleTempFiles(const char* target)
{
    if (!target || !*target)
        return 0;
    std::string folder, base;
    splitTarget(target, &folder, &base);
    if (base.empty())
        return 0;
    const std::string prefix = tempPrefix(base);
    // "<host>-<pid>-XXXXXX" of this machine and nothing else: another name is not ours.
    return sweepFolder(folder, LeftoverPlace::BesideUserFiles, false, [&](const std::string& name, int kind, bool here) {
        return here && kind == TempFileKind && name.compare(0, prefix.size(), prefix) == 0;
    });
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
    return sweepFolder(folder, place, true, [](const std::string&, int, bool) { return true; });
}

namespace {

// An item named from pattern, made by make (its open descriptor, or -1 with
// errno) and held as its writer. A sweep may take an item between its
// making and its lock: then it is gone, and another is made.
template <typename Make>
COVWriterHold makeHeld(const std::string& pattern, Make make, std::string* path)
{
    if (pattern.empty()) {
        errno = EINVAL;
        return {};
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = pattern;
        const int fd = make(name);
        if (fd < 0)
            return {};
        if (holdAsWriter(fd)) {
            if (path)
                *path = name;
            return COVWriterHold(fd);
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return {};
}

} // namespace

COVWriterHold COVFileManager::CreateTempFile(const char* target, std::string* path)
{
    return makeHeld(TempFilePattern(target), [](std::string& name) { return ::mkostemp(name.data(), O_CLOEXEC); },
                    path);
}

COVWriterHold COVFileManager::CreateWorkFolder(const char* folder, const char* prefix, std::string* path)
{
    return makeHeld(
        WorkFolderPattern(folder, prefix),
        [](std::string& name) {
            if (!::mkdtemp(name.data()))
                return -1;
            const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                ::rmdir(name.c_str());
                errno = error;
            }
            return fd;
        },
        path);
}

void COVWriterHold::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

COVFileManager::FolderHold::FolderHold(const std::string& folder)
{
    if (!folder.empty())
        m_hold = CreateTempFile((withoutTrailingSlash(folder) + "/zidorazi-writer").c_str(), &m_path);
}

COVFileManager::FolderHold::~FolderHold()
{
    if (m_hold.held())
        ::unlink(m_path.c_str());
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
