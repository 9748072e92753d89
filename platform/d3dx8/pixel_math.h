// Arithmetic the pixel-shader interpreter and its compiled span programs share, so both give the same floats.
#pragma once

namespace platform::d3dx {

// Clamps with NaN going to lo, so no later conversion sees a NaN. (Two plain selects: they become max/min.)
inline float Clamp(float x, float lo, float hi) {
  const float y = x > lo ? x : lo;
  return y < hi ? y : hi;
}

// Result scale (the _x2, _x4, _x8, _d2, _d4, _d8 shifts) and clamp (_sat, or the version's register range).
struct Post {
  float scale, lo, hi;
};

}  // namespace platform::d3dx
