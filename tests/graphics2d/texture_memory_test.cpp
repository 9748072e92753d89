/*
 * Checks that the texture memory query passes on the figures DirectDraw reports, and what it
 * leaves in its outputs on failure. The tests set figures or faults in the platform layer, run the
 * query, and look at the shared DirectDraw manager to see whether an object was left behind. They
 * need a manager without an object for the window at the start.
 */
#include "base/app/app_manager.h"
#include "graphics2d/ddraw/direct_draw.h"
#include "platform/testing.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>

namespace {

namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
using VaduZiriZOV4er::Base::GetAvailableTextureMemory;

class TextureMemoryTest : public ::testing::Test {
 protected:
  // Figures and faults are set outside the fixture object, so they are put back even when an
  // ASSERT ends a test early.
  void TearDown() override {
    platform::testing::SetDirectDrawFaults({});
    platform::testing::SetDirectDrawTextureMemory(256u << 20, 256u << 20);
  }
  // The window of this thread (none in a test: no application is registered).
  HWND Window() { return VaduZiriZOV4er::Base::AppFrame::GetCurrentHwnd(); }
  orvane_test::DebugCapture log_;
};

TEST_F(TextureMemoryTest, ReportsTheConfiguredFigures) {
  G2D::CDirectDrawManager* manager = G2D::CDirectDrawManager::GetInstance();
  ASSERT_EQ(manager->GetDirectDraw(Window()), nullptr);
  const struct {
    DWORD total, free;
  } figures[] = {{64u << 20, 40u << 20}, {80u << 20, 80u << 20}, {256u << 20, 1u << 20}};
  for (const auto& f : figures) {
    platform::testing::SetDirectDrawTextureMemory(f.total, f.free);
    // Neither output starts at a configured figure, so the query must have written both.
    DWORD freeBytes = 1, totalBytes = 1;
    ASSERT_TRUE(GetAvailableTextureMemory(&freeBytes, &totalBytes));
    EXPECT_EQ(totalBytes, f.total);
    EXPECT_EQ(freeBytes, f.free);
    EXPECT_EQ(manager->GetDirectDraw(Window()), nullptr) << "the object made for the query is released";
  }

  // A window's own object is used and kept.
  ASSERT_TRUE(manager->Initialize(Window()));
  DWORD freeBytes = 0, totalBytes = 0;
  EXPECT_TRUE(GetAvailableTextureMemory(&freeBytes, &totalBytes));
  EXPECT_NE(manager->GetDirectDraw(Window()), nullptr);
  // The manager outlives the test; an object left here would still be found by later ones.
  manager->Release(Window());
}

TEST_F(TextureMemoryTest, Failures) {
  platform::testing::DirectDrawFaults faults;
  faults.availableVidMem = true;
  platform::testing::SetDirectDrawFaults(faults);
  DWORD freeBytes = 7, totalBytes = 7;
  EXPECT_FALSE(GetAvailableTextureMemory(&freeBytes, &totalBytes));
  EXPECT_EQ(freeBytes, 0u) << "a failed query answers 0";
  EXPECT_EQ(totalBytes, 0u);

  // Clearing the first fault leaves only the failing object creation, which stops the query at an
  // earlier step.
  faults = {};
  faults.createInstance = true;
  platform::testing::SetDirectDrawFaults(faults);
  freeBytes = totalBytes = 7;
  EXPECT_FALSE(GetAvailableTextureMemory(&freeBytes, &totalBytes));
  EXPECT_EQ(freeBytes, 7u) << "without a DirectDraw object the outputs stay";
  EXPECT_EQ(totalBytes, 7u);
  EXPECT_TRUE(log_.Contains("CDirectDraw::_Initialize() CoCreateInstanceに失敗しました"));
}

}  // namespace
