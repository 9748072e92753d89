/*
 * Draws a randomly jumping cut-out of a pooled noise image over the picture. Create takes the
 * texture from the pool, Update counts updates and moves the cut-out's origin when the count
 * wraps, and Draw enlarges the cut-out from that origin. Unload hands the texture back and zeroes
 * counter, origin and sizes, so the pool has to outlive the layer.
 */
#include "talk/image/cg_image_noise.h"

#include "gamebase/motion/motion_texture.h"
#include "gamebase/texture/texture_pool.h"
#include "talk/image/cg_image_overlay_support.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameLibrary {

namespace {

using Base::Math::Matrix4x4;
using namespace Overlay;
namespace G3D = Base::Graphics::Graphics3D;


Matrix4x4 Scaling(float s) {
  Matrix4x4 m;
  return Base::Math::MatrixScaling(m, s, s, 0.0f);
}

}  // namespace

CTalkCgImageNoiseLayer::CTalkCgImageNoiseLayer(int kind, int period, GameBase::CTexturePool* pool)
    : m_Kind(kind), m_Period(period), m_pPool(pool) {}

CTalkCgImageNoiseLayer::~CTalkCgImageNoiseLayer() { Unload(); }

bool CTalkCgImageNoiseLayer::Create(const std::string& file, int width, int height) {
  Unload();
  // The sizes are stored after Unload, which would zero them; a failed load zeroes them again.
  m_Width = width;
  m_Height = height;
  m_pTexture = m_pPool != nullptr ? m_pPool->CreateTexture(file, false) : nullptr;
  if (m_pTexture == nullptr) {
    Unload();
    return false;
  }
  return true;
}

void CTalkCgImageNoiseLayer::Unload() {
  if (m_pTexture != nullptr && m_pPool != nullptr) m_pPool->ReleaseTexture(m_pTexture);
  // Cleared so that a repeated Unload, such as the destructor's, releases nothing twice.
  m_pTexture = nullptr;
  m_Counter = m_WindowX = m_WindowY = m_Width = m_Height = 0;
}

void CTalkCgImageNoiseLayer::GetSize(int* width, int* height) {
  if (width != nullptr) *width = m_Width;
  if (height != nullptr) *height = m_Height;
}

void CTalkCgImageNoiseLayer::Update() {
  if (m_pTexture == nullptr || !m_pTexture->IsCreated()) return;
  // With period 4 the counter runs 1, 2, 3, 0 and the origin moves on the fourth update. It stands
  // still until the texture is created.
  if (++m_Counter >= m_Period) m_Counter = 0;
  if (m_Counter != 0) return;
  const SIZE size = m_pTexture->GetSize();
  // Half the size as the bound keeps the window inside the image: at width 256 the window is 128
  // wide, and even an origin of 128 would end at 256.
  m_WindowX = static_cast<std::int32_t>(m_Random.GetRandom(static_cast<std::uint32_t>(size.cx / 2)));
  m_WindowY = static_cast<std::int32_t>(m_Random.GetRandom(static_cast<std::uint32_t>(size.cy / 2)));
}

void CTalkCgImageNoiseLayer::Draw() {
  if (config != nullptr && config->GetSetting(Setting::kEffects) == 0) return;
  if (m_pTexture == nullptr || !m_pTexture->IsCreated()) return;
  const SIZE size = m_pTexture->GetSize();
  const float hw = static_cast<float>(size.cx / 2);
  const float hh = static_cast<float>(size.cy / 2);
  const float x = static_cast<float>(m_WindowX);
  const float y = static_cast<float>(m_WindowY);
  // The half-size window at twice its size, shrunk with the screen class.
  float shrink = 0.0f;
  // For a 256 wide image the 128 wide window is drawn 256, 204.8 or 160 wide for classes 0, 1 and
  // 2. No config means class 0; an unlisted class draws nothing.
  switch (config != nullptr ? config->GetSetting(Setting::kWidthClass) : 0) {
    case 0: shrink = 1.0f; break;
    case 1: shrink = 0.8f; break;
    case 2: shrink = 0.625f; break;
    default: return;
  }
  Matrix4x4 matrix = Scaling(2.0f);
  if (shrink != 1.0f) {
    Base::Math::MatrixMultiply(matrix, Scaling(shrink), Scaling(2.0f));
    GameBase::SetDeviceTextureFilter(kFilterLinear, kFilterLinear);
  }
  m_pTexture->DrawMatrix(matrix, G3D::RectF{0.0f, 0.0f, hw, hh}, G3D::RectF{x, y, x + hw, y + hh}, 0xFFFFFFFFu);
  if (shrink != 1.0f) GameBase::SetDeviceTextureFilter(kFilterLinear, kFilterLinear);
}

}  // namespace VaduZiriZOV4er::GameLibrary
