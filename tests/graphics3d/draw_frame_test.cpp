// The draw frame: the frame loop's view of the device, with recovery after a failed scene or present.
#include "device_test_support.h"

#include "graphics3d/device/draw_frame.h"
#include "graphics3d/device/restore.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace orvane_test::d3d;
using platform::d3d8::testing::DeviceLoss;

// Drives a draw frame the way a game loop does, on a simulated device whose availability and loss
// the tests switch. The frame obtains the device for the window, and its clear, scene and present
// calls report trouble by returning false. A failed present backs up the registered resource once
// and leaves the device reset-failed; a later restore rebuilds it, after which scenes and presents
// work again.
class DrawFrameTest : public DeviceFixture {};

TEST_F(DrawFrameTest, AFrameWithoutDirect3DNeverTriesToRestore) {
  platform::d3d8::testing::SetDirect3DUnavailable(true);
  G3D::CDirect3DDrawFrame frame;
  EXPECT_EQ(frame.GetDevice(), nullptr);
  // Without a device nothing counts as lost, so a loop that calls Restore while IsLost is true
  // does not spin here.
  EXPECT_FALSE(frame.IsLost());
  EXPECT_FALSE(frame.BeginScene());
  EXPECT_FALSE(frame.Clear(0xFF000000u));
  EXPECT_FALSE(frame.Present());
  EXPECT_FALSE(frame.Restore());
}

TEST_F(DrawFrameTest, AFrameDrawsAndItsEndReleasesTheDirect3DObject) {
  {
    G3D::CDirect3DDrawFrame frame;
    G3D::CD3DDevice* device = frame.GetDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(frame.GetHwnd(), window.GetHwnd());
    // Red goes down first, so the black read back below can only come from frame.Clear.
    ASSERT_TRUE(device->ClearTarget(0xFFFF0000u));
    EXPECT_FALSE(frame.Clear(0xFF000000u)) << "no depth buffer to clear";
    IDirect3DSurface8* back = device->GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, nullptr, nullptr));
    back->Release();
    EXPECT_EQ(pixels.front(), 0xFF000000u) << "the colour is cleared all the same";
    EXPECT_TRUE(frame.BeginScene());
    EXPECT_TRUE(frame.EndScene());
    EXPECT_TRUE(frame.Present());
    EXPECT_TRUE(frame.PresentRect(0, 0, 320, 240));
  }
  EXPECT_EQ(G3D::CDirect3D8Manager::GetInstance()->Find(window.GetHwnd()), nullptr);
}

TEST_F(DrawFrameTest, AFailedPresentStartsTheRecoveryAtOnce) {
  G3D::CDirect3DDrawFrame frame;
  ASSERT_NE(frame.GetDevice(), nullptr);
  struct : G3D::IRestore3DResource {
    void BackupResource() override { ++backups; }
    void RestoreResource() override { ++restores; }
    void ReleaseResource() override {}
    int backups = 0, restores = 0;
  } resource;
  G3D::CRestore3DResourceManager::Register(&resource);

  // Lost, and the window minimised: the restore inside Present fails and leaves the device reset-failed.
  platform::d3d8::testing::SetDeviceLoss(DeviceLoss::Lost);
  window.active = false;
  EXPECT_FALSE(frame.Present());
  EXPECT_EQ(resource.backups, 1);
  EXPECT_TRUE(frame.GetDevice()->IsResetFailed());
  EXPECT_TRUE(frame.IsLost());
  EXPECT_FALSE(frame.BeginScene());
  EXPECT_EQ(resource.backups, 1) << "the resources stay released";

  // The device can be reset again and the window is back: a later restore rebuilds everything.
  platform::d3d8::testing::SetDeviceLoss(DeviceLoss::NotReset);
  window.active = true;
  EXPECT_TRUE(frame.Restore());
  // The count runs over the whole test, so 1 also shows that the failed attempt inside Present
  // called no restore.
  EXPECT_EQ(resource.restores, 1);
  EXPECT_FALSE(frame.IsLost());
  EXPECT_TRUE(frame.BeginScene());
  EXPECT_TRUE(frame.EndScene());
  EXPECT_TRUE(frame.Present());
  // The resource is destroyed before the frame, which was declared earlier, so its entry must go
  // while the object still lives.
  G3D::CRestore3DResourceManager::Unregister(&resource);
}

}  // namespace
