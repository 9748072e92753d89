// CWindowSizePreview: on the display page of the configuration screen, how large a window size is against the
// user's desktop: a miniature screen (within 180 x 150 pixels, the desktop's shape kept) with a miniature window
// of the chosen size centred on it, tinted red when the window would not fit on the desktop, and the window size
// in digits above. The owner fades it through m_Alpha and lays it out with SetWindowType. Game thread.
#pragma once

#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

// The geometry both window-size previews share: a miniature of the desktop (a 1/divisor of it, within
// maxWidth x maxHeight, its shape kept) and a window of a size centred on it at the miniature's scale.
struct DesktopMiniature {
  float width = 0, height = 0;
  float factor = 0;  // miniature / desktop
};
DesktopMiniature FitDesktopMiniature(float desktopWidth, float desktopHeight, float divisor, float maxWidth,
                                     float maxHeight);

class CWindowSizePreview {
 public:
  // The window sizes of the size indexes (the window types' sizes, in their order).
  static constexpr int kSizeCount = 6;
  static constexpr int kSizes[kSizeCount][2] = {{1280, 720}, {1024, 576}, {800, 450},
                                                {1280, 960}, {1024, 768}, {800, 600}};
  static constexpr float kMiniWidth = 180.0f, kMiniHeight = 150.0f;

  // Where and how large a picture is drawn: its top-left corner, its size and its two scales.
  struct Placement {
    float x = 0, y = 0, width = 0, height = 0, scaleX = 0, scaleY = 0;
  };

  CWindowSizePreview() = default;
  CWindowSizePreview(const CWindowSizePreview&) = delete;
  CWindowSizePreview& operator=(const CWindowSizePreview&) = delete;

  // Loads the pictures ("obj\j002_005.bmp" the frame, "obj\a002_002.bmp" the screen, "obj\a002_001.bmp" the
  // window, "obj\e002_001.bmp" the digits 0-9, "obj\j002_006.bmp" the times sign); alpha 0, size index 0.
  void Load();
  // Lays the preview out for the size index with its frame's top-left corner at (x, y), everything scaled by p
  // (0 counts as 1), against the desktop's size (GetSystemMetrics).
  void SetWindowType(int index, float p, int x, int y);
  void Draw();
  void Release();

  // The window of the size index does not fit on the desktop (the window picture drawn larger than the screen
  // picture, with both pictures of one size).
  bool IsTooLarge() const { return m_Window.scaleX > m_Screen.scaleX || m_Window.scaleY > m_Screen.scaleY; }
  const Placement& GetScreen() const { return m_Screen; }
  const Placement& GetWindow() const { return m_Window; }
  // The size shown in digits: that of the size index; -1 (no digits) for an index outside 0-5.
  int GetShownWidth() const { return m_Index >= 0 && m_Index < kSizeCount ? kSizes[m_Index][0] : -1; }
  int GetShownHeight() const { return m_Index >= 0 && m_Index < kSizeCount ? kSizes[m_Index][1] : -1; }

  std::int32_t m_Alpha = 0;  // 0-255, written by the owner

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  // The digits of value (0-9999) from x, 11 x p apart, the thousands only for 1000 or more.
  void _DrawNumber(int value, float x, float y, std::uint32_t colour);

  CTextureMulti m_FramePicture;
  CTextureMulti m_ScreenPicture;
  CTextureMulti m_WindowPicture;
  CTextureMulti m_DigitSheet;
  CTextureMulti m_TimesSign;
  VaduZiriZOV4er::GameBase::CDivideTexture m_Digits;
  float m_X = 0, m_Y = 0, m_P = 1;
  std::int32_t m_ScreenWidth = 0, m_ScreenHeight = 0;
  std::int32_t m_Index = 0;
  Placement m_Screen;
  Placement m_Window;
};

// CStartUpWindowPreview: on the start-up chooser, the size under the pointer against the desktop: a miniature
// desktop (a fifth of it, within 300 x 170, its shape kept) centred on x = 400 at y = 120 of the chooser's
// 800 x 600 layout, the miniature window fading in centred on it, and the desktop tinted red when the window
// would not fit on it. A desktop that reports no size is taken as 800 x 600 (logged once per Load), so the
// miniature never divides by 0. Game thread.
class CStartUpWindowPreview {
 public:
  static constexpr float kMiniWidth = 300.0f, kMiniHeight = 170.0f, kDivisor = 5.0f, kTop = 120.0f;

  CStartUpWindowPreview() = default;
  CStartUpWindowPreview(const CStartUpWindowPreview&) = delete;
  CStartUpWindowPreview& operator=(const CStartUpWindowPreview&) = delete;

  // Loads the pictures ("obj\a002_002.bmp" the desktop, "obj\a002_001.bmp" the window) and lays the miniature
  // out for a layout width x height, against the desktop's size (GetSystemMetrics); kind -1, alpha 0, hidden.
  void Load(int width, int height);
  // Shows the window of size index kind (0-5) scaled by zoom (0 counts as 1), fading in from alpha 0.
  void SetWindowType(int kind, float zoom);
  void Draw();
  void Release();

  // The desktop's size as the miniature takes it (800 x 600 for a desktop that reported none).
  static void DesktopSize(int reportedWidth, int reportedHeight, int* width, int* height);
  bool IsTooLarge() const {
    return m_Window.scaleX > m_Desktop.scaleX || m_Window.scaleY > m_Desktop.scaleY;
  }
  const CWindowSizePreview::Placement& GetDesktop() const { return m_Desktop; }
  const CWindowSizePreview::Placement& GetWindow() const { return m_Window; }
  bool IsShown() const { return m_Shown; }
  int GetKind() const { return m_Kind; }

  std::int32_t m_Alpha = 0;  // 0-255 of the window picture, raised by the owner

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;

  CTextureMulti m_DesktopPicture;
  CTextureMulti m_WindowPicture;
  bool m_Shown = false;
  std::int32_t m_ScreenWidth = 0, m_ScreenHeight = 0;
  std::int32_t m_LayoutWidth = 800;
  std::int32_t m_Kind = -1;
  float m_Zoom = 1.0f;
  DesktopMiniature m_Mini;
  CWindowSizePreview::Placement m_Desktop;
  CWindowSizePreview::Placement m_Window;
};
