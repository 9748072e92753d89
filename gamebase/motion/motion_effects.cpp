/*
 * Turns counter values into the matrix and alpha with which a picture is drawn while its motion
 * runs. DrawIn reads the main counter, takes a scale, a vertical offset or a rotation from the
 * helper functions according to the effect's shape, and passes the result to _DrawRect. The shape
 * is chosen at compile time, so each instantiation holds just its own branch. The end of the file
 * instantiates the template for the listed effects and checks their numbering while compiling.
 */
#include "gamebase/motion/motion_effects.h"

#include "base/math/sin_table.h"

#include <cstdint>

namespace VaduZiriZOV4er::GameBase {

using Base::Math::CosLookup;
using Base::Math::CSinTable;
using Base::Math::Matrix4x4;

namespace {

float SinLookup(int angle) { return CSinTable::Sin(angle); }

// translation(-px, -py, 0) x [diagonal (sx, sy, 1, 1) with fourth row (px, py, 0, 1)]: a scale about (px, py).
Matrix4x4 ScaleAbout(float sx, float sy, float px, float py) {
  // The pivot goes to the origin first, and the fourth row brings it back after scaling. With px
  // 100 and sx 0.5, x = 0 becomes -100, then -50, then 50, while x = 100 stays put.
  Matrix4x4 toPivot, scale, out;
  Base::Math::MatrixTranslation(toPivot, -px, -py, 0.0f);
  scale.Set(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, px, py, 0, 1);
  return Base::Math::MatrixMultiply(out, toPivot, scale);
}

struct ZoomStep {
  float sx, sy, px, py;
};

// Row n of the zoom table at counter value s for a w x h rectangle.
ZoomStep Zoom(int n, int s, float w, float h) {
  // Shrinks toward or grows from the centre unless a case names an edge. Case 1 runs from 0 to 1
  // and case 2 from 2 down to 1: at s = 512 they give 0.5 and 1.5.
  const float cx = w * 0.5f, cy = h * 0.5f;
  switch (n) {
    case 1: {
      const float q = static_cast<float>(s) / 1024.0f;
      return {q, q, cx, cy};
    }
    case 2: {
      const float q = 1.0f + static_cast<float>(1024 - s) / 1024.0f;
      return {q, q, cx, cy};
    }
    // One formula serves both numbers; they differ by their counter range, 0 to 384 against 256 to
    // 640.
    case 3:
    case 4: {
      const float q = 1.0f + 0.7f * CosLookup(s);
      return {q, q, cx, cy};
    }
    case 5: return {1.0f + 0.6f * SinLookup(s), 1.0f + 0.6f * SinLookup(s + 256), cx, cy};
    case 6: return {1.0f + 0.6f * SinLookup(s + 256), 1.0f + 0.6f * SinLookup(s), cx, cy};
    case 7: return {1.0f + CosLookup(s), 1.0f + CosLookup(s + 256), cx, cy};
    case 8: return {1.0f + CosLookup(s + 256), 1.0f + CosLookup(s), cx, cy};
    // Cases 9 to 12 scale one axis and hold one edge still: top, bottom, left and right in that
    // order.
    case 9: return {1.0f, SinLookup(s), cx, 0.0f};
    case 10: return {1.0f, SinLookup(s), cx, h};
    case 11: return {SinLookup(s), 1.0f, 0.0f, cy};
    default: return {SinLookup(s), 1.0f, w, cy};
  }
}

// Row n of the move table: the vertical offset at counter value m for half height k.
int MoveOffset(int n, int m, int k) {
  struct Row {
    int shift;  // index = (m >> shift) + base
    int base;
    int sign;
  };
  // Over the counter's range the indices run 0 to 256 for moves 1 and 2, 0 to 512 for 3 and 4, 128
  // to 256 for 5 and 384 to 512 for 6.
  static constexpr Row kRows[] = {{2, 0, -1}, {2, 0, 1}, {1, 0, -1}, {1, 0, 1}, {0, 128, 1}, {0, 384, 1}};
  const Row& row = kRows[n - 1];
  const std::int64_t product = static_cast<std::int64_t>(row.sign) * k * CSinTable::Entry((m >> row.shift) + row.base);
  return static_cast<int>(product >> 16);  // arithmetic: a negative product rounds toward minus infinity
}

}  // namespace

template <class Effect>
void CEffectMotionTexture<Effect>::DrawIn(const Matrix4x4* matrix) {
  if (this->GetTexture() == nullptr) return;
  const RECT r = this->GetRect();
  const POINT pos = this->GetPos();
  const float x = static_cast<float>(pos.x), y = static_cast<float>(pos.y);
  const std::int32_t main = this->GetCounterValue(0);
  int alpha = this->GetAlpha();
  // The fade range is always the last counter, and for the plain fade it is also the main one.
  // Alpha 200 at counter value 128 gives 100.
  if constexpr (Effect::kFades) alpha = alpha * this->GetCounterValue(Effect::kCount - 1) / 256;

  if constexpr (Effect::kShape == MotionShape::kFade) {
    SetDeviceTextureFilter(2, 2);
    this->_DrawRect(this->_Placed(*matrix, x, y), alpha);
    SetDeviceTextureFilter(2, 2);  // the fade leaves linear filtering on
  } else if constexpr (Effect::kShape == MotionShape::kMove) {
    const int k = (r.bottom - r.top) / 2;
    const int d = MoveOffset(Effect::kNumber, main, k);
    this->_DrawRect(this->_Placed(*matrix, x, y + static_cast<float>(d)), alpha);
  } else {
    const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
    Matrix4x4 local;
    if constexpr (Effect::kShape == MotionShape::kZoom) {
      const ZoomStep z = Zoom(Effect::kNumber, main, w, h);
      local = ScaleAbout(z.sx, z.sy, z.px, z.py);
    } else {
      // The angle follows the sine table rather than the counter directly: main 0 to 1024 reads
      // entries 0 to 128.
      const int theta = static_cast<int>((static_cast<std::int64_t>(CSinTable::Entry(main / 8)) * 1024) >> 16);
      const float c = CosLookup(theta), s = SinLookup(theta);
      float q = 1.0f;
      // Counter 1 is a scale only for numbers 1 and 2. For number 0 it holds the fade, so q must
      // stay 1.
      if constexpr (Effect::kNumber == 1) q = static_cast<float>(this->GetCounterValue(1)) / 1024.0f;
      if constexpr (Effect::kNumber == 2) q = 1.0f + static_cast<float>(1024 - this->GetCounterValue(1)) / 1024.0f;
      Matrix4x4 rotation, turned;
      rotation.Set(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
      Matrix4x4 toCentre;
      Base::Math::MatrixTranslation(toCentre, -w * 0.5f, -h * 0.5f, 0.0f);
      Base::Math::MatrixMultiply(turned, toCentre, rotation);
      Matrix4x4 scale;
      // Needed even when q is 1, because its fourth row moves the centre back from the origin.
      scale.Set(q, 0, 0, 0, 0, q, 0, 0, 0, 0, 1, 0, w * 0.5f, h * 0.5f, 0, 1);
      Base::Math::MatrixMultiply(local, turned, scale);
    }
    Matrix4x4 moved;
    // The local effect comes before the caller's matrix, since its pivot is measured in the
    // rectangle's own coordinates.
    Base::Math::MatrixMultiply(moved, local, *matrix);
    SetDeviceTextureFilter(2, 2);
    this->_DrawRect(this->_Placed(moved, x, y), alpha);
    SetDeviceTextureFilter(1, 1);
  }
}

#define ORVANE_MOTION_INSTANTIATE(kind, Name, shape, n, fades) \
  template class CEffectMotionTexture<MotionEffect<MotionShape::shape, n, fades>>;
// DrawIn is defined here and not in the header, so a listed effect needs this instantiation to
// link. Two rows with equal shape, number and fade flag would instantiate the same class twice,
// which does not compile.
ORVANE_MOTION_EFFECT_CLASSES(ORVANE_MOTION_INSTANTIATE)
#undef ORVANE_MOTION_INSTANTIATE

// The kinds of the list run 1, 2, 3 ... in order, which the factory's table relies on.
namespace {
constexpr int kListedKinds[] = {
#define ORVANE_MOTION_KIND(kind, Name, shape, n, fades) kind,
    ORVANE_MOTION_EFFECT_CLASSES(ORVANE_MOTION_KIND)
#undef ORVANE_MOTION_KIND
};
constexpr bool KindsInOrder() {
  for (std::size_t i = 0; i < std::size(kListedKinds); ++i)
    if (kListedKinds[i] != static_cast<int>(i) + 1) return false;
  // A new kind in the list must also raise this count, or the build stops.
  return std::size(kListedKinds) == 41;
}
static_assert(KindsInOrder());
}  // namespace

}  // namespace VaduZiriZOV4er::GameBase
