// The distortion motion textures on the software device: the amplitude of their noise, the shader draw and the
// CPU smear of a device without pixel shader 1.4 (both repeatable with fixed seeds), the alpha of their plain
// frames, frames that cannot get their noise, the textures kept from frame to frame, and corners with depth
// meeting the plain draw.
#include "gamebase/motion/distortion_motion.h"
#include "platform/d3d8/testing.h"
#include "graphics2d/blit/blend_table.h"
#include "transitions/dissolve/dissolve.h"
#include "transitions/dissolve/dissolve_random.h"

#include "gamebase_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace VaduZiriZOV4er::GameBase;
using VaduZiriZOV4er::Base::Math::Matrix4x4;
using orvane_test::gamebase::DeviceBench;
namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

TEST(DistortionMotionTest, NoiseAmplitudeFallsWithTheCounter) {
  const struct {
    int c, rows, columns;
  } cases[] = {{1, 126, 63}, {128, 63, 31}, {254, 0, 0}, {255, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CZyamizyami1MotionTexture::NoiseAmplitude(c.c), c.rows) << c.c;
    EXPECT_EQ(CZyamizyami2MotionTexture::NoiseAmplitude(c.c), c.columns) << c.c;
  }
}

// A picture of vertical stripes (for rows moved sideways) or horizontal ones (for columns moved up and down).
class DistortionDrawTest : public DeviceBench {
 protected:
  static constexpr int kX = 100, kY = 80;

  void SetUp() override {
    DeviceBench::SetUp();
    stripes = Sheet(256, 128, [](int x, int y) { return ((x / 8 + y / 8) & 1) ? 0xFFFFFFFFu : 0xFF2040C0u; });
    vertical = Sheet(256, 128, [](int x, int) { return (x / 8) & 1 ? 0xFFFFFFFFu : 0xFF2040C0u; });
    horizontal = Sheet(256, 128, [](int, int y) { return (y / 8) & 1 ? 0xFFFFFFFFu : 0xFF2040C0u; });
  }
  void TearDown() override {
    platform::d3d8::testing::SetTextureLockRefusal(nullptr);
    DeviceBench::TearDown();
  }

  // The object of the kind moved in to counter value c (a length of 256 frames makes step and value equal).
  std::unique_ptr<CMotionTextureBase> At(int kind, int c, int alpha = 255, G3D::CTextureMulti* picture = nullptr) {
    std::unique_ptr<CMotionTextureBase> m(factory.Create(kind));
    m->SetTexture(picture != nullptr ? picture : stripes.get());
    m->SetPos(kX, kY);
    m->SetAlpha(alpha);
    m->SetMotionFrame(256);
    m->StartIn();
    for (int i = 0; i < c; ++i) m->Update();
    return m;
  }
  // The frame of the object with both generators seeded.
  std::vector<std::uint32_t> Seeded(CMotionTextureBase& m, std::uint32_t seed, const Matrix4x4* matrix = nullptr) {
    CZyamizyami1MotionTexture::GetRandom().SetSeed(seed);
    CZyamizyami2MotionTexture::GetRandom().SetSeed(seed);
    for (const auto effect : {G2D::DissolveRandomEffect::kRowSmear, G2D::DissolveRandomEffect::kColumnSmear}) {
      G2D::GetDissolveRandom(effect, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8)->SetSeed(seed);
    }
    Matrix4x4 identity;
    VaduZiriZOV4er::Base::Math::MatrixIdentity(identity);
    return Drawn([&] { m.DrawMatrix(matrix != nullptr ? matrix : &identity); });
  }
  // The plain picture at the position.
  std::vector<std::uint32_t> Plain(G3D::CTextureMulti* picture = nullptr) {
    if (picture == nullptr) picture = stripes.get();
    return Drawn([&] { picture->Draw(static_cast<float>(kX), static_cast<float>(kY), 0xFFFFFFFFu); });
  }
  static int Differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF) ? 1 : 0;
    return n;
  }

  CMotionTextureFactory factory;
  std::unique_ptr<G3D::CTextureMulti> stripes;     // a checkerboard
  std::unique_ptr<G3D::CTextureMulti> vertical;    // changes along x only
  std::unique_ptr<G3D::CTextureMulti> horizontal;  // changes along y only
};

TEST_F(DistortionDrawTest, ShaderDrawDisplacesRepeatablyAndCalmsDown) {
  for (const int kind : {42, 43}) {
    auto m = At(kind, 1);
    const auto strong = Seeded(*m, 5);
    EXPECT_EQ(strong, Seeded(*m, 5)) << kind << ": a fixed seed repeats the frame";
    EXPECT_NE(strong, Seeded(*m, 6)) << kind;
    const auto plain = Plain();
    EXPECT_GT(Differences(strong, plain), 256 * 128 / 4) << kind;
    EXPECT_EQ(Extent(strong), (RECT{kX, kY, kX + 256, kY + 128})) << kind << ": displaced inside the picture";
    auto calm = At(kind, 254);  // amplitude 0: every texel neutral, a sub-pixel offset at most
    EXPECT_LT(Differences(Seeded(*calm, 5), plain), 256 * 128 / 8) << kind;
  }
}

// Kind 42 moves rows sideways, kind 43 moves columns up and down: stripes along the moved axis change a lot,
// stripes across it far less (at the picture's edges and through filtering).
TEST_F(DistortionDrawTest, EachKindDisplacesAlongItsOwnAxis) {
  for (const auto& [kind, moved, kept] : {std::tuple{42, vertical.get(), horizontal.get()},
                                          std::tuple{43, horizontal.get(), vertical.get()}}) {
    const int along = Differences(Seeded(*At(kind, 1, 255, moved), 5), Plain(moved));
    const int across = Differences(Seeded(*At(kind, 1, 255, kept), 5), Plain(kept));
    EXPECT_GT(along, 256 * 128 / 4) << kind;
    EXPECT_LT(across * 2, along) << kind;  // swapped axes would give the opposite
  }
}

TEST_F(DistortionDrawTest, PlainFramesCarryTheCounterAlphaAndDistortedOnesThePictureAlpha) {
  auto white = Sheet(64, 64, [](int, int) { return 0xFFFFFFFFu; });
  for (const int kind : {42, 43}) {
    for (const auto& [c, level] : {std::pair{1, 255}, std::pair{255, 127}, std::pair{256, 128}}) {
      auto m = At(kind, c, 128);
      m->SetTexture(white.get());
      m->SetPos(kX, kY);
      m->SetMotionFrame(256);
      m->StartIn();
      for (int i = 0; i < c; ++i) m->Update();
      EXPECT_EQ(DeviceBench::At(Seeded(*m, 1), kX + 32, kY + 32) & 0xFF, static_cast<std::uint32_t>(level))
          << kind << " at c = " << c;
    }
    auto hidden = At(kind, 0);
    EXPECT_EQ(Extent(Seeded(*hidden, 1)), (RECT{0, 0, 0, 0})) << kind << ": c = 0 draws nothing";
  }
}

TEST_F(DistortionDrawTest, AFrameWithoutItsNoiseDrawsNothingAndKeepsNothing) {
  platform::d3d8::testing::SetTextureLockRefusal([](const D3DSURFACE_DESC& level) {
    return level.Format == D3DFMT_A8R8G8B8 && level.Height == 256 && level.Pool == D3DPOOL_MANAGED;
  });
  for (const int kind : {42, 43}) {
    auto m = At(kind, 100);
    const std::uint64_t bytes = platform::d3d8::testing::LiveResourceBytes();
    const int defaults = platform::d3d8::testing::LiveDefaultPoolResources(device->GetD3DDevice());
    EXPECT_EQ(Extent(Seeded(*m, 3)), (RECT{0, 0, 0, 0})) << kind;
    EXPECT_EQ(platform::d3d8::testing::LiveResourceBytes(), bytes) << kind;
    EXPECT_EQ(platform::d3d8::testing::LiveDefaultPoolResources(device->GetD3DDevice()), defaults) << kind;
  }
}

// What a distorted frame draws with is made once and kept while the picture moves, and released when it stops
// moving (shown, run to its end, or deleted); a kept frame draws what a new object draws, the picture's texels
// of the moment included. The 200 x 100 picture lies in a larger texture, so it is copied for the pass.
TEST_F(DistortionDrawTest, KeepsItsFrameTexturesWhileMovingAndDrawsAsANewObjectDoes) {
  auto picture = Sheet(200, 100, [](int x, int y) { return ((x / 8 + y / 8) & 1) ? 0xFFFFFFFFu : 0xFF2040C0u; });
  for (const int kind : {42, 43}) {
    SCOPED_TRACE(kind);
    const std::uint64_t before = platform::d3d8::testing::LiveResourceBytes();
    const int defaults = platform::d3d8::testing::LiveDefaultPoolResources(device->GetD3DDevice());
    auto m = At(kind, 100, 255, picture.get());
    Seeded(*m, 3);
    const std::uint64_t kept = platform::d3d8::testing::LiveResourceBytes();
    EXPECT_GT(kept, before);
    picture->FillRect(0xFFE04020u, RECT{0, 0, 100, 50});  // the picture changes between two frames
    const auto again = Seeded(*m, 4);
    EXPECT_EQ(platform::d3d8::testing::LiveResourceBytes(), kept) << "made once, not every frame";
    EXPECT_EQ(again, Seeded(*At(kind, 100, 255, picture.get()), 4)) << "drawn as a new object draws it";
    picture->FillRect(0xFF2040C0u, RECT{0, 0, 100, 50});

    m->Show();
    EXPECT_EQ(platform::d3d8::testing::LiveResourceBytes(), before) << "released when shown";
    auto ending = At(kind, 250, 255, picture.get());
    Seeded(*ending, 5);
    while (ending->IsMoving()) ending->Update();
    EXPECT_EQ(platform::d3d8::testing::LiveResourceBytes(), before) << "released at the motion's end";
    auto deleted = At(kind, 100, 255, picture.get());
    Seeded(*deleted, 6);
    deleted.reset();
    EXPECT_EQ(platform::d3d8::testing::LiveResourceBytes(), before) << "released with the object";
    EXPECT_EQ(platform::d3d8::testing::LiveDefaultPoolResources(device->GetD3DDevice()), defaults);
  }
}

TEST_F(DistortionDrawTest, CornersWithDepthMeetThePlainDraw) {
  Matrix4x4 turn;
  VaduZiriZOV4er::Base::Math::MatrixRotation(turn, 0.0f, 0.5f, 0.0f);  // about y: the right side moves in depth
  auto calm = At(42, 254);
  const RECT distorted = Extent(Seeded(*calm, 2, &turn));
  auto plain = At(42, 255);
  const RECT drawn = Extent(Seeded(*plain, 2, &turn));
  ASSERT_GT(drawn.right - drawn.left, 100);
  EXPECT_NEAR(distorted.left, drawn.left, 1);
  EXPECT_NEAR(distorted.right, drawn.right, 1);
  EXPECT_NEAR(distorted.top, drawn.top, 1);
  EXPECT_NEAR(distorted.bottom, drawn.bottom, 1);
}

// A device without pixel shader 1.4 (parameter 0) or with a single texture stage (parameter 1) smears a
// read-back copy on the CPU.
class SoftwareDistortionTest : public DistortionDrawTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    G2D::BuildBlendTables();  // the start-up object's work: the smear blends through the product table
    if (GetParam() == 0) {
      platform::d3d8::testing::SetCapsOverride([](D3DCAPS8& caps) { caps.PixelShaderVersion = 0xFFFF0103u; });
    } else {
      platform::d3d8::testing::SetCapsOverride([](D3DCAPS8& caps) { caps.MaxTextureBlendStages = 1; });
    }
    DistortionDrawTest::SetUp();
  }

  // The smear of the stripes at the strength, drawn at the position: what the frame must show.
  std::vector<std::uint32_t> Smeared(int kind, int strength, std::uint32_t seed) {
    G3D::CD3DSurface copy;
    G3D::CD3DTexture smeared;
    EXPECT_TRUE(copy.Create(D3DFMT_A8R8G8B8, 256, 128));
    EXPECT_TRUE(smeared.Create(256, 128, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    EXPECT_TRUE(G3D::CopyTextureToSurface(stripes.get(), &copy, 0, 0, 0, 0, 256, 128));
    EXPECT_TRUE(smeared.Clear());
    const auto effect =
        kind == 42 ? G2D::DissolveRandomEffect::kRowSmear : G2D::DissolveRandomEffect::kColumnSmear;
    G2D::GetDissolveRandom(effect, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8)->SetSeed(seed);
    EXPECT_TRUE(kind == 42 ? G2D::DissolveZyamiZyami1(&copy, &smeared, false, strength, 0, 0)
                           : G2D::DissolveZyamiZyami2(&copy, &smeared, false, strength, 0, 0));
    return Drawn([&] { smeared.Draw(static_cast<float>(kX), static_cast<float>(kY), 0xFFFFFFFFu); });
  }
};

TEST_P(SoftwareDistortionTest, SmearsWithStrength768PlusTheCounter) {
  for (const int kind : {42, 43}) {
    auto m = At(kind, 1);
    const auto frame = Seeded(*m, 9);
    EXPECT_EQ(frame, Seeded(*m, 9)) << kind << ": a fixed seed repeats the frame";
    const RECT drawn = Extent(frame);
    EXPECT_GT(drawn.right - drawn.left, 200) << kind;
    EXPECT_GE(drawn.left, kX) << kind;
    EXPECT_LE(drawn.bottom, kY + 128) << kind;
    EXPECT_EQ(frame, Smeared(kind, 769, 9)) << kind;
    EXPECT_NE(frame, Smeared(kind, 800, 9)) << kind;
    auto late = At(kind, 254);
    EXPECT_EQ(Seeded(*late, 9), Smeared(kind, 1022, 9)) << kind;
  }
}

INSTANTIATE_TEST_SUITE_P(LowerCapabilities, SoftwareDistortionTest, ::testing::Values(0, 1));

}  // namespace

