// The eye animation layer: its text read with bad input evened out or refused, the idle and play timing, and its
// pixels on the software device (base and cell, draw modes, no screen scaling, a device reset).
#include "../gamebase/gamebase_device.h"
#include "gamebase/texture/texture_pool.h"
#include "platform/testing.h"
#include "support/debug_capture.h"
#include "support/read_gate.h"
#include "talk/image/cg_image_manager.h"
#include "talk/manager/talk_manager.h"
#include "talk/script/translator.h"
#include "tools/scenario/scenario_source.h"
#include "talk/image/cg_image_eye.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;

constexpr std::uint32_t kBase = 0x204060;
constexpr std::uint32_t kOpen = 0xF0F0F0;
constexpr std::uint32_t kShut = 0x800000;

class EyeLayer : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetScreenSize(1280, 720);
    config.SetSetting(GL::Setting::kEffects, 1);
    // A 40 x 40 base and a sheet of two 10 x 10 cells (open, shut).
    WriteBmp("base.bmp", 40, 40, [](int, int) { return kBase; });
    WriteBmp("eyes.bmp", 20, 10, [](int x, int) { return x < 10 ? kOpen : kShut; });
  }
  // An eye text in the test folder under the name; its path.
  std::string Text(const std::string& name, const std::string& body) {
    const std::string path = (dataHome_ / name).string();
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }
  // The images' lines with the base and eye sheet of the test folder.
  std::string Images(const std::string& grid = "2 1 10 20") {
    return "#eye_anime_sc\n#base " + (dataHome_ / "base.bmp").string() + "\n#eye " +
           (dataHome_ / "eyes.bmp").string() + " " + grid + "\n";
  }
  // A layer loaded from the body written under the name; a null body loads a file that is not there.
  std::unique_ptr<GL::CTalkCgImageEye> Layer(const std::string& body, const std::string& name = "eye.txt",
                                             bool written = true) {
    auto layer = std::make_unique<GL::CTalkCgImageEye>(&pool);
    layer->config = &config;
    loaded = layer->Load(written ? Text(name, body) : (dataHome_ / name).string());
    return layer;
  }
  // What each of n updates leaves: "-" idle, else the playing animation and cell ("0.1").
  static std::string Trace(GL::CTalkCgImageEye& layer, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      layer.Update();
      if (!out.empty()) out += ' ';
      out += layer.GetCurrentAnimation() < 0
                 ? std::string("-")
                 : std::to_string(layer.GetCurrentAnimation()) + "." + std::to_string(layer.GetCurrentFrame());
    }
    return out;
  }
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  GL::CConfigData config;
  bool loaded = false;
};

TEST_F(EyeLayer, IdleAndPlayTiming) {
  // One animation of cells lasting 2 and 3 frames; the first lasts one frame longer, the next start comes
  // max(W - 1, 1) updates after the update that ended the last; a max below the min waits the min.
  struct Case {
    const char* blank;
    const char* trace;
  };
  const Case cases[] = {
      {"5 5", "0.0 0.0 0.0 0.1 0.1 0.1 - - - - 0.0"},
      {"1 1", "0.0 0.0 0.0 0.1 0.1 0.1 - 0.0 0.0"},
      {"0 0", "0.0 0.0 0.0 0.1 0.1 0.1 - 0.0 0.0"},
      {"4 -7", "0.0 0.0 0.0 0.1 0.1 0.1 - - - 0.0"},
  };
  for (const Case& c : cases) {
    auto layer = Layer(Images() + std::string("#blank ") + c.blank + "\n#anime\n0 0 2\n1 0 3\n##\n");
    ASSERT_TRUE(loaded) << c.blank;
    const std::string want = c.trace;
    EXPECT_EQ(Trace(*layer, static_cast<int>(std::count(want.begin(), want.end(), ' ') + 1)), want) << c.blank;
  }
}

TEST_F(EyeLayer, ReadsTheTextAndEvensOutOrRefusesBadInput) {
  struct Case {
    std::string body;
    bool loads;
    std::size_t animations;
    int columns, rows, idleMin;
    const char* why;
    // A loaded text logs one line holding this after the file's name (its line), or nothing; a refused one logs
    // one line about the file, holding this when given.
    const char* logged = nullptr;
    bool written = true;
  };
  const std::string base = (dataHome_ / "base.bmp").string();
  const Case cases[] = {
      // A block running to the file's end counts; the last #blank counts; keys match by their beginning.
      {Images() + "#blank 1 2\n#blankish 7 9\n#anime\n0 0 1\n##\n#anime\n1 0 1", true, 2, 2, 1, 7, "to the end"},
      // An empty block is dropped; grids below one column or row count as 1.
      {Images("0 -3 10 20") + "#anime\n##\n#anime\n0 0 1\n##\n", true, 1, 1, 1, 0, "empty block, zero grid"},
      {Images() + "#anime\n##\n", true, 0, 2, 1, 0, "only an empty block"},
      {Images() + "#blank 3 4\n", true, 0, 2, 1, 3, "no #anime"},
      {"#eye_anime\n" + Images(), false, 0, 0, 0, 0, "wrong first line"},
      {"#eye_anime_sc\n#base " + base + "\n#anime\n0 0 1\n##\n", false, 0, 0, 0, 0, "no #eye"},
      {"#eye_anime_sc\n#base missing.bmp\n#eye " + base + " 1 1 0 0\n#anime\n0 0 1\n", false, 0, 0, 0, 0,
       "missing base"},
      {Images("2 99999999999 0 0") + "#anime\n0 0 1\n", false, 0, 0, 0, 0, "huge grid"},
      // A line cut short reads its missing numbers as 0 and keeps the rest of the text.
      {Images() + "#anime\n0 0 1\n1 0\n##\n", true, 1, 2, 1, 0, "frame line cut short", ":6:"},
      {Images() + "#blank 5\n#anime\n0 0 1\n", true, 1, 2, 1, 5, "#blank cut short", ":4:"},
      {Images("4 1") + "#anime\n3 0 1\n", true, 1, 4, 1, 0, "#eye without its offset", ":3:"},
      // The reader's refusals and a missing text, named with the reason; a byte-order mark is skipped.
      {"", false, 0, 0, 0, 0, "missing", "(it is missing or cannot be opened)", false},
      {std::string("\xFF\xFE#\0", 4), false, 0, 0, 0, 0, "UTF-16", "(it is UTF-16 text, not Shift_JIS)"},
      {"\xEF\xBB\xBF" + Images() + "#anime\n0 0 1\n", true, 1, 2, 1, 0, "after a byte-order mark"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    DebugCapture log;
    // A file of each case's own: each file is named once in a run.
    const std::string name = "eye" + std::to_string(i) + ".txt";
    auto layer = Layer(c.body, name, c.written);
    EXPECT_EQ(loaded, c.loads) << c.why;
    EXPECT_EQ(layer->GetAnimationCount(), c.animations) << c.why;
    EXPECT_EQ(layer->IsLoaded(), c.animations > 0) << c.why;
    EXPECT_EQ(layer->GetColumns(), c.columns) << c.why;
    EXPECT_EQ(layer->GetRows(), c.rows) << c.why;
    EXPECT_EQ(layer->GetIdleMin(), c.idleMin) << c.why;
    if (c.loads) {
      const std::vector<std::string> lines = log.Lines();
      ASSERT_EQ(lines.size(), c.logged != nullptr ? 1u : 0u) << c.why;
      if (c.logged != nullptr) { EXPECT_NE(lines[0].find(name + c.logged), std::string::npos) << lines[0]; }
    } else {
      const std::vector<std::string> lines = log.Lines();
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.find(name) != std::string::npos; }),
                1)
          << c.why << ": one line names the file";
      if (c.logged != nullptr) { EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back(); }
      EXPECT_EQ(layer->GetFileName(), "") << c.why;
    }
    log.Clear();
    EXPECT_EQ(Layer(c.body, name, c.written)->IsLoaded(), c.animations > 0) << c.why;
    EXPECT_EQ(log.Lines().size(), 0u) << c.why << ": made again, the layer says nothing more";
    for (int i = 0; i < 5; ++i) layer->Update();  // an unloaded or animation-less layer stays idle
    if (!layer->IsLoaded()) {
      EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), (RECT{0, 0, 0, 0})) << c.why;
    }
  }
  EXPECT_EQ(pool.GetEntryCount(), 0) << "every refused or unloaded layer gave its images back";
}

TEST_F(EyeLayer, DrawsTheBaseAndTheCellUnscaled) {
  // A lone animation: the open cell for 1 + 1 updates, then the shut cell stays while idle.
  auto layer = Layer(Images() + "#blank 1000 1000\n#anime\n0 0 1\n1 0 1\n##\n");
  ASSERT_TRUE(loaded);
  layer->SetPos(100, 50);
  int w = 0, h = 0;
  layer->GetSize(&w, &h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 40);
  const auto eyeAt = [&](int x, int y) { return At(Drawn([&] { layer->Draw(); }), x, y); };
  layer->Update();
  auto screen = Drawn([&] { layer->Draw(); });
  EXPECT_EQ(Extent(screen), (RECT{100, 50, 140, 90}));
  EXPECT_EQ(At(screen, 115, 75), kOpen) << "the cell at the eye offset (10, 20)";
  EXPECT_EQ(At(screen, 105, 55), kBase);
  EXPECT_EQ(At(screen, 125, 75), kBase);
  for (int i = 0; i < 10; ++i) layer->Update();
  EXPECT_EQ(layer->GetCurrentAnimation(), -1);
  EXPECT_EQ(eyeAt(115, 75), kShut) << "the last cell stays while idle";

  // Not scaled at another screen width; the shake offset only while the effects setting is on.
  config.SetScreenSize(800, 600);
  layer->SetShakeOffset(7, 0);
  EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), (RECT{107, 50, 147, 90}));
  config.SetSetting(GL::Setting::kEffects, 0);
  EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), (RECT{100, 50, 140, 90}));

  // The cell survives a device reset.
  platform::d3d8::testing::SetStrictReset(true);
  ASSERT_TRUE(device->Restore());
  EXPECT_EQ(eyeAt(115, 75), kShut);
  EXPECT_EQ(eyeAt(105, 55), kBase);

  // Draw modes other than 0, 1 and 2 draw nothing; additive over black adds the picture times itself.
  layer->SetDrawMode(1);
  EXPECT_EQ(eyeAt(105, 55), 0x041024u);
  layer->SetDrawMode(3);
  EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), (RECT{0, 0, 0, 0}));
}

TEST_F(EyeLayer, ACellOutsideTheGridDrawsOnlyTheBase) {
  auto layer = Layer(Images() + "#anime\n5 0 3\n##\n");
  ASSERT_TRUE(loaded);
  layer->Update();
  const auto screen = Drawn([&] { layer->Draw(); });
  EXPECT_EQ(At(screen, 15, 25), kBase) << "no neighbouring cell in its place";
  EXPECT_EQ(Extent(screen), (RECT{0, 0, 40, 40}));
}

// Without the loader thread (40 MiB of texture memory): the test builds the preload itself.
class EyeCharacterCommand : public EyeLayer {
 protected:
  void SetUp() override {
    platform::testing::SetDirectDrawTextureMemory(40u << 20, 40u << 20);
    EyeLayer::SetUp();
  }
  void TearDown() override {
    EyeLayer::TearDown();
    platform::testing::SetDirectDrawTextureMemory(256u << 20, 256u << 20);
  }
};

TEST_F(EyeCharacterCommand, TheLookAheadsPreloadIsTakenByLoadSc) {
  const std::string file = Text("a.txt", Images() + "#anime\n0 0 1\n##\n");
  GL::CTalkManager talk(&config, &pool, nullptr, nullptr, false, nullptr, nullptr, nullptr,
                        std::make_unique<GL::CTalkCgImageManager>(&config, &pool));
  auto* cg = static_cast<GL::CTalkCgImageManager*>(talk.GetCgImageManager());
  ASSERT_FALSE(cg->IsLoaderStarted());
  // What the look-ahead asks for a standing picture of extension "txt", built ahead.
  cg->PreloadCgEye(file);
  EXPECT_FALSE(cg->RunLoaderPass());
  ASSERT_EQ(cg->GetLoaderCounts().built, 1u);

  std::vector<GL::SCRIPT_COMMAND> records;
  VaduZiriZOV4er::Tools::ScenarioError error;
  ASSERT_TRUE(VaduZiriZOV4er::Tools::CompileScenario(
      "orvane-scenario 1\nLoadSc place=1 x=0 y=700 file=\"" + file + "\"\n", "row.scn", &records, &error))
      << error.Format();
  GL::CTalkTranslatorFactory factory(&talk);
  GL::IScriptTranslator* translator = factory.Create(records.back().code);
  ASSERT_NE(translator, nullptr);
  orvane_test::ReadGate reads;
  translator->Translate(&records.back());
  EXPECT_EQ(reads.OwnReads(), 0) << "the built eye layer became the character";
  EXPECT_EQ(cg->GetLoaderCounts().taken, 1u);
  auto* layer = dynamic_cast<GL::CTalkCgImageEye*>(cg->GetLayerTask(400));
  ASSERT_NE(layer, nullptr);
  int x = 0, y = 0;
  layer->GetPos(&x, &y);
  EXPECT_EQ(x, -272 + (1280 - 40) / 2) << "placed by its base picture's width";
  EXPECT_EQ(y, 670);
}

}  // namespace
}  // namespace orvane_test::talk
