// The translators of the effect commands: flashes, noise, shakes, weather, motion blur, strike effects,
// scrolling pictures, particles, waves, movies and divide sliders (codes 50-54, 71, 72, 74, 75, 80-87, 90, 91,
// 94-96, 98-101, 103-109, 115). Like the picture commands they act through the bound talk manager and its
// picture manager; their Restore records layer descriptions only.
#pragma once

#include "talk/command/picture_commands.h"

namespace VaduZiriZOV4er::GameLibrary {

// Effect commands.
#define ORVANE_EFFECT_TRANSLATORS(X) \
  X(50, CTransFlushCmd)              \
  X(51, CTransBeginNoise)            \
  X(52, CTransEndNoise)              \
  X(53, CTransBeginShake)            \
  X(54, CTransEndShake)              \
  X(71, CTransZangeki)               \
  X(72, CTransDelZangeki)            \
  X(74, CTransBeginMotionBlur)       \
  X(75, CTransEndMotionBlur)         \
  X(80, CTransBeginFog)              \
  X(81, CTransEndFog)                \
  X(82, CTransBeginSand)             \
  X(83, CTransEndSand)               \
  X(84, CTransBeginRain)             \
  X(85, CTransEndRain)               \
  X(86, CTransBeginRainEx)           \
  X(87, CTransEndRainEx)             \
  X(90, CTransLoadScrollX)           \
  X(91, CTransLoadScrollY)           \
  X(94, CTransBeginNoise2)           \
  X(95, CTransBeginParticle1)        \
  X(96, CTransEndParticle1)          \
  X(98, CTransBeginWave)             \
  X(99, CTransEndWave)               \
  X(100, CTransBeginMovie)           \
  X(101, CTransEndMovie)             \
  X(103, CTransLoadDivideSliderX)    \
  X(104, CTransLoadDivideSliderY)    \
  X(105, CTransBeginDivideSliderX)   \
  X(106, CTransBeginDivideSliderY)   \
  X(107, CTransEndDivideSliderX)     \
  X(108, CTransEndDivideSliderY)     \
  X(109, CTransChangeSlideInfo)      \
  X(115, CTransBeginShakeEx)

#define ORVANE_DECLARE_TALK_TRANSLATOR(code, Name) ORVANE_TALK_TRANSLATOR(Name)
ORVANE_EFFECT_TRANSLATORS(ORVANE_DECLARE_TALK_TRANSLATOR)
#undef ORVANE_DECLARE_TALK_TRANSLATOR

// Puts the effect translators into their slots of the table.
void RegisterEffectCommands(CTalkTranslatorCreator* table);

}  // namespace VaduZiriZOV4er::GameLibrary
