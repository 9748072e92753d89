// Upload of image rows into a locked Direct3D surface. The source is an image's pixel rows, bottom row first
// (the row order of a BMP), with an optional alpha plane whose rows are top row first; the destination is a
// locked surface, top row first. Destination row j is written from source row height - 1 - j and from alpha
// plane row j. Width x height pixels are always written; the callers size the surface from the image.
//
// Destinations without alpha bits receive the colour only. Destinations with alpha bits (A8R8G8B8, A1R5G5B5,
// A4R4G4B4, A8R3G3B2) also receive an alpha: 0 for a pixel whose colour equals the key (colour-keyed upload),
// otherwise the alpha-plane byte of the pixel, or 255 without a plane.
#pragma once

#include "graphics2d/surface/pixel_format.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// Colour-keyed upload. The key's red, green and blue are first brought to the precision of the source format
// (as a surface of that format would hold them), so that a key matches the source pixels that show it whatever
// the source's depth; the key's alpha is never compared. False for a format outside the ten on either side.
bool ConvertDIBColorKeyByFormat(std::uint8_t* dstBits, int dstPitch, int dstFormat, const std::uint8_t* srcBits,
                                int srcPitch, int srcFormat, const std::uint8_t* alphaBits, int alphaPitch,
                                std::uint32_t colorKey, int width, int height);

// Upload with the alpha plane (or opaque without one). False for a format outside the ten on either side.
bool ConvertDIBByFormat(std::uint8_t* dstBits, int dstPitch, int dstFormat, const std::uint8_t* srcBits,
                        int srcPitch, int srcFormat, const std::uint8_t* alphaBits, int alphaPitch, int width,
                        int height);

// Alpha mask: every source pixel's blue channel (a grey mask image's grey level) becomes the destination
// pixel's alpha; the destination's colour bits are kept. Destinations without alpha bits are left as they are.
// False for a format outside the ten on either side.
bool CopyDIBAlphaByFormat(std::uint8_t* dstBits, int dstPitch, int dstFormat, const std::uint8_t* srcBits,
                          int srcPitch, int srcFormat, int width, int height);

// The destinations with alpha bits: X(Dst, Src) over the forty pairs.
#define ORVANE_G3D_ALPHA_DST_PAIRS_FOR(X, D)                                                              \
  X(D, R8G8B8) X(D, A8R8G8B8) X(D, X8R8G8B8) X(D, R5G6B5) X(D, X1R5G5B5) X(D, A1R5G5B5) X(D, A4R4G4B4) \
  X(D, R3G3B2) X(D, A8R3G3B2) X(D, X4R4G4B4)
#define ORVANE_G3D_ALPHA_DST_PAIRS(X)                                                            \
  ORVANE_G3D_ALPHA_DST_PAIRS_FOR(X, A8R8G8B8) ORVANE_G3D_ALPHA_DST_PAIRS_FOR(X, A1R5G5B5)      \
  ORVANE_G3D_ALPHA_DST_PAIRS_FOR(X, A4R4G4B4) ORVANE_G3D_ALPHA_DST_PAIRS_FOR(X, A8R3G3B2)

// The per-pair kernels behind the dispatchers (the plain colour kernels are the image-load converters
// ConvertDIB_<Dst>_From_<Src> of the 2D layer). The key given to a ColorKey kernel is compared as it is.
#define ORVANE_G3D_DECLARE_UPLOAD_KERNELS(D, S)                                                              \
  bool ConvertDIBColorKey_##D##_From_##S(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits,   \
                                         int srcPitch, const std::uint8_t* alphaBits, int alphaPitch,         \
                                         std::uint32_t colorKey, int width, int height);                     \
  bool ConvertDIBAlphaPlane_##D##_From_##S(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits, \
                                           int srcPitch, const std::uint8_t* alphaBits, int alphaPitch,       \
                                           int width, int height);                                           \
  bool ConvertDIBToAlpha_##D##_From_##S(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits,    \
                                        int srcPitch, int width, int height);
ORVANE_G3D_ALPHA_DST_PAIRS(ORVANE_G3D_DECLARE_UPLOAD_KERNELS)
#undef ORVANE_G3D_DECLARE_UPLOAD_KERNELS

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
