// CDirectSoundFrame: holds the DirectSound device of one window for the lifetime of an application frame.
//
// The device and its manager live in the sound layer, above this one; the sound layer installs the two
// handlers (create the window's device, release it) when it is linked into the program. Without them the
// frame runs without sound.
#pragma once

#include "platform/win32/types.h"

namespace VaduZiriZOV4er::Base::Sound {

using DirectSoundInitializeHandler = bool (*)(HWND hwnd);
using DirectSoundReleaseHandler = void (*)(HWND hwnd);
void SetDirectSoundFrameHandlers(DirectSoundInitializeHandler initialize, DirectSoundReleaseHandler release);

class CDirectSoundFrame {
 public:
  // Binds the DirectSound device of the calling thread's window (GetCurrentHwnd); a failure is ignored.
  CDirectSoundFrame();
  virtual ~CDirectSoundFrame();
  CDirectSoundFrame(const CDirectSoundFrame&) = delete;
  CDirectSoundFrame& operator=(const CDirectSoundFrame&) = delete;

  HWND GetHwnd() const { return m_hWnd; }

 private:
  HWND m_hWnd;
};

}  // namespace VaduZiriZOV4er::Base::Sound
