#include "game/app/app.h"

#include "base/app/app_manager.h"
#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/thread/critical_section.h"
#include "base/util/utility.h"
#include "game/app/frame_loop.h"
#include "game/app/my_app_base.h"
#include "game/app/scenario_player.h"
#include "graphics3d/debug/debug_string_layer.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/draw_frame.h"
#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/d3d_texture.h"
#include "sound/movie/movie_texture.h"
#include "sound/soundex/sound_ex.h"
#include "talk/record/setting_index.h"

#include <algorithm>

using namespace VaduZiriZOV4er::Base;
namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Setting = GameLibrary::Setting;

namespace {
constexpr std::uint32_t kClearColour = 0xFF000000;
constexpr int kSoundFadeInMilliseconds = 1000;

Thread::CCriticalSection& AuthorsFileLock() {
  static Thread::CCriticalSection lock;
  return lock;
}
std::string& SoundFile() {
  static std::string file;
  return file;
}
std::string& MovieFile() {
  static std::string file;
  return file;
}
std::string& ScenarioFile() {
  static std::string file;
  return file;
}

// A file of an authors' switch as a system path: absolute as given, else relative to the program folder.
std::string AuthorsFilePath(std::string file) {
  std::replace(file.begin(), file.end(), '/', '\\');
  const bool absolute = (!file.empty() && file[0] == '\\') || (file.size() >= 2 && file[1] == ':');
  return absolute ? file : GetModuleDirectory() + "\\" + file;
}

std::string TakeAuthorsFile(std::string& (*file)()) {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  return file();
}

// The sound of the authors' switch, playing on the game window's device (null when none was asked for).
std::unique_ptr<Sound::CSoundEx> StartSound() {
  const std::string file = TakeAuthorsFile(&SoundFile);
  if (file.empty()) return nullptr;
  const std::string path = AuthorsFilePath(file);
  auto sound = std::make_unique<Sound::CSoundEx>();
  if (!sound->Load(path)) {
    VaduZiriZOV4er::DebugPrintAlways("CApp::MainLoop() サウンドを読み込めません : %s", path.c_str());
    return nullptr;
  }
  sound->FadeIn(0, kSoundFadeInMilliseconds, 0.0);
  return sound;
}

// The movie of the authors' switch, playing with its sound on the game window's device (null when none was
// asked for or it cannot be loaded).
std::unique_ptr<Multimedia::CMovieTexture> StartMovie() {
  const std::string file = TakeAuthorsFile(&MovieFile);
  if (file.empty()) return nullptr;
  const std::string path = AuthorsFilePath(file);
  // COM for this thread while the movie plays (the window's entry lives until the process ends).
  Multimedia::CDirectShowManager::GetInstance()->Initialize(AppFrame::GetCurrentHwnd());
  auto movie = std::make_unique<Multimedia::CMovieTexture>();
  if (!movie->Load(path.c_str())) {
    VaduZiriZOV4er::DebugPrintAlways("CApp::MainLoop() ムービーを読み込めません : %s", path.c_str());
    return nullptr;
  }
  movie->SetStopTime(movie->GetLength());
  movie->Play();
  return movie;
}
}  // namespace

void CApp::SetSoundFile(const std::string& file) {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  SoundFile() = file;
}

void CApp::SetMovieFile(const std::string& file) {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  MovieFile() = file;
}

void CApp::SetScenarioFile(const std::string& file) {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  ScenarioFile() = file;
}

bool CApp::HasScenarioFile() {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  return !ScenarioFile().empty();
}

CApp::CApp(CMyAppBase* owner) : m_pOwner(owner) {
  // "FPS" of the settings; 0 (missing or empty) keeps the default of 60 frames per second.
  const int fps = AppFrame::GetInitializerScript()->GetInt("FPS");
  if (fps > 0) m_FPSTimer.SetFPS(static_cast<std::uint32_t>(fps));
  // A missing or unreadable record leaves the defaults.
  m_Config.Load();
  m_Config.UpdateScreenSize();
}

CApp::~CApp() {
  if (!m_Config.Save()) VaduZiriZOV4er::DebugPrintAlways("CApp::~CApp() 設定を保存できません");
}

void CApp::ApplyConfig() {
  const int screenMode = m_Config.GetSetting(Setting::kScreenMode);
  // A switch the window refuses leaves it as it was; the next frame takes its mode back into the settings.
  if (GetFullScreenDepth() != screenMode) SetFullScreen(screenMode);
  m_Config.NotifyUpdate();
}

void CApp::MainLoop() {
  // The Direct3D object and device of the game window (this thread's window); the draw frame creates the
  // device once, with its render target and viewport.
  m_pDrawFrame = std::make_unique<Graphics::Graphics3D::CDirect3DDrawFrame>();
  Graphics::Graphics3D::CD3DDevice* device = m_pDrawFrame->GetDevice();
  // A window type not chosen yet (the first run) becomes the wide large one, and the screen size follows it.
  if (m_Config.GetSetting(Setting::kWindowType) < 0) {
    m_Config.SetSetting(Setting::kWindowType, 0);
    m_Config.UpdateScreenSize();
  }
  _CheckFullScreenModes();
  // The window takes its type's size before the screen mode is applied, so that full screen shows that size.
  _FollowWindowType();
  ApplyConfig();
  if (device != nullptr && AppFrame::GetInitializerScript()->GetInt("DebugMode") != 0)
    m_pDebugLayer = std::make_unique<Auxiliary::CDebugStringLayer3D>();
  std::unique_ptr<Sound::CSoundEx> sound = StartSound();
  if (device != nullptr) m_pMovie = StartMovie();
  if (const std::string scenario = TakeAuthorsFile(&ScenarioFile); !scenario.empty()) {
    m_pScenario = std::make_unique<CScenarioPlayer>(AuthorsFilePath(scenario), &m_Config);
    if (!m_pScenario->Start()) {
      if (m_pOwner != nullptr) m_pOwner->SetStartFailed();
      _RequestExit();
    }
  }

  // The frame report of ORVANE_FRAME_REPORT measures the loop for a while and then ends the program.
  std::unique_ptr<CFrameReport> report = CFrameReport::FromEnvironment(m_FPSTimer.GetFPS());
  while (PumpAndIsRunning()) {
    _FollowWindowType();
    _FollowScreenMode();
    if (m_pDebugLayer) m_pDebugLayer->Start();
    _RestoreLostDevice();
    const bool drawn = RunPacedFrame(
        m_FPSTimer, [this] { if (m_pScenario && !m_pScenario->Update()) _RequestExit(); }, [this] { _DrawFrame(); });
    if (m_pOwner != nullptr) m_pOwner->CountFrame();
    if (report) {
      report->Frame(!drawn);
      if (report->Done()) _RequestExit();
    }
  }

  // The scenario, the sound and the movie go before the window's sound device, the talk's, the overlay's and the
  // movie's textures before the device they live on.
  m_pScenario.reset();
  m_pMovie.reset();
  sound.reset();
  m_pDebugLayer.reset();
  m_pDrawFrame.reset();
}

void CApp::_CheckFullScreenModes() {
  Graphics::Graphics3D::CDirect3D8* direct3D = Graphics::Graphics3D::CDirect3D8Manager::GetInstance()->Find(m_hWnd);
  for (int i = 0; i < GameLibrary::CConfigData::kWindowTypeCount; ++i) {
    int width = 0;
    int height = 0;
    GameLibrary::CConfigData::GetWindowTypeSize(GameLibrary::CConfigData::GetWindowType(i), &width, &height);
    const bool offered = direct3D != nullptr && direct3D->HasDisplayMode(width, height);
    m_Config.SetGlobal(GI_FULL_SCREEN_MODE_BASE + i, offered ? 1 : 0);
  }
}

void CApp::_FollowWindowType() {
  AppFrame::IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  if (window == nullptr || m_hWnd == nullptr || window->IsIconic()) return;
  int width = 0;
  int height = 0;
  if (!GameLibrary::CConfigData::GetWindowTypeSize(m_Config.GetSetting(Setting::kWindowType), &width, &height))
    return;
  RECT client{};
  if (!GetClientRect(m_hWnd, &client)) return;
  if (client.right - client.left == width && client.bottom - client.top == height) return;
  // In full screen the size changes in a window and full screen comes back at the new size: the display mode
  // follows the client size only when full screen is entered.
  const int depth = window->GetFullScreenDepth();
  if (depth != 0) window->SetFullScreen(0);
  window->SetPosition(0, 0);
  window->SetClientSize(width, height);
  if (depth != 0) window->SetFullScreen(depth);
  // A reset that fails leaves the device lost: it is restored (and the tasks told) when it can be.
  if (m_pDrawFrame && m_pDrawFrame->Restore()) _OnResetDevice();
}

void CApp::_FollowScreenMode() {
  const int depth = GetFullScreenDepth();
  if (depth == m_Config.GetSetting(Setting::kScreenMode)) return;
  m_Config.SetSetting(Setting::kScreenMode, depth);
  ApplyConfig();
}

void CApp::_RestoreLostDevice() {
  if (!m_pDrawFrame || !m_pDrawFrame->IsLost()) return;
  // Tried every frame; it fails while the device cannot be reset yet (or the window is inactive or minimised).
  if (!m_pDrawFrame->Restore()) return;
  _OnResetDevice();
}

void CApp::_OnResetDevice() {
  // The tasks that own device resources react here as they join the game.
  if (m_pScenario) m_pScenario->OnResetDevice();
}

void CApp::_RequestExit() {
  if (m_ExitRequested) return;
  m_ExitRequested = true;
  Exit();
}

void CApp::_DrawFrame() {
  // A frame without a device, or with a lost one, is not drawn; without Direct3D BeginScene refuses.
  if (!m_pDrawFrame || m_pDrawFrame->IsLost()) return;
  m_pDrawFrame->Clear(kClearColour);
  // A failed scene start has already started the recovery when the device was lost: nothing to present.
  if (!m_pDrawFrame->BeginScene()) return;
  // The scenes draw here as they join the game.
  if (m_pScenario) m_pScenario->Draw();
  if (m_pMovie) _DrawMovie();
  if (m_pDebugLayer) m_pDebugLayer->Draw();
  m_pDrawFrame->EndScene();
  // Only a presented frame counts towards the overlay's frame rate.
  if (m_pDrawFrame->Present() && m_pDebugLayer) m_pDebugLayer->Measure();
}

void CApp::_DrawMovie() {
  int width = 0;
  int height = 0;
  Graphics::Graphics3D::CD3DTexture* texture = m_pMovie->GetTexture();
  if (texture == nullptr || !m_pMovie->GetVideoSize(&width, &height) || width <= 0 || height <= 0) return;
  const SIZE target = Graphics::Graphics3D::GetTargetSize(m_pDrawFrame->GetDevice());
  // The picture spans the target's width at its own aspect, centred on the height. Before the first frame the
  // texture is clear (alpha 0) and shows nothing.
  const float shownHeight = static_cast<float>(target.cx) * static_cast<float>(height) / static_cast<float>(width);
  const float top = (static_cast<float>(target.cy) - shownHeight) / 2.0f;
  const Graphics::Graphics3D::RectF dst{0.0f, top, static_cast<float>(target.cx), top + shownHeight};
  const Graphics::Graphics3D::RectF src{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  texture->DrawStretch(dst, src, 0xFFFFFFFF);
}
