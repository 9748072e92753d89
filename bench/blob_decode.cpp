// Decoding the same data through the blob codec (head unscramble, size checks, allocation) and through raw
// zlib uncompress into a ready buffer.
#include "base/file/pak.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::File::CZip;

// Picture-like data: runs and gradients with some noise.
std::string SampleData(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>((i / 64) % 3 == 0 ? (x >> 24) & 0x0F : (i & 0xFF));
  }
  return s;
}

void BM_BlobCodec(benchmark::State& state) {
  const std::string data = SampleData(static_cast<std::size_t>(state.range(0)));
  CZip enc;
  enc.Compress(data.data(), static_cast<std::uint32_t>(data.size()));
  const std::vector<std::uint8_t> blob(enc.GetCompressed(), enc.GetCompressed() + enc.GetCompressedSize());
  std::vector<std::uint8_t> work(blob.size());
  for (auto _ : state) {
    work = blob;  // decoding changes the caller's buffer
    CZip dec;
    dec.SetCompressed(work.data(), static_cast<std::uint32_t>(work.size()));
    if (!dec.Uncompress()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(dec.GetUncompressed());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_RawZlib(benchmark::State& state) {
  const std::string data = SampleData(static_cast<std::size_t>(state.range(0)));
  uLongf streamSize = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> stream(streamSize);
  compress2(stream.data(), &streamSize, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
  stream.resize(streamSize);
  std::vector<std::uint8_t> work(stream.size());
  std::vector<std::uint8_t> out(data.size());
  for (auto _ : state) {
    work = stream;  // the same copy as the codec's run, so both sides pay for it
    uLongf outSize = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &outSize, work.data(), static_cast<uLong>(work.size())) != Z_OK) {
      state.SkipWithError("decode failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

BENCHMARK(BM_BlobCodec)->Arg(4096)->Arg(256 << 10)->Arg(4 << 20);
BENCHMARK(BM_RawZlib)->Arg(4096)->Arg(256 << 10)->Arg(4 << 20);

}  // namespace

BENCHMARK_MAIN();
