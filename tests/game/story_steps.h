// The story scene tests that run the program in a child process and drive it from the game thread at the end of
// each frame (scene_steps.h: steps, clicks, a scene drawn alone and read back): a start folder over the sample data
// and the story's inner scenes. Include after program_harness.h.
#pragma once

#include "scene_steps.h"
#include "story_test_files.h"

#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "gamebase/task/scene_task_control.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <vector>

#ifndef STORY_CHECK
#define STORY_CHECK(condition) SCENE_CHECK(condition)
#endif

namespace story_steps {

using scene_steps::Centre;
using scene_steps::Check;
using scene_steps::Frame;
using scene_steps::Frames;
using scene_steps::Press;
using scene_steps::Release;
using scene_steps::Render;
using scene_steps::Step;

#ifdef ORVANE_GAME_PROGRAM

inline const fs::path& GameDir() {
  static const fs::path dir = fs::path(ORVANE_GAME_PROGRAM).parent_path();
  return dir;
}

// A start folder over the sample data beside the program (its "obj" folder a folder of its own with the files
// linked, so that a test can take one away), the settings under the test's application name, every message
// window button in a row at y = 650 (ids 0-14 from x = 20 in steps of 80, one 60 x 40 look each) and a first
// story file that shows the window and waits.
inline void PrepareStoryFolder(const fs::path& start, const std::string& appName) {
  for (const auto& entry : fs::directory_iterator(GameDir())) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "cfg" || name == "scr" || name == "CMakeFiles") continue;
    if (name == "obj") {
      fs::create_directories(start / name);
      for (const auto& file : fs::directory_iterator(entry.path()))
        if (!fs::exists(fs::symlink_status(start / name / file.path().filename())))
          fs::create_symlink(file.path(), start / name / file.path().filename());
      continue;
    }
    if (!fs::exists(fs::symlink_status(start / name))) fs::create_directory_symlink(entry.path(), start / name);
  }
  std::ifstream sample(GameDir() / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  std::ofstream(start / "cfg" / "init.ini", std::ios::binary)
      << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName " + appName);
  static const char* kKinds[] = {"Save", "Load",  "QuickSave", "QuickLoad", "BackSelection",
                                 "NextSelection", "Auto", "Skip", "HideWin", "Config",
                                 "Title", "Exit", "LogMode", "Voice", "System"};
  using Button = VaduZiriZOV4er::GameLibrary::CTalkManager::ButtonId;
  std::ofstream buttons(start / "cfg" / "msg_button.ini", std::ios::binary);
  for (int i = 0; i < 15; ++i) {
    const int mode = (i == Button::kButtonAuto || i == Button::kButtonSkip || i == Button::kButtonSystem) ? 2 : 1;
    buttons << "#under2\t" << kKinds[i] << "\r\ntb\\btn.bmp\r\n" << mode << "\r\n" << 20 + 80 * i
            << "\t650\r\n1\t5\r\n0\t0\r\n0\t1\r\n0\t2\r\n0\t3\r\n0\t4\r\n##\r\n";
  }
  buttons.close();
  story_test_files::WriteBmp(start / "tb" / "btn.bmp", 60, 200, 0x808080);
  story_test_files::WriteScenario(start, "SCENE01_00",
                                  "LoadBg file=\"bg\\\\room.bmp\"\nUpdateCg trans=0 time=0\nShowMsgWindow\n"
                                  "Wait time=100000 click=0 cancel=0\nShowMsg text=\"a\"\n");
}

// The story's inner scene of the kind as T when it is current, else null.
template <typename T>
T* CurrentInner(CApp& app, int kind) {
  CGameMainScene* story = app.m_pGameMainScene;
  if (story == nullptr || app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN) return nullptr;
  auto* control = story->GetSceneControl();
  if (!control->m_HasCurrent || control->m_CurrentId != kind) return nullptr;
  return dynamic_cast<T*>(control->m_TaskControl.GetTaskById(kind));
}

// The story's talk on screen with its window shown and nothing changing.
inline bool IdleTalk(CApp& app) {
  CGameMainScene* story = app.m_pGameMainScene;
  if (story == nullptr || app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN || app.IsSceneChanging() ||
      story->IsSceneChanging() || story->GetSceneControl()->m_CurrentId != GAME_MAIN_TALK) {
    return false;
  }
  return app.m_pTalkManager->GetMessageManager()->GetWinTask().GetState() ==
         VaduZiriZOV4er::GameLibrary::CTalkMsgWinTask::kShown;
}

// Runs the steps in the program, one at a time at the ends of frames; firstFrame runs in the first frame, in
// the start folder. Exits 60 when the steps are not done within limit frames.
[[noreturn]] inline void RunSteps(const fs::path& start, std::vector<Step> steps, std::function<void(CApp&)> firstFrame,
                                  int limit = 3000) {
  scene_steps::RunSteps(start, std::move(steps), limit, std::move(firstFrame));
}

inline int Brightest(std::uint32_t rgb) {
  return std::max({int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)});
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace story_steps
