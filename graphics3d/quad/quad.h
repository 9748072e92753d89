// Screen-space quads: the pre-transformed vertex records, the quad of a texture drawn into a rectangle or
// through a 4x4 matrix with a perspective centre, the render states of the four blend groups, and the solid and
// inverting rectangles. Positions are pixels; every vertex is moved by -0.5 so that texel centres fall on pixel
// centres. Quads are triangle strips of four vertices: top-left, top-right, bottom-left, bottom-right.
#pragma once

#include "base/math/matrix.h"
#include "platform/d3d8/d3d8.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DDevice;

// A rectangle of float coordinates (positions and source rectangles of the draws).
struct RectF {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// XYZRHW | DIFFUSE | TEX1.
struct ScreenTexVertex {
  static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
  std::uint32_t diffuse = 0;
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(ScreenTexVertex) == 28);

// XYZRHW | DIFFUSE.
struct ScreenColorVertex {
  static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
  std::uint32_t diffuse = 0;
};
static_assert(sizeof(ScreenColorVertex) == 20);

// The four ways a texture quad is blended onto the target.
enum class BlendGroup : int {
  kPlain = 0,  // alpha blending
  kAdd = 1,    // adds the colour, weighted by itself
  kSub = 2,    // darkens by what kAdd would add: drawn as kAdd between two inversions of the target
  kReplace = 3 // overwrites with colour x alpha
};

struct BlendGroupState {
  DWORD srcBlend;
  DWORD destBlend;
  bool invertAround;  // the target is inverted before and after the draw
};
BlendGroupState GetBlendGroupState(BlendGroup group);

// The quad of src (texels) drawn into dst (pixels); u and v are divided by the allocated texture size, so the
// allocation beyond the picture is never sampled.
void BuildStretchQuad(ScreenTexVertex out[4], const RectF& dst, const RectF& src, std::uint32_t argb,
                      float textureWidth, float textureHeight);

// The quad of src drawn into dst after the corners went through m, seen from a distance of 7 x max(cx, cy) in
// front of the transformed centre (cx, cy): a corner moved towards the viewer grows about the centre, one moved
// away shrinks. False, with nothing built that can be drawn, when the distance is not positive or a corner
// reaches or passes the viewer (no finite projection).
bool BuildPerspectiveQuad(ScreenTexVertex out[4], const Math::Matrix4x4& m, const RectF& dst, const RectF& src,
                          std::uint32_t argb, float centerX, float centerY, float textureWidth, float textureHeight);

// point through m with the homogeneous divide; the result replaces point and is copied to out (when given).
Math::Vector3* TransformCoord3(Math::Vector3* point, Math::Vector3* out, const Math::Matrix4x4& m);

// The quad of a solid rectangle (no texture coordinates).
void BuildColorQuad(ScreenColorVertex out[4], std::uint32_t argb, float left, float top, float right, float bottom);

// A solid rectangle alpha-blended onto the target. False without a device.
bool DrawColorRect(CD3DDevice* device, std::uint32_t argb, float left, float top, float right, float bottom);
// Replaces every pixel of the rectangle by its complement; the blend is left at ONE, ZERO. False without a device.
bool InvertColorRect(CD3DDevice* device, float left, float top, float right, float bottom);

// The size of the device's current render target (the back buffer's size when the target cannot be read).
SIZE GetTargetSize(CD3DDevice* device);

// Runs draw() with the viewport set to the clip rectangle, then sets the caller's viewport again. The clip is
// first cut to the current render target (the device refuses a viewport reaching past it); a clip with no part
// on the target draws nothing and succeeds. False without a device, else what draw() returns.
bool DrawInsideClip(CD3DDevice* device, const RECT& clip, bool (*draw)(void* context), void* context);
template <class DrawFn>
bool DrawInsideClip(CD3DDevice* device, const RECT& clip, DrawFn& draw) {
  return DrawInsideClip(device, clip, [](void* c) -> bool { return (*static_cast<DrawFn*>(c))(); }, &draw);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
