// The X server going away under a running program, on a private virtual screen (Xvfb; skipped without it): the
// program ends at once with its one line and exit code 1, never hanging or crashing in Xlib's exit().
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "d3d8_test_support.h"
#include "support/xvfb.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/x11_display.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"

// Last: Xlib's header defines names (None, Bool) that the headers above use.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

using orvane_test::OnPath;
using orvane_test::StartXvfb;

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

// In a child: a 64 x 48 black popup window on the X11 driver, shown; its SDL window, or the child ends with 2.
HWND ShownX11Window(const char* className) {
  alarm(60);  // a hang ends the child by the signal, which the test reports
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const auto instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &PlainProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
  HWND window = CreateWindowExA(0, className, className, WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, instance,
                                nullptr);
  if (!window || !platform::sdl::GetSdlWindow(window)) std::_Exit(2);
  ShowWindow(window, SW_SHOW);
  return window;
}

// In the child: a window presenting frames and pumping its messages as the game does; after a few frames the
// X server is killed. Exit codes other than the handler's 1: 2 no X11 window, 3 the loss went unnoticed.
[[noreturn]] void PresentUntilTheDisplayGoes(pid_t xvfb) {
  HWND window = ShownX11Window("DisplayLossTest");
  UpdateWindow(window);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x44, &pp, &device) != D3D_OK) std::_Exit(2);
  for (int frame = 0; frame < 500; ++frame) {
    if (frame == 3) kill(xvfb, SIGKILL);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | static_cast<std::uint32_t>(frame), 0, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
  std::_Exit(3);
}

// In the child: a window another client destroys, after which a graphics context is made for it and freed on
// the window's own connection, as SDL does when it re-makes a window's frame buffer. Exit codes: 0 the program
// lived on and closed the window, 2 no X11 window, 3 the window was not closed, 1 Xlib's default handler ended it.
[[noreturn]] void UseAGoneWindowsGraphicsContext() {
  HWND window = ShownX11Window("GoneWindowTest");
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(platform::sdl::GetSdlWindow(window), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    std::_Exit(2);
  Display* other = XOpenDisplay(nullptr);
  if (other == nullptr) std::_Exit(2);
  XDestroyWindow(other, info.info.x11.window);
  XSync(other, False);
  Display* own = info.info.x11.display;
  GC gc = XCreateGC(own, info.info.x11.window, 0, nullptr);
  XFreeGC(own, gc);
  XSync(own, False);
  for (int frame = 0; frame < 100 && IsWindow(window); ++frame) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
  std::_Exit(IsWindow(window) ? 3 : 0);
}

// Runs the body (which starts death-test children) with a private virtual screen as DISPLAY; without Xvfb the
// test is skipped.
template <class Body>
void OnAPrivateScreen(const char* environmentName, Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* inherited = std::getenv(environmentName);
  pid_t xvfb = 0;
  const char* previousDisplay = std::getenv("DISPLAY");
  const std::string previous = previousDisplay ? previousDisplay : "";
  if (inherited != nullptr) {
    xvfb = static_cast<pid_t>(std::atol(inherited));
  } else {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const int display = StartXvfb(&xvfb);
    if (display < 0) GTEST_SKIP() << "Xvfb did not start";
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv(environmentName, std::to_string(xvfb).c_str(), 1);
  }
  body(xvfb);
  kill(xvfb, SIGKILL);
  waitpid(xvfb, nullptr, 0);
  unsetenv(environmentName);
  if (previousDisplay) {
    setenv("DISPLAY", previous.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

TEST(DisplayLoss, EndsTheProgramAtOnce) {
  // The child process runs this test again from its start: it takes the parent's server from the environment.
  OnAPrivateScreen("ORVANE_LOSS_TEST_XVFB", [](pid_t xvfb) {
    EXPECT_EXIT(PresentUntilTheDisplayGoes(xvfb), ::testing::ExitedWithCode(1), "X display connection lost");
  });
}

// A window destroyed by another client while the program still makes requests for it: every error those
// requests bring is quiet (the graphics context made for the gone window included) and the window is closed.
TEST(DisplayLoss, AWindowAnotherClientDestroyedLeavesTheProgramRunning) {
  OnAPrivateScreen("ORVANE_GONE_TEST_XVFB",
                   [](pid_t) { EXPECT_EXIT(UseAGoneWindowsGraphicsContext(), ::testing::ExitedWithCode(0), ""); });
}

}  // namespace
