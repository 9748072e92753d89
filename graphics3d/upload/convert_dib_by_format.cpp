/*
 * Converts image rows into locked surface memory in three ways: colour with keyed alpha, colour
 * with plane alpha, or alpha alone. Each public function checks formats and buffers, maps the
 * destination to an index and picks a per-pair kernel from a table; destinations without alpha
 * bits leave this path early. The kernels share one row walk and differ in the function applied to
 * each pixel. One pair macro generates both the tables and the kernels, so its order,
 * AlphaDstIndex and FormatIndex must agree.
 */
#include "graphics3d/upload/convert_dib_by_format.h"

#include "graphics2d/image/convert_dib.h"

#include <cstddef>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

namespace G2 = Graphics2D;
namespace Fmt = Graphics2D::Fmt;
using G2::Bgra;
using G2::PixelFormat;

// Visits the pixels in upload order: fn(dst pixel, src pixel, alpha-plane row or null, x). Destination and
// alpha rows go down, source rows go up from the bottom row.
template <int Dst, int Src, class Fn>
void WalkRows(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits, int srcPitch,
              const std::uint8_t* alphaBits, int alphaPitch, int width, int height, Fn fn) {
  // Nothing is written when width or height is zero or negative. A pitch may exceed the bytes of a
  // row's pixels, since each row start is computed afresh from it.
  for (int j = 0; j < height; ++j) {
    std::uint8_t* d = dstBits + std::ptrdiff_t(j) * dstPitch;
    // With height 4, destination row 0 reads source row 3 and destination row 3 reads source row
    // 0.
    const std::uint8_t* s = srcBits + std::ptrdiff_t(height - 1 - j) * srcPitch;
    // A missing plane stays null for every row; the pixel functions test for that to choose 255.
    const std::uint8_t* a = alphaBits != nullptr ? alphaBits + std::ptrdiff_t(j) * alphaPitch : nullptr;
    for (int x = 0; x < width; ++x) {
      fn(d, s, a, x);
      d += PixelFormat<Dst>::kBytes;
      s += PixelFormat<Src>::kBytes;
    }
  }
}

// A key match wins over the alpha plane, and the matching pixel still has its colour written with
// alpha 0. With key 0xFFFF00FF, a pixel of red 255, green 0, blue 255 gets alpha 0, while one with
// green 1 takes its plane byte or 255. The comparison is exact, so the key has to be at the
// source's precision already.
template <int Dst, int Src>
bool ColorKeyKernel(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits, int srcPitch,
                    const std::uint8_t* alphaBits, int alphaPitch, std::uint32_t colorKey, int width, int height) {
  const Bgra key = G2::ArgbToBgra(colorKey);
  WalkRows<Dst, Src>(dstBits, dstPitch, srcBits, srcPitch, alphaBits, alphaPitch, width, height,
                     [key](std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int x) {
                       Bgra c = PixelFormat<Src>::Unpack(s);
                       if (c.r == key.r && c.g == key.g && c.b == key.b)
                         c.a = 0;
                       else
                         c.a = a != nullptr ? a[x] : 255;
                       PixelFormat<Dst>::Pack(d, c);
                     });
  return true;
}

// The alpha unpacked from the source is overwritten, so an A8R8G8B8 source without a plane uploads
// as opaque whatever its own alpha bytes hold.
template <int Dst, int Src>
bool AlphaPlaneKernel(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits, int srcPitch,
                      const std::uint8_t* alphaBits, int alphaPitch, int width, int height) {
  WalkRows<Dst, Src>(dstBits, dstPitch, srcBits, srcPitch, alphaBits, alphaPitch, width, height,
                     [](std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int x) {
                       Bgra c = PixelFormat<Src>::Unpack(s);
                       c.a = a != nullptr ? a[x] : 255;
                       PixelFormat<Dst>::Pack(d, c);
                     });
  return true;
}

// Changes only the alpha of pixels already in the destination, so a colour upload has to come
// first: the other two kernels pack whole pixels and would replace the alpha set here.
template <int Dst, int Src>
bool ToAlphaKernel(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits, int srcPitch, int width,
                   int height) {
  WalkRows<Dst, Src>(dstBits, dstPitch, srcBits, srcPitch, nullptr, 0, width, height,
                     [](std::uint8_t* d, const std::uint8_t* s, const std::uint8_t*, int) {
                       PixelFormat<Dst>::SetAlpha(d, PixelFormat<Src>::Unpack(s).b);
                     });
  return true;
}

// Index 0..3 of a destination with alpha bits, -1 otherwise.
int AlphaDstIndex(int format) {
  // The numbers are rows of the kernel tables and follow the destination order of
  // ORVANE_G3D_ALPHA_DST_PAIRS; reordering one without the other would pick another format's
  // kernel. Formats with X bits, such as X8R8G8B8, count as having no alpha.
  switch (format) {
    case Fmt::A8R8G8B8: return 0;
    case Fmt::A1R5G5B5: return 1;
    case Fmt::A4R4G4B4: return 2;
    case Fmt::A8R3G3B2: return 3;
    default: return -1;
  }
}

using ColorKeyFn = bool (*)(std::uint8_t*, int, const std::uint8_t*, int, const std::uint8_t*, int, std::uint32_t,
                            int, int);
using AlphaPlaneFn = bool (*)(std::uint8_t*, int, const std::uint8_t*, int, const std::uint8_t*, int, int, int);
using ToAlphaFn = bool (*)(std::uint8_t*, int, const std::uint8_t*, int, int, int);

// Destination-major tables of the forty pairs (destinations in the order of AlphaDstIndex, sources in table
// order).
constexpr ColorKeyFn kColorKey[] = {
#define ORVANE_G3D_ENTRY(D, S) &ConvertDIBColorKey_##D##_From_##S,
    ORVANE_G3D_ALPHA_DST_PAIRS(ORVANE_G3D_ENTRY)
#undef ORVANE_G3D_ENTRY
};
// Ten sources follow one another for each destination: entry 2 * 10 + 3 = 23 is A4R4G4B4 from
// R5G6B5. The header declares these functions, so their addresses can be taken before the
// definitions below.
constexpr AlphaPlaneFn kAlphaPlane[] = {
#define ORVANE_G3D_ENTRY(D, S) &ConvertDIBAlphaPlane_##D##_From_##S,
    ORVANE_G3D_ALPHA_DST_PAIRS(ORVANE_G3D_ENTRY)
#undef ORVANE_G3D_ENTRY
};
constexpr ToAlphaFn kToAlpha[] = {
#define ORVANE_G3D_ENTRY(D, S) &ConvertDIBToAlpha_##D##_From_##S,
    ORVANE_G3D_ALPHA_DST_PAIRS(ORVANE_G3D_ENTRY)
#undef ORVANE_G3D_ENTRY
};

// Both formats known and, for a non-empty area, both buffers present.
bool Acceptable(const std::uint8_t* dstBits, int dstFormat, const std::uint8_t* srcBits, int srcFormat, int width,
                int height) {
  // Formats are checked before the size, so an unknown format fails even for an empty area, while
  // an empty area with null buffers passes. The alpha plane is not checked here, because null is a
  // valid way to say there is none.
  if (!G2::IsSurfaceFormat(dstFormat) || !G2::IsSurfaceFormat(srcFormat)) return false;
  if (width <= 0 || height <= 0) return true;
  return dstBits != nullptr && srcBits != nullptr;
}

// The colour-only upload into a destination without alpha bits.
bool ConvertPlain(std::uint8_t* dstBits, int dstPitch, int dstFormat, const std::uint8_t* srcBits, int srcPitch,
                  int srcFormat, int width, int height) {
  if (width <= 0 || height <= 0) return true;
  return G2::ConvertDIB(dstBits, srcBits, dstFormat, srcFormat, dstPitch, srcPitch, width, height);
}

}  // namespace

// Gives each template instantiation a plain function name that the header can declare and the
// tables can list. The name is pasted from the formats: D = A1R5G5B5 and S = R3G3B2 give
// ConvertDIBColorKey_A1R5G5B5_From_R3G3B2.
#define ORVANE_G3D_DEFINE_UPLOAD_KERNELS(D, S)                                                                  \
  bool ConvertDIBColorKey_##D##_From_##S(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits,      \
                                         int srcPitch, const std::uint8_t* alphaBits, int alphaPitch,            \
                                         std::uint32_t colorKey, int width, int height) {                       \
    return ColorKeyKernel<Fmt::D, Fmt::S>(dstBits, dstPitch, srcBits, srcPitch, alphaBits, alphaPitch, colorKey, \
                                          width, height);                                                       \
  }                                                                                                             \
  bool ConvertDIBAlphaPlane_##D##_From_##S(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits,    \
                                           int srcPitch, const std::uint8_t* alphaBits, int alphaPitch,          \
                                           int width, int height) {                                             \
    return AlphaPlaneKernel<Fmt::D, Fmt::S>(dstBits, dstPitch, srcBits, srcPitch, alphaBits, alphaPitch, width,  \
                                            height);                                                            \
  }                                                                                                             \
  bool ConvertDIBToAlpha_##D##_From_##S(std::uint8_t* dstBits, int dstPitch, const std::uint8_t* srcBits,       \
                                        int srcPitch, int width, int height) {                                  \
    return ToAlphaKernel<Fmt::D, Fmt::S>(dstBits, dstPitch, srcBits, srcPitch, width, height);                  \
  }
// Forty pairs with three kernels each define 120 functions.
ORVANE_G3D_ALPHA_DST_PAIRS(ORVANE_G3D_DEFINE_UPLOAD_KERNELS)
#undef ORVANE_G3D_DEFINE_UPLOAD_KERNELS

bool ConvertDIBColorKeyByFormat(std::uint8_t* dstBits, int dstPitch, int dstFormat, const std::uint8_t* srcBits,
                                int srcPitch, int srcFormat, const std::uint8_t* alphaBits, int alphaPitch,
                                std::uint32_t colorKey, int width, int height) {
  if (!Acceptable(dstBits, dstFormat, srcBits, srcFormat, width, height)) return false;
  const int d = AlphaDstIndex(dstFormat);
  // Key and alpha plane only affect alpha, so both are dropped for a destination that cannot store
  // it.
  if (d < 0) return ConvertPlain(dstBits, dstPitch, dstFormat, srcBits, srcPitch, srcFormat, width, height);
  if (width <= 0 || height <= 0) return true;
  // The key as the source can show it: a 16-bit green of 0xFC matches a key green of 0xFF.
  const std::uint32_t key = G2::QuantizeColorKey(srcFormat, colorKey);
  return kColorKey[d * G2::kFormatCount + G2::FormatIndex(srcFormat)](dstBits, dstPitch, srcBits, srcPitch,
                                                                      alphaBits, alphaPitch, key, width, height);
}

bool ConvertDIBByFormat(std::uint8_t* dstBits, int dstPitch, int dstFormat, const std::uint8_t* srcBits,
                        int srcPitch, int srcFormat, const std::uint8_t* alphaBits, int alphaPitch, int width,
                        int height) {
  if (!Acceptable(dstBits, dstFormat, srcBits, srcFormat, width, height)) return false;
  const int d = AlphaDstIndex(dstFormat);
  if (d < 0) return ConvertPlain(dstBits, dstPitch, dstFormat, srcBits, srcPitch, srcFormat, width, height);
  if (width <= 0 || height <= 0) return true;
  // The formats are resolved once per call; the chosen kernel has both fixed at compile time and
  // does not test them per pixel.
  return kAlphaPlane[d * G2::kFormatCount + G2::FormatIndex(srcFormat)](dstBits, dstPitch, srcBits, srcPitch,
                                                                        alphaBits, alphaPitch, width, height);
}

bool CopyDIBAlphaByFormat(std::uint8_t* dstBits, int dstPitch, int dstFormat, const std::uint8_t* srcBits,
                          int srcPitch, int srcFormat, int width, int height) {
  if (!Acceptable(dstBits, dstFormat, srcBits, srcFormat, width, height)) return false;
  const int d = AlphaDstIndex(dstFormat);
  // Reports success without writing: an X8R8G8B8 destination has no place for the mask and, unlike
  // in the two functions above, no colour is copied instead.
  if (d < 0 || width <= 0 || height <= 0) return true;
  return kToAlpha[d * G2::kFormatCount + G2::FormatIndex(srcFormat)](dstBits, dstPitch, srcBits, srcPitch, width,
                                                                     height);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
