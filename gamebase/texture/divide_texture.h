// CDivideTexture views one texture as a grid of equal cells (the looks of a button, digits, frames of an
// animation) and draws or copies one cell. Drawing places the cells on float edges (cell (c, r) spans
// W * c / cols to W * (c + 1) / cols), so a sheet whose size is no multiple of the grid is drawn whole;
// GetCellSize, copies and pixel reads use whole pixels (W / cols). Cell indices are clamped into the grid. A
// grid with more columns than the picture is wide (or more rows than it is high) draws, copies and reads
// nothing, as without a texture.
// CSpriteTexture is a task that owns one picture and draws it at a position with an alpha.
#pragma once

#include <cstdint>
#include <string>

#include "base/math/matrix.h"
#include "gamebase/task/task.h"
#include "graphics3d/texture/texture.h"

namespace VaduZiriZOV4er::GameBase {

class CDivideTexture {
 public:
  using ITexture = Base::Graphics::Graphics3D::ITexture;

  CDivideTexture() = default;
  virtual ~CDivideTexture();

  // (W / cols, H / rows); (0, 0) without a texture.
  SIZE GetCellSize() const;
  // The cell unscaled with its top-left corner at (x, y), alpha-blended and modulated by the colour.
  bool Draw(int col, int row, float x, float y, std::uint32_t colour) const;
  // The cell through m x translation(x, y), about the cell's centre.
  bool DrawMatrix(const Base::Math::Matrix4x4& m, float x, float y, std::uint32_t colour, int col, int row) const;
  bool DrawMatrixAdd(const Base::Math::Matrix4x4& m, float x, float y, std::uint32_t colour, int col,
                     int row) const;
  bool DrawMatrixSub(const Base::Math::Matrix4x4& m, float x, float y, std::uint32_t colour, int col,
                     int row) const;
  // The pixel at (x, y) inside the cell; 0 without a texture or outside the picture.
  std::uint32_t GetCellPixel(int col, int row, int x, int y) const;

  // The cell's top-left corner in whole pixels (col * W / cols, row * H / rows), indices clamped.
  POINT GetCellOrigin(int col, int row) const;

  ITexture* m_pTexture = nullptr;  // borrowed; null draws nothing
  int m_Cols = 0;
  int m_Rows = 0;

 private:
  template <typename DrawFn>
  bool _DrawCentred(const Base::Math::Matrix4x4& m, float x, float y, int col, int row, DrawFn draw) const;
  // Indices clamped into the grid; the grid counts as at least 1 x 1.
  void _Clamp(int* col, int* row) const;
  // A texture whose pixels hold the grid.
  bool _HasGrid() const;
  Base::Graphics::Graphics3D::RectF _CellEdges(int col, int row) const;
};

// Copies the cell of the source sheet into the destination's top-left corner; false when either is missing.
bool CopyCellToTexture(Base::Graphics::Graphics3D::ITexture* destination, const CDivideTexture& source, int col,
                       int row);

class CSpriteTexture : public CTaskBase {
 public:
  CSpriteTexture() = default;
  ~CSpriteTexture() override;

  // Loads the picture (A8R8G8B8, managed, no colour key) at (0, 0) with alpha 255; false when it fails, which
  // leaves the sprite released.
  bool Load(const std::string& fileName);
  // Frees the picture and zeroes both rectangles and the alpha.
  void Release();
  void SetPos(int x, int y);
  // Stores the alpha clamped to 0..255 and returns it.
  int SetAlpha(int alpha);
  int GetAlpha() const { return m_Alpha; }
  RECT GetDestRect() const { return m_Dest; }
  RECT GetSrcRect() const { return m_Src; }
  // The rectangles as given (the strike effect writes them for its wipes and zooms).
  void SetDestRect(const RECT& dest) { m_Dest = dest; }
  void SetSrcRect(const RECT& src) { m_Src = src; }
  bool IsLoaded() { return m_Picture.IsCreated(); }

  void Update() override {}
  void Draw() override;
  // Frees the picture's video memory while suspended and rebuilds it on resume.
  void Suspend() override;
  void Resume() override;

  // Moves the destination when drawing; the strike effect shakes a sprite through it. 0 by default.
  int m_OffsetX = 0;
  int m_OffsetY = 0;

 private:
  Base::Graphics::Graphics3D::CTextureMulti m_Picture;
  RECT m_Dest{0, 0, 0, 0};
  RECT m_Src{0, 0, 0, 0};
  int m_Alpha = 0;
};

}  // namespace VaduZiriZOV4er::GameBase
