// System queries: the platform version record and the processor's identification and time-stamp counter.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};

struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};

static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

// Fills the record whose size dwOSVersionInfoSize gives (148 or 156 bytes; other sizes are refused). The
// platform reports itself as an NT-family system 6.2 without a service pack: a version newer than any the
// system's version table names.
BOOL GetVersionExA(OSVERSIONINFOA* info);

namespace platform {

// Runs the processor identification instruction for leaf; false on a processor without it.
bool Cpuid(std::uint32_t leaf, std::uint32_t regs[4]);
// Serialises the instruction stream (where the processor can) and reads the time-stamp counter; elsewhere a
// nanosecond count of the monotonic clock.
std::uint64_t ReadTimeStamp();

}  // namespace platform
