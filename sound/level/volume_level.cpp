#include "sound/level/volume_level.h"

#include "sound/soundex/sound_ex.h"

namespace VaduZiriZOV4er::Base::Sound {

// The movie's sound takes the same level map as the fading sounds.
std::int32_t VolumeLevelToHundredthsOfDecibel(std::int32_t level) { return CSoundEx::VolumeOfLevel(level); }

}  // namespace VaduZiriZOV4er::Base::Sound
