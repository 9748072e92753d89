// Every scene "--scene" opens, alone on the scene stack as that switch leaves it, left the way a player leaves it:
// each ends on the title (the scripted opening on its own title, the exit jump by ending the game), none on a
// black screen with nothing to leave it by. A row ends where the way to the title is certain: on the title, on
// its jump scene, or on the scene a jump goes on to, each of which has a row of its own. A run of the program over
// the sample's folder takes its rows in turn: the first opened by the switch itself, each later one by a jump
// from where the row before ended, which leaves it as alone. The game clock moves a frame time per frame without
// waiting for real time (UseFixedClock(false)).
#include "choice_pick.h"
#include "game/scene/begin_scenes.h"
#include "game/scene/root_guide_selection_scene.h"
#include "platform/module_file.h"
#include "program_harness.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"
#include "talk/record/setting_index.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace {

#ifdef ORVANE_GAME_PROGRAM

// How a player leaves a scene.
enum class Way {
  kItself,       // it goes on by itself (a jump scene, the start scenes, a boot scene or a replay with nothing to play)
  kCancel,       // the cancel key (Esc) on the screen
  kStoryTitle,   // the message window's title button in the story
  kGuideTarget,  // a target of the route guide
  kOpening,      // a click in the scripted opening
  kExit,         // the exit jump: the game ends (the last row of a run)
};

// Where a row ends besides a scene id of its own: the scripted frame's title script.
constexpr int kScriptedTitle = -2;

struct Row {
  int id;
  Way way;
  // The scene current at the end: the title, the jump scene that leads to it (whose own row ends on the title),
  // the scene a jump or the route guide goes on to (whose own row leaves it), or the scripted title.
  int ends;
};

// The screens and the start scenes, the gallery first (opened by the switch itself), the exit jump last.
constexpr Row kScreenRows[] = {
    {SCENE_CG_VIEW, Way::kCancel, SCENE_JUMP_TO_TITLE},
    {SCENE_BEGIN, Way::kItself, SCENE_JUMP_TO_TITLE},  // the sample has no "pg\main.txt"
    {SCENE_BEGIN_SCRIPT, Way::kOpening, kScriptedTitle},
    {SCENE_START_UP, Way::kItself, SCENE_TITLE},
    {SCENE_LOGO, Way::kItself, SCENE_TITLE},
    {SCENE_TITLE, Way::kItself, SCENE_TITLE},
    {SCENE_DATA_LOAD, Way::kCancel, SCENE_JUMP_TO_TITLE},
    {SCENE_DATA_SAVE, Way::kCancel, SCENE_JUMP_TO_TITLE},
    {SCENE_INNER_CG_VIEW, Way::kCancel, SCENE_JUMP_TO_TITLE},
    {SCENE_PLAY_VIEW, Way::kCancel, SCENE_JUMP_TO_TITLE},
    {SCENE_SOUND_VIEW, Way::kCancel, SCENE_JUMP_TO_TITLE},
    {SCENE_CONFIG, Way::kCancel, SCENE_JUMP_TO_TITLE},
    {SCENE_TRIAL_SELECTION, Way::kCancel, SCENE_TITLE},
    {SCENE_ROOT_GUIDE_SELECTION, Way::kGuideTarget, SCENE_GAME_MAIN},
    {SCENE_JUMP_TO_ROOT_GUIDE, Way::kItself, SCENE_ROOT_GUIDE_SELECTION},
    {SCENE_JUMP_TO_TITLE, Way::kItself, SCENE_TITLE},
    {SCENE_JUMP_TO_EXIT, Way::kExit, -1},
};

// The story's forms, the new game first (opened by the switch itself), and the jumps into them. A story row ends
// on the title itself: the jump scene resets the talks on its way, which the next story needs.
constexpr Row kStoryRows[] = {
    {SCENE_GAME_MAIN, Way::kStoryTitle, SCENE_TITLE},
    {SCENE_GAME_MAIN_PLAY_VIEW, Way::kItself, SCENE_TITLE},  // a replay not started from the replay gallery
    {SCENE_GAME_MAIN_SKIP_TITLE, Way::kStoryTitle, SCENE_TITLE},
    {SCENE_GAME_MAIN_RESTORE, Way::kStoryTitle, SCENE_TITLE},
    {SCENE_GAME_MAIN_RESTORE_SELECTION, Way::kStoryTitle, SCENE_TITLE},
    {SCENE_GAME_MAIN_TRIAL, Way::kStoryTitle, SCENE_TITLE},
    {SCENE_JUMP_TO_GAME_MAIN, Way::kItself, SCENE_GAME_MAIN},
    {SCENE_JUMP_TO_GAME_MAIN_PLAY_VIEW, Way::kItself, SCENE_GAME_MAIN_PLAY_VIEW},
    {SCENE_JUMP_TO_GAME_MAIN_SKIP_TITLE, Way::kItself, SCENE_GAME_MAIN_SKIP_TITLE},
    {SCENE_JUMP_TO_GAME_MAIN_RESTORE, Way::kItself, SCENE_GAME_MAIN_RESTORE},
    {SCENE_JUMP_TO_GAME_MAIN_RESTORE_SELECTION, Way::kItself, SCENE_GAME_MAIN_RESTORE_SELECTION},
    {SCENE_JUMP_TO_GAME_MAIN_TRIAL, Way::kItself, SCENE_GAME_MAIN_TRIAL},
    {SCENE_JUMP_TO_EXIT, Way::kExit, -1},
};
// Frames a row may take.
constexpr int kRowFrames = 1500;

// The rows of the run and the row it is at.
const Row* g_rows = nullptr;
std::size_t g_rowCount = 0;
std::atomic<std::size_t> g_row{0};

bool Idle(CApp& app) { return !app.IsSceneChanging(); }
int Current(CApp& app) { return app.m_pSceneControl->m_HasCurrent ? app.m_pSceneControl->m_CurrentId : -1; }

// The story's talk with its message window shown and nothing changing, else null.
VaduZiriZOV4er::GameLibrary::CTalkManager* IdleStoryTalk(CApp& app) {
  CGameMainScene* story = choice_pick::Story(app);
  if (story == nullptr || !Idle(app) || story->IsSceneChanging()) return nullptr;
  auto* control = story->GetSceneControl();
  if (!control->m_HasCurrent || (control->m_CurrentId != GAME_MAIN_TALK && control->m_CurrentId != GAME_MAIN_TALK_PLAY_VIEW))
    return nullptr;
  auto* talk = story->GetSceneControl()->m_CurrentId == GAME_MAIN_TALK_PLAY_VIEW ? app.m_pReplayTalkManager
                                                                                 : app.m_pTalkManager;
  if (talk == nullptr) return nullptr;
  return talk->GetMessageManager()->GetWinTask().GetState() == VaduZiriZOV4er::GameLibrary::CTalkMsgWinTask::kShown
             ? talk
             : nullptr;
}

// The scripted frame's current script when its boot scene runs, else "".
std::string ScriptedScript(CApp& app) {
  auto* boot = dynamic_cast<CBeginSceneBase*>(app.m_pSceneControl->m_TaskControl.GetTaskById(SCENE_BEGIN_SCRIPT));
  return boot != nullptr ? boot->GetFrame().GetCurrentScript() : "";
}

// Whether the row has ended where it should: the scene it ends on made (its fade-in need not be waited for).
bool Ended(CApp& app, const Row& row) {
  if (row.ends == kScriptedTitle) return ScriptedScript(app) == "scene\\title.txt";
  return Current(app) == row.ends && app.m_pSceneControl->m_TaskControl.GetTaskById(row.ends) != nullptr;
}

// One frame of the row: the player's input every few frames while its scene waits for it (a press released in
// the next frame).
void Act(CApp& app, const Row& row, int frame, bool& pressed) {
  using VaduZiriZOV4er::GameLibrary::CTalkManager;
  if (pressed) {
    scene_steps::Release(app);
    platform::testing::PushKey(app.GetHwnd(), SDL_SCANCODE_ESCAPE, false);
    pressed = false;
    return;
  }
  const int current = Current(app);
  if (frame % 8 != 0) return;
  if (row.way == Way::kOpening) {
    scene_steps::Press(app, 20, 20);
    pressed = true;
  } else if (row.way == Way::kCancel && current == row.id && Idle(app)) {
    platform::testing::PushKey(app.GetHwnd(), SDL_SCANCODE_ESCAPE, true);
    pressed = true;
  } else if (row.way == Way::kGuideTarget && current == SCENE_ROOT_GUIDE_SELECTION && Idle(app)) {
    // What a click on the first target's button does.
    auto* guide = dynamic_cast<CRootGuideSelectionScene*>(app.m_pSceneControl->m_TaskControl.GetTaskById(current));
    if (guide != nullptr) guide->Select(0);
  } else if (row.way == Way::kStoryTitle) {
    if (CTalkManager* talk = IdleStoryTalk(app)) {
      const POINT p = scene_steps::WindowButtonCentre(talk, CTalkManager::kButtonTitle);
      scene_steps::Press(app, p.x, p.y);
      pressed = true;
    }
  }
}

// In the child: the program over the start folder, the first row's scene opened by the switch, each later one by
// a jump once the one before has ended where it should. The game ends only at the exit's row.
[[noreturn]] void RunRows(const fs::path& start, const Row* rows, std::size_t count) {
  g_rows = rows;
  g_rowCount = count;
  // The program's folder is the start folder, whose data the first scene reads.
  platform::testing::SetModuleFile((start / "orvane").string());
  UseFixedClock(false);
  CApp::SetFirstScene(SCENE_TITLE);
  CApp::SetOpenScene(rows[0].id);
  std::atexit([] {
    if (g_row != g_rowCount - 1) std::_Exit(80);
  });
  RunObserved([start](CApp& app, bool) {
    static int frame = 0, rowFrame = 0;
    static bool opened = true, pressed = false;
    if (++frame == 1) fs::current_path(start);
    const Row& row = g_rows[g_row];
    if (++rowFrame > kRowFrames) {
      std::fprintf(stderr, "%s stuck at scene %d\n", SceneName(row.id), Current(app));
      std::_Exit(81);
    }
    if (!opened) {
      app.JumpScene(static_cast<SceneId>(row.id), 0, 0);
      opened = true;
      return;
    }
    if (row.way == Way::kExit) return;
    if (!Ended(app, row)) {
      Act(app, row, rowFrame, pressed);
      return;
    }
    if (app.m_pSceneControl->HasSceneBelow()) {
      std::fprintf(stderr, "%s: a scene is left below scene %d\n", SceneName(row.id), Current(app));
      std::_Exit(82);
    }
    std::fprintf(stderr, "%s left in %d frames\n", SceneName(row.id), rowFrame);
    if (pressed) scene_steps::Release(app);
    pressed = false;
    ++g_row;
    rowFrame = 0;
    opened = false;
  });
}

class SceneLeave : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    LaySampleStartFolder(root_ / "start", appName_);
    // No questions: the story's title button leaves at once.
    StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& r) {
      r.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kConfirm, 0);
    });
  }
};

TEST_F(SceneLeave, TheScreensAndStartScenesEndOnTheTitle) {
  EXPECT_EXIT(RunRows(root_ / "start", kScreenRows, std::size(kScreenRows)), ::testing::ExitedWithCode(0), "");
}

TEST_F(SceneLeave, TheStorysFormsAndTheJumpsIntoThemEndOnTheTitle) {
  EXPECT_EXIT(RunRows(root_ / "start", kStoryRows, std::size(kStoryRows)), ::testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
