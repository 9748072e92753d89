// CGameFrameWithScript: the top task of a game whose screens are scene scripts. It owns a scene stack of its own
// (a CSceneTaskControl whose factory makes the frame's inner scene kinds), the settings record and the current
// game record, a texture pool, three system sounds, two talk managers (main and play view) and the small capture
// of the screen that becomes a save thumbnail. Scripts and scripted screens move between scenes through its
// commands: jump, call, fast call and return, by script file, by inner kind (0-12) or by a scene id k of the host
// (the scene id -k, made by the host's factory when the host gives one).
//
// The game record's call stack mirrors the scene stack: one entry per level, the top being the scene that runs;
// a script scene stores kind 0 with its file and function, any other scene its id and two empty strings.
//
// Settings: the record is loaded when the frame is built and saved when it goes; its owner writes neither file
// while the frame lives. Everything runs on the game thread; the frame takes no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "base/input/input.h"
#include "base/input/virtual_key.h"
#include "base/templates/mediator.h"
#include "gamebase/task/scene_task_control.h"
#include "gamebase/task/task.h"
#include "gamebase/texture/texture_pool.h"
#include "graphics2d/surface/dib.h"
#include "scriptframe/script/script_reference.h"
#include "sound/soundex/sound_ex.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"

namespace VaduZiriZOV4er::Base::AppFrame {
class CInitializerScript;
class IAppBase;
}
namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {
class CDirect3DDrawFrame;
class ITrans3DFactory;
}
namespace VaduZiriZOV4er::GameBase {
class CSquirrel;
}
namespace VaduZiriZOV4er::GameLibrary {
class CTalkManager;
}

namespace VaduZiriZOV4er::GameFrameWithScript {

class CGameFrameWithScript;

// The inner scene kinds, in the order of their names.
enum ExecuteSceneKind : int {
  kSceneNormal = 0,
  kSceneTalk = 1,
  kSceneTalkPlayView = 2,
  kSceneConfig = 3,
  kSceneCgView = 4,
  kScenePlayView = 5,
  kSceneSoundView = 6,
  kSceneSave = 7,
  kSceneLoad = 8,
  kSceneCgViewInner = 9,
  kSceneScriptTool = 10,
  kSceneClearJumpInit = 11,
  kSceneClearJumpTitle = 12,
  kSceneKindCount = 13,
};

// A named value of the frame functions' tables.
struct NamedId {
  std::int32_t id;
  const char* name;
};
// The names scripts give the inner kinds ("Normal" .. "Clear_JumpTitleScene") and the transitions ("Trans_None"
// .. "Trans_ZyamiZyami2" for 0-55, "Trans_Flush" for -1).
extern const NamedId kSceneKindNames[kSceneKindCount];
constexpr int kTransitionNameCount = 57;
extern const NamedId kTransitionNames[kTransitionNameCount];
// Byte-for-byte lookups: the transition's id, 0 (no transition) for an unknown name; the kind of a kind name, or
// -1 for any other text (which the scene functions take as a script file).
int FindTransition(const std::string& name);
int FindSceneKind(const std::string& name);

// The base of every scene of the frame: a task that reaches its frame through the mediator.
class IExecuteScene : public GameBase::ITask, public Base::Template::mediator<CGameFrameWithScript> {
 public:
  explicit IExecuteScene(CGameFrameWithScript* frame) : mediator<CGameFrameWithScript>(frame) {}
  void DrawCapture() override { Draw(); }
};

// Makes the inner kinds for the frame; negative kinds go to the host's factory when there is one.
class CGameFrameWithScript_InnerTaskFactory : public GameBase::ITaskFactory,
                                              public Base::Template::mediator<CGameFrameWithScript> {
 public:
  explicit CGameFrameWithScript_InnerTaskFactory(CGameFrameWithScript* frame)
      : mediator<CGameFrameWithScript>(frame) {}
  // The scenes it made are the scene control's; only the list goes.
  ~CGameFrameWithScript_InnerTaskFactory() override = default;
  GameBase::ITask* Create(int kind) override;
  void Destroy(GameBase::ITask* task) override;
  std::size_t GetCreatedCount() const { return m_Created.size(); }

 private:
  std::list<GameBase::ITask*> m_Created;
};

class CGameFrameWithScript : public GameBase::ITask {
 public:
  static constexpr int kPhaseWindowCount = 200;
  static constexpr int kSystemSoundCount = 3;
  // Entry of the game record's second int table that selects the phase window.
  static constexpr int kPhaseIndex = 6;
  static constexpr const char* kDefaultStartScript = "scene\\main.txt";
  static constexpr const char* kDefaultStartFunction = "main";

  // Reads the frame's keys of the game's settings file (AppFrame::GetSettingsFile: "cfg\init.ini" unless the program
  // was given another; a missing file is logged; the names keep their defaults), builds
  // the scene control with its factories and loads the settings record.
  CGameFrameWithScript();
  // Saves the settings record; the scenes go before the factories and the talk managers.
  ~CGameFrameWithScript() override;
  CGameFrameWithScript(const CGameFrameWithScript&) = delete;
  CGameFrameWithScript& operator=(const CGameFrameWithScript&) = delete;

  void Initialize() override {}
  // The scene control's Update; then the full-screen setting follows the window's state.
  void Update() override;
  void Draw() override { m_pSceneControl->Draw(); }
  void OnResetDevice() override { m_pSceneControl->OnResetDevice(); }
  // The whole frame suspended or resumed (the window minimised or restored), as scenes can tell.
  void Suspend() override;
  void Resume() override;
  // Inside the whole frame's Suspend or Resume; otherwise a scene is suspended because another takes its place,
  // and the pool's pictures, which that scene may share, stay loaded.
  bool IsWholeFrameSuspending() const { return m_bWholeSuspend; }
  void Finalize() override {}
  void DrawCapture() override { m_pSceneControl->DrawCapture(); }

  // What the host lends. Setting both mouse and virtual keys creates the talk managers.
  void SetApplication(Base::AppFrame::IAppBase* app) { m_pApp = app; }
  void SetDrawFrame(Base::Graphics::Graphics3D::CDirect3DDrawFrame* frame) { m_pDrawFrame = frame; }
  void SetKeyboard(Base::Input::IKeyboard* keyboard) { m_pKeyboard = keyboard; }
  void SetMouse(Base::Input::IMouse* mouse);
  void SetVirtualKey(Base::Input::CVirtualKey* keys);
  void SetOuterFactory(GameBase::ITaskFactory* factory) { m_pOuterFactory = factory; }
  // Which host scene ids the outer factory makes (unset: every id is tried); a jump or call to another is refused.
  void SetHostScenes(std::function<bool(int)> makes) { m_HostScenes = std::move(makes); }
  // Where the talk managers read their message layouts (null: the start-up object's); before the input is lent.
  void SetTalkSettings(const Base::AppFrame::CInitializerScript* settings) { m_pTalkSettings = settings; }
  void SetStartScript(const std::string& script, const std::string& function) {
    m_StartScript = script;
    m_StartFunction = function;
  }

  Base::AppFrame::IAppBase* GetApplication() const { return m_pApp; }
  Base::Graphics::Graphics3D::CDirect3DDrawFrame* GetDrawFrame() const { return m_pDrawFrame; }
  Base::Input::IKeyboard* GetKeyboard() const { return m_pKeyboard; }
  Base::Input::IMouse* GetMouse() const { return m_pMouse; }
  Base::Input::CVirtualKey* GetVirtualKey() const { return m_pVirtualKey; }
  GameBase::ITaskFactory* GetOuterFactory() const { return m_pOuterFactory; }
  GameBase::CSceneTaskControl* GetSceneControl() const { return m_pSceneControl.get(); }
  CGameFrameWithScript_InnerTaskFactory* GetInnerFactory() const { return m_pInnerFactory.get(); }
  GameLibrary::CConfigData& GetConfig() { return m_Config; }
  GameLibrary::CGameData& GetGameData() { return m_GameData; }
  GameBase::CTexturePool& GetTexturePool() { return m_TexturePool; }
  Base::Sound::CSoundEx& GetSystemSound(int n) { return m_SystemSounds[n]; }
  GameLibrary::CTalkManager* GetTalkManager(bool playView) const {
    return playView ? m_pPlayViewTalkManager.get() : m_pTalkManager.get();
  }
  Base::Graphics::Graphics2D::CDIB& GetSaveImage() { return m_SaveImage; }

  std::string GetStartScript() const { return m_StartScript; }
  std::string GetStartFunction() const { return m_StartFunction; }
  std::string GetCurrentScript() const { return m_CurrentScript; }
  std::string GetCurrentFunction() const { return m_CurrentFunction; }
  std::string GetEntryPointScript() const { return m_EntryPointScript; }
  std::string GetEntryPointFunction() const { return m_EntryPointFunction; }
  std::string GetTitleScript() const { return m_TitleScript; }
  std::string GetTitleFunction() const { return m_TitleFunction; }
  int GetSaveImageWidth() const { return m_SaveImageWidth; }
  int GetSaveImageHeight() const { return m_SaveImageHeight; }
  int GetPhaseWindowX() const { return m_PhaseWindowX; }
  int GetPhaseWindowY() const { return m_PhaseWindowY; }
  int GetPhaseWindowCount() const { return m_PhaseWindowCount; }
  const std::string& GetPhaseWindowFile(int i) const { return m_PhaseWindowFiles[i]; }

  void AddConfigNotify(GameLibrary::INotifyUpdateConfig* listener) { m_Config.AddNotify(listener); }
  void RemoveConfigNotify(GameLibrary::INotifyUpdateConfig* listener) { m_Config.RemoveNotify(listener); }
  // The window takes the full-screen setting (settings entry 0) when it differs; then the listeners are told.
  void ApplyConfig();

  // Scene commands; each applies at the scene control's next Update. trans is a transition id, frames its length.
  // A jump or call to a host scene the host does not make, and a return with no scene below the current one (none
  // in the history and no call queued), are refused with one logged line naming the scene: the call stack and
  // the running scene stay as they were. So is a jump or call whose scene the scene control cannot make when it
  // applies it (a kind no scene has, a host scene the host's factory does not make): the line names the command
  // and the id, and the call stack, the current script and function are put back as they were when it was posted.
  // A jump, call or fast call to a script file while a scene runs is refused the same way, at once, when the file
  // (or one it includes) cannot be read or does not compile: the load's own line or the compiler's, then one line
  // naming the command and the file; the running scene goes on. With no scene running the script scene is made
  // all the same (and shows black).
  // A script scene may call or fast-call another script scene: the caller keeps its state below it.
  void JumpScriptScene(const std::string& script, const std::string& function, int trans, int frames);
  void JumpKindScene(int kind, int trans, int frames);
  void JumpUserScene(int k, int trans, int frames);
  void CallScriptScene(const std::string& script, const std::string& function, int trans, int frames);
  void CallKindScene(int kind, int trans, int frames);
  void CallUserScene(int k, int trans, int frames);
  void CallTalkScene(const std::string& script, bool playView, int trans, int frames);
  void CallFastScriptScene(const std::string& script, const std::string& function, int trans, int frames);
  void CallFastKindScene(int kind, int trans, int frames);
  void CallFastUserScene(int k, int trans, int frames);
  void CallFastTalkScene(const std::string& script, bool playView, int trans, int frames);
  void ReturnScene(int trans, int frames);
  // Empties the call stack and the scene control's history.
  void ClearSceneStack();
  bool IsTransition() { return m_pSceneControl->IsTransition(); }
  // A 60-frame fade into the scene that clears the game and jumps to the title script.
  void JumpTitle() { JumpKindScene(kSceneClearJumpTitle, 1, 60); }

  void StopTalkSounds();
  void PlayTalkScript(bool playView, const std::string& script);
  // Each talk manager shows the phase window of the game record's phase entry (none outside 0-199).
  void UpdatePhaseWindow();
  // System sound n (0-2) at the effect volume of the settings, centred, once.
  void PlaySystemSound(int n);
  // The screen drawn for capture, scaled (point sampling) into the save image. Nothing without a device or
  // with a save image size of 0.
  void CaptureSaveImage();
  // Reads a saved game into a record of its own; only a good read replaces the game data and rebuilds the scene
  // stack from its call stack (the save or load screen that was open when it was saved left out). A bad one is
  // logged and gives false with the running game untouched.
  // beforeApply runs once the record has been read, before it is applied (the load screen's return).
  bool LoadGame(const std::string& path, const std::function<void()>& beforeApply = nullptr);
  // The main talk's state into the record, then the record written (with its date stamp).
  bool SaveGame(const std::string& path);
  // As SaveGame, but written under the set's temporary name for path; the file takes its place at the set's
  // Commit.
  bool SaveGame(const std::string& path, Base::File::CPendingFiles& pending);

  // Binds the 24 frame functions on the host's machine.
  static constexpr int kFunctionCount = 24;
  void RegisterFunctions(GameBase::CSquirrel* host);
  // What each frame function takes, gives and does, in binding order (the reference in docs/scene-scripts.md).
  static std::vector<ScriptFunctionDoc> DescribeFunctions();

 private:
  void _ReadSettings();
  void _CreateTalkManagers();
  // A capture first when the target is a menu kind and the running scene is not.
  void _CaptureBefore(int target);
  // script: the entry's script and function become current.
  void _Call(int target, bool fast, const GameLibrary::ScriptCallEntry& entry, bool script, int trans, int frames);
  // What a refused command runs: the logged line, then the call stack, the current script and function as they
  // are now. Taken before the command changes them.
  std::function<void()> _Refusal(const char* command, int target);
  void _CallScript(const std::string& script, const std::string& function, bool fast, int trans, int frames);
  void _CallTalk(const std::string& script, bool playView, bool fast, int trans, int frames);
  // False, with one logged line naming the command and the id, for a host scene (kind < 0) the host does not make.
  bool _HostMakes(const char* command, int kind) const;
  // False, with the reason and one line naming the command and the file, for a script file that cannot be read or
  // does not compile while a scene runs.
  bool _ScriptStarts(const char* command, const std::string& script) const;
  // A frame function made from an action on the frame.
  template <auto Action>
  int _Function(GameBase::CSquirrel* squirrel);
  using Binding = ScriptBinding<CGameFrameWithScript>;
  template <auto Action>
  static consteval Binding _Bind(const char* name, const char* argumentNames, const char* meaning);
  static const Binding (&_Bindings())[kFunctionCount];

  std::string m_StartScript = kDefaultStartScript;
  std::string m_StartFunction = kDefaultStartFunction;
  std::unique_ptr<CGameFrameWithScript_InnerTaskFactory> m_pInnerFactory;
  GameBase::ITaskFactory* m_pOuterFactory = nullptr;
  std::function<bool(int)> m_HostScenes;
  std::string m_CurrentScript;
  std::string m_CurrentFunction;
  std::string m_EntryPointScript;
  std::string m_EntryPointFunction;
  std::string m_TitleScript;
  std::string m_TitleFunction;
  std::int32_t m_SaveImageWidth = 0;
  std::int32_t m_SaveImageHeight = 0;
  std::int32_t m_PhaseWindowX = 0;
  std::int32_t m_PhaseWindowY = 0;
  std::string m_PhaseWindowFiles[kPhaseWindowCount];
  int m_PhaseWindowCount = 0;
  std::unique_ptr<Base::Graphics::Graphics3D::ITrans3DFactory> m_pTransFactory;
  GameLibrary::CConfigData m_Config;
  GameLibrary::CGameData m_GameData;
  Base::AppFrame::IAppBase* m_pApp = nullptr;
  const Base::AppFrame::CInitializerScript* m_pTalkSettings = nullptr;
  bool m_bWholeSuspend = false;
  Base::Graphics::Graphics3D::CDirect3DDrawFrame* m_pDrawFrame = nullptr;
  Base::Input::IKeyboard* m_pKeyboard = nullptr;
  Base::Input::IMouse* m_pMouse = nullptr;
  Base::Input::CVirtualKey* m_pVirtualKey = nullptr;
  GameBase::CTexturePool m_TexturePool;
  Base::Graphics::Graphics2D::CDIB m_SaveImage;
  Base::Sound::CSoundEx m_SystemSounds[kSystemSoundCount];
  std::unique_ptr<GameLibrary::CTalkManager> m_pTalkManager;
  std::unique_ptr<GameLibrary::CTalkManager> m_pPlayViewTalkManager;
  // Last: the scenes go first, while the talk managers, records and factories they use still exist.
  std::unique_ptr<GameBase::CSceneTaskControl> m_pSceneControl;
};

// Kinds 11 and 12: black for 70 frames, then the talks reset, the scene stack and the game record cleared, and a
// 20-frame fade into the entry-point script (11) or the title script (12).
class CExecuteClearAndJumpScene : public IExecuteScene {
 public:
  static constexpr int kBlackFrames = 70;
  static constexpr int kFadeFrames = 20;
  CExecuteClearAndJumpScene(CGameFrameWithScript* frame, bool title) : IExecuteScene(frame), m_Title(title) {}
  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}
  bool IsTitle() const { return m_Title; }

 private:
  bool m_Title;
  int m_Frames = 0;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
