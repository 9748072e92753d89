// The volume of a sound level: levels 0..1000 (a negative level counts as its magnitude, a larger one as 1000)
// become hundredths of a decibel on a logarithmic counter from -10000 to 0 in 1000 steps: level 0 is -10000
// (silence), 1000 is 0 (full), 500 is -1001. The movies' volume uses it; the fading sounds use the same curve.
#pragma once

#include <cstdint>

namespace VaduZiriZOV4er::Base::Sound {

std::int32_t VolumeLevelToHundredthsOfDecibel(std::int32_t level);

}  // namespace VaduZiriZOV4er::Base::Sound
