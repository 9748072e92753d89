// The shader interpreter: the system's programs on small textures, and the arithmetic rules of pixel programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "d3dx_shader_support.h"
#include "platform/d3dx8/shader_program.h"
#include "platform/d3dx8/shader_tokens.h"

namespace {

using d3dx_test::Assemble;
using d3dx_test::kFadePixelText;
using d3dx_test::kFadeVertexText;
using d3dx_test::kGaussPixelText;
using d3dx_test::kGaussVertexText;
using d3dx_test::kNoisePixelText;
using d3dx_test::PointSampler;
using d3dx_test::Texture;
using platform::d3dx::PixelShaderRunner;
using platform::d3dx::PixelSpanInput;
using platform::d3dx::RunVertexShader;
using platform::d3dx::VertexShaderOutput;
using platform::d3dx::kPixelSpan;

// A span whose pixel i has texture coordinates of its own for each set.
struct PixelSpan {
  std::vector<float> coords[8][2];
  PixelSpanInput input;

  explicit PixelSpan(int count) { input.count = count; }
  void SetCoords(int set, const std::vector<float>& u, const std::vector<float>& v) {
    coords[set][0] = u;
    coords[set][1] = v;
    input.texcoord[set][0] = coords[set][0].data();
    input.texcoord[set][1] = coords[set][1].data();
  }
};

std::vector<std::uint32_t> RunPixels(const platform::d3dx::ShaderProgram& program, const float (*constants)[4],
                                     PixelSpan& span, PointSampler& sampler) {
  PixelShaderRunner runner(program, constants);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(span.input.count));
  runner.Run(span.input, sampler, out.data());
  return out;
}

// The noise smear on an 8 x 1 picture in an 8 x 1 texture: texel x holds colour x. The sample coordinate of
// pixel x is its centre (x + 0.5) / 8 plus c0 x (2 noise - 1); beyond c1 it becomes c1 - c3 (the last texel), below
// 0 it becomes c2 (0).
TEST(D3dxInterpreter, NoiseSmearMovesClampsAndReadsDependently) {
  const auto program = Assemble(kNoisePixelText);
  ASSERT_NE(program, nullptr);
  PointSampler sampler;
  Texture picture{8, 1, false, {}};
  for (std::uint32_t x = 0; x < 8; ++x) picture.argb.push_back(0xFF000000u | x * 0x10u);
  sampler.stages[0] = picture;
  // Noise per pixel: neutral 0x80 (moves by c0 / 255), large steps forward and one step back.
  // With c0 = 1.0: 2 x 128/255 - 1 = 1/255; step k encodes 128 + k in red, moving by (2k + 1) / 255.
  // k = 95 moves by 191/255 = 0.749 (6 texels), k = -128 (red 0) moves by -1.
  Texture noise{8, 1, false, {}};
  const std::uint32_t red[8] = {128, 128, 223, 128, 0, 128, 128, 223};
  for (std::uint32_t r : red) noise.argb.push_back(0x80008080u | r << 16);
  sampler.stages[1] = noise;

  PixelSpan span(8);
  std::vector<float> u(8), v(8, 0.5f);
  for (int x = 0; x < 8; ++x) u[static_cast<std::size_t>(x)] = (static_cast<float>(x) + 0.5f) / 8.0f;
  span.SetCoords(0, u, v);
  span.SetCoords(1, u, v);
  // c0: scale (red moves u; green and blue hold 128); c1: far edge (7/8 of the texture is the picture);
  // c2: 0; c3: one texel.
  const float constants[8][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {7.0f / 8.0f, 1.0f, 0, 0}, {0, 0, 0, 0},
                                 {1.0f / 8.0f, 1.0f / 8.0f, 0, 0}};
  const std::vector<std::uint32_t> out = RunPixels(*program, constants, span, sampler);
  // Pixel 0, 1, 3, 5, 6: own texel (moved by 1/255, under a texel). Pixel 2: 0.3125 + 0.749 = 1.06 > 7/8 -> the
  // last texel of the picture, 6. Pixel 4: 0.5625 - 1 < 0 -> 0. Pixel 7: 0.9375 + 0.749 > 7/8 -> 6.
  const std::uint32_t expected[8] = {0x00, 0x10, 0x60, 0x30, 0x00, 0x50, 0x60, 0x60};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(out[static_cast<std::size_t>(x)], 0xFF000000u | expected[x]) << "pixel " << x;
  // Stage 1 (noise) in the first phase, stage 0 (the dependent read) in the second.
  EXPECT_EQ(sampler.calls, (std::vector<int>{1, 0}));
}

TEST(D3dxInterpreter, GaussianPairBlursAnImpulse) {
  const auto vs = Assemble(kGaussVertexText);
  const auto ps = Assemble(kGaussPixelText);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  // Taps -1, 0, +1, +2 texels of an 8-texel row, clamped to [0, 1].
  const float texel = 1.0f / 8.0f;
  float vconst[96][4] = {};
  for (int i = 0; i < 4; ++i) vconst[i][0] = static_cast<float>(i - 1) * texel;
  vconst[5][0] = 1.0f;
  vconst[5][1] = 1.0f;
  // The two ends of a row of pixel centres; the interpolation between them is linear in u.
  float inputs[16][4] = {{-1, 1, 0, 1}, {0.5f * texel, 0.5f, 0, 1}};
  VertexShaderOutput left, right;
  RunVertexShader(*vs, inputs, vconst, &left);
  inputs[1][0] = 7.5f * texel;
  RunVertexShader(*vs, inputs, vconst, &right);
  EXPECT_EQ(left.texcoordWritten, 0x0F);
  EXPECT_FLOAT_EQ(left.texcoord[0][0], 0.0f);  // -0.5 texel clamped to c4
  EXPECT_FLOAT_EQ(right.texcoord[3][0], 1.0f);  // 9.5 texels clamped to c5

  // Pixel x's tap s reads texel x + s - 1 (the interpolated oTs at the pixel centre).
  PixelSpan span(8);
  for (int set = 0; set < 4; ++set) {
    std::vector<float> u(8), v(8, 0.5f);
    for (int x = 0; x < 8; ++x) u[static_cast<std::size_t>(x)] = (static_cast<float>(x + set - 1) + 0.5f) * texel;
    span.SetCoords(set, u, v);
  }
  PointSampler sampler;
  Texture row{8, 1, false, std::vector<std::uint32_t>(8, 0)};
  row.argb[4] = 0xFFFFFFFFu;
  for (int s = 0; s < 4; ++s) sampler.stages[s] = row;
  const float weights[8][4] = {{0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f},
                               {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}};
  const std::vector<std::uint32_t> out = RunPixels(*ps, weights, span, sampler);
  // Pixel 3 sees the impulse through tap +1 (weight 0.25), pixel 4 through tap 0 (0.5), pixel 5 through -1.
  const std::uint32_t expected[8] = {0, 0, 0, 0x40404040u, 0x80808080u, 0x40404040u, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(out[static_cast<std::size_t>(x)], expected[x]) << "pixel " << x;
}

TEST(D3dxInterpreter, BitmapFadeAlphaFollowsProgressAndRule) {
  const auto vs = Assemble(kFadeVertexText);
  const auto ps = Assemble(kFadePixelText);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  float inputs[16][4] = {{0.25f, -0.5f, 0, 1}, {0.75f, 0.125f, 0, 1}};
  VertexShaderOutput out;
  RunVertexShader(*vs, inputs, nullptr, &out);
  EXPECT_EQ(out.position[0], 0.25f);
  EXPECT_EQ(out.texcoord[1][0], 0.75f);
  EXPECT_EQ(out.texcoord[1][1], 0.125f);
  EXPECT_EQ(out.texcoordWritten, 0x03);

  struct Case {
    float progress;
    std::uint8_t rule;
    std::uint8_t alpha;  // 255 x (1 - saturate(2p - rule))
  };
  const Case cases[] = {
      {0.0f, 0, 255}, {0.25f, 0, 128}, {0.5f, 0, 0}, {0.25f, 255, 255}, {0.75f, 255, 128}, {1.0f, 255, 0},
      {0.5f, 51, 51},  // 2p - r = 0.8
  };
  PointSampler sampler;
  sampler.stages[0] = Texture{1, 1, false, {0x00123456u}};
  for (const Case& c : cases) {
    sampler.stages[1] = Texture{1, 1, false, {static_cast<std::uint32_t>(c.rule) << 24}};
    PixelSpan span(1);
    span.SetCoords(0, {0.5f}, {0.5f});
    span.SetCoords(1, {0.5f}, {0.5f});
    const float constants[8][4] = {{c.progress, c.progress, c.progress, c.progress}};
    EXPECT_EQ(RunPixels(*ps, constants, span, sampler)[0], static_cast<std::uint32_t>(c.alpha) << 24 | 0x123456u)
        << "p " << c.progress << " rule " << int(c.rule);
  }
}

// Single instructions on constants, read back as floats.
TEST(D3dxInterpreter, ArithmeticModifiersAndRegisterRanges) {
  struct Case {
    const char* text;
    float c0[4];
    float c1[4];
    float expected[4];
  };
  const Case cases[] = {
      {"ps.1.4\nmov r0, c0_bx2\n", {0, 0.25f, 0.5f, 1}, {}, {-1, -0.5f, 0, 1}},
      {"ps.1.4\nmov r0, -c0_bx2\n", {0, 0.25f, 0.5f, 1}, {}, {1, 0.5f, 0, -1}},
      {"ps.1.4\nmov r0, 1-c0\n", {0, 0.25f, -0.5f, 1}, {}, {1, 0.75f, 1.5f, 0}},
      {"ps.1.4\nmov r0, c0_bias\n", {0, 0.25f, 0.5f, 1}, {}, {-0.5f, -0.25f, 0, 0.5f}},
      {"ps.1.4\nmov r0, c0_x2\n", {0, 0.25f, -0.5f, 1}, {}, {0, 0.5f, -1, 2}},
      {"ps.1.4\nmov_sat r0, c0\n", {-0.5f, 0.25f, 1, 0}, {}, {0, 0.25f, 1, 0}},
      {"ps.1.4\nmov_x4 r0, c0\n", {-0.5f, 0.25f, 1, 0}, {}, {-2, 1, 4, 0}},
      {"ps.1.4\nmov_d2 r0, c0\n", {-0.5f, 0.25f, 1, 0}, {}, {-0.25f, 0.125f, 0.5f, 0}},
      {"ps.1.4\nmov r0, c0.g\n", {0.1f, 0.2f, 0.3f, 0.4f}, {}, {0.2f, 0.2f, 0.2f, 0.2f}},
      {"ps.1.4\nmov r0, c0.wzyx\n", {0.1f, 0.2f, 0.3f, 0.4f}, {}, {0.4f, 0.3f, 0.2f, 0.1f}},
      {"ps.1.4\ncmp r0, c0, c1, -c1\n", {0, -0.01f, 0.5f, -1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, -0.5f}},
      {"ps.1.4\nmad r0, c0, c1, c1\n", {0.5f, -1, 1, 0}, {0.5f, 0.5f, 1, 0.25f}, {0.75f, 0, 2, 0.25f}},
      // Constants are clamped to [-1, 1]; results to the version's range (1 before ps.1.4, 8 in ps.1.4).
      {"ps.1.4\nmov r0, c0\n", {2, -3, 0.5f, 1}, {}, {1, -1, 0.5f, 1}},
      {"ps.1.1\nadd r0, c0, c0\nsub r0, r0, c1\n", {0.75f, -0.75f, 0, 0}, {0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 0, 0}},
      {"ps.1.4\nadd r0, c0, c0\nsub r0, r0, c1\n", {0.75f, -0.75f, 0, 0}, {0.5f, -0.5f, 0, 0}, {1, -1, 0, 0}},
      {"ps.1.4\nmov_x8 r0, c0\nmul_x8 r0, r0, c1\n", {1, -1, 0, 0}, {1, 1, 0, 0}, {8, -8, 0, 0}},
      // Reading the destination through a swizzle sees its old value in every component.
      {"ps.1.4\nmov r0, c0\nmov r0.rgb, r0.bgra\n", {0.1f, 0.2f, 0.3f, 0.4f}, {}, {0.3f, 0.2f, 0.1f, 0.4f}},
      // Write masks keep the other components (a never-written r0 reads 0).
      {"ps.1.4\nmov r0.rb, c0\n", {0.1f, 0.2f, 0.3f, 0.4f}, {}, {0.1f, 0, 0.3f, 0}},
  };
  PointSampler sampler;
  for (const Case& c : cases) {
    const auto program = Assemble(c.text);
    ASSERT_NE(program, nullptr) << c.text;
    float constants[8][4] = {};
    std::memcpy(constants[0], c.c0, sizeof c.c0);
    std::memcpy(constants[1], c.c1, sizeof c.c1);
    PixelShaderRunner runner(*program, constants);
    PixelSpan span(1);
    float out[4][1];
    float* const rgba[4] = {out[0], out[1], out[2], out[3]};
    runner.RunFloat(span.input, sampler, rgba);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[k][0], c.expected[k]) << c.text << " component " << k;
  }
}

TEST(D3dxInterpreter, CoIssuedPairReadsBeforeEitherWrites) {
  const auto program = Assemble("ps.1.1\nmov r1, c1\nmov r1.rgb, c0\n+mov r1.a, r1.b\nmov r0, r1\n");
  ASSERT_NE(program, nullptr);
  const float constants[8][4] = {{0.25f, 0.25f, 0.25f, 0.25f}, {0.75f, 0.75f, 0.75f, 0.75f}};
  PointSampler sampler;
  PixelSpan span(1);
  float out[4][1];
  float* const rgba[4] = {out[0], out[1], out[2], out[3]};
  PixelShaderRunner(*program, constants).RunFloat(span.input, sampler, rgba);
  EXPECT_FLOAT_EQ(out[2][0], 0.25f);
  EXPECT_FLOAT_EQ(out[3][0], 0.75f);  // the old r1.b
}

TEST(D3dxInterpreter, ColourInputsAndOutputRounding) {
  // v0 defaults to opaque white and v1 to 0 when the rasteriser gives none; output rounds to nearest and clamps.
  const auto program = Assemble("ps.1.1\nadd r0, v0, v1\n");
  ASSERT_NE(program, nullptr);
  PointSampler sampler;
  PixelSpan plain(1);
  std::uint32_t argb = 0;
  PixelShaderRunner runner(*program, nullptr);
  runner.Run(plain.input, sampler, &argb);
  EXPECT_EQ(argb, 0xFFFFFFFFu);
  const float r[2] = {0.5f, 127.4f / 255.0f}, g[2] = {-0.5f, 0}, b[2] = {1.5f, 0}, a[2] = {0.2f, 0};
  PixelSpan colours(2);
  colours.input.color[0][0] = r;
  colours.input.color[0][1] = g;
  colours.input.color[0][2] = b;
  colours.input.color[0][3] = a;
  std::uint32_t two[2] = {};
  runner.Run(colours.input, sampler, two);
  EXPECT_EQ(two[0], 0x338000FFu);  // 0.2 -> 51, 0.5 -> 128 (127.5 up), -0.5 -> 0, 1.5 -> 255
  EXPECT_EQ(two[1], 0x007F0000u);
}

// A full span gives the same pixels as the same pixels run one at a time (no lane mixes with another).
TEST(D3dxInterpreter, FullSpanMatchesPixelByPixel) {
  const auto program = Assemble(kNoisePixelText);
  ASSERT_NE(program, nullptr);
  PointSampler sampler;
  std::mt19937 random(7);
  for (int s = 0; s < 2; ++s) {
    Texture t{16, 16, s == 1, {}};
    for (int i = 0; i < 256; ++i) t.argb.push_back(static_cast<std::uint32_t>(random()));
    sampler.stages[s] = t;
  }
  std::uniform_real_distribution<float> coordinate(0.0f, 1.0f);
  std::vector<float> u0(kPixelSpan), v0(kPixelSpan), u1(kPixelSpan), v1(kPixelSpan);
  for (int i = 0; i < kPixelSpan; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    u0[k] = coordinate(random), v0[k] = coordinate(random), u1[k] = coordinate(random), v1[k] = coordinate(random);
  }
  const float constants[8][4] = {{0.3f, 0.3f, 0.3f, 0.3f}, {0.8f, 0.9f, 0, 0}, {0, 0, 0, 0}, {1 / 16.f, 1 / 16.f, 0, 0}};
  PixelSpan span(kPixelSpan);
  span.SetCoords(0, u0, v0);
  span.SetCoords(1, u1, v1);
  const std::vector<std::uint32_t> all = RunPixels(*program, constants, span, sampler);
  for (int i = 0; i < kPixelSpan; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    PixelSpan one(1);
    one.SetCoords(0, {u0[k]}, {v0[k]});
    one.SetCoords(1, {u1[k]}, {v1[k]});
    EXPECT_EQ(RunPixels(*program, constants, one, sampler)[0], all[k]) << "pixel " << i;
  }
}

// Random arithmetic programs over sampled and interpolated inputs: a full span (the vector loops) gives the
// same floats, bit for bit, as each pixel run alone (their scalar tails).
TEST(D3dxInterpreter, RandomProgramsMatchPixelByPixel) {
  std::mt19937 random(11);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
  PointSampler sampler;
  for (int s = 0; s < 2; ++s) {
    Texture t{16, 16, s == 1, {}};
    for (int i = 0; i < 256; ++i) t.argb.push_back(static_cast<std::uint32_t>(random()));
    sampler.stages[s] = t;
  }
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-1.5f, 1.5f);
  std::vector<float> in[8];  // u0, v0, u1, v1, v0.r, v0.g, v0.b, v0.a
  for (auto& values : in)
    for (int i = 0; i < kPixelSpan; ++i) values.push_back(&values - in < 4 ? unit(random) : wide(random));
  static const char* const kSourceForm[] = {"%s", "-%s", "%s_bias", "-%s_bias", "%s_bx2", "-%s_bx2", "1-%s",
                                            "%s_x2", "-%s_x2"};
  static const char* const kSwizzle[] = {"", ".r", ".g", ".b", ".a", ".wzyx", ".yzxw"};
  static const char* const kMask[] = {"", ".r", ".g", ".b", ".a", ".rgb", ".rb", ".ga"};
  static const char* const kResult[] = {"", "_sat", "_x2", "_x4", "_x8", "_d2", "_d4", "_d8"};
  static const char* const kOps[] = {"mov", "add", "sub", "mul", "mad", "cmp"};
  static const int kArity[] = {1, 2, 2, 2, 3, 3};
  for (int trial = 0; trial < 40; ++trial) {
    std::string text = "ps.1.4\ntexld r0, t0\ntexld r1, t1\nmov r2, v0\nmov r3, c0\nmov r4, -v0\nmov r5, c1\n";
    for (int line = 0; line < 8; ++line) {
      const int op = pick(6);
      text += kOps[op] + std::string(kResult[pick(8)]) + " r" + std::to_string(pick(6)) + kMask[pick(8)];
      for (int k = 0; k < kArity[op]; ++k) {
        const std::string reg = pick(4) == 0 ? "c" + std::to_string(pick(8)) : "r" + std::to_string(pick(6));
        char operand[32];
        std::snprintf(operand, sizeof operand, kSourceForm[pick(9)], reg.c_str());
        text += std::string(", ") + operand + kSwizzle[pick(7)];
      }
      text += "\n";
    }
    std::string error;
    const auto program = Assemble(text, &error);
    ASSERT_NE(program, nullptr) << text << error;
    float constants[8][4];
    for (auto& row : constants)
      for (float& c : row) c = wide(random);
    PixelSpan span(kPixelSpan);
    span.SetCoords(0, in[0], in[1]);
    span.SetCoords(1, in[2], in[3]);
    for (int c = 0; c < 4; ++c) span.input.color[0][c] = in[4 + c].data();
    PixelShaderRunner runner(*program, constants);
    float all[4][kPixelSpan];
    float* const rgba[4] = {all[0], all[1], all[2], all[3]};
    runner.RunFloat(span.input, sampler, rgba);
    for (int i = 0; i < kPixelSpan; i += 1 + pick(3)) {
      const std::size_t k = static_cast<std::size_t>(i);
      PixelSpan one(1);
      one.SetCoords(0, {in[0][k]}, {in[1][k]});
      one.SetCoords(1, {in[2][k]}, {in[3][k]});
      for (int c = 0; c < 4; ++c) one.input.color[0][c] = &in[4 + c][k];
      float single[4][1];
      float* const pixel[4] = {single[0], single[1], single[2], single[3]};
      PixelShaderRunner(*program, constants).RunFloat(one.input, sampler, pixel);
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(std::memcmp(&single[c][0], &all[c][i], sizeof(float)), 0)
            << text << "pixel " << i << " component " << c << ": " << single[c][0] << " vs " << all[c][i];
    }
  }
}

TEST(D3dxInterpreter, VertexOutputsGoToTheirRegisters) {
  const auto program =
      Assemble("vs.1.1\nmov oPos, -v0.wzyx\nmov oD0, c2\nmov oD1.x, v1\nmov oFog.x, v1.y\nmov oPts.x, v1.z\n"
               "mov r11, c95\nmax oT7, r11, v1\n");
  ASSERT_NE(program, nullptr);
  float inputs[16][4] = {{1, 2, 3, 4}, {0.5f, 0.25f, 7, 1}};
  float constants[96][4] = {};
  constants[2][0] = 0.125f;
  constants[95][0] = constants[95][1] = constants[95][2] = constants[95][3] = 0.3f;
  VertexShaderOutput out;
  RunVertexShader(*program, inputs, constants, &out);
  EXPECT_EQ(std::vector<float>(out.position, out.position + 4), (std::vector<float>{-4, -3, -2, -1}));
  EXPECT_EQ(out.color[0][0], 0.125f);
  EXPECT_EQ(out.color[0][3], 0.0f);
  EXPECT_EQ(out.color[1][0], 0.5f);
  EXPECT_EQ(out.color[1][1], 0.0f);  // masked: the default stays
  EXPECT_EQ(out.fog, 0.25f);
  EXPECT_EQ(out.pointSize, 7.0f);
  EXPECT_EQ(std::vector<float>(out.texcoord[7], out.texcoord[7] + 4), (std::vector<float>{0.5f, 0.3f, 7, 1}));
  EXPECT_EQ(out.texcoordWritten, 0x80);
}

// The inputs a program reads: the components of the coordinate sets it samples or computes with, and colours.
TEST(D3dxInterpreter, ProgramInputsAreWhatItReads) {
  const struct {
    std::string text;
    std::uint64_t inputs;
  } cases[] = {
      {kNoisePixelText, 0x37},                // texcrd r0.rgb, t0.xyz; texld r1, t1 (u, v)
      {kFadePixelText, 0x33},                 // tex t0, tex t1
      {kGaussPixelText, 0x3333},              // tex t0..t3
      {"ps.1.1\nmov r0, v0\n", 1ull << 32},    // the diffuse colour only
      {"ps.1.4\ntexcrd r0.rg, t2.zwzw\nadd r0, r0, v1\n", 0xC00ull | (1ull << 33)},
  };
  for (const auto& c : cases) {
    const auto program = Assemble(c.text);
    ASSERT_NE(program, nullptr) << c.text;
    EXPECT_EQ(platform::d3dx::PixelProgramInputs(*program), c.inputs) << c.text;
  }
}

}  // namespace
