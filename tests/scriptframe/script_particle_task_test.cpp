// The particle field with a fixed seed (start edges by angle, the life of a rising particle, the speed factor of a
// slot, empty slots, the count's bounds) and the sound task's level on the test audio output.
#include "scriptframe/script/script_particle_task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../gamebase/gamebase_device.h"
#include "support/debug_capture.h"
#include "test_audio.h"

namespace {

using VaduZiriZOV4er::GameBase::CTexturePool;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript_ParticleSpriteTask;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript_SoundTask;
using VaduZiriZOV4er::GameFrameWithScript::ScriptParticle;
using VaduZiriZOV4er::GameFrameWithScript::SetParticleRandomSeed;

constexpr int kAreaWidth = 200;
constexpr int kAreaHeight = 100;
constexpr int kW = 16;  // the particle picture
constexpr int kH = 8;

class ScriptParticleTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    SetParticleRandomSeed(1234);
    dot = WriteBmp("dot.bmp", kW, kH, [](int, int) { return 0x404040u; });
  }
  // Five slots, each the dot or a name that cannot be loaded.
  void Slots(std::string (&names)[5], unsigned loadedMask) {
    for (int i = 0; i < 5; ++i) names[i] = (loadedMask >> i) & 1u ? dot : (dataHome_ / "absent-particle.bmp").string();
  }
  std::string dot;
  CTexturePool pool;
};

TEST_F(ScriptParticleTest, TheAngleChoosesTheEdgeParticlesStartFrom) {
  enum Edge { kLeftEdge, kBottomEdge, kRightEdge, kTopEdge };
  const struct {
    int angle;
    Edge edge;
  } cases[] = {{0, kLeftEdge},    {45, kLeftEdge},    {46, kBottomEdge}, {90, kBottomEdge}, {135, kBottomEdge},
               {136, kRightEdge}, {225, kRightEdge},  {226, kTopEdge},   {400, kTopEdge},   {-10, kTopEdge},
               {315, kLeftEdge},  {360, kLeftEdge}};
  std::string names[5];
  Slots(names, 0x1F);
  for (const auto& c : cases) {
    // Speed 0: the particles stay where they started.
    CGameScript_ParticleSpriteTask field(&pool, kAreaWidth, kAreaHeight);
    ASSERT_TRUE(field.Load(names, c.angle, 0, 100));
    ASSERT_GT(field.GetParticles().size(), 20u) << c.angle;
    for (const ScriptParticle& p : field.GetParticles()) {
      switch (c.edge) {
        case kLeftEdge: EXPECT_EQ(p.x, -kW) << c.angle; break;
        case kBottomEdge: EXPECT_EQ(p.y, kAreaHeight) << c.angle; break;
        case kRightEdge: EXPECT_EQ(p.x, kAreaWidth) << c.angle; break;
        case kTopEdge: EXPECT_EQ(p.y, -kH) << c.angle; break;
      }
      // Along the edge they spread over the edge and half its length beyond each end.
      const float along = c.edge == kLeftEdge || c.edge == kRightEdge ? p.y : p.x;
      const float length = c.edge == kLeftEdge || c.edge == kRightEdge ? kAreaHeight : kAreaWidth;
      EXPECT_GE(along, -length / 2) << c.angle;
      EXPECT_LT(along, length * 1.5f) << c.angle;
    }
  }
}

TEST_F(ScriptParticleTest, RisingParticlesStartBelowTheFieldAndDieAboveMinusTheirHeight) {
  std::string names[5];
  Slots(names, 0x1F);
  CGameScript_ParticleSpriteTask field(&pool, kAreaWidth, kAreaHeight);
  ASSERT_TRUE(field.Load(names, 90, 3, 200));
  float highest = kAreaHeight;
  int seen = 0;
  for (int frame = 0; frame < 300; ++frame) {
    for (const ScriptParticle& p : field.GetParticles()) {
      EXPECT_GE(p.y, -kH);
      EXPECT_LE(p.y, kAreaHeight);
      EXPECT_LT(p.vy, 0.0f);
      EXPECT_LT(std::abs(p.vx), std::abs(p.vy) * 0.03f);  // straight up, within the direction's jitter
      highest = std::min(highest, p.y);
      ++seen;
    }
    field.Update();
  }
  EXPECT_GT(seen, 1000);
  EXPECT_LT(highest, -kH + 5.0f) << "particles died before leaving the field";
}

TEST_F(ScriptParticleTest, WithOnlySlotThreeLoadedEveryParticleUsesItAtNineTenthsOfTheSpeed) {
  std::string names[5];
  Slots(names, 1u << 3);
  orvane_test::DebugCapture log;
  CGameScript_ParticleSpriteTask field(&pool, kAreaWidth, kAreaHeight);
  ASSERT_TRUE(field.Load(names, 0, 10, 1000));
  ASSERT_GT(field.GetParticles().size(), 5u);
  for (const ScriptParticle& p : field.GetParticles()) {
    EXPECT_EQ(p.textureIndex, 3);
    // The speed is 10 + (0..9 - 3) / 10, times 0.9.
    const float v = std::hypot(p.vx, p.vy);
    EXPECT_GE(v, 9.7f * 0.9f - 0.01f);
    EXPECT_LE(v, 10.6f * 0.9f + 0.01f);
  }
  // Named once (by the picture reader, which says why), for the four empty slots of one missing name.
  EXPECT_EQ(log.Holding("absent-particle.bmp"), 1) << ::testing::PrintToString(log.Lines());
  // A field drawn: the particles add to what is below them (the device's additive group weighs the picture by
  // its own colour: 0x10 + 0x40 x 0x40 / 255).
  const auto screen = Drawn([&] { field.Draw(); }, 0xFF101010u);
  bool added = false;
  for (std::uint32_t c : screen) added = added || (c & 0xFFFFFFu) == 0x202020u;
  EXPECT_TRUE(added);
}

TEST_F(ScriptParticleTest, EmptySlotsAreNeitherLoadedNorReported) {
  std::string names[5] = {"", "", dot, "", ""};
  orvane_test::DebugCapture log;
  CGameScript_ParticleSpriteTask field(&pool, kAreaWidth, kAreaHeight);
  ASSERT_TRUE(field.Load(names, 0, 10, 1000));
  EXPECT_GT(field.GetParticles().size(), 0u);
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("画像を読み込めません"), std::string::npos) << line;
}

TEST_F(ScriptParticleTest, TheCountBoundsSpawningAndIsCappedAtOneThousand) {
  std::string names[5];
  Slots(names, 0x1F);
  {
    CGameScript_ParticleSpriteTask field(&pool, kAreaWidth, kAreaHeight);
    ASSERT_TRUE(field.Load(names, 0, 2, 0));
    for (int i = 0; i < 100; ++i) field.Update();
    EXPECT_TRUE(field.GetParticles().empty());
  }
  {
    // A small count fills its list to count x 20 and no further (speed 0: nothing leaves).
    CGameScript_ParticleSpriteTask field(&pool, kAreaWidth, kAreaHeight);
    ASSERT_TRUE(field.Load(names, 0, 0, 1));
    for (int i = 0; i < 60000 && field.GetParticles().size() < 20u; ++i) field.Update();
    EXPECT_EQ(field.GetParticles().size(), 20u);
    for (int i = 0; i < 5000; ++i) field.Update();
    EXPECT_EQ(field.GetParticles().size(), 20u);
  }
  orvane_test::DebugCapture log;
  CGameScript_ParticleSpriteTask field(&pool, kAreaWidth, kAreaHeight);
  ASSERT_TRUE(field.Load(names, 0, 0, 5000));
  EXPECT_EQ(field.GetCount(), 1000);
  EXPECT_LE(field.GetParticles().size(), 20000u);
  int lines = 0;
  for (const std::string& line : log.Lines()) lines += line.find("5000") != std::string::npos;
  EXPECT_EQ(lines, 1);
  field.Release();
  EXPECT_TRUE(field.GetParticles().empty());
  EXPECT_EQ(pool.GetEntryCount(), 0);
}

// ---- the sound task -------------------------------------------------------------------------------------------

TEST_F(ScriptParticleTest, ASoundPlaysAtTheScriptLevelTimesTheCategoryLevel) {
  orvane_test::scriptframe::TestAudio audio(window.GetHwnd());
  CGameScript_SoundTask sound;
  ASSERT_TRUE(sound.Load(audio.Tone()));
  sound.SetCategoryVolume(600);
  EXPECT_TRUE(sound.SetVolume(500));
  EXPECT_EQ(sound.GetSound().GetVolumeLevel(), 300);
  EXPECT_EQ(sound.GetVolume(), 500);

  // A missing file is named once, by the sound reader (which says why), however often a script asks for it.
  orvane_test::DebugCapture log;
  for (int again = 0; again < 2; ++again) {
    CGameScript_SoundTask missing;
    EXPECT_FALSE(missing.Load(audio.Absent()));
  }
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"CAudioFileWAVE::Load() ファイルがないか開けません。<" + audio.Absent() + ">"});
}

}  // namespace
