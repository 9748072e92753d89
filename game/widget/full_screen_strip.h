// The caption strip of full screen. On the desktop the game was made for, the strip that drops down when the
// pointer touches the top edge in full screen is a window's caption with the title and the window's buttons;
// here the desktop does not draw it, so the game draws it over its picture while the game window shows it: the
// bar ("obj\fs_strip.bmp") and the three buttons of the window's strip ("obj\fs_strip_buttons.bmp": minimise,
// back to a window, close; five looks each), stretched to the strip's size. The window turns the strip's clicks
// into its commands (CGameWindow::MenuBarButtonAt).
#pragma once

#include "base/window/game_window.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

class CFullScreenStrip {
 public:
  // Draws the strip of the window when it is shown (the pictures are loaded at the first such frame); the
  // button under the pointer shows pointed, and pushed while the left button is held.
  void Draw(const VaduZiriZOV4er::Base::AppFrame::CGameWindow& window, HWND hwnd);

 private:
  bool m_bLoaded = false;
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti m_Bar;
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti m_ButtonSheet;
  VaduZiriZOV4er::GameBase::CDivideTexture m_Buttons;
};
