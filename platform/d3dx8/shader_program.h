// Shader programs decoded from their token code, and the interpreter that runs them.
//
// Decoding checks everything the interpreter later relies on (opcodes allowed by the version, operand counts,
// register files and ranges, texture/arithmetic order, phases, co-issue pairs), so running never indexes out of
// range. The pixel interpreter works on spans: each instruction runs across every pixel of the span before the
// next one starts (registers are structure-of-arrays), so the cost of interpreting is paid per span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::d3dx {

struct SrcOperand {
  std::uint8_t type = 0;        // token::RegType
  std::uint8_t index = 0;
  std::uint8_t swizzle[4] = {0, 1, 2, 3};
  std::uint8_t modifier = 0;    // token::SrcMod
};

struct DstOperand {
  std::uint8_t type = 0;
  std::uint8_t index = 0;
  std::uint8_t mask = 0xF;      // bit 0 = x/r ... bit 3 = w/a
  bool saturate = false;
  std::int8_t shift = 0;        // result scale 2^shift (-1 .. 2)
};

struct ShaderInstruction {
  std::uint16_t opcode = 0;     // token::Opcode
  bool coissue = false;         // runs together with the instruction before it
  bool hasDst = false;
  std::uint8_t srcCount = 0;
  DstOperand dst;
  SrcOperand src[3];
  std::uint16_t sourceIndex = 0;  // position among the program's instructions (phase markers counted)
};

struct ShaderProgram {
  std::uint32_t version = 0;    // the version token
  bool pixel = false;
  unsigned major = 0, minor = 0;
  std::vector<ShaderInstruction> instructions;  // phase markers included
  std::size_t tokenCount = 0;   // tokens including the version and end tokens
  float range = 0.0f;           // pixel shaders: register values stay within [-range, range]
};

struct ShaderDecodeError {
  std::size_t instruction = 0;  // index of the offending instruction (0-based, in text order)
  std::string text;
};

// Decodes and validates token code of at most maxTokens tokens (the code ends at the end token). Returns null
// and fills error (when given) when the code is malformed or uses something the version does not allow.
std::unique_ptr<ShaderProgram> DecodeShader(const std::uint32_t* tokens, std::size_t maxTokens,
                                            ShaderDecodeError* error = nullptr);

// Pixel shaders ---------------------------------------------------------------------------------------------

constexpr int kPixelSpan = 128;       // pixels per interpreter run
constexpr int kPixelConstants = 8;    // c0-c7
constexpr int kTextureStages = 8;

// What the rasteriser provides for one span of pixels. Every pointer names `count` floats; a null texture
// coordinate component reads 0 (w reads 1), a null colour component reads 1 for v0 (diffuse) and 0 for v1.
struct PixelSpanInput {
  int count = 0;                                   // 1 .. kPixelSpan
  const float* texcoord[kTextureStages][4] = {};   // set, component (u, v, w, q)
  const float* color[2][4] = {};                   // v0, v1 as r, g, b, a in 0..1
};

// Samples a texture stage with the device's sampler states (address modes, filters). Coordinates are normalised
// texture coordinates; results are r, g, b, a in 0..1. A stage with no texture gives opaque white.
class ShaderSampler {
 public:
  virtual ~ShaderSampler() = default;
  virtual void Sample(int stage, int count, const float* const coord[4], float* const rgba[4]) = 0;
};

// The inputs a pixel program reads: bit 4·n + c (c = 0..3 for u, v, w, q) a component of texture-coordinate
// set n, bit 32 the diffuse colour (v0), bit 33 the specular colour (v1). Inputs it does not read need not be
// provided.
std::uint64_t PixelProgramInputs(const ShaderProgram& program);

// Runs one pixel program with one set of constants. Build it once per draw; it is not thread-safe (it owns the
// register file), use one per thread.
class PixelShaderRunner {
 public:
  // constants: kPixelConstants rows of r, g, b, a (pixel shader constants are clamped to [-1, 1]).
  PixelShaderRunner(const ShaderProgram& program, const float (*constants)[4]);
  ~PixelShaderRunner();
  PixelShaderRunner(const PixelShaderRunner&) = delete;
  PixelShaderRunner& operator=(const PixelShaderRunner&) = delete;

  // Runs the program over the span and writes the colour (r0, clamped to 0..1) as A8R8G8B8.
  void Run(const PixelSpanInput& input, ShaderSampler& sampler, std::uint32_t* argb);
  // The same, leaving the colour as floats: rgba[c] receives count values of component c.
  void RunFloat(const PixelSpanInput& input, ShaderSampler& sampler, float* const rgba[4]);

 private:
  struct Registers;
  const float* Source(const SrcOperand& s, int c, int count, float* scratch);
  float* Reg(std::uint8_t type, std::uint8_t index);
  void Execute(const PixelSpanInput& input, ShaderSampler& sampler);

  const ShaderProgram& program_;
  std::unique_ptr<Registers> regs_;
};

// Vertex shaders --------------------------------------------------------------------------------------------

constexpr int kVertexInputs = 16;     // v0-v15
constexpr int kVertexConstants = 96;  // c0-c95
constexpr int kVertexTemps = 12;      // r0-r11

struct VertexShaderOutput {
  float position[4] = {0, 0, 0, 1};
  float color[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}};  // oD0, oD1
  float texcoord[8][4] = {};                         // oT0-oT7
  float fog = 0.0f;
  float pointSize = 1.0f;
  std::uint8_t texcoordWritten = 0;                  // bit n: oTn written
};

// Runs a vertex program for one vertex. inputs: kVertexInputs registers as the declaration filled them;
// constants: kVertexConstants registers.
void RunVertexShader(const ShaderProgram& program, const float (*inputs)[4], const float (*constants)[4],
                     VertexShaderOutput* out);

}  // namespace platform::d3dx

namespace platform::d3d8 {
struct ShaderInterpreter;
}

namespace platform::d3dx {

// The software device's shader hook functions backed by this interpreter.
d3d8::ShaderInterpreter MakeShaderInterpreter();
// Installs this interpreter as the software device's shader interpreter (replacing any other).
// D3DXAssembleShader calls it once on first use.
void InstallShaderInterpreter();

}  // namespace platform::d3dx
