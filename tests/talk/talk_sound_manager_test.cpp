// The talk sound manager on the mixer's manual test output, with the interval timer (fades) on a test clock:
// announcements and the worker, the level of every group under the settings, the fades of whole groups and
// of sub voices, saved state, and tearing down while the worker loads.
#include "talk/sound/talk_sound_manager.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/templates/callback.h"
#include "base/timer/interval_timer.h"
#include "platform/testing.h"
#include "sound/directsound/direct_sound.h"
#include "sound/soundex/sound_ex.h"
#include "sound/wavesound/wave_sound.h"
#include "support/debug_capture.h"
#include "support/eventually.h"
#include "support/temp_folder.h"
#include "talk/record/setting_index.h"
#include "tools/soundgen/sound_gen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base;
using VaduZiriZOV4er::Base::Sound::CDirectSoundManager;
using VaduZiriZOV4er::Base::Sound::CSoundEx;
using VaduZiriZOV4er::Base::Sound::CWaveSound;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::CTalkSoundManager;
using VaduZiriZOV4er::GameLibrary::SOUND_DATA;
using VaduZiriZOV4er::GameLibrary::TalkSoundManagerData;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
namespace Tools = VaduZiriZOV4er::Tools;
using orvane_test::Eventually;

constexpr std::uintptr_t kWindow = 0x4650;

// The test thread's application: a window handle and an interval timer.
class TestApp : public AppFrame::IAppBase {
 public:
  void MainLoop() override {}
  bool Run() override { return true; }
  void Close() override {}
  void Exit() override {}
  bool PumpAndIsRunning() override { return true; }
  void RequestStop() override {}
  AppFrame::IWindow* GetWindow() override { return nullptr; }
  HWND GetHwnd() override { return reinterpret_cast<HWND>(kWindow); }
  Timer::CIntervalTimer* GetIntervalTimer() override { return &m_Timer; }

 private:
  Timer::CIntervalTimer m_Timer;
};

class Counter : public Template::function_callback {
 public:
  explicit Counter(std::atomic<int>* calls) : m_Calls(calls) {}
  void Invoke() override { ++*m_Calls; }

 private:
  std::atomic<int>* m_Calls;
};

// Voice types: "ch3_" voices are type 3, "sub3_" and "sub4_" sub voices of characters 3 and 4 (types 53, 54).
constexpr const char* kVoiceTypes = "#type 3\nch3_\n##\n#type 53\nsub3_\n##\n#type 54\nsub4_\n##\n";

class TalkSoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::SetClock([this] { return clock_.load(); });
    platform::testing::SetSleep([this](std::uint32_t ms) { GatedSleep(ms); });
    std::filesystem::create_directories(tmp_.Native("cfg"));
    tmp_.WriteNative("cfg/voice_type.ini", kVoiceTypes);
    current_ = std::make_unique<orvane_test::ScopedCurrentFolder>(tmp_.Native());
    config_ = std::make_unique<CConfigData>();
    config_->Reset();
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
    app_ = std::make_unique<TestApp>();
    AppFrame::CAppManager::GetInstance()->RegisterApp(app_.get());
    ASSERT_TRUE(CDirectSoundManager::GetInstance()->Initialize(reinterpret_cast<HWND>(kWindow)));
    platform::testing::TakeAudioOutput();
    probe_ = app_->GetIntervalTimer()->Add(new Counter(&passes_), 0, 0, 0);
  }
  void TearDown() override {
    OpenGate();
    CWaveSound::UnmuteAll();
    CDirectSoundManager::GetInstance()->Release(reinterpret_cast<HWND>(kWindow));
    AppFrame::CAppManager::GetInstance()->UnregisterApp(app_.get());
    app_.reset();
    config_.reset();
    current_.reset();
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
    platform::testing::TakeAudioOutput();
    platform::testing::SetSleep(nullptr);
    platform::testing::SetClock(nullptr);
  }

  // A steady tone as a WAVE file; its system path.
  std::string Tone(const std::string& name, double seconds = 2.0) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Tools::MakeSoundFile("tone 440 " + std::to_string(seconds), false, &bytes, &error)) << error;
    tmp_.WriteNative(name, std::string(bytes.begin(), bytes.end()));
    return tmp_.Path(name);
  }

  // Moves the test clock by ms in 5 ms steps, letting the interval timer run whole passes at every step.
  void Tick(std::uint32_t ms) {
    for (std::uint32_t done = 0; done < ms;) {
      const std::uint32_t step = std::min<std::uint32_t>(5, ms - done);
      clock_ += step;
      done += step;
      const int seen = passes_.load();
      ASSERT_TRUE(Eventually([&] { return passes_.load() >= seen + 2; }));
    }
  }

  static int Level(CTalkSoundManager& m, int group, int slot) {
    CSoundEx* sound = m.GetSound(group, slot);
    return sound != nullptr ? sound->GetVolumeLevel() : -1;
  }

  // The worker's sleeps between passes can be held at a gate; every other sleep is real.
  void CloseGate(std::uint32_t workerId) {
    std::lock_guard<std::mutex> lock(gateLock_);
    gateWorker_ = workerId;
    gateOpen_ = false;
    gateReached_ = false;
  }
  void OpenGate() {
    {
      std::lock_guard<std::mutex> lock(gateLock_);
      gateOpen_ = true;
    }
    gateChanged_.notify_all();
  }
  bool GateReached() {
    std::lock_guard<std::mutex> lock(gateLock_);
    return gateReached_;
  }
  void GatedSleep(std::uint32_t ms) {
    {
      std::unique_lock<std::mutex> lock(gateLock_);
      if (!gateOpen_ && GetCurrentThreadId() == gateWorker_) {
        gateReached_ = true;
        gateChanged_.wait(lock, [this] { return gateOpen_; });
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  orvane_test::TempFolder tmp_;
  std::atomic<std::uint32_t> clock_{10000};
  std::atomic<int> passes_{0};
  std::int32_t probe_ = 0;
  std::unique_ptr<orvane_test::ScopedCurrentFolder> current_;
  std::unique_ptr<CConfigData> config_;
  std::unique_ptr<TestApp> app_;

  std::mutex gateLock_;
  std::condition_variable gateChanged_;
  bool gateOpen_ = true;
  bool gateReached_ = false;
  std::uint32_t gateWorker_ = 0;
};

TEST_F(TalkSoundManagerTest, AnnouncedSoundsAreLoadedByTheWorkerAndTakenOnce) {
  const std::string ready = Tone("ready.wav");
  const std::string missing = tmp_.Path("missing.wav");
  CTalkSoundManager m(config_.get());
  m.Preload(ready, 3, 1);
  m.Preload(ready, 3, 1);
  m.Preload(ready, 3, 2);  // another slot: its own entry
  m.Preload(missing, 0, 0);
  EXPECT_EQ(m.GetPreloadCount(), 3u);
  ASSERT_TRUE(Eventually([&] { return m.GetPreloadReadyCount() == 3; }));

  // With the file gone only the worker's decoded sound can still play.
  std::filesystem::remove(tmp_.Native("ready.wav"));
  ASSERT_TRUE(m.LoadSound(3, 1, ready));
  EXPECT_EQ(m.GetPreloadCount(), 2u);
  ASSERT_TRUE(m.Play(1, 1, 0, 0.0, 3));
  EXPECT_TRUE(m.GetSound(3, 1)->IsPlay());
  // The worker's failed load is reported as a failure; the slot keeps its (empty) sound.
  EXPECT_FALSE(m.LoadSound(0, 0, missing));
  ASSERT_NE(m.GetSound(0, 0), nullptr);
  EXPECT_FALSE(m.Play(0, 1, 0, 0.0, 0));
  EXPECT_EQ(m.GetPreloadCount(), 1u);
  // Loaded again, the slot's sound is released first; ClearPreload deletes the announcement left.
  EXPECT_FALSE(m.LoadSound(3, 1, ready));
  m.ClearPreload();
  EXPECT_EQ(m.GetPreloadCount(), 0u);
}

TEST_F(TalkSoundManagerTest, AnAnnouncementTheWorkerHasNotReachedIsDroppedAndLoadedAtOnce) {
  const std::string warm = Tone("warm.wav", 0.1);
  const std::string late = Tone("late.wav", 0.1);
  CTalkSoundManager m(config_.get());
  // Opens the gate before the manager joins its worker, also when an assertion ends the test early.
  const std::unique_ptr<void, std::function<void(void*)>> gate(this, [this](void*) { OpenGate(); });
  // Once the worker has loaded warm.wav it has nothing left and waits; the next announcement wakes it into
  // its sleep, where the gate holds it before it can load.
  m.Preload(warm, 1, 0);
  ASSERT_TRUE(Eventually([&] { return m.GetPreloadReadyCount() == 1; }));
  CloseGate(m.GetThreadId());
  m.Preload(late, 1, 5);
  ASSERT_TRUE(Eventually([&] { return GateReached(); }));
  EXPECT_EQ(m.GetPreloadReadyCount(), 1u);
  ASSERT_TRUE(m.LoadSound(1, 5, late));
  EXPECT_EQ(m.GetPreloadCount(), 1u);  // only warm.wav is left
  EXPECT_EQ(m.GetSound(1, 5)->GetFileName(), late);
  OpenGate();
  // The worker finds nothing more to do.
  m.Preload(warm, 1, 0);
  EXPECT_EQ(m.GetPreloadCount(), 1u);
}

TEST_F(TalkSoundManagerTest, LevelsFollowTheSettingsAndTheVoiceSwitches) {
  config_->SetSetting(Setting::CategoryVolume(3), 80);
  config_->SetSetting(Setting::CategoryVolume(4), 80);
  CTalkSoundManager m(config_.get());
  ASSERT_TRUE(m.LoadSound(0, 0, Tone("music.wav")));
  ASSERT_TRUE(m.LoadSound(3, 1, Tone("ch3_001.wav")));
  ASSERT_TRUE(m.LoadSound(4, 2, Tone("sub3_001.wav")));
  struct Case {
    int group, slot, volume, voiceSwitch, level;
  };
  const Case cases[] = {
      {0, 0, 50, 1, 300},   // 50 x 0.6 (the music default) x 10
      {0, 0, 100, 1, 600},  //
      {3, 1, 80, 1, 640},   // 80 x 0.8 x 10
      {3, 1, 80, 100, 640}, // a switch stored as 100 counts as on
      {3, 1, 80, 0, 0},     // this character's voices off
      {4, 2, 80, 1, 640},   // type 53: its own switch, on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.group << "/" << c.volume << " switch " << c.voiceSwitch);
    config_->SetSetting(Setting::kVoiceSwitch + 3, c.voiceSwitch);
    ASSERT_TRUE(m.SetVolume(c.slot, c.group, c.volume));
    EXPECT_EQ(Level(m, c.group, c.slot), c.level);
  }
  // A changed setting reaches the playing slots through the settings record's notice.
  config_->SetSetting(Setting::kVoiceSwitch + 3, 1);
  config_->SetSetting(Setting::CategoryVolume(3), 50);
  config_->NotifyUpdate();
  EXPECT_EQ(Level(m, 3, 1), 400);
  // Pans go out at ten times their value.
  ASSERT_TRUE(m.SetPan(-50, 0, 0));
  EXPECT_EQ(m.GetSound(0, 0)->GetPanLevel(), -500);
  // An empty slot keeps the value and answers false.
  EXPECT_FALSE(m.SetVolume(7, 1, 90));
  SOUND_DATA d;
  ASSERT_TRUE(m.GetSlotData(1, 7, &d));
  EXPECT_EQ(d.volume, 90);

  // After FadeOutAll a plain volume is silent, while a fade still reaches its level; FadeInAll brings every
  // slot back to its stored volume.
  m.FadeOutAll(0);
  Tick(25);  // a fade of 0 ms is one step: the start level at 10 ms, the target 15 ms later
  EXPECT_EQ(Level(m, 0, 0), 0);
  EXPECT_EQ(Level(m, 3, 1), 0);
  ASSERT_TRUE(m.SetVolume(0, 0, 50));
  EXPECT_EQ(Level(m, 0, 0), 0);
  ASSERT_TRUE(m.FadeVolume(0, 0, 50, 30));
  Tick(40);
  EXPECT_EQ(Level(m, 0, 0), 300);
  m.FadeInAll(0);
  Tick(25);
  EXPECT_EQ(Level(m, 3, 1), 400);
  ASSERT_TRUE(m.SetVolume(0, 0, 100));
  EXPECT_EQ(Level(m, 0, 0), 600);
}

TEST_F(TalkSoundManagerTest, SlotsOutsideTheTablesAreRefusedWithOneLine) {
  CTalkSoundManager m(config_.get());
  ASSERT_TRUE(m.LoadSound(0, 29, Tone("edge.wav")));
  orvane_test::DebugCapture capture;
  EXPECT_FALSE(m.SetVolume(30, 0, 50));
  EXPECT_FALSE(m.Play(0, 0, 0, 0.0, 5));
  EXPECT_FALSE(m.LoadSound(-1, 0, "x.wav"));
  EXPECT_FALSE(m.Stop(4, -1, 0));
  m.Preload("x.wav", 5, 0);
  m.FadeOutGroup(7, 0);
  EXPECT_EQ(capture.Lines().size(), 6u);
  EXPECT_TRUE(capture.Contains("CTalkSoundManager::SetVolume() スロットが範囲外です。[group:0 slot:30]"));
  EXPECT_EQ(m.GetPreloadCount(), 0u);
  EXPECT_TRUE(m.SetVolume(29, 0, 50));
}

TEST_F(TalkSoundManagerTest, SubVoicesOfTheSpeakingCharacterFadeOutAndComeBack) {
  CTalkSoundManager m(config_.get());
  const std::string three = Tone("sub3_001.wav");
  const std::string four = Tone("sub4_001.wav");
  // Slots 1 and 2 are sub voices of characters 3 and 4; slot 12 is beyond the muted range.
  for (const auto& [slot, file] : {std::pair{1, three}, std::pair{2, four}, std::pair{12, three}}) {
    ASSERT_TRUE(m.LoadSound(4, slot, file));
    ASSERT_TRUE(m.SetVolume(slot, 4, 50));
    ASSERT_TRUE(m.Play(slot, 0, 0, 0.0, 4));
  }
  const int stored = 400;  // 50 x 0.8 (the sub-voice default) x 10
  ASSERT_EQ(Level(m, 4, 1), stored);

  m.MuteSubVoice(4);  // character 4 speaks
  Tick(310);
  EXPECT_EQ(Level(m, 4, 1), stored);
  EXPECT_EQ(Level(m, 4, 2), 0);

  m.MuteSubVoice(3);  // now character 3: slot 1 falls over 300 ms, slot 2 returns
  Tick(150);
  EXPECT_GT(Level(m, 4, 1), 0);
  EXPECT_LT(Level(m, 4, 1), stored);
  EXPECT_GT(Level(m, 4, 2), 0);
  EXPECT_LT(Level(m, 4, 2), stored);
  Tick(150);
  EXPECT_GT(Level(m, 4, 1), 0);
  Tick(10);
  EXPECT_EQ(Level(m, 4, 1), 0);
  EXPECT_EQ(Level(m, 4, 2), stored);
  EXPECT_EQ(Level(m, 4, 12), stored);
  EXPECT_TRUE(m.GetSound(4, 1)->IsPlay());
  // A muted sub voice stays silent when its volume is set.
  ASSERT_TRUE(m.SetVolume(1, 4, 80));
  EXPECT_EQ(Level(m, 4, 1), 0);

  m.UnmuteSubVoices();
  Tick(310);
  EXPECT_EQ(Level(m, 4, 1), 640);
  EXPECT_EQ(Level(m, 4, 2), stored);
}

TEST_F(TalkSoundManagerTest, SavedStateComesBackPlayingWhereItWas) {
  const std::string music = Tone("music.wav");
  const std::string effect = Tone("effect.wav");
  const std::string sub = Tone("sub4_002.wav");
  TalkSoundManagerData saved;
  {
    CTalkSoundManager m(config_.get());
    ASSERT_TRUE(m.LoadSound(0, 2, music));
    ASSERT_TRUE(m.SetVolume(2, 0, 50));
    ASSERT_TRUE(m.SetPan(20, 0, 2));
    ASSERT_TRUE(m.Play(2, 0, 0, 0.0, 0));
    ASSERT_TRUE(m.LoadSound(1, 3, effect));
    ASSERT_TRUE(m.SetVolume(3, 1, 70));
    ASSERT_TRUE(m.Play(3, 1, 0, 0.0, 1));
    ASSERT_TRUE(m.LoadSound(4, 5, sub));
    ASSERT_TRUE(m.SetVolume(5, 4, 60));
    ASSERT_TRUE(m.Play(5, 0, 0, 0.0, 4));
    ASSERT_TRUE(platform::testing::AdvanceAudio(22050));  // half a second
    ASSERT_TRUE(m.Stop(1, 3, 0));
    m.FadeOutGroup(4, 0);
    saved = m.GetData();
  }
  const SOUND_DATA& music0 = saved.m_Slot[0][2];
  EXPECT_TRUE(music0.loop);
  EXPECT_EQ(music0.file, music);
  EXPECT_EQ(music0.volume, 50);
  EXPECT_EQ(music0.pan, 20);
  EXPECT_NEAR(music0.position, 0.5, 0.03);
  EXPECT_FALSE(saved.m_Slot[1][3].loop);
  EXPECT_TRUE(saved.m_Slot[4][5].faded);
  EXPECT_EQ(saved.m_Slot[0][0].position, 0.0);

  CTalkSoundManager m(config_.get());
  m.SetData(saved);
  // The music rises from silence over 500 ms from where it was.
  CSoundEx* back = m.GetSound(0, 2);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsPlay());
  EXPECT_NEAR(back->GetCurrentPos(), music0.position, 0.001);
  EXPECT_EQ(back->GetPanLevel(), 200);
  EXPECT_EQ(back->GetVolumeLevel(), 0);
  Tick(250);
  EXPECT_GT(back->GetVolumeLevel(), 0);
  EXPECT_LT(back->GetVolumeLevel(), 300);
  Tick(260);
  EXPECT_EQ(back->GetVolumeLevel(), 300);
  // The effect stopped before the save is loaded and silent.
  ASSERT_NE(m.GetSound(1, 3), nullptr);
  EXPECT_EQ(m.GetSound(1, 3)->GetFileName(), effect);
  EXPECT_FALSE(m.GetSound(1, 3)->IsPlay());
  // The faded sub voice plays, silent.
  EXPECT_TRUE(m.GetSound(4, 5)->IsPlay());
  EXPECT_EQ(Level(m, 4, 5), 0);

  // Settings changes skip the faded slot; the restored record matches what was saved, positions aside.
  config_->NotifyUpdate();
  EXPECT_EQ(Level(m, 4, 5), 0);
  SOUND_DATA d;
  ASSERT_TRUE(m.GetSlotData(4, 5, &d));
  EXPECT_TRUE(d.faded && d.loop);
  EXPECT_EQ(d.volume, 60);
}

TEST_F(TalkSoundManagerTest, PauseAndResumeTouchOnlyWhatPlays) {
  CTalkSoundManager m(config_.get());
  ASSERT_TRUE(m.LoadSound(0, 0, Tone("a.wav")));
  ASSERT_TRUE(m.LoadSound(1, 0, Tone("b.wav")));
  ASSERT_TRUE(m.Play(0, 0, 0, 0.0, 0));
  m.PauseAll();
  EXPECT_TRUE(m.GetSound(0, 0)->IsPause());
  EXPECT_FALSE(m.GetSound(1, 0)->IsPause());
  m.ResumeAll();
  EXPECT_TRUE(m.GetSound(0, 0)->IsPlay());
  EXPECT_FALSE(m.GetSound(1, 0)->IsPlay());
  // Stop keeps the file and the sound; ClearGroup empties the slots.
  ASSERT_TRUE(m.Stop(0, 0, 0));
  EXPECT_FALSE(m.GetSound(0, 0)->IsPlay());
  m.ClearGroup(0);
  EXPECT_EQ(m.GetSound(0, 0), nullptr);
  EXPECT_NE(m.GetSound(1, 0), nullptr);
}

// Destroying the manager while its worker loads and announcements wait returns promptly, while the game
// thread makes and destroys sounds and walks the wave sound registry at the same time.
TEST_F(TalkSoundManagerTest, TearingDownWhileTheWorkerLoadsIsPromptAndLeavesTheRegistrySound) {
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) files.push_back(Tone("short" + std::to_string(i) + ".wav", 0.05));
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    auto m = std::make_unique<CTalkSoundManager>(config_.get());
    for (int i = 0; i < 4; ++i) m->Preload(files[i], 1 + i % 2, i);
    if (round % 3 == 0) {
      CSoundEx own;  // made and destroyed on the game thread beside the worker's
      own.Load(files[round % 4]);
      CWaveSound::MuteAll();
      CWaveSound::UnmuteAll();
    }
    if (round % 5 == 0) m->LoadSound(1, 0, files[0]);  // may take the worker's sound or load it here
    if (round % 2 == 0) std::this_thread::yield();
    m.reset();
  }
  // The registry still reaches every sound: a new one is muted and given its volume back.
  CWaveSound probe(reinterpret_cast<HWND>(kWindow));
  ASSERT_TRUE(probe.Load(files[0]));
  ASSERT_TRUE(probe.SetVolume(-500));
  CWaveSound::MuteAll();
  EXPECT_EQ(probe.GetVolume(), -10000);
  CWaveSound::UnmuteAll();
  EXPECT_EQ(probe.GetVolume(), -500);
}

}  // namespace
