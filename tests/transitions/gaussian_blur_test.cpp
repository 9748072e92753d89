// The Gaussian blur on the software device: its passes per sigma, exact copies, the weights on an impulse, the
// refusals on weak devices, tiled sources, the state it leaves, and the life of its shaders across a reset and
// a second device.
#include "blur_test_util.h"

#include "graphics3d/texture/d3d_texture_pool.h"
#include "transitions/blur/gaussian_blur.h"

#include <cmath>
#include <string>

namespace {

using namespace orvane_test::trans;
namespace d3dtest = platform::d3d8::testing;

using BlurFn = bool (*)(G3D::CD3DDevice*, G3D::ID3DTexture*, G3D::ID3DTexture*, double);
const BlurFn kBlurs[2] = {G3D::GaussianBlurHorizontal, G3D::GaussianBlurVertical};

class GaussianBlurTest : public SceneFixture {
 protected:
  // Blurs source into a fresh 64 x 16 render texture and reads it back; counts the passes drawn.
  std::vector<std::uint32_t> Blur(BlurFn blur, G3D::CD3DTexture* source, double sigma, int* passes = nullptr) {
    auto destination = RenderTexture(64, 16, 0xFF123456u);
    auto* proxy = G3D::CD3DDeviceTestAccess::InstallProxy(device);
    EXPECT_TRUE(blur(device, destination.get(), source, sigma));
    if (passes) *passes = proxy->Count("DrawPrimitive");
    return ReadTexture(destination.get());
  }
  static std::unique_ptr<G3D::CD3DTexture> NoisePicture(std::uint32_t seed) {
    const std::vector<std::uint32_t> noise = Noise(64 * 16, seed);
    return FilledTexture(64, 16, [&](int x, int y) { return noise[static_cast<std::size_t>(y) * 64 + x]; });
  }
};

TEST_F(GaussianBlurTest, PassesFollowSigma) {
  auto picture = NoisePicture(1);
  const struct {
    double sigma;
    int passes;  // ceil((2 trunc(3 |sigma|) + 1) / 4), less those that add nothing
  } cases[] = {{0.0, 1}, {0.2, 1}, {1.0, 2}, {2.0, 4}, {-2.0, 4}, {8.0, 12}, {12.0, 18}};  // the last: tap 24, 36 alone
  for (const auto& c : cases)
    for (BlurFn blur : kBlurs) {
      int passes = 0;
      Blur(blur, picture.get(), c.sigma, &passes);
      EXPECT_EQ(passes, c.passes) << "sigma " << c.sigma;
    }
}

// The passes whose weights are too small to add anything to any pixel are not drawn, and the pixels are those
// of every pass: the last pass of sigma 12 (tap 36 alone), a handful at each end of sigma 40, and all but the first of a blur so
// wide (the taps capped at 2048 each side) that no pass adds anything.
TEST_F(GaussianBlurTest, PassesThatAddNothingAreLeftOutWithTheSamePixels) {
  auto picture = FilledTexture(64, 16, [](int x, int y) { return x == 20 && y == 5 ? 0xFFFFFFFFu : 0xFF000000u | static_cast<std::uint32_t>(x * 4 + y); });
  auto noise = NoisePicture(4);
  const struct {
    double sigma;
    int every, drawn;
  } cases[] = {{12.0, 19, 18}, {40.0, 61, 49}, {1000.0, 1025, 1}};
  for (const auto& c : cases)
    for (BlurFn blur : kBlurs)
      for (G3D::CD3DTexture* source : {picture.get(), noise.get()}) {
        int every = 0, drawn = 0;
        G3D::SetGaussianBlurDrawsEveryPass(true);
        const std::vector<std::uint32_t> expected = Blur(blur, source, c.sigma, &every);
        G3D::SetGaussianBlurDrawsEveryPass(false);
        EXPECT_EQ(Blur(blur, source, c.sigma, &drawn), expected) << "sigma " << c.sigma;
        EXPECT_EQ(every, c.every) << "sigma " << c.sigma;
        EXPECT_EQ(drawn, c.drawn) << "sigma " << c.sigma;
      }
}

// A blur as wide as a blurred standing picture's (taps reaching past both ends of a picture wider than a span
// block: most pieces of most passes held at an edge texel or one pixel wide) and a narrow one, along rows and
// along columns: the generic routine's pixels, in one band, in several, and kept for the row workers.
TEST_F(GaussianBlurTest, WideBlursGiveTheGenericRoutinesPixels) {
  constexpr int kW = 200, kH = 40;
  const std::vector<std::uint32_t> noise = Noise(kW * kH, 9);
  auto source = FilledTexture(kW, kH, [&](int x, int y) { return noise[static_cast<std::size_t>(y) * kW + x]; });
  auto blurred = [&](BlurFn blur, double sigma) {
    auto destination = RenderTexture(kW, kH, 0xFF123456u);
    EXPECT_TRUE(blur(device, destination.get(), source.get(), sigma));
    return ReadTexture(destination.get());
  };
  for (double sigma : {3.0, 255 / 256.0 * 48.0})
    for (BlurFn blur : kBlurs) {
      d3dtest::SetForceGenericPath(true);
      const std::vector<std::uint32_t> generic = blurred(blur, sigma);
      d3dtest::SetForceGenericPath(false);
      for (int bands : {1, 3, 0}) {
        d3dtest::SetDrawBands(bands);
        EXPECT_EQ(blurred(blur, sigma), generic) << "sigma " << sigma << ", " << bands << " bands";
      }
    }
}

TEST_F(GaussianBlurTest, NoSpreadIsAnExactCopyAndTheSignDoesNotMatter) {
  auto picture = NoisePicture(2);
  const std::vector<std::uint32_t> original = ReadTexture(picture.get());
  for (BlurFn blur : kBlurs) {
    EXPECT_EQ(Blur(blur, picture.get(), 0.0), original);
    EXPECT_EQ(Blur(blur, picture.get(), 0.2), original);
    EXPECT_EQ(Blur(blur, picture.get(), -2.0), Blur(blur, picture.get(), 2.0));
    EXPECT_NE(Blur(blur, picture.get(), 2.0), original);
  }
}

TEST_F(GaussianBlurTest, AnImpulseSpreadsIntoTheNormalisedWeights) {
  auto impulse = FilledTexture(64, 16, [](int x, int y) { return x == 32 && y == 8 ? 0xFFFFFFFFu : 0u; });
  // sigma 2: R = 6, w[i] = exp(-i^2 / 8) over their sum.
  double w[7], total = 0;
  for (int i = 0; i <= 6; ++i) total += (i ? 2 : 1) * (w[i] = std::exp(-i * i / 8.0));
  for (int direction = 0; direction < 2; ++direction) {
    int passes = 0;
    const std::vector<std::uint32_t> out = Blur(kBlurs[direction], impulse.get(), 2.0, &passes);
    EXPECT_EQ(passes, 4);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x) {
        const int d = direction == 0 ? (y == 8 ? x - 32 : 99) : (x == 32 ? y - 8 : 99);
        const double expected = std::abs(d) <= 6 ? 255.0 * w[std::abs(d)] / total : 0.0;
        const std::uint32_t p = out[static_cast<std::size_t>(y) * 64 + x];
        for (int shift : {0, 8, 16, 24})
          ASSERT_NEAR(Channel(p, shift), expected, 1.0) << "direction " << direction << " at " << x << "," << y;
      }
  }
}

TEST_F(GaussianBlurTest, TapsNeverReachPastTheUsedPartOfTheSource) {
  // A 48 x 12 picture in a 64 x 16 texture: red inside, blue in the allocation beyond it.
  G3D::CD3DTexture picture;
  ASSERT_TRUE(picture.Create(48, 12, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  SIZE allocated{};
  picture.GetTextureSize(&allocated);
  ASSERT_EQ(allocated.cx, 64);
  ASSERT_EQ(allocated.cy, 16);
  ASSERT_TRUE(picture.Lock());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x)
      reinterpret_cast<std::uint32_t*>(picture.GetBits() + static_cast<std::ptrdiff_t>(y) * picture.GetPitch())[x] =
          x < 48 && y < 12 ? 0xFFFF0000u : 0xFF0000FFu;
  picture.Unlock();
  for (BlurFn blur : kBlurs)
    for (double sigma : {3.0, 6.0}) {
      auto destination = RenderTexture(48, 12);
      ASSERT_TRUE(blur(device, destination.get(), &picture, sigma));
      const std::vector<std::uint32_t> out = ReadTexture(destination.get());
      for (std::size_t i = 0; i < out.size(); ++i) {
        // Flat red, to the rounding of each pass, up to the edges.
        ASSERT_NEAR(Channel(out[i], 16), 255, 5) << "sigma " << sigma << " pixel " << i;
        ASSERT_EQ(Channel(out[i], 0), 0) << "sigma " << sigma << " pixel " << i;
      }
    }
}

// A picture that fills only part of its texture (48 x 12 in 64 x 16, as a quarter-size pass's 320 x 180 in
// 512 x 256): every pixel samples its own texel's centre, so a LINEAR first tap (as the mosaic blur leaves it)
// copies the picture exactly at no spread and spreads a one-texel line evenly to both sides (a LINEAR tap off
// the centres would mix in the neighbouring texel).
TEST_F(GaussianBlurTest, APartlyUsedTextureIsSampledAtTexelCentres) {
  const std::vector<std::uint32_t> noise = Noise(48 * 12, 5);
  auto picture = FilledTexture(48, 12, [&](int x, int y) { return noise[static_cast<std::size_t>(y) * 48 + x]; });
  auto line = FilledTexture(48, 12, [](int x, int y) { return x == 20 || y == 6 ? 0xFFFFFFFFu : 0xFF000000u; });
  for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
    for (int direction = 0; direction < 2; ++direction) {
      device->SetTextureFilter(0, filter, filter);
      auto destination = RenderTexture(48, 12);
      ASSERT_TRUE(kBlurs[direction](device, destination.get(), picture.get(), 0.0));
      EXPECT_EQ(ReadTexture(destination.get()), noise) << "filter " << filter << " direction " << direction;
      ASSERT_TRUE(kBlurs[direction](device, destination.get(), line.get(), 2.0));
      const std::vector<std::uint32_t> out = ReadTexture(destination.get());
      // Across the line, away from the crossing row or column: d texels to either side alike.
      const int at = direction == 0 ? 20 : 6;
      for (int d = 1; d <= 5; ++d) {
        const std::size_t before = direction == 0 ? 2 * 48 + at - d : static_cast<std::size_t>(at - d) * 48 + 30;
        const std::size_t after = direction == 0 ? 2 * 48 + at + d : static_cast<std::size_t>(at + d) * 48 + 30;
        EXPECT_EQ(out[before], out[after]) << "filter " << filter << " direction " << direction << " distance " << d;
      }
      EXPECT_NE(out[direction == 0 ? 2 * 48 + at - 1 : static_cast<std::size_t>(at - 1) * 48 + 30], 0xFF000000u);
    }
  device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
}

TEST_F(GaussianBlurTest, LeavesOnlyItsBlendFactorsBehind) {
  auto picture = NoisePicture(3);
  auto destination = RenderTexture(64, 16);
  G3D::CD3DViewport viewport;
  viewport.X = 10;
  viewport.Y = 20;
  viewport.Width = 300;
  viewport.Height = 200;
  ASSERT_TRUE(device->SetViewport(&viewport));
  device->EnableAlphaBlend(false);
  device->EnableLight(true);
  device->SetRenderState(D3DCULL_CCW);
  IDirect3DSurface8* before = device->GetRenderTargetSurface();
  ASSERT_TRUE(G3D::GaussianBlurVertical(device, destination.get(), picture.get(), 3.0));
  IDirect3DSurface8* after = device->GetRenderTargetSurface();
  EXPECT_EQ(after, before);
  before->Release();
  after->Release();
  const G3D::CD3DViewport now = device->GetViewport();
  EXPECT_EQ(now.X, 10u);
  EXPECT_EQ(now.Y, 20u);
  EXPECT_EQ(now.Width, 300u);
  EXPECT_EQ(now.Height, 200u);
  const auto state = device->GetRenderStateRecord();
  EXPECT_FALSE(state.alphaBlend);
  EXPECT_TRUE(state.lighting);
  EXPECT_EQ(state.cullMode, DWORD{D3DCULL_CCW});
  EXPECT_EQ(state.srcBlend, DWORD{D3DBLEND_ONE});
  EXPECT_EQ(state.destBlend, DWORD{D3DBLEND_ONE});
  EXPECT_EQ(device->GetVertexShader(), 0u);
  EXPECT_EQ(device->GetPixelShader(), 0u);
  EXPECT_EQ(device->GetVertexBuffer(), nullptr);
  for (DWORD stage = 0; stage < 4; ++stage) EXPECT_EQ(device->GetStageTexture(stage), nullptr) << stage;
}

TEST_F(GaussianBlurTest, ATiledSourceBlursAsTheSamePictureInOneTexture) {
  // 600 columns are cut into tiles of 512 and 128.
  const std::vector<std::uint32_t> noise = Noise(600 * 48, 4);
  auto pixel = [&](int x, int y) { return noise[static_cast<std::size_t>(y) * 600 + x] | 0xFF000000u; };
  G2D::CDIB dib;
  ASSERT_TRUE(dib.Create(600, 48, false, false, D3DFMT_A8R8G8B8, false));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 600; ++x) dib.SetPixel(x, y, pixel(x, y));
  G3D::CTextureMulti tiled;
  ASSERT_TRUE(tiled.Create(600, 48, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(tiled.CopyFromSurface(&dib, 0, 0, 0, 0, 600, 48));
  ASSERT_EQ(tiled.GetTileCount().cx, 2);
  auto single = FilledTexture(600, 48, pixel);
  auto fromTiles = RenderTexture(600, 48), fromSingle = RenderTexture(600, 48);
  const std::size_t pooled = device->GetTexturePool()->GetEntryCount();
  ASSERT_TRUE(G3D::GaussianBlurHorizontalFromTexture(device, fromTiles.get(), 3.0, &tiled));
  EXPECT_EQ(device->GetTexturePool()->GetEntryCount(), pooled);  // the temporary texture went back
  ASSERT_TRUE(G3D::GaussianBlurHorizontal(device, fromSingle.get(), single.get(), 3.0));
  const std::vector<std::uint32_t> a = ReadTexture(fromTiles.get()), b = ReadTexture(fromSingle.get());
  ASSERT_EQ(a.size(), b.size());
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, MaxChannelDifference(a[i], b[i]));
  EXPECT_LE(worst, 1);
  EXPECT_NE(a, ReadTexture(single.get()));  // blurred, not copied
}

// Devices made and released within the test.
class GaussianBlurDeviceTest : public TransitionFixture {};

TEST_F(GaussianBlurDeviceTest, WeakDevicesAreRefusedWithoutDrawing) {
  const std::function<void(D3DCAPS8&)> weak[] = {
      [](D3DCAPS8& caps) { caps.MaxTextureBlendStages = 3; },
      [](D3DCAPS8& caps) { caps.PixelShaderVersion = 0; },
  };
  for (const auto& edit : weak) {
    d3dtest::SetCapsOverride(edit);
    ASSERT_NE(device = MakeDevice(), nullptr);
    {
      auto picture = FilledTexture(64, 16, [](int x, int) { return x < 32 ? 0xFFFFFFFFu : 0xFF000000u; });
      auto destination = RenderTexture(64, 16, 0xFF0000FFu);
      G3D::CTextureSingleInD3DWrapperNonOwner view(picture.get());
      auto* proxy = G3D::CD3DDeviceTestAccess::InstallProxy(device);
      EXPECT_FALSE(G3D::GaussianBlurHorizontal(device, destination.get(), picture.get(), 2.0));
      EXPECT_FALSE(G3D::GaussianBlurVertical(device, destination.get(), picture.get(), 2.0));
      EXPECT_FALSE(G3D::GaussianBlurHorizontalFromTexture(device, destination.get(), 2.0, &view));
      EXPECT_EQ(proxy->Count("DrawPrimitive"), 0);
      EXPECT_EQ(proxy->Count("SetRenderState"), 0);
      for (std::uint32_t p : ReadTexture(destination.get())) ASSERT_EQ(p, 0xFF0000FFu);
    }
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
    device = nullptr;
  }
  d3dtest::SetCapsOverride(nullptr);
}

TEST_F(GaussianBlurDeviceTest, ShadersSurviveAResetAndGoWithTheirDevice) {
  auto blurOnce = [&] {
    auto impulse = FilledTexture(64, 16, [](int x, int y) { return x == 32 && y == 8 ? 0xFFFFFFFFu : 0u; });
    auto across = RenderTexture(64, 16), down = RenderTexture(64, 16);
    EXPECT_TRUE(G3D::GaussianBlurHorizontal(device, across.get(), impulse.get(), 1.0));
    EXPECT_TRUE(G3D::GaussianBlurVertical(device, down.get(), impulse.get(), 1.0));
    // sigma 1: the centre keeps w[0] / (w[0] + 2 (w[1] + w[2] + w[3])) of the impulse.
    const double centre = 255.0 / (1 + 2 * (std::exp(-0.5) + std::exp(-2.0) + std::exp(-4.5)));
    EXPECT_NEAR(Channel(ReadTexture(across.get())[8 * 64 + 32], 16), centre, 1.0);
    EXPECT_NEAR(Channel(ReadTexture(down.get())[8 * 64 + 32], 16), centre, 1.0);
  };
  ASSERT_NE(device = MakeDevice(), nullptr);
  blurOnce();
  EXPECT_EQ(G3D::GaussianBlurShaderPairCount(), 2);
  // A strict reset (refused while a default-pool resource lives) succeeds, and the shaders come back.
  d3dtest::SetStrictReset(true);
  EXPECT_TRUE(device->Restore());
  d3dtest::SetStrictReset(false);
  blurOnce();
  // The pairs go with their device, not at program exit; a second device builds them anew.
  G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  EXPECT_EQ(G3D::GaussianBlurShaderPairCount(), 0);
  ASSERT_NE(device = MakeDevice(), nullptr);
  blurOnce();
  EXPECT_EQ(G3D::GaussianBlurShaderPairCount(), 2);
}

}  // namespace
