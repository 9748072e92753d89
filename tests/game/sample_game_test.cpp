// The sample game played headless from a new game to the morning of day 4: the real program in a child process
// over the sample data the build lays beside it (with "DebugMode" 1 for the story's lines and the fixed clock),
// driven as a player would: a click to go on, and at a choice the option at its place on the screen.
#include "program_harness.h"
#include "platform/module_file.h"
#include "choice_pick.h"
#include "story_steps.h"

#include "game/scene/scene_id.h"
#include "game/story/action_scene.h"
#include "game/story/story_slots.h"
#include "game/story/talk_scene.h"
#include "game/widget/confirmation_window.h"
#include "talk/data/game_data.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace Story;
const fs::path kGameFolder = fs::path(ORVANE_GAME_PROGRAM).parent_path();

// The start folder is the sample game's: its data folders linked in, its cfg files copied with init.ini's
// "AppName" made the test's own (one instance lock per test) and "DebugMode" 1.
class SampleGame : public ProgramTest {
 protected:
  // (The child of a death test runs the test body again from its start, over the same folders.)
  void LayStartFolder(bool withScenarios) {
    const fs::path start = root_ / "start";
    for (const fs::directory_entry& entry : fs::directory_iterator(kGameFolder)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_directory() || name == "cfg" || name == "CMakeFiles" || (name == "scr" && !withScenarios)) continue;
      if (!fs::exists(start / name)) fs::create_directory_symlink(entry.path(), start / name);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(kGameFolder / "cfg"))
      if (entry.path().filename() != "init.ini")
        fs::copy_file(entry.path(), start / "cfg" / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::ifstream in(kGameFolder / "cfg" / "init.ini", std::ios::binary);
    std::ostringstream ini;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("AppName", 0) == 0) line = "AppName\t" + appName_ + "\r";
      if (line.rfind("DebugMode", 0) == 0) line = "DebugMode\t1\r";
      ini << line << "\n";
    }
    std::ofstream(start / "cfg" / "init.ini", std::ios::binary) << ini.str();
    StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
      record.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kWindowType, 0);
    });
  }

  // The lines of the run's log (CP932, as the program's own texts in this file).
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(LogPath(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
};

// In the child: goes on with a click every few frames, and at a choice picks the option the answers give for
// its STEP; ends the run with SIGTERM once the story reaches `until`.
[[noreturn]] void Play(const fs::path& start, std::map<int, int> answers, int until) {
  setenv("ORVANE_FIXED_CLOCK", "1", 1);
  // The game takes its data from its program's folder: the start folder.
  platform::testing::SetModuleFile((start / "orvane").string());
  RunObserved([answers, until](CApp& app, bool) {
    static int frame = 0;
    static bool pressed = false;
    static int ending = 0;
    if (++frame > 30000) std::_Exit(60);
    if (app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN) return;
    const int step = app.m_GameData.m_IntB[IB_STEP];
    // Past `until`, the story goes on for a moment (its row's line is logged) before the run ends.
    if (until >= 0 && step >= until && ++ending == 120) kill(getpid(), SIGTERM);
    if (ending >= 120) return;
    const auto answer = answers.find(step);
    if (choice_pick::Current(app) != nullptr) {
      if (answer == answers.end()) return;  // a choice the run does not take: it waits
      choice_pick::ClickOption(app, answer->second, pressed);
      return;
    }
    // The action map: the pointer onto the candidate, then a click on it at its place on the screen.
    if (auto* map = story_steps::CurrentInner<CGameSelectionScene_Action>(app, GAME_MAIN_SELECTION_ACTION)) {
      if (pressed) {
        scene_steps::Release(app);
        pressed = false;
        return;
      }
      if (answer == answers.end() || map->GetState() != CGameSelectionScene_Action::kWaiting ||
          app.m_pGameMainScene->IsSceneChanging())
        return;
      const POINT p = scene_steps::Centre(map->GetCandidateButton(answer->second).GetIntersectRect());
      if (frame % 30 != 0) {
        platform::testing::PushMouseMotion(app.GetHwnd(), p.x, p.y);
        return;
      }
      scene_steps::Press(app, p.x, p.y);
      pressed = true;
      return;
    }
    RECT client{};
    GetClientRect(app.GetHwnd(), &client);
    const int x = client.right / 2, y = client.bottom / 4;
    platform::testing::PushMouseButton(app.GetHwnd(), 1, frame % 2 == 0, x, y);
  });
}

// The files a walk of the story walker plays with these answers, up to `until`.
std::vector<std::string> WalkedFiles(const std::string& answers, int until) {
  std::vector<std::string> files;
  const std::string command = std::string("\"") + ORVANE_STORY_WALK_TOOL + "\" --walk list:" + answers +
                              " --until " + std::to_string(until);
  FILE* walker = popen(command.c_str(), "r");
  if (walker == nullptr) return files;
  char line[1024];
  while (std::fgets(line, sizeof line, walker) != nullptr) {
    std::istringstream in(line);
    std::string step, kind, file;
    if (in >> step >> kind >> file && kind.rfind("play", 0) == 0) files.push_back(file);
  }
  pclose(walker);
  return files;
}

TEST_F(SampleGame, DaysOneToThreePlayToTheFourthMorning) {
  LayStartFolder(true);
  // The third option at 3050, the second at 3152 and candidate 5 on the map at 3171.
  EXPECT_EXIT(Play(root_ / "start", {{3050, 2}, {3051, 2}, {3152, 1}, {3153, 1}, {3171, 5}, {3172, 5}}, 4000),
              ::testing::ExitedWithCode(0), "");
  const std::string played = "スクリプト再生 : ", flag = "▼フラグ", reached = "<<STEP:4000>>__sub:0__sub2:0";
  std::vector<std::string> files;
  std::map<int, int> flags;
  bool atFourth = false, firstChoice = false, secondChoice = false;
  for (const std::string& line : LogLines()) {
    if (line == reached) atFourth = true;
    if (atFourth) continue;
    if (line.rfind(played, 0) == 0) files.push_back(line.substr(played.size()));
    if (line.rfind(flag, 0) == 0) {
      const std::size_t dots = line.find("...");
      ASSERT_NE(dots, std::string::npos) << line;
      flags[std::atoi(line.c_str() + flag.size())] = std::atoi(line.c_str() + dots + 3);
    }
    firstChoice = firstChoice || line.rfind("○選択肢＿step:3050__", 0) == 0;
    secondChoice = secondChoice || line.rfind("○選択肢＿step:3152__", 0) == 0;
  }
  EXPECT_TRUE(atFourth && firstChoice && secondChoice);
  EXPECT_EQ(files, WalkedFiles("2,1,5", 4000));
  const std::map<int, int> expected = {{571, 2},  {572, -1}, {573, -1}, {162, 1}, {558, 1}, {250, 2}, {252, 2},
                                       {302, 2},  {352, 3},  {200, 3},  {403, 3}, {409, 3}};
  for (const auto& [index, value] : expected) EXPECT_EQ(flags[index], value) << "F[" << index << "]";
  // SIGTERM ends the game as Exit does: the settings record is saved with day 2 reached.
  VaduZiriZOV4er::GameLibrary::CConfigData record;
  ASSERT_TRUE(record.Load(false));
  EXPECT_EQ(record.GetGlobal(GI_DAY2_REACHED), 1);
  if (HasFailure())
    for (const std::string& line : LogLines()) std::printf("log: %s\n", line.c_str());
}

// In the child, on a game cleared once: at the first idle talk of day 1, the skip-ahead button (NEXT) and yes
// in its question; the run must stop at the choice of 3050 with the choice shown and no run left. Exit codes: 0
// as described, 61-62 the step that went wrong, 60 too many frames.
[[noreturn]] void SkipAhead(const fs::path& start) {
  using Button = VaduZiriZOV4er::GameLibrary::CTalkManager::ButtonId;
  setenv("ORVANE_FIXED_CLOCK", "1", 1);
  platform::testing::SetModuleFile((start / "orvane").string());
  CApp::SetFirstScene(SCENE_GAME_MAIN);
  RunObserved([](CApp& app, bool) {
    static int frame = 0, phase = 0;
    static bool pressed = false;
    if (++frame > 20000) std::_Exit(60);
    if (app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN) return;
    if (pressed) {
      scene_steps::Release(app);
      pressed = false;
      return;
    }
    CGameMainScene* story = app.m_pGameMainScene;
    auto& b = app.m_GameData.m_IntB;
    auto* control = story->GetSceneControl();
    CGameTalkScene* talk = control->m_HasCurrent && control->m_CurrentId == GAME_MAIN_TALK
                               ? dynamic_cast<CGameTalkScene*>(control->m_TaskControl.GetTaskById(GAME_MAIN_TALK))
                               : nullptr;
    const bool idle = talk != nullptr && !app.IsSceneChanging() && !story->IsSceneChanging() &&
                      talk->GetTalk()->GetMessageManager()->GetWinTask().GetState() ==
                          VaduZiriZOV4er::GameLibrary::CTalkMsgWinTask::kShown;
    switch (phase) {
      case 0: {  // day 1, before any choice: the run starts from here
        if (b[IB_STEP] >= 3050) std::_Exit(61);
        if (!idle || talk->GetTalk()->IsMsgWinButtonDisabled(Button::kButtonNextSelection)) return;
        const POINT p = scene_steps::WindowButtonCentre(talk->GetTalk(), Button::kButtonNextSelection);
        scene_steps::Press(app, p.x, p.y);
        pressed = true;
        phase = 1;
        return;
      }
      case 1: {  // yes in the question
        CConfirmationWindow* confirm = talk != nullptr ? talk->GetConfirmationWindow() : nullptr;
        if (confirm == nullptr || confirm->m_State != CConfirmationWindow::kOpen) return;
        const POINT p = scene_steps::Centre(confirm->GetButton(CConfirmationWindow::kYes).GetIntersectRect());
        scene_steps::Press(app, p.x, p.y);
        pressed = true;
        phase = 2;
        return;
      }
      default: {  // the run ends at the first decision point, its choice shown
        CGameSelectionScene* choice = choice_pick::Current(app);
        if (b[IB_SKIP_AHEAD] != 0 || choice == nullptr || choice->GetState() != CGameSelectionScene::kWaiting) return;
        if (b[IB_STEP] < 3050 || b[IB_STEP] > 3051 || story->m_SkipAheadTalk != nullptr) std::_Exit(62);
        std::_Exit(0);
      }
    }
  });
}

TEST_F(SampleGame, SkipAheadRunFromDayOneStopsAtTheFirstChoice) {
  LayStartFolder(true);
  // Content pack sys_3 is there (its folder beside the program).
  fs::create_directories(root_ / "start" / "sys_3");
  StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
    record.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kWindowType, 0);
    // The window's BACK and NEXT work in a game cleared once, with content pack sys_3.
    record.SetGlobal(GI_CLEARED, 1);
  });
  EXPECT_EXIT(SkipAhead(root_ / "start"), ::testing::ExitedWithCode(0), "");
  bool environment = false, choiceLine = false;
  for (const std::string& line : LogLines()) {
    environment = environment || line == "スクリプト再生 : scr\\sen_000.txt";
    choiceLine = choiceLine || line.rfind("○選択肢＿step:3050__", 0) == 0;
  }
  EXPECT_TRUE(environment && choiceLine);
  if (HasFailure())
    for (const std::string& line : LogLines()) std::printf("log: %s\n", line.c_str());
}

}  // namespace
