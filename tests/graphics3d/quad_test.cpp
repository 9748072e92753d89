// Screen quads: vertex placement of the stretched and the perspective quad, the refused projections, the
// blend groups by what they draw and the point transform.
#include "device_test_support.h"

#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/d3d_texture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;

TEST(QuadTest, StretchQuadCornersAndTexCoords) {
  // A 300 x 200 picture in a 512 x 256 allocation drawn at (10, 20).
  ScreenTexVertex v[4];
  BuildStretchQuad(v, {10, 20, 310, 220}, {0, 0, 300, 200}, 0x80FFFFFF, 512, 256);
  const float x[4] = {9.5f, 309.5f, 9.5f, 309.5f}, y[4] = {19.5f, 19.5f, 219.5f, 219.5f};
  const float u[4] = {0, 300.0f / 512, 0, 300.0f / 512}, tv[4] = {0, 0, 200.0f / 256, 200.0f / 256};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v[i].x, x[i]);
    EXPECT_FLOAT_EQ(v[i].y, y[i]);
    EXPECT_FLOAT_EQ(v[i].z, 0.0f);
    EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].diffuse, 0x80FFFFFFu);
    EXPECT_FLOAT_EQ(v[i].u, u[i]);
    EXPECT_FLOAT_EQ(v[i].v, tv[i]);
  }
  EXPECT_EQ(ScreenTexVertex::kFVF, 0x144u);
  EXPECT_EQ(ScreenColorVertex::kFVF, 0x44u);
}

TEST(QuadTest, PerspectiveQuadFollowsTheDepthAboutTheCentre) {
  const RectF dst{0, 0, 300, 200}, src{0, 0, 300, 200};
  ScreenTexVertex flat[4], v[4];
  BuildStretchQuad(flat, dst, src, 0xFFFFFFFF, 512, 256);

  Math::Matrix4x4 identity;
  Math::MatrixIdentity(identity);
  ASSERT_TRUE(BuildPerspectiveQuad(v, identity, dst, src, 0xFFFFFFFF, 150, 100, 512, 256));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, flat[i].x);
    EXPECT_FLOAT_EQ(v[i].y, flat[i].y);
    EXPECT_FLOAT_EQ(v[i].z, 1.0f);
    EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
    EXPECT_FLOAT_EQ(v[i].u, flat[i].u);
    EXPECT_FLOAT_EQ(v[i].v, flat[i].v);
  }

  // The distance is 7 x 150 = 1050; moving everything 525 towards the viewer doubles the sizes about the centre,
  // moving it 1050 away halves them.
  struct DepthCase {
    float z, s;
  } cases[] = {{-525.0f, 2.0f}, {1050.0f, 0.5f}};
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.z);
    Math::Matrix4x4 m;
    Math::MatrixTranslation(m, 0, 0, c.z);
    ASSERT_TRUE(BuildPerspectiveQuad(v, m, dst, src, 0xFFFFFFFF, 150, 100, 512, 256));
    EXPECT_FLOAT_EQ(v[0].x, 150 - 150 * c.s - 0.5f);
    EXPECT_FLOAT_EQ(v[3].y, 100 + 100 * c.s - 0.5f);
    EXPECT_FLOAT_EQ(v[0].rhw, c.s);
    EXPECT_FLOAT_EQ(v[0].z, 1.0f / c.s);
  }
}

TEST(QuadTest, PerspectiveQuadRefusesProjectionsWithoutAPositiveDivisor) {
  struct RefusedCase {
    const char* what;
    float cx, cy, z;
  } cases[] = {
      {"centre at the origin", 0, 0, 0},
      {"negative centre", -10, -20, 0},
      {"corners at the eye", 150, 100, -1050},
      {"corners behind the eye", 150, 100, -2000},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    Math::Matrix4x4 m;
    Math::MatrixTranslation(m, 0, 0, c.z);
    ScreenTexVertex v[4];
    EXPECT_FALSE(BuildPerspectiveQuad(v, m, {0, 0, 300, 200}, {0, 0, 300, 200}, 0xFFFFFFFF, c.cx, c.cy, 512, 256));
  }
}

// The groups by what they draw: an opaque and a transparent texel of red 0x40, green 0xFF over a background
// of red 0x60, green 0x30, blue 0x90. Plain blends by alpha, Add adds the colour weighted by itself whatever the
// alpha, Sub takes away what Add adds, Replace writes colour x alpha.
class QuadDrawTest : public orvane_test::d3d::DeviceFixture {};

TEST_F(QuadDrawTest, EachBlendGroupByWhatItDraws) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  CD3DTexture texels;
  ASSERT_TRUE(texels.Create(2, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(texels.FillRect(0xFF40FF00u, RECT{0, 0, 1, 1}));
  ASSERT_TRUE(texels.FillRect(0x0040FF00u, RECT{1, 0, 2, 1}));
  constexpr std::uint32_t kBackground = 0xFF603090u;
  const struct {
    const char* what;
    bool (CD3DTexture::*draw)(float, float, std::uint32_t);
    std::uint32_t opaque, transparent;  // the two pixels drawn (RGB)
  } groups[] = {
      {"plain", &CD3DTexture::Draw, 0x40FF00, 0x603090},
      // red 0x40 x 0x40 / 255 = 0x10 added to 0x60; green saturates
      {"add", &CD3DTexture::DrawAdd, 0x70FF90, 0x70FF90},
      // the same taken away: red 0x60 - 0x10, green 0x30 - 0xFF floors at 0
      {"sub", &CD3DTexture::DrawSub, 0x500090, 0x500090},
      {"replace", &CD3DTexture::DrawReplace, 0x40FF00, 0x000000},
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.what);
    ASSERT_TRUE(device->ClearTarget(kBackground));
    ASSERT_TRUE(device->BeginScene());
    ASSERT_TRUE((texels.*g.draw)(10, 10, 0xFFFFFFFFu));
    ASSERT_TRUE(device->EndScene());
    IDirect3DSurface8* back = device->GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    UINT width = 0;
    ASSERT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, &width, nullptr));
    back->Release();
    const auto at = [&](int x, int y) { return pixels[std::size_t(y) * width + std::size_t(x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(10, 10), g.opaque);
    EXPECT_EQ(at(11, 10), g.transparent);
    EXPECT_EQ(at(9, 10), kBackground & 0xFFFFFFu) << "nothing beside the quad";
    EXPECT_EQ(at(12, 10), kBackground & 0xFFFFFFu);
    EXPECT_EQ(at(10, 11), kBackground & 0xFFFFFFu);
  }
}

TEST(QuadTest, TransformCoord3WritesThePointAndTheCopy) {
  Math::Matrix4x4 m;
  Math::MatrixIdentity(m);
  m(3, 3) = 2.0f;  // w = 2: the homogeneous divide halves the result
  m(3, 0) = 4.0f;
  Math::Vector3 p(2, 4, 6), copy;
  Math::Vector3* r = TransformCoord3(&p, &copy, m);
  EXPECT_EQ(r, &p);
  EXPECT_FLOAT_EQ(p.x, 3.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
  EXPECT_FLOAT_EQ(p.z, 3.0f);
  EXPECT_FLOAT_EQ(copy.x, p.x);
  EXPECT_FLOAT_EQ(copy.z, p.z);
}

TEST(QuadTest, ColorQuadCorners) {
  ScreenColorVertex v[4];
  BuildColorQuad(v, 0x11223344, 1, 2, 3, 4);
  const float x[4] = {0.5f, 2.5f, 0.5f, 2.5f}, y[4] = {1.5f, 1.5f, 3.5f, 3.5f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, x[i]);
    EXPECT_FLOAT_EQ(v[i].y, y[i]);
    EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].diffuse, 0x11223344u);
  }
}

}  // namespace
