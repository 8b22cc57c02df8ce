#pragma once
// Builds an ISO 9660 image tree from folders, files and in-memory files, and
// writes the image on a worker thread of its own, reporting start, progress
// and end through a procedure.
//
// File-system types 0 to 2 are written by libisofs; type 3, for a DVD-Video
// folder, by genisoimage with a UDF 1.02 bridge (DVD players find a disc's
// files through it, and libdvdread reads an image only through it): the tree
// built here is laid out as links in a private folder for genisoimage.
//
// The image is written to a new temporary file in the output folder and
// renamed over the output name only once complete, flushed and synced, so a
// failed or cancelled run leaves any earlier image whole.
//
// Threads: set-up, tree operations and createISO from one thread; the
// procedure runs on the worker; cancelCreateISO and the getters from any
// thread. Settings and tree operations are refused (false) while writing.
#include "OVCoreLib/COVThread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#define PRESSORA_EXPORT __attribute__((visibility("default")))

typedef struct Iso_Image IsoImage;
typedef struct iso_stream IsoStream;
struct burn_source;

enum PressoraAction : int {
    PRESSORA_ACTION_STARTED = 0,
    PRESSORA_ACTION_PROGRESS = 1, // value = percent, bytes = bytes written
    PRESSORA_ACTION_FINISHED = 2, // value 0 success, 1 failure, 2 cancelled
};

enum PressoraResult : int { PRESSORA_SUCCESS = 0, PRESSORA_FAILURE = 1, PRESSORA_CANCELLED = 2 };

typedef void (*PressoraMessageCallback)(PressoraAction action, int value, int64_t bytes, void* user);

enum OVISOFileSystemType : int {
    OV_ISO_FS_ISO9660_1999 = 0,
    OV_ISO_FS_JOLIET = 1,
    OV_ISO_FS_ROCK_RIDGE = 2,
    OV_ISO_FS_DVD_VIDEO = 3, // ISO 9660 with a UDF 1.02 bridge for DVD-Video
};

struct OVVirtualFileData {
    std::string path;   // the file's path in the image
    IsoStream* stream;  // a reference held by the record
};

class PRESSORA_EXPORT CPressora : private COVThread {
public:
    CPressora();
    explicit CPressora(const char* outPath);
    CPressora(const char* outPath, int fileSystem);
    CPressora(const CPressora&) = delete;
    CPressora& operator=(const CPressora&) = delete;
    // Cancels a running write and waits for the worker before anything goes.
    ~CPressora() override;

    // The library for the whole process; counted, so one writer's iso_Finish
    // never shuts it down under another.
    static bool iso_Init();
    static void iso_Finish();

    bool setOutPathFile(const char* path);
    // Whether a finished image may take the place of a file already at the
    // output path (true, the default); when false such a write fails and
    // the file stays as it was.
    void setReplaceExisting(bool on) { m_replaceExisting = on; }
    // The ISO 9660 label holds the text within ASCII, accents dropped (and in
    // d-characters unless the image is DVD-Video); a DVD-Video image's UDF
    // label keeps it as typed. The getter gives it as set.
    bool setVolumIdentifier(const char* text);
    bool setSystemIdentifier(const char* text);
    bool setPublisherIdentifier(const char* text);
    bool setApplicationIdentifier(const char* text);
    bool setCoptrightFileIdentifier(const char* text);
    bool setISOFilesystemType(int type);
    bool setMessageCallbackFn(PressoraMessageCallback callback, void* user);
    bool changeOutFileName(const char* name);
    bool changeOutFilePath(const char* folder);

    const char* volumIdentifier() const;
    int ISOFilesystemType() const { return m_fileSystem; }
    const char* outPathFile() const;
    const char* outFileName() const;

    // Parents are paths in the image naming an existing folder; null is the root.
    bool addVirtualFolder(const char* name, const char* parent);
    bool addFolderContent(const char* sourceFolder, const char* parent);
    bool addFolder(const char* sourceFolder, const char* parent, const char* name);
    bool addFile(const char* sourceFile, const char* parent, const char* name);
    bool addVirtualFile(const char* name, const char* parent, const void* data, int64_t length);
    bool addVirtualFileData(const char* path, IsoStream* stream);
    bool changeFolderAndFileName(const char* path, const char* newName);
    bool removeFolderAndFile(const char* path);
    bool clearImageContents();

    // Bytes of the image as it would be written now; 0 when unknown.
    int64_t outFileSize();
    bool createISO();
    void cancelCreateISO();
    void notifyMessage(PressoraAction action, int value, int64_t bytes);

    bool isWriting() const { return m_state.load() != kIdle; }
    // Why the last write failed, in the system's words ("File too large");
    // empty when it did not fail on a file operation.
    std::string failureReason() const;

protected:
    // Reads the next block of the libisofs image (a seam for tests): bytes
    // read, 0 at the end, negative on failure.
    virtual int readImageBlock(burn_source* source, unsigned char* buffer, int size);

private:
    void Execute(void* argument) override;
    void construct(const char* outPath, int fileSystem);
    bool idle() const { return m_state.load() == kIdle; }
    int writeWithLibisofs(int fd, const std::string& temp);
    int writeWithGenisoimage(int fd);
    bool makeStagingTree(const std::string& folder, std::string* rootPath);
    int64_t genisoimageSize(const std::string& rootPath);
    std::vector<std::string> genisoimageArguments(const std::string& rootPath) const;
    // The ISO 9660 volume label: the volume identifier within ASCII.
    std::string isoLabel() const;

    enum : int { kIdle = 0, kWriting = 1, kCancelRequested = 2 };

    IsoImage* m_image = nullptr;
    int m_fileSystem = OV_ISO_FS_ISO9660_1999;
    std::string m_outPath;
    bool m_hasOutPath = false;
    std::string m_outName;
    std::string m_volumeId = "NONAME";
    std::atomic<bool> m_replaceExisting{true};
    std::atomic<int> m_state{kIdle};
    PressoraMessageCallback m_callback = nullptr;
    void* m_user = nullptr;
    std::vector<OVVirtualFileData> m_virtualFiles;
    std::mutex m_runnerLock;
    void* m_runner = nullptr; // the genisoimage run of the worker
    // Kept until the next write: the end's handler reads it on its own thread.
    void noteFailure(int error);
    mutable std::mutex m_reasonLock;
    std::string m_failureReason;
};
