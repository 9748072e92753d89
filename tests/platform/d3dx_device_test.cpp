// The system's shader programs drawn through the software device: assembled by D3DX, run by the interpreter
// behind the device's shader hook, with the device's sampler states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d8_test_support.h"
#include "d3dx_shader_support.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/shader_program.h"

namespace {

using d3dx_test::kFadePixelText;
using d3dx_test::kFadeVertexText;
using d3dx_test::kGaussPixelText;
using d3dx_test::kGaussVertexText;
using d3dx_test::kNoisePixelText;
using d3dx_test::kNoiseVertexText;

const DWORD kDeclTwoSets[] = {0x20000000u, 0x40020000u, 0x40010001u, 0x40010002u, 0xFFFFFFFFu};
const DWORD kDeclOneSet[] = {0x20000000u, 0x40020000u, 0x40010001u, 0xFFFFFFFFu};

struct Vertex2 {  // XYZ | TEX2
  float x, y, z, u0, v0, u1, v1;
};
struct Vertex1 {  // XYZ | TEX1
  float x, y, z, u, v;
};

class D3dxDevice : public d3d8_test::D3d8Device {
 protected:
  void SetUp() override {
    D3d8Device::SetUp();
    platform::d3dx::InstallShaderInterpreter();
  }

  DWORD Assemble(const char* text, std::size_t length, const DWORD* declaration) {
    return d3dx_test::CreateShader(device_, text, length, declaration);
  }

  void Sampling(DWORD stage, DWORD address) {
    device_->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(stage, D3DTSS_ADDRESSU, address);
    device_->SetTextureStageState(stage, D3DTSS_ADDRESSV, address);
  }

  // Clip-space corners of the whole target, shifted half a pixel so texel centres land on pixel centres.
  float Left() const { return -1.0f - 1.0f / static_cast<float>(width_); }
  float Right() const { return 1.0f - 1.0f / static_cast<float>(width_); }
  float Top() const { return 1.0f + 1.0f / static_cast<float>(height_); }
  float Bottom() const { return -1.0f + 1.0f / static_cast<float>(height_); }
};

// A picture 6 texels wide in a texture of 8 (c1 = 6/8, c3 = one texel); texel (x, y) is 0xFF000000 | y << 8 |
// x << 4. The noise (4 columns, wrapped over the 6 pixels) moves each pixel's sample by c0 x (2 red - 1): 128
// moves a sliver, 192 two texels right, 255 four right, 0 four left. Beyond c1 the sample becomes the last
// texel of the picture (5, not the texture's 7); below 0 the first.
TEST_F(D3dxDevice, NoiseSmearMovesAndClampsTheDependentRead) {
  Create(6, 2, D3DFMT_X8R8G8B8);
  IDirect3DTexture8* picture =
      MakeTexture(8, 2, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [](UINT x, UINT y) { return 0xFF000000u | y << 8 | x << 4; });
  const DWORD red[4] = {128, 192, 255, 0};
  IDirect3DTexture8* noise = MakeTexture(4, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         [&](UINT x, UINT) { return 0x80008080u | red[x] << 16; });
  const DWORD vs = Assemble(kNoiseVertexText, 58, kDeclTwoSets);
  const DWORD ps = Assemble(kNoisePixelText, 242, nullptr);
  ASSERT_TRUE(vs & 1);
  ASSERT_NE(ps, 0u);
  device_->SetTexture(0, picture);
  device_->SetTexture(1, noise);
  Sampling(0, D3DTADDRESS_CLAMP);
  Sampling(1, D3DTADDRESS_WRAP);
  const float s = 0.5f;
  const float constants[4][4] = {{s, s, s, s}, {0.75f, 1, 0, 0}, {0, 0, 0, 0}, {0.125f, 0.5f, 0, 0}};
  ASSERT_EQ(device_->SetPixelShaderConstant(0, constants, 4), D3D_OK);
  ASSERT_EQ(device_->SetVertexShader(vs), D3D_OK);
  ASSERT_EQ(device_->SetPixelShader(ps), D3D_OK);
  const Vertex2 quad[4] = {{Left(), Bottom(), 0, 0, 1, 0, 1},
                           {Left(), Top(), 0, 0, 0, 0, 0},
                           {Right(), Bottom(), 0, 0.75f, 1, 1.5f, 1},
                           {Right(), Top(), 0, 0.75f, 0, 1.5f, 0}};
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex2)), D3D_OK);
  const std::vector<DWORD> pixels = Target();
  // Pixel 5 reads noise column 1 again (wrapped); clamped addressing would have read column 3.
  const UINT texel[6] = {0, 3, 5, 0, 4, 5};
  for (UINT y = 0; y < 2; ++y)
    for (UINT x = 0; x < 6; ++x) EXPECT_EQ(At(pixels, x, y) & 0xFFFFFF, y << 8 | texel[x] << 4) << x << "," << y;
  device_->SetPixelShader(0);
  device_->SetVertexShader(0);
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  device_->DeletePixelShader(ps);
  device_->DeleteVertexShader(vs);
  picture->Release();
  noise->Release();
}

// One Gaussian pass over an impulse with taps -1..+2 and weights 1/4, 1/2, 1/4, 0.
TEST_F(D3dxDevice, GaussianPassSpreadsAnImpulse) {
  Create(8, 2, D3DFMT_X8R8G8B8);
  IDirect3DTexture8* source = MakeTexture(8, 2, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                          [](UINT x, UINT) { return x == 4 ? 0xFFFFFFFFu : 0xFF000000u; });
  const DWORD vs = Assemble(kGaussVertexText, sizeof kGaussVertexText - 1, kDeclOneSet);
  const DWORD ps = Assemble(kGaussPixelText, sizeof kGaussPixelText - 1, nullptr);
  ASSERT_TRUE(vs & 1);
  ASSERT_NE(ps, 0u);
  for (DWORD stage = 0; stage < 4; ++stage) {
    device_->SetTexture(stage, source);
    Sampling(stage, D3DTADDRESS_CLAMP);
  }
  float vconst[6][4] = {};
  for (int i = 0; i < 4; ++i) vconst[i][0] = static_cast<float>(i - 1) / 8.0f;
  vconst[4][0] = vconst[4][1] = -4.0f;  // clamps wide enough to leave every tap alone
  vconst[5][0] = vconst[5][1] = 4.0f;
  const float weights[4][4] = {{0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f},
                               {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}};
  device_->SetVertexShaderConstant(0, vconst, 6);
  device_->SetPixelShaderConstant(0, weights, 4);
  device_->SetVertexShader(vs);
  device_->SetPixelShader(ps);
  Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const Vertex1 quad[4] = {{Left(), Bottom(), 0, 0, 1}, {Left(), Top(), 0, 0, 0}, {Right(), Bottom(), 0, 1, 1},
                           {Right(), Top(), 0, 1, 0}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex1)), D3D_OK);
  const std::vector<DWORD> pixels = Target();
  const DWORD expected[8] = {0, 0, 0, 0x404040, 0x808080, 0x404040, 0, 0};
  for (UINT y = 0; y < 2; ++y)
    for (UINT x = 0; x < 8; ++x) EXPECT_EQ(At(pixels, x, y) & 0xFFFFFF, expected[x]) << x << "," << y;
  device_->SetPixelShader(0);
  device_->SetVertexShader(0);
  for (DWORD stage = 0; stage < 4; ++stage) device_->SetTexture(stage, nullptr);
  source->Release();
}

// The bitmap fade over a blue target with CCW culling left on: each pixel's old picture (red) is blended with
// alpha 1 - saturate(2p - rule).
TEST_F(D3dxDevice, BitmapFadeBlendsByRuleAndProgress) {
  Create(4, 1, D3DFMT_X8R8G8B8);
  IDirect3DTexture8* old = MakeTexture(4, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [](UINT, UINT) { return 0xFFFF0000u; });
  const DWORD rule[4] = {0, 64, 128, 255};
  IDirect3DTexture8* rules =
      MakeTexture(4, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [&](UINT x, UINT) { return rule[x] << 24; });
  const DWORD vs = Assemble(kFadeVertexText, sizeof kFadeVertexText - 1, kDeclOneSet);
  const DWORD ps = Assemble(kFadePixelText, sizeof kFadePixelText - 1, nullptr);
  ASSERT_TRUE(vs & 1);
  ASSERT_NE(ps, 0u);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
  device_->SetTexture(0, old);
  device_->SetTexture(1, rules);
  Sampling(0, D3DTADDRESS_CLAMP);
  Sampling(1, D3DTADDRESS_CLAMP);
  const float p = 0.25f;
  const float c0[4] = {p, p, p, p};
  device_->SetPixelShaderConstant(0, c0, 1);
  device_->SetVertexShader(vs);
  device_->SetPixelShader(ps);
  Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // The system's strip order: bottom-left, top-left, bottom-right, top-right.
  const Vertex1 quad[4] = {{Left(), Bottom(), 0, 0, 1}, {Left(), Top(), 0, 0, 0}, {Right(), Bottom(), 0, 1, 1},
                           {Right(), Top(), 0, 1, 0}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex1)), D3D_OK);
  const std::vector<DWORD> pixels = Target();
  // Alpha: rule 0 -> 0.5; rule 64 -> 1 - (0.5 - 0.251) = 0.751; rule 128 or 255 -> 1 (2p below the rule).
  const int alpha[4] = {128, 192, 255, 255};
  for (UINT x = 0; x < 4; ++x) {
    const DWORD px = At(pixels, x, 0);
    EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), alpha[x], 1) << x;
    EXPECT_NEAR(static_cast<int>(px & 0xFF), 255 - alpha[x], 1) << x;
  }
  device_->SetPixelShader(0);
  device_->SetVertexShader(0);
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  old->Release();
  rules->Release();
}

}  // namespace
