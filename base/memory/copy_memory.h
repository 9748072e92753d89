// The block copy used for large in-memory copies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VaduZiriZOV4er::Base {

// Copies n bytes (the ranges must not overlap) and returns dst. The bytes written are the contract: each size
// class takes whichever copy is fastest on the machine, which on every x86-64 C library measured is the C
// library's own (bench_copy_memory compares the two), small copies included.
void* CopyMemoryFast(void* dst, const void* src, std::size_t n);

namespace Auxiliary {
// The size classes of the SSE block copy, decided by n alone (never by the destination's alignment).
enum class CopyClass : std::uint8_t {
  kSmall,     // n < 64: word and byte moves
  kCached,    // under 1,024 blocks of 64 bytes: through the cache with prefetching
  kStreamed,  // 1,024 to 3,151 blocks: non-temporal stores
  kChunked,   // 3,152 blocks (201,728 bytes) and more: 8 KB chunks touched first, then streamed
};
CopyClass ClassOfCopy(std::size_t n);
// The SSE block copy itself, whatever the processor reports (tests and benchmarks call it directly); the
// class it took goes to *taken when given.
void* CopyMemoryBlocks(void* dst, const void* src, std::size_t n, CopyClass* taken = nullptr);
}  // namespace Auxiliary

}  // namespace VaduZiriZOV4er::Base
