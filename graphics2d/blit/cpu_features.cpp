/*
 * Reports the processor's SIMD flags, detected once on first use, unless an override is stored.
 */
#include "graphics2d/blit/cpu_features.h"

#include <atomic>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {
namespace {
// Any negative value means no override; 0 is a real override that reports no features at all.
std::atomic<int> g_forced{-1};

unsigned QueryProcessor() {
  // On other processor families no flag is ever set.
  unsigned flags = 0;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("mmx")) flags |= kCpuMMX;
  if (__builtin_cpu_supports("sse")) flags |= kCpuSSE;
#endif
  return flags;
}
}  // namespace

unsigned GetBlendCpuFeatures() {
  static const unsigned processor = QueryProcessor();
  const int forced = g_forced.load(std::memory_order_relaxed);
  return forced >= 0 ? unsigned(forced) : processor;
}

void SetBlendCpuFeaturesForTesting(int flags) { g_forced.store(flags, std::memory_order_relaxed); }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
