#include "base/timer/fps_timer.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Timer {

CFPSTimer::CFPSTimer() {
  SetFPS(kDefaultFPS);
  Reset();
}

void CFPSTimer::Reset() {
  if (m_FPS == 0) return;
  m_Timer.Start();
  m_LastFrame = timeGetTime();
  m_Period = 65536000u / m_FPS;
  m_Accumulator = 0;
  m_bSkip = false;
  m_Carried = 0;
  m_bForgaveStall = false;
  m_FrameBegan = m_LastFrame;
  m_Owed = 0;
  m_SinceRepaid = 0;
}

void CFPSTimer::SetFPS(std::uint32_t fps) {
  if (fps == m_FPS) return;
  m_FPS = fps;
  Reset();
}

void CFPSTimer::StartMeasure() { m_Timer.Start(); }

void CFPSTimer::CheckOverrun() {
  if (m_Timer.GetTime() >= 2 * (m_Period >> 16)) Reset();
}

void CFPSTimer::Wait() {
  const std::uint32_t now = timeGetTime();
  m_Accumulator = (m_Accumulator & 0xFFFFu) + m_Period;
  const std::uint32_t frame = m_Accumulator >> 16;
  std::uint32_t elapsed = now - m_LastFrame;
  bool stall = false;
  if (elapsed >= frame) {
    // How much this frame alone added: its lateness beyond what was carried into it.
    const std::uint32_t late = elapsed - frame;
    const std::uint32_t added = late - std::min(late, m_Carried);
    stall = added > frame && m_Carried < frame && !m_bForgaveStall;
    if (stall) {
      // Forgiven: the schedule goes on from when this frame began (the stall may have held the last wait,
      // whose sleep then ended late), still owing what it owed before; an overrun of the frame itself beyond
      // its length is dropped.
      m_LastFrame = m_FrameBegan - m_Carried;
      const std::uint32_t kept = std::min(now - m_LastFrame, frame + m_Carried);
      Owe(elapsed - kept);
      elapsed = kept;
    }
  }
  if (elapsed < frame && m_Owed > 0 && ++m_SinceRepaid >= kRepayEvery) {
    // Repay one forgiven millisecond: this frame counts as a millisecond older than it is.
    m_SinceRepaid = 0;
    --m_Owed;
    --m_LastFrame;
    ++elapsed;
  }
  if (elapsed >= frame) {
    std::uint32_t late = elapsed - frame;
    if (late > kForgivenLateness) {
      Owe(late);
      late = 0;
    }
    m_bSkip = late >= 3 * frame;
    m_LastFrame = now - late;
    m_Carried = late;
    Sleep(0);
  } else {
    Sleep(frame - elapsed);
    m_LastFrame += frame;
    m_bSkip = false;
    m_Carried = 0;
  }
  m_bForgaveStall = stall;
  m_FrameBegan = timeGetTime();
}

void CFPSTimer::Owe(std::uint32_t ms) {
  m_Owed = std::min<std::uint32_t>(kMostRepaid, m_Owed + std::min(ms, kMostRepaid));
}

}  // namespace VaduZiriZOV4er::Base::Timer
