// The logo screen on the software device over the sample's placeholder pictures, driven through the menu
// screens' kit: the timeline's frame counts without input and its single jump, a push in each state, the
// unskippable last wait, the started-before mark, the pieces found below their places during the first
// break-up, the 4:3 panel, and a damaged install (pictures missing) still reaching the title.
#include "game/scene/logo_scene.h"

#include "menu_screen_kit.h"

#include "game/app/app.h"
#include "support/debug_capture.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orvane_test::menus;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

constexpr std::uint32_t kBackdrop = 0x101018, kPanelColour = 0x0c1222;

class LogoScreen : public WidgetScreen {
 protected:
  void SetUp() override { SetUpScreen(1280, 720); }
  void Make() {
    scene = std::make_unique<CLogoScene>();
    scene->SetHosts(&host, &menu);
    scene->Initialize();
  }
  void Frame(bool push = false) {
    host.Input(false, kAway, kAway, push ? std::vector<int>{CApp::kKeyDecide} : std::vector<int>{});
    scene->Update();
  }
  // Frames without input until the state differs from the one at the call; how many frames it stayed.
  int Stay() {
    const int state = scene->GetState();
    int frames = 0;
    while (scene->GetState() == state && frames < 5000) {
      Frame();
      ++frames;
    }
    return frames;
  }
  void RunTo(int state) {
    for (int i = 0; i < 5000 && scene->GetState() != state; ++i) Frame();
    ASSERT_EQ(scene->GetState(), state);
  }

  FakeMenuHost menu;
  std::unique_ptr<CLogoScene> scene;
};

TEST_F(LogoScreen, WithoutInputEachStateLastsItsFramesAndTheTitleComesOnce) {
  Make();
  EXPECT_EQ(menu.GetGlobal(CApp::GI_STARTED_BEFORE), 1);
  Frame();
  ASSERT_EQ(scene->GetState(), CLogoScene::kBackdropWait);
  // Backdrop 60, fade-in 30, hold 300, break-up, fade-in 30, hold 600, break-up, the last wait (its 60 frames
  // after the frame that set it), the jump.
  const std::vector<std::pair<int, int>> expected = {
      {CLogoScene::kBackdropWait, 60}, {CLogoScene::kFirstFadeIn, 30},   {CLogoScene::kFirstHold, 300},
      {CLogoScene::kFirstBreakUp, 0},  {CLogoScene::kSecondFadeIn, 30},  {CLogoScene::kSecondHold, 600},
      {CLogoScene::kSecondBreakUp, 0}, {CLogoScene::kLastWait, 61},      {CLogoScene::kJump, 1}};
  for (const auto& [state, frames] : expected) {
    SCOPED_TRACE(state);
    ASSERT_EQ(scene->GetState(), state);
    if (state == CLogoScene::kFirstBreakUp) {
      const int n = Stay();
      // The last of 30 pieces starts after 14 groups of 2 steps and then falls its 30 steps.
      EXPECT_GE(n, 30 + 14 * 2);
      EXPECT_LE(n, 30 + 15 * 2 + 2);
    } else if (state == CLogoScene::kSecondBreakUp) {
      const int n = Stay();
      // 256 pieces six at a time, one step apart (43 groups), then 20 steps.
      EXPECT_GE(n, 20 + 42);
      EXPECT_LE(n, 20 + 43 + 2);
    } else {
      EXPECT_EQ(Stay(), frames);
    }
  }
  EXPECT_EQ(scene->GetState(), CLogoScene::kDone);
  for (int i = 0; i < 30; ++i) Frame(true);
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 6 1 30"});
}

TEST_F(LogoScreen, APushEndsAFadeOrAHoldAndStartsEveryPieceOfABreakUp) {
  struct Case {
    int state, next;
  };
  // The backdrop's first wait and the last wait are not shortened.
  const Case cases[] = {{CLogoScene::kBackdropWait, CLogoScene::kBackdropWait},
                        {CLogoScene::kFirstFadeIn, CLogoScene::kFirstHold},
                        {CLogoScene::kFirstHold, CLogoScene::kFirstBreakUp},
                        {CLogoScene::kSecondFadeIn, CLogoScene::kSecondHold},
                        {CLogoScene::kSecondHold, CLogoScene::kSecondBreakUp},
                        {CLogoScene::kLastWait, CLogoScene::kLastWait}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    host.log.clear();
    host.changing = false;
    Make();
    RunTo(c.state);
    Frame();
    Frame(true);
    EXPECT_EQ(scene->GetState(), c.next);
    if (c.next == CLogoScene::kFirstHold || c.next == CLogoScene::kSecondHold) {
      EXPECT_EQ(scene->GetAlpha(), 100);
    }
  }
  // A break-up: one push starts every piece, and the pieces then fall their steps together.
  for (const int state : {CLogoScene::kFirstBreakUp, CLogoScene::kSecondBreakUp}) {
    SCOPED_TRACE(state);
    Make();
    RunTo(state);
    Frame();
    Frame(true);
    auto& breakUp = scene->GetBreakUp();
    const int cells = breakUp.GetColumns() * breakUp.GetRows();
    for (int p = 0; p < cells; ++p) ASSERT_TRUE(breakUp.IsActive(p)) << p;
    const int steps = breakUp.GetSteps();
    int frames = 0;
    while (scene->GetState() == state && frames < 200) {
      Frame();
      ++frames;
    }
    EXPECT_LE(frames, steps + 1);
  }
}

TEST_F(LogoScreen, PushedThroughItStillMarksTheStartAndJumpsOnceAfterTheLastSixtyFrames) {
  Make();
  int frames = 0, lastWait = 0;
  while (host.Commands().empty() && frames < 3000) {
    Frame(true);
    ++frames;
    lastWait += scene->GetState() == CLogoScene::kLastWait ? 1 : 0;
  }
  EXPECT_EQ(lastWait, 61);
  EXPECT_LT(frames, 400);
  EXPECT_EQ(menu.GetGlobal(CApp::GI_STARTED_BEFORE), 1);
  host.changing = false;
  for (int i = 0; i < 10; ++i) Frame(true);
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 6 1 30"});
}

TEST_F(LogoScreen, NothingMovesWhileTheScenesChange) {
  Make();
  host.changing = true;
  for (int i = 0; i < 100; ++i) Frame(true);
  EXPECT_EQ(scene->GetState(), CLogoScene::kStart);
}

TEST_F(LogoScreen, TheFirstLogosPiecesAreDrawnBelowTheirPlacesDuringItsBreakUp) {
  Make();
  scene->GetBreakUp().GetRandom().SetSeed(7);
  RunTo(CLogoScene::kFirstHold);
  // The whole logo in its place while held.
  auto held = Drawn([&] { scene->Draw(); });
  EXPECT_NE(At(held, CLogoScene::kFirstX + 8, CLogoScene::kFirstY + 50), kBackdrop);
  EXPECT_EQ(At(held, CLogoScene::kFirstX + 8, CLogoScene::kFirstY + 120), kBackdrop);
  RunTo(CLogoScene::kFirstBreakUp);
  auto& breakUp = scene->GetBreakUp();
  constexpr int kCellW = 16, kCellH = 20;
  int probed = 0;
  for (int frame = 0; frame < 40 && probed < 3; ++frame) {
    Frame();
    const auto screen = Drawn([&] { scene->Draw(); });
    for (int col = 0; col < CLogoScene::kFirstCols; ++col) {
      // A piece of the bottom row well below its place, its place not covered by a piece above it.
      const int cell = 2 * CLogoScene::kFirstCols + col;
      const int v = breakUp.GetCellValue(cell);
      const int placeY = CLogoScene::kFirstY + 2 * kCellH + kCellH / 2;
      bool covered = false;
      for (int row = 0; row < 2; ++row) {
        const int top = CLogoScene::kFirstY + row * kCellH + breakUp.GetCellValue(row * CLogoScene::kFirstCols + col);
        covered = covered || (placeY >= top && placeY < top + kCellH);
      }
      if (v < 2 * kCellH || covered || placeY + v >= 720) continue;
      const int x = CLogoScene::kFirstX + col * kCellW + kCellW / 2;
      EXPECT_EQ(At(screen, x, placeY), kBackdrop) << "piece " << cell << " left its place";
      EXPECT_NE(At(screen, x, placeY + v), kBackdrop) << "piece " << cell << " drawn " << v << " below it";
      ++probed;
    }
  }
  EXPECT_GE(probed, 1);
}

class LogoScreenFourThree : public LogoScreen {
 protected:
  void SetUp() override { SetUpScreen(800, 600); }
};

TEST_F(LogoScreenFourThree, ThePanelFillsTheRowsBelowTheLayout) {
  host.settings[Setting::kAltMessageLayout] = 1;
  Make();
  const auto screen = Drawn([&] { scene->Draw(); });
  // s = 800 / 1280: the panel from row 450.
  EXPECT_EQ(At(screen, 400, 300), kBackdrop);
  EXPECT_EQ(At(screen, 400, 500), kPanelColour);
}

TEST_F(LogoScreen, MissingPicturesDrawNothingAndTheTitleStillComes) {
  Remove("b000_001.bmp");
  Remove("c000_000.bmp");
  orvane_test::DebugCapture capture;
  Make();
  // Each named once, by the picture reader (which says why).
  for (const char* file : {"b000_001.bmp", "c000_000.bmp"})
    EXPECT_EQ(capture.Holding(file), 1) << file << ::testing::PrintToString(capture.Lines());
  for (int i = 0; i < 3000 && host.Commands().empty(); ++i) {
    Frame();
    if (i % 200 == 0) (void)Drawn([&] { scene->Draw(); });
  }
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 6 1 30"});
}

}  // namespace
