// The interpreter behind the software device's shader hook.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "d3dx_shader_support.h"
#include "platform/d3d8/shader_hook.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/shader_program.h"

namespace {

namespace d3d8 = platform::d3d8;

// Checks the hook through which the software device runs shader programs: that it can be
// registered, that it tells pixel from vertex code, and that its runs give the right values.
// CodeOf turns assembly text into the token words the hook takes. The pixel test compares the hook
// with a PixelShaderRunner driven directly on the same program, the vertex test with values worked
// out by hand. Tests after the first build their own hook, so they need nothing registered.
std::vector<DWORD> CodeOf(const char* text) {
  ID3DXBuffer* code = nullptr;
  EXPECT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), 0, nullptr, &code, nullptr), S_OK);
  if (!code) return {};
  const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
  // GetBufferSize counts bytes and a token has four, hence the division. The words are copied
  // because the buffer may be gone after Release.
  std::vector<DWORD> out(words, words + code->GetBufferSize() / 4);
  code->Release();
  return out;
}

const char kNoisePixel[] =
    "ps.1.4\ntexcrd r0.rgb, t0.xyz\ntexld r1, t1\nmad r1.rgb, c0, r1_bx2, r0\nsub r0.rgb, c1, r1\n"
    "sub r2.rgb, c1, c3\ncmp r1.rgb, r0, r1, r2\ncmp r1.rgb, r1, r1, c2\nphase\ntexld r0, r1\n";

TEST(D3dxHook, InstallRegistersWithTheDevice) {
  // The registration is shared state, so it is cleared first; otherwise the last check could pass
  // on an interpreter registered earlier.
  d3d8::SetShaderInterpreter({});
  EXPECT_FALSE(d3d8::HasShaderInterpreter());
  platform::d3dx::InstallShaderInterpreter();
  EXPECT_TRUE(d3d8::HasShaderInterpreter());
}

TEST(D3dxHook, ValidatesCodeByKind) {
  const d3d8::ShaderInterpreter hook = platform::d3dx::MakeShaderInterpreter();
  const std::vector<DWORD> pixel = CodeOf(kNoisePixel);
  const std::vector<DWORD> vertex = CodeOf("vs.1.0\nmov oPos, v0\n");
  EXPECT_TRUE(hook.validatePixel(pixel.data(), pixel.size()));
  EXPECT_FALSE(hook.validateVertex(pixel.data(), pixel.size()));
  EXPECT_TRUE(hook.validateVertex(vertex.data(), vertex.size()));
  EXPECT_FALSE(hook.validatePixel(vertex.data(), vertex.size()));
  // A version word, one instruction word and the end token: the instruction has no operands.
  const DWORD broken[] = {0xFFFF0104u, 0x00000009u, 0x0000FFFFu};
  EXPECT_FALSE(hook.validatePixel(broken, 3));
  EXPECT_FALSE(hook.validatePixel(nullptr, 0));
}

// A run longer than one span through the hook gives what the interpreter gives pixel by pixel, and switching
// between programs and constants (the per-thread cache) never mixes them up.
TEST(D3dxHook, PixelRunsMatchTheInterpreter) {
  const d3d8::ShaderInterpreter hook = platform::d3dx::MakeShaderInterpreter();
  const std::vector<DWORD> noise = CodeOf(kNoisePixel);
  const std::vector<DWORD> fade = CodeOf("ps.1.1\ntex t0\nmov r0.rgb, t0\n+mov r0.a, 1-c0.a\n");
  d3dx_test::PointSampler sampler;
  std::mt19937 random(99);
  for (int s = 0; s < 2; ++s) {
    d3dx_test::Texture t{8, 8, true, {}};
    for (int i = 0; i < 64; ++i) t.argb.push_back(static_cast<std::uint32_t>(random()));
    sampler.stages[s] = t;
  }
  const std::size_t count = 150;
  std::vector<float> coords[2][2];
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (auto& set : coords)
    for (auto& comp : set)
      for (std::size_t i = 0; i < count; ++i) comp.push_back(unit(random));

  for (int round = 0; round < 4; ++round) {
    // Even rounds run noise with c0 at 0 and 0.2, odd ones fade at 0.1 and 0.3. Each program thus
    // comes back at the same address with other constants, and a cache keyed on the code alone
    // would give stale results.
    const std::vector<DWORD>& code = round % 2 ? fade : noise;
    const float scale = 0.1f * static_cast<float>(round);
    const float constants[8][4] = {{scale, scale, scale, scale}, {0.9f, 0.9f, 0, 0}, {}, {0.125f, 0.125f, 0, 0}};
    std::vector<float> colour[4];
    d3d8::PixelProgramRun run;
    run.function = code.data();
    run.functionTokens = code.size();
    run.constants = constants;
    run.count = count;
    for (int s = 0; s < 2; ++s)
      for (int c = 0; c < 2; ++c) run.texcoord[s][c] = coords[s][c].data();
    // The hook asks for samples with u and v alone, while the test sampler takes four coordinates,
    // so the last two are null.
    run.sample = [&sampler](DWORD stage, std::size_t n, const float* u, const float* v, float* const out[4]) {
      const float* coord[4] = {u, v, nullptr, nullptr};
      sampler.Sample(static_cast<int>(stage), static_cast<int>(n), coord, out);
    };
    for (int c = 0; c < 4; ++c) {
      // Both programs end with values from 0 to 1, so a -5 left over marks a pixel the hook did
      // not write.
      colour[c].assign(count, -5.0f);
      run.colour[c] = colour[c].data();
    }
    ASSERT_TRUE(hook.runPixel(run));

    const auto program = d3dx_test::Assemble(round % 2 ? "ps.1.1\ntex t0\nmov r0.rgb, t0\n+mov r0.a, 1-c0.a\n"
                                                       : kNoisePixel);
    platform::d3dx::PixelShaderRunner runner(*program, constants);
    // Steps of 37 check pixels 0, 37, 74, 111 and 148, each computed alone with a count of 1.
    for (std::size_t i = 0; i < count; i += 37) {
      d3dx_test::PointSampler one = sampler;
      platform::d3dx::PixelSpanInput input;
      input.count = 1;
      const float u0 = coords[0][0][i], v0 = coords[0][1][i], u1 = coords[1][0][i], v1 = coords[1][1][i];
      // The input keeps pointers, so these four floats must live until RunFloat returns.
      input.texcoord[0][0] = &u0, input.texcoord[0][1] = &v0, input.texcoord[1][0] = &u1, input.texcoord[1][1] = &v1;
      float expected[4][1];
      float* const out[4] = {expected[0], expected[1], expected[2], expected[3]};
      runner.RunFloat(input, one, out);
      for (int c = 0; c < 4; ++c) EXPECT_EQ(colour[c][i], expected[c][0]) << "round " << round << " pixel " << i;
    }
  }
  d3d8::PixelProgramRun bad;
  const DWORD broken[] = {0xFFFF0104u, 0x00000009u, 0x0000FFFFu};
  bad.function = broken;
  bad.functionTokens = 3;
  EXPECT_FALSE(hook.runPixel(bad));
}

TEST(D3dxHook, VertexRunsKeepPresetsOfUnwrittenOutputs) {
  const d3d8::ShaderInterpreter hook = platform::d3dx::MakeShaderInterpreter();
  const std::vector<DWORD> code = CodeOf("vs.1.0\nmov oPos, v0\nadd oT1.xy, v1, c3\n");
  const float x[3] = {1, 2, 3}, y[3] = {4, 5, 6}, u[3] = {0.5f, 0.25f, 0};
  float constants[96][4] = {};
  constants[3][0] = 0.5f;
  constants[3][1] = -1.0f;
  float pos[4][3], t1[4][3];
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 3; ++i) pos[c][i] = t1[c][i] = c == 3 ? 1.0f : 0.0f;  // presets (0, 0, 0, 1)
  d3d8::VertexProgramRun run;
  run.function = code.data();
  run.functionTokens = code.size();
  run.constants = constants;
  run.count = 3;
  // Inputs are indexed by register, then component: v0 gets x and y, v1 only its first component.
  // The others stay unset and take their defaults.
  run.inputs[0][0] = x;
  run.inputs[0][1] = y;
  run.inputs[1][0] = u;
  for (int c = 0; c < 4; ++c) run.position[c] = pos[c], run.texcoord[1][c] = t1[c];
  ASSERT_TRUE(hook.runVertex(run));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pos[0][i], x[i]);
    EXPECT_EQ(pos[1][i], y[i]);
    EXPECT_EQ(pos[2][i], 0.0f);  // missing input component reads 0
    EXPECT_EQ(pos[3][i], 1.0f);  // and w reads 1
    // c3.x is 0.5, so the three vertices give 1, 0.75 and 0.5. For y, the missing v1.y counts as 0
    // and leaves c3.y, which is -1.
    EXPECT_EQ(t1[0][i], u[i] + 0.5f);
    EXPECT_EQ(t1[1][i], -1.0f);
    EXPECT_EQ(t1[3][i], 1.0f);  // not written: the preset stays
  }
}

}  // namespace
