// The story's inner scenes driven in the running program (in the child process of a death test, on the game
// thread at the end of frames): checks that end the child, synthesised clicks, steps run one a frame, and the
// back buffer read back after a scene drew alone.
#pragma once

#include "program_harness.h"

#include "base/thread/critical_section.h"
#include "game/app/app.h"
#include "game/scene/game_task.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/texture/d3d_surface.h"
#include "platform/testing.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// In the child: a failed check names its line and ends the run with exit code 1.
#define SCENE_CHECK(condition)                                                  \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "line %d: check failed: %s\n", __LINE__, #condition); \
      std::_Exit(1);                                                            \
    }                                                                           \
  } while (false)

namespace scene_steps {

// A left click at the client point: down now (the next frame reads it), up a frame later (Release).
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

// The centre of the talk's message window button id.
inline POINT WindowButtonCentre(VaduZiriZOV4er::GameLibrary::CTalkManager* talk, int id) {
  auto* messages = talk->GetMessageManager();
  return Centre(messages->GetWinTask().GetButton(messages->GetButtonIndex(id))->GetIntersectRect());
}

// Steps run one after another, one a frame: each returns true when it is done.
using Step = std::function<bool(CApp&)>;

inline Step Frames(int n) {
  return [n](CApp&) mutable { return --n <= 0; };
}
inline Step Check(std::function<void(CApp&)> check) {
  return [check](CApp& app) {
    check(app);
    return true;
  };
}

// In the child: runs the program with the steps, then asks it to end. In the first frame the data folder
// becomes start (the data are read from the folder current while the game runs) and the talk is made again to
// read its window and buttons there, then first runs. More than limit frames end the child with exit code 60
// after stuck has told where.
[[noreturn]] inline void RunSteps(const fs::path& start, std::vector<Step> steps, int limit,
                                  std::function<void(CApp&)> first = nullptr,
                                  std::function<void(CApp&, std::size_t at)> stuck = nullptr) {
  RunObserved([start, steps = std::move(steps), limit, first, stuck](CApp& app, bool) mutable {
    static std::size_t at = 0;
    static int frame = 0;
    if (++frame > limit) {
      if (stuck) stuck(app, at);
      else std::fprintf(stderr, "stuck at step %zu\n", at);
      std::_Exit(60);
    }
    if (frame == 1) {
      fs::current_path(start);
      app.CreateTalkManager();
      if (first) first(app);
    }
    if (at < steps.size() && steps[at](app)) ++at;
    if (at == steps.size()) {
      ++at;
      app.RequestExit();
    }
  });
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
    SCENE_CHECK(!device->IsInScene() && device->BeginScene());
  }
  scene->Draw();
  G3D::CD3DSurface target, copy;
  SCENE_CHECK(target.Attach(device->GetBackBuffer()));
  SIZE size{};
  SCENE_CHECK(target.GetSize(&size) != nullptr);
  SCENE_CHECK(copy.Create(target.GetFormat(), size.cx, size.cy));
  SCENE_CHECK(G3D::CopyD3DSurfaceRect(&copy, &target, 0, 0, 0, 0, size.cx, size.cy) && copy.Lock());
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

}  // namespace scene_steps
