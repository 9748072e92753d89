/*
 * Puts a lock around CSound: an operation takes m_SharedLock, runs the base operation and leaves
 * the lock on return, so threads sharing one sound never run two of these at once.
 */
#include "sound/soundex/shared_sound.h"

namespace VaduZiriZOV4er::Base::Sound {

CSharedSound::~CSharedSound() {
  Thread::CCriticalLock lock(&m_SharedLock);
  // Must happen here: m_SharedLock is a member of this class and is already destroyed when the
  // CSound destructor runs.
  CSound::Release();
}

bool CSharedSound::_HasSoundLocked() {
  Thread::CCriticalLock lock(&m_SharedLock);
  return _HasSound();
}

// The call is qualified with CSound:: because a plain virtual call would come back to this same
// method without end. A returned value is complete before the lock is left.
#define ORVANE_SHARED_FORWARD(type, name, params, args)   \
  type CSharedSound::name params {                        \
    Thread::CCriticalLock lock(&m_SharedLock);            \
    return CSound::name args;                             \
  }

ORVANE_SHARED_FORWARD(bool, Load, (const std::string& name), (name))
ORVANE_SHARED_FORWARD(void, Release, (), ())
ORVANE_SHARED_FORWARD(bool, Play, (bool loop, double start), (loop, start))
ORVANE_SHARED_FORWARD(bool, Stop, (), ())
ORVANE_SHARED_FORWARD(bool, Pause, (), ())
ORVANE_SHARED_FORWARD(bool, Replay, (), ())
ORVANE_SHARED_FORWARD(bool, SetCurrentPos, (double seconds), (seconds))
ORVANE_SHARED_FORWARD(double, GetCurrentPos, (), ())
ORVANE_SHARED_FORWARD(bool, SetVolume, (int volume), (volume))
ORVANE_SHARED_FORWARD(int, GetVolume, (), ())
ORVANE_SHARED_FORWARD(bool, SetPan, (int pan), (pan))
ORVANE_SHARED_FORWARD(int, GetPan, (), ())
ORVANE_SHARED_FORWARD(bool, SetFrequency, (int samplesPerSecond), (samplesPerSecond))
ORVANE_SHARED_FORWARD(int, GetFrequency, (), ())
ORVANE_SHARED_FORWARD(bool, IsPlay, (), ())
ORVANE_SHARED_FORWARD(bool, IsPause, (), ())
ORVANE_SHARED_FORWARD(bool, IsLoop, (), ())
ORVANE_SHARED_FORWARD(double, GetLength, (), ())
ORVANE_SHARED_FORWARD(std::string, GetFileName, (), ())
ORVANE_SHARED_FORWARD(void, SetHwnd, (HWND hwnd), (hwnd))

#undef ORVANE_SHARED_FORWARD

}  // namespace VaduZiriZOV4er::Base::Sound
