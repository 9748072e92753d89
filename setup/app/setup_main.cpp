/*
 * Fills the shared values from the settings and the install record, then hands them to the
 * installer as positional arguments. WinMain leaves at the first check that fails, before anything
 * is started. MakeInstallerArguments reads the shared values, so they must be filled before it is
 * called. The locks are locals of WinMain and so last until the installer has ended.
 */
#include "setup/app/setup_main.h"

#include "base/app/initializer.h"
#include "base/app/single_app.h"
#include "base/thread/critical_section.h"
#include "base/thread/thread.h"
#include "base/util/utility.h"
#include "platform/win32/disk.h"
#include "platform/win32/error_text.h"
#include "platform/win32/kernel.h"
#include "platform/win32/process.h"
#include "platform/win32/window.h"
#include "setup/install/setup_helper.h"

#include <memory>

using namespace VaduZiriZOV4er::Base;

std::string g_szAppName;
std::string g_szInstallDirectory;
std::string g_szDiskDirectory;
std::string g_szGameExecute;
std::string g_szGameUninstall;
std::string g_szDialogBitmap;
bool g_bInstallOptionA = false;
bool g_bInstallOptionB = false;

namespace {

void ErrorBox(const std::string& text) { MessageBoxA(nullptr, text.c_str(), "エラー", MB_OK | MB_ICONERROR); }

}  // namespace

bool ExecuteProgram(const std::vector<std::string>& args, bool wait, const std::string& currentFolder) {
  // The error is set by hand because no system call has failed here, and WinMain builds its
  // message from GetLastError.
  if (args.empty() || args[0].empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  HANDLE process = nullptr;
  if (!platform::StartProcess(args, currentFolder, &process)) return false;
  if (wait) WaitForSingleObject(process, INFINITE);
  // Closing the handle does not end the program, so without wait it runs on by itself.
  CloseHandle(process);
  return true;
}

std::vector<std::string> MakeInstallerArguments(const std::string& installExecute) {
  // The installer tells the items apart by place alone, and option B comes before option A: with
  // only A on, the list ends in "f", "t".
  return {installExecute,    "f",
          g_szAppName,       g_szDiskDirectory,
          g_szInstallDirectory, g_szGameExecute,
          g_szGameUninstall, g_bInstallOptionB ? "t" : "f",
          g_bInstallOptionA ? "t" : "f"};
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  // Destroyed in the reverse order: the "AppName" lock, the single-instance lock, then the settings object
  // (which stops every thread still registered).
  auto initializer = std::make_unique<AppFrame::CAppInitializer>(instance, previous, commandLine, showCommand);
  const AppFrame::CInitializerScript* settings = AppFrame::GetInitializerScript();

  AppFrame::CSingleApp single;
  if (!single.Check()) {
    Thread::CThreadManager::GetInstance()->StopAll();
    return 0;
  }

  const std::string appName = settings->GetString("AppName");
  Thread::CMutex appMutex;
  // Any result other than 1 counts as the name being in use, or not obtainable, and stops the
  // setup.
  if (appMutex.Create(appName.c_str()) != 1) {
    ErrorBox("ゲーム起動中のため、セットアップが実行できません。\nゲームを終了させてください。");
    return 0;
  }

  g_szAppName = appName;
  const std::string confirmation =
      appName + settings->GetString("Message1") + "\r\n" + settings->GetString("Message2");
  if (MessageBoxA(nullptr, confirmation.c_str(), "確認", MB_YESNO | MB_ICONINFORMATION) != IDYES) return 0;

  {
    Auxiliary::CSetupHelper2 helper;
    Auxiliary::SetupInstallInfo info;
    if (!helper.FindInstallInfo(appName, &info)) {
      ErrorBox(appName + "がインストールされていないため、修正を実行できません");
      return 0;
    }
    const std::string bonus = info.installDirectory + "\\" + settings->GetString("CheckPatch");
    // The product alone is not enough: the file named by CheckPatch must also be in its install
    // folder.
    if (!PathFileExistsA(bonus.c_str())) {
      ErrorBox(appName + "の特典データがインストールされていないため、修正を実行できません");
      return 0;
    }
    g_szInstallDirectory = info.installDirectory;
    // The information file is closed before the installer starts, so that the installer can open it.
    helper.Reset();
  }

  g_szDiskDirectory = GetFullPath(settings->GetString("DiskDirectory"));
  g_szGameExecute = settings->GetString("GameExecute");
  g_szGameUninstall = settings->GetString("GameUninstall");
  g_szDialogBitmap = settings->GetString("DialogBitmap");
  // Both options are off for this start, so the last two arguments are "f".
  g_bInstallOptionA = false;
  g_bInstallOptionB = false;

  const std::string installExecute = GetFullPath(settings->GetString("InstallExecute"));
  // Only a failure to start is reported; the installer's own exit code is not read.
  if (!ExecuteProgram(MakeInstallerArguments(installExecute), true, "")) {
    char text[1024];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                             text, sizeof(text), nullptr);
    // The text is built from the returned length n, so when no message is found (n is 0) only the
    // fixed part is shown.
    ErrorBox(installExecute + "\nインストーラーを起動できませんでした。\nWindowsError:" + std::string(text, n));
  }
  return 0;
}
