// The process's command line as one string, as Windows hands it to a program.
#pragma once

#include "platform/win32/types.h"

#include <string>
#include <vector>

// The full command line: the program path first, then the arguments, separated by single blanks; an
// argument that is empty or holds a blank or a tab is enclosed in double quotes. Built once from the
// process's own argument vector (CP932).
LPSTR GetCommandLineA();

namespace platform {
// Joins an argument vector into a Windows-style command line as described above.
std::string JoinCommandLine(const std::vector<std::string>& arguments);
}  // namespace platform
