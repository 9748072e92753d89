// The processor features that choose the same-format SIMD blend kernels.
#pragma once

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

constexpr unsigned kCpuMMX = 1;
constexpr unsigned kCpuSSE = 2;

// MMX and SSE as the processor reports them (kCpuMMX | kCpuSSE), unless a test forced other flags.
unsigned GetBlendCpuFeatures();
// Test hook: the blend kernels see these flags from now on; a negative value restores the processor's own.
void SetBlendCpuFeaturesForTesting(int flags);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
