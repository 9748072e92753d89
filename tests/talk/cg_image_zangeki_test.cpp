// The strike effect and its sparks on the software device: each variant's frame-by-frame sequence over a
// recording sound, the sound levels and shake curves, bad variants and picture numbers, missing files, the
// flash and wipe pixels, a device reset, the spark bursts, and the strike layer in the picture manager and
// under the talk's strike wait.
#include "../gamebase/gamebase_device.h"
#include "talk_manager_fixture.h"
#include "gamebase/texture/texture_pool.h"
#include "platform/testing.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"
#include "talk/image/cg_image_manager.h"
#include "talk/image/cg_image_zangeki.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
using Run = GL::ITalkCgImageManager::LayerRun;
using VaduZiriZOV4er::Base::Sound::CSoundEx;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

// Sound calls as "<file> level <n> pan <p>" a play; loads of the files in missing fail.
struct SoundLog {
  std::vector<std::string> plays;
  std::set<std::string> missing;
};

class RecordingSound : public CSoundEx {
 public:
  explicit RecordingSound(SoundLog* log) : log_(log) {}
  bool Load(const std::string& name) override {
    name_ = name;
    return log_->missing.count(name) == 0;
  }
  bool SetVolumeLevel(int level) override {
    level_ = level;
    return true;
  }
  bool SetPan(int pan) override {
    pan_ = pan;
    return true;
  }
  bool Play(bool loop, double start) override {
    std::ostringstream s;
    s << name_ << " level " << level_ << " pan " << pan_ << (loop ? " loop" : "") << (start != 0.0 ? " late" : "");
    log_->plays.push_back(s.str());
    return true;
  }

 private:
  SoundLog* log_;
  std::string name_;
  int level_ = -1;
  int pan_ = -1;
};

int Occurrences(DebugCapture& capture, const std::string& line) {
  const std::vector<std::string> lines = capture.Lines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

std::string Rect(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

const char* const kPictures[] = {
    "zan/zan000-000.bmp",    "zan/zan000-001.bmp",    "zan/zan000-002.bmp",    "zan/zan000-003.bmp",
    "zan/zan000-004.bmp",    "zan/zan000-005.bmp",    "zan/zan000-006.bmp",    "zan/zan000-007.bmp",
    "zan/zan000-008.bmp",    "zan/zan000-009.bmp",    "zan/zan004-000.bmp",    "zan/zan004-001.bmp",
    "zanobj/zan005-000.bmp", "zanobj/zan005-001.bmp", "zanobj/zan005-002.bmp", "zanobj/zan007-000.bmp",
    "zanobj/zan003-000.bmp", "zanobj/zan002-000.bmp", "zanobj/zan002-001.bmp", "zanobj/zan002-002.bmp",
    "zanobj/zan002-003.bmp", "zanobj/zan001-003.bmp", "zanobj/zan006-000.bmp", "zanobj/zan006-001.bmp",
};

class Zangeki : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    // No loader thread: preloads are built by the test's own passes.
    platform::testing::SetDirectDrawTextureMemory(40u << 20, 40u << 20);
    DeviceBench::SetUp();
    current_ = std::make_unique<orvane_test::ScopedCurrentFolder>(dataHome_.string());
    std::filesystem::create_directories(dataHome_ / "zan");
    std::filesystem::create_directories(dataHome_ / "zanobj");
    config.SetScreenSize(kWidth, kHeight);
    config.SetSetting(GL::Setting::kEffects, 1);
    config.SetSetting(GL::Setting::CategoryVolume(1), 100);
  }
  void TearDown() override {
    current_.reset();
    DeviceBench::TearDown();
  }
  // Every picture of the effect: small (20 x 12) and each of its own colour, unless one is written larger.
  void SmallPictures() {
    std::uint32_t rgb = 0x101010;
    for (const char* file : kPictures) {
      Bmp(file, rgb, 20, 12);
      rgb += 0x080604;
    }
  }
  void Bmp(const std::string& file, std::uint32_t rgb, int w, int h) {
    WriteBmp(file, w, h, [rgb](int, int) { return rgb; });
  }
  GL::CZangekiBase::SoundMaker Recorder() {
    return [this] { return std::make_unique<RecordingSound>(&sounds); };
  }
  std::unique_ptr<GL::CTalkCgImageZangeki> Layer(int variant, int a, int b) {
    auto layer = std::make_unique<GL::CTalkCgImageZangeki>();
    layer->config = &config;
    EXPECT_TRUE(layer->Create(variant, a, b, Recorder()));
    return layer;
  }

  // The frames of the effect as lines "f<frame>:" + what changed in it: sound plays, bursts, the shake kind
  // and, when the step changes, the step with its delay, flash and shake offset, and the sprites' alphas and
  // destination (and, when different, source) rectangles that changed since the last step line.
  std::string Trace(GL::CZangekiBase& e, int frames) {
    std::ostringstream out;
    const int n = e.GetSpriteCount();
    std::vector<int> alpha(n, -1);
    std::vector<std::string> rect(n);
    int step = e.GetStep();
    int kind = e.GetShakeKind();
    std::size_t played = 0;
    std::size_t bursts = 0;
    for (int f = 1; f <= frames; ++f) {
      e.Update();
      std::ostringstream line;
      for (; played < sounds.plays.size(); ++played) line << " S[" << sounds.plays[played] << "]";
      if (e.GetSpark() != nullptr) {
        const auto& list = e.GetSpark()->GetBursts();
        if (list.size() > bursts) line << " burst" << Rect(list.back().rect);
        bursts = list.size();
      }
      if (e.GetShakeKind() != kind) line << " k" << e.GetShakeKind();
      kind = e.GetShakeKind();
      if (e.GetStep() != step) {
        line << " s" << e.GetStep() << " d" << e.GetDelay() << " F" << e.GetFlash() << " x"
             << e.GetShakeOffset().first;
        for (int i = 0; i < n; ++i) {
          if (e.GetSprite(i).GetAlpha() != alpha[i]) line << " a" << i << "=" << e.GetSprite(i).GetAlpha();
          alpha[i] = e.GetSprite(i).GetAlpha();
        }
        for (int i = 0; i < n; ++i) {
          const RECT d = e.GetSprite(i).GetDestRect();
          const RECT s = e.GetSprite(i).GetSrcRect();
          std::string r = Rect(d);
          if (Rect(s) != r) r += "<" + Rect(s);
          if (r != rect[i]) line << " r" << i << r;
          rect[i] = r;
        }
      }
      step = e.GetStep();
      if (!line.str().empty()) out << "f" << f << ":" << line.str() << "\n";
    }
    return out.str();
  }

  GL::CConfigData config;
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  SoundLog sounds;
  std::unique_ptr<orvane_test::ScopedCurrentFolder> current_;
};

TEST_F(Zangeki, EachVariantRunsItsStepTable) {
  SmallPictures();
  struct Case {
    int variant, a, b;
    const char* trace;
  };
  const Case cases[] = {
      // Variant 0: hits at frames 9, 32 and 53 (sound 0 at 50 %, a burst, shake 1), the slash S3 shown and uncovered
      // from frame 68, the final zoom of S4 from frame 109, finished at step 18.
      {0, 0, 0,
         "f1: s2 d0 F0 x0 a0=255 a1=0 a2=0 a3=0 a4=0 r0(39,-11,59,1)<(0,0,20,12) r1(139,339,159,351)<(0,0,20,12) r2(513,49,533,61)<(0,0,20,12) r3(0,0,20,12) r4(0,0,0,0)\n"
         "f2: s3 d6 F1 x0\n"
         "f9: S[se\\se_kin01.ogg level 500 pan 0] burst(190,144,210,156) k1 s4 d14 F0 x0\n"
         "f24: s5 d0 F0 x9 a0=0 a1=255\n"
         "f25: s6 d6 F1 x0\n"
         "f32: S[se\\se_kin01.ogg level 500 pan 0] burst(290,494,310,506) s7 d12 F0 x0\n"
         "f45: s8 d0 F0 x11 a1=0 a2=255\n"
         "f46: s9 d6 F1 x15\n"
         "f53: S[se\\se_kin01.ogg level 500 pan 0] burst(640,194,660,206) s10 d14 F0 x0\n"
         "f68: S[se\\se_bun01.ogg level 1000 pan 0] k0 s11 d0 F0 x0 a2=0 a3=255 r3(0,0,800,60)\n"
         "f77: s12 d0 F0 x0 r3(0,0,800,600)\n"
         "f78: s13 d4 F0 x0 a3=0\n"
         "f83: s14 d12 F2 x0\n"
         "f96: S[se\\se_kin02.ogg level 1000 pan 0] s15 d12 F3 x0\n"
         "f109: k2 s17 d0 F0 x14 a4=255 r4(0,0,20,12)\n"
         "f139: s18 d0 F0 x14 a4=0 r4(-800,-600,1600,1200)<(0,0,20,12)\n"
         "f140: s0 d0 F0 x20\n"},
      // Variant 1 with a non-zero a (its other sound) and picture 9, uncovered from right to left.
      {1, 1, 9,
         "f1: S[se\\se_nuke25.ogg level 1000 pan 0] k1 s2 d0 F0 x0 a0=255 r0(720,0,800,600)\n"
         "f10: s3 d0 F0 x-15 r0(0,0,800,600)\n"
         "f11: s4 d6 F3 x-19\n"
         "f18: s0 d0 F0 x-9\n"},
      // Variant 2: pictures 3 (top down), 4 (bottom up) and 2, the zoom over white from frame 70.
      {2, 0, 0,
         "f1: S[se\\se_bun02.ogg level 1000 pan 0] k1 s2 d0 F0 x0 a0=255 r0(0,0,800,60)\n"
         "f10: s3 d0 F0 x-15 r0(0,0,800,600)\n"
         "f11: s4 d12 F3 x-19\n"
         "f24: S[se\\se_bun02.ogg level 1000 pan 0] s5 d0 F0 x0 r0(0,540,800,600)\n"
         "f33: s6 d0 F0 x-15 r0(0,0,800,600)\n"
         "f34: s7 d12 F3 x-19\n"
         "f47: S[se\\se_bun02.ogg level 1000 pan 0] k2 s8 d0 F0 x14 r0(0,0,800,60)\n"
         "f56: s9 d0 F0 x0 r0(0,0,800,600)\n"
         "f57: s10 d12 F3 x-15\n"
         "f70: s11 d0 F0 x20\n"
         "f100: s12 d0 F0 x0 a0=0 r0(-400,-300,1200,900)<(0,0,800,600)\n"
         "f101: s0 d0 F0 x14\n"},
      // Variant 3: the slash, three hits over white (gusya), the slow zoom of A (84 steps), then B's (c from 256,
      // clamped to 255).
      {3, 0, 0,
         "f1: S[se\\se_bun02.ogg level 1000 pan 0] s2 d0 F0 x0 a0=255 a1=0 r0(0,0,800,60) r1(0,0,0,0)\n"
         "f10: s3 d0 F0 x0 r0(0,0,800,600)\n"
         "f11: s4 d4 F0 x0 a0=0\n"
         "f16: s5 d6 F3 x0\n"
         "f23: s6 d6 F3 x0\n"
         "f30: S[se\\se_gusya.ogg level 1000 pan 0] k1 s8 d10 F0 x0 a0=255 r0(0,0,20,12)\n"
         "f41: s9 d10 F0 x0\n"
         "f52: s10 d10 F0 x0\n"
         "f63: k0 s11 d0 F0 x0 a1=255 r1(0,0,20,12)\n"
         "f64: s12 d0 F0 x0 a1=0\n"
         "f148: s13 d0 F0 x0 r0(-50,-75,850,600)<(0,0,20,12)\n"
         "f149: s14 d0 F0 x0 a0=0 a1=244 r1(-58,-81,858,600)<(0,0,20,12)\n"
         "f168: s15 d0 F0 x0 a1=0 r1(-210,-200,1010,600)<(0,0,20,12)\n"
         "f169: s0 d0 F0 x0\n"},
      // Variant 4 with picture 10 (left to right), the long flash over the start of the zoom.
      {4, 0, 10,
         "f1: S[se\\se_bun01.ogg level 1000 pan 0] k1 s2 d0 F0 x0 a0=255 r0(0,0,80,600)\n"
         "f10: s3 d0 F0 x-15 r0(0,0,800,600)\n"
         "f11: s4 d6 F3 x-19 a0=0\n"
         "f18: S[se\\se_bakin.ogg level 1000 pan 0] s5 d6 F0 x-9\n"
         "f25: s6 d0 F11 x0\n"
         "f26: k2 s8 d0 F10 x14 a0=255\n"
         "f56: s9 d0 F0 x14 a0=0 r0(-400,-300,1200,900)<(0,0,800,600)\n"
         "f57: s0 d0 F0 x20\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    sounds.plays.clear();
    auto layer = Layer(c.variant, c.a, c.b);
    GL::CZangekiBase& e = *layer->GetEffect();
    EXPECT_EQ(e.GetStep(), 1);
    const std::string trace = Trace(e, 400);
    EXPECT_EQ(trace, c.trace);
  }
}

TEST_F(Zangeki, LevelsAndShakeCurves) {
  config.SetSetting(GL::Setting::CategoryVolume(1), 35);
  GL::CZangeki2 effect(&config, Recorder());
  EXPECT_EQ(effect.SoundLevel(50), 170) << "50 x 35 / 100 = 17, x 10";
  EXPECT_EQ(effect.SoundLevel(100), 350);
  // Kind 1 decays: amplitude 29 at counters 0 and 1, nothing from 30 on; kind 2 keeps its 20.
  // The sine is read an eighth of a turn on a frame, from 3/8 of a turn (kind 1) or a quarter (kind 2).
  EXPECT_EQ(GL::CZangekiBase::ShakeX(1, 0), 20) << "29 x sin 135 degrees";
  EXPECT_EQ(GL::CZangekiBase::ShakeX(1, 1), 0);
  EXPECT_EQ(GL::CZangekiBase::ShakeX(1, 3), -27) << "27 x sin 270 degrees";
  EXPECT_EQ(GL::CZangekiBase::ShakeX(1, 7), 23);
  EXPECT_EQ(GL::CZangekiBase::ShakeX(1, 28), -2);
  for (int d : {30, 31, 35, 100, 1 << 30}) EXPECT_EQ(GL::CZangekiBase::ShakeX(1, d), 0) << d;
  EXPECT_EQ(GL::CZangekiBase::ShakeX(2, 0), 20);
  EXPECT_EQ(GL::CZangekiBase::ShakeX(2, 1), 14);
  EXPECT_EQ(GL::CZangekiBase::ShakeX(2, 4), -20);
  EXPECT_EQ(GL::CZangekiBase::ShakeX(2, 2147483646), GL::CZangekiBase::ShakeX(2, 2147483646 % 8));
  EXPECT_EQ(GL::CZangekiBase::ShakeX(0, 5), 0);
}

TEST_F(Zangeki, BadVariantsAndPicturesEndCleanly) {
  SmallPictures();
  DebugCapture capture;
  for (int variant : {5, -1, 1000}) {
    GL::CTalkCgImageZangeki layer;
    EXPECT_FALSE(layer.Create(variant, 0, 0, Recorder())) << variant;
    EXPECT_EQ(layer.GetEffect(), nullptr);
    layer.Update();  // nothing to run
  }
  // Variants 1 and 4 with a picture number outside the table: nothing is uncovered and the sequence ends.
  for (int variant : {1, 4}) {
    for (int picture : {12, -1, 1 << 30}) {
      SCOPED_TRACE(std::to_string(variant) + " " + std::to_string(picture));
      capture.Clear();
      auto layer = Layer(variant, 0, picture);
      int frames = 0;
      while (!layer->GetEffect()->IsFinished() && frames < 200) {
        layer->Update();
        ++frames;
      }
      EXPECT_LT(frames, 60);
      EXPECT_EQ(Occurrences(capture, "CZangekiBase: picture number out of range: " + std::to_string(picture)), 1);
      EXPECT_EQ(layer->GetEffect()->GetSprite(0).IsLoaded(), false);
    }
  }
}

TEST_F(Zangeki, MissingFilesLeaveEmptyPartsAndTheSequenceRunsOn) {
  // No picture on disk and no sound loads: each file is named once in the log, nothing plays, the end comes.
  sounds.missing = {"se\\se_kin01.ogg", "se\\se_kin02.ogg", "se\\se_bun01.ogg"};
  DebugCapture capture;
  auto layer = Layer(0, 0, 0);
  int frames = 0;
  while (!layer->GetEffect()->IsFinished() && frames < 400) {
    layer->Update();
    if (++frames % 8 == 0) Drawn([&] { layer->Draw(); });
  }
  EXPECT_LT(frames, 400);
  EXPECT_TRUE(sounds.plays.empty());
  for (const char* file : {"se\\se_kin01.ogg", "se\\se_kin02.ogg", "se\\se_bun01.ogg"})
    EXPECT_EQ(Occurrences(capture, std::string("サウンドロード失敗:") + file), 1) << file;
  // Each picture by the picture reader's line, which says why; the layer's own line would name it again.
  for (const char* file : {"zanobj\\zan005-002.bmp", "zanobj\\zan007-000.bmp", "zanobj\\zan003-000.bmp",
                           "zanobj\\zan006-000.bmp", "zanobj\\zan006-001.bmp"}) {
    EXPECT_EQ(capture.Holding(file), 1) << file;
    EXPECT_EQ(Occurrences(capture, std::string("CImageFileBMP::Load() ファイルがないか開けません: ") + file), 1) << file;
  }
}

TEST_F(Zangeki, FlashAndWipePixels) {
  SmallPictures();
  // Picture 0 whole: red above, blue below the middle.
  WriteBmp("zan/zan000-000.bmp", 800, 600, [](int, int y) { return y < 300 ? 0xC00000u : 0x0000C0u; });
  auto layer = Layer(1, 0, 0);
  const auto frame = [&] {
    layer->Update();
    return Drawn([&] { layer->Draw(); }, 0xFF204020u);
  };
  auto screen = frame();  // the first wipe step: (0, 0)-(800, 60) of the picture in place, black below
  EXPECT_EQ(At(screen, 5, 59), 0xC00000u);
  EXPECT_EQ(At(screen, 5, 60), 0u);
  EXPECT_EQ(At(screen, 630, 470), 0u);
  for (int f = 2; f <= 5; ++f) screen = frame();
  EXPECT_EQ(At(screen, 320, 299), 0xC00000u) << "uncovered in place, not stretched";
  EXPECT_EQ(At(screen, 320, 300), 0u);
  for (int f = 6; f <= 10; ++f) screen = frame();
  EXPECT_EQ(At(screen, 320, 470), 0x0000C0u);
  // Step 3: flash 4, so three drawn frames of nothing but white over the whole 800 x 600 area.
  for (int f = 11; f <= 13; ++f) {
    screen = frame();
    for (auto [x, y] : {std::pair{5, 5}, {320, 100}, {320, 470}, {639, 479}})
      EXPECT_EQ(At(screen, x, y), 0xFFFFFFu) << "frame " << f << " is white only, the picture not drawn";
  }
  screen = frame();
  EXPECT_EQ(At(screen, 320, 100), 0xC00000u) << "the flash over";

  // A device reset: the picture comes back.
  RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
  RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  layer->OnResetDevice();
  const auto again = Drawn([&] { layer->Draw(); }, 0xFF204020u);
  EXPECT_EQ(again, screen);
}

TEST_F(Zangeki, SparkBurstsFadeAndGo) {
  SmallPictures();
  std::uint32_t now = 5000;
  platform::testing::SetClock([&now] { return now; });
  GL::CSparkTexture spark;
  spark.Create();
  spark.Burst(100, 100);
  spark.Burst(101, 99);
  ASSERT_EQ(spark.GetBursts().size(), 2u);
  EXPECT_EQ(spark.GetBursts()[0].pictureA, spark.GetBursts()[1].pictureA) << "the same millisecond";
  EXPECT_EQ(spark.GetBursts()[0].rect, (RECT{90, 94, 110, 106}));
  std::set<bool> chosen;
  for (now = 1; now < 40; ++now) {
    GL::CSparkTexture other;
    other.Burst(0, 0);
    chosen.insert(other.GetBursts()[0].pictureA);
  }
  EXPECT_EQ(chosen.size(), 2u) << "the clock picks either picture";
  platform::testing::SetClock(nullptr);

  for (int draw = 1; draw <= 30; ++draw) {
    Drawn([&] { spark.Draw(); });
    GL::CSparkTexture::SparkBurst first = spark.GetBursts()[0];
    EXPECT_EQ(first.fade.GetValue() == 0, draw == 30) << draw;
  }
  for (int update = 1; update <= 35; ++update) {
    spark.Update();
    EXPECT_EQ(spark.GetBursts().empty(), update == 35) << update;
  }

  // A burst at the corner, moved by the offset, is drawn partly off the screen.
  spark.Burst(0, 0);
  spark.m_OffsetX = 2;
  const auto screen = Drawn([&] { spark.Draw(); });
  EXPECT_EQ(Extent(screen), (RECT{0, 0, 12, 6}));
}

TEST_F(Zangeki, StrikeLayerInThePictureManager) {
  SmallPictures();
  GL::CTalkCgImageManager manager(&config, &pool);
  EXPECT_EQ(manager.GetZangekiRun(), Run::kNone);
  manager.CreateCgZangeki(5, 0, 0);
  EXPECT_FALSE(manager.LastCreateSucceeded());
  EXPECT_EQ(manager.GetZangekiRun(), Run::kNone);

  // A preload built by a loader pass becomes the layer.
  manager.PreloadCgZangeki(4, 0, 12);
  EXPECT_FALSE(manager.RunLoaderPass());
  EXPECT_EQ(manager.GetLoaderCounts().built, 1u);
  EXPECT_EQ(manager.GetPreloadCount(), 1u);
  manager.CreateCgZangeki(4, 0, 12);
  ASSERT_TRUE(manager.LastCreateSucceeded());
  EXPECT_EQ(manager.GetLoaderCounts().taken, 1u);
  manager.BeginTransition(0, 0);
  ASSERT_NE(manager.GetLayerTask(GL::CTalkCgImageManager::kZangekiLayer), nullptr);
  EXPECT_EQ(manager.GetLayerTask(GL::CTalkCgImageManager::kZangekiLayer)->GetKind(), GL::CG_TASK_ZANGEKI);
  EXPECT_EQ(manager.GetZangekiRun(), Run::kRunning);
  int frames = 0;
  while (manager.GetZangekiRun() == Run::kRunning && frames < 100) {
    manager.Update();
    ++frames;
  }
  EXPECT_EQ(manager.GetZangekiRun(), Run::kFinished);
  EXPECT_LT(frames, 100);
  manager.DeleteLayer(GL::CTalkCgImageManager::kZangekiLayer, true);
  EXPECT_EQ(manager.GetZangekiRun(), Run::kNone);
}

// The talk's strike wait over the real picture manager.
class StrikeWait : public TalkBench {
 protected:
  void SetUp() override {
    TalkBench::SetUp();
    talk = std::make_unique<GL::CTalkManager>(config.get(), &pool, &keys, &mouse, false, &game, &table,
                                              settings.get(), std::make_unique<GL::CTalkCgImageManager>(config.get(), &pool));
  }
};

TEST_F(StrikeWait, EndsWithoutAStrikeHoldsWhileOneRunsAndHoldsAgainLater) {
  ASSERT_TRUE(talk->PlayScript(Script("orvane-scenario 1\nShowMsgWindow\nIsZangekiWait\nShowMsg text=\"first\"\n"
                                      "Zangeki p0=1 p4=0\nIsZangekiWait\nShowMsg text=\"second\"\n"
                                      "Zangeki p0=4 p4=2\nIsZangekiWait\nShowMsg text=\"third\"\n")));
  auto& cg = *talk->GetCgImageManager();
  EXPECT_EQ(Next(), "first") << "no strike layer: no wait";
  // Frames until the next text shows; how many of them the strike ran in.
  const auto held = [&](const std::string& text) {
    int running = 0;
    for (int frame = 0; frame < 300 && Shown().empty(); ++frame) {
      running += cg.GetZangekiRun() == Run::kRunning;
      Frame();
    }
    EXPECT_EQ(Shown(), text);
    EXPECT_EQ(cg.GetZangekiRun(), Run::kFinished);
    lastShown = Shown();
    return running;
  };
  Frame(true);
  EXPECT_EQ(held("second"), 18) << "variant 1 runs 18 frames";
  Frame(true);
  EXPECT_EQ(held("third"), 57) << "the later wait holds again, through variant 4's 57 frames";
}

}  // namespace
}  // namespace orvane_test::talk
