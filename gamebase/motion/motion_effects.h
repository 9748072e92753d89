// The motion textures of kinds 1-41: fading, twelve zooms about a pivot, six vertical moves along a sine path
// and four spins, each zoom and move also with a fade. One template draws them all from the class's row of the
// tables in motion_effects.cpp; the classes themselves are generated from ORVANE_MOTION_EFFECT_CLASSES.
//
// The progress counters (one convention for every effect class): each class declares one to three linear
// counters with a fixed start and end value, all with GetMotionFrame() steps, so they finish on the same frame.
// Starting a motion either way re-ranges each counter and keeps its step (a reversed motion continues from where
// it stands); Show puts the counters on their end, Hide on their start; the in-motion steps them forward, the
// out-motion back, and the out-motion is drawn by the in-motion's formula.
#pragma once

#include "base/math/counter.h"
#include "gamebase/motion/motion_texture.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace VaduZiriZOV4er::GameBase {

struct CounterRange {
  std::int32_t start;
  std::int32_t end;
};

// Ranges: a type with a static constexpr std::array<CounterRange, N> kRanges, in declaration order.
template <class Ranges>
class CCountedMotionTexture : public CMotionTextureBase {
 public:
  static constexpr std::size_t kCounterCount = Ranges::kRanges.size();

  CCountedMotionTexture() { Hide(); }

  void OnStartIn() override { _Rerange(); }
  void OnStartOut() override { _Rerange(); }
  void OnShow() override { _Place(GetMotionFrame()); }
  void OnHide() override { _Place(0); }
  bool UpdateIn() override {
    bool end = true;
    for (auto& counter : m_Counters) {
      counter.Next();
      end = counter.IsEnd() && end;
    }
    return end;
  }
  bool UpdateOut() override {
    bool begin = true;
    for (auto& counter : m_Counters) {
      counter.Back();
      begin = counter.IsBegin() && begin;
    }
    return begin;
  }
  void DrawOut(const Matrix4x4* matrix) override { DrawIn(matrix); }

  // The current value of counter i.
  std::int32_t GetCounterValue(std::size_t i) { return m_Counters[i].GetValue(); }

 private:
  void _Rerange() {
    for (std::size_t i = 0; i < kCounterCount; ++i) {
      const std::int32_t step = m_Counters[i].GetStep();
      m_Counters[i].Set(Ranges::kRanges[i].start, Ranges::kRanges[i].end, GetMotionFrame());
      m_Counters[i].SetStep(step);  // clamped to the new step count
    }
  }
  void _Place(std::int32_t step) {
    for (std::size_t i = 0; i < kCounterCount; ++i) {
      m_Counters[i].Set(Ranges::kRanges[i].start, Ranges::kRanges[i].end, GetMotionFrame());
      m_Counters[i].SetStep(step);
    }
  }

  Base::Math::CLinearCounter m_Counters[kCounterCount];
};

enum class MotionShape { kFade, kZoom, kMove, kRotate };

// One row of the effect tables: the shape, its number (zoom 1-12, move 1-6; rotate 1 grows from a point, 2
// shrinks from double size, 0 keeps its size) and whether it fades.
template <MotionShape S, int N, bool Fade>
struct MotionEffect {
  static constexpr MotionShape kShape = S;
  static constexpr int kNumber = N;
  static constexpr bool kFades = Fade;
  static constexpr bool kScales = S == MotionShape::kRotate && N != 0;
  static constexpr CounterRange kFadeRange{0, 256};

  static constexpr CounterRange MainRange() {
    switch (S) {
      case MotionShape::kFade: return kFadeRange;
      case MotionShape::kZoom:
        if (N <= 2) return {0, 1024};
        if (N == 3) return {0, 384};
        if (N == 4) return {256, 640};
        if (N <= 6) return {0, 512};
        return {0, 128};
      case MotionShape::kMove: return N <= 4 ? CounterRange{0, 1024} : CounterRange{0, 128};
      case MotionShape::kRotate: break;
    }
    return {0, 1024};
  }
  static constexpr std::size_t kCount = S == MotionShape::kFade ? 1 : 1 + (kScales ? 1 : 0) + (Fade ? 1 : 0);
  static constexpr std::array<CounterRange, kCount> Build() {
    std::array<CounterRange, kCount> ranges{};
    std::size_t i = 0;
    ranges[i++] = MainRange();
    if constexpr (kScales) ranges[i++] = {0, 1024};
    if constexpr (S != MotionShape::kFade && Fade) ranges[i++] = kFadeRange;
    return ranges;
  }
  static constexpr std::array<CounterRange, kCount> kRanges = Build();
};

template <class Effect>
class CEffectMotionTexture : public CCountedMotionTexture<Effect> {
 public:
  using Matrix4x4 = Base::Math::Matrix4x4;
  void DrawIn(const Matrix4x4* matrix) override;
};

// X(kind, class name, shape, number, fades), in kind order 1-41.
#define ORVANE_MOTION_ZOOM_PAIR(X, n) \
  X(2 * (n), CZoom##n##MotionTexture, kZoom, n, false) X(2 * (n) + 1, CZoomFade##n##MotionTexture, kZoom, n, true)
#define ORVANE_MOTION_MOVE_PAIR(X, n)                        \
  X(24 + 2 * (n), CMove##n##MotionTexture, kMove, n, false) \
  X(25 + 2 * (n), CMoveFade##n##MotionTexture, kMove, n, true)
#define ORVANE_MOTION_EFFECT_CLASSES(X)                                                                    \
  X(1, CFadeMotionTexture, kFade, 0, true)                                                                \
  ORVANE_MOTION_ZOOM_PAIR(X, 1) ORVANE_MOTION_ZOOM_PAIR(X, 2) ORVANE_MOTION_ZOOM_PAIR(X, 3)              \
  ORVANE_MOTION_ZOOM_PAIR(X, 4) ORVANE_MOTION_ZOOM_PAIR(X, 5) ORVANE_MOTION_ZOOM_PAIR(X, 6)              \
  ORVANE_MOTION_ZOOM_PAIR(X, 7) ORVANE_MOTION_ZOOM_PAIR(X, 8) ORVANE_MOTION_ZOOM_PAIR(X, 9)              \
  ORVANE_MOTION_ZOOM_PAIR(X, 10) ORVANE_MOTION_ZOOM_PAIR(X, 11) ORVANE_MOTION_ZOOM_PAIR(X, 12)           \
  ORVANE_MOTION_MOVE_PAIR(X, 1) ORVANE_MOTION_MOVE_PAIR(X, 2) ORVANE_MOTION_MOVE_PAIR(X, 3)              \
  ORVANE_MOTION_MOVE_PAIR(X, 4) ORVANE_MOTION_MOVE_PAIR(X, 5) ORVANE_MOTION_MOVE_PAIR(X, 6)              \
  X(38, CRotate1MotionTexture, kRotate, 1, false)                                                         \
  X(39, CRotateFade1MotionTexture, kRotate, 1, true)                                                      \
  X(40, CRotate2MotionTexture, kRotate, 2, false)                                                         \
  X(41, CRotateFade2MotionTexture, kRotate, 0, true)

#define ORVANE_MOTION_DECLARE_CLASS(kind, Name, shape, n, fades) \
  class Name final : public CEffectMotionTexture<MotionEffect<MotionShape::shape, n, fades>> {};
ORVANE_MOTION_EFFECT_CLASSES(ORVANE_MOTION_DECLARE_CLASS)
#undef ORVANE_MOTION_DECLARE_CLASS

}  // namespace VaduZiriZOV4er::GameBase
