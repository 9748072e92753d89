// Triangle setup: the planes of a triangle's attributes over its snapped vertices, and their values along a span.
// Every span routine takes its coordinates and colours from here, so fast and generic paths see the same values.
#pragma once

#include "platform/d3d8/raster_common.h"

namespace platform::d3d8::raster {

struct Plane {
  double origin = 0, gx = 0, gy = 0, ox = 0, oy = 0;
  double At(double px, double py) const { return origin + gx * (px - ox) + gy * (py - oy); }
};

struct Interp {
  bool perspective = false;
  Plane q;                             // rhw (perspective only)
  Plane tex[kTexCoordSets][4];
  bool texUsed[kTexCoordSets] = {};
  int texComponents = 2;
  Plane diffuse[4], specular[4];
  bool diffuseConst = true, specularConst = true;
  std::uint32_t diffuseArgb = 0xFFFFFFFF, specularArgb = 0xFF000000;
  // Of a colour that varies, the channels alike at the three vertices of an affine triangle (bit k: channel k of
  // the planes, r g b a) and their packed bits, the same at every pixel: made once a triangle, not once a span.
  unsigned diffuseFixedMask = 0, specularFixedMask = 0;
  std::uint32_t diffuseFixed = 0, specularFixed = 0;
};

// Values of a plane along a span, in float; the same code serves every span routine, so fast and generic
// paths see identical coordinates.
void EvalPlane(const Plane& p, double px, double py, int n, float* out);
// invQ: the 1/rhw values of the span (from EvalInvQ), or null when the triangle is affine.
inline void EvalAttribute(const Plane& p, double px, double py, int n, const float* invQ, float* out) {
  EvalPlane(p, px, py, n, out);
  if (invQ)
    for (int i = 0; i < n; ++i) out[i] *= invQ[i];
}

// Fills `storage` with 1/rhw along the span and returns it; null for an affine triangle.
inline const float* EvalInvQ(const Interp& in, double px, double py, int n, float* storage) {
  if (!in.perspective) return nullptr;
  EvalPlane(in.q, px, py, n, storage);
  for (int i = 0; i < n; ++i) storage[i] = 1.0f / storage[i];
  return storage;
}

inline std::uint32_t ColourOf(const float c[4]) {
  return Pack(RoundColour(c[3]), RoundColour(c[0]), RoundColour(c[1]), RoundColour(c[2]));
}

// out[i] |= round(clamp(c[i], 0, hi)·scale) << shift, NaN reading 0 (the packing of colour channels).
void PackChannel(const float* c, int n, float hi, float scale, int shift, std::uint32_t* out);

// Whether two triangles cover no pixel in common (they share an edge and lie on either side of it).
bool DisjointPair(const RasterVertex* verts, const RasterTriangle& a, const RasterTriangle& b);

}  // namespace platform::d3d8::raster
