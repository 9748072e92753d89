// CStartUpScene: the start-up window chooser (SCENE_START_UP), the first scene of the first start and of every
// start while settings entry 16 is set. In the 800 x 600 window the shell starts it in, the player picks one of
// six window sizes (the sizes that do not fit the desktop are disabled; the size under the pointer is previewed
// against the desktop), and OK applies it: the shell resizes the window at its next frame, the chooser is
// reloaded in the new window keeping its state, and asks whether to keep the size. Yes goes on to the logo
// without a transition; no or cancel goes back to 800 x 600 in a window and to the choice. A check button
// decides whether the chooser comes at every start (written at once).
//
// The chooser is laid out unscaled in its 800 x 600 layout; the backdrop behind the question is scaled like the
// title (s = window width / 1280). A picture that cannot be loaded draws nothing (one log line per file); the
// buttons still work. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "game/app/change_window.h"
#include "game/scene/game_task.h"
#include "game/scene/menu_host.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/button_manager.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/widget_host.h"
#include "game/widget/window_size_preview.h"
#include "gamebase/button/button.h"
#include "graphics3d/texture/texture.h"

#include <memory>

class CStartUpScene : public IGameTask, public IChangeWindow {
 public:
  enum State : int { kChoosing = 0, kApplied = 1, kAccepted = 2, kLeaving = 3, kDone = 10 };
  static constexpr int kSizeCount = 6;
  // Size button i: its window type, 4:3 flag and size index within its aspect group.
  struct SizeEntry {
    int windowType, fourThree, sizeIndex;
  };
  static constexpr SizeEntry kSizes[kSizeCount] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {10, 1, 0}, {11, 1, 1}, {12, 1, 2}};
  // The layout (800 x 600, unscaled).
  static constexpr int kSizeX = 278, kSizeStepX = 107, kSizeY = 361, kSizeStepY = 48;
  static constexpr int kOkX = 369, kOkY = 461, kCheckX = 225, kCheckY = 544;
  static constexpr int kQuestionDim = 50;
  // The window the chooser falls back to: type 12, 4:3, size index 2.
  static constexpr int kSafeType = 12, kSafeFourThree = 1, kSafeSizeIndex = 2;

  explicit CStartUpScene(CApp* app = nullptr);
  ~CStartUpScene() override;
  CStartUpScene(const CStartUpScene&) = delete;
  CStartUpScene& operator=(const CStartUpScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize.
  void SetHosts(IWidgetHost* widgets, IMenuHost* menu);

  void Initialize() override;
  void Load();
  void RefreshButtons();
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;

  // For checks, the screen tour and the benchmark.
  int GetState() const { return m_State; }
  int GetSelection() const { return m_Selection; }
  VaduZiriZOV4er::GameBase::CButton& GetSizeButton(int i) { return m_SizeButtons[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetOkButton() { return m_OkButton; }
  VaduZiriZOV4er::GameBase::CButton& GetCheckButton() { return m_CheckButton; }
  CConfirmationWindow* GetConfirmation() { return m_pConfirmation.get(); }
  CStartUpWindowPreview& GetPreview() { return m_Preview; }
  int GetPulse() { return m_Pulse.GetValue(); }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  IMenuHost* _Menu() { return m_Menu.Get(GetMediator()); }
  void _RouteInput();
  void _StepChoosing();
  // Back to 800 x 600 in a window, choosing again.
  void _Decline();
  // Settings 51-53, the requested window type and a window (settings 0).
  void _ApplySize(const SizeEntry& size);
  void _DrawPulse();
  void _Forward(void (VaduZiriZOV4er::GameBase::ITask::*op)());

  CWidgetSceneHost m_Widgets;
  CMenuSceneHost m_Menu;

  std::unique_ptr<CConfirmationWindow> m_pConfirmation;
  CTextureMulti m_Chooser;     // "obj\a000_000.bmp"
  CTextureMulti m_SizeSheet;   // "obj\a001_000.bmp", 6 x 5
  CTextureMulti m_OkSheet;     // "obj\a001_001.bmp", 1 x 5
  CTextureMulti m_CheckSheet;  // "obj\a001_002.bmp", 1 x 5
  CButton m_SizeButtons[kSizeCount];
  CButton m_OkButton;
  CButton m_CheckButton;
  CButtonManager m_SizeManager;
  CButtonManager m_OkManager;
  CButtonManager m_CheckManager;
  CTextureMulti m_Backdrop;  // "obj\b000_000.bmp"
  CTextureMulti m_Panel;     // "obj\o000_000.bmp"
  int m_State = kChoosing;
  int m_Selection = -1;
  CStartUpWindowPreview m_Preview;
  VaduZiriZOV4er::Base::Math::CLinearCounter m_Pulse;  // the OK button's pulse, 100-200
  CWindowChangeRegistration m_WindowChange;
};
