/*
 * Keeps at most one CWaveSound and passes the sound operations on to it, answering false, zero or
 * an empty string while there is none. Load replaces that object instead of reusing it, and
 * Release drops it. Volume takes a path of its own: SetVolume records the value before forwarding
 * it, and GetVolume reads the record, so callers get back the volume they asked for even while the
 * wave sound below is muted.
 */
#include "sound/soundex/sound_facade.h"

#include "base/app/app_manager.h"
#include "sound/wavesound/wave_sound.h"

namespace VaduZiriZOV4er::Base::Sound {

CSound::CSound() : m_hWnd(AppFrame::GetCurrentHwnd()) {}

CSound::~CSound() { CSound::Release(); }

bool CSound::Load(const std::string& name) {
  // Not done through Release, which would also set m_Volume back to 0.
  if (m_pSound != nullptr) {
    m_pSound->Release();
    m_pSound.reset();
  }
  // Loaded through a local, so m_pSound holds nothing but a sound that loaded; after a failure the
  // facade is empty, as the previous sound is already gone.
  auto sound = std::make_unique<CWaveSound>(m_hWnd);
  if (!sound->Load(name)) return false;
  m_pSound = std::move(sound);
  return true;
}

void CSound::Release() {
  m_Volume = 0;
  if (m_pSound == nullptr) return;
  m_pSound->Release();
  m_pSound.reset();
}

bool CSound::SetVolume(int volume) {
  // Recorded even without a sound: SetVolume(-600) then returns false, and GetVolume answers 0
  // until a Load succeeds and -600 after it.
  m_Volume = volume;
  return m_pSound != nullptr && m_pSound->SetVolume(volume);
}

int CSound::GetVolume() { return m_pSound != nullptr ? m_Volume : 0; }

void CSound::SetHwnd(HWND hwnd) { m_hWnd = hwnd; }

LRESULT CSound::WinMsgProc(HWND, UINT msg, WPARAM, LPARAM) {
  // Through the virtual calls, so that a shared sound reads and sets under its locks and a fading one ends
  // its volume fade first.
  if ((msg == WM_ACTIVATE || msg == WM_ACTIVATEAPP) && _HasWaveSound()) SetVolume(GetVolume());
  return 0;
}

#define ORVANE_SOUND_FORWARD(signature, call, empty) \
  signature { return m_pSound != nullptr ? m_pSound->call : empty; }

ORVANE_SOUND_FORWARD(bool CSound::Play(bool loop, double start), Play(loop, start), false)
ORVANE_SOUND_FORWARD(bool CSound::Stop(), Stop(), false)
ORVANE_SOUND_FORWARD(bool CSound::Pause(), Pause(), false)
ORVANE_SOUND_FORWARD(bool CSound::Replay(), Replay(), false)
ORVANE_SOUND_FORWARD(bool CSound::SetCurrentPos(double seconds), SetCurrentPos(seconds), false)
ORVANE_SOUND_FORWARD(double CSound::GetCurrentPos(), GetCurrentPos(), 0.0)
ORVANE_SOUND_FORWARD(bool CSound::SetPan(int pan), SetPan(pan), false)
ORVANE_SOUND_FORWARD(int CSound::GetPan(), GetPan(), 0)
ORVANE_SOUND_FORWARD(bool CSound::SetFrequency(int samplesPerSecond), SetFrequency(samplesPerSecond), false)
ORVANE_SOUND_FORWARD(int CSound::GetFrequency(), GetFrequency(), 0)
ORVANE_SOUND_FORWARD(bool CSound::IsPlay(), IsPlay(), false)
ORVANE_SOUND_FORWARD(bool CSound::IsPause(), IsPause(), false)
ORVANE_SOUND_FORWARD(bool CSound::IsLoop(), IsLoop(), false)
ORVANE_SOUND_FORWARD(double CSound::GetLength(), GetLength(), 0.0)
ORVANE_SOUND_FORWARD(std::string CSound::GetFileName(), GetFileName(), std::string())

#undef ORVANE_SOUND_FORWARD

}  // namespace VaduZiriZOV4er::Base::Sound
