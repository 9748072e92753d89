// The bit transitions on the screen: the old picture whole at the start, what is left of it near the end, a new
// random pattern every frame, a picture the kernels refuse, and nothing left behind by a draw.
#include "trans3d_test_util.h"

#include "transitions/driver/transiter3d.h"
#include "transitions/trans3d/trans3d_bit.h"

namespace {

using namespace orvane_test::trans;
namespace d3dtest = platform::d3d8::testing;

class BitTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    oldPicture = Picture(OldPixel);
    newPicture = Picture(NewPixel);
  }
  void TearDown() override {
    oldPicture.reset();
    newPicture.reset();
    SceneFixture::TearDown();
  }
  // The new picture, then the transition's old picture over it.
  std::vector<std::uint32_t> Frame(G3D::ITrans3DBase&& transition, G3D::ITexture* old, int progress,
                                   bool* result = nullptr) {
    device->ClearTarget(0xFF000000u);
    newPicture->Draw(0, 0, 0xFFFFFFFFu);
    const bool drawn = transition.DrawOld(device, old, progress);
    if (result) *result = drawn;
    return Screen();
  }
  // Pixels showing the old picture, per position in the 4 x 4 block.
  static std::vector<int> OldPerCell(const std::vector<std::uint32_t>& screen) {
    std::vector<int> cells(16, 0);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (screen[static_cast<std::size_t>(y) * 640 + x] == OldPixel(x, y)) ++cells[(y % 4) * 4 + x % 4];
    return cells;
  }
  std::unique_ptr<G3D::CTextureMulti> oldPicture, newPicture;
};

TEST_F(BitTest, TheOldPictureBreaksUpInItsPattern) {
  std::vector<std::uint32_t> oldWhole(640 * 480), newWhole(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      oldWhole[static_cast<std::size_t>(y) * 640 + x] = OldPixel(x, y);
      newWhole[static_cast<std::size_t>(y) * 640 + x] = NewPixel(x, y);
    }
  bool result = false;
  EXPECT_EQ(Frame(G3D::CTrans3DBit1(), oldPicture.get(), 1, &result), oldWhole);
  EXPECT_TRUE(result);
  EXPECT_EQ(Frame(G3D::CTrans3DBit2(), oldPicture.get(), 1), oldWhole);
  // Near the end: nothing of Bit1, the first cell of Bit2's spiral in every block.
  EXPECT_EQ(Frame(G3D::CTrans3DBit1(), oldPicture.get(), 1022, &result), newWhole);
  EXPECT_TRUE(result);
  std::vector<int> firstCell(16, 0);
  firstCell[0] = 160 * 120;
  EXPECT_EQ(OldPerCell(Frame(G3D::CTrans3DBit2(), oldPicture.get(), 1022)), firstCell);
  // Halfway Bit1 shows half of the cells whole.
  const std::vector<int> half = OldPerCell(Frame(G3D::CTrans3DBit1(), oldPicture.get(), 512));
  int wholeCells = 0;
  for (int n : half) wholeCells += n == 160 * 120 ? 1 : 0;
  EXPECT_EQ(wholeCells, 8);
  // The ends: at 0 the old picture through its own draw, from 1023 on nothing.
  EXPECT_EQ(Frame(G3D::CTrans3DBit3(), oldPicture.get(), 0), oldWhole);
  EXPECT_EQ(Frame(G3D::CTrans3DBit3(), oldPicture.get(), 1023), newWhole);
}

TEST_F(BitTest, RandomBlocksChangeEveryFrame) {
  const std::vector<std::uint32_t> first = Frame(G3D::CTrans3DBit3(), oldPicture.get(), 512);
  const std::vector<std::uint32_t> second = Frame(G3D::CTrans3DBit3(), oldPicture.get(), 512);
  EXPECT_NE(first, second);
  // Whole 4 x 4 blocks, about half of them old.
  int oldBlocks = 0;
  for (int by = 0; by < 120; ++by)
    for (int bx = 0; bx < 160; ++bx) {
      int old = 0;
      for (int y = by * 4; y < by * 4 + 4; ++y)
        for (int x = bx * 4; x < bx * 4 + 4; ++x) old += first[static_cast<std::size_t>(y) * 640 + x] == OldPixel(x, y);
      EXPECT_TRUE(old == 0 || old == 16) << bx << "," << by;
      oldBlocks += old == 16;
    }
  EXPECT_NEAR(oldBlocks, 160 * 120 / 2, 160 * 120 / 10);
}

TEST_F(BitTest, AFailedFrameShowsTheNewPictureAndNothingOutlivesADraw) {
  G3D::CD3DTexture texture;
  ASSERT_TRUE(texture.Create(640, 480, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  const std::uint64_t before = d3dtest::LiveResourceBytes();
  std::vector<std::uint32_t> newWhole(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) newWhole[static_cast<std::size_t>(y) * 640 + x] = NewPixel(x, y);
  for (int p : {1, 300, 1022}) {
    Frame(G3D::CTrans3DBit1(), oldPicture.get(), p);
    Frame(G3D::CTrans3DBit3(), oldPicture.get(), p);
    EXPECT_EQ(d3dtest::LiveResourceBytes(), before) << p;
  }
  // A picture in a format the kernels do not take (an alpha-only picture): false, the new picture alone.
  RecordingPicture alphaOnly(&texture, device);
  alphaOnly.reportedFormat = D3DFMT_A8;
  bool result = true;
  EXPECT_EQ(Frame(G3D::CTrans3DBit2(), &alphaOnly, 300, &result), newWhole);
  EXPECT_FALSE(result);
  // A read-back that fails (the device refuses every new surface): the same.
  d3dtest::SetFormatRefusal([](D3DFORMAT, DWORD) { return true; });
  EXPECT_EQ(Frame(G3D::CTrans3DBit1(), oldPicture.get(), 300, &result), newWhole);
  d3dtest::SetFormatRefusal(nullptr);
  EXPECT_FALSE(result);
  EXPECT_EQ(d3dtest::LiveResourceBytes(), before);
  EXPECT_FALSE(G3D::CTrans3DBit3().DrawOld(nullptr, oldPicture.get(), 300));
  EXPECT_FALSE(G3D::CTrans3DBit3().DrawOld(device, nullptr, 300));
}

}  // namespace

namespace {

// Through the driver the old picture is a pooled render texture (or, on small devices, tiles of the back
// buffer's copy), which the read-back must take as it takes any picture.
TEST_F(BitTest, TheDriversPicturesAreReadBack) {
  struct Factory : G3D::ITrans3DFactory {
    G3D::ITrans3DBase* Create(G3D::Trans3DId) override { return new G3D::CTrans3DBit1(); }
    void Destroy(G3D::ITrans3DBase* transition) override { delete transition; }
  } factory;
  G3D::CTransiter3D driver;
  ASSERT_NE(dynamic_cast<G3D::CTransiter3DInner2*>(driver.GetInner()), nullptr);
  driver.SetFactory(&factory);
  ASSERT_TRUE(driver.Create(G3D::Trans_Bit1));
  for (int p : {1, 1022}) {
    device->ClearTarget(0xFF000000u);
    EXPECT_TRUE(driver.BeginOldScene());
    device->ClearTarget(0xFF000000u);
    oldPicture->Draw(0, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(driver.EndOldScene());
    EXPECT_TRUE(driver.BeginNewScene());
    device->ClearTarget(0xFF000000u);
    newPicture->Draw(0, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(driver.EndNewScene());
    EXPECT_TRUE(driver.Draw(p));
    const std::vector<std::uint32_t> screen = Screen();
    EXPECT_EQ(screen[240 * 640 + 320], p == 1 ? OldPixel(320, 240) : NewPixel(320, 240)) << p;
    EXPECT_EQ(screen[479 * 640 + 639], p == 1 ? OldPixel(639, 479) : NewPixel(639, 479)) << p;
  }
}

}  // namespace

namespace {

// On a device whose textures cannot hold the screen the pictures come in tiles; the dissolve then goes through
// a system-memory surface into tiles of its own, and the frame is the same as on a large device.
class SmallTextureBitTest : public TransitionFixture {};

TEST_F(SmallTextureBitTest, TiledPicturesDissolveAsWholeOnes) {
  ASSERT_NE(MakeDeviceWithLimit(256), nullptr);
  ASSERT_TRUE(device->BeginScene());
  auto oldPicture = Picture(OldPixel), newPicture = Picture(NewPixel);
  ASSERT_GT(oldPicture->GetTileCount().cx, 1);
  std::vector<std::uint32_t> oldWhole(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) oldWhole[static_cast<std::size_t>(y) * 640 + x] = OldPixel(x, y);
  const std::uint64_t before = d3dtest::LiveResourceBytes();
  for (int p : {1, 512}) {
    device->ClearTarget(0xFF000000u);
    newPicture->Draw(0, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(G3D::CTrans3DBit1().DrawOld(device, oldPicture.get(), p)) << p;
    const std::vector<std::uint32_t> screen = Screen();
    if (p == 1) {
      EXPECT_EQ(screen, oldWhole);
    } else {
      // Halfway: 8 of the 16 cells of every 4 x 4 block still old, in every tile (the last one too).
      std::vector<int> cells(16, 0);
      int lastTile = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          const bool old = screen[static_cast<std::size_t>(y) * 640 + x] == OldPixel(x, y);
          cells[(y % 4) * 4 + x % 4] += old;
          lastTile += old && x >= 512 && y >= 256;
        }
      int wholeCells = 0;
      for (int n : cells) {
        EXPECT_TRUE(n == 0 || n == 160 * 120) << n;
        wholeCells += n == 160 * 120;
      }
      EXPECT_EQ(wholeCells, 8);
      EXPECT_EQ(lastTile, 128 * 224 / 2);
    }
    EXPECT_EQ(d3dtest::LiveResourceBytes(), before) << p;
  }
  device->EndScene();
}

}  // namespace

#include "graphics3d/device/device_caps.h"
#include "transitions/dissolve/dissolve_random.h"
#include "transitions/trans3d/trans3d_distortion.h"

namespace {

// The software frames keep their read-back surface and texture from frame to frame: every frame equals a fresh
// transition's, across progress that uncovers what an earlier frame drew, pictures of another size or format,
// and a device reset, which releases them; they go with the transition.
class KeptDissolveBuffersTest : public SceneFixture {
 protected:
  // A picture of w x h holding OldPixel: a managed A8R8G8B8 texture, or an X8R8G8B8 render texture as the
  // driver's captures are.
  std::unique_ptr<G3D::CTextureSingle> MakePicture(int w, int h, bool renderTexture) {
    G2D::CDIB dib;
    EXPECT_TRUE(dib.Create(w, h, false, false, D3DFMT_A8R8G8B8, false));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) dib.SetPixel(x, y, OldPixel(x, y) ^ static_cast<std::uint32_t>(w));
    auto picture = std::make_unique<G3D::CTextureSingle>();
    picture->SetManaged(false);
    EXPECT_TRUE(renderTexture ? picture->Create(w, h, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, true)
                              : picture->Create(w, h, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    EXPECT_TRUE(picture->CopyFromSurface(&dib, 0, 0, 0, 0, w, h));
    return picture;
  }
  // One frame over the new picture; the smear's generator seeded first, so two transitions draw alike.
  std::vector<std::uint32_t> Frame(G3D::ITrans3DBase& transition, G3D::ITexture* picture, int progress) {
    const int format = static_cast<int>(picture->GetFormat());
    G2D::GetDissolveRandom(G2D::DissolveRandomEffect::kRowSmear, format, format)->SetSeed(7);
    device->ClearTarget(0xFF000000u);
    newPicture->Draw(0, 0, 0xFFFFFFFFu);
    if (transition.GetDrawType() == G3D::Trans3DDraw_Old)
      EXPECT_TRUE(transition.DrawOld(device, picture, progress));
    else
      EXPECT_TRUE(transition.DrawOldNew(device, picture, picture, progress));
    return Screen();
  }
  std::unique_ptr<G3D::CTextureMulti> newPicture;
};

TEST_F(KeptDissolveBuffersTest, EveryFrameEqualsAFreshTransitionsAcrossSizesFormatsAndAReset) {
  newPicture = Picture(NewPixel);
  device->GetDeviceCaps()->caps.PixelShaderVersion = D3DPS_VERSION(1, 3);  // the distortion's software smear
  const auto large = MakePicture(640, 480, false), small = MakePicture(300, 200, false);
  const auto target = MakePicture(640, 480, true), smallTarget = MakePicture(320, 240, true);
  struct Step {
    G3D::ITexture* picture;
    int progress;
    bool resetFirst;
  };
  const Step steps[] = {
      {large.get(), 1, false},       {large.get(), 1022, false},     {large.get(), 300, false},
      {small.get(), 1, false},       {large.get(), 700, false},      {target.get(), 200, false},
      {smallTarget.get(), 1, false}, {target.get(), 400, true},      {target.get(), 1, false},
  };
  using Make = std::unique_ptr<G3D::ITrans3DBase> (*)();
  const Make makes[] = {[]() -> std::unique_ptr<G3D::ITrans3DBase> { return std::make_unique<G3D::CTrans3DBit1>(); },
                        []() -> std::unique_ptr<G3D::ITrans3DBase> {
                          return std::make_unique<G3D::CTrans3DZyamiZyami1>();
                        }};
  const std::uint64_t before = d3dtest::LiveResourceBytes();
  for (Make make : makes) {
    std::unique_ptr<G3D::ITrans3DBase> kept = make();
    std::uint64_t keptBytes = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      const Step& s = steps[i];
      SCOPED_TRACE(i);
      if (s.resetFirst) {
        ASSERT_TRUE(device->EndScene());
        d3dtest::SetStrictReset(true);
        const bool reset = device->Restore();
        d3dtest::SetStrictReset(false);
        ASSERT_TRUE(reset);
        EXPECT_EQ(d3dtest::LiveResourceBytes(), before);  // the buffers went before the reset
        ASSERT_TRUE(device->BeginScene());
      }
      const std::vector<std::uint32_t> reference = Frame(*make(), s.picture, s.progress);
      EXPECT_EQ(Frame(*kept, s.picture, s.progress), reference);
      // Kept while the picture stays the same.
      const std::uint64_t now = d3dtest::LiveResourceBytes();
      EXPECT_GT(now, before);
      if (i > 0 && steps[i - 1].picture == s.picture && !s.resetFirst) {
        EXPECT_EQ(now, keptBytes);
      }
      keptBytes = now;
    }
    kept.reset();
    EXPECT_EQ(d3dtest::LiveResourceBytes(), before);
  }
}

}  // namespace
