// The sound registry's mute, the sound facade and the fading sounds: level maps, fades and repeats on the
// application's interval timer, and the registry used from several threads.
#include "sound/soundex/sound_ex.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/timer/interval_timer.h"
#include "platform/testing.h"
#include "sound/directsound/direct_sound.h"
#include "sound/wavesound/wave_sound.h"
#include "support/eventually.h"
#include "support/step_racing_timer.h"
#include "support/temp_folder.h"
#include "tools/soundgen/sound_gen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base;
using namespace VaduZiriZOV4er::Base::Sound;
namespace Tools = VaduZiriZOV4er::Tools;
using Samples = std::vector<std::int16_t>;
using orvane_test::Eventually;

constexpr std::uintptr_t kWindow = 0x4600;

using TestApp = orvane_test::TimerTestApp;

class SoundExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
    app_ = std::make_unique<TestApp>(kWindow);
    AppFrame::CAppManager::GetInstance()->RegisterApp(app_.get());
    ASSERT_TRUE(CDirectSoundManager::GetInstance()->Initialize(reinterpret_cast<HWND>(kWindow)));
    platform::testing::TakeAudioOutput();
  }
  void TearDown() override {
    CWaveSound::UnmuteAll();
    CDirectSoundManager::GetInstance()->Release(reinterpret_cast<HWND>(kWindow));
    AppFrame::CAppManager::GetInstance()->UnregisterApp(app_.get());
    app_.reset();
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
    platform::testing::TakeAudioOutput();
  }

  // A steady tone of the given length as a WAVE file; its system path.
  std::string Tone(const std::string& name, double seconds) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Tools::MakeSoundFile("tone 440 " + std::to_string(seconds), false, &bytes, &error)) << error;
    tmp_.WriteNative(name, std::string(bytes.begin(), bytes.end()));
    return tmp_.Path(name);
  }

  static Samples Advance(double seconds) {
    EXPECT_TRUE(platform::testing::AdvanceAudio(static_cast<std::uint32_t>(seconds * 44100)));
    return platform::testing::TakeAudioOutput();
  }
  static bool Silent(const Samples& s) {
    for (std::int16_t v : s) {
      if (v != 0) return false;
    }
    return true;
  }

  std::unique_ptr<TestApp> app_;
  orvane_test::TempFolder tmp_;
};

TEST(SoundLevels, MapsAreExact) {
  const int volume[][2] = {{1, -8996}, {10, -6529}, {100, -3319}, {500, -1001}, {999, -1}, {0, -10000},
                           {1000, 0}, {-500, -1001}, {1001, 0}, {5000, 0}};
  for (const auto& v : volume) EXPECT_EQ(CSoundEx::VolumeOfLevel(v[0]), v[1]) << v[0];
  const int pan[][2] = {{0, 0}, {1, 1}, {100, 152}, {500, 1001}, {900, 3319}, {999, 8996}, {1000, 10000}};
  for (const auto& p : pan) {
    EXPECT_EQ(CSoundEx::PanOfLevel(p[0]), p[1]) << p[0];
    EXPECT_EQ(CSoundEx::PanOfLevel(-p[0]), -p[1]) << -p[0];
    EXPECT_EQ(CSoundEx::LevelOfPan(p[1]), p[0]) << p[1];
    EXPECT_EQ(CSoundEx::LevelOfPan(-p[1]), -p[0]) << -p[1];
  }
  // Every level comes back from its own volume; a volume between two levels gives the louder one.
  for (int level = 0; level <= 1000; ++level) ASSERT_EQ(CSoundEx::LevelOfVolume(CSoundEx::VolumeOfLevel(level)), level);
  EXPECT_EQ(CSoundEx::LevelOfVolume(-1002), 500);
  EXPECT_EQ(CSoundEx::LevelOfVolume(5), 0);
}

TEST_F(SoundExTest, LevelsSetTheVolumeAndPanOfTheSound) {
  CSoundEx sound;
  ASSERT_TRUE(sound.Load(Tone("levels.wav", 0.5)));
  struct Case {
    int level;
    int volume;
    int readBack;
  };
  for (const Case c : {Case{500, -1001, 500}, Case{-500, -1001, 500}, Case{1200, 0, 1000}, Case{0, -10000, 0}}) {
    EXPECT_TRUE(sound.SetVolumeLevel(c.level));
    EXPECT_EQ(sound.GetVolume(), c.volume) << c.level;
    EXPECT_EQ(sound.GetVolumeLevel(), c.readBack) << c.level;
  }
  EXPECT_TRUE(sound.SetPanLevel(-900));
  EXPECT_EQ(sound.GetPan(), -3319);
  EXPECT_EQ(sound.GetPanLevel(), -900);
  // Without a loaded sound nothing is set.
  CSoundEx empty;
  EXPECT_FALSE(empty.SetVolumeLevel(500));
  EXPECT_FALSE(empty.PlayLoop(2, 0.0));
  EXPECT_FALSE(empty.FadeOut(100));
  EXPECT_FALSE(empty.FadeIn(0, 100, 0.0));
}

TEST_F(SoundExTest, MutingKeepsEachSoundsOwnVolume) {
  const std::string file = Tone("mute.wav", 0.5);
  CWaveSound a(reinterpret_cast<HWND>(kWindow));
  CWaveSound b(reinterpret_cast<HWND>(kWindow));
  ASSERT_TRUE(a.Load(file));
  ASSERT_TRUE(b.Load(file));
  ASSERT_TRUE(a.SetVolume(-300));
  ASSERT_TRUE(b.SetVolume(-1200));
  CWaveSound::MuteAll();
  CWaveSound::MuteAll();
  EXPECT_EQ(a.GetVolume(), -10000);
  EXPECT_EQ(b.GetVolume(), -10000);
  // Set while muted: remembered, heard after the unmute.
  ASSERT_TRUE(b.SetVolume(-600));
  EXPECT_EQ(b.GetVolume(), -10000);
  // Loaded while muted: full volume until its first SetVolume.
  CWaveSound late(reinterpret_cast<HWND>(kWindow));
  ASSERT_TRUE(late.Load(file));
  EXPECT_EQ(late.GetVolume(), 0);
  ASSERT_TRUE(late.SetVolume(-200));
  EXPECT_EQ(late.GetVolume(), -10000);
  CWaveSound::UnmuteAll();
  EXPECT_EQ(a.GetVolume(), -300);
  EXPECT_EQ(b.GetVolume(), -600);
  EXPECT_EQ(late.GetVolume(), -200);

  // The facade answers its stored volume while muted, and 0 after a release.
  CSound facade;
  ASSERT_TRUE(facade.Load(file));
  ASSERT_TRUE(facade.SetVolume(-700));
  CWaveSound::MuteAll();
  EXPECT_EQ(facade.GetVolume(), -700);
  CWaveSound::UnmuteAll();
  facade.Release();
  EXPECT_EQ(facade.GetVolume(), 0);
  // Without a device for the window nothing loads; the facade loads for the window it was given last.
  CWaveSound elsewhere(reinterpret_cast<HWND>(0x9999));
  EXPECT_FALSE(elsewhere.Load(file));
  facade.SetHwnd(reinterpret_cast<HWND>(0x9999));
  EXPECT_FALSE(facade.Load(file));
  facade.SetHwnd(reinterpret_cast<HWND>(kWindow));
  EXPECT_TRUE(facade.Load(file));
}

TEST_F(SoundExTest, FadeOutEndsSilentAndStopped) {
  for (int ms : {300, 0}) {
    SCOPED_TRACE(ms);
    CSoundEx sound;
    ASSERT_TRUE(sound.Load(Tone("out.wav", 2.0)));
    ASSERT_TRUE(sound.Play(true, 0.0));
    ASSERT_TRUE(sound.FadeOut(ms));
    EXPECT_TRUE(sound.IsPlay());
    ASSERT_TRUE(Eventually([&] { return !sound.IsPlay(); }));
    Advance(0.05);  // the output's 20 ms fade after the stop
    EXPECT_EQ(sound.GetVolume(), -10000);
    EXPECT_EQ(sound.GetVolumeLevel(), 0);
    // A fade-in without a new volume rises from level 0 to level 0: it stays silent.
    ASSERT_TRUE(sound.FadeIn(0, 60, 0.0));
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(sound.GetVolume(), -10000);
    }
    EXPECT_TRUE(sound.IsPlay());
    EXPECT_TRUE(Silent(Advance(0.1)));
  }
}

TEST_F(SoundExTest, FadeInRisesToTheRememberedLevel) {
  CSoundEx sound;
  ASSERT_TRUE(sound.Load(Tone("in.wav", 2.0)));
  ASSERT_TRUE(sound.SetVolumeLevel(500));
  ASSERT_TRUE(sound.FadeIn(0, 150, 0.0));
  EXPECT_TRUE(sound.IsLoop());
  EXPECT_LT(sound.GetVolume(), -1001);
  ASSERT_TRUE(Eventually([&] { return sound.GetVolume() == -1001; }));
  // A volume set during a fade ends the fade first: nothing changes it afterwards.
  sound.FadeVolume(0, 3000);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  ASSERT_TRUE(sound.SetVolume(-500));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(sound.GetVolume(), -500);
}

TEST_F(SoundExTest, ActivationGivesTheStoredVolumeBack) {
  CSoundEx sound;
  ASSERT_TRUE(sound.Load(Tone("active.wav", 2.0)));
  ASSERT_TRUE(sound.Play(true, 0.0));
  sound.FadeVolume(0, 3000);
  ASSERT_TRUE(Eventually([&] { return sound.GetVolume() < -100; }));
  // Other messages change nothing; an activation sets the volume the sound holds now, which ends the fade.
  EXPECT_EQ(sound.WinMsgProc(reinterpret_cast<HWND>(kWindow), WM_PAINT, 0, 0), 0);
  ASSERT_TRUE(Eventually([&] { return sound.GetVolume() < -300; }));
  EXPECT_EQ(sound.WinMsgProc(reinterpret_cast<HWND>(kWindow), WM_ACTIVATE, WA_ACTIVE, 0), 0);
  const int held = sound.GetVolume();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(sound.GetVolume(), held);
  EXPECT_GT(held, -10000);
}

TEST_F(SoundExTest, PauseFreezesAFadeAndReplayContinuesIt) {
  CSoundEx sound;
  ASSERT_TRUE(sound.Load(Tone("freeze.wav", 2.0)));
  ASSERT_TRUE(sound.Play(true, 0.0));
  sound.FadeVolume(0, 600);
  ASSERT_TRUE(Eventually([&] { return sound.GetVolume() < -200; }));
  ASSERT_TRUE(sound.Pause());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a step already under way may still land
  const int frozen = sound.GetVolume();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(sound.GetVolume(), frozen);
  EXPECT_GT(frozen, -10000);
  ASSERT_TRUE(sound.Replay());
  ASSERT_TRUE(Eventually([&] { return sound.GetVolume() == -10000; }));
  EXPECT_TRUE(sound.IsPlay());  // a plain fade does not stop the sound
}

TEST_F(SoundExTest, RepeatCountPlaysThatManyTimes) {
  struct Case {
    double seconds;
    int count;
  };
  for (const Case c : {Case{0.1, 3}, Case{0.01, 2}}) {
    SCOPED_TRACE(c.count);
    CSoundEx sound;
    ASSERT_TRUE(sound.Load(Tone("again.wav", c.seconds)));
    ASSERT_TRUE(sound.PlayLoop(c.count, 0.0));
    int plays = 0;
    for (int i = 0; i < c.count + 1; ++i) {
      if (!Eventually([&] { return sound.IsPlay(); })) break;
      EXPECT_FALSE(sound.IsLoop());
      const Samples heard = Advance(c.seconds + 0.02);
      EXPECT_FALSE(Silent(heard));
      ++plays;
      if (plays == c.count) break;
    }
    EXPECT_EQ(plays, c.count);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(sound.IsPlay());  // no further play
    EXPECT_TRUE(Silent(Advance(0.05)));
  }
  // Stop ends the repeats.
  CSoundEx sound;
  ASSERT_TRUE(sound.Load(Tone("stop.wav", 0.05)));
  ASSERT_TRUE(sound.PlayLoop(5, 0.0));
  ASSERT_TRUE(sound.Stop());
  Advance(0.1);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_FALSE(sound.IsPlay());
  EXPECT_TRUE(Silent(Advance(0.1)));
}

TEST_F(SoundExTest, DestroyingDuringFadeStepsIsSafe) {
  const std::string file = Tone("brief.wav", 0.5);
  for (int i = 0; i < 16; ++i) {
    auto sound = std::make_unique<CSoundEx>();
    ASSERT_TRUE(sound->Load(file));
    sound->Play(true, 0.0);
    sound->FadeVolume(0, 300);
    sound->FadePan(-1000, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 7 * 4));
    sound.reset();  // waits for a step that runs now
  }
}

// Each call that ends a running fade, then freeing the sound, while the fade's next step has already been
// called and waits for the sound's lock: the sound is freed only once that step has returned.
TEST_F(SoundExTest, FreeingWaitsForAFadeStepAlreadyCalled) {
  const std::string file = Tone("fading.wav", 0.5);
  const std::vector<std::pair<const char*, std::function<void(CSoundEx&)>>> ends = {
      {"Release", [](CSoundEx& s) { s.Release(); }},
      {"Stop", [](CSoundEx& s) { s.Stop(); }},
      {"Play", [](CSoundEx& s) { s.Play(false, 0.0); }},
      {"SetVolumeLevel", [](CSoundEx& s) { s.SetVolumeLevel(500); }},
      {"Load", [&](CSoundEx& s) { s.Load(file); }},
      {"destructor", [](CSoundEx&) {}},
  };
  for (const auto& [name, end] : ends) {
    SCOPED_TRACE(name);
    auto sound = std::make_unique<CSoundEx>();
    ASSERT_TRUE(sound->Load(file));
    ASSERT_TRUE(sound->Play(true, 0.0));
    ASSERT_TRUE(sound->FadeOut(2000));
    app_->Timer().HoldNextRemove();
    end(*sound);
    sound.reset();
    EXPECT_TRUE(app_->Timer().HeldStepStarted());
  }
}

TEST_F(SoundExTest, RegistryStaysConsistentWhileThreadsMakeAndMute) {
  const std::string file = Tone("crowd.wav", 0.2);
  std::atomic<bool> stop{false};
  auto maker = [&] {
    for (int i = 0; i < 40; ++i) {
      CWaveSound sound(reinterpret_cast<HWND>(kWindow));
      sound.Load(file);
      sound.SetVolume(-100 * (i % 10));
      sound.Play(false, 0.0);
    }
  };
  std::thread muter([&] {
    while (!stop) {
      CWaveSound::MuteAll();
      CWaveSound::UnmuteAll();
    }
  });
  std::thread first(maker);
  std::thread second(maker);
  first.join();
  second.join();
  stop = true;
  muter.join();
  // The registry holds exactly the live sounds: a new one mutes and unmutes correctly.
  CWaveSound probe(reinterpret_cast<HWND>(kWindow));
  ASSERT_TRUE(probe.Load(file));
  ASSERT_TRUE(probe.SetVolume(-400));
  CWaveSound::MuteAll();
  EXPECT_EQ(probe.GetVolume(), -10000);
  CWaveSound::UnmuteAll();
  EXPECT_EQ(probe.GetVolume(), -400);
}

}  // namespace
