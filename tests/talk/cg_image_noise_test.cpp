// The noise and scrolling layers on the software device: the noise window's refresh period and its pixels at
// each screen class, the scroll offset's wrapping, the four copies covering the screen without a seam, the
// vertical layer's fixed size, the transparent bright after creation, suspend and resume, and the creators'
// failures through the manager.
#include "base/math/random.h"
#include "cg_image_layer_fixture.h"
#include "support/debug_capture.h"
#include "talk/image/cg_image_noise.h"
#include "talk/image/cg_image_scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
using Window = std::pair<int, int>;

// A picture whose every pixel tells its place: red = x / 8, green = y / 4, blue 0x80.
std::uint32_t Place(int x, int y) {
  // Blue stays at 0x80, so even the pixel at (0, 0) differs from black. The colour changes only
  // every 8 columns and 4 rows: (37, 20) gives 0x040580, and so does (39, 23).
  return static_cast<std::uint32_t>((x / 8) & 0xFF) << 16 | static_cast<std::uint32_t>((y / 4) & 0xFF) << 8 | 0x80u;
}

class CgImageNoise : public CgLayerBench {};

TEST_F(CgImageNoise, TheWindowChangesEveryPeriodAndGetSizeKeepsTheCreatorsValues) {
  const std::string exFile = Picture("sys/noise_ex.bmp", 200, 120, Place);
  // The plain noise takes no file name in Create and reads this fixed one, so the picture must be
  // there before its case runs. It has the same 200 x 120 as the other, which lets both cases
  // share the numbers below.
  Picture("sys/noise2_small.bmp", 200, 120, Place);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<GL::CTalkCgImageNoiseLayer>()> make;
    int kind;
    int period;
  };
  const std::vector<Case> cases = {
      {"plain noise", [&] {
         auto n = std::make_unique<GL::CTalkCgImageNoise>(&pool);
         EXPECT_TRUE(n->Create(1280, 720));
         return std::unique_ptr<GL::CTalkCgImageNoiseLayer>(std::move(n));
       }, GL::CG_TASK_NOISE, 4},
      {"noise of a file", [&] {
         auto n = std::make_unique<GL::CTalkCgImageNoiseEx>(&pool);
         EXPECT_TRUE(n->Create(exFile, 1280, 720));
         return std::unique_ptr<GL::CTalkCgImageNoiseLayer>(std::move(n));
       }, GL::CG_TASK_NOISE_EX, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto noise = c.make();
    noise->config = &config;
    EXPECT_EQ(noise->GetKind(), c.kind);
    int w = 0, h = 0;
    noise->GetSize(&w, &h);
    EXPECT_EQ(Window(w, h), Window(1280, 720)) << "the creator's values, not the picture's 200 x 120";
    noise->GetRandomGenerator().SetSeed(11);
    // A second generator with the same seed predicts each window. This holds only while the layer
    // takes exactly two numbers per refresh, x before y; a further draw would put the two out of
    // step.
    VaduZiriZOV4er::Base::Math::CRandom replica;
    replica.SetSeed(11);
    Window expected{0, 0};
    for (int update = 1; update <= 12; ++update) {
      noise->Update();
      // Updates count from 1, so period 4 moves the window at 4, 8 and 12 and period 2 at each
      // even update. Between those the old place must stay, and before the first refresh it is (0,
      // 0).
      if (update % c.period == 0) {
        // The bounds are half the picture, 200 / 2 and 120 / 2. x is drawn in a statement of its
        // own because C++ does not fix the order in which the arguments of one call are evaluated.
        const int x = static_cast<int>(replica.GetRandom(100));
        expected = Window(x, static_cast<int>(replica.GetRandom(60)));
      }
      EXPECT_EQ(Window(noise->GetWindowX(), noise->GetWindowY()), expected) << "update " << update;
    }
    // The window's pixels at twice their size from the top-left corner.
    const std::vector<std::uint32_t> screen = Frame([&] { noise->Draw(); });
    // The first, a middle and the last pixel of the 100 x 60 window; the last lands at (198, 118)
    // on the screen.
    for (const auto& [i, j] : {Window(0, 0), Window(37, 20), Window(99, 59)})
      EXPECT_EQ(At(screen, 2 * i, 2 * j), Place(expected.first + i, expected.second + j)) << i << ", " << j;
    EXPECT_EQ(Extent(screen), (RECT{0, 0, 200, 120}));
  }
}

TEST_F(CgImageNoise, ScreenClassesEffectsAndTinyPictures) {
  // The colours run from 0x404040 to 0x40407F, never black, so the extent shows all that was
  // drawn. The picture is larger than the extents expected below, so they come from the screen
  // class and not from the picture's edge.
  Picture("sys/noise2_small.bmp", 1280, 720, [](int x, int y) { return 0x404040u + static_cast<std::uint32_t>((x ^ y) & 0x3F); });
  const std::string tiny = Picture("sys/tiny.bmp", 1, 1, [](int, int) { return 0xFFFFFFu; });
  GL::CTalkCgImageNoise noise(&pool);
  noise.config = &config;
  ASSERT_TRUE(noise.Create(1280, 720));
  const std::vector<std::pair<int, RECT>> classes = {
      {0, RECT{0, 0, 640, 480}}, {1, RECT{0, 0, 640, 480}}, {2, RECT{0, 0, 640, 450}}, {3, RECT{0, 0, 0, 0}}};
  for (const auto& [widthClass, extent] : classes) {
    // The width stays at 1280 while the class changes, so a different extent can only come from
    // the class.
    Screen(1280, widthClass);
    EXPECT_EQ(Extent(Frame([&] { noise.Draw(); })), extent) << "class " << widthClass;
  }
  // Back to a class that draws, 640 x 450. Class 3, where the loop ends, shows nothing anyway and
  // would hide whether the effects switch works.
  Screen(1280, 2);
  Effects(false);
  EXPECT_EQ(Extent(Frame([&] { noise.Draw(); })), (RECT{0, 0, 0, 0}));
  // On again, so that the empty frame of the tiny picture below is due to its size and not to the
  // switch.
  Effects(true);
  // A 1 x 1 picture: an empty window, nothing drawn, the window stays at (0, 0).
  GL::CTalkCgImageNoiseEx small(&pool);
  small.config = &config;
  ASSERT_TRUE(small.Create(tiny, 1, 1));
  // Six updates are three refreshes at this kind's period of 2, so the refresh itself meets a
  // window whose half size, 1 / 2, is 0.
  for (int i = 0; i < 6; ++i) small.Update();
  EXPECT_EQ(Window(small.GetWindowX(), small.GetWindowY()), Window(0, 0));
  EXPECT_EQ(Extent(Frame([&] { small.Draw(); })), (RECT{0, 0, 0, 0}));
}

TEST_F(CgImageNoise, MissingPicturesFailTheCreatorsWithOneLine) {
  Picture("bg/x.bmp", 8, 8, Place);
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    DebugCapture capture;
    // Each kind a file of its own: a file is named once in a run.
    const std::string none = "sys\\none" + std::to_string(kind) + ".bmp";
    // The creation is tried twice, so the count of one below also shows that a repeated failure
    // adds no second line for the same file.
    for (int again = 0; again < 2; ++again) {
      switch (kind) {
        case 0: manager->CreateCgNoise(10000, true, 1280, 720); break;
        case 1: manager->CreateCgNoiseEx(10000, true, none, 1280, 720); break;
        case 2: manager->CreateCgScrollX(50, true, none, 1.0f); break;
        default: manager->CreateCgScrollY(50, true, none, 1.0f); break;
      }
      EXPECT_FALSE(manager->LastCreateSucceeded());
      EXPECT_EQ(manager->GetLayer(kind < 2 ? 10000 : 50), nullptr);
    }
    // The picture reader's line, which says why; the allocator's own line would name the file again.
    const std::string file = kind == 0 ? "sys\\noise2_small.bmp" : none;
    EXPECT_EQ(capture.Holding(file), 1) << "one line names the file";
    EXPECT_TRUE(capture.Contains("CImageFileBMP::Load() ファイルがないか開けません: " + file));
  }
}

// ---- scrolling ------------------------------------------------------------------------------------------

class CgImageScroll : public CgLayerBench {};

TEST_F(CgImageScroll, TheOffsetMovesAndWrapsByTheImagesLength) {
  const std::string band = Picture("bg/band.bmp", 1000, 40, Place);
  struct Case {
    float speed;
    int updates;
    float expected;
  };
  // The length is 1000. At speed 2.5, update 400 reaches 1000 and becomes 0; at -3 the first step
  // goes from 0 to -3 and becomes 997. At speed 0 the starting 0 becomes 1000 once and then stays
  // there, however many updates follow.
  for (const Case& c : {Case{2.5f, 399, 997.5f}, Case{2.5f, 400, 0.0f}, Case{2.5f, 401, 2.5f}, Case{-3.0f, 1, 997.0f},
                        Case{-3.0f, 2, 994.0f}, Case{0.0f, 1, 1000.0f}, Case{0.0f, 5, 1000.0f}}) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " after " + std::to_string(c.updates));
    GL::CTalkCgImageScrollX x;
    ASSERT_TRUE(x.Create(band, c.speed));
    for (int i = 0; i < c.updates; ++i) x.Update();
    EXPECT_FLOAT_EQ(x.GetPosX(), c.expected);
    EXPECT_EQ(x.GetPosY(), 0.0f);
  }
  // The vertical layer wraps by the height.
  GL::CTalkCgImageScrollY y;
  ASSERT_TRUE(y.Create(band, 3.0f));
  for (int i = 0; i < 14; ++i) y.Update();
  EXPECT_FLOAT_EQ(y.GetPosY(), 2.0f) << "42 wraps to 2 by the height 40";
  int w = 0, h = 0;
  // Unlike the noise layers, this one reports the picture's own size.
  y.GetSize(&w, &h);
  EXPECT_EQ(Window(w, h), Window(1000, 40));
}

TEST_F(CgImageScroll, TheCopiesCoverTheScreenWithoutASeam) {
  // One colour, so that a gap shows black and a seam a different shade.
  const std::string band = Picture("bg/band.bmp", 1280, 100, [](int, int) { return 0x3070B0u; });
  for (int width : {1280, 800}) {
    Screen(width, width == 1280 ? 0 : 2);
    // A slow step, a backward one that wraps at its first update (-3.7 to 1276.3), and a large one
    // that passes the length of 1280 within the six frames: four steps make 1333.2, which wraps to
    // about 53.2.
    for (float speed : {2.5f, -3.7f, 333.3f}) {
      SCOPED_TRACE("width " + std::to_string(width) + " speed " + std::to_string(speed));
      GL::CTalkCgImageScrollX scroll;
      scroll.config = &config;
      ASSERT_TRUE(scroll.Create(band, speed));
      // A new layer has bright 256 and draws transparent; without this line every column would
      // read black.
      scroll.SetBright(255);
      for (int frame = 0; frame < 6; ++frame) {
        scroll.Update();
        const std::vector<std::uint32_t> screen = Frame([&] { scroll.Draw(); });
        const int rows = width == 1280 ? 100 : 62;  // 100 x 0.625, its last row partly covered
        for (int x = 0; x < kWidth; ++x) {
          ASSERT_EQ(At(screen, x, 10), 0x3070B0u) << "column " << x << " frame " << frame;
          ASSERT_EQ(At(screen, x, rows - 1), 0x3070B0u) << "column " << x;
          // Row 62 is skipped at width 800: the band ends at 62.5, so that row is a blend. Row 61
          // must be full and row 63 black.
          ASSERT_EQ(At(screen, x, rows + 1), 0u) << "column " << x;
        }
      }
    }
  }
}

TEST_F(CgImageScroll, BrightVerticalSizeAndSuspend) {
  const std::string band = Picture("bg/column.bmp", 100, 480, [](int, int y) { return y < 240 ? 0xC08040u : 0x4080C0u; });
  GL::CTalkCgImageScrollY scroll;
  scroll.config = &config;
  ASSERT_TRUE(scroll.Create(band, 0.0f));
  EXPECT_EQ(scroll.GetBright(), 256);
  EXPECT_EQ(Extent(Frame([&] { scroll.Draw(); })), (RECT{0, 0, 0, 0})) << "bright 256 draws transparent";
  scroll.SetBright(255);
  // No Update runs in this test, so the place set here holds for each later frame that is compared
  // with this one.
  scroll.SetPos(30, 17);
  const std::vector<std::uint32_t> wide = Frame([&] { scroll.Draw(); });
  // The offset 17 shifts the content and not the covered area: rows 0 to 16 are filled by another
  // copy, and the drawing still ends at 480. Picture row 10 therefore shows at 27 and row 250, in
  // the second colour, at 267.
  EXPECT_EQ(Extent(wide), (RECT{30, 0, 130, 480}));
  EXPECT_EQ(At(wide, 60, 17 + 10), 0xC08040u);
  EXPECT_EQ(At(wide, 60, 17 + 250), 0x4080C0u);
  Screen(800, 2);
  EXPECT_TRUE(Frame([&] { scroll.Draw(); }) == wide) << "the vertical layer keeps its size on an 800-wide screen";
  // Its horizontal twin is scaled there: 100 base pixels at 0.625.
  GL::CTalkCgImageScrollX twin;
  twin.config = &config;
  ASSERT_TRUE(twin.Create(band, 0.0f));
  twin.SetBright(255);
  // 480 x 0.625 = 300.
  EXPECT_EQ(Extent(Frame([&] { twin.Draw(); })).bottom, 300);

  scroll.Suspend();
  EXPECT_EQ(Extent(Frame([&] { scroll.Draw(); })), (RECT{0, 0, 0, 0})) << "unloaded while suspended";
  scroll.Resume();
  // Equal pixel for pixel to the frame before the suspend, so the resume must bring back the
  // picture with its place and bright unchanged.
  EXPECT_TRUE(Frame([&] { scroll.Draw(); }) == wide);
}

}  // namespace
}  // namespace orvane_test::talk
