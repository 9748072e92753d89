/*
 * Blends one rectangle of pixels onto another in software, for each listed pair of pixel formats.
 * BlendRectPair clips the rectangle, hands same-format work to a SIMD kernel where one fits, and
 * otherwise fills a BlendBlitInfo and lets BlendRows walk the rows with the kernel of the chosen
 * mode. The macros at the end turn these templates into named functions. The order is fixed: clip,
 * Init, seek both cursors, then walk.
 */
#include "graphics2d/blit/blend.h"

#include "graphics2d/blit/blend_mmx.h"

#include <cstring>
#include "base/util/utility.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// Leaves the cursors at the first pixel of each buffer; the Seek methods count from the base
// pointers stored here, so they must come after. An absent alpha plane gets step and pitch 0, and
// its presence or absence also feeds the choice of mode.
void BlendBlitInfo::Init(std::uint8_t* dBits, const std::uint8_t* sBits, std::uint8_t* dAlpha,
                         const std::uint8_t* sAlpha, bool colorKeyEnabled, std::uint32_t key, int dPitch, int sPitch,
                         int dAlphaPitch, int sAlphaPitch) {
  dstBits = dBits;
  srcBits = sBits;
  dstAlpha = dAlpha;
  srcAlpha = sAlpha;
  colorKey = key;
  dstPitch = dPitch;
  srcPitch = sPitch;
  dstRow = dBits;
  srcRow = sBits;
  dstAlphaRow = dAlpha;
  srcAlphaRow = sAlpha;
  mode = ChooseBlendMode(dAlpha != nullptr, sAlpha != nullptr, colorKeyEnabled);
  dstAlphaStep = dAlpha ? 1 : 0;
  dstAlphaPitch = dAlpha ? dAlphaPitch : 0;
  srcAlphaStep = sAlpha ? 1 : 0;
  srcAlphaPitch = sAlpha ? sAlphaPitch : 0;
}

// Works on unpacked copies and writes all four bytes back. A source alpha of 0 writes the
// destination's own values again; a source alpha of 255, or a destination alpha of 0, copies the
// source with its alpha.
void BlendPixelARGB(const std::uint8_t* src, std::uint8_t* dst) {
  Bgra d{dst[0], dst[1], dst[2], dst[3]};
  blend_detail::Over(Bgra{src[0], src[1], src[2], src[3]}, d);
  dst[0] = d.b, dst[1] = d.g, dst[2] = d.r, dst[3] = d.a;
}

// The colour is four bytes in the order blue, green, red, alpha. Its alpha decides the store: 0
// leaves the pixel, 255 packs the colour without reading the destination, and values between mix
// the two.
#define ORVANE_G2D_DEFINE_STORE(F)                                                    \
  void BlendPixel_##F##_Store(std::uint8_t* dst, const std::uint8_t* color) {         \
    blend_detail::Store<Fmt::F>(dst, Bgra{color[0], color[1], color[2], color[3]});  \
  }
ORVANE_G2D_DEFINE_STORE(R8G8B8)
ORVANE_G2D_DEFINE_STORE(X8R8G8B8)
ORVANE_G2D_DEFINE_STORE(R5G6B5)
ORVANE_G2D_DEFINE_STORE(X1R5G5B5)
ORVANE_G2D_DEFINE_STORE(A1R5G5B5)
ORVANE_G2D_DEFINE_STORE(A4R4G4B4)
ORVANE_G2D_DEFINE_STORE(R3G3B2)
ORVANE_G2D_DEFINE_STORE(A8R3G3B2)
ORVANE_G2D_DEFINE_STORE(X4R4G4B4)
#undef ORVANE_G2D_DEFINE_STORE

namespace {

using OpacityKernel = void (*)(std::uint8_t*, const std::uint8_t*, int, int, int, int, const RECT&, int);
using SrcAlphaKernel = void (*)(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int, int, int, int, int,
                                const RECT&, int);
// The primary template below holds four null pointers, so a format may be looked up only if it has
// a specialisation. The format test in BlendRectPair names the same four and has to be kept in
// step.
struct SimdKernels {
  OpacityKernel opacity, opacityPrefetch;
  SrcAlphaKernel srcAlpha, srcAlphaPrefetch;
};

// The SIMD kernels of the four same-format pairs that have them.
template <int F>
constexpr SimdKernels kSimd{};
// X8R8G8B8 stays out of this list because it has its own specialisation below, and a second one
// would not compile.
#define ORVANE_G2D_SIMD(F)                                                                                 \
  template <>                                                                                              \
  constexpr SimdKernels kSimd<Fmt::F>{&BlendRectMMX_Opacity_##F, &BlendRectMMXPrefetch_Opacity_##F,       \
                                      &BlendRectMMX_SrcAlpha_##F, &BlendRectMMXPrefetch_SrcAlpha_##F};
ORVANE_G2D_SIMD(R8G8B8)
ORVANE_G2D_SIMD(R5G6B5)
ORVANE_G2D_SIMD(X1R5G5B5)
#undef ORVANE_G2D_SIMD
// The X8R8G8B8 source-alpha kernel runs faster without its prefetches (bench_blend), so both selections take
// the plain form; the results are the same.
template <>
constexpr SimdKernels kSimd<Fmt::X8R8G8B8>{&BlendRectMMX_Opacity_X8R8G8B8, &BlendRectMMXPrefetch_Opacity_X8R8G8B8,
                                          &BlendRectMMX_SrcAlpha_X8R8G8B8, &BlendRectMMX_SrcAlpha_X8R8G8B8};

// The rows of the clipped rectangle, one pixel at a time through the switch; the mode is fixed for the call,
// so the loop is specialised per mode.
// A8R8G8B8 sprites onto 32-bit surfaces at full opacity, word by word: a transparent source pixel leaves the
// destination, an opaque one is stored unless the destination already shows its colour (the same early exits as
// the Opacity kernel), and partial alphas go through the kernel itself.
template <int D>
inline void BlendPixelArgbFull(std::uint8_t* d, const std::uint8_t* s) {
  std::uint32_t sw;
  std::memcpy(&sw, s, 4);
  // The fourth byte in memory is the alpha, which a little-endian load puts in the top eight bits.
  const std::uint32_t alpha = sw >> 24;
  if (alpha == 0) return;
  if (alpha == 255) {
    std::uint32_t dw;
    std::memcpy(&dw, d, 4);
    // X8R8G8B8 compares the colour and stores X 0; A8R8G8B8 compares and stores all four bytes.
    constexpr std::uint32_t mask = D == Fmt::X8R8G8B8 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    // For X8R8G8B8, source 0xFF336699 on 0x12336699 differs in no colour bit, so the old word
    // stays with its 0x12; on any other colour 0x00336699 is stored.
    const std::uint32_t out = ((dw ^ sw) & mask) ? (sw & mask) : dw;
    std::memcpy(d, &out, 4);
    return;
  }
  // Only alphas 1 to 254 get here, and the opacity is 255 because BlendRows takes this path for no
  // other value.
  BlendPixelOpacity<D, Fmt::A8R8G8B8>(d, s, 255);
}

template <int D>
void BlendRowsArgbFull(BlendBlitInfo& info, int w, int h) {
  // Selects the alpha bytes of two neighbouring pixels in one 64-bit word.
  constexpr std::uint64_t kAlphas = 0xFF000000FF000000ull;
  for (int row = 0; row < h; ++row, info.NextRow()) {
    std::uint8_t* d = info.dstRow;
    const std::uint8_t* s = info.srcRow;
    // Both loops share this counter: a row of 10 pixels runs two groups of four, then two single
    // pixels.
    int i = 0;
    // Four pixels at a time: all transparent, or all opaque, are decided for the four at once.
    for (; i + 4 <= w; i += 4, d += 16, s += 16) {
      std::uint64_t s0, s1;
      std::memcpy(&s0, s, 8);
      std::memcpy(&s1, s + 8, 8);
      // The OR is zero only if all four alphas are 0, so the destination is not even read.
      if (((s0 | s1) & kAlphas) == 0) continue;
      // The AND keeps every alpha bit only if all four are 255. Alphas 255, 255, 255, 0 fail both
      // tests and go through the single-pixel function below.
      if ((s0 & s1 & kAlphas) == kAlphas) {
        using Words = std::uint32_t __attribute__((vector_size(16)));
        Words sw, dw;
        std::memcpy(&sw, s, 16);
        std::memcpy(&dw, d, 16);
        constexpr std::uint32_t mask = D == Fmt::X8R8G8B8 ? 0x00FFFFFFu : 0xFFFFFFFFu;
        const Words differs = ((dw ^ sw) & mask) != 0;  // all ones where the colour differs
        // Picks per pixel without a branch: lanes that differ take the masked source, the others
        // keep their old word, as in the single-pixel function.
        dw = (differs & (sw & mask)) | (~differs & dw);
        std::memcpy(d, &dw, 16);
        continue;
      }
      for (int k = 0; k < 16; k += 4) BlendPixelArgbFull<D>(d + k, s + k);
    }
    for (; i < w; ++i, d += 4, s += 4) BlendPixelArgbFull<D>(d, s);
  }
}

// The mode is a template argument, so each instance holds only its own kernel call. The walk moves
// the cursors in info, which end up below the last row; a second walk needs a new seek.
template <int D, int S, int Mode>
void BlendRows(BlendBlitInfo& info, int w, int h, std::uint8_t a) {
  if constexpr (Mode == BlendBlitMode::Opacity && S == Fmt::A8R8G8B8 &&
                (D == Fmt::X8R8G8B8 || D == Fmt::A8R8G8B8)) {
    // Below 255 the opacity scales each source alpha, so even opaque pixels must be mixed and the
    // word-by-word shortcut no longer holds.
    if (a == 255) {
      BlendRowsArgbFull<D>(info, w, h);
      return;
    }
  }
  for (int row = 0; row < h; ++row, info.NextRow()) {
    std::uint8_t* d = info.dstRow;
    const std::uint8_t* s = info.srcRow;
    // The pixel pointers advance by their format's size, while i indexes the alpha planes, which
    // have one byte per pixel.
    for (int i = 0; i < w; ++i, d += PixelFormat<D>::kBytes, s += PixelFormat<S>::kBytes) {
      if constexpr (Mode == BlendBlitMode::Opacity) {
        BlendPixelOpacity<D, S>(d, s, a);
      } else if constexpr (Mode == BlendBlitMode::ColorKey) {
        BlendPixelColorKey<D, S>(d, s, info.colorKey, a);
      } else if constexpr (Mode == BlendBlitMode::SrcAlpha) {
        // The plane byte is folded into the opacity by a product, so the plain opacity kernel
        // serves this mode too.
        BlendPixelOpacity<D, S>(d, s, blend_detail::T(a, info.srcAlphaRow[i]));
      } else if constexpr (Mode == BlendBlitMode::DstAlpha) {
        BlendPixelDstAlpha<D, S>(d, info.dstAlphaRow + i, s, a);
      } else {
        // Here plane and opacity are combined by a sum inside the kernel: 200 and 100 give 200 +
        // 100 - 255 = 45, while 100 and 100 clamp to 0 and leave the pixel alone.
        BlendPixelBothAlpha<D, S>(d, info.dstAlphaRow + i, s, info.srcAlphaRow[i], a);
      }
    }
  }
}

}  // namespace

template <int D, int S>
bool BlendRectPair(std::uint8_t* dstBits, const std::uint8_t* srcBits, std::uint8_t* dstAlpha,
                   const std::uint8_t* srcAlpha, bool colorKeyEnabled, std::uint32_t colorKey, int dstPitch,
                   int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int opacity, int dstWidth, int dstHeight,
                   int srcWidth, int srcHeight, int x, int y, const RECT& srcRect, const RECT& clipRect) {
  if (dstBits == nullptr || srcBits == nullptr) return false;
  // Clamped before the narrowing to eight bits further down, where 300 would otherwise wrap to 44.
  opacity = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
  RECT src = srcRect;
  POINT pos{x, y};
  // Clipping adjusts the local copies of the rectangle and the position. Nothing left to draw
  // counts as success.
  if (!ClipBlitRects(&src, &pos, clipRect, dstWidth, dstHeight, srcWidth, srcHeight)) return true;
  if constexpr (D == S && (D == Fmt::R8G8B8 || D == Fmt::X8R8G8B8 || D == Fmt::R5G6B5 || D == Fmt::X1R5G5B5)) {
    // The kernels take neither a destination plane nor a colour key. A plain copy with the key
    // enabled therefore goes to the loop below, while a source plane takes the kernel whether or
    // not the key is enabled.
    if (dstAlpha == nullptr && (srcAlpha != nullptr || !colorKeyEnabled)) {
      const CCPUID* cpu = CCPUID::GetInstance();
      if (cpu->Has(CCPUID::kSSE | CCPUID::kMMX)) {
        const bool prefetch = cpu->Has(CCPUID::kSSE);
        const SimdKernels& k = kSimd<D>;
        if (srcAlpha != nullptr)
          (prefetch ? k.srcAlphaPrefetch : k.srcAlpha)(dstBits, srcBits, srcAlpha, dstPitch, srcPitch, srcAlphaPitch,
                                                       pos.x, pos.y, src, opacity);
        else
          (prefetch ? k.opacityPrefetch : k.opacity)(dstBits, srcBits, dstPitch, srcPitch, pos.x, pos.y, src,
                                                     opacity);
        return true;
      }
    }
  }
  BlendBlitInfo info;
  info.Init(dstBits, srcBits, dstAlpha, srcAlpha, colorKeyEnabled, colorKey, dstPitch, srcPitch, dstAlphaPitch,
            srcAlphaPitch);
  // The seek templates expect bits per pixel and divide by 8 again: a 3-byte format passes 24 and
  // steps 3 bytes.
  info.SeekDst<PixelFormat<D>::kBytes * 8>(pos.x, pos.y);
  info.SeekSrc<PixelFormat<S>::kBytes * 8>(src.left, src.top);
  const int w = src.right - src.left, h = src.bottom - src.top;
  if (h <= 0) return true;
  const auto a = std::uint8_t(opacity);
  // Turns the run-time mode into a template argument once per call, which keeps the choice out of
  // the pixel loop.
  switch (info.mode) {
    case BlendBlitMode::Opacity: BlendRows<D, S, BlendBlitMode::Opacity>(info, w, h, a); break;
    case BlendBlitMode::ColorKey: BlendRows<D, S, BlendBlitMode::ColorKey>(info, w, h, a); break;
    case BlendBlitMode::SrcAlpha: BlendRows<D, S, BlendBlitMode::SrcAlpha>(info, w, h, a); break;
    case BlendBlitMode::DstAlpha: BlendRows<D, S, BlendBlitMode::DstAlpha>(info, w, h, a); break;
    default: BlendRows<D, S, BlendBlitMode::BothAlpha>(info, w, h, a); break;
  }
  return true;
}

// The BlendPixel function without a mode in its name needs a context whose cursors are already
// set, and counts dstX and srcX from them. The others take pixel pointers directly. Source alpha
// has no function of its own, since it is the opacity kernel with a scaled opacity.
#define ORVANE_G2D_DEFINE_BLEND(D, S)                                                                              \
  bool BlendRect_##D##_From_##S(std::uint8_t* dstBits, const std::uint8_t* srcBits, std::uint8_t* dstAlpha,       \
                                const std::uint8_t* srcAlpha, bool colorKeyEnabled, std::uint32_t colorKey,        \
                                int dstPitch, int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int opacity,     \
                                int dstWidth, int dstHeight, int srcWidth, int srcHeight, int x, int y,            \
                                const RECT& srcRect, const RECT& clipRect) {                                       \
    return BlendRectPair<Fmt::D, Fmt::S>(dstBits, srcBits, dstAlpha, srcAlpha, colorKeyEnabled, colorKey,          \
                                         dstPitch, srcPitch, dstAlphaPitch, srcAlphaPitch, opacity, dstWidth,      \
                                         dstHeight, srcWidth, srcHeight, x, y, srcRect, clipRect);                 \
  }                                                                                                                \
  void BlendPixel_##D##_From_##S(BlendBlitInfo* info, int dstX, int srcX, std::uint8_t opacity) {                 \
    BlendPixelByMode<Fmt::D, Fmt::S>(info, dstX, srcX, opacity);                                                   \
  }                                                                                                                \
  void BlendPixel_Opacity_##D##_From_##S(std::uint8_t* dst, const std::uint8_t* src, std::uint8_t opacity) {      \
    BlendPixelOpacity<Fmt::D, Fmt::S>(dst, src, opacity);                                                          \
  }                                                                                                                \
  void BlendPixel_ColorKey_##D##_From_##S(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t colorKey,     \
                                          std::uint8_t opacity) {                                                  \
    BlendPixelColorKey<Fmt::D, Fmt::S>(dst, src, colorKey, opacity);                                               \
  }                                                                                                                \
  void BlendPixel_DstAlpha_##D##_From_##S(std::uint8_t* dst, std::uint8_t* dstAlpha, const std::uint8_t* src,     \
                                          std::uint8_t opacity) {                                                  \
    BlendPixelDstAlpha<Fmt::D, Fmt::S>(dst, dstAlpha, src, opacity);                                               \
  }                                                                                                                \
  void BlendPixel_BothAlpha_##D##_From_##S(std::uint8_t* dst, std::uint8_t* dstAlpha, const std::uint8_t* src,    \
                                           std::uint8_t srcAlpha, std::uint8_t opacity) {                          \
    BlendPixelBothAlpha<Fmt::D, Fmt::S>(dst, dstAlpha, src, srcAlpha, opacity);                                    \
  }
// BlendRectPair's body exists only in this file, so this expansion is what generates its code for
// the listed pairs.
ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_DEFINE_BLEND)
#undef ORVANE_G2D_DEFINE_BLEND

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
