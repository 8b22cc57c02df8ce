#pragma once
// A folder whose file system names nothing without replacing, as some FUSE
// and VM shares do: while armed, renameat2 with RENAME_NOREPLACE into the
// folder fails with EINVAL and a hard link into it with EPERM. The program's
// own calls come here first, so a test links this into its executable.
#include <string>

namespace zido::test {

class RefusingRename {
public:
    explicit RefusingRename(const std::string& folder);
    ~RefusingRename();
    RefusingRename(const RefusingRename&) = delete;
    RefusingRename& operator=(const RefusingRename&) = delete;
};

} // namespace zido::test
