// CopyMemoryFast against memcpy on the same buffers, for each size class of the block copy (on both sides of
// each class boundary), with the destination aligned and misaligned; the SSE block copy beside them.
#include "base/memory/copy_memory.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::CopyMemoryFast;

void* Blocks(void* d, const void* s, std::size_t n) {
  return VaduZiriZOV4er::Base::Auxiliary::CopyMemoryBlocks(d, s, n);
}

template <void* (*Copy)(void*, const void*, std::size_t)>
void BM_Copy(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto misalign = static_cast<std::size_t>(state.range(1));
  std::vector<unsigned char> src(n + 64, 1);
  std::vector<unsigned char> dst(n + 64, 0);
  for (auto _ : state) {
    Copy(dst.data() + misalign, src.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
}

void* Memcpy(void* d, const void* s, std::size_t n) { return std::memcpy(d, s, n); }

}  // namespace

// Each size and alignment runs the three copies one after another, so that they meet the same machine load.
int main(int argc, char** argv) {
  for (long n : {63L, 4096L, 40000L, 65535L, 65536L, 131072L, 201727L, 201728L, 1L << 20, 8L << 20, 32L << 20}) {
    for (long misalign : {0L, 1L}) {
      benchmark::RegisterBenchmark("CopyMemoryFast", BM_Copy<CopyMemoryFast>)->Args({n, misalign});
      benchmark::RegisterBenchmark("memcpy", BM_Copy<Memcpy>)->Args({n, misalign});
      benchmark::RegisterBenchmark("CopyMemoryBlocks", BM_Copy<Blocks>)->Args({n, misalign});
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
