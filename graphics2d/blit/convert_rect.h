// The format-converting blit: copies a rectangle between two locked pixel buffers of any two of the ten
// formats, carrying alpha between the formats' own alpha bits and the separate alpha planes. It never blends.
#pragma once

#include "graphics2d/surface/pixel_format.h"
#include "platform/win32/types.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// Refuses (false, nothing written) a code outside the ten formats on either side or a null bits pointer; true
// otherwise, also when clipping leaves nothing. The colour-key flag only selects mode 1, which copies like mode 0.
bool ConvertRect(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat, int srcFormat,
                 std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha, bool colorKeyEnabled, int dstPitch,
                 int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int dstWidth, int dstHeight, int srcWidth,
                 int srcHeight, int x, int y, const RECT& srcRect, const RECT& clipRect);

#define ORVANE_G2D_DECLARE_CONVERT_RECT(D, S)                                                                  \
  bool ConvertRect_##D##_From_##S(std::uint8_t* dstBits, const std::uint8_t* srcBits, std::uint8_t* dstAlpha, \
                                  const std::uint8_t* srcAlpha, bool colorKeyEnabled, int dstPitch,            \
                                  int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int dstWidth,            \
                                  int dstHeight, int srcWidth, int srcHeight, int x, int y,                    \
                                  const RECT& srcRect, const RECT& clipRect);
ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_DECLARE_CONVERT_RECT)
#undef ORVANE_G2D_DECLARE_CONVERT_RECT

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
