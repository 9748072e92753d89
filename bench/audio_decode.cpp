// Decoding a 60-second 44.1 kHz stereo Ogg Vorbis file through the Ogg reader (CFile callbacks, 64 KiB
// requests) beside a plain vorbisfile ov_read loop over the same file (stdio), each opening and decoding the
// whole file per iteration. The file is made at start with the sound generator. Throughput is measured on the
// process's CPU time (both sides run on one thread), which a shared, loaded machine disturbs least.
#include "sound/audiofile/audio_file_ogg.h"

#include "platform/win32/path.h"
#include "tools/soundgen/sound_gen.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::Sound::CAudioFileOGG;

constexpr std::uint32_t kRequest = 64 * 1024;
constexpr std::int64_t kDecodedBytes = 60LL * 44100 * 4;

// The generated file, removed at exit.
class SampleFile {
 public:
  SampleFile() {
    char folder[] = "/tmp/orvane-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    native_ = folder_ + "/music.ogg";
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A changing chord progression with glides, so the encoder has real work on every block.
    const char* description =
        "rate=44100 channels=2 length=60 chord 262+330+392 1.5, ramp 200-1200 1, chord 220+277+330+440 1.5, "
        "tone 523 0.5, ramp 900-300 1";
    if (!VaduZiriZOV4er::Tools::MakeSoundFile(description, true, &bytes, &error)) return;
    if (FILE* f = std::fopen(native_.c_str(), "wb")) {
      ok_ = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
      ok_ = std::fclose(f) == 0 && ok_;
    }
  }
  ~SampleFile() {
    if (!native_.empty()) unlink(native_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  bool ok() const { return ok_; }
  const std::string& native() const { return native_; }
  std::string path() const { return platform::FromNativePath(native_); }

 private:
  std::string folder_;
  std::string native_;
  bool ok_ = false;
};

const SampleFile& Sample() {
  static SampleFile file;
  return file;
}

void BM_PlainOvRead(benchmark::State& state) {
  if (!Sample().ok()) return state.SkipWithError("no sample file");
  std::vector<char> buffer(kRequest);
  for (auto _ : state) {
    OggVorbis_File vf;
    if (ov_fopen(Sample().native().c_str(), &vf) != 0) return state.SkipWithError("ov_fopen failed");
    std::int64_t total = 0;
    while (true) {
      const long r = ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, nullptr);
      if (r == 0) break;
      if (r > 0) total += r;
    }
    ov_clear(&vf);
    if (total != kDecodedBytes) return state.SkipWithError("short decode");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kDecodedBytes);
}
BENCHMARK(BM_PlainOvRead)->Unit(benchmark::kMillisecond);

void BM_AudioFileOGG(benchmark::State& state) {
  if (!Sample().ok()) return state.SkipWithError("no sample file");
  std::vector<char> buffer(kRequest);
  for (auto _ : state) {
    CAudioFileOGG reader;
    if (!reader.Load(Sample().path())) return state.SkipWithError("Load failed");
    std::int64_t total = 0;
    int end = 0;
    while (end == 0) total += reader.Read(buffer.data(), kRequest, false, &end);
    reader.Release();
    if (total != kDecodedBytes) return state.SkipWithError("short decode");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kDecodedBytes);
}
BENCHMARK(BM_AudioFileOGG)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
