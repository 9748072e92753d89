// The weighted sum of taps (PixelTapSum, shader_hook.h) as one loop over a span: the texels of every tap are
// converted, weighted, added and packed lane by lane, four channels of a pixel side by side in the lanes, with
// the float arithmetic of the decoded pixel program (and so of the interpreter) step by step: c / 255 as
// c·2^-8 + c·(1/65280), every product and sum rounded to float, no fused multiply-add.
//
// A step's clamp is left out where the step's value cannot leave its range (worked out once from the weights:
// rounding to float is monotonic, so the values of a step lie between the sums of the least and the greatest
// products, texels 0 and 255); where it is applied it is the program's (NaN to lo). Taps that read one run of
// texels at offsets a few texels apart (a blur along a row) convert those texels once.
#pragma once

#include <cstdint>

#include "platform/d3d8/shader_hook.h"

namespace platform::d3d8 {

class TapSumKernel {
 public:
  explicit TapSumKernel(const PixelTapSum& sum);

  // The colours (A8R8G8B8) of n pixels, 0 <= n <= kPixelProgramSpan; texels[k] holds tap k's n texels.
  void Run(const std::uint32_t* const* texels, int n, std::uint32_t* out) const;
  // The colour of one pixel (texels[k][0] tap k's texel): Run's for n = 1, without its look for runs.
  std::uint32_t RunOne(const std::uint32_t* const* texels) const;

  int taps() const { return taps_; }

  // Lane data: channel order b, g, r, a (the bytes of an A8R8G8B8 word), repeated over sixteen lanes.
  struct Lanes {
    alignas(64) float weight[PixelTapSum::kMaxTaps][16];
    alignas(64) float lo[PixelTapSum::kMaxTaps][16];
    alignas(64) float hi[PixelTapSum::kMaxTaps][16];
  };

 private:
  int taps_ = 0;
  bool clamps_ = false;  // some step's clamp can change a value
  Lanes lanes_;
};

}  // namespace platform::d3d8
