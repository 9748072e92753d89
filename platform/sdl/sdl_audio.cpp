#include "platform/sdl/sdl_audio.h"

#include "platform/win32/kernel.h"

#include <SDL.h>

#include <string>

namespace platform::sdl {
namespace {

// Only the opening thread and the closing thread touch these; the mixer serialises opening and closing.
SDL_AudioDeviceID g_device = 0;
AudioCallback g_callback = nullptr;
void* g_user = nullptr;

// SDL keeps per-thread data (its error text) for every thread that calls it; threads SDL did not start must
// hand it back themselves before they end.
struct ThreadSdlUse {
  bool touched = false;
  ~ThreadSdlUse() {
    if (touched) SDL_TLSCleanup();
  }
};
thread_local ThreadSdlUse t_sdlUse;

void Fill(void*, Uint8* stream, int len) {
  g_callback(g_user, reinterpret_cast<std::int16_t*>(stream), static_cast<std::uint32_t>(len) / 4);
}

void Report(const char* what) {
  const std::string line = std::string("SDL audio: ") + what + ": " + SDL_GetError() + "\n";
  OutputDebugStringA(line.c_str());
}

}  // namespace

bool OpenAudio(AudioCallback callback, void* user, std::uint32_t* periodFrames) {
  t_sdlUse.touched = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGTERM and SIGINT belong to the program
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Report("no driver");
    return false;
  }
  g_callback = callback;
  g_user = user;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &Fill;
  SDL_AudioSpec have{};
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_device == 0) {
    Report("no output device");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  *periodFrames = have.samples;
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

void CloseAudio() {
  if (g_device == 0) return;
  t_sdlUse.touched = true;
  SDL_CloseAudioDevice(g_device);
  g_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform::sdl
