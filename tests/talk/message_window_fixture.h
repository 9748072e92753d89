// Fixture of the message window and backlog tests: the software device of a 640 x 480 window, a data folder made
// current (its "sys" and "obj" folders hold the pictures and sounds a test writes), a settings record of a chosen
// screen width, the message host the tasks ask for it, and the sound device on a test output.
#pragma once

#include "../gamebase/gamebase_device.h"
#include "sound/directsound/direct_sound.h"
#include "support/temp_folder.h"
#include "talk_message_fixture.h"
#include "talk/message/message_host.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "tools/soundgen/sound_gen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane_test::talk {

class MessageWindowBench : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    std::filesystem::create_directories(dataHome_ / "sys");
    std::filesystem::create_directories(dataHome_ / "obj");
    std::filesystem::create_directories(dataHome_ / "voice");
    current_ = std::make_unique<orvane_test::ScopedCurrentFolder>(dataHome_.string());
    config = std::make_unique<VaduZiriZOV4er::GameLibrary::CConfigData>();
    config->SetDefaults();
    SetWidthClass(0);
    host.config = config.get();
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
    ASSERT_TRUE(VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(window.GetHwnd()));
    platform::testing::TakeAudioOutput();
  }
  void TearDown() override {
    VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Release(window.GetHwnd());
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
    platform::testing::TakeAudioOutput();
    config.reset();
    current_.reset();
    DeviceBench::TearDown();
  }

  // Screen width 1280, 1024 or 800 (window type and settings entry 53 agree).
  void SetWidthClass(int widthClass) {
    namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
    config->SetSetting(Setting::kWindowType, widthClass);
    config->SetSetting(Setting::kWidthClass, widthClass);
    config->UpdateScreenSize();
  }

  // A one-colour picture (RGB) below the data folder; name uses "/" and the system's name ("\") is returned.
  std::string Picture(const std::string& name, int width, int height, std::uint32_t rgb) {
    return Picture(name, width, height, [rgb](int, int) { return rgb; });
  }
  std::string Picture(const std::string& name, int width, int height,
                      const std::function<std::uint32_t(int, int)>& rgb) {
    WriteBmp(name, width, height, rgb);
    std::string system = name;
    for (char& c : system) c = c == '/' ? '\\' : c;
    return system;
  }
  // A short Ogg Vorbis tone below the data folder; its system name.
  std::string Sound(const std::string& name, double seconds = 0.5) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(VaduZiriZOV4er::Tools::MakeSoundFile("rate=22050 channels=1 tone 440 " + std::to_string(seconds),
                                                     true, &bytes, &error))
        << error;
    std::ofstream((dataHome_ / name).string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string system = name;
    for (char& c : system) c = c == '/' ? '\\' : c;
    return system;
  }

  std::unique_ptr<VaduZiriZOV4er::GameLibrary::CConfigData> config;
  FakeMessageHost host;

 private:
  std::unique_ptr<orvane_test::ScopedCurrentFolder> current_;
};

}  // namespace orvane_test::talk
