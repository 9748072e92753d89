/*
 * Exercises the platform's DirectDraw through its COM interfaces: creating and initialising the
 * object, choosing surface formats, refusing memory, locking, and blitting. The fixture hands each
 * of its tests an initialised object, and the tests build descriptors with one helper and surfaces
 * with another, then check return codes and read back descriptions or pixels. The switches in
 * platform::testing act outside the object under test, so they have to be put back before the next
 * test. Surfaces must be released in the test body, since teardown expects none to be alive.
 */
#include "platform/ddraw/ddraw.h"
#include "platform/testing.h"
#include "platform/win32/kernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Holds one initialised object per test. The creation test does not use this fixture, because it
// has to start before COM is initialised.
class DirectDrawStub : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    platform::testing::SetDirectDrawFaults({});
    // The fatal assertion matters here: without an object, the Initialize call below would go
    // through a null pointer.
    ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7,
                               reinterpret_cast<void**>(&dd_)),
              S_OK);
    ASSERT_EQ(dd_->Initialize(nullptr), DD_OK);
  }
  void TearDown() override {
    // Teardown also runs when SetUp stopped at a failed assertion, so the pointer may still be
    // null.
    if (dd_ != nullptr) dd_->Release();
    platform::testing::SetDirectDrawFaults({});
    platform::testing::SetDirectDrawSurfaceFormat(0, 0, 0, 0);
    platform::testing::SetScreenBitsPerPixel(0);
    CoUninitialize();
    // Counted last, after the object is gone, so a surface that a test forgot to release shows up
    // as a failure of that test.
    EXPECT_EQ(platform::testing::LiveDirectDrawSurfaces(), 0);
  }

  // Describes an RGB surface. With bits left at 0 the DDSD_PIXELFORMAT flag stays clear, which
  // leaves the format to DirectDraw instead of asking for a zero-bit one.
  static DDSURFACEDESC2 Desc(DWORD w, DWORD h, DWORD caps, DWORD bits = 0, DWORD r = 0, DWORD g = 0, DWORD b = 0) {
    DDSURFACEDESC2 d{};
    d.dwSize = kDDSurfaceDesc2LegacySize;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddsCaps.dwCaps = caps;
    if (bits != 0) {
      d.dwFlags |= DDSD_PIXELFORMAT;
      d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
      d.ddpfPixelFormat.dwFlags = DDPF_RGB;
      d.ddpfPixelFormat.dwRGBBitCount = bits;
      d.ddpfPixelFormat.dwRBitMask = r;
      d.ddpfPixelFormat.dwGBitMask = g;
      d.ddpfPixelFormat.dwBBitMask = b;
    }
    return d;
  }

  // Takes the descriptor by value, so the caller's copy can be used again whatever CreateSurface
  // does with its argument. The caller owns the returned surface and must release it; a failure is
  // recorded but does not stop the test, hence the callers' own null checks.
  IDirectDrawSurface7* Make(DDSURFACEDESC2 d) {
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
  }

  IDirectDraw7* dd_ = nullptr;
};

TEST(DirectDrawCreation, NeedsComAndAnInitialize) {
  // Starts as a non-null value so that the later null check proves the failed call cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7, &out),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(out, nullptr);
  CoInitialize(nullptr);
  const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, unknown, &out), E_NOINTERFACE);

  platform::testing::DirectDrawFaults faults;
  faults.halInitialize = true;
  platform::testing::SetDirectDrawFaults(faults);
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7,
                             reinterpret_cast<void**>(&dd)),
            S_OK);
  DDSCAPS2 caps{DDSCAPS_TEXTURE, 0, 0, 0};
  DWORD total = 0, free = 0;
  EXPECT_EQ(dd->GetAvailableVidMem(&caps, &total, &free), DDERR_NOTINITIALIZED);
  // The refused attempt must leave the object uninitialised: the emulation-only call succeeds
  // next, and only the call after that reports the object as already initialised.
  EXPECT_NE(dd->Initialize(nullptr), DD_OK) << "display driver refused";
  EXPECT_EQ(dd->Initialize(DDCREATE_EMULATIONONLY), DD_OK) << "emulation still works";
  EXPECT_EQ(dd->Initialize(nullptr), DDERR_ALREADYINITIALIZED);
  platform::testing::SetDirectDrawTextureMemory(80u << 20, 70u << 20);
  EXPECT_EQ(dd->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  EXPECT_EQ(total, 80u << 20);
  EXPECT_EQ(free, 70u << 20);
  platform::testing::SetDirectDrawTextureMemory(256u << 20, 256u << 20);
  // A count of 0 shows this was the last reference, and it is dropped while COM is still
  // initialised.
  EXPECT_EQ(dd->Release(), 0u);
  platform::testing::SetDirectDrawFaults({});
  CoUninitialize();
}

TEST_F(DirectDrawStub, SurfaceFormats) {
  struct Case {
    const char* what;
    int screenBits;
    // A row with bits 0 requests no format, so the result follows screenBits: a 16-bit desktop
    // gives 16 bits with red mask 0xF800.
    DWORD bits, r, g, b;
    bool ok;
    // Compared only when a surface was created. The 8-bit desktop row expects a red mask of 0.
    DWORD wantBits, wantR;
  };
  const Case cases[] = {
      {"24-bit", 32, 24, 0xFF0000, 0xFF00, 0xFF, true, 24, 0xFF0000},
      {"32-bit", 32, 32, 0xFF0000, 0xFF00, 0xFF, true, 32, 0xFF0000},
      {"5-6-5", 32, 16, 0xF800, 0x7E0, 0x1F, true, 16, 0xF800},
      {"5-5-5", 32, 16, 0x7C00, 0x3E0, 0x1F, true, 16, 0x7C00},
      {"zero masks", 32, 16, 0, 0, 0, false, 0, 0},
      {"8-bit asked", 32, 8, 0, 0, 0, false, 0, 0},
      {"display format on a 16-bit desktop", 16, 0, 0, 0, 0, true, 16, 0xF800},
      {"display format on an 8-bit desktop", 8, 0, 0, 0, 0, true, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::SetScreenBitsPerPixel(c.screenBits);
    // The odd width makes the pitch check below meaningful: 7 pixels of 24 bits take 21 bytes,
    // which must be padded to a multiple of 4.
    DDSURFACEDESC2 d = Desc(7, 3, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, c.bits, c.r, c.g, c.b);
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr) == DD_OK, c.ok);
    // Refused formats leave nothing to inspect or release.
    if (s == nullptr) continue;
    DDSURFACEDESC2 got{};
    got.dwSize = kDDSurfaceDesc2LegacySize;
    ASSERT_EQ(s->GetSurfaceDesc(&got), DD_OK);
    EXPECT_EQ(got.ddpfPixelFormat.dwRGBBitCount, c.wantBits);
    EXPECT_EQ(got.ddpfPixelFormat.dwRBitMask, c.wantR);
    EXPECT_EQ(got.dwWidth, 7u);
    EXPECT_EQ(got.lPitch % 4, 0);
    EXPECT_NE(got.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);
    s->Release();
  }
}

TEST_F(DirectDrawStub, MemoryFaultsAndForcedFormat) {
  platform::testing::DirectDrawFaults faults;
  // The fault must hit video memory alone, so the system-memory surface created while it is still
  // set has to succeed.
  faults.videoMemorySurface = true;
  platform::testing::SetDirectDrawFaults(faults);
  DDSURFACEDESC2 video = Desc(4, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 32, 0xFF0000, 0xFF00, 0xFF);
  IDirectDrawSurface7* s = nullptr;
  EXPECT_EQ(dd_->CreateSurface(&video, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
  s = Make(Desc(4, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 32, 0xFF0000, 0xFF00, 0xFF));
  ASSERT_NE(s, nullptr);
  s->Release();
  platform::testing::SetDirectDrawFaults({});
  // The forced format overrides the request: the descriptor asks for 32 bits with red mask
  // 0xFF0000, yet the surface reports 0xF00.
  platform::testing::SetDirectDrawSurfaceFormat(16, 0xF00, 0xF0, 0xF);
  s = Make(video);
  DDSURFACEDESC2 got{};
  got.dwSize = sizeof(got);
  ASSERT_EQ(s->GetSurfaceDesc(&got), DD_OK);
  EXPECT_EQ(got.ddpfPixelFormat.dwRBitMask, 0xF00u);
  EXPECT_NE(got.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY, 0u);
  EXPECT_EQ(s->IsLost(), DD_OK);
  s->Release();
}

// A surface is either locked or lent out as a device context, one holder at a time, and a second
// release of either kind reports its own error.
TEST_F(DirectDrawStub, LocksAndDeviceContextsExcludeEachOther) {
  IDirectDrawSurface7* s = Make(Desc(8, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 24, 0xFF0000, 0xFF00, 0xFF));
  ASSERT_NE(s, nullptr);
  DDSURFACEDESC2 d{};
  d.dwSize = kDDSurfaceDesc2LegacySize;
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  ASSERT_NE(d.lpSurface, nullptr);
  // 8 pixels of 3 bytes make 24, already a multiple of 4, so no padding is added.
  EXPECT_EQ(d.lPitch, 24);
  // This byte is the marker read back after the unlock and the device context round trip.
  static_cast<unsigned char*>(d.lpSurface)[0] = 0x12;
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  HDC dc = nullptr;
  EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(static_cast<unsigned char*>(d.lpSurface)[0], 0x12) << "pixels survive";
  s->Unlock(nullptr);
  s->Release();
}

TEST_F(DirectDrawStub, BlitsCopyScaleAndKey) {
  const DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface7* src = Make(Desc(2, 1, caps, 32, 0xFF0000, 0xFF00, 0xFF));
  IDirectDrawSurface7* dst = Make(Desc(4, 2, caps, 32, 0xFF0000, 0xFF00, 0xFF));
  IDirectDrawSurface7* other = Make(Desc(4, 2, caps, 16, 0xF800, 0x7E0, 0x1F));
  // Locks the surface around the callback, so the pointer is valid only inside it. The byte pitch
  // is divided by 4 to count in DWORDs, which fits the 32-bit surfaces alone, not the 16-bit one.
  auto pixels = [](IDirectDrawSurface7* s, auto&& body) {
    DDSURFACEDESC2 d{};
    d.dwSize = kDDSurfaceDesc2LegacySize;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    body(static_cast<DWORD*>(d.lpSurface), d.lPitch / 4);
    s->Unlock(nullptr);
  };
  pixels(src, [](DWORD* p, LONG) {
    p[0] = 0x111111;
    p[1] = 0x00FF00;
  });
  // Null rectangles stretch 2 x 1 onto 4 x 2, so each source pixel fills a 2 x 2 block: columns 0
  // and 1 take the first, columns 2 and 3 the second, in both rows.
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK) << "stretched over the whole surface";
  pixels(dst, [](DWORD* p, LONG pitch) {
    EXPECT_EQ(p[0], 0x111111u);
    EXPECT_EQ(p[1], 0x111111u);
    EXPECT_EQ(p[2], 0x00FF00u);
    EXPECT_EQ(p[pitch + 3], 0x00FF00u);
  });
  // Asking for keying before the source has a colour key is an error, not a plain copy.
  EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY), DDERR_NOCOLORKEY);
  DDCOLORKEY key{0x00FF00, 0x00FF00};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // Overwrites the stretched result, so that a skipped pixel can be told from one copied earlier.
  pixels(dst, [](DWORD* p, LONG) { p[0] = p[1] = 0xABCDEF; });
  EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY), DD_OK);
  pixels(dst, [](DWORD* p, LONG) {
    EXPECT_EQ(p[0], 0x111111u);
    EXPECT_EQ(p[1], 0xABCDEFu) << "the keyed pixel is skipped";
  });
  // BltFast does not clip: 2 pixels placed at x = 3 would end at 5, past the width of 4.
  EXPECT_EQ(dst->BltFast(3, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  // The blit does not convert between 32-bit and 16-bit formats; it refuses the pair.
  EXPECT_EQ(other->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
  src->Release();
  dst->Release();
  other->Release();
}

}  // namespace
