// The random-block dissolve with its block copy, the row and column noise smears with the column pixel blend,
// and the generators of their kernels.
#include "transitions/dissolve/dissolve_random.h"

#include "transitions/dissolve/dissolve_kernel.h"

#include <algorithm>
#include <cstddef>
#include <vector>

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
    const int w4 = f.width - f.width % 4, wr = f.width % 4;
    const int h4 = f.height - f.height % 4, hr = f.height % 4;
    // Which blocks are copied, in the generator's order (band by band, left to right, the narrow block last);
    // then the copies, bands of blocks at once.
    const int across = w4 / 4 + (wr > 0 ? 1 : 0), down = h4 / 4 + (hr > 0 ? 1 : 0);
    std::vector<std::uint8_t> copied(static_cast<std::size_t>(across) * down);
    for (std::uint8_t& c : copied) c = int(random.GenRand() & 0x3FF) <= f.progress;
    dissolve_detail::ForRowBands(f, down, 4 * f.width, [&](int first, int last) {
      BlendBlitInfo info = f.info;
      info.SeekDst<kBits<D>>(f.x0, f.y0 + 4 * first);
      info.SeekSrc<kBits<S>>(f.src.left, f.src.top + 4 * first);
      for (int b = first; b < last; ++b) {
        const int height = 4 * b < h4 ? 4 : hr;
        const std::uint8_t* band = copied.data() + static_cast<std::size_t>(b) * across;
        for (int k = 0; k < across; ++k)
          if (band[k]) BlockCopy<D, S>(info, 4 * k, 4 * k, 255, 4 * k < w4 ? 4 : wr, height);
        for (int i = 0; i < 4; ++i) info.NextRow();
      }
    });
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

// The runs of every line of a smear, cut in the generator's order (line by line) before any pixel is drawn, so
// the lines can then be drawn at once: per line, the pixels from..to − 1 along it showing the pixel at `centre`
// of the source line, only runs that draw something, in order along the line.
struct SmearRuns {
  struct Run {
    int from, to, centre;
  };
  std::vector<Run> runs;
  std::vector<std::size_t> starts;  // line k's runs: starts[k] .. starts[k + 1] − 1

  // lines lines of `length` pixels from position `at` on the destination (its pixels lo..hi − 1 writable),
  // source lines from `source` with `sourceLength` pixels.
  void Cut(CRandom& random, int e, int lines, int length, int at, int lo, int hi, int source, int sourceLength) {
    runs.clear();
    starts.assign(1, 0);
    for (int k = 0; k < lines; ++k) {
      CutRuns(random, e, length, [&](int x, int run, int centre) {
        const int c = source + centre;
        if (c < 0 || c >= sourceLength) return;
        const int from = std::max(at + x, lo), to = std::min(at + x + run, hi);
        if (from < to) runs.push_back({from, to, c});
      });
      starts.push_back(runs.size());
    }
  }
  const Run* begin(int k) const { return runs.data() + starts[k]; }
  const Run* end(int k) const { return runs.data() + starts[k + 1]; }
};

// The runs of the calling thread's smears, kept from frame to frame: a frame's runs take megabytes at the
// smallest run ranges, and memory given back and taken again every frame costs page faults and, with the row
// workers running, address-space flushes on every processor.
SmearRuns& ThreadSmearRuns() {
  static thread_local SmearRuns runs;
  return runs;
}

struct RowSmear {
  template <int D, int S>
  static void Run(DissolveFrame& f) {
    CRandom& random = KernelRandom<RowSmear, D, S>();
    // Destination columns that may be written: inside the surface and the clip rectangle.
    SmearRuns& cut = ThreadSmearRuns();
    cut.Cut(random, 1024 - f.progress, f.height, f.width, f.x0, std::max(0, f.clip.left),
            std::min(f.dstWidth, f.clip.right), f.src.left, f.srcWidth);
    dissolve_detail::ForRowBands(f, f.height, f.width, [&](int first, int last) {
      BlendBlitInfo info = f.info;
      info.SeekDst<kBits<D>>(0, f.y0 + first);
      info.SeekSrc<kBits<S>>(0, f.src.top + first);
      for (int k = first; k < last; ++k) {
        for (const SmearRuns::Run* r = cut.begin(k); r != cut.end(k); ++r)
          for (int d = r->from; d < r->to; ++d) BlendPixelByMode<D, S>(&info, d, r->centre, 255);
        info.NextRow();
      }
    });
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

// Rows of a column smear's band drawn across all columns at once: one column's pixels lie a pitch apart, so a
// band drawn column by column from top to bottom misses the cache at nearly every pixel.
constexpr int kColumnSmearRows = 16;

struct ColumnSmear {
  template <int D, int S>
  static void Run(DissolveFrame& f) {
    CRandom& random = KernelRandom<ColumnSmear, D, S>();
    SmearRuns& cut = ThreadSmearRuns();
    const int columns = f.src.right - f.src.left;
    cut.Cut(random, 1024 - f.progress, columns, f.height, f.y0, std::max(0, f.clip.top),
            std::min(f.dstHeight, f.clip.bottom), f.src.top, f.srcHeight);
    // Bands of destination rows at once; within a band every column's runs that reach it, clipped to it. Where
    // source and destination lie apart no pixel written is read, so the order of the writes does not matter and
    // a band goes a few rows at a time; otherwise column by column, each from top to bottom.
    const int lo = std::max(0, f.clip.top), hi = std::min(f.dstHeight, f.clip.bottom);
    const int step = dissolve_detail::ApartInMemory(f) ? kColumnSmearRows : std::max(hi - lo, 1);
    dissolve_detail::ForRowBands(f, std::max(hi - lo, 0), f.width, [&](int first, int last) {
      // Each column's next run to draw, from the band's top on.
      static thread_local std::vector<const SmearRuns::Run*> next;
      next.resize(static_cast<std::size_t>(columns));
      for (int k = 0; k < columns; ++k)
        next[static_cast<std::size_t>(k)] = std::partition_point(
            cut.begin(k), cut.end(k), [&](const SmearRuns::Run& run) { return run.to <= lo + first; });
      BlendBlitInfo info = f.info;
      for (int rows = first; rows < last; rows += step) {
        const int top = lo + rows, bottom = lo + std::min(rows + step, last);
        for (int k = 0; k < columns; ++k) {
          info.SeekDst<kBits<D>>(f.x0 + k, 0);
          info.SeekSrc<kBits<S>>(f.src.left + k, 0);
          const SmearRuns::Run*& r = next[static_cast<std::size_t>(k)];
          for (const SmearRuns::Run* end = cut.end(k); r != end && r->from < bottom; ++r) {
            for (int d = std::max(r->from, top); d < std::min(r->to, bottom); ++d)
              ColumnPixel<D, S>(info, 255, 0, d, 0, r->centre);
            if (r->to > bottom) break;  // goes on below
          }
        }
      }
    });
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
