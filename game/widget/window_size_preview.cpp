/*
 * Shows a window size against the desktop by drawing both as stretched pictures at one common
 * factor. Both previews shrink the desktop with FitDesktopMiniature, centre the window on it with
 * CentredWindow and compare the scales of the two placements to decide on the tint. The placements
 * are worked out from the sizes of the loaded pictures, so Load has to come before SetWindowType.
 * Draw only reads the stored placements and the alpha the owner writes.
 */
#include "game/widget/window_size_preview.h"

#include "base/debug/debug_print.h"
#include "game/widget/widget_picture.h"
#include "platform/win32/window.h"

namespace Math = VaduZiriZOV4er::Base::Math;

namespace {
constexpr const char* kWindowSizePreviewOwner = "CWindowSizePreview";
constexpr int kWindowSizePreviewDigitCols = 10;
// Full red with green and blue at 128; the top byte is empty because Draw puts the tint's alpha
// there.
constexpr std::uint32_t kTint = 0xFF8080u;
constexpr float kScreenDrop = 25.0f;  // the miniature screen sits this much below the frame's centre
// Offsets from the frame's corner in unscaled pixels; Draw multiplies them by m_P.
constexpr float kDigitsY = 64.0f, kSignY = 62.0f;
// A three-digit width starts one digit step further right (32 + 11 = 43), so its digits stand in
// the same columns as the last three of a four-digit width.
constexpr float kWidthThousandsX = 32.0f, kWidthHundredsX = 43.0f, kHeightX = 121.0f, kWindowSizePreviewDigitStep = 11.0f;

// translation(x, y) after scaling by (sx, sy).
Math::Matrix4x4 Placed(float sx, float sy, float x, float y) {
  Math::Matrix4x4 scale, move, out;
  Math::MatrixScaling(scale, sx, sy, 1.0f);
  Math::MatrixTranslation(move, x, y, 0.0f);
  // Scaling comes first, so x and y stay in screen pixels and are not scaled, unlike in
  // LayoutPlacement.
  Math::MatrixMultiply(out, scale, move);
  return out;
}

// The scale that stretches one side of the picture to length. A side of 0 gives scale 0 instead of
// a division by 0.
float Ratio(float length, VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& picture, bool wide) {
  const SIZE size = picture.GetSize();
  const LONG side = wide ? size.cx : size.cy;
  return side > 0 ? length / static_cast<float>(side) : 0.0f;
}
// The window of a size centred on the miniature screen at factor (miniature / desktop) times zoom.
CWindowSizePreview::Placement CentredWindow(const CWindowSizePreview::Placement& screen, float windowWidth,
                                            float windowHeight, float factor,
                                            VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& picture) {
  CWindowSizePreview::Placement window;
  window.width = windowWidth * factor;
  window.height = windowHeight * factor;
  window.scaleX = Ratio(window.width, picture, true);
  window.scaleY = Ratio(window.height, picture, false);
  // On a 1920 wide desktop shown 180 wide the factor is 0.09375, so a 1280 window becomes 120 wide
  // and starts 30 right of the screen's edge. A window larger than the screen sticks out equally
  // on both sides.
  window.x = screen.x + screen.width * 0.5f - window.width * 0.5f;
  window.y = screen.y + screen.height * 0.5f - window.height * 0.5f;
  return window;
}
}  // namespace

DesktopMiniature FitDesktopMiniature(float desktopWidth, float desktopHeight, float divisor, float maxWidth,
                                     float maxHeight) {
  DesktopMiniature m;
  // Without a usable size the result stays all zero, factor included.
  if (desktopWidth <= 0.0f || desktopHeight <= 0.0f || divisor <= 0.0f) return m;
  m.width = desktopWidth / divisor;
  m.height = desktopHeight / divisor;
  m.factor = 1.0f / divisor;
  // The factor is worked out again from the desktop's size, so both sides keep one scale: 1920 x
  // 1080 with divisor 10 and limit 180 x 150 starts as 192 x 108 and ends as 180 x 101.25.
  if (m.width > maxWidth) {
    m.width = maxWidth;
    m.factor = maxWidth / desktopWidth;
    m.height = desktopHeight * m.factor;
  }
  // Tested after the width, on the height already reduced. This step can only shrink the miniature
  // further, so the width stays within its limit.
  if (m.height > maxHeight) {
    m.height = maxHeight;
    m.factor = maxHeight / desktopHeight;
    m.width = desktopWidth * m.factor;
  }
  return m;
}

void CWindowSizePreview::Load() {
  LoadWidgetPicture(m_FramePicture, "obj\\j002_005.bmp", kWindowSizePreviewOwner);
  LoadWidgetPicture(m_ScreenPicture, "obj\\a002_002.bmp", kWindowSizePreviewOwner);
  LoadWidgetPicture(m_WindowPicture, "obj\\a002_001.bmp", kWindowSizePreviewOwner);
  LoadWidgetStrip(m_DigitSheet, m_Digits, "obj\\e002_001.bmp", kWindowSizePreviewDigitCols, 1, kWindowSizePreviewOwner);
  LoadWidgetPicture(m_TimesSign, "obj\\j002_006.bmp", kWindowSizePreviewOwner);
  // With alpha 0 Draw shows nothing until the owner raises it. The placements are not touched
  // here; SetWindowType computes them.
  m_Alpha = 0;
  m_Index = 0;
}

void CWindowSizePreview::Release() {
  // The grid points into m_DigitSheet; with null here _DrawNumber returns at once.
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
  // The miniature keeps the desktop's shape within kMiniWidth x kMiniHeight (a tenth of it when smaller).
  const DesktopMiniature mini = FitDesktopMiniature(static_cast<float>(m_ScreenWidth),
                                                    static_cast<float>(m_ScreenHeight), 10.0f, kMiniWidth, kMiniHeight);
  const SIZE frame = m_FramePicture.GetSize();
  m_Screen.width = m_P * mini.width;
  m_Screen.height = m_P * mini.height;
  m_Screen.scaleX = Ratio(m_Screen.width, m_ScreenPicture, true);
  m_Screen.scaleY = Ratio(m_Screen.height, m_ScreenPicture, false);
  // Centred across the scaled frame; the vertical line does the same and then moves down by
  // kScreenDrop.
  m_Screen.x = m_X + (static_cast<float>(frame.cx) * m_P - m_Screen.width) / 2.0f;
  m_Screen.y = m_Y + (static_cast<float>(frame.cy) * m_P - m_Screen.height) / 2.0f + kScreenDrop * m_P;
  if (index >= 0 && index < kSizeCount) {
    // The factor carries m_P too, because m_Screen was already enlarged by it and the two scales
    // must stay comparable.
    m_Window = CentredWindow(m_Screen, static_cast<float>(kSizes[index][0]), static_cast<float>(kSizes[index][1]),
                             m_P * mini.factor, m_WindowPicture);
  } else {
    // Any other index gets a window that covers the miniature screen exactly, and no digits, since
    // the shown size is then -1.
    m_Window = CentredWindow(m_Screen, m_Screen.width, m_Screen.height, 1.0f, m_WindowPicture);
  }
}

void CWindowSizePreview::_DrawNumber(int value, float x, float y, std::uint32_t colour) {
  if (value < 0 || m_Digits.m_pTexture == nullptr) return;
  const Math::Matrix4x4 unit = Placed(m_P, m_P, 0.0f, 0.0f);
  // For 800 the thousands are skipped without advancing x, then 8, 0 and 0 are drawn 11 x m_P
  // apart. Only the thousands are dropped, so a value below 100 would show leading zeros.
  for (int place : {1000, 100, 10, 1}) {
    if (place == 1000 && value < 1000) continue;
    Math::Matrix4x4 move, full;
    Math::MatrixTranslation(move, x, y, 0.0f);
    Math::MatrixMultiply(full, unit, move);
    m_Digits.DrawMatrix(full, 0.0f, 0.0f, colour, (value / place) % 10, 0);
    x += kWindowSizePreviewDigitStep * m_P;
  }
}

void CWindowSizePreview::Draw() {
  if (m_Alpha <= 0) return;  // nothing of it would show
  // Capped at 255, since a larger value would lose its upper bits in the shift by 24.
  const std::uint32_t alpha = static_cast<std::uint32_t>(m_Alpha > 255 ? 255 : m_Alpha);
  const std::uint32_t colour = alpha << 24 | 0xFFFFFFu;
  if (m_FramePicture.IsCreated()) m_FramePicture.DrawMatrixAt(Placed(m_P, m_P, m_X, m_Y), 0.0f, 0.0f, colour);
  if (m_ScreenPicture.IsCreated())
    m_ScreenPicture.DrawMatrixAt(Placed(m_Screen.scaleX, m_Screen.scaleY, m_Screen.x, m_Screen.y), 0.0f, 0.0f, colour);
  if (m_WindowPicture.IsCreated())
    m_WindowPicture.DrawMatrixAt(Placed(m_Window.scaleX, m_Window.scaleY, m_Window.x, m_Window.y), 0.0f, 0.0f, colour);
  // The screen picture is drawn a second time, over the window, at half the alpha: 127 at full
  // fade. It has to come after the window to colour both.
  if (IsTooLarge() && m_ScreenPicture.IsCreated()) {
    m_ScreenPicture.DrawMatrixAt(Placed(m_Screen.scaleX, m_Screen.scaleY, m_Screen.x, m_Screen.y), 0.0f, 0.0f,
                                 (alpha / 2) << 24 | kTint);
  }
  const float digitsY = m_Y + kDigitsY * m_P;
  const int width = GetShownWidth();
  _DrawNumber(width, m_X + (width >= 1000 ? kWidthThousandsX : kWidthHundredsX) * m_P, digitsY, colour);
  if (m_TimesSign.IsCreated()) {
    // Centres the sign on the frame in unscaled pixels; m_P is applied once, in the placement
    // below.
    const float signX = static_cast<float>(m_FramePicture.GetSize().cx) * 0.5f -
                        static_cast<float>(m_TimesSign.GetSize().cx) * 0.5f;
    m_TimesSign.DrawMatrixAt(Placed(m_P, m_P, m_X + signX * m_P, m_Y + kSignY * m_P), 0.0f, 0.0f, colour);
  }
  _DrawNumber(GetShownHeight(), m_X + kHeightX * m_P, digitsY, colour);
}

// ---- CStartUpWindowPreview ---------------------------------------------------------------------------------

void CStartUpWindowPreview::DesktopSize(int reportedWidth, int reportedHeight, int* width, int* height) {
  // One missing side replaces both, so 1920 x 0 becomes 800 x 600 and never a mix of the two.
  const bool known = reportedWidth > 0 && reportedHeight > 0;
  *width = known ? reportedWidth : 800;
  *height = known ? reportedHeight : 600;
}

void CStartUpWindowPreview::Load(int width, int height) {
  constexpr const char* kOwnerName = "CStartUpWindowPreview";
  LoadWidgetPicture(m_DesktopPicture, "obj\\a002_002.bmp", kOwnerName);
  LoadWidgetPicture(m_WindowPicture, "obj\\a002_001.bmp", kOwnerName);
  m_Kind = -1;
  m_Alpha = 0;
  m_Shown = false;
  m_Zoom = 1.0f;
  m_LayoutWidth = width;
  (void)height;
  const int reportedWidth = GetSystemMetrics(SM_CXSCREEN), reportedHeight = GetSystemMetrics(SM_CYSCREEN);
  int w = 0, h = 0;
  DesktopSize(reportedWidth, reportedHeight, &w, &h);
  if (w != reportedWidth || h != reportedHeight) {
    VaduZiriZOV4er::DebugPrintAlways("%s: the desktop reported %d x %d; taken as %d x %d", kOwnerName, reportedWidth,
                                     reportedHeight, w, h);
  }
  m_ScreenWidth = w;
  m_ScreenHeight = h;
  // A 1920 x 1080 desktop gives 384 x 216, which the width limit brings down to 300 x 168.75 at
  // factor 0.15625.
  m_Mini = FitDesktopMiniature(static_cast<float>(w), static_cast<float>(h), kDivisor, kMiniWidth, kMiniHeight);
  m_Desktop.width = m_Mini.width;
  m_Desktop.height = m_Mini.height;
  m_Desktop.scaleX = Ratio(m_Mini.width, m_DesktopPicture, true);
  m_Desktop.scaleY = Ratio(m_Mini.height, m_DesktopPicture, false);
  m_Desktop.x = static_cast<float>(width) / 2.0f - m_Mini.width / 2.0f;
  m_Desktop.y = kTop;
  // Zero scales keep IsTooLarge false until a size is chosen.
  m_Window = CWindowSizePreview::Placement{};
}

void CStartUpWindowPreview::Release() {
  m_DesktopPicture.Release();
  m_WindowPicture.Release();
  m_Shown = false;
}

void CStartUpWindowPreview::SetWindowType(int kind, float zoom) {
  m_Zoom = zoom == 0.0f ? 1.0f : zoom;
  m_Kind = kind;
  // For an index outside the table the previous window, alpha and shown flag stay, although the
  // kind and zoom are already stored.
  if (kind < 0 || kind >= CWindowSizePreview::kSizeCount) return;
  // Uses the desktop placement and factor from Load, which must have run before.
  m_Window = CentredWindow(m_Desktop, static_cast<float>(CWindowSizePreview::kSizes[kind][0]),
                           static_cast<float>(CWindowSizePreview::kSizes[kind][1]), m_Mini.factor * m_Zoom,
                           m_WindowPicture);
  m_Alpha = 0;
  m_Shown = true;
}

void CStartUpWindowPreview::Draw() {
  // The desktop is drawn opaque whatever m_Alpha is; only the window and the tint fade.
  if (m_DesktopPicture.IsCreated()) {
    m_DesktopPicture.DrawMatrixAt(Placed(m_Desktop.scaleX, m_Desktop.scaleY, m_Desktop.x, m_Desktop.y), 0.0f, 0.0f,
                                  0xFFFFFFFFu);
  }
  if (!m_Shown) return;
  // A negative alpha has to become 0 before the cast, which would turn it into a huge unsigned
  // value.
  const std::uint32_t alpha = static_cast<std::uint32_t>(m_Alpha < 0 ? 0 : m_Alpha > 255 ? 255 : m_Alpha);
  if (m_WindowPicture.IsCreated()) {
    m_WindowPicture.DrawMatrixAt(Placed(m_Window.scaleX, m_Window.scaleY, m_Window.x, m_Window.y), 0.0f, 0.0f,
                                 alpha << 24 | 0xFFFFFFu);
  }
  // The window would not fit on the desktop: a red tint over the miniature.
  if (IsTooLarge() && m_DesktopPicture.IsCreated()) {
    m_DesktopPicture.DrawMatrixAt(Placed(m_Desktop.scaleX, m_Desktop.scaleY, m_Desktop.x, m_Desktop.y), 0.0f, 0.0f,
                                  (alpha / 2) << 24 | kTint);
  }
}
