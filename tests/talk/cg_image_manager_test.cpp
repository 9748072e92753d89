// The talk's picture manager over the real task control with a recording transition driver: creation at once
// and staged, preloads, property commands and their records, transitions with effects off, failures, and the
// description's save and restore.
#include "../gamebase/gamebase_device.h"
#include "transitions/driver/transiter3d.h"
#include "base/file/archive.h"
#include "gamebase/texture/texture_pool.h"
#include "support/debug_capture.h"
#include "support/eventually.h"
#include "support/read_gate.h"
#include "talk/image/cg_image.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

// A transition driver that draws nothing and records the kinds it is asked to make ("T+5").
class Trace {
 public:
  void Mark(const std::string& word) { text_ += (text_.empty() ? "" : " ") + word; }
  std::string Take() { return std::exchange(text_, std::string()); }
  bool refuse = false;  // the driver cannot make transitions

 private:
  std::string text_;
};

class RecordingDriver : public G3D::ITransiter3D {
 public:
  explicit RecordingDriver(Trace& trace) : trace_(trace) {}
  void SetFactory(G3D::ITrans3DFactory*) override {}
  bool Create(G3D::Trans3DId id) override {
    trace_.Mark("T+" + std::to_string(id));
    return created_ = !trace_.refuse;
  }
  void Release() override { created_ = false; }
  bool IsCreated() override { return created_; }
  bool BeginOldScene() override { return true; }
  bool EndOldScene() override { return true; }
  bool BeginNewScene() override { return true; }
  bool EndNewScene() override { return true; }
  bool Draw(int) override { return true; }

 private:
  Trace& trace_;
  bool created_ = false;
};

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

class CgImageManager : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    // The device reports this much texture memory; the manager starts its loader thread above 40 MiB.
    platform::testing::SetDirectDrawTextureMemory(textureMemory, textureMemory);
    DeviceBench::SetUp();
    config.SetScreenSize(kWidth, kHeight);
    config.SetSetting(GL::Setting::kEffects, 1);
    config.SetSetting(GL::Setting::kMovie, 1);
    manager = std::make_unique<GL::CTalkCgImageManager>(&config, &pool, std::make_unique<RecordingDriver>(trace));
  }
  void TearDown() override {
    manager.reset();
    DeviceBench::TearDown();
  }
  std::uint32_t Screen(int x, int y) {
    return At(Drawn([&] { manager->Draw(); }), x, y);
  }
  // The record's fields that the commands write, one line.
  std::string Record(int layer) {
    const GL::GraphicsData* d = manager->FindRecord(layer);
    if (d == nullptr) return "none";
    std::ostringstream s;
    s << "k" << d->kind << " " << d->file << " shown" << d->shown << " pos" << d->pos.first << "," << d->pos.second
      << " base" << d->extra2.first << "," << d->extra2.second << " final" << d->finalPos.first << ","
      << d->finalPos.second << " b" << d->bright << "/" << d->finalBright << " u" << d->blurOn << d->blur << " s"
      << d->scaleX << " r" << d->rotate << " play" << d->animeSet << d->animePlaying << "@" << d->animeTime
      << " in" << d->inMotionKind << "," << d->inMotionTime << " wave" << d->waveOn << "," << d->waveSpeed << ","
      << d->waveFrequency << "," << d->waveAmplitude;
    return s.str();
  }
  // One frame of the manager's drawing, not read back.
  void DrawFrame() {
    device->BeginScene();
    manager->Draw();
    device->EndScene();
  }
  std::string Bmp(const std::string& name, std::uint32_t rgb, int w = 32, int h = 32) {
    return WriteBmp(name, w, h, [rgb](int, int) { return rgb; });
  }

  Trace trace;
  std::uint32_t textureMemory = 256u << 20;
  GL::CConfigData config;
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  std::unique_ptr<GL::CTalkCgImageManager> manager;
};

// At 40 MiB of texture memory: no loader thread; requests stay unbuilt unless a test runs a pass itself.
class CgImageManagerWithoutLoader : public CgImageManager {
 protected:
  CgImageManagerWithoutLoader() { textureMemory = 40u << 20; }
};

TEST_F(CgImageManager, StagedAndImmediateCreation) {
  manager->CreateCgColor(100, true, kRed, kWidth, kHeight);
  manager->Show(100);
  EXPECT_EQ(Screen(5, 5), 0xFF0000u);

  // Staged while a transition runs: the transition ends first, the old layer stays until the next one.
  manager->BeginTransition(1, 30);
  ASSERT_TRUE(manager->IsTransition());
  manager->CreateCgColor(100, false, kGreen, kWidth, kHeight);
  EXPECT_FALSE(manager->IsTransition());
  EXPECT_EQ(Screen(5, 5), 0xFF0000u);
  EXPECT_EQ(manager->FindRecord(100)->color, kGreen);
  manager->BeginTransition(1, 2);
  for (int i = 0; i < 4; ++i) manager->Update();
  EXPECT_FALSE(manager->IsTransition());
  manager->Show(100);
  EXPECT_EQ(Screen(5, 5), 0x00FF00u);

  // At once: live in the same frame, a running transition left alone; the larger number on top.
  manager->BeginTransition(1, 30);
  manager->CreateCgColor(100, true, kBlue, kWidth, kHeight);
  manager->CreateCgColor(50, true, kRed, kWidth, kHeight);
  EXPECT_TRUE(manager->IsTransition());
  manager->EndTransition();
  manager->Show(100);
  manager->Show(50);
  EXPECT_EQ(Screen(5, 5), 0x0000FFu);
  EXPECT_EQ(manager->GetRecords().m_Layers.back().layer, 50) << "records in creation order";
}

TEST_F(CgImageManager, EffectsOffMakeTheStagedSetLiveInOneFrame) {
  config.SetSetting(GL::Setting::kEffects, 0);
  manager->CreateCgColor(7, false, kGreen, kWidth, kHeight);
  manager->Show(7);
  EXPECT_EQ(Screen(5, 5), 0u);
  trace.Take();
  manager->BeginTransition(5, 30);
  manager->Update();
  EXPECT_FALSE(manager->IsTransition());
  EXPECT_EQ(trace.Take().rfind("T+0", 0), 0u) << "kind 0";
  EXPECT_EQ(Screen(5, 5), 0x00FF00u);
}

TEST_F(CgImageManagerWithoutLoader, PreloadsAreTakenByEqualCreators) {
  const std::string file = Bmp("a.bmp", 0xFFFFFF);
  manager->PreloadCgImage(file);
  manager->PreloadCgImage(file);
  EXPECT_EQ(manager->GetPreloadCount(), 1u);
  manager->CreateCgImage(5, true, file);
  EXPECT_TRUE(manager->LastCreateSucceeded());
  EXPECT_EQ(manager->GetPreloadCount(), 0u);
  // Another speed: the request stays, and the creator loads for itself.
  manager->PreloadCgScrollX(file, 1.0f);
  manager->CreateCgScrollX(6, true, file, 2.0f);
  EXPECT_TRUE(manager->LastCreateSucceeded());
  EXPECT_EQ(manager->GetPreloadCount(), 1u);
  EXPECT_TRUE(manager->IsMovieRequestAbsent("m.wmv"));
  EXPECT_FALSE(manager->HasMovie("m.wmv"));
  manager->Clear();
  EXPECT_EQ(manager->GetPreloadCount(), 0u);
}

TEST_F(CgImageManager, PropertyCommandsFinishPlaysAndWriteRecords) {
  manager->CreateCgImage(10, true, Bmp("p.bmp", 0xFFFFFF));
  manager->AddInfoAnime(10, "pos_x 300 0 100\nbright 40 0 100");
  manager->StartInfoAnime(10, false);
  manager->Update();
  manager->SetPos(10, 50.0f, 60.0f);
  EXPECT_EQ(Record(10), "k0 " + manager->FindRecord(10)->file +
                            " shown0 pos50,60 base50,60 final50,60 b40/40 u00 s1 r0 play00@0 in0,0 wave0,0,0,0");
  EXPECT_FALSE(manager->IsInfoAnimePlaying(10));
  EXPECT_EQ(manager->GetBright(10), 40) << "the play ran to its end first";

  manager->SetBright(10, 300);
  EXPECT_EQ(manager->GetBright(10), 255);
  EXPECT_EQ(manager->FindRecord(10)->bright, 255);
  manager->SetBrightData(10, 300);
  EXPECT_EQ(manager->FindRecord(10)->bright, 300);
  EXPECT_EQ(manager->GetBright(10), 255) << "record only";

  // Commands on numbers without task or record change nothing; getters answer neutral values.
  manager->SetPos(77, 1.0f, 1.0f);
  EXPECT_EQ(Record(77), "none");
  int w = -1, h = -1;
  manager->GetSize(77, &w, &h);
  EXPECT_EQ(w + h, 0);
  EXPECT_EQ(manager->GetCgName(), "");
  manager->CreateCgImage(102, true, Bmp("ev.bmp", 0xFFFFFF));
  EXPECT_EQ(manager->GetCgName(), manager->FindRecord(102)->file);
}

TEST_F(CgImageManager, GettersAnswerForALayerAndNeutrallyWithoutOne) {
  manager->CreateCgImage(10, true, Bmp("g.bmp", 0xFFFFFF, 40, 20));
  manager->SetScale(10, 2.0f, 0.5f, 3.0f, 4.0f);
  manager->SetRotate(10, 64, 5.0f, 6.0f);
  D3DMATRIX moved{};
  moved._11 = moved._22 = moved._33 = moved._44 = 1.0f;
  moved._41 = 7.0f;
  manager->SetMatrix(10, moved);
  manager->SetWave(10, true);
  manager->SetWaveSpeed(10, 3);
  manager->SetWaveFrequency(10, 4);
  manager->SetWaveAmplitude(10, 5);

  float sx = -1.0f, sy = -1.0f;
  int cx = -1, cy = -1, angle = -1;
  manager->GetScale(10, &sx, &sy, &cx, &cy);
  EXPECT_EQ((std::vector<float>{sx, sy, float(cx), float(cy)}), (std::vector<float>{2.0f, 0.5f, 3.0f, 4.0f}));
  manager->GetRotate(10, &angle, &cx, &cy);
  EXPECT_EQ((std::vector<int>{angle, cx, cy}), (std::vector<int>{64, 5, 6}));
  D3DMATRIX got{};
  manager->GetMatrix(10, &got);
  EXPECT_EQ(got._41, 7.0f);
  EXPECT_EQ(got._11, 1.0f);
  EXPECT_EQ((std::vector<int>{manager->GetWaveSpeed(10), manager->GetWaveFrequency(10), manager->GetWaveAmplitude(10)}),
            (std::vector<int>{3, 4, 5}));

  // Without the layer: scale and rotation outputs untouched, the identity, wave values 0.
  sx = sy = -1.0f;
  cx = cy = angle = -1;
  manager->GetScale(77, &sx, &sy, &cx, &cy);
  manager->GetRotate(77, &angle, &cx, &cy);
  EXPECT_EQ((std::vector<float>{sx, sy, float(cx), float(cy), float(angle)}),
            (std::vector<float>{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f}));
  manager->GetMatrix(77, &got);
  EXPECT_EQ((std::vector<float>{got._11, got._22, got._33, got._44, got._41}),
            (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(manager->GetWaveSpeed(77) + manager->GetWaveFrequency(77) + manager->GetWaveAmplitude(77), 0);
}

TEST_F(CgImageManager, ReplayedMotionsAndTheResultsOfTransitionsBlurAndShake) {
  // The replay forms of a motion act as the live ones.
  manager->CreateCgImage(10, true, Bmp("m.bmp", 0xFFFFFF));
  manager->AddInfoAnime3DData(10, "pos_x 300 0 10");
  manager->StartInfoAnime(10, false);
  EXPECT_EQ(manager->FindRecord(10)->finalPos.first, 300);
  manager->FinishInfoAnimeData(10);
  int x = 0, y = 0;
  manager->GetPos(10, &x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_FALSE(manager->IsInfoAnimePlaying(10));
  EXPECT_EQ(manager->FindRecord(10)->pos.first, 300);

  // The blur's record: on with its strength; off again by a gradual or an immediate end.
  EXPECT_TRUE(manager->SetMotionBlurData(9));
  EXPECT_TRUE(manager->GetRecords().m_MotionBlur);
  manager->EndMotionBlurData(30);
  EXPECT_FALSE(manager->GetRecords().m_MotionBlur);
  manager->SetMotionBlurData(9);
  manager->StopMotionBlurData();
  EXPECT_FALSE(manager->GetRecords().m_MotionBlur);
  EXPECT_FALSE(manager->IsMotionBlur()) << "record only";
  EXPECT_TRUE(manager->BeginMotionBlur(5));
  config.SetSetting(GL::Setting::kEffects, 0);
  EXPECT_TRUE(manager->BeginMotionBlur(5)) << "recorded, not started";
  config.SetSetting(GL::Setting::kEffects, 1);
  manager->StopMotionBlur();

  EXPECT_TRUE(manager->BeginTransition(1, 10));
  EXPECT_TRUE(manager->BeginTransitionEx(56, 0, 6, 12, 18));
  trace.refuse = true;
  EXPECT_FALSE(manager->BeginTransition(1, 10)) << "the change stands without animation";
  EXPECT_FALSE(manager->IsTransition());
  EXPECT_FALSE(manager->BeginTransitionEx(56, 0, 6, 12, 18));
  EXPECT_TRUE(manager->BeginShake(2));
  EXPECT_TRUE(manager->BeginShakePower(2, 10));
  EXPECT_TRUE(manager->BeginShakeEx(20, 30, 5, 10, 60, 3));
}

// A record without a task (written by the silent replay) has no play running: Update ends a play recorded on it.
TEST_F(CgImageManager, UpdateEndsThePlayRecordedOnALayerWithoutTask) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    manager->SetCgImageData("r.bmp", 30);
    manager->SetPosData(30, 40.0f, 50.0f);
    manager->StartInfoAnime(30, loop);
    ASSERT_TRUE(manager->FindRecord(30)->animeSet);
    ASSERT_EQ(manager->GetLayer(30), nullptr);
    manager->Update();
    EXPECT_FALSE(manager->FindRecord(30)->animeSet);
    EXPECT_FALSE(manager->FindRecord(30)->animePlaying);
    EXPECT_EQ(manager->FindRecord(30)->pos, (GL::IntPair{40, 50}));
  }
}

// A save taken while a picture change waits shows what the screen shows: the outgoing picture, not the one
// waiting for the transition.
TEST_F(CgImageManager, TheThumbnailShowsWhatTheScreenShowsWhileAChangeWaits) {
  manager->CreateCgImage(10, true, Bmp("red.bmp", 0xFF0000, kWidth, kHeight));
  manager->Show(10);
  manager->CreateCgImage(10, false, Bmp("green.bmp", 0x00FF00, kWidth, kHeight));
  manager->Show(10);
  manager->CreateCgImage(20, false, Bmp("blue.bmp", 0x0000FF, 40, 40));
  manager->Show(20);
  const auto screen = Drawn([&] { manager->Draw(); });
  const auto thumbnail = Drawn([&] { manager->DrawThumbnail(); });
  EXPECT_EQ(At(screen, 5, 5), 0xFF0000u);
  EXPECT_TRUE(thumbnail == screen);
  // After the transition both show the new set.
  manager->BeginTransition(0, 0);
  manager->Update();
  ASSERT_FALSE(manager->IsTransition());
  const auto after = Drawn([&] { manager->Draw(); });
  EXPECT_EQ(At(after, 5, 5), 0x0000FFu);
  EXPECT_EQ(At(after, 100, 100), 0x00FF00u);
  EXPECT_TRUE(Drawn([&] { manager->DrawThumbnail(); }) == after);
}

TEST_F(CgImageManager, FailuresLeaveTheOtherLayersAlone) {
  DebugCapture capture;
  manager->CreateCgColor(1, true, kRed, kWidth, kHeight);
  manager->Show(1);
  const std::string missing = (dataHome_ / "missing.bmp").string();  // a file of this test alone
  manager->CreateCgImage(2, true, missing);
  EXPECT_FALSE(manager->LastCreateSucceeded());
  // Named by the picture reader, which says why (the allocator's own line would name it again).
  EXPECT_TRUE(capture.Contains("CImageFileBMP::Load() ファイルがないか開けません: " + missing));
  EXPECT_EQ(capture.Holding(missing), 1);
  EXPECT_EQ(Record(2), "none");
  EXPECT_EQ(manager->GetLayer(2), nullptr);
  EXPECT_EQ(Screen(5, 5), 0xFF0000u);
  // A movie on a number in use fails (no movie class yet either); the earlier layer stays.
  EXPECT_FALSE(manager->CreateCgMovie(1, true, "m.wmv", 0));
  EXPECT_NE(manager->GetLayer(1), nullptr);
  // Numbers whose task id would leave int32 are refused.
  manager->CreateCgColor(1 << 30, true, kRed, 1, 1);
  EXPECT_FALSE(manager->LastCreateSucceeded());
  // Odd task ids are not layers: DeleteAllLayers leaves them.
  auto* odd = new GL::CTalkCgImageColor;
  ASSERT_TRUE(manager->GetTaskControl().AddTask(odd, 205, true));
  manager->DeleteAllLayers(true);
  EXPECT_TRUE(manager->GetTaskControl().IsExistById(205));
  EXPECT_EQ(manager->GetLayer(1), nullptr);
  EXPECT_TRUE(manager->GetRecords().m_Layers.empty());
}

TEST_F(CgImageManager, SavedDescriptionRebuildsTheLayers) {
  const std::string a = Bmp("a.bmp", 0xFFFFFF, 40, 40);
  // A: moved by SetPos, then by a finished plain play; comes back where the play left it.
  manager->CreateCgImage(10, true, a);
  manager->Show(10);
  manager->SetPos(10, 100.0f, 0.0f);
  manager->AddInfoAnime(10, "pos_x 300 0 5\nscale 2.0 0 0 0 5");
  manager->StartInfoAnime(10, false);
  for (int i = 0; i < 10; ++i) manager->Update();
  // C: saved in the middle of a plain play, D: hidden colour, E (below): a scripted
  // animation record.
  manager->CreateCgColor(30, true, kRed, 10, 10);
  manager->AddInfoAnime(30, "pos_x 90 0 1000");
  manager->StartInfoAnime(30, false);
  manager->Update();
  // B: a looping play at frame 17, an in-motion and a wave.
  manager->CreateCgImage(20, true, a);
  manager->SetInMotion(20, 1, 12);
  manager->BeginShow(20);
  manager->SetWave(20, true);
  manager->SetWaveSpeed(20, 3);
  manager->SetWaveFrequency(20, 4);
  manager->SetWaveAmplitude(20, 5);
  manager->AddInfoAnime(20, "pos_y 100 0 40");
  manager->StartInfoAnime(20, true);
  for (int i = 0; i < 17; ++i) manager->Update();
  manager->CreateCgColor(40, true, kGreen, 10, 10);
  manager->SetCgImageData(a, 50);
  GL::GraphicsData e;
  e.valid = true;
  e.layer = 60;
  e.kind = GL::CG_LAYER_ANIME2;
  manager->BeginShakePower(2, 10);

  GL::TalkCgImageManagerData data;
  manager->GetData(&data);
  data.m_Layers.push_back(e);
  EXPECT_EQ(manager->FindRecord(20)->animeTime, 17);
  VaduZiriZOV4er::Base::File::CArchive store(true);
  store.Serialize(data);
  const std::vector<std::uint8_t> bytes = store.GetBuffer();
  GL::TalkCgImageManagerData loaded;
  VaduZiriZOV4er::Base::File::CArchive load(true);
  load.SerializeBytes(const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
  load.SetStoring(false);
  load.Serialize(loaded);

  GL::CTalkCgImageManager other(&config, &pool, std::make_unique<RecordingDriver>(trace));
  other.SetData(loaded);
  int x = 0, y = 0;
  other.GetPos(10, &x, &y);
  EXPECT_EQ(x, 300) << "the current position, not the base";
  float sx = 0.0f;
  other.GetLayerTask(10)->GetScale(&sx, nullptr, nullptr, nullptr);
  EXPECT_EQ(sx, 2.0f);
  EXPECT_TRUE(other.IsInfoAnimePlaying(20));
  EXPECT_EQ(other.GetInfoAnimeTime(20), 17);
  other.Update();
  other.GetPos(20, &x, &y);
  EXPECT_EQ(y, 42) << "frame 17 of 40 steps to 100 played next";
  EXPECT_TRUE(other.IsWave(20));
  EXPECT_EQ(other.FindRecord(20)->inMotionKind, 1);
  EXPECT_TRUE(other.FindRecord(20)->shown);
  EXPECT_FALSE(other.IsInfoAnimePlaying(30));
  other.GetPos(30, &x, &y);
  EXPECT_EQ(x, 90) << "a plain play comes back at its final values";
  EXPECT_FALSE(other.FindRecord(40)->shown);
  EXPECT_NE(other.GetLayer(50), nullptr);
  EXPECT_EQ(other.GetLayer(60), nullptr);
  EXPECT_EQ(other.FindRecord(60), nullptr);
  EXPECT_TRUE(other.IsShaking());
  EXPECT_EQ(other.GetRecords().m_ShakeParam[0], 10);
}

// ---- the loader ------------------------------------------------------------------------------------------

TEST_F(CgImageManagerWithoutLoader, SinglePassesBuildOneRequestAndHandItOver) {
  EXPECT_FALSE(manager->IsLoaderStarted()) << "40 MiB: no loader thread";
  orvane_test::ReadGate reads;  // counts this thread's reads
  const std::string a = Bmp("a.bmp", 0x102030);
  const std::string b = Bmp("b.bmp", 0x405060);
  manager->PreloadCgImage(a);
  manager->PreloadCgImage(a);
  manager->PreloadCgNoiseEx("missing-noise.bmp", 8, 8);
  manager->PreloadCgNoiseEx("missing-noise.bmp", 8, 8);
  EXPECT_EQ(manager->GetPreloadCount(), 2u) << "one image and one noise request";

  // Queued but never built without the thread: a creator drops the request and loads for itself.
  manager->CreateCgImage(4, true, a);
  EXPECT_TRUE(manager->LastCreateSucceeded());
  EXPECT_EQ(manager->GetPreloadCount(), 1u);
  EXPECT_EQ(manager->GetLoaderCounts().taken, 0u);
  manager->DeleteLayer(4, true);
  manager->Update();  // removed tasks are deleted by the next update
  EXPECT_EQ(pool.GetEntryCount(), 0);

  // A pass builds the image; the creator takes it without reading the file again, a second one loads.
  manager->PreloadCgImage(a);
  manager->PreloadCgImage(b);
  DebugCapture capture;
  EXPECT_TRUE(manager->RunLoaderPass()) << "one built, one left";
  auto counts = manager->GetLoaderCounts();
  EXPECT_EQ(counts.built, 1u);
  EXPECT_EQ(counts.failed, 1u) << "the noise request's picture is missing: dropped on the way";
  EXPECT_EQ(manager->GetPreloadCount(), 2u);
  const int before = reads.OwnReads();
  manager->CreateCgImage(5, true, a);
  EXPECT_TRUE(manager->LastCreateSucceeded());
  EXPECT_EQ(reads.OwnReads(), before) << "the built task became the layer";
  EXPECT_EQ(manager->GetLoaderCounts().taken, 1u);
  manager->Show(5);
  EXPECT_EQ(Screen(5, 5), 0x102030u);
  manager->CreateCgImage(6, true, a);
  EXPECT_TRUE(manager->LastCreateSucceeded());
  EXPECT_EQ(manager->GetLoaderCounts().taken, 1u) << "the second creator loaded for itself";
  EXPECT_FALSE(manager->RunLoaderPass());
  EXPECT_EQ(manager->GetLoaderCounts().built, 2u);

  // A missing file: gone after one pass with one line naming it; the creator then fails as usual, without naming
  // the file again.
  const std::string missing = (dataHome_ / "missing.bmp").string();  // a file of this test alone
  manager->PreloadCgImage(missing);
  EXPECT_FALSE(manager->RunLoaderPass());
  EXPECT_EQ(capture.Holding(missing), 1);
  EXPECT_EQ(manager->GetPreloadCount(), 1u) << "only b's built request is left";
  manager->CreateCgImage(7, true, missing);
  EXPECT_FALSE(manager->LastCreateSucceeded());
  EXPECT_EQ(capture.Holding(missing), 1);

  // A reset reaches the built tasks still waiting; ClearPreloads deletes them.
  manager->OnResetDevice();
  manager->ClearPreloads();
  counts = manager->GetLoaderCounts();
  EXPECT_EQ(counts.deleted, 1u);
  EXPECT_EQ(counts.built, counts.taken + counts.deleted);
  manager->Clear();
  manager->Update();
  EXPECT_EQ(pool.GetEntryCount(), 0);
}

TEST_F(CgImageManager, TheLoaderThreadBuildsAQueuedImageAndStopsWithinAPass) {
  ASSERT_TRUE(manager->IsLoaderStarted());
  orvane_test::ReadGate reads;
  reads.Open();  // the loader's reads pass; this thread's are counted
  const std::string a = Bmp("a.bmp", 0x00A0FF);
  manager->PreloadCgImage(a);
  ASSERT_TRUE(orvane_test::Eventually([&] { return manager->GetLoaderCounts().built == 1; }));
  EXPECT_EQ(reads.OwnReads(), 0);
  manager->CreateCgImage(3, true, a);
  EXPECT_EQ(manager->GetLoaderCounts().taken, 1u);
  EXPECT_EQ(reads.OwnReads(), 0) << "the creator took the loader's task";
  manager->Show(3);
  EXPECT_EQ(Screen(1, 1), 0x00A0FFu);

  // The loader sleeps in its wait now; the stop request wakes it, so the destructor does not wait it out.
  ASSERT_TRUE(orvane_test::Eventually([&] { return manager->GetPreloadCount() == 0; }));
  const auto start = std::chrono::steady_clock::now();
  manager.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(GL::CTalkCgImageManager::kLoaderWaitMs * 9 / 10));
  EXPECT_EQ(pool.GetEntryCount(), 0);
}

// A build held at its first read: the game thread plays 300 frames of commands without waiting once; only a
// creator of the held file waits, for that file alone; the late result is deleted.
TEST_F(CgImageManager, AHeldBuildNeverStallsTheGameThread) {
  const std::string held = Bmp("held.bmp", 0xC08040, 64, 64);
  std::vector<std::string> others;
  for (int i = 0; i < 4; ++i) others.push_back(Bmp("o" + std::to_string(i) + ".bmp", 0x101010u * (i + 1)));
  orvane_test::ReadGate gate;
  manager->PreloadCgImage(held);
  ASSERT_TRUE(gate.WaitHeld());
  for (int frame = 0; frame < 300; ++frame) {
    const std::string& other = others[frame % 4];
    if (frame % 10 == 0) {
      manager->CreateCgImage(10 + frame % 3, frame % 20 == 0, other);
      EXPECT_TRUE(manager->LastCreateSucceeded());
      manager->Show(10 + frame % 3);
    }
    manager->PreloadCgImage(others[(frame + 1) % 4]);
    manager->SetPos(10, static_cast<float>(frame % 50), 0.0f);
    manager->SetBright(11, frame % 256);
    if (frame % 50 == 25) manager->ClearPreloads();
    if (frame % 60 == 30) manager->OnResetDevice();
    if (frame % 100 == 99) manager->DeleteLayer(12, true);
    manager->Update();
    if (frame % 10 == 0) DrawFrame();
    gate.Beat();
  }
  EXPECT_FALSE(gate.WatchdogOpened()) << "a game-thread command waited for the held build";
  EXPECT_EQ(gate.Held(), 1);
  EXPECT_EQ(manager->GetLoaderCounts().built, 0u);

  // A creator of the held file waits for that file's load and shares it; the loader's late task is deleted.
  std::thread opener([&] {
    if (orvane_test::Eventually([&] { return pool.GetWaiterCount() == 1; })) gate.Open();
  });
  manager->CreateCgImage(20, true, held);
  opener.join();
  EXPECT_FALSE(gate.WatchdogOpened());
  EXPECT_TRUE(manager->LastCreateSucceeded());
  ASSERT_TRUE(orvane_test::Eventually([&] { return manager->GetLoaderCounts().deleted >= 1; }));
  EXPECT_EQ(manager->GetLoaderCounts().taken, 0u) << "the late result is not placed";
  manager->Show(20);
  EXPECT_EQ(Screen(2, 2), 0xC08040u);
  manager.reset();
  EXPECT_EQ(pool.GetEntryCount(), 0);
}

// Thousands of frames of creating, deleting, clearing, resets and settings changes while the loader builds every
// buildable kind (and drops the kinds without a class); destroyed at the end while a build is held.
TEST_F(CgImageManager, StressCreatorsAgainstTheLoader) {
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) files.push_back(Bmp("s" + std::to_string(i) + ".bmp", 0x203040u + i, 48, 40));
  files.push_back("missing.bmp");
  std::mt19937 random(69);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int frame = 0; frame < 3000; ++frame) {
    const std::string& file = files[pick(7)];
    switch (pick(12)) {
      case 0: manager->CreateCgImage(1 + pick(6), pick(2) == 0, file); break;
      case 1: manager->CreateCgColor(1 + pick(6), pick(2) == 0, kBlue, 16, 16); break;
      case 2: manager->DeleteLayer(1 + pick(6), pick(2) == 0); break;
      case 3: manager->ClearPreloads(); break;
      case 4: if (pick(10) == 0) manager->Clear(); break;
      case 5: manager->OnResetDevice(); break;
      case 6:
        config.SetSetting(GL::Setting::kEffects, pick(2));
        config.SetScreenSize(pick(2) == 0 ? 800 : 1280, 720);
        config.NotifyUpdate();
        break;
      case 7: manager->PreloadCgNoiseEx(file, 8, 8); break;
      case 8: manager->BeginTransition(1, 3); break;
      default: manager->PreloadCgImage(file); break;
    }
    manager->Update();
    if (frame % 16 == 0) DrawFrame();
  }
  // However few passes the loader got on a loaded machine, one request is built and taken before counting.
  // (A build of a cleared request may still end meanwhile: it counts as built and deleted at once.)
  manager->ClearPreloads();
  const auto before = manager->GetLoaderCounts();
  manager->PreloadCgImage(files[0]);
  ASSERT_TRUE(orvane_test::Eventually([&] {
    const auto now = manager->GetLoaderCounts();
    return now.built - now.deleted > before.built - before.deleted;
  }));
  manager->CreateCgImage(7, true, files[0]);
  EXPECT_TRUE(manager->LastCreateSucceeded());
  manager->ClearPreloads();
  const auto counts = manager->GetLoaderCounts();
  EXPECT_GT(counts.built, 0u);
  EXPECT_GT(counts.taken, before.taken);
  EXPECT_EQ(counts.built, counts.taken + counts.deleted) << "every built task placed or deleted, once";

  // Destroyed while a build is held: the destructor waits for it, and its task is deleted.
  {
    orvane_test::ReadGate gate;
    manager->PreloadCgImage(Bmp("last.bmp", 0xFFFFFF, 64, 64));
    ASSERT_TRUE(gate.WaitHeld());
    std::atomic<bool> destroying{false};
    std::thread opener([&] {
      while (!destroying) std::this_thread::yield();
      gate.Open();
    });
    destroying = true;
    manager.reset();
    opener.join();
    EXPECT_FALSE(gate.WatchdogOpened());
  }
  EXPECT_EQ(pool.GetEntryCount(), 0);
}

}  // namespace
}  // namespace orvane_test::talk
