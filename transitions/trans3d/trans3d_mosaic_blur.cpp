/*
 * Coarsens or blurs two pictures while one replaces the other. The software route shrinks a
 * picture into the render target, copies the small version back into the picture's corner and
 * stretches that corner over the whole area; the filter set beforehand decides whether blocks or
 * smears appear. The blur kind takes a shader route instead when Trans3DBlurUsesShaders allows it,
 * working in two quarter-size pool textures. Axis 1 works across the width, 2 along the height and
 * 3 on both.
 */
#include "transitions/trans3d/trans3d_mosaic_blur.h"

#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/texture.h"
#include "transitions/blur/gaussian_blur.h"

#include <algorithm>
#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

constexpr std::uint32_t kTrans3dMosaicBlurWhite = 0xFFFFFFFFu;
constexpr std::int32_t kGaussianFormat = D3DFMT_A8R8G8B8;

// With the left and top at zero, the far edges and the size are the same numbers.
RectF Rect(int width, int height) { return RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}; }

// A picture reduced into its own top-left corner.
struct Reduced {
  // Borrowed from the caller, never released here.
  ITexture* picture;
  int width, height;  // the whole picture
  // The part of the picture that holds the reduction; equal to the whole picture when it was not
  // reduced.
  int cornerWidth, cornerHeight;
};

// Draws the picture reduced by n along the axis into the render target and copies that corner back into it.
template <int Axis>
Reduced Reduce(ITexture* picture, int n, const SIZE& size, CD3DSurface* target) {
  // The divisor must be at least 1, which the callers ensure with std::max. The division rounds
  // down: a width of 800 reduced by 3 gives a corner of 266.
  const int w = static_cast<int>(size.cx), h = static_cast<int>(size.cy);
  Reduced r{picture, w, h, Axis == 2 ? w : w / n, Axis == 1 ? h : h / n};
  // Reduced by 1 the (opaque) picture would be drawn and copied back unchanged: it already is its reduction.
  if (n == 1) return r;
  // The render target serves as scratch space here, so whatever was drawn in its corner is lost.
  picture->DrawStretch(Rect(r.cornerWidth, r.cornerHeight), Rect(w, h), kTrans3dMosaicBlurWhite);
  // This overwrites part of the picture itself. Reduce therefore needs the whole image in the
  // picture on entry, and afterwards only the corner may be used as the reduction.
  picture->CopyFromD3DSurface(target, 0, 0, 0, 0, r.cornerWidth, r.cornerHeight);
  return r;
}

// The corner drawn over the whole picture's area.
void Enlarge(const Reduced& r, std::uint32_t argb) {
  r.picture->DrawStretch(Rect(r.width, r.height), Rect(r.cornerWidth, r.cornerHeight), argb);
}

// Both pictures reduced (the old one by nOld, the new one by nNew) and enlarged, the new one with alpha p / 4.
template <int Axis>
void ReduceBoth(ITexture* oldPicture, ITexture* newPicture, int nOld, int nNew, int progress, const SIZE& size,
                CD3DSurface* target) {
  // Both reductions come before either enlargement, because reducing the new picture after drawing
  // the old one would overwrite the old one's corner on the target. Enlarging then covers the
  // scratch drawing. The lower bound is needed as the shifts give 0 near the ends, for example 10
  // >> 4.
  const Reduced o = Reduce<Axis>(oldPicture, std::max(1, nOld), size, target);
  const Reduced n = Reduce<Axis>(newPicture, std::max(1, nNew), size, target);
  Enlarge(o, kTrans3dMosaicBlurWhite);
  Enlarge(n, Trans3DAlpha(progress >> 2));
}

// One picture through the quarter-size textures: drawn into b, blurred along the axis, drawn enlarged.
template <int Axis>
void BlurPicture(CD3DDevice* device, ITexture* picture, double sigma, std::uint32_t argb, CD3DTexture* a,
                 CD3DTexture* b, int bw, int bh, int tw, int th) {
  // The current target, depth buffer and viewport are remembered before rendering moves into b,
  // since the final stretch has to land on the original target.
  CD3DSurface keptTarget, keptDepth;
  keptTarget.Attach(device->GetRenderTargetSurface());
  keptDepth.Attach(device->GetRenderZBufferSurface());
  const CD3DViewport keptViewport = device->GetViewport();
  RenderIntoTexture(device, b, tw, th);
  device->EnableZBuffer(false, false);
  device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  // The source rectangle has the back buffer's size, so the picture is taken to fill the screen.
  picture->DrawStretch(Rect(tw, th), Rect(bw, bh), kTrans3dMosaicBlurWhite);
  if (keptTarget.IsCreated()) device->SetRenderTargetAndZBuffer(&keptTarget, &keptDepth);
  // Set after the target, because Direct3D resets the viewport when the render target changes.
  device->SetViewport(&keptViewport);
  // Each blur writes its first texture from its second. One pass leaves the result in a; for both
  // axes the second pass goes back from a into b, so the result is b.
  CD3DTexture* result = a;
  if (Axis == 1) GaussianBlurHorizontal(device, a, b, sigma);
  if (Axis == 2) GaussianBlurVertical(device, a, b, sigma);
  if (Axis == 3) {
    GaussianBlurHorizontal(device, a, b, sigma);
    GaussianBlurVertical(device, b, a, sigma);
    result = b;
  }
  result->DrawStretch(Rect(bw, bh), Rect(tw, th), argb);
}

template <int Axis>
bool BlurWithShaders(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture, int progress) {
  // The two strengths run against each other and sum to 24: progress 256 gives 6 for the old
  // picture and 18 for the new, and 512 gives 12 for each.
  const double sigmaOld = progress * 24.0 / 1024.0;
  const double sigmaNew = (1024 - progress) * 24.0 / 1024.0;
  std::int32_t bw = 0, bh = 0;
  device->GetBackBufferSize(&bw, &bh);
  // A 1024 x 768 back buffer gives 256 x 192 textures, a sixteenth of the pixels to blur.
  const int tw = bw / 4, th = bh / 4;
  CD3DTexture* a = device->CreatePoolTexture(kGaussianFormat, false, tw, th);
  // Asked for only when a was obtained, so on failure a is the only texture that can need
  // releasing.
  CD3DTexture* b = a ? device->CreatePoolTexture(kGaussianFormat, false, tw, th) : nullptr;
  if (!a || !b) {
    // Nothing drawn this frame.
    if (a) device->ReleasePoolTexture(a);
    return true;
  }
  const bool zEnable = device->IsZBufferEnable(), zWrite = device->IsZBufferWriteEnable();
  // The two pictures can share a and b because the first is already on the target before the
  // second overwrites them. The old one is drawn opaque and the new one blended over it, so the
  // order must stay.
  BlurPicture<Axis>(device, oldPicture, sigmaOld, kTrans3dMosaicBlurWhite, a, b, bw, bh, tw, th);
  BlurPicture<Axis>(device, newPicture, sigmaNew, Trans3DAlpha(progress >> 2), a, b, bw, bh, tw, th);
  if (Axis == 2) device->EnableZBuffer(zEnable, zWrite);
  device->ReleasePoolTexture(a);
  device->ReleasePoolTexture(b);
  return true;
}

bool IsSingle(ITexture* picture) {
  const SIZE tiles = picture->GetTileCount();
  return tiles.cx == 1 && tiles.cy == 1;
}

}  // namespace

bool Trans3DBlurUsesShaders(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture) {
  // A null device or record ends in false through the short-circuit tests, before anything is read
  // from it.
  const CD3DDeviceCaps* caps = device ? device->GetDeviceCaps() : nullptr;
  return caps && caps->caps.MaxTextureBlendStages >= 4 && caps->IsPixelShaderVersion(0) && oldPicture &&
         newPicture && IsSingle(oldPicture) && IsSingle(newPicture);
}

template <int Axis, MosaicBlurKind Kind>
bool CTrans3DMosaicBlurBase<Axis, Kind>::_DrawStep(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture,
                                                   int progress) {
  // Kind is fixed at compile time, so the mosaics never take the shader route.
  if (Kind == MosaicBlurKind::kBlur && Trans3DBlurUsesShaders(device, oldPicture, newPicture))
    return BlurWithShaders<Axis>(device, oldPicture, newPicture, progress);
  const SIZE size = newPicture->GetSize();
  CD3DSurface target;
  // The reductions are copied back from this surface, so without it the step fails before drawing
  // anything.
  if (!target.Attach(device->GetRenderTargetSurface())) return false;
  switch (Kind) {
    case MosaicBlurKind::kMosaic: {
      device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
      const bool old = progress < 512;
      // Block size grows to the middle and shrinks again: 32 at progress 256, 63 at 511, 64 at
      // 512, 1 at 1023. The pictures are swapped where the blocks are coarsest.
      const int n = std::max(1, (old ? progress : 1024 - progress) >> 3);
      Enlarge(Reduce<Axis>(old ? oldPicture : newPicture, n, size, &target), kTrans3dMosaicBlurWhite);
      break;
    }
    case MosaicBlurKind::kMosaicFade:
      device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
      // Here the old picture's divisor climbs from 1 to 64 over the whole transition while the new
      // one's falls from 64 to 1; both are 32 at progress 512.
      ReduceBoth<Axis>(oldPicture, newPicture, progress >> 4, (1024 - progress) >> 4, progress, size, &target);
      break;
    case MosaicBlurKind::kBlur:
      // The enlargement with linear filtering smears each picture along the axis.
      device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
      // The divisors reach 128, twice those of the mosaic fade.
      ReduceBoth<Axis>(oldPicture, newPicture, progress >> 3, (1024 - progress) >> 3, progress, size, &target);
      // Leaves stage 0 at point filtering, as the mosaic cases do.
      device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
      break;
  }
  return true;
}

// Three axes by three kinds; a combination without a line here would have no _DrawStep to link to.
template class CTrans3DMosaicBlurBase<1, MosaicBlurKind::kMosaic>;
template class CTrans3DMosaicBlurBase<1, MosaicBlurKind::kMosaicFade>;
template class CTrans3DMosaicBlurBase<2, MosaicBlurKind::kMosaic>;
template class CTrans3DMosaicBlurBase<2, MosaicBlurKind::kMosaicFade>;
template class CTrans3DMosaicBlurBase<3, MosaicBlurKind::kMosaic>;
template class CTrans3DMosaicBlurBase<3, MosaicBlurKind::kMosaicFade>;
template class CTrans3DMosaicBlurBase<1, MosaicBlurKind::kBlur>;
template class CTrans3DMosaicBlurBase<2, MosaicBlurKind::kBlur>;
template class CTrans3DMosaicBlurBase<3, MosaicBlurKind::kBlur>;

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
