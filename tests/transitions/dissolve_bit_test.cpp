// The entry chain of the dissolves and the ordered and spiral 4 x 4 dissolves.
#include "dissolve_test_util.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using namespace dissolve_test;

using WholeFn = bool (*)(G2D::ISurface*, G2D::ISurface*, bool, int, int, int);
using RectFn = bool (*)(G2D::ISurface*, G2D::ISurface*, bool, int, int, int, const RECT&);
using RectClipFn = bool (*)(G2D::ISurface*, G2D::ISurface*, bool, int, int, int, const RECT&, const RECT&);

// One tile dissolve as its three entry points, so the tests can run the same checks on each
// dissolve. The rectClip form takes the source rectangle first and the clip rectangle second.
struct Effect {
  const char* name;
  WholeFn whole;
  RectFn rect;
  RectClipFn rectClip;
};
// The name is more than a trace label: the cell tests compare it with "spiral" to pick the
// expected set, so a renamed row would be checked against the ordered cells.
const Effect kTileEffects[] = {
    {"ordered", &G2D::DissolveBit1, &G2D::DissolveBit1Rect, &G2D::DissolveBit1RectClip},
    {"spiral", &G2D::DissolveBit2, &G2D::DissolveBit2Rect, &G2D::DissolveBit2RectClip},
};

// ---- every pair against the per-pair blend ----

TEST(TileDissolves, CompleteProgressEqualsThePerPairBlendForEveryPairAndMode) {
  // Progress 1024 draws all sixteen cells, so no pattern is left and the result must equal a blend
  // done pixel by pixel. 9 x 7 is no multiple of 4 either way, which brings the cut cells at the
  // right and bottom edges into the comparison.
  for (const Effect& e : kTileEffects) {
    for (const Config& c : kConfigs) {
      for (const FormatName& d : kFormats) {
        for (const FormatName& s : kFormats) {
          SCOPED_TRACE(std::string(e.name) + " " + c.name + " " + d.name + " <- " + s.name);
          Surface dst(9, 7, d.code, c.dstPlane), src(9, 7, s.code, c.srcPlane, c.key);
          FillSurface(dst, 11);
          FillSurface(src, 29);
          Surface want(9, 7, d.code, c.dstPlane);
          // The reference starts from the same pixels as dst, since a blend can depend on what is
          // already there. The copy has to be taken before the dissolve draws on dst.
          Restore(want, Take(dst));
          G2D::BlendBlitInfo info = ContextOf(want, src);
          for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) ReferencePixel(info, d.code, s.code, x, y, x, y);
          ASSERT_TRUE(e.whole(&src, &dst, false, 1024, 0, 0));
          ASSERT_TRUE(Take(dst) == Take(want));
        }
      }
    }
  }
}

TEST(TileDissolves, FormatsWithoutKernelsAreRefusedAndReported) {
  for (const Effect& e : kTileEffects) {
    for (int bad : {Fmt::A8, 0, 99}) {
      SCOPED_TRACE(std::string(e.name) + " " + std::to_string(bad));
      Surface src(4, 4, Fmt::R8G8B8);
      FillSurface(src, 3);
      std::uint8_t dstBits[64] = {}, srcBits[64] = {};
      const RECT r{0, 0, 4, 4};
      // The bad code is tried once as the destination format and once as the source format, each
      // time beside a format that has kernels.
      for (auto [dstFormat, srcFormat] : {std::pair{bad, Fmt::R8G8B8}, std::pair{Fmt::R8G8B8, bad}}) {
        EXPECT_FALSE(G2D::DissolveBit1ByFormat(false, dstBits, srcBits, dstFormat, srcFormat, nullptr, nullptr, false,
                                               0, 16, 16, 0, 0, 1024, 4, 4, 4, 4, 0, 0, r, r));
        EXPECT_FALSE(G2D::DissolveBit2ByFormat(false, dstBits, srcBits, dstFormat, srcFormat, nullptr, nullptr, false,
                                               0, 16, 16, 0, 0, 1024, 4, 4, 4, 4, 0, 0, r, r));
      }
      // An A8 surface cannot be made, so a surface that reports the code stands in for one.
      struct CodeSurface : RecordingSurface {
        // The base is a real R8G8B8 surface and only the reported code is bad, so the refusal has
        // to come from the format and not from a failed lock.
        CodeSurface(int code) : RecordingSurface(4, 4, Fmt::R8G8B8), code(code) {}
        int GetFormat() override { return code; }
        int code;
      } dst(bad);
      const Snapshot before = Take(dst);
      EXPECT_FALSE(e.whole(&src, &dst, false, 1024, 0, 0));
      EXPECT_TRUE(Take(dst) == before);
      // A refused format is still reported, as one blit with an empty touched rectangle. A failed
      // lock or an empty rectangle reports no blit at all; see RefusalsDrawAndReportNothing.
      EXPECT_EQ(dst.blits, 1);
      EXPECT_EQ(dst.lastTouched, (RECT{0, 0, 0, 0}));
    }
  }
}

// ---- cell patterns ----

struct Cells {
  // The progress as passed in, before clamping: the table also holds values below 0 and above
  // 1024.
  int progress;
  std::set<std::pair<int, int>> ordered, spiral;  // (cell row, cell column)
};
const std::set<std::pair<int, int>> kAll = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3},
                                            {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};
// Runs while kCellTable is being initialised and reads kAll, so kAll must stay defined above the
// table: globals of one source file are initialised in the order of their definitions.
std::set<std::pair<int, int>> AllBut(std::set<std::pair<int, int>> off) {
  std::set<std::pair<int, int>> out;
  for (auto c : kAll)
    if (!off.count(c)) out.insert(c);
  return out;
}
// The rows sit on both sides of the steps. The spiral counts fit 1 + progress / 64, at most 16:
// 300 / 64 is 4, so five cells. The ordered cells come in pairs and fit 2 * ((progress + 64) /
// 128): 191 gives 2 cells, 192 gives 4. At progress 0 the spiral therefore already shows one cell
// and the ordered dissolve none.
const Cells kCellTable[] = {
    {-7, {}, {{0, 0}}},
    {0, {}, {{0, 0}}},
    {63, {}, {{0, 0}}},
    {64, {{0, 2}, {2, 0}}, {{0, 0}, {0, 1}}},
    {191, {{0, 2}, {2, 0}}, {{0, 0}, {0, 1}, {0, 2}}},
    {192, {{0, 2}, {2, 0}, {0, 0}, {2, 2}}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    {300, {{0, 2}, {2, 0}, {0, 0}, {2, 2}}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}}},
    {512,
     {{0, 2}, {2, 0}, {0, 0}, {2, 2}, {1, 3}, {3, 1}, {1, 1}, {3, 3}},
     {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}}},
    {959, AllBut({{1, 2}, {3, 0}}), AllBut({{2, 1}})},
    {960, kAll, kAll},
    {1024, kAll, kAll},
    {5000, kAll, kAll},
};

// Source pixels all 0xFF onto a zeroed R3G3B2 destination show which pixels were drawn.
TEST(TileDissolves, CellsFollowTheProgressAndTheBlitPosition) {
  // The source is 9 x 5. Placed at x 5 in a 12 wide destination it loses its last two columns (5 +
  // 9 = 14), and placed at x -2 its first two.
  struct Placement {
    int x, y, dstWidth, dstHeight;
    RECT visible;  // the clipped destination rectangle, 7 wide
  } placements[] = {{5, 6, 12, 11, {5, 6, 12, 11}}, {-2, 0, 7, 11, {0, 0, 7, 5}}};
  for (const Effect& e : kTileEffects) {
    const bool spiral = std::string(e.name) == "spiral";
    for (const Placement& p : placements) {
      for (const Cells& c : kCellTable) {
        SCOPED_TRACE(std::string(e.name) + " x " + std::to_string(p.x) + " progress " + std::to_string(c.progress));
        Surface src(9, 5, Fmt::R3G3B2), dst(p.dstWidth, p.dstHeight, Fmt::R3G3B2);
        src.FillRaw(0xFF);
        ASSERT_TRUE(e.whole(&src, &dst, false, c.progress, p.x, p.y));
        const auto& on = spiral ? c.spiral : c.ordered;
        for (int y = 0; y < p.dstHeight; ++y) {
          for (int x = 0; x < p.dstWidth; ++x) {
            const bool inside = x >= p.visible.left && x < p.visible.right && y >= p.visible.top &&
                                y < p.visible.bottom;
            // Cells count from the blit position, not from the destination corner or the clipped
            // edge: with p.x = -2, destination column 0 is cell column 2. Testing inside first
            // keeps negative remainders out of the lookup.
            const bool want = inside && on.count({(y - p.y) % 4, (x - p.x) % 4}) != 0;
            EXPECT_EQ(dst.RawAt(x, y) != 0, want) << x << "," << y;
          }
        }
      }
    }
  }
}

// A frame large enough to be drawn in bands of rows at once: every pixel as the cell rule says, the phase of the
// cells kept across the bands.
TEST(TileDissolves, LargeFramesDrawTheCellsOfTheirPosition) {
  // Counted from the end of the table: 12 rows - 5 = index 7. The assertion below catches a row
  // added after this one.
  const Cells& half = kCellTable[std::size(kCellTable) - 5];  // progress 512
  ASSERT_EQ(half.progress, 512);
  // The 330 x 260 source then spans columns -3 to 326 and rows 5 to 264, past the right and bottom
  // edges, so only the rows above kY stay undrawn.
  constexpr int kX = -3, kY = 5, kW = 320, kH = 250;
  for (const Effect& e : kTileEffects) {
    SCOPED_TRACE(e.name);
    const auto& on = std::string(e.name) == "spiral" ? half.spiral : half.ordered;
    Surface src(330, 260, Fmt::R3G3B2), dst(kW, kH, Fmt::R3G3B2);
    src.FillRaw(0xFF);
    ASSERT_TRUE(e.whole(&src, &dst, false, half.progress, kX, kY));
    // Wrong pixels are counted and checked once, as a check per pixel could print up to 80000
    // failures.
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool want = y >= kY && on.count({(y - kY) % 4, (x - kX) % 4}) != 0;
        wrong += (dst.RawAt(x, y) != 0) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(TileDissolves, OpaqueSourceGivesOpaqueAlphaOnlyInDrawnCells) {
  Surface src(8, 4, Fmt::X8R8G8B8), dst(8, 4, Fmt::A8R8G8B8);
  src.FillRaw(0x00123456);
  ASSERT_TRUE(G2D::DissolveBit1(&src, &dst, false, 64, 0, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      // Progress 64 turns on just the ordered cells (0, 2) and (2, 0). There the source's unused
      // top byte, 0 here, must arrive as alpha 0xFF, while the other pixels keep their zero alpha.
      const bool drawn = (y % 4 == 0 && x % 4 == 2) || (y % 4 == 2 && x % 4 == 0);
      EXPECT_EQ(dst.RawAt(x, y), drawn ? 0xFF123456u : 0u) << x << "," << y;
    }
}

// ---- the entry chain ----

TEST(DissolveChain, RefusalsDrawAndReportNothing) {
  for (const Effect& e : kTileEffects) {
    SCOPED_TRACE(e.name);
    const RECT whole{0, 0, 4, 4};
    std::vector<std::string> log;
    LoggingSurface src(&log, "src", 4, 4, Fmt::R8G8B8), dst(&log, "dst", 4, 4, Fmt::R8G8B8);
    src.FillRaw(0x123456);
    // Null surfaces at every level, nothing locked.
    EXPECT_FALSE(e.whole(nullptr, &dst, false, 1024, 0, 0));
    EXPECT_FALSE(e.whole(&src, nullptr, false, 1024, 0, 0));
    EXPECT_FALSE(e.rect(&src, nullptr, false, 1024, 0, 0, whole));
    EXPECT_FALSE(e.rectClip(&src, nullptr, false, 1024, 0, 0, whole, whole));
    EXPECT_FALSE(e.rect(nullptr, &dst, false, 1024, 0, 0, whole));
    EXPECT_FALSE(e.rectClip(nullptr, &dst, false, 1024, 0, 0, whole, whole));
    // The log is shared by both surfaces, so an empty one shows that the surface that was given
    // was not locked either.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(dst.blits, 0);

    struct Case {
      const char* name;
      RECT srcRect, clip;
      bool srcLocks, dstLocks, srcCreated;
    } cases[] = {
        {"empty source rectangle", {0, 0, 0, 4}, whole, true, true, true},
        {"empty clip rectangle", whole, {2, 0, 2, 4}, true, true, true},
        {"source lock fails", whole, whole, false, true, true},
        {"destination lock fails", whole, whole, true, false, true},
        {"source not created", whole, whole, true, true, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<std::string> calls;
      LoggingSurface s(&calls, "src", 4, 4, Fmt::R8G8B8), d(&calls, "dst", 4, 4, Fmt::R8G8B8);
      s.FillRaw(0x123456);
      s.lockResult = c.srcLocks;
      d.lockResult = c.dstLocks;
      if (!c.srcCreated) s.Release();
      // Drops whatever the set-up logged, so that calls holds only what the blit itself does.
      calls.clear();
      EXPECT_FALSE(e.rectClip(&s, &d, false, 1024, 0, 0, c.srcRect, c.clip));
      EXPECT_EQ(d.blits, 0);
      EXPECT_EQ(d.RawAt(1, 1), 0u);
      // Both locks are tried in every case, the source even after the destination's has failed.
      // Only a lock that succeeded is released, the source before the destination.
      std::vector<std::string> want = {"dst lock", "src lock"};
      if (c.srcLocks) want.push_back("src unlock");
      if (c.dstLocks) want.push_back("dst unlock");
      EXPECT_EQ(calls, want);
    }
  }
}

TEST(DissolveChain, LocksReportAndClippedPosition) {
  for (const Effect& e : kTileEffects) {
    for (bool flag : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (flag ? " flag" : ""));
      std::vector<std::string> log;
      LoggingSurface src(&log, "src", 6, 3, Fmt::R8G8B8), dst(&log, "dst", 6, 3, Fmt::R8G8B8);
      // Each column has its own value, so a pixel tells which source column it came from. At x =
      // -3 destination column 0 shows source column 3, 0x040404, and column 3 lies past the source
      // and stays 0.
      for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 3; ++y) src.SetRawAt(x, y, 0x010101u * (x + 1));
      EXPECT_TRUE(e.whole(&src, &dst, flag, 5000, -3, 0));
      // Destination locked first and released last; the touched-rectangle query nests its own locks.
      EXPECT_EQ(log, (std::vector<std::string>{"dst lock", "src lock", "dst lock", "src lock", "src unlock",
                                               "dst unlock", "dst onblit", "src unlock", "dst unlock"}));
      EXPECT_EQ(dst.lastTouched, (RECT{0, 0, 3, 3}));
      // The report carries the source and clip rectangles as requested; only the touched rectangle
      // is clipped.
      EXPECT_EQ(dst.lastSrcRect, (RECT{0, 0, 6, 3}));
      EXPECT_EQ(dst.lastClip, (RECT{0, 0, 6, 3}));
      EXPECT_EQ(dst.lastSrc, &src);
      EXPECT_EQ(dst.lastX, -3);
      EXPECT_EQ(dst.lastOpacity, 255);
      // The progress is reported unclamped, although it draws as 1024.
      EXPECT_EQ(dst.lastMode, 5000);
      EXPECT_EQ(dst.RawAt(0, 0), 0x040404u);
      EXPECT_EQ(dst.RawAt(2, 2), 0x060606u);
      EXPECT_EQ(dst.RawAt(3, 0), 0u);

      // Wholly outside the destination: true, nothing drawn, an empty touched rectangle.
      Surface fresh(6, 3, Fmt::R8G8B8);
      dst.blits = 0;
      Restore(dst, Take(fresh));
      EXPECT_TRUE(e.rectClip(&src, &dst, flag, 1024, 10, 0, RECT{0, 0, 6, 3}, RECT{0, 0, 6, 3}));
      EXPECT_EQ(dst.blits, 1);
      EXPECT_EQ(dst.lastTouched, (RECT{0, 0, 0, 0}));
      EXPECT_TRUE(Take(dst) == Take(fresh));
    }
  }
}

TEST(DissolveChain, KernelsRefuseNullPixelsAndClampProgress) {
  // 4 x 4 pixels of 3 bytes each, with a pitch of 12.
  std::uint8_t px[48] = {};
  // Null pixels are refused even when nothing would be left after clipping.
  EXPECT_FALSE(G2D::DissolveBit1_R8G8B8_From_R8G8B8(px, nullptr, nullptr, nullptr, false, 0, 12, 12, 0, 0, 1024, 4,
                                                     4, 4, 4, 100, 100, 0, 0, 4, 4, 0, 0, 4, 4));
  EXPECT_FALSE(G2D::DissolveBit2_R8G8B8_From_R8G8B8(nullptr, px, nullptr, nullptr, false, 0, 12, 12, 0, 0, 1024, 4,
                                                     4, 4, 4, 0, 0, 0, 0, 4, 4, 0, 0, 4, 4));
  // The same position with both pointers given succeeds: having nothing left to draw is no
  // failure.
  EXPECT_TRUE(G2D::DissolveBit1_R8G8B8_From_R8G8B8(px, px, nullptr, nullptr, false, 0, 12, 12, 0, 0, 1024, 4, 4, 4,
                                                    4, 100, 100, 0, 0, 4, 4, 0, 0, 4, 4));
  // The unlocked entry into a made surface pair: progress 5000 draws as 1024 and -7 as 0.
  for (const Effect& e : kTileEffects) {
    Surface src(4, 4, Fmt::R5G6B5), a(4, 4, Fmt::R5G6B5), b(4, 4, Fmt::R5G6B5);
    src.FillRaw(0xFFFF);
    ASSERT_TRUE(e.whole(&src, &a, false, 5000, 0, 0));
    ASSERT_TRUE(e.whole(&src, &b, false, 1024, 0, 0));
    EXPECT_TRUE(Take(a) == Take(b));
    ASSERT_TRUE(e.whole(&src, &a, false, -7, 0, 0));
    // Fresh surfaces are compared here because a already holds the full picture, and a dissolve
    // leaves undrawn pixels as they were.
    Surface c(4, 4, Fmt::R5G6B5);
    ASSERT_TRUE(e.whole(&src, &c, false, 0, 0, 0));
    Surface d(4, 4, Fmt::R5G6B5);
    ASSERT_TRUE(e.whole(&src, &d, false, -7, 0, 0));
    EXPECT_TRUE(Take(c) == Take(d));
  }
}

TEST(DissolveChain, ColourKeyIsPassedRearranged) {
  // The alpha is dropped and red and blue change places.
  EXPECT_EQ(G2D::DissolveColorKey(0xFF112233), 0x00332211u);
  // An X8R8G8B8 source compares with alpha 255, the passed key has alpha 0: nothing is left out.
  Surface x8(2, 1, Fmt::X8R8G8B8, false, true), dst(2, 1, Fmt::X8R8G8B8);
  // Rearranged, this key is 0x0000FF00, while the first pixel compares as 0xFF00FF00, so it is
  // drawn despite having the key's colour.
  x8.SetColorKey(0xFF00FF00);
  x8.SetRawAt(0, 0, 0x0000FF00);
  x8.SetRawAt(1, 0, 0x00FF0000);
  ASSERT_TRUE(G2D::DissolveBit2(&x8, &dst, false, 1024, 0, 0));
  EXPECT_EQ(dst.RawAt(0, 0), 0x0000FF00u);
  EXPECT_EQ(dst.RawAt(1, 0), 0x00FF0000u);
  // An A8R8G8B8 source with the key A 255, R 0x11, G 0x22, B 0x33: left out is only the pixel B 0x11, G 0x22,
  // R 0x33, A 0; the key's own colour is drawn.
  Surface a8(2, 1, Fmt::A8R8G8B8, false, true), out(2, 1, Fmt::X8R8G8B8);
  a8.SetColorKey(0xFF112233);
  a8.SetRawAt(0, 0, 0xFF112233);
  // This pixel has the colour of the rearranged key, 0x00332211, but alpha 255, so it is drawn
  // too.
  a8.SetRawAt(1, 0, 0xFF332211);
  ASSERT_TRUE(G2D::DissolveBit1(&a8, &out, false, 1024, 0, 0));
  EXPECT_EQ(out.RawAt(0, 0), 0x00112233u);
  EXPECT_EQ(out.RawAt(1, 0), 0x00332211u);
}

}  // namespace
