/*
 * Chooses once, at construction, which millisecond clock a CTimer runs on and forwards each
 * stopwatch call to that inner object. The first CTimer built also creates the shared
 * CTimerInitializer, whose attempt to raise the multimedia clock's resolution decides the choice
 * for later ones too.
 */
#include "base/timer/timer.h"

#include "base/templates/singleton.h"

namespace VaduZiriZOV4er::Base::Timer {

namespace {
// Below this minimum period the multimedia clock is worth raising; at or above it the tick count serves.
constexpr UINT kUsefulPeriod = 8;
}  // namespace

// ---- CTimerInitializer ----

CTimerInitializer* CTimerInitializer::GetInstance() { return Template::GetSingleton<CTimerInitializer>(); }

CTimerInitializer::CTimerInitializer() {
  if (timeGetDevCaps(&m_Caps, sizeof(m_Caps)) == TIMERR_NOERROR && m_Caps.wPeriodMin < kUsefulPeriod) {
    // The flag records a successful raise, not just a capable device: a minimum period of 1 ms
    // passes the test, but a refused timeBeginPeriod still leaves CTimer on the tick count.
    m_bHighResolution = timeBeginPeriod(m_Caps.wPeriodMin) == TIMERR_NOERROR;
  }
}

CTimerInitializer::~CTimerInitializer() {
  // timeEndPeriod must match a successful timeBeginPeriod with the same period, so m_Caps has to
  // stay unchanged in between.
  if (m_bHighResolution) timeEndPeriod(m_Caps.wPeriodMin);
}

// ---- CTimer ----

CTimer::CTimer() {
  CTimerInitializer* initializer = CTimerInitializer::GetInstance();
  if (initializer != nullptr && initializer->IsHighResolution()) {
    m_pTimer = std::make_unique<CNormalTimer>();
  } else {
    m_pTimer = std::make_unique<CTickTimer>();
  }
}

CTimer::~CTimer() = default;

void CTimer::Reset() {
  if (m_pTimer) m_pTimer->Reset();
}
void CTimer::Start() {
  if (m_pTimer) m_pTimer->Start();
}
void CTimer::Stop() {
  if (m_pTimer) m_pTimer->Stop();
}
void CTimer::Pause() {
  if (m_pTimer) m_pTimer->Pause();
}
void CTimer::Resume() {
  if (m_pTimer) m_pTimer->Resume();
}
std::uint32_t CTimer::GetTime() { return m_pTimer ? m_pTimer->GetTime() : 0; }
void CTimer::SetTime(std::uint32_t ms) {
  if (m_pTimer) m_pTimer->SetTime(ms);
}

}  // namespace VaduZiriZOV4er::Base::Timer
