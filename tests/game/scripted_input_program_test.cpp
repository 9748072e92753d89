// The built program driven by scripted input that waits for log lines and clicks buttons by their layout names.
#include <gtest/gtest.h>

#include "program_harness.h"

#include <fstream>
#include <regex>
#include <string>

namespace {

#ifdef ORVANE_GAME_PROGRAM

class ScriptedInputProgram : public ProgramTest {
 protected:
  // The start folder with the sample's settings (its intro timings) under this test's application name.
  void LaySampleSettings() {
    const fs::path gameDir = fs::path(ORVANE_GAME_PROGRAM).parent_path();
    std::ifstream sample(gameDir / "cfg" / "init.ini", std::ios::binary);
    const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary)
        << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName " + appName_);
    StoreRecord();
    fs::create_directories(root_ / "run");
  }
};

// On the title: the input waits for the menu's line, clicks NEW by its name and sees the new game's jump scene
// made; the frame caught after that line is the jump's fade, not the menu.
TEST_F(ScriptedInputProgram, WaitsForTheTitleMenuAndClicksNewByName) {
  LaySampleSettings();
  const fs::path menu = root_ / "menu.bmp", jumped = root_ / "jumped.bmp";
  const std::string input = "wait@3000:CTitleScene: the menu is shown;shot@2:" + menu.string() +
                            ";button@3:NEW;wait@300:Create() scene 25;wait@300:Create() scene 16;shot@2:" + jumped.string();
  const int code = LaunchGameProgram(root_, {"--scene", "6"}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + input},
                                     120, jumped);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(menu));
  EXPECT_TRUE(fs::exists(jumped));
}

// A line that does not come within its limit ends the run at once: exit code 3 and one line naming it.
TEST_F(ScriptedInputProgram, ALineThatDoesNotComeEndsTheRun) {
  LaySampleSettings();
  const int code = LaunchGameProgram(root_, {"--scene", "6"},
                                     {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=wait@5:no such line;click@1:4,4"}, 60);
  EXPECT_EQ(code, 3);
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
