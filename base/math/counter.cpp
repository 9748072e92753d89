/*
 * Steps an integer between two ends along a curve. Each Set prepares its curve and calls
 * _SetRange, which rewinds to step 0; Next, Back and SetStep then change m_Step and let _Update
 * refresh m_Value. _Update asks the virtual _Calc only for steps strictly between the ends. In the
 * curved counters a negative step count mirrors the curve, so that it is measured from the end
 * value backwards.
 */
#include "base/math/counter.h"

#include <cmath>
#include <limits>

namespace VaduZiriZOV4er::Base::Math {

namespace {

constexpr double kDegreeToRadian = 0.017453292519943295;

// int32 arithmetic with two's-complement wrap-around, as the curves are defined.
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Conversion toward zero; values outside int32 saturate instead of being undefined.
std::int32_t Trunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::int32_t Abs(std::int32_t v) {
  // The smallest int32 has no positive counterpart, so negating it would overflow.
  if (v == std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::max();
  return v < 0 ? -v : v;
}

}  // namespace

// ---- common part ----

void CCounterBase::_SetRange(std::int32_t start, std::int32_t end, std::int32_t stepCount) {
  m_Start = start;
  m_End = end;
  // At least one step keeps the divisions by the count valid and the two ends on different steps.
  m_StepCount = stepCount == 0 ? 1 : Abs(stepCount);
  SetStep(0);
}

void CCounterBase::Set(std::int32_t start, std::int32_t end, std::int32_t steps) { _SetRange(start, end, steps); }

std::int32_t CCounterBase::SetStep(std::int32_t step) {
  // A negative step counts by its size, and _Update then clamps it: with 10 steps, -3 goes to step
  // 3 and 15 to step 10.
  m_Step = Abs(step);
  _Update();
  return m_Value;
}

void CCounterBase::Next() {
  if (IsEnd()) return;
  ++m_Step;
  _Update();
}

void CCounterBase::Back() {
  if (IsBegin()) return;
  --m_Step;
  _Update();
}

void CCounterBase::_Update() {
  if (m_Step < 0) m_Step = 0;
  if (m_Step > m_StepCount) m_Step = m_StepCount;
  // The ends are taken as stored, so rounding inside a curve can never shift them.
  if (m_Step == 0) {
    m_Value = m_Start;
  } else if (m_Step == m_StepCount) {
    m_Value = m_End;
  } else {
    m_Value = _Calc(m_Step);
  }
}

// ---- linear ----

void CLinearCounter::Set(std::int32_t start, std::int32_t end, std::int32_t steps) {
  _SetRange(start, end, Abs(steps));
}

std::int32_t CLinearCounter::_Calc(std::int32_t step) {
  if (m_StepCount <= 0) return m_Start;
  // Multiplying before dividing keeps the fraction until the end: 0 to 10 in 4 steps gives 0, 2,
  // 5, 7, 10. The range times the step must fit int32, or the product wraps.
  return WrapAdd(m_Start, WrapMul(WrapSub(m_End, m_Start), step) / m_StepCount);
}

// ---- quadratic ----

void CQuadraticCounter::Set(std::int32_t start, std::int32_t end, std::int32_t steps) {
  if (steps == 0) steps = 1;
  const std::int32_t n = Abs(steps);
  const double nn = static_cast<double>(n) * static_cast<double>(n);
  m_bReversed = steps < 0;
  m_Base = m_bReversed ? end : start;
  // Dividing by n squared makes the curve reach the far end at s = n. From 0 to 100 with 10 steps,
  // step 2 gives 4; with -10 steps, s is 8 and the value is 100 - 64 = 36.
  m_K = m_bReversed ? (static_cast<double>(start) - end) / nn : (static_cast<double>(end) - start) / nn;
  _SetRange(start, end, n);
}

std::int32_t CQuadraticCounter::_Calc(std::int32_t step) {
  const std::int32_t s = m_bReversed ? m_StepCount - step : step;
  // The square is an int32 product, which wraps once s exceeds 46340.
  return Trunc(static_cast<double>(WrapMul(s, s)) * m_K + m_Base);
}

// ---- logarithmic ----

void CLogCounter::Set(std::int32_t start, std::int32_t end, std::int32_t steps) {
  if (steps == 0) steps = 1;
  const std::int32_t n = Abs(steps);
  // Adding 1 makes the logarithm 0 at s = 0, where the curve sits on its base value. From 0 to 100
  // in 9 steps, step 4 gives 100 * ln 5 / ln 10, cut to 69.
  const double scale = std::log(static_cast<double>(n) + 1.0);
  m_bReversed = steps < 0;
  m_Base = m_bReversed ? end : start;
  m_K = m_bReversed ? (static_cast<double>(start) - end) / scale : (static_cast<double>(end) - start) / scale;
  _SetRange(start, end, n);
}

std::int32_t CLogCounter::_Calc(std::int32_t step) {
  const std::int32_t s = m_bReversed ? m_StepCount - step : step;
  return Trunc(std::log(static_cast<double>(s) + 1.0) * m_K + m_Base);
}

// ---- sine ----

void CSinCounter::Set(std::int32_t start, std::int32_t end, std::int32_t steps) {
  if (steps == 0) steps = 1;
  m_bReversed = steps < 0;
  _SetRange(start, end, Abs(steps));
}

std::int32_t CSinCounter::_Calc(std::int32_t step) {
  const double n = m_StepCount;
  if (m_bReversed) {
    // The remaining steps are spread over a quarter turn and measured back from the end value.
    // From 0 to 100, step 1 of 4 gives 38 forward (sine of 22.5 degrees) but 7 reversed (100 minus
    // 92.4, cut).
    const double angle = static_cast<double>(m_StepCount - step) * 90.0 / n * kDegreeToRadian;
    return Trunc(std::sin(angle) * (static_cast<double>(m_Start) - m_End) + m_End);
  }
  const double angle = static_cast<double>(step) * 90.0 / n * kDegreeToRadian;
  return Trunc(std::sin(angle) * (static_cast<double>(m_End) - m_Start) + m_Start);
}

}  // namespace VaduZiriZOV4er::Base::Math
