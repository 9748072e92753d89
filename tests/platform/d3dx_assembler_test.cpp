// The shader assembler: the system's literal texts, the token code it writes, and the texts it must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3dx_shader_support.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/shader_tokens.h"

namespace {

namespace tk = platform::d3dx::token;

using d3dx_test::kNoisePixelText;
using d3dx_test::kNoiseVertexText;

// Assembles length characters and returns the token words, or an empty vector after a recorded
// failure, so the caller's comparison with its expected tokens fails as well.
std::vector<std::uint32_t> Code(const char* text, UINT length) {
  ID3DXBuffer* code = nullptr;
  EXPECT_EQ(D3DXAssembleShader(text, length, 0, nullptr, &code, nullptr), S_OK) << text;
  if (!code) return {};
  const auto* words = static_cast<const std::uint32_t*>(code->GetBufferPointer());
  // The words are copied because they belong to the buffer, which is released next. GetBufferSize
  // counts bytes, hence the division by 4.
  std::vector<std::uint32_t> out(words, words + code->GetBufferSize() / 4);
  code->Release();
  return out;
}

TEST(D3dxAssembler, NoiseVertexTextGivesTheDocumentedTokens) {
  // sizeof counts the terminating zero, so 59 - 1 = 58. The check is fatal because the literal
  // length passed below would no longer fit a changed text.
  ASSERT_EQ(sizeof kNoiseVertexText - 1, 58u);
  // Each instruction token is followed by its destination, then its source. In 0xE00F0001 the low
  // bits give register 1 (oT1) and F writes all four components; in 0x90E40002 the swizzle byte
  // E4, binary 11 10 01 00, lets each component select itself.
  const std::vector<std::uint32_t> expected = {
      0xFFFE0100u,                            // vs.1.0
      0x00000001u, 0xC00F0000u, 0x90E40000u,  // mov oPos, v0
      0x00000001u, 0xE00F0000u, 0x90E40001u,  // mov oT0, v1
      0x00000001u, 0xE00F0001u, 0x90E40002u,  // mov oT1, v2
      0x0000FFFFu};
  EXPECT_EQ(Code(kNoiseVertexText, 58), expected);
}

TEST(D3dxAssembler, NoisePixelTextGivesTheDocumentedTokens) {
  ASSERT_EQ(sizeof kNoisePixelText - 1, 242u);
  // Write mask 7 stands for rgb. The .xyz of t0 becomes A4, binary 10 10 01 00, with z repeated in
  // the fourth place. The 4 in 0x84E40001 is the _bx2 modifier on r1.
  const std::vector<std::uint32_t> expected = {
      0xFFFF0104u,
      0x00000040u, 0x80070000u, 0xB0A40000u,               // texcrd r0.rgb, t0.xyz
      0x00000042u, 0x800F0001u, 0xB0E40001u,               // texld r1, t1
      0x00000004u, 0x80070001u, 0xA0E40000u, 0x84E40001u, 0x80E40000u,  // mad r1.rgb, c0, r1_bx2, r0
      0x00000003u, 0x80070000u, 0xA0E40001u, 0x80E40001u,  // sub r0.rgb, c1, r1
      0x00000003u, 0x80070002u, 0xA0E40001u, 0xA0E40003u,  // sub r2.rgb, c1, c3
      0x00000058u, 0x80070001u, 0x80E40000u, 0x80E40001u, 0x80E40002u,  // cmp r1.rgb, r0, r1, r2
      0x00000058u, 0x80070001u, 0x80E40001u, 0x80E40001u, 0xA0E40002u,  // cmp r1.rgb, r1, r1, c2
      0x0000FFFDu,                                         // phase
      0x00000042u, 0x800F0000u, 0x80E40001u,               // texld r0, r1
      0x0000FFFFu};
  EXPECT_EQ(Code(kNoisePixelText, 242), expected);
}

TEST(D3dxAssembler, ModifiersMasksSwizzlesAndCoIssueAreEncoded) {
  const char text[] =
      "ps.1.1\n tex t0\n tex t1\n sub r1.a, c0.a, t1.a\n add_sat r1.a, r1.a, c0.a\n"
      " mov r0.rgb, t0\n+mov r0.a, 1-r1.a\n mul_x2 r0, -t0_bias, r0.b\n";
  const std::vector<std::uint32_t> code = Code(text, sizeof text - 1);
  // A single-component source fills all four swizzle places, so .a gives FF and .b gives AA. _sat
  // turns mask byte 08 into 18, _x2 puts 1 in the shift bits from bit 24, and the + sets
  // 0x40000000 on the second mov. The 1- prefix and the negated _bias are source modifiers 6 and
  // 3.
  const std::vector<std::uint32_t> expected = {
      0xFFFF0101u,
      0x00000042u, 0xB00F0000u,                            // tex t0
      0x00000042u, 0xB00F0001u,                            // tex t1
      0x00000003u, 0x80080001u, 0xA0FF0000u, 0xB0FF0001u,  // sub r1.a, c0.a, t1.a
      0x00000002u, 0x80180001u, 0x80FF0001u, 0xA0FF0000u,  // add_sat r1.a, r1.a, c0.a
      0x00000001u, 0x80070000u, 0xB0E40000u,               // mov r0.rgb, t0
      0x40000001u, 0x80080000u, 0x86FF0001u,               // +mov r0.a, 1-r1.a
      0x00000005u, 0x810F0000u, 0xB3E40000u, 0x80AA0000u,  // mul_x2 r0, -t0_bias, r0.b
      0x0000FFFFu};
  EXPECT_EQ(code, expected);
}

TEST(D3dxAssembler, AcceptsTheLayoutsShaderTextsUse) {
  const char* const texts[] = {
      "vs.1.1\r\nmov oPos, v0\r\n",                        // CR LF
      "VS.1.0\nMOV OPOS , V0\nMOV OT0.XY , V1.XY\n",        // upper case
      "; header\nvs.1.0 // version\n\n\tmov oPos,v0 ; done\n",
      "ps.1.1\ntex t0\nmov r0.rgb, t0\n+ mov r0.a, 1 - t0.a\n",  // blanks inside operands and after '+'
      "ps.1.4\ntexld r0, t0\n",
  };
  // Only acceptance is checked in this loop; the tokens are not compared.
  for (const char* text : texts) {
    std::string error;
    EXPECT_NE(d3dx_test::Assemble(text, &error), nullptr) << text << " -> " << error;
  }
  // A length that includes the terminating zero, and no output buffer at all.
  const char withZero[] = "vs.1.0\nmov oPos, v0\n";
  EXPECT_EQ(D3DXAssembleShader(withZero, sizeof withZero, 0, nullptr, nullptr, nullptr), S_OK);
}

TEST(D3dxAssembler, RefusesWhatTheSubsetLacks) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  };
  // An instruction can be valid in one version and refused in another: texld assembles in ps.1.4
  // but not in ps.1.1. The register cases probe one past the last index: c8 and r2 in ps.1.1, r6
  // in ps.1.4, c96 and oT8 in vs.1.0.
  const Case cases[] = {
      {"ps.1.4\ntexld r0, t0\nfoo r0, r0\n", 3, "unknown instruction 'foo'"},
      {"ps.1.1\ndef c0, 1, 1, 1, 1\n", 2, "unknown instruction 'def'"},
      {"ps.1.1\ndp3 r0, t0, t1\n", 2, "unknown instruction 'dp3'"},
      {"ps.1.1\ntexld r0, t0\n", 2, "unknown instruction 'texld'"},
      {"ps.1.4\ntex t0\n", 2, "unknown instruction 'tex'"},
      {"ps.1.1\ncmp r0, c0, c1, c2\n", 2, "unknown instruction 'cmp'"},
      {"vs.1.0\nsub r0, v0, v1\n", 2, "unknown instruction 'sub'"},
      {"ps.1.1\nmin r0, c0, c1\n", 2, "unknown instruction 'min'"},
      {"mov r0, c0\n", 1, "version"},
      {"vs.2.0\nmov oPos, v0\n", 1, "version"},
      {"", 1, "missing shader version"},
      {"ps.1.1\nmov r0, c8\n", 2, "source register not allowed"},
      {"ps.1.1\nmov r2, c0\n", 2, "destination register not allowed"},
      {"ps.1.4\nmov r6, c0\n", 2, "destination register not allowed"},
      {"vs.1.0\nmov oPos, c96\n", 2, "source register not allowed"},
      {"vs.1.0\nmov oT8, v0\n", 2, "destination register not allowed"},
      {"vs.1.0\nmov oPos, t0\n", 2, "unknown register"},
      {"ps.1.1\nmov oPos, c0\n", 2, "unknown register"},
      {"ps.1.1\nmov r0, c0, c1\n", 2, "wrong number of operands"},
      {"ps.1.1\nadd r0, c0,\n", 2, "empty operand"},
      {"ps.1.1\nmov r0.gr, c0\n", 2, "bad write mask"},
      {"ps.1.1\nmov r0, c0.q\n", 2, "bad swizzle"},
      {"ps.1.1\nmov r0, c0_foo\n", 2, "unknown source modifier"},
      {"ps.1.1\nmov_foo r0, c0\n", 2, "unknown instruction modifier"},
      {"vs.1.0\nmov_sat oPos, v0\n", 2, "result modifier not allowed"},
      {"ps.1.4\ntexld r0, r1\n", 2, "source register not allowed"},  // dependent read before the phase
      {"ps.1.4\nphase\nphase\n", 3, "more than one phase"},
      {"ps.1.1\nmov r0, c0\ntex t0\n", 3, "texture instruction after an arithmetic instruction"},
      {"ps.1.1\n+mov r0.a, c0\n", 2, "co-issued instruction without a partner"},
      {"ps.1.1\nmov r0.rgb, c0\n+mov r0.b, c1\n", 3, "write the same components"},
      {"ps.1.1\nmov r0, v0_x2\n", 2, "source modifier not allowed"},
  };
  for (const Case& c : cases) {
    // A non-null dummy that is not dereferenced: the null check below passes only if the assembler
    // clears the output on failure.
    ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(c.text, static_cast<UINT>(std::strlen(c.text)), 0, nullptr, &code, &errors),
              D3DXERR_INVALIDDATA)
        << c.text;
    EXPECT_EQ(code, nullptr);
    // Fatal, unlike the checks around it, because the next line reads through this pointer.
    ASSERT_NE(errors, nullptr) << c.text;
    const std::string message = static_cast<const char*>(errors->GetBufferPointer());
    // rfind with position 0 can match only at the start, so the foo case must begin with "(3):
    // error: ", while the find below accepts its fragment anywhere.
    EXPECT_EQ(message.rfind("(" + std::to_string(c.line) + "): error: ", 0), 0u) << c.text << " -> " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << " -> " << message;
    errors->Release();
  }
  // The name the system's log line carries for such a failure.
  const char unknown[] = "ps.1.4\nfoo r0, r0\n";
  char name[2048];
  // With no output or error buffer the failure still comes back as the return value, which is
  // turned into the name of its constant.
  D3DXGetErrorStringA(D3DXAssembleShader(unknown, sizeof unknown - 1, 0, nullptr, nullptr, nullptr), name, sizeof name);
  EXPECT_STREQ(name, "D3DXERR_INVALIDDATA");
}

}  // namespace
