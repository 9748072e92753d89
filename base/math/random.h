// The Mersenne Twister generator (MT19937) with the seeding of its 1998 reference code.
#pragma once

#include <cstdint>

namespace VaduZiriZOV4er::Base::Math {

class CRandom {
 public:
  static constexpr int kStateSize = 624;

  // Seeds from the millisecond clock.
  CRandom();
  virtual ~CRandom() = default;

  void SetSeed(std::uint32_t seed);
  std::uint32_t GenRand();
  // GenRand() mod n; 0 (without drawing) for n = 0.
  std::uint32_t GetRandom(std::uint32_t n);

 private:
  std::uint32_t m_State[kStateSize] = {};
  std::int32_t m_Index = kStateSize + 1;
};

}  // namespace VaduZiriZOV4er::Base::Math
