// The settings screen in the built program on the sample data, headless on the fixed clock with scripted input:
// from the title to the settings screen, the 800 x 600 button gives that window the next frame with the display
// page built again on it, undo brings 1280 x 720 back, the text speed dragged to 100 is in "cfg.sav" after the
// program ends; and the story's first message of a day is typed whole at once at speed 100 but character by
// character at 50. With SDL's disk audio driver the sound page's effect preview is heard at the levels its slider
// gives, silenced by the master switch, and the title's music follows the music slider after back.
#include "program_harness.h"
#include "story_steps.h"

#include "game/widget/widget_host.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_task.h"
#include "tools/placeholder/placeholder.h"

#include "sound/soundex/sound_ex.h"

#include "support/file_bytes.h"
#include <cmath>
#include <fstream>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Setting = GameLibrary::Setting;

#ifdef ORVANE_GAME_PROGRAM

class ConfigProgram : public ProgramTest {};

// The centre of a cell (w x h) at the layout place (x, y) at scale s, as the screen places its buttons.
std::string At(int x, int y, int w, int h, float s = 1.0f) {
  const int left = LayoutPixels(x, s), top = LayoutPixels(y, s);
  return std::to_string(left + LayoutPixels(w, s) / 2) + "," + std::to_string(top + LayoutPixels(h, s) / 2);
}

// The mean of the channels over a strip of a display-page button's face above its label, inside its rim, at
// scale s.
double Face(const orvane_test::SnapshotPicture& p, int x, int y, float s) {
  double sum = 0;
  int n = 0;
  for (int v = LayoutPixels(y + 3, s); v < LayoutPixels(y + 7, s); ++v)
    for (int u = LayoutPixels(x + 4, s); u < LayoutPixels(x + 60, s); ++u) {
      const std::uint32_t c = p.Rgb(u, v);
      sum += (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
      n += 3;
    }
  return n != 0 ? sum / n : 0;
}

TEST_F(ConfigProgram, SizeUndoAndTextSpeedThroughTheScreen) {
  WriteSampleSettings(root_ / "start" / "cfg" / "init.ini", appName_);
  StoreRecord([](GameLibrary::CConfigData& r) {
    r.SetSetting(Setting::kWindowType, 0);
    r.SetSetting(Setting::kWindowType2, 0);
    r.SetSetting(Setting::kScreenMode, 0);
  });
  fs::create_directories(root_ / "run");
  const fs::path small = root_ / "small.bmp", back = root_ / "back.bmp", last = root_ / "last.bmp";
  // The title's menu stands by frame 400 (the sample's intro timings); the screen is called with a 30-frame
  // transition; after a rebuild the input waits 30 frames; the message page fades in over 21 frames.
  const float small_s = 800.0f / 1280.0f;
  const std::string input = "click@420:" + At(1174, 596, 96, 36) +         // the title's settings button
                            ";click@480:" + At(719, 273, 104, 32) +        // 800 x 600
                            ";click@530:" + At(980, 24, 76, 40, small_s) +  // undo, at 800 x 600
                            ";click@570:" + At(400, 24, 100, 40) +         // the message tab
                            ";drag@610:573,221,900,221" +                  // the text speed's knob to the end
                            ";click@640:" + At(898, 24, 76, 40);           // back
  const std::string shots = "482:" + small.string() + ";533:" + back.string() + ";700:" + last.string();
  const int code = LaunchGameProgram(root_, {"--scene", "6"},
                                     {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + input, "ORVANE_SNAPSHOT=" + shots}, 180,
                                     last);
  EXPECT_EQ(code, 0);
  // $ORVANE_WIDGET_SNAPSHOTS keeps the two frames for a person to look at.
  if (const char* keep = std::getenv("ORVANE_WIDGET_SNAPSHOTS")) {
    std::error_code ec;
    for (const fs::path& shot : {small, back}) fs::copy_file(shot, fs::path(keep) / ("config-" + shot.filename().string()),
                                                             fs::copy_options::overwrite_existing, ec);
  }
  orvane_test::SnapshotPicture a, b;
  ASSERT_TRUE(orvane_test::ReadSnapshot(small, &a) && orvane_test::ReadSnapshot(back, &b));
  EXPECT_EQ(a.width, 800);
  EXPECT_EQ(a.height, 600);
  EXPECT_EQ(b.width, 1280);
  EXPECT_EQ(b.height, 720);
  // The display page stands built on each: at 800 x 600 its button is down (the pushed look, the chosen option,
  // is the lit one) beside the 1024 x 768 one; back at 1280 x 720 it is up again.
  const double pushed = Face(a, 719, 273, small_s), beside = Face(a, 609, 273, small_s), after = Face(b, 719, 273, 1.0f);
  EXPECT_GT(pushed, beside + 10);
  EXPECT_GT(pushed, after + 10);
  std::printf("800 x 600 button: %.1f pushed, %.1f up; 1024 x 768 button: %.1f\n", pushed, after, beside);
  // The settings the program saved when it ended.
  GameLibrary::CConfigData saved;
  ASSERT_TRUE(saved.Load(false));
  EXPECT_EQ(saved.GetSetting(Setting::kTextSpeed), 100);
  EXPECT_EQ(saved.GetSetting(Setting::kWindowType), 0);
  EXPECT_EQ(saved.GetSetting(Setting::kWindowType2), 0);
  EXPECT_EQ(saved.GetSetting(Setting::kScreenMode), 0);
}

// Frames from the first message's start until it is typed whole, at a text speed, written to the file.
[[noreturn]] void MeasureFirstMessage(const fs::path& start, int speed, const fs::path& result) {
  struct Count {
    int frames = -1;
    std::size_t length = 0;
  };
  auto count = std::make_shared<Count>();
  story_steps::RunSteps(
      start,
      {[count](CApp& app) {
         auto* messages = app.m_pTalkManager != nullptr ? app.m_pTalkManager->GetMessageManager() : nullptr;
         if (messages == nullptr || messages->GetMsgTask().GetMessage().text.empty()) return false;
         count->length = messages->GetMsgTask().GetMessage().text.size();
         count->frames = 0;
         return true;
       },
       [count, result](CApp& app) {
         auto* messages = app.m_pTalkManager->GetMessageManager();
         if (messages->IsMessageVisible() && !messages->IsMessageMovingIn()) {
           std::ofstream(result) << count->frames << " " << count->length;
           return true;
         }
         ++count->frames;
         return false;
       }},
      [speed](CApp& app) {
        app.m_Config.SetSetting(Setting::kTextSpeed, speed);
        app.ApplyConfig();
      });
}

TEST_F(ConfigProgram, TextSpeedPacesTheFirstMessage) {
  StoreRecord();
  story_steps::PrepareStoryFolder(root_ / "start", appName_);
  story_test_files::WriteScenario(root_ / "start", "SCENE01_00",
                                  "LoadBg file=\"bg\\\\room.bmp\"\nUpdateCg trans=0 time=0\nShowMsgWindow\n"
                                  "ShowMsg text=\"the first message of the day, typed at the reader's pace\"\n");
  const fs::path gameDir = root_ / "start";
  int frames[2] = {-1, -1};
  std::size_t length = 0;
  for (int i = 0; i < 2; ++i) {
    const int speed = i == 0 ? 50 : 100;
    const fs::path result = root_ / ("pace" + std::to_string(speed));
    EXPECT_EXIT(MeasureFirstMessage(gameDir, speed, result), ::testing::ExitedWithCode(0), "");
    std::ifstream in(result);
    in >> frames[i] >> length;
  }
  // At 100 the message stands whole when it starts; at 50 a character a frame at least (CP932 bytes count one
  // or two to a character).
  EXPECT_EQ(frames[1], 0);
  EXPECT_GE(frames[0], static_cast<int>(length / 2));
  std::printf("first message: %zu bytes, %d frames at 50, %d at 100\n", length, frames[0], frames[1]);
}

// The strengths of a frequency (peak amplitude of a sine) in consecutive tenths of a second of the left channel
// of a raw 44.1 kHz 16-bit stereo file.
std::vector<double> ToneWindows(const fs::path& raw, double frequency) {
  const std::string bytes = orvane_test::ReadFileBytes(raw);
  constexpr std::size_t kWindow = 4410;
  const double w = 2.0 * M_PI * frequency / 44100.0, c = 2.0 * std::cos(w);
  // A Hann window keeps the music's neighbouring notes out of the measure.
  std::vector<double> hann(kWindow);
  double sum = 0;
  for (std::size_t i = 0; i < kWindow; ++i) sum += hann[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kWindow - 1));
  std::vector<double> out;
  double s1 = 0, s2 = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const auto x = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    const double s0 = x * hann[n] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
    if (++n == kWindow) {
      out.push_back(2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / sum);
      s1 = s2 = 0;
      n = 0;
    }
  }
  return out;
}

// The peak amplitude of a tone of the given peak at a 0-1000 level of the level map.
double AtLevel(double peak, int level) {
  return peak * std::pow(10.0, VaduZiriZOV4er::Base::Sound::CSoundEx::VolumeOfLevel(level) / 2000.0);
}

// The longest run of windows from index from on whose strength is within 0.5 dB of the expected one; its end
// in end.
int LongestRun(const std::vector<double>& windows, std::size_t from, double expected, std::size_t* end) {
  int best = 0, run = 0;
  for (std::size_t i = from; i < windows.size(); ++i) {
    const bool within = windows[i] > 0 && std::fabs(20.0 * std::log10(windows[i] / expected)) <= 0.5;
    run = within ? run + 1 : 0;
    if (run > best) best = run, *end = i;
  }
  return best;
}

// The program on the sample data with SDL's disk audio driver: from the title to the sound page, the effect
// preview on at volume 60, the slider dragged to 30, the master switch down and up again, the music slider
// dragged to 30, back. The preview's 1250 Hz tone is in what SDL played at the level map's level for 600, then
// for 300 (each within 0.5 dB), then gone; after back the title music's C (262 Hz) is at its level for 150 (the
// menu music's 500 x 30 %).
TEST_F(ConfigProgram, SoundPagePreviewIsHeardAtTheSlidersLevels) {
  const fs::path gameDir = fs::path(ORVANE_GAME_PROGRAM).parent_path();
  ASSERT_TRUE(fs::exists(gameDir / "se" / "se_578.ogg"));
  WriteSampleSettings(root_ / "start" / "cfg" / "init.ini", appName_);
  StoreRecord([](GameLibrary::CConfigData& r) {
    r.SetSetting(Setting::kWindowType, 0);
    r.SetSetting(Setting::kWindowType2, 0);
    r.SetSetting(Setting::kScreenMode, 0);
  });
  fs::create_directories(root_ / "run");
  const fs::path raw = root_ / "out.raw", last = root_ / "last.bmp";
  // Each stage lasts 90 frames (about 1.5 s) after the screen has come in and the sound tab's fade is over.
  const std::string input = "wait@1200:CTitleScene: the menu is shown;button@10:CONFIG"
                            ";wait@600:CSceneFactory::Create() scene 13"
                            ";click@40:" + At(608, 24, 100, 40) +          // the sound tab
                            ";click@70:" + At(967, 286, 40, 32) +          // the effect preview on
                            ";drag@160:663,319,486,319" +                  // the effect volume 60 to 30
                            ";click@260:" + At(181, 177, 64, 28) +         // the master switch down
                            ";click@350:" + At(181, 177, 64, 28) +         // and up
                            ";drag@360:663,256,486,256" +                  // the music volume 60 to 30
                            ";click@380:" + At(898, 24, 76, 40) +          // back
                            ";shot@500:" + last.string();
  const int code = LaunchGameProgram(root_, {"--scene", "6"},
                                     {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string(),
                                      "ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + input},
                                     180, last);
  EXPECT_EQ(code, 0);
  GameLibrary::CConfigData saved;
  ASSERT_TRUE(saved.Load(false));
  EXPECT_EQ(saved.GetSetting(Setting::CategoryVolume(1)), 30);
  EXPECT_EQ(saved.GetSetting(Setting::CategoryVolume(0)), 30);
  EXPECT_EQ(saved.GetSetting(Setting::kMasterSwitch), 1);

  constexpr double kPeak = 0.5 * 32767;
  const std::vector<double> effect = ToneWindows(raw, 1250.0);
  ASSERT_GT(effect.size(), 30u);
  std::size_t at600 = 0, at300 = 0;
  const int run600 = LongestRun(effect, 0, AtLevel(kPeak, 600), &at600);
  const int run300 = LongestRun(effect, at600 + 1, AtLevel(kPeak, 300), &at300);
  EXPECT_GE(run600, 5) << "the preview at volume 60";
  EXPECT_GE(run300, 5) << "the preview at volume 30, after it was heard at 60";
  // The master switch silenced it: a stretch after the level-300 run without the tone.
  int silent = 0, longest = 0;
  for (std::size_t i = at300 + 1; i < effect.size(); ++i) {
    silent = effect[i] < AtLevel(kPeak, 300) / 100 ? silent + 1 : 0;
    longest = std::max(longest, silent);
  }
  EXPECT_GE(longest, 5) << "silence after the master switch";
  // After back (the last second or so of the run) the title music's C at its chord share of the peak.
  const std::vector<double> music = ToneWindows(raw, 262.0);
  ASSERT_GT(music.size(), 12u);
  const double loudest = *std::max_element(music.end() - 12, music.end());
  const double expected = AtLevel(0.5 * 32767 / 3, 150);
  EXPECT_NEAR(20.0 * std::log10(std::max(loudest, 1e-9) / expected), 0.0, 0.5);
  std::printf("effect preview: %d windows at 600, %d at 300, %d silent; music after back %.1f (expected %.1f)\n",
              run600, run300, longest, loudest, expected);
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
