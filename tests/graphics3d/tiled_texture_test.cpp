// Textures as grids of tiles: the division rule, the grid, drawing that matches one texture pixel for pixel,
// the tile walk of fills and copies, the repeated edge of loaded pictures, colour keys and rebuilding.
#include "device_test_support.h"

#include "base/math/matrix.h"
#include "graphics2d/surface/dib.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/quad_batch.h"
#include "graphics3d/texture/texture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

using namespace orvane_test::d3d;
namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
using G3D::CTextureMulti;
using G3D::CTextureSingle;
using G3D::RectF;

// The test pattern: every pixel different enough that a misplaced part shows.
std::uint32_t Pattern(int x, int y) {
  // Alpha is always FF, so a copied pixel can never be mistaken for transparent black. One step in
  // x moves red by 7, and one step in y moves green by 5, so a shift by a single column or row
  // shows. For (3, 599) red is 620 & FF = 6C, green 2996 & FF = B4 and blue 596 & FF = 54.
  // Pattern(0, 0) equals the opaque black that Drawn clears to, so that pixel proves nothing about
  // coverage.
  return 0xFF000000u | (static_cast<std::uint32_t>(x * 7 + y) & 0xFF) << 16 |
         (static_cast<std::uint32_t>(y * 5 + x / 3) & 0xFF) << 8 | (static_cast<std::uint32_t>(x ^ y) & 0xFF);
}

// A 24-bit picture in memory (rows bottom first, as image files hold them).
class TiledMemoryImage : public G2D::IImageFile {
 public:
  // Each row is padded to a multiple of four bytes: a width of 1 needs 3 bytes and gets (3 + 3) &
  // ~3 = 4. The size of bits_ is computed from pitch_, so pitch_ has to be initialised first.
  TiledMemoryImage(int w, int h) : w_(w), h_(h), pitch_((w * 3 + 3) & ~3), bits_(static_cast<std::size_t>(pitch_) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t c = Pattern(x, y);
        // Row 0 of the pattern goes into the last row of memory, and x counts three bytes per
        // pixel.
        std::uint8_t* p = &bits_[static_cast<std::size_t>(h - 1 - y) * pitch_ + x * 3];
        // The bytes go in blue, green, red order. The pattern's alpha is dropped, as 24 bits have
        // no room for it.
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
      }
  }
  // The pixels already exist after construction, so loading has nothing to do and the name it is
  // given is ignored.
  bool Load(const char*) override { return true; }
  void Release() override {}
  std::uint8_t* GetBits() override { return bits_.data(); }
  // Null together with an alpha pitch of 0 tells a reader that the picture has no separate alpha
  // plane.
  std::uint8_t* GetAlphaBits() override { return nullptr; }
  int GetBitCount() override { return 24; }
  SIZE* GetSize(SIZE* out) override {
    *out = SIZE{w_, h_};
    return out;
  }
  int GetPitch() override { return pitch_; }
  int GetAlphaPitch() override { return 0; }
  bool Draw(HDC, int, int, int, int, int, int) override { return false; }
  bool IsLoaded() override { return true; }
  const std::string& GetFileName() override { return name_; }

 private:
  // Members are initialised in the order they are declared here, so pitch_ must stay ahead of
  // bits_.
  int w_, h_, pitch_;
  std::vector<std::uint8_t> bits_;
  std::string name_ = "memory.bmp";
};

// Fixture for the tests that need a device. It makes pattern surfaces and files, and captures the
// screen after a draw so that two ways of drawing can be compared pixel by pixel.
class TiledTextureTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // The window gets its size before the device is made. Tests find a screen pixel at row * 800 +
    // column, so changing 800 here breaks their indexes.
    window.SetClientSize(800, 600);
    device = MakeDevice();
    // A fatal failure in SetUp makes the test framework skip the test body, so tests can use the
    // device without checking it.
    ASSERT_NE(device, nullptr);
  }
  // The pattern as a 2D surface of the size.
  std::unique_ptr<G2D::CDIB> PatternSurface(int w, int h) {
    auto dib = std::make_unique<G2D::CDIB>();
    EXPECT_TRUE(dib->Create(w, h, false, false, D3DFMT_A8R8G8B8, false));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) dib->SetPixel(x, y, Pattern(x, y));
    return dib;
  }
  std::vector<std::uint32_t> Screen() {
    // GetBackBuffer hands over a reference, which is given back once the pixels have been copied
    // out.
    IDirect3DSurface8* back = device->GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, nullptr, nullptr));
    back->Release();
    return pixels;
  }
  // The screen after one draw of the texture on black.
  template <class Draw>
  std::vector<std::uint32_t> Drawn(G3D::ITexture* texture, Draw draw) {
    // Clearing first means that pixels the draw leaves alone read 0xFF000000, which several tests
    // use to tell drawn from undrawn. The texture is merely passed on to the callable, so it may
    // be null when the callable brings its own textures.
    EXPECT_TRUE(device->ClearTarget(0xFF000000u));
    EXPECT_TRUE(device->BeginScene());
    // These are non-fatal checks, so a draw that returns false is reported and the scene is still
    // ended.
    EXPECT_TRUE(draw(texture));
    EXPECT_TRUE(device->EndScene());
    return Screen();
  }
  // A 24-bit BMP file of the pattern in the test's folder; its name as the system writes paths.
  std::string WriteBmp(int w, int h) {
    // The same padding rule as in TiledMemoryImage, which lets its bytes be copied into the file
    // unchanged further down.
    const int pitch = (w * 3 + 3) & ~3;
    const std::uint32_t pixels = static_cast<std::uint32_t>(pitch * h);
    // 54 bytes of headers come before the pixels: 14 for the file header and 40 for the info
    // header. Fields not set below stay zero.
    std::vector<std::uint8_t> file(54 + pixels, 0);
    const auto put32 = [&file](std::size_t at, std::uint32_t v) {
      // Writes the lowest byte first, the byte order of BMP fields, whatever the byte order of the
      // machine.
      for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    // A positive height declares the rows to be stored bottom first, as TiledMemoryImage lays them
    // out.
    put32(22, static_cast<std::uint32_t>(h));
    file[26] = 1;
    file[28] = 24;
    put32(34, pixels);
    TiledMemoryImage image(w, h);
    std::copy(image.GetBits(), image.GetBits() + pixels, file.begin() + 54);
    const std::filesystem::path path = dataHome_ / "picture.bmp";
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its name is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  }
  // Set once in SetUp. Tests that release the manager and call MakeDevice again do not store the
  // new device here, and they do not use this field or Drawn afterwards.
  G3D::CD3DDevice* device = nullptr;
};

// DivideSide needs no device, so this is a plain test. In the cases listed every tile is a power
// of two no larger than the limit, sizes never grow along the side, and their sum covers the side.
// For 600 the 512 tile leaves 88 pixels, which a 128 tile covers, giving 640 in all.
TEST(TextureDivision, TheDivisionRule) {
  const struct {
    int n, limit;
    std::vector<int> tiles;
  } cases[] = {{800, 2048, {512, 256, 32}}, {600, 2048, {512, 128}},   {200, 2048, {128, 64, 32}},
               {3000, 2048, {2048, 1024}},  {1000, 2048, {1024}},      {1536, 2048, {1024, 512}},
               {100, 2048, {128}},          {1, 2048, {1}},            {1600, 2048, {1024, 512, 64}},
               {600, 256, {256, 256, 128}}, {2048, 2048, {2048}},      {4096, 2048, {2048, 2048}}};
  for (const auto& c : cases) EXPECT_EQ(CTextureMulti::DivideSide(c.n, c.limit), c.tiles) << c.n << " / " << c.limit;
}

TEST_F(TiledTextureTest, TheGridOfAMultiPieceTexture) {
  CTextureMulti multi;
  ASSERT_TRUE(multi.Create(800, 600, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_EQ(multi.GetTileCount().cx, 3);
  EXPECT_EQ(multi.GetTileCount().cy, 2);
  EXPECT_EQ(multi.GetTextureSize().cx, 800);
  // The rows are 512 and 128, so the textures cover 640 rows while GetSize still reports the 600
  // asked for. The columns 512, 256 and 32 add up to exactly 800.
  EXPECT_EQ(multi.GetTextureSize().cy, 640);
  EXPECT_EQ(multi.GetSize().cx, 800);
  EXPECT_EQ(multi.GetSize().cy, 600);
  EXPECT_EQ(multi.GetTileSize(2, 1).cx, 32);
  EXPECT_EQ(multi.GetTileSize(2, 1).cy, 128);
  EXPECT_EQ(multi.GetFormat(), D3DFMT_A8R8G8B8);
  // An index outside the grid, on either side, gives a null tile and zero sizes, so callers can
  // probe without checking the count first.
  EXPECT_EQ(multi.GetTile(3, 0), nullptr);
  EXPECT_EQ(multi.GetTile(-1, 0), nullptr);
  EXPECT_EQ(multi.GetTileSize(3, 0).cx, 0);
  EXPECT_EQ(multi.GetTileTextureSize(0, 2).cy, 0);

  CTextureSingle single;
  ASSERT_TRUE(single.Create(800, 600, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  // A single texture ignores the tile index and answers with its one texture. Its tile size is the
  // picture's 800, while the texture behind it is rounded up to 1024.
  EXPECT_EQ(single.GetTile(5, 5), single.GetTile(0, 0));
  EXPECT_EQ(single.GetTextureSize().cx, 1024);
  EXPECT_EQ(single.GetTileSize(5, 5).cx, 800);

  // The override is set before the manager is released and a device made again, so that the new
  // device is created under the square-only limit.
  platform::d3d8::testing::SetCapsOverride([](D3DCAPS8& caps) { caps.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY; });
  G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  ASSERT_NE(MakeDevice(), nullptr);
  CTextureMulti square;
  ASSERT_TRUE(square.Create(800, 600, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  // With square textures required, 800 x 600 is no longer divided: one 1024 x 1024 tile holds it
  // all.
  EXPECT_EQ(square.GetTileCount().cx, 1);
  EXPECT_EQ(square.GetTileCount().cy, 1);
  EXPECT_EQ(square.GetTileSize(0, 0).cx, 1024);
  EXPECT_EQ(square.GetTileSize(0, 0).cy, 1024);
}

TEST_F(TiledTextureTest, TilesDrawExactlyLikeOneTexture) {
  auto picture = PatternSurface(1600, 600);
  CTextureMulti multi;
  CTextureSingle single;
  ASSERT_TRUE(multi.Create(1600, 600, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(single.Create(1600, 600, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  // The columns are 1024, 512 and 64 wide, so borders lie at x = 1024 and 1536. Without several
  // tiles the comparison below would show nothing about borders.
  ASSERT_EQ(multi.GetTileCount().cx, 3);
  ASSERT_TRUE(multi.CopyFromSurface(picture.get(), 0, 0, 0, 0, 1600, 600));
  ASSERT_TRUE(single.CopyFromSurface(picture.get(), 0, 0, 0, 0, 1600, 600));
  // This pixel lies past both first borders: column 1030 - 1024 = 6 and row 520 - 512 = 8 of tile
  // (1, 1).
  EXPECT_EQ(G3D::GetTexturePixel(POINT{1030, 520}, &multi), Pattern(1030, 520));

  VaduZiriZOV4er::Base::Math::Matrix4x4 identity;
  VaduZiriZOV4er::Base::Math::MatrixIdentity(identity);
  const RectF whole{0, 0, 1600, 600};
  // Each entry is run on the tiles and on the single texture, and most place a tile border on the
  // screen. Draw at x = -600 shows the border at 1024 on screen column 424. At 790 wide the same
  // border falls at 1024 * 790 / 1600 = 505.6, inside a pixel. The check after the loop picks
  // entry 1 by index, so keep DrawStretch second.
  const struct {
    const char* what;
    std::function<bool(G3D::ITexture*)> draw;
  } draws[] = {
      {"Draw", [](G3D::ITexture* t) { return t->Draw(-600, 0, 0xFFFFFFFFu); }},
      {"DrawStretch", [](G3D::ITexture* t) { return t->DrawStretch({0, 0, 700, 250}, {100, 50, 1500, 550}, 0xFFFFFFFFu); }},
      {"DrawMatrix identity",
       [&](G3D::ITexture* t) { return t->DrawMatrix(identity, {-700, 0, 900, 600}, whole, 0xFFFFFFFFu); }},
      {"DrawRect across a border",
       [](G3D::ITexture* t) { return t->DrawRect(10, 10, {1000, 500, 1100, 560}, 0xFFFFFFFFu); }},
      {"DrawAdd", [](G3D::ITexture* t) { return t->DrawAdd(-1000, -100, 0x80FFFFFFu); }},
      {"DrawReplaceStretch",
       [](G3D::ITexture* t) { return t->DrawReplaceStretch({0, 0, 800, 300}, {0, 0, 1600, 600}, 0xFFFFFFFFu); }},
      // Ratios whose tile borders fall between pixels: every part still samples through the whole mapping.
      {"DrawReplaceStretch to 790 wide",
       [&](G3D::ITexture* t) { return t->DrawReplaceStretch({0, 0, 790, 296.25f}, whole, 0xFFFFFFFFu); }},
      {"DrawReplaceStretch to 1210 wide",
       [&](G3D::ITexture* t) { return t->DrawReplaceStretch({-205.5f, 3.25f, 1004.5f, 457}, whole, 0xFFFFFFFFu); }},
      {"DrawStretch with edges between sixteenths of a pixel",
       [&](G3D::ITexture* t) { return t->DrawStretch({0.52f, 0.27f, 790.3f, 296.9f}, whole, 0xFFFFFFFFu); }},
      {"DrawStretch mirrored",
       [&](G3D::ITexture* t) { return t->DrawStretch({790.5f, 10, 0.25f, 300}, whole, 0xFFFFFFFFu); }},
      {"DrawStretch of a part to 790 wide",
       [](G3D::ITexture* t) { return t->DrawStretch({0, 0, 790, 590}, {7.5f, 3, 1590, 597}, 0xFFFFFFFFu); }},
      {"DrawSubStretch clipped",
       [](G3D::ITexture* t) {
         // The clip keeps columns 300 to 699, and the tile border at 505.6 falls inside it, so
         // clipping and tiling are tested together.
         return t->DrawSubStretchClip({0, 0, 790, 300}, {0, 0, 1600, 600}, RECT{300, 20, 700, 200}, 0xFFFFFFFFu);
       }},
  };
  for (const auto& d : draws) {
    SCOPED_TRACE(d.what);
    const auto fromTiles = Drawn(&multi, d.draw);
    const auto fromOne = Drawn(&single, d.draw);
    // Equal sizes are asserted first because the loop below indexes both screens with one counter.
    ASSERT_EQ(fromTiles.size(), fromOne.size());
    int differing = 0;
    // Differences are counted and reported once per draw, instead of once for each of up to
    // 480,000 pixels.
    for (std::size_t i = 0; i < fromOne.size(); ++i) differing += fromTiles[i] != fromOne[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
  }
  // The stretch maps source x = 100 to screen x = 0 and x = 1500 to 700: screen pixel x samples the source at
  // 100 + (x + 0.5) x 2, so its first and last columns show source columns 101 and 1499.
  const auto stretched = Drawn(&multi, draws[1].draw);
  // Rows follow the same mapping: screen row y samples 50 + (y + 0.5) * 2, which gives 51 for row
  // 0 and 71 for row 10.
  EXPECT_EQ(stretched[0], Pattern(101, 51));
  EXPECT_EQ(stretched[10 * 800 + 699], Pattern(1499, 71));
  // Column 700 is the first one past the right edge of the target and must keep the clear colour.
  EXPECT_EQ(stretched[10 * 800 + 700], 0xFF000000u);

  // A clipped draw leaves the caller's viewport as it was.
  const G3D::CD3DViewport before = device->GetViewport();
  const auto clipped = Drawn(&multi, [](G3D::ITexture* t) { return t->DrawClip(0, 0, RECT{10, 10, 20, 20}, 0xFFFFFFFFu); });
  const G3D::CD3DViewport after = device->GetViewport();
  EXPECT_EQ(after.Width, before.Width);
  EXPECT_EQ(after.X, before.X);
  // The picture is drawn unscaled at the origin, so screen and source positions agree. (15, 15) is
  // inside the clip rectangle and (25, 25) is outside it.
  EXPECT_EQ(clipped[15 * 800 + 15], Pattern(15, 15));
  EXPECT_EQ(clipped[25 * 800 + 25], 0xFF000000u);
}

// A list of stretches gives the pixels of its parts drawn one after another, on one texture (drawn as one
// triangle list) and on tiles: column strips shifted each its own way, overlapping parts blended over one
// another, scaled, mirrored and fractional parts, parts reaching past the screen.
TEST_F(TiledTextureTest, AStretchListDrawsLikeItsPartsOneByOne) {
  auto picture = PatternSurface(1600, 600);
  CTextureMulti multi;
  CTextureSingle single;
  ASSERT_TRUE(multi.Create(1600, 600, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(single.Create(1600, 600, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(multi.CopyFromSurface(picture.get(), 0, 0, 0, 0, 1600, 600));
  ASSERT_TRUE(single.CopyFromSurface(picture.get(), 0, 0, 0, 0, 1600, 600));
  std::vector<RectF> dst, src;
  for (int s = 0; s < 800; s += 4) {
    // The vertical shift stays between -80 and 80: strip 0 gets -80, strip 4 gets 148 - 80 = 68
    // and strip 8 gets 296 % 161 - 80 = 55. Neighbours therefore move by different amounts, and a
    // strip drawn with another's offset shows.
    const float shift = static_cast<float>((s * 37 % 161) - 80);
    dst.push_back({float(s), shift, float(s + 4), 600 + shift});
    src.push_back({float(s), 0, float(s + 4), 600});
  }
  dst.push_back({100, 100, 500, 300}), src.push_back({0, 0, 1600, 600});             // over the strips
  dst.push_back({450, 50, 60.5f, 350.25f}), src.push_back({1000, 10, 1590, 590});    // mirrored, fractional
  dst.push_back({-300, 500, 1200, 700}), src.push_back({700.5f, 100, 1100, 140.5f});  // past the screen
  // The second colour has alpha 80, so where parts overlap the result depends on the order they
  // are drawn in.
  for (const std::uint32_t argb : {0xFFFFFFFFu, 0x80FFFFFFu}) {
    SCOPED_TRACE(argb);
    for (G3D::ITexture* texture : {static_cast<G3D::ITexture*>(&single), static_cast<G3D::ITexture*>(&multi)}) {
      const auto listed = Drawn(texture, [&](G3D::ITexture* t) {
        // The two arrays run in parallel: dst[i] is filled from src[i], and one count serves both.
        return t->DrawStretchList(dst.data(), src.data(), dst.size(), argb);
      });
      const auto oneByOne = Drawn(texture, [&](G3D::ITexture* t) {
        bool drawn = true;
        // The draw stands before && so that it still runs after an earlier part has failed. With
        // the operands swapped, the first failure would skip all later parts.
        for (std::size_t i = 0; i < dst.size(); ++i) drawn = t->DrawStretch(dst[i], src[i], argb) && drawn;
        return drawn;
      });
      ASSERT_EQ(listed.size(), oneByOne.size());
      int differing = 0;
      for (std::size_t i = 0; i < listed.size(); ++i) differing += listed[i] != oneByOne[i] ? 1 : 0;
      EXPECT_EQ(differing, 0) << (texture == &single ? "one texture" : "tiles");
      // Column 300, row 200 lies inside the large part at (100, 100) to (500, 300). This catches
      // the case where both ways draw nothing and so agree.
      EXPECT_NE(listed[200 * 800 + 300], 0xFF000000u);
    }
  }
}

// Hundreds of overlapping quads of four textures (three small ones and a tiled one), turned, scaled and tilted,
// half of them translucent: the batch draws them as a few lists with the pixels of the single draws made one
// after another, in the plain group (where order shows) and the added one.
TEST_F(TiledTextureTest, AQuadBatchDrawsLikeItsQuadsOneByOne) {
  auto picture = PatternSurface(1600, 64);
  CTextureSingle small[3];
  CTextureMulti wide;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(small[i].Create(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    // The three small textures are cut from columns 0, 100 and 200 of the picture, so their
    // contents differ and a quad drawn with the wrong texture shows.
    ASSERT_TRUE(small[i].CopyFromSurface(picture.get(), 0, 0, 100 * i, 0, 64, 64));
  }
  ASSERT_TRUE(wide.Create(1600, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(wide.CopyFromSurface(picture.get(), 0, 0, 0, 0, 1600, 64));
  ASSERT_GT(wide.GetTileCount().cx, 1);
  G3D::ITexture* textures[] = {&small[0], &small[1], &small[2], &wide};
  struct Quad {
    G3D::ITexture* texture;
    VaduZiriZOV4er::Base::Math::Matrix4x4 m;
    RectF src;
    std::uint32_t argb;
  };
  // A fixed seed repeats the same quads from run to run, so a failure can be reproduced. Adding or
  // removing a call to random() changes all the quads after it.
  std::mt19937 random(11);
  std::vector<Quad> quads;
  for (int i = 0; i < 400; ++i) {
    Quad q;
    // In each run of 50 quads the first 40 pick among the small textures, and the last 10 may also
    // pick the tiled one. That leaves long stretches without the tiled texture and some places
    // where it is mixed in.
    q.texture = textures[random() % (i % 50 < 40 ? 3 : 4)];
    const float w = static_cast<float>(q.texture->GetSize().cx);
    q.src = RectF{static_cast<float>(random() % 8), static_cast<float>(random() % 8), w - static_cast<float>(random() % 8), 60.0f};
    VaduZiriZOV4er::Base::Math::Matrix4x4 turn, scale, move;
    VaduZiriZOV4er::Base::Math::MatrixRotation(turn, 0.0f, i % 7 == 0 ? 0.4f : 0.0f, static_cast<float>(random() % 628) / 100.0f);
    // The scale runs from 0 to 2.99, and for the wide texture from 0 to about 0.37, which keeps
    // its 1600 columns under 600 on screen. A scale of 0 is possible and gives a quad without
    // area, which both ways have to accept.
    const float k = static_cast<float>(random() % 300) / 100.0f / (w > 64.0f ? 8.0f : 1.0f);
    VaduZiriZOV4er::Base::Math::MatrixScaling(scale, k, k, 1.0f);
    VaduZiriZOV4er::Base::Math::MatrixTranslation(move, static_cast<float>(random() % 900) - 50.0f, static_cast<float>(random() % 700) - 50.0f, 0.0f);
    VaduZiriZOV4er::Base::Math::Matrix4x4 scaledTurn;
    VaduZiriZOV4er::Base::Math::MatrixMultiply(scaledTurn, scale, turn);
    VaduZiriZOV4er::Base::Math::MatrixMultiply(q.m, scaledTurn, move);
    q.argb = i % 2 == 0 ? 0xFFFFFFFFu : 0x80FFFFFFu;
    quads.push_back(q);
  }
  // Linear filtering blends neighbouring texels by their fractional position, so small differences
  // in texture coordinates can show in the pixels. Point filtering is set again after the loop.
  device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  for (const auto group : {G3D::BlendGroup::kPlain, G3D::BlendGroup::kAdd}) {
    SCOPED_TRACE(static_cast<int>(group));
    const bool add = group == G3D::BlendGroup::kAdd;
    G3D::CQuadBatch batch;
    const auto batched = Drawn(nullptr, [&](G3D::ITexture*) {
      // Begin fixes the blend group and the viewport, the quads are then added in drawing order,
      // and Draw puts them on the screen.
      batch.Begin(group, device->GetViewport());
      for (const Quad& q : quads) EXPECT_TRUE(batch.AddMatrixRectAt(*q.texture, q.m, 0.0f, 0.0f, q.src, q.argb));
      return batch.Draw();
    });
    const std::size_t draws = batch.GetDrawCount();
    const auto oneByOne = Drawn(nullptr, [&](G3D::ITexture*) {
      for (const Quad& q : quads)
        add ? q.texture->DrawAddMatrixRectAt(q.m, 0.0f, 0.0f, q.src, q.argb)
            : q.texture->DrawMatrixRectAt(q.m, 0.0f, 0.0f, q.src, q.argb);
      return true;
    });
    int differing = 0;
    for (std::size_t i = 0; i < batched.size(); ++i) differing += batched[i] != oneByOne[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    EXPECT_GT(std::count(batched.begin(), batched.end(), 0xFF000000u), 0);
    // With the check above, this makes sure that the quads cover more than half of the screen but
    // not all of it, so equal pictures are not just two empty or two flooded ones.
    EXPECT_LT(std::count(batched.begin(), batched.end(), 0xFF000000u), static_cast<long>(batched.size() / 2));
    // Order keeps the plain group to far fewer draws than quads; the added one goes in strips of rows.
    EXPECT_LT(draws, quads.size() / 3);
    // One list per texture would take 3 draws for the small ones plus one for each tile of the
    // wide one. More than that shows that the added group really was split further.
    if (add) { EXPECT_GT(draws, 3u + static_cast<std::size_t>(wide.GetTileCount().cx)); }
  }
  device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
}

TEST_F(TiledTextureTest, CopiesAreSplitAtTileBorders) {
  // With textures limited to 256, the 600 columns become tiles of 256, 256 and 128, with borders
  // at x = 256 and 512.
  platform::d3d8::testing::SetCapsOverride([](D3DCAPS8& caps) { caps.MaxTextureWidth = caps.MaxTextureHeight = 256; });
  G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  ASSERT_NE(MakeDevice(), nullptr);
  CTextureMulti multi;
  ASSERT_TRUE(multi.Create(600, 100, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_EQ(multi.GetTileSize(0, 0).cx, 256);
  ASSERT_EQ(multi.GetTileSize(1, 0).cx, 256);
  auto source = PatternSurface(100, 50);
  G3D::CD3DSurface surface;
  ASSERT_TRUE(surface.Create(D3DFMT_A8R8G8B8, 100, 50));
  // The pixels are written between Lock and Unlock, and the surface is unlocked before it serves
  // as a copy source.
  ASSERT_TRUE(surface.Lock());
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) surface.SetPixel(x, y, Pattern(x, y));
  surface.Unlock();

  const struct {
    int dstX;
    int tile, tileColumn, sourceColumn;
  } checks[] = {{300, 1, 44, 0}, {300, 1, 143, 99}, {200, 0, 200, 0}, {200, 0, 255, 55}, {200, 1, 0, 56}, {200, 1, 43, 99}};
  // A copy to x = 300 lies wholly in tile 1, starting at column 300 - 256 = 44. A copy to x = 200
  // is split: source columns 0 to 55 fill columns 200 to 255 of tile 0, and columns 56 to 99 go to
  // columns 0 to 43 of tile 1.
  for (const auto& c : checks) {
    SCOPED_TRACE(c.dstX);
    // Clearing before each copy keeps pixels of an earlier check from making this one pass.
    ASSERT_TRUE(multi.Clear());
    ASSERT_TRUE(multi.CopyFromD3DSurface(&surface, c.dstX, 0, 0, 0, 100, 50));
    EXPECT_EQ(multi.GetTile(c.tile, 0)->GetPixel(c.tileColumn, 7), Pattern(c.sourceColumn, 7));
  }
  // Fills: a rectangle outside every tile changes nothing; an empty texture refuses.
  EXPECT_TRUE(multi.FillRect(0xFF123456u, RECT{700, 0, 800, 10}));
  EXPECT_FALSE(CTextureMulti().FillRect(0xFF123456u, RECT{0, 0, 10, 10}));
  // The tiles end at 640, so column 650 belongs to no tile and reads as 0.
  EXPECT_EQ(G3D::GetTexturePixel(POINT{650, 5}, &multi), 0u);

  // Read back into a 2D surface and into one Direct3D texture, across the tiles.
  G2D::CDIB back;
  ASSERT_TRUE(back.Create(600, 100, false, false, D3DFMT_A8R8G8B8, false));
  ASSERT_TRUE(G3D::CopyTextureToSurface(&multi, &back, 0, 0, 0, 0, 600, 100));
  // The last check copied to x = 200, so column 260 holds source column 60, at column 4 of tile 1.
  // The mask leaves alpha out of the comparison.
  EXPECT_EQ(back.GetPixel(200 + 60, 7) & 0xFFFFFFu, Pattern(60, 7) & 0xFFFFFFu);
  CTextureMulti copy;
  ASSERT_TRUE(copy.Create(600, 100, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  // Source columns 200 to 299 cross the border at 256 and land at column 10, so the two sides
  // split the copy at different places.
  ASSERT_TRUE(copy.CopyFromTexture(&multi, 10, 0, 200, 0, 100, 50));
  EXPECT_EQ(G3D::GetTexturePixel(POINT{10 + 60, 7}, &copy), Pattern(60, 7));
}

TEST_F(TiledTextureTest, ALoadedPictureRepeatsItsLastRowOnce) {
  TiledMemoryImage image(300, 600);
  CTextureMulti multi;
  ASSERT_TRUE(multi.CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_EQ(multi.GetTileCount().cy, 2);
  G3D::CD3DTexture* lower = multi.GetTile(0, 1);
  ASSERT_EQ(multi.GetTileSize(0, 1).cy, 128);
  // Row r of the lower tile holds picture row 512 + r, so the last picture row, 599, is at 87.
  // Repeating it at 88 means that a sample just over the edge meets the same colour and not
  // transparent black.
  EXPECT_EQ(lower->GetPixel(3, 0), Pattern(3, 512));
  EXPECT_EQ(lower->GetPixel(3, 87), Pattern(3, 599));
  EXPECT_EQ(lower->GetPixel(3, 88), Pattern(3, 599)) << "the last row once more";
  EXPECT_EQ(lower->GetPixel(3, 89), 0u) << "transparent black below";
  EXPECT_EQ(multi.GetFileName(), "memory.bmp");
}

// A device that refuses A8R8G8B8 textures: the picture comes back in A4R4G4B4 with nothing reported but the
// refusal itself, and holds what an A4R4G4B4 picture asked for directly holds.
TEST_F(TiledTextureTest, ARefusedFormatFallsBackWithoutAFailure) {
  TiledMemoryImage image(800, 600);
  CTextureMulti direct;
  // Made before the refusal is switched on, as the reference for what the fallback should hold.
  ASSERT_TRUE(direct.CreateFromImage(&image, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, false));
  platform::d3d8::testing::SetFormatRefusal([](D3DFORMAT format, DWORD) { return format == D3DFMT_A8R8G8B8; });
  // Drops earlier lines, so that the loop below judges just what creating this texture reports.
  log.Clear();
  CTextureMulti multi;
  const bool made = multi.CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  // The refusal is lifted before the assertion, because a failed assertion leaves the test at once
  // and would keep it switched on.
  platform::d3d8::testing::SetFormatRefusal(nullptr);
  ASSERT_TRUE(made);
  EXPECT_EQ(multi.GetFormat(), D3DFMT_A4R4G4B4);
  // rfind with position 0 matches at the start of the line alone, so each line has to begin with
  // the refusal message.
  for (const std::string& line : log.Lines())
    EXPECT_EQ(line.rfind("CD3DDeviceCaps::IsTextureFormat() CheckDeviceFormat()に失敗", 0), 0u) << line;
  // The points lie in three different columns of tiles, starting at 0, 512 and 768, and the last
  // one is the bottom right corner of the picture.
  for (const POINT p : {POINT{0, 0}, POINT{611, 333}, POINT{799, 599}})
    EXPECT_EQ(G3D::GetTexturePixel(p, &multi), G3D::GetTexturePixel(p, &direct)) << p.x << "," << p.y;
}

TEST_F(TiledTextureTest, ColourKeysAsTheFormatHoldsThem) {
  CTextureSingle single;
  EXPECT_EQ(single.GetColorKey(), 0xFF00FF00u) << "no texture: the stored key";
  ASSERT_TRUE(single.Create(16, 16, D3DFMT_R5G6B5, D3DPOOL_MANAGED, false));
  // The key passes through the format: green FF keeps its upper six bits and comes back as FC, and
  // alpha is lost because R5G6B5 has none.
  EXPECT_EQ(single.GetColorKey(), 0x0000FC00u);
  ASSERT_TRUE(single.Create(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_EQ(single.GetColorKey(), 0xFF00FF00u);
}

TEST_F(TiledTextureTest, TexturesComeBackAfterAResetAndAnUnload) {
  // Direct3D 8 cannot reset a device while default-pool resources are alive, so Restore succeeds
  // here only if the textures let go of theirs first.
  platform::d3d8::testing::SetStrictReset(true);
  CTextureMulti target;
  ASSERT_TRUE(target.Create(800, 600, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, true));
  CTextureSingle single;
  ASSERT_TRUE(single.Create(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, false));
  CTextureSingle picture;
  // The file stays on disk after loading, so the picture can be read again when the device is
  // restored.
  ASSERT_TRUE(picture.LoadFromFile(WriteBmp(40, 30).c_str(), D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, false));
  ASSERT_TRUE(device->Restore()) << "every default-pool texture released itself";
  ASSERT_TRUE(target.IsCreated());
  EXPECT_TRUE(target.GetTile(0, 0)->IsRenderTarget()) << "a render target comes back as one";
  EXPECT_EQ(target.GetTileCount().cx, 3);
  EXPECT_TRUE(single.IsCreated());
  ASSERT_TRUE(picture.IsCreated()) << "a picture loaded into a default-pool texture is rebuilt too";
  G2D::CDIB readBack;
  ASSERT_TRUE(readBack.Create(40, 30, false, false, D3DFMT_A8R8G8B8, false));
  ASSERT_TRUE(G3D::CopyTextureToSurface(&picture, &readBack, 0, 0, 0, 0, 40, 30));
  // An off-centre pixel shows that the content came back the right way up. Alpha is masked out, as
  // the 24-bit file has none.
  EXPECT_EQ(readBack.GetPixel(7, 3) & 0xFFFFFFu, Pattern(7, 3) & 0xFFFFFFu);

  // An unloaded texture is left alone by a reset and comes back at its reload.
  target.Unload();
  EXPECT_FALSE(target.IsCreated());
  ASSERT_TRUE(device->Restore());
  EXPECT_FALSE(target.IsCreated());
  // Reload has to recreate the texture from what the object remembered, so size and render target
  // use are both checked afterwards.
  target.Reload();
  ASSERT_TRUE(target.IsCreated());
  EXPECT_EQ(target.GetSize().cx, 800);
  EXPECT_TRUE(target.GetTile(0, 0)->IsRenderTarget());
  ASSERT_TRUE(device->Restore()) << "and registers again";
  EXPECT_TRUE(target.IsCreated());
}

TEST_F(TiledTextureTest, AMissingFileKeepsTheOldPicture) {
  CTextureMulti multi;
  ASSERT_TRUE(multi.Create(200, 100, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  // The failed load must leave the existing tiles and size alone, so a caller still has something
  // to draw.
  EXPECT_FALSE(multi.LoadFromFile("Z:\\no\\such\\picture.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_TRUE(multi.IsCreated());
  EXPECT_EQ(multi.GetSize().cx, 200);
}

TEST_F(TiledTextureTest, TheBorrowingWrapperNeverReleasesItsTexture) {
  G3D::CD3DTexture texture;
  ASSERT_TRUE(texture.Create(100, 50, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  {
    // The inner block ends the wrapper's life before the checks below, so the texture has to
    // survive both the explicit Release and the destructor.
    G3D::CTextureSingleInD3DWrapperNonOwner wrapper(&texture);
    EXPECT_TRUE(wrapper.IsCreated());
    EXPECT_EQ(wrapper.GetSize().cx, 100);
    EXPECT_EQ(wrapper.GetTextureSize().cx, 128);
    EXPECT_EQ(wrapper.GetTile(1, 1), &texture);
    EXPECT_TRUE(wrapper.Fill(0xFF00FF00u));
    wrapper.Release();
  }
  EXPECT_TRUE(texture.IsCreated());
  // The fill made through the wrapper is visible in the texture itself, so the wrapper works on
  // the borrowed texture and not on a copy.
  EXPECT_EQ(texture.GetPixel(5, 5), 0xFF00FF00u);
  // A wrapper without a texture reports an unknown format and refuses to draw.
  G3D::CTextureSingleInD3DWrapperNonOwner empty;
  EXPECT_FALSE(empty.IsCreated());
  EXPECT_EQ(empty.GetFormat(), D3DFMT_UNKNOWN);
  EXPECT_FALSE(empty.Draw(0, 0, 0xFFFFFFFFu));
}

}  // namespace
