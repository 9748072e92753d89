// The blend product table and the clipping of plain and scaled blits.
#include "g2d_test_util.h"

namespace g2d_test {
namespace {

TEST(BlendProductTable, EntriesAndSymmetry) {
  struct Entry {
    int a, b, value;
  } entries[] = {{0, 77, 0}, {255, 77, 77}, {128, 128, 64}, {254, 254, 253}, {1, 254, 0}, {255, 255, 255}};
  for (const Entry& e : entries) EXPECT_EQ(G2D::BlendProduct(e.a, e.b), e.value) << e.a << " x " << e.b;
  // Both steps divide 255, so the sampled pairs include 0 and 255 on either side.
  for (int a = 0; a < 256; a += 5)
    for (int b = 0; b < 256; b += 3) EXPECT_EQ(G2D::BlendProduct(a, b), G2D::BlendProduct(b, a));
}

struct ClipCase {
  const char* what;
  RECT src;
  POINT pos;
  RECT clip;
  // Sizes of the destination (dw, dh) and the source (sw, sh), which limit the blit along with the
  // clip rectangle.
  int dw, dh, sw, sh;
  bool ok;
  // Compared only when ok is true; refused cases leave both results empty.
  RECT srcOut;
  POINT posOut;
};

// Whatever is cut from the left or top moves the source corner and the position together. At x -10
// the source starts at 10 and the position becomes 0; a source corner of (-5,-6) becomes (0,0) and
// the position moves to (5,6).
const ClipCase kClipCases[] = {
    {"left of the destination", {0, 0, 100, 50}, {-10, 5}, {0, 0, 200, 100}, 200, 100, 100, 50, true,
     {10, 0, 100, 50}, {0, 5}},
    {"past the source's right edge", {20, 0, 120, 50}, {0, 0}, {0, 0, 200, 100}, 200, 100, 100, 50, true,
     {20, 0, 100, 50}, {0, 0}},
    {"negative source corner", {-5, -6, 10, 10}, {0, 0}, {0, 0, 200, 100}, 200, 100, 100, 50, true,
     {0, 0, 10, 10}, {5, 6}},
    {"inside a clip rectangle", {0, 0, 100, 50}, {0, 0}, {10, 20, 30, 40}, 200, 100, 100, 50, true,
     {10, 20, 30, 40}, {10, 20}},
    {"past the destination's bottom right", {0, 0, 100, 50}, {150, 80}, {0, 0, 200, 100}, 200, 100, 100, 50, true,
     {0, 0, 50, 20}, {150, 80}},
    {"clip right 0", {0, 0, 10, 10}, {0, 0}, {-10, 0, 0, 10}, 200, 100, 100, 50, false, {}, {}},
    {"clip bottom negative", {0, 0, 10, 10}, {0, 0}, {0, -10, 10, -1}, 200, 100, 100, 50, false, {}, {}},
    {"empty clip", {0, 0, 10, 10}, {0, 0}, {5, 0, 5, 10}, 200, 100, 100, 50, false, {}, {}},
    {"destination size 0", {0, 0, 10, 10}, {0, 0}, {0, 0, 10, 10}, 0, 100, 100, 50, false, {}, {}},
    {"source size 0", {0, 0, 10, 10}, {0, 0}, {0, 0, 10, 10}, 200, 100, 100, 0, false, {}, {}},
    {"wholly outside the destination", {0, 0, 10, 10}, {300, 0}, {0, 0, 400, 100}, 200, 100, 100, 50, false, {}, {}},
    {"source rectangle outside the source", {100, 0, 110, 10}, {0, 0}, {0, 0, 200, 100}, 200, 100, 100, 50, false,
     {}, {}},
    {"empty source rectangle", {5, 5, 5, 10}, {0, 0}, {0, 0, 200, 100}, 200, 100, 100, 50, false, {}, {}},
};

TEST(ClipBlitRects, Table) {
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.what);
    RECT src = c.src;
    POINT pos = c.pos;
    const bool ok = G2D::ClipBlitRects(&src, &pos, c.clip, c.dw, c.dh, c.sw, c.sh);
    ASSERT_EQ(ok, c.ok);
    // Takes the untouched inputs, not the clipped copies, so it has to reach the same answer by
    // itself.
    const RECT dest = G2D::CalcBlitDestRect(c.dw, c.dh, c.sw, c.sh, c.pos.x, c.pos.y, c.src, c.clip);
    if (ok) {
      EXPECT_EQ(src, c.srcOut);
      EXPECT_EQ(pos.x, c.posOut.x);
      EXPECT_EQ(pos.y, c.posOut.y);
      // A plain blit does not scale, so the destination has the size of the clipped source.
      EXPECT_EQ(dest, (RECT{pos.x, pos.y, pos.x + src.right - src.left, pos.y + src.bottom - src.top}));
    } else {
      EXPECT_EQ(src, c.src);  // untouched
      EXPECT_EQ(pos.x, c.pos.x);
      EXPECT_EQ(pos.y, c.pos.y);
      EXPECT_EQ(dest, (RECT{0, 0, 0, 0}));
    }
  }
}

TEST(ClipBlitRects, ExtremeCoordinatesDoNotOverflow) {
  RECT src{0, 0, 10, 10};
  // Adding the width of 10 to 2147483640 passes the largest int, 2147483647.
  POINT pos{2147483640, 2147483640};
  EXPECT_FALSE(G2D::ClipBlitRects(&src, &pos, RECT{0, 0, 100, 100}, 100, 100, 10, 10));
  // The clip step moves the source's right edge far below its left; the rectangles are refused, not wrapped.
  RECT wide{-2147483647, 0, 2147483647, 10};
  POINT origin{0, 0};
  EXPECT_FALSE(G2D::ClipBlitRects(&wide, &origin, RECT{0, 0, 100, 100}, 100, 100, 10, 10));
  // The width, 4294967294, does not fit 32 signed bits either. The refusal must leave the caller's
  // rectangle as it was.
  EXPECT_EQ(wide, (RECT{-2147483647, 0, 2147483647, 10}));
}

TEST(ClipStretchBlitRects, KeepsTheProportion) {
  RECT dst{-50, -50, 151, 151}, src{0, 0, 101, 101};
  ASSERT_TRUE(G2D::ClipStretchBlitRects(&dst, &src, RECT{0, 0, 640, 480}, 640, 480, 101, 101));
  EXPECT_EQ(dst, (RECT{0, 0, 151, 151}));
  // 201 destination pixels show 101 source pixels, about two to one, so the 50 cut from the left
  // and top take 25 from the source. The right and bottom edges lie inside the clip and stay.
  EXPECT_EQ(src, (RECT{25, 25, 101, 101}));
}

TEST(ClipStretchBlitRects, Refusals) {
  struct Case {
    const char* what;
    RECT dst, src, clip;
  } cases[] = {
      {"destination 1 pixel wide", {0, 0, 1, 50}, {0, 0, 50, 50}, {0, 0, 640, 480}},
      {"source 1 pixel high", {0, 0, 50, 50}, {0, 0, 50, 1}, {0, 0, 640, 480}},
      {"clip right 0", {0, 0, 50, 50}, {0, 0, 50, 50}, {-5, 0, 0, 480}},
      {"outside the destination", {700, 0, 750, 50}, {0, 0, 50, 50}, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT dst = c.dst, src = c.src;
    // A one-pixel extent on either side is refused although the rectangle is not empty. As with
    // the plain clip, both rectangles must come back unchanged, which is why copies are passed.
    EXPECT_FALSE(G2D::ClipStretchBlitRects(&dst, &src, c.clip, 640, 480, 100, 100));
    EXPECT_EQ(dst, c.dst);
    EXPECT_EQ(src, c.src);
  }
}

}  // namespace
}  // namespace g2d_test
