// The authors' switch "--scene <id>" and the trial selection in the built program on the sample data, headless on
// the fixed clock with scripted input: "--scene 14" on a first start opens the trial selection at once in the
// 1280 x 720 window (no start-up chooser, no safe display) and item 2 starts a new game at its first step; an id
// the game cannot open, or no number, is logged once and the start goes on to the logo and the title; "--scene 6"
// opens the title at once.
#include "program_harness.h"
#include "support/log_text.h"

#include "game/story/story_slots.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;

#ifdef ORVANE_GAME_PROGRAM

class TrialProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The sample's settings file (its intro timings) under the test's own name.
    std::ifstream sample(fs::path(ORVANE_GAME_PROGRAM).parent_path() / "cfg" / "init.ini", std::ios::binary);
    const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary)
        << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName " + appName_);
    fs::create_directories(root_ / "run");
  }
  std::string Log() const {
    return orvane_test::ReadLogText(LogPath());
  }
  int LinesWith(const std::string& text) const {
    std::istringstream lines(Log());
    int n = 0;
    for (std::string line; std::getline(lines, line);) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(TrialProgram, SceneFourteenOpensTheTrialSelectionAndItemTwoStartsANewGame) {
  const fs::path screen = root_ / "trial.bmp", story = root_ / "story.bmp";
  // A click on item 2; the story's first step file, then a frame.
  const std::string input = "wait@120:CSceneFactory::Create() scene 14;shot@20:" + screen.string() +
                            ";button@30:TRIAL2;wait@300:CSceneFactory::Create() scene 25" +
                            ";wait@600:<<STEP:0>>;shot@10:" + story.string();
  EXPECT_EQ(LaunchGameProgram(root_, {"--scene", "14"}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + input}, 120, story), 0);
  orvane_test::SnapshotPicture picture;
  ASSERT_TRUE(orvane_test::ReadSnapshot(screen, &picture));
  EXPECT_EQ(picture.width, 1280);
  EXPECT_EQ(picture.height, 720);
  // Item 0's thumbnail, a blue sky, under its frame at (50, 170); the dark backdrop beside it.
  for (const auto& [x, sky] : {std::pair{50 + 220, true}, std::pair{50 - 30, false}}) {
    const std::uint32_t rgb = picture.Rgb(x, 170 + 16);
    const int g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
    EXPECT_EQ(b > 120 && g > 80, sky) << std::hex << rgb;
  }
  EXPECT_EQ(LinesWith("the start opens SCENE_TRIAL_SELECTION"), 1);
  EXPECT_EQ(LinesWith("<<STEP:0>>"), 1);
  // The item's index, kept in the settings record's globals.
  GameLibrary::CConfigData saved;
  ASSERT_TRUE(saved.Load(false));
  EXPECT_EQ(saved.GetGlobal(Story::GI_START_STEP), 2);
}

TEST_F(TrialProgram, ARefusedSceneIsLoggedOnceAndTheStartGoesOnAsUsual) {
  for (const char* argument : {"99", "x"}) {
    SCOPED_TRACE(argument);
    StoreRecord();
    fs::remove(LogPath());
    const fs::path title = root_ / "title.bmp";
    fs::remove(title);
    const std::string input = "wait@120:CSceneFactory::Create() scene 5;wait@600:CSceneFactory::Create() scene 6;shot@5:" +
                              title.string();
    EXPECT_EQ(LaunchGameProgram(root_, {"--scene", argument}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + input}, 60, title), 0);
    EXPECT_EQ(LinesWith("--scene"), 1) << Log();
    EXPECT_EQ(LinesWith(std::string("\"") + argument + "\""), 1) << Log();
    EXPECT_EQ(LinesWith("the start opens"), 0);
  }
}

TEST_F(TrialProgram, SceneSixOpensTheTitleAtOnce) {
  StoreRecord();
  const fs::path title = root_ / "title.bmp";
  const std::string input = "wait@30:CSceneFactory::Create() scene 6;shot@5:" + title.string();
  EXPECT_EQ(LaunchGameProgram(root_, {"--scene", "6"}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + input}, 60, title), 0);
  EXPECT_EQ(LinesWith("the start opens SCENE_TITLE"), 1);
}

#endif

}  // namespace
