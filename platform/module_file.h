// The program file the process stands for: GetModuleFileNameA names it, and the game takes its data from its
// folder. A test process that runs the game whole sets it to a program file in a start folder.
#pragma once

#include <string>

namespace platform::testing {

// A native path; an empty one restores the process's own program file.
void SetModuleFile(const std::string& nativePath);

}  // namespace platform::testing
