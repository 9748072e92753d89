// The software mixer behind the DirectSound device (internal to platform/dsound).
//
// One mixer per process feeds one output of 44,100 Hz, signed 16-bit, stereo: SDL's audio device, or a test
// output (platform/testing.h). The output opens with the first initialised DirectSound device and closes with
// the last. Every playing secondary buffer of every device is a voice of the mixer:
// - 8-bit unsigned and 16-bit signed samples, mono or stereo, at the voice's frequency, resampled to 44.1 kHz
//   by linear interpolation (a 44.1 kHz voice at whole-frame positions is copied without interpolation, so
//   44.1 kHz stereo 16-bit at volume 0 and pan 0 passes bit-exact);
// - gain 10^(v/2000) for volume v in hundredths of a decibel; a positive pan lowers the left channel by pan/100
//   dB, a negative one the right; an attenuation of 100 dB or more is silence;
// - a change of volume or pan while a voice plays is heard as a straight line of gains across the next chunk
//   the mixer mixes, and a voice stopped while it plays fades out from the level last heard over 20 ms past its
//   stop position (its cursor stays where it stopped), so neither is heard as a click at any chunk size; the
//   fade plays from a copy of the frames it needs, taken at the stop, and goes on after the buffer is released;
// - sums saturate to 16 bits; a partial last frame of a buffer is never played.
// The play cursor is the next frame to be mixed. The mixer's lead is one output period: the write cursor of a
// playing buffer is the play cursor plus the source bytes of one period at the buffer's frequency, rounded up
// to whole frames and wrapped; bytes from the write cursor on are not read by the mix running now.
//
// Lock order (a thread holding one of these takes only locks further down the list):
//   0. Device::initLock_    one device's Initialize, which opens the output with the first device.
//   1. Mixer::outputLock_   opening and closing the output. Held while SDL opens or closes its device and while
//                           a test output's thread is joined, which waits for a running mix pass; the manual
//                           test output mixes under it.
//   2. the device registry  (dsound.cpp: faults, live devices and buffers).
//   3. Mixer::voicesLock_   the list of voices. The mix pass holds it for one chunk of at most kChunkFrames
//                           frames; callers hold it only to add or remove a voice.
//   4. Voice::lock          one buffer's settings, cursor and play state. The mix pass holds it while it mixes
//                           that voice's chunk; callers hold it only to read or change a few fields.
//   5. Mixer::keptLock_     the kept test output (a leaf); Mixer::realTimeLock_ only ends the real-time test
//                           output's wait (a leaf, never held while mixing).
//   6. a mix listener's own lock (SetBufferMixListener): taken by the listener the pass calls holding 3 and 4;
//                           a leaf that guards nothing else (the movie graph's wake-up of its decoding thread).
// The mix pass (SDL's audio thread or the test output) takes only 3 to 6, and never waits for anything a
// caller holds for long: no caller holds 3 or 4 across a sleep, an allocation of sample memory, a wait or a
// call out of this layer. The sample bytes themselves are not locked: a buffer's owner writes them between Lock
// and Unlock, at or after the write cursor, while the mixer reads before it; Unlock takes the voice's lock, so
// the next mix pass sees what was written.
#pragma once

#include "platform/dsound/dsound.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::dsound {

constexpr std::uint32_t kOutputRate = 44100;
constexpr std::uint32_t kChunkFrames = 1024;
constexpr std::uint32_t kTestPeriodFrames = 1024;
constexpr std::int32_t kUnityGain = 65536;
constexpr std::uint32_t kTailFrames = kOutputRate / 50;  // the fade of a stopped voice: 20 ms
constexpr std::int32_t kTailFloor = kUnityGain / 1024;   // at -60 dB and below a stop needs no fade
// The source frames a fade may need: kTailFrames at the highest frequency, and two more for interpolation.
constexpr std::uint32_t kTailSourceFrames = kTailFrames * (DSBFREQUENCY_MAX / kOutputRate + 1) + 2;
constexpr std::size_t kKeptTails = 64;  // fades of released buffers heard at once, at most

// The fade of a voice stopped while it played: a copy of the source frames ahead of its stop, its cursor
// in them, the gains it starts from, and the output frames of it still to be heard.
struct Tail {
  std::vector<BYTE> data;
  std::uint32_t frames = 0;
  std::uint32_t frequency = 0;
  std::uint32_t bits = 0;
  std::uint32_t channels = 0;
  std::uint64_t position = 0;
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::uint32_t remaining = 0;
};

// Linear gain (unity kUnityGain) of an attenuation in hundredths of a decibel; 0 at -10000 and below.
std::int32_t GainOf(LONG hundredthsOfDecibel);

// The mixing side of one secondary buffer: its samples (fixed for its life) and, under lock, the settings and
// cursor that the mixer reads as one set.
struct Voice {
  Voice(const BYTE* samples, DWORD bytes, const WAVEFORMATEX& format);

  // Fixed.
  const BYTE* const data;
  const std::uint32_t frames;  // whole frames in the buffer
  const std::uint32_t blockAlign;
  const std::uint32_t channels;
  const std::uint32_t bits;

  std::mutex lock;  // guards the rest
  LONG volume = 0;
  LONG pan = 0;
  DWORD frequency;
  std::int32_t gainLeft = kUnityGain;
  std::int32_t gainRight = kUnityGain;
  std::uint64_t position = 0;  // frames in 32.32 fixed point; frames << 32 is the end of a one-shot play
  bool playing = false;
  bool looping = false;
  bool lost = false;
  // The gains of the last frame mixed (the next chunk moves from them to gainLeft and gainRight).
  std::int32_t heardLeft = kUnityGain;
  std::int32_t heardRight = kUnityGain;
  Tail tail;  // its data sized when the voice is made
  // Told at the end of every mix pass that mixed some of the voice's sound (SetBufferMixListener).
  void (*mixed)(void*) = nullptr;
  void* mixedContext = nullptr;

  // After volume or pan changed (lock held).
  void UpdateGains();
  // Play and Stop (lock held): a play that starts is heard at once at its gains; a stop while playing fades.
  void Start(bool loop);
  void Stop();
  // Cursors in bytes (lock held): play, and write = play + lead while playing.
  DWORD PlayCursor() const;
  DWORD WriteCursor(std::uint32_t periodFrames) const;
};

// Adds a voice's next frames (and the rest of its fade after a stop) into acc (interleaved left, right; 32-bit
// sums) and advances its cursor; a one-shot voice that reaches its end stops there. Lock held.
void MixVoice(Voice& voice, std::int32_t* acc, std::uint32_t frames);

class Mixer {
 public:
  enum class Output { Sdl, Manual, RealTime, None };

  static Mixer& Get();

  // A device was initialised: the first one opens the output. False when it cannot be opened.
  bool Attach();
  // An initialised device went: the last one closes the output.
  void Detach();
  void Add(Voice* voice);
  void Remove(Voice* voice);

  // Mixes frames frames of every playing voice into out (interleaved left, right), one chunk at a time.
  void Mix(std::int16_t* out, std::uint32_t frames);
  std::uint32_t PeriodFrames() const { return period_.load(); }

  // Test outputs.
  void SetOutput(Output output);
  bool Advance(std::uint32_t frames);
  std::vector<std::int16_t> TakeKept();

 private:
  void Keep(const std::int16_t* samples, std::size_t count);
  void RunRealTime();

  std::mutex outputLock_;
  Output output_ = Output::Sdl;  // the kind to open next
  Output open_ = Output::None;   // the kind open now (None: closed)
  int devices_ = 0;
  std::atomic<std::uint32_t> period_{kTestPeriodFrames};
  std::thread realTime_;
  std::mutex realTimeLock_;  // with realTimeWake_: ends the real-time thread's wait (a leaf)
  std::condition_variable realTimeWake_;
  bool realTimeStop_ = false;

  std::mutex voicesLock_;
  std::vector<Voice*> voices_;
  std::vector<Tail> tails_;  // fades of released buffers (under voicesLock_)
  std::vector<std::int32_t> acc_ = std::vector<std::int32_t>(2 * kChunkFrames);

  std::mutex keptLock_;
  std::vector<std::int16_t> kept_;
};

}  // namespace platform::dsound
