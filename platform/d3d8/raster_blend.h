// Blending and the store: what a draw's blend is, and the blend of runs of 32-bit pixels that other stages use
// (the stores themselves are Draw's, in raster_blend.cpp).
#pragma once

#include "platform/d3d8/raster_common.h"

namespace platform::d3d8::raster {

struct BlendInfo {
  bool enabled;
  DWORD src, dest, op;
  DWORD writeMask;  // D3DRS_COLORWRITEENABLE: 1 red, 2 green, 4 blue, 8 alpha
};

// SRCALPHA/INVSRCALPHA over a run of 32-bit pixels. `fill` is ORed into the destination before and the result
// after (0xFF000000 for targets without alpha).
void BlendSrcAlpha(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t fill);

}  // namespace platform::d3d8::raster
