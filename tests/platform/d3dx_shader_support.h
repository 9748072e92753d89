// Helpers of the shader tests: assembling into decoded programs, and a point-sampling sampler over small
// in-memory textures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/shader_program.h"

namespace d3dx_test {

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

struct Texture {
  int width = 0, height = 0;
  bool wrap = false;  // else clamp
  std::vector<std::uint32_t> argb;
};

// Point sampling: texel floor(u * W), clamped or wrapped; records the coordinates of every call.
class PointSampler : public platform::d3dx::ShaderSampler {
 public:
  std::map<int, Texture> stages;
  std::vector<int> calls;  // stage of each call

  void Sample(int stage, int count, const float* const coord[4], float* const rgba[4]) override {
    calls.push_back(stage);
    const auto it = stages.find(stage);
    for (int i = 0; i < count; ++i) {
      std::uint32_t texel = 0xFFFFFFFFu;
      if (it != stages.end()) {
        const Texture& t = it->second;
        const int x = Address(static_cast<int>(std::floor(coord[0][i] * t.width)), t.width, t.wrap);
        const int y = Address(static_cast<int>(std::floor(coord[1][i] * t.height)), t.height, t.wrap);
        texel = t.argb[static_cast<std::size_t>(y * t.width + x)];
      }
      rgba[0][i] = static_cast<float>((texel >> 16) & 0xFF) / 255.0f;
      rgba[1][i] = static_cast<float>((texel >> 8) & 0xFF) / 255.0f;
      rgba[2][i] = static_cast<float>(texel & 0xFF) / 255.0f;
      rgba[3][i] = static_cast<float>(texel >> 24) / 255.0f;
    }
  }

 private:
  static int Address(int i, int size, bool wrap) {
    if (wrap) return ((i % size) + size) % size;
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
  }
};

}  // namespace d3dx_test
