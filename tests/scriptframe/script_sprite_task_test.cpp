// The script's picture tasks on the software device: placement, alpha, scale and rotation by pixels, the
// filter switching, the divided sprite's hidden draw, the button's parent transform, and the six button kinds
// under a simulated pointer.
#include "scriptframe/script/script_sprite_task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gamebase/gamebase_device.h"
#include "support/debug_capture.h"

namespace {

namespace Math = VaduZiriZOV4er::Base::Math;
using VaduZiriZOV4er::GameBase::CButtonEx;
using VaduZiriZOV4er::GameBase::CTexturePool;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript_ButtonSpriteTask;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript_DivideSpriteTask;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript_SpriteTask;

constexpr std::uint32_t kLeft = 0xC80000u;   // the left half of the test picture
constexpr std::uint32_t kRight = 0x0000C8u;  // its right half
constexpr std::uint32_t kSpriteLooks[5] = {0x101010u, 0x202020u, 0x303030u, 0x404040u, 0x505050u};

bool Near(std::uint32_t a, std::uint32_t b) {
  constexpr int tolerance = 2;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

bool NearRect(const RECT& a, const RECT& b) {
  return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 && std::abs(a.right - b.right) <= 1 &&
         std::abs(a.bottom - b.bottom) <= 1;
}

class ScriptSpriteTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    picture = WriteBmp("sprite.bmp", 64, 32, [](int x, int) { return x < 32 ? kLeft : kRight; });
    looks = WriteBmp("looks.bmp", 100, 20, [](int x, int) { return kSpriteLooks[x / 20]; });
  }
  // The filters of stage 0 set to a value no task sets, so that a task's own setting shows.
  void MarkFilters() { device->SetTextureFilter(0, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC); }
  DWORD MinFilter() { return device->GetStageState(0).minFilter; }

  bool LoadButton(CGameScript_ButtonSpriteTask& button, int kind) {
    return button.Load(kind, looks, false, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0);
  }

  std::string picture, looks;
  CTexturePool pool;
};

struct PlacementCase {
  const char* what;
  int x, y;
  float scaleX, scaleY;
  int rotateZ;
  RECT left, right;  // where each half lands
};

TEST_F(ScriptSpriteTest, PlacesScalesAndTurnsThePictureAboutItsCentres) {
  const PlacementCase cases[] = {
      {"placed", 10, 20, 1.0f, 1.0f, 0, {10, 20, 42, 52}, {42, 20, 74, 52}},
      // A quarter turn clockwise on screen about (32, 16): the left half goes up, the right half down.
      {"turned", 10, 20, 1.0f, 1.0f, 256, {26, 4, 58, 36}, {26, 36, 58, 68}},
      // Twice as wide and half as high about the centre (132, 116).
      {"scaled", 100, 100, 2.0f, 0.5f, 0, {68, 108, 132, 124}, {132, 108, 196, 124}},
  };
  for (const PlacementCase& c : cases) {
    CGameScript_SpriteTask sprite(&pool);
    ASSERT_TRUE(sprite.Load(picture, false));
    EXPECT_EQ(sprite.GetSize().cx, 64);
    sprite.m_Transform.x = c.x;
    sprite.m_Transform.y = c.y;
    sprite.m_Transform.scaleX = c.scaleX;
    sprite.m_Transform.scaleY = c.scaleY;
    sprite.m_Transform.rotateZ = c.rotateZ;
    sprite.SetAlpha(128);
    sprite.m_LinearFilter = false;
    const auto screen = Drawn([&] { sprite.Draw(); });
    EXPECT_PRED2(NearRect, Extent(screen, 0x640000), c.left) << c.what;
    EXPECT_PRED2(NearRect, Extent(screen, 0x000064), c.right) << c.what;
    EXPECT_PRED2(Near, At(screen, (c.left.left + c.left.right) / 2, (c.left.top + c.left.bottom) / 2), 0x640000u)
        << c.what;
  }
}

TEST_F(ScriptSpriteTest, AnXRotationDrawsInPerspective) {
  CGameScript_SpriteTask sprite(&pool);
  ASSERT_TRUE(sprite.Load(picture, false));
  sprite.m_Transform.x = 100;
  sprite.m_Transform.y = 100;
  sprite.m_Transform.rotateX = 128;  // an eighth of a turn: the picture leans back
  const auto screen = Drawn([&] { sprite.Draw(); });
  const RECT all = Extent(screen);
  ASSERT_NE(all.right, 0);
  EXPECT_LT(all.bottom - all.top, 28);  // foreshortened
  EXPECT_GT(all.bottom - all.top, 18);
  const auto rowWidth = [&](int y) {
    int width = 0;
    for (int x = 0; x < kWidth; ++x) width += At(screen, x, y) != 0 ? 1 : 0;
    return width;
  };
  // The edge that leans away is narrower than the edge that comes nearer.
  EXPECT_GT(std::abs(rowWidth(all.top + 1) - rowWidth(all.bottom - 2)), 3)
      << rowWidth(all.top + 1) << " vs " << rowWidth(all.bottom - 2);
}

TEST_F(ScriptSpriteTest, TheLinearFlagSetsLinearFilteringForTheDrawAndPointAfter) {
  CGameScript_SpriteTask sprite(&pool);
  ASSERT_TRUE(sprite.Load(picture, false));
  sprite.m_Transform.scaleX = 3.0f;  // the seam between the halves is stretched over several pixels
  sprite.m_Transform.x = 200;
  const auto mixed = [&](bool linear) {
    sprite.m_LinearFilter = linear;
    device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
    if (linear) MarkFilters();
    const auto screen = Drawn([&] { sprite.Draw(); });
    int count = 0;
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t c = At(screen, x, 10);
      count += (c != 0 && c != kLeft && c != kRight) ? 1 : 0;
    }
    return count;
  };
  EXPECT_GE(mixed(true), 2);
  EXPECT_EQ(MinFilter(), static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_EQ(mixed(false), 0);
}

TEST_F(ScriptSpriteTest, ADividedSpriteAtAlphaZeroIssuesNoDrawWhileAWholeSpriteDoes) {
  CGameScript_DivideSpriteTask divided(&pool);
  ASSERT_TRUE(divided.Load(picture, false, 2, 1));
  EXPECT_EQ(divided.GetSize().cx, 32);
  divided.m_CellCol = 1;
  divided.m_Transform.x = 5;
  auto screen = Drawn([&] { divided.Draw(); });
  EXPECT_PRED2(NearRect, Extent(screen), (RECT{5, 0, 37, 32}));
  EXPECT_EQ(At(screen, 6, 1), kRight);

  divided.SetAlpha(-5);
  EXPECT_EQ(divided.m_Transform.alpha, 0);
  MarkFilters();
  Drawn([&] { divided.Draw(); });
  EXPECT_EQ(MinFilter(), static_cast<DWORD>(D3DTEXF_ANISOTROPIC)) << "the hidden cell went to the device";

  CGameScript_SpriteTask sprite(&pool);
  ASSERT_TRUE(sprite.Load(picture, false));
  sprite.SetAlpha(300);
  EXPECT_EQ(sprite.m_Transform.alpha, 255);
  sprite.SetAlpha(0);
  MarkFilters();
  screen = Drawn([&] { sprite.Draw(); });
  EXPECT_EQ(MinFilter(), static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_EQ(Extent(screen).right, 0);  // drawn, fully transparent
}

TEST_F(ScriptSpriteTest, AButtonDrawsThroughTheParentTransformWithTheAlphaFactor) {
  CGameScript_ButtonSpriteTask button(&pool);
  ASSERT_TRUE(LoadButton(button, 0));
  button.SetPos(10, 20);
  EXPECT_EQ(button.GetSize().cx, 20);
  Math::Matrix4x4 parent;
  Math::MatrixTranslation(parent, 100.0f, 50.0f, 0.0f);
  const auto screen = Drawn([&] { button.DrawTransformed(parent, 128); });
  EXPECT_PRED2(NearRect, Extent(screen), (RECT{110, 70, 130, 90}));
  EXPECT_PRED2(Near, At(screen, 120, 80), 0x080808u);
  // Its own draw stays at its position, opaque.
  EXPECT_EQ(At(Drawn([&] { button.Draw(); }), 15, 25), kSpriteLooks[0]);
}

// ---- button kinds ---------------------------------------------------------------------------------------------

// Frames of pointer input: the pointer over the button, a click, eight quiet frames, a second click. What the
// button reports after each click and after the quiet frames: P pushed, D pushed down, U released.
std::string Drive(CGameScript_ButtonSpriteTask& button) {
  std::string trace;
  const auto frame = [&](bool click) {
    button.UpdateInput(click, 15, 25);
    button.Update();
  };
  const auto mark = [&] {
    trace += std::string(button.IsPush() ? "P" : "-") + (button.IsPushDown() ? "D" : "") +
             (button.IsPushUp() ? "U" : "") + " ";
  };
  frame(false);
  frame(true);
  mark();
  for (int i = 0; i < 8; ++i) frame(false);
  mark();
  frame(true);
  mark();
  return trace;
}

TEST_F(ScriptSpriteTest, TheSixKindsPushSpringBackAndToggleAsTheirTableSays) {
  const struct {
    int kind;
    const char* trace;
    bool pulses;
  } kinds[] = {
      {0, "PD P P ", false}, {1, "PD - PD ", false}, {2, "PD P -U ", false},
      {3, "PD P P ", true},  {4, "PD - PD ", true},  {5, "PD P -U ", true},
  };
  for (const auto& k : kinds) {
    CGameScript_ButtonSpriteTask button(&pool);
    ASSERT_TRUE(LoadButton(button, k.kind));
    button.SetPos(10, 20);
    EXPECT_EQ(Drive(button), k.trace) << "kind " << k.kind;
    EXPECT_EQ(dynamic_cast<CButtonEx*>(button.GetButton()) != nullptr, k.pulses) << "kind " << k.kind;
  }
}

TEST_F(ScriptSpriteTest, WithTheIntersectFlagClearedAButtonUnderThePointerIsNeitherOverNorPushed) {
  CGameScript_ButtonSpriteTask button(&pool);
  ASSERT_TRUE(LoadButton(button, 0));
  button.SetPos(10, 20);
  button.m_IntersectEnabled = false;
  EXPECT_EQ(Drive(button), "- - - ");
  EXPECT_FALSE(button.GetButton()->IsIntersectMouse());
  button.m_IntersectEnabled = true;
  button.UpdateInput(false, 15, 25);
  EXPECT_TRUE(button.GetButton()->IsIntersectMouse());
}

TEST_F(ScriptSpriteTest, AnUnknownKindLoadsTheSheetDrawsNothingAndAnswersFalse) {
  CGameScript_ButtonSpriteTask button(&pool);
  ASSERT_TRUE(LoadButton(button, 7));
  EXPECT_FALSE(button.HasButton());
  EXPECT_EQ(pool.GetEntryCount(), 1);
  button.SetPos(10, 20);
  EXPECT_EQ(Drive(button), "- - - ");
  EXPECT_FALSE(button.IsDisable());
  EXPECT_EQ(button.GetSize().cx, 0);
  EXPECT_EQ(Extent(Drawn([&] { button.Draw(); })).right, 0);
  button.Release();
  EXPECT_EQ(pool.GetEntryCount(), 0);
}

TEST_F(ScriptSpriteTest, AMissingPictureFailsTheLoadWithOneLogLinePerFile) {
  orvane_test::DebugCapture log;
  CGameScript_SpriteTask sprite(&pool);
  const std::string missing = (dataHome_ / "nowhere-sprite.bmp").string();
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(sprite.Load(missing, false));
    sprite.Draw();
  }
  EXPECT_FALSE(sprite.IsLoaded());
  // Named once, by the picture reader (which says why); the sprite's own line would name it again.
  EXPECT_EQ(log.Holding("nowhere-sprite.bmp"), 1) << ::testing::PrintToString(log.Lines());
  EXPECT_EQ(log.Holding("ファイルがないか開けません: "), 1);
}

}  // namespace
