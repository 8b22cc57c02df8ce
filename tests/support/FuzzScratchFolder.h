#pragma once
// A private folder for a fuzz target's files (a reader that takes a folder,
// a store at a fixed path): made once per process under the temporary
// folder, removed with everything in it when the process exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

inline const std::string& fuzzScratchFolder()
{
    // Never destroyed: the removal at exit still reads it.
    static const std::string* folder = [] {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "zido-fuzz-XXXXXX").string();
        if (error || !::mkdtemp(pattern.data())) {
            std::perror("zido fuzz: mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzzScratchFolder(), ignored);
        });
        return new std::string(pattern);
    }();
    return *folder;
}

// Writes size bytes of data at path (replacing what is there); false when it cannot.
inline bool fuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}
