// Window classes, the window table and the window calls. See window.h for the layer's rules.
#include "platform/win32/window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "platform/imm/imm.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window_registry.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window_internal.h"

namespace platform::win32::detail {
namespace {

// Class names are compared without regard to case by passing both sides through this. Null becomes
// an empty string. The cast to unsigned char matters because toupper is undefined for the negative
// values that bytes above 0x7F have in a signed char.
std::string Upper(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// One registered class, identified by its instance and its name without regard to case.
struct ClassRecord {
  HINSTANCE instance = nullptr;
  std::string name;      // as given
  std::string menuName;  // copy of lpszMenuName when it is a string
  WNDCLASSEXA wc{};
};

// All state shared by the window calls; read and change it only while holding TableLock.
struct Table {
  // The table owns the records. They sit behind unique_ptr, so a record keeps its address while
  // other windows come and go.
  std::map<HWND, std::unique_ptr<WindowRecord>> windows;
  std::vector<ClassRecord> classes;
  std::uintptr_t nextHandle = 0x10;
  // Source of z-order numbers, where a higher number is nearer the top. It starts at 1 so that 0
  // stays free for the bottom position.
  std::uint64_t nextZ = 1;
  HWND active = nullptr;
  HWND focus = nullptr;
};

Table& T() {
  static Table* table = new Table;  // outlives every static that may still destroy windows at exit
  return *table;
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// The system classes other than the list box have no behaviour beyond the default handling.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

// Must be in upper case, because SystemClassProc compares them with names that have been through
// Upper.
constexpr const char* kSystemClasses[] = {"BUTTON", "COMBOBOX", "EDIT", "LISTBOX", "MDICLIENT", "SCROLLBAR",
                                           "STATIC"};

// Expects a name already in upper case. Null means "not a system class", which callers also use as
// a plain test.
WNDPROC SystemClassProc(const std::string& upperName) {
  if (upperName == "LISTBOX") return &ListBoxProc;
  for (const char* name : kSystemClasses) {
    if (upperName == name) return &StaticProc;
  }
  return nullptr;
}

// The caller holds TableLock. The result points into a vector, so it must not be kept once a class
// is registered or removed.
ClassRecord* FindClassLocked(HINSTANCE instance, const char* name) {
  std::string upper = Upper(name);
  for (auto& c : T().classes) {
    if (c.instance == instance && Upper(c.name.c_str()) == upper) return &c;
  }
  return nullptr;
}

// A list box without a picture: the strings and the selection live in the window's record. List
// messages are answered under the lock; everything else goes to DefWindowProcA.
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  std::unique_lock<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r) return LB_ERR;
  auto& items = r->listItems;
  switch (msg) {
    case LB_ADDSTRING:
      items.emplace_back(l ? reinterpret_cast<const char*>(l) : "");
      return static_cast<LRESULT>(items.size() - 1);
    case LB_INSERTSTRING: {
      auto at = static_cast<std::intptr_t>(w);
      // A negative or too large index appends. With 3 items, both -1 and 7 become position 3.
      if (at < 0 || static_cast<std::size_t>(at) > items.size()) at = static_cast<std::intptr_t>(items.size());
      items.insert(items.begin() + at, l ? reinterpret_cast<const char*>(l) : "");
      return at;
    }
    case LB_DELETESTRING:
      if (w >= items.size()) return LB_ERR;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(w));
      return static_cast<LRESULT>(items.size());
    case LB_RESETCONTENT:
      items.clear();
      r->listCurSel = LB_ERR;
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(items.size());
    case LB_SETCURSEL:
      // An index of -1 clears the selection and reports 0; another index out of range clears it
      // too but reports LB_ERR.
      if (static_cast<LRESULT>(w) < 0 || w >= items.size()) {
        r->listCurSel = LB_ERR;
        return static_cast<LRESULT>(w) == -1 ? 0 : LB_ERR;
      }
      r->listCurSel = static_cast<LRESULT>(w);
      return r->listCurSel;
    case LB_GETCURSEL:
      return r->listCurSel;
    case LB_GETTEXTLEN:
      return w < items.size() ? static_cast<LRESULT>(items[w].size()) : LB_ERR;
    case LB_GETTEXT:
      if (w >= items.size() || !l) return LB_ERR;
      // Copies the terminating NUL as well, so the caller's buffer needs one byte more than
      // LB_GETTEXTLEN reports.
      std::memcpy(reinterpret_cast<char*>(l), items[w].c_str(), items[w].size() + 1);
      return static_cast<LRESULT>(items[w].size());
    default:
      break;
  }
  // Released first because the default handling can send messages or destroy the window. The
  // record pointer must not be used from here on.
  lock.unlock();
  return DefWindowProcA(hwnd, msg, w, l);
}

// The caller holds TableLock. Through out, a caller can tell a missing window (null) from one that
// belongs to another thread.
bool IsOwnWindow(HWND hwnd, WindowRecord** out = nullptr) {
  WindowRecord* r = FindLocked(hwnd);
  if (out) *out = r;
  return r && r->thread == GetCurrentThreadId();
}

// SDL follows a window's record at once on the window's own thread, otherwise at its next message retrieval.
void Sync(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r || !r->sdl) return;
  if (r->thread == GetCurrentThreadId()) {
    platform::sdl::SyncSdlWindow(hwnd);
  } else {
    r->syncPending = true;
  }
}

// The handle is just a fresh number with no menu object behind it; the first one is 0x1010.
HMENU NewMenuHandle() {
  static std::uintptr_t next = 0x1000;
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  next += 0x10;
  return reinterpret_cast<HMENU>(next);
}

}  // namespace

// Thickness of the non-client area on each side, taken from the styles alone. A captioned window
// with a thick frame and a menu gets 4 left, right and bottom, and 4 + 23 + 20 = 47 at the top.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
  constexpr LONG kCaption = 23, kToolCaption = 17, kMenu = 20;
  LONG frame = 0;
  if (style & WS_THICKFRAME) {
    frame = 4;
  } else if ((style & WS_DLGFRAME) || (style & WS_CAPTION) == WS_CAPTION) {
    frame = 3;
  } else if (style & WS_BORDER) {
    frame = 1;
  }
  RECT in{frame, frame, frame, frame};
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the full value is compared; a
  // mere border would pass a non-zero test.
  if ((style & WS_CAPTION) == WS_CAPTION) in.top += (exStyle & WS_EX_TOOLWINDOW) ? kToolCaption : kCaption;
  if (menu) in.top += kMenu;
  return in;
}

RECT ClientOnScreen(const WindowRecord& r) {
  RECT in = FrameInsets(r.style, r.exStyle, r.menu != nullptr && !(r.style & WS_CHILD));
  RECT c{r.x + in.left, r.y + in.top, r.x + r.width - in.right, r.y + r.height - in.bottom};
  // A window smaller than its frame gets an empty client area instead of a negative one. At x 100
  // with width 2 and a frame of 4, left is 104 and right would be 98, so right becomes 104.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// Recursive because calls holding it use others that take it again, as SetWindowLongPtrA does with
// GetWindowLongPtrA. Like the table, it is never freed, so it still works during exit.
std::recursive_mutex& TableLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

// The caller holds TableLock. The pointer is good only until the window is erased, so look the
// handle up again after the lock was released or a message was sent.
WindowRecord* FindLocked(HWND hwnd) {
  auto it = T().windows.find(hwnd);
  return it == T().windows.end() ? nullptr : it->second.get();
}

// Maps an SDL window number back to its handle; windows without an SDL window are passed over.
// Null when none matches.
HWND FindBySdlId(std::uint32_t id) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  for (auto& [h, r] : T().windows) {
    if (r->sdl && r->sdlId == id) return h;
  }
  return nullptr;
}

std::vector<HWND> SdlWindows() {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  std::vector<HWND> out;
  for (auto& [h, r] : T().windows) {
    if (r->sdl) out.push_back(h);
  }
  return out;  // handles grow with creation, so the map order is the creation order
}

// Changes the active window and tells the windows concerned. The table is updated under the lock
// and the messages go out after it is released, so a procedure that asks for the active window
// already sees the new one. Windows without an SDL window are ignored.
void SetActive(HWND hwnd, bool active, bool send) {
  HWND previous = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = FindLocked(hwnd);
    if (!r || !r->sdl) return;
    previous = T().active;
    // Nothing to do when the window is already in the wanted state. This also ends the recursion
    // when a WM_ACTIVATE handler sets the focus to the same window.
    if (active == (previous == hwnd)) return;
    if (active) {
      T().active = hwnd;
      T().focus = hwnd;
    } else {
      T().active = nullptr;
      // Focus held by a different window, such as a child, is left where it is.
      if (T().focus == hwnd) T().focus = nullptr;
    }
  }
  auto deliver = [send](HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (send) {
      SendMessageA(h, msg, w, l);
    } else {
      Post(h, msg, w, l);
    }
  };
  if (active) {
    if (previous) {
      // The window losing activation hears of it before the one gaining it.
      deliver(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    }
    deliver(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    // Sent only when no window was active before; moving between two windows of the program does
    // not activate the program again.
    if (!previous) deliver(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  } else {
    deliver(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    deliver(hwnd, WM_ACTIVATEAPP, FALSE, 0);
  }
}

// Destroys every window a thread still holds when it ends (without calling their procedures).
void DestroyThreadWindows(DWORD thread) {
  std::vector<HWND> mine;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    for (auto& [h, r] : T().windows) {
      // Handles are collected first, since erasing entries during this loop would break its
      // iteration.
      if (r->thread == thread) mine.push_back(h);
    }
  }
  for (HWND h : mine) {
    SDL_Window* sdl = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(TableLock());
      WindowRecord* r = FindLocked(h);
      if (!r) continue;
      // Saved before the erase below, which destroys the record that holds it.
      sdl = r->sdl;
      platform::imm::DestroyContext(r->ownImc);
      if (T().active == h) T().active = nullptr;
      if (T().focus == h) T().focus = nullptr;
      T().windows.erase(h);
    }
    if (sdl) platform::sdl::DestroySdlWindow(h, sdl);
  }
}

}  // namespace platform::win32::detail

using platform::win32::detail::FindLocked;
using platform::win32::detail::TableLock;
using platform::win32::detail::WindowRecord;
namespace detail = platform::win32::detail;

// ---- classes ----

WORD RegisterClassExA(const WNDCLASSEXA* wc) {
  // A class needs a string name and a procedure; names given as integer atoms are refused.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) ||
      !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  // A name may be registered once per instance, and a system class name not at all, since
  // CreateWindowExA looks up system classes first.
  if (detail::FindClassLocked(wc->hInstance, wc->lpszClassName) ||
      detail::SystemClassProc(detail::Upper(wc->lpszClassName))) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  detail::ClassRecord c;
  c.instance = wc->hInstance;
  c.name = wc->lpszClassName;
  c.wc = *wc;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c.menuName = wc->lpszMenuName;
  detail::T().classes.push_back(std::move(c));
  auto& stored = detail::T().classes.back();
  stored.wc.lpszClassName = stored.name.c_str();
  if (!stored.menuName.empty()) stored.wc.lpszMenuName = stored.menuName.c_str();
  static WORD atom = 0xC000;
  // The first class gets 0xC001. The number is not stored with the class, so it serves only as a
  // non-zero sign of success; lookups go by name.
  return ++atom;
}

// With a null out this just tests whether the class exists. Registered classes are searched first,
// then the system ones.
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* out) {
  if (!className || IS_INTRESOURCE(className)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  if (detail::ClassRecord* c = detail::FindClassLocked(instance, className)) {
    if (out) *out = c->wc;
    return TRUE;
  }
  if (WNDPROC proc = detail::SystemClassProc(detail::Upper(className))) {
    if (out) {
      *out = WNDCLASSEXA{};
      out->cbSize = sizeof(WNDCLASSEXA);
      out->lpfnWndProc = proc;
      // For a system class this is the caller's own pointer, valid only as long as the caller's
      // string.
      out->lpszClassName = className;
    }
    return TRUE;
  }
  SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
  return FALSE;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  auto& classes = detail::T().classes;
  std::string upper = detail::Upper(className);
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (it->instance == instance && detail::Upper(it->name.c_str()) == upper) {
      for (auto& [h, r] : detail::T().windows) {
        // Compared by name without the instance, because CreateWindowExA may give a window a class
        // registered under another instance.
        if (!r->systemClass && detail::Upper(r->className.c_str()) == upper) {
          SetLastError(1412);  // ERROR_CLASS_HAS_WINDOWS
          return FALSE;
        }
      }
      classes.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

// Icons, cursors and stock objects are tokens: the desktop draws its own.
HICON LoadIconA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HICON>(const_cast<char*>(name)); }
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HCURSOR>(const_cast<char*>(name)); }
HGDIOBJ GetStockObject(int which) {
  if (which < 0 || which > 31) return nullptr;
  // A non-zero token for each index from 0 to 31: index 5 gives 0x8005.
  return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x8000 + which));
}

// ---- windows ----

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!className || IS_INTRESOURCE(className)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Creation runs in a fixed order: record into the table, SDL window, WM_CREATE, then showing. A
  // failure after the first step takes the record out again.
  HWND hwnd = nullptr;
  bool wantSdl = false;
  detail::EnsureOwnQueue();
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    // Filled outside the table, so the early returns below simply drop it.
    auto record = std::make_unique<WindowRecord>();
    std::string upper = detail::Upper(className);
    if (WNDPROC sys = detail::SystemClassProc(upper)) {
      record->systemClass = true;
      record->proc = sys;
      record->className = upper;
    } else {
      detail::ClassRecord* c = detail::FindClassLocked(instance, className);
      if (!c) {
        // A class of another instance serves too (the instance names the module, which is one here).
        for (auto& any : detail::T().classes) {
          // The loop runs on after a match, so the class registered last wins.
          if (detail::Upper(any.name.c_str()) == upper) c = &any;
        }
      }
      if (!c) {
        SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
      }
      record->proc = c->wc.lpfnWndProc;
      record->background = c->wc.hbrBackground;
      record->className = c->name;
    }
    // Checked under the same lock that inserts the record, so the parent cannot disappear in
    // between.
    if (parent && !FindLocked(parent)) {
      SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
      return nullptr;
    }
    // Handles only grow, from 0x14 in steps of 4, and are not reused. SdlWindows relies on this
    // for its creation order.
    detail::T().nextHandle += 4;
    hwnd = reinterpret_cast<HWND>(detail::T().nextHandle);
    record->hwnd = hwnd;
    record->thread = GetCurrentThreadId();
    record->instance = instance;
    // Visibility is kept in its own field, and GetWindowLongPtrA adds the bit back. The window
    // starts hidden until ShowWindow runs at the end.
    record->style = style & ~WS_VISIBLE;
    record->exStyle = exStyle;
    record->topmost = (exStyle & WS_EX_TOPMOST) != 0;
    record->x = x;
    record->y = y;
    record->width = std::max(0, width);
    record->height = std::max(0, height);
    record->title = title ? title : "";
    record->parent = parent;
    if (style & WS_CHILD) {
      // For a child window the menu argument carries its numeric identifier instead of a menu.
      record->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
      record->menu = menu;
    }
    record->zorder = detail::T().nextZ++;
    record->ownImc = platform::imm::CreateContext();
    // ownImc is the context that the destroying code frees; imc starts out as the same one.
    record->imc = record->ownImc;
    // Only a top-level, unowned window of a registered class gets an SDL window. The others exist
    // in the table alone.
    wantSdl = !record->systemClass && !parent && !(style & WS_CHILD);
    detail::T().windows[hwnd] = std::move(record);
  }
  if (wantSdl) {
    // A window of another thread while one thread has video stays without a picture; but when video cannot
    // start at all (no display), no window can be shown and none is made.
    std::string failure;
    const bool video = platform::sdl::AcquireVideo(&failure);
    // Three outcomes: with video, creation must succeed; without video but with a failure text,
    // creation fails; without either, the window carries on with no picture.
    if (video ? platform::sdl::CreateSdlWindow(hwnd) == nullptr : !failure.empty()) {
      std::lock_guard<std::recursive_mutex> lock(TableLock());
      // Undone by hand rather than through DestroyWindow, which would send WM_DESTROY to a
      // procedure that never saw WM_CREATE.
      platform::imm::DestroyContext(FindLocked(hwnd)->ownImc);
      detail::T().windows.erase(hwnd);
      if (video) platform::sdl::ReleaseVideoIfUnused();
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // The field order is that of the Win32 structure: height before width and y before x. It lives
  // on the stack, so the procedure may use it only during WM_CREATE.
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title, className,
                   exStyle};
  // A procedure refuses creation by returning -1. It then still receives WM_DESTROY and
  // WM_NCDESTROY through DestroyWindow.
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // Comes after WM_CREATE so that the procedure has finished its set-up before any activation
  // message arrives.
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = nullptr;
    // Only the creating thread may destroy a window. The record pointer selects the error: access
    // denied for another thread's window, 1400 for none.
    if (!detail::IsOwnWindow(hwnd, &r)) {
      SetLastError(r ? ERROR_ACCESS_DENIED : 1400);
      return FALSE;
    }
  }
  // Owned and child windows go first, as on the platform.
  std::vector<HWND> dependents;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    for (auto& [h, r] : detail::T().windows) {
      if (r->parent == hwnd) dependents.push_back(h);
    }
  }
  // Run without the lock because each call sends messages. A dependent already destroyed by an
  // earlier handler is turned away by the check at the top.
  for (HWND h : dependents) DestroyWindow(h);
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    // Cleared directly, without a WM_ACTIVATE message to the dying window.
    if (detail::T().active == hwnd) {
      detail::T().active = nullptr;
    }
    if (detail::T().focus == hwnd) detail::T().focus = nullptr;
  }
  // The record is still in the table during both messages, so the procedure can query its window.
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  SDL_Window* sdl = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = FindLocked(hwnd);
    if (!r) return TRUE;  // destroyed from inside its own WM_DESTROY
    sdl = r->sdl;
    platform::imm::DestroyContext(r->ownImc);
    detail::T().windows.erase(hwnd);
  }
  detail::PurgeWindow(hwnd);
  if (sdl) {
    // Done after the record is gone and the lock released, so the SDL window can no longer be
    // mapped to this handle.
    platform::sdl::DestroySdlWindow(hwnd, sdl);
    platform::sdl::UpdateTextInput();
    platform::sdl::ReleaseVideoIfUnused();  // another thread may hold the next game window
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  return FindLocked(hwnd) != nullptr;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r) {
    SetLastError(1400);
    return 0;
  }
  switch (index) {
    case GWL_STYLE:
      // The state bits are built from the record's fields, so the result follows ShowWindow even
      // though the stored style does not change.
      return static_cast<LONG_PTR>(r->style | (r->visible ? WS_VISIBLE : 0) | (r->minimized ? WS_MINIMIZE : 0) |
                                   (r->maximized ? WS_MAXIMIZE : 0));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(r->exStyle | (r->topmost ? WS_EX_TOPMOST : 0));
    case GWLP_USERDATA:
      return r->userData;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(r->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(r->instance);
    case GWLP_ID:
      return r->id;
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(r->parent);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r) {
    SetLastError(1400);
    return 0;
  }
  // Read through the getter so that the returned old style includes the state bits; this takes the
  // lock a second time.
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  // A previous value of 0 looks like a failure; clearing the error lets the caller tell them
  // apart.
  SetLastError(0);
  switch (index) {
    case GWL_STYLE: {
      auto style = static_cast<DWORD>(value);
      // The visible, minimised and maximised bits are state, changed through ShowWindow.
      r->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
      break;
    }
    case GWL_EXSTYLE:
      // The topmost bit cannot be changed here; it lives in its own field, which SetWindowPos
      // sets.
      r->exStyle = static_cast<DWORD>(value) & ~WS_EX_TOPMOST;
      break;
    case GWLP_USERDATA:
      r->userData = value;
      break;
    case GWLP_WNDPROC:
      // A null procedure is refused, as in RegisterClassExA.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      r->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_ID:
      r->id = value;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return old;
}

// Keeps only the low 32 bits; procedures and other pointers need the Ptr form on a 64-bit system.
LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    // Going through DWORD stops sign extension: a style with the top bit set, 0x80000000, stays
    // that value instead of filling the upper half with ones. Other indexes do keep the sign, so
    // an identifier of -1 stays -1.
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  }
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return proc ? proc(hwnd, msg, w, l) : 0;
}

// Default handling for messages a procedure does not treat itself. Closing passes through several
// sent messages, Alt+F4 to WM_SYSCOMMAND to WM_CLOSE to DestroyWindow, so the window's procedure
// can step in at each stage.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND:
      platform::sdl::EraseSdlWindow(hwnd);
      // Non-zero tells the sender that the background has been erased.
      return 1;
    case WM_SETTEXT:
      return SetWindowTextA(hwnd, reinterpret_cast<LPCSTR>(l));
    case WM_GETTEXT:
      return GetWindowTextA(hwnd, reinterpret_cast<LPSTR>(l), static_cast<int>(w));
    case WM_SYSCOMMAND:
      // The low four bits are reserved for the system and must be masked off: 0xF063 is still
      // SC_CLOSE, 0xF060.
      switch (w & 0xFFF0) {
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
        case SC_CLOSE:
          SendMessageA(hwnd, WM_CLOSE, 0, 0);
          return 0;
        default:
          return 0;  // SC_KEYMENU: there is no menu to open
      }
    case WM_SYSKEYDOWN:
      // Bit 29 of lParam is set while Alt is held down.
      if (w == 0x73 && (l & (1 << 29))) SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);  // Alt+F4
      return 0;
    case WM_SYSKEYUP:
      if (w == 0x12 || w == 0x79) SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);  // Alt or F10 alone
      return 0;
    case WM_SYSCHAR:
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(w));
      return 0;
    case WM_PAINT: {
      std::lock_guard<std::recursive_mutex> lock(TableLock());
      // Marks the window as painted; otherwise the next UpdateWindow would send WM_PAINT again.
      if (WindowRecord* r = FindLocked(hwnd)) r->needsPaint = false;
      return 0;
    }
    default:
      return 0;
  }
}

// The reverse of ClientOnScreen: grows a client rectangle to the window around it. With a caption,
// a thick frame and no menu, 0, 0, 640, 480 becomes -4, -27, 644, 484.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT in = detail::FrameInsets(style, exStyle, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r || !rect) return FALSE;
  RECT c = detail::ClientOnScreen(*r);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r || !rect) return FALSE;
  *rect = RECT{r->x, r->y, r->x + r->width, r->y + r->height};
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  bool show = false, hide = false;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = FindLocked(hwnd);
    if (!r) {
      SetLastError(1400);
      return FALSE;
    }
    if (!(flags & SWP_NOMOVE)) {
      r->x = x;
      r->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      r->width = std::max(0, cx);
      r->height = std::max(0, cy);
    }
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == HWND_TOPMOST) {
        r->topmost = true;
        // Taking the next number puts the window above those numbered before it.
        r->zorder = detail::T().nextZ++;
      } else if (insertAfter == HWND_NOTOPMOST) {
        r->topmost = false;
      } else if (insertAfter == HWND_TOP) {
        r->zorder = detail::T().nextZ++;
      } else if (insertAfter == HWND_BOTTOM) {
        // Below every number the counter hands out, since that starts at 1.
        r->zorder = 0;
      }
    }
    // Acts only on a real change, so asking to show a visible window does not activate it again.
    show = (flags & SWP_SHOWWINDOW) && !r->visible;
    hide = (flags & SWP_HIDEWINDOW) && r->visible;
  }
  // Called after the lock is released because it can send messages; the new position and size are
  // already stored.
  if (show) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (hide) ShowWindow(hwnd, SW_HIDE);
  detail::Sync(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Updates the record under the lock, then lets SDL follow, then sends activation messages. Returns
// whether the window was visible before, not whether the call worked; an unknown command changes
// nothing.
BOOL ShowWindow(HWND hwnd, int cmd) {
  bool wasVisible = false;
  bool activate = false, sdlBacked = false, deactivate = false;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = FindLocked(hwnd);
    if (!r) return FALSE;
    wasVisible = r->visible;
    sdlBacked = r->sdl != nullptr;
    switch (cmd) {
      case SW_HIDE:
        r->visible = false;
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        r->visible = true;
        r->minimized = false;
        r->maximized = false;
        activate = true;
        break;
      case SW_SHOWMAXIMIZED:
        r->visible = true;
        r->minimized = false;
        r->maximized = true;
        activate = true;
        break;
      case SW_MINIMIZE:
        r->visible = true;
        r->minimized = true;
        // Minimising gives up activation only if this window holds it.
        deactivate = detail::T().active == hwnd;
        break;
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
        r->visible = true;
        r->minimized = true;
        break;
      case SW_SHOWNOACTIVATE:
        r->visible = true;
        r->minimized = false;
        r->maximized = false;
        break;
      case SW_SHOW:
        r->visible = true;
        activate = true;
        break;
      case SW_SHOWNA:
        // Keeps the minimised and maximised state, unlike SW_SHOWNOACTIVATE, which resets both.
        r->visible = true;
        break;
      default:
        return wasVisible;
    }
    // A window that becomes visible has to be erased and painted in full.
    if (r->visible && !wasVisible) r->needsErase = r->needsPaint = true;
    // A window takes the focus when it first appears, and later only while the program has it (the desktop
    // gives and takes the focus otherwise). Hiding leaves the focus to the desktop too.
    if (activate && r->everShown && detail::T().active == nullptr) activate = false;
    // Must follow the test above, or a first appearance would count as a later one and not take
    // the focus.
    if (r->visible) r->everShown = true;
  }
  detail::Sync(hwnd);
  // A window without an SDL window changes its state but does not become active.
  if (sdlBacked && activate) detail::SetActive(hwnd, true, true);
  if (sdlBacked && deactivate) detail::SetActive(hwnd, false, true);
  return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool erase = false, paint = false;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = FindLocked(hwnd);
    if (!r) return FALSE;
    erase = r->needsErase && r->visible;
    paint = r->needsPaint && r->visible;
    // The erase request is used up here, while the paint request stays until WM_PAINT is handled.
    // Both messages are sent after the lock is released.
    r->needsErase = false;
  }
  if (erase) SendMessageA(hwnd, WM_ERASEBKGND, 0, 0);
  if (paint) SendMessageA(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// The rectangle is ignored and the whole window marked. Nothing is sent here; UpdateWindow acts on
// the flags.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r) return FALSE;
  r->needsPaint = true;
  if (erase) r->needsErase = true;
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) {
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = FindLocked(hwnd);
    if (!r) return FALSE;
    // Changes only the z-order number; activation and the topmost flag stay as they are.
    r->zorder = detail::T().nextZ++;
  }
  return TRUE;
}

// Window animation is a plain show or hide.
BOOL AnimateWindow(HWND hwnd, DWORD, DWORD flags) {
  if (!IsWindow(hwnd)) return FALSE;
  ShowWindow(hwnd, (flags & AW_HIDE) ? SW_HIDE : ((flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA));
  return TRUE;
}

// Returns the window that had the focus before. Null takes the focus away from all windows, while
// an unknown handle leaves it unchanged.
HWND SetFocus(HWND hwnd) {
  HWND previous;
  bool sdlBacked = false;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    previous = detail::T().focus;
    if (hwnd) {
      WindowRecord* r = FindLocked(hwnd);
      if (!r) {
        SetLastError(1400);
        return nullptr;
      }
      sdlBacked = r->sdl != nullptr;
    }
    detail::T().focus = hwnd;
  }
  // Also makes the window active; SetActive returns at once if it already is. A window without an
  // SDL window receives only the focus.
  if (sdlBacked) detail::SetActive(hwnd, true, true);
  return previous;
}

HWND GetFocus() {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  return detail::T().focus;
}

HWND GetActiveWindow() {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  return detail::T().active;
}

// The two are the same here, so this is null while none of the program's windows is active.
HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL IsIconic(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  return r && r->minimized;
}

BOOL IsZoomed(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  return r && r->maximized;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  return r && r->visible;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = FindLocked(hwnd);
    if (!r) return FALSE;
    r->title = text ? text : "";
  }
  detail::Sync(hwnd);
  return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r) {
    buffer[0] = '\0';
    return 0;
  }
  // Leaves one byte for the terminating NUL.
  std::size_t n = std::min(r->title.size(), static_cast<std::size_t>(size - 1));
  // Never end inside a double-byte character.
  std::size_t safe = 0;
  // Walks from the start because a second byte can look like a first one, so the cut cannot be
  // judged from the end. For one single-byte and two double-byte characters with size 5, n is 4:
  // safe goes to 1, then 3, and stops since 5 exceeds 4.
  while (safe < n) {
    auto c = static_cast<unsigned char>(r->title[safe]);
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    std::size_t step = lead ? 2 : 1;
    if (safe + step > n) break;
    safe += step;
  }
  std::memcpy(buffer, r->title.data(), safe);
  buffer[safe] = '\0';
  return static_cast<int>(safe);
}

int GetWindowTextLengthA(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  // Counted in bytes, not characters, and without the NUL.
  return r ? static_cast<int>(r->title.size()) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r) return 0;
  // Every window in the table belongs to this process. For an unknown handle processId is left
  // untouched.
  if (processId) *processId = GetCurrentProcessId();
  return r->thread;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  return r ? r->parent : nullptr;
}

DWORD GetGuiResources(HANDLE, DWORD flags) {
  if (flags != GR_USEROBJECTS) return 0;
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  // Windows are the only user objects counted, over all threads.
  return static_cast<DWORD>(detail::T().windows.size());
}

// ---- menus ----

HMENU LoadMenuA(HINSTANCE, LPCSTR) {
  // There are no menu resources to load, so this fails for any name.
  SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
  return nullptr;
}

HMENU GetMenu(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  // A child window has an identifier in place of a menu, hence null.
  return r && !(r->style & WS_CHILD) ? r->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r || (r->style & WS_CHILD)) return FALSE;
  // The client area follows at once, because ClientOnScreen takes 20 off the top for any non-null
  // menu while the window keeps its size.
  r->menu = menu;
  return TRUE;
}

// Menu handles have no contents to free, so any non-null one is accepted.
BOOL DestroyMenu(HMENU menu) { return menu ? TRUE : FALSE; }

HMENU GetSystemMenu(HWND hwnd, BOOL) {
  HMENU fresh = detail::NewMenuHandle();
  std::lock_guard<std::recursive_mutex> lock(TableLock());
  WindowRecord* r = FindLocked(hwnd);
  if (!r) return nullptr;
  // The first call fixes the window's system menu and later calls return the same handle; their
  // fresh number goes unused.
  if (!r->systemMenu) r->systemMenu = fresh;
  return r->systemMenu;
}

// No menu items are stored, so there is nothing to remove, and any non-null handle reports
// success.
BOOL RemoveMenu(HMENU menu, UINT, UINT) { return menu ? TRUE : FALSE; }
BOOL DeleteMenu(HMENU menu, UINT, UINT) { return menu ? TRUE : FALSE; }
