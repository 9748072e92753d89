// The rule of the bitmap fade: a process-wide one-slot cache with two halves, the rule bytes in CPU memory (the
// single CBitmapFadeInfo, which this layer owns) and the rule texture of the pixel-shader path, plus the mask
// writers that turn the rule into the alpha of a locked surface for the CPU path.
//
// One rule is held at a time and every load replaces it. The talk's picture command loads a rule just before it
// starts a bitmap fade and clears it otherwise; the transition reads whatever the cache holds. Everything here
// runs on the game thread; only the lazy creation of the two halves is locked (the rule bytes under the singleton
// lock, then their own; the rule texture as a function-local static). The rule bytes are destroyed at exit; the
// rule texture's Direct3D texture goes with the device.
#pragma once

#include "graphics2d/image/bitmap_fade.h"
#include "platform/win32/types.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DTexture;

// Loads a rule picture into the cache: its blue channel, tiled to width x height (0 keeps the picture's own
// side), becomes the rule bytes; on a device fit for the shader path the same file is loaded into the rule
// texture's alpha at the picture's own size. False, with no rule bytes held, when the file, the surface or the
// texture fails; a file that cannot be read leaves the rule texture as it was.
bool LoadBitmapFadeRule(const char* path, int width, int height);
// Empties the rule bytes; the softness and the rule texture stay.
void ClearBitmapFadeRule();
// The rule texture (its alpha holds the rule); it keeps the last rule loaded into it.
CD3DTexture* GetBitmapFadeRuleTexture();
// True while the rule texture holds the rule whose bytes the cache holds: the last load reached the texture and
// no clear or failed load came since.
bool IsBitmapFadeRuleTextureCurrent();

// Writes the mask of the rule at the progress into the alpha of a locked surface of dstFormat: the pixel at
// (x, y) of the clipped destination rectangle takes T[rule byte at (2x, 2y)], the rule read at every second column
// of every second row from its origin (moved by twice the shift that clipping applied to the destination
// position), its coordinates held at its last column and row. The table, built once per call from the cache's
// softness S and the softness argument a (clamped to 0..255; progress clamped to 0..1024, above 1023 counting as
// 1024): P = (S + 256) * progress / 1024, T[i] = clamp(510 - 256 * (P - i) / (S + 1) - a, 0, 255).
// By destination format: A8R8G8B8 the alpha byte, A1R5G5B5 bit 15 (set when the value is not 0), A4R4G4B4 the top
// nibble (value >> 4), A8R3G3B2 the high byte; the formats without alpha are left alone. Colour bits are kept.
// False when either format is not one of the ten surface formats or no rule bytes are held; true without writing
// when the clip leaves nothing.
bool BitmapFadeByFormat(int progress, int softness, std::uint8_t* dstBits, int dstFormat, int srcFormat,
                        int dstPitch, SIZE dstSize, SIZE srcSize, POINT dstPos, RECT srcRect, RECT clipRect);

// The five writers behind BitmapFadeByFormat, one per kind of destination alpha.
#define ORVANE_BITMAP_FADE_MASK_PARAMS                                                                          \
  int progress, int softness, std::uint8_t *dstBits, int dstPitch, SIZE dstSize, SIZE srcSize, POINT dstPos, \
      RECT srcRect, RECT clipRect
bool BitmapFadeMask_A8R8G8B8(ORVANE_BITMAP_FADE_MASK_PARAMS);
bool BitmapFadeMask_A1R5G5B5(ORVANE_BITMAP_FADE_MASK_PARAMS);
bool BitmapFadeMask_A4R4G4B4(ORVANE_BITMAP_FADE_MASK_PARAMS);
bool BitmapFadeMask_A8R3G3B2(ORVANE_BITMAP_FADE_MASK_PARAMS);
bool BitmapFadeMask_NoAlpha(ORVANE_BITMAP_FADE_MASK_PARAMS);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
