// The title screen on the software device over the sample's placeholder pictures, driven through the menu
// screens' kit: the intro's states at their frames with tiny timings and its sounds, the skip, the buttons'
// scene commands and settings over globals 2 and 50 and the content packs, the return from a called screen,
// the exit question, the survey link, the pack layout, the bonus message, the music in the submenus, and
// pixel probes at 1280 x 720 and 800 x 600.
#include "game/scene/title_scene.h"

#include "menu_screen_kit.h"

#include "game/app/app.h"
#include "game/story/story_slots.h"
#include "platform/testing.h"
#include "support/debug_capture.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orvane_test::menus;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

constexpr std::uint32_t kMainColour = 0x4060a0, kSubColour = 0x8050a0, kPanelColour = 0x0c1222;

class TitleScreen : public WidgetScreen {
 protected:
  void SetUp() override { SetUpScreen(1280, 720); }
  // Timings of a few frames each.
  void TinyTimings() {
    menu.start = {{"FirstWait", 2},  {"BlackFadeIN_Value", 255}, {"BlackFadeIN", 3}, {"WhiteFadeIN", 6},
                  {"WhiteFadeIN2", 2}, {"FlashFrame", 2},        {"FlashFadeOut", 3}, {"LogoScale", 3},
                  {"SecondWait", 2}, {"MenuFadeIn", 4}};
  }
  void Make() {
    scene = std::make_unique<CTitleScene>();
    scene->SetHosts(&host, &menu);
    scene->Initialize();
  }
  // The title straight in its menu, as after a window change made by the configuration screen.
  void MakeAtMenu() {
    host.settings[Setting::kWindowChangeMark] = 3;
    Make();
    Frame();
    ASSERT_EQ(scene->GetState(), CTitleScene::kMenu);
  }
  void Frame(std::vector<int> keys = {}) {
    host.Input(false, host.pointer.x, host.pointer.y, std::move(keys));
    scene->Update();
  }
  // A click on the button: pushed in one frame, released in the next.
  void Click(VaduZiriZOV4er::GameBase::IButton& button) {
    const RECT r = button.GetIntersectRect();
    host.Input(true, (r.left + r.right) / 2, (r.top + r.bottom) / 2, {CApp::kKeyDecide});
    scene->Update();
    Frame();
  }
  void Packs(int bits) { menu.globals[Story::GI_CONTENT_PACKS] = bits; }
  void PackPictures() {
    WritePictures(data, {"sys_4\\obj\\z000_000.bmp sheet cols=1 rows=5 cw=110 ch=36 colour=a06040 labels=SYS4",
                         "sys_4\\obj\\z000_001.bmp sheet cols=1 rows=1 cw=130 ch=28 colour=202838 labels=SYS4",
                         "sys_2\\obj\\z001_000.bmp sheet cols=1 rows=5 cw=110 ch=36 colour=40a060 labels=SYS2",
                         "sys_2\\obj\\z001_001.bmp sheet cols=1 rows=1 cw=130 ch=28 colour=202838 labels=SYS2"});
  }

  FakeMenuHost menu;
  std::unique_ptr<CTitleScene> scene;
};

TEST_F(TitleScreen, TheIntroReachesTheMenuAtItsFramesWithTheTitleSoundAndTheLoopingMusic) {
  TinyTimings();
  Make();
  // Load: the music loaded at 500 x its factor, marked heard and stopped; the title sound at 1000 x its factor.
  EXPECT_EQ(menu.sounds.Count("bgm\\bgm11.ogg", "volume"), 1);
  EXPECT_EQ(menu.sounds.lines.at(1), "bgm\\bgm11.ogg volume 250");
  EXPECT_EQ(menu.sounds.Count("bgm\\bgm11.ogg", "stop"), 1);
  EXPECT_EQ(menu.heard, std::vector<std::string>{"bgm\\bgm11.ogg"});
  menu.sounds.lines.clear();
  std::vector<int> states;
  int chimeFrame = 0, musicFrame = 0;
  for (int frame = 1; frame <= 26; ++frame) {
    Frame();
    states.push_back(scene->GetState());
    if (chimeFrame == 0 && menu.sounds.Count("se\\se_482.ogg", "once") != 0) chimeFrame = frame;
    if (musicFrame == 0 && menu.sounds.Count("bgm\\bgm11.ogg", "loop") != 0) musicFrame = frame;
  }
  const std::vector<int> expected = {1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 8, 8, 10, 10};
  EXPECT_EQ(states, expected);
  // The chime a third of the way through the white layer's six frames; the music as the flash fades out.
  EXPECT_EQ(chimeFrame, 8);
  EXPECT_EQ(menu.sounds.Count("se\\se_482.ogg", "once"), 1);
  EXPECT_EQ(musicFrame, 16);
  EXPECT_EQ(menu.sounds.Count("bgm\\bgm11.ogg", "loop"), 1);
  EXPECT_FALSE(scene->IsFlashOn());
  EXPECT_EQ(scene->GetLogoScale(), 10000);
}

TEST_F(TitleScreen, DecideDuringTheIntroShowsTheFullMenuWithTheMusicPlaying) {
  TinyTimings();
  Make();
  Frame();
  Frame({CApp::kKeyDecide});
  EXPECT_EQ(scene->GetState(), CTitleScene::kMenu);
  EXPECT_EQ(scene->GetLogoScale(), 10000);
  EXPECT_FALSE(scene->IsFlashOn());
  EXPECT_EQ(menu.sounds.Count("bgm\\bgm11.ogg", "loop"), 1);
  // Drawn: background opaque, the new-game button in its normal look.
  const auto screen = Drawn([&] { scene->Draw(); });
  const RECT r = scene->GetMainButton(0).GetIntersectRect();
  EXPECT_EQ(At(screen, r.left + 2, r.top + 2), LookShade(kMainColour, 0));
}

// One row: the content packs and globals, the clicks (main button, then a sub or pack button), and what the
// title leaves: the scene commands, a global and the menu-call state.
struct ButtonCase {
  const char* name;
  int packs, day2, cleared;
  int main;         // main button, or -1 for none
  int sub;          // sub button after it, -1 none
  int pack;         // pack button (0 sys_4, 1 sys_2), -1 none
  std::vector<std::string> commands;
  int global = 0, globalValue = 0;  // a global the title wrote (0: none checked)
  int callState = -1;               // settings 40 afterwards (-1: not checked)
};

TEST_F(TitleScreen, EachButtonQueuesItsSceneCommand) {
  const ButtonCase cases[] = {
      {"new game at once", 0, 0, 0, 0, -1, -1, {"jump 25 1 60"}},
      {"from the beginning", 0, 1, 0, 0, 0, -1, {"jump 25 1 60"}},
      {"from day 2", 0, 1, 0, 0, 1, -1, {"jump 27 1 60"}},
      {"cleared: guide, beginning", 4, 1, 1, 0, 0, -1, {"jump 22 1 60"}, Story::GI_ROUTE_GUIDE_START, 0},
      {"cleared: guide, day 2", 4, 1, 1, 0, 1, -1, {"jump 22 1 60"}, Story::GI_ROUTE_GUIDE_START, 1},
      {"cleared without sys_3", 0, 1, 1, 0, 1, -1, {"jump 27 1 60"}},
      {"load", 0, 0, 0, 1, -1, -1, {"call 7 60"}, 0, 0, 1},
      {"configuration", 0, 0, 0, 3, -1, -1, {"call 13 30"}, 0, 0, 1},
      {"event pictures", 0, 0, 0, 2, 2, -1, {"call 9 30"}, 0, 0, 2},
      {"replays", 0, 0, 0, 2, 3, -1, {"call 11 30"}, 0, 0, 2},
      {"music", 0, 0, 0, 2, 4, -1, {"call 12 30"}, 0, 0, 2},
      {"pack sys_4", 8, 0, 0, -1, -1, 0, {"jump 30 1 60"}, Story::GI_START_STEP, 40000},
      {"pack sys_2", 2 | 8, 0, 0, -1, -1, 1, {"jump 30 1 60"}, Story::GI_START_STEP, 40100},
  };
  PackPictures();
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.log.clear();
    host.changing = false;
    host.settings[Setting::kMenuCallState] = 0;
    menu.globals.clear();
    menu.inputLocks.clear();
    Packs(c.packs);
    menu.globals[Story::GI_DAY2_REACHED] = c.day2;
    menu.globals[Story::GI_CLEARED] = c.cleared;
    menu.globals[Story::GI_BONUS_SEEN] = 1;
    MakeAtMenu();
    if (c.main >= 0) Click(scene->GetMainButton(c.main));
    if (c.sub >= 0) {
      ASSERT_TRUE(host.Commands().empty());
      ASSERT_EQ(scene->GetState(), c.sub < 2 ? CTitleScene::kNewGameMenu : CTitleScene::kExtraMenu);
      Click(scene->GetSubButton(c.sub));
    }
    if (c.pack >= 0) Click(scene->GetPackButton(c.pack));
    EXPECT_EQ(host.Commands(), c.commands);
    if (c.global != 0) { EXPECT_EQ(menu.GetGlobal(c.global), c.globalValue); }
    if (c.callState >= 0) { EXPECT_EQ(host.settings[Setting::kMenuCallState], c.callState); }
    // The new-game items lock the input for 10 ms.
    EXPECT_EQ(menu.inputLocks.size(), c.sub == 0 || c.sub == 1 ? 1u : 0u);
  }
}

TEST_F(TitleScreen, BackFromACalledScreenReleasesItsButtonsAndTheSubmenuStays) {
  MakeAtMenu();
  Click(scene->GetMainButton(CTitleScene::kLoad));
  ASSERT_TRUE(scene->GetMainButton(CTitleScene::kLoad).IsPush());
  host.changing = false;
  host.settings[Setting::kMenuCallState] = 3;
  Frame();
  EXPECT_FALSE(scene->GetMainButton(CTitleScene::kLoad).IsPush());
  EXPECT_EQ(host.settings[Setting::kMenuCallState], 0);
  // From the extra submenu: its items released, the submenu open.
  Click(scene->GetMainButton(CTitleScene::kExtra));
  Click(scene->GetSubButton(3));
  ASSERT_TRUE(scene->GetSubButton(3).IsPush());
  host.changing = false;
  host.settings[Setting::kMenuCallState] = 4;
  Frame();
  EXPECT_FALSE(scene->GetSubButton(3).IsPush());
  EXPECT_EQ(scene->GetState(), CTitleScene::kExtraMenu);
  EXPECT_EQ(host.settings[Setting::kMenuCallState], 0);
  // Cancel leaves the submenu and releases every main button.
  Frame({CApp::kKeyCancel});
  EXPECT_EQ(scene->GetState(), CTitleScene::kMenu);
  EXPECT_EQ(scene->GetMarkerIndex(), -1);
  EXPECT_FALSE(scene->GetMainButton(CTitleScene::kExtra).IsPush());
  EXPECT_FALSE(scene->GetMainButton(CTitleScene::kNewGame).IsDisable());
}

TEST_F(TitleScreen, TheExitQuestion) {
  // Confirmations off: the exit jump the next frame.
  host.settings[Setting::kConfirm] = 0;
  MakeAtMenu();
  Click(scene->GetMainButton(CTitleScene::kExit));
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 23 1 60"});
  // On: cancel closes the question and releases the exit button; no jump.
  host.settings[Setting::kConfirm] = 1;
  host.log.clear();
  host.changing = false;
  MakeAtMenu();
  Click(scene->GetMainButton(CTitleScene::kExit));
  for (int i = 0; i < 12; ++i) Frame();
  ASSERT_EQ(scene->GetConfirmation()->m_State, CConfirmationWindow::kOpen);
  Frame({CApp::kKeyCancel});
  EXPECT_FALSE(scene->GetMainButton(CTitleScene::kExit).IsPush());
  EXPECT_TRUE(host.Commands().empty());
}

TEST_F(TitleScreen, TheSurveyButtonOpensTheShortcutsAddress) {
  std::vector<std::vector<std::string>> opened;
  platform::testing::SetOpenerHook([&](const std::vector<std::string>& argv) { opened.push_back(argv); });
  std::ofstream(data / fs::path(u8"webアンケート.url"), std::ios::binary)
      << "[InternetShortcut]\r\nURL=https://example.org/survey?a=1&b=2\r\n";
  MakeAtMenu();
  Click(scene->GetMainButton(CTitleScene::kSurvey));
  std::ofstream(data / fs::path(u8"webアンケート.url"), std::ios::binary) << "[InternetShortcut]\r\nURL=file:///etc/passwd\r\n";
  orvane_test::DebugCapture capture;
  for (int i = 0; i < 40; ++i) Frame();  // the button releases itself
  Click(scene->GetMainButton(CTitleScene::kSurvey));
  platform::testing::SetOpenerHook(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", "https://example.org/survey?a=1&b=2"}));
  // The refused address: nothing started, the failure logged, the title stays.
  EXPECT_EQ(scene->GetState(), CTitleScene::kMenu);
  EXPECT_TRUE(host.Commands().empty());
  int lines = 0;
  for (const std::string& line : capture.Lines()) lines += line.find("CTitleScene") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1);
}

TEST_F(TitleScreen, PackButtonsMoveTheExtraItemsUp) {
  PackPictures();
  struct Row {
    int packs;
    int sys4Y, sys2Y, extraShift;
  };
  for (const Row& row : {Row{8 | 2, 619, 667, 78}, Row{8, 667, -1, 39}, Row{2, -1, 667, 39}, Row{0, -1, -1, 0}}) {
    SCOPED_TRACE(row.packs);
    Packs(row.packs);
    MakeAtMenu();
    EXPECT_EQ(scene->HasPack(0), row.sys4Y >= 0);
    EXPECT_EQ(scene->HasPack(1), row.sys2Y >= 0);
    if (row.sys4Y >= 0) { EXPECT_EQ(scene->GetPackButton(0).GetPos().y, row.sys4Y); }
    if (row.sys2Y >= 0) { EXPECT_EQ(scene->GetPackButton(1).GetPos().y, row.sys2Y); }
    EXPECT_EQ(scene->GetSubButton(0).GetPos().y, 476);
    EXPECT_EQ(scene->GetSubButton(2).GetPos().y, 555 - row.extraShift);
    EXPECT_EQ(scene->GetSubButton(4).GetPos().y, 635 - row.extraShift);
  }
}

TEST_F(TitleScreen, TheBonusShowsOnceAndOnlyItsWaitsAnswerDecide) {
  Packs(4);
  menu.globals[Story::GI_CLEARED] = 1;
  Make();
  ASSERT_EQ(scene->GetState(), 100);
  EXPECT_EQ(menu.sounds.Count("se\\se_896.ogg", "load"), 1);
  Frame();
  // In the first frame of each state a decide push; the states it moved on, else plain frames until it moves.
  std::vector<int> decided;
  for (int frame = 0; frame < 800 && scene->GetState() > 100;) {
    const int state = scene->GetState();
    Frame({CApp::kKeyDecide});
    ++frame;
    if (scene->GetState() != state) {
      decided.push_back(state);
      continue;
    }
    for (; frame < 800 && scene->GetState() == state; ++frame) Frame();
  }
  EXPECT_EQ(decided, (std::vector<int>{103, 105, 107}));
  EXPECT_EQ(scene->GetState(), 0);
  EXPECT_EQ(menu.GetGlobal(Story::GI_BONUS_SEEN), 1);
  EXPECT_EQ(menu.sounds.Count("se\\se_654.ogg", "fadein500"), 1);
  EXPECT_EQ(menu.sounds.Count("se\\se_654.ogg", "fadeout1000"), 1);
  // Seen once: the next title starts with the intro; without sys_3 it never shows.
  Make();
  EXPECT_EQ(scene->GetState(), 0);
  menu.globals[Story::GI_BONUS_SEEN] = 0;
  Packs(0);
  Make();
  EXPECT_EQ(scene->GetState(), 0);
}

TEST_F(TitleScreen, StoppedMusicRestartsInASubmenuOnly) {
  MakeAtMenu();
  menu.Music().Stop();
  const int before = menu.sounds.Count("bgm\\bgm11.ogg", "loop");
  Frame();
  EXPECT_EQ(menu.sounds.Count("bgm\\bgm11.ogg", "loop"), before);
  Click(scene->GetMainButton(CTitleScene::kExtra));
  EXPECT_EQ(menu.sounds.Count("bgm\\bgm11.ogg", "loop"), before + 1);
  EXPECT_TRUE(menu.Music().IsPlay());
}

TEST_F(TitleScreen, MissingPicturesAndSoundsAreLoggedOnceEachAndTheMenuWorks) {
  Remove("d000_000.bmp");
  Remove("d000_006.bmp");
  menu.missingSounds["se\\se_482.ogg"] = true;
  orvane_test::DebugCapture capture;
  MakeAtMenu();
  // Each file named once: the pictures by the picture reader (which says why), the sound by the scene.
  for (const char* file : {"d000_000.bmp", "d000_006.bmp", "se\\se_482.ogg"})
    EXPECT_EQ(capture.Holding(file), 1) << file << ::testing::PrintToString(capture.Lines());
  Click(scene->GetMainButton(CTitleScene::kLoad));
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"call 7 60"});
  Drawn([&] { scene->Draw(); });
}

// Probes at two window sizes: the buttons at trunc(layout x s) with hit rectangles of the scaled cells, the
// looks told apart by their shades, and on 4:3 the panel below layout row 720.
class TitleScreenSizes : public TitleScreen, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override { SetUpScreen(GetParam().first, GetParam().second); }
};

TEST_P(TitleScreenSizes, ButtonsPanelAndLooksAtTheirScaledPlaces) {
  const int width = GetParam().first, height = GetParam().second;
  const bool fourThree = width * 3 == height * 4;
  host.settings[Setting::kAltMessageLayout] = fourThree ? 1 : 0;
  menu.globals[Story::GI_DAY2_REACHED] = 1;
  MakeAtMenu();
  for (int i = 0; i < CTitleScene::kMainCount; ++i) {
    const RECT expected = LayoutRect(CTitleScene::kMainX, CTitleScene::kMainY[i], 96, i == 5 ? 32 : 36, width);
    EXPECT_EQ(scene->GetMainButton(i).GetIntersectRect(), expected) << i;
  }
  auto screen = Drawn([&] { scene->Draw(); });
  const RECT load = scene->GetMainButton(CTitleScene::kLoad).GetIntersectRect();
  EXPECT_EQ(At(screen, load.left + 3, load.top + 3), LookShade(kMainColour, 0));
  if (fourThree) {
    const int panelTop = LayoutPixels(720, static_cast<float>(width) / 1280.0f);
    EXPECT_EQ(At(screen, 5, panelTop + 3), kPanelColour);
    EXPECT_NE(At(screen, 5, panelTop - 3), kPanelColour);
  }
  // The new-game submenu: its first item in the normal look, the load button disabled.
  Click(scene->GetMainButton(CTitleScene::kNewGame));
  screen = Drawn([&] { scene->Draw(); });
  const RECT start = scene->GetSubButton(0).GetIntersectRect();
  EXPECT_EQ(At(screen, start.left + 3, start.top + 3), LookShade(kSubColour, 0));
  EXPECT_EQ(At(screen, load.left + 3, load.top + 3), LookShade(kMainColour, 4));
  const RECT newGame = scene->GetMainButton(CTitleScene::kNewGame).GetIntersectRect();
  const std::uint32_t pushed = At(screen, newGame.left + 3, newGame.top + 3);
  EXPECT_TRUE(pushed == LookShade(kMainColour, 2) || pushed == LookShade(kMainColour, 3));
  Keep(screen, "title-" + std::to_string(width));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TitleScreenSizes,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(800, 600)));

}  // namespace
