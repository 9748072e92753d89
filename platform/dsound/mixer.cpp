#include "platform/dsound/mixer.h"

#include "platform/sdl/sdl_audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform::dsound {
namespace {

constexpr std::uint64_t kOne = std::uint64_t{1} << 32;  // one frame in 32.32 fixed point
constexpr std::size_t kKeptLimit = 2u * kOutputRate * 60;  // a minute of kept test output at most

// One frame as two 16-bit-range samples (a mono frame gives the same sample twice).
template <int Bits, int Channels>
inline void ReadFrame(const BYTE* p, std::int32_t& left, std::int32_t& right) {
  if constexpr (Bits == 16) {
    std::int16_t s[Channels];
    std::memcpy(s, p, sizeof(s));
    left = s[0];
    right = s[Channels - 1];
  } else {
    left = (static_cast<std::int32_t>(p[0]) - 128) * 256;
    right = (static_cast<std::int32_t>(p[Channels - 1]) - 128) * 256;
  }
}

// The gains of one run of frames: the first frame is heard at from + (to - from) / n and frame n at to, so a
// change of volume or pan is a straight line across the run instead of one step.
struct GainRamp {
  std::int32_t fromLeft, fromRight, toLeft, toRight;
  bool Flat() const { return fromLeft == toLeft && fromRight == toRight; }
};

// Samples to mix: a buffer's, or the copy a stop's fade plays from.
struct Source {
  const BYTE* data;
  std::uint32_t frames;
  std::uint32_t frequency;
  std::uint32_t bits;
  std::uint32_t channels;
};

// Adds n frames of v's samples from pos on (32.32 fixed point) into acc at the given gains and returns the
// position after them; a one-shot run stops at the end of the buffer (and returns it), a looping one wraps.
template <int Bits, int Channels, bool Ramped>
std::uint64_t MixRun(const Source& v, std::uint64_t pos, bool looping, std::int32_t* acc, std::uint32_t n,
                     const GainRamp& gains) {
  constexpr std::uint32_t stride = Bits / 8 * Channels;
  const std::uint64_t end = std::uint64_t{v.frames} << 32;
  // Rounded up, so that a position that is a whole frame in exact arithmetic is one here too.
  const std::uint64_t step = ((std::uint64_t{v.frequency} << 32) + kOutputRate - 1) / kOutputRate;
  std::int32_t gl = gains.toLeft;
  std::int32_t gr = gains.toRight;
  auto gainsAt = [&](std::uint32_t k) {
    if constexpr (Ramped) {
      gl = gains.fromLeft + static_cast<std::int32_t>(std::int64_t{gains.toLeft - gains.fromLeft} * (k + 1) / n);
      gr = gains.fromRight + static_cast<std::int32_t>(std::int64_t{gains.toRight - gains.fromRight} * (k + 1) / n);
    }
  };
  if (pos >= end) pos = looping ? pos % end : end;
  std::uint32_t k = 0;
  if (step == kOne && (pos & 0xFFFFFFFFu) == 0) {
    // Whole frames at the output rate: each source frame is one output frame.
    while (k < n && pos < end) {
      const std::uint32_t i = static_cast<std::uint32_t>(pos >> 32);
      const std::uint32_t run = std::min(n - k, v.frames - i);
      const BYTE* p = v.data + std::size_t{i} * stride;
      std::int32_t* a = acc + 2 * std::size_t{k};
      for (std::uint32_t j = 0; j < run; ++j) {
        std::int32_t l, r;
        ReadFrame<Bits, Channels>(p + j * stride, l, r);
        gainsAt(k + j);
        a[2 * j] += (l * gl) >> 16;
        a[2 * j + 1] += (r * gr) >> 16;
      }
      k += run;
      pos += std::uint64_t{run} << 32;
      if (pos >= end && looping) pos = 0;
    }
  } else {
    // Linear interpolation between the frame at the cursor and the next one (the first again when looping,
    // silence after the end of a one-shot play).
    while (k < n && pos < end) {
      const std::uint32_t i = static_cast<std::uint32_t>(pos >> 32);
      const std::int32_t f = static_cast<std::int32_t>((pos >> 17) & 0x7FFF);  // 15-bit fraction
      std::int32_t l0, r0, l1 = 0, r1 = 0;
      ReadFrame<Bits, Channels>(v.data + std::size_t{i} * stride, l0, r0);
      const std::uint32_t next = i + 1 < v.frames ? i + 1 : (looping ? 0 : v.frames);
      if (next < v.frames) ReadFrame<Bits, Channels>(v.data + std::size_t{next} * stride, l1, r1);
      const std::int32_t l = l0 + (((l1 - l0) * f) >> 15);
      const std::int32_t r = r0 + (((r1 - r0) * f) >> 15);
      gainsAt(k);
      acc[2 * k] += (l * gl) >> 16;
      acc[2 * k + 1] += (r * gr) >> 16;
      ++k;
      pos += step;
      if (pos >= end && looping) pos %= end;
    }
  }
  return pos >= end ? end : pos;
}

template <int Bits, int Channels>
std::uint64_t MixFormat(const Source& v, std::uint64_t pos, bool looping, std::int32_t* acc, std::uint32_t n,
                        const GainRamp& gains) {
  return gains.Flat() ? MixRun<Bits, Channels, false>(v, pos, looping, acc, n, gains)
                      : MixRun<Bits, Channels, true>(v, pos, looping, acc, n, gains);
}

// One run of any of the four sample formats; false for a format the mixer does not play.
bool MixAny(const Source& v, std::uint64_t& pos, bool looping, std::int32_t* acc, std::uint32_t n,
            const GainRamp& gains) {
  switch (v.bits * 10 + v.channels) {
    case 81: pos = MixFormat<8, 1>(v, pos, looping, acc, n, gains); return true;
    case 82: pos = MixFormat<8, 2>(v, pos, looping, acc, n, gains); return true;
    case 161: pos = MixFormat<16, 1>(v, pos, looping, acc, n, gains); return true;
    case 162: pos = MixFormat<16, 2>(v, pos, looping, acc, n, gains); return true;
    default: return false;  // formats are checked when a buffer is made
  }
}

void SdlFill(void* user, std::int16_t* out, std::uint32_t frames) { static_cast<Mixer*>(user)->Mix(out, frames); }

}  // namespace

std::int32_t GainOf(LONG hundredthsOfDecibel) {
  if (hundredthsOfDecibel <= DSBVOLUME_MIN) return 0;
  if (hundredthsOfDecibel >= 0) return kUnityGain;
  return static_cast<std::int32_t>(std::lround(kUnityGain * std::pow(10.0, hundredthsOfDecibel / 2000.0)));
}

void Voice::UpdateGains() {
  gainLeft = GainOf(volume - std::max<LONG>(pan, 0));
  gainRight = GainOf(volume + std::min<LONG>(pan, 0));
}

DWORD Voice::PlayCursor() const { return static_cast<DWORD>(position >> 32) * blockAlign; }

DWORD Voice::WriteCursor(std::uint32_t periodFrames) const {
  const DWORD play = PlayCursor();
  if (!playing || frames == 0) return play;
  const std::uint64_t lead = (std::uint64_t{periodFrames} * frequency + kOutputRate - 1) / kOutputRate;
  return static_cast<DWORD>(((position >> 32) + lead) % frames) * blockAlign;
}

Voice::Voice(const BYTE* samples, DWORD bytes, const WAVEFORMATEX& format)
    : data(samples),
      frames(format.nBlockAlign == 0 ? 0 : bytes / format.nBlockAlign),
      blockAlign(format.nBlockAlign),
      channels(format.nChannels),
      bits(format.wBitsPerSample),
      frequency(format.nSamplesPerSec) {
  // Room for the source frames of a fade at the highest frequency, and the one after the last for interpolation.
  tail.data.resize(std::size_t{kTailSourceFrames} * blockAlign);
}

void Voice::Stop() {
  tail.remaining = 0;
  if (playing && !lost && frames > 0 && std::max(heardLeft, heardRight) > kTailFloor) {
    // The fade plays from a copy of the frames ahead of the cursor, so that it neither depends on what the
    // buffer's owner writes next nor ends with the buffer.
    const std::uint64_t step = (std::uint64_t{frequency} << 32) / kOutputRate + 1;
    const std::uint64_t need = (((position & 0xFFFFFFFFu) + step * kTailFrames) >> 32) + 2;
    auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(need, kTailSourceFrames));
    std::uint32_t at = static_cast<std::uint32_t>(position >> 32);
    if (!looping) n = std::min(n, frames - std::min(at, frames));
    for (std::uint32_t i = 0; i < n; ++i, ++at) {
      if (at >= frames) at = 0;
      std::memcpy(tail.data.data() + std::size_t{i} * blockAlign, data + std::size_t{at} * blockAlign, blockAlign);
    }
    tail.frames = n;
    tail.frequency = frequency;
    tail.bits = bits;
    tail.channels = channels;
    tail.position = position & 0xFFFFFFFFu;
    tail.left = heardLeft;
    tail.right = heardRight;
    tail.remaining = n > 0 ? kTailFrames : 0;
  }
  playing = false;
}

void Voice::Start(bool loop) {
  if (!playing) {
    heardLeft = gainLeft;
    heardRight = gainRight;
  }
  playing = true;
  looping = loop;
}

// Mixes the next frames of a stop's fade: from the gains last heard down to silence over kTailFrames frames.
static void MixTail(Tail& tail, std::int32_t* acc, std::uint32_t frames) {
  if (tail.remaining == 0) return;
  const std::uint32_t n = std::min(frames, tail.remaining);
  const std::uint32_t left = tail.remaining - n;
  auto at = [](std::int32_t gain, std::uint32_t remaining) {
    return static_cast<std::int32_t>(std::int64_t{gain} * remaining / kTailFrames);
  };
  const GainRamp fade{at(tail.left, tail.remaining), at(tail.right, tail.remaining), at(tail.left, left),
                      at(tail.right, left)};
  const Source source{tail.data.data(), tail.frames, tail.frequency, tail.bits, tail.channels};
  if (!MixAny(source, tail.position, false, acc, n, fade) || tail.position >= std::uint64_t{tail.frames} << 32) {
    tail.remaining = 0;
  } else {
    tail.remaining = left;
  }
}

void MixVoice(Voice& voice, std::int32_t* acc, std::uint32_t frames) {
  MixTail(voice.tail, acc, frames);
  if (!voice.playing || voice.lost) return;
  const Source source{voice.data, voice.frames, voice.frequency, voice.bits, voice.channels};
  const GainRamp gains{voice.heardLeft, voice.heardRight, voice.gainLeft, voice.gainRight};
  if (voice.frames == 0 || !MixAny(source, voice.position, voice.looping, acc, frames, gains)) {
    voice.playing = false;
    return;
  }
  voice.heardLeft = voice.gainLeft;
  voice.heardRight = voice.gainRight;
  // A one-shot play ends with its cursor at the end.
  if (voice.position >= std::uint64_t{voice.frames} << 32) voice.playing = false;
}

Mixer& Mixer::Get() {
  static Mixer* mixer = new Mixer();  // lives to process exit: devices may go in late destructors
  return *mixer;
}

bool Mixer::Attach() {
  std::lock_guard<std::mutex> guard(outputLock_);
  if (devices_ == 0) {
    switch (output_) {
      case Output::Sdl: {
        std::uint32_t period = 0;
        if (!sdl::OpenAudio(&SdlFill, this, &period)) return false;
        period_ = period;
        break;
      }
      case Output::Manual:
        period_ = kTestPeriodFrames;
        break;
      case Output::RealTime:
        period_ = kTestPeriodFrames;
        realTimeStop_ = false;
        realTime_ = std::thread([this] { RunRealTime(); });
        break;
      case Output::None:
        return false;
    }
    open_ = output_;
  }
  ++devices_;
  return true;
}

void Mixer::Detach() {
  std::lock_guard<std::mutex> guard(outputLock_);
  if (devices_ == 0 || --devices_ > 0) return;
  if (open_ == Output::Sdl) sdl::CloseAudio();
  if (open_ == Output::RealTime) {
    {
      std::lock_guard<std::mutex> wake(realTimeLock_);
      realTimeStop_ = true;
    }
    realTimeWake_.notify_all();
    realTime_.join();
  }
  open_ = Output::None;
  // The fades of released buffers end with the output that played them.
  std::lock_guard<std::mutex> voices(voicesLock_);
  tails_.clear();
}

void Mixer::Add(Voice* voice) {
  std::lock_guard<std::mutex> guard(voicesLock_);
  voices_.push_back(voice);
}

void Mixer::Remove(Voice* voice) {
  std::lock_guard<std::mutex> guard(voicesLock_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
  // A fade still to be heard outlives its buffer (it plays from its own copy).
  std::lock_guard<std::mutex> voiceGuard(voice->lock);
  if (voice->tail.remaining > 0) {
    for (Tail& kept : tails_) {
      if (kept.remaining == 0) {
        std::swap(kept, voice->tail);
        return;
      }
    }
    if (tails_.size() < kKeptTails) tails_.push_back(std::move(voice->tail));
  }
}

void Mixer::Mix(std::int16_t* out, std::uint32_t frames) {
  while (frames > 0) {
    const std::uint32_t n = std::min(frames, kChunkFrames);
    {
      std::lock_guard<std::mutex> guard(voicesLock_);
      std::int32_t* acc = acc_.data();
      std::fill_n(acc, 2 * std::size_t{n}, 0);
      const bool last = n == frames;
      for (Voice* v : voices_) {
        std::lock_guard<std::mutex> voiceGuard(v->lock);
        const bool sounding = v->playing && !v->lost;
        if (sounding || v->tail.remaining > 0) MixVoice(*v, acc, n);
        // Once a pass, at its end: the owner may have room to write again, or a clock to read.
        if (sounding && last && v->mixed != nullptr) v->mixed(v->mixedContext);
      }
      for (Tail& tail : tails_) MixTail(tail, acc, n);
      for (std::size_t i = 0; i < 2 * std::size_t{n}; ++i) {
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(acc[i], -32768, 32767));
      }
    }
    out += 2 * std::size_t{n};
    frames -= n;
  }
}

void Mixer::SetOutput(Output output) {
  std::lock_guard<std::mutex> guard(outputLock_);
  output_ = output;
}

bool Mixer::Advance(std::uint32_t frames) {
  std::lock_guard<std::mutex> guard(outputLock_);
  if (open_ != Output::Manual) return false;
  std::vector<std::int16_t> out(2 * std::size_t{frames});
  Mix(out.data(), frames);
  Keep(out.data(), out.size());
  return true;
}

std::vector<std::int16_t> Mixer::TakeKept() {
  std::lock_guard<std::mutex> guard(keptLock_);
  return std::exchange(kept_, {});
}

void Mixer::Keep(const std::int16_t* samples, std::size_t count) {
  std::lock_guard<std::mutex> guard(keptLock_);
  count = std::min(count, kKeptLimit - std::min(kKeptLimit, kept_.size()));
  kept_.insert(kept_.end(), samples, samples + count);
}

void Mixer::RunRealTime() {
  const auto period = std::chrono::microseconds(std::uint64_t{kTestPeriodFrames} * 1000000 / kOutputRate);
  std::vector<std::int16_t> out(2 * std::size_t{kTestPeriodFrames});
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> wait(realTimeLock_);
      if (realTimeWake_.wait_until(wait, next, [this] { return realTimeStop_; })) return;
    }
    Mix(out.data(), kTestPeriodFrames);
    Keep(out.data(), out.size());
    // Late periods are caught up, as a sound card's clock would; after a stall of more than a few periods
    // (a stopped process, a debugger) the clock starts afresh instead of mixing them all at once.
    next += period;
    const auto now = std::chrono::steady_clock::now();
    if (now - next > 8 * period) next = now;
  }
}

}  // namespace platform::dsound
