// The matrices of the geometric transitions, in the row-vector convention (a point is multiplied from the
// left, so in a product the leftmost matrix acts first). Angles are indices into the integer sine table, 512 to
// a turn.
#pragma once

#include "base/math/matrix.h"
#include "base/math/sin_table.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D::Trans3DMatrix {

using Math::Matrix4x4;

inline float Sin(int angle) { return Math::CSinTable::Sin(angle); }
inline float Cos(int angle) { return Math::CSinTable::Cos(angle); }

// Translation by (x, y, 0).
inline Matrix4x4 Tr(float x, float y) {
  Matrix4x4 m;
  return Math::MatrixTranslation(m, x, y, 0.0f);
}

// Scales x and y by s, then moves the origin to the centre of a w x h picture.
inline Matrix4x4 Zs(float s, float w, float h) {
  Matrix4x4 m;
  return m.Set(s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, w / 2.0f, h / 2.0f, 0, 1);
}

inline Matrix4x4 Rz(int a) {
  Matrix4x4 m;
  return m.Set(Cos(a), Sin(a), 0, 0, -Sin(a), Cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

inline Matrix4x4 Rx(int a) {
  Matrix4x4 m;
  return m.Set(1, 0, 0, 0, 0, Cos(a), Sin(a), 0, 0, -Sin(a), Cos(a), 0, 0, 0, 0, 1);
}

// About y, as the rotate-zoom turns.
inline Matrix4x4 Ry(int a) {
  Matrix4x4 m;
  return m.Set(Cos(a), 0, -Sin(a), 0, 0, 1, 0, 0, Sin(a), 0, Cos(a), 0, 0, 0, 0, 1);
}

// About y the other way, as the triangle-break turns.
inline Matrix4x4 RyReversed(int a) {
  Matrix4x4 m;
  return m.Set(Cos(a), 0, Sin(a), 0, 0, 1, 0, 0, -Sin(a), 0, Cos(a), 0, 0, 0, 0, 1);
}

// a x b: a acts first.
inline Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 out;
  return Math::MatrixMultiply(out, a, b);
}

// Tr(-w/2, -h/2) x middle x Zs(s, w, h): middle applied about the centre of a w x h picture scaled by s.
inline Matrix4x4 AboutCentre(const Matrix4x4& middle, float s, float w, float h) {
  return Tr(-w / 2.0f, -h / 2.0f) * middle * Zs(s, w, h);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D::Trans3DMatrix
