// The empty frame of a 1280 x 720 window: the device's clear and present into the SDL window (through the
// renderer the window gets on this SDL video driver), the same every time and changing every time, beside plain
// memcpys of the same frame, in one run.
// Run it on the display to measure, e.g. on a virtual X screen:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build-rel/bench/bench_present
// (SDL's dummy driver, the default without a display, shows nothing and so measures the upload alone).
#include "platform/d3d8/d3d8.h"
#include "platform/sdl/sdl_window.h"
#include "platform/testing.h"
#include "platform/win32/window.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

struct Window {
  HWND hwnd = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
};

// One window and device for the whole run (made on the benchmarks' thread, which becomes the video thread).
Window& TheWindow() {
  static Window w = [] {
    Window made;
    const auto instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &PlainProc;
    wc.hInstance = instance;
    wc.lpszClassName = "BenchPresent";
    RegisterClassExA(&wc);
    RECT r{0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    made.hwnd = CreateWindowExA(0, "BenchPresent", "bench", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!made.hwnd) return made;
    ShowWindow(made.hwnd, SW_SHOW);
    made.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.SwapEffect = D3DSWAPEFFECT_COPY;  // not paced: the frame's own cost
    pp.Windowed = TRUE;
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (made.d3d && made.d3d->CreateDevice(0, D3DDEVTYPE_HAL, made.hwnd, 0x44, &pp, &made.device) != D3D_OK)
      made.device = nullptr;
    // The first presents make the renderer and its texture, and the X server its shared picture.
    for (int i = 0; made.device && i < 10; ++i) made.device->Present(nullptr, nullptr, nullptr, nullptr);
    return made;
  }();
  return w;
}

// The empty frame: the same clear every time (the device draws nothing again and the window gets nothing new),
// and with `changing` a clear of another colour every frame (the whole frame is cleared, copied and shown).
void EmptyFrame(benchmark::State& state, bool changing) {
  Window& w = TheWindow();
  if (!w.device) {
    state.SkipWithError("no window or device on this video driver");
    return;
  }
  std::uint32_t frame = 0;
  for (auto _ : state) {
    const D3DCOLOR colour = changing && (++frame & 1) ? 0xFF102030 : 0xFF000000;
    w.device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 0, 0);
    w.device->Present(nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  state.SetLabel(platform::testing::SdlRendererName(w.hwnd));
}
void BM_EmptyFrame(benchmark::State& state) { EmptyFrame(state, false); }
void BM_EmptyFrameChanging(benchmark::State& state) { EmptyFrame(state, true); }

// The reference: one memcpy of the frame (a row-by-row copy of 1280 x 720 x 4 bytes).
void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(static_cast<std::size_t>(kWidth) * kHeight * 4, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size()));
}

}  // namespace

BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmptyFrameChanging)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
