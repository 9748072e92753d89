// The span routines of a draw: a span of a triangle through the routine its state and mapping allow (texel for
// pixel, clear pieces passed over, the tap sums, the specialised or generic blocks), a pair of triangles stored
// as one run, and the stretch lists drawn row by row.
#include "platform/d3d8/raster_draw.h"

namespace platform::d3d8::raster {

// The texture row of row y in a texelRows_ triangle. With no x gradient of v, the row depends on y alone
// (At's x term is ±0), so rows are found a batch at a time, in a loop whose steps do not wait on each other.
const std::uint32_t* Draw::TexelRow(int y) {
  if (y < texelRowY_ || y >= texelRowY_ + kTexelRowBatch) {
    const Sampler& sm = stages_[0].sampler;
    const Plane& p = in_.tex[stages_[0].texCoordIndex][1];
    for (int i = 0; i < kTexelRowBatch; ++i) {
      // EvalPlane's first value, base + step·0.
      const float v = static_cast<float>(p.At(p.ox, y + i)) + static_cast<float>(p.gx) * 0.0f;
      const int index = AddressIndex(FloorIndex(v * static_cast<float>(sm.height)), sm.height, sm.wrapV);
      texelRowCache_[i] = reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(index)));
    }
    texelRowY_ = y;
  }
  return texelRowCache_[y - texelRowY_];
}

void Draw::Span(int y, int x0, int x1) {
  if (magnifiedSpans_) return MagnifiedSpan(y, x0, x1);
  if (clearPieces_ && ClearPiece(y, x0, x1)) return;
  if (texelRows_) {
    // A picture drawn texel for pixel with white diffuse: SpanBlock would store SampleStage's texture row for
    // every block whose texels are consecutive; the row (v is one value along the span) is found once here.
    const StageInfo& st = stages_[0];
    const Sampler& sm = st.sampler;
    const Plane* planes = in_.tex[st.texCoordIndex];
    const std::uint32_t* row = TexelRow(y);
    const float step = static_cast<float>(planes[0].gx), width = static_cast<float>(sm.width);
    const double slope = static_cast<double>(step) * width;
    {
      int k = texelRunFirst_ + (x0 - texelRunX_);
      if (texelRunX_ >= 0 || TexelRun(planes[0], sm.width, x0, x1, y, &k)) {
        const std::uint32_t* texels = row + k;
        return StoreTexelSpan(y, x0, x1, texels);
      }
    }
    int expected = -1;  // the first texel the block would read if it continues the previous one
    TexelBlocks(y, x0, x1, [&](int x, int n) -> const std::uint32_t* {
      const float base = static_cast<float>(planes[0].At(x, y));
      // ConsecutiveRun's closed form with its floor known: a start within [k + 0.25, k + 0.75] has floor k.
      const double a = static_cast<double>(base) * width, end = a + (slope - 1.0) * (n - 1);
      int first = expected;
      const bool continues = expected >= 0 && std::fabs(a) + std::fabs(slope) * n < 1048576.0 &&
                             std::min(a, end) >= expected + 0.25 && std::max(a, end) <= expected + 0.75 &&
                             expected + n <= sm.width;
      if (!continues && !ConsecutiveRun(base, step, width, sm.width, n, &first)) {
        expected = -1;
        return nullptr;
      }
      expected = first + n;
      return row + first;
    });
    return;
  }
  if (texelLinear_) return LinearTexelSpan(y, x0, x1);
  if (tapSum_ && TapSumSpan(y, x0, x1)) return;
  if (narrowSpans_ && x1 - x0 <= kNarrowSpan) return NarrowSpan(y, x0, x1);
  for (int x = x0; x < x1; x += kBlock) {
    const int n = std::min(kBlock, x1 - x);
    if (shader_)
      ShaderBlock(y, x, n);
    else if (constant_)
      ConstantBlock(y, x, n);
    else if (fast_)
      SpanBlock(y, x, n);
    else
      GenericBlock(y, x, n);
  }
}

void Draw::ChooseClearPieces() {
  clearPiecesDraw_ = false;
  if (!fast_ || shader_ || activeStages_ != 1 || !overStore_ ||
      (target_.format != D3DFMT_A8R8G8B8 && target_.format != D3DFMT_X8R8G8B8))
    return;
  const StageInfo& st = stages_[0];
  const Image* image = st.sampler.image;
  if (!image || image->format != D3DFMT_A8R8G8B8 || st.sampler.wrapU || st.sampler.wrapV ||
      image->shownVersion != image->version ||
      image->shownCounts.size() != (static_cast<std::size_t>(image->width) + 1) * (image->height + 1))
    return;
  // The stage's alpha: the texel's own, or the texel's times another value (round(0·a / 255) = 0).
  const DWORD op = st.alphaOp;
  clearPiecesDraw_ = (op == D3DTOP_SELECTARG1 && st.alphaArg1 == D3DTA_TEXTURE) ||
                     (op == D3DTOP_SELECTARG2 && st.alphaArg2 == D3DTA_TEXTURE) ||
                     (op == D3DTOP_MODULATE && (st.alphaArg1 == D3DTA_TEXTURE || st.alphaArg2 == D3DTA_TEXTURE));
}

void Draw::ChooseNarrowSpans() {
  narrowDraw_ = false;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (!fast_ || shader_ || activeStages_ != 1 || !overStore_ || readsSpecular_ || !HasWideVectors() ||
      (target_.format != D3DFMT_A8R8G8B8 && target_.format != D3DFMT_X8R8G8B8))
    return;
  const StageInfo& st = stages_[0];
  const Sampler& sm = st.sampler;
  if (!sm.image || (sm.image->format != D3DFMT_A8R8G8B8 && sm.image->format != D3DFMT_X8R8G8B8) || sm.wrapU ||
      sm.wrapV || sm.width < 2 || sm.height < 2 || sm.width > 65536 || sm.height > 65536)
    return;
  // CombineFast's single pass (colour and alpha alike, stage 0's CURRENT being the diffuse colour): 1 the texel,
  // 2 the diffuse colour, 0 anything else.
  auto argument = [](DWORD a) { return a == D3DTA_TEXTURE ? 1 : (a == D3DTA_DIFFUSE || a == D3DTA_CURRENT ? 2 : 0); };
  if (st.colourOp != st.alphaOp || argument(st.colourArg1) != argument(st.alphaArg1) ||
      argument(st.colourArg2) != argument(st.alphaArg2))
    return;
  const int a1 = argument(st.colourArg1), a2 = argument(st.colourArg2);
  if ((st.colourOp == D3DTOP_SELECTARG1 && a1 == 1) || (st.colourOp == D3DTOP_SELECTARG2 && a2 == 1))
    narrowColour_ = NarrowColour::Texel;
  else if (st.colourOp == D3DTOP_MODULATE && a1 * a2 == 2)
    narrowColour_ = NarrowColour::TexelTimesDiffuse;
  else
    return;
  narrowDraw_ = true;
#endif
}

void Draw::ChooseMagnifiedSpans() {
  magnifiedDraw_ = false;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (!fast_ || shader_ || !texelOnWhite_ || !overStore_ || !HasWideVectors() ||
      (target_.format != D3DFMT_A8R8G8B8 && target_.format != D3DFMT_X8R8G8B8))
    return;
  const Sampler& sm = stages_[0].sampler;
  magnifiedDraw_ = sm.image && sm.image->format == D3DFMT_A8R8G8B8 && !sm.wrapU && sm.width >= 2 && sm.width <= 65536;
  magnifiedColumns_ = nullptr;
  if (magnifiedDraw_ && sm.image->shownVersion == sm.image->version &&
      sm.image->shownColumns.size() == 2 * static_cast<std::size_t>(sm.image->height))
    magnifiedColumns_ = sm.image->shownColumns.data();
#endif
}

// Whether the pixels x0..x1 − 1 of row y read only texels of alpha 0 (and if so, gives them what storing alpha 0
// gives). Each pixel's coordinates along an axis, t = u·size, lie between those of the piece's two end pixels (the
// planes are affine), and every span routine finds its texels from float values of t within half a texel of
// it where |t| < 2^20 (base and steps rounded to float, as in ConsecutiveRun): POINT reads floor(t) and LINEAR
// floor(t − 0.5) and the one after, so the texels from floor(least t) − 2 to floor(greatest t) + 2, clamped to
// the texture (CLAMP), hold every texel the piece reads. Where v has no x gradient its rows are found exactly,
// as the routines find them (a sprite's clear margin may be only two texels high). The table of texels that
// show answers for that rectangle at once.
bool Draw::ClearPiece(int y, int x0, int x1) {
  const StageInfo& st = stages_[0];
  const Sampler& sm = st.sampler;
  const Plane* planes = in_.tex[st.texCoordIndex];
  const std::uint32_t* counts = sm.image->shownCounts.data();
  const std::size_t stride = static_cast<std::size_t>(sm.width) + 1;
  // Whether a texel of columns c0..c1 and rows r0..r1 shows.
  auto shows = [&](int c0, int c1, int r0, int r1) {
    const std::size_t left = static_cast<std::size_t>(c0), right = static_cast<std::size_t>(c1) + 1;
    const std::size_t top = static_cast<std::size_t>(r0), bottom = static_cast<std::size_t>(r1) + 1;
    return counts[bottom * stride + right] - counts[top * stride + right] - counts[bottom * stride + left] +
               counts[top * stride + left] != 0;
  };
  // The texels along an axis from floor(least t) − 2 to floor(greatest t) + 2, clamped; false where |t| reaches
  // 2^20 (or is NaN). floor(t) as the truncation of t + 2^21, which is positive there (its rounding, below 2^-31,
  // is far within the margin).
  // t at the last pixel as that at the first plus its x steps (the same line; below 2^21 its rounding is below
  // 2^-31 too).
  auto span = [&](const Plane& p, int size, int* lo, int* hi) {
    constexpr double kLimit = 1048576.0, kBias = 2097152.0;
    const double a = p.At(x0, y) * size, b = a + p.gx * size * (x1 - 1 - x0);
    if (!(std::fabs(a) < kLimit && std::fabs(b) < kLimit)) return false;
    const int least = static_cast<int>((a < b ? a : b) + kBias) - static_cast<int>(kBias) - 2;
    const int greatest = static_cast<int>((a < b ? b : a) + kBias) - static_cast<int>(kBias) + 2;
    *lo = least < 0 ? 0 : (least > size - 1 ? size - 1 : least);
    *hi = greatest < 0 ? 0 : (greatest > size - 1 ? size - 1 : greatest);
    return true;
  };
  int r0, r1, c0, c1;
  if (planes[1].gx == 0.0) {
    // v one value along the row (an upright quad): the texel rows themselves, from the value every routine
    // takes (EvalPlane's first, base + step·0); rows clear all across need no columns.
    const float v = static_cast<float>(planes[1].At(x0, y)) + static_cast<float>(planes[1].gx) * 0.0f;
    int y0, y1;
    std::uint32_t fy;
    if (sm.linear)
      Sampler::LinearAxis(v, sm.height, false, &y0, &y1, &fy);
    else
      y0 = y1 = AddressIndex(FloorIndex(v * static_cast<float>(sm.height)), sm.height, false);
    r0 = std::min(y0, y1), r1 = std::max(y0, y1);
    if (shows(0, sm.width - 1, r0, r1) && (!span(planes[0], sm.width, &c0, &c1) || shows(c0, c1, r0, r1)))
      return false;
  } else if (!span(planes[1], sm.height, &r0, &r1) || !span(planes[0], sm.width, &c0, &c1) || shows(c0, c1, r0, r1)) {
    return false;
  }
  if (target_.format == D3DFMT_X8R8G8B8) {
    auto* row = reinterpret_cast<std::uint32_t*>(target_.Row(static_cast<std::uint32_t>(y)));
    for (int x = x0; x < x1; ++x) row[x] |= 0xFF000000u;
  }
  return true;
}

// The blocks of a span, each stored from the texels blockTexels(x, n) gives for it (the texture's own row, which
// SpanBlock's texels would equal) or, where it gives null, through SpanBlock. Blocks whose texels follow on from
// the previous block's are stored together where the store takes any length.
template <class BlockTexels>
void Draw::TexelBlocks(int y, int x0, int x1, BlockTexels blockTexels) {
  int runX = x0, runN = 0;
  const std::uint32_t* runTexels = nullptr;
  auto flush = [&] {
    if (runN > 0) (this->*store_)(y, runX, runN, runTexels);
    runN = 0;
  };
  for (int x = x0; x < x1; x += kBlock) {
    const int n = std::min(kBlock, x1 - x);
    const std::uint32_t* texels = blockTexels(x, n);
    if (!texels) {
      flush();
      SpanBlock(y, x, n);
      continue;
    }
    if (runN > 0 && (!longStores_ || texels != runTexels + runN)) flush();
    if (runN == 0) runX = x, runTexels = texels;
    runN += n;
    if (!longStores_) flush();
  }
  flush();
}

// A texelLinear_ span: SampleStage's LINEAR texel-for-pixel test made once per row for v (the same value in every
// block, as v has no x gradient) and per block for u, whose steps of exactly 1/width from a texel centre keep
// every pixel on a texel centre. A block that passes reads the texture row itself, SampleStage's own result;
// every other block goes through SpanBlock.
void Draw::LinearTexelSpan(int y, int x0, int x1) {
  const Sampler& sm = stages_[0].sampler;
  const Plane* planes = in_.tex[stages_[0].texCoordIndex];
  const float v = static_cast<float>(planes[1].At(x0, y)) + static_cast<float>(planes[1].gx) * 0.0f;
  int y0, y1;
  std::uint32_t fy;
  Sampler::LinearAxis(v, sm.height, sm.wrapV, &y0, &y1, &fy);
  const std::uint32_t* row =
      fy == 0 ? reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(y0))) : nullptr;
  if (row && texelRunX_ >= 0) return StoreTexelSpan(y, x0, x1, row + texelRunFirst_ + (x0 - texelRunX_));
  TexelBlocks(y, x0, x1, [&](int x, int n) -> const std::uint32_t* {
    if (!row) return nullptr;
    const double a = LinearTexelStart(planes[0], sm.width, x, y);
    if (!(a == std::floor(a) && a >= 0 && a + n <= sm.width && a + n < 4194304.0)) return nullptr;
    return row + static_cast<int>(a);
  });
}

// The pixels x0..x1 − 1 of row y from the texels that follow on from `texels`.
void Draw::StoreTexelSpan(int y, int x0, int x1, const std::uint32_t* texels) {
  if (longStores_) return StoreRun(y, x0, x1 - x0, texels);
  for (int x = x0; x < x1; x += kBlock) (this->*store_)(y, x, std::min(kBlock, x1 - x), texels + (x - x0));
}

// A texel-for-pixel run of any length (store_ takes long runs): stored, or held and joined within TrianglePair.
void Draw::StoreRun(int y, int x, int n, const std::uint32_t* texels) {
  if (pairing_ == Pairing::Hold) {
    held_.push_back({y, x, n, texels});
    return;
  }
  if (pairing_ == Pairing::Join) {
    // The held runs of the rows above, then the one of this row, joined to this run where they meet.
    for (; heldNext_ < held_.size() && held_[heldNext_].y < y; ++heldNext_) {
      const HeldRun& h = held_[heldNext_];
      (this->*store_)(h.y, h.x, h.n, h.texels);
    }
    if (heldNext_ < held_.size() && held_[heldNext_].y == y) {
      const HeldRun h = held_[heldNext_++];
      // The start of the next row's run, which the memory's own prefetching finds late (a new stream per row).
      if (heldNext_ < held_.size()) {
        const HeldRun& next = held_[heldNext_];
        const std::uint8_t* to = target_.Row(static_cast<std::uint32_t>(next.y)) + 4 * static_cast<std::size_t>(next.x);
        for (int line = 0; line < 8; ++line) {
          __builtin_prefetch(reinterpret_cast<const char*>(next.texels) + 64 * line);
          __builtin_prefetch(to + 64 * line);
        }
      }
      if (h.x + h.n == x && h.texels + h.n == texels) return (this->*store_)(y, h.x, h.n + n, h.texels);
      if (x + n == h.x && texels + n == h.texels) return (this->*store_)(y, x, n + h.n, texels);
      (this->*store_)(h.y, h.x, h.n, h.texels);
    }
  }
  (this->*store_)(y, x, n, texels);
}

void Draw::TrianglePair(const RasterVertex* verts, const RasterTriangle& first, const RasterTriangle& second) {
  if (!longStores_) {
    Triangle(verts, first);
    Triangle(verts, second);
    return;
  }
  held_.clear();
  pairing_ = Pairing::Hold;
  Triangle(verts, first);
  pairing_ = Pairing::Join;
  heldNext_ = 0;
  Triangle(verts, second);
  pairing_ = Pairing::None;
  for (; heldNext_ < held_.size(); ++heldNext_) {
    const HeldRun& h = held_[heldNext_];
    (this->*store_)(h.y, h.x, h.n, h.texels);
  }
  held_.clear();
}

// The specialised routine: texels of each stage, the stages, the store chosen for the draw.
void Draw::SpanBlock(int y, int x, int n) {
  const double px = x, py = y;
  float invQStorage[kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  std::uint32_t storage[kStages][kBlock];
  if (texelOnWhite_ && in_.diffuseConst && in_.diffuseArgb == 0xFFFFFFFFu) {
    if (overStore_ && !invQ && ClearMarginsBlock(y, x, n)) return;
    (this->*store_)(y, x, n, SampleStage(stages_[0], px, py, n, invQ, storage[0]));
    return;
  }
  const std::uint32_t* texels[kStages];
  std::uint32_t diffuse[kBlock], specular[kBlock], current[kBlock];
  for (int s = 0; s < activeStages_; ++s) texels[s] = SampleStage(stages_[s], px, py, n, invQ, storage[s]);
  Colours(in_.diffuseConst, in_.diffuseArgb, in_.diffuse, in_.diffuseFixedMask, in_.diffuseFixed, px, py, n, invQ,
          diffuse);
  if (readsSpecular_)
    Colours(in_.specularConst, in_.specularArgb, in_.specular, in_.specularFixedMask, in_.specularFixed, px, py, n,
            invQ, specular);
  CombineFast(n, diffuse, specular, current, texels);
  (this->*store_)(y, x, n, current);
}

// A block of SpanBlock's texel-on-white draws under SRCALPHA/INVSRCALPHA, LINEAR along one row of an A8R8G8B8
// texture under CLAMP, enlarged (a sprite over its clear margin): a pixel that samples alpha 0 leaves its target
// pixel as the store of alpha 0 does, whatever its colour channels, so the pixels outside the run that may show
// (LinearRow32's `shown`) are stored as zeros, unsampled. False (nothing done) when the block is not such a one.
bool Draw::ClearMarginsBlock(int y, int x, int n) {
  static constexpr std::uint32_t kClear[kBlock] = {};
  const StageInfo& st = stages_[0];
  const Sampler& sm = st.sampler;
  const Plane* planes = in_.tex[st.texCoordIndex];
  const float step = static_cast<float>(planes[0].gx);
  // Enlarged: a pixel less than 3/4 of a texel along the row (a texel for pixel has quicker routes).
  if (!sm.linear || sm.wrapU || sm.image->format != D3DFMT_A8R8G8B8 || planes[1].gx != 0.0 ||
      !(std::fabs(step) * static_cast<float>(sm.width) < 0.75f))
    return false;
  const double px = x, py = y;
  float v;
  EvalAttribute(planes[1], px, py, 1, nullptr, &v);  // SampleStage's v of the row
  std::uint32_t texels[kBlock];
  ShownRun shown;
  sm.LinearRow32(n, nullptr, v, 0, texels, static_cast<float>(planes[0].At(px, py)), step, &shown);
  if (shown.begin > 0) (this->*store_)(y, x, shown.begin, kClear);
  if (shown.end > shown.begin) (this->*store_)(y, x + shown.begin, shown.end - shown.begin, texels + shown.begin);
  if (shown.end < n) (this->*store_)(y, x + shown.end, n - shown.end, kClear);
  return true;
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
namespace {

// round(x / 255) in 16-bit lanes for x up to 65025, as Mul255w: (t·257) >> 16 with t = x + 128.
__attribute__((target("avx2"))) inline __m256i Div255Words(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Four pixels of 16-bit channels back to bytes, in order.
__attribute__((target("avx2"))) inline __m128i PackWords(__m256i w) {
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(w, w), 0x08));
}

// SpanBlock's arithmetic after the texels, four pixels a step, lane by lane: the diffuse colour as Colours packs
// it from EvalPlane's base + step·i, the byte MODULATE of CombineFast (Mul255w), and BlendSrcAlpha's
// SRCALPHA/INVSRCALPHA with the target's fill. The lanes past the span compute unused values and are neither read
// from nor written to the target.
__attribute__((target("avx2"))) void NarrowBlend(const NarrowRun& r) {
  static constexpr int kShift[4] = {16, 8, 0, 24};  // r, g, b, a
  const __m128 lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  const __m128i fill = _mm_set1_epi32(static_cast<int>(r.fill));
  const __m256i alphaWords = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                              6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  for (int i = 0; i < r.n; i += 4) {
    __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.texels + i));
    if (r.modulate) {
      const __m128 index = _mm_add_ps(lanes, _mm_set1_ps(static_cast<float>(i)));
      __m128i diffuse = _mm_set1_epi32(static_cast<int>(r.diffuse));
      for (int k = 0; k < 4; ++k) {
        if (!(r.varying >> k & 1)) continue;
        __m128 c = _mm_add_ps(_mm_set1_ps(r.cBase[k]), _mm_mul_ps(_mm_set1_ps(r.cStep[k]), index));
        c = _mm_and_ps(c, _mm_cmpgt_ps(c, _mm_setzero_ps()));  // NaN too
        c = _mm_min_ps(c, _mm_set1_ps(255.0f));
        diffuse = _mm_or_si128(diffuse, _mm_sll_epi32(_mm_cvttps_epi32(_mm_add_ps(c, _mm_set1_ps(0.5f))),
                                                      _mm_cvtsi32_si128(kShift[k])));
      }
      colour = PackWords(Div255Words(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(colour), _mm256_cvtepu8_epi16(diffuse))));
    }
    const __m128i mask = _mm_cmpgt_epi32(_mm_set1_epi32(r.n - i), _mm_setr_epi32(0, 1, 2, 3));
    int* const at = reinterpret_cast<int*>(r.to + i);
    const __m256i s = _mm256_cvtepu8_epi16(colour);
    const __m256i d = _mm256_cvtepu8_epi16(_mm_or_si128(_mm_maskload_epi32(at, mask), fill));
    const __m256i a = _mm256_shuffle_epi8(s, alphaWords);
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(s, a),
                                         _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
    _mm_maskstore_epi32(at, mask, _mm_or_si128(PackWords(Div255Words(sum)), fill));
  }
}

}  // namespace
#endif

void Draw::PrepareNarrowSpans() {
  NarrowRun& r = narrow_;
  r.fill = target_.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
  // SpanBlock stores the texel itself under white diffuse when the stage gives the texel on white.
  r.modulate = narrowColour_ == NarrowColour::TexelTimesDiffuse &&
               !(texelOnWhite_ && in_.diffuseConst && in_.diffuseArgb == 0xFFFFFFFFu);
  r.diffuse = in_.diffuseConst ? in_.diffuseArgb : in_.diffuseFixed;
  r.varying = r.modulate && !in_.diffuseConst ? ~in_.diffuseFixedMask & 0xFu : 0u;
  for (int k = 0; k < 4; ++k)
    if (r.varying >> k & 1) r.cStep[k] = static_cast<float>(in_.diffuse[k].gx);
}

// A span of at most kNarrowSpan pixels of a narrowSpans_ triangle: the pixels SpanBlock gives, without its
// arrays and calls per stage. Its texels are LinearSpan32's, each Sampler::Linear's, whether v varies along the
// span (LinearClampedSteps is LinearSpan32's form for that) or not (LinearSpan32 then reads one row through
// LinearRow32, with the same sums).
void Draw::NarrowSpan(int y, int x0, int x1) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  const StageInfo& st = stages_[0];
  const Plane* planes = in_.tex[st.texCoordIndex];
  const double px = x0, py = y;
  NarrowRun& r = narrow_;
  r.n = x1 - x0;
  alignas(16) std::uint32_t texels[kNarrowSpan];
  LinearClampedSteps(st.sampler, st.sampler.image->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u,
                     static_cast<float>(planes[0].At(px, py)), static_cast<float>(planes[0].gx),
                     static_cast<float>(planes[1].At(px, py)), static_cast<float>(planes[1].gx), r.n, texels);
  r.texels = texels;
  for (int k = 0; k < 4; ++k)
    if (r.varying >> k & 1) r.cBase[k] = static_cast<float>(in_.diffuse[k].At(px, py));
  r.to = reinterpret_cast<std::uint32_t*>(target_.Row(static_cast<std::uint32_t>(y))) + x0;
  NarrowBlend(r);
#else
  SpanBlock(y, x0, x1 - x0);
#endif
}

namespace {

// The texel indices of the pixels 0..n−1 along one axis of a rectangle, whose exact texel coordinate is
// t0 + slope·i. Every span routine floors a float value within 0.13 texels of it (the bounds of TexelRun and
// ConsecutiveRun: magnitudes below 2^19 texels, slopes of at most 64), so a pixel whose coordinate keeps 0.2
// texels from every texel edge reads floor(t) in all of them. Consecutive indices are kept as their first, others
// appended to `indices`. False when a pixel comes nearer an edge or falls outside 0..size−1.
bool PlanAxis(double t0, double slope, int n, int size, std::vector<int>* indices, QuadPlan::Axis* axis) {
  constexpr double kMargin = 0.2, kLimit = 524288.0;
  const double last = t0 + slope * (n - 1);
  if (!(std::fabs(t0) < kLimit && std::fabs(last) < kLimit && std::fabs(slope) <= 64.0)) return false;
  // One texel a pixel: t − i is a straight line, so its two ends tell whether it keeps within [k + 0.2, k + 0.8].
  const double k = std::floor(t0), end = last - (n - 1);
  if (std::min(t0, end) >= k + kMargin && std::max(t0, end) <= k + 1.0 - kMargin && k >= 0 && k + n <= size) {
    axis->first = static_cast<int>(k);
    axis->table = -1;
    return true;
  }
  const std::size_t start = indices->size();
  axis->table = static_cast<int>(start);
  for (int i = 0; i < n; ++i) {
    const double t = t0 + slope * i, f = std::floor(t);
    if (!(t - f >= kMargin && t - f <= 1.0 - kMargin && f >= 0 && f < size)) {
      indices->resize(start);
      return false;
    }
    indices->push_back(static_cast<int>(f));
  }
  return true;
}

}  // namespace

bool Draw::PlanQuads(const RasterVertex* verts, std::size_t vertexCount, const RasterTriangle* triangles,
                     std::size_t triangleCount, QuadPlan* plan) const {
  const StageInfo& st = stages_[0];
  const Sampler& sm = st.sampler;
  if (!fast_ || shader_ || activeStages_ != 1 || triangleCount < 4 || triangleCount % 2 != 0 || !sm.image ||
      st.magLinear || st.minLinear || (sm.image->format != D3DFMT_A8R8G8B8 && sm.image->format != D3DFMT_X8R8G8B8))
    return false;
  const int set = static_cast<int>(st.texCoordIndex);
  plan->quads.clear();
  plan->indices.clear();
  plan->quads.reserve(triangleCount / 2);
  for (std::size_t i = 0; i < triangleCount; i += 2) {
    const RasterTriangle* pair[2] = {&triangles[i], &triangles[i + 1]};
    // Every vertex valid, of one 1/w (affine) and one colour (so flat shading changes nothing).
    const RasterVertex& ref = verts[pair[0]->v[0] < vertexCount ? pair[0]->v[0] : 0];
    std::int64_t X[2][3], Y[2][3];
    for (int t = 0; t < 2; ++t) {
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t id = k < 3 ? pair[t]->v[k] : pair[t]->flat;
        if (id >= vertexCount) return false;
        const RasterVertex& v = verts[id];
        if (!v.valid || !std::isfinite(v.x) || !std::isfinite(v.y) || !(v.rhw > 0.0f) || !std::isfinite(v.rhw) ||
            std::fabs(v.x) > kMaxCoord || std::fabs(v.y) > kMaxCoord || v.rhw != ref.rhw ||
            !std::equal(v.diffuse, v.diffuse + 4, ref.diffuse) || !std::equal(v.specular, v.specular + 4, ref.specular))
          return false;
        if (k == 3) continue;
        X[t][k] = std::llround(static_cast<double>(v.x) * kSub);
        Y[t][k] = std::llround(static_cast<double>(v.y) * kSub);
      }
      // Both triangles drawn: not degenerate, not culled.
      const std::int64_t area = (X[t][1] - X[t][0]) * (Y[t][2] - Y[t][0]) - (X[t][2] - X[t][0]) * (Y[t][1] - Y[t][0]);
      if (area == 0 || (cull_ == D3DCULL_CCW && area < 0) || (cull_ == D3DCULL_CW && area > 0)) return false;
    }
    if (!DisjointPair(verts, *pair[0], *pair[1])) return false;
    // The corners of one axis-aligned rectangle, u a function of x and v of y alone.
    const std::int64_t x0 = std::min({X[0][0], X[0][1], X[0][2]}), x1 = std::max({X[0][0], X[0][1], X[0][2]});
    const std::int64_t y0 = std::min({Y[0][0], Y[0][1], Y[0][2]}), y1 = std::max({Y[0][0], Y[0][1], Y[0][2]});
    float u[2] = {}, v[2] = {};
    bool uSet[2] = {}, vSet[2] = {};
    for (int t = 0; t < 2; ++t)
      for (int k = 0; k < 3; ++k) {
        const int cx = X[t][k] == x0 ? 0 : X[t][k] == x1 ? 1 : -1, cy = Y[t][k] == y0 ? 0 : Y[t][k] == y1 ? 1 : -1;
        if (cx < 0 || cy < 0) return false;
        const float* tex = verts[pair[t]->v[k]].tex[set];
        if ((uSet[cx] && u[cx] != tex[0]) || (vSet[cy] && v[cy] != tex[1])) return false;
        u[cx] = tex[0], v[cy] = tex[1], uSet[cx] = vSet[cy] = true;
      }
    if (!(uSet[0] && uSet[1] && vSet[0] && vSet[1])) return false;
    const std::uint32_t diffuse = ColourOf(ref.diffuse), specular = ColourOf(ref.specular);
    if (i == 0) {
      plan->diffuse = diffuse;
      plan->specular = specular;
    } else if (diffuse != plan->diffuse || specular != plan->specular) {
      return false;
    }
    // The pixels whose centres it covers (left and top edges in, right and bottom out), within the clip.
    const int px0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(x0, kSub), s_.clip.left));
    const int px1 = static_cast<int>(std::min<std::int64_t>(CeilDiv(x1, kSub), s_.clip.right));
    const int py0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(y0, kSub), s_.clip.top));
    const int py1 = static_cast<int>(std::min<std::int64_t>(CeilDiv(y1, kSub), s_.clip.bottom));
    if (px0 >= px1 || py0 >= py1) continue;
    QuadPlan::Quad q{px0, px1, py0, py1, {}, {}};
    auto axis = [&](std::int64_t a0, std::int64_t a1, float c0, float c1, int p0, int n, int size,
                    QuadPlan::Axis* out) {
      const double from = static_cast<double>(a0) / kSub, length = static_cast<double>(a1 - a0) / kSub;
      const double slope = (static_cast<double>(c1) - c0) / length * size;
      return PlanAxis((c0 + (static_cast<double>(c1) - c0) * ((p0 - from) / length)) * size, slope, n, size,
                      &plan->indices, out);
    };
    if (!axis(x0, x1, u[0], u[1], px0, px1 - px0, sm.width, &q.u) ||
        !axis(y0, y1, v[0], v[1], py0, py1 - py0, sm.height, &q.v))
      return false;
    plan->quads.push_back(q);
  }
  return true;
}

void Draw::QuadRows(const QuadPlan& plan) {
  const Sampler& sm = stages_[0].sampler;
  const std::uint32_t force = sm.image->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
  const std::uint8_t* const bits = sm.image->bits.data();
  const std::ptrdiff_t pitch = sm.image->pitch;
  in_ = Interp{};
  in_.diffuseArgb = plan.diffuse;
  in_.specularArgb = plan.specular;
  // The rectangles that reach a few rows at a time, then each row of those.
  constexpr int kChunkRows = 16, kPrefetchRows = 6;
  // One list a thread, kept from draw to draw (see HeldRuns).
  thread_local std::vector<const QuadPlan::Quad*> active;
  std::uint32_t texels[kBlock];
  for (int top = s_.clip.top; top < s_.clip.bottom; top += kChunkRows) {
    const int bottom = std::min<int>(s_.clip.bottom, top + kChunkRows);
    active.clear();
    for (const QuadPlan::Quad& q : plan.quads)
      if (q.y0 < bottom && q.y1 > top) active.push_back(&q);
    for (int y = top; y < bottom; ++y) {
      int runX = 0, runN = 0;  // the gathered pixels runX..runX + runN − 1
      for (const QuadPlan::Quad* q : active) {
        if (y < q->y0 || y >= q->y1) continue;
        const int j = y - q->y0;
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            bits + pitch * (q->v.table < 0 ? q->v.first + j : plan.indices[q->v.table + j]));
        // The texels this rectangle reads a few rows further down: the columns of a stretch list read texture
        // rows of their own, a pattern the memory's own prefetching does not follow.
        if (q->v.table < 0)
          __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(row + q->u.first) +
                                                           static_cast<std::uintptr_t>(kPrefetchRows * pitch)));
        // A span that does not continue the gathered ones goes after them (it may overlap them).
        if (runN > 0 && q->x0 != runX + runN) GatheredBlock(y, runX, runN, texels), runN = 0;
        for (int x = q->x0; x < q->x1;) {
          if (runN == kBlock) GatheredBlock(y, runX, runN, texels), runN = 0;
          if (runN == 0) runX = x;
          const int take = std::min(q->x1 - x, kBlock - runN), i = x - q->x0;
          std::uint32_t* to = texels + runN;
          if (q->u.table < 0) {
            // Two texels a word: narrow columns are a few texels each.
            const std::uint32_t* from = row + q->u.first + i;
            const std::uint64_t force2 = force * 0x100000001ull;
            int k = 0;
            for (; k + 2 <= take; k += 2) {
              std::uint64_t pair;
              std::memcpy(&pair, from + k, 8);
              pair |= force2;
              std::memcpy(to + k, &pair, 8);
            }
            if (k < take) to[k] = from[k] | force;
          } else {
            const int* index = plan.indices.data() + q->u.table + i;
            for (int k = 0; k < take; ++k) to[k] = row[index[k]] | force;
          }
          runN += take;
          x += take;
        }
      }
      if (runN > 0) GatheredBlock(y, runX, runN, texels);
    }
  }
}

// SpanBlock's stages and store for texels already fetched, with the plan's constant colours.
void Draw::GatheredBlock(int y, int x, int n, const std::uint32_t* texels) {
  if (texelOnWhite_ && in_.diffuseArgb == 0xFFFFFFFFu) return (this->*store_)(y, x, n, texels);
  std::uint32_t diffuse[kBlock], specular[kBlock], current[kBlock];
  std::fill(diffuse, diffuse + n, in_.diffuseArgb);
  if (readsSpecular_) std::fill(specular, specular + n, in_.specularArgb);
  CombineFast(n, diffuse, specular, current, &texels);
  (this->*store_)(y, x, n, current);
}

}  // namespace platform::d3d8::raster
