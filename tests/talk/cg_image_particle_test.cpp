// The particle layer on the software device, with its generators seeded: counts of every kind after given
// frames, the direction window, amount 0, the manager's 1000 advance frames, culling, the screen effects off,
// refused kinds and sprites, and the cap on particles that never meet their end.
#include "../gamebase/gamebase_device.h"
#include "gamebase/texture/texture_pool.h"
#include "talk/image/cg_image_manager.h"
#include "graphics3d/texture/quad_batch.h"
#include "talk/image/cg_image_particle.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;

class CgImageParticle : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetScreenSize(1280, 720);
    config.SetSetting(GL::Setting::kEffects, 1);
    manager = std::make_unique<GL::CTalkCgImageManager>(&config, &pool);
    sprite = WriteBmp("dot.bmp", 8, 8, [](int, int) { return 0x808080u; });
    GL::CParticleBase::SeedRandom(5489u);
  }
  void TearDown() override {
    manager.reset();
    DeviceBench::TearDown();
  }
  GL::ParticleInitializeInfo Info(float speed, int amount, float x = 320.0f, float y = 240.0f, int centre = 0,
                                  int width = 0) {
    GL::ParticleInitializeInfo info;
    info.file[2] = sprite;
    info.param1 = speed;
    info.param2 = 0.0f;
    info.param3 = centre;
    info.param4 = width;
    info.param5 = amount;
    info.param6 = x;
    info.param7 = y;
    return info;
  }
  static std::size_t Count(GL::CTalkCgImageParticle1& layer) { return layer.GetEmitter()->GetParticles().size(); }

  GL::CConfigData config;
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  std::unique_ptr<GL::CTalkCgImageManager> manager;
  std::string sprite;
};

TEST_F(CgImageParticle, CountsOfEveryKindAfterGivenFrames) {
  struct Case {
    int kind;
    float speed;
    int amount;
    std::vector<std::pair<int, std::size_t>> counts;  // frames so far, particles
  };
  const std::vector<Case> cases = {
      // Bursts of 1000 x 30 / 1000 = 30: kind 0 fades by 3 a frame (gone at 85), kind 1 fills by 4 (gone at 64).
      {0, 1.0f, 1000, {{0, 30}, {84, 30}, {85, 0}, {200, 0}}},
      {1, 1.0f, 1000, {{0, 30}, {63, 30}, {64, 0}}},
      {0, 0.5f, 100, {{0, 3}, {169, 3}, {170, 0}}},
      // Fountains: up to 5 a frame, living 64 frames.
      {2, 1.0f, 1000, {{0, 0}, {10, 13}, {64, 161}, {300, 132}}},
      {3, 1.0f, 1000, {{0, 0}, {10, 13}, {64, 161}, {300, 132}}},
      // Drifts: up to 59 tries a frame, one in ten spawning; kind 5 starts 1000 frames on.
      {4, 1.0f, 1000, {{0, 0}, {10, 27}, {300, 289}}},
      {5, 1.0f, 1000, {{0, 292}, {10, 293}, {300, 332}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " speed " << c.speed << " amount " << c.amount);
    GL::CParticleBase::SeedRandom(5489u);
    GL::CTalkCgImageParticle1 layer;
    ASSERT_TRUE(layer.Create(c.kind, Info(c.speed, c.amount)));
    int done = 0;
    std::vector<std::pair<int, std::size_t>> counts;
    for (const auto& [frames, expected] : c.counts) {
      for (; done < frames; ++done) layer.Update();
      counts.emplace_back(frames, Count(layer));
    }
    EXPECT_EQ(counts, c.counts);
    // Amount 0 spawns nothing.
    ASSERT_TRUE(layer.Create(c.kind, Info(c.speed, 0)));
    for (int i = 0; i < 50; ++i) layer.Update();
    EXPECT_EQ(Count(layer), 0u);
  }
}

TEST_F(CgImageParticle, DirectionWindow) {
  using P = GL::CParticleBase;
  // Ends that coincide pass every direction.
  for (int a : {0, 100, 256, 511}) {
    EXPECT_TRUE(P::InWindow(a, 300, 0));
    EXPECT_TRUE(P::InWindow(a, 300, 1));
  }
  // Around 0 with the low end below 0: only 0 to the high end.
  for (int a = 0; a < 512; ++a) EXPECT_EQ(P::InWindow(a, 0, 100), a <= 50) << a;
  // Crossing the turn from above: 500 .. 511 and 0 .. 20.
  for (int a = 0; a < 512; ++a) EXPECT_EQ(P::InWindow(a, 510, 20), a >= 500 || a <= 8) << a;
  EXPECT_TRUE(P::InWindow(250, 256, 12));
  EXPECT_FALSE(P::InWindow(263, 256, 12));
  // At the ends of the range (no overflow): lo -511, hi -1, so no direction passes.
  for (int a : {0, 256, 511}) EXPECT_FALSE(P::InWindow(a, -2147483647 - 1, 2147483647)) << a;

  // A burst of 512 directions keeps the 51 from 0 to 50.
  GL::CTalkCgImageParticle1 layer;
  ASSERT_TRUE(layer.Create(0, Info(1.0f, 17067, 320.0f, 240.0f, 0, 100)));
  EXPECT_EQ(Count(layer), 51u);
}

TEST_F(CgImageParticle, ABurstFromTheManagerHasFadedBeforeItsFirstDrawWhenItLivesAtMost1000Frames) {
  for (const auto& [speed, faded] : {std::pair{0.1f, true}, std::pair{0.05f, false}}) {
    SCOPED_TRACE(speed);
    manager->CreateCgParticle1(10, true, 0, Info(speed, 1000));
    ASSERT_TRUE(manager->LastCreateSucceeded());
    auto* layer = dynamic_cast<GL::CTalkCgImageParticle1*>(manager->GetLayerTask(10));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetKind(), GL::CG_TASK_PARTICLE1);
    EXPECT_EQ(Count(*layer) == 0, faded);
    EXPECT_TRUE(layer->GetEmitter()->IsRunning()) << "a spent burst stays running";
  }
}

TEST_F(CgImageParticle, DrawsOnScreenSpritesOnlyAndNothingWithTheEffectsOff) {
  manager->CreateCgParticle1(10, true, 5, Info(1.0f, 3000));
  ASSERT_TRUE(manager->LastCreateSucceeded());
  auto* layer = dynamic_cast<GL::CTalkCgImageParticle1*>(manager->GetLayerTask(10));
  GL::CParticleBase* emitter = layer->GetEmitter();
  manager->Update();
  auto screen = Drawn([&] { manager->Draw(); });
  std::size_t inside = 0;
  for (const GL::Particle& p : emitter->GetParticles())
    inside += (p.x > -5.0f && p.x < 1285.0f && p.y > -5.0f && p.y < 725.0f) ? 1 : 0;
  EXPECT_GT(emitter->GetParticles().size(), inside) << "some are off the screen";
  EXPECT_GE(emitter->GetDrawnCount(), inside);
  EXPECT_LT(emitter->GetDrawnCount(), emitter->GetParticles().size());
  EXPECT_NE(Extent(screen).right, 0);

  // Bright dims the sprites: grey levels scaled by bright / 255.
  GL::CTalkCgImageParticle1 one;
  ASSERT_TRUE(one.Create(0, Info(0.01f, 34, 100.0f, 100.0f)));  // one particle, barely moving
  one.SetBright(128);
  screen = Drawn([&] { one.Draw(); });
  const std::uint32_t dimmed = At(screen, 100, 100) & 0xFF;
  one.SetBright(255);
  screen = Drawn([&] { one.Draw(); });
  EXPECT_LT(dimmed, At(screen, 100, 100) & 0xFF);
  EXPECT_GT(dimmed, 0u);

  // Off the screen: not drawn.
  ASSERT_TRUE(one.Create(0, Info(0.01f, 34, -100.0f, -100.0f)));
  Drawn([&] { one.Draw(); });
  EXPECT_EQ(one.GetEmitter()->GetParticles().size(), 1u);
  EXPECT_EQ(one.GetEmitter()->GetDrawnCount(), 0u);

  // The effects off: the particles still move but nothing is drawn.
  config.SetSetting(GL::Setting::kEffects, 0);
  const GL::Particle before = emitter->GetParticles().front();
  manager->Update();
  screen = Drawn([&] { manager->Draw(); });
  EXPECT_EQ(Extent(screen), (RECT{0, 0, 0, 0}));
  EXPECT_NE(emitter->GetParticles().front().x, before.x);
}

// A steady emitter of two sprites at a high amount: its sprites go as a few lists per sprite (strips of rows) and
// give the pixels of drawing each one by itself.
TEST_F(CgImageParticle, SpritesDrawAsAFewListsPerSpriteAsOneByOne) {
  GL::ParticleInitializeInfo info = Info(1.0f, 5000);
  info.file[0] = WriteBmp("ring.bmp", 12, 12, [](int x, int y) { return (x + y) % 3 == 0 ? 0x40A0F0u : 0x302010u; });
  info.param2 = 0.3f;
  manager->CreateCgParticle1(10, true, 5, info);
  ASSERT_TRUE(manager->LastCreateSucceeded());
  GL::CParticleBase* emitter = dynamic_cast<GL::CTalkCgImageParticle1*>(manager->GetLayerTask(10))->GetEmitter();
  manager->Update();
  const auto listed = Drawn([&] { manager->Draw(); });
  const std::size_t drawn = emitter->GetDrawnCount();
  EXPECT_GE(emitter->GetDrawCount(), 2u);
  EXPECT_LE(emitter->GetDrawCount(), 2u * (720 / 64 + 1)) << "strips of rows of each sprite";
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CQuadBatch::SetOneByOne(true);
  const auto oneByOne = Drawn([&] { manager->Draw(); });
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CQuadBatch::SetOneByOne(false);
  EXPECT_GT(drawn, 100u);
  EXPECT_EQ(emitter->GetDrawnCount(), drawn);
  EXPECT_TRUE(listed == oneByOne);
}

TEST_F(CgImageParticle, RefusedKindsAndSprites) {
  GL::CTalkCgImageParticle1 layer;
  EXPECT_FALSE(layer.Create(6, Info(1.0f, 1000)));
  EXPECT_FALSE(layer.Create(-1, Info(1.0f, 1000)));
  GL::ParticleInitializeInfo missing = Info(1.0f, 1000);
  missing.file[0] = (dataHome_ / "missing.bmp").string();
  log.Clear();
  EXPECT_FALSE(layer.Create(0, missing));
  bool named = false;
  for (const std::string& line : log.Lines()) named = named || line.find("missing.bmp") != std::string::npos;
  EXPECT_TRUE(named);
  manager->CreateCgParticle1(10, true, 0, missing);
  EXPECT_FALSE(manager->LastCreateSucceeded());
  EXPECT_EQ(manager->GetLayerTask(10), nullptr);
  manager->CreateCgParticle1(10, true, 6, Info(1.0f, 1000));
  EXPECT_FALSE(manager->LastCreateSucceeded());
  // Without any sprite nothing is spawned.
  GL::ParticleInitializeInfo none = Info(1.0f, 1000);
  none.file[2].clear();
  ASSERT_TRUE(layer.Create(2, none));
  for (int i = 0; i < 20; ++i) layer.Update();
  EXPECT_EQ(Count(layer), 0u);
}

TEST_F(CgImageParticle, ParticlesThatNeverEndAreCapped) {
  GL::CTalkCgImageParticle1 layer;
  ASSERT_TRUE(layer.Create(2, Info(0.0f, 1000)));
  log.Clear();
  for (int i = 0; i < 10000; ++i) layer.Update();
  EXPECT_EQ(Count(layer), GL::CParticleBase::kMaxParticles);
  EXPECT_EQ(log.Lines().size(), 1u) << "logged once";
  // A huge amount neither overflows nor spins.
  ASSERT_TRUE(layer.Create(4, Info(1.0f, 2147483647)));
  layer.Update();
  EXPECT_LE(Count(layer), GL::CParticleBase::kMaxParticles);
}

// A fountain of a huge amount whose direction window passes nothing tries at most kMaxSpawnTries spawns an
// update: its generator has drawn the count and that many directions, not millions.
TEST_F(CgImageParticle, AFountainTriesABoundedNumberOfSpawnsAnUpdate) {
  const GL::ParticleInitializeInfo nothing = Info(1.0f, 2147483647, 320.0f, 240.0f, -2147483647 - 1, 2147483647);
  GL::CParticleBase::SeedRandom(5489u);
  GL::CTalkCgImageParticle1 layer;
  ASSERT_TRUE(layer.Create(2, nothing));
  layer.Update();
  VaduZiriZOV4er::Base::Math::CRandom reference;
  reference.SetSeed(5489u);
  const auto wanted = static_cast<std::uint32_t>(2147483647ull * 6 / 1000);  // the amount's spawns a frame
  ASSERT_GT(reference.GetRandom(wanted), GL::CParticleBase::kMaxSpawnTries);
  for (std::uint32_t i = 0; i < GL::CParticleBase::kMaxSpawnTries; ++i) reference.GenRand();
  EXPECT_EQ(GL::CParticleOfKind<2>::SharedGenerator().random.GenRand(), reference.GenRand());
  EXPECT_EQ(Count(layer), 0u);
  // The cap is the one of every layer's particles.
  EXPECT_EQ(GL::CParticleBase::kMaxParticles, 1000u);
  // The manager's creator with its 1000 warm-up updates.
  manager->CreateCgParticle1(10, true, 2, nothing);
  EXPECT_TRUE(manager->LastCreateSucceeded());
}

}  // namespace
}  // namespace orvane_test::talk
