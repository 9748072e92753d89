// The span interpreter of pixel programs.
#include <cstring>

#include "platform/d3dx8/pixel_math.h"
#include "platform/d3dx8/shader_program.h"
#include "platform/d3dx8/shader_tokens.h"

namespace platform::d3dx {
namespace {

// The span loops are built twice, for AVX2 and for the baseline, and the processor picks one at load time:
// they use no fused multiply-add, so every lane width gives the same floats. Not under ThreadSanitizer: the
// load-time pick runs before its runtime is ready.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ORVANE_SPAN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVANE_SPAN_CLONES
#endif

// Scales and clamps a span in place.
[[gnu::noinline]] ORVANE_SPAN_CLONES void PostSpan(float* o, int n, Post p) {
  for (int i = 0; i < n; ++i) o[i] = Clamp(o[i] * p.scale, p.lo, p.hi);
}

template <class F>
inline void Loop(int n, float* __restrict o, Post p, F f) {
  for (int i = 0; i < n; ++i) o[i] = Clamp(f(i) * p.scale, p.lo, p.hi);
}

// One arithmetic instruction on one component across the span, result modifiers included. The output never
// aliases a source, and every source is read unconditionally, so the loops vectorise. Kept out of line so that
// the bounds stay run-time values (with constant bounds the compiler turns the selects into branches).
[[gnu::noinline]] ORVANE_SPAN_CLONES void Compute(std::uint16_t opcode, int n, float* __restrict o, const float* __restrict a,
                               const float* __restrict b, const float* __restrict d, Post p) {
  switch (opcode) {
    case token::kMov:
    case token::kTexCoord: Loop(n, o, p, [=](int i) { return a[i]; }); break;
    case token::kAdd: Loop(n, o, p, [=](int i) { return a[i] + b[i]; }); break;
    case token::kSub: Loop(n, o, p, [=](int i) { return a[i] - b[i]; }); break;
    case token::kMul: Loop(n, o, p, [=](int i) { return a[i] * b[i]; }); break;
    case token::kMad: Loop(n, o, p, [=](int i) { return a[i] * b[i] + d[i]; }); break;
    case token::kCmp:
      Loop(n, o, p, [=](int i) {
        const float yes = b[i], no = d[i];
        return a[i] >= 0.0f ? yes : no;
      });
      break;
    default: break;  // decoding admits nothing else in a pixel program
  }
}

// A plain copy of a span (a vector loop: a call or a string move costs more than the copy at this size).
[[gnu::noinline]] ORVANE_SPAN_CLONES void CopySpan(const float* __restrict from, int n, float* __restrict to) {
  for (int i = 0; i < n; ++i) to[i] = from[i];
}

// A source modifier over a span.
[[gnu::noinline]] ORVANE_SPAN_CLONES void ModifySpan(std::uint8_t modifier, const float* __restrict base, int count,
                                                     float* __restrict out) {
  switch (modifier) {
    case token::kModNeg: for (int i = 0; i < count; ++i) out[i] = -base[i]; break;
    case token::kModBias: for (int i = 0; i < count; ++i) out[i] = base[i] - 0.5f; break;
    case token::kModBiasNeg: for (int i = 0; i < count; ++i) out[i] = 0.5f - base[i]; break;
    case token::kModSign: for (int i = 0; i < count; ++i) out[i] = 2.0f * base[i] - 1.0f; break;
    case token::kModSignNeg: for (int i = 0; i < count; ++i) out[i] = 1.0f - 2.0f * base[i]; break;
    case token::kModComplement: for (int i = 0; i < count; ++i) out[i] = 1.0f - base[i]; break;
    case token::kModX2: for (int i = 0; i < count; ++i) out[i] = 2.0f * base[i]; break;
    default: for (int i = 0; i < count; ++i) out[i] = -2.0f * base[i]; break;  // kModX2Neg
  }
}

// Whether an instruction reads the register it writes (then its result must not be written in place).
bool ReadsOwnDestination(const ShaderInstruction& ins) {
  for (int i = 0; i < ins.srcCount; ++i)
    if (ins.src[i].type == ins.dst.type && ins.src[i].index == ins.dst.index) return true;
  return false;
}

}  // namespace

std::uint64_t PixelProgramInputs(const ShaderProgram& program) {
  std::uint64_t inputs = 0;
  auto component = [&](int set, int c) { inputs |= std::uint64_t{1} << (4 * set + c); };
  for (const ShaderInstruction& ins : program.instructions) {
    if (ins.opcode == token::kTex && ins.srcCount == 0) {  // tex tN before ps.1.4: u and v of set N
      component(ins.dst.index, 0);
      component(ins.dst.index, 1);
    }
    for (int i = 0; i < ins.srcCount; ++i) {
      const SrcOperand& s = ins.src[i];
      if (s.type == token::kInput) inputs |= std::uint64_t{1} << (32 + s.index);
      if (s.type != token::kTexture || program.minor < 4) continue;  // coordinates from ps.1.4 on
      // A sample reads the first two coordinates; an arithmetic instruction the components it writes.
      for (int c = 0; c < 4; ++c)
        if (ins.opcode == token::kTex ? c < 2 : (ins.dst.mask & (1 << c)) != 0) component(s.index, s.swizzle[c]);
    }
  }
  return inputs;
}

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
  if (s.modifier == token::kModNone) return base;
  ModifySpan(s.modifier, base, count, scratch);
  return scratch;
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
      const std::uint8_t mask = ins.dst.mask;
      const float lo = ins.dst.saturate ? 0.0f : -range, hi = ins.dst.saturate ? 1.0f : range;
      const Post post{ins.dst.shift >= 0 ? static_cast<float>(1 << ins.dst.shift)
                                         : 1.0f / static_cast<float>(1 << -ins.dst.shift),
                      lo, hi};
      // A lone instruction that does not read its own destination writes straight into it.
      const bool inPlace = group == 1 && !ReadsOwnDestination(ins) && (ins.opcode != token::kTex || mask == 0xF);
      float* const dst = Reg(ins.dst.type, ins.dst.index);
      float* target[4];
      for (int c = 0; c < 4; ++c) target[c] = inPlace ? dst + c * kPixelSpan : r.result[g][c];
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
        sampler.Sample(stage, n, coord, target);
        // Samples lie in 0..1 (the sampler's contract), where a result scale of 1 and a clamp no narrower
        // than 0..1 change nothing.
        const bool identity = post.scale == 1.0f && post.lo <= 0.0f && post.hi >= 1.0f;
        for (int c = 0; c < 4 && !identity; ++c)
          if (mask & (1 << c)) PostSpan(target[c], n, post);
      } else {
        for (int c = 0; c < 4; ++c) {
          if (!(mask & (1 << c))) continue;
          const float* a = Source(ins.src[0], c, n, r.scratch[0][c]);
          const float* b = ins.srcCount > 1 ? Source(ins.src[1], c, n, r.scratch[1][c]) : nullptr;
          const float* d = ins.srcCount > 2 ? Source(ins.src[2], c, n, r.scratch[2][c]) : nullptr;
          Compute(ins.opcode, n, target[c], a, b, d, post);
        }
      }
      if (inPlace) continue;
      if (group == 2 && g == 0) continue;  // the pair commits together below
      for (std::size_t w = 0; w <= g; ++w) {
        const ShaderInstruction& done = list[k + w];
        float* out = Reg(done.dst.type, done.dst.index);
        for (int c = 0; c < 4; ++c)
          if (done.dst.mask & (1 << c)) CopySpan(r.result[w][c], n, out + c * kPixelSpan);
      }
    }
    k += group;
  }
  r.input = nullptr;
}

void PixelShaderRunner::RunFloat(const PixelSpanInput& input, ShaderSampler& sampler, float* const rgba[4]) {
  Execute(input, sampler);
  const int n = input.count < 0 ? 0 : (input.count > kPixelSpan ? kPixelSpan : input.count);
  for (int c = 0; c < 4; ++c) CopySpan(regs_->temp[0][c], n, rgba[c]);
}

void PixelShaderRunner::Run(const PixelSpanInput& input, ShaderSampler& sampler, std::uint32_t* argb) {
  Execute(input, sampler);
  const int n = input.count < 0 ? 0 : (input.count > kPixelSpan ? kPixelSpan : input.count);
  const float (*r0)[kPixelSpan] = regs_->temp[0];
  // Per component first (vectorises), then packed.
  alignas(64) float unit[kPixelSpan];
  alignas(64) std::int32_t bytes[4][kPixelSpan];
  for (int c = 0; c < 4; ++c) {
    std::memcpy(unit, r0[c], sizeof(float) * n);
    PostSpan(unit, n, Post{1.0f, 0.0f, 1.0f});
    for (int i = 0; i < n; ++i) bytes[c][i] = static_cast<std::int32_t>(unit[i] * 255.0f + 0.5f);
  }
  for (int i = 0; i < n; ++i)
    argb[i] = static_cast<std::uint32_t>(bytes[3][i]) << 24 | static_cast<std::uint32_t>(bytes[0][i]) << 16 |
              static_cast<std::uint32_t>(bytes[1][i]) << 8 | static_cast<std::uint32_t>(bytes[2][i]);
}

}  // namespace platform::d3dx
