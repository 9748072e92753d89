// The memory status and display-device queries of the system report.
#include "platform/win32/hardware.h"

#include <gtest/gtest.h>

namespace {

TEST(Hardware, MemoryStatusFigures) {
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, sizeof(status));
  EXPECT_GT(status.dwTotalPhys, 0u);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_GE(status.dwTotalPageFile, status.dwTotalPhys);
  EXPECT_GT(status.dwTotalVirtual, 0u);
  EXPECT_LE(status.dwAvailVirtual, status.dwTotalVirtual);
  EXPECT_LE(status.dwMemoryLoad, 100u);
}

TEST(Hardware, OneDisplayDevice) {
  DISPLAY_DEVICEA device{};
  device.cb = sizeof(device);
  ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &device, 0));
  EXPECT_STRNE(device.DeviceName, "");
  EXPECT_STRNE(device.DeviceString, "");
  EXPECT_TRUE(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE);
  const struct {
    LPCSTR name;
    DWORD index;
    DWORD cb;
  } refused[] = {{nullptr, 1, sizeof(DISPLAY_DEVICEA)}, {nullptr, 0, 4}, {"\\\\.\\DISPLAY1", 0, sizeof(DISPLAY_DEVICEA)}};
  for (const auto& r : refused) {
    DISPLAY_DEVICEA other{};
    other.cb = r.cb;
    EXPECT_FALSE(EnumDisplayDevicesA(r.name, r.index, &other, 0)) << r.index << " " << r.cb;
  }
}

}  // namespace
