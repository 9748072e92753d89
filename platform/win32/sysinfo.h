// System queries: the platform version record and the processor's identification and time-stamp counter.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>
#include <string>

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

// The machine's and the process's counters, read from /proc (what the system's performance queries report
// elsewhere). Percentages are of the whole machine (every processor) since the previous reading by any
// caller (0 at the first); sizes are in KiB: the memory available to new programs, and the process's resident
// size (working set) and its peak, its anonymous resident memory (private), and its address space and its peak.
struct ProcessCounters {
  std::int32_t processorPercent = 0;
  std::int32_t processProcessorPercent = 0;
  std::uint64_t availableKb = 0;
  std::int32_t handleCount = 0;  // open file descriptors
  std::int32_t threadCount = 0;
  std::uint64_t workingSetKb = 0;
  std::uint64_t workingSetPeakKb = 0;
  std::uint64_t privateKb = 0;
  std::uint64_t virtualKb = 0;
  std::uint64_t virtualPeakKb = 0;
};
// False when /proc cannot be read (the counters it could not read stay 0).
bool ReadProcessCounters(ProcessCounters* out);

// The running system as people name it, in CP932: the kernel's name, release and machine (uname) and the
// distribution's name (PRETTY_NAME of /etc/os-release, else of /usr/lib/os-release), such as
// "Linux 6.1.0-18-amd64 x86_64 / Debian GNU/Linux 12 (bookworm)"; the parts that cannot be read are left out.
std::string SystemName();

}  // namespace platform
