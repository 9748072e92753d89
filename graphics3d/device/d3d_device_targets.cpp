// The device wrappers that take the texture and surface classes: texture binding and render targets.
#include "graphics3d/device/d3d_device.h"

#include "base/debug/debug_print.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/d3d_texture.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// A null texture is valid and is passed on as a null Direct3D pointer; a stage of kStageCount or
// more is refused before the wrapper is touched.
bool CD3DDevice::SetTexture(DWORD stage, ID3DTexture* texture) {
  Thread::CCriticalLock lock(&m_Lock);
  if (stage >= kStageCount) return false;
  return _SetTexture(stage, texture, texture ? texture->GetD3DTexture() : nullptr);
}

bool CD3DDevice::SetRenderTarget(CD3DSurface* surface) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!surface) return false;
  return _SetRenderTarget(surface->GetD3DSurface(), "CD3DDevice::SetRenderTarget()");
}

// The lock is still held when SetRenderTarget takes it again, so m_Lock must let one thread enter
// it twice.
bool CD3DDevice::SetRenderTargetAndZBuffer(CD3DSurface* target, CD3DSurface* depth) {
  Thread::CCriticalLock lock(&m_Lock);
  // With the Z buffer off, depth is ignored and may be null.
  if (!m_bUseZBuffer) return SetRenderTarget(target);
  if (!IsReady() || !target || !depth) return false;
  const HRESULT hr = m_pDevice->SetRenderTarget(target->GetD3DSurface(), depth->GetD3DSurface());
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::SetRenderTargetAndZBuffer() SetRenderTarget()に失敗[APIReturnValue:%s]")
                    : true;
}

bool CD3DDevice::SetRenderTargetTexture(ID3DTexture* texture) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!texture) return false;
  // The surface is fetched between attach and detach, so no early return may come between them:
  // set carries the result past the detach.
  texture->AttachSurface();
  bool set = false;
  if (CD3DSurface* surface = texture->GetD3DSurface(); surface && surface->GetD3DSurface())
    set = SetRenderTarget(surface);
  texture->DetachSurface();
  return set;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
