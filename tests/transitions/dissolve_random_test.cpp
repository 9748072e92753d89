// The random-block dissolve with its block copy, and the row and column noise smears with the column pixel
// blend. The kernels' generators are reseeded and compared with a reference Mersenne Twister pass.
#include "dissolve_test_util.h"

#include "transitions/dissolve/dissolve_random.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

using namespace dissolve_test;
using G2D::DissolveRandomEffect;

// MT19937 as its 1998 reference code seeds and draws.
class ReferenceMt {
 public:
  explicit ReferenceMt(std::uint32_t seed) {
    for (int i = 0; i < 624; ++i) {
      mt_[i] = seed & 0xFFFF0000u;
      seed = 69069u * seed + 1u;
      mt_[i] |= (seed & 0xFFFF0000u) >> 16;
      seed = 69069u * seed + 1u;
    }
  }
  std::uint32_t Next() {
    if (index_ >= 624) {
      for (int k = 0; k < 624; ++k) {
        const std::uint32_t y = (mt_[k] & 0x80000000u) | (mt_[(k + 1) % 624] & 0x7FFFFFFFu);
        mt_[k] = mt_[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
      }
      index_ = 0;
    }
    std::uint32_t y = mt_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
  }
  std::uint32_t Random(std::uint32_t n) { return n == 0 ? 0 : Next() % n; }

 private:
  std::uint32_t mt_[624];
  int index_ = 624;
};

constexpr std::uint32_t kSeed = 20261214;

void Reseed(DissolveRandomEffect effect, int dstFormat, int srcFormat, std::uint32_t seed = kSeed) {
  G2D::GetDissolveRandom(effect, dstFormat, srcFormat)->SetSeed(seed);
}
// The next number of a kernel's generator, to see how far a call advanced it.
std::uint32_t NextOf(DissolveRandomEffect effect, int dstFormat, int srcFormat) {
  return G2D::GetDissolveRandom(effect, dstFormat, srcFormat)->GenRand();
}

// A surface over an exactly sized pixel buffer inside a guard band: reads outside the pixels reach memory the
// sanitizer watches, writes into the band stay visible.
class GuardedSurface : public G2D::ISurface {
 public:
  static constexpr int kGuard = 3;
  GuardedSurface(int w, int h, int format) : w_(w), h_(h), format_(format), bpp_(G2D::FormatBytes(format)) {
    const std::size_t pitch = std::size_t(w + 2 * kGuard) * bpp_;
    buffer_.assign(pitch * (h + 2 * kGuard), 0xAB);
    pitch_ = int(pitch);
  }
  void Release() override {}
  bool IsCreated() override { return true; }
  bool IsColorKeyEnabled() override { return false; }
  bool HasAlphaPlane() override { return false; }
  SIZE* GetSize(SIZE* out) override {
    out->cx = w_, out->cy = h_;
    return out;
  }
  int GetFormat() override { return format_; }
  HBITMAP GetBitmap() override { return nullptr; }
  int GetType() override { return 0; }
  HDC GetDC() override { return nullptr; }
  void ReleaseDC() override {}
  bool Lock() override { return true; }
  void Unlock() override {}
  std::uint8_t* GetBits() override { return buffer_.data() + std::size_t(kGuard) * pitch_ + kGuard * bpp_; }
  std::uint8_t* GetAlphaBits() override { return nullptr; }
  int GetPitch() override { return pitch_; }
  int GetAlphaPitch() override { return 0; }
  bool Restore() override { return true; }

  std::uint8_t* At(int x, int y) { return GetBits() + std::ptrdiff_t(y) * pitch_ + std::ptrdiff_t(x) * bpp_; }
  bool Changed(int x, int y) {
    for (int i = 0; i < bpp_; ++i)
      if (At(x, y)[i] != 0xAB) return true;
    return false;
  }

 private:
  int w_, h_, format_, bpp_, pitch_ = 0;
  std::vector<std::uint8_t> buffer_;
};

// A source whose pixels sit in an exactly sized heap block (pitch = width x bytes), so that any read outside
// the surface is a sanitizer error.
class ExactSource : public GuardedSurface {
 public:
  ExactSource(int w, int h, int format)
      : GuardedSurface(w, h, format), bits_(new std::uint8_t[std::size_t(w) * h * G2D::FormatBytes(format)]),
        pitch_(w * G2D::FormatBytes(format)) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint32_t v = std::uint32_t(x * 16 + y + 1) * 0x010203u;
        std::memcpy(bits_.get() + y * pitch_ + x * G2D::FormatBytes(format), &v, G2D::FormatBytes(format));
      }
  }
  std::uint8_t* GetBits() override { return bits_.get(); }
  int GetPitch() override { return pitch_; }
  std::uint32_t RawAt(int x, int y) { return Raw(bits_.get() + y * pitch_ + x * G2D::FormatBytes(GetFormat()), GetFormat()); }

 private:
  std::unique_ptr<std::uint8_t[]> bits_;
  int pitch_;
};

// ---- block copy ----

TEST(RandomBlockCopy, WritesTheBlockThroughTheModeAndRestoresTheRows) {
  struct Case {
    const char* name;
    int dstFormat, srcFormat, dstColumn, srcColumn, width, height, mode;
    int written;  // pixels changed, all in the block's columns and rows
  } cases[] = {
      {"zero width", Fmt::R8G8B8, Fmt::R8G8B8, 0, 0, 0, 4, -1, 0},
      {"negative height", Fmt::R8G8B8, Fmt::R8G8B8, 0, 0, 4, -1, -1, 0},
      {"mode 5", Fmt::R8G8B8, Fmt::R8G8B8, 0, 0, 4, 4, 5, 0},
      {"3 x 2 block", Fmt::R8G8B8, Fmt::R8G8B8, 1, 1, 3, 2, -1, 6},
      {"4 x 4 at column 4", Fmt::A8R8G8B8, Fmt::R3G3B2, 4, 4, 4, 4, -1, 16},
      {"R8G8B8 from R5G6B5", Fmt::R8G8B8, Fmt::R5G6B5, 2, 1, 3, 3, -1, 9},
      {"R5G6B5 from X8R8G8B8", Fmt::R5G6B5, Fmt::X8R8G8B8, 1, 2, 2, 2, -1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface dst(10, 6, c.dstFormat), src(12, 6, c.srcFormat);  // pitches differ
    FillSurface(dst, 5);
    FillSurface(src, 7);
    const Snapshot before = Take(dst);
    G2D::BlendBlitInfo info = ContextOf(dst, src);
    info.SeekDst<0>(0, 1);
    info.dstRow = dst.At(0, 1);
    info.srcRow = src.At(0, 2);
    if (c.mode >= 0) info.mode = c.mode;
    const G2D::BlendBlitInfo kept = info;
    using BlockFn = void (*)(G2D::BlendBlitInfo&, int, int, std::uint8_t, int, int);
    static constexpr BlockFn kBlocks[100] = {
#define BLOCK_ENTRY(D, S) &G2D::DissolveBit3Block_##D##_From_##S,
        ORVANE_G2D_FORMAT_PAIRS(BLOCK_ENTRY)
#undef BLOCK_ENTRY
    };
    kBlocks[G2D::FormatIndex(c.dstFormat) * 10 + G2D::FormatIndex(c.srcFormat)](info, c.dstColumn, c.srcColumn, 255,
                                                                                  c.width, c.height);
    EXPECT_EQ(info.dstRow, kept.dstRow);
    EXPECT_EQ(info.srcRow, kept.srcRow);
    EXPECT_EQ(info.dstAlphaRow, kept.dstAlphaRow);
    EXPECT_EQ(info.srcAlphaRow, kept.srcAlphaRow);
    // Every pixel of the block is the source pixel at the same offset converted; nothing else changed.
    Surface want(10, 6, c.dstFormat);
    Restore(want, before);
    for (int r = 0; c.written > 0 && r < c.height; ++r)
      for (int k = 0; k < c.width; ++k) {
        G2D::Bgra color;
        G2D::UnpackPixel(c.srcFormat, src.At(c.srcColumn + k, 2 + r), &color);
        color.a = 255;
        G2D::PackPixel(c.dstFormat, want.At(c.dstColumn + k, 1 + r), color);
      }
    int changed = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) changed += dst.RawAt(x, y) != want.RawAt(x, y) ? 1 : 0;
    EXPECT_EQ(changed, 0);
    int written = 0;
    Surface old(10, 6, c.dstFormat);
    Restore(old, before);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) written += dst.RawAt(x, y) != old.RawAt(x, y) ? 1 : 0;
    EXPECT_EQ(written, c.written);
  }
}

TEST(RandomBlockCopy, AlphaPlanesStepOneBytePerPixel) {
  // DstAlpha onto an A8R8G8B8 destination at column 1: plane bytes 1..3 of the row, not 4 x the column.
  Surface dst(6, 2, Fmt::A8R8G8B8, true), src(6, 2, Fmt::R8G8B8, true);
  dst.FillPlane(0);
  src.FillRaw(0x204060);
  src.FillPlane(200);
  G2D::BlendBlitInfo info = ContextOf(dst, src);
  G2D::DissolveBit3Block_A8R8G8B8_From_R8G8B8(info, 1, 1, 255, 3, 1);
  EXPECT_EQ(info.mode, G2D::BlendBlitMode::BothAlpha);
  const std::uint8_t want[6] = {0, 200, 200, 200, 0, 0};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.PlaneAt(x, 0), want[x]) << x;
  EXPECT_EQ(dst.PlaneAt(1, 1), 0);
}

// ---- random-block dissolve ----

struct Block {
  int x, y, w, h;
};
// The blocks of a clipped rectangle in draw order.
std::vector<Block> BlocksOf(int w, int h) {
  std::vector<Block> out;
  for (int y = 0; y < h; y += 4)
    for (int x = 0; x < w; x += 4) out.push_back({x, y, std::min(4, w - x), std::min(4, h - y)});
  return out;
}

TEST(RandomBlockDissolve, BlocksMatchAReferencePass) {
  struct Case {
    int srcW, srcH, x, progress;
    int width, height;  // clipped size
    int draws;
    int dstW = 10, dstH = 6;
  } cases[] = {
      {10, 6, 0, 512, 10, 6, 6}, {3, 3, 0, 300, 3, 3, 1}, {8, 5, 0, 700, 8, 5, 4},
      {12, 6, -2, 600, 10, 6, 6},  // clipped at the left: the grid starts at source column 2
      {10, 6, 0, 1023, 10, 6, 6},  {10, 6, 0, 5000, 10, 6, 6},
      {333, 250, -6, 600, 327, 250, 0, 330, 250},  // large enough for bands of rows drawn at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " at " + std::to_string(c.x) +
                 " progress " + std::to_string(c.progress));
    Surface src(c.srcW, c.srcH, Fmt::R5G6B5), dst(c.dstW, c.dstH, Fmt::R5G6B5);
    FillSurface(src, 17);
    Reseed(DissolveRandomEffect::kBlocks, Fmt::R5G6B5, Fmt::R5G6B5);
    ASSERT_TRUE(G2D::DissolveBit3(&src, &dst, false, c.progress, c.x, 0));
    ReferenceMt ref(kSeed);
    Surface want(c.dstW, c.dstH, Fmt::R5G6B5);
    const int x0 = std::max(c.x, 0), srcLeft = x0 - c.x;
    int copied = 0;
    for (const Block& b : BlocksOf(c.width, c.height)) {
      if (int(ref.Next() & 0x3FF) > std::min(c.progress, 1024)) continue;
      ++copied;
      for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) want.SetRawAt(x0 + x, y, src.RawAt(srcLeft + x, y));
    }
    EXPECT_TRUE(Take(dst) == Take(want));
    if (c.progress >= 1023) {
      EXPECT_EQ(copied, int(BlocksOf(c.width, c.height).size()));
    }
    // Exactly one number per block was drawn.
    EXPECT_EQ(NextOf(DissolveRandomEffect::kBlocks, Fmt::R5G6B5, Fmt::R5G6B5), ref.Next());
  }
}

// Each random effect with a call that draws and the calls that return early.
struct RandomEffect {
  const char* name;
  DissolveRandomEffect effect;
  G2D::DissolveKernelFn r8FromR8;
  bool (*whole)(G2D::ISurface*, G2D::ISurface*, bool, int, int, int);
};
const RandomEffect kRandomEffects[] = {
    {"blocks", DissolveRandomEffect::kBlocks, &G2D::DissolveBit3_R8G8B8_From_R8G8B8, &G2D::DissolveBit3},
    {"rows", DissolveRandomEffect::kRowSmear, &G2D::DissolveZyamiZyami1_R8G8B8_From_R8G8B8, &G2D::DissolveZyamiZyami1},
    {"columns", DissolveRandomEffect::kColumnSmear, &G2D::DissolveZyamiZyami2_R8G8B8_From_R8G8B8,
     &G2D::DissolveZyamiZyami2},
};

TEST(DissolveGenerators, EarlyReturnsDoNotDrawAndKernelsDoNotShare) {
  for (const RandomEffect& e : kRandomEffects) {
    SCOPED_TRACE(e.name);
    std::uint8_t px[64] = {};
    Reseed(e.effect, Fmt::R8G8B8, Fmt::R8G8B8);
    EXPECT_FALSE(e.r8FromR8(px, nullptr, nullptr, nullptr, false, 0, 12, 12, 0, 0, 500, 4, 4, 4, 4, 0, 0, 0, 0, 4, 4,
                            0, 0, 4, 4));
    EXPECT_TRUE(e.r8FromR8(px, px, nullptr, nullptr, false, 0, 12, 12, 0, 0, 500, 4, 4, 4, 4, 9, 0, 0, 0, 4, 4, 0, 0,
                           4, 4));
    EXPECT_EQ(NextOf(e.effect, Fmt::R8G8B8, Fmt::R8G8B8), ReferenceMt(kSeed).Next());
  }
  // One generator per effect and pair: running one kernel leaves the others where they were.
  std::set<VaduZiriZOV4er::Base::Math::CRandom*> seen;
  for (const RandomEffect& e : kRandomEffects)
    for (const FormatName& d : kFormats)
      for (const FormatName& s : kFormats) seen.insert(G2D::GetDissolveRandom(e.effect, d.code, s.code));
  EXPECT_EQ(seen.size(), 300u);
  EXPECT_EQ(G2D::GetDissolveRandom(DissolveRandomEffect::kBlocks, Fmt::A8, Fmt::R8G8B8), nullptr);
  for (const RandomEffect& e : kRandomEffects) {
    Reseed(e.effect, Fmt::R8G8B8, Fmt::R5G6B5, 1);
    Reseed(e.effect, Fmt::R5G6B5, Fmt::R8G8B8, 1);
  }
  for (const RandomEffect& e : kRandomEffects) {
    SCOPED_TRACE(e.name);
    Surface src(8, 8, Fmt::R5G6B5), dst(8, 8, Fmt::R8G8B8);
    ASSERT_TRUE(e.whole(&src, &dst, false, 500, 0, 0));
    EXPECT_NE(NextOf(e.effect, Fmt::R8G8B8, Fmt::R5G6B5), ReferenceMt(1).Next());
    EXPECT_EQ(NextOf(e.effect, Fmt::R5G6B5, Fmt::R8G8B8), ReferenceMt(1).Next());
  }
}

// ---- smears ----

// A scalar model of the smears: the destination pixel (x, y) that each source pixel lands on, from the run rule.
struct SmearSetup {
  int srcW, srcH, dstW, dstH;
  RECT srcRect;
  int x, y;
  RECT clip;
  int progress;
};
using Writes = std::map<std::pair<int, int>, std::pair<int, int>>;  // destination pixel -> source pixel

// ClipBlitRects as the kernels see it, for the setups below (no clip below zero).
void Clipped(const SmearSetup& s, RECT* src, POINT* pos) {
  *src = s.srcRect;
  *pos = {s.x, s.y};
  ASSERT_TRUE(G2D::ClipBlitRects(src, pos, s.clip, s.dstW, s.dstH, s.srcW, s.srcH));
}

Writes ReferenceSmear(const SmearSetup& s, bool rows, ReferenceMt* mt) {
  RECT src;
  POINT pos;
  Clipped(s, &src, &pos);
  const int p = s.progress < 0 ? 0 : s.progress > 1023 ? 1024 : s.progress;
  const int e = 1024 - p;
  const int lines = rows ? src.bottom - src.top : src.right - src.left;
  const int length = rows ? src.right - src.left : src.bottom - src.top;
  Writes out;
  for (int k = 0; k < lines; ++k) {
    int at = int(mt->Random(std::uint32_t(e))) - e / 2;
    while (at < length + e) {
      const int r = int(mt->Random(std::uint32_t(e)));
      const int run = r < 2 ? 2 : r;
      const int centre = (rows ? src.left : src.top) + at + run / 2;
      if (centre >= 0 && centre < (rows ? s.srcW : s.srcH)) {
        for (int i = 0; i < run; ++i) {
          const int d = (rows ? pos.x : pos.y) + at + i;
          const bool inDst = d >= 0 && d < (rows ? s.dstW : s.dstH);
          const bool inClip = rows ? (d >= s.clip.left && d < s.clip.right) : (d >= s.clip.top && d < s.clip.bottom);
          if (!inDst || !inClip) continue;
          if (rows)
            out[{d, pos.y + k}] = {centre, src.top + k};
          else
            out[{pos.x + k, d}] = {src.left + k, centre};
        }
      }
      at += run;
    }
  }
  return out;
}

// Runs a smear over guarded surfaces and compares every destination pixel, the guard band included.
void CheckSmear(const SmearSetup& s, bool rows, std::uint32_t seed) {
  const int format = Fmt::X8R8G8B8;
  ExactSource src(s.srcW, s.srcH, format);
  GuardedSurface dst(s.dstW, s.dstH, format);
  Reseed(rows ? DissolveRandomEffect::kRowSmear : DissolveRandomEffect::kColumnSmear, format, format, seed);
  auto rect = rows ? &G2D::DissolveZyamiZyami1RectClip : &G2D::DissolveZyamiZyami2RectClip;
  ASSERT_TRUE(rect(&src, &dst, false, s.progress, s.x, s.y, s.srcRect, s.clip));
  ReferenceMt mt(seed);
  const Writes want = ReferenceSmear(s, rows, &mt);
  const int g = GuardedSurface::kGuard;
  for (int y = -g; y < s.dstH + g; ++y)
    for (int x = -g; x < s.dstW + g; ++x) {
      auto it = want.find({x, y});
      if (it == want.end()) {
        ASSERT_FALSE(dst.Changed(x, y)) << x << "," << y;
      } else {
        // The same format on both sides copies the pixel whole.
        ASSERT_EQ(Raw(dst.At(x, y), format), src.RawAt(it->second.first, it->second.second))
            << x << "," << y;
      }
    }
  EXPECT_EQ(NextOf(rows ? DissolveRandomEffect::kRowSmear : DissolveRandomEffect::kColumnSmear, format, format),
            mt.Next());
}

// E = 0: runs of two from the rectangle's start, each showing the run's second source line.
TEST(NoiseSmears, CompleteProgressPairsLines) {
  for (bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "rows" : "columns");
    const int w = rows ? 6 : 4, h = rows ? 4 : 6;
    Surface src(8, 8, Fmt::R8G8B8), dst(8, 8, Fmt::R8G8B8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) src.SetRawAt(x, y, std::uint32_t(0x100 * (x + 1) + y + 1));
    auto rect = rows ? &G2D::DissolveZyamiZyami1Rect : &G2D::DissolveZyamiZyami2Rect;
    const DissolveRandomEffect effect = rows ? DissolveRandomEffect::kRowSmear : DissolveRandomEffect::kColumnSmear;
    Reseed(effect, Fmt::R8G8B8, Fmt::R8G8B8);
    ASSERT_TRUE(rect(&src, &dst, false, 1024, 0, 0, RECT{0, 0, w, h}));
    // No number drawn at E = 0.
    EXPECT_EQ(NextOf(effect, Fmt::R8G8B8, Fmt::R8G8B8), ReferenceMt(kSeed).Next());
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        std::uint32_t want = 0;
        if (x < w && y < h) want = rows ? src.RawAt(x | 1, y) : src.RawAt(x, y | 1);
        EXPECT_EQ(dst.RawAt(x, y), want) << x << "," << y;
      }
  }
}

TEST(NoiseSmears, OddLengthAtTheSourceEdgeAndTheExtraRunOfE1) {
  for (bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "rows" : "columns");
    auto rect = rows ? &G2D::DissolveZyamiZyami1RectClip : &G2D::DissolveZyamiZyami2RectClip;
    auto at = [&](Surface& s, int along, int across) { return rows ? s.RawAt(along, across) : s.RawAt(across, along); };
    // Length 5 ending at the source's edge, E = 0: the last line of the rectangle is never written.
    {
      Surface src(rows ? 5 : 2, rows ? 2 : 5, Fmt::R8G8B8), dst(8, 8, Fmt::R8G8B8);
      src.FillRaw(0x777777);
      ASSERT_TRUE(rect(&src, &dst, false, 1024, 0, 0, RECT{0, 0, rows ? 5 : 2, rows ? 2 : 5}, RECT{0, 0, 8, 8}));
      for (int across = 0; across < 2; ++across) {
        EXPECT_EQ(at(dst, 3, across), 0x777777u);
        EXPECT_EQ(at(dst, 4, across), 0u);
      }
    }
    // Length 4 inside an 8-long source, E = 1: one more run at 4 and 5 from source line 5; E = 0 has none.
    for (int progress : {1023, 1024}) {
      Surface src(8, 8, Fmt::R8G8B8), dst(8, 8, Fmt::R8G8B8);
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) src.SetRawAt(i, j, std::uint32_t(0x10 * (rows ? i : j) + 1));
      const DissolveRandomEffect effect =
          rows ? DissolveRandomEffect::kRowSmear : DissolveRandomEffect::kColumnSmear;
      Reseed(effect, Fmt::R8G8B8, Fmt::R8G8B8);
      ASSERT_TRUE(rect(&src, &dst, false, progress, 0, 0, RECT{0, 0, rows ? 4 : 2, rows ? 2 : 4}, RECT{0, 0, 8, 8}));
      for (int across = 0; across < 2; ++across) {
        EXPECT_EQ(at(dst, 0, across), 0x11u);
        EXPECT_EQ(at(dst, 3, across), 0x31u);
        EXPECT_EQ(at(dst, 4, across), progress == 1023 ? 0x51u : 0u);
        EXPECT_EQ(at(dst, 5, across), progress == 1023 ? 0x51u : 0u);
        EXPECT_EQ(at(dst, 6, across), 0u);
      }
      // E = 1 draws a start and three runs per line; E = 0 draws nothing.
      ReferenceMt mt(kSeed);
      if (progress == 1023)
        for (int i = 0; i < 8; ++i) mt.Next();
      EXPECT_EQ(NextOf(effect, Fmt::R8G8B8, Fmt::R8G8B8), mt.Next());
    }
  }
}

TEST(NoiseSmears, RandomRangesMatchTheRunRuleInsideClipAndSurfaces) {
  const SmearSetup setups[] = {
      // A source rectangle inside a larger source; clip smaller than the destination.
      {40, 30, 36, 28, {6, 5, 30, 25}, 4, 3, {2, 1, 30, 26}, 1024 - 37},
      {40, 30, 36, 28, {6, 5, 30, 25}, 4, 3, {2, 1, 30, 26}, 1024 - 256},
      {40, 30, 36, 28, {6, 5, 30, 25}, 4, 3, {2, 1, 30, 26}, 0},
      // Hanging off the destination's left and top edges.
      {20, 16, 18, 14, {0, 0, 20, 16}, -5, -4, {0, 0, 18, 14}, 1024 - 37},
      {20, 16, 18, 14, {0, 0, 20, 16}, -5, -4, {0, 0, 18, 14}, -50},
      // One line.
      {9, 9, 9, 9, {2, 3, 7, 4}, 2, 3, {0, 0, 9, 9}, 1024 - 256},
      // Large enough for bands of lines drawn at once, clipped on every side.
      {300, 270, 290, 260, {4, 3, 300, 270}, -2, 1, {3, 2, 285, 255}, 1024 - 41},
      // Past the work below which a frame stays on one thread, so its lines are drawn in bands at once.
      {620, 480, 610, 470, {4, 3, 620, 480}, -2, 1, {3, 2, 605, 465}, 1024 - 41},
  };
  std::uint32_t seed = 77;
  for (bool rows : {true, false})
    for (const SmearSetup& s : setups) {
      SCOPED_TRACE(std::string(rows ? "rows" : "columns") + " progress " + std::to_string(s.progress) + " x " +
                   std::to_string(s.x));
      CheckSmear(s, rows, seed++);
    }
}

// At progress 1024 the random blocks copy everything and the smears pair their lines, so every pair's kernel
// can be held against its per-pixel blend: destination (x, y) takes the source pixel that `from` names.
TEST(RandomDissolves, EveryPairAndModeWritesThroughItsPerPixelBlend) {
  struct Case {
    const char* name;
    bool (*whole)(G2D::ISurface*, G2D::ISurface*, bool, int, int, int);
    // The source pixel of destination (x, y) on a 9 x 7 rectangle, false when the pixel is not written.
    bool (*from)(int x, int y, int* sx, int* sy);
  } cases[] = {
      {"blocks", &G2D::DissolveBit3, [](int x, int y, int* sx, int* sy) { return *sx = x, *sy = y, true; }},
      {"rows", &G2D::DissolveZyamiZyami1, [](int x, int y, int* sx, int* sy) { return *sx = x | 1, *sy = y, x < 8; }},
      {"columns", &G2D::DissolveZyamiZyami2,
       [](int x, int y, int* sx, int* sy) { return *sx = x, *sy = y | 1, y < 6; }},
  };
  for (const Case& e : cases)
    for (const Config& c : kConfigs)
      for (const FormatName& d : kFormats)
        for (const FormatName& s : kFormats) {
          SCOPED_TRACE(std::string(e.name) + " " + c.name + " " + d.name + " <- " + s.name);
          Surface dst(9, 7, d.code, c.dstPlane), src(9, 7, s.code, c.srcPlane, c.key);
          FillSurface(dst, 13);
          FillSurface(src, 31);
          Surface want(9, 7, d.code, c.dstPlane);
          Restore(want, Take(dst));
          G2D::BlendBlitInfo info = ContextOf(want, src);
          for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
              int sx = 0, sy = 0;
              if (e.from(x, y, &sx, &sy)) ReferencePixel(info, d.code, s.code, x, y, sx, sy);
            }
          ASSERT_TRUE(e.whole(&src, &dst, false, 1024, 0, 0));
          ASSERT_TRUE(Take(dst) == Take(want));
        }
}

// ---- column pixel blend ----

TEST(ColumnSmearPixel, OffsetsFromTheRowsAndRestoredRows) {
  // R8G8B8 destination with a plane, offsets (2, 5); R5G6B5 destination from an X8R8G8B8 source, column 1.
  Surface dst(4, 7, Fmt::R8G8B8, true), src(4, 7, Fmt::R8G8B8);
  src.SetRawAt(1, 2, 0x102030);
  dst.FillPlane(0);
  G2D::BlendBlitInfo info = ContextOf(dst, src);
  const G2D::BlendBlitInfo kept = info;
  EXPECT_EQ(info.mode, G2D::BlendBlitMode::DstAlpha);
  G2D::DissolveZyamiZyami2Pixel_R8G8B8_From_R8G8B8(info, 255, 2, 5, 1, 2);
  EXPECT_EQ(dst.RawAt(2, 5), 0x102030u);
  EXPECT_EQ(dst.PlaneAt(2, 5), 255);
  EXPECT_EQ(dst.PlaneAt(1, 5), 0);
  EXPECT_EQ(info.dstRow, kept.dstRow);
  EXPECT_EQ(info.dstAlphaRow, kept.dstAlphaRow);
  EXPECT_EQ(info.srcRow, kept.srcRow);

  Surface d16(2, 1, Fmt::R5G6B5), x8(2, 1, Fmt::X8R8G8B8);
  x8.SetRawAt(1, 0, 0xFFF80000);
  G2D::BlendBlitInfo c = ContextOf(d16, x8);
  G2D::DissolveZyamiZyami2Pixel_R5G6B5_From_X8R8G8B8(c, 255, 0, 0, 1, 0);
  EXPECT_EQ(d16.RawAt(0, 0), 0xF800u);
  EXPECT_EQ(c.srcAlphaRow, nullptr);
  // Opacity 0 and a mode outside 0-4 change nothing.
  x8.SetRawAt(0, 0, 0x00123456);
  G2D::DissolveZyamiZyami2Pixel_R5G6B5_From_X8R8G8B8(c, 0, 1, 0, 0, 0);
  c.mode = 7;
  G2D::DissolveZyamiZyami2PixelMode_R5G6B5_From_X8R8G8B8(c, 255);
  G2D::DissolveZyamiZyami2Pixel_R5G6B5_From_X8R8G8B8(c, 255, 1, 0, 0, 0);
  EXPECT_EQ(d16.RawAt(1, 0), 0u);
  EXPECT_EQ(c.dstRow, d16.GetBits());
}

}  // namespace
