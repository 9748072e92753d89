// CMenuGrid: the grid of cells the scripted galleries, the music room and the save/load screen lay out from their
// layout texts. A cell is two frame buttons over each other (the lower one drawn below the cell's picture and
// never acting, the upper one drawn above it and clicked), a picture and a hover caption; the cells of a page are
// numbered row by row, cell k at origin + (k mod columns) x step x, (k div columns) x step y.
//
// The grid's size comes from a "#page_frame_num" line (columns, rows), its looks from the 23 lines of a "#frame"
// section (ReadFrameSection). Cells per page are kept within 1-500: a grid of 0 columns or rows (or none at all)
// shows no cell and counts as one cell per page, so a screen always has one page to show; a larger one is cut to
// 500 cells with a log line.
//
// Game thread only; nothing here takes a lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "scriptframe/frame/menu_layout.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CMenuGrid {
 public:
  static constexpr int kMaxCells = 500;
  static constexpr int kFrameLines = 23;

  // The "#frame" values.
  struct FrameLook {
    std::string file;
    std::int32_t cols = 0, rows = 0;
    std::int32_t cells[5][2] = {};  // normal, pointer-over, pushed, pushed-and-over, disabled
  };
  struct Placement {
    std::int32_t x = 0, y = 0, dx = 0, dy = 0;
    POINT At(int k, int columns) const {
      return POINT{x + (k % columns) * dx, y + (k / columns) * dy};
    }
  };

  explicit CMenuGrid(GameBase::CTexturePool* pool);
  ~CMenuGrid();
  CMenuGrid(const CMenuGrid&) = delete;
  CMenuGrid& operator=(const CMenuGrid&) = delete;

  // "#page_frame_num": columns, rows.
  void ReadSize(CMenuLayoutReader& reader);
  // "#frame": lower and upper image, their grids and looks, the four placements (lower, upper, picture,
  // caption) and the caption kind; values after an early "##" keep 0. Without captions (the save and load
  // screen's layout) the section ends after the picture placement.
  void ReadFrameSection(CMenuLayoutReader& reader, bool captions = true);
  void SetSize(int columns, int rows);

  int GetColumns() const { return m_Columns; }
  int GetRows() const { return m_Rows; }
  // Cells a page holds for the page arithmetic (1-500); GetShownCells is 0 without a grid.
  int GetCellsPerPage() const { return m_CellsPerPage; }
  int GetShownCells() const { return m_Columns > 0 && m_Rows > 0 ? m_CellsPerPage : 0; }
  // Pages needed for count items: at least 1, and 1 without a grid.
  int PageCount(int count) const;

  // Every cell emptied: frames, pictures and captions released.
  void Clear();
  // Cell k gets its two frames (disabled when !enabled), and, when enabled, its picture and caption (files may
  // be empty; a picture that does not load leaves the cell without one, logged once per file). colorKey: the
  // pool's colour-key switch for the picture.
  void SetCell(int k, bool enabled, const std::string& picture, const std::string& caption, bool colorKey = true);

  // The upper frames offered the pointer (none when !offered), updated; the lower ones likewise. pushed: the
  // cell whose upper frame went down this frame (-1 for none); pointerSound: a frame the pointer entered. The
  // caption of an entered cell moves in, the others out; all move out when the pointer is over no upper frame
  // (a pushed one does not count).
  void Update(bool offered, bool click, POINT pos, int* pushed, bool* pointerSound);
  // Every frame of both layers pushed up; disabled ones stay disabled.
  void PushUpAll();

  CGameScript_ButtonSpriteTask* Upper(int k) { return _Cell(k, m_Upper); }
  CGameScript_ButtonSpriteTask* Lower(int k) { return _Cell(k, m_Lower); }
  CGameScript_DivideSpriteTask* Picture(int k);
  CMenuCaptions& Captions() { return m_Captions; }
  const FrameLook& GetLook(int layer) const { return m_Looks[static_cast<std::size_t>(layer)]; }

  void DrawLower();
  void DrawPictures();
  void DrawUpper();
  template <typename Fn>
  void ForEachTask(Fn fn) {
    for (auto* layer : {&m_Lower, &m_Upper}) {
      for (auto& frame : *layer) {
        if (frame) fn(static_cast<GameBase::ITask&>(*frame));
      }
    }
    for (auto& picture : m_Pictures) {
      if (picture) fn(static_cast<GameBase::ITask&>(*picture));
    }
  }

  enum Layer : int { kLower = 0, kUpper = 1 };
  enum PlacementIndex : int { kLowerAt = 0, kUpperAt = 1, kPictureAt = 2, kCaptionAt = 3 };

 private:
  using Frames = std::array<std::unique_ptr<CGameScript_ButtonSpriteTask>, kMaxCells>;
  CGameScript_ButtonSpriteTask* _Cell(int k, Frames& frames) {
    return k >= 0 && k < kMaxCells ? frames[static_cast<std::size_t>(k)].get() : nullptr;
  }
  std::unique_ptr<CGameScript_ButtonSpriteTask> _MakeFrame(int layer, int k, bool enabled);

  GameBase::CTexturePool* m_pPool;
  std::int32_t m_Columns = 0;
  std::int32_t m_Rows = 0;
  int m_CellsPerPage = 1;
  std::array<FrameLook, 2> m_Looks;
  std::array<Placement, 4> m_At;
  std::int32_t m_CaptionKind = 0;
  Frames m_Lower;
  Frames m_Upper;
  std::array<std::unique_ptr<CGameScript_DivideSpriteTask>, kMaxCells> m_Pictures;
  CMenuCaptions m_Captions;
  int m_Used = 0;  // cells set since the last Clear
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
