// The mosaic and blur transitions on the screen: the pictures unchanged at the ends, block sizes and sample
// points of the mosaics, the mosaic fade's blend, the blur's passes, axes and alpha on the shader path, the
// fallback on weak devices and tiled pictures, and the state the blurs leave behind.
#include "blur_test_util.h"

#include "graphics3d/device/device_caps.h"
#include "transitions/trans3d/trans3d_mosaic_blur.h"

#include <functional>
#include <string>

namespace {

using namespace orvane_test::trans;

using Maker = std::function<G3D::ITrans3DBase*()>;
template <class T>
Maker Make() {
  return [] { return new T(); };
}

const struct Named {
  const char* name;
  Maker make;
} kAll[] = {
    {"Mosaic1", Make<G3D::CTrans3DMosaic1>()},         {"MosaicFade1", Make<G3D::CTrans3DMosaicFade1>()},
    {"Mosaic2", Make<G3D::CTrans3DMosaic2>()},         {"MosaicFade2", Make<G3D::CTrans3DMosaicFade2>()},
    {"Mosaic3", Make<G3D::CTrans3DMosaic3>()},         {"MosaicFade3", Make<G3D::CTrans3DMosaicFade3>()},
    {"Blur1", Make<G3D::CTrans3DBlur1>()},             {"Blur2", Make<G3D::CTrans3DBlur2>()},
    {"Blur3", Make<G3D::CTrans3DBlur3>()},
};

// A pixel that tells where it came from: x in bits 0-9, y in 10-19, the new picture in bit 20.
std::uint32_t Tagged(int x, int y, bool isNew) {
  return 0xFF000000u | (isNew ? 1u << 20 : 0u) | static_cast<std::uint32_t>(y) << 10 | static_cast<std::uint32_t>(x);
}

class MosaicBlurTest : public SceneFixture {
 protected:
  // Fresh pictures of w x h for each frame (the transitions overwrite their corners), in the back buffer's
  // format as the driver captures them (the corner copy needs the same format).
  void MakePictures(int w, int h, const std::function<std::uint32_t(int, int, bool)>& pixel) {
    const D3DFORMAT format = device->GetBackBufferFormat();
    oldTexture = FilledTexture(w, h, [&](int x, int y) { return pixel(x, y, false); }, format);
    newTexture = FilledTexture(w, h, [&](int x, int y) { return pixel(x, y, true); }, format);
    oldView = std::make_unique<G3D::CTextureSingleInD3DWrapperNonOwner>(oldTexture.get());
    newView = std::make_unique<G3D::CTextureSingleInD3DWrapperNonOwner>(newTexture.get());
  }
  // The transition's frame over a black screen; the passes drawn (Gaussian quads) when asked.
  std::vector<std::uint32_t> Frame(const Maker& make, G3D::ITexture* old, G3D::ITexture* nw, int progress,
                                   int* passes = nullptr, bool* result = nullptr) {
    device->ClearTarget(0xFF000000u);
    std::unique_ptr<G3D::ITrans3DBase> transition(make());
    EXPECT_EQ(transition->GetDrawType(), G3D::Trans3DDraw_OldNew);
    proxy = G3D::CD3DDeviceTestAccess::InstallProxy(device);
    const bool drawn = transition->DrawOldNew(device, old, nw, progress);
    if (result) *result = drawn;
    if (passes) *passes = proxy->Count("DrawPrimitive");
    return Screen();
  }
  std::vector<std::uint32_t> Frame(const Maker& make, int progress, int* passes = nullptr) {
    return Frame(make, oldView.get(), newView.get(), progress, passes);
  }

  std::unique_ptr<G3D::CD3DTexture> oldTexture, newTexture;
  std::unique_ptr<G3D::CTextureSingleInD3DWrapperNonOwner> oldView, newView;
  DeviceProxy* proxy = nullptr;
};

TEST_F(MosaicBlurTest, TheEndsShowEitherPictureUnchanged) {
  // 200 x 100 pictures at the top-left of the black screen.
  auto expected = [](bool isNew) {
    std::vector<std::uint32_t> screen(640 * 480, 0xFF000000u);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) screen[static_cast<std::size_t>(y) * 640 + x] = Tagged(x, y, isNew);
    return screen;
  };
  const std::vector<std::uint32_t> oldWhole = expected(false), newWhole = expected(true);
  for (const Named& t : kAll)
    for (int progress : {0, 1023}) {
      MakePictures(200, 100, Tagged);
      bool result = false;
      EXPECT_EQ(Frame(t.make, oldView.get(), newView.get(), progress, nullptr, &result),
                progress <= 0 ? oldWhole : newWhole)
          << t.name << " p " << progress;
      EXPECT_TRUE(result);
    }
}

TEST_F(MosaicBlurTest, MosaicBlocksAreSampledFromTheirOwnArea) {
  const struct {
    const char* name;
    Maker make;
    int progress, w, h;
    int blockW, blockH;
    bool isNew;
  } cases[] = {
      // 800 x 600 pictures at p 400: n = 50, reduced to 16 x 12, so blocks of 50 x 50 (the screen shows 640 x 480).
      {"Mosaic3", Make<G3D::CTrans3DMosaic3>(), 400, 800, 600, 50, 50, false},
      {"Mosaic1", Make<G3D::CTrans3DMosaic1>(), 511, 630, 64, 63, 1, false},
      {"Mosaic1", Make<G3D::CTrans3DMosaic1>(), 512, 640, 64, 64, 1, true},
      {"Mosaic1", Make<G3D::CTrans3DMosaic1>(), 1020, 640, 64, 1, 1, true},
      {"Mosaic2", Make<G3D::CTrans3DMosaic2>(), 256, 64, 480, 1, 32, false},
      {"Mosaic2", Make<G3D::CTrans3DMosaic2>(), 1, 64, 480, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " p " + std::to_string(c.progress));
    MakePictures(c.w, c.h, Tagged);
    const std::vector<std::uint32_t> screen = Frame(c.make, c.progress);
    // Point sampling at the middle of each block: texel n/2 of it, or the one before when the sample point falls
    // on the texel border.
    auto sampledFrom = [](int decoded, int block, int n) {
      const int middle = block * n + n / 2;
      return decoded == middle || (n % 2 == 0 && decoded == middle - 1);
    };
    for (int y = 0; y < std::min(c.h, 480); ++y)
      for (int x = 0; x < std::min(c.w, 640); ++x) {
        const std::uint32_t p = screen[static_cast<std::size_t>(y) * 640 + x];
        const int dx = static_cast<int>(p & 0x3FF), dy = static_cast<int>((p >> 10) & 0x3FF);
        ASSERT_EQ((p >> 20 & 1) != 0, c.isNew) << x << "," << y;
        ASSERT_TRUE(sampledFrom(dx, x / c.blockW, c.blockW)) << x << "," << y << " from " << dx;
        ASSERT_TRUE(sampledFrom(dy, y / c.blockH, c.blockH)) << x << "," << y << " from " << dy;
        // One sample per block.
        const std::uint32_t corner = screen[static_cast<std::size_t>(y / c.blockH * c.blockH) * 640 +
                                            static_cast<std::size_t>(x / c.blockW * c.blockW)];
        ASSERT_EQ(p, corner) << x << "," << y;
      }
    EXPECT_EQ(device->GetStageState(0).minFilter, DWORD{D3DTEXF_POINT});
  }
}

TEST_F(MosaicBlurTest, MosaicFadeBlendsTheNewPictureInRowsOverTheOld) {
  // Old: red climbing within each 32-row band. New: green climbing likewise, blue full.
  MakePictures(640, 480, [](int, int y, bool isNew) {
    const std::uint32_t level = static_cast<std::uint32_t>(y & 31) * 8;
    return isNew ? 0xFF0000FFu | level << 8 : 0xFF000000u | level << 16;
  });
  const std::vector<std::uint32_t> screen = Frame(Make<G3D::CTrans3DMosaicFade2>(), 512);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t p = screen[static_cast<std::size_t>(y) * 640 + x];
      ASSERT_EQ(p, screen[static_cast<std::size_t>(y / 32 * 32) * 640]) << x << "," << y;  // rows of 32
    }
  for (int band = 0; band < 15; ++band) {
    const std::uint32_t p = screen[static_cast<std::size_t>(band * 32 + 5) * 640 + 9];
    // The new picture at alpha 128: blue 255 x 128 / 255; both sampled at row 15 or 16 of the band.
    EXPECT_NEAR(Channel(p, 0), 128, 1) << band;
    EXPECT_TRUE(Channel(p, 16) >= 59 && Channel(p, 16) <= 65) << band << " red " << Channel(p, 16);
    EXPECT_TRUE(Channel(p, 8) >= 59 && Channel(p, 8) <= 65) << band << " green " << Channel(p, 8);
  }
}

// Whether the transition set the z-buffer state after its last picture draw. The device has no depth buffer, so
// the z-buffer is always off; what differs is whether the state read at the start is set back at the end.
bool SetsZBufferAfterLastDraw(const DeviceProxy& proxy) {
  std::size_t lastDraw = 0;
  for (std::size_t i = 0; i < proxy.calls.size(); ++i)
    if (proxy.calls[i].name == "SetTexture" && proxy.calls[i].a == 0 && proxy.calls[i].b == 1) lastDraw = i;
  bool set = false;
  for (std::size_t i = lastDraw; i < proxy.calls.size(); ++i)
    set |= proxy.calls[i].name == "SetRenderState" && proxy.calls[i].a == D3DRS_ZENABLE;
  return set;
}

TEST_F(MosaicBlurTest, BlurShaderPathBlursBothPicturesAlongItsAxis) {
  // At p 512 both pictures are blurred with sigma 12: 18 passes each (the 19th, tap 36 alone, would add nothing),
  // twice for Blur3. Only Blur2 puts the z-buffer state back; Blur1 and Blur3 leave it off.
  // The old picture: a yellow top-left quarter on black, its right edge smeared 40 pixels either side only by a
  // blur along x, its bottom edge only by one along y. The new one: flat blue, staying flat, at alpha 128.
  const struct {
    const char* name;
    Maker make;
    int passes;
    bool setsZBack, alongX, alongY;
  } cases[] = {
      {"Blur1", Make<G3D::CTrans3DBlur1>(), 36, false, true, false},
      {"Blur2", Make<G3D::CTrans3DBlur2>(), 36, true, false, true},
      {"Blur3", Make<G3D::CTrans3DBlur3>(), 72, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakePictures(640, 480, [](int x, int y, bool isNew) {
      if (isNew) return 0xFF0000C8u;
      return x < 320 && y < 240 ? 0xFFFFFF00u : 0xFF000000u;
    });
    int passes = 0;
    const std::vector<std::uint32_t> screen = Frame(c.make, 512, &passes);
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(SetsZBufferAfterLastDraw(*proxy), c.setsZBack);
    EXPECT_FALSE(device->IsZBufferEnable());
    EXPECT_EQ(device->GetStageState(0).minFilter, DWORD{D3DTEXF_LINEAR});  // left as the blur set it
    // Blue 200 x 128 / 255 everywhere but the last two columns and rows (which sample past the quarter picture
    // when enlarged).
    for (int y = 0; y < 478; y += 6)
      for (int x = 0; x < 638; x += 6)
        ASSERT_NEAR(Channel(screen[static_cast<std::size_t>(y) * 640 + x], 0), 100.4, 6.0) << x << "," << y;
    // The old picture's green at 127 / 255 of its level.
    auto green = [&](int x, int y) { return Channel(screen[static_cast<std::size_t>(y) * 640 + x], 8); };
    const struct {
      bool smeared;
      int brightX, brightY, darkX, darkY;
    } edges[] = {{c.alongX, 280, 120, 360, 120}, {c.alongY, 120, 200, 120, 280}};
    for (const auto& e : edges) {
      const int b = green(e.brightX, e.brightY), d = green(e.darkX, e.darkY);
      if (e.smeared) {
        EXPECT_TRUE(b >= 85 && b <= 118) << b;
        EXPECT_TRUE(d >= 10 && d <= 42) << d;
      } else {
        EXPECT_GE(b, 122);
        EXPECT_LE(d, 4);
      }
    }
  }
}

TEST_F(MosaicBlurTest, WeakDevicesAndTiledPicturesTakeTheReduceAndEnlargeFallback) {
  const auto blur1 = Make<G3D::CTrans3DBlur1>();
  // Tiled pictures (640 columns are cut 512 + 128) on the capable device.
  auto tiledOld = Picture(OldPixel), tiledNew = Picture(NewPixel);
  ASSERT_EQ(tiledOld->GetTileCount().cx, 2);
  EXPECT_FALSE(G3D::Trans3DBlurUsesShaders(device, tiledOld.get(), tiledNew.get()));
  int passes = -1;
  bool result = false;
  Frame(blur1, tiledOld.get(), tiledNew.get(), 512, &passes, &result);
  EXPECT_EQ(passes, 0);
  EXPECT_TRUE(result);
  EXPECT_EQ(device->GetStageState(0).minFilter, DWORD{D3DTEXF_POINT});

  // The single-texture pictures, recorded: n = p / 8 = 64 for both, linear filtering, the new one at alpha 128.
  MakePictures(640, 480, Tagged);
  EXPECT_TRUE(G3D::Trans3DBlurUsesShaders(device, oldView.get(), newView.get()));
  RecordingPicture oldRecorded(oldTexture.get(), device), newRecorded(newTexture.get(), device);
  // A device with three texture stages (its capabilities edited in place).
  device->GetDeviceCaps()->caps.MaxTextureBlendStages = 3;
  EXPECT_FALSE(G3D::Trans3DBlurUsesShaders(device, &oldRecorded, &newRecorded));
  Frame(blur1, &oldRecorded, &newRecorded, 512, &passes, &result);
  EXPECT_EQ(passes, 0);
  EXPECT_TRUE(result);
  const struct {
    RecordingPicture* picture;
    std::uint32_t argb;
  } pictures[] = {{&oldRecorded, 0xFFFFFFFFu}, {&newRecorded, 0x80FFFFFFu}};
  for (const auto& p : pictures) {
    ASSERT_EQ(p.picture->calls.size(), 2u);
    const auto& reduce = p.picture->calls[0];
    const auto& enlarge = p.picture->calls[1];
    ExpectRect(reduce.dst, {0, 0, 10, 480}, 0);
    ExpectRect(reduce.src, {0, 0, 640, 480}, 0);
    EXPECT_EQ(reduce.argb, 0xFFFFFFFFu);
    ExpectRect(enlarge.dst, {0, 0, 640, 480}, 1);
    ExpectRect(enlarge.src, {0, 0, 10, 480}, 1);
    EXPECT_EQ(enlarge.argb, p.argb);
    EXPECT_EQ(enlarge.minFilter, DWORD{D3DTEXF_LINEAR});
  }
  EXPECT_EQ(device->GetStageState(0).minFilter, DWORD{D3DTEXF_POINT});
}

}  // namespace
