/*
 * Answers two Win32 hardware queries on Linux: memory figures gathered from sysinfo, the
 * address-space limit and /proc, and a single fixed display device.
 */
#include "platform/win32/hardware.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  // The caller's dwLength survives the clearing; the physical and page-file fields stay zero if
  // sysinfo fails.
  const DWORD length = status->dwLength;
  std::memset(status, 0, sizeof(*status));
  status->dwLength = length;
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    // sysinfo counts in blocks of mem_unit bytes; a unit of 0 counts as 1, so the products do not
    // collapse to zero.
    const std::size_t unit = info.mem_unit ? info.mem_unit : 1;
    status->dwTotalPhys = static_cast<std::size_t>(info.totalram) * unit;
    status->dwAvailPhys = static_cast<std::size_t>(info.freeram + info.bufferram) * unit;
    status->dwTotalPageFile = status->dwTotalPhys + static_cast<std::size_t>(info.totalswap) * unit;
    status->dwAvailPageFile = status->dwAvailPhys + static_cast<std::size_t>(info.freeswap) * unit;
    // Guards the division. The used share rounds up: 1000 total with 255 available gives 100 - 25
    // = 75.
    if (status->dwTotalPhys > 0)
      status->dwMemoryLoad = static_cast<DWORD>(100 - (status->dwAvailPhys * 100) / status->dwTotalPhys);
  }
  // The user address space of a 64-bit process (47 bits), or the process's soft limit when lower.
  std::size_t total = (static_cast<std::size_t>(1) << 47) - 1;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < total)
    total = static_cast<std::size_t>(limit.rlim_cur);
  std::size_t used = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    // The first statm field is the mapped size in pages, not the resident size.
    if (std::fscanf(f, "%lu", &pages) == 1) used = static_cast<std::size_t>(pages) * sysconf(_SC_PAGESIZE);
    std::fclose(f);
  }
  status->dwTotalVirtual = total;
  // Unsigned subtraction would wrap if the mappings exceed a lowered limit.
  status->dwAvailVirtual = used < total ? total - used : 0;
}

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* displayDevice, DWORD) {
  // A caller counting up from index 0 gets one adapter, then FALSE; cb must be set beforehand.
  if (device != nullptr || index != 0 || !displayDevice || displayDevice->cb != sizeof(DISPLAY_DEVICEA))
    return FALSE;
  const DWORD cb = displayDevice->cb;
  std::memset(displayDevice, 0, sizeof(*displayDevice));
  displayDevice->cb = cb;
  std::snprintf(displayDevice->DeviceName, sizeof(displayDevice->DeviceName), "\\\\.\\DISPLAY1");
  std::snprintf(displayDevice->DeviceString, sizeof(displayDevice->DeviceString), "orvane software display");
  displayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
  return TRUE;
}
