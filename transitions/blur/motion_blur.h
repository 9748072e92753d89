// The full-screen motion blur: every frame the previous frame is blended over the current one, so that moving
// pictures leave trails. Its owner (the task control with transitions) starts and ends it, steps its fade-out in
// its update and lets it draw at the end of every draw pass.
//
// The previous frame lives in a render texture of the back buffer's size borrowed (and kept) from the device's
// texture pool. The strength (0-255) is the alpha of the blended frame: below 128 it is drawn once with that
// alpha, from 128 on three times with half of it. The blur runs only on devices reporting more than 40 MiB of
// texture memory. A device reset gives the texture back; after the reset it is borrowed again and the next frame
// only captures. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/restore.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DTexture;

class CMotionBlur3D : public IRestore3DResource, public CD3DDeviceReference {
 public:
  // The texture memory a device must report more than for the blur to start.
  static constexpr std::uint32_t kMinTextureMemory = 0x2800000u;

  CMotionBlur3D();
  ~CMotionBlur3D() override;
  CMotionBlur3D(const CMotionBlur3D&) = delete;
  CMotionBlur3D& operator=(const CMotionBlur3D&) = delete;

  // Releases a running blur; then, on a device with enough texture memory, borrows the capture texture and
  // starts with the strength, the first frame only capturing.
  void Start(int strength);
  // frames <= 0: stops at once; otherwise the strength falls linearly to 0 over that many updates.
  void End(int frames);
  // The owner's update: one step of a running fade-out; the blur stops when it reaches 0.
  void Update();
  // Stops: the texture goes back to the pool, strength 0.
  void Release();
  // Blends the previous frame over the current render target and captures the result. True.
  bool Draw();

  // The blur holds its capture texture.
  bool IsCreated() const { return m_pTexture != nullptr; }
  int GetStrength() const { return m_Strength; }
  bool IsFirstFrame() const { return m_bFirstFrame; }
  bool IsFading() const { return m_bFading; }
  CD3DTexture* GetTexture() const { return m_pTexture; }

  void BackupResource() override;
  void RestoreResource() override;
  void ReleaseResource() override { Release(); }

  bool _Create();
  void _Release();

 private:
  int m_Strength = 0;
  CD3DTexture* m_pTexture = nullptr;
  bool m_bFirstFrame = false;
  bool m_bFading = false;
  Math::CLinearCounter m_FadeCounter;
  bool m_bRestorePending = false;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
