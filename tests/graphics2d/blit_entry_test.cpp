// The surface blit entry points: refusals, the OnBlit report, overloads and the touched rectangle.
#include "g2d_test_util.h"

#include "graphics2d/blit/blit.h"

namespace g2d_test {
namespace {

// A memory surface reporting another format code.
struct OddFormat : RecordingSurface {
  using RecordingSurface::RecordingSurface;
  // Blits that ask for the format see A8, whatever code the constructor was given. The pixel
  // storage still comes from the constructor, so the refusal depends on the reported code alone.
  int GetFormat() override { return Fmt::A8; }
};

// A surface that refuses a second lock while locked, as the DirectDraw-backed ones do.
struct SingleLock : RecordingSurface {
  using RecordingSurface::RecordingSurface;
  // A nested call fails without touching depth, so a caller that gets false must not call Unlock
  // for it. Otherwise depth would go below zero and the next Lock would wrongly succeed.
  bool Lock() override {
    if (depth > 0) return false;
    ++depth;
    return true;
  }
  void Unlock() override { --depth; }
  int depth = 0;
};

// The calls run while the array is being built, so the counters checked after the loop cover the
// whole table at once.
TEST(BlitEntry, RefusalsDrawNothingAndReportNothing) {
  RecordingSurface dst(4, 4, Fmt::R8G8B8);
  Surface src(4, 4, Fmt::R8G8B8);
  src.FillRaw(0xFFFFFF);
  // A valid pointer to a surface that was never created, to tell that refusal from the null one.
  G2D::CDIB empty;
  const RECT all{0, 0, 4, 4};
  struct Case {
    const char* what;
    bool result;
  } cases[] = {
      {"null source, full form", G2D::BlendBlit(&dst, nullptr, 255, 0, 0, all, all)},
      {"null source, short form", G2D::BlendBlit(&dst, nullptr, 255, 0, 0)},
      {"null source, rectangle form", G2D::BlendBlit(&dst, nullptr, 255, 0, 0, all)},
      {"null source, convert", G2D::ConvertBlit(&dst, nullptr, 0, 0, all)},
      {"source not created", G2D::BlendBlit(&dst, &empty, 255, 0, 0, all, all)},
      {"empty source rectangle", G2D::BlendBlit(&dst, &src, 255, 0, 0, RECT{2, 0, 2, 4}, all)},
      {"empty clip rectangle", G2D::ConvertBlit(&dst, &src, 0, 0, all, RECT{0, 3, 4, 3})},
      {"null destination", G2D::BlendBlit(nullptr, &src, 255, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.what;
  EXPECT_EQ(dst.blits, 0);
  EXPECT_EQ(dst.RawAt(0, 0), 0u);
  EXPECT_EQ(dst.locks, dst.unlocks) << "every lock taken is released";
  // With locking refused, the same arguments that would otherwise draw give false, and the
  // rectangle query gives four zeros.
  dst.lockResult = false;
  EXPECT_FALSE(G2D::BlendBlit(&dst, &src, 255, 0, 0));
  EXPECT_EQ(G2D::GetBlitDestRect(&dst, &src, 0, 0, all, all), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(dst.blits, 0);
}

TEST(BlitEntry, ReportsTheTouchedRectangle) {
  RecordingSurface dst(5, 5, Fmt::X8R8G8B8);
  Surface src(10, 10, Fmt::R8G8B8);
  src.FillRaw(0xFFFFFF);
  ASSERT_TRUE(G2D::BlendBlit(&dst, &src, 255, 0, 0));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.RawAt(x, y), 0x00FFFFFFu);
  EXPECT_EQ(dst.blits, 1);
  EXPECT_EQ(dst.lastSrc, &src);
  EXPECT_EQ(dst.lastTouched, (RECT{0, 0, 5, 5}));
  // The source rectangle is reported as asked for, 10 x 10, while the touched one is cut to the 5
  // x 5 destination.
  EXPECT_EQ(dst.lastSrcRect, (RECT{0, 0, 10, 10}));
  EXPECT_EQ(dst.lastClip, (RECT{0, 0, 5, 5}));
  EXPECT_EQ(dst.lastOpacity, 255);
  EXPECT_EQ(dst.lastMode, 0);

  // The 3 x 3 source rectangle at (2,3) would reach (5,6). The clip's right edge 4 and bottom edge
  // 5 cut it to {2,3,4,5}.
  ASSERT_TRUE(G2D::BlendBlit(&dst, &src, 77, 2, 3, RECT{1, 1, 4, 4}, RECT{0, 0, 4, 5}));
  EXPECT_EQ(dst.lastTouched, (RECT{2, 3, 4, 5}));
  EXPECT_EQ(dst.lastX, 2);
  EXPECT_EQ(dst.lastY, 3);
  EXPECT_EQ(dst.lastOpacity, 77);

  ASSERT_TRUE(G2D::ConvertBlit(&dst, &src, 1, 1, RECT{0, 0, 2, 2}));
  // ConvertBlit takes no opacity, so the report carries full opacity.
  EXPECT_EQ(dst.lastOpacity, 255);
  EXPECT_EQ(dst.lastTouched, (RECT{1, 1, 3, 3}));

  EXPECT_TRUE(G2D::BlendBlit(&dst, &src, 255, 50, 50)) << "wholly outside: nothing drawn counts as success";
  EXPECT_EQ(dst.lastTouched, (RECT{0, 0, 0, 0}));
  // The call that drew nothing is counted too, which makes four reports for four successful calls.
  EXPECT_EQ(dst.blits, 4);
}

TEST(BlitEntry, RefusedFormatStillReports) {
  OddFormat dst(4, 4, Fmt::R8G8B8);
  Surface src(4, 4, Fmt::R8G8B8);
  EXPECT_FALSE(G2D::BlendBlit(&dst, &src, 255, 0, 0));
  // Unlike a null or empty argument, a format refusal comes with a report, whose touched rectangle
  // is empty.
  EXPECT_EQ(dst.blits, 1);
  EXPECT_EQ(dst.lastTouched, (RECT{0, 0, 0, 0}));
  EXPECT_FALSE(G2D::ConvertBlit(&dst, &src, 0, 0, RECT{0, 0, 4, 4}));
  EXPECT_EQ(dst.blits, 2);
  EXPECT_EQ(G2D::GetBlitDestRect(&dst, &src, 0, 0, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(G2D::GetBlitDestRectByFormat(Fmt::R8G8B8, 31, 4, 4, 4, 4, 0, 0, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}),
            (RECT{0, 0, 0, 0}));
}

TEST(BlitEntry, SurfaceThatRefusesANestedLockReportsNothingTouched) {
  SingleLock dst(4, 4, Fmt::R5G6B5);
  Surface src(4, 4, Fmt::R8G8B8);
  src.FillRaw(0xFFFFFF);
  ASSERT_TRUE(G2D::BlendBlit(&dst, &src, 255, 0, 0));
  EXPECT_EQ(dst.RawAt(3, 3), 0xFFFFu);
  // The pixels were written, yet the report has no area, because finding it needs a lock while the
  // blit still holds its own.
  EXPECT_EQ(dst.lastTouched, (RECT{0, 0, 0, 0}));
  EXPECT_EQ(dst.depth, 0);
}

TEST(BlitEntry, ConvertCopiesWithPlanes) {
  Surface dst(2, 2, Fmt::R5G6B5, true);
  Surface src(2, 2, Fmt::A8R8G8B8);
  src.FillRaw(0x80FF0000);
  ASSERT_TRUE(G2D::ConvertBlit(&dst, &src, 0, 0, RECT{0, 0, 2, 2}));
  // Red 0xFF keeps its top five bits, giving 0xF800. R5G6B5 has no room for alpha, so the pixel's
  // 0x80 goes to the plane.
  EXPECT_EQ(dst.RawAt(1, 1), 0xF800u);
  EXPECT_EQ(dst.PlaneAt(1, 1), 0x80);
}

}  // namespace
}  // namespace g2d_test
