/*
 * Moves one image along a single axis and draws it as a strip of four copies, so that wrapping the
 * offset does not show. Update adds the speed to a float offset and wraps it by the image's
 * length; Draw combines that offset, the rotation and the shake into one matrix shared by the four
 * copies. On the x axis the pixel values belong to a 1280-wide layout and are scaled at draw time
 * only, so the stored values stay unscaled.
 */
#include "talk/image/cg_image_scroll.h"

#include "base/math/sin_table.h"
#include "gamebase/motion/motion_texture.h"
#include "talk/image/cg_image_overlay_support.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <cmath>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

using Base::Math::Matrix4x4;
using namespace Overlay;

constexpr int kCgImageScrollBaseWidth = 1280;

// A float position as an int, saturated (a script's speed may run it far out).
int ToInt(float v) {
  if (std::isnan(v)) return 0;
  // Tested before the cast, because converting an out-of-range float to int is undefined;
  // 2147483520 is the largest float below 2^31.
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}

}  // namespace

bool CTalkCgImageScroll::Create(const std::string& file, float speed) {
  // The old image goes first, so a failed load leaves none behind. Draw mode and shake offset keep
  // their values.
  m_Texture.Release();
  SetPos(0, 0);
  SetRotate(0, 0, 0);
  SetBright(256);
  m_Speed = speed;
  return m_Texture.LoadFromFile(file.c_str(), kFormatA8R8G8B8, kPoolManaged, false);
}

void CTalkCgImageScroll::SetPos(int x, int y) {
  m_X = static_cast<float>(x);
  m_Y = static_cast<float>(y);
}

void CTalkCgImageScroll::GetPos(int* x, int* y) {
  if (x != nullptr) *x = ToInt(m_X);
  if (y != nullptr) *y = ToInt(m_Y);
}

void CTalkCgImageScroll::SetRotate(int angle, int cx, int cy) {
  m_Angle = angle;
  m_CentreX = cx;
  m_CentreY = cy;
}

void CTalkCgImageScroll::GetRotate(int* angle, int* cx, int* cy) {
  if (angle != nullptr) *angle = m_Angle;
  if (cx != nullptr) *cx = m_CentreX;
  if (cy != nullptr) *cy = m_CentreY;
}

void CTalkCgImageScroll::SetShakeOffset(int x, int y) {
  m_ShakeX = x;
  m_ShakeY = y;
}

void CTalkCgImageScroll::GetShakeOffset(int* x, int* y) {
  if (x != nullptr) *x = m_ShakeX;
  if (y != nullptr) *y = m_ShakeY;
}

void CTalkCgImageScroll::GetSize(int* width, int* height) {
  const SIZE size = m_Texture.GetSize();
  if (width != nullptr) *width = size.cx;
  if (height != nullptr) *height = size.cy;
}

void CTalkCgImageScroll::Update() {
  const SIZE size = m_Texture.GetSize();
  float& p = m_Axis == Axis::kX ? m_X : m_Y;
  const float length = static_cast<float>(m_Axis == Axis::kX ? size.cx : size.cy);
  p += m_Speed;
  // Wrapped by one length when the truncated offset has reached the far end (or, backwards, 0).
  if (m_Speed > 0.0f) {
    // With length 1280 and speed 4, 1278 becomes 1282 and then 2, keeping any fraction.
    if (std::trunc(p) >= length) p -= length;
  } else if (std::trunc(p) <= 0.0f) {
    // At speed -4 an offset of 2 becomes -2 and then 1278. Speed 0 also comes here and turns 0
    // into one full length, which shows the same strip.
    p += length;
  }
}

void CTalkCgImageScroll::Draw() {
  if (!m_Texture.IsCreated() || Base::Graphics::Graphics3D::CD3DDeviceReference::GetDevice() == nullptr) return;
  if (m_DrawMode < 0 || m_DrawMode > 2) return;
  const bool scaled = m_Axis == Axis::kX;
  const float s = scaled ? static_cast<float>(config != nullptr ? config->GetScreenWidth() : kCgImageScrollBaseWidth) / kCgImageScrollBaseWidth
                         : 1.0f;
  const SIZE size = m_Texture.GetSize();
  const float c = Base::Math::CosLookup(m_Angle);
  const float n = Base::Math::CSinTable::Sin(m_Angle);
  const float rx = static_cast<float>(m_CentreX) * s;
  const float ry = static_cast<float>(m_CentreY) * s;
  const bool effects = config == nullptr || config->GetSetting(Setting::kEffects) != 0;
  // W = P x T1 x R x K: moved by the scroll offset, turned about the pivot, then shaken.
  Matrix4x4 r;
  r.Set(c, n, 0, 0, -n, c, 0, 0, 0, 0, 1, 0, rx, ry, 0, 1);
  // The pivot is applied after the scroll, so it stays fixed on the screen while the image moves
  // past it.
  Matrix4x4 w = Times(Times(Move(m_X * s, m_Y * s), Move(-rx, -ry)), r);
  if (effects) w = Times(w, Move(static_cast<float>(m_ShakeX) * s, static_cast<float>(m_ShakeY) * s));
  Matrix4x4 screen;
  Base::Math::MatrixScaling(screen, s, s, 1.0f);
  // Only the low eight bits of bright survive the 32-bit product: 128 gives 0x80FFFFFF, and so
  // does 384.
  const std::uint32_t colour = static_cast<std::uint32_t>(m_Bright) * 0x1000000u + 0xFFFFFFu;
  GameBase::SetDeviceTextureFilter(kFilterLinear, kFilterLinear);
  for (int k : {1, 0, -1, -2}) {
    // The step carries the scale as well, so the copies meet exactly: at screen width 1920 s is
    // 1.5, and a 1280-wide image repeats every 1920 pixels.
    const Matrix4x4 offset = scaled ? Move(static_cast<float>(k) * static_cast<float>(size.cx) * s, 0.0f)
                                    : Move(0.0f, static_cast<float>(k) * static_cast<float>(size.cy));
    const Matrix4x4 m = scaled ? Times(Times(screen, offset), w) : Times(offset, w);
    switch (m_DrawMode) {
      case 0: m_Texture.DrawMatrixAt(m, 0.0f, 0.0f, colour); break;
      case 1: m_Texture.DrawAddMatrixAt(m, 0.0f, 0.0f, colour); break;
      default: m_Texture.DrawSubMatrixAt(m, 0.0f, 0.0f, colour); break;
    }
  }
  GameBase::SetDeviceTextureFilter(kFilterPoint, kFilterPoint);
}

}  // namespace VaduZiriZOV4er::GameLibrary
