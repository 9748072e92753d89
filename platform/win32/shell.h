// Shell services: the per-user special folders and "open a document or link".
#pragma once

#include "platform/win32/show_command.h"
#include "platform/win32/types.h"

constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int SE_ERR_NOASSOC = 31;

// The per-user application-data folder: $XDG_DATA_HOME, else $HOME/.local/share, in the system's path form.
// With create, the folder is made when missing. FALSE when it cannot be found (or made).
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);

// Opens file (a path in the system's form, or a link) with the desktop's opener: "xdg-open" is started with
// an argument vector, never through a shell command line, so no character of the name is interpreted. Only
// the operations "open" (or none) are known. Returns a value above 32 when the opener was started, else an
// error code (ERROR_FILE_NOT_FOUND when it could not be started, SE_ERR_NOASSOC for another operation).
// The opener runs on its own; it is reaped in the background.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);
