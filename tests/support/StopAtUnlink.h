#pragma once
// A process killed at one point of its work: while armed, the nth unlink of
// a file directly in the given folder whose name does not begin with "."
// (a photo's, not one of the library's own files) kills the process
// (SIGKILL) before the file goes, so nothing after it happens. The program's
// own calls come here first, so a program links this into its executable.
#include <string>

namespace zido::test {

class StopAtUnlink {
public:
    StopAtUnlink(const std::string& folder, int nth);
    ~StopAtUnlink();
    StopAtUnlink(const StopAtUnlink&) = delete;
    StopAtUnlink& operator=(const StopAtUnlink&) = delete;
};

} // namespace zido::test
