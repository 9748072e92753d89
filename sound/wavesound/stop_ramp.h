// The short volume ramp with which both wave players stop and pause a playing buffer, so that the cut is not
// heard as a click.
#pragma once

namespace VaduZiriZOV4er::Base::Sound {

class IDSoundBuffer;

// On a playing buffer: from its volume v down toward silence in steps of (v + 10000) / 20 for each
// millisecond of a stopwatch, one step per 1 ms sleep, for 20 ms; then silence, Stop, and the volume v again,
// so that the next Play starts at the level the sound had. Returns the result of Stop. Blocks its caller for
// about 20 ms (a clock that stands still ends the ramp after kMaxSteps sleeps).
bool RunStopRamp(IDSoundBuffer* buffer);

constexpr int kStopRampMilliseconds = 20;
constexpr int kStopRampMaxSteps = 1000;

}  // namespace VaduZiriZOV4er::Base::Sound
