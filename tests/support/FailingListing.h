#pragma once
// A folder listing that fails: while armed, readdir of the folder ends in an
// I/O error instead of its end, after every entry was read. The program's own
// readdir calls (the standard library's folder listing) come here first, so
// a test links this into its executable.
#include <string>

namespace zido::test {

class FailingListing {
public:
    explicit FailingListing(const std::string& folder);
    ~FailingListing();
    FailingListing(const FailingListing&) = delete;
    FailingListing& operator=(const FailingListing&) = delete;
};

} // namespace zido::test
