/*
 * Registers the layouts of four setup dialogs and runs their procedures, which report the user's
 * choice through the EndDialog result. The edition dialog looks up what is installed and copies
 * the chosen name and folder into the shared values, which the folder dialog then shows and checks
 * for space. A picture is loaded when its dialog opens and its handle is deleted just before the
 * dialog ends. Templates must be registered before a dialog using them is opened, and the shared
 * disk folder must be set before the folder dialog adds up its files.
 */
#include "setup/dialog/setup_dialogs.h"

#include "base/app/initializer.h"
#include "base/thread/thread_local.h"
#include "base/util/utility.h"
#include "platform/win32/disk.h"
#include "platform/win32/file.h"
#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/process.h"
#include "platform/win32/window.h"
#include "setup/app/setup_main.h"
#include "setup/file/enum_filename.h"
#include "setup/install/setup_helper.h"

#include <cinttypes>

using namespace VaduZiriZOV4er::Base;
using platform::dialog::Control;
using platform::dialog::ControlKind;
using DialogTemplate = platform::dialog::Template;

HBITMAP g_hMenuBitmap = nullptr;
// Shared by the folder dialog and the done dialog; each deletes and clears it before ending, so
// the next starts with no handle.
HBITMAP g_hFolderBitmap = nullptr;
// Counted when the folder dialog opens and compared with the free space when the installation is
// started.
std::uint64_t g_RequiredBytes = 0;
// These four are filled by ShowEdition for an edition that can be added to, and copied to the
// shared name and folder when its button is pressed.
std::string g_szHighResName;
std::string g_szHighResFolder;
std::string g_szLowResName;
std::string g_szLowResFolder;

namespace {

constexpr const char* kFont = "ＭＳ Ｐゴシック";
// For controls that no procedure addresses; several in one dialog carry it, so it cannot be used
// to find one.
constexpr int kNone = -1;

// Buttons and texts the procedures address.
constexpr int IDC_HIGH_BUTTON = 1001;
// Ids are reused with another meaning in each dialog: in the menu this ends with result 2, in the
// edition dialog it picks the low-resolution edition.
constexpr int IDC_ADD_INSTALL = 1003;
constexpr int IDC_MENU_RESULT3 = 1004;
// Opens the readme in the menu, but is the back button of the edition dialog.
constexpr int IDC_README = 1005;
constexpr int IDC_DIRECTX = 1006;
constexpr int IDC_SURVEY = 1007;
constexpr int IDC_LANGPACK = 1008;
constexpr int IDC_FOLDER_TEXT = 1009;
constexpr int IDC_OPTION_A = 1010;
constexpr int IDC_OPTION_B = 1011;
constexpr int IDC_BACK = 1012;
constexpr int IDC_PICTURE = 1013;
constexpr int IDC_REQUIRED = 1014;
constexpr int IDC_FREE = 1015;
constexpr int IDC_SPEECH = 1016;
constexpr int IDC_XP_NOTE = 1017;
constexpr int IDC_FOLDER = 1020;
constexpr int IDC_HIGH_TEXT = 1025;
constexpr int IDC_LOW_TEXT = 1026;
// Must stay different from IDOK (1) and IDCANCEL (2), which the folder procedure handles in the
// same switch.
constexpr int IDC_START = 3;

DialogTemplate MakeTemplate(const char* caption, int w, int h, std::vector<Control> controls) {
  return DialogTemplate{caption, w, h, kFont, 10, std::move(controls)};
}

// Clearing the handle makes a second call do nothing, so the procedures can call this without
// knowing whether a picture was loaded.
void DeleteBitmap(HBITMAP* bitmap) {
  if (*bitmap) DeleteObject(*bitmap);
  *bitmap = nullptr;
}

// Loads the picture file into *bitmap and shows it in the picture control; a file that does not load
// leaves the picture as it was.
void LoadPicture(HWND dialog, const std::string& file, HBITMAP* bitmap) {
  DeleteBitmap(bitmap);
  *bitmap = LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  if (*bitmap) {
    SendMessageA(GetDlgItem(dialog, IDC_PICTURE), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(*bitmap));
  }
}

// The division rounds down: 1,572,864 bytes (1.5 MB) shows as "1 MB" and anything under one
// megabyte as "0 MB". Two sizes that look equal on screen can therefore differ in the byte
// comparison made at the start.
std::string Megabytes(std::uint64_t bytes) { return FormatString("%" PRIu64 " MB", bytes / 1024 / 1024); }

// Reads the shared install folder, so it has to run again whenever that folder changes.
void ShowFreeSpace(HWND dialog) { SetDlgItemTextA(dialog, IDC_FREE, Megabytes(File::GetInstallFolderFreeBytes(g_szInstallDirectory)).c_str()); }

void ErrorBox(HWND owner, const char* text) { MessageBoxA(owner, text, "エラー", MB_OK | MB_ICONERROR); }

// One row of dialog 104: the Brel edition, else the plain edition (added to already when its folder holds
// voice2.pak), else not installed.
void ShowEdition(HWND dialog, Auxiliary::CSetupHelper2& helper, const char* brelName, const char* plainName, int textId,
                 int buttonId, std::string* readyName, std::string* readyFolder) {
  Auxiliary::SetupInstallInfo info;
  HWND button = GetDlgItem(dialog, buttonId);
  // The Brel edition is looked for first, so where both are installed the row counts as done and
  // its button is off.
  if (helper.FindInstallInfo(brelName, &info)) {
    SetDlgItemTextA(dialog, textId, "すでにBrel版がインストールされています");
    EnableWindow(button, FALSE);
  } else if (helper.FindInstallInfo(plainName, &info)) {
    const std::string voice = info.installDirectory + "\\voice2.pak";
    if (PathFileExistsA(voice.c_str())) {
      SetDlgItemTextA(dialog, textId, "すでに追加されています");
      EnableWindow(button, FALSE);
    } else {
      SetDlgItemTextA(dialog, textId, info.installDirectory.c_str());
      // Only this branch enables the button and fills readyName and readyFolder, so a press finds
      // both set.
      EnableWindow(button, TRUE);
      *readyName = info.name;
      *readyFolder = info.installDirectory;
    }
  } else {
    SetDlgItemTextA(dialog, textId, "インストールされていません");
    EnableWindow(button, FALSE);
  }
}

}  // namespace

// Each control lists its id, kind, text, left, top, width and height, in the same units as the
// dialog size. In the menu a button at 158 with width 78 ends at 236, which leaves a margin of 7
// in the width of 243. A control moved or widened here needs that sum checked by hand.
void RegisterSetupDialogs() {
  using K = ControlKind;
  platform::dialog::RegisterTemplate(
      IDD_SETUP_MENU,
      MakeTemplate("セットアップ ダイアログ", 243, 226,
                   {{IDC_PICTURE, K::kPicture, "", 7, 7, 143, 212},
                    {IDC_ADD_INSTALL, K::kButton, "追加インストール", 158, 28, 78, 13},
                    {IDC_README, K::kButton, "お読みください", 158, 135, 78, 13},
                    {IDC_DIRECTX, K::kButton, "DirectX インストール", 158, 63, 78, 13},
                    {IDCANCEL, K::kButton, "終了", 158, 206, 78, 13},
                    {IDC_SURVEY, K::kButton, "Webアンケート", 158, 80, 78, 13},
                    {IDC_SPEECH, K::kButton, "Speech5.1 インストール", 158, 151, 78, 13},
                    {IDC_LANGPACK, K::kButton, "LangPackインストール", 158, 166, 78, 13},
                    {kNone, K::kText, "――――重要――――", 161, 127, 75, 8},
                    {kNone, K::kText, "――――重要――――", 161, 182, 75, 8}}));
  platform::dialog::RegisterTemplate(
      IDD_EDITION_SELECT,
      MakeTemplate("追加インストール先の選択", 270, 177,
                   {{IDC_HIGH_BUTTON, K::kButton, "高解像度版をBrel化する", 158, 56, 85, 13},
                    {IDC_ADD_INSTALL, K::kButton, "低解像度版をBrel化する", 158, 129, 85, 13},
                    {IDC_README, K::kButton, "戻る", 159, 153, 84, 13},
                    {kNone, K::kGroupBox, "高解像度版のインストール場所", 16, 18, 240, 55},
                    {kNone, K::kGroupBox, "低解像度版のインストール場所", 16, 95, 240, 51},
                    {IDC_HIGH_TEXT, K::kText, "高解像度版インストール先", 25, 30, 217, 22},
                    {IDC_LOW_TEXT, K::kText, "低解像度版インストール先", 25, 108, 218, 21}}));
  platform::dialog::RegisterTemplate(
      IDD_INSTALL_FOLDER,
      MakeTemplate("セットアップ ダイアログ", 346, 225,
                   {{IDC_BACK, K::kButton, "戻る", 304, 204, 35, 14},
                    {IDC_PICTURE, K::kPicture, "", 7, 7, 143, 212},
                    {kNone, K::kGroupBox, "インストール場所", 158, 7, 181, 67},
                    {IDC_START, K::kButton, "インストール開始", 234, 204, 66, 14},
                    {kNone, K::kGroupBox, "ディスク容量", 158, 122, 181, 64},
                    {kNone, K::kText, "必要なディスク容量", 168, 142, 62, 8},
                    {kNone, K::kText, "現在のディスク容量", 168, 160, 62, 8},
                    {IDC_REQUIRED, K::kTextRight, "0 MB", 246, 142, 59, 8},
                    {IDC_FREE, K::kTextRight, "0 MB", 246, 160, 59, 8},
                    {IDC_FOLDER, K::kText, "インストール先アドレス表示位置", 161, 23, 171, 44}}));
  platform::dialog::RegisterTemplate(
      IDD_SETUP_DONE, MakeTemplate("セットアップ ダイアログ", 285, 225,
                                   {{IDOK, K::kDefaultButton, "OK", 228, 204, 50, 14},
                                    {IDC_PICTURE, K::kPicture, "", 7, 7, 143, 212},
                                    {kNone, K::kText, "セットアップが正常に終了しました", 163, 81, 106, 8}}));
}

// Commands that choose a next step set result and break to the shared ending, while those that
// open a document or start a program return at once and keep the dialog open. FALSE marks a
// message as not handled here.
INT_PTR SetupMenuDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    LoadPicture(dialog, AppFrame::GetInitializerScript()->GetString("DialogBitmap"), &g_hMenuBitmap);
    if (GetOSVersion() >= 11) SendMessageA(GetDlgItem(dialog, IDC_SURVEY), BCM_SETSHIELD, 0, TRUE);
    SetWindowTextA(dialog, "TesmoraBrel版 追加セットアップ");
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int result;
  switch (LOWORD(wParam)) {
    case IDCANCEL:
      result = 0;
      break;
    case IDC_HIGH_BUTTON:
      result = 1;
      break;
    case IDC_ADD_INSTALL:
      result = 2;
      break;
    case IDC_MENU_RESULT3:
      result = 3;
      break;
    case IDC_SURVEY:
      result = 6;
      break;
    // Documents open in the desktop's opener (Linux has no separate "edit" action); the dialog stays.
    case IDC_README:
      ShellOpen("", "readme.txt");
      return TRUE;
    case IDC_XP_NOTE:
      ShellOpen("", "XPをご利用の方へ.txt");
      return TRUE;
    case IDC_DIRECTX:
      // Started without waiting, so the menu stays usable meanwhile; the result is not looked at.
      ExecuteElevated("DirectX9\\dxsetup.exe", false, "", "");
      return TRUE;
    case IDC_LANGPACK:
      ExecuteElevated("LangPack\\setup.exe", false, "", "");
      return TRUE;
    case IDC_SPEECH:
      ExecuteElevated("SpeechSDK51\\setup.exe", false, "", "");
      return TRUE;
    default:
      return FALSE;
  }
  // Reached only by the cases that break, so the picture lives as long as the dialog does.
  DeleteBitmap(&g_hMenuBitmap);
  EndDialog(dialog, result);
  return TRUE;
}

// Ends with 1 for the high-resolution edition, 2 for the low-resolution one, 4 for back and 0 for
// cancel. The shared name and folder change only with 1 and 2.
INT_PTR EditionSelectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // One helper serves both rows, each of which looks up its own pair of names.
    Auxiliary::CSetupHelper2 helper;
    ShowEdition(dialog, helper, "TesmoraBrel版(高解像度版)", "Tesmora(高解像度版)", IDC_HIGH_TEXT, IDC_HIGH_BUTTON,
                &g_szHighResName, &g_szHighResFolder);
    ShowEdition(dialog, helper, "TesmoraBrel版(低解像度版)", "Tesmora(低解像度版)", IDC_LOW_TEXT, IDC_ADD_INSTALL,
                &g_szLowResName, &g_szLowResFolder);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_HIGH_BUTTON:
      g_szAppName = g_szHighResName;
      g_szInstallDirectory = g_szHighResFolder;
      EndDialog(dialog, 1);
      return TRUE;
    case IDC_ADD_INSTALL:
      g_szAppName = g_szLowResName;
      g_szInstallDirectory = g_szLowResFolder;
      EndDialog(dialog, 2);
      return TRUE;
    case IDC_README:
      EndDialog(dialog, 4);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// Ends with 1 to start the installation, 2 to go back and 0 when closed. A failed check at the
// start shows a message and leaves the dialog open with its picture, so another folder can be
// picked.
INT_PTR InstallFolderDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    LoadPicture(dialog, g_szDialogBitmap, &g_hFolderBitmap);
    SetDlgItemTextA(dialog, IDC_FOLDER, g_szInstallDirectory.c_str());
    SendMessageA(GetDlgItem(dialog, IDC_OPTION_A), BM_SETCHECK, g_bInstallOptionA ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(GetDlgItem(dialog, IDC_OPTION_B), BM_SETCHECK, g_bInstallOptionB ? BST_CHECKED : BST_UNCHECKED, 0);
    ShowFreeSpace(dialog);
    File::CEnumFilename files;
    files.Enumerate(g_szDiskDirectory, "*.*", true);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < files.GetCount(); ++i) {
      File::CFindFile find;
      WIN32_FIND_DATAA data;
      // A file that cannot be looked up adds nothing to the sum, and the count goes on.
      if (find.Find(files.GetFileName(i), &data)) {
        // The high half is widened before the shift because a 32-bit value cannot be shifted by
        // 32. A file with high half 1 and low half 0 counts as 4,294,967,296 bytes.
        sum += (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      }
    }
    // Kept in bytes, since the rounded megabytes on screen are too coarse for the check at the
    // start.
    g_RequiredBytes = sum;
    SetDlgItemTextA(dialog, IDC_REQUIRED, Megabytes(sum).c_str());
    SetWindowTextA(dialog, FormatString("%sへの追加", g_szAppName.c_str()).c_str());
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_HIGH_BUTTON: {
      const std::string chosen = BrowseForFolder(dialog, g_szInstallDirectory, "インストール先を選択してください");
      // An empty result means that no folder was chosen, and the current one stays.
      if (!chosen.empty()) {
        // A chosen drive root already ends in a backslash, so joining "D:\" to the next part gives
        // two in a row; the call reduces them to one.
        g_szInstallDirectory = RemoveDoubleBackslash(chosen + "\\DUNMEL\\" + g_szAppName);
        // The chosen folder is shown where the folder is shown (and in the folder text, when there is one).
        SetDlgItemTextA(dialog, IDC_FOLDER, g_szInstallDirectory.c_str());
        SetDlgItemTextA(dialog, IDC_FOLDER_TEXT, g_szInstallDirectory.c_str());
        ShowFreeSpace(dialog);
      }
      return TRUE;
    }
    // The checks run from the folder to the space: a path without a drive root is refused before
    // its drive is asked about anything.
    case IDC_START: {
      const std::string root = File::GetDriveRoot(g_szInstallDirectory);
      if (root.empty()) {
        ErrorBox(dialog, "無効なフォルダが選択されています");
      } else if (GetDriveTypeA(g_szInstallDirectory.c_str()) == DRIVE_CDROM) {
        // The free space must be greater than the need, not just equal: with 100 bytes needed, 100
        // free is refused and 101 passes.
        ErrorBox(dialog, "読み取り専用のドライブが選択されています。\n別のドライブを指定してください。");
      } else if (File::GetInstallFolderFreeBytes(g_szInstallDirectory) <= g_RequiredBytes) {
        ErrorBox(dialog, "ドライブの容量が不足しています。\n別のドライブを指定してください。");
      } else {
        DeleteBitmap(&g_hFolderBitmap);
        EndDialog(dialog, 1);
      }
      return TRUE;
    }
    case IDC_BACK:
      DeleteBitmap(&g_hFolderBitmap);
      EndDialog(dialog, 2);
      return TRUE;
    case IDOK:
    case IDCANCEL:
      DeleteBitmap(&g_hFolderBitmap);
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// Ends with 1 for OK and 0 for cancel; other commands are left unhandled.
INT_PTR SetupDoneDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    LoadPicture(dialog, g_szDialogBitmap, &g_hFolderBitmap);
    return TRUE;
  }
  if (message != WM_COMMAND || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)) return FALSE;
  DeleteBitmap(&g_hFolderBitmap);
  EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
  return TRUE;
}

std::string BrowseForFolder(HWND owner, const std::string& initialFolder, const std::string& title) {
  // A static initialiser runs once, so COM is set up on the first call, before the folder chooser
  // opens, and later calls skip it.
  static const bool comReady = [] {
    Thread::ComInitializeThread();
    return true;
  }();
  (void)comReady;
  std::string chosen;
  // Giving up and failing both return an empty string, which the caller takes as no choice.
  if (!platform::dialog::ChooseFolder(owner, title, initialFolder, &chosen)) return {};
  return chosen;
}

// Makes the file a full path, so the relative names the menu passes do not depend on the folder
// the new program starts in. Non-empty parameters become one item of the argument vector. False
// means that the program did not start; its exit code is not reported, even with wait.
bool ExecuteElevated(const std::string& file, bool wait, const std::string& folder, const std::string& parameters) {
  std::vector<std::string> args{GetFullPath(file)};
  if (!parameters.empty()) args.push_back(parameters);
  HANDLE process = nullptr;
  if (!platform::StartProcess(args, folder, &process)) return false;
  if (wait) WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  return true;
}
