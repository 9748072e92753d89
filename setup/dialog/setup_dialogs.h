// The screens of an add-on installation: the menu (dialog 101), the choice of the installed edition to add to
// (104), the install folder with the disk space (106) and the closing notice (107), their procedures, the
// folder browser and the elevated start. The start path opens none of them; a caller shows them with
// DialogBoxParamA after RegisterSetupDialogs.
#pragma once

#include "platform/win32/dialog.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <string>

constexpr int IDD_SETUP_MENU = 101;
constexpr int IDD_EDITION_SELECT = 104;
constexpr int IDD_INSTALL_FOLDER = 106;
constexpr int IDD_SETUP_DONE = 107;

// Bitmaps loaded by dialogs 101 and 106 (deleted and reset whenever the dialog ends).
extern HBITMAP g_hMenuBitmap;
extern HBITMAP g_hFolderBitmap;
// Bytes of the data to install, summed by dialog 106 (whole 64-bit file sizes).
extern std::uint64_t g_RequiredBytes;
// The editions dialog 104 found ready for the add-on.
extern std::string g_szHighResName;
extern std::string g_szHighResFolder;
extern std::string g_szLowResName;
extern std::string g_szLowResFolder;

// Makes the four templates known to the dialog host.
void RegisterSetupDialogs();

INT_PTR SetupMenuDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR EditionSelectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR InstallFolderDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog 107: shows the picture as dialog 106 does and ends with 1 on OK (0 when closed).
INT_PTR SetupDoneDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The folder the user chose in the platform's folder chooser, starting at initialFolder; "" when cancelled.
std::string BrowseForFolder(HWND owner, const std::string& initialFolder, const std::string& title);
// Starts file (relative to the working folder) with the user's own rights: Linux has no elevation, so the
// program is started plainly, from an argument vector (parameters, when given, are its one argument).
// With wait, returns once it has ended. True when it was started.
bool ExecuteElevated(const std::string& file, bool wait, const std::string& folder, const std::string& parameters);
