// The wave transitions: the picture cut into strips four pixels thick (rows shifted sideways, or columns shifted
// up and down) by d = (S[index] x A) >> 16 pixels, S being the integer sine table and A the amplitude; only
// whole strips are drawn.
//
// 1 and 4: the old picture ripples (amplitude p / 4, index p + s) and fades out over the new one.
// 2 and 5: the new picture fades in over the old one while its ripple dies down (index 1024 - p + s).
// 3 and 6: both ripple together on black, the new one fading in; the amplitude grows to 255 at p 511 and
// shrinks back, the phase advancing 8 table steps per strip.
#pragma once

#include "transitions/trans3d/trans3d_base.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// Columns: the strips are columns shifted vertically, else rows shifted horizontally.
template <bool Columns>
class CTrans3DWaveOldBase : public CTrans3DOldPictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, int progress) override;
};

template <bool Columns>
class CTrans3DWaveNewBase : public CTrans3DNewPictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* newPicture, int progress) override;
};

template <bool Columns>
class CTrans3DWaveOldNewBase : public CTrans3DOldNewPictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture, int progress) override;
};

class CTrans3DWave1 final : public CTrans3DWaveOldBase<false> {};
class CTrans3DWave2 final : public CTrans3DWaveNewBase<false> {};
class CTrans3DWave3 final : public CTrans3DWaveOldNewBase<false> {};
class CTrans3DWave4 final : public CTrans3DWaveOldBase<true> {};
class CTrans3DWave5 final : public CTrans3DWaveNewBase<true> {};
class CTrans3DWave6 final : public CTrans3DWaveOldNewBase<true> {};

// The shift of a strip: (S[index & 511] x amplitude) >> 16, rounding toward minus infinity.
int WaveShift(int index, int amplitude);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
