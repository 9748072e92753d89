// The back buffer's recorded frames: a frame like the one before it is not drawn again, and whatever changes
// (a texel, a state, a vertex, a texture's life) shows exactly in the next present, in the back buffer and in
// the window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "d3d8_test_support.h"
#include "platform/d3d8/row_pool.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"
#include "platform/win32/window.h"

namespace {

using d3d8_test::D3d8Device;
namespace hooks = platform::d3d8::testing;

DWORD Pattern(UINT x, UINT y) { return 0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | ((x ^ y) * 16 & 0xFF); }
DWORD Mark(UINT x, UINT y) { return (x + y) % 3 == 0 ? 0x80FF4000u : 0xFF20C0F0u; }

// A still screen: a stretched picture, a blended mark, a render-target texture and what the case changes.
struct Scene {
  IDirect3DTexture8* picture = nullptr;
  IDirect3DTexture8* mark = nullptr;
  IDirect3DTexture8* drawn = nullptr;  // a render target texture
  float markX = 20;
  DWORD clear = 0xFF102030;
  DWORD destBlend = D3DBLEND_INVSRCALPHA;
  DWORD filter = D3DTEXF_LINEAR;
  bool extraDraw = false;
};

class RecordedFrames : public D3d8Device {
 protected:
  void SetUp() override {
    D3d8Device::SetUp();
    hooks::SetFrameRecording(true);
  }
  void TearDown() override {
    hooks::SetFrameRecording(true);
    D3d8Device::TearDown();
  }

  void Make(Scene& s) {
    s.picture = MakeTexture(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, Pattern);
    s.mark = MakeTexture(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, Mark);
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &s.drawn),
              D3D_OK);
    DrawInto(s.drawn, 0xFF40FF40, nullptr);
  }
  static void Free(Scene& s) {
    for (IDirect3DTexture8* t : {s.picture, s.mark, s.drawn})
      if (t) t->Release();
  }
  // Clears a rectangle of a render target texture (the whole of it when null).
  void DrawInto(IDirect3DTexture8* texture, DWORD colour, const D3DRECT* rect) {
    IDirect3DSurface8 *level = nullptr, *back = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device_->GetRenderTarget(&back), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
    device_->Clear(rect ? 1 : 0, rect, D3DCLEAR_TARGET, colour, 0, 0);
    ASSERT_EQ(device_->SetRenderTarget(back, nullptr), D3D_OK);
    level->Release();
    back->Release();
  }
  void DrawMark(const Scene& s, float x, float y) {
    device_->SetTexture(0, s.mark);
    DrawQuad(d3d8_test::Quad(x - 0.5f, y - 0.5f, x + 7.5f, y + 7.5f, 0, 0, 1, 1));
  }
  void Draw(const Scene& s) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, s.clear, 0, 0);
    device_->BeginScene();
    TextureStage(s.filter);
    Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
    device_->SetTexture(0, s.picture);
    DrawQuad(d3d8_test::Quad(-0.5f, -0.5f, 63.5f, 55.5f, 0, 0, 1, 1));
    Blend(D3DBLEND_SRCALPHA, s.destBlend);
    DrawMark(s, s.markX, 40);
    device_->SetTexture(0, s.drawn);
    DrawQuad(d3d8_test::Quad(3.5f, 9.5f, 19.5f, 25.5f, 0, 0, 1, 1, 0xC0FFFFFF));
    device_->SetTexture(0, nullptr);
    if (s.extraDraw) DrawColourQuad(30, 2, 50, 6, 0x80FF00FF);
    device_->EndScene();
  }
  // The picture of the scene drawn directly, without the record.
  std::vector<DWORD> Reference(const Scene& s) {
    hooks::SetFrameRecording(false);
    Draw(s);
    std::vector<DWORD> pixels = Target();
    hooks::SetFrameRecording(true);
    return pixels;
  }
  // A 64 x 64 window and the device made again to present into it; `sdlWindow` stays null (and no window is left)
  // when there is no video driver.
  void OpenWindowDevice(const char* title, HWND* window, SDL_Window** sdlWindow) {
    *window = d3d8_test::PlainWindow(title, 64, 64);
    ASSERT_NE(*window, nullptr);
    *sdlWindow = platform::sdl::GetSdlWindow(*window);
    if (!*sdlWindow) {
      DestroyWindow(*window);
      return;
    }
    D3DPRESENT_PARAMETERS pp{};
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    device_->Release();
    device_ = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, *window, 0x44, &pp, &device_), D3D_OK);
  }
  // What the 64 x 64 window shows, opaque.
  static std::vector<DWORD> Shown(SDL_Window* sdlWindow) {
    std::vector<DWORD> pixels(64 * 64);
    SDL_Renderer* renderer = SDL_GetRenderer(sdlWindow);
    EXPECT_TRUE(renderer && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 64 * 4) == 0);
    for (DWORD& p : pixels) p |= 0xFF000000u;
    return pixels;
  }
  // Presents rows 20-35 of the back buffer (not the mark's) through `present`: the window then shows them and
  // keeps the rest of the frame it showed before.
  void CheckPartShown(SDL_Window* sdlWindow, const std::function<void(const RECT*)>& present) {
    const std::vector<DWORD> before = Shown(sdlWindow);
    const RECT part{0, 20, 64, 36};
    present(&part);
    const std::vector<DWORD> now = Target(), seen = Shown(sdlWindow);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(seen[y * 64 + x], (y >= 20 && y < 36 ? now : before)[y * 64 + x]) << x << "," << y;
  }
  std::uint32_t PresentRows() {
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    return hooks::RowsDrawnAtLastPresent(device_);
  }
};

TEST_F(RecordedFrames, AChangeAfterStillFramesShowsExactlyInTheNextPresent) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    bool local;  // only a few rows need drawing again
  };
  const Case cases[] = {
      {"one texel of the mark", [this](Scene& s) {
         D3DLOCKED_RECT lr;
         ASSERT_EQ(s.mark->LockRect(0, &lr, nullptr, 0), D3D_OK);
         static_cast<DWORD*>(lr.pBits)[3 * lr.Pitch / 4 + 4] = 0xFFFFFFFFu;
         ASSERT_EQ(s.mark->UnlockRect(0), D3D_OK);
       }, true},
      {"the mark moved by a pixel", [](Scene& s) { s.markX += 1; }, true},
      {"a blend state", [](Scene& s) { s.destBlend = D3DBLEND_ONE; }, false},
      {"a stage state", [](Scene& s) { s.filter = D3DTEXF_POINT; }, false},
      {"the clear colour", [](Scene& s) { s.clear = 0xFF302010; }, false},
      {"a draw more", [](Scene& s) { s.extraDraw = true; }, false},
      {"the render target texture drawn into", [this](Scene& s) {
         const D3DRECT r{2, 2, 6, 5};
         DrawInto(s.drawn, 0xFFFF0000, &r);
       }, true},
      {"a copy into the mark", [this](Scene& s) {
         IDirect3DSurface8 *image = nullptr, *level = nullptr;
         ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &image), D3D_OK);
         Fill(image, [](UINT x, UINT y) { return x == 2 && y == 6 ? 0xFF000000u : Mark(x, y); });
         ASSERT_EQ(s.mark->GetSurfaceLevel(0, &level), D3D_OK);
         ASSERT_EQ(device_->CopyRects(image, nullptr, 0, level, nullptr), D3D_OK);
         level->Release();
         image->Release();
       }, true},
      {"the mark released and made again", [this](Scene& s) {
         s.mark->Release();
         s.mark = MakeTexture(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                [](UINT x, UINT y) { return x == 5 && y == 1 ? 0xFFFFFF00u : Mark(x, y); });
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    Make(s);
    Draw(s);
    EXPECT_EQ(PresentRows(), height_);  // nothing to compare with: drawn whole
    const std::vector<DWORD> still = Target();
    for (int i = 0; i < 3; ++i) {
      Draw(s);
      EXPECT_EQ(PresentRows(), 0u);
    }
    EXPECT_EQ(Target(), still);
    c.change(s);
    Draw(s);
    const std::uint32_t rows = PresentRows();
    const std::vector<DWORD> shown = Target();
    const std::vector<DWORD> want = Reference(s);
    EXPECT_NE(want, still) << "the change shows";
    EXPECT_EQ(shown, want);
    EXPECT_GT(rows, 0u);
    if (c.local) {
      EXPECT_LE(rows, 24u);
    }
    Free(s);
  }
}

// A talk screen waiting for a click: full-width layers stand still and only a small mark turns, so each paced frame
// draws again a few rows across the whole width. That redraw is split into bands when it is large enough, but it
// is small beside a worker's wake-up: it wakes no sleeping row worker, and the picture is the one drawn directly.
TEST_F(RecordedFrames, AStillScreensSmallChangeWakesNoSleepingWorker) {
  const int helpers = platform::d3d8::RowWorkers() - 1;
  if (helpers < 1) GTEST_SKIP() << "no row workers besides the calling thread";
  Create(1280, 720, D3DFMT_X8R8G8B8);
  Scene s;
  Make(s);
  // Three layers: the redraw's work is past the threshold of a split into bands, below kMinWakeWork.
  constexpr int kLayers = 3;
  const auto draw = [&](float markX) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, s.clear, 0, 0);
    device_->BeginScene();
    TextureStage(D3DTEXF_LINEAR);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device_->SetTexture(0, s.picture);
    for (int i = 0; i < kLayers; ++i)
      DrawQuad(d3d8_test::Quad(-0.5f, -0.5f, 1279.5f, 719.5f, 0, 0, 1, 1, 0x80FFFFFF));
    device_->SetTexture(0, s.mark);
    DrawQuad(d3d8_test::Quad(markX - 0.5f, 649.5f, markX + 31.5f, 681.5f, 0, 0, 1, 1));
    device_->SetTexture(0, nullptr);
    device_->EndScene();
  };
  // Paced frames: the workers wait awake a while after a job, then sleep (the bound only ends a hang).
  const auto allAsleep = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (hooks::RowWorkersAsleep() < helpers && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return hooks::RowWorkersAsleep() == helpers;
  };
  draw(1000);
  EXPECT_EQ(PresentRows(), 720u);
  for (int frame = 1; frame <= 5; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(allAsleep());
    const std::uint64_t woken = hooks::RowWorkersWoken();
    draw(1000.0f + static_cast<float>(frame));
    const std::uint32_t rows = PresentRows();
    EXPECT_GT(rows, 0u);
    EXPECT_LE(rows, 40u);
    EXPECT_EQ(hooks::RowWorkersWoken(), woken);
  }
  const std::vector<DWORD> shown = Target();
  hooks::SetFrameRecording(false);
  draw(1005);
  hooks::SetFrameRecording(true);
  EXPECT_EQ(shown, Target());
  Free(s);
}

TEST_F(RecordedFrames, ReadsAndChangesWithinAFrameSeeTheDrawsBeforeThem) {
  Scene s;
  Make(s);
  auto frame = [&](bool record) {
    hooks::SetFrameRecording(record);
    // Read within the frame: what is drawn so far.
    s.markX = 30;
    Draw(s);
    std::vector<DWORD> seen = Target();
    DrawMark(s, 10, 2);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    s.markX = 20;
    IDirect3DTexture8* passing = MakeTexture(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, Pattern);
    Draw(s);
    // The mark changed between two draws of one frame: the first keeps the old texels.
    auto flip = [&] {
      D3DLOCKED_RECT lr;
      EXPECT_EQ(s.mark->LockRect(0, &lr, nullptr, 0), D3D_OK);
      static_cast<DWORD*>(lr.pBits)[0] ^= 0x00FFFFFFu;
      EXPECT_EQ(s.mark->UnlockRect(0), D3D_OK);
    };
    // A texture a draw read is released within the frame (made before the frame: its making copies into it).
    device_->SetTexture(0, passing);
    DrawQuad(d3d8_test::Quad(49.5f, 9.5f, 53.5f, 13.5f, 0, 0, 1, 1));
    device_->SetTexture(0, nullptr);
    passing->Release();
    flip();
    DrawMark(s, 40, 50);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const std::vector<DWORD> presented = Target();
    seen.insert(seen.end(), presented.begin(), presented.end());
    flip();
    hooks::SetFrameRecording(true);
    return seen;
  };
  // Still frames first, so that the frame compares with one before it.
  for (int i = 0; i < 2; ++i) {
    Draw(s);
    PresentRows();
  }
  const std::vector<DWORD> recorded = frame(true);
  Draw(s);
  EXPECT_EQ(PresentRows(), height_) << "the frame after one drawn whole within is drawn whole";
  Draw(s);
  EXPECT_EQ(PresentRows(), 0u);
  const std::vector<DWORD> direct = frame(false);
  ASSERT_EQ(recorded.size(), direct.size());
  for (std::size_t i = 0; i < recorded.size(); ++i) ASSERT_EQ(recorded[i], direct[i]) << i;
  Free(s);
}

// What the window shows equals the back buffer after every present: moving mark, still stretches, and a present of
// part of the back buffer between them.
TEST_F(RecordedFrames, TheWindowShowsEveryPresentedFrame) {
  HWND window = nullptr;
  SDL_Window* sdlWindow = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWindowDevice("record", &window, &sdlWindow));
  if (!sdlWindow) GTEST_SKIP() << "no video driver";
  auto shown = [&] { return Shown(sdlWindow); };
  Scene s;
  Make(s);
  const float marks[] = {20, 20, 23, 23, 23, 23, 30, 30, 31, 31};
  for (int f = 0; f < 10; ++f) {
    SCOPED_TRACE(f);
    s.markX = marks[f];
    Draw(s);
    if (f == 6) {
      // Only part of the back buffer: the window keeps the rest of the frame before.
      ASSERT_NO_FATAL_FAILURE(CheckPartShown(sdlWindow, [&](const RECT* part) {
        ASSERT_EQ(device_->Present(part, part, nullptr, nullptr), D3D_OK);
      }));
      continue;
    }
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(shown(), Target());
  }
  Free(s);
  device_->Release();
  device_ = nullptr;
  DestroyWindow(window);
}

// Presented from another thread (the game presents on its game thread), the frames reach the window at the video
// thread's pump: what it shows then equals the back buffer, also when only the mark's rows changed and after a
// present of part of the back buffer; a frame that changes nothing copies nothing and wakes the video thread for
// nothing, and an uncovered window is shown again whole.
TEST_F(RecordedFrames, FramesPresentedFromAnotherThreadShowAtThePump) {
  HWND window = nullptr;
  SDL_Window* sdlWindow = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWindowDevice("record elsewhere", &window, &sdlWindow));
  if (!sdlWindow) GTEST_SKIP() << "no video driver";
  auto shown = [&] { return Shown(sdlWindow); };
  auto presentElsewhere = [&](const RECT* part) {
    std::thread([&] { EXPECT_EQ(device_->Present(part, part, nullptr, nullptr), D3D_OK); }).join();
  };
  auto wakes = [] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT); };
  platform::sdl::PumpEvents();
  Scene s;
  Make(s);
  const float marks[] = {20, 20, 23, 23, 23, 30, 30, 31, 31, 12};
  for (int f = 0; f < 10; ++f) {
    SCOPED_TRACE(f);
    s.markX = marks[f];
    Draw(s);
    if (f == 5) {
      // Only part of the back buffer: the window keeps the rest of the frame before.
      ASSERT_NO_FATAL_FAILURE(CheckPartShown(sdlWindow, [&](const RECT* part) {
        presentElsewhere(part);
        platform::sdl::PumpEvents();
      }));
    }
    presentElsewhere(nullptr);
    const bool still = f > 0 && marks[f] == marks[f - 1];
    EXPECT_EQ(wakes() > 0, !still);
    platform::sdl::PumpEvents();
    EXPECT_EQ(shown(), Target());
  }
  // Uncovered: shown again from the kept picture.
  SDL_Renderer* renderer = SDL_GetRenderer(sdlWindow);
  SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
  SDL_RenderClear(renderer);
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  exposed.window.windowID = SDL_GetWindowID(sdlWindow);
  SDL_PushEvent(&exposed);
  platform::sdl::PumpEvents();
  EXPECT_EQ(shown(), Target());
  Free(s);
  device_->Release();
  device_ = nullptr;
  DestroyWindow(window);
}

}  // namespace
