/*
 * Bridges format codes known at run time to the compile-time codecs, with switches generated from
 * the format table, and uses that pair to round a colour key to what a stored pixel reads back as.
 */
#include "graphics2d/surface/pixel_format.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

bool UnpackPixel(int format, const std::uint8_t* pixel, Bgra* out) {
  switch (format) {
#define ORVANE_G2D_CASE(F)                   \
  case Fmt::F:                               \
    *out = PixelFormat<Fmt::F>::Unpack(pixel); \
    return true;
    ORVANE_G2D_FORMATS(ORVANE_G2D_CASE)
#undef ORVANE_G2D_CASE
    default:
      // A refused code leaves *out untouched, so callers must test the result before using it.
      return false;
  }
}

bool PackPixel(int format, std::uint8_t* pixel, Bgra color) {
  switch (format) {
#define ORVANE_G2D_CASE(F)                   \
  case Fmt::F:                               \
    PixelFormat<Fmt::F>::Pack(pixel, color); \
    return true;
    ORVANE_G2D_FORMATS(ORVANE_G2D_CASE)
#undef ORVANE_G2D_CASE
    default:
      return false;
  }
}

std::uint32_t QuantizeColorKey(int format, std::uint32_t key) {
  // The 16-bit formats with and without alpha quantise through their colour-only relative.
  int through;
  switch (format) {
    case Fmt::R5G6B5: through = Fmt::R5G6B5; break;
    case Fmt::X1R5G5B5: case Fmt::A1R5G5B5: through = Fmt::X1R5G5B5; break;
    case Fmt::A4R4G4B4: case Fmt::X4R4G4B4: through = Fmt::X4R4G4B4; break;
    case Fmt::R3G3B2: case Fmt::A8R3G3B2: through = Fmt::R3G3B2; break;
    default: return key;
  }
  std::uint8_t pixel[4] = {};
  Bgra c{};
  // For R5G6B5, key 0xFF123456 keeps 5, 6 and 5 bits: red 0x12 becomes 0x10, green 0x34 stays,
  // blue 0x56 becomes 0x50, giving 0x00103450.
  PackPixel(through, pixel, ArgbToBgra(key));
  UnpackPixel(through, pixel, &c);
  // These formats unpack with alpha 255, which is cleared to leave a colour-only key.
  c.a = 0;
  return BgraToArgb(c);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
