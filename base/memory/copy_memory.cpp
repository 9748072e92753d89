#include "base/memory/copy_memory.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define ORVANE_SSE_COPY 1
#endif

namespace VaduZiriZOV4er::Base {
namespace {

using Byte = unsigned char;

// n / 4 four-byte words, then n % 4 single bytes.
inline void CopyWordsAndBytes(Byte*& d, const Byte*& s, std::size_t n) {
  std::size_t words = n / 4;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint32_t w;
    std::memcpy(&w, s, 4);
    std::memcpy(d, &w, 4);
    d += 4;
    s += 4;
  }
  for (std::size_t i = 0; i < n % 4; ++i) *d++ = *s++;
}

// A copy under 64 bytes with plain moves: two possibly overlapping moves of the largest width that fits,
// which writes the same bytes as the word-and-byte loop without its per-word steps.
inline void CopySmall(Byte* d, const Byte* s, std::size_t n) {
  auto two = [&](auto word) {
    using W = decltype(word);
    W a, b;
    std::memcpy(&a, s, sizeof(W));
    std::memcpy(&b, s + n - sizeof(W), sizeof(W));
    std::memcpy(d, &a, sizeof(W));
    std::memcpy(d + n - sizeof(W), &b, sizeof(W));
  };
  struct W16 {
    std::uint64_t lo, hi;
  };
  struct W32 {
    W16 lo, hi;
  };
  if (n >= 32) {
    two(W32{});
  } else if (n >= 16) {
    two(W16{});
  } else if (n >= 8) {
    two(std::uint64_t{});
  } else if (n >= 4) {
    two(std::uint32_t{});
  } else {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

constexpr std::size_t kBlock = 64;
constexpr std::size_t kPrefetchAhead = 568;
constexpr std::size_t kStreamBlocks = 1024;    // from here on, non-temporal stores
constexpr std::size_t kChunkedBlocks = 3152;   // from here on (201,728 bytes), chunks that are touched first
constexpr std::size_t kChunkBlocks = 128;      // 8 KB

#ifdef ORVANE_SSE_COPY
inline void CachedBlock(Byte* d, const Byte* s) {
  // Blocks copied through the cache are prefetched into it.
  _mm_prefetch(reinterpret_cast<const char*>(s + kPrefetchAhead), _MM_HINT_T0);
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
  __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), b);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), c);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), e);
}

// Non-temporal stores: 16-byte ones when the destination allows, else 8-byte ones (it is 8-byte aligned).
template <bool kAligned16>
inline void StreamBlock(Byte* d, const Byte* s) {
  __m128i v[4];
  for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
  if constexpr (kAligned16) {
    for (int i = 0; i < 4; ++i) _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16 * i), v[i]);
  } else {
    for (int i = 0; i < 4; ++i) {
      long long lo = _mm_cvtsi128_si64(v[i]);
      long long hi = _mm_cvtsi128_si64(_mm_unpackhi_epi64(v[i], v[i]));
      _mm_stream_si64(reinterpret_cast<long long*>(d + 16 * i), lo);
      _mm_stream_si64(reinterpret_cast<long long*>(d + 16 * i + 8), hi);
    }
  }
}

template <bool kAligned16>
void StreamBlocks(Byte*& d, const Byte*& s, std::size_t blocks) {
  for (std::size_t i = 0; i < blocks; ++i) {
    _mm_prefetch(reinterpret_cast<const char*>(s + kPrefetchAhead), _MM_HINT_NTA);
    StreamBlock<kAligned16>(d, s);
    d += kBlock;
    s += kBlock;
  }
}

template <bool kAligned16>
void ChunkedBlocks(Byte*& d, const Byte*& s, std::size_t blocks) {
  while (blocks >= kChunkBlocks) {
    // Touch the chunk's source, one word in every 64 bytes, from its end backwards, so that the copy below
    // finds it in the cache.
    volatile std::uint32_t sink = 0;
    for (std::size_t off = kChunkBlocks * kBlock; off >= kBlock; off -= kBlock) {
      std::uint32_t w;
      std::memcpy(&w, s + off - kBlock, 4);
      sink = sink + w;
    }
    (void)sink;
    for (std::size_t i = 0; i < kChunkBlocks; ++i) {
      StreamBlock<kAligned16>(d, s);
      d += kBlock;
      s += kBlock;
    }
    blocks -= kChunkBlocks;
  }
  StreamBlocks<kAligned16>(d, s, blocks);
}
#endif

}  // namespace

namespace {

__attribute__((noinline)) void* CopyLarge(Byte* d, const Byte* s, std::size_t n, Auxiliary::CopyClass kind) {
  using Auxiliary::CopyClass;
  void* dst = d;
#ifdef ORVANE_SSE_COPY
  if (!(n > 32768 && n <= 65536)) {
    std::size_t head = (8 - (reinterpret_cast<std::uintptr_t>(d) & 7)) & 7;
    for (std::size_t i = 0; i < head; ++i) *d++ = *s++;
    n -= head;
  }
  // The streamed classes store 16 bytes at a time without the cache: one more 8-byte move makes an 8-byte
  // aligned destination 16-byte aligned.
  if (kind != CopyClass::kCached && (reinterpret_cast<std::uintptr_t>(d) & 15) == 8) {
    std::memcpy(d, s, 8);
    d += 8;
    s += 8;
    n -= 8;
  }
  // The class was fixed by the whole size: the alignment moves above never push a copy into a neighbour.
  std::size_t blocks = n / kBlock;
  std::size_t rest = n % kBlock;
  bool aligned16 = (reinterpret_cast<std::uintptr_t>(d) & 15) == 0;
  if (kind == CopyClass::kCached) {
    for (std::size_t i = 0; i < blocks; ++i) {
      CachedBlock(d, s);
      d += kBlock;
      s += kBlock;
    }
  } else if (kind == CopyClass::kStreamed) {
    aligned16 ? StreamBlocks<true>(d, s, blocks) : StreamBlocks<false>(d, s, blocks);
  } else {
    aligned16 ? ChunkedBlocks<true>(d, s, blocks) : ChunkedBlocks<false>(d, s, blocks);
  }
  CopyWordsAndBytes(d, s, rest);
  // Make the non-temporal stores visible before returning.
  _mm_sfence();
#else
  (void)kind;
  std::memcpy(d, s, n);
#endif
  return dst;
}

}  // namespace

namespace Auxiliary {

CopyClass ClassOfCopy(std::size_t n) {
  const std::size_t blocks = n / kBlock;
  if (blocks == 0) return CopyClass::kSmall;
  if (blocks < kStreamBlocks) return CopyClass::kCached;
  if (blocks < kChunkedBlocks) return CopyClass::kStreamed;
  return CopyClass::kChunked;
}

void* CopyMemoryBlocks(void* dst, const void* src, std::size_t n, CopyClass* taken) {
  auto* d = static_cast<Byte*>(dst);
  auto* s = static_cast<const Byte*>(src);
  const CopyClass kind = ClassOfCopy(n);
  if (taken != nullptr) *taken = kind;
  if (kind == CopyClass::kSmall) {
    CopySmall(d, s, n);
    return dst;
  }
  return CopyLarge(d, s, n, kind);
}

}  // namespace Auxiliary

void* CopyMemoryFast(void* dst, const void* src, std::size_t n) {
  // Every size takes the C library's copy: it picks its own moves, alignment and non-temporal threshold for the
  // processor and measures at least as fast as the SSE block copy in each class and as the plain moves below
  // 64 bytes (bench_copy_memory).
  return std::memcpy(dst, src, n);
}

}  // namespace VaduZiriZOV4er::Base
