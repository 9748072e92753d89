/*
 * Fills the shared product table and clips blit rectangles before pixels are touched. The unscaled
 * clip cuts source and destination by equal amounts, while the scaled one converts each cut by the
 * ratio between the two sizes. Both work on local copies and write the caller's rectangles only
 * once a final check finds something left.
 */
#include "graphics2d/blit/blend_table.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// Static storage starts at zero, so every product reads as 0 until BuildBlendTables has run.
std::uint8_t BlendProductTable[65536];

void BuildBlendTables() {
  for (unsigned a = 0; a < 256; ++a) {
    // The integer division rounds down: 128 * 100 / 255 is stored as 50.
    for (unsigned b = 0; b < 256; ++b) BlendProductTable[a * 256 + b] = static_cast<std::uint8_t>(a * b / 255);
  }
}

bool ClipBlitRects(RECT* srcRect, POINT* dstPos, const RECT& clip, int dstWidth, int dstHeight, int srcWidth,
                   int srcHeight) {
  if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return false;
  if (clip.right <= 0 || clip.bottom <= 0 || clip.left >= clip.right || clip.top >= clip.bottom) return false;
  // 64-bit arithmetic: the caller's rectangles may be anywhere in the int32 range.
  std::int64_t sl = srcRect->left, st = srcRect->top, sr = srcRect->right, sb = srcRect->bottom;
  std::int64_t dx = dstPos->x, dy = dstPos->y;
  // The destination size is the source size, as nothing is scaled. Each cut below moves the
  // matching edge of both rectangles inward by the same amount, so the sizes stay equal and a
  // bound already met stays met.
  std::int64_t dr = dx + (sr - sl), db = dy + (sb - st);
  // The clip rectangle.
  if (dx < clip.left) sl += clip.left - dx, dx = clip.left;
  // With dy = -3 and clip.top = 0, st grows by 3 and dy becomes 0.
  if (dy < clip.top) st += clip.top - dy, dy = clip.top;
  if (dr > clip.right) sr -= dr - clip.right, dr = clip.right;
  if (db > clip.bottom) sb -= db - clip.bottom, db = clip.bottom;
  // The source surface.
  if (sl < 0) dx += -sl, sl = 0;
  if (st < 0) dy += -st, st = 0;
  if (sr > srcWidth) dr -= sr - srcWidth, sr = srcWidth;
  if (sb > srcHeight) db -= sb - srcHeight, sb = srcHeight;
  // The destination surface.
  if (dx < 0) sl += -dx, dx = 0;
  if (dy < 0) st += -dy, dy = 0;
  if (dr > dstWidth) sr -= dr - dstWidth, dr = dstWidth;
  if (db > dstHeight) sb -= db - dstHeight, db = dstHeight;
  // No step above stops early, so the edges of a blit that misses entirely may have crossed; this
  // check catches that.
  bool ok = sr > 0 && sb > 0 && sl < srcWidth && st < srcHeight && sr > sl && sb > st && dr > 0 && db > 0 &&
            dx < dstWidth && dy < dstHeight && dr > dx && db > dy;
  if (!ok) return false;
  *srcRect = {LONG(sl), LONG(st), LONG(sr), LONG(sb)};
  *dstPos = {LONG(dx), LONG(dy)};
  return true;
}

RECT CalcBlitDestRect(int dstWidth, int dstHeight, int srcWidth, int srcHeight, int x, int y, const RECT& srcRect,
                      const RECT& clipRect) {
  RECT src = srcRect;
  // Working on copies leaves the caller's rectangle unchanged.
  POINT pos{x, y};
  if (!ClipBlitRects(&src, &pos, clipRect, dstWidth, dstHeight, srcWidth, srcHeight)) return RECT{0, 0, 0, 0};
  return RECT{pos.x, pos.y, pos.x + (src.right - src.left), pos.y + (src.bottom - src.top)};
}

namespace {
LONG Trunc(double v) {
  // Truncation toward zero, kept inside the int32 range.
  v = std::clamp(v, -2147483648.0, 2147483647.0);
  // The clamp comes first because converting a double outside the range of LONG is undefined.
  return static_cast<LONG>(v);
}
}  // namespace

bool ClipStretchBlitRects(RECT* dstRect, RECT* srcRect, const RECT& clip, int dstWidth, int dstHeight,
                          int srcWidth, int srcHeight) {
  if (clip.right <= 0 || clip.bottom <= 0 || clip.left >= clip.right || clip.top >= clip.bottom) return false;
  const RECT D = *dstRect, S = *srcRect;
  double Dw = double(D.right) - D.left, Dh = double(D.bottom) - D.top;
  double Sw = double(S.right) - S.left, Sh = double(S.bottom) - S.top;
  // A size of 1 would make a divisor below zero, so such rectangles are refused.
  if (Dw <= 1 || Dh <= 1 || Sw <= 1 || Sh <= 1) return false;
  // The ratios map first pixel to first and last to last, hence the - 1: 101 destination pixels
  // over 51 source pixels give kx = 0.5 and ikx = 2.
  double kx = (Sw - 1) / (Dw - 1), ky = (Sh - 1) / (Dh - 1);
  double ikx = (Dw - 1) / (Sw - 1), iky = (Dh - 1) / (Sh - 1);

  RECT d = D, s = S;
  // Destination edges against the clip rectangle and the destination surface.
  LONG left = std::max<LONG>(std::max<LONG>(D.left, clip.left), 0);
  // An edge that was not cut keeps its source edge without rounding. With kx = 0.5, cutting 20
  // pixels on the left moves s.left by 10.
  if (left != D.left) s.left = Trunc(S.left + (double(left) - D.left) * kx);
  LONG top = std::max<LONG>(std::max<LONG>(D.top, clip.top), 0);
  if (top != D.top) s.top = Trunc(S.top + (double(top) - D.top) * ky);
  LONG right = std::min<LONG>(std::min<LONG>(D.right, clip.right), dstWidth);
  // The right edge is exclusive and lands one past the source position of the last kept pixel:
  // cutting 101 to 81 moves 51 to 41, which is 80 * 0.5 + 1.
  if (right != D.right) s.right = Trunc(S.right + (double(right) - D.right) * kx);
  LONG bottom = std::min<LONG>(std::min<LONG>(D.bottom, clip.bottom), dstHeight);
  if (bottom != D.bottom) s.bottom = Trunc(S.bottom + (double(bottom) - D.bottom) * ky);
  d = {left, top, right, bottom};
  // Source edges against the source surface, measured from the source edges as passed in.
  if (s.left < 0) s.left = 0, d.left = Trunc(left - S.left * ikx);
  if (s.top < 0) s.top = 0, d.top = Trunc(top - S.top * iky);
  if (s.right > srcWidth) s.right = srcWidth, d.right = Trunc(right + (double(srcWidth) - S.right) * ikx);
  if (s.bottom > srcHeight) s.bottom = srcHeight, d.bottom = Trunc(bottom + (double(srcHeight) - S.bottom) * iky);

  // This also refuses surfaces of zero or negative size, which have no earlier test here.
  bool ok = s.right > s.left && s.bottom > s.top && s.right > 0 && s.bottom > 0 && s.left < srcWidth &&
            s.top < srcHeight && d.right > d.left && d.bottom > d.top && d.right > 0 && d.bottom > 0 &&
            d.left < dstWidth && d.top < dstHeight;
  if (!ok) return false;
  *dstRect = d;
  *srcRect = s;
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
