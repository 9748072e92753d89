// The authors' switch "--scene-script <file> [<function>]": the built program starts its scripted frame on a scene
// script, headless, on the sample data laid beside it. The sample opening shows its backdrop and rising logo, a
// click leads to the title with its two captioned buttons, and QUIT with yes in the box ends the game (exit code
// 0). The title's TALK plays the sample scenario, whose window's QUIT asks in the scripted yes/no box. A script
// that writes a setting leaves it in "cfg.sav" beside what the application itself wrote at start. The title's
// SETTINGS opens the scripted settings screen, whose text speed slider and "skip all" choice are saved. PICTURES
// opens the picture gallery over a record with some sample pictures seen; a click on a thumbnail opens the viewer,
// whose NEXT steps to the entry's second picture and BACK returns to the gallery. SAVE saves the title into slot 1
// of the scripted save screen; a second run's LOAD loads it and the game goes on at the title. MUSIC opens the
// music room over a record with the sample tracks heard; a click on a track plays it, and SDL's disk audio driver
// writes its tones.
#include "program_harness.h"

#include "support/settings_record.h"
#include "support/snapshot.h"
#include "support/temp_folder.h"
#include "support/tone.h"
#include "talk/record/config_data.h"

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
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

#ifdef ORVANE_GAME_PROGRAM

// A run folder of its own: the sample settings under an application name of this run's own.
fs::path PrepareRun() {
  std::string pattern = (fs::temp_directory_path() / "orvane-scene-script-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const fs::path root = pattern;
  for (const char* folder : {"start/cfg", "data", "run", "shots"}) fs::create_directories(root / folder);
  std::ifstream sample(fs::path(ORVANE_GAME_PROGRAM).parent_path() / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  std::ofstream(root / "start" / "cfg" / "init.ini", std::ios::binary)
      << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName orvane-scene-" + root.filename().string());
  return root;
}

// Runs the program with the switch's arguments; its exit code, or -1 when it did not end in time (killed).
int RunGame(const fs::path& root, std::vector<std::string> arguments, const std::string& input, const std::string& shots) {
  return LaunchGameProgram(root, std::move(arguments),
                           {"ORVANE_INPUT=" + input, "ORVANE_SNAPSHOT=" + shots, "ORVANE_MESSAGEBOX_ANSWER=yes"});
}

// The settings record of the run's user data folder.
template <typename Check>
void WithRecord(const fs::path& root, bool store, Check check) {
  const char* home = std::getenv("XDG_DATA_HOME");
  const std::string previous = home != nullptr ? home : "";
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  {
    VaduZiriZOV4er::GameLibrary::CConfigData record;
    if (store) {
      record.SetDefaults();
      check(record);
      EXPECT_TRUE(record.Save());
    } else {
      EXPECT_TRUE(record.Load(false));
      check(record);
    }
  }
  if (home != nullptr) setenv("XDG_DATA_HOME", previous.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST(SceneScriptSwitch, ShowsTheOpeningThenTheTitleAndQuitsOnYes) {
  const fs::path root = PrepareRun();
  ASSERT_FALSE(root.empty());
  const std::string shots = "20:" + (root / "shots" / "20.bmp").string() + ";110:" + (root / "shots" / "110.bmp").string();
  // A click on the opening (frame 45) leads to the title; a click on QUIT (frame 130) asks, and yes ends the game.
  ASSERT_EQ(RunGame(root, {"--scene-script", "scene/main.txt"}, "clickat@45:4,4;clickat@130:640,528", shots), 0);

  orvane_test::SnapshotPicture opening, title;
  ASSERT_TRUE(orvane_test::ReadSnapshot(root / "shots" / "20.bmp", &opening));
  ASSERT_TRUE(orvane_test::ReadSnapshot(root / "shots" / "110.bmp", &title));
  ASSERT_EQ(opening.width, 1280);
  ASSERT_EQ(opening.height, 720);
  EXPECT_EQ(opening.Rgb(10, 10), 0x0A1030u);  // the opening's backdrop
  EXPECT_GT(opening.Brightest(440, 280, 840, 330), 0x30);  // the logo, rising and fading in
  EXPECT_EQ(title.Rgb(10, 10), 0x182848u);     // the title's backdrop
  EXPECT_EQ(title.Rgb(530, 430), 0x34508Cu);   // START's plate
  EXPECT_GT(title.Brightest(560, 430, 720, 466), 0xC0);  // its caption
  EXPECT_EQ(title.Rgb(530, 510), 0x34508Cu);   // QUIT's plate
  fs::remove_all(root);
}

TEST(SceneScriptSwitch, TheTitlesTalkButtonPlaysTheSampleWhoseQuitButtonAsksInTheScriptedBox) {
  const fs::path root = PrepareRun();
  ASSERT_FALSE(root.empty());
  const std::string shot = (root / "shots" / "150.bmp").string();
  // TALK (frame 40) fades into the sample scenario; the window's QUIT (frame 110) opens the box, which stands by
  // frame 150; its YES (frame 170) fades the screen out and ends the game.
  ASSERT_EQ(RunGame(root, {"--scene-script", "scene/title.txt", "scene"}, "clickat@40:640,608;clickat@110:888,513;clickat@170:520,442",
                    "150:" + shot),
            0);
  orvane_test::SnapshotPicture box;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot, &box));
  EXPECT_EQ(box.Rgb(420, 300), 0x141C30u);  // the box over the talk
  EXPECT_EQ(box.Rgb(460, 425), 0x34508Cu);  // its YES plate
  EXPECT_EQ(box.Rgb(700, 425), 0x34508Cu);  // its NO plate
  EXPECT_LT(box.Brightest(0, 0, 40, 40), 0x80) << "the backdrop darkens the talk's background";
  fs::remove_all(root);
}

TEST(SceneScriptSwitch, ASettingTheScriptWritesIsSavedBesideTheApplicationsOwn) {
  const fs::path root = PrepareRun();
  ASSERT_FALSE(root.empty());
  // Impossible desktop marks: the application writes 0 or 1 at start.
  WithRecord(root, true, [](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
    record.SetSetting(50, 12);
    record.SetGlobal(4, 1);
    for (int i = 20; i < 26; ++i) record.SetGlobal(i, 7);
  });
  std::ofstream(root / "set.txt", std::ios::binary)
      << "function go() {\n SetConfigData(4, 80)\n SetGlobalData(40, GetGlobalData(20) + 100)\n"
         " JumpUserScene(23, \"Trans_None\", 0)\n while (true) Suspend()\n}\n";
  ASSERT_EQ(RunGame(root, {"--scene-script", (root / "set.txt").string(), "go"}, "", ""), 0);
  WithRecord(root, false, [](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
    EXPECT_EQ(record.GetSetting(4), 80);
    for (int i = 20; i < 26; ++i) EXPECT_LE(record.GetGlobal(i), 1) << i;
    // The frame saw the application's marks when it was built.
    EXPECT_EQ(record.GetGlobal(40), record.GetGlobal(20) + 100);
  });
  fs::remove_all(root);
}

TEST(SceneScriptSwitch, TheTitlesSettingsButtonOpensTheSettingsScreenWhoseChangesAreSaved) {
  const fs::path root = PrepareRun();
  ASSERT_FALSE(root.empty());
  WithRecord(root, true, [](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
    record.SetSetting(4, 20);  // text speed
    record.SetSetting(7, 1);   // skipping stops at unread text
    record.SetSetting(10, 1);  // help captions shown
    record.SetSetting(11, 0);  // no confirmations: EXIT fades out at once
  });
  const std::string shot = (root / "shots" / "128.bmp").string();
  // SETTINGS (frame 40) fades into the screen; "ALL" of the skip row is clicked (frame 80), the text speed slider
  // dragged from 20 to 90 pixels along its 180-pixel fill (frames 90-101), where the pointer stays and the
  // slider's help line comes in, then EXIT (frame 135) ends the game.
  ASSERT_EQ(RunGame(root, {"--scene-script", "scene/title.txt", "scene"},
                    "clickat@40:640,684;clickat@80:375,368;drag@90:1020,166,1090,166;clickat@135:1150,680",
                    "128:" + shot),
            0);
  orvane_test::SnapshotPicture screen;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot, &screen));
  EXPECT_EQ(screen.Rgb(1270, 10), 0x101828u);  // the screen's backdrop
  EXPECT_EQ(screen.Rgb(1040, 166), 0x4080E0u);  // the text speed fill, half drawn
  EXPECT_NE(screen.Rgb(1160, 166), 0x4080E0u);
  EXPECT_GT(screen.Brightest(40, 610, 760, 642), 0xC0) << "the help line of the slider pointed at";
  WithRecord(root, false, [](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
    EXPECT_EQ(record.GetSetting(4), 50);  // 90 * 101 / 180
    EXPECT_EQ(record.GetSetting(7), 0);
  });
  fs::remove_all(root);
}

TEST(SceneScriptSwitch, TheTitlesPicturesButtonOpensTheGalleryWhoseThumbnailOpensTheViewer) {
  const fs::path root = PrepareRun();
  ASSERT_FALSE(root.empty());
  {
    // The record marks pictures through the sample gallery table beside the program.
    orvane_test::ScopedCurrentFolder inProgram(fs::path(ORVANE_GAME_PROGRAM).parent_path().string());
    ASSERT_TRUE(orvane_test::StoreSettingsRecord((root / "data").string(), {{10, 1}, {11, 0}},
                                                 {"ev\\ev_kaede01.bmp", "cg\\kaede02.bmp", "ev\\ev_rin01.bmp"}));
  }
  const auto shot = [&](int frame) { return (root / "shots" / (std::to_string(frame) + ".bmp")).string(); };
  // PICTURES (frame 40) fades into the gallery; the first thumbnail (frame 90) into the viewer, whose NEXT (frame
  // 140) shows the entry's second picture and BACK (frame 160) returns; EXIT (frame 230) ends the game at once.
  ASSERT_EQ(RunGame(root, {"--scene-script", "scene/title.txt", "scene"},
                    "clickat@40:1000,608;clickat@90:330,190;clickat@140:240,680;clickat@160:660,680;"
                    "clickat@230:1150,680",
                    "80:" + shot(80) + ";130:" + shot(130) + ";150:" + shot(150) + ";200:" + shot(200)),
            0);
  orvane_test::SnapshotPicture gallery, viewer, second, back;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(80), &gallery));
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(130), &viewer));
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(150), &second));
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(200), &back));
  // Warm (red above blue) and cool (blue above red) skies tell the sample pictures apart.
  const auto warm = [](std::uint32_t rgb) { return (rgb >> 16) > (rgb & 0xFF); };
  EXPECT_EQ(gallery.Rgb(1270, 10), 0x101828u);  // the gallery's backdrop
  EXPECT_TRUE(warm(gallery.Rgb(330, 140))) << "the first entry's thumbnail, a sunset";
  EXPECT_EQ(gallery.Rgb(630, 140), gallery.Rgb(700, 250)) << "the second entry has nothing seen: no thumbnail";
  EXPECT_TRUE(warm(viewer.Rgb(640, 20))) << "the first picture over the whole screen";
  EXPECT_EQ(viewer.Rgb(205, 665), 0x34508Cu);  // the plate's NEXT button
  EXPECT_FALSE(warm(second.Rgb(640, 20))) << "the entry's second picture, at night";
  EXPECT_EQ(back.Rgb(1270, 10), 0x101828u);
  EXPECT_EQ(back.Rgb(330, 140), gallery.Rgb(330, 140));
  fs::remove_all(root);
}

TEST(SceneScriptSwitch, TheTitlesSaveButtonSavesIntoSlotOneAndASecondRunLoadsIt) {
  const fs::path root = PrepareRun();
  ASSERT_FALSE(root.empty());
  {
    orvane_test::ScopedCurrentFolder inProgram(fs::path(ORVANE_GAME_PROGRAM).parent_path().string());
    ASSERT_TRUE(orvane_test::StoreSettingsRecord((root / "data").string(), {{11, 0}}));  // no confirmations
  }
  const auto shot = [&](int frame) { return (root / "shots" / (std::to_string(frame) + ".bmp")).string(); };
  // SAVE (frame 40) fades into the save screen; slot 1 (frame 90) is saved at once with the title's capture as
  // its thumbnail, the pointer resting on it shows its details; EXIT (frame 130) ends the game at once.
  ASSERT_EQ(RunGame(root, {"--scene-script", "scene/title.txt", "scene"},
                    "clickat@40:280,532;clickat@90:300,175;clickat@130:1150,680", "80:" + shot(80) + ";110:" + shot(110)),
            0);
  fs::path record;
  for (const auto& entry : fs::recursive_directory_iterator(root / "data")) {
    if (entry.path().filename() == "save001.sav") record = entry.path();
  }
  ASSERT_FALSE(record.empty()) << "slot 1's record";
  EXPECT_TRUE(fs::exists(record.parent_path() / "save001.bmp"));
  orvane_test::SnapshotPicture before, saved;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(80), &before));
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(110), &saved));
  EXPECT_EQ(before.Rgb(1270, 10), 0x101828u);  // the screen's backdrop
  EXPECT_NE(before.Rgb(224, 134), 0x182848u);
  EXPECT_EQ(saved.Rgb(224, 134), 0x182848u) << "the thumbnail: the title's backdrop";
  EXPECT_LT(before.Brightest(200, 562, 260, 590), 0xC0) << "no details before (the plate only)";
  EXPECT_GT(saved.Brightest(200, 562, 260, 590), 0xC0) << "the slot number of the slot pointed at";

  // LOAD (frame 40) fades into the load screen; slot 1 (frame 90) fades to black and the game goes on at the
  // title saved in it; QUIT (frame 260) ends the game.
  ASSERT_EQ(RunGame(root, {"--scene-script", "scene/title.txt", "scene"},
                    "clickat@40:280,608;clickat@90:300,175;clickat@260:640,528", "80:" + shot(180) + ";240:" + shot(240)),
            0);
  orvane_test::SnapshotPicture load, title;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(180), &load));
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(240), &title));
  EXPECT_EQ(load.Rgb(224, 134), 0x182848u) << "slot 1's thumbnail on the load screen";
  EXPECT_EQ(title.Rgb(10, 10), 0x182848u) << "the title again, from the loaded game";
  EXPECT_EQ(title.Rgb(530, 430), 0x34508Cu);
  fs::remove_all(root);
}

TEST(SceneScriptSwitch, TheTitlesMusicButtonOpensTheMusicRoomWhereAClickPlaysATrack) {
  const fs::path root = PrepareRun();
  ASSERT_FALSE(root.empty());
  {
    // The record marks tracks through the sample music-room table beside the program.
    orvane_test::ScopedCurrentFolder inProgram(fs::path(ORVANE_GAME_PROGRAM).parent_path().string());
    ASSERT_TRUE(orvane_test::StoreSettingsRecord((root / "data").string(), {{11, 0}}, {},
                                                 {"bgm\\music01.ogg", "bgm\\music02.ogg", "bgm\\music03.ogg",
                                                  "bgm\\music04.ogg", "bgm\\music05.ogg"}));
  }
  const auto shot = [&](int frame) { return (root / "shots" / (std::to_string(frame) + ".bmp")).string(); };
  const fs::path raw = root / "out.raw";
  // MUSIC (frame 40) fades into the room; the first track's button, MORNING (frame 90), plays its four notes of
  // 1.5 s (262, 330, 392 and 523 Hz); EXIT (frame 330, past the second note) ends the game at once.
  ASSERT_EQ(LaunchGameProgram(root, {"--scene-script", "scene/title.txt", "scene"},
                              {"ORVANE_INPUT=clickat@40:1000,532;clickat@90:340,138;clickat@330:1150,680",
                               "ORVANE_SNAPSHOT=80:" + shot(80) + ";130:" + shot(130), "SDL_AUDIODRIVER=disk",
                               "SDL_DISKAUDIOFILE=" + raw.string()}),
            0);
  orvane_test::SnapshotPicture room, playing;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(80), &room));
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot(130), &playing));
  EXPECT_EQ(room.Rgb(1270, 10), 0x101828u);  // the room's backdrop
  EXPECT_EQ(room.Rgb(205, 115), 0x2C4C70u);  // the first track's button
  EXPECT_EQ(room.Rgb(205, 255), 0x2C4C70u);  // the fifth, below it in the first column (filled column by column)
  EXPECT_NE(room.Rgb(785, 185), playing.Rgb(785, 185)) << "the state picture turns from STOPPED to PLAYING";
  EXPECT_EQ(playing.Rgb(785, 115), 0x141C30u);  // the playing track's title
  EXPECT_GT(playing.Brightest(780, 110, 1260, 158), 0xC0);
  // The track's first two notes stand out in what SDL wrote, far above the second track's first note.
  const std::vector<std::int16_t> left = orvane_test::LeftChannel(raw);
  ASSERT_GE(left.size(), 44100u * 3u);
  for (double f : {262.0, 330.0}) {
    SCOPED_TRACE(f);
    const orvane_test::ToneStrength tone = orvane_test::StrongestTenth(left, f, 800.0);
    EXPECT_GT(tone.best, 500.0);
    EXPECT_GT(tone.best, 10.0 * tone.other);
    EXPECT_GT(tone.best, 5.0 * orvane_test::StrongestTenth(left, 294.0, 800.0).best);
  }
  fs::remove_all(root);
}

// A scene script whose entry function never yields (line 3 of "spin.txt" holds `loop`): its call ends at the
// host's budget with one log line naming the file, the function and the line, frames go on being drawn (a
// snapshot is taken after it), and SIGTERM, or the close button with yes in the quit box, ends the game as usual,
// with what the script wrote before its loop saved in "cfg.sav".
void ExpectTheGameOutlivesALoop(const std::string& loop, bool closeButton) {
  const fs::path root = PrepareRun();
  ASSERT_FALSE(root.empty());
  std::ofstream(root / "spin.txt", std::ios::binary) << "function go() {\n SetConfigData(4, 77)\n " << loop << "\n}\n";
  const fs::path shot = root / "shots" / "40.bmp";
  std::vector<std::string> settings = {"ORVANE_SNAPSHOT=40:" + shot.string()};
  if (closeButton) settings.insert(settings.end(), {"ORVANE_INPUT=close@60", "ORVANE_MESSAGEBOX_ANSWER=yes"});
  ASSERT_EQ(LaunchGameProgram(root, {"--scene-script", (root / "spin.txt").string(), "go"}, settings, 120,
                              closeButton ? fs::path() : shot),
            0);
  orvane_test::SnapshotPicture screen;
  EXPECT_TRUE(orvane_test::ReadSnapshot(shot, &screen));
  WithRecord(root, false, [](VaduZiriZOV4er::GameLibrary::CConfigData& record) { EXPECT_EQ(record.GetSetting(4), 77); });
  int lines = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "data")) {
    if (entry.path().filename() != "log.txt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    for (std::string line; std::getline(in, line);)
      lines += line.find("spin.txt:3") != std::string::npos && line.find(" go ") != std::string::npos;
  }
  EXPECT_EQ(lines, 1);
  fs::remove_all(root);
}

TEST(SceneScriptSwitch, AScriptThatNeverYieldsLeavesARunningGameThatEndsAsUsual) {
  ExpectTheGameOutlivesALoop("while (true) {}", false);
}

// The same for loops whose turns are costly built-in calls: a sort whose comparison the built-in calls, ended
// with the close button; a sort of a million items, ended with SIGTERM.
TEST(SceneScriptSwitch, AScriptSortingWithAComparisonForeverLeavesARunningGameThatClosesAsUsual) {
  ExpectTheGameOutlivesALoop("local a = array(200000, 1); while (true) a.sort(function(x, y) { return 0 })", true);
}

TEST(SceneScriptSwitch, AScriptSortingAMillionItemsForeverLeavesARunningGameThatEndsAsUsual) {
  ExpectTheGameOutlivesALoop("local a = array(1000000, 1); while (true) a.sort()", false);
}

// The frequency and position natives on the sample's 8-second music loop, which is streamed: a new rate is
// taken and read back, and a new position is read back at once (not 2 seconds early, where the audio already
// written ends).
TEST(SceneScriptSwitch, FrequencyAndPositionNativesWorkOnAStreamedTrack) {
  const fs::path root = PrepareRun();
  ASSERT_FALSE(root.empty());
  std::ofstream(root / "sound.txt", std::ios::binary)
      << "function go() {\n"
         " SetGlobalData(50, LoadSound(1, \"bgm\\\\loop01.ogg\", 0) && PlaySound(1, 0, 0.0) ? 1 : 0)\n"
         " SetGlobalData(51, SetFrequencySound(1, 22050) ? 1 : 0)\n"
         " SetGlobalData(52, GetFrequencySound(1))\n"
         " SetGlobalData(53, SetCurrentPosSound(1, 5.0) ? 1 : 0)\n"
         " SetGlobalData(54, (GetCurrentPosSound(1) * 1000).tointeger())\n"
         " JumpUserScene(23, \"Trans_None\", 0)\n while (true) Suspend()\n}\n";
  ASSERT_EQ(RunGame(root, {"--scene-script", (root / "sound.txt").string(), "go"}, "", ""), 0);
  WithRecord(root, false, [](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
    EXPECT_EQ(record.GetGlobal(50), 1) << "loaded and playing";
    EXPECT_EQ(record.GetGlobal(51), 1);
    EXPECT_EQ(record.GetGlobal(52), 22050);
    EXPECT_EQ(record.GetGlobal(53), 1);
    EXPECT_GE(record.GetGlobal(54), 4999);
    EXPECT_LE(record.GetGlobal(54), 5017) << "within a frame";
  });
  fs::remove_all(root);
}

#endif

}  // namespace
