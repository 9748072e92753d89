// Modal dialogs from templates kept in the program, over the window system: the dialog and each of its
// controls are windows (SetWindowTextA, GetWindowTextA and SendMessageA work on them), the dialog procedure
// gets WM_INITDIALOG and WM_COMMAND, and EndDialog ends the modal run with its result.
//
// A dialog runs on a host. The headless host (no display, or a test's driver) builds the windows without an
// SDL window; a test drives the dialog through platform::testing::SetDialogDriver and ClickDialogButton, and
// without a driver the dialog is closed at once, as by its close box. The SDL host shows the dialog in a
// window of its own, drawn by the platform (static texts, buttons, check boxes, group boxes, one-line edits
// and the picture in the dialog font), and turns clicks, Escape, Enter and the close box into commands. An
// edit takes the focus by a click or by Tab (Shift+Tab backwards; the first edit has it at the start), takes
// typed characters (SDL text input, or the keys' own characters when that is off) and Backspace; Enter presses
// the default button.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr UINT BCM_SETSHIELD = 0x160C;
constexpr WPARAM IMAGE_BITMAP = 0;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr UINT LR_LOADFROMFILE = 0x10;

namespace platform::dialog {

enum class ControlKind { kButton, kDefaultButton, kText, kTextRight, kGroupBox, kPicture, kCheckBox, kEdit };

// The most bytes an edit holds; typing beyond it is dropped.
constexpr int kEditLimit = 1024;

// One control of a template; position and size in dialog units. id -1: a control no code addresses.
struct Control {
  int id;
  ControlKind kind;
  std::string text;  // CP932
  int x, y, width, height;
};

struct Template {
  std::string caption;  // CP932
  int width, height;    // dialog units
  std::string fontFace;
  int pointSize;
  std::vector<Control> controls;  // in tab order
};

// Makes the template known under its resource id (a later registration replaces it).
void RegisterTemplate(int id, const Template& dialogTemplate);

// Headless: true when the control is a check box whose mark is set, the picture's bitmap, the shield mark.
struct ControlState {
  int id = 0;
  ControlKind kind = ControlKind::kText;
  bool checked = false;
  bool shield = false;
  HBITMAP image = nullptr;
};
// The state of a control window of a running dialog; false when hwnd is none.
bool GetControlState(HWND control, ControlState* state);

// Draws the dialog as its window shows it (A8R8G8B8, top row first); false when dialog is not running.
bool GetDialogPicture(HWND dialog, int* width, int* height, std::vector<std::uint32_t>* pixels);

// The id of the edit that has the focus; 0 when none has or dialog is not running.
int GetFocusedControl(HWND dialog);

// Runs the dialog's command id as a click of that control would: ignored (false) when the control exists
// and is disabled; a command without a control of that id is delivered too.
bool Command(HWND dialog, int id);

// A message box drawn by the dialog host (its text, and the box's buttons labelled as MessageBoxA labels
// them): the button pressed, 0 when the box was closed without one or nobody could answer it.
int MessageBoxDialog(HWND owner, const std::string& text, const std::string& caption, UINT type);

// A termination request of the process: every running dialog (a message box, the game's dialogs, the setup's)
// ends as its close box would end it (the cancel command), and every dialog started from then on ends so at
// once, so that no thread stays in a dialog's modal loop. Any thread may call it; it is never taken back.
void CancelAllDialogs();
bool AreDialogsCancelled();

// The folder chooser: lets the user pick a folder, starting at initialFolder (system paths); false when
// cancelled or when no chooser can be shown.
bool ChooseFolder(HWND owner, const std::string& title, const std::string& initialFolder, std::string* chosen);

}  // namespace platform::dialog

// Runs the dialog of template id (MAKEINTRESOURCEA) modally; returns the EndDialog result, or -1 when the
// template is unknown or the dialog cannot be made.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
// The control of that id; null when the dialog has none.
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// Copies the control's text into buffer (at most size - 1 bytes, never half a double-byte character, ended by
// a zero) and returns the bytes copied; 0, with an empty buffer, when the dialog has no such control.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
// Returns whether the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// A bitmap file (IMAGE_BITMAP with LR_LOADFROMFILE) at its own size as a GDI bitmap; null when the file
// cannot be read as a bitmap. DeleteObject frees it. (The system returns a general handle to be cast; here
// the bitmap handle itself.)
HBITMAP LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
