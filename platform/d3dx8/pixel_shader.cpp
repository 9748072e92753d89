// The span interpreter of pixel programs.
#include <cstring>

#include "platform/d3dx8/shader_program.h"
#include "platform/d3dx8/shader_tokens.h"

namespace platform::d3dx {
namespace {

// Clamps with NaN going to lo, so no later conversion sees a NaN.
inline float Clamp(float x, float lo, float hi) { return x > lo ? (x < hi ? x : hi) : lo; }

inline std::uint32_t ToByte(float x) { return static_cast<std::uint32_t>(Clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

struct PixelShaderRunner::Registers {
  alignas(64) float temp[6][4][kPixelSpan];
  alignas(64) float texture[kTextureStages][4][kPixelSpan];  // t registers of ps.1.0-1.3
  alignas(64) float constant[kPixelConstants][4][kPixelSpan];
  alignas(64) float zeros[kPixelSpan];
  alignas(64) float ones[kPixelSpan];
  alignas(64) float scratch[3][4][kPixelSpan];
  alignas(64) float result[2][4][kPixelSpan];
  const PixelSpanInput* input = nullptr;
};

PixelShaderRunner::PixelShaderRunner(const ShaderProgram& program, const float (*constants)[4])
    : program_(program), regs_(std::make_unique<Registers>()) {
  Registers& r = *regs_;
  std::memset(r.temp, 0, sizeof r.temp);
  std::memset(r.texture, 0, sizeof r.texture);
  for (int i = 0; i < kPixelSpan; ++i) {
    r.zeros[i] = 0.0f;
    r.ones[i] = 1.0f;
  }
  for (int k = 0; k < kPixelConstants; ++k)
    for (int c = 0; c < 4; ++c) {
      const float v = constants ? Clamp(constants[k][c], -1.0f, 1.0f) : 0.0f;
      for (int i = 0; i < kPixelSpan; ++i) r.constant[k][c][i] = v;
    }
}

PixelShaderRunner::~PixelShaderRunner() = default;

float* PixelShaderRunner::Reg(std::uint8_t type, std::uint8_t index) {
  // Decoding has checked the register files and ranges of the version.
  return type == token::kTemp ? &regs_->temp[index][0][0] : &regs_->texture[index][0][0];
}

// Component c of a source operand after swizzle and modifier, as a pointer to count floats.
const float* PixelShaderRunner::Source(const SrcOperand& s, int c, int count, float* scratch) {
  Registers& r = *regs_;
  const int comp = s.swizzle[c];
  const float* base = nullptr;
  switch (s.type) {
    case token::kTemp: base = r.temp[s.index][comp]; break;
    case token::kConst: base = r.constant[s.index][comp]; break;
    case token::kInput:
      base = r.input->color[s.index][comp];
      if (!base) base = s.index == 0 ? r.ones : r.zeros;
      break;
    default:  // texture: the sampled colour before ps.1.4, the coordinates from ps.1.4 on
      if (program_.minor >= 4) {
        base = r.input->texcoord[s.index][comp];
        if (!base) base = comp == 3 ? r.ones : r.zeros;
      } else {
        base = r.texture[s.index][comp];
      }
      break;
  }
  float* out = scratch;
  switch (s.modifier) {
    case token::kModNone: return base;
    case token::kModNeg: for (int i = 0; i < count; ++i) out[i] = -base[i]; break;
    case token::kModBias: for (int i = 0; i < count; ++i) out[i] = base[i] - 0.5f; break;
    case token::kModBiasNeg: for (int i = 0; i < count; ++i) out[i] = 0.5f - base[i]; break;
    case token::kModSign: for (int i = 0; i < count; ++i) out[i] = 2.0f * base[i] - 1.0f; break;
    case token::kModSignNeg: for (int i = 0; i < count; ++i) out[i] = 1.0f - 2.0f * base[i]; break;
    case token::kModComplement: for (int i = 0; i < count; ++i) out[i] = 1.0f - base[i]; break;
    case token::kModX2: for (int i = 0; i < count; ++i) out[i] = 2.0f * base[i]; break;
    default: for (int i = 0; i < count; ++i) out[i] = -2.0f * base[i]; break;  // kModX2Neg
  }
  return out;
}

void PixelShaderRunner::Execute(const PixelSpanInput& input, ShaderSampler& sampler) {
  Registers& r = *regs_;
  r.input = &input;
  const int n = input.count < 0 ? 0 : (input.count > kPixelSpan ? kPixelSpan : input.count);
  const auto& list = program_.instructions;
  const float range = program_.range;
  for (std::size_t k = 0; k < list.size();) {
    if (list[k].opcode == token::kPhase) {
      ++k;
      continue;
    }
    // An instruction and the one co-issued with it read all their sources before either writes.
    const std::size_t group = (k + 1 < list.size() && list[k + 1].coissue) ? 2 : 1;
    for (std::size_t g = 0; g < group; ++g) {
      const ShaderInstruction& ins = list[k + g];
      float (*res)[kPixelSpan] = r.result[g];
      const std::uint8_t mask = ins.dst.mask;
      if (ins.opcode == token::kTex) {
        const float* coord[4];
        const int stage = ins.dst.index;
        if (ins.srcCount == 0) {  // ps.1.0-1.3: stage n at coordinate set n
          for (int c = 0; c < 4; ++c) {
            coord[c] = input.texcoord[stage][c];
            if (!coord[c]) coord[c] = c == 3 ? r.ones : r.zeros;
          }
        } else {  // ps.1.4: stage of the destination register, coordinates from the source (maybe dependent)
          for (int c = 0; c < 4; ++c) coord[c] = Source(ins.src[0], c, n, r.scratch[0][c]);
        }
        float* const out[4] = {res[0], res[1], res[2], res[3]};
        sampler.Sample(stage, n, coord, out);
      } else {
        for (int c = 0; c < 4; ++c) {
          if (!(mask & (1 << c))) continue;
          float* o = res[c];
          const float* a = Source(ins.src[0], c, n, r.scratch[0][c]);
          const float* b = ins.srcCount > 1 ? Source(ins.src[1], c, n, r.scratch[1][c]) : nullptr;
          const float* d = ins.srcCount > 2 ? Source(ins.src[2], c, n, r.scratch[2][c]) : nullptr;
          switch (ins.opcode) {
            case token::kMov:
            case token::kTexCoord: for (int i = 0; i < n; ++i) o[i] = a[i]; break;
            case token::kAdd: for (int i = 0; i < n; ++i) o[i] = a[i] + b[i]; break;
            case token::kSub: for (int i = 0; i < n; ++i) o[i] = a[i] - b[i]; break;
            case token::kMul: for (int i = 0; i < n; ++i) o[i] = a[i] * b[i]; break;
            case token::kMad: for (int i = 0; i < n; ++i) o[i] = a[i] * b[i] + d[i]; break;
            case token::kCmp: for (int i = 0; i < n; ++i) o[i] = a[i] >= 0.0f ? b[i] : d[i]; break;
            default: break;  // decoding admits nothing else in a pixel program
          }
        }
      }
      // Result modifiers, then the register range of the version.
      const float scale = ins.dst.shift >= 0 ? static_cast<float>(1 << ins.dst.shift)
                                             : 1.0f / static_cast<float>(1 << -ins.dst.shift);
      const float lo = ins.dst.saturate ? 0.0f : -range, hi = ins.dst.saturate ? 1.0f : range;
      for (int c = 0; c < 4; ++c) {
        if (!(mask & (1 << c))) continue;
        float* o = res[c];
        if (ins.dst.shift != 0)
          for (int i = 0; i < n; ++i) o[i] *= scale;
        for (int i = 0; i < n; ++i) o[i] = Clamp(o[i], lo, hi);
      }
    }
    for (std::size_t g = 0; g < group; ++g) {
      const ShaderInstruction& ins = list[k + g];
      float* dst = Reg(ins.dst.type, ins.dst.index);
      for (int c = 0; c < 4; ++c)
        if (ins.dst.mask & (1 << c)) std::memcpy(dst + c * kPixelSpan, r.result[g][c], sizeof(float) * n);
    }
    k += group;
  }
  r.input = nullptr;
}

void PixelShaderRunner::RunFloat(const PixelSpanInput& input, ShaderSampler& sampler, float* const rgba[4]) {
  Execute(input, sampler);
  const int n = input.count < 0 ? 0 : (input.count > kPixelSpan ? kPixelSpan : input.count);
  for (int c = 0; c < 4; ++c) std::memcpy(rgba[c], regs_->temp[0][c], sizeof(float) * n);
}

void PixelShaderRunner::Run(const PixelSpanInput& input, ShaderSampler& sampler, std::uint32_t* argb) {
  Execute(input, sampler);
  const int n = input.count < 0 ? 0 : (input.count > kPixelSpan ? kPixelSpan : input.count);
  const float (*r0)[kPixelSpan] = regs_->temp[0];
  for (int i = 0; i < n; ++i)
    argb[i] = ToByte(r0[3][i]) << 24 | ToByte(r0[0][i]) << 16 | ToByte(r0[1][i]) << 8 | ToByte(r0[2][i]);
}

}  // namespace platform::d3dx
