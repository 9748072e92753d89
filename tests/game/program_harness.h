// The game program run whole in a child process of a test (start-up and shut-down happen once per process):
// a start folder with its "cfg\\init.ini" and a user data folder for each test, the program run with message
// boxes answered and an optional driver thread, or with a frame observer on the game thread; and the built
// program launched in a process of its own.
#pragma once

#include "base/app/app_manager.h"
#include "base/thread/thread.h"
#include "game/app/app.h"
#include "game/app/my_app_base.h"
#include "game/app/win_main.h"
#include "game/scene/logo_scene.h"
#include "platform/testing.h"
#include "platform/win32/window.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "support/log_text.h"
#include "support/snapshot.h"
#include "tools/gamefolder/game_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace VaduZiriZOV4er::Base;

// A start folder with its "cfg\init.ini" and a user data folder, both removed afterwards.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program's single-instance locks live in the test program's own runtime folder (private_runtime.cpp),
    // so runs from test processes started side by side do not meet.
    // A child process runs the test again from its start: it takes the parent's folders from the environment.
    if (const char* inherited = std::getenv("ORVANE_TEST_CHILD_ROOT")) {
      root_ = inherited;
    } else {
      std::string pattern = (fs::temp_directory_path() / "orvane-program-XXXXXX").string();
      root_ = mkdtemp(pattern.data());
      setenv("ORVANE_TEST_CHILD_ROOT", root_.c_str(), 1);
    }
    fs::create_directories(root_ / "start" / "cfg");
    appName_ = "orvane-test-" + root_.filename().string();
    std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary)
        << "AppName " << appName_ << "\r\nWindowTitle orvane-test\r\nFPS 60\r\nDebugMode 0\r\n";
    // The start goes on to the story unless a test chooses another first scene in its body; the start-up
    // chooser keeps its 800 x 600 window and the logo goes on at its first frame unless a test turns that off.
    previousFirstScene_ = CApp::GetFirstScene();
    CApp::SetFirstScene(SCENE_GAME_MAIN);
    CLogoScene::SetStartScenesSkipped(true);
    previousFolder_ = fs::current_path();
    fs::current_path(root_ / "start");
    const char* home = std::getenv("XDG_DATA_HOME");
    hadHome_ = home != nullptr;
    previousHome_ = hadHome_ ? home : "";
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    // The program reads the start folder's settings, not those beside it (the test binary's folder).
    setenv("ORVANE_SETTINGS_FILE", (root_ / "start" / "cfg" / "init.ini").c_str(), 1);
  }
  void TearDown() override {
    // Later tests of the same process start as the program does.
    CApp::SetFirstScene(previousFirstScene_);
    CLogoScene::SetStartScenesSkipped(false);
    fs::current_path(previousFolder_);
    if (hadHome_) setenv("XDG_DATA_HOME", previousHome_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    unsetenv("ORVANE_SETTINGS_FILE");
    unsetenv("ORVANE_TEST_CHILD_ROOT");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path LogPath() const { return root_ / "data" / "Dunmel" / "log.txt"; }
  // The lines of the run's log without their line ends, in the program's own text (CP932).
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::istringstream in(orvane_test::ReadLogText(LogPath()));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  fs::path root_;
  int previousFirstScene_ = SCENE_TITLE;
  fs::path previousFolder_;
  std::string appName_;
  bool hadHome_ = false;
  std::string previousHome_;
};

// Message boxes the program asked for, answered without a person.
struct Boxes {
  int count = 0;
  std::string lastText;
  std::string lastCaption;
};
Boxes g_boxes;

inline void BlockExitSignals() {
  const sigset_t signals = ExitSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// In the child: answers every box with answer (after onBox; 0 keeps the responder already set), starts a driver thread that waits for the game's
// window and then acts, runs the program, and exits with its result, or with 95 when the number of boxes is
// not the expected one.
[[noreturn]] inline void RunProgram(int answer, int expectedBoxes, std::function<void(CMyAppBase*)> driver,
                             std::function<void()> onBox = nullptr) {
  BlockExitSignals();
  if (answer != 0) {
    platform::testing::SetMessageBoxResponder([answer, onBox](const std::string& text, const std::string& caption, UINT) {
      ++g_boxes.count;
      g_boxes.lastText = text;
      g_boxes.lastCaption = caption;
      if (onBox) onBox();
      return answer;
    });
  }
  if (driver) {
    std::thread([driver] {
      CMyAppBase* app = nullptr;
      for (int i = 0; i < 1000 && (app == nullptr || app->GetHwnd() == nullptr); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        app = GetRunningApp();
      }
      if (app == nullptr) std::_Exit(90);
      driver(app);
    }).detach();
  }
  char name[] = "orvane";
  char* argv[] = {name, nullptr};
  const int result = OrvaneMain(1, argv);
  if (g_boxes.count != expectedBoxes) std::_Exit(95);
  // The program ends with no thread of its own left and no thread registered with a window.
  if (Thread::CThreadManager::GetInstance()->GetCount() != 0) std::_Exit(97);
  if (AppFrame::CAppManager::GetInstance()->GetRecordCount() != 0) std::_Exit(98);
  std::exit(result);
}

// Stores a settings record for the next start: started before unless told, in a window of type 12 unless told.
inline void StoreRecord(std::function<void(VaduZiriZOV4er::GameLibrary::CConfigData&)> change = nullptr) {
  ASSERT_TRUE(orvane_folder::StoreStartedRecord(change));
}

// A file's path in the system's form ("\" separators; the Linux root is the root of the drive).
inline std::string SystemPath(const fs::path& path) {
  std::string text = path.string();
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

// In the child: runs the program with a frame observer (on the game thread, after every frame) and no driver.
[[noreturn]] inline void RunObserved(CApp::FrameObserver observer) {
  CApp::SetFrameObserver(std::move(observer));
  RunProgram(IDOK, 0, nullptr);
}

#ifdef ORVANE_GAME_PROGRAM
// Runs the built program in a process of its own, started in root/start with the settings of root/start/cfg,
// headless (SDL's dummy drivers) with the user data folder root/data and the runtime folder root/run (on to the story scene, "--scene 16", unless
// the arguments choose a scene or an authors' switch), the start-up chooser and the logo going on at once
// (ORVANE_SKIP_START_SCENES=1; a setting "ORVANE_SKIP_START_SCENES=0" shows them), the settings ("NAME=value", later ones win)
// added to the test's environment. Its exit code; -1 when it could not start, did not exit normally or did not
// end within the seconds (it is then killed). With stopAfter, it is sent SIGTERM once that file exists.
inline int LaunchGameProgram(const fs::path& root, std::vector<std::string> arguments,
                             const std::vector<std::string>& settings, int seconds = 60,
                             const fs::path& stopAfter = {}) {
  std::vector<std::string> all = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                  "XDG_DATA_HOME=" + (root / "data").string(),
                                  "XDG_RUNTIME_DIR=" + (root / "run").string(), "ORVANE_SKIP_START_SCENES=1",
                                  orvane_test::StartFolderSettings(root / "start")};
  all.insert(all.end(), settings.begin(), settings.end());
  orvane_test::ChildEnvironment env(all);
  // The start goes on to the story unless the caller chose a scene or an authors' switch.
  bool chosen = false;
  for (const std::string& a : arguments)
    chosen = chosen || a == "--scene" || a == "--scenario" || a == "--sound" || a == "--movie" ||
             a == "--scene-script" || a == "SCRIPT_TOOL_EXECUTE";
  if (!chosen) arguments.insert(arguments.begin(), {"--scene", "16"});
  std::string program = ORVANE_GAME_PROGRAM;
  std::vector<char*> argv = {program.data()};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, (root / "start").c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.Pointers());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  bool stopped = false;
  for (int i = 0; i < seconds * 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!stopped && !stopAfter.empty() && fs::exists(stopAfter)) stopped = kill(pid, SIGTERM) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// The built sample's "cfg\init.ini" written to file, each "AppName" up to its line's end made "AppName appName".
inline void WriteSampleSettings(const fs::path& file, const std::string& appName) {
  std::ifstream sample(fs::path(ORVANE_GAME_PROGRAM).parent_path() / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  std::string ini;
  std::size_t from = 0;
  for (std::size_t at; (at = settings.find("AppName", from)) != std::string::npos;) {
    ini.append(settings, from, at - from).append("AppName " + appName);
    from = std::min(settings.find_first_of("\r\n", at), settings.size());
  }
  ini.append(settings, from, std::string::npos);
  std::ofstream(file, std::ios::binary) << ini;
}

// The start folder laid as the built sample game's: its data folders linked in (its scenarios only
// withScenarios; its content pack "sys_3" not: with it a cleared game's title waits on its bonus message, so a
// test lays it when it wants it), its cfg files copied with "AppName" made appName and "DebugMode" 1.
inline void LaySampleStartFolder(const fs::path& start, const std::string& appName, bool withScenarios = true) {
  const fs::path game = fs::path(ORVANE_GAME_PROGRAM).parent_path();
  for (const fs::directory_entry& entry : fs::directory_iterator(game)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "sys_3" || name == "cfg" || name == "CMakeFiles" ||
        (name == "scr" && !withScenarios))
      continue;
    if (!fs::exists(start / name)) fs::create_directory_symlink(entry.path(), start / name);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(game / "cfg"))
    if (entry.path().filename() != "init.ini")
      fs::copy_file(entry.path(), start / "cfg" / entry.path().filename(), fs::copy_options::overwrite_existing);
  std::ifstream in(game / "cfg" / "init.ini", std::ios::binary);
  std::ostringstream ini;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("AppName", 0) == 0) line = "AppName\t" + appName + "\r";
    if (line.rfind("DebugMode", 0) == 0) line = "DebugMode\t1\r";
    ini << line << "\n";
  }
  std::ofstream(start / "cfg" / "init.ini", std::ios::binary) << ini.str();
}

// A test of runs of the built program (LaunchGameProgram) over folders of its own: start/cfg with the sample
// "cfg\init.ini" under an AppName of the test's own, data, run and shots; the settings record saved as by an
// earlier run in a 1280 x 720 window. A failed test keeps its folders (shots, log) for a look.
class BuiltProgramTest : public ::testing::Test {
 protected:
  // name: the middle of the folder's and the AppName's ("orvane-<name>-...").
  explicit BuiltProgramTest(std::string name) : name_(std::move(name)) {}
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / ("orvane-" + name_ + "-run-XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* folder : {"start/cfg", "data", "run", "shots"}) fs::create_directories(root_ / folder);
    WriteSampleSettings(root_ / "start" / "cfg" / "init.ini", "orvane-" + name_ + "-" + root_.filename().string());
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::string previous = home != nullptr ? home : "";
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    {
      VaduZiriZOV4er::GameLibrary::CConfigData record;
      record.SetDefaults();
      record.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kWindowType, 0);
      record.SetGlobal(CApp::GI_STARTED_BEFORE, 1);
      EXPECT_TRUE(record.Save());
    }
    if (home != nullptr) setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }
  void TearDown() override {
    if (HasFailure()) {
      std::printf("kept %s\n", root_.c_str());
      return;
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The path of the snapshot called name.
  std::string Shot(const std::string& name) const { return (root_ / "shots" / (name + ".bmp")).string(); }

  fs::path root_;

 private:
  std::string name_;
};
#endif

}  // namespace
