/*
 * Draws untextured rectangles from stack vertices and runs other draws under a temporary viewport.
 * Both rectangle calls share one quad routine and differ in their blend factors; the clip path
 * asks for the target's size, then swaps the viewport around the callback. A caller's own vertex
 * shader, cull mode and blend factors do not survive a rectangle.
 */
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/d3d_surface.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

bool DrawSolidQuad(CD3DDevice* device, std::uint32_t argb, DWORD srcBlend, DWORD destBlend, float left, float top,
                   float right, float bottom) {
  ScreenColorVertex quad[4];
  BuildColorQuad(quad, argb, left, top, right, bottom);
  device->SetVertexShader(ScreenColorVertex::kFVF);
  device->EnableAlphaBlend(true);
  // The strip's first three corners, top-left, top-right and bottom-left, run clockwise on screen,
  // so this mode keeps them.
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
  // White times (1 - target), plus nothing: a target channel of 0.2 becomes 0.8.
  DrawSolidQuad(device, 0xFFFFFFFF, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, left, top, right, bottom);
  device->SetAlphaBlendMode(D3DBLEND_ONE, D3DBLEND_ZERO);
  return true;
}

SIZE GetTargetSize(CD3DDevice* device) {
  SIZE size{};
  CD3DSurface target;
  // Attach takes over the reference to the target's surface, and the wrapper drops it on leaving.
  // The device must not be null here.
  if (target.Attach(device->GetRenderTargetSurface())) target.GetSize(&size);
  if (size.cx <= 0 || size.cy <= 0) {
    std::int32_t w = 0, h = 0;
    device->GetBackBufferSize(&w, &h);
    size = SIZE{w, h};
  }
  return size;
}

bool DrawInsideClip(CD3DDevice* device, const RECT& clip, bool (*draw)(void* context), void* context) {
  if (device == nullptr) return false;
  const SIZE target = GetTargetSize(device);
  // A clip of -20..50 on a 640-wide target becomes 0..50; a negative edge cast to DWORD would give
  // a huge X.
  const LONG left = std::max<LONG>(clip.left, 0), top = std::max<LONG>(clip.top, 0);
  const LONG right = std::min<LONG>(clip.right, target.cx), bottom = std::min<LONG>(clip.bottom, target.cy);
  if (right <= left || bottom <= top) return true;
  const CD3DViewport saved = device->GetViewport();
  CD3DViewport viewport = saved;
  viewport.X = static_cast<DWORD>(left);
  viewport.Y = static_cast<DWORD>(top);
  viewport.Width = static_cast<DWORD>(right - left);
  viewport.Height = static_cast<DWORD>(bottom - top);
  device->SetViewport(&viewport);
  const bool drawn = draw(context);
  device->SetViewport(&saved);
  return drawn;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
