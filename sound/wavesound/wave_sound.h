// CWaveSound: the wave sound the rest of the system holds. It is bound to the window of the application that
// made it, builds a fresh CWaveSoundDS on that window's device at every load, and is listed in a process-wide
// registry so that every wave sound can be muted while the game window is inactive and given its own volume
// back afterwards.
//
// The registry is an unbounded list guarded by one lock (the registry lock), taken around every construction,
// destruction, both walks, and every change of a sound's inner sound or volume; a walk therefore never sees
// a sound while it is being made, destroyed, loaded or released. Loading a file and destroying an inner sound
// happen outside it. Calls on one CWaveSound are serialised by its owner (CSharedSound); the walks may run on
// another thread meanwhile.
#pragma once

#include "platform/win32/types.h"
#include "sound/wavesound/sound.h"

#include <memory>
#include <string>

namespace VaduZiriZOV4er::Base::Sound {

class CWaveSoundDS;

class CWaveSound : public IWaveSound {
 public:
  explicit CWaveSound(HWND hwnd);
  ~CWaveSound() override;
  CWaveSound(const CWaveSound&) = delete;
  CWaveSound& operator=(const CWaveSound&) = delete;

  // Fails (and leaves the sound empty) without a device for the window.
  bool Load(const std::string& name) override;
  void Release() override;
  bool Play(bool loop, double start) override;
  bool Stop() override;
  bool Pause() override;
  bool Replay() override;
  bool SetCurrentPos(double seconds) override;
  double GetCurrentPos() override;
  // Remembers the volume; the buffer gets it while unmuted, -10000 while muted.
  bool SetVolume(int volume) override;
  // The buffer's volume (-10000 while muted).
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
  bool Restore() override;

  HWND GetHwnd() const { return m_hWnd; }

  // Silences every listed sound that has something loaded; repeated calls do nothing.
  static void MuteAll();
  // Gives every listed sound its own volume back; repeated calls do nothing.
  static void UnmuteAll();
  static bool IsMuted();

 private:
  const HWND m_hWnd;
  std::unique_ptr<CWaveSoundDS> m_pInner;  // changed under the registry lock (read freely by the owner)
  int m_Volume = 0;                        // under the registry lock
};

}  // namespace VaduZiriZOV4er::Base::Sound
