// The converting blit: its modes, alpha transfer and refusals.
#include "g2d_test_util.h"

#include "graphics2d/blit/convert_rect.h"

namespace g2d_test {
namespace {

// One pixel converted with the given planes present; the source pixel and plane byte are given raw.
struct ModeCase {
  const char* what;
  int dstFormat, srcFormat;
  // Raw bits in the layout of srcFormat, not an ARGB colour.
  std::uint32_t src;
  int srcPlane;  // -1: no source plane
  // Whether a destination plane is passed; without one, the resulting alpha can only go into the
  // pixel.
  bool dstPlane;
  bool key;
  std::uint32_t dstExpected;
  int dstPlaneExpected;  // -1: not checked
};

// The mode in a label is not an argument; it follows from the formats and the planes given. Pixel
// alpha 128 and plane byte 128 multiply to 64, which goes to the destination plane if there is one
// and otherwise into the pixel as 0x40. When widened, an alpha nibble 1 becomes 0x1F, while a
// colour nibble F becomes F0.
const ModeCase kModeCases[] = {
    {"24-bit into A8R8G8B8, mode 0", Fmt::A8R8G8B8, Fmt::R8G8B8, 0xF08010, -1, false, false, 0xFFF08010, -1},
    {"mode 4 into X8R8G8B8 with plane: product, X byte 0", Fmt::X8R8G8B8, Fmt::A8R8G8B8, 0x80FFFFFF, 128, true,
     false, 0x00FFFFFF, 64},
    {"mode 2 into A8R8G8B8: product into the pixel", Fmt::A8R8G8B8, Fmt::A8R8G8B8, 0x80FFFFFF, 128, false, false,
     0x40FFFFFF, -1},
    {"mode 0 keeps pixel alpha", Fmt::A8R8G8B8, Fmt::A4R4G4B4, 0x1FFF, -1, false, false, 0x1FF0F0F0, -1},
    {"mode 3: A1 clear gives plane 0", Fmt::R8G8B8, Fmt::A1R5G5B5, 0x7FFF, -1, true, false, 0xF8F8F8, 0},
    {"mode 3: A1 set gives plane 255", Fmt::R8G8B8, Fmt::A1R5G5B5, 0xFFFF, -1, true, false, 0xF8F8F8, 255},
    {"mode 3: own alpha opaque under the plane", Fmt::A4R4G4B4, Fmt::A8R8G8B8, 0x20FFFFFF, -1, true, false, 0xFFFF,
     0x20},
    {"mode 2 into A1 with product 0 clears bit 15", Fmt::A1R5G5B5, Fmt::R8G8B8, 0xFFFFFF, 0, false, false, 0x7FFF, -1},
    {"mode 2 into A1 with product 1 sets bit 15", Fmt::A1R5G5B5, Fmt::R8G8B8, 0xFFFFFF, 1, false, false, 0xFFFF, -1},
    {"mode 2 into a format without alpha ignores the plane", Fmt::R5G6B5, Fmt::A8R8G8B8, 0x00FFFFFF, 0, false, false,
     0xFFFF, -1},
    {"X1 into R3G3B2", Fmt::R3G3B2, Fmt::X1R5G5B5, 0x001F, -1, false, false, 0x03, -1},
    {"X1 into R8G8B8", Fmt::R8G8B8, Fmt::X1R5G5B5, 0x001F, -1, false, false, 0x0000F8, -1},
    {"X1 into X1 keeps bit 15", Fmt::X1R5G5B5, Fmt::X1R5G5B5, 0x801F, -1, false, false, 0x801F, -1},
    {"R8G8B8 into X1 writes bit 15 as 0", Fmt::X1R5G5B5, Fmt::R8G8B8, 0xFFFFFF, -1, false, false, 0x7FFF, -1},
    {"X8 into X8 keeps the X byte", Fmt::X8R8G8B8, Fmt::X8R8G8B8, 0xAB123456, -1, false, false, 0xAB123456, -1},
    {"X4 into X4 keeps the X nibble", Fmt::X4R4G4B4, Fmt::X4R4G4B4, 0x3123, -1, false, false, 0x3123, -1},
    {"same format A8R3G3B2 mode 4: opaque pixel, product plane", Fmt::A8R3G3B2, Fmt::A8R3G3B2, 0x80FF, 255, true,
     false, 0xFFFF, 0x80},
    {"colour key flag copies key pixels", Fmt::R8G8B8, Fmt::X8R8G8B8, 0xFF00FF00, -1, false, true, 0x00FF00, -1},
};

TEST(ConvertRect, ModeTable) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.what);
    // The destination and its plane start with values other than zero, so an expected 0 must
    // really have been written.
    std::uint8_t src[4] = {}, dst[4] = {0x5A, 0x5A, 0x5A, 0x5A};
    SetRaw(src, c.srcFormat, c.src);
    // For -1 this holds 255, but the call below then passes null and the byte is not used.
    std::uint8_t srcPlane = std::uint8_t(c.srcPlane), dstPlane = 0x99;
    const RECT one{0, 0, 1, 1};
    ASSERT_TRUE(G2D::ConvertRect(dst, src, c.dstFormat, c.srcFormat, c.dstPlane ? &dstPlane : nullptr,
                                 c.srcPlane >= 0 ? &srcPlane : nullptr, c.key, 4, 4, 1, 1, 1, 1, 1, 1, 0, 0, one, one));
    EXPECT_EQ(Raw(dst, c.dstFormat), c.dstExpected);
    if (c.dstPlaneExpected >= 0) {
      EXPECT_EQ(dstPlane, c.dstPlaneExpected);
    }
  }
}

// Mode 2 over several rows away from the source's corner: each pixel takes its own pixel's alpha and plane byte.
TEST(ConvertRect, SourcePlaneFollowsTheRectangle) {
  Surface src(6, 5, Fmt::A8R8G8B8, true);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // Alpha tells the row (20 to 180) and the plane byte the column (10 to 160), so a pixel that
      // took either value from the wrong place gives another product.
      src.SetRawAt(x, y, std::uint32_t(40 * y + 20) << 24 | 0x00FFFFFF);
      src.PlaneAt(x, y) = std::uint8_t(30 * x + 10);
    }
  Surface dst(4, 4, Fmt::A8R8G8B8);
  // No destination plane is passed, hence its pitch of 0. The product has to end up in the alpha
  // byte of the pixel.
  ASSERT_TRUE(G2D::ConvertRect(dst.GetBits(), src.GetBits(), Fmt::A8R8G8B8, Fmt::A8R8G8B8, nullptr,
                               src.GetAlphaBits(), false, dst.GetPitch(), src.GetPitch(), 0, src.GetAlphaPitch(), 4,
                               4, 6, 5, 1, 1, RECT{2, 1, 5, 4}, RECT{0, 0, 4, 4}));
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) {
      // The rectangle starts at source (2,1) and lands at (1,1), so x shifts by one and y stays.
      // The first pixel multiplies alpha 60 by plane byte 70, which gives 16.
      const int sx = x + 1, sy = y;
      EXPECT_EQ(dst.RawAt(x, y) >> 24, G2D::BlendProduct(40 * sy + 20, 30 * sx + 10)) << x << "," << y;
    }
  // The first row and column lie outside the blit and keep the zero they started with.
  EXPECT_EQ(dst.RawAt(0, 0), 0u);
}

TEST(ConvertRect, RefusalsAndEmptyClips) {
  // Two rows of 8 bytes, enough for two 24-bit pixels each. The destination stays zero through all
  // four calls, which the last loop checks.
  std::uint8_t a[16] = {}, b[16] = {1, 2, 3, 4};
  const RECT all{0, 0, 2, 2};
  EXPECT_FALSE(G2D::ConvertRect(a, b, Fmt::A8, Fmt::R8G8B8, nullptr, nullptr, false, 8, 8, 0, 0, 2, 2, 2, 2, 0, 0, all,
                                all));
  // A code that is no known format is refused on the source side, as A8 is on the destination
  // side.
  EXPECT_FALSE(G2D::ConvertRect(a, b, Fmt::R8G8B8, 99, nullptr, nullptr, false, 8, 8, 0, 0, 2, 2, 2, 2, 0, 0, all,
                                all));
  EXPECT_FALSE(G2D::ConvertRect(a, nullptr, Fmt::R8G8B8, Fmt::R8G8B8, nullptr, nullptr, false, 8, 8, 0, 0, 2, 2, 2, 2,
                                0, 0, all, all));
  // A source rectangle wholly outside the 2 x 2 source counts as success with nothing drawn.
  // ClipBlitRects returns false for such a rectangle, so the two results must not be mixed up.
  EXPECT_TRUE(G2D::ConvertRect(a, b, Fmt::R8G8B8, Fmt::R8G8B8, nullptr, nullptr, false, 8, 8, 0, 0, 2, 2, 2, 2, 0, 0,
                               RECT{5, 5, 9, 9}, all));
  for (std::uint8_t v : a) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace g2d_test
