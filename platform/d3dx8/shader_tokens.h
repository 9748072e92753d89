// The binary shader token format of Direct3D 8 (as the driver interface documents it): a version token, then
// instructions (an opcode token followed by its destination and source parameter tokens), then the end token.
// The assembler writes this format and the interpreter decodes it, so the device sees ordinary shader code.
#pragma once

#include <cstdint>

namespace platform::d3dx::token {

constexpr std::uint32_t kEnd = 0x0000FFFFu;
constexpr std::uint32_t PixelVersion(unsigned major, unsigned minor) { return 0xFFFF0000u | (major << 8) | minor; }
constexpr std::uint32_t VertexVersion(unsigned major, unsigned minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr bool IsPixelVersion(std::uint32_t t) { return (t & 0xFFFF0000u) == 0xFFFF0000u; }
constexpr bool IsVertexVersion(std::uint32_t t) { return (t & 0xFFFF0000u) == 0xFFFE0000u; }
constexpr unsigned VersionMajor(std::uint32_t t) { return (t >> 8) & 0xFFu; }
constexpr unsigned VersionMinor(std::uint32_t t) { return t & 0xFFu; }

// Opcodes (bits 0-15 of an instruction token).
enum Opcode : std::uint16_t {
  kMov = 1,
  kAdd = 2,
  kSub = 3,
  kMad = 4,
  kMul = 5,
  kMin = 10,
  kMax = 11,
  kTexCoord = 64,  // texcrd in ps.1.4
  kTex = 66,       // tex in ps.1.0-1.3, texld in ps.1.4
  kCmp = 88,
  kPhase = 0xFFFD,
  kComment = 0xFFFE,
};
constexpr std::uint32_t kOpcodeMask = 0x0000FFFFu;
constexpr std::uint32_t kCoIssue = 0x40000000u;
constexpr std::uint32_t kCommentLengthShift = 16;
constexpr std::uint32_t kCommentLengthMask = 0x7FFF0000u;

// Parameter tokens: bit 31 set, register number in bits 0-10, register type in bits 28-30.
constexpr std::uint32_t kParamBit = 0x80000000u;
constexpr std::uint32_t kRegNumMask = 0x000007FFu;
constexpr std::uint32_t kRegTypeShift = 28;
constexpr std::uint32_t kRegTypeMask = 0x70000000u;
enum RegType : std::uint8_t {
  kTemp = 0,       // r
  kInput = 1,      // v
  kConst = 2,      // c
  kTexture = 3,    // t (pixel shaders)
  kRastOut = 4,    // oPos, oFog, oPts
  kAttrOut = 5,    // oD0, oD1
  kTexCrdOut = 6,  // oT0-oT7
};
enum RastOut : std::uint8_t { kPosition = 0, kFog = 1, kPointSize = 2 };

// Destination: write mask bits 16-19 (x, y, z, w), result modifier bits 20-23, shift bits 24-27.
constexpr std::uint32_t kWriteMaskShift = 16;
constexpr std::uint32_t kWriteMaskAll = 0x000F0000u;
constexpr std::uint32_t kSaturate = 0x00100000u;
constexpr std::uint32_t kResultModMask = 0x00F00000u;
constexpr std::uint32_t kShiftShift = 24;
constexpr std::uint32_t kShiftMask = 0x0F000000u;

// Source: swizzle bits 16-23 (two bits per output component), modifier bits 24-27.
constexpr std::uint32_t kSwizzleShift = 16;
constexpr std::uint32_t kSwizzleMask = 0x00FF0000u;
constexpr std::uint32_t kSwizzleIdentity = 0x00E40000u;
constexpr std::uint32_t kSrcModShift = 24;
constexpr std::uint32_t kSrcModMask = 0x0F000000u;
enum SrcMod : std::uint8_t {
  kModNone = 0,
  kModNeg = 1,
  kModBias = 2,
  kModBiasNeg = 3,
  kModSign = 4,  // _bx2
  kModSignNeg = 5,
  kModComplement = 6,  // 1-x
  kModX2 = 7,
  kModX2Neg = 8,
};

}  // namespace platform::d3dx::token
