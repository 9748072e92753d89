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
  const std::uint32_t elapsed = now - m_LastFrame;
  if (elapsed >= frame) {
    std::uint32_t late = elapsed - frame;
    // How much this frame alone added: its own length beyond its nominal one (the lateness carried into it was
    // already counted by the frame before).
    const std::uint32_t added = late - std::min(late, m_Carried);
    const bool stall = added > frame && m_Carried < frame && !m_bForgaveStall;
    if (late > kForgivenLateness) {
      late = 0;
    } else if (stall) {
      late = std::min(late, m_Carried);  // only what was owed before the stall is still made up
    }
    m_bForgaveStall = stall;
    m_bSkip = late >= 3 * frame;
    m_LastFrame = now - late;
    m_Carried = late;
    Sleep(0);
  } else {
    Sleep(frame - elapsed);
    m_LastFrame += frame;
    m_bSkip = false;
    m_Carried = 0;
    m_bForgaveStall = false;
  }
}

}  // namespace VaduZiriZOV4er::Base::Timer
