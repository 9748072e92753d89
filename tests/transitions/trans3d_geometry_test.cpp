// The rotate-zoom and triangle-break transitions: the matrices of the rotate-zoom at the listed progress values
// with the device state around the draw, and the triangle-break on the screen: intact at the start, the same
// frame for the same progress, cells past a picture's edge, the end rules.
#include "trans3d_test_util.h"

#include "base/math/sin_table.h"
#include "transitions/trans3d/trans3d_rotate_zoom.h"

#include <array>
#include <cmath>
#include <string>

namespace {

using namespace orvane_test::trans;
using SinTable = VaduZiriZOV4er::Base::Math::CSinTable;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

using GeometryTest = SceneFixture;

// ---- rotate-zoom ----

// The matrices as the rotate-zoom composes them, rows as written: Tr(-w/2, -h/2) x Rx(ax) x Rz(az) x Ry(ay) x
// Zs(z, w, h), each applied to a point written as a row on the left.
using Rows = std::array<std::array<double, 4>, 4>;
Rows Multiply(const Rows& a, const Rows& b) {
  Rows out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) out[r][c] += a[r][k] * b[k][c];
  return out;
}
Rows Tumble(int ax, int az, int ay, double z, double w, double h) {
  auto S = [](int i) { return double(SinTable::Entry(i)) / 65536.0; };
  auto C = [&](int i) { return S(i + 128); };
  const Rows tr{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-w / 2, -h / 2, 0, 1}}};
  const Rows rx{{{1, 0, 0, 0}, {0, C(ax), S(ax), 0}, {0, -S(ax), C(ax), 0}, {0, 0, 0, 1}}};
  const Rows rz{{{C(az), S(az), 0, 0}, {-S(az), C(az), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const Rows ry{{{C(ay), 0, -S(ay), 0}, {0, 1, 0, 0}, {S(ay), 0, C(ay), 0}, {0, 0, 0, 1}}};
  const Rows zs{{{z, 0, 0, 0}, {0, z, 0, 0}, {0, 0, 1, 0}, {w / 2, h / 2, 0, 1}}};
  return Multiply(Multiply(Multiply(Multiply(tr, rx), rz), ry), zs);
}

TEST_F(GeometryTest, RotateZoomTurnsAndScalesAboutTheCentre) {
  struct Case {
    std::string what;
    G3D::ITrans3DBase* transition;
    int progress;
    float zoom;
    int spin;            // angle about z, 512 to a turn
    bool tumbling;       // a tumbling member (cull mode none while drawing)
    bool flat;           // the matrix keeps the picture in its plane
    std::uint32_t argb;
  };
  const std::vector<Case> cases = {
      {"RotateZoom1 p 512", new G3D::CTrans3DRotateZoom1(), 512, 0.5f, 724, false, true, kWhite},
      {"RotateZoomFade1 p 512", new G3D::CTrans3DRotateZoomFade1(), 512, 0.5f, 724, false, true, 0x80FFFFFFu},
      {"RotateZoom2 p 1", new G3D::CTrans3DRotateZoom2(), 1, 1023.0f / 1024.0f, 1023, false, true, kWhite},
      {"RotateZoomFade2 p 1000", new G3D::CTrans3DRotateZoomFade2(), 1000, 24.0f / 1024.0f,
       SinTable::Entry(3) >> 6, false, true, 0x05FFFFFFu},
      {"RotateZoom3 p 1022: lies flat", new G3D::CTrans3DRotateZoom3(), 1022, 1022.0f / 1024.0f,
       SinTable::Entry(127) >> 6, true, true, kWhite},
      {"RotateZoom3 p 512: tumbling", new G3D::CTrans3DRotateZoom3(), 512, 0.5f, 724, true, false, kWhite},
      {"RotateZoomFade4 p 300: tumbling", new G3D::CTrans3DRotateZoomFade4(), 300, 724.0f / 1024.0f,
       SinTable::Entry(90) >> 6, true, false, 0xB4FFFFFFu},
  };
  G3D::CD3DTexture texture;
  ASSERT_TRUE(texture.Create(640, 480, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<G3D::ITrans3DBase> transition(c.transition);
    RecordingPicture picture(&texture, device);
    const bool newPicture = transition->GetDrawType() == G3D::Trans3DDraw_New;
    const bool drawn = newPicture ? transition->DrawNew(device, &picture, c.progress)
                                  : transition->DrawOld(device, &picture, c.progress);
    EXPECT_TRUE(drawn);
    ASSERT_EQ(picture.calls.size(), 1u);
    const auto& call = picture.calls[0];
    EXPECT_EQ(call.kind, "DrawMatrixAt");
    EXPECT_EQ(call.argb, c.argb);
    EXPECT_EQ(call.minFilter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(call.magFilter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(call.cull, c.tumbling ? DWORD(D3DCULL_NONE) : DWORD(D3DCULL_CCW));
    // The centre stays where it is.
    const auto& m = call.m;
    EXPECT_NEAR(320 * m(0, 0) + 240 * m(1, 0) + m(3, 0), 320.0f, 1e-3f);
    EXPECT_NEAR(320 * m(0, 1) + 240 * m(1, 1) + m(3, 1), 240.0f, 1e-3f);
    if (c.flat) {
      // Flat: the first row is (cos, sin) of the spin times the zoom, and nothing leaves the plane.
      EXPECT_NEAR(m(0, 0), SinTable::Cos(c.spin) * c.zoom, 1e-6f);
      EXPECT_NEAR(m(0, 1), SinTable::Sin(c.spin) * c.zoom, 1e-6f);
      EXPECT_NEAR(m(1, 0), -SinTable::Sin(c.spin) * c.zoom, 1e-6f);
      EXPECT_NEAR(m(1, 1), SinTable::Cos(c.spin) * c.zoom, 1e-6f);
      EXPECT_EQ(m(0, 2), 0.0f);
      EXPECT_EQ(m(1, 2), 0.0f);
    } else {
      // Tumbling: the picture leaves the plane; its x axis is a turned unit axis, scaled by the zoom in x and y.
      EXPECT_TRUE(m(0, 2) != 0.0f || m(1, 2) != 0.0f);
      const float ax = m(0, 0) / c.zoom, ay = m(0, 1) / c.zoom;
      EXPECT_NEAR(std::sqrt(ax * ax + ay * ay + m(0, 2) * m(0, 2)), 1.0f, 1e-4f);
      // Departure t: p for the old picture, 1024 - p for the new; x angle t / 4, y angle t / 6.
      const int t = newPicture ? 1024 - c.progress : c.progress;
      const Rows expected = Tumble(t / 4, c.spin, t / 6, c.zoom, 640, 480);
      for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) EXPECT_NEAR(m(r, col), expected[r][col], 2e-3) << r << "," << col;
    }
    // Afterwards: point filtering and counter-clockwise culling again.
    const auto stage = device->GetStageState(0);
    EXPECT_EQ(stage.minFilter, DWORD(D3DTEXF_POINT));
    EXPECT_EQ(stage.magFilter, DWORD(D3DTEXF_POINT));
    EXPECT_EQ(device->GetRenderState(), DWORD(D3DCULL_CCW));
    EXPECT_FALSE(device->IsZBufferEnable());
  }
  // The ends: RotateZoom2 at 0 draws the old picture unchanged; RotateZoom1 at 1023 the new one.
  RecordingPicture picture(&texture, device);
  EXPECT_TRUE(G3D::CTrans3DRotateZoom2().DrawOld(device, &picture, 0));
  EXPECT_TRUE(G3D::CTrans3DRotateZoom4().DrawOld(device, &picture, 1023));
  EXPECT_TRUE(G3D::CTrans3DRotateZoom1().DrawNew(device, &picture, 1023));
  EXPECT_TRUE(G3D::CTrans3DRotateZoomFade3().DrawNew(device, &picture, 0));
  ASSERT_EQ(picture.calls.size(), 2u);
  for (const auto& call : picture.calls) {
    EXPECT_EQ(call.kind, "Draw");
    EXPECT_EQ(call.argb, kWhite);
  }
}

// ---- triangle-break ----

class TriangleBreakTest : public GeometryTest {
 protected:
  // The screen after the transition drew the picture over black.
  std::vector<std::uint32_t> After(G3D::ITrans3DBase&& transition, G3D::ITexture* picture, int progress,
                                   bool* result = nullptr) {
    device->ClearTarget(0xFF000000u);
    const bool drawn = transition.GetDrawType() == G3D::Trans3DDraw_New ? transition.DrawNew(device, picture, progress)
                                                                          : transition.DrawOld(device, picture, progress);
    if (result) *result = drawn;
    EXPECT_EQ(device->GetRenderState(), DWORD(D3DCULL_CCW));
    return Screen();
  }
};

TEST_F(TriangleBreakTest, AtTheStartThePictureShowsIntact) {
  // At p 1 every triangle turns by at most one table step and moves by less than a pixel: each pixel shows the
  // old picture's own pixel or one of its neighbours, except for hairline cracks of background along the edges
  // of the triangles, whose corners lie on pixel centres.
  auto picture = Picture(OldPixel);
  bool result = false;
  const std::vector<std::uint32_t> screen = After(G3D::CTrans3DTriangleBreak1(), picture.get(), 1, &result);
  EXPECT_TRUE(result);
  int shown = 0, cracks = 0, wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t p = screen[static_cast<std::size_t>(y) * 640 + x];
      bool neighbour = false;
      for (int dy = -1; dy <= 1 && !neighbour; ++dy)
        for (int dx = -1; dx <= 1 && !neighbour; ++dx)
          neighbour = x + dx >= 0 && x + dx < 640 && y + dy >= 0 && y + dy < 480 && p == OldPixel(x + dx, y + dy);
      const int cx = x % 64, cy = y % 64;
      const bool onEdge = cx <= 1 || cx >= 62 || cy <= 1 || cy >= 62 || std::abs(cx + cy - 63) <= 2;
      if (neighbour)
        ++shown;
      else if (p == 0xFF000000u && onEdge)
        ++cracks;
      else
        ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(cracks, 640 * 480 / 50);
  EXPECT_EQ(shown + cracks, 640 * 480);
}

TEST_F(TriangleBreakTest, TheSameProgressGivesTheSameFrame) {
  auto picture = Picture(OldPixel);
  for (G3D::Trans3DId id : {G3D::Trans_TriangleBreak1, G3D::Trans_TriangleBreakFade2, G3D::Trans_TriangleBreak3,
                            G3D::Trans_TriangleBreakFade4}) {
    SCOPED_TRACE(id);
    auto make = [id]() -> std::unique_ptr<G3D::ITrans3DBase> {
      switch (id) {
        case G3D::Trans_TriangleBreak1: return std::make_unique<G3D::CTrans3DTriangleBreak1>();
        case G3D::Trans_TriangleBreakFade2: return std::make_unique<G3D::CTrans3DTriangleBreakFade2>();
        case G3D::Trans_TriangleBreak3: return std::make_unique<G3D::CTrans3DTriangleBreak3>();
        default: return std::make_unique<G3D::CTrans3DTriangleBreakFade4>();
      }
    };
    const auto first = After(std::move(*make()), picture.get(), 300);
    const auto second = After(std::move(*make()), picture.get(), 300);
    EXPECT_EQ(first, second);
    // Moving: the frame differs from the picture in place and from another progress.
    EXPECT_NE(first, After(std::move(*make()), picture.get(), 600));
  }
}

TEST_F(TriangleBreakTest, CellsPastThePictureEdgeAndTheEnds) {
  // 770 x 130: the last cell column (x = 768) and row (y = 128) reach past the picture, and in tiles past the
  // last tile's texture; drawn without reading outside, as the sanitizers check.
  G3D::CTextureMulti tiled;
  tiled.SetManaged(false);
  ASSERT_TRUE(tiled.Create(770, 130, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(tiled.Fill(0xFF0000FFu));
  ASSERT_GT(tiled.GetTileCount().cx, 1);
  for (G3D::ITrans3DBase* made : std::initializer_list<G3D::ITrans3DBase*>{
           new G3D::CTrans3DTriangleBreak1(), new G3D::CTrans3DTriangleBreak2(), new G3D::CTrans3DTriangleBreak3(),
           new G3D::CTrans3DTriangleBreak4()}) {
    std::unique_ptr<G3D::ITrans3DBase> transition(made);
    bool result = false;
    After(std::move(*transition), &tiled, 512, &result);
    EXPECT_TRUE(result);
  }
  // At p 1 the old picture's last column (x = 769 is off the 640 screen) and row: row 129 drawn in the cells of
  // the last row.
  const auto screen = After(G3D::CTrans3DTriangleBreak1(), &tiled, 1);
  EXPECT_EQ(screen[129 * 640 + 100], 0xFF0000FFu);
  EXPECT_EQ(screen[131 * 640 + 100], 0xFF000000u);
  // 544 wide, on the screen: tiles of 512 and 32 columns; the last cell (x = 512 .. 575) reads its 32-column
  // tile clamped, so the part past the picture repeats the picture's last column, and nothing lies beyond.
  G3D::CTextureMulti narrow;
  narrow.SetManaged(false);
  ASSERT_TRUE(narrow.Create(544, 130, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(narrow.Fill(0xFF0000FFu));
  ASSERT_EQ(narrow.GetTileSize(1, 0).cx, 32);
  const auto edge = After(G3D::CTrans3DTriangleBreak1(), &narrow, 1);
  EXPECT_EQ(edge[10 * 640 + 520], 0xFF0000FFu);
  EXPECT_EQ(edge[10 * 640 + 560], 0xFF0000FFu);
  EXPECT_EQ(edge[10 * 640 + 600], 0xFF000000u);
  // The ends: TriangleBreak2 at 1023 draws the new picture whole, at 0 nothing; TriangleBreak3 at 1023 nothing.
  auto picture = Picture(NewPixel);
  device->ClearTarget(0xFF000000u);
  picture->Draw(0, 0, kWhite);
  const std::vector<std::uint32_t> whole = Screen();
  EXPECT_EQ(After(G3D::CTrans3DTriangleBreak2(), picture.get(), 1023), whole);
  EXPECT_EQ(After(G3D::CTrans3DTriangleBreakFade2(), picture.get(), 0), std::vector<std::uint32_t>(640 * 480, 0xFF000000u));
  EXPECT_EQ(After(G3D::CTrans3DTriangleBreak3(), picture.get(), 1023), std::vector<std::uint32_t>(640 * 480, 0xFF000000u));
  EXPECT_FALSE(G3D::CTrans3DTriangleBreak4().DrawNew(nullptr, picture.get(), 300));
  EXPECT_FALSE(G3D::CTrans3DTriangleBreak1().DrawOld(device, nullptr, 300));
}

}  // namespace
