// The per-format work behind the surface fills, the 24-bit BMP writer and the surface-level scaled blit.
#pragma once

#include "graphics2d/surface/pixel_format.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class ISurface;

// Writes the colour (by the format's pack rule) into the part of rect inside the surface; with an alpha plane
// the colour's alpha goes to the plane and the format's own alpha bits become opaque. False for null bits or a
// code outside the ten formats; true when the rectangle lies outside.
bool FillSurfaceRect(std::uint8_t* bits, int pitch, std::uint8_t* alphaBits, int alphaPitch, int format,
                     const std::uint32_t* color, const SIZE& size, const RECT& rect);
// Replaces only the colour channels of the part of rect inside the surface; the alpha bits are kept.
bool FillSurfaceColorRect(std::uint8_t* bits, int pitch, int format, const std::uint32_t* color, const SIZE& size,
                          const RECT& rect);

#define ORVANE_G2D_DECLARE_FILLS(F)                                                                        \
  bool FillSurfaceRect_##F(std::uint8_t* bits, int pitch, std::uint8_t* alphaBits, int alphaPitch,         \
                           const std::uint32_t* color, const SIZE& size, const RECT& rect);                \
  bool FillSurfaceColorRect_##F(std::uint8_t* bits, int pitch, const std::uint32_t* color, const SIZE& size, \
                                const RECT& rect);
ORVANE_G2D_FORMATS(ORVANE_G2D_DECLARE_FILLS)
#undef ORVANE_G2D_DECLARE_FILLS

// Converts the clipped rectangle of a surface into 24-bit rows (B, G, R), bottom row first, starting at the
// first row of dst and stepping dstStride bytes per row. False for null pointers or a code outside the formats.
bool WriteDIB24(std::uint8_t* dst, int dstStride, const std::uint8_t* bits, int pitch, int format, const SIZE& size,
                POINT pos, const RECT& rect, const RECT& clipRect);

#define ORVANE_G2D_DECLARE_WRITE_DIB24(F)                                                                   \
  bool WriteDIB24_From_##F(std::uint8_t* dst, int dstStride, const std::uint8_t* bits, int pitch,           \
                           const SIZE& size, POINT pos, const RECT& rect, const RECT& clipRect);
ORVANE_G2D_DECLARE_WRITE_DIB24(R8G8B8)
ORVANE_G2D_DECLARE_WRITE_DIB24(A8R8G8B8)  // also X8R8G8B8
ORVANE_G2D_DECLARE_WRITE_DIB24(R5G6B5)
ORVANE_G2D_DECLARE_WRITE_DIB24(X1R5G5B5)
ORVANE_G2D_DECLARE_WRITE_DIB24(A1R5G5B5)
ORVANE_G2D_DECLARE_WRITE_DIB24(A4R4G4B4)  // also X4R4G4B4
ORVANE_G2D_DECLARE_WRITE_DIB24(R3G3B2)
ORVANE_G2D_DECLARE_WRITE_DIB24(A8R3G3B2)
#undef ORVANE_G2D_DECLARE_WRITE_DIB24

// Bytes of one 24-bit BMP row of the given width (rounded up to a multiple of 4).
constexpr std::int64_t Dib24Stride(std::int64_t width) { return (width * 3 + 3) / 4 * 4; }

// The whole surface as a 24-bit BMP file in memory (54-byte headers, rows bottom-up, zero padding). False when
// the surface is not created, cannot be locked or converted, or is too large for the format.
bool BuildSurfaceBMP(ISurface* surface, std::vector<std::uint8_t>* out);

// Saves the surface as a 24-bit BMP file. The file is written to a temporary file beside it and renamed over
// it, so an old file survives any failure. False when the surface is not created, the lock or the conversion
// fails, or the file cannot be written completely.
bool SaveSurfaceAsBMP(ISurface* surface, const char* path);

// The surface-level scaled blit: checks, clips and reports; no pixels are copied, so any non-empty area
// reports false and an area clipped to nothing reports true.
bool StretchBlit(ISurface* dst, ISurface* src, const RECT& dstRect, const RECT& srcRect, const RECT& clipRect);
bool StretchBlitByFormat(int dstFormat, int srcFormat, std::uint8_t* dstBits, const std::uint8_t* srcBits,
                         const SIZE& dstSize, const SIZE& srcSize, const RECT& dstRect, const RECT& srcRect,
                         const RECT& clipRect);
// The destination rectangle a scaled blit covers; all zeros when it would draw nothing or is refused.
RECT* GetStretchBlitDestRect(ISurface* dst, RECT* out, ISurface* src, const RECT& dstRect, const RECT& srcRect,
                             const RECT& clipRect);
RECT GetStretchBlitDestRectByFormat(int dstFormat, int srcFormat, const SIZE& dstSize, const SIZE& srcSize,
                                    const RECT& dstRect, const RECT& srcRect, const RECT& clipRect);
RECT CalcStretchBlitDestRect(const SIZE& dstSize, const SIZE& srcSize, const RECT& dstRect, const RECT& srcRect,
                             const RECT& clipRect);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
