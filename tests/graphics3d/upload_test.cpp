// Upload of image rows into locked surfaces: row order, colour key, alpha plane and alpha masks.
#include "graphics3d/upload/convert_dib_by_format.h"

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

// Every one of the hundred pairs is served by all three dispatchers; codes outside the ten are refused on
// either side and nothing is written then.
TEST(UploadTest, EveryPairServedAndUnknownCodesRefused) {
  const int formats[] = {Fmt::R8G8B8,   Fmt::A8R8G8B8, Fmt::X8R8G8B8, Fmt::R5G6B5, Fmt::X1R5G5B5,
                         Fmt::A1R5G5B5, Fmt::A4R4G4B4, Fmt::R3G3B2,   Fmt::A8R3G3B2, Fmt::X4R4G4B4};
  std::uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8}, dst[8] = {}, plane[2] = {9, 10};
  for (int d : formats)
    for (int s : formats) {
      SCOPED_TRACE(testing::Message() << d << " from " << s);
      EXPECT_TRUE(ConvertDIBColorKeyByFormat(dst, 8, d, src, 8, s, plane, 2, 0xFF00FF00, 2, 1));
      EXPECT_TRUE(ConvertDIBByFormat(dst, 8, d, src, 8, s, nullptr, 0, 2, 1));
      EXPECT_TRUE(CopyDIBAlphaByFormat(dst, 8, d, src, 8, s, 2, 1));
    }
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
