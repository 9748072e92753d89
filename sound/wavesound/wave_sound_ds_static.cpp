/*
 * Keeps a whole decoded sound in one DirectSound buffer and turns seconds into byte offsets within
 * it. Load opens the file and hands it to Create, which sizes, fills and installs the buffer; both
 * begin with Release, so a failed load leaves the player empty. A status or play result of -1
 * means the buffer is lost and leads to Restore, which loads the file again. Even a query such as
 * IsPlay can therefore replace m_pBuffer, and callers test _HasBuffer again afterwards.
 */
#include "sound/wavesound/wave_sound_ds_static.h"

#include "sound/audiofile/audio_file.h"
#include "sound/directsound/direct_sound.h"
#include "sound/wavesound/buffer_settings.h"
#include "sound/wavesound/scoped_flag.h"
#include "sound/wavesound/stop_ramp.h"

namespace VaduZiriZOV4er::Base::Sound {
namespace {

constexpr DWORD kPlayingBits = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;


}  // namespace

CWaveSoundDSStatic::CWaveSoundDSStatic(CDirectSound* device) : m_pDevice(device) {}

CWaveSoundDSStatic::~CWaveSoundDSStatic() { CWaveSoundDSStatic::Release(); }

bool CWaveSoundDSStatic::_HasBuffer() const { return m_pDevice != nullptr && m_pBuffer != nullptr; }

IDSoundBuffer* CWaveSoundDSStatic::_Buffer() const { return _HasBuffer() ? m_pBuffer.get() : nullptr; }

bool CWaveSoundDSStatic::Load(const std::string& name) {
  Release();
  CAudioFile file;
  if (!file.Load(name)) return false;
  return Create(name, &file);
}

bool CWaveSoundDSStatic::Create(const std::string& name, IAudioFile* file) {
  Release();
  if (m_pDevice == nullptr || file == nullptr) return false;
  const WAVEFORMATEX* format = file->GetFormat();
  if (format == nullptr) return false;
  const double length = file->GetLength();
  const std::uint32_t average = format->nAvgBytesPerSec;
  // Length times byte rate gives the size: 2.5 s at 176400 bytes per second needs 441000 bytes.
  const double bytes = length * average;
  // Checked before the conversion: a nonsense length must not become a nonsense size.
  if (!(bytes >= 1.0) || bytes > static_cast<double>(DSBSIZE_MAX)) return false;
  const DWORD size = static_cast<DWORD>(bytes);
  auto buffer = std::make_unique<CDirectSoundBuffer>(m_pDevice);
  if (!buffer->Create(format, size, false)) {
    buffer->Release();
    return false;
  }
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0;
  DWORD secondBytes = 0;
  if (buffer->Lock(0, size, &first, &firstBytes, &second, &secondBytes) != 1) {
    buffer->Release();
    return false;
  }
  // What the file does not deliver stays silent: Create zero-filled the buffer.
  file->Read(first, firstBytes, false, nullptr);
  if (!buffer->Unlock(first, firstBytes, second, secondBytes)) {
    buffer->Release();
    return false;
  }
  // Members are set only once the buffer is filled, so each earlier return leaves the empty state
  // made by Release.
  m_pBuffer = std::move(buffer);
  // Restore loads by this name, so a caller of Create must pass one that Load can open.
  m_FileName = name;
  m_dLength = length;
  m_AvgBytesPerSec = average;
  m_bLoop = false;
  m_bPaused = false;
  m_bStarted = false;
  // Needs m_pBuffer and m_AvgBytesPerSec, both set above; without them it would return false.
  SetCurrentPos(0.0);
  return true;
}

void CWaveSoundDSStatic::Release() {
  // A lost buffer counts as stopped here: it is not rebuilt only to be thrown away.
  _Stop(false);
  if (m_pBuffer != nullptr) {
    m_pBuffer->Release();
    m_pBuffer.reset();
  }
  m_FileName.clear();
  m_dLength = 0.0;
  m_AvgBytesPerSec = 0;
  m_bLoop = false;
  m_bPaused = false;
  m_bStarted = false;
}

bool CWaveSoundDSStatic::_PlayBuffer(bool loop) {
  if (!_HasBuffer()) return false;
  int result = m_pBuffer->Play(loop);
  // m_bRestoring keeps a restore from starting a second one. The retry runs on the new buffer that
  // Restore installed.
  if (result == -1 && !m_bRestoring && Restore()) result = _HasBuffer() ? m_pBuffer->Play(loop) : 0;
  m_bStarted = result == 1;
  return m_bStarted;
}

bool CWaveSoundDSStatic::Play(bool loop, double start) {
  m_bPaused = false;
  // Must come before the seek, because Stop rewinds to 0 and would undo it.
  if (IsPlay()) Stop();
  SetCurrentPos(start);
  m_bLoop = loop;
  return _PlayBuffer(loop);
}

bool CWaveSoundDSStatic::_Stop(bool mayRestore) {
  m_bPaused = false;
  // Tested before m_bStarted is cleared: IsPlay may run Restore, which reads that flag to decide
  // whether to resume.
  const bool playing = mayRestore ? IsPlay() : _IsPlayNoRestore();
  m_bStarted = false;
  if (!playing) return true;
  const bool stopped = RunStopRamp(m_pBuffer.get());
  SetCurrentPos(0.0);
  return stopped;
}

bool CWaveSoundDSStatic::Stop() { return _Stop(true); }

bool CWaveSoundDSStatic::Pause() {
  if (m_bPaused) return false;
  m_bPaused = true;
  const bool playing = IsPlay();
  m_bStarted = false;
  if (!playing) return true;
  // The play cursor stays where the ramp stopped it.
  return RunStopRamp(m_pBuffer.get());
}

// Does not seek, so the sound goes on from where Pause left the cursor, with the loop flag of the
// last Play.
bool CWaveSoundDSStatic::Replay() {
  if (!m_bPaused) return false;
  m_bPaused = false;
  return _PlayBuffer(m_bLoop);
}

bool CWaveSoundDSStatic::SetCurrentPos(double seconds) {
  if (!_HasBuffer() || m_AvgBytesPerSec == 0) return false;
  const double bytes = seconds * m_AvgBytesPerSec;
  // Written as a negated >= so that NaN is refused along with negative values. The upper bound
  // protects the conversion to DWORD; the sound's own end is not checked here.
  if (!(bytes >= 0.0) || bytes > static_cast<double>(DSBSIZE_MAX)) return false;
  return m_pBuffer->SetCurrentPosition(static_cast<DWORD>(bytes));
}

double CWaveSoundDSStatic::GetCurrentPos() {
  if (!_HasBuffer() || m_AvgBytesPerSec == 0) return 0.0;
  DWORD play = 0;
  DWORD write = 0;
  if (!m_pBuffer->GetCurrentPosition(&play, &write)) return 0.0;
  return static_cast<double>(play) / m_AvgBytesPerSec;
}

bool CWaveSoundDSStatic::SetVolume(int volume) { return SetBufferVolume(_Buffer(), volume); }
int CWaveSoundDSStatic::GetVolume() { return GetBufferVolume(_Buffer()); }
bool CWaveSoundDSStatic::SetPan(int pan) { return SetBufferPan(_Buffer(), pan); }
int CWaveSoundDSStatic::GetPan() { return GetBufferPan(_Buffer()); }
bool CWaveSoundDSStatic::SetFrequency(int samplesPerSecond) { return SetBufferFrequency(_Buffer(), samplesPerSecond); }
int CWaveSoundDSStatic::GetFrequency() { return GetBufferFrequency(_Buffer()); }

bool CWaveSoundDSStatic::_IsPlayNoRestore() {
  if (!_HasBuffer()) return false;
  DWORD status = 0;
  return m_pBuffer->GetStatus(&status) == 1 && (status & kPlayingBits) != 0;
}

bool CWaveSoundDSStatic::IsPlay() {
  if (!_HasBuffer()) return false;
  DWORD status = 0;
  int result = m_pBuffer->GetStatus(&status);
  if (result == -1) {
    // Inside a restore a lost buffer is simply not playing.
    if (m_bRestoring || !Restore() || !_HasBuffer()) return false;
    result = m_pBuffer->GetStatus(&status);
  }
  return result == 1 && (status & kPlayingBits) != 0;
}

bool CWaveSoundDSStatic::_WasPlaying() {
  if (_IsPlayNoRestore()) return true;
  if (!m_bStarted) return false;
  if (m_bLoop) return true;
  // A one-shot play that reached its end stopped by itself.
  WAVEFORMATEX format{};
  DWORD play = 0;
  DWORD write = 0;
  if (!m_pBuffer->GetFormat(&format) || !m_pBuffer->GetCurrentPosition(&play, &write)) return true;
  // The end is rounded down to whole sample blocks: with 1003 bytes and blocks of 4 it is 1000, so
  // a cursor at 1000 has finished and one at 996 has not.
  const DWORD size = static_cast<DWORD>(m_dLength * m_AvgBytesPerSec);
  const DWORD block = format.nBlockAlign == 0 ? 1 : format.nBlockAlign;
  return play < size - size % block;
}

bool CWaveSoundDSStatic::Restore() {
  if (m_bRestoring || !_HasBuffer()) return false;
  DWORD status = 0;
  if (m_pBuffer->GetStatus(&status) == 1) return true;
  CScopedFlag restoring(&m_bRestoring);
  m_pBuffer->Restore();
  // A copy is needed: Load takes a reference and calls Release first, which clears m_FileName.
  const std::string name = m_FileName;
  CBufferSettings settings;
  settings.Save(m_pBuffer.get());
  const double position = GetCurrentPos();
  const bool paused = m_bPaused;
  const bool loop = m_bLoop;
  // Read before Load, like the values above, because Release resets the flags and drops the old
  // buffer.
  const bool wasPlaying = _WasPlaying();
  if (!Load(name) || !_HasBuffer()) return false;
  SetCurrentPos(position);
  settings.Apply(m_pBuffer.get());
  m_bLoop = loop;
  if (wasPlaying) {
    m_bStarted = m_pBuffer->Play(m_bLoop) == 1;
  } else {
    // Load cleared the flag, and Replay refuses to run without it.
    m_bPaused = paused;
  }
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Sound
