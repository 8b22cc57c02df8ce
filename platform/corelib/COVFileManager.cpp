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
#include <string>
#include <sys/stat.h>
#include <fcntl.h>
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
    if (!path || !*path || (size > 0 && !data))
        return false;
    RemoveStaleTempFiles(path);
    std::string temp = TempFilePattern(path);
    if (temp.empty())
        return false;
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = true;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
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
    if (ok)
        ok = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(temp.c_str(), path) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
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

// Who wrote a leftover, from the part of its name after its prefix:
// "<host>-<pid>-XXXXXX", or "<pid>-XXXXXX" as older versions named them
// (host empty then).
struct Writer {
    std::string host;
    long pid = 0;
};

bool writerOf(const std::string& rest, Writer* writer)
{
    if (rest.size() < kRandomPart + 1 || rest[rest.size() - kRandomPart] != '-')
        return false;
    for (size_t i = rest.size() - kRandomPart + 1; i < rest.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i])))
            return false;
    const std::string head = rest.substr(0, rest.size() - kRandomPart);
    const size_t dash = head.rfind('-');
    const std::string pid = dash == std::string::npos ? head : head.substr(dash + 1);
    if (pid.empty() || pid.size() > 9 || pid[0] == '0' || pid.find_first_not_of("0123456789") != std::string::npos)
        return false;
    writer->host = dash == std::string::npos ? std::string() : head.substr(0, dash);
    if (dash != std::string::npos && writer->host.empty())
        return false;
    writer->pid = std::strtol(pid.c_str(), nullptr, 10);
    return writer->pid > 0;
}

// A process id says something only on the machine it ran on: another
// machine's leftover (a home folder shared between machines) may belong to a
// run still at work there. Names without a host go by age (see RemoveLeftovers).
bool writerIsGone(const Writer& writer)
{
    if (writer.host.empty() || writer.host != COVFileManager::HostName())
        return false;
    // EPERM: a process of another user has that id, so it is alive.
    return ::kill(static_cast<pid_t>(writer.pid), 0) != 0 && errno == ESRCH;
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
        Writer writer;
        if (!writerOf(name.substr(prefix.size()), &writer) || !writerIsGone(writer))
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

int COVFileManager::RemoveLeftovers(const char* folder)
{
    if (!folder || !*folder)
        return 0;
    const std::string privatePrefix = std::string(kPrivateTempPrefix) + "-";
    const std::string stagingPrefix = std::string(kStagingPrefix) + "-";
    int removed = 0;
    listFolder(folder, [&](const std::filesystem::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        bool isFolder = true;
        std::string rest;
        if (name.compare(0, privatePrefix.size(), privatePrefix) == 0) {
            rest = name.substr(privatePrefix.size());
        } else if (name.compare(0, stagingPrefix.size(), stagingPrefix) == 0) {
            rest = name.substr(stagingPrefix.size());
        } else if (const size_t mark = name.rfind(kTempMark); name[0] == '.' && mark != std::string::npos && mark > 1) {
            rest = name.substr(mark + std::strlen(kTempMark));
            isFolder = false;
        } else {
            return;
        }
        Writer writer;
        if (!writerOf(rest, &writer))
            return;
        // Only this user's own, of the kind its name says, never through a link.
        struct stat st;
        if (::lstat(entry.path().c_str(), &st) != 0 || st.st_uid != ::geteuid()
            || (isFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
            return;
        if (writer.host.empty()) {
            // Named by an older version with its process id alone: its
            // machine is unknown, so only its age can tell it was left
            // behind; until then it stays, without a line at every start.
            if (!untouchedForAWeek(st))
                return;
            COVObject::LogMessage(OV_LOG_INFO, "Leftovers: %s, left by an older version over a week ago, is removed",
                                  entry.path().c_str());
        } else if (!writerIsGone(writer)) {
            return;
        }
        std::error_code gone;
        if (isFolder ? std::filesystem::remove_all(entry.path(), gone) > 0 && !gone
                     : ::unlink(entry.path().c_str()) == 0)
            ++removed;
        else
            COVObject::LogMessage(OV_LOG_WARNING, "Leftovers: %s could not be removed: %s", entry.path().c_str(),
                                  gone ? gone.message().c_str() : std::strerror(errno));
    });
    return removed;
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
