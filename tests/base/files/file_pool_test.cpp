#include "base/file/file_pool.h"

#include "base/file/pak.h"
#include "base/file/pak_format.h"
#include "platform/testing.h"
#include "platform/win32/kernel.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace VaduZiriZOV4er::Base;
using File::CFilePool;
using orvane_test::TempFolder;

// Waits (at most two seconds) until done() holds.
bool WaitForPool(const std::function<bool()>& done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

TEST(FilePool, RequestsCollapseAndMissingFilesAreNotRetried) {
  TempFolder tmp;
  tmp.WriteNative("a.txt", "a");
  tmp.WriteNative("b.txt", "b");
  CFilePool pool;
  EXPECT_EQ(pool.GetPriority(), -2);

  EXPECT_FALSE(pool.Request(""));
  EXPECT_EQ(pool.GetEntryCount(), 0u);
  EXPECT_TRUE(pool.Request(tmp.Path("a.txt")));
  EXPECT_TRUE(pool.Request(tmp.Path("a.txt")));
  EXPECT_TRUE(pool.Request(tmp.Path("A.TXT")));  // another spelling is another entry
  EXPECT_TRUE(pool.Request(tmp.Path("missing.txt")));
  EXPECT_EQ(pool.GetEntryCount(), 3u);
  ASSERT_TRUE(WaitForPool([&] { return pool.GetLoadedCount() == 3; }));
  EXPECT_EQ(pool.GetOpenAttempts(), 3u);

  // A later request is served; the missing file's entry is not opened again.
  EXPECT_TRUE(pool.Request(tmp.Path("b.txt")));
  ASSERT_TRUE(WaitForPool([&] { return pool.GetLoadedCount() == 4; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(pool.GetOpenAttempts(), 4u);

  // A purge empties the pool and the thread then sleeps until the next request.
  pool.Purge();
  EXPECT_EQ(pool.GetEntryCount(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(pool.GetOpenAttempts(), 4u);
  EXPECT_TRUE(pool.Request(tmp.Path("a.txt")));  // requested anew after the purge: opened again
  ASSERT_TRUE(WaitForPool([&] { return pool.GetOpenAttempts() == 5; }));
}

// A directory pak "<folder>.pak" holding one entry.
void WriteDirectoryPak(const TempFolder& tmp, const std::string& folder, const std::string& name,
                       const std::string& data) {
  namespace Fmt = File::PakFormat;
  File::CZip zip;
  ASSERT_TRUE(zip.Compress(data.data(), static_cast<std::uint32_t>(data.size())));
  const std::uint32_t n = static_cast<std::uint32_t>(name.size() + 1);
  const std::uint32_t indexSize = 4 + n + 8 + 4;
  const std::uint32_t key = Fmt::NameKey(name);
  std::string pak(Fmt::kDirectoryMagic, Fmt::kMagicSize);
  auto u32 = [&](std::uint32_t v) {
    std::uint8_t b[4];
    Fmt::WriteU32(b, v);
    pak.append(reinterpret_cast<const char*>(b), 4);
  };
  u32(indexSize);
  u32(n);
  pak.append(name.c_str(), n);
  u32(static_cast<std::uint32_t>(Fmt::kHeaderSize + indexSize) ^ key);
  u32(zip.GetCompressedSize() ^ key);
  u32(0);
  pak.append(reinterpret_cast<const char*>(zip.GetCompressed()), zip.GetCompressedSize());
  tmp.WriteNative(folder + ".pak", pak);
}

// The game thread's Request and Purge never wait for the pool's thread while it reads and decodes an entry.
TEST(FilePool, RequestAndPurgeDoNotWaitForAnOpenUnderWay) {
  TempFolder tmp;
  WriteDirectoryPak(tmp, "d", "big.bin", std::string(100000, 'x'));
  CFilePool pool;
  // The pool's reads stop in the middle of the open until released.
  std::atomic<bool> inside{false}, release{false};
  const std::uint32_t poolThread = pool.GetThreadId();
  platform::testing::SetFileTransferHook([&](bool write, std::uint32_t n) -> std::int64_t {
    if (!write && GetCurrentThreadId() == poolThread) {
      inside = true;
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return n;
  });
  EXPECT_TRUE(pool.Request(tmp.Path("d\\big.bin")));
  const bool reading = WaitForPool([&] { return inside.load(); });
  EXPECT_TRUE(reading);
  std::atomic<bool> done{false};
  std::thread game([&] {
    pool.Request(tmp.Path("other.bin"));
    pool.Purge();
    done = true;
  });
  EXPECT_TRUE(WaitForPool([&] { return done.load(); })) << "the game thread waited for the open";
  release = true;
  game.join();
  platform::testing::SetFileTransferHook(nullptr);
  // The open finished after the purge is dropped; a new request opens the entry again.
  EXPECT_EQ(pool.GetEntryCount(), 0u);
  EXPECT_TRUE(pool.Request(tmp.Path("d\\big.bin")));
  EXPECT_TRUE(WaitForPool([&] { return pool.GetLoadedCount() == 1; }));
  EXPECT_EQ(pool.GetEntryCount(), 1u);
}

TEST(FilePool, StopsWhenAskedAsAtShutDown) {
  auto* manager = Thread::CThreadManager::GetInstance();
  const std::size_t before = manager->GetCount();
  {
    CFilePool pool;
    EXPECT_EQ(manager->GetCount(), before + 1);
    // The shut-down asks every thread to stop; the pool's thread wakes from its wait and ends.
    pool.RequestStop();
    EXPECT_TRUE(WaitForPool([&] { return manager->GetCount() == before; }));
    EXPECT_FALSE(pool.IsRunning());
  }
  EXPECT_EQ(manager->GetCount(), before);
}

}  // namespace
