/*
 * Serves the command line from one string kept under a lock: the test override when set, else the
 * arguments read from /proc/self/cmdline, converted to CP932 and joined once.
 */
#include "platform/win32/command_line.h"

#include "platform/testing.h"
#include "platform/win32/codepage.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

namespace {

std::mutex g_lock;
std::optional<std::string> g_override;
std::string g_line;  // the string GetCommandLineA hands out
bool g_built = false;

std::vector<std::string> OwnArguments() {
  std::vector<std::string> arguments;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t begin = 0;
  while (begin < raw.size()) {
    // A NUL ends each argument: for a, NUL, NUL, b, NUL, begin goes 0, 2, 3, 5 and yields "a", ""
    // and "b".
    std::size_t end = raw.find('\0', begin);
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(platform::Utf8ToCp932(raw.substr(begin, end - begin)));
    begin = end + 1;
  }
  return arguments;
}

}  // namespace

namespace platform {

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i != 0) line += ' ';
    // The arguments game, a b and an empty one become game "a b" "", so the empty one keeps its
    // place.
    if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) {
      line += '"' + argument + '"';
    } else {
      line += argument;
    }
  }
  return line;
}

}  // namespace platform

LPSTR GetCommandLineA() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_override) {
    // Reassigning g_line can invalidate the pointer an earlier call returned.
    g_line = *g_override;
  } else if (!g_built) {
    g_line = platform::JoinCommandLine(OwnArguments());
    g_built = true;
  }
  return g_line.data();
}

namespace platform::testing {

void SetCommandLine(const char* line) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (line != nullptr) {
    g_override = std::string(line);
  } else {
    g_override.reset();
    // g_line may still hold the override's text, so the next call must rebuild it.
    g_built = false;
  }
}

}  // namespace platform::testing
