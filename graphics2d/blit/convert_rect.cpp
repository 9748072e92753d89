/*
 * Copies pixels between any two formats through one template kernel, instantiated for each format
 * pair and reached through a function table. The kernel clips once, picks an alpha mode once from
 * the planes that are present, then walks the rows, moving colour first and settling alpha after
 * it. Pixel rows and alpha plane rows advance side by side, each by its own pitch.
 */
#include "graphics2d/blit/convert_rect.h"

#include "graphics2d/blit/blend_mode.h"
#include "graphics2d/blit/blend_table.h"

#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {
namespace {

// D is the destination format and S the source format. Both are compile-time values, so the format
// tests inside the pixel loop cost nothing at run time.
template <int D, int S>
bool ConvertRectKernel(std::uint8_t* dstBits, const std::uint8_t* srcBits, std::uint8_t* dstAlpha,
                       const std::uint8_t* srcAlpha, bool colorKeyEnabled, int dstPitch, int srcPitch,
                       int dstAlphaPitch, int srcAlphaPitch, int dstWidth, int dstHeight, int srcWidth,
                       int srcHeight, int x, int y, const RECT& srcRect, const RECT& clipRect) {
  using DF = PixelFormat<D>;
  using SF = PixelFormat<S>;
  if (dstBits == nullptr || srcBits == nullptr) return false;
  RECT src = srcRect;
  POINT pos{x, y};
  // Clipping edits src and pos together; from here on they replace srcRect, x and y, which may
  // still reach outside the buffers.
  if (!ClipBlitRects(&src, &pos, clipRect, dstWidth, dstHeight, srcWidth, srcHeight)) return true;
  const int mode = ChooseBlendMode(dstAlpha != nullptr, srcAlpha != nullptr, colorKeyEnabled);
  const int width = src.right - src.left;
  // The casts widen the row offset before the multiplication. On a 64-bit build, row 40000 with a
  // pitch of 65536 gives 2621440000, which an int could not hold.
  std::uint8_t* dRow = dstBits + std::ptrdiff_t(pos.y) * dstPitch + std::ptrdiff_t(pos.x) * DF::kBytes;
  const std::uint8_t* sRow = srcBits + std::ptrdiff_t(src.top) * srcPitch + std::ptrdiff_t(src.left) * SF::kBytes;
  // An alpha plane holds one byte per pixel, so the column is added without a pixel size.
  std::uint8_t* daRow = dstAlpha ? dstAlpha + std::ptrdiff_t(pos.y) * dstAlphaPitch + pos.x : nullptr;
  const std::uint8_t* saRow = srcAlpha ? srcAlpha + std::ptrdiff_t(src.top) * srcAlphaPitch + src.left : nullptr;
  for (int row = src.top; row < src.bottom; ++row) {
    for (int i = 0; i < width; ++i) {
      const std::uint8_t* s = sRow + i * SF::kBytes;
      std::uint8_t* d = dRow + i * DF::kBytes;
      const Bgra c = SF::Unpack(s);
      // Equal formats copy the raw bytes, which avoids a round trip through Bgra and carries
      // unused bits along.
      if constexpr (D == S) {
        std::memcpy(d, s, DF::kBytes);
      } else {
        DF::Pack(d, c);
      }
      // The product of the source plane byte and the source pixel's own alpha.
      auto product = [&] { return SF::kHasAlpha ? BlendProduct(saRow[i], c.a) : saRow[i]; };
      // The cases below use daRow and saRow without a null test; they rely on ChooseBlendMode
      // naming a plane only when its pointer was given.
      switch (mode) {
        // Only the source has a plane: the combined alpha goes into the destination pixel's own
        // bits, or is dropped if the format has none.
        case BlendBlitMode::SrcAlpha:
          if constexpr (DF::kHasAlpha) DF::SetAlpha(d, product());
          break;
        // Only the destination has a plane: it takes the source pixel's own alpha, and the pixel's
        // own bits become opaque so that alpha is not held twice.
        case BlendBlitMode::DstAlpha:
          if constexpr (DF::kHasAlpha) DF::SetAlpha(d, 255);
          daRow[i] = c.a;
          break;
        case BlendBlitMode::BothAlpha:
          if constexpr (DF::kHasAlpha) DF::SetAlpha(d, 255);
          daRow[i] = product();
          break;
        // With no plane on either side, the alpha stays as the raw copy or Pack left it.
        default:
          break;
      }
    }
    dRow += dstPitch;
    sRow += srcPitch;
    // A missing plane stays null instead of being stepped.
    if (daRow) daRow += dstAlphaPitch;
    if (saRow) saRow += srcAlphaPitch;
  }
  return true;
}

using ConvertRectFn = bool (*)(std::uint8_t*, const std::uint8_t*, std::uint8_t*, const std::uint8_t*, bool, int,
                               int, int, int, int, int, int, int, int, int, const RECT&, const RECT&);

}  // namespace

#define ORVANE_G2D_DEFINE_CONVERT_RECT(D, S)                                                                   \
  bool ConvertRect_##D##_From_##S(std::uint8_t* dstBits, const std::uint8_t* srcBits, std::uint8_t* dstAlpha, \
                                  const std::uint8_t* srcAlpha, bool colorKeyEnabled, int dstPitch,            \
                                  int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int dstWidth,            \
                                  int dstHeight, int srcWidth, int srcHeight, int x, int y,                    \
                                  const RECT& srcRect, const RECT& clipRect) {                                 \
    return ConvertRectKernel<Fmt::D, Fmt::S>(dstBits, srcBits, dstAlpha, srcAlpha, colorKeyEnabled, dstPitch, \
                                             srcPitch, dstAlphaPitch, srcAlphaPitch, dstWidth, dstHeight,     \
                                             srcWidth, srcHeight, x, y, srcRect, clipRect);                   \
  }
// Ten formats give 100 named functions, whose addresses fill the table in ConvertRect.
ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_DEFINE_CONVERT_RECT)
#undef ORVANE_G2D_DEFINE_CONVERT_RECT

bool ConvertRect(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat, int srcFormat,
                 std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha, bool colorKeyEnabled, int dstPitch,
                 int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int dstWidth, int dstHeight, int srcWidth,
                 int srcHeight, int x, int y, const RECT& srcRect, const RECT& clipRect) {
#define ORVANE_G2D_CELL(D, S) &ConvertRect_##D##_From_##S,
  // The order must match the index below: destination times kFormatCount plus source.
  static constexpr ConvertRectFn kCells[kFormatCount * kFormatCount] = {ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_CELL)};
#undef ORVANE_G2D_CELL
  const int d = FormatIndex(dstFormat), s = FormatIndex(srcFormat);
  if (d < 0 || s < 0) return false;
  return kCells[d * kFormatCount + s](dstBits, srcBits, dstAlpha, srcAlpha, colorKeyEnabled, dstPitch, srcPitch,
                                      dstAlphaPitch, srcAlphaPitch, dstWidth, dstHeight, srcWidth, srcHeight, x, y,
                                      srcRect, clipRect);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
