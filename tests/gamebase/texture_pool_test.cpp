// The texture pool on the software device: sharing by (name, colour-key switch), reference counts, failed loads,
// unloading and reloading, and requests from a second thread.
#include "gamebase/texture/texture_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/app/app_manager.h"
#include "gamebase_device.h"
#include "platform/win32/kernel.h"
#include "support/eventually.h"
#include "support/read_gate.h"

namespace {

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

using VaduZiriZOV4er::GameBase::CTexturePool;

// The colours carry no alpha bits, because the tests compare them with whole values read back from
// the screen, whose top byte is 0.
constexpr std::uint32_t kRed = 0xFF0000u;
constexpr std::uint32_t kGreen = 0x00FF00u;

class TexturePoolTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    // WriteBmp returns the path of the file, and that string is the name under which the tests ask
    // the pool for the texture.
    red = WriteBmp("red.bmp", 8, 4, [](int, int) { return kRed; });
    green = WriteBmp("green.bmp", 8, 4, [](int, int) { return kGreen; });
  }
  // The colour at (2, 2) after drawing the texture at the origin.
  std::uint32_t Shown(G3D::ITexture* texture) {
    // The point lies inside even the smallest picture used here, 4 by 4. A texture that draws
    // nothing leaves the background, which reads as 0.
    return At(Drawn([texture] { texture->Draw(0.0f, 0.0f, 0xFFFFFFFFu); }), 2, 2);
  }
  std::string red, green;
  // GoogleTest builds a new fixture for each test, so every pool starts without entries.
  CTexturePool pool;
};

TEST_F(TexturePoolTest, SharesOneTexturePerNameAndFlagUntilTheLastRelease) {
  G3D::ITexture* first = pool.CreateTexture(red, false);
  ASSERT_NE(first, nullptr);
  // A repeated request hands out the same pointer and counts as a further reference, so it needs a
  // release of its own.
  EXPECT_EQ(pool.CreateTexture(red, false), first);
  EXPECT_EQ(pool.GetRefCount(first), 2);
  EXPECT_EQ(Shown(first), kRed);

  pool.ReleaseTexture(first);
  EXPECT_EQ(pool.GetRefCount(first), 1);
  EXPECT_EQ(Shown(first), kRed) << "still drawn after one of two releases";
  pool.ReleaseTexture(first);
  EXPECT_EQ(pool.GetEntryCount(), 0);
  pool.ReleaseTexture(first);  // once more than taken: ignored
  EXPECT_EQ(pool.GetEntryCount(), 0);
}

TEST_F(TexturePoolTest, TheColourKeySwitchMakesASecondTextureThatKeysOutGreen) {
  G3D::ITexture* plain = pool.CreateTexture(green, false);
  // The switch is part of the key: the same file is held twice, and only this copy treats pure
  // green as transparent.
  G3D::ITexture* keyed = pool.CreateTexture(green, true);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(keyed, nullptr);
  EXPECT_NE(plain, keyed);
  EXPECT_EQ(pool.GetEntryCount(), 2);
  EXPECT_EQ(Shown(plain), kGreen);
  EXPECT_EQ(Shown(keyed), 0u) << "the key colour is transparent";
  // Names are exact bytes: another spelling of the same file is another entry.
  G3D::ITexture* respelled = pool.CreateTexture(dataHome_.string() + "/./green.bmp", false);
  EXPECT_NE(respelled, plain);
  EXPECT_EQ(pool.GetEntryCount(), 3);
}

TEST_F(TexturePoolTest, AMissingOrBrokenFileGivesNullLeavesNoEntryAndIsTriedAgain) {
  const std::string later = (dataHome_ / "later.bmp").string();
  // The name is asked for while the file is missing, while it is unreadable as a picture and once
  // it is good. A failure must not be remembered, or the last request would fail as well.
  EXPECT_EQ(pool.CreateTexture(later, false), nullptr);
  EXPECT_EQ(pool.GetEntryCount(), 0);
  std::ofstream(later, std::ios::binary) << "BM\x10\0\0\0 not a picture";
  EXPECT_EQ(pool.CreateTexture(later, false), nullptr);
  EXPECT_EQ(pool.CreateTexture("", false), nullptr);
  EXPECT_EQ(pool.GetEntryCount(), 0);
  // Overwrites the same path. The count of 1 afterwards shows that the failed requests left no
  // references behind.
  WriteBmp("later.bmp", 4, 4, [](int, int) { return kRed; });
  G3D::ITexture* loaded = pool.CreateTexture(later, false);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(pool.GetRefCount(loaded), 1);
}

TEST_F(TexturePoolTest, UnloadAndReloadKeepThePointersAndBringThePicturesBack) {
  G3D::ITexture* a = pool.CreateTexture(red, false);
  G3D::ITexture* b = pool.CreateTexture(green, false);
  // Drops the pictures but keeps entries and counts: the pointers held by callers stay valid, draw
  // nothing and need no new request after ReloadAll.
  pool.UnloadAll();
  EXPECT_FALSE(a->IsCreated());
  EXPECT_EQ(Shown(a), 0u);
  EXPECT_EQ(pool.GetRefCount(a), 1);
  pool.ReloadAll();
  EXPECT_EQ(pool.CreateTexture(red, false), a);
  EXPECT_EQ(pool.CreateTexture(green, false), b);
  EXPECT_EQ(Shown(a), kRed);
  EXPECT_EQ(Shown(b), kGreen);
}

TEST_F(TexturePoolTest, NullAndForeignPointersChangeNothing) {
  G3D::ITexture* a = pool.CreateTexture(red, false);
  // Not created by the pool and placed on the stack, so the pool must neither count nor delete it.
  G3D::CTextureMulti foreign;
  pool.ReleaseTexture(nullptr);
  pool.ReleaseTexture(&foreign);
  EXPECT_EQ(pool.GetEntryCount(), 1);
  EXPECT_EQ(pool.GetRefCount(a), 1);
}

TEST_F(TexturePoolTest, ASecondThreadRequestsWhileTheGameThreadReleases) {
  const DWORD owner = GetCurrentThreadId();
  // Atomic because the game thread reads it while the loader runs. The plain counter below is read
  // only after join, which orders the two accesses.
  std::atomic<bool> done{false};
  int served = 0;
  std::thread loader([&] {
    VaduZiriZOV4er::Base::AppFrame::AttachThreadToApp(owner);  // the loader draws on the game's device
    for (int i = 0; i < 100; ++i) {
      // Alternates between the keyed and the plain entry of green. The plain one is also requested
      // by the game thread, so the threads share, create and drop the same entry.
      G3D::ITexture* texture = pool.CreateTexture(green, i % 2 == 0);
      if (texture == nullptr) continue;
      ++served;
      pool.ReleaseTexture(texture);
    }
    done = true;
  });
  // Runs at least 200 rounds and then on until the loader has finished, so the loader has company
  // for its whole run.
  for (int i = 0; i < 200 || !done; ++i) {
    G3D::ITexture* texture = pool.CreateTexture(i % 3 == 0 ? green : red, false);
    if (texture == nullptr) {
      // An ASSERT would leave the test before join, and destroying a thread that is still joinable
      // ends the whole program.
      ADD_FAILURE() << "the game thread's request failed";
      break;
    }
    pool.ReleaseTexture(texture);
  }
  loader.join();
  EXPECT_EQ(served, 100);
  EXPECT_EQ(pool.GetEntryCount(), 0);
}

// A load held on a loader thread (its reads wait at a gate): the game thread's requests for other files return,
// a second request for the held file waits for that entry alone and shares it, and a failed load leaves no
// entry and gives its waiter the failure.
TEST_F(TexturePoolTest, ALoadHeldOnAnotherThreadStallsOnlyRequestsForItsOwnFile) {
  const DWORD owner = GetCurrentThreadId();
  const std::string broken = (dataHome_ / "broken.bmp").string();
  std::ofstream(broken, std::ios::binary) << "BM\x10\0\0\0" << std::string(100, 'x');
  // The same course is run with a load that succeeds and one that fails, since a waiting request
  // has to be woken in both.
  for (const std::string& file : {green, broken}) {
    SCOPED_TRACE(file);
    G3D::ITexture* got[2] = {};
    {
      orvane_test::ReadGate gate;
      const auto request = [&](int n) {
        // n is copied because the parameter is gone once request returns; what is captured by
        // reference lives until the joins. Each thread writes only its own slot of got, so no lock
        // is needed.
        return std::thread([&, n] {
          VaduZiriZOV4er::Base::AppFrame::AttachThreadToApp(owner);
          got[n] = pool.CreateTexture(file, false);
        });
      };
      std::thread first = request(0);
      // Makes sure the first load has begun, so that the second request finds an entry still being
      // loaded.
      ASSERT_TRUE(gate.WaitHeld());
      std::thread second = request(1);
      // Another file, requested while the gate is still closed: this call can return only if the
      // pool does not keep every caller out during a load.
      G3D::ITexture* other = pool.CreateTexture(red, false);
      EXPECT_NE(other, nullptr);
      EXPECT_EQ(Shown(other), kRed);
      pool.ReleaseTexture(other);
      // The second thread reaches its wait at no fixed moment. Opening the gate earlier could let
      // it find a finished entry, and the waiting would go untested.
      EXPECT_TRUE(orvane_test::Eventually([&] { return pool.GetWaiterCount() == 1; }));
      EXPECT_EQ(gate.Held(), 1) << "the waiting request reads nothing itself";
      EXPECT_FALSE(gate.WatchdogOpened()) << "the game thread waited for the held load";
      gate.Open();
      first.join();
      second.join();
    }
    EXPECT_EQ(got[0], got[1]);
    if (file == broken) {
      EXPECT_EQ(got[0], nullptr);
      EXPECT_EQ(pool.GetEntryCount(), 0) << "nothing half-built stays";
      continue;
    }
    ASSERT_NE(got[0], nullptr);
    // One reference for the loading request and one for the waiting one, hence the two releases
    // below.
    EXPECT_EQ(pool.GetRefCount(got[0]), 2);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    EXPECT_EQ(Shown(got[0]), kGreen);
    pool.ReleaseTexture(got[0]);
    pool.ReleaseTexture(got[0]);
    EXPECT_EQ(pool.GetEntryCount(), 0);
  }
}

}  // namespace
