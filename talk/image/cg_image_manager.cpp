/*
 * Keeps numbered picture layers twice: as live tasks in m_pControl under the id 2 x layer, and as
 * records in m_Data from which a saved state is rebuilt. A create command fills a GraphicsData,
 * and _Create takes a preload of equal parameters or builds the layer through kAllocators, then
 * adds task and record. Setters write both sides, and Update moves the end values of finished
 * plays into the records. A loader thread may build preloads ahead; it shares the request list
 * under m_Lock, which the same thread enters repeatedly as commands call each other.
 */
#include "talk/image/cg_image_manager.h"

#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "base/math/sin_table.h"
#include "talk/image/cg_image.h"
#include "talk/image/cg_image_divide_slider.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

using Base::Math::Matrix4x4;
using Lock = Base::Thread::CCriticalLock;

// Turns script coordinates into whole pixels, cutting the fraction towards zero: 10.9 gives 10 and
// -10.9 gives -10.
IntPair Pair(float x, float y) {
  const auto to = [](float v) {
    // NaN is the one value that differs from itself. It would pass through the clamp, and casting
    // it to an integer is undefined.
    if (!(v == v)) return 0;
    // The upper bound is the largest float below 2^31. INT32_MAX itself would round up to 2^31 as
    // a float, and the cast would leave the range.
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
  };
  return IntPair{to(x), to(y)};
}

Matrix4x4 ToMatrix(const D3DMATRIX& m) {
  Matrix4x4 out;
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}

// Shake kinds that decay by themselves and are not restarted by a restore.
bool IsDecayingShake(int kind) { return kind == 4 || kind == 5 || kind == 8; }
// The kind recorded for the shake with six parameters; _StepShake and SetData recognise it by this
// number.
constexpr int kShakeEx = 10;

}  // namespace

// Takes its six values from m_SliderArgs, as GraphicsData carries none of them. That works because
// _CreateDivideSlider fills them under the lock around _Create, so a slider cannot be built from a
// request's parameters alone.
template <class Slider>
std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocDivideSlider(const GraphicsData& params,
                                                                             const CgLayerSettings&) {
  auto slider = std::make_unique<Slider>(m_pPool);
  slider->config = m_pConfig;
  slider->manager = this;
  const std::array<int, 6>& v = m_SliderArgs;
  // The values are stored as threshold step, distance, steps, group size, columns, rows, while
  // Create wants the grid first; hence 4 and 5 before 0 to 3.
  if (!slider->Create(params.file, v[4], v[5], v[0], v[1], v[2], v[3])) return nullptr;
  return slider;
}

// Indexed by CG_LAYER_KIND, so the order has to follow that enum exactly; a new kind needs its
// entry at the same place. _Allocate treats a null entry as a kind that cannot be built.
const CTalkCgImageManager::Allocator CTalkCgImageManager::kAllocators[CG_LAYER_KIND_COUNT] = {
    &CTalkCgImageManager::_AllocImage,  // Image
    &CTalkCgImageManager::_AllocAnime,  // Anime
    &CTalkCgImageManager::_AllocAnime2,  // Anime2
    &CTalkCgImageManager::_AllocColor,  // Color
    &CTalkCgImageManager::_AllocNoise,  // Noise
    &CTalkCgImageManager::_AllocNoiseEx,  // NoiseEx
    &CTalkCgImageManager::_AllocScrollX,  // ScrollX
    &CTalkCgImageManager::_AllocScrollY,  // ScrollY
    &CTalkCgImageManager::_AllocSand,  // Sand
    &CTalkCgImageManager::_AllocRain,  // Rain
    &CTalkCgImageManager::_AllocRainEx,  // RainEx
    &CTalkCgImageManager::_AllocAura,   // Aura
    &CTalkCgImageManager::_AllocZangeki,  // Zangeki
    &CTalkCgImageManager::_AllocMovie,  // Movie
    &CTalkCgImageManager::_AllocText,  // Text
    &CTalkCgImageManager::_AllocParticle1,  // Particle1
    &CTalkCgImageManager::_AllocEye,  // Eye
    &CTalkCgImageManager::_AllocGlasses2,  // Glasses2
    &CTalkCgImageManager::_AllocBodyAnime,  // BodyAnime
    &CTalkCgImageManager::_AllocDivideSlider<CTalkCgImageDivideSliderX>,  // DivideSliderX
    &CTalkCgImageManager::_AllocDivideSlider<CTalkCgImageDivideSliderY>,  // DivideSliderY
};

// A copy of the settings at the moment of the request, so a build on the loader thread works from
// fixed values while the game thread may change the record.
CgLayerSettings::CgLayerSettings(const CConfigData* config) {
  if (config == nullptr) {
    // Effects count as on without a record, the same answer as _IsEffectsOn gives.
    m_Values[Setting::kEffects] = 1;
    return;
  }
  for (int n = 0; n < CConfigData::kSettingCount; ++n) m_Values[n] = config->GetSetting(n);
  m_ScreenWidth = config->GetScreenWidth();
  m_ScreenHeight = config->GetScreenHeight();
}

CTalkCgImageManager::CTalkCgImageManager(CConfigData* config, GameBase::CTexturePool* pool,
                                         std::unique_ptr<GameBase::CTaskControlWithTrans::ITransiter3D> driver)
    : m_pConfig(config), m_pPool(pool), m_CreatorThreadId(GetCurrentThreadId()) {
  // A driver passed in replaces the one the task control would make for itself.
  m_pControl = driver ? std::make_unique<GameBase::CTaskControlWithTrans>(std::move(driver))
                      : std::make_unique<GameBase::CTaskControlWithTrans>();
  if (m_pConfig != nullptr) m_pConfig->AddNotify(this);
  const auto* caps = Base::Graphics::Graphics3D::CD3DDeviceReference::GetDeviceCaps();
  // The loader exists only above a certain amount of texture memory, since preloaded pictures take
  // up memory before they are shown. Without it requests stay unbuilt in the list and _Create
  // loads the picture itself.
  if (caps != nullptr && caps->totalTextureMemory > kLoaderTextureMemory) {
    m_pLoader = std::make_unique<CLoader>(*this);
    if (!m_pLoader->Start(0)) {
      DebugPrintAlways("CTalkCgImageManager: the loader thread could not be started");
      m_pLoader.reset();
    }
  }
}

// The order matters: the loader is told to stop, the requests are cleared under the lock, and only
// then is the thread joined. m_pControl goes after the join.
CTalkCgImageManager::~CTalkCgImageManager() {
  if (m_pConfig != nullptr) m_pConfig->RemoveNotify(this);
  if (m_pLoader) m_pLoader->RequestStop();  // the loop ends after the pass under way
  {
    Lock lock(&m_Lock);
    Clear();  // also the request of a build under way, whose result the loader then deletes
  }
  // Joined with the lock released: the loader takes m_Lock after each build, so waiting for it
  // while holding the lock would never end.
  if (m_pLoader) m_pLoader->StopAndJoin();
  m_pLoader.reset();
  m_pControl.reset();
}

bool CTalkCgImageManager::_IsEffectsOn() const {
  return m_pConfig == nullptr || m_pConfig->GetSetting(Setting::kEffects) != 0;
}

// Task ids are 2 x layer: numbers whose double leaves int32 are refused.
bool CTalkCgImageManager::_IsLayerNumber(int layer) {
  // Layer 1073741823 gives the id 2147483646 and passes; 1073741824 would give 2^31 and is
  // refused. The lower bound -1073741824 doubles to exactly the int32 minimum.
  return layer >= std::numeric_limits<int>::min() / 2 && layer <= std::numeric_limits<int>::max() / 2;
}

// ---- per frame ----------------------------------------------------------------------------------------------

void CTalkCgImageManager::Update() {
  // The shake first: every task, odd ids included, draws this frame with its offset, the outgoing pictures of a
  // staged change or a running transition as well.
  m_Shake.offset = _StepShake();
  // The cast passes over tasks in the control that are not picture layers.
  for (const auto& [id, t] : m_pControl->GetAllTasks()) {
    if (auto* task = dynamic_cast<ITalkCgImageTaskBase*>(t))
      task->SetShakeOffset(m_Shake.offset.first, m_Shake.offset.second);
  }
  m_pControl->Update();
  // Plays that ended by themselves move their final values into the records; a record without a task has no
  // play running, so a play recorded on it ends here too.
  std::vector<int> layers;
  // The layer numbers are copied first, so the loop below depends on no reference into m_Layers
  // while FinishInfoAnime works on the records.
  for (const GraphicsData& record : m_Data.m_Layers) layers.push_back(record.layer);
  for (int layer : layers) {
    ITalkCgImageTaskBase* task = GetLayerTask(layer);
    // This runs for each idle layer in every frame. Without a recorded play FinishInfoAnime leaves
    // the record's values alone.
    if (task == nullptr || !task->IsInfoAnimePlaying()) FinishInfoAnime(layer);
  }
}

void CTalkCgImageManager::Draw() { m_pControl->Draw(); }

void CTalkCgImageManager::OnResetDevice() {
  // The lock keeps the loader from handing over or finishing a build while the requests are
  // walked.
  Lock lock(&m_Lock);
  m_pControl->OnResetDevice();
  for (PreloadRequest& request : m_Preloads) {
    // A built preload is not yet in m_pControl, so the control's own reset does not reach it.
    if (request.task) {
      request.task->OnResetDevice();
    } else if (request.building) {
      request.resetMissed = true;  // passed on when a creator takes the task
    }
  }
}

void CTalkCgImageManager::Suspend() {
  Lock lock(&m_Lock);
  m_pControl->Suspend();
}

void CTalkCgImageManager::Resume() {
  Lock lock(&m_Lock);
  m_pControl->Resume();
}

void CTalkCgImageManager::NotifyUpdateConfig(CConfigData* config) {
  // The wish for motion blur stays in m_Data while the effects setting is off. The blur is stopped
  // at the control, not through StopMotionBlur of this class, which would erase the wish;
  // switching effects on again then restarts it with the recorded strength.
  const bool effects = config == nullptr || config->GetSetting(Setting::kEffects) != 0;
  if (m_Data.m_MotionBlur && effects && !m_pControl->IsMotionBlur()) {
    m_pControl->StartMotionBlur(m_Data.m_MotionBlurValue);
  } else if (m_pControl->IsMotionBlur() && !effects) {
    m_pControl->StopMotionBlur();
  }
}

// ---- allocators -----------------------------------------------------------------------------------------

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocImage(const GraphicsData& params,
                                                                      const CgLayerSettings&) {
  auto image = std::make_unique<CTalkCgImage>(m_pPool);
  image->config = m_pConfig;
  image->manager = this;
  if (!image->Load(params.file)) {
    LogPictureFailure(params.file);
    return nullptr;
  }
  return image;
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocColor(const GraphicsData& params,
                                                                      const CgLayerSettings&) {
  // A colour layer has no file to name, so a failed creation returns null without the picture log
  // line.
  auto colour = std::make_unique<CTalkCgImageColor>();
  colour->config = m_pConfig;
  colour->manager = this;
  if (!colour->Create(params.size.first, params.size.second, params.color)) return nullptr;
  return colour;
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_Allocate(const GraphicsData& params,
                                                                    const CgLayerSettings& settings) {
  // The kind is checked because SetData passes on whatever number a saved record holds. This
  // method runs on the loader thread without the lock as well, so the allocators of preloadable
  // kinds must rely on params and settings.
  if (params.kind < 0 || params.kind >= CG_LAYER_KIND_COUNT) return nullptr;
  const Allocator allocator = kAllocators[params.kind];
  return allocator != nullptr ? (this->*allocator)(params, settings) : nullptr;
}

// ---- records --------------------------------------------------------------------------------------------

GraphicsData CTalkCgImageManager::_Params(CG_LAYER_KIND kind, const std::string& file) {
  // Fields other than kind and file keep their fresh values. _SameParams depends on that when it
  // compares a preload with a later creation.
  GraphicsData params;
  params.kind = kind;
  params.file = file;
  return params;
}

// The layer number, placement and brightness are left out, so one preload serves whichever layer
// asks first. A difference in a creation value counts: an animation preloaded with speed 3 is not
// taken for speed 4.
bool CTalkCgImageManager::_SameParams(const GraphicsData& a, const GraphicsData& b) {
  // Fields a kind does not use stay at their fresh values in both, so comparing all of them compares the
  // kind's own.
  const auto particle = [](const ParticleInitializeInfo& p) {
    // Ties the members into a tuple of references, which gives a memberwise comparison without
    // copying.
    return std::tie(p.file, p.param1, p.param2, p.param3, p.param4, p.param5, p.param6, p.param7);
  };
  return a.kind == b.kind && a.file == b.file && a.animeParam1 == b.animeParam1 && a.animeParam2 == b.animeParam2 &&
         a.animeFlag == b.animeFlag && a.color == b.color && a.size == b.size && a.textParam1 == b.textParam1 &&
         a.textParam2 == b.textParam2 && a.textParam3 == b.textParam3 && a.extra1 == b.extra1 &&
         a.auraParam == b.auraParam && a.scrollSpeedX == b.scrollSpeedX && a.scrollSpeedY == b.scrollSpeedY &&
         a.particleParam == b.particleParam && particle(a.particle) == particle(b.particle) && a.sand == b.sand &&
         a.rain == b.rain && a.rainEx == b.rainEx && a.rainEx2 == b.rainEx2 && a.extra3 == b.extra3 &&
         a.movieParam == b.movieParam;
}

// The pointer leads into m_Layers. Use it before the next _PutRecord or _DropRecord, which may
// move or remove the record.
GraphicsData* CTalkCgImageManager::_Record(int layer) {
  for (GraphicsData& record : m_Data.m_Layers) {
    if (record.layer == layer) return &record;
  }
  return nullptr;
}

const GraphicsData* CTalkCgImageManager::FindRecord(int layer) const { return m_Data.FindLayer(layer); }

void CTalkCgImageManager::_DropRecord(int layer) { m_Data.RemoveLayer(layer); }

GraphicsData& CTalkCgImageManager::_PutRecord(int layer, const GraphicsData& params) {
  // Dropping first keeps one record per layer and puts the new one at the end, so SetData
  // recreates layers in the order they were made. Since the drop comes before the copy, params
  // must not refer to the record being replaced.
  _DropRecord(layer);
  GraphicsData& record = m_Data.m_Layers.emplace_back(params);
  record.valid = true;
  record.layer = layer;
  return record;
}

// ---- creation -------------------------------------------------------------------------------------------

bool CTalkCgImageManager::_Create(int layer, bool atOnce, const GraphicsData& params) {
  // Held through the whole creation, including a load from file. DeleteLayer and _TakePreload lock
  // again inside, so m_Lock has to be re-entrant for its thread.
  Lock lock(&m_Lock);
  // Cleared first, so each early return below leaves the last creation marked as failed.
  m_bLastCreate = false;
  if (!_IsLayerNumber(layer)) {
    DebugPrintAlways("CTalkCgImageManager::_Create() layer number out of range: %d", layer);
    return false;
  }
  // A staged change belongs to the next transition, so one still running is ended before layers
  // are staged for another.
  if (!atOnce && m_pControl->IsTransition()) m_pControl->EndTransition();
  // The old layer goes before the new picture is known to load. When the load fails, the layer is
  // left empty and without a record.
  DeleteLayer(layer, atOnce);
  std::unique_ptr<ITalkCgImageTaskBase> task = _TakePreload(params);
  // Reached without a matching preload and also when its build is still under way; the picture is
  // then loaded here, on the calling thread.
  if (!task) task = _Allocate(params, CgLayerSettings(m_pConfig));
  if (!task) return false;
  _PutRecord(layer, params);
  ITalkCgImageTaskBase* raw = task.release();
  const bool added = atOnce ? m_pControl->AddTask(raw, 2 * layer, true) : m_pControl->AddTaskWithTrans(raw, 2 * layer, true);
  // The control takes a raw pointer; a refused one still belongs to this method and has to be
  // deleted here.
  if (!added) delete raw;
  m_bLastCreate = added;
  return added;
}

void CTalkCgImageManager::CreateCgImage(int layer, bool atOnce, const std::string& file) {
  _Create(layer, atOnce, _Params(CG_LAYER_IMAGE, file));
}

void CTalkCgImageManager::CreateCgAnime(int layer, bool atOnce, const std::string& file, int frames, int speed,
                                        bool crossFade) {
  // The shared fields change meaning with the kind: here animeParam1 is the frame count,
  // animeParam2 the speed and animeFlag the cross-fade.
  GraphicsData params = _Params(CG_LAYER_ANIME, file);
  params.animeParam1 = frames;
  params.animeParam2 = speed;
  params.animeFlag = crossFade;
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgAnime2(int layer, const std::string& animeText, int speed, bool loop) {
  // For this kind animeParam1 is the speed and animeFlag the loop. There is no choice of time: the
  // layer is always staged for the next transition.
  GraphicsData params = _Params(CG_LAYER_ANIME2, animeText);
  params.animeParam1 = speed;
  params.animeFlag = loop;
  _Create(layer, false, params);
}

void CTalkCgImageManager::CreateCgColor(int layer, bool atOnce, std::uint32_t colour, int width, int height) {
  GraphicsData params = _Params(CG_LAYER_COLOR);
  params.color = colour;
  params.size = IntPair{width, height};
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgNoise(int layer, bool atOnce, int width, int height) {
  GraphicsData params = _Params(CG_LAYER_NOISE);
  params.size = IntPair{width, height};
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgNoiseEx(int layer, bool atOnce, const std::string& file, int width, int height) {
  GraphicsData params = _Params(CG_LAYER_NOISE_EX, file);
  params.size = IntPair{width, height};
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgScrollX(int layer, bool atOnce, const std::string& file, float speed) {
  GraphicsData params = _Params(CG_LAYER_SCROLL_X, file);
  params.scrollSpeedX = speed;
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgScrollY(int layer, bool atOnce, const std::string& file, float speed) {
  GraphicsData params = _Params(CG_LAYER_SCROLL_Y, file);
  params.scrollSpeedY = speed;
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgSand(int layer, bool atOnce, int speed, int angle, int limit) {
  GraphicsData params = _Params(CG_LAYER_SAND);
  params.sand = {speed, angle, limit};
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgRain(int layer, bool atOnce, int speed, int angle, int limit) {
  GraphicsData params = _Params(CG_LAYER_RAIN);
  params.rain = {speed, angle, limit};
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgRainEx(int layer, bool atOnce, int speed, int b, int limit, int x, int y) {
  GraphicsData params = _Params(CG_LAYER_RAIN_EX);
  params.rainEx = {speed, b, limit};
  params.rainEx2 = IntPair{x, y};
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgAura(int layer, bool atOnce, const std::string& file, int colourKind) {
  // The colour kind goes into auraParam and is compared by _SameParams, so preloads of one file in
  // two colour kinds stay apart.
  GraphicsData params = _Params(CG_LAYER_AURA, file);
  params.auraParam = colourKind;
  _Create(layer, atOnce, params);
}

// Uses one fixed layer, so a new one replaces the one before. SetData does not rebuild this kind.
void CTalkCgImageManager::CreateCgZangeki(int variant, int a, int b) {
  GraphicsData params = _Params(CG_LAYER_ZANGEKI);
  params.extra3 = {variant, a, b};
  _Create(kZangekiLayer, false, params);
}

bool CTalkCgImageManager::CreateCgMovie(int layer, bool atOnce, const std::string& file, int loop) {
  Lock lock(&m_Lock);
  m_bLastCreate = false;
  // No transition is ended and no layer deleted: a number still in use makes the command fail.
  GraphicsData params = _Params(CG_LAYER_MOVIE, file);
  params.movieParam = loop;
  // The sources are tried in order of cost: a movie carried over, a preload, a new one. The number
  // is checked only for the last two, as a carried movie is looked up by layer and parameters.
  std::unique_ptr<ITalkCgImageTaskBase> task = _TakeCarriedMovie(layer, params);
  if (!task && _IsLayerNumber(layer)) task = _TakePreload(params);
  if (!task && _IsLayerNumber(layer)) task = _Allocate(params, CgLayerSettings(m_pConfig));
  if (!task) {
    DebugPrintAlways("CreateCgMovieに失敗");
    return false;
  }
  DebugPrintAlways("CreateCgMovieに成功");
  // With the movie setting off the record gets the name without its first ".wmv": "op.wmv" is
  // recorded as "op". The task was made from the full name before this point.
  if (m_pConfig != nullptr && m_pConfig->GetSetting(Setting::kMovie) == 0) {
    const std::size_t at = params.file.find(".wmv");
    if (at != std::string::npos) params.file.erase(at, 4);
  }
  ITalkCgImageTaskBase* raw = task.release();
  const bool added = atOnce ? m_pControl->AddTask(raw, 2 * layer, true) : m_pControl->AddTaskWithTrans(raw, 2 * layer, true);
  // The record is written after the control has accepted the task, so a refused movie leaves the
  // record of the layer in use as it was.
  if (!added) {
    delete raw;
    return false;
  }
  _PutRecord(layer, params);
  m_bLastCreate = true;
  return true;
}

void CTalkCgImageManager::CreateCgText(int layer, bool atOnce, const std::string& text, std::uint32_t colour,
                                       std::uint32_t edgeColour, int drawStyle, int face, int fontWidth,
                                       int fontHeight) {
  // The text travels in the file field and the font's width and height in size, so comparing,
  // saving and restoring work as for the other kinds.
  GraphicsData params = _Params(CG_LAYER_TEXT, text);
  params.color = colour;
  params.textParam1 = edgeColour;
  params.textParam2 = drawStyle;
  params.textParam3 = face;
  params.size = IntPair{fontWidth, fontHeight};
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::CreateCgParticle1(int layer, bool atOnce, int kind, const ParticleInitializeInfo& info) {
  GraphicsData params = _Params(CG_LAYER_PARTICLE1);
  params.particleParam = kind;
  params.particle = info;
  _Create(layer, atOnce, params);
}

void CTalkCgImageManager::_CreateDivideSlider(CG_LAYER_KIND kind, int layer, bool atOnce, const std::string& file,
                                              const std::array<int, 6>& values) {
  // The lock spans setting, using and clearing m_SliderArgs, so no other creation sees these
  // values. They are not part of the record, which is why SetData skips sliders.
  Lock lock(&m_Lock);
  m_SliderArgs = values;
  _Create(layer, atOnce, _Params(kind, file));
  m_SliderArgs = {};
}

// Arguments: threshold step, distance, steps, group size, columns, rows.
void CTalkCgImageManager::CreateCgDivideSliderX(int layer, bool atOnce, const std::string& file, int v1, int v2,
                                                int v3, int v4, int v5, int v6) {
  _CreateDivideSlider(CG_LAYER_DIVIDE_SLIDER_X, layer, atOnce, file, {v1, v2, v3, v4, v5, v6});
}

void CTalkCgImageManager::CreateCgDivideSliderY(int layer, bool atOnce, const std::string& file, int v1, int v2,
                                                int v3, int v4, int v5, int v6) {
  _CreateDivideSlider(CG_LAYER_DIVIDE_SLIDER_Y, layer, atOnce, file, {v1, v2, v3, v4, v5, v6});
}

// Always made at once: a running transition is not ended and nothing is staged. The glasses and
// body layers below do the same.
void CTalkCgImageManager::CreateCgEye(int layer, const std::string& file) {
  _Create(layer, true, _Params(CG_LAYER_EYE, file));
}

void CTalkCgImageManager::CreateCgGlasses2(int layer, const std::string& file) {
  _Create(layer, true, _Params(CG_LAYER_GLASSES2, file));
}

void CTalkCgImageManager::CreateCgBodyAnime(int layer, const std::string& file) {
  _Create(layer, true, _Params(CG_LAYER_BODY_ANIME, file));
}

// ---- deleting -------------------------------------------------------------------------------------------

void CTalkCgImageManager::DeleteLayer(int layer, bool atOnce) {
  // A number out of range cannot have a task, but a description may have been recorded under it;
  // so the record is dropped in either case.
  Lock lock(&m_Lock);
  if (_IsLayerNumber(layer)) {
    if (atOnce) {
      m_pControl->RemoveTaskById(2 * layer);
    } else {
      // A staged removal is kept for the next transition and the picture stays in view until then,
      // while the record goes now. The record thus describes the state after the transition.
      if (m_pControl->IsTransition()) m_pControl->EndTransition();
      m_pControl->RemoveTaskWithTransById(2 * layer);
    }
  }
  _DropRecord(layer);
}

void CTalkCgImageManager::DeleteAllLayers(bool atOnce) {
  Lock lock(&m_Lock);
  if (!atOnce && m_pControl->IsTransition()) m_pControl->EndTransition();
  // The ids are gathered first because a removal would shift the indexes being counted.
  std::vector<int> ids;
  for (int i = 0, n = m_pControl->GetCount(); i < n; ++i) {
    const int id = m_pControl->GetIdAt(i);
    // Even ids are layers; odd ones belong to other tasks and stay. Comparing with 0 works for
    // negative ids too, where an odd id such as -3 leaves -1.
    if (id != GameBase::kNoTaskId && id % 2 == 0) ids.push_back(id);
  }
  for (int id : ids) {
    if (atOnce) {
      m_pControl->RemoveTaskById(id);
    } else {
      m_pControl->RemoveTaskWithTransById(id);
    }
  }
  // Also clears records without a task, such as those made by the data-only commands.
  m_Data.m_Layers.clear();
}

void CTalkCgImageManager::Clear() {
  Lock lock(&m_Lock);
  // The transition ends first, so that no outgoing or staged picture outlives the removal of the
  // layers. m_pCarriedMovie is left alone, because SetData calls this method and offers that movie
  // to a restored layer afterwards.
  m_pControl->EndTransition();
  EndMotionBlur(0);
  EndShake(false);
  DeleteAllLayers(true);
  ClearPreloads();
}

ITalkCgImageTaskBase* CTalkCgImageManager::GetLayerTask(int layer) {
  Lock lock(&m_Lock);
  if (!_IsLayerNumber(layer)) return nullptr;
  // Gives null both for an unused id and for a task that is not a picture layer.
  return dynamic_cast<ITalkCgImageTaskBase*>(m_pControl->GetTaskById(2 * layer));
}

// ---- properties -----------------------------------------------------------------------------------------

template <class OnTask, class OnRecord>
void CTalkCgImageManager::_Property(int layer, OnTask onTask, OnRecord onRecord) {
  Lock lock(&m_Lock);
  ITalkCgImageTaskBase* task = GetLayerTask(layer);
  // A running play ends before the new value is written. Otherwise its end would later copy the
  // play's final values over the value set here.
  FinishInfoAnime(layer);
  if (task != nullptr) onTask(*task);
  // Task and record are handled independently: a layer known only by its description still takes
  // the value.
  if (GraphicsData* record = _Record(layer)) onRecord(*record);
}

// For the data-only commands: no task is touched and no play is finished.
template <class OnRecord>
void CTalkCgImageManager::_RecordOnly(int layer, OnRecord onRecord) {
  Lock lock(&m_Lock);
  if (GraphicsData* record = _Record(layer)) onRecord(*record);
}

namespace {

// The record places of each property: current value, the play's final value and (position) the base.
void PutPos(GraphicsData& d, IntPair p) { d.pos = d.finalPos = d.extra2 = p; }
// The final values are written along with the current ones because FinishInfoAnime copies the
// finals back. A stale final would bring the old value back at the end of a play whose tracks were
// read without a task.
void PutScale(GraphicsData& d, float sx, float sy, IntPair c) {
  d.scaleX = d.finalScaleX = sx;
  d.scaleY = d.finalScaleY = sy;
  d.scaleCenter = d.finalScaleCenter = c;
}
void PutRotate(GraphicsData& d, int angle, IntPair c) {
  d.rotate = d.finalRotate = angle;
  d.rotateCenter = d.finalRotateCenter = c;
}
void PutBright(GraphicsData& d, int v) { d.bright = d.finalBright = v; }
// The on flag follows from the value: 0 means off.
void PutBlur(GraphicsData& d, int v) {
  d.blurOn = v != 0;
  d.blur = d.finalBlur = v;
}

}  // namespace

void CTalkCgImageManager::SetPos(int layer, float x, float y) {
  // Converted once, so that task and record hold the same whole pixels.
  const IntPair p = Pair(x, y);
  _Property(layer, [&](ITalkCgImageTaskBase& t) { t.SetPos(p.first, p.second); },
            [&](GraphicsData& d) { PutPos(d, p); });
}

void CTalkCgImageManager::SetScale(int layer, float sx, float sy, float centreX, float centreY) {
  const IntPair c = Pair(centreX, centreY);
  _Property(layer, [&](ITalkCgImageTaskBase& t) { t.SetScale(sx, sy, c.first, c.second); },
            [&](GraphicsData& d) { PutScale(d, sx, sy, c); });
}

void CTalkCgImageManager::SetRotate(int layer, int angle, float centreX, float centreY) {
  const IntPair c = Pair(centreX, centreY);
  _Property(layer, [&](ITalkCgImageTaskBase& t) { t.SetRotate(angle, c.first, c.second); },
            [&](GraphicsData& d) { PutRotate(d, angle, c); });
}

void CTalkCgImageManager::SetMatrix(int layer, const D3DMATRIX& matrix) {
  const Matrix4x4 m = ToMatrix(matrix);
  _Property(layer, [&](ITalkCgImageTaskBase& t) { t.SetMatrix(m); }, [&](GraphicsData& d) { d.matrix = m; });
}

void CTalkCgImageManager::SetBright(int layer, int value) {
  // Clamped before both uses: 300 reaches the task and the record as 255.
  value = std::clamp(value, 0, 255);
  _Property(layer, [&](ITalkCgImageTaskBase& t) { t.SetBright(value); }, [&](GraphicsData& d) { PutBright(d, value); });
}

void CTalkCgImageManager::SetBlur(int layer, int value) {
  // The same limit as for brightness; a result of 0 also records the blur as off.
  value = std::clamp(value, 0, 255);
  _Property(layer, [&](ITalkCgImageTaskBase& t) { t.SetBlur(value); }, [&](GraphicsData& d) { PutBlur(d, value); });
}

void CTalkCgImageManager::SetDrawMode(int layer, int mode) {
  _Property(layer, [&](ITalkCgImageTaskBase& t) { t.SetDrawMode(mode); }, [&](GraphicsData& d) { d.drawMode = mode; });
}

void CTalkCgImageManager::GetSize(int layer, int* width, int* height) {
  int w = 0;
  int h = 0;
  // Without a layer both results are 0, and the local variables let a caller pass null for a value
  // it does not need.
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->GetSize(&w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

void CTalkCgImageManager::GetPos(int layer, int* x, int* y) {
  int px = 0;
  int py = 0;
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->GetPos(&px, &py);
  if (x != nullptr) *x = px;
  if (y != nullptr) *y = py;
}

void CTalkCgImageManager::GetScale(int layer, float* sx, float* sy, int* centreX, int* centreY) {
  ITalkCgImageTaskBase* task = GetLayerTask(layer);
  // Unlike GetSize and GetPos this leaves the caller's variables unchanged without a layer, so
  // they should be initialised beforehand.
  if (task == nullptr) return;
  float x = 0.0f, y = 0.0f;
  int cx = 0, cy = 0;
  task->GetScale(&x, &y, &cx, &cy);
  if (sx != nullptr) *sx = x;
  if (sy != nullptr) *sy = y;
  if (centreX != nullptr) *centreX = cx;
  if (centreY != nullptr) *centreY = cy;
}

void CTalkCgImageManager::GetRotate(int layer, int* angle, int* centreX, int* centreY) {
  ITalkCgImageTaskBase* task = GetLayerTask(layer);
  // As in GetScale, the results stay untouched when the layer does not exist.
  if (task == nullptr) return;
  int a = 0, cx = 0, cy = 0;
  task->GetRotate(&a, &cx, &cy);
  if (angle != nullptr) *angle = a;
  if (centreX != nullptr) *centreX = cx;
  if (centreY != nullptr) *centreY = cy;
}

void CTalkCgImageManager::GetMatrix(int layer, D3DMATRIX* matrix) {
  Matrix4x4 m;
  // The identity is the answer when there is no layer.
  Base::Math::MatrixIdentity(m);
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->GetMatrix(&m);
  if (matrix != nullptr) std::memcpy(matrix->m, m.m, sizeof m.m);
}

// A layer's value, the neutral one without the layer.
#define ORVANE_LAYER_GETTER(Type, Name, neutral)                                      \
  Type CTalkCgImageManager::Name(int layer) {                                         \
    ITalkCgImageTaskBase* task = GetLayerTask(layer);                                 \
    return task != nullptr ? task->Name() : neutral;                                  \
  }
// These read the live task and not the record: a layer that exists only as a description answers
// with the neutral value.
ORVANE_LAYER_GETTER(int, GetBright, 0)
ORVANE_LAYER_GETTER(int, GetBlur, 0)
ORVANE_LAYER_GETTER(int, GetDrawMode, 0)
ORVANE_LAYER_GETTER(bool, IsWave, false)
ORVANE_LAYER_GETTER(int, GetWaveSpeed, 0)
ORVANE_LAYER_GETTER(int, GetWaveFrequency, 0)
ORVANE_LAYER_GETTER(int, GetWaveAmplitude, 0)
ORVANE_LAYER_GETTER(bool, IsInfoAnimePlaying, false)
ORVANE_LAYER_GETTER(int, GetInfoAnimeTime, 0)
#undef ORVANE_LAYER_GETTER

// Commands passed to the layer and written to the record, without finishing a play.
#define ORVANE_LAYER_COMMAND(Name, Type, taskCall, recordWrite)                       \
  void CTalkCgImageManager::Name(int layer, Type value) {                             \
    Lock lock(&m_Lock);                                                               \
    if (ITalkCgImageTaskBase* t = GetLayerTask(layer)) t->taskCall;                   \
    if (GraphicsData* d = _Record(layer)) d->recordWrite;                             \
  }
ORVANE_LAYER_COMMAND(SetWave, bool, SetWave(value), waveOn = value)
ORVANE_LAYER_COMMAND(SetWaveSpeed, int, SetWaveSpeed(value), waveSpeed = value)
ORVANE_LAYER_COMMAND(SetWaveFrequency, int, SetWaveFrequency(value), waveFrequency = value)
ORVANE_LAYER_COMMAND(SetWaveAmplitude, int, SetWaveAmplitude(value), waveAmplitude = value)
#undef ORVANE_LAYER_COMMAND

void CTalkCgImageManager::SetInMotion(int layer, int kind, int frames) {
  // The motion is recorded even without a task, so SetData can give it to the rebuilt layer before
  // that is shown.
  Lock lock(&m_Lock);
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->SetInMotion(kind, frames);
  if (GraphicsData* d = _Record(layer)) {
    d->inMotionKind = kind;
    d->inMotionTime = frames;
  }
}

void CTalkCgImageManager::SetOutMotion(int layer, int kind, int frames) {
  Lock lock(&m_Lock);
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->SetOutMotion(kind, frames);
  if (GraphicsData* d = _Record(layer)) {
    d->outMotionKind = kind;
    d->outMotionTime = frames;
  }
}

// The record knows just shown or not. A layer still appearing is therefore recorded as shown, and
// SetData brings it back with Show rather than BeginShow.
#define ORVANE_SHOW_COMMAND(Name, shownValue)                                          \
  void CTalkCgImageManager::Name(int layer) {                                          \
    Lock lock(&m_Lock);                                                                \
    if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->Name();                \
    if (GraphicsData* d = _Record(layer)) d->shown = shownValue;                       \
  }
ORVANE_SHOW_COMMAND(BeginShow, true)
ORVANE_SHOW_COMMAND(Show, true)
ORVANE_SHOW_COMMAND(BeginHide, false)
ORVANE_SHOW_COMMAND(Hide, false)
#undef ORVANE_SHOW_COMMAND

// ---- motion plays ---------------------------------------------------------------------------------------

void CTalkCgImageManager::ClearInfoAnime(int layer) {
  // Throws the tracks away without moving the record's final values into the current ones;
  // FinishInfoAnime is the call that does so.
  Lock lock(&m_Lock);
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->ClearInfoAnime();
  if (GraphicsData* d = _Record(layer)) {
    d->animeSet = false;
    d->animeSpec.clear();
    d->animeTime = 0;
  }
}

void CTalkCgImageManager::_ReadAnime(int layer, const std::string& spec, bool depth, InfoAnimeResult* result) {
  Lock lock(&m_Lock);
  // The play under way ends first, because its final values must reach the record before those of
  // the new tracks replace them.
  FinishInfoAnime(layer);
  ITalkCgImageTaskBase* task = GetLayerTask(layer);
  InfoAnimeResult r;
  if (task != nullptr) {
    if (depth) {
      task->AddInfoAnime3DEx(spec, &r);
    } else {
      task->AddInfoAnimeEx(spec, &r);
    }
  }
  // The task works out where the tracks end, and those values become the record's finals; the
  // current values stay until FinishInfoAnime. Without a task the text is recorded alone and the
  // finals stay as they were.
  if (GraphicsData* d = _Record(layer)) {
    d->animeSpec = spec;
    d->animeTime = 0;
    if (task != nullptr) {
      d->finalPos = IntPair{r.x, r.y};
      d->finalBright = r.bright;
      d->finalBlur = r.blur;
      d->finalScaleX = r.scaleX;
      d->finalScaleY = r.scaleY;
      d->finalScaleCenter = IntPair{r.scaleCentreX, r.scaleCentreY};
      d->finalRotate = r.rotate;
      d->finalRotateCenter = IntPair{r.rotateCentreX, r.rotateCentreY};
      // Depth is recorded for the 3D reading only; the flat one leaves the earlier value.
      if (depth) d->extra6[0] = r.z;
    }
  }
  if (result != nullptr) *result = r;
}

void CTalkCgImageManager::AddInfoAnimeEx(int layer, const std::string& spec, InfoAnimeResult* result) {
  _ReadAnime(layer, spec, false, result);
}

void CTalkCgImageManager::AddInfoAnime(int layer, const std::string& spec) { _ReadAnime(layer, spec, false, nullptr); }

void CTalkCgImageManager::AddInfoAnime3DEx(int layer, const std::string& spec, InfoAnimeResult* result) {
  _ReadAnime(layer, spec, true, result);
}

void CTalkCgImageManager::AddInfoAnime3D(int layer, const std::string& spec) { _ReadAnime(layer, spec, true, nullptr); }

void CTalkCgImageManager::StartInfoAnime(int layer, bool loop) {
  Lock lock(&m_Lock);
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->StartInfoAnime(loop);
  if (GraphicsData* d = _Record(layer)) {
    // animeSet says that a play was started, and animePlaying that it loops. FinishInfoAnime and
    // SetData decide by this pair how the layer ends up.
    d->animeSet = true;
    d->animePlaying = loop;
    d->animeTime = 0;
  }
}

void CTalkCgImageManager::ResumeInfoAnime(int layer, int time, bool loop) {
  Lock lock(&m_Lock);
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) {
    // The task's own finish is called, not the manager's: the record's final values are not moved
    // into the current ones, since the play is about to go on. The time comes after the play
    // state.
    task->FinishInfoAnime();
    task->SetInfoAnimePlayState(true, loop);
    task->SetInfoAnimeTime(time);
  }
  if (GraphicsData* d = _Record(layer)) {
    d->animeSet = true;
    d->animePlaying = loop;
    d->animeTime = time;
  }
}

// Called before each property change and from Update for layers with no running play, so it has to
// be harmless when nothing was started: then it just clears two flags that are already clear.
void CTalkCgImageManager::FinishInfoAnime(int layer) {
  Lock lock(&m_Lock);
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->FinishInfoAnime();
  GraphicsData* d = _Record(layer);
  if (d == nullptr) return;
  // A play that runs once leaves the layer at its end: for a move from x 0 to x 100 the record
  // says 0 during the play and 100 from here on. A looping play has no end state, so the recorded
  // values stay.
  if (d->animeSet && !d->animePlaying) {
    d->pos = d->finalPos;
    d->scaleX = d->finalScaleX;
    d->scaleY = d->finalScaleY;
    d->scaleCenter = d->finalScaleCenter;
    d->rotate = d->finalRotate;
    d->rotateCenter = d->finalRotateCenter;
    d->bright = d->finalBright;
    d->blur = d->finalBlur;
  }
  d->animeSet = false;
  d->animePlaying = false;
}

void CTalkCgImageManager::SetInfoAnimeTime(int layer, int time) {
  Lock lock(&m_Lock);
  if (ITalkCgImageTaskBase* task = GetLayerTask(layer)) task->SetInfoAnimeTime(time);
  if (GraphicsData* d = _Record(layer)) d->animeTime = time;
}

// ---- the layer set --------------------------------------------------------------------------------------

bool CTalkCgImageManager::BeginTransition(int kind, int frames) {
  Lock lock(&m_Lock);
  // With effects off the transition is still started, with kind and length 0, because staged
  // layers join and leave at a transition.
  if (!_IsEffectsOn()) kind = frames = 0;
  return m_pControl->StartTransition(kind, frames);
}

void CTalkCgImageManager::EndTransition() {
  Lock lock(&m_Lock);
  m_pControl->EndTransition();
}

bool CTalkCgImageManager::IsTransition() { return m_pControl->IsTransition(); }

bool CTalkCgImageManager::BeginTransitionEx(int kind, int extra, int fadeIn, int hold, int fadeOut) {
  Lock lock(&m_Lock);
  // The fade times are passed on unchanged; kind and extra alone are neutralised by the setting.
  if (!_IsEffectsOn()) kind = extra = 0;
  return m_pControl->StartTransitionFade(kind, extra, fadeIn, hold, fadeOut);
}

bool CTalkCgImageManager::BeginMotionBlur(int strength) {
  Lock lock(&m_Lock);
  m_Data.m_MotionBlur = true;
  m_Data.m_MotionBlurValue = strength;
  // With effects off the wish is recorded and true returned; NotifyUpdateConfig starts the blur
  // once the setting comes on.
  return !_IsEffectsOn() || m_pControl->StartMotionBlur(strength);
}

void CTalkCgImageManager::EndMotionBlur(int frames) {
  Lock lock(&m_Lock);
  // Clearing the wish keeps a later settings change from starting the blur again.
  m_Data.m_MotionBlur = false;
  m_pControl->EndMotionBlur(frames);
}

void CTalkCgImageManager::StopMotionBlur() {
  Lock lock(&m_Lock);
  m_Data.m_MotionBlur = false;
  m_pControl->StopMotionBlur();
}

bool CTalkCgImageManager::IsMotionBlur() { return m_pControl->IsMotionBlur(); }

bool CTalkCgImageManager::BeginShake(int kind) {
  Lock lock(&m_Lock);
  // No power is given here: _StartShake uses the recorded first parameter, which EndShake sets to
  // 0. After an ended shake the kind's default therefore applies. The effects setting is not
  // consulted; layers decide for themselves whether to add the offset.
  m_Data.m_Shaking = true;
  m_Data.m_ShakeKind = kind;
  _StartShake(kind);
  return true;
}

bool CTalkCgImageManager::BeginShakePower(int kind, int power) {
  Lock lock(&m_Lock);
  // Only the first parameter is replaced. It has to be written before _StartShake, which copies
  // the recorded values.
  m_Data.m_ShakeParam[0] = power;
  m_Data.m_Shaking = true;
  m_Data.m_ShakeKind = kind;
  _StartShake(kind);
  return true;
}

bool CTalkCgImageManager::BeginShakeEx(int v1, int v2, int v3, int v4, int v5, int v6) {
  Lock lock(&m_Lock);
  // Two groups of three: amplitude, step and pause of the first swing, then the same for the
  // second.
  m_Data.m_ShakeParam = {v1, v2, v3, v4, v5, v6};
  m_Data.m_Shaking = true;
  m_Data.m_ShakeKind = kShakeEx;
  _StartShake(kShakeEx);
  return true;
}

void CTalkCgImageManager::EndShake(bool atCycleEnd) {
  Lock lock(&m_Lock);
  // The record forgets the shake at once, even if the motion goes on to the end of its cycle; a
  // state saved in between does not bring it back.
  m_Data.m_Shaking = false;
  m_Data.m_ShakeKind = 0;
  m_Data.m_ShakeParam[0] = 0;  // the further parameters stay
  if (atCycleEnd) {
    // _StepShake acts on this flag when its counter is at 0, where a cycle begins.
    m_Shake.stopPending = true;
  } else {
    // The offset survives the reset because the layers have already been given it for this frame;
    // the next _StepShake returns zero and sets them back.
    const IntPair offset = m_Shake.offset;
    m_Shake = ShakeState();
    m_Shake.offset = offset;
  }
}

namespace {

// The power of a kind when the recorded one is 0 (kinds 9 and above have none).
constexpr std::int32_t kDefaultShakePower[] = {2, 2, 32, 32, 30, 30, 3, 30, 30};

// Steps are calculated in 64 bits and brought back to the range of the record here.
std::int32_t ClampInt(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// sine-table entry x amplitude >> 16, the shift rounding towards minus infinity.
std::int64_t SineOffset(std::int64_t index, std::int64_t amplitude) {
  // The mask wraps the index into a turn of 512 entries: 640 reads entry 128, and -1 reads entry
  // 511.
  return (Base::Math::CSinTable::Entry(static_cast<int>(index & 511)) * amplitude) >> 16;
}

// A random offset of the generator in [0, range) less the centre; a range below 1 draws nothing.
std::int64_t RandomOffset(Base::Math::CRandom& random, std::int64_t range, std::int64_t centre) {
  const auto n = static_cast<std::uint32_t>(std::clamp<std::int64_t>(range, 0, 0xFFFFFFFFll));
  return static_cast<std::int64_t>(random.GetRandom(n)) - centre;
}

}  // namespace

void CTalkCgImageManager::_StartShake(int kind) {
  // A fresh state also cancels a pending stop and puts counter and phase back to 0.
  m_Shake = ShakeState();
  m_Shake.running = true;
  m_Shake.kind = kind;
  const std::int32_t recorded = m_Data.m_ShakeParam[0];
  // A recorded 0 means "not given": kind 2 then shakes with power 32. Kinds outside 0 to 8 keep
  // the 0, which also keeps the table index in range.
  m_Shake.power = recorded == 0 && kind >= 0 && kind <= 8 ? kDefaultShakePower[kind] : recorded;
  m_Shake.param = m_Data.m_ShakeParam;
}

IntPair CTalkCgImageManager::_StepShake() {
  ShakeState& s = m_Shake;
  // Returns zero when nothing runs, which also clears the offset EndShake left in place.
  if (!s.running) return IntPair{0, 0};
  // The stop waits for counter 0 so that a swing is not cut off halfway.
  if (s.stopPending && s.counter == 0) {
    EndShake(false);
    return IntPair{0, 0};
  }
  // In 64 bits, so that doubling the power or tripling the counter cannot overflow.
  const std::int64_t p = s.power;
  const std::int64_t n = s.counter;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t next = n;
  switch (s.kind) {
    case 0:
    case 1: {
      // Flips sides each frame: power 2 gives 2, -2, 2 and so on. Kind 0 moves along x, kind 1
      // along y.
      const std::int64_t v = n == 0 ? p : -p;
      (s.kind == 0 ? x : y) = v;
      next = n >= 1 ? 0 : n + 1;
      break;
    }
    case 2:
    case 3:
      (s.kind == 2 ? x : y) = SineOffset(n, p);
      // 32 of 512 entries per frame make a full swing in 16 frames.
      next = (n + 32) & 511;
      break;
    case 4:
    case 5: {
      // The amplitude shrinks with the counter: power 30 gives 29, 27, 24, 21 and reaches 0 at
      // counter 10. The floor of 1 makes the very first frame smaller than the full power.
      const std::int64_t a = std::max<std::int64_t>(0, p - std::max<std::int64_t>(1, 3 * n));
      (s.kind == 4 ? x : y) = SineOffset((n + 1) * 128, a);
      // The sine index moves by a quarter turn per frame, so strong frames alternate in sign with
      // a frame near the centre between them.
      next = n + 1;
      if (a == 0) EndShake(true);
      break;
    }
    case 6:
    case 7:
      // Both axes are drawn anew each frame: power 3 gives -3 to 2. The upper end is one less
      // because the generator excludes its range.
      x = RandomOffset(m_ShakeRandom, 2 * p, p);
      y = RandomOffset(m_ShakeRandom, 2 * p, p);
      // The counter stays at 0, so a requested stop takes effect on the next step.
      next = 0;
      break;
    case 8: {
      // The range shrinks by 4 per frame and the centre by 2, which keeps the jitter centred.
      // Power 30 starts with a range of 60 less 30 and is down to 0 when the counter reaches 60,
      // after 15 frames.
      const std::int64_t r = std::max<std::int64_t>(0, 2 * p - n);
      const std::int64_t o = std::max<std::int64_t>(0, p - n / 2);
      x = RandomOffset(m_ShakeRandom, r, o);
      y = RandomOffset(m_ShakeRandom, r, o);
      next = n + 4;
      if (r == 0) EndShake(true);
      break;
    }
    case kShakeEx: {
      // A vertical bounce: a sine phase (the counter in degrees), a pause (in frames), a second sine, a pause.
      const bool second = s.phase >= 2;
      // Phases 0 and 1 use the first three parameters, phases 2 and 3 the last three.
      const std::int64_t amplitude = s.param[second ? 3 : 0];
      const std::int64_t step = s.param[second ? 4 : 1];
      const std::int64_t pause = s.param[second ? 5 : 2];
      if (s.phase == 0 || s.phase == 2) {
        // Turns degrees into table entries: 90 gives 128 and 180 gives 256.
        y = SineOffset(n * 512 / 360, amplitude);
        next = n + step;
        // A step of 15 takes 24 frames for the swing. What exceeds 360 is dropped, so the pause
        // starts from 0, which is also where a pending stop takes effect.
        if (next >= 360) {
          s.phase += 1;
          next = 0;
        }
      } else if (n < pause) {
        // Nothing is added to y here, so the picture rests. A pause of 10 counts from 0 to 10 and
        // takes 11 frames, the last of which changes the phase.
        next = n + 1;
      } else {
        s.phase = (s.phase + 1) % 4;
        // The next sine starts at 1 degree, since the rest just ended has already shown the zero
        // position.
        next = 1;
      }
      break;
    }
    default:
      // An unknown kind gives no offset and leaves the counter where it is.
      break;
  }
  // Kinds 4, 5 and 8 keep counting up, so the counter is saturated instead of wrapping.
  s.counter = ClampInt(next);
  return IntPair{ClampInt(x), ClampInt(y)};
}

// ---- divide sliders -------------------------------------------------------------------------------------

template <class Slider>
Slider* CTalkCgImageManager::_Slider(int layer) {
  // With the base class as the parameter this finds sliders of either axis; with a derived class
  // the other axis gives null.
  return dynamic_cast<Slider*>(GetLayerTask(layer));
}

// A command for one axis does nothing to a slider of the other or to another kind of layer. The
// running state lives in the slider alone and is not recorded.
template <class Slider>
void CTalkCgImageManager::_RunSlider(int layer, bool running) {
  Lock lock(&m_Lock);
  if (auto* slider = _Slider<Slider>(layer)) slider->SetRunning(running);
}

void CTalkCgImageManager::BeginDivideSliderX(int layer) { _RunSlider<CTalkCgImageDivideSliderX>(layer, true); }
void CTalkCgImageManager::BeginDivideSliderY(int layer) { _RunSlider<CTalkCgImageDivideSliderY>(layer, true); }
void CTalkCgImageManager::EndDivideSliderX(int layer) { _RunSlider<CTalkCgImageDivideSliderX>(layer, false); }
void CTalkCgImageManager::EndDivideSliderY(int layer) { _RunSlider<CTalkCgImageDivideSliderY>(layer, false); }

bool CTalkCgImageManager::IsRevealFinished(int layer) {
  Lock lock(&m_Lock);
  auto* slider = _Slider<CTalkCgImageDivideSlider>(layer);
  // False also when there is no slider; GetSliderRun tells the two cases apart.
  return slider != nullptr && slider->IsRevealFinished();
}

ITalkCgImageManager::SliderKind CTalkCgImageManager::GetSliderKind(int layer) {
  Lock lock(&m_Lock);
  if (_Slider<CTalkCgImageDivideSliderX>(layer) != nullptr) return SliderKind::kHorizontal;
  if (_Slider<CTalkCgImageDivideSliderY>(layer) != nullptr) return SliderKind::kVertical;
  return SliderKind::kNone;
}

void CTalkCgImageManager::SetSliderRunning(int layer, bool running) {
  _RunSlider<CTalkCgImageDivideSlider>(layer, running);
}

void CTalkCgImageManager::ChangeSlider(int layer, const SliderChange& c) {
  Lock lock(&m_Lock);
  auto* slider = _Slider<CTalkCgImageDivideSlider>(layer);
  if (slider == nullptr) return;
  // Goes through the manager so that the record follows as well, and ends a motion play of the
  // layer.
  SetPos(layer, static_cast<float>(c.x), static_cast<float>(c.y));
  // The grid comes first: a new one sets the reveal back to its default settings, which would undo
  // SetRevealSettings if the order were reversed.
  slider->SetDivision(c.columns, c.rows);
  slider->SetRevealSettings(c.thresholdStep, c.maxValue, c.stepCount, c.groupSize);
}

ITalkCgImageManager::LayerRun CTalkCgImageManager::GetSliderRun(int layer) {
  Lock lock(&m_Lock);
  auto* slider = _Slider<CTalkCgImageDivideSlider>(layer);
  if (slider == nullptr) return LayerRun::kNone;
  // kRunning means not finished yet; a slider that is stopped halfway counts as well.
  return slider->IsRevealFinished() ? LayerRun::kFinished : LayerRun::kRunning;
}

// ---- preloads -------------------------------------------------------------------------------------------

void CTalkCgImageManager::_Preload(const GraphicsData& params) {
  Lock lock(&m_Lock);
  // An equal request is not queued twice, whether it waits, is being built or is ready.
  for (const PreloadRequest& request : m_Preloads) {
    if (_SameParams(request.params, params)) return;
  }
  // The settings are copied now, on the requesting thread. The serial number identifies the
  // request to the loader, whose position in the list can change while a build runs without the
  // lock.
  m_Preloads.push_back(PreloadRequest{nullptr, params, CgLayerSettings(m_pConfig), m_NextSerial++});
  // Wakes the loader before its waiting time is over.
  m_Event.Set();
}

// The first request of equal parameters leaves the list: its task when built, else null (the creator loads
// for itself; a build under way is deleted by the loader when it ends).
std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_TakePreload(const GraphicsData& params) {
  Lock lock(&m_Lock);
  for (auto it = m_Preloads.begin(); it != m_Preloads.end(); ++it) {
    if (!_SameParams(it->params, params)) continue;
    std::unique_ptr<ITalkCgImageTaskBase> task = std::move(it->task);
    const bool resetMissed = it->resetMissed;
    // The task is moved out before the request is erased. If the build is still under way, the
    // loader will not find the serial number again and so knows that nobody wants its result.
    m_Preloads.erase(it);
    if (task) {
      ++m_Counts.taken;
      // The device was reset while this picture was being built; it catches up here, before the
      // creator adds it.
      if (resetMissed) task->OnResetDevice();
    }
    return task;
  }
  return nullptr;
}

// ---- the loader -----------------------------------------------------------------------------------------

bool CTalkCgImageManager::RunLoaderPass() {
  // A request waits for the loader if it has no task and no build under way.
  const auto unbuilt = [](const PreloadRequest& r) { return !r.task && !r.building; };
  std::vector<std::unique_ptr<ITalkCgImageTaskBase>> unused;  // deleted after the section is left
  bool pending = false;
  // One successful build ends the pass; a failed one does not, so the next request is tried
  // straight away. The stop flag is looked at before each build.
  for (bool builtOne = false; !builtOne && !_IsLoaderStopping();) {
    std::unique_ptr<GraphicsData> params;
    std::unique_ptr<CgLayerSettings> settings;
    std::uint64_t serial = 0;
    {
      Lock lock(&m_Lock);
      const auto it = std::find_if(m_Preloads.begin(), m_Preloads.end(), unbuilt);
      if (it == m_Preloads.end()) break;
      // Marks the request as busy, so the search skips it and OnResetDevice can note a reset it
      // missed.
      it->building = true;
      // Copies, because the request may be taken or cleared while the build runs without the lock.
      params = std::make_unique<GraphicsData>(it->params);
      settings = std::make_unique<CgLayerSettings>(it->settings);
      serial = it->serial;
    }
    // The build, with the section left: the game thread goes on meanwhile.
    std::unique_ptr<ITalkCgImageTaskBase> task = _Allocate(*params, *settings);
    Lock lock(&m_Lock);
    // Searched again by serial number: an iterator from before the build may no longer be valid.
    const auto it = std::find_if(m_Preloads.begin(), m_Preloads.end(),
                                 [serial](const PreloadRequest& r) { return r.serial == serial; });
    if (task) {
      ++m_Counts.built;
      builtOne = true;
      if (it != m_Preloads.end()) {
        it->building = false;
        it->task = std::move(task);
      } else {
        ++m_Counts.deleted;  // taken or cleared while it was being built
        unused.push_back(std::move(task));
      }
    } else {
      ++m_Counts.failed;
      // A failed request is dropped, so it is not tried again on each pass; a later creation makes
      // its own attempt and reports the result.
      if (it != m_Preloads.end()) m_Preloads.erase(it);
    }
  }
  {
    Lock lock(&m_Lock);
    pending = std::any_of(m_Preloads.begin(), m_Preloads.end(), unbuilt);
    // Checked and reset under the lock, so a request added by _Preload cannot slip in between and
    // lose its wake-up. With work pending the event stays set, and the next pass follows without
    // waiting.
    if (!pending && !_IsLoaderStopping()) {
      m_Event.Reset();
      // A stop request between the check and the reset set the event first: set it again.
      if (_IsLoaderStopping()) m_Event.Set();
    }
  }
  return pending;
}

void CTalkCgImageManager::_LoaderMain() {
  // Textures made here find the window and device of the thread that built the manager.
  Base::AppFrame::AttachThreadToApp(m_CreatorThreadId);
  while (!_IsLoaderStopping()) {
    RunLoaderPass();
    // The wait has a time limit, so the loop looks at the stop flag and the list from time to time
    // even without a signal.
    m_Event.Wait(kLoaderWaitMs);
  }
}

CTalkCgImageManager::LoaderCounts CTalkCgImageManager::GetLoaderCounts() {
  Lock lock(&m_Lock);
  return m_Counts;
}

// A preload helps only if its parameters equal those of the creation. Each of these commands must
// therefore fill the same fields with the same values as its CreateCg counterpart.
void CTalkCgImageManager::PreloadCgImage(const std::string& file) { _Preload(_Params(CG_LAYER_IMAGE, file)); }

void CTalkCgImageManager::PreloadCgAnime(const std::string& file, int frames, int speed, bool crossFade) {
  GraphicsData params = _Params(CG_LAYER_ANIME, file);
  params.animeParam1 = frames;
  params.animeParam2 = speed;
  params.animeFlag = crossFade;
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgAnime2(const std::string& file, int speed, bool loop) {
  GraphicsData params = _Params(CG_LAYER_ANIME2, file);
  params.animeParam1 = speed;
  // The loop flag is part of the comparison: a picture preloaded as looping is not taken for one
  // that plays once.
  params.animeFlag = loop;
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgNoise(int width, int height) {
  GraphicsData params = _Params(CG_LAYER_NOISE);
  params.size = IntPair{width, height};
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgNoiseEx(const std::string& file, int width, int height) {
  GraphicsData params = _Params(CG_LAYER_NOISE_EX, file);
  params.size = IntPair{width, height};
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgScrollX(const std::string& file, float speed) {
  GraphicsData params = _Params(CG_LAYER_SCROLL_X, file);
  params.scrollSpeedX = speed;
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgScrollY(const std::string& file, float speed) {
  GraphicsData params = _Params(CG_LAYER_SCROLL_Y, file);
  params.scrollSpeedY = speed;
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgSand(int speed, int angle, int limit) {
  GraphicsData params = _Params(CG_LAYER_SAND);
  params.sand = {speed, angle, limit};
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgRain(int speed, int angle, int limit) {
  GraphicsData params = _Params(CG_LAYER_RAIN);
  params.rain = {speed, angle, limit};
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgRainEx(int speed, int b, int limit, int x, int y) {
  GraphicsData params = _Params(CG_LAYER_RAIN_EX);
  params.rainEx = {speed, b, limit};
  // The emitter position is compared too, so a burst preloaded for another place is built anew.
  params.rainEx2 = IntPair{x, y};
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgAura(const std::string& file, int colourKind) {
  GraphicsData params = _Params(CG_LAYER_AURA, file);
  params.auraParam = colourKind;
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgZangeki(int variant, int a, int b) {
  GraphicsData params = _Params(CG_LAYER_ZANGEKI);
  // No layer is named, as in the other preloads; the fixed layer is chosen when CreateCgZangeki
  // takes the task.
  params.extra3 = {variant, a, b};
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgParticle1(int kind, const ParticleInitializeInfo& info) {
  GraphicsData params = _Params(CG_LAYER_PARTICLE1);
  params.particleParam = kind;
  params.particle = info;
  _Preload(params);
}

void CTalkCgImageManager::PreloadCgEye(const std::string& file) { _Preload(_Params(CG_LAYER_EYE, file)); }

void CTalkCgImageManager::ClearPreloads() {
  Lock lock(&m_Lock);
  // Only finished tasks are counted here. A build under way is counted by the loader when it finds
  // its request gone, so no picture is counted twice.
  for (const PreloadRequest& request : m_Preloads) m_Counts.deleted += request.task ? 1 : 0;
  m_Preloads.clear();
}

bool CTalkCgImageManager::IsMovieRequestAbsent(const std::string& file) {
  Lock lock(&m_Lock);
  // True when no movie request for this file is listed; requests of other kinds with the same name
  // do not count.
  return std::none_of(m_Preloads.begin(), m_Preloads.end(), [&](const PreloadRequest& request) {
    return request.params.kind == CG_LAYER_MOVIE && request.params.file == file;
  });
}

std::size_t CTalkCgImageManager::GetPreloadCount() {
  Lock lock(&m_Lock);
  return m_Preloads.size();
}

// ---- descriptions only ----------------------------------------------------------------------------------

void CTalkCgImageManager::SetCgImageData(const std::string& file, int layer) {
  Lock lock(&m_Lock);
  // Replaces the description alone. A live task under the same number stays on screen, and the new
  // description becomes a picture when a saved state is rebuilt from it.
  _PutRecord(layer, _Params(CG_LAYER_IMAGE, file));
}

void CTalkCgImageManager::SetCgNoiseData(int width, int height) {
  Lock lock(&m_Lock);
  // The layer number is fixed for this kind. _PutRecord returns the stored record, so the size is
  // written into the list itself.
  _PutRecord(kNoiseLayer, _Params(CG_LAYER_NOISE)).size = IntPair{width, height};
}

void CTalkCgImageManager::SetCgNoiseExData(const std::string& file, int width, int height) {
  Lock lock(&m_Lock);
  // Shares its layer with the plain noise, so the later of the two descriptions replaces the
  // earlier.
  _PutRecord(kNoiseLayer, _Params(CG_LAYER_NOISE_EX, file)).size = IntPair{width, height};
}

void CTalkCgImageManager::SetCgScrollXData(const std::string& file, int layer, float speed) {
  Lock lock(&m_Lock);
  _PutRecord(layer, _Params(CG_LAYER_SCROLL_X, file)).scrollSpeedX = speed;
}

void CTalkCgImageManager::SetCgScrollYData(const std::string& file, int layer, float speed) {
  Lock lock(&m_Lock);
  _PutRecord(layer, _Params(CG_LAYER_SCROLL_Y, file)).scrollSpeedY = speed;
}

void CTalkCgImageManager::SetCgSandData(int speed, int angle, int limit) {
  Lock lock(&m_Lock);
  _PutRecord(kSandLayer, _Params(CG_LAYER_SAND)).sand = {speed, angle, limit};
}

void CTalkCgImageManager::SetCgRainData(int speed, int angle, int limit) {
  Lock lock(&m_Lock);
  _PutRecord(kRainLayer, _Params(CG_LAYER_RAIN)).rain = {speed, angle, limit};
}

void CTalkCgImageManager::SetCgRainExData(int speed, int b, int limit, int x, int y) {
  Lock lock(&m_Lock);
  // The reference is used at once, before another record is added.
  GraphicsData& record = _PutRecord(kRainExLayer, _Params(CG_LAYER_RAIN_EX));
  record.rainEx = {speed, b, limit};
  record.rainEx2 = IntPair{x, y};
}

void CTalkCgImageManager::SetCgZangekiData(int variant, int a, int b) {
  Lock lock(&m_Lock);
  _PutRecord(kZangekiLayer, _Params(CG_LAYER_ZANGEKI)).extra3 = {variant, a, b};
}

bool CTalkCgImageManager::SetCgMovieData(const std::string& file, int loop) {
  Lock lock(&m_Lock);
  // The name is recorded as given; the shortening that CreateCgMovie applies by the movie setting
  // does not happen here.
  _PutRecord(kMovieLayer, _Params(CG_LAYER_MOVIE, file)).movieParam = loop;
  return true;
}

void CTalkCgImageManager::SetCgParticle1Data(const ParticleInitializeInfo& info, int layer, int kind) {
  Lock lock(&m_Lock);
  GraphicsData& record = _PutRecord(layer, _Params(CG_LAYER_PARTICLE1));
  record.particleParam = kind;
  record.particle = info;
}

void CTalkCgImageManager::SetPosData(int layer, float x, float y) {
  // Current, final and base position are set together, as for a live layer.
  _RecordOnly(layer, [&](GraphicsData& d) { PutPos(d, Pair(x, y)); });
}

void CTalkCgImageManager::SetScaleData(int layer, float sx, float sy, float centreX, float centreY) {
  _RecordOnly(layer, [&](GraphicsData& d) { PutScale(d, sx, sy, Pair(centreX, centreY)); });
}

void CTalkCgImageManager::SetRotateData(int layer, int angle, float centreX, float centreY) {
  _RecordOnly(layer, [&](GraphicsData& d) { PutRotate(d, angle, Pair(centreX, centreY)); });
}

void CTalkCgImageManager::SetMatrixData(int layer, const D3DMATRIX& matrix) {
  _RecordOnly(layer, [&](GraphicsData& d) { d.matrix = ToMatrix(matrix); });
}

void CTalkCgImageManager::SetBrightData(int layer, int value) {
  // Stored without the clamp of SetBright; the value is limited when SetData sets it on a rebuilt
  // layer.
  _RecordOnly(layer, [&](GraphicsData& d) { PutBright(d, value); });
}

void CTalkCgImageManager::SetBlurData(int layer, int value) {
  _RecordOnly(layer, [&](GraphicsData& d) { PutBlur(d, value); });
}

void CTalkCgImageManager::SetDrawModeData(int layer, int mode) {
  _RecordOnly(layer, [&](GraphicsData& d) { d.drawMode = mode; });
}

void CTalkCgImageManager::SetShownData(int layer, bool shown) {
  _RecordOnly(layer, [&](GraphicsData& d) { d.shown = shown; });
}

void CTalkCgImageManager::SetWaveData(int layer, bool on) {
  _RecordOnly(layer, [&](GraphicsData& d) { d.waveOn = on; });
}

void CTalkCgImageManager::SetWaveSpeedData(int layer, int value) {
  _RecordOnly(layer, [&](GraphicsData& d) { d.waveSpeed = value; });
}

void CTalkCgImageManager::SetWaveFrequencyData(int layer, int value) {
  _RecordOnly(layer, [&](GraphicsData& d) { d.waveFrequency = value; });
}

void CTalkCgImageManager::SetWaveAmplitudeData(int layer, int value) {
  _RecordOnly(layer, [&](GraphicsData& d) { d.waveAmplitude = value; });
}

bool CTalkCgImageManager::SetMotionBlurData(int strength) {
  Lock lock(&m_Lock);
  // Starts nothing now, but NotifyUpdateConfig reads this wish and starts the blur at the next
  // settings change with effects on.
  m_Data.m_MotionBlur = true;
  m_Data.m_MotionBlurValue = strength;
  return true;
}

// The frame count has no use here, since no running blur is faded out.
void CTalkCgImageManager::EndMotionBlurData(int) {
  Lock lock(&m_Lock);
  m_Data.m_MotionBlur = false;
}

void CTalkCgImageManager::StopMotionBlurData() {
  Lock lock(&m_Lock);
  m_Data.m_MotionBlur = false;
}

// ---- state ----------------------------------------------------------------------------------------------

std::string CTalkCgImageManager::GetCgName() {
  // Read from the record, so the name is available even if the layer has no task; it is empty
  // without a record.
  const GraphicsData* record = FindRecord(kEventLayer);
  return record != nullptr ? record->file : std::string();
}

void CTalkCgImageManager::GetData(TalkCgImageManagerData* data) {
  for (GraphicsData& record : m_Data.m_Layers) {
    ITalkCgImageTaskBase* task = record.valid ? GetLayerTask(record.layer) : nullptr;
    // The position of a play is known to the task alone while it runs; it is fetched just before
    // the copy so that a looping play can go on at the saved frame.
    if (task != nullptr && task->IsInfoAnimePlaying()) record.animeTime = task->GetInfoAnimeTime();
  }
  if (data != nullptr) *data = m_Data;
}

void CTalkCgImageManager::SetData(const TalkCgImageManagerData& saved) {
  Lock lock(&m_Lock);
  const TalkCgImageManagerData data = saved;  // the caller may pass the manager's own description
  // Clear empties m_Data and zeroes the first shake parameter, so from here on the copy is the
  // only source.
  Clear();
  for (const GraphicsData& r : data.m_Layers) {
    // A record that cannot be rebuilt is skipped and the others still come back.
    if (!r.valid) continue;
    switch (r.kind) {
      case CG_LAYER_ANIME2:
      case CG_LAYER_ZANGEKI:
      case CG_LAYER_DIVIDE_SLIDER_X:
      case CG_LAYER_DIVIDE_SLIDER_Y:
        continue;  // not rebuilt
      case CG_LAYER_MOVIE:
        if (!CreateCgMovie(r.layer, true, r.file, r.movieParam)) continue;
        break;
      default: {
        // The record is not passed on whole: placement and play state go through the setters
        // below, which reach the task as well.
        GraphicsData params = _Params(static_cast<CG_LAYER_KIND>(r.kind), r.file);
        // The kind's parameters come back as they were recorded.
        params.animeParam1 = r.animeParam1;
        params.animeParam2 = r.animeParam2;
        params.animeFlag = r.animeFlag;
        params.color = r.color;
        params.size = r.size;
        params.textParam1 = r.textParam1;
        params.textParam2 = r.textParam2;
        params.textParam3 = r.textParam3;
        params.extra1 = r.extra1;
        params.auraParam = r.auraParam;
        params.scrollSpeedX = r.scrollSpeedX;
        params.scrollSpeedY = r.scrollSpeedY;
        params.particleParam = r.particleParam;
        params.particle = r.particle;
        params.sand = r.sand;
        params.rain = r.rain;
        params.rainEx = r.rainEx;
        params.rainEx2 = r.rainEx2;
        params.extra3 = r.extra3;
        params.movieParam = r.movieParam;
        // Created at once, so restoring stages nothing for a transition.
        if (!_Create(r.layer, true, params)) continue;
        break;
      }
    }
    const int n = r.layer;
    // Motions are set before the layer is shown, so they are already in place for a later
    // appearance or disappearance.
    SetInMotion(n, r.inMotionKind, r.inMotionTime);
    SetOutMotion(n, r.outMotionKind, r.outMotionTime);
    if (r.shown) Show(n);
    // The current position; the base position (the last SetPos) stays recorded for a looping play.
    SetPos(n, static_cast<float>(r.pos.first), static_cast<float>(r.pos.second));
    // SetPos has just overwritten the base position with the current one, so the saved base is put
    // back.
    if (GraphicsData* d = _Record(n)) d->extra2 = r.extra2;
    SetRotate(n, r.rotate, static_cast<float>(r.rotateCenter.first), static_cast<float>(r.rotateCenter.second));
    D3DMATRIX matrix;
    std::memcpy(matrix.m, r.matrix.m, sizeof matrix.m);
    SetMatrix(n, matrix);
    SetScale(n, r.scaleX, r.scaleY, static_cast<float>(r.scaleCenter.first), static_cast<float>(r.scaleCenter.second));
    // A layer never given a brightness keeps the fresh one of its kind (the record's 256 is not a value to set).
    if (r.bright != GraphicsData().bright) SetBright(n, r.bright);
    SetBlur(n, r.blur);
    SetDrawMode(n, r.drawMode);
    if (r.animeSet) {
      if (r.animePlaying) {
        // A looping play reads its tracks from the base position again and goes on at its saved frame.
        if (ITalkCgImageTaskBase* task = GetLayerTask(n)) task->SetPos(r.extra2.first, r.extra2.second);
        AddInfoAnime(n, r.animeSpec);
        // The order is fixed: the tracks are read, the play is started, which sets the recorded
        // time to 0, and only then is the saved time set.
        StartInfoAnime(n, true);
        SetInfoAnimeTime(n, r.animeTime);
        if (GraphicsData* d = _Record(n)) d->pos = r.pos;
      } else {
        // A play that runs once is not resumed: the layer is put where it would have ended.
        SetPos(n, static_cast<float>(r.finalPos.first), static_cast<float>(r.finalPos.second));
        SetRotate(n, r.finalRotate, static_cast<float>(r.finalRotateCenter.first),
                  static_cast<float>(r.finalRotateCenter.second));
        SetScale(n, r.finalScaleX, r.finalScaleY, static_cast<float>(r.finalScaleCenter.first),
                 static_cast<float>(r.finalScaleCenter.second));
        SetBright(n, r.finalBright);
        SetBlur(n, r.finalBlur);
      }
    }
    if (r.waveOn) {
      SetWave(n, true);
      SetWaveSpeed(n, r.waveSpeed);
      SetWaveFrequency(n, r.waveFrequency);
      SetWaveAmplitude(n, r.waveAmplitude);
    }
  }
  // Kinds 4, 5 and 8 describe a single jolt; starting them again on a load would show a jolt that
  // belongs to an earlier moment.
  if (data.m_Shaking && !IsDecayingShake(data.m_ShakeKind)) {
    // Taken from the copy, since Clear has already zeroed the power in m_Data.
    const auto& p = data.m_ShakeParam;
    if (data.m_ShakeKind == kShakeEx) {
      BeginShakeEx(p[0], p[1], p[2], p[3], p[4], p[5]);
    } else {
      // A saved power of 0 works here too: _StartShake puts in the default of the kind.
      BeginShakePower(data.m_ShakeKind, p[0]);
    }
  }
  // Goes through the normal command, so with effects off the wish is recorded and the blur does
  // not start.
  if (data.m_MotionBlur) BeginMotionBlur(data.m_MotionBlurValue);
  // A carried movie that no layer took goes now (it would go on playing unseen).
  m_pCarriedMovie.reset();
}

void CTalkCgImageManager::DrawThumbnail() {
  Lock lock(&m_Lock);
  // What the screen shows: the live layers, those that wait to leave at the next transition still among them and
  // those that wait to join not yet.
  for (const auto& [id, t] : m_pControl->GetDrawnTasks()) {
    // Odd ids are not layers and stay out of the thumbnail.
    if (id % 2 != 0) continue;
    if (auto* task = dynamic_cast<ITalkCgImageTaskBase*>(t)) task->DrawThumbnail();
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary
