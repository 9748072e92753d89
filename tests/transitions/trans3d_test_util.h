// Shared fixtures of the transition tests: a small factory of the transitions built so far, pictures of a
// pattern, and a device fixture that reads the back buffer.
#pragma once

#include "../graphics3d/device_test_support.h"

#include "base/math/matrix.h"
#include "graphics2d/surface/dib.h"
#include "graphics3d/texture/texture.h"
#include "transitions/trans3d/trans3d_base.h"
#include "transitions/trans3d/trans3d_fade_zoom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane_test::trans {

using namespace orvane_test::d3d;
namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;

// Makes the fade, flush and zoom family by id and counts what it made and got back; null for other ids.
class TestFactory : public G3D::ITrans3DFactory {
 public:
  G3D::ITrans3DBase* Create(G3D::Trans3DId id) override {
    G3D::ITrans3DBase* made = Make(id);
    if (made) ++created;
    return made;
  }
  void Destroy(G3D::ITrans3DBase* transition) override {
    if (!transition) return;
    ++destroyed;
    delete transition;
  }
  static G3D::ITrans3DBase* Make(G3D::Trans3DId id) {
    switch (id) {
      case G3D::Trans_None: return new G3D::CTrans3DNone();
      case G3D::Trans_Flush: return new G3D::CTrans3DFlush();
      case G3D::Trans_FlushFade: return new G3D::CTrans3DFlushFade();
      case G3D::Trans_Fade: return new G3D::CTrans3DFade();
      case G3D::Trans_Zoom1: return new G3D::CTrans3DZoom1();
      case G3D::Trans_ZoomFade1: return new G3D::CTrans3DZoomFade1();
      case G3D::Trans_Zoom2: return new G3D::CTrans3DZoom2();
      case G3D::Trans_ZoomFade2: return new G3D::CTrans3DZoomFade2();
      case G3D::Trans_Zoom3: return new G3D::CTrans3DZoom3();
      default: return nullptr;
    }
  }
  int Live() const { return created - destroyed; }

  int created = 0;
  int destroyed = 0;
};

// The old set: red shades over x, green over y. The new set: blue shades over y, green over x. Neighbouring
// pixels differ, so a misplaced or mis-scaled part shows.
inline std::uint32_t OldPixel(int x, int y) {
  return 0xFF000000u | (0x80u | (static_cast<std::uint32_t>(x) & 0x7F)) << 16 |
         (static_cast<std::uint32_t>(y * 3) & 0x7F) << 8;
}
inline std::uint32_t NewPixel(int x, int y) {
  return 0xFF000000u | (static_cast<std::uint32_t>(x * 3) & 0x7F) << 8 | (0x80u | (static_cast<std::uint32_t>(y) & 0x7F));
}

// A picture that records each draw it is asked for, with the device state of that moment, and draws it.
class RecordingPicture : public G3D::CTextureSingleInD3DWrapperNonOwner {
 public:
  struct Call {
    std::string kind;  // "Draw", "DrawRect", "DrawStretch" or "DrawMatrixAt"
    std::uint32_t argb;
    G3D::RectF dst, src;                    // where to and from (the whole picture for Draw)
    VaduZiriZOV4er::Base::Math::Matrix4x4 m;  // identity but for DrawMatrixAt
    float scale;                            // m's x scale
    float moveX, moveY;                     // m's translation plus the position
    DWORD minFilter, magFilter, cull;       // stage 0 filters and the cull mode during the draw
  };
  RecordingPicture(G3D::CD3DTexture* texture, G3D::CD3DDevice* device)
      : CTextureSingleInD3DWrapperNonOwner(texture), device_(device) {}

  bool Draw(float x, float y, std::uint32_t argb) override {
    const SIZE s = GetSize();
    Record("Draw", argb, {x, y, x + s.cx, y + s.cy}, {0, 0, float(s.cx), float(s.cy)}, Identity(), x, y);
    return Inner([&] { return CTextureSingleInD3DWrapperNonOwner::Draw(x, y, argb); });
  }
  bool DrawRect(float x, float y, const G3D::RectF& src, std::uint32_t argb) override {
    Record("DrawRect", argb, {x, y, x + src.right - src.left, y + src.bottom - src.top}, src, Identity(), x, y);
    return Inner([&] { return CTextureSingleInD3DWrapperNonOwner::DrawRect(x, y, src, argb); });
  }
  bool DrawStretch(const G3D::RectF& dst, const G3D::RectF& src, std::uint32_t argb) override {
    Record("DrawStretch", argb, dst, src, Identity(), dst.left, dst.top);
    return Inner([&] { return CTextureSingleInD3DWrapperNonOwner::DrawStretch(dst, src, argb); });
  }
  // A list is its parts' stretches, recorded one by one.
  bool DrawStretchList(const G3D::RectF* dst, const G3D::RectF* src, std::size_t count, std::uint32_t argb) override {
    for (std::size_t i = 0; i < count; ++i)
      Record("DrawStretch", argb, dst[i], src[i], Identity(), dst[i].left, dst[i].top);
    return Inner([&] { return CTextureSingleInD3DWrapperNonOwner::DrawStretchList(dst, src, count, argb); });
  }
  bool DrawMatrixAt(const VaduZiriZOV4er::Base::Math::Matrix4x4& m, float x, float y, std::uint32_t argb) override {
    const SIZE s = GetSize();
    Record("DrawMatrixAt", argb, {x, y, x + s.cx, y + s.cy}, {0, 0, float(s.cx), float(s.cy)}, m, m(3, 0) + x,
           m(3, 1) + y);
    return Inner([&] { return CTextureSingleInD3DWrapperNonOwner::DrawMatrixAt(m, x, y, argb); });
  }
  // Reports a format of the caller's choice instead of the texture's (0 keeps the texture's).
  D3DFORMAT GetFormat() override {
    return reportedFormat ? reportedFormat : CTextureSingleInD3DWrapperNonOwner::GetFormat();
  }

  std::vector<Call> calls;
  D3DFORMAT reportedFormat = D3DFMT_UNKNOWN;

 private:
  static VaduZiriZOV4er::Base::Math::Matrix4x4 Identity() {
    VaduZiriZOV4er::Base::Math::Matrix4x4 m;
    return VaduZiriZOV4er::Base::Math::MatrixIdentity(m);
  }
  // Records the outermost call only (the default draws reach one another).
  void Record(const char* kind, std::uint32_t argb, const G3D::RectF& dst, const G3D::RectF& src,
              const VaduZiriZOV4er::Base::Math::Matrix4x4& m, float moveX, float moveY) {
    if (depth_ > 0) return;
    const auto stage = device_->GetStageState(0);
    calls.push_back({kind, argb, dst, src, m, m(0, 0), moveX, moveY, stage.minFilter, stage.magFilter,
                     device_->GetRenderState()});
  }
  template <class DrawFn>
  bool Inner(DrawFn draw) {
    ++depth_;
    const bool drawn = draw();
    --depth_;
    return drawn;
  }
  G3D::CD3DDevice* device_;
  int depth_ = 0;
};

class TransitionFixture : public DeviceFixture {
 protected:
  // The device with a 640 x 480 back buffer; maxTexture edits the device's texture size limit (0 keeps it).
  G3D::CD3DDevice* MakeDeviceWithLimit(DWORD maxTexture) {
    if (maxTexture != 0) {
      platform::d3d8::testing::SetCapsOverride([maxTexture](D3DCAPS8& caps) {
        caps.MaxTextureWidth = maxTexture;
        caps.MaxTextureHeight = maxTexture;
      });
    }
    device = MakeDevice();
    return device;
  }

  // A picture of the back buffer's size holding pixel(x, y), in tiles where the device needs them; in the
  // managed pool and kept through a device reset (not rebuilt blank, as a picture without a file would be).
  // Texture = CTextureSingle gives one texture whatever the size.
  template <class Texture = G3D::CTextureMulti>
  std::unique_ptr<Texture> Picture(std::uint32_t (*pixel)(int, int)) {
    std::int32_t w = 0, h = 0;
    device->GetBackBufferSize(&w, &h);
    G2D::CDIB dib;
    EXPECT_TRUE(dib.Create(w, h, false, false, D3DFMT_A8R8G8B8, false));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) dib.SetPixel(x, y, pixel(x, y));
    auto texture = std::make_unique<Texture>();
    texture->SetManaged(false);
    EXPECT_TRUE(texture->Create(w, h, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    EXPECT_TRUE(texture->CopyFromSurface(&dib, 0, 0, 0, 0, w, h));
    return texture;
  }

  std::vector<std::uint32_t> Screen() {
    std::vector<std::uint32_t> pixels;
    IDirect3DSurface8* back = device->GetBackBuffer();
    EXPECT_NE(back, nullptr);
    if (!back) return pixels;
    EXPECT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, nullptr, nullptr));
    back->Release();
    for (std::uint32_t& p : pixels) p |= 0xFF000000u;  // the back buffer has no alpha
    return pixels;
  }

  G3D::CD3DDevice* device = nullptr;
};

// A 640 x 480 device inside a scene for the whole test.
class SceneFixture : public TransitionFixture {
 protected:
  void SetUp() override {
    TransitionFixture::SetUp();
    ASSERT_NE(MakeDeviceWithLimit(0), nullptr);
    ASSERT_TRUE(device->BeginScene());
  }
  void TearDown() override {
    if (device) device->EndScene();
    TransitionFixture::TearDown();
  }
};

inline void ExpectRect(const G3D::RectF& actual, const G3D::RectF& expected, int index) {
  EXPECT_EQ(actual.left, expected.left) << index;
  EXPECT_EQ(actual.top, expected.top) << index;
  EXPECT_EQ(actual.right, expected.right) << index;
  EXPECT_EQ(actual.bottom, expected.bottom) << index;
}

}  // namespace orvane_test::trans
