// The memory status and display-device queries of the system report.
#include "platform/win32/hardware.h"
#include "platform/win32/sysinfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Three independent tests query the live machine and process, so they check how figures relate to
// each other, not fixed values. The first two pass zeroed structures with only the size field
// filled in. The last reads the process counters twice and adds one thread and one open file in
// between.
TEST(Hardware, MemoryStatusFigures) {
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, sizeof(status));
  EXPECT_GT(status.dwTotalPhys, 0u);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  // The page-file total counts physical memory as well as swap, so it is never the smaller.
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
  // Each row breaks one condition of the successful call above: an index past the single device, a
  // size of 4 bytes, or a device name instead of null.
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

// The counters the debug overlay shows follow the process: a thread more, a file more, processor time spent.
TEST(Hardware, ProcessCountersFollowTheProcess) {
  platform::ProcessCounters before;
  ASSERT_TRUE(platform::ReadProcessCounters(&before));
  EXPECT_GT(before.availableKb, 0u);
  EXPECT_GT(before.workingSetKb, 0u);
  EXPECT_GE(before.workingSetPeakKb, before.workingSetKb);
  EXPECT_GT(before.privateKb, 0u);
  EXPECT_GE(before.virtualKb, before.workingSetKb);
  EXPECT_GE(before.virtualPeakKb, before.virtualKb);

  // The thread and the file must come after the first reading, or the exact differences of one
  // below would not hold.
  std::atomic<bool> stop{false};
  std::thread spinner([&] {
    while (!stop) {
    }
  });
  const int fd = open("/proc/self/stat", O_RDONLY);
  // Gives the spinner time to run up measurable processor use before the second reading.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  platform::ProcessCounters during;
  ASSERT_TRUE(platform::ReadProcessCounters(&during));
  EXPECT_EQ(during.threadCount, before.threadCount + 1);
  EXPECT_EQ(during.handleCount, before.handleCount + 1);
  EXPECT_GT(during.processProcessorPercent, 0);
  EXPECT_GE(during.processorPercent, during.processProcessorPercent);
  EXPECT_LE(during.processorPercent, 100);
  // Must precede the join, since the spinner leaves its loop only on this flag.
  stop = true;
  spinner.join();
  close(fd);
}

}  // namespace
