// The row workers allocate nothing per draw. The game's allocator serialises every allocation on one lock, so a
// heap allocation in each band of each kept draw queued all the workers on it, and a frame of a few hundred small
// draws took several times longer on eight workers than on one. This program counts the allocations made on
// threads other than the drawing one (its own operator new, which is why it is a program of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "platform/d3d8/row_pool.h"
#include "platform/d3d8_test_support.h"

namespace {

std::atomic<bool> g_counting{false};
thread_local bool t_drawingThread = false;
// Allocations of each thread other than the drawing one while counting, one slot a thread (a thread takes its
// slot at its first counted allocation). Counted per thread, so that a worker the system first gives a band only
// while counting (a loaded machine may leave one asleep through every earlier frame) adds only its own first
// growth and not a share of everyone's.
constexpr int kThreadSlots = 64;
std::atomic<long> g_threadAllocations[kThreadSlots];
std::atomic<int> g_threadsSeen{0};
std::atomic<long> g_unslottedAllocations{0};
thread_local int t_slot = -1;

void* Counted(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed) && !t_drawingThread) {
    if (t_slot < 0) t_slot = g_threadsSeen.fetch_add(1);
    if (t_slot < kThreadSlots) ++g_threadAllocations[t_slot];
    else ++g_unslottedAllocations;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace hooks = platform::d3d8::testing;

constexpr UINT kW = 640, kH = 480;

class BandAllocations : public d3d8_test::D3d8Device {
 protected:
  void SetUp() override {
    D3d8Device::SetUp();
    hooks::SetMachineLoadFollowed(false);  // keeps draws for the workers as on a quiet machine
  }
  void TearDown() override {
    hooks::SetMachineLoadFollowed(true);
    hooks::SetFrameRecording(true);
    D3d8Device::TearDown();
  }
};

// A menu-like frame: a full-screen picture, then a few hundred small blended quads (thumbnails, glyphs), kept by
// the device and drawn band by band on the workers; the fixed-function quads go in pairs of triangles (the
// texel-for-pixel runs a pair holds) and in lists of many quads (the planned stretch lists).
TEST_F(BandAllocations, KeptDrawsAllocateNothingOnTheRowWorkers) {
  if (platform::d3d8::RowWorkers() < 2) GTEST_SKIP() << "one row worker: nothing is drawn on another thread";
  Create(kW, kH, D3DFMT_X8R8G8B8);
  hooks::SetFrameRecording(false);  // drawn at once, not only where a frame differs from the one before
  t_drawingThread = true;
  std::mt19937 random(3);
  IDirect3DTexture8* picture =
      MakeTexture(256, 256, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [&](UINT x, UINT y) { return 0xFF000000u | (x * 977 + y * 131); });
  IDirect3DTexture8* glyphs =
      MakeTexture(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [&](UINT x, UINT y) { return (x ^ y) << 26 | 0xFFFFFFu; });
  auto frame = [&] {
    std::mt19937 place(5);
    auto at = [&](int range) { return static_cast<float>(static_cast<int>(place() % static_cast<unsigned>(range))); };
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->BeginScene();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 0, 0);
    device_->SetTexture(0, picture);
    TextureStage(D3DTEXF_LINEAR);
    Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
    EXPECT_EQ(DrawQuad(d3d8_test::Quad(-0.5f, -0.5f, kW - 0.5f, kH - 0.5f, 0, 0, 1, 1)), D3D_OK);
    device_->SetTexture(0, glyphs);
    TextureStage(D3DTEXF_POINT);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    std::vector<d3d8_test::TexturedVertex> list;
    for (int i = 0; i < 300; ++i) {
      const float x = at(kW) - 0.5f, y = at(kH) - 0.5f;
      const auto q = d3d8_test::Quad(x, y, x + 64, y + 64, 0, 0, 1, 1);
      if (i % 2 == 0) {
        EXPECT_EQ(DrawQuad(q), D3D_OK);
      } else {
        for (int k : {0, 1, 2, 2, 1, 3}) list.push_back(q[k]);
      }
    }
    device_->SetVertexShader(d3d8_test::kTexturedFvf);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(list.size() / 3), list.data(),
                                       sizeof list[0]),
              D3D_OK);
    device_->EndScene();
  };
  // The first frames grow each thread's own scratch lists; after that a frame allocates nothing off the drawing
  // thread. A worker first given bands late (a loaded machine may leave one asleep through every earlier frame)
  // still grows its lists then, each by doubling, hence an allowance a thread of a few dozen growths; allocating
  // per band of each draw, as before, makes hundreds a frame on every worker, thousands over the eight frames.
  for (int i = 0; i < 4; ++i) frame();
  g_counting = true;
  for (int i = 0; i < 8; ++i) frame();
  g_counting = false;
  t_drawingThread = false;
  const int threads = g_threadsSeen.load();
  EXPECT_LT(threads, platform::d3d8::RowWorkers()) << "threads other than the pool's workers allocated";
  EXPECT_EQ(g_unslottedAllocations.load(), 0);
  for (int t = 0; t < std::min(threads, kThreadSlots); ++t)
    EXPECT_LE(g_threadAllocations[t].load(), 64L) << "allocations of worker thread " << t << " off the drawing thread";
  picture->Release();
  glyphs->Release();
}

}  // namespace
