// CD3DSurface: one Direct3D surface seen as an ISurface, so that the 2D blitters can write into a locked
// Direct3D surface as into a DIB. Used for offscreen image surfaces that images are uploaded into before they
// are copied into textures, for a texture's level-0 surface around copies, for depth-stencil surfaces and as a
// temporary wrapper of the back buffer. A Direct3D surface is not registered anywhere: its owner releases it
// before a device reset and makes it again afterwards.
#pragma once

#include "graphics2d/image/image_file.h"
#include "graphics2d/surface/surface.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/d3d8/d3d8.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class ID3DTexture;

class CD3DSurface : public CD3DDeviceReference, public Graphics2D::ISurface {
 public:
  CD3DSurface() = default;
  ~CD3DSurface() override;

  // Locked bits present.
  virtual bool IsLocked();

  // ISurface.
  void Release() override;
  bool IsCreated() override { return m_pSurface != nullptr; }
  bool IsColorKeyEnabled() override { return false; }
  bool HasAlphaPlane() override { return false; }
  SIZE* GetSize(SIZE* out) override;
  int GetFormat() override;
  HBITMAP GetBitmap() override { return nullptr; }
  int GetType() override { return Graphics2D::kSurfaceD3DSurface; }
  HDC GetDC() override { return nullptr; }
  void ReleaseDC() override {}
  // Locks the whole surface; locks do not nest (false while locked).
  bool Lock() override;
  void Unlock() override;
  std::uint8_t* GetBits() override { return m_pLockBits; }
  std::uint8_t* GetAlphaBits() override { return nullptr; }
  int GetPitch() override { return m_LockPitch; }
  int GetAlphaPitch() override { return 0; }
  bool Restore() override { return false; }

  // An offscreen image surface; format 103 is the back buffer's format. A refused A8R8G8B8 or X8R8G8B8 surface
  // is made A4R4G4B4 instead.
  bool Create(int format, int width, int height);
  // A depth-stencil surface (none while the device has no depth buffer).
  bool CreateStencil(int format, int width, int height);
  // Takes over one reference the caller holds; false for null.
  bool Attach(IDirect3DSurface8* surface);
  // The description; all zero when not created.
  D3DSURFACE_DESC* GetDesc(D3DSURFACE_DESC* out);
  IDirect3DSurface8* GetD3DSurface() { return m_pSurface; }

  // A surface of the image's size holding the image converted to format; with colourKey, the pixels showing
  // this surface's colour key become transparent. False, with the surface released, when the image is missing,
  // the surface cannot be made, locked or converted into.
  bool CreateFromImage(Graphics2D::IImageFile* image, int format, bool colourKey);
  // A surface of the image's size whose alpha bits hold the image's grey levels (its blue channel); the colour
  // bits are left as the device made them. Fails as CreateFromImage.
  bool CreateAlphaFromImage(Graphics2D::IImageFile* image, int format);

 private:
  // Creates at the image's size and locks; false (released) when either fails.
  bool _CreateLockedFor(Graphics2D::IImageFile* image, int format);

  IDirect3DSurface8* m_pSurface = nullptr;
  int m_LockPitch = 0;
  std::uint8_t* m_pLockBits = nullptr;
};

// Copies the rectangle (srcX, srcY, width x height) of source to (dstX, dstY) of destination on the device.
bool CopyD3DSurfaceRect(CD3DSurface* destination, CD3DSurface* source, int dstX, int dstY, int srcX, int srcY,
                        int width, int height);
// The same from the level-0 surface of a texture.
bool CopyD3DTextureToD3DSurface(CD3DSurface* destination, ID3DTexture* source, int dstX, int dstY, int srcX,
                                int srcY, int width, int height);
// Copies the rectangle (srcX, srcY, width x height) of source, locking it for the copy, to (dstX, dstY) of locked
// pixels of the same format (bits and pitch of a width x height... area of dstWidth x dstHeight pixels): what a
// texture being filled before anyone can see it copies, with no device lock. False when the formats differ or a
// rectangle is not inside its side.
bool CopyD3DSurfaceToBits(CD3DSurface* source, int srcX, int srcY, int width, int height, std::uint8_t* bits,
                          int pitch, int format, int dstWidth, int dstHeight, int dstX, int dstY);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
