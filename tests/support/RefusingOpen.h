#pragma once
// A file its reader may not open, as one without read permission is for
// anyone but root: while armed, open() of that very path fails with EACCES.
// The program's own calls come here first, so a test links this into its
// executable.
#include <string>

namespace zido::test {

class RefusingOpen {
public:
    explicit RefusingOpen(const std::string& path);
    ~RefusingOpen();
    RefusingOpen(const RefusingOpen&) = delete;
    RefusingOpen& operator=(const RefusingOpen&) = delete;
};

} // namespace zido::test
