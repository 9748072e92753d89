#include "base/memory/allocator.h"
#include "base/memory/copy_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base;
using Allocator::CAllocatorManager;

// Copies n bytes to a destination at the given misalignment and checks every byte plus guard bytes on both
// sides, for the SSE path and the dispatching entry.
void CheckCopy(std::size_t n, std::size_t misalign) {
  constexpr std::size_t kGuard = 64;
  std::vector<std::uint8_t> src(n + 1);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 131 + 7);
  using Copy = void* (*)(void*, const void*, std::size_t);
  const Copy blocks = [](void* d, const void* s, std::size_t n) { return Auxiliary::CopyMemoryBlocks(d, s, n); };
  for (Copy copy : {blocks, &CopyMemoryFast}) {
    std::vector<std::uint8_t> dst(n + 2 * kGuard + 16, 0xA5);
    // Start from a 16-byte boundary so that the misalignment is exact.
    auto base = reinterpret_cast<std::uintptr_t>(dst.data() + kGuard);
    std::size_t start = kGuard + ((16 - (base & 15)) & 15) + misalign;
    void* r = copy(dst.data() + start, src.data() + 1, n);
    EXPECT_EQ(r, dst.data() + start);
    EXPECT_EQ(std::memcmp(dst.data() + start, src.data() + 1, n), 0) << n << " misaligned by " << misalign;
    for (std::size_t i = 0; i < start; ++i) ASSERT_EQ(dst[i], 0xA5) << "front guard, n=" << n;
    for (std::size_t i = start + n; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xA5) << "back guard, n=" << n;
  }
}

TEST(CopyMemoryFast, ByteExactInEverySizeClass) {
  const struct {
    std::size_t n, misalign;
  } cases[] = {
      {0, 0},      {1, 3},      {63, 1},     {64, 1},      {65, 7},       {40000, 1},     {40000, 0},
      {65536, 5},  {65537, 2},  {200000, 3}, {201727, 1},  {201728, 1},   {201728, 8},    {300000, 4},
      {65543, 7},  {201735, 7}, {8 * 1024 * 1024 + 77, 1},
  };
  for (const auto& c : cases) CheckCopy(c.n, c.misalign);
}

// The class of a block copy follows its size alone: at each boundary the destination's alignment changes
// nothing.
TEST(CopyMemoryFast, ClassesFollowTheSizeWhateverTheAlignment) {
  using Auxiliary::CopyClass;
  const struct {
    std::size_t n;
    CopyClass kind;
  } cases[] = {
      {63, CopyClass::kSmall},         {64, CopyClass::kCached},        {65535, CopyClass::kCached},
      {65536, CopyClass::kStreamed},   {65543, CopyClass::kStreamed},   {201727, CopyClass::kStreamed},
      {201728, CopyClass::kChunked},   {201735, CopyClass::kChunked},
  };
  std::vector<std::uint8_t> src(201735 + 16, 7);
  std::vector<std::uint8_t> dst(201735 + 32);
  for (const auto& c : cases) {
    EXPECT_EQ(Auxiliary::ClassOfCopy(c.n), c.kind) << c.n;
    for (std::size_t misalign = 0; misalign < 16; ++misalign) {
      auto base = reinterpret_cast<std::uintptr_t>(dst.data());
      std::uint8_t* d = dst.data() + ((16 - (base & 15)) & 15) + misalign;
      CopyClass taken = CopyClass::kSmall;
      Auxiliary::CopyMemoryBlocks(d, src.data(), c.n, &taken);
      EXPECT_EQ(taken, c.kind) << c.n << " misaligned by " << misalign;
    }
  }
}

TEST(Allocator, ManagerServesRawBuffersAndNew) {
  void* p = CAllocatorManager::Alloc(100);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 100);
  CAllocatorManager::Free(p);
  CAllocatorManager::Free(nullptr);  // harmless
  ASSERT_NE(CAllocatorManager::GetInstance(), nullptr);
  EXPECT_TRUE(CAllocatorManager::GetInstance()->IsInitialized());
  // Exhaustion: the raw call and the nothrow new give null, the plain new throws.
  EXPECT_EQ(CAllocatorManager::Alloc(SIZE_MAX / 2), nullptr);
  // Direct calls of the allocation functions, which the compiler may not leave out as it may new-expressions.
  EXPECT_EQ(::operator new(SIZE_MAX / 2, std::nothrow), nullptr);
  void* volatile sink = nullptr;
  EXPECT_THROW(sink = ::operator new(SIZE_MAX / 2), std::bad_alloc);
  (void)sink;
}

TEST(Allocator, ManagerEndsWithTheLiveCountAndComesBack) {
  // Bring the live counter to 0 as at exit: the next deletion destroys the manager and the next
  // allocation builds a fresh one.
  const std::int32_t live = Allocator::GetLiveCount();
  ASSERT_GT(live, 0);
  void* a = ::operator new(16);
  for (std::int32_t i = 0; i < live; ++i) Allocator::ReleaseLiveReference();
  ::operator delete(a);
  EXPECT_EQ(CAllocatorManager::GetInstance(), nullptr);
  void* b = ::operator new(16);
  EXPECT_NE(CAllocatorManager::GetInstance(), nullptr);
  for (std::int32_t i = 0; i < live; ++i) Allocator::AddLiveReference();
  ::operator delete(b);
  EXPECT_NE(CAllocatorManager::GetInstance(), nullptr);
}

}  // namespace
