// CMenuScreen: the behaviour every scripted menu screen shares, held by the screen as a member: its decorations,
// its buttons and their captions (menu_layout.h), the yes/no box (CGameScript_MessageBoxTask) and the 60-frame
// fade to black before the program exits.
//
// The menu buttons 0-7 have one meaning on every screen: 0-5 jump to the save, load, picture gallery, replay
// gallery, music room and settings screens (transition 1 over 20 frames), 6 goes back to the title and 7 quits,
// both asking in the box first when confirmations are on (settings integer 11). A box that cannot be opened (no
// "cfg\MessageBox.ini", or no box picture) would stand with nothing to answer, so title and quit then act at
// once, as with confirmations off.
//
// The screen's Update calls the steps in its own order: the box and the fade (UpdateBox), the decorations and
// captions, the cancel key (CancelKey), the buttons (UpdateButtons), the box's answers (AnswerBox) and the menu
// buttons' actions (MenuAction). While the fade runs, or the frame is in a transition, nothing takes input.
//
// Game thread only.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "base/math/counter.h"
#include "scriptframe/frame/game_frame_with_script.h"
#include "scriptframe/frame/menu_layout.h"
#include "scriptframe/frame/message_box_task.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CMenuScreen {
 public:
  static constexpr int kExitFadeFrames = 60;
  static constexpr int kSoundFadeMs = 1000;
  static constexpr int kJumpTransition = 1;
  static constexpr int kJumpFrames = 20;
  // The frame's system sounds.
  static constexpr int kPointerSound = 0;
  static constexpr int kDecideSound = 1;
  static constexpr int kCancelSound = 2;
  // The menu buttons.
  static constexpr int kMenuJumpCount = 6;  // 0-5
  static constexpr int kTitleButton = 6;
  static constexpr int kExitButton = 7;
  static constexpr int kMenuButtonCount = 8;
  // The scene kinds buttons 0-5 jump to, and their sections.
  static const int kMenuJumpKinds[kMenuJumpCount];
  static const char* const kMenuSections[kMenuButtonCount];

  // The pointer and keys of one frame.
  struct Input {
    bool click = false;   // logical key 0 went down
    bool press = false;   // logical key 0 held
    bool cancel = false;  // logical key 1 went down
    POINT pos{-1, -1};
  };

  CMenuScreen(CGameFrameWithScript* frame, int buttonCount, int captionCount);
  ~CMenuScreen();
  CMenuScreen(const CMenuScreen&) = delete;
  CMenuScreen& operator=(const CMenuScreen&) = delete;

  // The box (from boxFile) and the empty buttons.
  void Create(const std::string& boxFile = CGameScript_MessageBoxTask::kLayoutFile);
  // The box, decorations, buttons and captions deleted.
  void Release();

  Input ReadInput() const;
  // The frame is in a transition, the exit fade runs or the screen holds its input (SetHeld): nothing takes
  // input.
  bool IsBusy() const;
  // The screen's own work (a save or a load under way) holds the input of the box, the buttons and the cancel
  // key while on.
  void SetHeld(bool held) { m_Held = held; }
  // The box is open or sliding.
  bool IsBoxBusy() const { return m_pBox && (m_pBox->IsOpen() || m_pBox->IsFading()); }

  // The box gets the pointer (none while busy) and its Update; the exit fade steps and, at its end, the
  // application is asked (once) to exit.
  void UpdateBox(const Input& input);
  void UpdateObjectsAndCaptions();
  // The cancel key, unless busy or the box slides: an open box closes (buttons 6 and 7 up again), otherwise the
  // screen returns to its caller. The cancel sound either way; true when it acted.
  bool CancelKey(const Input& input);
  // Buttons in id order, each offered the pointer until one holds it; pointer sound and caption on entering,
  // decide sound on going down (none for the buttons silentFirst..silentLast). hovering: set when the pointer
  // lies on a button that is not a radio or menu button already down.
  void UpdateButtons(const Input& input, bool* hovering, int silentFirst = -1, int silentLast = -1);
  // Called on every way this screen leaves: the return of the cancel key, the jumps of buttons 0-5, the title
  // jump and the exit fade.
  void SetLeaveListener(std::function<void()> listener) { m_OnLeave = std::move(listener); }
  // The pointer entering the box's buttons, yes (quit: the exit fade; title: the title jump) and no.
  void AnswerBox();
  // The action of menu button id (0-7) when it went down this frame.
  void MenuAction(int id);
  // Title (kind 1) or quit (kind 0): asked in the box when confirmations are on and it opens, else at once.
  void Confirm(int kind);
  void StartExitFade();

  void DrawObjects();
  void DrawButtons();
  // Black over the whole screen at the fade's alpha while exiting.
  void DrawExitFade();

  // The device operations in the screens' order: box, decorations, buttons (then the screen's own parts, then
  // the captions).
  template <typename Fn>
  void ForBoxObjectsAndButtons(Fn fn) {
    if (m_pBox) fn(static_cast<GameBase::ITask&>(*m_pBox));
    for (auto& object : m_Objects) fn(static_cast<GameBase::ITask&>(*object));
    for (auto& button : m_Buttons) fn(static_cast<GameBase::ITask&>(*button));
  }

  CGameScript_ButtonSpriteTask& Button(int id) { return *m_Buttons[static_cast<std::size_t>(id)]; }
  int GetButtonCount() const { return static_cast<int>(m_Buttons.size()); }
  CMenuCaptions& Captions() { return m_Captions; }
  std::list<std::unique_ptr<CGameScript_DivideSpriteTask>>& Objects() { return m_Objects; }
  CGameScript_MessageBoxTask* GetMessageBox() { return m_pBox.get(); }
  bool IsExiting() const { return m_Exiting; }
  int GetExitFade() { return m_Fade.GetValue(); }
  CGameFrameWithScript* GetFrame() const { return m_pFrame; }

 private:
  void _CloseBox();
  void _Left() {
    if (m_OnLeave) m_OnLeave();
  }
  void _JumpTitle();

  CGameFrameWithScript* m_pFrame;
  std::unique_ptr<CGameScript_MessageBoxTask> m_pBox;
  std::list<std::unique_ptr<CGameScript_DivideSpriteTask>> m_Objects;
  std::vector<std::unique_ptr<CGameScript_ButtonSpriteTask>> m_Buttons;
  CMenuCaptions m_Captions;
  bool m_Exiting = false;
  bool m_ExitAsked = false;
  bool m_Held = false;
  Base::Math::CLinearCounter m_Fade;
  std::function<void()> m_OnLeave;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
