// WinMM timer services: device capabilities and the timer resolution. The millisecond clock itself
// (timeGetTime) lives with the other clock calls in kernel.h.
#pragma once

#include "platform/win32/types.h"

struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};
using MMRESULT = UINT;

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
constexpr MMRESULT TIMERR_STRUCT = 129;

// Fills the timer's supported period range. On Linux the clock has 1 ms granularity: 1 to 1,000,000 ms.
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
// Requests (or ends the request of) a timer resolution of the given period. Periods outside the supported
// range give TIMERR_NOCANDO. Linux needs no request; the calls are counted so that balance can be checked.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
