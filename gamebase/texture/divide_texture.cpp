/*
 * Cuts a borrowed texture into grid cells to draw, read or copy one of them, and lets a sprite own
 * and draw a whole picture. The cell methods ask _HasGrid before they touch the texture, then
 * clamp the indices. Draws take their source from the float edges of _CellEdges, while copies and
 * pixel reads start at the whole-pixel GetCellOrigin. The sprite keeps a source and a destination
 * rectangle that Load fills and Draw combines with the alpha and the offsets.
 */
#include "gamebase/texture/divide_texture.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameBase {

using Base::Graphics::Graphics3D::ITexture;
using Base::Graphics::Graphics3D::RectF;
using Base::Math::Matrix4x4;

// ---- CDivideTexture ----------------------------------------------------------------------------------------

CDivideTexture::~CDivideTexture() {
  // The pointer is borrowed, so it is dropped here without a release.
  m_pTexture = nullptr;
  m_Cols = 0;
  m_Rows = 0;
}

// Counts below 1 are treated as 1, which keeps the upper bound at 0 or more; std::clamp is
// undefined when its bounds are reversed. With 4 columns, column 7 becomes 3 and column -2 becomes
// 0.
void CDivideTexture::_Clamp(int* col, int* row) const {
  *col = std::clamp(*col, 0, std::max(m_Cols, 1) - 1);
  *row = std::clamp(*row, 0, std::max(m_Rows, 1) - 1);
}

bool CDivideTexture::_HasGrid() const {
  if (m_pTexture == nullptr) return false;
  // A grid with more cells across or down than the picture has pixels has no cells to show.
  const SIZE size = m_pTexture->GetSize();
  // For a picture with pixels this guarantees that the integer divisions in GetCellSize give at
  // least 1.
  return std::max(m_Cols, 1) <= std::max<LONG>(size.cx, 1) && std::max(m_Rows, 1) <= std::max<LONG>(size.cy, 1);
}

SIZE CDivideTexture::GetCellSize() const {
  if (!_HasGrid()) return SIZE{0, 0};
  const SIZE size = m_pTexture->GetSize();
  return SIZE{size.cx / std::max(m_Cols, 1), size.cy / std::max(m_Rows, 1)};
}

// Needs a texture, so callers check _HasGrid first.
RectF CDivideTexture::_CellEdges(int col, int row) const {
  _Clamp(&col, &row);
  const SIZE size = m_pTexture->GetSize();
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  const float cols = static_cast<float>(std::max(m_Cols, 1)), rows = static_cast<float>(std::max(m_Rows, 1));
  // A cell's right edge is the same expression as its neighbour's left edge, so the two meet
  // without a gap: 100 pixels in 3 columns put column 1 at 33.33 to 66.67.
  return RectF{w * static_cast<float>(col) / cols, h * static_cast<float>(row) / rows,
               w * static_cast<float>(col + 1) / cols, h * static_cast<float>(row + 1) / rows};
}

POINT CDivideTexture::GetCellOrigin(int col, int row) const {
  if (!_HasGrid()) return POINT{0, 0};
  _Clamp(&col, &row);
  const SIZE size = m_pTexture->GetSize();
  // The product is taken in 64 bits so that it cannot overflow, and before the division so that
  // rounding does not add up. 10 pixels in 4 columns start at 0, 2, 5 and 7.
  return POINT{static_cast<LONG>(std::int64_t{col} * size.cx / std::max(m_Cols, 1)),
               static_cast<LONG>(std::int64_t{row} * size.cy / std::max(m_Rows, 1))};
}

bool CDivideTexture::Draw(int col, int row, float x, float y, std::uint32_t colour) const {
  if (!_HasGrid()) return false;
  const RectF src = _CellEdges(col, row);
  // The destination takes the source's float size, which keeps the cell unscaled.
  const RectF dst{x, y, x + (src.right - src.left), y + (src.bottom - src.top)};
  return m_pTexture->DrawStretch(dst, src, colour);
}

// Shared body of the three matrix draws; the callable only chooses the texture's blend method and
// runs before this returns, so it may capture by reference.
template <typename DrawFn>
bool CDivideTexture::_DrawCentred(const Matrix4x4& m, float x, float y, int col, int row, DrawFn draw) const {
  if (!_HasGrid()) return false;
  Matrix4x4 move, full;
  Base::Math::MatrixTranslation(move, x, y, 0.0f);
  Base::Math::MatrixMultiply(full, m, move);
  const RectF src = _CellEdges(col, row);
  const RectF dst{x, y, x + (src.right - src.left), y + (src.bottom - src.top)};
  const SIZE cell = GetCellSize();
  // Halving as floats keeps the half pixel: a cell 33 wide has its centre at 16.5.
  return draw(full, dst, src, static_cast<float>(cell.cx) / 2.0f, static_cast<float>(cell.cy) / 2.0f);
}

bool CDivideTexture::DrawMatrix(const Matrix4x4& m, float x, float y, std::uint32_t colour, int col,
                                int row) const {
  return _DrawCentred(m, x, y, col, row, [&](const Matrix4x4& full, const RectF& dst, const RectF& src, float cx,
                                             float cy) {
    return m_pTexture->DrawMatrixCenter(full, dst, src, colour, cx, cy);
  });
}

bool CDivideTexture::DrawMatrixAdd(const Matrix4x4& m, float x, float y, std::uint32_t colour, int col,
                                   int row) const {
  return _DrawCentred(m, x, y, col, row, [&](const Matrix4x4& full, const RectF& dst, const RectF& src, float cx,
                                             float cy) {
    return m_pTexture->DrawAddMatrixCenter(full, dst, src, colour, cx, cy);
  });
}

bool CDivideTexture::DrawMatrixSub(const Matrix4x4& m, float x, float y, std::uint32_t colour, int col,
                                   int row) const {
  return _DrawCentred(m, x, y, col, row, [&](const Matrix4x4& full, const RectF& dst, const RectF& src, float cx,
                                             float cy) {
    return m_pTexture->DrawSubMatrixCenter(full, dst, src, colour, cx, cy);
  });
}

// Only the cell indices are clamped; x and y are added to the origin as they are, so the caller
// keeps them below GetCellSize to stay in the cell.
std::uint32_t CDivideTexture::GetCellPixel(int col, int row, int x, int y) const {
  if (!_HasGrid()) return 0;
  const POINT origin = GetCellOrigin(col, row);
  return Base::Graphics::Graphics3D::GetTexturePixel(POINT{origin.x + x, origin.y + y}, m_pTexture);
}

bool CopyCellToTexture(ITexture* destination, const CDivideTexture& source, int col, int row) {
  // A zero width also stands for a missing texture or too fine a grid, so m_pTexture is not null
  // beyond this test.
  if (destination == nullptr || source.GetCellSize().cx == 0) return false;
  const POINT origin = source.GetCellOrigin(col, row);
  const SIZE cell = source.GetCellSize();
  return destination->CopyFromTexture(source.m_pTexture, 0, 0, origin.x, origin.y, cell.cx, cell.cy);
}

// ---- CSpriteTexture ----------------------------------------------------------------------------------------

CSpriteTexture::~CSpriteTexture() { Release(); }

bool CSpriteTexture::Load(const std::string& fileName) {
  Release();
  if (!m_Picture.LoadFromFile(fileName.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return false;
  // SetPos reads the picture's size, so it has to follow the load.
  SetPos(0, 0);
  SetAlpha(255);
  return true;
}

void CSpriteTexture::Release() {
  m_Picture.Release();
  m_Dest = RECT{0, 0, 0, 0};
  m_Src = RECT{0, 0, 0, 0};
  m_Alpha = 0;
}

// Resets both rectangles to the full picture, which discards what SetDestRect and SetSrcRect
// stored.
void CSpriteTexture::SetPos(int x, int y) {
  const SIZE size = m_Picture.GetSize();
  m_Dest = RECT{x, y, x + size.cx, y + size.cy};
  m_Src = RECT{0, 0, size.cx, size.cy};
}

int CSpriteTexture::SetAlpha(int alpha) {
  m_Alpha = std::clamp(alpha, 0, 255);
  return m_Alpha;
}

void CSpriteTexture::Draw() {
  if (m_Alpha == 0) return;  // a clear sprite changes no pixel: its draw is skipped
  const auto f = [](LONG v) { return static_cast<float>(v); };
  // The offsets are added to a copy, so a shaken sprite returns to its place once they are 0
  // again.
  const RectF dst{f(m_Dest.left + m_OffsetX), f(m_Dest.top + m_OffsetY), f(m_Dest.right + m_OffsetX),
                  f(m_Dest.bottom + m_OffsetY)};
  const RectF src{f(m_Src.left), f(m_Src.top), f(m_Src.right), f(m_Src.bottom)};
  // The alpha goes into the top byte over white: 128 gives 0x80FFFFFF. SetAlpha's clamp keeps it
  // within that byte.
  m_Picture.DrawStretch(dst, src, (static_cast<std::uint32_t>(m_Alpha) << 24) | 0xFFFFFFu);
}

// Neither call goes through Release(), so the rectangles and the alpha survive a suspend.
void CSpriteTexture::Suspend() { m_Picture.Unload(); }
void CSpriteTexture::Resume() { m_Picture.Reload(); }

}  // namespace VaduZiriZOV4er::GameBase
