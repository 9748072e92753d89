// Pixel programs decoded into span operations (the rules are in pixel_program.h).
#include "platform/d3dx8/pixel_program.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d8/tap_sum.h"
#include "platform/d3dx8/pixel_math.h"
#include "platform/d3dx8/shader_tokens.h"

namespace platform::d3dx {
namespace {

static_assert(d3d8::kPixelProgramSpan == kPixelSpan);
constexpr int kSpan = kPixelSpan;

// The loops are built for AVX2 and for the baseline, the processor picks one at load time; neither uses a fused
// multiply-add, so both give the same floats. Not under ThreadSanitizer: the load-time pick runs before its
// runtime is ready.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ORVANE_PROGRAM_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVANE_PROGRAM_CLONES
#endif

// A source modifier as x·mul + add (see pixel_program.h).
struct Affine {
  float mul = 1.0f, add = -0.0f;
  bool Identity() const {
    return mul == 1.0f && add == 0.0f && std::signbit(add);
  }
};

Affine ModifierAffine(std::uint8_t modifier) {
  switch (modifier) {
    case token::kModNeg: return {-1.0f, -0.0f};
    case token::kModBias: return {1.0f, -0.5f};
    case token::kModBiasNeg: return {-1.0f, 0.5f};
    case token::kModSign: return {2.0f, -1.0f};
    case token::kModSignNeg: return {-2.0f, 1.0f};
    case token::kModComplement: return {-1.0f, 1.0f};
    case token::kModX2: return {2.0f, -0.0f};
    case token::kModX2Neg: return {-2.0f, -0.0f};
    default: return {};
  }
}

inline float Apply(float x, float mul, float add) { return x * mul + add; }

// One instruction's operation on modified sources (mov and texcrd take the first).
inline float Operate(std::uint16_t opcode, float a, float b, float d) {
  switch (opcode) {
    case token::kAdd: return a + b;
    case token::kSub: return a - b;
    case token::kMul: return a * b;
    case token::kMad: return a * b + d;
    case token::kCmp: return a >= 0.0f ? b : d;
    default: return a;
  }
}

using F32x8 = float __attribute__((vector_size(32)));
using I32x8 = std::int32_t __attribute__((vector_size(32)));

// o[i] = clamp(op(m_a(a[i]), m_b(b[i]), m_d(d[i]))·scale, lo, hi), eight lanes at a time (GCC vector types, so
// the selects stay selects) and the same arithmetic one at a time for the tail.
template <std::uint16_t kOp>
[[gnu::always_inline]] inline void Lanes(int n, float* __restrict o, const float* __restrict a, Affine ma,
                                         const float* __restrict b, Affine mb, const float* __restrict d, Affine md,
                                         Post p) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    F32x8 x, y, z;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    std::memcpy(&z, d + i, sizeof z);
    x = x * ma.mul + ma.add;
    y = y * mb.mul + mb.add;
    z = z * md.mul + md.add;
    F32x8 r;
    if constexpr (kOp == token::kAdd) r = x + y;
    else if constexpr (kOp == token::kSub) r = x - y;
    else if constexpr (kOp == token::kMul) r = x * y;
    else if constexpr (kOp == token::kMad) r = x * y + z;
    else if constexpr (kOp == token::kCmp) r = x >= 0.0f ? y : z;
    else r = x;
    r *= p.scale;
    r = r > p.lo ? r : F32x8{} + p.lo;  // NaN goes to lo
    r = r < p.hi ? r : F32x8{} + p.hi;
    std::memcpy(o + i, &r, sizeof r);
  }
  for (; i < n; ++i)
    o[i] = Clamp(Operate(kOp, Apply(a[i], ma.mul, ma.add), Apply(b[i], mb.mul, mb.add), Apply(d[i], md.mul, md.add)) *
                     p.scale,
                 p.lo, p.hi);
}

// One arithmetic operation over the span: sources modified, operated on, scaled and clamped. The output never
// aliases a source; unused sources are the first one.
[[gnu::noinline]] ORVANE_PROGRAM_CLONES void Arithmetic(std::uint16_t opcode, int n, float* __restrict o,
                                                       const float* __restrict a, Affine ma, const float* __restrict b,
                                                       Affine mb, const float* __restrict d, Affine md, Post p) {
  switch (opcode) {
    case token::kAdd: return Lanes<token::kAdd>(n, o, a, ma, b, mb, d, md, p);
    case token::kSub: return Lanes<token::kSub>(n, o, a, ma, b, mb, d, md, p);
    case token::kMul: return Lanes<token::kMul>(n, o, a, ma, b, mb, d, md, p);
    case token::kMad: return Lanes<token::kMad>(n, o, a, ma, b, mb, d, md, p);
    case token::kCmp: return Lanes<token::kCmp>(n, o, a, ma, b, mb, d, md, p);
    default: return Lanes<token::kMov>(n, o, a, ma, b, mb, d, md, p);
  }
}

// c / 255 rounded to float, as c·2^-8 + c·(1 / 65280) with each step rounded to float: the same value for every
// byte c (checked below at compile time), with multiplications only.
constexpr float UnitOf(float c) { return c * (1.0f / 256.0f) + c * (1.0f / 65280.0f); }
constexpr bool UnitIsExact() {
  for (int c = 0; c < 256; ++c)
    if (UnitOf(static_cast<float>(c)) != static_cast<float>(static_cast<double>(c) / 255.0)) return false;
  return true;
}
static_assert(UnitIsExact());

// One channel of n texels as floats c / 255.
[[gnu::noinline]] ORVANE_PROGRAM_CLONES void UnitChannel(const std::uint32_t* __restrict texels, int shift, int n,
                                                        float* __restrict out) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    I32x8 t;
    std::memcpy(&t, texels + i, sizeof t);
    const F32x8 c = __builtin_convertvector((t >> shift) & 0xFF, F32x8);
    const F32x8 v = c * (1.0f / 256.0f) + c * (1.0f / 65280.0f);
    std::memcpy(out + i, &v, sizeof v);
  }
  for (; i < n; ++i) out[i] = UnitOf(static_cast<float>((texels[i] >> shift) & 0xFFu));
}

// out[i] |= round(clamp(c[i], 0, 1)·255) << shift (NaN reads 0), as the device packs a program's colour.
[[gnu::noinline]] ORVANE_PROGRAM_CLONES void PackUnit(const float* __restrict c, int shift, int n,
                                                     std::uint32_t* __restrict out) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    F32x8 v;
    std::memcpy(&v, c + i, sizeof v);
    v = v > 0.0f ? v : F32x8{};
    v = v < 1.0f ? v : F32x8{} + 1.0f;
    const I32x8 r = __builtin_convertvector(v * 255.0f + 0.5f, I32x8) << shift;
    I32x8 o;
    std::memcpy(&o, out + i, sizeof o);
    o |= r;
    std::memcpy(out + i, &o, sizeof o);
  }
  for (; i < n; ++i) {
    float v = c[i] > 0.0f ? c[i] : 0.0f;
    v = v < 1.0f ? v : 1.0f;
    out[i] |= static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 255.0f + 0.5f)) << shift;
  }
}

// out[i] |= channel `from` of the texel, moved to `to`.
[[gnu::noinline]] ORVANE_PROGRAM_CLONES void PackByte(const std::uint32_t* __restrict texels, int from, int to, int n,
                                                     std::uint32_t* __restrict out) {
  for (int i = 0; i < n; ++i) out[i] |= ((texels[i] >> from) & 0xFFu) << to;
}

// out[i] |= the texel's channels where they already are.
[[gnu::noinline]] ORVANE_PROGRAM_CLONES void PackMasked(const std::uint32_t* __restrict texels, std::uint32_t mask,
                                                       int n, std::uint32_t* __restrict out) {
  for (int i = 0; i < n; ++i) out[i] |= texels[i] & mask;
}

std::uint32_t PackConstant(float c) {
  float v = c > 0.0f ? c : 0.0f;
  v = v < 1.0f ? v : 1.0f;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 255.0f + 0.5f));
}

constexpr int kChannelShift[4] = {16, 8, 0, 24};  // r, g, b, a within A8R8G8B8

// Inputs: texture-coordinate set s, component c is 4·s + c; diffuse component c is 32 + c, specular 36 + c.
constexpr int kInputs = 40;

// Where an operand's floats come from.
struct Ref {
  enum Kind : std::uint8_t { kInput, kConst, kSlot } kind = kConst;
  int index = 0;
};

struct Op {
  enum Kind : std::uint8_t { kArithmetic, kSample, kUnit } kind = kArithmetic;
  std::uint16_t opcode = 0;
  Post post{1.0f, 0.0f, 1.0f};
  int dst = 0;       // slot (arithmetic, unit) or texel buffer (sample)
  Ref src[3];        // arithmetic: its sources; sample: u, v
  Affine mod[3];
  int stage = 0;     // sample
  int texels = 0;    // unit: the texel buffer
  int shift = 0;     // unit: the channel
};

// What a register component holds while decoding.
struct Value {
  enum Kind : std::uint8_t { kConst, kInput, kSlot, kTexel } kind = kConst;
  bool unit = true;     // known to lie within [0, 1]
  float constant = 0.0f;
  int index = 0;        // input, slot or texel buffer
  int shift = 0;        // texel channel
};

Value Constant(float c) {
  Value v;
  v.constant = c;
  v.unit = c >= 0.0f && c <= 1.0f;
  return v;
}

class SpanProgram final : public d3d8::DecodedPixelProgram {
 public:
  std::uint64_t Inputs() const override { return inputs_; }
  const std::uint32_t* Run(const d3d8::PixelProgramSpan& span, d3d8::TexelSource& source,
                           std::uint32_t* argb) const override;
  const d3d8::PixelTapSum* TapSum() const override { return kernel ? &tapSum : nullptr; }

  // A program that is a sum of weighted taps runs as one loop; tapBuffer[k] is the sample tap k reads.
  d3d8::PixelTapSum tapSum;
  std::unique_ptr<d3d8::TapSumKernel> kernel;
  int tapBuffer[d3d8::PixelTapSum::kMaxTaps] = {};

  // Filled by the builder.
  std::vector<Op> ops;
  std::vector<float> constants;  // kSpan floats per pool entry
  int slots = 0, texelBuffers = 0;
  Value output[4];               // r, g, b, a; slots already physical
  std::uint64_t inputs_ = 0;
};

struct Workspace {
  std::vector<float> slots;
  std::vector<std::uint32_t> texels;
  std::vector<const float*> refs;
  std::vector<const std::uint32_t*> sampled;
};

const std::uint32_t* SpanProgram::Run(const d3d8::PixelProgramSpan& span, d3d8::TexelSource& source,
                                      std::uint32_t* argb) const {
  alignas(64) static const float kZeros[kSpan] = {};
  static const auto* const kOnes = [] {
    static float ones[kSpan];
    std::fill(ones, ones + kSpan, 1.0f);
    return ones;
  }();
  thread_local Workspace w;
  const int n = std::clamp(span.count, 0, kSpan);
  const std::size_t pool = constants.size() / kSpan;
  if (w.slots.size() < static_cast<std::size_t>(slots) * kSpan) w.slots.resize(static_cast<std::size_t>(slots) * kSpan);
  if (w.texels.size() < static_cast<std::size_t>(texelBuffers) * kSpan)
    w.texels.resize(static_cast<std::size_t>(texelBuffers) * kSpan);
  w.refs.resize(kInputs + pool + static_cast<std::size_t>(slots));
  for (int set = 0; set < d3d8::kTexCoordSets; ++set)
    for (int c = 0; c < 4; ++c) {
      const float* p = span.texcoord[set][c];
      w.refs[static_cast<std::size_t>(4 * set + c)] = p ? p : (c == 3 ? kOnes : kZeros);
    }
  for (int c = 0; c < 4; ++c) {
    w.refs[static_cast<std::size_t>(32 + c)] = span.diffuse[c] ? span.diffuse[c] : kOnes;
    w.refs[static_cast<std::size_t>(36 + c)] = span.specular[c] ? span.specular[c] : kZeros;
  }
  for (std::size_t k = 0; k < pool; ++k) w.refs[kInputs + k] = constants.data() + k * kSpan;
  for (int k = 0; k < slots; ++k) w.refs[kInputs + pool + static_cast<std::size_t>(k)] = w.slots.data() + static_cast<std::size_t>(k) * kSpan;
  auto at = [&](const Ref& r) {
    const std::size_t base = r.kind == Ref::kInput ? 0 : (r.kind == Ref::kConst ? kInputs : kInputs + pool);
    return w.refs[base + static_cast<std::size_t>(r.index)];
  };
  auto slot = [&](int k) { return w.slots.data() + static_cast<std::size_t>(k) * kSpan; };
  w.sampled.assign(static_cast<std::size_t>(texelBuffers), nullptr);
  const std::uint32_t** texels = w.sampled.data();
  if (kernel) {
    const std::uint32_t* taps[d3d8::PixelTapSum::kMaxTaps];
    for (int k = 0; k < tapSum.taps; ++k) {
      const int b = tapBuffer[k];
      const int set = tapSum.tap[k].set;
      if (!texels[b])
        texels[b] = source.Texels(tapSum.tap[k].stage, n, w.refs[static_cast<std::size_t>(4 * set)],
                                  w.refs[static_cast<std::size_t>(4 * set + 1)],
                                  w.texels.data() + static_cast<std::size_t>(b) * kSpan);
      taps[k] = texels[b];
    }
    kernel->Run(taps, n, argb);
    return argb;
  }
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::kArithmetic:
        Arithmetic(op.opcode, n, slot(op.dst), at(op.src[0]), op.mod[0], at(op.src[1]), op.mod[1], at(op.src[2]),
                   op.mod[2], op.post);
        break;
      case Op::kSample:
        texels[op.dst] = source.Texels(static_cast<DWORD>(op.stage), n, at(op.src[0]), at(op.src[1]),
                                       w.texels.data() + static_cast<std::size_t>(op.dst) * kSpan);
        break;
      case Op::kUnit: UnitChannel(texels[op.texels], op.shift, n, slot(op.dst)); break;
    }
  }
  // r0: the texels themselves when it is a sample as it is.
  const Value* o = output;
  if (o[0].kind == Value::kTexel && o[1].kind == Value::kTexel && o[2].kind == Value::kTexel &&
      o[3].kind == Value::kTexel && o[0].index == o[1].index && o[0].index == o[2].index &&
      o[0].index == o[3].index && o[0].shift == 16 && o[1].shift == 8 && o[2].shift == 0 && o[3].shift == 24)
    return texels[o[0].index];
  std::uint32_t constant = 0;
  for (int c = 0; c < 4; ++c)
    if (o[c].kind == Value::kConst) constant |= PackConstant(o[c].constant) << kChannelShift[c];
  std::fill(argb, argb + n, constant);
  for (int c = 0; c < 4; ++c) {
    switch (o[c].kind) {
      case Value::kConst: break;
      case Value::kTexel: {
        // Channels of one sample that stay where they are go in one pass (with the first of them).
        if (o[c].shift != kChannelShift[c]) {
          PackByte(texels[o[c].index], o[c].shift, kChannelShift[c], n, argb);
          break;
        }
        std::uint32_t mask = 0;
        bool first = true;
        for (int k = 0; k < 4; ++k)
          if (o[k].kind == Value::kTexel && o[k].index == o[c].index && o[k].shift == kChannelShift[k]) {
            first = first && k >= c;
            mask |= 0xFFu << kChannelShift[k];
          }
        if (first) PackMasked(texels[o[c].index], mask, n, argb);
        break;
      }
      case Value::kInput: PackUnit(w.refs[static_cast<std::size_t>(o[c].index)], kChannelShift[c], n, argb); break;
      case Value::kSlot: PackUnit(slot(o[c].index), kChannelShift[c], n, argb); break;
    }
  }
  return argb;
}

class Builder {
 public:
  Builder(const ShaderProgram& program, const float (*constants)[4]) : program_(program) {
    for (int k = 0; k < kPixelConstants; ++k)
      for (int c = 0; c < 4; ++c) constants_[k][c] = constants ? Clamp(constants[k][c], -1.0f, 1.0f) : 0.0f;
  }

  std::shared_ptr<SpanProgram> Build() {
    const auto& list = program_.instructions;
    for (std::size_t k = 0; k < list.size();) {
      if (list[k].opcode == token::kPhase) {
        ++k;
        continue;
      }
      // A co-issued pair reads all its sources before either writes.
      const std::size_t group = (k + 1 < list.size() && list[k + 1].coissue) ? 2 : 1;
      struct Write {
        Value* reg;
        Value value;
      };
      std::vector<Write> writes;
      for (std::size_t g = 0; g < group; ++g) Instruction(list[k + g], [&](Value* reg, const Value& v) {
          writes.push_back({reg, v});
        });
      for (const Write& wr : writes) *wr.reg = wr.value;
      k += group;
    }
    for (int c = 0; c < 4; ++c) result_->output[c] = temps_[0][c];
    FindTapSum();
    Finish();
    return result_;
  }

 private:
  static Post PostOf(const ShaderInstruction& ins, float range) {
    const float lo = ins.dst.saturate ? 0.0f : -range, hi = ins.dst.saturate ? 1.0f : range;
    return {ins.dst.shift >= 0 ? static_cast<float>(1 << ins.dst.shift) : 1.0f / static_cast<float>(1 << -ins.dst.shift),
            lo, hi};
  }

  Value* Register(std::uint8_t type, std::uint8_t index) {
    return type == token::kTemp ? temps_[index] : textures_[index];
  }

  // Component c of a source operand, with its modifier (folded into constants).
  Value Source(const SrcOperand& s, int c, Affine* mod) {
    const int comp = s.swizzle[c];
    Value v;
    switch (s.type) {
      case token::kTemp: v = temps_[s.index][comp]; break;
      case token::kConst: v = Constant(constants_[s.index][comp]); break;
      case token::kInput:
        v.kind = Value::kInput;
        v.index = 32 + 4 * s.index + comp;
        v.unit = false;
        break;
      default:  // texture: the sampled colour before ps.1.4, the coordinates from ps.1.4 on
        if (program_.minor >= 4) {
          v.kind = Value::kInput;
          v.index = 4 * s.index + comp;
          v.unit = false;
        } else {
          v = textures_[s.index][comp];
        }
        break;
    }
    *mod = ModifierAffine(s.modifier);
    if (v.kind == Value::kConst) {
      v = Constant(Apply(v.constant, mod->mul, mod->add));
      *mod = Affine{};
    }
    return v;
  }

  // The floats of a value for an operation: texel channels converted once each.
  Ref RefOf(const Value& v) {
    Ref r;
    switch (v.kind) {
      case Value::kConst: {
        r.kind = Ref::kConst;
        auto& pool = result_->constants;
        for (std::size_t k = 0; k < pool.size(); k += kSpan)
          if (std::memcmp(&pool[k], &v.constant, sizeof(float)) == 0) {
            r.index = static_cast<int>(k / kSpan);
            return r;
          }
        r.index = static_cast<int>(pool.size() / kSpan);
        pool.insert(pool.end(), kSpan, v.constant);
        return r;
      }
      case Value::kInput: r.kind = Ref::kInput; r.index = v.index; return r;
      case Value::kSlot: r.kind = Ref::kSlot; r.index = v.index; return r;
      case Value::kTexel: {
        r.kind = Ref::kSlot;
        for (const auto& [texels, shift, at] : units_)
          if (texels == v.index && shift == v.shift) {
            r.index = at;
            return r;
          }
        Op op;
        op.kind = Op::kUnit;
        op.texels = v.index;
        op.shift = v.shift;
        op.dst = slots_++;
        ops_.push_back(op);
        units_.push_back({v.index, v.shift, op.dst});
        r.index = op.dst;
        return r;
      }
    }
    return r;
  }

  template <class Emit>
  void Instruction(const ShaderInstruction& ins, Emit write) {
    const Post post = PostOf(ins, program_.range);
    Value* const dst = Register(ins.dst.type, ins.dst.index);
    if (ins.opcode == token::kTex) {
      Op op;
      op.kind = Op::kSample;
      op.stage = ins.dst.index;
      if (ins.srcCount == 0) {  // ps.1.0-1.3: stage n at coordinate set n
        op.src[0] = {Ref::kInput, 4 * op.stage};
        op.src[1] = {Ref::kInput, 4 * op.stage + 1};
      } else {  // ps.1.4: the source's first two components (decoding allows no modifier here)
        for (int c = 0; c < 2; ++c) {
          Affine mod;
          op.src[c] = RefOf(Source(ins.src[0], c, &mod));
        }
      }
      op.dst = texelBuffers_++;
      ops_.push_back(op);
      // Samples lie in 0..1, where a result scale of 1 and a clamp no narrower than 0..1 change nothing.
      const bool identity = post.scale == 1.0f && post.lo <= 0.0f && post.hi >= 1.0f;
      for (int c = 0; c < 4; ++c) {
        if (!(ins.dst.mask & (1 << c))) continue;
        Value v;
        v.kind = Value::kTexel;
        v.index = op.dst;
        v.shift = kChannelShift[c];
        if (!identity) v = Emit1(token::kMov, post, {RefOf(v)}, {Affine{}}, 1);
        write(&dst[c], v);
      }
      return;
    }
    for (int c = 0; c < 4; ++c) {
      if (!(ins.dst.mask & (1 << c))) continue;
      Value src[3];
      Affine mod[3];
      bool constant = true;
      for (int k = 0; k < ins.srcCount; ++k) {
        src[k] = Source(ins.src[k], c, &mod[k]);
        constant = constant && src[k].kind == Value::kConst;
      }
      Value out;
      if (constant) {
        // The loop's arithmetic on the one value.
        out = Constant(Clamp(Operate(ins.opcode, src[0].constant, src[1].constant, src[2].constant) * post.scale,
                             post.lo, post.hi));
      } else if ((ins.opcode == token::kMov || ins.opcode == token::kTexCoord) && mod[0].Identity() && src[0].unit &&
                 post.scale == 1.0f && post.lo <= 0.0f && post.hi >= 1.0f) {
        out = src[0];  // x·1 and a clamp around 0..1 leave a value within 0..1 as it is
      } else {
        Ref refs[3];
        for (int k = 0; k < ins.srcCount; ++k) refs[k] = RefOf(src[k]);
        for (int k = ins.srcCount; k < 3; ++k) refs[k] = refs[0];
        out = Emit1(ins.opcode, post, refs, mod, ins.srcCount);
      }
      write(&dst[c], out);
    }
  }

  Value Emit1(std::uint16_t opcode, Post post, std::initializer_list<Ref> refs, std::initializer_list<Affine> mods,
              int count) {
    Ref r[3];
    Affine m[3];
    std::copy(refs.begin(), refs.end(), r);
    std::copy(mods.begin(), mods.end(), m);
    return Emit1(opcode, post, r, m, count);
  }
  Value Emit1(std::uint16_t opcode, Post post, const Ref* refs, const Affine* mods, int count) {
    Op op;
    op.kind = Op::kArithmetic;
    op.opcode = opcode;
    op.post = post;
    for (int k = 0; k < 3; ++k) {
      op.src[k] = refs[k < count ? k : 0];
      op.mod[k] = k < count ? mods[k] : Affine{};
    }
    op.dst = slots_++;
    ops_.push_back(op);
    Value v;
    v.kind = Value::kSlot;
    v.index = op.dst;
    v.unit = post.lo >= 0.0f && post.hi <= 1.0f;  // the clamp keeps it there (NaN goes to lo)
    return v;
  }

  // Whether r0 is a sum of weighted taps (d3d8::PixelTapSum): every channel a chain mul, mad, mad, ... of its own
  // channel of the samples (the same samples in the same order for every channel) and a constant, with no source
  // modifier and no result scale, each mad adding the chain so far. Works on the logical slots (before Finish).
  void FindTapSum() {
    std::vector<int> producer(static_cast<std::size_t>(slots_), -1), sampler(static_cast<std::size_t>(texelBuffers_), -1);
    for (std::size_t k = 0; k < ops_.size(); ++k)
      (ops_[k].kind == Op::kSample ? sampler : producer)[static_cast<std::size_t>(ops_[k].dst)] = static_cast<int>(k);
    auto slotOp = [&](const Ref& r) -> const Op* {
      if (r.kind != Ref::kSlot || producer[static_cast<std::size_t>(r.index)] < 0) return nullptr;
      return &ops_[static_cast<std::size_t>(producer[static_cast<std::size_t>(r.index)])];
    };
    struct Step {
      int buffer;
      float weight, lo, hi;
    };
    constexpr int kMaxTaps = d3d8::PixelTapSum::kMaxTaps;
    Step chains[4][kMaxTaps];
    int lengths[4] = {};
    for (int c = 0; c < 4; ++c) {
      const Value& out = result_->output[c];
      if (out.kind != Value::kSlot) return;
      const Op* op = slotOp({Ref::kSlot, out.index});
      Step reversed[kMaxTaps];
      int length = 0;
      for (;;) {
        if (!op || op->kind != Op::kArithmetic || (op->opcode != token::kMul && op->opcode != token::kMad) ||
            op->post.scale != 1.0f || length == kMaxTaps)
          return;
        const int sources = op->opcode == token::kMad ? 3 : 2;
        for (int k = 0; k < sources; ++k)
          if (!op->mod[k].Identity()) return;
        // One factor is this channel of a sample, the other a constant.
        const int unit = op->src[0].kind == Ref::kSlot ? 0 : 1;
        const Op* conversion = slotOp(op->src[unit]);
        const Ref& constant = op->src[1 - unit];
        if (!conversion || conversion->kind != Op::kUnit || conversion->shift != kChannelShift[c] ||
            constant.kind != Ref::kConst)
          return;
        reversed[length++] = {conversion->texels, result_->constants[static_cast<std::size_t>(constant.index) * kSpan],
                              op->post.lo, op->post.hi};
        if (op->opcode == token::kMul) break;
        op = slotOp(op->src[2]);
      }
      lengths[c] = length;
      for (int k = 0; k < length; ++k) chains[c][k] = reversed[length - 1 - k];
    }
    d3d8::PixelTapSum& sum = result_->tapSum;
    sum.taps = lengths[0];
    for (int k = 0; k < sum.taps; ++k) {
      const Step& first = chains[0][k];
      for (int c = 1; c < 4; ++c) {
        const Step& other = chains[c][k];
        if (lengths[c] != sum.taps || other.buffer != first.buffer || !(other.lo == first.lo) || !(other.hi == first.hi))
          return;
      }
      // The sample: stage at components 0 and 1 of one coordinate set.
      const int at = sampler[static_cast<std::size_t>(first.buffer)];
      if (at < 0) return;
      const Op& sample = ops_[static_cast<std::size_t>(at)];
      const int set = sample.src[0].index / 4;
      if (sample.src[0].kind != Ref::kInput || sample.src[1].kind != Ref::kInput || sample.src[0].index != 4 * set ||
          sample.src[1].index != 4 * set + 1 || set >= d3d8::kTexCoordSets)
        return;
      d3d8::PixelTapSum::Tap& tap = sum.tap[k];
      tap.stage = static_cast<DWORD>(sample.stage);
      tap.set = set;
      tap.lo = first.lo;
      tap.hi = first.hi;
      for (int c = 0; c < 4; ++c) tap.weight[c] = chains[c][k].weight;
      result_->tapBuffer[k] = first.buffer;
    }
    result_->kernel = std::make_unique<d3d8::TapSumKernel>(sum);
  }

  // Drops operations whose results nothing reads, gives slots their places (a slot is reused once its last
  // reader has run) and notes the inputs the rest read.
  void Finish() {
    std::vector<bool> liveSlot(static_cast<std::size_t>(slots_), false), liveTexels(static_cast<std::size_t>(texelBuffers_), false);
    for (const Value& v : result_->output) {
      if (v.kind == Value::kSlot) liveSlot[static_cast<std::size_t>(v.index)] = true;
      if (v.kind == Value::kTexel) liveTexels[static_cast<std::size_t>(v.index)] = true;
    }
    std::vector<bool> liveOp(ops_.size(), false);
    for (std::size_t k = ops_.size(); k-- > 0;) {
      const Op& op = ops_[k];
      const bool live = op.kind == Op::kSample ? liveTexels[static_cast<std::size_t>(op.dst)] : liveSlot[static_cast<std::size_t>(op.dst)];
      if (!live) continue;
      liveOp[k] = true;
      if (op.kind == Op::kUnit) {
        liveTexels[static_cast<std::size_t>(op.texels)] = true;
        continue;
      }
      const int sources = op.kind == Op::kSample ? 2 : 3;
      for (int s = 0; s < sources; ++s)
        if (op.src[s].kind == Ref::kSlot) liveSlot[static_cast<std::size_t>(op.src[s].index)] = true;
    }
    std::vector<Op> kept;
    for (std::size_t k = 0; k < ops_.size(); ++k)
      if (liveOp[k]) kept.push_back(ops_[k]);
    // Last reader of each slot (outputs read at the end).
    const int end = static_cast<int>(kept.size());
    std::vector<int> last(static_cast<std::size_t>(slots_), -1);
    for (int k = 0; k < end; ++k) {
      const Op& op = kept[static_cast<std::size_t>(k)];
      if (op.kind == Op::kUnit) continue;
      for (int s = 0; s < (op.kind == Op::kSample ? 2 : 3); ++s)
        if (op.src[s].kind == Ref::kSlot) last[static_cast<std::size_t>(op.src[s].index)] = k;
    }
    for (const Value& v : result_->output)
      if (v.kind == Value::kSlot) last[static_cast<std::size_t>(v.index)] = end;
    std::vector<int> place(static_cast<std::size_t>(slots_), -1), free;
    int places = 0;
    std::uint64_t inputs = 0;
    auto noteInput = [&](const Ref& r) {
      if (r.kind != Ref::kInput) return;
      inputs |= r.index < 32 ? std::uint64_t{1} << r.index : std::uint64_t{1} << (r.index < 36 ? 32 : 33);
    };
    for (int k = 0; k < end; ++k) {
      Op& op = kept[static_cast<std::size_t>(k)];
      const int sources = op.kind == Op::kUnit ? 0 : (op.kind == Op::kSample ? 2 : 3);
      for (int s = 0; s < sources; ++s) {
        noteInput(op.src[s]);
        if (op.src[s].kind == Ref::kSlot) op.src[s].index = place[static_cast<std::size_t>(op.src[s].index)];
      }
      if (op.kind != Op::kSample) {
        // The destination first, so that it never shares a place with one of its own sources.
        int at;
        if (!free.empty()) {
          at = free.back();
          free.pop_back();
        } else {
          at = places++;
        }
        place[static_cast<std::size_t>(op.dst)] = at;
        op.dst = at;
      }
      // Places whose last reader this was are free for the operations after it.
      for (std::size_t logical = 0; logical < last.size(); ++logical)
        if (last[logical] == k && place[logical] >= 0) free.push_back(place[logical]);
    }
    for (Value& v : result_->output) {
      if (v.kind == Value::kSlot) v.index = place[static_cast<std::size_t>(v.index)];
      if (v.kind == Value::kInput) inputs |= v.index < 32 ? std::uint64_t{1} << v.index : std::uint64_t{1} << (v.index < 36 ? 32 : 33);
    }
    result_->ops = std::move(kept);
    result_->slots = places;
    result_->texelBuffers = texelBuffers_;
    result_->inputs_ = inputs;
  }

  const ShaderProgram& program_;
  float constants_[kPixelConstants][4];
  Value temps_[6][4];
  Value textures_[kTextureStages][4];
  std::vector<Op> ops_;
  struct Unit {
    int texels, shift, slot;
  };
  std::vector<Unit> units_;
  int slots_ = 0, texelBuffers_ = 0;
  std::shared_ptr<SpanProgram> result_ = std::make_shared<SpanProgram>();
};

}  // namespace

std::shared_ptr<const d3d8::DecodedPixelProgram> DecodePixelProgram(const ShaderProgram& program,
                                                                    const float (*constants)[4]) {
  if (!program.pixel) return nullptr;
  return Builder(program, constants).Build();
}

}  // namespace platform::d3dx
