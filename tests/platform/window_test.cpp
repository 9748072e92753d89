// Windows, message queues, SDL event translation, key state, display modes, message boxes and input contexts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/imm/imm.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_window.h"
#include "platform/testing.h"
#include "platform/win32/dialog.h"
#include "platform/win32/input.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "platform/win32/window_size.h"
#include "support/xvfb.h"

namespace {

// Headless unless the run says otherwise.
const bool kDummyVideo = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  return true;
}();

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};
thread_local std::vector<Seen>* g_seen = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (g_seen) g_seen->push_back({hwnd, msg, w, l});
  if (msg == WM_USER + 1) return static_cast<LRESULT>(w * 2);
  return DefWindowProcA(hwnd, msg, w, l);
}

HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000)); }

void RegisterTestClass() {
  WNDCLASSEXA wc{};
  if (GetClassInfoExA(Instance(), "WindowTest", &wc)) return;
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &RecordingProc;
  wc.hInstance = Instance();
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "WindowTest";
  ASSERT_NE(RegisterClassExA(&wc), 0);
}

HWND MakeWindow(DWORD style = WS_POPUP, int w = 640, int h = 480) {
  RegisterTestClass();
  return CreateWindowExA(0, "WindowTest", "test", style, 10, 20, w, h, nullptr, nullptr, Instance(), nullptr);
}

std::vector<Seen> Pump(HWND only = nullptr) {
  std::vector<Seen> seen;
  g_seen = &seen;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  g_seen = nullptr;
  if (only) std::erase_if(seen, [only](const Seen& s) { return s.hwnd != only; });
  return seen;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::ResetInputState();
    Pump();
  }
  void TearDown() override {
    for (HWND h : windows_) DestroyWindow(h);
    Pump();
    platform::testing::SetMessageBoxResponder(nullptr);
    platform::testing::SetDisplayModeFilter(nullptr);
    ChangeDisplaySettingsA(nullptr, 0);
  }
  HWND Make(DWORD style = WS_POPUP, int w = 640, int h = 480) {
    HWND h2 = MakeWindow(style, w, h);
    windows_.push_back(h2);
    return h2;
  }
  std::vector<HWND> windows_;
};

TEST_F(WindowTest, ClassesRegisterOnceAndUnknownClassesFail) {
  RegisterTestClass();
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &RecordingProc;
  wc.hInstance = Instance();
  wc.lpszClassName = "windowtest";  // class names ignore case
  EXPECT_EQ(RegisterClassExA(&wc), 0);
  EXPECT_TRUE(GetClassInfoExA(nullptr, "ListBox", &wc));  // system classes always exist
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, Instance(), nullptr), nullptr);
  DWORD before = GetGuiResources(nullptr, GR_USEROBJECTS);
  HWND a = Make();
  HWND b = Make();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(GetGuiResources(nullptr, GR_USEROBJECTS), before + 2);
  EXPECT_FALSE(UnregisterClassA("WindowTest", Instance()));  // windows of the class still exist
}

TEST_F(WindowTest, OuterAndClientRectanglesFollowTheFrameOfTheStyle) {
  struct Case {
    DWORD style;
    bool menu;
    RECT inset;  // left, top, right, bottom
  } cases[] = {
      {WS_POPUP, false, {0, 0, 0, 0}},
      {0x90CA0000, false, {3, 26, 3, 3}},  // caption and system menu: fixed frame
      {0x90CA0000, true, {3, 46, 3, 3}},
      {WS_OVERLAPPEDWINDOW, false, {4, 27, 4, 4}},
      {WS_POPUP | WS_BORDER, false, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    RECT r{0, 0, 1280, 720};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, 0));
    EXPECT_EQ(r.left, -c.inset.left);
    EXPECT_EQ(r.top, -c.inset.top);
    EXPECT_EQ(r.right, 1280 + c.inset.right);
    EXPECT_EQ(r.bottom, 720 + c.inset.bottom);
    if (c.menu) continue;
    HWND h = Make(c.style & ~WS_VISIBLE, r.right - r.left, r.bottom - r.top);
    RECT client{};
    ASSERT_TRUE(GetClientRect(h, &client));
    EXPECT_EQ(client.right, 1280) << std::hex << c.style;
    EXPECT_EQ(client.bottom, 720) << std::hex << c.style;
    POINT p{0, 0};
    ClientToScreen(h, &p);
    EXPECT_EQ(p.x, 10 + c.inset.left);
    EXPECT_EQ(p.y, 20 + c.inset.top);
    ScreenToClient(h, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
  }
}

TEST_F(WindowTest, SubclassedListBoxAnswersItsMessagesThroughThePreviousProcedure) {
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VSCROLL, 0, 0, 100, 100, nullptr, nullptr,
                              Instance(), nullptr);
  ASSERT_NE(list, nullptr);
  windows_.push_back(list);
  EXPECT_EQ(platform::sdl::GetSdlWindow(list), nullptr);  // system classes have no SDL window
  static WNDPROC previous = nullptr;
  static int calls = 0;
  calls = 0;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(
      +[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        ++calls;
        return CallWindowProcA(previous, h, m, w, l);
      })));
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one")), 0);
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two")), 1);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 5, 0), LB_ERR);
  char text[8] = {};
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 3);
  EXPECT_STREQ(text, "two");
  EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(calls, 8);
}

TEST_F(WindowTest, PostedMessagesReachOnlyTheWindowsThread) {
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<bool> stop{false};
  std::atomic<int> received{0};
  std::atomic<DWORD> receivedOn{0};
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    RegisterTestClass();
    static std::atomic<int>* counter = nullptr;
    static std::atomic<DWORD>* thread = nullptr;
    counter = &received;
    thread = &receivedOn;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = +[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_USER + 7) {
        counter->fetch_add(1);
        thread->store(GetCurrentThreadId());
      }
      if (m == WM_USER + 1) return static_cast<LRESULT>(w + 1000);
      return DefWindowProcA(h, m, w, l);
    };
    wc.hInstance = Instance();
    wc.lpszClassName = "WorkerWindow";
    RegisterClassExA(&wc);
    HWND h = CreateWindowExA(0, "WorkerWindow", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, Instance(), nullptr);
    hwnd = h;
    SetEvent(ready);
    MSG msg;
    while (!stop) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(1);
    }
    DestroyWindow(h);
  });
  ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
  HWND h = hwnd;
  EXPECT_FALSE(DestroyWindow(h));  // not the owner's thread
  ASSERT_TRUE(PostMessageA(h, WM_USER + 7, 0, 0));
  // The posting thread's queue does not hold it.
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, h, 0, 0, PM_NOREMOVE));
  // A send across threads runs on the window's thread and returns its result.
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 5, 0), 1005);
  for (int i = 0; i < 500 && received == 0; ++i) Sleep(2);
  EXPECT_EQ(received, 1);
  EXPECT_NE(receivedOn.load(), GetCurrentThreadId());
  stop = true;
  worker.join();
  CloseHandle(ready);
  EXPECT_FALSE(IsWindow(h));  // the worker destroyed it
}

TEST_F(WindowTest, QuitComesAfterPostedMessagesAndFiltersApply) {
  HWND h = Make();
  ASSERT_NE(h, nullptr);  // a null filter would take thread messages and the quit too
  PostMessageA(h, WM_USER + 2, 1, 0);
  PostMessageA(h, WM_USER + 3, 2, 0);
  PostQuitMessage(7);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2);
  EXPECT_FALSE(PeekMessageA(&msg, h, 0, 0, PM_REMOVE));  // the quit request belongs to no window
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // Messages of a destroyed window go with it.
  PostMessageA(h, WM_USER + 4, 0, 0);
  DestroyWindow(h);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
}

TEST_F(WindowTest, GetMessageWaitsAndEndsWithQuit) {
  std::vector<UINT> got;
  std::atomic<DWORD> workerId{0};
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's queue
    workerId = GetCurrentThreadId();
    SetEvent(ready);
    BOOL r;
    while ((r = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
      got.push_back(msg.message);
      if (msg.message == WM_USER + 2) PostQuitMessage(3);
    }
    EXPECT_EQ(r, FALSE);
    EXPECT_EQ(msg.wParam, 3u);
  });
  ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(PostThreadMessageA(workerId, WM_USER + 1, 0, 0));
  EXPECT_TRUE(PostThreadMessageA(workerId, WM_USER + 2, 0, 0));
  worker.join();
  CloseHandle(ready);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_FALSE(PostThreadMessageA(workerId, WM_USER, 0, 0));  // its queue went with the thread
}

TEST_F(WindowTest, MessageBoxOfAnotherThreadIsShownOnTheVideoThread) {
  HWND h = Make();
  ASSERT_NE(platform::sdl::GetSdlWindow(h), nullptr);  // this thread holds SDL video
  const char* saved = std::getenv("ORVANE_MESSAGEBOX_ANSWER");
  std::string savedValue = saved ? saved : "";
  unsetenv("ORVANE_MESSAGEBOX_ANSWER");
  std::atomic<int> answer{0};
  std::thread asker([&] { answer = MessageBoxA(nullptr, "text", "caption", MB_OKCANCEL); });
  // The asker waits until the video thread takes its box; without a display the box gives its cautious answer.
  for (int i = 0; i < 1000 && answer == 0; ++i) {
    Pump();
    Sleep(1);
  }
  asker.join();
  EXPECT_EQ(answer, IDCANCEL);
  if (saved) setenv("ORVANE_MESSAGEBOX_ANSWER", savedValue.c_str(), 1);
}

TEST_F(WindowTest, SdlEventsBecomeWindowMessages) {
  HWND h = Make(WS_POPUP, 640, 480);
  ASSERT_NE(platform::sdl::GetSdlWindow(h), nullptr);
  ShowWindow(h, SW_SHOW);
  Pump();
  using namespace platform::testing;
  struct Case {
    const char* name;
    std::function<bool()> push;
    UINT msg;
    WPARAM w;
    LPARAM l;
  } cases[] = {
      {"close", [&] { return PushWindowEvent(h, SDL_WINDOWEVENT_CLOSE); }, WM_CLOSE, 0, 0},
      {"quit", [] { return PushQuit(); }, WM_CLOSE, 0, 0},
      {"minimise", [&] { return PushWindowEvent(h, SDL_WINDOWEVENT_MINIMIZED); }, WM_SYSCOMMAND, SC_MINIMIZE, 0},
      {"maximise", [&] { return PushWindowEvent(h, SDL_WINDOWEVENT_MAXIMIZED); }, WM_SYSCOMMAND, SC_MAXIMIZE, 0},
      {"move", [&] { return PushMouseMotion(h, 30, 40); }, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40)},
      {"left down", [&] { return PushMouseButton(h, SDL_BUTTON_LEFT, true, 5, 6); }, WM_LBUTTONDOWN, MK_LBUTTON,
       MAKELPARAM(5, 6)},
      {"left up", [&] { return PushMouseButton(h, SDL_BUTTON_LEFT, false, 5, 6); }, WM_LBUTTONUP, 0, MAKELPARAM(5, 6)},
      {"right down", [&] { return PushMouseButton(h, SDL_BUTTON_RIGHT, true, 1, 2); }, WM_RBUTTONDOWN, MK_RBUTTON,
       MAKELPARAM(1, 2)},
      {"right up", [&] { return PushMouseButton(h, SDL_BUTTON_RIGHT, false, 1, 2); }, WM_RBUTTONUP, 0,
       MAKELPARAM(1, 2)},
      {"middle up", [&] { return PushMouseButton(h, SDL_BUTTON_MIDDLE, false, 1, 2); }, WM_MBUTTONUP, 0,
       MAKELPARAM(1, 2)},
      {"wheel away", [&] { return PushMouseWheel(h, 1); }, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), -1},
      {"wheel toward", [&] { return PushMouseWheel(h, -2); }, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)),
       -1},
      {"key A", [&] { return PushKey(h, SDL_SCANCODE_A, true); }, WM_KEYDOWN, 'A', 0x001E0001},
      {"key A up", [&] { return PushKey(h, SDL_SCANCODE_A, false); }, WM_KEYUP, 'A',
       static_cast<LPARAM>(0xC01E0001u)},
      {"escape", [&] { return PushKey(h, SDL_SCANCODE_ESCAPE, true); }, WM_KEYDOWN, VK_ESCAPE, 0x00010001},
      {"escape up", [&] { return PushKey(h, SDL_SCANCODE_ESCAPE, false); }, WM_KEYUP, VK_ESCAPE,
       static_cast<LPARAM>(0xC0010001u)},
      {"f10", [&] { return PushKey(h, SDL_SCANCODE_F10, true); }, WM_SYSKEYDOWN, VK_F10, 0x00440001},
      {"f10 up", [&] { return PushKey(h, SDL_SCANCODE_F10, false); }, WM_SYSKEYUP, VK_F10,
       static_cast<LPARAM>(0xC0440001u)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.push());
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, c.msg);
    EXPECT_EQ(msg.wParam, c.w);
    if (c.l != -1) {
      EXPECT_EQ(msg.lParam, c.l);
    }
    Pump();  // drop what the message caused (a close, a system command...) before the next case
  }
}

TEST_F(WindowTest, FocusChangesActivateAndDeactivateTheWindow) {
  HWND h = Make();
  ShowWindow(h, SW_SHOW);  // showing activates
  EXPECT_EQ(GetActiveWindow(), h);
  Pump();
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_FOCUS_LOST);
  auto seen = Pump(h);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].msg, WM_ACTIVATE);
  EXPECT_EQ(LOWORD(seen[0].w), WA_INACTIVE);
  EXPECT_EQ(seen[1].msg, WM_ACTIVATEAPP);
  EXPECT_EQ(seen[1].w, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_FOCUS_GAINED);
  seen = Pump(h);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].msg, WM_ACTIVATE);
  EXPECT_EQ(LOWORD(seen[0].w), WA_ACTIVE);
  EXPECT_EQ(seen[1].msg, WM_ACTIVATEAPP);
  EXPECT_EQ(GetActiveWindow(), h);
  // A repeated gain changes nothing, nor does a loss taken back in the same batch of events.
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(Pump(h).empty());
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_FOCUS_LOST);
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(Pump(h).empty());
  EXPECT_EQ(GetActiveWindow(), h);
}

TEST_F(WindowTest, DesktopMinimiseAndRestoreSendSizeMessagesOnce) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, 320, 200);
  ShowWindow(h, SW_SHOW);
  Pump();
  const auto sizes = [h] {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const Seen& s : Pump(h))
      if (s.msg == WM_SIZE) out.emplace_back(s.w, s.l);
    return out;
  };
  using Sizes = std::vector<std::pair<WPARAM, LPARAM>>;
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_EQ(sizes(), (Sizes{{SIZE_MINIMIZED, 0}}));
  EXPECT_TRUE(IsIconic(h));
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_MINIMIZED);  // an echo changes nothing
  EXPECT_TRUE(sizes().empty());
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_RESTORED);
  RECT client{};
  GetClientRect(h, &client);
  EXPECT_EQ(sizes(), (Sizes{{SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom))}}));
  EXPECT_GT(client.right, 0);
  EXPECT_FALSE(IsIconic(h));
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_RESTORED);
  EXPECT_TRUE(sizes().empty());
}

TEST_F(WindowTest, KeyEventsReachTheKeyStateUnderTheirVirtualKeyCodes) {
  HWND h = Make();
  struct Case {
    SDL_Scancode scancode;
    int vk;
    int neutral;
  } cases[] = {
      {SDL_SCANCODE_Z, 'Z', 0},           {SDL_SCANCODE_7, '7', 0},
      {SDL_SCANCODE_0, '0', 0},           {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0},
      {SDL_SCANCODE_F12, VK_F12, 0},      {SDL_SCANCODE_LEFT, VK_LEFT, 0},
      {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0}, {SDL_SCANCODE_RETURN, VK_RETURN, 0},
      {SDL_SCANCODE_SPACE, VK_SPACE, 0},  {SDL_SCANCODE_RSHIFT, VK_RSHIFT, VK_SHIFT},
      {SDL_SCANCODE_LCTRL, VK_LCONTROL, VK_CONTROL}, {SDL_SCANCODE_RALT, VK_RMENU, VK_MENU},
      // The keys of Japanese keyboards.
      {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102, 0},  {SDL_SCANCODE_INTERNATIONAL2, VK_KANA, 0},
      {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5, 0},    {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT, 0},
      {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT, 0}, {SDL_SCANCODE_LANG1, VK_KANA, 0},
      {SDL_SCANCODE_LANG2, VK_KANJI, 0},             {SDL_SCANCODE_LANG3, VK_OEM_FINISH, 0},
      {SDL_SCANCODE_LANG4, VK_OEM_COPY, 0},          {SDL_SCANCODE_LANG5, VK_KANJI, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vk);
    BYTE keys[256];
    ASSERT_TRUE(platform::testing::PushKey(h, c.scancode, true));
    Pump();
    ASSERT_TRUE(GetKeyboardState(keys));
    EXPECT_TRUE(keys[c.vk] & 0x80);
    EXPECT_NE(GetAsyncKeyState(c.vk) & 0x8000, 0);
    if (c.neutral) {
      EXPECT_TRUE(keys[c.neutral] & 0x80);
    }
    ASSERT_TRUE(platform::testing::PushKey(h, c.scancode, false));
    Pump();
    ASSERT_TRUE(GetKeyboardState(keys));
    EXPECT_FALSE(keys[c.vk] & 0x80);
    if (c.neutral) {
      EXPECT_FALSE(keys[c.neutral] & 0x80);
    }
  }
  // Mouse buttons are keys too.
  platform::testing::PushMouseButton(h, SDL_BUTTON_RIGHT, true, 1, 1);
  Pump();
  EXPECT_NE(GetAsyncKeyState(VK_RBUTTON) & 0x8000, 0);
  platform::testing::PushMouseButton(h, SDL_BUTTON_RIGHT, false, 1, 1);
  Pump();
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
}

TEST_F(WindowTest, CursorFollowsMotionAndWarps) {
  HWND h = Make(WS_POPUP, 200, 100);  // at (10, 20)
  ShowWindow(h, SW_SHOW);
  platform::testing::PushMouseMotion(h, 15, 25);
  Pump();
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 25);
  EXPECT_EQ(p.y, 45);
  ASSERT_TRUE(SetCursorPos(60, 70));
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 50);
  // Leaving the window puts the remembered pointer outside the client area.
  platform::testing::PushWindowEvent(h, SDL_WINDOWEVENT_LEAVE);
  Pump();
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  EXPECT_LT(p.x, 0);
  EXPECT_LT(p.y, 0);
}

TEST_F(WindowTest, DisplayModesAndFullScreen) {
  DEVMODEA dm{};
  dm.dmSize = sizeof(dm);
  dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  dm.dmPelsWidth = 800;
  dm.dmPelsHeight = 600;
  for (DWORD bits : {16u, 32u}) {
    dm.dmBitsPerPel = bits;
    EXPECT_EQ(ChangeDisplaySettingsA(&dm, CDS_TEST), DISP_CHANGE_SUCCESSFUL) << bits;
  }
  for (DWORD bits : {8u, 15u, 24u}) {
    dm.dmBitsPerPel = bits;
    EXPECT_EQ(ChangeDisplaySettingsA(&dm, CDS_TEST), DISP_CHANGE_BADMODE) << bits;
  }
  DEVMODEA current{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
  dm.dmBitsPerPel = 32;
  dm.dmFields |= DM_DISPLAYFREQUENCY;
  dm.dmDisplayFrequency = current.dmDisplayFrequency + 1;
  EXPECT_EQ(ChangeDisplaySettingsA(&dm, CDS_TEST), DISP_CHANGE_BADMODE);  // only the desktop's rate
  dm.dmDisplayFrequency = current.dmDisplayFrequency;
  platform::testing::SetDisplayModeFilter([](DWORD w, DWORD, DWORD) { return w != 800; });
  EXPECT_EQ(ChangeDisplaySettingsA(&dm, CDS_TEST), DISP_CHANGE_BADMODE);
  platform::testing::SetDisplayModeFilter(nullptr);

  // A changed mode with the window covering it shows the window full screen.
  HWND h = Make(WS_POPUP, 320, 200);
  ShowWindow(h, SW_SHOW);
  SDL_Window* sdl = platform::sdl::GetSdlWindow(h);
  ASSERT_NE(sdl, nullptr);
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 800, 600, SWP_FRAMECHANGED);
  ASSERT_EQ(ChangeDisplaySettingsA(&dm, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
  ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
  SetWindowPos(h, HWND_NOTOPMOST, 30, 40, 320, 200, SWP_FRAMECHANGED);
  int w = 0, hgt = 0, x = 0, y = 0;
  SDL_GetWindowSize(sdl, &w, &hgt);
  SDL_GetWindowPosition(sdl, &x, &y);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(hgt, 200);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
}

// Changes the display mode to that size at 32 bits (a window covering it is then shown full screen).
LONG ChangeModeTo(int width, int height) {
  DEVMODEA dm{};
  dm.dmSize = sizeof(dm);
  dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  dm.dmPelsWidth = static_cast<DWORD>(width);
  dm.dmPelsHeight = static_cast<DWORD>(height);
  dm.dmBitsPerPel = 32;
  return ChangeDisplaySettingsA(&dm, CDS_FULLSCREEN);
}

// Shows a window of each client size full screen (the mode's size) over the desktop and clicks the desktop at
// the centre of client points drawn there: the corners, the middle and a bottom row of window buttons. Each
// click lands on that client point.
void ExpectFullScreenClicksLand(const std::vector<std::pair<int, int>>& sizes, const std::function<HWND(int, int)>& make) {
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    HWND h = make(width, height);
    ShowWindow(h, SW_SHOW);
    SetWindowPos(h, HWND_TOPMOST, 0, 0, width, height, SWP_FRAMECHANGED);
    ASSERT_EQ(ChangeModeTo(width, height), DISP_CHANGE_SUCCESSFUL);
    SDL_Window* sdl = platform::sdl::GetSdlWindow(h);
    ASSERT_NE(sdl, nullptr);
    ASSERT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    std::vector<std::uint32_t> black(static_cast<std::size_t>(width) * height, 0xFF000000u);
    platform::sdl::PresentPicture picture{black.data(), width, height, width * 4, SDL_PIXELFORMAT_ARGB8888};
    platform::sdl::PresentToSdlWindow(h, picture, {0, 0, width, height}, nullptr, false);
    Pump();

    // An X server answers the full-screen request with its own events: wait until the window covers the desktop.
    SDL_Rect desktop{};
    ASSERT_EQ(SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(sdl)), &desktop), 0);
    int desktopW = 0, desktopH = 0;
    for (int i = 0; i < 500; ++i) {
      SDL_GetWindowSize(sdl, &desktopW, &desktopH);
      if (desktopW == desktop.w && desktopH == desktop.h) break;
      SDL_Delay(10);
      Pump();
    }
    ASSERT_EQ(desktopW, desktop.w);
    ASSERT_EQ(desktopH, desktop.h);
    ASSERT_TRUE(desktopW != width || desktopH != height);
    platform::sdl::PresentToSdlWindow(h, picture, {0, 0, width, height}, nullptr, false);
    Pump();
    const double scale = std::min(static_cast<double>(desktopW) / width, static_cast<double>(desktopH) / height);
    const double left = (desktopW - width * scale) / 2;
    const double top = (desktopH - height * scale) / 2;
    std::vector<POINT> targets{{8, 8}, {width - 9, 8}, {8, height - 9}, {width - 9, height - 9},
                               {width / 2, height / 2}};
    for (int i = 0; i < 6; ++i) targets.push_back(POINT{width - 40 - 56 * i, height - 20});  // buttons
    for (const POINT& target : targets) {
      const int x = static_cast<int>(left + (target.x + 0.5) * scale);
      const int y = static_cast<int>(top + (target.y + 0.5) * scale);
      ASSERT_TRUE(platform::testing::PushMouseButton(h, 1, true, x, y));
      ASSERT_TRUE(platform::testing::PushMouseButton(h, 1, false, x, y));
      bool seen = false;
      for (const Seen& m : Pump(h)) {
        if (m.msg != WM_LBUTTONDOWN) continue;
        seen = true;
        EXPECT_NEAR(static_cast<short>(LOWORD(m.l)), target.x, 1) << target.x << "," << target.y;
        EXPECT_NEAR(static_cast<short>(HIWORD(m.l)), target.y, 1) << target.x << "," << target.y;
      }
      EXPECT_TRUE(seen);
    }
    ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  }
}

// In full screen the client area (the mode's size) is shown scaled over the desktop with black bars where the
// shapes differ. A click on the desktop lands on the client point drawn under it, with bars above and below and
// with bars left and right (the dummy driver's 1024 x 768 desktop).
TEST_F(WindowTest, FullScreenClicksLandOnTheClientPointDrawnUnderThem) {
  ExpectFullScreenClicksLand({{1280, 720}, {600, 800}, {1600, 900}}, [this](int w, int h) { return Make(WS_POPUP, w, h); });
}

// Sets environment variables for its lifetime and puts back what they were.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::vector<std::pair<std::string, std::string>> values) {
    for (auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_.push_back({name, old != nullptr, old ? old : ""});
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (const Saved& s : saved_) {
      if (s.had) {
        setenv(s.name.c_str(), s.value.c_str(), 1);
      } else {
        unsetenv(s.name.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// The same clicks on desktops of other sizes, each a virtual X screen of its own (Xvfb; skipped without it), in
// a child process that opens it with SDL's X11 driver; the client sizes give bars left and right, and above and
// below.
TEST(FullScreenClicks, LandOnTheClientPointDrawnUnderThemOnOtherDesktops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A child runs this test again from its start: it takes its row's server from the environment.
  const char* inherited = std::getenv("ORVANE_CLICK_TEST_DISPLAY");
  if (inherited == nullptr && (!orvane_test::OnPath("Xvfb"))) GTEST_SKIP() << "no Xvfb";
  const char* desktops[] = {"1920x1080x24"};  // beside the dummy driver's 1024 x 768 above
  for (const char* screen : desktops) {
    SCOPED_TRACE(screen);
    pid_t xvfb = 0;
    std::string display;
    if (inherited != nullptr) {
      display = inherited;
    } else {
      const int number = orvane_test::StartXvfb(&xvfb, screen);
      if (number < 0) GTEST_SKIP() << "Xvfb did not start";
      display = ":" + std::to_string(number);
    }
    const ScopedEnvironment environment(
        {{"ORVANE_CLICK_TEST_DISPLAY", display}, {"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}});
    EXPECT_EXIT(
        {
          alarm(60);  // a hang ends the child by the signal, which the test reports
          ExpectFullScreenClicksLand({{800, 600}, {1600, 600}},
                                     [](int w, int h) { return MakeWindow(WS_POPUP, w, h); });
          std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    if (xvfb > 0) {
      kill(xvfb, SIGKILL);
      waitpid(xvfb, nullptr, 0);
    }
  }
}

// The desktop's own ways into full screen: a window manager offers Maximise only for a window that can change
// its size, and its full-screen state gives the window the whole desktop. Both become the maximise command (the
// program then enters its own full screen); the desktop taking the state back becomes the restore command; a
// frame dragged to another size is undone.
TEST_F(WindowTest, DesktopSizesBecomeFullScreenRequests) {
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  HWND h = Make(style, 640, 480);
  ShowWindow(h, SW_SHOW);
  Pump();
  SDL_Window* sdl = platform::sdl::GetSdlWindow(h);
  ASSERT_NE(sdl, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE);
  HWND plain = Make(WS_POPUP, 200, 100);
  ShowWindow(plain, SW_SHOW);
  EXPECT_FALSE(SDL_GetWindowFlags(platform::sdl::GetSdlWindow(plain)) & SDL_WINDOW_RESIZABLE);

  SDL_Rect desktop{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &desktop), 0);
  RECT client{};
  GetClientRect(h, &client);
  auto sized = [&](int w, int hgt) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.windowID = SDL_GetWindowID(sdl);
    e.window.data1 = w;
    e.window.data2 = hgt;
    EXPECT_EQ(SDL_PushEvent(&e), 1);
    std::vector<WPARAM> commands;
    for (const Seen& m : Pump(h)) {
      if (m.msg == WM_SYSCOMMAND) commands.push_back(m.w & 0xFFF0);
    }
    return commands;
  };
  EXPECT_EQ(sized(desktop.w, desktop.h), std::vector<WPARAM>{SC_MAXIMIZE});
  EXPECT_TRUE(sized(700, 500).empty());
  int w = 0, hgt = 0;
  SDL_GetWindowSize(sdl, &w, &hgt);
  EXPECT_EQ(w, client.right);
  EXPECT_EQ(hgt, client.bottom);

  RECT outer{0, 0, client.right, client.bottom};  // the client area over the whole mode
  AdjustWindowRectEx(&outer, style, FALSE, 0);
  SetWindowPos(h, HWND_TOPMOST, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_FRAMECHANGED);
  ASSERT_EQ(ChangeModeTo(client.right, client.bottom), DISP_CHANGE_SUCCESSFUL);
  ASSERT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
  Pump();
  EXPECT_TRUE(sized(desktop.w, desktop.h).empty());
  EXPECT_EQ(sized(client.right, client.bottom), std::vector<WPARAM>{SC_RESTORE});
  ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(WindowTest, MessageBoxesAreAnsweredWithoutADisplay) {
  std::string seenText;
  UINT seenType = 0;
  platform::testing::SetMessageBoxResponder([&](const std::string& text, const std::string&, UINT type) {
    seenText = text;
    seenType = type;
    return IDYES;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "終了しますか？", "確認", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(seenText, "終了しますか？");
  EXPECT_EQ(seenType, MB_YESNO | MB_ICONQUESTION);
  platform::testing::SetMessageBoxResponder(nullptr);

  struct Case {
    const char* env;
    UINT type;
    int answer;
  } cases[] = {
      {"yes", MB_YESNO, IDYES},     {"no", MB_YESNO, IDNO},         {"ok", MB_OK, IDOK},
      {"cancel", MB_OKCANCEL, IDCANCEL}, {"yes", MB_OK, IDOK},      {"", MB_YESNO, IDNO},
      {"", MB_OKCANCEL, IDCANCEL},  {"", MB_OK | MB_ICONERROR, IDOK}, {"nonsense", MB_YESNO, IDNO},
  };
  const char* saved = std::getenv("ORVANE_MESSAGEBOX_ANSWER");
  std::string savedValue = saved ? saved : "";
  for (const auto& c : cases) {
    setenv("ORVANE_MESSAGEBOX_ANSWER", c.env, 1);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << c.env << " " << c.type;
  }
  if (saved) {
    setenv("ORVANE_MESSAGEBOX_ANSWER", savedValue.c_str(), 1);
  } else {
    unsetenv("ORVANE_MESSAGEBOX_ANSWER");
  }
}

// On a display, a box SDL can draw legibly (plain ASCII: its X11 boxes use the server's core fonts) is asked of
// SDL, three times when SDL fails, and then drawn by the dialog host; a box with Japanese text or button labels
// goes to the dialog host (FreeType, the IPA fonts) at once. The host labels the buttons as the Japanese
// platform does; a box closed without a button gives the cautious answer.
TEST_F(WindowTest, BoxesSdlCannotShowAreDrawnByTheDialogHost) {
  int attempts = 0;
  platform::testing::SetMessageBoxFailure([&] {
    ++attempts;
    return true;
  });
  struct Case {
    const char* text;
    const char* caption;
    UINT type;
    std::vector<std::pair<int, std::string>> buttons;  // left to right
    int press;                                         // 0: close the box
    int answer;
    int sdlAttempts;
  } cases[] = {
      {"本当に終了しますか？", "確認", MB_YESNO | MB_ICONINFORMATION, {{IDYES, "はい"}, {IDNO, "いいえ"}}, IDYES, IDYES, 0},
      {"Save?", "Confirm", MB_YESNOCANCEL, {{IDYES, "はい"}, {IDNO, "いいえ"}, {IDCANCEL, "キャンセル"}}, IDNO, IDNO, 0},
      {"本当に終了しますか？", "確認", MB_OKCANCEL, {{IDOK, "OK"}, {IDCANCEL, "キャンセル"}}, IDCANCEL, IDCANCEL, 0},
      {"本当に終了しますか？", "確認", MB_OK | MB_ICONERROR, {{IDOK, "OK"}}, IDOK, IDOK, 0},
      {"Disk full", "Error", MB_OK | MB_ICONERROR, {{IDOK, "OK"}}, IDOK, IDOK, 3},
      {"Disk full", "エラー", MB_OK, {{IDOK, "OK"}}, IDOK, IDOK, 0},
      {"本当に終了しますか？", "確認", MB_RETRYCANCEL, {{IDRETRY, "再試行"}, {IDCANCEL, "キャンセル"}}, IDRETRY, IDRETRY, 0},
      {"本当に終了しますか？", "確認", MB_ABORTRETRYIGNORE, {{IDABORT, "中止"}, {IDRETRY, "再試行"}, {IDIGNORE, "無視"}},
       IDIGNORE, IDIGNORE, 0},
      {"本当に終了しますか？", "確認", MB_YESNO, {{IDYES, "はい"}, {IDNO, "いいえ"}}, 0, IDNO, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.caption);
    attempts = 0;
    std::vector<std::pair<int, std::string>> seen;
    std::string caption, text;
    platform::testing::SetDialogDriver([&](HWND dialog) {
      char buffer[256] = {};
      GetWindowTextA(dialog, buffer, sizeof(buffer));
      caption = buffer;
      for (const auto& b : c.buttons) {
        HWND button = GetDlgItem(dialog, b.first);
        GetWindowTextA(button, buffer, sizeof(buffer));
        seen.emplace_back(b.first, button ? buffer : "(none)");
      }
      int width = 0, height = 0;
      std::vector<std::uint32_t> picture;
      EXPECT_TRUE(platform::dialog::GetDialogPicture(dialog, &width, &height, &picture));
      EXPECT_GT(width, 100);
      if (c.press != 0) {
        platform::dialog::Command(dialog, c.press);
      } else {
        SendMessageA(dialog, WM_CLOSE, 0, 0);
      }
    });
    EXPECT_EQ(MessageBoxA(nullptr, c.text, c.caption, c.type), c.answer);
    EXPECT_EQ(attempts, c.sdlAttempts);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(seen, c.buttons);
  }
  platform::testing::SetDialogDriver(nullptr);
  platform::testing::SetMessageBoxFailure(nullptr);
}

// A commit longer than one text event holds (15 three-byte characters and "a") comes whole, in pieces split
// between characters.
TEST_F(WindowTest, ALongCommitArrivesWhole) {
  HWND h = Make();
  ASSERT_TRUE(platform::imm::TextInputOn());
  std::string longText;
  for (int i = 0; i < 15; ++i) longText += reinterpret_cast<const char*>(u8"あ");
  ASSERT_TRUE(platform::testing::PushTextInput(h, longText + "a"));
  std::string chars;
  for (const auto& m : Pump(h))
    if (m.msg == WM_CHAR) chars += static_cast<char>(m.w);
  std::string expected;
  for (int i = 0; i < 15; ++i) expected += "あ";
  EXPECT_EQ(chars, expected + "a");
}

TEST_F(WindowTest, TakingTheInputContextOffTurnsTextInputOff) {
  HWND h = Make();
  EXPECT_TRUE(platform::imm::TextInputOn());
  HIMC himc = ImmAssociateContext(h, nullptr);
  ASSERT_NE(himc, nullptr);
  EXPECT_FALSE(platform::imm::TextInputOn());
  EXPECT_EQ(ImmGetContext(h), nullptr);
  EXPECT_EQ(SDL_IsTextInputActive(), SDL_FALSE);
  // Without text input, characters come from the keys.
  platform::testing::PushKey(h, SDL_SCANCODE_B, true);
  auto seen = Pump(h);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].msg, WM_CHAR);
  EXPECT_EQ(seen[1].w, static_cast<WPARAM>('b'));
  platform::testing::PushKey(h, SDL_SCANCODE_B, false);
  Pump();
  EXPECT_EQ(ImmAssociateContext(h, himc), nullptr);
  EXPECT_TRUE(platform::imm::TextInputOn());
  EXPECT_EQ(SDL_IsTextInputActive(), SDL_TRUE);
  // Committed text arrives as CP932 characters and as the context's result string.
  ASSERT_TRUE(platform::testing::PushTextInput(h, reinterpret_cast<const char*>(u8"あa")));
  seen = Pump(h);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].w, 0x82u);
  EXPECT_EQ(seen[1].w, 0xA0u);
  EXPECT_EQ(seen[2].w, static_cast<WPARAM>('a'));
  EXPECT_EQ(seen[3].msg, WM_IME_STARTCOMPOSITION);  // a commit without editing opens and ends a composition
  EXPECT_EQ(seen[4].msg, WM_IME_ENDCOMPOSITION);
  char result[8] = {};
  EXPECT_EQ(ImmGetCompositionStringA(himc, GCS_RESULTSTR, result, sizeof(result)), 3);
  EXPECT_STREQ(result, "あa");

  // Composition text: byte cursor, completion and cancelling.
  platform::imm::SetComposition(himc, "かな", 2);
  char comp[8] = {};
  EXPECT_EQ(ImmGetCompositionStringA(himc, GCS_COMPSTR, nullptr, 0), 4);
  EXPECT_EQ(ImmGetCompositionStringA(himc, GCS_COMPSTR, comp, 2), 2);  // up to the given length
  EXPECT_EQ(ImmGetCompositionStringA(himc, GCS_CURSORPOS, nullptr, 0), 2);
  EXPECT_TRUE(ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  EXPECT_EQ(ImmGetCompositionStringA(himc, GCS_COMPSTR, nullptr, 0), 0);
  EXPECT_EQ(ImmGetCompositionStringA(himc, GCS_RESULTSTR, nullptr, 0), 4);
  platform::imm::SetComposition(himc, "x", 9);
  EXPECT_EQ(ImmGetCompositionStringA(himc, GCS_CURSORPOS, nullptr, 0), 1);  // kept inside the text
  EXPECT_TRUE(ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
  EXPECT_EQ(ImmGetCompositionStringA(himc, GCS_COMPSTR, nullptr, 0), 0);
  COMPOSITIONFORM form{CFS_FORCE_POSITION, {static_cast<LONG>(0xEFFFFFFF), static_cast<LONG>(0xEFFFFFFF)}, {}};
  EXPECT_TRUE(ImmSetCompositionWindow(himc, &form));
  COMPOSITIONFORM back{};
  EXPECT_TRUE(ImmGetCompositionWindow(himc, &back));
  EXPECT_EQ(back.dwStyle, CFS_FORCE_POSITION);
  EXPECT_EQ(ImmGetCompositionStringA(nullptr, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
}

}  // namespace
