/*
 * Wraps one CWaveSoundDS per loaded file and keeps a shared list of all wrappers, through which
 * MuteAll and UnmuteAll reach them. Each wrapper stores the volume it was asked for, apart from
 * what its buffer plays, so muting loses nothing. The list, the mute flag, the stored volumes and
 * changes of the inner pointer share one lock, while slow or lock-taking work on inner sounds,
 * such as loading and destroying, stays outside it.
 */
#include "sound/wavesound/wave_sound.h"

#include "base/templates/singleton.h"
#include "sound/directsound/direct_sound.h"
#include "sound/wavesound/wave_sound_ds.h"

#include <algorithm>
#include <vector>

namespace VaduZiriZOV4er::Base::Sound {
namespace {

// Every wave sound, and whether sounds play at their own volume.
struct Registry {
  Thread::CCriticalSection lock;
  // Pointers without ownership: the constructor adds each sound and the destructor removes it, so
  // an entry does not outlive its object.
  std::vector<CWaveSound*> sounds;
  bool unmuted = true;
};

Registry* GetRegistry() { return Template::GetSingleton<Registry>(); }

}  // namespace

CWaveSound::CWaveSound(HWND hwnd) : m_hWnd(hwnd) {
  if (Registry* registry = GetRegistry()) {
    Thread::CCriticalLock lock(&registry->lock);
    registry->sounds.push_back(this);
  }
}

// The sound leaves the list before its inner sound is released, so a mute walk cannot meet a
// half-destroyed object.
CWaveSound::~CWaveSound() {
  if (Registry* registry = GetRegistry()) {
    Thread::CCriticalLock lock(&registry->lock);
    registry->sounds.erase(std::remove(registry->sounds.begin(), registry->sounds.end(), this),
                           registry->sounds.end());
  }
  Release();
}

bool CWaveSound::Load(const std::string& name) {
  Release();
  CDirectSound* device = CDirectSoundManager::GetInstance()->Find(m_hWnd);
  if (device == nullptr) return false;
  auto inner = std::make_unique<CWaveSoundDS>(device);
  // The mute is not applied here: a sound loaded while muted plays at full volume until its first SetVolume.
  if (!inner->Load(name)) return false;
  // The file is already loaded when the lock is taken, so a mute walk waits for no more than a
  // pointer move and sees either no inner sound or a complete one.
  Registry* registry = GetRegistry();
  Thread::CCriticalLock lock(registry != nullptr ? &registry->lock : nullptr);
  m_pInner = std::move(inner);
  return true;
}

void CWaveSound::Release() {
  // Declared outside the locked block so that it is destroyed after the registry lock is freed.
  // The destructor of CWaveSoundDS takes the manager's list lock, which must not be taken under
  // the registry lock.
  std::unique_ptr<CWaveSoundDS> inner;
  {
    Registry* registry = GetRegistry();
    Thread::CCriticalLock lock(registry != nullptr ? &registry->lock : nullptr);
    inner = std::move(m_pInner);
  }
  if (inner != nullptr) inner->Release();
}

bool CWaveSound::SetVolume(int volume) {
  Registry* registry = GetRegistry();
  Thread::CCriticalLock lock(registry != nullptr ? &registry->lock : nullptr);
  // Stored even when muted or empty: SetVolume(-600) while muted sends -10000 to the buffer, and a
  // later UnmuteAll sends -600.
  m_Volume = volume;
  if (m_pInner == nullptr) return false;
  const bool unmuted = registry == nullptr || registry->unmuted;
  return m_pInner->SetVolume(unmuted ? volume : DSBVOLUME_MIN);
}

void CWaveSound::MuteAll() {
  Registry* registry = GetRegistry();
  if (registry == nullptr) return;
  Thread::CCriticalLock lock(&registry->lock);
  if (!registry->unmuted) return;
  // Changed under the same lock as the walk: a SetVolume on another thread either comes first and
  // is silenced by the walk, or comes later and sees the mute.
  registry->unmuted = false;
  for (CWaveSound* sound : registry->sounds) {
    if (sound->m_pInner != nullptr) sound->m_pInner->SetVolume(DSBVOLUME_MIN);
  }
}

void CWaveSound::UnmuteAll() {
  Registry* registry = GetRegistry();
  if (registry == nullptr) return;
  Thread::CCriticalLock lock(&registry->lock);
  if (registry->unmuted) return;
  registry->unmuted = true;
  for (CWaveSound* sound : registry->sounds) {
    if (sound->m_pInner != nullptr) sound->m_pInner->SetVolume(sound->m_Volume);
  }
}

bool CWaveSound::IsMuted() {
  Registry* registry = GetRegistry();
  if (registry == nullptr) return false;
  Thread::CCriticalLock lock(&registry->lock);
  return !registry->unmuted;
}

// Every other operation goes to the inner sound; without one it answers empty.
#define ORVANE_WAVE_SOUND_FORWARD(signature, call, empty) \
  signature { return m_pInner != nullptr ? m_pInner->call : empty; }

// These read m_pInner without the registry lock. That holds because the walks do not change the
// pointer; Load and Release do, and the owner serialises them with these calls.
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::Play(bool loop, double start), Play(loop, start), false)
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::Stop(), Stop(), false)
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::Pause(), Pause(), false)
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::Replay(), Replay(), false)
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::SetCurrentPos(double seconds), SetCurrentPos(seconds), false)
ORVANE_WAVE_SOUND_FORWARD(double CWaveSound::GetCurrentPos(), GetCurrentPos(), 0.0)
ORVANE_WAVE_SOUND_FORWARD(int CWaveSound::GetVolume(), GetVolume(), 0)
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::SetPan(int pan), SetPan(pan), false)
ORVANE_WAVE_SOUND_FORWARD(int CWaveSound::GetPan(), GetPan(), 0)
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::SetFrequency(int samplesPerSecond), SetFrequency(samplesPerSecond), false)
ORVANE_WAVE_SOUND_FORWARD(int CWaveSound::GetFrequency(), GetFrequency(), 0)
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::IsPlay(), IsPlay(), false)
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::IsPause(), IsPause(), false)
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::IsLoop(), IsLoop(), false)
ORVANE_WAVE_SOUND_FORWARD(double CWaveSound::GetLength(), GetLength(), 0.0)
ORVANE_WAVE_SOUND_FORWARD(std::string CWaveSound::GetFileName(), GetFileName(), std::string())
ORVANE_WAVE_SOUND_FORWARD(bool CWaveSound::Restore(), Restore(), false)

#undef ORVANE_WAVE_SOUND_FORWARD

}  // namespace VaduZiriZOV4er::Base::Sound
