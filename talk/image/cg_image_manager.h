// CTalkCgImageManager: the picture side of the talk. Every picture on screen is a layer task (a class of
// ITalkCgImageTaskBase) in one task control with screen transitions, keyed by layer number n under the task id
// 2n, so a larger number is drawn over a smaller one. Creators make layers by kind through one allocator table
// (a kind without a row fails as a failed load does); at once a layer joins the drawn set now, otherwise at the
// next BeginTransition, so that a whole new set appears through one transition.
//
// Everything the manager does is also written into a plain description (TalkCgImageManagerData): one record a
// layer in creation order, the shake and the motion blur. GetData hands out a copy; SetData rebuilds the
// layers from one. Records use the places of GraphicsData as follows: pos is the current position and extra2
// the base position (the last SetPos); animeSet is "playing" and animePlaying "loop" of the motion play;
// animeSpec and animeTime its spec and frame; the final* places the values the play ends at (extra6[0] the final
// depth of a 3D reading). A restored layer stands at its current position; the base position feeds only a
// looping play, which restarts at its saved frame; a finished or plain play comes back at its final values. A
// movie layer is rebuilt around the live movie carried over from another manager (TakeMovie, CarryMovie: a talk
// made again for a new window type) when one is carried for its number, and loads its file otherwise.
//
// Preloads: requests are listed (one per kind and equal parameters) and taken by the creator with the same kind
// and parameters. A loader thread of the manager builds them ahead: it starts at the end of construction when the
// window's device reports more than 40 MiB of texture memory, attached to the creating thread's application, and
// builds at most one request per pass, then waits for new requests (at most 500 ms). A creator takes a built task
// as its layer; an unbuilt request, or one the loader is building, is dropped and the creator loads for itself.
// Without the thread requests stay unbuilt (RunLoaderPass runs one pass on the calling thread, for tests).
//
// Threads: the game thread makes every call; the loader thread only walks the request list and builds. The
// manager's section (recursive) guards the layers, the records and the request list. A build never runs under
// it: the loader marks a request as being built, builds it with the section left, and takes the section again
// to hand the task over; a result whose request is gone meanwhile (taken, ClearPreloads, Clear) is deleted, so
// the game thread never waits for a file. A build reads the settings copied when its request was queued
// (CgLayerSettings), never the live settings record. The destructor stops the thread, clears the layers and
// requests, and waits for the build in progress.
//
// Lock order of the pictures of the talk, the one place it is written down (a thread holding one of these
// takes only locks further down, and nothing further down calls back into the manager, a device reset
// included):
//   1. the manager's section (CTalkCgImageManager::m_Lock);
//   2. the texture pool's section (gamebase/texture/texture_pool.h), which guards its entries only: files are
//      read, decoded and uploaded outside it, and a request for a file another thread is loading waits for
//      that entry with no pool lock held;
//   3. the Direct3D layer's locks in their own order (graphics3d/device/d3d_device.h: the device lock, then
//      the restore registry and the textures, then its leaves);
//   4. the sound layer's locks in their own order (sound/soundex/sound_ex.h: a CSoundEx, its CSharedSound,
//      the buffer), for the layers that load sounds when they are built.
// The loader thread's own locks (CThread's, the event's) and the application manager's lock are leaves; the
// stop hook only sets the event. The loader holds none of 1-4 while it waits. The particle emitters' generator
// locks (talk/image/cg_image_particle.h) are leaves too: an emitter takes its class's lock only to spawn.
#pragma once

#include "base/math/random.h"
#include "base/thread/critical_section.h"
#include "base/thread/event.h"
#include "base/thread/thread.h"
#include "gamebase/task/task_control_with_trans.h"
#include "sound/movie/movie_texture.h"
#include "talk/data/talk_data.h"
#include "talk/image/cg_image_task_base.h"
#include "talk/record/config_data.h"
#include "talk/script/cg_image_manager_interface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameBase {
class CTexturePool;
}

namespace VaduZiriZOV4er::GameLibrary {

// The settings a layer's build reads, copied on the game thread when its request is queued or its creator runs,
// so that a build on the loader thread never reads the live record while the game thread changes it. Without a
// record: screen 1280 x 720, effects on, every other value 0.
class CgLayerSettings {
 public:
  explicit CgLayerSettings(const CConfigData* config);
  std::int32_t GetSetting(int n) const { return n >= 0 && n < CConfigData::kSettingCount ? m_Values[n] : 0; }
  int GetScreenWidth() const { return m_ScreenWidth; }
  int GetScreenHeight() const { return m_ScreenHeight; }

 private:
  std::array<std::int32_t, CConfigData::kSettingCount> m_Values{};
  int m_ScreenWidth = 1280;
  int m_ScreenHeight = 720;
};

class CTalkCgImageManager : public ITalkCgImageManager, public GameBase::ITask, public INotifyUpdateConfig {
 public:
  // Layer numbers the program fixes.
  static constexpr int kZangekiLayer = 100001;
  static constexpr int kMovieLayer = 104;
  static constexpr int kEventLayer = 102;
  static constexpr int kNoiseLayer = 10000;
  static constexpr int kSandLayer = 9998;
  static constexpr int kRainLayer = 9997;
  static constexpr int kRainExLayer = 9996;
  // The loader thread starts only above this much texture memory, and waits at most this long between passes.
  static constexpr std::uint32_t kLoaderTextureMemory = 0x2800000;
  static constexpr std::int32_t kLoaderWaitMs = 500;

  // config and pool are borrowed (either may be null: screen 1280 wide with effects on; no pictures). driver: the
  // transition driver of the task control (null: the one of the calling thread's device).
  CTalkCgImageManager(CConfigData* config, GameBase::CTexturePool* pool,
                      std::unique_ptr<GameBase::CTaskControlWithTrans::ITransiter3D> driver = nullptr);
  ~CTalkCgImageManager() override;
  CTalkCgImageManager(const CTalkCgImageManager&) = delete;
  CTalkCgImageManager& operator=(const CTalkCgImageManager&) = delete;

  // -- ITask and the per-frame work
  void Initialize() override {}
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}

  void NotifyUpdateConfig(CConfigData* config) override;

  // -- creators (void through the interface; LastCreateSucceeded tells the outcome)
  void CreateCgImage(int layer, bool atOnce, const std::string& file) override;
  void CreateCgAnime(int layer, bool atOnce, const std::string& file, int frames, int speed, bool crossFade) override;
  void CreateCgAnime2(int layer, const std::string& animeText, int speed, bool loop) override;
  void CreateCgColor(int layer, bool atOnce, std::uint32_t colour, int width, int height) override;
  void CreateCgNoise(int layer, bool atOnce, int width, int height) override;
  void CreateCgNoiseEx(int layer, bool atOnce, const std::string& file, int width, int height) override;
  void CreateCgScrollX(int layer, bool atOnce, const std::string& file, float speed) override;
  void CreateCgScrollY(int layer, bool atOnce, const std::string& file, float speed) override;
  void CreateCgSand(int layer, bool atOnce, int speed, int angle, int limit) override;
  void CreateCgRain(int layer, bool atOnce, int speed, int angle, int limit) override;
  void CreateCgRainEx(int layer, bool atOnce, int speed, int b, int limit, int x, int y) override;
  void CreateCgAura(int layer, bool atOnce, const std::string& file, int colourKind) override;
  void CreateCgZangeki(int variant, int a, int b) override;
  bool CreateCgMovie(int layer, bool atOnce, const std::string& file, int loop) override;
  bool HasMovie(const std::string& file) override { return !IsMovieRequestAbsent(file); }
  void CreateCgText(int layer, bool atOnce, const std::string& text, std::uint32_t colour, std::uint32_t edgeColour,
                    int drawStyle, int face, int fontWidth, int fontHeight) override;
  void CreateCgParticle1(int layer, bool atOnce, int kind, const ParticleInitializeInfo& info) override;
  void CreateCgDivideSliderX(int layer, bool atOnce, const std::string& file, int v1, int v2, int v3, int v4, int v5,
                             int v6) override;
  void CreateCgDivideSliderY(int layer, bool atOnce, const std::string& file, int v1, int v2, int v3, int v4, int v5,
                             int v6) override;
  void CreateCgEye(int layer, const std::string& file) override;
  void CreateCgGlasses2(int layer, const std::string& file);
  void CreateCgBodyAnime(int layer, const std::string& file);
  bool LastCreateSucceeded() const { return m_bLastCreate; }

  void DeleteLayer(int layer, bool atOnce) override;
  void DeleteAllLayers(bool atOnce) override;
  void Clear() override;
  GameBase::ITask* GetLayer(int layer) override { return GetLayerTask(layer); }
  ITalkCgImageTaskBase* GetLayerTask(int layer);

  // -- properties
  void SetPos(int layer, float x, float y) override;
  void SetScale(int layer, float sx, float sy, float centreX, float centreY) override;
  void SetRotate(int layer, int angle, float centreX, float centreY) override;
  void SetMatrix(int layer, const D3DMATRIX& matrix) override;
  void SetBright(int layer, int value) override;
  void SetBlur(int layer, int value) override;
  void SetDrawMode(int layer, int mode) override;
  void GetSize(int layer, int* width, int* height) override;
  void GetPos(int layer, int* x, int* y);
  void GetScale(int layer, float* sx, float* sy, int* centreX, int* centreY) override;
  void GetRotate(int layer, int* angle, int* centreX, int* centreY) override;
  void GetMatrix(int layer, D3DMATRIX* matrix) override;
  int GetBright(int layer);
  int GetBlur(int layer);
  int GetDrawMode(int layer);
  void SetWave(int layer, bool on) override;
  void SetWaveSpeed(int layer, int value) override;
  void SetWaveFrequency(int layer, int value) override;
  void SetWaveAmplitude(int layer, int value) override;
  bool IsWave(int layer);
  int GetWaveSpeed(int layer) override;
  int GetWaveFrequency(int layer) override;
  int GetWaveAmplitude(int layer) override;

  void SetInMotion(int layer, int kind, int frames) override;
  void SetOutMotion(int layer, int kind, int frames) override;
  void BeginShow(int layer) override;
  void Show(int layer) override;
  void BeginHide(int layer) override;
  void Hide(int layer) override;

  // -- motion plays
  void ClearInfoAnime(int layer);
  void AddInfoAnimeEx(int layer, const std::string& spec, InfoAnimeResult* result);
  void AddInfoAnime(int layer, const std::string& spec);
  void AddInfoAnime3DEx(int layer, const std::string& spec, InfoAnimeResult* result);
  void AddInfoAnime3D(int layer, const std::string& spec) override;
  void StartInfoAnime(int layer, bool loop) override;
  void ResumeInfoAnime(int layer, int time, bool loop);
  void FinishInfoAnime(int layer) override;
  void AddInfoAnime3DData(int layer, const std::string& spec) override { AddInfoAnime3D(layer, spec); }
  void FinishInfoAnimeData(int layer) override { FinishInfoAnime(layer); }
  bool IsInfoAnimePlaying(int layer);
  void SetInfoAnimeTime(int layer, int time);
  int GetInfoAnimeTime(int layer);

  // -- the layer set
  // False when the transition cannot be made: the staged set is then live at once.
  bool BeginTransition(int kind, int frames) override;
  void EndTransition() override;
  bool IsTransition();
  bool BeginTransitionEx(int kind, int extra, int fadeIn, int hold, int fadeOut) override;
  // Recorded either way; started (and its result given) only with the screen effects on, else true.
  bool BeginMotionBlur(int strength) override;
  void EndMotionBlur(int frames) override;
  void StopMotionBlur();
  bool IsMotionBlur();
  // The shake: one offset a frame for every layer, computed at the start of Update from the shake's kind and
  // power (kinds 0-8 and 10; a recorded power of 0 takes the kind's default). The record (on, kind, power and
  // the five further parameters of kind 10) is saved; the running state lives here only, and takes the power
  // and parameters at its start, so a shake that ends at its cycle's end keeps its amplitude to the last frame.
  // Script values at the ends of the int range are computed in 64 bits and the offsets clamped.
  bool BeginShake(int kind);
  bool BeginShakePower(int kind, int power) override;
  bool BeginShakeEx(int v1, int v2, int v3, int v4, int v5, int v6) override;
  // At once, or (atCycleEnd) at the first frame whose counter is back at 0; the decaying kinds 4, 5 and 8 end
  // with it by themselves and, as their counter never returns to 0, stay shaking at (0, 0) until the next start.
  void EndShake(bool atCycleEnd) override;
  bool IsShaking() const { return m_Shake.running; }
  // The offset handed to the layers by the last Update.
  IntPair GetShakeOffset() const { return m_Shake.offset; }

  // -- the divide sliders (layers 800 and 801 for the talk's commands)
  void BeginDivideSliderX(int layer);
  void BeginDivideSliderY(int layer);
  void EndDivideSliderX(int layer);
  void EndDivideSliderY(int layer);
  // Whether the reveal of the slider of the layer has finished (false for any other layer).
  bool IsRevealFinished(int layer);
  SliderKind GetSliderKind(int layer) override;
  void SetSliderRunning(int layer, bool running) override;
  void ChangeSlider(int layer, const SliderChange& change) override;
  // The strike effect of layer 100001: kNone without the layer (or its effect), else whether it has finished.
  LayerRun GetZangekiRun() override;
  LayerRun GetSliderRun(int layer) override;
  // The movie layer's run: kFinished once a non-looping movie ended, kNone without a movie layer or without a
  // loaded movie (a failed or never-made load), else kRunning.
  LayerRun GetMovieRun(int layer) override;
  std::unique_ptr<Base::Multimedia::CMovieTexture> TakeMovie(int layer) override;
  void CarryMovie(int layer, std::unique_ptr<Base::Multimedia::CMovieTexture> movie) override;

  // -- preloads
  void PreloadCgImage(const std::string& file) override;
  void PreloadCgAnime(const std::string& file, int frames, int speed, bool crossFade) override;
  void PreloadCgAnime2(const std::string& file, int speed, bool loop) override;
  void PreloadCgNoise(int width, int height) override;
  void PreloadCgNoiseEx(const std::string& file, int width, int height) override;
  void PreloadCgScrollX(const std::string& file, float speed) override;
  void PreloadCgScrollY(const std::string& file, float speed) override;
  void PreloadCgSand(int speed, int angle, int limit) override;
  void PreloadCgRain(int speed, int angle, int limit) override;
  void PreloadCgRainEx(int speed, int b, int limit, int x, int y) override;
  void PreloadCgAura(const std::string& file, int colourKind) override;
  void PreloadCgZangeki(int variant, int a, int b) override;
  void PreloadCgParticle1(int kind, const ParticleInitializeInfo& info) override;
  void PreloadCgEye(const std::string& file) override;
  void ClearPreloads() override;
  bool IsMovieRequestAbsent(const std::string& file);
  std::size_t GetPreloadCount();

  // -- the loader
  // One pass of the loader on the calling thread: builds the first unbuilt request (dropping, with the
  // allocator's log line, those that fail on the way) and hands it over; true while unbuilt requests are left.
  bool RunLoaderPass();
  bool IsLoaderStarted() const { return m_pLoader != nullptr; }
  // What became of the built tasks: built by the loader, failed builds dropped, taken by creators, deleted
  // unused (their request gone before the build ended, or cleared).
  struct LoaderCounts {
    std::uint32_t built = 0;
    std::uint32_t failed = 0;
    std::uint32_t taken = 0;
    std::uint32_t deleted = 0;
  };
  LoaderCounts GetLoaderCounts();

  // -- descriptions only
  void SetCgImageData(const std::string& file, int layer) override;
  void SetCgNoiseData(int width, int height) override;
  void SetCgNoiseExData(const std::string& file, int width, int height) override;
  void SetCgScrollXData(const std::string& file, int layer, float speed) override;
  void SetCgScrollYData(const std::string& file, int layer, float speed) override;
  void SetCgSandData(int speed, int angle, int limit) override;
  void SetCgRainData(int speed, int angle, int limit) override;
  void SetCgRainExData(int speed, int b, int limit, int x, int y) override;
  void SetCgZangekiData(int variant, int a, int b) override;
  bool SetCgMovieData(const std::string& file, int loop) override;
  void SetCgParticle1Data(const ParticleInitializeInfo& info, int layer, int kind) override;
  void SetPosData(int layer, float x, float y) override;
  void SetScaleData(int layer, float sx, float sy, float centreX, float centreY) override;
  void SetRotateData(int layer, int angle, float centreX, float centreY) override;
  void SetMatrixData(int layer, const D3DMATRIX& matrix) override;
  void SetBrightData(int layer, int value) override;
  void SetBlurData(int layer, int value) override;
  void SetDrawModeData(int layer, int mode) override;
  void SetShownData(int layer, bool shown) override;
  void SetWaveData(int layer, bool on) override;
  void SetWaveSpeedData(int layer, int value) override;
  void SetWaveFrequencyData(int layer, int value) override;
  void SetWaveAmplitudeData(int layer, int value) override;
  bool SetMotionBlurData(int strength) override;
  // The record only: the blur is off (the frames of a gradual end are not kept).
  void EndMotionBlurData(int frames) override;
  void StopMotionBlurData() override;

  void SetMovieLayer(int layer) override { m_MovieLayer = layer; }
  std::string GetCgName() override;
  void GetData(TalkCgImageManagerData* data) override;
  void SetData(const TalkCgImageManagerData& data) override;
  void DrawThumbnail() override;

  // A layer's record; null without one.
  const GraphicsData* FindRecord(int layer) const;
  const TalkCgImageManagerData& GetRecords() const { return m_Data; }
  // The manager's section, for a caller that makes several changes as one (recursive; first in the lock order).
  Base::Thread::CCriticalSection& GetLock() { return m_Lock; }
  GameBase::CTaskControlWithTrans& GetTaskControl() { return *m_pControl; }

 private:
  struct PreloadRequest {
    std::unique_ptr<ITalkCgImageTaskBase> task;  // null until built
    GraphicsData params;                         // kind and the creator's parameters
    CgLayerSettings settings;                    // as they were when the request was queued
    std::uint64_t serial = 0;                    // finds the request again after a build
    bool building = false;                       // the loader is building it, outside the section
    bool resetMissed = false;                    // a device reset came while it was being built
  };
  // The loader thread: its body is the manager's, its stop hook wakes the manager's event.
  class CLoader : public Base::Thread::CThread {
   public:
    explicit CLoader(CTalkCgImageManager& owner) : m_Owner(owner) {}
    void Run() override { m_Owner._LoaderMain(); }
    void OnStop() override { m_Owner.m_Event.Set(); }

   private:
    CTalkCgImageManager& m_Owner;
  };
  using Allocator = std::unique_ptr<ITalkCgImageTaskBase> (CTalkCgImageManager::*)(const GraphicsData&,
                                                                                    const CgLayerSettings&);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocZangeki(const GraphicsData& params, const CgLayerSettings& settings);
  static const Allocator kAllocators[CG_LAYER_KIND_COUNT];
  // The noise, scrolling, sand and rain allocators (defined beside their classes).
  std::unique_ptr<ITalkCgImageTaskBase> _AllocNoise(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocNoiseEx(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocScrollX(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocScrollY(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocSand(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocRain(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocRainEx(const GraphicsData& params, const CgLayerSettings& settings);

  std::unique_ptr<ITalkCgImageTaskBase> _AllocImage(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocColor(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocAura(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocParticle1(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocMovie(const GraphicsData& params, const CgLayerSettings& settings);
  // The movie layer over the movie carried for that number (null when none is carried for it).
  std::unique_ptr<ITalkCgImageTaskBase> _TakeCarriedMovie(int layer, const GraphicsData& params);
  template <class Slider>
  std::unique_ptr<ITalkCgImageTaskBase> _AllocDivideSlider(const GraphicsData& params, const CgLayerSettings& settings);
  // The frame and scripted animations and the text (defined beside their classes).
  std::unique_ptr<ITalkCgImageTaskBase> _AllocAnime(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocAnime2(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocText(const GraphicsData& params, const CgLayerSettings& settings);
  void _CreateDivideSlider(CG_LAYER_KIND kind, int layer, bool atOnce, const std::string& file,
                           const std::array<int, 6>& values);
  // Eye, overlay and body animation layers (the body's picture is loaded with its animation off).
  std::unique_ptr<ITalkCgImageTaskBase> _AllocEye(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocGlasses2(const GraphicsData& params, const CgLayerSettings& settings);
  std::unique_ptr<ITalkCgImageTaskBase> _AllocBodyAnime(const GraphicsData& params, const CgLayerSettings& settings);
  // The slider of the layer when it is of the class (Slider = the common base: either class).
  template <class Slider>
  Slider* _Slider(int layer);
  template <class Slider>
  void _RunSlider(int layer, bool running);
  // One frame of the shake: the offset of this frame, the counter and phase moved on.
  IntPair _StepShake();
  void _StartShake(int kind);
  // Builds a layer task by kind; runs on the game thread or, outside the section, on the loader thread.
  std::unique_ptr<ITalkCgImageTaskBase> _Allocate(const GraphicsData& params, const CgLayerSettings& settings);
  void _LoaderMain();
  bool _IsLoaderStopping() const { return m_pLoader != nullptr && !m_pLoader->IsRunning(); }

  // Fresh parameters of a kind (the fields a record of a new layer starts from).
  static GraphicsData _Params(CG_LAYER_KIND kind, const std::string& file = std::string());
  static bool _SameParams(const GraphicsData& a, const GraphicsData& b);
  // The creation steps; the result is also kept for LastCreateSucceeded.
  bool _Create(int layer, bool atOnce, const GraphicsData& params);
  void _Preload(const GraphicsData& params);
  std::unique_ptr<ITalkCgImageTaskBase> _TakePreload(const GraphicsData& params);
  // Writes the record in place of any of the same number, at the end of the list.
  GraphicsData& _PutRecord(int layer, const GraphicsData& params);
  GraphicsData* _Record(int layer);
  void _DropRecord(int layer);
  // The property commands: the play finished, the value to the layer, then to the record.
  template <class OnTask, class OnRecord>
  void _Property(int layer, OnTask onTask, OnRecord onRecord);
  template <class OnRecord>
  void _RecordOnly(int layer, OnRecord onRecord);
  void _ReadAnime(int layer, const std::string& spec, bool depth, InfoAnimeResult* result);
  bool _IsEffectsOn() const;
  static bool _IsLayerNumber(int layer);

  CConfigData* m_pConfig;
  GameBase::CTexturePool* m_pPool;
  Base::Thread::CCriticalSection m_Lock;
  std::unique_ptr<GameBase::CTaskControlWithTrans> m_pControl;
  TalkCgImageManagerData m_Data;
  std::vector<PreloadRequest> m_Preloads;
  std::uint64_t m_NextSerial = 1;
  LoaderCounts m_Counts;
  Base::Thread::CEventManual m_Event;  // set while requests may wait unbuilt, and by the stop request
  std::uint32_t m_CreatorThreadId;
  std::unique_ptr<CLoader> m_pLoader;  // null when the thread was not started
  int m_MovieLayer = 0;
  // The movie carried for the next SetData (CarryMovie) and its layer number.
  std::unique_ptr<Base::Multimedia::CMovieTexture> m_pCarriedMovie;
  int m_CarriedMovieLayer = 0;
  bool m_bLastCreate = false;
  // The slider values of the creator under way (threshold, distance, steps, group, columns, rows): a slider's
  // record keeps only its file, and sliders are never preloaded.
  std::array<int, 6> m_SliderArgs{};
  struct ShakeState {
    bool running = false;
    bool stopPending = false;
    int kind = 0;
    std::int32_t counter = 0;
    int phase = 0;                         // kind 10
    std::int64_t power = 0;                // the power in force, the kind's default for a recorded 0
    std::array<std::int32_t, 6> param{};   // kind 10: A1, S1, P1, A2, S2, P2
    IntPair offset{0, 0};
  };
  ShakeState m_Shake;  // game thread only
  Base::Math::CRandom m_ShakeRandom;
};

}  // namespace VaduZiriZOV4er::GameLibrary
