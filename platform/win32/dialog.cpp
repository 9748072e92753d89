#include "platform/win32/dialog.h"

#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"
#include "platform/testing.h"
#include "platform/win32/file.h"
#include "platform/imm/imm.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"
#include "platform/win32/window.h"
#include "platform/win32/window_internal.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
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
  Template layout;
  std::map<int, HWND> controls;
  std::vector<HWND> order;  // every control window, in template order
  HWND focus = nullptr;     // the edit that takes typed text
  int pendingLead = -1;     // the first byte of a double-byte character typed, until its second comes
  bool ended = false;
  INT_PTR result = 0;
  std::vector<std::uint32_t> picture;  // the last drawing, A8R8G8B8, width x height
  int width = 0, height = 0;
};

// Pixels of the bitmaps LoadImageA made (for drawing them in picture controls).
struct BitmapPixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

struct State {
  std::mutex lock;
  std::map<int, Template> templates;
  std::map<HWND, std::shared_ptr<DialogRecord>> dialogs;
  std::map<HWND, ControlState> controls;
  std::map<HBITMAP, BitmapPixels> bitmaps;
  std::function<void(HWND)> driver;
  bool loopAfterDriver = false;
  std::function<bool(const std::string&, const std::string&, std::string*)> chooser;
  bool classesRegistered = false;
};

State& S() {
  static State* state = new State();
  return *state;
}

// Set by CancelAllDialogs; read by every modal loop at each message.
std::atomic<bool> g_Cancelled{false};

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


// ---- drawing ----

constexpr std::uint32_t kFace = 0xFFF0F0F0;
constexpr std::uint32_t kButtonFace = 0xFFE1E1E1;
constexpr std::uint32_t kFrame = 0xFFADADAD;
constexpr std::uint32_t kDark = 0xFF404040;

struct Canvas {
  std::vector<std::uint32_t>& px;
  int width, height;
  void Fill(int x, int y, int w, int h, std::uint32_t c) {
    for (int yy = std::max(0, y); yy < std::min(height, y + h); ++yy) {
      for (int xx = std::max(0, x); xx < std::min(width, x + w); ++xx) px[static_cast<std::size_t>(yy) * width + xx] = c;
    }
  }
  void Frame(int x, int y, int w, int h, std::uint32_t c, int thickness = 1) {
    Fill(x, y, w, thickness, c);
    Fill(x, y + h - thickness, w, thickness, c);
    Fill(x, y, thickness, h, c);
    Fill(x + w - thickness, y, thickness, h, c);
  }
};

// Length in bytes of the CP932 character at text[i].
std::size_t CharLength(const std::string& text, std::size_t i) {
  return platform::IsCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

int TextWidth(HDC dc, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// Lines of text that fit width (broken between characters; a long path wraps).
std::vector<std::string> Wrap(HDC dc, const std::string& text, int width) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    if (text[i] == '\n') {
      lines.emplace_back();
    } else if (text[i] != '\r') {
      std::string next = lines.back() + text.substr(i, n);
      if (!lines.back().empty() && TextWidth(dc, next) > width) {
        lines.push_back(text.substr(i, n));
      } else {
        lines.back() = std::move(next);
      }
    }
    i += n;
  }
  return lines;
}

// The dialog font: grey-level, grid-fitted glyphs; size in pixels.
constexpr int kTextSize = 12;
constexpr int kSmallestTextSize = 9;
HFONT DialogFont(const std::string& face, int size) {
  return CreateFontA(-size, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, face.c_str());
}

int LineHeight(HDC dc) {
  SIZE cell{};
  GetTextExtentPoint32A(dc, "A", 1, &cell);
  return std::max<int>(1, cell.cy);
}

// The lines a control shows: a control with room for one line only keeps its text on that line.
std::vector<std::string> ControlLines(HDC dc, const std::string& text, int width, int height) {
  return height < 2 * LineHeight(dc) ? std::vector<std::string>{text} : Wrap(dc, text, width);
}

bool Fits(HDC dc, const std::vector<std::string>& lines, int width, int height) {
  if (static_cast<int>(lines.size()) * LineHeight(dc) > height + LineHeight(dc) / 2) return false;
  for (const std::string& l : lines) {
    if (TextWidth(dc, l) > width) return false;
  }
  return true;
}

// Draws a control's text into the picture, inside the control's rectangle only. A text too large for the
// control at the dialog size is set smaller (down to kSmallestTextSize pixels), and what still does not fit is
// cut at the rectangle, so no text runs over its neighbours or the dialog's frame. With a backdrop, the text's
// own extent (and two pixels either side) is filled with it first.
void DrawControlText(std::vector<std::uint32_t>& picture, int W, int H, const std::string& face,
                     const std::string& text, RECT box, bool right, bool centre, COLORREF colour,
                     std::uint32_t backdrop = 0) {
  RECT clip{std::max<LONG>(box.left, 0), std::max<LONG>(box.top, 0), std::min<LONG>(box.right, W),
            std::min<LONG>(box.bottom, H)};
  if (clip.left >= clip.right || clip.top >= clip.bottom || text.empty()) return;
  const int cw = clip.right - clip.left, ch = clip.bottom - clip.top;
  std::vector<std::uint32_t> scratch(static_cast<std::size_t>(cw) * ch);
  for (int y = 0; y < ch; ++y) {
    std::memcpy(&scratch[static_cast<std::size_t>(y) * cw], &picture[static_cast<std::size_t>(clip.top + y) * W + clip.left],
                static_cast<std::size_t>(cw) * 4);
  }
  HDC dc = platform::gdi::CreateContextOverMemory(scratch.data(), cw, ch, cw * 4, 32, 0xFF0000, 0xFF00, 0xFF);
  if (dc == nullptr) return;
  const int width = box.right - box.left, height = box.bottom - box.top;
  HFONT font = nullptr;
  HGDIOBJ original = nullptr;
  std::vector<std::string> lines;
  for (int size = kTextSize; size >= kSmallestTextSize; --size) {
    HFONT next = DialogFont(face, size);
    if (next == nullptr) break;
    HGDIOBJ previous = SelectObject(dc, next);
    if (original == nullptr) original = previous;
    if (font) DeleteObject(font);
    font = next;
    lines = ControlLines(dc, text, width, height);
    if (Fits(dc, lines, width, height)) break;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  const int lineHeight = LineHeight(dc);
  int line = 0;
  for (const std::string& l : lines) {
    const int top = (centre ? box.top + (height - lineHeight) / 2 : box.top + line * lineHeight) - clip.top;
    if (top >= ch) break;
    const int w = TextWidth(dc, l);
    const int left = (right ? box.right - w : centre ? box.left + (width - w) / 2 : box.left) - clip.left;
    if (backdrop != 0) {
      for (int y = std::max(0, top); y < std::min(ch, top + lineHeight); ++y) {
        for (int x = std::max(0, left - 2); x < std::min(cw, left + w + 2); ++x) scratch[static_cast<std::size_t>(y) * cw + x] = backdrop;
      }
    }
    TextOutA(dc, left, top, l.c_str(), static_cast<int>(l.size()));
    ++line;
  }
  if (original) SelectObject(dc, original);
  if (font) DeleteObject(font);
  platform::gdi::DeleteContextOverMemory(dc);
  for (int y = 0; y < ch; ++y) {
    std::memcpy(&picture[static_cast<std::size_t>(clip.top + y) * W + clip.left], &scratch[static_cast<std::size_t>(y) * cw],
                static_cast<std::size_t>(cw) * 4);
  }
}

// Draws the dialog's face and controls into the record's picture.
void Paint(DialogRecord& d) {
  const int W = UnitsX(d.layout.width);
  const int H = UnitsY(d.layout.height);
  d.width = W;
  d.height = H;
  d.picture.assign(static_cast<std::size_t>(W) * H, kFace);
  Canvas canvas{d.picture, W, H};
  auto draw = [&](const std::string& t, int x, int y, int w, int h, bool right, bool centre, COLORREF colour,
                  std::uint32_t backdrop = 0) {
    DrawControlText(d.picture, W, H, d.layout.fontFace, t, RECT{x, y, x + w, y + h}, right, centre, colour, backdrop);
  };
  for (std::size_t i = 0; i < d.layout.controls.size() && i < d.order.size(); ++i) {
    const platform::dialog::Control& c = d.layout.controls[i];
    HWND hwnd = d.order[i];
    char buffer[1024] = {};
    GetWindowTextA(hwnd, buffer, sizeof(buffer));
    const std::string label = buffer;
    ControlState state;
    {
      std::lock_guard<std::mutex> guard(S().lock);
      state = S().controls[hwnd];
    }
    const bool enabled = IsWindowEnabled(hwnd);
    const int x = UnitsX(c.x), y = UnitsY(c.y), w = UnitsX(c.width), h = UnitsY(c.height);
    const COLORREF ink = enabled ? RGB(0, 0, 0) : RGB(0x90, 0x90, 0x90);
    switch (c.kind) {
      case ControlKind::kButton:
      case ControlKind::kDefaultButton:
        canvas.Fill(x, y, w, h, kButtonFace);
        canvas.Frame(x, y, w, h, c.kind == ControlKind::kDefaultButton ? 0xFF0078D7 : kFrame,
                     c.kind == ControlKind::kDefaultButton ? 2 : 1);
        // Inside the frame, a little away from it.
        draw(label, x + 3, y + 1, w - 6, h - 2, false, true, ink);
        break;
      case ControlKind::kCheckBox:
        canvas.Fill(x, y + 1, 11, 11, 0xFFFFFFFF);
        canvas.Frame(x, y + 1, 11, 11, kDark);
        if (state.checked) canvas.Fill(x + 3, y + 4, 5, 5, kDark);
        draw(label, x + 15, y, w - 15, h, false, false, ink);
        break;
      case ControlKind::kGroupBox:
        canvas.Frame(x, y + 6, w, h - 6, kFrame);
        draw(label, x + 8, y, w - 16, 14, false, false, ink, kFace);
        break;
      case ControlKind::kPicture: {
        BitmapPixels image;
        {
          std::lock_guard<std::mutex> guard(S().lock);
          auto it = S().bitmaps.find(state.image);
          if (state.image && it != S().bitmaps.end()) image = it->second;
        }
        if (image.pixels.empty()) {
          canvas.Frame(x, y, w, h, kFrame);
          break;
        }
        // Shown at the bitmap's own size from the control's corner.
        for (int yy = 0; yy < image.height && y + yy < H; ++yy) {
          for (int xx = 0; xx < image.width && x + xx < W; ++xx) {
            d.picture[static_cast<std::size_t>(y + yy) * W + x + xx] = image.pixels[static_cast<std::size_t>(yy) * image.width + xx] | 0xFF000000;
          }
        }
        break;
      }
      case ControlKind::kText:
      case ControlKind::kTextRight:
        draw(label, x, y, w, h, c.kind == ControlKind::kTextRight, false, ink);
        break;
      case ControlKind::kEdit: {
        const bool focused = hwnd == d.focus;
        canvas.Fill(x, y, w, h, 0xFFFFFFFF);
        canvas.Frame(x, y, w, h, focused ? 0xFF0078D7 : kFrame, focused ? 2 : 1);
        // The text from the left, and the caret after it in the focused edit.
        draw(label + (focused ? "|" : ""), x + 3, y + 1, w - 6, h - 2, false, false, ink);
        break;
      }
    }
  }
}

// Copies the picture into the dialog's SDL window, when it has one.
void Present(HWND dialog, DialogRecord& d) {
  SDL_Window* window = platform::sdl::GetSdlWindow(dialog);
  if (window == nullptr || !platform::sdl::IsVideoThread() || d.picture.empty()) return;
  // Through the window's renderer like every picture a window shows. The picture's top bytes are not alpha (text
  // drawn through GDI leaves them 0): read as RGB888 and copied as they are, never blended.
  const platform::sdl::PresentPicture picture{d.picture.data(), d.width, d.height, d.width * 4,
                                              SDL_PIXELFORMAT_RGB888};
  const platform::sdl::PresentRect whole{0, 0, d.width, d.height};
  platform::sdl::PresentToSdlWindow(dialog, picture, whole, &whole, false);
}

// ---- edits ----

bool IsEdit(const DialogRecord& d, std::size_t i) {
  return i < d.layout.controls.size() && i < d.order.size() && d.layout.controls[i].kind == ControlKind::kEdit;
}

// Tab: the focus to the next edit in template order (back with Shift), round.
void FocusNextEdit(DialogRecord& d, bool back) {
  const std::size_t n = d.order.size();
  if (n == 0) return;
  std::size_t at = n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (d.order[i] == d.focus) at = i;
  }
  if (d.focus == nullptr && back) at = 0;
  for (std::size_t step = 1; step <= n; ++step) {
    const std::size_t i = back ? (at + n - step) % n : (at + step) % n;
    if (IsEdit(d, i)) {
      d.focus = d.order[i];
      return;
    }
  }
}

// A typed byte into the focused edit: printable characters (a double-byte one once both its bytes came) are
// added while they fit in kEditLimit, Backspace takes the last character off; other control codes are dropped.
void TypeIntoEdit(DialogRecord& d, unsigned char c) {
  if (d.focus == nullptr) return;
  char buffer[platform::dialog::kEditLimit + 1] = {};
  GetWindowTextA(d.focus, buffer, sizeof(buffer));
  std::string text = buffer;
  std::string typed;
  if (d.pendingLead >= 0) {
    typed = {static_cast<char>(d.pendingLead), static_cast<char>(c)};
    d.pendingLead = -1;
  } else if (platform::IsCp932LeadByte(c)) {
    d.pendingLead = c;
    return;
  } else if (c >= 0x20 && c != 0x7F) {
    typed = std::string(1, static_cast<char>(c));
  }
  if (c == '\b' && typed.empty()) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) last = i;
    text.erase(std::min(last, text.size()));
  } else if (!typed.empty() && text.size() + typed.size() <= static_cast<std::size_t>(platform::dialog::kEditLimit)) {
    text += typed;
  } else {
    return;
  }
  SetWindowTextA(d.focus, text.c_str());
}

// The default button's id (OK when the template has none).
int DefaultButton(const DialogRecord& d) {
  int id = IDOK;
  for (const auto& c : d.layout.controls) {
    if (c.kind == ControlKind::kDefaultButton) id = c.id;
  }
  return id;
}

// A character typed into the dialog: Escape (cancel), Enter (the default button), Tab (the next edit, back
// with Shift) and the rest into the focused edit.
void TypeIntoDialog(HWND dialog, DialogRecord& d, unsigned char c, bool shift) {
  if (d.pendingLead < 0) {
    switch (c) {
      case 0x1B: platform::dialog::Command(dialog, IDCANCEL); return;
      case '\r': platform::dialog::Command(dialog, DefaultButton(d)); return;
      case '\t': FocusNextEdit(d, shift); return;
      default: break;
    }
  }
  TypeIntoEdit(d, c);
}

// The character of a key the dialog takes itself (Escape, Enter, Tab, Backspace); 0 for others.
unsigned char DialogKeyChar(WPARAM vk) {
  switch (vk) {
    case VK_ESCAPE: return 0x1B;
    case VK_RETURN: return '\r';
    case VK_TAB: return '\t';
    case VK_BACK: return '\b';
    default: return 0;
  }
}

// The edit under a point of the dialog's client area; null when none.
HWND EditAt(const DialogRecord& d, int px, int py) {
  for (std::size_t i = 0; i < d.layout.controls.size(); ++i) {
    const platform::dialog::Control& c = d.layout.controls[i];
    if (!IsEdit(d, i)) continue;
    if (px >= UnitsX(c.x) && px < UnitsX(c.x + c.width) && py >= UnitsY(c.y) && py < UnitsY(c.y + c.height)) return d.order[i];
  }
  return nullptr;
}

// The button or check box under a point of the dialog's client area; 0 when none.
int HitTest(const DialogRecord& d, int px, int py) {
  for (std::size_t i = 0; i < d.layout.controls.size(); ++i) {
    const platform::dialog::Control& c = d.layout.controls[i];
    if (c.kind != ControlKind::kButton && c.kind != ControlKind::kDefaultButton && c.kind != ControlKind::kCheckBox) continue;
    if (px >= UnitsX(c.x) && px < UnitsX(c.x + c.width) && py >= UnitsY(c.y) && py < UnitsY(c.y + c.height)) return c.id;
  }
  return 0;
}

// True when SDL shows windows somewhere a user can see them (not its dummy or off-screen drivers).
bool OnRealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// The modal loop of a dialog in its SDL window: clicks on buttons, Escape (cancel), Enter (the default
// button, else OK) and the close box become commands; the window is drawn after each message.
void RunSdlDialog(HWND dialog, const std::shared_ptr<DialogRecord>& d) {
  ShowWindow(dialog, SW_SHOW);
  while (!d->ended && !g_Cancelled.load()) {
    Paint(*d);
    Present(dialog, *d);
    MSG msg{};
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for the caller's own loop
      break;
    }
    if (got < 0) break;
    if (msg.hwnd == dialog && msg.message == WM_LBUTTONUP) {
      if (HWND edit = EditAt(*d, GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam))) {
        d->focus = edit;
        continue;
      }
      const int id = HitTest(*d, GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
      if (id != 0) {
        HWND control = GetDlgItem(dialog, id);
        std::lock_guard<std::mutex> guard(S().lock);
        auto it = S().controls.find(control);
        if (it != S().controls.end() && it->second.kind == ControlKind::kCheckBox && IsWindowEnabled(control)) {
          it->second.checked = !it->second.checked;
        }
      }
      if (id != 0) platform::dialog::Command(dialog, id);
      continue;
    }
    // Typed text comes as characters. While text input is on it arrives as such, in order with the keys, and
    // the keys the dialog takes are taken as they go down; while it is off, every key's character (those keys'
    // too) comes from TranslateMessage, after the keys already queued, so all of them are taken in that order.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (msg.hwnd == dialog && msg.message == WM_KEYDOWN && platform::imm::TextInputOn() &&
        DialogKeyChar(msg.wParam) != 0) {
      TypeIntoDialog(dialog, *d, DialogKeyChar(msg.wParam), shift);
      continue;
    }
    if (msg.hwnd == dialog && msg.message == WM_CHAR) {
      TypeIntoDialog(dialog, *d, static_cast<unsigned char>(msg.wParam), shift);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  ShowWindow(dialog, SW_HIDE);
}


// ---- the folder chooser ----

constexpr int kChooserId = 0x7F00;       // the template id the chooser uses for itself
constexpr int kChooserOk = IDOK;
constexpr int kChooserCancel = IDCANCEL;
constexpr int kChooserUp = 0x7F01;
constexpr int kChooserFirstFolder = 0x7F10;
constexpr int kChooserFolders = 12;      // subfolders listed at once
constexpr int kChooserMore = 0x7F02;     // the next page of subfolders

// Subfolders of folder (system path), sorted by name.
std::vector<std::string> Subfolders(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((folder + (folder.back() == '\\' ? "*" : "\\*")).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != ".." && name[0] != '.') {
      names.push_back(name);
    }
  } while (FindNextFileA(h, &data));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// The parent of a system path ("Z:\a\b" -> "Z:\a", "Z:\a" -> "Z:\"); the root stays.
std::string ParentFolder(const std::string& folder) {
  std::size_t cut = std::string::npos;
  for (std::size_t i = 0; i < folder.size(); i += CharLength(folder, i)) {
    if (folder[i] == '\\' && i + 1 < folder.size()) cut = i;
  }
  if (cut == std::string::npos) return folder;
  return cut <= 2 ? folder.substr(0, cut + 1) : folder.substr(0, cut);
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  EndDialog(dialog, LOWORD(w));
  return TRUE;
}

// Our own chooser, shown only on a real display: the folder at the top, its subfolders as buttons (a click
// enters one), "..", the next page, OK (takes the folder shown) and Cancel.
bool RunFolderChooser(HWND owner, const std::string& title, const std::string& initialFolder, std::string* chosen) {
  if (!platform::sdl::AcquireVideo()) return false;
  const bool real = OnRealDisplay();
  platform::sdl::ReleaseVideoIfUnused();
  if (!real) return false;
  std::string folder = initialFolder;
  while (!folder.empty() && GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES && ParentFolder(folder) != folder) {
    folder = ParentFolder(folder);
  }
  if (folder.empty() || GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) folder = "Z:\\";
  std::size_t first = 0;
  for (;;) {
    const std::vector<std::string> names = Subfolders(folder);
    if (first >= names.size()) first = 0;
    Template t{title, 240, 250, "ＭＳ Ｐゴシック", 10, {}};
    t.controls.push_back({-1, ControlKind::kText, folder, 7, 7, 226, 20});
    t.controls.push_back({kChooserUp, ControlKind::kButton, "..", 7, 30, 226, 12});
    for (int i = 0; i < kChooserFolders && first + i < names.size(); ++i) {
      t.controls.push_back({kChooserFirstFolder + i, ControlKind::kButton, names[first + i], 7, 44 + 14 * i, 226, 12});
    }
    if (names.size() > kChooserFolders) t.controls.push_back({kChooserMore, ControlKind::kButton, "次へ", 7, 230, 50, 14});
    t.controls.push_back({kChooserOk, ControlKind::kDefaultButton, "OK", 127, 230, 50, 14});
    t.controls.push_back({kChooserCancel, ControlKind::kButton, "キャンセル", 183, 230, 50, 14});
    platform::dialog::RegisterTemplate(kChooserId, t);
    const INT_PTR id = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kChooserId), owner, ChooserProc, 0);
    if (id == kChooserOk) {
      *chosen = folder;
      return true;
    }
    if (id == kChooserUp) {
      folder = ParentFolder(folder);
      first = 0;
    } else if (id == kChooserMore) {
      first += kChooserFolders;
    } else if (id >= kChooserFirstFolder && id < kChooserFirstFolder + kChooserFolders) {
      folder = (folder.back() == '\\' ? folder : folder + "\\") + names[first + (id - kChooserFirstFolder)];
      first = 0;
    } else {
      return false;
    }
  }
}


// ---- the drawn message box ----

constexpr int kMessageBoxId = 0x7F20;  // the template id the drawn message box uses for itself
constexpr const char* kMessageBoxFont = "ＭＳ Ｐゴシック";

INT_PTR CALLBACK MessageBoxProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  // Closing a box without a Cancel button answers nothing (the caller takes the cautious answer).
  const int id = LOWORD(w);
  const UINT type = static_cast<UINT>(GetWindowLongA(dialog, GWLP_USERDATA));
  bool button = false;
  for (const auto& b : platform::win32::detail::MessageBoxButtons(type)) button = button || b.id == id;
  EndDialog(dialog, button ? id : 0);
  return TRUE;
}

// Pixels to dialog units, rounded up.
int PixelsToUnitsX(int pixels) { return (pixels * 4 + 5) / 6; }
int PixelsToUnitsY(int pixels) { return (pixels * 8 + 12) / 13; }

// The box's template: the text (wrapped at about 480 pixels) above a row of 50 x 14 unit buttons at the right.
Template MessageBoxTemplate(const std::string& text, const std::string& caption, UINT type) {
  constexpr int kMaxTextWidth = 480;
  std::vector<std::string> lines;
  int widest = 0, lineHeight = 16;
  std::vector<std::uint32_t> scratch(4);
  if (HDC dc = platform::gdi::CreateContextOverMemory(scratch.data(), 1, 1, 4, 32, 0xFF0000, 0xFF00, 0xFF)) {
    HFONT font = DialogFont(kMessageBoxFont, kTextSize);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    lines = Wrap(dc, text, kMaxTextWidth);
    for (const std::string& l : lines) widest = std::max(widest, TextWidth(dc, l));
    lineHeight = LineHeight(dc);
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    platform::gdi::DeleteContextOverMemory(dc);
  }
  const std::vector<platform::win32::detail::MessageBoxButton> buttons =
      platform::win32::detail::MessageBoxButtons(type);
  const std::size_t defaultIndex = platform::win32::detail::DefaultButtonIndex(type);
  const int n = static_cast<int>(buttons.size());
  const int textWidth = PixelsToUnitsX(widest) + 2;
  const int textHeight = PixelsToUnitsY(lineHeight * static_cast<int>(std::max<std::size_t>(lines.size(), 1))) + 1;
  const int width = std::max(textWidth + 24, n * 56 + 18);
  const int buttonsTop = 14 + textHeight + 12;
  Template t{caption, width, buttonsTop + 14 + 8, kMessageBoxFont, 9, {}};
  t.controls.push_back({-1, ControlKind::kText, text, 12, 14, width - 24, textHeight});
  for (int i = 0; i < n; ++i) {
    const ControlKind kind = static_cast<std::size_t>(i) == defaultIndex ? ControlKind::kDefaultButton : ControlKind::kButton;
    t.controls.push_back({buttons[i].id, kind, buttons[i].label, width - 8 - (n - i) * 56 + 6, buttonsTop, 50, 14});
  }
  return t;
}

}  // namespace

namespace platform::dialog {

int MessageBoxDialog(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  RegisterTemplate(kMessageBoxId, MessageBoxTemplate(text, caption, type));
  struct TypeParam {
    static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
      if (msg == WM_INITDIALOG) SetWindowLongA(dialog, GWLP_USERDATA, static_cast<LONG>(l));
      return MessageBoxProc(dialog, msg, w, l);
    }
  };
  const INT_PTR pressed = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kMessageBoxId), owner, &TypeParam::Proc,
                                          static_cast<LPARAM>(type));
  return pressed > 0 ? static_cast<int>(pressed) : 0;
}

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

bool GetDialogPicture(HWND dialog, int* width, int* height, std::vector<std::uint32_t>* pixels) {
  std::shared_ptr<DialogRecord> d = FindDialog(dialog);
  if (!d) return false;
  Paint(*d);
  *width = d->width;
  *height = d->height;
  *pixels = d->picture;
  return true;
}

int GetFocusedControl(HWND dialog) {
  std::shared_ptr<DialogRecord> d = FindDialog(dialog);
  if (!d || d->focus == nullptr) return 0;
  for (const auto& [id, control] : d->controls) {
    if (control == d->focus) return id;
  }
  return 0;
}

bool Command(HWND dialog, int id) {
  std::shared_ptr<DialogRecord> d = FindDialog(dialog);
  if (!d || d->ended) return false;
  HWND control = GetDlgItem(dialog, id);
  if (control && !IsWindowEnabled(control)) return false;
  d->proc(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), reinterpret_cast<LPARAM>(control));
  return true;
}

void CancelAllDialogs() {
  g_Cancelled = true;
  // Each loop waits for a message of its thread: one to every running dialog wakes it to look at the flag.
  std::vector<HWND> running;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    for (const auto& [dialog, record] : S().dialogs) running.push_back(dialog);
  }
  for (HWND dialog : running) PostMessageA(dialog, WM_NULL, 0, 0);
}

bool AreDialogsCancelled() { return g_Cancelled.load(); }

bool ChooseFolder(HWND owner, const std::string& title, const std::string& initialFolder, std::string* chosen) {
  std::function<bool(const std::string&, const std::string&, std::string*)> chooser;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    chooser = S().chooser;
  }
  std::string result;
  if (chooser) {
    if (!chooser(title, initialFolder, &result) || result.empty()) return false;
  } else if (!RunFolderChooser(owner, title, initialFolder, &result)) {
    return false;
  }
  if (chosen) *chosen = result;
  return true;
}

}  // namespace platform::dialog

namespace platform::testing {

void SetDialogLoopAfterDriver(bool loop) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().loopAfterDriver = loop;
}

void SetFolderChooser(std::function<bool(const std::string& title, const std::string& initial, std::string* chosen)> chooser) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().chooser = std::move(chooser);
}

bool TypeInDialog(HWND dialog, int id, const std::string& keys) {
  std::shared_ptr<DialogRecord> d = FindDialog(dialog);
  if (!d || d->ended) return false;
  if (id != 0) {
    HWND control = GetDlgItem(dialog, id);
    bool edit = false;
    for (std::size_t i = 0; i < d->order.size(); ++i) edit = edit || (d->order[i] == control && IsEdit(*d, i));
    if (!edit) return false;
    d->focus = control;
  }
  for (char key : keys) {
    if (d->ended) break;
    TypeIntoDialog(dialog, *d, static_cast<unsigned char>(key), false);
  }
  return true;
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
  // The dialog is a top-level pop-up window (a window of its own on the desktop, centred over its owner when it
  // has one); its controls are its child windows. The client area holds the template; the frame and caption
  // come on top.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, UnitsX(t.width), UnitsY(t.height)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT over{};
  int x = 0, y = 0;
  if (owner != nullptr && GetWindowRect(owner, &over)) {
    x = std::max<int>(0, (over.left + over.right - width) / 2);
    y = std::max<int>(0, (over.top + over.bottom - height) / 2);
  }
  HWND dialog = CreateWindowExA(0, kDialogClass, t.caption.c_str(), style, x, y, width, height, nullptr, nullptr,
                                instance, nullptr);
  if (dialog == nullptr) return -1;
  auto record = std::make_shared<DialogRecord>();
  record->proc = proc;
  record->layout = t;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    S().dialogs[dialog] = record;
  }
  for (const auto& c : t.controls) {
    HWND control = CreateWindowExA(0, kControlClass, c.text.c_str(), WS_CHILD | WS_VISIBLE, UnitsX(c.x), UnitsY(c.y),
                                   UnitsX(c.width), UnitsY(c.height), dialog,
                                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(c.id)), instance, nullptr);
    if (control == nullptr) continue;
    record->order.push_back(control);
    std::lock_guard<std::mutex> guard(S().lock);
    ControlState state;
    state.id = c.id;
    state.kind = c.kind;
    S().controls[control] = state;
    if (c.id != -1) record->controls[c.id] = control;
  }
  for (std::size_t i = 0; i < record->order.size() && record->focus == nullptr; ++i) {
    if (IsEdit(*record, i)) record->focus = record->order[i];
  }
  proc(dialog, WM_INITDIALOG, 0, param);
  bool loopAfterDriver;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    loopAfterDriver = S().loopAfterDriver;
  }
  const bool sdl = platform::sdl::GetSdlWindow(dialog) != nullptr && platform::sdl::IsVideoThread();
  if (g_Cancelled.load()) {
    // Ended by the close box below.
  } else if (!record->ended && driver) {
    Paint(*record);
    driver(dialog);
    if (!record->ended && sdl && loopAfterDriver) RunSdlDialog(dialog, record);
  } else if (!record->ended && sdl && OnRealDisplay()) {
    RunSdlDialog(dialog, record);
  }
  // Nobody to answer: the dialog is closed as by its close box.
  if (!record->ended) SendMessageA(dialog, WM_CLOSE, 0, 0);
  const INT_PTR result = record->ended ? record->result : 0;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    for (HWND control : record->order) S().controls.erase(control);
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

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(control, buffer, size));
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
    BitmapPixels copy;
    copy.width = argb->w;
    copy.height = argb->h;
    copy.pixels.resize(static_cast<std::size_t>(argb->w) * argb->h);
    for (int y = 0; y < argb->h; ++y) {
      std::memcpy(copy.pixels.data() + static_cast<std::size_t>(y) * argb->w,
                  static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::size_t>(y) * argb->pitch,
                  static_cast<std::size_t>(argb->w) * 4);
    }
    std::lock_guard<std::mutex> guard(S().lock);
    S().bitmaps[bitmap] = std::move(copy);
  }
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
