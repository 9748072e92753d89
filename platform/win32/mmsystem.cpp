/*
 * Answers the timer calls from a minimum period and a count of open requests, both guarded by
 * g_lock, without changing a system timer. Tests can set the minimum and read the count.
 */
#include "platform/win32/mmsystem.h"

#include "platform/testing.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::uint32_t g_minPeriod = 1;  // 0: capabilities not available
int g_activePeriods = 0;
constexpr UINT kMaxPeriod = 1000000;

}  // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_STRUCT;
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_minPeriod == 0) return TIMERR_NOCANDO;
  caps->wPeriodMin = g_minPeriod;
  caps->wPeriodMax = kMaxPeriod;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_minPeriod == 0 || period < g_minPeriod || period > kMaxPeriod) return TIMERR_NOCANDO;
  ++g_activePeriods;
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  std::lock_guard<std::mutex> lock(g_lock);
  // The count is shared by all periods: an end is accepted while a request is open, even one begun
  // with another period.
  if (g_minPeriod == 0 || period < g_minPeriod || period > kMaxPeriod || g_activePeriods == 0) {
    return TIMERR_NOCANDO;
  }
  --g_activePeriods;
  return TIMERR_NOERROR;
}

namespace platform::testing {

// Setting 0 makes the three timer calls answer TIMERR_NOCANDO; the count is kept.
void SetTimerMinPeriod(std::uint32_t ms) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_minPeriod = ms;
}

int TimerPeriodCount() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_activePeriods;
}

}  // namespace platform::testing
