// The software Direct3D device drawing every kind of full-screen draw the game makes at 1280 x 720, on one
// thread (bands:1) and on all row workers (bands:0, the automatic split), beside pixman's NEAREST OVER,
// BILINEAR OVER and ADD composites of the same pictures and memcpy of the frame, in one run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <SDL.h>

#include "picture_scene.h"
#include "platform/d3d8/row_pool.h"
#include "platform/d3d8/testing.h"
#include "platform/win32/window.h"

namespace {

using orvane_bench::kHeight;
using orvane_bench::kWidth;
using orvane_bench::PictureScene;
using orvane_bench::Texel;

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

// LINEAR quads are drawn slightly reduced, so that every pixel mixes four texels (as pixman's scaled one).
constexpr float kLinearScale = 1.001f;

struct Case {
  const char* name;
  std::function<void(PictureScene&)> prepare;  // once, before timing
  std::function<void(PictureScene&)> draw;
};

void Normal(PictureScene& s) { s.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA); }

// The second picture turned by `angle` about the target's centre, reaching past the target's corners (every pixel its
// own texel rows: the general LINEAR span).
void DrawTurned(PictureScene& s, float angle) {
  const float c = std::cos(angle), n = std::sin(angle), cx = kWidth / 2.0f, cy = kHeight / 2.0f;
  const float hw = 0.7f * kWidth, hh = 0.9f * kHeight;
  orvane_bench::ScreenVertex quad[4];
  for (int k = 0; k < 4; ++k) {
    const float dx = (k & 1) ? hw : -hw, dy = (k & 2) ? hh : -hh;
    quad[k] = {cx + dx * c - dy * n, cy + dx * n + dy * c, 0, 1, 0xFFFFFFFFu, (k & 1) ? float(kWidth) / orvane_bench::kTexWidth : 0.0f,
               (k & 2) ? float(kHeight) / orvane_bench::kTexHeight : 0.0f};
  }
  s.device()->SetTexture(0, s.second());
  s.device()->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  s.device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  s.device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
  s.device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"PointSrcAlpha", Normal, [](PictureScene& s) { s.DrawPicture(); }},
      {"LinearSrcAlpha", [](PictureScene& s) { Normal(s), s.Stage0(D3DTEXF_LINEAR); },
       [](PictureScene& s) { s.DrawPicture(nullptr, 0xFFFFFFFF, kLinearScale); }},
      // A sixteenth of the picture magnified sixteen times (a few texel columns for many pixels), and the picture
      // turned.
      {"LinearMagnifiedSrcAlpha", [](PictureScene& s) { Normal(s), s.Stage0(D3DTEXF_LINEAR); },
       [](PictureScene& s) { s.DrawPicture(nullptr, 0xFFFFFFFF, 1.0f / 16); }},
      {"LinearTurnedSrcAlpha", [](PictureScene& s) { Normal(s), s.Stage0(D3DTEXF_LINEAR); },
       [](PictureScene& s) { DrawTurned(s, 0.3f); }},
      {"LinearOneToOneSrcAlpha", [](PictureScene& s) { Normal(s), s.Stage0(D3DTEXF_LINEAR); },
       [](PictureScene& s) { s.DrawPicture(); }},
      {"PointFadedSrcAlpha", Normal, [](PictureScene& s) { s.DrawPicture(nullptr, 0x80FFFFFF); }},
      {"PointCornerColours", Normal, [](PictureScene& s) { s.DrawPicture(nullptr, 0xFFFFFFFF, 1.0f, true); }},
      {"PointAdd", [](PictureScene& s) { s.Blend(D3DBLEND_SRCCOLOR, D3DBLEND_ONE); },
       [](PictureScene& s) { s.DrawPicture(); }},
      {"LinearAdd", [](PictureScene& s) { s.Blend(D3DBLEND_SRCCOLOR, D3DBLEND_ONE), s.Stage0(D3DTEXF_LINEAR); },
       [](PictureScene& s) { s.DrawPicture(nullptr, 0xFFFFFFFF, kLinearScale); }},
      {"PointReplace", [](PictureScene& s) { s.Blend(D3DBLEND_SRCALPHA, D3DBLEND_ZERO); },
       [](PictureScene& s) { s.DrawPicture(); }},
      {"PointMultiply", [](PictureScene& s) { s.Blend(D3DBLEND_DESTCOLOR, D3DBLEND_ZERO); },
       [](PictureScene& s) { s.DrawPicture(); }},
      // The subtract group: the whole target inverted, the picture added, the whole target inverted again.
      {"PointSubtract", nullptr,
       [](PictureScene& s) {
         s.Blend(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
         s.DrawColour(0xFFFFFFFF);
         s.Blend(D3DBLEND_SRCCOLOR, D3DBLEND_ONE);
         s.DrawPicture();
         s.Blend(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
         s.DrawColour(0xFFFFFFFF);
       }},
      {"PointAlphaTest",
       [](PictureScene& s) {
         Normal(s);
         s.device()->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
         s.device()->SetRenderState(D3DRS_ALPHAREF, 0x40);
         s.device()->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
       },
       [](PictureScene& s) { s.DrawPicture(); }},
      {"TwoStages", Normal, [](PictureScene& s) { s.DrawTwoStages(); }},
      {"ColourFill", Normal, [](PictureScene& s) { s.DrawColour(0x80204060); }},
      {"ColourInversion", [](PictureScene& s) { s.Blend(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO); },
       [](PictureScene& s) { s.DrawColour(0xFFFFFFFF); }},
      // A transition's frame: clear, the old picture, the new one over it at half alpha.
      {"TwoPictureFadeFrame", Normal,
       [](PictureScene& s) {
         s.device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
         s.DrawPicture(s.second());
         s.DrawPicture(nullptr, 0x80FFFFFF);
       }},
      {"ShaderBitmapFade", Normal, [](PictureScene& s) { s.DrawFadeProgram(); }},
      {"ShaderGauss", [](PictureScene& s) { s.device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE); },
       [](PictureScene& s) { s.DrawGaussProgram(); }},
      {"ShaderDistortion", [](PictureScene& s) { s.device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE); },
       [](PictureScene& s) { s.DrawDistortion(); }},
  };
  return cases;
}

// range(0): 1 draws on the calling thread only, 0 lets large draws use every row worker. Each iteration is a scene
// of its own, so what the device keeps is drawn within it.
void RunCase(benchmark::State& state, const Case& c) {
  PictureScene scene;
  if (!scene.Ready()) {
    state.SkipWithError("device or shaders unavailable");
    return;
  }
  if (c.prepare) c.prepare(scene);
  platform::d3d8::testing::SetDrawBands(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.Scene([&] { c.draw(scene); });
  platform::d3d8::testing::SetDrawBands(0);
  SetPixels(state);
}

// The same case through the generic span routine, one thread: how much the specialised ones gain.
void BM_GenericPointSrcAlpha(benchmark::State& state) {
  PictureScene scene;
  platform::d3d8::testing::SetForceGenericPath(true);
  platform::d3d8::testing::SetDrawBands(1);
  for (auto _ : state) scene.Scene([&] { scene.DrawPicture(); });
  platform::d3d8::testing::SetDrawBands(0);
  platform::d3d8::testing::SetForceGenericPath(false);
  SetPixels(state);
}
BENCHMARK(BM_GenericPointSrcAlpha)->Unit(benchmark::kMicrosecond);

LRESULT CALLBACK PlainProcedure(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

// An empty game frame: clear and present into a 1280 x 720 window (SDL's dummy driver unless another is set).
void BM_EmptyFramePresent(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const auto instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &PlainProcedure;
  wc.hInstance = instance;
  wc.lpszClassName = "BenchEmptyFrame";
  RegisterClassExA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "bench", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                instance, nullptr);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  if (!window || !d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x44, &pp, &device) != D3D_OK) {
    state.SkipWithError("no window or device");
  } else {
    for (auto _ : state) {
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
      device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    SetPixels(state);
  }
  if (device) device->Release();
  if (d3d) d3d->Release();
  if (window) DestroyWindow(window);
  UnregisterClassA(wc.lpszClassName, instance);
}
BENCHMARK(BM_EmptyFramePresent)->Unit(benchmark::kMicrosecond);

// The row workers' own cost: a draw's worth of bands that do nothing.
void BM_RowPoolEmptyBands(benchmark::State& state) {
  std::atomic<int> ran{0};
  for (auto _ : state) platform::d3d8::RunBands(platform::d3d8::RowWorkers(), [&](int) { ran.fetch_add(1); });
  benchmark::DoNotOptimize(ran.load());
}
BENCHMARK(BM_RowPoolEmptyBands)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint32_t> src(kWidth * kHeight, 0x80402010u), dst(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// pixman composites of the same picture onto an X8R8G8B8 frame (pixman's OVER takes premultiplied colour).
class PixmanScene {
 public:
  PixmanScene() : src_(kWidth * kHeight), dst_(kWidth * kHeight, 0xFF336699u) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const DWORD t = Texel(x, y), a = t >> 24;
        auto pm = [a](DWORD c) { return (c * a + 127) / 255; };
        src_[y * kWidth + x] = (a << 24) | (pm((t >> 16) & 0xFF) << 16) | (pm((t >> 8) & 0xFF) << 8) | pm(t & 0xFF);
      }
    source_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src_.data(), kWidth * 4);
    target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dst_.data(), kWidth * 4);
  }
  ~PixmanScene() {
    pixman_image_unref(source_);
    pixman_image_unref(target_);
  }
  void Filter(pixman_filter_t filter, double scale) {
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale));
    pixman_image_set_transform(source_, &t);
    pixman_image_set_filter(source_, filter, nullptr, 0);
    pixman_image_set_repeat(source_, PIXMAN_REPEAT_PAD);
  }
  void Composite(pixman_op_t op) {
    pixman_image_composite32(op, source_, nullptr, target_, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }

 private:
  std::vector<std::uint32_t> src_, dst_;
  pixman_image_t* source_ = nullptr;
  pixman_image_t* target_ = nullptr;
};

// pixman's NEAREST OVER (1:1), BILINEAR OVER (reduced as the LINEAR cases) and ADD of the same picture.
void BM_Pixman(benchmark::State& state, pixman_filter_t filter, double scale, pixman_op_t op) {
  PixmanScene p;
  p.Filter(filter, scale);
  for (auto _ : state) p.Composite(op);
  SetPixels(state);
}
BENCHMARK_CAPTURE(BM_Pixman, NearestOver, PIXMAN_FILTER_NEAREST, 1.0, PIXMAN_OP_OVER)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, BilinearOver, PIXMAN_FILTER_BILINEAR, double(kLinearScale), PIXMAN_OP_OVER)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, Add, PIXMAN_FILTER_NEAREST, 1.0, PIXMAN_OP_ADD)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : Cases())
    benchmark::RegisterBenchmark((std::string("BM_Device") + c.name).c_str(),
                                 [&c](benchmark::State& state) { RunCase(state, c); })
        ->ArgName("bands")
        ->Arg(1)
        ->Arg(0)
        ->UseRealTime()  // the workers' time is not the calling thread's
        ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
