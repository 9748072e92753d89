// The talk scene in the running program (each test in a child process, driven from the game thread at the end of
// frames with synthesised clicks and keys): the step table once at a script's end, the message window's button
// table with its confirmations and menus, the day caption, the skip-ahead run with its save checks and the
// not-found reveal, the talk sounds across minimise and activation, and the built program playing the story's
// first two files.
#include "program_harness.h"
#include "story_test_files.h"

#include "base/thread/critical_section.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "game/story/talk_scene.h"
#include "game/widget/confirmation_window.h"
#include "gamebase/button/button.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/texture/d3d_surface.h"
#include "platform/win32/window_size.h"
#include "support/snapshot.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"
#include "talk/sound/talk_sound_manager.h"
#include "tools/scenario/scenario_source.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Setting = GameLibrary::Setting;
namespace testing_input = platform::testing;
using namespace Story;
using Button = GameLibrary::CTalkManager::ButtonId;
using story_test_files::WriteBmp;
using story_test_files::WriteScenario;

#define TALK_CHECK(condition)                                                   \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "line %d: check failed: %s\n", __LINE__, #condition); \
      std::_Exit(1);                                                            \
    }                                                                           \
  } while (false)

#ifdef ORVANE_GAME_PROGRAM

const fs::path kGameDir = fs::path(ORVANE_GAME_PROGRAM).parent_path();

// A start folder over the sample data laid beside the program: its pictures and sounds, its settings (under the
// test's application name), a button declaration with every window button in a row at y = 600 (one 60 x 50
// look each, ids 0-14 from x = 20 in steps of 80), the caption and digit pictures and the story's first file.
void PrepareTalkFolder(const fs::path& start, const std::string& appName, const std::string& firstFile) {
  for (const auto& entry : fs::directory_iterator(kGameDir)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "cfg" || name == "scr" || name == "CMakeFiles") continue;
    if (name == "obj") {
      // A folder of its own (the tests add pictures), its files linked.
      fs::create_directories(start / name);
      for (const auto& file : fs::directory_iterator(entry.path()))
        if (!fs::exists(fs::symlink_status(start / name / file.path().filename())))
          fs::create_symlink(file.path(), start / name / file.path().filename());
      continue;
    }
    // A death test's child prepares the same folder again.
    if (!fs::exists(fs::symlink_status(start / name))) fs::create_directory_symlink(entry.path(), start / name);
  }
  std::ifstream sample(kGameDir / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  std::ofstream(start / "cfg" / "init.ini", std::ios::binary)
      << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName " + appName);
  static const char* kKinds[] = {"Save",   "Load",   "QuickSave", "QuickLoad", "BackSelection",
                                 "NextSelection", "Auto", "Skip", "HideWin", "Config",
                                 "Title",  "Exit",   "LogMode",   "Voice",     "System"};
  std::ofstream buttons(start / "cfg" / "msg_button.ini", std::ios::binary);
  for (int i = 0; i < 15; ++i) {
    const int mode = (i == Button::kButtonAuto || i == Button::kButtonSkip || i == Button::kButtonSystem) ? 2 : 1;
    buttons << "#under2\t" << kKinds[i] << "\r\ntb\\btn.bmp\r\n" << mode << "\r\n" << 20 + 80 * i << "\t600\r\n1\t5\r\n"
            << "0\t0\r\n0\t1\r\n0\t2\r\n0\t3\r\n0\t4\r\n##\r\n";
  }
  buttons.close();
  WriteBmp(start / "tb" / "btn.bmp", 60, 250, 0x808080);
  WriteScenario(start, "SCENE01_00", firstFile);
}

// The window shown over a long wait that no click or key ends (the keys and clicks go to the scene), then ten
// messages that each wait for a click.
std::string Messages() {
  std::string source = "ShowMsgWindow\nWait time=100000 click=0 cancel=0\n";
  for (int i = 0; i < 10; ++i) source += "ShowMsg text=\"message " + std::to_string(i) + "\"\n";
  return source;
}

CGameTalkScene* Talk(CApp& app) {
  CGameMainScene* story = app.m_pGameMainScene;
  if (story == nullptr || app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN) return nullptr;
  auto* control = story->GetSceneControl();
  if (!control->m_HasCurrent || control->m_CurrentId != GAME_MAIN_TALK) return nullptr;
  return dynamic_cast<CGameTalkScene*>(control->m_TaskControl.GetTaskById(GAME_MAIN_TALK));
}

// The talk scene on screen with its window shown and nothing changing.
CGameTalkScene* IdleTalk(CApp& app) {
  CGameTalkScene* talk = Talk(app);
  if (talk == nullptr || app.IsSceneChanging() || app.m_pGameMainScene->IsSceneChanging()) return nullptr;
  return talk->GetTalk()->GetMessageManager()->GetWinTask().GetState() == GameLibrary::CTalkMsgWinTask::kShown
             ? talk
             : nullptr;
}

// A left click at the client point: down now (the next frame reads it), up a frame later (Release).
void Press(CApp& app, int x, int y) {
  testing_input::PushMouseMotion(app.GetHwnd(), x, y);
  testing_input::PushMouseButton(app.GetHwnd(), 1, true, x, y);
}
void Release(CApp& app) {
  POINT p{};
  app.m_Mouse.GetPos(&p);
  testing_input::PushMouseButton(app.GetHwnd(), 1, false, p.x, p.y);
}
POINT ButtonCentre(GameLibrary::CTalkManager* talk, int id) {
  const int index = talk->GetMessageManager()->GetButtonIndex(id);
  VaduZiriZOV4er::GameBase::CButton* button = talk->GetMessageManager()->GetWinTask().GetButton(index);
  const RECT r = button->GetIntersectRect();
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

fs::path g_start;

// Steps run one after another, one check a frame: each returns true when it is done.
using Step = std::function<bool(CApp&)>;
[[noreturn]] void RunSteps(std::vector<Step> steps, int limit = 4000) {
  RunObserved([steps = std::move(steps), limit](CApp& app, bool) mutable {
    static std::size_t at = 0;
    static int frame = 0;
    if (++frame > limit) {
      CGameTalkScene* talk = Talk(app);
      std::fprintf(stderr, "stuck at step %zu (scene %d, talk %d, window %d)\n", at, app.m_pSceneControl->m_CurrentId,
                   talk != nullptr, talk != nullptr ? talk->GetTalk()->GetMessageManager()->GetWinTask().GetState() : -1);
      std::_Exit(60);
    }
    if (frame == 1) {
      // Data are read from the folder current while the game runs; the talk is made again to read its window
      // and buttons there.
      fs::current_path(g_start);
      app.CreateTalkManager();
    }
    if (at < steps.size() && steps[at](app)) ++at;
    if (at == steps.size()) {
      ++at;
      app.RequestExit();
    }
  });
}

// A click on a window button of the idle talk: pressed in one frame, released in the next, whose end (the
// frame that read the press) runs the check.
Step ClickButton(int id, std::function<void(CApp&)> check = nullptr) {
  return [id, check, pressed = false](CApp& app) mutable {
    if (!pressed) {
      CGameTalkScene* talk = IdleTalk(app);
      if (talk == nullptr) return false;
      const POINT p = ButtonCentre(talk->GetTalk(), id);
      Press(app, p.x, p.y);
      pressed = true;
      return false;
    }
    Release(app);
    if (check) check(app);
    return true;
  };
}
// The cancel key (Esc) pressed and released the same way.
Step CancelKey(std::function<void(CApp&)> check = nullptr) {
  return [check, pressed = false](CApp& app) mutable {
    if (!pressed) {
      CGameTalkScene* talk = IdleTalk(app);
      if (talk == nullptr) return false;
      // With the button plate shown, the cancel key would hide it.
      talk->GetTalk()->GetMessageManager()->GetWinTask().HideButtonPlate();
      talk->GetTalk()->TurnOffMsgWinButton(Button::kButtonSystem);
      // A wait that the key does not end.
      talk->GetTalk()->SetWait(true, 100000, false, false, false, false, false);
      // A pointer over a window button is the window's, and the key with it.
      testing_input::PushMouseMotion(app.GetHwnd(), 640, 100);
      testing_input::PushKey(app.GetHwnd(), SDL_SCANCODE_ESCAPE, true);
      pressed = true;
      return false;
    }
    testing_input::PushKey(app.GetHwnd(), SDL_SCANCODE_ESCAPE, false);
    if (check) check(app);
    return true;
  };
}
Step Frames(int n) {
  return [n](CApp&) mutable { return --n <= 0; };
}
Step Check(std::function<void(CApp&)> check) {
  return [check](CApp& app) {
    check(app);
    return true;
  };
}

std::vector<int> g_sounds;
void ObserveSounds() {
  CGameTalkScene::SetSoundObserver([](int sound) { g_sounds.push_back(sound); });
}

// The scene command posted on the application's control, followed by its transition.
bool Posted(CApp& app, int op, int scene, int transKind, int transFrames) {
  using Command = VaduZiriZOV4er::GameBase::SceneTaskCommand;
  auto& commands = app.m_pSceneControl->m_Commands;
  if (commands.size() != 2) return false;
  const Command& c = commands.front();
  const Command& t = commands.back();
  return c.op == op && c.sceneIds == std::vector<int>{scene} && t.op == Command::kTransition &&
         t.transKind == transKind && t.transFrames == transFrames;
}

class TalkScene : public ProgramTest {
 protected:
  void Prepare(const std::string& firstFile, std::function<void(GameLibrary::CConfigData&)> change = nullptr) {
    StoreRecord([change](GameLibrary::CConfigData& r) {
      r.SetSetting(Setting::kWindowType, 0);
      if (change) change(r);
    });
    PrepareTalkFolder(root_ / "start", appName_, firstFile);
    g_start = root_ / "start";
  }
};

int g_runs = 0, g_launches = 0;

// At a script's end the step table runs once and the next file of the story plays; while the game leaves for
// the title it does not run.
TEST_F(TalkScene, AScriptsEndRunsTheStepTableOnceUnlessLeaving) {
  for (const int leaving : {0, 1}) {
    SCOPED_TRACE(leaving);
    Prepare("Wait time=2\n");
    EXPECT_EXIT(
        {
          CGameMainScene::SetObserver([](CGameMainScene&, const CGameMainScene::Event& e) {
            if (e.kind == CGameMainScene::Event::kInnerStepTable) ++g_runs;
            if (e.kind == CGameMainScene::Event::kLaunch && ++g_launches == 2) {
              // The second file is launched by the one run at the first file's end.
              TALK_CHECK(g_runs == 1 && e.file == "scr\\qwib_H01.txt");
            }
          });
          RunSteps({[leaving](CApp& app) {
                      app.m_Config.SetSetting(Setting::kLeavingForTitle, leaving);
                      return true;
                    },
                    [leaving](CApp& app) {
                      static int frames = 0;
                      if (++frames < 120) return false;
                      // Leaving: the first file stays ended and on screen.
                      if (leaving) TALK_CHECK(g_launches == 1 && g_runs == 0 && Talk(app) != nullptr);
                      else TALK_CHECK(g_launches >= 2);
                      return true;
                    }});
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// The button table, confirmations and menus in a normal game.
TEST_F(TalkScene, TheButtonTableConfirmationsAndMenus) {
  Prepare(Messages(), [](GameLibrary::CConfigData& r) { r.SetSetting(Setting::kCancelAction, 4); });
  auto talkOf = [](CApp& app) { return Talk(app)->GetTalk(); };
  auto confirmOf = [](CApp& app) { return Talk(app)->GetConfirmationWindow(); };
  // Calls a menu by the press, checks the call and comes back with the menu state 6.
  auto callsMenu = [&](std::function<Step(std::function<void(CApp&)>)> press, int scene) {
    return std::vector<Step>{
        press([scene](CApp& app) {
          TALK_CHECK(Posted(app, VaduZiriZOV4er::GameBase::SceneTaskCommand::kCallFast, scene, 1, 30));
          TALK_CHECK(app.m_Config.GetSetting(Setting::kMenuCallState) == 5);
        }),
        [scene](CApp& app) {
          if (app.m_pSceneControl->m_CurrentId != scene || app.IsSceneChanging()) return false;
          app.m_Config.SetSetting(Setting::kMenuCallState, 6);
          app.ReturnScene();
          return true;
        },
        [](CApp& app) { return IdleTalk(app) != nullptr; }, Frames(2),
        Check([](CApp& app) {
          TALK_CHECK(app.m_Config.GetSetting(Setting::kMenuCallState) == 0);
          for (int id : {0, 1, 9}) TALK_CHECK(!Talk(app)->GetTalk()->IsMsgWinButtonOn(id));
        })};
  };
  auto button = [](int id) { return [id](std::function<void(CApp&)> check) { return ClickButton(id, check); }; };
  // Opens the confirmation of the button and answers with a click on no (or the cancel key).
  auto asks = [&](int id, int kind, bool cancelKey) {
    return std::vector<Step>{
        Check([](CApp&) { g_sounds.clear(); }), ClickButton(id, [kind, confirmOf](CApp& app) {
          TALK_CHECK(confirmOf(app)->m_State != CConfirmationWindow::kClosed && confirmOf(app)->m_Kind == kind);
          TALK_CHECK(std::count(g_sounds.begin(), g_sounds.end(), 0) == 1);
        }),
        [confirmOf, cancelKey](CApp& app) {
          if (confirmOf(app)->m_State != CConfirmationWindow::kOpen) return false;
          if (cancelKey) {
            testing_input::PushKey(app.GetHwnd(), SDL_SCANCODE_ESCAPE, true);
          } else {
            auto& no = confirmOf(app)->GetButton(CConfirmationWindow::kNo);
            const RECT r = no.GetIntersectRect();
            Press(app, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
          }
          return true;
        },
        [cancelKey](CApp& app) {
          if (cancelKey) testing_input::PushKey(app.GetHwnd(), SDL_SCANCODE_ESCAPE, false);
          else Release(app);
          return true;
        },
        [confirmOf](CApp& app) { return confirmOf(app)->m_State == CConfirmationWindow::kClosed; },
        Check([id, cancelKey](CApp& app) {
          TALK_CHECK(!Talk(app)->GetTalk()->IsMsgWinButtonOn(id));
          if (cancelKey) TALK_CHECK(std::count(g_sounds.begin(), g_sounds.end(), 1) == 1);
        })};
  };
  std::vector<Step> steps = {
      [](CApp& app) {
        if (IdleTalk(app) == nullptr) return false;
        ObserveSounds();
        return true;
      },
      Frames(2),
      // Before the game was cleared once, back and skip ahead stay disabled; after it with a history they work.
      Check([talkOf](CApp& app) {
        TALK_CHECK(talkOf(app)->IsMsgWinButtonDisabled(4) && talkOf(app)->IsMsgWinButtonDisabled(5));
        app.m_Config.SetGlobal(GI_CLEARED, 1);
        app.m_Config.SetGlobal(GI_CONTENT_PACKS, 4);  // the pack that offers the two buttons
        app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 1;
      }),
      Frames(2),
      Check([talkOf](CApp& app) {
        TALK_CHECK(!talkOf(app)->IsMsgWinButtonDisabled(4) && !talkOf(app)->IsMsgWinButtonDisabled(5));
      }),
  };
  auto append = [&steps](std::vector<Step> more) {
    for (auto& s : more) steps.push_back(std::move(s));
  };
  append(callsMenu(button(0), SCENE_DATA_SAVE));
  append(callsMenu(button(1), SCENE_DATA_LOAD));
  append(callsMenu(button(9), SCENE_CONFIG));
  // The cancel key with the cancel action 4 calls the load screen.
  append(callsMenu([](std::function<void(CApp&)> check) { return CancelKey(check); }, SCENE_DATA_LOAD));
  append(asks(4, 6, false));
  append(asks(5, 7, true));
  append(asks(11, 4, false));
  // Auto and skip toggle with the decide and the cancel sound.
  for (int id : {6, 7}) {
    append({Check([](CApp&) { g_sounds.clear(); }), ClickButton(id, [id, talkOf](CApp& app) {
              TALK_CHECK((id == 6 ? talkOf(app)->IsAutoMode() : talkOf(app)->IsSkipMode()));
            }),
            ClickButton(id, [id, talkOf](CApp& app) {
              TALK_CHECK(!(id == 6 ? talkOf(app)->IsAutoMode() : talkOf(app)->IsSkipMode()));
              TALK_CHECK(std::count(g_sounds.begin(), g_sounds.end(), 0) == 1 && std::count(g_sounds.begin(), g_sounds.end(), 1) == 1);
            })});
  }
  // The backlog opens with a short input lock; the plate shows and hides.
  append({ClickButton(12, [talkOf](CApp& app) {
            TALK_CHECK(talkOf(app)->IsBacklogOpen() && app.m_Mouse.IsLocked());
            talkOf(app)->CloseBacklog();
          }),
          ClickButton(14, [talkOf](CApp& app) {
            const int plate = talkOf(app)->GetMessageManager()->GetWinTask().GetButtonPlateState();
            TALK_CHECK(plate == GameLibrary::CTalkMsgWinTask::kOpening || plate == GameLibrary::CTalkMsgWinTask::kShown);
          }),
          Frames(30), ClickButton(14, [talkOf](CApp& app) {
            const int plate = talkOf(app)->GetMessageManager()->GetWinTask().GetButtonPlateState();
            TALK_CHECK(plate == GameLibrary::CTalkMsgWinTask::kClosing || plate == GameLibrary::CTalkMsgWinTask::kHidden);
          })});
  // Title: yes jumps to the title through the jump scene with (1, 60).
  append({ClickButton(10), [confirmOf](CApp& app) {
            CConfirmationWindow* confirm = confirmOf(app);
            if (confirm->m_State != CConfirmationWindow::kOpen) return false;
            TALK_CHECK(confirm->m_Kind == 5);
            const RECT r = confirm->GetButton(CConfirmationWindow::kYes).GetIntersectRect();
            Press(app, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            return true;
          },
          [](CApp& app) {
            Release(app);
            TALK_CHECK(Posted(app, VaduZiriZOV4er::GameBase::SceneTaskCommand::kJump, SCENE_JUMP_TO_TITLE, 1, 60));
            CGameTalkScene::SetSoundObserver(nullptr);
            return true;
          }});
  EXPECT_EXIT(RunSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
}

// The scene drawn alone into the back buffer and read back (0x00RRGGBB by row).
struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFFu; }
};
Frame Render(CApp& app, CGameTalkScene* talk) {
  Frame frame;
  G3D::CD3DDevice* device = app.m_DrawFrame.GetDevice();
  {
    VaduZiriZOV4er::Base::Thread::CCriticalLock lock(device->GetLock());
    TALK_CHECK(!device->IsInScene() && device->BeginScene());
  }
  talk->Draw();
  G3D::CD3DSurface target, copy;
  TALK_CHECK(target.Attach(device->GetBackBuffer()));
  SIZE size{};
  TALK_CHECK(target.GetSize(&size) != nullptr);
  TALK_CHECK(copy.Create(target.GetFormat(), size.cx, size.cy));
  TALK_CHECK(G3D::CopyD3DSurfaceRect(&copy, &target, 0, 0, 0, 0, size.cx, size.cy) && copy.Lock());
  frame.width = size.cx;
  frame.height = size.cy;
  for (int y = 0; y < size.cy; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(copy.GetBits() + static_cast<std::ptrdiff_t>(y) * copy.GetPitch());
    frame.pixels.insert(frame.pixels.end(), row, row + size.cx);
  }
  copy.Unlock();
  device->EndScene();
  return frame;
}

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

// The day caption's place at frames 0, 60, 240 and 300 after a day change (pixel probes at 1280 x 720), the talk
// sounds across minimise and activation, and the skip-ahead run: its files, the story played unseen to the
// choice at 3050, a run cancelled at the game end with its not-found reveal, and a save folder that cannot be
// written.
TEST_F(TalkScene, CaptionSoundsAndTheSkipAheadRun) {
  Prepare(Messages(), [](GameLibrary::CConfigData& r) {
    r.SetSetting(Setting::kConfirm, 0);  // questions answer yes at once
  });
  WriteBmp(root_ / "start" / "obj" / "k001_000.bmp", 100, 40, kRed);
  WriteBmp(root_ / "start" / "obj" / "k001_001.bmp", 100, 20, kGreen);
  WriteBmp(root_ / "start" / "obj" / "loading.bmp", 100, 10, 0xFFFFFF);
  WriteBmp(root_ / "start" / "obj" / "notfind.bmp", 640, 30, 0x0000FF);
  const fs::path save = root_ / "data" / "Dunmel" / "save";
  struct Probe {
    int frame;
    bool shown;
  };
  static const Probe kProbes[] = {{0, false}, {60, true}, {240, true}, {300, false}};
  std::vector<Step> steps = {
      [](CApp& app) {
        if (IdleTalk(app) == nullptr) return false;
        app.m_Config.SetGlobal(GI_CLEARED, 1);
        app.m_Config.SetGlobal(GI_CONTENT_PACKS, 4);
        return true;
      },
      // Minimised, an activation leaves the sounds paused; restored and activated they play again.
      Check([](CApp& app) {
        CGameTalkScene* talk = Talk(app);
        HWND hwnd = app.GetHwnd();
        talk->WinMsgProc(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        TALK_CHECK(talk->AreSoundsPaused());
        talk->WinMsgProc(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        TALK_CHECK(talk->AreSoundsPaused());
        talk->WinMsgProc(hwnd, WM_SIZE, SIZE_RESTORED, 0);
        talk->WinMsgProc(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        TALK_CHECK(!talk->AreSoundsPaused());
        talk->WinMsgProc(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        TALK_CHECK(talk->AreSoundsPaused());
        talk->WinMsgProc(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        TALK_CHECK(!talk->AreSoundsPaused());
        app.m_GameData.m_IntA[IA_DAY_CHANGED] = 1;
      }),
      [n = -1, probe = std::size_t{0}](CApp& app) mutable {
        ++n;
        if (n != kProbes[probe].frame + 1) return false;
        const Frame f = Render(app, Talk(app));
        TALK_CHECK(f.width == 1280 && f.height == 720);
        const bool shown = kProbes[probe].shown;
        TALK_CHECK((f.At(90, 35) == kRed) == shown);
        TALK_CHECK((f.At(40, 12) == kGreen) == shown && (f.At(73, 12) == kGreen) == shown);
        return ++probe == std::size(kProbes);
      },
      // Skip ahead: the files of the return state, the darkened screen with its indicator.
      ClickButton(Button::kButtonNextSelection), Frames(2),
      Check([save](CApp& app) {
        TALK_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 1 && app.m_pGameMainScene->m_SkipAheadTalk != nullptr);
        TALK_CHECK(fs::exists(save / "play_view.sav"));
        for (int i = 0; i < 25; ++i) {
          char name[32];
          std::snprintf(name, sizeof name, "play_view2%02d.sav", i);
          TALK_CHECK(fs::exists(save / name));
        }
      }),
      // The story runs unseen to the first choice; the main talk then holds the run's state.
      [](CApp& app) {
        if (app.m_GameData.m_IntB[IB_SKIP_AHEAD] != 0) {
          if (CGameTalkScene* talk = Talk(app)) {
            const Frame f = Render(app, talk);
            // Darkened (alpha 180 over the picture) with the white indicator cell at (993, 668).
            TALK_CHECK(f.At(993, 668) == 0xFFFFFF && (f.At(640, 100) & 0xFF) < 0x50);
          }
          return false;
        }
        TALK_CHECK(app.m_pGameMainScene->m_SkipAheadTalk == nullptr);
        TALK_CHECK(app.m_GameData.m_IntB[IB_STEP] >= 3050 && app.m_GameData.m_IntB[IB_STEP] <= 3051);
        TALK_CHECK(app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] == GAME_MAIN_SELECTION);
        return true;
      },
      // A run that meets the game end: the state of its start comes back and "obj\notfind.bmp" waits.
      [](CApp& app) {
        CGameTalkScene* talk = Talk(app);
        if (talk == nullptr || app.m_pGameMainScene->IsSceneChanging()) return false;
        app.m_GameData.m_IntB[IB_SUB2] = 77;
        talk->StartSkipAhead();
        TALK_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 1);
        app.m_GameData.m_IntB[IB_SUB2] = 0;
        app.m_pGameMainScene->CancelPlayViewRun();
        TALK_CHECK(app.m_GameData.m_IntB[IB_SUB2] == 77 && app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 2);
        return true;
      },
      Frames(100),
      Check([](CApp& app) {
        TALK_CHECK(Talk(app)->GetRevealState() == CGameTalkScene::kRevealWaiting);
        Press(app, 640, 100);
      }),
      [](CApp& app) {
        Release(app);
        return true;
      },
      Frames(2),
      Check([](CApp& app) {
        TALK_CHECK(Talk(app)->GetRevealState() == CGameTalkScene::kRevealFalling);
        Press(app, 640, 100);
      }),
      [](CApp& app) {
        Release(app);
        // The click set every cell moving at once.
        TALK_CHECK(Talk(app)->GetReveal().IsActive(191));
        return true;
      },
      [](CApp& app) { return app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 0; },
      // A save folder that cannot be written: no run, one log line, the record as it was.
      [save](CApp& app) {
        CGameTalkScene* talk = Talk(app);
        if (talk == nullptr) return false;
        fs::remove_all(save);
        std::ofstream(save) << "not a folder";
        app.m_GameData.m_pTalkData->ScriptFile = "kept";
        talk->StartSkipAhead();
        TALK_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 0 && app.m_pGameMainScene->m_SkipAheadTalk == nullptr);
        TALK_CHECK(app.m_GameData.m_pTalkData->ScriptFile == "kept");
        return true;
      },
  };
  EXPECT_EXIT(RunSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
  const std::string log = [this] {
    std::ifstream in(LogPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  EXPECT_NE(log.find("CGameTalkScene::StartSkipAhead()"), std::string::npos);
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
