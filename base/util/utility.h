// Free helpers of the whole system: CP932-aware strings and paths, the program's folders, folder creation,
// the shell "open", the platform version and the processor's features.
//
// All strings are CP932 byte strings. Every function that walks a string treats a lead byte (0x81-0x9F,
// 0xE0-0xFC) and the byte after it as one character and never changes or matches that trail byte, so a trail
// byte 0x5C inside a double-byte character is never taken for a path separator. Paths use "\".
#pragma once

#include "base/thread/critical_section.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base {

// ---- strings ----
bool IsShiftJisLeadByte(std::uint8_t byte);
// The leading decimal integer as "%d" reads it; 0 for an empty string or one that does not start with a number.
int StringToInt(const std::string& text);
// The leading number as "%f" reads it; 0.0 when empty or not a number.
float StringToFloat(const std::string& text);
std::string IntToString(int value);
// Formatted into a 4,096-byte buffer, at most 1,024 characters; one trailing line feed is removed.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The current local time; false (outputs untouched) when it cannot be computed.
bool GetLocalDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second);
std::string StringToLower(const std::string& text);
std::string StringToUpper(const std::string& text);
std::string SlashToBackslash(const std::string& text);
std::string BackslashToSlash(const std::string& text);
// Every run of "\" shrinks to one, except that the first two characters are never removed (a leading "\\"
// of a network path stays).
std::string RemoveDoubleBackslash(const std::string& path);
std::string RemoveCarriageReturns(const std::string& text);
// left <= x < right and top <= y < bottom.
bool IsPointInRect(const RECT& rect, const POINT& point);

// ---- paths and folders ----
// False when shorter than 2 characters; true when it starts with "\\" or contains ":".
bool IsAbsolutePath(const std::string& path);
std::string GetFullPath(const std::string& path);
// The subject under which the lines about a file are said once in a run (DebugPrintOnce): its full path, so that a
// reader's line and a caller's line about the same file meet, whatever folder is current; the name as it is when
// no full path can be made.
std::string FileSubject(const std::string& name);
std::string GetModuleFilePath();
// Drive and folder of the running program, without a trailing "\".
std::string GetModuleDirectory();
// The per-user application-data folder; "" when it cannot be found.
std::string GetApplicationDataFolder();
std::string GetParentPath(const std::string& path);
void SplitFileTitleAndExtension(const std::string& path, std::string* title, std::string* extension);
void SplitDirectoryAndFileName(const std::string& path, std::string* folder, std::string* name);
// Creates the folder and every missing parent; the result is that of the folder itself.
bool CreateDirectories(const std::string& path);
void CreateParentDirectories(const std::string& path);
// True when the folder was created or existed already; false for "".
bool CreateOneDirectory(const std::string& path);

// ---- shell and system ----
// Asks the shell to perform the operation on the file; true when the shell's result is above 32.
bool ShellOpen(const std::string& operation, const std::string& file);
// The platform version code (0-13) and the major service-pack number.
int GetOSVersionCode(int* servicePack);
int GetOSVersion();
// The processor clock in MHz, measured over 100 ms of the time-stamp counter.
int MeasureCpuClock();

// The processor's feature flags and names, read once per process.
class CCPUID {
 public:
  static constexpr std::uint32_t kMMX = 1u << 0;
  static constexpr std::uint32_t kSSE = 1u << 1;
  static constexpr std::uint32_t kSSE2 = 1u << 2;
  static constexpr std::uint32_t k3DNow = 1u << 3;
  static constexpr std::uint32_t k3DNowExt = 1u << 4;

  static CCPUID* GetInstance();
  CCPUID();
  virtual ~CCPUID() = default;

  std::uint32_t GetFlags() const { return m_Flags; }
  bool Has(std::uint32_t flag) const { return (m_Flags & flag) != 0; }
  const std::string& GetVendor() const { return m_Vendor; }
  const std::string& GetBrand() const { return m_Brand; }
  // Tests force the flags to drive the code paths that depend on them.
  void SetFlagsForTest(std::uint32_t flags) { m_Flags = flags; }

 private:
  std::uint32_t m_Flags = 0;
  std::string m_Vendor;
  std::string m_Brand;
};

// The release side of a named file mapping; its owner creates the mapping and maps the view.
class CFileMapping {
 public:
  CFileMapping() = default;
  virtual ~CFileMapping();
  CFileMapping(const CFileMapping&) = delete;
  CFileMapping& operator=(const CFileMapping&) = delete;

  // Unmaps the view when there is one, then leaves the mutex section.
  void Unmap();
  // Unmap, close the mapping handle, empty the name.
  void Close();

 protected:
  std::string m_Name;
  HANDLE m_hMapping = nullptr;
  void* m_pView = nullptr;
  Thread::CMutexSection m_Section;
};

}  // namespace VaduZiriZOV4er::Base
