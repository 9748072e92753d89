// The vertex program interpreter: one vertex at a time (a draw has few vertices).
#include <cstring>

#include "platform/d3dx8/shader_program.h"
#include "platform/d3dx8/shader_tokens.h"

namespace platform::d3dx {

// Registers go through local arrays and results straight into out, which is not cleared first: a
// component the program never writes keeps what the caller put there, such as the defaults of
// VertexShaderOutput.
void RunVertexShader(const ShaderProgram& program, const float (*inputs)[4], const float (*constants)[4],
                     VertexShaderOutput* out) {
  // Cleared for each vertex, so no temporary carries over from the previous one.
  float temp[kVertexTemps][4] = {};
  static const float kZero[4] = {0, 0, 0, 0};
  auto source = [&](const SrcOperand& s, float v[4]) {
    const float* base = kZero;
    // Decoding has checked the register files and ranges of the version.
    switch (s.type) {
      case token::kTemp: base = temp[s.index]; break;
      case token::kInput: base = inputs ? inputs[s.index] : kZero; break;
      case token::kConst: base = constants ? constants[s.index] : kZero; break;
      default: break;
    }
    // Each output component picks its own source component before negation: swizzle {3, 3, 3, 3}
    // on (1, 2, 3, 4) with kModNeg gives -4 four times.
    for (int c = 0; c < 4; ++c) v[c] = s.modifier == token::kModNeg ? -base[s.swizzle[c]] : base[s.swizzle[c]];
  };
  auto destination = [&](const DstOperand& d) -> float* {
    switch (d.type) {
      case token::kTemp: return temp[d.index];
      case token::kAttrOut: return out->color[d.index];
      // The bit is set even for a partial write mask; writing oT2 adds 4.
      case token::kTexCrdOut: out->texcoordWritten |= static_cast<std::uint8_t>(1u << d.index); return out->texcoord[d.index];
      default: return nullptr;
    }
  };
  for (const ShaderInstruction& ins : program.instructions) {
    // Results collect in r before any register changes, so an instruction may read the register it
    // writes, even swizzled.
    float a[4], b[4] = {}, r[4];
    source(ins.src[0], a);
    if (ins.srcCount > 1) source(ins.src[1], b);
    for (int c = 0; c < 4; ++c) {
      switch (ins.opcode) {
        case token::kAdd: r[c] = a[c] + b[c]; break;
        case token::kMin: r[c] = a[c] < b[c] ? a[c] : b[c]; break;
        case token::kMax: r[c] = a[c] >= b[c] ? a[c] : b[c]; break;
        default: r[c] = a[c]; break;  // mov
      }
    }
    const DstOperand& d = ins.dst;
    // Fog and point size are single floats, so they take only the x result, and only when the mask
    // includes x.
    if (d.type == token::kRastOut) {
      if (d.index == token::kPosition) {
        for (int c = 0; c < 4; ++c)
          if (d.mask & (1 << c)) out->position[c] = r[c];
      } else if (d.mask & 1) {
        (d.index == token::kFog ? out->fog : out->pointSize) = r[0];
      }
      continue;
    }
    float* dst = destination(d);
    if (!dst) continue;
    for (int c = 0; c < 4; ++c)
      if (d.mask & (1 << c)) dst[c] = r[c];
  }
}

}  // namespace platform::d3dx
