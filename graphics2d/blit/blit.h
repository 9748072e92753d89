// The surface-level front of the software blitters: the blend dispatch over the format pair, the blend and
// convert blits between two surfaces, and the rectangle such a blit touches.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class ISurface;

// Picks BlendRect_<Dst>_From_<Src> by the two formats; false without a kernel call for a code outside the ten.
bool BlendRect(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat, int srcFormat,
               std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha, bool colorKeyEnabled, std::uint32_t colorKey,
               int dstPitch, int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int opacity, int dstWidth,
               int dstHeight, int srcWidth, int srcHeight, int x, int y, const RECT& srcRect, const RECT& clipRect);

// Blends srcRect of src onto dst at (x, y) with the opacity (0..255), clipped by clipRect (destination pixels);
// both surfaces stay locked for the call, and dst's OnBlit hook is told the touched rectangle.
bool BlendBlit(ISurface* dst, ISurface* src, int opacity, int x, int y, const RECT& srcRect, const RECT& clipRect);
// The whole destination as clip rectangle.
bool BlendBlit(ISurface* dst, ISurface* src, int opacity, int x, int y, const RECT& srcRect);
// The whole source as source rectangle and the whole destination as clip rectangle.
bool BlendBlit(ISurface* dst, ISurface* src, int opacity, int x, int y);

// The converting copy (no opacity, no colour key) between two surfaces.
bool ConvertBlit(ISurface* dst, ISurface* src, int x, int y, const RECT& srcRect, const RECT& clipRect);
bool ConvertBlit(ISurface* dst, ISurface* src, int x, int y, const RECT& srcRect);

// The destination rectangle such a blit touches, or (0, 0, 0, 0).
RECT GetBlitDestRect(ISurface* dst, ISurface* src, int x, int y, const RECT& srcRect, const RECT& clipRect);
RECT GetBlitDestRectByFormat(int dstFormat, int srcFormat, int dstWidth, int dstHeight, int srcWidth, int srcHeight,
                             int x, int y, const RECT& srcRect, const RECT& clipRect);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
