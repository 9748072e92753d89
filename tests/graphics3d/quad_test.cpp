// Screen quads: vertex placement of the stretched and the perspective quad, the refused projections, the blend
// states of the groups and the point transform.
#include "graphics3d/quad/quad.h"

#include <gtest/gtest.h>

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

TEST(QuadTest, BlendGroupStates) {
  struct GroupCase {
    BlendGroup group;
    DWORD src, dest;
    bool invert;
  } cases[] = {
      {BlendGroup::kPlain, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false},
      {BlendGroup::kAdd, D3DBLEND_SRCCOLOR, D3DBLEND_ONE, false},
      {BlendGroup::kSub, D3DBLEND_SRCCOLOR, D3DBLEND_ONE, true},
      {BlendGroup::kReplace, D3DBLEND_SRCALPHA, D3DBLEND_ZERO, false},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.group));
    const BlendGroupState s = GetBlendGroupState(c.group);
    EXPECT_EQ(s.srcBlend, c.src);
    EXPECT_EQ(s.destBlend, c.dest);
    EXPECT_EQ(s.invertAround, c.invert);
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
