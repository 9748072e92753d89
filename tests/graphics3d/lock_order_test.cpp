// The lock order of the Direct3D layer under load: a worker thread fills, copies and makes default-pool
// textures while the game thread restores the device again and again. A run that locks crosswise never ends, so a
// watchdog ends the program with a message instead of letting the suite hang.
#include "device_test_support.h"

#include "graphics3d/texture/d3d_texture.h"
#include "graphics2d/surface/pixel_format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using namespace orvane_test::d3d;
namespace Fmt = VaduZiriZOV4er::Base::Graphics::Graphics2D::Fmt;

// Ends the process when the guarded block has not finished in time.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, const char* what) : thread_([this, limit, what] {
      std::unique_lock lock(mutex_);
      if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
        std::fprintf(stderr, "%s: no end after %lld s, the threads wait for each other\n", what,
                     static_cast<long long>(limit.count()));
        std::abort();
      }
    }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

class LockOrderTest : public DeviceFixture {};

TEST_F(LockOrderTest, AWorkerFillingTexturesNeverWaitsCrosswiseWithRestores) {
  G3D::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  G3D::CD3DTexture filled, copied, remade;
  ASSERT_TRUE(filled.Create(64, 64, Fmt::A8R8G8B8, D3DPOOL_DEFAULT, false));
  ASSERT_TRUE(copied.Create(64, 64, Fmt::A8R8G8B8, D3DPOOL_DEFAULT, false));
  ASSERT_EQ(filled.GetPool(), D3DPOOL_DEFAULT);

  Watchdog watchdog(std::chrono::seconds(120), "LockOrderTest");
  const std::uint32_t gameThread = GetCurrentThreadId();
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread loader([&] {
    // The loader belongs to the game window, so its textures reach the same device.
    AF::AttachThreadToApp(gameThread);
    for (std::uint32_t colour = 0; !stop.load(); ++colour) {
      filled.FillRect(0xFF000000u | colour, RECT{0, 0, 32, 32});
      copied.CopyFromD3DTexture(&filled, 8, 8, 0, 0, 16, 16);
      copied.Fill(colour);
      // Made anew: released, created and registered again from this thread.
      remade.Create(32, 32, Fmt::A8R8G8B8, D3DPOOL_DEFAULT, false);
      rounds.fetch_add(1);
    }
  });
  int restored = 0;
  for (int i = 0; i < 100; ++i) {
    restored += device->Restore() ? 1 : 0;
    // Let the loader into the textures between two restores.
    for (const int seen = rounds.load(); rounds.load() == seen;) std::this_thread::yield();
  }
  stop = true;
  loader.join();
  EXPECT_EQ(restored, 100);
  EXPECT_TRUE(filled.IsCreated()) << "every restore rebuilt the textures";
  EXPECT_TRUE(copied.IsCreated());
  EXPECT_TRUE(filled.FillRect(0xFF123456u, RECT{0, 0, 1, 1}));
}

}  // namespace
