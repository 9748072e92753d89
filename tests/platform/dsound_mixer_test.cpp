// The DirectSound mixer heard through the test outputs: resampling and formats, gains and pan, saturation,
// cursors and their lead, one-shot ends and moved positions, loss per buffer and per device, callers on many
// threads while the real-time output mixes, and the SDL output (dummy, disk and missing drivers).
#include "platform/dsound/dsound.h"

#include "platform/testing.h"
#include "platform/win32/kernel.h"

#include <gtest/gtest.h>

#include "dsound_test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::testing::AudioOutput;

using dsound_test::Pcm;

constexpr DWORD kControls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;

// A device on the chosen output, released (with the output) at the end of the test.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    platform::testing::SetAudioOutput(output_);
    void* out = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound, &out), S_OK);
    ds_ = static_cast<IDirectSound*>(out);
    ASSERT_EQ(ds_->Initialize(nullptr), DS_OK);
    platform::testing::TakeAudioOutput();
  }
  void TearDown() override {
    for (IDirectSoundBuffer* b : buffers_) b->Release();
    if (ds_ != nullptr) ds_->Release();
    platform::testing::SetAudioOutput(AudioOutput::Sdl);
    platform::testing::TakeAudioOutput();
    CoUninitialize();
  }

  IDirectSoundBuffer* Make(const WAVEFORMATEX& format, DWORD bytes, DWORD flags = kControls) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    WAVEFORMATEX copy = format;
    desc.lpwfxFormat = &copy;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    if (b != nullptr) buffers_.push_back(b);
    return b;
  }
  // Writes bytes through a lock of the whole buffer.
  static void Fill(IDirectSoundBuffer* b, const void* bytes, DWORD size) {
    void* first = nullptr;
    DWORD firstBytes = 0;
    ASSERT_EQ(b->Lock(0, size, &first, &firstBytes, nullptr, nullptr, 0), DS_OK);
    std::memcpy(first, bytes, firstBytes);
    ASSERT_EQ(b->Unlock(first, firstBytes, nullptr, 0), DS_OK);
  }
  template <class T>
  IDirectSoundBuffer* MakeFilled(const WAVEFORMATEX& format, const std::vector<T>& samples, DWORD flags = kControls) {
    const DWORD bytes = static_cast<DWORD>(samples.size() * sizeof(T));
    IDirectSoundBuffer* b = Make(format, bytes, flags);
    if (b != nullptr) Fill(b, samples.data(), bytes);
    return b;
  }
  static std::vector<std::int16_t> Advance(std::uint32_t frames) {
    EXPECT_TRUE(platform::testing::AdvanceAudio(frames));
    return platform::testing::TakeAudioOutput();
  }
  static std::pair<DWORD, DWORD> Cursors(IDirectSoundBuffer* b) {
    DWORD play = 0, write = 0;
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    return {play, write};
  }
  static DWORD Status(IDirectSoundBuffer* b) {
    DWORD status = 0;
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    return status;
  }

  AudioOutput output_ = AudioOutput::Manual;
  IDirectSound* ds_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
};

TEST_F(MixerTest, HalfRateMonoRampLockedAcrossTheEndComesOutInterpolatedInBothChannels) {
  constexpr DWORD kFrames = 1000;
  IDirectSoundBuffer* b = Make(Pcm(1, 16, 22050), kFrames * 2);
  ASSERT_NE(b, nullptr);
  auto ramp = [](DWORD frame) { return static_cast<std::int16_t>(static_cast<int>(frame) * 60 - 30000); };
  // Locked from frame 600 across the end: 400 frames before the end, 600 after the start.
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0, secondBytes = 0;
  ASSERT_EQ(b->Lock(1200, kFrames * 2, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
  ASSERT_EQ(firstBytes, 800u);
  ASSERT_EQ(secondBytes, 1200u);
  for (DWORD i = 0; i < 400; ++i) static_cast<std::int16_t*>(first)[i] = ramp(600 + i);
  for (DWORD i = 0; i < 600; ++i) static_cast<std::int16_t*>(second)[i] = ramp(i);
  ASSERT_EQ(b->Unlock(first, firstBytes, second, secondBytes), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

  const std::vector<std::int16_t> out = Advance(2 * kFrames * 2 + 10);  // twice round the loop
  for (std::size_t k = 0; k < out.size() / 2; ++k) {
    const DWORD i = static_cast<DWORD>(k / 2) % kFrames;
    const double expected = k % 2 == 0 ? ramp(i) : (ramp(i) + ramp((i + 1) % kFrames)) / 2.0;
    ASSERT_NEAR(out[2 * k], expected, 1.0) << "frame " << k;
    ASSERT_EQ(out[2 * k + 1], out[2 * k]) << "frame " << k;
  }
}

TEST_F(MixerTest, FullRateStereoPassesBitExact) {
  std::mt19937 random(7);
  std::vector<std::int16_t> samples(2 * 3001);
  for (std::int16_t& s : samples) s = static_cast<std::int16_t>(random());
  samples.back() = 12345;  // a partial last frame (two bytes) is never played
  IDirectSoundBuffer* b = MakeFilled(Pcm(2, 16, 44100), std::vector<std::int16_t>(samples.begin(), samples.end() - 1));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const std::vector<std::int16_t> out = Advance(7000);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], samples[i % 6000]) << "sample " << i;
}

// Upward zero crossings per second of output, and the loudest sample.
struct Heard {
  int crossings = 0;
  int peak = 0;
};
Heard Listen(const std::vector<std::int16_t>& out, int channel) {
  Heard h;
  for (std::size_t k = 2; k < out.size(); k += 2) {
    if (out[k - 2 + channel] < 0 && out[k + channel] >= 0) ++h.crossings;
    h.peak = std::max(h.peak, std::abs(static_cast<int>(out[k + channel])));
  }
  return h;
}

TEST_F(MixerTest, TonesOfEveryFormatComeOutAtTheirPitch) {
  struct Case {
    const char* name;
    WORD channels;
    WORD bits;
    DWORD rate;
    DWORD playFrequency;  // 0: the format's
    double tone;          // cycles per second of the samples at the format's rate
    int heardTone;
  };
  const Case cases[] = {
      {"8-bit mono 22.05 kHz", 1, 8, 22050, 0, 441, 441},
      {"8-bit stereo 11.025 kHz", 2, 8, 11025, 0, 315, 315},
      {"16-bit stereo 48 kHz", 2, 16, 48000, 0, 1000, 1000},
      {"16-bit mono 48 kHz", 1, 16, 48000, 0, 600, 600},
      {"16-bit mono 22.05 kHz played at 44.1 kHz", 1, 16, 22050, 44100, 300, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One second of the tone, looping seamlessly (a whole number of cycles).
    std::vector<BYTE> bytes;
    for (DWORD i = 0; i < c.rate; ++i) {
      const double s = std::sin(2 * M_PI * c.tone * i / c.rate);
      for (WORD ch = 0; ch < c.channels; ++ch) {
        if (c.bits == 8) {
          bytes.push_back(static_cast<BYTE>(std::lround(128 + 100 * s)));
        } else {
          const auto v = static_cast<std::int16_t>(std::lround(25600 * s));
          bytes.push_back(static_cast<BYTE>(v & 0xFF));
          bytes.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
        }
      }
    }
    IDirectSoundBuffer* b = MakeFilled(Pcm(c.channels, c.bits, c.rate), bytes);
    ASSERT_NE(b, nullptr);
    if (c.playFrequency != 0) {
      ASSERT_EQ(b->SetFrequency(c.playFrequency), DS_OK);
    }
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const std::vector<std::int16_t> out = Advance(44100);
    for (int channel = 0; channel < 2; ++channel) {
      const Heard h = Listen(out, channel);
      EXPECT_NEAR(h.crossings, c.heardTone, 1) << "channel " << channel;
      EXPECT_NEAR(h.peak, 25600, 400) << "channel " << channel;
    }
    ASSERT_EQ(b->Stop(), DS_OK);
    Advance(1024);  // past the stop's 20 ms fade
  }
}

TEST_F(MixerTest, VolumeAndPanSetTheGainOfEachChannel) {
  struct Case {
    LONG volume;
    LONG pan;
    double left;
    double right;
  };
  const Case cases[] = {
      {0, 0, 1.0, 1.0},          {-600, 0, 0.50, 0.50},     {-2000, 0, 0.10, 0.10},
      {-10000, 0, 0.0, 0.0},     {0, 10000, 0.0, 1.0},      {0, -10000, 1.0, 0.0},
      {0, 600, 0.50, 1.0},       {-600, -600, 0.50, 0.25},  {-5000, 5000, 0.0, 0.00316},
  };
  IDirectSoundBuffer* b = MakeFilled(Pcm(2, 16, 44100), std::vector<std::int16_t>(2000, 32000));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " pan " << c.pan);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    const std::vector<std::int16_t> out = Advance(100);
    // 10^(-600/2000) is 0.501: the tolerance is 1 % of each gain (and one step of the output).
    EXPECT_NEAR(out[198], 32000 * c.left, 32000 * c.left * 0.01 + 1);
    EXPECT_NEAR(out[199], 32000 * c.right, 32000 * c.right * 0.01 + 1);
    if (c.left == 0.0) {
      EXPECT_EQ(out[198], 0);
    }
    if (c.right == 0.0) {
      EXPECT_EQ(out[199], 0);
    }
  }
}

TEST_F(MixerTest, FullScaleSumsClipInsteadOfWrapping) {
  std::vector<std::int16_t> loud;
  for (int i = 0; i < 100; ++i) loud.insert(loud.end(), {32767, -32768, -32768, 32767});
  for (int n = 0; n < 2; ++n) {
    IDirectSoundBuffer* b = MakeFilled(Pcm(2, 16, 44100), loud);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  }
  const std::vector<std::int16_t> out = Advance(200);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], loud[i % loud.size()]) << "sample " << i;
}

TEST_F(MixerTest, CursorsAdvanceWithTheClockAndTheWriteCursorLeadsByOnePeriod) {
  ASSERT_EQ(platform::testing::AudioPeriodFrames(), 1024u);
  struct Case {
    const char* name;
    WAVEFORMATEX format;
    DWORD bytes;
    DWORD lead;  // bytes: one period of source frames at the buffer's rate, rounded up
  };
  const Case cases[] = {
      {"44.1 kHz stereo 16-bit", Pcm(2, 16, 44100), 40000, 4096},
      {"22.05 kHz mono 16-bit", Pcm(1, 16, 22050), 3000, 1024},
      {"48 kHz mono 8-bit", Pcm(1, 8, 48000), 5000, 1115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirectSoundBuffer* b = Make(c.format, c.bytes);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Cursors(b), std::make_pair(DWORD{0}, DWORD{0}));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::uint64_t mixed = 0;
    for (std::uint32_t step : {0u, 441u, 1024u, 10000u, 7777u, 30000u}) {
      Advance(step);
      mixed += step;
      const DWORD frames = c.bytes / c.format.nBlockAlign;
      const DWORD play = static_cast<DWORD>(mixed * c.format.nSamplesPerSec / 44100 % frames) * c.format.nBlockAlign;
      EXPECT_EQ(Cursors(b), std::make_pair(play, (play + c.lead) % c.bytes)) << "after " << mixed << " frames";
    }
    // Stopped, the write cursor is the play cursor, and the position stays.
    const DWORD stoppedAt = Cursors(b).first;
    ASSERT_EQ(b->Stop(), DS_OK);
    Advance(500);
    EXPECT_EQ(Cursors(b), std::make_pair(stoppedAt, stoppedAt));
    // Lock from the write cursor starts one lead ahead once playing again.
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    void* first = nullptr;
    DWORD firstBytes = 0;
    BYTE* base = nullptr;
    DWORD baseBytes = 0;
    ASSERT_EQ(b->Lock(0, c.bytes, reinterpret_cast<void**>(&base), &baseBytes, nullptr, nullptr, 0), DS_OK);
    ASSERT_EQ(b->Unlock(base, baseBytes, nullptr, 0), DS_OK);
    ASSERT_EQ(b->Lock(0, 4, &first, &firstBytes, nullptr, nullptr, DSBLOCK_FROMWRITECURSOR), DS_OK);
    EXPECT_EQ(static_cast<DWORD>(static_cast<BYTE*>(first) - base), (stoppedAt + c.lead) % c.bytes);
    ASSERT_EQ(b->Unlock(first, firstBytes, nullptr, 0), DS_OK);
    ASSERT_EQ(b->Stop(), DS_OK);
  }
}

TEST_F(MixerTest, AOneShotPlayStopsAtItsEndAndAMovedPositionIsHeardFromThere) {
  std::vector<std::int16_t> counting;
  for (int i = 0; i < 1000; ++i) counting.insert(counting.end(), {static_cast<std::int16_t>(i + 1), static_cast<std::int16_t>(-i - 1)});
  IDirectSoundBuffer* b = MakeFilled(Pcm(2, 16, 44100), counting);
  ASSERT_NE(b, nullptr);

  // Once from frame 900: 100 frames, then silence, status 0 and the play cursor at the end.
  ASSERT_EQ(b->SetCurrentPosition(900 * 4), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
  std::vector<std::int16_t> out = Advance(150);
  for (int k = 0; k < 150; ++k) {
    ASSERT_EQ(out[2 * k], k < 100 ? 901 + k : 0) << "frame " << k;
    ASSERT_EQ(out[2 * k + 1], k < 100 ? -901 - k : 0) << "frame " << k;
  }
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(Cursors(b), std::make_pair(DWORD{4000}, DWORD{4000}));

  // Played again it starts over; moved while playing, it is heard from the new position at once.
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  out = Advance(10);
  EXPECT_EQ(out[0], 1);
  ASSERT_EQ(b->SetCurrentPosition(500 * 4 + 3), DS_OK);  // inside frame 500: taken to its start
  EXPECT_EQ(Cursors(b).first, 2000u);
  out = Advance(10);
  for (int k = 0; k < 10; ++k) ASSERT_EQ(out[2 * k], 501 + k) << "frame " << k;
  EXPECT_EQ(Status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

// A streaming writer told of the mixer's passes: once a pass that played some of its buffer (however many chunks
// the pass mixed), never while stopped or after it asked no more.
TEST_F(MixerTest, AMixListenerHearsOncePerPassThatPlayedTheBuffer) {
  struct Seen {
    int calls = 0;
  } seen;
  IDirectSoundBuffer* b = MakeFilled(Pcm(2, 16, 44100), std::vector<std::int16_t>(2 * 8192, 100));
  IDirectSoundBuffer* other = MakeFilled(Pcm(2, 16, 44100), std::vector<std::int16_t>(2 * 8192, 100));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(other, nullptr);
  platform::SetBufferMixListener(b, [](void* context) { ++static_cast<Seen*>(context)->calls; }, &seen);
  Advance(3000);
  EXPECT_EQ(seen.calls, 0) << "a stopped buffer";
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(other->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  Advance(3000);  // three chunks in one pass
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(Cursors(b).first, 3000u * 4);
  Advance(100);
  EXPECT_EQ(seen.calls, 2);
  ASSERT_EQ(b->Stop(), DS_OK);
  Advance(3000);  // the stop's fade plays, the buffer does not
  EXPECT_EQ(seen.calls, 2);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  platform::SetBufferMixListener(b, nullptr, nullptr);
  Advance(100);
  EXPECT_EQ(seen.calls, 2) << "no listener";
}

TEST_F(MixerTest, AStopFadesOutOverTwentyMillisecondsAndAVolumeChangeIsALineAcrossTheChunk) {
  const std::vector<std::int16_t> level(2 * 4000, 20000);  // a steady level: every step heard is the mixer's
  IDirectSoundBuffer* b = MakeFilled(Pcm(2, 16, 44100), level);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  Advance(100);
  // A volume change moves along the next chunk: 1024 frames from 20000 to a tenth of it.
  ASSERT_EQ(b->SetVolume(-2000), DS_OK);
  std::vector<std::int16_t> out = Advance(1024);
  EXPECT_LT(20000 - out[0], 30);
  EXPECT_EQ(out[2 * 1023], (20000 * 6554) >> 16);
  // A stop: the cursor stays and the status says stopped at once; the sound fades over 882 frames.
  ASSERT_EQ(b->SetVolume(0), DS_OK);
  Advance(1024);
  ASSERT_EQ(b->Stop(), DS_OK);
  EXPECT_EQ(Status(b), 0u);
  const DWORD stoppedAt = Cursors(b).first;
  out = Advance(1024);
  for (int k = 0; k < 1024; ++k) {
    const int expected = k < 882 ? 20000 * (881 - k) / 882 : 0;
    ASSERT_NEAR(out[2 * k], expected, 1) << "frame " << k;
  }
  EXPECT_EQ(Cursors(b).first, stoppedAt);
  // The fade plays from what the buffer held at the stop: neither new bytes nor the buffer's release cut it.
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Advance(10)[0], 20000);
  ASSERT_EQ(b->Stop(), DS_OK);
  const std::vector<std::int16_t> loud(2 * 4000, 30000);
  Fill(b, loud.data(), 4 * 4000);
  buffers_.erase(std::find(buffers_.begin(), buffers_.end(), b));
  b->Release();
  out = Advance(1024);
  for (int k = 0; k < 1024; ++k) ASSERT_NEAR(out[2 * k], k < 882 ? 20000 * (881 - k) / 882 : 0, 1) << "frame " << k;
}

TEST_F(MixerTest, LostBuffersAreSilentAndRefuseToPlayUntilRestored) {
  struct Case {
    const char* name;
    bool device;  // the whole device is lost (and stays lost until lifted)
  };
  for (const Case c : {Case{"one buffer", false}, Case{"the device", true}}) {
    SCOPED_TRACE(c.name);
    IDirectSoundBuffer* lost = MakeFilled(Pcm(2, 16, 44100), std::vector<std::int16_t>(400, 1000));
    IDirectSoundBuffer* other = MakeFilled(Pcm(2, 16, 44100), std::vector<std::int16_t>(400, 20));
    ASSERT_NE(lost, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(lost->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(other->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Advance(10)[0], 1020);

    if (c.device) {
      platform::testing::SetDirectSoundDeviceLost(ds_, true);
    } else {
      platform::testing::LoseDirectSoundBuffer(lost);
    }
    EXPECT_EQ(Status(lost), DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(Advance(10)[0], c.device ? 0 : 20);
    void* first = nullptr;
    DWORD firstBytes = 0;
    EXPECT_EQ(lost->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    EXPECT_EQ(lost->Lock(0, 4, &first, &firstBytes, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    if (c.device) {
      // Restore keeps failing, and new buffers start lost, while the device loss lasts.
      EXPECT_EQ(lost->Restore(), DSERR_BUFFERLOST);
      EXPECT_EQ(lost->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
      IDirectSoundBuffer* fresh = Make(Pcm(2, 16, 44100), 400);
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(Status(fresh), DSBSTATUS_BUFFERLOST);
      platform::testing::SetDirectSoundDeviceLost(ds_, false);
      EXPECT_EQ(other->Restore(), DS_OK);
      EXPECT_EQ(other->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    }
    EXPECT_EQ(lost->Restore(), DS_OK);
    EXPECT_EQ(Status(lost), 0u);
    EXPECT_EQ(lost->Lock(0, 4, &first, &firstBytes, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(lost->Unlock(first, firstBytes, nullptr, 0), DS_OK);
    EXPECT_EQ(lost->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Advance(10)[0], 1020);
    lost->Stop();
    other->Stop();
    Advance(1024);  // past the stops' 20 ms fades
  }
}

TEST_F(MixerTest, TheOutputClosesWithTheLastDeviceAndABufferKeepsItsDeviceOpen) {
  void* out = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound, &out), S_OK);
  auto* second = static_cast<IDirectSound*>(out);
  ASSERT_EQ(second->Initialize(nullptr), DS_OK);
  IDirectSoundBuffer* b = MakeFilled(Pcm(2, 16, 44100), std::vector<std::int16_t>(400, 300));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ds_->Release();
  ds_ = nullptr;
  EXPECT_EQ(Advance(10)[0], 300);  // the buffer still plays on its released device
  second->Release();
  EXPECT_EQ(Advance(10)[0], 300);
  b->Release();
  buffers_.clear();
  EXPECT_FALSE(platform::testing::AdvanceAudio(10));  // no device left: the output is closed
}

class RealTimeMixerTest : public MixerTest {
 protected:
  RealTimeMixerTest() { output_ = AudioOutput::RealTime; }
};

// Callers on many threads while the real-time output mixes: a stream writing its ring at the write cursor and
// a fader on the same ring, a seeker changing position and frequency on another buffer that a further thread
// loses and restores, makers and releasers of short sounds. Runs clean under the sanitizers.
TEST_F(RealTimeMixerTest, CallersOnManyThreadsWhileTheOutputMixes) {
  const int buffersBefore = platform::testing::LiveDirectSoundBuffers();
  constexpr DWORD kRing = 3 * 4 * 4096;
  IDirectSoundBuffer* ring = Make(Pcm(2, 16, 44100), kRing);
  IDirectSoundBuffer* seeker = Make(Pcm(1, 8, 22050), 5000);
  ASSERT_NE(ring, nullptr);
  ASSERT_NE(seeker, nullptr);
  ASSERT_EQ(ring->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(seeker->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  auto check = [&failures](bool ok) {
    if (!ok) ++failures;
  };
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    while (!stop) {
      void* a = nullptr;
      void* b = nullptr;
      DWORD an = 0, bn = 0;
      check(ring->Lock(0, 2048, &a, &an, &b, &bn, DSBLOCK_FROMWRITECURSOR) == DS_OK);
      std::memset(a, 1, an);
      if (b != nullptr) std::memset(b, 1, bn);
      check(ring->Unlock(a, an, b, bn) == DS_OK);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  threads.emplace_back([&] {
    for (LONG v = 0; !stop; v = (v - 37) % 10000) {
      check(ring->SetVolume(v) == DS_OK && ring->SetPan(-v) == DS_OK);
      LONG volume = 0;
      check(ring->GetVolume(&volume) == DS_OK && volume >= DSBVOLUME_MIN && volume <= 0);
    }
  });
  threads.emplace_back([&] {
    for (DWORD p = 0; !stop; p = (p + 97) % 5000) {
      DWORD play = 0, write = 0;
      check(seeker->SetCurrentPosition(p) == DS_OK && seeker->SetFrequency(8000 + p * 10) == DS_OK);
      check(seeker->GetCurrentPosition(&play, &write) == DS_OK && play < 5000 && write < 5000);
    }
  });
  threads.emplace_back([&] {
    while (!stop) {
      platform::testing::LoseDirectSoundBuffer(seeker);
      check(seeker->Play(0, 0, DSBPLAY_LOOPING) == DSERR_BUFFERLOST);
      check(seeker->Restore() == DS_OK && seeker->Play(0, 0, DSBPLAY_LOOPING) == DS_OK);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      DSBUFFERDESC desc{};
      WAVEFORMATEX format = Pcm(static_cast<WORD>(1 + t % 2), static_cast<WORD>(t == 1 ? 8 : 16), 11025 * (t + 1));
      desc.dwSize = sizeof(desc);
      desc.dwFlags = kControls;
      desc.dwBufferBytes = 2000;
      desc.lpwfxFormat = &format;
      for (int i = 0; !stop; ++i) {
        IDirectSoundBuffer* b = nullptr;
        check(ds_->CreateSoundBuffer(&desc, &b, nullptr) == DS_OK);
        if (b == nullptr) continue;
        check(b->Play(0, 0, i % 2 == 0 ? DSBPLAY_LOOPING : 0) == DS_OK);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (i % 3 == 0) check(b->Stop() == DS_OK);
        b->Release();
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  stop = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(platform::testing::LiveDirectSoundBuffers(), buffersBefore + 2);
  // The output kept mixing throughout (a period is 23 ms; a loaded machine may run late, never not at all).
  EXPECT_GT(platform::testing::TakeAudioOutput().size(), 0u);
}

// The SDL output: opens on the driver SDL_AUDIODRIVER names and mixes in real time; without a driver the
// device does not initialise.
class SdlOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    hadDriver_ = driver != nullptr;
    if (hadDriver_) previousDriver_ = driver;
    CoInitialize(nullptr);
  }
  void TearDown() override {
    if (hadDriver_) setenv("SDL_AUDIODRIVER", previousDriver_.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    CoUninitialize();
  }
  static IDirectSound* NewDevice() {
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound, &out), S_OK);
    return static_cast<IDirectSound*>(out);
  }
  bool hadDriver_ = false;
  std::string previousDriver_;
};

TEST_F(SdlOutputTest, WithoutADriverInitializeFailsWithNoDriver) {
  for (bool sdl : {true, false}) {
    SCOPED_TRACE(sdl ? "SDL finds no driver" : "test output without a driver");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::testing::SetAudioOutput(sdl ? AudioOutput::Sdl : AudioOutput::None);
    IDirectSound* ds = NewDevice();
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->Initialize(nullptr), DSERR_NODRIVER);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DSERR_UNINITIALIZED);
    ds->Release();
  }
  platform::testing::SetAudioOutput(AudioOutput::Sdl);
}

TEST_F(SdlOutputTest, TheDiskDriverWritesWhatWasMixed) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("orvane-mixer-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  IDirectSound* ds = NewDevice();
  ASSERT_NE(ds, nullptr);
  ASSERT_EQ(ds->Initialize(nullptr), DS_OK);
  WAVEFORMATEX format = Pcm(2, 16, 44100);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = 4000;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  void* first = nullptr;
  DWORD firstBytes = 0;
  ASSERT_EQ(b->Lock(0, 4000, &first, &firstBytes, nullptr, nullptr, 0), DS_OK);
  for (DWORD i = 0; i < firstBytes / 4; ++i) {
    static_cast<std::int16_t*>(first)[2 * i] = 1234;
    static_cast<std::int16_t*>(first)[2 * i + 1] = -1234;
  }
  ASSERT_EQ(b->Unlock(first, firstBytes, nullptr, 0), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The play cursor moves with SDL's clock, and the file grows by a few periods after that.
  DWORD play = 0;
  for (int i = 0; i < 1000 && play == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
  }
  EXPECT_NE(play, 0u);
  auto size = [&file] {
    std::error_code ec;
    const auto n = fs::file_size(file, ec);
    return ec ? std::uintmax_t{0} : n;
  };
  const std::uintmax_t heardFrom = size();
  for (int i = 0; i < 1000 && size() < heardFrom + 3 * 4096; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  b->Release();
  ds->Release();  // the last device closes the output
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  fs::remove(file, ec);
  ASSERT_GE(bytes.size(), 4u);
  int heard = 0;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::int16_t frame[2];
    std::memcpy(frame, bytes.data() + i, 4);
    if (frame[0] == 1234 && frame[1] == -1234) ++heard;
  }
  EXPECT_GT(heard, 0);
}

}  // namespace
