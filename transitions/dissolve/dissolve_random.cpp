// The random-block dissolve with its block copy, the row and column noise smears with the column pixel blend,
// and the generators of their kernels.
#include "transitions/dissolve/dissolve_random.h"

#include "transitions/dissolve/dissolve_kernel.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {

using Base::Math::CRandom;
using dissolve_detail::DissolveFrame;
using dissolve_detail::kBits;

// The generator of one kernel: a function-local static, made on the first call.
template <class Effect, int D, int S>
CRandom& KernelRandom() {
  static CRandom random;
  return random;
}

// The source format whose per-mode kernels blend a pair: an X8R8G8B8 source is blended with the R8G8B8-source
// kernels (the same three colour bytes) except onto R8G8B8 and X8R8G8B8, which have kernels of their own.
template <int D, int S>
constexpr int kKernelSource =
    (S == Fmt::X8R8G8B8 && D != Fmt::R8G8B8 && D != Fmt::X8R8G8B8) ? Fmt::R8G8B8 : S;

// One pixel in the context's mode, from explicit addresses; a mode outside 0-4 changes nothing.
template <int D, int S>
inline void BlendByMode(const BlendBlitInfo& info, std::uint8_t* dst, const std::uint8_t* src,
                        std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha, std::uint8_t opacity) {
  switch (info.mode) {
    case BlendBlitMode::Opacity:
      BlendPixelOpacity<D, S>(dst, src, opacity);
      break;
    case BlendBlitMode::ColorKey:
      BlendPixelColorKey<D, S>(dst, src, info.colorKey, opacity);
      break;
    case BlendBlitMode::SrcAlpha:
      BlendPixelOpacity<D, S>(dst, src, BlendProduct(opacity, *srcAlpha));
      break;
    case BlendBlitMode::DstAlpha:
      BlendPixelDstAlpha<D, S>(dst, dstAlpha, src, opacity);
      break;
    case BlendBlitMode::BothAlpha:
      BlendPixelBothAlpha<D, S>(dst, dstAlpha, src, *srcAlpha, opacity);
      break;
    default:
      break;
  }
}

struct RowPointers {
  std::uint8_t* dst;
  const std::uint8_t* src;
  std::uint8_t* dstAlpha;
  const std::uint8_t* srcAlpha;
};
inline RowPointers Save(const BlendBlitInfo& info) {
  return {info.dstRow, info.srcRow, info.dstAlphaRow, info.srcAlphaRow};
}
inline void Put(BlendBlitInfo& info, const RowPointers& p) {
  info.dstRow = p.dst, info.srcRow = p.src, info.dstAlphaRow = p.dstAlpha, info.srcAlphaRow = p.srcAlpha;
}

// ---- random-block copy ----

template <int D, int S>
void BlockCopy(BlendBlitInfo& info, int dstColumn, int srcColumn, std::uint8_t opacity, int width, int height) {
  constexpr int K = kKernelSource<D, S>;
  constexpr int kDst = PixelFormat<D>::kBytes, kSrc = PixelFormat<S>::kBytes;
  const RowPointers kept = Save(info);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const std::ptrdiff_t dc = std::ptrdiff_t(dstColumn) + c, sc = std::ptrdiff_t(srcColumn) + c;
      BlendByMode<D, K>(info, info.dstRow + dc * kDst, info.srcRow + sc * kSrc,
                        info.dstAlphaRow ? info.dstAlphaRow + dc : nullptr,
                        info.srcAlphaRow ? info.srcAlphaRow + sc : nullptr, opacity);
    }
    info.NextRow();
  }
  Put(info, kept);
}

// ---- random-block dissolve ----

struct RandomBlocks {
  template <int D, int S>
  static void Run(DissolveFrame& f) {
    CRandom& random = KernelRandom<RandomBlocks, D, S>();
    BlendBlitInfo& info = f.info;
    info.SeekDst<kBits<D>>(f.x0, f.y0);
    info.SeekSrc<kBits<S>>(f.src.left, f.src.top);
    const int w4 = f.width - f.width % 4, wr = f.width % 4;
    const int h4 = f.height - f.height % 4, hr = f.height % 4;
    auto band = [&](int height) {
      for (int x = 0; x < w4; x += 4)
        if (int(random.GenRand() & 0x3FF) <= f.progress) BlockCopy<D, S>(info, x, x, 255, 4, height);
      if (wr > 0 && int(random.GenRand() & 0x3FF) <= f.progress) BlockCopy<D, S>(info, w4, w4, 255, wr, height);
    };
    for (int y = 0; y < h4; y += 4) {
      band(4);
      for (int i = 0; i < 4; ++i) info.NextRow();
    }
    if (hr > 0) band(hr);
  }
};

// ---- the smears ----

// The run rule shared by both smears along a line of `length` pixels: calls write(start, runLength, centre) for
// every run, centre counted from the line's start, in draw order.
template <class Write>
inline void CutRuns(CRandom& random, int e, int length, Write write) {
  const std::uint32_t range = std::uint32_t(e);
  int pos = int(random.GetRandom(range)) - e / 2;
  while (pos < length + e) {
    const int r = int(random.GetRandom(range));
    const int run = r < 2 ? 2 : r;
    write(pos, run, pos + run / 2);
    pos += run;
  }
}

struct RowSmear {
  template <int D, int S>
  static void Run(DissolveFrame& f) {
    CRandom& random = KernelRandom<RowSmear, D, S>();
    BlendBlitInfo& info = f.info;
    const int e = 1024 - f.progress;
    info.SeekDst<kBits<D>>(0, f.y0);
    info.SeekSrc<kBits<S>>(0, f.src.top);
    // Destination columns that may be written: inside the surface and the clip rectangle.
    const int lo = std::max(0, f.clip.left), hi = std::min(f.dstWidth, f.clip.right);
    for (int k = 0; k < f.height; ++k) {
      CutRuns(random, e, f.width, [&](int x, int run, int centre) {
        const int c = f.src.left + centre;
        if (c < 0 || c >= f.srcWidth) return;
        const int from = std::max(f.x0 + x, lo), to = std::min(f.x0 + x + run, hi);
        for (int d = from; d < to; ++d) BlendPixelByMode<D, S>(&info, d, c, 255);
      });
      info.NextRow();
    }
  }
};

template <int D, int S>
void ColumnPixelMode(BlendBlitInfo& info, std::uint8_t opacity) {
  BlendByMode<D, S>(info, info.dstRow, info.srcRow, info.dstAlphaRow, info.srcAlphaRow, opacity);
}

template <int D, int S>
void ColumnPixel(BlendBlitInfo& info, std::uint8_t opacity, int dstColumn, int dstRow, int srcColumn, int srcRow) {
  const RowPointers kept = Save(info);
  info.MoveDst<kBits<D>>(dstColumn, dstRow);
  info.MoveSrc<kBits<S>>(srcColumn, srcRow);
  ColumnPixelMode<D, kKernelSource<D, S>>(info, opacity);
  Put(info, kept);
}

struct ColumnSmear {
  template <int D, int S>
  static void Run(DissolveFrame& f) {
    CRandom& random = KernelRandom<ColumnSmear, D, S>();
    BlendBlitInfo& info = f.info;
    const int e = 1024 - f.progress;
    info.SeekDst<kBits<D>>(f.x0, 0);
    info.SeekSrc<kBits<S>>(f.src.left, 0);
    const int lo = std::max(0, f.clip.top), hi = std::min(f.dstHeight, f.clip.bottom);
    for (int i = f.src.left; i < f.src.right; ++i) {
      CutRuns(random, e, f.height, [&](int y, int run, int centre) {
        const int c = f.src.top + centre;
        if (c < 0 || c >= f.srcHeight) return;
        const int from = std::max(f.y0 + y, lo), to = std::min(f.y0 + y + run, hi);
        for (int d = from; d < to; ++d) ColumnPixel<D, S>(info, 255, 0, d, 0, c);
      });
      info.SeekDst<kBits<D>>(f.x0 + i + 1 - f.src.left, 0);
      info.SeekSrc<kBits<S>>(i + 1, 0);
    }
  }
};

}  // namespace

#define ORVANE_DISSOLVE_RANDOM_KERNELS(D, S)                                                                     \
  ORVANE_DISSOLVE_DEFINE_KERNEL(Bit3, RandomBlocks, D, S)                                                        \
  ORVANE_DISSOLVE_DEFINE_KERNEL(ZyamiZyami1, RowSmear, D, S)                                                     \
  ORVANE_DISSOLVE_DEFINE_KERNEL(ZyamiZyami2, ColumnSmear, D, S)                                                  \
  void DissolveBit3Block_##D##_From_##S(BlendBlitInfo& info, int dstColumn, int srcColumn, std::uint8_t opacity, \
                                        int width, int height) {                                                \
    BlockCopy<Fmt::D, Fmt::S>(info, dstColumn, srcColumn, opacity, width, height);                             \
  }                                                                                                              \
  void DissolveZyamiZyami2Pixel_##D##_From_##S(BlendBlitInfo& info, std::uint8_t opacity, int dstColumn,        \
                                               int dstRow, int srcColumn, int srcRow) {                          \
    ColumnPixel<Fmt::D, Fmt::S>(info, opacity, dstColumn, dstRow, srcColumn, srcRow);                           \
  }                                                                                                              \
  void DissolveZyamiZyami2PixelMode_##D##_From_##S(BlendBlitInfo& info, std::uint8_t opacity) {                 \
    ColumnPixelMode<Fmt::D, kKernelSource<Fmt::D, Fmt::S>>(info, opacity);                                       \
  }
ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_RANDOM_KERNELS)

#define ORVANE_DISSOLVE_Bit3_ENTRY(D, S) &DissolveBit3_##D##_From_##S,
#define ORVANE_DISSOLVE_ZyamiZyami1_ENTRY(D, S) &DissolveZyamiZyami1_##D##_From_##S,
#define ORVANE_DISSOLVE_ZyamiZyami2_ENTRY(D, S) &DissolveZyamiZyami2_##D##_From_##S,
ORVANE_DISSOLVE_DEFINE_LEVELS(Bit3)
ORVANE_DISSOLVE_DEFINE_LEVELS(ZyamiZyami1)
ORVANE_DISSOLVE_DEFINE_LEVELS(ZyamiZyami2)

CRandom* GetDissolveRandom(DissolveRandomEffect effect, int dstFormat, int srcFormat) {
  using Getter = CRandom& (*)();
#define ORVANE_DISSOLVE_BLOCKS_GETTER(D, S) &KernelRandom<RandomBlocks, Fmt::D, Fmt::S>,
#define ORVANE_DISSOLVE_ROWS_GETTER(D, S) &KernelRandom<RowSmear, Fmt::D, Fmt::S>,
#define ORVANE_DISSOLVE_COLUMNS_GETTER(D, S) &KernelRandom<ColumnSmear, Fmt::D, Fmt::S>,
  static constexpr Getter kBlocks[] = {ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_BLOCKS_GETTER)};
  static constexpr Getter kRows[] = {ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_ROWS_GETTER)};
  static constexpr Getter kColumns[] = {ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_COLUMNS_GETTER)};
  const int d = FormatIndex(dstFormat), s = FormatIndex(srcFormat);
  if (d < 0 || s < 0) return nullptr;
  const Getter* table = effect == DissolveRandomEffect::kBlocks     ? kBlocks
                        : effect == DissolveRandomEffect::kRowSmear ? kRows
                                                                    : kColumns;
  return &table[d * kFormatCount + s]();
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
