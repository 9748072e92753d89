// The software Direct3D device: object, creation, resources, pools, copies, loss, reset and presenting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <SDL.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "d3d8_test_support.h"
#include "platform/d3d8/frame_pacer.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"
#include "platform/testing.h"
#include "platform/win32/window.h"

namespace {

using d3d8_test::ColourVertex;
using d3d8_test::D3d8Device;
using d3d8_test::TexturedVertex;
namespace hooks = platform::d3d8::testing;

constexpr D3DFORMAT kTenFormats[] = {D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                     D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,
                                     D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4};

TEST(D3d8Object, CreationAndAvailability) {
  EXPECT_EQ(Direct3DCreate8(219), nullptr);
  hooks::SetDirect3DUnavailable(true);
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
  hooks::SetDirect3DUnavailable(false);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->AddRef(), 2u);
  EXPECT_EQ(d3d->Release(), 1u);

  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_GT(mode.Width, 0u);
  const UINT count = d3d->GetAdapterModeCount(0);
  ASSERT_GT(count, 0u);
  D3DDISPLAYMODE listed{};
  EXPECT_EQ(d3d->EnumAdapterModes(0, count - 1, &listed), D3D_OK);
  EXPECT_EQ(d3d->EnumAdapterModes(0, count, &listed), D3DERR_INVALIDCALL);

  // Texture formats: all ten for plain textures; the four rasterised formats as render targets.
  for (D3DFORMAT f : kTenFormats) {
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f), D3D_OK) << f;
    const bool target = f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5;
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f),
              target ? D3D_OK : D3DERR_NOTAVAILABLE)
        << f;
  }
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_P8),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST(D3d8Object, CapsDefaultsAndOverride) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DCAPS8 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0104u);
  EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0101u);
  EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
  EXPECT_EQ(caps.MaxTextureWidth, 2048u);
  EXPECT_EQ(caps.MaxTextureHeight, 2048u);
  EXPECT_EQ(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY, 0u);
  EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
  EXPECT_FLOAT_EQ(caps.MaxPixelShaderValue, 8.0f);

  hooks::SetCapsOverride([](D3DCAPS8& c) {
    c.PixelShaderVersion = 0;
    c.MaxTextureBlendStages = 3;
    c.MaxTextureWidth = c.MaxTextureHeight = 512;
  });
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.PixelShaderVersion, 0u);
  EXPECT_EQ(caps.MaxTextureBlendStages, 3u);
  EXPECT_EQ(caps.MaxTextureWidth, 512u);
  hooks::SetCapsOverride(nullptr);
  d3d->Release();
}

// The system asks for HAL/hardware, HAL/software, SW, then REF; a refused attempt leaves the next to succeed.
TEST(D3d8Object, CreateDeviceRefusalsPerAttempt) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  std::vector<std::pair<D3DDEVTYPE, DWORD>> asked;
  hooks::SetCreateDeviceRefusal([&](D3DDEVTYPE type, DWORD flags) {
    asked.emplace_back(type, flags);
    return type == D3DDEVTYPE_HAL;
  });
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 16;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x24, &pp, &device), D3DERR_NOTAVAILABLE);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_SW, nullptr, 0x24, &pp, &device), D3D_OK);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].second, 0x24u);
  // The windowed back buffer takes the display format when none is given.
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  DWORD software = 0;
  EXPECT_EQ(device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software), D3D_OK);
  EXPECT_EQ(software, 1u);
  // Neither vertex-processing flag: refused as on the platform.
  IDirect3DDevice8* other = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_SW, nullptr, D3DCREATE_MULTITHREADED, &pp, &other), D3DERR_INVALIDCALL);
  device->Release();
  hooks::SetCreateDeviceRefusal(nullptr);
  d3d->Release();
}

TEST_F(D3d8Device, ImageSurfacesInEveryFormat) {
  for (D3DFORMAT f : kTenFormats) {
    IDirect3DSurface8* s = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(7, 5, f, &s), D3D_OK) << f;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(s->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, f);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.Width, 7u);
    EXPECT_EQ(desc.Height, 5u);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    EXPECT_GE(lr.Pitch, 7 * platform::d3d8::BytesPerPixel(f));
    EXPECT_EQ(s->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(s->UnlockRect(), D3D_OK);
    EXPECT_EQ(s->UnlockRect(), D3DERR_INVALIDCALL);
    const RECT outside{4, 0, 8, 5};
    EXPECT_EQ(s->LockRect(&lr, &outside, 0), D3DERR_INVALIDCALL);
    s->Release();
  }
  IDirect3DSurface8* s = nullptr;
  EXPECT_EQ(device_->CreateImageSurface(4, 4, D3DFMT_P8, &s), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateImageSurface(0, 4, D3DFMT_A8R8G8B8, &s), D3DERR_INVALIDCALL);
}

// Pools 0/1/2 in all ten formats; only a DYNAMIC default-pool texture (or another pool) may be locked.
TEST_F(D3d8Device, TexturesInEveryPoolAndFormat) {
  for (D3DPOOL pool : {D3DPOOL_DEFAULT, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM})
    for (D3DFORMAT f : kTenFormats) {
      IDirect3DTexture8* t = nullptr;
      ASSERT_EQ(device_->CreateTexture(512, 256, 1, 0, f, pool, &t), D3D_OK) << f << " pool " << pool;
      D3DSURFACE_DESC desc{};
      ASSERT_EQ(t->GetLevelDesc(0, &desc), D3D_OK);
      EXPECT_EQ(desc.Format, f);
      EXPECT_EQ(desc.Pool, pool);
      EXPECT_EQ(desc.Width, 512u);
      EXPECT_EQ(desc.Height, 256u);
      D3DLOCKED_RECT lr{};
      const HRESULT lock = t->LockRect(0, &lr, nullptr, 0);
      if (pool == D3DPOOL_DEFAULT) {
        EXPECT_EQ(lock, D3DERR_INVALIDCALL);
      } else {
        EXPECT_EQ(lock, D3D_OK);
        EXPECT_EQ(t->UnlockRect(0), D3D_OK);
      }
      t->Release();
    }
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  t->Release();
  // Refusals: render targets only in the default pool and a rasterised format; sizes within the caps.
  const struct {
    UINT w, h;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
  } refused[] = {{16, 16, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
                 {16, 16, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT},
                 {4096, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
                 {0, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
                 {16, 16, 0, D3DFMT_D16, D3DPOOL_MANAGED},
                 {16, 16, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED}};
  for (const auto& r : refused) {
    t = nullptr;
    EXPECT_EQ(device_->CreateTexture(r.w, r.h, 1, r.usage, r.format, r.pool, &t), D3DERR_INVALIDCALL) << r.w;
    EXPECT_EQ(t, nullptr);
  }
  // Default-pool textures take video memory; beyond the figure the creation fails.
  hooks::SetTextureMemory(hooks::LiveResourceBytes() + 1024);
  EXPECT_EQ(device_->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device_->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  t->Release();
}

// A new texture or surface reads as zeros, but making one does not write its pixels: a picture that is then drawn
// or loaded over whole is written once, not cleared first (memory the allocation has not touched is not resident
// yet). Its content read before anything is written is still all zeros.
TEST_F(D3d8Device, NewImagesReadAsZerosWithoutBeingCleared) {
  const long page = sysconf(_SC_PAGESIZE);
  auto residentShare = [&](const void* start, std::size_t bytes) {
    const auto first = reinterpret_cast<std::uintptr_t>(start) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(start) + bytes;
    std::vector<unsigned char> resident((end - first + page - 1) / page);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(first), end - first, resident.data()), 0);
    return static_cast<double>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; })) /
           static_cast<double>(resident.size());
  };
  const struct {
    const char* name;
    bool texture;
    D3DFORMAT format;
  } cases[] = {{"texture A8R8G8B8", true, D3DFMT_A8R8G8B8},
               {"texture R5G6B5", true, D3DFMT_R5G6B5},
               {"image surface A8R8G8B8", false, D3DFMT_A8R8G8B8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture8* t = nullptr;
    IDirect3DSurface8* s = nullptr;
    if (c.texture) {
      ASSERT_EQ(device_->CreateTexture(1024, 1024, 1, 0, c.format, D3DPOOL_MANAGED, &t), D3D_OK);
      ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    } else {
      ASSERT_EQ(device_->CreateImageSurface(1024, 1024, c.format, &s), D3D_OK);
    }
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const std::size_t bytes = static_cast<std::size_t>(lr.Pitch) * 1024;
    EXPECT_LT(residentShare(lr.pBits, bytes), 0.5);
    const auto* p = static_cast<const unsigned char*>(lr.pBits);
    EXPECT_EQ(std::count(p, p + bytes, 0), static_cast<std::ptrdiff_t>(bytes));
    EXPECT_EQ(s->UnlockRect(), D3D_OK);
    s->Release();
    if (t) t->Release();
  }
}

TEST_F(D3d8Device, ReferenceCountsOfSurfacesAndTargets) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
  EXPECT_EQ(t->AddRef(), 3u);  // creator, level, this
  EXPECT_EQ(t->Release(), 2u);
  // The device holds the target itself: the caller may drop every reference of its own.
  ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
  level->Release();
  t->Release();
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 0, 0), D3D_OK);
  const auto pixels = Target();
  ASSERT_EQ(pixels.size(), 64u);
  EXPECT_EQ(pixels[63], 0xFF123456u);
  D3DVIEWPORT8 vp{};
  ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.Width, 8u);  // setting a target resets the viewport to it

  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(back, nullptr), D3D_OK);  // releases the texture for good
  back->Release();
  IDirect3DSurface8* depth = reinterpret_cast<IDirect3DSurface8*>(1);
  EXPECT_EQ(device_->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  EXPECT_EQ(depth, nullptr);
  // An image surface is no render target.
  IDirect3DSurface8* image = nullptr;
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &image), D3D_OK);
  EXPECT_EQ(device_->SetRenderTarget(image, nullptr), D3DERR_INVALIDCALL);
  image->Release();
}

TEST_F(D3d8Device, ReleasesFreeTheMemory) {
  const std::uint64_t before = hooks::LiveResourceBytes();
  IDirect3DTexture8* t = nullptr;
  IDirect3DSurface8* s = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateTexture(256, 128, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  ASSERT_EQ(device_->CreateImageSurface(100, 10, D3DFMT_R5G6B5, &s), D3D_OK);
  ASSERT_EQ(device_->CreateVertexBuffer(112, D3DUSAGE_DYNAMIC, d3d8_test::kTexturedFvf, D3DPOOL_DEFAULT, &vb), D3D_OK);
  EXPECT_EQ(hooks::LiveResourceBytes(), before + 256 * 128 * 4 + 200 * 10 + 112);
  EXPECT_LT(device_->GetAvailableTextureMem(), 256u << 20);
  // A texture bound to a stage stays alive until the stage lets it go.
  ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
  t->Release();
  EXPECT_EQ(hooks::LiveResourceBytes(), before + 256 * 128 * 4 + 200 * 10 + 112);
  ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
  s->Release();
  vb->Release();
  EXPECT_EQ(hooks::LiveResourceBytes(), before);
}

TEST_F(D3d8Device, VertexBufferLocks) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(TexturedVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                        d3d8_test::kTexturedFvf, D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  BYTE* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  BYTE* again = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &again, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Lock(100, 100, &data, 0), D3DERR_INVALIDCALL);  // beyond the 112 bytes
  D3DVERTEXBUFFER_DESC desc{};
  ASSERT_EQ(vb->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Size, 112u);
  EXPECT_EQ(desc.FVF, d3d8_test::kTexturedFvf);
  // A buffer shorter than one vertex of its format is refused.
  IDirect3DVertexBuffer8* tiny = nullptr;
  EXPECT_EQ(device_->CreateVertexBuffer(8, 0, d3d8_test::kTexturedFvf, D3DPOOL_DEFAULT, &tiny), D3DERR_INVALIDCALL);
  // Drawing more vertices than the buffer holds is refused, not read past its end.
  ASSERT_EQ(device_->SetStreamSource(0, vb, sizeof(TexturedVertex)), D3D_OK);
  device_->SetVertexShader(d3d8_test::kTexturedFvf);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x7FFFFFFF, 2), D3DERR_INVALIDCALL);
  vb->Release();
  // DrawPrimitiveUP unbinds stream 0, as on the platform.
  const auto quad = d3d8_test::Quad(0, 0, 4, 4, 0, 0, 1, 1);
  EXPECT_EQ(DrawQuad(quad), D3D_OK);
  IDirect3DVertexBuffer8* bound = nullptr;
  UINT stride = 1;
  ASSERT_EQ(device_->GetStreamSource(0, &bound, &stride), D3D_OK);
  EXPECT_EQ(bound, nullptr);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
}

// Counts beyond the device's limit are refused before a vertex is read: the caller's array is only as long as
// the count says, and a stream large enough for the count still draws nothing.
TEST_F(D3d8Device, PrimitiveCountsBeyondTheLimitAreRefused) {
  D3DCAPS8 caps{};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  device_->SetVertexShader(d3d8_test::kColourFvf);
  const ColourVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF}, {64, 0, 0, 1, 0xFFFFFFFF}, {0, 64, 0, 1, 0xFFFFFFFF},
                                {64, 64, 0, 1, 0xFFFFFFFF}};
  for (UINT count : {caps.MaxPrimitiveCount + 1, 0x7FFFFFFFu, 0xFFFFFFFFu})
    for (D3DPRIMITIVETYPE type : {D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLELIST, D3DPT_TRIANGLEFAN, D3DPT_POINTLIST})
      EXPECT_EQ(device_->DrawPrimitiveUP(type, count, quad, sizeof(ColourVertex)), D3DERR_INVALIDCALL)
          << type << " " << count;

  const UINT vertices = caps.MaxPrimitiveCount + 3;
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(vertices * sizeof(ColourVertex), 0, d3d8_test::kColourFvf,
                                        D3DPOOL_MANAGED, &vb),
            D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  // The quad, then one point repeated (degenerate triangles).
  for (UINT i = 0; i < vertices; ++i) std::memcpy(data + i * sizeof(ColourVertex), &quad[i < 4 ? i : 0], sizeof(quad[0]));
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vb, sizeof(ColourVertex)), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, caps.MaxPrimitiveCount + 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(Target()[0], 0xFF000000u) << "nothing drawn";
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(Target()[0], 0xFFFFFFFFu);
  vb->Release();
}

// Render targets and image surfaces are at most the largest texture (or the screen where that is larger), and
// render targets take video memory like default-pool textures.
TEST_F(D3d8Device, SurfaceSidesAndRenderTargetMemory) {
  Create(2560, 16, D3DFMT_X8R8G8B8);
  D3DCAPS8 caps{};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  // Image surfaces are system memory: a picture wider than any texture (a 2560-wide strip) loads whole.
  const struct {
    UINT w, h;
    bool target, image;
  } sides[] = {{caps.MaxTextureWidth, caps.MaxTextureHeight, true, true},
               {2560, 16, true, true},  // the back buffer's own size
               {2560, caps.MaxTextureHeight, true, true},
               {2561, 16, false, true},
               {16, caps.MaxTextureHeight + 1, false, true},
               {8192, 8, false, true},
               {8193, 8, false, false},
               {16384, 16384, false, false}};
  for (const auto& c : sides) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    IDirect3DSurface8* s = nullptr;
    EXPECT_EQ(device_->CreateImageSurface(c.w, c.h, D3DFMT_R5G6B5, &s), c.image ? D3D_OK : D3DERR_INVALIDCALL);
    EXPECT_EQ(s != nullptr, c.image);
    if (s) s->Release();
    s = nullptr;
    EXPECT_EQ(device_->CreateRenderTarget(c.w, c.h, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, FALSE, &s),
              c.target ? D3D_OK : D3DERR_INVALIDCALL);
    EXPECT_EQ(s != nullptr, c.target);
    if (s) s->Release();
  }

  hooks::SetTextureMemory(hooks::LiveResourceBytes() + 64 * 64 * 4);
  IDirect3DSurface8* target = nullptr;
  EXPECT_EQ(device_->CreateRenderTarget(64, 65, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &target),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(target, nullptr);
  ASSERT_EQ(device_->CreateRenderTarget(64, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &target), D3D_OK);
  EXPECT_EQ(device_->GetAvailableTextureMem(), 0u);
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3DERR_OUTOFVIDEOMEMORY);
  target->Release();
  EXPECT_EQ(device_->GetAvailableTextureMem(), 64u * 64 * 4);
}

TEST_F(D3d8Device, CopyRectsSameFormatOnly) {
  IDirect3DSurface8* src = nullptr;
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &src), D3D_OK);
  Fill(src, [](UINT x, UINT y) { return 0xFF000000u | (x << 8) | y; });
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &t), D3D_OK);
  IDirect3DSurface8* dst = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(0, &dst), D3D_OK);
  const RECT rect{2, 3, 6, 5};
  const POINT at{10, 11};
  ASSERT_EQ(device_->CopyRects(src, &rect, 1, dst, &at), D3D_OK);
  std::vector<DWORD> pixels;
  ASSERT_TRUE(hooks::ReadSurface(dst, &pixels, nullptr, nullptr));
  EXPECT_EQ(pixels[11 * 16 + 10], 0xFF000203u);
  EXPECT_EQ(pixels[12 * 16 + 13], 0xFF000504u);
  EXPECT_EQ(pixels[13 * 16 + 13], 0u);  // outside the copied rectangle
  EXPECT_EQ(pixels[11 * 16 + 14], 0u);

  IDirect3DSurface8* other = nullptr;
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &other), D3D_OK);
  EXPECT_EQ(device_->CopyRects(src, nullptr, 0, other, nullptr), D3DERR_INVALIDCALL);  // mixed formats
  const POINT edge{14, 0};
  EXPECT_EQ(device_->CopyRects(src, &rect, 1, dst, &edge), D3DERR_INVALIDCALL);  // would overrun
  const RECT beyond{6, 6, 9, 8};
  EXPECT_EQ(device_->CopyRects(src, &beyond, 1, dst, &at), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CopyRects(src, nullptr, 0, src, nullptr), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(dst->LockRect(&lr, nullptr, 0), D3D_OK);  // a locked side refuses the copy
  EXPECT_EQ(device_->CopyRects(src, &rect, 1, dst, &at), D3DERR_INVALIDCALL);
  ASSERT_EQ(dst->UnlockRect(), D3D_OK);
  // Render target to texture (a capture) in the display format.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 0, 0);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(&back), D3D_OK);
  const RECT part{0, 0, 8, 8};
  EXPECT_EQ(device_->CopyRects(back, &part, 1, other, nullptr), D3D_OK);
  ASSERT_TRUE(hooks::ReadSurface(other, &pixels, nullptr, nullptr));
  EXPECT_EQ(pixels[63], 0xFF00FF00u);
  back->Release();
  other->Release();
  dst->Release();
  t->Release();
  src->Release();
}

TEST_F(D3d8Device, CooperativeLevelFollowsInjectedLoss) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 32;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  hooks::SetDeviceLoss(hooks::DeviceLoss::Lost);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Reset(&pp), D3DERR_DEVICELOST);
  hooks::SetDeviceLoss(hooks::DeviceLoss::NotReset);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device_->Reset(&pp), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(hooks::GetDeviceLoss(), hooks::DeviceLoss::None);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 32u);
  back->Release();
}

// A reset puts every state back to the platform's defaults.
TEST_F(D3d8Device, ResetRestoresDefaultState) {
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  D3DPRESENT_PARAMETERS pp{};
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  ASSERT_EQ(device_->Reset(&pp), D3D_OK);
  EXPECT_EQ(pp.BackBufferWidth, 640u);  // no window: the stand-in client area
  DWORD value = 0;
  device_->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, D3DCULL_CCW);
  device_->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, D3DTOP_DISABLE);
  device_->GetTextureStageState(0, D3DTSS_ADDRESSU, &value);
  EXPECT_EQ(value, D3DTADDRESS_WRAP);
  device_->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &value);
  EXPECT_EQ(value, 3u);
}

TEST_F(D3d8Device, StrictResetRefusesWhileDefaultPoolResourcesLive) {
  hooks::SetStrictReset(true);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 64;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  EXPECT_EQ(device_->Reset(&pp), D3D_OK);  // managed and system-memory resources survive resets
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  EXPECT_EQ(hooks::LiveDefaultPoolResources(device_), 2);
  EXPECT_EQ(device_->Reset(&pp), D3DERR_INVALIDCALL);
  rt->Release();
  EXPECT_EQ(device_->Reset(&pp), D3DERR_INVALIDCALL);
  vb->Release();
  EXPECT_EQ(hooks::LiveDefaultPoolResources(device_), 0);
  EXPECT_EQ(device_->Reset(&pp), D3D_OK);
  managed->Release();
}

TEST_F(D3d8Device, SnapshotWritesThePresentedFrame) {
  const std::string path = (std::filesystem::temp_directory_path() / "orvane_d3d8_snapshot.bmp").string();
  std::remove(path.c_str());
  const std::uint64_t first = hooks::PresentedFrames() + 1;
  hooks::SetFrameDump(first + 1, path);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 0, 0);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_FALSE(std::filesystem::exists(path));
  const D3DRECT corner{0, 0, 1, 1};
  device_->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 0, 0);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_TRUE(std::filesystem::exists(path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bmp.size(), 54u + 64 * 64 * 3);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[18], 64);  // width
  EXPECT_EQ(bmp[28], 24);  // bits per pixel
  // Bottom-up rows: the top-left pixel is the first of the last row; B, G, R.
  const std::size_t topLeft = 54 + 63 * 64 * 3;
  EXPECT_EQ(bmp[topLeft + 0], 0x00);
  EXPECT_EQ(bmp[topLeft + 2], 0xFF);
  EXPECT_EQ(bmp[54 + 0], 0xFF);  // bottom-left: blue
  std::remove(path.c_str());
}

// Textures are created, locked, filled and copied on a worker (the picture loader) while the game thread
// draws; the device-wide lock keeps both consistent.
TEST_F(D3d8Device, WorkerCreatesTexturesWhileTheGameThreadDraws) {
  std::atomic<bool> stop{false};
  std::atomic<int> made{0};
  std::thread worker([&] {
    while (!stop) {
      IDirect3DTexture8* t = MakeTexture(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, [](UINT x, UINT y) {
        return 0xFF000000u | (x << 8) | y;
      });
      if (t) t->Release();
      ++made;
    }
  });
  IDirect3DTexture8* t = MakeTexture(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [](UINT, UINT) { return 0x80FFFFFFu; });
  TextureStage();
  Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  device_->SetTexture(0, t);
  for (int frame = 0; frame < 50 || made < 10; ++frame) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
    ASSERT_EQ(DrawQuad(d3d8_test::Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0, 0, 1, 1)), D3D_OK);
  }
  stop = true;
  worker.join();
  EXPECT_EQ(At(Target(), 10, 10), 0xFF808080u);
  device_->SetTexture(0, nullptr);
  t->Release();
  EXPECT_EQ(hooks::LiveDefaultPoolResources(device_), 0);
}

// The environment variable names the frame and the file.
TEST_F(D3d8Device, SnapshotFromTheEnvironment) {
  const std::string path = (std::filesystem::temp_directory_path() / "orvane_d3d8_env_snapshot.bmp").string();
  std::remove(path.c_str());
  setenv("ORVANE_SNAPSHOT", "garbage", 1);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  setenv("ORVANE_SNAPSHOT", (std::to_string(hooks::PresentedFrames() + 1) + ":" + path).c_str(), 1);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_TRUE(std::filesystem::exists(path));
  std::remove(path.c_str());
  // A list: every well-formed entry is written at its frame, a malformed one is skipped.
  const std::string second = path + ".2.bmp";
  const std::uint64_t next = hooks::PresentedFrames() + 1;
  setenv("ORVANE_SNAPSHOT",
         (std::to_string(next) + ":" + path + ";x:y;" + std::to_string(next + 1) + ":" + second).c_str(), 1);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(second));
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_TRUE(std::filesystem::exists(second));
  unsetenv("ORVANE_SNAPSHOT");
  std::remove(path.c_str());
  std::remove(second.c_str());
}

using d3d8_test::PlainProc;

// A device for a real (SDL-backed, here headless) window takes its client size and presents into it.
TEST(D3d8Present, IntoTheSdlWindow) {
  HWND window = d3d8_test::PlainWindow("present", 48, 32);
  ASSERT_NE(window, nullptr);
  SDL_Window* sdlWindow = platform::sdl::GetSdlWindow(window);
  if (!sdlWindow) {
    DestroyWindow(window);
    GTEST_SKIP() << "no video driver";
  }
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x44, &pp, &device), D3D_OK);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(pp.BackBufferWidth, static_cast<UINT>(client.right));
  EXPECT_EQ(pp.BackBufferHeight, static_cast<UINT>(client.bottom));
  // What the window shows, read back through its renderer (SDL's software renderer on the dummy driver).
  auto shown = [&](int x, int y) {
    SDL_Renderer* renderer = SDL_GetRenderer(sdlWindow);
    Uint32 pixel = 0;
    const SDL_Rect at{x, y, 1, 1};
    EXPECT_TRUE(renderer && SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) == 0);
    return pixel & 0xFFFFFFu;
  };
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF20A040, 0, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(shown(4, 5), 0x20A040u);
  // A sub-rectangle presents onto the same place only.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
  const RECT part{0, 0, 2, 2};
  ASSERT_EQ(device->Present(&part, &part, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(shown(4, 5), 0x20A040u);  // outside the rectangle: unchanged
  EXPECT_EQ(shown(0, 0), 0u);
  // A source partly outside the back buffer: the inside part lands where it would have landed, unstretched.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 0, 0);
  const RECT beyond{40, 0, 56, 16}, onto{0, 16, 16, 32};
  ASSERT_EQ(device->Present(&beyond, &onto, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(shown(0, 20), 0xFF0000u);
  EXPECT_EQ(shown(7, 31), 0xFF0000u);
  EXPECT_EQ(shown(8, 20), 0x20A040u);  // the part of the destination beyond the back buffer is left alone
  EXPECT_EQ(shown(15, 31), 0x20A040u);
  const RECT outside{48, 0, 60, 10};
  EXPECT_EQ(device->Present(&outside, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  // A smaller back buffer is scaled over the whole client area.
  pp.BackBufferWidth = 12;
  pp.BackBufferHeight = 8;
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 0, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(shown(47, 31), 0x0000FFu);
  // A drawable of another shape than the client area (full screen on a wider desktop): the picture keeps its
  // shape, centred between black bars.
  SDL_SetWindowSize(sdlWindow, 96, 32);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  SDL_Renderer* renderer = SDL_GetRenderer(sdlWindow);
  ASSERT_NE(renderer, nullptr);
  std::vector<Uint32> row(96);
  SDL_RenderSetLogicalSize(renderer, 0, 0);  // read in drawable pixels
  const SDL_Rect line{0, 16, 96, 1};
  ASSERT_EQ(SDL_RenderReadPixels(renderer, &line, SDL_PIXELFORMAT_ARGB8888, row.data(), 96 * 4), 0);
  EXPECT_EQ(row[23] & 0xFFFFFF, 0u);
  EXPECT_EQ(row[24] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(row[71] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(row[72] & 0xFFFFFF, 0u);
  // Presented from another thread (the game presents on its game thread): the frame waits for the video
  // thread's event pump, which shows it.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 0, 0);
  std::thread([&] { device->Present(nullptr, nullptr, nullptr, nullptr); }).join();
  ASSERT_EQ(SDL_RenderReadPixels(renderer, &line, SDL_PIXELFORMAT_ARGB8888, row.data(), 96 * 4), 0);
  EXPECT_EQ(row[48] & 0xFFFFFF, 0x0000FFu) << "not shown before the pump";
  platform::sdl::PumpEvents();
  ASSERT_EQ(SDL_RenderReadPixels(renderer, &line, SDL_PIXELFORMAT_ARGB8888, row.data(), 96 * 4), 0);
  EXPECT_EQ(row[48] & 0xFFFFFF, 0x00FF00u);
  device->Release();
  d3d->Release();
  DestroyWindow(window);
}

// In a child process on SDL's offscreen driver, which (like a desktop with hardware rendering) backs a window
// surface with a renderer of its own: a window erased with its class background when shown, as the game window
// is, still shows the frames presented into it afterwards. Exit codes: 0 shown, 77 no offscreen video, others
// the step that failed.
[[noreturn]] void PresentAfterErase() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const auto instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &PlainProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "D3d8EraseTest";
  if (RegisterClassExA(&wc) == 0) std::_Exit(1);
  HWND window = CreateWindowExA(0, "D3d8EraseTest", "erase", WS_POPUP, 0, 0, 48, 32, nullptr, nullptr, instance,
                                nullptr);
  SDL_Window* sdlWindow = window ? platform::sdl::GetSdlWindow(window) : nullptr;
  if (!sdlWindow) std::_Exit(77);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);  // WM_ERASEBKGND: the class's black
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x44, &pp, &device) != D3D_OK) std::_Exit(2);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF20A040, 0, 0);
  if (device->Present(nullptr, nullptr, nullptr, nullptr) != D3D_OK) std::_Exit(3);
  SDL_Renderer* renderer = SDL_GetRenderer(sdlWindow);
  Uint32 pixel = 0;
  const SDL_Rect at{30, 20, 1, 1};
  if (!renderer || SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) std::_Exit(4);
  // The process ends here without tearing down: what the graphics driver keeps is not this test's business.
  std::_Exit((pixel & 0xFFFFFFu) == 0x20A040u ? 0 : 5);
}

TEST(D3d8Present, AnErasedWindowShowsLaterFrames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int code = -1;
  EXPECT_EXIT(PresentAfterErase(), ([&code](int status) {
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return code == 0 || code == 77;
              }),
              "");
  if (code == 77) GTEST_SKIP() << "no offscreen video driver";
}

// Presents that wait for the refresh, where the renderer cannot: slots 1000/60 ms apart from the first present,
// a present before its slot sleeps until it, a late one skips to the next slot instead of shifting the schedule.
TEST(D3d8Present, PacerKeepsToTheRefreshSchedule) {
  std::uint32_t now = 1000;
  std::vector<std::uint32_t> woke;
  platform::testing::SetClock([&] { return now; });
  platform::testing::SetSleep([&](std::uint32_t ms) { now += ms; });
  platform::d3d8::FramePacer pacer;
  pacer.Wait();
  for (std::uint32_t work : {5u, 5u, 40u, 5u, 12u, 5u, 5u}) {
    now += work;
    pacer.Wait();
    woke.push_back(now - 1000);
  }
  platform::testing::SetClock(nullptr);
  platform::testing::SetSleep(nullptr);
  // Slots at 16.7, 33.3, 50, 66.7, 83.3, 100 ... ms, each woken at its millisecond or the next; the 40 ms frame
  // misses the slot at 50 (and 66.7): it does not wait, and the next present keeps the slot at 83.3.
  EXPECT_EQ(woke, (std::vector<std::uint32_t>{17, 34, 74, 84, 100, 117, 134}));
}


// A device that presents in step with the display, through a renderer stand-in that accepts vsync: presents that
// come back at once are still held to the refresh schedule, and presents that really take a refresh (16 or 17
// ms) are not slowed down further.
TEST(D3d8Present, VsyncIsBelievedOnlyWhenThePresentTookARefresh) {
  HWND window = d3d8_test::PlainWindow("vsync", 32, 16);
  ASSERT_NE(window, nullptr);
  if (!platform::sdl::GetSdlWindow(window)) {
    DestroyWindow(window);
    GTEST_SKIP() << "no video driver";
  }
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x44, &pp, &device), D3D_OK);
  std::uint32_t now = 1000;
  std::uint32_t slept = 0;
  platform::testing::SetClock([&] { return now; });
  platform::testing::SetSleep([&](std::uint32_t ms) {
    now += ms;
    slept += ms;
  });
  struct Case {
    std::vector<std::uint32_t> presentMs;  // what the stand-in's presents take, in turn
    std::uint32_t minElapsed, maxElapsed, maxSlept;
  };
  for (const Case& c : {Case{{0}, 995, 1017, 1017}, Case{{16, 17, 17}, 995, 1017, 0}}) {
    std::size_t turn = 0;
    platform::testing::SetRendererStandIn({true, [&] { now += c.presentMs[turn++ % c.presentMs.size()]; }});
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const std::uint32_t start = now;
    slept = 0;
    for (int i = 0; i < 60; ++i) ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_GE(now - start, c.minElapsed) << c.presentMs.size();
    EXPECT_LE(now - start, c.maxElapsed) << c.presentMs.size();
    EXPECT_LE(slept, c.maxSlept) << c.presentMs.size();
  }
  platform::testing::SetRendererStandIn({});
  platform::testing::SetClock(nullptr);
  platform::testing::SetSleep(nullptr);
  device->Release();
  d3d->Release();
  DestroyWindow(window);
}

}  // namespace
