// What the picture gallery and the replay gallery share of their grids: the character figure of each of the
// seven pages, the tab, number and frame buttons that stay pushed until the screen pushes them up, and the
// drawing of pictures and cells at layout places times s. Game thread only.
#pragma once

#include "base/math/matrix.h"
#include "game/widget/widget_host.h"
#include "game/widget/widget_picture.h"
#include "gamebase/button/button.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

namespace GalleryGrid {

constexpr int kPageCount = 7;

// A page's character figure and its shadow.
struct FigureFiles {
  const char* figure;
  const char* shadow;
};
inline constexpr FigureFiles kFigures[kPageCount] = {
    {"sc\\sc_000_001_000_000_000.bmp", "obj\\sc_000_001_000_000_000_kage01.bmp"},
    {"sc\\sc_002_000_000_000_000.bmp", "obj\\sc_002_000_000_000_000_kage01.bmp"},
    {"sc\\sc_001_000_000_000_000.bmp", "obj\\sc_001_000_000_000_000_kage01.bmp"},
    {"sc\\sc_003_000_000_000_000.bmp", "obj\\sc_003_000_000_000_000_kage01.bmp"},
    {"sc\\sc_004_000_000_000_000.bmp", "obj\\sc_004_000_000_000_000_kage01.bmp"},
    {"sc\\sc_009_000_000_000_000.bmp", "obj\\sc_009_000_000_000_000_kage01.bmp"},
    {"sc\\sc_014_000_000_000_000.bmp", "obj\\sc_014_000_000_000_000_kage01.bmp"},
};

// A button with its five looks in column col of a sheet: pushed stays until the screen pushes it up.
inline void CreateStayingButton(VaduZiriZOV4er::GameBase::CButton& button,
                                VaduZiriZOV4er::Base::Graphics::Graphics3D::ITexture* sheet, int cols, int col) {
  button.Create(sheet, cols, WidgetLook::kLookRows, col, 0, col, 1, col, 2, col, 3, col, 4);
  button.SetAutoPushUp(false);
  button.SetEnablePushDown(true);
  button.SetEnablePushUp(false);
}

// The button's hit rectangle: its cell times s from where it stands.
inline void SetHitRect(VaduZiriZOV4er::GameBase::CButton& button, float s) {
  const POINT p = button.GetPos();
  const SIZE cell = button.GetSize();
  button.SetIntersectRect(p.x, p.y, p.x + LayoutPixels(cell.cx, s), p.y + LayoutPixels(cell.cy, s));
}

// The picture at the layout place (x, y) times s; nothing when it holds no picture.
inline void DrawPicture(VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& picture, float s, float x,
                        float y, std::uint32_t colour) {
  if (!picture.IsCreated()) return;
  VaduZiriZOV4er::Base::Math::Matrix4x4 identity;
  picture.DrawMatrixAt(LayoutPlacement(s, x, y, VaduZiriZOV4er::Base::Math::MatrixIdentity(identity)), 0.0f, 0.0f,
                       colour);
}

// Cell (col, row) of cells at the layout place (x, y) times s; nothing when the cells view no picture.
inline void DrawCell(const VaduZiriZOV4er::GameBase::CDivideTexture& cells, int col, int row, float s, float x,
                     float y, std::uint32_t colour) {
  if (cells.m_pTexture == nullptr) return;
  VaduZiriZOV4er::Base::Math::Matrix4x4 identity;
  cells.DrawMatrix(LayoutPlacement(s, x, y, VaduZiriZOV4er::Base::Math::MatrixIdentity(identity)), 0.0f, 0.0f,
                   colour, col, row);
}

}  // namespace GalleryGrid
