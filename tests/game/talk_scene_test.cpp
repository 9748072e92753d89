// The talk scene in the running program (each test in a child process, driven from the game thread at the end of
// frames with synthesised clicks and keys): the step table once at a script's end, the message window's button
// table with its confirmations and menus, replay mode, the voice button, the day caption, the skip-ahead run with
// its save checks and the not-found reveal, the talk sounds across minimise and activation, and the built program
// playing the story's first two files.
#include "choice_pick.h"
#include "program_harness.h"
#include "scene_steps.h"
#include "story_test_files.h"

#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "game/story/talk_scene.h"
#include "game/widget/confirmation_window.h"
#include "gamebase/button/button.h"
#include "gamebase/task/scene_task_control.h"
#include "platform/win32/window_size.h"
#include "support/log_text.h"
#include "support/snapshot.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"
#include "talk/selection/selection_manager.h"
#include "talk/sound/talk_sound_manager.h"
#include "tools/scenario/scenario_source.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Setting = GameLibrary::Setting;
namespace testing_input = platform::testing;
using namespace Story;
using namespace scene_steps;
using Button = GameLibrary::CTalkManager::ButtonId;
using story_test_files::WriteBmp;
using story_test_files::WriteScenario;

#ifdef ORVANE_GAME_PROGRAM

const fs::path kGameDir = fs::path(ORVANE_GAME_PROGRAM).parent_path();

// A start folder over the sample data laid beside the program, with every window button in a row at y = 600.
void PrepareTalkFolder(const fs::path& start, const std::string& appName, const std::string& firstFile) {
  std::string error;
  ASSERT_TRUE(orvane_folder::LayTalkFolder(kGameDir, start, appName, firstFile, &error)) << error;
}

// The window shown over a long wait that no click or key ends (the keys and clicks go to the scene), then ten
// messages that each wait for a click.
std::string Messages() {
  std::string source = "ShowMsgWindow\nWait time=100000 click=0 cancel=0\n";
  for (int i = 0; i < 10; ++i) source += "ShowMsg text=\"message " + std::to_string(i) + "\"\n";
  return source;
}

using choice_pick::Story;

CGameTalkScene* Talk(CApp& app) {
  CGameMainScene* story = Story(app);
  if (story == nullptr) return nullptr;
  auto* control = story->GetSceneControl();
  const int kind = control->m_CurrentId;
  if (!control->m_HasCurrent || (kind != GAME_MAIN_TALK && kind != GAME_MAIN_TALK_PLAY_VIEW)) return nullptr;
  return dynamic_cast<CGameTalkScene*>(control->m_TaskControl.GetTaskById(kind));
}

// The talk scene on screen with its window shown and nothing changing.
CGameTalkScene* IdleTalk(CApp& app) {
  CGameTalkScene* talk = Talk(app);
  if (talk == nullptr || app.IsSceneChanging() || Story(app)->IsSceneChanging()) return nullptr;
  return talk->GetTalk()->GetMessageManager()->GetWinTask().GetState() == GameLibrary::CTalkMsgWinTask::kShown
             ? talk
             : nullptr;
}

fs::path g_start;

// The steps on the talk folder; a run that sticks names the scene, the talk and its window's state.
[[noreturn]] void RunTalkSteps(std::vector<Step> steps, int limit = 4000) {
  RunSteps(g_start, std::move(steps), limit, nullptr, [](CApp& app, std::size_t at) {
    CGameTalkScene* talk = Talk(app);
    std::fprintf(stderr, "stuck at step %zu (scene %d, talk %d, window %d)\n", at, app.m_pSceneControl->m_CurrentId,
                 talk != nullptr, talk != nullptr ? talk->GetTalk()->GetMessageManager()->GetWinTask().GetState() : -1);
  });
}

// A click on a window button of the idle talk: pressed in one frame, released in the next, whose end (the
// frame that read the press) runs the check.
Step ClickButton(int id, std::function<void(CApp&)> check = nullptr) {
  return [id, check, pressed = false](CApp& app) mutable {
    if (!pressed) {
      CGameTalkScene* talk = IdleTalk(app);
      if (talk == nullptr) return false;
      const POINT p = WindowButtonCentre(talk->GetTalk(), id);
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

// A press on the answer's button of the open question (released by the next step).
void PressAnswer(CApp& app, CConfirmationWindow* confirm, int answer) {
  const RECT r = confirm->GetButton(answer).GetIntersectRect();
  Press(app, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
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
              SCENE_CHECK(g_runs == 1 && e.file == "scr\\qwib_H01.txt");
            }
          });
          RunTalkSteps({[leaving](CApp& app) {
                      app.m_Config.SetSetting(Setting::kLeavingForTitle, leaving);
                      return true;
                    },
                    [leaving](CApp& app) {
                      static int frames = 0;
                      if (++frames < 120) return false;
                      // Leaving: the first file stays ended and on screen.
                      if (leaving) SCENE_CHECK(g_launches == 1 && g_runs == 0 && Talk(app) != nullptr);
                      else SCENE_CHECK(g_launches >= 2);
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
          SCENE_CHECK(Posted(app, VaduZiriZOV4er::GameBase::SceneTaskCommand::kCallFast, scene, 1, 30));
          SCENE_CHECK(app.m_Config.GetSetting(Setting::kMenuCallState) == 5);
        }),
        [scene](CApp& app) {
          if (app.m_pSceneControl->m_CurrentId != scene || app.IsSceneChanging()) return false;
          app.m_Config.SetSetting(Setting::kMenuCallState, 6);
          app.ReturnScene();
          return true;
        },
        [](CApp& app) { return IdleTalk(app) != nullptr; }, Frames(2),
        Check([](CApp& app) {
          SCENE_CHECK(app.m_Config.GetSetting(Setting::kMenuCallState) == 0);
          for (int id : {0, 1, 9}) SCENE_CHECK(!Talk(app)->GetTalk()->IsMsgWinButtonOn(id));
        })};
  };
  auto button = [](int id) { return [id](std::function<void(CApp&)> check) { return ClickButton(id, check); }; };
  // Opens the confirmation of the button and answers with a click on no (or the cancel key).
  auto asks = [&](int id, int kind, bool cancelKey) {
    return std::vector<Step>{
        Check([](CApp&) { g_sounds.clear(); }), ClickButton(id, [kind, confirmOf](CApp& app) {
          SCENE_CHECK(confirmOf(app)->m_State != CConfirmationWindow::kClosed && confirmOf(app)->m_Kind == kind);
          SCENE_CHECK(std::count(g_sounds.begin(), g_sounds.end(), 0) == 1);
        }),
        [confirmOf, cancelKey](CApp& app) {
          if (confirmOf(app)->m_State != CConfirmationWindow::kOpen) return false;
          if (cancelKey) {
            testing_input::PushKey(app.GetHwnd(), SDL_SCANCODE_ESCAPE, true);
          } else {
            PressAnswer(app, confirmOf(app), CConfirmationWindow::kNo);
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
          SCENE_CHECK(!Talk(app)->GetTalk()->IsMsgWinButtonOn(id));
          if (cancelKey) SCENE_CHECK(std::count(g_sounds.begin(), g_sounds.end(), 1) == 1);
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
        SCENE_CHECK(talkOf(app)->IsMsgWinButtonDisabled(4) && talkOf(app)->IsMsgWinButtonDisabled(5));
        app.m_Config.SetGlobal(GI_CLEARED, 1);
        app.m_Config.SetGlobal(GI_CONTENT_PACKS, 4);  // the pack that offers the two buttons
        app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 1;
      }),
      Frames(2),
      Check([talkOf](CApp& app) {
        SCENE_CHECK(!talkOf(app)->IsMsgWinButtonDisabled(4) && !talkOf(app)->IsMsgWinButtonDisabled(5));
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
              SCENE_CHECK((id == 6 ? talkOf(app)->IsAutoMode() : talkOf(app)->IsSkipMode()));
            }),
            ClickButton(id, [id, talkOf](CApp& app) {
              SCENE_CHECK(!(id == 6 ? talkOf(app)->IsAutoMode() : talkOf(app)->IsSkipMode()));
              SCENE_CHECK(std::count(g_sounds.begin(), g_sounds.end(), 0) == 1 && std::count(g_sounds.begin(), g_sounds.end(), 1) == 1);
            })});
  }
  // The backlog opens with a short input lock; the plate shows and hides.
  append({ClickButton(12, [talkOf](CApp& app) {
            SCENE_CHECK(talkOf(app)->IsBacklogOpen() && app.m_Mouse.IsLocked());
            talkOf(app)->CloseBacklog();
          }),
          ClickButton(14, [talkOf](CApp& app) {
            const int plate = talkOf(app)->GetMessageManager()->GetWinTask().GetButtonPlateState();
            SCENE_CHECK(plate == GameLibrary::CTalkMsgWinTask::kOpening || plate == GameLibrary::CTalkMsgWinTask::kShown);
          }),
          Frames(30), ClickButton(14, [talkOf](CApp& app) {
            const int plate = talkOf(app)->GetMessageManager()->GetWinTask().GetButtonPlateState();
            SCENE_CHECK(plate == GameLibrary::CTalkMsgWinTask::kClosing || plate == GameLibrary::CTalkMsgWinTask::kHidden);
          })});
  // Title: yes jumps to the title through the jump scene with (1, 60).
  append({ClickButton(10), [confirmOf](CApp& app) {
            CConfirmationWindow* confirm = confirmOf(app);
            if (confirm->m_State != CConfirmationWindow::kOpen) return false;
            SCENE_CHECK(confirm->m_Kind == 5);
            PressAnswer(app, confirm, CConfirmationWindow::kYes);
            return true;
          },
          [](CApp& app) {
            Release(app);
            SCENE_CHECK(Posted(app, VaduZiriZOV4er::GameBase::SceneTaskCommand::kJump, SCENE_JUMP_TO_TITLE, 1, 60));
            CGameTalkScene::SetSoundObserver(nullptr);
            return true;
          }});
  EXPECT_EXIT(RunTalkSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
}

// In replay mode the save, load, choice, configuration and title buttons are disabled, the cancel key calls no
// menu (whatever its action), and exit ends the replay one frame later without asking: the return state is read
// back and the game's own talk comes back.
TEST_F(TalkScene, ReplayModeButtonsCancelKeyAndExit) {
  Prepare(Messages(), [](GameLibrary::CConfigData& r) { r.SetSetting(Setting::kCancelAction, 4); });
  auto nothingPosted = [](CApp& app) {
    SCENE_CHECK(app.m_pSceneControl->m_Commands.empty() && app.m_pSceneControl->m_CurrentId == SCENE_GAME_MAIN_PLAY_VIEW);
    SCENE_CHECK(app.m_Config.GetSetting(Setting::kMenuCallState) != 5);
    SCENE_CHECK(Talk(app)->GetConfirmationWindow()->m_State == CConfirmationWindow::kClosed);
  };
  std::vector<Step> steps = {
      [](CApp& app) {
        CGameTalkScene* talk = IdleTalk(app);
        if (talk == nullptr) return false;
        SCENE_CHECK(!talk->IsPlayView());
        // Cleared, with a history: outside replay mode back and skip ahead would be usable.
        app.m_Config.SetGlobal(GI_CLEARED, 1);
        app.m_Config.SetGlobal(GI_CONTENT_PACKS, 4);
        app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 1;
        // A replay of the story's first file, as the gallery starts one.
        app.m_Config.SetGlobal(GI_START_STEP, 0);
        *app.m_GameData.m_pTalkData = app.m_pTalkManager->GetData();
        SCENE_CHECK(app.SavePlayViewState());
        app.CreatePlayViewTalkManager();
        app.m_ReplayTalkWanted = true;
        app.CallScene(SCENE_GAME_MAIN_PLAY_VIEW, 0);
        return true;
      },
      [](CApp& app) {
        CGameTalkScene* talk = IdleTalk(app);
        return talk != nullptr && talk->IsPlayView();
      },
      Frames(2),
      Check([](CApp& app) {
        GameLibrary::CTalkManager* talk = Talk(app)->GetTalk();
        SCENE_CHECK(talk == app.m_pReplayTalkManager);
        // The replay talk has no back and skip-ahead buttons of its own; where it has one, it is disabled.
        for (int id : {0, 1, 4, 5, 9, 10})
          SCENE_CHECK(talk->GetMessageManager()->GetButtonIndex(id) < 0 || talk->IsMsgWinButtonDisabled(id));
        for (int id : {0, 1, 9, 10}) SCENE_CHECK(talk->GetMessageManager()->GetButtonIndex(id) >= 0);
        for (int id : {6, 7, 11}) SCENE_CHECK(!talk->IsMsgWinButtonDisabled(id));
      }),
      CancelKey(nothingPosted),
      Frames(2),
      Check(nothingPosted),
      // The frame that reads the click asks nothing and posts nothing ...
      ClickButton(Button::kButtonExit, nothingPosted),
      // ... the next one ends the replay.
      Check([](CApp& app) {
        auto& commands = app.m_pSceneControl->m_Commands;
        SCENE_CHECK(!commands.empty() && commands.front().op == VaduZiriZOV4er::GameBase::SceneTaskCommand::kReturn);
        SCENE_CHECK(!app.m_ReplayTalkWanted && app.m_Config.GetSetting(Setting::kLeavingForTitle) == 0);
        SCENE_CHECK(Talk(app)->GetConfirmationWindow()->m_State == CConfirmationWindow::kClosed);
      }),
      [](CApp& app) {
        CGameTalkScene* talk = Talk(app);
        return app.m_pSceneControl->m_CurrentId == SCENE_GAME_MAIN && !app.IsSceneChanging() && talk != nullptr &&
               !talk->IsPlayView();
      },
  };
  EXPECT_EXIT(RunTalkSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
}

// The voice button replays the message's voice; while the backlog is open it is disabled and replays nothing.
TEST_F(TalkScene, TheVoiceButtonReplaysTheVoiceUnlessTheBacklogIsOpen) {
  Prepare("ShowMsgWindow\nShowMsg text=\"spoken\" voice=\"bgm\\\\loop01.ogg\"\n");
  auto voice = [](CApp& app) -> VaduZiriZOV4er::Base::Sound::CSoundEx& {
    return Talk(app)->GetTalk()->GetMessageManager()->GetMsgTask().GetVoice();
  };
  std::vector<Step> steps = {
      [voice](CApp& app) {
        if (IdleTalk(app) == nullptr || !Talk(app)->GetTalk()->GetMessageManager()->GetMsgTask().HasVoice()) return false;
        voice(app).Stop();
        return true;
      },
      Frames(2),
      ClickButton(Button::kButtonVoice, [voice](CApp& app) { SCENE_CHECK(voice(app).IsPlay()); }),
      [voice](CApp& app) {
        CGameTalkScene* talk = IdleTalk(app);
        if (talk == nullptr) return false;
        voice(app).Stop();
        const POINT p = WindowButtonCentre(talk->GetTalk(), Button::kButtonVoice);
        talk->GetTalk()->OpenBacklog();
        Press(app, p.x, p.y);
        return true;
      },
      [voice](CApp& app) {
        Release(app);
        SCENE_CHECK(Talk(app)->GetTalk()->IsBacklogOpen());
        SCENE_CHECK(Talk(app)->GetTalk()->IsMsgWinButtonDisabled(Button::kButtonVoice) && !voice(app).IsPlay());
        return true;
      },
      Frames(2),
      Check([voice](CApp& app) { SCENE_CHECK(!voice(app).IsPlay()); }),
  };
  EXPECT_EXIT(RunTalkSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
}

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// The rows where the not-found picture stands before it falls.
constexpr int kNotFoundTop = 331, kNotFoundBottom = 371;

// The blue pixels of the rows top..bottom.
int BluePixels(const Frame& f, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom && y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) n += f.At(x, y) == kBlue ? 1 : 0;
  return n;
}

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
  WriteBmp(root_ / "start" / "obj" / "notfind.bmp", 640, 30, kBlue);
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
        SCENE_CHECK(talk->AreSoundsPaused());
        talk->WinMsgProc(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        SCENE_CHECK(talk->AreSoundsPaused());
        talk->WinMsgProc(hwnd, WM_SIZE, SIZE_RESTORED, 0);
        talk->WinMsgProc(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        SCENE_CHECK(!talk->AreSoundsPaused());
        talk->WinMsgProc(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        SCENE_CHECK(talk->AreSoundsPaused());
        talk->WinMsgProc(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        SCENE_CHECK(!talk->AreSoundsPaused());
        app.m_GameData.m_IntA[IA_DAY_CHANGED] = 1;
      }),
      [n = -1, probe = std::size_t{0}](CApp& app) mutable {
        ++n;
        if (n != kProbes[probe].frame + 1) return false;
        const Frame f = Render(app, Talk(app));
        SCENE_CHECK(f.width == 1280 && f.height == 720);
        const bool shown = kProbes[probe].shown;
        SCENE_CHECK((f.At(90, 35) == kRed) == shown);
        SCENE_CHECK((f.At(40, 12) == kGreen) == shown && (f.At(73, 12) == kGreen) == shown);
        return ++probe == std::size(kProbes);
      },
      // Skip ahead: the files of the return state, the darkened screen with its indicator.
      ClickButton(Button::kButtonNextSelection), Frames(2),
      Check([save](CApp& app) {
        SCENE_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 1 && app.m_pGameMainScene->m_SkipAheadTalk != nullptr);
        SCENE_CHECK(fs::exists(save / "play_view.sav"));
        for (int i = 0; i < 25; ++i) {
          char name[32];
          std::snprintf(name, sizeof name, "play_view2%02d.sav", i);
          SCENE_CHECK(fs::exists(save / name));
        }
      }),
      // The story runs unseen to the first choice; the main talk then holds the run's state.
      [probed = false](CApp& app) mutable {
        if (app.m_GameData.m_IntB[IB_SKIP_AHEAD] != 0) {
          // Probed once (a read-back of the whole frame is slow): the run itself goes on unwatched.
          CGameTalkScene* talk = Talk(app);
          if (talk != nullptr && !probed) {
            probed = true;
            const Frame f = Render(app, talk);
            // Darkened (alpha 180 over the picture) with the white indicator cell at (993, 668).
            SCENE_CHECK(f.At(993, 668) == 0xFFFFFF && (f.At(640, 100) & 0xFF) < 0x50);
          }
          return false;
        }
        SCENE_CHECK(app.m_pGameMainScene->m_SkipAheadTalk == nullptr);
        SCENE_CHECK(app.m_GameData.m_IntB[IB_STEP] >= 3050 && app.m_GameData.m_IntB[IB_STEP] <= 3051);
        SCENE_CHECK(app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] == GAME_MAIN_SELECTION);
        return true;
      },
      // A run that meets the game end: the state of its start comes back and "obj\notfind.bmp" waits. (The
      // choice the run stopped at is answered first, so that the talk comes back.)
      [pressed = false](CApp& app) mutable {
        if (choice_pick::ClickOption(app, 0, pressed)) return false;
        CGameTalkScene* talk = Talk(app);
        if (talk == nullptr || app.m_pGameMainScene->IsSceneChanging()) return false;
        app.m_GameData.m_IntB[IB_SUB2] = 77;
        talk->StartSkipAhead();
        SCENE_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 1);
        app.m_GameData.m_IntB[IB_SUB2] = 0;
        app.m_pGameMainScene->CancelPlayViewRun();
        SCENE_CHECK(app.m_GameData.m_IntB[IB_SUB2] == 77 && app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 2);
        return true;
      },
      Frames(100),
      Check([](CApp& app) {
        SCENE_CHECK(Talk(app)->GetRevealState() == CGameTalkScene::kRevealWaiting);
        // The whole picture in place: 640 x 30 about y = 336 (within half a cell), its cells 10 x 10.
        const Frame f = Render(app, Talk(app));
        SCENE_CHECK(BluePixels(f, kNotFoundTop, kNotFoundBottom) == 640 * 30 && BluePixels(f, 0, kNotFoundTop) == 0);
        Press(app, 640, 100);
      }),
      [](CApp& app) {
        Release(app);
        return true;
      },
      Frames(2),
      Check([](CApp& app) {
        SCENE_CHECK(Talk(app)->GetRevealState() == CGameTalkScene::kRevealFalling);
        // The first cells have begun to fall, most stand.
        const Frame f = Render(app, Talk(app));
        const int standing = BluePixels(f, kNotFoundTop, kNotFoundBottom);
        SCENE_CHECK(standing < 640 * 30 && standing > 640 * 30 / 2);
        Press(app, 640, 100);
      }),
      [](CApp& app) {
        Release(app);
        // The click set all 192 cells moving at once.
        SCENE_CHECK(Talk(app)->GetReveal().IsActive(191));
        return true;
      },
      Frames(12),
      Check([](CApp& app) {
        // Every cell has left its place and is falling.
        const Frame f = Render(app, Talk(app));
        SCENE_CHECK(BluePixels(f, kNotFoundTop, kNotFoundBottom) == 0 && BluePixels(f, kNotFoundBottom, 720) > 0);
      }),
      [](CApp& app) { return app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 0; },
      // A save folder that cannot be written: no run, one log line, the record as it was.
      [save](CApp& app) {
        CGameTalkScene* talk = Talk(app);
        if (talk == nullptr) return false;
        fs::remove_all(save);
        std::ofstream(save) << "not a folder";
        app.m_GameData.m_pTalkData->ScriptFile = "kept";
        talk->StartSkipAhead();
        SCENE_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 0 && app.m_pGameMainScene->m_SkipAheadTalk == nullptr);
        SCENE_CHECK(app.m_GameData.m_pTalkData->ScriptFile == "kept");
        return true;
      },
  };
  EXPECT_EXIT(RunTalkSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
  const std::string log = orvane_test::ReadLogText(LogPath());
  EXPECT_NE(log.find("CGameTalkScene::StartSkipAhead()"), std::string::npos);
}

// At 800 x 600 (window type 12), with the talk's own choice shown (one option, a red picture left of where the
// question's frame will be): the pictures, the choice's dark overlay and option, then the message window over
// them (its buttons untouched by the overlay, drawn where they take their clicks). While the title question is
// open the talk still draws them; in the frame whose answer is yes the talk is left alone, and neither the choice
// nor the message is drawn: the screen is the one with the window hidden.
TEST_F(TalkScene, DrawnAtEightHundredWithItsChoiceUnderTheMessageAndNeitherWhileYesIsHeld) {
  Prepare(Messages(), [](GameLibrary::CConfigData& r) { r.SetSetting(Setting::kWindowType, 12); });
  WriteBmp(root_ / "start" / "obj" / "opt.bmp", 100, 90, kRed);
  // The option at (40, 200): left of where the question's frame will be, above the message window.
  static constexpr int kOptionLeft = 40, kOptionTop = 200;
  static constexpr int kOptionX = kOptionLeft + 50, kOptionY = kOptionTop + 15;
  // The frame drawn, and drawn again with the window hidden by the player.
  struct Pair {
    Frame drawn, hidden;
  };
  static const auto render = [](CApp& app) {
    Pair p{Render(app, Talk(app)), {}};
    app.m_pTalkManager->SetMessageLayerVisible(false);
    p.hidden = Render(app, Talk(app));
    app.m_pTalkManager->SetMessageLayerVisible(true);
    return p;
  };
  static const auto buttonAt = [](CApp& app) { return WindowButtonCentre(app.m_pTalkManager, Button::kButtonSave); };
  std::vector<Step> steps = {
      [](CApp& app) { return IdleTalk(app) != nullptr; },
      Check([](CApp& app) {
        GameLibrary::CTalkSelectionManager* choice = app.m_pTalkManager->GetSelectionManager();
        const std::string label = "obj\\opt.bmp";
        choice->SetOptions(1, &label);
        choice->Show();
        choice->GetButton(0)->SetPos(kOptionLeft, kOptionTop);
      }),
      Frames(2),
      Check([](CApp& app) {
        const Pair p = render(app);
        SCENE_CHECK(p.drawn.width == 800 && p.drawn.height == 600);
        SCENE_CHECK(p.drawn.At(kOptionX, kOptionY) == kRed && p.hidden.At(kOptionX, kOptionY) != kRed);
        // The window's button (grey) lies over the choice's dark overlay, untouched, in its click rectangle.
        const POINT b = buttonAt(app);
        SCENE_CHECK(b.x < 800 && b.y < 600);
        SCENE_CHECK(p.drawn.At(b.x, b.y) == 0x808080 && p.hidden.At(b.x, b.y) != 0x808080);
      }),
      ClickButton(Button::kButtonTitle),
      [](CApp& app) {
        CConfirmationWindow* confirm = Talk(app)->GetConfirmationWindow();
        if (confirm->m_State != CConfirmationWindow::kOpen) return false;
        // Open, not answered: the talk runs and draws its choice and message under the question's shade.
        const Pair p = render(app);
        SCENE_CHECK(p.drawn.At(kOptionX, kOptionY) != p.hidden.At(kOptionX, kOptionY));
        const POINT b = buttonAt(app);
        SCENE_CHECK(p.drawn.At(b.x, b.y) != p.hidden.At(b.x, b.y));
        PressAnswer(app, confirm, CConfirmationWindow::kYes);
        return true;
      },
      [](CApp& app) {
        Release(app);
        SCENE_CHECK(Posted(app, VaduZiriZOV4er::GameBase::SceneTaskCommand::kJump, SCENE_JUMP_TO_TITLE, 1, 60));
        const Pair p = render(app);
        SCENE_CHECK(p.drawn.At(kOptionX, kOptionY) == p.hidden.At(kOptionX, kOptionY));
        const POINT b = buttonAt(app);
        SCENE_CHECK(p.drawn.At(b.x, b.y) == p.hidden.At(b.x, b.y));
        SCENE_CHECK(p.drawn.pixels == p.hidden.pixels);
        return true;
      },
  };
  EXPECT_EXIT(RunTalkSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
}

// The scripted clicks and the frames written out (presented frames; the fixed clock makes them repeat): the
// first message stands from about frame 60 to the click at 90, the second from about 110 to the click at 180.
constexpr int kClickEvery = 90;
constexpr int kFirstShot = 80, kLastShot = 170, kShotEvery = 90;

// The span of near-white pixels (text) on the first message line of a 1280 x 720 frame; 0 without any.
int TextWidth(const orvane_test::SnapshotPicture& shot) {
  int left = shot.width, right = -1;
  for (int y = 550; y < 585 && y < shot.height; ++y)
    for (int x = 96; x < shot.width - 40; ++x) {
      const std::uint32_t rgb = shot.Rgb(x, y);
      if ((rgb >> 16) > 220 && ((rgb >> 8) & 0xFF) > 220 && (rgb & 0xFF) > 220) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  return right < 0 ? 0 : right - left + 1;
}

// The built program, headless on a start folder holding the story's first two files: the story plays
// "scr\SCENE01_00.txt" and then "scr\qwib_H01.txt" in the talk scene, each message ended by a scripted click, and
// the frames written out show each message in the window (the second line of text is the longer).
TEST_F(TalkScene, TheProgramPlaysTheFirstTwoFilesInTurn) {
  Prepare("ShowMsgWindow\nShowMsg text=\"I\"\n");
  WriteScenario(root_ / "start", "qwib_H01", "ShowMsgWindow\nShowMsg text=\"IIIIIIIIIIIIIIIIIIII\"\n");
  fs::create_directories(root_ / "run");
  fs::create_directories(root_ / "shots");
  std::string shots;
  for (int frame = kFirstShot; frame <= kLastShot; frame += kShotEvery)
    shots += std::to_string(frame) + ":" + (root_ / "shots" / (std::to_string(frame) + ".bmp")).string() + ";";
  orvane_test::ChildEnvironment env({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ORVANE_FIXED_CLOCK=1",
                                     "ORVANE_SKIP_START_SCENES=1", "XDG_DATA_HOME=" + (root_ / "data").string(),
                                     "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                                     "ORVANE_INPUT=click/" + std::to_string(kClickEvery), "ORVANE_SNAPSHOT=" + shots,
                                     "ORVANE_MESSAGEBOX_ANSWER=yes"});
  // The program reads its data from its own folder: a link of it in the start folder.
  std::error_code linked;
  fs::create_hard_link(ORVANE_GAME_PROGRAM, root_ / "start" / "orvane", linked);
  if (linked) fs::copy_file(ORVANE_GAME_PROGRAM, root_ / "start" / "orvane");
  std::string program = (root_ / "start" / "orvane").string();
  char scene[] = "--scene", story[] = "16";
  char* argv[] = {program.data(), scene, story, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, (root_ / "start").c_str());
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.Pointers()), 0);
  posix_spawn_file_actions_destroy(&actions);
  auto readLog = [this] { return orvane_test::ReadLogText(LogPath()); };
  // Once the story has gone past the second file (the next step's launch is logged) and the last frame is
  // written, the program is closed.
  int status = 0;
  bool exited = false;
  for (int i = 0; i < 6000 && !exited; ++i) {
    if (readLog().find("<<STEP:20>>") != std::string::npos && fs::exists(root_ / "shots" / (std::to_string(kLastShot) + ".bmp")))
      kill(pid, SIGTERM);
    exited = waitpid(pid, &status, WNOHANG) == pid;
    if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(exited);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string log = readLog();
  const std::size_t first = log.find("<<STEP:0>>"), second = log.find("<<STEP:10>>");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
  // Each message is seen: the widest run of text pixels on the message rows, short then long.
  std::vector<int> widths;
  for (int frame = kFirstShot; frame <= kLastShot; frame += kShotEvery) {
    orvane_test::SnapshotPicture shot;
    ASSERT_TRUE(orvane_test::ReadSnapshot(root_ / "shots" / (std::to_string(frame) + ".bmp"), &shot)) << frame;
    widths.push_back(TextWidth(shot));
  }
  const auto shortAt = std::find_if(widths.begin(), widths.end(), [](int w) { return w > 0 && w < 40; });
  const auto longAt = std::find_if(widths.begin(), widths.end(), [](int w) { return w >= 100; });
  EXPECT_NE(shortAt, widths.end());
  EXPECT_NE(longAt, widths.end());
  EXPECT_LT(shortAt, longAt);
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
