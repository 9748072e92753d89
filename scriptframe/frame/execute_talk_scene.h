// CExecuteTalkScene: inner kinds 1 (a talk on the frame's main talk manager) and 2 (on the play-view talk
// manager) of the scripted frame, made after the frame has started the talk's script. Each frame it hands the
// talk the decide and cancel keys and the pointer (talk/manager/talk_input.h), turns the message window's buttons
// into actions (the save, load and configuration screens, skip, auto, backlog, voice replay, back to the title,
// quit) and returns to the calling scene once, when the script has ended.
//
// Back to the title and quit ask first in the yes/no box (CGameScript_MessageBoxTask) when confirmations are on
// (settings integer 11); with them off, or when the box cannot be opened (no layout file or box picture), they act
// at once. While the box is open or sliding, clicks never reach the talk. Quit fades the screen to black over 60
// frames, fading the talk sounds out, then asks the application to exit.
//
// A device reset, Suspend and Resume reach both talk managers (the play-view one is the one drawn in kind 2).
// Game thread only.
#pragma once

#include <memory>

#include "base/math/counter.h"
#include "scriptframe/frame/game_frame_with_script.h"
#include "scriptframe/frame/message_box_task.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CExecuteTalkScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr int kQuitFadeFrames = 60;
  static constexpr int kSoundFadeMs = 1000;
  static constexpr int kScreenTransition = 1;
  static constexpr int kScreenFrames = 20;
  // The frame's system sounds.
  static constexpr int kPointerSound = 0;
  static constexpr int kDecideSound = 1;
  static constexpr int kCancelSound = 2;
  // Window buttons of this scene beyond the talk manager's kinds: the two button groups.
  static constexpr int kButtonGroup1 = 15;
  static constexpr int kButtonGroup0 = 16;
  static constexpr int kButtonIdCount = 17;

  CExecuteTalkScene(CGameFrameWithScript* frame, bool playView) : IExecuteScene(frame), m_PlayView(playView) {}
  ~CExecuteTalkScene() override;

  void Initialize() override;
  void Update() override;
  // Black, the talk, the box, and the quit fade over everything.
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  // Black and the talk only.
  void DrawCapture() override;
  void NotifyUpdateConfig(GameLibrary::CConfigData*) override {}

  // The 70-frame clear and a fade into the title script; buttons 10 and 11 switched off.
  void GoToTitle();
  // The 60-frame fade to black (the talks' sounds fading out), then the application's exit.
  void Quit();

  bool IsPlayView() const { return m_PlayView; }
  bool IsExiting() const { return m_Exiting; }
  bool HasReturned() const { return m_Returned; }
  int GetFade() { return m_Fade.GetValue(); }
  CGameScript_MessageBoxTask* GetMessageBox() { return m_pBox.get(); }

 private:
  GameLibrary::CTalkManager* _Talk() const;
  bool _BoxBusy() const { return m_pBox && (m_pBox->IsOpen() || m_pBox->IsFading()); }
  void _CutVoice();
  void _SwitchOffTitleAndQuit();
  // Button 10 (title) or 11 (quit): the box first when confirmations are on and it opens, else at once.
  void _Confirm(int kind);
  void _ReactToButtons();
  // Both talk managers (the main one first).
  template <typename Fn>
  void _ForBothTalks(Fn fn);

  bool m_PlayView;
  bool m_Returned = false;
  std::unique_ptr<CGameScript_MessageBoxTask> m_pBox;
  bool m_Exiting = false;
  bool m_ExitAsked = false;
  Base::Math::CLinearCounter m_Fade;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
