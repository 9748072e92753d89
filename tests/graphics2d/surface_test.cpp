// The shared surface operations on the memory surface: per-pixel access, clears and fills, the registry and
// the locker, the scaled-blit entry.
#include "g2d_test_util.h"

#include "graphics2d/blit/fill.h"
#include "platform/testing.h"

namespace g2d_test {
namespace {

// Each format: SetPixel stores the colour as the format holds it and GetPixel reads it back opaque.
TEST(SurfacePixels, SetAndGetPixelPerFormat) {
  // Green 0x80 and blue 0x40 each lie in the top two bits of their channel, so even R3G3B2 returns
  // them whole. Only red 0xFF shows the depth: 0xF8 from five bits, 0xF0 from four and 0xE0 from
  // three.
  struct Case {
    int format;
    std::uint32_t readBack;  // of the colour 0x00FF8040 (alpha byte 0, which SetPixel ignores)
  } cases[] = {
      {Fmt::R8G8B8, 0xFFFF8040},   {Fmt::A8R8G8B8, 0xFFFF8040}, {Fmt::X8R8G8B8, 0xFFFF8040},
      {Fmt::R5G6B5, 0xFFF88040},   {Fmt::X1R5G5B5, 0xFFF88040}, {Fmt::A1R5G5B5, 0xFFF88040},
      {Fmt::A4R4G4B4, 0xFFF08040}, {Fmt::R3G3B2, 0xFFE08040},   {Fmt::A8R3G3B2, 0xFFE08040},
      {Fmt::X4R4G4B4, 0xFFF08040},
  };
  for (const Case& c : cases) {
    for (bool plane : {false, true}) {
      SCOPED_TRACE(testing::Message() << "format " << c.format << (plane ? " with plane" : ""));
      Surface s(4, 3, c.format, plane);
      s.SetPixel(2, 1, 0x00FF8040);
      EXPECT_EQ(s.GetPixel(2, 1), c.readBack);
      EXPECT_EQ(s.GetAlpha(2, 1), 255);
      if (plane) {
        // SetPixel makes the pixel opaque in the plane as well. If the plane kept its zero, the
        // product read by GetPixel would have no alpha.
        EXPECT_EQ(s.PlaneAt(2, 1), 255);
      }
      EXPECT_EQ(s.RawAt(1, 1), 0u) << "a neighbour changed";
      // Column 4 is the first one past the width of 4. Writes there are dropped, and reads give 0
      // with zero alpha, which no pixel set through SetPixel returns.
      s.SetPixel(4, 1, 0xFFFFFFFF);  // outside: nothing
      s.SetPixel(-1, 0, 0xFFFFFFFF);
      EXPECT_EQ(s.GetPixel(4, 1), 0u);
    }
  }
}

TEST(SurfacePixels, SetPixelIgnoresTheColoursAlpha) {
  Surface s(1, 1, Fmt::A8R8G8B8);
  s.SetPixel(0, 0, 0x00FF0000);
  // In memory the order is blue, green, red, alpha, and the last byte is 0xFF although the colour
  // passed in had alpha 0.
  const std::uint8_t expected[4] = {0x00, 0x00, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(s.At(0, 0), expected, 4), 0);
}

TEST(SurfacePixels, AlphaAccess) {
  Surface r5(1, 1, Fmt::R5G6B5);
  EXPECT_EQ(r5.GetAlpha(0, 0), 255);
  r5.SetAlpha(0, 0, 0x10);  // no alpha bits, no plane: unchanged
  EXPECT_EQ(r5.RawAt(0, 0), 0u);

  Surface a1(1, 1, Fmt::A1R5G5B5);
  EXPECT_EQ(a1.GetAlpha(0, 0), 0);
  a1.SetAlpha(0, 0, 1);
  // A single alpha bit holds only none or full, so any non-zero value is read back as 255.
  EXPECT_EQ(a1.GetAlpha(0, 0), 255);

  Surface a4(1, 1, Fmt::A4R4G4B4);
  // Storing 0x80 replaces the top nibble with 8 and leaves 0x123 alone. On reading, a non-zero
  // nibble is filled up with 0x0F, which gives 0x8F.
  a4.SetRawAt(0, 0, 0xF123);
  a4.SetAlpha(0, 0, 0x80);
  EXPECT_EQ(a4.RawAt(0, 0), 0x8123u);
  EXPECT_EQ(a4.GetAlpha(0, 0), 0x8F);

  // With a plane the plane is the alpha; GetPixel reads the product of plane and pixel alpha.
  Surface planed(2, 1, Fmt::A8R8G8B8, true);
  planed.SetRawAt(1, 0, 0x80FFFFFF);
  planed.SetAlpha(1, 0, 0x80);
  EXPECT_EQ(planed.PlaneAt(1, 0), 0x80);
  EXPECT_EQ(planed.RawAt(1, 0), 0x80FFFFFFu) << "pixel unchanged";
  // Both alphas are 128, and 128 * 128 / 255 is 64 after truncation. SetAlpha changed the plane
  // only, so the reading is lower than the value just set.
  EXPECT_EQ(planed.GetAlpha(1, 0), 64);
  planed.SetAlpha(5, 0, 1);  // outside: nothing
}

TEST(SurfacePixels, NotCreatedDoesNothing) {
  G2D::CDIB s;
  EXPECT_FALSE(s.IsCreated());
  s.SetPixel(0, 0, 0xFFFFFFFF);
  EXPECT_EQ(s.GetPixel(0, 0), 0u);
  EXPECT_FALSE(s.Clear());
  EXPECT_FALSE(s.Fill(0));
  EXPECT_FALSE(s.FillRect(0, RECT{0, 0, 1, 1}));
  EXPECT_FALSE(s.FillColor(0));
  EXPECT_FALSE(s.FillTransparent(0));
  // Restore remakes a surface from its earlier creation, and here there has been none.
  EXPECT_FALSE(s.Restore());
}

// Clear writes plain zero bytes and does not pack a colour. X4R4G4B4 shows the difference, because
// packing black in that format gives 0xF000 and not 0.
TEST(SurfaceFill, ClearZeroesPixelsAndPlane) {
  Surface s(3, 2, Fmt::X4R4G4B4, true);
  s.FillRaw(0xF123);
  s.FillPlane(0x77);
  EXPECT_TRUE(s.Clear());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(s.RawAt(x, y), 0u);
      EXPECT_EQ(s.PlaneAt(x, y), 0);
    }
}

TEST(SurfaceFill, RectangleIsClippedToTheSurface) {
  Surface s(100, 100, Fmt::R5G6B5);
  // Of the 15 x 15 rectangle only columns and rows 0 to 4 lie on the surface, hence the 25 pixels
  // counted below.
  EXPECT_TRUE(s.FillRect(0xFFFFFFFF, RECT{-10, -10, 5, 5}));
  int filled = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (s.RawAt(x, y) == 0xFFFF) {
        ++filled;
        EXPECT_TRUE(x < 5 && y < 5) << x << "," << y;
      }
  EXPECT_EQ(filled, 25);
  // A rectangle wholly outside counts as success and draws nothing; it is no error.
  EXPECT_TRUE(s.FillRect(0x00000000, RECT{200, 200, 300, 300}));
  EXPECT_EQ(s.RawAt(0, 0), 0xFFFFu);
}

// Fill of 0x80FF0000 (half-transparent red) per format, without and with a plane.
TEST(SurfaceFill, FillPerFormatWithAndWithoutPlane) {
  // Without a plane the alpha goes into the pixel, as far as the format can hold it: 0x80 becomes
  // nibble 8 in A4R4G4B4 and a set bit in A1R5G5B5. With a plane it goes there and the pixel's own
  // alpha is made opaque. Storing it in both would apply it twice, since the two are multiplied on
  // reading, and 128 would come back as 64.
  struct Case {
    int format;
    std::uint32_t noPlane, withPlane;
  } cases[] = {
      {Fmt::R8G8B8, 0xFF0000, 0xFF0000},         {Fmt::A8R8G8B8, 0x80FF0000, 0xFFFF0000},
      {Fmt::X8R8G8B8, 0x00FF0000, 0x00FF0000},   {Fmt::R5G6B5, 0xF800, 0xF800},
      {Fmt::X1R5G5B5, 0x7C00, 0x7C00},           {Fmt::A1R5G5B5, 0xFC00, 0xFC00},
      {Fmt::A4R4G4B4, 0x8F00, 0xFF00},           {Fmt::R3G3B2, 0xE0, 0xE0},
      {Fmt::A8R3G3B2, 0x80E0, 0xFFE0},           {Fmt::X4R4G4B4, 0xFF00, 0xFF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    Surface bare(2, 2, c.format);
    EXPECT_TRUE(bare.Fill(0x80FF0000));
    EXPECT_EQ(bare.RawAt(1, 1), c.noPlane);
    Surface planed(2, 2, c.format, true);
    EXPECT_TRUE(planed.Fill(0x80FF0000));
    EXPECT_EQ(planed.RawAt(1, 1), c.withPlane);
    EXPECT_EQ(planed.PlaneAt(1, 1), 0x80);
    // Transparent fill: zero colour, zero plane, own alpha bits opaque under the plane.
    EXPECT_TRUE(planed.FillTransparentRect(0xFFFFFFFF, RECT{0, 0, 1, 1}));
    G2D::Bgra px{};
    G2D::UnpackPixel(c.format, planed.At(0, 0), &px);
    EXPECT_EQ(px.r | px.g | px.b, 0);
    // Formats without alpha bits also pass, because unpacking supplies 255 for them.
    EXPECT_EQ(px.a, 255);
    EXPECT_EQ(planed.PlaneAt(0, 0), 0);
    // The neighbour outside the rectangle still has the alpha of the earlier fill.
    EXPECT_EQ(planed.PlaneAt(1, 0), 0x80);
  }
  Surface a1(1, 1, Fmt::A1R5G5B5);
  // The smallest non-zero alpha already sets the single bit.
  a1.Fill(0x01000000);
  EXPECT_EQ(a1.GetAlpha(0, 0), 255);
  a1.Fill(0x00FFFFFF);
  EXPECT_EQ(a1.GetAlpha(0, 0), 0);
}

// FillColor replaces the colour channels and keeps the alpha bits and the plane.
TEST(SurfaceFill, ColorFillKeepsAlpha) {
  // X bits are not treated alike. X4R4G4B4 keeps its top nibble, so 0x5123 becomes 0x5F00 where
  // Fill would set it to F, and X8R8G8B8 keeps its fourth byte. X1R5G5B5 clears bit 15, while
  // A1R5G5B5 keeps it as alpha.
  struct Case {
    int format;
    std::uint32_t before, after;  // raw pixel around a FillColor with pure red
  } cases[] = {
      {Fmt::A4R4G4B4, 0x5123, 0x5F00},       {Fmt::X4R4G4B4, 0x5123, 0x5F00},
      {Fmt::A1R5G5B5, 0x8000, 0xFC00},       {Fmt::A1R5G5B5, 0x0000, 0x7C00},
      {Fmt::X1R5G5B5, 0x8000, 0x7C00},       {Fmt::R5G6B5, 0x0000, 0xF800},
      {Fmt::A8R8G8B8, 0x42000000, 0x42FF0000}, {Fmt::X8R8G8B8, 0xAB000000, 0xABFF0000},
      {Fmt::A8R3G3B2, 0x4200, 0x42E0},       {Fmt::R3G3B2, 0x1F, 0xE0},
      {Fmt::R8G8B8, 0x123456, 0xFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    Surface s(2, 1, c.format, true);
    // Raw values are written so that the unused bits can hold patterns which packing a colour
    // would not produce.
    s.FillRaw(c.before);
    s.FillPlane(0x33);
    EXPECT_TRUE(s.FillColor(0x00FF0000));
    EXPECT_EQ(s.RawAt(1, 0), c.after);
    EXPECT_EQ(s.PlaneAt(1, 0), 0x33);
  }
}

TEST(SurfaceFill, FormatOutsideTheTenIsRefused) {
  std::uint8_t bits[16] = {};
  const std::uint32_t colour = 0xFFFFFFFF;
  const SIZE size{2, 2};
  const RECT all{0, 0, 2, 2};
  EXPECT_FALSE(G2D::FillSurfaceRect(bits, 8, nullptr, 0, Fmt::A8, &colour, size, all));
  EXPECT_FALSE(G2D::FillSurfaceColorRect(bits, 8, Fmt::A8, &colour, size, all));
  // Null pixels are refused even with a valid format. The null plane passed in these calls is the
  // normal way to say there is none.
  EXPECT_FALSE(G2D::FillSurfaceRect(nullptr, 8, nullptr, 0, Fmt::R8G8B8, &colour, size, all));
  std::uint8_t out[16] = {};
  EXPECT_FALSE(G2D::WriteDIB24(out, 8, bits, 8, Fmt::A8, size, POINT{0, 0}, all, all));
  EXPECT_FALSE(G2D::StretchBlitByFormat(Fmt::A8, Fmt::R8G8B8, bits, bits, size, size, all, all, all));
  // This call has no success flag, so a refused format shows up as an empty rectangle.
  EXPECT_EQ(G2D::GetStretchBlitDestRectByFormat(Fmt::R8G8B8, Fmt::A8, size, size, all, all, all), (RECT{}));
  G2D::CDIB dib;
  EXPECT_FALSE(dib.Create(2, 2, false, false, Fmt::A8, false));
}

TEST(SurfaceRegistry, CreateRegistersAndReleaseUnregisters) {
  auto* manager = G2D::CSurfaceManager::GetInstance();
  G2D::CDIB managed;
  EXPECT_TRUE(managed.Create(2, 2, false, false, Fmt::R8G8B8, false));
  EXPECT_EQ(manager->CountEntries(&managed), 1);
  managed.Release();
  EXPECT_EQ(manager->CountEntries(&managed), 0);
  manager->Unregister(&managed);  // not registered: nothing

  G2D::CDIB unmanaged;
  EXPECT_EQ(unmanaged.GetHWnd(), nullptr) << "no application owns this thread";
  EXPECT_TRUE(unmanaged.IsManaged());
  // The switch has to be set before Create, which is where a surface enters the registry.
  unmanaged.SetManaged(false);
  EXPECT_TRUE(unmanaged.Create(2, 2, false, false, Fmt::R8G8B8, false));
  EXPECT_EQ(manager->CountEntries(&unmanaged), 0);

  // Each Create is registered anew after the Release it starts with; the destructor unregisters.
  {
    G2D::CDIB twice;
    twice.Create(1, 1, false, false, Fmt::R8G8B8, false);
    // Without the Release at the start of Create, the same surface could end up in the registry
    // twice.
    twice.Create(1, 1, false, false, Fmt::R8G8B8, false);
    EXPECT_EQ(manager->CountEntries(&twice), 1);
  }
}

// The locker locks on construction and unlocks on destruction, but only if its lock succeeded. It
// accepts a null surface and then reports that it is not locked, so callers must test the flag
// before touching pixels.
TEST(SurfaceLocker, LocksAndUnlocksOnce) {
  { G2D::CSurfaceLocker none(nullptr);
    EXPECT_FALSE(none.locked); }
  RecordingSurface s(1, 1, Fmt::R8G8B8);
  {
    G2D::CSurfaceLocker lock(&s);
    EXPECT_TRUE(lock.locked);
  }
  EXPECT_EQ(s.locks, 1);
  EXPECT_EQ(s.unlocks, 1);
  // From here on the surface refuses its lock, so the unlock count must stay where it was.
  s.lockResult = false;
  {
    G2D::CSurfaceLocker lock(&s);
    EXPECT_FALSE(lock.locked);
  }
  EXPECT_EQ(s.unlocks, 1) << "a refused lock is not unlocked";
}

TEST(SurfaceCreate, SizesPitchesAndRefusals) {
  struct Case {
    int width, format, pitch;
  } cases[] = {{3, Fmt::R5G6B5, 8}, {3, Fmt::R3G3B2, 4}, {3, Fmt::A8R8G8B8, 12}, {3, Fmt::R8G8B8, 12},
               {5, Fmt::R8G8B8, 16}};
  for (const Case& c : cases) {
    G2D::CDIB s;
    ASSERT_TRUE(s.Create(c.width, 2, true, false, c.format, false));
    EXPECT_EQ(s.GetPitch(), c.pitch) << c.format;
    // The alpha plane has one byte per pixel and no padding, so its pitch is the bare width of 3
    // even where the pixel rows are padded to 4 or more.
    EXPECT_EQ(s.GetAlphaPitch(), c.width);
  }
  G2D::CDIB display;
  ASSERT_TRUE(display.Create(2, 2, false, true, Fmt::Display, false));
  EXPECT_EQ(display.GetFormat(), G2D::DesktopFormat());
  EXPECT_TRUE(display.IsColorKeyEnabled());
  EXPECT_TRUE(display.Restore());  // remade at the same size, still in the desktop's format
  EXPECT_EQ(display.GetFormat(), G2D::DesktopFormat());
  SIZE size{};
  EXPECT_EQ(display.GetSize(&size)->cx, 2);

  G2D::CDIB bad;
  EXPECT_FALSE(bad.Create(0, 5, false, false, Fmt::R8G8B8, false));
  EXPECT_FALSE(bad.Create(5, 5, false, false, 99, false));
  EXPECT_FALSE(bad.Create(5, -1, false, false, Fmt::R8G8B8, false));
  // Each side is acceptable by itself, but the product is 2^40 pixels, and its byte count does not
  // fit in 32 bits. The size must be refused before it is used for an allocation.
  EXPECT_FALSE(bad.Create(1 << 20, 1 << 20, false, false, Fmt::R8G8B8, false));
  EXPECT_FALSE(bad.IsCreated());
}

// Format 103 follows the desktop's depth at every creation; a depth without a format is refused.
TEST(SurfaceCreate, DisplayFormatFollowsTheDesktop) {
  // The destructor resets the depth on every way out, including a failed ASSERT, so that the tests
  // after this one do not see a changed desktop.
  struct Restore {
    ~Restore() { platform::testing::SetScreenBitsPerPixel(0); }
  } restore;
  platform::testing::SetScreenBitsPerPixel(16);
  G2D::CDIB s;
  ASSERT_TRUE(s.Create(3, 2, false, false, Fmt::Display, false));
  EXPECT_EQ(s.GetFormat(), Fmt::R5G6B5);
  EXPECT_EQ(s.GetPitch(), 8);
  platform::testing::SetScreenBitsPerPixel(24);
  // Restore goes back to the format that was asked for, not the one it became. The surface made as
  // R5G6B5 therefore turns into R8G8B8 once the desktop has 24 bits.
  ASSERT_TRUE(s.Restore());
  EXPECT_EQ(s.GetFormat(), Fmt::R8G8B8);
  platform::testing::SetScreenBitsPerPixel(8);
  // A failed Restore does not keep the old surface; it is left uncreated.
  EXPECT_FALSE(s.Restore());
  EXPECT_FALSE(s.IsCreated());
}

TEST(SurfaceStretchBlit, ClipsAndReportsWithoutCopying) {
  RecordingSurface dst(8, 8, Fmt::R8G8B8);
  Surface src(8, 8, Fmt::R8G8B8);
  src.FillRaw(0xFFFFFF);
  EXPECT_FALSE(dst.StretchBlit(&src, RECT{0, 0, 4, 4}, RECT{0, 0, 8, 8}));
  EXPECT_EQ(dst.RawAt(0, 0), 0u) << "no pixels are copied";
  EXPECT_EQ(dst.stretches, 1);
  EXPECT_EQ(dst.lastTouched, (RECT{0, 0, 4, 4}));
  // The member call supplies full opacity and mode 0 itself.
  EXPECT_EQ(dst.lastOpacity, 255);
  EXPECT_EQ(dst.lastMode, 0);
  // A destination that is clipped away entirely still reaches the surface's hook, with an empty
  // touched rectangle, and counts as the second stretch.
  EXPECT_TRUE(G2D::StretchBlit(&dst, &src, RECT{20, 20, 30, 30}, RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8}));
  EXPECT_EQ(dst.lastTouched, (RECT{0, 0, 0, 0}));
  EXPECT_FALSE(dst.StretchBlit(nullptr, RECT{0, 0, 4, 4}, RECT{0, 0, 8, 8}));
  // A destination with no width is refused before the hook is called, as is a null source, so the
  // count stays at 2.
  EXPECT_FALSE(dst.StretchBlit(&src, RECT{0, 0, 0, 4}, RECT{0, 0, 8, 8}));
  EXPECT_EQ(dst.stretches, 2);
}

}  // namespace
}  // namespace g2d_test
