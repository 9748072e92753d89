// The texture stages (fixed function): a stage's state and sampler, and the byte form of its operations that
// the specialised routine runs (the generic routine works channel by channel, with the same results).
#pragma once

#include "platform/d3d8/raster_sample.h"

namespace platform::d3d8::raster {

struct StageInfo {
  DWORD colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
  DWORD texCoordIndex;
  Sampler sampler;
  bool magLinear, minLinear;
};

// out[i] = op(a[i], b[i]) over `count` bytes (a block of A8R8G8B8 words, a byte a channel); `w` holds the blend
// alpha of the BLEND*ALPHA operations.
using OperateBytesFn = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int);

}  // namespace platform::d3d8::raster
