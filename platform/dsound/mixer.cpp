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

template <int Bits, int Channels>
void MixFormat(Voice& v, std::int32_t* acc, std::uint32_t n) {
  constexpr std::uint32_t stride = Bits / 8 * Channels;
  const std::uint64_t end = std::uint64_t{v.frames} << 32;
  // Rounded up, so that a position that is a whole frame in exact arithmetic is one here too.
  const std::uint64_t step = ((std::uint64_t{v.frequency} << 32) + kOutputRate - 1) / kOutputRate;
  const std::int32_t gl = v.gainLeft;
  const std::int32_t gr = v.gainRight;
  std::uint64_t pos = v.position;
  if (pos >= end) pos = v.looping ? pos % end : end;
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
        a[2 * j] += (l * gl) >> 16;
        a[2 * j + 1] += (r * gr) >> 16;
      }
      k += run;
      pos += std::uint64_t{run} << 32;
      if (pos >= end && v.looping) pos = 0;
    }
  } else {
    // Linear interpolation between the frame at the cursor and the next one (the first again when looping,
    // silence after the end of a one-shot play).
    while (k < n && pos < end) {
      const std::uint32_t i = static_cast<std::uint32_t>(pos >> 32);
      const std::int32_t f = static_cast<std::int32_t>((pos >> 17) & 0x7FFF);  // 15-bit fraction
      std::int32_t l0, r0, l1 = 0, r1 = 0;
      ReadFrame<Bits, Channels>(v.data + std::size_t{i} * stride, l0, r0);
      const std::uint32_t next = i + 1 < v.frames ? i + 1 : (v.looping ? 0 : v.frames);
      if (next < v.frames) ReadFrame<Bits, Channels>(v.data + std::size_t{next} * stride, l1, r1);
      const std::int32_t l = l0 + (((l1 - l0) * f) >> 15);
      const std::int32_t r = r0 + (((r1 - r0) * f) >> 15);
      acc[2 * k] += (l * gl) >> 16;
      acc[2 * k + 1] += (r * gr) >> 16;
      ++k;
      pos += step;
      if (pos >= end && v.looping) pos %= end;
    }
  }
  if (pos >= end) {
    // A one-shot play ends with its cursor at the end.
    v.playing = false;
    pos = end;
  }
  v.position = pos;
}

void SdlFill(void* user, std::int16_t* out, std::uint32_t frames) { static_cast<Mixer*>(user)->Mix(out, frames); }

}  // namespace

std::int32_t GainOf(LONG hundredthsOfDecibel) {
  if (hundredthsOfDecibel <= DSBVOLUME_MIN) return 0;
  if (hundredthsOfDecibel >= 0) return kUnityGain;
  return static_cast<std::int32_t>(std::lround(kUnityGain * std::pow(10.0, hundredthsOfDecibel / 2000.0)));
}

Voice::Voice(const BYTE* samples, DWORD bytes, const WAVEFORMATEX& format)
    : data(samples),
      frames(format.nBlockAlign == 0 ? 0 : bytes / format.nBlockAlign),
      blockAlign(format.nBlockAlign),
      channels(format.nChannels),
      bits(format.wBitsPerSample),
      frequency(format.nSamplesPerSec) {}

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

void MixVoice(Voice& voice, std::int32_t* acc, std::uint32_t frames) {
  if (voice.frames == 0) {
    voice.playing = false;
    return;
  }
  const int format = static_cast<int>(voice.bits * 10 + voice.channels);
  switch (format) {
    case 81: MixFormat<8, 1>(voice, acc, frames); break;
    case 82: MixFormat<8, 2>(voice, acc, frames); break;
    case 161: MixFormat<16, 1>(voice, acc, frames); break;
    case 162: MixFormat<16, 2>(voice, acc, frames); break;
    default: voice.playing = false; break;  // formats are checked when a buffer is made
  }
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
}

void Mixer::Add(Voice* voice) {
  std::lock_guard<std::mutex> guard(voicesLock_);
  voices_.push_back(voice);
}

void Mixer::Remove(Voice* voice) {
  std::lock_guard<std::mutex> guard(voicesLock_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::Mix(std::int16_t* out, std::uint32_t frames) {
  while (frames > 0) {
    const std::uint32_t n = std::min(frames, kChunkFrames);
    {
      std::lock_guard<std::mutex> guard(voicesLock_);
      std::int32_t* acc = acc_.data();
      std::fill_n(acc, 2 * std::size_t{n}, 0);
      for (Voice* v : voices_) {
        std::lock_guard<std::mutex> voiceGuard(v->lock);
        if (v->playing && !v->lost) MixVoice(*v, acc, n);
      }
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
