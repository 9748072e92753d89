// CD3DTexture: one Direct3D texture of a single level, the unit every drawable picture is built from. It is an
// ISurface (lock and work on it with the 2D blitters), makes itself from a size, an image or an image file
// (power-of-two sides, square when the device wants it, at most 2048, with format and pool fallbacks), copies
// and fills, draws itself as one screen quad in four blend groups, and survives a device reset by recording how
// to rebuild itself (IRestore3DResource). Every method takes the texture's own re-entrant lock, after the device
// lock where it may reach the device (the layer's lock order is written down in d3d_device.h).
#pragma once

#include "base/math/matrix.h"
#include "base/thread/critical_section.h"
#include "graphics2d/image/image_file.h"
#include "graphics2d/surface/surface.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/d3d_surface.h"
#include "platform/d3d8/d3d8.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// The texture interface the device and the drawing code see: an ISurface with the Direct3D texture behind it.
class ID3DTexture : public Graphics2D::ISurface {
 public:
  virtual SIZE* GetTextureSize(SIZE* out) = 0;
  virtual int GetPool() = 0;
  virtual bool IsRenderTarget() = 0;
  virtual IDirect3DTexture8* GetD3DTexture() = 0;
  virtual bool IsLocked() = 0;
  virtual bool AttachSurface() = 0;
  virtual bool DetachSurface() = 0;
  virtual bool IsSurfaceAttached() = 0;
  virtual CD3DSurface* GetD3DSurface() = 0;
  virtual void BackupResource() = 0;
  virtual void RestoreResource() = 0;
  virtual void ReleaseResource() = 0;
  virtual void Unload() = 0;
  virtual void Reload() = 0;
  virtual bool CopyFromD3DSurface(CD3DSurface* source, int dstX, int dstY, int srcX, int srcY, int width,
                                  int height) = 0;
  virtual bool CopyFromD3DTexture(ID3DTexture* source, int dstX, int dstY, int srcX, int srcY, int width,
                                  int height) = 0;
};

// How a texture is made again after a device reset or an unload.
struct TextureRestoreInfo {
  bool restoreAfterReset = false;
  bool reloadAfterUnload = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t format = 0;  // 103 when the texture was made in the display format
  std::int32_t pool = 0;
  bool renderTarget = false;
  bool managed = false;
  bool colourKey = false;
  std::string fileName;
  bool alphaOnly = false;
};

// The four blend groups: X(name inserted after "Draw", BlendGroup member).
#define ORVANE_G3D_TEXTURE_BLEND_GROUPS(X) X(, kPlain) X(Add, kAdd) X(Sub, kSub) X(Replace, kReplace)

// The fifteen draw operations of one group, in slot order.
#define ORVANE_G3D_DECLARE_TEXTURE_DRAW_GROUP(G, kind)                                                            \
  virtual bool Draw##G##MatrixCenter(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,           \
                                     std::uint32_t argb, float centerX, float centerY);                          \
  virtual bool Draw##G##MatrixClip(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,             \
                                   const RECT& clip, std::uint32_t argb);                                         \
  virtual bool Draw##G##Matrix(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,                 \
                               std::uint32_t argb);                                                               \
  virtual bool Draw##G##MatrixRectAtCenter(const Math::Matrix4x4& matrix, float x, float y, const RectF& src,     \
                                           std::uint32_t argb, float centerX, float centerY);                    \
  virtual bool Draw##G##MatrixRectAtClip(const Math::Matrix4x4& matrix, float x, float y, const RectF& src,       \
                                         const RECT& clip, std::uint32_t argb);                                   \
  virtual bool Draw##G##MatrixAtClip(const Math::Matrix4x4& matrix, float x, float y, const RECT& clip,           \
                                     std::uint32_t argb);                                                         \
  virtual bool Draw##G##MatrixRectAt(const Math::Matrix4x4& matrix, float x, float y, const RectF& src,           \
                                     std::uint32_t argb);                                                         \
  virtual bool Draw##G##MatrixAt(const Math::Matrix4x4& matrix, float x, float y, std::uint32_t argb);            \
  virtual bool Draw##G##StretchClip(const RectF& dst, const RectF& src, const RECT& clip, std::uint32_t argb);    \
  virtual bool Draw##G##Stretch(const RectF& dst, const RectF& src, std::uint32_t argb);                          \
  virtual bool Draw##G##RectClip(float x, float y, const RectF& src, const RECT& clip, std::uint32_t argb);        \
  virtual bool Draw##G##Clip(float x, float y, const RECT& clip, std::uint32_t argb);                              \
  virtual bool Draw##G##Rect(float x, float y, const RectF& src, std::uint32_t argb);                              \
  virtual bool Draw##G(float x, float y, std::uint32_t argb);                                                      \
  virtual bool Draw##G##Primitive(const void* vertices, UINT stride, DWORD fvf, D3DPRIMITIVETYPE type, UINT count);

class CD3DTexture : public CD3DDeviceReference, public IRestore3DResource, public ID3DTexture {
 public:
  static constexpr int kMaxSide = 2048;

  CD3DTexture();
  ~CD3DTexture() override;

  // Blank texture of at least width x height; format 103 is the back buffer's format; pool 0 default, 1
  // managed. A refused format 21-24 is made A4R4G4B4; a failed default-pool texture is made managed.
  virtual bool Create(int width, int height, int format, int pool, bool renderTarget);
  // Fills the texture's level while it is being made: bits and pitch of its whole allocated storage
  // (allocatedWidth x allocatedHeight pixels) in the format the texture got. Returns false to give up.
  using Filler = std::function<bool(std::uint8_t* bits, int pitch, int format, int allocatedWidth, int allocatedHeight)>;
  // Create (never a render target, never the default pool, which cannot be locked: false) and fill in one step.
  // The storage is made and filled with no device lock held, before anyone else can see it, and the device
  // adopts it under its lock (a pointer swap), so a loader thread never holds up the game thread's drawing for
  // an allocation or a copy. If the device was released or made again in between, it is made and filled again
  // under the lock. A filler that gives up leaves the texture released.
  bool CreateFilled(int width, int height, int format, int pool, const Filler& fill);
  // The image uploaded through a surface of the format; with colourKey, pixels showing this texture's colour
  // key become transparent.
  virtual bool CreateFromImage(Graphics2D::IImageFile* image, int format, int pool, bool colourKey);
  virtual bool LoadFromFile(const char* fileName, int format, int pool, bool colourKey);
  // The image's grey levels as the texture's alpha.
  virtual bool CreateAlphaFromImage(Graphics2D::IImageFile* image, int format, int pool);
  virtual bool LoadAlphaFromFile(const char* fileName, int format, int pool);
  // Converts the rectangle (srcX, srcY, width x height) of a 2D surface into (dstX, dstY).
  virtual bool CopyFromSurface(Graphics2D::ISurface* source, int dstX, int dstY, int srcX, int srcY, int width,
                               int height);

  ORVANE_G3D_TEXTURE_BLEND_GROUPS(ORVANE_G3D_DECLARE_TEXTURE_DRAW_GROUP)

  // ISurface.
  void Release() override;
  bool IsCreated() override;
  bool IsColorKeyEnabled() override { return false; }
  bool HasAlphaPlane() override { return false; }
  // The requested size.
  SIZE* GetSize(SIZE* out) override;
  int GetFormat() override;
  HBITMAP GetBitmap() override { return nullptr; }
  int GetType() override { return Graphics2D::kSurfaceD3DTexture; }
  HDC GetDC() override { return nullptr; }
  void ReleaseDC() override {}
  bool Lock() override;
  void Unlock() override;
  std::uint8_t* GetBits() override;
  std::uint8_t* GetAlphaBits() override { return nullptr; }
  int GetPitch() override;
  int GetAlphaPitch() override { return 0; }
  bool Restore() override;
  bool Clear() override;
  // The whole allocated texture.
  bool Fill(std::uint32_t argb) override;
  bool FillRect(std::uint32_t argb, const RECT& rect) override;
  void SetColorKey(std::uint32_t key) override;

  // ID3DTexture.
  SIZE* GetTextureSize(SIZE* out) override;
  int GetPool() override;
  bool IsRenderTarget() override;
  IDirect3DTexture8* GetD3DTexture() override;
  bool IsLocked() override;
  bool AttachSurface() override;
  bool DetachSurface() override;
  bool IsSurfaceAttached() override;
  CD3DSurface* GetD3DSurface() override { return &m_Surface; }
  void BackupResource() override;
  void RestoreResource() override;
  void ReleaseResource() override;
  void Unload() override;
  void Reload() override;
  bool CopyFromD3DSurface(CD3DSurface* source, int dstX, int dstY, int srcX, int srcY, int width,
                          int height) override;
  bool CopyFromD3DTexture(ID3DTexture* source, int dstX, int dstY, int srcX, int srcY, int width,
                          int height) override;

  // The level-0 surface (a new reference), or null.
  IDirect3DSurface8* GetSurface();
  // The level-0 description; all zero when not created or on failure.
  D3DSURFACE_DESC GetDesc();
  // The rebuild record (what an unload or a reset keeps).
  TextureRestoreInfo GetRestoreInfo();
  const std::string& GetFileName() const { return m_FileName; }
  bool IsAlphaOnly() const { return m_bAlphaOnly; }

 private:
  // The locks of an operation that may reach the device or the restore registry, in the layer's order
  // (d3d_device.h): the device lock of the calling thread's window, when it has one, then the texture's own.
  // Operations that reach neither take only the texture's own lock.
  class CDeviceFirstLock;

  // The format and the power-of-two size a texture of width x height gets on this device.
  struct Plan {
    int format = 0;
    bool displayFormat = false;
    std::int64_t textureWidth = 0;
    std::int64_t textureHeight = 0;
  };
  // False, with its log line, when the device cannot make such a texture.
  static bool _Plan(CD3DDevice* device, CD3DDeviceCaps* caps, int width, int height, int format, bool renderTarget,
                    Plan* plan);
  // Takes `texture` (made by this thread's device) as this texture's storage, under the device-first lock.
  void _Adopt(IDirect3DTexture8* texture, int width, int height, const Plan& plan, bool renderTarget);
  bool _LoadImage(Graphics2D::IImageFile* image, int format, int pool, bool colourKey, bool alphaOnly);
  bool _LoadFile(const char* fileName, int format, int pool, bool colourKey, bool alphaOnly);
  TextureRestoreInfo _Record(bool afterReset);
  void _Rebuild(const TextureRestoreInfo& info);

  bool _DrawStretch(BlendGroup group, const RectF& dst, const RectF& src, std::uint32_t argb);
  bool _DrawMatrixCenter(BlendGroup group, const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,
                         std::uint32_t argb, float centerX, float centerY);
  bool _DrawPrimitive(BlendGroup group, const void* vertices, UINT stride, DWORD fvf, D3DPRIMITIVETYPE type,
                      UINT count);
  // Runs draw inside the clip rectangle (DrawInsideClip); false when the texture is not created.
  template <class DrawFn>
  bool _Clipped(const RECT& clip, DrawFn draw);
  RectF _WholeSource();

  IDirect3DTexture8* m_pTexture = nullptr;
  std::string m_FileName;
  bool m_bAlphaOnly = false;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_TextureWidth = 0;
  std::int32_t m_TextureHeight = 0;
  D3DFORMAT m_Format = D3DFMT_UNKNOWN;
  D3DPOOL m_Pool = D3DPOOL_DEFAULT;
  bool m_bRenderTarget = false;
  bool m_bLocked = false;
  std::int32_t m_LockPitch = 0;
  std::uint8_t* m_pLockBits = nullptr;
  bool m_bColourKeyed = false;
  bool m_bRegistered = false;
  bool m_bSurfaceAttached = false;
  CD3DSurface m_Surface;
  bool m_bDisplayFormat = false;
  TextureRestoreInfo m_RestoreInfo;
  Thread::CCriticalSection m_Lock;
};

// Reads the rectangle (srcX, srcY, width x height) of a texture back into a 2D surface at (dstX, dstY).
bool CopyD3DTextureToSurface(CD3DTexture* texture, Graphics2D::ISurface* destination, int dstX, int dstY, int srcX,
                             int srcY, int width, int height);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
