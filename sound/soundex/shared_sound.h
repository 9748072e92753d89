// CSharedSound: a CSound whose every operation is atomic under a lock of its own, so that one sound can be
// used from the game thread, the talk-sound worker and the interval-timer thread. Its lock comes after the
// lock of CSoundEx and before the registry lock of the wave sounds (wave_sound.h).
#pragma once

#include "base/thread/critical_section.h"
#include "sound/soundex/sound_facade.h"

namespace VaduZiriZOV4er::Base::Sound {

class CSharedSound : public CSound {
 public:
  CSharedSound() = default;
  // Releases the sound under the lock.
  ~CSharedSound() override;

  bool Load(const std::string& name) override;
  void Release() override;
  bool Play(bool loop, double start) override;
  bool Stop() override;
  bool Pause() override;
  bool Replay() override;
  bool SetCurrentPos(double seconds) override;
  double GetCurrentPos() override;
  bool SetVolume(int volume) override;
  int GetVolume() override;
  bool SetPan(int pan) override;
  int GetPan() override;
  bool SetFrequency(int samplesPerSecond) override;
  int GetFrequency() override;
  bool IsPlay() override;
  bool IsPause() override;
  bool IsLoop() override;
  double GetLength() override;
  std::string GetFileName() override;
  void SetHwnd(HWND hwnd) override;

 protected:
  bool _HasSoundLocked();
  bool _HasWaveSound() override { return _HasSoundLocked(); }

 private:
  Thread::CCriticalSection m_SharedLock;
};

}  // namespace VaduZiriZOV4er::Base::Sound
