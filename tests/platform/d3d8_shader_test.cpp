// The device's shader hook with the shader assembler's own interpreter: assembled programs drawn through the
// device give what the fixed-function stages give for the same work.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3d8_test_support.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/shader_program.h"

namespace {

using d3d8_test::D3d8Device;
using d3d8_test::Quad;

std::vector<DWORD> AssembleTokens(const char* text) {
  ID3DXBuffer* code = nullptr;
  EXPECT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), 0, nullptr, &code, nullptr), D3D_OK);
  if (!code) return {};
  const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
  std::vector<DWORD> out(words, words + code->GetBufferSize() / 4);
  code->Release();
  return out;
}

DWORD Pattern(UINT x, UINT y) { return 0xFF000000u | (((x * 5 + y * 3) & 0xFF) << 16) | (x << 8) | y; }

TEST_F(D3d8Device, AssembledShadersDrawLikeTheFixedStages) {
  platform::d3dx::InstallShaderInterpreter();
  IDirect3DTexture8* t = MakeTexture(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, Pattern);
  TextureStage();
  device_->SetTexture(0, t);
  ASSERT_EQ(DrawQuad(Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0, 0, 1, 1)), D3D_OK);
  const auto fixed = Target();

  // The same picture through a pixel shader that copies the texture.
  const std::vector<DWORD> pixel = AssembleTokens("ps.1.1\ntex t0\nmov r0, t0\n");
  DWORD ps = 0;
  ASSERT_EQ(device_->CreatePixelShader(pixel.data(), &ps), D3D_OK);
  ASSERT_EQ(device_->SetPixelShader(ps), D3D_OK);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
  ASSERT_EQ(DrawQuad(Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0, 0, 1, 1)), D3D_OK);
  EXPECT_EQ(Target(), fixed);

  // And through the vertex program of the noise motion textures: position and coordinates passed on.
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT2),
                               D3DVSD_END()};
  const std::vector<DWORD> vertex = AssembleTokens("vs.1.0\nmov oPos, v0\nmov oT0, v1\n");
  DWORD vs = 0;
  ASSERT_EQ(device_->CreateVertexShader(declaration, vertex.data(), &vs, 0), D3D_OK);
  ASSERT_EQ(device_->SetVertexShader(vs), D3D_OK);
  struct V {
    float x, y, z, u, v;
  };
  const float d = 1.0f / 64;
  const V quad[4] = {{-1 - d, 1 + d, 0, 0, 0}, {1 - d, 1 + d, 0, 1, 0}, {-1 - d, -1 + d, 0, 0, 1}, {1 - d, -1 + d, 0, 1, 1}};
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  EXPECT_EQ(Target(), fixed);

  device_->SetPixelShader(0);
  device_->SetVertexShader(0);
  EXPECT_EQ(device_->DeletePixelShader(ps), D3D_OK);
  EXPECT_EQ(device_->DeleteVertexShader(vs), D3D_OK);
  device_->SetTexture(0, nullptr);
  t->Release();
}

// A program the interpreter refuses is refused at creation.
TEST_F(D3d8Device, InvalidShaderCodeIsRefused) {
  platform::d3dx::InstallShaderInterpreter();
  const DWORD broken[] = {0xFFFF0104u, 0x00000009u, 0x0000FFFFu};
  DWORD handle = 0;
  EXPECT_EQ(device_->CreatePixelShader(broken, &handle), D3DERR_INVALIDCALL);
  const DWORD vertexAsPixel[] = {0xFFFE0101u, 0x0000FFFFu};
  EXPECT_EQ(device_->CreatePixelShader(vertexAsPixel, &handle), D3DERR_INVALIDCALL);
}

}  // namespace
