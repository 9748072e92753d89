// The bit transitions: the old picture dissolves pixel by pixel or block by block, revealing the new one. Every
// frame reads the old picture back into a surface of its format, lets a software dissolve kernel copy the pixels
// its pattern still shows (at progress 1024 - p) into a fresh transparent A8R8G8B8 texture and draws that
// texture over the new picture; the surface and the texture live for that frame only. A picture in a format the
// kernels refuse gives false and a frame with the new picture only.
#pragma once

#include "graphics2d/surface/surface.h"
#include "transitions/dissolve/dissolve.h"
#include "transitions/trans3d/trans3d_base.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

using Trans3DDissolveFn = bool (*)(Graphics2D::ISurface* src, Graphics2D::ISurface* dst, bool flag, int progress,
                                   int x, int y);

// One software frame of a picture: read back into a surface of its format, dissolve into a fresh cleared texture
// of textureFormat at the progress, and draw that texture at (0, 0) in white. A picture in several tiles (a
// device whose textures cannot hold it) is dissolved into a system-memory surface and uploaded into tiles
// instead. The surfaces and the texture live for this call only; any failure gives false with nothing drawn.
bool Trans3DDrawDissolved(ITexture* picture, Trans3DDissolveFn dissolve, int progress, int textureFormat);

template <Trans3DDissolveFn Dissolve>
class CTrans3DBitBase : public CTrans3DOldPictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, int progress) override;
};

// The ordered 4 x 4 pattern, the 4 x 4 spiral, and random 4 x 4 blocks chosen anew at every call.
class CTrans3DBit1 final : public CTrans3DBitBase<&Graphics2D::DissolveBit1> {};
class CTrans3DBit2 final : public CTrans3DBitBase<&Graphics2D::DissolveBit2> {};
class CTrans3DBit3 final : public CTrans3DBitBase<&Graphics2D::DissolveBit3> {};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
