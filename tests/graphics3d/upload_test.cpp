// Upload of image rows into locked surfaces: row order, colour key, alpha plane and alpha masks.
#include "graphics3d/upload/convert_dib_by_format.h"

#include "graphics2d/image/convert_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace G2 = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace Fmt = G2::Fmt;
using namespace VaduZiriZOV4er::Base::Graphics::Graphics3D;

// Writes a raw pixel value (little-endian, the format's byte count) at p.
void PutRaw(std::uint8_t* p, int format, std::uint32_t raw) {
  std::memcpy(p, &raw, std::size_t(G2::FormatBytes(format)));
}
std::uint32_t GetRaw(const std::uint8_t* p, int format) {
  std::uint32_t raw = 0;
  std::memcpy(&raw, p, std::size_t(G2::FormatBytes(format)));
  return raw;
}

// A one-pixel upload through one of the two colour dispatchers; returns the destination's raw pixel.
struct PixelCase {
  const char* what;
  int dstFormat, srcFormat;
  std::uint32_t src;   // raw source pixel
  int plane;           // alpha-plane byte, -1 for no plane
  bool keyed;          // through ConvertDIBColorKeyByFormat with the key below
  std::uint32_t key;
  std::uint32_t expected;  // raw destination pixel
};

const PixelCase kPixelCases[] = {
    {"24-bit green with the default key: transparent", Fmt::A8R8G8B8, Fmt::R8G8B8, 0x00FF00, -1, true, 0xFF00FF00,
     0x0000FF00},
    {"24-bit other colour: opaque", Fmt::A8R8G8B8, Fmt::R8G8B8, 0x01FF00, -1, true, 0xFF00FF00, 0xFF01FF00},
    {"keyed upload takes the plane byte of an unkeyed pixel", Fmt::A8R8G8B8, Fmt::R8G8B8, 0x123456, 0x40, true,
     0xFF00FF00, 0x40123456},
    {"a keyed pixel stays transparent under an opaque plane", Fmt::A8R8G8B8, Fmt::R8G8B8, 0x00FF00, 0xFF, true,
     0xFF00FF00, 0x0000FF00},
    {"the key's alpha byte is not compared", Fmt::A8R8G8B8, Fmt::X8R8G8B8, 0x7700FF00, -1, true, 0x0000FF00,
     0x0000FF00},
    {"green into the A4R4G4B4 fallback is keyed", Fmt::A4R4G4B4, Fmt::R8G8B8, 0x00FF00, -1, true, 0xFF00FF00, 0x00F0},
    {"R5G6B5 green matches the default key", Fmt::A8R8G8B8, Fmt::R5G6B5, 0x07E0, -1, true, 0xFF00FF00, 0x0000FC00},
    {"X1R5G5B5 green into A1R5G5B5 is keyed", Fmt::A1R5G5B5, Fmt::X1R5G5B5, 0x03E0, -1, true, 0xFF00FF00, 0x03E0},
    {"R3G3B2 green into A8R3G3B2 is keyed", Fmt::A8R3G3B2, Fmt::R3G3B2, 0x1C, -1, true, 0xFF00FF00, 0x001C},
    {"unkeyed R3G3B2 into A8R3G3B2 is opaque", Fmt::A8R3G3B2, Fmt::R3G3B2, 0x1D, -1, true, 0xFF00FF00, 0xFF1D},
    {"a key does nothing to a destination without alpha", Fmt::X8R8G8B8, Fmt::R8G8B8, 0x00FF00, -1, true,
     0xFF00FF00, 0x0000FF00},
    {"plane into A1R5G5B5: 0 clears the bit", Fmt::A1R5G5B5, Fmt::R8G8B8, 0xFFFFFF, 0, false, 0, 0x7FFF},
    {"plane into A1R5G5B5: 1 sets the bit", Fmt::A1R5G5B5, Fmt::R8G8B8, 0xFFFFFF, 1, false, 0, 0xFFFF},
    {"plane into A4R4G4B4: top nibble", Fmt::A4R4G4B4, Fmt::R8G8B8, 0xFFFFFF, 0x9F, false, 0, 0x9FFF},
    {"no plane: opaque", Fmt::A8R3G3B2, Fmt::A8R8G8B8, 0x00FFFFFF, -1, false, 0, 0xFFFF},
    {"the source's own alpha is not used", Fmt::A8R8G8B8, Fmt::A8R8G8B8, 0x10203040, -1, false, 0, 0xFF203040},
    {"plain destination from a 16-bit source", Fmt::R8G8B8, Fmt::R5G6B5, 0xF800, 0x00, false, 0, 0xF80000},
};

TEST(UploadTest, OnePixelThroughTheColourDispatchers) {
  for (const PixelCase& c : kPixelCases) {
    SCOPED_TRACE(c.what);
    std::uint8_t src[4] = {}, dst[4] = {}, plane[1] = {std::uint8_t(c.plane)};
    PutRaw(src, c.srcFormat, c.src);
    const std::uint8_t* alpha = c.plane >= 0 ? plane : nullptr;
    const bool ok = c.keyed ? ConvertDIBColorKeyByFormat(dst, 4, c.dstFormat, src, 4, c.srcFormat, alpha, 1, c.key,
                                                         1, 1)
                            : ConvertDIBByFormat(dst, 4, c.dstFormat, src, 4, c.srcFormat, alpha, 1, 1, 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetRaw(dst, c.dstFormat), c.expected);
  }
}

// A 2 x 3 24-bit picture stored bottom row first: the surface receives it top row first, and the alpha plane's
// first row belongs to the top row.
TEST(UploadTest, RowsArriveTopDownWithThePlaneInStep) {
  const int w = 2, h = 3, srcPitch = 8, dstPitch = 12, alphaPitch = 3;
  std::vector<std::uint8_t> src(std::size_t(srcPitch * h), 0);
  // Bottom row (first in memory) red, middle row green (keyed), top row blue.
  const std::uint32_t rows[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) PutRaw(&src[std::size_t(r * srcPitch + x * 3)], Fmt::R8G8B8, rows[r]);
  const std::uint8_t plane[9] = {0x11, 0x12, 0xEE, 0x21, 0x22, 0xEE, 0x31, 0x32, 0xEE};
  std::vector<std::uint8_t> dst(std::size_t(dstPitch * h), 0xCD);
  ASSERT_TRUE(ConvertDIBColorKeyByFormat(dst.data(), dstPitch, Fmt::A8R8G8B8, src.data(), srcPitch, Fmt::R8G8B8,
                                         plane, alphaPitch, 0xFF00FF00, w, h));
  const std::uint32_t expected[3][2] = {
      {0x110000FF, 0x120000FF}, {0x0000FF00, 0x0000FF00}, {0x31FF0000, 0x32FF0000}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(GetRaw(&dst[std::size_t(y * dstPitch + x * 4)], Fmt::A8R8G8B8), expected[y][x]) << y << "," << x;
    // Bytes past the written width stay untouched.
    for (int b = w * 4; b < dstPitch; ++b) EXPECT_EQ(dst[std::size_t(y * dstPitch + b)], 0xCD);
  }
}

struct MaskCase {
  const char* what;
  int dstFormat, srcFormat;
  std::uint32_t dstBefore, src, expected;
};

const MaskCase kMaskCases[] = {
    {"grey 0x80 into A4R4G4B4 keeps the colour nibbles", Fmt::A4R4G4B4, Fmt::R8G8B8, 0x0ABC, 0x808080, 0x8ABC},
    {"X1R5G5B5 blue 0x1F gives 0xF8", Fmt::A8R8G8B8, Fmt::X1R5G5B5, 0x00123456, 0x001F, 0xF8123456},
    {"A4R4G4B4 blue nibble", Fmt::A8R3G3B2, Fmt::A4R4G4B4, 0x0055, 0x000C, 0xC055},
    {"A8R3G3B2 reads its colour byte", Fmt::A8R8G8B8, Fmt::A8R3G3B2, 0x00000000, 0x0002, 0x80000000},
    {"zero blue into A1R5G5B5 clears bit 15", Fmt::A1R5G5B5, Fmt::X8R8G8B8, 0xFFFF, 0xFFFFFF00, 0x7FFF},
    {"a destination without alpha is unchanged", Fmt::R5G6B5, Fmt::R8G8B8, 0x1234, 0x808080, 0x1234},
};

TEST(UploadTest, AlphaMaskFromTheBlueChannel) {
  for (const MaskCase& c : kMaskCases) {
    SCOPED_TRACE(c.what);
    std::uint8_t src[4] = {}, dst[4] = {};
    PutRaw(src, c.srcFormat, c.src);
    PutRaw(dst, c.dstFormat, c.dstBefore);
    EXPECT_TRUE(CopyDIBAlphaByFormat(dst, 4, c.dstFormat, src, 4, c.srcFormat, 1, 1));
    EXPECT_EQ(GetRaw(dst, c.dstFormat), c.expected);
  }
}

// One row of pixels through the 2D layer's converting copy (the image-load conversion).
std::vector<std::uint8_t> Converted(int dstFormat, int srcFormat, const std::uint8_t* src, int pixels) {
  std::vector<std::uint8_t> out(std::size_t(pixels * 4), 0);
  EXPECT_TRUE(G2::ConvertDIB(out.data(), src, dstFormat, srcFormat, pixels * 4, pixels * 4, pixels, 1));
  return out;
}

// Every one of the hundred pairs writes what the converting copy writes. A destination with alpha bits also
// gets the alpha of its upload: the plane's byte, 0 where the colour is the key's, or the source's blue as
// the alpha of a mask; its expected row is built in A8R8G8B8 (which holds every format's colour and alpha
// exactly) and converted.
TEST(UploadTest, EveryPairWritesWhatTheConvertingCopyWrites) {
  const int formats[] = {Fmt::R8G8B8,   Fmt::A8R8G8B8, Fmt::X8R8G8B8, Fmt::R5G6B5, Fmt::X1R5G5B5,
                         Fmt::A1R5G5B5, Fmt::A4R4G4B4, Fmt::R3G3B2,   Fmt::A8R3G3B2, Fmt::X4R4G4B4};
  constexpr int kPixels = 3;
  const std::uint8_t src[16] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,
                                0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x87};
  const std::uint8_t plane[kPixels] = {0x00, 0x7F, 0xFF};
  for (int d : formats)
    for (int s : formats) {
      SCOPED_TRACE(testing::Message() << d << " from " << s);
      const int bytes = G2::FormatBytes(d) * kPixels;
      const bool alpha = d == Fmt::A8R8G8B8 || d == Fmt::A1R5G5B5 || d == Fmt::A4R4G4B4 || d == Fmt::A8R3G3B2;
      // The source as A8R8G8B8 values; the key is its first pixel's colour.
      const std::vector<std::uint8_t> wide = Converted(Fmt::A8R8G8B8, s, src, kPixels);
      std::uint32_t argb[kPixels];
      std::memcpy(argb, wide.data(), sizeof(argb));
      const std::uint32_t key = argb[0];
      const auto expect = [&](auto alphaOf) {
        if (!alpha) return Converted(d, s, src, kPixels);
        std::uint32_t with[kPixels];
        for (int i = 0; i < kPixels; ++i) with[i] = (argb[i] & 0xFFFFFFu) | std::uint32_t(alphaOf(i)) << 24;
        return Converted(d, Fmt::A8R8G8B8, reinterpret_cast<const std::uint8_t*>(with), kPixels);
      };
      const auto written = [&](const std::vector<std::uint8_t>& row) {
        return std::vector<std::uint8_t>(row.begin(), row.begin() + bytes);
      };

      std::vector<std::uint8_t> dst(16, 0);
      ASSERT_TRUE(ConvertDIBByFormat(dst.data(), 16, d, src, 16, s, plane, kPixels, kPixels, 1));
      EXPECT_EQ(written(dst), written(expect([&](int i) { return plane[i]; }))) << "with the plane";
      ASSERT_TRUE(ConvertDIBByFormat(dst.data(), 16, d, src, 16, s, nullptr, 0, kPixels, 1));
      EXPECT_EQ(written(dst), written(expect([](int) { return 0xFF; }))) << "opaque without a plane";
      ASSERT_TRUE(ConvertDIBColorKeyByFormat(dst.data(), 16, d, src, 16, s, plane, kPixels, key, kPixels, 1));
      EXPECT_EQ(written(dst), written(expect([&](int i) {
                  return ((argb[i] ^ key) & 0xFFFFFFu) == 0 ? 0 : plane[i];
                }))) << "keyed";

      // A mask keeps the destination's colour and gives it the source's blue as alpha.
      // A destination without alpha bits is left as it is.
      std::vector<std::uint8_t> before = Converted(d, Fmt::A8R8G8B8, src + 4, kPixels);
      const std::vector<std::uint8_t> unchanged = before;
      std::memcpy(argb, Converted(Fmt::A8R8G8B8, d, before.data(), kPixels).data(), sizeof(argb));
      std::uint8_t blue[kPixels];
      for (int i = 0; i < kPixels; ++i) blue[i] = wide[std::size_t(i * 4)];
      ASSERT_TRUE(CopyDIBAlphaByFormat(before.data(), 16, d, src, 16, s, kPixels, 1));
      EXPECT_EQ(written(before), written(alpha ? expect([&](int i) { return blue[i]; }) : unchanged)) << "alpha mask";
    }
}

// Codes outside the ten are refused on either side and nothing is written then.
TEST(UploadTest, UnknownCodesAreRefused) {
  std::uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int bad : {0, Fmt::A8, 31, Fmt::Display}) {
    SCOPED_TRACE(bad);
    std::uint8_t untouched[8] = {};
    EXPECT_FALSE(ConvertDIBColorKeyByFormat(untouched, 8, bad, src, 8, Fmt::R8G8B8, nullptr, 0, 0, 2, 1));
    EXPECT_FALSE(ConvertDIBColorKeyByFormat(untouched, 8, Fmt::A8R8G8B8, src, 8, bad, nullptr, 0, 0, 2, 1));
    EXPECT_FALSE(ConvertDIBByFormat(untouched, 8, Fmt::A8R8G8B8, src, 8, bad, nullptr, 0, 2, 1));
    EXPECT_FALSE(CopyDIBAlphaByFormat(untouched, 8, bad, src, 8, Fmt::R8G8B8, 2, 1));
    for (std::uint8_t b : untouched) EXPECT_EQ(b, 0);
  }
  // A missing buffer with something to write is refused rather than dereferenced.
  EXPECT_FALSE(ConvertDIBByFormat(nullptr, 8, Fmt::A8R8G8B8, src, 8, Fmt::R8G8B8, nullptr, 0, 2, 1));
  EXPECT_TRUE(ConvertDIBByFormat(nullptr, 8, Fmt::A8R8G8B8, nullptr, 8, Fmt::R8G8B8, nullptr, 0, 0, 0));
}

}  // namespace
