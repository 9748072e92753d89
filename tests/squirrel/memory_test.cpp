// The memory cap holds for the whole process: a script that makes objects without end gets "out of memory"
// before the memory the process takes has grown by more than the cap and a small constant. Each runaway
// program runs in a child process of its own, which measures from its start: the bytes the C allocator has
// handed out (its own count, or the sanitizer's), sampled at every turn of the program, and its peak resident
// size. The sanitizers keep freed memory aside and pad every block, so under them only the allocator's count
// is checked.
#include "squirrel/squirrel.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANE_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_SANITIZED_ALLOCATOR 1
#endif
#ifdef ORVANE_SANITIZED_ALLOCATOR
// The sanitizers' allocator interface (sanitizer/allocator_interface.h, not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr size_t kLimit = 32u << 20;
// What the process may take beyond the cap: the allocator's count grows by the machine's fixed parts (its
// value stack and frames, which these programs hardly use); the resident size also by the allocator's own
// slack and whole pages.
constexpr size_t kAllocatorSlack = 2u << 20;
constexpr size_t kResidentSlack = 4u << 20;

size_t AllocatedBytes() {
#ifdef ORVANE_SANITIZED_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
size_t StatusBytes(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  size_t kb = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::strtoull(line + n + 1, nullptr, 10);
  }
  std::fclose(f);
  return kb * 1024;
}

size_t g_peak_allocated = 0;

SQInteger Sample(HSQUIRRELVM) {
  g_peak_allocated = std::max(g_peak_allocated, AllocatedBytes());
  return 0;
}

struct Growth {
  size_t allocated = 0;
  size_t resident = 0;
  char message[200] = {};
};

std::string g_error;
void KeepError(HSQUIRRELVM, const SQChar* format, ...) {
  va_list args;
  va_start(args, format);
  char text[512];
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  g_error += text;
}

// Runs the script in a machine with the cap in a child process; what grew while it ran.
Growth RunAway(const std::string& script) {
  int fds[2];
  Growth growth;
  if (pipe(fds) != 0) return growth;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    HSQUIRRELVM v = sq_open(1024);
    sq_setmemorylimit(v, kLimit);
    sq_setprintfunc(v, KeepError);
    sq_pushroottable(v);
    sq_pushstring(v, "Sample", -1);
    sq_newclosure(v, Sample, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    Growth g;
    if (SQ_SUCCEEDED(sq_compilebuffer(v, script.data(), static_cast<SQInteger>(script.size()), "t.nut", SQFalse))) {
      const size_t allocated = AllocatedBytes();
      const size_t resident = StatusBytes("VmRSS");
      g_peak_allocated = allocated;
      sq_pushroottable(v);
      if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) {
        sq_getlasterror(v);
        const SQChar* text = "";
        sq_getstring(v, -1, &text);
        std::snprintf(g.message, sizeof(g.message), "%s", text);
      }
      Sample(v);
      g.allocated = g_peak_allocated - allocated;
      const size_t peak = StatusBytes("VmHWM");
      g.resident = peak > resident ? peak - resident : 0;
    }
    const ssize_t written = write(fds[1], &g, sizeof(g));
    _exit(written == sizeof(g) ? 0 : 1);
  }
  close(fds[1]);
  if (pid > 0) {
    if (read(fds[0], &growth, sizeof(growth)) != sizeof(growth)) growth.message[0] = '\0';
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return growth;
}

TEST(ScriptMemory, RunawayProgramsStayWithinTheCapPlusASmallConstant) {
  struct Case {
    const char* name;
    const char* script;
  } const cases[] = {
      {"short strings", "local a = []\nfor (local i = 0; ; i++) { a.append(\"s\" + i); Sample() }"},
      {"long strings",
       "local a = []\n"
       "for (local i = 0; ; i++) { a.append(\"a string longer than forty bytes, not interned \" + i); Sample() }"},
      {"closures", "local a = []\nfor (local i = 0; ; i++) { a.append(function() : (i) { return i }); Sample() }"},
      {"small arrays", "local a = []\nfor (local i = 0; ; i++) { a.append([i, i]); Sample() }"},
      {"small tables", "local a = []\nfor (local i = 0; ; i++) { a.append({x = i}); Sample() }"},
      {"one long array", "local a = []\nwhile (true) { a.append(a.len()); Sample() }"},
      {"one large table", "local t = {}\nfor (local i = 0; ; i++) { t[i] <- i; Sample() }"},
      {"doubled string", "local s = \"x\"\nwhile (true) { s += s; Sample() }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Growth g = RunAway(c.script);
    EXPECT_STREQ(g.message, "out of memory (limit 33554432 bytes)");
    EXPECT_LE(g.allocated, kLimit + kAllocatorSlack) << "allocated " << g.allocated / 1048576.0 << " MiB";
#ifndef ORVANE_SANITIZED_ALLOCATOR
    EXPECT_LE(g.resident, kLimit + kResidentSlack) << "resident " << g.resident / 1048576.0 << " MiB";
#endif
  }
}

}  // namespace
