// CConfigScene: the settings screen (SCENE_CONFIG). Four pages (display, message, control, sound) shown one at a
// time and switched with a 20-step cross-fade by four tabs and two arrows; three action buttons (back, undo,
// defaults), the side menu bar and its yes/no window. Every change a page makes goes straight into the live
// settings record and is applied at once; the screen keeps a copy of the record taken when it started, which the
// undo button puts back. It never writes "cfg.sav" itself.
//
// The screen also listens to window-size changes: it releases everything before the device goes and builds itself
// again when the change has finished, on the page that was showing (global 7), with the visit's undo copy kept.
//
// Positions are those of a 1280-wide layout times s = window width / 1280 (truncated); pictures are drawn scaled
// by s. A picture that cannot be loaded draws nothing and is logged once per load. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "base/math/matrix.h"
#include "game/app/change_window.h"
#include "game/scene/game_task.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/button_manager.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/menu_bar.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/motion/motion_effects.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"
#include "talk/record/config_data.h"

#include <array>
#include <cstdint>
#include <memory>

namespace VaduZiriZOV4er::GameLibrary {
class CTalkCgImageManager;
}
class CConfigPage_Sound;
namespace VaduZiriZOV4er::Base::Input {
class CVirtualKey;
class IKeyBase;
}

// What the settings screen needs of the game beyond the widgets' host: the live settings record (its globals, the
// undo copy, the defaults, its listeners), the window-type request, the screen's full-screen state and the window
// type its client size shows, the decide key held, the keyboard's decide/cancel binding, a frame lock of the
// input, the menu music and the pictures of the story's main talk. CAppConfigHost answers from the application; tests give one of
// their own.
class IConfigHost {
 public:
  virtual VaduZiriZOV4er::GameLibrary::CConfigData& Record() = 0;
  // The window type the next frame changes the window to.
  virtual void RequestWindowType(int type) = 0;
  virtual bool IsFullScreen() = 0;
  // The window type whose size the window has now; settings entry 50 when the size is none of them.
  virtual int GetShownWindowType() = 0;
  // Logical key 0 (decide) is held.
  virtual bool IsDecideHeld() = 0;
  // Logical keys 0 and 1 lose their keyboard keys and get Space and Return (swapped: Return and Space).
  virtual void BindDecideKeys(bool swapped) = 0;
  // Mouse and keyboard report nothing for the frames.
  virtual void LockInputFrames(int frames) = 0;
  virtual bool IsMusicPlaying() = 0;
  // Any of slots 0 to slots - 1 of the talk-sound group plays in the story's main talk (replay: in the replay
  // talk), read under that talk's sound lock; false without that talk.
  virtual bool IsTalkSoundPlaying(bool replay, int group, int slots) {
    (void)replay, (void)group, (void)slots;
    return false;
  }
  // The menu music again from 0 s, looping.
  virtual void RestartMusic() = 0;
  // The pictures of the story's main talk; null when no talk exists.
  virtual VaduZiriZOV4er::GameLibrary::CTalkCgImageManager* TalkPictures() = 0;
  // The main talk shows its pictures as they stand now (a transition of kind 0 over no time).
  virtual void ShowTalkPictures() = 0;
  virtual ~IConfigHost() = default;
};

class CAppConfigHost : public IConfigHost {
 public:
  explicit CAppConfigHost(CApp* app = nullptr) : m_pApp(app) {}
  void SetApp(CApp* app) { m_pApp = app; }

  VaduZiriZOV4er::GameLibrary::CConfigData& Record() override;
  void RequestWindowType(int type) override;
  bool IsFullScreen() override;
  int GetShownWindowType() override;
  bool IsDecideHeld() override;
  void BindDecideKeys(bool swapped) override;
  void LockInputFrames(int frames) override;
  bool IsMusicPlaying() override;
  bool IsTalkSoundPlaying(bool replay, int group, int slots) override;
  void RestartMusic() override;
  VaduZiriZOV4er::GameLibrary::CTalkCgImageManager* TalkPictures() override;
  void ShowTalkPictures() override;

  // Logical keys 0 and 1 of a key set lose their keyboard keys and get Space and Return (swapped: Return and
  // Space); the other devices' bindings stay.
  static void RebindKeyboard(VaduZiriZOV4er::Base::Input::CVirtualKey* keys,
                             VaduZiriZOV4er::Base::Input::IKeyBase* keyboard, bool swapped);

 private:
  CApp* m_pApp;
  VaduZiriZOV4er::GameLibrary::CConfigData m_Idle;  // the record without an application
};
using CConfigSceneHost = CSceneHost<IConfigHost, CAppConfigHost>;

// The frame of a settings page: its state, its fade (0-100, the page's opacity in percent) and its services.
class CConfigPage_Base {
 public:
  enum State : int { kHidden = 0, kOpening = 1, kShown = 2, kClosing = 3 };
  // The layout place of every page's panel.
  static constexpr int kPanelX = 156, kPanelY = 126;

  CConfigPage_Base() = default;
  virtual ~CConfigPage_Base() = default;
  CConfigPage_Base(const CConfigPage_Base&) = delete;
  CConfigPage_Base& operator=(const CConfigPage_Base&) = delete;

  // The pointer in screen pixels; click: decide pushed this frame; press: decide held.
  virtual void SetPointer(int x, int y, bool click, bool press) = 0;
  // Loads the pictures, builds the controls, then Refresh.
  virtual void Load(CApp* app) = 0;
  virtual void Update() = 0;
  virtual void Draw() = 0;
  // The hover-help captions, drawn over the menu bar.
  virtual void DrawHelp() = 0;
  virtual void OnResetDevice() = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual void Finalize() = 0;
  virtual void Release() = 0;
  // Sets every control from the current settings.
  virtual void Refresh() = 0;

  // The fade step each page's Update runs first: in states 1 and 3 it ends the fade when the counter has ended
  // (1 becomes 2, 3 becomes 0), steps the counter and answers true (the page takes no input this frame).
  bool StepTransition();
  // The state and the fade from start to end over steps.
  void SetFade(int state, int start, int end, int steps);
  // The hosts (null: the application's); before Load.
  void SetHosts(IWidgetHost* widgets, IConfigHost* config) {
    m_Widgets.Set(widgets);
    m_Config.Set(config);
  }

  int m_State = kHidden;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_Fade;
  CApp* m_pApp = nullptr;

 protected:
  IWidgetHost* Widgets() { return m_Widgets.Get(m_pApp); }
  IConfigHost* Config() { return m_Config.Get(m_pApp); }
  float Scale() { return static_cast<float>(Widgets()->GetClientWidth()) / 1280.0f; }
  // White with alpha = opacity / 100 x 255.
  std::uint32_t PageColour();
  VaduZiriZOV4er::Base::Math::Matrix4x4 ScaleMatrix();
  // The picture at the layout place through the scaling matrix, in the page colour.
  void DrawPicture(VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& picture, int x, int y);

 private:
  CWidgetSceneHost m_Widgets;
  CConfigSceneHost m_Config;
};

class CConfigScene : public IGameTask, public VaduZiriZOV4er::GameLibrary::INotifyUpdateConfig, public IChangeWindow {
 public:
  enum Page : int { kDisplayPage = 0, kMessagePage, kControlPage, kSoundPage, kPageCount };
  enum Action : int { kBack = 0, kUndo, kDefaults, kActionCount };
  static constexpr int kArrowCount = 2;
  static constexpr int kFadeSteps = 20;
  static constexpr int kLockFrames = 30;
  // Global 7: the page to show again after a rebuild.
  static constexpr int kPageGlobal = 7;
  // Global 10: the window class chosen at the first start (0-5, the window types in their order).
  static constexpr int kFirstWindowGlobal = 10;
  // Settings entry 205 after the screen restarted the menu music when it rebuilt.
  static constexpr int kMusicRestarted = 3;

  explicit CConfigScene(CApp* app = nullptr);
  ~CConfigScene() override;
  CConfigScene(const CConfigScene&) = delete;
  CConfigScene& operator=(const CConfigScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize. With hosts of its own the screen
  // does not join the window-change listeners (a test calls the notifications itself).
  void SetHosts(IWidgetHost* widgets, IConfigHost* config);

  void Initialize() override;
  void Load();
  void SyncPages();
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void OnActionButton(int index);
  void NotifyUpdateConfig(VaduZiriZOV4er::GameLibrary::CConfigData*) override {}
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override {}
  void ChangeWindowFinished() override;

  // The window-change code of a window type and screen mode (0-17), -1 when either is not one the pages write;
  // a mode of 24 counts as 32.
  static int RestoreCodeOf(int type, int mode);

  // For checks.
  int GetPageIndex() const { return m_PageIndex; }
  int GetNextPageIndex() const { return m_NextPageIndex; }
  int GetRestoreWindowCode() const { return m_RestoreWindowCode; }
  CConfigPage_Base* GetPage(int i) { return m_Pages[static_cast<std::size_t>(i)].get(); }
  VaduZiriZOV4er::GameBase::CButton& GetActionButton(int i) { return m_ActionButtons[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetTab(int i) { return m_Tabs[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetArrow(int i) { return m_Arrows[i]; }
  CMenuBar& GetMenuBar() { return m_MenuBar; }
  const VaduZiriZOV4er::GameLibrary::CConfigData& GetSavedConfig() const { return m_SavedConfig; }
  bool IsLoaded() const { return m_pConfirmation != nullptr; }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  IConfigHost* _Config() { return m_Config.Get(GetMediator()); }
  float _Scale() { return static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f; }
  void _SetUpButton(CButton& button, int x, int y, float s, bool autoPushUp);
  // The current page fades out, page next fades in.
  void _SwitchTo(int next);
  void _StepMenuCallState();
  void _Undo();
  void _Defaults();
  void _DrawPicture(CTextureMulti& picture, float s, float y);
  void _Forward(void (VaduZiriZOV4er::GameBase::ITask::*op)(), void (CConfigPage_Base::*pageOp)());
  void _ReleaseAll();
  // The sound page while the screen is built, else null.
  CConfigPage_Sound* _SoundPage();
  void _ApplySampleVolumes();

  VaduZiriZOV4er::GameLibrary::CConfigData m_SavedConfig;
  int m_RestoreWindowCode = -1;
  std::unique_ptr<CConfirmationWindow> m_pConfirmation;
  CMenuBar m_MenuBar;
  CTextureMulti m_Background;    // "obj\j000_000.bmp"
  CTextureMulti m_Frame;         // "obj\j000_001.bmp"
  CTextureMulti m_LabelStrip;    // "obj\e000_002.bmp", 6 x 1
  VaduZiriZOV4er::GameBase::CDivideTexture m_Labels;
  CTextureMulti m_Filler;        // "obj\o000_000.bmp", with a 4:3 window type only
  CTextureMulti m_ActionSheet;   // "obj\j001_001.bmp", 3 x 5
  CTextureMulti m_ActionCaptionPicture;  // "obj\j001_003.bmp", three columns
  CTextureMulti m_TabSheet;      // "obj\j001_000.bmp", 4 x 5
  CTextureMulti m_ArrowSheet;    // "obj\j001_002.bmp", 2 x 5
  CButton m_ActionButtons[kActionCount];
  CButtonManager m_ActionManager;
  VaduZiriZOV4er::GameBase::CFadeMotionTexture m_ActionCaptions[kActionCount];
  CButton m_Tabs[kPageCount];
  CButtonManager m_TabManager;
  CButton m_Arrows[kArrowCount];
  CButtonManager m_ArrowManager;
  int m_PageIndex = 0;
  int m_NextPageIndex = -1;
  std::array<std::unique_ptr<CConfigPage_Base>, kPageCount> m_Pages;

  CWidgetSceneHost m_Widgets;
  CConfigSceneHost m_Config;
  CWindowChangeRegistration m_WindowChange;
  bool m_Notified = false;
};
