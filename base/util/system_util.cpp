/*
 * Asks the platform for its version and the processor for its features and speed, and releases
 * file mappings. Version data is reduced to one small code that callers can compare. The CCPUID
 * constructor gathers everything in one go, so its getters only read stored values. The mapping
 * code tears down in a fixed order, with Close building on Unmap and the destructor on Close.
 */
#include "base/util/utility.h"

#include "base/templates/singleton.h"
#include "platform/win32/kernel.h"
#include "platform/win32/mapping.h"
#include "platform/win32/sysinfo.h"

#include <cstring>

namespace VaduZiriZOV4er::Base {
namespace {

// Maps platform, major and minor version to a code; for NT, 5.1 gives 9, 6.1 gives 12 and anything
// newer gives 13. An unknown platform gives 0, the same value GetOSVersionCode returns when no
// version can be read.
int CodeFromVersion(const OSVERSIONINFOA& v) {
  const char* sp = v.szCSDVersion;
  // The letter that tells releases apart is the second character of the service-pack text; the
  // first is tested so that an empty text is not read past its terminator.
  char second = sp[0] != '\0' ? sp[1] : '\0';
  switch (v.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      return 1;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (v.dwMajorVersion > 4) return 13;
      if (v.dwMajorVersion < 4) return 1;
      switch (v.dwMinorVersion) {
        case 0:
          return (second == 'B' || second == 'C') ? 3 : 2;
        case 10:
          return second == 'A' ? 5 : 4;
        case 90:
          return 6;
        default:
          return 1;
      }
    case VER_PLATFORM_WIN32_NT:
      if (v.dwMajorVersion <= 4) return 7;
      if (v.dwMajorVersion == 5) {
        switch (v.dwMinorVersion) {
          case 0:
            return 8;
          case 1:
            return 9;
          case 2:
            return 10;
          default:
            return 13;
        }
      }
      if (v.dwMajorVersion == 6) {
        if (v.dwMinorVersion == 0) return 11;
        if (v.dwMinorVersion == 1) return 12;
      }
      return 13;
    default:
      return 0;
  }
}

}  // namespace

int GetOSVersionCode(int* servicePack) {
  OSVERSIONINFOEXA ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  OSVERSIONINFOA plain{};
  int sp = 0;
  const OSVERSIONINFOA* version = nullptr;
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) {
    // The extended structure begins with the same fields as the plain one, so its front part can
    // be copied as a whole.
    std::memcpy(&plain, &ex, sizeof(plain));
    plain.dwOSVersionInfoSize = sizeof(plain);
    sp = ex.wServicePackMajor;
    version = &plain;
  } else {
    // Fallback for a platform that refuses the extended structure; the service pack is then
    // reported as 0.
    plain.dwOSVersionInfoSize = sizeof(plain);
    if (GetVersionExA(&plain)) version = &plain;
  }
  if (version == nullptr) return 0;
  // Written only after a successful query, so on failure the caller's value stays as it was.
  if (servicePack != nullptr) *servicePack = sp;
  return CodeFromVersion(*version);
}

int GetOSVersion() { return GetOSVersionCode(nullptr); }

CCPUID* CCPUID::GetInstance() { return Template::GetSingleton<CCPUID>(); }

CCPUID::CCPUID() {
  std::uint32_t r[4];
  // Leaf 0 returns the highest basic leaf in r[0] and the vendor text in the other registers. The
  // text must be copied out before the next query, which reuses r.
  if (!platform::Cpuid(0, r)) return;
  char vendor[13] = {};
  std::memcpy(vendor, &r[1], 4);  // EBX, EDX, ECX: the standard order of the vendor text
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  m_Vendor = vendor;
  if (r[0] >= 1 && platform::Cpuid(1, r)) {
    if (r[3] & (1u << 23)) m_Flags |= kMMX;
    if (r[3] & (1u << 25)) m_Flags |= kSSE;
    if (r[3] & (1u << 26)) m_Flags |= kSSE2;
  }
  if (!platform::Cpuid(0x80000000u, r)) return;
  // Saved because r is overwritten below. Extended leaves have a range of their own, and each is
  // read only if this limit covers it.
  std::uint32_t highest = r[0];
  if (highest >= 0x80000001u && platform::Cpuid(0x80000001u, r)) {
    if (r[3] & (1u << 31)) m_Flags |= k3DNow;
    if (r[3] & (1u << 30)) m_Flags |= k3DNowExt;
  }
  if (highest > 0x80000000u && highest >= 0x80000004u) {
    // Three leaves of 16 bytes make 48 characters; the extra zeroed byte guarantees the
    // terminator.
    char brand[49] = {};
    for (std::uint32_t i = 0; i < 3; ++i) {
      platform::Cpuid(0x80000002u + i, r);
      std::memcpy(brand + 16 * i, r, 16);
    }
    m_Brand = brand;
  }
}

int MeasureCpuClock() {
  std::uint64_t start = platform::ReadTimeStamp();
  Sleep(100);
  std::uint64_t end = platform::ReadTimeStamp();
  std::uint64_t diff = end - start;
  // Scales ticks per 100 ms to ticks per second, then to MHz: 300,000,000 ticks give 3,000.
  // Multiplying first keeps the precision. Sleep may overrun, which makes the result read slightly
  // high.
  return static_cast<int>((diff * 1000u / 100u) / 1000u / 1000u);
}

CFileMapping::~CFileMapping() { Close(); }

void CFileMapping::Unmap() {
  if (m_pView != nullptr) {
    UnmapViewOfFile(m_pView);
    m_pView = nullptr;
  }
  m_Section.Leave();
}

void CFileMapping::Close() {
  // The view goes before the mapping handle, and both pointers are cleared so that a later Close
  // does not release them twice.
  Unmap();
  if (m_hMapping != nullptr) {
    CloseHandle(m_hMapping);
    m_hMapping = nullptr;
  }
  m_Name.clear();
}

}  // namespace VaduZiriZOV4er::Base
