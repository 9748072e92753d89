// SDL audio output for the DirectSound mixer (internal to the platform layer).
//
// One output at a time: 44,100 Hz, signed 16-bit, stereo, interleaved. SDL calls the callback on its own audio
// thread for every period; SDL converts for the sound card when it needs another format. SDL_AUDIODRIVER picks
// the driver ("dummy" for headless runs; "disk" with SDL_DISKAUDIOFILE writes the output to a file).
#pragma once

#include <cstdint>

namespace platform::sdl {

// Fills frames stereo frames at out.
using AudioCallback = void (*)(void* user, std::int16_t* out, std::uint32_t frames);

// Starts SDL audio and opens the default output; the output plays at once. False, with SDL's reason written
// to the debugger output, when no driver or no device can be opened. periodFrames receives the frames of one
// callback.
bool OpenAudio(AudioCallback callback, void* user, std::uint32_t* periodFrames);
// Closes the output (after the callback running now, if any, has returned) and stops SDL audio.
void CloseAudio();

}  // namespace platform::sdl
