// The debug flag tool: dialog 101 on the headless dialog host, driven by typing into its edits and pressing
// its buttons (the fields it shows, reading flags, OK and Cancel, numbers outside the flag table, text that is
// no number, a STEP the step table has no row for); and F9 in the running program, with "DebugMode" off (the
// key is taken, no dialog) and on (OK moves the story and the talk scene runs the step table from there).
#include "game/app/debug_flag_tool.h"

#include "program_harness.h"
#include "story_test_files.h"
#include "support/debug_capture.h"

#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "gamebase/task/scene_task_control.h"
#include "platform/win32/dialog.h"
#include "talk/data/game_data.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
using namespace Story;
using namespace DebugFlagTool;

std::string Text(HWND dialog, int id) {
  char buffer[256] = {};
  GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
  return buffer;
}

// Replaces the text of an edit by typing: focus, Backspace over what it holds, the new text.
void Type(HWND dialog, int id, const std::string& text) {
  ASSERT_TRUE(platform::testing::TypeInDialog(dialog, id, std::string(Text(dialog, id).size(), '\b') + text));
}

int ToolLines(orvane_test::DebugCapture& capture) {
  const std::vector<std::string> lines = capture.Lines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("フラグ操作ツール") != std::string::npos;
  }));
}

class DebugFlagToolDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    record.Clear();
    record.m_IntB[IB_STEP] = 3000;
    record.m_IntB[IB_SUB] = 2;
    record.m_IntB[IB_SUB2] = 3;
    record.m_Flag[12] = {44, 7};
    order = record.m_IntA[IA_FLAG_ORDER];
  }
  void TearDown() override { platform::testing::SetDialogDriver(nullptr); }
  // Runs the tool with driver acting on the open dialog.
  bool Run(std::function<void(HWND)> driver) {
    platform::testing::SetDialogDriver(std::move(driver));
    const bool ok = DebugFlagTool::Run(nullptr, &record, nullptr);
    platform::testing::SetDialogDriver(nullptr);
    return ok;
  }
  GameLibrary::CGameData record;
  std::int32_t order = 0;
};

TEST_F(DebugFlagToolDialog, ShowsThePositionAndMinusOneFlagsAndOkWithUntouchedFlagsMovesOnlyThePosition) {
  std::vector<std::string> shown;
  int focused = 0;
  EXPECT_TRUE(Run([&](HWND dialog) {
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    shown.push_back(caption);
    for (int id = kStepEdit; id <= ValueEdit(2); ++id) shown.push_back(Text(dialog, id));
    focused = platform::dialog::GetFocusedControl(dialog);
    // Typed into the focused step edit, then Tab to sub, Enter presses "セット".
    platform::testing::TypeInDialog(dialog, 0, "\b\b\b\b3010\t\b5\r");
  }));
  EXPECT_EQ(shown, (std::vector<std::string>{"！フラグ操作ツール！", "3000", "2", "3", "-1", "-1", "-1", "-1", "-1", "-1"}));
  EXPECT_EQ(focused, kStepEdit);
  EXPECT_EQ(record.m_IntB[IB_STEP], 3010);
  EXPECT_EQ(record.m_IntB[IB_SUB], 5);
  EXPECT_EQ(record.m_IntB[IB_SUB2], 3);
  EXPECT_EQ(record.m_IntA[IA_FLAG_ORDER], order);  // no flag written
  EXPECT_EQ(record.m_Flag[12].value, 44);
}

TEST_F(DebugFlagToolDialog, ReadingFlagsFillsOnlyValidNumbersAndCancelChangesNothing) {
  orvane_test::DebugCapture capture;
  std::vector<std::string> values;
  EXPECT_FALSE(Run([&](HWND dialog) {
    Type(dialog, FlagEdit(0), "12");
    Type(dialog, ValueEdit(1), "9");   // number -1: its value stays
    Type(dialog, FlagEdit(2), "600");  // outside the table: its value stays, one line
    Type(dialog, ValueEdit(2), "8");
    Type(dialog, kStepEdit, "7777");
    EXPECT_TRUE(platform::dialog::Command(dialog, kReadButton));
    for (int i = 0; i < kPairs; ++i) values.push_back(Text(dialog, ValueEdit(i)));
    EXPECT_TRUE(platform::dialog::Command(dialog, IDCANCEL));
  }));
  EXPECT_EQ(values, (std::vector<std::string>{"44", "9", "8"}));
  EXPECT_EQ(ToolLines(capture), 1);
  EXPECT_EQ(record.m_IntB[IB_STEP], 3000);
  EXPECT_EQ(record.m_IntA[IA_FLAG_ORDER], order);
}

TEST_F(DebugFlagToolDialog, OkWritesValidPairsSkipsMinusOneAndNumbersOutsideTheTable) {
  struct Case {
    const char* name;
    std::string number, value;
    int flag;            // the flag written, -1 none
    std::int32_t written;
    int lines;           // the tool's log lines
  };
  const Case cases[] = {
      {"a pair", "20", "6", 20, 6, 0},
      {"value -1 skips", "21", "-1", -1, 0, 0},
      {"number 600", "600", "6", -1, 0, 1},
      {"number -5", "-5", "6", -1, 0, 1},
      {"no number reads as 0", "x", "3", 0, 3, 0},
      {"the last flag", "599", "2", 599, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    orvane_test::DebugCapture capture;
    EXPECT_TRUE(Run([&](HWND dialog) {
      Type(dialog, FlagEdit(1), c.number);
      Type(dialog, ValueEdit(1), c.value);
      EXPECT_TRUE(platform::dialog::Command(dialog, IDOK));
    }));
    EXPECT_EQ(record.m_IntA[IA_FLAG_ORDER], order + (c.flag >= 0 ? 1 : 0));
    if (c.flag >= 0) {
      EXPECT_EQ(record.m_Flag[static_cast<std::size_t>(c.flag)].value, c.written);
    }
    EXPECT_EQ(ToolLines(capture), c.lines);
    EXPECT_EQ(record.m_IntB[IB_STEP], 3000);
  }
}

TEST_F(DebugFlagToolDialog, AStepWithoutARowIsWrittenAsTypedWithOneLine) {
  orvane_test::DebugCapture capture;
  EXPECT_TRUE(Run([&](HWND dialog) {
    Type(dialog, kStepEdit, "1234");
    platform::testing::TypeInDialog(dialog, 0, "\r");
  }));
  EXPECT_EQ(record.m_IntB[IB_STEP], 1234);
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_EQ(ToolLines(capture), 1);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("1234") != std::string::npos; }));
}

// ---- F9 in the running program -------------------------------------------------------------------------------

// In the child: a failed check names its line and ends the run with exit code 1.
#define TOOL_CHECK(condition)                                                   \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "line %d: check failed: %s\n", __LINE__, #condition); \
      std::_Exit(1);                                                            \
    }                                                                           \
  } while (false)

fs::path g_toolStart;  // the start folder of the program run

class DebugFlagToolKey : public ProgramTest {
 protected:
  // The story's first file and that of day 3 wait for ever, so that only the tool moves the story on.
  void Prepare(int debugMode) {
    StoreRecord();
    std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary)
        << "AppName " << appName_ << "\r\nWindowTitle orvane-test\r\nFPS 60\r\nDebugMode " << debugMode << "\r\n";
    for (const char* name : {"SCENE01_00", "SCENE03_01"})
      story_test_files::WriteScenario(root_ / "start", name, "Wait time=100000 click=0 cancel=0\n");
    g_toolStart = root_ / "start";
  }
};

std::vector<std::string> g_launched;
int g_dialogs = 0;

// F9 pressed once the first file plays; then check runs each frame until it returns true (or 600 frames pass).
[[noreturn]] void PressF9AndWatch(std::function<bool(CApp&, int frames)> check) {
  CGameMainScene::SetObserver([](CGameMainScene&, const CGameMainScene::Event& e) {
    if (e.kind == CGameMainScene::Event::kLaunch) g_launched.push_back(e.file);
  });
  platform::testing::SetDialogDriver([](HWND dialog) {
    ++g_dialogs;
    Type(dialog, kStepEdit, "3000");
    platform::testing::TypeInDialog(dialog, 0, "\r");
  });
  RunObserved([check](CApp& app, bool) {
    static int pressedAt = 0, frame = 0;
    if (++frame == 1) {
      // The game reads its data from the folder current while it runs: the start folder, with the talk made
      // again there.
      fs::current_path(g_toolStart);
      app.CreateTalkManager();
    }
    if (frame > 3000) std::_Exit(60);
    if (pressedAt == 0) {
      if (g_launched.empty() || app.IsSceneChanging()) return;
      TOOL_CHECK(g_launched.size() == 1 && g_launched[0] == "scr\\SCENE01_00.txt");
      platform::testing::PushKey(app.GetHwnd(), SDL_SCANCODE_F9, true);
      platform::testing::PushKey(app.GetHwnd(), SDL_SCANCODE_F9, false);
      pressedAt = frame;
      return;
    }
    if (check(app, frame - pressedAt)) {
      CGameMainScene::SetObserver(nullptr);
      std::_Exit(0);
    }
    if (frame - pressedAt > 600) std::_Exit(61);
  });
}

TEST_F(DebugFlagToolKey, WithDebugModeOffF9OpensNothing) {
  Prepare(0);
  EXPECT_EXIT(PressF9AndWatch([](CApp& app, int frames) {
                if (frames < 60) return false;
                TOOL_CHECK(g_dialogs == 0 && g_launched.size() == 1 && app.m_GameData.m_IntA[IA_DAY] != 3);
                return true;
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(DebugFlagToolKey, WithDebugModeOnOkRunsTheStepTableFromTheTypedStep) {
  Prepare(1);
  EXPECT_EXIT(PressF9AndWatch([](CApp& app, int) {
                if (g_dialogs == 0 || g_launched.size() < 2) return false;
                TOOL_CHECK(g_dialogs == 1);
                TOOL_CHECK(g_launched[1] == "scr\\SCENE03_01.txt");
                TOOL_CHECK(app.m_GameData.m_IntA[IA_DAY] == 3 && app.m_GameData.m_IntB[IB_STEP] == 3010);
                return true;
              }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
