// The blend product table shared by every software pixel operation, and the clipping of blits.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// Entry a * 256 + b holds floor(a * b / 255). Row 255 is the identity; entry (255, 255 - a) is 255 - a.
extern std::uint8_t BlendProductTable[65536];

// Fills BlendProductTable. The start-up object calls it once before any surface exists.
void BuildBlendTables();

// Entry (a, b) of the table.
inline std::uint8_t BlendProduct(unsigned a, unsigned b) { return BlendProductTable[(a << 8) | b]; }

// Clips the source rectangle of an unscaled blit and its destination position against the clip rectangle
// (destination coordinates), the source and the destination surface. True with both updated when something
// is left; false with both untouched otherwise.
bool ClipBlitRects(RECT* srcRect, POINT* dstPos, const RECT& clipRect, int dstWidth, int dstHeight, int srcWidth,
                   int srcHeight);

// The destination rectangle such a blit touches; (0, 0, 0, 0) when nothing is left.
RECT CalcBlitDestRect(int dstWidth, int dstHeight, int srcWidth, int srcHeight, int x, int y, const RECT& srcRect,
                      const RECT& clipRect);

// Clips the destination and source rectangles of a scaled blit keeping their proportion. True with both updated
// when something is left; false with both untouched otherwise.
bool ClipStretchBlitRects(RECT* dstRect, RECT* srcRect, const RECT& clipRect, int dstWidth, int dstHeight,
                          int srcWidth, int srcHeight);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
