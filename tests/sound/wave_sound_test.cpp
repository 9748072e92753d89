// The wave players on the mixer's test outputs: whole sounds on the manual output (the audio clock moves only
// when a test advances it), streams on the manual output with their thread's waits driven by the test, and
// streams in real time with short generated files.
#include "sound/wavesound/wave_sound_ds.h"

#include "platform/testing.h"
#include "sound/audiofile/audio_file.h"
#include "sound/directsound/direct_sound.h"
#include "sound/wavesound/wave_sound_ds_static.h"
#include "sound/wavesound/wave_sound_ds_stream.h"
#include "support/debug_capture.h"
#include "support/eventually.h"
#include "support/temp_folder.h"
#include "tools/soundgen/sound_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base::Sound;
namespace Tools = VaduZiriZOV4er::Tools;
using Samples = std::vector<std::int16_t>;
using orvane_test::Eventually;
using platform::testing::AudioOutput;

constexpr std::uint32_t kRate = 44100;  // every fixture: 44.1 kHz, stereo, 16 bits, mixed bit-exact
// A sound stopped while it plays fades out over 20 ms of output; a change of volume moves along one chunk.
constexpr std::size_t kFadeFrames = kRate / 50;
constexpr std::size_t kChunkFrames = 1024;

// A generated WAVE file in a temporary folder, with the samples it holds.
struct Fixture {
  std::string path;
  Samples samples;
  std::size_t Frames() const { return samples.size() / 2; }
};

// The samples of a fixture from frame `from` on, frames long, wrapping at its end when looping (else silence).
Samples Expected(const Fixture& f, std::size_t from, std::size_t frames, bool loop) {
  Samples out(2 * frames, 0);
  for (std::size_t i = 0; i < frames; ++i) {
    std::size_t at = from + i;
    if (at >= f.Frames()) {
      if (!loop) break;
      at %= f.Frames();
    }
    out[2 * i] = f.samples[2 * at];
    out[2 * i + 1] = f.samples[2 * at + 1];
  }
  return out;
}

Samples Slice(const Samples& s, std::size_t fromFrame, std::size_t frames) {
  if (2 * (fromFrame + frames) > s.size()) return {};
  return Samples(s.begin() + 2 * fromFrame, s.begin() + 2 * (fromFrame + frames));
}

std::size_t Frames(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

// The frame of the fixture at which the heard samples begin (their first 64 frames match there); npos when
// they match nowhere.
std::size_t FindInFile(const Fixture& f, const Samples& heard) {
  if (heard.size() < 2 * 64) return std::string::npos;
  for (std::size_t at = 0; at + 64 <= f.Frames(); ++at) {
    if (std::equal(heard.begin(), heard.begin() + 2 * 64, f.samples.begin() + 2 * at)) return at;
  }
  return std::string::npos;
}

// Drives the streaming thread's waits: a refill wait returns only when the test grants a step (or a stop is
// asked for); the short waits of the end watch pass after a real millisecond.
class StreamGate {
 public:
  StreamGate() {
    s_gate = this;
    CWaveSoundDSStream::SetWaitHook(&Hook);
  }
  ~StreamGate() {
    CWaveSoundDSStream::SetWaitHook(nullptr);
    s_gate = nullptr;
  }
  // Waits until the thread stands in a refill wait.
  void WaitParked() {
    std::unique_lock<std::mutex> lock(m_);
    ASSERT_TRUE(cv_.wait_for(lock, std::chrono::seconds(20), [this] { return parked_; }));
  }
  // Lets the parked thread run one step, up to its next wait.
  void Step() {
    WaitParked();
    std::unique_lock<std::mutex> lock(m_);
    const int before = waits_;
    ++grants_;
    cv_.notify_all();
    ASSERT_TRUE(cv_.wait_for(lock, std::chrono::seconds(20), [&] { return waits_ > before; }));
  }

 private:
  static void Hook(CWaveSoundDSStream* stream, std::uint32_t ms) {
    StreamGate& g = *s_gate;
    std::unique_lock<std::mutex> lock(g.m_);
    ++g.waits_;
    g.cv_.notify_all();
    if (ms < CWaveSoundDSStream::kRefillMilliseconds) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return;
    }
    g.parked_ = true;
    g.cv_.notify_all();
    while (g.grants_ == 0 && stream->IsRunning()) g.cv_.wait_for(lock, std::chrono::milliseconds(2));
    if (g.grants_ > 0 && stream->IsRunning()) --g.grants_;
    g.parked_ = false;
  }

  static inline StreamGate* s_gate = nullptr;
  std::mutex m_;
  std::condition_variable cv_;
  int waits_ = 0;
  int grants_ = 0;
  bool parked_ = false;
};

class WaveSoundTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::testing::SetClock(nullptr);
    platform::testing::SetSleep(nullptr);
    platform::testing::SetDirectSoundFaults({});
    for (HWND w : windows_) CDirectSoundManager::GetInstance()->Release(w);
    platform::testing::SetAudioOutput(AudioOutput::Sdl);
    platform::testing::TakeAudioOutput();
  }

  // The device of a window on the given test output (the output opens with the first device).
  CDirectSound* OpenDevice(AudioOutput output, std::uintptr_t window = 0x4100) {
    const HWND hwnd = reinterpret_cast<HWND>(window);
    platform::testing::SetAudioOutput(output);
    EXPECT_TRUE(CDirectSoundManager::GetInstance()->Initialize(hwnd));
    windows_.push_back(hwnd);
    platform::testing::TakeAudioOutput();
    return CDirectSoundManager::GetInstance()->Find(hwnd);
  }

  Fixture Make(const std::string& name, const std::string& description) {
    Tools::SoundDescription d;
    std::string error;
    EXPECT_TRUE(Tools::ParseSoundDescription(description, &d, &error)) << error;
    Fixture f;
    f.samples = Tools::RenderSound(d);
    const std::vector<std::uint8_t> bytes = Tools::EncodeWave(d, f.samples);
    tmp_.WriteNative(name, std::string(bytes.begin(), bytes.end()));
    f.path = tmp_.Path(name);
    return f;
  }

  // A gliding tone: no stretch of it repeats, so a shifted or repeated piece of output is a mismatch.
  Fixture Chirp(const std::string& name, double seconds) {
    return Make(name, "volume=0.8 length=" + std::to_string(seconds) + " ramp 150-1800 " + std::to_string(seconds));
  }

  // Mixes frames frames on the manual output and returns them.
  static Samples Advance(std::size_t frames) {
    EXPECT_TRUE(platform::testing::AdvanceAudio(static_cast<std::uint32_t>(frames)));
    return platform::testing::TakeAudioOutput();
  }

  static Samples Silence(std::size_t frames) { return Samples(2 * frames, 0); }

  // Mixes a stream a second at a time, letting its thread refill once after each second.
  static Samples HearSeconds(StreamGate& gate, int seconds) {
    Samples heard;
    for (int i = 0; i < seconds; ++i) {
      gate.WaitParked();
      const Samples part = Advance(Frames(1.0));
      heard.insert(heard.end(), part.begin(), part.end());
      gate.Step();
    }
    return heard;
  }

  orvane_test::TempFolder tmp_;
  orvane_test::DebugCapture log_;
  std::vector<HWND> windows_;
};

// ---- whole sounds ----

TEST_F(WaveSoundTest, WholeSoundPlaysToItsEndAndStopsThere) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("one.wav", 1.0);
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  EXPECT_EQ(sound.GetFileName(), f.path);
  EXPECT_DOUBLE_EQ(sound.GetLength(), 1.0);
  ASSERT_TRUE(sound.Play(false, 0.0));
  EXPECT_TRUE(sound.IsPlay());
  const Samples heard = Advance(f.Frames() + 5000);
  EXPECT_EQ(Slice(heard, 0, f.Frames()), f.samples);
  EXPECT_EQ(Slice(heard, f.Frames(), 5000), Silence(5000));
  EXPECT_FALSE(sound.IsPlay());
  EXPECT_DOUBLE_EQ(sound.GetCurrentPos(), 1.0);
}

TEST_F(WaveSoundTest, SoundsOfThreeSecondsAndMoreAreStreamed) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  struct Case {
    double seconds;
    bool streamed;
  };
  for (const Case c : {Case{0.5, false}, Case{2.99, false}, Case{3.0, true}, Case{3.2, true}}) {
    SCOPED_TRACE(c.seconds);
    const Fixture f = Make("split.wav", "silence " + std::to_string(c.seconds));
    CWaveSoundDS sound(device);
    ASSERT_TRUE(sound.Load(f.path));
    EXPECT_EQ(dynamic_cast<CWaveSoundDSStream*>(sound.GetPlayer()) != nullptr, c.streamed);
    EXPECT_EQ(dynamic_cast<CWaveSoundDSStatic*>(sound.GetPlayer()) != nullptr, !c.streamed);
    EXPECT_DOUBLE_EQ(sound.GetLength(), c.seconds);
  }
  // A file that cannot be read leaves the sound empty.
  CWaveSoundDS missing(device);
  EXPECT_FALSE(missing.Load(tmp_.Path("none.wav")));
  EXPECT_EQ(missing.GetPlayer(), nullptr);
  EXPECT_FALSE(missing.Play(false, 0.0));
}

// The mixer's gain for a volume, as the platform documents it.
std::int32_t Gain(int volume) {
  if (volume <= -10000) return 0;
  return static_cast<std::int32_t>(std::lround(65536.0 * std::pow(10.0, volume / 2000.0)));
}

TEST_F(WaveSoundTest, StopRampsDownForTwentyMillisecondsAndKeepsTheVolume) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  // Each millisecond slept moves the test clock and mixes 44 frames.
  std::atomic<std::uint32_t> clock{5000};
  std::atomic<int> sleeps{0};
  Samples ramp;
  platform::testing::SetClock([&] { return clock.load(); });
  platform::testing::SetSleep([&](std::uint32_t ms) {
    ++sleeps;
    clock += ms;
    const Samples part = Advance(44 * ms);
    ramp.insert(ramp.end(), part.begin(), part.end());
  });
  const Fixture f = Chirp("ramp.wav", 1.0);
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.SetVolume(-600));
  ASSERT_TRUE(sound.Play(false, 0.0));
  const std::size_t before = 4410;
  Advance(before);
  ASSERT_TRUE(sound.Stop());
  EXPECT_EQ(sleeps.load(), 20);
  ASSERT_EQ(ramp.size(), 2u * 44 * 20);
  // Millisecond k is heard at -600 - k x (9400 / 20), reached along a straight line from the gain before.
  for (int k = 0; k < 20; ++k) {
    const std::int64_t from = Gain(-600 - std::max(k - 1, 0) * 470);
    const std::int64_t to = Gain(-600 - k * 470);
    for (std::size_t j = 0; j < 2 * 44; ++j) {
      const std::size_t i = 2 * 44 * k + j;
      const auto gain = static_cast<std::int32_t>(from + (to - from) * static_cast<std::int64_t>(j / 2 + 1) / 44);
      ASSERT_EQ(ramp[i], (f.samples[2 * before + i] * gain) >> 16) << "ms " << k;
    }
  }
  EXPECT_FALSE(sound.IsPlay());
  EXPECT_DOUBLE_EQ(sound.GetCurrentPos(), 0.0);
  EXPECT_EQ(sound.GetVolume(), -600);
  EXPECT_EQ(Advance(1000), Silence(1000));
  // A stopped sound stops at once.
  sleeps = 0;
  EXPECT_TRUE(sound.Stop());
  EXPECT_EQ(sleeps.load(), 0);
}

// The largest difference between neighbouring samples of one channel.
int LargestStep(const Samples& s) {
  int largest = 0;
  for (std::size_t i = 2; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 2]));
  return largest;
}

TEST_F(WaveSoundTest, StopAndPauseAreHeardWithoutAStepAtTheMixersChunkSize) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  // The output mixes a chunk of 1024 frames every 23 ms of the test clock, as a sound card's period would;
  // the ramp's twenty steps mostly fall between two chunks.
  std::atomic<std::uint32_t> clock{0};
  Samples heard;
  auto mix = [&] {
    const Samples part = Advance(1024);
    heard.insert(heard.end(), part.begin(), part.end());
  };
  platform::testing::SetClock([&] { return clock.load(); });
  platform::testing::SetSleep([&](std::uint32_t ms) {
    for (std::uint32_t i = 0; i < ms; ++i) {
      if (++clock % 23 == 0) mix();
    }
  });
  const Fixture f = Make("low.wav", "volume=0.9 tone 110 1");
  const int own = LargestStep(f.samples);
  for (const bool pause : {false, true}) {
    // The stop lands at several places of a chunk's period.
    for (const std::uint32_t phase : {0u, 6u, 15u, 22u}) {
      SCOPED_TRACE(testing::Message() << (pause ? "pause" : "stop") << " at " << phase << " ms of a period");
      CWaveSoundDS sound(device);
      ASSERT_TRUE(sound.Load(f.path));
      ASSERT_TRUE(sound.Play(true, 0.0));
      heard.clear();
      for (int i = 0; i < 4; ++i) mix();
      clock = 23 * 1000 + phase;
      ASSERT_TRUE(pause ? sound.Pause() : sound.Stop());
      for (int i = 0; i < 3; ++i) mix();
      EXPECT_LE(LargestStep(heard), own + own / 8) << "the sound's own largest step: " << own;
      EXPECT_EQ(Slice(heard, heard.size() / 2 - 1024, 1024), Silence(1024));
    }
  }
}

// A sound that cannot be played gives one logged line with its reason: more channels than the mixer plays,
// an Ogg cut right after its headers, a WAVE file with an empty "data" chunk.
TEST_F(WaveSoundTest, RefusedSoundsGiveOneLineWithTheirReason) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  Tools::SoundDescription three;
  three.channels = 3;
  std::vector<std::uint8_t> threeChannels, cut;
  std::string error;
  ASSERT_TRUE(Tools::EncodeOggVorbis(three, std::vector<std::int16_t>(3 * 4410), 0.3f, &threeChannels, &error))
      << error;
  ASSERT_TRUE(Tools::MakeSoundFile("rate=22050 channels=1 tone 440 0.1", true, &cut, &error)) << error;
  std::size_t lastPage = 0;
  for (std::size_t i = 0; i + 4 <= cut.size(); ++i)
    if (std::memcmp(cut.data() + i, "OggS", 4) == 0) lastPage = i;
  cut.resize(lastPage);  // the headers only
  std::vector<std::uint8_t> empty = Tools::EncodeWave(Tools::SoundDescription{}, {});
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    const char* reason;
  };
  const Case cases[] = {{"three.ogg", threeChannels, "チャンネル"}, {"cut.ogg", cut, "音声データがありません"},
                        {"empty.wav", empty, "音声データがありません"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp_.WriteNative(c.name, std::string(c.bytes.begin(), c.bytes.end()));
    log_.Clear();
    CWaveSoundDS sound(device);
    EXPECT_FALSE(sound.Load(tmp_.Path(c.name)));
    const std::vector<std::string> lines = log_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(tmp_.Path(c.name)), std::string::npos) << lines[0];
  }
}

TEST_F(WaveSoundTest, PauseAndReplayOnAWholeSound) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("pause.wav", 1.0);
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));

  // Replay without Pause: false, and nothing plays.
  EXPECT_FALSE(sound.Replay());
  EXPECT_FALSE(sound.IsPlay());

  // Pause on a stopped sound, then Replay: plays from the current position.
  ASSERT_TRUE(sound.SetCurrentPos(0.5));
  EXPECT_TRUE(sound.Pause());
  EXPECT_TRUE(sound.IsPause());
  EXPECT_FALSE(sound.Pause());  // already paused
  ASSERT_TRUE(sound.Replay());
  EXPECT_FALSE(sound.IsPause());
  EXPECT_EQ(Advance(2000), Expected(f, Frames(0.5), 2000, false));

  // Pause while playing keeps the position; Replay goes on from it.
  EXPECT_TRUE(sound.Pause());
  EXPECT_FALSE(sound.IsPlay());
  const double at = sound.GetCurrentPos();
  EXPECT_DOUBLE_EQ(at, (Frames(0.5) + 2000) / static_cast<double>(kRate));
  Advance(kFadeFrames);
  EXPECT_EQ(Advance(500), Silence(500));
  ASSERT_TRUE(sound.Replay());
  EXPECT_EQ(Advance(2000), Expected(f, Frames(0.5) + 2000, 2000, false));
}

TEST_F(WaveSoundTest, LostBufferIsRebuiltFromTheFileWhereItWas) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("lost.wav", 1.0);
  struct Case {
    const char* name;
    bool loop;
    bool pause;
  };
  for (const Case c : {Case{"playing once", false, false}, Case{"looping", true, false},
                       Case{"paused", false, true}}) {
    SCOPED_TRACE(c.name);
    CWaveSoundDS sound(device);
    ASSERT_TRUE(sound.Load(f.path));
    ASSERT_TRUE(sound.SetVolume(-300));
    ASSERT_TRUE(sound.SetPan(2000));
    ASSERT_TRUE(sound.Play(c.loop, 0.0));
    Advance(Frames(0.3));
    if (c.pause) {
      ASSERT_TRUE(sound.Pause());
    }
    platform::testing::LoseDirectSoundBuffers();
    EXPECT_EQ(sound.IsPlay(), !c.pause);
    EXPECT_EQ(sound.IsPause(), c.pause);
    EXPECT_EQ(sound.IsLoop(), c.loop);
    EXPECT_DOUBLE_EQ(sound.GetCurrentPos(), 0.3);
    EXPECT_EQ(sound.GetVolume(), -300);
    EXPECT_EQ(sound.GetPan(), 2000);
    if (!c.pause) {
      // Heard again from the old position (at volume 0 and no pan the output equals the file).
      sound.SetVolume(0);
      sound.SetPan(0);
      Advance(kChunkFrames);
      EXPECT_EQ(Advance(3000), Expected(f, Frames(0.3) + kChunkFrames, 3000, c.loop));
    }
    sound.Stop();
  }
}

TEST_F(WaveSoundTest, DeviceThatStaysLostEndsInOneFailedRestore) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("gone.wav", 1.0);
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.Play(true, 0.0));
  platform::testing::SetDirectSoundDeviceLost(device->GetDirectSound(), true);
  // The rebuild cannot make a buffer: the sound ends empty, and its playing test does not recurse.
  EXPECT_FALSE(sound.IsPlay());
  EXPECT_EQ(sound.GetFileName(), "");
  EXPECT_FALSE(sound.IsPlay());
  EXPECT_FALSE(sound.Load(f.path));
  platform::testing::SetDirectSoundDeviceLost(device->GetDirectSound(), false);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.Play(false, 0.0));
  EXPECT_EQ(Advance(1000), Expected(f, 0, 1000, false));
}

// ---- the device's release ----

TEST_F(WaveSoundTest, ReleasingADeviceEmptiesItsSoundsOnly) {
  CDirectSound* first = OpenDevice(AudioOutput::Manual, 0x4200);
  CDirectSound* second = OpenDevice(AudioOutput::Manual, 0x4300);
  const Fixture shortSound = Chirp("short.wav", 1.0);
  const Fixture longSound = Chirp("long.wav", 3.2);
  StreamGate gate;
  CWaveSoundDS whole(first);
  CWaveSoundDS streamed(first);
  CWaveSoundDS other(second);
  ASSERT_TRUE(whole.Load(shortSound.path));
  ASSERT_TRUE(streamed.Load(longSound.path));
  ASSERT_TRUE(other.Load(shortSound.path));
  ASSERT_TRUE(whole.Play(true, 0.0));
  ASSERT_TRUE(streamed.Play(true, 0.0));
  ASSERT_TRUE(other.Play(true, 0.0));
  gate.WaitParked();

  CDirectSoundManager::GetInstance()->Release(reinterpret_cast<HWND>(0x4200));
  EXPECT_EQ(CDirectSoundManager::GetInstance()->Find(reinterpret_cast<HWND>(0x4200)), nullptr);
  for (CWaveSoundDS* sound : {&whole, &streamed}) {
    EXPECT_EQ(sound->GetPlayer(), nullptr);
    EXPECT_EQ(sound->GetDevice(), nullptr);
    EXPECT_FALSE(sound->IsPlay());
    EXPECT_EQ(sound->GetFileName(), "");
    // Without a device nothing loads again.
    EXPECT_FALSE(sound->Load(shortSound.path));
  }
  EXPECT_TRUE(other.IsPlay());
  EXPECT_EQ(other.GetDevice(), second);
  EXPECT_EQ(platform::testing::LiveDirectSoundBuffers(), 2);  // the other sound's and the primary buffer
}

// A sound whose release makes one new sound on the same device and destroys another listed sound.
class MeddlingSound : public CWaveSoundDS {
 public:
  MeddlingSound(CDirectSound* device, std::unique_ptr<CWaveSoundDS>* made, std::unique_ptr<CWaveSoundDS>* doomed)
      : CWaveSoundDS(device), m_pMade(made), m_pDoomed(doomed), m_pDevice(device) {}
  void Release() override {
    if (m_pDevice != nullptr) {
      *m_pMade = std::make_unique<CWaveSoundDS>(m_pDevice);
      m_pDoomed->reset();
      m_pDevice = nullptr;
    }
    CWaveSoundDS::Release();
  }

 private:
  std::unique_ptr<CWaveSoundDS>* m_pMade;
  std::unique_ptr<CWaveSoundDS>* m_pDoomed;
  CDirectSound* m_pDevice;
};

TEST_F(WaveSoundTest, ReleaseWalkCopesWithSoundsMadeAndDestroyedDuringIt) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("walk.wav", 0.5);
  std::unique_ptr<CWaveSoundDS> made;
  std::unique_ptr<CWaveSoundDS> doomed;
  auto first = std::make_unique<CWaveSoundDS>(device);
  auto meddler = std::make_unique<MeddlingSound>(device, &made, &doomed);
  doomed = std::make_unique<CWaveSoundDS>(device);  // listed after the meddler: not yet walked when it goes
  auto last = std::make_unique<CWaveSoundDS>(device);
  for (CWaveSoundDS* s : {first.get(), static_cast<CWaveSoundDS*>(meddler.get()), doomed.get(), last.get()}) {
    ASSERT_TRUE(s->Load(f.path));
  }
  CDirectSoundManager::GetInstance()->Release(reinterpret_cast<HWND>(0x4100));
  EXPECT_EQ(doomed, nullptr);
  ASSERT_NE(made, nullptr);
  for (CWaveSoundDS* s : {first.get(), static_cast<CWaveSoundDS*>(meddler.get()), last.get()}) {
    EXPECT_EQ(s->GetPlayer(), nullptr);
    EXPECT_EQ(s->GetDevice(), nullptr);
  }
  // The sound made during the walk never gets the dying device.
  EXPECT_EQ(made->GetDevice(), nullptr);
  EXPECT_FALSE(made->Load(f.path));
  // The lists are settled: the sounds leave them cleanly, and the next device's walk releases its own.
  made.reset();
  meddler.reset();
  CDirectSound* again = OpenDevice(AudioOutput::Manual, 0x4400);
  CWaveSoundDS fresh(again);
  ASSERT_TRUE(fresh.Load(f.path));
  CDirectSoundManager::GetInstance()->Release(reinterpret_cast<HWND>(0x4400));
  EXPECT_EQ(fresh.GetPlayer(), nullptr);
}

TEST_F(WaveSoundTest, CallsFromAnotherThreadDuringTheDeviceReleaseAreSafe) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("race.wav", 0.5);
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  std::atomic<bool> released{false};
  std::atomic<int> rounds{0};
  std::thread caller([&] {
    int after = 0;
    while (after < 50) {
      sound.Play(true, 0.1);
      sound.SetVolume(-1000);
      sound.SetCurrentPos(0.2);
      sound.GetCurrentPos();
      sound.IsPlay();
      sound.GetVolume();
      ++rounds;
      if (released) ++after;
    }
  });
  ASSERT_TRUE(Eventually([&] { return rounds.load() >= 10; }));
  CDirectSoundManager::GetInstance()->Release(reinterpret_cast<HWND>(0x4100));
  released = true;
  caller.join();
  EXPECT_EQ(sound.GetPlayer(), nullptr);
  EXPECT_FALSE(sound.IsPlay());
}

// ---- streams, driven step by step on the manual output ----

// With the manual output the write cursor leads the play cursor by one output period while the ring plays.
std::size_t Lead() { return platform::testing::AudioPeriodFrames(); }

TEST_F(WaveSoundTest, LoopingStreamPlaysOnAcrossTheWrap) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("loop.wav", 3.2);
  StreamGate gate;
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.Play(true, 0.0));
  EXPECT_TRUE(sound.IsPlay());
  Samples heard;
  for (double part : {1.0, 1.0, 1.0, 0.5}) {
    gate.WaitParked();
    const Samples s = Advance(Frames(part));
    heard.insert(heard.end(), s.begin(), s.end());
    gate.Step();
  }
  EXPECT_EQ(heard, Expected(f, 0, Frames(3.5), true));
  EXPECT_NEAR(sound.GetCurrentPos(), 0.3, 0.001);
  EXPECT_TRUE(sound.IsPlay());
  EXPECT_TRUE(sound.IsLoop());
  EXPECT_TRUE(sound.Stop());
  EXPECT_FALSE(sound.IsPlay());
  EXPECT_DOUBLE_EQ(sound.GetCurrentPos(), 0.0);
}

TEST_F(WaveSoundTest, OneShotStreamEndsInSilenceWithItsReaderAtTheStart) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("once.wav", 3.2);
  StreamGate gate;
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.Play(false, 0.0));
  Samples heard;
  for (double part : {1.0, 1.0}) {
    gate.WaitParked();
    const Samples s = Advance(Frames(part));
    heard.insert(heard.end(), s.begin(), s.end());
    gate.Step();  // the second refill reaches the end of the file: the end watch follows
  }
  // Past the end of the data and the ring's end: silence, and the watch stops the sound.
  const Samples tail = Advance(Frames(1.5));
  heard.insert(heard.end(), tail.begin(), tail.end());
  EXPECT_EQ(heard, Expected(f, 0, Frames(3.5), false));
  ASSERT_TRUE(Eventually([&] { return !sound.IsPlay(); }));
  EXPECT_DOUBLE_EQ(sound.GetCurrentPos(), 0.0);
  EXPECT_FALSE(sound.IsLoop());
  EXPECT_EQ(Advance(Frames(2.0)), Silence(Frames(2.0)));
}

TEST_F(WaveSoundTest, EightBitStreamEndsInSilenceNotAtFullScale) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  // Unsigned 8-bit samples are silent at 0x80: the ring after the end of the file holds that.
  const Fixture f = Make("once8.wav", "bits=8 volume=0.5 tone 300 3.2");
  StreamGate gate;
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.Play(false, 0.0));
  Samples heard = HearSeconds(gate, 2);
  const Samples tail = Advance(Frames(1.5));
  heard.insert(heard.end(), tail.begin(), tail.end());
  EXPECT_GT(LargestStep(Slice(heard, 0, Frames(3.2))), 300);
  EXPECT_EQ(Slice(heard, Frames(3.2), Frames(0.3)), Silence(Frames(0.3)));
  ASSERT_TRUE(Eventually([&] { return !sound.IsPlay(); }));
}

TEST_F(WaveSoundTest, OneShotStreamLostInItsLastSecondsPlaysItsTailOnce) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("tail.wav", 3.2);
  StreamGate gate;
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.Play(false, 0.0));
  for (int i = 0; i < 2; ++i) {
    gate.WaitParked();
    Advance(Frames(1.0));
    gate.Step();  // the second refill reaches the end: the thread watches the end
  }
  log_.Clear();
  platform::testing::LoseDirectSoundBuffers();
  // The watch rebuilds the ring and primes it from the position heard, 2 s: the last 1.2 s, then silence.
  ASSERT_TRUE(Eventually([&] { return log_.Contains("CWaveSoundDSStream::_RestoreInnerThread()"); }));
  ASSERT_TRUE(Eventually([&] { return sound.IsPlay(); }));
  const Samples tail = Advance(Frames(1.5));
  const std::size_t at = FindInFile(f, tail);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(static_cast<double>(at), static_cast<double>(Frames(2.0)), 100.0);
  EXPECT_EQ(tail, Expected(f, at, Frames(1.5), false));
  ASSERT_TRUE(Eventually([&] { return !sound.IsPlay(); }));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"CWaveSoundDSStream::_RestoreInnerThread()"});
}

TEST_F(WaveSoundTest, StreamPauseAndReplayResumeWithTheLoopFlag) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("resume.wav", 3.2);
  StreamGate gate;
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.Play(true, 0.0));
  gate.WaitParked();
  Advance(Frames(1.0));
  gate.Step();
  Advance(Frames(0.5));
  ASSERT_TRUE(sound.Pause());
  EXPECT_FALSE(sound.IsPlay());
  EXPECT_TRUE(sound.IsPause());
  EXPECT_TRUE(sound.IsLoop());
  EXPECT_TRUE(sound.Pause());  // a second Pause keeps the paused position
  Advance(kFadeFrames);
  EXPECT_EQ(Advance(1000), Silence(1000));
  ASSERT_TRUE(sound.Replay());
  EXPECT_TRUE(sound.IsLoop());
  EXPECT_FALSE(sound.IsPause());
  gate.WaitParked();
  // Resumed within a millisecond or two of 1.5 s (the reader seeks in whole milliseconds).
  const Samples resumed = Advance(Frames(0.5));
  const std::size_t at = FindInFile(f, resumed);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(static_cast<double>(at), static_cast<double>(Frames(1.5)), 100.0);
  EXPECT_EQ(resumed, Expected(f, at, Frames(0.5), true));

  // Replay without a Pause starts over from the beginning, once.
  ASSERT_TRUE(sound.Replay());
  EXPECT_FALSE(sound.IsLoop());
  gate.WaitParked();
  // Heard from the start once the stopped run's fade is over.
  EXPECT_EQ(Slice(Advance(Frames(0.5)), kFadeFrames, Frames(0.5) - kFadeFrames),
            Slice(Expected(f, 0, Frames(0.5), false), kFadeFrames, Frames(0.5) - kFadeFrames));
}

// A new position on a playing stream is read and heard at once, not after the 2 seconds already in its ring; on
// a paused one it is read at once and Replay goes on from it.
TEST_F(WaveSoundTest, NewStreamPositionIsReadAndHeardAtOnce) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("seek.wav", 3.2);
  StreamGate gate;
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.Play(true, 0.0));
  gate.WaitParked();
  ASSERT_TRUE(sound.SetCurrentPos(2.5));
  EXPECT_NEAR(sound.GetCurrentPos(), 2.5, 1.0 / 60);
  EXPECT_TRUE(sound.IsPlay());
  EXPECT_TRUE(sound.IsLoop());
  gate.WaitParked();
  Samples heard = Advance(Frames(1.0));
  gate.Step();
  const Samples rest = Advance(Frames(2.0));
  heard.insert(heard.end(), rest.begin(), rest.end());
  // The audio from 2.5 s (once the old run's fade is over), looping at the file's end.
  EXPECT_EQ(Slice(heard, kFadeFrames, Frames(3.0) - kFadeFrames),
            Slice(Expected(f, Frames(2.5), Frames(3.0), true), kFadeFrames, Frames(3.0) - kFadeFrames));
  EXPECT_NEAR(sound.GetCurrentPos(), 2.3, 1.0 / 60);

  ASSERT_TRUE(sound.Pause());
  EXPECT_NEAR(sound.GetCurrentPos(), 2.3, 1.0 / 60) << "where it was paused";
  ASSERT_TRUE(sound.SetCurrentPos(1.0));
  EXPECT_DOUBLE_EQ(sound.GetCurrentPos(), 1.0);
  EXPECT_TRUE(sound.IsPause());
  Advance(kFadeFrames);
  ASSERT_TRUE(sound.Replay());
  gate.WaitParked();
  EXPECT_EQ(Advance(Frames(0.25)), Expected(f, Frames(1.0), Frames(0.25), true));
}

TEST_F(WaveSoundTest, LateRefillPrimesAgainWithoutStaleRingAudio) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("late.wav", 3.2);
  StreamGate gate;
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.Play(true, 0.0));
  gate.WaitParked();
  const std::size_t second = Frames(1.0);
  Advance(second);
  gate.Step();  // writes up to the write cursor + 2 s: file frames [2 s, 3 s + lead)
  const std::size_t written = 2 * second + second + Lead();
  // The thread sleeps through 2.5 s of audio: the ring plays its written part, then old audio from the
  // priming, until the thread comes back.
  Advance(Frames(2.5));
  gate.Step();
  // Primed again at the write cursor from where the reader stood; what is between the cursors is silent.
  const Samples after = Advance(Lead() + second);
  EXPECT_EQ(Slice(after, 0, Lead()), Silence(Lead()));
  EXPECT_EQ(Slice(after, Lead(), second), Expected(f, written, second, true));
  EXPECT_TRUE(sound.IsPlay());
  // And it keeps up afterwards.
  gate.Step();
  EXPECT_EQ(Advance(second), Expected(f, written + second, second, true));
}

TEST_F(WaveSoundTest, LossDuringPrimingIsLoggedAndPrimedAgainAtMostFiveTimes) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("prime.wav", 3.2);
  const std::string zero = "CWaveSoundDSStream::_WriteBufferZero() Lock()に失敗しました";
  const std::string lost = "CWaveSoundDSStream::ThreadProc() バッファ初期化中にロスト";
  const std::string inner = "CWaveSoundDSStream::_RestoreInnerThread()";
  struct Case {
    const char* name;
    int kind;  // 0: the ring lost once; 1: every lock of the ring fails; 2: the device stays lost
    std::vector<std::string> lines;
    bool plays;
  };
  std::vector<std::string> fiveTimes;
  for (int i = 0; i < 5; ++i) fiveTimes.insert(fiveTimes.end(), {zero, lost, inner});
  const Case cases[] = {
      {"lost once", 0, {zero, lost, inner}, true},
      {"locks keep failing", 1, fiveTimes, false},
      {"device stays lost", 2, {zero, lost, inner}, false},
  };
  StreamGate gate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWaveSoundDS sound(device);
    ASSERT_TRUE(sound.Load(f.path));
    if (c.kind == 0) platform::testing::LoseDirectSoundBuffers();
    if (c.kind == 1) {
      platform::testing::DirectSoundFaults faults;
      faults.lock = true;
      platform::testing::SetDirectSoundFaults(faults);
    }
    if (c.kind == 2) platform::testing::SetDirectSoundDeviceLost(device->GetDirectSound(), true);
    log_.Clear();
    ASSERT_TRUE(sound.Play(true, 0.0));
    if (c.plays) {
      gate.WaitParked();
      EXPECT_TRUE(sound.IsPlay());
      EXPECT_EQ(Advance(Frames(0.5)), Expected(f, 0, Frames(0.5), true));
    } else {
      auto* stream = dynamic_cast<CWaveSoundDSStream*>(sound.GetPlayer());
      ASSERT_NE(stream, nullptr);
      ASSERT_TRUE(Eventually([&] { return !stream->IsRunning(); }));
      platform::testing::SetDirectSoundFaults({});
      EXPECT_FALSE(sound.IsPlay());
    }
    EXPECT_EQ(log_.Lines(), c.lines);
    sound.Release();
    platform::testing::SetDirectSoundFaults({});
    platform::testing::SetDirectSoundDeviceLost(device->GetDirectSound(), false);
  }
}

TEST_F(WaveSoundTest, LostRingFoundByIsPlayIsRestoredWhereItWasHeard) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("ring.wav", 3.2);
  StreamGate gate;
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(f.path));
  ASSERT_TRUE(sound.SetVolume(-500));
  ASSERT_TRUE(sound.Play(true, 0.0));
  gate.WaitParked();
  Advance(Frames(1.0));
  gate.Step();
  Advance(Frames(0.25));
  platform::testing::LoseDirectSoundBuffers();
  log_.Clear();
  EXPECT_TRUE(sound.IsPlay());
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"CWaveSoundDSStream::Restore()"});
  EXPECT_EQ(sound.GetVolume(), -500);
  EXPECT_TRUE(sound.IsLoop());
  gate.WaitParked();
  sound.SetVolume(0);
  Advance(kChunkFrames);
  const Samples resumed = Advance(Frames(0.5));
  const std::size_t at = FindInFile(f, resumed);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(static_cast<double>(at), static_cast<double>(Frames(1.25) + kChunkFrames), 100.0);
  EXPECT_EQ(resumed, Expected(f, at, Frames(0.5), true));
  // A stream whose ring stays lost with the device ends in one failed restore.
  sound.Stop();
  platform::testing::SetDirectSoundDeviceLost(device->GetDirectSound(), true);
  log_.Clear();
  EXPECT_FALSE(sound.IsPlay());
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"CWaveSoundDSStream::Restore()"});
  platform::testing::SetDirectSoundDeviceLost(device->GetDirectSound(), false);
}

TEST_F(WaveSoundTest, StopOnAStreamThatIsNotPlaying) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  const Fixture f = Chirp("idle.wav", 3.2);
  CWaveSoundDSStream stream(device);
  EXPECT_FALSE(stream.Stop());  // nothing loaded
  ASSERT_TRUE(stream.Load(f.path));
  EXPECT_TRUE(stream.Stop());
  EXPECT_FALSE(stream.IsPlay());
  EXPECT_FALSE(stream.IsRunning());
  EXPECT_DOUBLE_EQ(stream.GetLength(), 3.2);
  ASSERT_TRUE(stream.SetCurrentPos(1.25));
  EXPECT_DOUBLE_EQ(stream.GetCurrentPos(), 1.25);
}

TEST_F(WaveSoundTest, SampleMusicLoopJoinsItsStartWithoutAGap) {
  CDirectSound* device = OpenDevice(AudioOutput::Manual);
  // The build's own description of the sample loop, made into Ogg Vorbis as the build does.
  std::ifstream in(std::string(ORVANE_TEST_SOURCE_DIR) + "/../data/sound/bgm/loop01.sound", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(Tools::MakeSoundFile(text, true, &bytes, &error)) << error;
  tmp_.WriteNative("loop01.ogg", std::string(bytes.begin(), bytes.end()));
  const std::string path = tmp_.Path("loop01.ogg");
  // What the reader decodes for 9 s of looping from the start.
  const std::size_t total = Frames(9.0);
  CAudioFile reader;
  ASSERT_TRUE(reader.Load(path));
  const double length = reader.GetLength();
  Samples decoded(2 * total);
  ASSERT_EQ(reader.Read(decoded.data(), static_cast<std::uint32_t>(4 * total), true, nullptr), 4 * total);

  StreamGate gate;
  CWaveSoundDS sound(device);
  ASSERT_TRUE(sound.Load(path));
  ASSERT_NE(dynamic_cast<CWaveSoundDSStream*>(sound.GetPlayer()), nullptr);
  ASSERT_TRUE(sound.Play(true, 0.0));
  const Samples heard = HearSeconds(gate, 9);
  ASSERT_EQ(heard.size(), decoded.size());
  EXPECT_TRUE(heard == decoded);
  // At the loop point the wave goes on as smoothly as anywhere inside the loop: no gap, no step.
  const std::size_t join = Frames(length);
  auto largestStep = [&](std::size_t from, std::size_t to) {
    int largest = 0;
    for (std::size_t i = from; i + 1 < to; ++i) largest = std::max(largest, std::abs(heard[2 * i + 2] - heard[2 * i]));
    return largest;
  };
  EXPECT_LE(largestStep(join - 441, join + 441), largestStep(Frames(0.5), Frames(7.5)));
  std::size_t silentRun = 0;
  std::size_t longest = 0;
  for (std::size_t i = join - 441; i < join + 441; ++i) {
    silentRun = heard[2 * i] == 0 ? silentRun + 1 : 0;
    longest = std::max(longest, silentRun);
  }
  EXPECT_LT(longest, 4u);
}

// ---- streams in real time ----

// Where the first samples of the expected sound start in one channel of the output; npos when absent.
std::size_t Onset(const Samples& out, int channel, const Fixture& f) {
  const std::size_t frames = out.size() / 2;
  for (std::size_t at = 0; at + 64 <= frames; ++at) {
    bool same = true;
    for (std::size_t i = 0; i < 64 && same; ++i) same = out[2 * (at + i) + channel] == f.samples[2 * i + channel];
    if (same) return at;
  }
  return std::string::npos;
}

Samples Channel(const Samples& s, int channel, std::size_t from, std::size_t frames) {
  Samples out;
  for (std::size_t i = from; i < from + frames && 2 * i + 1 < s.size(); ++i) out.push_back(s[2 * i + channel]);
  return out;
}

TEST_F(WaveSoundTest, RealTimeStreamsLoopSeamlesslyAndEndInSilence) {
  CDirectSound* device = OpenDevice(AudioOutput::RealTime);
  const Fixture looping = Chirp("rt-loop.wav", 3.2);
  const Fixture once = Make("rt-once.wav", "volume=0.8 length=3.3 ramp 2500-300 3.3");
  CWaveSoundDS left(device);
  CWaveSoundDS right(device);
  ASSERT_TRUE(left.Load(looping.path));
  ASSERT_TRUE(right.Load(once.path));
  // Each stream is heard alone in one channel.
  ASSERT_TRUE(left.SetPan(-10000));
  ASSERT_TRUE(right.SetPan(10000));
  ASSERT_TRUE(left.Play(true, 0.0));
  ASSERT_TRUE(right.Play(false, 0.0));
  ASSERT_TRUE(Eventually([&] { return !right.IsPlay(); }));
  EXPECT_DOUBLE_EQ(right.GetCurrentPos(), 0.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(left.IsPlay());
  const double position = left.GetCurrentPos();
  // Taken before the stop ramp changes the level.
  const Samples out = platform::testing::TakeAudioOutput();
  left.Stop();

  const std::size_t l = Onset(out, 0, looping);
  ASSERT_NE(l, std::string::npos);
  const std::size_t heard = out.size() / 2 - l;
  ASSERT_GT(heard, looping.Frames() + Frames(0.2));
  const Samples expectedLeft = Expected(looping, 0, heard, true);
  EXPECT_EQ(Channel(out, 0, l, heard), Channel(expectedLeft, 0, 0, heard));
  EXPECT_LT(position, 1.0);  // back near the start after the wrap

  const std::size_t r = Onset(out, 1, once);
  ASSERT_NE(r, std::string::npos);
  const std::size_t tail = out.size() / 2 - r;
  ASSERT_GT(tail, once.Frames());
  EXPECT_EQ(Channel(out, 1, r, tail), Channel(Expected(once, 0, tail, false), 1, 0, tail));
}

}  // namespace
