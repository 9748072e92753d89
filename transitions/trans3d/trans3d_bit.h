// The bit transitions: the old picture dissolves pixel by pixel or block by block, revealing the new one. Every
// frame reads the old picture back into a surface of its format, lets a software dissolve kernel copy the pixels
// its pattern still shows (at progress 1024 - p) into a transparent A8R8G8B8 texture and draws that texture over
// the new picture. The surface and the texture are kept by the transition from frame to frame (see
// CTrans3DDissolveBuffers). A picture in a format the kernels refuse gives false and a frame with the new picture
// only.
#pragma once

#include "graphics2d/surface/surface.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/d3d_texture.h"
#include "transitions/dissolve/dissolve.h"
#include "transitions/trans3d/trans3d_base.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

using Trans3DDissolveFn = bool (*)(Graphics2D::ISurface* src, Graphics2D::ISurface* dst, bool flag, int progress,
                                   int x, int y);

// The read-back surface and the drawn texture of the software frames of one transition, kept from frame to frame:
// made at the first frame, made again when the picture's size or format changes, released before a device reset
// (and when the device goes) and made again at the next frame, released with the transition. Making them costs
// a zero-filled allocation of several megabytes each, which every frame paid when they lived for one frame.
// Game thread only, as transitions are; the registry calls it back under the device lock on that thread.
class CTrans3DDissolveBuffers final : public IRestore3DResource {
 public:
  CTrans3DDissolveBuffers() = default;
  ~CTrans3DDissolveBuffers() override;
  CTrans3DDissolveBuffers(const CTrans3DDissolveBuffers&) = delete;
  CTrans3DDissolveBuffers& operator=(const CTrans3DDissolveBuffers&) = delete;

  // One software frame of a picture of one texture: read back into the surface, the texture cleared, dissolved
  // into it at the progress, and drawn at (0, 0) in white. False, with nothing drawn, on any failure.
  bool Draw(ITexture* picture, Trans3DDissolveFn dissolve, int progress, int textureFormat);

  // IRestore3DResource: the buffers go before a reset and with the device; the next frame makes them again.
  void BackupResource() override { _Release(); }
  void RestoreResource() override {}
  void ReleaseResource() override { _Release(); }

 private:
  // Makes (or keeps) the buffers for the picture's format, the texture's format and the size.
  bool _Prepare(int pictureFormat, int textureFormat, const SIZE& size);
  // The texture's part under the picture cleared as its Clear clears it, in bands of rows on the row workers.
  bool _ClearShown();
  void _Release();

  CD3DSurface m_ReadBack;
  CD3DTexture m_Shown;
  bool m_bMade = false;
  bool m_bRegistered = false;
  int m_PictureFormat = 0;
  int m_TextureFormat = 0;
  SIZE m_Size{0, 0};
};

// One software frame of a picture through the buffers: read back into a surface of its format, dissolve into a
// cleared texture of textureFormat at the progress, and draw that texture at (0, 0) in white. A picture in
// several tiles (a device whose textures cannot hold it) is dissolved into a system-memory surface and uploaded
// into tiles made for this call instead. Any failure gives false with nothing drawn.
bool Trans3DDrawDissolved(CTrans3DDissolveBuffers* buffers, ITexture* picture, Trans3DDissolveFn dissolve,
                          int progress, int textureFormat);

template <Trans3DDissolveFn Dissolve>
class CTrans3DBitBase : public CTrans3DOldPictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, int progress) override;

 private:
  CTrans3DDissolveBuffers m_Buffers;
};

// The ordered 4 x 4 pattern, the 4 x 4 spiral, and random 4 x 4 blocks chosen anew at every call.
class CTrans3DBit1 final : public CTrans3DBitBase<&Graphics2D::DissolveBit1> {};
class CTrans3DBit2 final : public CTrans3DBitBase<&Graphics2D::DissolveBit2> {};
class CTrans3DBit3 final : public CTrans3DBitBase<&Graphics2D::DissolveBit3> {};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
