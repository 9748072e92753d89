/*
 * Keeps a feedback loop on the render target: Draw lays the stored frame over the new picture,
 * then stores the blended result, so older frames live on in it ever fainter. Start makes the
 * texture and End hands the strength to a counter that Update steps down to a full Release. Around
 * a device reset, BackupResource and RestoreResource swap only the texture, so strength and fade
 * carry on.
 */
#include "transitions/blur/motion_blur.h"

#include "base/debug/debug_print.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/d3d_texture.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

CMotionBlur3D::CMotionBlur3D() { CRestore3DResourceManager::Register(this); }

CMotionBlur3D::~CMotionBlur3D() {
  CRestore3DResourceManager::Unregister(this);
  _Release();
}

void CMotionBlur3D::Start(int strength) {
  Release();
  const CD3DDeviceCaps* caps = GetDeviceCaps();
  if (!caps || caps->totalTextureMemory <= kMinTextureMemory) return;
  _Create();
  // Also when the texture could not be had: the blur then stays without effect.
  m_Strength = strength;
  // The new texture holds no captured frame yet, so the first Draw must skip blending.
  m_bFirstFrame = true;
  m_bRestorePending = false;
}

void CMotionBlur3D::End(int frames) {
  if (frames <= 0) {
    Release();
    return;
  }
  m_FadeCounter.Set(m_Strength, 0, frames);
  m_bFading = true;
}

void CMotionBlur3D::Update() {
  if (!m_bFading) return;
  m_FadeCounter.Next();
  m_Strength = m_FadeCounter.GetValue();
  // A fade that ends between backup and restore also clears the pending flag, so no texture is
  // made again.
  if (m_FadeCounter.IsEnd()) Release();
}

void CMotionBlur3D::Release() {
  _Release();
  m_Strength = 0;
  m_bFading = false;
  m_bFirstFrame = false;
}

bool CMotionBlur3D::_Create() {
  _Release();
  CD3DDevice* device = GetDevice();
  if (device) {
    std::int32_t width = 0, height = 0;
    device->GetBackBufferSize(&width, &height);
    m_pTexture = device->CreatePoolTexture(Graphics2D::Fmt::Display, true, width, height);
  }
  if (!m_pTexture) {
    DebugPrintAlways("CMotionBlur3D::_Create() レンダリングテクスチャ作成失敗");
    _Release();
    return false;
  }
  return true;
}

void CMotionBlur3D::_Release() {
  if (m_pTexture) {
    if (CD3DDevice* device = GetDevice()) device->ReleasePoolTexture(m_pTexture);
  }
  m_pTexture = nullptr;
  m_bRestorePending = false;
}

bool CMotionBlur3D::Draw() {
  if (!m_pTexture) return true;
  CD3DDevice* device = GetDevice();
  if (!device) return true;
  if (!m_bFirstFrame) {
    const bool once = m_Strength < 128;
    // Strength 200 gives three draws at alpha 100, leaving about (155/255)^3 = 22% of the current
    // picture.
    const int alpha = once ? m_Strength : m_Strength / 2;
    const std::uint32_t argb = (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | 0xFFFFFFu;
    for (int i = once ? 1 : 3; i > 0; --i) m_pTexture->Draw(0.0f, 0.0f, argb);
  }
  CD3DSurface target;
  if (target.Attach(device->GetRenderTargetSurface())) {
    SIZE size{0, 0};
    target.GetSize(&size);
    m_pTexture->CopyFromD3DSurface(&target, 0, 0, 0, 0, size.cx, size.cy);
  }
  m_bFirstFrame = false;
  return true;
}

void CMotionBlur3D::BackupResource() {
  if (!m_pTexture) return;
  _Release();
  // Must follow _Release, which clears this flag.
  m_bRestorePending = true;
}

void CMotionBlur3D::RestoreResource() {
  if (!m_bRestorePending) return;
  // Clears the pending flag through _Release, so a repeated restore does nothing.
  _Create();
  m_bFirstFrame = true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
