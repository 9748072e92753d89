// The distortion transitions: the picture in place while the noise is neutral and at the ends, the amplitude and
// smear strength over the progress, displaced samples that stay on their row or column and hold at the picture's
// edges, the software smear on lower capabilities or a tiled picture, nothing left behind by a frame, and the
// noise fill of a seeded generator.
#include "trans3d_test_util.h"

#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/d3d_surface.h"
#include "transitions/dissolve/dissolve.h"
#include "transitions/dissolve/dissolve_random.h"
#include "transitions/distortion/distortion.h"
#include "transitions/trans3d/trans3d_bit.h"
#include "transitions/trans3d/trans3d_distortion.h"

#include <cstdlib>

namespace {

using namespace orvane_test::trans;
namespace d3dtest = platform::d3d8::testing;

constexpr int kDistW = 640, kDistH = 480;

// Every pixel names its place: red the low byte of x, blue the low byte of y, green the high bits of both. The
// new picture is the same with the colour inverted.
std::uint32_t Coded(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 |
         static_cast<std::uint32_t>((x >> 8) | (y >> 8) << 4) << 8 | static_cast<std::uint32_t>(y & 0xFF);
}
std::uint32_t CodedNew(int x, int y) { return Coded(x, y) ^ 0x00FFFFFFu; }
POINT Decode(std::uint32_t argb) {
  const int g = static_cast<int>(argb >> 8 & 0xFF);
  return POINT{static_cast<LONG>((argb >> 16 & 0xFF) | (g & 0xF) << 8), static_cast<LONG>((argb & 0xFF) | (g >> 4) << 8)};
}

class DistortionTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    oldPicture = Picture<G3D::CTextureSingle>(Coded);
    newPicture = Picture<G3D::CTextureSingle>(CodedNew);
    rows = std::make_unique<G3D::CTrans3DZyamiZyami1>();
    columns = std::make_unique<G3D::CTrans3DZyamiZyami2>();
  }
  void TearDown() override {
    rows.reset();
    columns.reset();
    oldPicture.reset();
    newPicture.reset();
    SceneFixture::TearDown();
  }
  std::vector<std::uint32_t> Frame(G3D::ITrans3DBase& transition, int progress, G3D::ITexture* old = nullptr,
                                   bool* result = nullptr) {
    device->ClearTarget(0xFF000000u);
    const bool drawn = transition.DrawOldNew(device, old ? old : oldPicture.get(), newPicture.get(), progress);
    if (result) *result = drawn;
    return Screen();
  }
  static std::vector<std::uint32_t> Whole(std::uint32_t (*pixel)(int, int)) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(kDistW) * kDistH);
    for (int y = 0; y < kDistH; ++y)
      for (int x = 0; x < kDistW; ++x) out[static_cast<std::size_t>(y) * kDistW + x] = pixel(x, y);
    return out;
  }
  D3DCAPS8& Caps() { return device->GetDeviceCaps()->caps; }

  std::unique_ptr<G3D::ITexture> oldPicture, newPicture;
  std::unique_ptr<G3D::CTrans3DZyamiZyami1> rows;
  std::unique_ptr<G3D::CTrans3DZyamiZyami2> columns;
};

TEST_F(DistortionTest, NeutralNoiseAndTheEndsShowThePicturesInPlace) {
  const std::vector<std::uint32_t> oldWhole = Whole(Coded), newWhole = Whole(CodedNew);
  bool result = false;
  // Amplitude 0 or 1 draws no step: every noise texel is neutral and the picture stays where it is.
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(Frame(*rows, p, nullptr, &result), oldWhole) << p;
    EXPECT_TRUE(result);
  }
  EXPECT_EQ(Frame(*columns, 2), oldWhole);
  for (G3D::ITrans3DBase* t : {static_cast<G3D::ITrans3DBase*>(rows.get()), static_cast<G3D::ITrans3DBase*>(columns.get())}) {
    EXPECT_EQ(Frame(*t, 0), oldWhole);
    EXPECT_EQ(Frame(*t, 1023), newWhole);
    EXPECT_EQ(Frame(*t, 1024), newWhole);
    EXPECT_FALSE(t->DrawOldNew(device, nullptr, newPicture.get(), 300));
    EXPECT_FALSE(t->DrawOldNew(nullptr, oldPicture.get(), newPicture.get(), 300));
  }
}

TEST(DistortionCurves, AmplitudeAndSmearStrengthOverTheProgress) {
  struct Case {
    int progress, rows, columns, strength;
  };
  const Case cases[] = {
      {0, 0, 0, 1024},      {8, 1, 1, 1020},      {256, 63, 50, 896},  {511, 126, 99, 769},
      {512, 127, 100, 768}, {768, 64, 50, 896},   {1022, 1, 1, 1023},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(G3D::CTrans3DZyamiZyami1::NoiseAmplitude(c.progress), c.rows) << c.progress;
    EXPECT_EQ(G3D::CTrans3DZyamiZyami2::NoiseAmplitude(c.progress), c.columns) << c.progress;
    EXPECT_EQ(G3D::CTrans3DZyamiZyami1::SmearStrength(c.progress), c.strength) << c.progress;
    EXPECT_EQ(G3D::CTrans3DZyamiZyami2::SmearStrength(c.progress), c.strength) << c.progress;
  }
}

// Every pixel shows a pixel of its own row (rows) or column (columns) within the displacement's reach, and a
// displacement past an edge takes the edge's pixel instead of wrapping to the far side.
TEST_F(DistortionTest, DisplacedSamplesStayInLineAndHoldAtTheEdges) {
  struct Case {
    G3D::ITrans3DBase* transition;
    bool rows;
    int progress;
  };
  const Case cases[] = {{rows.get(), true, 511}, {rows.get(), true, 512}, {columns.get(), false, 511},
                        {columns.get(), false, 600}};
  for (const Case& c : cases) {
    G3D::CTrans3DZyamiZyami1::NoiseRandom().SetSeed(7);
    G3D::CTrans3DZyamiZyami2::NoiseRandom().SetSeed(7);
    const std::vector<std::uint32_t> screen = Frame(*c.transition, c.progress);
    const int side = c.rows ? kDistW : kDistH;
    // A step k moves the sample by 100 / side x (2k + 1) / 255 texture units, so by that many pixels times the
    // allocated side over the picture's.
    const SIZE allocated = oldPicture->GetTextureSize();
    const int amplitude = c.rows ? G3D::CTrans3DZyamiZyami1::NoiseAmplitude(c.progress)
                                 : G3D::CTrans3DZyamiZyami2::NoiseAmplitude(c.progress);
    const int reach = static_cast<int>(100.0 * (c.rows ? allocated.cx : allocated.cy) / side * (2 * amplitude + 1) / 255) + 2;
    int moved = 0, first = 0, last = 0, pastEdge = 0;
    for (int y = 0; y < kDistH; ++y)
      for (int x = 0; x < kDistW; ++x) {
        const std::uint32_t shown = screen[static_cast<std::size_t>(y) * kDistW + x];
        // A coordinate that lands exactly on the far edge passes the program's clamp and takes the first texel
        // past the picture (the allocation's transparent black, which the new picture never shows); rare, and
        // counted below.
        if (c.progress >= 512 && shown == 0xFF000000u) {
          ++pastEdge;
          continue;
        }
        const POINT from = Decode(c.progress < 512 ? shown : shown ^ 0x00FFFFFFu);
        const int along = c.rows ? x : y, across = c.rows ? y : x;
        const int fromAlong = c.rows ? from.x : from.y, fromAcross = c.rows ? from.y : from.x;
        ASSERT_EQ(fromAcross, across) << c.progress << " at " << x << "," << y;
        ASSERT_LE(std::abs(fromAlong - along), reach) << c.progress << " at " << x << "," << y;
        ASSERT_LT(fromAlong, side);
        moved += fromAlong != along;
        first += fromAlong == 0 && along > 1;
        last += fromAlong == side - 1 && along < side - 2;
      }
    SCOPED_TRACE(c.progress);
    EXPECT_GT(moved, kDistW * kDistH / 2);
    EXPECT_GT(first, 1000);
    EXPECT_GT(last, 1000);
    EXPECT_LT(pastEdge, 64);
  }
}

// Pixel shader 1.3, or an old picture in two tiles, takes the software smear: the frame is the smear kernel's
// own at strength 896 for progress 256 (the old picture) and 768 (the new one).
TEST_F(DistortionTest, LowerCapabilitiesOrTilesTakeTheSoftwareSmear) {
  auto tiled = std::make_unique<G3D::CTextureMulti>();
  tiled->SetManaged(false);
  ASSERT_TRUE(tiled->Create(kDistW, 500, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(tiled->CopyFromTexture(oldPicture.get(), 0, 0, 0, 0, kDistW, kDistH));
  ASSERT_EQ(tiled->GetTileCount().cx, 2);
  const auto smeared = [&](G3D::Trans3DDissolveFn smear, G2D::DissolveRandomEffect effect, G3D::ITexture* picture) {
    G2D::GetDissolveRandom(effect, G2D::Fmt::A8R8G8B8, G2D::Fmt::A8R8G8B8)->SetSeed(11);
    const SIZE size = picture->GetSize();
    G3D::CD3DSurface copy;
    G3D::CD3DTexture texture;
    EXPECT_TRUE(copy.Create(G2D::Fmt::A8R8G8B8, size.cx, size.cy));
    EXPECT_TRUE(texture.Create(size.cx, size.cy, G2D::Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
    EXPECT_TRUE(G3D::CopyTextureToSurface(picture, &copy, 0, 0, 0, 0, size.cx, size.cy));
    EXPECT_TRUE(texture.Clear());
    EXPECT_TRUE(smear(&copy, &texture, false, 896, 0, 0));
    device->ClearTarget(0xFF000000u);
    texture.Draw(0, 0, 0xFFFFFFFFu);
    return Screen();
  };
  struct Case {
    const char* name;
    bool lowCaps, tiledOld;
    int progress;
  };
  const Case cases[] = {{"ps 1.3, old", true, false, 256}, {"ps 1.3, new", true, false, 768},
                        {"two tiles, old", false, true, 256}, {"two tiles, new", false, true, 768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Caps().PixelShaderVersion = c.lowCaps ? D3DPS_VERSION(1, 3) : D3DPS_VERSION(1, 4);
    G3D::ITexture* old = c.tiledOld ? static_cast<G3D::ITexture*>(tiled.get()) : oldPicture.get();
    G3D::ITexture* shown = c.progress < 512 ? old : newPicture.get();
    const std::vector<std::uint32_t> rowSmear = smeared(&G2D::DissolveZyamiZyami1, G2D::DissolveRandomEffect::kRowSmear, shown);
    const std::vector<std::uint32_t> columnSmear =
        smeared(&G2D::DissolveZyamiZyami2, G2D::DissolveRandomEffect::kColumnSmear, shown);
    G2D::GetDissolveRandom(G2D::DissolveRandomEffect::kRowSmear, G2D::Fmt::A8R8G8B8, G2D::Fmt::A8R8G8B8)->SetSeed(11);
    bool result = false;
    EXPECT_EQ(Frame(*rows, c.progress, old, &result), rowSmear);
    EXPECT_TRUE(result);
    G2D::GetDissolveRandom(G2D::DissolveRandomEffect::kColumnSmear, G2D::Fmt::A8R8G8B8, G2D::Fmt::A8R8G8B8)->SetSeed(11);
    EXPECT_EQ(Frame(*columns, c.progress, old), columnSmear);
    EXPECT_NE(rowSmear, columnSmear);
  }
}

// The shader path keeps nothing; the software path keeps its buffers from frame to frame, the same every frame,
// and they go with the transition.
TEST_F(DistortionTest, AFrameLeavesNoResourceOrStateBehind) {
  const std::uint64_t before = d3dtest::LiveResourceBytes();
  std::uint64_t kept = 0;
  for (DWORD shader : {D3DPS_VERSION(1, 4), D3DPS_VERSION(1, 3)}) {
    Caps().PixelShaderVersion = shader;
    for (int p : {300, 700}) {
      Frame(*rows, p);
      Frame(*columns, p);
      if (shader == D3DPS_VERSION(1, 4)) {
        EXPECT_EQ(d3dtest::LiveResourceBytes(), before) << p;
      } else {
        if (kept == 0) kept = d3dtest::LiveResourceBytes();
        EXPECT_GT(kept, before);
        EXPECT_EQ(d3dtest::LiveResourceBytes(), kept) << p;
      }
      EXPECT_EQ(device->GetVertexShader(), 0u);
      EXPECT_EQ(device->GetPixelShader(), 0u);
      EXPECT_EQ(device->GetVertexBuffer(), nullptr);
      EXPECT_EQ(device->GetStageTexture(0), nullptr);
      EXPECT_EQ(device->GetStageTexture(1), nullptr);
      EXPECT_EQ(device->GetRenderState(), DWORD(D3DCULL_CCW));
    }
  }
  // A noise texture that cannot be locked: false and nothing drawn.
  Caps().PixelShaderVersion = D3DPS_VERSION(1, 4);
  d3dtest::SetTextureLockRefusal([](const D3DSURFACE_DESC& level) { return level.Height == 256; });
  bool result = true;
  const std::vector<std::uint32_t> screen = Frame(*rows, 300, nullptr, &result);
  d3dtest::SetTextureLockRefusal(nullptr);
  EXPECT_FALSE(result);
  EXPECT_EQ(screen, std::vector<std::uint32_t>(screen.size(), 0xFF000000u));
  EXPECT_EQ(d3dtest::LiveResourceBytes(), kept);
  rows.reset();
  columns.reset();
  EXPECT_EQ(d3dtest::LiveResourceBytes(), before);
}

// ---- the noise fill ----

// The step of each texel of a filled row, read from the channel that carries it; the other channels must be
// neutral.
std::vector<int> Steps(const std::vector<std::uint32_t>& row, G3D::NoiseChannel channel) {
  std::vector<int> steps;
  const int shift = channel == G3D::NoiseChannel::kRed ? 16 : 8;
  for (std::uint32_t texel : row) {
    EXPECT_EQ(texel & ~(0xFFu << shift), 0x80808080u & ~(0xFFu << shift));
    steps.push_back(static_cast<int>(texel >> shift & 0xFF) - 128);
  }
  return steps;
}

TEST(DistortionNoise, ASeededFillGivesItsRampsAndAmplitudeZeroIsNeutral) {
  struct Case {
    G3D::NoiseRamp ramp;
    G3D::NoiseChannel channel;
    int amplitude;
    std::vector<int> row0, row1;  // the first two rows of 12 texels, the generator seeded with 5489
  };
  const Case cases[] = {
      {G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseChannel::kRed, 4,
       {1, 0, -1, -2, 1, 0, -1, 2, 1, 0, -1, -2}, {-1, 1, 0, -1, 3, 2, 1, 0, -1, -2, -3, 0}},
      {G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseChannel::kGreen, 5,
       {0, 3, 2, 1, 0, -1, -2, -3, -4, 3, 2, 1}, {1, 0, -1, -2, 0, 2, 1, 0, -1, -2, 0, 3}},
      {G3D::NoiseRamp::kUpperHalf, G3D::NoiseChannel::kGreen, 4,
       {1, 0, -1, -2, 3, 2, 1, 0, -1, -2, -3, 2}, {1, 0, -1, -2, -3, 3, 2, 1, 0, -1, -2, -3}},
      {G3D::NoiseRamp::kUpperHalf, G3D::NoiseChannel::kRed, 5,
       {1, 0, -1, -2, 3, 2, 1, 0, -1, -2, -3, 2}, {-1, -2, -3, 3, 2, 1, 0, -1, -2, -3, 3, 2}},
  };
  constexpr int kLength = 12;
  for (const Case& c : cases) {
    VaduZiriZOV4er::Base::Math::CRandom random;
    random.SetSeed(5489);
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(kLength) * G3D::kDistortionNoiseRows, 0);
    G3D::FillDistortionNoise(reinterpret_cast<std::uint8_t*>(texels.data()), kLength * 4, kLength, c.amplitude,
                             c.ramp, c.channel, random);
    EXPECT_EQ(Steps({texels.begin(), texels.begin() + kLength}, c.channel), c.row0) << c.amplitude;
    EXPECT_EQ(Steps({texels.begin() + kLength, texels.begin() + 2 * kLength}, c.channel), c.row1) << c.amplitude;
  }
  // Amplitude 0: every texel of every row neutral.
  VaduZiriZOV4er::Base::Math::CRandom random;
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(kLength) * G3D::kDistortionNoiseRows, 0);
  G3D::FillDistortionNoise(reinterpret_cast<std::uint8_t*>(texels.data()), kLength * 4, kLength, 0,
                           G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseChannel::kRed, random);
  EXPECT_EQ(texels, std::vector<std::uint32_t>(texels.size(), G3D::kNeutralNoiseTexel));
}

}  // namespace
