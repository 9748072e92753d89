// A wave sound: one audio file bound to one window's DirectSound device. CWaveSoundDS picks the player for
// each file (a file shorter than kStreamSeconds is decoded whole into one buffer by CWaveSoundDSStatic, a
// longer one streamed through a ring by CWaveSoundDSStream) and CWaveSoundDSManager lists every wave sound
// with its device, so that a device's teardown reaches every sound on it first.
//
// Lock order of the sound layer (a thread holding one of these takes only locks further down the list):
//   a. CSoundEx::m_ExLock           one fading sound (soundex/sound_ex.h); held while it adds, removes, pauses
//                                   and resumes its interval-timer entries (the timer's lock is a leaf: the
//                                   timer calls the steps without it).
//   b. CSharedSound::m_SharedLock   one shared sound's calls.
//   c. the wave sound registry      (wave_sound.cpp) construction, destruction, mute walks, and the changes of
//                                   a CWaveSound's inner sound and volume. Never held together with 1 or 2;
//                                   under it only 3 (and below) is taken.
//   1. CDirectSoundManager::m_Lock  the device list; held by Release(hwnd) across the release walk below.
//   2. CWaveSoundDSManager::m_Lock  the list of wave sounds; held across ReleaseAll, which takes 3 of every
//                                   sound of the device. A release may, on the same thread, create or destroy
//                                   wave sounds (it re-enters 2, which is recursive): those touch only the
//                                   second list and the active marks.
//   3. CWaveSoundDS::m_Lock         one sound's operations and its release. Never held while taking 1 or 2:
//                                   the constructor registers before anything locks it and the destructor
//                                   leaves the list before taking it. It is held across a stream's join and
//                                   start wait, which is safe because the streaming thread never takes it.
//   4. CWaveSoundDSStream::m_Lock   one stream's members; the streaming thread takes only this one (and 5).
//                                   Never held while joining the streaming thread or waiting for it to start.
//   5. CDirectSoundBuffer::m_Lock   one DirectSound buffer's calls (then the platform's own order,
//                                   platform/dsound/mixer.h).
// The static player has no lock of its own: it runs under 3.
#pragma once

#include "base/thread/critical_section.h"
#include "sound/wavesound/sound.h"

#include <memory>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::Sound {

class CDirectSound;

// Files of this length and longer are streamed.
constexpr double kStreamSeconds = 3.0;

class CWaveSoundDS : public IWaveSound {
 public:
  // Registers the sound with CWaveSoundDSManager. A sound made for a device whose release walk is running
  // has no device (every load fails).
  explicit CWaveSoundDS(CDirectSound* device);
  // Leaves the manager's list, then releases the player.
  ~CWaveSoundDS() override;
  CWaveSoundDS(const CWaveSoundDS&) = delete;
  CWaveSoundDS& operator=(const CWaveSoundDS&) = delete;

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
  bool Restore() override;

  // The device going away: from now on the sound has no device and cannot load. Called by the release walk
  // before it releases the sound.
  void _ForgetDevice();
  CDirectSound* GetDevice();
  // The player of the loaded file (for inspection); null when nothing is loaded.
  IWaveSoundDSBase* GetPlayer();

 private:
  bool _Load(const std::string& name);
  void _Release();

  CDirectSound* m_pDevice;
  std::unique_ptr<IWaveSoundDSBase> m_pPlayer;
  Thread::CCriticalSection m_Lock;
};

// Every wave sound with its device. ReleaseAll is the release-all handler of CDirectSoundManager (installed
// when the first wave sound is made).
class CWaveSoundDSManager {
 public:
  static CWaveSoundDSManager* GetInstance();

  // False when the sound's device is the one whose release walk is running (the sound must not use it).
  bool Add(CWaveSoundDS* sound, CDirectSound* device);
  void Remove(CWaveSoundDS* sound);
  // Releases every listed sound of the device; sounds made during the walk go to a second list, sounds
  // destroyed during it are only marked, and both lists are settled when it ends.
  void ReleaseAll(CDirectSound* device);

  CWaveSoundDSManager() = default;

 private:
  struct Entry {
    CDirectSound* device;
    CWaveSoundDS* sound;
    bool active;
  };
  std::vector<Entry> m_Entries;
  std::vector<Entry> m_Added;  // made while a walk runs
  bool m_bWalking = false;
  CDirectSound* m_pWalkDevice = nullptr;
  CWaveSoundDS* m_pReleasing = nullptr;
  Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::Base::Sound
