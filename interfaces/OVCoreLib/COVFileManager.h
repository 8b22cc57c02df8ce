#pragma once
#include <string>
// User folders and small file operations. Folders come from the XDG locations:
// Application Support is $XDG_DATA_HOME, Caches $XDG_CACHE_HOME. The temporary
// folder is one private folder per process (mode 0700), made on first use.
// Paths are written without a trailing "/"; a buffer too small gives false.
#include "OVCoreExport.h"

#include <cstddef>
#include <utility>

// A writer's hold on a temporary file or work folder it made: an advisory
// lock (flock) on the item, taken when it is made and kept while the hold
// lives. The leftover sweep removes only items whose lock it can take, so a
// live writer's are kept whatever PID namespace or machine it runs in. Move
// only; releasing it closes its descriptor (for a file: one open on the file
// itself, which its writer may use).
class OVCORE_EXPORT COVWriterHold {
public:
    COVWriterHold() = default;
    explicit COVWriterHold(int fd)
        : m_fd(fd)
    {
    }
    ~COVWriterHold() { release(); }
    COVWriterHold(COVWriterHold&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    COVWriterHold& operator=(COVWriterHold&& other) noexcept
    {
        if (this != &other) {
            release();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    COVWriterHold(const COVWriterHold&) = delete;
    COVWriterHold& operator=(const COVWriterHold&) = delete;

    bool held() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void release();

private:
    int m_fd = -1;
};

class OVCORE_EXPORT COVFileManager {
public:
    static bool GetApplicationSupportPath(char* buffer, int size);
    static bool GetUserMoviePath(char* buffer, int size);
    static bool GetUserDocumentsPath(char* buffer, int size);
    static bool GetUserCachesPath(char* buffer, int size);
    static bool GetUserMusicPath(char* buffer, int size);
    static bool GetUserTempPath(char* buffer, int size);

    // True when path exists and is a folder (isFolder) or not a folder (!isFolder).
    static bool PathFileExist(const char* path, bool isFolder);
    // Makes the folder with its missing parents; 0 on success (also when it
    // already exists), -1 on failure.
    static int CreateDirectroy(const char* path);
    // Deletes a file or an empty folder; 0 on success, -1 on failure.
    static int DeleteFile(const char* path);
    // Size of a file in bytes, -1 when it cannot be read.
    static long long GetFileSize(const char* path);
    // Replaces path with data through a temporary file in the same folder:
    // every byte is checked and synced before the rename, so a full disk or a
    // crash leaves the old file whole. False on any failure, errno telling why
    // (ENOSPC, EFBIG...); stale temporary files of the target go first.
    static bool WriteFileAtomically(const char* path, const void* data, size_t size);
    // Renames from to to unless something stands at to (false, errno
    // EEXIST); on a file system without an atomic form, through a hard link.
    static bool RenameNoReplace(const char* from, const char* to);
    // Writes every byte to an open descriptor (short writes and EINTR
    // retried); false on the first failure.
    static bool WriteAll(int fd, const void* data, size_t size);

    // The writer of a leftover is its machine and its process:
    // "<host>-<pid>", host being this machine's name with every character
    // other than letters, digits, ".", "-" and "_" made "_".
    static std::string HostName();

    // The name form of a temporary file beside target that is ours and
    // tells its target and writer:
    // "<folder>/.<name>.zidotmp-<host>-<pid>-XXXXXX" (hidden; a long name is
    // cut to fit). Empty when target names no file. Every item of this form
    // or of WorkFolderPattern is made through CreateTempFile,
    // CreateWorkFolder or TempFileName under a FolderHold, which hold it: an
    // item made any other way is one a sweep elsewhere takes while it is
    // written.
    static std::string TempFilePattern(const char* target);
    // A name of that pattern with its six characters drawn here, for a file
    // another part creates itself (exclusively, so a clash fails there). Its
    // writer holds a hold on an item of the same folder (FolderHold) while
    // the file waits there.
    static std::string TempFileName(const char* target);
    // Makes a temporary file of target (TempFilePattern, mode 0600) and holds
    // it; the hold's descriptor is open read-write on it. Its path in *path.
    // No hold (errno set) when it cannot be made.
    static COVWriterHold CreateTempFile(const char* target, std::string* path);
    // Holds every temporary file of this process in folder while it lives,
    // through a hidden file of its own there (removed on release): for files
    // that wait long unopened, like an import's copies until they are filed.
    class OVCORE_EXPORT FolderHold {
    public:
        explicit FolderHold(const std::string& folder);
        ~FolderHold();
        FolderHold(const FolderHold&) = delete;
        FolderHold& operator=(const FolderHold&) = delete;
        bool held() const { return m_hold.held(); }

    private:
        COVWriterHold m_hold;
        std::string m_path;
    };
    // Removes the temporary files of target written on this machine whose
    // writer is gone (a save or an export killed half-way), by the rules of
    // RemoveLeftovers. Returns how many went.
    static int RemoveStaleTempFiles(const char* target);

    // mkdtemp pattern of a work folder inside folder that tells its writer:
    // "<folder>/<prefix>-<host>-<pid>-XXXXXX". prefix is one of kPrivateTempPrefix
    // (a process's private temporary folder) and kStagingPrefix (a DVD
    // folder being put together beside its destination).
    static constexpr const char* kPrivateTempPrefix = "zidorazi";
    static constexpr const char* kStagingPrefix = ".zidorazi-dvd";
    static std::string WorkFolderPattern(const char* folder, const char* prefix);
    // Makes a work folder of that pattern (mkdtemp, mode 0700) and holds it.
    static COVWriterHold CreateWorkFolder(const char* folder, const char* prefix, std::string* path);
    // Removes from folder (not below it) what runs of this program left
    // behind when they were killed: private temporary folders, staging
    // folders and temporary files named as above, owned by this user, written
    // on this machine, whose writer is gone: their lock can be taken and no
    // other item of the same writer in folder is held. A process id proves
    // nothing alone (another PID namespace has its own); one alive here still
    // keeps an item, as older builds held no locks. Another machine's are
    // kept. Names without a machine (older versions) go only
    // where nothing but this program makes them, once untouched for a week:
    // hidden temporary files anywhere, private temporary folders (owner only,
    // six drawn characters) only in the temporary folder; anywhere else such
    // a name may be a user's folder ("zidorazi-2024-photos") and is kept. What
    // goes and what looks like ours but stays is logged; a folder that cannot
    // be listed is logged and skipped. Returns how many went.
    enum class LeftoverPlace { TemporaryFolder, BesideUserFiles };
    static int RemoveLeftovers(const char* folder, LeftoverPlace place);
    // The shared temporary folder ($TMPDIR, else /tmp) that holds every
    // process's private one.
    static std::string SharedTempPath();
};
