// A talk's music faded out and then dropped by the talk (its slot cleared or refilled, its group or every
// group cleared, the manager destroyed) while the fade's next step has already been called: the sound is
// freed only once that step has returned.
#include "talk/sound/talk_sound_manager.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "platform/testing.h"
#include "sound/directsound/direct_sound.h"
#include "support/step_racing_timer.h"
#include "support/temp_folder.h"
#include "tools/soundgen/sound_gen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base;
using VaduZiriZOV4er::Base::Sound::CDirectSoundManager;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::CTalkSoundManager;

constexpr std::uintptr_t kReleaseWindow = 0x4670;

using ReleaseTestApp = orvane_test::TimerTestApp;

TEST(TalkSoundRelease, DroppingFadingMusicWaitsForAStepAlreadyCalled) {
  orvane_test::TempFolder tmp;
  std::filesystem::create_directories(tmp.Native("bgm"));
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(VaduZiriZOV4er::Tools::MakeSoundFile("tone 330 1.0", false, &bytes, &error)) << error;
  tmp.WriteNative("bgm/loop01.wav", std::string(bytes.begin(), bytes.end()));
  const std::string file = tmp.Path("bgm/loop01.wav");

  // Declared after tmp, so the current folder is put back before the temporary folder goes away.
  orvane_test::ScopedCurrentFolder current(tmp.Native());
  CConfigData config;
  config.Reset();
  platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
  ReleaseTestApp app{kReleaseWindow};
  // The application manager is given the address of a local, so the app is unregistered at the end
  // of the test, once the sound device has been released.
  AppFrame::CAppManager::GetInstance()->RegisterApp(&app);
  ASSERT_TRUE(CDirectSoundManager::GetInstance()->Initialize(reinterpret_cast<HWND>(kReleaseWindow)));

  using Drop = std::function<void(std::unique_ptr<CTalkSoundManager>&)>;
  // Each entry gets the unique_ptr itself by reference, because the destructor case has to empty
  // it. The other four leave the manager alive; LoadSound drops the old sound by refilling slot 0,
  // even with the same file.
  const std::vector<std::pair<const char*, Drop>> drops = {
      {"ClearSlot", [](auto& m) { m->ClearSlot(0, 0); }},
      {"LoadSound", [&](auto& m) { m->LoadSound(0, 0, file); }},
      {"ClearGroup", [](auto& m) { m->ClearGroup(0); }},
      {"ClearAll", [](auto& m) { m->ClearAll(); }},
      {"destructor", [](auto& m) { m.reset(); }},
  };
  for (const auto& [name, drop] : drops) {
    SCOPED_TRACE(name);
    auto manager = std::make_unique<CTalkSoundManager>(&config);
    ASSERT_TRUE(manager->LoadSound(0, 0, file));
    ASSERT_TRUE(manager->SetVolume(0, 0, 100));
    ASSERT_TRUE(manager->Play(0, 0, 0, 0.0, 0));
    // The fade must still be running when the drop comes, since its pending timer step is what the
    // drop has to wait for.
    ASSERT_TRUE(manager->Stop(0, 0, 1000));  // the music fades out over a second
    // Armed after Stop and right before the drop, so the removal that gets held is the drop's own
    // and not an earlier one.
    app.Timer().HoldNextRemove();
    drop(manager);
    // Ends the round for the four cases that left a manager; after the destructor case the pointer
    // is already null and this does nothing.
    manager.reset();
    EXPECT_TRUE(app.Timer().HeldStepStarted());
  }

  CDirectSoundManager::GetInstance()->Release(reinterpret_cast<HWND>(kReleaseWindow));
  AppFrame::CAppManager::GetInstance()->UnregisterApp(&app);
  platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
  platform::testing::TakeAudioOutput();
}

}  // namespace
