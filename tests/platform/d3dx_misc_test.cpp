// D3DX buffers, error names, the vector and matrix helpers, and the decoder's defence against bad code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/shader_program.h"

namespace {

// Checks the D3DX helpers against known results, then the shader decoder against bad input. The
// first tests cover error names cut to the caller's buffer, the reference count of a buffer, and
// the transform and rotation helpers, where the rotation test reads its matrix through
// D3DXVec3TransformCoord. The decoder must return null with an error text for each malformed
// program. What it accepts from random words goes to PixelShaderRunner, which must run it with no
// constants, coordinates or colours set.
TEST(D3dxErrorString, NamesTheCodesTheSystemLogs) {
  struct Case {
    HRESULT code;
    const char* name;
  };
  const Case cases[] = {
      {static_cast<HRESULT>(0x88760868u), "D3DERR_DEVICELOST"},
      {static_cast<HRESULT>(0x88760869u), "D3DERR_DEVICENOTRESET"},
      {static_cast<HRESULT>(0x8876086Cu), "D3DERR_INVALIDCALL"},
      {static_cast<HRESULT>(0x8876086Au), "D3DERR_NOTAVAILABLE"},
      {static_cast<HRESULT>(0x8876017Cu), "D3DERR_OUTOFVIDEOMEMORY"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
      {S_OK, "S_OK"},
      {static_cast<HRESULT>(0x12345678u), "Unknown error 0x12345678"},
  };
  for (const Case& c : cases) {
    char buffer[2048];
    // The fill leaves no zero byte in the buffer, so the comparison holds only if the call writes
    // the terminator itself.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(D3DXGetErrorStringA(c.code, buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, c.name);
  }
  // Six bytes take five characters of the name and the terminator.
  char small[6];
  D3DXGetErrorStringA(static_cast<HRESULT>(0x88760868u), small, sizeof small);
  EXPECT_STREQ(small, "D3DER");
  EXPECT_TRUE(FAILED(D3DXGetErrorStringA(S_OK, nullptr, 10)));
}

TEST(D3dxBuffer, HoldsZeroedBytesUntilTheLastRelease) {
  ID3DXBuffer* buffer = nullptr;
  ASSERT_EQ(D3DXCreateBuffer(12, &buffer), S_OK);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetBufferSize(), 12u);
  // This pointer is good only until the count reaches 0 below.
  const auto* bytes = static_cast<const unsigned char*>(buffer->GetBufferPointer());
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], 0);
  EXPECT_EQ(buffer->AddRef(), 2u);
  EXPECT_EQ(buffer->Release(), 1u);
  EXPECT_EQ(buffer->Release(), 0u);  // freed (the sanitizer build sees a leak or a double free otherwise)
}

TEST(D3dxMath, TransformCoordDividesByW) {
  // Vectors are rows here, with the translation in _41 to _43. As _44 stays 0, w is z x _34 = 2
  // for the first vector.
  D3DXMATRIX m{};
  m._11 = 2, m._22 = 3, m._33 = 4, m._41 = 1, m._42 = 2, m._43 = 3;
  m._34 = 1;  // w = z
  D3DXVECTOR3 v{1, 1, 2};
  D3DXVec3TransformCoord(&v, &v, &m);  // (2 + 1, 3 + 2, 8 + 3) / 2
  EXPECT_FLOAT_EQ(v.x, 1.5f);
  EXPECT_FLOAT_EQ(v.y, 2.5f);
  EXPECT_FLOAT_EQ(v.z, 5.5f);
  D3DXVECTOR3 zero{1, 1, 0}, out{};
  D3DXVec3TransformCoord(&out, &zero, &m);  // w = 0: not finite, so the rasteriser drops the vertex
  EXPECT_FALSE(std::isfinite(out.x));
}

TEST(D3dxMath, YawPitchRollAppliesRollThenPitchThenYaw) {
  const float q = 1.57079632679f;
  struct Case {
    float yaw, pitch, roll;
    D3DXVECTOR3 in, expected;
  };
  // The last two cases fix the order. With yaw before roll, the fourth would turn x to -z, which
  // roll leaves alone, and give (0, 0, -1) instead of (0, 1, 0).
  const Case cases[] = {
      {q, 0, 0, {1, 0, 0}, {0, 0, -1}},  // yaw turns x towards -z
      {0, q, 0, {0, 1, 0}, {0, 0, 1}},   // pitch turns y towards z
      {0, 0, q, {1, 0, 0}, {0, 1, 0}},   // roll turns x towards y
      {q, 0, q, {1, 0, 0}, {0, 1, 0}},   // roll first: x -> y, which yaw leaves alone
      {q, q, 0, {0, 1, 0}, {1, 0, 0}},   // pitch first: y -> z, then yaw: z -> x
  };
  for (const Case& c : cases) {
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &c.in, &m);
    // Sine and cosine of a rounded quarter turn are not exact, so a small tolerance is needed.
    EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(out.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(out.z, c.expected.z, 1e-6f);
    EXPECT_EQ(m._44, 1.0f);
  }
}

TEST(D3dxDecoder, RefusesMalformedCode) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> code;
  };
  // The last six cases are a valid mov r0, c0 with a single word changed. In the comment case the
  // high half of the word gives a length of 0x7FFF words, but only one follows.
  const Case cases[] = {
      {"empty", {}},
      {"no end token", {0xFFFF0104u, 0x00000001u, 0x800F0000u, 0xA0E40000u}},
      {"operand cut off", {0xFFFF0104u, 0x00000001u, 0x800F0000u}},
      {"comment past the end", {0xFFFF0104u, 0x7FFFFFFEu, 0x0000FFFFu}},
      {"unknown version", {0xFFFF0200u, 0x0000FFFFu}},
      {"not a version", {0x00000001u, 0x0000FFFFu}},
      {"unknown opcode", {0xFFFF0104u, 0x00000009u, 0x800F0000u, 0xA0E40000u, 0xA0E40000u, 0x0000FFFFu}},
      {"operand without its marker bit", {0xFFFF0104u, 0x00000001u, 0x000F0000u, 0xA0E40000u, 0x0000FFFFu}},
      {"register number too large", {0xFFFF0104u, 0x00000001u, 0x800F0000u, 0xA0E40100u, 0x0000FFFFu}},
      {"constant beyond c7", {0xFFFF0104u, 0x00000001u, 0x800F0000u, 0xA0E40008u, 0x0000FFFFu}},
      {"empty write mask", {0xFFFF0104u, 0x00000001u, 0x80000000u, 0xA0E40000u, 0x0000FFFFu}},
      {"unknown source modifier", {0xFFFF0104u, 0x00000001u, 0x800F0000u, 0xAFE40000u, 0x0000FFFFu}},
      {"vertex output in a pixel shader", {0xFFFF0104u, 0x00000001u, 0xC00F0000u, 0xA0E40000u, 0x0000FFFFu}},
  };
  for (const Case& c : cases) {
    platform::d3dx::ShaderDecodeError error;
    EXPECT_EQ(platform::d3dx::DecodeShader(c.code.data(), c.code.size(), &error), nullptr) << c.what;
    EXPECT_FALSE(error.text.empty()) << c.what;
  }
  // A comment is skipped over.
  const std::vector<std::uint32_t> commented = {0xFFFF0104u, 0x0002FFFEu, 0x12345678u, 0x9ABCDEF0u,
                                                0x00000001u, 0x800F0000u, 0xA0E40000u, 0x0000FFFFu};
  // The high half of 0x0002FFFE says that two words follow, so decoding resumes at 0x00000001 and
  // finds one instruction.
  const auto program = platform::d3dx::DecodeShader(commented.data(), commented.size());
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->instructions.size(), 1u);
  // The count takes in all eight words, with the version, the comment and the end token.
  EXPECT_EQ(program->tokenCount, commented.size());
}

// Random token code never reads past the given length; whatever decodes also runs.
TEST(D3dxDecoder, RandomCodeIsRefusedOrRunsSafely) {
  std::mt19937 random(1234);
  // Words that fit together into instructions. Taking about three in four from here lets some
  // programs decode, which random bits alone would seldom do.
  const std::uint32_t pieces[] = {0x00000001u, 0x00000002u, 0x00000004u, 0x00000042u, 0x00000040u, 0x00000058u,
                                  0x0000FFFDu, 0x40000001u, 0x800F0000u, 0x80070001u, 0xA0E40000u, 0xB0E40001u,
                                  0x80E40001u, 0x84E40001u, 0x0000FFFFu, 0x0001FFFEu};
  // Sampling ignores the coordinates, since the runs below set none.
  struct White : platform::d3dx::ShaderSampler {
    void Sample(int, int count, const float* const[4], float* const rgba[4]) override {
      for (int c = 0; c < 4; ++c)
        for (int i = 0; i < count; ++i) rgba[c][i] = 1.0f;
    }
  } sampler;
  int decoded = 0;
  for (int round = 0; round < 3000; ++round) {
    // The vector is exactly as long as the code, 1 to 12 words, so that a sanitizer build can
    // report a read past its end.
    std::vector<std::uint32_t> code(1 + random() % 12);
    code[0] = round % 2 ? 0xFFFF0104u : 0xFFFF0101u;
    for (std::size_t i = 1; i < code.size(); ++i)
      code[i] = random() % 4 ? pieces[random() % std::size(pieces)] : static_cast<std::uint32_t>(random());
    const auto program = platform::d3dx::DecodeShader(code.data(), code.size());
    if (!program) continue;
    ++decoded;
    platform::d3dx::PixelShaderRunner runner(*program, nullptr);
    platform::d3dx::PixelSpanInput input;
    input.count = 3;
    std::uint32_t out[3];
    runner.Run(input, sampler, out);
  }
  // If nothing decoded, the runs above were never exercised.
  EXPECT_GT(decoded, 0);
}

}  // namespace
