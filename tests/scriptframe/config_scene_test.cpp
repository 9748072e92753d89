// The scripted settings screen over the fixture layout: choice buttons writing and showing the settings, the
// voice switches, the sliders and their read-outs (pixels), cancel button and cancel key, title and quit with
// and without the box, the exit fade, shared captions, and a layout with bad lines or a missing section.
#include <gtest/gtest.h>

#include "config_scene_fixture.h"

namespace {

using orvane_test::scriptframe::ConfigSceneBench;
namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
namespace box = orvane_test::scriptframe;

// Drives the settings screen through a synthesised pointer and keys, then checks the settings,
// queued scene commands, log lines and pixels that result. Set() goes from a setting to what the
// screen shows, while clicks and drags go from the screen to the setting. Layout files have to be
// written or removed before Start(), which builds a new frame and its scene. Several tests call
// Start() again to begin a fresh visit, so task pointers taken before such a call must not be used
// after it. Commands() empties the queue as it reads it, so each check sees only what was queued
// since the last one.
class ConfigSceneTest : public ConfigSceneBench {
 protected:
  // Read-out image lines from image `from` to 11.
  static std::string DigitLines(int from) {
    // Image k is cut from cell k of the sheet, so DigitLines(1) gives eleven good lines and leaves
    // image 0 to the caller.
    std::string text;
    for (int k = from; k < 12; ++k) text += "digits.bmp,12,1," + std::to_string(k) + ",0\n";
    return text;
  }
  // The ids among these that show down.
  std::vector<int> Down(std::initializer_list<int> ids) {
    // The result keeps the order of the ids passed in, so expected lists must use that same order.
    std::vector<int> down;
    for (int id : ids) {
      if (ButtonTask(id).IsPush()) down.push_back(id);
    }
    return down;
  }
};

TEST_F(ConfigSceneTest, ChoiceButtonsWriteTheirSettingsAndShowThem) {
  Start();
  ASSERT_NE(Scene(), nullptr);
  EXPECT_TRUE(ButtonTask(5).IsPush()) << "this screen's own menu button";
  Click(12);  // full screen
  // One integer holds both window mode and colour depth, which is why a single click leaves two
  // buttons down: 12 for full screen and 15 for 32 bits.
  EXPECT_EQ(Get(Setting::kScreenMode), 32);
  EXPECT_EQ(Down({11, 12, 13, 14, 15}), (std::vector<int>{12, 15}));
  Click(14);
  EXPECT_EQ(Get(Setting::kScreenMode), 24);
  EXPECT_EQ(Down({11, 12, 13, 14, 15}), (std::vector<int>{12, 14}));

  struct Case {
    int setting, value;
    std::vector<int> down;  // among the right-click choices 26-30
  };
  // The order of the rows matters: 9 has no button, so it is expected to leave 28 down from the
  // row with 3 before it.
  for (const Case& c : {Case{Setting::kCancelAction, 1, {30}}, Case{Setting::kCancelAction, 3, {28}},
                        Case{Setting::kCancelAction, 9, {28}}}) {  // a value without a button changes none
    Set(c.setting, c.value);
    EXPECT_EQ(Down({26, 27, 28, 29, 30}), c.down) << c.value;
  }
  Click(25);  // skip all
  EXPECT_EQ(Get(Setting::kSkipStopsAtUnread), 0);
  EXPECT_EQ(Down({24, 25}), (std::vector<int>{25}));

  // Voice buttons start at id 40, so switch 3 belongs to button 43. It is set to 0 first so that
  // the click has a known state to turn on.
  Set(Setting::kVoiceSwitch + 3, 0);
  EXPECT_FALSE(ButtonTask(43).IsPush());
  Click(43);  // voice 4
  EXPECT_EQ(Get(Setting::kVoiceSwitch + 3), GF::CExecuteConfigScene::kVoiceOn);
  EXPECT_TRUE(ButtonTask(43).IsPush());
  Click(43);
  EXPECT_EQ(Get(Setting::kVoiceSwitch + 3), 0);
  Set(Setting::kVoiceSwitch + 5, 1);  // any non-zero value is on
  EXPECT_TRUE(ButtonTask(45).IsPush());
}

TEST_F(ConfigSceneTest, SlidersFollowTheSettingsAndWriteWhatTheyAreDraggedTo) {
  Start();
  Set(Setting::kTextSpeed, 37);
  Set(Setting::kEffectSpeed, 120);
  // A slider shows setting * maximum / range: 37 * 200 / 100 = 74 here, and 120 * 100 / 200 = 60
  // for the wait below.
  EXPECT_EQ(Scene()->Mater(1).GetValue(), 74) << "maximum 200, range 100";
  EXPECT_EQ(Scene()->Mater(3).GetValue(), 60) << "the wait: range 200, maximum 100";
  EXPECT_EQ(Scene()->Mater(4).GetValue(), Get(Setting::CategoryVolume(0))) << "the default maximum";

  struct Press {
    int x;
    int wait;  // settings integer 9 afterwards: value * 200 / 100
  };
  // The fill runs from x 100 to 200. A press at 80 clamps to 0 and one at 200 gives the full 200.
  // At 79 the press lies outside the slider, so the 200 of the row before stays; had it been
  // taken, it would have written 0.
  for (const Press& p : {Press{kFillX + 30, 60}, Press{kFillX - 20, 0}, Press{kFillX + kFillWidth, 200},
                         Press{kFillX + kFillWidth + 19, 200}, Press{kFillX - 21, 200}}) {
    // The button is held before the pointer moves, so the frame inside MoveTo() sees the press.
    // The released frame afterwards ends the drag, and the next row starts a new press.
    mouse.leftHeld = true;
    MoveTo(p.x, FillY(3) + 1);
    mouse.leftHeld = false;
    Frame();
    EXPECT_EQ(Get(Setting::kEffectSpeed), p.wait) << p.x;
  }

  // A drag over the preview button lying on the music slider moves the slider and leaves the button alone.
  ClickAt(kFillX + 10, FillY(4) + 1);
  // Button 31 covers x 150 to 153 on this slider, so x 152 ends the drag on top of it. The drag
  // begins at x 110, clear of the button.
  mouse.leftHeld = true;
  MoveTo(kFillX + 52, FillY(4) + 1);
  mouse.leftHeld = false;
  EXPECT_EQ(Get(Setting::CategoryVolume(0)), 52);
  EXPECT_FALSE(ButtonTask(31).IsPush());
}

TEST_F(ConfigSceneTest, ALayoutWithoutTheWaitSliderRunsWithoutOne) {
  // Leaves out both the slider and its read-out, and must come before Start() to replace the
  // layout SetUp() wrote.
  Write("cfg/ConfigScene.ini", Layout("wait_speed"));
  Start();
  Set(Setting::kEffectSpeed, 120);
  EXPECT_FALSE(Scene()->Mater(3).IsUsable());
  mouse.leftHeld = true;
  MoveTo(kFillX + 30, FillY(3) + 1);
  Frames(2);
  mouse.leftHeld = false;
  EXPECT_EQ(Get(Setting::kEffectSpeed), 120) << "no slider writes nothing";
  const auto screen = Screen();
  // This point would lie on the slider's fill; black shows that no part of it was drawn.
  EXPECT_EQ(At(screen, kFillX + 50, FillY(3) + 1), 0u);
}

TEST_F(ConfigSceneTest, ReadOutsDrawTheirDigitsAndMarks) {
  Start();
  struct Case {
    int set, setting, value;
    std::vector<int> images;  // by position 0-3; -1 nothing drawn
  };
  // Position 0 is the rightmost digit, so each list reads from the units leftwards. Unused leading
  // positions stay empty: 7 fills one position and 42 fills two.
  const Case cases[] = {
      {3, Setting::kEffectSpeed, 50, {5, 11, 1, 10}},  // 200 - 50 = 150: mark, 1, mark, 5 (units never drawn)
      {1, Setting::kTextSpeed, 7, {7, -1, -1, -1}},
      {1, Setting::kTextSpeed, 100, {0, 0, 1, -1}},
      {4, Setting::CategoryVolume(0), 42, {2, 4, -1, -1}},
  };
  for (const Case& c : cases) {
    Set(c.setting, c.value);
    // No Frame() runs between Set() and the drawing, so the read-outs have to follow a setting
    // without an update.
    const auto screen = Screen();
    for (int p = 0; p < 4; ++p) {
      const POINT at = DigitAt(c.set, p);
      const int image = c.images[static_cast<std::size_t>(p)];
      // Image 0 has the colour 0x101040, not black, so a drawn zero can be told from an empty
      // position.
      EXPECT_EQ(At(screen, at.x + 1, at.y + 1), image < 0 ? 0u : DigitColour(image))
          << "set " << c.set << " value " << c.value << " position " << p;
    }
  }
}

TEST_F(ConfigSceneTest, CancelButtonUndoesTheVisitAndTheCancelKeyKeepsIt) {
  Start();
  const int mode = Get(Setting::kScreenMode), action = Get(Setting::kCancelAction);
  const int speed = Get(Setting::kTextSpeed);
  Click(12);
  Click(mode == 2 ? 28 : 27);
  // Changed through the configuration and not by a click, yet the cancel button has to restore it
  // as well.
  Set(Setting::kTextSpeed, speed + 5);
  Click(9);
  EXPECT_EQ(Get(Setting::kScreenMode), mode);
  EXPECT_EQ(Get(Setting::kCancelAction), action);
  EXPECT_EQ(Get(Setting::kTextSpeed), speed);
  // Op 3 without a scene id is the return to the calling scene, followed by a transition of kind 1
  // over 20 frames.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"3:-", "t1,20"}));

  Start();
  Click(13);
  Cancel();
  EXPECT_EQ(Get(Setting::kScreenMode), 16);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"3:-", "t1,20"}));
  Start();
  Click(10);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"3:-", "t1,20"})) << "OK";
  Start();
  Click(1);
  // A menu button queues op 0 with the target scene's id, where leaving the screen queues op 3
  // without one.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"0:" + std::to_string(GF::kSceneLoad), "t1,20"}));
}

TEST_F(ConfigSceneTest, TitleAndQuitAskInTheBoxOnlyWhenTheyCan) {
  // With confirmation off, the title button queues its jump at once, with a 60 frame transition.
  Start(0);
  Click(6);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"0:" + std::to_string(GF::kSceneClearJumpTitle), "t1,60"}));
  // Confirmation stays on for the next start, but without box layouts the quit button has to go
  // straight to the exit.
  std::filesystem::remove(dataHome_ / "cfg" / "MessageBox.ini");
  Start(1);
  Click(7);
  EXPECT_TRUE(Scene()->Menu().IsExiting()) << "no box to ask in";

  Write("cfg/MessageBox.ini", box::kBoxLayouts);
  Start(1);
  GF::CGameScript_MessageBoxTask* quitBox = Scene()->Menu().GetMessageBox();
  Click(7);
  ASSERT_TRUE(quitBox->IsOpen());
  // Lets the box finish sliding in, so that its buttons stand where the later click lands.
  Frames(GF::CGameScript_MessageBoxTask::kSlideFrames);
  const int mode = Get(Setting::kScreenMode);
  // Picks a depth other than the current one, so a click that got through would change the
  // setting.
  Click(mode == 16 ? 14 : 13);  // held from the buttons while the box stands
  EXPECT_EQ(Get(Setting::kScreenMode), mode);
  ClickAt(box::kNoX, box::kBoxButtonY);
  EXPECT_FALSE(quitBox->IsOpen());
  EXPECT_FALSE(ButtonTask(7).IsPush());
  Frames(GF::CGameScript_MessageBoxTask::kSlideFrames);
  Click(6);
  Frames(GF::CGameScript_MessageBoxTask::kSlideFrames);
  Cancel();
  EXPECT_FALSE(quitBox->IsOpen());
  EXPECT_EQ(Down({6, 7}), std::vector<int>{});
  // Without a box open the same key would queue the return, so an empty queue shows that the box
  // took it.
  EXPECT_TRUE(Commands().empty()) << "the cancel key closed the box and stayed";
}

TEST_F(ConfigSceneTest, DuringTheExitFadeNothingTakesInputAndTheProgramExitsOnce) {
  Start(1);
  Click(7);
  Frames(GF::CGameScript_MessageBoxTask::kSlideFrames);
  ClickAt(box::kYesX, box::kBoxButtonY);
  ASSERT_TRUE(Scene()->Menu().IsExiting());
  const int mode = Get(Setting::kScreenMode), speed = Get(Setting::kTextSpeed);
  // A depth button, the text speed slider and the cancel key are each tried during the fade;
  // together they use four frames.
  Click(mode == 16 ? 14 : 13);
  mouse.leftHeld = true;
  MoveTo(kFillX + 30, FillY(1) + 1);
  mouse.leftHeld = false;
  Cancel();
  EXPECT_EQ(Get(Setting::kScreenMode), mode);
  EXPECT_EQ(Get(Setting::kTextSpeed), speed);
  EXPECT_TRUE(Commands().empty());
  // With the four frames above, this stops four short of kExitFadeFrames, so the exit must not
  // have happened yet.
  Frames(GF::CMenuScreen::kExitFadeFrames - 8);
  EXPECT_EQ(exitApp.exits, 0);
  EXPECT_LT(At(Screen(), ButtonAt(12).x + 1, ButtonAt(12).y + 1) & 0xFF, 0x10u) << "faded nearly to black";
  Frames(4);
  EXPECT_EQ(exitApp.exits, 1);
  // Further frames after the fade must not call Exit() again.
  Frames(3);
  EXPECT_EQ(exitApp.exits, 1);
}

TEST_F(ConfigSceneTest, CaptionsAreSharedAndShownOnHover) {
  Start();
  Set(Setting::kHelpCaptions, 1);
  GF::CMenuCaptions& captions = Scene()->Menu().Captions();
  EXPECT_EQ(captions.GetOwner(16), captions.GetOwner(17)) << "one file at one position";
  ASSERT_NE(captions.Get(16), nullptr);
  // Button 16 has to be up for this check, since a button that is down may show no caption, as
  // button 26 does below.
  Set(Setting::kEffects, 0);  // 17 down, 16 up
  const POINT on = ButtonAt(16);
  MoveTo(on.x + 1, on.y + 1);
  // Waits out the caption's motion, with two frames to spare, before looking at its pixels.
  Frames(GF::CMenuCaptions::kMotionFrames + 2);
  EXPECT_TRUE(captions.Get(16)->IsVisible());
  EXPECT_EQ(At(Screen(), 301, 441), 0xC0C0C0u);
  MoveTo(600, 400);
  Frames(GF::CMenuCaptions::kMotionFrames + 2);
  EXPECT_FALSE(captions.Get(16)->IsVisible()) << "off every button";

  Set(Setting::kCancelAction, 0);  // 26 down: pointing at it shows nothing
  const POINT down = ButtonAt(26);
  MoveTo(down.x + 1, down.y + 1);
  Frames(GF::CMenuCaptions::kMotionFrames + 2);
  EXPECT_FALSE(captions.Get(26)->IsVisible());
  EXPECT_EQ(At(Screen(), 341, 441), 0u);

  MoveTo(kFillX + 5, FillY(0) - 4);  // the slider's hover rectangle
  Frames(GF::CMenuCaptions::kMotionFrames + 2);
  // Slider captions are numbered after the buttons, so slider 0 has the index kButtonCount.
  EXPECT_TRUE(captions.Get(GF::CExecuteConfigScene::kButtonCount)->IsVisible());
}

TEST_F(ConfigSceneTest, BadLayoutLinesAreLoggedOnceEachAndTheRestLoads) {
  const std::string bad =
      "#cfg_button_window\nbutton.bmp\n10,10\n0,3\n0,0\n0,0\n0,0\n0,0\n0,0\n##\n"       // grid 0 x 3
      "#number_msg_speed\ndigits.bmp,12,1,250,0\n" + DigitLines(1) + "450,220\n##\n"  // a cell past the sheet
      "#cfg_button_effect_on\nbutton.bmp\n10,10\n1,1\n0,0\n0,0\n0,0\n0,0\n0,0\ncap_a.bmp\n1,1\n0\n0\n9\n##\n"  // kind 9
      "#cfg_button_wait_on\nbutton.bmp\n10,10\n1,1\n##\n";                                 // cut by "##"
  // After the good sections of the same names: the later ones win.
  Write("cfg/ConfigScene.ini", Layout() + bad);
  // Drops earlier lines, so that only those logged from Start() onwards are counted.
  log.Clear();
  Start();
  int logged = 0;
  for (const std::string& line : log.Lines()) logged += line.find("ConfigScene.ini(") != std::string::npos ? 1 : 0;
  // One line for each of the four bad sections.
  EXPECT_EQ(logged, 4) << ::testing::PrintToString(log.Lines());
  EXPECT_FALSE(ButtonTask(11).HasButton()) << "grid 0 x 3";
  // A bad cell costs only its own image; image 1 of the same section still loads.
  EXPECT_FALSE(Scene()->Digits(1).HasImage(0));
  EXPECT_TRUE(Scene()->Digits(1).HasImage(1));
  EXPECT_EQ(Scene()->GetDigitPosition(1, 0).x, 450) << "the later section won";
  // The later section replaces the good one whole, so the earlier caption does not come back,
  // while the button itself is kept.
  EXPECT_EQ(Scene()->Menu().Captions().Get(16), nullptr) << "kind 9";
  EXPECT_TRUE(ButtonTask(16).HasButton());
  EXPECT_TRUE(ButtonTask(18).HasButton()) << "cut after its grid: looks 0";
  EXPECT_TRUE(ButtonTask(12).HasButton()) << "the rest loads";
  EXPECT_TRUE(Scene()->Mater(6).IsUsable());
}

TEST_F(ConfigSceneTest, HostileLayoutValuesLoadWithoutHarm) {
  // Extreme numbers, negative cells, a slider whose maximum would overflow, garbage bytes and a file cut mid-line.
  std::string hostile =
      "#cfg_button_full\nbutton.bmp\n-2147483648,2147483647\n1,1\n-5,-5\n99999,0\n0,0\n0,0\n0,0\n##\n"
      "#mater_msg_speed\nframe.bmp\nfill.bmp\nknob.bmp\n0,0\n100,220\n0,0\n2147483647\n##\n"
      "#mater_auto_speed\nframe.bmp\nfill.bmp\nknob.bmp\n0,0\n100,240\n0,0\n-7\n##\n"
      "#number_se_volume\n";
  // Grid sizes and cells far beyond the 48 x 4 sheet.
  for (int k = 0; k < 12; ++k) hostile += "digits.bmp,100000,100000,99999,99999\n";
  // Ends inside a section, with bytes outside ASCII and no closing "##".
  hostile += "999999,-999999\n##\n#object\n\x81\xff\x80,,,\n\x82";
  Write("cfg/ConfigScene.ini", Layout() + hostile);
  Start();
  ASSERT_NE(Scene(), nullptr);
  EXPECT_FALSE(Scene()->Mater(2).IsUsable()) << "a maximum below 1";
  // Starts away from 100, so the value checked below can only come from the drag.
  Set(Setting::kTextSpeed, 10);
  mouse.leftHeld = true;
  MoveTo(kFillX + kFillWidth, FillY(1) + 1);  // the text speed slider, its maximum near the top of int32
  mouse.leftHeld = false;
  Frames(2);
  // At the right end the value is the maximum itself, and 2147483647 * 100 does not fit in 32
  // bits; the setting must still come out as 100.
  EXPECT_EQ(Get(Setting::kTextSpeed), 100);
  Screen();  // every part drawn once
  Cancel();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"3:-", "t1,20"}));
}

TEST_F(ConfigSceneTest, WithoutTheLayoutTheCancelKeyStillLeaves) {
  std::filesystem::remove(dataHome_ / "cfg" / "ConfigScene.ini");
  log.Clear();
  Start();
  ASSERT_NE(Scene(), nullptr);
  int logged = 0;
  for (const std::string& line : log.Lines()) logged += line.find("ConfigScene.ini") != std::string::npos ? 1 : 0;
  // The absent file is reported once, not once for each section.
  EXPECT_EQ(logged, 1);
  Set(Setting::kTextSpeed, 30);
  Frames(2);
  // With no sliders loaded, nothing may write a value back over the setting during the frames.
  EXPECT_EQ(Get(Setting::kTextSpeed), 30);
  Cancel();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"3:-", "t1,20"}));
}

}  // namespace
