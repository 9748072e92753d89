/*
 * Draws the window's caption strip over the game picture: the stretched bar first, then each
 * button in the look its pointer state calls for. The window is asked for visibility, size and
 * button rectangles on every call, so just the pictures are kept here, loaded at the first visible
 * frame.
 */
#include "game/widget/full_screen_strip.h"

#include "base/math/matrix.h"
#include "game/widget/widget_picture.h"
#include "platform/win32/input.h"

namespace {

namespace Math = VaduZiriZOV4er::Base::Math;
using VaduZiriZOV4er::Base::AppFrame::CGameWindow;

constexpr const char* kFullScreenStripOwner = "CFullScreenStrip";

// The picture's size stretched over the rectangle.
Math::Matrix4x4 Stretch(const RECT& r, float width, float height) {
  // The scaling comes before the move, so the offset stays in pixels: a picture 640 wide on a
  // strip 1280 wide gets factor 2 and still starts at r.left.
  Math::Matrix4x4 scale, move, out;
  Math::MatrixScaling(scale, static_cast<float>(r.right - r.left) / width, static_cast<float>(r.bottom - r.top) / height,
                      1.0f);
  Math::MatrixTranslation(move, static_cast<float>(r.left), static_cast<float>(r.top), 0.0f);
  Math::MatrixMultiply(out, scale, move);
  return out;
}

}  // namespace

void CFullScreenStrip::Draw(const CGameWindow& window, HWND hwnd) {
  if (!window.IsMenuBarShown() || window.GetMenuBarHeight() <= 0) return;
  if (!m_bLoaded) {
    // Set before the loading, so a picture that fails to load is not tried again every frame.
    m_bLoaded = true;
    LoadWidgetPicture(m_Bar, "obj\\fs_strip.bmp", kFullScreenStripOwner);
    LoadWidgetStrip(m_ButtonSheet, m_Buttons, "obj\\fs_strip_buttons.bmp", CGameWindow::kMenuBarButtons,
                    WidgetLook::kLookRows, kFullScreenStripOwner);
  }
  const std::int32_t width = window.GetMenuBarWidth(), height = window.GetMenuBarHeight();
  if (const SIZE bar = m_Bar.GetSize(); m_Bar.IsCreated() && bar.cx > 0 && bar.cy > 0) {
    m_Bar.DrawMatrixAt(Stretch(RECT{0, 0, width, height}, static_cast<float>(bar.cx), static_cast<float>(bar.cy)),
                       0.0f, 0.0f, WidgetLook::kOpaqueWhite);
  }
  if (m_Buttons.m_pTexture == nullptr) return;
  POINT pointer{0, 0};
  GetCursorPos(&pointer);
  ScreenToClient(hwnd, &pointer);
  const int under = window.MenuBarButtonAt(pointer.x, pointer.y);
  // The high bit means the button is down now. It counts just for the strip button under the
  // pointer; the others draw look 0.
  const bool held = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
  const SIZE cell = m_Buttons.GetCellSize();
  if (cell.cx <= 0 || cell.cy <= 0) return;
  for (int button = 0; button < CGameWindow::kMenuBarButtons; ++button) {
    // The looks' rows: normal, pointed, pushed, pushed and pointed.
    const int look = button == under ? (held ? 3 : 1) : 0;
    const RECT r = CGameWindow::MenuBarButtonRect(width, height, button);
    m_Buttons.DrawMatrix(Stretch(r, static_cast<float>(cell.cx), static_cast<float>(cell.cy)), 0.0f, 0.0f,
                         WidgetLook::kOpaqueWhite, button, look);
  }
}
