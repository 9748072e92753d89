// A scene script's particle field at 1280 x 720 on the software device: count 1,000 over five 32 x 32 pictures,
// after its warm-up, its Update and Draw per frame (BM_ParticleFrame), beside the same number of 32 x 32 plain
// additive draws of one picture at fixed places as the reference (BM_PlainAddDraws); and the field's Load with
// its 1,000 warm-up updates (BM_ParticleLoad). Targets: a particle frame within a quarter of the 16.7 ms frame
// budget with all row workers (ORVANE_RENDER_THREADS=1 gives the single-threaded figure), and a Load within one
// frame budget.
//
// A scene script's frame (BM_ScriptSpriteFrame): the wake-up of a script that moves, turns and fades 100 sprites
// through about 600 native calls and reads the input, then the draw of the sprites; BM_ScriptWakeUp is the
// wake-up alone. Targets: the wake-up within 2% of the frame budget, the whole frame within a quarter of it.
//
// The sample title through the scripted frame (BM_TitleFrameThroughFrame): the frame's Update (its scene control
// and the title's script scene, woken once a frame) and its Draw (the backdrop, the logo and the two captioned
// buttons) at 1280 x 720, beside the same four pictures drawn straight from the texture pool as the reference
// (BM_TitlePicturesAlone). Target: within a quarter of the frame budget with all row workers.
//
// The talk scene of the scripted frame (kind 1) over the sample scenario with its quit box standing open
// (BM_TalkBoxFrameThroughFrame): the frame's Update (the box, the talk's input, Update and window buttons) and its
// Draw (the talk's pictures, message window and text, the box's backdrop, box and buttons), beside the same
// pictures drawn straight from a pool (BM_TalkBoxPicturesAlone). Target: within a quarter of the frame budget
// with all row workers (ORVANE_RENDER_THREADS=1 gives the single-threaded figure).
//
// The settings screen of the scripted frame (kind 3) over the sample layout, the pointer resting on the text
// speed slider so its help line stands (BM_ConfigFrameThroughFrame): the frame's Update (the box, 100 buttons,
// 7 sliders, captions and the settings written back) and its Draw (backdrop, labels, 57 buttons, the sliders,
// the read-outs and the caption), beside the same cells drawn straight from a pool (BM_ConfigPicturesAlone).
// Target: within a quarter of the frame budget with all row workers.
//
// The picture gallery of the scripted frame (kind 4) over the sample layout with a 4 x 3 grid and 12 seen entries,
// the pointer resting on a frame so its entry caption stands (BM_GalleryFrameThroughFrame): the frame's Update
// (the box, 30 buttons, 12 frames of each layer, the captions) and its Draw (backdrop, title, buttons, 24 frames,
// 12 thumbnails and the caption), beside the same cells drawn straight from a pool (BM_GalleryPicturesAlone).
// Target: within a quarter of the frame budget with all row workers (ORVANE_RENDER_THREADS=1 gives the
// single-threaded figure).
//
// The music room of the scripted frame (kind 6) over the sample layout with a 3 x 6 grid of 18 heard tracks, a
// track playing and the pointer resting on a track button (BM_MusicRoomFrameThroughFrame): the frame's Update (the
// box, 37 buttons, 18 track buttons, the end-of-track check) and its Draw (backdrop, title, menu, player and track
// buttons, the title and state pictures), beside the same cells drawn straight from a pool
// (BM_MusicRoomPicturesAlone). Target: within a quarter of the frame budget with all row workers
// (ORVANE_RENDER_THREADS=1 gives the single-threaded figure).
//
// The load screen of the scripted frame (kind 8) over the sample layout, its 4 x 3 slots all saved with their
// thumbnails and the pointer resting on the first slot so its details (number, date, time, phase) stand
// (BM_LoadScreenFrameThroughFrame): the frame's Update (the box, 30 buttons, 12 frames of each layer, the
// thumbnails) and its Draw (backdrop, plate, buttons, 24 frames, 12 thumbnails and 24 detail cells),
// beside the same cells drawn straight from a pool (BM_LoadScreenPicturesAlone). Target: within a quarter of the
// frame budget with all row workers (ORVANE_RENDER_THREADS=1 gives the single-threaded figure).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fstream>

#include "base/app/initializer.h"
#include "base/input/mouse.h"
#include "base/input/virtual_key.h"
#include "gamebase/texture/texture_pool.h"
#include "scriptframe/frame/execute_config_scene.h"
#include "scriptframe/frame/execute_data_scene.h"
#include "scriptframe/frame/execute_gallery_scene.h"
#include "scriptframe/frame/execute_sound_view_scene.h"
#include "sound/directsound/direct_sound.h"
#include "scriptframe/frame/execute_talk_scene.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/record/setting_index.h"
#include "platform/win32/path.h"
#include "scriptframe/frame/game_frame_with_script.h"
#include "scriptframe/script/game_script.h"
#include "squirrel/sqstd/sqstdaux.h"
#include "scriptframe/script/script_particle_task.h"
#include "graphics3d/quad/quad.h"
#include "tools/placeholder/placeholder.h"
#include "two_picture_screen.h"

namespace {

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript_ParticleSpriteTask;
using VaduZiriZOV4er::GameFrameWithScript::SetParticleRandomSeed;

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kCount = 1000;
constexpr int kSpeed = 1;  // slow: the most particles alive at once
constexpr int kAngle = 270;  // falling from the top edge
const char* const kColours[5] = {"f0f0ff", "c0d0ff", "ffe0c0", "a0ffa0", "ffffff"};

std::uint32_t Black(int, int) { return 0xFF000000u; }

class ParticleScene {
 public:
  ParticleScene()
      : folder_(std::filesystem::temp_directory_path() / ("orvane-bench-particles-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    screen_ = std::make_unique<orvane_bench::TwoPictureScreen>(kWidth, kHeight, "OrvaneParticleBench",
                                                                folder_.c_str(), Black, Black);
    for (int i = 0; i < 5; ++i) {
      names_[i] = (folder_ / ("p" + std::to_string(i) + ".bmp")).string();
      VaduZiriZOV4er::Tools::PlaceholderPicture picture;
      std::string error;
      const std::string line = "p" + std::to_string(i) + ".bmp fill w=32 h=32 colour=" + kColours[i];
      if (!VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error) ||
          !VaduZiriZOV4er::Tools::WritePlaceholder(picture, folder_.string(), &error))
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    if (!screen_->Ready()) return;
    SetParticleRandomSeed(1);
    field_ = std::make_unique<CGameScript_ParticleSpriteTask>(&pool_, kWidth, kHeight);
    field_->Load(names_, kAngle, kSpeed, kCount);
    ready_ = !field_->GetParticles().empty();
  }
  ~ParticleScene() {
    field_.reset();
    screen_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ParticleScene(const ParticleScene&) = delete;
  ParticleScene& operator=(const ParticleScene&) = delete;

  bool Ready() const { return ready_; }
  G3D::CD3DDevice* Device() { return screen_->Device(); }
  CGameScript_ParticleSpriteTask& Field() { return *field_; }
  VaduZiriZOV4er::GameBase::CTexturePool& Pool() { return pool_; }
  const std::string (&Names() const)[5] { return names_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<orvane_bench::TwoPictureScreen> screen_;
  VaduZiriZOV4er::GameBase::CTexturePool pool_;
  std::string names_[5];
  std::unique_ptr<CGameScript_ParticleSpriteTask> field_;
  bool ready_ = false;
};

ParticleScene& TheScene() {
  static ParticleScene scene;
  return scene;
}

template <class Draw>
void Frame(ParticleScene& scene, Draw draw) {
  scene.Device()->ClearTarget(0xFF000000u);
  scene.Device()->BeginScene();
  draw();
  scene.Device()->EndScene();
}

// The field's frame: Update, then Draw.
void BM_ParticleFrame(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  CGameScript_ParticleSpriteTask& field = scene.Field();
  orvane_bench::MeasureFrames(
      state,
      [&] {
        field.Update();
        Frame(scene, [&] { field.Draw(); });
      },
      kFrameBudgetMs);
  state.counters["particles"] = static_cast<double>(field.GetParticles().size());
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond);

// The reference: as many plain additive 32 x 32 draws of one picture, on a fixed grid.
void BM_PlainAddDraws(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  const std::size_t count = scene.Field().GetParticles().size();
  G3D::ITexture* picture = scene.Pool().CreateTexture(scene.Names()[0], true);
  if (picture == nullptr) return state.SkipWithError("no picture");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        Frame(scene, [&] {
          for (std::size_t i = 0; i < count; ++i) {
            const auto x = static_cast<float>((i * 37) % (kWidth - 32));
            picture->DrawAdd(x, static_cast<float>((i * 53) % (kHeight - 32)), 0xFFFFFFFFu);
          }
        });
      },
      kFrameBudgetMs);
  scene.Pool().ReleaseTexture(picture);
  state.counters["draws"] = static_cast<double>(count);
}
BENCHMARK(BM_PlainAddDraws)->Unit(benchmark::kMillisecond);

// A field's Load: the five pictures from the pool (already held by the running field) and the 1,000 warm-up
// updates.
void BM_ParticleLoad(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  CGameScript_ParticleSpriteTask field(&scene.Pool(), kWidth, kHeight);
  orvane_bench::MeasureFrames(state, [&] { field.Load(scene.Names(), kAngle, kSpeed, kCount); }, kFrameBudgetMs);
}
BENCHMARK(BM_ParticleLoad)->Unit(benchmark::kMillisecond);

// The scene script: 100 sprites of one picture, each frame placed on a circle, turned and faded (six natives
// each with the sine table), the Escape key and the pointer read, then Suspend.
constexpr const char* kSpriteScript = R"(
function main() {
  for (local frame = 0; ; frame++) {
    if (IsPushKey("VK_ESCAPE", 1)) return;
    local mx = GetMousePosX();
    for (local i = 0; i < 100; i++) {
      local a = frame + i * 5;
      SetSpritePos(i, 608 + (GetCos(a) * 300).tointeger() + mx, 344 + (GetSin(a) * 300).tointeger());
      SetSpriteRotate(i, 0, 0, a * 2, 16, 16);
      SetSpriteBright(i, 128 + (GetSin(a * 3) * 127).tointeger());
      SetSpriteScale(i, 1.5, 1.5, 16, 16);
    }
    Suspend();
  }
}
)";

class ScriptSpriteScene {
 public:
  explicit ScriptSpriteScene(ParticleScene& scene) {
    HSQUIRRELVM v = sq_open(1024);
    sqstd_seterrorhandlers(v);
    host_.GetSquirrel().SetVM(v);
    host_.SetTexturePool(&scene.Pool());
    host_.RegisterFunctions();
    const std::filesystem::path file = std::filesystem::path(scene.Names()[0]).parent_path() / "main.txt";
    std::ofstream(file) << kSpriteScript;
    if (!host_.GetSquirrel().Load(platform::FromNativePath(file.string()))) return;
    for (int i = 0; i < kSprites; ++i) {
      if (!host_.LoadSprite(i, scene.Names()[i % 5], true)) return;
    }
    sq_pushroottable(v);
    sq_pushstring(v, "main", -1);
    if (SQ_FAILED(sq_get(v, -2))) return;
    sq_pushroottable(v);
    ready_ = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)) && host_.GetSquirrel().IsSuspended();
  }
  bool Ready() const { return ready_; }
  VaduZiriZOV4er::GameFrameWithScript::CGameScript& Host() { return host_; }

 private:
  static constexpr int kSprites = 100;
  VaduZiriZOV4er::GameFrameWithScript::CGameScript host_;
  bool ready_ = false;
};

ScriptSpriteScene& TheSpriteScene() {
  static ScriptSpriteScene scene(TheScene());
  return scene;
}

// The wake-up of the script with its natives, without the draw.
void BM_ScriptWakeUp(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheSpriteScene().Ready()) return state.SkipWithError("no device or no script");
  auto& host = TheSpriteScene().Host();
  orvane_bench::MeasureFrames(state, [&] { host.Update(); }, kFrameBudgetMs);
}
BENCHMARK(BM_ScriptWakeUp)->Unit(benchmark::kMillisecond);

// The whole frame: the wake-up, then the 100 sprites drawn.
void BM_ScriptSpriteFrame(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheSpriteScene().Ready()) return state.SkipWithError("no device or no script");
  auto& host = TheSpriteScene().Host();
  orvane_bench::MeasureFrames(
      state,
      [&] {
        host.Update();
        Frame(scene, [&] { host.Draw(); });
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_ScriptSpriteFrame)->Unit(benchmark::kMillisecond);

#if defined(ORVANE_PLACEHOLDER_LIST) && defined(ORVANE_SCENE_FOLDER)
// The sample title's pictures drawn into the particle scene's folder, which becomes the current folder (the
// frame reads "cfg\\init.ini" and the script its pictures from there), and the frame on the title script.
class TitleScene {
 public:
  explicit TitleScene(ParticleScene& scene) {
    const std::filesystem::path folder = std::filesystem::path(scene.Names()[0]).parent_path();
    std::ifstream list(ORVANE_PLACEHOLDER_LIST);
    std::string line, error;
    while (std::getline(list, line)) {
      if (line.rfind("scene\\", 0) != 0) continue;
      VaduZiriZOV4er::Tools::PlaceholderPicture picture;
      if (!VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error) ||
          !VaduZiriZOV4er::Tools::WritePlaceholder(picture, folder.string(), &error))
        return;
      files_.push_back(line.substr(0, line.find(' ')));
    }
    std::filesystem::create_directories(folder / "scene");
    std::filesystem::copy_file(std::filesystem::path(ORVANE_SCENE_FOLDER) / "title.txt", folder / "scene" / "title.txt",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(folder);
    frame_ = std::make_unique<VaduZiriZOV4er::GameFrameWithScript::CGameFrameWithScript>();
    frame_->GetConfig().SetScreenSize(kWidth, kHeight);
    frame_->JumpScriptScene("scene\\title.txt", "scene", 0, 0);
    for (int i = 0; i < 3; ++i) frame_->Update();
    ready_ = frame_->GetSceneControl()->m_TaskControl.GetTaskById(0) != nullptr && files_.size() >= 6;
  }
  bool Ready() const { return ready_; }
  VaduZiriZOV4er::GameFrameWithScript::CGameFrameWithScript& Frame() { return *frame_; }
  const std::vector<std::string>& Files() const { return files_; }

 private:
  std::vector<std::string> files_;
  std::unique_ptr<VaduZiriZOV4er::GameFrameWithScript::CGameFrameWithScript> frame_;
  bool ready_ = false;
};

TitleScene& TheTitleScene() {
  static TitleScene scene(TheScene());
  return scene;
}

// A scripted frame's Update and Draw, measured a frame at a time.
void MeasureScriptedFrames(benchmark::State& state, ParticleScene& scene,
                           VaduZiriZOV4er::GameFrameWithScript::CGameFrameWithScript& frame) {
  orvane_bench::MeasureFrames(
      state,
      [&] {
        frame.Update();
        Frame(scene, [&] { frame.Draw(); });
      },
      kFrameBudgetMs);
}

void BM_TitleFrameThroughFrame(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheTitleScene().Ready()) return state.SkipWithError("no device or no title");
  MeasureScriptedFrames(state, scene, TheTitleScene().Frame());
}
BENCHMARK(BM_TitleFrameThroughFrame)->Unit(benchmark::kMillisecond);

// The reference: the backdrop, the logo and a cell of each button sheet drawn at the title's places.
void BM_TitlePicturesAlone(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheTitleScene().Ready()) return state.SkipWithError("no device or no title");
  auto& pool = scene.Pool();
  G3D::ITexture* backdrop = pool.CreateTexture("scene\\bg_title.bmp", true);
  G3D::ITexture* logo = pool.CreateTexture("scene\\title_logo.bmp", true);
  G3D::ITexture* start = pool.CreateTexture("scene\\btn_start.bmp", true);
  G3D::ITexture* quit = pool.CreateTexture("scene\\btn_quit.bmp", true);
  if (backdrop == nullptr || logo == nullptr || start == nullptr || quit == nullptr)
    return state.SkipWithError("no pictures");
  const G3D::RectF cell{0.0f, 0.0f, 240.0f, 56.0f};
  orvane_bench::MeasureFrames(
      state,
      [&] {
        Frame(scene, [&] {
          backdrop->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
          logo->Draw(340.0f, 120.0f, 0xFFFFFFFFu);
          start->DrawStretch(G3D::RectF{520.0f, 420.0f, 760.0f, 476.0f}, cell, 0xFFFFFFFFu);
          quit->DrawStretch(G3D::RectF{520.0f, 500.0f, 760.0f, 556.0f}, cell, 0xFFFFFFFFu);
        });
      },
      kFrameBudgetMs);
  for (G3D::ITexture* t : {backdrop, logo, start, quit}) pool.ReleaseTexture(t);
}
BENCHMARK(BM_TitlePicturesAlone)->Unit(benchmark::kMillisecond);
#endif

#if defined(ORVANE_GAME_DIR)
namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

// The sample game's data (settings, pictures, the compiled sample scenario) copied into the particle scene's
// folder, which becomes the current folder; the frame plays the sample scenario in its talk scene and opens the
// quit box over its first message.
// A scripted frame over the sample game's data: the named folders copied into the particle scene's folder,
// which becomes the current folder, and the frame built there; Lend gives it the input, which makes its talks.
class SampleFrameScene {
 public:
  SampleFrameScene(ParticleScene& scene, std::initializer_list<const char*> folders) {
    const std::filesystem::path folder = std::filesystem::path(scene.Names()[0]).parent_path();
    std::error_code ec;
    for (const char* sub : folders) {
      std::filesystem::copy(std::filesystem::path(ORVANE_GAME_DIR) / sub, folder / sub,
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                            ec);
      if (ec) return;
    }
    std::filesystem::current_path(folder);
    settings_ = std::make_unique<VaduZiriZOV4er::Base::AppFrame::CInitializerScript>("cfg\\init.ini");
    frame_ = std::make_unique<GF::CGameFrameWithScript>();
  }
  ~SampleFrameScene() { frame_.reset(); }
  SampleFrameScene(const SampleFrameScene&) = delete;
  SampleFrameScene& operator=(const SampleFrameScene&) = delete;
  bool Ready() const { return ready_; }
  GF::CGameFrameWithScript& Frame() { return *frame_; }

 protected:
  bool Copied() const { return frame_ != nullptr; }
  void Lend(VaduZiriZOV4er::Base::Input::IMouse* mouse) {
    frame_->SetTalkSettings(settings_.get());
    frame_->SetMouse(mouse);
    frame_->SetVirtualKey(&keys_);
  }

  std::unique_ptr<VaduZiriZOV4er::Base::AppFrame::CInitializerScript> settings_;
  VaduZiriZOV4er::Base::Input::CVirtualKey keys_;
  std::unique_ptr<GF::CGameFrameWithScript> frame_;
  bool ready_ = false;
};

// The scene of a benchmark, made once.
template <class Scene>
Scene& TheSampleScene() {
  static Scene scene(TheScene());
  return scene;
}

// Cell col of a sheet of w x h cells in a row, drawn at (x, y).
void DrawCell(G3D::ITexture* t, int col, float w, float h, float x, float y) {
  const float u = static_cast<float>(col) * w;
  t->DrawStretch(G3D::RectF{x, y, x + w, y + h}, G3D::RectF{u, 0.0f, u + w, h}, 0xFFFFFFFFu);
}

// The pictures of the names from the pool; false (with what was taken given back) when one is missing.
bool TakePictures(VaduZiriZOV4er::GameBase::CTexturePool& pool, std::initializer_list<const char*> names,
                  std::vector<G3D::ITexture*>* pictures) {
  for (const char* name : names) {
    G3D::ITexture* picture = pool.CreateTexture(name, true);
    if (picture == nullptr) {
      for (G3D::ITexture* t : *pictures) pool.ReleaseTexture(t);
      pictures->clear();
      return false;
    }
    pictures->push_back(picture);
  }
  return true;
}

class TalkBoxScene : public SampleFrameScene {
 public:
  explicit TalkBoxScene(ParticleScene& scene) : SampleFrameScene(scene, {"bg", "st", "obj", "sys", "cfg", "scr"}) {
    if (!Copied()) return;
    auto& config = frame_->GetConfig();
    config.SetSetting(Setting::kWindowType, 0);
    config.SetSetting(Setting::kWidthClass, 0);
    config.SetSetting(Setting::kTextSpeed, 100);
    config.SetSetting(Setting::kConfirm, 1);
    config.UpdateScreenSize();
    Lend(&mouse_);
    frame_->CallFastTalkScene("scr\\sample.txt", false, 0, 0);
    GF::CExecuteTalkScene* talk = nullptr;
    for (int i = 0; i < 300 && talk == nullptr; ++i) {
      frame_->Update();
      talk = dynamic_cast<GF::CExecuteTalkScene*>(
          frame_->GetSceneControl()->m_TaskControl.GetTaskById(GF::kSceneTalk));
      auto* messages = frame_->GetTalkManager(false)->GetMessageManager();
      if (talk != nullptr && (!messages->GetMsgTask().IsVisible() || messages->IsMessageMovingIn())) talk = nullptr;
    }
    if (talk == nullptr || !talk->GetMessageBox()->Open(GF::CGameScript_MessageBoxTask::kKindExit)) return;
    talk->GetMessageBox()->Show();
    for (int i = 0; i < GF::CGameScript_MessageBoxTask::kSlideFrames + 1; ++i) frame_->Update();
    ready_ = talk->GetMessageBox()->GetState() == GF::CGameScript_MessageBoxTask::kOpen;
  }

  ~TalkBoxScene() { frame_.reset(); }  // before the mouse it was lent

 private:
  VaduZiriZOV4er::Base::Input::CMouse mouse_;
};

TalkBoxScene& TheTalkBoxScene() { return TheSampleScene<TalkBoxScene>(); }

void BM_TalkBoxFrameThroughFrame(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheTalkBoxScene().Ready()) return state.SkipWithError("no device or no talk");
  MeasureScriptedFrames(state, scene, TheTalkBoxScene().Frame());
}
BENCHMARK(BM_TalkBoxFrameThroughFrame)->Unit(benchmark::kMillisecond);

// The reference: the background, the two characters, the window's frame, the backdrop over the screen, the box
// and its two buttons drawn plainly at their places.
void BM_TalkBoxPicturesAlone(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheTalkBoxScene().Ready()) return state.SkipWithError("no device or no talk");
  auto& pool = scene.Pool();
  std::vector<G3D::ITexture*> pictures;
  if (!TakePictures(pool,
                    {"bg\\room.bmp", "st\\misaki.bmp", "st\\sota.bmp", "obj\\msgwin.bmp", "sys\\msgbox_exit.bmp",
                     "sys\\msgbox_yes.bmp", "sys\\msgbox_no.bmp"},
                    &pictures))
    return state.SkipWithError("no pictures");
  const G3D::RectF button{0.0f, 0.0f, 140.0f, 44.0f};
  orvane_bench::MeasureFrames(
      state,
      [&] {
        Frame(scene, [&] {
          pictures[0]->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
          pictures[1]->Draw(140.0f, 160.0f, 0xFFFFFFFFu);
          pictures[2]->Draw(740.0f, 160.0f, 0xFFFFFFFFu);
          pictures[3]->Draw(40.0f, 490.0f, 0xFFFFFFFFu);
          G3D::DrawColorRect(scene.Device(), 0x64000000u, 0.0f, 0.0f, kWidth, kHeight);
          pictures[4]->Draw(400.0f, 240.0f, 0xFFFFFFFFu);
          pictures[5]->DrawStretch(G3D::RectF{450.0f, 420.0f, 590.0f, 464.0f}, button, 0xFFFFFFFFu);
          pictures[6]->DrawStretch(G3D::RectF{690.0f, 420.0f, 830.0f, 464.0f}, button, 0xFFFFFFFFu);
        });
      },
      kFrameBudgetMs);
  for (G3D::ITexture* t : pictures) pool.ReleaseTexture(t);
}
BENCHMARK(BM_TalkBoxPicturesAlone)->Unit(benchmark::kMillisecond);

// A mouse resting at one place, no button down.
class RestingMouse : public VaduZiriZOV4er::Base::Input::IMouse {
 public:
  RestingMouse(int x, int y) : x_(x), y_(y) {}
  bool Update() override { return true; }
  bool IsPress(int) override { return false; }
  bool IsPushDown(int) override { return false; }
  bool IsPushUp(int) override { return false; }
  bool SetPos(const POINT&) override { return false; }
  bool SetPos(std::int32_t, std::int32_t) override { return false; }
  void GetPos(POINT* p) override { *p = POINT{x_, y_}; }
  void GetPos(std::int32_t* x, std::int32_t* y) override {
    *x = x_;
    *y = y_;
  }
  bool IsLeftPress() override { return false; }
  bool IsRightPress() override { return false; }
  bool IsMiddlePress() override { return false; }
  bool IsLeftPushDown() override { return false; }
  bool IsRightPushDown() override { return false; }
  bool IsMiddlePushDown() override { return false; }
  bool IsLeftPushUp() override { return false; }
  bool IsRightPushUp() override { return false; }
  bool IsMiddlePushUp() override { return false; }
  int GetWheel() override { return 0; }
  void Lock(std::uint32_t) override {}
  void LockFrames(std::uint32_t) override {}
  bool IsLocked() override { return false; }
  bool IsValid() override { return true; }

 private:
  int x_, y_;
};

// The sample game's settings screen, in the particle scene's folder, with help captions on and the pointer on
// the text speed slider.
class ConfigScene : public SampleFrameScene {
 public:
  static constexpr int kSliderX = 1000, kFirstSliderY = 100, kSliderStep = 50;
  explicit ConfigScene(ParticleScene& scene) : SampleFrameScene(scene, {"scene", "sys", "cfg"}) {
    if (!Copied()) return;
    auto& config = frame_->GetConfig();
    config.SetScreenSize(kWidth, kHeight);
    config.SetSetting(Setting::kHelpCaptions, 1);
    config.SetSetting(Setting::kEffectSpeed, 150);  // the wait read-out with both marks
    Lend(&mouse_);
    frame_->CallFastKindScene(GF::kSceneConfig, 0, 0);
    for (int i = 0; i < 40; ++i) frame_->Update();  // the caption fully in
    auto* screen = dynamic_cast<GF::CExecuteConfigScene*>(
        frame_->GetSceneControl()->m_TaskControl.GetTaskById(GF::kSceneConfig));
    ready_ = screen != nullptr && screen->Mater(1).IsUsable() &&
             screen->Menu().Captions().Get(GF::CExecuteConfigScene::kButtonCount + 1) != nullptr &&
             screen->Menu().Captions().Get(GF::CExecuteConfigScene::kButtonCount + 1)->IsVisible();
  }

  ~ConfigScene() { frame_.reset(); }  // before the mouse it was lent

 private:
  RestingMouse mouse_{kSliderX + 60, kFirstSliderY + kSliderStep + 10};
};

ConfigScene& TheConfigScene() { return TheSampleScene<ConfigScene>(); }

void BM_ConfigFrameThroughFrame(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheConfigScene().Ready()) return state.SkipWithError("no device or no settings screen");
  MeasureScriptedFrames(state, scene, TheConfigScene().Frame());
}
BENCHMARK(BM_ConfigFrameThroughFrame)->Unit(benchmark::kMillisecond);

// The reference: the sample layout's cells at their places (backdrop, title, 15 labels, 8 menu, 3 command, 14
// choice and 20 voice buttons, 7 sliders of fill, frame and knob, 20 read-out digits and one caption).
void BM_ConfigPicturesAlone(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheConfigScene().Ready()) return state.SkipWithError("no device or no settings screen");
  auto& pool = scene.Pool();
  std::vector<G3D::ITexture*> p;
  if (!TakePictures(pool,
                    {"scene\\cfg_bg.bmp", "scene\\cfg_title.bmp", "scene\\cfg_labels.bmp", "scene\\cfg_menu.bmp",
                     "scene\\cfg_cmd.bmp", "scene\\cfg_radio.bmp", "scene\\cfg_voice.bmp", "scene\\cfg_fill.bmp",
                     "scene\\cfg_frame.bmp", "scene\\cfg_knob.bmp", "scene\\cfg_digits.bmp", "scene\\cap_text.bmp"},
                    &p))
    return state.SkipWithError("no pictures");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        Frame(scene, [&] {
          p[0]->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
          p[1]->Draw(40.0f, 24.0f, 0xFFFFFFFFu);
          for (int i = 0; i < 15; ++i) {
            DrawCell(p[2], i, 120.0f, 36.0f, i < 8 ? 40.0f : 870.0f, static_cast<float>(100 + 50 * (i < 8 ? i : i - 8)));
          }
          for (int i = 0; i < 8; ++i) DrawCell(p[3], i, 120.0f, 40.0f, static_cast<float>(40 + 150 * i), 660.0f);
          for (int i = 0; i < 3; ++i) DrawCell(p[4], i, 120.0f, 40.0f, static_cast<float>(860 + 140 * i), 600.0f);
          for (int i = 0; i < 14; ++i) {
            DrawCell(p[5], i, 110.0f, 36.0f, static_cast<float>(200 + 120 * (i % 5)), static_cast<float>(100 + 50 * (i / 2)));
          }
          for (int i = 0; i < 20; ++i) DrawCell(p[6], i, 40.0f, 32.0f, static_cast<float>(200 + 46 * i), 470.0f);
          for (int i = 0; i < 7; ++i) {
            const float y = static_cast<float>(100 + 50 * i);
            DrawCell(p[7], 0, 90.0f, 20.0f, 1000.0f, y + 6.0f);
            p[8]->Draw(998.0f, y + 4.0f, 0xFFFFFFFFu);
            p[9]->Draw(1086.0f, y + 2.0f, 0xFFFFFFFFu);
            for (int d = 0; d < 3; ++d) DrawCell(p[10], d, 20.0f, 28.0f, static_cast<float>(1246 - 20 * d), y + 4.0f);
          }
          p[11]->Draw(40.0f, 610.0f, 0xFFFFFFFFu);
        });
      },
      kFrameBudgetMs);
  for (G3D::ITexture* t : p) pool.ReleaseTexture(t);
}
BENCHMARK(BM_ConfigPicturesAlone)->Unit(benchmark::kMillisecond);
// The sample picture gallery on a 4 x 3 grid of 12 seen entries (the sample thumbnails in turn), with help
// captions on and the pointer on the first frame. The sample's frames are 264 x 160: four columns are the most
// the 1,280 wide screen holds right of the page buttons, three rows the most below the title (the third row
// covers the sub-page buttons' row, unused with one sub-page).
class GalleryScene : public SampleFrameScene {
 public:
  static constexpr int kColumns = 4, kRows = 3, kEntries = kColumns * kRows;
  static constexpr int kX = 200, kY = 80, kStepX = 268, kStepY = 164;
  static const char* const kThumbs[10];
  explicit GalleryScene(ParticleScene& scene) : SampleFrameScene(scene, {"scene", "sys", "cfg"}) {
    if (!Copied()) return;
    std::ifstream in("cfg/CgViewScene.ini", std::ios::binary);
    std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The grid's size, and the origins and steps of the lower frames, the upper frames and the thumbnails in the
    // "#frame" section, each thumbnail keeping its place within its frame.
    if (!SetGrid(&layout)) {
      std::fprintf(stderr, "GalleryScene: cfg/CgViewScene.ini has no grid this scene can change\n");
      return;
    }
    std::ofstream("cfg/CgViewScene.ini", std::ios::binary) << layout;
    std::string table;
    for (int i = 0; i < kEntries; ++i) {
      table += "#p,0,scene\\thumb\\" + std::string(kThumbs[i % 10]) + ".bmp,scene\\cap_" + kThumbs[i % 10] +
               ".bmp,,\n0," + std::to_string(i) + ",cg\\pic" + std::to_string(i) + ".bmp,\n##\n";
    }
    std::ofstream("cfg/cg_view.ini", std::ios::binary) << table;
    frame_ = std::make_unique<GF::CGameFrameWithScript>();  // reads the table just written
    auto& config = frame_->GetConfig();
    config.SetScreenSize(kWidth, kHeight);
    config.SetSetting(Setting::kHelpCaptions, 1);
    for (int i = 0; i < kEntries; ++i) config.MarkCgViewed("cg\\pic" + std::to_string(i) + ".bmp");
    Lend(&mouse_);
    frame_->CallFastKindScene(GF::kSceneCgView, 0, 0);
    for (int i = 0; i < 40; ++i) frame_->Update();  // the caption fully in
    auto* screen = dynamic_cast<GF::CExecuteCgViewScene*>(
        frame_->GetSceneControl()->m_TaskControl.GetTaskById(GF::kSceneCgView));
    ready_ = screen != nullptr && screen->Grid().GetShownCells() == kEntries &&
             screen->Grid().Picture(kEntries - 1) != nullptr && screen->Grid().Captions().Get(0) != nullptr &&
             screen->Grid().Captions().Get(0)->IsVisible();
  }

  ~GalleryScene() { frame_.reset(); }  // before the mouse it was lent

  // A thumbnail's place within its frame, and the entry captions' place, as the sample layout has them.
  POINT ThumbInFrame() const { return POINT{thumbDx_, thumbDy_}; }
  POINT CaptionAt() const { return POINT{captionX_, captionY_}; }

 private:
  // The lines of the section opened by `name` (its first line) up to its closing "##", as [first, end) offsets.
  static bool SectionLines(const std::string& text, const std::string& name, std::vector<std::size_t>* starts) {
    std::size_t at = text.find("\n" + name + "\n");
    if (at == std::string::npos) return false;
    starts->clear();
    for (at = at + name.size() + 2; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      if (end == std::string::npos || text.compare(at, end - at, "##") == 0) break;
      starts->push_back(at);
      at = end + 1;
    }
    return true;
  }
  bool SetGrid(std::string* layout) {
    std::vector<std::size_t> lines;
    if (!SectionLines(*layout, "#page_frame_num", &lines) || lines.size() != 1) return false;
    layout->replace(lines[0], layout->find('\n', lines[0]) - lines[0],
                    std::to_string(kColumns) + "," + std::to_string(kRows));
    // The section ends with origin and step of the lower frames, the upper frames, the thumbnails and the
    // captions (two lines each), then the captions' motion.
    if (!SectionLines(*layout, "#frame", &lines) || lines.size() < 9) return false;
    const std::size_t first = lines[lines.size() - 9], end = lines[lines.size() - 3];
    int frameX = 0, frameY = 0, thumbX = 0, thumbY = 0;
    if (std::sscanf(layout->c_str() + first, "%d,%d", &frameX, &frameY) != 2 ||
        std::sscanf(layout->c_str() + lines[lines.size() - 5], "%d,%d", &thumbX, &thumbY) != 2 ||
        std::sscanf(layout->c_str() + lines[lines.size() - 3], "%d,%d", &captionX_, &captionY_) != 2)
      return false;
    thumbDx_ = thumbX - frameX;
    thumbDy_ = thumbY - frameY;
    const auto line = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y) + "\n"; };
    const std::string step = line(kStepX, kStepY);
    layout->replace(first, end - first,
                    line(kX, kY) + step + line(kX, kY) + step + line(kX + thumbDx_, kY + thumbDy_) + step);
    return true;
  }

  int thumbDx_ = 0, thumbDy_ = 0, captionX_ = 0, captionY_ = 0;

  RestingMouse mouse_{kX + 100, kY + 60};
};
const char* const GalleryScene::kThumbs[10] = {"kaede", "haru", "rin",  "night",  "park",
                                               "street", "room", "eve", "extra1", "extra2"};

GalleryScene& TheGalleryScene() { return TheSampleScene<GalleryScene>(); }

void BM_GalleryFrameThroughFrame(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheGalleryScene().Ready()) return state.SkipWithError("no device or no gallery");
  MeasureScriptedFrames(state, scene, TheGalleryScene().Frame());
}
BENCHMARK(BM_GalleryFrameThroughFrame)->Unit(benchmark::kMillisecond);

// The reference: the layout's cells at their places (backdrop, title, 8 menu, return, 2 page and 10 sub-page
// buttons, 12 frames of each layer, 12 thumbnails and one caption).
void BM_GalleryPicturesAlone(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheGalleryScene().Ready()) return state.SkipWithError("no device or no gallery");
  const POINT inFrame = TheGalleryScene().ThumbInFrame(), caption = TheGalleryScene().CaptionAt();
  auto& pool = scene.Pool();
  std::vector<G3D::ITexture*> p;
  if (!TakePictures(pool,
                    {"scene\\cfg_bg.bmp", "scene\\gal_title.bmp", "scene\\cfg_menu.bmp", "scene\\gal_return.bmp",
                     "scene\\gal_page.bmp", "scene\\gal_sub.bmp", "scene\\gal_frame_a.bmp",
                     "scene\\gal_frame_b.bmp", "scene\\cap_kaede.bmp"},
                    &p))
    return state.SkipWithError("no pictures");
  std::vector<G3D::ITexture*> thumbs;
  for (const char* name : GalleryScene::kThumbs) {
    thumbs.push_back(pool.CreateTexture("scene\\thumb\\" + std::string(name) + ".bmp", true));
  }
  orvane_bench::MeasureFrames(
      state,
      [&] {
        Frame(scene, [&] {
          p[0]->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
          p[1]->Draw(40.0f, 24.0f, 0xFFFFFFFFu);
          for (int i = 0; i < 8; ++i) DrawCell(p[2], i, 120.0f, 40.0f, static_cast<float>(40 + 150 * i), 660.0f);
          DrawCell(p[3], 0, 120.0f, 40.0f, 1120.0f, 24.0f);
          for (int i = 0; i < 2; ++i) DrawCell(p[4], i, 120.0f, 40.0f, 40.0f, static_cast<float>(110 + 50 * i));
          for (int i = 0; i < 10; ++i) DrawCell(p[5], i, 40.0f, 32.0f, static_cast<float>(200 + 48 * i), 500.0f);
          for (int k = 0; k < GalleryScene::kEntries; ++k) {
            const float x = static_cast<float>(GalleryScene::kX + (k % GalleryScene::kColumns) * GalleryScene::kStepX);
            const float y = static_cast<float>(GalleryScene::kY + (k / GalleryScene::kColumns) * GalleryScene::kStepY);
            DrawCell(p[6], 0, 264.0f, 160.0f, x, y);
            if (G3D::ITexture* thumb = thumbs[static_cast<std::size_t>(k % 10)]) {
              thumb->Draw(x + static_cast<float>(inFrame.x), y + static_cast<float>(inFrame.y), 0xFFFFFFFFu);
            }
            p[7]->Draw(x, y, 0xFFFFFFFFu);
          }
          p[8]->Draw(static_cast<float>(caption.x), static_cast<float>(caption.y), 0xFFFFFFFFu);
        });
      },
      kFrameBudgetMs);
  for (G3D::ITexture* t : p) pool.ReleaseTexture(t);
  for (G3D::ITexture* t : thumbs) {
    if (t) pool.ReleaseTexture(t);
  }
}
BENCHMARK(BM_GalleryPicturesAlone)->Unit(benchmark::kMillisecond);

// The sample music room on a 3 x 6 grid of 18 heard tracks (the five sample tracks in turn), the first playing,
// the pointer on the second track's button. The sound goes to the audio driver of SDL (the dummy one when
// SDL_AUDIODRIVER=dummy).
class MusicRoomScene : public SampleFrameScene {
 public:
  static constexpr int kColumns = 3, kRows = 6, kTracks = kColumns * kRows;
  static constexpr int kX = 200, kY = 110, kStepX = 290, kStepY = 70;
  explicit MusicRoomScene(ParticleScene& scene) : SampleFrameScene(scene, {"scene", "obj", "sys", "cfg", "bgm"}) {
    if (!Copied()) return;
    audio_ = VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(kAudioWindow);
    std::ifstream in("cfg/SoundViewScene.ini", std::ios::binary);
    std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string grid = "#page_sound\n2,3\n";
    const std::size_t at = layout.find(grid);
    if (at != std::string::npos) layout.replace(at, grid.size(), "#page_sound\n3,6\n");
    std::ofstream("cfg/SoundViewScene.ini", std::ios::binary) << layout;
    std::string table;
    for (int i = 0; i < kTracks; ++i) {
      const std::string n = "0" + std::to_string(i % 5 + 1);
      table += "bgm\\music" + n + ".ogg,scene\\snd_track" + n + ".bmp,scene\\snd_title" + n +
               ".bmp,1,5,0,0,0,1,0,2,0,3,0,4\n";
    }
    std::ofstream("cfg/sound_view.ini", std::ios::binary) << table;
    frame_ = std::make_unique<GF::CGameFrameWithScript>();  // reads the table just written
    auto& config = frame_->GetConfig();
    config.SetScreenSize(kWidth, kHeight);
    for (int i = 1; i <= 5; ++i) config.MarkSoundHeard("bgm\\music0" + std::to_string(i) + ".ogg");
    Lend(&mouse_);
    frame_->CallFastKindScene(GF::kSceneSoundView, 0, 0);
    frame_->Update();
    auto* room = dynamic_cast<GF::CExecuteSoundViewScene*>(
        frame_->GetSceneControl()->m_TaskControl.GetTaskById(GF::kSceneSoundView));
    if (room == nullptr || room->TrackButton(kTracks - 1) == nullptr) return;
    // No application owns this thread, so the player is told the window whose sound device it plays on.
    if (audio_) room->Player().SetHwnd(kAudioWindow);
    room->SelectTrack(0);
    room->Play();
    for (int i = 0; i < 10; ++i) frame_->Update();
    ready_ = room->IsPlaying() && (!audio_ || room->Player().IsPlay());
  }

  ~MusicRoomScene() {
    frame_.reset();  // before the mouse it was lent and the sound device
    if (audio_) VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Release(kAudioWindow);
  }

 private:
  inline static const HWND kAudioWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5A17));
  bool audio_ = false;
  RestingMouse mouse_{kX + 40, kY + kStepY + 20};
};

MusicRoomScene& TheMusicRoomScene() { return TheSampleScene<MusicRoomScene>(); }

void BM_MusicRoomFrameThroughFrame(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheMusicRoomScene().Ready()) return state.SkipWithError("no device or no music room");
  MeasureScriptedFrames(state, scene, TheMusicRoomScene().Frame());
}
BENCHMARK(BM_MusicRoomFrameThroughFrame)->Unit(benchmark::kMillisecond);

// The reference: the layout's cells at their places (backdrop, title, 8 menu, return, a page and a sub-page
// button, 7 player buttons, 18 track buttons, the title and the state picture).
void BM_MusicRoomPicturesAlone(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheMusicRoomScene().Ready()) return state.SkipWithError("no device or no music room");
  auto& pool = scene.Pool();
  std::vector<G3D::ITexture*> p;
  if (!TakePictures(pool,
                    {"scene\\cfg_bg.bmp", "scene\\snd_room_title.bmp", "scene\\cfg_menu.bmp", "scene\\gal_return.bmp",
                     "scene\\gal_page.bmp", "scene\\gal_sub.bmp", "scene\\snd_player.bmp", "scene\\snd_track01.bmp",
                     "scene\\snd_title01.bmp", "scene\\snd_state.bmp"},
                    &p))
    return state.SkipWithError("no pictures");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        Frame(scene, [&] {
          p[0]->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
          p[1]->Draw(40.0f, 24.0f, 0xFFFFFFFFu);
          for (int i = 0; i < 8; ++i) DrawCell(p[2], i, 120.0f, 40.0f, static_cast<float>(40 + 150 * i), 660.0f);
          DrawCell(p[3], 0, 120.0f, 40.0f, 1120.0f, 24.0f);
          DrawCell(p[4], 0, 120.0f, 40.0f, 40.0f, 110.0f);
          DrawCell(p[5], 0, 40.0f, 32.0f, 200.0f, 500.0f);
          p[8]->Draw(780.0f, 110.0f, 0xFFFFFFFFu);
          DrawCell(p[9], 0, 200.0f, 40.0f, 780.0f, 180.0f);
          for (int i = 0; i < 7; ++i) DrawCell(p[6], i, 72.0f, 40.0f, static_cast<float>(740 + 74 * i), 300.0f);
          for (int k = 0; k < MusicRoomScene::kTracks; ++k) {
            const float x = static_cast<float>(MusicRoomScene::kX + (k / MusicRoomScene::kRows) * MusicRoomScene::kStepX);
            const float y = static_cast<float>(MusicRoomScene::kY + (k % MusicRoomScene::kRows) * MusicRoomScene::kStepY);
            DrawCell(p[7], 0, 280.0f, 56.0f, x, y);
          }
        });
      },
      kFrameBudgetMs);
  for (G3D::ITexture* t : p) pool.ReleaseTexture(t);
}
BENCHMARK(BM_MusicRoomPicturesAlone)->Unit(benchmark::kMillisecond);
// The sample load screen with its twelve slots of page 0 saved (the sample thumbnails in turn) in a user-data
// folder of its own, the pointer on the first slot.
class LoadScreenScene : public SampleFrameScene {
 public:
  static constexpr int kSlots = 12, kColumns = 4;
  static constexpr int kX = 200, kY = 110, kStepX = 220, kStepY = 145;
  explicit LoadScreenScene(ParticleScene& scene) : SampleFrameScene(scene, {"scene", "sys", "cfg"}) {
    if (!Copied()) return;
    const std::filesystem::path userData = std::filesystem::current_path() / "user";
    std::filesystem::create_directories(userData);
    setenv("XDG_DATA_HOME", userData.c_str(), 1);  // the saves stay in the benchmark's folder
    for (int n = 1; n <= kSlots; ++n) {
      VaduZiriZOV4er::GameLibrary::CGameData record;
      const std::int32_t values[7] = {2026, 12, 16, 1, 5 + n, 30, n % 4};
      for (int i = 0; i < 7; ++i) record.m_IntB[static_cast<std::size_t>(i)] = values[i];
      std::string thumbnail;
      if (!record.Save(GF::CExecuteDataScene::RecordFile(n), false) ||
          !platform::ToNativePath(GF::CExecuteDataScene::ThumbnailFile(n), &thumbnail))
        return;
      std::error_code ec;
      std::filesystem::copy_file(std::filesystem::path("scene") / "thumb" / (std::string(GalleryScene::kThumbs[n % 10]) + ".bmp"),
                                 thumbnail, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) return;
    }
    frame_->GetConfig().SetScreenSize(kWidth, kHeight);
    Lend(&mouse_);
    frame_->CallFastKindScene(GF::kSceneLoad, 0, 0);
    for (int i = 0; i < 3; ++i) frame_->Update();
    auto* screen = dynamic_cast<GF::CExecuteDataScene*>(
        frame_->GetSceneControl()->m_TaskControl.GetTaskById(GF::kSceneLoad));
    ready_ = screen != nullptr && screen->Grid().GetShownCells() == kSlots &&
             screen->Grid().Picture(kSlots - 1) != nullptr && screen->GetHoveredSlot() == 0;
  }

  ~LoadScreenScene() { frame_.reset(); }  // before the mouse it was lent

 private:
  RestingMouse mouse_{kX + 40, kY + 40};
};

LoadScreenScene& TheLoadScreenScene() { return TheSampleScene<LoadScreenScene>(); }

void BM_LoadScreenFrameThroughFrame(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheLoadScreenScene().Ready()) return state.SkipWithError("no device or no load screen");
  MeasureScriptedFrames(state, scene, TheLoadScreenScene().Frame());
}
BENCHMARK(BM_LoadScreenFrameThroughFrame)->Unit(benchmark::kMillisecond);

// The reference: the layout's cells at their places (backdrop, plate, 8 menu, return and 10 page buttons,
// 12 slots of lower frame, thumbnail and upper frame, 23 digits and marks and the phase).
void BM_LoadScreenPicturesAlone(benchmark::State& state) {
  ParticleScene& scene = TheScene();
  if (!scene.Ready() || !TheLoadScreenScene().Ready()) return state.SkipWithError("no device or no load screen");
  auto& pool = scene.Pool();
  std::vector<G3D::ITexture*> p;
  if (!TakePictures(pool,
                    {"scene\\data_bg_load.bmp", "scene\\data_detail.bmp", "scene\\cfg_menu.bmp",
                     "scene\\gal_return.bmp", "scene\\gal_sub.bmp", "scene\\data_frame_b.bmp",
                     "scene\\data_frame_a.bmp", "scene\\cfg_digits.bmp", "scene\\data_date.bmp",
                     "scene\\data_time.bmp", "scene\\data_phase.bmp"},
                    &p))
    return state.SkipWithError("no pictures");
  std::vector<G3D::ITexture*> thumbs;
  for (int n = 1; n <= LoadScreenScene::kSlots; ++n) {
    thumbs.push_back(pool.CreateTexture("scene\\thumb\\" + std::string(GalleryScene::kThumbs[n % 10]) + ".bmp", false));
  }
  orvane_bench::MeasureFrames(
      state,
      [&] {
        Frame(scene, [&] {
          p[0]->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
          p[1]->Draw(180.0f, 552.0f, 0xFFFFFFFFu);
          for (int i = 0; i < 8; ++i) DrawCell(p[2], i, 120.0f, 40.0f, static_cast<float>(40 + 150 * i), 660.0f);
          DrawCell(p[3], 0, 120.0f, 40.0f, 1120.0f, 24.0f);
          for (int i = 0; i < 10; ++i) DrawCell(p[4], i, 40.0f, 32.0f, 1120.0f, static_cast<float>(110 + 40 * i));
          for (int k = 0; k < LoadScreenScene::kSlots; ++k) {
            const float x = static_cast<float>(LoadScreenScene::kX + (k % LoadScreenScene::kColumns) * LoadScreenScene::kStepX);
            const float y = static_cast<float>(LoadScreenScene::kY + (k / LoadScreenScene::kColumns) * LoadScreenScene::kStepY);
            DrawCell(p[5], 0, 200.0f, 130.0f, x, y);
            if (G3D::ITexture* thumb = thumbs[static_cast<std::size_t>(k)]) thumb->Draw(x + 20, y + 20, 0xFFFFFFFFu);
            p[6]->Draw(x, y, 0xFFFFFFFFu);
          }
          for (int d = 0; d < 3; ++d) DrawCell(p[7], d, 20.0f, 28.0f, static_cast<float>(200 + 20 * d), 562.0f);
          for (int d = 0; d < 11; ++d) DrawCell(p[8], d, 16.0f, 28.0f, static_cast<float>(280 + 16 * d), 562.0f);
          for (int d = 0; d < 9; ++d) DrawCell(p[9], d, 16.0f, 28.0f, static_cast<float>(480 + 16 * d), 562.0f);
          DrawCell(p[10], 1, 140.0f, 32.0f, 660.0f, 560.0f);
        });
      },
      kFrameBudgetMs);
  for (G3D::ITexture* t : p) pool.ReleaseTexture(t);
  for (G3D::ITexture* t : thumbs) {
    if (t) pool.ReleaseTexture(t);
  }
}
BENCHMARK(BM_LoadScreenPicturesAlone)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
