#pragma once
// The one rule for "inside the library's folder", for whoever deletes a
// removed photo's file: the explorer as the user removes it, the run's own
// write, a replay of changes another run kept aside and a start settling
// what a run that died left. A file is inside when its folder, links
// resolved, is the library's folder, links resolved, or one beneath it; the
// file itself is not followed (a link is deleted as itself). Such a file is
// kept on disk by its path relative to the folder ("sub/x.jpg"); one read
// back is taken only when every part of it is a plain name and it is inside
// by the same rule where it stands now.
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

// The path of name in parent relative to root, both folders resolved; empty
// when parent is neither root nor beneath it, or name is not a plain name.
std::string LVRelativeInFolder(const std::string& resolvedRoot, const std::string& resolvedParent,
                               const std::string& name);
// Whether relative names a file beneath a folder: not absolute, every part
// a plain name (no empty part, "." or "..").
bool LVPlainRelativePath(const std::string& relative);
// Folders resolved (realpath) once each, for one batch of files.
class LVResolvedFolders {
public:
    // Empty when the folder is not there.
    const std::string& resolved(const std::string& folder);

private:
    std::unordered_map<std::string, std::string> m_resolved;
};
// file's path relative to folder when it is inside it; empty otherwise.
std::string LVPathInFolder(const std::string& folder, const std::string& file, LVResolvedFolders* folders = nullptr);
// A relative path read back: its full path in folder when it is plain and
// inside it; empty otherwise.
std::string LVFileInFolder(const std::string& folder, const std::string& relative);
// The regular files directly in folder named prefix...suffix (something
// between), with their stat, oldest first: the files of changes and records
// runs leave beside the library.
std::vector<std::pair<struct stat, std::string>> LVFilesBesideLibrary(const std::string& folder, const char* prefix,
                                                                      const char* suffix);
