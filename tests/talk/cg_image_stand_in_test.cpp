// The talk's stand-in picture manager: staged and committed layers, queries, run states, the call record and
// the plain drawing of colour and picture layers.
#include "../gamebase/gamebase_device.h"
#include "gamebase/texture/texture_pool.h"
#include "cg_image_stand_in.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/debug_capture.h"

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
using LayerRun = GL::ITalkCgImageManager::LayerRun;

// The size and layer queries already answer for a layer that is only staged, while FindLayer reads
// the committed set and stays null until BeginTransition.
TEST(CgImageStandIn, DeletionsWaitForTheCommitUnlessImmediate) {
  GL::CTalkCgImageStandIn cg(nullptr, nullptr);
  cg.CreateCgColor(1, false, 0xFFFF0000u, 10, 20);
  cg.CreateCgColor(2, false, 0xFF00FF00u, 30, 40);
  EXPECT_EQ(cg.FindLayer(1), nullptr) << "not committed yet";
  int w = 0, h = 0;
  cg.GetSize(2, &w, &h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 40);
  EXPECT_NE(cg.GetLayer(1), nullptr);
  EXPECT_EQ(cg.GetLayer(3), nullptr);
  cg.BeginTransition(0, 0);
  ASSERT_NE(cg.FindLayer(1), nullptr);

  // After these two deletions layer 1 is gone from the staged set but still committed, while layer
  // 2 has left both sets without waiting for a transition.
  cg.DeleteLayer(1, false);
  cg.DeleteLayer(2, true);
  EXPECT_NE(cg.FindLayer(1), nullptr) << "a plain deletion goes with the next commit";
  EXPECT_EQ(cg.FindLayer(2), nullptr);
  // The commit replaces the drawn set with the staged one, which no longer holds layer 1. Its 10
  // frames need no waiting, since the transition ends at once.
  cg.BeginTransition(3, 10);
  EXPECT_EQ(cg.FindLayer(1), nullptr);
  EXPECT_EQ(cg.GetTransitionCount(), 2);
  EXPECT_EQ(cg.CallsOf("BeginTransition"), (std::vector<std::string>{"BeginTransition 0,0", "BeginTransition 3,10"}));
  // A colour is recorded as an unsigned decimal, so 0xFFFF0000 reads 4294901760, and a bool is
  // recorded as a word.
  EXPECT_EQ(cg.GetCalls().front(), "CreateCgColor 1,false,4294901760,10,20");
}

// No BeginTransition is called here: a watched layer counts as running from its creation, before
// any commit.
TEST(CgImageStandIn, RunStatesOfTheWatchedLayers) {
  GL::CTalkCgImageStandIn cg(nullptr, nullptr);
  EXPECT_EQ(cg.GetZangekiRun(), LayerRun::kNone);
  cg.CreateCgZangeki(1, 2, 3);
  cg.CreateCgMovie(104, false, "m.mpg", 0);
  cg.CreateCgDivideSliderX(800, false, "s.bmp", 1, 2, 3, 4, 5, 6);
  cg.CreateCgImage(801, false, "p.bmp");
  struct Case {
    LayerRun (*query)(GL::CTalkCgImageStandIn&);
    int layer;
  };
  // The three queries differ in their arguments, so captureless lambdas, which convert to plain
  // function pointers, give them one signature.
  const Case cases[] = {
      {[](GL::CTalkCgImageStandIn& c) { return c.GetZangekiRun(); }, 100001},
      {[](GL::CTalkCgImageStandIn& c) { return c.GetMovieRun(104); }, 104},
      {[](GL::CTalkCgImageStandIn& c) { return c.GetSliderRun(800); }, 800},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.query(cg), LayerRun::kRunning) << c.layer;
    cg.SetLayerFinished(c.layer, true);
    EXPECT_EQ(c.query(cg), LayerRun::kFinished) << c.layer;
    // A missing layer answers kNone even though it was marked finished just before.
    cg.DeleteLayer(c.layer, true);
    EXPECT_EQ(c.query(cg), LayerRun::kNone) << c.layer;
  }
  // 801 is a divide slider's id, but the layer there was made as a picture: the kind must match as
  // well as the id.
  EXPECT_EQ(cg.GetSliderRun(801), LayerRun::kNone) << "a picture layer is no slider";
  EXPECT_EQ(cg.GetMovieRun(801), LayerRun::kNone);
}

TEST(CgImageStandIn, DataRoundTripKeepsLayersAndEffects) {
  GL::CTalkCgImageStandIn cg(nullptr, nullptr);
  cg.CreateCgImage(102, true, "ev\\e01.bmp");
  cg.CreateCgColor(5, false, 0xFF123456u, 7, 8);
  cg.BeginTransition(0, 0);
  // The setters run after the commit and change both sets, so the position and the shown flag
  // reach the data without another transition.
  cg.SetPos(5, 11.5f, -3.0f);
  cg.Show(5);
  cg.BeginShakePower(2, 9);
  EXPECT_EQ(cg.GetCgName(), "ev\\e01.bmp");
  GL::TalkCgImageManagerData data;
  cg.GetData(&data);
  ASSERT_EQ(data.m_Layers.size(), 2u);

  GL::CTalkCgImageStandIn other(nullptr, nullptr);
  other.SetData(data);
  // SetData fills the committed set directly, so the layer is found without a BeginTransition.
  const GL::GraphicsData* layer = other.FindLayer(5);
  ASSERT_NE(layer, nullptr);
  // Positions are kept as integers: 11.5 comes back as 11.
  EXPECT_EQ(layer->pos, (GL::IntPair{11, -3}));
  EXPECT_TRUE(layer->shown);
  EXPECT_EQ(layer->color, 0xFF123456u);
  EXPECT_EQ(other.GetCgName(), "ev\\e01.bmp");
  // The shake state has no getter of its own, so it is read back through a second GetData.
  GL::TalkCgImageManagerData again;
  other.GetData(&again);
  EXPECT_TRUE(again.m_Shaking);
  EXPECT_EQ(again.m_ShakeParam[0], 9);
  EXPECT_EQ(other.CallsOf("SetData").size(), 1u);
  EXPECT_TRUE(other.CallsOf("Clear").empty()) << "SetData's own clear is not a call";
}

// Only the drawing tests need a device and a texture pool; the tests above pass null for both
// pointers.
class CgImageStandInDraw : public orvane_test::gamebase::DeviceBench {};

TEST_F(CgImageStandInDraw, ShownCommittedLayersDrawInIdOrder) {
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  GL::CTalkCgImageStandIn cg(nullptr, &pool);
  const std::string blue = WriteBmp("blue.bmp", 50, 50, [](int, int) { return 0x0000FFu; });
  // The ids are created out of order, 20 before 10, so the pixels below show that the id decides
  // what lies on top, not the order of creation.
  cg.CreateCgColor(-5, false, 0xFF00FF00u, kWidth, kHeight);
  cg.CreateCgImage(20, false, blue);
  cg.CreateCgColor(10, false, 0xFFFF0000u, 100, 100);
  cg.CreateCgColor(30, false, 0xFFFFFFFFu, 20, 20);  // committed, never shown
  // Show and SetPos come before the commit here: they change the staged descriptions, which
  // BeginTransition then carries over.
  for (int layer : {-5, 10, 20}) cg.Show(layer);
  cg.SetPos(20, 40.0f, 40.0f);
  cg.BeginTransition(0, 0);
  // This layer is shown and would cover the whole screen in yellow, so any early drawing of staged
  // layers would spoil every pixel checked below.
  cg.CreateCgColor(40, false, 0xFFFFFF00u, kWidth, kHeight);  // staged only
  cg.Show(40);
  int w = 0, h = 0;
  cg.GetSize(20, &w, &h);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 50);

  const std::vector<std::uint32_t> screen = Drawn([&] { cg.Draw(); });
  // Layer 30 would turn this pixel white if being committed were enough to be drawn.
  EXPECT_EQ(At(screen, 10, 10), 0xFF0000u);
  EXPECT_EQ(At(screen, 60, 60), 0x0000FFu) << "layer 20 over layer 10";
  // The picture is 50 wide and starts at 40, so 89 is its last pixel; the right and bottom edges
  // of the extent below are exclusive, hence 90.
  EXPECT_EQ(At(screen, 89, 89), 0x0000FFu);
  EXPECT_EQ(At(screen, 95, 20), 0xFF0000u);
  EXPECT_EQ(At(screen, 200, 200), 0x00FF00u);
  EXPECT_EQ(Extent(screen, 0x0000FF), (RECT{40, 40, 90, 90}));
}

TEST_F(CgImageStandInDraw, APictureThatFailedIsTriedAgainOnlyAfterADeviceReset) {
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  GL::CTalkCgImageStandIn cg(nullptr, &pool);
  orvane_test::DebugCapture log;
  const std::string blue = WriteBmp("late.bmp", 50, 50, [](int, int) { return 0x0000FFu; });
  // The file is moved away so that the first load fails, yet a valid picture can return later
  // under the same name.
  ASSERT_EQ(std::rename(blue.c_str(), (blue + ".away").c_str()), 0);
  cg.CreateCgImage(20, false, blue);
  cg.Show(20);
  cg.BeginTransition(0, 0);
  ASSERT_EQ(std::rename((blue + ".away").c_str(), blue.c_str()), 0);  // the file appears, but a failed picture is not read again every frame
  EXPECT_EQ(At(Drawn([&] { cg.Draw(); }), 10, 10), 0u);
  EXPECT_EQ(At(Drawn([&] { cg.Draw(); }), 10, 10), 0u);
  // One line after two draws shows that the second draw did not try the load again.
  EXPECT_EQ(log.Lines().size(), 1u);
  cg.OnResetDevice();  // a picture that failed while the device was lost loads after the reset
  EXPECT_EQ(At(Drawn([&] { cg.Draw(); }), 10, 10), 0x0000FFu);
  EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
}  // namespace orvane_test::talk
