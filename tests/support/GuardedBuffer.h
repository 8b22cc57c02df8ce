#pragma once
// Writable bytes that end where a page without access begins: a write or
// read past their end stops the test in every build, also inside a C
// library the sanitizer cannot see into.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace zido::test {

class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t bytes)
    {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        m_size = ((bytes + page - 1) / page + 1) * page;
        void* base = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return;
        m_base = static_cast<uint8_t*>(base);
        if (::mprotect(m_base + m_size - page, page, PROT_NONE) == 0)
            m_data = m_base + m_size - page - bytes;
    }
    ~GuardedBuffer()
    {
        if (m_base)
            ::munmap(m_base, m_size);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // Null when the pages could not be had.
    uint8_t* data() const { return m_data; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace zido::test
