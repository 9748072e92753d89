/*
 * Draws the colour flashes, the fade and the zooms, each as a function of the progress alone plus
 * the two global flush colours. The setters store those colours and the flush classes read them on
 * every Draw, so a change shows from the next frame on. The zooms turn the progress into a
 * sine-table scale, build a matrix about the picture's centre and draw through DrawZoomed.
 */
#include "transitions/trans3d/trans3d_fade_zoom.h"

#include "base/math/sin_table.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/texture.h"
#include "transitions/trans3d/trans3d_matrix.h"

#include <type_traits>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

std::uint32_t FlushColor = 0xFFFFFFFFu;
Trans3DFlushFadeColor FlushFadeColor;

void SetFlushColor(int r, int g, int b) {
  // Masking wraps instead of clamping: 256 becomes 0 and -1 becomes 255. The values 255, 128, 0
  // are stored as 0xFFFF8000.
  FlushColor = 0xFF000000u | (static_cast<std::uint32_t>(r & 0xFF) << 16) |
               (static_cast<std::uint32_t>(g & 0xFF) << 8) | static_cast<std::uint32_t>(b & 0xFF);
}

void SetFlushFadeColor(int r, int g, int b) {
  // Kept unmasked here; CTrans3DFlushFade::Draw takes the low bytes when it packs the colour.
  FlushFadeColor.r = r;
  FlushFadeColor.g = g;
  FlushFadeColor.b = b;
}

namespace {

constexpr std::uint32_t kTrans3dFadeZoomWhite = 0xFFFFFFFFu;

// Tr(-w/2, -h/2) x Zs(s, w, h): the picture scaled by s about its centre.
Math::Matrix4x4 ZoomMatrix(float scale, const SIZE& size) {
  using namespace Trans3DMatrix;
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  // The order matters: the centre must be at the origin before scaling. For 800 x 600 at 0.5 the
  // corner (0, 0) goes to (-400, -300), then (-200, -150), then (200, 150).
  return Tr(-w / 2.0f, -h / 2.0f) * Zs(scale, w, h);
}

bool DrawZoomed(ITexture* picture, float scale, const SIZE& size, std::uint32_t argb) {
  return picture->DrawMatrixAt(ZoomMatrix(scale, size), 0.0f, 0.0f, argb);
}

}  // namespace

bool CTrans3DNone::Draw(CD3DDevice*, int) { return true; }

bool CTrans3DFlush::Draw(CD3DDevice* device, int) {
  if (!device) return false;
  return device->ClearTarget(FlushColor);
}

bool CTrans3DFlushFade::Draw(CD3DDevice* device, int progress) {
  if (!device) return false;
  // Progress 128 with the initial colour gives 0x80FFFFFF. At 256 the alpha wraps to 0, so this
  // class needs a progress of 0 to 255, unlike the 0 to 1024 of the zooms.
  const std::uint32_t argb = (static_cast<std::uint32_t>(progress & 0xFF) << 24) |
                             (static_cast<std::uint32_t>(FlushFadeColor.r & 0xFF) << 16) |
                             (static_cast<std::uint32_t>(FlushFadeColor.g & 0xFF) << 8) |
                             static_cast<std::uint32_t>(FlushFadeColor.b & 0xFF);
  std::int32_t width = 0, height = 0;
  device->GetBackBufferSize(&width, &height);
  return DrawColorRect(device, argb, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
}

bool CTrans3DFade::_DrawStep(CD3DDevice*, ITexture* oldPicture, int progress) {
  return oldPicture->Draw(0.0f, 0.0f, Trans3DFadeColor(false, progress));
}

// At progress 512 both directions use index 64, a scale of about 0.707. The new picture runs from
// 0 to 1 and the old one from 1 to 0, fastest when small.
template <class PictureBase, bool Fade>
bool CTrans3DZoomBase<PictureBase, Fade>::_DrawStep(CD3DDevice* device, ITexture* picture, int progress) {
  constexpr bool kNewPicture = std::is_same_v<PictureBase, CTrans3DNewPictureBase>;
  // The new picture grows with the progress; the old one shrinks as the rest of it runs out.
  const float scale = Math::CSinTable::Sin(kNewPicture ? progress / 8 : (1024 - progress) / 8);
  const std::uint32_t argb = Fade ? Trans3DFadeColor(kNewPicture, progress) : kTrans3dFadeZoomWhite;
  device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
  DrawZoomed(picture, scale, picture->GetSize(), argb);
  device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
  return true;
}

// The template's body is in this file, so each combination the header derives from has to be
// instantiated here.
template class CTrans3DZoomBase<CTrans3DNewPictureBase, false>;
template class CTrans3DZoomBase<CTrans3DNewPictureBase, true>;
template class CTrans3DZoomBase<CTrans3DOldPictureBase, false>;
template class CTrans3DZoomBase<CTrans3DOldPictureBase, true>;

bool CTrans3DZoom3::_DrawStep(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture, int progress) {
  // One size serves both pictures, which keeps them scaled about the same centre.
  const SIZE size = newPicture->GetSize();
  // Rises from 1 through about 1.354 at progress 512 to 1.5 at the end.
  const float grow = 1.0f + 0.5f * Math::CSinTable::Sin(progress / 8);
  // S(i + 128) is the cosine of i: the new picture settles from 1.5 to 1.
  const float shrink = 1.5f - 0.5f * Math::CSinTable::Sin((1024 - progress) / 8 + 128);
  // The index falls from 256 to 128, so the sine rises from 0 to 1; at progress 512 it is 192 and
  // the scale is about 1.146.
  device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  DrawZoomed(oldPicture, grow, size, kTrans3dFadeZoomWhite);
  // Drawn second so that it blends over the old picture, with alpha 128 at progress 512.
  DrawZoomed(newPicture, shrink, size, Trans3DAlpha(progress >> 2));
  device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
