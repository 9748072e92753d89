// The DirectSound mixer on the manual test output: 32 playing 44.1 kHz stereo 16-bit buffers with different
// volumes and pans, 10 s of output per iteration. The counter realtime_ratio is real time divided by
// processing time (the goal is at least 50: under 2 % of one core). Beside it, as a reference, a plain
// floating-point mix of the same 32 streams with the same gains into 16-bit output.
#include "platform/dsound/dsound.h"
#include "platform/testing.h"
#include "platform/win32/kernel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kBuffers = 32;
constexpr std::uint32_t kSeconds = 10;
constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBufferFrames = kRate;  // one second each, looping

// Interleaved stereo samples from -4096 to 4095. The seed fixes the contents, so both benchmarks
// mix identical streams when they pass the same index.
std::vector<std::int16_t> Noise(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::int16_t> s(2 * kBufferFrames);
  for (std::int16_t& v : s) v = static_cast<std::int16_t>(static_cast<int>(random() % 8192) - 4096);
  return s;
}

// In hundredths of a decibel, as DirectSound counts: buffer 0 plays at full volume, buffer 31 at
// -1550, which is -15.5 dB.
LONG VolumeOf(int i) { return -50 * i; }
// Even buffers lean right and odd ones left, further with the index: buffer 30 gets 4500, buffer
// 31 gets -4650, inside DirectSound's limits of ±10000.
LONG PanOf(int i) { return (i % 2 == 0 ? 1 : -1) * 150 * i; }

void BM_Mixer32Buffers(benchmark::State& state) {
  CoInitialize(nullptr);
  platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
  void* out = nullptr;
  if (CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound, &out) != S_OK) {
    state.SkipWithError("no DirectSound device");
    return;
  }
  auto* ds = static_cast<IDirectSound*>(out);
  ds->Initialize(nullptr);
  // One frame is 2 channels of 2 bytes, hence the block size of 4 and the byte rate of kRate * 4.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0};
  std::vector<IDirectSoundBuffer*> buffers;
  for (int i = 0; i < kBuffers; ++i) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    // SetVolume and SetPan below work only on a buffer created with the matching control flags.
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = kBufferFrames * 4;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* b = nullptr;
    ds->CreateSoundBuffer(&desc, &b, nullptr);
    void* p = nullptr;
    DWORD n = 0;
    // The lock starts at 0 and spans the whole buffer, so it can't wrap and needs no second
    // region.
    b->Lock(0, desc.dwBufferBytes, &p, &n, nullptr, nullptr, 0);
    const std::vector<std::int16_t> noise = Noise(static_cast<unsigned>(i));
    std::memcpy(p, noise.data(), n);
    b->Unlock(p, n, nullptr, 0);
    b->SetVolume(VolumeOf(i));
    b->SetPan(PanOf(i));
    // The position is in bytes, and the factor 4 keeps it on a frame boundary. The largest, 31 * 4
    // * 997 = 123628, still lies inside the 176400-byte buffer.
    b->SetCurrentPosition(static_cast<DWORD>(i) * 4 * 997);  // each at its own place
    // Without looping, each one-second buffer would run out early in the 10 s iteration and leave
    // little to mix.
    b->Play(0, 0, DSBPLAY_LOOPING);
    buffers.push_back(b);
  }
  for (auto _ : state) {
    platform::testing::AdvanceAudio(kSeconds * kRate);
    benchmark::DoNotOptimize(platform::testing::TakeAudioOutput());
  }
  // kIsRate divides the seconds of audio made by the measured time: 200 ms per iteration gives 10
  // / 0.2 = 50.
  state.counters["realtime_ratio"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  // Buffers go before their device, and both before COM is closed.
  for (IDirectSoundBuffer* b : buffers) b->Release();
  ds->Release();
  platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
  CoUninitialize();
}

void BM_ReferenceFloatMix32(benchmark::State& state) {
  std::vector<std::vector<std::int16_t>> streams;
  std::vector<float> left, right;
  for (int i = 0; i < kBuffers; ++i) {
    streams.push_back(Noise(static_cast<unsigned>(i)));
    const double v = VolumeOf(i), pan = PanOf(i);
    // A positive pan lowers only the left side, a negative one only the right. Buffer 2 has volume
    // -100 and pan 300: left is 10^(-400/2000), about 0.63, and right 10^(-100/2000), about 0.89.
    left.push_back(static_cast<float>(std::pow(10.0, (v - std::max(pan, 0.0)) / 2000.0)));
    right.push_back(static_cast<float>(std::pow(10.0, (v + std::min(pan, 0.0)) / 2000.0)));
  }
  std::vector<float> acc(2 * 1024);
  std::vector<std::int16_t> out(2 * std::size_t{kSeconds} * kRate);
  for (auto _ : state) {
    for (std::uint32_t start = 0; start < kSeconds * kRate; start += 1024) {
      // 441000 frames make 430 full blocks and a last one of 680.
      const std::uint32_t n = std::min<std::uint32_t>(1024, kSeconds * kRate - start);
      std::fill(acc.begin(), acc.end(), 0.0f);
      for (int i = 0; i < kBuffers; ++i) {
        const std::int16_t* s = streams[static_cast<std::size_t>(i)].data();
        for (std::uint32_t k = 0; k < n; ++k) {
          // Starts each stream at the same frame offset as its DirectSound buffer and wraps after
          // one second, like the looping playback.
          const std::uint32_t f = (start + k + static_cast<std::uint32_t>(i) * 997) % kBufferFrames;
          acc[2 * k] += s[2 * f] * left[static_cast<std::size_t>(i)];
          acc[2 * k + 1] += s[2 * f + 1] * right[static_cast<std::size_t>(i)];
        }
      }
      for (std::uint32_t k = 0; k < 2 * n; ++k) {
        // The left gains add up to about 10, so peaks near 4096 could sum to about 41000; the
        // clamp keeps the cast in range.
        out[2 * std::size_t{start} + k] = static_cast<std::int16_t>(std::clamp(acc[k], -32768.0f, 32767.0f));
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime_ratio"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Mixer32Buffers)->Name("DirectSoundMixer/32buffers/10s")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceFloatMix32)->Name("ReferenceFloatMix/32buffers/10s")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
