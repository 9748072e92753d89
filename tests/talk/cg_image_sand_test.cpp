// The sand and rain layers on the software device: seeded fields that repeat exactly, the adding rule, deaths at
// speed 0 and at the field's bounds, the burst's fades and its emitter on the smaller screen classes, the
// field's turn and the burst's graded alpha in pixels, drop images rebuilt after a reset, nothing drawn with
// the effects off, script values at the ends of the int range, and the creators through the manager.
#include "base/math/random.h"
#include "cg_image_layer_fixture.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/texture/quad_batch.h"
#include "support/debug_capture.h"
#include "talk/image/cg_image_rain.h"
#include "talk/image/cg_image_sand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

// A test's window into a field: its particles made by hand, one update at a time.
template <class Layer>
class Open : public Layer {
 public:
  std::vector<GL::CgParticle>& Particles() { return this->m_Particles; }
};

GL::CgParticle Particle(int screenX, int screenY, int direction, int speed) {
  GL::CgParticle p;
  p.x = static_cast<std::int64_t>(screenX) * 16;
  p.y = static_cast<std::int64_t>(screenY) * 16;
  p.screenX = screenX;
  p.screenY = screenY;
  p.direction = direction;
  p.speed = speed;
  return p;
}

class CgImageSand : public CgLayerBench {
 protected:
  void SetUp() override {
    CgLayerBench::SetUp();
    // Opaque squares of three shades for the grains, a white streak for the drops.
    for (int kind = 0; kind < 3; ++kind)
      Picture("parts/0_000_00" + std::to_string(kind) + ".bmp", 64, 64,
              [kind](int, int) { return 0x606060u + 0x303030u * static_cast<std::uint32_t>(kind); });
    Picture("sys/rain.bmp", 404, 32, [](int, int y) { return y < 20 ? 0xFFFFFFu : 0xFF0000u; });
  }
};

TEST_F(CgImageSand, SeededFieldsRepeatExactly) {
  const std::vector<std::function<std::unique_ptr<GL::CTalkCgImageParticleField>(std::uint32_t)>> makers = {
      [](std::uint32_t seed) {
        auto l = std::make_unique<GL::CTalkCgImageSand>();
        l->GetRandomGenerator().SetSeed(seed);
        l->Create(160, 0, 300);
        return std::unique_ptr<GL::CTalkCgImageParticleField>(std::move(l));
      },
      [](std::uint32_t seed) {
        auto l = std::make_unique<GL::CTalkCgImageRain>();
        l->GetRandomGenerator().SetSeed(seed);
        l->Create(400, 0, 3000);
        return std::unique_ptr<GL::CTalkCgImageParticleField>(std::move(l));
      },
      [](std::uint32_t seed) {
        auto l = std::make_unique<GL::CTalkCgImageRainEx>();
        l->GetRandomGenerator().SetSeed(seed);
        l->Create(300, 600, 640, 360);
        return std::unique_ptr<GL::CTalkCgImageParticleField>(std::move(l));
      },
  };
  for (const auto& make : makers) {
    auto a = make(5), b = make(5), other = make(6);
    SCOPED_TRACE(a->GetKind());
    EXPECT_TRUE(a->IsActive());
    EXPECT_GT(a->GetParticles().size(), 20u) << "the field starts full";
    EXPECT_TRUE(a->GetParticles() == b->GetParticles());
    EXPECT_FALSE(a->GetParticles() == other->GetParticles());
    for (int i = 0; i < 30; ++i) {
      a->Update();
      b->Update();
    }
    EXPECT_TRUE(a->GetParticles() == b->GetParticles());
    for (const GL::CgParticle& p : a->GetParticles()) {
      ASSERT_TRUE(p.kind >= 0 && p.kind < 3);
      ASSERT_TRUE(p.direction >= 0 && p.direction < 512);
    }
  }
}

TEST_F(CgImageSand, AddingDyingAndTheBounds) {
  // Limit 0: five grains whenever the field is empty, none while any live (a negative speed never leaves).
  Open<GL::CTalkCgImageSand> sand;
  sand.Create(-64, 0, 0);
  EXPECT_EQ(sand.GetParticles().size(), 5u);
  sand.Update();
  EXPECT_EQ(sand.GetParticles().size(), 5u);
  sand.Particles().clear();
  sand.Update();
  EXPECT_EQ(sand.GetParticles().size(), 5u);

  // Limit 3000 with 500 living: c < 1000, so GetRandom(23), at least 5.
  Open<GL::CTalkCgImageSand> many;
  many.Create(-64, 0, 3000);
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    many.Particles().assign(500, Particle(400, 300, 0, -16));
    many.GetRandomGenerator().SetSeed(seed);
    VaduZiriZOV4er::Base::Math::CRandom replica;
    replica.SetSeed(seed);
    const std::size_t added = std::max<std::uint32_t>(replica.GetRandom(23), 5);
    many.Update();
    EXPECT_EQ(many.GetParticles().size(), 500u + added) << "seed " << seed;
  }

  // A limit below 0 adds nothing; a grain of speed 0 dies in its first update; the bounds by heading.
  struct Case {
    const char* name;
    GL::CgParticle grain;
    int updatesAlive;  // it is gone after one more
  };
  const float scale = 1.0f;  // margin 128
  const std::vector<Case> cases = {
      {"speed 0", Particle(400, 300, 0, 0), 0},
      {"right, past 800 + 128", Particle(926, 300, 0, 16), 2},
      {"up, past -128", Particle(400, -126, 128, 16), 2},
      {"left and down, past -128", Particle(-126, 300, 256, 16), 2},
      {"right and down, past 600 + 128", Particle(400, 726, 384, 16), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open<GL::CTalkCgImageSand> one;
    one.Create(16, 0, -1);
    EXPECT_TRUE(one.GetParticles().empty());
    GL::CgParticle grain = c.grain;
    grain.scale = scale;
    one.Particles().assign(1, grain);
    for (int i = 0; i < c.updatesAlive; ++i) one.Update();
    EXPECT_EQ(one.GetParticles().size(), 1u);
    one.Update();
    EXPECT_TRUE(one.GetParticles().empty());
  }

  // A shower drop heading right dies once its screen x passes 1684.
  Open<GL::CTalkCgImageRain> rain;
  rain.Create(16, 0, -1);
  rain.Particles().assign(1, Particle(1680, 300, 0, 32));
  rain.Update();
  rain.Update();
  ASSERT_EQ(rain.GetParticles().size(), 1u);
  EXPECT_EQ(rain.GetParticles()[0].screenX, 1684);
  rain.Update();
  EXPECT_TRUE(rain.GetParticles().empty());
}

TEST_F(CgImageSand, BurstFadesAndItsEmitter) {
  struct Case {
    int speed;
    int updates;
    int left;
    int right;
  };
  for (const Case& c : {Case{50, 199, 71, 199}, Case{50, 200, 72, 200}, Case{50, 327, 199, 255}, Case{50, 328, 200, 255},
                        Case{49, 127, -1, 0}, Case{49, 500, 0, 0}, Case{100, 64, 0, 128}}) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " after " + std::to_string(c.updates));
    Open<GL::CTalkCgImageRainEx> burst;
    burst.Create(16, -1, 0, 0);
    GL::CgParticle drop = Particle(-400, 300, 0, c.speed);
    drop.leftAlpha = -128;
    drop.rightAlpha = 0;
    burst.Particles().assign(1, drop);
    for (int i = 0; i < c.updates; ++i) burst.Update();
    ASSERT_EQ(burst.GetParticles().size(), 1u);
    EXPECT_EQ(burst.GetParticles()[0].leftAlpha, c.left);
    EXPECT_EQ(burst.GetParticles()[0].rightAlpha, c.right);
  }

  // The emitter (640, 360) on the screen classes: new drops start 212 to 193 left of it and 10 to 1 above.
  for (const auto& [widthClass, ex, ey] : {std::tuple{0, 640, 360}, std::tuple{1, 512, 288}, std::tuple{2, 400, 225}}) {
    SCOPED_TRACE(widthClass);
    Screen(1280, widthClass);
    Open<GL::CTalkCgImageRainEx> burst;
    burst.config = &config;
    burst.Create(16, 0, 640, 360, widthClass);
    burst.Particles().clear();
    burst.Update();
    ASSERT_EQ(burst.GetParticles().size(), 5u);
    for (const GL::CgParticle& p : burst.GetParticles()) {
      // One move of at most 19 sixteenths.
      EXPECT_GE(p.screenX, ex - 212 - 2);
      EXPECT_LE(p.screenX, ex - 193 + 2);
      EXPECT_GE(p.screenY, ey - 10 - 2);
      EXPECT_LE(p.screenY, ey + 9 + 2);
    }
  }
}

TEST_F(CgImageSand, TheFieldTurnsAndTheBurstStreakBrightensToTheRight) {
  // A grain square at (100, -200), scale 1: off screen unturned, at (136, 100) after a quarter turn.
  for (const auto& [angle, extent] : {std::pair{0, RECT{0, 0, 0, 0}}, std::pair{64, RECT{136, 100, 200, 164}}}) {
    SCOPED_TRACE(angle);
    Open<GL::CTalkCgImageSand> sand;
    sand.config = &config;
    sand.Create(16, angle, -1);
    GL::CgParticle grain = Particle(100, -200, 0, 16);
    sand.Particles().assign(1, grain);
    EXPECT_EQ(Extent(Frame([&] { sand.Draw(); })), extent);
    Effects(false);
    EXPECT_EQ(Extent(Frame([&] { sand.Draw(); })), (RECT{0, 0, 0, 0})) << "nothing with the effects off";
    sand.Update();
    EXPECT_EQ(sand.GetParticles()[0].screenX, 101) << "but the grains move on";
    Effects(true);
  }

  // A burst drop at (100, 100) heading right, its left end at alpha 0 and its right end at 200: the streak
  // runs from x 201 to 403 and brightens from left to right.
  Open<GL::CTalkCgImageRainEx> burst;
  burst.config = &config;
  burst.Create(16, -1, 0, 0);
  GL::CgParticle drop = Particle(100, 100, 0, 16);
  drop.leftAlpha = 0;
  drop.rightAlpha = 200;
  burst.Particles().assign(1, drop);
  const std::vector<std::uint32_t> screen = Frame([&] { burst.Draw(); });
  const RECT extent = Extent(screen);
  EXPECT_GE(extent.left, 200);
  EXPECT_LE(extent.right, 404);
  EXPECT_GE(extent.right, 400);
  std::uint32_t previous = 0;
  for (int x = 210; x <= 400; x += 10) {
    const std::uint32_t level = At(screen, x, 105) & 0xFF;
    EXPECT_GT(level, previous) << "x " << x;
    previous = level;
  }
  EXPECT_LE(previous, 200u);
  EXPECT_GE(previous, 190u);

  // A shower drop: grey 200 at alpha 128 over black, shrunk to 0.3 of 20 rows.
  Open<GL::CTalkCgImageRain> rain;
  rain.config = &config;
  rain.Create(16, 0, -1);
  rain.Particles().assign(1, Particle(100, 100, 0, 16));
  const std::vector<std::uint32_t> shower = Frame([&] { rain.Draw(); });
  EXPECT_EQ(At(shower, 300, 105), 0x646464u);
  EXPECT_EQ(Extent(shower).bottom - Extent(shower).top, 6);
}

TEST_F(CgImageSand, SoftGrainsDrawAsTheirWholeImageWould) {
  // A soft dot around (32, 32) in grain 0 (its alpha beside it); drawn only where it holds alpha, it must give
  // the pixels of the whole image drawn through the same matrix, up to the rounding of texture coordinates
  // interpolated over a smaller quad (a few levels where a steep edge is shrunk).
  Picture("parts/0_000_000.bmp", 64, 64, [](int, int) { return 0xE0C080u; });
  std::string alpha(64 * 64, '\0');
  for (int y = 26; y < 39; ++y)
    for (int x = 26; x < 39; ++x) alpha[static_cast<std::size_t>(y * 64 + x)] = static_cast<char>(255 - 18 * std::max(std::abs(x - 32), std::abs(y - 32)));
  std::ofstream(dataHome_ / "parts" / "0_000_000.alp", std::ios::binary).write(alpha.data(), static_cast<std::streamsize>(alpha.size()));
  Open<GL::CTalkCgImageSand> sand;
  sand.config = &config;
  sand.Create(16, 0, -1);
  G3D::CTextureMulti whole;
  ASSERT_TRUE(whole.LoadFromFile("parts\\0_000_000.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  for (const auto& [x, y, scale] : {std::tuple{150, 120, 7.3f}, std::tuple{-60, 300, 11.0f}, std::tuple{500, 400, 0.4f}}) {
    GL::CgParticle grain = Particle(x, y, 0, 16);
    grain.scale = scale;
    sand.Particles().assign(1, grain);
    VaduZiriZOV4er::Base::Math::Matrix4x4 m, t;
    VaduZiriZOV4er::Base::Math::MatrixScaling(m, scale, scale, 0.0f);
    m(3, 0) = (x + 32) - 32.0f * scale;
    m(3, 1) = (y + 32) - 32.0f * scale;
    const std::vector<std::uint32_t> drawn = Frame([&] { sand.Draw(); });
    device->SetTextureFilter(0, 2, 2);
    const std::vector<std::uint32_t> reference = Frame([&] { whole.DrawMatrixAt(m, 0.0f, 0.0f, 0xFFFFFFFFu); });
    device->SetTextureFilter(0, 1, 1);
    EXPECT_NE(Extent(drawn), (RECT{0, 0, 0, 0}));
    int worst = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i)
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>((drawn[i] >> shift) & 0xFF) - static_cast<int>((reference[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, 8) << x << ", " << y;
  }
}

// Full fields of every kind (the sand straight and turned, a shower at a slant, a burst): the grains and drops
// go as a few lists and give the pixels of drawing each one by itself, in order.
TEST_F(CgImageSand, FullFieldsDrawInAFewListsAsOneByOne) {
  // Soft dots for the grains, so that thousands of them stay cheap: alpha falling off around (32, 32).
  std::string alpha(64 * 64, '\0');
  for (int y = 27; y < 38; ++y)
    for (int x = 27; x < 38; ++x)
      alpha[static_cast<std::size_t>(y * 64 + x)] = static_cast<char>(255 - 40 * std::max(std::abs(x - 32), std::abs(y - 32)));
  for (int kind = 0; kind < 3; ++kind)
    std::ofstream(dataHome_ / "parts" / ("0_000_00" + std::to_string(kind) + ".alp"), std::ios::binary)
        .write(alpha.data(), static_cast<std::streamsize>(alpha.size()));
  const std::vector<std::function<std::unique_ptr<GL::CTalkCgImageParticleField>()>> fields = {
      [] { auto f = std::make_unique<GL::CTalkCgImageSand>(); f->Create(160, 0, 800); return f; },
      [] { auto f = std::make_unique<GL::CTalkCgImageSand>(); f->Create(160, 40, 800); return f; },
      [] { auto f = std::make_unique<GL::CTalkCgImageRain>(); f->Create(400, 48, 3000); return f; },
      [] { auto f = std::make_unique<GL::CTalkCgImageRainEx>(); f->Create(300, 600, 320, 240); return f; },
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(i);
    auto field = fields[i]();
    field->config = &config;
    field->Update();
    const std::vector<std::uint32_t> listed = Frame([&] { field->Draw(); });
    const std::size_t draws = field->GetDrawCount();
    G3D::CQuadBatch::SetOneByOne(true);
    const std::vector<std::uint32_t> oneByOne = Frame([&] { field->Draw(); });
    G3D::CQuadBatch::SetOneByOne(false);
    EXPECT_TRUE(listed == oneByOne);
    EXPECT_GT(std::count_if(listed.begin(), listed.end(), [](std::uint32_t c) { return (c & 0xFFFFFFu) != 0; }), 5000);
    EXPECT_LT(draws * 10, field->GetParticles().size());
    if (i == 3) { EXPECT_EQ(draws, 1u) << "the burst's drops are of one image"; }
  }
}

TEST_F(CgImageSand, DropImagesComeBackAfterAReset) {
  for (bool burstKind : {false, true}) {
    SCOPED_TRACE(burstKind);
    std::unique_ptr<GL::CTalkCgImageRainLayer> layer;
    if (burstKind) {
      auto burst = std::make_unique<Open<GL::CTalkCgImageRainEx>>();
      burst->Create(16, -1, 0, 0);
      GL::CgParticle drop = Particle(100, 100, 0, 16);
      drop.leftAlpha = drop.rightAlpha = 200;
      burst->Particles().assign(1, drop);
      layer = std::move(burst);
    } else {
      auto rain = std::make_unique<Open<GL::CTalkCgImageRain>>();
      rain->Create(16, 0, -1);
      rain->Particles().assign(1, Particle(100, 100, 0, 16));
      layer = std::move(rain);
    }
    layer->config = &config;
    const std::vector<std::uint32_t> before = Frame([&] { layer->Draw(); });
    EXPECT_NE(Extent(before), (RECT{0, 0, 0, 0}));
    RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
    RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
    layer->OnResetDevice();
    EXPECT_TRUE(Frame([&] { layer->Draw(); }) == before);
  }
}

TEST_F(CgImageSand, ScriptValuesAtTheEndsOfTheIntRangeStayBounded) {
  DebugCapture capture;
  GL::CTalkCgImageSand sand;
  sand.Create(160, 0, INT_MAX);
  EXPECT_LE(sand.GetParticles().size(), GL::CTalkCgImageParticleField::kMaxLive);
  EXPECT_GT(sand.GetParticles().size(), GL::CTalkCgImageParticleField::kMaxLive * 9 / 10);
  EXPECT_EQ(capture.Lines().size(), 1u) << "one line for the cap";
  for (int i = 0; i < 5; ++i) sand.Update();
  EXPECT_LE(sand.GetParticles().size(), GL::CTalkCgImageParticleField::kMaxLive);
  EXPECT_EQ(capture.Lines().size(), 1u);
  // Extreme speeds, angles and emitters run without overflow (the sanitizers watch) and draw.
  for (int v : {INT_MAX, INT_MIN}) {
    GL::CTalkCgImageRainEx burst;
    burst.config = &config;
    burst.Create(v, 3000, INT_MAX, INT_MIN, 2);
    GL::CTalkCgImageRain rain;
    rain.config = &config;
    rain.Create(v, INT_MIN, 3000);
    GL::CTalkCgImageSand grains;
    grains.config = &config;
    grains.Create(v, INT_MAX, 3000);
    for (int i = 0; i < 3; ++i) {
      burst.Update();
      rain.Update();
      grains.Update();
    }
    Frame([&] {
      burst.Draw();
      rain.Draw();
      grains.Draw();
    });
    EXPECT_LE(burst.GetParticles().size(), GL::CTalkCgImageParticleField::kMaxLive);
  }
}

// ---- through the manager --------------------------------------------------------------------------------

TEST_F(CgImageSand, ManagerCreatorsPreloadsAndRestore) {
  Picture("sys/noise2_small.bmp", 64, 64, [](int x, int) { return 0x101010u * static_cast<std::uint32_t>(x % 16); });
  Picture("bg/band.bmp", 1280, 64, [](int, int) { return 0x3070B0u; });
  manager->CreateCgNoise(Manager::kNoiseLayer, true, 1280, 720);
  manager->CreateCgNoiseEx(60, true, "sys\\noise2_small.bmp", 640, 360);
  manager->CreateCgScrollX(61, true, "bg\\band.bmp", 2.0f);
  manager->CreateCgScrollY(62, true, "bg\\band.bmp", 1.0f);
  manager->CreateCgSand(Manager::kSandLayer, true, 160, 0, 300);
  manager->CreateCgRain(Manager::kRainLayer, true, 400, 0, 3000);
  manager->CreateCgRainEx(Manager::kRainExLayer, true, 300, 7, 600, 640, 360);
  const std::vector<std::pair<int, int>> kinds = {
      {Manager::kNoiseLayer, GL::CG_TASK_NOISE}, {60, GL::CG_TASK_NOISE_EX},          {61, GL::CG_TASK_SCROLL_X},
      {62, GL::CG_TASK_SCROLL_Y},               {Manager::kSandLayer, GL::CG_TASK_SAND}, {Manager::kRainLayer, GL::CG_TASK_RAIN},
      {Manager::kRainExLayer, GL::CG_TASK_RAIN_EX}};
  for (const auto& [layer, kind] : kinds) {
    ASSERT_NE(manager->GetLayerTask(layer), nullptr) << layer;
    EXPECT_EQ(manager->GetLayerTask(layer)->GetKind(), kind);
  }
  int w = 0, h = 0;
  manager->GetSize(60, &w, &h);
  EXPECT_EQ(w, 640);
  manager->Update();
  EXPECT_NE(Extent(Frame([&] { manager->Draw(); })), (RECT{0, 0, 0, 0}));

  // A saved description rebuilds every one of them.
  GL::TalkCgImageManagerData data;
  manager->GetData(&data);
  manager->Clear();
  manager->SetData(data);
  for (const auto& [layer, kind] : kinds) {
    ASSERT_NE(manager->GetLayerTask(layer), nullptr) << layer;
    EXPECT_EQ(manager->GetLayerTask(layer)->GetKind(), kind);
  }

  // A preloaded field is built by the loader pass and taken by its creator.
  manager->PreloadCgSand(100, 3, 200);
  manager->PreloadCgRainEx(100, 0, 200, 320, 200);
  ASSERT_FALSE(manager->IsLoaderStarted());
  while (manager->RunLoaderPass()) {
  }
  manager->CreateCgSand(Manager::kSandLayer, true, 100, 3, 200);
  manager->CreateCgRainEx(Manager::kRainExLayer, true, 100, 0, 200, 320, 200);
  EXPECT_EQ(manager->GetLoaderCounts().taken, 2u);
  EXPECT_EQ(manager->GetLayerTask(Manager::kSandLayer)->GetKind(), GL::CG_TASK_SAND);
}

}  // namespace
}  // namespace orvane_test::talk
