// Hardware queries of the system report: the memory status and the display devices.
#pragma once

#include "platform/win32/types.h"

#include <cstddef>

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  std::size_t dwTotalPhys;
  std::size_t dwAvailPhys;
  std::size_t dwTotalPageFile;
  std::size_t dwAvailPageFile;
  std::size_t dwTotalVirtual;
  std::size_t dwAvailVirtual;
};

// Physical memory from the kernel's figures; the page file is physical memory plus swap; the virtual figures
// are the process's address-space limit (its soft limit when one is set) and what of it is not yet mapped.
void GlobalMemoryStatus(MEMORYSTATUS* status);

constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x1;
constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE = 0x4;

struct DISPLAY_DEVICEA {
  DWORD cb;
  char DeviceName[32];
  char DeviceString[128];
  DWORD StateFlags;
  char DeviceID[128];
  char DeviceKey[128];
};

// One display device (index 0, no device name given): the SDL video driver as the device name and the name
// of the first display as its description. FALSE for any other index or a wrong cb.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* displayDevice, DWORD flags);
