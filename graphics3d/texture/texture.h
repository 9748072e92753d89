// ITexture: the drawing interface of the system's textures. A texture is a grid of one or more CD3DTexture
// tiles; every default operation cuts its rectangle at the tile borders and hands each part to the tile's own
// operation, so that a picture drawn from several tiles looks exactly like the same picture drawn from one (a
// stretched draw lets each tile draw the whole picture's quad inside the pixels that sample it, so every pixel
// samples the texel one texture would).
// The implementations supply the grid: CTextureSingle (one owned texture), CTextureMulti (a picture cut into
// power-of-two tiles) and CTextureSingleInD3DWrapperNonOwner (a borrowed texture).
#pragma once

#include "base/math/matrix.h"
#include "graphics2d/image/image_file.h"
#include "graphics2d/surface/surface.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/d3d_texture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// The twelve draw forms every group has, in slot order after the two centre forms.
#define ORVANE_G3D_ITEXTURE_DRAW_FORMS(G)                                                                        \
  virtual bool Draw##G##MatrixClip(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,            \
                                   const RECT& clip, std::uint32_t argb);                                        \
  virtual bool Draw##G##Matrix(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,                \
                               std::uint32_t argb);                                                              \
  virtual bool Draw##G##MatrixRectAtClip(const Math::Matrix4x4& matrix, float x, float y, const RectF& src,      \
                                         const RECT& clip, std::uint32_t argb);                                  \
  virtual bool Draw##G##MatrixAtClip(const Math::Matrix4x4& matrix, float x, float y, const RECT& clip,          \
                                     std::uint32_t argb);                                                        \
  virtual bool Draw##G##MatrixRectAt(const Math::Matrix4x4& matrix, float x, float y, const RectF& src,          \
                                     std::uint32_t argb);                                                        \
  virtual bool Draw##G##MatrixAt(const Math::Matrix4x4& matrix, float x, float y, std::uint32_t argb);           \
  virtual bool Draw##G##StretchClip(const RectF& dst, const RectF& src, const RECT& clip, std::uint32_t argb);   \
  virtual bool Draw##G##Stretch(const RectF& dst, const RectF& src, std::uint32_t argb);                         \
  virtual bool Draw##G##RectClip(float x, float y, const RectF& src, const RECT& clip, std::uint32_t argb);       \
  virtual bool Draw##G##Clip(float x, float y, const RECT& clip, std::uint32_t argb);                             \
  virtual bool Draw##G##Rect(float x, float y, const RectF& src, std::uint32_t argb);                             \
  virtual bool Draw##G(float x, float y, std::uint32_t argb);
// The two forms with an explicit perspective centre (not in the Replace group).
#define ORVANE_G3D_ITEXTURE_CENTRE_FORMS(G)                                                                      \
  virtual bool Draw##G##MatrixCenterClip(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,      \
                                         const RECT& clip, std::uint32_t argb, float centerX, float centerY);    \
  virtual bool Draw##G##MatrixCenter(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,          \
                                     std::uint32_t argb, float centerX, float centerY);

class ITexture : public CD3DDeviceReference {
 public:
  ITexture() = default;
  ~ITexture() override = default;
  ITexture(const ITexture&) = delete;
  ITexture& operator=(const ITexture&) = delete;

  // The grid, supplied by the implementations.
  virtual void Release() = 0;
  virtual bool IsCreated() = 0;
  virtual D3DFORMAT GetFormat() = 0;
  virtual D3DPOOL GetPool() = 0;
  virtual SIZE GetTileCount() = 0;  // cx columns, cy rows
  virtual SIZE GetTileSize(int column, int row) = 0;
  virtual SIZE GetSize() = 0;
  virtual SIZE GetTileTextureSize(int column, int row) = 0;
  virtual SIZE GetTextureSize() = 0;
  virtual CD3DTexture* GetTile(int column, int row) = 0;
  virtual void Unload() = 0;
  virtual void Reload() = 0;

  // Fills, tile by tile.
  virtual bool Clear();
  virtual bool Fill(std::uint32_t argb);
  virtual bool FillRect(std::uint32_t argb, const RECT& rect);

  // The four draw groups.
  ORVANE_G3D_ITEXTURE_CENTRE_FORMS()
  ORVANE_G3D_ITEXTURE_DRAW_FORMS()
  ORVANE_G3D_ITEXTURE_CENTRE_FORMS(Add)
  ORVANE_G3D_ITEXTURE_DRAW_FORMS(Add)
  ORVANE_G3D_ITEXTURE_CENTRE_FORMS(Sub)
  ORVANE_G3D_ITEXTURE_DRAW_FORMS(Sub)
  ORVANE_G3D_ITEXTURE_DRAW_FORMS(Replace)

  // Copies into the texture.
  virtual bool CopyFromD3DSurface(CD3DSurface* source, int dstX, int dstY, int srcX, int srcY, int width,
                                  int height);
  virtual bool CopyFromD3DTexture(ID3DTexture* source, int dstX, int dstY, int srcX, int srcY, int width,
                                  int height);
  virtual bool CopyFromTexture(ITexture* source, int dstX, int dstY, int srcX, int srcY, int width, int height);
  virtual bool CopyFromSurface(Graphics2D::ISurface* source, int dstX, int dstY, int srcX, int srcY, int width,
                               int height);

  virtual void SetColorKey(std::uint32_t argb) { m_ColorKey = argb; }
  // The key as the texture's format can hold it (the 16- and 8-bit formats quantise it, alpha 0).
  virtual std::uint32_t GetColorKey();
  virtual void SetManaged(bool managed) { m_bManaged = managed; }
  virtual bool IsManaged() { return m_bManaged; }

  // Registers the texture with the restore registry while the managed flag is on.
  void _RegisterRestore();

  // DrawStretch(dst[i], src[i], argb) for i = 0 .. count - 1, in that order. A picture of one texture draws
  // them as one triangle list (the same triangles the single draws make, so the same pixels), which the device
  // can spread over its row workers; a tiled picture draws them one by one.
  virtual bool DrawStretchList(const RectF* dst, const RectF* src, std::size_t count, std::uint32_t argb);

 protected:
  // The two tiled draws every form reduces to, for one blend group.
  bool _DrawStretch(BlendGroup group, const RectF& dst, const RectF& src, std::uint32_t argb);
  bool _DrawMatrixCenter(BlendGroup group, const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,
                         std::uint32_t argb, float centerX, float centerY);
  // Runs draw inside the clip rectangle (DrawInsideClip); false when the texture is not created.
  template <class DrawFn>
  bool _Clipped(const RECT& clip, DrawFn draw);
  RectF _WholeSource();

 private:
  bool m_bManaged = true;
  std::uint32_t m_ColorKey = 0xFF00FF00u;
};

// The quads texture.Draw…MatrixRectAt(m, x, y, src, argb) draws, built as its tiles' draws build them, without
// drawing: quad(tile, vertices) for each tile the source meets (a tile whose quad has no finite projection is
// left out, as its draw draws nothing). False when the texture is not created.
bool ForEachMatrixRectAtQuad(ITexture& texture, const Math::Matrix4x4& m, float x, float y, const RectF& src,
                             std::uint32_t argb, void (*quad)(void* context, CD3DTexture* tile,
                                                              const ScreenTexVertex vertices[4]),
                             void* context);

// The colour at a point of the picture; 0 outside it or for a texture not created.
std::uint32_t GetTexturePixel(POINT point, ITexture* texture);
// Reads a rectangle of a texture back into a 2D surface (opaque).
bool CopyTextureToSurface(ITexture* source, Graphics2D::ISurface* destination, int dstX, int dstY, int srcX,
                          int srcY, int width, int height);
// Copies a rectangle of a texture into one Direct3D texture.
bool CopyTextureToD3DTexture(ITexture* source, ID3DTexture* destination, int dstX, int dstY, int srcX, int srcY,
                             int width, int height);

// Creation from a size, an image or a file.
class IImageTexture : public ITexture {
 public:
  virtual bool Create(int width, int height, int format, int pool, bool renderTarget) = 0;
  virtual bool CreateFromImage(Graphics2D::IImageFile* image, int format, int pool, bool colourKey) = 0;
  virtual bool LoadFromFile(const char* fileName, int format, int pool, bool colourKey) = 0;
};

// One owned texture.
class CTextureSingle : public IImageTexture, public IRestore3DResource {
 public:
  CTextureSingle();
  ~CTextureSingle() override;

  void Release() override;
  bool IsCreated() override;
  D3DFORMAT GetFormat() override;
  D3DPOOL GetPool() override;
  SIZE GetTileCount() override { return SIZE{1, 1}; }
  SIZE GetTileSize(int column, int row) override;
  SIZE GetSize() override;
  SIZE GetTileTextureSize(int column, int row) override;
  SIZE GetTextureSize() override;
  CD3DTexture* GetTile(int, int) override { return &m_Texture; }
  void Unload() override { m_Texture.Unload(); }
  void Reload() override { m_Texture.Reload(); }

  bool Create(int width, int height, int format, int pool, bool renderTarget) override;
  bool CreateFromImage(Graphics2D::IImageFile* image, int format, int pool, bool colourKey) override;
  bool LoadFromFile(const char* fileName, int format, int pool, bool colourKey) override;

  void BackupResource() override { m_Texture.BackupResource(); }
  void RestoreResource() override { m_Texture.RestoreResource(); }
  void ReleaseResource() override { Release(); }

 private:
  CD3DTexture m_Texture;
};

// How a multi-piece texture is made again after a device reset or an unload.
struct MultiTextureRestoreInfo {
  bool restoreAfterReset = false;
  bool reloadAfterUnload = false;
  std::string fileName;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t format = 0;
  std::int32_t pool = 0;
  bool colourKey = false;
  bool managed = false;
  bool renderTarget = false;  // a blank render target comes back as one
};

// A picture cut into power-of-two tiles.
class CTextureMulti : public IImageTexture, public IRestore3DResource {
 public:
  CTextureMulti() = default;
  ~CTextureMulti() override;

  // The tile lengths of one side of length n with the limit (the device maximum, at most 2048).
  static std::vector<int> DivideSide(int n, int limit);

  void Release() override;
  bool IsCreated() override { return !m_Tiles.empty(); }
  D3DFORMAT GetFormat() override;
  D3DPOOL GetPool() override;
  SIZE GetTileCount() override { return SIZE{m_Columns, m_Rows}; }
  SIZE GetTileSize(int column, int row) override;
  SIZE GetSize() override { return SIZE{m_Width, m_Height}; }
  SIZE GetTileTextureSize(int column, int row) override;
  SIZE GetTextureSize() override { return SIZE{m_TextureWidth, m_TextureHeight}; }
  CD3DTexture* GetTile(int column, int row) override;
  void Unload() override;
  void Reload() override;

  bool Create(int width, int height, int format, int pool, bool renderTarget) override;
  bool CreateFromImage(Graphics2D::IImageFile* image, int format, int pool, bool colourKey) override;
  bool LoadFromFile(const char* fileName, int format, int pool, bool colourKey) override;

  void BackupResource() override;
  void RestoreResource() override;
  void ReleaseResource() override { Release(); }

  const MultiTextureRestoreInfo& GetRestoreInfo() const { return m_RestoreInfo; }
  const std::string& GetFileName() const { return m_FileName; }

 private:
  // Column widths and row heights for a picture on this device; false without capabilities.
  bool _Divide(int width, int height, bool* squareOnly, std::vector<int>* columns, std::vector<int>* rows);
  MultiTextureRestoreInfo _Record();
  void _Rebuild(const MultiTextureRestoreInfo& info);

  std::vector<CD3DTexture*> m_Tiles;
  std::int32_t m_Columns = 0;
  std::int32_t m_Rows = 0;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_TextureWidth = 0;
  std::int32_t m_TextureHeight = 0;
  std::string m_FileName;
  bool m_bColourKeyed = false;
  bool m_bRenderTarget = false;
  MultiTextureRestoreInfo m_RestoreInfo;
};

// The ITexture interface over a texture it does not own (null allowed).
class CTextureSingleInD3DWrapperNonOwner : public ITexture, public IRestore3DResource {
 public:
  explicit CTextureSingleInD3DWrapperNonOwner(CD3DTexture* texture = nullptr) : m_pTexture(texture) {}
  ~CTextureSingleInD3DWrapperNonOwner() override { m_pTexture = nullptr; }

  void SetTexture(CD3DTexture* texture) { m_pTexture = texture; }
  void Release() override {}
  bool IsCreated() override { return m_pTexture && m_pTexture->IsCreated(); }
  D3DFORMAT GetFormat() override;
  D3DPOOL GetPool() override;
  SIZE GetTileCount() override { return SIZE{1, 1}; }
  SIZE GetTileSize(int, int) override { return GetSize(); }
  SIZE GetSize() override;
  SIZE GetTileTextureSize(int, int) override { return GetTextureSize(); }
  SIZE GetTextureSize() override;
  CD3DTexture* GetTile(int, int) override { return m_pTexture; }
  void Unload() override {
    if (m_pTexture) m_pTexture->Unload();
  }
  void Reload() override {
    if (m_pTexture) m_pTexture->Reload();
  }
  void BackupResource() override {}
  void RestoreResource() override {}
  void ReleaseResource() override {}

 private:
  CD3DTexture* m_pTexture;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
