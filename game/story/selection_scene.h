// CGameSelectionScene: the inner story scene of kind 3, a choice of one to three options. The step table writes
// the option count into B[IB_CHOICE] and the option ids into B[IB_CHOICE_OPTION1]-B[IB_CHOICE_OPTION3]; the
// scene shows them over the talk picture the last file left on screen (its message cleared, the window kept with
// its buttons), under a dark overlay, in a small window with the day number: one lit bulletin-board button per
// option, labelled "obj\l001_%03d.bmp" by option id. While the player decides the message window's buttons work
// as in the talk. A pick pushes the decision-point history, writes the index into B[IB_CHOICE], applies the
// pick's fixed side effects (ApplyChoiceResult, which also drops a route-guide target the pick turned away
// from), fades the window out over 10 frames and then runs the step table once.
//
// A count outside 1-3 (a foreign save, the debug tool) is logged and taken as the nearest of 1-3; a label that
// cannot be loaded leaves its option without a label (and without a hit rectangle), logged once per file.
//
// The scene drives the story's talk manager: the main one, or the replay one in replay mode, where the day shows
// 99 and the exit button ends the replay. Game thread only. The window-change manager's lock is taken alone
// (Add, Remove).
#pragma once

#include "base/math/counter.h"
#include "game/story/change_window_records.h"
#include "game/story/story_menu_scene.h"
#include "game/widget/button_manager.h"
#include "gamebase/button/button.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <array>
#include <memory>
#include <string>

class CGameSelectionScene : public CStoryMenuScene {
 public:
  enum State : int { kLoaded = 0, kAppearing = 1, kWaiting = 2, kLeaving = 3, kFinished = 4 };
  static constexpr int kMaxOptions = 3;
  // Route-guide marks besides an option index.
  static constexpr int kNoMark = -1, kMarkEvery = 4;
  // The layout (1280-wide units).
  static constexpr int kFrameX = 361, kFrameY = 185;
  static constexpr int kCaptionX = 437, kCaptionY = 206;
  static constexpr int kTensX = 384, kUnitsX = 401, kDigitY = 211;
  static constexpr int kOptionX = 374, kOptionY = 276, kOptionStep = 53;
  static constexpr int kAppearFrames = 10;
  static constexpr int kOverlayAlpha = 220;
  static constexpr int kPickLockFrames = 30;
  static constexpr int kReplayDay = 99;

  // playView: replay mode. Nothing is loaded until Initialize.
  CGameSelectionScene(CGameMainScene* story, bool playView);
  ~CGameSelectionScene() override;
  CGameSelectionScene(const CGameSelectionScene&) = delete;
  CGameSelectionScene& operator=(const CGameSelectionScene&) = delete;

  // -- ITask
  // Registers for window changes, loads the choice and clears the talk's current message.
  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}
  void DrawCapture() override;

  void LoadChoice();
  void CreateOptions();
  // The light's sweep length of option i's button from its label's file name ("obj\l001_NNN.bmp", NNN 000-049);
  // any other name leaves the button's own.
  void SetLabelLightLength(int i, const std::string& label);
  // After a called menu returned: its buttons released.
  void CheckMenuReturn();
  // The window, caption, digits, option buttons and route-guide mark (nothing while the window is hidden).
  void DrawChoice();

  // -- IChangeWindow: the story's records and talk state carried across a window-size change (see
  // change_window_records.h); the confirmation window, the option buttons and every picture go before the
  // change, the choice is loaded again after it (the message window shown at once) and the story restarts the
  // choice on the new talk manager.
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;

  int GetState() const { return m_State; }
  int GetOptionCount() const { return m_OptionCount; }
  int GetDayNumber() const { return m_DayNumber; }
  int GetRouteGuideMark() const { return m_RouteGuideMark; }
  int GetOptionId(int i) const { return m_OptionIds[static_cast<std::size_t>(i)]; }
  VaduZiriZOV4er::GameBase::CButton_LED& GetOptionButton(int i) { return m_pOptionButtons[static_cast<std::size_t>(i)]; }
  bool HasLabel(int i);
  int GetAppearValue() { return m_AppearCounter.GetValue(); }

  // For checks: every system sound the scene plays (0 decide, 1 cancel, 2 cursor).
  static void SetSoundObserver(SoundObserver observer);

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;

  bool _RouteGuideAvailable();
  void _RequestWindow();
  // Steps of the frame; each returns true when the frame's update ends there.
  bool _Answer();
  bool _UpdateOptions(bool took);
  void _CancelShortcut(bool took);
  void _ButtonTable();
  void _Pick(int i);

  CTextureMulti m_FrameTexture;
  CTextureMulti m_CaptionTexture;
  int m_DayNumber = 0;
  CTextureMulti m_DigitTexture;
  VaduZiriZOV4er::GameBase::CDivideTexture m_Digits;
  int m_OptionCount = 0;
  CTextureMulti m_LightTexture;
  CTextureMulti m_LightOverlayTexture;
  std::unique_ptr<CTextureMulti[]> m_pLabelTextures;
  std::unique_ptr<VaduZiriZOV4er::GameBase::CButton_LED[]> m_pOptionButtons;
  CButtonManager m_OptionButtons;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_AppearCounter;
  int m_State = kLoaded;
  std::array<int, kMaxOptions> m_OptionIds{};
  CTextureMulti m_MarkTexture;
  int m_RouteGuideMark = kNoMark;
  bool m_Registered = false;
  CChangeWindowRecords m_ChangeWindowRecords;
};
