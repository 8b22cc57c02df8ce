#pragma once
// A process stopped at one point of its work, as a kill would stop it: while
// armed, a rename onto the given path ends the process at once (_exit with
// the given status) instead, so that nothing after it happens. The
// program's own calls come here first, so a test links this into its
// executable.
#include <string>

namespace zido::test {

class StopAtRename {
public:
    StopAtRename(const std::string& target, int status);
    ~StopAtRename();
    StopAtRename(const StopAtRename&) = delete;
    StopAtRename& operator=(const StopAtRename&) = delete;
};

} // namespace zido::test
