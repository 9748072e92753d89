/*
 * Converts bottom-up images to top-down ones between any two surface formats. ConvertDIB() checks
 * its arguments, turns both format codes into indices and calls the matching entry of a function
 * table, and each entry forwards to one ConvertRows instantiation.
 */
#include "graphics2d/image/convert_dib.h"

#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {

using ConvertFn = bool (*)(std::uint8_t*, const std::uint8_t*, int, int, int, int);

template <int Dst, int Src>
bool ConvertRows(std::uint8_t* dstBits, const std::uint8_t* srcBits, int width, int height, int dstPitch,
                 int srcPitch) {
  for (int y = 0; y < height; ++y) {
    std::uint8_t* d = dstBits + std::ptrdiff_t(y) * dstPitch;
    // Flips the rows: with a height of 4, destination row 0 reads source row 3. The two buffers
    // must not overlap, since later source rows would be overwritten before they are read.
    const std::uint8_t* s = srcBits + std::ptrdiff_t(height - 1 - y) * srcPitch;
    if constexpr (Dst == Src) {
      // Equal formats need no unpacking; only the pixels are copied, so padding at the end of
      // destination rows is left as it was.
      std::memcpy(d, s, std::size_t(width) * PixelFormat<Dst>::kBytes);
    } else {
      for (int x = 0; x < width; ++x, d += PixelFormat<Dst>::kBytes, s += PixelFormat<Src>::kBytes)
        PixelFormat<Dst>::Pack(d, PixelFormat<Src>::Unpack(s));
    }
  }
  return true;
}

}  // namespace

#define ORVANE_G2D_DEFINE_CONVERT_DIB(D, S)                                                                  \
  bool ConvertDIB_##D##_From_##S(std::uint8_t* dstBits, const std::uint8_t* srcBits, int width, int height, \
                                 int dstPitch, int srcPitch) {                                              \
    return ConvertRows<Fmt::D, Fmt::S>(dstBits, srcBits, width, height, dstPitch, srcPitch);                \
  }
ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_DEFINE_CONVERT_DIB)
#undef ORVANE_G2D_DEFINE_CONVERT_DIB

bool ConvertDIB(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat, int srcFormat, int dstPitch,
                int srcPitch, int width, int height) {
  // Destination-major table of the hundred pairs.
  static constexpr ConvertFn kTable[kFormatCount * kFormatCount] = {
#define ORVANE_G2D_CONVERT_DIB_ENTRY(D, S) &ConvertDIB_##D##_From_##S,
      ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_CONVERT_DIB_ENTRY)
#undef ORVANE_G2D_CONVERT_DIB_ENTRY
  };
  // A negative index marks an unknown format and must be refused before it reaches the table. A
  // width or height of 0 passes and writes nothing.
  const int d = FormatIndex(dstFormat), s = FormatIndex(srcFormat);
  if (d < 0 || s < 0 || dstBits == nullptr || srcBits == nullptr || width < 0 || height < 0) return false;
  // The index relies on the pair macro listing all sources for one destination before the next:
  // with ten formats, destination 2 and source 3 use entry 23.
  return kTable[d * kFormatCount + s](dstBits, srcBits, width, height, dstPitch, srcPitch);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
