// Shared pieces of the message-side task tests: a fake message manager (settings record and skip mode), a
// settings record with chosen volumes, and a short WAVE file.
#pragma once

#include "talk/message/message_host.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <cstdint>
#include <string>

namespace orvane_test::talk {

namespace GL = VaduZiriZOV4er::GameLibrary;

// The message manager as the message side's tasks see it: a settings record and the skip state, both set by
// the test. The one fake of every talk message test (the test programs link them together).
class FakeMessageHost : public GL::ITalkMessageHost {
 public:
  FakeMessageHost() = default;
  explicit FakeMessageHost(GL::CConfigData* settings) : config(settings) {}
  GL::CConfigData* GetConfigData() override { return config; }
  bool IsSkipping() override { return skipping; }
  GL::CConfigData* config = nullptr;
  bool skipping = false;
};

// Defaults, then master volume 100 (switch on) and the voice volume of category 3 with its switch on.
inline void SetVoiceVolumes(GL::CConfigData& config, int voiceVolume) {
  namespace Setting = GL::Setting;
  config.SetDefaults();
  config.SetSetting(Setting::kMasterVolume, 100);
  config.SetSetting(Setting::kMasterSwitch, 1);
  config.SetSetting(Setting::CategoryVolume(3), voiceVolume);
  config.SetSetting(Setting::CategorySwitch(3), 1);
}

// A 16-bit mono 44.1 kHz WAVE file of a square wave lasting the given number of samples.
inline std::string SquareWave(std::uint32_t samples) {
  std::string out;
  const auto put = [&out](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const std::uint32_t data = samples * 2;
  out += "RIFF";
  put(36 + data, 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(44100, 4);
  put(88200, 4);
  put(2, 2);
  put(16, 2);
  out += "data";
  put(data, 4);
  for (std::uint32_t i = 0; i < samples; ++i) put((i / 50) % 2 ? 0x2000u : 0xE000u, 2);
  return out;
}

}  // namespace orvane_test::talk
