// The distortion transitions: every frame a fresh random noise pattern tears the picture into jittering strands,
// rows sideways (ZyamiZyami1) or columns up and down (ZyamiZyami2). The displacement grows on the old picture to
// its strongest at mid-transition, the new picture takes over at progress 512 at full strength, and the
// displacement dies away to nothing at the end; there is no cross-fade.
//
// On a device with two stages and pixel shader 1.4, and a picture of one texture, the displacement is the
// shader pass of the shared distortion pieces (transitions/distortion) over a noise texture made for the frame;
// otherwise the software noise smear runs on a read-back copy of the picture, through buffers the transition
// keeps between frames.
#pragma once

#include "base/math/random.h"
#include "transitions/distortion/distortion.h"
#include "transitions/trans3d/trans3d_base.h"
#include "transitions/trans3d/trans3d_bit.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// Which way a distortion tears the picture.
enum class Trans3DDistortionAxis { kRows, kColumns };

template <Trans3DDistortionAxis Axis>
class CTrans3DZyamiZyamiBase : public CTrans3DOldNewPictureBase {
 public:
  // The noise amplitude at the progress: rising from 0 to M - 1 on the old picture, M at 512 falling to 1 on the
  // new one (M = 127 for rows, 100 for columns).
  static int NoiseAmplitude(int progress);
  // The smear strength of the software path: 1024 falling to 769 on the old picture, 768 rising to 1023 on the
  // new one (its run range, 1024 - strength, is 0 to 255 and 256 to 1).
  static int SmearStrength(int progress);
  // The class's generator of the noise, made (seeded from the clock) at its first use; tests reseed it.
  static Math::CRandom& NoiseRandom();

 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture, int progress) override;

 private:
  bool _DrawShader(CD3DDevice* device, ITexture* picture, ITexture* oldPicture, int progress);

  ShaderZyami m_Shader;
  CTrans3DDissolveBuffers m_Buffers;  // the software path's, kept between frames
};

class CTrans3DZyamiZyami1 final : public CTrans3DZyamiZyamiBase<Trans3DDistortionAxis::kRows> {};
class CTrans3DZyamiZyami2 final : public CTrans3DZyamiZyamiBase<Trans3DDistortionAxis::kColumns> {};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
