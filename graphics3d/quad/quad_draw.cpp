#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

bool DrawSolidQuad(CD3DDevice* device, std::uint32_t argb, DWORD srcBlend, DWORD destBlend, float left, float top,
                   float right, float bottom) {
  ScreenColorVertex quad[4];
  BuildColorQuad(quad, argb, left, top, right, bottom);
  device->SetVertexShader(ScreenColorVertex::kFVF);
  device->EnableAlphaBlend(true);
  device->SetRenderState(D3DCULL_CCW);
  device->SetAlphaBlendMode(srcBlend, destBlend);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenColorVertex));
  device->SetRenderState(D3DCULL_CCW);
  device->SetVertexShader(0);
  return true;
}

}  // namespace

bool DrawColorRect(CD3DDevice* device, std::uint32_t argb, float left, float top, float right, float bottom) {
  if (device == nullptr) return false;
  return DrawSolidQuad(device, argb, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, left, top, right, bottom);
}

bool InvertColorRect(CD3DDevice* device, float left, float top, float right, float bottom) {
  if (device == nullptr) return false;
  DrawSolidQuad(device, 0xFFFFFFFF, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, left, top, right, bottom);
  device->SetAlphaBlendMode(D3DBLEND_ONE, D3DBLEND_ZERO);
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
