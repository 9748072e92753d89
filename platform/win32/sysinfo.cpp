#include "platform/win32/sysinfo.h"

#include "platform/testing.h"

#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define ORVANE_X86 1
#endif

namespace {
std::mutex g_versionLock;
std::function<bool(OSVERSIONINFOA*)> g_versionQuery;
}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (info == nullptr) return FALSE;
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) return FALSE;
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  std::function<bool(OSVERSIONINFOA*)> query;
  {
    std::lock_guard<std::mutex> lock(g_versionLock);
    query = g_versionQuery;
  }
  if (query) return query(info) ? TRUE : FALSE;
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 2;
  info->dwBuildNumber = 9200;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}

namespace platform::testing {

void SetVersionQuery(std::function<bool(OSVERSIONINFOA* info)> fill) {
  std::lock_guard<std::mutex> lock(g_versionLock);
  g_versionQuery = std::move(fill);
}

}  // namespace platform::testing

namespace platform {

bool Cpuid(std::uint32_t leaf, std::uint32_t regs[4]) {
#ifdef ORVANE_X86
  unsigned int a = 0, b = 0, c = 0, d = 0;
  __cpuid(leaf, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
  return true;
#else
  (void)leaf;
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  return false;
#endif
}

std::uint64_t ReadTimeStamp() {
#ifdef ORVANE_X86
  unsigned int a, b, c, d;
  __cpuid(0, a, b, c, d);
  return __rdtsc();
#else
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
#endif
}

}  // namespace platform
