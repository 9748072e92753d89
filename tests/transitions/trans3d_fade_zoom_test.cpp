// The fade, flush and zoom transitions: what each draws at the listed progress values (colour, scale about the
// centre, filtering, result), their end rules, the flush colours on the screen and the failures without a
// device or picture.
#include "trans3d_test_util.h"

#include "base/math/sin_table.h"

#include <cmath>
#include <string>

namespace {

using namespace orvane_test::trans;
using SinTable = VaduZiriZOV4er::Base::Math::CSinTable;

// Gives each test a red old picture and a blue new one, both 640 x 480, and puts the global flush
// colours back afterwards.
class FadeZoomTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    for (auto* texture : {&oldTexture, &newTexture})
      ASSERT_TRUE(texture->Create(640, 480, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    ASSERT_TRUE(oldTexture.Fill(0xFFFF0000u));
    ASSERT_TRUE(newTexture.Fill(0xFF0000FFu));
  }
  void TearDown() override {
    // The flush colours are globals that outlive a test. Without this, a colour set here would
    // reach later tests that expect the default white.
    G3D::FlushColor = 0xFFFFFFFFu;
    G3D::FlushFadeColor = G3D::Trans3DFlushFadeColor{};
    // The textures are members, destroyed only after TearDown has run, so they are released by
    // hand before the base fixture takes its own things down.
    oldTexture.Release();
    newTexture.Release();
    SceneFixture::TearDown();
  }
  G3D::CD3DTexture oldTexture, newTexture;
};

// ---- the table of draws ----

struct FadeZoomExpected {
  // The name of the picture method that was called: Draw for the plain picture, DrawMatrixAt for a
  // scaled one.
  const char* kind;
  std::uint32_t argb;
  float scale;
  // Compared only for DrawMatrixAt; in a Draw row the value has no effect.
  DWORD filter;
};
// An empty list is a claim too: that picture must receive no draw at all.
struct DrawCase {
  G3D::Trans3DId id;
  int progress;
  bool result;
  std::vector<FadeZoomExpected> oldDraws, newDraws;
};

constexpr DWORD kPoint = D3DTEXF_POINT, kLinear = D3DTEXF_LINEAR;
constexpr std::uint32_t kFadeZoomWhite = 0xFFFFFFFFu;
// Table entries are sines scaled by 65536. Entry 64 is 46340, the sine of 45 degrees, so 128 steps
// make a quarter wave and p / 8 covers it over the progress.
float S(int i) { return static_cast<float>(SinTable::Entry(i)) / 65536.0f; }

// The fading zooms take their alpha from p / 4: ZoomFade1 at 1000 has 250, or 0xFA, and ZoomFade2
// has 255 - 250 = 5. In Zoom3 at 512 the old picture is at 1 + 0.5 x 0.7071, about 1.354, and the
// new one at 1.5 - 0.5 x 0.7071, about 1.146, with alpha 128.
TEST_F(FadeZoomTest, EachTransitionDrawsItsPicturesAsListed) {
  const DrawCase cases[] = {
      // The cross-fade: alpha 255 - p / 4 between the ends.
      {G3D::Trans_Fade, -5, true, {{"Draw", kFadeZoomWhite, 1, kPoint}}, {}},
      {G3D::Trans_Fade, 0, true, {{"Draw", kFadeZoomWhite, 1, kPoint}}, {}},
      {G3D::Trans_Fade, 4, true, {{"Draw", 0xFEFFFFFFu, 1, kPoint}}, {}},
      {G3D::Trans_Fade, 1022, true, {{"Draw", 0x00FFFFFFu, 1, kPoint}}, {}},
      {G3D::Trans_Fade, 1023, true, {}, {}},
      {G3D::Trans_Fade, 1024, true, {}, {}},
      // The new picture growing: S(p / 8), so p 512 gives T[64] / 65536, about 0.7071.
      {G3D::Trans_Zoom1, 0, true, {}, {}},
      {G3D::Trans_Zoom1, 1, true, {}, {{"DrawMatrixAt", kFadeZoomWhite, 0.0f, kPoint}}},
      {G3D::Trans_Zoom1, 512, true, {}, {{"DrawMatrixAt", kFadeZoomWhite, 46340.0f / 65536.0f, kPoint}}},
      {G3D::Trans_Zoom1, 1023, true, {}, {{"Draw", kFadeZoomWhite, 1, kPoint}}},
      {G3D::Trans_ZoomFade1, 1000, true, {}, {{"DrawMatrixAt", 0xFAFFFFFFu, S(125), kPoint}}},
      {G3D::Trans_ZoomFade1, 8, true, {}, {{"DrawMatrixAt", 0x02FFFFFFu, S(1), kPoint}}},
      // The old picture shrinking: S((1024 - p) / 8).
      {G3D::Trans_Zoom2, 0, true, {{"Draw", kFadeZoomWhite, 1, kPoint}}, {}},
      {G3D::Trans_Zoom2, 1, true, {{"DrawMatrixAt", kFadeZoomWhite, S(127), kPoint}}, {}},
      {G3D::Trans_Zoom2, 512, true, {{"DrawMatrixAt", kFadeZoomWhite, S(64), kPoint}}, {}},
      {G3D::Trans_Zoom2, 1023, true, {}, {}},
      {G3D::Trans_ZoomFade2, 1000, true, {{"DrawMatrixAt", 0x05FFFFFFu, S(3), kPoint}}, {}},
      // Both: the old picture grows 1 -> 1.5 in white, the new one settles 1.5 -> 1 fading in, filtered linearly.
      {G3D::Trans_Zoom3, 0, true, {{"Draw", kFadeZoomWhite, 1, kPoint}}, {}},
      {G3D::Trans_Zoom3, 1, true,
       {{"DrawMatrixAt", kFadeZoomWhite, 1.0f, kLinear}},
       {{"DrawMatrixAt", 0x00FFFFFFu, 1.5f - 0.5f * 804.0f / 65536.0f, kLinear}}},
      {G3D::Trans_Zoom3, 512, true,
       {{"DrawMatrixAt", kFadeZoomWhite, 1.0f + 0.5f * S(64), kLinear}},
       {{"DrawMatrixAt", 0x80FFFFFFu, 1.5f - 0.5f * S(192), kLinear}}},
      {G3D::Trans_Zoom3, 1023, true, {}, {{"Draw", kFadeZoomWhite, 1, kPoint}}},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " p " + std::to_string(c.progress));
    // The test owns the transition made here, and each row gets a new one, so nothing carries over
    // between progress values.
    std::unique_ptr<G3D::ITrans3DBase> transition(TestFactory::Make(c.id));
    ASSERT_NE(transition, nullptr);
    // These stand in for the pictures and keep a list of the calls, with colour, matrix and
    // filters, which the checks below read.
    RecordingPicture oldView(&oldTexture, device), newView(&newTexture, device);
    // A caller that left linear filtering on: every zoom puts point filtering back.
    device->SetTextureFilter(0, kLinear, kLinear);
    bool result = false;
    // The transition's own draw type picks the slot, as a caller would do it. Type 0 takes no
    // picture and has no rows here, so it counts as a failure.
    switch (transition->GetDrawType()) {
      case G3D::Trans3DDraw_Old: result = transition->DrawOld(device, &oldView, c.progress); break;
      case G3D::Trans3DDraw_New: result = transition->DrawNew(device, &newView, c.progress); break;
      case G3D::Trans3DDraw_OldNew: result = transition->DrawOldNew(device, &oldView, &newView, c.progress); break;
      default: FAIL();
    }
    EXPECT_EQ(result, c.result);
    // Everything between the ends goes through the centre of the 640 x 480 picture.
    for (const auto* recorded : {&oldView.calls, &newView.calls})
      for (const auto& call : *recorded) {
        // Scaled alike in both directions, nothing turned.
        EXPECT_FLOAT_EQ(call.m(1, 1), call.scale);
        // Any rotation or shear would show in these two terms.
        EXPECT_EQ(call.m(0, 1), 0.0f);
        EXPECT_EQ(call.m(1, 0), 0.0f);
        EXPECT_EQ(call.m(2, 2), 1.0f);
        EXPECT_EQ(call.m(3, 3), 1.0f);
        // Scaling by s about the centre moves the origin by 320 x (1 - s) across and 240 x (1 - s)
        // down. At s = 0.7071 that is about 93.7 and 70.3 pixels, and for a plain Draw at scale 1
        // it is 0.
        EXPECT_NEAR(call.moveX, 320.0f * (1.0f - call.scale), 1e-3f);
        EXPECT_NEAR(call.moveY, 240.0f * (1.0f - call.scale), 1e-3f);
      }
    for (const auto& [expected, recorded] :
         {std::pair{&c.oldDraws, &oldView.calls}, std::pair{&c.newDraws, &newView.calls}}) {
      // Fatal, because the loop below indexes both lists by the expected size.
      ASSERT_EQ(recorded->size(), expected->size());
      for (std::size_t i = 0; i < expected->size(); ++i) {
        const FadeZoomExpected& e = (*expected)[i];
        const RecordingPicture::Call& r = (*recorded)[i];
        EXPECT_EQ(r.kind, e.kind);
        EXPECT_EQ(r.argb, e.argb);
        EXPECT_FLOAT_EQ(r.scale, e.scale);
        if (r.kind == "DrawMatrixAt") {
          EXPECT_EQ(r.minFilter, e.filter);
          EXPECT_EQ(r.magFilter, e.filter);
        }
      }
    }
    // Read after the draw: Zoom3 filters linearly while drawing, yet it too must leave point
    // filtering behind. The cross-fade and the ends are left out of this check.
    const auto stage = device->GetStageState(0);
    if (c.id != G3D::Trans_Fade && c.progress > 0 && c.progress < 1023) {
      EXPECT_EQ(stage.minFilter, kPoint);
      EXPECT_EQ(stage.magFilter, kPoint);
    }
  }
}

TEST_F(FadeZoomTest, TheEndsAndFailuresOfEveryClass) {
  // Never created, so drawing it fails. That gives a picture which is not null and still cannot be
  // drawn.
  G3D::CD3DTexture empty;
  G3D::CTextureSingleInD3DWrapperNonOwner oldView(&oldTexture), newView(&newTexture), emptyView(&empty);
  // Draw types, and the interface's own draw slots, which draw nothing and return false.
  struct Type {
    G3D::Trans3DId id;
    int type;
  };
  for (const Type t : {Type{G3D::Trans_None, 0}, {G3D::Trans_Flush, 0}, {G3D::Trans_FlushFade, 0},
                       {G3D::Trans_Fade, 1}, {G3D::Trans_Zoom1, 2}, {G3D::Trans_ZoomFade1, 2},
                       {G3D::Trans_Zoom2, 1}, {G3D::Trans_ZoomFade2, 1}, {G3D::Trans_Zoom3, 3}}) {
    std::unique_ptr<G3D::ITrans3DBase> transition(TestFactory::Make(t.id));
    EXPECT_EQ(transition->GetDrawType(), t.type) << t.id;
    // The slots of the other types: the interface's bodies.
    const bool results[] = {transition->Draw(device, 512), transition->DrawOld(device, &oldView, 512),
                            transition->DrawNew(device, &newView, 512),
                            transition->DrawOldNew(device, &oldView, &newView, 512)};
    // The slots are numbered like the draw types, so results[type] is the transition's own slot
    // and is not judged here. The other three must be false.
    for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(slot == t.type || !results[slot]) << t.id << " slot " << slot;
  }
  // Without a device: None is still true, the flashes false; without a picture every draw is false.
  EXPECT_TRUE(G3D::CTrans3DNone().Draw(nullptr, 512));
  EXPECT_FALSE(G3D::CTrans3DFlush().Draw(nullptr, 512));
  EXPECT_FALSE(G3D::CTrans3DFlushFade().Draw(nullptr, 255));
  // The two ends and the middle, since the ends take a different path from the scaled or blended
  // draws between them.
  for (int p : {0, 512, 1023}) {
    EXPECT_FALSE(G3D::CTrans3DFade().DrawOld(nullptr, &oldView, p));
    EXPECT_FALSE(G3D::CTrans3DFade().DrawOld(device, nullptr, p));
    EXPECT_FALSE(G3D::CTrans3DZoom1().DrawNew(device, nullptr, p));
    EXPECT_FALSE(G3D::CTrans3DZoomFade2().DrawOld(nullptr, &oldView, p));
    // Both pictures are required at every progress. At 0 only the old one would be drawn and at
    // 1023 only the new one, yet a null for the other still gives false.
    EXPECT_FALSE(G3D::CTrans3DZoom3().DrawOldNew(device, &oldView, nullptr, p));
    EXPECT_FALSE(G3D::CTrans3DZoom3().DrawOldNew(device, nullptr, &newView, p));
  }
  // An empty picture at an end hands on the draw's false.
  EXPECT_FALSE(G3D::CTrans3DFade().DrawOld(device, &emptyView, 0));
  // 1023 is where Zoom1 makes its plain Draw, so the result checked is that of the picture itself.
  EXPECT_FALSE(G3D::CTrans3DZoom1().DrawNew(device, &emptyView, 1023));
}

// ---- on the screen ----

TEST_F(FadeZoomTest, TheFlushesFillTheScreenWithTheirColours) {
  // The index of the bottom right pixel. Together with pixel 0 it shows that the fill reaches
  // opposite corners of the screen.
  const std::size_t corner = 479 * 640 + 639;
  struct Case {
    const char* what;
    std::function<void()> set;
    bool fade;
    int progress;
    std::uint32_t expected;
  };
  // Colour parts keep their low byte: 0x101 becomes 1, and 300 becomes 300 - 256 = 44, or 0x2C.
  // For the fade the low byte of the progress is the opacity, so 256 counts as 0 and leaves the
  // green background as it was.
  const Case cases[] = {
      {"flush never set: opaque white", [] {}, false, 700, 0xFFFFFFFFu},
      {"flush: low bytes of R, G, B", [] { G3D::SetFlushColor(0x101, 2, 0x1FF); }, false, 0, 0xFF0102FFu},
      {"flush fade (300, 0, 128) at 255", [] { G3D::SetFlushFadeColor(300, 0, 128); }, true, 255, 0xFF2C0080u},
      {"flush fade: only the low byte of p", [] { G3D::SetFlushFadeColor(255, 255, 255); }, true, 256, 0xFF00FF00u},
      {"flush fade never set, half", [] {}, true, 128, 0xFF80FF80u},
  };
  for (const Case& c : cases) {
    // Both globals return to their defaults before each case, as the "never set" cases depend on
    // no earlier case having changed them.
    G3D::FlushColor = 0xFFFFFFFFu;
    G3D::FlushFadeColor = G3D::Trans3DFlushFadeColor{};
    c.set();
    // Green makes the blend visible: white at 128 over it raises red and blue to 0x80 and keeps
    // green at 0xFF.
    device->ClearTarget(0xFF00FF00u);
    const bool drawn = c.fade ? G3D::CTrans3DFlushFade().Draw(device, c.progress)
                              : G3D::CTrans3DFlush().Draw(device, c.progress);
    EXPECT_TRUE(drawn) << c.what;
    const std::vector<std::uint32_t> screen = Screen();
    EXPECT_EQ(screen[0], c.expected) << c.what;
    EXPECT_EQ(screen[corner], c.expected) << c.what;
  }
}

TEST_F(FadeZoomTest, Zoom1AtHalfwayCoversTheMiddleSeventyPercent) {
  // Red wherever the picture does not reach, so the blue pixels are exactly the ones it covers.
  device->ClearTarget(0xFFFF0000u);
  G3D::CTextureSingleInD3DWrapperNonOwner newView(&newTexture);
  ASSERT_TRUE(G3D::CTrans3DZoom1().DrawNew(device, &newView, 512));
  const std::vector<std::uint32_t> screen = Screen();
  // Walks count pixels from index from, step apart, and returns how many are blue. The position of
  // the first one goes to first, or -1 if there is none.
  auto blueRun = [&](int from, int step, int count, int* first) {
    int n = 0;
    *first = -1;
    for (int i = 0; i < count; ++i)
      if (screen[static_cast<std::size_t>(from + i * step)] == 0xFF0000FFu) {
        if (*first < 0) *first = i;
        ++n;
      }
    return n;
  };
  int firstX = 0, firstY = 0;
  // The middle row is read with step 1, and the middle column with step 640, one screen row at a
  // time.
  const int across = blueRun(240 * 640, 1, 640, &firstX), down = blueRun(320, 640, 480, &firstY);
  // 640 x 0.7071 = 452.5 and 480 x 0.7071 = 339.4 pixels, centred.
  EXPECT_NEAR(across, 452.5, 1.0);
  // A pixel is either covered or not, so the count is whole and can only come close to the
  // fractional size.
  EXPECT_NEAR(down, 339.4, 1.0);
  // Start plus half the length is the middle of the covered stretch: starting at 94 with 452
  // pixels gives 320.
  EXPECT_NEAR(firstX + across / 2.0, 320.0, 1.0);
  EXPECT_NEAR(firstY + down / 2.0, 240.0, 1.0);
}

}  // namespace
