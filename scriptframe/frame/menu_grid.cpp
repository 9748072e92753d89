/*
 * Builds and runs one page of menu cells, each a lower button frame, an optional picture, an upper
 * button frame and a caption. The layout reads give the grid size, the frame looks and the
 * placements; SetCell turns them into sprites at once, so both must be set before cells are
 * filled, and later layout changes do not move cells already made. Update then feeds the pointer
 * to both frame layers and reports the pushed cell, and the three draw methods paint one layer
 * each across the page.
 */
#include "scriptframe/frame/menu_grid.h"

#include "base/util/utility.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {
constexpr int kFrameKind = 0;  // a frame stays down once pushed
constexpr int kPictureCells = 1;
}  // namespace

CMenuGrid::CMenuGrid(GameBase::CTexturePool* pool) : m_pPool(pool), m_Captions(pool, kMaxCells) {}

CMenuGrid::~CMenuGrid() { Clear(); }

void CMenuGrid::SetSize(int columns, int rows) {
  m_Columns = columns;
  m_Rows = rows;
  if (columns <= 0 || rows <= 0) {
    // At least one cell per page keeps the division in PageCount valid for an empty or negative
    // size.
    m_CellsPerPage = 1;
    return;
  }
  // Multiplied in 64 bits because two large int values from a layout, such as 70000 x 70000, would
  // overflow before the cap applied.
  const std::int64_t cells = static_cast<std::int64_t>(columns) * rows;
  m_CellsPerPage = static_cast<int>(cells > kMaxCells ? kMaxCells : cells);
}

void CMenuGrid::ReadSize(CMenuLayoutReader& reader) {
  std::int32_t columns = 0, rows = 0;
  if (!reader.Pair(&columns, &rows)) reader.CutShort("升目の数");
  if (columns <= 0 || rows <= 0) {
    reader.Log("升目の数が 0 以下です: " + std::to_string(columns) + " x " + std::to_string(rows));
  } else if (static_cast<std::int64_t>(columns) * rows > kMaxCells) {
    reader.Log("升目の数が多すぎます (" + std::to_string(kMaxCells) + " まで): " + std::to_string(columns) + " x " +
               std::to_string(rows));
  }
  SetSize(columns, rows);
}

void CMenuGrid::ReadFrameSection(CMenuLayoutReader& reader, bool captions) {
  m_Looks = {};
  m_At = {};
  m_CaptionKind = 0;
  // After the first failed read, whole stops every later one, so the remaining looks and
  // placements keep the zeros set above. The order of the reads is the layout's order: both file
  // names, each layer's division and cell pairs, the placements, then the caption kind.
  bool whole = reader.Text(&m_Looks[kLower].file) && reader.Text(&m_Looks[kUpper].file);
  for (FrameLook& look : m_Looks) {
    whole = whole && reader.Pair(&look.cols, &look.rows);
    for (auto& cell : look.cells) whole = whole && reader.Pair(&cell[0], &cell[1]);
  }
  const int placements = captions ? kCaptionAt + 1 : kPictureAt + 1;
  for (int i = 0; i < placements; ++i) {
    Placement& at = m_At[static_cast<std::size_t>(i)];
    whole = whole && reader.Pair(&at.x, &at.y) && reader.Pair(&at.dx, &at.dy);
  }
  if (!captions) {
    if (!whole) reader.CutShort("枠");
    return;
  }
  std::string kind;
  whole = whole && reader.Text(&kind);
  if (!whole) {
    reader.CutShort("枠");
    return;
  }
  m_CaptionKind = Base::StringToInt(kind);
  if (m_CaptionKind < 0 || m_CaptionKind >= kCaptionKindCount) {
    reader.Log("キャプションの種類が範囲外です: " + kind);
  }
}

int CMenuGrid::PageCount(int count) const {
  if (count <= 0 || GetShownCells() == 0) return 1;
  // Rounds up: with 12 cells per page, 24 entries give 35 / 12 = 2 pages and 25 give 36 / 12 = 3.
  return (count + m_CellsPerPage - 1) / m_CellsPerPage;
}

CGameScript_DivideSpriteTask* CMenuGrid::Picture(int k) {
  return k >= 0 && k < kMaxCells ? m_Pictures[static_cast<std::size_t>(k)].get() : nullptr;
}

void CMenuGrid::Clear() {
  // Cells from m_Used up were never filled, since SetCell raises it past each index it writes.
  for (int k = 0; k < m_Used; ++k) {
    const auto i = static_cast<std::size_t>(k);
    m_Lower[i].reset();
    m_Upper[i].reset();
    m_Pictures[i].reset();
  }
  m_Used = 0;
  m_Captions.Release();
}

std::unique_ptr<CGameScript_ButtonSpriteTask> CMenuGrid::_MakeFrame(int layer, int k, bool enabled) {
  const FrameLook& look = m_Looks[static_cast<std::size_t>(layer)];
  auto frame = std::make_unique<CGameScript_ButtonSpriteTask>(m_pPool);
  // An unusable look still yields a frame object, unloaded and unplaced, so a filled cell has a
  // non-null frame in both layers.
  if (look.file.empty() || look.cols <= 0 || look.rows <= 0) return frame;
  const auto& c = look.cells;
  if (frame->Load(kFrameKind, look.file, true, look.cols, look.rows, c[0][0], c[0][1], c[1][0], c[1][1], c[2][0],
                  c[2][1], c[3][0], c[3][1], c[4][0], c[4][1])) {
    const POINT at = m_At[static_cast<std::size_t>(layer == kLower ? kLowerAt : kUpperAt)].At(k, m_Columns);
    frame->SetPos(at.x, at.y);
    frame->SetAlpha(255);
    if (!enabled) frame->Disable();
  }
  return frame;
}

void CMenuGrid::SetCell(int k, bool enabled, const std::string& picture, const std::string& caption,
                        bool colorKey) {
  if (k < 0 || k >= GetShownCells()) return;
  const auto i = static_cast<std::size_t>(k);
  // A high-water mark, not a count of filled cells: filling only cell 5 makes it 6 and leaves
  // cells 0-4 null, which is why the loops below test each pointer.
  if (k >= m_Used) m_Used = k + 1;
  m_Lower[i] = _MakeFrame(kLower, k, enabled);
  m_Upper[i] = _MakeFrame(kUpper, k, enabled);
  // Picture and caption are reset before the early return, so a disabled cell keeps nothing from
  // the entry it showed before.
  m_Pictures[i].reset();
  m_Captions.Setup(k, std::string(), 0, 0, 0);
  if (!enabled) return;
  if (!picture.empty()) {
    auto sprite = std::make_unique<CGameScript_DivideSpriteTask>(m_pPool);
    if (sprite->Load(picture, colorKey, kPictureCells, kPictureCells)) {
      const POINT at = m_At[kPictureAt].At(k, m_Columns);
      sprite->m_Transform.x = at.x;
      sprite->m_Transform.y = at.y;
      sprite->SetAlpha(255);
      m_Pictures[i] = std::move(sprite);
    }
  }
  const POINT at = m_At[kCaptionAt].At(k, m_Columns);
  m_Captions.Setup(k, caption, at.x, at.y, m_CaptionKind);
}

void CMenuGrid::Update(bool offered, bool click, POINT pos, int* pushed, bool* pointerSound) {
  *pushed = -1;
  *pointerSound = false;
  m_Captions.Update();  // the motions started in earlier frames go on, as the menu's captions do
  bool over = false;
  for (int layer : {kUpper, kLower}) {
    Frames& frames = layer == kUpper ? m_Upper : m_Lower;
    for (int k = 0; k < m_Used; ++k) {
      CGameScript_ButtonSpriteTask* frame = frames[static_cast<std::size_t>(k)].get();
      if (frame == nullptr) continue;
      if (offered) {
        frame->UpdateInput(click, pos.x, pos.y);
      } else {
        // While input is not offered, the frames get no click and a point of -1, -1 in place of
        // the real pointer, yet their own Update still runs.
        frame->UpdateInput(false, -1, -1);
      }
      frame->Update();
      if (layer == kLower) continue;  // the lower frames only show their looks
      // Tests the real position even when input is not offered, so a caption already showing stays
      // while the pointer rests on its cell.
      if (frame->HasButton() && !frame->IsPush() && !frame->IsDisable() &&
          Base::IsPointInRect(frame->GetIntersectRect(), pos)) {
        over = true;
      }
      if (frame->IsIntersectMouseFirst()) {
        *pointerSound = true;
        m_Captions.Show(k);
      }
      // If several upper frames go down in one update, the lowest cell index is reported.
      if (frame->IsPushDown() && *pushed < 0) *pushed = k;
    }
  }
  if (!over) m_Captions.HideAll();
}

// Releases frames that stay down after a push; both layers are covered because Update sends both
// the same clicks.
void CMenuGrid::PushUpAll() {
  for (auto* layer : {&m_Lower, &m_Upper}) {
    for (int k = 0; k < m_Used; ++k) {
      CGameScript_ButtonSpriteTask* frame = (*layer)[static_cast<std::size_t>(k)].get();
      if (frame != nullptr && !frame->IsDisable()) frame->PushUp();
    }
  }
}

void CMenuGrid::DrawLower() {
  for (int k = 0; k < m_Used; ++k) {
    if (auto& frame = m_Lower[static_cast<std::size_t>(k)]) frame->Draw();
  }
}

// Pictures have a pass of their own so that, drawn between the other two, they lie over every
// lower frame and under every upper one, even where neighbouring cells overlap.
void CMenuGrid::DrawPictures() {
  for (int k = 0; k < m_Used; ++k) {
    if (auto& picture = m_Pictures[static_cast<std::size_t>(k)]) picture->Draw();
  }
}

void CMenuGrid::DrawUpper() {
  for (int k = 0; k < m_Used; ++k) {
    if (auto& frame = m_Upper[static_cast<std::size_t>(k)]) frame->Draw();
  }
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
