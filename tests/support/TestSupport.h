#pragma once
// Shared helpers for the GoogleTest executables.
#include <string>

namespace zido::test {

// The private folder that HOME and the XDG_* variables point into for this run.
const std::string& sandboxRoot();

// A fresh, empty folder below the sandbox, unique per call.
std::string makeTempFolder(const std::string& hint = "t");

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// Writes a whole file; false on failure.
bool writeFile(const std::string& path, const std::string& bytes);

} // namespace zido::test
