/*
 * Turns rectangles into four-vertex strips and looks up the blend factors each group draws with.
 * The stretched, perspective and solid builders share one corner numbering: bit 0 of the index
 * picks left or right, bit 1 top or bottom. No device is touched, so the results depend on the
 * arguments alone.
 */
#include "graphics3d/quad/quad.h"

#include "platform/d3dx8/d3dx8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

constexpr float kPixelCentre = 0.5f;

void SetTexCoords(ScreenTexVertex out[4], const RectF& src, float textureWidth, float textureHeight) {
  // A 100-texel-wide picture in a 128-texel texture gives u1 = 100 / 128 = 0.78125. The texture
  // sizes must not be zero.
  const float u0 = src.left / textureWidth, u1 = src.right / textureWidth;
  const float v0 = src.top / textureHeight, v1 = src.bottom / textureHeight;
  out[0].u = u0, out[0].v = v0;
  out[1].u = u1, out[1].v = v0;
  out[2].u = u0, out[2].v = v1;
  out[3].u = u1, out[3].v = v1;
}

}  // namespace

BlendGroupState GetBlendGroupState(BlendGroup group) {
  switch (group) {
    case BlendGroup::kAdd: return {D3DBLEND_SRCCOLOR, D3DBLEND_ONE, false};
    case BlendGroup::kSub: return {D3DBLEND_SRCCOLOR, D3DBLEND_ONE, true};
    // Source colour 0.8 with alpha 0.5 writes 0.4, whatever the target held.
    case BlendGroup::kReplace: return {D3DBLEND_SRCALPHA, D3DBLEND_ZERO, false};
    case BlendGroup::kPlain: break;
  }
  // kPlain lands here, as does a value outside the enum.
  return {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false};
}

void BuildStretchQuad(ScreenTexVertex out[4], const RectF& dst, const RectF& src, std::uint32_t argb,
                      float textureWidth, float textureHeight) {
  const float xs[2] = {dst.left - kPixelCentre, dst.right - kPixelCentre};
  const float ys[2] = {dst.top - kPixelCentre, dst.bottom - kPixelCentre};
  for (int i = 0; i < 4; ++i) {
    out[i] = ScreenTexVertex{};
    out[i].x = xs[i & 1];
    out[i].y = ys[i >> 1];
    out[i].z = 0.0f;
    out[i].rhw = 1.0f;
    out[i].diffuse = argb;
  }
  SetTexCoords(out, src, textureWidth, textureHeight);
}

bool BuildPerspectiveQuad(ScreenTexVertex out[4], const Math::Matrix4x4& m, const RectF& dst, const RectF& src,
                          std::uint32_t argb, float centerX, float centerY, float textureWidth, float textureHeight) {
  for (int i = 0; i < 4; ++i) out[i] = ScreenTexVertex{};
  const float distance = 7.0f * std::max(centerX, centerY);
  // Written as a negated comparison so that NaN fails too.
  if (!(distance > 0.0f)) return false;
  Math::Vector3 centre(centerX, centerY, 0.0f);
  TransformCoord3(&centre, nullptr, m);
  const float xs[2] = {dst.left, dst.right}, ys[2] = {dst.top, dst.bottom};
  for (int i = 0; i < 4; ++i) {
    Math::Vector3 corner(xs[i & 1], ys[i >> 1], 0.0f);
    TransformCoord3(&corner, nullptr, m);
    // With a centre of (100, 50) the distance is 700: a corner at z = -350 has divisor 350 and s =
    // 2, one at z = 700 has divisor 1400 and s = 0.5.
    const float divisor = distance + corner.z;
    if (!(divisor > 0.0f) || !std::isfinite(divisor)) return false;
    const float s = distance / divisor;
    out[i].x = centre.x + (corner.x - centre.x) * s - kPixelCentre;
    out[i].y = centre.y + (corner.y - centre.y) * s - kPixelCentre;
    out[i].z = 1.0f / s;
    // rhw carries the perspective, so the device interpolates the texture coordinates with depth
    // across a tilted quad.
    out[i].rhw = s;
    out[i].diffuse = argb;
    if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y)) return false;
  }
  SetTexCoords(out, src, textureWidth, textureHeight);
  return true;
}

Math::Vector3* TransformCoord3(Math::Vector3* point, Math::Vector3* out, const Math::Matrix4x4& m) {
  D3DXMATRIX matrix;
  // The elements are copied as raw bytes, so both matrix types must keep the same element type and
  // row order.
  std::memcpy(matrix.m, m.m, sizeof(m.m));
  D3DXVECTOR3 v(point->x, point->y, point->z);
  D3DXVec3TransformCoord(&v, &v, &matrix);
  *point = Math::Vector3(v.x, v.y, v.z);
  if (out != nullptr) *out = *point;
  return point;
}

void BuildColorQuad(ScreenColorVertex out[4], std::uint32_t argb, float left, float top, float right, float bottom) {
  const float xs[2] = {left - kPixelCentre, right - kPixelCentre};
  const float ys[2] = {top - kPixelCentre, bottom - kPixelCentre};
  for (int i = 0; i < 4; ++i) {
    out[i] = ScreenColorVertex{};
    out[i].x = xs[i & 1];
    out[i].y = ys[i >> 1];
    out[i].rhw = 1.0f;
    out[i].diffuse = argb;
  }
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
