// One scene of every kind of draw the system makes (blend groups, filters, constant and interpolated diffuse,
// one and two stages, the alpha test, colour fills and inversions, a ps.1.4 and a ps.1.0 program), drawn into
// each render-target format over random pictures with random alpha: the specialised span routines must give
// the generic routine's pixels, and splitting a draw into bands of rows must not change a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "d3d8_test_support.h"
#include "d3dx_shader_support.h"
#include "platform/d3d8/raster.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

using d3d8_test::TexturedVertex;
namespace hooks = platform::d3d8::testing;

constexpr UINT kWidth = 72, kHeight = 56;
constexpr D3DFORMAT kTargets[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};

struct ShaderVertex {  // XYZ | TEX2
  float x, y, z, u0, v0, u1, v1;
};

class D3d8Spans : public d3d8_test::D3d8Device {
 protected:
  void SetUp() override {
    D3d8Device::SetUp();
    platform::d3dx::InstallShaderInterpreter();
  }
  void TearDown() override {
    hooks::SetDrawBands(0);
    VectorWidth(2);
    D3d8Device::TearDown();
  }

  // The span loops' vectors: 0 the portable 128-bit forms, 1 AVX2, 2 AVX-512 where the loop and the processor
  // have them (each level falls back to the one below on a processor without it).
  static void VectorWidth(int level) {
    platform::d3d8::SetWideSpanVectors(level >= 1);
    platform::d3d8::SetWidestSpanVectors(level >= 2);
  }
  static constexpr const char* kWidthNames[] = {"fast", "fast, wide vectors", "fast, widest vectors"};

  // Random texels; one picture in four of its texels fully transparent, one in four opaque.
  IDirect3DTexture8* RandomTexture(UINT w, UINT h, D3DFORMAT format, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<DWORD> texels(static_cast<std::size_t>(w) * h);
    for (DWORD& t : texels) {
      t = static_cast<DWORD>(random());
      const DWORD kind = random() % 4;
      if (kind == 0) t &= 0x00FFFFFFu;
      if (kind == 1) t |= 0xFF000000u;
    }
    return MakeTexture(w, h, format, D3DPOOL_MANAGED, [&](UINT x, UINT y) { return texels[y * w + x]; });
  }

  DWORD Shader(const char* text, std::size_t length, const DWORD* declaration) {
    return d3dx_test::CreateShader(device_, text, length, declaration);
  }

  // Quad with a colour per corner (interpolated diffuse) or one colour.
  static std::vector<TexturedVertex> Quad(float x0, float y0, float x1, float y1, float u1, float v1, bool gouraud,
                                          DWORD colour) {
    auto quad = d3d8_test::Quad(x0, y0, x1, y1, -0.2f, 0.1f, u1, v1, colour);
    if (gouraud) {
      quad[1].diffuse = 0x40FF2080u;
      quad[2].diffuse = 0xFF10E040u;
      quad[3].diffuse = 0x9060A0FFu;
    }
    return quad;
  }

  // The whole scene into the current target; returns the target after every draw, one after another (a later
  // draw may cover an earlier one).
  std::vector<DWORD> DrawScene() {
    shots_.clear();
    auto stage0 = [&](DWORD filter, DWORD address) { TextureStage(filter, address); };
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
    // Background: interpolated colour, no texture.
    device_->SetTexture(0, nullptr);
    stage0(D3DTEXF_POINT, D3DTADDRESS_CLAMP);
    EXPECT_EQ(DrawQuad(Quad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 1, 1, true, 0xFF808080u)), D3D_OK);
    Snap();

    struct BlendPair {
      DWORD src, dest;
    };
    // Off, normal, add, replace, multiply (both ways), inversion, ONE/ONE.
    const BlendPair blends[] = {{0, 0},
                                {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
                                {D3DBLEND_SRCALPHA, D3DBLEND_ZERO},
                                {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
                                {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
                                {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
                                {D3DBLEND_ONE, D3DBLEND_ONE},
                                {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                                {D3DBLEND_ONE, D3DBLEND_ZERO}};
    int k = 0;
    for (IDirect3DTexture8* texture : {picture_, narrow_})
      for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
        for (const BlendPair& b : blends)
          for (bool gouraud : {false, true}) {
            ++k;
            stage0(filter, k % 3 == 0 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
            if (b.src)
              Blend(b.src, b.dest);
            else
              device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            device_->SetTexture(0, texture);
            const float x = static_cast<float>(k * 7 % 40), y = static_cast<float>(k * 5 % 30);
            // 1:1, magnified and reduced in turn.
            const float size = k % 3 == 0 ? 1.0f : (k % 3 == 1 ? 1.6f : 0.6f);
            const DWORD colour = k % 2 ? 0xFFFFFFFFu : 0xC0FF8040u;
            EXPECT_EQ(DrawQuad(Quad(x - 0.5f, y - 0.5f, x + 29.5f, y + 21.5f, size * 30 / 32, size * 22 / 32, gouraud,
                                    colour)),
                      D3D_OK);
            Snap();
          }
    // Nearly texel for pixel: one texel in about 1400 is skipped, within the span of the wide target.
    stage0(D3DTEXF_POINT, D3DTADDRESS_CLAMP);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device_->SetTexture(0, picture_);
    EXPECT_EQ(DrawQuad(Quad(-0.5f, 40.5f, kWidth - 0.5f, 44.5f, kWidth * 1.0007f / 32, 0.125f, false, 0xFFFFFFFFu)),
              D3D_OK);
    Snap();
    // Diffuse alike at the vertices in some channels and not in others (a streak fading along its length).
    stage0(D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
    for (DWORD corner : {0x20FFE0C0u, 0x20A0E0C0u}) {
      auto streak = Quad(2.5f, 24.5f, 66.5f, 31.5f, 0.9f, 0.3f, false, 0xF0FFE0C0u);
      streak[1].diffuse = streak[3].diffuse = corner;
      EXPECT_EQ(DrawQuad(streak), D3D_OK);
      Snap();
    }
    // Narrow columns texel for pixel, blended with a translucent diffuse (a wave's strips): runs shorter than
    // the widest vectors, 1 to 15 pixels.
    for (IDirect3DTexture8* texture : {picture_, opaque_}) {
      device_->SetTexture(0, texture);
      const float top = texture == picture_ ? 3.5f : 20.5f;
      for (int w = 1, x = 0; w < 16; x += w, w += 2) {
        const float fx = static_cast<float>(x), fw = static_cast<float>(w);
        EXPECT_EQ(DrawQuad(d3d8_test::Quad(fx - 0.5f, top, fx + fw - 0.5f, top + 31.0f, fx / 32, 0.0f,
                                           (fx + fw) / 32, 31.0f / 32, 0xB0FFFFFFu)),
                  D3D_OK);
      }
      Snap();
    }
    // Texel for pixel with LINEAR: every pixel on a texel centre.
    stage0(D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
    EXPECT_EQ(DrawQuad(d3d8_test::Quad(20.5f, 10.5f, 52.5f, 42.5f, 0, 0, 1, 1, 0xFFFFFFFFu)), D3D_OK);
    Snap();
    // Wrapped far past the edges of a texture whose sizes are not powers of two.
    stage0(D3DTEXF_POINT, D3DTADDRESS_WRAP);
    device_->SetTexture(0, odd_);
    EXPECT_EQ(DrawQuad(d3d8_test::Quad(2.5f, 2.5f, 70.5f, 50.5f, -2.3f, -1.7f, 3.1f, 2.2f, 0xFFFFFFFFu)), D3D_OK);
    Snap();
    device_->SetTexture(0, picture_);
    // A rotated perspective quad.
    stage0(D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device_->SetTexture(0, picture_);
    EXPECT_EQ(DrawQuad({{36, 2, 0, 1, 0xFFFFFFFF, 0, 0},
                        {70, 28, 0, 1, 0xFFFFFFFF, 2, 0},
                        {4, 28, 0, 1, 0xFFFFFFFF, 0, 2},
                        {38, 54, 0, 0.5f, 0xFFFFFFFF, 2, 2}}),
              D3D_OK);
    Snap();
    // Alpha test: every comparison against 0x80, with the normal, add and no blend in turn.
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    stage0(D3DTEXF_POINT, D3DTADDRESS_CLAMP);
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
      device_->SetRenderState(D3DRS_ALPHAFUNC, func);
      if (func % 3 == 0)
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      else if (func % 3 == 1)
        Blend(D3DBLEND_SRCCOLOR, D3DBLEND_ONE);
      else
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      const float x = static_cast<float>(func * 8);
      EXPECT_EQ(DrawQuad(Quad(x - 0.5f, 4.5f, x + 23.5f, 50.5f, 1, 1, func % 2 == 0, 0xFFFFFFFFu)), D3D_OK);
      Snap();
    }
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // Two stages as the bitmap fade's mask path sets them: colour from the diffuse, alpha from stage 0's texture,
    // then stage 1's texture modulating the colour.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    device_->SetTexture(1, narrow_);
    for (bool gouraud : {false, true}) {
      EXPECT_EQ(DrawQuad(Quad(gouraud ? 30.5f : 2.5f, 8.5f, gouraud ? 70.5f : 40.5f, 40.5f, 1, 1, gouraud, 0xFF80FF40u)),
                D3D_OK);
      Snap();
    }
    // Every stage operation the specialised stages know, on stage 1 over the system's stage 0, with
    // complemented, alpha-replicated and factor arguments in turn.
    TextureStage();
    device_->SetTexture(0, picture_);
    device_->SetTexture(1, odd_);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0x9C5A3C7E);
    for (DWORD op = D3DTOP_SELECTARG1; op <= D3DTOP_BLENDCURRENTALPHA; ++op) {
      const DWORD modifier = op % 3 == 0 ? D3DTA_COMPLEMENT : (op % 3 == 1 ? D3DTA_ALPHAREPLICATE : 0);
      device_->SetTextureStageState(1, D3DTSS_COLOROP, op);
      device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE | modifier);
      device_->SetTextureStageState(1, D3DTSS_COLORARG2, op % 2 ? D3DTA_CURRENT : D3DTA_TFACTOR);
      device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_BLENDCURRENTALPHA + D3DTOP_SELECTARG1 - op);
      device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      device_->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
      const float x = static_cast<float>(op * 4);
      EXPECT_EQ(DrawQuad(Quad(x - 0.5f, 20.5f, x + 11.5f, 35.5f, 1, 1, op % 2 == 0, 0xC0FF8040u)), D3D_OK);
      Snap();
    }
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device_->SetTexture(1, nullptr);
    // Colour fills and an inversion, as the colour rectangles draw them.
    device_->SetTexture(0, nullptr);
    TextureStage();
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(DrawColourQuad(5.5f, 30.5f, 50.5f, 52.5f, 0x90C02060u), D3D_OK);
    Snap();
    Blend(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
    EXPECT_EQ(DrawColourQuad(20.5f, 10.5f, 71.5f, 33.5f, 0xFFFFFFFFu), D3D_OK);
    Snap();
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EXPECT_EQ(DrawColourQuad(60.5f, 40.5f, 70.5f, 55.5f, 0x20A0B0C0u), D3D_OK);
    Snap();
    // The distortion program (dependent read) and the bitmap-fade program, over parts of the target (the fade
    // texel for pixel), point-sampled and bilinear.
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) DrawShaders(filter);
    return shots_;
  }

  void DrawShaders(DWORD filter) {
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (DWORD stage = 0; stage < 2; ++stage) {
      device_->SetTextureStageState(stage, D3DTSS_MINFILTER, filter);
      device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, filter);
      device_->SetTextureStageState(stage, D3DTSS_ADDRESSU, stage ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
      device_->SetTextureStageState(stage, D3DTSS_ADDRESSV, stage ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    }
    device_->SetTexture(0, picture_);
    device_->SetTexture(1, narrow_);
    const float noise[4][4] = {{0.1f, 0.1f, 0.1f, 0.1f}, {0.8f, 0.7f, 0, 0}, {0, 0, 0, 0}, {1 / 32.0f, 1 / 32.0f, 0, 0}};
    device_->SetPixelShaderConstant(0, noise, 4);
    device_->SetVertexShader(noiseVs_);
    device_->SetPixelShader(noisePs_);
    const ShaderVertex quad[4] = {{-1, -1, 0, 0, 1, 0, 3}, {-1, 0.2f, 0, 0, 0, 0, 0}, {0.3f, -1, 0, 1, 1, 2, 3},
                                  {0.3f, 0.2f, 0, 1, 0, 2, 0}};
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ShaderVertex)), D3D_OK);
    Snap();
    const float fade[1][4] = {{0, 0, 0, 0.4f}};
    device_->SetPixelShaderConstant(0, fade, 1);
    device_->SetVertexShader(fadeVs_);
    device_->SetPixelShader(fadePs_);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    const ShaderVertex half[4] = {{0, -0.5f, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, {1, -0.5f, 0, 1, 1, 0, 0},
                                  {1, 1, 0, 1, 0, 0, 0}};
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, half, sizeof(ShaderVertex)), D3D_OK);
    Snap();
    // Texel for pixel: the picture's 32 x 32 texels on pixel centres (the quad shifted half a pixel).
    const float l = -1 - 1.0f / kWidth, t = 1 + 1.0f / kHeight, r = l + 64.0f / kWidth, b = t - 64.0f / kHeight;
    const ShaderVertex exact[4] = {{l, b, 0, 0, 1, 0, 0}, {l, t, 0, 0, 0, 0, 0}, {r, b, 0, 1, 1, 0, 0},
                                   {r, t, 0, 1, 0, 0, 0}};
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, exact, sizeof(ShaderVertex)), D3D_OK);
    Snap();
    device_->SetPixelShader(0);
    device_->SetVertexShader(0);
    device_->SetTexture(1, nullptr);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // The next scene starts from point sampling on both stages again.
    for (DWORD stage = 0; stage < 2; ++stage) {
      device_->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
      device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    }
  }

  // A device of the format with the scene's pictures and programs.
  void Prepare(D3DFORMAT target) {
    Create(kWidth, kHeight, target);
    picture_ = RandomTexture(32, 32, D3DFMT_A8R8G8B8, 7);
    narrow_ = RandomTexture(16, 16, D3DFMT_A4R4G4B4, 8);
    odd_ = RandomTexture(24, 20, D3DFMT_A8R8G8B8, 9);
    opaque_ = RandomTexture(32, 32, D3DFMT_X8R8G8B8, 10);
    static const DWORD twoSets[] = {0x20000000u, 0x40020000u, 0x40010001u, 0x40010002u, 0xFFFFFFFFu};
    static const DWORD oneSet[] = {0x20000000u, 0x40020000u, 0x40010001u, 0xFFFFFFFFu};
    noiseVs_ = Shader(d3dx_test::kNoiseVertexText, sizeof d3dx_test::kNoiseVertexText - 1, twoSets);
    noisePs_ = Shader(d3dx_test::kNoisePixelText, sizeof d3dx_test::kNoisePixelText - 1, nullptr);
    fadeVs_ = Shader(d3dx_test::kFadeVertexText, sizeof d3dx_test::kFadeVertexText - 1, oneSet);
    fadePs_ = Shader(d3dx_test::kFadePixelText, sizeof d3dx_test::kFadePixelText - 1, nullptr);
  }
  void Finish() {
    device_->SetTexture(0, nullptr);
    device_->DeleteVertexShader(noiseVs_);
    device_->DeletePixelShader(noisePs_);
    device_->DeleteVertexShader(fadeVs_);
    device_->DeletePixelShader(fadePs_);
    picture_->Release();
    narrow_->Release();
    odd_->Release();
    opaque_->Release();
  }

  static int Differences(const std::vector<DWORD>& a, const std::vector<DWORD>& b, const char* what, D3DFORMAT f) {
    int differ = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (a[i] != b[i] && ++differ < 4)
        ADD_FAILURE() << what << ": draw " << i / (kWidth * kHeight) << " pixel " << i % kWidth << ","
                      << i / kWidth % kHeight << std::hex << " " << a[i] << " vs " << b[i] << std::dec << " target " << f;
    return differ;
  }

  // draw() with the generic routine forced, then with the specialised ones at every vector width: the same
  // pixels. Returns the generic pictures.
  template <class DrawFn>
  std::vector<DWORD> ExpectGenericPixels(DrawFn draw, const char* what, D3DFORMAT target) {
    hooks::SetForceGenericPath(true);
    const std::vector<DWORD> generic = draw();
    hooks::SetForceGenericPath(false);
    for (int level : {2, 1, 0}) {
      VectorWidth(level);
      EXPECT_EQ(Differences(draw(), generic, what, target), 0) << kWidthNames[level];
    }
    return generic;
  }

  // A fresh picture for lists of turned sprites laid over the target under SRCALPHA/INVSRCALPHA, either way round.
  void StartTurnedLists() {
    shots_.clear();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetVertexShader(d3d8_test::kTexturedFvf);
  }

  // A turned sprite: its centre, half sizes along its own axes, angle, and the texture coordinates of its sides.
  struct TurnedSprite {
    float cx, cy, halfWide, halfTall, angle, u0, u1, v0, v1;
  };
  // The sprites as one triangle list, the diffuse colour `first` at their left ends and `second` at their right,
  // drawn with the current states; then a snapshot.
  void DrawTurnedList(const std::vector<TurnedSprite>& sprites, DWORD first, DWORD second) {
    std::vector<TexturedVertex> list;
    for (const TurnedSprite& t : sprites) {
      const float c = std::cos(t.angle), s = std::sin(t.angle);
      TexturedVertex corner[4];
      for (int k = 0; k < 4; ++k) {
        const float dx = (k & 1) ? t.halfWide : -t.halfWide, dy = (k & 2) ? t.halfTall : -t.halfTall;
        corner[k] = {t.cx + dx * c - dy * s, t.cy + dx * s + dy * c, 0, 1, (k & 1) ? second : first,
                     (k & 1) ? t.u1 : t.u0, (k & 2) ? t.v1 : t.v0};
      }
      for (int v : {0, 1, 2, 2, 1, 3}) list.push_back(corner[v]);
    }
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(list.size() / 3), list.data(),
                                       sizeof(TexturedVertex)),
              D3D_OK);
    Snap();
  }

  // ExpectGenericPixels over one band, then the same pixels in each split into `bands` (0: kept and drawn
  // together over the row workers).
  template <class DrawFn>
  void ExpectGenericPixelsInBands(DrawFn draw, const char* what, D3DFORMAT target, std::initializer_list<int> bands) {
    hooks::SetDrawBands(1);
    const std::vector<DWORD> whole = ExpectGenericPixels(draw, what, target);
    for (int split : bands) {
      hooks::SetDrawBands(split);
      EXPECT_EQ(Differences(draw(), whole, "bands", target), 0) << split << " bands";
    }
    hooks::SetDrawBands(0);
  }

  void Snap() {
    const std::vector<DWORD> now = Target();
    shots_.insert(shots_.end(), now.begin(), now.end());
  }

  // The blur's passes (BlurTaps, BlurPieces): its pair of programs, the textures it reads, and its vertices.
  struct BlurSource {
    IDirect3DTexture8* texture;
    UINT width, height;
  };
  struct BlurVertex {  // XYZ | TEX1
    float x, y, z, u, v;
  };
  void MakeBlurShaders() {
    static const DWORD declaration[] = {0x20000000u, 0x40020000u, 0x40010001u, 0xFFFFFFFFu};
    blurVs_ = Shader(d3dx_test::kGaussVertexText, sizeof d3dx_test::kGaussVertexText - 1, declaration);
    blurPs_ = Shader(d3dx_test::kGaussPixelText, sizeof d3dx_test::kGaussPixelText - 1, nullptr);
  }
  // A fresh picture with the programs bound, as each drawing of the passes starts.
  void StartBlurDraw() {
    shots_.clear();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetVertexShader(blurVs_);
    device_->SetPixelShader(blurPs_);
  }
  // The four taps' stages: one texture, the first tap's filter, the others POINT, one address mode.
  void BlurStages(IDirect3DTexture8* texture, DWORD firstFilter, DWORD address) {
    for (DWORD stage = 0; stage < 4; ++stage) {
      device_->SetTexture(stage, texture);
      const DWORD filter = stage == 0 ? firstFilter : D3DTEXF_POINT;
      device_->SetTextureStageState(stage, D3DTSS_MINFILTER, filter);
      device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, filter);
      device_->SetTextureStageState(stage, D3DTSS_ADDRESSU, address);
      device_->SetTextureStageState(stage, D3DTSS_ADDRESSV, address);
    }
  }
  void EndBlurDraw() {
    device_->SetPixelShader(0);
    device_->SetVertexShader(0);
    for (DWORD stage = 0; stage < 4; ++stage) device_->SetTexture(stage, nullptr);
  }
  template <class Sources>
  void ReleaseBlur(const Sources& sources) {
    device_->DeleteVertexShader(blurVs_);
    device_->DeletePixelShader(blurPs_);
    for (const BlurSource& source : sources) source.texture->Release();
  }

  std::vector<DWORD> shots_;
  DWORD blurVs_ = 0, blurPs_ = 0;
  IDirect3DTexture8* picture_ = nullptr;
  IDirect3DTexture8* narrow_ = nullptr;
  IDirect3DTexture8* odd_ = nullptr;
  IDirect3DTexture8* opaque_ = nullptr;  // X8R8G8B8
  DWORD noiseVs_ = 0, noisePs_ = 0, fadeVs_ = 0, fadePs_ = 0;
};

TEST_F(D3d8Spans, BandsOfRowsGiveTheSamePicture) {
  for (D3DFORMAT target : kTargets) {
    Prepare(target);
    hooks::SetDrawBands(1);
    const std::vector<DWORD> single = DrawScene();
    for (int bands : {2, 3, 8}) {
      hooks::SetDrawBands(bands);
      EXPECT_EQ(Differences(DrawScene(), single, "bands", target), 0) << bands << " bands";
    }
    hooks::SetDrawBands(0);
    Finish();
  }
}

TEST_F(D3d8Spans, SpecialisedRoutinesMatchTheGenericOne) {
  for (D3DFORMAT target : kTargets) {
    Prepare(target);
    hooks::SetForceGenericPath(true);
    const std::vector<DWORD> generic = DrawScene();
    hooks::SetForceGenericPath(false);
    for (int level : {2, 1, 0}) {
      VectorWidth(level);
      EXPECT_EQ(Differences(DrawScene(), generic, kWidthNames[level], target), 0);
    }
    Finish();
  }
}

// Rows longer than a block of pixels: texel for pixel from texel 37 on (the texture row is found once per span
// and the blocks are stored together) and nearly texel for pixel (one texel skipped within the row), with every
// blend of the specialised stores, on the 32-bit targets.
TEST_F(D3d8Spans, LongTexelForPixelRowsMatchTheGenericOne) {
  constexpr UINT kLong = 600;
  for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    Create(kLong, 6, target);
    IDirect3DTexture8* wide = RandomTexture(1024, 8, D3DFMT_A8R8G8B8, 12);
    auto draw = [&] {
      shots_.clear();
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
      TextureStage(D3DTEXF_POINT, D3DTADDRESS_CLAMP);
      device_->SetTexture(0, wide);
      static constexpr DWORD kBlends[][2] = {{0, 0},
                                             {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                             {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
                                             {D3DBLEND_SRCALPHA, D3DBLEND_ZERO},
                                             {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
                                             {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
                                             {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
                                             {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                                             {D3DBLEND_ONE, D3DBLEND_ZERO},
                                             {D3DBLEND_ONE, D3DBLEND_ONE}};
      for (const auto& b : kBlends)
        for (float scale : {1.0f, 1.0017f}) {
          if (b[0])
            Blend(b[0], b[1]);
          else
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
          const float u0 = 37.0f / 1024, u1 = u0 + scale * (kLong - 40) / 1024;
          EXPECT_EQ(DrawQuad(d3d8_test::Quad(19.5f, -0.5f, kLong - 20.5f, 5.5f, u0, 0, u1, 0.75f, 0xFFFFFFFFu)),
                    D3D_OK);
          Snap();
        }
      // A strip folded back over itself, the first triangle texel for pixel and the second stretched: they
      // cover some pixels twice, which must blend in drawing order.
      Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      auto folded = d3d8_test::Quad(19.5f, -0.5f, kLong - 20.5f, 5.5f, 37.0f / 1024, 0, (kLong - 3.0f) / 1024, 0.75f);
      folded[3] = {300.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 500.0f / 1024, 0};
      EXPECT_EQ(DrawQuad(folded), D3D_OK);
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      Snap();
      return shots_;
    };
    ExpectGenericPixels(draw, "long rows", target);
    wide->Release();
  }
}

// LINEAR pictures drawn texel for pixel on a texture 2^k texels wide (the texture's own rows, found once per row
// or once per triangle): on texel centres, just off them along u or v, sheared a texel a row, clipped at the left,
// reaching past the right edge, slightly enlarged and with coloured diffuse, under CLAMP and WRAP with the plain,
// normal and add blends, into every target format.
TEST_F(D3d8Spans, LinearTexelForPixelRowsMatchTheGenericOne) {
  constexpr UINT kLong = 600;
  constexpr float kTexel = 1.0f / 1024;
  struct Case {
    float x0, u0, v0, shear, scale;
    DWORD colour;
  };
  static constexpr Case kCases[] = {{19.5f, 37 * kTexel, 0.0f, 0, 1, 0xFFFFFFFFu},
                                    {19.5f, 37 * kTexel, 0.01f, 0, 1, 0xFFFFFFFFu},
                                    {19.5f, 37.25f * kTexel, 0.0f, 0, 1, 0xFFFFFFFFu},
                                    {-40.5f, 3 * kTexel, 0.125f, 0, 1, 0xFFFFFFFFu},
                                    {19.5f, 37 * kTexel, 0.0f, 1, 1, 0xFFFFFFFFu},
                                    {19.5f, 700 * kTexel, 0.0f, 0, 1, 0xFFFFFFFFu},
                                    {19.5f, 37 * kTexel, 0.0f, 0, 1.0017f, 0xFFFFFFFFu},
                                    {19.5f, 37 * kTexel, 0.0f, 0, 1, 0xC0FF8040u}};
  for (D3DFORMAT target : kTargets) {
    Create(kLong, 6, target);
    IDirect3DTexture8* wide = RandomTexture(1024, 8, D3DFMT_A8R8G8B8, 16);
    auto draw = [&] {
      shots_.clear();
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
      device_->SetTexture(0, wide);
      static constexpr DWORD kBlends[][2] = {
          {0, 0}, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {D3DBLEND_SRCCOLOR, D3DBLEND_ONE}};
      for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP})
        for (const auto& b : kBlends)
          for (const Case& c : kCases) {
            TextureStage(D3DTEXF_LINEAR, address);
            if (b[0])
              Blend(b[0], b[1]);
            else
              device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            const float x1 = kLong - 20.5f;
            auto quad = d3d8_test::Quad(c.x0, -0.5f, x1, 5.5f, c.u0, c.v0, c.u0 + c.scale * (x1 - c.x0) * kTexel,
                                        c.v0 + 0.75f, c.colour);
            quad[2].u += 6 * c.shear * kTexel;
            quad[3].u += 6 * c.shear * kTexel;
            EXPECT_EQ(DrawQuad(quad), D3D_OK);
            Snap();
          }
      return shots_;
    };
    ExpectGenericPixels(draw, "LINEAR texel for pixel", target);
    wide->Release();
  }
}

// LINEAR rows longer than a block, drawn at about their size (neighbouring texels), magnified, reduced (to less
// than half and to a quarter), past both edges and mirrored, under CLAMP and WRAP, on 32-bit textures of several
// widths with and without alpha, with white and coloured diffuse and the normal, add and no blend, into every
// target format.
TEST_F(D3d8Spans, LongLinearRowsMatchTheGenericOne) {
  constexpr UINT kLong = 600;
  struct Range {
    float u0, u1, v0, v1;
  };
  static constexpr Range kRanges[] = {{37.0f / 1024, 37.0f / 1024 + 1.001f * 557 / 1024, 0.1f, 0.6f},
                                      {0.3f, 0.55f, 0.0625f, 0.0625f + 5.0f / 8},  // v on texel centres
                                      {0.1f, 0.1f + 1.13f * 557 / 1024, 0.9f, 0.2f},
                                      {-0.04f, 1.07f, 0.3f, 0.35f},  // reduced to less than half on the widest
                                      {-0.03f, -0.03f + 1.02f * 557 / 1024, 0.3f, 0.35f},
                                      {1.03f - 1.02f * 557 / 1024, 1.03f, 0.7f, 0.4f},
                                      {0.8f, 0.25f, 0.5f, 0.0f},
                                      // magnified about 3.7, 18 and 46 times (a few columns for eight pixels)
                                      {0.25f, 0.25f + 150.0f / 1024, 0.2f, 0.4f},
                                      {0.61f, 0.61f - 31.0f / 1024, 0.45f, 0.5f},
                                      {0.997f, 0.997f + 12.0f / 1024, 0.1f, 0.12f},
                                      // reduced about 4 to 5 times (a picture drawn at a quarter of its size),
                                      // past both edges, and mirrored
                                      {-0.52f, 1.7f, 0.6f, 0.3f},
                                      {0.96f, -0.07f, 0.2f, 0.8f}};
  for (D3DFORMAT target : kTargets) {
    Create(kLong, 6, target);
    IDirect3DTexture8* textures[] = {RandomTexture(1024, 8, D3DFMT_A8R8G8B8, 13),
                                     RandomTexture(512, 8, D3DFMT_X8R8G8B8, 14),
                                     RandomTexture(600, 8, D3DFMT_A8R8G8B8, 15)};
    auto draw = [&] {
      shots_.clear();
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
      static constexpr DWORD kBlends[][2] = {
          {0, 0}, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {D3DBLEND_SRCCOLOR, D3DBLEND_ONE}};
      int k = 0;
      for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP})
        for (IDirect3DTexture8* texture : textures)
          for (const auto& b : kBlends)
            for (const Range& r : kRanges) {
              TextureStage(D3DTEXF_LINEAR, address);
              device_->SetTexture(0, texture);
              if (b[0])
                Blend(b[0], b[1]);
              else
                device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
              const DWORD colour = ++k % 2 ? 0xFFFFFFFFu : 0xC0FF8040u;
              EXPECT_EQ(DrawQuad(d3d8_test::Quad(19.5f, -0.5f, kLong - 23.5f, 5.5f, r.u0, r.v0, r.u1, r.v1, colour)),
                        D3D_OK);
              Snap();
            }
      return shots_;
    };
    hooks::SetForceGenericPath(true);
    const std::vector<DWORD> generic = draw();
    hooks::SetForceGenericPath(false);
    for (bool wideVectors : {true, false}) {
      platform::d3d8::SetWideSpanVectors(wideVectors);
      EXPECT_EQ(Differences(draw(), generic, "long LINEAR rows", target), 0) << "wide vectors " << wideVectors;
    }
    for (IDirect3DTexture8* texture : textures) texture->Release();
  }
}

// A small sprite enlarged many times under SRCALPHA/INVSRCALPHA with white diffuse: its clear margin (texels of
// alpha 0 with colours of their own) keeps the target, its dot and a lone texel at its right edge show. Rows over
// the margin only, over the dot and over the lone texel; mirrored; reaching past both edges; parts of it; wider
// than a block; drawn texel for pixel up to its edge and past it; under CLAMP and WRAP (which reads as CLAMP on
// rows inside the texture): the generic routine's pixels at every vector width, into every target format.
TEST_F(D3d8Spans, EnlargedSpritesOverClearMarginsMatchTheGenericOne) {
  constexpr UINT kWide = 600, kTall = 40, kSide = 16;
  std::mt19937 random(31);
  std::vector<DWORD> texels(kSide * kSide);
  for (UINT y = 0; y < kSide; ++y)
    for (UINT x = 0; x < kSide; ++x) {
      const int dx = static_cast<int>(x) - 6, dy = static_cast<int>(y) - 7;
      DWORD t = static_cast<DWORD>(random()) & 0x00FFFFFFu;
      if (dx * dx + dy * dy <= 9) t |= (dx * dx + dy * dy <= 2 ? 0xFF000000u : 0x60000000u);
      if (x == kSide - 1 && y == 12) t |= 0x80000000u;
      texels[y * kSide + x] = t;
    }
  struct Range {
    float u0, u1, v0, v1;
  };
  static constexpr Range kRanges[] = {{0.0f, 1.0f, 0.0f, 1.0f},       {1.0f, 0.0f, 0.0f, 1.0f},
                                      {-0.3f, 1.2f, 0.1f, 0.9f},      {0.35f, 0.55f, 0.3f, 0.6f},
                                      {0.9f, 1.05f, 0.7f, 0.85f},     {0.52f, 0.2f, 0.95f, 0.2f},
                                      {0.41f, 0.4101f, 0.0f, 1.0f}};
  for (D3DFORMAT target : kTargets) {
    Create(kWide, kTall, target);
    IDirect3DTexture8* sprite =
        MakeTexture(kSide, kSide, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [&](UINT x, UINT y) { return texels[y * kSide + x]; });
    ExpectGenericPixels(
        [&] {
          shots_.clear();
          Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
          device_->SetTexture(0, sprite);
          for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP}) {
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
            TextureStage(D3DTEXF_LINEAR, address);
            for (const Range& r : kRanges) {
              EXPECT_EQ(DrawQuad(d3d8_test::Quad(3.5f, -0.5f, kWide - 7.5f, kTall - 0.5f, r.u0, r.v0, r.u1, r.v1)),
                        D3D_OK);
              Snap();
            }
            // Texel for pixel from texel `first` on, up to the right edge, one past it (WRAP wraps it) and short.
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
            for (int first : {0, 5})
              for (int width : {static_cast<int>(kSide) - first, static_cast<int>(kSide) + 1 - first, 7}) {
                const float x = static_cast<float>(40 * first + 3 * width) - 0.5f, side = static_cast<float>(kSide);
                EXPECT_EQ(DrawQuad(d3d8_test::Quad(x, 2.5f, x + static_cast<float>(width), 2.5f + side,
                                                   static_cast<float>(first) / side, 0.0f,
                                                   static_cast<float>(first + width) / side, 1.0f)),
                          D3D_OK);
              }
            Snap();
          }
          return shots_;
        },
        "enlarged sprite over its clear margin", target);
    sprite->Release();
  }
}

// Turned LINEAR quads (every pixel its own texel rows): stretched and reduced, reaching past the texture's edges
// under CLAMP and WRAP, on textures 2^k and not 2^k texels wide, with and without alpha, white and coloured
// diffuse. Drawn one quad a draw and as one list of all of them, whose bands of rows pass over the quads outside
// them: the generic routine's pixels at every vector width, and the same pixels in any split.
TEST_F(D3d8Spans, TurnedLinearQuadsMatchTheGenericOne) {
  constexpr UINT kWide = 300, kTall = 120;
  struct Turned {
    float cx, cy, half, halfHeight, angle, u0, u1;
  };
  static constexpr Turned kQuads[] = {{60, 40, 70, 12, 0.3f, -0.1f, 1.1f},   {200, 60, 120, 30, -0.7f, 0.2f, 0.9f},
                                      {150, 100, 40, 40, 2.0f, 0.0f, 1.0f},  {250, 20, 200, 6, 0.05f, -0.5f, 1.5f},
                                      {90, 90, 15, 50, 1.2f, 0.45f, 0.47f}};
  auto corners = [](const Turned& t, DWORD colour) {
    const float c = std::cos(t.angle), s = std::sin(t.angle);
    std::vector<TexturedVertex> quad;
    for (int k = 0; k < 4; ++k) {
      const float dx = (k & 1) ? t.half : -t.half, dy = (k & 2) ? t.halfHeight : -t.halfHeight;
      quad.push_back({t.cx + dx * c - dy * s, t.cy + dx * s + dy * c, 0, 1, colour, (k & 1) ? t.u1 : t.u0,
                      (k & 2) ? 1.05f : -0.05f});
    }
    return quad;
  };
  for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    Create(kWide, kTall, target);
    IDirect3DTexture8* textures[] = {RandomTexture(64, 16, D3DFMT_A8R8G8B8, 21),
                                     RandomTexture(45, 13, D3DFMT_X8R8G8B8, 22)};
    auto draw = [&](bool oneList) {
      shots_.clear();
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
      Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      device_->SetVertexShader(d3d8_test::kTexturedFvf);
      int k = 0;
      for (IDirect3DTexture8* texture : textures)
        for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP}) {
          TextureStage(D3DTEXF_LINEAR, address);
          device_->SetTexture(0, texture);
          std::vector<TexturedVertex> list;
          for (const Turned& t : kQuads) {
            const auto quad = corners(t, ++k % 2 ? 0xFFFFFFFFu : 0xC0FF8040u);
            if (!oneList) {
              EXPECT_EQ(DrawQuad(quad), D3D_OK);
              continue;
            }
            for (int v : {0, 1, 2, 1, 3, 2}) list.push_back(quad[v]);
          }
          if (oneList) {
            EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(list.size() / 3), list.data(),
                                               sizeof(TexturedVertex)),
                      D3D_OK);
          }
          Snap();
        }
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      return shots_;
    };
    ExpectGenericPixels([&] { return draw(false); }, "turned LINEAR quads", target);
    hooks::SetDrawBands(1);
    const std::vector<DWORD> whole = ExpectGenericPixels([&] { return draw(true); }, "turned LINEAR list", target);
    for (int bands : {3, 8}) {
      hooks::SetDrawBands(bands);
      EXPECT_EQ(Differences(draw(true), whole, "bands", target), 0) << bands << " bands";
    }
    hooks::SetDrawBands(0);
    for (IDirect3DTexture8* texture : textures) texture->Release();
  }
}

// Thin turned streaks laid over the target under SRCALPHA/INVSRCALPHA as the rain and its burst lay them: rows of
// 1 to 20 pixels (the short ones drawn in one pass of vectors, a few pixels at a time), at every kind of angle
// (steep, shallow, upright, nearly level so that v is one value along a short row, mirrored), reaching past the
// texture's edges and the target's. Diffuse white, translucent grey, and alpha fading from one end to the other
// (the colour alike at both ends) or colour and alpha both fading; the stage modulating the texel by the diffuse
// colour or giving the texel alone; A8R8G8B8 and X8R8G8B8 textures 2^k and not 2^k texels wide, mostly clear
// with a bright line across. As one list a draw: the generic routine's pixels at every vector width, and the
// same pixels in any split into bands.
TEST_F(D3d8Spans, ThinTurnedStreaksMatchTheGenericOne) {
  constexpr UINT kWide = 200, kTall = 120;
  std::mt19937 random(133);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto streakTexture = [&](UINT w, UINT h, D3DFORMAT format) {
    std::vector<DWORD> texels(static_cast<std::size_t>(w) * h);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        DWORD t = static_cast<DWORD>(random()) & 0x00FFFFFFu;
        if (y >= h / 2 - 1 && y <= h / 2 + 1) t |= (0x40u + random() % 0xC0u) << 24;
        texels[y * w + x] = t;
      }
    return MakeTexture(w, h, format, D3DPOOL_MANAGED, [=](UINT x, UINT y) { return texels[y * w + x]; });
  };
  std::vector<TurnedSprite> streaks;
  static constexpr float kAngles[] = {0.0f, 1.5707964f, 0.0004f, -0.0009f, 3.1411f, 0.7853982f, -2.3561945f};
  for (int i = 0; i < 60; ++i) {
    TurnedSprite t;
    t.cx = -10.0f + unit(random) * (kWide + 20.0f);
    t.cy = -10.0f + unit(random) * (kTall + 20.0f);
    t.halfWide = 10.0f + unit(random) * 90.0f;
    t.halfTall = 0.25f + unit(random) * (i % 4 == 0 ? 8.0f : 2.0f);
    t.angle = i < static_cast<int>(std::size(kAngles)) ? kAngles[i] : unit(random) * 6.2832f;
    t.u0 = -0.1f + unit(random) * 0.2f, t.u1 = 0.9f + unit(random) * 0.2f;
    t.v0 = -0.1f + unit(random) * 0.2f, t.v1 = 0.9f + unit(random) * 0.2f;
    if (i % 5 == 1) std::swap(t.u0, t.u1);
    if (i % 7 == 2) std::swap(t.v0, t.v1);
    streaks.push_back(t);
  }
  // Diffuse at the two ends: white, translucent grey, alpha fading, colour and alpha fading.
  static constexpr DWORD kFirst[] = {0xFFFFFFFFu, 0x80C8C8C8u, 0x00FFFFFFu, 0x10FF2080u};
  static constexpr DWORD kLast[] = {0xFFFFFFFFu, 0x80C8C8C8u, 0xC8FFFFFFu, 0xF020E0C0u};
  struct Stage {
    DWORD op, arg1, arg2;
  };
  static constexpr Stage kStages[] = {{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                                      {D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE},
                                      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE}};
  for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    Create(kWide, kTall, target);
    IDirect3DTexture8* textures[] = {streakTexture(64, 8, D3DFMT_A8R8G8B8), streakTexture(37, 5, D3DFMT_X8R8G8B8)};
    auto draw = [&] {
      StartTurnedLists();
      TextureStage(D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
      for (IDirect3DTexture8* texture : textures)
        for (const Stage& stage : kStages)
          for (std::size_t colour = 0; colour < std::size(kFirst); ++colour) {
            for (DWORD state : {D3DTSS_COLOROP, D3DTSS_ALPHAOP})
              device_->SetTextureStageState(0, state, stage.op);
            for (DWORD state : {D3DTSS_COLORARG1, D3DTSS_ALPHAARG1})
              device_->SetTextureStageState(0, state, stage.arg1);
            for (DWORD state : {D3DTSS_COLORARG2, D3DTSS_ALPHAARG2})
              device_->SetTextureStageState(0, state, stage.arg2);
            device_->SetTexture(0, texture);
            DrawTurnedList(streaks, kFirst[colour], kLast[colour]);
          }
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      TextureStage();
      return shots_;
    };
    ExpectGenericPixelsInBands(draw, "thin turned streaks", target, {3, 0});
    for (IDirect3DTexture8* texture : textures) texture->Release();
  }
}

// Sprites whose texels are mostly clear (alpha 0, with colours of their own), laid over the target under
// SRCALPHA/INVSRCALPHA as the sand and rain layers lay them: row pieces that read clear texels alone are passed
// over. A blob, lone texels at every edge and corner (alpha 1 among them), and a sprite clear all over; random
// quads, upright and turned, enlarged, reduced and mirrored, reaching past the texture's edges and the target's;
// POINT and LINEAR; white, translucent and left-to-right fading diffuse; the stage's alpha from the texel
// (modulated or selected) and from the diffuse colour alone (which shows the clear texels' colours); CLAMP and
// WRAP. As one list a draw: the generic routine's pixels at every vector width, into every target format, and
// the same pixels in any split into bands and when kept with others.
TEST_F(D3d8Spans, ClearPartsOfSpritesMatchTheGenericOne) {
  constexpr UINT kWide = 160, kTall = 96;
  std::mt19937 random(57);
  auto sprite = [&](UINT w, UINT h, bool clear) {
    std::vector<DWORD> texels(static_cast<std::size_t>(w) * h);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        DWORD t = static_cast<DWORD>(random()) & 0x00FFFFFFu;
        const int dx = static_cast<int>(x) - 9, dy = static_cast<int>(y) - 6;
        const bool edge = (x == 0 && y == 0) || (x == w - 1 && y == h - 1) || (x == w - 1 && y == 3) ||
                          (x == 5 && y == h - 1) || (x == 0 && y == 8) || (x == 13 && y == 0);
        if (!clear && (dx * dx + dy * dy <= 3 || edge)) t |= (x == 0 && y == 8 ? 1u : 0x30u + random() % 0xD0u) << 24;
        texels[y * w + x] = t;
      }
    return MakeTexture(w, h, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [=](UINT x, UINT y) { return texels[y * w + x]; });
  };
  std::vector<TurnedSprite> quads;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 48; ++i) {
    TurnedSprite t;
    t.cx = -20.0f + unit(random) * (kWide + 40.0f);
    t.cy = -20.0f + unit(random) * (kTall + 40.0f);
    t.halfWide = 1.0f + unit(random) * 60.0f;
    t.halfTall = 1.0f + unit(random) * 40.0f;
    t.angle = i % 2 == 0 ? 0.0f : unit(random) * 6.2832f;
    t.u0 = -0.2f + unit(random) * 0.5f, t.u1 = 0.7f + unit(random) * 0.5f;
    t.v0 = -0.2f + unit(random) * 0.5f, t.v1 = 0.7f + unit(random) * 0.5f;
    if (i % 5 == 1) std::swap(t.u0, t.u1);
    if (i % 7 == 2) std::swap(t.v0, t.v1);
    if (i % 3 == 0) t.cx = std::floor(t.cx) - 0.5f, t.cy = std::floor(t.cy) - 0.5f;
    quads.push_back(t);
  }
  // Diffuse: white, translucent grey, alpha 0 on the left rising to 200 on the right.
  static constexpr DWORD kLeft[] = {0xFFFFFFFFu, 0x80C8C8C8u, 0x00FFFFFFu};
  static constexpr DWORD kRight[] = {0xFFFFFFFFu, 0x80C8C8C8u, 0xC8FFFFFFu};
  struct AlphaStage {
    DWORD op, arg1, arg2;
  };
  static constexpr AlphaStage kAlphas[] = {{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                                           {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                                           {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE}};
  for (D3DFORMAT target : kTargets) {
    Create(kWide, kTall, target);
    IDirect3DTexture8* sprites[] = {sprite(20, 12, false), sprite(8, 8, true)};
    auto draw = [&] {
      StartTurnedLists();
      for (IDirect3DTexture8* texture : sprites)
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
          for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP})
            for (const AlphaStage& alpha : kAlphas)
              for (std::size_t colour = 0; colour < std::size(kLeft); ++colour) {
                if (address == D3DTADDRESS_WRAP && (alpha.op != D3DTOP_MODULATE || colour != 0)) continue;
                TextureStage(filter, address);
                device_->SetTextureStageState(0, D3DTSS_ALPHAOP, alpha.op);
                device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, alpha.arg1);
                device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, alpha.arg2);
                device_->SetTexture(0, texture);
                DrawTurnedList(quads, kLeft[colour], kRight[colour]);
              }
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      TextureStage();
      return shots_;
    };
    ExpectGenericPixelsInBands(draw, "clear parts of sprites", target, {3, 8, 0});
    for (IDirect3DTexture8* texture : sprites) texture->Release();
  }
}

// Upright sprites enlarged under LINEAR and laid over the target as the sand lays its grains (SRCALPHA/INVSRCALPHA,
// white diffuse): each row sampled and blended in one pass, its pieces over clear texels passed over. A table of
// enlargements (from below the one-pass rows' limit of 4/3 up to 20 times), each mirrored too, by angles (upright
// and half a turn, which keep v one value along a row; a little and a quarter turn, which the generic rows take),
// at random sub-pixel places, the big ones wider than a block and crossing the target's edges, over parts of the
// texture reaching past its edges; textures 64, 2 and an odd number of texels wide holding a soft dot in a clear
// margin and lone texels at their edges (alpha 1 among them), and one too big for the table of texels that show;
// white and grey diffuse; every target format. Each list drawn twice, the second time after texels change in a
// clear row and past the last shown texel of another (the columns that show of each row made anew). As one
// list a draw: the generic routine's pixels at every vector width, and the same pixels in any split into bands.
TEST_F(D3d8Spans, EnlargedUprightSpritesMatchTheGenericOne) {
  constexpr UINT kWide = 320, kTall = 150;
  std::mt19937 random(71);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto sprite = [&](UINT w, UINT h) {
    std::vector<DWORD> texels(static_cast<std::size_t>(w) * h);
    const float cx = 0.5f * static_cast<float>(w - 1), cy = 0.5f * static_cast<float>(h - 1);
    const float r = 0.2f * static_cast<float>(std::min(w, h)) + 0.3f;
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        DWORD t = static_cast<DWORD>(random()) & 0x00FFFFFFu;
        const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
        if (d <= r) t |= (d <= 0.5f * r ? 0xFFu : 0x20u + random() % 0xD0u) << 24;
        if (x == 0 && y == h / 3) t |= 1u << 24;
        if (x == w - 1 && y == 2 * h / 3) t |= 0x80u << 24;
        if (x == w / 2 && y == 0) t |= 0x40u << 24;
        texels[y * w + x] = t;
      }
    return MakeTexture(w, h, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [=](UINT x, UINT y) { return texels[y * w + x]; });
  };
  static constexpr float kScales[] = {1.2f, 1.4f, 2.0f, 3.7f, 7.99f, 8.0f, 12.5f, 20.0f};
  static constexpr float kAngles[] = {0.0f, 3.1415927f, 0.0004f, 1.5707964f};
  struct Part {
    float u0, u1, v0, v1;
  };
  static constexpr Part kParts[] = {{0.0f, 1.0f, 0.0f, 1.0f}, {0.3f, 0.7f, 0.25f, 0.8f}, {-0.1f, 1.15f, 0.4f, 1.2f},
                                    {0.45f, 0.56f, 0.0f, 0.5f}};
  struct Sheet {
    UINT w, h;
    std::vector<TurnedSprite> sprites;
  };
  std::vector<Sheet> sheets = {{64, 64, {}}, {2, 5, {}}, {37, 21, {}}, {260, 260, {}}};
  for (Sheet& sheet : sheets) {
    int k = 0;
    for (float scale : kScales)
      for (float angle : kAngles) {
        const Part& part = kParts[k % std::size(kParts)];
        TurnedSprite t;
        t.halfWide = 0.5f * scale * std::fabs(part.u1 - part.u0) * static_cast<float>(sheet.w);
        t.halfTall = std::min(0.5f * scale * std::fabs(part.v1 - part.v0) * static_cast<float>(sheet.h), 60.0f);
        t.cx = -30.0f + unit(random) * (kWide + 60.0f);
        t.cy = -10.0f + unit(random) * (kTall + 20.0f);
        if (k % 3 == 0) t.cx = std::floor(t.cx) - 0.5f, t.cy = std::floor(t.cy) - 0.5f;
        t.angle = angle;
        t.u0 = part.u0, t.u1 = part.u1, t.v0 = part.v0, t.v1 = part.v1;
        if (k % 2 == 1) std::swap(t.u0, t.u1);
        if (k % 5 == 2) std::swap(t.v0, t.v1);
        sheet.sprites.push_back(t);
        ++k;
      }
  }
  for (D3DFORMAT target : kTargets) {
    Create(kWide, kTall, target);
    std::vector<IDirect3DTexture8*> textures;
    for (const Sheet& sheet : sheets) textures.push_back(sprite(sheet.w, sheet.h));
    // Texel (x, y) of the 64-texel sheet.
    auto setTexel = [&](UINT x, UINT y, DWORD value) {
      const RECT one{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + 1, static_cast<LONG>(y) + 1};
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(textures[0]->LockRect(0, &locked, &one, 0), D3D_OK);
      *static_cast<DWORD*>(locked.pBits) = value;
      ASSERT_EQ(textures[0]->UnlockRect(0), D3D_OK);
    };
    auto draw = [&] {
      StartTurnedLists();
      TextureStage(D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
      for (int pass = 0; pass < 2; ++pass) {
        // Row 62 is clear, and row 21 shows from its first texel to the dot's right edge at about 40.
        setTexel(60, 62, pass == 0 ? 0x00123456u : 0x90123456u);
        setTexel(52, 21, pass == 0 ? 0x00654321u : 0xFF654321u);
        for (std::size_t i = 0; i < sheets.size(); ++i) {
          device_->SetTexture(0, textures[i]);
          for (DWORD colour : {0xFFFFFFFFu, 0x80C8C8C8u}) DrawTurnedList(sheets[i].sprites, colour, colour);
        }
      }
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      TextureStage();
      return shots_;
    };
    ExpectGenericPixelsInBands(draw, "enlarged upright sprites", target, {3, 8, 0});
    for (IDirect3DTexture8* texture : textures) texture->Release();
  }
}

// The blur's passes (four taps of one texture along a row or a column, weighted and added): the device runs such
// a program as one loop, reading texture rows themselves where the taps fall texel for pixel (LINEAR ones too,
// on texel centres). Rows longer than a block, the taps clamped at the edges, POINT and LINEAR stages, CLAMP and
// WRAP, textures with and without alpha, of power-of-two and odd sizes, the used part stretched (taps drifting off
// the texel centres, or no longer texel for pixel), weights that reach past the clamp, overwriting and
// adding passes: the pixels of the generic routine at every vector width, and in any split into bands.
TEST_F(D3d8Spans, BlurTapsMatchTheGenericOne) {
  constexpr UINT kW = 300, kH = 24;
  Create(kW, kH, D3DFMT_A8R8G8B8);
  // Two power-of-two textures and one of odd size (as the pool makes them for a quarter of the screen).
  const BlurSource sources[] = {{RandomTexture(512, 32, D3DFMT_A8R8G8B8, 21), 512, 32},
                                {RandomTexture(512, 32, D3DFMT_X8R8G8B8, 22), 512, 32},
                                {RandomTexture(301, 27, D3DFMT_A8R8G8B8, 23), 301, 27}};
  MakeBlurShaders();
  auto draw = [&] {
    StartBlurDraw();
    int k = 0;
    for (const BlurSource& source : sources)
      for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP})
        for (int direction : {0, 1})
          // Texel for pixel (LINEAR taps on texel centres), drifting off the centres along the row, reduced.
          for (float stretch : {1.0f, 1.0f + 1.0f / 1024, 0.77f}) {
            ++k;
            BlurStages(source.texture, k / 2 % 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT, address);
            const float tw = static_cast<float>(source.width), th = static_cast<float>(source.height);
            const float fx = stretch * kW / tw, fy = stretch * kH / th;
            const float step = direction == 0 ? 1.0f / tw : 1.0f / th;
            // Taps -6..-3, then -1..2, then 5..8 texels away; the third pass's sum reaches past 1 after two taps and
            // comes back below it (its clamp matters). The fourth's taps lie far past the far edge: every pixel's
            // taps are held at the edge texel. The fifth covers columns 20..279 with taps 1..4 away and nothing
            // clamped: rows of texels read texel for pixel (when not stretched).
            for (int pass = 0; pass < 5; ++pass) {
              const bool inner = pass == 4;
              float vc[6][4] = {};
              vc[5][0] = inner ? 8.0f : fx, vc[5][1] = inner ? 8.0f : fy;
              vc[4][direction] = inner ? -8.0f : 0.5f * step;
              vc[5][direction] -= inner ? 0.0f : 0.5f * step;
              float pc[4][4];
              for (int j = 0; j < 4; ++j) {
                vc[j][direction] = static_cast<float>(pass == 3 ? 900 + j : (inner ? 1 + j : pass * 5 - 6 + j)) * step;
                for (int c = 0; c < 4; ++c) {
                  static constexpr float kReaching[4] = {0.9f, 0.8f, -0.9f, 0.5f};
                  pc[j][c] = pass == 2 ? kReaching[j] + 0.02f * c : 0.07f * (j + 1) + 0.01f * c;
                }
              }
              device_->SetVertexShaderConstant(0, vc, 6);
              device_->SetPixelShaderConstant(0, pc, 4);
              if (pass == 0)
                Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
              else
                Blend(D3DBLEND_ONE, D3DBLEND_ONE);
              const float hx = 1.0f / kW, hy = 1.0f / kH;
              const float left = inner ? 20.0f / kW : 0.0f, right = inner ? 280.0f / kW : 1.0f;
              const float x0 = -1 - hx + 2 * left, x1 = -1 - hx + 2 * right;
              const BlurVertex quad[4] = {{x0, hy - 1, 0, fx * left, fy}, {x0, 1 + hy, 0, fx * left, 0},
                                          {x1, hy - 1, 0, fx * right, fy}, {x1, 1 + hy, 0, fx * right, 0}};
              EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(BlurVertex)), D3D_OK);
              Snap();
            }
          }
    EndBlurDraw();
    return shots_;
  };
  const std::vector<DWORD> generic = ExpectGenericPixels(draw, "blur taps", D3DFMT_A8R8G8B8);
  for (int bands : {1, 5}) {
    hooks::SetDrawBands(bands);
    EXPECT_EQ(Differences(draw(), generic, "bands", D3DFMT_A8R8G8B8), 0) << bands << " bands";
  }
  ReleaseBlur(sources);
}

// The blur's passes as the blur draws them: each pass's quad cut across its axis wherever a tap reaches the clamp
// range, so that pieces have every tap free, every tap held at the edge texel (one texel for the whole piece), or
// a mix, down to pieces one pixel wide; the device finds the columns such a piece's taps read once a triangle and
// each row's texture row once for the taps that share it. Upright quads along rows and columns (rows longer than
// a block), quads sheared (u with a y gradient: the columns are not kept) with each tap a row apart, quads pushed
// past the target's left edge; POINT and a LINEAR first tap, CLAMP and WRAP, A8R8G8B8 and X8R8G8B8 textures of
// power-of-two and odd sizes: the pixels of the generic routine at every vector width, and in any split into bands.
TEST_F(D3d8Spans, BlurPiecesMatchTheGenericOne) {
  constexpr UINT kW = 150, kH = 40;
  Create(kW, kH, D3DFMT_A8R8G8B8);
  const BlurSource sources[] = {{RandomTexture(256, 64, D3DFMT_A8R8G8B8, 31), 256, 64},
                                {RandomTexture(151, 41, D3DFMT_X8R8G8B8, 32), 151, 41}};
  MakeBlurShaders();
  enum Shape { kUpright, kLinearFirst, kSheared, kPushed };
  auto draw = [&] {
    StartBlurDraw();
    for (const BlurSource& source : sources)
      for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP})
        for (int direction : {0, 1})
          for (Shape shape : {kUpright, kLinearFirst, kSheared, kPushed}) {
            BlurStages(source.texture, shape == kLinearFirst ? D3DTEXF_LINEAR : D3DTEXF_POINT, address);
            const float tw = static_cast<float>(source.width), th = static_cast<float>(source.height);
            const float fx = static_cast<float>(kW) / tw, fy = static_cast<float>(kH) / th;
            const float step = direction == 0 ? 1.0f / tw : 1.0f / th;
            const float across = direction == 0 ? 1.0f / th : 1.0f / tw;
            const float used = direction == 0 ? fx : fy;
            // The first taps of the passes, in texels: all held before the start or past the end, some held, none.
            int pass = 0;
            for (int first : {-200, -60, -9, -2, 0, 5, 37, 146}) {
              float vc[6][4] = {};
              vc[5][0] = fx, vc[5][1] = fy;
              vc[4][direction] = 0.5f * step;
              vc[5][direction] -= 0.5f * step;
              float pc[4][4], offsets[4];
              for (int j = 0; j < 4; ++j) {
                offsets[j] = vc[j][direction] = static_cast<float>(first + j) * step;
                if (shape == kSheared) vc[j][1 - direction] = static_cast<float>(j) * across;  // a row apart
                for (int c = 0; c < 4; ++c) pc[j][c] = 0.06f * (j + 1) + 0.01f * c;
              }
              // The cuts where a tap meets a clamp limit, in order, each once.
              std::vector<float> cuts = {0.0f, 1.0f};
              for (int j = 0; j < 4; ++j)
                for (float limit : {vc[4][direction], vc[5][direction]}) {
                  const float t = (limit - offsets[j]) / used;
                  if (t > 0.0f && t < 1.0f) cuts.push_back(t);
                }
              std::sort(cuts.begin(), cuts.end());
              cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
              const float hx = 1.0f / kW, hy = 1.0f / kH, push = shape == kPushed ? -2.0f * 9.5f / kW : 0.0f;
              const float shear = shape == kSheared ? 2.0f * 7.0f / (direction == 0 ? kW : kH) : 0.0f;
              const float left = -1.0f - hx + push, right = 1.0f - hx + push, top = 1.0f + hy, bottom = hy - 1.0f;
              std::vector<BlurVertex> strip;
              for (float t : cuts) {
                if (direction == 0) {
                  const float x = left + (right - left) * t;
                  strip.push_back({x, bottom, 0.0f, fx * t, fy});
                  strip.push_back({x + shear, top, 0.0f, fx * t, 0.0f});
                } else {
                  const float y = top + (bottom - top) * t;
                  strip.push_back({left, y, 0.0f, 0.0f, fy * t});
                  strip.push_back({right, y + shear, 0.0f, fx, fy * t});
                }
              }
              device_->SetVertexShaderConstant(0, vc, 6);
              device_->SetPixelShaderConstant(0, pc, 4);
              if (pass++ == 0)
                Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
              else
                Blend(D3DBLEND_ONE, D3DBLEND_ONE);
              EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, static_cast<UINT>(strip.size() - 2), strip.data(),
                                                 sizeof(BlurVertex)),
                        D3D_OK);
            }
            Snap();
          }
    EndBlurDraw();
    return shots_;
  };
  ExpectGenericPixelsInBands(draw, "blur pieces", D3DFMT_A8R8G8B8, {5, 0});
  ReleaseBlur(sources);
}

// Stretch lists (many rectangles of one state in one triangle list, as the column waves and blinds draw them),
// which the device draws row by row with each rectangle's texel columns fixed: narrow columns shifted up and
// down past the target's edges, rows, columns magnified and reduced, rectangles that overlap (blended in list
// order), fractional positions and the lists the row path must leave to the triangles (one rectangle slanted,
// LINEAR), over A8R8G8B8 and X8R8G8B8 pictures, with white and coloured diffuse and several blends, into every
// target format, in one band and in several.
TEST_F(D3d8Spans, StretchListsMatchTheGenericOne) {
  constexpr float kTexW = 128.0f, kTexH = 64.0f;  // the pictures' size
  using List = std::vector<TexturedVertex>;
  // One rectangle as DrawStretchList lists it: triangles (0, 1, 2) and (2, 1, 3) of the strip.
  auto add = [](List& list, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                DWORD colour) {
    const auto quad = d3d8_test::Quad(x0, y0, x1, y1, u0, v0, u1, v1, colour);
    for (int k : {0, 1, 2, 2, 1, 3}) list.push_back(quad[k]);
  };
  auto lists = [&](DWORD colour) {
    std::vector<List> all;
    List waves, rows, scaled, overlapping, fractional, slanted;
    for (int s = 0; s + 4 <= static_cast<int>(kWidth); s += 4) {  // columns texel for pixel, shifted
      const float d = static_cast<float>((s * 7) % 23 - 11) * (s % 8 ? 1.0f : 3.0f);
      add(waves, s - 0.5f, d - 0.5f, s + 3.5f, d + kHeight - 0.5f, s / kTexW, 0, (s + 4) / kTexW, kHeight / kTexH, colour);
    }
    for (int s = 0; s + 4 <= static_cast<int>(kHeight); s += 4) {  // rows, shifted sideways
      const float d = static_cast<float>((s * 5) % 17 - 8);
      add(rows, d - 0.5f, s - 0.5f, d + kWidth - 0.5f, s + 3.5f, 0, s / kTexH, kWidth / kTexW, (s + 4) / kTexH, colour);
    }
    for (int s = 0; s < 12; ++s) {  // columns 6 pixels wide over 3 texels and 3 pixels wide over 6, 40 rows over 20
      const float x = s * 6.0f, w = s % 2 ? 6.0f : 3.0f, t = s % 2 ? 3.0f : 6.0f, u = s * 4 + (s % 2 ? 0.0f : 0.5f);
      add(scaled, x - 0.5f, s - 0.5f, x + w - 0.5f, s + 39.5f, u / kTexW, 0.125f, (u + t) / kTexW, 0.125f + 20 / kTexH, colour);
    }
    for (int s = 0; s < 10; ++s)  // each over the one before it, some meeting end to end
      add(overlapping, s * 5.0f - 0.5f, s * 3.0f - 0.5f, s * 5.0f + (s % 3 ? 9.5f : 4.5f), s * 3.0f + 20.5f,
          s / kTexW, 0, (s + (s % 3 ? 10.0f : 5.0f)) / kTexW, 21 / kTexH, colour);
    for (int s = 0; s < 8; ++s)  // positions off the pixel grid by fractions
      add(fractional, s * 8.0f + s * 0.13f, s * 0.37f, s * 8.0f + 7.61f, 30.3f + s, s * 8 / kTexW, 0,
          (s * 8 + 7.5f) / kTexW, 30 / kTexH, colour);
    slanted = waves;
    slanted[6].x += 1.0f;  // the second rectangle's second triangle is no longer a rectangle's half
    return std::vector<List>{waves, rows, scaled, overlapping, fractional, slanted};
  };
  static constexpr DWORD kBlends[][2] = {
      {0, 0}, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {D3DBLEND_SRCCOLOR, D3DBLEND_ONE}};
  for (D3DFORMAT target : kTargets) {
    Create(kWidth, kHeight, target);
    IDirect3DTexture8* textures[] = {RandomTexture(128, 64, D3DFMT_A8R8G8B8, 21),
                                     RandomTexture(128, 64, D3DFMT_X8R8G8B8, 22)};
    auto draw = [&] {
      shots_.clear();
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
      device_->SetVertexShader(d3d8_test::kTexturedFvf);
      int k = 0;
      for (IDirect3DTexture8* texture : textures)
        for (const auto& b : kBlends)
          for (DWORD colour : {0xFFFFFFFFu, 0xA0FF8040u})
            for (const List& list : lists(colour)) {
              ++k;
              TextureStage(k % 5 == 0 ? D3DTEXF_LINEAR : D3DTEXF_POINT, k % 2 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
              device_->SetTexture(0, texture);
              if (b[0])
                Blend(b[0], b[1]);
              else
                device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
              EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(list.size() / 3), list.data(),
                                                 sizeof(TexturedVertex)),
                        D3D_OK);
              Snap();
            }
      return shots_;
    };
    hooks::SetDrawBands(1);
    hooks::SetForceGenericPath(true);
    const std::vector<DWORD> generic = draw();
    hooks::SetForceGenericPath(false);
    for (int bands : {1, 5})
      for (int level : {2, 1, 0}) {
        hooks::SetDrawBands(bands);
        VectorWidth(level);
        EXPECT_EQ(Differences(draw(), generic, "stretch lists", target), 0) << kWidthNames[level] << ", " << bands;
      }
    hooks::SetDrawBands(0);
    for (IDirect3DTexture8* texture : textures) texture->Release();
  }
}

}  // namespace
