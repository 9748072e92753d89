/*
 * Answers queries about the system, the processor and the running process, mostly by parsing text
 * files under /proc and /etc. The version record is fixed unless a query has been installed for
 * tests, in which case that query fills it. The performance counters combine small parsers for
 * tick counts and "Key: value" lines; processor load is the difference between two readings, so
 * the previous totals are kept in static variables shared by all callers. Two mutexes guard the
 * shared state, one for the version query and one for those totals.
 */
#include "platform/win32/sysinfo.h"

#include "platform/testing.h"
#include "platform/win32/codepage.h"

#include <dirent.h>
#include <sys/utsname.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <utility>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <functional>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define ORVANE_X86 1
#endif

namespace {
// Guards g_versionQuery, which is set and copied only while this is held.
std::mutex g_versionLock;
std::function<bool(OSVERSIONINFOA*)> g_versionQuery;
}  // namespace

// The caller must set dwOSVersionInfoSize beforehand; a null record or an unknown size returns
// FALSE with the record untouched.
BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (info == nullptr) return FALSE;
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) return FALSE;
  // Clears the size field as well, so it is saved above and put back below. For the 156-byte
  // record this also zeroes the service pack and product fields.
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  std::function<bool(OSVERSIONINFOA*)> query;
  {
    std::lock_guard<std::mutex> lock(g_versionLock);
    // Works on a copy so that the query runs with the lock released; a query that called
    // SetVersionQuery would otherwise deadlock.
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

// An empty function removes the query and brings back the fixed 6.2 answer.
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
  // Zeroed so that a caller who ignores the result still reads defined values.
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  return false;
#endif
}

std::uint64_t ReadTimeStamp() {
#ifdef ORVANE_X86
  unsigned int a, b, c, d;
  // CPUID is run only because it serialises: earlier instructions finish before the counter is
  // read. Its results are dropped.
  __cpuid(0, a, b, c, d);
  return __rdtsc();
#else
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
#endif
}

}  // namespace platform

namespace platform {
namespace {

// The "Key:   value kB" lines of a /proc status file that the caller asks for.
void ReadKbLines(const char* path, std::initializer_list<std::pair<const char*, std::uint64_t*>> keys, bool* ok) {
  std::ifstream in(path);
  if (!in) {
    *ok = false;
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    for (const auto& [key, value] : keys) {
      const std::size_t n = std::strlen(key);
      // The colon must follow the key directly, so a key that is only the start of a longer name
      // does not match. strtoull then skips the blanks and stops before "kB".
      if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') {
        *value = std::strtoull(line.c_str() + n + 1, nullptr, 10);
      }
    }
  }
}

// The busy and total ticks of every processor together (first line of /proc/stat).
bool ReadMachineTicks(std::uint64_t* busy, std::uint64_t* total) {
  std::ifstream in("/proc/stat");
  std::string cpu;
  if (!(in >> cpu) || cpu != "cpu") return false;
  std::uint64_t sum = 0, idle = 0, value = 0;
  // Stops after eight fields: the guest times that follow are already contained in the user and
  // nice times and would be counted twice.
  for (int field = 0; field < 8 && (in >> value); ++field) {
    sum += value;
    if (field == 3 || field == 4) idle += value;  // idle, iowait
  }
  *busy = sum - idle;
  *total = sum;
  return sum > 0;
}

// The process's user and system ticks (fields 14 and 15 of /proc/self/stat, after the name in parentheses).
bool ReadProcessTicks(std::uint64_t* ticks) {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searches from the end because the process name may itself contain spaces or parentheses.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  std::uint64_t utime = 0, stime = 0;
  // Counting starts at 3 because the process number and the name, fields 1 and 2, lie before the
  // cut.
  for (int i = 3; i <= 15 && (fields >> field); ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  *ticks = utime + stime;
  return true;
}

// Whole percent, rounded down and capped at 100: 50 of 400 ticks gives 12. An empty interval gives
// 0.
std::int32_t Percent(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 0 : static_cast<std::int32_t>(std::min<std::uint64_t>(100, part * 100 / whole));
}

}  // namespace

namespace {

// The value of PRETTY_NAME in an os-release file: the text after "=", its quotes taken off and the escapes of
// the format undone; "" when the file or the line is missing.
std::string PrettyName(const char* file) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string value = line.substr(12);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // Drops the backslash and keeps the character after it; a lone backslash at the end stays.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      plain += value[i];
    }
    return plain;
  }
  return {};
}

}  // namespace

std::string SystemName() {
  std::string name;
  utsname kernel{};
  if (uname(&kernel) == 0) name = std::string(kernel.sysname) + " " + kernel.release + " " + kernel.machine;
  std::string distribution = PrettyName("/etc/os-release");
  if (distribution.empty()) distribution = PrettyName("/usr/lib/os-release");
  if (!distribution.empty()) name += (name.empty() ? "" : " / ") + distribution;
  return Utf8ToCp932(name);
}

bool ReadProcessCounters(ProcessCounters* out) {
  *out = ProcessCounters{};
  bool ok = true;
  std::uint64_t busy = 0, total = 0, process = 0;
  if (ReadMachineTicks(&busy, &total) && ReadProcessTicks(&process)) {
    static std::mutex lock;
    static std::uint64_t lastBusy = 0, lastTotal = 0, lastProcess = 0;
    std::lock_guard<std::mutex> guard(lock);
    // The first reading has no baseline, and one without new ticks has no interval, so both leave
    // the percentages at 0. If busy goes from 1000 to 1100 while total goes from 4000 to 4400, the
    // result is 100 * 100 / 400 = 25.
    if (lastTotal != 0 && total > lastTotal) {
      out->processorPercent = Percent(busy - lastBusy, total - lastTotal);
      out->processProcessorPercent = Percent(process - lastProcess, total - lastTotal);
    }
    lastBusy = busy;
    lastTotal = total;
    lastProcess = process;
  } else {
    ok = false;
  }
  // Only a file that cannot be opened clears ok; a key missing from it just leaves its counter at
  // 0.
  ReadKbLines("/proc/meminfo", {{"MemAvailable", &out->availableKb}}, &ok);
  std::uint64_t threads = 0;
  ReadKbLines("/proc/self/status",
              {{"VmRSS", &out->workingSetKb}, {"VmHWM", &out->workingSetPeakKb}, {"RssAnon", &out->privateKb},
               {"VmSize", &out->virtualKb}, {"VmPeak", &out->virtualPeakKb}, {"Threads", &threads}},
              &ok);
  out->threadCount = static_cast<std::int32_t>(std::min<std::uint64_t>(threads, INT32_MAX));
  if (DIR* fds = opendir("/proc/self/fd")) {
    std::int32_t count = 0;
    while (const dirent* entry = readdir(fds)) {
      // Skips the "." and ".." entries; descriptors are listed by number.
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(fds);
    out->handleCount = count - 1;  // the one just opened to count them
  } else {
    ok = false;
  }
  return ok;
}

}  // namespace platform
