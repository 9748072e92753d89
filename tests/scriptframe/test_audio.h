// The test audio output for the script's sound tests: the manual output opened for a window while the object
// lives, and a half-second tone written as a WAVE file in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "sound/directsound/direct_sound.h"
#include "support/temp_folder.h"
#include "tools/soundgen/sound_gen.h"

namespace orvane_test::scriptframe {

class TestAudio {
 public:
  explicit TestAudio(HWND window) : window_(window) {
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
    EXPECT_TRUE(Manager()->Initialize(window_));
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(VaduZiriZOV4er::Tools::MakeSoundFile("tone 440 0.5", false, &bytes, &error)) << error;
    tmp_.WriteNative("tone.wav", std::string(bytes.begin(), bytes.end()));
  }
  ~TestAudio() {
    Manager()->Release(window_);
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
  }
  TestAudio(const TestAudio&) = delete;
  TestAudio& operator=(const TestAudio&) = delete;

  // The tone's path, and the path of a file that is not there.
  std::string Tone() const { return tmp_.Path("tone.wav"); }
  std::string Absent() const { return tmp_.Path("absent.wav"); }

 private:
  static VaduZiriZOV4er::Base::Sound::CDirectSoundManager* Manager() {
    return VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance();
  }
  HWND window_;
  TempFolder tmp_;
};

}  // namespace orvane_test::scriptframe
