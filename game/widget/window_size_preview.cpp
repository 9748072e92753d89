#include "game/widget/window_size_preview.h"

#include "game/widget/widget_picture.h"
#include "platform/win32/window.h"

namespace Math = VaduZiriZOV4er::Base::Math;

namespace {
constexpr const char* kOwner = "CWindowSizePreview";
constexpr int kDigitCols = 10;
constexpr std::uint32_t kTint = 0xFF8080u;
constexpr float kScreenDrop = 25.0f;  // the miniature screen sits this much below the frame's centre
constexpr float kDigitsY = 64.0f, kSignY = 62.0f;
constexpr float kWidthThousandsX = 32.0f, kWidthHundredsX = 43.0f, kHeightX = 121.0f, kDigitStep = 11.0f;

// translation(x, y) after scaling by (sx, sy).
Math::Matrix4x4 Placed(float sx, float sy, float x, float y) {
  Math::Matrix4x4 scale, move, out;
  Math::MatrixScaling(scale, sx, sy, 1.0f);
  Math::MatrixTranslation(move, x, y, 0.0f);
  Math::MatrixMultiply(out, scale, move);
  return out;
}

float Ratio(float length, VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& picture, bool wide) {
  const SIZE size = picture.GetSize();
  const LONG side = wide ? size.cx : size.cy;
  return side > 0 ? length / static_cast<float>(side) : 0.0f;
}
}  // namespace

void CWindowSizePreview::Load() {
  LoadWidgetPicture(m_FramePicture, "obj\\j002_005.bmp", kOwner);
  LoadWidgetPicture(m_ScreenPicture, "obj\\a002_002.bmp", kOwner);
  LoadWidgetPicture(m_WindowPicture, "obj\\a002_001.bmp", kOwner);
  LoadWidgetStrip(m_DigitSheet, m_Digits, "obj\\e002_001.bmp", kDigitCols, 1, kOwner);
  LoadWidgetPicture(m_TimesSign, "obj\\j002_006.bmp", kOwner);
  m_Alpha = 0;
  m_Index = 0;
}

void CWindowSizePreview::Release() {
  m_Digits.m_pTexture = nullptr;
  for (CTextureMulti* t : {&m_FramePicture, &m_ScreenPicture, &m_WindowPicture, &m_DigitSheet, &m_TimesSign})
    t->Release();
}

void CWindowSizePreview::SetWindowType(int index, float p, int x, int y) {
  m_P = p == 0.0f ? 1.0f : p;
  m_X = static_cast<float>(x);
  m_Y = static_cast<float>(y);
  m_Index = index;
  m_ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  const float W = static_cast<float>(m_ScreenWidth), H = static_cast<float>(m_ScreenHeight);
  // The miniature keeps the desktop's shape within kMiniWidth x kMiniHeight (a tenth of it when smaller).
  float w = W / 10.0f, h = H / 10.0f, f = 0.1f;
  if (w > kMiniWidth) {
    w = kMiniWidth;
    f = kMiniWidth / W;
    h = H * f;
  }
  if (h > kMiniHeight) {
    h = kMiniHeight;
    f = kMiniHeight / H;
    w = W * f;
  }
  const SIZE frame = m_FramePicture.GetSize();
  m_Screen.width = m_P * w;
  m_Screen.height = m_P * h;
  m_Screen.scaleX = Ratio(m_Screen.width, m_ScreenPicture, true);
  m_Screen.scaleY = Ratio(m_Screen.height, m_ScreenPicture, false);
  m_Screen.x = m_X + (static_cast<float>(frame.cx) * m_P - m_Screen.width) / 2.0f;
  m_Screen.y = m_Y + (static_cast<float>(frame.cy) * m_P - m_Screen.height) / 2.0f + kScreenDrop * m_P;
  if (index >= 0 && index < kSizeCount) {
    m_Window.width = m_P * f * static_cast<float>(kSizes[index][0]);
    m_Window.height = m_P * f * static_cast<float>(kSizes[index][1]);
  } else {
    m_Window.width = m_Screen.width;
    m_Window.height = m_Screen.height;
  }
  m_Window.scaleX = Ratio(m_Window.width, m_WindowPicture, true);
  m_Window.scaleY = Ratio(m_Window.height, m_WindowPicture, false);
  m_Window.x = m_Screen.x + m_Screen.width * 0.5f - m_Window.width * 0.5f;
  m_Window.y = m_Screen.y + m_Screen.height * 0.5f - m_Window.height * 0.5f;
}

void CWindowSizePreview::_DrawNumber(int value, float x, float y, std::uint32_t colour) {
  if (value < 0 || m_Digits.m_pTexture == nullptr) return;
  const Math::Matrix4x4 unit = Placed(m_P, m_P, 0.0f, 0.0f);
  for (int place : {1000, 100, 10, 1}) {
    if (place == 1000 && value < 1000) continue;
    Math::Matrix4x4 move, full;
    Math::MatrixTranslation(move, x, y, 0.0f);
    Math::MatrixMultiply(full, unit, move);
    m_Digits.DrawMatrix(full, 0.0f, 0.0f, colour, (value / place) % 10, 0);
    x += kDigitStep * m_P;
  }
}

void CWindowSizePreview::Draw() {
  if (m_Alpha <= 0) return;  // nothing of it would show
  const std::uint32_t alpha = static_cast<std::uint32_t>(m_Alpha > 255 ? 255 : m_Alpha);
  const std::uint32_t colour = alpha << 24 | 0xFFFFFFu;
  if (m_FramePicture.IsCreated()) m_FramePicture.DrawMatrixAt(Placed(m_P, m_P, m_X, m_Y), 0.0f, 0.0f, colour);
  if (m_ScreenPicture.IsCreated())
    m_ScreenPicture.DrawMatrixAt(Placed(m_Screen.scaleX, m_Screen.scaleY, m_Screen.x, m_Screen.y), 0.0f, 0.0f, colour);
  if (m_WindowPicture.IsCreated())
    m_WindowPicture.DrawMatrixAt(Placed(m_Window.scaleX, m_Window.scaleY, m_Window.x, m_Window.y), 0.0f, 0.0f, colour);
  if (IsTooLarge() && m_ScreenPicture.IsCreated()) {
    m_ScreenPicture.DrawMatrixAt(Placed(m_Screen.scaleX, m_Screen.scaleY, m_Screen.x, m_Screen.y), 0.0f, 0.0f,
                                 (alpha / 2) << 24 | kTint);
  }
  const float digitsY = m_Y + kDigitsY * m_P;
  const int width = GetShownWidth();
  _DrawNumber(width, m_X + (width >= 1000 ? kWidthThousandsX : kWidthHundredsX) * m_P, digitsY, colour);
  if (m_TimesSign.IsCreated()) {
    const float signX = static_cast<float>(m_FramePicture.GetSize().cx) * 0.5f -
                        static_cast<float>(m_TimesSign.GetSize().cx) * 0.5f;
    m_TimesSign.DrawMatrixAt(Placed(m_P, m_P, m_X + signX * m_P, m_Y + kSignY * m_P), 0.0f, 0.0f, colour);
  }
  _DrawNumber(GetShownHeight(), m_X + kHeightX * m_P, digitsY, colour);
}
