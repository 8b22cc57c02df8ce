#pragma once
// A folder's entries (and those below it when recursive), listed with the
// error_code iterators: a listing that fails half way (a folder removed, an
// I/O error) ends there and says why in *error, instead of an exception out
// of a loop. For tests and benchmarks.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zido::test {

inline std::vector<std::filesystem::directory_entry> listFolder(const std::string& folder, bool recursive = false,
                                                               std::error_code* error = nullptr)
{
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code ec;
    const auto walk = [&](auto it) {
        for (const decltype(it) end; !ec && it != end; it.increment(ec))
            entries.push_back(*it);
    };
    if (recursive)
        walk(std::filesystem::recursive_directory_iterator(folder, ec));
    else
        walk(std::filesystem::directory_iterator(folder, ec));
    if (error)
        *error = ec;
    return entries;
}

} // namespace zido::test
