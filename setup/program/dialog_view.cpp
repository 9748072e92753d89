// Shows the install-folder dialog of the setup program with sample values, for looking at how the dialog host
// draws it: setup-dialog-view [picture.bmp] [data folder]; or the folder chooser: setup-dialog-view
// --chooser [folder]. Prints the result when the dialog is closed.
#include "base/util/utility.h"
#include "platform/win32/codepage.h"
#include "platform/win32/window.h"
#include "setup/app/setup_main.h"
#include "setup/dialog/setup_dialogs.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--chooser") {
    const std::string start = argc > 2 ? platform::Utf8ToCp932(argv[2]) : VaduZiriZOV4er::Base::GetModuleDirectory();
    std::printf("%s\n", platform::Cp932ToUtf8(BrowseForFolder(nullptr, start, "インストール先を選択してください")).c_str());
    return 0;
  }
  RegisterSetupDialogs();
  g_szAppName = "Tesmora";
  g_szDialogBitmap = argc > 1 ? platform::Utf8ToCp932(argv[1]) : "";
  g_szDiskDirectory = argc > 2 ? platform::Utf8ToCp932(argv[2]) : VaduZiriZOV4er::Base::GetModuleDirectory();
  g_szInstallDirectory = VaduZiriZOV4er::Base::GetFullPath("Tesmora");
  const INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_INSTALL_FOLDER), nullptr, InstallFolderDialogProc, 0);
  std::printf("%d\n", static_cast<int>(result));
  return 0;
}
