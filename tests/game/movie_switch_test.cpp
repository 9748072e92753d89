// The authors' switch "--movie <file>": the built program plays a clip of known colours in its window,
// headless (SDL's dummy drivers); the frames written out through ORVANE_SNAPSHOT show the clip's colours in
// their order, spanning the window's width between black bars; SIGTERM closes it cleanly. The sample movie laid
// beside the program is an ASF file with WMV2 video and WMA v2 sound. A change of window type while the clip
// plays (by the switch or on a scenario's movie layer) leaves it playing in the new window and its last picture
// there after its end.
#include "program_harness.h"

#include "support/settings_record.h"
#include "support/snapshot.h"
#include "talk/record/setting_index.h"
#include "tools/moviegen/movie_gen.h"
#include "tools/scenario/scenario_source.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

#ifdef ORVANE_GAME_PROGRAM


bool Near(std::uint32_t rgb, std::uint32_t expected) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 40) return false;
  return true;
}

TEST(MovieSwitch, PlaysTheClipFittedToTheWindowsWidthAndClosesOnSigterm) {
  std::string pattern = (fs::temp_directory_path() / "orvane-movie-XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  for (const char* folder : {"start/cfg", "data", "run", "shots"}) fs::create_directories(root / folder);
  // An 800 x 600 window (window type 12 stored by a previous run); the clip is 16:9, so it is shown 800 x 450
  // from row 75.
  std::ofstream(root / "start" / "cfg" / "init.ini", std::ios::binary)
      << "AppName orvane-movie-" << root.filename().string() << "\r\nWindowTitle orvane-test\r\nFPS 60\r\n";
  ASSERT_TRUE(orvane_test::StoreSettingsRecord((root / "data").string(),
                                               {{VaduZiriZOV4er::GameLibrary::Setting::kWindowType, 12}}));
  VaduZiriZOV4er::Tools::MovieSpec spec;
  spec.width = 160;
  spec.height = 90;
  spec.seconds = 1.2;
  spec.colours = {0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF};  // red for 0.6 s, then green, then blue
  const fs::path clip = root / "clip.wmv";
  ASSERT_EQ(VaduZiriZOV4er::Tools::MakeMovie(clip.string(), spec), "");
  const std::vector<int> frames = {2, 4, 6, 8, 12, 16, 20, 30, 40, 50, 60, 75, 90, 105, 120, 150};
  std::string snapshots;
  for (int frame : frames)
    snapshots += (snapshots.empty() ? "" : ";") + std::to_string(frame) + ":" +
                 (root / "shots" / (std::to_string(frame) + ".bmp")).string();

  // The environment of the test, with the drivers and folders of this run in place of its own.
  orvane_test::ChildEnvironment env({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                     "XDG_DATA_HOME=" + (root / "data").string(),
                                     "XDG_RUNTIME_DIR=" + (root / "run").string(), "ORVANE_SNAPSHOT=" + snapshots,
                                     orvane_test::StartFolderSettings(root / "start")});
  std::string program = ORVANE_GAME_PROGRAM;
  std::string flag = "--movie";
  std::string file = clip.string();
  char* argv[] = {program.data(), flag.data(), file.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, (root / "start").c_str());
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.Pointers()), 0);
  posix_spawn_file_actions_destroy(&actions);
  const fs::path last = root / "shots" / (std::to_string(frames.back()) + ".bmp");
  for (int i = 0; i < 6000 && !fs::exists(last); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Each frame shows nothing yet (all black) or one colour of the clip across the whole width between black
  // bars; the colours come in the clip's order, from its first to its last (which stays after the end).
  int shownFirst = -1, shown = -1;
  for (int frame : frames) {
    orvane_test::SnapshotPicture picture;
    ASSERT_TRUE(orvane_test::ReadSnapshot(root / "shots" / (std::to_string(frame) + ".bmp"), &picture)) << frame;
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    EXPECT_EQ(picture.Rgb(400, 70), 0u) << "the bar above, frame " << frame;
    EXPECT_EQ(picture.Rgb(400, 530), 0u) << "the bar below, frame " << frame;
    const std::uint32_t centre = picture.Rgb(400, 300);
    if (centre == 0 && shown < 0) continue;  // before the first frame
    int index = -1;
    for (std::size_t i = 0; i < spec.colours.size() && index < 0; ++i)
      if (Near(centre, spec.colours[i])) index = static_cast<int>(i);
    ASSERT_GE(index, 0) << std::hex << centre << std::dec << " in frame " << frame;
    for (auto [x, y] : {std::pair{3, 300}, {796, 300}, {400, 80}, {400, 519}})
      EXPECT_TRUE(Near(picture.Rgb(x, y), spec.colours[index])) << x << "," << y << " in frame " << frame;
    EXPECT_GE(index, shown) << "frame " << frame;
    if (shownFirst < 0) shownFirst = index;
    shown = index;
  }
  EXPECT_EQ(shownFirst, 0);
  EXPECT_EQ(shown, 3);
  fs::remove_all(root);
}

class MovieWindowChange : public BuiltProgramTest {
 protected:
  MovieWindowChange() : BuiltProgramTest("movie-window") {}
};

// On the fixed clock without a sound device the clip follows the game's clock: its time at frame f is about
// (f - 5) / 60 s. The window type goes from 1280 x 720 to 1024 x 576 (type 1) in the clip's second colour, so
// that a clip started again after the change would show its first colour where its second is due, and its second
// where its third is.
TEST_F(MovieWindowChange, TheClipPlaysOnInTheNewWindowAndKeepsItsLastPicture) {
  VaduZiriZOV4er::Tools::MovieSpec spec;
  spec.width = 160;
  spec.height = 90;
  spec.seconds = 1.2;
  spec.toneHz = 0;
  spec.colours = {0xFF0000, 0x00FF00, 0x0000FF};  // 0.4 s each
  const fs::path clip = root_ / "clip.wmv";
  ASSERT_EQ(VaduZiriZOV4er::Tools::MakeMovie(clip.string(), spec), "");
  // The clip on the movie layer, fitted to the screen's width; its end ends the first wait, the second holds.
  const fs::path source = root_ / "clip.scn", scenario = root_ / "clip.txt";
  std::ofstream(source, std::ios::binary)
      << "orvane-scenario 1\nBeginMovie file=\"" << clip.string()
      << "\"\nUpdateCg trans=0 time=0\nWait time=60000 movie=1\nWait time=60000\n";
  std::string error;
  ASSERT_TRUE(VaduZiriZOV4er::Tools::CompileScenarioFile(source.string(), scenario.string(),
                                                         VaduZiriZOV4er::Tools::ScenarioMessageLayout{}, &error))
      << error;
  // Frame: the colour shown (the clip's first before the change, then its second, its third and last, and that
  // after its end).
  constexpr int kChange = 35;
  const std::vector<std::pair<int, std::uint32_t>> expected = {
      {12, 0xFF0000}, {40, 0x00FF00}, {62, 0x0000FF}, {100, 0x0000FF}};
  for (const auto& [name, file] : {std::pair<std::string, fs::path>{"--movie", clip}, {"--scenario", scenario}}) {
    SCOPED_TRACE(name);
    // Each run starts in the 1280 x 720 window (a run saves the type it ends in).
    ASSERT_TRUE(orvane_test::StoreSettingsRecord((root_ / "data").string(),
                                                 {{VaduZiriZOV4er::GameLibrary::Setting::kWindowType, 0}}));
    const auto shot = [&, name = name](int frame) { return Shot(name + std::to_string(frame)); };
    std::string shots;
    for (const auto& [frame, colour] : expected) shots += std::to_string(frame) + ":" + shot(frame) + ";";
    ASSERT_EQ(LaunchGameProgram(root_, {name, file.string()},
                                {"ORVANE_FIXED_CLOCK=1", "SDL_AUDIODRIVER=none",
                                 "ORVANE_INPUT=window-type@" + std::to_string(kChange) + ":1",
                                 "ORVANE_SNAPSHOT=" + shots},
                                90, shot(expected.back().first)),
              0);
    for (const auto& [frame, colour] : expected) {
      orvane_test::SnapshotPicture picture;
      ASSERT_TRUE(orvane_test::ReadSnapshot(shot(frame), &picture)) << frame;
      const bool changed = frame > kChange;
      ASSERT_EQ(picture.width, changed ? 1024 : 1280) << frame;
      ASSERT_EQ(picture.height, changed ? 576 : 720) << frame;
      // The 16:9 clip fills the whole picture.
      for (auto [x, y] : {std::pair{0.5, 0.5}, {0.01, 0.01}, {0.99, 0.01}, {0.01, 0.99}, {0.99, 0.99}}) {
        const std::uint32_t rgb = picture.Rgb(int(x * picture.width), int(y * picture.height));
        EXPECT_TRUE(Near(rgb, colour)) << std::hex << rgb << " for " << colour << std::dec << " at " << x << ","
                                       << y << " in frame " << frame;
      }
    }
  }
}

TEST(MovieSwitch, SampleMovieIsAsfWithWmv2AndWmaV2) {
  const fs::path movie = fs::path(ORVANE_GAME_PROGRAM).parent_path() / "movie" / "sample.wmv";
  AVFormatContext* format = nullptr;
  ASSERT_GE(avformat_open_input(&format, movie.c_str(), nullptr, nullptr), 0) << movie;
  ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
  EXPECT_STREQ(format->iformat->name, "asf");
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  EXPECT_EQ(format->streams[video]->codecpar->codec_id, AV_CODEC_ID_WMV2);
  EXPECT_EQ(format->streams[audio]->codecpar->codec_id, AV_CODEC_ID_WMAV2);
  avformat_close_input(&format);
}

#endif

}  // namespace
