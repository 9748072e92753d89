// The message text task: whether a message has a voice, the voice's level and pan, silence while skipping, the
// voice-cut rules (on the manual audio output), and the name and text on the software device with the shadow
// the message manager uses.
#include "talk/message/msg_task.h"

#include "../gamebase/gamebase_device.h"
#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics3d/texture/texture_text_pool.h"
#include "platform/testing.h"
#include "sound/directsound/direct_sound.h"
#include "support/temp_folder.h"
#include "talk_message_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace VaduZiriZOV4er;
using GameLibrary::CConfigData;
using GameLibrary::CTalkMsgTask;
using GameLibrary::MSG_INFO;
using GameLibrary::TalkTextSetup;
namespace Setting = GameLibrary::Setting;
using orvane_test::talk::FakeMessageHost;
using orvane_test::talk::SetVoiceVolumes;

MSG_INFO Message(const std::string& voice, int voiceType, int volume = 80, int pan = 0) {
  MSG_INFO m;
  m.voiceChar = voiceType;
  m.name = "name";
  m.text = "text";
  m.voice = voice;
  m.volume = volume;
  m.pan = pan;
  return m;
}

TEST(TalkMsgTask, HasVoiceNeedsAFileTheVoiceVolumeAndTheTypesSwitch) {
  CConfigData config;
  FakeMessageHost host(&config);
  CTalkMsgTask task(&host);
  const struct {
    const char* name;
    std::string voice;
    int voiceVolume;
    int type;
    int switchValue;
    bool has;
  } cases[] = {
      {"no file", "", 60, 5, 1, false},
      {"voice volume 0", "v.wav", 0, 5, 1, false},
      {"switch 0", "v.wav", 60, 5, 0, false},
      {"switch 1", "v.wav", 60, 5, 1, true},
      {"switch 100 counts as on", "v.wav", 60, 5, 100, true},
      {"a type beyond the switches counts as on", "v.wav", 60, 250, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetVoiceVolumes(config, c.voiceVolume);
    config.SetSetting(Setting::kVoiceSwitch + 5, c.switchValue);
    task.SetMessage(Message(c.voice, c.type));
    EXPECT_EQ(task.HasVoice(), c.has);
  }
  task.Clear();
  EXPECT_FALSE(task.HasVoice());
  EXPECT_EQ(task.GetMessage().voice, "");
  EXPECT_EQ(task.GetMessage().volume, 0);
}

// The DirectSound device of a stand-in application on the manual output: buffers play only as far as the test
// mixes, so a started voice stays playing.
class TalkMsgVoiceTest : public ::testing::Test {
 protected:
  class App : public Base::AppFrame::IAppBase {
   public:
    void MainLoop() override {}
    bool Run() override { return true; }
    void Close() override {}
    void Exit() override {}
    bool PumpAndIsRunning() override { return true; }
    void RequestStop() override {}
    Base::AppFrame::IWindow* GetWindow() override { return nullptr; }
    HWND GetHwnd() override { return reinterpret_cast<HWND>(0x4652); }
    Base::Timer::CIntervalTimer* GetIntervalTimer() override { return nullptr; }
  };

  void SetUp() override {
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
    Base::AppFrame::CAppManager::GetInstance()->RegisterApp(&app_);
    ASSERT_TRUE(Base::Sound::CDirectSoundManager::GetInstance()->Initialize(app_.GetHwnd()));
    tmp_.WriteNative("voice.wav", orvane_test::talk::SquareWave(44100));
    SetVoiceVolumes(config, 60);
    config.SetSetting(Setting::kVoiceSwitch + 2, 1);
    config.SetSetting(Setting::kVoiceCut, 0);
    config.SetSetting(Setting::kLeavingForTitle, 0);
    task = std::make_unique<CTalkMsgTask>(&host);
  }
  void TearDown() override {
    task.reset();
    Base::Sound::CDirectSoundManager::GetInstance()->Release(app_.GetHwnd());
    Base::AppFrame::CAppManager::GetInstance()->UnregisterApp(&app_);
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
    platform::testing::TakeAudioOutput();
  }
  std::string Voice() const { return tmp_.Path("voice.wav"); }

  App app_;
  orvane_test::TempFolder tmp_;
  CConfigData config;
  FakeMessageHost host{&config};
  std::unique_ptr<CTalkMsgTask> task;
};

TEST_F(TalkMsgVoiceTest, PlayVoiceScalesVolumeByTheVoiceFactorAndPanByTen) {
  task->SetMessage(Message(Voice(), 2, 80, -50));
  task->PlayVoice();
  EXPECT_TRUE(task->GetVoice().IsPlay());
  EXPECT_FALSE(task->GetVoice().IsLoop());
  EXPECT_EQ(task->GetVoice().GetVolumeLevel(), 480);  // 80 x 0.6 x 1 x 10
  EXPECT_EQ(task->GetVoice().GetPanLevel(), -500);

  // A switch stored as 100 counts as 1, not as a hundredfold level.
  config.SetSetting(Setting::kVoiceSwitch + 2, 100);
  task->SetMessage(Message(Voice(), 2, 50, 30));
  task->PlayVoice();
  EXPECT_EQ(task->GetVoice().GetVolumeLevel(), 300);
  EXPECT_EQ(task->GetVoice().GetPanLevel(), 300);
}

TEST_F(TalkMsgVoiceTest, NothingPlaysWhileSkippingWithoutAVoiceOrWithAMissingFile) {
  host.skipping = true;
  task->SetMessage(Message(Voice(), 2));
  task->PlayVoice();
  EXPECT_FALSE(task->GetVoice().IsPlay());
  host.skipping = false;

  config.SetSetting(Setting::kVoiceSwitch + 2, 0);
  task->PlayVoice();
  EXPECT_FALSE(task->GetVoice().IsPlay());
  config.SetSetting(Setting::kVoiceSwitch + 2, 1);

  task->SetMessage(Message(tmp_.Path("missing.wav"), 2));
  task->PlayVoice();
  EXPECT_FALSE(task->GetVoice().IsPlay());
}

TEST_F(TalkMsgVoiceTest, CutVoiceStopsWithEitherCutSettingOn) {
  const struct {
    int voiceCut;
    int leaving;
    bool playsOn;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "entry 13 " << c.voiceCut << ", entry 14 " << c.leaving);
    task->SetMessage(Message(Voice(), 2));
    task->PlayVoice();
    ASSERT_TRUE(task->GetVoice().IsPlay());
    config.SetSetting(Setting::kVoiceCut, c.voiceCut);
    config.SetSetting(Setting::kLeavingForTitle, c.leaving);
    task->CutVoice();
    EXPECT_EQ(task->GetVoice().IsPlay(), c.playsOn);
    config.SetSetting(Setting::kVoiceCut, 0);
    config.SetSetting(Setting::kLeavingForTitle, 0);
  }
}

// The name and text on the software device, set up as the message manager does: white text, a black shadow
// offset by (1, 1), on a grey screen.
class TalkMsgTextTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    // The start-up object's work: the edged and shadowed text styles blend through the product table (without
    // it they render with no coverage at all).
    Base::Graphics::Graphics2D::BuildBlendTables();
  }
  void TearDown() override {
    task.reset();
    Base::Graphics::Graphics3D::CTextureTextPool::GetInstance()->_ReleaseAllTexture();
    DeviceBench::TearDown();
  }
  static TalkTextSetup Setup(int fontType, int x, int y) {
    TalkTextSetup s;
    s.fontFace = 0;
    s.fontQuality = 0;
    s.fontType = fontType;
    s.fontHeight = 24;
    s.color = static_cast<std::int32_t>(0xFFFFFFFFu);
    s.shadowOffsetX = 1;
    s.shadowOffsetY = 1;
    s.shadowColor = static_cast<std::int32_t>(0xFF000000u);
    s.shadowBright = 255;
    s.lineInterval = 4;
    s.maxCharNum = 40;
    s.maxLineNum = 3;
    s.posX = x;
    s.posY = y;
    return s;
  }
  // Pixels inside the rectangle whose grey level (of a grey screen under white and black ink) is in range.
  static int Count(const std::vector<std::uint32_t>& screen, const RECT& r, std::uint32_t low, std::uint32_t high) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const std::uint32_t level = At(screen, x, y) & 0xFF;
        n += level >= low && level <= high ? 1 : 0;
      }
    return n;
  }

  CConfigData config;
  FakeMessageHost host{&config};
  std::unique_ptr<CTalkMsgTask> task;
};

TEST_F(TalkMsgTextTest, NameAndTextShowWithTheShadowOfEveryFontType) {
  constexpr std::uint32_t kGrey = 0xFF808080u;
  for (int type = 0; type <= 8; ++type) {
    SCOPED_TRACE(::testing::Message() << "font type " << type);
    task = std::make_unique<CTalkMsgTask>(&host);
    task->SetupName(Setup(type, 20, 20));
    task->SetupText(Setup(type, 20, 100));
    MSG_INFO m = Message("", 0);
    m.name = "Name";
    m.text = "\x8a\xbf" "text";  // a kanji, then single bytes
    task->SetMessage(m);
    EXPECT_FALSE(task->IsVisible());
    task->GetName().Show();
    task->GetText().Show();
    EXPECT_TRUE(task->IsVisible());
    const auto screen = Drawn([this] { task->Draw(); }, kGrey);
    const RECT name{20, 0, 200, 60}, text{20, 80, 300, 140};
    EXPECT_GT(Count(screen, name, 0xFF, 0xFF), 20);  // the white ink, fully covered
    EXPECT_GT(Count(screen, text, 0xFF, 0xFF), 40);
    // The shadow or outline is drawn too: darker than the screen.
    EXPECT_EQ(Count(screen, name, 0, 0x60) > 10, type != 0);
    EXPECT_EQ(Count(screen, text, 0, 0x60) > 20, type != 0);
    task->Clear();
    EXPECT_FALSE(task->IsVisible());
    EXPECT_EQ(Extent(Drawn([this] { task->Draw(); })), (RECT{0, 0, 0, 0}));
    task.reset();
    Base::Graphics::Graphics3D::CTextureTextPool::GetInstance()->_ReleaseAllTexture();
  }
}

}  // namespace
