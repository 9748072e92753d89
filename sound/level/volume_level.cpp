#include "sound/level/volume_level.h"

#include "base/math/counter.h"

#include <cstdlib>

namespace VaduZiriZOV4er::Base::Sound {

std::int32_t VolumeLevelToHundredthsOfDecibel(std::int32_t level) {
  std::int32_t step = level == INT32_MIN ? 1000 : std::abs(level);
  if (step > 1000) step = 1000;
  Math::CLogCounter counter;
  counter.Set(-10000, 0, 1000);
  counter.SetStep(step);
  return counter.GetValue();
}

}  // namespace VaduZiriZOV4er::Base::Sound
