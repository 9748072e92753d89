// Helpers of the shader tests: the system's shader texts, assembling into decoded programs, and a point-sampling
// sampler over small in-memory textures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/shader_hook.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/shader_program.h"

namespace d3dx_test {

// The system's shader programs as it passes them to the assembler (lengths without a terminating zero).
// The noise-smear pair of the distortion transitions.
inline constexpr char kNoiseVertexText[] =
    "vs.1.0\t\t\t\t\t\nmov\toPos, v0\t\t\nmov\toT0 , v1\t\t\nmov\toT1 , v2\t\t\n\n";
inline constexpr char kNoisePixelText[] =
    "ps.1.4\t\t\t\t\t\t\t\t\t\ntexcrd\t\tr0.rgb , t0.xyz\t\t\t\t\ntexld\t\tr1 , t1\t\t\t\t\t\t\nmad\t\tr1.rgb , c0 , "
    "r1_bx2 , r0\t\nsub\t\tr0.rgb , c1 , r1\t\t\t\nsub\t\tr2.rgb , c1 , c3\t\t\t\ncmp\t\tr1.rgb , r0 , r1 , "
    "r2\t\t\ncmp\t\tr1.rgb , r1 , r1 , c2\t\t\nphase\t\t\t\t\t\t\t\t\t\ntexld\t\tr0 , r1\t\t\t\t\t\t\n\n";
// The Gaussian pair: four taps v1 + ci clamped to [c4, c5]; weighted sum of the four samples.
inline constexpr char kGaussVertexText[] =
    "vs.1.0\nmov oPos, v0\n"
    "add r0, v1, c0\nmax r0, r0, c4\nmin oT0, r0, c5\n"
    "add r0, v1, c1\nmax r0, r0, c4\nmin oT1, r0, c5\n"
    "add r0, v1, c2\nmax r0, r0, c4\nmin oT2, r0, c5\n"
    "add r0, v1, c3\nmax r0, r0, c4\nmin oT3, r0, c5\n";
inline constexpr char kGaussPixelText[] =
    "ps.1.0\ntex t0\ntex t1\ntex t2\ntex t3\n"
    "mul r0, t0, c0\nmad r0, t1, c1, r0\nmad r0, t2, c2, r0\nmad r0, t3, c3, r0\n";
// The bitmap fade: the old picture's colour, alpha 1 - saturate(2p - rule).
inline constexpr char kFadeVertexText[] = "vs.1.0\nmov oPos, v0\nmov oT0, v1\nmov oT1, v1\n";
inline constexpr char kFadePixelText[] =
    "ps.1.0\ntex t0\ntex t1\nsub r1.a, c0.a, t1.a\nadd_sat r1.a, r1.a, c0.a\nmov r0.rgb, t0\n+mov r0.a, 1-r1.a\n";

// Assembles text (its exact bytes) and decodes the code; null on failure (with the message in *error).
inline std::unique_ptr<platform::d3dx::ShaderProgram> Assemble(const std::string& text, std::string* error = nullptr) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr = D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), 0, nullptr, &code, &errors);
  if (FAILED(hr)) {
    if (error && errors) *error = static_cast<const char*>(errors->GetBufferPointer());
    if (errors) errors->Release();
    return nullptr;
  }
  auto program = platform::d3dx::DecodeShader(static_cast<const std::uint32_t*>(code->GetBufferPointer()),
                                              code->GetBufferSize() / 4);
  code->Release();
  return program;
}

// Assembles a shader text (its exact bytes) and creates it on the device: a vertex shader with the declaration,
// a pixel shader without one. Returns the handle, 0 on failure (with a test failure).
inline DWORD CreateShader(IDirect3DDevice8* device, const char* text, std::size_t length, const DWORD* declaration) {
  ID3DXBuffer* code = nullptr;
  EXPECT_EQ(D3DXAssembleShader(text, static_cast<UINT>(length), 0, nullptr, &code, nullptr), S_OK);
  if (!code) return 0;
  DWORD handle = 0;
  const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
  if (declaration)
    EXPECT_EQ(device->CreateVertexShader(declaration, function, &handle, 0), D3D_OK);
  else
    EXPECT_EQ(device->CreatePixelShader(function, &handle), D3D_OK);
  code->Release();
  return handle;
}

struct Texture {
  int width = 0, height = 0;
  bool wrap = false;  // else clamp
  std::vector<std::uint32_t> argb;
};

// Point sampling: texel floor(u * W), clamped or wrapped; records the stage of every call. It serves the
// interpreter (channels as floats c / 255) and decoded programs (the texels).
class PointSampler : public platform::d3dx::ShaderSampler, public platform::d3d8::TexelSource {
 public:
  std::map<int, Texture> stages;
  std::vector<int> calls;  // stage of each call

  void Sample(int stage, int count, const float* const coord[4], float* const rgba[4]) override {
    calls.push_back(stage);
    for (int i = 0; i < count; ++i) {
      const std::uint32_t texel = Texel(stage, coord[0][i], coord[1][i]);
      rgba[0][i] = static_cast<float>((texel >> 16) & 0xFF) / 255.0f;
      rgba[1][i] = static_cast<float>((texel >> 8) & 0xFF) / 255.0f;
      rgba[2][i] = static_cast<float>(texel & 0xFF) / 255.0f;
      rgba[3][i] = static_cast<float>(texel >> 24) / 255.0f;
    }
  }

  const std::uint32_t* Texels(DWORD stage, int count, const float* u, const float* v,
                              std::uint32_t* storage) override {
    calls.push_back(static_cast<int>(stage));
    for (int i = 0; i < count; ++i) storage[i] = Texel(static_cast<int>(stage), u[i], v[i]);
    return storage;
  }

 private:
  std::uint32_t Texel(int stage, float u, float v) const {
    const auto it = stages.find(stage);
    if (it == stages.end()) return 0xFFFFFFFFu;
    const Texture& t = it->second;
    // Coordinates far out of range (or NaN) read the first texel before wrapping or clamping.
    auto index = [](float c, int size) {
      const float s = std::floor(c * static_cast<float>(size));
      return s >= -1.0e6f && s <= 1.0e6f ? static_cast<int>(s) : 0;
    };
    const int x = Address(index(u, t.width), t.width, t.wrap);
    const int y = Address(index(v, t.height), t.height, t.wrap);
    return t.argb[static_cast<std::size_t>(y * t.width + x)];
  }

  static int Address(int i, int size, bool wrap) {
    if (wrap) return ((i % size) + size) % size;
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
  }
};

}  // namespace d3dx_test
