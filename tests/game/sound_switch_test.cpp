// The authors' switch "--sound <file>": the built program plays the sample music loop in its window with
// SDL's disk audio driver, and what SDL wrote carries the loop's first chord once the fade-in is over; SIGTERM
// closes it cleanly. The sample scenario of every sound command (data/scr/sounds.scn) plays to its end
// headless, and the music, the effect and the voice are all heard in what SDL wrote.
#include "support/snapshot.h"
#include "support/tone.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

using orvane_test::Amplitude;
using orvane_test::LeftChannel;
using orvane_test::Onset;

// One run of the game with its own user folders and SDL's disk audio driver writing what it plays to a file.
struct DiskSoundRun {
  fs::path root, raw;
  pid_t pid = 0;

  // Starts the program with one switch and its file, from the program's own folder (where the settings file
  // "cfg\init.ini" is read).
  bool Start(const std::string& switchName, const std::string& switchFile) {
    const fs::path program = ORVANE_GAME_PROGRAM;
    std::string pattern = (fs::temp_directory_path() / "orvane-sound-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    root = pattern;
    fs::create_directories(root / "data");
    fs::create_directories(root / "run");
    raw = root / "out.raw";
    // The environment of the test, with the drivers and folders of this run in place of its own.
    orvane_test::ChildEnvironment env({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                                       "SDL_DISKAUDIOFILE=" + raw.string(), "XDG_DATA_HOME=" + (root / "data").string(),
                                       "XDG_RUNTIME_DIR=" + (root / "run").string()});
    std::string path = program.string(), flag = switchName, file = switchFile;
    char* argv[] = {path.data(), flag.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, program.parent_path().c_str());
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, env.Pointers());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0;
  }
  ~DiskSoundRun() {
    if (!root.empty()) fs::remove_all(root);
  }
};

TEST(SoundSwitch, PlaysTheMusicLoopAndClosesOnSigterm) {
  ASSERT_TRUE(fs::exists(fs::path(ORVANE_GAME_PROGRAM).parent_path() / "bgm" / "loop01.ogg"));
  DiskSoundRun run;
  ASSERT_TRUE(run.Start("--sound", "bgm/loop01.ogg"));
  const fs::path& raw = run.raw;
  const pid_t pid = run.pid;

  // Until SDL has written about 2.5 s of sound after the first audible sample (the disk driver writes at the pace
  // of real time, silence from the moment the device opens, before the game has started the music).
  const std::uintmax_t wanted = 44100u * 5u / 2u;
  for (int i = 0; i < 300; ++i) {
    const std::vector<std::int16_t> written = LeftChannel(raw);
    const std::size_t first = Onset(written);
    if (first < written.size() && written.size() - first >= wanted) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const std::vector<std::int16_t> left = LeftChannel(raw);
  const std::size_t onset = Onset(left);
  ASSERT_GE(left.size(), onset + 44100 * 2);
  // 1.2 s to 1.8 s into the loop: past the fade-in, inside the first chord (C, E, G).
  const std::vector<std::int16_t> part(left.begin() + onset + 52920, left.begin() + onset + 79380);
  const double quiet = std::max({Amplitude(part, 220.0), Amplitude(part, 300.0), Amplitude(part, 500.0)});
  for (double f : {262.0, 330.0, 392.0}) {
    EXPECT_GT(Amplitude(part, f), 2000.0) << f;
    EXPECT_GT(Amplitude(part, f), 20.0 * quiet) << f;
  }
}

TEST(SoundSwitch, TheScenarioOfEverySoundCommandPlaysToItsEndAndIsHeard) {
  ASSERT_TRUE(fs::exists(fs::path(ORVANE_GAME_PROGRAM).parent_path() / "scr" / "sounds.txt"));
  DiskSoundRun run;
  ASSERT_TRUE(run.Start("--scenario", "scr/sounds.txt"));
  const fs::path& raw = run.raw;
  const pid_t pid = run.pid;

  // The script lasts about 8 seconds; the game ends by itself when it has run out.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 1200 && ended == 0; ++i) {
    ended = waitpid(pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the scenario did not end within 120 s";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Each sound's own frequency stands out in some tenth of a second: the music's C (262 Hz), the effect's
  // 1 kHz and the voice's 600 Hz, each far above a frequency none of them has (800 Hz).
  const std::vector<std::int16_t> left = LeftChannel(raw);
  ASSERT_GE(left.size(), 44100u * 6u);
  for (double f : {262.0, 1000.0, 600.0}) {
    SCOPED_TRACE(f);
    const orvane_test::ToneStrength tone = orvane_test::StrongestTenth(left, f, 800.0);
    EXPECT_GT(tone.best, 500.0);
    EXPECT_GT(tone.best, 10.0 * tone.other);
  }
}

#endif

}  // namespace
