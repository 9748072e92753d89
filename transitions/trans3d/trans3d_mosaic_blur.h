// The mosaic and blur transitions: both pictures composed by the transition itself every frame (draw type 3).
//
// Pixelation goes through the render target: the picture is drawn reduced by the block size n into its
// top-left corner, that corner is copied back into the picture's own texture, and the corner is drawn enlarged
// over the screen with point filtering. The axis decides what is reduced: 1 the width (blocks n pixels wide),
// 2 the height (n rows tall), 3 both (n x n).
//  - Mosaic: the old picture in blocks growing 1 -> 63 (progress 0-511), then the new one in blocks shrinking
//    64 -> 1; n = p / 8 or (1024 - p) / 8, at least 1.
//  - Mosaic fade: both at once, the old one in blocks of p / 16, the new one in (1024 - p) / 16, the new one
//    faded in with alpha p / 4.
//  - Blur: on a device with four texture stages and pixel shaders, and single-texture pictures, each picture is
//    drawn at a quarter of the back buffer's size, blurred there along the axis with sigma 24 p / 1024 (old) or
//    24 (1024 - p) / 1024 (new) and drawn enlarged, the new one with alpha p / 4; otherwise the reduce and
//    enlarge of the mosaic fade with linear filtering and n = p / 8 or (1024 - p) / 8.
//
// The transitions overwrite the top-left corner of both pictures, which the driver renders afresh every frame.
// They leave state behind that the following draws set for themselves: the mosaics point filtering on stage 0,
// the blur's shader path linear filtering (and Blur1 and Blur3 the z-buffer off).
#pragma once

#include "transitions/trans3d/trans3d_base.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

enum class MosaicBlurKind : int { kMosaic, kMosaicFade, kBlur };

// Axis: 1 horizontal, 2 vertical, 3 both.
template <int Axis, MosaicBlurKind Kind>
class CTrans3DMosaicBlurBase : public CTrans3DOldNewPictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture, int progress) override;
};

class CTrans3DMosaic1 final : public CTrans3DMosaicBlurBase<1, MosaicBlurKind::kMosaic> {};
class CTrans3DMosaicFade1 final : public CTrans3DMosaicBlurBase<1, MosaicBlurKind::kMosaicFade> {};
class CTrans3DMosaic2 final : public CTrans3DMosaicBlurBase<2, MosaicBlurKind::kMosaic> {};
class CTrans3DMosaicFade2 final : public CTrans3DMosaicBlurBase<2, MosaicBlurKind::kMosaicFade> {};
class CTrans3DMosaic3 final : public CTrans3DMosaicBlurBase<3, MosaicBlurKind::kMosaic> {};
class CTrans3DMosaicFade3 final : public CTrans3DMosaicBlurBase<3, MosaicBlurKind::kMosaicFade> {};
class CTrans3DBlur1 final : public CTrans3DMosaicBlurBase<1, MosaicBlurKind::kBlur> {};
class CTrans3DBlur2 final : public CTrans3DMosaicBlurBase<2, MosaicBlurKind::kBlur> {};
class CTrans3DBlur3 final : public CTrans3DMosaicBlurBase<3, MosaicBlurKind::kBlur> {};

// Whether the blur transitions take their shader path on the device for these pictures.
bool Trans3DBlurUsesShaders(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
