#include "game/app/app.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/thread/critical_section.h"
#include "base/util/utility.h"
#include "game/app/change_window.h"
#include "game/app/debug_flag_tool.h"
#include "game/app/frame_loop.h"
#include "game/app/my_app_base.h"
#include "game/app/scenario_player.h"
#include "game/scene/scene_factory.h"
#include "game/scene/scene_id.h"
#include "game/scene/target_select.h"
#include "gamebase/task/default_trans3d_factory.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics3d/debug/debug_string_layer.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/d3d_texture.h"
#include "platform/win32/codepage.h"
#include "platform/win32/input.h"
#include "platform/win32/path.h"
#include "sound/movie/movie_texture.h"
#include "sound/wavesound/wave_sound.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/setting_index.h"
#include "talk/script/script_tool.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>

using namespace VaduZiriZOV4er::Base;
namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace GameBase = VaduZiriZOV4er::GameBase;
namespace Setting = GameLibrary::Setting;

namespace {
constexpr std::uint32_t kClearColour = 0xFF000000;
constexpr int kSoundFadeInMilliseconds = 1000;
constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;
constexpr int kKeyF9 = 120;
constexpr int kScreenModeWindow = 0;
// The window family and size class of the safe display's type 12.
constexpr int kSafeWindowFamily = 1;
constexpr int kSafeSizeClass = 2;
constexpr int kMenuMusicLevel = 500;
constexpr int kInactiveLockMs = 1;
constexpr int kPausedLockFrames = 2;
constexpr const char* kSystemSoundFiles[3] = {"sys\\button00.ogg", "sys\\002.ogg", "sys\\button01.ogg"};
constexpr const char* kMenuMusicFile = "bgm\\bgm11.ogg";
constexpr const char* kTargetSelectFile = "cfg\\TargetSelect.ini";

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
std::string& SceneScriptFile() {
  static std::string file;
  return file;
}
std::string& SceneScriptFunction() {
  static std::string function;
  return function;
}
// The window type posted for the next frame; -1 none.
std::atomic<int>& PostedWindowType() {
  static std::atomic<int> type{-1};
  return type;
}
std::atomic<int>& FirstScene() {
  static std::atomic<int> id{SCENE_TITLE};
  return id;
}
std::atomic<int>& OpenScene() {
  static std::atomic<int> id{-1};
  return id;
}
// The argument of a refused "--scene" (guarded by the authors' files' lock); empty when none was refused.
std::string& RefusedSceneArgument() {
  static std::string argument;
  return argument;
}
bool g_SceneArgumentRefused = false;
// Whether an authors' switch was given: the program then plays its file without the scenes.
bool AuthorsSwitchGiven() {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  return !SoundFile().empty() || !MovieFile().empty() || !ScenarioFile().empty();
}

CApp::FrameObserver& Observer() {
  static CApp::FrameObserver observer;
  return observer;
}

bool IsAbsolute(const std::string& file) {
  return (!file.empty() && (file[0] == '\\' || file[0] == '/')) || (file.size() >= 2 && file[1] == ':');
}

// A file of an authors' switch as a system path: absolute as given, else relative to the program folder.
std::string AuthorsFilePath(std::string file) {
  std::replace(file.begin(), file.end(), '/', '\\');
  return IsAbsolute(file) ? file : GetModuleDirectory() + "\\" + file;
}

// A system path as the terminal shows it (UTF-8, the Linux path).
std::string NativeName(const std::string& path) { return platform::Cp932ToUtf8(platform::PathForPeople(path)); }

std::string TakeAuthorsFile(std::string& (*file)()) {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  return file();
}

// The sound of the authors' switch, playing on the game window's device (null when none was asked for or it
// cannot be loaded; *failed tells the two apart).
std::unique_ptr<Sound::CSoundEx> StartSound(bool* failed, int* fadeTarget) {
  const std::string file = TakeAuthorsFile(&SoundFile);
  if (file.empty()) return nullptr;
  const std::string path = AuthorsFilePath(file);
  auto sound = std::make_unique<Sound::CSoundEx>();
  if (!sound->Load(path)) {
    // The sound reader has named the file with the reason; this line is for a sound that failed otherwise.
    VaduZiriZOV4er::DebugPrintOnce(FileSubject(path), "CApp::MainLoop() サウンドを読み込めません : %s",
                                   platform::PathForPeople(path).c_str());
    std::fprintf(stderr, "orvane: cannot play the sound %s (log.txt in the user data folder says why)\n",
                 NativeName(path).c_str());
    *failed = true;
    return nullptr;
  }
  *fadeTarget = sound->GetVolumeLevel();
  sound->FadeIn(0, kSoundFadeInMilliseconds, 0.0);
  return sound;
}

// The movie of the authors' switch, playing with its sound on the game window's device.
std::unique_ptr<Multimedia::CMovieTexture> StartMovie(bool* failed) {
  const std::string file = TakeAuthorsFile(&MovieFile);
  if (file.empty()) return nullptr;
  const std::string path = AuthorsFilePath(file);
  // COM for this thread while the movie plays (the window's entry lives until the process ends).
  Multimedia::CDirectShowManager::GetInstance()->Initialize(AppFrame::GetCurrentHwnd());
  auto movie = std::make_unique<Multimedia::CMovieTexture>();
  if (!movie->Load(path.c_str())) {
    VaduZiriZOV4er::DebugPrintAlways("CApp::MainLoop() ムービーを読み込めません : %s",
                                     platform::PathForPeople(path).c_str());
    std::fprintf(stderr, "orvane: cannot play the movie %s (log.txt in the user data folder says why)\n",
                 NativeName(path).c_str());
    *failed = true;
    return nullptr;
  }
  movie->SetStopTime(movie->GetLength());
  movie->Play();
  return movie;
}

// A level of 0-1000 from the master volume and switch, a category's switch and volume, and a scale: each
// product in single precision, as the settings screens have always shown it.
int CategoryLevel(const GameLibrary::CConfigData& config, int category, float scale) {
  float f = static_cast<float>(config.GetSetting(Setting::kMasterVolume)) / 100.0f *
            static_cast<float>(config.GetSetting(Setting::kMasterSwitch));
  f = f * static_cast<float>(config.GetSetting(Setting::CategorySwitch(category)));
  f = f * (static_cast<float>(config.GetSetting(Setting::CategoryVolume(category))) / 100.0f);
  return static_cast<int>(f * scale);
}

constexpr int kMusicCategory = 0;
constexpr int kEffectCategory = 1;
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

std::string CApp::ScenarioNameOf(const std::string& file) {
  std::string name = file;
  std::replace(name.begin(), name.end(), '/', '\\');
  if (!IsAbsolute(name)) return name;
  // An absolute path inside the program folder becomes program-relative; the drive (the Linux root is "Z:")
  // and ASCII case do not count.
  auto withoutDrive = [](const std::string& path) { return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path; };
  const std::string path = withoutDrive(name);
  const std::string folder = withoutDrive(GetModuleDirectory() + "\\");
  if (path.size() > folder.size()) {
    bool inside = true;
    for (std::size_t i = 0; i < folder.size() && inside; ++i) {
      inside = std::tolower(static_cast<unsigned char>(path[i])) == std::tolower(static_cast<unsigned char>(folder[i]));
    }
    if (inside) return path.substr(folder.size());
  }
  return name;
}

void CApp::SetSceneScript(const std::string& file, const std::string& function) {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  SceneScriptFile() = file;
  SceneScriptFunction() = function.empty() ? "main" : function;
}

bool CApp::GetSceneScript(std::string* script, std::string* function) {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  if (SceneScriptFile().empty()) return false;
  *script = AuthorsFilePath(SceneScriptFile());
  *function = SceneScriptFunction();
  return true;
}

void CApp::PostWindowType(int type) { PostedWindowType() = type; }

void CApp::SetFirstScene(int id) { FirstScene() = id; }
int CApp::GetFirstScene() { return FirstScene(); }
void CApp::SetOpenScene(int id) { OpenScene() = id; }
int CApp::GetOpenScene() { return OpenScene(); }

void CApp::SetRefusedSceneArgument(const std::string& argument) {
  Thread::CCriticalLock lock(&AuthorsFileLock());
  // Printable ASCII only and a bounded length, so that the log keeps one line whatever the argument holds.
  std::string shown;
  for (char c : argument.substr(0, 64)) shown += c >= 0x20 && c < 0x7F ? c : '?';
  RefusedSceneArgument() = shown;
  g_SceneArgumentRefused = true;
}

void CApp::BeginBootScene() {
  if (!m_Config.Save()) VaduZiriZOV4er::DebugPrintAlways("CApp::BeginBootScene() 設定を保存できません");
}

void CApp::EndBootScene() {
  // What the frame saved (settings and read marks); without a readable record the application's own state stays.
  VaduZiriZOV4er::GameLibrary::CConfigData saved;
  if (saved.Load(false)) m_Config.Load(false);
}

void CApp::SetFrameObserver(FrameObserver observer) { Observer() = std::move(observer); }

CApp::CApp(CMyAppBase* owner) : m_pOwner(owner) {
  m_Keyboard.Create();
  m_Mouse.Create();
  m_GameData.Clear();
  // "FPS" of the settings; 0 (missing or empty) keeps the default of 60 frames per second.
  const int fps = AppFrame::GetInitializerScript()->GetInt("FPS");
  if (fps > 0) m_FPSTimer.SetFPS(static_cast<std::uint32_t>(fps));
  // A missing or unreadable record leaves the defaults.
  m_Config.Load();
  m_Config.UpdateScreenSize();
  BindDefaultKeys();
  AppFrame::AddWinMsgHook(this);
  m_AuthorsTool = AuthorsSwitchGiven();
  // The draw frame exists already: the talk managers' transitions take their driver from its device. An authors'
  // switch plays on a talk of its own and needs none.
  if (!m_AuthorsTool) CreateTalkManager();
  m_EditText.Initialize();
  m_EditText.SetCaretColor(0xFFFFFFFF);
  m_pHistory = std::make_unique<GameLibrary::CGameData[]>(kHistoryCount);
  for (int i = 0; i < kHistoryCount; ++i) m_pHistory[i].Clear();
  m_pTargetSelect = new CTargetSelect();
}

CApp::~CApp() {
  delete m_pTalkManager;
  m_pTalkManager = nullptr;
  delete m_pTargetSelect;
  m_pTargetSelect = nullptr;
  delete m_pReplayTalkManager;
  m_pReplayTalkManager = nullptr;
  AppFrame::RemoveWinMsgHook(this);
  if (!m_Config.Save()) VaduZiriZOV4er::DebugPrintAlways("CApp::~CApp() 設定を保存できません");
  m_pHistory.reset();
  // Sounds and pictures go with the device; the members follow in reverse order.
  m_DrawFrame.ReleaseDevice();
}

int CApp::EffectLevel(const GameLibrary::CConfigData& config) {
  return CategoryLevel(config, kEffectCategory, 1000.0f);
}

int CApp::MusicLevel(const GameLibrary::CConfigData& config) {
  return CategoryLevel(config, kMusicCategory, static_cast<float>(kMenuMusicLevel));
}

int CApp::ChannelLevel(const GameLibrary::CConfigData& config, int channelScale) {
  return config.GetSetting(Setting::CategoryVolume(kEffectCategory)) *
         config.GetSetting(Setting::CategoryVolume(kMusicCategory)) * channelScale / 100 / 100;
}

void CApp::ApplyConfig() {
  const int screenMode = m_Config.GetSetting(Setting::kScreenMode);
  // A switch the window refuses leaves it as it was; the next frame takes its mode back into the settings.
  if (GetFullScreenDepth() != screenMode) SetFullScreen(screenMode);
  const int effects = EffectLevel(m_Config);
  for (Sound::CSoundEx& sound : m_SystemSounds) sound.SetVolumeLevel(effects);
  m_BGM.SetVolumeLevel(MusicLevel(m_Config));
  const int channels = ChannelLevel(m_Config, m_ChannelScale);
  for (Sound::CSoundEx& sound : m_Channels) sound.SetVolumeLevel(channels);
  m_Config.NotifyUpdate();
}

void CApp::BindKeys(Input::CVirtualKey* keys, Input::IKeyBase* keyboard, Input::IKeyBase* keyboardAlias,
                    Input::IKeyBase* mouse, bool keySwap) {
  keys->Bind(kKeyDecide, mouse, kMouseLeft);
  keys->Bind(kKeyDecide, keyboard, keySwap ? VK_RETURN : VK_SPACE);
  keys->Bind(kKeyCancel, mouse, kMouseRight);
  keys->Bind(kKeyCancel, keyboard, keySwap ? VK_SPACE : VK_RETURN);
  keys->Bind(kKeyCancel, keyboardAlias, VK_ESCAPE);
  keys->Bind(kKeySkipHeld, keyboard, VK_CONTROL);
  keys->Bind(kKeyPageUp, keyboard, VK_PRIOR);
  keys->Bind(kKeyPageDown, keyboard, VK_NEXT);
}

void CApp::BindDefaultKeys() {
  BindKeys(&m_VirtualKey, &m_Keyboard, &m_KeyboardAlias, &m_Mouse, m_Config.GetSetting(Setting::kKeySwap) != 0);
}

void CApp::CreateTalkManager() {
  delete m_pTalkManager;
  m_pTalkManager = new GameLibrary::CTalkManager(&m_Config, &m_TexturePool, &m_VirtualKey, &m_Mouse, false, &m_GameData);
  ++m_TalkManagersMade;
  m_pTalkManager->SetMediator(&m_DrawFrame);
  m_pTalkManager->Initialize();
}

void CApp::CreatePlayViewTalkManager() {
  delete m_pReplayTalkManager;
  m_pReplayTalkManager =
      new GameLibrary::CTalkManager(&m_Config, &m_TexturePool, &m_VirtualKey, &m_Mouse, true, &m_GameData);
  ++m_ReplayTalkManagersMade;
  m_pReplayTalkManager->SetMediator(&m_DrawFrame);
  m_pReplayTalkManager->Initialize();
}

void CApp::PlayDecideSound() { m_SystemSounds[0].Play(false, 0.0); }
void CApp::PlayCancelSound() { m_SystemSounds[1].Play(false, 0.0); }
void CApp::PlayCursorSound() { m_SystemSounds[2].Play(false, 0.0); }

void CApp::JumpScene(SceneId id, int transKind, int transFrames) {
  if (m_pSceneControl == nullptr) return;
  m_pSceneControl->JumpScene(id);
  m_pSceneControl->SetTransition(transKind, transFrames);
}

void CApp::CallScene(SceneId id, int transFrames) {
  if (m_pSceneControl == nullptr) return;
  m_pSceneControl->CallFastScene(id);
  m_pSceneControl->SetTransition(1, transFrames);
}

void CApp::ReturnScene() {
  if (m_pSceneControl == nullptr) return;
  // A screen with nothing under it (opened by "--scene", or jumped to) goes to the title when it is left.
  if (!m_pSceneControl->HasSceneBelow()) {
    VaduZiriZOV4er::DebugPrintLog("CApp: %s has no scene under it; the game goes on to the title",
                                  m_pSceneControl->m_HasCurrent ? SceneName(m_pSceneControl->m_CurrentId) : "");
    JumpScene(SCENE_JUMP_TO_TITLE, 1, 30);
    return;
  }
  m_pSceneControl->ReturnScene();
  m_pSceneControl->SetTransition(1, 30);
}

bool CApp::IsSceneChanging() { return m_pSceneControl != nullptr && m_pSceneControl->IsTransition(); }

void CApp::RequestExit() {
  if (m_ExitRequested) return;
  m_ExitRequested = true;
  Exit();
}

LRESULT CApp::WinMsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_PAINT) {
    RECT client{};
    if (!m_DrawFrame.IsLost() && GetClientRect(hwnd, &client))
      m_DrawFrame.PresentRect(client.left, client.top, client.right, client.bottom);
    return 1;
  }
  if (msg == WM_KEYDOWN) {
    // F9 opens the debug flag tool while "DebugMode" is on (read again each time); the key is taken either way.
    if (wParam == kKeyF9) {
      m_DebugMode = AppFrame::GetInitializerScript()->GetInt("DebugMode");
      if (m_DebugMode != 0) DebugFlagTool::Run(hwnd, &m_GameData, m_pTalkManager);
    }
    return 1;
  }
  return 0;
}

std::string CApp::SaveFolder() { return RemoveDoubleBackslash(AppFrame::GetUserDataDirectory() + "\\save"); }

std::string CApp::PlayViewFile() { return SaveFolder() + "\\play_view.sav"; }

std::string CApp::PlayViewHistoryFile(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "\\play_view2%02d.sav", index);
  return SaveFolder() + name;
}

bool CApp::SavePlayViewState(bool stamp) {
  if (!m_pKeptPlayView) m_pKeptPlayView = std::make_unique<GameLibrary::CGameData[]>(1 + kHistoryCount);
  m_pKeptPlayView[0].Copy(m_GameData);
  // A stamped write goes out from the kept copy, so that the stamp does not change the running game.
  bool saved = stamp ? m_pKeptPlayView[0].Save(PlayViewFile(), true) : m_GameData.Save(PlayViewFile(), false);
  for (int i = 0; i < kHistoryCount; ++i) {
    m_pKeptPlayView[1 + i].Copy(m_pHistory[i]);
    saved = (stamp ? m_pKeptPlayView[1 + i].Save(PlayViewHistoryFile(i), true)
                   : m_pHistory[i].Save(PlayViewHistoryFile(i), false)) &&
            saved;
  }
  if (!saved) VaduZiriZOV4er::DebugPrintAlways("CApp::SavePlayViewState() 復帰用の状態を保存できません : %s",
                                                platform::PathForPeople(SaveFolder()).c_str());
  return saved;
}

std::string CApp::ChangeWindowFile() { return SaveFolder() + "\\save00.sav"; }

std::string CApp::ChangeWindowHistoryFile(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "\\save00s%02d.sav", index);
  return SaveFolder() + name;
}

bool CApp::ReadRecordFile(int index, const std::string& file, GameLibrary::CGameData* staging) {
  if (index < 0 || index >= kRecordCount) return false;
  staging->Clear();
  // A file that does not read whole clears staging, never the record.
  if (!staging->Load(file)) return false;
  GetRecord(index).Copy(*staging);
  return true;
}

const GameLibrary::CGameData* CApp::GetKeptPlayViewRecord(int index) const {
  if (!m_pKeptPlayView || index < 0 || index > kHistoryCount) return nullptr;
  return &m_pKeptPlayView[index];
}

void CApp::ChangeWindowSize() {
  AppFrame::IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  int width = 0;
  int height = 0;
  const bool sized =
      GameLibrary::CConfigData::GetWindowTypeSize(m_Config.GetSetting(Setting::kWindowType), &width, &height);
  // The window is hidden while its size changes; a change that keeps the size (the safe display of a first
  // start, whose window opened at 800 x 600) does not make it vanish and come back.
  RECT client{};
  const bool hide = window != nullptr && sized &&
                    !(GetClientRect(m_hWnd, &client) && client.right == width && client.bottom == height);
  if (hide) window->Hide();
  if (window != nullptr) window->SetFullScreen(kScreenModeWindow);
  CChangeWindowManager* listeners = CChangeWindowManager::GetInstance();
  listeners->NotifyBeforeChange();
  delete m_pTalkManager;
  m_pTalkManager = nullptr;
  delete m_pReplayTalkManager;
  m_pReplayTalkManager = nullptr;
  // The shared pictures and the overlay live on the device: they go with it and come back on the new one.
  m_TexturePool.UnloadAll();
  m_pDebugLayer.reset();
  m_DrawFrame.ReleaseDevice();
  if (window != nullptr && sized) _SetWindowClientSize(width, height);
  if (!m_DrawFrame.AcquireDevice()) VaduZiriZOV4er::DebugPrintAlways("CApp::ChangeWindowSize() デバイスを作成できません");
  m_Config.UpdateScreenSize();
  m_TexturePool.ReloadAll();
  m_EditText.OnResetDevice();
  if (m_DebugMode != 0 && m_DrawFrame.GetDevice() != nullptr)
    m_pDebugLayer = std::make_unique<Auxiliary::CDebugStringLayer3D>();
  if (!m_AuthorsTool) CreateTalkManager();
  if (m_ReplayTalkWanted) CreatePlayViewTalkManager();
  listeners->NotifyAfterChange();
  listeners->NotifyChangeFinished();
  const int screenMode = m_Config.GetSetting(Setting::kScreenMode);
  if (window != nullptr) {
    if (screenMode == 0 || screenMode == 16 || screenMode == 32) window->SetFullScreen(screenMode);
    if (hide) window->Show();
  }
  m_RefusedWindowType = -1;
}

void CApp::_SetWindowClientSize(int width, int height) {
  AppFrame::IWindow* window = m_pApp->GetWindow();
  window->SetPosition(0, 0);
  window->SetClientSize(width, height);
}

bool CApp::_IsActive() {
  AppFrame::IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  return window != nullptr && window->IsActive();
}

bool CApp::_IsIconic() {
  AppFrame::IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  return window != nullptr && window->IsIconic();
}

void CApp::_StartAuthorsTools() {
  bool failed = false;
  m_pSound = StartSound(&failed, &m_SoundFadeTarget);
  if (m_DrawFrame.GetDevice() != nullptr) m_pMovie = StartMovie(&failed);
  if (const std::string scenario = TakeAuthorsFile(&ScenarioFile); !scenario.empty()) {
    m_pScenario = std::make_unique<CScenarioPlayer>(AuthorsFilePath(scenario), ScenarioNameOf(scenario), &m_Config,
                                                    &m_Mouse, &m_VirtualKey);
    if (!m_pScenario->Start()) failed = true;
  }
  if (failed) {
    // What the switch asked for cannot be played: the program ends at once with exit code 1.
    if (m_pOwner != nullptr) m_pOwner->SetStartFailed();
    RequestExit();
  }
}

void CApp::_Prepare() {
  // An authors' switch plays its file without the scenes (and without the safe display of a first start).
  const bool game = !m_AuthorsTool;
  if (game) {
    for (int i = 0; i < 3; ++i) m_SystemSounds[i].Load(kSystemSoundFiles[i]);
    m_pTargetSelect->SetMediator(this);
    m_pTargetSelect->Load(kTargetSelectFile);
  }
  // A window type not chosen yet (the first run) becomes the wide large one, and the screen size follows it.
  if (m_Config.GetSetting(Setting::kWindowType) < 0) {
    m_Config.SetSetting(Setting::kWindowType, 0);
    m_Config.UpdateScreenSize();
    // The main talk was laid out when the application was built, for the 0 x 0 screen of the type not chosen
    // then: it is built again for the screen the game starts on (a start that skips the safe display's window
    // change would keep it collapsed).
    if (game) CreateTalkManager();
  }
  const bool toolMode = GameLibrary::CScriptToolHelper::GetInstance()->IsToolMode();
  std::string sceneScript, sceneFunction;
  {
    Thread::CCriticalLock lock(&AuthorsFileLock());
    if (g_SceneArgumentRefused)
      VaduZiriZOV4er::DebugPrintAlways("CApp: --scene \"%s\" names no scene the game can open; the start goes on as usual",
                                       RefusedSceneArgument().c_str());
    g_SceneArgumentRefused = false;
  }
  // The scene-script switch and the scene switch, like the other authors' switches, go without the safe display.
  const bool sceneScriptGiven = GetSceneScript(&sceneScript, &sceneFunction);
  const int openScene = GetOpenScene();
  const bool safeDisplay = !sceneScriptGiven && openScene < 0 &&
                           (m_Config.GetSetting(Setting::kSafeDisplay) != 0 || m_Config.GetGlobal(GI_STARTED_BEFORE) == 0);
  if (game && safeDisplay) {
    // A first start (or one asked for by the settings) begins in a small window that fits every desktop.
    const int screenMode = m_Config.GetSetting(Setting::kScreenMode);
    if (screenMode == 16 || screenMode == 32) m_Config.SetSetting(Setting::kScreenMode, kScreenModeWindow);
    m_Config.SetSetting(Setting::kWindowType, kSafeWindowType);
    m_Config.SetSetting(Setting::kWindowType2, kSafeWindowType);
    m_Config.SetSetting(Setting::kAltMessageLayout, kSafeWindowFamily);
    m_Config.SetSetting(Setting::kWidthClass, kSafeSizeClass);
    ChangeWindowSize();
  }
  _SetDesktopGlobals();
  _CheckFullScreenModes();
  if (game) m_Config.MarkSoundHeard(kMenuMusicFile);
  // The window takes its type's size before the screen mode is applied, so that full screen shows that size.
  _FollowWindowType();
  ApplyConfig();
  if (m_DrawFrame.GetDevice() != nullptr && m_DebugMode != 0)
    m_pDebugLayer = std::make_unique<Auxiliary::CDebugStringLayer3D>();
  if (!game) _StartAuthorsTools();
  if (game) {
    m_pSceneFactory = std::make_unique<CSceneFactory>(this);
    m_pTransFactory = GameBase::MakeDefaultTrans3DFactory();
    m_pSceneControlOwned = std::make_unique<GameBase::CSceneTaskControl>();
    m_pSceneControlOwned->m_pTaskFactory = m_pSceneFactory.get();
    m_pSceneControlOwned->m_TaskControl.SetTrans3DFactory(m_pTransFactory.get());
    m_pSceneControl = m_pSceneControlOwned.get();
    if (toolMode || sceneScriptGiven) {
      JumpScene(SCENE_BEGIN_SCRIPT, 0, 0);
    } else if (openScene >= 0) {
      VaduZiriZOV4er::DebugPrintLog("CApp: the start opens %s", SceneName(openScene));
      JumpScene(static_cast<SceneId>(openScene), 0, 0);
    } else if (m_Config.GetGlobal(GI_STARTED_BEFORE) == 0) {
      JumpScene(SCENE_START_UP, 1, 0);
    } else if (m_Config.GetSetting(Setting::kSafeDisplay) != 0) {
      JumpScene(SCENE_START_UP, 0, 0);
    } else {
      JumpScene(SCENE_LOGO, 0, 0);
    }
  }
  if (m_hWnd != nullptr) BringWindowToTop(m_hWnd);
  if (m_Config.GetSetting(Setting::kWindowType) != m_RequestedWindowType)
    m_RequestedWindowType = m_Config.GetSetting(Setting::kWindowType);
}

void CApp::MainLoop() {
  m_DebugMode = AppFrame::GetInitializerScript()->GetInt("DebugMode");
  _Prepare();

  // The frame report of ORVANE_FRAME_REPORT measures the loop for a while and then ends the program.
  std::unique_ptr<CFrameReport> report = CFrameReport::FromEnvironment(m_FPSTimer.GetFPS());
  while (PumpAndIsRunning()) {
    const bool drawn = _Frame();
    _NoteAuthorsPlayback();
    if (m_pOwner != nullptr) m_pOwner->CountFrame();
    if (report) {
      report->Frame(!drawn);
      if (report->Done()) RequestExit();
    }
  }

  m_pSceneControl = nullptr;
  // The scenes end before the factories that made them and the transitions they use.
  m_pSceneControlOwned.reset();
  m_pTransFactory.reset();
  m_pSceneFactory.reset();
  m_pDebugLayer.reset();
  // The scenario, the sound and the movie go before the window's sound device, the talk's and the movie's
  // textures before the device they live on.
  m_pScenario.reset();
  m_pMovie.reset();
  m_pSound.reset();
}

bool CApp::_Frame() {
  const bool active = _IsActive();
  const int screenMode = m_Config.GetSetting(Setting::kScreenMode);
  if (!active && screenMode != kScreenModeWindow) {
    for (GameLibrary::CTalkManager* talk : {m_pTalkManager, m_pReplayTalkManager}) {
      if (talk == nullptr) continue;
      talk->SetSkipMode(false);
      talk->SetAutoMode(false);
    }
  }
  if (!active) {
    m_Keyboard.Lock(kInactiveLockMs);
    m_Mouse.Lock(kInactiveLockMs);
  }
  _FollowWindowType();
  if (const int posted = PostedWindowType().exchange(-1); posted >= 0) m_RequestedWindowType = posted;
  if (m_Config.GetSetting(Setting::kWindowType) != m_RequestedWindowType) {
    m_Config.SetSetting(Setting::kWindowType, m_RequestedWindowType);
    ChangeWindowSize();
  }
  _FollowScreenMode();
  _FollowMusicPause(active);
  const bool iconic = _IsIconic();
  const bool background = m_Config.GetSetting(Setting::kKeepRunningInactive) != 0 &&
                          m_Config.GetSetting(Setting::kScreenMode) == kScreenModeWindow &&
                          m_Config.GetSetting(Setting::kNeverRunInactive) == 0;
  // An authors' tool plays on whatever the focus (as it always has); the game pauses.
  const bool running = (active || background || m_AuthorsTool) && !iconic;
  bool drawn = false;
  if (running) {
    if (m_pDebugLayer) m_pDebugLayer->Start();
    Sound::CWaveSound::UnmuteAll();
    m_Keyboard.Update();
    m_Mouse.Update();
    _RestoreLostDevice();
    m_EditText.Update();
    _SetEditTextFont();
    drawn = RunPacedFrame(m_FPSTimer, [this] { _UpdateRunning(); }, [this] { _DrawFrame(true); });
  } else {
    Sound::CWaveSound::MuteAll();
    m_Keyboard.LockFrames(kPausedLockFrames);
    m_Mouse.LockFrames(kPausedLockFrames);
    if (!iconic) _RestoreLostDevice();
    // The scenes are drawn, not updated.
    drawn = RunPacedFrame(m_FPSTimer, [] {}, [this] { _DrawFrame(false); });
  }
  if (const FrameObserver& observer = Observer()) observer(*this, running);
  return drawn;
}

void CApp::_SetEditTextFont() {
  // By the size class of the window type: text and composition height, and the caret's width.
  constexpr int kSizes[][2] = {{22, 24}, {18, 18}, {14, 14}};
  const int sizeClass = m_Config.GetSetting(Setting::kWidthClass);
  if (sizeClass >= 0 && sizeClass < 3) m_EditText.SetFontSize(kSizes[sizeClass][0], kSizes[sizeClass][1]);
}

void CApp::_UpdateRunning() {
  if (m_pSceneControl != nullptr) m_pSceneControl->Update();
  if (m_pScenario && !m_pScenario->Update()) RequestExit();
}

void CApp::_FollowMusicPause(bool active) {
  if (!active && m_Config.GetSetting(Setting::kKeepRunningInactive) == 0) {
    if (m_BGM.IsPlay() && !m_BGM.IsPause()) {
      m_BgmPausePos = m_BGM.GetCurrentPos();
      m_BGM.Pause();
    }
  } else if (m_BGM.IsPause()) {
    m_BGM.SetCurrentPos(m_BgmPausePos);
    m_BGM.Replay();
  }
}

void CApp::_SetDesktopGlobals() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  for (int i = 0; i < CChangeWindowManager::kSizeCount; ++i) {
    m_Config.SetGlobal(GI_WINDOW_TOO_LARGE_BASE + i, CChangeWindowManager::IsWindowSizeAvailable(width, i, height) ? 0 : 1);
  }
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
  const int type = m_Config.GetSetting(Setting::kWindowType);
  int width = 0;
  int height = 0;
  if (!GameLibrary::CConfigData::GetWindowTypeSize(type, &width, &height)) return;
  RECT client{};
  if (!GetClientRect(m_hWnd, &client)) return;
  if (client.right - client.left == width && client.bottom - client.top == height) {
    m_RefusedWindowType = -1;
    return;
  }
  // The window manager refused this size before: the window stays as it is until the type changes.
  if (m_RefusedWindowType == type) return;
  // In full screen the size changes in a window and full screen comes back at the new size: the display mode
  // follows the client size only when full screen is entered.
  const int depth = window->GetFullScreenDepth();
  if (depth != 0) window->SetFullScreen(0);
  _SetWindowClientSize(width, height);
  if (depth != 0) window->SetFullScreen(depth);
  if (GetClientRect(m_hWnd, &client) &&
      (client.right - client.left != width || client.bottom - client.top != height)) {
    VaduZiriZOV4er::DebugPrintAlways("CApp::_FollowWindowType() ウィンドウサイズを変更できません : %d x %d", width,
                                     height);
    m_RefusedWindowType = type;
  }
  // A reset that fails leaves the device lost: it is restored (and the tasks told) when it can be.
  if (m_DrawFrame.Restore()) _OnResetDevice();
}

void CApp::_FollowScreenMode() {
  const int depth = GetFullScreenDepth();
  if (depth == m_Config.GetSetting(Setting::kScreenMode)) return;
  m_Config.SetSetting(Setting::kScreenMode, depth);
  ApplyConfig();
}

void CApp::_RestoreLostDevice() {
  if (!m_DrawFrame.IsLost()) return;
  // Tried every frame; it fails while the device cannot be reset yet (or the window is inactive or minimised).
  if (!m_DrawFrame.Restore()) return;
  _OnResetDevice();
}

void CApp::_OnResetDevice() {
  if (m_pSceneControl != nullptr) m_pSceneControl->OnResetDevice();
  if (m_pTalkManager != nullptr) m_pTalkManager->OnResetDevice();
  if (m_pReplayTalkManager != nullptr) m_pReplayTalkManager->OnResetDevice();
  if (m_pScenario) m_pScenario->OnResetDevice();
}

void CApp::_DrawFrame(bool overlay) {
  // A frame without a device, or with a lost one, is not drawn; without Direct3D BeginScene refuses.
  if (m_DrawFrame.GetDevice() == nullptr || m_DrawFrame.IsLost()) return;
  m_DrawFrame.Clear(kClearColour);
  // A failed scene start has already started the recovery when the device was lost: nothing to present.
  if (!m_DrawFrame.BeginScene()) return;
  if (m_pSceneControl != nullptr) m_pSceneControl->Draw();
  if (m_pScenario) m_pScenario->Draw();
  if (m_pMovie) _DrawMovie();
  if (overlay && m_pDebugLayer) m_pDebugLayer->Draw();
  if (auto* window = dynamic_cast<VaduZiriZOV4er::Base::AppFrame::CGameWindow*>(m_pOwner->GetWindow()))
    m_FullScreenStrip.Draw(*window, m_hWnd);
  m_DrawFrame.EndScene();
  // Only a presented frame counts towards the overlay's frame rate.
  if (m_DrawFrame.Present() && overlay && m_pDebugLayer) m_pDebugLayer->Measure();
}

// One log line when the authors' switch's movie has played to its end and one when its sound's fade-in has
// ended: what waits for the playback (tools/tsan.sh) waits for these lines rather than for a time.
void CApp::_NoteAuthorsPlayback() {
  if (m_pMovie && !m_MovieEndNoted && m_pMovie->atEnd) {
    m_MovieEndNoted = true;
    VaduZiriZOV4er::DebugPrintLog("CApp: the movie has played to its end");
  }
  if (m_pSound && !m_SoundFadeNoted && m_pSound->IsPlay() && m_pSound->GetVolumeLevel() == m_SoundFadeTarget) {
    m_SoundFadeNoted = true;
    VaduZiriZOV4er::DebugPrintLog("CApp: the sound's fade-in has ended");
  }
}

void CApp::_DrawMovie() {
  int width = 0;
  int height = 0;
  Graphics::Graphics3D::CD3DTexture* texture = m_pMovie->GetTexture();
  if (texture == nullptr || !m_pMovie->GetVideoSize(&width, &height) || width <= 0 || height <= 0) return;
  const SIZE target = Graphics::Graphics3D::GetTargetSize(m_DrawFrame.GetDevice());
  // The picture spans the target's width at its own aspect, centred on the height. Before the first frame the
  // texture is clear (alpha 0) and shows nothing.
  const float shownHeight = static_cast<float>(target.cx) * static_cast<float>(height) / static_cast<float>(width);
  const float top = (static_cast<float>(target.cy) - shownHeight) / 2.0f;
  const Graphics::Graphics3D::RectF dst{0.0f, top, static_cast<float>(target.cx), top + shownHeight};
  const Graphics::Graphics3D::RectF src{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  texture->DrawStretch(dst, src, 0xFFFFFFFF);
}
