// The motion blur on the screen: how often and how strongly the previous frame is blended, the capture-only
// first frame, the fade-out and the texture's return, the texture-memory threshold and a strict reset.
#include "blur_test_util.h"

#include "graphics3d/texture/d3d_texture_pool.h"
#include "transitions/blur/motion_blur.h"

#include <string>

namespace {

using namespace orvane_test::trans;
namespace d3dtest = platform::d3d8::testing;

constexpr std::uint32_t kRed = 0xFFFF0000u, kBlack = 0xFF000000u;

// The target cleared to argb, then the blur's pass; the screen's centre pixel and the texture draws made.
struct FrameResult {
  std::uint32_t centre;
  int draws;
};
// The proxy goes in after the clear, so the count covers only calls made during the blur's Draw.
// Draw must return true even when it blends nothing, as on a capturing first frame or after the
// blur has stopped.
FrameResult BlurFrame(G3D::CD3DDevice* device, G3D::CMotionBlur3D& blur, std::uint32_t argb,
                      const std::function<std::vector<std::uint32_t>()>& screen) {
  device->ClearTarget(argb);
  auto* proxy = G3D::CD3DDeviceTestAccess::InstallProxy(device);
  EXPECT_TRUE(blur.Draw());
  int draws = 0;
  for (const auto& call : proxy->calls) draws += call.name == "SetTexture" && call.a == 0 && call.b == 1 ? 1 : 0;
  return {screen()[240 * 640 + 320], draws};
}

// Red over black blended `times` times with alpha a, rounding after each draw.
int BlendedRed(int times, int alpha) {
  int red = 0;
  // Adding 127 before the division rounds to the nearest integer. Three draws at alpha 64 give 64,
  // then 112, then 148.
  for (int i = 0; i < times; ++i) red = (red * (255 - alpha) + 255 * alpha + 127) / 255;
  return red;
}

class MotionBlurTest : public SceneFixture {
 protected:
  FrameResult Frame(G3D::CMotionBlur3D& blur, std::uint32_t argb) {
    return BlurFrame(device, blur, argb, [this] { return Screen(); });
  }
};

TEST_F(MotionBlurTest, StrengthDecidesHowOftenAndHowStronglyThePreviousFrameIsBlended) {
  const struct {
    int strength, draws, alpha;
  } cases[] = {{100, 1, 100}, {127, 1, 127}, {128, 3, 64}, {200, 3, 100}, {255, 3, 127}};
  for (const auto& c : cases) {
    SCOPED_TRACE("strength " + std::to_string(c.strength));
    G3D::CMotionBlur3D blur;
    blur.Start(c.strength);
    ASSERT_TRUE(blur.IsCreated());
    EXPECT_TRUE(blur.IsFirstFrame());
    // The first frame only captures.
    const FrameResult first = Frame(blur, kRed);
    EXPECT_EQ(first.centre, kRed);
    EXPECT_EQ(first.draws, 0);
    EXPECT_FALSE(blur.IsFirstFrame());
    const FrameResult second = Frame(blur, kBlack);
    EXPECT_EQ(second.draws, c.draws);
    EXPECT_NEAR(Channel(second.centre, 16), BlendedRed(c.draws, c.alpha), 1.0);
    // Red blended over black must leave green and blue at zero.
    EXPECT_EQ(second.centre & 0xFFFFu, 0u);
  }
}

TEST_F(MotionBlurTest, EndFadesTheStrengthOutAndGivesTheTextureBack) {
  G3D::CMotionBlur3D blur;
  blur.Start(120);
  G3D::CD3DTexture* texture = blur.GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(device->GetTexturePool()->GetReferences(texture), 1);
  blur.End(30);
  EXPECT_TRUE(blur.IsFading());
  // A strength of 120 over 30 updates drops by 4 each time. Update 29 leaves 4 with the blur still
  // created; update 30 reaches 0 and releases it.
  for (int update = 1; update <= 30; ++update) {
    blur.Update();
    EXPECT_EQ(blur.GetStrength(), 120 - 4 * update) << update;
    EXPECT_EQ(blur.IsCreated(), update < 30) << update;
  }
  EXPECT_FALSE(blur.IsFading());
  // Back in the pool, kept for the next start.
  EXPECT_EQ(device->GetTexturePool()->GetReferences(texture), 0);
  // A further update after the fade must not take the strength below zero.
  blur.Update();
  EXPECT_EQ(blur.GetStrength(), 0);

  // End(0) stops at once; a stopped blur draws nothing.
  blur.Start(90);
  ASSERT_TRUE(blur.IsCreated());
  blur.End(0);
  EXPECT_FALSE(blur.IsCreated());
  EXPECT_EQ(Frame(blur, kRed).draws, 0);
}

TEST_F(MotionBlurTest, AStrictResetGivesTheTextureBackAndTheNextFrameCapturesAgain) {
  G3D::CMotionBlur3D blur;
  blur.Start(100);
  Frame(blur, kRed);
  EXPECT_EQ(Frame(blur, kBlack).draws, 1);
  // A strict reset is refused while a default-pool resource lives, so its success shows that the
  // blur let go of its texture. The switch is turned off before the assertion, so a failure here
  // cannot leave it on for later tests.
  d3dtest::SetStrictReset(true);
  const bool reset = device->Restore();
  d3dtest::SetStrictReset(false);
  ASSERT_TRUE(reset);
  ASSERT_TRUE(device->BeginScene());
  EXPECT_TRUE(blur.IsCreated());
  // The strength outlives the reset but the captured picture does not, so the next frame must
  // capture without blending.
  EXPECT_TRUE(blur.IsFirstFrame());
  EXPECT_EQ(blur.GetStrength(), 100);
  const FrameResult captured = Frame(blur, kRed);
  EXPECT_EQ(captured.draws, 0);
  EXPECT_EQ(captured.centre, kRed);
  const FrameResult blended = Frame(blur, kBlack);
  EXPECT_EQ(blended.draws, 1);
  EXPECT_NEAR(Channel(blended.centre, 16), 100, 1.0);
}

class MotionBlurMemoryTest : public TransitionFixture {};

TEST_F(MotionBlurMemoryTest, OnlyMoreThanFortyMebibytesOfTextureMemoryStartIt) {
  const struct {
    // 0x2800000 is 40 * 1024 * 1024 bytes: exactly that much is refused, one byte more is enough.
    std::uint32_t bytes;
    bool starts;
  } cases[] = {{0x2800000u, false}, {0x2800001u, true}, {0x1000000u, false}};
  for (const auto& c : cases) {
    platform::testing::SetDirectDrawTextureMemory(c.bytes, c.bytes);
    ASSERT_NE(device = MakeDevice(), nullptr);
    ASSERT_TRUE(device->BeginScene());
    {
      // The inner scope destroys the blur while its device still exists; the device is released
      // only afterwards.
      G3D::CMotionBlur3D blur;
      blur.Start(100);
      EXPECT_EQ(blur.IsCreated(), c.starts) << c.bytes;
      EXPECT_EQ(blur.GetStrength(), c.starts ? 100 : 0) << c.bytes;
      // This frame can only capture, so the draws are counted on the next one.
      BlurFrame(device, blur, kRed, [this] { return Screen(); });
      EXPECT_EQ(BlurFrame(device, blur, kBlack, [this] { return Screen(); }).draws, c.starts ? 1 : 0) << c.bytes;
    }
    device->EndScene();
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
    device = nullptr;
  }
}

}  // namespace
