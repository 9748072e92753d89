// What the overlay layers (noise, scrolling, sand, rain) share in their drawing: the texture formats, pools and
// filters they ask for, and the small matrices of the row-vector convention they build their draws from.
#pragma once

#include "base/math/matrix.h"
#include "base/math/sin_table.h"

namespace VaduZiriZOV4er::GameLibrary::Overlay {

constexpr int kFormatA8R8G8B8 = 21;
constexpr int kPoolManaged = 1;
constexpr int kPoolSystem = 2;
constexpr int kFilterPoint = 1;
constexpr int kFilterLinear = 2;

inline Base::Math::Matrix4x4 Move(float x, float y) {
  Base::Math::Matrix4x4 m;
  return Base::Math::MatrixTranslation(m, x, y, 0.0f);
}

// a, then b (a point goes through a first).
inline Base::Math::Matrix4x4 Times(const Base::Math::Matrix4x4& a, const Base::Math::Matrix4x4& b) {
  Base::Math::Matrix4x4 out;
  return Base::Math::MatrixMultiply(out, a, b);
}

// The rotation by the angle (512 a turn) from the sine table.
inline Base::Math::Matrix4x4 Turn(int angle) {
  const float c = static_cast<float>(Base::Math::CSinTable::Entry(angle + 128)) / 65536.0f;
  const float n = static_cast<float>(Base::Math::CSinTable::Entry(angle)) / 65536.0f;
  Base::Math::Matrix4x4 m;
  m.Set(c, n, 0, 0, -n, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return m;
}

}  // namespace VaduZiriZOV4er::GameLibrary::Overlay
