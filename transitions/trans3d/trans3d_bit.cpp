#include "transitions/trans3d/trans3d_bit.h"

#include "graphics2d/blit/fill.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/texture/texture.h"
#include "platform/d3d8/row_pool.h"

#include <atomic>
#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

// The frame of a picture the device holds in several tiles (its textures cannot hold the whole picture): the
// kernel writes into a cleared system-memory surface, which is then uploaded into tiles of the same kind. All of
// them live for this call only.
bool DrawDissolvedInTiles(ITexture* picture, Trans3DDissolveFn dissolve, int progress, int textureFormat,
                          const SIZE& size) {
  CD3DSurface readBack, dissolved;
  if (!readBack.Create(static_cast<int>(picture->GetFormat()), size.cx, size.cy)) return false;
  if (!dissolved.Create(textureFormat, size.cx, size.cy)) return false;
  CTextureMulti shown;
  shown.SetManaged(false);
  if (!shown.Create(size.cx, size.cy, textureFormat, D3DPOOL_MANAGED, false)) return false;
  if (!CopyTextureToSurface(picture, &readBack, 0, 0, 0, 0, size.cx, size.cy)) return false;
  if (!dissolved.Clear()) return false;
  if (!dissolve(&readBack, &dissolved, false, progress, 0, 0)) return false;
  if (!shown.CopyFromSurface(&dissolved, 0, 0, 0, 0, size.cx, size.cy)) return false;
  return shown.Draw(0.0f, 0.0f, 0xFFFFFFFFu);
}

}  // namespace

CTrans3DDissolveBuffers::~CTrans3DDissolveBuffers() {
  if (m_bRegistered) CRestore3DResourceManager::Unregister(this);
  _Release();
}

void CTrans3DDissolveBuffers::_Release() {
  m_Shown.Release();
  m_ReadBack.Release();
  m_bMade = false;
}

bool CTrans3DDissolveBuffers::_Prepare(int pictureFormat, int textureFormat, const SIZE& size) {
  if (m_bMade && pictureFormat == m_PictureFormat && textureFormat == m_TextureFormat && size.cx == m_Size.cx &&
      size.cy == m_Size.cy)
    return true;
  _Release();
  m_Shown.SetManaged(false);  // this object answers the restore registry for it
  // The whole texture cleared once; a frame then clears only the picture's part, the only one a kernel writes.
  if (!m_ReadBack.Create(pictureFormat, size.cx, size.cy) ||
      !m_Shown.Create(size.cx, size.cy, textureFormat, D3DPOOL_MANAGED, false) || !m_Shown.Clear()) {
    _Release();
    return false;
  }
  if (!m_bRegistered) {
    CRestore3DResourceManager::Register(this);
    m_bRegistered = true;
  }
  m_bMade = true;
  m_PictureFormat = pictureFormat;
  m_TextureFormat = textureFormat;
  m_Size = size;
  return true;
}

bool CTrans3DDissolveBuffers::_ClearShown() {
  if (!m_Shown.Lock()) return false;
  std::uint8_t* const bits = m_Shown.GetBits();
  const int pitch = m_Shown.GetPitch(), format = m_Shown.GetFormat();
  SIZE allocated{0, 0};
  m_Shown.GetTextureSize(&allocated);
  const int width = m_Size.cx;
  std::atomic<bool> cleared{true};
  platform::d3d8::RunRowRanges(double(width) * m_Size.cy, m_Size.cy, [&](int first, int last) {
    const std::uint32_t transparent = 0;
    if (!Graphics2D::FillSurfaceRect(bits, pitch, nullptr, 0, format, &transparent, allocated,
                                     RECT{0, first, width, last}))
      cleared = false;
  });
  m_Shown.Unlock();
  return cleared;
}

bool CTrans3DDissolveBuffers::Draw(ITexture* picture, Trans3DDissolveFn dissolve, int progress, int textureFormat) {
  const SIZE size = picture->GetSize();
  if (!_Prepare(static_cast<int>(picture->GetFormat()), textureFormat, size)) return false;
  // The device copies the picture straight into the surface when both have one format; any other pair is
  // converted on the way.
  CD3DTexture* tile = picture->GetTile(0, 0);
  const bool readBack = tile != nullptr && tile->GetFormat() == m_ReadBack.GetFormat()
                            ? CopyD3DTextureToD3DSurface(&m_ReadBack, tile, 0, 0, 0, 0, size.cx, size.cy)
                            : CopyTextureToSurface(picture, &m_ReadBack, 0, 0, 0, 0, size.cx, size.cy);
  if (!readBack || !_ClearShown()) return false;
  if (!dissolve(&m_ReadBack, &m_Shown, false, progress, 0, 0)) return false;
  return m_Shown.Draw(0.0f, 0.0f, 0xFFFFFFFFu);
}

bool Trans3DDrawDissolved(CTrans3DDissolveBuffers* buffers, ITexture* picture, Trans3DDissolveFn dissolve,
                          int progress, int textureFormat) {
  const SIZE tiles = picture->GetTileCount();
  if (tiles.cx != 1 || tiles.cy != 1)
    return DrawDissolvedInTiles(picture, dissolve, progress, textureFormat, picture->GetSize());
  return buffers->Draw(picture, dissolve, progress, textureFormat);
}

template <Trans3DDissolveFn Dissolve>
bool CTrans3DBitBase<Dissolve>::_DrawStep(CD3DDevice*, ITexture* oldPicture, int progress) {
  return Trans3DDrawDissolved(&m_Buffers, oldPicture, Dissolve, 1024 - progress, Graphics2D::Fmt::A8R8G8B8);
}

template class CTrans3DBitBase<&Graphics2D::DissolveBit1>;
template class CTrans3DBitBase<&Graphics2D::DissolveBit2>;
template class CTrans3DBitBase<&Graphics2D::DissolveBit3>;

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
