// Motion textures: the kind table, the four-state machine with its counters, and what each effect draws on the
// software device (alpha sequences, pivots, offsets, spins, filters, the caller's matrix, the cell copy after a
// device reset).
#include "gamebase/motion/distortion_motion.h"
#include "gamebase/motion/motion_effects.h"
#include "gamebase/motion/motion_texture.h"
#include "base/math/sin_table.h"
#include "graphics3d/device/restore.h"

#include "gamebase_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace {

using namespace VaduZiriZOV4er::GameBase;
using VaduZiriZOV4er::Base::Math::Matrix4x4;
using orvane_test::gamebase::DeviceBench;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

// ---- factory ----

TEST(MotionTextureFactoryTest, KindsMakeTheirClassesAndEveryOtherKindTheNullTexture) {
  // The pairs run in step from kind 2 to 41: each even kind is a plain effect and the odd kind
  // after it the same effect with a fade. Kinds 1, 42 and 43 stand outside that pattern. The
  // entries -1, 0 and 44 probe both sides of the table, so a kind added at 44 has to change this
  // list too.
  const struct {
    int kind;
    std::type_index type;
  } cases[] = {
      {0, typeid(CNullMotionTexture)},          {-1, typeid(CNullMotionTexture)},
      {44, typeid(CNullMotionTexture)},         {1, typeid(CFadeMotionTexture)},
      {2, typeid(CZoom1MotionTexture)},         {3, typeid(CZoomFade1MotionTexture)},
      {4, typeid(CZoom2MotionTexture)},         {5, typeid(CZoomFade2MotionTexture)},
      {6, typeid(CZoom3MotionTexture)},         {7, typeid(CZoomFade3MotionTexture)},
      {8, typeid(CZoom4MotionTexture)},         {9, typeid(CZoomFade4MotionTexture)},
      {10, typeid(CZoom5MotionTexture)},        {11, typeid(CZoomFade5MotionTexture)},
      {12, typeid(CZoom6MotionTexture)},        {13, typeid(CZoomFade6MotionTexture)},
      {14, typeid(CZoom7MotionTexture)},        {15, typeid(CZoomFade7MotionTexture)},
      {16, typeid(CZoom8MotionTexture)},        {17, typeid(CZoomFade8MotionTexture)},
      {18, typeid(CZoom9MotionTexture)},        {19, typeid(CZoomFade9MotionTexture)},
      {20, typeid(CZoom10MotionTexture)},       {21, typeid(CZoomFade10MotionTexture)},
      {22, typeid(CZoom11MotionTexture)},       {23, typeid(CZoomFade11MotionTexture)},
      {24, typeid(CZoom12MotionTexture)},       {25, typeid(CZoomFade12MotionTexture)},
      {26, typeid(CMove1MotionTexture)},        {27, typeid(CMoveFade1MotionTexture)},
      {28, typeid(CMove2MotionTexture)},        {29, typeid(CMoveFade2MotionTexture)},
      {30, typeid(CMove3MotionTexture)},        {31, typeid(CMoveFade3MotionTexture)},
      {32, typeid(CMove4MotionTexture)},        {33, typeid(CMoveFade4MotionTexture)},
      {34, typeid(CMove5MotionTexture)},        {35, typeid(CMoveFade5MotionTexture)},
      {36, typeid(CMove6MotionTexture)},        {37, typeid(CMoveFade6MotionTexture)},
      {38, typeid(CRotate1MotionTexture)},      {39, typeid(CRotateFade1MotionTexture)},
      {40, typeid(CRotate2MotionTexture)},      {41, typeid(CRotateFade2MotionTexture)},
      {42, typeid(CZyamizyami1MotionTexture)},  {43, typeid(CZyamizyami2MotionTexture)},
  };
  CMotionTextureFactory factory;
  for (const auto& c : cases) {
    // Each pass makes one object and gives it back to the same factory, so no two products are
    // alive together.
    CMotionTextureBase* made = factory.Create(c.kind);
    ASSERT_NE(made, nullptr) << c.kind;
    // typeid of the dereferenced pointer yields the dynamic class, and the comparison is exact: a
    // class derived from the expected one would fail. The ASSERT above stops the test before a
    // null pointer is dereferenced here.
    EXPECT_EQ(std::type_index(typeid(*made)), c.type) << c.kind;
    EXPECT_EQ(made->GetState(), CMotionTextureBase::kHidden) << c.kind;
    factory.Destroy(made);
  }
  // Nothing is asserted here; the check is that destroying a null pointer returns at all.
  factory.Destroy(nullptr);
}

// ---- state machine ----

// The fade's counter value; 0 at its start, 256 at its end.
int Fade(CFadeMotionTexture& m) { return m.GetCounterValue(0); }

// Updates until the object stops moving; the number of updates (at most 1000).
int UpdatesUntilStill(CMotionTextureBase& m) {
  // The limit keeps a motion that never settles from hanging the run: the function then returns
  // 1000, which no caller expects. An object that is already still gives 0.
  int n = 0;
  while (m.IsMoving() && n < 1000) {
    m.Update();
    ++n;
  }
  return n;
}

// No length is set, so the motion has the length a new object starts with. Each start only enters
// the moving state; it takes the following Update to reach the shown or hidden end, even with
// nothing to run through.
TEST(MotionTextureStateTest, LengthZeroTakesOneUpdateEitherWay) {
  CFadeMotionTexture m;
  m.StartIn();
  EXPECT_TRUE(m.IsMovingIn());
  m.Update();
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kShown);
  m.StartOut();
  EXPECT_TRUE(m.IsMovingOut());
  m.Update();
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kHidden);
  EXPECT_FALSE(m.IsVisible());
}

// A start that matches the present state must not rewind the counters. After Show the fade stands
// at 256, and a StartIn that began a new motion would drop it back to 0 and leave the shown state.
TEST(MotionTextureStateTest, StartsThatAreAlreadyUnderWayChangeNothing) {
  CFadeMotionTexture m;
  m.SetMotionFrame(8);
  m.StartOut();  // hidden: nothing
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kHidden);
  m.Show();
  m.StartIn();  // shown: nothing
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kShown);
  EXPECT_EQ(Fade(m), 256);
  m.Show();  // shown and still: nothing
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kShown);
}

// Worked for k = 3: Show puts the counter on step 8, five out-updates bring it to step 3 and the
// fade to 256 * 3 / 8 = 96. StartIn keeps the 96, and 8 - 3 = 5 updates lead back to shown, which
// is as many as the out-motion had run.
TEST(MotionTextureStateTest, AReversedOutMotionNeedsTheFramesItHasRun) {
  constexpr int kFrames = 8;
  for (int k = 0; k < kFrames; ++k) {
    CFadeMotionTexture m;
    m.SetMotionFrame(kFrames);
    m.Show();
    m.StartOut();
    for (int i = 0; i < kFrames - k; ++i) m.Update();
    // With k = 0 the out-motion has run all eight steps and the object is hidden, so there is no
    // motion left to reverse.
    if (k == 0) {
      EXPECT_FALSE(m.IsVisible()) << "an out-motion run to its end hides";
      continue;
    }
    EXPECT_EQ(Fade(m), 256 * k / kFrames) << k;
    m.StartIn();
    EXPECT_EQ(Fade(m), 256 * k / kFrames) << "reversal keeps the step, k = " << k;
    EXPECT_EQ(UpdatesUntilStill(m), kFrames - k) << k;
    EXPECT_EQ(m.GetState(), CMotionTextureBase::kShown);
  }
}

// Both jumps are made from inside a motion. One step of six puts the fade at about 42 on the way
// in, and one step out leaves it at about 213, so the exact 256 and 0 show that the counters move
// along with the state.
TEST(MotionTextureStateTest, ShowAndHideJumpToTheEnds) {
  CFadeMotionTexture m;
  m.SetMotionFrame(6);
  m.StartIn();
  m.Update();
  m.Show();
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kShown);
  EXPECT_EQ(Fade(m), 256);
  m.StartOut();
  m.Update();
  m.Hide();
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kHidden);
  EXPECT_EQ(Fade(m), 0);
}

// The sign must not reach the counters, or the update count and the end value would go wrong in
// either direction.
TEST(MotionTextureStateTest, ANegativeLengthActsAsItsAbsoluteValue) {
  CFadeMotionTexture m;
  m.SetMotionFrame(-4);
  m.StartIn();
  EXPECT_EQ(UpdatesUntilStill(m), 4);
  EXPECT_EQ(Fade(m), 256);
  m.SetMotionFrame(-6);
  // The Hide is needed before the Show: on an object that is shown and still, Show does nothing,
  // and the counters would not be placed on the last step of the new length 6.
  m.Hide();
  m.Show();
  EXPECT_EQ(Fade(m), 256) << "Show puts the counters on step |frames|";
  m.StartOut();
  EXPECT_EQ(UpdatesUntilStill(m), 6);
}

// Alpha is held within 0 to 255 at both ends, while the tag and its position take negative values
// as they are. The first two lines pin what a new object starts with.
TEST(MotionTextureStateTest, ClampedAlphaAndTagsThatComeBackUnchanged) {
  CNullMotionTexture m;
  EXPECT_EQ(m.GetTag(), -1);
  EXPECT_EQ(m.GetAlpha(), 255);
  m.SetAlpha(300);
  EXPECT_EQ(m.GetAlpha(), 255);
  m.SetAlpha(-5);
  EXPECT_EQ(m.GetAlpha(), 0);
  m.SetTag(7);
  m.SetTagPos(-3, 9);
  EXPECT_EQ(m.GetTag(), 7);
  EXPECT_EQ(m.GetTagPos().x, -3);
  EXPECT_EQ(m.GetTagPos().y, 9);
}

// ---- drawing ----

constexpr std::uint32_t kMotionWhite = 0xFFFFFFFFu;

// A white picture on a cleared black screen serves two measurements: the extent of the non-black
// pixels is the drawn area, and the brightness of one pixel is the alpha it was drawn with. An
// object drawn at alpha 0 therefore has an empty extent.
class MotionDrawTest : public DeviceBench {
 protected:
  // The base SetUp has to run first, since the picture is created on the device it makes.
  void SetUp() override {
    DeviceBench::SetUp();
    picture = Sheet(128, 64, [](int, int) { return kMotionWhite; });
  }

  // The screen after one Draw (or DrawMatrix with the matrix) of the object.
  std::vector<std::uint32_t> Frame(CMotionTextureBase& m, const Matrix4x4* matrix = nullptr) {
    // Drawn clears the target first, so a frame never holds remains of the one before and two
    // frames can be compared whole.
    return Drawn([&] {
      if (matrix != nullptr) {
        m.DrawMatrix(matrix);
      } else {
        m.Draw();
      }
    });
  }
  // The grey level of the picture's centre pixel drawn at (100, 100).
  int Level(CMotionTextureBase& m) { return static_cast<int>(At(Frame(m), 164, 132) & 0xFF); }
  // The object of the kind with the 128 x 64 picture at (100, 100), frames long, moved in by step updates.
  std::unique_ptr<CMotionTextureBase> InMotion(int kind, int frames, int step) {
    std::unique_ptr<CMotionTextureBase> m(factory.Create(kind));
    // The texture goes in before StartIn because setting a new texture hides the object, which
    // would cancel a motion already begun. The picture stays owned by the fixture and has to
    // outlive the returned object.
    m->SetTexture(picture.get());
    m->SetPos(100, 100);
    m->SetMotionFrame(frames);
    m->StartIn();
    // Step 0 gives the very first picture of the motion; a step equal to the frame count gives the
    // finished, shown state.
    for (int i = 0; i < step; ++i) m->Update();
    return m;
  }
  static int Width(const RECT& r) { return r.right - r.left; }
  static int Height(const RECT& r) { return r.bottom - r.top; }

  CMotionTextureFactory factory;
  std::unique_ptr<G3D::CTextureMulti> picture;
};

// The expected levels follow 255 * counter / 256 rounded down: with four frames the counter runs
// 0, 64, 128, 192, 256, which gives 0, 63, 127, 191, 255.
TEST_F(MotionDrawTest, FadeRunsItsAlphaUpAndBack) {
  CFadeMotionTexture m;
  m.SetTexture(picture.get());
  m.SetPos(100, 100);
  m.SetMotionFrame(4);
  m.StartIn();
  // The first level is taken before any update, so the way in has five values. The way out is
  // measured after updates only and has four, since its start is the 255 already seen.
  std::vector<int> levels{Level(m)};
  for (int i = 0; i < 4; ++i) {
    m.Update();
    levels.push_back(Level(m));
  }
  EXPECT_EQ(levels, (std::vector<int>{0, 63, 127, 191, 255}));
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kShown);
  m.StartOut();
  levels.clear();
  for (int i = 0; i < 4; ++i) {
    m.Update();
    levels.push_back(Level(m));
  }
  EXPECT_EQ(levels, (std::vector<int>{191, 127, 63, 0}));
  EXPECT_FALSE(m.IsVisible());
}

TEST_F(MotionDrawTest, ZoomsScaleAboutTheirPivots) {
  // The 128 x 64 picture at (100, 100) ends at (228, 164) and has its centre at (164, 132). Half
  // size about that centre leaves 32 pixels left and right of it and 16 above and below, hence
  // (132, 116)-(196, 148).
  const RECT whole{100, 100, 228, 164};
  // Zoom1 at half its motion: half size about the centre.
  EXPECT_EQ(Extent(Frame(*InMotion(2, 4, 2))), (RECT{132, 116, 196, 148}));
  // Zoom3 starts 1.7 times as large, Zoom4 at 0.3 times, both about the centre.
  const RECT large = Extent(Frame(*InMotion(6, 4, 0)));
  // 1.7 times 128 is 217.6 and 1.7 times 64 is 108.8, which no whole pixel rectangle meets; the
  // tolerance allows for rounding at both edges.
  EXPECT_NEAR(Width(large), 128 * 1.7, 1.5);
  EXPECT_NEAR(Height(large), 64 * 1.7, 1.5);
  EXPECT_NEAR((large.left + large.right) / 2.0, 164, 1.0);
  const RECT small = Extent(Frame(*InMotion(8, 4, 0)));
  EXPECT_NEAR(Width(small), 128 * 0.3, 1.5);
  EXPECT_NEAR((small.top + small.bottom) / 2.0, 132, 1.0);
  // Zoom9-12 at half their motion keep the top, bottom, left and right edge; the opposite edge has moved in and
  // the other axis is whole.
  const struct {
    int kind;
    // Pointers to RECT members let one loop check four directions: the kept edge is compared
    // exactly, the moved edge only by how far it has come.
    LONG RECT::*kept;
    LONG RECT::*moved;
  } edges[] = {{18, &RECT::top, &RECT::bottom},
               {20, &RECT::bottom, &RECT::top},
               {22, &RECT::left, &RECT::right},
               {24, &RECT::right, &RECT::left}};
  for (const auto& e : edges) {
    const RECT r = Extent(Frame(*InMotion(e.kind, 4, 2)));
    const bool vertical = e.kept == &RECT::top || e.kept == &RECT::bottom;
    EXPECT_EQ(r.*e.kept, whole.*e.kept) << e.kind;
    // The distance is bounded from below only, so the test demands a visible squeeze without
    // fixing its curve.
    EXPECT_GT(std::abs(r.*e.moved - whole.*e.moved), 8) << e.kind;
    // When the kept edge is the top or bottom, the height is what shrinks, so the width must still
    // be 128; for a left or right edge the height must still be 64.
    EXPECT_EQ(vertical ? Width(r) : Height(r), vertical ? 128 : 64) << e.kind;
  }
  // At the end of the motion every zoom draws the plain picture.
  for (int kind = 2; kind <= 25; ++kind) {
    // Three updates stop one short of the end and the fourth finishes the motion. The range
    // includes the fading kinds, which must be back at a visible alpha by then for the extent to
    // match.
    auto m = InMotion(kind, 4, 3);
    m->Update();
    EXPECT_EQ(m->GetState(), CMotionTextureBase::kShown) << kind;
    EXPECT_EQ(Extent(Frame(*m)), whole) << kind;
  }
}

TEST_F(MotionDrawTest, MovesFollowTheirSinePaths) {
  const struct {
    int kind, frames, step, bottom;  // the rectangle's height
    // Offsets are in pixels from the object's y of 200, negative upwards, and k is half the
    // rectangle's height in integer division. Kinds 26 and 28 are measured at half their motion,
    // 30 and 32 at a quarter, the steps at which they are a full k away.
    int offset;
  } cases[] = {
      {26, 4, 2, 100, -50},  // Move1 at mid-motion: half the height higher
      {26, 4, 2, 101, -50},  // an odd height halves to k = 50
      {26, 4, 0, 100, 0},    {28, 4, 2, 100, 50},  {30, 4, 1, 100, -50}, {32, 4, 1, 100, 50},
      {34, 4, 0, 100, 50},   // Move5 starts k below
      {36, 4, 0, 100, -50},  // Move6 starts k above
      {35, 4, 4, 100, 0},    // MoveFade5 ends in place
  };
  // The sheet has 128 rows so that rectangles of 100 and 101 rows both fit inside it.
  auto tall = Sheet(128, 128, [](int, int) { return kMotionWhite; });
  for (const auto& c : cases) {
    std::unique_ptr<CMotionTextureBase> m(factory.Create(c.kind));
    m->SetTexture(tall.get());
    // InMotion cannot be used here, because the rectangle has to be in place before the frame is
    // measured and differs per case.
    m->SetRect(RECT{0, 0, 128, c.bottom});
    m->SetPos(100, 200);
    m->SetMotionFrame(c.frames);
    m->StartIn();
    for (int i = 0; i < c.step; ++i) m->Update();
    const RECT drawn = Extent(Frame(*m));
    EXPECT_EQ(drawn.top, 200 + c.offset) << c.kind << " at step " << c.step;
    // A move shifts the picture without scaling it, so the height stays that of the rectangle.
    EXPECT_EQ(Height(drawn), c.bottom) << c.kind;
  }
}

// A square of side 64 turned by theta has a bounding box 64 * (|cos| + |sin|) wide: 64 unturned
// and about 90.5 at 45 degrees. A scale mixed into the turn would break that relation at some
// step.
TEST_F(MotionDrawTest, RotateFade2TurnsWithoutScaling) {
  auto square = Sheet(64, 64, [](int, int) { return kMotionWhite; });
  constexpr int kFrames = 8;
  CRotateFade2MotionTexture m;
  m.SetTexture(square.get());
  m.SetPos(200, 200);
  m.SetMotionFrame(kFrames);
  m.SetAlpha(255);
  m.StartIn();
  for (int step = 1; step < kFrames; ++step) {
    m.Update();
    const int r = m.GetCounterValue(0);
    // The angle is rebuilt from the object's own counter. The table entry is widened to 64 bits
    // before the multiplication so that the product cannot overflow, and the shift divides by
    // 65536: an entry of 32768 would give 512.
    const int theta = static_cast<int>(
        (static_cast<std::int64_t>(VaduZiriZOV4er::Base::Math::CSinTable::Entry(r / 8)) * 1024) >> 16);
    // Absolute values make the width formula hold in every quadrant.
    const double c = std::fabs(VaduZiriZOV4er::Base::Math::CosLookup(theta));
    const double s = std::fabs(VaduZiriZOV4er::Base::Math::CSinTable::Sin(theta));
    const RECT drawn = Extent(Frame(m));
    EXPECT_NEAR(Width(drawn), 64 * (c + s), 2.5) << "step " << step;
    // The object sits at x = 200 and is 64 wide, so its centre must stay at 232.
    EXPECT_NEAR((drawn.left + drawn.right) / 2.0, 232, 1.0) << "turns about its centre, step " << step;
  }
}

// Kind 1 must leave the filter at 2, kinds 26 to 37 must leave what they found, and the remaining
// kinds up to 41 must leave 1.
TEST_F(MotionDrawTest, StageZeroFilterAfterEachKindOfDraw) {
  for (int kind = 1; kind <= 41; ++kind) {
    // Two starting values are needed to tell a draw that sets the filter from one that leaves it
    // alone: with just one, both could end on the same number.
    for (const DWORD before : {1u, 2u}) {
      auto m = InMotion(kind, 4, 2);
      device->SetTextureFilter(0, before, before);
      // The returned pixels are not needed; the draw is made for the stage state it leaves behind.
      Frame(*m);
      const DWORD expected = kind == 1 ? 2u : (kind >= 26 && kind <= 37 ? before : 1u);
      EXPECT_EQ(device->GetStageState(0).minFilter, expected) << kind;
      EXPECT_EQ(device->GetStageState(0).magFilter, expected) << kind;
    }
  }
}

// Doubling (32, 16)-(96, 48) gives (64, 32)-(192, 96), and adding the position (100, 100) gives
// the expected rectangle. Applied after the position, the matrix would give (264, 232)-(392, 296);
// applied before the pivot, (132, 116)-(260, 180). The three orders cannot be confused.
TEST_F(MotionDrawTest, ACallersMatrixActsAfterThePivotAndBeforeThePosition) {
  auto m = InMotion(2, 4, 2);  // Zoom1 at half size about the centre: (32, 16)-(96, 48) of the picture
  Matrix4x4 twice;
  VaduZiriZOV4er::Base::Math::MatrixScaling(twice, 2.0f, 2.0f, 1.0f);
  EXPECT_EQ(Extent(Frame(*m, &twice)), (RECT{164, 132, 292, 196}));
}

TEST_F(MotionDrawTest, TextureChangesAndTheNullTexture) {
  CNullMotionTexture m;
  m.SetTexture(picture.get());
  m.SetPos(100, 100);
  m.StartIn();
  EXPECT_EQ(Extent(Frame(m)), (RECT{100, 100, 228, 164})) << "drawn plainly while moving in";
  // The length is still zero, so this one update ends the way in, and StartOut then finds a shown
  // object to move out.
  m.Update();
  m.StartOut();
  EXPECT_EQ(Extent(Frame(m)), (RECT{0, 0, 0, 0})) << "nothing while moving out";
  m.Update();
  // The object is hidden at this point and has to be shown again, otherwise the empty frame below
  // would prove nothing about the null texture.
  m.Show();
  m.SetTexture(nullptr);
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kShown) << "a null texture keeps the state";
  EXPECT_EQ(Extent(Frame(m)), (RECT{0, 0, 0, 0}));
  m.SetTexture(picture.get());
  EXPECT_EQ(m.GetState(), CMotionTextureBase::kHidden) << "a new texture hides";
}

TEST_F(MotionDrawTest, ACellCopyDrawsTheSameAfterADeviceReset) {
  // Each 64 x 32 cell has its own colour, and the low three bits of x are mixed in, so a copy from
  // the wrong cell or shifted by a pixel differs from the right one.
  const std::uint32_t colours[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};
  const std::string file =
      WriteBmp("cells.bmp", 128, 64, [&](int x, int y) { return colours[(y / 32) * 2 + x / 64] ^ (x & 7); });
  G3D::CTextureMulti sheet;
  ASSERT_TRUE(sheet.LoadFromFile(file.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  CFadeMotionTexture m;
  // Cell (1, 1) begins at (64, 32) of the sheet, which is colour index 1 * 2 + 1 = 3. There x & 7
  // is 0, so the first drawn pixel is exactly 0xFFFF00.
  m.SetDivideTexture(&sheet, 2, 2, 1, 1);
  EXPECT_EQ(m.GetRect().right, 64);
  EXPECT_EQ(m.GetRect().bottom, 32);
  m.SetPos(10, 20);
  m.Show();
  const auto before = Frame(m);
  EXPECT_EQ(At(before, 10, 20), 0xFFFF00u);
  EXPECT_EQ(Extent(before), (RECT{10, 20, 74, 52}));

  // Release comes before restore, as in a device reset. The sheet must hold its pixels again after
  // the second pass, since the cell is copied from it once more.
  RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
  RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  // This check gives the last one its meaning: the copy has really been lost, so an equal frame
  // afterwards can only come from OnResetDevice.
  EXPECT_NE(Frame(m), before) << "the private copy comes back blank until the cell is copied again";
  m.OnResetDevice();
  EXPECT_EQ(Frame(m), before);
}

}  // namespace
