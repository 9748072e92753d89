// The transition driver: both inner drivers give the same frames, the choice between them, the capture
// brackets without a transition, re-creation, failures that leave nothing behind, and a device reset between
// frames.
#include "trans3d_test_util.h"

#include "base/math/sin_table.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/device/device_caps.h"
#include "transitions/driver/transiter3d.h"
#include "transitions/trans3d/trans3d_factory.h"

#include <cmath>
#include <map>
#include <utility>

namespace {

using namespace orvane_test::trans;
namespace d3dtest = platform::d3d8::testing;
using G3D::CTransiter3D;
using G3D::CTransiter3DInner1;
using G3D::CTransiter3DInner2;

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kIterWhite = 0xFFFFFFFFu;

// What the five driver calls and the draw returned in one frame.
struct FrameResults {
  bool beginOld, endOld, beginNew, endNew, draw;
};

struct Seams {
  std::vector<float> x, y;  // texture coordinates where one tile ends and the next begins
};

using Frames = std::map<std::pair<int, int>, std::vector<std::uint32_t>>;

class DriverTest : public TransitionFixture {
 protected:
  void MakePictures() {
    oldPicture = Picture(OldPixel);
    newPicture = Picture(NewPixel);
  }
  void DropPictures() {
    oldPicture.reset();
    newPicture.reset();
  }

  // One frame as the owner draws it: the old set, the new set, the transition; the back buffer afterwards.
  std::vector<std::uint32_t> Frame(G3D::ITransiter3D& driver, int progress, FrameResults* results = nullptr) {
    FrameResults r{};
    EXPECT_TRUE(device->BeginScene());
    device->ClearTarget(kBlack);
    r.beginOld = driver.BeginOldScene();
    device->ClearTarget(kBlack);
    oldPicture->Draw(0.0f, 0.0f, kIterWhite);
    r.endOld = driver.EndOldScene();
    r.beginNew = driver.BeginNewScene();
    device->ClearTarget(kBlack);
    newPicture->Draw(0.0f, 0.0f, kIterWhite);
    r.endNew = driver.EndNewScene();
    r.draw = driver.Draw(progress);
    EXPECT_TRUE(device->EndScene());
    if (results) *results = r;
    return Screen();
  }

  // The pictures drawn straight into the back buffer, without a driver.
  std::vector<std::uint32_t> Plain(G3D::ITexture* picture) {
    EXPECT_TRUE(device->BeginScene());
    device->ClearTarget(kBlack);
    picture->Draw(0.0f, 0.0f, kIterWhite);
    EXPECT_TRUE(device->EndScene());
    return Screen();
  }

  int LivePoolResources() { return d3dtest::LiveDefaultPoolResources(device->GetD3DDevice()); }

  // The frames of the ids at the progress values through the driver a texture limit chooses (the tiles of the
  // old picture in *seams when it copies); none when the device cannot be made.
  Frames DriverFrames(G3D::ITrans3DFactory* factory, DWORD limit, bool renderTextures,
                      const std::vector<G3D::Trans3DId>& ids, const std::vector<int>& progresses, Seams* seams);

  std::unique_ptr<G3D::CTextureMulti> oldPicture, newPicture;
  TestFactory factory;
};

// ---- both drivers give the same frames ----

Seams TileSeams(G3D::ITexture* texture) {
  Seams seams;
  const SIZE tiles = texture->GetTileCount();
  float at = 0.0f;
  for (int c = 0; c + 1 < tiles.cx; ++c) seams.x.push_back(at += static_cast<float>(texture->GetTileSize(c, 0).cx));
  at = 0.0f;
  for (int r = 0; r + 1 < tiles.cy; ++r) seams.y.push_back(at += static_cast<float>(texture->GetTileSize(0, r).cy));
  return seams;
}

// Pixels where the frames differ, except within a pixel of where a seam lands on the screen when the picture is
// scaled by one of the scales about the centre, and (for linear filtering) except by one step of a channel:
// each tile of a scaled picture is its own quad, whose interpolated texture coordinates may differ in the last
// bit from those of one big quad, which moves a rounded filter weight by one.
int DifferencesOffSeams(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int w, int h,
                        const Seams& seams, const std::vector<float>& scales, bool linear) {
  auto nearlyEqual = [](std::uint32_t p, std::uint32_t q) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
      if (d < -1 || d > 1) return false;
    }
    return true;
  };
  auto nearSeam = [&](int pixel, const std::vector<float>& at, float centre) {
    for (float s : scales)
      for (float seam : at)
        if (std::fabs(static_cast<float>(pixel) + 0.5f - (centre + (seam - centre) * s)) <= 1.5f) return true;
    return false;
  };
  int differences = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      if (a[i] == b[i] || (linear && nearlyEqual(a[i], b[i]))) continue;
      if (nearSeam(x, seams.x, w / 2.0f) || nearSeam(y, seams.y, h / 2.0f)) continue;
      ++differences;
    }
  return differences;
}

Frames DriverTest::DriverFrames(G3D::ITrans3DFactory* factory, DWORD limit, bool renderTextures,
                                const std::vector<G3D::Trans3DId>& ids, const std::vector<int>& progresses,
                                Seams* seams) {
  Frames frames;
  if (!MakeDeviceWithLimit(limit)) return frames;
  MakePictures();
  CTransiter3D driver;
  EXPECT_EQ(dynamic_cast<CTransiter3DInner2*>(driver.GetInner()) != nullptr, renderTextures);
  driver.SetFactory(factory);
  for (G3D::Trans3DId id : ids) {
    EXPECT_TRUE(driver.Create(id)) << id;
    if (auto* inner1 = dynamic_cast<CTransiter3DInner1*>(driver.GetInner()); inner1 && seams)
      *seams = TileSeams(inner1->GetOldTexture());
    for (int p : progresses) {
      FrameResults r{};
      frames[{id, p}] = Frame(driver, p, &r);
      EXPECT_TRUE(r.beginOld && r.endOld && r.beginNew && r.endNew && r.draw) << id << " p " << p;
    }
  }
  driver.Release();
  DropPictures();
  G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  d3dtest::SetCapsOverride(nullptr);
  return frames;
}

TEST_F(DriverTest, BothDriversDrawTheSameFramesForEveryDrawType) {
  const std::vector<G3D::Trans3DId> ids = {G3D::Trans_None, G3D::Trans_Fade, G3D::Trans_Zoom1, G3D::Trans_Zoom3};
  const std::vector<int> progresses = {0, 512, 1023};
  Seams seams;
  auto run = [&](DWORD limit, bool renderTextures) {
    return DriverFrames(&factory, limit, renderTextures, ids, progresses, &seams);
  };
  const Frames copied = run(512, false);
  const Frames rendered = run(2048, true);
  ASSERT_EQ(copied.size(), 12u);
  ASSERT_EQ(rendered.size(), 12u);
  ASSERT_FALSE(seams.x.empty());
  ASSERT_FALSE(seams.y.empty());
  EXPECT_EQ(factory.Live(), 0);

  // The pictures at the ends, for the frames that must show one of them whole.
  const float zoom1 = VaduZiriZOV4er::Base::Math::CSinTable::Sin(64);
  const float zoom3Old = 1.0f + 0.5f * zoom1, zoom3New = 1.5f - 0.5f * VaduZiriZOV4er::Base::Math::CSinTable::Sin(64 + 128);
  for (G3D::Trans3DId id : ids)
    for (int p : progresses) {
      const auto& a = copied.at({id, p});
      const auto& b = rendered.at({id, p});
      ASSERT_EQ(a.size(), b.size());
      std::vector<float> scales;  // the scaled draws of this frame
      if (p == 512 && id == G3D::Trans_Zoom1) scales = {zoom1};
      if (p == 512 && id == G3D::Trans_Zoom3) scales = {zoom3Old, zoom3New};
      const bool linear = id == G3D::Trans_Zoom3 && p == 512;
      EXPECT_EQ(DifferencesOffSeams(a, b, 640, 480, seams, scales, linear), 0) << "id " << id << " p " << p;
    }
  // The frames show what the transitions draw: the new set, the old set, or a mix.
  const std::size_t centre = 240 * 640 + 320;
  EXPECT_EQ(copied.at({G3D::Trans_None, 512})[centre], NewPixel(320, 240));
  EXPECT_EQ(copied.at({G3D::Trans_Fade, 0})[centre], OldPixel(320, 240));
  EXPECT_EQ(copied.at({G3D::Trans_Fade, 1023})[centre], NewPixel(320, 240));
  EXPECT_EQ(copied.at({G3D::Trans_Zoom1, 0})[centre], OldPixel(320, 240));
  EXPECT_EQ(copied.at({G3D::Trans_Zoom1, 512})[0], OldPixel(0, 0));
  EXPECT_EQ(copied.at({G3D::Trans_Zoom1, 1023})[0], NewPixel(0, 0));
  EXPECT_EQ(copied.at({G3D::Trans_Zoom3, 0})[0], OldPixel(0, 0));
  EXPECT_EQ(copied.at({G3D::Trans_Zoom3, 1023})[0], NewPixel(0, 0));
  const std::uint32_t faded = copied.at({G3D::Trans_Fade, 512})[centre];
  EXPECT_NE(faded, OldPixel(320, 240));
  EXPECT_NE(faded, NewPixel(320, 240));
}

// The triangle breaks' last row of cells (480 = 7 x 64 + 32 rows) reaches past the picture: on both drivers the
// part past it repeats the picture's last row (the tiles clamp at their edge, the render texture has the edge
// repeated past the picture), never the render texture's unused texels.
TEST_F(DriverTest, TriangleBreaksDrawTheSameEdgeCellsOnBothDrivers) {
  G3D::CTrans3DFactory transitions;
  const std::vector<G3D::Trans3DId> ids = {G3D::Trans_TriangleBreak3, G3D::Trans_TriangleBreak4};
  const std::vector<int> progresses = {200, 600};
  const Frames copied = DriverFrames(&transitions, 512, false, ids, progresses, nullptr);
  const Frames rendered = DriverFrames(&transitions, 2048, true, ids, progresses, nullptr);
  ASSERT_EQ(copied.size(), 4u);
  ASSERT_EQ(rendered.size(), 4u);
  // A turned triangle samples through its tile's scale in one and the whole texture's in the other, so now and
  // then a pixel near a texel boundary rounds to the neighbouring texel; an edge read past the picture would
  // differ in thousands.
  for (const auto& [key, frame] : copied)
    EXPECT_LE(DifferencesOffSeams(frame, rendered.at(key), 640, 480, Seams{}, {}, false), 8)
        << "id " << key.first << " p " << key.second;
}

// ---- the choice of inner driver ----

TEST_F(DriverTest, ChoosesRenderTexturesOnlyWhenTexturesReachAScreen) {
  struct Case {
    DWORD width, height;
    bool renderTextures;
  };
  const Case cases[] = {{512, 2048, false}, {2048, 512, false}, {1023, 4096, false},
                        {1024, 1024, true}, {4096, 4096, true}};
  for (const Case& c : cases) {
    G3D::CD3DDeviceCaps caps(nullptr);
    caps.caps.MaxTextureWidth = c.width;
    caps.caps.MaxTextureHeight = c.height;
    EXPECT_EQ(CTransiter3D::UseRenderTextures(&caps), c.renderTextures) << c.width << " x " << c.height;
  }
  // A window without a device, and a thread without a window: the copying driver, which works at any size.
  EXPECT_FALSE(CTransiter3D::UseRenderTextures(nullptr));
  CTransiter3D withoutDevice;
  EXPECT_NE(dynamic_cast<CTransiter3DInner1*>(withoutDevice.GetInner()), nullptr);
  withoutDevice.SetFactory(&factory);
  EXPECT_FALSE(withoutDevice.Create(G3D::Trans_Fade));
  EXPECT_TRUE(withoutDevice.Create(G3D::Trans_None));
  EXPECT_TRUE(withoutDevice.Draw(512));  // None draws nothing and needs no device

  ASSERT_NE(MakeDeviceWithLimit(512), nullptr);
  CTransiter3D small;
  EXPECT_NE(dynamic_cast<CTransiter3DInner1*>(small.GetInner()), nullptr);
}

// ---- the brackets and draws without textures ----

class DriverEdgeTest : public DriverTest, public ::testing::WithParamInterface<DWORD> {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_NE(MakeDeviceWithLimit(GetParam()), nullptr);
    MakePictures();
    driver = std::make_unique<CTransiter3D>();
    driver->SetFactory(&factory);
  }
  void TearDown() override {
    driver.reset();
    DropPictures();
    DriverTest::TearDown();
  }
  std::unique_ptr<CTransiter3D> driver;
};

TEST_P(DriverEdgeTest, TypeZeroTransitionsMakeNoTextureAndDrawOverTheNewPicture) {
  const int before = LivePoolResources();
  const std::vector<std::uint32_t> newOnly = Plain(newPicture.get());
  for (G3D::Trans3DId id : {G3D::Trans_None, G3D::Trans_Flush, G3D::Trans_FlushFade}) {
    ASSERT_TRUE(driver->Create(id));
    EXPECT_EQ(LivePoolResources(), before) << id;
    FrameResults r{};
    const std::vector<std::uint32_t> frame = Frame(*driver, id == G3D::Trans_FlushFade ? 0 : 512, &r);
    EXPECT_TRUE(r.beginOld && r.endOld && r.beginNew && r.endNew && r.draw) << id;
    if (id == G3D::Trans_Flush)
      EXPECT_EQ(frame, std::vector<std::uint32_t>(frame.size(), kIterWhite));
    else
      EXPECT_EQ(frame, newOnly) << id;  // the flush fade at progress 0 is transparent
  }
}

TEST_P(DriverEdgeTest, WithoutATransitionNothingIsDrawn) {
  // Before any Create: Draw is true and leaves the target alone; the brackets answer as documented.
  EXPECT_TRUE(device->BeginScene());
  device->ClearTarget(0xFF123456u);
  EXPECT_TRUE(driver->Draw(512));
  EXPECT_EQ(driver->BeginOldScene(), false);
  EXPECT_EQ(driver->EndOldScene(), false);
  EXPECT_EQ(driver->BeginNewScene(), true);
  EXPECT_EQ(driver->EndNewScene(), true);
  EXPECT_TRUE(device->EndScene());
  EXPECT_EQ(Screen(), std::vector<std::uint32_t>(640 * 480, 0xFF123456u));
  // A factory that has nothing for the id: no transition.
  EXPECT_FALSE(driver->Create(static_cast<G3D::Trans3DId>(40)));
  EXPECT_FALSE(driver->IsCreated());
  CTransiter3D unset;
  EXPECT_FALSE(unset.Create(G3D::Trans_None));
}

TEST_P(DriverEdgeTest, ASecondCreateGivesTheFirstTransitionAndItsTexturesBack) {
  const int before = LivePoolResources();
  ASSERT_TRUE(driver->Create(G3D::Trans_Zoom3));
  const int withTextures = LivePoolResources();
  EXPECT_GT(withTextures, before);
  ASSERT_TRUE(driver->Create(G3D::Trans_Zoom3));
  EXPECT_EQ(LivePoolResources(), withTextures);
  EXPECT_EQ(factory.Live(), 1);
  EXPECT_EQ(factory.destroyed, 1);
  if (auto* inner2 = dynamic_cast<CTransiter3DInner2*>(driver->GetInner())) {
    G3D::CD3DTexturePool* pool = device->GetTexturePool();
    EXPECT_EQ(pool->GetReferences(inner2->GetOldTexture()), 1);
    EXPECT_EQ(pool->GetReferences(inner2->GetNewTexture()), 1);
    EXPECT_EQ(pool->GetEntryCount(), 2u);
  }
  ASSERT_TRUE(driver->Create(G3D::Trans_None));
  EXPECT_EQ(factory.Live(), 1);
  if (dynamic_cast<CTransiter3DInner1*>(driver->GetInner())) {
    EXPECT_EQ(LivePoolResources(), before);
  }
  driver->Release();
  EXPECT_EQ(factory.Live(), 0);
  EXPECT_FALSE(driver->IsCreated());
}

TEST_P(DriverEdgeTest, ATextureThatCannotBeMadeLeavesNothingAllocated) {
  const bool renderTextures = dynamic_cast<CTransiter3DInner2*>(driver->GetInner()) != nullptr;
  const int before = LivePoolResources();
  std::vector<G3D::CD3DTexture*> held;
  if (renderTextures) {
    // Fill the pool so that exactly one more screen-sized texture fits: the old texture is made, the new one
    // is refused, and the old one must go back.
    G3D::CD3DTexturePool* pool = device->GetTexturePool();
    while (G3D::CD3DTexture* t = device->CreatePoolTexture(D3DFMT_A8R8G8B8, false, 640, 480)) held.push_back(t);
    ASSERT_FALSE(held.empty());
    device->ReleasePoolTexture(held.back());
    held.pop_back();
    log.Clear();
    EXPECT_FALSE(driver->Create(G3D::Trans_Zoom3));
    EXPECT_TRUE(log.Contains("CTransiter3DInner2::Create() レンダリングテクスチャ作成失敗"));
    for (G3D::CD3DTexture* t : held) EXPECT_EQ(pool->GetReferences(t), 1);
    // The pool is full again, so the texture the driver made can only be had back if the driver returned it.
    G3D::CD3DTexture* returned = device->CreatePoolTexture(G2D::Fmt::Display, true, 640, 480);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(pool->GetReferences(returned), 1);
    device->ReleasePoolTexture(returned);
  } else {
    d3dtest::SetFormatRefusal([](D3DFORMAT, DWORD) { return true; });
    log.Clear();
    EXPECT_FALSE(driver->Create(G3D::Trans_Zoom3));
    d3dtest::SetFormatRefusal(nullptr);
    EXPECT_TRUE(log.Contains("CTransiter3DInner1::Create() レンダリングテクスチャ作成失敗"));
    EXPECT_EQ(LivePoolResources(), before);
  }
  EXPECT_FALSE(driver->IsCreated());
  EXPECT_EQ(factory.Live(), 0);
  // The brackets and the draw are harmless afterwards.
  EXPECT_TRUE(driver->Draw(512));
  for (G3D::CD3DTexture* t : held) device->ReleasePoolTexture(t);
  // And the next transition is made normally.
  EXPECT_TRUE(driver->Create(G3D::Trans_Fade));
}

TEST_P(DriverEdgeTest, AStrictResetBetweenFramesKeepsTheTransition) {
  for (G3D::Trans3DId id : {G3D::Trans_Fade, G3D::Trans_Zoom1, G3D::Trans_Zoom3}) {
    ASSERT_TRUE(driver->Create(id));
    const std::vector<std::uint32_t> before = Frame(*driver, 300);
    d3dtest::SetStrictReset(true);
    const bool reset = device->Restore();
    d3dtest::SetStrictReset(false);
    ASSERT_TRUE(reset) << id;
    ASSERT_TRUE(driver->IsCreated()) << id;
    auto* inner = dynamic_cast<G3D::CTransiter3DInnerBase*>(driver->GetInner());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetId(), id);
    FrameResults r{};
    EXPECT_EQ(Frame(*driver, 300, &r), before) << id;
    EXPECT_TRUE(r.beginOld && r.endOld && r.beginNew && r.endNew && r.draw) << id;
  }
  EXPECT_EQ(factory.Live(), 1);
}

INSTANTIATE_TEST_SUITE_P(CopyingAndRendering, DriverEdgeTest, ::testing::Values(DWORD{512}, DWORD{2048}),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                           return info.param == 512 ? std::string("Inner1") : std::string("Inner2");
                         });

}  // namespace
