// The blind and wave transitions: which strips each draws, from where to where, in which colour, and its
// result, at the listed progress values and picture sizes; the wave's shift rule; the black of the both-picture
// waves on the screen.
#include "trans3d_test_util.h"

#include "transitions/trans3d/trans3d_blind.h"
#include "transitions/trans3d/trans3d_wave.h"

#include <string>

namespace {

using namespace orvane_test::trans;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

class StripTest : public SceneFixture {
 protected:
  // A solid picture of the size.
  std::unique_ptr<G3D::CD3DTexture> Solid(int w, int h, std::uint32_t argb) {
    auto texture = std::make_unique<G3D::CD3DTexture>();
    texture->SetManaged(false);
    EXPECT_TRUE(texture->Create(w, h, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    EXPECT_TRUE(texture->Fill(argb));
    return texture;
  }
};

// ---- blinds ----

struct Strip {
  float left, top, right, bottom;  // the source rectangle, drawn at its own place
};

// The strips of one axis: s, s + pitch ... with the opening o each (rows when horizontal).
std::vector<Strip> Slats(int count, int pitch, int opening, int w, int h, bool horizontal) {
  std::vector<Strip> strips;
  for (int i = 0; i < count; ++i) {
    const float s = float(i * pitch);
    strips.push_back(horizontal ? Strip{0, s, float(w), s + opening} : Strip{s, 0, s + opening, float(h)});
  }
  return strips;
}

TEST_F(StripTest, BlindsOpenTheirStripsAsListed) {
  struct Case {
    std::string what;
    G3D::ITrans3DBase* transition;
    int w, h, progress;
    bool result;
    std::uint32_t argb;
    std::vector<Strip> strips;
  };
  // Bands 0..12 of Blind3 at p 512 on 600 rows: band 37, front 50.
  std::vector<Strip> blind3;
  for (int i = 0; int o : {37, 37, 37, 37, 34, 30, 26, 22, 18, 14, 10, 6, 2}) {
    blind3.push_back({0, float(i * 37), 64, float(i * 37 + o)});
    ++i;
  }
  // Blind5 at p 1022 on 600 rows: front 100, bands from the bottom; the seventeenth (s = 592, opening 36)
  // reaches past the top.
  std::vector<Strip> blind5;
  for (int i = 0; 100 - 4 * i > 0 && i < 17; ++i) {
    const int s = i * 37, o = std::min(37, 100 - 4 * i);
    blind5.push_back({0, float(600 - s - o), 64, float(600 - s)});
  }
  // Blind6 at p 512 on 160 columns: band 10, front 512 x (10 + 64) / 1024 = 37, bands 0..9 from the right.
  std::vector<Strip> blind6;
  for (int i = 0; i < 10; ++i) {
    const int s = i * 10, o = std::min(10, 37 - 4 * i);
    blind6.push_back({float(160 - s - o), 0, float(160 - s), 32});
  }
  // 16 rows: bands of 1, front p x (1 + 64) / 1024.
  std::vector<Strip> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back({0, float(i), 64, float(i + 1)});
  const std::vector<Case> cases = {
      {"Blind1 p 512: 19 slats of 16 rows", new G3D::CTrans3DBlind1(), 64, 600, 512, true, kWhite,
       Slats(19, 32, 16, 64, 600, true)},
      {"Blind1 p 31: empty slats draw nothing", new G3D::CTrans3DBlind1(), 64, 600, 31, true, kWhite, {}},
      {"BlindFade1 p 512: alpha 128", new G3D::CTrans3DBlindFade1(), 64, 600, 512, true, 0x80FFFFFFu,
       Slats(19, 32, 16, 64, 600, true)},
      {"Blind2 p 1000: columns open 31", new G3D::CTrans3DBlind2(), 100, 20, 1000, true, kWhite,
       Slats(4, 32, 31, 100, 20, false)},
      {"Blind3 p 512: the front runs out", new G3D::CTrans3DBlind3(), 64, 600, 512, false, kWhite, blind3},
      {"Blind5 p 1022: reaches the top", new G3D::CTrans3DBlind5(), 64, 600, 1022, true, kWhite, blind5},
      {"BlindFade6 p 512", new G3D::CTrans3DBlindFade6(), 160, 32, 512, false, 0x80FFFFFFu, blind6},
      {"Blind3 on 15 rows", new G3D::CTrans3DBlind3(), 64, 15, 512, false, kWhite, {}},
      {"Blind3 on 16 rows, p 1022: bands of 1", new G3D::CTrans3DBlind3(), 64, 16, 1022, true, kWhite, sixteen},
      {"Blind4 p 0: nothing", new G3D::CTrans3DBlind4(), 64, 64, 0, true, kWhite, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<G3D::ITrans3DBase> transition(c.transition);
    EXPECT_EQ(transition->GetDrawType(), G3D::Trans3DDraw_New);
    auto texture = Solid(c.w, c.h, 0xFF0000FFu);
    RecordingPicture picture(texture.get(), device);
    EXPECT_EQ(transition->DrawNew(device, &picture, c.progress), c.result);
    ASSERT_EQ(picture.calls.size(), c.strips.size());
    for (std::size_t i = 0; i < c.strips.size(); ++i) {
      const auto& call = picture.calls[i];
      const Strip& e = c.strips[i];
      EXPECT_EQ(call.kind, "DrawStretch");  // one list of the strips, each at its own place
      EXPECT_EQ(call.argb, c.argb);
      const G3D::RectF strip{e.left, e.top, e.right, e.bottom};
      ExpectRect(call.src, strip, int(i));
      ExpectRect(call.dst, strip, int(i));
    }
  }
  // The end: the whole picture in white.
  auto texture = Solid(64, 64, 0xFF0000FFu);
  RecordingPicture picture(texture.get(), device);
  EXPECT_TRUE(G3D::CTrans3DBlindFade3().DrawNew(device, &picture, 1023));
  ASSERT_EQ(picture.calls.size(), 1u);
  EXPECT_EQ(picture.calls[0].kind, "Draw");
  EXPECT_EQ(picture.calls[0].argb, kWhite);
}

// ---- waves ----

TEST(WaveShift, IsTheTableTimesTheAmplitudeRoundedDown) {
  struct Case {
    int index, amplitude, shift;
  };
  for (const Case c : {Case{0, 255, 0}, {128, 128, 128}, {640, 128, 128}, {64, 100, 70}, {257, 1, -1},
                       {384, 255, -255}, {256 + 128 + 512, 2, -2}, {-128, 10, -10}, {127, 255, 254}}) {
    EXPECT_EQ(G3D::WaveShift(c.index, c.amplitude), c.shift) << c.index << " x " << c.amplitude;
  }
}

TEST_F(StripTest, WavesShiftWholeStripsAsListed) {
  struct Case {
    std::string what;
    G3D::ITrans3DBase* transition;
    int w, h, progress;
    int strips;         // strips drawn per picture
    bool columns;
    int phase, step, amplitude;  // strip i at table index phase + step x i
    std::uint32_t oldArgb, newArgb;  // 0: that picture is not drawn
  };
  const std::vector<Case> cases = {
      {"Wave1 p 512", new G3D::CTrans3DWave1(), 64, 256, 512, 64, false, 512, 4, 128, 0x7FFFFFFFu, 0},
      {"Wave1 on 602 rows", new G3D::CTrans3DWave1(), 16, 602, 300, 150, false, 300, 4, 75, 0xB4FFFFFFu, 0},
      {"Wave1 on 3 rows", new G3D::CTrans3DWave1(), 64, 3, 512, 0, false, 0, 0, 0, 0, 0},
      {"Wave2 p 100", new G3D::CTrans3DWave2(), 64, 40, 100, 10, false, 924, 4, 231, 0, 0x19FFFFFFu},
      {"Wave4 p 512: columns", new G3D::CTrans3DWave4(), 30, 16, 512, 7, true, 512, 4, 128, 0x7FFFFFFFu, 0},
      {"Wave5 p 1022: columns", new G3D::CTrans3DWave5(), 9, 16, 1022, 2, true, 2, 4, 0, 0, 0xFFFFFFFFu},
      {"Wave3 p 511", new G3D::CTrans3DWave3(), 64, 160, 511, 40, false, 511, 8, 255, kWhite, 0x7FFFFFFFu},
      {"Wave3 p 512", new G3D::CTrans3DWave3(), 64, 160, 512, 40, false, 512, 8, 256, kWhite, 0x80FFFFFFu},
      {"Wave3 p 1022", new G3D::CTrans3DWave3(), 64, 160, 1022, 40, false, 1022, 8, 1, kWhite, 0xFFFFFFFFu},
      {"Wave6 p 300: columns", new G3D::CTrans3DWave6(), 160, 20, 300, 40, true, 300, 8, 150, kWhite, 0x4BFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<G3D::ITrans3DBase> transition(c.transition);
    auto oldTexture = Solid(c.w, c.h, 0xFFFF0000u), newTexture = Solid(c.w, c.h, 0xFF0000FFu);
    RecordingPicture oldPicture(oldTexture.get(), device), newPicture(newTexture.get(), device);
    bool result = false;
    switch (transition->GetDrawType()) {
      case G3D::Trans3DDraw_Old: result = transition->DrawOld(device, &oldPicture, c.progress); break;
      case G3D::Trans3DDraw_New: result = transition->DrawNew(device, &newPicture, c.progress); break;
      default: result = transition->DrawOldNew(device, &oldPicture, &newPicture, c.progress); break;
    }
    EXPECT_TRUE(result);
    for (const auto& [picture, argb] : {std::pair{&oldPicture, c.oldArgb}, std::pair{&newPicture, c.newArgb}}) {
      ASSERT_EQ(picture->calls.size(), argb ? std::size_t(c.strips) : 0u);
      for (int i = 0; i < static_cast<int>(picture->calls.size()); ++i) {
        const auto& call = picture->calls[i];
        const float s = float(4 * i), d = float(G3D::WaveShift(c.phase + c.step * i, c.amplitude));
        const float w = float(c.w), h = float(c.h);
        const G3D::RectF src = c.columns ? G3D::RectF{s, 0, s + 4, h} : G3D::RectF{0, s, w, s + 4};
        const G3D::RectF dst = c.columns ? G3D::RectF{s, d, s + 4, h + d} : G3D::RectF{d, s, w + d, s + 4};
        EXPECT_EQ(call.kind, "DrawStretch");
        EXPECT_EQ(call.argb, argb);
        ExpectRect(call.src, src, i);
        ExpectRect(call.dst, dst, i);
      }
    }
    // Wave1 at 512: the strip at y = 0 stays, the one at y = 128 moves right by 128.
    if (c.what == "Wave1 p 512") {
      EXPECT_EQ(oldPicture.calls[0].dst.left, 0.0f);
      EXPECT_EQ(oldPicture.calls[32].dst.left, 128.0f);
    }
  }
}

TEST_F(StripTest, BothPictureWavesRippleOnBlack) {
  auto oldTexture = Solid(640, 480, 0xFFFF0000u), newTexture = Solid(640, 480, 0xFF0000FFu);
  G3D::CTextureSingleInD3DWrapperNonOwner oldPicture(oldTexture.get()), newPicture(newTexture.get());
  // Strip 16 (rows 64-67) at p 256 has phase 256 + 128: shifted left by the amplitude 128, leaving its right end
  // black; strip 48 (phase 640 = 128) moves right, leaving its left end black.
  device->ClearTarget(0xFF00FF00u);
  ASSERT_TRUE(G3D::CTrans3DWave3().DrawOldNew(device, &oldPicture, &newPicture, 256));
  std::vector<std::uint32_t> screen = Screen();
  auto at = [&](int x, int y) { return screen[static_cast<std::size_t>(y) * 640 + x]; };
  EXPECT_EQ(at(639, 64), 0xFF000000u);
  EXPECT_EQ(at(512, 64), 0xFF000000u);
  EXPECT_NE(at(511, 64), 0xFF000000u);
  EXPECT_EQ(at(0, 192), 0xFF000000u);
  EXPECT_EQ(at(127, 192), 0xFF000000u);
  EXPECT_NE(at(128, 192), 0xFF000000u);
  EXPECT_NE(at(0, 0), 0xFF00FF00u);  // the whole target was cleared first
  // Too short for a strip: Wave3 leaves black, Wave1 draws nothing and is true.
  auto flat = Solid(640, 3, 0xFFFF0000u);
  G3D::CTextureSingleInD3DWrapperNonOwner flatPicture(flat.get());
  device->ClearTarget(0xFF00FF00u);
  ASSERT_TRUE(G3D::CTrans3DWave3().DrawOldNew(device, &flatPicture, &flatPicture, 300));
  EXPECT_EQ(Screen(), std::vector<std::uint32_t>(640 * 480, 0xFF000000u));
  device->ClearTarget(0xFF00FF00u);
  EXPECT_TRUE(G3D::CTrans3DWave1().DrawOld(device, &flatPicture, 300));
  EXPECT_EQ(Screen(), std::vector<std::uint32_t>(640 * 480, 0xFF00FF00u));
  // The ends: old picture at 0 for Wave1 and Wave3, nothing for Wave2; at 1023 nothing for Wave1, new for 2 and 3.
  RecordingPicture oldView(oldTexture.get(), device), newView(newTexture.get(), device);
  EXPECT_TRUE(G3D::CTrans3DWave1().DrawOld(device, &oldView, 0));
  EXPECT_TRUE(G3D::CTrans3DWave1().DrawOld(device, &oldView, 1023));
  EXPECT_TRUE(G3D::CTrans3DWave2().DrawNew(device, &newView, 0));
  EXPECT_TRUE(G3D::CTrans3DWave2().DrawNew(device, &newView, 1023));
  EXPECT_TRUE(G3D::CTrans3DWave6().DrawOldNew(device, &oldView, &newView, 0));
  EXPECT_TRUE(G3D::CTrans3DWave6().DrawOldNew(device, &oldView, &newView, 1023));
  ASSERT_EQ(oldView.calls.size(), 2u);
  ASSERT_EQ(newView.calls.size(), 2u);
  for (const auto* calls : {&oldView.calls, &newView.calls})
    for (const auto& call : *calls) {
      EXPECT_EQ(call.kind, "Draw");
      EXPECT_EQ(call.argb, kWhite);
    }
  EXPECT_FALSE(G3D::CTrans3DWave3().DrawOldNew(device, &oldView, nullptr, 300));
  EXPECT_FALSE(G3D::CTrans3DWave4().DrawOld(nullptr, &oldView, 300));
}

}  // namespace
