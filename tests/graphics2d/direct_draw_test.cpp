/*
 * Drives the DirectDraw wrappers against a stub whose failures, surface format and screen depth
 * the tests can set. A typical test picks the faults, makes a device object for a made-up window,
 * creates surfaces on it and then checks return values, wrapper state and captured log lines.
 * Device objects live either in the manager, one for each window, or directly in the test.
 * Surfaces point to their device object and are listed in a registry that can release them by
 * owner. The stub's settings, the manager and the registry outlive a single test, so each test has
 * to leave them as it found them.
 */
#include "base/thread/thread_local.h"
#include "graphics2d/ddraw/direct_draw.h"
#include "graphics2d/ddraw/direct_draw_surface.h"
#include "graphics2d/surface/pixel_format.h"
#include "platform/testing.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace Fmt = G2D::Fmt;
using G2D::CDirectDraw;
using G2D::CDirectDrawManager;
using G2D::CDirectDrawSurface;
using G2D::CDirectDrawSurfaceManager;
using VaduZiriZOV4er::Base::Thread::ComThreadCount;

// The handles stand for no real window and only have to differ. Each test uses numbers of its own,
// so an object left in the manager could not be taken for that of another test.
HWND FakeWindow(std::uintptr_t n) { return reinterpret_cast<HWND>(0x1000 + n); }

// Resets the stub's faults and formats around each test.
class DirectDrawTest : public ::testing::Test {
 protected:
  // Runs after the test body, so objects local to the test are destroyed while its faults still
  // hold.
  void TearDown() override {
    platform::testing::SetDirectDrawFaults({});
    platform::testing::SetDirectDrawSurfaceFormat(0, 0, 0, 0);
    platform::testing::SetScreenBitsPerPixel(0);
  }
  // Starts from a fresh set, so a call replaces the earlier faults instead of adding to them. The
  // plain function pointer accepts only lambdas without captures.
  static void Faults(void (*set)(platform::testing::DirectDrawFaults&)) {
    platform::testing::DirectDrawFaults f;
    set(f);
    platform::testing::SetDirectDrawFaults(f);
  }
  // Gathers lines over the whole test, so cases that compare the exact list clear it first.
  orvane_test::DebugCapture log_;
};

TEST_F(DirectDrawTest, ManagerKeepsOneObjectPerWindow) {
  CDirectDrawManager* manager = CDirectDrawManager::GetInstance();
  // Kept as a baseline, since the thread may already have initialised COM; the checks look at the
  // difference only.
  const int com = ComThreadCount();
  ASSERT_TRUE(manager->Initialize(FakeWindow(1)));
  CDirectDraw* first = manager->GetDirectDraw(FakeWindow(1));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->GetDirectDraw(), nullptr);
  ASSERT_NE(first->GetClipper(), nullptr);
  EXPECT_NE(first->GetClipper()->GetClipper(), nullptr);
  EXPECT_EQ(ComThreadCount(), com + 1);

  // A second object for the same window is refused and logged, and the COM count must not grow for
  // it.
  EXPECT_FALSE(manager->Initialize(FakeWindow(1)));
  EXPECT_TRUE(log_.Contains("CDirectDrawManager::Initialize() hWndにDirectDrawが複数作成されようとしました"));
  EXPECT_EQ(manager->GetDirectDraw(FakeWindow(1)), first) << "the first object stays";

  manager->Release(FakeWindow(2));  // a window without an object: nothing
  EXPECT_EQ(manager->GetDirectDraw(FakeWindow(2)), nullptr);
  manager->Release(FakeWindow(1));
  EXPECT_EQ(manager->GetDirectDraw(FakeWindow(1)), nullptr);
  EXPECT_EQ(ComThreadCount(), com) << "the destructor undoes the COM initialisation once";
}

TEST_F(DirectDrawTest, FailedCreationIsNotListedAndRestoresCom) {
  struct Case {
    const char* what;
    void (*faults)(platform::testing::DirectDrawFaults&);
    // The whole log in order, so an extra or missing line fails the case as well.
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no COM object", [](platform::testing::DirectDrawFaults& f) { f.createInstance = true; },
       {"CDirectDraw::_Initialize() CoCreateInstanceに失敗しました",
        "CDirectDraw::CDirectDraw() DirectDraw作成に失敗しました"}},
      {"both driver modes refused",
       [](platform::testing::DirectDrawFaults& f) { f.halInitialize = f.helInitialize = true; },
       {"CDirectDraw::_Initialize() HALでのInitializeに失敗しました",
        "CDirectDraw::_Initialize() HELでのInitializeに失敗しました",
        "CDirectDraw::CDirectDraw() DirectDraw作成に失敗しました"}},
  };
  CDirectDrawManager* manager = CDirectDrawManager::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    Faults(c.faults);
    const int com = ComThreadCount();
    // Both cases use the same window. Had the first failure left an entry behind, the second call
    // would be refused as a duplicate and log another line.
    EXPECT_FALSE(manager->Initialize(FakeWindow(3)));
    EXPECT_EQ(manager->GetDirectDraw(FakeWindow(3)), nullptr);
    EXPECT_EQ(ComThreadCount(), com);
    EXPECT_EQ(log_.Lines(), c.lines);
  }

  // Emulation alone is enough.
  log_.Clear();
  // The hardware attempt fails and is logged, then the emulated one succeeds, so a log line alone
  // does not mean that creation failed.
  Faults([](platform::testing::DirectDrawFaults& f) { f.halInitialize = true; });
  EXPECT_TRUE(manager->Initialize(FakeWindow(3)));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"CDirectDraw::_Initialize() HALでのInitializeに失敗しました"});
  // The manager lives on after the test, so the object has to be taken out by hand.
  manager->Release(FakeWindow(3));
}

TEST_F(DirectDrawTest, ClipperFailuresAreLoggedAndTolerated) {
  const struct {
    void (*faults)(platform::testing::DirectDrawFaults&);
    const char* line;
  } cases[] = {
      {[](platform::testing::DirectDrawFaults& f) { f.createClipper = true; },
       "CDirectDrawClipper::CDirectDrawClipper() DirectDrawClipper作成失敗"},
      {[](platform::testing::DirectDrawFaults& f) { f.clipperSetHWnd = true; },
       "CDirectDrawClipper::CDirectDrawClipper() SetHWnd()に失敗しました"},
  };
  for (const auto& c : cases) {
    log_.Clear();
    Faults(c.faults);
    CDirectDraw directDraw(FakeWindow(4));
    EXPECT_NE(directDraw.GetDirectDraw(), nullptr);
    // The wrapper object exists even when its clipper could not be made. Callers have to test the
    // inner pointer, not the wrapper.
    EXPECT_EQ(directDraw.GetClipper()->GetClipper(), nullptr);
    // The fault is still set, so trying again fails too.
    EXPECT_FALSE(directDraw.CreateClipper());
    EXPECT_TRUE(log_.Contains(c.line)) << c.line;
  }
}

TEST_F(DirectDrawTest, CooperativeLevelSetsTheFullScreenFlag) {
  CDirectDraw directDraw(FakeWindow(5));
  EXPECT_FALSE(directDraw.IsFullScreen());
  EXPECT_TRUE(directDraw.SetCooperativeLevel(DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
  EXPECT_TRUE(directDraw.IsFullScreen());
  // DirectDraw wants the exclusive flag together with full screen. The flag in the wrapper follows
  // successful calls only, so a refusal leaves it set.
  EXPECT_FALSE(directDraw.SetCooperativeLevel(DDSCL_FULLSCREEN)) << "refused: the flag stays";
  EXPECT_TRUE(directDraw.IsFullScreen());
  EXPECT_TRUE(directDraw.SetCooperativeLevel(G2D::kNormalCooperativeLevel));
  EXPECT_FALSE(directDraw.IsFullScreen());
}

// ---- surfaces ----

TEST_F(DirectDrawTest, SurfaceFormatsAndMemoryFallback) {
  CDirectDraw directDraw(FakeWindow(6));
  struct Case {
    const char* what;
    int format;
    bool systemMemory;
    void (*faults)(platform::testing::DirectDrawFaults&);
    bool ok;
    // A failed creation leaves format 0 and no system memory flag, so failing rows expect 0 and
    // false here.
    int wantFormat;
    bool wantSystem;
  };
  // Converts to the same function pointer type as the faults in the table.
  auto none = [](platform::testing::DirectDrawFaults&) {};
  // The fallback goes one way: a request for video memory may end up in system memory, but a
  // failed request for system memory is final. If the description can't be read, the surface is
  // kept and the requested format stands.
  const Case cases[] = {
      {"R8G8B8", Fmt::R8G8B8, true, none, true, Fmt::R8G8B8, true},
      {"A8R8G8B8 reads back as X8R8G8B8", Fmt::A8R8G8B8, true, none, true, Fmt::X8R8G8B8, true},
      {"R5G6B5", Fmt::R5G6B5, true, none, true, Fmt::R5G6B5, true},
      {"A1R5G5B5 reads back as X1R5G5B5", Fmt::A1R5G5B5, true, none, true, Fmt::X1R5G5B5, true},
      {"A4R4G4B4 is refused", Fmt::A4R4G4B4, true, none, false, 0, false},
      {"display format", Fmt::Display, false, none, true, Fmt::X8R8G8B8, false},
      {"video memory falls back to system memory", Fmt::R5G6B5, false,
       [](platform::testing::DirectDrawFaults& f) { f.videoMemorySurface = true; }, true, Fmt::R5G6B5, true},
      {"system memory is not retried", Fmt::R5G6B5, true,
       [](platform::testing::DirectDrawFaults& f) { f.systemMemorySurface = true; }, false, 0, false},
      {"no description: bits from the format", Fmt::X1R5G5B5, true,
       [](platform::testing::DirectDrawFaults& f) { f.getSurfaceDesc = true; }, true, Fmt::X1R5G5B5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Called for the rows without a fault too, which clears what the row before had set.
    Faults(c.faults);
    // A new object for each row, so no state carries over from the previous creation.
    CDirectDrawSurface surface(&directDraw);
    EXPECT_EQ(surface.CreateWithFallback(5, 3, c.format, c.systemMemory), c.ok);
    EXPECT_EQ(surface.IsCreated(), c.ok);
    EXPECT_EQ(surface.GetFormat(), c.wantFormat);
    EXPECT_EQ(surface.IsSystemMemory(), c.wantSystem);
    EXPECT_FALSE(surface.IsLost());
    if (c.ok) {
      EXPECT_EQ(surface.GetSize().cx, 5);
      EXPECT_EQ(surface.GetSize().cy, 3);
    }
  }
  EXPECT_TRUE(log_.Contains("CDirectDrawSurface::Create() GetSurfaceDescに失敗しました"));
}

TEST_F(DirectDrawTest, UnexpectedPixelFormatsAreLogged) {
  CDirectDraw directDraw(FakeWindow(7));
  CDirectDrawSurface surface(&directDraw);

  // Masks of four bits each match neither 16-bit layout with five or six bits. The surface is kept
  // under the requested format and the mismatch is only logged.
  platform::testing::SetDirectDrawSurfaceFormat(16, 0xF00, 0xF0, 0xF);
  EXPECT_TRUE(surface.CreateWithFallback(4, 4, Fmt::R5G6B5, true)) << "a 16-bit surface is kept";
  EXPECT_EQ(surface.GetFormat(), Fmt::R5G6B5);
  EXPECT_TRUE(log_.Contains("CDirectDrawSurface::Create() 16bpp不明フォーマット[RGB:f00,f0,f]"));

  // Red and blue are swapped against X8R8G8B8; this too is logged and accepted.
  platform::testing::SetDirectDrawSurfaceFormat(32, 0xFF, 0xFF00, 0xFF0000);
  EXPECT_TRUE(surface.CreateWithFallback(4, 4, Fmt::X8R8G8B8, true));
  EXPECT_TRUE(log_.Contains("CDirectDrawSurface::Create() 32bpp不明フォーマット[RGB:0xFF,0xFF00,0xFF0000]"));

  // Takes back the forced masks, so that the screen depth decides the display format below.
  platform::testing::SetDirectDrawSurfaceFormat(0, 0, 0, 0);
  platform::testing::SetScreenBitsPerPixel(8);
  EXPECT_FALSE(surface.CreateWithFallback(4, 4, Fmt::Display, true)) << "an 8-bit display surface is refused";
  // The object held a surface from the creation before. A refused creation does not bring that one
  // back.
  EXPECT_FALSE(surface.IsCreated());
  EXPECT_TRUE(log_.Contains("CDirectDrawSurface::Create() 8bpp不明フォーマット[RGB:0x0,0x0,0x0]"));
}

TEST_F(DirectDrawTest, LockAndDeviceContextExcludeEachOther) {
  CDirectDraw directDraw(FakeWindow(8));
  CDirectDrawSurface surface(&directDraw);
  EXPECT_FALSE(surface.Lock()) << "not created";
  ASSERT_TRUE(surface.CreateWithFallback(4, 2, Fmt::X8R8G8B8, true));
  // Bits and pitch are there only between Lock and Unlock; a pointer kept after that must not be
  // used.
  EXPECT_EQ(surface.GetBits(), nullptr);
  EXPECT_EQ(surface.GetPitch(), 0);
  ASSERT_TRUE(surface.Lock());
  EXPECT_NE(surface.GetBits(), nullptr);
  // Four pixels of four bytes each.
  EXPECT_EQ(surface.GetPitch(), 16);
  EXPECT_FALSE(surface.Lock());
  EXPECT_TRUE(log_.Contains("CDirectDrawSurface::Lock() Lock中に再度lockしようとしました"));
  EXPECT_EQ(surface.GetDC(), nullptr) << "DirectDraw refuses a context while locked";
  EXPECT_TRUE(log_.Contains("CDirectDrawSurface::GetDC() Lock中にデバイスコンテキストを取得できません"));
  // The refused second Lock did not disturb the first, so exactly one Unlock succeeds.
  EXPECT_TRUE(surface.Unlock());
  EXPECT_FALSE(surface.Unlock());
  EXPECT_EQ(surface.GetBits(), nullptr);

  HDC dc = surface.GetDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(surface.GetDC(), dc) << "the context out is handed out again";
  EXPECT_FALSE(surface.Lock());
  EXPECT_TRUE(log_.Contains("CDirectDrawSurface::Lock() デバイスコンテキスト取得中にLockはできません"));
  // Contexts are not counted: after two GetDC calls one ReleaseDC gives the context back, and a
  // second one fails.
  EXPECT_TRUE(surface.ReleaseDC());
  EXPECT_FALSE(surface.ReleaseDC());

  // Set only now, so creation and the locks above work and just this Lock fails.
  Faults([](platform::testing::DirectDrawFaults& f) { f.lock = true; });
  EXPECT_FALSE(surface.Lock());
  EXPECT_EQ(surface.GetBits(), nullptr);
  EXPECT_FALSE(surface.SetParameter(5));
  // A refused parameter is not stored.
  EXPECT_EQ(surface.GetParameter(), 0u);
}

TEST_F(DirectDrawTest, BlitsBetweenSurfaces) {
  CDirectDraw directDraw(FakeWindow(9));
  CDirectDrawSurface a(&directDraw), b(&directDraw), empty(&directDraw);
  ASSERT_TRUE(a.CreateWithFallback(2, 2, Fmt::X8R8G8B8, true));
  ASSERT_TRUE(b.CreateWithFallback(2, 2, Fmt::X8R8G8B8, true));
  ASSERT_TRUE(a.Lock());
  // The second pixel of the first row, which can be reached without the pitch.
  reinterpret_cast<std::uint32_t*>(a.GetBits())[1] = 0x123456;
  // DirectDraw does not blit from a locked surface, so the lock has to end before the copy.
  a.Unlock();
  EXPECT_TRUE(b.BltFast(&a, 0, 0, nullptr, false));
  EXPECT_TRUE(b.Blt(&a, nullptr, nullptr, false));
  // The refused blit must also leave b as it was, which the pixel check below confirms.
  EXPECT_FALSE(b.Blt(&empty, nullptr, nullptr, false)) << "the source must be created";
  ASSERT_TRUE(b.Lock());
  EXPECT_EQ(reinterpret_cast<std::uint32_t*>(b.GetBits())[1], 0x123456u);
  b.Unlock();
}

TEST_F(DirectDrawTest, ReleasePassLeavesSurfacesRegistered) {
  CDirectDrawSurfaceManager* registry = CDirectDrawSurfaceManager::GetInstance();
  // Held by pointer so that the test can delete it before the surfaces that refer to it.
  auto owner = std::make_unique<CDirectDraw>(FakeWindow(10));
  CDirectDraw other(FakeWindow(11));
  CDirectDrawSurface mine1(owner.get()), mine2(owner.get()), theirs(&other);
  for (CDirectDrawSurface* s : {&mine1, &mine2, &theirs}) ASSERT_TRUE(s->CreateWithFallback(2, 2, Fmt::R5G6B5, true));
  ASSERT_NE(mine1.GetDC(), nullptr);  // a context out is given back in the pass

  registry->ReleaseSurfaces(owner.get());
  EXPECT_FALSE(mine1.IsCreated());
  EXPECT_FALSE(mine2.IsCreated());
  EXPECT_TRUE(theirs.IsCreated());
  // An entry belongs to the wrapper object, not to its DirectDraw surface, so even the two
  // released ones are still listed, once each.
  for (CDirectDrawSurface* s : {&mine1, &mine2, &theirs}) EXPECT_EQ(registry->CountEntries(s), 1);

  // Deleting the DirectDraw object runs the same pass; the surfaces can be made again only on a live owner.
  ASSERT_TRUE(mine1.CreateWithFallback(2, 2, Fmt::R5G6B5, true));
  owner.reset();
  EXPECT_FALSE(mine1.IsCreated());
  // Only the surface of the other owner is left. The stub counts all surfaces, so one leaked by an
  // earlier test in the same run would show here as well.
  EXPECT_EQ(platform::testing::LiveDirectDrawSurfaces(), 1);
}

// A surface that makes other surfaces while it is released in a pass.
class SurfaceThatMakesSurfaces : public CDirectDrawSurface {
 public:
  // Both pointers lead to variables of the test. The surface stored through kept belongs to the
  // test, which deletes it.
  SurfaceThatMakesSurfaces(CDirectDraw* owner, CDirectDrawSurface** kept, const void** gone)
      : CDirectDrawSurface(owner), owner_(owner), kept_(kept), gone_(gone) {}
  void Release() override {
    // Acts on the first release only: once a surface has been stored, later calls go straight to
    // the base class.
    if (kept_ != nullptr && *kept_ == nullptr) {
      *kept_ = new CDirectDrawSurface(owner_);
      auto* shortLived = new CDirectDrawSurface(owner_);
      *gone_ = shortLived;
      // Registered and removed within one pass, so the registry must drop it even if it has not
      // been listed yet.
      delete shortLived;
    }
    // The surface's own release still has to happen, whatever was made before it.
    CDirectDrawSurface::Release();
  }

 private:
  CDirectDraw* owner_;
  CDirectDrawSurface** kept_;
  const void** gone_;
};

TEST_F(DirectDrawTest, SurfacesMadeAndDeletedDuringAPass) {
  CDirectDrawSurfaceManager* registry = CDirectDrawSurfaceManager::GetInstance();
  CDirectDraw owner(FakeWindow(12));
  CDirectDrawSurface* kept = nullptr;
  const void* gone = nullptr;
  {
    SurfaceThatMakesSurfaces maker(&owner, &kept, &gone);
    // Calls Release on the maker, which changes the registry while the registry is going through
    // its surfaces.
    registry->ReleaseSurfaces(&owner);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(registry->CountEntries(kept), 1) << "registered in the pass, listed after it";
    // The object is already deleted, so its address serves only as a key to look up.
    EXPECT_EQ(registry->CountEntries(static_cast<const G2D::IDDrawSurface*>(gone)), 0)
        << "a surface deleted in the pass leaves no record behind";
    EXPECT_EQ(registry->CountEntries(&maker), 1);
  }
  // Deleted while its owner is still alive, since owner is destroyed only at the end of the test.
  delete kept;
}

}  // namespace
