// Pixel tests of the software rasteriser: mapping, fill rule, culling, clipping, perspective, sampling,
// stage operations, blending, formats, the transformed path, the shader hook and fast-versus-generic spans.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "d3d8_test_support.h"
#include "platform/d3d8/raster.h"

namespace {

using d3d8_test::ColourVertex;
using d3d8_test::D3d8Device;
using d3d8_test::Quad;
using d3d8_test::TexturedVertex;
namespace hooks = platform::d3d8::testing;
namespace d3d8 = platform::d3d8;

// Gives each texel a colour that tells its place: green is the low byte of x, blue the low byte of
// y, and red mixes both. (1, 2) gives red 7 + 26 = 33, so 0xFF210102. The pattern repeats after
// 256 in either direction, so column 256 looks like column 0. Alpha is fixed at 0xFF, which lets
// results be compared with opaque targets as they are.
DWORD RasterPattern(UINT x, UINT y) { return 0xFF000000u | (((x * 7 + y * 13) & 0xFF) << 16) | ((x & 0xFF) << 8) | (y & 0xFF); }

// Adds to the shared device fixture the stage setup used by tests that are about geometry or
// blending and not about textures.
class D3d8Raster : public D3d8Device {
 protected:
  // Selects the vertex colour for both colour and alpha in stage 0, so the value given to a draw
  // reaches the blend unchanged. Alpha has to be set as well, because the SRCALPHA cases and the
  // alpha channel of A8R8G8B8 targets depend on it.
  void ColourFromDiffuse() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  }
};

// A 300×200 picture in a 512×256 allocation, drawn with −0.5 offsets at (10, 20), lands texel for pixel.
TEST_F(D3d8Raster, PreTransformedQuadMapsTexelsOneToOne) {
  // The target is larger than the picture on all four sides, so a draw that spills over an edge
  // shows up as a changed background pixel.
  Create(340, 240, D3DFMT_X8R8G8B8);
  IDirect3DTexture8* t = MakeTexture(512, 256, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, RasterPattern);
  for (bool generic : {false, true})
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
      hooks::SetForceGenericPath(generic);
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF010203, 0, 0);
      TextureStage(filter);
      device_->SetTexture(0, t);
      // Pixel centres lie on whole numbers. Pixel 10 is 0.5 from the left edge at 9.5, so u·512 =
      // 0.5, the centre of texel 0. With LINEAR the fractions are then zero, which is why both
      // filters must give the same exact texels.
      ASSERT_EQ(DrawQuad(Quad(9.5f, 19.5f, 309.5f, 219.5f, 0, 0, 300.0f / 512, 200.0f / 256)), D3D_OK);
      const auto px = Target();
      // Counts the mismatches but reports only the first four, since the increment runs only when
      // a pixel differs. A broken mapping would otherwise print tens of thousands of lines.
      int wrong = 0;
      for (UINT y = 0; y < 240; ++y)
        for (UINT x = 0; x < 340; ++x) {
          const bool inside = x >= 10 && x < 310 && y >= 20 && y < 220;
          const DWORD expected = inside ? RasterPattern(x - 10, y - 20) : 0xFF010203u;
          if (At(px, x, y) != expected && ++wrong < 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " generic " << generic << " filter " << filter;
        }
      EXPECT_EQ(wrong, 0);
    }
  device_->SetTexture(0, nullptr);
  t->Release();
}

// out = round((src·fs + dst·fd) / 255) per channel, clamped; the alpha channel of an A8R8G8B8 target too.
TEST_F(D3d8Raster, BlendFactorTable) {
  Create(8, 8, D3DFMT_A8R8G8B8);
  ColourFromDiffuse();
  // In the first row the source alpha is 128: red is 255·128/255 = 0x80, blue is 255·127/255 =
  // 0x7F, and alpha is 64.25 + 127 = 191.25, stored as 0xBF. The ONE/ONE row shows the clamp:
  // alpha 0x80 + 0x90 exceeds 255 and becomes 0xFF, while blue 0x40 + 0x70 stays at 0xB0.
  const struct {
    DWORD src, dest, source, target, expected;
  } cases[] = {
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000, 0xFF0000FF, 0xBF80007F},
      {D3DBLEND_SRCCOLOR, D3DBLEND_ONE, 0x40804020, 0x10203040, 0x20604044},
      {D3DBLEND_SRCALPHA, D3DBLEND_ZERO, 0x80C0A060, 0xFFFFFFFF, 0x40605030},
      {D3DBLEND_ONE, D3DBLEND_ONE, 0x80C08040, 0x90608070, 0xFFFFFFB0},
      {D3DBLEND_ONE, D3DBLEND_ZERO, 0x12345678, 0xFFFFFFFF, 0x12345678},
      {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0xFFFFFFFF, 0xFF3C5A78, 0x00C3A587},
  };
  for (bool generic : {false, true})
    for (const auto& c : cases) {
      hooks::SetForceGenericPath(generic);
      device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, c.target, 0, 0);
      Blend(c.src, c.dest);
      // Edges at −0.5 and 7.5 put the pixel centres 0 to 7 inside the quad, so the whole 8×8
      // target is covered, including the corner (7, 7) checked below.
      ASSERT_EQ(DrawColourQuad(-0.5f, -0.5f, 7.5f, 7.5f, c.source), D3D_OK);
      const auto px = Target();
      EXPECT_EQ(At(px, 3, 3), c.expected) << std::hex << c.src << "/" << c.dest;
      EXPECT_EQ(At(px, 7, 7), c.expected);
    }
  // INVDESTCOLOR/ZERO twice with a white source is the identity, for every channel value.
  Create(256, 1, D3DFMT_A8R8G8B8);
  ColourFromDiffuse();
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(&back), D3D_OK);
  IDirect3DSurface8* image = nullptr;
  ASSERT_EQ(device_->CreateImageSurface(256, 1, D3DFMT_A8R8G8B8, &image), D3D_OK);
  // One column for each of the 256 values. Alpha and green rise with x, red falls, and blue steps
  // by 3, which also reaches each value once because 3 and 256 share no factor.
  Fill(image, [](UINT x, UINT) { return (x << 24) | ((255 - x) << 16) | (x << 8) | ((x * 3) & 0xFF); });
  // The copy puts the test values into the target without going through the blend that is being
  // tested.
  ASSERT_EQ(device_->CopyRects(image, nullptr, 0, back, nullptr), D3D_OK);
  const auto before = Target();
  Blend(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
  // With a white source each pass stores 255 − dst: 0x3C becomes 0xC3 and then 0x3C again. A
  // rounding error of one in either pass would remain visible in the comparison with the first
  // contents.
  for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(DrawColourQuad(-0.5f, -0.5f, 255.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
  EXPECT_EQ(Target(), before);
  image->Release();
  back->Release();
}

// Strips alternate winding; clockwise on screen is front-facing, and the TL, TR, BL, BR quad survives CCW.
TEST_F(D3d8Raster, CullingOfQuadStrips) {
  ColourFromDiffuse();
  const ColourVertex clockwise[4] = {{4, 4, 0, 1, 0xFFFFFFFF}, {20, 4, 0, 1, 0xFFFFFFFF},
                                     {4, 20, 0, 1, 0xFFFFFFFF}, {20, 20, 0, 1, 0xFFFFFFFF}};
  // Swapping the second and third corner keeps the same square but reverses the winding of both
  // triangles.
  const ColourVertex mirrored[4] = {clockwise[0], clockwise[2], clockwise[1], clockwise[3]};
  const struct {
    DWORD cull;
    const ColourVertex* quad;
    bool drawn;
  } cases[] = {{D3DCULL_CCW, clockwise, true}, {D3DCULL_CW, clockwise, false}, {D3DCULL_NONE, clockwise, true},
               {D3DCULL_CCW, mirrored, false}, {D3DCULL_CW, mirrored, true},   {D3DCULL_NONE, mirrored, true}};
  // The strip is drawn directly and not through a quad helper, so that the vertex order and the
  // cull mode are exactly those of the table.
  device_->SetVertexShader(d3d8_test::kColourFvf);
  for (const auto& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
    device_->SetRenderState(D3DRS_CULLMODE, c.cull);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c.quad, sizeof(ColourVertex)), D3D_OK);
    // The shared diagonal is the line x + y = 24. Pixel (5, 5) lies in the first triangle and (18,
    // 18) in the second, so a strip whose second triangle is not flipped back to the winding of
    // the first fails one of the checks.
    const auto px = Target();
    // Both triangles: the upper-left and the lower-right corner of the quad.
    EXPECT_EQ(At(px, 5, 5) == 0xFFFFFFFFu, c.drawn) << c.cull;
    EXPECT_EQ(At(px, 18, 18) == 0xFFFFFFFFu, c.drawn) << c.cull;
  }
}

// Top-left rule: an integer-aligned quad covers exactly its 36×36 pixels; shared edges are drawn once,
// also in a fan and in an odd-offset quad.
TEST_F(D3d8Raster, FillRuleDrawsSharedEdgesOnce) {
  ColourFromDiffuse();
  // Adding to the target makes coverage countable: a pixel hit once holds the source value and a
  // pixel hit twice holds double. The sources have alpha 0, so the alpha of 0xFF from the clear
  // stays as it is.
  Blend(D3DBLEND_ONE, D3DBLEND_ONE);
  // Without culling, a missing pixel can only come from the fill rule and not from the winding of
  // a triangle.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  auto count = [&](DWORD value) {
    const auto px = Target();
    return std::count(px.begin(), px.end(), value);
  };
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
  // The edges pass exactly through pixel centres. Column 4 lies on the left edge and is drawn,
  // column 40 lies on the right edge and is not, which leaves 36 columns, and rows follow the same
  // rule. Pixels on the diagonal would hold 0x80 if both triangles drew them.
  ASSERT_EQ(DrawColourQuad(4, 4, 40, 40, 0x00404040), D3D_OK);
  EXPECT_EQ(count(0xFF404040), 36 * 36);
  // The rest of the 64×64 target must still hold the clear colour. Together with the count above,
  // this leaves no room for a pixel with some third value.
  EXPECT_EQ(count(0xFF000000), 64 * 64 - 36 * 36);
  const auto px = Target();
  EXPECT_EQ(At(px, 4, 4), 0xFF404040u);
  EXPECT_EQ(At(px, 40, 39), 0xFF000000u);
  EXPECT_EQ(At(px, 39, 40), 0xFF000000u);

  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
  const DWORD c = 0x00202020;
  // The first vertex is the hub, the next four are the rim, and the last repeats the first rim
  // point to close the ring, which makes four triangles. The fractional positions give slanted
  // edges that run close to many pixel centres.
  const ColourVertex fan[6] = {{30.3f, 29.7f, 0, 1, c}, {5.25f, 3.5f, 0, 1, c},   {58.5f, 9.75f, 0, 1, c},
                               {55.1f, 60.2f, 0, 1, c}, {8.6f, 50.4f, 0, 1, c},   {5.25f, 3.5f, 0, 1, c}};
  device_->SetVertexShader(d3d8_test::kColourFvf);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, fan, sizeof(ColourVertex)), D3D_OK);
  EXPECT_EQ(count(0xFF404040), 0);  // no pixel twice
  // The outline has an area of about 2428 pixels. The loose lower bound makes sure that something
  // was drawn, because an empty target would also pass the check for double hits.
  EXPECT_GT(count(0xFF202020), 1500);
  EXPECT_EQ(At(Target(), 30, 30), 0xFF202020u);  // the centre, shared by four triangles, once
}

TEST_F(D3d8Raster, ViewportClipsDrawsAndClears) {
  ColourFromDiffuse();
  // This clear comes before the viewport is set, so it reaches the whole target and gives a known
  // colour outside the later viewport.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
  // Covers columns 10 to 29 and rows 12 to 27. The checks below use the pixels on both sides of
  // these limits, such as column 29 inside and column 30 outside.
  const D3DVIEWPORT8 vp{10, 12, 20, 16, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 0, 0), D3D_OK);
  auto px = Target();
  EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF0000FFu), 20 * 16);
  EXPECT_EQ(At(px, 10, 12), 0xFF0000FFu);
  EXPECT_EQ(At(px, 30, 12), 0xFF000000u);
  // A quad far larger than the target draws only inside the viewport.
  ASSERT_EQ(DrawColourQuad(-1000.5f, -700.25f, 900.5f, 800.5f, 0xFFFF0000), D3D_OK);
  px = Target();
  EXPECT_EQ(std::count(px.begin(), px.end(), 0xFFFF0000u), 20 * 16);
  EXPECT_EQ(At(px, 29, 27), 0xFFFF0000u);
  EXPECT_EQ(At(px, 9, 12), 0xFF000000u);
  // Rectangles given to Clear are limited to the viewport too.
  const D3DRECT r{0, 0, 12, 14};
  // The rectangle ends before column 12 and row 14, and the viewport starts at column 10 and row
  // 12, so the two share 2×2 pixels.
  ASSERT_EQ(device_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 0, 0), D3D_OK);
  px = Target();
  EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF00FF00u), 2 * 2);
  // 60 + 10 = 70 goes past the target width of 64. Such a viewport is refused and not cut down to
  // fit.
  const D3DVIEWPORT8 tooBig{60, 0, 10, 10, 0.0f, 1.0f};
  EXPECT_EQ(device_->SetViewport(&tooBig), D3DERR_INVALIDCALL);
}

// Clears of a screen-sized target are split over the row workers: every row of the rectangle is cleared once, at
// any height (band edges fall in odd places), and nothing outside it.
TEST_F(D3d8Raster, LargeClearsCoverTheirRowsExactly) {
  Create(1280, 720, D3DFMT_X8R8G8B8);
  hooks::SetFrameRecording(false);  // cleared at once, not recorded for the frame
  // Turns recording on again in a destructor, because a failing ASSERT returns from the test at
  // once and would skip a plain call at the end.
  struct Recording {
    ~Recording() { hooks::SetFrameRecording(true); }
  } recording;
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0), D3D_OK);
  auto px = Target();
  EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF000000u), 1280 * 720);
  // Covers columns 3 to 1273 and rows 5 to 717, so a narrow frame of the first clear must survive
  // on each side.
  const D3DVIEWPORT8 vp{3, 5, 1271, 713, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 0, 0), D3D_OK);
  // The first rectangle reaches beyond the viewport at the top, left and right, and the second at
  // the right and bottom. Rows 501 to 599 lie in neither and must stay blue.
  const D3DRECT rects[] = {{0, 0, 1280, 501}, {640, 600, 1280, 720}};
  ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, 0xFF00FF00, 0, 0), D3D_OK);
  px = Target();
  // From column 8 the step jumps by 1262 to column 1270. Each row is checked at columns 0 to 8 and
  // 1270 to 1279, around the viewport edges at 3 and 1274, which avoids an assertion for each of
  // the 921600 pixels.
  for (UINT y = 0; y < 720; ++y)
    for (UINT x = 0; x < 1280; x += (x == 8 ? 1262 : 1)) {  // both edges of every row
      const bool inside = x >= 3 && x < 1274 && y >= 5 && y < 718;
      const bool green = inside && (y < 501 || (x >= 640 && y >= 600));
      ASSERT_EQ(At(px, x, y), green ? 0xFF00FF00u : inside ? 0xFF0000FFu : 0xFF000000u) << x << "," << y;
    }
  // The total covers the columns skipped above. The first rectangle leaves rows 5 to 500, which is
  // 496 rows of 1271 pixels, and the second leaves 1274 − 640 = 634 columns by 718 − 600 = 118
  // rows.
  EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF00FF00u), 1271 * 496 + 634 * 118);
}

// rhw 1 on the left edge and 0.25 on the right: texture coordinates follow the perspective, not the screen.
TEST_F(D3d8Raster, PerspectiveQuadIsPerspectiveCorrect) {
  // Red holds the column number, so the texel that was sampled can be read straight from a pixel.
  IDirect3DTexture8* t = MakeTexture(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                     [](UINT x, UINT) { return 0xFF000000u | (x << 16); });
  TextureStage();
  device_->SetTexture(0, t);
  std::vector<TexturedVertex> quad = Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0, 0, 1, 1);
  // Vertices 1 and 3 are the two right-hand corners. Giving them the same rhw keeps u constant
  // along each column, so any row may be used for the checks.
  quad[1].rhw = quad[3].rhw = 0.25f;
  for (bool generic : {false, true}) {
    hooks::SetForceGenericPath(generic);
    ASSERT_EQ(DrawQuad(quad), D3D_OK);
    const auto px = Target();
    for (UINT x = 0; x < 64; ++x) {
      const double s = (x + 0.5) / 64.0;
      // u·rhw and rhw are interpolated linearly on screen and then divided. u·rhw runs from 0 to
      // 0.25 and rhw from 1 to 0.25. For x = 32, s is 0.508 and u is 0.127 / 0.619 = 0.205, which
      // is texel 13.
      const double u = s * 0.25 / (s * 0.25 + (1 - s));
      const double texel = u * 64;
      // Next to a texel boundary the last bits of single precision may decide for either
      // neighbour, and both answers are acceptable.
      if (std::fabs(texel - std::round(texel)) < 1e-3) continue;  // too close to call
      EXPECT_EQ((At(px, x, 40) >> 16) & 0xFF, static_cast<DWORD>(std::floor(texel))) << x;
    }
    EXPECT_EQ((At(px, 32, 10) >> 16) & 0xFF, 13u);  // an affine mapping would give 32
  }
  device_->SetTexture(0, nullptr);
  t->Release();
}

// A coloured quad with no texture bound: TEXTURE reads opaque white, so MODULATE gives the diffuse colour;
// stage 0 DISABLE outputs the diffuse colour too.
TEST_F(D3d8Raster, UntexturedQuadDrawsItsColour) {
  Create(16, 16, D3DFMT_A8R8G8B8);
  for (DWORD op : {D3DTOP_MODULATE, D3DTOP_DISABLE}) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    TextureStage();
    // The operation must be set after TextureStage, which sets up the same stage. Colour and alpha
    // are switched together, so alpha 0xA0 is checked along with the colour.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, op);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
    ASSERT_EQ(DrawColourQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xA0C08040), D3D_OK);
    EXPECT_EQ(At(Target(), 8, 8), 0xA0C08040u) << op;
  }
}

// Stage operations and arguments: SELECTARG1, MODULATE with rounding, two stages with a texture on each,
// COMPLEMENT and ALPHAREPLICATE, and the texture factor.
TEST_F(D3d8Raster, StageOperations) {
  Create(4, 4, D3DFMT_A8R8G8B8);
  IDirect3DTexture8* a = MakeTexture(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [](UINT, UINT) { return 0x80FF8040u; });
  IDirect3DTexture8* b = MakeTexture(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [](UINT, UINT) { return 0x40808080u; });
  // Names ending in 1 or 2 after the stage digit are the arguments, and a leading a marks the
  // alpha half: arg01 is colour argument 1 of stage 0, aarg11 is alpha argument 1 of stage 1. In
  // the last row ADD saturates red at 0xFF and gives green 0x80 + 0x10 = 0x90, while SUBTRACT
  // gives alpha 0x80 − 0x20 = 0x60.
  const struct {
    DWORD op0, arg01, arg02, aop0, aarg01, aarg02, op1, arg11, aop1, aarg11;
    DWORD diffuse, expected;
  } cases[] = {
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_DISABLE, 0,
       D3DTOP_DISABLE, 0, 0xFFFFFFFF, 0x80FF8040},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE,
       0, D3DTOP_DISABLE, 0, 0x80808080, 0x40804020},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_MODULATE, D3DTA_TEXTURE,
       D3DTOP_SELECTARG1, D3DTA_CURRENT, 0xFFFFFFFF, 0x80804020},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0, D3DTOP_DISABLE, 0,
       D3DTOP_DISABLE, 0, 0x11FFFFFF, 0x11007FBF},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0,
       D3DTOP_DISABLE, 0, D3DTOP_DISABLE, 0, 0xFFFFFFFF, 0x33808080},
      {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0,
       D3DTOP_DISABLE, 0, 0x20101010, 0x60FF9050},
  };
  // Both textures stay bound for the whole table, so a stage 1 that is set to DISABLE must ignore
  // b. In the third row the stages multiply, green being 0x80·0x80/255 = 0x40, while alpha keeps
  // the 0x80 of a and not the 0x40 of b.
  device_->SetTexture(0, a);
  device_->SetTexture(1, b);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0x33000000);
  for (const auto& c : cases) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op0);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg01);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg02);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.aop0);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.aarg01);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.aarg02);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, c.op1);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, c.arg11);
    // The second colour argument of stage 1 is the same for the whole table. Its second alpha
    // argument is not set, because the alpha operations used there are SELECTARG1 and DISABLE,
    // which do not read it.
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, c.aop1);
    device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, c.aarg11);
    // Each texture has a single colour, so the coordinates and the filter cannot influence the
    // result.
    ASSERT_EQ(DrawQuad(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1, c.diffuse)), D3D_OK);
    EXPECT_EQ(At(Target(), 1, 1), c.expected) << std::hex << c.op0 << " " << c.op1 << " " << c.arg01;
  }
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  a->Release();
  b->Release();
}

// LINEAR weighs the four texels around (u·W − 0.5) with 8-bit fractions; CLAMP and WRAP at the edges.
TEST_F(D3d8Raster, LinearSamplingAndAddressModes) {
  Create(4, 1, D3DFMT_X8R8G8B8);
  // One black and one white texel: the red value of a pixel is then directly the weight of the
  // white texel.
  IDirect3DTexture8* t = MakeTexture(2, 1, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                     [](UINT x, UINT) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
  device_->SetTexture(0, t);
  // With u1 = 1 the pixels sample at u·2 − 0.5 = −0.25, 0.25, 0.75 and 1.25. At −0.25 CLAMP reads
  // black twice and gives 0, while WRAP takes a quarter of the white texel from the other end and
  // gives 0x40. With u1 = 2 and POINT the texel indices are 0 to 3, so WRAP alternates and CLAMP
  // stays on texel 1.
  const struct {
    DWORD filter, address;
    float u1;
    DWORD red[4];
  } cases[] = {{D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 1, {0x00, 0x40, 0xBF, 0xFF}},
               {D3DTEXF_LINEAR, D3DTADDRESS_WRAP, 1, {0x40, 0x40, 0xBF, 0xBF}},
               {D3DTEXF_POINT, D3DTADDRESS_WRAP, 2, {0x00, 0xFF, 0x00, 0xFF}},
               {D3DTEXF_POINT, D3DTADDRESS_CLAMP, 2, {0x00, 0xFF, 0xFF, 0xFF}}};
  for (bool generic : {false, true})
    for (const auto& c : cases) {
      hooks::SetForceGenericPath(generic);
      TextureStage(c.filter, c.address);
      ASSERT_EQ(DrawQuad(Quad(-0.5f, -0.5f, 3.5f, 0.5f, 0, 0, c.u1, 1)), D3D_OK);
      const auto px = Target();
      // The target is one row high, so the pixel index is simply x.
      for (UINT x = 0; x < 4; ++x)
        EXPECT_EQ((px[x] >> 16) & 0xFF, c.red[x]) << "filter " << c.filter << " address " << c.address << " x " << x;
    }
  device_->SetTexture(0, nullptr);
  t->Release();
}

// XYZ vertices through world, view and projection, the divide by w and the viewport: a clip-space quad
// shifted by −1/W in x and +1/H in y maps texels 1:1 onto the viewport.
TEST_F(D3d8Raster, TransformedQuadThroughProjection) {
  IDirect3DTexture8* t = MakeTexture(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, RasterPattern);
  struct XyzVertex {
    float x, y, z, u, v;
  };
  // The viewport spans 2 clip units over 32 pixels, so 1/32 is half a pixel. The shift goes left
  // and up, and up is positive y in clip space, which explains the opposite signs in the vertices.
  const float dx = 1.0f / 32, dy = 1.0f / 32;
  // Positions at w = 2: the projection copies z into w.
  const XyzVertex quad[4] = {{2 * (-1 - dx), 2 * (1 + dy), 2, 0, 0},
                             {2 * (1 - dx), 2 * (1 + dy), 2, 1, 0},
                             {2 * (-1 - dx), 2 * (-1 + dy), 2, 0, 1},
                             {2 * (1 - dx), 2 * (-1 + dy), 2, 1, 1}};
  D3DMATRIX projection{};
  // Vectors are rows, so _34 carries z into w, and _44 stays 0. With z = 2 each vertex gets w = 2,
  // and the factor of 2 in x and y cancels in the divide. If the divide were left out, the quad
  // would come out twice as large.
  projection._11 = projection._22 = projection._33 = projection._34 = 1.0f;
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  D3DMATRIX view{};
  view._11 = view._22 = view._33 = view._44 = 1.0f;
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
  // The offsets differ in x and y, so mixing up the two would move the picture and fail the
  // comparison.
  const D3DVIEWPORT8 vp{8, 4, 32, 32, 0.0f, 1.0f};
  device_->SetViewport(&vp);
  TextureStage();
  device_->SetTexture(0, t);
  device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzVertex)), D3D_OK);
  const auto px = Target();
  int wrong = 0;
  for (UINT y = 0; y < 64; ++y)
    for (UINT x = 0; x < 64; ++x) {
      const bool inside = x >= 8 && x < 40 && y >= 4 && y < 36;
      const DWORD expected = inside ? RasterPattern(x - 8, y - 4) : 0xFF000000u;
      if (At(px, x, y) != expected && ++wrong < 5) ADD_FAILURE() << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
  device_->SetTexture(0, nullptr);
  t->Release();
}

// Every vertex format the system uses: pre-transformed with colour and one or two coordinate sets, and
// clip-space XYZ with one or two sets. Each draws the texture texel for pixel (the second set on stage 1).
TEST_F(D3d8Raster, VertexFormats) {
  IDirect3DTexture8* t = MakeTexture(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, RasterPattern);
  // The codes combine position, diffuse and the number of coordinate sets, and the stride follows
  // from them. 0x244 is XYZRHW (16 bytes), DIFFUSE (4) and two sets (16), so 36. 0x102 is XYZ (12)
  // with one set (8), so 20.
  const struct {
    DWORD fvf;
    UINT stride;
  } formats[] = {{0x044, 20}, {0x144, 28}, {0x244, 36}, {0x204, 32}, {0x102, 20}, {0x202, 28}};
  for (const auto& f : formats) {
    const bool rhw = (f.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    const bool diffuse = (f.fvf & D3DFVF_DIFFUSE) != 0;
    const int sets = static_cast<int>((f.fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // The vertices are packed by hand as floats, since each field is four bytes wide or a multiple
    // of it. One buffer can then hold any of the layouts.
    std::vector<float> data;
    const float d = 1.0f / 64;
    for (int corner = 0; corner < 4; ++corner) {
      // Bit 0 of the corner selects right and bit 1 selects bottom, which gives the strip order
      // TL, TR, BL, BR.
      const float cu = static_cast<float>(corner & 1), cv = static_cast<float>(corner >> 1);
      if (rhw) {
        data.insert(data.end(), {cu * 64 - 0.5f, cv * 64 - 0.5f, 0.5f, 1.0f});
      } else {
        // The same half-pixel shift as for screen positions, written in clip units: 1/64 on a
        // target of 64 pixels, with y pointing up.
        data.insert(data.end(), {cu * 2 - 1 - d, 1 + d - cv * 2, 0.5f});
      }
      if (diffuse) {
        const DWORD colour = 0xFF336699;
        float bits;
        // The bit pattern of the colour has to arrive unchanged in the vertex. Converting the
        // number to float would store different bytes.
        std::memcpy(&bits, &colour, 4);
        data.push_back(bits);
      }
      for (int set = 0; set < sets; ++set) data.insert(data.end(), {cu, cv});
    }
    // Checks the packing above against the table before drawing. With a wrong stride the draw
    // would read fields from the wrong places or run past the end of the buffer.
    ASSERT_EQ(data.size() * 4, 4u * f.stride) << f.fvf;
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
    // The format without coordinates draws its diffuse colour, while the others ignore any diffuse
    // value and show the texture.
    device_->SetTexture(0, sets ? t : nullptr);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, sets ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, sets ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    // With a second set, stage 1 multiplies by the same texture read through it: the result is the square.
    device_->SetTexture(1, sets == 2 ? t : nullptr);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, sets == 2 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device_->SetVertexShader(f.fvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, data.data(), f.stride), D3D_OK) << f.fvf;
    const auto px = Target();
    for (const auto& at : {std::pair<UINT, UINT>{0, 0}, {63, 63}, {17, 42}}) {
      const DWORD texel = RasterPattern(at.first, at.second);
      DWORD expected = sets ? texel : 0xFF336699u;
      // At (17, 42) the texel is 0x99112A in RGB. Squared and divided by 255 this gives 92, 1 and
      // 7, so 0xFF5C0107 is expected. A stage 1 that was skipped would leave the plain texel.
      if (sets == 2) {
        expected = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
          expected |= d3d8::Mul255((texel >> shift) & 0xFF, (texel >> shift) & 0xFF) << shift;
      }
      EXPECT_EQ(At(px, at.first, at.second), expected)
          << std::hex << f.fvf << std::dec << " at " << at.first << "," << at.second;
    }
  }
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  t->Release();
}

// Vertices with a non-finite coordinate or rhw <= 0 drop the triangles that use them, nothing else.
TEST_F(D3d8Raster, BadVerticesDropTheirTriangles) {
  ColourFromDiffuse();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The last entry is finite but far outside any drawable range, and it has to drop its triangle
  // just as NaN and infinity do.
  const struct {
    float x, rhw;
  } bad[] = {{nan, 1}, {inf, 1}, {4, 0}, {4, -1}, {4, nan}, {3e30f, 1}};
  device_->SetVertexShader(d3d8_test::kColourFvf);
  for (const auto& b : bad) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
    // The bad vertex comes first in the strip, so it belongs to triangle 0-1-2 only. Triangle
    // 1-2-3 has sound corners and must still be drawn. The diagonal is x + y = 44, with (5, 5) on
    // the first side and (38, 38) on the second.
    ColourVertex quad[4] = {{b.x, 4, 0, b.rhw, 0xFFFFFFFF}, {40, 4, 0, 1, 0xFFFFFFFF}, {4, 40, 0, 1, 0xFFFFFFFF},
                            {40, 40, 0, 1, 0xFFFFFFFF}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
    const auto px = Target();
    EXPECT_EQ(At(px, 5, 5), 0xFF000000u) << b.x << " " << b.rhw;
    EXPECT_EQ(At(px, 38, 38), 0xFFFFFFFFu) << b.x << " " << b.rhw;
  }
}

// Texels of every format widen by bit replication; narrow targets store channels rounded to nearest.
TEST(D3d8Formats, DecodeAndEncode) {
  // For R5G6B5 0x8410 the fields are 16, 32 and 16. Five bits widen as 16·8 + 16/4 = 0x84 and six
  // bits as 32·4 + 32/16 = 0x82. Formats with an X field or no alpha read as opaque, while
  // A1R5G5B5 turns its single bit into 0 or 0xFF.
  const struct {
    D3DFORMAT format;
    std::uint32_t raw;
    DWORD argb;
  } decode[] = {{D3DFMT_R5G6B5, 0xF800, 0xFFFF0000},   {D3DFMT_R5G6B5, 0x07E0, 0xFF00FF00},
                {D3DFMT_R5G6B5, 0x8410, 0xFF848284},   {D3DFMT_X1R5G5B5, 0x7FFF, 0xFFFFFFFF},
                {D3DFMT_X1R5G5B5, 0x0421, 0xFF080808}, {D3DFMT_A1R5G5B5, 0x8000, 0xFF000000},
                {D3DFMT_A1R5G5B5, 0x7C00, 0x00FF0000}, {D3DFMT_A4R4G4B4, 0x1234, 0x11223344},
                {D3DFMT_X4R4G4B4, 0x0234, 0xFF223344}, {D3DFMT_R3G3B2, 0xE0, 0xFFFF0000},
                {D3DFMT_R3G3B2, 0x24, 0xFF242400},     {D3DFMT_R3G3B2, 0x03, 0xFF0000FF},
                {D3DFMT_A8R3G3B2, 0x80E3, 0x80FF00FF}, {D3DFMT_R8G8B8, 0x102030, 0xFF102030},
                {D3DFMT_X8R8G8B8, 0x00123456, 0xFF123456}, {D3DFMT_A8R8G8B8, 0x80123456, 0x80123456}};
  for (const auto& c : decode) {
    // Pixels are stored with the low byte first. Narrow formats use the first one, two or three
    // bytes of the array.
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(c.raw), static_cast<std::uint8_t>(c.raw >> 8),
                             static_cast<std::uint8_t>(c.raw >> 16), static_cast<std::uint8_t>(c.raw >> 24)};
    EXPECT_EQ(d3d8::DecodePixel(c.format, bytes), c.argb) << c.format << " " << std::hex << c.raw;
  }
  // In R3G3B2 the value 128 becomes 128·7/255 = 3.51, so 4, and 128·3/255 = 1.51, so 2, which
  // packs to 0x92. The unused bits of X formats are written as ones even when the given alpha is
  // 0.
  const struct {
    D3DFORMAT format;
    DWORD argb;
    std::uint32_t raw;
  } encode[] = {{D3DFMT_R5G6B5, 0xFF808080, 0x8410},   {D3DFMT_X1R5G5B5, 0x00FF0000, 0xFC00},
                {D3DFMT_A4R4G4B4, 0x88123456, 0x8135}, {D3DFMT_X8R8G8B8, 0x00ABCDEF, 0xFFABCDEF},
                {D3DFMT_R3G3B2, 0xFF808080, 0x92}};
  for (const auto& c : encode) {
    // Starts from zero because a narrow format leaves the upper bytes untouched, and all four are
    // compared below.
    std::uint8_t bytes[4] = {};
    d3d8::EncodePixel(c.format, bytes, c.argb);
    // The top byte is cast before the shift. As a plain int, 0xFF shifted by 24 would run into the
    // sign bit.
    const std::uint32_t raw = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    EXPECT_EQ(raw, c.raw) << c.format;
  }
}

// The rounding used by modulation and the fast blend equals round-to-nearest over the whole range used.
TEST(D3d8Formats, Mul255RoundsToNearest) {
  // 65025 is 255·255, the largest product of two channels. Adding 127 before the division rounds
  // to nearest, and since 255 is odd there are no ties: 127 gives 0 and 128 gives 1.
  for (std::uint32_t x = 0; x <= 65025; ++x) ASSERT_EQ(d3d8::Mul255(x), (x + 127) / 255) << x;
}

// Rendering into 16-bit targets goes through the generic routine and stores rounded channels.
TEST_F(D3d8Raster, SixteenBitTargets) {
  for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}) {
    Create(8, 8, f);
    ColourFromDiffuse();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
    // Green 0x80 shows the precision of the target. Six bits store 32, which reads back as 0x82,
    // and five bits store 16, which reads back as 0x84.
    ASSERT_EQ(DrawColourQuad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFF8000), D3D_OK);
    EXPECT_EQ(At(Target(), 4, 4), f == D3DFMT_R5G6B5 ? 0xFFFF8200u : 0xFFFF8400u) << f;
  }
}

// The fast span routines against the generic one, over scaled, rotated, wrapped, blended and modulated draws.
TEST_F(D3d8Raster, FastPathsMatchTheGenericPath) {
  for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    Create(96, 80, target);
    // Runs of transparent and opaque texels, then a spread of alpha values.
    IDirect3DTexture8* t = MakeTexture(64, 32, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [](UINT x, UINT y) {
      // Columns 0 to 11 are fully transparent and 12 to 23 fully opaque. From column 24 on, such
      // texels are scattered among partly transparent ones, so neighbouring pixels need different
      // treatment.
      const DWORD alpha = x < 12                            ? 0
                          : x < 24                          ? 255
                          : (x * 37 + y * 11) % 5 == 0      ? 0
                          : (x + y) % 7 == 0                ? 255
                                                            : (x * 9 + y * 5) & 0xFF;
      return (alpha << 24) | (RasterPattern(x, y) & 0xFFFFFF);
    });
    IDirect3DTexture8* x8 = MakeTexture(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, RasterPattern);
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
      for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP})
        for (const auto& blend : {std::pair<DWORD, DWORD>{0, 0}, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                  {D3DBLEND_ONE, D3DBLEND_ONE}, {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
                                  {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO}}) {
          // One picture for each run. The third comes from the generic routine and is the
          // reference for the other two.
          std::vector<DWORD> results[3];
          for (int run = 0; run < 3; ++run) {
            // The fast routines with the processor's wide vectors, with the portable ones, then the generic.
            const bool generic = run == 2;
            hooks::SetForceGenericPath(generic);
            d3d8::SetWideSpanVectors(run == 0);
            // The background must replace what the previous run left in the target, so blending is
            // off until it has been drawn. Otherwise the runs would start from different pixels
            // and could not be compared.
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            ColourFromDiffuse();
            ASSERT_EQ(DrawColourQuad(-0.5f, -0.5f, 95.5f, 79.5f, 0x80306090), D3D_OK);  // background
            TextureStage(filter, address);
            // The pair {0, 0} stands for drawing without blending, and the state then stays
            // disabled from above.
            if (blend.first) Blend(blend.first, blend.second);
            device_->SetTexture(0, t);
            // The coordinates run from −0.3 to 1.7, so both ends go outside the texture and use
            // the address mode. The diffuse colour is not white, so MODULATE has to do real work.
            ASSERT_EQ(DrawQuad(Quad(3.3f, 2.7f, 90.1f, 60.6f, -0.3f, 0.1f, 1.7f, 1.4f, 0xC0FF8040)), D3D_OK);
            // Slanted edges make each span start at a different fraction. The last corner has rhw
            // 0.5, so the second triangle also needs the perspective divide.
            std::vector<TexturedVertex> rotated = {{48, 4, 0, 1, 0xFFFFFFFF, 0, 0},
                                                   {90, 40, 0, 1, 0xFFFFFFFF, 2, 0},
                                                   {10, 40, 0, 1, 0xFFFFFFFF, 0, 2},
                                                   {50, 78, 0, 0.5f, 0xFFFFFFFF, 2, 2}};
            ASSERT_EQ(DrawQuad(rotated), D3D_OK);
            ASSERT_EQ(DrawQuad(Quad(1.5f, 20.5f, 94.5f, 78.5f, 0, 0, 1.5f, 1.0f)), D3D_OK);  // upright, white
            ASSERT_EQ(DrawQuad(Quad(9.5f, 40.5f, 73.5f, 72.5f, 0, 0, 1, 1)), D3D_OK);        // texel for pixel
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            device_->SetTexture(0, x8);
            ASSERT_EQ(DrawQuad(Quad(60.5f, 50.5f, 92.5f, 75.5f, 0, 0, 1, 1)), D3D_OK);
            device_->SetTexture(0, nullptr);
            results[run] = Target();
          }
          // Back to the wide vectors before the comparison, so that the portable setting does not
          // carry over to later draws.
          d3d8::SetWideSpanVectors(true);
          // Both fast runs must equal the generic picture bit for bit, with no tolerance. The
          // index is turned back into a position by the target width of 96.
          for (int run = 0; run < 2; ++run) {
            int differ = 0;
            for (std::size_t i = 0; i < results[run].size(); ++i)
              if (results[run][i] != results[2][i] && ++differ < 4)
                ADD_FAILURE() << "pixel " << i % 96 << "," << i / 96 << " fast " << std::hex << results[run][i]
                              << " generic " << results[2][i] << std::dec << " wide " << (run == 0) << " target "
                              << target << " filter " << filter << " address " << address << " blend " << blend.first;
            EXPECT_EQ(differ, 0);
          }
        }
    t->Release();
    x8->Release();
  }
}

// The shader hook: a draw with a pixel shader runs the interpreter over spans; a vertex shader gets its inputs
// from the declaration; without an interpreter such draws fail.
TEST_F(D3d8Raster, ShaderHook) {
  d3d8::SetShaderInterpreter({});  // none installed (the fixture puts back what was there)
  // Each program is just two tokens. The colours and positions expected below are produced by the
  // callbacks and not by the contents of these arrays.
  const DWORD pixelCode[] = {0xFFFF0101u, 0x0000FFFFu};
  const DWORD vertexCode[] = {0xFFFE0101u, 0x0000FFFFu};
  // Describes the layout of struct V below: three floats that arrive as inputs[0], followed by two
  // floats that arrive as inputs[1].
  const DWORD declaration[] = {0x20000000u, 0x40020000u, 0x40010001u, 0xFFFFFFFFu};
  DWORD ps = 0, vs = 0;
  ASSERT_EQ(device_->CreatePixelShader(pixelCode, &ps), D3D_OK);
  ASSERT_EQ(device_->CreateVertexShader(declaration, vertexCode, &vs, 0), D3D_OK);
  EXPECT_EQ(vs & 1, 1u);  // told apart from FVF codes
  const float c0[4] = {1.0f, 0.5f, 0.25f, 1.0f};
  ASSERT_EQ(device_->SetPixelShaderConstant(0, c0, 1), D3D_OK);
  // There are eight constant registers, 0 to 7. Two values starting at register 7 would go past
  // the last one, so the call is refused.
  EXPECT_EQ(device_->SetPixelShaderConstant(7, c0, 2), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->SetPixelShader(ps), D3D_OK);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
  // Creating and selecting the shader succeeded without an interpreter. The failure is reported by
  // the draw.
  EXPECT_EQ(DrawQuad(Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0, 0, 1, 1)), D3DERR_INVALIDCALL);

  // The pixel callback holds references to these counters, so it must not be called after the test
  // body has ended.
  std::size_t pixels = 0, runs = 0;
  d3d8::ShaderInterpreter interpreter;
  // Data is laid out by channel first and pixel second, as in colour[channel][pixel], so a
  // callback handles a whole span in one call. Constants are the same for the span and have no
  // pixel index. Returning true reports success.
  interpreter.runPixel = [&](const d3d8::PixelProgramRun& run) {
    EXPECT_EQ(run.function[0], 0xFFFF0101u);
    EXPECT_EQ(run.functionTokens, 2u);
    ++runs;
    pixels += run.count;
    for (std::size_t i = 0; i < run.count; ++i) {
      // The constant 1, 0.5, 0.25 is stored as 0xFF, 0x80, 0x40, which is the colour part of the
      // two values checked below.
      for (int k = 0; k < 3; ++k) run.colour[k][i] = run.constants[0][k];
      run.colour[3][i] = run.texcoord[0][0][i];  // u as alpha
    }
    return true;
  };
  interpreter.runVertex = [&](const d3d8::VertexProgramRun& run) {
    for (std::size_t i = 0; i < run.count; ++i) {
      for (int k = 0; k < 3; ++k) run.position[k][i] = run.inputs[0][k][i];
      // The vertices supply only x, y and z, so w is set here. With w = 1 the divide leaves the
      // positions as they are.
      run.position[3][i] = 1.0f;
      run.texcoord[0][0][i] = run.inputs[1][0][i];
      run.texcoord[0][1][i] = run.inputs[1][1][i];
    }
    return true;
  };
  d3d8::SetShaderInterpreter(interpreter);
  Create(64, 64, D3DFMT_A8R8G8B8);
  // The shader and its constant are set up anew after Create, and nothing from before it is relied
  // on.
  ASSERT_EQ(device_->CreatePixelShader(pixelCode, &ps), D3D_OK);
  ASSERT_EQ(device_->SetPixelShaderConstant(0, c0, 1), D3D_OK);
  ASSERT_EQ(device_->SetPixelShader(ps), D3D_OK);
  ASSERT_EQ(DrawQuad(Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0, 0, 1, 1)), D3D_OK);
  // Exactly one shaded pixel for each of the 4096 in the target, so the diagonal between the two
  // triangles is not shaded twice.
  EXPECT_EQ(pixels, 64u * 64u);
  // Each of the 64 rows crosses at most two triangles, which allows no more than 128 spans.
  EXPECT_LE(runs, 2u * 64u);  // one run per span, not per pixel
  auto px = Target();
  EXPECT_EQ(At(px, 0, 5), 0x02FF8040u);   // u = 1/128: round(255/128) = 2
  // The last pixel has u = 63.5/64, and 255 times that is 253.008, stored as 0xFD.
  EXPECT_EQ(At(px, 63, 5), 0xFDFF8040u);

  // A vertex shader: clip-space positions from v0, texture coordinates from v1.
  ASSERT_EQ(device_->SetPixelShader(0), D3D_OK);
  ASSERT_EQ(device_->CreateVertexShader(declaration, vertexCode, &vs, 0), D3D_OK);
  ASSERT_EQ(device_->SetVertexShader(vs), D3D_OK);
  IDirect3DTexture8* t = MakeTexture(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, RasterPattern);
  TextureStage();
  device_->SetTexture(0, t);
  struct V {
    float x, y, z, u, v;
  };
  const float d = 1.0f / 64;
  const V quad[4] = {{-1 - d, 1 + d, 0, 0, 0}, {1 - d, 1 + d, 0, 1, 0}, {-1 - d, -1 + d, 0, 0, 1}, {1 - d, -1 + d, 0, 1, 1}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  px = Target();
  EXPECT_EQ(At(px, 0, 0), RasterPattern(0, 0));
  EXPECT_EQ(At(px, 37, 21), RasterPattern(37, 21));
  device_->SetTexture(0, nullptr);
  t->Release();
  // The shader is deleted while it is still selected. The device must then fall back to 0 and not
  // keep a handle that no longer exists.
  EXPECT_EQ(device_->DeleteVertexShader(vs), D3D_OK);
  // Starts at a value other than the expected one, so the check fails if GetVertexShader writes
  // nothing.
  DWORD current = 1;
  device_->GetVertexShader(&current);
  EXPECT_EQ(current, 0u);
  EXPECT_EQ(device_->SetVertexShader(vs), D3DERR_INVALIDCALL);
}

}  // namespace
