#include "base/debug/debug_print.h"

#include "platform/scripted_marks.h"
#include "platform/win32/kernel.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace VaduZiriZOV4er {
namespace Base::Auxiliary {
namespace {

void DefaultSink(const char* text, bool toDebugger) {
  if (!toDebugger) return;
  std::string line = text;
  line += "\r\n";
  OutputDebugStringA(line.c_str());
}

std::atomic<DebugSink> g_sink{&DefaultSink};
std::atomic<bool> g_enabled{false};

void Emit(const char* format, va_list args, bool toDebugger = true) {
  char buffer[kDebugBufferSize];
  FormatDebugText(buffer, format, args);
  DebugSink sink = g_sink.load();
  if (sink != nullptr) sink(buffer, toDebugger);
  platform::scripted::NoteLogLine(buffer);
}

// The platform layer's lines about a person's files (a movie cut short) go where the program's own lines go:
// the log once it is open, and the debugger output.
void PlatformLine(const char* line) { DebugPrintAlways("%s", line); }
[[maybe_unused]] const bool g_platformLinesRouted = (platform::SetLogLineHandler(&PlatformLine), true);

}  // namespace

void FormatDebugText(char* out, const char* format, va_list args) {
  // The formatter writes at most 1,024 characters, as the platform's wvsprintfA does.
  constexpr std::size_t kMaxChars = 1024;
  int n = std::vsnprintf(out, kMaxChars + 1, format, args);
  if (n < 0) out[0] = '\0';
  std::size_t len = std::strlen(out);
  if (len > 0 && out[len - 1] == '\n') out[len - 1] = '\0';
}

void SetDebugSink(DebugSink sink) { g_sink.store(sink != nullptr ? sink : &DefaultSink); }

void PrintDebugText(const char* text) {
  DebugSink sink = g_sink.load();
  if (sink != nullptr) sink(text != nullptr ? text : "", true);
  platform::scripted::NoteLogLine(text != nullptr ? text : "");
}

bool ClaimDebugSubject(const std::string& subject) {
  // Kept to the end of the process: lines may still come while static objects are destroyed.
  static std::mutex& lock = *new std::mutex;
  static std::unordered_set<std::string>& said = *new std::unordered_set<std::string>;
  std::lock_guard<std::mutex> hold(lock);
  return said.insert(subject).second;
}

void SetDebugPrintEnabled(bool enabled) { g_enabled.store(enabled); }
bool IsDebugPrintEnabled() { return g_enabled.load(); }

}  // namespace Base::Auxiliary

void DebugPrint(const char* format, ...) {
  if (!Base::Auxiliary::IsDebugPrintEnabled()) {
    // Scripted input that waits for lines sees them even with debug output off; nothing is written.
    if (!platform::scripted::CollectsLogLines()) return;
    char buffer[Base::Auxiliary::kDebugBufferSize];
    va_list args;
    va_start(args, format);
    Base::Auxiliary::FormatDebugText(buffer, format, args);
    va_end(args);
    platform::scripted::NoteLogLine(buffer);
    return;
  }
  va_list args;
  va_start(args, format);
  Base::Auxiliary::Emit(format, args);
  va_end(args);
}

void DebugPrintAlways(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Base::Auxiliary::Emit(format, args);
  va_end(args);
}

bool DebugPrintOnce(const std::string& subject, const char* format, ...) {
  if (!Base::Auxiliary::ClaimDebugSubject(subject)) return false;
  va_list args;
  va_start(args, format);
  Base::Auxiliary::Emit(format, args);
  va_end(args);
  return true;
}

void DebugPrintLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Base::Auxiliary::Emit(format, args, Base::Auxiliary::IsDebugPrintEnabled());
  va_end(args);
}

}  // namespace VaduZiriZOV4er
