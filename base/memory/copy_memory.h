// The block copy used for large in-memory copies.
#pragma once

#include <cstddef>

namespace VaduZiriZOV4er::Base {

// Copies n bytes (the ranges must not overlap). Small copies use word moves; medium blocks are copied through
// the cache with prefetching; large ones are streamed past the cache. Without SSE it is memcpy. Returns dst.
void* CopyMemoryFast(void* dst, const void* src, std::size_t n);

namespace Auxiliary {
// The SSE block copy itself, whatever the processor reports (tests and benchmarks call it directly).
void* CopyMemoryBlocks(void* dst, const void* src, std::size_t n);
}  // namespace Auxiliary

}  // namespace VaduZiriZOV4er::Base
