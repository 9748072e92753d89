// The shared widgets: the button manager's routing, captions and motions with fake buttons; the confirmation
// window and the menu bar on the software device over the sample data's placeholder pictures, driven through a
// host of the test's own (settings, pointer, keys, posted scene commands, sounds), with pixel checks at
// 1280 x 720 and 800 x 600.
#include "game/widget/button_manager.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/menu_bar.h"
#include "game/widget/widget_host.h"
#include "widget_fixture.h"

#include "../gamebase/gamebase_device.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "tools/placeholder/placeholder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orvane_test::widgets;

namespace GB = VaduZiriZOV4er::GameBase;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

// ---- the button manager with fake buttons --------------------------------------------------------------------

// A button with a hit rectangle of the test's choosing that records what the manager tells it.
class FakeButton : public GB::CButton {
 public:
  explicit FakeButton(RECT r, bool isDisabled = false) : rect(r), disabled(isDisabled) {}
  RECT GetIntersectRect() override { return rect; }
  bool UpdateInput(int x, int y, bool pushed) override {
    got = {x, y, pushed};
    const bool now = !disabled && x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    first = now && !over;
    over = now;
    return false;
  }
  void Update() override { ++updates; }
  bool IsIntersectMouse() override { return over; }
  bool IsIntersectMouseFirst() override { return first; }
  void DrawMatrix(std::uint32_t colour, const Math::Matrix4x4& m) override {
    drawnColour = colour;
    drawnMatrix = m;
    ++draws;
  }
  void Recreate() override { ++recreates; }

  struct Input {
    int x = 0, y = 0;
    bool click = false;
    bool operator==(const Input& o) const { return x == o.x && y == o.y && click == o.click; }
  };
  RECT rect;
  bool disabled;
  Input got;
  bool over = false, first = false;
  int updates = 0, draws = 0, recreates = 0;
  std::uint32_t drawnColour = 0;
  Math::Matrix4x4 drawnMatrix;
};

void PrintTo(const FakeButton::Input& in, std::ostream* out) { *out << "(" << in.x << ", " << in.y << ", " << in.click << ")"; }

// A caption that counts its updates and draws.
class CountingCaption : public GB::CNullMotionTexture {
 public:
  void Update() override {
    ++updates;
    CNullMotionTexture::Update();
  }
  void Draw() override { ++draws; }
  void DrawMatrix(const Math::Matrix4x4*) override { ++draws; }
  int updates = 0, draws = 0;
};

class ButtonManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { manager.SetHost(&host); }
  FakeHost host;
  CButtonManager manager;
};

TEST_F(ButtonManagerTest, RoutesThePointerToTheFirstButtonUnderItInTheActiveStateOnly) {
  struct Case {
    const char* name;
    int state;
    bool firstDisabled;
    int x, y;
    FakeButton::Input first, second, third;
  };
  const FakeButton::Input away{kAway, kAway, false};
  // First (0,0)-(100,100), second (50,50)-(150,150) overlapping it, third (200,0)-(300,100) apart.
  const Case cases[] = {
      {"overlap: only the first added reacts", 2, false, 75, 75, {75, 75, true}, away, away},
      {"a disabled button still blocks the later ones", 2, true, 75, 75, {75, 75, true}, away, away},
      {"outside the first: the second", 2, false, 120, 120, {120, 120, true}, {120, 120, true}, away},
      {"under the last only: every button gets it", 2, false, 250, 50, {250, 50, true}, {250, 50, true}, {250, 50, true}},
      {"hidden routes nothing", 0, false, 75, 75, away, away, away},
      {"appearing routes nothing", 1, false, 120, 120, away, away, away},
      {"disappearing routes nothing", 3, false, 250, 50, away, away, away},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeButton a(RECT{0, 0, 100, 100}, c.firstDisabled), b(RECT{50, 50, 150, 150}), d(RECT{200, 0, 300, 100});
    CButtonManager m;
    m.Add(&a, nullptr);
    m.Add(&b, nullptr);
    m.Add(&d, nullptr);
    m.m_State = c.state;
    m.SetPointer(true, c.x, c.y);
    EXPECT_EQ(a.got, c.first);
    EXPECT_EQ(b.got, c.second);
    EXPECT_EQ(d.got, c.third);
    EXPECT_EQ(m.GetButton(1), &b);
  }
}

TEST_F(ButtonManagerTest, AMotionStateEndsWhenEveryEntryHasEnded) {
  // Without entries both motions end at the first update.
  for (auto [from, to] : {std::pair{1, 2}, std::pair{3, 0}, std::pair{2, 2}, std::pair{0, 0}}) {
    CButtonManager m;
    m.m_State = from;
    m.Update();
    EXPECT_EQ(m.m_State, to) << from;
  }
  // One entry sliding in from 100 pixels left over 4 frames while it fades in over 6: moved and faded by the
  // counters, active once both have ended.
  FakeButton button(RECT{0, 0, 10, 10});
  manager.Add(&button, nullptr);
  CButtonManager::Entry& e = manager.GetEntry(0);
  e.drive.Set(0, 4, 4);
  e.x.Set(-10000, 0, 4);
  e.y.Set(0, 0, 4);
  e.fade.Set(0, 255, 6);
  e.alpha = 128;
  manager.m_State = CButtonManager::kAppearing;
  for (int frame = 1; frame <= 6; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(manager.m_State, CButtonManager::kAppearing);
    manager.Update();
    manager.Draw();
    const int drive = std::min(4, frame * frame / 4);  // the quadratic drive 0 -> 4 over 4 steps
    EXPECT_FLOAT_EQ(button.drawnMatrix(3, 0), -100.0f + 25.0f * static_cast<float>(drive));
    EXPECT_EQ(button.drawnColour >> 24, static_cast<std::uint32_t>(255 * frame / 6 * 128 / 255));
    EXPECT_EQ(button.drawnColour & 0xFFFFFFu, 0xFFFFFFu);
  }
  EXPECT_EQ(manager.m_State, CButtonManager::kActive);
  manager.Draw();
  EXPECT_EQ(button.drawnColour, 0x80FFFFFFu);
  EXPECT_FLOAT_EQ(button.drawnMatrix(3, 0), 0.0f);
  // Hidden draws nothing; the transformed draw takes the caller's colour and matrix.
  const int draws = button.draws;
  manager.m_State = CButtonManager::kHidden;
  manager.Draw();
  EXPECT_EQ(button.draws, draws);
  manager.m_State = CButtonManager::kActive;
  Math::Matrix4x4 shift;
  Math::MatrixTranslation(shift, 7.0f, 0.0f, 0.0f);
  manager.DrawButtonsTransformed(shift, 0x40FFFFFFu);
  EXPECT_EQ(button.drawnColour, 0x40FFFFFFu);
  EXPECT_FLOAT_EQ(button.drawnMatrix(3, 0), 7.0f);
}

TEST_F(ButtonManagerTest, CaptionsFollowThePointerOnceAFrameAndAreDrawnOnlyWithHelpCaptionsOn) {
  FakeButton a(RECT{0, 0, 100, 100}), b(RECT{100, 0, 200, 100}), c(RECT{300, 0, 400, 100});
  CountingCaption shared, own;
  manager.Add(&a, &shared);
  manager.Add(&b, &shared);
  manager.Add(&c, &own);
  manager.m_State = CButtonManager::kActive;
  const auto frame = [&](int x, int y) {
    manager.SetPointer(false, x, y);
    manager.Update();
  };
  frame(50, 50);
  EXPECT_EQ(shared.updates, 1);  // once a frame, though two entries hold it
  EXPECT_EQ(own.updates, 1);
  EXPECT_TRUE(shared.IsVisible());
  frame(150, 50);  // over to the other button of the same caption: still shown
  EXPECT_TRUE(shared.IsVisible());
  EXPECT_FALSE(shared.IsMovingOut());
  frame(350, 50);  // over the third: its caption in, the shared one out
  EXPECT_TRUE(own.IsVisible());
  EXPECT_TRUE(shared.IsMovingOut() || !shared.IsVisible());
  // Leaving every button starts every visible caption out in the same frame.
  shared.Show();
  own.Show();
  frame(kAway, kAway);
  EXPECT_TRUE(shared.IsMovingOut());
  EXPECT_TRUE(own.IsMovingOut());
  EXPECT_EQ(shared.updates, 4);

  // A caption is drawn once per entry holding it, with captions on; with them off the captions still move.
  manager.Draw();
  EXPECT_EQ(shared.draws, 2);
  EXPECT_EQ(own.draws, 1);
  host.settings[Setting::kHelpCaptions] = 0;
  frame(50, 50);
  frame(50, 50);
  EXPECT_TRUE(shared.IsVisible());
  manager.Draw();
  manager.DrawTransformed(Math::Matrix4x4{}, 0xFFFFFFFFu);
  EXPECT_EQ(shared.draws, 2);
  EXPECT_EQ(own.draws, 1);
  // Reset and clear.
  manager.OnResetDevice();
  EXPECT_EQ(a.recreates + b.recreates + c.recreates, 3);
  manager.Clear();
  EXPECT_EQ(manager.GetCount(), 0);
}

// ---- the confirmation window and the menu bar on the device ---------------------------------------------------

// The widget pictures of the sample data's placeholder list, drawn once into a folder of the test program.

// The window driven by its owner's frames: pointer (with a click or not), then the update.
void RunFrame(CConfirmationWindow& window, bool click = false, int x = kAway, int y = kAway) {
  window.SetPointer(click, x, y);
  window.Update();
}

// The centre of button i on the screen.
POINT ButtonCentre(CConfirmationWindow& window, int i) {
  const RECT r = window.GetButton(i).GetIntersectRect();
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

using ConfirmationWindowTest = WidgetScreen;

TEST_F(ConfirmationWindowTest, OpensAndClosesOverTenFramesWithTheBackdropFollowing) {
  CConfirmationWindow window;
  window.SetHost(&host);
  window.Open(5);
  EXPECT_EQ(window.m_State, CConfirmationWindow::kOpening);
  EXPECT_EQ(window.GetDimAlpha(), 0);
  for (int update = 1; update <= 10; ++update) {
    RunFrame(window);
    EXPECT_EQ(window.m_State, CConfirmationWindow::kOpening) << update;
    EXPECT_EQ(window.GetDimAlpha(), 220 * window.GetProgress() / 100) << update;
  }
  EXPECT_EQ(window.GetProgress(), 100);
  RunFrame(window);  // the 11th
  EXPECT_EQ(window.m_State, CConfirmationWindow::kOpen);
  EXPECT_EQ(window.GetDimAlpha(), 220);
  EXPECT_EQ(window.m_Kind, 5);
  // Open again keeps the first kind.
  window.Open(4);
  EXPECT_EQ(window.m_Kind, 5);
  window.Close();
  for (int update = 1; update <= 10; ++update) {
    RunFrame(window);
    EXPECT_EQ(window.m_State, CConfirmationWindow::kClosing) << update;
  }
  RunFrame(window);
  EXPECT_EQ(window.m_State, CConfirmationWindow::kClosed);
  // Closed: its buttons are gone and nothing is drawn.
  EXPECT_FALSE(window.GetButton(0).IsCreate());
  const auto screen = Drawn([&] { window.Draw(); });
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](std::uint32_t p) { return (p & 0xFFFFFFu) == 0x808080u; }));
  // Close while closed does nothing; Close while opening starts the closing motion from its beginning.
  window.Close();
  EXPECT_EQ(window.m_State, CConfirmationWindow::kClosed);
  window.Open(6);
  RunFrame(window);
  window.Open(3);  // while opening: the first kind stays
  RunFrame(window);
  EXPECT_EQ(window.m_Kind, 6);
  window.Close();
  EXPECT_EQ(window.m_State, CConfirmationWindow::kClosing);
  EXPECT_EQ(window.GetProgress(), 100);
  for (int update = 1; update <= 10; ++update) RunFrame(window);
  EXPECT_EQ(window.m_State, CConfirmationWindow::kClosing);
  RunFrame(window);
  EXPECT_EQ(window.m_State, CConfirmationWindow::kClosed);
}

TEST_F(ConfirmationWindowTest, TheFirstPushAnswersAndLaterOnesChangeNothing) {
  CConfirmationWindow window;
  window.SetHost(&host);
  window.Open(4);
  // While opening a click on yes does nothing.
  RunFrame(window);
  const POINT yes = ButtonCentre(window, 0), no = ButtonCentre(window, 1);
  RunFrame(window, true, yes.x, yes.y);
  EXPECT_EQ(window.m_Answer, CConfirmationWindow::kNoAnswer);
  while (window.m_State != CConfirmationWindow::kOpen) RunFrame(window);
  host.sounds.clear();
  RunFrame(window, false, no.x, no.y);
  EXPECT_EQ(host.sounds, std::vector<IWidgetHost::Sound>{IWidgetHost::kCursorSound});
  RunFrame(window, true, yes.x, yes.y);
  EXPECT_EQ(window.m_Answer, CConfirmationWindow::kYes);
  EXPECT_EQ(host.sounds.back(), IWidgetHost::kDecideSound);
  RunFrame(window, true, no.x, no.y);
  RunFrame(window);
  EXPECT_EQ(window.m_Answer, CConfirmationWindow::kYes);
  EXPECT_FALSE(window.GetButton(1).IsPush());
  // The next Open asks again.
  window.Close();
  while (window.m_State != CConfirmationWindow::kClosed) RunFrame(window);
  window.Open(4);
  while (window.m_State != CConfirmationWindow::kOpen) RunFrame(window);
  RunFrame(window, true, no.x, no.y);
  EXPECT_EQ(window.m_Answer, CConfirmationWindow::kNo);
}

TEST_F(ConfirmationWindowTest, WithConfirmationsOffOpenAnswersYesAtOnceAndNothingShows) {
  host.settings[Setting::kConfirm] = 0;
  CConfirmationWindow window;
  window.SetHost(&host);
  window.Open(4);
  EXPECT_EQ(window.m_State, CConfirmationWindow::kOpen);
  EXPECT_EQ(window.m_Answer, CConfirmationWindow::kYes);
  EXPECT_FALSE(window.GetButton(0).IsCreate());  // nothing loaded
  RunFrame(window, true, 400, 300);
  const auto screen = Drawn([&] { window.Draw(); });
  EXPECT_EQ(At(screen, 640, 300), 0x808080u);
  window.Close();
  EXPECT_EQ(window.m_State, CConfirmationWindow::kClosed);
}

// ---- the menu bar ---------------------------------------------------------------------------------------------

class MenuBarTest : public WidgetScreen {
 protected:
  void Load(int mode) {
    window.SetHost(&host);
    bar.SetHost(&host);
    bar.m_pConfirmationWindow = &window;
    if (mode == CMenuBar::kJumpMode) {
      bar.Initialize();
    } else {
      bar.m_Mode = mode;
      bar.Load();
    }
  }
  // One owner frame: the window first, then the bar.
  void RunFrame(bool click = false, int x = kAway, int y = kAway, std::vector<int> keys = {}) {
    host.Input(click, x, y, std::move(keys));
    window.SetPointer(host.click, x, y);
    window.Update();
    bar.Update();
  }
  POINT ItemCentre(int i) {
    const RECT r = bar.GetItem(i).GetIntersectRect();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Choose(int i) {
    const POINT p = ItemCentre(i);
    RunFrame(true, p.x, p.y);
  }

  CConfirmationWindow window;
  CMenuBar bar;
};

TEST_F(MenuBarTest, EachItemInEachModePostsItsCommand) {
  struct Case {
    int item;
    int mode;
    std::vector<std::string> commands;
    int question;  // the kind the window was opened with, -1 none
    int menuCallState;
  };
  const int untouched = 1;
  const Case cases[] = {
      {0, 0, {"jump 8 1 30"}, -1, untouched},  {0, 1, {"call 8 30"}, -1, 5},
      {1, 0, {"jump 7 1 30"}, -1, untouched},  {1, 1, {"call 7 30"}, -1, 5},
      {2, 0, {"jump 9 1 30"}, -1, untouched},  {2, 1, {"call 9 30"}, -1, 5},
      {3, 0, {"jump 11 1 30"}, -1, untouched}, {3, 1, {"call 11 30"}, -1, 5},
      {4, 0, {"jump 12 1 30"}, -1, untouched}, {4, 1, {"call 12 30"}, -1, 5},
      {5, 0, {"jump 13 1 30"}, -1, untouched}, {5, 1, {"call 13 30"}, -1, 5},
      {6, 0, {}, 5, untouched},                {6, 1, {}, 5, 5},
      {7, 0, {}, 4, untouched},                {7, 1, {}, 4, 5},
      // The return item takes the menu-return step (1 becomes 3); in call mode it is disabled.
      {8, 0, {"return"}, -1, 3},               {8, 1, {}, -1, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " mode " << c.mode);
    host.log.clear();
    host.changing = false;
    host.settings[Setting::kMenuCallState] = untouched;
    window.m_State = CConfirmationWindow::kClosed;
    window.m_Answer = CConfirmationWindow::kNoAnswer;
    window.m_Kind = -1;
    Load(c.mode);
    RunFrame();
    Choose(c.item);
    EXPECT_EQ(host.Commands(), c.commands);
    EXPECT_EQ(window.m_State != CConfirmationWindow::kClosed ? window.m_Kind : -1, c.question);
    EXPECT_EQ(host.settings[Setting::kMenuCallState], c.menuCallState);
    EXPECT_EQ(bar.m_Jumped, !c.commands.empty());
    EXPECT_EQ(bar.m_SelectedItem, c.item == 8 && c.mode == 1 ? -1 : c.item);
    bar.Release();
  }
}

TEST_F(MenuBarTest, TitleAndExitGoThroughTheWindowAndJumpOnce) {
  struct Case {
    int item;
    std::string jump;
    bool clearsMark;
  };
  for (const Case& c : {Case{6, "jump 24 1 30", true}, Case{7, "jump 23 1 60", false}}) {
    SCOPED_TRACE(c.item);
    host.log.clear();
    host.changing = false;
    host.settings[Setting::kWindowChangeMark] = 3;
    window.m_State = CConfirmationWindow::kClosed;
    Load(CMenuBar::kJumpMode);
    RunFrame();
    Choose(c.item);
    ASSERT_EQ(window.m_State, CConfirmationWindow::kOpening);
    // Nothing of the bar reacts while the window is up.
    const POINT save = ItemCentre(1);
    for (int i = 0; i < 12; ++i) RunFrame(true, save.x, save.y);
    EXPECT_TRUE(host.Commands().empty());
    ASSERT_EQ(window.m_State, CConfirmationWindow::kOpen);
    const POINT yes = ButtonCentre(window, 0);
    RunFrame(true, yes.x, yes.y);
    for (int i = 0; i < 5; ++i) RunFrame();  // the window stays open on yes while the scene changes
    EXPECT_EQ(host.Commands(), std::vector<std::string>{c.jump});
    EXPECT_TRUE(bar.m_Jumped);
    EXPECT_EQ(host.settings[Setting::kWindowChangeMark], c.clearsMark ? 0 : 3);
    bar.Release();
  }
  // No closes the window and lets the items up again.
  host.log.clear();
  host.changing = false;
  window.m_State = CConfirmationWindow::kClosed;
  Load(CMenuBar::kJumpMode);
  RunFrame();
  Choose(7);
  EXPECT_TRUE(bar.GetItem(7).IsPush());
  while (window.m_State != CConfirmationWindow::kOpen) RunFrame();
  const POINT no = ButtonCentre(window, 1);
  RunFrame(true, no.x, no.y);
  RunFrame();
  EXPECT_EQ(window.m_State, CConfirmationWindow::kClosing);
  EXPECT_FALSE(bar.GetItem(7).IsPush());
  EXPECT_TRUE(host.Commands().empty());
}

TEST_F(MenuBarTest, CallModeMarksTheMenuCallAndACancelledQuestionUnmarksIt) {
  host.settings[Setting::kMenuCallState] = 0;
  Load(CMenuBar::kCallMode);
  EXPECT_TRUE(bar.GetItem(8).IsDisable());
  RunFrame();
  Choose(6);
  EXPECT_EQ(host.settings[Setting::kMenuCallState], 5);
  // Written before the window opened.
  ASSERT_FALSE(host.log.empty());
  EXPECT_EQ(host.log.front(), "set 40=5");
  while (window.m_State != CConfirmationWindow::kOpen) RunFrame();
  host.sounds.clear();
  RunFrame(false, kAway, kAway, {1});
  EXPECT_EQ(host.settings[Setting::kMenuCallState], 3);
  EXPECT_EQ(window.m_State, CConfirmationWindow::kClosing);
  EXPECT_EQ(host.sounds, std::vector<IWidgetHost::Sound>{IWidgetHost::kCancelSound});
  EXPECT_FALSE(bar.GetItem(6).IsPush());
  EXPECT_TRUE(host.Commands().empty());
}

TEST_F(MenuBarTest, ItemsAreDisabledByTheStoryStateAndTheSaveItemStaysSo) {
  struct Case {
    const char* name;
    int story, replay;
    bool talkWanted;
    std::vector<int> disabled;
  };
  const Case cases[] = {
      {"story running", 1, 0, false, {}},
      {"no story scene", 0, 0, false, {0}},
      {"a replay story", 1, 1, false, {0, 2, 3, 4}},
      {"a replay talk wanted", 1, 0, true, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.storyCount = c.story;
    host.replayStoryCount = c.replay;
    host.replayTalkWanted = c.talkWanted;
    Load(CMenuBar::kJumpMode);
    for (int i = 0; i < CMenuBar::kItemCount; ++i) {
      const bool expected = std::find(c.disabled.begin(), c.disabled.end(), i) != c.disabled.end();
      EXPECT_EQ(bar.GetItem(i).IsDisable(), expected) << i;
    }
    bar.Release();
  }
  // Without a story scene the save item stays disabled after an item is chosen.
  host.storyCount = 0;
  host.replayStoryCount = 0;
  host.replayTalkWanted = false;
  host.changing = false;
  Load(CMenuBar::kJumpMode);
  RunFrame();
  Choose(0);
  EXPECT_TRUE(host.Commands().empty());
  Choose(2);
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 9 1 30"});
  EXPECT_TRUE(bar.GetItem(0).IsDisable());
  EXPECT_TRUE(bar.GetItem(2).IsPush());
  bar.SelectItem(3);
  EXPECT_TRUE(bar.GetItem(0).IsDisable());
  EXPECT_FALSE(bar.GetItem(2).IsPush());
}

TEST_F(MenuBarTest, TheDecideKeyChoosesTheItemUnderThePointer) {
  Load(CMenuBar::kJumpMode);
  const POINT p = ItemCentre(5);
  RunFrame(false, p.x, p.y);
  EXPECT_TRUE(host.Commands().empty());
  EXPECT_EQ(host.sounds, std::vector<IWidgetHost::Sound>{IWidgetHost::kCursorSound});
  RunFrame(false, p.x, p.y, {0});
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 13 1 30"});
  // The item reaches the right edge of the screen; a point left of the items chooses nothing.
  EXPECT_EQ(bar.GetItem(5).GetIntersectRect().right, 1280);
  host.log.clear();
  host.changing = false;
  bar.m_InputDisabled = true;
  RunFrame(true, p.x, p.y);
  EXPECT_TRUE(host.Commands().empty());
}

// ---- pixels ---------------------------------------------------------------------------------------------------

class WidgetPixelTest : public WidgetScreen, public ::testing::WithParamInterface<SIZE> {
 protected:
  void SetUp() override { SetUpScreen(GetParam().cx, GetParam().cy); }
  float Scale() const { return static_cast<float>(windowWidth_) / 1280.0f; }
  // The layout point scaled to the screen, moved by (dx, dy) pixels.
  POINT Place(int x, int y, int dx = 0, int dy = 0) const {
    return POINT{static_cast<int>(static_cast<float>(x) * Scale()) + dx, static_cast<int>(static_cast<float>(y) * Scale()) + dy};
  }
  std::uint32_t AtPlace(const std::vector<std::uint32_t>& screen, int x, int y, int dx, int dy) const {
    const POINT p = Place(x, y, dx, dy);
    return At(screen, p.x, p.y);
  }
  static int Channel(std::uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }
  // Near the colour (each channel within the tolerance).
  static bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 6) {
    for (int shift : {0, 8, 16})
      if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    return true;
  }
  std::string Name(const char* what) const { return std::string(what) + "-" + std::to_string(windowWidth_) + "x" + std::to_string(windowHeight_); }

  // The open window of kind 5 drawn over the grey ground.
  std::vector<std::uint32_t> OpenWindow(const char* name) {
    CConfirmationWindow window;
    window.SetHost(&host);
    window.Open(5);
    while (window.m_State != CConfirmationWindow::kOpen) RunFrame(window);
    auto screen = Drawn([&] { window.Draw(); });
    Keep(screen, Name(name));
    return screen;
  }
};

// The ground dimmed by the backdrop of alpha 220: 128 x 35 / 255.
constexpr std::uint32_t kDimmed = 0x111111u;
// The window frame's inside (its colour at alpha 235) over the dimmed ground.
constexpr std::uint32_t kFrameInside = 0x131b2du;

TEST_P(WidgetPixelTest, TheOpenWindowPlacesEachPartAtItsLayoutPoint) {
  const auto screen = OpenWindow("confirmation");
  EXPECT_TRUE(Near(At(screen, 5, 5), kDimmed, 2));
  // The frame's inside just within its top-left corner, the dimmed ground just outside it.
  EXPECT_TRUE(Near(AtPlace(screen, 361, 185, 8, 8), kFrameInside)) << std::hex << AtPlace(screen, 361, 185, 8, 8);
  EXPECT_TRUE(Near(AtPlace(screen, 361, 185, -2, -2), kDimmed, 2));
  // The message cell of kind 5 starts at its point: its ground inside, the frame's inside left of it.
  const std::uint32_t message = AtPlace(screen, 437, 206, 3, 3);
  EXPECT_FALSE(Near(message, AtPlace(screen, 437, 206, -3, 3), 4)) << std::hex << message;
  // The yes and no buttons (light plates under the labels) at theirs, the marks at theirs.
  for (int y : {276, 329}) EXPECT_FALSE(Near(AtPlace(screen, 374, y, 1, 20), kFrameInside, 4)) << y;
  EXPECT_TRUE(Near(AtPlace(screen, 374, 276, -3, 20), kFrameInside));
  for (int x : {384, 401}) EXPECT_FALSE(Near(AtPlace(screen, x, 211, 1, 1), kFrameInside, 4)) << x;
  EXPECT_TRUE(Near(AtPlace(screen, 384, 211, -2, 1), kFrameInside));
  EXPECT_TRUE(Near(AtPlace(screen, 400, 211, 0, 1), kFrameInside));
}

// The YES and NO labels scroll through their lit plates as a ticker: over a whole cycle (the first wait, the
// label leaving to the left, entering from the right, the pause) each button shows its word whole within the
// plate, except in the few frames after it wraps while the word comes in from the right edge (the label enters
// from beyond the plate: 3 pixels a frame over its margin and width, under 15 frames).
TEST_P(WidgetPixelTest, TheLitButtonsShowTheirWordsWholeThroughTheirScrollCycle) {
  CConfirmationWindow window;
  window.SetHost(&host);
  window.Open(5);
  while (window.m_State != CConfirmationWindow::kOpen) RunFrame(window);
  const float s = Scale();
  const int left = static_cast<int>((374.0f + 2.0f) * s) + 1, right = static_cast<int>((374.0f + 598.0f) * s) - 1;
  const int wordWidth = static_cast<int>(34.0f * s);  // "YES" and "NO" are at most 3 glyphs at twice the font
  constexpr int kStep = 5, kCycle = 520, kEntering = 15;
  int blank[2] = {0, 0}, longestBlank[2] = {0, 0}, shown[2] = {0, 0};
  for (int frame = 0; frame < kCycle; frame += kStep) {
    const auto screen = Drawn([&] { window.Draw(); });
    for (int b = 0; b < 2; ++b) {
      const int top = static_cast<int>((276.0f + 53.0f * static_cast<float>(b)) * s);
      // The columns holding the label's ink (light grey, brighter than the plate, face and rims) grouped
      // into words; a word clear of both ends of the plate and as wide as the label stands whole.
      std::vector<bool> ink(static_cast<std::size_t>(right - left), false);
      for (int x = left; x < right; ++x)
        for (int y = top + static_cast<int>(8.0f * s); y < top + static_cast<int>(32.0f * s); ++y) {
          const std::uint32_t p = At(screen, x, y);
          if (Channel(p, 0) > 0xB0 && Channel(p, 8) > 0xB0 && Channel(p, 16) > 0xB0) ink[static_cast<std::size_t>(x - left)] = true;
        }
      bool whole = false;
      for (int x = 0; x < right - left;) {
        if (!ink[static_cast<std::size_t>(x)]) {
          ++x;
          continue;
        }
        int end = x, gap = 0;
        for (int k = x; k < right - left && gap <= 8; ++k) {
          if (ink[static_cast<std::size_t>(k)]) end = k, gap = 0;
          else ++gap;
        }
        if (x > 0 && end < right - left - 1 && end - x + 1 >= (b == 0 ? wordWidth : wordWidth * 2 / 3) - 2) whole = true;
        x = end + 1;
      }
      if (whole) {
        ++shown[b];
        blank[b] = 0;
      } else {
        blank[b] += kStep;
        longestBlank[b] = std::max(longestBlank[b], blank[b]);
      }
    }
    for (int i = 0; i < kStep; ++i) RunFrame(window);
  }
  for (int b = 0; b < 2; ++b) {
    EXPECT_LE(longestBlank[b], kEntering) << (b == 0 ? "YES" : "NO");
    EXPECT_GE(shown[b], kCycle / kStep - 2 * ((kEntering + kStep - 1) / kStep)) << (b == 0 ? "YES" : "NO");
  }
}

TEST_P(WidgetPixelTest, TheOpeningWindowUnrollsDownwardsFromItsTopEdge) {
  CConfirmationWindow window;
  window.SetHost(&host);
  window.Open(5);
  for (int i = 0; i < 8; ++i) RunFrame(window);
  const int p = window.GetProgress();
  ASSERT_GT(p, 20);
  ASSERT_LT(p, 80);
  const auto screen = Drawn([&] { window.Draw(); });
  Keep(screen, Name("confirmation-opening"));
  const int dim = 128 * (255 - 220 * p / 100) / 255;
  const std::uint32_t ground = static_cast<std::uint32_t>(dim) * 0x010101u;
  EXPECT_TRUE(Near(At(screen, 5, 5), ground, 2)) << std::hex << At(screen, 5, 5);
  const int bottom = 185 + 260 * p / 100;  // the frame's lower edge in layout units (it is 260 high)
  EXPECT_FALSE(Near(AtPlace(screen, 361, 185, 8, 8), ground, 4));
  EXPECT_FALSE(Near(AtPlace(screen, 361, bottom, 8, -4), ground, 4));
  EXPECT_TRUE(Near(AtPlace(screen, 361, bottom, 8, 4), ground, 2));
  EXPECT_TRUE(Near(AtPlace(screen, 361, 185, 8, -3), ground, 2));
}

TEST_P(WidgetPixelTest, AWindowWithoutItsFrameStillDrawsTheRestAndLogsTheFileOnce) {
  Remove("a003_000.bmp");
  const auto screen = OpenWindow("confirmation-no-frame");
  EXPECT_TRUE(Near(AtPlace(screen, 361, 185, 8, 8), kDimmed, 2));  // no frame
  EXPECT_FALSE(Near(AtPlace(screen, 437, 206, 3, 3), kDimmed, 4));  // the message
  EXPECT_FALSE(Near(AtPlace(screen, 374, 276, 1, 20), kDimmed, 4));  // the yes button
  // Named once in all, by the picture reader (the window adds no line of its own about it).
  EXPECT_EQ(log.Holding("a003_000.bmp"), 1) << ::testing::PrintToString(log.Lines());
}

TEST_P(WidgetPixelTest, TheMenuBarShowsTheCaptionOfTheItemUnderThePointer) {
  for (bool withBar : {true, false}) {
    SCOPED_TRACE(withBar);
    if (!withBar) Remove("e001_002.bmp");
    CConfirmationWindow window;
    CMenuBar bar;
    window.SetHost(&host);
    bar.SetHost(&host);
    bar.m_pConfirmationWindow = &window;
    bar.Initialize();
    const RECT r = bar.GetItem(2).GetIntersectRect();
    host.Input(false, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    for (int i = 0; i < CMenuBar::kCaptionFrames + 2; ++i) bar.Update();
    EXPECT_TRUE(bar.GetCaption(2).IsVisible());
    const auto screen = Drawn([&] { bar.Draw(); });
    Keep(screen, Name(withBar ? "menu-bar" : "menu-bar-no-bar"));
    // Each item's sheet at its point, the ground left of the bar (outside the shown caption, whose picture is
    // clear down to the top of its item, 48 below its point, and shows 60 rows from there).
    const POINT c = bar.GetCaption(2).GetPos();
    const int faceTop = c.y + Place(0, 48, 0, 0).y, faceBottom = c.y + Place(0, 108, 0, 0).y;
    for (int i = 0; i < CMenuBar::kItemCount; ++i) {
      const int y = i == 8 ? 646 : 70 * i + 56;
      EXPECT_FALSE(Near(AtPlace(screen, 1163, y, 20, 20), 0x808080u, 4)) << i;
      const POINT left = Place(1163, y, -15, 20);
      const bool underCaption = left.x >= c.x && left.y >= faceTop && left.y < faceBottom;
      if (!underCaption) {
        EXPECT_TRUE(Near(At(screen, left.x, left.y), 0x808080u, 2)) << i;
      }
    }
    // The pictures keep their layout proportions: item 3 ends at (1163 + 110) x s.
    const std::uint32_t item = AtPlace(screen, 1163, 266, 20, 20);
    EXPECT_TRUE(Near(AtPlace(screen, 1273, 266, -3, 20), item, 4));
    EXPECT_FALSE(Near(AtPlace(screen, 1273, 266, 2, 20), item, 4));
    // The caption of item 2 beside item 2 (from y 196, placed at 148), nothing of it beside item 1 above; the
    // other captions not shown.
    EXPECT_FALSE(Near(AtPlace(screen, 1024, 196, 3, 3), 0x808080u, 4));
    EXPECT_TRUE(Near(AtPlace(screen, 1024, 196, -3, 3), 0x808080u, 4));
    EXPECT_TRUE(Near(AtPlace(screen, 1024, 148, 3, 3), 0x808080u, 4));
    EXPECT_TRUE(Near(AtPlace(screen, 1024, 126, 3, 3), 0x808080u, 4));
    bar.Release();
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, WidgetPixelTest, ::testing::Values(SIZE{1280, 720}, SIZE{800, 600}),
                         [](const auto& info) { return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy); });

}  // namespace
