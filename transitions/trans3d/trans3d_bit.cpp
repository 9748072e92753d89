#include "transitions/trans3d/trans3d_bit.h"

#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/d3d_texture.h"
#include "graphics3d/texture/texture.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

// The frame of a picture the device holds in several tiles (its textures cannot hold the whole picture): the
// kernel writes into a cleared system-memory surface, which is then uploaded into tiles of the same kind.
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

bool Trans3DDrawDissolved(ITexture* picture, Trans3DDissolveFn dissolve, int progress, int textureFormat) {
  const SIZE size = picture->GetSize();
  const SIZE tiles = picture->GetTileCount();
  if (tiles.cx != 1 || tiles.cy != 1) return DrawDissolvedInTiles(picture, dissolve, progress, textureFormat, size);
  // Both live for this frame only and go on every path.
  CD3DSurface readBack;
  if (!readBack.Create(static_cast<int>(picture->GetFormat()), size.cx, size.cy)) return false;
  CD3DTexture shown;
  shown.SetManaged(false);  // never outlives the frame, so it needs no rebuilding after a reset
  if (!shown.Create(size.cx, size.cy, textureFormat, D3DPOOL_MANAGED, false)) return false;
  if (!CopyTextureToSurface(picture, &readBack, 0, 0, 0, 0, size.cx, size.cy)) return false;
  if (!shown.Clear()) return false;
  if (!dissolve(&readBack, &shown, false, progress, 0, 0)) return false;
  return shown.Draw(0.0f, 0.0f, 0xFFFFFFFFu);
}

template <Trans3DDissolveFn Dissolve>
bool CTrans3DBitBase<Dissolve>::_DrawStep(CD3DDevice*, ITexture* oldPicture, int progress) {
  return Trans3DDrawDissolved(oldPicture, Dissolve, 1024 - progress, Graphics2D::Fmt::A8R8G8B8);
}

template class CTrans3DBitBase<&Graphics2D::DissolveBit1>;
template class CTrans3DBitBase<&Graphics2D::DissolveBit2>;
template class CTrans3DBitBase<&Graphics2D::DissolveBit3>;

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
