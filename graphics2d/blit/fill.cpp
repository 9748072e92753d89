/*
 * Fills rectangles, writes surfaces out as 24-bit BMP data and handles the scaled blit's checks
 * and clipping. The fills and the BMP rows share one pattern: a switch on the format code calls a
 * named function that wraps a template kernel, and the kernel clips before it touches memory.
 * Saving builds the complete file in memory under a surface lock and only then goes to disk. The
 * scaled blit uses the same locking and hook calls as a real blit but copies no pixels.
 */
#include "graphics2d/blit/fill.h"

#include "graphics2d/blit/blend_table.h"
#include "graphics2d/surface/surface.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"

#include <cstring>
#include <string>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {
namespace {

// The intersection of rect with the surface, by the clipping every one-surface kernel uses.
bool ClipToSurface(const SIZE& size, const RECT& rect, RECT* out) {
  // rect serves as source, position and clip at once, and the surface as both source and
  // destination, so the shift is zero and only the intersection remains. On an 8 x 8 surface, (-5,
  // -5, 10, 10) becomes (0, 0, 8, 8).
  RECT src = rect;
  POINT pos{rect.left, rect.top};
  // out is left unwritten when nothing remains, so callers must not read it after false.
  if (!ClipBlitRects(&src, &pos, rect, size.cx, size.cy, size.cx, size.cy)) return false;
  *out = src;
  return true;
}

// Fills colour and alpha together. Every pixel gets the same bytes, so nothing is read back from
// the surface.
template <int F>
bool FillRectKernel(std::uint8_t* bits, int pitch, std::uint8_t* alphaBits, int alphaPitch,
                    const std::uint32_t* color, const SIZE& size, const RECT& rect) {
  using P = PixelFormat<F>;
  if (bits == nullptr || color == nullptr) return false;
  RECT r;
  if (!ClipToSurface(size, rect, &r)) return true;
  const Bgra c = ArgbToBgra(*color);
  // The packed pixel, prepared once: with a plane the format's own alpha bits are opaque.
  std::uint8_t pixel[4] = {};
  P::Pack(pixel, c);
  // This has to follow Pack, which has already put the colour's alpha into the pixel.
  if constexpr (P::kHasAlpha) {
    if (alphaBits != nullptr) P::SetAlpha(pixel, 255);
  }
  for (LONG y = r.top; y < r.bottom; ++y) {
    std::uint8_t* p = bits + std::ptrdiff_t(y) * pitch + std::ptrdiff_t(r.left) * P::kBytes;
    for (LONG x = r.left; x < r.right; ++x, p += P::kBytes) std::memcpy(p, pixel, P::kBytes);
    // The plane takes the colour's alpha, one byte per pixel, over the same clipped columns as the
    // pixels.
    if (alphaBits != nullptr) std::memset(alphaBits + std::ptrdiff_t(y) * alphaPitch + r.left, c.a, r.right - r.left);
  }
  return true;
}

// Writes the colour channels of c into a pixel and keeps its alpha bits (X1R5G5B5's bit 15 becomes 0).
template <int F>
void StoreColorKeepAlpha(std::uint8_t* p, Bgra c) {
  using P = PixelFormat<F>;
  // Byte 3 of the pixel is not written, so its alpha or unused byte survives.
  if constexpr (F == Fmt::A8R8G8B8 || F == Fmt::X8R8G8B8) {
    p[0] = c.b, p[1] = c.g, p[2] = c.r;
  } else if constexpr (F == Fmt::A1R5G5B5) {
    // The mask keeps bit 15 and the colour supplies the lower 15 bits, so Word must leave bit 15
    // clear. Pure red over an opaque pixel gives 0x8000 | 0x7C00 = 0xFC00.
    StoreWord(p, std::uint16_t((LoadWord(p) & 0x8000) | PixelFormat<Fmt::X1R5G5B5>::Word(c)));
  } else if constexpr (F == Fmt::A4R4G4B4 || F == Fmt::X4R4G4B4) {
    // The top four bits are kept: pure red over 0x3ABC gives 0x3F00.
    StoreWord(p, std::uint16_t((LoadWord(p) & 0xF000) | PixelFormat<Fmt::A4R4G4B4>::ColorBits(c)));
  } else if constexpr (F == Fmt::A8R3G3B2) {
    // The colour sits in the first byte; the alpha byte after it is not touched.
    p[0] = PixelFormat<Fmt::R3G3B2>::Byte(c);
  } else {
    // The remaining formats have no alpha to keep, so the whole pixel is replaced.
    P::Pack(p, c);
  }
}

// Takes no alpha plane, so a plane's contents stay as they are. Unlike FillRectKernel it cannot
// prepare one pixel up front, since the kept bits differ from pixel to pixel.
template <int F>
bool FillColorRectKernel(std::uint8_t* bits, int pitch, const std::uint32_t* color, const SIZE& size,
                         const RECT& rect) {
  using P = PixelFormat<F>;
  if (bits == nullptr || color == nullptr) return false;
  RECT r;
  if (!ClipToSurface(size, rect, &r)) return true;
  const Bgra c = ArgbToBgra(*color);
  for (LONG y = r.top; y < r.bottom; ++y) {
    std::uint8_t* p = bits + std::ptrdiff_t(y) * pitch + std::ptrdiff_t(r.left) * P::kBytes;
    for (LONG x = r.left; x < r.right; ++x, p += P::kBytes) StoreColorKeepAlpha<F>(p, c);
  }
  return true;
}

// pos affects only the clipping. The first remaining pixel of the bottom row lands at dst itself,
// so a clipped result is packed at the start of the buffer and not offset inside it.
template <int F>
bool WriteDIB24Kernel(std::uint8_t* dst, int dstStride, const std::uint8_t* bits, int pitch, const SIZE& size,
                      POINT pos, const RECT& rect, const RECT& clipRect) {
  using P = PixelFormat<F>;
  if (dst == nullptr || bits == nullptr) return false;
  RECT r = rect;
  if (!ClipBlitRects(&r, &pos, clipRect, size.cx, size.cy, size.cx, size.cy)) return true;
  const int width = r.right - r.left;
  // bottom is exclusive, so the last row is bottom - 1. For rows 0 to 3 the source is read as 3,
  // 2, 1, 0 while dst moves forward.
  const std::uint8_t* src = bits + std::ptrdiff_t(r.bottom - 1) * pitch + std::ptrdiff_t(r.left) * P::kBytes;
  for (LONG y = r.top; y < r.bottom; ++y) {
    std::uint8_t* d = dst;
    for (int i = 0; i < width; ++i, d += 3) {
      const Bgra c = P::Unpack(src + i * P::kBytes);
      // Alpha is dropped; a 24-bit row has no place for it.
      d[0] = c.b, d[1] = c.g, d[2] = c.r;
    }
    // Bytes between width * 3 and dstStride are not written here; the caller must have cleared
    // them if they matter.
    dst += dstStride;
    src -= pitch;
  }
  return true;
}

// Both helpers write the low byte first, as BMP requires, whatever the host's byte order:
// 0x12345678 becomes 78 56 34 12.
void Put16(std::uint8_t* p, std::uint16_t v) { p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8); }
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

#define ORVANE_G2D_DEFINE_FILLS(F)                                                                          \
  bool FillSurfaceRect_##F(std::uint8_t* bits, int pitch, std::uint8_t* alphaBits, int alphaPitch,          \
                           const std::uint32_t* color, const SIZE& size, const RECT& rect) {                \
    return FillRectKernel<Fmt::F>(bits, pitch, alphaBits, alphaPitch, color, size, rect);                    \
  }                                                                                                          \
  bool FillSurfaceColorRect_##F(std::uint8_t* bits, int pitch, const std::uint32_t* color, const SIZE& size,  \
                                const RECT& rect) {                                                          \
    return FillColorRectKernel<Fmt::F>(bits, pitch, color, size, rect);                                     \
  }
// Makes both fill functions for each format in the list, so the switches below cover exactly the
// same set.
ORVANE_G2D_FORMATS(ORVANE_G2D_DEFINE_FILLS)
#undef ORVANE_G2D_DEFINE_FILLS

bool FillSurfaceRect(std::uint8_t* bits, int pitch, std::uint8_t* alphaBits, int alphaPitch, int format,
                     const std::uint32_t* color, const SIZE& size, const RECT& rect) {
  switch (format) {
#define ORVANE_G2D_CASE(F) \
  case Fmt::F:             \
    return FillSurfaceRect_##F(bits, pitch, alphaBits, alphaPitch, color, size, rect);
    ORVANE_G2D_FORMATS(ORVANE_G2D_CASE)
#undef ORVANE_G2D_CASE
    default:
      return false;
  }
}

bool FillSurfaceColorRect(std::uint8_t* bits, int pitch, int format, const std::uint32_t* color, const SIZE& size,
                          const RECT& rect) {
  switch (format) {
#define ORVANE_G2D_CASE(F) \
  case Fmt::F:             \
    return FillSurfaceColorRect_##F(bits, pitch, color, size, rect);
    ORVANE_G2D_FORMATS(ORVANE_G2D_CASE)
#undef ORVANE_G2D_CASE
    default:
      return false;
  }
}

#define ORVANE_G2D_DEFINE_WRITE_DIB24(F)                                                                    \
  bool WriteDIB24_From_##F(std::uint8_t* dst, int dstStride, const std::uint8_t* bits, int pitch,           \
                           const SIZE& size, POINT pos, const RECT& rect, const RECT& clipRect) {           \
    return WriteDIB24Kernel<Fmt::F>(dst, dstStride, bits, pitch, size, pos, rect, clipRect);                \
  }
// There are no separate functions for X8R8G8B8 and X4R4G4B4. They differ from their A counterparts
// only in the alpha bits, which this output discards, so WriteDIB24 sends them to those.
ORVANE_G2D_DEFINE_WRITE_DIB24(R8G8B8)
ORVANE_G2D_DEFINE_WRITE_DIB24(A8R8G8B8)
ORVANE_G2D_DEFINE_WRITE_DIB24(R5G6B5)
ORVANE_G2D_DEFINE_WRITE_DIB24(X1R5G5B5)
ORVANE_G2D_DEFINE_WRITE_DIB24(A1R5G5B5)
ORVANE_G2D_DEFINE_WRITE_DIB24(A4R4G4B4)
ORVANE_G2D_DEFINE_WRITE_DIB24(R3G3B2)
ORVANE_G2D_DEFINE_WRITE_DIB24(A8R3G3B2)
#undef ORVANE_G2D_DEFINE_WRITE_DIB24

bool WriteDIB24(std::uint8_t* dst, int dstStride, const std::uint8_t* bits, int pitch, int format, const SIZE& size,
                POINT pos, const RECT& rect, const RECT& clipRect) {
  switch (format) {
    case Fmt::R8G8B8: return WriteDIB24_From_R8G8B8(dst, dstStride, bits, pitch, size, pos, rect, clipRect);
    case Fmt::A8R8G8B8:
    case Fmt::X8R8G8B8: return WriteDIB24_From_A8R8G8B8(dst, dstStride, bits, pitch, size, pos, rect, clipRect);
    case Fmt::R5G6B5: return WriteDIB24_From_R5G6B5(dst, dstStride, bits, pitch, size, pos, rect, clipRect);
    case Fmt::X1R5G5B5: return WriteDIB24_From_X1R5G5B5(dst, dstStride, bits, pitch, size, pos, rect, clipRect);
    case Fmt::A1R5G5B5: return WriteDIB24_From_A1R5G5B5(dst, dstStride, bits, pitch, size, pos, rect, clipRect);
    case Fmt::A4R4G4B4:
    case Fmt::X4R4G4B4: return WriteDIB24_From_A4R4G4B4(dst, dstStride, bits, pitch, size, pos, rect, clipRect);
    case Fmt::R3G3B2: return WriteDIB24_From_R3G3B2(dst, dstStride, bits, pitch, size, pos, rect, clipRect);
    case Fmt::A8R3G3B2: return WriteDIB24_From_A8R3G3B2(dst, dstStride, bits, pitch, size, pos, rect, clipRect);
    default: return false;
  }
}

bool BuildSurfaceBMP(ISurface* surface, std::vector<std::uint8_t>* out) {
  if (surface == nullptr || out == nullptr || !surface->IsCreated()) return false;
  SIZE size{};
  surface->GetSize(&size);
  if (size.cx <= 0 || size.cy <= 0) return false;
  // A width of 5 needs 15 bytes and is rounded up to 16; with 2 rows the image takes 32 bytes and
  // the file 86. The arithmetic is 64-bit so that the size test below sees the true value.
  const std::int64_t stride = Dib24Stride(size.cx);
  const std::int64_t imageSize = stride * size.cy;
  if (imageSize > 0x7FFFFFFF - 54) return false;  // the header's 32-bit sizes cannot hold it
  // The zeros matter: they supply the row padding and the header fields not set below, among them
  // the compression field, where 0 means uncompressed. After a later failure the vector still
  // holds this partial file, so it is valid only when the function returns true.
  out->assign(std::size_t(54 + imageSize), 0);
  std::uint8_t* h = out->data();
  h[0] = 'B', h[1] = 'M';
  Put32(h + 2, std::uint32_t(54 + imageSize));
  // The pixels begin at byte 54, after the 14-byte file header and the 40-byte info header.
  Put32(h + 10, 54);
  Put32(h + 14, 40);
  Put32(h + 18, std::uint32_t(size.cx));
  // A positive height marks the rows as bottom-up, which is the order WriteDIB24 produces.
  Put32(h + 22, std::uint32_t(size.cy));
  Put16(h + 26, 1);
  Put16(h + 28, 24);
  Put32(h + 34, std::uint32_t(imageSize));
  // The bits pointer and pitch are read only while the lock is held; the locker releases it on
  // return.
  CSurfaceLocker locker(surface);
  if (!locker.locked) return false;
  const RECT whole{0, 0, size.cx, size.cy};
  return WriteDIB24(h + 54, int(stride), surface->GetBits(), surface->GetPitch(), surface->GetFormat(), size,
                    POINT{0, 0}, whole, whole);
}

bool SaveSurfaceAsBMP(ISurface* surface, const char* path) {
  if (path == nullptr || *path == '\0') return false;
  std::vector<std::uint8_t> file;
  // The conversion comes before any file is created, so a surface that cannot be converted leaves
  // the disk untouched.
  if (!BuildSurfaceBMP(surface, &file)) return false;
  // Written beside the target and moved over it in one step, so a failure leaves the old file as it was.
  const std::string temp = std::string(path) + ".tmp";
  // CREATE_ALWAYS overwrites a temporary file left by an earlier run. Share mode 0 keeps others
  // from opening it while it is being written.
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // WriteFile can succeed with fewer bytes than asked, hence the count check. The flush pushes the
  // data out before the move replaces the old file.
  bool ok = WriteFile(h, file.data(), DWORD(file.size()), &written, nullptr) && written == file.size() &&
            FlushFileBuffers(h);
  // CloseHandle stands on the left so that it runs even after a failed write. The handle must be
  // closed before the move, because it was opened without sharing.
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING);
  // Any failure after creation, including a failed move, removes the temporary file.
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

bool StretchBlitByFormat(int dstFormat, int srcFormat, std::uint8_t* dstBits, const std::uint8_t* srcBits,
                         const SIZE& dstSize, const SIZE& srcSize, const RECT& dstRect, const RECT& srcRect,
                         const RECT& clipRect) {
  if (dstBits == nullptr || srcBits == nullptr) return false;
  if (!IsSurfaceFormat(dstFormat) || !IsSurfaceFormat(srcFormat)) return false;
  // The clipper edits its rectangles in place, so it works on copies.
  RECT d = dstRect, s = srcRect;
  // No scaled copy exists: an area left to draw is reported as not drawn.
  return !ClipStretchBlitRects(&d, &s, clipRect, dstSize.cx, dstSize.cy, srcSize.cx, srcSize.cy);
}

namespace {
bool HasNoArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

bool StretchBlit(ISurface* dst, ISurface* src, const RECT& dstRect, const RECT& srcRect, const RECT& clipRect) {
  if (dst == nullptr) return false;
  CSurfaceLocker dstLock(dst);
  CSurfaceLocker srcLock(src);
  // src is tested before anything is called through it; dst was tested before the locks were
  // taken.
  if (src == nullptr || !dst->IsCreated() || !src->IsCreated() || HasNoArea(dstRect) || HasNoArea(srcRect) ||
      HasNoArea(clipRect) || !dstLock.locked || !srcLock.locked)
    return false;
  SIZE dstSize{}, srcSize{};
  dst->GetSize(&dstSize);
  src->GetSize(&srcSize);
  const bool result = StretchBlitByFormat(dst->GetFormat(), src->GetFormat(), dst->GetBits(), src->GetBits(),
                                          dstSize, srcSize, dstRect, srcRect, clipRect);
  RECT touched{};
  // Locks both surfaces again inside the locks already held, as GetBlitDestRect does for the plain
  // blits.
  GetStretchBlitDestRect(dst, &touched, src, dstRect, srcRect, clipRect);
  // The hook receives the covered area even though no pixels were copied and the result is false
  // for it.
  dst->OnStretchBlit(src, dstRect, srcRect, clipRect, 255, 0, touched);
  return result;
}

RECT CalcStretchBlitDestRect(const SIZE& dstSize, const SIZE& srcSize, const RECT& dstRect, const RECT& srcRect,
                             const RECT& clipRect) {
  RECT d = dstRect, s = srcRect;
  // An area clipped away gives all zeros. Otherwise only the clipped destination is returned and
  // the matching source part is discarded.
  if (!ClipStretchBlitRects(&d, &s, clipRect, dstSize.cx, dstSize.cy, srcSize.cx, srcSize.cy)) return RECT{};
  return d;
}

RECT GetStretchBlitDestRectByFormat(int dstFormat, int srcFormat, const SIZE& dstSize, const SIZE& srcSize,
                                    const RECT& dstRect, const RECT& srcRect, const RECT& clipRect) {
  if (!IsSurfaceFormat(dstFormat) || !IsSurfaceFormat(srcFormat)) return RECT{};
  return CalcStretchBlitDestRect(dstSize, srcSize, dstRect, srcRect, clipRect);
}

// out must not be null: it is cleared before any check, so each refusal leaves zeros in it. The
// return value is out itself.
RECT* GetStretchBlitDestRect(ISurface* dst, RECT* out, ISurface* src, const RECT& dstRect, const RECT& srcRect,
                             const RECT& clipRect) {
  *out = RECT{};
  if (dst == nullptr) return out;
  CSurfaceLocker dstLock(dst);
  CSurfaceLocker srcLock(src);
  if (src == nullptr || !dst->IsCreated() || !src->IsCreated() || HasNoArea(dstRect) || HasNoArea(srcRect) ||
      HasNoArea(clipRect) || !dstLock.locked || !srcLock.locked)
    return out;
  SIZE dstSize{}, srcSize{};
  dst->GetSize(&dstSize);
  src->GetSize(&srcSize);
  *out = GetStretchBlitDestRectByFormat(dst->GetFormat(), src->GetFormat(), dstSize, srcSize, dstRect, srcRect,
                                        clipRect);
  return out;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
