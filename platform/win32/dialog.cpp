#include "platform/win32/dialog.h"

#include "platform/testing.h"
#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"
#include "platform/win32/window.h"

#include <SDL.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

using platform::dialog::ControlKind;
using platform::dialog::ControlState;
using platform::dialog::Template;

constexpr const char* kControlClass = "OrvaneDialogControl";
constexpr const char* kDialogClass = "OrvaneDialog";

struct DialogRecord {
  DLGPROC proc = nullptr;
  std::map<int, HWND> controls;
  bool ended = false;
  INT_PTR result = 0;
};

struct State {
  std::mutex lock;
  std::map<int, Template> templates;
  std::map<HWND, std::shared_ptr<DialogRecord>> dialogs;
  std::map<HWND, ControlState> controls;
  std::function<void(HWND)> driver;
  std::function<bool(const std::string&, const std::string&, std::string*)> chooser;
  bool classesRegistered = false;
};

State& S() {
  static State* state = new State();
  return *state;
}

std::shared_ptr<DialogRecord> FindDialog(HWND dialog) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().dialogs.find(dialog);
  return it == S().dialogs.end() ? nullptr : it->second;
}

// Controls keep their check mark, shield and picture; everything else is the window system's.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case BM_SETCHECK:
    case BM_GETCHECK:
    case BCM_SETSHIELD:
    case STM_SETIMAGE:
    case STM_GETIMAGE: {
      std::lock_guard<std::mutex> guard(S().lock);
      auto it = S().controls.find(hwnd);
      if (it == S().controls.end()) return 0;
      ControlState& c = it->second;
      if (msg == BM_SETCHECK) c.checked = w == BST_CHECKED;
      if (msg == BM_GETCHECK) return c.checked ? BST_CHECKED : BST_UNCHECKED;
      if (msg == BCM_SETSHIELD) c.shield = l != 0;
      if (msg == STM_GETIMAGE) return reinterpret_cast<LRESULT>(c.image);
      if (msg == STM_SETIMAGE && w == IMAGE_BITMAP) {
        HBITMAP old = c.image;
        c.image = reinterpret_cast<HBITMAP>(l);
        return reinterpret_cast<LRESULT>(old);
      }
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, w, l);
  }
}

// The dialog window hands commands to its procedure; closing it is the cancel command.
LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  std::shared_ptr<DialogRecord> d = FindDialog(hwnd);
  if (d && d->proc) {
    if (msg == WM_CLOSE) {
      d->proc(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return 0;
    }
    if (d->proc(hwnd, msg, w, l)) return TRUE;
  }
  if (msg == WM_CLOSE) return 0;
  return DefWindowProcA(hwnd, msg, w, l);
}

void RegisterClasses() {
  {
    std::lock_guard<std::mutex> guard(S().lock);
    if (S().classesRegistered) return;
    S().classesRegistered = true;
  }
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ControlProc;
  wc.lpszClassName = kControlClass;
  RegisterClassExA(&wc);
  wc.lpfnWndProc = DialogProc;
  wc.lpszClassName = kDialogClass;
  RegisterClassExA(&wc);
}

// Dialog units to pixels with the dialog font's average character size (about 6 x 13 pixels at 10 points).
int UnitsX(int units) { return units * 6 / 4; }
int UnitsY(int units) { return units * 13 / 8; }

}  // namespace

namespace platform::dialog {

void RegisterTemplate(int id, const Template& dialogTemplate) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().templates[id] = dialogTemplate;
}

bool GetControlState(HWND control, ControlState* state) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().controls.find(control);
  if (it == S().controls.end() || state == nullptr) return false;
  *state = it->second;
  return true;
}

bool Command(HWND dialog, int id) {
  std::shared_ptr<DialogRecord> d = FindDialog(dialog);
  if (!d || d->ended) return false;
  HWND control = GetDlgItem(dialog, id);
  if (control && !IsWindowEnabled(control)) return false;
  d->proc(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), reinterpret_cast<LPARAM>(control));
  return true;
}

bool ChooseFolder(HWND, const std::string& title, const std::string& initialFolder, std::string* chosen) {
  std::function<bool(const std::string&, const std::string&, std::string*)> chooser;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    chooser = S().chooser;
  }
  std::string result;
  if (!chooser || !chooser(title, initialFolder, &result) || result.empty()) return false;
  if (chosen) *chosen = result;
  return true;
}

}  // namespace platform::dialog

namespace platform::testing {

void SetFolderChooser(std::function<bool(const std::string& title, const std::string& initial, std::string* chosen)> chooser) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().chooser = std::move(chooser);
}

void SetDialogDriver(std::function<void(HWND dialog)> driver) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().driver = std::move(driver);
}

}  // namespace platform::testing

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  if (!IS_INTRESOURCE(templateName) || proc == nullptr) return -1;
  const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(templateName));
  Template t;
  std::function<void(HWND)> driver;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    auto it = S().templates.find(id);
    if (it == S().templates.end()) return -1;
    t = it->second;
    driver = S().driver;
  }
  RegisterClasses();
  // The dialog is a pop-up window owned by owner; its controls are its child windows.
  HWND dialog = CreateWindowExA(0, kDialogClass, t.caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                0, 0, UnitsX(t.width), UnitsY(t.height), owner, nullptr, instance, nullptr);
  if (dialog == nullptr) return -1;
  auto record = std::make_shared<DialogRecord>();
  record->proc = proc;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    S().dialogs[dialog] = record;
  }
  for (const auto& c : t.controls) {
    HWND control = CreateWindowExA(0, kControlClass, c.text.c_str(), WS_CHILD | WS_VISIBLE, UnitsX(c.x), UnitsY(c.y),
                                   UnitsX(c.width), UnitsY(c.height), dialog,
                                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(c.id)), instance, nullptr);
    if (control == nullptr) continue;
    std::lock_guard<std::mutex> guard(S().lock);
    ControlState state;
    state.id = c.id;
    state.kind = c.kind;
    S().controls[control] = state;
    if (c.id != -1) record->controls[c.id] = control;
  }
  proc(dialog, WM_INITDIALOG, 0, param);
  if (!record->ended && driver) driver(dialog);
  // Nobody to answer: the dialog is closed as by its close box.
  if (!record->ended) SendMessageA(dialog, WM_CLOSE, 0, 0);
  const INT_PTR result = record->ended ? record->result : 0;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    for (const auto& [cid, control] : record->controls) S().controls.erase(control);
    S().dialogs.erase(dialog);
  }
  DestroyWindow(dialog);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<DialogRecord> d = FindDialog(dialog);
  if (!d) return FALSE;
  d->ended = true;
  d->result = result;
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  std::shared_ptr<DialogRecord> d = FindDialog(dialog);
  if (!d) return nullptr;
  auto it = d->controls.find(id);
  return it == d->controls.end() ? nullptr : it->second;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  if (!IsWindow(hwnd)) return FALSE;
  const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  const BOOL wasDisabled = (style & WS_DISABLED) ? TRUE : FALSE;
  SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(enable ? (style & ~WS_DISABLED) : (style | WS_DISABLED)));
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  return IsWindow(hwnd) && !(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & WS_DISABLED);
}

HBITMAP LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT flags) {
  std::string native;
  if (name == nullptr || IS_INTRESOURCE(name) || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) ||
      !platform::ToNativePath(name, &native)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  SDL_Surface* loaded = SDL_LoadBMP(native.c_str());
  if (loaded == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb == nullptr) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = argb->w;
  info.bmiHeader.biHeight = -argb->h;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr && bits != nullptr) {
    for (int y = 0; y < argb->h; ++y) {
      std::memcpy(static_cast<std::uint8_t*>(bits) + static_cast<std::size_t>(y) * argb->w * 4,
                  static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::size_t>(y) * argb->pitch,
                  static_cast<std::size_t>(argb->w) * 4);
    }
  }
  SDL_FreeSurface(argb);
  return bitmap;
}
