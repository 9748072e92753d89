// Millisecond stopwatches and the process-wide timer set-up.
#pragma once

#include "platform/win32/kernel.h"
#include "platform/win32/mmsystem.h"

#include <cstdint>
#include <memory>

namespace VaduZiriZOV4er::Base::Timer {

class ITimer {
 public:
  virtual void Reset() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual std::uint32_t GetTime() = 0;
  virtual void SetTime(std::uint32_t ms) = 0;
  virtual ~ITimer() = default;
};

// A stopwatch over one millisecond clock. The running state is a flag of its own, so a stopwatch started
// at the instant the clock reads 0 still runs.
template <DWORD (*Clock)()>
class CClockTimer : public ITimer {
 public:
  void Reset() override {
    m_Accumulated = 0;
    m_Start = 0;
    m_bRunning = false;
  }
  void Start() override {
    m_Accumulated = 0;
    m_Start = Clock();
    m_bRunning = true;
  }
  void Stop() override {
    if (m_bRunning) m_Accumulated += Clock() - m_Start;
    m_bRunning = false;
  }
  void Pause() override { Stop(); }
  void Resume() override {
    m_Start = Clock();
    m_bRunning = true;
  }
  std::uint32_t GetTime() override { return m_bRunning ? m_Accumulated + (Clock() - m_Start) : m_Accumulated; }
  void SetTime(std::uint32_t ms) override {
    m_Accumulated = ms;
    m_Start = Clock();
    m_bRunning = true;
  }
  bool IsRunning() const { return m_bRunning; }

 private:
  std::uint32_t m_Accumulated = 0;
  std::uint32_t m_Start = 0;
  bool m_bRunning = false;
};

// Over the multimedia clock (timeGetTime).
class CNormalTimer : public CClockTimer<&timeGetTime> {};
// Over the system tick count (GetTickCount).
class CTickTimer : public CClockTimer<&GetTickCount> {};

// Raises the multimedia timer's resolution for the life of the process when the timer offers a period
// below 8 ms; without that, stopwatches use the tick count.
class CTimerInitializer {
 public:
  static CTimerInitializer* GetInstance();

  CTimerInitializer();
  ~CTimerInitializer();
  CTimerInitializer(const CTimerInitializer&) = delete;
  CTimerInitializer& operator=(const CTimerInitializer&) = delete;

  bool IsHighResolution() const { return m_bHighResolution; }
  const TIMECAPS& GetCaps() const { return m_Caps; }

 private:
  TIMECAPS m_Caps{};
  bool m_bHighResolution = false;
};

// The stopwatch of the system: a CNormalTimer when the timer resolution could be raised, else a CTickTimer.
class CTimer : public ITimer {
 public:
  CTimer();
  ~CTimer() override;
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  void Reset() override;
  void Start() override;
  void Stop() override;
  void Pause() override;
  void Resume() override;
  std::uint32_t GetTime() override;
  void SetTime(std::uint32_t ms) override;

  // The inner stopwatch (for inspection).
  ITimer* GetInner() { return m_pTimer.get(); }

 private:
  std::unique_ptr<ITimer> m_pTimer;
};

}  // namespace VaduZiriZOV4er::Base::Timer
