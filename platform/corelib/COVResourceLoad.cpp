/*
 * Turns a bundle identifier and a numeric resource id into the path of an existing file. The
 * folder is settled at construction from the resources root and the last part of the identifier.
 * Each load then asks getResourceName and getResourcePathName for the relative part, refuses names
 * that hold ".." or start with a slash, and checks the joined path with stat before copying it
 * out.
 */
#include "OVCoreLib/COVResourceLoad.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string resourcesRoot()
{
    const char* env = std::getenv("ZIDORAZI_RESOURCES");
    if (env && *env)
        return env;
    // readlink writes no terminator, so one byte is held back for the zero stored at exe[n].
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "resources";
    exe[n] = 0;
    std::string dir(exe);
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    // Beside the executable in the build tree; share/zidorazi once installed.
    struct stat st;
    const std::string beside = dir + "/resources";
    if (::stat(beside.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return beside;
    const std::string installed = dir + "/../share/zidorazi";
    if (::stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return installed;
    // With neither folder present the build-tree path is still returned; the stat in
    // OVLoadResource is then what fails.
    return beside;
}

bool safeName(const char* name)
{
    if (!name || !*name)
        return false;
    const std::string s(name);
    return s.find("..") == std::string::npos && s.front() != '/';
}

} // namespace

std::string OVGetBundleResourceFolder(const char* bundleIdentifier)
{
    std::string id = bundleIdentifier ? bundleIdentifier : "";
    // "com.example.Viewer" gives "Viewer"; an identifier ending in a dot leaves nothing and takes
    // the default below.
    const size_t dot = id.rfind('.');
    if (dot != std::string::npos)
        id = id.substr(dot + 1);
    if (id.empty() || id.find('/') != std::string::npos || id == "..")
        id = "Zidorazi";
    return resourcesRoot() + "/" + id;
}

COVResourceLoad::COVResourceLoad(const char* bundleIdentifier)
    : m_folder(OVGetBundleResourceFolder(bundleIdentifier))
{
}

COVResourceLoad::~COVResourceLoad() = default;

const char* COVResourceLoad::getResourcePathName(int)
{
    return nullptr;
}

int COVResourceLoad::OVLoadResource(int id, int, COVResourceData* result)
{
    const char* name = getResourceName(id);
    if (!safeName(name))
        return 0;
    std::string path = m_folder;
    const char* sub = getResourcePathName(id);
    if (sub && *sub) {
        if (!safeName(sub))
            return 0;
        path += "/";
        path += sub;
    }
    path += "/";
    path += name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    // A null result only asks whether the resource exists.
    if (result) {
        // Strictly shorter than the buffer, so that at least one zero from the memset stays as
        // terminator.
        if (path.size() >= sizeof result->path)
            return 0;
        std::memset(result->path, 0, sizeof result->path);
        std::memcpy(result->path, path.c_str(), path.size());
    }
    return 1;
}
