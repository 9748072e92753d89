// Pixel programs decoded into span operations give the interpreter's pixels bit for bit: the system's programs
// and random ones (every operation, source and result modifier, write mask, co-issued pair, constant-only
// instruction and dependent read) over random inputs, whole spans and short ones; and they read only what
// their results need.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "d3dx_shader_support.h"
#include "platform/d3d8/raster.h"
#include "platform/d3dx8/pixel_program.h"
#include "platform/d3dx8/shader_program.h"

namespace {

using d3dx_test::Assemble;
using d3dx_test::PointSampler;
using d3dx_test::Texture;
using platform::d3dx::DecodePixelProgram;
using platform::d3dx::kPixelSpan;
using platform::d3dx::PixelShaderRunner;
using platform::d3dx::ShaderProgram;

// Random inputs for every coordinate set and both colours (coordinates a little beyond 0..1, colours beyond
// their range too), and random 8 x 8 textures on four stages (two wrapped).
class D3dxPixelProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::uniform_real_distribution<float> coordinate(-0.2f, 1.2f), colour(-1.5f, 1.5f);
    for (auto& set : coords_)
      for (auto& component : set)
        for (int i = 0; i < kPixelSpan; ++i) component.push_back(coordinate(random_));
    for (auto& c : colours_)
      for (auto& component : c)
        for (int i = 0; i < kPixelSpan; ++i) component.push_back(colour(random_));
    for (int s = 0; s < 4; ++s) {
      Texture t{8, 8, s % 2 == 1, {}};
      for (int i = 0; i < 64; ++i) {
        std::uint32_t texel = static_cast<std::uint32_t>(random_());
        if (i % 5 == 0) texel &= 0x00FFFFFFu;
        if (i % 7 == 0) texel |= 0xFF000000u;
        t.argb.push_back(texel);
      }
      sampler_.stages[s] = t;
    }
  }

  // The program over `count` pixels starting at `first`, by the interpreter and decoded; every pixel compared.
  void Compare(const ShaderProgram& program, const float (*constants)[4], int first, int count,
               const std::string& text) {
    platform::d3dx::PixelSpanInput input;
    platform::d3d8::PixelProgramSpan span;
    input.count = span.count = count;
    for (int set = 0; set < 8; ++set)
      for (int c = 0; c < 4; ++c) input.texcoord[set][c] = span.texcoord[set][c] = &coords_[set][c][first];
    for (int c = 0; c < 4; ++c) {
      input.color[0][c] = span.diffuse[c] = &colours_[0][c][first];
      input.color[1][c] = span.specular[c] = &colours_[1][c][first];
    }
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(count));
    PixelShaderRunner(program, constants).Run(input, sampler_, expected.data());
    const auto decoded = DecodePixelProgram(program, constants);
    ASSERT_NE(decoded, nullptr);
    // What the decoded program does not read stays null (and must not be needed).
    const std::uint64_t reads = decoded->Inputs();
    for (int set = 0; set < 8; ++set)
      for (int c = 0; c < 4; ++c)
        if (!(reads & (std::uint64_t{1} << (4 * set + c)))) span.texcoord[set][c] = nullptr;
    for (int c = 0; c < 4; ++c) {
      if (!(reads & (std::uint64_t{1} << 32))) span.diffuse[c] = nullptr;
      if (!(reads & (std::uint64_t{1} << 33))) span.specular[c] = nullptr;
    }
    std::vector<std::uint32_t> storage(static_cast<std::size_t>(count));
    const std::uint32_t* got = decoded->Run(span, sampler_, storage.data());
    int differ = 0;
    for (int i = 0; i < count; ++i)
      if (got[i] != expected[static_cast<std::size_t>(i)] && ++differ < 4)
        ADD_FAILURE() << text << "pixel " << first + i << std::hex << ": " << got[i] << " vs "
                      << expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(differ, 0) << text;
  }

  void CompareSpans(const std::string& text, const float (*constants)[4]) {
    std::string error;
    const auto program = Assemble(text, &error);
    ASSERT_NE(program, nullptr) << text << error;
    Compare(*program, constants, 0, kPixelSpan, text);
    Compare(*program, constants, 5, 77, text);  // a short span: the loops' tails
    Compare(*program, constants, 100, 1, text);
  }

  std::mt19937 random_{23};
  std::vector<float> coords_[8][4];
  std::vector<float> colours_[2][4];
  PointSampler sampler_;
};

TEST_F(D3dxPixelProgram, SystemProgramsMatchTheInterpreter) {
  const float noise[8][4] = {{0.3f, 0.3f, 0.3f, 0.3f}, {0.8f, 0.9f, 0, 0}, {0, 0, 0, 0}, {1 / 8.f, 1 / 8.f, 0, 0}};
  CompareSpans(d3dx_test::kNoisePixelText, noise);
  for (float progress : {0.0f, 0.4f, 1.0f}) {
    const float fade[8][4] = {{0, 0, 0, progress}};
    CompareSpans(d3dx_test::kFadePixelText, fade);
  }
  const float gauss[8][4] = {{0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.25f}};
  CompareSpans(d3dx_test::kGaussPixelText, gauss);
}

// Random programs of every version: texture reads, then arithmetic with random operations, operands, source
// modifiers, swizzles, write masks and result modifiers; co-issued pairs; ps.1.4 with a dependent read after
// its phase.
TEST_F(D3dxPixelProgram, RandomProgramsMatchTheInterpreter) {
  std::mt19937 random(11);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
  std::uniform_real_distribution<float> wide(-1.5f, 1.5f);
  static const char* const kSourceForm[] = {"%s", "-%s", "%s_bias", "-%s_bias", "%s_bx2", "-%s_bx2", "1-%s",
                                            "%s_x2", "-%s_x2"};
  static const char* const kSwizzle[] = {"", ".r", ".g", ".b", ".a", ".wzyx", ".yzxw"};
  static const char* const kMask[] = {"", ".r", ".g", ".b", ".a", ".rgb", ".rb", ".ga"};
  static const char* const kResult14[] = {"", "_sat", "_x2", "_x4", "_x8", "_d2", "_d4", "_d8"};
  static const char* const kResult11[] = {"", "_sat", "_x2", "_x4", "_d2"};
  static const char* const kOps[] = {"mov", "add", "sub", "mul", "mad", "cmp"};
  static const int kArity[] = {1, 2, 2, 2, 3, 3};
  for (int trial = 0; trial < 120; ++trial) {
    const bool v14 = trial % 2 == 0;
    const int temps = v14 ? 6 : 2;
    auto reg = [&](bool writable) {
      if (!writable && pick(4) == 0) return "c" + std::to_string(pick(8));
      if (!writable && pick(5) == 0) return "v" + std::to_string(pick(2));
      if (!v14 && pick(3) == 0) return "t" + std::to_string(pick(4));
      return "r" + std::to_string(pick(temps));
    };
    auto operands = [&](int op) {
      std::string text;
      for (int k = 0; k < kArity[op]; ++k) {
        char operand[32];
        // Source modifiers beyond 1-x are ps.1.4's.
        std::snprintf(operand, sizeof operand, kSourceForm[pick(v14 ? 9 : 7)], reg(false).c_str());
        text += std::string(", ") + operand + (v14 || pick(2) ? kSwizzle[pick(7)] : "");
      }
      return text;
    };
    auto result = [&] { return v14 ? kResult14[pick(8)] : kResult11[pick(5)]; };
    std::string text;
    if (v14) {
      text = "ps.1.4\ntexld r0, t0\ntexcrd r1.rgb, t1.xyz\ntexld r2, t2\nmov r3, v0\nmov r4, c0\nmov r5, -v1\n";
    } else {
      text = "ps.1.3\ntex t0\ntex t1\n";
      if (pick(2)) text += "tex t2\ntex t3\n";
      text += "mov r0, v0\nmov r1, c1\n";
    }
    auto lines = [&](int count) {
      for (int line = 0; line < count; ++line) {
        const int op = pick(6);
        if (pick(4) == 0) {  // a co-issued pair: colour, then alpha
          const int second = pick(6);
          text += kOps[op] + std::string(result()) + " " + reg(true) + ".rgb" + operands(op) + "\n";
          text += "+" + std::string(kOps[second]) + result() + " " + reg(true) + ".a" + operands(second) + "\n";
          continue;
        }
        text += kOps[op] + std::string(result()) + " " + reg(true) + kMask[pick(8)] + operands(op) + "\n";
      }
    };
    lines(6);
    if (v14) {
      text += "phase\ntexld r" + std::to_string(pick(6)) + ", r" + std::to_string(pick(6)) + "\n";
      if (pick(2)) text += "texld r" + std::to_string(pick(6)) + ", t" + std::to_string(pick(6)) + "\n";
      lines(3);
    }
    std::string error;
    const auto program = Assemble(text, &error);
    ASSERT_NE(program, nullptr) << text << error;
    float constants[8][4];
    for (auto& row : constants)
      for (float& c : row) c = pick(3) == 0 ? static_cast<float>(pick(3)) * 0.5f : wide(random);
    Compare(*program, constants, 0, kPixelSpan, text);
    Compare(*program, constants, 3, 61, text);
  }
}

// Only the inputs that reach r0 are read: the smear's depth coordinate and its noise's blue and alpha are
// computed by nothing, the fade reads the two coordinate sets it samples, and a program without texture reads
// reads the colour it moves.
TEST_F(D3dxPixelProgram, ReadsOnlyWhatTheResultNeeds) {
  const float constants[8][4] = {{0.3f, 0.3f, 0.3f, 0.3f}, {0.8f, 0.9f, 0, 0}};
  auto inputs = [&](const char* text) {
    const auto program = Assemble(text);
    EXPECT_NE(program, nullptr) << text;
    return program ? DecodePixelProgram(*program, constants)->Inputs() : 0;
  };
  EXPECT_EQ(inputs(d3dx_test::kNoisePixelText), 0x33u);  // t0.xy, t1.xy
  EXPECT_EQ(inputs(d3dx_test::kFadePixelText), 0x33u);
  EXPECT_EQ(inputs("ps.1.1\nmov r0, v1\n"), std::uint64_t{1} << 33);
  // Overwritten before r0 reads it: nothing of the first sample is needed.
  EXPECT_EQ(inputs("ps.1.4\ntexld r1, t1\ntexld r0, t0\nmov r1, r0\n"), 0x3u);
}

// Taps that read one row of texels, each from its own offset, as the device hands a program the texture row
// itself when its taps fall texel for pixel: a pixel's u is its index along the row. The interpreter samples the
// same texels.
class TapRow : public platform::d3dx::ShaderSampler, public platform::d3d8::TexelSource {
 public:
  std::vector<std::uint32_t> row;
  int offset[6] = {};

  void Sample(int stage, int count, const float* const coord[4], float* const rgba[4]) override {
    for (int i = 0; i < count; ++i) {
      const std::uint32_t texel = row[static_cast<std::size_t>(coord[0][i]) + static_cast<std::size_t>(offset[stage])];
      rgba[0][i] = static_cast<float>((texel >> 16) & 0xFF) / 255.0f;
      rgba[1][i] = static_cast<float>((texel >> 8) & 0xFF) / 255.0f;
      rgba[2][i] = static_cast<float>(texel & 0xFF) / 255.0f;
      rgba[3][i] = static_cast<float>(texel >> 24) / 255.0f;
    }
  }
  const std::uint32_t* Texels(DWORD stage, int, const float* u, const float*, std::uint32_t*) override {
    return row.data() + static_cast<std::size_t>(u[0]) + offset[stage];
  }
};

// Weighted sums of taps (a blur's passes) are recognised, and run as one loop give the interpreter's pixels at
// every vector width: ps.1.0-1.3 and ps.1.4 forms, one to six taps, the factors either way round, with and
// without _sat, weights of either sign that push the sums past the register range and back, over random texels
// and over texels that are all 0 or all 255; read from separate samples and from one row at tap offsets.
TEST_F(D3dxPixelProgram, TapSumsMatchTheInterpreterAtEveryWidth) {
  std::mt19937 random(5);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
  TapRow row;
  row.row.resize(kPixelSpan + 16);
  std::vector<float> index(kPixelSpan);
  for (int i = 0; i < kPixelSpan; ++i) index[static_cast<std::size_t>(i)] = static_cast<float>(i);
  for (int trial = 0; trial < 48; ++trial) {
    const bool v14 = trial % 2 == 1;
    const int taps = 1 + pick(v14 ? 6 : 4);
    std::string text = v14 ? "ps.1.4\n" : "ps.1." + std::to_string(pick(4)) + "\n";
    for (int k = 0; k < taps; ++k) text += v14 ? "texld r" + std::to_string(k) + ", t" + std::to_string(k) + "\n" : "tex t" + std::to_string(k) + "\n";
    const std::string sat = trial % 3 == 0 ? "_sat" : "";
    for (int k = 0; k < taps; ++k) {
      const std::string t = (v14 ? "r" : "t") + std::to_string(k), c = "c" + std::to_string(k);
      const std::string factors = pick(2) ? t + ", " + c : c + ", " + t;
      text += k == 0 ? "mul" + sat + " r0, " + factors + "\n" : "mad" + sat + " r0, " + factors + ", r0\n";
    }
    const auto program = Assemble(text);
    ASSERT_NE(program, nullptr) << text;
    // A blur's small positive weights in one trial of four, anything within the constants' range otherwise.
    std::uniform_real_distribution<float> blur(0.0f, 0.25f), any(-1.2f, 1.2f);
    float constants[8][4];
    for (auto& r : constants)
      for (float& c : r) c = trial % 4 == 0 ? blur(random) : any(random);
    const auto decoded = DecodePixelProgram(*program, constants);
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(decoded->TapSum(), nullptr) << text;
    EXPECT_EQ(decoded->TapSum()->taps, taps) << text;
    for (int fill : {-1, 0, 255}) {
      for (std::uint32_t& t : row.row)
        t = fill < 0 ? static_cast<std::uint32_t>(random()) : static_cast<std::uint32_t>(fill) * 0x01010101u;
      for (int k = 0; k < 6; ++k) row.offset[k] = pick(3) == 0 ? pick(9) : k;
      for (int level : {2, 1, 0}) {
        platform::d3d8::SetWideSpanVectors(level >= 1);
        platform::d3d8::SetWidestSpanVectors(level >= 2);
        Compare(*program, constants, 0, kPixelSpan, text);
        Compare(*program, constants, 3, 61, text);
        for (int count : {kPixelSpan, 77, 9, 1}) {
          platform::d3dx::PixelSpanInput input;
          platform::d3d8::PixelProgramSpan span;
          input.count = span.count = count;
          for (int set = 0; set < 8; ++set)
            for (int c = 0; c < 4; ++c) input.texcoord[set][c] = span.texcoord[set][c] = index.data();
          std::vector<std::uint32_t> expected(static_cast<std::size_t>(count)), storage(expected.size());
          PixelShaderRunner(*program, constants).Run(input, row, expected.data());
          const std::uint32_t* got = decoded->Run(span, row, storage.data());
          int differ = 0;
          for (int i = 0; i < count; ++i)
            if (got[i] != expected[static_cast<std::size_t>(i)] && ++differ < 4)
              ADD_FAILURE() << text << "row pixel " << i << " of " << count << ", width " << level << std::hex << ": "
                            << got[i] << " vs " << expected[static_cast<std::size_t>(i)];
        }
      }
    }
  }
  platform::d3d8::SetWideSpanVectors(true);
  platform::d3d8::SetWidestSpanVectors(true);
}

// Programs near that form are not taken for sums of taps: a source modifier, a result scale, another channel of
// the texel, two texels multiplied, a sum without a product, a colour input.
TEST_F(D3dxPixelProgram, OnlyPlainTapSumsAreRecognised) {
  const float constants[8][4] = {{0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f}};
  for (const char* text : {"ps.1.1\ntex t0\ntex t1\nmul r0, t0, c0\nmad r0, t1_bias, c1, r0\n",
                           "ps.1.1\ntex t0\nmul_x2 r0, t0, c0\n", "ps.1.1\ntex t0\nmul r0, t0.a, c0\n",
                           "ps.1.1\ntex t0\ntex t1\nmul r0, t0, t1\n", "ps.1.1\ntex t0\nadd r0, t0, c0\n",
                           "ps.1.1\ntex t0\nmad r0, t0, c0, v0\n", "ps.1.1\ntex t0\nmul r0.rgb, t0, c0\n+mov r0.a, c1\n"}) {
    const auto program = Assemble(text);
    ASSERT_NE(program, nullptr) << text;
    EXPECT_EQ(DecodePixelProgram(*program, constants)->TapSum(), nullptr) << text;
  }
  const auto gauss = Assemble(d3dx_test::kGaussPixelText);
  ASSERT_NE(gauss, nullptr);
  EXPECT_NE(DecodePixelProgram(*gauss, constants)->TapSum(), nullptr);
}

}  // namespace
