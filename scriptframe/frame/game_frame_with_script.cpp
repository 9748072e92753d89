/*
 * Runs the game's scenes on a scene control and keeps a matching call stack in the game record. A
 * scene command checks its target where it can, changes the call stack and the current script,
 * then asks the control for the change; the inner factory makes the scene from the kind and the
 * frame's current script. If the control refuses, a callback puts the old records back so that
 * both stacks still agree. The two talk managers are made once mouse and keys have both been lent.
 * Loading a game rebuilds the scene history from the saved call stack.
 */
#include "scriptframe/frame/game_frame_with_script.h"

#include <algorithm>
#include <cstring>

#include "base/app/app_base.h"
#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/thread/critical_section.h"
#include "base/util/utility.h"
#include "base/window/window.h"
#include "gamebase/task/default_trans3d_factory.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/draw_frame.h"
#include "graphics3d/texture/d3d_surface.h"
#include "scriptframe/frame/execute_cg_view_inner_scene.h"
#include "scriptframe/frame/execute_config_scene.h"
#include "scriptframe/frame/execute_data_scene.h"
#include "scriptframe/frame/execute_gallery_scene.h"
#include "scriptframe/frame/execute_sound_view_scene.h"
#include "scriptframe/frame/execute_script_scene.h"
#include "scriptframe/frame/execute_script_tool_scene.h"
#include "scriptframe/frame/execute_talk_scene.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

namespace G3D = Base::Graphics::Graphics3D;
using GameLibrary::ScriptCallEntry;

constexpr const char* kPhaseListSection = "#PhaseWinFilename";
constexpr const char* kListEnd = "##";
constexpr const char* kEntryFunction = "scene";
// ARGB with the top byte, alpha, at FF.
constexpr std::uint32_t kGameFrameWithScriptOpaqueBlack = 0xFF000000u;
constexpr int kSystemSoundLevel = 500;
constexpr int kTalkSoundFadeMs = 1000;
constexpr int kLoadTransition = 1;
constexpr int kLoadFrames = 40;

// Needs the menu ids to be consecutive: by the name table they run from 3 (Config) to 9
// (CgView_Inner). A kind added inside that range counts as a menu, and host scenes, being
// negative, do not.
bool IsMenuKind(int id) { return id >= kSceneConfig && id <= kSceneCgViewInner; }

}  // namespace

// ---- the inner factory ------------------------------------------------------------------------------------------

GameBase::ITask* CGameFrameWithScript_InnerTaskFactory::Create(int kind) {
  CGameFrameWithScript* frame = GetMediator();
  // A negative kind is a host scene: -22 asks the outer factory for its scene 22. The result is
  // not entered in m_Created, which is how Destroy later knows that it belongs to the host.
  if (kind < 0) {
    GameBase::ITaskFactory* outer = frame->GetOuterFactory();
    return outer != nullptr ? outer->Create(-kind) : nullptr;
  }
  GameBase::ITask* scene = nullptr;
  switch (kind) {
    case kSceneNormal:
      // The kind alone does not say which script to run; it is read from the frame at this moment.
      // Each script command therefore sets the current script and function before it asks for the
      // scene.
      scene = new CExecuteScriptScene(frame, frame->GetCurrentScript(), frame->GetCurrentFunction());
      break;
    case kSceneTalk:
    case kSceneTalkPlayView:
      scene = new CExecuteTalkScene(frame, kind == kSceneTalkPlayView);
      break;
    case kSceneConfig:
      scene = new CExecuteConfigScene(frame);
      break;
    case kSceneCgView:
      scene = new CExecuteCgViewScene(frame);
      break;
    case kScenePlayView:
      scene = new CExecutePlayViewScene(frame);
      break;
    case kSceneSoundView:
      scene = new CExecuteSoundViewScene(frame);
      break;
    case kSceneSave:
    case kSceneLoad:
      scene = new CExecuteDataScene(frame, kind == kSceneLoad);
      break;
    case kSceneCgViewInner:
      scene = new CExecuteCgViewInnerScene(frame);
      break;
    case kSceneScriptTool:
      scene = new CExecuteScriptToolScene(frame);
      break;
    case kSceneClearJumpInit:
    case kSceneClearJumpTitle:
      scene = new CExecuteClearAndJumpScene(frame, kind == kSceneClearJumpTitle);
      break;
    default:
      // The menu kinds make no scene yet.
      break;
  }
  // Marks the scene as this factory's own, to be deleted by Destroy. A kind that made nothing is
  // not entered.
  if (scene != nullptr) m_Created.push_back(scene);
  return scene;
}

void CGameFrameWithScript_InnerTaskFactory::Destroy(GameBase::ITask* task) {
  const auto found = std::find(m_Created.begin(), m_Created.end(), task);
  if (found != m_Created.end()) {
    // Taken off the list before the delete, so the list holds no dead pointer while the scene's
    // destructor runs.
    m_Created.erase(found);
    delete task;
    return;
  }
  // Not in the list, so the host's factory made it and has to be the one to end it.
  if (GameBase::ITaskFactory* outer = GetMediator()->GetOuterFactory()) outer->Destroy(task);
}

// ---- construction -----------------------------------------------------------------------------------------------

CGameFrameWithScript::CGameFrameWithScript() {
  _ReadSettings();
  // Built whether or not the settings file was there, so every operation has its scene stack.
  m_pInnerFactory = std::make_unique<CGameFrameWithScript_InnerTaskFactory>(this);
  m_pTransFactory = GameBase::MakeDefaultTrans3DFactory();
  m_pSceneControl = std::make_unique<GameBase::CSceneTaskControl>();
  // The control gets plain pointers to both factories, which the frame owns. They have to outlive
  // it, and the destructor resets the control first for that reason.
  m_pSceneControl->m_pTaskFactory = m_pInnerFactory.get();
  m_pSceneControl->m_TaskControl.SetTrans3DFactory(m_pTransFactory.get());
  // The talk managers do not exist yet: they are made later, in _CreateTalkManagers, and so start
  // with the loaded record.
  m_Config.Load();
}

CGameFrameWithScript::~CGameFrameWithScript() {
  // The scenes end first (a script scene stops listening to the settings), then the record is saved.
  m_pSceneControl.reset();
  // Saving after the scenes have ended keeps whatever they changed in the record on their way out.
  // A failed save is only reported.
  if (!m_Config.Save()) DebugPrintAlways("CGameFrameWithScript::~CGameFrameWithScript() 設定を保存できません");
  // The managers point at m_Config, m_TexturePool and m_GameData. Ending them here, in the
  // destructor's body, comes before any of those members is destroyed.
  m_pTalkManager.reset();
  m_pPlayViewTalkManager.reset();
}

void CGameFrameWithScript::_ReadSettings() {
  // The game's settings file, the one the start-up read (another one when the program was given one).
  const std::string file = Base::AppFrame::GetSettingsFile();
  Base::File::CScriptReader reader;
  if (!reader.Load(file)) {
    // The start-up has named the program's settings file already when it could not read it either.
    DebugPrintOnce(Base::GetFullPath(file), "CGameFrameWithScript::CGameFrameWithScript() %s を開けません (%s)", file.c_str(),
                   reader.GetFault().c_str());
    // The members keep their defaults; the constructor goes on to build the scene control all the
    // same.
    return;
  }
  std::string fields[2];
  while (reader.ReadLine(fields, 2)) {
    // A reference, not a copy: the phase list's inner loop reads into the same fields and so
    // changes key. That works because the list is the last test of the chain.
    const std::string& key = fields[0];
    if (key == "EntryPointScriptFilename") {
      // The file gives only the script's name; the function is fixed to "scene". If the key comes
      // twice, the later line wins.
      m_EntryPointScript = fields[1];
      m_EntryPointFunction = kEntryFunction;
    } else if (key == "TitleSceneScriptFilename") {
      m_TitleScript = fields[1];
      m_TitleFunction = kEntryFunction;
    } else if (key == "SaveSmallImageSizeW") {
      // A width or height of 0 or less turns the save image off, since CaptureSaveImage then
      // returns at once.
      m_SaveImageWidth = Base::StringToInt(fields[1]);
    } else if (key == "SaveSmallImageSizeH") {
      m_SaveImageHeight = Base::StringToInt(fields[1]);
    } else if (key == "PhaseWinPosX") {
      m_PhaseWindowX = Base::StringToInt(fields[1]);
    } else if (key == "PhaseWinPosY") {
      m_PhaseWindowY = Base::StringToInt(fields[1]);
    } else if (key == kPhaseListSection) {
      // Names up to "##" or the end of the file; those past the 200th are skipped.
      while (reader.ReadLine(fields, 2) && fields[0] != kListEnd) {
        // The place in the list is the phase number: the first name belongs to phase 0. The count
        // is not reset, so a second list in the file goes on where the first ended.
        if (m_PhaseWindowCount < kPhaseWindowCount) m_PhaseWindowFiles[m_PhaseWindowCount++] = fields[0];
      }
    }
  }
}

// ---- what the host lends ----------------------------------------------------------------------------------------

void CGameFrameWithScript::SetMouse(Base::Input::IMouse* mouse) {
  m_pMouse = mouse;
  // Mouse and keys may be lent in either order; the second of the two calls makes the managers.
  _CreateTalkManagers();
}

void CGameFrameWithScript::SetVirtualKey(Base::Input::CVirtualKey* keys) {
  m_pVirtualKey = keys;
  _CreateTalkManagers();
}

void CGameFrameWithScript::_CreateTalkManagers() {
  // Also stops when the managers exist, so lending another mouse or key object later does not
  // rebuild them, and they keep the pointers they were made with.
  if (m_pMouse == nullptr || m_pVirtualKey == nullptr || m_pTalkManager) return;
  for (bool playView : {false, true}) {
    // Both managers share one settings record, texture pool and game record; of the arguments,
    // only playView differs.
    auto talk = std::make_unique<GameLibrary::CTalkManager>(&m_Config, &m_TexturePool, m_pVirtualKey, m_pMouse,
                                                             playView, &m_GameData, nullptr, m_pTalkSettings);
    // The draw frame is taken as it stands now, so it should be set before the second of mouse and
    // keys is lent.
    talk->SetMediator(m_pDrawFrame);
    talk->Initialize();
    (playView ? m_pPlayViewTalkManager : m_pTalkManager) = std::move(talk);
  }
  UpdatePhaseWindow();
}

// ---- frame ------------------------------------------------------------------------------------------------------

void CGameFrameWithScript::Update() {
  m_pSceneControl->Update();
  Base::AppFrame::IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  if (window == nullptr) return;
  const int depth = window->GetFullScreenDepth();
  if (depth != m_Config.GetSetting(GameLibrary::Setting::kScreenMode)) {
    // Here the window wins over the setting. If the window reports 32 and the setting holds 0, the
    // setting becomes 32; ApplyConfig then finds the two equal, leaves the window alone and only
    // notifies the listeners.
    m_Config.SetSetting(GameLibrary::Setting::kScreenMode, depth);
    ApplyConfig();
  }
}

void CGameFrameWithScript::Suspend() {
  // Raised just around the control's call, so code reached from it can tell a suspend of the whole
  // frame from that of a single scene under a fast call.
  m_bWholeSuspend = true;
  m_pSceneControl->Suspend();
  m_bWholeSuspend = false;
}

void CGameFrameWithScript::Resume() {
  // Raised again for the way back, so that a scene can pair this resume with the suspend of the
  // whole frame.
  m_bWholeSuspend = true;
  m_pSceneControl->Resume();
  m_bWholeSuspend = false;
}

void CGameFrameWithScript::ApplyConfig() {
  Base::AppFrame::IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  const int screenMode = m_Config.GetSetting(GameLibrary::Setting::kScreenMode);
  // Here the setting wins over the window, the reverse of Update. The comparison avoids a needless
  // mode switch when they already agree.
  if (window != nullptr && window->GetFullScreenDepth() != screenMode) window->SetFullScreen(screenMode);
  // Runs even when there is no window, so the listeners hear of settings that have nothing to do
  // with the screen mode.
  m_Config.NotifyUpdate();
}

// ---- scene commands ---------------------------------------------------------------------------------------------

void CGameFrameWithScript::_CaptureBefore(int target) {
  if (!IsMenuKind(target)) return;
  // Going from one menu to another keeps the earlier picture. From a game scene to Config and on
  // to Save, the image still shows the game scene and not the Config screen.
  if (m_pSceneControl->m_HasCurrent && IsMenuKind(m_pSceneControl->m_CurrentId)) return;
  CaptureSaveImage();
}

// Returns the undo step for a scene command. The stack and the current script are copied when this
// is called, so a command has to call it before it changes either. command is kept as a bare
// pointer, which is why callers pass string literals.
std::function<void()> CGameFrameWithScript::_Refusal(const char* command, int target) {
  return [this, command, target, stack = m_GameData.m_CallStack, script = m_CurrentScript,
          function = m_CurrentFunction] {
    if (target < 0) {
      DebugPrintAlways("CGameFrameWithScript::%s() the host scene of the id %d cannot be made; the scene goes on",
                       command, -target);
    } else {
      DebugPrintAlways("CGameFrameWithScript::%s() the scene of the id %d cannot be made; the scene goes on", command,
                       target);
    }
    // The old scene goes on running, so the records have to name it again; otherwise the next
    // ReturnScene would pop the entry of a scene that was never made.
    m_GameData.m_CallStack = stack;
    m_CurrentScript = script;
    m_CurrentFunction = function;
  };
}

void CGameFrameWithScript::JumpScriptScene(const std::string& script, const std::string& function, int trans,
                                           int frames) {
  if (!_ScriptStarts("JumpScene", script)) return;
  std::function<void()> refused = _Refusal("JumpScene", kSceneNormal);
  // Replaces the top entry instead of pushing one, so a jump leaves the depth of the stack, and
  // the scene a later return leads to, as they were.
  m_GameData.SetCallStackTop(ScriptCallEntry(kSceneNormal, script, function));
  m_CurrentScript = script;
  m_CurrentFunction = function;
  m_pSceneControl->JumpScene(kSceneNormal, std::move(refused));
  m_pSceneControl->SetTransition(trans, frames);
}

bool CGameFrameWithScript::_HostMakes(const char* command, int kind) const {
  // Kinds of 0 or more are the frame's own and pass. Without a host predicate nothing can be known
  // in advance, so the command also passes and relies on the refusal callback. The predicate gets
  // the positive id: -22 asks about 22.
  if (kind >= 0 || !m_HostScenes || m_HostScenes(-kind)) return true;
  DebugPrintAlways("CGameFrameWithScript::%s() no scene has the id %d; the scene goes on", command, -kind);
  return false;
}

bool CGameFrameWithScript::_ScriptStarts(const char* command, const std::string& script) const {
  // Without a running scene there is nothing to go on with.
  if (!m_pSceneControl->m_HasCurrent || CExecuteScriptScene::Compiles(script)) return true;
  DebugPrintAlways("CGameFrameWithScript::%s() the script scene \"%s\" cannot be made; the scene goes on", command,
                   script.c_str());
  return false;
}

void CGameFrameWithScript::JumpKindScene(int kind, int trans, int frames) {
  if (!_HostMakes("JumpScene", kind)) return;
  // Comes before the change is asked for, while the scene to be pictured is still the current one.
  _CaptureBefore(kind);
  std::function<void()> refused = _Refusal("JumpScene", kind);
  // The entry has no script names, and the current script is left as it is.
  m_GameData.SetCallStackTop(ScriptCallEntry(kind, "", ""));
  m_pSceneControl->JumpScene(kind, std::move(refused));
  m_pSceneControl->SetTransition(trans, frames);
}

// The minus sign marks a host scene all the way to the inner factory, which turns -23 back into
// 23.
void CGameFrameWithScript::JumpUserScene(int k, int trans, int frames) { JumpKindScene(-k, trans, frames); }

// The common path of the calls. Unlike a jump it pushes an entry, so the caller's own entry stays
// below with the script names that ReturnScene needs.
void CGameFrameWithScript::_Call(int target, bool fast, const ScriptCallEntry& entry, bool script, int trans,
                                 int frames) {
  if (!_HostMakes(fast ? "CallFastScene" : "CallScene", target)) return;
  _CaptureBefore(target);
  std::function<void()> refused = _Refusal(fast ? "CallFastScene" : "CallScene", target);
  m_GameData.PushCallStack(entry);
  // Only a script scene replaces the current script; for a menu, talk or host scene the names
  // remain the caller's until the return.
  if (script) {
    m_CurrentScript = entry.file;
    m_CurrentFunction = entry.function;
  }
  // The call stack is the same for both forms; they differ in what the control does with the
  // caller.
  if (fast) {
    m_pSceneControl->CallFastScene(target, std::move(refused));
  } else {
    m_pSceneControl->CallScene(target, std::move(refused));
  }
  m_pSceneControl->SetTransition(trans, frames);
}

void CGameFrameWithScript::_CallScript(const std::string& script, const std::string& function, bool fast, int trans,
                                       int frames) {
  if (!_ScriptStarts(fast ? "CallFastScene" : "CallScene", script)) return;
  _Call(kSceneNormal, fast, ScriptCallEntry(kSceneNormal, script, function), true, trans, frames);
}

void CGameFrameWithScript::_CallTalk(const std::string& script, bool playView, bool fast, int trans, int frames) {
  const int target = playView ? kSceneTalkPlayView : kSceneTalk;
  // Has to come before the call: the talk scene expects to find its script already started on the
  // manager. The entry pushed below does not hold the script's name.
  PlayTalkScript(playView, script);
  _Call(target, fast, ScriptCallEntry(target, "", ""), false, trans, frames);
}

void CGameFrameWithScript::CallScriptScene(const std::string& script, const std::string& function, int trans,
                                           int frames) {
  _CallScript(script, function, false, trans, frames);
}
void CGameFrameWithScript::CallKindScene(int kind, int trans, int frames) {
  _Call(kind, false, ScriptCallEntry(kind, "", ""), false, trans, frames);
}
void CGameFrameWithScript::CallUserScene(int k, int trans, int frames) { CallKindScene(-k, trans, frames); }
void CGameFrameWithScript::CallTalkScene(const std::string& script, bool playView, int trans, int frames) {
  _CallTalk(script, playView, false, trans, frames);
}
void CGameFrameWithScript::CallFastScriptScene(const std::string& script, const std::string& function, int trans,
                                               int frames) {
  _CallScript(script, function, true, trans, frames);
}
void CGameFrameWithScript::CallFastKindScene(int kind, int trans, int frames) {
  _Call(kind, true, ScriptCallEntry(kind, "", ""), false, trans, frames);
}
void CGameFrameWithScript::CallFastUserScene(int k, int trans, int frames) { CallFastKindScene(-k, trans, frames); }
void CGameFrameWithScript::CallFastTalkScene(const std::string& script, bool playView, int trans, int frames) {
  _CallTalk(script, playView, true, trans, frames);
}

void CGameFrameWithScript::ReturnScene(int trans, int frames) {
  const GameBase::CSceneTaskControl& control = *m_pSceneControl;
  // Tested before anything is popped, so a refused return leaves the call stack and the scene
  // stack at the same depth.
  if (!control.HasSceneBelow()) {
    DebugPrintAlways("CGameFrameWithScript::ReturnScene() scene %d is the bottom scene, there is none to return to; "
                     "the scene goes on",
                     control.m_HasCurrent ? control.m_CurrentId : -1);
    return;
  }
  m_GameData.PopCallStack();
  // With the entries A and Save, the pop leaves A on top, and A's script becomes current again.
  // This precedes the control's ReturnScene because a caller that was not kept alive is made anew
  // from these names.
  if (const ScriptCallEntry* top = m_GameData.GetCallStackTop()) {
    m_CurrentScript = top->file;
    m_CurrentFunction = top->function;
  }
  m_pSceneControl->ReturnScene();
  m_pSceneControl->SetTransition(trans, frames);
}

void CGameFrameWithScript::ClearSceneStack() {
  // The call stack and the control's history describe the same scenes, so they are emptied
  // together.
  m_GameData.ClearCallStack();
  m_pSceneControl->ClearSceneHistory();
}

// ---- talks and sounds -------------------------------------------------------------------------------------------

void CGameFrameWithScript::StopTalkSounds() {
  for (GameLibrary::CTalkManager* talk : {m_pTalkManager.get(), m_pPlayViewTalkManager.get()}) {
    if (talk == nullptr) continue;
    // The sounds fade over a second, while the voices are stopped by their own calls without a
    // fade time.
    talk->FadeOutSounds(kTalkSoundFadeMs);
    talk->CutVoice();
    talk->StopMultiVoice();
  }
}

void CGameFrameWithScript::PlayTalkScript(bool playView, const std::string& script) {
  if (GameLibrary::CTalkManager* talk = GetTalkManager(playView)) talk->PlayScript(script);
}

void CGameFrameWithScript::UpdatePhaseWindow() {
  const std::int32_t phase = m_GameData.m_IntB[kPhaseIndex];
  // The number comes from a table that scripts can write. One outside the list changes nothing and
  // leaves the present window in place.
  if (phase < 0 || phase >= kPhaseWindowCount) return;
  const std::string& name = m_PhaseWindowFiles[phase];
  for (GameLibrary::CTalkManager* talk : {m_pTalkManager.get(), m_pPlayViewTalkManager.get()}) {
    // Sets the window only when the name differs, so calling this repeatedly with the same phase
    // costs no new setup.
    if (talk != nullptr && talk->GetPhaseWindow() != name) talk->SetPhaseWindow(name, m_PhaseWindowX, m_PhaseWindowY);
  }
}

void CGameFrameWithScript::PlaySystemSound(int n) {
  if (n < 0 || n >= kSystemSoundCount) return;
  Base::Sound::CSoundEx& sound = m_SystemSounds[n];
  // Multiplies before dividing to keep the integer precision: a setting of 33 gives 33 * 500 / 100
  // = 165, and 100 gives 500. It is read at each play, so a changed volume counts from the next
  // sound.
  sound.SetVolumeLevel(m_Config.GetSetting(GameLibrary::Setting::CategoryVolume(1)) * kSystemSoundLevel / 100);
  sound.SetPanLevel(0);
  sound.Play(false, 0.0);
}

// ---- the save image ---------------------------------------------------------------------------------------------

void CGameFrameWithScript::CaptureSaveImage() {
  const int width = m_SaveImageWidth;
  const int height = m_SaveImageHeight;
  G3D::CD3DDevice* device = m_pDrawFrame != nullptr ? m_pDrawFrame->GetDevice() : nullptr;
  if (device == nullptr || width <= 0 || height <= 0) return;
  bool opened = false;
  {
    // The lock covers only the state test and the start of the scene; it is released at the end of
    // this block, before the drawing.
    Base::Thread::CCriticalLock lock(device->GetLock());
    if (device->IsLost()) return;
    // Direct3D scenes do not nest. opened records that the scene was begun here, so that a scene
    // the caller has open is not ended below.
    if (!device->IsInScene()) {
      if (!device->BeginScene()) return;
      opened = true;
    }
  }
  // The picture is drawn anew into the current target, through DrawCapture, instead of being taken
  // from the last frame shown.
  m_pDrawFrame->Clear(kGameFrameWithScriptOpaqueBlack);
  DrawCapture();
  G3D::CD3DSurface target;
  IDirect3DSurface8* surface = device->GetRenderTargetSurface();
  if (surface == nullptr) surface = device->GetBackBuffer();
  SIZE size{};
  bool captured = false;
  if (target.Attach(surface) && target.GetSize(&size) != nullptr && size.cx > 0 && size.cy > 0) {
    // The render target is not locked itself: it is copied whole into a surface first, then sampled at the
    // centre of each save-image pixel (point filtering).
    G3D::CD3DSurface source;
    const int format = target.GetFormat();
    const int bytes = Base::Graphics::Graphics2D::FormatBytes(format);
    // Each step needs the ones before it. The format must be the same throughout because pixels
    // are copied as raw bytes, and Lock comes last so that a failure earlier in the chain leaves
    // nothing locked.
    if (bytes > 0 && source.Create(format, size.cx, size.cy) && source.GetFormat() == format &&
        G3D::CopyD3DSurfaceRect(&source, &target, 0, 0, 0, 0, size.cx, size.cy) &&
        m_SaveImage.Create(width, height, false, false, format, false) && source.Lock()) {
      for (int y = 0; y < height; ++y) {
        // For 600 rows into 150, y = 0 gives 600 / 300 = 2 and y = 149 gives 299 * 600 / 300 =
        // 598: the middle of each block of four, and below 600. The 64-bit product cannot overflow
        // for such sizes.
        const int sy = static_cast<int>((static_cast<std::int64_t>(2 * y + 1) * size.cy) / (2 * height));
        // Rows are stepped by the pitch, which may be larger than the width times the bytes of a
        // pixel.
        const std::uint8_t* from = source.GetBits() + static_cast<std::ptrdiff_t>(sy) * source.GetPitch();
        std::uint8_t* to = m_SaveImage.GetBits() + static_cast<std::ptrdiff_t>(y) * m_SaveImage.GetPitch();
        for (int x = 0; x < width; ++x) {
          // The same centre rule across: for 800 columns into 200, x = 0 gives 2 and x = 199 gives
          // 798.
          const int sx = static_cast<int>((static_cast<std::int64_t>(2 * x + 1) * size.cx) / (2 * width));
          std::memcpy(to + x * bytes, from + sx * bytes, static_cast<std::size_t>(bytes));
        }
      }
      source.Unlock();
      captured = true;
    }
  }
  if (!captured) DebugPrintAlways("CGameFrameWithScript::CaptureSaveImage() 画面を取り込めません");
  // Reached on success and on failure alike, so a scene begun above does not stay open.
  if (opened) device->EndScene();
}

// ---- saved games ------------------------------------------------------------------------------------------------

bool CGameFrameWithScript::LoadGame(const std::string& path, const std::function<void()>& beforeApply) {
  // Read into a separate record, so a file that cannot be loaded leaves the running game as it
  // was.
  auto loaded = std::make_unique<GameLibrary::CGameData>();
  if (!loaded->Load(path)) {
    DebugPrintAlways("CGameFrameWithScript::LoadGame() セーブデータを読み込めません : %s", path.c_str());
    return false;
  }
  // Runs only once the file has been read, and while the old game is still in place; an empty
  // function is allowed.
  if (beforeApply) beforeApply();
  m_GameData.Copy(*loaded);
  // Only the main manager takes the saved talk; the play-view one is left as it is.
  if (m_pTalkManager) m_pTalkManager->SetData(*m_GameData.m_pTalkData);
  std::list<ScriptCallEntry>& stack = m_GameData.m_CallStack;
  // The save or load screen that was open when the game was saved is not part of the game.
  if (!stack.empty() && (stack.back().tag == kSceneSave || stack.back().tag == kSceneLoad)) stack.pop_back();
  // The data is in place but names no scene to go to, so the present scene goes on and the load
  // still counts as done.
  if (stack.empty()) return true;
  m_CurrentScript = stack.back().file;
  m_CurrentFunction = stack.back().function;
  // The scene stack becomes the call stack: the top entry's scene runs, and the entries below wait in the
  // history in their order, so each return leads to the next one down. Nothing of the running stack stays.
  m_pSceneControl->ClearCommands();
  m_pSceneControl->ClearSceneHistory();
  // For a call stack A, B, C with C on top, this pushes B and then A, so the nearest caller is
  // first in the history; C itself is started by the jump below.
  for (auto below = std::next(stack.rbegin()); below != stack.rend(); ++below) {
    m_pSceneControl->m_History.push_back({below->tag, false});
  }
  // No SetCallStackTop here: the loaded stack already has this scene's entry on top.
  m_pSceneControl->JumpScene(stack.back().tag);
  m_pSceneControl->SetTransition(kLoadTransition, kLoadFrames);
  return true;
}

bool CGameFrameWithScript::SaveGame(const std::string& path) {
  // The running talk lives in the manager, so its state is copied into the record first; without
  // this the file would hold the talk as it was last copied.
  if (m_pTalkManager) *m_GameData.m_pTalkData = m_pTalkManager->GetData();
  return m_GameData.Save(path, true);
}

bool CGameFrameWithScript::SaveGame(const std::string& path, Base::File::CPendingFiles& pending) {
  // The same copy is needed here; this form differs only in passing pending on to the record's
  // Save.
  if (m_pTalkManager) *m_GameData.m_pTalkData = m_pTalkManager->GetData();
  return m_GameData.Save(path, true, pending);
}

// ---- kinds 11 and 12 --------------------------------------------------------------------------------------------

void CExecuteClearAndJumpScene::Initialize() { GetMediator()->StopTalkSounds(); }

void CExecuteClearAndJumpScene::Update() {
  // Tests for equality and not for "at least", so the clearing runs on one frame only; later
  // updates, while the fade is under way, do nothing.
  if (++m_Frames != kBlackFrames) return;
  CGameFrameWithScript* frame = GetMediator();
  for (bool playView : {false, true}) {
    if (GameLibrary::CTalkManager* talk = frame->GetTalkManager(playView)) talk->Reset();
  }
  // The clearing comes before the jump, because the jump writes its entry into the call stack and
  // that entry would be lost if the stack were emptied afterwards.
  frame->ClearSceneStack();
  frame->GetGameData().Clear();
  if (m_Title) {
    // Transition 1 is Trans_Fade in the name table.
    frame->JumpScriptScene(frame->GetTitleScript(), frame->GetTitleFunction(), 1, kFadeFrames);
  } else {
    frame->JumpScriptScene(frame->GetEntryPointScript(), frame->GetEntryPointFunction(), 1, kFadeFrames);
  }
}

void CExecuteClearAndJumpScene::Draw() {
  // Paints the whole screen on each draw, so nothing of the scene before shows during the wait.
  // Without a draw frame there is nothing to paint on.
  if (auto* drawFrame = GetMediator()->GetDrawFrame()) drawFrame->Clear(kGameFrameWithScriptOpaqueBlack);
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
