// CWindowSizePreview: on the display page of the configuration screen, how large a window size is against the
// user's desktop: a miniature screen (within 180 x 150 pixels, the desktop's shape kept) with a miniature window
// of the chosen size centred on it, tinted red when the window would not fit on the desktop, and the window size
// in digits above. The owner fades it through m_Alpha and lays it out with SetWindowType. Game thread.
#pragma once

#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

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
