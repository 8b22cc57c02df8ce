#include "OVCoreLib/COVFileManager.h"

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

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

std::string privateTempFolder()
{
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] {
        std::string base;
        const char* tmp = std::getenv("TMPDIR");
        base = (tmp && tmp[0] == '/') ? withoutTrailingSlash(tmp) : std::string("/tmp");
        std::string templ = base + "/zidorazi-XXXXXX";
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
    std::string temp = std::string(path) + ".tmp-XXXXXX";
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
