// The picture manager's shake and divide sliders on the software device: the shake's offset sequences of every
// kind, its ends and its restart from a saved description, the offset in the pixels of a layer (and none with
// the screen effects off); the sliders' cells per frame against their reveal, stopped, finished, re-divided,
// downwards, refused grids and extreme script values.
#include "../gamebase/gamebase_device.h"
#include "gamebase/texture/texture_pool.h"
#include "support/debug_capture.h"
#include "talk/image/cg_image.h"
#include "talk/image/cg_image_divide_slider.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
using Run = GL::ITalkCgImageManager::LayerRun;

// Fixture of the whole file: a software device, a config with the screen effects on, a texture
// pool and the manager under test. Tests start a shake or slider, call Update once per frame, then
// read values or pixels.
class CgImageEffects : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetScreenSize(kWidth, kHeight);
    // Draw leaves the shake out while this setting is 0, so the pixel tests depend on it being on.
    config.SetSetting(GL::Setting::kEffects, 1);
    manager = std::make_unique<GL::CTalkCgImageManager>(&config, &pool);
  }
  void TearDown() override {
    // The manager goes first, while the bench it draws on is still up.
    manager.reset();
    DeviceBench::TearDown();
  }
  // The offsets of the next frames.
  std::vector<GL::IntPair> Offsets(int frames) {
    std::vector<GL::IntPair> out;
    for (int i = 0; i < frames; ++i) {
      // Update comes before the read, so the first entry is the shake's first frame and not the
      // state before it.
      manager->Update();
      out.push_back(manager->GetShakeOffset());
    }
    return out;
  }
  std::vector<std::uint32_t> Screen() {
    return Drawn([&] { manager->Draw(); });
  }
  // Null when the layer is empty or holds another kind of task, so callers assert on it before
  // use.
  GL::CTalkCgImageDivideSlider* Slider(int layer) {
    return dynamic_cast<GL::CTalkCgImageDivideSlider*>(manager->GetLayerTask(layer));
  }

  // The manager is given the addresses of config and pool. Members are destroyed in reverse order,
  // so both must stay declared above it.
  GL::CConfigData config;
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  std::unique_ptr<GL::CTalkCgImageManager> manager;
};

std::vector<GL::IntPair> Xs(std::initializer_list<int> xs) {
  std::vector<GL::IntPair> out;
  for (int x : xs) out.emplace_back(x, 0);
  return out;
}
std::vector<GL::IntPair> Ys(std::initializer_list<int> ys) {
  std::vector<GL::IntPair> out;
  for (int y : ys) out.emplace_back(0, y);
  return out;
}
// Takes its first list by value and appends to that copy, so calls can be nested to chain the
// phases of a sequence.
std::vector<GL::IntPair> Then(std::vector<GL::IntPair> a, const std::vector<GL::IntPair>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(CgImageEffects, ShakeOffsetSequencesByKind) {
  using M = GL::CTalkCgImageManager;
  // The length of offsets also sets how many frames the case runs.
  struct Case {
    const char* name;
    std::function<void(M&)> start;
    std::vector<GL::IntPair> offsets;
  };
  // The sine values are rounded down, not toward zero: in kind 2, 10 sin 22.5° = 3.8 gives 3, but
  // its mirror -3.8 gives -4. In kind 10 the first sine's second frame is 9 although 20 sin 30° is
  // 10, so the computed product falls just short; a change of float type or of the degree
  // conversion can shift such values. The last pair, 0 and 10, fits a repeat that starts at 1
  // degree, as 20 sin 31° = 10.3.
  const std::vector<Case> cases = {
      {"kind 0 after EndShake: the default power 2",
       [](M& m) {
         m.BeginShakePower(0, 9);
         // Ending at once drops the recorded power 9; otherwise BeginShake would pick it up, as
         // the kind 3 case below shows.
         m.EndShake(false);
         m.BeginShake(0);
       },
       Xs({2, -2, 2, -2})},
      {"kind 1 on y", [](M& m) { m.BeginShakePower(1, 5); }, Ys({5, -5, 5})},
      {"kind 2 at power 10 over its 16-frame cycle", [](M& m) { m.BeginShakePower(2, 10); },
       Xs({0, 3, 7, 9, 10, 9, 7, 3, 0, -4, -8, -10, -10, -10, -8, -4, 0, 3})},
      {"kind 3 keeps the recorded power 8, not its default 32",
       [](M& m) {
         m.BeginShakePower(0, 8);
         // No EndShake in between, so the power 8 recorded by the previous start is still there
         // and is used.
         m.BeginShake(3);
       },
       Ys({0, 3, 5, 7, 8, 7})},
      {"kind 4 at power 30: amplitudes 29, 27, 24 ... 3 on +a, 0, -a, 0, then 0",
       [](M& m) { m.BeginShakePower(4, 30); }, Xs({29, 0, -24, 0, 18, 0, -12, 0, 6, 0, 0, 0, 0})},
      {"kind 5 on y", [](M& m) { m.BeginShakePower(5, 30); }, Ys({29, 0, -24})},
      {"kind 10: twelve sine frames, P1 + 1 still, the second sine from 1 degree, P2 + 1 still, again",
       [](M& m) { m.BeginShakeEx(20, 30, 5, 10, 60, 3); },
       Then(Then(Then(Then(Ys({0, 9, 17, 20, 17, 10, 0, -10, -18, -20, -18, -11}), Ys({0, 0, 0, 0, 0, 0})),
                      Ys({0, 8, 8, -1, -9, -9})),
                 Ys({0, 0, 0, 0})),
            Ys({0, 10}))},
      {"kind 9 stands still", [](M& m) { m.BeginShakePower(9, 50); }, Xs({0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the power and the shake left by the previous case, so the order of the cases does not
    // matter.
    manager->EndShake(false);
    c.start(*manager);
    EXPECT_EQ(Offsets(static_cast<int>(c.offsets.size())), c.offsets);
    // Shaking means that a shake is in force, not that the offset moves: it holds for the spent
    // kind 4 and the motionless kind 9 too.
    EXPECT_TRUE(manager->IsShaking());
  }
}

TEST_F(CgImageEffects, ShakeEnds) {
  // At the cycle's end: kind 2 at counter 96 runs 13 more frames at its own power, then stops.
  manager->BeginShakePower(2, 10);
  // Uses up 0, 3, 7 of the 16-frame cycle, which leaves the 13 frames of the tail below.
  Offsets(3);
  manager->EndShake(true);
  // The record is cleared at once, while the visible shake still runs out its cycle.
  EXPECT_FALSE(manager->GetRecords().m_Shaking);
  EXPECT_EQ(manager->GetRecords().m_ShakeParam[0], 0);
  const std::vector<GL::IntPair> tail = Offsets(13);
  // The tail still swings to 10 and -10 although the recorded power is already 0, so the running
  // shake must not read its amplitude from the record.
  EXPECT_EQ(tail, Xs({9, 10, 9, 7, 3, 0, -4, -8, -10, -10, -10, -8, -4})) << "the amplitude kept to the end";
  EXPECT_TRUE(manager->IsShaking());
  // The stop happens in the update after the cycle's last frame: that update gives (0, 0) and only
  // then does IsShaking turn false.
  EXPECT_EQ(Offsets(1), Xs({0}));
  EXPECT_FALSE(manager->IsShaking());

  // The decaying kind 4 stays shaking at (0, 0) once spent, until the next start or an end at once.
  manager->BeginShakePower(4, 30);
  // Power 30 is spent after about ten frames, so 40 is well past the end.
  Offsets(40);
  EXPECT_TRUE(manager->IsShaking());
  EXPECT_FALSE(manager->GetRecords().m_Shaking) << "it ended its record by itself";
  // Takes effect without another Update, unlike an end that waits for the cycle.
  manager->EndShake(false);
  EXPECT_FALSE(manager->IsShaking());

  // Kind 6 with a recorded power of 0 takes its default 3: offsets within -3..2 on both axes, not all still.
  manager->BeginShake(6);
  bool moved = false;
  for (const GL::IntPair& o : Offsets(200)) {
    // The range is uneven: -p can occur and +p cannot, so for p = 3 the highest offset is 2.
    EXPECT_GE(std::min(o.first, o.second), -3);
    EXPECT_LE(std::max(o.first, o.second), 2);
    moved = moved || o != GL::IntPair{0, 0};
  }
  // Without this, a shake stuck at (0, 0) would pass the range checks.
  EXPECT_TRUE(moved);
  manager->EndShake(true);
  EXPECT_EQ(Offsets(1), Xs({0})) << "a pending stop of kind 6 acts on the next frame";
  EXPECT_FALSE(manager->IsShaking());

  // Kind 8 spends itself (r = 2p - n reaches 0 after p / 2 frames of 4) and stays shaking.
  manager->BeginShakePower(8, 6);
  // The bound is twice the power, 2 x 6 = 12.
  for (const GL::IntPair& o : Offsets(10)) EXPECT_LE(std::abs(o.first), 12);
  EXPECT_EQ(Offsets(2), Xs({0, 0}));
  EXPECT_TRUE(manager->IsShaking());
  // Clear ends every shake at once.
  manager->Clear();
  EXPECT_FALSE(manager->IsShaking());
}

TEST_F(CgImageEffects, ShakeRestartsFromASavedDescriptionExceptTheDecayingKinds) {
  for (const auto& [kind, restarts] : {std::pair{2, true}, std::pair{8, false}, std::pair{4, false}}) {
    SCOPED_TRACE(kind);
    manager->BeginShakePower(kind, 10);
    // Five frames in, kind 2 stands at 10. A restart that kept its place would go on with 9, so
    // the 0, 3, 7 below proves a fresh cycle.
    Offsets(5);
    GL::TalkCgImageManagerData data;
    manager->GetData(&data);
    // A second manager has no shake state of its own, so whatever it does comes from the saved
    // description.
    GL::CTalkCgImageManager other(&config, &pool);
    other.SetData(data);
    EXPECT_EQ(other.IsShaking(), restarts);
    if (restarts) {
      std::vector<GL::IntPair> offsets;
      for (int i = 0; i < 3; ++i) {
        other.Update();
        offsets.push_back(other.GetShakeOffset());
      }
      EXPECT_EQ(offsets, Xs({0, 3, 7})) << "from the start of its cycle at the recorded power";
    }
  }
  // Kind 10 comes back with its six parameters.
  manager->BeginShakeEx(20, 30, 5, 10, 60, 3);
  GL::TalkCgImageManagerData data;
  manager->GetData(&data);
  GL::CTalkCgImageManager other(&config, &pool);
  other.SetData(data);
  EXPECT_TRUE(other.IsShaking());
  other.Update();
  // The first frame of kind 10 is 0 and could pass for no shake; the second, 9 on y, shows the
  // amplitude and step came back.
  other.Update();
  EXPECT_EQ(other.GetShakeOffset(), (GL::IntPair{0, 9}));
}

TEST_F(CgImageEffects, ShakeMovesTheLayersPixelsOnlyWithTheScreenEffectsOn) {
  config.SetScreenSize(1280, 720);  // layout pixels are screen pixels
  const std::string file = WriteBmp("plate.bmp", 40, 40, [](int, int) { return 0xFFFFFFu; });
  manager->CreateCgImage(10, true, file);
  manager->SetPos(10, 100.0f, 100.0f);
  manager->Show(10);
  // A layer task at an odd id gets the offset too.
  auto* odd = new GL::CTalkCgImage(&pool);
  // Added straight to the task control, past the manager's create calls.
  ASSERT_TRUE(manager->GetTaskControl().AddTask(odd, 21, true));

  manager->BeginShakePower(0, 10);
  manager->Update();
  // The 40 x 40 plate at (100, 100), moved 10 to the right: left 110, right 150.
  EXPECT_EQ(Extent(Screen()), (RECT{110, 100, 150, 140}));
  int ox = 0, oy = 0;
  odd->GetShakeOffset(&ox, &oy);
  EXPECT_EQ(ox, 10);
  manager->Update();
  EXPECT_EQ(Extent(Screen()), (RECT{90, 100, 130, 140}));

  config.SetSetting(GL::Setting::kEffects, 0);
  // Third frame of kind 0, so the sequence is back at +10; the setting changes the drawing, not
  // the counting.
  manager->Update();
  EXPECT_EQ(manager->GetShakeOffset(), (GL::IntPair{10, 0})) << "still computed and handed out";
  EXPECT_EQ(Extent(Screen()), (RECT{100, 100, 140, 140}));
}

// Every task gets the frame's offset, the outgoing picture of a staged change and of a running transition too.
TEST_F(CgImageEffects, ShakeReachesThePictureOnItsWayOut) {
  const std::string file = WriteBmp("plate.bmp", 40, 40, [](int, int) { return 0xFFFFFFu; });
  manager->CreateCgImage(10, true, file);
  manager->Show(10);
  // A plain pointer to the old picture, good only as long as that picture lives; the loops below
  // read it only while it does.
  GL::ITalkCgImageTaskBase* outgoing = manager->GetLayerTask(10);
  ASSERT_NE(outgoing, nullptr);
  manager->CreateCgImage(10, false, file);  // the old picture waits for the transition to leave
  GL::ITalkCgImageTaskBase* incoming = manager->GetLayerTask(10);
  // From here the layer id leads to the new picture, so the old one can be reached only through
  // the saved pointer.
  ASSERT_NE(incoming, outgoing);
  manager->BeginShakePower(0, 10);
  const auto offset = [](GL::ITalkCgImageTaskBase* task) {
    GL::IntPair o{0, 0};
    task->GetShakeOffset(&o.first, &o.second);
    return o;
  };
  std::vector<GL::IntPair> shaken, seen;
  for (int i = 0; i < 4; ++i) {
    manager->Update();
    shaken.push_back(manager->GetShakeOffset());
    seen.push_back(offset(outgoing));
    EXPECT_EQ(offset(incoming), shaken.back()) << i;
  }
  EXPECT_EQ(shaken, Xs({10, -10, 10, -10}));
  EXPECT_EQ(seen, shaken) << "during the staged change";

  manager->BeginTransition(1, 4);
  shaken.clear();
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    manager->Update();
    // An assert and not an expect: once the transition is over, reading the outgoing picture would
    // use a dead pointer.
    ASSERT_TRUE(manager->IsTransition());  // the outgoing picture still lives
    shaken.push_back(manager->GetShakeOffset());
    seen.push_back(offset(outgoing));
  }
  // Starts again at +10 because four frames were shown before; beginning the transition does not
  // disturb the shake's alternation.
  EXPECT_EQ(shaken, Xs({10, -10, 10}));
  EXPECT_EQ(seen, shaken) << "during the transition";
}

TEST_F(CgImageEffects, ShakeOfExtremeScriptValuesNeverOverflows) {
  config.SetScreenSize(1280, 720);
  manager->CreateCgImage(10, true, WriteBmp("dot.bmp", 4, 4, [](int, int) { return 0xFFFFFFu; }));
  // 2147483520 is the largest float below 2^31. It still fits an int, but adding an offset or a
  // size to it in int arithmetic can pass the limit.
  manager->SetPos(10, 2147483520.0f, -2147483520.0f);
  manager->Show(10);
  const std::vector<std::function<void()>> starts = {
      [&] { manager->BeginShakePower(0, INT_MIN); },
      [&] { manager->BeginShakePower(3, INT_MAX); },
      [&] { manager->BeginShakePower(5, INT_MIN); },
      [&] { manager->BeginShakePower(6, INT_MAX); },
      [&] { manager->BeginShakePower(7, INT_MIN); },
      [&] { manager->BeginShakePower(8, INT_MAX); },
      [&] { manager->BeginShakeEx(INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MIN, INT_MAX); },
      [&] { manager->BeginShakeEx(INT_MIN, -7, 0, 0, 0, 0); },
  };
  // No values are checked in this loop. It drives the arithmetic of both the update and the
  // drawing, several frames per start so that each sign and phase gets a turn.
  for (const auto& start : starts) {
    start();
    for (int i = 0; i < 6; ++i) {
      manager->Update();
      Screen();
    }
  }
  manager->BeginShakePower(0, INT_MIN);
  manager->Update();
  // The second frame is the one that negates the power, and -INT_MIN does not fit an int, so it
  // has to be clamped to INT_MAX.
  manager->Update();
  EXPECT_EQ(manager->GetShakeOffset(), (GL::IntPair{INT_MAX, 0})) << "-p clamped";
}

// ---- divide sliders -----------------------------------------------------------------------------------

// A 256 x 32 picture of four 64-wide cells in four colours.
constexpr std::uint32_t kCellColour[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu};

// Adds a picture whose cells differ in colour, so a pixel tells which cell was drawn there.
class CgImageSliders : public CgImageEffects {
 protected:
  void SetUp() override {
    CgImageEffects::SetUp();
    file = WriteBmp("cells.bmp", 256, 32, [](int x, int) { return kCellColour[x / 64]; });
  }
  // Threshold 10, distance 720, steps 30, group 1, four columns in one row, placed at once.
  GL::CTalkCgImageDivideSlider* Load(int layer, bool vertical, int columns = 4, int rows = 1) {
    if (vertical) {
      manager->CreateCgDivideSliderY(layer, true, file, 10, 720, 30, 1, columns, rows);
    } else {
      manager->CreateCgDivideSliderX(layer, true, file, 10, 720, 30, 1, columns, rows);
    }
    // Null when the create call was refused or the picture could not be read.
    return Slider(layer);
  }
  // The cell's left edge stands at (64 cell + its value) / 2 on this half-scale screen (checked unless a cell
  // drawn later, of a larger index, lies over it there).
  void ExpectLeftEdge(const std::vector<std::uint32_t>& screen, const std::vector<int>& values, int cell) {
    // Cell 2 with value 20 stands at (128 + 20) / 2 = 74.
    const double left = (cell * 64 + values[static_cast<std::size_t>(cell)]) / 2.0;
    for (int j = cell + 1; j < 4; ++j) {
      const double other = (j * 64 + values[static_cast<std::size_t>(j)]) / 2.0;
      // A scaled cell is 32 pixels wide. If a later one touches the strip around this edge, the
      // check is skipped: cell 1 with value 70 has its edge at 67, but cell 2 at value 0 covers 64
      // to 96.
      if (other < left + 3 && other + 32 > left - 2) return;
    }
    // One pixel of margin on either side allows for edges on half pixels: an edge at 74.5 is
    // sampled at 76 and 73.
    const int inside = static_cast<int>(std::ceil(left)) + 1;
    const int outside = static_cast<int>(std::floor(left)) - 1;
    if (inside < kWidth) {
      EXPECT_EQ(At(screen, inside, 8), kCellColour[cell]) << "at " << inside;
    }
    if (outside >= 0 && outside < kWidth) {
      // Only this cell's own colour is ruled out, since the pixel may show the background or
      // another cell.
      EXPECT_NE(At(screen, outside, 8), kCellColour[cell]) << "at " << outside;
    }
  }
  std::string file;
};

TEST_F(CgImageSliders, CellsMoveByTheirRevealValuesThenStandWholeAtTheDistance) {
  GL::CTalkCgImageDivideSlider* slider = Load(800, false);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetKind(), GL::CG_TASK_DIVIDE_SLIDER_X);
  EXPECT_EQ(manager->GetSliderKind(800), GL::ITalkCgImageManager::SliderKind::kHorizontal);
  int w = 0, h = 0;
  manager->GetSize(800, &w, &h);
  EXPECT_EQ(w, 256);
  // Before the start: whole and unmoved, at half size on this 640-wide screen.
  manager->Update();
  EXPECT_EQ(Extent(Screen()), (RECT{0, 0, 128, 16}));
  // A slider that has not been started already reports kRunning; the value means "not finished",
  // not "in motion".
  EXPECT_EQ(manager->GetSliderRun(800), Run::kRunning);

  manager->BeginDivideSliderX(800);
  bool sawFinished = false;
  bool moved = false;
  // The limit of 70 frames makes a slider that never finishes fail the test instead of hanging it.
  for (int frame = 1; frame <= 70 && !sawFinished; ++frame) {
    manager->Update();
    const std::vector<std::uint32_t> screen = Screen();
    sawFinished = manager->GetSliderRun(800) == Run::kFinished;
    // Leaves before the edge check, because a finished slider is drawn whole at the distance and
    // no longer cell by cell.
    if (sawFinished) break;
    std::vector<int> values;
    for (int cell = 0; cell < 4; ++cell) values.push_back(slider->GetSequencer().GetCellValue(cell));
    for (int cell = 0; cell < 4; ++cell) {
      SCOPED_TRACE("frame " + std::to_string(frame) + " cell " + std::to_string(cell));
      ExpectLeftEdge(screen, values, cell);
    }
    moved = moved || values[0] + values[1] + values[2] + values[3] > 0;
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(sawFinished);
  EXPECT_TRUE(manager->IsRevealFinished(800));
  EXPECT_EQ(Extent(Screen()), (RECT{360, 0, 488, 16})) << "720 base pixels at half scale";
  // At width 800 the distance is 720 x 0.625.
  config.SetScreenSize(800, 600);
  // The picture scales too: 256 x 0.625 = 160 and 32 x 0.625 = 20, so it spans 450 to 610 and 0 to
  // 20.
  EXPECT_EQ(Extent(Screen()), (RECT{450, 0, 610, 20}));
  // Stopping a finished slider keeps it at the distance.
  manager->EndDivideSliderX(800);
  EXPECT_EQ(Extent(Screen()), (RECT{450, 0, 610, 20}));
  // Nothing in save thumbnails.
  EXPECT_EQ(Extent(Drawn([&] { manager->DrawThumbnail(); })), (RECT{0, 0, 0, 0}));
  EXPECT_TRUE(slider->DrawThumbnail());
}

TEST_F(CgImageSliders, StoppedMidwayDrawsWholeAndGoesOnWhereItWas) {
  GL::CTalkCgImageDivideSlider* slider = Load(800, false);
  ASSERT_NE(slider, nullptr);
  manager->SetSliderRunning(800, true);
  // Far enough for cells to have moved, too few updates for the reveal to finish.
  for (int i = 0; i < 20; ++i) manager->Update();
  std::vector<int> reached;
  for (int cell = 0; cell < 4; ++cell) reached.push_back(slider->GetSequencer().GetCellValue(cell));
  manager->EndDivideSliderY(800);  // the other class's command leaves it running
  EXPECT_TRUE(slider->IsRunning());
  manager->EndDivideSliderX(800);
  manager->Update();
  // Stopping changes only what is drawn; the reveal values are kept, as the next check shows.
  EXPECT_EQ(Extent(Screen()), (RECT{0, 0, 128, 16})) << "whole and unmoved";
  for (int cell = 0; cell < 4; ++cell) EXPECT_EQ(slider->GetSequencer().GetCellValue(cell), reached[cell]);
  manager->BeginDivideSliderX(800);
  // Drawn with no Update after the restart, so the cells must stand at exactly the values reached
  // before the stop.
  const std::vector<std::uint32_t> screen = Screen();
  for (int cell = 0; cell < 4; ++cell) ExpectLeftEdge(screen, reached, cell);

  // A new division while running: the reveal restarts on the new grid with every cell at 0.
  manager->ChangeSlider(800, {20, 10, 2, 1, 5, 100, 10, 1});
  EXPECT_EQ(slider->GetSequencer().GetColumns(), 2);
  EXPECT_EQ(slider->GetSequencer().GetCellValue(0) + slider->GetSequencer().GetCellValue(1), 0);
  EXPECT_TRUE(slider->IsRunning());
  // At half scale (20, 10) becomes (10, 5), and 128 x 16 is added for the far corner.
  EXPECT_EQ(Extent(Screen()), (RECT{10, 5, 138, 21})) << "every cell at its place, the picture at (20, 10)";
  for (int i = 0; i < 30; ++i) manager->Update();
  EXPECT_EQ(manager->GetSliderRun(800), Run::kFinished);
  // Position and distance add up before scaling: (20 + 100) / 2 = 60.
  EXPECT_EQ(Extent(Screen()), (RECT{60, 5, 188, 21})) << "the new distance 100";
  // A grid of no columns is ignored.
  manager->ChangeSlider(800, {20, 10, 0, 3, 5, 100, 10, 1});
  EXPECT_EQ(slider->GetSequencer().GetColumns(), 2);
}

TEST_F(CgImageSliders, TheVerticalSliderMovesDown) {
  GL::CTalkCgImageDivideSlider* slider = Load(801, true);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(manager->GetSliderKind(801), GL::ITalkCgImageManager::SliderKind::kVertical);
  manager->BeginDivideSliderX(801);
  EXPECT_FALSE(slider->IsRunning()) << "the horizontal command leaves a vertical slider alone";
  manager->BeginDivideSliderY(801);
  // Stops partway, so that the cells can be compared with their own values.
  for (int i = 0; i < 25; ++i) manager->Update();
  const std::vector<std::uint32_t> screen = Screen();
  int moved = 0;
  for (int cell = 0; cell < 4; ++cell) {
    const int v = slider->GetSequencer().GetCellValue(cell);
    // Cells in one row move straight down in their own columns and do not cover each other, so
    // each colour's extent is the whole cell.
    const RECT r = Extent(screen, kCellColour[cell]);
    EXPECT_NEAR(r.left, cell * 32, 1);
    EXPECT_NEAR(r.top, v / 2.0, 1.0);
    moved += v > 0;
  }
  EXPECT_GE(moved, 1);
  for (int i = 0; i < 60; ++i) manager->Update();
  // 720 / 2 = 360 down, and the picture is 16 high.
  EXPECT_EQ(Extent(Screen()), (RECT{0, 360, 128, 376}));
}

TEST_F(CgImageSliders, RefusedGridsMissingPicturesAndOtherLayers) {
  DebugCapture capture;
  // No columns: the request is refused before any layer or record comes into being.
  manager->CreateCgDivideSliderX(800, true, file, 10, 720, 30, 1, 0, 3);
  EXPECT_FALSE(manager->LastCreateSucceeded());
  EXPECT_EQ(manager->GetLayer(800), nullptr);
  EXPECT_EQ(manager->FindRecord(800), nullptr);
  EXPECT_EQ(capture.Lines().size(), 1u) << "one log line";
  manager->CreateCgDivideSliderY(801, true, "missing.bmp", 10, 720, 30, 1, 4, 1);
  EXPECT_EQ(manager->GetLayer(801), nullptr);
  EXPECT_EQ(manager->GetSliderRun(800), Run::kNone);

  // A picture layer is no slider: the slider operations leave it alone.
  manager->CreateCgImage(800, true, file);
  EXPECT_EQ(manager->GetSliderKind(800), GL::ITalkCgImageManager::SliderKind::kNone);
  EXPECT_EQ(manager->GetSliderRun(800), Run::kNone);
  // A slider would move to (5, 5), so the x of 0 read below shows that the picture was not
  // touched.
  manager->ChangeSlider(800, {5, 5, 2, 2, 1, 1, 1, 1});
  int x = 0, y = 0;
  manager->GetPos(800, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(manager->IsRevealFinished(800));

  // The record keeps only the file, and a saved description does not rebuild a slider.
  ASSERT_NE(Load(801, false), nullptr);
  const GL::GraphicsData* record = manager->FindRecord(801);
  // The record belongs to the manager and is read before SetData replaces the layers.
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, GL::CG_LAYER_DIVIDE_SLIDER_X);
  EXPECT_EQ(record->file, file);
  GL::TalkCgImageManagerData data;
  manager->GetData(&data);
  manager->SetData(data);
  EXPECT_EQ(manager->GetLayer(801), nullptr);
}

TEST_F(CgImageSliders, ExtremeScriptValuesNeverOverflow) {
  // One step covers the whole distance of INT_MAX, and the huge group lets the other cells follow
  // together, so five updates are enough to finish.
  manager->CreateCgDivideSliderX(800, true, file, 1, INT_MAX, 1, INT_MAX, 4, 1);
  // Only the grid decides whether a slider is refused: 2 x 2 is valid, so it is created even with
  // INT_MIN in every other value.
  manager->CreateCgDivideSliderY(801, true, file, INT_MIN, INT_MIN, INT_MIN, INT_MIN, 2, 2);
  ASSERT_NE(Slider(800), nullptr);
  ASSERT_NE(Slider(801), nullptr);
  manager->SetPos(800, 2147483520.0f, 2147483520.0f);
  manager->SetPos(801, -2147483520.0f, 0.0f);
  // Brings a third huge value into the sum of position, distance and shake offset.
  manager->BeginShakePower(0, INT_MAX);
  manager->BeginDivideSliderX(800);
  manager->BeginDivideSliderY(801);
  for (int i = 0; i < 5; ++i) {
    manager->Update();
    Screen();
  }
  EXPECT_TRUE(manager->IsRevealFinished(800)) << "one step to the end, then every other cell at once";
  // Changes the slider while it runs, so the extreme values also pass through the restart of the
  // reveal and the frames after it.
  manager->ChangeSlider(801, {INT_MAX, INT_MIN, 3, 3, INT_MAX, INT_MAX, INT_MAX, INT_MAX});
  for (int i = 0; i < 5; ++i) {
    manager->Update();
    Screen();
  }
}

}  // namespace
}  // namespace orvane_test::talk
