// Windows, the hook chain, full screen through display-mode changes, the game window and the input method.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "base/window/game_window.h"
#include "base/window/window.h"
#include "platform/imm/imm.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_window.h"
#include "message_pump.h"
#include "platform/testing.h"
#include "platform/win32/input.h"

namespace {

using namespace VaduZiriZOV4er::Base::AppFrame;

using orvane_test::Pump;

// Records the messages it sees and answers the ones it is told to.
class RecordingHook : public IWinMsgHook {
 public:
  RecordingHook(std::vector<std::pair<int, UINT>>* log, int id) : log_(log), id_(id) {}
  LRESULT WinMsgProc(HWND, UINT msg, WPARAM, LPARAM) override {
    if (msg < minMessage) return 0;
    log_->push_back({id_, msg});
    if (onCall) onCall();
    return msg == answers ? result : 0;
  }
  UINT minMessage = WM_USER;
  UINT answers = 0;
  LRESULT result = 0;
  std::function<void()> onCall;

 private:
  std::vector<std::pair<int, UINT>>* log_;
  int id_;
};

class WindowClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::SetSleep([](std::uint32_t) {});
    Pump();
  }
  void TearDown() override {
    platform::testing::SetSleep(nullptr);
    platform::testing::SetDisplayModeFilter(nullptr);
    ChangeDisplaySettingsA(nullptr, 0);
    Pump();
  }
  static CWindowInfo Info(int width = 640, int height = 480) {
    CWindowInfo info;
    info.width = width;
    info.height = height;
    return info;
  }
};

TEST_F(WindowClassesTest, InfoDefaults) {
  CWindowInfo info;
  EXPECT_EQ(info.wndClass.cbSize, sizeof(WNDCLASSEXA));
  EXPECT_EQ(info.className, "Application");
  EXPECT_EQ(info.title, "Application");
  EXPECT_EQ(info.style, 0x90CA0000u);
  EXPECT_EQ(info.width, 1280);
  EXPECT_EQ(info.height, 720);
  EXPECT_TRUE(info.centre);
  EXPECT_TRUE(info.clientSize);
  EXPECT_FALSE(info.takeFocus);
  CWindowInfo copy = info;
  copy.className = "Other";
  EXPECT_STREQ(copy.GetWndClass().lpszClassName, "Other");
  EXPECT_STREQ(info.GetWndClass().lpszClassName, "Application");  // copies own their names
}

TEST_F(WindowClassesTest, TwoWindowsOfOneClassShareTheRegisteredClass) {
  CWindow first, second;
  ASSERT_TRUE(first.Create(Info()));
  ASSERT_TRUE(second.Create(Info()));  // registering again would fail: the class is reused
  EXPECT_NE(first.GetHwnd(), second.GetHwnd());
  int width = 0, height = 0;
  first.GetClientSize(&width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  RECT client{};
  GetClientRect(first.GetHwnd(), &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  // Centred on the screen by its outer size.
  RECT outer{};
  GetWindowRect(first.GetHwnd(), &outer);
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
  EXPECT_TRUE(IsWindowVisible(first.GetHwnd()));
  EXPECT_EQ(first.GetTitle(), "Application");
  EXPECT_TRUE(first.SetTitle("ゲーム"));
  EXPECT_EQ(first.GetTitle(), "ゲーム");
  first.Destroy();
  EXPECT_EQ(first.GetHwnd(), nullptr);
  EXPECT_EQ(first.GetTitle(), "");
  EXPECT_FALSE(first.Show());
}

TEST_F(WindowClassesTest, FailedCreationLeavesNoWindow) {
  CWindow window;
  CWindowInfo info;
  info.parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7FFFFFF0));  // no such window
  EXPECT_FALSE(window.Create(info));
  EXPECT_EQ(window.GetHwnd(), nullptr);
  EXPECT_EQ(window.GetIME(), nullptr);
  EXPECT_EQ(window.GetTitle(), "");
  EXPECT_TRUE(window.Create(Info()));  // the object is usable again
}

TEST_F(WindowClassesTest, HooksRunInOrderAndTheFirstAnswerEndsTheChain) {
  CWindow window;
  ASSERT_TRUE(window.Create(Info()));
  std::vector<std::pair<int, UINT>> log;
  RecordingHook a(&log, 1), b(&log, 2), c(&log, 3);
  window.AddHook(&a);
  window.AddHook(&b);
  window.AddHook(&c);
  b.answers = WM_USER + 1;
  b.result = 42;
  EXPECT_EQ(SendMessageA(window.GetHwnd(), WM_USER + 1, 0, 0), 42);
  EXPECT_EQ(log, (std::vector<std::pair<int, UINT>>{{1, WM_USER + 1}, {2, WM_USER + 1}}));
  log.clear();
  EXPECT_EQ(SendMessageA(window.GetHwnd(), WM_USER + 2, 0, 0), 0);  // nobody answers: default procedure
  EXPECT_EQ(log.size(), 3u);

  // Removing hooks from inside a hook is harmless: the removed ones are not called any more.
  log.clear();
  a.onCall = [&] {
    window.RemoveHook(&a);
    window.RemoveHook(&c);
  };
  EXPECT_EQ(SendMessageA(window.GetHwnd(), WM_USER + 3, 0, 0), 0);
  EXPECT_EQ(log, (std::vector<std::pair<int, UINT>>{{1, WM_USER + 3}, {2, WM_USER + 3}}));
  log.clear();
  EXPECT_EQ(SendMessageA(window.GetHwnd(), WM_USER + 1, 0, 0), 42);
  EXPECT_EQ(log, (std::vector<std::pair<int, UINT>>{{2, WM_USER + 1}}));
  // A hook added twice runs twice; removing it removes both.
  log.clear();
  window.AddHook(&c);
  window.AddHook(&c);
  SendMessageA(window.GetHwnd(), WM_USER + 5, 0, 0);
  EXPECT_EQ(log.size(), 3u);
  window.RemoveHook(&c);
  window.RemoveHook(&b);
  log.clear();
  SendMessageA(window.GetHwnd(), WM_USER + 5, 0, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(WindowClassesTest, DispatchWithoutDefaultAndWithAPreviousProcedure) {
  CWinMsgHookList list;
  static int previousCalls = 0;
  previousCalls = 0;
  WNDPROC previous = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++previousCalls + 100; };
  EXPECT_EQ(list.Dispatch(nullptr, WM_USER, 0, 0, previous, false), 0);
  EXPECT_EQ(previousCalls, 0);
  EXPECT_EQ(list.Dispatch(nullptr, WM_USER, 0, 0, previous, true), 101);
  std::vector<std::pair<int, UINT>> log;
  RecordingHook h(&log, 1);
  h.answers = WM_USER;
  h.result = -1;  // any non-zero result answers
  list.Add(&h);
  EXPECT_EQ(list.Dispatch(nullptr, WM_USER, 0, 0, previous, true), -1);
  EXPECT_EQ(previousCalls, 1);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(WindowClassesTest, ListBoxIsSubclassedAndSeesItsMessagesAfterTheHooks) {
  CWindowInfo info;
  info.className = "LISTBOX";
  info.style = WS_CHILD | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;
  info.centre = false;
  CWindow list;
  ASSERT_TRUE(list.Create(info));
  EXPECT_NE(list.GetPreviousProc(), nullptr);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list.GetHwnd(), GWLP_WNDPROC)), &CWindow::WindowProcedure);
  std::vector<std::pair<int, UINT>> log;
  RecordingHook hook(&log, 1);
  hook.minMessage = LB_ADDSTRING;
  list.AddHook(&hook);
  EXPECT_EQ(SendMessageA(list.GetHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("line")), 0);
  EXPECT_EQ(SendMessageA(list.GetHwnd(), LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(log, (std::vector<std::pair<int, UINT>>{{1, LB_ADDSTRING}, {1, LB_GETCOUNT}}));
  hook.answers = LB_GETCOUNT;
  hook.result = 99;
  EXPECT_EQ(SendMessageA(list.GetHwnd(), LB_GETCOUNT, 0, 0), 99);  // answered before the list box
  list.Destroy();
}

TEST_F(WindowClassesTest, FullScreenAndBackRestoresSizeAndPosition) {
  for (bool game : {false, true}) {
    SCOPED_TRACE(game ? "game window" : "window");
    CGameWindow gameWindow;
    CWindow plainWindow;
    CWindow& window = game ? gameWindow : plainWindow;
    CWindowInfo info = Info(800, 600);
    info.centre = false;
    info.x = 50;
    info.y = 60;
    ASSERT_TRUE(window.Create(info));
    HWND h = window.GetHwnd();
    RECT before{};
    GetWindowRect(h, &before);
    ASSERT_TRUE(window.SetFullScreen(32));
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_EQ(window.GetFullScreenDepth(), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    RECT full{};
    GetWindowRect(h, &full);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, 800);
    EXPECT_EQ(full.bottom, 600);
    SDL_Window* sdl = platform::sdl::GetSdlWindow(h);
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    ASSERT_TRUE(window.SetFullScreen(0));
    EXPECT_FALSE(window.IsFullScreen());
    EXPECT_EQ(window.GetFullScreenDepth(), 0);
    RECT after{};
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & ~WS_VISIBLE, 0x80CA0000u);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    int w = 0, hh = 0;
    SDL_GetWindowSize(sdl, &w, &hh);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(hh, 600);
  }
}

TEST_F(WindowClassesTest, RefusedModesKeepOrReturnTheWindow) {
  std::vector<std::tuple<DWORD, DWORD, DWORD>> asked;
  DWORD refuseWidth = 1280;
  platform::testing::SetDisplayModeFilter([&](DWORD w, DWORD h, DWORD bits) {
    asked.emplace_back(w, h, bits);
    return w != refuseWidth;
  });
  CWindow window;
  ASSERT_TRUE(window.Create(Info(1024, 576)));
  // 1280 x 960 is the third size: the test stops there.
  EXPECT_FALSE(window.CanFullScreen(32));
  EXPECT_EQ(asked.size(), 3u);
  asked.clear();
  refuseWidth = 0;
  EXPECT_TRUE(window.CanFullScreen(15));
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(std::get<2>(asked[0]), 16u);  // 15 is tested as 16
  EXPECT_TRUE(window.CanFullScreen(0));
  // A refused mode returns the window to windowed mode.
  refuseWidth = 1024;
  EXPECT_FALSE(window.SetFullScreen(32));
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_EQ(window.GetFullScreenDepth(), 0);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window.GetHwnd(), GWL_STYLE)) & ~WS_VISIBLE, 0x80CA0000u);
}

TEST_F(WindowClassesTest, InputMethodIsOffWhileTheWindowExists) {
  EXPECT_TRUE(platform::imm::TextInputOn());
  {
    CGameWindow window;
    ASSERT_TRUE(window.Create(Info()));
    EXPECT_FALSE(platform::imm::TextInputOn());
    EXPECT_EQ(ImmGetContext(window.GetHwnd()), nullptr);
    ASSERT_NE(window.GetIME(), nullptr);
    window.GetIME()->Attach();  // text input begins
    EXPECT_TRUE(platform::imm::TextInputOn());
    window.GetIME()->Detach();
    EXPECT_FALSE(platform::imm::TextInputOn());
  }
  EXPECT_TRUE(platform::imm::TextInputOn());
}

class GameWindowTest : public WindowClassesTest {
 protected:
  void SetUp() override {
    WindowClassesTest::SetUp();
    ASSERT_TRUE(window_.Create(Info(800, 600)));
    hwnd_ = window_.GetHwnd();
    Pump();
  }
  void TearDown() override {
    window_.Destroy();
    WindowClassesTest::TearDown();
  }
  LRESULT SysCommand(WPARAM command) { return SendMessageA(hwnd_, WM_SYSCOMMAND, command, 0); }

  class ModeRecorder : public CGameWindow {
   public:
    void OnChangeWindowMode(std::int32_t depth) override { modes.push_back(depth); }
    std::vector<std::int32_t> modes;
  };
  ModeRecorder window_;
  HWND hwnd_ = nullptr;
};

TEST_F(GameWindowTest, MaximiseMinimiseAndRestoreMoveBetweenWindowAndFullScreen) {
  EXPECT_TRUE(window_.IsActive());
  // Maximising a window switches to full screen at the desktop's depth.
  EXPECT_EQ(SysCommand(SC_MAXIMIZE), 1);
  EXPECT_TRUE(window_.IsFullScreen());
  EXPECT_EQ(window_.GetFullScreenDepth(), 32);
  EXPECT_FALSE(IsZoomed(hwnd_) && !window_.IsFullScreen());
  // Minimising in full screen returns the desktop to its mode; restoring goes back at the remembered depth.
  EXPECT_EQ(SysCommand(SC_MINIMIZE), 1);
  EXPECT_FALSE(window_.IsFullScreen());
  EXPECT_TRUE(IsIconic(hwnd_));
  EXPECT_FALSE(window_.IsActive());
  EXPECT_EQ(SysCommand(SC_RESTORE), 1);
  EXPECT_TRUE(window_.IsFullScreen());
  EXPECT_EQ(window_.GetFullScreenDepth(), 32);
  EXPECT_FALSE(IsIconic(hwnd_));
  // Restore while full screen: back to a window.
  EXPECT_EQ(SysCommand(SC_RESTORE), 1);
  EXPECT_FALSE(window_.IsFullScreen());
  EXPECT_EQ(SysCommand(SC_RESTORE), 0);
  EXPECT_EQ(SysCommand(SC_MINIMIZE), 0);  // in a window the default minimises
  EXPECT_TRUE(IsIconic(hwnd_));
  EXPECT_EQ(window_.modes, (std::vector<std::int32_t>{32, 0, 32, 0}));
}

TEST_F(GameWindowTest, AltMenuIsSwallowedInFullScreenUnlessTheStripIsShown) {
  EXPECT_EQ(SysCommand(SC_KEYMENU), 0);
  ASSERT_TRUE(window_.SetFullScreen(32));
  EXPECT_EQ(SysCommand(SC_KEYMENU), 1);
  SendMessageA(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 0));
  ASSERT_TRUE(window_.IsMenuBarShown());
  EXPECT_EQ(SysCommand(SC_KEYMENU), 0);
}

TEST_F(GameWindowTest, TopEdgeShowsTheStripAndMovingBelowItHidesIt) {
  SendMessageA(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 0));
  EXPECT_FALSE(window_.IsMenuBarShown());  // only in full screen
  ASSERT_TRUE(window_.SetFullScreen(32));
  SendMessageA(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
  EXPECT_FALSE(window_.IsMenuBarShown());
  SendMessageA(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 0));
  ASSERT_TRUE(window_.IsMenuBarShown());
  HWND bar = window_.GetMenuBarHwnd();
  ASSERT_NE(bar, nullptr);
  const int height = window_.GetMenuBarHeight();
  EXPECT_GT(height, 0);
  EXPECT_EQ(GetParent(bar), hwnd_);
  // The strip's mouse messages reach the game window.
  SendMessageA(bar, WM_MOUSEMOVE, 0, MAKELPARAM(10, static_cast<WORD>(height - 1)));
  EXPECT_TRUE(window_.IsMenuBarShown());
  // Losing the game window's activation keeps it active while the strip is.
  SendMessageA(hwnd_, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_TRUE(window_.IsActive());
  SendMessageA(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(10, static_cast<WORD>(height)));
  EXPECT_FALSE(window_.IsMenuBarShown());
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_EQ(GetActiveWindow(), hwnd_);  // the game window is active again
}

// The strip's buttons (drawn by the game over its picture) are a way out of full screen: a click on one sends
// its command, and a click on the strip never reaches the game's own hooks.
TEST_F(GameWindowTest, TheStripsButtonsMinimiseReturnToAWindowAndClose) {
  struct ClickCounter : IWinMsgHook {
    int clicks = 0, closes = 0;
    LRESULT WinMsgProc(HWND, UINT m, WPARAM, LPARAM) override {
      clicks += m == WM_LBUTTONDOWN || m == WM_LBUTTONUP ? 1 : 0;
      if (m == WM_CLOSE) {
        ++closes;
        return 1;  // the game asks first; here the window stays
      }
      return 0;
    }
  } counter;
  window_.AddHook(&counter);
  struct Case {
    const char* what;
    int button;
    bool fullScreen, iconic;
    int closes;
  } cases[] = {{"minimise", 0, false, true, 0}, {"back to a window", 1, false, false, 0}, {"close", 2, true, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    ASSERT_TRUE(window_.SetFullScreen(32));
    counter.clicks = counter.closes = 0;
    SendMessageA(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 0));
    ASSERT_TRUE(window_.IsMenuBarShown());
    const RECT r = CGameWindow::MenuBarButtonRect(window_.GetMenuBarWidth(), window_.GetMenuBarHeight(), c.button);
    EXPECT_EQ(r.bottom, window_.GetMenuBarHeight());
    EXPECT_EQ(window_.MenuBarButtonAt(r.left, r.top), c.button);
    EXPECT_EQ(window_.MenuBarButtonAt(r.left - 1, r.top), c.button - 1);
    const LPARAM at = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2), static_cast<WORD>(r.bottom - 1));
    SendMessageA(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(hwnd_, WM_LBUTTONUP, 0, at);
    Pump();
    EXPECT_EQ(counter.clicks, 0);
    EXPECT_EQ(window_.IsFullScreen(), c.fullScreen);
    EXPECT_EQ(IsIconic(hwnd_) != FALSE, c.iconic);
    EXPECT_EQ(counter.closes, c.closes);
  }
  // Below the strip, clicks are the game's.
  SendMessageA(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 100));
  EXPECT_EQ(counter.clicks, 1);
  window_.RemoveHook(&counter);
}

// The pointer at the screen's top edge drops the strip whatever the bars around the picture (the dummy driver's
// desktop is 1024 x 768): a 16:9 picture has bars above and below it, where the screen's top row is far above
// the picture's row 0, a tall one bars at its sides. Moving down into the picture hides the strip; a click on
// the WINDOW button as drawn, or at the screen's top edge above it, goes back to a window.
TEST_F(GameWindowTest, TheScreensTopEdgeDropsTheStripWhateverTheBarsAndItsButtonsTakeClicks) {
  const SIZE sizes[] = {{1280, 720}, {600, 800}, {800, 600}};
  for (const SIZE size : sizes) {
    SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
    window_.Destroy();
    ASSERT_TRUE(window_.Create(Info(size.cx, size.cy)));
    hwnd_ = window_.GetHwnd();
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(size.cx) * size.cy, 0xFF000000u);
    const platform::sdl::PresentPicture picture{black.data(), size.cx, size.cy, size.cx * 4, SDL_PIXELFORMAT_ARGB8888};
    for (const bool atTheEdge : {false, true}) {
      SCOPED_TRACE(atTheEdge ? "a click at the screen's top edge" : "a click on the button as drawn");
      ASSERT_TRUE(window_.SetFullScreen(32));
      platform::sdl::PresentToSdlWindow(hwnd_, picture, {0, 0, size.cx, size.cy}, nullptr, false);
      Pump();
      int desktopW = 0, desktopH = 0;
      SDL_GetWindowSize(platform::sdl::GetSdlWindow(hwnd_), &desktopW, &desktopH);
      ASSERT_TRUE(desktopW != size.cx || desktopH != size.cy);
      // The screen point over client point (x, y).
      const double scale = std::min(static_cast<double>(desktopW) / size.cx, static_cast<double>(desktopH) / size.cy);
      const auto screen = [&](double x, double y) {
        return POINT{static_cast<LONG>((desktopW - size.cx * scale) / 2 + x * scale),
                     static_cast<LONG>((desktopH - size.cy * scale) / 2 + y * scale)};
      };
      const auto move = [&](POINT at) {
        EXPECT_TRUE(platform::testing::PushMouseMotion(hwnd_, at.x, at.y));
        Pump();
      };
      const POINT middle = screen(size.cx / 2.0, size.cy / 2.0);
      move(middle);
      EXPECT_FALSE(window_.IsMenuBarShown());
      move(POINT{middle.x, 0});
      ASSERT_TRUE(window_.IsMenuBarShown());
      move(middle);
      EXPECT_FALSE(window_.IsMenuBarShown());
      move(POINT{middle.x, 0});
      ASSERT_TRUE(window_.IsMenuBarShown());
      const int height = window_.GetMenuBarHeight();
      const RECT button = CGameWindow::MenuBarButtonRect(window_.GetMenuBarWidth(), height, 1);
      const POINT drawn = screen((button.left + button.right) / 2.0, height / 2.0);
      const POINT click = atTheEdge ? POINT{drawn.x, 0} : drawn;
      move(click);
      ASSERT_TRUE(window_.IsMenuBarShown());
      EXPECT_TRUE(platform::testing::PushMouseButton(hwnd_, SDL_BUTTON_LEFT, true, click.x, click.y));
      EXPECT_TRUE(platform::testing::PushMouseButton(hwnd_, SDL_BUTTON_LEFT, false, click.x, click.y));
      Pump();
      Pump();  // the command the click posted
      EXPECT_FALSE(window_.IsFullScreen());
    }
  }
}

TEST_F(GameWindowTest, LosingTheFocusInFullScreenReturnsToAWindow) {
  ASSERT_TRUE(window_.SetFullScreen(32));
  Pump();
  ASSERT_TRUE(platform::testing::PushWindowEvent(hwnd_, SDL_WINDOWEVENT_FOCUS_LOST));
  Pump();
  EXPECT_FALSE(window_.IsFullScreen());
  EXPECT_FALSE(window_.IsActive());
}

TEST_F(GameWindowTest, FirstEraseHappensLaterOnesAreSkipped) {
  struct EraseCounter : IWinMsgHook {
    int erases = 0;
    LRESULT WinMsgProc(HWND, UINT m, WPARAM, LPARAM) override {
      if (m == WM_ERASEBKGND) ++erases;
      return 0;
    }
  } counter;
  // Creation showed and updated the window: its first erase is done, later ones stop before the hooks.
  window_.AddHook(&counter);
  EXPECT_EQ(SendMessageA(hwnd_, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(counter.erases, 0);
  window_.Destroy();
  CWindowInfo hidden = Info();
  hidden.style &= ~WS_VISIBLE;
  ASSERT_TRUE(window_.Create(hidden));
  hwnd_ = window_.GetHwnd();  // the hook chain belongs to the object and stays
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);  // the first erase goes on to the hooks and the default erase
  EXPECT_EQ(counter.erases, 1);
  EXPECT_EQ(SendMessageA(hwnd_, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(counter.erases, 1);
  window_.RemoveHook(&counter);
}

TEST_F(GameWindowTest, SynthesisedSdlEventsReachTheHooksAsWindowMessages) {
  std::vector<std::pair<int, UINT>> log;
  struct Capture : IWinMsgHook {
    std::vector<MSG> seen;
    LRESULT WinMsgProc(HWND h, UINT m, WPARAM w, LPARAM l) override {
      seen.push_back(MSG{h, m, w, l, 0, {}});
      return m == WM_CLOSE ? 1 : 0;  // as the application's hook: closing is the game's decision
    }
  } capture;
  window_.AddHook(&capture);
  using namespace platform::testing;
  ASSERT_TRUE(PushMouseMotion(hwnd_, 12, 34));
  ASSERT_TRUE(PushMouseButton(hwnd_, SDL_BUTTON_LEFT, true, 12, 34));
  ASSERT_TRUE(PushMouseWheel(hwnd_, 1));
  ASSERT_TRUE(PushKey(hwnd_, SDL_SCANCODE_RETURN, true));
  ASSERT_TRUE(PushWindowEvent(hwnd_, SDL_WINDOWEVENT_CLOSE));
  Pump();
  std::vector<UINT> kinds;
  for (const MSG& m : capture.seen) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONDOWN || m.message == WM_MOUSEWHEEL ||
        m.message == WM_KEYDOWN || m.message == WM_CLOSE) {
      kinds.push_back(m.message);
    }
  }
  EXPECT_EQ(kinds, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEWHEEL, WM_KEYDOWN, WM_CLOSE}));
  EXPECT_TRUE(IsWindow(hwnd_));  // the hook kept the window
  window_.RemoveHook(&capture);
  PushMouseButton(hwnd_, SDL_BUTTON_LEFT, false, 12, 34);
  PushKey(hwnd_, SDL_SCANCODE_RETURN, false);
  Pump();
}

}  // namespace
