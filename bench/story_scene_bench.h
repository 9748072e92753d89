// The story scene benchmarks: the game run on the sample data laid beside the program (ORVANE_GAME_DIR) from a
// start folder of its own, its first story file the sample talk, and the benchmarks run on the game thread at the
// end of the frame in which the scene under test is ready; the game then ends.
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

#include "base/thread/critical_section.h"
#include "game/app/app.h"
#include "game/app/win_main.h"
#include "game/scene/logo_scene.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics3d/device/d3d_device.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

namespace story_scene_bench {

// A frame drawn into the device's back buffer, with the device's lock held only around the scene's start as the
// frame loop does.
template <class DrawFn>
void DrawFrame(CApp& app, DrawFn draw) {
  namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
  G3D::CD3DDevice* device = app.m_DrawFrame.GetDevice();
  {
    VaduZiriZOV4er::Base::Thread::CCriticalLock lock(device->GetLock());
    if (device->IsInScene() || !device->BeginScene()) return;
  }
  draw();
  device->EndScene();
}

// The story's inner scene control while the story runs and nothing changes; null otherwise.
inline VaduZiriZOV4er::GameBase::CSceneTaskControl* SettledStory(CApp& app) {
  CGameMainScene* story = app.m_pGameMainScene;
  if (story == nullptr || app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN || app.IsSceneChanging() ||
      story->IsSceneChanging()) {
    return nullptr;
  }
  return story->GetSceneControl();
}

// A start folder over the sample game beside the program, its first story file the sample talk.
inline bool PrepareFolder(const std::filesystem::path& start, const std::string& appName) {
  namespace fs = std::filesystem;
  const fs::path game(ORVANE_GAME_DIR);
  std::error_code ec;
  fs::create_directories(start / "cfg", ec);
  fs::create_directories(start / "scr", ec);
  for (const auto& entry : fs::directory_iterator(game, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "cfg" || name == "scr" || name == "CMakeFiles") continue;
    fs::create_directory_symlink(entry.path(), start / name, ec);
  }
  fs::copy_file(game / "cfg" / "msg_button.ini", start / "cfg" / "msg_button.ini", ec);
  std::ifstream sample(game / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  std::ofstream(start / "cfg" / "init.ini", std::ios::binary)
      << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName " + appName);
  fs::copy_file(game / "scr" / "sample.txt", start / "scr" / "SCENE01_00.txt", ec);
  return !ec && fs::exists(start / "scr" / "SCENE01_00.txt");
}

// Runs the game at 1280 x 720 in a window from a fresh start folder (prepare may add files to it); ready is
// asked at the end of every frame and runs the benchmarks once it returns true. The program's result, 1 when
// the scene never became ready within 3000 frames.
inline int RunGame(int argc, char** argv, const std::string& tag,
                   std::function<void(const std::filesystem::path& start)> prepare, std::function<bool(CApp&)> ready) {
  namespace fs = std::filesystem;
  namespace GL = VaduZiriZOV4er::GameLibrary;
  benchmark::Initialize(&argc, argv);
  std::string pattern = "/tmp/orvane-bench-" + tag + "-XXXXXX";
  const char* root = mkdtemp(pattern.data());
  if (root == nullptr) return 1;
  const fs::path start = fs::path(root) / "start";
  setenv("XDG_DATA_HOME", (fs::path(root) / "data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", root, 1);
  if (!PrepareFolder(start, "orvane-bench-" + tag + "-" + std::to_string(::getpid()))) {
    std::fprintf(stderr, "the sample game beside the program is missing\n");
    return 1;
  }
  if (prepare) prepare(start);
  // The program reads the settings beside itself unless given a file of their own: the start folder's (the
  // message window and its buttons among them).
  setenv("ORVANE_SETTINGS_FILE", (start / "cfg" / "init.ini").c_str(), 1);
  fs::current_path(start);
  {
    // 1280 x 720 in a window, started before (no safe display).
    GL::CConfigData record;
    record.SetDefaults();
    record.SetSetting(GL::Setting::kWindowType, 0);
    record.SetGlobal(CApp::GI_STARTED_BEFORE, 1);
    if (!record.Save()) return 1;
  }
  bool ran = false;
  int frames = 0;
  CApp::SetFrameObserver([&](CApp& app, bool) {
    if (ran) return;
    if (++frames == 1) {
      // The game reads its data from the folder current while it runs; the talk is made again to read its window
      // and buttons there.
      fs::current_path(start);
      app.CreateTalkManager();
    }
    if (frames > 3000) {
      std::fprintf(stderr, "the scene did not open\n");
      ran = true;
      app.RequestExit();
      return;
    }
    if (!ready(app)) return;
    benchmark::RunSpecifiedBenchmarks();
    ran = true;
    app.RequestExit();
  });
  // The start goes on to the story scene (the logo at its first frame).
  CApp::SetFirstScene(SCENE_GAME_MAIN);
  CLogoScene::SetStartScenesSkipped(true);
  char name[] = "orvane";
  char* args[] = {name, nullptr};
  const int result = OrvaneMain(1, args);
  benchmark::Shutdown();
  std::error_code ec;
  fs::current_path("/", ec);
  fs::remove_all(root, ec);
  return ran && frames <= 3000 ? result : 1;
}

}  // namespace story_scene_bench
