// The story scene tests that run the program in a child process and drive it from the game thread at the end of
// each frame: a start folder over the sample data, steps run one after another (each returns true when done),
// clicks as a player makes them, and a scene drawn alone into the back buffer and read back. Include after
// program_harness.h.
#pragma once

#include "story_test_files.h"

#include "base/thread/critical_section.h"
#include "game/scene/game_task.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/texture/d3d_surface.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <vector>

namespace story_steps {

#define STORY_CHECK(condition)                                                  \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "line %d: check failed: %s\n", __LINE__, #condition); \
      std::_Exit(1);                                                            \
    }                                                                           \
  } while (false)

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

inline void Press(CApp& app, int x, int y) {
  platform::testing::PushMouseMotion(app.GetHwnd(), x, y);
  platform::testing::PushMouseButton(app.GetHwnd(), 1, true, x, y);
}
inline void Release(CApp& app) {
  POINT p{};
  app.m_Mouse.GetPos(&p);
  platform::testing::PushMouseButton(app.GetHwnd(), 1, false, p.x, p.y);
}
inline POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

using Step = std::function<bool(CApp&)>;

// Runs the steps in the program, one at a time at the ends of frames; firstFrame runs in the first frame, in
// the start folder. Exits 60 when the steps are not done within limit frames.
[[noreturn]] inline void RunSteps(const fs::path& start, std::vector<Step> steps, std::function<void(CApp&)> firstFrame,
                                  int limit = 3000) {
  RunObserved([start, steps = std::move(steps), firstFrame, limit](CApp& app, bool) mutable {
    static std::size_t at = 0;
    static int frame = 0;
    if (++frame > limit) {
      std::fprintf(stderr, "stuck at step %zu\n", at);
      std::_Exit(60);
    }
    if (frame == 1) {
      fs::current_path(start);
      app.CreateTalkManager();
      if (firstFrame) firstFrame(app);
    }
    if (at < steps.size() && steps[at](app)) ++at;
    if (at == steps.size()) {
      ++at;
      app.RequestExit();
    }
  });
}

inline Step Frames(int n) {
  return [n](CApp&) mutable { return --n <= 0; };
}
inline Step Check(std::function<void(CApp&)> check) {
  return [check](CApp& app) {
    check(app);
    return true;
  };
}

// A scene drawn alone into the back buffer and read back (0x00RRGGBB by row).
struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(float x, float y) const {
    return pixels[static_cast<std::size_t>(static_cast<int>(y) * width + static_cast<int>(x))] & 0xFFFFFFu;
  }
};
inline Frame Render(CApp& app, IGameTask* scene) {
  namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
  Frame frame;
  G3D::CD3DDevice* device = app.m_DrawFrame.GetDevice();
  {
    VaduZiriZOV4er::Base::Thread::CCriticalLock lock(device->GetLock());
    STORY_CHECK(!device->IsInScene() && device->BeginScene());
  }
  scene->Draw();
  G3D::CD3DSurface target, copy;
  STORY_CHECK(target.Attach(device->GetBackBuffer()));
  SIZE size{};
  STORY_CHECK(target.GetSize(&size) != nullptr);
  STORY_CHECK(copy.Create(target.GetFormat(), size.cx, size.cy));
  STORY_CHECK(G3D::CopyD3DSurfaceRect(&copy, &target, 0, 0, 0, 0, size.cx, size.cy) && copy.Lock());
  frame.width = size.cx;
  frame.height = size.cy;
  for (int y = 0; y < size.cy; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(copy.GetBits() + static_cast<std::ptrdiff_t>(y) * copy.GetPitch());
    frame.pixels.insert(frame.pixels.end(), row, row + size.cx);
  }
  copy.Unlock();
  device->EndScene();
  return frame;
}

inline int Brightest(std::uint32_t rgb) {
  return std::max({int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)});
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace story_steps
