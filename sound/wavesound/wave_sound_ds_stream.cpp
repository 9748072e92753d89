#include "sound/wavesound/wave_sound_ds_stream.h"

#include "base/debug/debug_print.h"
#include "sound/directsound/direct_sound.h"
#include "sound/wavesound/buffer_settings.h"
#include "sound/wavesound/scoped_flag.h"
#include "sound/wavesound/stop_ramp.h"

#include <atomic>
#include <cstring>

namespace VaduZiriZOV4er::Base::Sound {
namespace {

constexpr DWORD kStreamPlayingBits = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;

std::atomic<CWaveSoundDSStream::WaitHook> g_waitHook{nullptr};



}  // namespace

CWaveSoundDSStream::CWaveSoundDSStream(CDirectSound* device) : m_pDevice(device) {}

CWaveSoundDSStream::~CWaveSoundDSStream() { CWaveSoundDSStream::Release(); }

void CWaveSoundDSStream::SetWaitHook(WaitHook hook) { g_waitHook = hook; }

// ---- state helpers (lock held) ----

bool CWaveSoundDSStream::_IsLoaded() const { return m_pDevice != nullptr && m_pRing != nullptr; }

IDSoundBuffer* CWaveSoundDSStream::_Ring() const { return _IsLoaded() ? m_pRing.get() : nullptr; }

const WAVEFORMATEX* CWaveSoundDSStream::_Format() {
  const WAVEFORMATEX* format = m_File.GetFormat();
  if (format == nullptr || format->nAvgBytesPerSec == 0 || format->nBlockAlign == 0) return nullptr;
  // The ring must fit a buffer's size limit.
  if (std::uint64_t{format->nAvgBytesPerSec} * 3 > DSBSIZE_MAX) return nullptr;
  return format;
}

std::uint32_t CWaveSoundDSStream::_RingBytes() {
  const WAVEFORMATEX* format = _Format();
  return format == nullptr ? 0 : format->nAvgBytesPerSec * 3;
}

bool CWaveSoundDSStream::_CreateRing() {
  const WAVEFORMATEX* format = _Format();
  if (m_pDevice == nullptr || format == nullptr) {
    _ReleaseRing();
    return false;
  }
  if (m_pRing == nullptr) m_pRing = std::make_unique<CDirectSoundBuffer>(m_pDevice);
  if (!m_pRing->Create(format, _RingBytes(), false)) {
    _ReleaseRing();
    return false;
  }
  return true;
}

void CWaveSoundDSStream::_ReleaseRing() {
  if (m_pRing == nullptr) return;
  m_pRing->Release();
  m_pRing.reset();
}

void CWaveSoundDSStream::_JoinThread(Thread::CCriticalLock& lock) {
  RequestStop();
  lock.Leave();
  StopAndJoin();
  lock.Enter();
}

void CWaveSoundDSStream::_ResetToStart() {
  m_dPausedPos = 0.0;
  m_bLoop = false;
  m_bPaused = false;
  m_bStarted = false;
  m_DataEnd = 0;
  m_File.SetCurrentPos(0.0);
  if (m_pRing != nullptr) m_pRing->SetCurrentPosition(0);
}

double CWaveSoundDSStream::_GetCurrentPos() {
  const WAVEFORMATEX* format = _Format();
  if (!_IsLoaded() || format == nullptr) return 0.0;
  DWORD play = 0;
  DWORD write = 0;
  if (!m_pRing->GetCurrentPosition(&play, &write)) return 0.0;
  // The audio written but not yet played.
  std::int64_t unplayed = std::int64_t{m_DataEnd} - play;
  if (m_DataEnd < play) unplayed += _RingBytes();
  double position = m_File.GetCurrentPos() - static_cast<double>(unplayed) / format->nAvgBytesPerSec;
  if (position < 0.0) position += m_File.GetLength();  // the reader has looped already
  return position;
}

bool CWaveSoundDSStream::_IsPlay(Thread::CCriticalLock& lock, bool mayRestore) {
  if (!_IsLoaded()) return false;
  DWORD status = 0;
  int result = m_pRing->GetStatus(&status);
  if (result == -1) {
    // Inside a restore a lost ring is simply not playing.
    if (!mayRestore || m_bRestoring || !_Restore(lock) || !_IsLoaded()) return false;
    result = m_pRing->GetStatus(&status);
  }
  return result == 1 && ((status & kStreamPlayingBits) != 0 || m_bStarted);
}

// ---- loading ----

bool CWaveSoundDSStream::Create(const std::string& name, IAudioFile* file) {
  if (file == nullptr || file->GetFormat() == nullptr) return false;
  return Load(name);
}

bool CWaveSoundDSStream::Load(const std::string& name) {
  Release();
  Thread::CCriticalLock lock(&m_Lock);
  if (m_pDevice == nullptr || !m_File.Load(name)) return false;
  if (_Format() == nullptr || !_CreateRing()) {
    m_File.Release();
    return false;
  }
  m_FileName = name;
  m_dPausedPos = 0.0;
  m_bLoop = false;
  m_bPaused = false;
  m_bStarted = false;
  m_DataEnd = 0;
  m_File.SetCurrentPos(0.0);
  return true;
}

void CWaveSoundDSStream::Release() {
  Thread::CCriticalLock lock(&m_Lock);
  // A lost ring counts as stopped here: it is not rebuilt only to be thrown away.
  if (_IsPlay(lock, false)) RunStopRamp(m_pRing.get());
  _JoinThread(lock);
  _ReleaseRing();
  m_File.Release();
  m_FileName.clear();
  m_dPausedPos = 0.0;
  m_bLoop = false;
  m_bPaused = false;
  m_bStarted = false;
  m_DataEnd = 0;
  m_Next = 0;
}

// ---- playing ----

bool CWaveSoundDSStream::_Start(Thread::CCriticalLock& lock, bool loop, double start, const char* failureLine) {
  if (!_IsLoaded()) return false;
  // A lost ring counts as not playing here: the new run's priming finds it and restores it.
  if (_IsPlay(lock, false)) _Halt(lock, false);
  // A run that ended by itself is joined here, without the lock.
  _JoinThread(lock);
  if (!_IsLoaded()) return false;
  m_dPausedPos = 0.0;
  m_bLoop = loop;
  m_bPaused = false;
  m_bStarted = true;
  m_DataEnd = 0;
  m_File.SetCurrentPos(start);
  m_pRing->SetCurrentPosition(0);
  m_StartedEvent.Reset();
  if (!CThread::Start(kThreadPriority)) {
    m_bStarted = false;
    DebugPrintAlways("%s", failureLine);
    return false;
  }
  lock.Leave();
  m_StartedEvent.Wait(static_cast<std::int32_t>(kStartWaitMilliseconds));
  lock.Enter();
  return true;
}

bool CWaveSoundDSStream::Play(bool loop, double start) {
  Thread::CCriticalLock lock(&m_Lock);
  return _Start(lock, loop, start, "CWaveSoundDSStream::Play() サウンド再生スレッド作成失敗");
}

bool CWaveSoundDSStream::Replay() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsLoaded()) return false;
  // Stop clears the loop flag and the paused position, so a Replay on a playing stream starts it over.
  if (_IsPlay(lock, false)) _Halt(lock, false);
  return _Start(lock, m_bLoop, m_dPausedPos, "CWaveSoundDSStream::Replay() サウンド再生スレッド作成失敗");
}

bool CWaveSoundDSStream::_Halt(Thread::CCriticalLock& lock, bool pause) {
  const bool loaded = _IsLoaded();
  bool result = loaded;
  if (loaded && _IsPlay(lock, true)) result = RunStopRamp(m_pRing.get());
  _JoinThread(lock);
  // The position heard, taken after the thread ended and before the reset moves the reader back.
  const double position = _GetCurrentPos();
  const bool loop = m_bLoop;
  _ResetToStart();
  if (pause) {
    m_dPausedPos = position;
    m_bPaused = true;
    m_bLoop = loop;
  }
  return result;
}

bool CWaveSoundDSStream::Stop() {
  Thread::CCriticalLock lock(&m_Lock);
  return _Halt(lock, false);
}

bool CWaveSoundDSStream::Pause() {
  Thread::CCriticalLock lock(&m_Lock);
  // A second Pause keeps the position of the first.
  if (m_bPaused) return _IsLoaded();
  return _Halt(lock, true);
}

bool CWaveSoundDSStream::SetCurrentPos(double seconds) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsLoaded() || !m_File.SetCurrentPos(seconds)) return false;
  const double position = m_File.GetCurrentPos();  // the reader's own (whole milliseconds, inside the file)
  if (m_bPaused) {
    m_dPausedPos = position;  // Replay goes on from here
    return true;
  }
  // The ring holds up to 2 seconds written from the old place: a playing stream starts again from the new one,
  // so that it is heard there (after the stop ramp) and GetCurrentPos reads it at once.
  if (!_IsPlay(lock, false)) return true;
  return _Start(lock, m_bLoop, position, "CWaveSoundDSStream::SetCurrentPos() サウンド再生スレッド作成失敗");
}

double CWaveSoundDSStream::GetCurrentPos() {
  Thread::CCriticalLock lock(&m_Lock);
  // A paused stream's reader went back to the start: it stands where it was paused.
  if (m_bPaused) return m_dPausedPos;
  return _GetCurrentPos();
}

bool CWaveSoundDSStream::SetVolume(int volume) {
  Thread::CCriticalLock lock(&m_Lock);
  return SetBufferVolume(_Ring(), volume);
}

int CWaveSoundDSStream::GetVolume() {
  Thread::CCriticalLock lock(&m_Lock);
  return GetBufferVolume(_Ring());
}

bool CWaveSoundDSStream::SetPan(int pan) {
  Thread::CCriticalLock lock(&m_Lock);
  return SetBufferPan(_Ring(), pan);
}

int CWaveSoundDSStream::GetPan() {
  Thread::CCriticalLock lock(&m_Lock);
  return GetBufferPan(_Ring());
}

bool CWaveSoundDSStream::SetFrequency(int samplesPerSecond) {
  Thread::CCriticalLock lock(&m_Lock);
  return SetBufferFrequency(_Ring(), samplesPerSecond);
}

int CWaveSoundDSStream::GetFrequency() {
  Thread::CCriticalLock lock(&m_Lock);
  return GetBufferFrequency(_Ring());
}

bool CWaveSoundDSStream::IsPlay() {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsPlay(lock, true);
}

bool CWaveSoundDSStream::IsPause() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_bPaused;
}

bool CWaveSoundDSStream::IsLoop() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_bLoop;
}

double CWaveSoundDSStream::GetLength() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_File.GetLength();
}

std::string CWaveSoundDSStream::GetFileName() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_FileName;
}

// ---- restoring a lost ring ----

bool CWaveSoundDSStream::_Rebuild() {
  CBufferSettings settings;
  settings.Save(m_pRing.get());
  const double position = _GetCurrentPos();
  if (!_CreateRing()) return false;
  m_File.SetCurrentPos(position);
  m_pRing->SetCurrentPosition(0);
  settings.Apply(m_pRing.get());
  m_bStarted = false;
  m_DataEnd = 0;
  return true;
}

bool CWaveSoundDSStream::Restore() {
  Thread::CCriticalLock lock(&m_Lock);
  return _Restore(lock);
}

bool CWaveSoundDSStream::_Restore(Thread::CCriticalLock& lock) {
  DebugPrintAlways("CWaveSoundDSStream::Restore()");
  if (!_IsLoaded() || _Format() == nullptr || m_bRestoring) return false;
  DWORD status = 0;
  if (m_pRing->GetStatus(&status) == 1) return true;
  CScopedFlag restoring(&m_bRestoring);
  // The lost ring's status does not tell whether it played; a run of the thread or a start under way does.
  const bool wasPlaying = m_bStarted || IsRunning();
  if (wasPlaying) m_pRing->Stop();
  _JoinThread(lock);
  if (!_IsLoaded() || !_Rebuild()) return false;
  if (!wasPlaying) return true;
  m_bStarted = true;
  m_StartedEvent.Reset();
  if (!CThread::Start(kThreadPriority)) {
    m_bStarted = false;
    DebugPrintAlways("CWaveSoundDSStream::Restore() サウンド再生スレッド作成失敗");
    return false;
  }
  return true;
}

bool CWaveSoundDSStream::_RestoreInnerThread() {
  DebugPrintAlways("CWaveSoundDSStream::_RestoreInnerThread()");
  if (!_IsLoaded() || _Format() == nullptr) return false;
  DWORD status = 0;
  if (m_pRing->GetStatus(&status) == 1) return true;
  m_pRing->Stop();
  if (!_Rebuild()) return false;
  m_bStarted = true;
  return true;
}

// ---- the streaming thread ----

void CWaveSoundDSStream::_Wait(std::uint32_t ms) {
  if (WaitHook hook = g_waitHook.load()) {
    hook(this, ms);
  } else {
    WaitStop(ms);
  }
}

int CWaveSoundDSStream::_SilenceByte() {
  // Unsigned 8-bit samples are silent at their middle value; signed 16-bit ones at 0.
  const WAVEFORMATEX* format = _Format();
  return format != nullptr && format->wBitsPerSample == 8 ? 0x80 : 0x00;
}

int CWaveSoundDSStream::_WriteBuffer(std::uint32_t offset, std::uint32_t bytes, std::uint32_t* decoded) {
  *decoded = 0;
  void* regions[2] = {nullptr, nullptr};
  DWORD sizes[2] = {0, 0};
  if (m_pRing->Lock(offset, bytes, &regions[0], &sizes[0], &regions[1], &sizes[1]) != 1) return -1;
  bool ended = false;
  for (int i = 0; i < 2; ++i) {
    auto* p = static_cast<BYTE*>(regions[i]);
    if (p == nullptr || sizes[i] == 0) continue;
    std::uint32_t got = 0;
    if (!ended) {
      int end = 0;
      got = std::min<std::uint32_t>(m_File.Read(p, sizes[i], m_bLoop, &end), sizes[i]);
      *decoded += got;
      ended = end != 0;
    }
    std::memset(p + got, _SilenceByte(), sizes[i] - got);
  }
  m_pRing->Unlock(regions[0], sizes[0], regions[1], sizes[1]);
  return ended ? 1 : 0;
}

int CWaveSoundDSStream::_WriteBufferZero(std::uint32_t offset, std::uint32_t bytes) {
  void* regions[2] = {nullptr, nullptr};
  DWORD sizes[2] = {0, 0};
  if (m_pRing->Lock(offset, bytes, &regions[0], &sizes[0], &regions[1], &sizes[1]) != 1) {
    DebugPrintAlways("CWaveSoundDSStream::_WriteBufferZero() Lock()に失敗しました");
    return -1;
  }
  for (int i = 0; i < 2; ++i) {
    if (regions[i] != nullptr) std::memset(regions[i], _SilenceByte(), sizes[i]);
  }
  m_pRing->Unlock(regions[0], sizes[0], regions[1], sizes[1]);
  return 1;
}

CWaveSoundDSStream::Step CWaveSoundDSStream::_Prime(bool* ended) {
  if (!IsRunning() || !_IsLoaded() || _Format() == nullptr) return Step::kStop;
  const std::uint32_t average = _Format()->nAvgBytesPerSec;
  const std::uint32_t ring = _RingBytes();
  _WriteBufferZero(0, ring);
  DWORD play = 0;
  DWORD write = 0;
  m_pRing->GetCurrentPosition(&play, &write);
  write %= ring;
  m_Next = (write + 2 * average) % ring;
  std::uint32_t decoded = 0;
  const int result = _WriteBuffer(write, 2 * average, &decoded);
  m_DataEnd = (write + decoded) % ring;
  if (result == -1) {
    DebugPrintAlways("CWaveSoundDSStream::ThreadProc() バッファ初期化中にロスト");
    if (!IsRunning()) return Step::kStop;
    return _RestoreInnerThread() ? Step::kRetry : Step::kStop;
  }
  *ended = result == 1;
  return Step::kPlay;
}

CWaveSoundDSStream::Step CWaveSoundDSStream::_Refill(bool* ended) {
  if (!IsRunning() || !_IsLoaded() || _Format() == nullptr) return Step::kStop;
  const std::uint32_t average = _Format()->nAvgBytesPerSec;
  const std::uint32_t ring = _RingBytes();
  DWORD play = 0;
  DWORD write = 0;
  if (!m_pRing->GetCurrentPosition(&play, &write)) return Step::kStop;
  play %= ring;
  write %= ring;
  // ahead: the written audio still in front of the write cursor (at most 2·A when the thread keeps up);
  // t: what brings it back to 2·A.
  const std::uint32_t ahead = (m_Next + ring - write) % ring;
  const std::uint32_t lead = (write + ring - play) % ring;
  if (ahead > 2 * average || 2 * average - ahead > ring - lead) {
    // Late: the write cursor passed `next`, and what lies ahead of it is old audio. Prime again from here.
    const Step step = _Prime(ended);
    return step == Step::kPlay ? (*ended ? Step::kEndWatch : Step::kWait) : step;
  }
  const std::uint32_t t = 2 * average - ahead;
  if (t > 0) {
    std::uint32_t decoded = 0;
    const int result = _WriteBuffer(m_Next, t, &decoded);
    if (result == -1) {
      if (!IsRunning()) return Step::kStop;
      return _RestoreInnerThread() ? Step::kRetry : Step::kStop;
    }
    m_DataEnd = (m_Next + decoded) % ring;
    m_Next = (m_Next + t) % ring;
    if (result == 1) {
      *ended = true;
      return Step::kEndWatch;
    }
  }
  return Step::kWait;
}

CWaveSoundDSStream::Step CWaveSoundDSStream::_EndWatch(Thread::CCriticalLock& lock) {
  const WAVEFORMATEX* format = _Format();
  if (!_IsLoaded() || format == nullptr) return Step::kStop;
  const std::uint32_t average = format->nAvgBytesPerSec;
  const std::uint32_t ring = _RingBytes();
  for (;;) {
    DWORD play = 0;
    DWORD write = 0;
    if (!IsRunning() || !_IsLoaded() || !m_pRing->GetCurrentPosition(&play, &write)) return Step::kStop;
    // A ring lost while its last audio plays is rebuilt and primed again from the position heard.
    DWORD status = 0;
    if (m_pRing->GetStatus(&status) == -1) return _RestoreInnerThread() ? Step::kRetry : Step::kStop;
    play %= ring;
    write %= ring;
    // Silence, not old audio, follows the end.
    const std::uint32_t ahead = (m_Next + ring - write) % ring;
    if (ahead <= average) {
      const std::uint32_t fill = 2 * average - ahead;  // at least A
      _WriteBufferZero(m_Next, fill);
      m_Next = (m_Next + fill) % ring;
    }
    // The data's end lies between the play cursor and `next` while it is still to be heard; once the play
    // cursor has passed it, it lies behind (a whole turn of the ring ahead). This holds however late the
    // watch begins, as long as it looks at least once a second.
    const std::uint32_t toEnd = (m_DataEnd + ring - play) % ring;
    const std::uint32_t toNext = (m_Next + ring - play) % ring;
    if (toEnd == 0 || toEnd > toNext) {
      m_pRing->Stop();
      _ResetToStart();
      return Step::kStop;
    }
    lock.Leave();
    _Wait(kEndWatchMilliseconds);
    lock.Enter();
  }
}

void CWaveSoundDSStream::Run() {
  Thread::CCriticalLock lock(&m_Lock);
  int attempt = 1;
  bool ended = false;
  Step step = Step::kPrime;
  while (step != Step::kStop) {
    switch (step) {
      case Step::kPrime:
        step = _Prime(&ended);
        break;
      case Step::kPlay:
        if (!IsRunning()) {
          step = Step::kStop;
        } else if (m_pRing->Play(true) == 1) {
          // The ring plays: the start is over.
          m_bStarted = false;
          step = Step::kStarted;
        } else {
          step = !IsRunning() ? Step::kStop : _RestoreInnerThread() ? Step::kRetry : Step::kStop;
        }
        break;
      case Step::kStarted:
        lock.Leave();
        m_StartedEvent.Set();
        // A file that already ended is watched from now on, so that a short rest is not played out before
        // the watch begins (it would then wait for a whole turn of the ring).
        _Wait(ended ? kEndWatchMilliseconds : kRefillMilliseconds);
        lock.Enter();
        step = ended ? Step::kEndWatch : Step::kRefill;
        break;
      case Step::kWait:
        lock.Leave();
        _Wait(kRefillMilliseconds);
        lock.Enter();
        step = Step::kRefill;
        break;
      case Step::kRefill:
        step = _Refill(&ended);
        break;
      case Step::kEndWatch:
        step = _EndWatch(lock);
        break;
      case Step::kRetry:
        // One run primes the ring at most kMaxPrimings times.
        step = ++attempt <= kMaxPrimings ? Step::kPrime : Step::kStop;
        break;
      case Step::kStop:
        break;
    }
  }
  m_bStarted = false;
  lock.Leave();
  // Play and Replay stop waiting also when the run ended without starting the ring.
  m_StartedEvent.Set();
}

}  // namespace VaduZiriZOV4er::Base::Sound
