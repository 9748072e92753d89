// The authors' switch "--scenario <file>": the built program plays a compiled scenario in its window, headless
// (SDL's dummy drivers, a user data folder of its own), on the sample settings and placeholder art laid beside
// it. Scripted clicks advance every message; the frames written out through ORVANE_SNAPSHOT show the window and
// the first line's glyphs; the program ends by itself with exit code 0 once the script has run out, and its
// read-text record marks the file wholly read, so that a second run with Ctrl held skips through without a
// click. On a 1920 x 1080 virtual X screen a stored full-screen settings record shows an 800 x 600 window type
// as a centred 1440 x 1080 picture between black bars.
#include "program_harness.h"

#include "support/file_bytes.h"
#include "support/log_text.h"
#include "support/settings_record.h"
#include "support/snapshot.h"
#include "support/xvfb.h"
#include "talk/record/script_read_checker.h"
#include "talk/record/setting_index.h"
#include "tools/scenario/scenario_source.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

#ifdef ORVANE_GAME_PROGRAM

// UTF-8, as scenario sources are (the program's own literals are CP932).
const char8_t kScenario[] =
    u8"orvane-scenario 1\n"
    u8"ShowMsgWindow\n"
    u8"ShowMsg name=\"美咲\" text=\"おはよう。\"\n"
    u8"ShowMsg name=\"蒼太\" text=\"やあ。\\n元気？\"\n"
    u8"Wait time=200\n"
    u8"RootJunction junction=0 jump0=*taken jump1=*other\n"
    u8"*taken\n"
    u8"ShowMsg text=\"分かれ道。\" next=*last\n"
    u8"*other\n"
    u8"ShowMsg text=\"通らない道。\"\n"
    u8"*last\n"
    u8"ShowMsg name=\"美咲\" text=\"またね。\"\n"
    u8"HideMsgWindow\n";

// Runs the program on the scenario with the input script; its exit code, or -1 when it did not end within the
// time (it is then killed). With stopAfter, the program is sent SIGTERM once that file exists.
int RunScenario(const fs::path& root, const fs::path& script, const std::string& input, const std::string& shots,
                std::vector<std::string> more = {}, const fs::path& stopAfter = {}) {
  std::vector<std::string> settings = {"ORVANE_INPUT=" + input, "ORVANE_SNAPSHOT=" + shots};
  settings.insert(settings.end(), more.begin(), more.end());
  return LaunchGameProgram(root, {"--scenario", script.string()}, settings, 90, stopAfter);
}

// Pixels inside the rectangle whose colour passes the test.
template <class Test>
int Count(const orvane_test::SnapshotPicture& picture, int left, int top, int right, int bottom, Test test) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const std::uint32_t rgb = picture.Rgb(x, y);
      if (test(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF))) ++n;
    }
  return n;
}

// A run folder of its own with the sample settings (under an application name of this run's own, so that no
// other running game keeps it from starting) and the scenario compiled to "test.txt"; empty on failure.
fs::path PrepareRun(const char8_t* scenario, bool lowerBand = true) {
  std::string pattern = (fs::temp_directory_path() / "orvane-scenario-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const fs::path root = pattern;
  for (const char* folder : {"start/cfg", "data", "run", "shots"}) fs::create_directories(root / folder);
  const fs::path gameDir = fs::path(ORVANE_GAME_PROGRAM).parent_path();
  std::ifstream sample(gameDir / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  EXPECT_NE(settings.find("MsgWinFilename"), std::string::npos);
  std::ofstream(root / "start" / "cfg" / "init.ini", std::ios::binary)
      << std::regex_replace(
             // Without the lower-band picture the band below a 4:3 type's picture stays black.
             lowerBand ? settings : std::regex_replace(settings, std::regex("MsgWinSquareFilename[^\r\n]*"), ""),
             std::regex("AppName[^\r\n]*"), "AppName orvane-scenario-" + root.filename().string());
  std::string error;
  std::ofstream(root / "test.scn", std::ios::binary) << reinterpret_cast<const char*>(scenario);
  const bool compiled =
      VaduZiriZOV4er::Tools::CompileScenarioFile((root / "test.scn").string(), (root / "test.txt").string(),
                                                 VaduZiriZOV4er::Tools::ScenarioMessageLayout{}, &error);
  EXPECT_TRUE(compiled) << error;
  if (!compiled) {
    fs::remove_all(root);
    return {};
  }
  return root;
}

TEST(ScenarioSwitch, PlaysTheScriptToItsEndAndMarksItReadThenSkipsItWithCtrl) {
  const fs::path root = PrepareRun(kScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = root / "test.txt";

  // The first click comes at frame 45, when the first line has long been typed (typing runs on updates, which
  // never fall behind the presented frames that the clicks and snapshots count).
  const std::vector<int> frames = {5, 44};
  std::string shots;
  for (int frame : frames)
    shots += (shots.empty() ? "" : ";") + std::to_string(frame) + ":" + (root / "shots" / (std::to_string(frame) + ".bmp")).string();
  // On the fixed clock a loaded machine that falls behind does not run several updates before a presented frame.
  ASSERT_EQ(RunScenario(root, script, "click/45", shots, {"ORVANE_FIXED_CLOCK=1"}), 0);

  orvane_test::SnapshotPicture before, shown;
  ASSERT_TRUE(orvane_test::ReadSnapshot(root / "shots" / "5.bmp", &before));
  ASSERT_TRUE(orvane_test::ReadSnapshot(root / "shots" / "44.bmp", &shown));
  ASSERT_EQ(shown.width, 1280);
  ASSERT_EQ(shown.height, 720);
  auto white = [](int r, int g, int b) { return r >= 200 && g >= 200 && b >= 200; };
  auto nameColour = [](int r, int g, int b) { return r >= 200 && g >= 140 && g <= 235 && b <= 190; };
  // Above the window the screen stays black; the window's bright border stands at its left edge.
  EXPECT_EQ(shown.Brightest(0, 0, 1280, 480), 0);
  EXPECT_GE(shown.Brightest(40, 490, 43, 700), 150);
  // "おはよう。" in the text's white and "美咲" in the name's colour, in their places (one line: the second
  // message's second line is not there); neither before.
  EXPECT_GE(Count(shown, 96, 550, 400, 588, white), 30);
  EXPECT_EQ(Count(shown, 96, 590, 400, 630, white), 0);
  // Five characters of 30 pixels from x 96: the fourth and fifth have ink, nothing follows them.
  EXPECT_GE(Count(shown, 186, 550, 246, 588, white), 5);
  EXPECT_EQ(Count(shown, 256, 550, 900, 588, white), 0);
  EXPECT_GE(Count(shown, 80, 506, 200, 545, nameColour), 15);
  EXPECT_EQ(Count(before, 96, 550, 400, 600, white), 0);
  EXPECT_EQ(Count(before, 80, 506, 200, 545, nameColour), 0);

  VaduZiriZOV4er::GameLibrary::CScriptReadChecker read;
  ASSERT_TRUE(read.Load((root / "data" / "Dunmel" / "save" / "read.sav").string()));
  EXPECT_TRUE(read.IsAllRead(script.string()));

  // Everything is read now: Ctrl held from the first frame goes through without a click.
  EXPECT_EQ(RunScenario(root, script, "ctrl@1", ""), 0);
  fs::remove_all(root);
}

// A background and two characters at the standing places 1 and 2, committed by one UpdateCg: the placeholder
// pictures laid beside the game ("bg\room.bmp" 1280 x 720, "st\misaki.bmp" and "st\sota.bmp" 400 x 560 plates
// in their own colours) stand where the placement puts them, under the message window.
#define ORVANE_STANDING_PICTURES                                \
  u8"orvane-scenario 1\n"                                       \
  u8"LoadBg file=\"bg\\\\room.bmp\"\n"                         \
  u8"LoadSc place=1 x=0 y=160 file=\"st\\\\misaki.bmp\"\n"     \
  u8"LoadSc place=2 x=0 y=160 file=\"st\\\\sota.bmp\"\n"       \
  u8"UpdateCg trans=0 time=0\n"
const char8_t kPictureScenario[] =
    ORVANE_STANDING_PICTURES
    u8"ShowMsgWindow\n"
    u8"ShowMsg name=\"美咲\" text=\"おはよう。\"\n"
    u8"HideMsgWindow\n";

// A pixel expected in a snapshot.
struct Probe {
  int x, y;
  std::uint32_t rgb;
};
void ExpectProbes(const orvane_test::SnapshotPicture& picture, std::initializer_list<Probe> probes) {
  for (const Probe& p : probes) EXPECT_EQ(picture.Rgb(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
}

TEST(ScenarioSwitch, DrawsTheBackgroundAndTheCharactersAtTheirStandingPlaces) {
  const fs::path root = PrepareRun(kPictureScenario);
  ASSERT_FALSE(root.empty());
  const std::string shot = (root / "shots" / "30.bmp").string();
  ASSERT_EQ(RunScenario(root, root / "test.txt", "click/45", "30:" + shot), 0);
  orvane_test::SnapshotPicture picture;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot, &picture));
  ASSERT_EQ(picture.width, 1280);

  // A 400-wide picture stands centred on the 1280-wide screen, moved by the place's offset (place 1 -272,
  // place 2 +272) and its x; its top is the y less 30.
  constexpr int kWidth = 400, kTop = 160 - 30;
  constexpr int kLeft1 = -272 + (1280 - kWidth) / 2, kLeft2 = 272 + (1280 - kWidth) / 2;
  static_assert(kLeft1 == 168 && kLeft2 == 712);
  constexpr std::uint32_t kRoom = 0x3a6e4a, kMisaki = 0xc05070, kSota = 0x4070c0;
  ExpectProbes(picture, {
      // The background around and between the plates.
      {20, 20, kRoom}, {1260, 300, kRoom}, {kLeft1 - 2, kTop + 100, kRoom}, {kLeft1 + kWidth + 1, kTop + 100, kRoom},
      {kLeft2 - 2, kTop + 100, kRoom}, {kLeft1 + 100, kTop - 2, kRoom}, {kLeft2 + kWidth + 1, kTop + 100, kRoom},
      // Each plate's face just inside its left, right and top edges (the label sits in the middle).
      {kLeft1 + 3, kTop + 40, kMisaki}, {kLeft1 + kWidth - 4, kTop + 300, kMisaki}, {kLeft1 + 100, kTop + 3, kMisaki},
      {kLeft2 + 3, kTop + 40, kSota}, {kLeft2 + kWidth - 4, kTop + 300, kSota}, {kLeft2 + 100, kTop + 3, kSota},
  });
  fs::remove_all(root);
}

// The room's colour over the whole screen (a background of that colour in screen pixels), kept on the screen. (A
// 1280 x 720 background picture is drawn at the screen's scale: 800 x 450 on an 800 x 600 type.)
const char8_t kBackgroundScenario[] =
    u8"orvane-scenario 1\n"
    u8"DeleteBg red=58 green=110 blue=74\n"
    u8"UpdateCg trans=0 time=0\n"
    u8"Wait time=60000\n";

// The sample layer scenario (data/scr/layers.scn, laid beside the program as scr/layers.txt) on the fixed clock:
// the frames inside its fade and its rule transition lie strictly between the old and the new picture, the ends
// show the new one; the star appears, runs its track to the right and lies over the character (the larger
// layer on top); an additive glow brightens what lies under it; the removed background leaves its colour.
TEST(ScenarioSwitch, LayerScenarioShowsTransitionsTracksAndLayerOrder) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "layers.txt";
  const int frames[] = {30, 55, 80, 95, 135, 180, 240, 260};
  std::string shots;
  for (int f : frames) shots += std::to_string(f) + ":" + (root / "shots" / (std::to_string(f) + ".bmp")).string() + ";";
  ASSERT_EQ(RunScenario(root, script, "", shots, {"ORVANE_FIXED_CLOCK=1"}), 0);
  std::map<int, orvane_test::SnapshotPicture> at;
  for (int f : frames) ASSERT_TRUE(orvane_test::ReadSnapshot((root / "shots" / (std::to_string(f) + ".bmp")).string(), &at[f])) << f;
  constexpr std::uint32_t kRoom = 0x3a6e4a, kStreet = 0xc08040, kMisaki = 0xc05070, kSota = 0x4070c0, kStar = 0xd0c020;
  const auto red = [](std::uint32_t rgb) { return int(rgb >> 16); };
  const auto blue = [](std::uint32_t rgb) { return int(rgb & 0xFF); };
  // Inside the fade from the room to the street, then the street.
  EXPECT_GT(red(at[30].Rgb(20, 20)), red(kRoom));
  EXPECT_LT(red(at[30].Rgb(20, 20)), red(kStreet));
  EXPECT_EQ(at[55].Rgb(20, 20), kStreet);
  // Inside the rule transition that brings the characters, then the characters.
  EXPECT_GT(blue(at[80].Rgb(250, 300)), blue(kStreet));
  EXPECT_LT(blue(at[80].Rgb(250, 300)), blue(kMisaki));
  EXPECT_EQ(at[95].Rgb(250, 300), kMisaki);
  EXPECT_EQ(at[95].Rgb(1000, 150), kSota);
  // The star in place, then at its track's end over the character.
  EXPECT_EQ(at[135].Rgb(640, 150), kStar);
  EXPECT_EQ(at[180].Rgb(640, 150), kStreet);
  EXPECT_EQ(at[180].Rgb(1000, 150), kStar);
  // The additive glow brightens the street under it.
  EXPECT_GT(red(at[240].Rgb(640, 150)), red(kStreet));
  EXPECT_GT(blue(at[240].Rgb(640, 150)), blue(kStreet));
  // The background removed: its colour around the characters.
  EXPECT_EQ(at[260].Rgb(20, 20), 0x000060u);
  EXPECT_EQ(at[260].Rgb(250, 300), kMisaki);
  fs::remove_all(root);
}

// The effects scenario (data/scr/effects.scn, laid beside the program as scr/effects.txt) on the fixed clock:
// the character's face edge stands at the shake's offset of each kind in the frames the script gives it (kind 0
// at power 8 from frame 8, kind 2 at power 20 from 24, kind 4 at power 30 from 62, kind 6 at its default 3 from
// 79, the kind-10 bounce from 95); the X slider's numbered grid is whole at its place before its start, has
// cells out of their places in the middle of its reveal and stands whole 640 pixels to the right after it (the
// wait that ends with the reveal lets the script go on); the Y slider, re-divided, slides down by 300.
TEST(ScenarioSwitch, EffectsScenarioShakesTheLayersAndRevealsTheSliders) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "effects.txt";
  std::vector<int> frames = {5,   8,   9,   62,  63,  64,  66,  68,  70,  72,  96,  98,
                             101, 102, 104, 110, 115, 150, 180, 236, 250, 280, 315};
  for (int f = 24; f <= 36; ++f) frames.push_back(f);
  for (int f = 79; f <= 84; ++f) frames.push_back(f);
  // The program's first frame takes 100 ms (it measures the processor's clock); the frame pacer forgives that
  // stall instead of catching up, so the script's frames are taken three frames later in the frame count.
  constexpr int kFirstFrameStall = 3;
  std::string shots;
  for (int f : frames)
    shots += std::to_string(f + kFirstFrameStall) + ":" + (root / "shots" / (std::to_string(f) + ".bmp")).string() + ";";
  ASSERT_EQ(RunScenario(root, script, "", shots, {"ORVANE_FIXED_CLOCK=1"}), 0);
  std::map<int, orvane_test::SnapshotPicture> at;
  for (int f : frames) ASSERT_TRUE(orvane_test::ReadSnapshot((root / "shots" / (std::to_string(f) + ".bmp")).string(), &at[f])) << f;

  // Misaki's plate (400 x 560 at (168, 130) at rest, a one-pixel rim around its face): the face's left edge on
  // row 300 and its top edge on column 250, as offsets from rest.
  constexpr std::uint32_t kMisaki = 0xc05070, kSliderX = 0x6040a0, kSliderY = 0x2080a0;
  const auto dx = [&](int f) {
    for (int x = 120; x < 260; ++x)
      if (at[f].Rgb(x, 300) == kMisaki) return x - 169;
    return -999;
  };
  const auto dy = [&](int f) {
    for (int y = 80; y < 220; ++y)
      if (at[f].Rgb(250, y) == kMisaki) return y - 131;
    return -999;
  };
  EXPECT_EQ(dx(5), 0);
  EXPECT_EQ(dy(5), 0);
  // Kind 0 at power 8: +8, -8.
  EXPECT_EQ(dx(8), 8);
  EXPECT_EQ(dx(9), -8);
  // Kind 2 at power 20: 20 x sin over 16 frames.
  std::vector<int> sine;
  for (int f = 24; f <= 36; ++f) sine.push_back(dx(f));
  EXPECT_EQ(sine, (std::vector<int>{0, 7, 14, 18, 20, 18, 14, 7, 0, -8, -15, -19, -20}));
  // Kind 4 at power 30: +a, 0, -a, 0 with a = 29, 27, 24, 21, 18, ..., then still.
  std::vector<int> decay;
  for (int f : {62, 63, 64, 66, 68, 70, 72}) decay.push_back(dx(f));
  EXPECT_EQ(decay, (std::vector<int>{29, 0, -24, 18, -12, 6, 0}));
  // Kind 6 at its default power 3: -3 .. 2 on both axes, not standing still.
  bool jittered = false;
  for (int f = 79; f <= 84; ++f) {
    EXPECT_GE(dx(f), -3) << f;
    EXPECT_LE(dx(f), 2) << f;
    EXPECT_GE(dy(f), -3) << f;
    EXPECT_LE(dy(f), 2) << f;
    jittered = jittered || dx(f) != 0 || dy(f) != 0;
  }
  EXPECT_TRUE(jittered);
  // Kind 10: a sine of 40 down and up, a pause, a sine of 20; only vertical.
  EXPECT_EQ(dy(96), 19);
  EXPECT_EQ(dy(98), 40);
  EXPECT_EQ(dy(101), 0);
  EXPECT_EQ(dy(102), -20);
  EXPECT_EQ(dy(104), -40);
  EXPECT_EQ(dy(110), 0);
  EXPECT_EQ(dy(115), 19);
  EXPECT_EQ(dx(104), 0);

  // The X slider: a 640 x 360 grid of 4 x 4 cells at (320, 180). A cell's inside is one of its two shades.
  const auto isGrid = [](std::uint32_t rgb, std::uint32_t colour) {
    const std::uint32_t dark = ((colour >> 16) * 60 / 100) << 16 | (((colour >> 8) & 0xFF) * 60 / 100) << 8 | (colour & 0xFF) * 60 / 100;
    return rgb == colour || rgb == dark;
  };
  const auto cellsInPlace = [&](int f) {
    int n = 0;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) n += isGrid(at[f].Rgb(320 + 20 + 160 * c, 180 + 20 + 90 * r), kSliderX);
    return n;
  };
  EXPECT_EQ(cellsInPlace(150), 16) << "whole at its place before the start";
  const int midway = cellsInPlace(180);
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 16) << "cells out of their places in the middle of the reveal";
  EXPECT_EQ(cellsInPlace(236), 0);
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(isGrid(at[236].Rgb(980, 200 + 90 * r), kSliderX)) << "whole at +640, row " << r;
  // The Y slider: 640 x 180 at (320, 60), re-divided into 8 x 2 cells, moves down by 300.
  EXPECT_TRUE(isGrid(at[250].Rgb(340, 80), kSliderY));
  EXPECT_TRUE(isGrid(at[250].Rgb(940, 220), kSliderY));
  int yMoved = 0;
  for (int c = 0; c < 8; ++c) yMoved += !isGrid(at[280].Rgb(320 + 40 + 80 * c, 80), kSliderY);
  EXPECT_GT(yMoved, 0);
  EXPECT_LT(yMoved, 8);
  EXPECT_FALSE(isGrid(at[315].Rgb(340, 80), kSliderY));
  EXPECT_TRUE(isGrid(at[315].Rgb(340, 380), kSliderY));
  EXPECT_TRUE(isGrid(at[315].Rgb(940, 520), kSliderY));
  fs::remove_all(root);
}

TEST(ScenarioSwitch, FullScreenShowsAFourToThreeTypeCentredBetweenBlackBars) {
  if (!orvane_test::OnPath("Xvfb") || !orvane_test::OnPath("xwd")) GTEST_SKIP() << "no Xvfb or xwd";
  const fs::path root = PrepareRun(kBackgroundScenario, false);
  ASSERT_FALSE(root.empty());
  // The settings record of a previous run: full screen at 32 bits, window type 12 (800 x 600).
  namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
  ASSERT_TRUE(orvane_test::StoreSettingsRecord((root / "data").string(),
                                               {{Setting::kScreenMode, 32}, {Setting::kWindowType, 12}}));
  pid_t xvfb = 0;
  const int display = orvane_test::StartXvfb(&xvfb, "1920x1080x24");
  if (display < 0) GTEST_SKIP() << "Xvfb did not start";
  // A loaded machine can hand out the display number before the server takes clients: wait until a dump of
  // the screen succeeds, so that the game's first connection is not refused.
  orvane_test::ScreenDump screen;
  bool serving = false;
  for (int i = 0; i < 100 && !serving; ++i) {
    serving = orvane_test::DumpScreen(display, (root / "shots" / "screen.xwd").string(), &screen);
    if (!serving) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!serving) {
    kill(xvfb, SIGKILL);
    waitpid(xvfb, nullptr, 0);
    fs::remove_all(root);
    GTEST_SKIP() << "the virtual screen took no client";
  }

  orvane_test::ChildEnvironment env({"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                     "DISPLAY=:" + std::to_string(display),
                                     "XDG_DATA_HOME=" + (root / "data").string(),
                                     "XDG_RUNTIME_DIR=" + (root / "run").string(), "ORVANE_INPUT=",
                                     "ORVANE_SNAPSHOT=", orvane_test::StartFolderSettings(root / "start")});
  std::string program = ORVANE_GAME_PROGRAM;
  std::string flag = "--scenario";
  std::string file = (root / "test.txt").string();
  char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
  const std::string errors = (root / "shots" / "errors.txt").string();

  // The room's colour fills the picture: 800 x 600 scaled by 1.8 to 1440 x 1080, from x 240 to 1680.
  constexpr std::uint32_t kRoom = 0x3a6e4a;
  bool shown = false;
  bool ended = false;  // the game ended by itself before showing the picture
  bool noX11 = false;  // the game's SDL could not open the display (seen on loaded CI machines)
  int status = 0;
  int spawned = 0;
  for (int attempt = 0; attempt < 2 && !shown; ++attempt) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, (root / "start").c_str());
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t game = 0;
    spawned = posix_spawn(&game, program.c_str(), &actions, nullptr, argv, env.Pointers());
    posix_spawn_file_actions_destroy(&actions);
    ended = noX11 = false;
    // A loaded machine (sanitizer builds running side by side) can take well over ten seconds to bring the
    // game up on a fresh X server.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (spawned == 0 && !shown && !ended && !noX11 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      shown = orvane_test::DumpScreen(display, (root / "shots" / "screen.xwd").string(), &screen) &&
              screen.width == 1920 && screen.height == 1080 && screen.At(960, 4) == kRoom &&
              screen.At(250, 1075) == kRoom;
      ended = !shown && waitpid(game, &status, WNOHANG) == game;
      std::ifstream in(errors);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      noX11 = !shown && text.find("x11 not available") != std::string::npos;
    }
    if (spawned == 0 && !ended) {
      kill(game, SIGKILL);
      waitpid(game, nullptr, 0);
    }
    // A game whose SDL could not open the screen ends at once, saying so: tried once more.
    if (spawned != 0 || (ended && !noX11)) break;
  }
  kill(xvfb, SIGKILL);
  waitpid(xvfb, nullptr, 0);
  ASSERT_EQ(spawned, 0);
  if (noX11) {
    fs::remove_all(root);
    GTEST_SKIP() << "the game's SDL could not open the virtual screen twice";
  }
  ASSERT_FALSE(ended) << "the game ended first, status " << status;
  ASSERT_TRUE(shown) << "the background never covered the middle of the screen";

  int barInk = 0;
  for (int y = 0; y < 1080; ++y)
    for (int x : {0, 120, 239, 1680, 1800, 1919}) barInk += screen.At(x, y) != 0 ? 1 : 0;
  EXPECT_EQ(barInk, 0);
  for (int x = 0; x < 1920; ++x) {
    if (x >= 240 && x < 1680) continue;
    barInk += screen.At(x, 0) != 0 || screen.At(x, 540) != 0 || screen.At(x, 1079) != 0 ? 1 : 0;
  }
  EXPECT_EQ(barInk, 0) << "ink in the bars";
  // The picture reaches the bars' edges and the screen's top and bottom: neither stretched nor shrunk.
  for (auto [x, y] : {std::pair{241, 4}, std::pair{1678, 4}, std::pair{241, 1076}, std::pair{1678, 1076},
                      std::pair{960, 0}, std::pair{960, 1079}})
    EXPECT_EQ(screen.At(x, y), kRoom) << "at " << x << "," << y;
  fs::remove_all(root);
}

// The background and the two characters of the picture scenario, without the message window, held on screen.
const char8_t kStandingScenario[] =
    ORVANE_STANDING_PICTURES
    u8"Wait time=1000\n";

// At window type 12 (800 x 600) the layout of the 1280-wide base screen is drawn at 800 / 1280: the background
// is 800 x 450 from the top, and each 400 x 560 character a 250 x 350 plate at its standing place, whole (its
// four edges inside the picture, the room around them).
TEST(ScenarioSwitch, AtTheFourToThreeTypeTheCharactersAreDrawnWholeAtTheScreensScale) {
  const fs::path root = PrepareRun(kStandingScenario);
  ASSERT_FALSE(root.empty());
  namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
  ASSERT_TRUE(orvane_test::StoreSettingsRecord((root / "data").string(),
                                               {{Setting::kWindowType, 12}, {Setting::kUseWindowType, 1}}));
  const std::string shot = (root / "shots" / "30.bmp").string();
  ASSERT_EQ(RunScenario(root, root / "test.txt", "", "30:" + shot, {"ORVANE_FIXED_CLOCK=1"}), 0);
  orvane_test::SnapshotPicture picture;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot, &picture));
  ASSERT_EQ(picture.width, 800);
  ASSERT_EQ(picture.height, 600);

  // Base-screen plates at x 168 and 712, top 130, 400 x 560; times 0.625.
  constexpr int kLeft1 = 105, kLeft2 = 445, kTop = 81, kWidth = 250, kBottom = 431;
  constexpr std::uint32_t kRoom = 0x3a6e4a, kMisaki = 0xc05070, kSota = 0x4070c0;
  ExpectProbes(picture, {
      // The room around and between the plates, above and below them, and its lower edge at 450.
      {10, 10, kRoom}, {790, 300, kRoom}, {kLeft1 - 3, 200, kRoom}, {kLeft1 + kWidth + 3, 200, kRoom},
      {kLeft2 - 3, 200, kRoom}, {kLeft2 + kWidth + 3, 200, kRoom}, {kLeft1 + 50, kTop - 3, kRoom},
      {kLeft2 + 50, kBottom + 3, kRoom}, {400, 447, kRoom},
      // Below it the sample's lower-band panel (obj\msgwin_square.bmp) at the same scale.
      {400, 520, 0x0c1222}, {790, 590, 0x0c1222},
      // Each plate's colour just inside its four edges.
      {kLeft1 + 3, 150, kMisaki}, {kLeft1 + kWidth - 4, 300, kMisaki}, {kLeft1 + 30, kTop + 3, kMisaki},
      {kLeft1 + 30, kBottom - 3, kMisaki}, {kLeft2 + 3, 150, kSota}, {kLeft2 + kWidth - 4, 300, kSota},
      {kLeft2 + 30, kTop + 3, kSota}, {kLeft2 + 30, kBottom - 3, kSota},
  });
  fs::remove_all(root);
}

// A change of window type while the sample scenario (data/scr/sample.scn, laid beside the program as
// scr/sample.txt) shows its first message: in the 1024 x 576 window the room, both characters and the message
// window with that message stand where that type's layout puts them, the 1280-wide layout at 0.8 (the window's
// bright frame from (32, 392) to (991, 559)), not a black screen.
TEST(ScenarioSwitch, AWindowTypeChangeKeepsThePicturesAndTheMessageWindowInTheNewLayout) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "sample.txt";
  const fs::path shot = root / "shots" / "50.bmp";
  ASSERT_EQ(RunScenario(root, script, "window-type@40:1", "50:" + shot.string(), {"ORVANE_FIXED_CLOCK=1"}, shot), 0);
  orvane_test::SnapshotPicture picture;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot, &picture));
  ASSERT_EQ(picture.width, 1024);
  ASSERT_EQ(picture.height, 576);
  constexpr std::uint32_t kRoom = 0x3a6e4a, kMisaki = 0xc05070, kSota = 0x4070c0, kFrame = 0xc8d4f0;
  ExpectProbes(picture, {
      {10, 10, kRoom}, {1014, 300, kRoom}, {140, 150, kMisaki}, {580, 150, kSota},
      // The frame's four sides, the room just outside it.
      {32, 450, kFrame}, {991, 450, kFrame}, {500, 392, kFrame}, {500, 559, kFrame},
      {31, 450, kRoom}, {992, 450, kRoom}, {500, 391, kRoom}, {500, 560, kRoom},
  });
  // The first message's two lines in the text's white inside it.
  const auto white = [](int r, int g, int b) { return r >= 200 && g >= 200 && b >= 200; };
  EXPECT_GE(Count(picture, 76, 440, 450, 465, white), 30);
  EXPECT_GE(Count(picture, 76, 470, 450, 495, white), 30);
  fs::remove_all(root);
}

// The animation scenario (data/scr/anime.scn, laid beside the program as scr/anime.txt) on the fixed clock: the
// numbered strip at (100, 100) shows each of its frames whole every 30 frames (red, blue, yellow, cyan, red
// again), the next one fading in between; the scripted animation at (700, 100) moves to its next cell every 20
// frames (each 20 pixels further right, the last two at alphas 192 and 128); the Japanese line stands white
// at the screen's centre.
TEST(ScenarioSwitch, AnimeScenarioPlaysTheStripTheAnimationTextAndTheLine) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "anime.txt";
  const std::vector<int> frames = {3, 18, 21, 23, 33, 43, 63, 83, 93, 123};
  std::string shots;
  for (int f : frames) shots += std::to_string(f) + ":" + (root / "shots" / (std::to_string(f) + ".bmp")).string() + ";";
  ASSERT_EQ(RunScenario(root, script, "", shots, {"ORVANE_FIXED_CLOCK=1"}), 0);
  std::map<int, orvane_test::SnapshotPicture> at;
  for (int f : frames) ASSERT_TRUE(orvane_test::ReadSnapshot((root / "shots" / (std::to_string(f) + ".bmp")).string(), &at[f])) << f;

  constexpr std::uint32_t kRoom = 0x3a6e4a, kRed = 0xd02020, kBlue = 0x2040d0, kYellow = 0xd0c020, kCyan = 0x20b0b0;
  // The strip: whole frames every 30 frames; half way between, a mix of red and blue.
  std::vector<std::uint32_t> strip;
  for (int f : {3, 33, 63, 93, 123}) strip.push_back(at[f].Rgb(106, 106));
  EXPECT_EQ(strip, (std::vector<std::uint32_t>{kRed, kBlue, kYellow, kCyan, kRed}));
  const std::uint32_t mix = at[18].Rgb(106, 106);
  EXPECT_GT(mix >> 16, 0x60u) << std::hex << mix;
  EXPECT_GT(mix & 0xFF, 0x60u) << std::hex << mix;
  // The animation text's cells: 80 x 80, 20 pixels further right each, in two shades, fading.
  constexpr std::uint32_t kCell = 0xc06020, kCellDark = 0x733913, kCellAt192 = 0x9f632a, kCellAt128 = 0x57532e;
  ExpectProbes(at[21], {{706, 106, kCell}, {785, 106, kRoom}});
  ExpectProbes(at[23], {{706, 106, kRoom}, {726, 106, kCellDark}, {805, 106, kRoom}});
  ExpectProbes(at[43], {{726, 106, kRoom}, {746, 106, kCellAt192}});
  ExpectProbes(at[63], {{746, 106, kRoom}, {766, 106, kCellAt128}});
  ExpectProbes(at[83], {{706, 106, kCell}});
  // The line at the centre, white on the room.
  for (int f : {3, 63}) ExpectProbes(at[f], {{640, 360, 0xffffff}, {640, 300, kRoom}, {100, 360, kRoom}});
  fs::remove_all(root);
}

// The aura and particle scenario (data/scr/aura.scn, laid beside the program as scr/aura.txt) on the fixed clock:
// three aura characters (320 x 480 at x 40, 480 and 920 from the top) in the fire of colour kinds 0, 1 and 2;
// the glow beside each head is brighter than the dark ground and moves on every other frame; the outline rim
// pulses; below the characters, where only the ground lies, the fountain's sparks, the petal ring, the snow and
// the streaming stars light pixels in turn.
TEST(ScenarioSwitch, AuraScenarioBurnsPulsesAndSpraysParticles) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "aura.txt";
  const int frames[] = {30, 31, 32, 45, 90, 140, 200, 240};
  std::string shots;
  for (int f : frames) shots += std::to_string(f) + ":" + (root / "shots" / (std::to_string(f) + ".bmp")).string() + ";";
  ASSERT_EQ(RunScenario(root, script, "", shots, {"ORVANE_FIXED_CLOCK=1"}), 0);
  std::map<int, orvane_test::SnapshotPicture> at;
  for (int f : frames) ASSERT_TRUE(orvane_test::ReadSnapshot((root / "shots" / (std::to_string(f) + ".bmp")).string(), &at[f])) << f;
  constexpr std::uint32_t kGround = 0x101428;
  const auto sum = [&](int f, int left, int top, int right, int bottom) {
    std::int64_t total = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const std::uint32_t rgb = at[f].Rgb(x, y);
        total += (rgb >> 16) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
      }
    return total;
  };
  const auto lit = [&](int f, int left, int top, int right, int bottom) {
    return Count(at[f], left, top, right, bottom, [](int r, int g, int b) { return r + g + b > 150; });
  };
  EXPECT_EQ(at[30].Rgb(5, 5), kGround);
  for (int left : {40, 480, 920}) {
    SCOPED_TRACE(left);
    // The glow left of the head: brighter than the ground, changed by the regenerating frames.
    const std::int64_t ground = 60 * 170 * (0x10 + 0x14 + 0x28);
    EXPECT_GT(sum(30, left + 20, 20, left + 80, 190), ground * 5 / 4);
    EXPECT_NE(sum(31, left + 20, 20, left + 80, 190), sum(32, left + 20, 20, left + 80, 190));
    EXPECT_NE(sum(30, left + 20, 20, left + 80, 190), sum(32, left + 20, 20, left + 80, 190));
    // The outline rim on the body's left edge: bright near the pulse's top, dimmer later.
    EXPECT_GT(sum(30, left + 5, 400, left + 8, 401), sum(90, left + 5, 400, left + 8, 401) + 60);
  }
  // Below the characters only the ground lies until the particles come.
  EXPECT_EQ(lit(45, 0, 500, 1280, 720), 0);
  EXPECT_GT(lit(90, 540, 500, 740, 720), 20) << "the fountain's sparks";
  EXPECT_GT(lit(140, 600, 505, 680, 550), 20) << "the petal ring's lower edge";
  EXPECT_GT(lit(200, 0, 500, 1280, 720), 200) << "the snow";
  EXPECT_GT(lit(240, 0, 500, 1280, 720), 2000) << "the stars";
  fs::remove_all(root);
}

// The movie scenario (data/scr/movie.scn, laid beside the program as scr/movie.txt) on the fixed clock without a
// sound device, where the movie follows the game's clock: the sample movie (four colours of a second each, 640
// x 360) fills the 1280-wide screen; the desktop minimises the window in the movie's second colour and the
// picture stands still until it restores it (a restore that leaves the focus with the desktop, so only the size
// message resumes the movie), then the movie plays on from there; its end ends the wait and the message window
// follows. With SDL's disk driver the movie's sound is in what SDL played.
TEST(ScenarioSwitch, MovieScenarioPlaysAcrossTheWidthHoldsWhileMinimisedAndGoesOnAtItsEnd) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "movie.txt";
  constexpr int kFirstFrameStall = 3;
  // The movie's time at frame f is about (f - 5) / 60 s while it plays.
  constexpr int kMinimise = 100, kRestore = 220;
  const std::vector<int> frames = {35, 95, 130, 215, 260, 320, 470};
  std::string shots;
  for (int f : frames)
    shots += std::to_string(f + kFirstFrameStall) + ":" + (root / "shots" / (std::to_string(f) + ".bmp")).string() + ";";
  // The window stays without the focus after the restore, so it takes no click: the run ends after the last
  // frame.
  const std::string input = "minimize@" + std::to_string(kMinimise + kFirstFrameStall) + ";restore@" +
                            std::to_string(kRestore + kFirstFrameStall);
  const fs::path last = root / "shots" / (std::to_string(frames.back()) + ".bmp");
  ASSERT_EQ(RunScenario(root, script, input, shots, {"ORVANE_FIXED_CLOCK=1", "SDL_AUDIODRIVER=none"}, last), 0);
  std::map<int, orvane_test::SnapshotPicture> at;
  for (int f : frames) ASSERT_TRUE(orvane_test::ReadSnapshot((root / "shots" / (std::to_string(f) + ".bmp")).string(), &at[f])) << f;
  const auto near = [](std::uint32_t rgb, std::uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 40) return false;
    return true;
  };
  constexpr std::uint32_t kRed = 0xC02020, kGreen = 0x20A040, kBlue = 0x2040C0, kWhite = 0xE0E0E0;
  const std::map<int, std::uint32_t> colour = {{35, kRed},    {95, kGreen},  {130, kGreen}, {215, kGreen},
                                               {260, kBlue},  {320, kWhite}, {470, kWhite}};
  for (const auto& [f, rgb] : colour) {
    SCOPED_TRACE(f);
    ASSERT_EQ(at[f].width, 1280);
    ASSERT_EQ(at[f].height, 720);
    // Across the whole width and height (the message window's area aside).
    for (auto [x, y] : {std::pair{2, 2}, {1277, 2}, {640, 300}, {2, 500}, {1277, 500}})
      EXPECT_TRUE(near(at[f].Rgb(x, y), rgb)) << std::hex << at[f].Rgb(x, y) << std::dec << " at " << x << "," << y;
  }
  // Held still: the frames while minimised are the frame before, pixel for pixel.
  EXPECT_EQ(at[130].rows, at[215].rows);
  // During the movie no message; after its end the message's glyphs are drawn over the last picture.
  const auto glyphs = [&](int f) { return Count(at[f], 60, 530, 720, 610, [](int r, int, int) { return r < 120; }); };
  EXPECT_EQ(glyphs(320), 0);
  EXPECT_GT(glyphs(470), 100);
  fs::remove_all(root);
}

TEST(ScenarioSwitch, MovieScenarioPlaysTheMoviesSound) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "movie.txt";
  const fs::path raw = root / "sound.raw";
  ASSERT_EQ(RunScenario(root, script, "click/400", "",
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string()}),
            0);
  const std::string bytes = orvane_test::ReadFileBytes(raw);
  int loudest = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    loudest = std::max(loudest, std::abs(int(std::int16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8))));
  EXPECT_GT(bytes.size(), 44100u * 4u / 2u) << "at least half a second played";
  EXPECT_GT(loudest, 4000) << "the movie's 440 Hz tone";
  fs::remove_all(root);
}


// The strike scenario (data/scr/strike.scn, laid beside the program as scr/strike.txt) on the fixed clock: the
// five strikes in turn over the room (each fades in over 20 frames, its sequence already running). Variant 0's
// flashes whiten only the 800 x 600 strike area; its final zoom fades the picture out over white and the scene
// comes back once the sequence has ended and the strike is deleted; variant 2 uncovers picture 4 from the bottom
// up and picture 2 from the top down.
TEST(ScenarioSwitch, StrikeScenarioFlashesWipesAndFades) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "strike.txt";
  const std::vector<int> frames = {34, 35, 36, 56, 120, 125, 130, 135, 140, 145, 149, 150,
                                   211, 214, 219, 233, 238};
  std::string shots;
  for (int f : frames) shots += std::to_string(f) + ":" + (root / "shots" / (std::to_string(f) + ".bmp")).string() + ";";
  ASSERT_EQ(RunScenario(root, script, "", shots, {"ORVANE_FIXED_CLOCK=1"}), 0);
  std::map<int, orvane_test::SnapshotPicture> at;
  for (int f : frames) ASSERT_TRUE(orvane_test::ReadSnapshot((root / "shots" / (std::to_string(f) + ".bmp")).string(), &at[f])) << f;
  constexpr std::uint32_t kRoom = 0x3a6e4a, kWhite = 0xffffff, kBlack = 0;
  // Flashes: white over the strike area only.
  for (int f : {35, 56}) {
    SCOPED_TRACE(f);
    ExpectProbes(at[f], {{20, 20, kWhite}, {400, 300, kWhite}, {780, 590, kWhite}, {1000, 300, kRoom}, {1000, 650, kRoom}});
  }
  EXPECT_EQ(at[34].Rgb(20, 20), kRoom);
  EXPECT_EQ(at[36].Rgb(20, 20), kRoom);
  // The final zoom: its picture (ground 204080) fades into the white behind it, then the scene is back.
  int red = 0x20;
  for (int f : {120, 125, 130, 135, 140, 145}) {
    const int now = int(at[f].Rgb(100, 300) >> 16);
    EXPECT_GT(now, red) << f;
    EXPECT_EQ(at[f].Rgb(100, 300), at[f].Rgb(20, 20)) << "one colour over the area, " << f;
    red = now;
  }
  EXPECT_LT(red, 0xff);
  EXPECT_EQ(at[149].Rgb(100, 300), kWhite);
  EXPECT_EQ(at[150].Rgb(20, 20), kRoom);
  // Picture 4 (ground 104010) uncovered from the bottom up, then picture 2 (403010) from the top down.
  constexpr std::uint32_t kUp = 0x104010, kDown = 0x403010;
  ExpectProbes(at[211], {{780, 590, kUp}, {400, 500, kUp}, {400, 300, kBlack}, {20, 20, kBlack}});
  ExpectProbes(at[214], {{100, 300, kUp}, {400, 100, kBlack}});
  ExpectProbes(at[219], {{20, 20, kUp}, {780, 590, kUp}});
  ExpectProbes(at[233], {{20, 20, kDown}, {400, 300, kBlack}, {780, 590, kBlack}});
  ExpectProbes(at[238], {{100, 300, kDown}, {400, 500, kBlack}});
  fs::remove_all(root);
}

// The overlay scenario (data/scr/overlays.scn, laid beside the program as scr/overlays.txt) on the fixed clock:
// the noise, the noise of a named file, the horizontal and the vertical scrolling bands, the sand, the rain and
// the burst each start 33 frames after the one before (the first at frame 18 of the snapshots) and run for 18
// frames. While one runs, its area differs from the plain room and changes from one probe to the next; 24
// frames after its start its end command has left the plain room.
TEST(ScenarioSwitch, OverlayScenarioMovesEachOverlayAndEndsIt) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "overlays.txt";
  struct Area {
    int left, top, right, bottom;
  };
  struct Overlay {
    const char* name;
    Area area;
  };
  const Overlay overlays[] = {{"noise", {0, 0, 1280, 720}},        {"noise of a file", {0, 0, 1280, 720}},
                              {"horizontal band", {0, 300, 1280, 420}}, {"vertical band", {560, 0, 720, 720}},
                              {"sand", {0, 0, 800, 600}},          {"rain", {0, 0, 1280, 720}},
                              {"burst", {0, 0, 1280, 720}}};
  constexpr int kFirst = 18, kEvery = 33;
  constexpr int kProbes[] = {4, 8, 12};
  constexpr int kAfterEnd = 24;
  std::vector<int> frames;
  for (int i = 0; i < 7; ++i) {
    for (int d : kProbes) frames.push_back(kFirst + kEvery * i + d);
    frames.push_back(kFirst + kEvery * i + kAfterEnd);
  }
  std::string shots;
  for (int f : frames) shots += std::to_string(f) + ":" + (root / "shots" / (std::to_string(f) + ".bmp")).string() + ";";
  ASSERT_EQ(RunScenario(root, script, "", shots, {"ORVANE_FIXED_CLOCK=1"}), 0);
  std::map<int, orvane_test::SnapshotPicture> at;
  for (int f : frames) ASSERT_TRUE(orvane_test::ReadSnapshot((root / "shots" / (std::to_string(f) + ".bmp")).string(), &at[f])) << f;

  constexpr std::uint32_t kRoom = 0x3a6e4a;
  // Pixels of the area (every second one each way) that are not the room's, and that differ between two frames.
  const auto count = [&](const Area& r, const std::function<bool(int, int)>& test) {
    int n = 0;
    for (int y = r.top; y < r.bottom; y += 2)
      for (int x = r.left; x < r.right; x += 2) n += test(x, y);
    return n;
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(overlays[i].name);
    const Area area = overlays[i].area;
    const int start = kFirst + kEvery * i;
    for (std::size_t p = 0; p < std::size(kProbes); ++p) {
      const int f = start + kProbes[p];
      EXPECT_GT(count(area, [&](int x, int y) { return at[f].Rgb(x, y) != kRoom; }), 200) << "frame " << f;
      if (p == 0) continue;
      const int before = start + kProbes[p - 1];
      EXPECT_GT(count(area, [&](int x, int y) { return at[f].Rgb(x, y) != at[before].Rgb(x, y); }), 100)
          << "frames " << before << " and " << f;
    }
    const int after = start + kAfterEnd;
    EXPECT_EQ(count(Area{0, 0, 1280, 720}, [&](int x, int y) { return at[after].Rgb(x, y) != kRoom; }), 0)
        << "the plain room at frame " << after;
  }
  fs::remove_all(root);
}

// The tour (data/scr/tour.scn, laid beside the program as scr/tour.txt) on the fixed clock with a click every 40
// frames: each layer family stands over the room for the 40 frames of its message, in turn, and the tour ends
// on the heavy frame, whose click ends the program. Each family is found in its frame by what it draws above
// the message window; once the families are gone (the strike's message) only the room is there.
TEST(ScenarioSwitch, TourShowsEveryLayerFamilyInTurnAndEndsOnTheHeavyFrame) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "tour.txt";
  const std::vector<int> frames = {100, 140, 180, 220, 225, 260, 300, 340, 380, 420, 460,
                                   500, 540, 580, 620, 650, 700, 860, 870};
  std::string shots;
  for (int f : frames) shots += std::to_string(f) + ":" + (root / "shots" / (std::to_string(f) + ".bmp")).string() + ";";
  ASSERT_EQ(RunScenario(root, script, "click/40", shots, {"ORVANE_FIXED_CLOCK=1"}), 0);
  std::map<int, orvane_test::SnapshotPicture> at;
  for (int f : frames) ASSERT_TRUE(orvane_test::ReadSnapshot((root / "shots" / (std::to_string(f) + ".bmp")).string(), &at[f])) << f;

  constexpr std::uint32_t kRoom = 0x3a6e4a, kMisaki = 0xc05070, kSota = 0x4070c0, kEyePlate = 0x8050b0;
  const auto notRoom = [&](int f, int left, int top, int right, int bottom) {
    return Count(at[f], left, top, right, bottom, [](int r, int g, int b) { return (r << 16 | g << 8 | b) != kRoom; });
  };
  constexpr int kAbove = 480;  // the message window's top
  // Pictures: the two characters at places 1 and 2.
  ExpectProbes(at[100], {{171, 170, kMisaki}, {715, 170, kSota}, {20, 20, kRoom}});
  // The sprite: the yellow star on its track, and the added glow brightening the room.
  EXPECT_GT(Count(at[140], 150, 60, 700, 250, [](int r, int g, int b) { return r > 200 && g > 200 && b < 100; }), 200);
  EXPECT_GT(Count(at[140], 760, 40, 1000, 280, [](int r, int, int) { return r > 0x3a + 10; }), 20000);
  // The distortion: the character's picture torn by lines of other colours, far more than the plain picture has.
  const auto torn = [&](int f, int left) {
    return Count(at[f], left, 130, left + 400, kAbove, [](int r, int g, int b) { return (r << 16 | g << 8 | b) != kMisaki; });
  };
  EXPECT_GT(torn(180, 440), 4 * torn(100, 168));
  // The shake moves the character sideways from one frame to the next.
  const auto leftEdge = [&](int f) {
    for (int x = 300; x < 700; ++x)
      if ((at[f].Rgb(x, 300) & 0xFF) > 150) return x;
    return -1;
  };
  EXPECT_NE(leftEdge(220), leftEdge(225));
  EXPECT_GT(Count(at[260], 0, 0, 1280, kAbove, [](int r, int g, int b) { return b > 100 && r > 60 && g < 80; }), 20000)
      << "the slider's purple cells";
  EXPECT_GT(notRoom(300, 0, 0, 1280, kAbove), 5000) << "the animations and the text layer";
  EXPECT_GT(notRoom(340, 0, 0, 1280, kAbove), 1280 * kAbove * 9 / 10) << "the noise";
  EXPECT_GT(notRoom(380, 0, 300, 1280, 420), 1280 * 110) << "the band";
  EXPECT_EQ(notRoom(380, 0, 0, 1280, 290), 0) << "nothing but the band";
  EXPECT_GT(notRoom(420, 0, 0, 1280, kAbove), 1280 * kAbove / 2) << "the sand";
  EXPECT_GT(Count(at[460], 0, 0, 1280, kAbove, [](int r, int g, int b) { return r + g + b > 0x3a + 0x6e + 0x4a + 60; }), 2000)
      << "the rain's streaks";
  EXPECT_GT(notRoom(500, 0, 0, 1280, kAbove), 10000) << "the burst of streaks";
  EXPECT_GT(notRoom(540, 480, 0, 800, kAbove), 30000) << "the aura character";
  const std::uint32_t movie = at[580].Rgb(20, 20);
  EXPECT_TRUE((movie >> 16) > 0xA0 && ((movie >> 8) & 0xFF) < 0x60) << std::hex << movie << ": the movie's red";
  ExpectProbes(at[620], {{171, 170, kEyePlate}, {715, 170, kEyePlate}});
  EXPECT_EQ(notRoom(650, 0, 0, 1280, kAbove), 0) << "every family removed";
  EXPECT_GT(notRoom(700, 0, 0, 800, kAbove), 2000) << "the strike";
  // The heavy frame: the characters at places 3 and 4 and the aura character between them, stars and rain
  // moving over them, three lines in the message window.
  for (int f : {860, 870}) {
    SCOPED_TRACE(f);
    // A good part of a 31 x 31 patch inside each character's picture (Misaki's left edge is at x 40, Sota's right
    // edge at 1238): streaks and stars cross it, and where they cross depends on the seeds, which come from the
    // clock at the layers' start; the fixed clock moves only while the game thread sleeps, so they differ by run.
    for (const auto& [left, colour] : {std::pair{48, kMisaki}, std::pair{1201, kSota}}) {
      const auto same = [c = colour](int r, int g, int b) {
        return static_cast<std::uint32_t>((r << 16) | (g << 8) | b) == c;
      };
      EXPECT_GT(Count(at[f], left, 160, left + 31, 191, same), 31 * 31 / 4) << left;
    }
    EXPECT_GT(notRoom(f, 560, 100, 720, kAbove), 150 * 300);
    EXPECT_GT(Count(at[f], 0, 0, 1280, kAbove, [](int r, int g, int b) { return r > 200 && g > 200 && b > 100; }), 2000);
    EXPECT_GT(Count(at[f], 60, 540, 700, 700, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }), 1000);
  }
  EXPECT_NE(at[860].rows, at[870].rows);
  fs::remove_all(root);
}

// Layers whose files are missing in a scenario's path: each is logged and the script goes on to the picture after
// them, and to its end.
const char8_t kMissingLayersScenario[] =
    u8"orvane-scenario 1\n"
    u8"LoadSpriteAura mode=0 x=456 y=0 layer=300 show=1 aura=1 file=\"st\\\\none_aura.bmp\"\n"
    u8"BeginParticle1 layer=1000 value=2 speed=2000 amount=3000 x=640 y=700 file0=\"obj\\\\none_spark.bmp\"\n"
    u8"LoadSprite mode=0 x=440 y=130 layer=900 show=1 in=42 intime=500 file=\"st\\\\none_sprite.bmp\"\n"
    u8"LoadScrollX layer=500 y=300 speed=4000 file=\"bg\\\\none_band.bmp\"\n"
    u8"BeginMovie file=\"movie\\\\none.wmv\"\n"
    u8"LoadSc place=1 x=0 y=160 file=\"st\\\\none_eyes.txt\"\n"
    u8"UpdateCg trans=0 time=0\n"
    u8"Wait time=100\n"
    u8"LoadBg file=\"bg\\\\room.bmp\"\n"
    u8"UpdateCg trans=0 time=0\n"
    u8"Wait time=300\n";

TEST(ScenarioSwitch, LayersThatCannotBeBuiltAreLoggedAndTheScriptGoesOn) {
  const fs::path root = PrepareRun(kMissingLayersScenario);
  ASSERT_FALSE(root.empty());
  const std::string shot = (root / "shots" / "20.bmp").string();
  ASSERT_EQ(RunScenario(root, root / "test.txt", "", "20:" + shot, {"ORVANE_FIXED_CLOCK=1"}), 0);
  orvane_test::SnapshotPicture picture;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot, &picture));
  ExpectProbes(picture, {{20, 20, 0x3a6e4a}, {640, 360, 0x3a6e4a}, {1260, 700, 0x3a6e4a}});
  const std::string log = orvane_test::ReadLogText(root / "data" / "Dunmel" / "log.txt");
  for (const char* name : {"none_aura.bmp", "none_spark.bmp", "none_sprite.bmp", "none_band.bmp", "none.wmv", "none_eyes.txt"})
    EXPECT_NE(log.find(name), std::string::npos) << name;
  fs::remove_all(root);
}

// Music, effects and voices that are missing, or there but no sound file, are named in the log once each, however
// often the script plays them, with the sample's "DebugMode" 0; the script goes on to its end.
TEST(ScenarioSwitch, SoundFilesThatCannotBePlayedAreNamedOnceEach) {
  const std::string played =
      "PlayBGM file=\"bgm\\\\none_music.ogg\"\n"
      "PlaySE file=\"se\\\\none_effect.ogg\"\n"
      "PlayVoice file=\"voice\\\\none_voice.ogg\"\n"
      "PlaySE slot=1 file=\"se\\\\none_wave.wav\"\n"
      "PlaySE slot=2 file=\"@BAD@\"\n"
      "Wait time=100\n";
  std::string scenario = "orvane-scenario 1\n" + played + played;
  const fs::path root = PrepareRun(reinterpret_cast<const char8_t*>(scenario.c_str()));
  ASSERT_FALSE(root.empty());
  // A text under a sound's name, given by its full path; the script is compiled again with it.
  const std::string bad = SystemPath(root / "not_a_sound.ogg");
  std::ofstream(root / "not_a_sound.ogg", std::ios::binary) << "no sound here";
  std::string escaped;
  for (char c : bad) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  scenario = std::regex_replace(scenario, std::regex("@BAD@"), escaped);
  std::ofstream(root / "test.scn", std::ios::binary | std::ios::trunc) << scenario;
  std::string error;
  ASSERT_TRUE(VaduZiriZOV4er::Tools::CompileScenarioFile((root / "test.scn").string(), (root / "test.txt").string(),
                                                         VaduZiriZOV4er::Tools::ScenarioMessageLayout{}, &error))
      << error;
  std::ifstream ini(root / "start" / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(std::regex_search(settings, std::regex("DebugMode[ \t]+0"))) << "the sample's DebugMode";

  ASSERT_EQ(RunScenario(root, root / "test.txt", "", "", {"ORVANE_FIXED_CLOCK=1"}), 0);
  const std::string log = orvane_test::ReadLogText(root / "data" / "Dunmel" / "log.txt");
  for (const std::string& name : {std::string("bgm\\none_music.ogg"), std::string("se\\none_effect.ogg"),
                                  std::string("voice\\none_voice.ogg"), std::string("se\\none_wave.wav"), bad}) {
    int lines = 0;
    for (std::size_t at = 0; (at = log.find(name, at)) != std::string::npos; at += name.size()) ++lines;
    EXPECT_EQ(lines, 1) << name << "\n" << log;
  }
  EXPECT_NE(log.find("Ogg Vorbisファイルではありません。<" + bad + ">"), std::string::npos) << log;
  fs::remove_all(root);
}

#endif

// The eye scenario (data/scr/eye.scn, laid beside the program as scr/eye.txt) on the fixed clock: both eye
// characters (400 x 560 at x 168 and 712, top 130, eye band (140, 100)-(260, 140) of the picture) change the look
// of their eye bands from frame to frame, while their plates and faces outside the eyes stay as they are.
TEST(ScenarioSwitch, EyeScenarioAnimatesTheEyesAndKeepsTheRestStill) {
  const fs::path root = PrepareRun(kBackgroundScenario);
  ASSERT_FALSE(root.empty());
  const fs::path script = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "eye.txt";
  std::vector<int> frames;
  for (int f = 6; f <= 150; f += 2) frames.push_back(f);
  std::string shots;
  for (int f : frames) shots += std::to_string(f) + ":" + (root / "shots" / (std::to_string(f) + ".bmp")).string() + ";";
  ASSERT_EQ(RunScenario(root, script, "", shots, {"ORVANE_FIXED_CLOCK=1"}), 0);
  constexpr std::uint32_t kPlate = 0x8050b0, kSkin = 0xf0d0b8;
  for (int left : {168, 712}) {
    std::set<std::vector<std::uint32_t>> looks;  // the eye band's pixels, one entry a look
    for (int f : frames) {
      orvane_test::SnapshotPicture picture;
      ASSERT_TRUE(orvane_test::ReadSnapshot((root / "shots" / (std::to_string(f) + ".bmp")).string(), &picture)) << f;
      ExpectProbes(picture, {{left + 20, 630, kPlate}, {left + 200, 310, kSkin}, {left + 385, 200, kPlate},
                             {left + 135, 250, kSkin}, {left + 265, 250, kSkin}});
      std::vector<std::uint32_t> band;
      for (int y = 230; y < 270; y += 2)
        for (int x = left + 140; x < left + 260; x += 2) band.push_back(picture.Rgb(x, y));
      looks.insert(band);
    }
    EXPECT_GE(looks.size(), 2u) << left << ": the eyes moved";
  }
  fs::remove_all(root);
}

}  // namespace
