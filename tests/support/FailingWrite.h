#pragma once
// A file system that refuses writes to some files, as a full disk does:
// while armed, write() to a file whose path holds the given text fails with
// the given errno. The program's own calls come here first, so a test links
// this into its executable.
#include <string>

namespace zido::test {

class FailingWrite {
public:
    FailingWrite(const std::string& pathPart, int error);
    ~FailingWrite();
    FailingWrite(const FailingWrite&) = delete;
    FailingWrite& operator=(const FailingWrite&) = delete;
};

} // namespace zido::test
