// The bitmap fade on the screen (the shader path, the CPU mask path and the plain fade, chosen by the device, the
// picture's tiles, the softness and whether a rule is held), the mask writers of every destination format, and
// the rule cache's load and clear.
#include "trans3d_test_util.h"

#include "graphics2d/blit/fill.h"
#include "graphics3d/device/device_caps.h"
#include "transitions/driver/transiter3d.h"
#include "transitions/trans3d/bitmap_fade_rule.h"
#include "transitions/trans3d/trans3d_bitmap_fade.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace orvane_test::trans;
namespace d3dtest = platform::d3d8::testing;
using G2D::CBitmapFadeInfo;

constexpr int kW = 640, kH = 480;

// The old picture white, the new one black: the screen's red channel is then the old picture's alpha.
std::uint32_t White(int, int) { return 0xFFFFFFFFu; }
std::uint32_t Black(int, int) { return 0xFF000000u; }
// The rule: a horizontal gradient rising by one grey level per column (repeating every 256 columns).
int Gradient(int x, int) { return x & 0xFF; }

// Leaves the cache as a process starts: no rule, softness 255.
void ResetRuleCache() {
  G3D::ClearBitmapFadeRule();
  CBitmapFadeInfo::GetInstance()->SetFadeParam(255);
}

// A rule made straight into the cache from a memory picture.
void SetRule(int w, int h, int (*grey)(int, int)) {
  G2D::CDIB dib;
  ASSERT_TRUE(dib.Create(w, h, false, false, D3DFMT_R8G8B8, false));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dib.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(grey(x, y)));
  ASSERT_TRUE(CBitmapFadeInfo::GetInstance()->Create(&dib, 0, 0));
}

class BitmapFadeTest : public TransitionFixture {
 protected:
  void TearDown() override {
    fade.reset();
    oldPicture.reset();
    newPicture.reset();
    if (device) device->EndScene();
    ResetRuleCache();
    TransitionFixture::TearDown();
  }
  // The device inside a scene, with the two pictures: the old one a single texture, or (tiled) a multi-piece
  // picture of 2 x 1 tiles reaching past the screen's bottom.
  void Start(bool tiled = false) {
    ASSERT_NE(MakeDeviceWithLimit(0), nullptr);
    ASSERT_TRUE(device->BeginScene());
    std::unique_ptr<G3D::IImageTexture> old;
    if (tiled)
      old = std::make_unique<G3D::CTextureMulti>();
    else
      old = std::make_unique<G3D::CTextureSingle>();
    old->SetManaged(false);
    ASSERT_TRUE(old->Create(kW, tiled ? 500 : kH, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    ASSERT_TRUE(old->Fill(White(0, 0)));
    ASSERT_EQ(old->GetTileCount().cx, tiled ? 2 : 1);
    ASSERT_EQ(old->GetTileCount().cy, 1);
    oldPicture = std::move(old);
    newPicture = Picture(Black);
    fade = std::make_unique<G3D::CTrans3DBitmapFade>();  // its shaders need the device
  }
  D3DCAPS8& Caps() { return device->GetDeviceCaps()->caps; }

  // A 24-bit BMP of the grey levels in the test's folder; its name as the system writes paths.
  std::string WriteRule(int w, int h, int (*grey)(int, int), const char* name = "rule.bmp") {
    G2D::CDIB dib;
    EXPECT_TRUE(dib.Create(w, h, false, false, D3DFMT_R8G8B8, false));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto v = static_cast<std::uint32_t>(grey(x, y));
        dib.SetPixel(x, y, 0xFF000000u | v << 16 | v << 8 | v);
      }
    std::string path = "Z:" + (dataHome_ / name).string();
    std::replace(path.begin(), path.end(), '/', '\\');
    EXPECT_TRUE(G2D::SaveSurfaceAsBMP(&dib, path.c_str()));
    return path;
  }

  // The new picture, then the bitmap fade of the old one over it; the red channel of row y.
  std::vector<int> Row(int progress, int y = 100, bool* result = nullptr) {
    device->ClearTarget(0xFF000000u);
    newPicture->Draw(0, 0, 0xFFFFFFFFu);
    const bool drawn = fade->DrawOld(device, oldPicture.get(), progress);
    if (result) *result = drawn;
    const std::vector<std::uint32_t> screen = Screen();
    std::vector<int> row(kW);
    for (int x = 0; x < kW; ++x) row[x] = static_cast<int>(screen[static_cast<std::size_t>(y) * kW + x] >> 16 & 0xFF);
    return row;
  }
  static bool PairsEqual(const std::vector<int>& row) {
    for (std::size_t x = 0; x + 1 < row.size(); x += 2)
      if (row[x] != row[x + 1]) return false;
    return true;
  }

  std::unique_ptr<G3D::ITexture> oldPicture;
  std::unique_ptr<G3D::CTextureMulti> newPicture;
  std::unique_ptr<G3D::CTrans3DBitmapFade> fade;
};

TEST_F(BitmapFadeTest, AtSoftness255TheAlphaIsTheRuleOnBothPaths) {
  Start();
  ASSERT_TRUE(G3D::LoadBitmapFadeRule(WriteRule(kW, kH, Gradient).c_str(), kW, kH));
  ASSERT_TRUE(G3D::IsBitmapFadeRuleTextureCurrent());
  // The shader path: full resolution, every column its own rule value.
  const std::vector<int> shader = Row(512);
  for (int y : {0, 479}) EXPECT_EQ(Row(512, y), shader) << "every row alike, y " << y;
  for (int x = 0; x < kW; ++x) EXPECT_NEAR(shader[x], Gradient(x, 0), 1) << x;
  EXPECT_FALSE(PairsEqual(shader));
  // The CPU path (pixel shaders below 1.2): half resolution, each pair of columns takes the even one's rule.
  Caps().PixelShaderVersion = D3DPS_VERSION(1, 1);
  const std::vector<int> cpu = Row(512);
  EXPECT_TRUE(PairsEqual(cpu));
  for (int x = 0; x < kW; ++x) EXPECT_NEAR(cpu[x], shader[x & ~1], 2) << x;
}

// Through the driver the old picture is a pooled render texture of the screen's size; the rule lines up with it
// pixel for pixel on the shader path and at half resolution on the mask path.
TEST_F(BitmapFadeTest, TheDriversCaptureLinesUpWithTheRule) {
  Start();
  ASSERT_TRUE(G3D::LoadBitmapFadeRule(WriteRule(kW, kH, Gradient).c_str(), kW, kH));
  struct Factory : G3D::ITrans3DFactory {
    G3D::ITrans3DBase* Create(G3D::Trans3DId) override { return new G3D::CTrans3DBitmapFade(); }
    void Destroy(G3D::ITrans3DBase* transition) override { delete transition; }
  } factory;
  G3D::CTransiter3D driver;
  ASSERT_NE(dynamic_cast<G3D::CTransiter3DInner2*>(driver.GetInner()), nullptr);
  driver.SetFactory(&factory);
  ASSERT_TRUE(driver.Create(G3D::Trans_BitmapFade));
  for (DWORD shader : {D3DPS_VERSION(1, 4), D3DPS_VERSION(1, 1)}) {
    Caps().PixelShaderVersion = shader;
    device->ClearTarget(0xFF000000u);
    EXPECT_TRUE(driver.BeginOldScene());
    oldPicture->Draw(0, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(driver.EndOldScene());
    EXPECT_TRUE(driver.BeginNewScene());
    newPicture->Draw(0, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(driver.EndNewScene());
    EXPECT_TRUE(driver.Draw(512));
    const std::vector<std::uint32_t> screen = Screen();
    for (int x = 0; x < kW; ++x) {
      const int expected = Gradient(shader == D3DPS_VERSION(1, 4) ? x : x & ~1, 0);
      ASSERT_NEAR(static_cast<int>(screen[static_cast<std::size_t>(200) * kW + x] >> 16 & 0xFF), expected, 2)
          << shader << " x " << x;
    }
  }
}

TEST_F(BitmapFadeTest, SoftnessBelow255TakesTheMaskAndZeroGivesAHardEdge) {
  Start();
  ASSERT_TRUE(G3D::LoadBitmapFadeRule(WriteRule(kW, kH, Gradient).c_str(), kW, kH));
  CBitmapFadeInfo::GetInstance()->SetFadeParam(254);
  const std::vector<int> soft = Row(512);
  EXPECT_TRUE(PairsEqual(soft)) << "the CPU path on a shader device";
  // P = 510 * 512 / 1024 = 255: T[i] = 255 - 256 * (255 - i) / 255.
  for (int x = 0; x < kW; x += 2) EXPECT_NEAR(soft[x], std::max(0, 255 - 256 * (255 - Gradient(x, 0)) / 255), 1) << x;
  // Softness 0: opaque from rule value p / 4 on, gone below it.
  CBitmapFadeInfo::GetInstance()->SetFadeParam(0);
  for (int p : {400, 512, 1000}) {
    const std::vector<int> hard = Row(p);
    for (int x = 0; x < kW; ++x) ASSERT_EQ(hard[x], Gradient(x & ~1, 0) >= p / 4 ? 255 : 0) << p << " x " << x;
  }
}

// Devices and pictures that rule out both paths, and a cache without a rule, show the plain fade.
TEST_F(BitmapFadeTest, ThePlainFadeWhereNeitherPathCanRun) {
  struct Case {
    const char* name;
    bool tiled;  // the old picture in 2 x 1 tiles
    DWORD stages;
    DWORD pixelShader;
    bool rule;
  };
  const Case cases[] = {
      {"one stage", false, 1, D3DPS_VERSION(1, 4), true},
      {"2 x 1 tiles", true, 8, D3DPS_VERSION(1, 4), true},
      {"2 x 1 tiles, mask device", true, 8, D3DPS_VERSION(1, 1), true},
      {"no rule, shader device", false, 8, D3DPS_VERSION(1, 4), false},
      {"no rule, mask device", false, 8, D3DPS_VERSION(1, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.tiled);
    // A rule loaded and then cleared: its texture stays, the shader path must not sample it.
    ASSERT_TRUE(G3D::LoadBitmapFadeRule(WriteRule(kW, kH, Gradient).c_str(), kW, kH));
    if (!c.rule) G3D::ClearBitmapFadeRule();
    Caps().MaxTextureBlendStages = c.stages;
    Caps().PixelShaderVersion = c.pixelShader;
    bool result = false;
    for (int v : Row(512, 100, &result)) ASSERT_NEAR(v, 127, 1);
    EXPECT_TRUE(result);
    // The ends: the old picture unchanged at 0, nothing from 1023 on.
    for (int v : Row(0, 100, &result)) ASSERT_EQ(v, 255);
    for (int p : {1023, 1024}) {
      for (int v : Row(p, 100, &result)) ASSERT_EQ(v, 0);
      EXPECT_TRUE(result);
    }
    fade.reset();
    oldPicture.reset();
    newPicture.reset();
    device->EndScene();
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
    d3dtest::SetCapsOverride(nullptr);
    device = nullptr;
  }
  EXPECT_FALSE(G3D::CTrans3DBitmapFade().DrawOld(nullptr, nullptr, 512));
}

// The mask path puts stage 1 back to off; a texture draw after it gives what it gives after a plain fade, and
// nothing a draw makes outlives it.
TEST_F(BitmapFadeTest, NeitherPathLeavesStateOrResourcesBehind) {
  Start();
  ASSERT_TRUE(G3D::LoadBitmapFadeRule(WriteRule(kW, kH, Gradient).c_str(), kW, kH));
  const std::uint64_t before = d3dtest::LiveResourceBytes();
  const auto after = [&](auto&& frame) {
    frame();
    device->ClearTarget(0xFF000000u);
    oldPicture->Draw(0, 0, 0x80FFFFFFu);
    return Screen();
  };
  const std::vector<std::uint32_t> afterFade = after([&] { G3D::CTrans3DFade().DrawOld(device, oldPicture.get(), 512); });
  for (DWORD shader : {D3DPS_VERSION(1, 4), D3DPS_VERSION(1, 1)}) {
    Caps().PixelShaderVersion = shader;
    EXPECT_EQ(after([&] { Row(300); }), afterFade) << shader;
    EXPECT_EQ(d3dtest::LiveResourceBytes(), before) << shader;
    const auto stage1 = device->GetStageState(1);
    EXPECT_EQ(stage1.colorOp, DWORD(D3DTOP_DISABLE)) << shader;
    EXPECT_EQ(stage1.alphaOp, DWORD(D3DTOP_DISABLE)) << shader;
    EXPECT_EQ(stage1.texture, nullptr);
    EXPECT_EQ(device->GetVertexShader(), 0u);
    EXPECT_EQ(device->GetPixelShader(), 0u);
    EXPECT_EQ(device->GetVertexBuffer(), nullptr);
  }
}

TEST_F(BitmapFadeTest, TheRuleCacheLoadsAndClears) {
  Start();
  CBitmapFadeInfo* rule = CBitmapFadeInfo::GetInstance();
  G3D::CD3DTexture* texture = G3D::GetBitmapFadeRuleTexture();
  ASSERT_EQ(rule, CBitmapFadeInfo::GetInstance());
  // A small rule is tiled to the size asked for; the texture keeps the picture's own size.
  ASSERT_TRUE(G3D::LoadBitmapFadeRule(WriteRule(64, 32, Gradient).c_str(), kW, kH));
  EXPECT_EQ(rule->GetWidth(), kW);
  EXPECT_EQ(rule->GetHeight(), kH);
  EXPECT_EQ(rule->GetMask()[static_cast<std::size_t>(40) * rule->GetPitch() + 70], Gradient(6, 0));
  SIZE size{};
  ASSERT_TRUE(texture->IsCreated());
  texture->GetSize(&size);
  EXPECT_EQ(size.cx, 64);
  EXPECT_EQ(size.cy, 32);
  IDirect3DTexture8* loaded = texture->GetD3DTexture();

  // A missing file: no rule bytes, the texture as it was.
  EXPECT_FALSE(G3D::LoadBitmapFadeRule("Z:\\no\\such\\rule.bmp", kW, kH));
  EXPECT_EQ(rule->GetMask(), nullptr);
  EXPECT_EQ(texture->GetD3DTexture(), loaded);
  EXPECT_FALSE(G3D::IsBitmapFadeRuleTextureCurrent());

  // Clearing keeps the softness and the texture.
  ASSERT_TRUE(G3D::LoadBitmapFadeRule(WriteRule(64, 32, Gradient).c_str(), 0, 0));
  EXPECT_EQ(rule->GetWidth(), 64);
  rule->SetFadeParam(77);
  G3D::ClearBitmapFadeRule();
  EXPECT_EQ(rule->GetMask(), nullptr);
  EXPECT_EQ(rule->GetWidth(), 0);
  EXPECT_EQ(rule->GetFadeParam(), 77);
  EXPECT_TRUE(texture->IsCreated());

  // A device unfit for the shader path gets the rule bytes only; the frame takes the mask path.
  Caps().PixelShaderVersion = D3DPS_VERSION(1, 1);
  rule->SetFadeParam(255);
  ASSERT_TRUE(G3D::LoadBitmapFadeRule(WriteRule(kW, kH, Gradient).c_str(), kW, kH));
  EXPECT_NE(rule->GetMask(), nullptr);
  EXPECT_FALSE(G3D::IsBitmapFadeRuleTextureCurrent());
  Caps().PixelShaderVersion = D3DPS_VERSION(1, 4);
  EXPECT_TRUE(PairsEqual(Row(512))) << "a stale rule texture is never sampled";
}

// ---- the mask writers ----

struct WriterCase {
  int format;
  int bytes;
  std::uint32_t pixel;              // every destination pixel before the call
  std::uint32_t (*expected)(int v);  // the pixel after writing table value v
};

std::uint32_t Pixel(const std::vector<std::uint8_t>& bits, int bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(bits[at + i]) << (8 * i);
  return v;
}

class BitmapFadeMaskTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetRuleCache(); }
  // A 4 x 2 destination of the case's format written at progress p; its pixels.
  std::vector<std::uint32_t> Write(const WriterCase& c, int p, bool* result, POINT pos = {0, 0},
                                   RECT clip = {0, 0, 4, 2}, int srcFormat = G2D::Fmt::A8R8G8B8) {
    const int pitch = 4 * c.bytes + 4;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(pitch) * 2, 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        for (int i = 0; i < c.bytes; ++i)
          bits[static_cast<std::size_t>(y * pitch + x * c.bytes + i)] = static_cast<std::uint8_t>(c.pixel >> (8 * i));
    *result = G3D::BitmapFadeByFormat(p, 255, bits.data(), c.format, srcFormat, pitch, SIZE{4, 2}, SIZE{4, 2}, pos,
                                      RECT{0, 0, 4, 2}, clip);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) out.push_back(Pixel(bits, c.bytes, static_cast<std::size_t>(y * pitch + x * c.bytes)));
    return out;
  }
};

// Rule values at even columns and rows: 0, 60, 128, 255 along x, plus 8 on the second mask row.
int Ramp(int x, int y) {
  static const int kRow[4] = {0, 60, 128, 255};
  return std::min(255, kRow[(x / 2) & 3] + (y >= 2 ? 8 : 0));
}

const WriterCase kWriters[] = {
    {G2D::Fmt::A8R8G8B8, 4, 0x00112233u, [](int v) { return std::uint32_t(v) << 24 | 0x112233u; }},
    {G2D::Fmt::A1R5G5B5, 2, 0x7ABCu, [](int v) { return (v ? 0x8000u : 0u) | 0x7ABCu; }},
    {G2D::Fmt::A4R4G4B4, 2, 0x0ABCu, [](int v) { return std::uint32_t(v >> 4) << 12 | 0x0ABCu; }},
    {G2D::Fmt::A8R3G3B2, 2, 0x00ABu, [](int v) { return std::uint32_t(v) << 8 | 0xABu; }},
    {G2D::Fmt::X8R8G8B8, 4, 0x00112233u, [](int) { return 0x00112233u; }},
    {G2D::Fmt::R8G8B8, 3, 0x112233u, [](int) { return 0x112233u; }},
    {G2D::Fmt::R5G6B5, 2, 0xABCDu, [](int) { return 0xABCDu; }},
    {G2D::Fmt::X1R5G5B5, 2, 0x7ABCu, [](int) { return 0x7ABCu; }},
    {G2D::Fmt::R3G3B2, 1, 0xABu, [](int) { return 0xABu; }},
    {G2D::Fmt::X4R4G4B4, 2, 0x0ABCu, [](int) { return 0x0ABCu; }},
};

TEST_F(BitmapFadeMaskTest, EachFormatTakesTheTableValueOfEveryOtherRulePixel) {
  SetRule(8, 4, Ramp);
  for (const WriterCase& c : kWriters) {
    bool result = false;
    // Softness 255 at p 512: T[i] = i, so every pixel takes its rule value.
    const std::vector<std::uint32_t> out = Write(c, 512, &result);
    EXPECT_TRUE(result) << c.format;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], c.expected(Ramp(2 * (i % 4), 2 * (i / 4)))) << c.format << " " << i;
  }
}

TEST_F(BitmapFadeMaskTest, ProgressClipRuleEdgeAndRefusals) {
  const WriterCase& a8 = kWriters[0];
  const auto alphas = [](const std::vector<std::uint32_t>& out) {
    std::vector<int> a;
    for (std::uint32_t v : out) a.push_back(static_cast<int>(v >> 24));
    return a;
  };
  bool result = false;
  // No rule held: every writer refuses and writes nothing.
  for (const WriterCase& c : kWriters) {
    EXPECT_EQ(Write(c, 512, &result), std::vector<std::uint32_t>(8, c.pixel)) << c.format;
    EXPECT_FALSE(result) << c.format;
  }
  SetRule(8, 4, Ramp);
  // Progress below 0 is 0 (all opaque); at softness 0 a rule of 255 still shows at 1023, and above 1023 counts
  // as 1024 (all gone).
  EXPECT_EQ(alphas(Write(a8, -40, &result)), std::vector<int>(8, 255));
  CBitmapFadeInfo::GetInstance()->SetFadeParam(0);
  EXPECT_EQ(alphas(Write(a8, 1023, &result)), (std::vector<int>{0, 0, 0, 255, 0, 0, 0, 255}));
  for (int p : {1024, 5000}) EXPECT_EQ(alphas(Write(a8, p, &result)), std::vector<int>(8, 0)) << p;
  CBitmapFadeInfo::GetInstance()->SetFadeParam(255);
  // Clipping one column off the left moves the rule's origin by two columns.
  EXPECT_EQ(alphas(Write(a8, 512, &result, POINT{-1, 0})), (std::vector<int>{60, 128, 255, 0, 68, 136, 255, 0}));
  EXPECT_TRUE(result);
  // A clip that leaves nothing writes nothing and succeeds.
  EXPECT_EQ(Write(a8, 512, &result, POINT{0, 0}, RECT{4, 0, 8, 2}), std::vector<std::uint32_t>(8, a8.pixel));
  EXPECT_TRUE(result);
  // A rule smaller than the picture is held at its last column and row.
  SetRule(3, 3, [](int x, int y) { return 10 * x + 100 * y; });
  EXPECT_EQ(alphas(Write(a8, 512, &result)), (std::vector<int>{0, 20, 20, 20, 200, 220, 220, 220}));
  // Formats outside the ten surface formats.
  EXPECT_FALSE(G3D::BitmapFadeByFormat(512, 255, std::vector<std::uint8_t>(64).data(), G2D::Fmt::A8,
                                       G2D::Fmt::A8R8G8B8, 16, SIZE{4, 2}, SIZE{4, 2}, POINT{0, 0}, RECT{0, 0, 4, 2},
                                       RECT{0, 0, 4, 2}));
  Write(a8, 512, &result, POINT{0, 0}, RECT{0, 0, 4, 2}, G2D::Fmt::A8);
  EXPECT_FALSE(result);
  Write(a8, 512, &result, POINT{0, 0}, RECT{0, 0, 4, 2}, 99);
  EXPECT_FALSE(result);
}

}  // namespace
