// A small mutation fuzzer for the loaders of outside data, run inside a test program: each round takes one of
// the seeds, applies one to four random changes (bit flips, bytes or little-endian 32-bit fields set to edge
// values, cuts, repeated or dropped runs, inserted bytes) and hands the result to the loader, which must stay
// clean under the sanitizers and keep its own promises (the caller's checks). The rounds are repeatable: round
// r of a run with a given seed always makes the same input. A run lasts about ORVANE_FUZZ_SECONDS seconds (2
// unless set) and at most maxRounds rounds; a failing round names its number in the test's trace.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace orvane_test {

// The files of a seed folder below tests/ (ORVANE_TEST_SOURCE_DIR), each as bytes; empty when there are none.
inline std::vector<std::string> ReadSeeds(const std::vector<std::string>& files) {
  std::vector<std::string> seeds;
  for (const std::string& name : files) {
    std::ifstream in(std::string(ORVANE_TEST_SOURCE_DIR) + "/" + name, std::ios::binary);
    if (in) seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

class MutationFuzzer {
 public:
  explicit MutationFuzzer(std::uint32_t seed) : seed_(seed) {}

  // Round r's input made from the seeds.
  std::string Mutate(const std::vector<std::string>& seeds, std::uint64_t round) const {
    std::mt19937_64 rng(seed_ * 0x9E3779B97F4A7C15ull + round);
    std::string data = seeds[rng() % seeds.size()];
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < changes; ++i) MutateOnce(data, rng);
    return data;
  }

  // Runs the loader on mutations until the time or the rounds run out; returns the rounds run.
  std::uint64_t Run(const std::vector<std::string>& seeds, const std::function<void(const std::string&)>& load,
                    std::uint64_t maxRounds = 1000000) const {
    if (seeds.empty()) {
      ADD_FAILURE() << "no seeds";
      return 0;
    }
    double seconds = 2.0;
    if (const char* env = std::getenv("ORVANE_FUZZ_SECONDS")) seconds = std::atof(env);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t round = 0;
    for (; round < maxRounds && std::chrono::steady_clock::now() < end; ++round) {
      SCOPED_TRACE(testing::Message() << "fuzz round " << round << " of seed " << seed_);
      load(round < seeds.size() ? seeds[round] : Mutate(seeds, round));  // the seeds themselves first
      if (testing::Test::HasFatalFailure() || testing::Test::HasNonfatalFailure()) break;
    }
    return round;
  }

 private:
  static std::uint32_t EdgeValue(std::mt19937_64& rng) {
    static const std::uint32_t kEdges[] = {0u,          1u,          2u,          0x7Fu,       0x80u,
                                           0xFFu,       0x100u,      0xFFFFu,     0x10000u,    0x7FFFFFFFu,
                                           0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 1000u,       1001u,
                                           60u,         61u,         100u,        101u,        0x3B9ACA00u};
    return kEdges[rng() % (sizeof kEdges / sizeof kEdges[0])];
  }
  // A position, half of the time within the last 4 KB, where lists and counts usually sit.
  static std::size_t Position(const std::string& data, std::mt19937_64& rng) {
    if (data.empty()) return 0;
    if (data.size() > 4096 && rng() % 2 == 0) return data.size() - 1 - rng() % 4096;
    return rng() % data.size();
  }
  static void MutateOnce(std::string& data, std::mt19937_64& rng) {
    const std::size_t at = Position(data, rng);
    switch (rng() % 7) {
      case 0:
        if (!data.empty()) data[at] = static_cast<char>(data[at] ^ (1 << (rng() % 8)));
        break;
      case 1:
        if (!data.empty()) data[at] = static_cast<char>(EdgeValue(rng));
        break;
      case 2: {
        if (data.size() < 4) break;
        const std::uint32_t v = EdgeValue(rng);
        const std::size_t p = std::min(at, data.size() - 4);
        for (int b = 0; b < 4; ++b) data[p + b] = static_cast<char>(v >> (8 * b));
        break;
      }
      case 3:
        data.resize(at);  // cut
        break;
      case 4: {
        const std::size_t n = std::min<std::size_t>(1 + rng() % 64, data.size() - at);
        data.insert(at, data.substr(at, n));  // a run repeated
        break;
      }
      case 5: {
        const std::size_t n = std::min<std::size_t>(1 + rng() % 64, data.size() - at);
        data.erase(at, n);
        break;
      }
      default:
        data.insert(at, 1 + rng() % 8, static_cast<char>(EdgeValue(rng)));
        break;
    }
  }

  std::uint32_t seed_;
};

}  // namespace orvane_test
