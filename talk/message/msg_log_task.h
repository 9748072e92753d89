// CTalkMsgLogTask: the backlog. It keeps the last messages of the talk, newest first, and while open shows them as
// a scrollable page over the scene: four entries at a time (speaker name, text and a voice replay button each), a
// scroll bar with a draggable thumb, four arrow buttons (page back, step back, step forward, page forward) and a
// return button. The message manager owns it, pushes every shown message into it, updates and draws it and hands
// it the pointer; the talk manager opens, scrolls and closes it.
//
// The page is built from the list when it opens and destroyed when it closes. The position is how many entries
// the page is scrolled back from the newest; the scroll value eases to position x 166 pixels of the 1280-wide
// layout. Every layout number is a pixel of that layout multiplied by s = screen width / 1280. Everything runs on
// the game thread.
#pragma once

#include <array>
#include <list>
#include <memory>
#include <vector>

#include "base/math/counter.h"
#include "base/templates/mediator.h"
#include "gamebase/button/button.h"
#include "gamebase/text/string_texture.h"
#include "graphics3d/texture/texture.h"
#include "sound/soundex/sound_ex.h"
#include "talk/data/talk_data.h"
#include "talk/message/message_host.h"
#include "talk/message/msg_task_base.h"
#include "talk/message/text_setup.h"

namespace VaduZiriZOV4er::GameLibrary {

class CTalkMsgLogTask : public ITalkMsgTaskBase, public Base::Template::mediator<ITalkMessageHost> {
 public:
  using RectF = Base::Graphics::Graphics3D::RectF;

  static constexpr int kPageEntries = 4;
  static constexpr int kEntryPitch = 166;  // layout pixels from one entry to the next
  static constexpr int kScrollFrames = 15;
  static constexpr int kDefaultCapacity = TalkMessageManagerData::kDefaultLogCapacity;
  enum Arrow : int { kPageBack = 0, kStepBack = 1, kStepForward = 2, kPageForward = 3, kArrowCount = 4 };

  // One entry of the open page.
  struct PageEntry {
    MSG_INFO message;  // as it was when the page opened
    GameBase::CStringTexture name;
    GameBase::CStringTexture text;
    GameBase::CButton voice;
    float nameX = 0.0f;  // screen pixels at scroll value 0
    float nameY = 0.0f;
    float textX = 0.0f;
    float textY = 0.0f;
  };

  explicit CTalkMsgLogTask(ITalkMessageHost* host = nullptr);
  ~CTalkMsgLogTask() override;
  CTalkMsgLogTask(const CTalkMsgLogTask&) = delete;
  CTalkMsgLogTask& operator=(const CTalkMsgLogTask&) = delete;

  // The text setups of the entry names and the entry texts (the backlog colours).
  void SetupName(const TalkTextSetup& setup) { m_NameSetup = setup; }
  void SetupText(const TalkTextSetup& setup) { m_TextSetup = setup; }

  // ---- the list ----
  // Clamped to 0..TalkMessageManagerData::kMaxLogCapacity; the list is cut to it at the next push.
  void SetCapacity(int capacity);
  int GetCapacity() const { return m_Capacity; }
  // A copy at the front; the oldest messages beyond the capacity are dropped.
  void PushLog(const MSG_INFO& message);
  // Empties the list (a page that is open stays as it was built).
  void ClearLog() { m_Log.clear(); }
  const std::list<MSG_INFO>& GetLog() const { return m_Log; }

  // ---- the page ----
  // Builds the page from the list at position 0; an empty list closes instead.
  void Open();
  // Hides and deletes every page entry.
  void Close();
  bool IsOpen() const { return m_Open; }
  // When closed these open the backlog; when open they move one entry if they can.
  void ScrollOlder();
  void ScrollNewer();
  // n entries or as many fewer as possible (at least 1); false when none is possible or the backlog is closed.
  bool ScrollOlderBy(int n);
  bool ScrollNewerBy(int n);
  // Clamped to 0..count - 4.
  void ScrollTo(int position);
  bool CanScrollOlder();
  bool CanScrollNewer();
  int GetPosition() const { return m_Position; }
  int GetScrollValue() { return m_Scroll.GetValue(); }
  bool IsScrolling() { return !m_Scroll.IsEnd(); }

  // Replays the voice of page entry i on the backlog's own voice (cutting one that plays).
  void PlayLogVoice(int index);
  void StopVoice() { m_Voice.Stop(); }
  Base::Sound::CSoundEx& GetVoice() { return m_Voice; }

  // The pointer button of this frame, handed in by the owner before HandleInput.
  void SetPointerButton(bool wentDown, bool held) {
    m_PointerWentDown = wentDown;
    m_PointerHeld = held;
  }
  // Drives the page with the pointer; true when a voice button took the click. False while closed.
  bool HandleInput(bool click, int x, int y);

  // For the owner and checks: the page and the scroll bar.
  int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
  PageEntry* GetEntry(int index);
  GameBase::CButton& GetArrowButton(int arrow) { return m_Arrows[static_cast<std::size_t>(arrow)]; }
  GameBase::CButton& GetReturnButton() { return m_Return; }
  RectF GetTrackRect() const { return m_Track; }
  RectF GetThumbRect() const { return m_Thumb; }
  float GetThumbLength() const { return m_ThumbLength; }
  float GetThumbStep() const { return m_ThumbStep; }
  bool IsDragging() const { return m_Dragging; }
  // Whether the page's pictures (and the buttons made from them) are loaded: not before the page first opens, as
  // most talks never open it.
  bool ArePicturesLoaded() const { return m_PicturesLoaded; }

  // ITask.
  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}
  void DrawCapture() override { Draw(); }

 private:
  float _Scale() const;
  int _Setting(int n) const;
  // The scroll value eases from where it stands to position x 166 over 15 frames.
  void _Scroll();
  // Position, size and hit rectangle of a button placed at layout (x, y) with its cell size times s.
  void _Place(GameBase::CButton& button, float x, float y);
  // The same at screen pixels (x, y).
  void _PlaceAt(GameBase::CButton& button, int x, int y);
  bool _HasEntry(int index) const { return index >= 0 && index < GetEntryCount(); }
  void _UpdateThumb();
  // Loads the page's pictures and makes the arrow and return buttons from them (once after Initialize).
  void _LoadPictures();

  std::list<MSG_INFO> m_Log;  // newest first
  int m_Capacity = kDefaultCapacity;
  TalkTextSetup m_NameSetup;
  TalkTextSetup m_TextSetup;

  bool m_Open = false;
  bool m_PicturesLoaded = false;
  int m_Position = 0;
  Base::Math::CQuadraticCounter m_Scroll;
  std::vector<std::unique_ptr<PageEntry>> m_Entries;

  Base::Sound::CSoundEx m_Voice;
  Base::Sound::CSoundEx m_OverSound;
  Base::Sound::CSoundEx m_ClickSound;

  Base::Graphics::Graphics3D::CTextureMulti m_Backdrop;
  Base::Graphics::Graphics3D::CTextureMulti m_ButtonSheet;  // 6 x 5 cells
  Base::Graphics::Graphics3D::CTextureMulti m_Separator;
  Base::Graphics::Graphics3D::CTextureMulti m_TrackPicture;
  Base::Graphics::Graphics3D::CTextureMulti m_ThumbPicture;
  Base::Graphics::Graphics3D::CTextureMulti m_ArrowSheet;  // 4 x 5 cells

  std::array<GameBase::CButton, kArrowCount> m_Arrows;
  GameBase::CButton m_Return;

  RectF m_Track{};
  RectF m_Thumb{};
  float m_ThumbTravelTop = 0.0f;
  float m_ThumbTravelBottom = 0.0f;
  float m_ThumbLength = 0.0f;
  float m_ThumbStep = 0.0f;

  bool m_Dragging = false;
  float m_GrabOffset = 0.0f;
  int m_LastX = 0;
  int m_LastY = 0;
  bool m_PointerWentDown = false;
  bool m_PointerHeld = false;
};

}  // namespace VaduZiriZOV4er::GameLibrary
