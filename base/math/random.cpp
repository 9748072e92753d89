/*
 * Produces repeatable pseudo-random 32-bit numbers from a state array. Seeding fills the array,
 * and GenRand hands out its words one by one, scrambling the bits of each. Once all are used, the
 * whole array is renewed in place.
 */
#include "base/math/random.h"

#include "platform/win32/kernel.h"

namespace VaduZiriZOV4er::Base::Math {

namespace {
constexpr int kShift = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr std::uint32_t kDefaultSeed = 4357;

std::uint32_t Twist(std::uint32_t upper, std::uint32_t lower, std::uint32_t shifted) {
  const std::uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
  return shifted ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrixA : 0u);
}
}  // namespace

CRandom::CRandom() { SetSeed(timeGetTime()); }

void CRandom::SetSeed(std::uint32_t seed) {
  std::uint32_t x = seed;
  // Each word joins the upper halves of two successive generator values, with arithmetic wrapping
  // at 32 bits. Seed 1 gives 0 and then 69070 >> 16 = 1, so the first word is 1.
  for (std::uint32_t& word : m_State) {
    word = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word |= x >> 16;
    x = 69069u * x + 1u;
  }
  m_Index = kStateSize;
}

std::uint32_t CRandom::GenRand() {
  if (m_Index >= kStateSize) {
    if (m_Index == kStateSize + 1) SetSeed(kDefaultSeed);
    int k = 0;
    for (; k < kStateSize - kShift; ++k) m_State[k] = Twist(m_State[k], m_State[k + 1], m_State[k + kShift]);
    for (; k < kStateSize - 1; ++k) {
      // From k = 227 the index k + 397 wraps to 0, reading words already renewed in this pass, so
      // the loops must run upwards.
      m_State[k] = Twist(m_State[k], m_State[k + 1], m_State[k + kShift - kStateSize]);
    }
    m_State[kStateSize - 1] = Twist(m_State[kStateSize - 1], m_State[0], m_State[kShift - 1]);
    m_Index = 0;
  }
  std::uint32_t y = m_State[m_Index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

std::uint32_t CRandom::GetRandom(std::uint32_t n) { return n == 0 ? 0 : GenRand() % n; }

}  // namespace VaduZiriZOV4er::Base::Math
