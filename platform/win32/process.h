// Starting other programs. A program is started from an argument vector, never from one command-line string
// that a shell or the started program would have to split again, so no character of an argument (blanks,
// quotes, a trailing backslash) is interpreted on the way.
#pragma once

#include "platform/win32/types.h"

#include <string>
#include <vector>

namespace platform {

// Starts the program args[0] (a path in the system's form) with args as its argument vector (CP932 texts,
// handed over in UTF-8; the program's own item too is passed as written) in currentFolder (the caller's own folder when empty), with the caller's environment and no
// inherited handles. On success *process receives a handle that WaitForSingleObject waits on until the
// program has ended (CloseHandle gives it back). False with the last error set when it cannot be started:
// ERROR_FILE_NOT_FOUND for a missing or unusable program, ERROR_PATH_NOT_FOUND for a bad folder.
bool StartProcess(const std::vector<std::string>& args, const std::string& currentFolder, HANDLE* process);

}  // namespace platform
