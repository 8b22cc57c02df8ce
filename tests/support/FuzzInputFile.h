#pragma once
// The fuzz input as a file, for readers that take a path or a descriptor: one
// in-memory file per process, rewritten for every input.
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

struct FuzzInputFile {
    int fd = -1;
    std::string path; // empty when the file could not be written
};

inline FuzzInputFile fuzzInputFile(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("fuzz-input", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return {};
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            return {};
        done += static_cast<size_t>(n);
    }
    return {fd, "/proc/self/fd/" + std::to_string(fd)};
}
