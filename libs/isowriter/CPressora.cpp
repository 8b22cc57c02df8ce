/*
 * Builds the tree of an ISO image in memory with libisofs and writes it to a file on a worker
 * thread. The tree and the settings are changed while the writer is idle; createISO then moves the
 * state to writing and starts Execute, which fills a temporary file and renames it over the
 * output. DVD-Video images go through the genisoimage program on a laid-out copy of the tree, the
 * other kinds through libisofs itself. The atomic state carries a cancel request to the thread,
 * and progress and the result come back through the message callback.
 */
#include "CPressora.h"
#include "PressoraBufferedStreams.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "OVCoreLib/OVIsoVolumeLabel.h"
#include "OVCoreLib/OVUtf8.h"

#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sector size of an ISO image in bytes. Sizes counted in sectors are multiplied by it, and
// progress and cancel checks step by it.
constexpr int kBlock = 2048;

// Guards the user count below, so that two writers made or destroyed at once cannot both
// initialise or finish the library, which is global to the process.
std::mutex g_libraryLock;
int g_libraryUsers = 0;


// Gives up one reference to the source; the caller must not use it afterwards. With cancel set, a
// source of the newer kind (no read function, version 1 or later) is first told to stop producing.
// At the last reference free_data releases the source's inner data, and only then is the struct
// itself freed.
void freeBurnSource(burn_source* source, bool cancel)
{
    if (!source)
        return;
    if (cancel && source->read == nullptr && source->version >= 1 && source->cancel)
        source->cancel(source);
    if (--source->refcount <= 0) {
        if (source->free_data)
            source->free_data(source);
        std::free(source);
    }
}

// The caller frees the returned options; null means they could not be made. At most one of the
// three extensions is switched on, since each is set by comparing with the same type. The fifo is
// counted in blocks: 16384 * 2048 bytes is 32 MiB.
IsoWriteOpts* makeWriteOptions(int fileSystem)
{
    IsoWriteOpts* options = nullptr;
    if (iso_write_opts_new(&options, 0) < 0)
        return nullptr;
    iso_write_opts_set_iso_level(options, 1);
    iso_write_opts_set_rockridge(options, fileSystem == OV_ISO_FS_ROCK_RIDGE);
    iso_write_opts_set_joliet(options, fileSystem == OV_ISO_FS_JOLIET);
    iso_write_opts_set_iso1999(options, fileSystem == OV_ISO_FS_ISO9660_1999);
    // A larger hand-over buffer keeps libisofs's reading thread ahead of the writer.
    iso_write_opts_set_fifo_size(options, 16384);
    return options;
}


// "/a/b.iso" gives "/a", "/b.iso" gives "/", and a bare "b.iso" gives ".", so the result can be
// used as a folder in each case.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

} // namespace

// ---- construction and library --------------------------------------------

CPressora::CPressora()
{
    construct(nullptr, OV_ISO_FS_ISO9660_1999);
}

CPressora::CPressora(const char* outPath)
{
    construct(outPath, OV_ISO_FS_ISO9660_1999);
}

CPressora::CPressora(const char* outPath, int fileSystem)
{
    construct(outPath, fileSystem);
}

void CPressora::construct(const char* outPath, int fileSystem)
{
    iso_Init(); // held by this writer until its destructor
    if (outPath) {
        m_outPath = outPath;
        m_hasOutPath = true;
    }
    // A type outside the range is ignored and the member keeps its initial value. The check relies
    // on the constants being consecutive between these two.
    if (fileSystem >= OV_ISO_FS_ISO9660_1999 && fileSystem <= OV_ISO_FS_DVD_VIDEO)
        m_fileSystem = fileSystem;
    // Without an image the object still exists, but m_image stays null; the tree methods, the
    // identifier setters and outFileSize test for that and refuse.
    if (iso_image_new("", &m_image) < 0) {
        m_image = nullptr;
        COVObject::LogMessage(OV_LOG_ERROR, "Create iso image failed\n");
        return;
    }
    // Symbolic links stay links in the image, and hidden and special files are taken along when a
    // folder is added.
    iso_tree_set_follow_symlinks(m_image, 0);
    iso_tree_set_ignore_hidden(m_image, 0);
    iso_tree_set_ignore_special(m_image, 0);
    // The library takes a non-const char pointer, hence the array. An event of this severity or
    // worse aborts the running libisofs operation.
    char severity[] = "SORRY";
    iso_set_abort_severity(severity);
    iso_image_set_volume_id(m_image, m_volumeId.c_str());
}

CPressora::~CPressora()
{
    // The order matters: the thread uses the image and the streams, so it is cancelled and joined
    // before they are released, and the library is finished last because the unref calls still
    // need it. On an idle writer the cancel changes nothing.
    cancelCreateISO();
    JoinThread();
    for (auto& record : m_virtualFiles)
        iso_stream_unref(record.stream);
    m_virtualFiles.clear();
    if (m_image)
        iso_image_unref(m_image);
    iso_Finish();
}

// The first user initialises the library and later ones only raise the count. After a failure the
// count stays 0, so the next writer tries again.
bool CPressora::iso_Init()
{
    std::lock_guard<std::mutex> hold(g_libraryLock);
    // The locale stays as the application set it: libisofs would set it
    // again from the environment, and setlocale frees the name other
    // threads (X11 naming a window) may be reading. The outcome is the same
    // locale, as the application set it from the environment at start.
    if (g_libraryUsers == 0 && iso_init_with_flag(1) < 0)
        return false;
    ++g_libraryUsers;
    return true;
}

// Counterpart of iso_Init: the library is shut down when the last user leaves. A call with the
// count at 0 does nothing, which keeps it from going negative.
void CPressora::iso_Finish()
{
    std::lock_guard<std::mutex> hold(g_libraryLock);
    if (g_libraryUsers == 0)
        return;
    if (--g_libraryUsers == 0)
        iso_finish();
}

// ---- settings ----------------------------------------------------------------

bool CPressora::setOutPathFile(const char* path)
{
    if (!path || !idle())
        return false;
    m_outPath = path;
    m_hasOutPath = true;
    return true;
}

bool CPressora::setVolumIdentifier(const char* text)
{
    if (!text || !idle() || !m_image)
        return false;
    // The text is kept as typed, for volumIdentifier and for genisoimage's -V, while the libisofs
    // image gets the ASCII form from isoLabel.
    m_volumeId = text;
    iso_image_set_volume_id(m_image, isoLabel().c_str());
    return true;
}

std::string CPressora::isoLabel() const
{
    // Accents dropped as the disc burner drops them; cut on whole bytes,
    // which are characters here.
    std::string label = OVFoldToAscii(m_volumeId, '_');
    // "  My Disc " becomes "My Disc". For a text of blanks alone the first search finds nothing
    // and erase empties the string; the second then returns npos, and npos + 1 wraps to 0, so the
    // label is empty.
    label.erase(0, label.find_first_not_of(' '));
    return label.substr(0, std::min(label.find_last_not_of(' ') + 1, kOVIsoLabelBytes));
}

bool CPressora::setSystemIdentifier(const char* text)
{
    if (!text || !idle() || !m_image)
        return false;
    iso_image_set_system_id(m_image, text);
    return true;
}

bool CPressora::setPublisherIdentifier(const char* text)
{
    if (!text || !idle() || !m_image)
        return false;
    iso_image_set_publisher_id(m_image, text);
    return true;
}

bool CPressora::setApplicationIdentifier(const char* text)
{
    if (!text || !idle() || !m_image)
        return false;
    iso_image_set_application_id(m_image, text);
    return true;
}

bool CPressora::setCoptrightFileIdentifier(const char* text)
{
    if (!text || !idle() || !m_image)
        return false;
    iso_image_set_copyright_file_id(m_image, text);
    return true;
}

bool CPressora::setISOFilesystemType(int type)
{
    if (!idle() || type < OV_ISO_FS_ISO9660_1999 || type > OV_ISO_FS_DVD_VIDEO)
        return false;
    m_fileSystem = type;
    return true;
}

bool CPressora::setMessageCallbackFn(PressoraMessageCallback callback, void* user)
{
    // The writing thread reads the callback and its user pointer without a lock, so they may
    // change only while no write is running.
    if (!idle())
        return false;
    m_callback = callback;
    m_user = user;
    return true;
}

bool CPressora::changeOutFileName(const char* name)
{
    if (!name || !m_hasOutPath || !idle())
        return false;
    const size_t slash = m_outPath.rfind('/');
    // "/a/b.iso" with the name "c.iso" becomes "/a/c.iso"; a path without a slash is replaced
    // entirely.
    m_outPath = (slash == std::string::npos ? std::string() : m_outPath.substr(0, slash + 1)) + name;
    return true;
}

bool CPressora::changeOutFilePath(const char* folder)
{
    if (!folder || !m_hasOutPath || !idle())
        return false;
    const size_t slash = m_outPath.rfind('/');
    const std::string last = slash == std::string::npos ? m_outPath : m_outPath.substr(slash + 1);
    std::string joined = folder;
    // "/a/b.iso" moved to "/x" or "/x/" becomes "/x/b.iso". An empty folder counts as the root.
    if (joined.empty() || joined.back() != '/')
        joined += "/";
    m_outPath = joined + last;
    return true;
}

const char* CPressora::volumIdentifier() const
{
    return m_volumeId.c_str();
}

const char* CPressora::outPathFile() const
{
    return m_hasOutPath ? m_outPath.c_str() : nullptr;
}

const char* CPressora::outFileName() const
{
    if (!m_hasOutPath)
        return nullptr;
    const size_t slash = m_outPath.rfind('/');
    // The name is kept in a member so that the returned pointer outlives the call; the next call
    // overwrites it, so a caller who needs it longer must copy it.
    const_cast<CPressora*>(this)->m_outName = slash == std::string::npos ? m_outPath : m_outPath.substr(slash + 1);
    return m_outName.c_str();
}

// ---- tree --------------------------------------------------------------------

namespace {

// A null or empty parent and "/" all mean the root. A path that does not exist or that names
// something other than a folder gives null. The node belongs to the image and must not be released
// by the caller.
IsoDir* findFolder(IsoImage* image, const char* parent)
{
    if (!image)
        return nullptr;
    if (!parent || !*parent || std::strcmp(parent, "/") == 0)
        return iso_image_get_root(image);
    IsoNode* node = nullptr;
    if (iso_tree_path_to_node(image, parent, &node) != 1 || !node || iso_node_get_type(node) != LIBISO_DIR)
        return nullptr;
    return reinterpret_cast<IsoDir*>(node);
}

// Forms the absolute path under which a node is recorded: "/A" and "b" give "/A/b", a null parent
// and "b" give "/b".
std::string imagePathOf(const char* parent, const char* name)
{
    std::string path = (parent && *parent) ? parent : "/";
    if (path.back() != '/')
        path += "/";
    return path + name;
}

// True only for paths strictly below the folder. The test for the slash keeps "/ab" from counting
// as part of "/a", and the size test excludes "/a" itself.
bool hasPrefixFolder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

} // namespace

bool CPressora::addVirtualFolder(const char* name, const char* parent)
{
    if (!name || !*name || !idle())
        return false;
    IsoDir* folder = findFolder(m_image, parent);
    if (!folder)
        return false;
    // libisofs refuses a name already present in the folder, so adding the same folder twice
    // returns false the second time.
    return iso_tree_add_new_dir(folder, name, nullptr) >= 0;
}

bool CPressora::addFolderContent(const char* sourceFolder, const char* parent)
{
    if (!sourceFolder || !idle())
        return false;
    IsoDir* folder = findFolder(m_image, parent);
    if (!folder)
        return false;
    // Adds what lies inside the source folder, recursively, not the folder itself; addFolder makes
    // the enclosing folder first.
    return iso_tree_add_dir_rec(m_image, folder, sourceFolder) >= 0;
}

bool CPressora::addFolder(const char* sourceFolder, const char* parent, const char* name)
{
    if (!sourceFolder || !*sourceFolder || !idle())
        return false;
    std::string source = sourceFolder;
    // Without this "/home/x/" would give an empty name after the last slash instead of "x". A lone
    // "/" is kept.
    if (source.size() > 1 && source.back() == '/')
        source.pop_back();
    std::string folderName = name ? name : "";
    if (!name) {
        const size_t slash = source.rfind('/');
        folderName = slash == std::string::npos ? source : source.substr(slash + 1);
    }
    // The result is not needed here: if the folder already exists the content joins it, and if the
    // parent is missing addFolderContent finds no target and returns false.
    addVirtualFolder(folderName.c_str(), parent);
    const std::string target = imagePathOf(parent, folderName.c_str());
    return addFolderContent(source.c_str(), target.c_str());
}

bool CPressora::addFile(const char* sourceFile, const char* parent, const char* name)
{
    if (!sourceFile || !*sourceFile || !idle())
        return false;
    IsoDir* folder = findFolder(m_image, parent);
    if (!folder)
        return false;
    std::string fileName = name ? name : "";
    if (!name) {
        const std::string source = sourceFile;
        const size_t slash = source.rfind('/');
        fileName = slash == std::string::npos ? source : source.substr(slash + 1);
    }
    // The tree remembers the source path and the data is read when the image is written, so the
    // file must still be there then.
    return iso_tree_add_new_node(m_image, folder, fileName.c_str(), sourceFile, nullptr) >= 0;
}

bool CPressora::addVirtualFile(const char* name, const char* parent, const void* data, int64_t length)
{
    if (!name || !*name || !idle() || length < 0)
        return false;
    IsoDir* folder = findFolder(m_image, parent);
    if (!folder)
        return false;
    const size_t size = (data && length > 0) ? static_cast<size_t>(length) : 0;
    // The caller's data is copied and may be released after the call. Null data or length 0 makes
    // an empty file; one byte is still requested, because malloc(0) may return null and would look
    // like a failure.
    auto* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (!copy)
        return false;
    if (size)
        std::memcpy(copy, data, size);
    IsoStream* stream = nullptr;
    // On success the stream owns the copy and frees it with itself; until then it has to be freed
    // here.
    if (iso_memory_stream_new(copy, size, &stream) < 0) {
        std::free(copy);
        return false;
    }
    if (iso_tree_add_new_file(folder, name, stream, nullptr) < 0) {
        iso_stream_unref(stream); // frees the copy
        return false;
    }
    // The node holds its reference; the record takes one of its own.
    iso_stream_ref(stream);
    // The stream now has two references, one held by the node and one by this record. The record's
    // is given back when the entry is removed, the tree is cleared or the writer is destroyed.
    m_virtualFiles.push_back({imagePathOf(parent, name), stream});
    return true;
}

bool CPressora::addVirtualFileData(const char* path, IsoStream* stream)
{
    if (!path || !stream || !idle())
        return false;
    // Only records the path with a reference of its own; no node is added to the tree, and the
    // caller keeps its own reference.
    iso_stream_ref(stream);
    m_virtualFiles.push_back({path, stream});
    return true;
}

bool CPressora::changeFolderAndFileName(const char* path, const char* newName)
{
    if (!path || !newName || !*newName || !idle() || !m_image)
        return false;
    IsoNode* node = nullptr;
    if (iso_tree_path_to_node(m_image, path, &node) != 1 || !node)
        return false;
    if (iso_image_set_node_name(m_image, node, newName, 0) < 0)
        return false;
    // Records below the renamed node follow it.
    const std::string oldPath = path;
    // newName replaces the last part of the path. The root is handled apart, as joining "/" with
    // another slash would give "//". Renaming "/a" to "c" turns the record "/a/b.txt" into "/c" +
    // "/b.txt".
    const std::string newPath = folderOf(oldPath) == "/" ? "/" + std::string(newName)
                                                         : folderOf(oldPath) + "/" + newName;
    for (auto& record : m_virtualFiles) {
        if (record.path == oldPath)
            record.path = newPath;
        else if (hasPrefixFolder(record.path, oldPath))
            record.path = newPath + record.path.substr(oldPath.size());
    }
    return true;
}

bool CPressora::removeFolderAndFile(const char* path)
{
    if (!path || !idle() || !m_image || std::strcmp(path, "/") == 0 || !*path)
        return false;
    IsoNode* node = nullptr;
    // The comparison with the root node catches other spellings of the root that the text check
    // above lets through.
    if (iso_tree_path_to_node(m_image, path, &node) != 1 || !node || node == reinterpret_cast<IsoNode*>(iso_image_get_root(m_image)))
        return false;
    const std::string target = path;
    const bool folder = iso_node_get_type(node) == LIBISO_DIR;
    // The records' references go first; the node still holds its own, so the streams live until
    // the node is removed. For a folder the records below it are dropped, for a file the one with
    // its exact path. erase returns the next entry, so the iterator advances only in the other
    // branch.
    for (auto it = m_virtualFiles.begin(); it != m_virtualFiles.end();) {
        if (folder ? hasPrefixFolder(it->path, target) : it->path == target) {
            iso_stream_unref(it->stream);
            it = m_virtualFiles.erase(it);
        } else {
            ++it;
        }
    }
    return (folder ? iso_node_remove_tree(node, nullptr) : iso_node_remove(node)) >= 0;
}

bool CPressora::clearImageContents()
{
    if (!idle() || !m_image)
        return false;
    IsoDirIter* iterator = nullptr;
    if (iso_dir_get_children(iso_image_get_root(m_image), &iterator) < 0)
        return false;
    bool ok = true;
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iterator, &node) == 1) {
        const bool folder = iso_node_get_type(node) == LIBISO_DIR;
        // Children are removed through the iterator, since taking them out behind its back would
        // invalidate it. One failure is remembered in the result but does not stop the others.
        if ((folder ? iso_node_remove_tree(node, iterator) : iso_dir_iter_remove(iterator)) < 0)
            ok = false;
    }
    iso_dir_iter_free(iterator);
    for (auto& record : m_virtualFiles)
        iso_stream_unref(record.stream);
    m_virtualFiles.clear();
    return ok;
}

// ---- writing -------------------------------------------------------------------

int64_t CPressora::outFileSize()
{
    // Returns 0 while a write is running and for every failure, so 0 means the size is not known.
    if (!idle() || !m_image)
        return 0;
    if (m_fileSystem == OV_ISO_FS_DVD_VIDEO) {
        COVRunFolder folder("isowriter");
        std::string root;
        if (!folder.isValid() || !makeStagingTree(folder.path(), &root))
            return 0;
        return genisoimageSize(root);
    }
    IsoWriteOpts* options = makeWriteOptions(m_fileSystem);
    if (!options)
        return 0;
    burn_source* source = nullptr;
    // Making the source computes the layout and so the size, but also starts libisofs's writing
    // thread. Nothing is read from it here, which is why it is then freed with cancel set.
    const int made = iso_image_create_burn_source(m_image, options, &source);
    iso_write_opts_free(options);
    if (made < 0 || !source)
        return 0;
    const int64_t size = source->get_size(source);
    freeBurnSource(source, true);
    return size > 0 ? size : 0;
}

bool CPressora::createISO()
{
    int expected = kIdle;
    // The exchange lets just one of several simultaneous calls start a write, and from this moment
    // the setters refuse changes. A true result means only that the thread was started; the
    // outcome arrives with the finished message.
    if (!m_state.compare_exchange_strong(expected, kWriting))
        return false;
    if (!startThread(nullptr, 0, 0)) {
        m_state = kIdle;
        return false;
    }
    return true;
}

void CPressora::cancelCreateISO()
{
    int expected = kWriting;
    // Only a running write can be cancelled; an idle writer stays idle. The call does not wait for
    // the thread to end.
    m_state.compare_exchange_strong(expected, kCancelRequested);
    // m_runner points to a local object of the writing thread, and the lock keeps that object
    // alive during cancel(). The state is set before the lock is taken, and the thread checks it
    // under the same lock before publishing its runner, so either the thread sees the request or
    // this call sees the runner.
    std::lock_guard<std::mutex> hold(m_runnerLock);
    if (m_runner && m_state.load() == kCancelRequested)
        static_cast<COVProcessRunner*>(m_runner)->cancel();
}

std::string CPressora::failureReason() const
{
    std::lock_guard<std::mutex> hold(m_reasonLock);
    return m_failureReason;
}

void CPressora::noteFailure(int error)
{
    std::lock_guard<std::mutex> hold(m_reasonLock);
    // The first cause is kept, as later errors are often its consequences. An error of 0 carries
    // no reason and is ignored.
    if (m_failureReason.empty() && error != 0)
        m_failureReason = std::strerror(error);
}

void CPressora::notifyMessage(PressoraAction action, int value, int64_t bytes)
{
    // During a write this runs on the writing thread, so the callback must be ready for that; a
    // slow one holds up the writing.
    if (m_callback)
        m_callback(action, value, bytes, m_user);
}

int CPressora::readImageBlock(burn_source* source, unsigned char* buffer, int size)
{
    // A source offers either read or the newer read_xt. Both return the bytes delivered, 0 at the
    // end and a negative number on an error.
    return source->read ? source->read(source, buffer, size) : source->read_xt(source, buffer, size);
}

namespace {

// Renames temp to path; without replace, a file already at path stays and
// the rename fails (EEXIST).
bool putInPlace(const std::string& temp, const std::string& path, bool replace)
{
    // rename replaces an existing file in one step, so other programs see either the old image or
    // the complete new one.
    if (replace)
        return ::rename(temp.c_str(), path.c_str()) == 0;
    return COVFileManager::RenameNoReplace(temp.c_str(), path.c_str());
}

} // namespace

void CPressora::Execute(void*)
{
    {
        // noteFailure keeps the first reason it gets, so one left from an earlier run would hide
        // the reason of this one.
        std::lock_guard<std::mutex> hold(m_reasonLock);
        m_failureReason.clear();
    }
    notifyMessage(PRESSORA_ACTION_STARTED, 0, 0);
    int result = PRESSORA_SUCCESS;
    std::string temp;
    int fd = -1;
    if (m_state.load() == kCancelRequested) {
        // Cancelled before anything was written: no file at all.
        result = PRESSORA_CANCELLED;
    } else if (!m_hasOutPath || m_outPath.empty() || m_outPath.back() == '/') {
        COVObject::LogMessage(OV_LOG_ERROR, " Create file  failed\n");
        result = PRESSORA_FAILURE;
    } else {
        // A new file beside the output; renamed over it only when complete.
        // Held while it is written, so no start elsewhere (another PID
        // namespace) takes it; a later start removes it after a kill.
        const std::string folder = folderOf(m_outPath);
        COVWriterHold hold = COVFileManager::CreateTempFile(m_outPath.c_str(), &temp);
        fd = hold.fd();
        if (fd < 0) {
            noteFailure(errno);
            COVObject::LogMessage(OV_LOG_ERROR, " Create file  failed\n");
            COVObject::LogMessage(OV_LOG_ERROR, "Pressora: cannot make a file in %s: %s", folder.c_str(), std::strerror(errno));
            result = PRESSORA_FAILURE;
        } else {
            ::fchmod(fd, 0644);
            result = m_fileSystem == OV_ISO_FS_DVD_VIDEO ? writeWithGenisoimage(fd) : writeWithLibisofs(fd, temp);
            if (result == PRESSORA_SUCCESS) {
                // The data must be on the disk before the rename; otherwise a power cut could
                // leave the final name on an incomplete image.
                if (::fsync(fd) != 0) {
                    noteFailure(errno);
                    COVObject::LogMessage(OV_LOG_ERROR, "Write data is failed\n");
                    result = PRESSORA_FAILURE;
                }
            }
            // Put in place while still held: a sweep never takes it between.
            if (result == PRESSORA_SUCCESS && !putInPlace(temp, m_outPath, m_replaceExisting.load())) {
                noteFailure(errno);
                COVObject::LogMessage(OV_LOG_ERROR, "Pressora: cannot put the image at %s: %s", m_outPath.c_str(),
                                      std::strerror(errno));
                result = PRESSORA_FAILURE;
            }
            // After a failure or a cancel the temporary file goes and a file already at the output
            // path is left as it was.
            if (result != PRESSORA_SUCCESS)
                ::unlink(temp.c_str());
            hold.release();
        }
    }
    // The state is still not idle while this callback runs, so setters and createISO called from
    // inside it refuse.
    notifyMessage(PRESSORA_ACTION_FINISHED, result, 0);
    // This also clears a cancel request that came too late to be noticed, so it cannot affect the
    // next write.
    m_state = kIdle;
}

int CPressora::writeWithLibisofs(int fd, const std::string&)
{
    IsoWriteOpts* options = makeWriteOptions(m_fileSystem);
    // Put back (after the source and its writing thread are gone) on every return.
    PressoraBufferedStreams buffered(m_image);
    burn_source* source = nullptr;
    // Failed options count as a failed source, so both end in the one error return below.
    const int made = options ? iso_image_create_burn_source(m_image, options, &source) : -1;
    if (options)
        iso_write_opts_free(options);
    if (made < 0 || !source) {
        COVObject::LogMessage(OV_LOG_ERROR, "Create iso image failed\n");
        return PRESSORA_FAILURE;
    }
    const int64_t total = source->get_size(source);
    // Read and written a megabyte at a time; progress still goes block by
    // block and a cancel is seen within a megabyte.
    constexpr int kChunk = 512 * kBlock;
    std::vector<unsigned char> chunk(kChunk);
    int64_t readBytes = 0, written = 0;
    int result = PRESSORA_SUCCESS;
    bool complete = false;
    while (result == PRESSORA_SUCCESS && !complete) {
        // Never ask past the announced end: the source gives only whole reads.
        const int want = total > 0 ? static_cast<int>(std::min<int64_t>(kChunk, total - readBytes)) : kBlock;
        // With a total of 1,050,624 bytes (513 blocks) the first request is 1,048,576 bytes, the
        // second 2048, and the third 0, which ends the loop without another read. With no known
        // total, single blocks are read until the source ends.
        const int n = want > 0 ? readImageBlock(source, chunk.data(), want) : 0;
        if (n < 0) {
            COVObject::LogMessage(OV_LOG_ERROR, "Pressora: reading the image failed after %lld bytes\n",
                                  static_cast<long long>(readBytes));
            result = PRESSORA_FAILURE;
            break;
        }
        if (n == 0) {
            complete = true;
            break;
        }
        readBytes += n;
        if (!COVFileManager::WriteAll(fd, chunk.data(), static_cast<size_t>(n))) {
            noteFailure(errno);
            COVObject::LogMessage(OV_LOG_ERROR, "Write data is failed\n");
            result = PRESSORA_FAILURE;
            break;
        }
        // A read of 5000 bytes is reported as 2048, 2048 and 904. The whole piece is already in
        // the file by then, so after a cancel the file may hold more than written says.
        for (int at = 0; at < n; at += kBlock) {
            written += std::min(kBlock, n - at);
            notifyMessage(PRESSORA_ACTION_PROGRESS, total > 0 ? static_cast<int>(written * 100 / total) : 0, written);
            if (m_state.load() == kCancelRequested) {
                COVObject::LogMessage(OV_LOG_INFO, "User cancel\n");
                result = PRESSORA_CANCELLED;
                break;
            }
        }
        // The break above leaves only the inner loop. Leaving here keeps complete false even after
        // a short read, so the source is still cancelled when it is freed.
        if (result != PRESSORA_SUCCESS)
            break;
        if (n < want)
            complete = true;
    }
    // An image shorter than announced is a failure even though no read reported an error.
    if (result == PRESSORA_SUCCESS && total > 0 && written != total) {
        COVObject::LogMessage(OV_LOG_ERROR, "Pressora: the image ended after %lld of %lld bytes\n",
                              static_cast<long long>(written), static_cast<long long>(total));
        result = PRESSORA_FAILURE;
    }
    // A source not read to its end has a thread still producing data and must be told to stop.
    // This happens before buffered is destroyed at the return, as that object relies on.
    freeBurnSource(source, !complete);
    return result;
}

// ---- the DVD-Video mode over genisoimage ------------------------------------------

// genisoimage finds a DVD's structure only in a real folder: the tree is laid
// out in the private folder, files as symbolic links to their sources
// (followed by -f), in-memory files written out.
bool CPressora::makeStagingTree(const std::string& folder, std::string* rootPath)
{
    // The tree goes into a subfolder so that the data files written beside it do not become part
    // of the image. rootPath is set only on success.
    const std::string root = folder + "/root";
    if (::mkdir(root.c_str(), 0700) != 0)
        return false;
    int dataFiles = 0;
    bool ok = true;
    // The lambda calls itself for subfolders, which needs the named std::function. ok is shared by
    // all levels, so the first failure ends the loops of the whole walk.
    std::function<void(IsoDir*, const std::string&)> walk = [&](IsoDir* dir, const std::string& into) {
        IsoDirIter* iterator = nullptr;
        if (iso_dir_get_children(dir, &iterator) < 0) {
            ok = false;
            return;
        }
        IsoNode* node = nullptr;
        while (ok && iso_dir_iter_next(iterator, &node) == 1) {
            const std::string path = into + "/" + iso_node_get_name(node);
            const enum IsoNodeType type = iso_node_get_type(node);
            if (type == LIBISO_DIR) {
                ok = ::mkdir(path.c_str(), 0700) == 0;
                if (ok)
                    walk(reinterpret_cast<IsoDir*>(node), path);
            } else if (type == LIBISO_FILE) {
                IsoStream* stream = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
                // The path is allocated by libisofs and freed below. An absolute path can be
                // linked to; a stream without one, such as a memory stream, has its content
                // written to a numbered file, as equal names may occur in different folders.
                char* source = stream ? iso_stream_get_source_path(stream, 0) : nullptr;
                if (source && source[0] == '/') {
                    ok = ::symlink(source, path.c_str()) == 0;
                } else if (stream) {
                    const std::string data = folder + "/data-" + std::to_string(dataFiles++);
                    std::ofstream out(data, std::ios::binary);
                    ok = iso_stream_open(stream) >= 0;
                    char buffer[65536];
                    int n = 0;
                    while (ok && (n = iso_stream_read(stream, buffer, sizeof buffer)) > 0)
                        out.write(buffer, n);
                    if (ok)
                        iso_stream_close(stream);
                    out.close();
                    // n is 0 at a normal end and negative after a read error. The stream state is
                    // checked after close, so an error while flushing the last bytes counts too.
                    ok = ok && n >= 0 && !out.fail() && ::symlink(data.c_str(), path.c_str()) == 0;
                } else {
                    ok = false;
                }
                std::free(source);
            } else {
                // Links and special files are skipped with a warning; they do not make the layout
                // fail.
                COVObject::LogMessage(OV_LOG_WARNING, "Pressora: %s is left out of the DVD-Video image", path.c_str());
            }
        }
        iso_dir_iter_free(iterator);
    };
    walk(iso_image_get_root(m_image), root);
    if (!ok) {
        COVObject::LogMessage(OV_LOG_ERROR, "Pressora: cannot lay out the image's tree in %s", folder.c_str());
        return false;
    }
    *rootPath = root;
    return true;
}

std::vector<std::string> CPressora::genisoimageArguments(const std::string& rootPath) const
{
    // The size query and the real run share these arguments, so that the announced size fits what
    // is written. -dvd-video is added only if the image has a VIDEO_TS folder at its root, since
    // genisoimage expects one with that option.
    std::vector<std::string> arguments = {"-quiet", "-input-charset", "utf-8", "-udf", "-f"};
    IsoNode* node = nullptr;
    if (iso_tree_path_to_node(m_image, "/VIDEO_TS", &node) == 1 && node && iso_node_get_type(node) == LIBISO_DIR)
        arguments.push_back("-dvd-video");
    arguments.insert(arguments.end(), {"-V", OVCutUtf8(m_volumeId, 32), rootPath});
    return arguments;
}

int64_t CPressora::genisoimageSize(const std::string& listPath)
{
    COVProcessRunner runner("genisoimage", "ZIDORAZI_GENISOIMAGE");
    std::vector<std::string> arguments = genisoimageArguments(listPath);
    arguments.insert(arguments.begin(), "-print-size");
    runner.setArguments(arguments);
    std::string output;
    runner.setOutputHandler([&](const char* data, size_t size) {
        output.append(data, size);
        // Returning false stops the program; a size needs few characters, so longer output is not
        // collected.
        return output.size() < 4096;
    });
    long long sectors = -1;
    runner.setErrorLineHandler([&](const std::string& line) {
        // The number may come on the error output: "extents scheduled to be written = 1234" gives
        // 1234 sectors, or 2,527,232 bytes. If no such line appears, the standard output is read
        // as the number. Failure gives 0.
        const size_t at = line.find("extents scheduled to be written =");
        if (at != std::string::npos)
            sectors = std::atoll(line.c_str() + line.find('=', at) + 1);
    });
    const OVProcessResult result = runner.run();
    if (!result.ok())
        return 0;
    if (sectors < 0)
        sectors = std::atoll(output.c_str());
    return sectors > 0 ? sectors * kBlock : 0;
}

int CPressora::writeWithGenisoimage(int fd)
{
    COVRunFolder folder("isowriter");
    std::string list;
    // The size is needed first, for the percentage and for the final check; a total above 0 also
    // keeps the division valid. The folder object must live until the function returns, because
    // genisoimage reads through the links in it.
    const int64_t total = folder.isValid() && makeStagingTree(folder.path(), &list) ? genisoimageSize(list) : 0;
    if (total <= 0) {
        COVObject::LogMessage(OV_LOG_ERROR, "Create iso image failed\n");
        return PRESSORA_FAILURE;
    }
    COVProcessRunner runner("genisoimage", "ZIDORAZI_GENISOIMAGE");
    runner.setArguments(genisoimageArguments(list));
    // Whole blocks go to the file straight from the program's output, one
    // write per piece it hands over; only a block split across two pieces is
    // gathered first. Progress and cancel still go block by block.
    std::vector<unsigned char> block;
    block.reserve(kBlock);
    int64_t written = 0;
    bool writeFailed = false;
    // False tells the runner to stop, either because writing failed or because a cancel was
    // requested; writeFailed lets the code after the run tell the two apart.
    auto writeBlocks = [&](const unsigned char* data, size_t size) {
        if (!COVFileManager::WriteAll(fd, data, size)) {
            noteFailure(errno);
            writeFailed = true;
            return false;
        }
        for (size_t at = 0; at < size; at += kBlock) {
            written += static_cast<int64_t>(std::min(size - at, static_cast<size_t>(kBlock)));
            notifyMessage(PRESSORA_ACTION_PROGRESS, static_cast<int>(written * 100 / total), written);
            if (m_state.load() == kCancelRequested)
                return false;
        }
        return true;
    };
    // genisoimage writes the one -V name into the UDF label, as typed, and
    // into the ISO 9660 one, which gets the name within ASCII instead.
    OVIsoLabelPatch patch(isoLabel());
    std::string head;
    int64_t received = 0;
    runner.setOutputHandler([&](const char* data, size_t size) {
        // received is the image offset of this piece. While it still touches the label area the
        // piece is copied, because the handed-over data is const, and patched in the copy; later
        // pieces are written without that copy.
        if (OVIsoLabelPatch::reaches(received)) {
            head.assign(data, size);
            patch.apply(received, head.data(), head.size());
            data = head.data();
        }
        received += static_cast<int64_t>(size);
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        if (!block.empty()) {
            // With 1500 bytes waiting and 3000 arriving, 548 complete the block, 2048 of the
            // remaining 2452 are written directly and 404 wait for the next piece. A piece too
            // small to fill the block is only added to it.
            const size_t take = std::min(size, static_cast<size_t>(kBlock) - block.size());
            block.insert(block.end(), bytes, bytes + take);
            bytes += take;
            size -= take;
            if (block.size() < static_cast<size_t>(kBlock))
                return true;
            const bool go = writeBlocks(block.data(), block.size());
            block.clear();
            if (!go)
                return false;
        }
        const size_t whole = size - size % kBlock;
        if (whole > 0 && !writeBlocks(bytes, whole))
            return false;
        block.assign(bytes + whole, bytes + size);
        return true;
    });
    {
        std::lock_guard<std::mutex> hold(m_runnerLock);
        // The check and the publishing of the runner happen under one lock, so a cancel cannot
        // slip in between them and be lost.
        if (m_state.load() == kCancelRequested) {
            COVObject::LogMessage(OV_LOG_INFO, "User cancel\n");
            return PRESSORA_CANCELLED;
        }
        m_runner = &runner;
    }
    const OVProcessResult result = runner.run();
    {
        // The pointer is cleared before runner goes out of scope; from here on cancelCreateISO
        // finds none to call.
        std::lock_guard<std::mutex> hold(m_runnerLock);
        m_runner = nullptr;
    }
    // Checked before the other outcomes, since a stopped program also reports a bad result and the
    // cancel would otherwise be returned as a failure.
    if (m_state.load() == kCancelRequested) {
        COVObject::LogMessage(OV_LOG_INFO, "User cancel\n");
        return PRESSORA_CANCELLED;
    }
    if (writeFailed) {
        COVObject::LogMessage(OV_LOG_ERROR, "Write data is failed\n");
        return PRESSORA_FAILURE;
    }
    if (!result.ok()) {
        COVObject::LogMessage(OV_LOG_ERROR, "Create iso image failed\n");
        return PRESSORA_FAILURE;
    }
    if (!block.empty() && !writeBlocks(block.data(), block.size())) {
        COVObject::LogMessage(OV_LOG_ERROR, "Write data is failed\n");
        return PRESSORA_FAILURE;
    }
    // A normal exit is not enough: the bytes written must equal the size announced by the earlier
    // query.
    if (written != total) {
        COVObject::LogMessage(OV_LOG_ERROR, "Pressora: genisoimage gave %lld of %lld bytes\n", static_cast<long long>(written),
                              static_cast<long long>(total));
        return PRESSORA_FAILURE;
    }
    return PRESSORA_SUCCESS;
}
