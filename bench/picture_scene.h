// The software device as the device benchmarks set it up: a windowed 1280 x 720 X8R8G8B8 target (the default
// window type's client area) cleared to one colour, and two 2048 x 1024 pictures whose top-left 1280 x 720
// texels hold Texel(x, y) and a second pattern, drawn on stage 0 modulated by the diffuse colour as the
// system's texture quads are; plus a noise texture and the system's shader programs (the distortion pair, the
// bitmap fade and the Gaussian pass).
#pragma once

#include <cstdint>
#include <random>

#include "platform/d3d8/d3d8.h"
#include "graphics3d/device/shader.h"
#include "platform/d3dx8/d3dx8.h"

namespace orvane_bench {

constexpr int kWidth = 1280, kHeight = 720, kTexWidth = 2048, kTexHeight = 1024;

// A spread of alpha values (some 0, some 255, most in between) over changing colours.
inline DWORD Texel(int x, int y) {
  const DWORD alpha = (x * 37 + y * 11) % 5 == 0 ? 0 : ((x + y) % 7 == 0 ? 255 : (x * 9 + y * 5) & 0xFF);
  return (alpha << 24) | ((x * 3 & 0xFF) << 16) | ((y * 5 & 0xFF) << 8) | ((x + y) & 0xFF);
}
// The second picture: opaque, another pattern.
inline DWORD SecondTexel(int x, int y) { return 0xFF000000u | ((y * 3 & 0xFF) << 16) | ((x ^ y) & 0xFF) << 8 | (x & 0xFF); }

// The system's shader texts as it hands them to the assembler (the distortion pair is the game's own).
inline constexpr char kFadeVertexText[] = "vs.1.0\nmov oPos, v0\nmov oT0, v1\nmov oT1, v1\n";
inline constexpr char kFadePixelText[] =
    "ps.1.0\ntex t0\ntex t1\nsub r1.a, c0.a, t1.a\nadd_sat r1.a, r1.a, c0.a\nmov r0.rgb, t0\n+mov r0.a, 1-r1.a\n";
inline constexpr char kGaussVertexText[] =
    "vs.1.0\nmov oPos, v0\n"
    "add r0, v1, c0\nmax r0, r0, c4\nmin oT0, r0, c5\n"
    "add r0, v1, c1\nmax r0, r0, c4\nmin oT1, r0, c5\n"
    "add r0, v1, c2\nmax r0, r0, c4\nmin oT2, r0, c5\n"
    "add r0, v1, c3\nmax r0, r0, c4\nmin oT3, r0, c5\n";
inline constexpr char kGaussPixelText[] =
    "ps.1.0\ntex t0\ntex t1\ntex t2\ntex t3\n"
    "mul r0, t0, c0\nmad r0, t1, c1, r0\nmad r0, t2, c2, r0\nmad r0, t3, c3, r0\n";

struct ScreenVertex {  // XYZRHW | DIFFUSE | TEX1
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
struct ColourVertex {  // XYZRHW | DIFFUSE
  float x, y, z, rhw;
  DWORD diffuse;
};
struct ShaderVertex {  // XYZ | TEX2
  float x, y, z, u0, v0, u1, v1;
};

class PictureScene {
 public:
  PictureScene() {
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device_);
    picture_ = Picture(Texel);
    second_ = Picture(SecondTexel);
    // The distortion noise: one step per texel in red around the neutral 0x80808080.
    D3DLOCKED_RECT lr;
    device_->CreateTexture(kWidth, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &noise_);
    noise_->LockRect(0, &lr, nullptr, 0);
    std::mt19937 random(5);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < kWidth; ++x)
        static_cast<DWORD*>(lr.pBits)[y * (lr.Pitch / 4) + x] = 0x80008080u | (96u + random() % 64u) << 16;
    noise_->UnlockRect(0);
    using Distortion = VaduZiriZOV4er::GameBase::Shader;
    static const DWORD oneSet[] = {0x20000000u, 0x40020000u, 0x40010001u, 0xFFFFFFFFu};
    noiseVs_ = Shader(Distortion::kVertexText, Distortion::kVertexTextLength, Distortion::kDeclaration);
    noisePs_ = Shader(Distortion::kPixelText, Distortion::kPixelTextLength, nullptr);
    fadeVs_ = Shader(kFadeVertexText, sizeof kFadeVertexText - 1, oneSet);
    fadePs_ = Shader(kFadePixelText, sizeof kFadePixelText - 1, nullptr);
    gaussVs_ = Shader(kGaussVertexText, sizeof kGaussVertexText - 1, oneSet);
    gaussPs_ = Shader(kGaussPixelText, sizeof kGaussPixelText - 1, nullptr);
    Stage0();
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 0, 0);
  }
  ~PictureScene() {
    device_->SetTexture(0, nullptr);
    device_->SetTexture(1, nullptr);
    device_->SetVertexShader(0);
    device_->SetPixelShader(0);
    for (DWORD vs : {noiseVs_, fadeVs_, gaussVs_})
      if (vs) device_->DeleteVertexShader(vs);
    for (DWORD ps : {noisePs_, fadePs_, gaussPs_})
      if (ps) device_->DeletePixelShader(ps);
    noise_->Release();
    second_->Release();
    picture_->Release();
    device_->Release();
    d3d_->Release();
  }
  PictureScene(const PictureScene&) = delete;
  PictureScene& operator=(const PictureScene&) = delete;

  bool Ready() const { return device_ && picture_ && second_ && noise_ && noisePs_ && fadePs_ && gaussPs_; }

  // Runs `draw` as one scene. The device keeps runs of draws and draws them at the latest by the scene's end, so a
  // timed loop of scenes times the drawing and not only the keeping of the draws.
  template <class Draw>
  void Scene(Draw&& draw) {
    device_->BeginScene();
    draw();
    device_->EndScene();
  }

  // Stage 0 as every texture quad of the system sets it.
  void Stage0(DWORD filter = D3DTEXF_POINT) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  void Blend(DWORD src, DWORD dest) {
    device_->SetRenderState(D3DRS_SRCBLEND, src);
    device_->SetRenderState(D3DRS_DESTBLEND, dest);
  }

  // A picture over the whole target: 1:1, or scaled by `scale` (texels per pixel) from the top-left corner;
  // `corners` gives each corner its own diffuse colour.
  void DrawPicture(IDirect3DTexture8* picture = nullptr, DWORD diffuse = 0xFFFFFFFF, float scale = 1.0f,
                   bool corners = false) {
    device_->SetTexture(0, picture ? picture : picture_);
    device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const float u = scale * float(kWidth) / kTexWidth, v = scale * float(kHeight) / kTexHeight;
    const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, diffuse, 0, 0},
                                  {kWidth - 0.5f, -0.5f, 0, 1, corners ? 0x80FF8040u : diffuse, u, 0},
                                  {-0.5f, kHeight - 0.5f, 0, 1, corners ? 0xFF40FF80u : diffuse, 0, v},
                                  {kWidth - 0.5f, kHeight - 0.5f, 0, 1, corners ? 0xC08040FFu : diffuse, u, v}};
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
  }

  // An untextured quad of one colour over the whole target, with the blend as set.
  void DrawColour(DWORD colour) {
    const ColourVertex quad[4] = {{-0.5f, -0.5f, 0, 1, colour},
                                  {kWidth - 0.5f, -0.5f, 0, 1, colour},
                                  {-0.5f, kHeight - 0.5f, 0, 1, colour},
                                  {kWidth - 0.5f, kHeight - 0.5f, 0, 1, colour}};
    device_->SetTexture(0, nullptr);
    device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex));
  }

  // The bitmap fade's mask path: stage 0 the diffuse colour with the first picture's alpha, stage 1 the second
  // picture modulating the colour.
  void DrawTwoStages() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    device_->SetTexture(1, second_);
    DrawPicture(picture_, 0xFFFFFFFF);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device_->SetTexture(1, nullptr);
    Stage0();
  }

  // The distortion transitions' shader path: clip-space quad shifted half a pixel, stage 0 the picture
  // (clamped), stage 1 the noise (wrapped), c0-c3 as they set them.
  void DrawDistortion() {
    const float fx = float(kWidth) / kTexWidth, fy = float(kHeight) / kTexHeight, s = 100.0f / kWidth;
    const float constants[4][4] = {{s, s, s, s}, {fx, fy, 0, 0}, {0, 0, 0, 0}, {1.0f / kTexWidth, 1.0f / kTexHeight, 0, 0}};
    DrawProgram(noiseVs_, noisePs_, noise_, D3DTADDRESS_WRAP, constants, 4, float(kHeight) / 256);
  }
  // The bitmap fade program: the first picture's colour, alpha from the second picture against the progress.
  void DrawFadeProgram() {
    const float constants[1][4] = {{0, 0, 0, 0.4f}};
    DrawProgram(fadeVs_, fadePs_, second_, D3DTADDRESS_CLAMP, constants, 1, 0);
  }
  // One Gaussian pass: four taps a texel apart.
  void DrawGaussProgram() {
    const float t = 1.0f / kTexWidth;
    const float vc[6][4] = {{-t, 0, 0, 0}, {t, 0, 0, 0}, {0, -t, 0, 0}, {0, t, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    device_->SetVertexShaderConstant(0, vc, 6);
    const float constants[4][4] = {{0.25f, 0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f, 0.25f},
                                   {0.25f, 0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f, 0.25f}};
    for (DWORD stage = 2; stage < 4; ++stage) device_->SetTexture(stage, picture_);
    DrawProgram(gaussVs_, gaussPs_, picture_, D3DTADDRESS_CLAMP, constants, 4, 0);
    for (DWORD stage = 2; stage < 4; ++stage) device_->SetTexture(stage, nullptr);
  }

  IDirect3DDevice8* device() { return device_; }
  IDirect3DTexture8* second() { return second_; }

 private:
  IDirect3DTexture8* Picture(DWORD (*texel)(int, int)) {
    IDirect3DTexture8* texture = nullptr;
    device_->CreateTexture(kTexWidth, kTexHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT lr;
    texture->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) static_cast<DWORD*>(lr.pBits)[y * (lr.Pitch / 4) + x] = texel(x, y);
    texture->UnlockRect(0);
    return texture;
  }

  DWORD Shader(const char* text, std::size_t length, const DWORD* declaration) {
    ID3DXBuffer* code = nullptr;
    if (FAILED(D3DXAssembleShader(text, static_cast<UINT>(length), 0, nullptr, &code, nullptr)) || !code) return 0;
    DWORD handle = 0;
    const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
    if (declaration)
      device_->CreateVertexShader(declaration, function, &handle, 0);
    else
      device_->CreatePixelShader(function, &handle);
    code->Release();
    return handle;
  }

  // A full-target clip-space quad through a shader pair: stage 0 the picture, stage 1 `second` (addressed as
  // given); the second coordinate set runs 0..1 across and 0..`secondV` down (or follows the first when 0).
  void DrawProgram(DWORD vs, DWORD ps, IDirect3DTexture8* second, DWORD address, const float (*constants)[4],
                   DWORD count, float secondV) {
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (DWORD stage = 0; stage < 4; ++stage) {
      device_->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
      device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
      const DWORD a = stage == 1 ? address : D3DTADDRESS_CLAMP;
      device_->SetTextureStageState(stage, D3DTSS_ADDRESSU, a);
      device_->SetTextureStageState(stage, D3DTSS_ADDRESSV, a);
    }
    device_->SetTexture(0, picture_);
    device_->SetTexture(1, second);
    device_->SetPixelShaderConstant(0, constants, count);
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    const float fx = float(kWidth) / kTexWidth, fy = float(kHeight) / kTexHeight;
    const float l = -1.0f - 1.0f / kWidth, r = 1.0f - 1.0f / kWidth, t = 1.0f + 1.0f / kHeight,
                b = -1.0f + 1.0f / kHeight;
    const float su = secondV > 0 ? 1.0f : fx, sv = secondV > 0 ? secondV : fy;
    const ShaderVertex quad[4] = {{l, b, 0, 0, fy, 0, sv}, {l, t, 0, 0, 0, 0, 0}, {r, b, 0, fx, fy, su, sv},
                                  {r, t, 0, fx, 0, su, 0}};
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ShaderVertex));
    device_->SetPixelShader(0);
    device_->SetVertexShader(0);
    device_->SetTexture(1, nullptr);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Stage0();
  }

  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  IDirect3DTexture8* picture_ = nullptr;
  IDirect3DTexture8* second_ = nullptr;
  IDirect3DTexture8* noise_ = nullptr;
  DWORD noiseVs_ = 0, noisePs_ = 0, fadeVs_ = 0, fadePs_ = 0, gaussVs_ = 0, gaussPs_ = 0;
};

}  // namespace orvane_bench
