/*
 * Checks the surfaces that rest on system objects: a front that makes an inner surface and passes
 * calls on to it, a DIB section that GDI can draw into, and a DirectDraw surface whose pixels can
 * be reached only between Lock and Unlock. The tests share state across the process, namely the
 * surface registry, the DirectDraw manager with its entry per window, the counters of live GDI
 * objects and the injected DirectDraw faults. Counters are therefore compared with an earlier
 * reading, and faults are set back after use. The load tests write a small bitmap with an alpha
 * file beside it and read both back through the surface. The last test ends its own process, so it
 * runs in a child.
 */
#include "graphics2d/ddraw/direct_draw.h"
#include "graphics2d/ddraw/direct_draw_surface.h"
#include "graphics2d/surface/dd_surface.h"
#include "graphics2d/surface/dib_section.h"
#include "graphics2d/surface/surface_front.h"
#include "graphics2d/text/text_surface.h"
#include "platform/testing.h"
#include "platform/win32/gdi.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace Fmt = G2D::Fmt;
using G2D::CDDSurface;
using G2D::CDIBSection;
using G2D::CDirectDraw;
using G2D::CDirectDrawManager;
using G2D::CSurface;
using G2D::CSurfaceManager;

// The handle serves as a distinct non-null key for a window and stands for no real one. The tests
// use different numbers, so they do not meet in state kept per window.
HWND FakeWindow(std::uintptr_t n) { return reinterpret_cast<HWND>(0x2000 + n); }

TEST(SurfaceFront, ChoosesTheInnerSurface) {
  const HWND withDirectDraw = FakeWindow(1);
  const HWND withoutDirectDraw = FakeWindow(2);
  // Only the first window gets a DirectDraw object. The second is left without one, so asking for
  // DirectDraw there has to fall through to the other two kinds.
  ASSERT_TRUE(CDirectDrawManager::GetInstance()->Initialize(withDirectDraw));
  struct Case {
    const char* what;
    HWND window;
    bool useDirectDraw;
    bool useDIBSection;
    int innerType;
  };
  // The choice has an order: DirectDraw if it is both asked for and present for the window, then a
  // DIB section if allowed, then plain memory. The first case sets both switches to show that
  // DirectDraw wins.
  const Case cases[] = {
      {"DirectDraw asked and present", withDirectDraw, true, true, G2D::kSurfaceDDSurface},
      {"DirectDraw asked, window has none: DIB section", withoutDirectDraw, true, true, G2D::kSurfaceDIBSection},
      {"DirectDraw asked, window has none: memory", withoutDirectDraw, true, false, G2D::kSurfaceDIB},
      {"DirectDraw present but not asked", withDirectDraw, false, true, G2D::kSurfaceDIBSection},
      {"memory", withDirectDraw, false, false, G2D::kSurfaceDIB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSurface front;
    // The window and the DirectDraw switch must be set before Create, because Create is where the
    // inner surface is chosen.
    front.SetHWnd(c.window);
    front.SetUseDirectDraw(c.useDirectDraw);
    ASSERT_TRUE(front.Create(6, 4, true, false, Fmt::R8G8B8, c.useDIBSection));
    EXPECT_EQ(front.GetType(), G2D::kSurfaceFront);
    ASSERT_NE(front.GetSurface(), nullptr);
    EXPECT_EQ(front.GetSurface()->GetType(), c.innerType);
    EXPECT_EQ(front.GetSurface()->GetHWnd(), c.window);
    EXPECT_EQ(CSurfaceManager::GetInstance()->CountEntries(front.GetSurface()), 1) << "the inner surface registers";
    EXPECT_EQ(CSurfaceManager::GetInstance()->CountEntries(&front), 0) << "the front does not";
    // A plain memory surface has no device context to give, so GetDC answers null there. ReleaseDC
    // is then called all the same and must cope with nothing being held.
    EXPECT_EQ((front.GetDC() != nullptr), c.innerType != G2D::kSurfaceDIB);
    front.ReleaseDC();
    // Operations go through to the inner surface.
    SIZE size{};
    EXPECT_EQ(front.GetSize(&size)->cx, 6);
    EXPECT_EQ(front.GetFormat(), Fmt::R8G8B8);
    EXPECT_TRUE(front.HasAlphaPlane());
    EXPECT_TRUE(front.Fill(0xFF102030));
    EXPECT_EQ(front.GetPixel(5, 3) & 0xFFFFFF, 0x102030u);
    front.Release();
    EXPECT_EQ(front.GetSurface(), nullptr);
  }
  // The manager outlives the test, so the entry for this window is taken out by hand.
  CDirectDrawManager::GetInstance()->Release(withDirectDraw);
}

TEST(SurfaceFront, WithoutAnInnerSurfaceEverythingAnswersEmpty) {
  CSurface front;
  // The size starts at 7 so that the zero below proves GetSize wrote to it.
  SIZE size{7, 7};
  EXPECT_EQ(front.GetSize(&size)->cx, 0);
  EXPECT_FALSE(front.IsCreated());
  EXPECT_FALSE(front.Lock());
  EXPECT_EQ(front.GetBits(), nullptr);
  EXPECT_EQ(front.GetDC(), nullptr);
  EXPECT_FALSE(front.Restore());
  // The front does not fall back to a memory surface when a requested DIB section cannot hold the
  // format; the whole Create fails.
  EXPECT_FALSE(front.Create(4, 4, false, false, Fmt::A4R4G4B4, true)) << "GDI cannot hold A4R4G4B4";
  EXPECT_EQ(front.GetSurface(), nullptr) << "a failed create keeps no inner surface";
}

TEST(DIBSection, FormatsGiveSectionsOrFail) {
  struct Case {
    int format;
    bool ok;
    int pitch;
  };
  // Rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes and become 12,
  // three 16-bit ones take 6 and become 8. The display format expects 12, which fits a desktop of
  // 24 or 32 bits.
  const Case cases[] = {
      {Fmt::R8G8B8, true, 12},   {Fmt::A8R8G8B8, true, 12}, {Fmt::X8R8G8B8, true, 12}, {Fmt::R5G6B5, true, 8},
      {Fmt::X1R5G5B5, true, 8},  {Fmt::A1R5G5B5, true, 8},  {Fmt::A4R4G4B4, false, 0}, {Fmt::R3G3B2, false, 0},
      {Fmt::A8R3G3B2, false, 0}, {Fmt::X4R4G4B4, false, 0}, {Fmt::Display, true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    CDIBSection section;
    EXPECT_EQ(section.Create(3, 2, false, false, c.format, true), c.ok);
    EXPECT_EQ(section.IsCreated(), c.ok);
    EXPECT_EQ(section.GetBitmap() != nullptr, c.ok);
    EXPECT_EQ(section.GetPitch(), c.pitch);
    EXPECT_EQ(CSurfaceManager::GetInstance()->CountEntries(&section), c.ok ? 1 : 0);
  }
  const int objects = platform::testing::LiveGdiObjects();
  {
    CDIBSection section;
    ASSERT_TRUE(section.Create(3, 2, true, false, Fmt::R8G8B8, true));
    // The section is created with an alpha plane, yet the count rises by one only, so the plane is
    // no GDI object of its own.
    EXPECT_EQ(platform::testing::LiveGdiObjects(), objects + 1);
  }
  EXPECT_EQ(platform::testing::LiveGdiObjects(), objects) << "the destructor deletes the bitmap";
}

TEST(DIBSection, OneDeviceContextAtATimeAndGdiDrawsIntoThePixels) {
  CDIBSection section;
  ASSERT_TRUE(section.Create(8, 4, false, false, Fmt::X8R8G8B8, true));
  const int contexts = platform::testing::LiveDeviceContexts();
  HDC first = section.GetDC();
  ASSERT_NE(first, nullptr);
  // The second call gives up the context of the first, so the first handle must not be used after
  // this line.
  HDC second = section.GetDC();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(platform::testing::LiveDeviceContexts(), contexts + 1) << "two GetDC calls leave one context out";

  // GDI draws through the context; the pixels show it once the surface is locked.
  HFONT font = CreateFontA(4, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ ゴシック");
  HGDIOBJ old = SelectObject(second, font);
  // Drawing a space paints just the background of its cell, which makes the pixel at the origin
  // the background colour whatever the font looks like.
  SetBkColor(second, RGB(1, 2, 3));
  TextOutA(second, 0, 0, " ", 1);
  // The old font goes back in before the new one is deleted, since GDI objects must not be deleted
  // while selected into a context.
  SelectObject(second, old);
  DeleteObject(font);
  const int flushes = platform::testing::GdiFlushCount();
  section.ReleaseDC();
  EXPECT_EQ(platform::testing::LiveDeviceContexts(), contexts);
  EXPECT_GT(platform::testing::GdiFlushCount(), flushes);
  ASSERT_TRUE(section.Lock());
  EXPECT_EQ(section.GetPixel(0, 0) & 0xFFFFFF, 0x010203u);
  section.Unlock();
  section.Release();
  EXPECT_EQ(section.GetDC(), nullptr);
}

// GDI may batch its drawing, so direct access to the pixels needs a flush first. Locks nest: two
// locks and two unlocks add two flushes in all, one of them on the locking side.
TEST(DIBSection, LockAndUnlockFlushGdi) {
  CDIBSection section;
  ASSERT_TRUE(section.Create(2, 2, false, false, Fmt::R5G6B5, true));
  int flushes = platform::testing::GdiFlushCount();
  EXPECT_TRUE(section.Lock());
  EXPECT_TRUE(section.Lock());
  EXPECT_EQ(platform::testing::GdiFlushCount(), flushes + 1) << "a second lock does not flush again";
  section.Unlock();
  section.Unlock();
  EXPECT_EQ(platform::testing::GdiFlushCount(), flushes + 2);
}

TEST(DDSurface, PixelsOnlyWhileLocked) {
  // Declared before the surface that holds a pointer to it, and so destroyed after it.
  CDirectDraw directDraw(FakeWindow(3));
  CDDSurface surface(&directDraw);
  EXPECT_EQ(surface.GetType(), G2D::kSurfaceDDSurface);
  ASSERT_TRUE(surface.Create(5, 3, true, true, Fmt::R5G6B5, false));
  EXPECT_TRUE(surface.IsCreated());
  EXPECT_TRUE(surface.IsColorKeyEnabled());
  EXPECT_TRUE(surface.HasAlphaPlane());
  EXPECT_TRUE(surface.GetDirectDrawSurface()->IsSystemMemory()) << "always asked for in system memory";
  EXPECT_EQ(surface.GetBits(), nullptr);
  EXPECT_EQ(surface.GetPitch(), 0);
  ASSERT_TRUE(surface.Lock());
  EXPECT_NE(surface.GetBits(), nullptr);
  // Five 16-bit pixels take 10 bytes, padded to 12.
  EXPECT_EQ(surface.GetPitch(), 12);
  surface.Unlock();
  EXPECT_EQ(CSurfaceManager::GetInstance()->CountEntries(&surface), 1);

  EXPECT_TRUE(surface.Fill(0xFFF80000));
  EXPECT_EQ(surface.GetPixel(4, 2), 0xFFF80000u);
  EXPECT_EQ(surface.GetBits(), nullptr) << "the default operations unlock again";

  surface.Release();
  EXPECT_FALSE(surface.IsCreated());
  EXPECT_EQ(CSurfaceManager::GetInstance()->CountEntries(&surface), 0);

  // The same object was created successfully above, so the refusal comes from the injected fault
  // alone. Faults apply to the whole process and are cleared again at the end.
  platform::testing::DirectDrawFaults faults;
  faults.systemMemorySurface = true;
  platform::testing::SetDirectDrawFaults(faults);
  EXPECT_FALSE(surface.Create(5, 3, false, false, Fmt::R5G6B5, false));
  EXPECT_FALSE(surface.IsCreated());
  platform::testing::SetDirectDrawFaults({});
}

// A 2 x 2 24-bit BMP: bottom row blue, green; top row red, white (rows bottom first, as in the file).
std::string SmallBmp() {
  // The 54 bytes are a file header of 14 and an info header of 40, zeroed so that only the fields
  // that matter need filling in.
  std::string s(54, '\0');
  auto u32 = [&s](std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); };
  s[0] = 'B', s[1] = 'M';
  u32(10, 54);
  u32(14, 40);
  u32(18, 2);
  u32(22, 2);
  s[26] = 1;
  s[28] = 24;
  // The length is passed explicitly because the data holds zero bytes, at which a plain literal
  // would end. Each pixel is stored as blue, green, red, and two pixels make 6 bytes, padded to 8.
  s += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8);  // blue, green, padding
  s += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);  // red, white, padding
  // The file size is written last, once both rows are in: 54 + 16 = 70.
  u32(2, static_cast<std::uint32_t>(s.size()));
  return s;
}

class SurfaceLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteNative("pic.bmp", SmallBmp());
    // The alpha file shares the base name of the picture and is found through it, as the tests
    // pass only the bitmap path. It holds one byte per pixel with the top row first, the reverse
    // of the row order in the bitmap.
    dir_.WriteNative("pic.alp", std::string("\x10\x20\x30\x40", 4));
    path_ = dir_.Path("pic.bmp");
  }
  // Clears the faults here so that a test which leaves early through a failed ASSERT does not hand
  // them on.
  void TearDown() override { platform::testing::SetDirectDrawFaults({}); }
  orvane_test::TempFolder dir_;
  std::string path_;
};

TEST_F(SurfaceLoad, FrontLoadsIntoTheChosenSurface) {
  for (bool useDIBSection : {true, false}) {
    SCOPED_TRACE(useDIBSection);
    CSurface front;
    ASSERT_TRUE(front.Load(path_.c_str(), false, Fmt::X8R8G8B8, useDIBSection));
    EXPECT_EQ(front.GetType(), G2D::kSurfaceFront);
    EXPECT_EQ(front.GetSurface()->GetType(), useDIBSection ? G2D::kSurfaceDIBSection : G2D::kSurfaceDIB);
    EXPECT_EQ(front.GetDC() != nullptr, useDIBSection);
    front.ReleaseDC();
    EXPECT_EQ(front.GetPixel(0, 0) & 0xFFFFFF, 0xFF0000u) << "the file's last row is the top row";
    EXPECT_EQ(front.GetPixel(1, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(front.GetAlpha(1, 0), 0x20);
    // A failed load also drops the inner surface that the earlier successful load had made.
    EXPECT_FALSE(front.Load(dir_.Path("missing.bmp").c_str(), false, Fmt::X8R8G8B8, useDIBSection));
    EXPECT_EQ(front.GetSurface(), nullptr);
  }
}

TEST_F(SurfaceLoad, DirectDrawSurfaceLoadsThroughALock) {
  CDirectDraw directDraw(FakeWindow(4));
  CDDSurface surface(&directDraw);
  ASSERT_TRUE(surface.Load(path_.c_str(), false, Fmt::R5G6B5, false));
  EXPECT_EQ(surface.GetBits(), nullptr) << "unlocked after the load";
  // The top byte is the alpha 0x10, and red 0xFF comes back as 0xF8 from five bits. White at (1,
  // 0) reads F8 FC F8, since green has six bits.
  EXPECT_EQ(surface.GetPixel(0, 0), 0x10F80000u) << "red, with the alpha file's byte";
  EXPECT_EQ(surface.GetPixel(1, 0), 0x20F8FCF8u);
  EXPECT_EQ(surface.GetAlpha(0, 1), 0x30);
  EXPECT_EQ(G2D::CSurfaceManager::GetInstance()->CountEntries(&surface), 1);
  ASSERT_TRUE(surface.Restore()) << "reloads its file";
  EXPECT_EQ(surface.GetPixel(0, 0), 0x10F80000u) << "red, with the alpha file's byte";

  // Without a lock there is nowhere to convert into: the load fails and leaves nothing behind.
  platform::testing::DirectDrawFaults faults;
  faults.lock = true;
  platform::testing::SetDirectDrawFaults(faults);
  EXPECT_FALSE(surface.Load(path_.c_str(), false, Fmt::R5G6B5, false));
  // The surface held a picture before this call, so a failed load does not keep the old contents.
  EXPECT_FALSE(surface.IsCreated());
  EXPECT_EQ(G2D::CSurfaceManager::GetInstance()->CountEntries(&surface), 0);
}

// Surfaces held by statics made before the registry are destroyed after it at exit: the program still ends
// cleanly. Run in a fresh process, where this test makes the registry itself.
TEST(SurfaceRegistryDeathTest, SurfacesOutlivingTheRegistryExitCleanly) {
  // The threadsafe style starts the test program anew for the child instead of only forking, so no
  // earlier test has made the registry there. Statics and atexit handlers run in reverse order of
  // their registration. The handler is registered after its surface is constructed and before the
  // first Create, so it runs once the registry is gone but while the surface still exists. The
  // results are gathered without stopping early, and exit code 2 tells a failed Create from a
  // clean end.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static CDIBSection released;
        std::atexit([] { released.Release(); });  // released by hand after the registry is gone
        static CDirectDraw directDraw(FakeWindow(9));
        static CDDSurface dd(&directDraw);
        static G2D::CDIB dib;
        static CDIBSection section;
        static G2D::CTextSurface text;
        bool made = dd.Create(4, 4, true, false, Fmt::X8R8G8B8, false);
        made = dib.Create(4, 4, true, false, Fmt::A8R8G8B8, false) && made;
        made = section.Create(4, 4, false, false, Fmt::R8G8B8, true) && made;
        made = text.Create("A", 1, 0, Fmt::A8R8G8B8, false) && made;
        made = released.Create(4, 4, false, false, Fmt::R5G6B5, true) && made;
        std::exit(made ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
