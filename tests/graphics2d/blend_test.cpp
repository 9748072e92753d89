// The per-pixel blend of every mode: worked values, the early exits, the blend context used below the
// rectangle level, and the colour key.
#include "g2d_test_util.h"

#include "base/util/utility.h"
#include "graphics2d/blit/blend.h"
#include "graphics2d/blit/blit.h"
#include "graphics2d/blit/convert_rect.h"

namespace g2d_test {
namespace {

using VaduZiriZOV4er::Base::CCPUID;

// Forces the processor flags the blend sees for the life of the object.
class ForcedCpu {
 public:
  // The member initialiser runs before the body, so saved_ holds the flags in force before the
  // override. The flags belong to the CCPUID singleton, so the override reaches all code in the
  // process that reads them while the object lives.
  explicit ForcedCpu(std::uint32_t flags) : saved_(CCPUID::GetInstance()->GetFlags()) {
    CCPUID::GetInstance()->SetFlagsForTest(flags);
  }
  // Runs on every way out of the test's scope, including the early return of a failed ASSERT, so
  // later tests see the flags they would have had. Nested objects unwind correctly because each
  // one restores what it found.
  ~ForcedCpu() { CCPUID::GetInstance()->SetFlagsForTest(saved_); }

 private:
  std::uint32_t saved_;
};

// One 1x1 blend and its expected result. The rows below fill it by position, so a field added or
// moved here shifts the meaning of every row.
struct BlendCase {
  const char* what;
  int dstFormat, srcFormat;
  std::uint32_t dst, src;  // raw pixels
  // Besides giving the plane's value, these choose the mode: -1 makes RunCase pass a null plane
  // pointer. With neither plane the blend uses opacity alone or the key, a source plane gives mode
  // 2, a destination plane mode 3 and both mode 4.
  int dstPlane, srcPlane;  // -1: no plane
  bool key;
  std::uint32_t keyValue;
  // Not limited to 0..255: two rows pass 300 and -5 to pin the clamping.
  int opacity;
  std::uint32_t expected;
  int expectedPlane;  // -1: not checked
};

// Some results worked through. X1 blue 0x1F widens by a shift to 31 * 8 = 248 (0xF8), without
// filling the low bits, and at opacity 128 onto black it gives 124 (0x7C). Mode 2 multiplies: 128
// * 128 / 255 = 64 (0x40). Mode 4 adds and takes off 255: 128 + 128 - 255 = 1, while 155 + 100 -
// 255 = 0 draws nothing. In mode 3 a plane of 128 under opacity 128 grows to 128 + 128 * 127 / 255
// = 191.
const BlendCase kWorkedValues[] = {
    {"R8G8B8 (1,1,1) onto itself at 128 stays", Fmt::R8G8B8, Fmt::R8G8B8, 0x010101, 0x010101, -1, -1, false, 0, 128,
     0x010101, -1},
    {"X4 onto X4 at 255 copies", Fmt::X4R4G4B4, Fmt::X4R4G4B4, 0x5000, 0x3FFF, -1, -1, false, 0, 255, 0x3FFF, -1},
    {"white onto X4 at 255: X nibble F", Fmt::X4R4G4B4, Fmt::R8G8B8, 0x5000, 0xFFFFFF, -1, -1, false, 0, 255, 0xFFFF,
     -1},
    {"white onto X4 at 128: X nibble kept", Fmt::X4R4G4B4, Fmt::R8G8B8, 0x5000, 0xFFFFFF, -1, -1, false, 0, 128,
     0x5888, -1},
    {"white onto X8 at 128: X byte kept", Fmt::X8R8G8B8, Fmt::R8G8B8, 0xAB000000, 0xFFFFFF, -1, -1, false, 0, 128,
     0xAB808080, -1},
    {"white onto X8 at 255: X byte cleared", Fmt::X8R8G8B8, Fmt::R8G8B8, 0xAB000000, 0xFFFFFF, -1, -1, false, 0, 255,
     0x00FFFFFF, -1},
    {"R5G6B5 white onto red at 128", Fmt::R5G6B5, Fmt::R5G6B5, 0xF800, 0xFFFF, -1, -1, false, 0, 128, 0xF3EF, -1},
    {"white onto opaque A1 red at 128", Fmt::A1R5G5B5, Fmt::R8G8B8, 0xFC00, 0xFFFFFF, -1, -1, false, 0, 128, 0xFE10,
     -1},
    {"A8R8G8B8 over A8R8G8B8", Fmt::A8R8G8B8, Fmt::A8R8G8B8, 0x80646464, 0x80C8C8C8, -1, -1, false, 0, 255,
     0xBFA5A5A5, -1},
    {"onto a transparent A8R8G8B8: copy with effective alpha", Fmt::A8R8G8B8, Fmt::R8G8B8, 0x00123456, 0xFFFFFF, -1,
     -1, false, 0, 100, 0x64FFFFFF, -1},
    {"X1 blue at 255 onto R8G8B8", Fmt::R8G8B8, Fmt::X1R5G5B5, 0x123456, 0x001F, -1, -1, false, 0, 255, 0x0000F8, -1},
    {"X1 blue at 128 onto black", Fmt::R8G8B8, Fmt::X1R5G5B5, 0x000000, 0x001F, -1, -1, false, 0, 128, 0x00007C, -1},
    {"X8 source's fourth byte is never read", Fmt::R8G8B8, Fmt::X8R8G8B8, 0x000000, 0x00FFFFFF, -1, -1, false, 0, 255,
     0xFFFFFF, -1},
    {"key matches pure green of an X8 source", Fmt::R8G8B8, Fmt::X8R8G8B8, 0x123456, 0x1200FF00, -1, -1, true,
     0xFF00FF00, 255, 0x123456, -1},
    {"key alpha 0 never matches a 32-bit source without alpha", Fmt::R8G8B8, Fmt::X8R8G8B8, 0x123456, 0x1200FF00, -1,
     -1, true, 0x0000FF00, 255, 0x00FF00, -1},
    {"quantised key matches a 16-bit source by colour", Fmt::R8G8B8, Fmt::R5G6B5, 0x123456, 0x07E0, -1, -1, true,
     0x0000FC00, 255, 0x123456, -1},
    {"quantised key matches an opaque A1 source by colour", Fmt::R8G8B8, Fmt::A1R5G5B5, 0x123456, 0x83E0, -1, -1,
     true, 0x0000F800, 255, 0x123456, -1},
    {"mode 3 onto plane 0: copy, plane takes the effective alpha", Fmt::R8G8B8, Fmt::R8G8B8, 0x000000, 0x123456, 0,
     -1, false, 0, 100, 0x123456, 100},
    {"mode 3 onto A8R8G8B8 blue at 255", Fmt::A8R8G8B8, Fmt::R8G8B8, 0xFF0000FF, 0xFF0000, 0x80, -1, false, 0, 255,
     0xFFFF0000, 255},
    {"mode 3 onto A8R8G8B8 blue at 128", Fmt::A8R8G8B8, Fmt::R8G8B8, 0xFF0000FF, 0xFF0000, 0x80, -1, false, 0, 128,
     0xFFAA0054, 191},
    {"mode 3 composite into X8: X byte cleared", Fmt::X8R8G8B8, Fmt::R8G8B8, 0xAB000000, 0xFFFFFF, 255, -1, false, 0,
     128, 0x00808080, 255},
    {"mode 2: product of opacity and plane", Fmt::X8R8G8B8, Fmt::R8G8B8, 0x00000000, 0xFFFFFF, -1, 128, false, 0, 128,
     0x00404040, -1},
    {"mode 4: clamped sum of opacity and plane", Fmt::X8R8G8B8, Fmt::R8G8B8, 0x00000000, 0xFFFFFF, 255, 128, false, 0,
     128, 0x00010101, 255},
    {"mode 4 below the sum's threshold: nothing", Fmt::R8G8B8, Fmt::R8G8B8, 0x000000, 0xFFFFFF, 7, 100, false, 0, 155,
     0x000000, 7},
    {"a pixel already showing the source is not written", Fmt::X8R8G8B8, Fmt::R8G8B8, 0xAB123456, 0x123456, -1, -1,
     false, 0, 128, 0xAB123456, -1},
    {"opacity above 255 acts as 255", Fmt::R5G6B5, Fmt::R8G8B8, 0x0000, 0xFFFFFF, -1, -1, false, 0, 300, 0xFFFF, -1},
    {"opacity below 0 acts as 0", Fmt::R5G6B5, Fmt::R8G8B8, 0x0000, 0xFFFFFF, 40, -1, false, 0, -5, 0x0000, 40},
    {"A8R3G3B2 destination composite keeps result alpha", Fmt::A8R3G3B2, Fmt::R8G8B8, 0x8000, 0xFFFFFF, -1, -1, false,
     0, 128, 0xBFB6, -1},
};

// Runs one 1x1 blend through the dispatcher (with the processor's fast kernels switched off).
void RunCase(const BlendCase& c, std::uint32_t* out, int* plane) {
  // Four bytes hold the widest format, and the pitch of 4 passed below matches them. Narrower
  // formats leave the rest at zero.
  std::uint8_t d[4] = {}, s[4] = {};
  SetRaw(d, c.dstFormat, c.dst);
  SetRaw(s, c.srcFormat, c.src);
  // A plane of -1 turns into 255 here, but its address is not passed on. The caller then gets 255
  // back in *plane, which says nothing about the blend.
  std::uint8_t dp = std::uint8_t(c.dstPlane), sp = std::uint8_t(c.srcPlane);
  const RECT one{0, 0, 1, 1};
  // ASSERT_TRUE needs a function returning void, which is why the results leave through pointers.
  // If it fails, *out and *plane keep what the caller had in them.
  ASSERT_TRUE(G2D::BlendRect(d, s, c.dstFormat, c.srcFormat, c.dstPlane >= 0 ? &dp : nullptr,
                             c.srcPlane >= 0 ? &sp : nullptr, c.key, c.keyValue, 4, 4, 1, 1, c.opacity, 1, 1, 1, 1, 0,
                             0, one, one));
  *out = Raw(d, c.dstFormat);
  *plane = dp;
}

TEST(Blend, WorkedValues) {
  // RunCase does not touch the processor flags itself. This object has to outlive the loop for the
  // rows to run without the fast kernels.
  ForcedCpu none(0);
  for (const BlendCase& c : kWorkedValues) {
    SCOPED_TRACE(c.what);
    std::uint32_t got = 0;
    int plane = 0;
    RunCase(c, &got, &plane);
    EXPECT_EQ(got, c.expected) << std::hex << got;
    if (c.expectedPlane >= 0) {
      EXPECT_EQ(plane, c.expectedPlane);
    }
  }
}

// An A4R4G4B4 source pixel with alpha nibble 0 is invisible in every mode, and opacity 0 changes nothing.
TEST(Blend, InvisibleSourcesChangeNothing) {
  ForcedCpu none(0);
  for (int mode = 0; mode < 5; ++mode) {
    // Modes by number: 0 opacity alone, 1 colour key, 2 source plane, 3 destination plane, 4 both
    // planes.
    const bool dstPlane = mode >= 3, srcPlane = mode == 2 || mode == 4;
    for (const FormatName& dst : kFormats) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " onto " << dst.name);
      // The source is white with alpha nibble 0, and the key of mode 1 is green. The key therefore
      // cannot match, and the zero alpha alone must keep the pixel out. The planes are high (200
      // and 255), so they do not hide it either.
      BlendCase c{"", dst.code, Fmt::A4R4G4B4, 0x1234, 0x0FFF, dstPlane ? 200 : -1, srcPlane ? 255 : -1, mode == 1,
                  0xFF00FF00, 255, 0x1234, dstPlane ? 200 : -1};
      // A one-byte format stores only the low byte of the raw 0x1234.
      const std::uint32_t unchanged = G2D::FormatBytes(dst.code) == 1 ? 0x34u : 0x1234u;
      std::uint32_t got = 0;
      int plane = 0;
      RunCase(c, &got, &plane);
      EXPECT_EQ(got, unchanged);
      if (dstPlane) {
        EXPECT_EQ(plane, 200);
      }
      // The second run keeps the planes and the key but swaps in a solid white source, so opacity
      // 0 is now the only reason for nothing to change.
      c.srcFormat = Fmt::R8G8B8;
      c.src = 0xFFFFFF;
      c.opacity = 0;
      RunCase(c, &got, &plane);
      EXPECT_EQ(got, unchanged) << "opacity 0";
      if (dstPlane) {
        EXPECT_EQ(plane, 200);
      }
    }
  }
}

// Calls the pixel routines directly. Pixels are bytes in the order B, G, R, A, so the first
// destination reads as 0x80646464. Its new alpha is 128 + 128 * 127 / 255 = 191 (0xBF). The
// transparent source is then laid over that result, so the second check depends on the first blend
// having run.
TEST(Blend, OverOperatorAndStores) {
  std::uint8_t dst[4] = {100, 100, 100, 128};
  const std::uint8_t src[4] = {200, 200, 200, 128};
  G2D::BlendPixelARGB(src, dst);
  EXPECT_EQ(Raw(dst, Fmt::A8R8G8B8), 0xBFA5A5A5u);
  const std::uint8_t transparent[4] = {1, 2, 3, 0};
  G2D::BlendPixelARGB(transparent, dst);
  EXPECT_EQ(Raw(dst, Fmt::A8R8G8B8), 0xBFA5A5A5u);

  std::uint8_t x1[2] = {0x00, 0x80};  // black with bit 15 set
  const std::uint8_t half[4] = {0xFF, 0xFF, 0xFF, 128};
  // White at 128 over black gives 31 * 128 / 255, rounded to 16, in each five-bit channel: 0x4210
  // is 16, 16, 16 with bit 15 clear.
  G2D::BlendPixel_X1R5G5B5_Store(x1, half);
  EXPECT_EQ(Raw(x1, Fmt::X1R5G5B5), 0x4210u) << "partial store clears bit 15";
  std::uint8_t x4[2] = {0x00, 0x50};
  const std::uint8_t full[4] = {0xFF, 0xFF, 0xFF, 255};
  G2D::BlendPixel_X4R4G4B4_Store(x4, full);
  EXPECT_EQ(Raw(x4, Fmt::X4R4G4B4), 0xFFFFu);
  std::uint8_t a1[2] = {0x00, 0x00};  // transparent: the colour is written as it is
  // Over a transparent pixel there is no mixing with black: the channels come out at 31, not 16,
  // and alpha 128 sets the alpha bit.
  G2D::BlendPixel_A1R5G5B5_Store(a1, half);
  EXPECT_EQ(Raw(a1, Fmt::A1R5G5B5), 0xFFFFu);
}

// A user below the rectangle level: a dissolve-like pattern of single pixels through the context.
TEST(Blend, ContextSeekMoveAndSwitch) {
  Surface dst(4, 3, Fmt::R8G8B8, true);
  Surface src(4, 3, Fmt::R8G8B8);
  src.FillRaw(0xFFFFFF);
  dst.FillPlane(0);
  G2D::BlendBlitInfo info;
  // A key is given as well, yet the destination plane decides the mode. The source plane is null,
  // so its pitch of 77 must be dropped: step and pitch become 0 and the plane pointer cannot
  // wander.
  info.Init(dst.GetBits(), src.GetBits(), dst.GetAlphaBits(), nullptr, true, 0xFF00FF00, dst.GetPitch(),
            src.GetPitch(), dst.GetAlphaPitch(), 77);
  EXPECT_EQ(info.mode, G2D::BlendBlitMode::DstAlpha);
  EXPECT_EQ(info.dstAlphaStep, 1);
  EXPECT_EQ(info.srcAlphaStep, 0);
  EXPECT_EQ(info.srcAlphaPitch, 0);
  info.SeekDst24(1, 1);
  info.SeekSrc24(1, 1);
  EXPECT_EQ(info.dstRow, dst.At(1, 1));
  EXPECT_EQ(info.dstAlphaRow, &dst.PlaneAt(1, 1));
  // Both 2s are column offsets from the sought pixel, not an x and a y: the write lands at (1 + 2,
  // 1) = (3, 1).
  G2D::BlendPixel_R8G8B8_From_R8G8B8(&info, 2, 2, 90);
  // Moves count from the sought position (1, 1), which the pixel write left alone, so this reaches
  // (0, 2).
  info.MoveDst24(-1, 1);
  info.MoveSrc24(-1, 1);
  EXPECT_EQ(info.dstRow, dst.At(0, 2));
  EXPECT_EQ(info.dstAlphaRow, &dst.PlaneAt(0, 2));
  G2D::BlendPixel_R8G8B8_From_R8G8B8(&info, 0, 0, 255);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool first = x == 3 && y == 1, second = x == 0 && y == 2;
      // The first pixel is full white although blended at 90: its plane was 0, so the colour is
      // copied and the plane takes the 90. The colour of dst is not filled in this test, so the
      // zeros expected elsewhere rely on the surface starting out black.
      EXPECT_EQ(dst.RawAt(x, y), first || second ? 0xFFFFFFu : 0u) << x << "," << y;
      EXPECT_EQ(dst.PlaneAt(x, y), first ? 90 : second ? 255 : 0) << x << "," << y;
    }
  // Unknown modes do nothing.
  info.mode = 9;
  // Pixel (0, 0) was not touched above, so a write under the unknown mode would show there.
  info.SeekDst24(0, 0);
  info.SeekSrc24(0, 0);
  G2D::BlendPixel_R8G8B8_From_R8G8B8(&info, 0, 0, 255);
  EXPECT_EQ(dst.RawAt(0, 0), 0u);

  G2D::BlendBlitInfo plain;
  plain.Init(dst.GetBits(), src.GetBits(), nullptr, nullptr, false, 0, 12, 12, 5, 5);
  EXPECT_EQ(plain.mode, G2D::BlendBlitMode::Opacity);
  EXPECT_EQ(plain.dstAlphaPitch, 0);
  // Without a plane the seek must leave the pointer null instead of adding an offset to it,
  // because null is how a missing plane is recognised.
  plain.SeekDst32(1, 1);
  EXPECT_EQ(plain.dstAlphaRow, nullptr);
}

TEST(Blend, RectangleLoopRefusesNullBitsAndAcceptsEmptyClips) {
  // Each buffer is one row of four 24-bit pixels, hence the pitch of 12 and the 4 x 1 size.
  std::uint8_t a[12] = {}, b[12] = {0xFF, 0xFF, 0xFF};
  const RECT one{0, 0, 1, 1};
  EXPECT_FALSE(G2D::BlendRect_R8G8B8_From_R8G8B8(nullptr, b, nullptr, nullptr, false, 0, 12, 12, 0, 0, 255, 4, 1, 4,
                                                 1, 0, 0, one, one));
  // Position 9 lies beyond the four-pixel width, so clipping leaves nothing. That counts as
  // success, unlike null bits.
  EXPECT_TRUE(G2D::BlendRect_R8G8B8_From_R8G8B8(a, b, nullptr, nullptr, false, 0, 12, 12, 0, 0, 255, 4, 1, 4, 1, 9,
                                                0, one, RECT{0, 0, 4, 1}));
  // The dispatcher has no blend onto A8 and reports it by returning false.
  EXPECT_FALSE(G2D::BlendRect(a, b, Fmt::A8, Fmt::R8G8B8, nullptr, nullptr, false, 0, 12, 12, 0, 0, 255, 4, 1, 4, 1,
                              0, 0, one, one));
  for (std::uint8_t v : a) EXPECT_EQ(v, 0);
}

// Every pair: an opaque source blended at full opacity lands exactly as the converting copy writes it, and at
// opacity 0 not at all; a wrongly wired pair shows here.
TEST(Blend, EveryPairAtFullOpacityMatchesTheConvertingCopy) {
  ForcedCpu none(0);
  // All are opaque, since a translucent source would mix with the destination and differ from a
  // plain copy. The last two have different values in each channel, so swapped channels show up,
  // which white would hide.
  const std::uint32_t colours[] = {0xFFFFFFFF, 0xFF13579B, 0xFF80C0A0};
  for (const FormatName& dst : kFormats) {
    for (const FormatName& src : kFormats) {
      for (std::uint32_t argb : colours) {
        SCOPED_TRACE(testing::Message() << dst.name << " from " << src.name << " colour " << std::hex << argb);
        // Both destinations start from the same bytes, so bits that a format leaves unwritten
        // compare equal.
        std::uint8_t s[4] = {}, blended[4] = {0x11, 0x22, 0x33, 0x44}, copied[4] = {0x11, 0x22, 0x33, 0x44};
        G2D::PackPixel(src.code, s, G2D::ArgbToBgra(argb));
        const RECT one{0, 0, 1, 1};
        // Opacity 0 has to come first: copied still holds the starting bytes and serves as the
        // untouched reference until ConvertRect overwrites it.
        ASSERT_TRUE(G2D::BlendRect(blended, s, dst.code, src.code, nullptr, nullptr, false, 0, 4, 4, 0, 0, 0, 1, 1, 1,
                                   1, 0, 0, one, one));
        EXPECT_EQ(Raw(blended, dst.code), Raw(copied, dst.code)) << "opacity 0";
        ASSERT_TRUE(G2D::BlendRect(blended, s, dst.code, src.code, nullptr, nullptr, false, 0, 4, 4, 0, 0, 255, 1, 1, 1,
                                   1, 0, 0, one, one));
        ASSERT_TRUE(G2D::ConvertRect(copied, s, dst.code, src.code, nullptr, nullptr, false, 4, 4, 0, 0, 1, 1, 1, 1, 0,
                                     0, one, one));
        EXPECT_EQ(Raw(blended, dst.code), Raw(copied, dst.code));
      }
    }
  }
}

// Colour keys on surfaces: the key reported by GetColorKey is what the blend compares.
TEST(Blend, SurfaceColorKeysPerFormat) {
  ForcedCpu none(0);
  for (const FormatName& f : kFormats) {
    SCOPED_TRACE(f.name);
    Surface src(2, 1, f.code, false, true);
    // The green is stored at the format's own precision, for example 0xFC in R5G6B5, so the
    // surface's key has to agree with the stored value and not with the full 0xFF.
    src.Fill(0xFF00FF00);  // opaque green: the key
    src.FillRect(0xFFFF0000, RECT{1, 0, 2, 1});
    Surface dst(2, 1, Fmt::X8R8G8B8);
    dst.FillRaw(0x00123456);
    ASSERT_TRUE(G2D::BlendBlit(&dst, &src, 255, 0, 0));
    EXPECT_EQ(dst.RawAt(0, 0), 0x00123456u) << "key-coloured pixel left alone";
    // Red comes out differently according to the source format's precision, so this only asks for
    // a change. Exact colours are checked pair by pair in the test above.
    EXPECT_NE(dst.RawAt(1, 0), 0x00123456u) << "other pixel blended";
  }
}

}  // namespace
}  // namespace g2d_test
