#pragma once
// Burns a list of files and folders onto a disc, erases rewritable discs, and
// keeps a snapshot of the inserted disc; over libburn. The image is made by
// genisoimage (ISO 9660, with Joliet and a UDF bridge on request) and
// streamed into the drive.
//
// Drives are scanned once, at construction (a scan may take seconds: build
// the burner on a worker thread), and forgotten again, so no drive stays
// locked by the program. A drive is held only from setDevice to
// releaseDevice, and its tray is never closed by the program. The test hook ZIDORAZI_BURN_EXTRA_DRIVES appends
// libburn pseudo drives (";"-separated addresses such as stdio:/tmp/disc.iso).
//
// Threads: setDevice binds a timer to the calling thread (the main thread),
// which asks the held drive for changes every 2 s while idle and for progress
// every 200 ms while burning or erasing; every callback runs there. The
// DVD task may call startBurn and stopBurn from its own thread: one lock
// guards the burner's state. No retry and no outside program runs under it:
// startErase returns at once and asks a busy drive again on a thread of its
// own; its failure, like its end, comes through the erase callback.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define DISCORA_EXPORT __attribute__((visibility("default")))

// (code, a, user's b = 0, user)
typedef void (*DiscoraCallback)(unsigned int code, int64_t a, int64_t b, void* user);

enum OVBurnFileSystemType : unsigned int {
    OV_BURN_FS_ISO9660 = 1,
    OV_BURN_FS_JOLIET = 2,
    OV_BURN_FS_UDF = 4,
    OV_BURN_FS_HFSPLUS = 8,
};

// Bit n: n times 1385 kB/s, the 1x DVD rate.
typedef unsigned int OVDVDBurnSpeed;

enum DiscoraCode : unsigned int {
    DISCORA_STARTED = 1000, // burn/erase: progress first at exactly 0; drive: a medium is present
    DISCORA_PROGRESS = 1001, // burn/erase: percent in a; drive: no medium
    DISCORA_FINISHED = 1002, // burn/erase: a = 1 success, 0 failure
};

class DISCORA_EXPORT CDiscoraDiscInf {
public:
    bool isAppendable() const { return appendable; }
    bool isBlank() const { return blank; }
    bool isErasable() const { return erasable; }
    bool isOverwritable() const { return overwritable; }
    bool isReserved() const { return reserved; }
    int64_t getDiscFreeSize() const { return freeBytes; }
    int64_t getDiscOverwritableSize() const { return overwritableBytes; }
    int64_t getDiscUsedSize() const { return usedBytes; }
    const char* getDiscType() const { return hasMediaType ? mediaType.c_str() : nullptr; }

    bool appendable = false, blank = false, erasable = false, overwritable = false, reserved = false;
    int64_t freeBytes = 0, overwritableBytes = 0, usedBytes = 0;
    std::string mediaType;
    bool hasMediaType = false;
};

class IDiscoraBackend;
class OVTimer;

class DISCORA_EXPORT CDiscora {
public:
    CDiscora();
    // Over another backend (tests); the burner owns it.
    explicit CDiscora(std::unique_ptr<IDiscoraBackend> backend);
    CDiscora(const CDiscora&) = delete;
    CDiscora& operator=(const CDiscora&) = delete;
    // Stops a running burn or erase and waits until the drive is idle.
    ~CDiscora();

    int getDevicesCount();
    const char* getDeviceName(int i);
    int setDevice(int i);
    int getSelectedDeviceIndex();
    // Lets the selected drive go and stops asking it for changes; a burn or
    // erase under way keeps it until it ends.
    void releaseDevice();
    CDiscoraDiscInf* getDisciInf();
    bool canWriteDisc(const char* mediaType);
    // The disc's name as typed; it names the UDF volume. It must fit
    // kMaxDiscNameBytes (longer names are cut, with a log line).
    bool setVolumeName(const char* name);
    static constexpr int kMaxDiscNameBytes = 32;
    // The ISO 9660 volume label for a disc name: d-characters only (A-Z,
    // 0-9, _), accents dropped from letters, at most 32; "DVD" when nothing
    // of the name is left.
    static std::string IsoVolumeLabel(const char* name);
    void addBurnFile(const char* path, int length);
    // Each top-level entry of folder, in name order; none when the folder
    // cannot be listed whole (logged).
    void addBurnFolderContent(const char* folder);
    void clearAllFolderAndFile();
    int startBurn(unsigned int fileSystemMask);
    void stopBurn();
    // 0: the quick erase is asked for; its start, progress, end or failure
    // come through the erase callback. -1 at once without a selected drive or
    // while a burn or erase is under way (getErroInf says which).
    int startErase();
    void stopErase() {}
    void clearDiscInf();

    void setBurnCallback(DiscoraCallback fn, void* user);
    void setEraseCallback(DiscoraCallback fn, void* user);
    void setListeningDeviceCallback(DiscoraCallback fn, void* user);
    DiscoraCallback getBurnCallback() const { return m_burnFn; }
    void* getBurnUser() const { return m_burnUser; }
    DiscoraCallback getEraseCallback() const { return m_eraseFn; }
    void* getEraseUser() const { return m_eraseUser; }
    DiscoraCallback getListeningDeviceCallback() const { return m_statusFn; }
    void* getListeningDeviceUser() const { return m_statusUser; }

    const char* getErroInf();
    void setErroInf(const char* text);
    static const char* GetFileSystemName(unsigned int type);

    int getSupportDVDBurnSpeedCount();
    OVDVDBurnSpeed getSupportDVDBurnSpeed(int i);
    OVDVDBurnSpeed getCurrentDVDBurnSpeed();
    bool setCurrentDVDBurnSpeed(OVDVDBurnSpeed speed);

    // One poll now, as the timer does (tests drive it with the manual clock).
    void poll();
    bool isBusy();

    static constexpr int kMaxPaths = 32;

private:
    struct Job;
    void init();
    void refreshSnapshotLocked(bool notify, std::vector<std::pair<unsigned, int64_t>>* statusCalls);
    void finishJob(bool success);
    void beginErase(std::unique_ptr<Job> job);
    // The steps of startBurn: the disc's root as links, genisoimage's
    // arguments, the speed asked for, the image's size (without the lock),
    // the pipe handed to the drive (the lock let go while a busy drive is
    // asked again), the image fed through it on a thread of its own, and a
    // start that failed told to the burn callback.
    bool layOutDiscRoot(const std::string& root);
    std::vector<std::string> imageArguments(unsigned int mask, const std::string& root, bool dvdVideo,
                                            std::string* isoLabel) const;
    int burnSpeedKBs() const;
    static int64_t measureImage(Job* raw, const std::vector<std::string>& arguments);
    int handImageToDrive(std::unique_lock<std::recursive_mutex>& hold, Job* raw, int speedKBs, std::string* why);
    static void feedImage(Job* raw, const std::vector<std::string>& arguments, const std::string& isoLabel);
    int failBurn(const std::string& why);
    void startPolling(int intervalMs);
    void releaseLocked();

    std::unique_ptr<IDiscoraBackend> m_backend;
    std::recursive_mutex m_lock;
    unsigned int m_supportedSpeeds = 0;
    int m_speedCount = 0;
    int m_deviceCount = 0;
    int m_selected = -1;
    OVDVDBurnSpeed m_burnSpeed = 0;
    std::vector<std::string> m_paths;
    std::string m_volumeName;
    std::string m_errorText;
    bool m_hasError = false;
    std::unique_ptr<CDiscoraDiscInf> m_disc;
    std::string m_lastState; // medium, status and profile as last seen
    std::vector<std::string> m_addresses, m_names;
    std::string m_nameOut;
    DiscoraCallback m_statusFn = nullptr, m_burnFn = nullptr, m_eraseFn = nullptr;
    void* m_statusUser = nullptr;
    void* m_burnUser = nullptr;
    void* m_eraseUser = nullptr;
    OVTimer* m_timer = nullptr;
    std::unique_ptr<Job> m_job;
    // A burn between its start and its handing to the drive (the image's
    // size is asked for without the lock).
    Job* m_starting = nullptr;
    bool m_releaseAfterJob = false;
    // Asks a busy drive again until the erase starts (see startErase).
    std::thread m_eraseStarter;
};
