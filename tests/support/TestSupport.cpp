/*
 * Keeps the sandbox root that main sets before the tests run, and builds folders below it and
 * whole-file reads and writes for them.
 */
#include "TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace zido::test {

namespace {
std::string g_root;
std::atomic<int> g_counter{0};
}

void setSandboxRoot(const std::string& root) { g_root = root; }

const std::string& sandboxRoot() { return g_root; }

std::string makeTempFolder(const std::string& hint)
{
    // The counter is shared by all hints: "t" then "db" give "t-0" and "db-1".
    std::string path = g_root + "/" + hint + "-" + std::to_string(g_counter++);
    ::mkdir(path.c_str(), 0700);
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream ss;
    // An empty file sets ss's fail bit here, but str() still returns the empty string.
    ss << in.rdbuf();
    return ss.str();
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace zido::test
