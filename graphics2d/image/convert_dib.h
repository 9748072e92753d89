// The image-load conversion: width x height pixels of a bottom-up source (the row order of a BMP) into a
// top-down destination, any of the ten surface formats on either side. Destination row y receives source row
// height - 1 - y. Pixels convert by the pixel codec: sources without alpha give opaque pixels, destinations
// without alpha bits drop the source's alpha, and a 32-bit picture's fourth byte counts as X.
#pragma once

#include "graphics2d/surface/pixel_format.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// False, with nothing written, for a code outside the ten formats on either side (A8 included), null bits or a
// negative size; true otherwise.
bool ConvertDIB(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat, int srcFormat, int dstPitch,
                int srcPitch, int width, int height);

// One converter per format pair (the kernel is chosen once per call, not per pixel).
#define ORVANE_G2D_DECLARE_CONVERT_DIB(D, S)                                                                 \
  bool ConvertDIB_##D##_From_##S(std::uint8_t* dstBits, const std::uint8_t* srcBits, int width, int height, \
                                 int dstPitch, int srcPitch);
ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_DECLARE_CONVERT_DIB)
#undef ORVANE_G2D_DECLARE_CONVERT_DIB

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
