// Shared helpers of the software Direct3D device tests: a headless device, textures filled from a function,
// pre-transformed quads and reading the render target back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/internal.h"
#include "platform/d3d8/shader_hook.h"
#include "platform/d3d8/testing.h"
#include "platform/win32/window.h"

namespace d3d8_test {

namespace hooks = platform::d3d8::testing;

// XYZRHW | DIFFUSE | TEX1 (0x144, 28 bytes) and XYZRHW | DIFFUSE (0x44, 20 bytes).
struct TexturedVertex {
  // Member order must match the FVF layout: position and rhw, diffuse, texture coordinates.
  // DrawQuad passes sizeof(TexturedVertex) as the stride, so a new or moved member needs a
  // matching change to kTexturedFvf.
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
struct ColourVertex {
  float x, y, z, rhw;
  DWORD diffuse;
};
constexpr DWORD kTexturedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The system's quad strip: top-left, top-right, bottom-left, bottom-right.
inline std::vector<TexturedVertex> Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                                        float v1, DWORD diffuse = 0xFFFFFFFF) {
  // z 0 and rhw 1 place the corners directly in target pixels, without perspective. The strip
  // forms triangles 0-1-2 and 1-2-3, so Quad(0, 0, 8, 8, ...) covers pixels (0, 0) to (7, 7).
  return {{x0, y0, 0, 1, diffuse, u0, v0},
          {x1, y0, 0, 1, diffuse, u1, v0},
          {x0, y1, 0, 1, diffuse, u0, v1},
          {x1, y1, 0, 1, diffuse, u1, v1}};
}

inline LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

// A popup window of a plain class with that client size (on SDL's dummy video driver unless another is set);
// null when it could not be made.
inline HWND PlainWindow(const char* title, int width, int height) {
  // The final 0 keeps a value already in the environment. This has to precede window creation,
  // because SDL reads the variable when its video subsystem starts.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const auto instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
  WNDCLASSEXA wc{};
  // A class is registered once per process, so a later call finds it here; registering the same
  // name again would fail and return null.
  if (!GetClassInfoExA(instance, "D3d8PresentTest", &wc)) {
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &PlainProc;
    wc.hInstance = instance;
    wc.lpszClassName = "D3d8PresentTest";
    if (RegisterClassExA(&wc) == 0) return nullptr;
  }
  return CreateWindowExA(0, "D3d8PresentTest", title, WS_POPUP, 0, 0, width, height, nullptr, nullptr, instance,
                         nullptr);
}

class D3d8Device : public ::testing::Test {
 protected:
  void SetUp() override {
    savedInterpreter_ = platform::d3d8::CurrentShaderInterpreter();
    Create(64, 64, D3DFMT_X8R8G8B8);
  }

  void Create(UINT width, UINT height, D3DFORMAT format) {
    // A test may call Create again to change size or format: the old device is released first,
    // while the Direct3D object is kept and reused.
    if (device_) device_->Release();
    if (!d3d_) d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = format;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    // pp started zeroed, so there is neither a focus window nor a device window, which is what
    // makes the device headless.
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device_), D3D_OK);
    width_ = width;
    height_ = height;
  }

  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    // These settings are made through free functions and do not belong to the fixture, so they are
    // put back here lest one test's overrides reach the next.
    hooks::SetCapsOverride(nullptr);
    hooks::SetFormatRefusal(nullptr);
    hooks::SetDirect3DUnavailable(false);
    hooks::SetCreateDeviceRefusal(nullptr);
    hooks::SetDeviceLoss(hooks::DeviceLoss::None);
    hooks::SetStrictReset(false);
    hooks::SetTextureMemory(256ull << 20);
    hooks::SetForceGenericPath(false);
    hooks::SetFrameDump(0, "");
    // The interpreter installed before the test (the shader assembler installs its own once).
    platform::d3d8::SetShaderInterpreter(savedInterpreter_ ? *savedInterpreter_ : platform::d3d8::ShaderInterpreter{});
  }

  // A texture whose pixels come from `pixel(x, y)` (A8R8G8B8 values, encoded into the format). Default-pool
  // textures are filled through an image surface and CopyRects, as on the platform.
  IDirect3DTexture8* MakeTexture(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool,
                                 const std::function<DWORD(UINT, UINT)>& pixel, DWORD usage = 0) {
    IDirect3DTexture8* texture = nullptr;
    // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function; the
    // null check below makes the early exit instead.
    EXPECT_EQ(device_->CreateTexture(w, h, 1, usage, format, pool, &texture), D3D_OK);
    if (!texture) return nullptr;
    IDirect3DSurface8* image = nullptr;
    EXPECT_EQ(device_->CreateImageSurface(w, h, format, &image), D3D_OK);
    Fill(image, pixel);
    // GetSurfaceLevel adds a reference, so level is released below along with image. The returned
    // texture is the caller's to release.
    IDirect3DSurface8* level = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    // No rectangles and a count of 0 copy the whole surface. CopyRects does not convert formats,
    // hence the image was created in the texture's own format.
    EXPECT_EQ(device_->CopyRects(image, nullptr, 0, level, nullptr), D3D_OK);
    level->Release();
    image->Release();
    return texture;
  }

  static void Fill(IDirect3DSurface8* surface, const std::function<DWORD(UINT, UINT)>& pixel) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(surface->LockRect(&lr, nullptr, 0), D3D_OK);
    const int bpp = platform::d3d8::BytesPerPixel(desc.Format);
    // Rows start Pitch bytes apart, which can exceed Width * bpp. With a pitch of 32 and 4 bytes
    // per pixel, pixel (3, 2) goes to offset 2 * 32 + 3 * 4 = 76.
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x)
        platform::d3d8::EncodePixel(desc.Format, static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * bpp,
                                    pixel(x, y));
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
  }

  std::vector<DWORD> Target() {
    IDirect3DSurface8* target = nullptr;
    EXPECT_EQ(device_->GetRenderTarget(&target), D3D_OK);
    std::vector<DWORD> pixels;
    EXPECT_TRUE(hooks::ReadSurface(target, &pixels, nullptr, nullptr));
    target->Release();
    return pixels;
  }
  // Uses the width of the last Create as row length: with width_ 6, (5, 1) is entry 1 * 6 + 5 =
  // 11. x must stay below width_ and y below height_.
  DWORD At(const std::vector<DWORD>& pixels, UINT x, UINT y) const { return pixels[y * width_ + x]; }

  // A textured strip of two triangles through DrawPrimitiveUP.
  HRESULT DrawQuad(const std::vector<TexturedVertex>& quad) {
    // An FVF code in place of a shader handle selects fixed-function vertex processing. Two strip
    // triangles read four vertices, so quad must hold at least four.
    device_->SetVertexShader(kTexturedFvf);
    return device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TexturedVertex));
  }
  HRESULT DrawColourQuad(float x0, float y0, float x1, float y1, DWORD colour) {
    const ColourVertex quad[4] = {{x0, y0, 0, 1, colour}, {x1, y0, 0, 1, colour}, {x0, y1, 0, 1, colour},
                                  {x1, y1, 0, 1, colour}};
    device_->SetVertexShader(kColourFvf);
    return device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex));
  }
  // Stage 0 as every texture draw of the system sets it.
  void TextureStage(DWORD filter = D3DTEXF_POINT, DWORD address = D3DTADDRESS_CLAMP) {
    // At stage 0 D3DTA_CURRENT means the diffuse colour, so colour and alpha both become texture
    // times diffuse. Quad's default 0xFFFFFFFF multiplies by 1 and leaves the texel unchanged.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSV, address);
  }
  // Blending stays on for later draws. The result is source * src + target * dest, so ONE with
  // ZERO simply overwrites the target.
  void Blend(DWORD src, DWORD dest) {
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, src);
    device_->SetRenderState(D3DRS_DESTBLEND, dest);
  }

  // May be null, in which case TearDown installs an empty ShaderInterpreter.
  std::shared_ptr<const platform::d3d8::ShaderInterpreter> savedInterpreter_;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  UINT width_ = 0, height_ = 0;
};

}  // namespace d3d8_test
