// The start path of the setup program: it refuses to run while the game runs, asks for confirmation, checks
// that the product and its bonus data are installed, then starts the installer named in its settings and
// waits for it while it keeps the game from starting.
#pragma once

#include "platform/win32/types.h"

#include <string>
#include <vector>

// Values the start path fills and the setup dialogs share (texts of any length).
extern std::string g_szAppName;
extern std::string g_szInstallDirectory;
extern std::string g_szDiskDirectory;
extern std::string g_szGameExecute;
extern std::string g_szGameUninstall;
extern std::string g_szDialogBitmap;
extern bool g_bInstallOptionA;
extern bool g_bInstallOptionB;

// The program's entry; returns 0 on every path.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// Starts args[0] with the argument vector args (each item arrives as it is, whatever it holds) in
// currentFolder (the caller's own folder when empty); with wait, returns once the program has ended. False
// (last error set) when args is empty or the program cannot be started.
bool ExecuteProgram(const std::vector<std::string>& args, bool wait, const std::string& currentFolder);

// The nine items the installer is started with, in their order: the installer, "f", the product name, the
// data folder, the install folder, the game program, the uninstaller and the two options ("t" or "f": B,
// then A).
std::vector<std::string> MakeInstallerArguments(const std::string& installExecute);
