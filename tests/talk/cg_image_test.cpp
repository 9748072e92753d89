// The image and colour layers drawn on the software device: draw modes, bright and opacity, the transform at
// two screen widths, the wave, the appear motion, the blur and the thumbnails.
#include "../gamebase/gamebase_device.h"
#include "gamebase/texture/texture_pool.h"
#include "graphics3d/device/device_caps.h"
#include "platform/d3d8/testing.h"
#include "talk/image/cg_image.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
using Matrix4x4 = VaduZiriZOV4er::Base::Math::Matrix4x4;

int Channel(std::uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

class CgImageDraw : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetScreenSize(1280, 720);
    config.SetSetting(GL::Setting::kEffects, 1);
  }
  // A layer of a w x h picture of one grey level, shown.
  std::unique_ptr<GL::CTalkCgImage> Layer(const std::string& name, int w, int h, std::uint32_t rgb) {
    auto layer = std::make_unique<GL::CTalkCgImage>(&pool);
    layer->config = &config;
    EXPECT_TRUE(layer->Load(WriteBmp(name, w, h, [rgb](int, int) { return rgb; })));
    layer->Show();
    return layer;
  }
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  GL::CConfigData config;
};

TEST_F(CgImageDraw, DrawModesBrightAndOpacity) {
  struct Case {
    int mode, bright, opacity, expected;
  };
  const Case cases[] = {
      // additive and subtractive blend the picture by its own colour (0x40 x 0x40 / 255 = 0x10)
      {0, 255, 255, 0x40}, {1, 255, 255, 0x90}, {2, 255, 255, 0x70}, {3, 255, 255, 0x80},
      {0, 128, 128, 0x70},  // alpha 128 x 128 / 255 = 64
      {0, 0, 255, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 1000 + c.bright);
    auto layer = Layer("grey.bmp", 8, 8, 0x404040);
    layer->SetPos(10, 10);
    layer->SetDrawMode(c.mode);
    layer->SetBright(c.bright);
    layer->opacity = c.opacity;
    const auto screen = Drawn([&] { layer->Draw(); }, 0xFF808080u);
    EXPECT_NEAR(Channel(At(screen, 12, 12)), c.expected, 2);
    EXPECT_EQ(Channel(At(screen, 30, 30)), 0x80);
  }
  GL::CTalkCgImage clamp(&pool);
  clamp.SetBright(-5);
  EXPECT_EQ(clamp.GetBright(), 0);
  clamp.SetBright(256);
  EXPECT_EQ(clamp.GetBright(), 255);
}

TEST_F(CgImageDraw, TransformPivotsAndScreenWidths) {
  auto layer = Layer("bar.bmp", 40, 20, 0xFFFFFF);
  // Width 1280: a quarter turn about the picture's centre.
  layer->SetPos(100, 100);
  layer->SetRotate(128, 20, 10);
  EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), (RECT{110, 90, 130, 130}));
  // Twice the size about the top-left corner, at width 800: everything x 0.625.
  layer->SetRotate(0, 0, 0);
  layer->SetScale(2.0f, 2.0f, 0, 0);
  config.SetScreenSize(800, 600);
  EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), (RECT{62, 62, 112, 87}));
  // Sixteen zeros stand for the identity, in the layer too.
  layer->SetScale(1.0f, 1.0f, 0, 0);
  layer->SetMatrix(Matrix4x4());
  EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), (RECT{62, 62, 87, 75}));
  Matrix4x4 m;
  layer->GetMatrix(&m);
  EXPECT_EQ(m.m[0], 1.0f);
  EXPECT_EQ(m.m[15], 1.0f);
  // Hidden: nothing.
  layer->Hide();
  EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), (RECT{0, 0, 0, 0}));
}

TEST_F(CgImageDraw, WaveDrawsInEveryStateWhileEffectsAreOn) {
  auto layer = Layer("wave.bmp", 40, 40, 0xFFFFFF);
  layer->SetPos(100, 100);
  layer->Hide();
  layer->SetWave(true);
  layer->SetWaveAmplitude(8);
  layer->SetWaveFrequency(16);
  RECT r = Extent(Drawn([&] { layer->Draw(); }));
  EXPECT_GT(r.right - r.left, 40) << "strips pushed sideways";
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.bottom, 140);
  config.SetSetting(GL::Setting::kEffects, 0);
  EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), (RECT{0, 0, 0, 0})) << "hidden, no wave";
  // The phase steps by the speed and stays within one turn.
  layer->SetWaveSpeed(-10);
  for (int i = 0; i < 51; ++i) layer->Update();
  EXPECT_EQ(layer->GetWavePhase(), 2);  // 51 steps of -10 from 0: -510 + 512
  layer->SetWave(true);
  layer->SetWaveSpeed(10);
  for (int i = 0; i < 52; ++i) layer->Update();
  EXPECT_EQ(layer->GetWavePhase(), 8);
}

TEST_F(CgImageDraw, FadeInMotionReachesTheShownState) {
  auto layer = Layer("fade.bmp", 20, 20, 0xFFFFFF);
  layer->SetPos(50, 50);
  layer->SetInMotion(1, 10);  // fade over 10 frames
  layer->BeginShow();
  EXPECT_EQ(layer->GetState(), 1);
  for (int i = 0; i < 5; ++i) layer->Update();
  const int mid = Channel(At(Drawn([&] { layer->Draw(); }), 55, 55));
  EXPECT_GT(mid, 0x20);
  EXPECT_LT(mid, 0xE0);
  for (int i = 0; i < 10; ++i) layer->Update();
  EXPECT_EQ(layer->GetState(), 2);
  EXPECT_EQ(Channel(At(Drawn([&] { layer->Draw(); }), 55, 55)), 0xFF);
}

TEST_F(CgImageDraw, BlurKeepsThePictureSizeAndNeedsPixelShaders) {
  auto layer = std::make_unique<GL::CTalkCgImage>(&pool);
  layer->config = &config;
  // White left half, black right half: the blur makes grey steps across the edge.
  ASSERT_TRUE(layer->Load(WriteBmp("edge.bmp", 64, 64, [](int x, int) { return x < 32 ? 0xFFFFFFu : 0u; })));
  layer->Show();
  layer->SetPos(100, 100);
  layer->SetBlur(255);
  auto screen = Drawn([&] { layer->Draw(); }, 0xFF0000FFu);
  const int edge = Channel(At(screen, 132, 132) >> 8);  // green channel at the edge
  EXPECT_GT(edge, 0x10);
  EXPECT_LT(edge, 0xF0);
  // At width 800 the blurred picture has the plain picture's size (40 x 40), not 1280's.
  config.SetScreenSize(800, 600);
  screen = Drawn([&] { layer->Draw(); });
  const RECT r = Extent(screen);
  EXPECT_NEAR(r.left, 62, 1);
  EXPECT_NEAR(r.top, 62, 1);
  EXPECT_NEAR(r.bottom - r.top, 40, 2);
  // Below pixel shader 1.0 the picture is drawn plainly.
  config.SetScreenSize(1280, 720);
  device->GetDeviceCaps()->caps.PixelShaderVersion = 0;
  screen = Drawn([&] { layer->Draw(); });
  EXPECT_EQ(Channel(At(screen, 131, 132) >> 8), 0xFF);
  EXPECT_EQ(Channel(At(screen, 132, 132) >> 8), 0x00);
}

// A blurred layer keeps its blur from frame to frame; each frame must show what a layer blurring afresh shows,
// after every change of what the blur reads.
TEST_F(CgImageDraw, KeptBlurMatchesAFreshBlurAfterEveryChange) {
  const auto pattern = [](int salt) {
    return [salt](int x, int y) {
      return static_cast<std::uint32_t>((x * 37 + y * 11 + salt) & 0xFF) << 16 |
             static_cast<std::uint32_t>((x * y + salt) & 0xFF) << 8 | static_cast<std::uint32_t>((x ^ y) * 5 & 0xFF);
    };
  };
  const std::string files[2] = {WriteBmp("pattern1.bmp", 66, 50, pattern(0)), WriteBmp("pattern2.bmp", 66, 50, pattern(90))};
  const auto place = [&](GL::CTalkCgImage& layer, const std::string& file, int blur) {
    layer.config = &config;
    ASSERT_TRUE(layer.Load(file));
    layer.Show();
    layer.SetPos(20, 30);
    layer.SetBlur(blur);
  };
  GL::CTalkCgImage kept(&pool);
  place(kept, files[0], 128);
  const auto matchesFresh = [&](const std::string& file, int blur, const char* after) {
    GL::CTalkCgImage fresh(&pool);
    place(fresh, file, blur);
    const auto expected = Drawn([&] { fresh.Draw(); });
    EXPECT_EQ(Drawn([&] { kept.Draw(); }), expected) << "after " << after;
  };
  matchesFresh(files[0], 128, "the first frame");
  matchesFresh(files[0], 128, "a frame with nothing changed");
  kept.SetBlur(255);
  matchesFresh(files[0], 255, "a new strength");
  kept.SetBlur(40);
  ASSERT_TRUE(kept.Load(files[1]));  // a load sets the blur back to 0
  kept.Show();
  kept.SetPos(20, 30);
  kept.SetBlur(40);
  matchesFresh(files[1], 40, "another picture");
  // The passes read stage 1 through its own filter and addressing.
  device->SetTextureFilter(1, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  matchesFresh(files[1], 40, "a stage's filter changed");
  device->SetTextureFilter(1, D3DTEXF_POINT, D3DTEXF_POINT);
  // A lost device gives back render textures without their content.
  Drawn([&] { kept.Draw(); });
  platform::d3d8::testing::SetDeviceLoss(platform::d3d8::testing::DeviceLoss::Lost);
  EXPECT_FALSE(device->Restore());
  platform::d3d8::testing::SetDeviceLoss(platform::d3d8::testing::DeviceLoss::NotReset);
  ASSERT_TRUE(device->Restore());
  platform::d3d8::testing::SetDeviceLoss(platform::d3d8::testing::DeviceLoss::None);
  matchesFresh(files[1], 40, "a device reset");

  // A picture of the layer's own, written between frames, is blurred afresh.
  struct OwnLayer : GL::CTalkCgImage {
    using CTalkCgImage::CTalkCgImage;
    void Paint(std::uint32_t argb) {
      m_OwnTexture.FillRect(0xFF000000u, RECT{0, 0, 66, 50});
      m_OwnTexture.FillRect(argb, RECT{20, 10, 40, 30});
    }
  };
  const auto own = [&](OwnLayer& layer, std::uint32_t argb) {
    layer.config = &config;
    ASSERT_TRUE(layer.Create(66, 50));
    layer.Paint(argb);
    layer.Show();
    layer.SetBlur(128);
  };
  OwnLayer written(&pool), fresh(&pool);
  own(written, 0xFFFF0000u);
  own(fresh, 0xFF00FF00u);
  Drawn([&] { written.Draw(); });
  written.Paint(0xFF00FF00u);
  EXPECT_EQ(Drawn([&] { written.Draw(); }), Drawn([&] { fresh.Draw(); })) << "after the own picture was written";
}

TEST_F(CgImageDraw, ThumbnailsUseTheSmallPictureOrFallBack) {
  EXPECT_EQ(GL::CTalkCgImage::SmallFileName("sys_1\\bg\\a.bmp"), "sys_1\\obj\\small\\bg\\a.bmp");
  EXPECT_EQ(GL::CTalkCgImage::SmallFileName("bg\\a.bmp"), "obj\\small\\bg\\a.bmp");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dataHome_);
  std::filesystem::create_directories(dataHome_ / "obj" / "small");
  WriteBmp("full.bmp", 40, 40, [](int, int) { return 0xFFFFFFu; });
  WriteBmp("obj/small/full.bmp", 10, 10, [](int, int) { return 0xFF0000u; });
  WriteBmp("alone.bmp", 40, 40, [](int, int) { return 0x00FF00u; });
  for (const auto& [file, rgb] : {std::pair<const char*, std::uint32_t>{"full.bmp", 0xFF0000u}, {"alone.bmp", 0x00FF00u}}) {
    GL::CTalkCgImage layer(&pool);
    layer.config = &config;
    ASSERT_TRUE(layer.Load(file));
    layer.Show();
    layer.SetPos(20, 20);
    const auto screen = Drawn([&] { EXPECT_TRUE(layer.DrawThumbnail()); });
    EXPECT_EQ(Extent(screen), (RECT{20, 20, 60, 60})) << file;
    EXPECT_EQ(At(screen, 40, 40), rgb) << file;
  }
  std::filesystem::current_path(before);
}

TEST_F(CgImageDraw, ColourLayerIgnoresEverythingButPlaceAndSize) {
  GL::CTalkCgImageColor colour;
  colour.config = &config;
  ASSERT_TRUE(colour.Create(30, 20, 0xFF00FF00u));
  colour.SetPos(5, 6);
  colour.SetBright(0);
  colour.SetScale(3.0f, 3.0f, 0, 0);
  colour.SetShakeOffset(50, 50);
  colour.AddInfoAnime("pos_x 300 0 1");
  colour.StartInfoAnime(false);
  colour.Update();
  EXPECT_EQ(Extent(Drawn([&] { colour.Draw(); })), (RECT{5, 6, 35, 26}));
  int w = 0, h = 0;
  colour.GetSize(&w, &h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(colour.GetBright(), 0);
  EXPECT_EQ(colour.GetKind(), GL::CG_TASK_COLOR);
}

}  // namespace
}  // namespace orvane_test::talk
