// The frame pacer of the game loop: a fixed-point period keeps the long-run frame rate exact, a frame that
// falls far behind is marked to be skipped, and a stall is forgiven instead of caught up.
//
// Lateness that builds up over a run of slow frames (a slow draw or present every frame) is made up by running
// the next frames without sleeping and skipping their draws, so the game keeps its pace. A single frame that
// overruns by more than a whole frame while the schedule was on pace (the process was not scheduled, the
// disk stalled) is a stall: its overrun is forgiven and the schedule goes on from where that frame began (a
// stall that held the last wait's sleep) or from its end, because making it up would run a burst of frames
// back to back, which a player sees as the game jumping or fast-forwarding.
//
// What a stall dropped is not lost for good: up to kMostRepaid ms of it are repaid a millisecond at a time, one
// every kRepayEvery frames that were on pace (about 0.7 frame a second at 60 frames a second), so the game
// gets back the frames a busy machine took from it while no one second runs visibly fast.
#pragma once

#include "base/timer/timer.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Timer {

class IFPSTimer {
 public:
  virtual void StartMeasure() = 0;
  virtual void CheckOverrun() = 0;
  virtual void Wait() = 0;
  virtual bool IsSkipFrame() = 0;
  virtual void Reset() = 0;
  virtual void SetFPS(std::uint32_t fps) = 0;
  virtual std::uint32_t GetFPS() = 0;
  virtual ~IFPSTimer() = default;
};

class CFPSTimer : public IFPSTimer {
 public:
  static constexpr std::uint32_t kDefaultFPS = 60;
  // Lateness beyond this many milliseconds is forgiven: the schedule restarts from now.
  static constexpr std::uint32_t kForgivenLateness = 250;
  // Forgiven time repaid later: at most this many milliseconds are owed (a long pause, a minimised window, is
  // not run back), one millisecond every kRepayEvery frames that slept.
  static constexpr std::uint32_t kMostRepaid = 250;
  static constexpr std::uint32_t kRepayEvery = 5;

  CFPSTimer();
  ~CFPSTimer() override = default;

  void StartMeasure() override;
  void CheckOverrun() override;
  void Wait() override;
  bool IsSkipFrame() override { return m_bSkip; }
  void Reset() override;
  void SetFPS(std::uint32_t fps) override;
  std::uint32_t GetFPS() override { return m_FPS; }

  // Milliseconds per frame in 16.16 fixed point.
  std::uint32_t GetPeriod() const { return m_Period; }
  // Forgiven milliseconds still to be repaid.
  std::uint32_t GetOwed() const { return m_Owed; }

 private:
  void Owe(std::uint32_t ms);

  std::uint32_t m_FPS = 0;
  std::uint32_t m_LastFrame = 0;
  std::uint32_t m_Period = 0;
  std::uint32_t m_Accumulator = 0;
  bool m_bSkip = false;
  // The lateness the last Wait left to make up (0 when it slept), and whether it forgave a stall: two long
  // frames in a row are a slow run, made up, not a stall.
  std::uint32_t m_Carried = 0;
  bool m_bForgaveStall = false;
  std::uint32_t m_FrameBegan = 0;  // when the last Wait returned: the current frame's real start
  std::uint32_t m_Owed = 0;        // forgiven milliseconds to repay (at most kMostRepaid)
  std::uint32_t m_SinceRepaid = 0;  // frames on pace since the last millisecond repaid
  CTimer m_Timer;
};

}  // namespace VaduZiriZOV4er::Base::Timer
