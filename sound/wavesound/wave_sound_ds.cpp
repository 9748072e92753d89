#include "sound/wavesound/wave_sound_ds.h"

#include "base/debug/debug_print.h"
#include "base/templates/singleton.h"
#include "base/util/utility.h"
#include "sound/audiofile/audio_file.h"
#include "sound/directsound/direct_sound.h"
#include "sound/wavesound/wave_sound_ds_static.h"
#include "sound/wavesound/wave_sound_ds_stream.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Sound {
namespace {

void ReleaseAllOfDevice(CDirectSound* device) {
  if (CWaveSoundDSManager* manager = Template::GetSingleton<CWaveSoundDSManager>()) manager->ReleaseAll(device);
}

// Installed as soon as this layer is in the program, and again whenever a sound is made.
[[maybe_unused]] const bool g_releaseAllHandler = [] {
  CDirectSoundManager::SetReleaseAllHandler(&ReleaseAllOfDevice);
  return true;
}();

}  // namespace

// ---- CWaveSoundDS ----

CWaveSoundDS::CWaveSoundDS(CDirectSound* device) : m_pDevice(device) {
  CDirectSoundManager::SetReleaseAllHandler(&ReleaseAllOfDevice);
  CWaveSoundDSManager* manager = CWaveSoundDSManager::GetInstance();
  if (manager == nullptr || !manager->Add(this, device)) m_pDevice = nullptr;
}

CWaveSoundDS::~CWaveSoundDS() {
  // Out of the list first: a release walk can no longer reach this sound once its lock is taken.
  if (CWaveSoundDSManager* manager = CWaveSoundDSManager::GetInstance()) manager->Remove(this);
  Thread::CCriticalLock lock(&m_Lock);
  _Release();
}

void CWaveSoundDS::_Release() {
  if (m_pPlayer == nullptr) return;
  m_pPlayer->Release();
  m_pPlayer.reset();
}

bool CWaveSoundDS::_Load(const std::string& name) {
  _Release();
  if (m_pDevice == nullptr) return false;
  CAudioFile file;
  if (!file.Load(name)) return false;
  const WAVEFORMATEX* format = file.GetFormat();
  if (format == nullptr || !(file.GetLength() * format->nAvgBytesPerSec >= format->nBlockAlign)) {
    // A file whose headers are all there is (an Ogg cut after them, an empty "data" chunk): nothing to play.
    DebugPrintOnce(FileSubject(name), "CWaveSoundDS::Load() 音声データがありません。 %s", name.c_str());
    return false;
  }
  std::unique_ptr<IWaveSoundDSBase> player;
  if (file.GetLength() < kStreamSeconds) {
    player = std::make_unique<CWaveSoundDSStatic>(m_pDevice);
  } else {
    player = std::make_unique<CWaveSoundDSStream>(m_pDevice);  // it opens the file again for itself
  }
  if (!player->Create(name, &file)) {
    player->Release();
    return false;
  }
  m_pPlayer = std::move(player);
  return true;
}

bool CWaveSoundDS::Load(const std::string& name) {
  Thread::CCriticalLock lock(&m_Lock);
  if (_Load(name)) return true;
  _Release();
  return false;
}

void CWaveSoundDS::Release() {
  Thread::CCriticalLock lock(&m_Lock);
  _Release();
}

void CWaveSoundDS::_ForgetDevice() {
  Thread::CCriticalLock lock(&m_Lock);
  m_pDevice = nullptr;
}

CDirectSound* CWaveSoundDS::GetDevice() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_pDevice;
}

IWaveSoundDSBase* CWaveSoundDS::GetPlayer() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_pPlayer.get();
}

// Every other operation goes to the player under the sound's lock; without one it answers empty.
#define ORVANE_WAVE_FORWARD(signature, call, empty) \
  signature {                                       \
    Thread::CCriticalLock lock(&m_Lock);            \
    return m_pPlayer != nullptr ? m_pPlayer->call : empty; \
  }

ORVANE_WAVE_FORWARD(bool CWaveSoundDS::Play(bool loop, double start), Play(loop, start), false)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::Stop(), Stop(), false)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::Pause(), Pause(), false)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::Replay(), Replay(), false)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::SetCurrentPos(double seconds), SetCurrentPos(seconds), false)
ORVANE_WAVE_FORWARD(double CWaveSoundDS::GetCurrentPos(), GetCurrentPos(), 0.0)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::SetVolume(int volume), SetVolume(volume), false)
ORVANE_WAVE_FORWARD(int CWaveSoundDS::GetVolume(), GetVolume(), 0)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::SetPan(int pan), SetPan(pan), false)
ORVANE_WAVE_FORWARD(int CWaveSoundDS::GetPan(), GetPan(), 0)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::SetFrequency(int samplesPerSecond), SetFrequency(samplesPerSecond), false)
ORVANE_WAVE_FORWARD(int CWaveSoundDS::GetFrequency(), GetFrequency(), 0)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::IsPlay(), IsPlay(), false)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::IsPause(), IsPause(), false)
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::IsLoop(), IsLoop(), false)
ORVANE_WAVE_FORWARD(double CWaveSoundDS::GetLength(), GetLength(), 0.0)
ORVANE_WAVE_FORWARD(std::string CWaveSoundDS::GetFileName(), GetFileName(), std::string())
ORVANE_WAVE_FORWARD(bool CWaveSoundDS::Restore(), Restore(), false)

#undef ORVANE_WAVE_FORWARD

// ---- CWaveSoundDSManager ----

CWaveSoundDSManager* CWaveSoundDSManager::GetInstance() { return Template::GetSingleton<CWaveSoundDSManager>(); }

bool CWaveSoundDSManager::Add(CWaveSoundDS* sound, CDirectSound* device) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!m_bWalking) {
    m_Entries.push_back({device, sound, true});
    return true;
  }
  if (sound == m_pReleasing) return true;
  m_Added.push_back({device, sound, true});
  // A sound made for the device being released must not use it: the device goes when the walk ends.
  return device != m_pWalkDevice;
}

void CWaveSoundDSManager::Remove(CWaveSoundDS* sound) {
  Thread::CCriticalLock lock(&m_Lock);
  auto same = [sound](const Entry& e) { return e.sound == sound; };
  if (!m_bWalking) {
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), same), m_Entries.end());
    return;
  }
  // The walked list keeps its size; the entry is only marked. This holds for the sound being released too,
  // so that a sound destroyed by its own release does not stay listed.
  for (Entry& e : m_Entries) {
    if (e.sound == sound) e.active = false;
  }
  m_Added.erase(std::remove_if(m_Added.begin(), m_Added.end(), same), m_Added.end());
}

void CWaveSoundDSManager::ReleaseAll(CDirectSound* device) {
  Thread::CCriticalLock lock(&m_Lock);
  if (m_bWalking) return;  // a release that releases a device again: the running walk covers it
  m_bWalking = true;
  m_pWalkDevice = device;
  for (std::size_t i = 0; i < m_Entries.size(); ++i) {
    if (!m_Entries[i].active || m_Entries[i].device != device) continue;
    CWaveSoundDS* sound = m_Entries[i].sound;
    m_pReleasing = sound;
    sound->_ForgetDevice();
    sound->Release();
    m_pReleasing = nullptr;
  }
  m_bWalking = false;
  m_pWalkDevice = nullptr;
  m_Entries.insert(m_Entries.end(), m_Added.begin(), m_Added.end());
  m_Added.clear();
  m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [](const Entry& e) { return !e.active; }),
                  m_Entries.end());
}

}  // namespace VaduZiriZOV4er::Base::Sound
