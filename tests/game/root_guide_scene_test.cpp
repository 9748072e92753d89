// The route guide on the software device over the sample's placeholder pictures, driven through the menu
// screens' kit: the completion figures from a gallery table and a replay list of the test's own (bad lines
// included), the digit rules and the complete mark as pixels, the hover panel's slide, the raised button, the
// selection with its confirmation (yes by the title's start item, no, cancel) and pictures that cannot be
// loaded.
#include "game/scene/root_guide_selection_scene.h"

#include "menu_screen_kit.h"

#include "game/app/app.h"
#include "game/scene/target_select.h"
#include "support/debug_capture.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"
#include "talk/record/script_read_checker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace orvane_test::menus;
using Scene = CRootGuideSelectionScene;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::CGameData;

// The sample list's lines of the guide's own pictures (the confirmation window's come with the widgets').
const std::vector<std::string>& GuidePictureLines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    std::ifstream list(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "placeholder.txt");
    for (std::string line; std::getline(list, line);) {
      if (line.rfind("obj\\n0", 0) == 0 || line.rfind("sc\\sc_00", 0) == 0 || line.rfind("obj\\sc_00", 0) == 0)
        out.push_back(line);
    }
    return out;
  }();
  return lines;
}

VaduZiriZOV4er::Tools::PlaceholderPicture SamplePicture(const std::string& file) {
  VaduZiriZOV4er::Tools::PlaceholderPicture picture;
  for (const std::string& line : GuidePictureLines()) {
    if (line.rfind(file + " ", 0) != 0) continue;
    std::string error;
    EXPECT_TRUE(VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error)) << error;
  }
  return picture;
}

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A gallery of pages 0, 1, 5 and 6 (ids 0-8) and a replay list of categories 0, 5, 6, 7 and 8 with lines that
// must be skipped.
constexpr const char* kGallery =
    "#p,0,a,b,,\n0,0,ev\\p0a.bmp,\n0,1,ev\\p0b.bmp,\n0,2,ev\\p0c.bmp,\n##\n"
    "#p,1,a,b,,\n0,3,ev\\p1a.bmp,\n##\n"
    "#p,5,a,b,,\n0,4,ev\\p5a.bmp,\n0,5,ev\\p5b.bmp,\n##\n"
    "#p,6,a,b,,\n0,6,ev\\p6a.bmp,\n##\n#p,6,a,b,,\n0,7,ev\\p6b.bmp,\n0,8,ev\\p6c.bmp,\n##\n";
constexpr const char* kReplays =
    "0,t,c,1,r0a.txt,,\n0,t,c,2,,r0b.txt,\n0,t,c,3,r0c.txt,r0c2.txt,\n"
    "5,t,c,4,r5a.txt,,\n"
    "6,t,c,5,r6a.txt,,\n7,t,c,6,r7a.txt,,\n8,t,c,7,r8a.txt,,\n"
    "9,t,c,8,r9.txt,,\n-1,t,c,8,rm.txt,,\nx,t,c,8,rx.txt,,\n,t,c,8,empty.txt,,\n";

class GuideScreen : public WidgetScreen {
 protected:
  void SetUp() override {
    SetUpScreen(1280, 720);
    WritePictures(data, GuidePictureLines());
  }
  void WriteTables(bool replays = true) {
    WriteText(data / "cfg" / "cg_view.ini", kGallery);
    if (replays) WriteText(data / "cfg" / "play_view2.ini", kReplays);
  }
  void Make() {
    if (!config) config = std::make_unique<CConfigData>();
    game.m_IntB.assign(10000, 0);
    game.m_IntB[CTargetSelect::kCurrentTargetIndex] = 3;
    scene = std::make_unique<Scene>();
    scene->SetHosts(&host, &menu);
    scene->SetGuideData(config.get(), &targets, &game);
    scene->Initialize();
  }
  void Settle() {
    for (int i = 0; i < 40 && scene->IsBusy(); ++i) scene->UpdatePanel();
    ASSERT_FALSE(scene->IsBusy());
  }
  void Frame(std::vector<int> keys = {}) {
    host.Input(false, host.pointer.x, host.pointer.y, std::move(keys));
    scene->Update();
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  void Point(VaduZiriZOV4er::GameBase::IButton& button) {
    const POINT c = Centre(button.GetIntersectRect());
    host.Input(false, c.x, c.y);
    scene->Update();
  }
  void Click(VaduZiriZOV4er::GameBase::IButton& button) {
    Point(button);
    const POINT c = Centre(button.GetIntersectRect());
    host.Input(true, c.x, c.y, {CApp::kKeyDecide});
    scene->Update();
    Frame();
  }
  // Frames until the confirmation window stands open.
  void WaitOpen() {
    for (int i = 0; i < 40 && scene->GetConfirmationWindow()->m_State != CConfirmationWindow::kOpen; ++i) Frame();
    ASSERT_EQ(scene->GetConfirmationWindow()->m_State, CConfirmationWindow::kOpen);
  }
  // Whether cell col of a cols x 1 sheet is drawn at layout (x, y) (scale 1): nearly all of its opaque pixels.
  bool ShowsCell(const std::vector<std::uint32_t>& screen, const std::string& sheet, int cols, int col, int x, int y) {
    const VaduZiriZOV4er::Tools::PlaceholderPicture picture = SamplePicture(sheet);
    const int cw = picture.width / cols;
    int same = 0, all = 0;
    for (int v = 0; v < picture.height; ++v)
      for (int u = 0; u < cw; ++u) {
        const int sx = x + u, sy = y + v;
        if (sx < 0 || sy < 0 || sx >= windowWidth_ || sy >= windowHeight_) continue;
        const std::uint32_t p = picture.argb[static_cast<std::size_t>(v * picture.width + col * cw + u)];
        if ((p >> 24) != 0xFF) continue;
        ++all;
        same += At(screen, sx, sy) == (p & 0xFFFFFF) ? 1 : 0;
      }
    return all > 0 && same * 100 >= all * 98;
  }
  // The digit drawn at (x, y) from the sheet, or -1 for none.
  int DigitAt(const std::vector<std::uint32_t>& screen, const std::string& sheet, int x, int y) {
    for (int d = 0; d < 10; ++d)
      if (ShowsCell(screen, sheet, 10, d, x, y)) return d;
    return -1;
  }
  std::string Digits(const std::vector<std::uint32_t>& screen, const std::string& sheet, std::vector<int> xs, int y) {
    std::string out;
    for (int x : xs) {
      const int d = DigitAt(screen, sheet, x, y);
      out += d < 0 ? '.' : static_cast<char>('0' + d);
    }
    return out;
  }

  FakeMenuHost menu;
  std::unique_ptr<CConfigData> config;
  CTargetSelect targets;
  CGameData game;
  std::unique_ptr<Scene> scene;
};

TEST(RootGuideFigures, PercentTruncatesClampsAndNeverDividesByZero) {
  struct Case {
    int seen, total, percent;
  };
  const Case cases[] = {{0, 0, 0}, {5, 0, 0}, {0, 7, 0}, {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {9, 3, 100}, {-1, 3, 0},
                        {2147483647, 2147483647, 100}, {1073741823, 2147483647, 49}};
  for (const Case& c : cases)
    EXPECT_EQ(Scene::Percent(c.seen, c.total), c.percent) << c.seen << "/" << c.total;
}

// Whole-game and per-target figures; categories outside 0-8 and lines without a category are skipped (logged),
// 7 and 8 join list 6 only with their packs; targets 5-8 read page and list 5 and, as a second set, page and
// list 6; targets 6 and 7 the same as 5.
TEST_F(GuideScreen, FiguresFromTheGalleryAndTheReplayList) {
  WriteTables();
  config = std::make_unique<CConfigData>();
  for (const char* seen : {"ev\\p0a.bmp", "ev\\p0c.bmp", "ev\\p5a.bmp", "ev\\p5b.bmp", "ev\\p6b.bmp"})
    config->MarkCgViewed(seen);
  for (const char* read : {"r0b.txt", "r0c2.txt", "r5a.txt", "r7a.txt", "r9.txt"})
    config->GetReadChecker().SetAllRead(read);
  struct Packs {
    int bits;
    int sceneTotal, sceneSeen, list6Total, list6Seen;
  };
  for (const Packs& p : {Packs{0, 5, 3, 1, 0}, Packs{8, 6, 4, 2, 1}, Packs{8 | 2, 7, 4, 3, 1}}) {
    SCOPED_TRACE(p.bits);
    menu.globals[Scene::kPackGlobal] = p.bits;
    orvane_test::DebugCapture capture;
    Make();
    int skipped = 0;
    for (const std::string& line : capture.Lines()) skipped += line.find("is not one of 0-8") != std::string::npos;
    EXPECT_EQ(skipped, 3);
    const Scene::CCompInfo& w = scene->GetCompInfo();
    EXPECT_EQ(w.cgTotal, 9);
    EXPECT_EQ(w.cgSeen, 5);
    EXPECT_EQ(w.cgPercent, 55);
    EXPECT_EQ(w.sceneTotal, p.sceneTotal);
    EXPECT_EQ(w.sceneSeen, p.sceneSeen);
    EXPECT_EQ(w.scenePercent, p.sceneSeen * 100 / p.sceneTotal);
    // One line for the whole game, as the log shows it.
    std::ostringstream whole;
    whole << "CRootGuideSelectionScene: figures whole cg 5/9 55% scene " << p.sceneSeen << "/" << p.sceneTotal << " "
          << p.sceneSeen * 100 / p.sceneTotal << "%";
    EXPECT_TRUE(capture.Contains(whole.str())) << whole.str();
    const Scene::CCharCompInfo& t0 = scene->GetCharCompInfo(0);
    EXPECT_EQ(t0.cgTotal, 3);
    EXPECT_EQ(t0.cgSeen, 2);
    EXPECT_EQ(t0.cgPercent, 66);
    EXPECT_EQ(t0.sceneTotal, 3);
    EXPECT_EQ(t0.sceneSeen, 2);
    EXPECT_EQ(scene->GetCharCompInfo(1).cgPercent, 0);
    EXPECT_EQ(scene->GetCharCompInfo(2).cgTotal, 0);  // an empty page: 0, no division
    EXPECT_EQ(scene->GetCharCompInfo(2).cgPercent, 0);
    for (int i = 5; i <= 8; ++i) {
      const Scene::CCharCompInfo& t = scene->GetCharCompInfo(i);
      EXPECT_EQ(t.index, i);
      EXPECT_EQ(t.cgTotal, 2);
      EXPECT_EQ(t.cgPercent, 100);
      EXPECT_EQ(t.sceneTotal, 1);
      EXPECT_EQ(t.scenePercent, 100);
      EXPECT_EQ(t.cgTotal6, 3);
      EXPECT_EQ(t.cgSeen6, 1);
      EXPECT_EQ(t.cgPercent6, 33);
      EXPECT_EQ(t.sceneTotal6, p.list6Total);
      EXPECT_EQ(t.sceneSeen6, p.list6Seen);
    }
  }
}

TEST_F(GuideScreen, WithoutTheReplayListTheSceneFiguresAreZero) {
  WriteTables(false);
  Make();
  EXPECT_EQ(scene->GetCompInfo().sceneTotal, 0);
  EXPECT_EQ(scene->GetCompInfo().scenePercent, 0);
  EXPECT_EQ(scene->GetCompInfo().cgTotal, 9);
}

// The digits as pixels: a percentage's hundreds only when not 0, its tens when hundreds or tens are not 0, the
// ones always (a value past 100 drawn as 100); counts with all their digits; targets 5-7 show a second set;
// the complete mark only when every shown set is at 100.
TEST_F(GuideScreen, DigitRulesSecondSetAndTheCompleteMark) {
  Make();
  Settle();
  const std::string percent = "obj\\n009_000.bmp", seen = "obj\\n009_001.bmp", total = "obj\\n009_002.bmp";
  struct Case {
    int value;
    const char* shown;
  };
  for (const Case& c : {Case{0, "..0"}, Case{7, "..7"}, Case{40, ".40"}, Case{99, ".99"}, Case{100, "100"},
                        Case{250, "100"}}) {
    SCOPED_TRACE(c.value);
    Scene::CCompInfo& w = scene->GetCompInfo();
    w.cgPercent = c.value;
    w.scenePercent = c.value;
    w.cgTotal = c.value;
    w.sceneSeen = c.value;
    const auto screen = Drawn([&] { scene->Draw(); });
    EXPECT_EQ(Digits(screen, percent, {291, 317, 343}, 39), c.shown);
    EXPECT_EQ(Digits(screen, percent, {453, 479, 505}, 39), c.shown);
    char counted[8];
    std::snprintf(counted, sizeof counted, "%03d", c.value % 1000);
    EXPECT_EQ(Digits(screen, total, {354, 365, 376}, 86), counted);
    EXPECT_EQ(Digits(screen, seen, {455, 468, 481}, 83), counted);
  }
  // Target 0's own set on rows 642 / 689 / 686; a two-digit count keeps its last two digits.
  Scene::CCharCompInfo& t0 = scene->GetCharCompInfo(0);
  t0.cgPercent = 100;
  t0.scenePercent = 100;
  t0.sceneTotal = 123;
  t0.cgSeen = 45;
  auto screen = Drawn([&] { scene->Draw(); });
  EXPECT_EQ(Digits(screen, percent, {980, 1006, 1032}, 642), "100");
  EXPECT_EQ(Digits(screen, total, {1206, 1217}, 689), "23");
  EXPECT_EQ(Digits(screen, seen, {991, 1004, 1017}, 686), "045");
  EXPECT_TRUE(ShowsCell(screen, "obj\\n010_000.bmp", 1, 0, 774, 324));
  t0.scenePercent = 99;
  screen = Drawn([&] { scene->Draw(); });
  EXPECT_FALSE(ShowsCell(screen, "obj\\n010_000.bmp", 1, 0, 774, 324));
  // Target 5: its own set on rows 528 / 575 / 572, the second set below; the mark needs both at 100.
  scene->ShowTarget(5);
  Settle();
  ASSERT_EQ(scene->GetShownTarget(), 5);
  Scene::CCharCompInfo& t5 = scene->GetCharCompInfo(5);
  t5.cgPercent = t5.scenePercent = 100;
  t5.cgPercent6 = 100;
  t5.scenePercent6 = 42;
  t5.sceneTotal6 = 12;
  t5.cgTotal = 8;
  screen = Drawn([&] { scene->Draw(); });
  EXPECT_EQ(Digits(screen, percent, {1142, 1168, 1194}, 528), "100");
  EXPECT_EQ(Digits(screen, percent, {1142, 1168, 1194}, 642), ".42");
  EXPECT_EQ(Digits(screen, total, {1206, 1217}, 689), "12");
  EXPECT_EQ(Digits(screen, total, {1043, 1054, 1065}, 575), "008");
  EXPECT_FALSE(ShowsCell(screen, "obj\\n010_000.bmp", 1, 0, 774, 324));
  t5.scenePercent6 = 100;
  screen = Drawn([&] { scene->Draw(); });
  EXPECT_TRUE(ShowsCell(screen, "obj\\n010_000.bmp", 1, 0, 774, 324));
  // Target 8: its back and its title only, no figures, no mark.
  t5 = Scene::CCharCompInfo();
  Scene::CCharCompInfo& t8 = scene->GetCharCompInfo(8);
  t8.cgPercent = t8.scenePercent = t8.cgPercent6 = t8.scenePercent6 = 100;
  scene->ShowTarget(8);
  Settle();
  screen = Drawn([&] { scene->Draw(); });
  EXPECT_TRUE(ShowsCell(screen, "obj\\n011_008.bmp", 1, 0, 0, 408));
  EXPECT_FALSE(ShowsCell(screen, "obj\\n010_000.bmp", 1, 0, 774, 324));
  EXPECT_EQ(Digits(screen, percent, {980, 1006, 1032, 1142, 1168, 1194}, 642), "......");
  EXPECT_EQ(Digits(screen, percent, {980, 1006, 1032, 1142, 1168, 1194}, 528), "......");
  for (int cell = 0; cell < 9; ++cell) {
    EXPECT_FALSE(ShowsCell(screen, "obj\\n007_000.bmp", 9, cell, 1019, 422));
    EXPECT_FALSE(ShowsCell(screen, "obj\\n007_000.bmp", 9, cell, 1019, 536));
  }
  EXPECT_EQ(scene->GetLoadedPictureCount(), 0);
}

// The panel's slide: the first target comes in at once; a second hover while sliding in reverses from where the
// panel stands and then shows the target hovered last; the shown and the queued target hovered again change
// nothing.
TEST_F(GuideScreen, HoverPanelReversesFromWhereItStands) {
  Make();
  struct Step {
    const char* what;
    int hover, frames, shown, queued, phase, slide;  // slide: -1 unchecked, -2 unchanged by the step
  };
  const Step steps[] = {
      {"opening shows target 0 sliding in", -1, 0, 0, -1, Scene::kSlidingIn, 10000},
      {"in after fifteen steps", -1, 15, 0, -1, Scene::kSlidingIn, 0},
      {"then idle", -1, 1, 0, -1, Scene::kIdle, 0},
      {"the shown target again: nothing", 0, 0, 0, -1, Scene::kIdle, 0},
      {"target 6: out first", 6, 0, 0, 6, Scene::kSlidingOut, 0},
      {"out", -1, 15, 0, 6, Scene::kSlidingOut, 10000},
      {"6 comes in", -1, 1, 6, -1, Scene::kSlidingIn, -1},
      {"part of the way in", -1, 5, 6, -1, Scene::kSlidingIn, -1},
      {"a hover while sliding in goes out from where it stands", 2, 0, 6, 2, Scene::kSlidingOut, -2},
      {"the queued target again: nothing", 2, 0, 6, 2, Scene::kSlidingOut, -2},
      {"out fifteen steps later", -1, 15, 6, 2, Scene::kSlidingOut, 10000},
      {"2 comes in", -1, 16, 2, -1, Scene::kIdle, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = scene->GetSlide();
    if (step.hover >= 0) scene->ShowTarget(step.hover);
    for (int i = 0; i < step.frames; ++i) scene->UpdatePanel();
    EXPECT_EQ(scene->GetShownTarget(), step.shown);
    EXPECT_EQ(scene->GetQueuedTarget(), step.queued);
    EXPECT_EQ(scene->GetPhase(), step.phase);
    if (step.slide >= 0) { EXPECT_EQ(scene->GetSlide(), step.slide); }
    if (step.slide == -2) { EXPECT_EQ(scene->GetSlide(), before); }
  }
  EXPECT_EQ(scene->GetLoadedPictureCount(), 1);
  // Part of the way the panel parts stand to the right and the title to the left.
  scene->ShowTarget(3);
  for (int i = 0; i < 16; ++i) scene->UpdatePanel();
  ASSERT_EQ(scene->GetShownTarget(), 3);
  for (int i = 0; i < 8; ++i) scene->UpdatePanel();
  const int dx = scene->GetSlide() * 800 / 10000;
  ASSERT_GT(dx, 2);
  const auto screen = Drawn([&] { scene->Draw(); });
  EXPECT_TRUE(ShowsCell(screen, "obj\\n007_000.bmp", 9, 3, 1019 + dx, 536) ||
              ShowsCell(screen, "obj\\n007_000.bmp", 9, 3, 1019 + dx + 1, 536));
  EXPECT_TRUE(ShowsCell(screen, "obj\\n011_003.bmp", 1, 0, -dx, 408) ||
              ShowsCell(screen, "obj\\n011_003.bmp", 1, 0, -dx - 1, 408));
}

// The pointer entering a button raises it by 10 (the others go back), its hit rectangle stays; hovering shows
// its target in the panel.
TEST_F(GuideScreen, AnEnteredButtonIsRaisedWithItsHitRectangleUnchanged) {
  Make();
  Settle();
  const RECT hit = scene->GetButton(3).GetIntersectRect();
  Point(scene->GetButton(3));
  EXPECT_EQ(scene->GetButton(3).GetPos().y, 163);
  EXPECT_EQ(scene->GetButton(3).GetPos().x, 30 + 70 * 3);
  const RECT after = scene->GetButton(3).GetIntersectRect();
  EXPECT_EQ(after.top, hit.top);
  EXPECT_EQ(after.bottom, hit.bottom);
  EXPECT_EQ(host.sounds, std::vector<IWidgetHost::Sound>{IWidgetHost::kCursorSound});
  Frame();
  EXPECT_EQ(scene->GetQueuedTarget(), 3);
  Point(scene->GetButton(6));
  EXPECT_EQ(scene->GetButton(3).GetPos().y, 173);
  EXPECT_EQ(scene->GetButton(6).GetPos().y, 163);
  EXPECT_EQ(scene->GetButton(6).GetPos().x, 50 + 70 * 6);
  EXPECT_EQ(scene->GetButton(8).GetPos().x, 630);
}

// Selecting target i clears the game's target and keeps i (button 8: none); yes starts the game by the title's
// start item (0: 25, 1: 27, with fade 1 over 60 frames; anything else: nothing); no and cancel go back to
// choosing with every button released.
TEST_F(GuideScreen, SelectionConfirmationAndStart) {
  struct Case {
    int button, start;
    const char* answer;  // "yes", "no", "cancel"
    int kept;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {2, 0, "yes", 2, {"jump 25 1 60"}}, {5, 1, "yes", 5, {"jump 27 1 60"}}, {8, 0, "yes", -1, {"jump 25 1 60"}},
      {4, 7, "yes", 4, {}},               {1, 0, "no", 1, {}},                {7, 0, "cancel", 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + " " + c.answer);
    host = FakeHost();
    menu.globals[Scene::kStartGlobal] = c.start;
    targets.keptTarget = 99;
    Make();
    Settle();
    Click(scene->GetButton(c.button));
    EXPECT_EQ(scene->GetState(), Scene::kConfirming);
    EXPECT_EQ(game.m_IntB[CTargetSelect::kCurrentTargetIndex], -1);
    EXPECT_EQ(targets.keptTarget, c.kept);
    EXPECT_NE(std::find(host.sounds.begin(), host.sounds.end(), IWidgetHost::kDecideSound), host.sounds.end());
    WaitOpen();
    CConfirmationWindow* window = scene->GetConfirmationWindow();
    EXPECT_EQ(window->GetDimAlpha(), Scene::kBackdropAlpha);
    if (std::string(c.answer) == "cancel") {
      Frame({CApp::kKeyCancel});
      EXPECT_EQ(host.sounds.back(), IWidgetHost::kCancelSound);
    } else {
      Click(window->GetButton(std::string(c.answer) == "yes" ? CConfirmationWindow::kYes : CConfirmationWindow::kNo));
    }
    for (int i = 0; i < 40 && host.Commands().empty() && scene->GetState() != Scene::kDone &&
                    (scene->GetState() != Scene::kChoosing || window->m_State != CConfirmationWindow::kClosed);
         ++i)
      Frame();
    EXPECT_EQ(host.Commands(), c.commands);
    if (std::string(c.answer) == "yes") {
      EXPECT_EQ(scene->GetState(), Scene::kDone);
    } else {
      EXPECT_EQ(scene->GetState(), Scene::kChoosing);
      for (int i = 0; i < Scene::kTargetCount; ++i) EXPECT_FALSE(scene->GetButton(i).IsPush()) << i;
    }
    // The kept target is the last choice whatever the answer.
    EXPECT_EQ(targets.keptTarget, c.kept);
  }
}

// No cancel while choosing: the key does nothing.
TEST_F(GuideScreen, CancelWhileChoosingDoesNothing) {
  Make();
  Settle();
  Frame({CApp::kKeyCancel});
  EXPECT_TRUE(host.Commands().empty());
  EXPECT_EQ(scene->GetState(), Scene::kChoosing);
}

// A picture that cannot be loaded draws nothing, with one log line per file (the picture reader's, which says why);
// the buttons still work.
TEST_F(GuideScreen, MissingPicturesDrawNothingAndAreLoggedOnce) {
  Remove("n006_000.bmp");
  Remove("n009_000.bmp");
  fs::remove(data / "sc" / "sc_000_001_000_000_000.bmp");
  orvane_test::DebugCapture capture;
  Make();
  Settle();
  for (const char* file : {"n006_000.bmp", "n009_000.bmp", "sc_000_001_000_000_000.bmp"})
    EXPECT_EQ(capture.Holding(file), 1) << file;
  if (HasFailure())
    for (const std::string& line : capture.Lines()) std::printf("log: %s\n", line.c_str());
  const auto screen = Drawn([&] { scene->Draw(); });
  EXPECT_EQ(Digits(screen, "obj\\n009_000.bmp", {291, 317, 343}, 39), "...");
  Click(scene->GetButton(1));
  EXPECT_EQ(targets.keptTarget, 1);
}

}  // namespace
