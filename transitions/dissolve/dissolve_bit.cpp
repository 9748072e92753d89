// The ordered and spiral 4 x 4 dissolves: one kernel template over the threshold table.
#include "transitions/dissolve/dissolve_kernel.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

const std::int32_t DissolveBit1Thresholds[16] = {
    256, 640, 128, 768,   //
    896, 512, 1024, 384,  //
    128, 768, 256, 640,   //
    1024, 384, 896, 512,
};
const std::int32_t DissolveBit2Thresholds[16] = {
    64, 128, 192, 256,   //
    768, 832, 896, 320,  //
    704, 1024, 960, 384, //
    640, 576, 512, 448,
};

namespace {

// The cells of a tile that are drawn: one bit per cell, on when the progress is at least the threshold - 64.
template <const std::int32_t* Thresholds>
struct TileDissolve {
  template <int D, int S>
  static void Run(dissolve_detail::DissolveFrame& f) {
    std::uint32_t cells = 0;
    for (int i = 0; i < 16; ++i)
      if (f.progress >= Thresholds[i] - 64) cells |= 1u << i;
    // Clipping only moves the position right and down, so both phases are never negative.
    const int firstColumn = (f.x0 - f.dstX) & 3;
    dissolve_detail::ForRowBands(f, f.height, f.width, [&](int first, int last) {
      BlendBlitInfo info = f.info;
      info.SeekDst<dissolve_detail::kBits<D>>(f.x0, f.y0 + first);
      info.SeekSrc<dissolve_detail::kBits<S>>(f.src.left, f.src.top + first);
      int row = (f.y0 + first - f.dstY) & 3;
      for (int j = first; j < last; ++j) {
        const std::uint32_t rowCells = cells >> (row * 4);
        int column = firstColumn;
        for (int i = 0; i < f.width; ++i) {
          if (rowCells & (1u << column)) BlendPixelByMode<D, S>(&info, i, i, 255);
          column = (column + 1) & 3;
        }
        info.NextRow();
        row = (row + 1) & 3;
      }
    });
  }
};

using OrderedDissolve = TileDissolve<DissolveBit1Thresholds>;
using SpiralDissolve = TileDissolve<DissolveBit2Thresholds>;

}  // namespace

#define ORVANE_DISSOLVE_BIT1_KERNEL(D, S) ORVANE_DISSOLVE_DEFINE_KERNEL(Bit1, OrderedDissolve, D, S)
#define ORVANE_DISSOLVE_BIT2_KERNEL(D, S) ORVANE_DISSOLVE_DEFINE_KERNEL(Bit2, SpiralDissolve, D, S)
ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_BIT1_KERNEL)
ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_BIT2_KERNEL)

#define ORVANE_DISSOLVE_Bit1_ENTRY(D, S) &DissolveBit1_##D##_From_##S,
#define ORVANE_DISSOLVE_Bit2_ENTRY(D, S) &DissolveBit2_##D##_From_##S,
ORVANE_DISSOLVE_DEFINE_LEVELS(Bit1)
ORVANE_DISSOLVE_DEFINE_LEVELS(Bit2)

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
