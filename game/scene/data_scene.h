// CDataScene: the save screen (SCENE_DATA_SAVE) and the load screen (SCENE_DATA_LOAD). One page of nine slots
// in a 3 x 3 grid, ten page buttons (slot n = page x 10 + index + 1: 1-9, 11-19, ..., 91-99), each slot with
// its thumbnail, save date and time, story day, chapter label, number and a one-line comment the player edits
// in place with the application's shared text field. A save writes the running story into the slot; a load
// restores the slot and restarts the story from it through the restore jump scene.
//
// Files of slot n in the save folder: "save%03d.sav" (the record), "save%03d.bmp" (the thumbnail) and
// "save%03ds%02d.sav" (the 25 history records). A slot is saved whole or not at all: the 27 files are written
// under temporary names and put in place together, the record last; a failed write removes the temporaries,
// keeps the old slot and logs one line naming the file. Reading never writes: a record that does not read shows
// as an empty slot (its comment cannot be edited) and its file changes only by a save the player chose.
//
// Positions are those of a 1280 x 720 layout times s = window width / 1280. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "base/math/matrix.h"
#include "game/app/change_window.h"
#include "game/scene/game_task.h"
#include "game/scene/menu_host.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/button_manager.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/menu_bar.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/text/edit_text_texture.h"
#include "gamebase/text/string_texture.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"
#include "talk/data/game_data.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// What the save/load screen needs of the game beyond the widgets' and menus' hosts: the story scene (whether
// one runs, its talk state stored into the current record, its thumbnail), the records (0 the current one, 1 + k
// history record k), the shared text field and a keyboard lock. CAppDataHost answers from the application.
class IDataHost {
 public:
  virtual bool HasStory() = 0;
  virtual void StoreTalkState() = 0;
  // Writes the story's thumbnail to path; whether it was written.
  virtual bool SaveThumbnail(const std::string& path) = 0;
  virtual VaduZiriZOV4er::GameLibrary::CGameData& GetRecord(int index) = 0;
  virtual VaduZiriZOV4er::GameBase::CEditTextTexture& GetEditText() = 0;
  // The keyboard reports nothing for ms milliseconds (0 ends the lock); the mouse stays.
  virtual void LockKeyboard(int ms) = 0;
  virtual ~IDataHost() = default;
};

class CAppDataHost : public IDataHost {
 public:
  explicit CAppDataHost(CApp* app = nullptr) : m_pApp(app) {}
  void SetApp(CApp* app) { m_pApp = app; }
  bool HasStory() override;
  void StoreTalkState() override;
  bool SaveThumbnail(const std::string& path) override;
  VaduZiriZOV4er::GameLibrary::CGameData& GetRecord(int index) override;
  VaduZiriZOV4er::GameBase::CEditTextTexture& GetEditText() override;
  void LockKeyboard(int ms) override;

 private:
  CApp* m_pApp;
  VaduZiriZOV4er::GameLibrary::CGameData m_Spare;     // the records without an application
  std::unique_ptr<VaduZiriZOV4er::GameBase::CEditTextTexture> m_pSpareText;
};
using CDataSceneHost = CSceneHost<IDataHost, CAppDataHost>;

class CDataScene : public IGameTask, public IChangeWindow {
 public:
  static constexpr int kSlots = 9;
  static constexpr int kPages = 10;
  static constexpr int kHistory = 25;
  // The comment's longest stored form in bytes, and the cut of a longer one before "…".
  static constexpr int kCommentBytes = 30;
  static constexpr int kCommentCut = 28;
  // Story positions from this one on show dashes instead of the day.
  static constexpr int kDaylessStep = 27000;
  static constexpr std::uint32_t kDimColour = 0x96FFFFFFu;
  static constexpr int kDimAlpha = 80;
  static constexpr int kSlideOutFrames = 20, kSlideInFrames = 30;
  // Window kinds of the questions.
  enum Question : int { kSaveEmpty = 1, kLoadQuestion = 2, kOverwrite = 3 };
  // The layout.
  static constexpr int kPageX = 290, kPageStep = 48, kPageY = 32;
  static constexpr int kSlotX = 42, kSlotY = 112, kColumnStep = 366, kRowStep = 201;
  static constexpr int kCommentButtonX = 330, kCommentButtonY = 226;
  static constexpr int kCommentX = 47, kCommentY = 256;
  static constexpr int kThumbX = 53, kThumbY = 150;
  static constexpr int kNumberX = 67, kNumberY = 123;
  static constexpr int kDayX = 164, kDayY = 123;
  static constexpr int kChapterX = 218, kChapterY = 124;
  static constexpr int kMarkX = 312, kMarkY = 126;
  static constexpr int kDateY = 170, kTimeY = 189, kDigitStep = 10;
  static constexpr int kYearX = 246, kMonthX = 302, kDayOfMonthX = 338, kHourX = 312, kMinuteX = 348;

  explicit CDataScene(bool loadMode, CApp* app = nullptr);
  ~CDataScene() override;
  CDataScene(const CDataScene&) = delete;
  CDataScene& operator=(const CDataScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize.
  void SetHosts(IWidgetHost* widgets, IMenuHost* menu, IDataHost* data);

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;

  void SetPage(int page);
  void ReadSlotEntry(int page, int index);
  void UpdateSlotStates();
  // Saves the running story into slot index of page; false (nothing written, one line logged) without a story
  // or when any of the slot's files could not be written.
  bool SaveSlot(int index, int page);
  void LoadSlot(int index);
  void SaveComment(int page, int index);

  // The slot's number and files.
  static int SlotNumber(int page, int index) { return page * 10 + index + 1; }
  static std::string RecordFile(int n);
  static std::string ThumbnailFile(int n);
  static std::string HistoryFile(int n, int k);
  // A comment as stored: longer than 30 bytes, its first 28 bytes (27 when byte 28 would split a double-byte
  // character) and "…".
  static std::string CutComment(const std::string& text);

  // For checks.
  bool IsLoadMode() const { return m_LoadMode; }
  int GetPage() const { return m_Page; }
  int GetPendingSlot() const { return m_PendingSlot; }
  int GetHoveredComment() const { return m_HoveredComment; }
  int GetScrollDirection() const { return m_ScrollDirection; }
  int GetScrollOffset() { return m_Scroll.GetValue(); }
  VaduZiriZOV4er::GameLibrary::CGameData& GetSlotRecord(int i) { return *m_SlotRecords[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetPageButton(int i) { return m_PageButtons[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetSlotButton(int i) { return m_SlotButtons[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetCommentButton(int i) { return m_CommentButtons[i]; }
  CButtonManager& GetSlotManager() { return m_SlotManager; }
  CConfirmationWindow* GetConfirmation() { return m_pConfirmation.get(); }
  CMenuBar& GetMenuBar() { return m_MenuBar; }
  bool HasThumbnail(int i) { return m_Thumbnails[i].IsCreated(); }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;
  using CDivideTexture = VaduZiriZOV4er::GameBase::CDivideTexture;
  using Matrix4x4 = VaduZiriZOV4er::Base::Math::Matrix4x4;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  IMenuHost* _Menu() { return m_Menu.Get(GetMediator()); }
  IDataHost* _Data() { return m_Data.Get(GetMediator()); }
  float _Scale();
  void _Load();
  void _Release();
  void _StartEditing(int i);
  void _FinishEditing(int i);
  void _StepScroll();
  void _Leave();
  int _Global0();
  void _DrawSlot(int i, float s, const Matrix4x4& shift);
  void _DrawPicture(CTextureMulti& picture, float s, float x, float y, std::uint32_t colour, const Matrix4x4& m);
  void _DrawCell(CDivideTexture& cells, int col, float s, float x, float y, std::uint32_t colour,
                 const Matrix4x4& m);
  void _DrawDigits(int value, int digits, bool leading, float s, float x, float y, std::uint32_t colour,
                   const Matrix4x4& m);
  void _DrawDashes(int count, float s, float x, float y, std::uint32_t colour, const Matrix4x4& m);
  void _Forward(void (VaduZiriZOV4er::GameBase::ITask::*op)());

  CWidgetSceneHost m_Widgets;
  CMenuSceneHost m_Menu;
  CDataSceneHost m_Data;
  CWindowChangeRegistration m_WindowChange;

  std::unique_ptr<CConfirmationWindow> m_pConfirmation;
  CMenuBar m_MenuBar;
  CTextureMulti m_Background;  // "obj\e000_000.bmp"
  CTextureMulti m_Overlay;     // "obj\e000_001.bmp"
  CTextureMulti m_Header;      // "obj\e000_003.bmp"
  CTextureMulti m_TitleStrip;  // "obj\e000_002.bmp", 6 x 1: save, load
  CDivideTexture m_TitleCells;
  CTextureMulti m_Panel;       // "obj\o000_000.bmp", 4:3 windows only
  std::array<std::unique_ptr<VaduZiriZOV4er::GameLibrary::CGameData>, kSlots> m_SlotRecords;
  std::unique_ptr<VaduZiriZOV4er::GameLibrary::CGameData> m_pHistoryRecord;  // staging of a load
  CTextureMulti m_Thumbnails[kSlots];
  CTextureMulti m_ChapterStrip;  // "obj\e002_003.bmp", 10 x 1
  CDivideTexture m_ChapterCells;
  CTextureMulti m_Mark;          // "obj\e002_005.bmp"
  CTextureMulti m_PageSheet;     // "obj\e000_004.bmp", 10 x 5
  CButton m_PageButtons[kPages];
  CButtonManager m_PageManager;
  CTextureMulti m_SlotSheet;     // "obj\e002_000.bmp", 1 x 5
  CButton m_SlotButtons[kSlots];
  CButtonManager m_SlotManager;
  CTextureMulti m_DigitStrip;    // "obj\e002_001.bmp", 10 x 1
  CDivideTexture m_Digits;
  CTextureMulti m_Dash;          // "obj\e002_002.bmp"
  CTextureMulti m_CommentSheet;  // "obj\e002_004.bmp", 1 x 5
  CButton m_CommentButtons[kSlots];
  CButtonManager m_CommentManager;
  // The stored comments as drawn, one text a slot, laid out again only when a comment changes.
  VaduZiriZOV4er::GameBase::CStringTexture m_CommentTexts[kSlots];
  std::string m_CommentShown[kSlots];
  bool m_LoadMode;
  int m_Page = 0;
  int m_PendingSlot = 0;
  int m_HoveredComment = -1;
  bool m_CommentHovered = false;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_Scroll;
  int m_ScrollDirection = -1;
  int m_ScrollPhase = 0;
  int m_TargetPage = 0;
};
