// The distortion noise rows: ramps of signed steps in one channel around the neutral texel, drawn from the
// generator the caller hands in.
#include "transitions/distortion/distortion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using VaduZiriZOV4er::Base::Math::CRandom;

std::vector<std::uint32_t> Fill(int length, int amplitude, G3D::NoiseRamp ramp, G3D::NoiseChannel channel,
                                std::uint32_t seed) {
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(length) * G3D::kDistortionNoiseRows, 0u);
  CRandom random;
  random.SetSeed(seed);
  G3D::FillDistortionNoise(reinterpret_cast<std::uint8_t*>(texels.data()), length * 4, length, amplitude, ramp,
                           channel, random);
  return texels;
}

// The signed step of a texel in the channel; every other byte must be 128.
int Step(std::uint32_t texel, G3D::NoiseChannel channel) {
  const int shift = channel == G3D::NoiseChannel::kRed ? 16 : 8;
  EXPECT_EQ(texel | (0xFFu << shift), 0x80808080u | (0xFFu << shift)) << std::hex << texel;
  return static_cast<int>((texel >> shift) & 0xFF) - 128;
}

TEST(DistortionNoiseTest, AmplitudeZeroIsNeutralEverywhere) {
  for (const auto ramp : {G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseRamp::kUpperHalf}) {
    for (const std::uint32_t texel : Fill(37, 0, ramp, G3D::NoiseChannel::kRed, 1)) {
      ASSERT_EQ(texel, G3D::kNeutralNoiseTexel);
    }
  }
}

TEST(DistortionNoiseTest, RowsAreChainsOfDescendingRampsWithinTheAmplitude) {
  const struct {
    int amplitude;
    G3D::NoiseRamp ramp;
    G3D::NoiseChannel channel;
    int shortest;  // the least ramp length j
  } cases[] = {{126, G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseChannel::kRed, 0},
               {63, G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseChannel::kGreen, 0},
               {100, G3D::NoiseRamp::kUpperHalf, G3D::NoiseChannel::kGreen, 50},
               {200, G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseChannel::kRed, 0}};  // taken as 128
  constexpr int kLength = 300;
  for (const auto& c : cases) {
    const auto texels = Fill(kLength, c.amplitude, c.ramp, c.channel, 7);
    const int limit = std::min(c.amplitude, 128) - 1;
    for (int y = 0; y < G3D::kDistortionNoiseRows; ++y) {
      int previous = 0;
      bool skipped = false;  // the skip at the row's start is used up once a step other than 0 was written
      for (int x = 0; x < kLength; ++x) {
        const int k = Step(texels[static_cast<std::size_t>(y) * kLength + x], c.channel);
        ASSERT_LE(std::abs(k), limit) << c.amplitude << " row " << y;
        // Within a ramp each step is one less; the next ramp (+j, or a neutral texel for j = 0) starts only
        // after the previous one reached -j.
        if (skipped && k != previous - 1) {
          ASSERT_LE(previous, 0) << "a ramp breaks off before its end, row " << y << " x " << x;
          ASSERT_TRUE(k >= std::max(c.shortest, 1) || (c.shortest == 0 && k == 0)) << c.amplitude << " row " << y << " x " << x << ": " << previous << " then " << k;
        }
        previous = k;
        skipped = skipped || k != 0;
      }
    }
  }
}

TEST(DistortionNoiseTest, TheSameSeedGivesTheSameNoise) {
  const auto a = Fill(64, 90, G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseChannel::kRed, 42);
  EXPECT_EQ(a, Fill(64, 90, G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseChannel::kRed, 42));
  EXPECT_NE(a, Fill(64, 90, G3D::NoiseRamp::kUpToAmplitude, G3D::NoiseChannel::kRed, 43));
}

}  // namespace
