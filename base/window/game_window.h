// The game window: activation, minimise/maximise/restore as full screen, and the caption strip that drops
// down over the full-screen picture when the pointer touches the top edge.
#pragma once

#include "base/window/window.h"

namespace VaduZiriZOV4er::Base::AppFrame {

class CGameWindow : public CWindow {
 public:
  CGameWindow() = default;

  bool Create(const CWindowInfo& info) override;
  void Destroy() override;
  bool IsActive() override;
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool SetFullScreen(std::int32_t depth) override;
  ~CGameWindow() override;
  // Called after every change between window and full screen with the new full-screen depth (0: window).
  virtual void OnChangeWindowMode(std::int32_t depth);

  bool IsMenuBarShown() const { return m_bMenuBarShown; }
  HWND GetMenuBarHwnd() const { return m_hMenuBar; }
  std::int32_t GetMenuBarHeight() const { return m_MenuBarHeight; }
  std::int32_t GetMenuBarWidth() const { return m_MenuBarWidth; }

  // The strip's buttons at its right end, left to right: minimise, back to a window, close. The desktop does not
  // draw the strip on this platform: the game draws them over its picture, and a click on one (the game
  // window's client pixels under the strip) sends its command to the game window, as the strip's own buttons
  // do on the desktop the game was made for.
  static constexpr int kMenuBarButtons = 3;
  // A button's rectangle in a strip of that size (each four strip heights wide).
  static RECT MenuBarButtonRect(std::int32_t stripWidth, std::int32_t stripHeight, int button);
  // The button under client point (x, y) of the shown strip (a point above the picture, over the bars there, is
  // over the button below it); -1 for none.
  int MenuBarButtonAt(std::int32_t x, std::int32_t y) const;

 private:
  // The game's own answers to the game window's messages (0: not answered).
  LRESULT HandleGameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleSysCommand(WPARAM command);
  LRESULT MenuBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ShowMenuBar();
  void HideMenuBar();
  void PaintBlack();
  void ReturnToRememberedFullScreen();

  bool m_bMinimizedFromFullScreen = false;
  std::int32_t m_RememberedDepth = 0;
  bool m_bMenuBarShown = false;
  bool m_bFirstErase = false;
  HWND m_hMenuBar = nullptr;
  std::int32_t m_MenuBarWidth = 0;
  std::int32_t m_MenuBarHeight = 0;
  bool m_bActive = false;
  bool m_bMenuBarActive = false;
};

}  // namespace VaduZiriZOV4er::Base::AppFrame
