// Pack and unpack rules of the ten formats, the named primitives and the converting copy between all pairs.
#include "g2d_test_util.h"

#include "graphics2d/blit/convert_rect.h"

namespace g2d_test {
namespace {

struct PackCase {
  int format;
  std::uint32_t argb;      // colour packed
  std::uint32_t pixel;     // expected pixel (little-endian value)
  std::uint32_t unpacked;  // expected ARGB read back
};

// Packing edges: no bit replication, truncation, the X bits of each format, A1 and A4 alpha.
const PackCase kPackCases[] = {
    {Fmt::R8G8B8, 0x80102030, 0x102030, 0xFF102030},
    {Fmt::A8R8G8B8, 0x80102030, 0x80102030, 0x80102030},
    {Fmt::X8R8G8B8, 0x80102030, 0x00102030, 0xFF102030},  // byte 3 cleared
    {Fmt::R5G6B5, 0xFF00FF00, 0x07E0, 0xFF00FC00},        // default key
    {Fmt::R5G6B5, 0xFFFFFFFF, 0xFFFF, 0xFFF8FCF8},        // 5 bits read back 0xF8
    {Fmt::X1R5G5B5, 0xFF00FF00, 0x03E0, 0xFF00F800},
    {Fmt::X1R5G5B5, 0xFFFFFFFF, 0x7FFF, 0xFFF8F8F8},      // bit 15 cleared
    {Fmt::X1R5G5B5, 0xFF0000FF, 0x001F, 0xFF0000F8},
    {Fmt::A1R5G5B5, 0x01FF0000, 0xFC00, 0xFFF80000},      // any alpha from 1 is opaque
    {Fmt::A1R5G5B5, 0xFFFF0000, 0xFC00, 0xFFF80000},
    {Fmt::A1R5G5B5, 0x00FF0000, 0x7C00, 0x00F80000},
    {Fmt::A1R5G5B5, 0x000000FF, 0x001F, 0x000000F8},      // 0x001F read as A1: same blue as X1
    {Fmt::A4R4G4B4, 0x0F123456, 0x0135, 0x00103050},      // alpha 0x0F packs to nibble 0, reads 0
    {Fmt::A4R4G4B4, 0x10FFFFFF, 0x1FFF, 0x1FF0F0F0},      // 0x10 -> nibble 1 -> 0x1F
    {Fmt::A4R4G4B4, 0xFFFFFFFF, 0xFFFF, 0xFFF0F0F0},
    {Fmt::X4R4G4B4, 0x00000000, 0xF000, 0xFF000000},      // X nibble set
    {Fmt::X4R4G4B4, 0x12345678, 0xF357, 0xFF305070},
    {Fmt::R3G3B2, 0xFF00FF00, 0x1C, 0xFF00E000},
    {Fmt::R3G3B2, 0xFFFFFFFF, 0xFF, 0xFFE0E0C0},          // 2-bit blue reads 0xC0
    {Fmt::A8R3G3B2, 0x7FFFFFFF, 0x7FFF, 0x7FE0E0C0},
};

TEST(PixelFormat, PackAndUnpackFollowTheRules) {
  for (const PackCase& c : kPackCases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " colour " << std::hex << c.argb);
    std::uint8_t pixel[4] = {};
    ASSERT_TRUE(G2D::PackPixel(c.format, pixel, G2D::ArgbToBgra(c.argb)));
    EXPECT_EQ(Raw(pixel, c.format), c.pixel);
    G2D::Bgra back{};
    ASSERT_TRUE(G2D::UnpackPixel(c.format, pixel, &back));
    EXPECT_EQ(G2D::BgraToArgb(back), c.unpacked);
  }
}

TEST(PixelFormat, CodesOutsideTheTenAreRefused) {
  std::uint8_t pixel[4] = {};
  G2D::Bgra c{};
  for (int code : {Fmt::A8, 0, 19, 31, Fmt::Display}) {
    EXPECT_FALSE(G2D::PackPixel(code, pixel, c)) << code;
    EXPECT_FALSE(G2D::UnpackPixel(code, pixel, &c)) << code;
    EXPECT_EQ(G2D::FormatBytes(code), 0) << code;
  }
}

TEST(PixelFormat, NamedPrimitives) {
  std::uint8_t p[2];
  G2D::PackPixel_X4R4G4B4(0, 0, 0, p);
  EXPECT_EQ(Raw(p, Fmt::X4R4G4B4), 0xF000u);
  G2D::PackPixel_A4R4G4B4(0xFF, 0, 0, 0x10, p);
  EXPECT_EQ(G2D::GetPixelAlpha_A4R4G4B4(p), 0x1F);
  G2D::SetPixelAlpha_A4R4G4B4(p, 0x80);  // colour kept, nibble 8
  EXPECT_EQ(Raw(p, Fmt::A4R4G4B4), 0x8F00u);
  EXPECT_EQ(G2D::GetPixelAlpha_A4R4G4B4(p), 0x8F);
  G2D::PackPixel_A1R5G5B5(0, 0, 0xFF, 0, p);
  EXPECT_EQ(Raw(p, Fmt::A1R5G5B5), 0x001Fu);
  G2D::SetPixelAlpha_A1R5G5B5(p, 1);
  EXPECT_EQ(Raw(p, Fmt::A1R5G5B5), 0x801Fu);
  G2D::PackPixel_R5G6B5(0, 0xFF, 0xFF, p);
  G2D::SetPixelRed_R5G6B5(p, 0xF8);
  EXPECT_EQ(Raw(p, Fmt::R5G6B5), 0xFFFFu);
  G2D::PackPixel_A8R3G3B2(0xFF, 0, 0, 0x42, p);
  EXPECT_EQ(Raw(p, Fmt::A8R3G3B2), 0x42E0u);
}

TEST(PixelFormat, SingleConvertersKeepOrSupplyAlpha) {
  std::uint8_t out[4] = {};
  const std::uint8_t a8r3g3b2[2] = {0xFF, 0x7F};
  G2D::ConvertPixel_A8R8G8B8_From_A8R3G3B2(a8r3g3b2, out);
  EXPECT_EQ(Raw(out, Fmt::A8R8G8B8), 0x7FE0E0C0u);
  const std::uint8_t r3g3b2 = 0xFF;
  G2D::ConvertPixel_A8R8G8B8_From_R3G3B2(&r3g3b2, out);
  EXPECT_EQ(Raw(out, Fmt::A8R8G8B8), 0xFFE0E0C0u);
  const std::uint8_t x1[2] = {0x1F, 0x00};
  G2D::ConvertPixel_R3G3B2_From_A1R5G5B5(x1, out);  // blue only, read as A1: colour the same as X1
  EXPECT_EQ(out[0], 0x03);
  EXPECT_EQ(G2D::ConvertPixel_R8G8B8_From_X1R5G5B5(x1, out), out);
  EXPECT_EQ(Raw(out, Fmt::R8G8B8), 0x0000F8u);
}

// Bits kept of each channel (r, g, b) and of alpha (0: none) per format.
struct Depth {
  int r, g, b, a;
};
Depth DepthOf(int f) {
  switch (f) {
    case Fmt::R8G8B8: case Fmt::X8R8G8B8: return {8, 8, 8, 0};
    case Fmt::A8R8G8B8: return {8, 8, 8, 8};
    case Fmt::R5G6B5: return {5, 6, 5, 0};
    case Fmt::X1R5G5B5: return {5, 5, 5, 0};
    case Fmt::A1R5G5B5: return {5, 5, 5, 1};
    case Fmt::A4R4G4B4: return {4, 4, 4, 4};
    case Fmt::X4R4G4B4: return {4, 4, 4, 0};
    case Fmt::R3G3B2: return {3, 3, 2, 0};
    default: return {3, 3, 2, 8};  // A8R3G3B2
  }
}
std::uint8_t Top(std::uint8_t v, int bits) { return std::uint8_t(v & (0xFF00 >> bits)); }
// How an 8-bit alpha reads back after being stored with the given depth.
std::uint8_t AlphaThrough(std::uint8_t a, int bits) {
  if (bits == 0) return 255;
  if (bits == 1) return a ? 255 : 0;
  if (bits == 4) return (a >> 4) ? std::uint8_t(a | 0x0F) : 0;
  return a;
}

// Every pair: the converting copy keeps the top bits both formats share and carries alpha as far as both can.
TEST(PixelFormat, ConvertingCopyBetweenEveryPair) {
  const std::uint32_t colours[] = {0xFFFFFFFF, 0x00000000, 0x80C0A060, 0x13579BDF, 0xF0E1D2C3};
  for (const FormatName& dst : kFormats) {
    for (const FormatName& src : kFormats) {
      for (std::uint32_t argb : colours) {
        SCOPED_TRACE(testing::Message() << dst.name << " from " << src.name << " colour " << std::hex << argb);
        std::uint8_t s[4] = {}, d[4] = {0x55, 0x55, 0x55, 0x55};
        G2D::PackPixel(src.code, s, G2D::ArgbToBgra(argb));
        const RECT one{0, 0, 1, 1};
        ASSERT_TRUE(G2D::ConvertRect(d, s, dst.code, src.code, nullptr, nullptr, false, 4, 4, 0, 0, 1, 1, 1, 1, 0, 0,
                                     one, one));
        G2D::Bgra got{};
        G2D::UnpackPixel(dst.code, d, &got);
        const G2D::Bgra in = G2D::ArgbToBgra(argb);
        const Depth sd = DepthOf(src.code), dd = DepthOf(dst.code);
        EXPECT_EQ(got.r, Top(in.r, std::min(sd.r, dd.r)));
        EXPECT_EQ(got.g, Top(in.g, std::min(sd.g, dd.g)));
        EXPECT_EQ(got.b, Top(in.b, std::min(sd.b, dd.b)));
        EXPECT_EQ(got.a, AlphaThrough(AlphaThrough(in.a, sd.a), dd.a));
      }
    }
  }
}

TEST(PixelFormat, ColorKeyQuantisation) {
  struct Case {
    int format;
    std::uint32_t key;
  } cases[] = {
      {Fmt::R5G6B5, 0x0000FC00},   {Fmt::X1R5G5B5, 0x0000F800}, {Fmt::A1R5G5B5, 0x0000F800},
      {Fmt::A4R4G4B4, 0x0000F000}, {Fmt::X4R4G4B4, 0x0000F000}, {Fmt::R3G3B2, 0x0000E000},
      {Fmt::A8R3G3B2, 0x0000E000}, {Fmt::A8R8G8B8, 0xFF00FF00}, {Fmt::R8G8B8, 0xFF00FF00},
      {Fmt::X8R8G8B8, 0xFF00FF00}, {Fmt::A8, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(G2D::QuantizeColorKey(c.format, 0xFF00FF00), c.key) << c.format;
    Surface s(1, 1, c.format == Fmt::A8 ? Fmt::R8G8B8 : c.format);
    if (c.format != Fmt::A8) {
      EXPECT_EQ(s.GetColorKey(), c.key) << c.format;
    }
  }
}

}  // namespace
}  // namespace g2d_test
