// The message window: its open and close animation frame by frame, the button plate, the pointer rules of the
// three button groups with their captions, and what it draws on the software device.
#include "talk/message/msg_win_task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app/initializer.h"
#include "message_window_fixture.h"

namespace {

using VaduZiriZOV4er::GameLibrary::CTalkMsgWinTask;
using VaduZiriZOV4er::GameLibrary::MsgWinButtonSpec;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

// Each byte halves evenly, so the same frame at opacity 50 can be looked for as exactly 0x204060.
constexpr std::uint32_t kFrameRgb = 0x4080C0u;
constexpr std::uint32_t kGreen = 0x00FF00u;  // the colour key

// Every test starts from a new window with a frame at (100, 300) and a 400 x 60 plate at (100,
// 400), but no buttons. Tests add the buttons they need through Button, so the pictures here must
// exist before that.
class MsgWinTaskTest : public orvane_test::talk::MessageWindowBench {
 protected:
  void SetUp() override {
    MessageWindowBench::SetUp();
    win = std::make_unique<CTalkMsgWinTask>(&host);
    // A 200 x 50 frame whose left 20 columns are the colour key.
    ASSERT_TRUE(win->SetFramePicture(
        Picture("sys/frame.bmp", 200, 50, [](int x, int) { return x < 20 ? kGreen : kFrameRgb; })));
    win->SetFramePos(100, 300);
    ASSERT_TRUE(win->SetPlatePicture(Picture("sys/plate.bmp", 400, 60, 0x202020u)));
    win->SetPlatePos(100, 400);
    // 200 to the right of the plate's own place. That difference is the offset a parked plate has
    // under show type 3.
    win->SetPlateHiddenPos(300, 400);
    // Column n is the grey 0x101010 x (n + 1). Starting at 1 keeps column 0 from being black,
    // which could not be told from an empty screen.
    Picture("sys/button.bmp", 100, 20, [](int x, int) { return 0x101010u * static_cast<std::uint32_t>(1 + x / 20); });
    Picture("sys/caption.bmp", 40, 10, 0xF0F0F0u);
  }
  // A 20 x 20 button of the 5 x 1 test sheet, with a fading caption at (cx, 10) when asked.
  void Button(int index, int x, int y, bool caption = false, int cx = 0) {
    MsgWinButtonSpec spec;
    spec.picture = "sys\\button.bmp";
    spec.cols = 5;
    spec.rows = 1;
    // Gives each of the five looks its own column of the sheet, so the colour drawn tells which
    // look was used.
    for (int look = 0; look < 5; ++look) spec.cells[look][0] = look;
    spec.x = x;
    spec.y = y;
    if (caption) {
      spec.caption = "sys\\caption.bmp";
      spec.captionKind = 1;
      spec.captionX = cx;
      spec.captionY = 10;
    }
    // A failed ASSERT here returns from this helper only. The calling test runs on, with the
    // failure recorded.
    ASSERT_TRUE(win->CreateButton(index, spec));
  }
  // One Update is one animation step for the window, the plate and the captions alike, so the
  // counts passed here are animation lengths.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) win->Update();
  }

  std::unique_ptr<CTalkMsgWinTask> win;
};

TEST_F(MsgWinTaskTest, ShowTypeTwoSlidesUpWhileFadingInAndSettlesAFrameLater) {
  win->SetShowType(2);
  win->Show();
  win->BeginShow();  // restarts from hidden
  EXPECT_EQ(win->GetState(), CTalkMsgWinTask::kOpening);
  EXPECT_EQ(win->GetWindowAlpha(), 0);
  // Alpha rises by 255 / 15 = 17 a step and is full at k = 15. The offset starts fast and slows:
  // 43.6 at k = 1, 22.2 at k = 5, 0 at k = 15. The tolerance of 1 allows for offsets kept as whole
  // pixels.
  for (int k = 1; k <= 15; ++k) {
    win->Update();
    // Easing out from one frame height (50) below: 50 (15 - k)^2 / 225.
    EXPECT_NEAR(win->GetWindowOffset().y, 50.0 * (15 - k) * (15 - k) / 225, 1.0) << k;
    EXPECT_EQ(win->GetWindowAlpha(), 17 * k) << k;
    // Holds for k = 15 too: the window is already in place and opaque, but its state changes only
    // with the next Update.
    EXPECT_EQ(win->GetState(), CTalkMsgWinTask::kOpening) << k;
  }
  win->Update();
  EXPECT_EQ(win->GetState(), CTalkMsgWinTask::kShown);
  EXPECT_EQ(win->GetWindowOffset().y, 0);

  // Closing slides down again and the offset stays at the frame height once hidden.
  win->BeginHide();
  // As many updates as opening took: fifteen steps and one to settle.
  Frames(16);
  EXPECT_EQ(win->GetState(), CTalkMsgWinTask::kHidden);
  EXPECT_EQ(win->GetWindowOffset().y, 50);
  EXPECT_EQ(win->GetWindowAlpha(), 0);
}

TEST_F(MsgWinTaskTest, ShowTypeTwoDrawsTheFrameBelowItsPlaceWhileOpening) {
  win->SetShowType(2);
  win->BeginShow();
  // Five steps give 50 x 10 x 10 / 225 = 22 pixels still to go and alpha 17 x 5.
  Frames(5);  // offset 22, alpha 85
  const auto screen = Drawn([&] { win->Draw(); });
  // The keyed columns stay undrawn.
  EXPECT_EQ(Extent(screen), (RECT{120, 322, 300, 372}));
  const std::uint32_t blue = At(screen, 200, 340) & 0xFFu;
  // The screen behind is black, so the frame's blue of 192 at alpha 85 comes out as 64.
  EXPECT_NEAR(static_cast<int>(blue), 0xC0 * 85 / 255, 1);
}

TEST_F(MsgWinTaskTest, ShowTypesOtherThanTheAnimatedOnesActAtOnce) {
  struct Case {
    int showType;
    int framesToShown;  // after BeginShow
    bool slides;
  };
  // Type 1 fades without moving and is shown on its fifteenth update, with no settling frame as
  // type 2 has. The types given 0 frames must finish inside BeginShow and BeginHide themselves.
  for (const Case c : {Case{0, 0, false}, Case{1, 15, false}, Case{7, 0, false}, Case{9, 0, false}}) {
    SCOPED_TRACE(c.showType);
    win->SetShowType(c.showType);
    win->BeginShow();
    // With 0 frames this loop is passed over and the state is checked straight after BeginShow.
    for (int k = 1; k <= c.framesToShown; ++k) {
      EXPECT_EQ(win->GetState(), CTalkMsgWinTask::kOpening);
      win->Update();
      EXPECT_EQ(win->GetWindowAlpha(), 17 * k);
      EXPECT_EQ(win->GetWindowOffset().y, 0);
    }
    EXPECT_EQ(win->GetState(), CTalkMsgWinTask::kShown);
    win->BeginHide();
    Frames(c.framesToShown);
    EXPECT_EQ(win->GetState(), CTalkMsgWinTask::kHidden);
  }
  // Plate types outside 0-3 act as 0 as well.
  win->Show();
  win->SetButtonShowType(9);
  win->BeginShowButtonPlate();
  EXPECT_EQ(win->GetButtonPlateState(), CTalkMsgWinTask::kShown);
  win->BeginHideButtonPlate();
  EXPECT_EQ(win->GetButtonPlateState(), CTalkMsgWinTask::kHidden);
}

TEST_F(MsgWinTaskTest, ClosingTheWindowClosesThePlate) {
  win->SetShowType(1);
  win->SetButtonShowType(2);
  win->Show();
  win->BeginShowButtonPlate();
  win->Update();
  // 60 x 196 / 225 = 52.3 after the first of fifteen steps.
  EXPECT_NEAR(win->GetPlateOffset().y, 60.0 * 14 * 14 / 225, 1.0);  // slides up from the plate's height
  // Together with the single Update above this makes fifteen, after which the plate is shown at
  // once, unlike a type 2 window.
  Frames(14);
  EXPECT_EQ(win->GetButtonPlateState(), CTalkMsgWinTask::kShown);
  win->BeginHide();
  // The plate starts closing within the BeginHide call, before any Update, so both run side by
  // side and are done after the same fifteen updates.
  EXPECT_EQ(win->GetButtonPlateState(), CTalkMsgWinTask::kClosing);
  Frames(15);
  EXPECT_EQ(win->GetState(), CTalkMsgWinTask::kHidden);
  EXPECT_EQ(win->GetButtonPlateState(), CTalkMsgWinTask::kHidden);
  EXPECT_EQ(win->GetPlateAlpha(), 0);
}

TEST_F(MsgWinTaskTest, ParkedPlateIsDrawnAtItsHiddenPlaceAndTakesThePointerOnlyWhenShown) {
  win->SetButtonShowType(3);
  Button(0, 120, 410);
  win->Hide();  // hiding parks the plate 200 pixels to the right
  win->Show();
  EXPECT_EQ(win->GetPlateOffset().x, 200);
  // The button made at x 120 appears at 120 + 200. The extent is the button's alone, so
  // DrawButtonPlate does not paint the plate's own picture.
  EXPECT_EQ(Extent(Drawn([&] { win->DrawButtonPlate(); })), (RECT{320, 410, 340, 430}));
  // (125, 415) is inside the button's standing place, not the place where it is drawn now.
  win->HandleInput(125, 415, false);
  EXPECT_FALSE(win->GetButton(0)->IsIntersectMouse());

  win->BeginShowButtonPlate();
  win->Update();
  EXPECT_NEAR(win->GetPlateOffset().x, 200.0 * 14 * 14 / 225, 1.0);
  // Type 3 only slides: the plate is opaque from the first step, where it still has 174 of its 200
  // pixels to go.
  EXPECT_EQ(win->GetPlateAlpha(), 255);
  win->HandleInput(125, 415, false);
  EXPECT_FALSE(win->GetButton(0)->IsIntersectMouse());  // moving
  Frames(14);
  EXPECT_EQ(win->GetButtonPlateState(), CTalkMsgWinTask::kShown);
  EXPECT_EQ(Extent(Drawn([&] { win->DrawButtonPlate(); })), (RECT{120, 410, 140, 430}));
  EXPECT_TRUE(win->HandleInput(125, 415, false));
  EXPECT_TRUE(win->GetButton(0)->IsIntersectMouse());
}

// The pointer rules: which buttons get the pointer and what HandleInput answers.
TEST_F(MsgWinTaskTest, ButtonGroupsShareThePointer) {
  win->Show();
  win->BeginShowButtonPlate();  // type 0: at once
  Button(0, 110, 410);  // plate buttons 0 and 1 on the same place
  Button(1, 110, 410);
  Button(20, 300, 410);  // a window button over the plate's empty part
  Button(21, 300, 200);  // a window button outside the plate
  Button(40, 200, 410);  // the second plate set

  // A result of true with an empty list means the window took the pointer although no button
  // reacted, as on the bare plate.
  struct Case {
    const char* name;
    std::function<void()> setup;
    int x, y;
    bool result;
    std::vector<int> over;  // buttons with the pointer over them
  };
  // The plate covers x 100-500 and y 400-460, so (305, 415) is on both the plate and window button
  // 20. While the plate is shown it answers true and button 20 gets nothing; once it is hidden,
  // button 20 reacts.
  const Case cases[] = {
      {"a plate button takes the pointer before a later one", [] {}, 115, 415, true, {0}},
      {"a pushed button that stays pushed leaves it to the next", [&] { win->GetButton(0)->PushDown(); }, 115, 415,
       true, {1}},
      {"a toggle that is pushed keeps it", [&] {
         win->GetButton(0)->PushDown();
         win->GetButton(0)->SetEnablePushUp(true);
       },
       115, 415, true, {0}},
      {"the plate between buttons keeps the window buttons off", [] {}, 305, 415, true, {}},
      {"without the plate the window button reacts", [&] { win->HideButtonPlate(); }, 305, 415, true, {20}},
      {"a window button outside the plate", [] {}, 305, 205, true, {21}},
      {"the second plate set is not live", [] {}, 205, 415, true, {}},
      {"the second plate set is live with window type 1", [&] { win->m_WindowType = 1; }, 205, 415, true, {40}},
      {"nothing under the pointer", [] {}, 50, 50, false, {}},
      {"a hidden window takes no pointer", [&] { win->Hide(); }, 305, 205, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes whatever the previous case changed (hidden window or plate, window type, pushed
    // buttons), so that a case depends on its own setup alone.
    win->Show();
    win->ShowButtonPlate();
    win->m_WindowType = 0;
    for (int i : {0, 1, 20, 21, 40}) {
      win->GetButton(i)->PushUp();
      win->GetButton(i)->SetEnablePushUp(false);
    }
    c.setup();
    EXPECT_EQ(win->HandleInput(c.x, c.y, false), c.result);
    // All five buttons are asked, not just the expected one, so a button that kept the pointer
    // from an earlier case would show up here.
    std::vector<int> over;
    for (int i : {0, 1, 20, 21, 40}) {
      if (win->GetButton(i)->IsIntersectMouse()) over.push_back(i);
    }
    EXPECT_EQ(over, c.over);
  }
}

TEST_F(MsgWinTaskTest, CaptionsFollowThePointerFromButtonToButton) {
  win->Show();
  win->BeginShowButtonPlate();
  Button(3, 110, 410, true, 100);
  Button(5, 150, 410, true, 200);
  Button(7, 190, 410);  // no caption
  auto* c3 = win->GetCaption(3);
  auto* c5 = win->GetCaption(5);
  ASSERT_NE(c3, nullptr);
  ASSERT_NE(c5, nullptr);
  EXPECT_EQ(win->GetCaption(7), nullptr);
  EXPECT_FALSE(c3->IsVisible());

  // The pointer entering a button starts its caption; the updates that follow carry it in, and
  // after fifteen its state is 2.
  win->HandleInput(115, 415, false);
  EXPECT_TRUE(c3->IsMovingIn());
  Frames(15);
  EXPECT_EQ(c3->GetState(), 2);
  win->HandleInput(115, 415, false);  // staying on the button changes nothing
  EXPECT_EQ(c3->GetState(), 2);

  // Moving straight to another button starts both changes in this one call: the old caption goes
  // out while the new one comes in.
  win->HandleInput(155, 415, false);
  EXPECT_TRUE(c3->IsMovingOut());
  EXPECT_TRUE(c5->IsMovingIn());
  Frames(15);
  EXPECT_FALSE(c3->IsVisible());

  // Leaving every button sends every caption out.
  win->HandleInput(50, 50, false);
  EXPECT_TRUE(c5->IsMovingOut());
  // Captions are drawn with the plate while help captions are on.
  const auto shown = Drawn([&] { win->DrawButtonPlate(); });
  // Caption 5 covers (200, 10)-(240, 20). It has been sent out, but no Update has run since, so it
  // is still drawn.
  EXPECT_NE(At(shown, 205, 12), 0u);
  // Takes effect on the next draw with no call to the window, since the setting is looked up while
  // drawing.
  config->SetSetting(Setting::kHelpCaptions, 0);
  EXPECT_EQ(At(Drawn([&] { win->DrawButtonPlate(); }), 205, 12), 0u);
}

TEST_F(MsgWinTaskTest, DisabledButtonsAreNotedOnceAndBroughtBack) {
  Button(3, 110, 410);
  Button(4, 150, 410);
  // Indices outside the button range are ignored and must not enter the list.
  win->DisableButton(60);
  win->DisableButton(-1);
  EXPECT_TRUE(win->GetDisabledList().empty());
  win->DisableButton(3);
  win->DisableButton(3);
  win->DisableButton(4);
  EXPECT_EQ(win->GetDisabledList(), (std::vector<int>{3, 4}));
  EXPECT_TRUE(win->GetButton(3)->IsDisable());
  // A noted plate button is not drawn.
  win->Show();
  win->ShowButtonPlate();
  EXPECT_EQ(Extent(Drawn([&] { win->DrawButtonPlate(); })), (RECT{0, 0, 0, 0}));
  win->EnableDisabledButtons();
  EXPECT_TRUE(win->GetDisabledList().empty());
  EXPECT_FALSE(win->GetButton(3)->IsDisable());
  EXPECT_FALSE(win->GetButton(4)->IsDisable());
  // The union of both buttons: from the left of button 3 at 110 to the right of button 4 at 150 +
  // 20.
  EXPECT_EQ(Extent(Drawn([&] { win->DrawButtonPlate(); })), (RECT{110, 410, 170, 430}));
}

TEST_F(MsgWinTaskTest, HitRectanglesAreScaledWithTheScreen) {
  SetWidthClass(2);  // 800 wide: 0.625
  Button(20, 100, 100);
  // Only the size is scaled, and it is cut to whole pixels: 20 x 0.625 = 12.5 gives 12. The corner
  // stays at (100, 100).
  EXPECT_EQ(win->GetButton(20)->GetIntersectRect(), (RECT{100, 100, 112, 112}));
  EXPECT_FALSE(win->CreateButton(60, MsgWinButtonSpec{}));
  MsgWinButtonSpec missing;
  missing.picture = "sys\\none.bmp";
  EXPECT_FALSE(win->CreateButton(21, missing));
  // The slot can still be asked for after a failed creation, but its button counts as not created.
  EXPECT_FALSE(win->GetButton(21)->IsCreate());
}

TEST_F(MsgWinTaskTest, CaptureDrawsTheFrameAtTheScaleOfTheWidthClass) {
  // This frame has no key columns, so its extent is its full size, and 200 x 40 gives whole pixels
  // at 0.8 (160 x 32) and 0.625 (125 x 25).
  win->SetFramePicture(Picture("sys/frame2.bmp", 200, 40, kFrameRgb));
  win->SetFramePos(100, 100);
  win->SetPhaseWindow(Picture("sys/phase.bmp", 40, 40, 0xC08040u), 400, 100);
  EXPECT_EQ(win->GetPhaseWindowName(), "sys\\phase.bmp");
  EXPECT_TRUE(Extent(Drawn([&] { win->DrawCapture(); })) == (RECT{0, 0, 0, 0}));  // hidden
  win->Show();
  struct Case {
    int widthClass;
    RECT frame;
    RECT phase;
  };
  for (const Case c : {Case{0, {100, 100, 300, 140}, {400, 100, 440, 140}},
                       Case{1, {100, 100, 260, 132}, {400, 100, 432, 132}},
                       Case{2, {100, 100, 225, 125}, {400, 100, 425, 125}}}) {
    SCOPED_TRACE(c.widthClass);
    // Changed between draws on the same window: the scale follows the setting at drawing time,
    // while the corners stay where they were set.
    config->SetSetting(Setting::kWidthClass, c.widthClass);
    const auto screen = Drawn([&] { win->DrawCapture(); });
    // Passing a colour measures only the pixels of that colour, which separates the frame and the
    // phase picture within one capture.
    EXPECT_EQ(Extent(screen, kFrameRgb), c.frame);
    EXPECT_EQ(Extent(screen, 0xC08040u), c.phase);
  }
}

TEST_F(MsgWinTaskTest, WindowDrawsAtItsOpacityWithItsButtonsScaled) {
  SetWidthClass(1);  // 1024 wide: 0.8
  Button(20, 500, 100);
  config->SetSetting(Setting::kWindowOpacity, 50);
  win->Show();
  const auto screen = Drawn([&] { win->Draw(); });
  // The frame scaled by 0.8 about its corner, its keyed columns left out, at half opacity.
  EXPECT_EQ(Extent(screen, 0x204060u), (RECT{116, 300, 260, 340}));
  // The button keeps the full 0x101010 of its first column, so the window opacity applies to the
  // frame and not to the buttons.
  EXPECT_EQ(Extent(screen, 0x101010u), (RECT{500, 100, 516, 116}));
  // The side panel and the dark square of SetSquare.
  EXPECT_FALSE(win->SetSquare(Picture("sys/panel.bmp", 20, 20, 0xFFFFFFu), 10, 10));  // no dark square yet
  Picture("sys/black_square.bmp", 20, 20, 0xFFFFFFu);
  // The same call succeeds once the dark picture exists: SetSquare needs both pictures.
  EXPECT_TRUE(win->SetSquare("sys\\panel.bmp", 10, 10));
  EXPECT_EQ(Extent(Drawn([&] { win->DrawSquare(); })), (RECT{10, 10, 26, 26}));
  const auto dark = Drawn([&] { win->DrawDarkSquare(); });
  EXPECT_NEAR(static_cast<int>(At(dark, 15, 15) & 0xFFu), 180, 1);
}

TEST_F(MsgWinTaskTest, SubPanelKeysAreKeptAsRead) {
  std::filesystem::create_directories(dataHome_ / "cfg");
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // script object is made.
  std::ofstream((dataHome_ / "cfg" / "init.ini").string())
      << "SubPanelIntersectRightPlus 12\nSubPanelIntersectButtomPlus -7\n";
  const VaduZiriZOV4er::Base::AppFrame::CInitializerScript script;
  win->ReadSubPanelKeys(script);
  // Both values come back unscaled, and the negative one keeps its sign.
  EXPECT_EQ(win->GetSubPanelIntersectRightPlus(), 12);
  EXPECT_EQ(win->GetSubPanelIntersectBottomPlus(), -7);
}

TEST_F(MsgWinTaskTest, SuspendAndResumeKeepWhatIsDrawn) {
  Button(20, 500, 100);
  win->Show();
  const auto before = Drawn([&] { win->Draw(); });
  win->Suspend();
  win->Resume();
  win->OnResetDevice();
  // Compares the whole screen pixel by pixel with the one drawn before suspending.
  EXPECT_EQ(Drawn([&] { win->Draw(); }), before);
}

}  // namespace
