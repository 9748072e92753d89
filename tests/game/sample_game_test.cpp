// The sample game played headless from a new game to the morning of day 4: the real program in a child process
// over the sample data the build lays beside it (with "DebugMode" 1 for the story's lines and the fixed clock),
// driven as a player would: a click to go on, and at a choice the option at its place on the screen.
#include "program_harness.h"
#include "platform/module_file.h"
#include "choice_pick.h"
#include "story_steps.h"

#include "game/scene/scene_id.h"
#include "game/story/selection_scene.h"
#include "platform/d3d8/testing.h"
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
const fs::path kSampleGameFolder = fs::path(ORVANE_GAME_PROGRAM).parent_path();

// The start folder is the sample game's: its data folders linked in, its cfg files copied with init.ini's
// "AppName" made the test's own (one instance lock per test) and "DebugMode" 1.
class SampleGame : public ProgramTest {
 protected:
  // (The child of a death test runs the test body again from its start, over the same folders.)
  void LayStartFolder(bool withScenarios) {
    LaySampleStartFolder(root_ / "start", appName_, withScenarios);
    StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
      record.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kWindowType, 0);
    });
  }
};

// In the child, for the runs that look at the screens: asked first at every frame of the story (true: the driver
// does nothing more this frame), and whether messages are clicked on.
std::function<bool(CApp&, int)> g_holdDriver;
bool g_clickOn = true;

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
    if (g_holdDriver && g_holdDriver(app, step)) return;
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
    if (g_clickOn) platform::testing::PushMouseButton(app.GetHwnd(), 1, frame % 2 == 0, x, y);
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

// ---- The story without its scenarios: the screens it stops at ----

// In the child: once the choice at 3050 and then the action map have waited a moment, writes the next frame to
// <root>/<shot>.bmp and a line for each option and candidate to <root>/probes.txt (the shot, the label picture,
// its columns, the button's column, its rectangle on the screen); holds the driver meanwhile.
bool ShootScreens(CApp& app, int step) {
  static int settled = 0, written = 0, shots = 0;
  if (written > 0) return --written, true;
  const fs::path root = std::getenv("ORVANE_TEST_CHILD_ROOT");
  std::ofstream probes(root / "probes.txt", std::ios::app);
  auto probe = [&](const char* shot, const char* picture, int columns, int column, const RECT& r) {
    probes << shot << ' ' << picture << ' ' << columns << ' ' << column << ' ' << r.left << ' ' << r.top << ' '
           << r.right << ' ' << r.bottom << '\n';
  };
  auto shoot = [&](const char* shot) {
    namespace hooks = platform::d3d8::testing;
    hooks::SetFrameDump(hooks::PresentedFrames() + 1, (root / (std::string(shot) + ".bmp")).string());
    settled = 0;
    written = 5;
    ++shots;
  };
  if (shots == 0) {
    CGameSelectionScene* choice = choice_pick::Current(app);
    if (choice == nullptr) return false;
    if (choice->GetState() != CGameSelectionScene::kWaiting || app.m_pGameMainScene->IsSceneChanging() ||
        ++settled < 60)
      return true;
    for (int i = 0; i < choice->GetOptionCount(); ++i) {
      char picture[32];
      std::snprintf(picture, sizeof picture, "obj/l001_%03d.bmp", choice->GetOptionId(i));
      probe("choice", picture, 1, 0, choice->GetOptionButton(i).GetIntersectRect());
    }
    shoot("choice");
    return true;
  }
  if (shots == 1 && step >= 3171) {
    auto* map = story_steps::CurrentInner<CGameSelectionScene_Action>(app, GAME_MAIN_SELECTION_ACTION);
    if (map == nullptr || map->GetState() != CGameSelectionScene_Action::kWaiting ||
        app.m_pGameMainScene->IsSceneChanging() || ++settled < 60)
      return true;
    for (int i = 0; i < 9; ++i) {
      const RECT r = map->GetCandidateButton(i).GetIntersectRect();
      if (i < 8) probe("map", "obj/m000_003.bmp", 8, i, r);
      else probe("map", "obj/m000_004.bmp", 1, 0, r);
    }
    shoot("map");
    return true;
  }
  return false;
}

// A label's ink: its grey letters (the button faces are coloured; a disabled look's letters are darker).
bool Ink(std::uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  return std::min({r, g, b}) >= 100 && std::max({r, g, b}) - std::min({r, g, b}) <= 24;
}

// The pixels where the screen's ink differs from the ink of the label cell (column, look) drawn at the
// rectangle, as a share of the cell's ink, at the best of the five looks and of the sideways shifts up to half the
// cell (an option's label runs along its button); 1 when nothing compares.
double LabelMismatch(const orvane_test::SnapshotPicture& screen, const orvane_test::SnapshotPicture& sheet,
                     int columns, int column, const RECT& r) {
  const int cw = sheet.width / columns, ch = sheet.height / 5;
  if (r.right - r.left != cw || r.bottom - r.top != ch || r.left < 0 || r.top < 0 || r.right > screen.width ||
      r.bottom > screen.height)
    return 1;
  double best = 1;
  for (int look = 0; look < 5; ++look)
    for (int shift = -cw / 2; shift <= cw / 2; ++shift) {
      int ink = 0, differ = 0;
      for (int y = 0; y < ch; ++y)
        for (int x = std::max(0, -shift); x < std::min(cw, cw - shift); ++x) {
          const bool want = Ink(sheet.Rgb(column * cw + x, look * ch + y));
          ink += want;
          differ += want != Ink(screen.Rgb(r.left + x + shift, r.top + y));
        }
      if (ink > 0) best = std::min(best, double(differ) / ink);
    }
  return best;
}

TEST_F(SampleGame, WithoutScenariosTheStoryWalksToTheChoiceAndTheScreensShowTheirLabels) {
  LayStartFolder(false);
  // Without the route guide's table the game says so once and goes on.
  fs::remove(root_ / "start" / "cfg" / "TargetSelect.ini");
  g_holdDriver = ShootScreens;
  g_clickOn = false;  // nothing is clicked but the options and the candidate: the story walks by itself
  EXPECT_EXIT((CApp::SetFirstScene(SCENE_GAME_MAIN),
               Play(root_ / "start", {{3050, 2}, {3051, 2}, {3152, 1}, {3153, 1}}, 3171)),
              ::testing::ExitedWithCode(0), "");
  const std::string failed = "■スクリプト再生失敗 : ", choice = "○選択肢＿step:3050__";
  std::vector<std::string> files;
  int guideLines = 0;
  bool atChoice = false;
  for (const std::string& line : LogLines()) {
    guideLines += line.find("TargetSelect.ini") != std::string::npos;
    atChoice = atChoice || line.rfind(choice, 0) == 0;
    if (!atChoice && line.rfind(failed, 0) == 0) files.push_back(line.substr(failed.size()));
  }
  EXPECT_TRUE(atChoice);
  EXPECT_EQ(guideLines, 1);
  // Every file up to the choice is missing: each logged once, in the walker's order.
  EXPECT_EQ(files, WalkedFiles("2", 3050));
  EXPECT_FALSE(files.empty());
  // Each option's label (obj\l001_<id>) and each candidate's (obj\m000_003 C0-C7, obj\m000_004) in its place.
  std::ifstream probes(root_ / "probes.txt");
  std::map<std::string, int> probed;
  for (std::string shot, picture; probes >> shot >> picture;) {
    int columns = 0, column = 0;
    RECT r{};
    probes >> columns >> column >> r.left >> r.top >> r.right >> r.bottom;
    orvane_test::SnapshotPicture screen, sheet;
    ASSERT_TRUE(orvane_test::ReadSnapshot(root_ / (shot + ".bmp"), &screen)) << shot;
    ASSERT_TRUE(orvane_test::ReadSnapshot(kSampleGameFolder / picture, &sheet)) << picture;
    EXPECT_LT(LabelMismatch(screen, sheet, columns, column, r), 0.05) << shot << ": " << picture << " column " << column;
    ++probed[shot];
  }
  EXPECT_EQ(probed["choice"], 3);
  EXPECT_EQ(probed["map"], 9);
}

// In the child, on a game cleared once: at the first idle talk of day 1, the skip-ahead button (NEXT) and yes
// in its question; the run must stop at the choice of 3050 with the choice shown and no run left. Exit codes: 0
// as described, 61-62 the step that went wrong, 60 too many frames.
// backAfterPick: once the run has stopped at the choice, option 1 is picked and the window's BACK (with yes) must
// bring the same choice back waiting, one history entry fewer.
[[noreturn]] void SkipAhead(const fs::path& start, bool backAfterPick) {
  using Button = VaduZiriZOV4er::GameLibrary::CTalkManager::ButtonId;
  setenv("ORVANE_FIXED_CLOCK", "1", 1);
  platform::testing::SetModuleFile((start / "orvane").string());
  CApp::SetFirstScene(SCENE_GAME_MAIN);
  static bool s_back = false;
  s_back = backAfterPick;
  RunObserved([](CApp& app, bool) {
    static int frame = 0, phase = 0;
    static bool pressed = false;
    static int depth = -1;
    static std::vector<int> options;
    if (++frame > 20000) std::_Exit(60);
    if (phase == 3 && choice_pick::ClickOption(app, 1, pressed)) return;
    if (choice_pick::Story(app) != app.m_pGameMainScene || app.m_pGameMainScene == nullptr) return;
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
      case 2: {  // the run ends at the first decision point, its choice shown
        CGameSelectionScene* choice = choice_pick::Current(app);
        if (b[IB_SKIP_AHEAD] != 0 || choice == nullptr || choice->GetState() != CGameSelectionScene::kWaiting) return;
        if (b[IB_STEP] < 3050 || b[IB_STEP] > 3051 || story->m_SkipAheadTalk != nullptr) std::_Exit(62);
        if (!s_back) std::_Exit(0);
        depth = b[IB_HISTORY_COUNT];
        for (int i = 0; i < choice->GetOptionCount(); ++i) options.push_back(choice->GetOptionId(i));
        phase = 3;  // option 1 is clicked from the next call on
        return;
      }
      case 3: {  // picked: the talk goes on, BACK comes up
        if (choice_pick::Current(app) != nullptr) return;
        if (b[IB_HISTORY_COUNT] != depth + 1) std::_Exit(63);
        if (!idle || talk->GetTalk()->IsMsgWinButtonDisabled(Button::kButtonBackSelection)) return;
        const POINT p = scene_steps::WindowButtonCentre(talk->GetTalk(), Button::kButtonBackSelection);
        scene_steps::Press(app, p.x, p.y);
        pressed = true;
        phase = 4;
        return;
      }
      case 4: {  // yes in the question
        CConfirmationWindow* confirm = talk != nullptr ? talk->GetConfirmationWindow() : nullptr;
        if (confirm == nullptr || confirm->m_State != CConfirmationWindow::kOpen) return;
        const POINT p = scene_steps::Centre(confirm->GetButton(CConfirmationWindow::kYes).GetIntersectRect());
        scene_steps::Press(app, p.x, p.y);
        pressed = true;
        phase = 5;
        return;
      }
      default: {  // the same choice waits again, one entry fewer
        CGameSelectionScene* choice = choice_pick::Current(app);
        if (choice == nullptr || choice->GetState() != CGameSelectionScene::kWaiting || story->IsSceneChanging())
          return;
        std::vector<int> now;
        for (int i = 0; i < choice->GetOptionCount(); ++i) now.push_back(choice->GetOptionId(i));
        if (b[IB_STEP] < 3050 || b[IB_STEP] > 3051 || now != options) std::_Exit(64);
        std::_Exit(b[IB_HISTORY_COUNT] == depth ? 0 : 65);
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
  EXPECT_EXIT(SkipAhead(root_ / "start", false), ::testing::ExitedWithCode(0), "");
  bool environment = false, choiceLine = false;
  for (const std::string& line : LogLines()) {
    environment = environment || line == "スクリプト再生 : scr\\sen_000.txt";
    choiceLine = choiceLine || line.rfind("○選択肢＿step:3050__", 0) == 0;
  }
  EXPECT_TRUE(environment && choiceLine);
  if (HasFailure())
    for (const std::string& line : LogLines()) std::printf("log: %s\n", line.c_str());
}

TEST_F(SampleGame, BackAfterAPickBringsThatChoiceBackWaiting) {
  LayStartFolder(true);
  fs::create_directories(root_ / "start" / "sys_3");
  StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
    record.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kWindowType, 0);
    record.SetGlobal(GI_CLEARED, 1);
  });
  EXPECT_EXIT(SkipAhead(root_ / "start", true), ::testing::ExitedWithCode(0), "");
  bool jumped = false;
  for (const std::string& line : LogLines()) jumped = jumped || line.rfind("○ジャンプ先＿step:305", 0) == 0;
  EXPECT_TRUE(jumped);
  if (HasFailure())
    for (const std::string& line : LogLines()) std::printf("log: %s\n", line.c_str());
}

}  // namespace
