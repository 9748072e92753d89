// CTalkMessageManager: the message side of the talk. It owns the four message tasks (the text task with the name,
// the text and the message voice; the backlog; the message window with its buttons; the wait mark), reads their
// layout from the Msg keys of "cfg\init.ini" and the window's buttons from a button declaration file, and keeps
// them in step. Show and hide requests are queued as small request codes and carried out in Update, so that the
// text never starts before the window is open and the window never closes while text is still on it.
//
// Every pixel value of the settings and of the declaration file is given for a 1280-pixel-wide screen and is
// multiplied by screen width / 1280, truncated toward zero. With settings entry 52 set (the alternative layout)
// "MsgWinSquareMovement" is added to the Y of the window, the name, the text, the wait mark and the declared
// buttons. The talk manager owns one and drives it once per frame; everything runs on the game thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/templates/mediator.h"
#include "gamebase/task/task.h"
#include "talk/data/talk_data.h"
#include "talk/message/message_host.h"
#include "talk/message/msg_log_task.h"
#include "talk/message/msg_task.h"
#include "talk/message/msg_win_task.h"
#include "talk/message/text_setup.h"
#include "talk/message/wait_mark_task.h"

namespace VaduZiriZOV4er::Base::AppFrame {
class CInitializerScript;
}

namespace VaduZiriZOV4er::GameLibrary {

class CTalkManager;
class CConfigData;

// The kinds of the message window's buttons as the declaration file names them.
enum MsgButtonKind : int {
  kMsgButtonSave = 0,
  kMsgButtonLoad = 1,
  kMsgButtonQuickSave = 2,
  kMsgButtonQuickLoad = 3,
  kMsgButtonBackSelection = 4,
  kMsgButtonNextSelection = 5,
  kMsgButtonAuto = 6,
  kMsgButtonSkip = 7,
  kMsgButtonHideWin = 8,
  kMsgButtonConfig = 9,
  kMsgButtonTitle = 10,
  kMsgButtonExit = 11,
  kMsgButtonLogMode = 12,
  kMsgButtonVoice = 13,
  kMsgButtonSystem = 14,
  kMsgButtonKindCount = 15,
};

class CTalkMessageManager : public GameBase::ITask,
                            public Base::Template::mediator<CTalkManager>,
                            public ITalkMessageHost {
 public:
  static constexpr int kLayoutWidth = 1280;  // the screen width the layout numbers are given for
  static constexpr int kButtonIndexCount = 100;
  static constexpr int kLogCapacity = TalkMessageManagerData::kDefaultLogCapacity;
  static constexpr const char* kCellPictureFile = "obj\\d002_002.bmp";  // 8 x 1 cells, kept with the window

  // m_WindowRequest.
  enum WindowRequest : int {
    kWindowNone = 0,
    kWindowBeginShow = 1,  // open with the animation
    kWindowShow = 2,       // show at once
    kWindowBeginHide = 3,  // close with the animation once the text is gone
    kWindowHide = 4,       // hide at once once the text is gone
  };
  // m_TextRequest.
  enum TextRequest : int {
    kTextNone = 0,
    kTextBeginShow = 1,  // type the current text
    kTextShow = 2,       // show the current text at once
    kTextBeginHide = 3,  // clear the text with its out effect
    kTextHide = 4,       // clear the text at once
  };

  // Builds the four tasks and reads the layout. owner: the talk manager (may be null); config: the settings
  // record (borrowed, not null); playView: built for a play-view mode (the play-view plate keys and declaration
  // file); settings: where the Msg keys are read, null for the start-up object's settings.
  CTalkMessageManager(CTalkManager* owner, CConfigData* config, bool playView,
                      const Base::AppFrame::CInitializerScript* settings = nullptr);
  // Deletes the wait mark, the window, the backlog and the text task, in that order.
  ~CTalkMessageManager() override;
  CTalkMessageManager(const CTalkMessageManager&) = delete;
  CTalkMessageManager& operator=(const CTalkMessageManager&) = delete;

  // ---- ITalkMessageHost (what the four tasks ask) ----
  CConfigData* GetConfigData() override { return m_pConfig; }
  // The answer of the skip query; false without one.
  bool IsSkipping() override;
  // The owner tells how to learn whether the talk skips.
  void SetSkipQuery(std::function<bool()> query) { m_SkipQuery = std::move(query); }

  // ---- ITask: Initialize, OnResetDevice, Suspend, Resume and Finalize go to the window, the wait mark, the text
  // task and the backlog, in that order ----
  void Initialize() override;
  // Carries out the requests and updates the tasks (see the source for the six steps).
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void DrawCapture() override { Draw(); }

  // ---- the whole message side ----
  // Empties the backlog, the text and the record, hides the window at once, closes the backlog, stops the wait
  // mark and both voices; no request is left.
  void Reset();

  // ---- the window ----
  // Request 1 when the window is hidden or closing, unless a request 2 is pending.
  void BeginShowWindow();
  // Request 2 when the window is hidden or opening.
  void ShowWindow();
  // Text request 4 when the text is visible; window request 4 when the window is not hidden.
  void HideAll();
  // The window is not hidden, or a request 1, 2 or 3 is pending.
  bool IsWindowVisible();
  // The same test under the name the scenes use.
  bool IsWindowActive() { return IsWindowVisible(); }
  // The window is opening or closing, or a request 1 or 3 is pending.
  bool IsWindowMoving();
  // The window is opening, or a request 1 is pending.
  bool IsWindowOpening();
  std::string GetPhaseWindowName() const;

  // ---- the text ----
  // The text's character wait of the in effect (frames); remembered in the record.
  void SetTextSpeed(int frames);
  // The text's in motion kind and frames; remembered in the record.
  void SetTextInMotion(int kind, int frames);
  // The text's out character wait and out motion; remembered in the record.
  void SetTextOutSpeed(int frames);
  void SetTextOutMotion(int kind, int frames);
  // The text task takes the message; the record's current message becomes a copy; the voice is not done.
  void SetMessage(const MSG_INFO& message);
  // BeginShowWindow; then text request 2 unless the text is visible and no longer typing.
  void ShowMessage();
  // Text request 3 when no request 4 is pending and the text is visible and not clearing.
  void BeginHideMessage();
  // The text is visible, or a request 1, 2 or 3 is pending.
  bool IsMessageVisible();
  // The text is typing, or a request 1 is pending.
  bool IsMessageMovingIn();
  // The text is clearing, or a request 3 is pending.
  bool IsMessageMovingOut();

  // ---- the voices ----
  // Stops the message voice; the voice is done.
  void StopVoice();
  // Cuts the message voice by the voice-cut rules; the voice is done.
  void CutVoice();
  // The message voice plays, or it has not been started yet and the message has a playable voice.
  bool IsVoicePlaying();
  // The voice type of the file loaded in the message voice.
  int GetVoiceType();
  bool IsVoiceDone() const { return m_VoiceDone; }
  void SetVoiceDone(bool done) { m_VoiceDone = done; }

  // ---- the backlog ----
  // Empties the backlog task's list and stops the backlog voice.
  void ClearBacklog();
  // Puts a copy at the front of the backlog task's list and of the record's list.
  void PushLog(const MSG_INFO& message);

  // ---- saves ----
  TalkMessageManagerData GetData() const { return m_Data; }
  // Reset, then the window, the text effect values, the backlog capacity, the current message (shown without
  // speaking again when it was shown) and the backlog in its former order.
  void SetData(const TalkMessageManagerData& data);

  // ---- input ----
  // The window's input with the pointer (with no pointer while the backlog is open), then the backlog's. True
  // when the pointer is over the window's controls. The caller hands the backlog the state of the pointer
  // button first (GetLogTask().SetPointerButton).
  bool HandleInput(bool click, int x, int y);

  // ---- the tasks and the button table ----
  CTalkMsgTask& GetMsgTask() { return *m_pMsgTask; }
  CTalkMsgLogTask& GetLogTask() { return *m_pLogTask; }
  CTalkMsgWinTask& GetWinTask() { return *m_pWinTask; }
  CTalkMsgWaitMarkTask& GetWaitMarkTask() { return *m_pWaitMarkTask; }
  // The window button index of a kind; -1 for a kind without a button or outside the table.
  int GetButtonIndex(int kind) const;
  // The kind a declaration file names ("Save" 0 to "System" 14, compared exactly); -1 for any other name.
  static int GetButtonKind(const std::string& name);
  bool IsPlayView() const { return m_PlayView; }
  // The layout numbers as the construction computed them (screen pixels).
  float GetScale() const { return m_Scale; }
  int GetLayoutOffset() const { return m_LayoutOffset; }

  // Pending requests (the commands set them directly as well).
  int m_WindowRequest = kWindowNone;
  int m_TextRequest = kTextNone;
  // Button kind -> window button index 0-59; -1 when the declaration file gave no button of that kind.
  int m_ButtonIndex[kButtonIndexCount];

 private:
  const Base::AppFrame::CInitializerScript* _Settings() const;
  // A layout pixel value of the settings in screen pixels.
  int _Scaled(const std::string& key) const;
  int _Scaled(int value) const;
  // The layout number of a key, scaled, plus the layout offset.
  int _ScaledY(const std::string& key) const;
  // The text setup of the name, the text or the backlog.
  TalkTextSetup _ReadTextSetup(const char* colorKey, const char* shadowKey, const char* brightKey, int x, int y) const;
  void _SetupWaitMark();
  void _SetupWindow();
  void _SetupTexts();
  // Reads the button declaration file into the window and m_ButtonIndex.
  void _ReadButtonDeclaration(const std::string& file);
  // The "BackSelection" and "NextSelection" buttons disabled or enabled by the content pack rule.
  void _ApplySelectionButtonRule();

  CConfigData* m_pConfig;
  const Base::AppFrame::CInitializerScript* m_pSettings;
  bool m_PlayView;
  float m_Scale = 1.0f;
  int m_LayoutOffset = 0;
  std::function<bool()> m_SkipQuery;

  std::unique_ptr<CTalkMsgTask> m_pMsgTask;
  std::unique_ptr<CTalkMsgLogTask> m_pLogTask;
  std::unique_ptr<CTalkMsgWinTask> m_pWinTask;
  std::unique_ptr<CTalkMsgWaitMarkTask> m_pWaitMarkTask;

  bool m_VoiceDone = false;
  TalkMessageManagerData m_Data;
};

}  // namespace VaduZiriZOV4er::GameLibrary
