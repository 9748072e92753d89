// Shared by the DirectSound tests.
#pragma once

#include "platform/dsound/dsound.h"

namespace dsound_test {

// A PCM format with its block alignment and byte rate filled in.
inline WAVEFORMATEX Pcm(WORD channels, WORD bits, DWORD rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.wBitsPerSample = bits;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

}  // namespace dsound_test
