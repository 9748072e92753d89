// CExecuteDataScene (kinds 7 and 8): the scripted save and load screen, laid out by "cfg\DataScene.ini".
//
// A grid of slot frames (CMenuGrid) shows the slots of one of ten pages; slot n = page x cells + k + 1 for cell
// k, so the numbers run on without gaps from page to page. Slot n is the record "<user data>\save\save%03d.sav"
// and its thumbnail "save%03d.bmp", the names the game's own save screen uses. In save mode a click on an empty
// slot saves at once and one on a saved slot asks in the box first (confirmations on); in load mode slots
// without a readable record are disabled, and a click fades to black over 60 frames before the record is loaded
// through the frame, which rebuilds its scene stack from it. The details of the slot under the pointer (number,
// date, time, story phase) are drawn with four digit sets.
//
// Layout sections (whole-field names):
// - "#frame", 21 lines: columns, rows; the lower frame picture, then the upper (clickable) one; the lower grid
//   and its five looks; the upper grid and its five looks; lower origin and step; upper origin and step;
//   thumbnail origin and step.
// - "#data_bg", 8 lines: the save-mode background (file; x, y; cols, rows; col, row), then the load-mode one.
// - "#object" and "#page_show_object" (only category page 0 is ever shown), as on the galleries.
// - "#number_data_no" (10 cells, 3 places), "#number_date" (13 cells, 11 places), "#number_time" (13 cells, 9
//   places): the cell lines (file, cols, rows, col, row), then the places (x, y). "#number_phase": one place,
//   then cell lines up to "##", the first 200 kept.
// - the menu buttons 0-7, "#button_init" (slot 0), "#button_return" 8, category buttons 10-19 (no action here)
//   and page buttons 20-29.
//
// A save writes the record and the thumbnail under temporary names and puts them in place together, the record
// last; a failed write is logged with the file's name, plays the cancel sound and leaves the slot as it was. A
// load that cannot be read leaves the game as it was and the screen standing. Reading a page never writes.
//
// Game thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/math/counter.h"
#include "scriptframe/frame/config_widgets.h"
#include "scriptframe/frame/menu_grid.h"
#include "scriptframe/frame/menu_pages.h"
#include "scriptframe/frame/menu_screen.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CExecuteDataScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr const char* kLayoutFile = "cfg\\DataScene.ini";
  static constexpr int kButtonCount = 100;
  static constexpr int kCaptionCount = 110;
  static constexpr int kPageCount = CMenuPages::kPageCount;
  static constexpr int kSaveButton = 0;
  static constexpr int kLoadButton = 1;
  static constexpr int kReturnButton = 8;
  static constexpr int kFirstSubPageButton = CMenuPages::kFirstSubPageButton;
  static constexpr int kLoadFadeFrames = 60;
  // The record's second int table: date and time in 0-5, the story phase in 6.
  static constexpr int kPhaseIndex = 6;
  enum LoadPhase : int { kLoadFading = 0, kLoadDone = 1, kLoadIdle = 2 };
  // The digit sets and how many places each has.
  enum Digits : int { kDigitsNumber = 0, kDigitsDate = 1, kDigitsTime = 2, kDigitsPhase = 3, kDigitSetCount = 4 };
  static constexpr int kMaxPlaces = 11;

  // What a page keeps of a slot's record.
  struct SlotSummary {
    bool valid = false;
    std::array<std::int32_t, kPhaseIndex + 1> values{};  // year, month, day, hour, minute, second, phase
  };

  CExecuteDataScene(CGameFrameWithScript* frame, bool loadMode, std::string layoutFile = kLayoutFile,
                    std::string boxFile = CGameScript_MessageBoxTask::kLayoutFile);
  ~CExecuteDataScene() override;

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void NotifyUpdateConfig(GameLibrary::CConfigData*) override {}

  // Page p (0-9): page buttons and decorations, then the slots' frames, records and thumbnails read again.
  void SetPage(int p);
  // Slot s (0-based over all pages) saved: record and thumbnail, together or not at all; false (logged, cancel
  // sound) when any write failed.
  bool SaveSlot(int s);
  // Slot s loaded through the frame, the screen returning once the record has been read; false (logged, the
  // screen and the call stack as they were) when it cannot be read.
  bool LoadSlot(int s);
  void RunPendingSave();
  void StartExitFade() { m_Menu.StartExitFade(); }

  // The files of slot n (1-based).
  static std::string RecordFile(int n);
  static std::string ThumbnailFile(int n);

  bool IsLoadMode() const { return m_LoadMode; }
  int GetPage() const { return m_Page; }
  int GetHoveredSlot() const { return m_Hovered; }
  int GetSelectedSlot() const { return m_Selected; }
  bool IsSavePending() const { return m_SavePending; }
  bool IsLoading() const { return m_Loading; }
  int GetLoadPhase() const { return m_LoadPhase; }
  // The slot number cell k of the current page shows.
  int SlotNumber(int k) const { return m_Page * m_Grid.GetCellsPerPage() + k + 1; }
  const SlotSummary& Summary(int k) const { return m_Slots[static_cast<std::size_t>(k)]; }
  CMenuScreen& Menu() { return m_Menu; }
  CMenuGrid& Grid() { return m_Grid; }
  CGameScript_DivideSpriteTask* PageObject(int slot) { return m_Pages.Object(slot); }
  CGameScript_DivideSpriteTask* Background() { return m_pBackground.get(); }

 private:
  void _ReadLayout();
  void _ReadBackground(CMenuLayoutReader& reader);
  void _ReadDigits(CMenuLayoutReader& reader, int set);
  // The screen holds its input while a save is pending or a load runs.
  void _Hold() { m_Menu.SetHeld(m_SavePending || m_Loading); }
  void _FramePushed(int k);
  void _UpdateLoad();
  void _DrawDetails();
  void _DrawFade(int alpha);
  template <typename Fn>
  void _ForEachTask(Fn fn);

  bool m_LoadMode;
  std::string m_LayoutFile;
  std::string m_BoxFile;
  CMenuScreen m_Menu;
  CMenuGrid m_Grid;
  CMenuPages m_Pages;
  std::unique_ptr<CGameScript_DivideSpriteTask> m_pBackground;
  std::array<std::unique_ptr<CConfigNumber>, kDigitSetCount> m_Digits;
  std::array<std::array<POINT, kMaxPlaces>, kDigitSetCount> m_Places{};
  std::array<SlotSummary, CMenuGrid::kMaxCells> m_Slots{};
  int m_Page = 0;
  int m_Hovered = -1;
  int m_Selected = -1;
  bool m_SavePending = false;
  bool m_Loading = false;
  int m_LoadPhase = kLoadIdle;
  Base::Math::CLinearCounter m_LoadFade;
  bool m_Initialized = false;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
