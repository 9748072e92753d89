// The start-up window chooser on the software device (800 x 600) over the sample's placeholder pictures, driven
// through the menu screens' kit: OK disabled until a size is clicked, a size applied and the window change
// (the chooser reloaded keeping its state) with the question kept, declined or cancelled, the check button's
// setting, confirmations off, the preview's miniature against faked desktops with its red tint, and missing
// pictures.
#include "game/scene/start_up_scene.h"

#include "menu_screen_kit.h"

#include "game/app/app.h"
#include "platform/testing.h"
#include "support/debug_capture.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace orvane_test::menus;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::IButton;

constexpr std::uint32_t kOkColour = 0x40a060, kSizeColour = 0x3c6ca0, kWindowColour = 0x409060;

class RecordingMenuHost : public FakeMenuHost {
 public:
  void RequestWindowType(int type) override { requested.push_back(type); }
  std::vector<int> requested;
};

class StartUpScreen : public WidgetScreen {
 protected:
  void SetUp() override {
    SetUpScreen(800, 600);
    host.settings[Setting::kScreenMode] = 0;
  }
  void TearDown() override {
    platform::testing::SetDesktopSize(0, 0);
    WidgetScreen::TearDown();
  }
  void Make() {
    scene = std::make_unique<CStartUpScene>();
    scene->SetHosts(&host, &menu);
    scene->Initialize();
  }
  void Frame(std::vector<int> keys = {}) {
    host.Input(false, host.pointer.x, host.pointer.y, std::move(keys));
    scene->Update();
  }
  POINT Centre(IButton& button) {
    const RECT r = button.GetIntersectRect();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Hover(IButton& button) {
    const POINT p = Centre(button);
    host.Input(false, p.x, p.y);
    scene->Update();
  }
  // Pushed in one frame, released in the next.
  void Click(IButton& button) {
    const POINT p = Centre(button);
    host.Input(true, p.x, p.y, {CApp::kKeyDecide});
    scene->Update();
    Frame();
  }
  // Size button then OK: the chooser asks for the size; the shell changes the window at its next frame, before
  // that frame's update (the caller's next Frame).
  void ApplySize(int size, int newWidth) {
    Click(scene->GetSizeButton(size));
    const POINT ok = Centre(scene->GetOkButton());
    host.Input(true, ok.x, ok.y, {CApp::kKeyDecide});
    scene->Update();
    ASSERT_EQ(scene->GetState(), CStartUpScene::kApplied);
    host.width = newWidth;
    scene->BeforeChangeWindow();
    scene->AfterChangeWindow();
    host.Input(false, kAway, kAway);
  }
  // The question fully open.
  void OpenQuestion() {
    for (int i = 0; i < 30 && scene->GetConfirmation()->m_State != CConfirmationWindow::kOpen; ++i) Frame();
    ASSERT_EQ(scene->GetConfirmation()->m_State, CConfirmationWindow::kOpen);
  }
  int Look(IButton& button, std::uint32_t colour) {
    const auto screen = Drawn([&] { scene->Draw(); });
    const RECT r = button.GetIntersectRect();
    const std::uint32_t pixel = At(screen, r.left + 2, r.top + 2);
    for (int look = 0; look < 5; ++look)
      if (pixel == LookShade(colour, look)) return look;
    return -1;
  }

  RecordingMenuHost menu;
  std::unique_ptr<CStartUpScene> scene;
};

TEST_F(StartUpScreen, OkWaitsForASizeAndAppliesItThenYesGoesToTheLogo) {
  Make();
  EXPECT_EQ(scene->GetSelection(), -1);
  EXPECT_EQ(Look(scene->GetOkButton(), kOkColour), 4);  // disabled
  Click(scene->GetOkButton());
  EXPECT_EQ(scene->GetState(), CStartUpScene::kChoosing);
  ApplySize(4, 1024);
  EXPECT_EQ(menu.GetGlobal(CApp::GI_LAST_SIZE_CLICKED), 4);
  EXPECT_EQ(host.settings[Setting::kWindowType2], 11);
  EXPECT_EQ(host.settings[Setting::kAltMessageLayout], 1);
  EXPECT_EQ(host.settings[Setting::kWidthClass], 1);
  EXPECT_EQ(host.settings[Setting::kScreenMode], 0);
  EXPECT_EQ(menu.requested, std::vector<int>{11});
  // Reloaded in the new window: state and selection kept, and the question opens.
  EXPECT_EQ(scene->GetState(), CStartUpScene::kApplied);
  EXPECT_EQ(scene->GetSelection(), 4);
  OpenQuestion();
  EXPECT_EQ(scene->GetConfirmation()->GetDimAlpha(), CStartUpScene::kQuestionDim);
  Click(scene->GetConfirmation()->GetButton(CConfirmationWindow::kYes));
  for (int i = 0; i < 30 && host.Commands().empty(); ++i) Frame();
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 5 0 0"});
  EXPECT_EQ(scene->GetState(), CStartUpScene::kDone);
  EXPECT_EQ(menu.requested, std::vector<int>{11});
}

TEST_F(StartUpScreen, NoOrCancelGoesBackToEightHundredInAWindow) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "no");
    host.sounds.clear();
    menu.requested.clear();
    host.width = 800;
    Make();
    ApplySize(0, 1280);
    host.settings[Setting::kScreenMode] = 32;  // full screen meanwhile
    OpenQuestion();
    host.sounds.clear();
    if (cancel) Frame({CApp::kKeyCancel});
    else Click(scene->GetConfirmation()->GetButton(CConfirmationWindow::kNo));
    EXPECT_EQ(scene->GetState(), CStartUpScene::kChoosing);
    EXPECT_EQ(host.settings[Setting::kWindowType2], 12);
    EXPECT_EQ(host.settings[Setting::kAltMessageLayout], 1);
    EXPECT_EQ(host.settings[Setting::kWidthClass], 2);
    EXPECT_EQ(host.settings[Setting::kScreenMode], 0);
    EXPECT_EQ(menu.requested, (std::vector<int>{0, 12}));
    EXPECT_EQ(std::count(host.sounds.begin(), host.sounds.end(), IWidgetHost::kCancelSound), cancel ? 1 : 0);
    EXPECT_TRUE(host.Commands().empty());
  }
}

TEST_F(StartUpScreen, TheCheckButtonWritesItsSettingAtOnce) {
  host.settings[Setting::kSafeDisplay] = 1;
  Make();
  EXPECT_TRUE(scene->GetCheckButton().IsPush());
  Click(scene->GetCheckButton());
  EXPECT_EQ(host.settings[Setting::kSafeDisplay], 0);
  EXPECT_EQ(host.sounds.back(), IWidgetHost::kCancelSound);
  Click(scene->GetCheckButton());
  EXPECT_EQ(host.settings[Setting::kSafeDisplay], 1);
  EXPECT_EQ(host.sounds.back(), IWidgetHost::kDecideSound);
  EXPECT_EQ(scene->GetState(), CStartUpScene::kChoosing);
}

TEST_F(StartUpScreen, WithConfirmationsOffTheLogoComesTwoFramesAfterTheResize) {
  host.settings[Setting::kConfirm] = 0;
  Make();
  ApplySize(1, 1024);
  Frame();  // the frame of the resize
  Frame();
  EXPECT_TRUE(host.Commands().empty());
  Frame();
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 5 0 0"});
}

TEST_F(StartUpScreen, ThePreviewMiniaturesAWideDesktopAndFollowsThePointer) {
  platform::testing::SetDesktopSize(1920, 1080);
  Make();
  const auto& desktop = scene->GetPreview().GetDesktop();
  EXPECT_FLOAT_EQ(desktop.width, 300.0f);
  EXPECT_FLOAT_EQ(desktop.height, 168.75f);
  EXPECT_FLOAT_EQ(desktop.x, 250.0f);
  EXPECT_FLOAT_EQ(desktop.y, 120.0f);
  EXPECT_FALSE(scene->GetPreview().IsShown());
  Click(scene->GetSizeButton(1));
  EXPECT_EQ(scene->GetPreview().GetKind(), 1);
  Hover(scene->GetSizeButton(0));
  // The preview follows the pointer, the selection stays.
  EXPECT_EQ(scene->GetPreview().GetKind(), 0);
  EXPECT_EQ(scene->GetSelection(), 1);
  const auto& window = scene->GetPreview().GetWindow();
  EXPECT_FLOAT_EQ(window.width, 200.0f);
  EXPECT_FLOAT_EQ(window.height, 112.5f);
  EXPECT_FLOAT_EQ(window.x, 300.0f);
  EXPECT_FLOAT_EQ(window.y, 148.125f);
  EXPECT_FALSE(scene->GetPreview().IsTooLarge());
  EXPECT_EQ(Look(scene->GetSizeButton(1), kSizeColour), 2);  // pushed; the preview does not push size 0
  EXPECT_EQ(Look(scene->GetSizeButton(0), kSizeColour), 1);
}

TEST_F(StartUpScreen, OnASmallDesktopTheSizesThatDoNotFitAreDisabledAndATooLargeOneIsTinted) {
  platform::testing::SetDesktopSize(1024, 768);
  // As the shell marks them: 1280 x 720 and 1280 x 960 do not fit.
  menu.globals[CApp::GI_WINDOW_TOO_LARGE_BASE + 0] = 1;
  menu.globals[CApp::GI_WINDOW_TOO_LARGE_BASE + 3] = 1;
  Make();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(scene->GetSizeButton(i).IsDisable(), i == 0 || i == 3) << i;
  Hover(scene->GetSizeButton(2));
  Hover(scene->GetSizeButton(0));
  Hover(scene->GetSizeButton(3));
  EXPECT_EQ(scene->GetPreview().GetKind(), 2);
  Click(scene->GetSizeButton(0));
  EXPECT_EQ(scene->GetSelection(), -1);
  // A window of the desktop's own size fits; a larger one tints the miniature red.
  const auto& desktop = scene->GetPreview().GetDesktop();
  const int x = static_cast<int>(desktop.x) + 3, y = static_cast<int>(desktop.y) + 3;
  // The window of the desktop's own size covers the miniature exactly.
  Hover(scene->GetSizeButton(4));
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FALSE(scene->GetPreview().IsTooLarge());
  EXPECT_EQ(At(Drawn([&] { scene->Draw(); }), x, y), kWindowColour);
  host.pointer = POINT{kAway, kAway};
  scene->GetPreview().SetWindowType(3, 0.0f);
  for (int i = 0; i < 30; ++i) Frame();
  ASSERT_TRUE(scene->GetPreview().IsTooLarge());
  const std::uint32_t tinted = At(Drawn([&] { scene->Draw(); }), x, y);
  EXPECT_NE(tinted, kWindowColour);
  EXPECT_GT(tinted >> 16 & 0xFF, tinted >> 8 & 0xFF) << "red over the miniature";
}

TEST_F(StartUpScreen, ADesktopOfNoSizeIsTakenAsEightHundredBySixHundred) {
  int w = 0, h = 0;
  CStartUpWindowPreview::DesktopSize(0, 0, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  CStartUpWindowPreview::DesktopSize(1366, 0, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  CStartUpWindowPreview::DesktopSize(1366, 768, &w, &h);
  EXPECT_EQ(w, 1366);
  EXPECT_EQ(h, 768);
}

TEST_F(StartUpScreen, MissingPicturesDrawNothingAndTheButtonsStillWork) {
  for (const char* file : {"a000_000.bmp", "a001_000.bmp", "a001_001.bmp", "a001_002.bmp"}) Remove(file);
  orvane_test::DebugCapture capture;
  Make();
  // Each named once (by the picture reader, which says why).
  for (const char* file : {"a000_000.bmp", "a001_000.bmp", "a001_001.bmp", "a001_002.bmp"})
    EXPECT_EQ(capture.Holding(file), 1) << file;
  // Nothing of the chooser drawn but the preview's desktop.
  const auto screen = Drawn([&] { scene->Draw(); });
  EXPECT_EQ(At(screen, 330, 380), kGround & 0xFFFFFFu);
  // The buttons still take clicks at their places.
  ApplySize(5, 800);
  EXPECT_EQ(menu.requested, std::vector<int>{12});
}

}  // namespace
