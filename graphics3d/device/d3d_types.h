// The two plain Direct3D records the device and the drawing operations pass around, and the bits per pixel of
// a Direct3D format.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// A material: all zero after construction.
class CD3DMaterial : public D3DMATERIAL8 {
 public:
  CD3DMaterial() : D3DMATERIAL8{} {}
  CD3DMaterial(const CD3DMaterial& other) = default;
  CD3DMaterial& operator=(const CD3DMaterial& other) = default;
  virtual ~CD3DMaterial() = default;
  void Clear() { static_cast<D3DMATERIAL8&>(*this) = D3DMATERIAL8{}; }
};

// A viewport: (0, 0, 0, 0) with depth range 0 to 1 after construction.
class CD3DViewport : public D3DVIEWPORT8 {
 public:
  CD3DViewport() : D3DVIEWPORT8{0, 0, 0, 0, 0.0f, 1.0f} {}
  CD3DViewport(const CD3DViewport& other) = default;
  CD3DViewport& operator=(const CD3DViewport& other) = default;
  virtual ~CD3DViewport() = default;
};

// Bits per pixel of a Direct3D format; 0 for formats it does not know (FOURCC formats included).
int GetFormatBitCount(D3DFORMAT format);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
