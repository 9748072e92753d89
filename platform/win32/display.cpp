// Display modes, system metrics and message boxes.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/sdl/sdl_video.h"
#include "platform/testing.h"
#include "platform/win32/codepage.h"
#include "platform/win32/dialog.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "platform/win32/window_internal.h"

namespace platform::win32::detail {
namespace {

struct DisplayState {
  std::mutex lock;
  DisplayMode mode;  // changed: the mode in use; otherwise unused
  std::function<bool(DWORD, DWORD, DWORD)> filter;
  std::function<int(const std::string&, const std::string&, UINT)> responder;
  std::function<bool()> boxFailure;
};

DisplayState& D() {
  static auto* state = new DisplayState;
  return *state;
}

bool ModeSupported(DWORD w, DWORD h, DWORD bits) {
  if (w == 0 || h == 0 || w > 8192 || h > 8192) return false;
  if (bits != 16 && bits != 32) return false;
  std::function<bool(DWORD, DWORD, DWORD)> filter;
  {
    std::lock_guard<std::mutex> guard(D().lock);
    filter = D().filter;
  }
  return !filter || filter(w, h, bits);
}

// Lets every SDL window follow the display mode now on the video thread; from another thread the video
// thread's next message retrieval does it.
void SyncAll() {
  bool here = platform::sdl::IsVideoThread();
  for (HWND hwnd : SdlWindows()) {
    if (here) {
      platform::sdl::SyncSdlWindow(hwnd);
    } else {
      std::lock_guard<std::recursive_mutex> lock(TableLock());
      if (WindowRecord* r = FindLocked(hwnd)) r->syncPending = true;
    }
  }
}

bool HasButton(UINT type, int id) {
  for (const MessageBoxButton& b : MessageBoxButtons(type)) {
    if (b.id == id) return true;
  }
  return false;
}

// The cautious choice of a box nobody answers: No, else Cancel, else OK.
int CautiousAnswer(UINT type) {
  for (int id : {IDNO, IDCANCEL, IDIGNORE, IDOK}) {
    if (HasButton(type, id)) return id;
  }
  return IDOK;
}

// ORVANE_MESSAGEBOX_ANSWER: "yes"/"ok" pick the box's affirmative button, "no"/"cancel" its negative one.
int EnvironmentAnswer(UINT type) {
  const char* env = std::getenv("ORVANE_MESSAGEBOX_ANSWER");
  if (!env || !*env) return 0;
  std::string answer = env;
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (answer == "yes" || answer == "ok") {
    for (int id : {answer == "yes" ? IDYES : IDOK, IDYES, IDOK, IDRETRY}) {
      if (HasButton(type, id)) return id;
    }
  } else if (answer == "no" || answer == "cancel") {
    for (int id : {answer == "no" ? IDNO : IDCANCEL, IDNO, IDCANCEL, IDABORT, IDOK}) {
      if (HasButton(type, id)) return id;
    }
  }
  return 0;
}

}  // namespace

std::vector<MessageBoxButton> MessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "キャンセル"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "中止"}, {IDRETRY, "再試行"}, {IDIGNORE, "無視"}};
    case MB_YESNOCANCEL: return {{IDYES, "はい"}, {IDNO, "いいえ"}, {IDCANCEL, "キャンセル"}};
    case MB_YESNO: return {{IDYES, "はい"}, {IDNO, "いいえ"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "再試行"}, {IDCANCEL, "キャンセル"}};
    default: return {{IDOK, "OK"}};
  }
}

std::size_t DefaultButtonIndex(UINT type) {
  const std::size_t index = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  return index < MessageBoxButtons(type).size() ? index : 0;
}

DisplayMode CurrentDisplayMode() {
  {
    std::lock_guard<std::mutex> guard(D().lock);
    if (D().mode.changed) return D().mode;
  }
  platform::sdl::DesktopInfo desktop = platform::sdl::Desktop();
  return DisplayMode{false, desktop.width, desktop.height, desktop.bits};
}

bool IsPlainAscii(std::string_view text) {
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace platform::win32::detail

namespace detail = platform::win32::detail;

namespace platform::testing {
void SetDisplayModeFilter(std::function<bool(DWORD, DWORD, DWORD)> accept) {
  std::lock_guard<std::mutex> guard(detail::D().lock);
  detail::D().filter = std::move(accept);
}
void SetMessageBoxResponder(std::function<int(const std::string&, const std::string&, UINT)> responder) {
  std::lock_guard<std::mutex> guard(detail::D().lock);
  detail::D().responder = std::move(responder);
}
void SetMessageBoxFailure(std::function<bool()> fail) {
  std::lock_guard<std::mutex> guard(detail::D().lock);
  detail::D().boxFailure = std::move(fail);
}
}  // namespace platform::testing

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
  if (!mode) {
    bool wasChanged;
    {
      std::lock_guard<std::mutex> guard(detail::D().lock);
      wasChanged = detail::D().mode.changed;
      detail::D().mode = detail::DisplayMode{};
    }
    if (wasChanged) detail::SyncAll();
    return DISP_CHANGE_SUCCESSFUL;
  }
  detail::DisplayMode current = detail::CurrentDisplayMode();
  platform::sdl::DesktopInfo desktop = platform::sdl::Desktop();
  DWORD w = (mode->dmFields & DM_PELSWIDTH) ? mode->dmPelsWidth : static_cast<DWORD>(current.width);
  DWORD h = (mode->dmFields & DM_PELSHEIGHT) ? mode->dmPelsHeight : static_cast<DWORD>(current.height);
  DWORD bits = (mode->dmFields & DM_BITSPERPEL) ? mode->dmBitsPerPel : static_cast<DWORD>(current.bits);
  if ((mode->dmFields & DM_DISPLAYFREQUENCY) && mode->dmDisplayFrequency > 1 &&
      mode->dmDisplayFrequency != static_cast<DWORD>(desktop.refresh)) {
    return DISP_CHANGE_BADMODE;
  }
  if (!detail::ModeSupported(w, h, bits)) return DISP_CHANGE_BADMODE;
  if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
  {
    std::lock_guard<std::mutex> guard(detail::D().lock);
    detail::D().mode = detail::DisplayMode{true, static_cast<int>(w), static_cast<int>(h), static_cast<int>(bits)};
  }
  detail::SyncAll();
  return DISP_CHANGE_SUCCESSFUL;
}

BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNum, DEVMODEA* mode) {
  if (!mode) return FALSE;
  platform::sdl::DesktopInfo desktop = platform::sdl::Desktop();
  detail::DisplayMode m;
  if (modeNum == ENUM_CURRENT_SETTINGS) {
    m = detail::CurrentDisplayMode();
  } else if (modeNum == ENUM_REGISTRY_SETTINGS) {
    m = detail::DisplayMode{false, desktop.width, desktop.height, desktop.bits};
  } else {
    // The modes the game asks for, at 16 and 32 bits.
    static constexpr int kSizes[][2] = {{640, 480},  {800, 600},  {1024, 768}, {1280, 960},
                                        {800, 450},  {1024, 576}, {1280, 720}, {1920, 1080}};
    constexpr DWORD kCount = sizeof(kSizes) / sizeof(kSizes[0]) * 2;
    if (modeNum >= kCount) return FALSE;
    m = detail::DisplayMode{false, kSizes[modeNum / 2][0], kSizes[modeNum / 2][1], modeNum % 2 ? 32 : 16};
  }
  mode->dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
  mode->dmPelsWidth = static_cast<DWORD>(m.width);
  mode->dmPelsHeight = static_cast<DWORD>(m.height);
  mode->dmBitsPerPel = static_cast<DWORD>(m.bits);
  mode->dmDisplayFrequency = static_cast<DWORD>(desktop.refresh);
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return detail::CurrentDisplayMode().width;
    case SM_CYSCREEN:
      return detail::CurrentDisplayMode().height;
    case SM_SWAPBUTTON:
      return detail::SwapButtons() ? 1 : 0;
    default:
      return 0;
  }
}

int FillRect(HDC, const RECT* rect, HBRUSH) { return rect ? 1 : 0; }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";
  std::function<int(const std::string&, const std::string&, UINT)> responder;
  {
    std::lock_guard<std::mutex> guard(detail::D().lock);
    responder = detail::D().responder;
  }
  if (responder) return responder(t, c, type);
  if (int answer = detail::EnvironmentAnswer(type)) {
    // Said on the debugger output, so that a headless run shows which boxes it answered.
    std::string line = "MessageBoxA answered from ORVANE_MESSAGEBOX_ANSWER: \"" + c + "\" " + t + " -> " +
                       std::to_string(answer) + "\n";
    OutputDebugStringA(line.c_str());
    return answer;
  }
  if (platform::dialog::AreDialogsCancelled()) {
    // The process is ending: no box is shown (an SDL box could not be ended), the cancel answer is given.
    const int answer = detail::CautiousAnswer(type);
    OutputDebugStringA(("MessageBoxA during termination: \"" + c + "\" " + t + " -> " + std::to_string(answer) + "\n").c_str());
    return answer;
  }
  std::string textUtf8 = platform::Cp932ToUtf8(t);
  std::string captionUtf8 = platform::Cp932ToUtf8(c);
  std::function<bool()> failure;
  {
    std::lock_guard<std::mutex> guard(detail::D().lock);
    failure = detail::D().boxFailure;
  }
  // SDL's boxes belong to the video thread: a box asked for elsewhere is shown there while the caller waits.
  DWORD videoThread = 0;
  for (HWND hwnd : detail::SdlWindows()) {
    videoThread = GetWindowThreadProcessId(hwnd, nullptr);
    break;
  }
  auto onVideoThread = [&](const std::function<void()>& show) {
    if (videoThread && videoThread != GetCurrentThreadId()) {
      detail::RunOnThread(videoThread, show);
    } else {
      show();
    }
  };
  // SDL now and then fails to show a box on a display that is there: it is asked again, and then the box is
  // drawn by the platform's own dialog host, so that a box is never skipped while a display exists.
  constexpr int kSdlAttempts = 3;
  constexpr DWORD kRetryPause = 50;
  int pressed = 0;
  // SDL's X11 boxes draw with the X server's core fonts, which often hold no Japanese: a box whose text,
  // caption or button labels are not plain ASCII is drawn by the dialog host (FreeType, the IPA fonts) at
  // once whenever there is a display to show it on.
  const bool sdlLegible = detail::IsPlainAscii(t) && detail::IsPlainAscii(c) && [&] {
    for (const detail::MessageBoxButton& b : detail::MessageBoxButtons(type)) {
      if (!detail::IsPlainAscii(b.label)) return false;
    }
    return true;
  }();
  // (A test's failure hook stands for a display on which SDL fails, also on the dummy driver.)
  if (!sdlLegible) pressed = failure || platform::sdl::HasBoxDisplay() ? -1 : 0;
  for (int attempt = 0; sdlLegible && attempt < kSdlAttempts; ++attempt) {
    if (attempt > 0) Sleep(kRetryPause);
    if (failure && failure()) {
      pressed = -1;
      continue;
    }
    onVideoThread([&] { pressed = platform::sdl::ShowMessageBox(owner, textUtf8, captionUtf8, type); });
    if (pressed >= 0) break;  // answered, or no display to show it on
  }
  if (pressed < 0) {
    OutputDebugStringA(("MessageBoxA drawn by the dialog host: \"" + c + "\" " + t + "\n").c_str());
    onVideoThread([&] { pressed = platform::dialog::MessageBoxDialog(owner, t, c, type); });
  }
  if (pressed > 0) return pressed;
  int answer = detail::CautiousAnswer(type);
  std::string line = std::string(platform::dialog::AreDialogsCancelled() ? "MessageBoxA ended by termination: \""
                                                                         : "MessageBoxA without a display: \"") +
                     c + "\" " + t + " -> " + std::to_string(answer) + "\n";
  OutputDebugStringA(line.c_str());
  return answer;
}
