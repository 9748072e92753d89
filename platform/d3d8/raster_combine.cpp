// The texture stages and the pixel programs over a block of a span: the generic combiner channel by channel, the
// byte forms of the stage operations, and the decoded pixel programs and tap sums.
#include "platform/d3d8/raster_draw.h"

namespace platform::d3d8::raster {

namespace {

std::uint32_t Argument(DWORD arg, std::uint32_t diffuse, std::uint32_t current, std::uint32_t texture,
                       std::uint32_t tfactor, std::uint32_t specular, std::uint32_t temp) {
  std::uint32_t v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = diffuse; break;
    case D3DTA_CURRENT: v = current; break;
    case D3DTA_TEXTURE: v = texture; break;
    case D3DTA_TFACTOR: v = tfactor; break;
    case D3DTA_SPECULAR: v = specular; break;
    case D3DTA_TEMP: v = temp; break;
    default: v = current; break;
  }
  if (arg & D3DTA_COMPLEMENT) v = ~v;
  if (arg & D3DTA_ALPHAREPLICATE) {
    const std::uint32_t a = v >> 24;
    v = Pack(a, a, a, a);
  }
  return v;
}

// One channel of a stage operation; `blend` is the alpha used by the BLEND*ALPHA operations.
std::uint32_t Operate(DWORD op, std::uint32_t a1, std::uint32_t a2, std::uint32_t blend) {
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return Mul255(a1, a2);
    case D3DTOP_MODULATE2X: return std::min<std::uint32_t>(255, Mul255(a1, a2) * 2);
    case D3DTOP_MODULATE4X: return std::min<std::uint32_t>(255, Mul255(a1, a2) * 4);
    case D3DTOP_ADD: return std::min<std::uint32_t>(255, a1 + a2);
    case D3DTOP_ADDSIGNED: return Clamp255(static_cast<std::int64_t>(a1) + a2 - 128);
    case D3DTOP_ADDSIGNED2X: return Clamp255((static_cast<std::int64_t>(a1) + a2 - 128) * 2);
    case D3DTOP_SUBTRACT: return a1 > a2 ? a1 - a2 : 0;
    case D3DTOP_ADDSMOOTH: return std::min<std::uint32_t>(255, a1 + a2 - Mul255(a1, a2));
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: return Mul255(a1 * blend + a2 * (255 - blend));
    case D3DTOP_BLENDTEXTUREALPHAPM: return std::min<std::uint32_t>(255, a1 + Mul255(a2, 255 - blend));
    default: return a1;
  }
}

std::uint32_t BlendAlphaFor(DWORD op, std::uint32_t diffuse, std::uint32_t current, std::uint32_t texture,
                            std::uint32_t tfactor) {
  switch (op) {
    case D3DTOP_BLENDDIFFUSEALPHA: return diffuse >> 24;
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM: return texture >> 24;
    case D3DTOP_BLENDFACTORALPHA: return tfactor >> 24;
    case D3DTOP_BLENDCURRENTALPHA: return current >> 24;
    default: return 0;
  }
}

// A block of A8R8G8B8 words is also 4·n bytes, one per channel, so a stage operation that treats every channel
// alike runs as one loop over bytes that the compiler vectorises (the blends of raster_blend.cpp do the same).
// Each gives exactly what Operate gives channel by channel (tests compare them with the generic routine).

// out[i] = op(a[i], b[i]) over `count` bytes; `w` holds the blend alpha of the BLEND*ALPHA operations.
template <DWORD kOp>
[[gnu::always_inline]] inline void OperateBytesBody(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                                                    const std::uint8_t* __restrict w, std::uint8_t* __restrict out,
                                                    int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint16_t x = a[i], y = b[i];
    std::uint16_t v;
    if constexpr (kOp == D3DTOP_SELECTARG2) {
      v = y;
    } else if constexpr (kOp == D3DTOP_MODULATE) {
      v = Mul255w(static_cast<std::uint16_t>(x * y));
    } else if constexpr (kOp == D3DTOP_MODULATE2X || kOp == D3DTOP_MODULATE4X) {
      const std::uint16_t m = static_cast<std::uint16_t>(Mul255w(static_cast<std::uint16_t>(x * y)) *
                                                         (kOp == D3DTOP_MODULATE2X ? 2 : 4));
      v = m < 255 ? m : 255;
    } else if constexpr (kOp == D3DTOP_ADD) {
      const std::uint16_t t = static_cast<std::uint16_t>(x + y);
      v = t < 255 ? t : 255;
    } else if constexpr (kOp == D3DTOP_ADDSIGNED || kOp == D3DTOP_ADDSIGNED2X) {
      const int t = (static_cast<int>(x + y) - 128) * (kOp == D3DTOP_ADDSIGNED2X ? 2 : 1);
      v = static_cast<std::uint16_t>(std::clamp(t, 0, 255));
    } else if constexpr (kOp == D3DTOP_SUBTRACT) {
      v = x > y ? x - y : 0;
    } else if constexpr (kOp == D3DTOP_ADDSMOOTH) {
      const std::uint16_t t = static_cast<std::uint16_t>(x + y - Mul255w(static_cast<std::uint16_t>(x * y)));
      v = t < 255 ? t : 255;
    } else if constexpr (kOp == D3DTOP_BLENDDIFFUSEALPHA) {  // and the other BLEND*ALPHA forms
      v = Mul255w(static_cast<std::uint16_t>(x * w[i] + y * (255 - w[i])));
    } else if constexpr (kOp == D3DTOP_BLENDTEXTUREALPHAPM) {
      const std::uint16_t t = static_cast<std::uint16_t>(x + Mul255w(static_cast<std::uint16_t>(y * (255 - w[i]))));
      v = t < 255 ? t : 255;
    } else {
      v = x;  // SELECTARG1
    }
    out[i] = static_cast<std::uint8_t>(v);
  }
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
template <DWORD kOp>
__attribute__((target("avx2"))) void OperateBytesWide(const std::uint8_t* a, const std::uint8_t* b,
                                                      const std::uint8_t* w, std::uint8_t* out, int count) {
  OperateBytesBody<kOp>(a, b, w, out, count);
}
#endif

// out[i] = op(a[i], b[i]) over `count` bytes; `w` holds the blend alpha of the BLEND*ALPHA operations.
template <DWORD kOp>
void OperateBytes(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* w, std::uint8_t* out, int count) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) return OperateBytesWide<kOp>(a, b, w, out, count);
#endif
  OperateBytesBody<kOp>(a, b, w, out, count);
}

// The byte form of an operation, or null for operations only the generic routine knows.
OperateBytesFn OperateBytesFor(DWORD op) {
  switch (op) {
    case D3DTOP_SELECTARG1: return &OperateBytes<D3DTOP_SELECTARG1>;
    case D3DTOP_SELECTARG2: return &OperateBytes<D3DTOP_SELECTARG2>;
    case D3DTOP_MODULATE: return &OperateBytes<D3DTOP_MODULATE>;
    case D3DTOP_MODULATE2X: return &OperateBytes<D3DTOP_MODULATE2X>;
    case D3DTOP_MODULATE4X: return &OperateBytes<D3DTOP_MODULATE4X>;
    case D3DTOP_ADD: return &OperateBytes<D3DTOP_ADD>;
    case D3DTOP_ADDSIGNED: return &OperateBytes<D3DTOP_ADDSIGNED>;
    case D3DTOP_ADDSIGNED2X: return &OperateBytes<D3DTOP_ADDSIGNED2X>;
    case D3DTOP_SUBTRACT: return &OperateBytes<D3DTOP_SUBTRACT>;
    case D3DTOP_ADDSMOOTH: return &OperateBytes<D3DTOP_ADDSMOOTH>;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: return &OperateBytes<D3DTOP_BLENDDIFFUSEALPHA>;
    case D3DTOP_BLENDTEXTUREALPHAPM: return &OperateBytes<D3DTOP_BLENDTEXTUREALPHAPM>;
    default: return nullptr;
  }
}

// The channels of n A8R8G8B8 values as r, g, b, a floats c / 255, correctly rounded. Computed as the double
// product c · (1/255) rounded to float: its error (below 2^-52 relative) is far smaller than the distance of
// any c / 255 from a point halfway between two floats (c / 255 is never such a point for 0 < c < 255, and is at
// least 2^-24 / 255 relative away from one), so it rounds the same way as the division; a multiplication
// vectorises where a division is slow.
[[gnu::always_inline]] inline void UnitChannelsBody(const std::uint32_t* argb, int n, float* const out[4]) {
  auto unit = [](std::uint32_t c) {
    return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(c & 0xFFu)) * (1.0 / 255.0));
  };
  float* __restrict r = out[0];
  float* __restrict g = out[1];
  float* __restrict b = out[2];
  float* __restrict a = out[3];
  for (int i = 0; i < n; ++i) {  // one pass over the texels
    const std::uint32_t t = argb[i];
    r[i] = unit(t >> 16);
    g[i] = unit(t >> 8);
    b[i] = unit(t);
    a[i] = unit(t >> 24);
  }
}
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
__attribute__((target("avx2"))) void UnitChannelsWide(const std::uint32_t* argb, int n, float* const out[4]) {
  UnitChannelsBody(argb, n, out);
}
#endif
void UnitChannels(const std::uint32_t* argb, int n, float* const out[4]) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) return UnitChannelsWide(argb, n, out);
#endif
  UnitChannelsBody(argb, n, out);
}

// The texels a decoded pixel program samples: the stages' span sampler, as the interpreter's samples get them.
class StageTexels final : public TexelSource {
 public:
  explicit StageTexels(const StageInfo* stages) : stages_(stages) {}
  const std::uint32_t* Texels(DWORD stage, int count, const float* u, const float* v,
                              std::uint32_t* storage) override {
    if (stage < static_cast<DWORD>(kStages)) return stages_[stage].sampler.SpanTexels(count, u, v, storage);
    std::fill(storage, storage + count, 0xFFFFFFFFu);
    return storage;
  }

 private:
  const StageInfo* stages_;
};

}  // namespace

void Draw::ChooseFastPath() {
  fast_ = false;
  store_ = &Draw::Store;
  longStores_ = false;
  overStore_ = false;
  if (s_.forceGeneric) return;
  ChooseStore();
  if (shader_) return;
  // Stage operations: every active stage's colour and alpha operation needs its byte form.
  auto knownArg = [](DWORD a) {
    const DWORD sel = a & D3DTA_SELECTMASK;
    return sel == D3DTA_DIFFUSE || sel == D3DTA_CURRENT || sel == D3DTA_TEXTURE || sel == D3DTA_TFACTOR ||
           sel == D3DTA_SPECULAR || sel == D3DTA_TEMP;
  };
  for (int i = 0; i < activeStages_; ++i) {
    const StageInfo& st = stages_[i];
    colourOps_[i] = OperateBytesFor(st.colourOp);
    alphaOps_[i] = st.alphaOp == D3DTOP_DISABLE ? nullptr : OperateBytesFor(st.alphaOp);
    if (!colourOps_[i] || (st.alphaOp != D3DTOP_DISABLE && !alphaOps_[i])) return;
    if (!knownArg(st.colourArg1) || !knownArg(st.colourArg2) || !knownArg(st.alphaArg1) || !knownArg(st.alphaArg2))
      return;
  }
  fast_ = true;
  for (int i = 0; i < activeStages_; ++i)
    for (DWORD a : {stages_[i].colourArg1, stages_[i].colourArg2, stages_[i].alphaArg1, stages_[i].alphaArg2})
      readsSpecular_ |= (a & D3DTA_SELECTMASK) == D3DTA_SPECULAR;
  {
    const StageInfo& st = stages_[0];
    auto texelAnd = [](DWORD op, DWORD a1, DWORD a2) {
      auto white = [](DWORD a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
      return (op == D3DTOP_SELECTARG1 && a1 == D3DTA_TEXTURE) || (op == D3DTOP_SELECTARG2 && a2 == D3DTA_TEXTURE) ||
             (op == D3DTOP_MODULATE && ((a1 == D3DTA_TEXTURE && white(a2)) || (a2 == D3DTA_TEXTURE && white(a1))));
    };
    texelOnWhite_ = activeStages_ == 1 && st.sampler.image && texelAnd(st.colourOp, st.colourArg1, st.colourArg2) &&
                    texelAnd(st.alphaOp, st.alphaArg1, st.alphaArg2);
  }
}

// The active texture stages over n pixels; `sample(stage, texels)` gives the texels of a stage.
template <typename Sample>
void Draw::CombineStages(int n, const std::uint32_t* diffuse, const std::uint32_t* specular, std::uint32_t* current,
                         Sample sample) const {
  std::uint32_t temp[kBlock], tex[kBlock];
  std::copy(diffuse, diffuse + n, current);
  std::fill(temp, temp + n, 0u);
  for (int s = 0; s < activeStages_; ++s) {
    const StageInfo& st = stages_[s];
    sample(st, tex);
    for (int i = 0; i < n; ++i) {
      const std::uint32_t c1 = Argument(st.colourArg1, diffuse[i], current[i], tex[i], tfactor_, specular[i], temp[i]);
      const std::uint32_t c2 = Argument(st.colourArg2, diffuse[i], current[i], tex[i], tfactor_, specular[i], temp[i]);
      const std::uint32_t cb = BlendAlphaFor(st.colourOp, diffuse[i], current[i], tex[i], tfactor_);
      std::uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) out |= Operate(st.colourOp, Ch(c1, shift), Ch(c2, shift), cb) << shift;
      std::uint32_t alpha;
      if (st.alphaOp == D3DTOP_DISABLE) {
        alpha = current[i] >> 24;
      } else {
        const std::uint32_t a1 = Argument(st.alphaArg1, diffuse[i], current[i], tex[i], tfactor_, specular[i], temp[i]);
        const std::uint32_t a2 = Argument(st.alphaArg2, diffuse[i], current[i], tex[i], tfactor_, specular[i], temp[i]);
        alpha = Operate(st.alphaOp, a1 >> 24, a2 >> 24, BlendAlphaFor(st.alphaOp, diffuse[i], current[i], tex[i], tfactor_));
      }
      current[i] = out | (alpha << 24);
    }
  }
}

// The one colour of a triangle whose stages read no texture and whose colours are constant.
void Draw::CombineConstant() {
  CombineStages(1, &in_.diffuseArgb, &in_.specularArgb, &constantColour_,
                [](const StageInfo&, std::uint32_t* tex) { tex[0] = 0xFFFFFFFFu; });
}

void Draw::GenericBlock(int y, int x, int n) {
  const double px = x, py = y;
  float invQStorage[kBlock], u[kBlock], v[kBlock];
  std::uint32_t diffuse[kBlock], specular[kBlock], current[kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  Colours(in_.diffuseConst, in_.diffuseArgb, in_.diffuse, in_.diffuseFixedMask, in_.diffuseFixed, px, py, n, invQ,
          diffuse);
  Colours(in_.specularConst, in_.specularArgb, in_.specular, in_.specularFixedMask, in_.specularFixed, px, py, n,
          invQ, specular);
  CombineStages(n, diffuse, specular, current, [&](const StageInfo& st, std::uint32_t* tex) {
    if (st.sampler.image) {
      EvalAttribute(in_.tex[st.texCoordIndex][0], px, py, n, invQ, u);
      EvalAttribute(in_.tex[st.texCoordIndex][1], px, py, n, invQ, v);
    }
    st.sampler.Block(n, u, v, tex);
  });
  Store(y, x, n, current);
}

// The stages with the byte forms of their operations: the same results as CombineStages.
void Draw::CombineFast(int n, const std::uint32_t* diffuse, const std::uint32_t* specular, std::uint32_t* current,
                       const std::uint32_t* const* tex) const {
  std::uint32_t temp[kBlock], tfactor[kBlock], args[4][kBlock], weight[kBlock], colourOut[kBlock], alphaOut[kBlock];
  std::fill(temp, temp + n, 0u);
  bool tfactorFilled = false;
  std::copy(diffuse, diffuse + n, current);
  for (int s = 0; s < activeStages_; ++s) {
    const StageInfo& st = stages_[s];
    // An argument as an array: the register itself, or a modified copy in `scratch`.
    auto argument = [&](DWORD arg, std::uint32_t* scratch) -> const std::uint32_t* {
      const std::uint32_t* v;
      switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: v = diffuse; break;
        case D3DTA_CURRENT: v = s == 0 ? diffuse : current; break;  // stage 0 starts from the diffuse colour
        case D3DTA_TEXTURE: v = tex[s]; break;
        case D3DTA_SPECULAR: v = specular; break;
        case D3DTA_TEMP: v = temp; break;
        case D3DTA_TFACTOR:
          if (!tfactorFilled) std::fill(tfactor, tfactor + n, tfactor_);
          tfactorFilled = true;
          v = tfactor;
          break;
        default: v = current; break;
      }
      if (arg & D3DTA_COMPLEMENT) {
        for (int i = 0; i < n; ++i) scratch[i] = ~v[i];
        v = scratch;
      }
      if (arg & D3DTA_ALPHAREPLICATE) {
        for (int i = 0; i < n; ++i) scratch[i] = (v[i] >> 24) * 0x01010101u;
        v = scratch;
      }
      return v;
    };
    auto weights = [&](DWORD op) -> const std::uint8_t* {
      const std::uint32_t* from;
      switch (op) {
        case D3DTOP_BLENDDIFFUSEALPHA: from = diffuse; break;
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDTEXTUREALPHAPM: from = tex[s]; break;
        case D3DTOP_BLENDFACTORALPHA: std::fill(weight, weight + n, (tfactor_ >> 24) * 0x01010101u); return reinterpret_cast<const std::uint8_t*>(weight);
        case D3DTOP_BLENDCURRENTALPHA: from = current; break;
        default: return nullptr;
      }
      for (int i = 0; i < n; ++i) weight[i] = (from[i] >> 24) * 0x01010101u;
      return reinterpret_cast<const std::uint8_t*>(weight);
    };
    auto bytes = [](const std::uint32_t* p) { return reinterpret_cast<const std::uint8_t*>(p); };
    // The same operation on the same arguments for colour and alpha (stage 0's CURRENT is the diffuse colour):
    // one pass gives the whole pixel.
    auto same = [s](DWORD a, DWORD b) {
      auto norm = [s](DWORD x) {
        return s == 0 && (x & D3DTA_SELECTMASK) == D3DTA_CURRENT ? (x & ~D3DTA_SELECTMASK) | D3DTA_DIFFUSE : x;
      };
      return norm(a) == norm(b);
    };
    if (st.alphaOp == st.colourOp && same(st.alphaArg1, st.colourArg1) && same(st.alphaArg2, st.colourArg2)) {
      const std::uint32_t* a1 = argument(st.colourArg1, args[0]);
      const std::uint32_t* a2 = argument(st.colourArg2, args[1]);
      // Straight into `current` unless an argument is `current` itself.
      std::uint32_t* to = a1 == current || a2 == current ? colourOut : current;
      colourOps_[s](bytes(a1), bytes(a2), weights(st.colourOp), reinterpret_cast<std::uint8_t*>(to), 4 * n);
      if (to != current) std::memcpy(current, colourOut, sizeof(std::uint32_t) * n);
      continue;
    }
    // Colour and alpha apart; a selection is its argument as it is, without a pass over the bytes.
    auto result = [&](DWORD op, OperateBytesFn fn, DWORD arg1, DWORD arg2, std::uint32_t* scratch1,
                      std::uint32_t* scratch2, std::uint32_t* out) -> const std::uint32_t* {
      if (op == D3DTOP_SELECTARG1) return argument(arg1, scratch1);
      if (op == D3DTOP_SELECTARG2) return argument(arg2, scratch2);
      fn(bytes(argument(arg1, scratch1)), bytes(argument(arg2, scratch2)), weights(op),
         reinterpret_cast<std::uint8_t*>(out), 4 * n);
      return out;
    };
    const std::uint32_t* colour =
        result(st.colourOp, colourOps_[s], st.colourArg1, st.colourArg2, args[0], args[1], colourOut);
    const std::uint32_t* alpha =
        st.alphaOp == D3DTOP_DISABLE
            ? current
            : result(st.alphaOp, alphaOps_[s], st.alphaArg1, st.alphaArg2, args[2], args[3], alphaOut);
    // Element by element, so `colour` or `alpha` may be `current` itself.
    for (int i = 0; i < n; ++i) current[i] = (colour[i] & 0x00FFFFFFu) | (alpha[i] & 0xFF000000u);
  }
}

// A decoded pixel program over a block: only the inputs its operations read, the colour stored as it comes.
void Draw::DecodedShaderBlock(int y, int x, int n) {
  if (tapSum_) return TapSumBlock(y, x, n);
  const double px = x, py = y;
  float invQStorage[kBlock];
  float tc[kTexCoordSets][4][kBlock];
  float col[2][4][kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  PixelProgramSpan span;
  span.count = n;
  for (int set = 0; set < kTexCoordSets; ++set)
    for (int k = 0; k < 4; ++k)
      if (shaderInputs_ & (std::uint64_t{1} << (4 * set + k))) {
        EvalAttribute(in_.tex[set][k], px, py, n, invQ, tc[set][k]);
        span.texcoord[set][k] = tc[set][k];
      }
  ShaderColours(px, py, n, invQ, col, span.diffuse, span.specular);
  StageTexels texels(stages_);
  std::uint32_t colour[kBlock];
  (this->*store_)(y, x, n, decoded_->Run(span, texels, colour));
}

// The texture row a tap of known columns reads on row y (v without an x gradient: EvalPlane's first value).
[[gnu::always_inline]] inline const std::uint32_t* Draw::TapRow(const PixelTapSum::Tap& tap, int x, int y) const {
  const Sampler& sm = stages_[tap.stage].sampler;
  const Plane& pv = in_.tex[tap.set][1];
  const float v = static_cast<float>(pv.At(x, y)) + static_cast<float>(pv.gx) * 0.0f;
  return reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(
      AddressIndex(FloorIndex(v * static_cast<float>(sm.height)), sm.height, sm.wrapV))));
}

// The texels of a tap over the block at x, n pixels, from the columns the triangle's taps read on every row
// (PrepareTapColumns) and the row's texels (TapRow): what TapTexels gives.
[[gnu::always_inline]] inline const std::uint32_t* Draw::ColumnTexels(const PixelTapSum::Tap& tap,
                                                                      const TapColumns& columns,
                                                                      const std::uint32_t* row, int x, int n,
                                                                      std::uint32_t* storage, bool* one) const {
  row += columns.column;
  const std::uint32_t force = stages_[tap.stage].sampler.image->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
  if (columns.kind == TapColumns::Kind::One) {
    storage[0] = *row | force;
    *one = true;
    return storage;
  }
  *one = false;
  row += x - columns.x0;
  if (force == 0) return row;
  for (int i = 0; i < n; ++i) storage[i] = row[i] | force;
  return storage;
}

// A decoded program that adds up weighted taps: each tap's texels, as the program's own samples would get them,
// then the sum as one loop.
void Draw::TapSumBlock(int y, int x, int n) {
  const double px = x, py = y;
  float invQStorage[kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  const std::uint32_t* texels[PixelTapSum::kMaxTaps];
  const std::uint32_t* rows[PixelTapSum::kMaxTaps];  // of the taps of known columns
  std::uint32_t storage[PixelTapSum::kMaxTaps][kBlock];
  bool one[PixelTapSum::kMaxTaps];
  bool allOne = n > 0;
  for (int k = 0; k < tapKernel_->taps(); ++k) {
    const PixelTapSum::Tap& tap = tapSum_->tap[k];
    const TapColumns& columns = tapColumns_[k];
    if (!invQ && n > 0 &&
        (columns.kind == TapColumns::Kind::One ||
         (columns.kind == TapColumns::Kind::Run && x >= columns.x0 && x + n <= columns.x1))) {
      rows[k] = columns.rowOf != k && rows[columns.rowOf] ? rows[columns.rowOf] : TapRow(tap, x, y);
      texels[k] = ColumnTexels(tap, columns, rows[k], x, n, storage[k], &one[k]);
    } else {
      rows[k] = nullptr;
      texels[k] = TapTexels(tap, px, py, n, invQ, storage[k], &one[k]);
    }
    allOne &= one[k];
  }
  std::uint32_t colour[kBlock];
  if (allOne) {
    // Every tap reads one texel for the whole block (a blur pass's taps all held at the picture's edge): every
    // pixel's sum is the first one's.
    std::fill(colour, colour + n, tapKernel_->RunOne(texels));
  } else {
    for (int k = 0; k < tapKernel_->taps(); ++k)
      if (one[k]) std::fill(storage[k] + 1, storage[k] + n, storage[k][0]);
    tapKernel_->Run(texels, n, colour);
  }
  (this->*store_)(y, x, n, colour);
}

// The triangle's tap columns. Where u has no y gradient (At's y term is ±0, which leaves its float and every index
// made from it as they are) and v no x gradient, a POINT tap of a 32-bit texture reads the same columns on every
// row, found here once: with no x gradient of u either, the column Point reads at EvalPlane's u for any pixel (the
// held tap's texel); else, when TexelRun finds the columns the triangle can cover texel for pixel, the run every
// block within them finds (ConsecutiveRun, which also leaves no index clamped under WRAP).
void Draw::PrepareTapColumns(std::int64_t xlo, std::int64_t xhi) {
  for (int k = 0; k < tapKernel_->taps(); ++k) {
    TapColumns& columns = tapColumns_[k];
    columns.kind = TapColumns::Kind::Other;
    columns.rowOf = k;
    const PixelTapSum::Tap& tap = tapSum_->tap[k];
    if (tap.stage >= static_cast<DWORD>(kStages) || in_.perspective || xlo > xhi) continue;
    const Sampler& sm = stages_[tap.stage].sampler;
    const Plane* planes = in_.tex[tap.set];
    if (!sm.image || sm.linear || (sm.image->format != D3DFMT_A8R8G8B8 && sm.image->format != D3DFMT_X8R8G8B8) ||
        planes[1].gx != 0.0 || planes[0].gy != 0.0)
      continue;
    const int x0 = static_cast<int>(xlo), x1 = static_cast<int>(xhi) + 1;
    if (planes[0].gx == 0.0) {
      const float u = static_cast<float>(planes[0].At(x0, s_.clip.top)) + static_cast<float>(planes[0].gx) * 0.0f;
      columns.kind = TapColumns::Kind::One;
      columns.column = AddressIndex(FloorIndex(u * static_cast<float>(sm.width)), sm.width, sm.wrapU);
    } else if (TexelRun(planes[0], sm.width, x0, x1, s_.clip.top, &columns.column)) {
      columns.kind = TapColumns::Kind::Run;
      columns.x0 = x0;
      columns.x1 = x1;
    }
    // A row shared with an earlier tap of known columns (the taps of a blur pass along rows all read one row).
    for (int j = 0; j < k && columns.kind != TapColumns::Kind::Other; ++j) {
      const PixelTapSum::Tap& other = tapSum_->tap[j];
      const Sampler& os = stages_[other.stage].sampler;
      const Plane& a = planes[1];
      const Plane& b = in_.tex[other.set][1];
      if (tapColumns_[j].kind != TapColumns::Kind::Other && tapColumns_[j].rowOf == j && os.image == sm.image &&
          os.height == sm.height && os.wrapV == sm.wrapV && a.origin == b.origin && a.gx == b.gx && a.gy == b.gy &&
          a.ox == b.ox && a.oy == b.oy) {
        columns.rowOf = j;
        break;
      }
    }
  }
}

// A span whose POINT taps all read rows of A8R8G8B8 textures texel for pixel (affine, v one value along the row,
// TexelRun's consecutive texels as every block would find them): those rows are found once for the span, then
// the sum runs block by block, the LINEAR taps (a blur pass's filtered first tap) read block by block as
// TapSumBlock reads them. False (nothing drawn) otherwise.
bool Draw::TapSumSpan(int y, int x0, int x1) {
  if (in_.perspective || x1 - x0 <= kBlock) return false;
  const std::uint32_t* rows[PixelTapSum::kMaxTaps];
  int linearTaps = 0;
  for (int k = 0; k < tapKernel_->taps(); ++k) {
    const PixelTapSum::Tap& tap = tapSum_->tap[k];
    if (tap.stage >= static_cast<DWORD>(kStages)) return false;
    const Sampler& sm = stages_[tap.stage].sampler;
    const Plane* planes = in_.tex[tap.set];
    if (sm.image && sm.linear) {
      rows[k] = nullptr;
      ++linearTaps;
      continue;
    }
    const TapColumns& columns = tapColumns_[k];
    int first;
    if (columns.kind == TapColumns::Kind::Run && x0 >= columns.x0 && x1 <= columns.x1 &&
        sm.image->format == D3DFMT_A8R8G8B8)
      first = columns.column + (x0 - columns.x0);  // what TexelRun finds for the row
    else if (!sm.image || sm.image->format != D3DFMT_A8R8G8B8 || planes[1].gx != 0.0 ||
             !TexelRun(planes[0], sm.width, x0, x1, y, &first))
      return false;
    // EvalPlane's v at any block of the row (its x term is ±0).
    const float v = static_cast<float>(planes[1].At(x0, y)) + static_cast<float>(planes[1].gx) * 0.0f;
    rows[k] = reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(
                  AddressIndex(FloorIndex(v * static_cast<float>(sm.height)), sm.height, sm.wrapV)))) +
              first;
  }
  if (linearTaps == tapKernel_->taps()) return false;  // nothing found once: the blocks do the same
  std::uint32_t storage[PixelTapSum::kMaxTaps][kBlock];
  for (int x = x0; x < x1; x += kBlock) {
    const int n = std::min(kBlock, x1 - x);
    const std::uint32_t* texels[PixelTapSum::kMaxTaps];
    for (int k = 0; k < tapKernel_->taps(); ++k) {
      if (rows[k]) {
        texels[k] = rows[k] + (x - x0);
        continue;
      }
      bool one;
      texels[k] = TapTexels(tapSum_->tap[k], x, y, n, nullptr, storage[k], &one);
      if (one) std::fill(storage[k] + 1, storage[k] + n, storage[k][0]);
    }
    std::uint32_t colour[kBlock];
    tapKernel_->Run(texels, n, colour);
    (this->*store_)(y, x, n, colour);
  }
  return true;
}

// The texels of one tap over a block: StageTexels' results for the coordinates EvalAttribute gives. Where the
// coordinates are affine with v the same along the row, they are not made pixel by pixel: u the same too reads
// one texel (every pixel's, as they are sampled alike), POINT sampling of a 32-bit texture texel for pixel reads
// the texture row itself (ConsecutiveRun, whose indices are ClampedIndices'; under WRAP the two ends are checked
// to lie inside the texture too, so that no index was clamped), and LINEAR makes u along the row as LinearSpan32
// would find it. `one` tells whether every pixel reads one texel; then only storage[0] is written, and a caller
// that needs the block's texels fills the rest.
const std::uint32_t* Draw::TapTexels(const PixelTapSum::Tap& tap, double px, double py, int n, const float* invQ,
                                     std::uint32_t* storage, bool* one) const {
  *one = false;
  if (tap.stage >= static_cast<DWORD>(kStages)) {
    storage[0] = 0xFFFFFFFFu;
    *one = true;
    return storage;
  }
  const Sampler& sm = stages_[tap.stage].sampler;
  const Plane* planes = in_.tex[tap.set];
  if (!invQ && n == 1 && sm.image && !sm.linear) {
    // One pixel (a piece of a blur pass where its taps go from free to held): the texel Point reads at
    // EvalPlane's first coordinates, which is SpanTexels' and Block's texel for one POINT pixel.
    const float u = static_cast<float>(planes[0].At(px, py)) + static_cast<float>(planes[0].gx) * 0.0f;
    const float v = static_cast<float>(planes[1].At(px, py)) + static_cast<float>(planes[1].gx) * 0.0f;
    storage[0] = sm.Point(u, v);
    *one = true;
    return storage;
  }
  const D3DFORMAT format = sm.image ? sm.image->format : D3DFMT_UNKNOWN;
  if (!invQ && n > 0 && planes[1].gx == 0.0 && (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)) {
    // EvalPlane's values: base + step·i, here with a step of 0 along v.
    const float v = static_cast<float>(planes[1].At(px, py)) + static_cast<float>(planes[1].gx) * 0.0f;
    const float base = static_cast<float>(planes[0].At(px, py)), step = static_cast<float>(planes[0].gx);
    const std::uint32_t force = format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    if (planes[0].gx == 0.0) {
      // u too is one value along the row (a tap held at the edge of the picture): every pixel reads one texel,
      // with POINT the one Point reads (SpanTexels' texel for one pixel, without its run tests).
      const float u = base + step * 0.0f;
      storage[0] = sm.linear ? *sm.SpanTexels(1, &u, &v, storage) : sm.Point(u, v);
      *one = true;
      return storage;
    }
    if (sm.linear && !std::isnan(v)) {
      // Every pixel on a texel centre (a blur pass's filtered tap drawn texel for pixel): the texture's row.
      if (const std::uint32_t* row = sm.LinearTexelRow(n, v, base, step)) {
        if (force == 0) return row;
        for (int i = 0; i < n; ++i) storage[i] = row[i] | force;
        return storage;
      }
      sm.LinearRow32(n, nullptr, v, force, storage, base, step);
      return storage;
    }
    const float width = static_cast<float>(sm.width);
    int first;
    if (!sm.linear && ConsecutiveRun(base, step, width, sm.width, n, &first) &&
        (!sm.wrapU || (base * width >= 0.0f && (base + step * static_cast<float>(n - 1)) * width < width))) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(
                            AddressIndex(FloorIndex(v * static_cast<float>(sm.height)), sm.height, sm.wrapV)))) +
                        first;
      if (force == 0) return row;
      for (int i = 0; i < n; ++i) storage[i] = row[i] | force;
      return storage;
    }
  }
  float u[kBlock], v[kBlock];
  EvalAttribute(planes[0], px, py, n, invQ, u);
  EvalAttribute(planes[1], px, py, n, invQ, v);
  return sm.SpanTexels(n, u, v, storage);
}

// The colour inputs of a pixel program as floats 0..1 (those it reads).
void Draw::ShaderColours(double px, double py, int n, const float* invQ, float (*col)[4][kBlock],
                         const float** diffuse, const float** specular) const {
  const bool isConst[2] = {in_.diffuseConst, in_.specularConst};
  const std::uint32_t argb[2] = {in_.diffuseArgb, in_.specularArgb};
  const Plane* planes[2] = {in_.diffuse, in_.specular};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 4 && (shaderInputs_ & (std::uint64_t{1} << (32 + c))); ++k) {
      if (isConst[c]) {
        static constexpr int kShift[4] = {16, 8, 0, 24};
        std::fill(col[c][k], col[c][k] + n, static_cast<float>(Ch(argb[c], kShift[k])) / 255.0f);
      } else {
        EvalAttribute(planes[c][k], px, py, n, invQ, col[c][k]);
        for (int i = 0; i < n; ++i) col[c][k][i] = std::clamp(col[c][k][i], 0.0f, 255.0f) / 255.0f;
      }
      (c == 0 ? diffuse : specular)[k] = col[c][k];
    }
}

void Draw::ShaderBlock(int y, int x, int n) {
  if (decoded_) return DecodedShaderBlock(y, x, n);
  const double px = x, py = y;
  float invQStorage[kBlock];
  float tc[kTexCoordSets][4][kBlock];
  float col[2][4][kBlock];
  float outc[4][kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  PixelProgramRun run;
  run.function = s_.pixelShader;
  run.functionTokens = s_.pixelShaderTokens;
  run.constants = s_.pixelConstants;
  run.count = static_cast<std::size_t>(n);
  // Only what the program reads (what it does not read may stay null).
  for (int set = 0; set < kTexCoordSets; ++set)
    for (int k = 0; k < 4; ++k)
      if (shaderInputs_ & (std::uint64_t{1} << (4 * set + k))) {
        EvalAttribute(in_.tex[set][k], px, py, n, invQ, tc[set][k]);
        run.texcoord[set][k] = tc[set][k];
      }
  ShaderColours(px, py, n, invQ, col, run.diffuse, run.specular);
  run.sample = [this](DWORD stage, std::size_t count, const float* u, const float* v, float* const out[4]) {
    std::uint32_t storage[kBlock];
    for (std::size_t done = 0; done < count; done += kBlock) {
      const int m = static_cast<int>(std::min<std::size_t>(kBlock, count - done));
      const std::uint32_t* texel = storage;
      if (stage < static_cast<DWORD>(kStages) && s_.forceGeneric)
        stages_[stage].sampler.Block(m, u + done, v + done, storage);
      else if (stage < static_cast<DWORD>(kStages))
        texel = stages_[stage].sampler.SpanTexels(m, u + done, v + done, storage);
      else
        std::fill(storage, storage + m, 0xFFFFFFFFu);
      float* const at[4] = {out[0] + done, out[1] + done, out[2] + done, out[3] + done};
      UnitChannels(texel, m, at);
    }
  };
  for (int k = 0; k < 4; ++k) {
    std::fill(outc[k], outc[k] + n, 0.0f);
    run.colour[k] = outc[k];
  }
  if (!s_.interpreter->runPixel || !s_.interpreter->runPixel(run)) {
    ok_ = false;
    return;
  }
  // round(clamp(c, 0, 1)·255) per channel (NaN reads 0), as RoundColour rounds.
  std::uint32_t colour[kBlock] = {};
  static constexpr int kShift[4] = {16, 8, 0, 24};
  for (int k = 0; k < 4; ++k) PackChannel(outc[k], n, 1.0f, 255.0f, kShift[k], colour);
  (this->*store_)(y, x, n, colour);
}

}  // namespace platform::d3d8::raster
