// Interpolation counters: an integer stepped from a start to an end value along a linear, quadratic,
// logarithmic or sine curve. Every curve gives exactly the start value at step 0 and the end value at the
// last step.
#pragma once

#include <cstdint>

namespace VaduZiriZOV4er::Base::Math {

class ICounter {
 public:
  virtual void Set(std::int32_t start, std::int32_t end, std::int32_t steps) = 0;
  virtual std::int32_t GetValue() = 0;
  virtual void Next() = 0;
  virtual void Back() = 0;
  virtual std::int32_t SetStep(std::int32_t step) = 0;
  virtual std::int32_t GetStep() = 0;
  virtual bool IsBegin() = 0;
  virtual bool IsEnd() = 0;
  virtual std::int32_t GetStart() = 0;
  virtual std::int32_t GetEnd() = 0;
  virtual std::int32_t GetStepCount() = 0;
  virtual ~ICounter() = default;
};

class CCounterBase : public ICounter {
 public:
  void Set(std::int32_t start, std::int32_t end, std::int32_t steps) override;
  std::int32_t GetValue() override { return m_Value; }
  void Next() override;
  void Back() override;
  std::int32_t SetStep(std::int32_t step) override;
  std::int32_t GetStep() override { return m_Step; }
  bool IsBegin() override { return m_Step == 0; }
  bool IsEnd() override { return m_Step == m_StepCount; }
  std::int32_t GetStart() override { return m_Start; }
  std::int32_t GetEnd() override { return m_End; }
  std::int32_t GetStepCount() override { return m_StepCount; }

 protected:
  // The curve between the two ends; the plain counter's curve is the step itself.
  virtual std::int32_t _Calc(std::int32_t step) { return step; }
  void _Update();
  // Stores the ends and the step count (at least 1) and goes to step 0.
  void _SetRange(std::int32_t start, std::int32_t end, std::int32_t stepCount);

  std::int32_t m_Start = 0;
  std::int32_t m_End = 0;
  std::int32_t m_Step = 0;
  std::int32_t m_StepCount = 1;
  std::int32_t m_Value = 0;
};

class CLinearCounter : public CCounterBase {
 public:
  void Set(std::int32_t start, std::int32_t end, std::int32_t steps) override;

 protected:
  std::int32_t _Calc(std::int32_t step) override;
};

// Base of the curves that may run reversed (a negative step count): k and the base value are computed once
// at Set, as a double and the value the curve starts from.
class CCurveCounter : public CCounterBase {
 protected:
  double m_K = 0.0;
  std::int32_t m_Base = 0;
  bool m_bReversed = false;
};

class CQuadraticCounter : public CCurveCounter {
 public:
  void Set(std::int32_t start, std::int32_t end, std::int32_t steps) override;

 protected:
  std::int32_t _Calc(std::int32_t step) override;
};

class CLogCounter : public CCurveCounter {
 public:
  void Set(std::int32_t start, std::int32_t end, std::int32_t steps) override;

 protected:
  std::int32_t _Calc(std::int32_t step) override;
};

class CSinCounter : public CCounterBase {
 public:
  void Set(std::int32_t start, std::int32_t end, std::int32_t steps) override;

 protected:
  std::int32_t _Calc(std::int32_t step) override;
  bool m_bReversed = false;
};

}  // namespace VaduZiriZOV4er::Base::Math
