// Tone analysis of what SDL's disk audio driver wrote (raw 44.1 kHz 16-bit stereo): the left channel, the first
// sample that is not silence, and the strength of one frequency in a stretch of samples.
#pragma once

#include "support/file_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvane_test {

// The strength of one frequency in a stretch of samples (Goertzel), as an amplitude.
inline double Amplitude(const std::vector<std::int16_t>& s, double frequency) {
  if (s.empty()) return 0.0;
  const double w = 2.0 * M_PI * frequency / 44100.0;
  const double c = 2.0 * std::cos(w);
  double s1 = 0.0;
  double s2 = 0.0;
  for (std::int16_t x : s) {
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / static_cast<double>(s.size());
}

// The left channel of a raw 44.1 kHz 16-bit stereo file.
inline std::vector<std::int16_t> LeftChannel(const std::filesystem::path& path) {
  const std::string bytes = ReadFileBytes(path);
  std::vector<std::int16_t> left;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    left.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  }
  return left;
}

// Index of the first sample that is not silence (the disk driver writes silence from the moment the device opens,
// before the game has started a sound).
inline std::size_t Onset(const std::vector<std::int16_t>& left) {
  std::size_t first = 0;
  while (first < left.size() && left[first] == 0) ++first;
  return first;
}

// The strongest tenth of a second of a frequency over the whole of the samples, and in that tenth the strength of
// another frequency (one no sound played has, as a measure of the noise).
struct ToneStrength {
  double best = 0.0;
  double other = 0.0;
};
inline ToneStrength StrongestTenth(const std::vector<std::int16_t>& left, double frequency, double otherFrequency) {
  ToneStrength strength;
  for (std::size_t at = 0; at + 4410 <= left.size(); at += 4410) {
    const std::vector<std::int16_t> part(left.begin() + static_cast<std::ptrdiff_t>(at),
                                         left.begin() + static_cast<std::ptrdiff_t>(at + 4410));
    const double a = Amplitude(part, frequency);
    if (a > strength.best) strength = {a, Amplitude(part, otherFrequency)};
  }
  return strength;
}

}  // namespace orvane_test
