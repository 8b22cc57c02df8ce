/*
 * Decides whether a file lies inside a folder and turns its full path into a relative one and
 * back. LVPathInFolder resolves both folders and leaves the comparison, plain text work, to
 * LVRelativeInFolder; LVFileInFolder joins the parts and accepts the result only if LVPathInFolder
 * gives the same relative path again. An empty string is the refusal throughout. Apart from these,
 * LVFilesBesideLibrary lists a folder's regular files by name pattern and age.
 */
#include "LVLibraryFolder.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>

#include <cstdlib>

namespace {

bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

std::string LVRelativeInFolder(const std::string& resolvedRoot, const std::string& resolvedParent,
                               const std::string& name)
{
    if (resolvedRoot.empty() || resolvedParent.empty() || !plainName(name))
        return {};
    // With root "/a/lib", parent "/a/lib/sub" and name "x.jpg" give "sub/x.jpg". Parent
    // "/a/library" is refused, since the prefix compared is "/a/lib/" with its slash.
    if (resolvedParent == resolvedRoot)
        return name;
    // "/" holds every folder; any other root only those after its own "/".
    const std::string prefix = resolvedRoot == "/" ? resolvedRoot : resolvedRoot + '/';
    if (resolvedParent.compare(0, prefix.size(), prefix) != 0 || resolvedParent.size() == prefix.size())
        return {};
    return resolvedParent.substr(prefix.size()) + '/' + name;
}

bool LVPlainRelativePath(const std::string& relative)
{
    if (relative.empty())
        return false;
    size_t from = 0;
    for (;;) {
        const size_t slash = relative.find('/', from);
        // A leading, doubled or trailing slash yields an empty part here, so "/a", "a//b" and "a/"
        // all fail.
        if (!plainName(relative.substr(from, slash == std::string::npos ? std::string::npos : slash - from)))
            return false;
        if (slash == std::string::npos)
            return true;
        from = slash + 1;
    }
}

const std::string& LVResolvedFolders::resolved(const std::string& folder)
{
    const auto found = m_resolved.find(folder);
    if (found != m_resolved.end())
        return found->second;
    char* real = folder.empty() ? nullptr : ::realpath(folder.c_str(), nullptr);
    // A failed realpath is remembered as empty too, so a folder made later in the batch still
    // counts as absent. The reference returned stays valid as the map grows.
    std::string& out = m_resolved[folder];
    out = real ? real : "";
    std::free(real);
    return out;
}

std::string LVPathInFolder(const std::string& folder, const std::string& file, LVResolvedFolders* folders)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return {};
    LVResolvedFolders own;
    LVResolvedFolders& resolve = folders ? *folders : own;
    const std::string root = resolve.resolved(folder);
    // For "/x.jpg" the text before the slash is empty, so "/" is passed in its place.
    return LVRelativeInFolder(root, resolve.resolved(slash == 0 ? std::string("/") : file.substr(0, slash)),
                              file.substr(slash + 1));
}

std::string LVFileInFolder(const std::string& folder, const std::string& relative)
{
    if (!LVPlainRelativePath(relative))
        return {};
    // Plain parts may still pass through a linked folder that leads out.
    const std::string file = folder + '/' + relative;
    // A link inside the folder is refused as well: if sub links to other, "sub/x.jpg" comes back
    // as "other/x.jpg", which differs.
    return LVPathInFolder(folder, file) == relative ? file : std::string();
}

std::vector<std::pair<struct stat, std::string>> LVFilesBesideLibrary(const std::string& folder, const char* prefix,
                                                                      const char* suffix)
{
    const size_t before = std::strlen(prefix), after = std::strlen(suffix);
    std::vector<std::pair<struct stat, std::string>> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return files;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // The length test also keeps prefix and suffix from sharing characters and the suffix
        // offset from wrapping below zero.
        if (name.size() <= before + after || name.compare(0, before, prefix) != 0
            || name.compare(name.size() - after, after, suffix) != 0)
            continue;
        struct stat st {};
        const std::string path = folder + "/" + name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files.emplace_back(st, path);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        const auto ta = std::make_pair(a.first.st_mtim.tv_sec, a.first.st_mtim.tv_nsec);
        const auto tb = std::make_pair(b.first.st_mtim.tv_sec, b.first.st_mtim.tv_nsec);
        // Equal times fall back to the path, so the order does not depend on readdir.
        return ta != tb ? ta < tb : a.second < b.second;
    });
    return files;
}
