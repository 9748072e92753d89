// CSound: the ISound facade that scenes, scripts and the talk engine reach through CSharedSound and CSoundEx.
// It owns one CWaveSound made for its window at every load, remembers the volume it was given, and can act as
// a window-message hook that gives that volume back when the window is activated (no owner installs it).
//
// No lock of its own: CSharedSound serialises the calls on it.
#pragma once

#include "base/window/win_msg_hook.h"
#include "sound/wavesound/sound.h"

#include <memory>
#include <string>

namespace VaduZiriZOV4er::Base::Sound {

class CWaveSound;

class CSound : public ISound, public AppFrame::IWinMsgHook {
 public:
  // The window of the calling thread's application is used by the next Load.
  CSound();
  ~CSound() override;
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  // The stored volume is not applied by Load.
  bool Load(const std::string& name) override;
  // Also forgets the stored volume.
  void Release() override;
  bool Play(bool loop, double start) override;
  bool Stop() override;
  bool Pause() override;
  bool Replay() override;
  bool SetCurrentPos(double seconds) override;
  double GetCurrentPos() override;
  bool SetVolume(int volume) override;
  // The stored volume while a sound exists, else 0.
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
  virtual void SetHwnd(HWND hwnd);

  // WM_ACTIVATE and WM_ACTIVATEAPP give the sound its stored volume again (through the virtual SetVolume);
  // always 0, so later hooks still see the message.
  LRESULT WinMsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool _HasSound() const { return m_pSound != nullptr; }
  // Whether a wave sound exists, as the object's own calls see it (CSharedSound asks under its lock).
  virtual bool _HasWaveSound() { return _HasSound(); }

 private:
  HWND m_hWnd;
  std::unique_ptr<CWaveSound> m_pSound;
  int m_Volume = 0;
};

}  // namespace VaduZiriZOV4er::Base::Sound
