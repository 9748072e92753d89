// The layout of the menu screens, in 1280 x 720 units times s = window width / 1280: buttons placed with their
// hit rectangles, pictures and sheet cells drawn at layout places. Game thread only.
#pragma once

#include "base/math/matrix.h"
#include "game/widget/widget_host.h"
#include "game/widget/widget_picture.h"
#include "gamebase/button/button.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

namespace MenuLayout {

// A button at the layout place (x, y) times s, its hit rectangle its cell times s from there: pushed down by
// the pointer, up again by itself when autoPushUp, by the pointer when enablePushUp.
inline void PlaceButton(VaduZiriZOV4er::GameBase::CButton& button, int x, int y, float s, bool autoPushUp,
                        bool enablePushUp) {
  button.SetAutoPushUp(autoPushUp);
  button.SetEnablePushDown(true);
  button.SetEnablePushUp(enablePushUp);
  const int px = LayoutPixels(x, s), py = LayoutPixels(y, s);
  button.SetPos(px, py);
  const SIZE cell = button.GetSize();
  button.SetIntersectRect(px, py, px + LayoutPixels(cell.cx, s), py + LayoutPixels(cell.cy, s));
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

}  // namespace MenuLayout
