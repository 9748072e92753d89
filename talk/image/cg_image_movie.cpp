/*
 * Plays a movie as one picture layer, and lets the picture manager build such layers, carry a
 * loaded movie over to another one and ask whether it has ended. A layer is constructed, given
 * config and manager, then started by Create or CreateCarried, which write its file and loop to
 * the settings record and subscribe to it. From then on Update, window messages and settings
 * notifications all steer the same m_pMovie, m_bFinished and m_bSuppressed. While movies are on,
 * Update restarts a paused movie unless m_bFinished is set, and Draw skips a suppressed one.
 */
#include "talk/image/cg_image_movie.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/win32/window_size.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameLibrary {

namespace {

namespace AF = Base::AppFrame;
namespace G3D = Base::Graphics::Graphics3D;

constexpr int kCgImageMovieBaseWidth = 1280;
constexpr std::uint32_t kCgImageMovieOpaqueWhite = 0xFFFFFFFFu;
constexpr int kMovieSoundCategory = 1;
constexpr DWORD kPointFilter = 1;
constexpr DWORD kLinearFilter = 2;
constexpr double kLateLoadEndMargin = 0.1;

// The name without its first ".wmv"; empty when it holds none.
std::string WithoutWmv(const std::string& file) {
  // The match is case-sensitive and only the first one goes: "op.wmv" gives "op", "a.wmv.wmv"
  // gives "a.wmv", while "OP.WMV" and ".wmv" both give an empty string.
  const std::size_t at = file.find(".wmv");
  if (at == std::string::npos) return std::string();
  std::string bare = file;
  bare.erase(at, 4);
  return bare;
}

}  // namespace

// m_pMovie is never left null, here or in TakeMovie, so the other methods use it unchecked. The
// hook keeps a plain pointer to this object, which the destructor has to take back.
CTalkCgImageMovie::CTalkCgImageMovie(std::unique_ptr<CMovieTexture> movie)
    : m_pMovie(movie ? std::move(movie) : std::make_unique<CMovieTexture>()) {
  Base::Multimedia::CDirectShowManager::GetInstance()->Initialize(AF::GetCurrentHwnd());
  AF::AddWinMsgHook(this);
}

CTalkCgImageMovie::~CTalkCgImageMovie() {
  // Unhooked before the movie is released, so that no window message reaches a layer half torn
  // down.
  AF::RemoveWinMsgHook(this);
  m_pMovie->Stop();
  m_pMovie->Stop();
  m_pMovie->Release();
  // m_bListening is set only by _Listen, so a layer whose Create failed does not remove a
  // subscription it never made.
  if (config != nullptr && m_bListening) config->RemoveNotify(this);
}

// No record counts as movies on, which is why Create's other branch can use config without a null
// test.
bool CTalkCgImageMovie::_MovieOn(const CConfigData* record) const {
  return record == nullptr || record->GetSetting(Setting::kMovie) == 1;
}

// With movies off nothing is opened and the call still succeeds; the 0 in GI_MOVIE_LOADED makes
// NotifyUpdateConfig load the file later. A failed load returns before _Listen, leaving the
// record's file and loop entries untouched.
bool CTalkCgImageMovie::Create(const std::string& file, int loop) {
  if (_MovieOn(config)) {
    if (!Load(file, loop)) return false;
    if (config != nullptr) config->SetGlobal(GI_MOVIE_LOADED, 1);
  } else {
    config->SetGlobal(GI_MOVIE_LOADED, 0);
    m_Loop = loop;
  }
  _Listen(file, loop);
  return true;
}

// GI_MOVIE_LOADED is set although Load is not called, otherwise the next settings notification
// would load the file again over the carried movie.
void CTalkCgImageMovie::CreateCarried(const std::string& file, int loop) {
  m_Loop = loop;
  if (config != nullptr) config->SetGlobal(GI_MOVIE_LOADED, 1);
  _Listen(file, loop);
}

void CTalkCgImageMovie::_Listen(const std::string& file, int loop) {
  if (config == nullptr) return;
  config->SetGlobal(GI_MOVIE_LOOP, loop);
  config->SetGlobalString(GS_MOVIE_FILE, file);
  config->AddNotify(this);
  m_bListening = true;
}

std::unique_ptr<CTalkCgImageMovie::CMovieTexture> CTalkCgImageMovie::TakeMovie() {
  std::unique_ptr<CMovieTexture> taken = std::move(m_pMovie);
  m_pMovie = std::make_unique<CMovieTexture>();
  return taken;
}

bool CTalkCgImageMovie::Load(const std::string& file, int loop) {
  m_pMovie->Stop();
  m_pMovie->Release();
  // On failure m_Loop and the load mark keep their former values, since both are written only
  // after the file has opened.
  if (!m_pMovie->Load(file.c_str())) {
    DebugPrintAlways("Load()Graph作成に失敗");
    m_pMovie->Release();
    return false;
  }
  // Played to its whole length (fails quietly without a position interface).
  m_pMovie->SetStopTime(m_pMovie->GetLength());
  if (config != nullptr) config->SetSetting(Setting::kMovieLoadMark, 0);
  m_Loop = loop;
  return true;
}

bool CTalkCgImageMovie::_AtEndAfterPlaying() {
  const double position = m_pMovie->GetCurrentPos();
  const double length = m_pMovie->GetLength();
  // The test for a position above 0 keeps a movie that was just rewound, or has no length yet,
  // from counting as ended.
  return position > 0.0 && length != 0.0 && length <= position;
}

void CTalkCgImageMovie::Update() {
  if (m_Loop > 0) {
    if (_AtEndAfterPlaying()) {
      _Rewind();
      m_bSuppressed = false;
    }
  } else if (m_pMovie->GetLength() <= m_pMovie->GetCurrentPos()) {
    m_pMovie->Pause();
    m_bFinished = true;
  }
  // Set on every update, so a volume change takes effect at once and the silence set by BeginShow
  // ends here.
  if (config != nullptr) m_pMovie->SetVolume(config->GetVolumeLevel(kMovieSoundCategory));
  const bool on = config == nullptr || config->GetSetting(Setting::kMovie) != 0;
  if (on) {
    if ((!m_pMovie->IsPlay() || m_pMovie->IsPause()) && !m_bFinished) m_pMovie->Play();
  } else {
    m_pMovie->Pause();
    // Cleared while movies are off, so the end is judged afresh once they are on again.
    m_bFinished = false;
  }
}

void CTalkCgImageMovie::Draw() {
  G3D::CD3DTexture* texture = m_pMovie->GetTexture();
  if (texture == nullptr || m_bSuppressed) return;
  int width = 0;
  int height = 0;
  m_pMovie->GetVideoSize(&width, &height);
  // No frame size yet: nothing to fit (and no division by zero).
  if (width <= 0) return;
  if (config != nullptr && config->GetSetting(Setting::kMovie) == 0) return;
  // One factor serves both axes: a 640x480 movie on a 1280 wide screen gets 1280 / 640 = 2.0 and
  // covers 1280x960.
  const float s = static_cast<float>(config != nullptr ? config->GetScreenWidth() : kCgImageMovieBaseWidth) /
                  static_cast<float>(width);
  if (s == 1.0f) {
    texture->Draw(0.0f, 0.0f, kCgImageMovieOpaqueWhite);
    return;
  }
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
  // Linear filtering is device state, so it is set only around the scaled draw and put back to
  // point filtering afterwards.
  if (device != nullptr) device->SetTextureFilter(0, kLinearFilter, kLinearFilter);
  Base::Math::Matrix4x4 scale;
  Base::Math::MatrixScaling(scale, s, s, 1.0f);
  texture->DrawMatrixAt(scale, 0.0f, 0.0f, kCgImageMovieOpaqueWhite);
  if (device != nullptr) device->SetTextureFilter(0, kPointFilter, kPointFilter);
}

void CTalkCgImageMovie::BeginShow() {
  m_pMovie->SetVolume(0);
  m_pMovie->SetPan();
  if (!m_pMovie->IsPlay()) m_pMovie->Play();
}

void CTalkCgImageMovie::Show() { m_pMovie->SetPan(); }
void CTalkCgImageMovie::BeginHide() { m_pMovie->Pause(); }
void CTalkCgImageMovie::Hide() { m_pMovie->Stop(); }

LRESULT CTalkCgImageMovie::WinMsgProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (!m_pMovie->HasGraph()) return 0;
  if (msg == WM_SIZE) {
    if (wParam == SIZE_MINIMIZED) {
      if (!m_pMovie->IsPause()) m_pMovie->Pause();
    } else if (m_pMovie->IsPause()) {
      m_pMovie->Play();
    }
  } else if (msg == WM_ACTIVATE) {
    // Only the low word tells the activation state; the high word of WM_ACTIVATE carries the
    // minimised flag.
    if (LOWORD(wParam) == WA_INACTIVE) {
      if (!m_pMovie->IsPause()) m_pMovie->Pause();
      return 0;
    }
    AF::IAppBase* app = AF::GetCurrentApp();
    AF::IWindow* window = app != nullptr ? app->GetWindow() : nullptr;
    // An activated window that is still minimised stays paused; the WM_SIZE sent when it is
    // restored resumes the movie.
    if (window == nullptr || window->IsIconic()) return 0;
    if (config != nullptr &&
        (config->GetSetting(Setting::kMovieNoResume) != 0 || config->GetSetting(Setting::kMovie) == 0))
      return 0;
    if (m_pMovie->IsPlay()) return 0;
    if (m_Loop > 0 && _AtEndAfterPlaying()) {
      _Rewind();
      m_bSuppressed = false;
    }
    m_pMovie->Play();
    // Lets the next Update judge the end again: a non-looping movie still at its end is paused and
    // flagged once more.
    m_bFinished = false;
  }
  return 0;
}

void CTalkCgImageMovie::_PauseForSettings(const CConfigData* record) {
  m_pMovie->Pause();
  const double position = m_pMovie->GetCurrentPos();
  const double length = m_pMovie->GetLength();
  // Rewinds when there is no usable place to go on from: position -1.0, no length, or the end
  // reached. At 12.0 of 30.0 the movie only pauses and keeps its place.
  if (position == -1.0 || length == 0.0 || length <= position) {
    _Rewind();
    DebugPrint("ムービーを最初へ");
  }
  m_Loop = record->GetGlobal(GI_MOVIE_LOOP);
}

void CTalkCgImageMovie::_LateLoad(const CConfigData* record) {
  const std::string file = record->GetGlobalString(GS_MOVIE_FILE);
  const int loop = record->GetGlobal(GI_MOVIE_LOOP);
  if (!Load(file, loop)) {
    // A name without ".wmv" has nothing to remove: it was tried once.
    const std::string bare = WithoutWmv(file);
    // The second Load starts from a released movie, because a failed Load releases it.
    if (bare.empty() || !Load(bare, loop)) DebugPrint("ムービーよみこみ失敗");
  }
  if (manager != nullptr) {
    TalkCgImageManagerData data;
    manager->GetData(&data);
    for (const GraphicsData& layer : data.m_Layers) {
      if (layer.valid && layer.layer == CTalkCgImageManager::kMovieLayer) m_pMovie->SetCurrentPos(layer.extra5);
    }
  }
}

// Four cases from the switch and GI_MOVIE_LOADED: on and not loaded loads now, on and loaded
// pauses and rereads the loop, off and loaded pauses and hides, off and not loaded only hides.
// Other switch values change nothing.
void CTalkCgImageMovie::NotifyUpdateConfig(CConfigData* record) {
  if (record == nullptr) return;
  const int on = record->GetSetting(Setting::kMovie);
  const bool loaded = record->GetGlobal(GI_MOVIE_LOADED) != 0;
  if (on == 1 && !loaded) {
    _LateLoad(record);
    record->SetGlobal(GI_MOVIE_LOADED, 1);  // also after both loads failed
    m_bSuppressed = false;
    m_Loop = record->GetGlobal(GI_MOVIE_LOOP);
    // A looping movie placed within 0.1 of its end starts over: with length 60.0 and position
    // 59.95, 59.9 <= 59.95 rewinds.
    if (m_Loop != 0 && m_pMovie->GetLength() - kLateLoadEndMargin <= m_pMovie->GetCurrentPos()) _Rewind();
  } else if (on == 1) {
    _PauseForSettings(record);
    m_bSuppressed = false;
  } else if (on == 0 && loaded) {
    _PauseForSettings(record);
    m_bSuppressed = true;
  } else if (on == 0) {
    m_bSuppressed = true;
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary

// ---- the manager's movie allocator and query ----------------------------------------------------------------

namespace VaduZiriZOV4er::GameLibrary {

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocMovie(const GraphicsData& params,
                                                                      const CgLayerSettings&) {
  auto movie = std::make_unique<CTalkCgImageMovie>();
  // Both pointers must be set before Create, which reads the switch through config and subscribes
  // to it. On failure the layer is destroyed on return and unhooks itself.
  movie->config = m_pConfig;
  movie->manager = this;
  if (!movie->Create(params.file, params.movieParam)) return nullptr;
  return movie;
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_TakeCarriedMovie(int layer, const GraphicsData& params) {
  // A movie carried for another layer stays stored. Moving it out below empties the slot, so it is
  // handed out once.
  if (!m_pCarriedMovie || m_CarriedMovieLayer != layer || !_IsLayerNumber(layer)) return nullptr;
  auto movie = std::make_unique<CTalkCgImageMovie>(std::move(m_pCarriedMovie));
  movie->config = m_pConfig;
  movie->manager = this;
  movie->CreateCarried(params.file, params.movieParam);
  return movie;
}

std::unique_ptr<Base::Multimedia::CMovieTexture> CTalkCgImageManager::TakeMovie(int layer) {
  Base::Thread::CCriticalLock lock(&m_Lock);
  auto* movie = dynamic_cast<CTalkCgImageMovie*>(GetLayerTask(layer));
  // Null for a layer that is not a movie or has nothing loaded; otherwise the layer lives on with
  // an empty movie.
  if (movie == nullptr || !movie->GetMovie().HasGraph()) return nullptr;
  return movie->TakeMovie();
}

void CTalkCgImageManager::CarryMovie(int layer, std::unique_ptr<Base::Multimedia::CMovieTexture> movie) {
  Base::Thread::CCriticalLock lock(&m_Lock);
  // There is a single slot: a movie still waiting in it is destroyed by the next one, and null
  // clears it.
  m_pCarriedMovie = std::move(movie);
  m_CarriedMovieLayer = layer;
}

std::unique_ptr<Base::Multimedia::CMovieTexture> ITalkCgImageManager::TakeMovie(int) { return nullptr; }

// The movie is taken by value, so this default destroys it on return.
void ITalkCgImageManager::CarryMovie(int, std::unique_ptr<Base::Multimedia::CMovieTexture>) {}

ITalkCgImageManager::LayerRun CTalkCgImageManager::GetMovieRun(int layer) {
  Base::Thread::CCriticalLock lock(&m_Lock);
  auto* movie = dynamic_cast<CTalkCgImageMovie*>(GetLayerTask(layer));
  if (movie == nullptr || !movie->GetMovie().HasGraph()) return LayerRun::kNone;
  return movie->IsFinished() ? LayerRun::kFinished : LayerRun::kRunning;
}

}  // namespace VaduZiriZOV4er::GameLibrary
