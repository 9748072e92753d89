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

// Opens file (a path in the system's form, or a link) with the desktop's opener: "xdg-open" (found through
// PATH) is started directly with an argument vector, never through a shell, so no character of the name is
// interpreted. An Internet shortcut (a ".url" file) opens the address of its "URL=" line; one without such a
// line, or whose address is not http or https, starts nothing and writes one debug line naming the file. Only
// the operations "open" (or none) are known. Returns a value above 32 when the opener was started, else an
// error code (ERROR_FILE_NOT_FOUND when it could not be started, SE_ERR_NOASSOC for another operation).
// The opener runs on its own, started through a child that ends at once, so no zombie is left.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);
