// Buttons: their reactions to the pointer frame by frame, their looks on the software device, the pulse of
// CButtonEx and the scrolling label of CButton_LED.
#include "gamebase/button/button.h"

#include "base/math/sin_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamebase_device.h"

namespace {

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::CButton_LED;
using VaduZiriZOV4er::GameBase::CButtonEx;
namespace Math = VaduZiriZOV4er::Base::Math;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// The five looks of the test sheet: normal, over, pushed, pushed and over, disabled (cells 0-4 of a 5 x 1 sheet).
constexpr std::uint32_t kLooks[5] = {0xFF101010u, 0xFF202020u, 0xFF303030u, 0xFF404040u, 0xFF505050u};

// The using-declaration makes _Look callable from the tests, so a look can be checked by its
// number without drawing it.
class Probe : public CButton {
 public:
  using CButton::_Look;
};

// What a button shows after a frame: "!" when UpdateInput acted, then P pushed, D pushed down and U released in
// this frame, O pointer over (reacting), F pointer entered, X disabled; after ":" the look.
std::string Summary(Probe& b, bool acted) {
  // The letters are added in a fixed order because the tests compare the whole string. A toggle
  // button clicked in the frame the pointer arrives gives "!PDOF:3", and a flag set by mistake
  // fails as surely as a missing one.
  std::string s = acted ? "!" : "";
  s += b.IsPush() ? "P" : "";
  s += b.IsPushDown() ? "D" : "";
  s += b.IsPushUp() ? "U" : "";
  s += b.IsIntersectMouse() ? "O" : "";
  s += b.IsIntersectMouseFirst() ? "F" : "";
  s += b.IsDisable() ? "X" : "";
  return s + ":" + std::to_string(b._Look());
}

// The fixture owns the sheet and the buttons get only its raw pointer. Each test's buttons are
// locals, so they are gone before the sheet is destroyed.
class ButtonTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    // 20 x 20 cells; the normal look is transparent left of x = 5.
    sheet = Sheet(100, 20, [](int x, int) { return x < 5 ? 0u : kLooks[x / 20]; });
  }
  // After the 5 x 1 grid come five cell positions, column before row, in the order of kLooks. The
  // single-column label sheet of the LED tests therefore passes 0, 0, 0, 1, 0, 2 and so on
  // instead.
  bool CreateOn(CButton& b) { return b.Create(sheet.get(), 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0); }
  std::unique_ptr<G3D::CTextureMulti> sheet;
};

// One row of input with the Summary expected after it. Rows that leave out the last member get 0
// there, so nothing is called before the frame.
struct Frame {
  int x, y;
  bool click;
  const char* expected;
  char before = 0;  // 'x' Disable, 'u' PushUp before the frame
};

struct Behaviour {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. It runs once,
  // after Create and SetPos and before the first frame.
  void (*setup)(CButton&);
  std::vector<Frame> frames;
};

// With the button at (10, 10) its cell covers 10 to 29 on both axes. In the alpha case x = 12 is
// column 2 of the cell, which is transparent, and x = 18 is column 8, which is opaque. The last
// case shows that Disable leaves the push in place: "PX:4" still has its P.
TEST_F(ButtonTest, ReactsFrameByFrame) {
  const Behaviour behaviours[] = {
      {"stays pushed: shows look 2 under the pointer and ignores clicks",
       [](CButton&) {},
       {{5, 5, false, ":0"}, {15, 15, false, "OF:1"}, {15, 15, true, "!PD:2"}, {15, 15, true, "P:2"}}},
      {"toggle: down and up only in the frame of the click",
       [](CButton& b) { b.SetEnablePushUp(true); },
       {{15, 15, true, "!PDOF:3"}, {15, 15, false, "PO:3"}, {15, 15, true, "!UO:1"}, {15, 15, false, "O:1"}}},
      {"automatic release: clicked in frame 0, up in the 7th Update",
       [](CButton& b) { b.SetAutoPushUp(true); },
       {{15, 15, true, "!PD:2"},
        {15, 15, false, "P:2"},
        {15, 15, false, "P:2"},
        {15, 15, false, "P:2"},
        {15, 15, false, "P:2"},
        {15, 15, false, "P:2"},
        {15, 15, false, "UO:1"},
        {15, 15, false, "O:1"}}},
      {"alpha hit mode: a transparent pixel does not push",
       [](CButton& b) { b.SetIntersectModeAlpha(true); },
       {{12, 15, true, ":0"}, {18, 15, true, "!PD:2"}}},
      {"the hit rectangle leaves out its right and bottom edges",
       [](CButton&) {},
       {{30, 10, true, ":0"}, {10, 30, true, ":0"}, {29, 29, true, "!PD:2"}}},
      {"Disable, then PushUp enables again",
       [](CButton& b) { b.Disable(); },
       {{15, 15, true, "X:4"}, {15, 15, true, "!PD:2", 'u'}, {15, 15, true, "PX:4", 'x'}}},
  };
  for (const Behaviour& behaviour : behaviours) {
    SCOPED_TRACE(behaviour.name);
    Probe b;
    ASSERT_TRUE(CreateOn(b));
    b.SetPos(10, 10);
    behaviour.setup(b);
    for (std::size_t i = 0; i < behaviour.frames.size(); ++i) {
      const Frame& f = behaviour.frames[i];
      if (f.before == 'x') b.Disable();
      if (f.before == 'u') b.PushUp();
      // Input comes first, then Update, and the flags are read after both. The automatic release
      // happens in Update, so its frame reads "UO:1" without the "!" of an acting UpdateInput.
      const bool acted = b.UpdateInput(f.x, f.y, f.click);
      b.Update();
      EXPECT_EQ(Summary(b, acted), f.expected) << "frame " << i;
    }
  }
}

TEST_F(ButtonTest, CreateReleaseAndRecreate) {
  Probe b;
  EXPECT_FALSE(b.Create(nullptr, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0));
  EXPECT_FALSE(b.UpdateInput(5, 5, true));
  EXPECT_FALSE(b.IsPush());
  ASSERT_TRUE(CreateOn(b));
  EXPECT_EQ(b.GetSize().cx, 20);
  b.SetPos(10, 10);
  b.SetIntersectRect(0, 0, 40, 40);
  b.SetEnablePushUp(true);
  // The cell ends at 30, so (35, 35) hits only through the enlarged rectangle. No Update follows,
  // and the next check shows that Recreate keeps even the flags that last a single frame.
  b.UpdateInput(35, 35, true);
  b.Recreate();
  EXPECT_EQ(Summary(b, false), "PDOF:3");
  EXPECT_EQ(b.GetIntersectRect().right, 40);
  EXPECT_EQ(b.GetPos().x, 10);
  // Release resets the hit rectangle to kNoRect but leaves the options alone, and Recreate cannot
  // revive the button afterwards.
  b.Release();
  EXPECT_FALSE(b.IsCreate());
  EXPECT_EQ(b.GetIntersectRect().left, CButton::kNoRect);
  EXPECT_TRUE(b.IsEnablePushUp()) << "options stay";
  b.Recreate();
  EXPECT_FALSE(b.IsCreate()) << "a released button stays released";
}

TEST_F(ButtonTest, TheFiveLooksDrawPlainlyAndThroughAMatrix) {
  struct LookCase {
    void (*make)(CButton&);
  };
  const LookCase looks[5] = {
      {[](CButton&) {}},
      {[](CButton& b) { b.UpdateInput(25, 25, false); }},
      {[](CButton& b) { b.PushDown(); }},
      {[](CButton& b) {
        // Without this option a pushed button ignores the pointer and would stay at look 2 instead
        // of reaching look 3.
        b.SetEnablePushUp(true);
        b.PushDown();
        b.UpdateInput(25, 25, false);
      }},
      {[](CButton& b) { b.Disable(); }},
  };
  Math::Matrix4x4 moved;
  Math::MatrixTranslation(moved, 100.0f, 50.0f, 0.0f);
  for (int look = 0; look < 5; ++look) {
    SCOPED_TRACE(look);
    Probe b;
    ASSERT_TRUE(CreateOn(b));
    b.SetPos(10, 10);
    looks[look].make(b);
    ASSERT_EQ(b._Look(), look);
    const auto plain = Drawn([&] { b.Draw(kWhite); });
    EXPECT_EQ(At(plain, 25, 25), kLooks[look] & 0xFFFFFFu);
    const RECT extent = Extent(plain);
    EXPECT_EQ(extent.right, 30);
    EXPECT_EQ(extent.bottom, 30);
    // Only cell 0 has transparent columns, five of them, so the normal look starts at 10 + 5 = 15
    // and the others at 10.
    EXPECT_EQ(extent.left, look == 0 ? 15 : 10);
    const auto matrix = Drawn([&] { b.DrawMatrix(kWhite, moved); });
    EXPECT_EQ(At(matrix, 125, 75), kLooks[look] & 0xFFFFFFu);
    EXPECT_EQ(Extent(matrix).right, 130);
    EXPECT_EQ(Extent(matrix).bottom, 80);
  }
}

TEST_F(ButtonTest, ThePulseStartsWideAndFlatRelaxesInEightFramesAndRestartsOnEntry) {
  auto wide = Sheet(200, 20, [](int, int) { return 0xFFFFFFFFu; });  // 40 x 20 cells
  CButtonEx b;
  ASSERT_TRUE(b.Create(wide.get(), 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0));
  b.SetPos(200, 100);
  // One whole frame in the order input, update, draw. The fixed y of 110 is the middle of the
  // cell, so x alone decides whether the pointer is over it: 0 is off, 210 is on.
  const auto frame = [&](int x) {
    b.UpdateInput(x, 110, false);
    b.Update();
    return Extent(Drawn([&] { b.Draw(kWhite); }));
  };
  EXPECT_EQ(frame(0).right, 240) << "no pulse before the pointer enters";

  // The first frame over the button draws one step (of 8) into the pulse: scale 1 + 0.5 sin, 0.5 + 0.5 cos of
  // 7/32 of a turn about the cell's centre (220, 110).
  const float sx = 1.0f + 0.5f * Math::CSinTable::Sin(112), sy = 0.5f + 0.5f * Math::CSinTable::Cos(112);
  // Installed after the pulse-free frame, so the calls examined below come from the first pulsing
  // frame alone.
  orvane_test::d3d::DeviceProxy* proxy = G3D::CD3DDeviceTestAccess::InstallProxy(device);
  RECT pulse = frame(210);
  EXPECT_TRUE(b.IsPulsing());
  // Drawn with linear filtering, and point filtering is put back.
  std::vector<DWORD> filters;
  for (const auto& call : proxy->calls) {
    if (call.name == "SetTextureStageState" && call.a == 0 && call.b == D3DTSS_MINFILTER) filters.push_back(call.c);
  }
  EXPECT_EQ(filters, (std::vector<DWORD>{D3DTEXF_LINEAR, D3DTEXF_POINT}));
  // The sine is about 0.98 and the cosine about 0.195, which makes the cell about 59.6 wide and
  // 11.9 high instead of 40 x 20.
  EXPECT_NEAR(pulse.right - pulse.left, 40.0f * sx, 1.0f);
  EXPECT_NEAR(pulse.bottom - pulse.top, 20.0f * sy, 1.0f);
  EXPECT_NEAR((pulse.left + pulse.right) / 2.0f, 220.0f, 1.0f);
  EXPECT_NEAR((pulse.top + pulse.bottom) / 2.0f, 110.0f, 1.0f);
  EXPECT_GT(pulse.right - pulse.left, 58);
  EXPECT_LT(pulse.bottom - pulse.top, 13);
  // The frame above was the first of the eight, these are the second to the seventh, and the next
  // call ends the pulse. The pointer stays over the button throughout, which does not start a new
  // one.
  for (int i = 2; i <= 7; ++i) frame(210);
  EXPECT_TRUE(b.IsPulsing());
  pulse = frame(210);
  EXPECT_FALSE(b.IsPulsing()) << "normal after 8 frames";
  EXPECT_EQ(pulse.left, 200);
  EXPECT_EQ(pulse.right, 240);
  EXPECT_EQ(pulse.bottom, 120);

  // Leaving in the middle of a pulse and entering again starts it over.
  frame(0);
  frame(210);
  frame(210);
  frame(0);
  pulse = frame(210);
  EXPECT_NEAR(pulse.right - pulse.left, 40.0f * sx, 1.0f);
}

// Label, plate and mask have different colours, so an extent taken for the label's red alone
// measures the label even with the other two drawn around it.
class LedTest : public ButtonTest {
 protected:
  static constexpr std::uint32_t kLabel = 0xFFFF0000u;
  static constexpr std::uint32_t kPlate = 0xFF002000u;
  void SetUp() override {
    ButtonTest::SetUp();
    label = Sheet(30, 50, [](int, int y) { return y < 10 ? kLabel : 0xFF0000FFu; });  // 1 x 5 looks of 30 x 10
    plate = Sheet(60, 10, [](int, int) { return kPlate; });
    mask = Sheet(60, 10, [](int x, int) { return x == 0 ? 0xFF0000FFu : 0u; });
  }
  std::unique_ptr<G3D::CTextureMulti> label, plate, mask;
};

TEST_F(LedTest, TheLabelPausesScrollsOutWrapsAndStaysInsideThePlate) {
  CButton_LED b;
  ASSERT_TRUE(b.Create(label.get(), plate.get(), mask.get(), 1, 5, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4));
  EXPECT_EQ(b.m_Scale, 1.0f);
  EXPECT_EQ(b.m_WrapDistance, 30.0f) << "the label's cell width";
  EXPECT_EQ(b.m_ScrollSpeed, 3.0f);
  b.SetPos(100, 100);
  const auto labelExtent = [&] { return Extent(Drawn([&] { b.Draw(kWhite); }), kLabel & 0xFFFFFFu); };

  // At the left edge (-1), clipped 2 pixels in from the plate's edge; plate and mask drawn too.
  RECT shown = labelExtent();
  EXPECT_EQ(shown.left, 102);
  // The label starts at 100 - 1 = 99 and is 30 wide, so its right end at 129 is unclipped.
  EXPECT_EQ(shown.right, 129);
  const auto screen = Drawn([&] { b.Draw(kWhite); });
  EXPECT_EQ(At(screen, 150, 105), kPlate & 0xFFFFFFu);
  EXPECT_EQ(At(screen, 100, 105), 0x0000FFu) << "the mask over the plate";

  for (int i = 0; i < 180; ++i) b.Update();
  EXPECT_EQ(b.GetScrollPos(), -1.0f) << "180 frames of pause";
  b.Update();
  EXPECT_EQ(b.GetScrollPos(), -4.0f);
  for (int i = 0; i < 9; ++i) b.Update();
  EXPECT_EQ(b.GetScrollPos(), -31.0f) << "past the wrap distance";
  // -31 lies beyond -30, so the position jumps to the plate's width of 60 and the same Update
  // takes off the step of 3.
  b.Update();
  EXPECT_EQ(b.GetScrollPos(), 57.0f) << "wrapped to the plate's width and moved on";
  shown = labelExtent();
  EXPECT_EQ(shown.left, 157);
  EXPECT_EQ(shown.right, 160) << "clipped at the plate's right edge";
  // 19 steps of 3 bring 57 down to exactly 0.
  for (int i = 0; i < 19; ++i) b.Update();
  EXPECT_EQ(b.GetScrollPos(), 0.0f);
  b.Update();
  EXPECT_EQ(b.GetScrollPos(), 0.0f) << "a new pause where the label lines up with the left edge";
}

TEST_F(LedTest, TheLabelFollowsTheCallersMatrixInsideThePlate) {
  CButton_LED b;
  ASSERT_TRUE(b.Create(label.get(), plate.get(), mask.get(), 1, 5, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4));
  b.SetPos(100, 100);
  // Squeezed to half its height about the top of the screen, then moved down by 100.
  Math::Matrix4x4 squeeze, move, m;
  Math::MatrixScaling(squeeze, 1.0f, 0.5f, 1.0f);
  Math::MatrixTranslation(move, 0.0f, 100.0f, 0.0f);
  // The squeeze has to be the left factor to act first: rows 100 to 110 become 50 to 55, then 150
  // to 155. In the other order they would end at 100 to 105.
  Math::MatrixMultiply(m, squeeze, move);
  const RECT shown = Extent(Drawn([&] { b.DrawMatrix(kWhite, m); }), kLabel & 0xFFFFFFu);
  EXPECT_EQ(shown.left, 102);
  EXPECT_EQ(shown.right, 129);
  EXPECT_EQ(shown.top, 150);
  EXPECT_EQ(shown.bottom, 155);
}

TEST_F(LedTest, ThePlainCreateIsRefusedWithItsBox) {
  CButton_LED b;
  EXPECT_FALSE(b.Create(label.get(), 1, 5, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4));
  EXPECT_FALSE(b.IsCreate());
  // Checked before the second Create, so the count belongs to the refused overload alone. ASSERT
  // stops the test before boxes[0] is read from an empty list.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "「電光掲示板」風ボタンでは、|こっちの「Create」は使用禁止！");
  EXPECT_FALSE(b.Create(label.get(), nullptr, mask.get(), 1, 5, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4));
}

}  // namespace
