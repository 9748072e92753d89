// A 512-entry sine table in 16.16 fixed point; angles are in 1/512 of a turn.
#pragma once

#include <cstdint>

namespace VaduZiriZOV4er::Base::Math {

class CSinTable {
 public:
  static constexpr int kSize = 512;
  static constexpr int kQuarter = kSize / 4;

  // Entry i = sin(i x 2 pi / 512) x 65536, truncated toward zero.
  static const std::int32_t* GetTable();
  static std::int32_t Entry(int index) { return GetTable()[index & (kSize - 1)]; }
  static float Sin(int angle) { return static_cast<float>(Entry(angle)) / 65536.0f; }
  static float Cos(int angle) { return static_cast<float>(Entry(angle + kQuarter)) / 65536.0f; }
};

// The cosine of angle x 2 pi / 512 read from the sine table a quarter turn ahead: entry (angle + 128) & 511
// over 65536 in single precision, so any integer angle wraps into one turn and the quarter turns are exact.
inline float CosLookup(int angle) { return CSinTable::Cos(angle); }

}  // namespace VaduZiriZOV4er::Base::Math
