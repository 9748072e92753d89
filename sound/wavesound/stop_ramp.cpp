/*
 * Lowers the volume by elapsed time, not by loop count, so a Sleep that overruns skips levels
 * instead of stretching the ramp.
 */
#include "sound/wavesound/stop_ramp.h"

#include "base/timer/timer.h"
#include "platform/win32/kernel.h"
#include "sound/directsound/direct_sound.h"

namespace VaduZiriZOV4er::Base::Sound {

bool RunStopRamp(IDSoundBuffer* buffer) {
  if (buffer == nullptr) return false;
  LONG volume = 0;
  if (!buffer->GetVolume(&volume)) volume = 0;
  // From volume -2000 the step is 400, giving -4000 after 5 ms; from -10000 it is 0.
  const LONG step = (volume + 10000) / kStopRampMilliseconds;
  Timer::CTimer stopwatch;
  stopwatch.Start();
  std::uint32_t elapsed = 0;
  for (int n = 0; elapsed < static_cast<std::uint32_t>(kStopRampMilliseconds) && n < kStopRampMaxSteps; ++n) {
    buffer->SetVolume(volume - static_cast<LONG>(elapsed) * step);
    Sleep(1);
    elapsed = stopwatch.GetTime();
  }
  buffer->SetVolume(DSBVOLUME_MIN);
  const bool stopped = buffer->Stop();
  buffer->SetVolume(volume);
  return stopped;
}

}  // namespace VaduZiriZOV4er::Base::Sound
