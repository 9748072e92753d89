// The streamed player: a sound of kStreamSeconds or more played through a 3-second DirectSound ring that a
// thread of its own (priority 15) keeps filled from the file about 2 seconds ahead of the write cursor,
// refilling once a second. A looping sound loops by letting the reader wrap; a one-shot sound is followed
// by silence and stopped by the thread once its last byte has played.
//
// Let A be the format's average bytes per second: the ring is 3·A bytes, the fill target 2·A.
// - Priming (at every start of the thread, and again after a lost ring or a late refill): the ring is zeroed
//   and 2·A bytes are written at its write cursor; at most five primings after a loss in one run.
// - Refill: the bytes from `next` up to the write cursor + 2·A. When the write cursor has passed `next` (the
//   thread was starved for more than about a second), the ring is primed again from the current write
//   cursor and the reader's position, so that old ring audio is not played as new.
// - End watch (a one-shot file has ended): every 10 ms, silence is written ahead of the write cursor and the
//   sound stops once the play cursor has passed the end of the data.
// - SetCurrentPos on a playing stream starts it again from the new position (the ring's audio from the old one
//   is not played out); on a paused one it moves the position Replay goes on from, which GetCurrentPos reads.
//
// Lock: every member is guarded by m_Lock; the thread takes it around each step and releases it before each
// timed wait. It is never held while the thread is joined or while Play and Replay wait for the thread to
// start (see the lock order in wave_sound_ds.h).
#pragma once

#include "base/thread/critical_section.h"
#include "base/thread/event.h"
#include "base/thread/thread.h"
#include "sound/audiofile/audio_file.h"
#include "sound/wavesound/sound.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VaduZiriZOV4er::Base::Sound {

class CDirectSound;
class CDirectSoundBuffer;
class IDSoundBuffer;

class CWaveSoundDSStream : public IWaveSoundDSBase, public Thread::CThread {
 public:
  static constexpr int kThreadPriority = 15;
  static constexpr int kMaxPrimings = 5;
  static constexpr std::uint32_t kRefillMilliseconds = 1000;
  static constexpr std::uint32_t kEndWatchMilliseconds = 10;
  static constexpr std::uint32_t kStartWaitMilliseconds = 500;

  explicit CWaveSoundDSStream(CDirectSound* device);
  ~CWaveSoundDSStream() override;
  CWaveSoundDSStream(const CWaveSoundDSStream&) = delete;
  CWaveSoundDSStream& operator=(const CWaveSoundDSStream&) = delete;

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
  bool Create(const std::string& name, IAudioFile* file) override;

  // The streaming thread.
  void Run() override;

  // Test seam: replaces the thread's timed waits for a stop request (kRefillMilliseconds between refills,
  // kEndWatchMilliseconds in the end watch). Called on the streaming thread without the stream's lock; it
  // must return soon once a stop is requested (IsRunning turns false). nullptr restores the real wait.
  using WaitHook = void (*)(CWaveSoundDSStream* stream, std::uint32_t ms);
  static void SetWaitHook(WaitHook hook);

 private:
  // The streaming thread's next step.
  enum class Step { kStop, kPrime, kPlay, kStarted, kWait, kRefill, kEndWatch, kRetry };

  bool _IsLoaded() const;
  // The ring when the stream is loaded, else null.
  IDSoundBuffer* _Ring() const;
  const WAVEFORMATEX* _Format();
  std::uint32_t _RingBytes();
  bool _CreateRing();
  void _ReleaseRing();
  // Playing as far as the status or the start flag tell; a lost ring is restored when mayRestore.
  bool _IsPlay(Thread::CCriticalLock& lock, bool mayRestore);
  // Stops and joins the thread with the lock released.
  void _JoinThread(Thread::CCriticalLock& lock);
  // Stop and Pause: ramp, join, then (Pause) the position, then the reset.
  bool _Halt(Thread::CCriticalLock& lock, bool pause);
  void _ResetToStart();
  // Play and Replay: starts a run of the thread from start and waits for it (lock released).
  bool _Start(Thread::CCriticalLock& lock, bool loop, double start, const char* failureLine);
  bool _Restore(Thread::CCriticalLock& lock);
  // A new ring for a lost one, with the old one's settings and the position heard (the reader seeks there);
  // the flags stay, the thread's data and start flag are cleared. False when no ring could be made.
  bool _Rebuild();
  double _GetCurrentPos();

  // The thread's steps (lock held).
  Step _Prime(bool* ended);
  Step _Refill(bool* ended);
  Step _EndWatch(Thread::CCriticalLock& lock);
  bool _RestoreInnerThread();
  // 1 the one-shot file ended, 0 written, -1 the ring could not be locked (lost).
  int _WriteBuffer(std::uint32_t offset, std::uint32_t bytes, std::uint32_t* decoded);
  int _WriteBufferZero(std::uint32_t offset, std::uint32_t bytes);
  // The byte that fills silence in the ring: 0x80 for unsigned 8-bit samples, else 0.
  int _SilenceByte();
  // Waits up to ms for a stop request (lock released by the caller).
  void _Wait(std::uint32_t ms);

  CDirectSound* m_pDevice;
  std::unique_ptr<CDirectSoundBuffer> m_pRing;
  std::string m_FileName;
  CAudioFile m_File;
  bool m_bLoop = false;
  bool m_bPaused = false;
  bool m_bStarted = false;
  bool m_bRestoring = false;
  std::uint32_t m_DataEnd = 0;
  std::uint32_t m_Next = 0;  // ring offset where the next refill writes (the streaming thread's)
  double m_dPausedPos = 0.0;
  Thread::CEventManual m_StartedEvent;
  Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::Base::Sound
