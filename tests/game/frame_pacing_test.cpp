// The game loop's pacing against renderers that do not wait as they say: a present into a real (headless SDL)
// window through a device that presents in step with the display, whose renderer is a stand-in, all on a test
// clock.
#include "game/app/frame_loop.h"

#include "base/timer/fps_timer.h"
#include "platform/d3d8/d3d8.h"
#include "platform/sdl/sdl_window.h"
#include "platform/testing.h"
#include "platform/win32/window.h"
#include "base/fake_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

struct LoopRun {
  std::uint32_t elapsed = 0;  // test-clock milliseconds for all frames
  int updates = 0, presents = 0, skipped = 0;
};

// Runs `frames` frames of the paced loop at 60 frames a second, each drawn frame cleared and presented with the
// display's refresh through a renderer stand-in that accepts vsync; `presentMs` is what its present takes.
class FramePacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const auto instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
    WNDCLASSEXA wc{};
    if (!GetClassInfoExA(instance, "FramePacingTest", &wc)) {
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = &PlainProc;
      wc.hInstance = instance;
      wc.lpszClassName = "FramePacingTest";
      ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    m_Window = CreateWindowExA(0, "FramePacingTest", "pacing", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, instance,
                               nullptr);
    ASSERT_NE(m_Window, nullptr);
    if (platform::sdl::GetSdlWindow(m_Window) == nullptr) GTEST_SKIP() << "no video driver";
    m_D3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(m_D3D, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    pp.Windowed = TRUE;
    ASSERT_EQ(m_D3D->CreateDevice(0, D3DDEVTYPE_HAL, m_Window, 0x44, &pp, &m_Device), D3D_OK);
  }
  void TearDown() override {
    platform::testing::SetRendererStandIn({});
    if (m_Device) m_Device->Release();
    if (m_D3D) m_D3D->Release();
    if (m_Window) DestroyWindow(m_Window);
  }

  LoopRun Run(int frames, std::uint32_t presentMs) {
    orvane_test::FakeClock clock(5000);
    LoopRun run;
    platform::testing::SetRendererStandIn({true, [&] {
                                             clock.Advance(presentMs);
                                             ++run.presents;
                                           }});
    VaduZiriZOV4er::Base::Timer::CFPSTimer pacer;  // 60 frames a second, started on the test clock
    for (int i = 0; i < frames; ++i) {
      const bool drawn = RunPacedFrame(
          pacer, [&] { ++run.updates; },
          [&] {
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 0, 0);
            m_Device->Present(nullptr, nullptr, nullptr, nullptr);
          });
      if (!drawn) ++run.skipped;
    }
    run.elapsed = clock.Now() - 5000;
    platform::testing::SetRendererStandIn({});
    return run;
  }

  HWND m_Window = nullptr;
  IDirect3D8* m_D3D = nullptr;
  IDirect3DDevice8* m_Device = nullptr;
};

// A renderer that accepts vsync and returns at once: ten seconds of frames still take ten seconds.
TEST_F(FramePacingTest, VsyncThatDoesNotWaitKeepsTheConfiguredRate) {
  const LoopRun run = Run(600, 0);
  EXPECT_EQ(run.updates, 600);
  EXPECT_EQ(run.presents, 600);
  EXPECT_EQ(run.skipped, 0);
  EXPECT_GE(run.elapsed, 9990u);
  EXPECT_LE(run.elapsed, 10020u);
}

// A present that takes 40 ms: late frames are updated but not drawn, so the game's 600 frames still take ten
// seconds instead of 24.
TEST_F(FramePacingTest, SlowPresentsSkipFramesAndTheGameKeepsPace) {
  const LoopRun run = Run(600, 40);
  EXPECT_EQ(run.updates, 600);
  EXPECT_GT(run.skipped, 200);
  EXPECT_EQ(run.presents + run.skipped, 600);
  EXPECT_GE(run.elapsed, 9990u);
  EXPECT_LE(run.elapsed, 10100u);
}

}  // namespace
