// Blending an 800 x 600 sprite with antialiased edges (mostly opaque and transparent pixels) onto an
// X8R8G8B8 surface: the system's blend (per-pixel path from A8R8G8B8, and the same-format fast kernel from an
// X8R8G8B8 sprite with an alpha plane) beside memcpy of the same bytes and pixman's OVER composite.
#include "base/util/utility.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics2d/blit/blit.h"
#include "graphics2d/surface/dib.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
using VaduZiriZOV4er::Base::CCPUID;

constexpr int kWidth = 800, kHeight = 600;

// Coverage of the sprite: two overlapping discs and a ring, with a soft 2-pixel edge.
std::uint8_t Coverage(int x, int y) {
  auto disc = [](double px, double py, double cx, double cy, double r) {
    const double d = std::hypot(px - cx, py - cy);
    return std::clamp((r - d) / 2.0 + 0.5, 0.0, 1.0);
  };
  const double px = x + 0.5, py = y + 0.5;
  double c = std::max(disc(px, py, 300, 300, 250), disc(px, py, 560, 330, 180));
  c = std::max(c, disc(px, py, 700, 80, 60) * (1.0 - disc(px, py, 700, 80, 30)));
  return std::uint8_t(std::lround(c * 255));
}

std::uint32_t Colour(int x, int y) { return 0x00000000u | (x * 255 / kWidth) << 16 | (y * 255 / kHeight) << 8 | 0x60; }

struct Pictures {
  G2D::CDIB argb;     // A8R8G8B8 sprite, alpha in the pixels
  G2D::CDIB planed;   // X8R8G8B8 sprite with a separate alpha plane
  G2D::CDIB dst;      // X8R8G8B8 destination
  std::vector<std::uint32_t> background;
  std::vector<std::uint32_t> premultiplied;  // the sprite for pixman
  Pictures() {
    G2D::BuildBlendTables();
    argb.Create(kWidth, kHeight, false, false, G2D::Fmt::A8R8G8B8, false);
    planed.Create(kWidth, kHeight, true, false, G2D::Fmt::X8R8G8B8, false);
    dst.Create(kWidth, kHeight, false, false, G2D::Fmt::X8R8G8B8, false);
    background.resize(std::size_t(kWidth) * kHeight);
    premultiplied.resize(background.size());
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t a = Coverage(x, y);
        const std::uint32_t c = Colour(x, y);
        const std::uint32_t px = std::uint32_t(a) << 24 | c;
        std::memcpy(argb.GetBits() + y * argb.GetPitch() + x * 4, &px, 4);
        std::memcpy(planed.GetBits() + y * planed.GetPitch() + x * 4, &c, 4);
        planed.GetAlphaBits()[y * planed.GetAlphaPitch() + x] = a;
        auto pm = [a](std::uint32_t ch) { return (ch * a + 127) / 255; };
        premultiplied[y * kWidth + x] = std::uint32_t(a) << 24 | pm(c >> 16 & 0xFF) << 16 | pm(c >> 8 & 0xFF) << 8 |
                                        pm(c & 0xFF);
        background[y * kWidth + x] = 0x00203040u + std::uint32_t((x ^ y) & 0x1F);
      }
  }
  void ResetDestination() { std::memcpy(dst.GetBits(), background.data(), background.size() * 4); }
};

Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

constexpr std::int64_t kBytes = std::int64_t(kWidth) * kHeight * 4;

// Each iteration starts from the same background, outside the timing, so that no blend sees its own result.
template <class Body>
void Run(benchmark::State& state, Body body) {
  Pictures& p = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    p.ResetDestination();
    state.ResumeTiming();
    body(p);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Memcpy(benchmark::State& state) {
  Run(state, [](Pictures& p) { std::memcpy(p.dst.GetBits(), p.argb.GetBits(), std::size_t(kBytes)); });
}

void BM_PixmanOver(benchmark::State& state) {
  Pictures& p = Shared();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                 reinterpret_cast<std::uint32_t*>(p.premultiplied.data()), kWidth * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                                 reinterpret_cast<std::uint32_t*>(p.dst.GetBits()), p.dst.GetPitch());
  Run(state, [&](Pictures&) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  });
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void BM_BlendFromA8R8G8B8(benchmark::State& state) {
  Run(state, [](Pictures& p) { G2D::BlendBlit(&p.dst, &p.argb, 255, 0, 0); });
}

// The X8R8G8B8 sprite with its plane: the fast kernel with the processor's flags (1), its form without
// prefetches (2), or the per-pixel path (0).
void BM_BlendFromPlane(benchmark::State& state) {
  CCPUID* cpu = CCPUID::GetInstance();
  const std::uint32_t saved = cpu->GetFlags();
  if (state.range(0) == 0) cpu->SetFlagsForTest(0);
  if (state.range(0) == 2) cpu->SetFlagsForTest(CCPUID::kMMX);
  Run(state, [](Pictures& p) { G2D::BlendBlit(&p.dst, &p.planed, 255, 0, 0); });
  cpu->SetFlagsForTest(saved);
}

BENCHMARK(BM_Memcpy)->Name("memcpy_800x600")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanOver)->Name("pixman_over_800x600")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendFromA8R8G8B8)->Name("blend_a8r8g8b8_to_x8r8g8b8")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendFromPlane)->Name("blend_x8r8g8b8_plane_fast_kernel")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendFromPlane)->Name("blend_x8r8g8b8_plane_fast_kernel_mmx_only")->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendFromPlane)->Name("blend_x8r8g8b8_plane_per_pixel")->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
