/*
 * Runs the screen that saves to or loads from numbered slots, nine to a page on ten pages, with a
 * thumbnail and an editable comment for each. The records of the shown page are read from disk by
 * SetPage, and after a save or a comment edit the page is read again, so the screen shows what the
 * files hold. Update takes input in a fixed order: the question window, the menu bar, a running
 * slide, the comment buttons, then the page and slot buttons. A window change releases pictures
 * and buttons and builds them again; the question window's pointer is null in between, which
 * Update and Draw test first.
 */
#include "game/scene/data_scene.h"

#include "base/debug/debug_print.h"
#include "base/file/pending_files.h"
#include "base/util/utility.h"
#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "game/widget/widget_picture.h"
#include "talk/record/setting_index.h"
#include "platform/win32/path.h"

#include <algorithm>

namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::DebugPrintAlways;
using VaduZiriZOV4er::Base::File::CPendingFiles;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::CEditTextTexture;
using VaduZiriZOV4er::GameBase::ITask;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;
using VaduZiriZOV4er::GameLibrary::CGameData;

using namespace WidgetLook;

namespace {
constexpr const char* kDataSceneOwner = "CDataScene";
constexpr int kFade = 1;
constexpr int kLoadFrames = 60;
constexpr int kKeyboardLockMs = 1000;
// Holds the number of the last successful save minus one, so it counts from 0 while the file names
// use the number itself.
constexpr int kGlobalLastSaved = 0;
constexpr int kLoadInProgress = 55;
constexpr int kCaretWidth = 8;
// Pixel heights indexed by SizeClass: 22 for class 0, 18 for class 1, 14 for class 2. The comment
// texts and the edit field share them, so a comment keeps its size when editing starts.
constexpr int kCommentFont[3] = {22, 18, 14};
// The ellipsis in CP932.
constexpr const char kEllipsis[] = "\x81\x63";
constexpr int kTitleCells = 6, kChapterCells = 10, kPageCols = 10;

// White with the given alpha in the top byte: 128 gives 0x80FFFFFF. The clamp keeps a negative or
// too large alpha from wrapping into another value when it is shifted.
std::uint32_t WithAlpha(int alpha) { return (static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFFu; }

// First byte of a two-byte CP932 character. The gap from 0xA0 to 0xDF is left out because the
// half-width katakana there take one byte.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Clamped because the result indexes kCommentFont, which has three entries.
int SizeClass(IWidgetHost* widgets) { return std::clamp(widgets->GetSetting(Setting::kWidthClass), 0, 2); }

// Records are large; a history record is staged on the heap.
std::unique_ptr<CGameData> NewRecord() { return std::make_unique<CGameData>(); }

}  // namespace

// ---- the application's host ----------------------------------------------------------------------------------

bool CAppDataHost::HasStory() { return m_pApp != nullptr && m_pApp->m_pGameMainScene != nullptr; }

void CAppDataHost::StoreTalkState() {
  if (HasStory()) m_pApp->m_pGameMainScene->StoreTalkState();
}

// Answers false without a story, which SaveSlot treats like a failed write.
bool CAppDataHost::SaveThumbnail(const std::string& path) {
  return HasStory() && m_pApp->m_pGameMainScene->SaveThumbnail(path);
}

// Answers with a valid reference in every case: without an application, or with an index outside
// the records, callers get the one shared spare record, and what they write there reaches no real
// record.
CGameData& CAppDataHost::GetRecord(int index) {
  if (m_pApp == nullptr || index < 0 || index >= CApp::kRecordCount) return m_Spare;
  return m_pApp->GetRecord(index);
}

// The spare field is made on first use and kept, so repeated calls without an application work on
// the same text.
CEditTextTexture& CAppDataHost::GetEditText() {
  if (m_pApp != nullptr) return m_pApp->m_EditText;
  if (!m_pSpareText) m_pSpareText = std::make_unique<CEditTextTexture>();
  return *m_pSpareText;
}

void CAppDataHost::LockKeyboard(int ms) {
  if (m_pApp != nullptr) m_pApp->m_Keyboard.Lock(static_cast<std::uint32_t>(ms));
}

// ---- names --------------------------------------------------------------------------------------------------

std::string CDataScene::RecordFile(int n) { return VaduZiriZOV4er::Base::FormatString("%s\\save%03d.sav", CApp::SaveFolder().c_str(), n); }
// The number is padded to three digits, so slot 7 has save007.sav and save007.bmp.
std::string CDataScene::ThumbnailFile(int n) {
  return VaduZiriZOV4er::Base::FormatString("%s\\save%03d.bmp", CApp::SaveFolder().c_str(), n);
}
// One file per history record k of slot n: n = 12 and k = 3 give save012s03.sav.
std::string CDataScene::HistoryFile(int n, int k) {
  return VaduZiriZOV4er::Base::FormatString("%s\\save%03ds%02d.sav", CApp::SaveFolder().c_str(), n, k);
}

// Limits are in bytes, not characters. A text of up to kCommentBytes comes back unchanged; a
// longer one is cut to at most kCommentCut bytes and gets the two-byte ellipsis.
std::string CDataScene::CutComment(const std::string& text) {
  if (static_cast<int>(text.size()) <= kCommentBytes) return text;
  // The last character boundary at or before the cut: a double-byte character is never split.
  int end = 0;
  while (end < kCommentCut) {
    const int width = IsLeadByte(static_cast<unsigned char>(text[static_cast<std::size_t>(end)])) ? 2 : 1;
    // A two-byte character that starts on the last byte before the cut would end one past it, so
    // it is dropped whole and the result is one byte shorter than the cut allows.
    if (end + width > kCommentCut) break;
    end += width;
  }
  return text.substr(0, static_cast<std::size_t>(end)) + kEllipsis;
}

// ---- set-up ---------------------------------------------------------------------------------------------------

CDataScene::CDataScene(bool loadMode, CApp* app)
    : IGameTask(app), m_Widgets(app), m_Menu(app), m_Data(app), m_MenuBar(app), m_LoadMode(loadMode) {
  // The records live as long as the screen: _Release leaves them allocated, and each page change
  // only clears and refills them.
  for (auto& record : m_SlotRecords) record = NewRecord();
}

CDataScene::~CDataScene() {
  // Leaves the listeners first, so no window change reaches a screen that is being taken apart.
  // The menu bar only borrows the question window, so its pointer is cleared before the window is
  // destroyed.
  m_WindowChange.Remove();
  m_MenuBar.m_pConfirmationWindow = nullptr;
  m_pConfirmation.reset();
}

void CDataScene::SetHosts(IWidgetHost* widgets, IMenuHost* menu, IDataHost* data) {
  m_Widgets.Set(widgets);
  m_Menu.Set(menu);
  m_Data.Set(data);
}

// Window width over the 1280 of the layout: a 1920-wide window gives 1.5.
float CDataScene::_Scale() { return static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f; }

int CDataScene::_Global0() { return _Menu()->GetGlobal(kGlobalLastSaved); }

void CDataScene::Initialize() {
  // Only a screen on the application's host joins the window-change listeners. The widget host
  // therefore has to be set before this call.
  if (m_Widgets.Given() == nullptr) m_WindowChange.Add(this);
  _Load();
}

// Runs at the start and again after each window change, so every step has to work on a screen that
// was built before. The question window is made first because the menu bar needs it.
void CDataScene::_Load() {
  IWidgetHost* widgets = _Widgets();
  // 1. The question window, shared with the menu bar, which shows this screen's item pressed.
  SetUpMenuBar(m_MenuBar, m_pConfirmation, GetMediator(), widgets);
  m_MenuBar.GetItem(m_LoadMode ? CMenuBar::kLoad : CMenuBar::kSave).PushDown();
  // 2. The pictures.
  LoadWidgetPicture(m_Background, "obj\\e000_000.bmp", kDataSceneOwner);
  LoadWidgetPicture(m_Overlay, "obj\\e000_001.bmp", kDataSceneOwner);
  LoadWidgetPicture(m_Header, "obj\\e000_003.bmp", kDataSceneOwner);
  // Released even when it is not loaded again, so that no panel stays from a time when the setting
  // was on.
  m_Panel.Release();
  if (widgets->GetSetting(Setting::kAltMessageLayout) != 0) LoadWidgetPicture(m_Panel, "obj\\o000_000.bmp", kDataSceneOwner);
  LoadWidgetStrip(m_TitleStrip, m_TitleCells, "obj\\e000_002.bmp", kTitleCells, 1, kDataSceneOwner);
  LoadWidgetPicture(m_Mark, "obj\\e002_005.bmp", kDataSceneOwner);
  LoadWidgetStrip(m_ChapterStrip, m_ChapterCells, "obj\\e002_003.bmp", kChapterCells, 1, kDataSceneOwner);
  LoadWidgetPicture(m_PageSheet, "obj\\e000_004.bmp", kDataSceneOwner);
  LoadWidgetPicture(m_SlotSheet, "obj\\e002_000.bmp", kDataSceneOwner);
  LoadWidgetStrip(m_DigitStrip, m_Digits, "obj\\e002_001.bmp", 10, 1, kDataSceneOwner);
  LoadWidgetPicture(m_Dash, "obj\\e002_002.bmp", kDataSceneOwner);
  LoadWidgetPicture(m_CommentSheet, "obj\\e002_004.bmp", kDataSceneOwner);
  // 3, 4. The buttons at their places.
  const float s = _Scale();
  // pushUp is true for the comment buttons only: pushing one a second time brings it up, which is
  // how an edit is finished. Page and slot buttons stay down until SetPage, UpdateSlotStates or
  // Update brings them up.
  auto setUp = [s](CButton& button, int x, int y, bool pushUp) {
    button.SetAutoPushUp(false);
    button.SetEnablePushDown(true);
    button.SetEnablePushUp(pushUp);
    button.SetPos(LayoutPixels(x, s), LayoutPixels(y, s));
  };
  for (int i = 0; i < kPages; ++i) {
    // Page i uses column i of the sheet, and rows 0 to 4 are its five looks. The slot and comment
    // sheets have a single column shared by all nine buttons.
    m_PageButtons[i].Create(LoadedOrNull(m_PageSheet), kPageCols, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    setUp(m_PageButtons[i], kPageX + kPageStep * i, kPageY, false);
  }
  for (int i = 0; i < kSlots; ++i) {
    // Slots run left to right, then down: slot 5 is column 2, row 1.
    const int c = i % 3, r = i / 3;
    m_SlotButtons[i].Create(LoadedOrNull(m_SlotSheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    setUp(m_SlotButtons[i], kSlotX + kColumnStep * c, kSlotY + kRowStep * r, false);
    m_CommentButtons[i].Create(LoadedOrNull(m_CommentSheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    setUp(m_CommentButtons[i], kCommentButtonX + kColumnStep * c, kCommentButtonY + kRowStep * r, true);
  }
  // 5. The comments' font by the size class.
  for (auto& text : m_CommentTexts) {
    text.SetMaxLineNum(1);
    text.SetMaxCharNum(32);
    text.SetFontQuality(2);
    text.SetFontType(2);
    text.GetFont().m_Width = 0;
    text.GetFont().m_Height = kCommentFont[SizeClass(widgets)];
    text.GetFont().m_TextColor = 0xFFFFFF;
  }
  // The marker differs from an empty comment too, so _DrawSlot lays out every text anew after a
  // rebuild, when the font height may have changed.
  for (std::string& shown : m_CommentShown) shown = "\x01";  // laid out at the first draw
  // 6. The managers and the scaled hit rectangles.
  for (CButtonManager* manager : {&m_PageManager, &m_SlotManager, &m_CommentManager}) {
    manager->SetHost(widgets);
    // Without this a second build would add every button twice.
    manager->Clear();
  }
  // Named for scripted input by their place on the page, counted from 1: "PAGE1" ... "PAGE10", "SLOT1" ...
  // "SLOT9" and "COMMENT1" ... "COMMENT9".
  using VaduZiriZOV4er::Base::FormatString;
  for (int i = 0; i < kPages; ++i) m_PageManager.Add(&m_PageButtons[i], nullptr, FormatString("PAGE%d", i + 1).c_str());
  for (int i = 0; i < kSlots; ++i) {
    m_SlotManager.Add(&m_SlotButtons[i], nullptr, FormatString("SLOT%d", i + 1).c_str());
    m_CommentManager.Add(&m_CommentButtons[i], nullptr, FormatString("COMMENT%d", i + 1).c_str());
  }
  for (CButtonManager* manager : {&m_PageManager, &m_SlotManager, &m_CommentManager}) {
    for (int i = 0; i < manager->GetCount(); ++i) {
      auto* button = static_cast<CButton*>(manager->GetButton(i));
      const POINT p = button->GetPos();
      const SIZE cell = button->GetSize();
      // The position is already in screen pixels, while the cell size is still that of the sheet,
      // so only the size is scaled. At s = 1.5 a button at x 150 with a 200-wide cell gets the
      // right edge 150 + 300 = 450.
      button->SetIntersectRect(p.x, p.y, p.x + LayoutPixels(cell.cx, s), p.y + LayoutPixels(cell.cy, s));
    }
    manager->m_State = CButtonManager::kActive;
  }
  // 7. The page of the last save (a value outside the slots opens the first page).
  const int last = _Global0();
  // Pages are ten numbers apart: a stored 37 opens page 3, while -1 or 100 opens page 0. A window
  // change also comes through here, so it returns to the page of the last save.
  SetPage(last >= 0 && last < kPages * 10 ? last / 10 : 0);
  // 8. No slide.
  m_Scroll.Set(0, 0, 0);
  // Direction -1 means no slide is running; 0 is a slide towards a lower page and 1 towards a
  // higher one.
  m_ScrollDirection = -1;
  m_ScrollPhase = 0;
  m_TargetPage = 0;
  m_HoveredComment = -1;
  m_CommentHovered = false;
}

// Undoes _Load but keeps the slot records. A comment edit in progress ends here without being
// written.
void CDataScene::_Release() {
  _Data()->GetEditText().EndInput();
  m_MenuBar.m_pConfirmationWindow = nullptr;
  m_pConfirmation.reset();
  m_MenuBar.Release();
  for (CButtonManager* manager : {&m_PageManager, &m_SlotManager, &m_CommentManager}) {
    manager->Clear();
    manager->m_State = CButtonManager::kHidden;
  }
  for (CButton& button : m_PageButtons) button.Release();
  for (CButton& button : m_SlotButtons) button.Release();
  for (CButton& button : m_CommentButtons) button.Release();
  for (CTextureMulti* picture : {&m_Background, &m_Overlay, &m_Header, &m_TitleStrip, &m_Panel, &m_ChapterStrip,
                                 &m_Mark, &m_PageSheet, &m_SlotSheet, &m_DigitStrip, &m_Dash, &m_CommentSheet})
    picture->Release();
  for (CTextureMulti& thumb : m_Thumbnails) thumb.Release();
  // The cell tables point at the strips released above; _DrawCell takes a null pointer as nothing
  // to draw.
  m_TitleCells.m_pTexture = nullptr;
  m_ChapterCells.m_pTexture = nullptr;
  m_Digits.m_pTexture = nullptr;
}

void CDataScene::BeforeChangeWindow() { _Release(); }
void CDataScene::AfterChangeWindow() { _Load(); }

// ---- the page -----------------------------------------------------------------------------------------------

void CDataScene::SetPage(int page) {
  // Clamped, so every later use of m_Page as an index into the page buttons holds.
  m_Page = std::clamp(page, 0, kPages - 1);
  for (int i = 0; i < kPages; ++i) {
    if (i == m_Page)
      m_PageButtons[i].PushDown();
    else
      m_PageButtons[i].PushUp();
  }
  // The entries come before the button states, because UpdateSlotStates decides by the m_Valid
  // just read. All nine records are read from disk within this call.
  for (int i = 0; i < kSlots; ++i) ReadSlotEntry(m_Page, i);
  UpdateSlotStates();
}

void CDataScene::ReadSlotEntry(int page, int index) {
  if (index < 0 || index >= kSlots) return;
  const int n = SlotNumber(page, index);
  CGameData& record = *m_SlotRecords[static_cast<std::size_t>(index)];
  // Cleared first, so nothing of the slot shown here before survives when the new file is missing
  // or does not read.
  record.Clear();
  m_Thumbnails[index].Release();
  // Only reads: a record that does not read leaves the slot empty, a missing thumbnail draws nothing.
  record.Load(RecordFile(n));
  if (record.m_Valid) m_Thumbnails[index].LoadFromFile(ThumbnailFile(n).c_str(), 21, 1, false);
}

void CDataScene::UpdateSlotStates() {
  for (int i = 0; i < kSlots; ++i) {
    const bool exists = m_SlotRecords[static_cast<std::size_t>(i)]->m_Valid;
    // When saving, every slot can be chosen; when loading, only one that holds a record. LoadSlot
    // does not check this itself and relies on the disabled button.
    if (exists || !m_LoadMode)
      m_SlotButtons[i].PushUp();
    else
      m_SlotButtons[i].Disable();
    // _DrawSlot reads this alpha back for the slot's digits and thumbnail, so the frame and its
    // contents dim together. The count test covers a manager that has no entries yet.
    if (m_SlotManager.GetCount() > i) m_SlotManager.GetEntry(i).alpha = exists || !m_LoadMode ? 255 : kDimAlpha;
    // A comment is stored inside the record, so in both modes an empty slot has nothing to edit.
    if (exists)
      m_CommentButtons[i].PushUp();
    else
      m_CommentButtons[i].Disable();
  }
}

// ---- saving and loading -------------------------------------------------------------------------------------

bool CDataScene::SaveSlot(int index, int page) {
  if (index < 0 || index >= kSlots) return false;
  const int n = SlotNumber(page, index);
  IDataHost* data = _Data();
  if (!data->HasStory()) {
    DebugPrintAlways("CDataScene::SaveSlot() 物語がないため保存しません : %s",
                     platform::PathForPeople(RecordFile(n)).c_str());
    return false;
  }
  // Must come before record 0 is saved, so that the file gets the talk as it stands now.
  data->StoreTalkState();
  CGameData& current = data->GetRecord(0);
  // An overwritten slot keeps its comment; an empty one gives none.
  current.m_Comment = m_SlotRecords[static_cast<std::size_t>(index)]->m_Comment;
  // Every file under its temporary name first; the slot changes only when all of them are written.
  CPendingFiles files;
  // Name of the first file that failed; empty means all is well so far. Each later step runs only
  // while it is empty, so the first failure skips the remaining writes and the commit.
  std::string failed;
  if (!current.Save(RecordFile(n), true, files)) failed = RecordFile(n);
  // Add gives the temporary path for the thumbnail, which the story writes to; the records do the
  // same inside Save through files.
  if (failed.empty() && !data->SaveThumbnail(files.Add(ThumbnailFile(n)))) failed = ThumbnailFile(n);
  for (int k = 0; failed.empty() && k < kHistory; ++k) {
    // Record 0 is the current state, so history file k comes from record k + 1. LoadSlot uses the
    // same shift.
    if (!data->GetRecord(1 + k).Save(HistoryFile(n, k), true, files)) failed = HistoryFile(n, k);
  }
  if (failed.empty() && !files.Commit()) failed = files.GetFailedFile();
  files.Discard();
  if (!failed.empty()) {
    DebugPrintAlways("CDataScene::SaveSlot() 保存できないため前のデータのままです : %s",
                     platform::PathForPeople(failed).c_str());
  } else {
    // Moved only after the commit, so a failed save leaves the mark on the slot that was really
    // saved last.
    _Menu()->SetGlobal(kGlobalLastSaved, n - 1);
  }
  // The page shows what the disk holds.
  SetPage(page);
  return failed.empty();
}

void CDataScene::LoadSlot(int index) {
  if (index < 0 || index >= kSlots) return;
  IWidgetHost* widgets = _Widgets();
  IDataHost* data = _Data();
  const int n = SlotNumber(m_Page, index);
  widgets->SetSetting(kLoadInProgress, 1);
  // Takes the record already in memory from the shown page, so m_Page must still be the page on
  // which the slot was chosen.
  data->GetRecord(0).Copy(*m_SlotRecords[static_cast<std::size_t>(index)]);
  // Made at the first load and reused for every history file, so only one extra record is held.
  if (!m_pHistoryRecord) m_pHistoryRecord = NewRecord();
  for (int k = 0; k < kHistory; ++k) {
    // A history file that does not read gives a cleared record.
    m_pHistoryRecord->Clear();
    m_pHistoryRecord->Load(HistoryFile(n, k));
    data->GetRecord(1 + k).Copy(*m_pHistoryRecord);
  }
  widgets->SetSetting(Setting::kMenuCallState, MenuReturnStep(widgets->GetSetting(Setting::kMenuCallState)));
  widgets->JumpScene(SCENE_JUMP_TO_GAME_MAIN_RESTORE, kFade, kLoadFrames);
}

// ---- comments -----------------------------------------------------------------------------------------------

void CDataScene::_StartEditing(int i) {
  IWidgetHost* widgets = _Widgets();
  CEditTextTexture& edit = _Data()->GetEditText();
  widgets->PlaySound(IWidgetHost::kDecideSound);
  for (CButton& button : m_CommentButtons) {
    // Brings up the button of any other comment, so only one is down at a time. Disabled ones are
    // skipped, since PushUp would make an empty slot's button usable.
    if (!button.IsDisable()) button.PushUp();
  }
  if (edit.IsInput()) edit.EndInput();
  const float s = _Scale();
  const int c = i % 3, r = i / 3;
  // Starts from the stored comment, which may already be cut and end in the ellipsis.
  edit.SetText(m_SlotRecords[static_cast<std::size_t>(i)]->m_Comment);
  edit.SetPos(LayoutPixels(kCommentX + kColumnStep * c, s), LayoutPixels(kCommentY + kRowStep * r, s));
  edit.BeginInput();
  // A comment edited again goes on at its end: Backspace takes its last character, typing adds after it.
  edit.MoveCaretToEnd();
  m_CommentButtons[i].PushDown();
  m_HoveredComment = i;
}

void CDataScene::_FinishEditing(int i) {
  // The input ends before SaveComment reads the text, so the field has to keep its text after
  // EndInput.
  _Data()->GetEditText().EndInput();
  _Widgets()->PlaySound(IWidgetHost::kCancelSound);
  SaveComment(m_Page, i);
  UpdateSlotStates();
  m_HoveredComment = -1;
}

void CDataScene::SaveComment(int page, int index) {
  if (index < 0 || index >= kSlots) return;
  CGameData& record = *m_SlotRecords[static_cast<std::size_t>(index)];
  const int n = SlotNumber(page, index);
  // Only a slot that read whole takes a comment: an unreadable record is never written over.
  if (!record.m_Valid) {
    SetPage(page);
    return;
  }
  // The cut happens only here, when the comment is stored; the field itself may hold a longer text
  // until then.
  record.m_Comment = CutComment(_Data()->GetEditText().GetText());
  // The date of the save stays.
  if (!record.Save(RecordFile(n), false))
    DebugPrintAlways("CDataScene::SaveComment() 保存できないため前のデータのままです : %s",
                     platform::PathForPeople(RecordFile(n)).c_str());
  // Reads the page back, so after a failed write the old comment shows again instead of the one
  // typed.
  SetPage(page);
}

// ---- the frame ----------------------------------------------------------------------------------------------

void CDataScene::_StepScroll() {
  const float s = _Scale();
  const int width = static_cast<int>(1280.0f * s);
  // Phase 0 moves the old page out and phase 10 moves the new one in. Pages change while the slots
  // are a full window width off the screen, so the swap is not seen.
  if (m_ScrollPhase == 0) {
    if (m_Scroll.IsEnd()) {
      SetPage(m_TargetPage);
      // The new page enters from the side opposite to where the old one left. Going from page 4 to
      // page 2 at width 1280, the slots move from 0 to 1280, then from -1280 to 0.
      if (m_ScrollDirection == 0)
        m_Scroll.Set(-width, 0, kSlideInFrames);
      else
        m_Scroll.Set(width, 0, kSlideInFrames);
      m_ScrollPhase = 10;
    }
    m_Scroll.Next();
  } else if (m_ScrollPhase == 10) {
    if (m_Scroll.IsEnd()) {
      m_Scroll.Set(0, 0, 0);
      // Back to -1, which lets Update handle the menu bar and the buttons again from the next
      // frame.
      m_ScrollDirection = -1;
      m_TargetPage = 0;
      m_ScrollPhase = 0;
    }
    m_Scroll.Next();
  }
}

void CDataScene::Update() {
  if (!m_pConfirmation) return;  // between the two halves of a window change
  IWidgetHost* widgets = _Widgets();
  IDataHost* data = _Data();
  CConfirmationWindow& window = *m_pConfirmation;
  const bool cancel = widgets->IsKeyPushDown(CApp::kKeyCancel);
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  const POINT pointer = widgets->GetPointer();
  // 1, 2. The question's answer.
  if (window.m_State == CConfirmationWindow::kOpen) {
    // A slot button stays down after its click, so cancel and "no" bring it up again here.
    if (cancel) UpdateSlotStates();
    if (window.m_Answer == CConfirmationWindow::kYes) {
      if (window.m_Kind == kSaveEmpty || window.m_Kind == kOverwrite) {
        // Uses the slot remembered when the question was opened, since the pointer has moved to
        // the window since then.
        SaveSlot(m_PendingSlot, m_Page);
        window.Close();
        UpdateSlotStates();
      } else if (window.m_Kind == kLoadQuestion) {
        LoadSlot(m_PendingSlot);
        window.Close();
      }
    } else if (window.m_Answer == CConfirmationWindow::kNo) {
      UpdateSlotStates();
    }
  }
  // 3. The menu bar, which also closes the window on "no" and cancel.
  if (!m_CommentHovered && m_ScrollDirection == -1 && !widgets->IsSceneChanging()) m_MenuBar.Update();
  // 4.
  window.SetPointer(decide, pointer.x, pointer.y);
  window.Update();
  // 5, 6.
  if (widgets->IsSceneChanging()) return;
  // While the slots slide, none of the buttons below are updated, so a click cannot hit a moving
  // slot.
  if (m_ScrollDirection != -1) {
    _StepScroll();
    return;
  }
  // 7. The comment buttons.
  m_HoveredComment = -1;
  // A window that is still fading counts as open here, so the click that answered it does not also
  // reach a comment button beneath.
  const bool free = window.m_State == CConfirmationWindow::kClosed && !window.IsFading() && !widgets->IsSceneChanging();
  if (free)
    m_CommentManager.SetPointer(decide, pointer.x, pointer.y);
  else
    m_CommentManager.SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
  m_CommentManager.Update();
  for (int i = 0; i < kSlots; ++i) {
    // A button that is down counts as hovered even with the pointer elsewhere. During an edit this
    // keeps m_CommentHovered set, which holds the menu bar, and takes the pointer from the page
    // and slot buttons.
    if (m_CommentButtons[i].IsIntersectMouse() || m_CommentButtons[i].IsPush()) {
      m_HoveredComment = i;
      break;
    }
  }
  // 8.
  for (int i = 0; i < kSlots; ++i) {
    if (m_CommentButtons[i].IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (m_CommentButtons[i].IsPushDown()) _StartEditing(i);
  }
  // 9. While the field takes input the keys belong to it.
  CEditTextTexture& edit = data->GetEditText();
  if (edit.IsInput()) {
    // Asks for a lock of 0 first and for 1000 ms only when the edit goes on. The second request is
    // renewed each frame, and the frame that finishes the edit returns between the two, leaving 0
    // as the last one.
    data->LockKeyboard(0);
    if (m_HoveredComment >= 0 && m_CommentButtons[m_HoveredComment].IsPushUp()) {
      _FinishEditing(m_HoveredComment);
      m_CommentHovered = false;
      return;
    }
    data->LockKeyboard(kKeyboardLockMs);
  }
  m_CommentHovered = m_HoveredComment >= 0;
  // 10. The page and slot buttons.
  if (m_HoveredComment < 0 && window.m_State == CConfirmationWindow::kClosed) {
    m_PageManager.SetPointer(decide, pointer.x, pointer.y);
    m_SlotManager.SetPointer(decide, pointer.x, pointer.y);
  } else {
    // Gives both managers no pointer, so a click on a comment button does not also choose the slot
    // or a page.
    m_PageManager.SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
    m_SlotManager.SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
  }
  m_PageManager.Update();
  m_SlotManager.Update();
  // 11. Cancel leaves.
  if (cancel && window.m_State == CConfirmationWindow::kClosed && !edit.IsInput() && !widgets->IsSceneChanging()) {
    _Leave();
    return;
  }
  // 12. The page buttons start a slide.
  const float s = _Scale();
  const int width = static_cast<int>(1280.0f * s);
  for (int i = 0; i < kPages; ++i) {
    if (m_PageButtons[i].IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!m_PageButtons[i].IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    if (i < m_Page) {
      m_ScrollDirection = 0;
      // Only starts the movement; m_Page stays the old page until _StepScroll has moved it out.
      // The distance is in screen pixels, already scaled by s.
      m_Scroll.Set(0, width, kSlideOutFrames);
    } else if (i > m_Page) {
      m_ScrollDirection = 1;
      m_Scroll.Set(0, -width, kSlideOutFrames);
    }
    m_TargetPage = i;
    m_ScrollPhase = 0;
    // The button of the old page would otherwise stay down beside the new one during the slide.
    m_PageButtons[m_Page].PushUp();
  }
  // 13. The slot buttons save or load.
  const bool confirm = widgets->GetSetting(Setting::kConfirm) != 0;
  for (int i = 0; i < kSlots; ++i) {
    if (m_SlotButtons[i].IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!m_SlotButtons[i].IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    const bool exists = m_SlotRecords[static_cast<std::size_t>(i)]->m_Valid;
    // The setting decides whether loading, or saving to an empty slot, asks first. Overwriting an
    // existing save asks whatever the setting says.
    if (m_LoadMode) {
      if (confirm) {
        window.Open(kLoadQuestion);
        m_PendingSlot = i;
      } else {
        LoadSlot(i);
      }
    } else if (exists) {
      window.Open(kOverwrite);
      m_PendingSlot = i;
    } else if (confirm) {
      window.Open(kSaveEmpty);
      m_PendingSlot = i;
    } else {
      SaveSlot(i, m_Page);
      UpdateSlotStates();
    }
  }
}

void CDataScene::_Leave() {
  IWidgetHost* widgets = _Widgets();
  widgets->PlaySound(IWidgetHost::kCancelSound);
  widgets->ReturnScene();
  // The same step of the menu-call state that LoadSlot makes, so the menu state moves on whichever
  // way the screen is left.
  widgets->SetSetting(Setting::kMenuCallState, MenuReturnStep(widgets->GetSetting(Setting::kMenuCallState)));
  UpdateSlotStates();
}

// ---- drawing ------------------------------------------------------------------------------------------------

void CDataScene::_DrawPicture(CTextureMulti& picture, float s, float x, float y, std::uint32_t colour,
                              const Matrix4x4& m) {
  if (!picture.IsCreated()) return;
  picture.DrawMatrixAt(LayoutPlacement(s, x, y, m), 0.0f, 0.0f, colour);
}

void CDataScene::_DrawCell(CDivideTexture& cells, int col, float s, float x, float y, std::uint32_t colour,
                           const Matrix4x4& m) {
  // Null before the strips are loaded and after _Release.
  if (cells.m_pTexture == nullptr) return;
  const SIZE size = cells.GetCellSize();
  const POINT origin = cells.GetCellOrigin(col, 0);
  const VaduZiriZOV4er::Base::Graphics::Graphics3D::RectF src{
      static_cast<float>(origin.x), static_cast<float>(origin.y), static_cast<float>(origin.x + size.cx),
      static_cast<float>(origin.y + size.cy)};
  cells.m_pTexture->DrawMatrixRectAt(LayoutPlacement(s, x, y, m), 0.0f, 0.0f, src, colour);
}

// digits places from the highest; without leading, a zero in the tens place of a two-place value is left out.
void CDataScene::_DrawDigits(int value, int digits, bool leading, float s, float x, float y, std::uint32_t colour,
                             const Matrix4x4& m) {
  // With three places the divisor starts at 100, so 7 is drawn as 007. Higher places are lost:
  // 12345 in four places shows 2345. Negative values are drawn as 0.
  int divisor = 1;
  for (int k = 1; k < digits; ++k) divisor *= 10;
  const int v = std::max(value, 0);
  for (int k = 0; k < digits; ++k, divisor /= 10) {
    const int d = (v / divisor) % 10;
    // The place is left blank but still takes its width, so a month of 7 stands in the units
    // place, in line with 12.
    if (!leading && k == 0 && digits == 2 && v < 10) continue;
    _DrawCell(m_Digits, d, s, x + static_cast<float>(kDigitStep * k), y, colour, m);
  }
}

void CDataScene::_DrawDashes(int count, float s, float x, float y, std::uint32_t colour, const Matrix4x4& m) {
  for (int k = 0; k < count; ++k) _DrawPicture(m_Dash, s, x + static_cast<float>(kDigitStep * k), y, colour, m);
}

void CDataScene::_DrawSlot(int i, float s, const Matrix4x4& shift) {
  const float X = static_cast<float>(kColumnStep * (i % 3)), Y = static_cast<float>(kRowStep * (i / 3));
  const int n = SlotNumber(m_Page, i);
  const int alpha = m_SlotManager.GetCount() > i ? m_SlotManager.GetEntry(i).alpha : 255;
  const std::uint32_t R = WithAlpha(alpha);
  CGameData& record = *m_SlotRecords[static_cast<std::size_t>(i)];
  Matrix4x4 scale, scaledShift;
  Math::MatrixScaling(scale, s, s, 1.0f);
  // Scaling comes before the shift, because the slide is counted in screen pixels and must not be
  // scaled again.
  Math::MatrixMultiply(scaledShift, scale, shift);
  if (record.m_Valid) {
    const auto& B = record.m_IntB;
    const auto& A = record.m_IntA;
    _DrawDigits(B[0], 4, true, s, X + kYearX, Y + kDateY, R, shift);
    _DrawDigits(B[1], 2, false, s, X + kMonthX, Y + kDateY, R, shift);
    _DrawDigits(B[2], 2, false, s, X + kDayOfMonthX, Y + kDateY, R, shift);
    _DrawDigits(B[3], 2, false, s, X + kHourX, Y + kTimeY, R, shift);
    _DrawDigits(B[4], 2, true, s, X + kMinuteX, Y + kTimeY, R, shift);
    // From kDaylessStep on the record has no day to show, so dashes fill the same two places.
    if (B[Story::IB_STEP] < kDaylessStep)
      _DrawDigits(A[Story::IA_DAY], 2, true, s, X + kDayX, Y + kDayY, R, shift);
    else
      _DrawDashes(2, s, X + kDayX, Y + kDayY, R, shift);
    // The clamp keeps a value from the file inside the ten cells of the strip: 12 draws the last
    // cell, 9.
    _DrawCell(m_ChapterCells, std::clamp(A[Story::IA_DAY2_PASSED], 0, kChapterCells - 1), s, X + kChapterX, Y + kChapterY,
              kOpaqueWhite, shift);
    if (m_Thumbnails[i].IsCreated()) {
      // A sub-pixel nudge of the scaled thumbnail per size class keeps it on the frame's window.
      const int sizeClass = SizeClass(_Widgets());
      Matrix4x4 nudge, full;
      Math::MatrixTranslation(nudge, sizeClass == 1 ? 0.2f : 0.0f, sizeClass == 2 ? -1.0f : 0.0f, 0.0f);
      Math::MatrixMultiply(full, LayoutPlacement(s, X + kThumbX, Y + kThumbY, shift), nudge);
      m_Thumbnails[i].DrawMatrixAt(full, 0.0f, 0.0f, R);
    }
    // While the button is down the shared edit field is drawn in place of the stored comment, at
    // the position _StartEditing gave it.
    if (m_CommentButtons[i].IsPush()) {
      CEditTextTexture& edit = _Data()->GetEditText();
      edit.SetCaretColor(kDimColour);
      edit.SetFontSize(kCommentFont[SizeClass(_Widgets())], kCaretWidth);
      edit.Draw();
    } else {
      auto& text = m_CommentTexts[i];
      // The text is laid out again only when the comment differs from the one last laid out, which
      // spares that work on most frames.
      if (m_CommentShown[i] != record.m_Comment) {
        text.SetString(record.m_Comment);
        text.Show();
        m_CommentShown[i] = record.m_Comment;
      }
      text.SetAlpha(alpha);
      // The text takes a pixel position and no matrix, so the slide is added by hand to keep it
      // moving with its slot.
      text.SetPos(LayoutPixels(static_cast<int>(X) + kCommentX, s) + m_Scroll.GetValue(),
                  LayoutPixels(static_cast<int>(Y) + kCommentY, s));
      text.Draw();
    }
    _DrawDigits(n, 3, true, s, X + kNumberX, Y + kNumberY, R, shift);
  } else {
    const std::uint32_t colour = m_LoadMode ? kDimColour : kOpaqueWhite;
    _DrawDigits(n, 3, true, s, X + kNumberX, Y + kNumberY, colour, shift);
    _DrawDashes(4, s, X + kYearX, Y + kDateY, colour, shift);
    _DrawDashes(2, s, X + kMonthX, Y + kDateY, colour, shift);
    _DrawDashes(2, s, X + kDayOfMonthX, Y + kDateY, colour, shift);
    _DrawDashes(2, s, X + kHourX, Y + kTimeY, colour, shift);
    _DrawDashes(2, s, X + kMinuteX, Y + kTimeY, colour, shift);
  }
  // The stored value counts from 0 in steps of ten per page: 37 marks index 7 on page 3. A slot
  // whose record no longer reads gets no mark.
  if (record.m_Valid && m_Page * 10 + i == _Global0()) _DrawPicture(m_Mark, s, X + kMarkX, Y + kMarkY, R, shift);
  m_CommentButtons[i].DrawMatrix(kOpaqueWhite, scaledShift);
}

void CDataScene::Draw() {
  if (!m_pConfirmation) return;
  // Pictures are scaled by s, so they are drawn with linear filtering; the last line of Draw sets
  // point filtering again for whatever is drawn next.
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  const float s = _Scale();
  Matrix4x4 identity, scale, shift, scaledShift;
  Math::MatrixIdentity(identity);
  Math::MatrixScaling(scale, s, s, 1.0f);
  Math::MatrixTranslation(shift, static_cast<float>(m_Scroll.GetValue()), 0.0f, 0.0f);
  Math::MatrixMultiply(scaledShift, scale, shift);
  // 1-3.
  _DrawPicture(m_Background, s, 0, 0, kOpaqueWhite, identity);
  _DrawPicture(m_Overlay, s, 0, 0, kOpaqueWhite, identity);
  _DrawPicture(m_Header, s, 277, 9, kOpaqueWhite, identity);
  // Uses the scale without the shift: the page buttons stay in place while the slots slide.
  m_PageManager.DrawTransformed(scale, kOpaqueWhite);
  _DrawCell(m_TitleCells, m_LoadMode ? 1 : 0, s, 0, 0, kOpaqueWhite, identity);
  // 4, 5. The slots, shifted by the slide.
  m_SlotManager.DrawTransformed(scaledShift, kOpaqueWhite);
  for (int i = 0; i < kSlots; ++i) _DrawSlot(i, s, shift);
  // 6, 7.
  m_MenuBar.DrawTransformed(scale);
  // Drawn after the slots and the menu bar, so the question lies over both.
  m_pConfirmation->Draw();
  if (_Widgets()->GetSetting(Setting::kAltMessageLayout) != 0) _DrawPicture(m_Panel, s, 0, 720, kOpaqueWhite, identity);
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

void CDataScene::_Forward(void (ITask::*op)()) {
  // The window's pointer is null between the two halves of a window change, so a device event at
  // that time reaches the two managers only.
  ITask* const tasks[] = {&m_PageManager, &m_SlotManager, m_pConfirmation.get()};
  for (ITask* task : tasks) {
    if (task != nullptr) (task->*op)();
  }
}

void CDataScene::OnResetDevice() { _Forward(&ITask::OnResetDevice); }
void CDataScene::Suspend() { _Forward(&ITask::Suspend); }
void CDataScene::Resume() { _Forward(&ITask::Resume); }
