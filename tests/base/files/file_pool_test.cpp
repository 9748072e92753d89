#include "base/file/file_pool.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace VaduZiriZOV4er::Base;
using File::CFilePool;
using orvane_test::TempFolder;

// Waits (at most two seconds) until done() holds.
bool WaitFor(const std::function<bool()>& done) {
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
  ASSERT_TRUE(WaitFor([&] { return pool.GetLoadedCount() == 3; }));
  EXPECT_EQ(pool.GetOpenAttempts(), 3u);

  // A later request is served; the missing file's entry is not opened again.
  EXPECT_TRUE(pool.Request(tmp.Path("b.txt")));
  ASSERT_TRUE(WaitFor([&] { return pool.GetLoadedCount() == 4; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(pool.GetOpenAttempts(), 4u);

  // A purge empties the pool and the thread then sleeps until the next request.
  pool.Purge();
  EXPECT_EQ(pool.GetEntryCount(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(pool.GetOpenAttempts(), 4u);
  EXPECT_TRUE(pool.Request(tmp.Path("a.txt")));  // requested anew after the purge: opened again
  ASSERT_TRUE(WaitFor([&] { return pool.GetOpenAttempts() == 5; }));
}

TEST(FilePool, StopsWhenAskedAsAtShutDown) {
  auto* manager = Thread::CThreadManager::GetInstance();
  const std::size_t before = manager->GetCount();
  {
    CFilePool pool;
    EXPECT_EQ(manager->GetCount(), before + 1);
    // The shut-down asks every thread to stop; the pool's thread wakes from its wait and ends.
    pool.RequestStop();
    EXPECT_TRUE(WaitFor([&] { return manager->GetCount() == before; }));
    EXPECT_FALSE(pool.IsRunning());
  }
  EXPECT_EQ(manager->GetCount(), before);
}

}  // namespace
