/*
 * Owns one Direct3D 8 surface: makes it or takes it over, locks it for the CPU and fills it from a
 * decoded image. Image loading makes a surface of the image's size, locks it, converts the rows
 * into it, unlocks, and releases everything if a step failed. m_pSurface decides whether the
 * object is created and m_pLockBits whether it is locked, so the lock has to end before the
 * surface goes. The free functions copy rectangles between surfaces, from a texture's top level,
 * or into plain memory.
 */
#include "graphics3d/texture/d3d_surface.h"

#include "base/debug/debug_print.h"
#include "graphics3d/texture/d3d_texture.h"
#include "graphics3d/upload/convert_dib_by_format.h"
#include "graphics2d/surface/pixel_format.h"

#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

namespace Fmt = Graphics2D::Fmt;

// The surface format of an image's pixel rows; 0 for a bit count no format stands for.
int ImageFormat(Graphics2D::IImageFile* image) {
  switch (image->GetBitCount()) {
    case 15: return Fmt::X1R5G5B5;
    case 16: return Fmt::R5G6B5;
    case 24: return Fmt::R8G8B8;
    case 32: return Fmt::X8R8G8B8;
    default: return 0;
  }
}

SIZE ImageSize(Graphics2D::IImageFile* image) {
  SIZE size{};
  image->GetSize(&size);
  return size;
}

}  // namespace

CD3DSurface::~CD3DSurface() { CD3DSurface::Release(); }

bool CD3DSurface::IsLocked() { return m_pLockBits != nullptr; }

void CD3DSurface::Release() {
  // Before the pointer is dropped: Unlock does nothing once m_pSurface is null, and the lock would
  // stay open.
  Unlock();
  if (m_pSurface != nullptr) m_pSurface->Release();
  m_pSurface = nullptr;
}

SIZE* CD3DSurface::GetSize(SIZE* out) {
  D3DSURFACE_DESC desc;
  // GetDesc zeroes the description first, so an object without a surface reports 0 x 0.
  GetDesc(&desc);
  out->cx = LONG(desc.Width);
  out->cy = LONG(desc.Height);
  return out;
}

int CD3DSurface::GetFormat() {
  D3DSURFACE_DESC desc;
  return int(GetDesc(&desc)->Format);
}

bool CD3DSurface::Lock() {
  // A second lock is refused, since a single Unlock clears the bits for everybody.
  if (m_pSurface == nullptr || IsLocked()) return false;
  m_LockPitch = 0;
  m_pLockBits = nullptr;
  D3DLOCKED_RECT locked{};
  // A null rectangle locks the whole surface, and flags of 0 allow both reading and writing.
  const HRESULT hr = m_pSurface->LockRect(&locked, nullptr, 0);
  if (FAILED(hr)) {
    DebugPrintAlways("CD3DSurface::Lock() LockRect()に失敗[APIReturnValue:%s]", D3DErrorToString(hr).c_str());
    return false;
  }
  m_LockPitch = locked.Pitch;
  m_pLockBits = static_cast<std::uint8_t*>(locked.pBits);
  return true;
}

void CD3DSurface::Unlock() {
  if (m_pSurface == nullptr || !IsLocked()) return;
  const HRESULT hr = m_pSurface->UnlockRect();
  if (FAILED(hr))
    DebugPrintAlways("CD3DSurface::Unlock() UnlockRect()に失敗[APIReturnValue:%s]", D3DErrorToString(hr).c_str());
  // Forgotten even when UnlockRect failed, so that IsLocked turns false and the old pointer is no
  // longer handed out.
  m_LockPitch = 0;
  m_pLockBits = nullptr;
}

D3DSURFACE_DESC* CD3DSurface::GetDesc(D3DSURFACE_DESC* out) {
  *out = D3DSURFACE_DESC{};
  if (m_pSurface != nullptr) {
    const HRESULT hr = m_pSurface->GetDesc(out);
    if (FAILED(hr)) {
      DebugPrintAlways("CD3DSurface::GetDesc() GetDesc()に失敗[APIReturnValue:%s]", D3DErrorToString(hr).c_str());
      *out = D3DSURFACE_DESC{};
    }
  }
  return out;
}

bool CD3DSurface::Create(int format, int width, int height) {
  // First, so that a refused request leaves the object empty rather than holding its former
  // surface.
  Release();
  CD3DDevice* device = GetDevice();
  if (device == nullptr || width < 1 || height < 1) return false;
  // Resolved before the first attempt, so a back buffer format of X8R8G8B8 gets the 16-bit
  // fallback below too. Callers that need an exact format have to compare GetFormat afterwards.
  if (format == Fmt::Display) format = int(device->GetBackBufferFormat());
  if (Attach(device->CreateSurface(UINT(width), UINT(height), D3DFORMAT(format)))) return true;
  if (format == Fmt::A8R8G8B8 || format == Fmt::X8R8G8B8)
    return Attach(device->CreateSurface(UINT(width), UINT(height), D3DFORMAT(Fmt::A4R4G4B4)));
  return false;
}

bool CD3DSurface::CreateStencil(int format, int width, int height) {
  Release();
  CD3DDevice* device = GetDevice();
  if (device == nullptr || width < 1 || height < 1) return false;
  return Attach(device->CreateStencilSurface(UINT(width), UINT(height), D3DFORMAT(format)));
}

bool CD3DSurface::Attach(IDirect3DSurface8* surface) {
  // Whatever was held goes first, even when surface is null.
  Release();
  if (surface == nullptr) return false;
  m_pSurface = surface;
  return true;
}

bool CD3DSurface::_CreateLockedFor(Graphics2D::IImageFile* image, int format) {
  if (image == nullptr || !image->IsLoaded() || image->GetBits() == nullptr) {
    Release();
    return false;
  }
  const SIZE size = ImageSize(image);
  if (!Create(format, size.cx, size.cy)) return false;
  // The conversion writes the image's size: the surface must hold it (a device may round sizes up, never down).
  SIZE made{};
  GetSize(&made);
  if (made.cx < size.cx || made.cy < size.cy || !Lock()) {
    Release();
    return false;
  }
  return true;
}

bool CD3DSurface::CreateFromImage(Graphics2D::IImageFile* image, int format, bool colourKey) {
  // On success the surface is locked, and the code below has to unlock it.
  if (!_CreateLockedFor(image, format)) return false;
  // The conversion is given GetFormat() instead of format, because Create may have fallen back to
  // A4R4G4B4.
  const SIZE size = ImageSize(image);
  const int source = ImageFormat(image);
  // The stored key: the conversion brings it to the source's precision before comparing.
  const bool converted =
      colourKey ? ConvertDIBColorKeyByFormat(m_pLockBits, m_LockPitch, GetFormat(), image->GetBits(),
                                             image->GetPitch(), source, image->GetAlphaBits(),
                                             image->GetAlphaPitch(), m_ColorKey, size.cx, size.cy)
                : ConvertDIBByFormat(m_pLockBits, m_LockPitch, GetFormat(), image->GetBits(), image->GetPitch(),
                                     source, image->GetAlphaBits(), image->GetAlphaPitch(), size.cx, size.cy);
  // Unlocked before the result is looked at, so success and failure both leave no lock.
  Unlock();
  if (!converted) {
    Release();
    return false;
  }
  return true;
}

bool CD3DSurface::CreateAlphaFromImage(Graphics2D::IImageFile* image, int format) {
  if (!_CreateLockedFor(image, format)) return false;
  const SIZE size = ImageSize(image);
  const bool converted = CopyDIBAlphaByFormat(m_pLockBits, m_LockPitch, GetFormat(), image->GetBits(),
                                              image->GetPitch(), ImageFormat(image), size.cx, size.cy);
  Unlock();
  if (!converted) {
    Release();
    return false;
  }
  return true;
}

bool CopyD3DSurfaceRect(CD3DSurface* destination, CD3DSurface* source, int dstX, int dstY, int srcX, int srcY,
                        int width, int height) {
  if (source == nullptr || destination == nullptr) return false;
  if (!source->IsCreated() || !destination->IsCreated()) return false;
  IDirect3DSurface8* dst = destination->GetD3DSurface();
  IDirect3DSurface8* src = source->GetD3DSurface();
  CD3DDevice* device = CD3DDeviceReference::GetDevice();
  if (dst == nullptr || src == nullptr || device == nullptr) return false;
  const POINT point{dstX, dstY};
  // Right and bottom are exclusive: srcX 10 with width 32 gives 10..42, which is pixels 10 to 41.
  const RECT rect{srcX, srcY, srcX + width, srcY + height};
  return device->CopyRects(dst, src, &point, &rect);
}

bool CopyD3DTextureToD3DSurface(CD3DSurface* destination, ID3DTexture* source, int dstX, int dstY, int srcX,
                                int srcY, int width, int height) {
  if (source == nullptr || destination == nullptr || !destination->IsCreated() || !source->IsCreated())
    return false;
  source->AttachSurface();
  CD3DSurface* level = source->GetD3DSurface();
  // Tests the pointer instead of AttachSurface's result, which is false also when the surface was
  // attached already.
  if (level->GetD3DSurface() == nullptr || destination->GetD3DSurface() == nullptr) {
    source->DetachSurface();
    return false;
  }
  const bool copied = CopyD3DSurfaceRect(destination, level, dstX, dstY, srcX, srcY, width, height);
  source->DetachSurface();
  return copied;
}

bool CopyD3DSurfaceToBits(CD3DSurface* source, int srcX, int srcY, int width, int height, std::uint8_t* bits,
                          int pitch, int format, int dstWidth, int dstHeight, int dstX, int dstY) {
  // The format must match exactly, since the rows are copied as bytes without conversion.
  if (source == nullptr || bits == nullptr || !source->IsCreated() || source->GetFormat() != format) return false;
  const int bpp = Graphics2D::FormatBytes(format);
  SIZE size{};
  source->GetSize(&size);
  // Summed in 64 bits: x = 2147483647 with w = 1 would overflow an int; here it is 2147483648 and
  // fails against the side.
  const auto inside = [](int x, int y, int w, int h, std::int64_t sideW, std::int64_t sideH) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && std::int64_t(x) + w <= sideW && std::int64_t(y) + h <= sideH;
  };
  if (bpp == 0 || !inside(srcX, srcY, width, height, size.cx, size.cy) ||
      !inside(dstX, dstY, width, height, dstWidth, dstHeight))
    return false;
  if (!source->Lock()) return false;
  const std::uint8_t* from = source->GetBits();
  const std::ptrdiff_t fromPitch = source->GetPitch();
  // The bytes of one row's pixels, without padding; each side steps by its own pitch. Pixel (3, 2)
  // with 4 bytes per pixel and a pitch of 256 starts at 2 x 256 + 3 x 4 = 524.
  const std::size_t bytes = std::size_t(width) * bpp;
  for (int y = 0; y < height; ++y)
    std::memmove(bits + std::ptrdiff_t(dstY + y) * pitch + std::ptrdiff_t(dstX) * bpp,
                 from + std::ptrdiff_t(srcY + y) * fromPitch + std::ptrdiff_t(srcX) * bpp, bytes);
  source->Unlock();
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
