/*
 * Deletes files in the resource folder that no user entry of the library points to. It first
 * gathers the full paths of those entries and gives up, with nothing deleted, if the library or a
 * single entry is uncertain. Then it walks the folder itself, not its subfolders, and unlinks what
 * passes each test.
 */
#include "LVUnfiledCopies.h"

#include "CLVRcLibrary.h"

#include "OVCoreLib/COVObject.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

int LVRemoveUnfiledCopies(const CLVRcLibrary& library, const std::string& folder,
                          const std::function<bool(const std::string& name)>& importable)
{
    if (folder.empty())
        return 0;
    if (!library.wasReadWhole()) {
        COVObject::LogMessage(OV_LOG_INFO, "Unfiled copies: the library was not read whole; %s is left as it is",
                              folder.c_str());
        return 0;
    }
    // Folder and entry paths are both normalized, because the set compares them as written:
    // "/lib/./a.jpg" and "/lib/a.jpg" would otherwise count as two files.
    const fs::path root = fs::path(folder).lexically_normal();
    std::set<fs::path> named;
    for (int i = 0; i < library.getResourceCount(); ++i) {
        const CLVResource* resource = library.getResourceByIndex(i);
        if (resource->getState() != LV_STATE_USER || !resource->getContext())
            continue;
        const std::string full = resource->getContext()->fullPath();
        // The unknown path might be that of any file here, so one such entry ends the whole pass.
        if (full.empty()) {
            COVObject::LogMessage(OV_LOG_WARNING, "Unfiled copies: an entry's file cannot be told; %s is left as it is",
                                  folder.c_str());
            return 0;
        }
        named.insert(fs::path(full).lexically_normal());
    }
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    int removed = 0;
    // The increment with an error code ends the loop on a failure instead of throwing.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        // Skipping names with a leading dot also spares the lists of LVFilingHold.
        if (name.empty() || name[0] == '.' || named.count(path) || !importable(name))
            continue;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlink(path.c_str()) == 0) {
            ++removed;
            COVObject::LogMessage(OV_LOG_INFO, "Unfiled copies: %s, named by no library entry, is removed", path.c_str());
        } else {
            COVObject::LogMessage(OV_LOG_WARNING, "Unfiled copies: %s could not be removed: %s", path.c_str(),
                                  std::strerror(errno));
        }
    }
    // A folder that does not exist yet has no copies to remove and is not worth a warning.
    if (ec && ec != std::errc::no_such_file_or_directory)
        COVObject::LogMessage(OV_LOG_WARNING, "Unfiled copies: %s could not be listed: %s", folder.c_str(),
                              ec.message().c_str());
    return removed;
}
