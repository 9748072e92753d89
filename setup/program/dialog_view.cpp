// Shows the setup program's dialogs with sample values, for looking at how the dialog host draws them:
//   setup-dialog-view [--dialog 101|104|106|107] [picture.bmp] [data folder]   (106 when not given)
//   setup-dialog-view --message-boxes    the confirmation and the error box setup shows one after the other
//   setup-dialog-view --chooser [folder] the folder chooser
// Prints each result when its dialog or box is closed.
#include "base/util/utility.h"
#include "platform/win32/codepage.h"
#include "platform/win32/window.h"
#include "setup/app/setup_main.h"
#include "setup/dialog/setup_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  using VaduZiriZOV4er::Base::GetFullPath;
  using VaduZiriZOV4er::Base::GetModuleDirectory;
  int arg = 1;
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--chooser") {
    const std::string start = argc > 2 ? platform::Utf8ToCp932(argv[2]) : GetModuleDirectory();
    std::printf("%s\n", platform::Cp932ToUtf8(BrowseForFolder(nullptr, start, "インストール先を選択してください")).c_str());
    return 0;
  }
  if (first == "--message-boxes") {
    const int confirmed = MessageBoxA(nullptr,
                                      "orvaneの修正プログラムをインストールします。\r\nよろしいですか？", "確認",
                                      MB_YESNO | MB_ICONINFORMATION);
    std::printf("%d\n", confirmed);
    std::fflush(stdout);
    const int acknowledged = MessageBoxA(
        nullptr, "orvaneがインストールされていないため、修正を実行できません", "エラー", MB_OK | MB_ICONERROR);
    std::printf("%d\n", acknowledged);
    return 0;
  }
  int dialog = IDD_INSTALL_FOLDER;
  if (first == "--dialog" && argc > 2) {
    dialog = std::atoi(argv[2]);
    arg = 3;
  }
  DLGPROC proc = InstallFolderDialogProc;
  switch (dialog) {
    case IDD_SETUP_MENU: proc = SetupMenuDialogProc; break;
    case IDD_EDITION_SELECT: proc = EditionSelectDialogProc; break;
    case IDD_SETUP_DONE: proc = SetupDoneDialogProc; break;
    default: dialog = IDD_INSTALL_FOLDER; break;
  }
  RegisterSetupDialogs();
  g_szAppName = "Tesmora";
  g_szDialogBitmap = argc > arg ? platform::Utf8ToCp932(argv[arg]) : "";
  g_szDiskDirectory = argc > arg + 1 ? platform::Utf8ToCp932(argv[arg + 1]) : GetModuleDirectory();
  g_szInstallDirectory = GetFullPath("Tesmora");
  const INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(dialog), nullptr, proc, 0);
  std::printf("%d\n", static_cast<int>(result));
  return 0;
}
