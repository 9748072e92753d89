// What the picture gallery and the replay gallery share of their grids: the character figure of each of the
// seven pages and the tab, number and frame buttons that stay pushed until the screen pushes them up. Game
// thread only.
#pragma once

#include "game/widget/widget_picture.h"
#include "gamebase/button/button.h"
#include "graphics3d/texture/texture.h"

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

}  // namespace GalleryGrid
