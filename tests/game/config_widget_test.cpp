// The configuration widgets on the software device over the sample data's placeholder pictures, through the
// widgets' test host: the slider's selectors, paging, dragging and digits; the window-size preview's geometry
// against the desktop, its tint and its digits; the tutorial rectangles' edges, null pictures and the
// help-caption gate.
#include "game/widget/config_slider.h"
#include "game/widget/tutorial_rect.h"
#include "game/widget/window_size_preview.h"
#include "widget_fixture.h"

#include "platform/testing.h"
#include "support/debug_capture.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

namespace {

using namespace orvane_test::widgets;
namespace GB = VaduZiriZOV4er::GameBase;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

// ---- the slider --------------------------------------------------------------------------------------------

// Knob 20 x 32 from x 150 (value 0) to 450 (the top) at y 100; the track 150-470 x 100-132.
ConfigSliderLayout Layout(int selector) {
  ConfigSliderLayout l;
  l.selector = selector;
  l.minusX = 100, l.minusY = 100;
  l.plusX = 500, l.plusY = 100;
  l.knobY = 100, l.knobRightX = 450, l.knobLeftX = 150;
  l.hundredsX = 600, l.hundredsY = 200;
  l.tensX = 611, l.tensY = 200;
  l.unitsX = 622, l.unitsY = 200;
  return l;
}

class ConfigSliderTest : public WidgetScreen {
 protected:
  void Start(int selector, int value) {
    slider.SetHost(&host);
    slider.Initialize(nullptr, Layout(selector));
    slider.SetValue(value);
    host.log.clear();
    host.applies = 0;
  }
  // One frame: the pointer (pushed this frame, held) and the update.
  void Frame(bool pushed, bool held, int x, int y = 110) {
    slider.SetPointer(pushed, held, x, y);
    slider.Update();
  }
  CConfigSlider slider;
};

TEST_F(ConfigSliderTest, SelectorsBindTheirSettingAndRangeAndOthersReadMinusOneAndWriteNothing) {
  const int settings[10] = {6, 4, 5, 9, 20, 21, 22, 23, 24, 25};
  for (int selector = 0; selector < 10; ++selector) {
    SCOPED_TRACE(selector);
    const int top = selector == 3 ? 200 : 100;
    Start(selector, 0);
    slider.SetValue(top + 50);
    EXPECT_EQ(host.settings[settings[selector]], top);
    slider.Decrement();
    slider.PageDown();
    EXPECT_EQ(slider.GetValue(), top - 11);
    slider.SetValue(-7);
    EXPECT_EQ(slider.GetValue(), 0);
    slider.Decrement();
    EXPECT_EQ(slider.GetValue(), 0);
  }
  Start(12, 0);
  EXPECT_EQ(slider.GetValue(), -1);
  slider.SetValue(40);
  slider.PageUp();
  Frame(true, true, 200);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(ConfigSliderTest, ATrackClickPagesByTenWithinTheRangeAndAKnobClickDrags) {
  Start(0, 50);  // knob 300-320
  Frame(true, true, 200);
  EXPECT_EQ(slider.GetValue(), 40);
  EXPECT_TRUE(slider.m_Changed);
  EXPECT_EQ(host.applies, 1);
  Frame(false, true, 200);  // held, no new push: nothing
  EXPECT_EQ(slider.GetValue(), 40);
  EXPECT_FALSE(slider.m_Changed);
  slider.SetValue(5);
  Frame(true, true, 152);
  EXPECT_EQ(slider.GetValue(), 0);
  Frame(true, true, 460);
  EXPECT_EQ(slider.GetValue(), 10);
  Frame(false, false, 460);
  // On the knob (value 40: 270-290): a drag from there, no paging; the value follows the pointer, past either
  // end it holds 0 or the top, every held frame applies.
  slider.SetValue(40);
  host.applies = 0;
  Frame(true, true, 285);
  EXPECT_TRUE(slider.m_Dragging);
  EXPECT_EQ(slider.GetValue(), (285 - 160) / 3);  // 41, not 30 or 50
  Frame(false, true, 100000);
  EXPECT_EQ(slider.GetValue(), 100);
  Frame(false, true, -100000);
  EXPECT_EQ(slider.GetValue(), 0);
  Frame(false, true, -100000);
  EXPECT_EQ(host.applies, 4);
  EXPECT_TRUE(slider.m_Changed);
  Frame(false, false, 200);
  EXPECT_FALSE(slider.m_Dragging);
  EXPECT_FALSE(slider.m_Changed);
  // Selector 3 drags over 0-200 on the same track.
  Start(3, 0);
  Frame(true, true, 155);
  Frame(false, true, 160 + 150);
  EXPECT_EQ(slider.GetValue(), 100);
}

TEST_F(ConfigSliderTest, AStepAtTheTopKeepsTheValueAndStillMarksChangedAndApplies) {
  Start(4, 100);
  const RECT plus = slider.GetStepButton(1).GetIntersectRect();
  Frame(true, true, (plus.left + plus.right) / 2, (plus.top + plus.bottom) / 2);
  EXPECT_EQ(slider.GetValue(), 100);
  EXPECT_TRUE(slider.m_Changed);
  EXPECT_EQ(host.applies, 1);
  EXPECT_NE(std::find(host.sounds.begin(), host.sounds.end(), IWidgetHost::kDecideSound), host.sounds.end());
  const RECT minus = slider.GetStepButton(0).GetIntersectRect();
  for (int i = 0; i < 30; ++i) Frame(false, false, kAway, kAway);  // the plus button pops back up
  Frame(true, true, (minus.left + minus.right) / 2, (minus.top + minus.bottom) / 2);
  EXPECT_EQ(slider.GetValue(), 99);
}

TEST_F(ConfigSliderTest, SelectorThreeShowsThreeDigitsAndOthersOnlyTheDigitsTheValueHas) {
  // The digits' cells are dark on the grey ground: a digit is shown where its cell's corner is dark.
  const auto shown = [&](int selector, int value) {
    Start(selector, value);
    const auto screen = Drawn([&] { slider.Draw(0xFFFFFFFFu); });
    std::string digits;
    for (int x : {600, 611, 622}) digits += At(screen, x + 1, 201) != (kGround & 0xFFFFFFu) ? '#' : '.';
    return digits;
  };
  EXPECT_EQ(shown(3, 5), "###");
  EXPECT_EQ(shown(0, 5), "..#");
  EXPECT_EQ(shown(0, 42), ".##");
  EXPECT_EQ(shown(0, 100), "###");
  EXPECT_EQ(shown(12, 0), "...");
  // The knob at the value's place.
  Start(1, 50);
  const auto screen = Drawn([&] { slider.Draw(0xFFFFFFFFu); });
  EXPECT_EQ(At(screen, 305, 110), 0xE0E8FFu);
  EXPECT_EQ(At(screen, 160, 110), kGround & 0xFFFFFFu);
}

TEST_F(ConfigSliderTest, MissingPicturesDrawNothingWithOneLineEachAndTheValueStillWorks) {
  Remove("j002_002.bmp");
  Remove("j002_003.bmp");
  Remove("e002_001.bmp");
  orvane_test::DebugCapture capture;
  Start(0, 50);
  // Each named once (by the picture reader, which says why; the slider's own line would name it again).
  for (const char* file : {"j002_002.bmp", "j002_003.bmp", "e002_001.bmp"}) EXPECT_EQ(capture.Holding(file), 1) << file;
  const auto screen = Drawn([&] { slider.Draw(0xFFFFFFFFu); });
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](std::uint32_t p) { return (p & 0xFFFFFFu) == 0x808080u; }));
  Frame(true, true, 200);  // no knob, no track
  slider.PageDown();
  EXPECT_EQ(slider.GetValue(), 40);
  slider.Release();
}

// ---- the window-size preview -----------------------------------------------------------------------------------

class WindowSizePreviewTest : public WidgetScreen {
 protected:
  void TearDown() override {
    platform::testing::SetDesktopSize(0, 0);
    WidgetScreen::TearDown();
  }
  void Lay(int desktopWidth, int desktopHeight, int index, float p) {
    platform::testing::SetDesktopSize(desktopWidth, desktopHeight);
    preview.Load();
    preview.SetWindowType(index, p, 850, 150);
  }
  CWindowSizePreview preview;
};

TEST_F(WindowSizePreviewTest, TheMiniatureKeepsTheDesktopsShapeWithin180By150) {
  struct Case {
    int width, height, index;
    float p;
    float screenW, screenH, windowW, windowH;
    bool tooLarge;
  };
  const Case cases[] = {
      {1920, 1080, 0, 1.0f, 180.0f, 101.25f, 120.0f, 67.5f, false},
      {1920, 1080, 1, 2.0f, 360.0f, 202.5f, 192.0f, 108.0f, false},
      {1024, 768, 4, 1.0f, 102.4f, 76.8f, 102.4f, 76.8f, false},
      {1024, 768, 0, 1.0f, 102.4f, 76.8f, 128.0f, 72.0f, true},
      {1280, 1024, 3, 1.0f, 128.0f, 102.4f, 128.0f, 96.0f, false},
      {2000, 2000, 3, 1.0f, 150.0f, 150.0f, 96.0f, 72.0f, false},  // too high at 180 wide: 150 high
      {1920, 1080, 9, 0.0f, 180.0f, 101.25f, 180.0f, 101.25f, false},  // p 0 counts as 1; no size: the screen's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " index " + std::to_string(c.index));
    Lay(c.width, c.height, c.index, c.p);
    const CWindowSizePreview::Placement& s = preview.GetScreen();
    const CWindowSizePreview::Placement& w = preview.GetWindow();
    EXPECT_FLOAT_EQ(s.width, c.screenW);
    EXPECT_FLOAT_EQ(s.height, c.screenH);
    EXPECT_NEAR(w.width, c.windowW, 1e-3);
    EXPECT_NEAR(w.height, c.windowH, 1e-3);
    EXPECT_EQ(preview.IsTooLarge(), c.tooLarge);
    // Centred in the 196 x 240 frame (25 x p lower), the window centred on the screen.
    const float p = c.p == 0.0f ? 1.0f : c.p;
    EXPECT_FLOAT_EQ(s.x, 850.0f + (196.0f * p - s.width) / 2.0f);
    EXPECT_FLOAT_EQ(s.y, 150.0f + (240.0f * p - s.height) / 2.0f + 25.0f * p);
    EXPECT_FLOAT_EQ(w.x + w.width / 2.0f, s.x + s.width / 2.0f);
    EXPECT_FLOAT_EQ(s.scaleX, s.width / 192.0f);
  }
  Lay(1920, 1080, 1, 1.0f);
  EXPECT_EQ(preview.GetShownWidth(), 1024);
  EXPECT_EQ(preview.GetShownHeight(), 576);
}

TEST_F(WindowSizePreviewTest, DrawsTheTintWhenTheWindowDoesNotFitTheDigitsOfItsSizeAndNothingAtAlphaZero) {
  const auto draw = [&](int desktopWidth, int desktopHeight, int index, int alpha) {
    Lay(desktopWidth, desktopHeight, index, 1.0f);
    preview.m_Alpha = alpha;
    return Drawn([&] { preview.Draw(); });
  };
  const auto red = [](std::uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); };
  const auto green = [](std::uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); };
  // The centre of the miniature: the green window, tinted red when it is larger than the desktop.
  auto fits = draw(1920, 1080, 0, 255);
  const int cx = static_cast<int>(preview.GetScreen().x + preview.GetScreen().width / 2);
  const int cy = static_cast<int>(preview.GetScreen().y + preview.GetScreen().height / 2);
  EXPECT_EQ(At(fits, cx, cy), 0x409060u);
  Keep(fits, "preview-fits");
  auto tinted = draw(1024, 768, 0, 255);
  Keep(tinted, "preview-too-large");
  EXPECT_GT(red(At(tinted, cx, cy)), green(At(tinted, cx, cy)));
  // The width's thousands digit only for a width of 1000 or more; the height's digits from x + 121.
  auto wide = draw(1920, 1080, 1, 255);
  auto narrow = draw(1920, 1080, 2, 255);
  EXPECT_NE(At(wide, 850 + 33, 215), At(narrow, 850 + 33, 215));
  EXPECT_EQ(At(wide, 850 + 44, 215), At(narrow, 850 + 44, 215));
  EXPECT_NE(At(narrow, 850 + 122, 215), At(narrow, 850 + 112, 215));  // a digit cell, not the frame
  // Alpha 0: nothing at all.
  const auto none = draw(1024, 768, 0, 0);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](std::uint32_t p) { return (p & 0xFFFFFFu) == 0x808080u; }));
}

// ---- the tutorial rectangles ---------------------------------------------------------------------------------

// A picture that counts its draws and reset notices.
class CountingPicture : public GB::CNullMotionTexture {
 public:
  void DrawMatrix(const Math::Matrix4x4*) override { ++draws; }
  void OnResetDevice() override { ++resets; }
  int draws = 0, resets = 0;
};

TEST(TutorialRectTest, PicturesFollowThePointerWithRightAndBottomEdgesOutsideAndNullPicturesIgnored) {
  FakeHost host;
  CTutorialManager_RECT tutorial;
  tutorial.SetHost(&host);
  CountingPicture a, b;
  tutorial.Add(&a, 10, 10, 20, 20);
  tutorial.Add(nullptr, 0, 0, 100, 100);
  tutorial.Add(&b, 15, 15, 30, 30);  // overlapping the first
  struct Case {
    int x, y;
    bool aIn, bIn;
  };
  const Case cases[] = {{10, 10, true, false}, {19, 19, true, true}, {20, 19, false, true},
                        {19, 20, false, true}, {30, 15, false, false}, {9, 15, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    tutorial.SetPointer(c.x, c.y);
    tutorial.SetPointer(c.x, c.y);  // the motion ends
    EXPECT_EQ(a.IsVisible() && !a.IsMovingOut(), c.aIn);
    EXPECT_EQ(b.IsVisible() && !b.IsMovingOut(), c.bIn);
  }
  tutorial.OnResetDevice();
  EXPECT_EQ(a.resets + b.resets, 2);
  EXPECT_EQ(tutorial.GetCount(), 3);
  tutorial.Clear();
  EXPECT_EQ(tutorial.GetCount(), 0);
}

TEST(TutorialRectTest, WithHelpCaptionsOffPicturesMoveButNothingIsDrawnUntilTheyAreOn) {
  FakeHost host;
  host.settings[Setting::kHelpCaptions] = 0;
  CTutorialManager_RECT tutorial;
  tutorial.SetHost(&host);
  CountingPicture a;
  tutorial.Add(nullptr, 0, 0, 10, 10);
  tutorial.Add(&a, 0, 0, 10, 10);
  Math::Matrix4x4 m;
  Math::MatrixIdentity(m);
  tutorial.SetPointer(5, 5);
  tutorial.SetPointer(5, 5);
  tutorial.Draw(m);
  EXPECT_EQ(a.draws, 0);
  EXPECT_EQ(a.GetState(), GB::CMotionTextureBase::kShown);
  host.settings[Setting::kHelpCaptions] = 1;
  tutorial.Draw(m);
  EXPECT_EQ(a.draws, 1);
}

}  // namespace
