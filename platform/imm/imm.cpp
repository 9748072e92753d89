/*
 * Keeps the input method state of each context in one map and answers the Imm calls from it.
 * SetComposition and SetResult put text in, ImmGetCompositionStringA hands it out, and
 * ImmNotifyIME ends a composition from the program's side. One mutex guards the map, while the
 * window table, which says what context a window holds, has its own lock; the functions here
 * release one before they take the other. A handle that is not in the map changes nothing and
 * yields a failure value.
 */
#include "platform/imm/imm.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/sdl/sdl_video.h"
#include "platform/win32/window_internal.h"

namespace platform::imm {
namespace {

struct Context {
  std::string composition;
  // Committed strings not read yet, oldest first: several commits can arrive in one pump before their end
  // messages are dispatched, and each end message's reader takes its own.
  std::deque<std::string> results;
  // Byte offset into composition, kept within 0 and its size; whatever clears the composition must
  // zero this too.
  int cursor = 0;
  bool open = true;
  // Changed by SetComposing alone: committing, cancelling or completing text leaves it as it was.
  bool composing = false;
  COMPOSITIONFORM window{CFS_DEFAULT, {0, 0}, {0, 0, 0, 0}};
};

// Allocated once and not deleted, so code that runs during static destruction can still lock it.
std::mutex& Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// The caller must hold Lock() for as long as it uses the map or an iterator into it.
std::map<HIMC, Context>& Contexts() {
  static auto* contexts = new std::map<HIMC, Context>;
  return *contexts;
}

std::atomic<bool> g_textInputOn{true};

constexpr std::size_t kMaxPendingResults = 16;

}  // namespace

HIMC CreateContext() {
  static std::uintptr_t next = 0x100;
  std::lock_guard<std::mutex> guard(Lock());
  // The first handle is 0x110, the next 0x120. The counter only goes up, so the handle of a
  // destroyed context finds nothing instead of a newer context.
  next += 0x10;
  auto himc = reinterpret_cast<HIMC>(next);
  Contexts()[himc] = Context{};
  return himc;
}

void DestroyContext(HIMC himc) {
  std::lock_guard<std::mutex> guard(Lock());
  Contexts().erase(himc);
}

bool TextInputOn() { return g_textInputOn.load(); }
void SetTextInputOn(bool on) { g_textInputOn.store(on); }

void SetComposition(HIMC himc, const std::string& text, int cursorBytes) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Contexts().find(himc);
  if (it == Contexts().end()) return;
  it->second.composition = text;
  // For a text of 6 bytes a cursor of 9 becomes 6 and one of -2 becomes 0.
  it->second.cursor = std::clamp(cursorBytes, 0, static_cast<int>(text.size()));
}

// A commit replaces the composition it came from, so the composition and its cursor are reset
// under the same lock. With 16 strings waiting, a further one pushes out the oldest.
void SetResult(HIMC himc, const std::string& text) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Contexts().find(himc);
  if (it == Contexts().end()) return;
  auto& results = it->second.results;
  results.push_back(text);
  while (results.size() > kMaxPendingResults) results.pop_front();  // nobody reads them
  it->second.composition.clear();
  it->second.cursor = 0;
}

bool SetComposing(HIMC himc, bool composing) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Contexts().find(himc);
  if (it == Contexts().end()) return false;
  // The old state is read and replaced under one lock, so of two threads setting the flag just one
  // sees it change.
  const bool before = it->second.composing;
  it->second.composing = composing;
  return before;
}

}  // namespace platform::imm

namespace detail = platform::win32::detail;

// Null means either an unknown window or one that held no context. Text input is brought up to
// date after the table lock is released, and just when called on the video thread; elsewhere this
// call changes the record alone.
HIMC ImmAssociateContext(HWND hwnd, HIMC himc) {
  HIMC previous = nullptr;
  bool sdlBacked = false;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    if (!r) return nullptr;
    previous = r->imc;
    r->imc = himc;
    sdlBacked = r->sdl != nullptr;
  }
  if (sdlBacked && platform::sdl::IsVideoThread()) platform::sdl::UpdateTextInput();
  return previous;
}

HIMC ImmGetContext(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
  detail::WindowRecord* r = detail::FindLocked(hwnd);
  return r ? r->imc : nullptr;
}

BOOL ImmReleaseContext(HWND, HIMC) { return TRUE; }

LONG ImmGetCompositionStringA(HIMC himc, DWORD index, LPVOID buffer, DWORD len) {
  std::lock_guard<std::mutex> guard(platform::imm::Lock());
  auto it = platform::imm::Contexts().find(himc);
  if (it == platform::imm::Contexts().end()) return IMM_ERROR_GENERAL;
  std::string* text = nullptr;
  // Stands in when no commit waits, so the reader gets length 0 and not an error.
  std::string none;
  auto& results = it->second.results;
  switch (index) {
    case GCS_COMPSTR:
      text = &it->second.composition;
      break;
    case GCS_RESULTSTR:
      text = results.empty() ? &none : &results.front();
      break;
    case GCS_CURSORPOS:
      return it->second.cursor;
    default:
      return IMM_ERROR_NODATA;
  }
  // A length query leaves the queue alone, so a reader can ask for the size, allocate, and then
  // copy the same string.
  if (len == 0 || !buffer) return static_cast<LONG>(text->size());
  std::size_t n = std::min<std::size_t>(text->size(), len);
  std::memcpy(buffer, text->data(), n);
  // Reading the committed string's bytes takes it; the next commit's string is then the result.
  if (index == GCS_RESULTSTR && !results.empty()) results.pop_front();
  return static_cast<LONG>(n);
}

BOOL ImmNotifyIME(HIMC himc, DWORD action, DWORD index, DWORD) {
  std::lock_guard<std::mutex> guard(platform::imm::Lock());
  auto it = platform::imm::Contexts().find(himc);
  if (it == platform::imm::Contexts().end() || action != NI_COMPOSITIONSTR) return FALSE;
  // Both accepted actions empty the composition, hence the shared cursor reset at the end; another
  // index returns before anything is changed.
  auto& c = it->second;
  if (index == CPS_CANCEL) {
    c.composition.clear();
    c.results.clear();  // committed strings nobody read are dropped with it
  } else if (index == CPS_COMPLETE) {
    c.results.push_back(c.composition);
    while (c.results.size() > platform::imm::kMaxPendingResults) c.results.pop_front();
    c.composition.clear();
  } else {
    return FALSE;
  }
  c.cursor = 0;
  return TRUE;
}

BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form) {
  if (!form) return FALSE;
  HWND owner = nullptr;
  {
    std::lock_guard<std::mutex> guard(platform::imm::Lock());
    auto it = platform::imm::Contexts().find(himc);
    if (it == platform::imm::Contexts().end()) return FALSE;
    // Stored before the checks below, so ImmGetCompositionWindow returns this form even when the
    // position is not passed on to SDL.
    it->second.window = *form;
  }
  if (form->dwStyle == CFS_DEFAULT || !platform::sdl::IsVideoThread()) return TRUE;
  // The window that holds the context (or kept it while text input is off).
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    for (HWND hwnd : detail::SdlWindows()) {
      if (detail::WindowRecord* r = detail::FindLocked(hwnd); r && r->ownImc == himc) owner = hwnd;
    }
  }
  RECT client{};
  if (!owner || !GetClientRect(owner, &client)) return TRUE;
  POINT p = form->ptCurrentPos;
  // The client rectangle starts at 0, so right and bottom are its size: in a 640 x 480 client x =
  // 639 is passed on and x = 640 is not.
  if (p.x < 0 || p.y < 0 || p.x >= client.right || p.y >= client.bottom) return TRUE;  // parked off the window
  platform::sdl::SetTextInputRect(p.x, p.y);
  return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form) {
  std::lock_guard<std::mutex> guard(platform::imm::Lock());
  auto it = platform::imm::Contexts().find(himc);
  if (it == platform::imm::Contexts().end() || !form) return FALSE;
  *form = it->second.window;
  return TRUE;
}

BOOL ImmSetOpenStatus(HIMC himc, BOOL open) {
  std::lock_guard<std::mutex> guard(platform::imm::Lock());
  auto it = platform::imm::Contexts().find(himc);
  if (it == platform::imm::Contexts().end()) return FALSE;
  it->second.open = open != FALSE;
  return TRUE;
}

BOOL ImmGetOpenStatus(HIMC himc) {
  std::lock_guard<std::mutex> guard(platform::imm::Lock());
  auto it = platform::imm::Contexts().find(himc);
  // An unknown handle reads as closed, whereas a fresh context reads as open.
  return it != platform::imm::Contexts().end() && it->second.open;
}
