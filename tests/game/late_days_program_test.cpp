// Days 23 to 26 in the real program: a save written by the test at STEP 23000 with chosen flags is loaded
// through the title's load screen (scripted input), the story goes on with clicks and answers its decision
// points as the story walker answers from the same record, and the files it launches, with their positions,
// are the walker's up to the game end; the game end marks the game cleared and goes back to the title.
#include "program_harness.h"

#include "choice_pick.h"
#include "platform/module_file.h"
#include "platform/scripted_marks.h"
#include "game/scene/data_scene.h"
#include "game/scene/title_scene.h"
#include "game/story/action_scene.h"
#include "game/story/story_slots.h"
#include "talk/data/game_data.h"
#include "tools/storywalk/story_walk.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

#ifdef ORVANE_GAME_PROGRAM

using namespace Story;
using VaduZiriZOV4er::Tools::AnswerPolicy;
using VaduZiriZOV4er::Tools::CWalkHost;
using VaduZiriZOV4er::Tools::WalkEvent;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

const fs::path kGameFolder = fs::path(ORVANE_GAME_PROGRAM).parent_path();
constexpr std::int32_t kFrom = 23000, kGameEnd = 33000;

// The record the run starts from: day 23 at its first STEP with flags set on earlier days (flag, day).
void Prepare(CWalkHost& host) {
  host.data.m_IntA[IA_DAY] = 23;
  host.data.m_IntA[IA_DAY2_PASSED] = 1;
  for (const auto& [flag, day] : std::vector<std::pair<int, int>>{{221, 22}, {236, 9}}) host.SetFlagValue(flag, day);
  host.SetSub(0);
}

// The launches of a walk as the program logs them: "<kind> <STEP> <file>" (kind STEP, SUB or SUB2).
std::string Launch(const char* kind, std::int32_t step, const std::string& file) {
  return std::string(kind) + " " + std::to_string(step) + " " + file;
}

class LateDaysProgram : public ProgramTest {
 protected:
  // The start folder is the sample game's: its data folders linked in, its cfg files copied with "AppName" made
  // the test's own and "DebugMode" 1; started before in a 1280 x 720 window, questions off, skipping unread text.
  void LayStartFolder() {
    LaySampleStartFolder(root_ / "start", appName_);
    StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
      record.SetSetting(Setting::kWindowType, 0);
      record.SetSetting(Setting::kConfirm, 0);
      // Held Ctrl skips unread text too.
      record.SetSetting(Setting::kSkipStopsAtUnread, 0);
    });
  }
  // Slot 1 holds the record of a new game's records at kFrom, prepared.
  void WriteSlot() {
    CWalkHost host;
    host.SetStep(kFrom);
    for (int i = 0; i < FLAG_CHOICE_RECORD_COUNT; ++i) host.SetFlagValue(FLAG_CHOICE_RECORD_FIRST + i, -1);
    Prepare(host);
    fs::create_directories(root_ / "data" / "Dunmel" / "save");
    ASSERT_TRUE(host.data.Save(SystemPath(root_ / "data" / "Dunmel" / "save" / "save001.sav"), false));
  }
};

// In the child: the title's load screen loads slot 1 (scripted input, Ctrl held from the start so that the
// story's text skips), decide is pressed once the story is back; then a click every other frame, and at each
// decision point the next of the answers; the run ends with SIGTERM once the title shows its menu again.
[[noreturn]] void PlayFromSlot(const fs::path& start, std::vector<int> answers) {
  setenv("ORVANE_FIXED_CLOCK", "1", 1);
  setenv("ORVANE_INPUT",
         "ctrl@1;wait@3000:CTitleScene: the menu is shown;button@3:LOAD;wait@600:Create() scene 7;button@30:SLOT1;"
         "wait@600:Create() scene 19;key@60:Return",
         1);
  // The walk in this process logged before the input was set: the driver's collections are turned on here.
  platform::scripted::SetCollecting(true, true);
  platform::testing::SetModuleFile((start / "orvane").string());
  CApp::SetFirstScene(SCENE_TITLE);
  RunObserved([answers](CApp& app, bool) {
    static int frame = 0, ending = 0;
    static std::size_t next = 0;
    static bool pressed = false, story = false;
    if (++frame > 40000) std::_Exit(60);
    if (ending > 0) return;
    auto& scenes = *app.m_pSceneControl;
    if (story && scenes.m_CurrentId == SCENE_TITLE) {
      auto* title = dynamic_cast<CTitleScene*>(scenes.m_TaskControl.GetTaskById(SCENE_TITLE));
      if (title != nullptr && title->GetState() == CTitleScene::kMenu) {
        ending = 1;
        kill(getpid(), SIGTERM);
      }
      return;
    }
    CGameMainScene* main = choice_pick::Story(app);
    if (main == nullptr) return;
    story = true;
    if (pressed) {
      scene_steps::Release(app);
      pressed = false;
      return;
    }
    const int answer = next < answers.size() ? answers[next] : 0;
    if (CGameSelectionScene* choice = choice_pick::Current(app)) {
      if (choice->GetState() != CGameSelectionScene::kWaiting || main->IsSceneChanging()) return;
      scene_steps::Press(app, scene_steps::Centre(choice->GetOptionButton(answer).GetIntersectRect()).x,
                         scene_steps::Centre(choice->GetOptionButton(answer).GetIntersectRect()).y);
      pressed = true;
      ++next;
      return;
    }
    auto* control = main->GetSceneControl();
    if (control->m_HasCurrent && control->m_CurrentId == GAME_MAIN_SELECTION_ACTION) {
      auto* map = dynamic_cast<CGameSelectionScene_Action*>(control->m_TaskControl.GetTaskById(GAME_MAIN_SELECTION_ACTION));
      if (map == nullptr || map->GetState() != CGameSelectionScene_Action::kWaiting || main->IsSceneChanging()) return;
      const POINT p = scene_steps::Centre(map->GetCandidateButton(answer).GetIntersectRect());
      // The pointer rests on the candidate a moment before the click.
      if (frame % 30 != 0) {
        platform::testing::PushMouseMotion(app.GetHwnd(), p.x, p.y);
        return;
      }
      scene_steps::Press(app, p.x, p.y);
      pressed = true;
      ++next;
      return;
    }
    RECT client{};
    GetClientRect(app.GetHwnd(), &client);
    platform::testing::PushMouseButton(app.GetHwnd(), 1, frame % 2 == 0, client.right / 2, client.bottom / 4);
  });
}

TEST_F(LateDaysProgram, ASaveAtDayTwentyThreePlaysAsTheWalkerWalksToTheGameEnd) {
  LayStartFolder();
  WriteSlot();
  const auto walk = VaduZiriZOV4er::Tools::Walk(StepTable::StoryTable(), kFrom, kGameEnd, AnswerPolicy{}, Prepare);
  ASSERT_TRUE(walk.reachedUntil);
  std::vector<std::string> walked;
  for (const WalkEvent& e : walk.events) {
    if (e.kind == WalkEvent::kPlayStep) walked.push_back(Launch("STEP", e.step, e.text));
    if (e.kind == WalkEvent::kPlaySub) walked.push_back(Launch("SUB", e.step, e.text));
    if (e.kind == WalkEvent::kPlaySub2) walked.push_back(Launch("SUB2", e.step, e.text));
  }
  EXPECT_EXIT(PlayFromSlot(root_ / "start", walk.answers), ::testing::ExitedWithCode(0), "");

  // The launches logged before the game end's STEP: the position line, then the file's line. The title's menu
  // comes back after the last of them.
  const std::string played = "スクリプト再生 : ";
  std::vector<std::string> launched;
  std::string kind;
  std::int32_t step = 0;
  int menus = 0, lastLaunch = -1, lastMenu = -1, index = 0;
  for (const std::string& line : LogLines()) {
    ++index;
    if (line == "CTitleScene: the menu is shown") ++menus, lastMenu = index;
    if (line.rfind("<<STEP:", 0) == 0 || line.rfind("step:", 0) == 0) {
      kind = line.rfind("<<STEP:", 0) == 0 ? "STEP" : line.find("<<SUB:") != std::string::npos ? "SUB" : "SUB2";
      step = std::atoi(line.c_str() + (kind == "STEP" ? 7 : 5));
      lastLaunch = index;
    } else if (!kind.empty() && line.rfind(played, 0) == 0) {
      if (step < kGameEnd) launched.push_back(Launch(kind.c_str(), step, line.substr(played.size())));
      kind.clear();
    }
  }
  EXPECT_EQ(launched, walked);
  EXPECT_GE(menus, 2);
  EXPECT_GT(lastMenu, lastLaunch);
  VaduZiriZOV4er::GameLibrary::CConfigData record;
  ASSERT_TRUE(record.Load(false));
  EXPECT_EQ(record.GetGlobal(GI_CLEARED), 1);
  if (HasFailure())
    for (const std::string& line : LogLines()) std::printf("log: %s\n", line.c_str());
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
