// The sample game played whole in the real program, as a first-time player would: a fresh user data folder,
// the start-up chooser answered (800 x 600, window type 12), the logo clicked through, the title's new game; the
// story skipped between its decision points, answered with the kept answer list of the shortest ending the
// story walker reaches; midway the message window's save button saves into slot 1, some files later its load
// button loads it back, and the story goes on from the saved position; the ending plays, the game is marked
// cleared and the title returns. The records then hold the ending's pictures and replays, and a new game opens
// the route guide.
#include "program_harness.h"

#include "choice_pick.h"
#include "game/scene/data_scene.h"
#include "game/scene/play_view_entry.h"
#include "game/scene/start_up_scene.h"
#include "game/scene/title_scene.h"
#include "game/story/action_scene.h"
#include "game/story/story_slots.h"
#include "platform/module_file.h"
#include "platform/scripted_marks.h"
#include "talk/record/script_read_checker.h"
#include "tools/storywalk/story_walk.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifdef ORVANE_GAME_PROGRAM

using namespace Story;
using VaduZiriZOV4er::Tools::WalkEvent;
using VaduZiriZOV4er::Tools::WalkResult;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

constexpr std::int32_t kGameEnd = 33000;
// The answers given before the save, and the STEP lines played after it before the load.
constexpr std::size_t kSaveAfterAnswers = 4;
constexpr int kStepsBeforeLoad = 2;

// What a cleared game's records hold: the event pictures seen ("cfg.sav") and the replays unlocked (files of
// the replay catalogue read to their end in "read.sav"), with the catalogue's size.
struct WholeGameCounts {
  int picturesSeen = 0;
  int replaysUnlocked = 0;
  int replays = 0;
};
// Read from the records of the user data folder in force; the catalogue from the current folder's "cfg".
WholeGameCounts CountFromRecords() {
  WholeGameCounts counts;
  VaduZiriZOV4er::GameLibrary::CConfigData record;
  if (!record.Load(false)) return counts;
  for (int id = 0; id < VaduZiriZOV4er::GameLibrary::CConfigData::kCgSeenCount; ++id)
    counts.picturesSeen += record.GetCgSeen(id) != 0;
  VaduZiriZOV4er::GameLibrary::CScriptReadChecker read;
  if (!read.Load(VaduZiriZOV4er::GameLibrary::CConfigData::GetReadPath())) return counts;
  CPlayViewCatalogue catalogue;
  if (!catalogue.Read(CPlayViewCatalogue::kFile, record.GetGlobal(GI_CONTENT_PACKS))) return counts;
  for (int category = 0; category < CPlayViewCatalogue::kShownCount; ++category)
    for (const PlayViewEntry& entry : catalogue.GetList(category)) {
      ++counts.replays;
      counts.replaysUnlocked += entry.IsUnlocked(read);
    }
  return counts;
}

// The kept list of the ending whose walk from a new game launches the fewest files.
struct Shortest {
  std::string name;
  std::vector<int> answers;
  WalkResult walk;
};
Shortest ShortestEnding() {
  std::ifstream in(ORVANE_STORY_ENDINGS);
  std::stringstream text;
  text << in.rdbuf();
  VaduZiriZOV4er::Tools::KeptEndings kept;
  std::string error;
  Shortest best;
  if (!VaduZiriZOV4er::Tools::ParseKeptEndings(text.str(), &kept, &error)) return best;
  std::size_t fewest = SIZE_MAX;
  for (const auto& [name, policy] : kept.lists) {
    if (kept.unreachable.count(name) != 0) continue;
    WalkResult walk = VaduZiriZOV4er::Tools::Walk(StepTable::StoryTable(), 0, kGameEnd, policy);
    const auto* ending = VaduZiriZOV4er::Tools::EndingOf(walk);
    if (ending == nullptr || name != ending->name) continue;
    std::size_t launches = 0;
    for (const WalkEvent& e : walk.events) launches += e.kind <= WalkEvent::kPlaySub2;
    if (launches < fewest) {
      fewest = launches;
      best = Shortest{name, walk.answers, walk};
    }
  }
  return best;
}

class WholeGameProgram : public ProgramTest {
 protected:
  // The start folder is the sample game's (data folders linked, cfg copied with the test's "AppName" and
  // "DebugMode" 1), with the content pack "sys_3" that opens the route guide to a cleared game. No settings
  // record: the program starts as for the first time.
  void LayStartFolder() {
    const fs::path start = root_ / "start";
    LaySampleStartFolder(start, appName_);
    if (!fs::exists(start / "sys_3")) fs::create_directory(start / "sys_3");
  }
};

// The driver's stages, in order.
enum Stage { kChooser, kLogo, kTitle, kStory, kSaving, kAfterSave, kLoading, kCleared, kGuide };

struct Driver {
  Stage stage = kChooser;
  int frame = 0, wait = 0, stepsAfterSave = 0;
  bool pressed = false, saved = false;
  std::size_t next = 0, nextAtSave = 0;
};

template <typename Button>
bool ClickButton(CApp& app, Driver& d, Button& button) {
  const POINT p = scene_steps::Centre(button.GetIntersectRect());
  scene_steps::Press(app, p.x, p.y);
  d.pressed = true;
  return true;
}

// A click on the message window's button id.
bool ClickWindowButton(CApp& app, Driver& d, int id) {
  const POINT p = scene_steps::WindowButtonCentre(app.m_pTalkManager, id);
  scene_steps::Press(app, p.x, p.y);
  d.pressed = true;
  return true;
}
// A click on the data screen's first slot.
bool ClickFirstSlot(CApp& app, Driver& d, int id) {
  auto* screen = dynamic_cast<CDataScene*>(app.m_pSceneControl->m_TaskControl.GetTaskById(id));
  return screen != nullptr && ClickButton(app, d, screen->GetSlotButton(0));
}

// One frame of the story: at a decision point the next answer, else a click to go on.
void StoryFrame(CApp& app, Driver& d, const std::vector<int>& answers) {
  CGameMainScene* main = choice_pick::Story(app);
  if (main == nullptr) return;
  const int answer = d.next < answers.size() ? answers[d.next] : 0;
  if (CGameSelectionScene* choice = choice_pick::Current(app)) {
    if (choice->GetState() != CGameSelectionScene::kWaiting || main->IsSceneChanging()) return;
    ClickButton(app, d, choice->GetOptionButton(answer));
    ++d.next;
    return;
  }
  auto* control = main->GetSceneControl();
  if (control->m_HasCurrent && control->m_CurrentId == GAME_MAIN_SELECTION_ACTION) {
    auto* map = dynamic_cast<CGameSelectionScene_Action*>(control->m_TaskControl.GetTaskById(GAME_MAIN_SELECTION_ACTION));
    if (map == nullptr || map->GetState() != CGameSelectionScene_Action::kWaiting || main->IsSceneChanging()) return;
    const POINT p = scene_steps::Centre(map->GetCandidateButton(answer).GetIntersectRect());
    // The pointer rests on the candidate a moment before the click.
    if (d.frame % 30 != 0) {
      platform::testing::PushMouseMotion(app.GetHwnd(), p.x, p.y);
      return;
    }
    scene_steps::Press(app, p.x, p.y);
    d.pressed = true;
    ++d.next;
    return;
  }
  RECT client{};
  GetClientRect(app.GetHwnd(), &client);
  platform::testing::PushMouseButton(app.GetHwnd(), 1, d.frame % 2 == 0, client.right / 2, client.bottom / 4);
}

// In the child: the whole run, driven at the end of every frame on the game thread. Exit 0 once the new game
// of the cleared game has opened the route guide; 60 + stage when the run takes too long.
[[noreturn]] void PlayWholeGame(const fs::path& start, std::vector<int> answers) {
  setenv("ORVANE_FIXED_CLOCK", "1", 1);
  platform::scripted::SetCollecting(true, true);
  platform::testing::SetModuleFile((start / "orvane").string());
  platform::testing::SetDesktopSize(1920, 1080);
  CLogoScene::SetStartScenesSkipped(false);
  CApp::SetFirstScene(SCENE_TITLE);
  RunObserved([answers, start](CApp& app, bool) {
    static Driver d;
    if (++d.frame > 60000) {
      std::fprintf(stderr, "stuck at stage %d, answer %zu\n", d.stage, d.next);
      std::_Exit(60 + d.stage);
    }
    if (d.frame == 1) {
      fs::current_path(start);
      // The program's start decides the collections from its input settings: turned on again here.
      platform::scripted::SetCollecting(true, true);
      // Ctrl held from the start: the story's text skips between the decision points.
      platform::testing::PushKey(app.GetHwnd(), SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL);
    }
    // The log's lines since the last frame: STEP lines count the files after the save.
    for (const std::string& line : platform::scripted::TakeLogLines())
      if (d.stage == kAfterSave && line.rfind("<<STEP:", 0) == 0) ++d.stepsAfterSave;
    struct EndFrame {
      ~EndFrame() { platform::scripted::EndButtonFrame(); }
    } endFrame;
    if (d.pressed) {
      scene_steps::Release(app);
      d.pressed = false;
      return;
    }
    auto& scenes = *app.m_pSceneControl;
    const int current = scenes.m_CurrentId;
    const bool changing = app.IsSceneChanging();
    switch (d.stage) {
      case kChooser: {
        if (current == SCENE_LOGO) {
          d.stage = kLogo;
          return;
        }
        auto* chooser = dynamic_cast<CStartUpScene*>(scenes.m_TaskControl.GetTaskById(SCENE_START_UP));
        if (chooser == nullptr || changing) return;
        if (chooser->GetState() == CStartUpScene::kChoosing) {
          if (chooser->GetSelection() != 5) ClickButton(app, d, chooser->GetSizeButton(5));
          else ClickButton(app, d, chooser->GetOkButton());
        } else if (chooser->GetState() == CStartUpScene::kApplied && chooser->GetConfirmation() != nullptr &&
                   chooser->GetConfirmation()->m_State == CConfirmationWindow::kOpen) {
          ClickButton(app, d, chooser->GetConfirmation()->GetButton(CConfirmationWindow::kYes));
        }
        return;
      }
      case kLogo:
        if (current == SCENE_TITLE) {
          d.stage = kTitle;
          // As a player would in the settings screen: no questions, and skipping goes on over unread text.
          app.m_Config.SetSetting(Setting::kConfirm, 0);
          app.m_Config.SetSetting(Setting::kSkipStopsAtUnread, 0);
          return;
        }
        // Clicks shorten the logo.
        if (current == SCENE_LOGO && d.frame % 10 == 0) {
          scene_steps::Press(app, 20, 20);
          d.pressed = true;
        }
        return;
      case kTitle:
      case kCleared: {
        if (current == SCENE_ROOT_GUIDE_SELECTION && d.stage == kCleared) {
          d.stage = kGuide;
          d.wait = d.frame;
          return;
        }
        auto* title = dynamic_cast<CTitleScene*>(scenes.m_TaskControl.GetTaskById(SCENE_TITLE));
        if (current != SCENE_TITLE || title == nullptr || changing) {
          if (d.stage == kTitle && choice_pick::Story(app) != nullptr) d.stage = kStory;
          return;
        }
        if (title->GetState() != CTitleScene::kMenu) return;
        if (title->GetNewGameManager().m_State == CButtonManager::kActive) ClickButton(app, d, title->GetSubButton(0));
        else if (d.frame % 20 == 0) ClickButton(app, d, title->GetMainButton(0));
        return;
      }
      case kStory:
      case kAfterSave:
        if (current == SCENE_TITLE && d.next > 0) {
          // The ending has played and the title is back.
          if (app.m_Config.GetGlobal(GI_CLEARED) != 1) std::_Exit(50);
          d.stage = kCleared;
          return;
        }
        if (choice_pick::Story(app) == nullptr || changing) return;
        if (d.stage == kStory && !d.saved && d.next == kSaveAfterAnswers && choice_pick::Current(app) == nullptr &&
            ClickWindowButton(app, d, VaduZiriZOV4er::GameLibrary::CTalkManager::kButtonSave)) {
          d.stage = kSaving;
          d.saved = true;
          d.nextAtSave = d.next;
          return;
        }
        if (d.stage == kAfterSave && d.stepsAfterSave >= kStepsBeforeLoad && choice_pick::Current(app) == nullptr &&
            ClickWindowButton(app, d, VaduZiriZOV4er::GameLibrary::CTalkManager::kButtonLoad)) {
          d.stage = kLoading;
          return;
        }
        StoryFrame(app, d, answers);
        return;
      case kSaving:
        // The save screen: slot 1 saved at its click, then back to the story.
        if (current == SCENE_DATA_SAVE && !changing) {
          if (d.wait == 0 && d.frame % 20 == 0 && ClickFirstSlot(app, d, SCENE_DATA_SAVE)) d.wait = d.frame;
          else if (d.wait > 0 && d.frame - d.wait > 30) {
            // Saved: a right click (cancel) leaves the screen, pressed in one frame and released in the next.
            platform::testing::PushMouseButton(app.GetHwnd(), 3, true, 20, 20);
            d.wait = -1;
          } else if (d.wait == -1) {
            platform::testing::PushMouseButton(app.GetHwnd(), 3, false, 20, 20);
            d.wait = -2;
          } else if (d.wait == -2 && d.frame % 60 == 0) {
            d.wait = 1;  // still here: the right click again
          }
          return;
        }
        if (d.wait != 0 && choice_pick::Story(app) != nullptr && !changing) {
          d.wait = 0;
          d.stepsAfterSave = 0;
          d.stage = kAfterSave;
        }
        return;
      case kLoading:
        if (current == SCENE_DATA_LOAD) {
          d.wait = 1;
          if (!changing && d.frame % 20 == 0) ClickFirstSlot(app, d, SCENE_DATA_LOAD);
          return;
        }
        // Loaded: the answers go on from where they were at the save.
        if (d.wait == 1 && choice_pick::Story(app) != nullptr && !changing) {
          d.next = d.nextAtSave;
          d.stage = kStory;
          d.wait = 0;
        }
        return;
      case kGuide:
        if (d.frame - d.wait > 30) app.RequestExit();
        return;
      default:
        return;
    }
  });
}

// Not yet passing: the run does not yet get past the title's menu (see the branch's report).
TEST_F(WholeGameProgram, DISABLED_FromTheFirstStartToAnEndingAndBackToTheTitleWithTheGuideOpened) {
  LayStartFolder();
  const Shortest ending = ShortestEnding();
  ASSERT_FALSE(ending.answers.empty());
  ASSERT_GT(ending.answers.size(), kSaveAfterAnswers);
  EXPECT_EXIT(PlayWholeGame(root_ / "start", ending.answers), ::testing::ExitedWithCode(0), "");

  const std::vector<std::string> lines = LogLines();
  // The program's STEP lines: the save, two files more, then the load plays the saved position's file again.
  std::vector<std::int32_t> steps;
  std::size_t loadAt = SIZE_MAX;
  for (const std::string& line : lines) {
    if (line.rfind("<<STEP:", 0) == 0) steps.push_back(std::atoi(line.c_str() + 7));
    if (line == "CSceneFactory::Create() scene 7") loadAt = steps.size();
  }
  ASSERT_NE(loadAt, SIZE_MAX);
  ASSERT_LT(loadAt, steps.size());
  ASSERT_GE(loadAt, static_cast<std::size_t>(kStepsBeforeLoad + 1));
  // The first STEP line after the load is the one in force when slot 1 was saved.
  EXPECT_EQ(steps[loadAt], steps[loadAt - kStepsBeforeLoad - 1]);
  EXPECT_EQ(steps.back() >= kGameEnd || std::count(steps.begin(), steps.end(), kGameEnd) > 0, true);

  // The records: cleared, the ending's files read to their end, and its pictures and replays counted.
  VaduZiriZOV4er::GameLibrary::CConfigData record;
  ASSERT_TRUE(record.Load(false));
  EXPECT_EQ(record.GetGlobal(GI_CLEARED), 1);
  VaduZiriZOV4er::GameLibrary::CScriptReadChecker read;
  ASSERT_TRUE(read.Load(VaduZiriZOV4er::GameLibrary::CConfigData::GetReadPath()));
  std::set<std::string> files;
  for (const WalkEvent& e : ending.walk.events)
    if (e.kind <= WalkEvent::kPlaySub2) files.insert(e.text);
  for (const std::string& file : files) EXPECT_TRUE(read.Find(file) != nullptr) << file;
  const WholeGameCounts counts = CountFromRecords();
  EXPECT_GT(counts.picturesSeen, 0);
  EXPECT_GT(counts.replaysUnlocked, 0);
  EXPECT_LE(counts.replaysUnlocked, counts.replays);
  std::printf("ending %s: %zu answers, %d pictures seen, %d of %d replays unlocked\n", ending.name.c_str(),
              ending.answers.size(), counts.picturesSeen, counts.replaysUnlocked, counts.replays);
  if (HasFailure())
    for (const std::string& line : lines) std::printf("log: %s\n", line.c_str());
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
