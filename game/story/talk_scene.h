// CGameTalkScene: the inner story scene of kinds 1 and 2 while a scenario file plays. It hands the player's
// input to its talk manager (the application's main one; the replay one in replay mode), updates and draws it,
// and once the script has ended runs the story's step table once. Around the talk it offers the in-game menu
// through the message window's buttons (save, load, back to the previous choice, skip ahead to the next
// choice, skip, auto, window hide, configuration, title, exit, backlog, voice replay, button plate), asks with
// a confirmation window before leaving, shows the day caption when a day begins, and the progress and the
// result of a skip-ahead run (the story played unseen on the story scene's m_SkipAheadTalk up to the next
// choice; a run that meets the game end first brings back its start's state and shows "obj\notfind.bmp",
// whose cells then fall away).
//
// In replay mode the save, load and choice buttons are disabled, the cancel key calls no menu, and exit ends
// the replay one frame later without asking.
//
// A window message hook pauses the talk's sounds while the window is minimised or inactive and resumes them
// when it is active again and not minimised.
//
// Game thread only. Lock order: the window's hook list lock (held while WinMsgProc runs), then the talk sound
// manager's lock (PauseAll, ResumeAll); the window-change manager's lock is taken alone (Add, Remove).
#pragma once

#include "base/math/counter.h"
#include "base/window/win_msg_hook.h"
#include "game/story/change_window_records.h"
#include "game/story/story_menu_scene.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"
#include "talk/data/game_data.h"
#include "talk/image/grid_reveal_sequencer.h"

class CGameTalkScene : public CStoryMenuScene, public VaduZiriZOV4er::Base::AppFrame::IWinMsgHook {
 public:
  // The confirmation kinds the scene opens.
  enum Confirm : int { kConfirmExit = 4, kConfirmTitle = 5, kConfirmBackSelection = 6, kConfirmSkipAhead = 7 };
  // The caption's states.
  enum CaptionState : int { kCaptionIdle = -1, kCaptionStart = 0, kCaptionIn = 1, kCaptionHold = 2, kCaptionOut = 3 };
  // The not-found reveal's states.
  enum RevealState : int { kRevealStart = 0, kRevealWaiting = 1, kRevealFalling = 2 };
  // The layout of the caption, the run indicator and the not-found picture (1280-wide units).
  static constexpr int kCaptionHiddenX = -300;
  static constexpr int kCaptionFrames = 60;
  static constexpr int kCaptionHoldFrames = 180;
  static constexpr int kTensX = 40, kUnitsX = 73, kDigitY = 12;
  static constexpr int kIndicatorX = 993, kIndicatorY = 668;
  static constexpr int kIndicatorFrames = 10;
  static constexpr std::uint32_t kRunShade = 0xB4000000u;
  static constexpr int kNotFoundColumns = 64, kNotFoundRows = 3, kNotFoundY = 336;
  static constexpr int kRevealWaitFrames = 180;
  static constexpr int kRevealFallFrames = 30, kRevealFallDistance = 500, kRevealThreshold = 5;

  // playView: replay mode (the replay talk manager). Nothing is loaded until Load.
  CGameTalkScene(CGameMainScene* story, bool playView);
  ~CGameTalkScene() override;
  CGameTalkScene(const CGameTalkScene&) = delete;
  CGameTalkScene& operator=(const CGameTalkScene&) = delete;

  // -- ITask
  void Initialize() override { Load(); }
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}
  void DrawCapture() override;

  void Load();
  // The current record (with the main talk state) and the 25 history records written as the return state;
  // the run's talk manager made from the main one's state and the run marked under way. When a file cannot be
  // written the run does not start: one log line, the current record as it was, button 5 released.
  void StartSkipAhead();

  // Pauses the talk sounds on a minimise or a deactivation and resumes them on an activation of a window that
  // is not minimised; always 0.
  LRESULT WinMsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // -- IChangeWindow: the story's records and talk state carried across a window-size change (see
  // change_window_records.h); the confirmation window goes before the change, the scene's pictures are loaded
  // again after it and the story restarts the talk on the new talk manager.
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;

  bool AreSoundsPaused() const { return m_SoundsPaused; }
  int GetCaptionState() const { return m_CaptionState; }
  int GetCaptionX() { return m_CaptionCounter.GetValue(); }
  int GetRevealState() const { return m_RevealState; }
  VaduZiriZOV4er::GameLibrary::CGridRevealSequencer& GetReveal() { return m_Reveal; }

  // For checks: every system sound the scene plays, as CApp plays them (0 decide, 1 cancel, 2 cursor).
  static void SetSoundObserver(SoundObserver observer);

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CDivideTexture = VaduZiriZOV4er::GameBase::CDivideTexture;

  // The talk's voices and the message's voice.
  void _StopVoices() override;
  // Steps of the frame; each returns true when the frame's update ends there.
  bool _DriveSkipAhead();
  bool _UpdateReveal();
  bool _Answer();
  void _FollowSkipAheadButtons();
  bool _ButtonTable();
  void _OtherButtons();
  bool _ScriptEnd(bool yesHeld);
  void _UpdateCaption();
  void _LoadOverlay();

  bool m_SoundsPaused = false;
  bool m_Minimized = false;
  bool m_StepDone = false;
  bool m_Hooked = false;
  VaduZiriZOV4er::Base::Math::CLinearCounter m_RevealWait;
  CTextureMulti m_CaptionTexture;
  CTextureMulti m_DigitTexture;
  CDivideTexture m_Digits;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_CaptionCounter;
  int m_CaptionState = kCaptionIdle;
  int m_DayNumber = 0;
  bool m_ReplayExitPending = false;
  bool m_Leaving = false;
  CTextureMulti m_OverlayTexture;
  CDivideTexture m_OverlayCells;
  VaduZiriZOV4er::GameLibrary::CGridRevealSequencer m_Reveal;
  int m_RevealState = kRevealStart;
  CChangeWindowRecords m_ChangeWindowRecords;
};
