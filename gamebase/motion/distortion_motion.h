// The distortion motion textures (kinds 42 and 43): while moving, the picture is drawn through a fresh random
// noise pattern that displaces its rows sideways (kind 42) or its columns up and down (kind 43), strong at the
// start of the in-motion and calming to nothing; the last two counter values draw it plainly with the counter's
// alpha. A device with two texture stages and pixel shader 1.4 displaces with the shared distortion shader pair
// and noise texture; any other device smears a read-back copy of the picture on the CPU. The textures and the
// vertex buffer a distorted frame needs are made once and kept from frame to frame while the picture moves (the
// noise refilled, the picture copied again), and released when it stops moving or draws plainly.
#pragma once

#include <memory>

#include "base/math/random.h"
#include "gamebase/motion/motion_effects.h"

namespace VaduZiriZOV4er::GameBase {

// Row smear (kind 42) or column smear (kind 43).
enum class DistortionAxis { kRows, kColumns };

template <DistortionAxis Axis>
class CDistortionMotionTexture : public CCountedMotionTexture<MotionEffect<MotionShape::kFade, 0, true>> {
 public:
  CDistortionMotionTexture();
  ~CDistortionMotionTexture() override;
  CDistortionMotionTexture(const CDistortionMotionTexture&) = delete;
  CDistortionMotionTexture& operator=(const CDistortionMotionTexture&) = delete;

  void DrawIn(const Matrix4x4* matrix) override;
  void OnStopIn() override { _ReleaseFrameResources(); }
  void OnStopOut() override { _ReleaseFrameResources(); }
  void Release() override;

  // The noise amplitude at counter value c: (256 - c) x 127 / 256 for rows, / 512 for columns.
  static int NoiseAmplitude(int c);
  // The class's generator of the noise texture (made at first use, seeded from the clock); tests reseed it.
  static Base::Math::CRandom& GetRandom();

 private:
  bool _DrawShader(const Matrix4x4& final, int c);
  bool _DrawSoftware(const Matrix4x4& final, int c);
  void _ReleaseFrameResources();

  struct FrameResources;
  std::unique_ptr<FrameResources> m_pFrame;
};

class CZyamizyami1MotionTexture final : public CDistortionMotionTexture<DistortionAxis::kRows> {};
class CZyamizyami2MotionTexture final : public CDistortionMotionTexture<DistortionAxis::kColumns> {};

}  // namespace VaduZiriZOV4er::GameBase
