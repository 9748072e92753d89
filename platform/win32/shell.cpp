/*
 * Finds the user's data folder and opens files or links with the desktop's opener. ShellExecuteA
 * turns its argument into a native path or an address, then passes it to the test hook if one is
 * set, or else to xdg-open, found through PATH and started detached. The hook is shared state
 * guarded by OpenerLock.
 */
#include "platform/win32/shell.h"

#include "platform/win32/codepage.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"
#include "platform/testing.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <strings.h>
#include <unistd.h>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

// Creates each level from the top down: "/home/a" gives "/home", then "/home/a". The search starts
// at pos + 1 to skip the leading slash, and a level that already exists is no error.
bool MakeFolders(const std::string& native) {
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = native.find('/', pos + 1);
    partial = native.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

// Both folder ids give the same folder. The path buffer must hold MAX_PATH characters.
BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create) {
  if (path == nullptr || (csidl != CSIDL_APPDATA && csidl != CSIDL_LOCAL_APPDATA)) return FALSE;
  std::string native;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require, and the default
  // under HOME is used.
  if (xdg != nullptr && xdg[0] == '/') {
    native = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return FALSE;
    native = std::string(home) + "/.local/share";
  }
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (create && !MakeFolders(native)) return FALSE;
  std::string out = platform::FromNativePath(native);
  // Measured after conversion, in CP932 bytes including "Z:"; an equal length is refused as well,
  // because the terminating zero needs a place.
  if (out.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, out.c_str(), out.size() + 1);
  return TRUE;
}

namespace {

std::mutex& OpenerLock() {
  static std::mutex lock;
  return lock;
}
// Access it only with OpenerLock held. As a local static it exists from its first use, whatever
// the order of static initialization.
std::function<void(const std::vector<std::string>&)>& OpenerHook() {
  static std::function<void(const std::vector<std::string>&)> hook;
  return hook;
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return text.size() >= n && strncasecmp(text.c_str() + text.size() - n, tail, n) == 0;
}

// The address of an Internet shortcut (its "URL=" line) when it is an http or https one; "" otherwise.
constexpr std::size_t kShortcutLimit = 64 * 1024;
std::string ShortcutAddress(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  std::string text(kShortcutLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cut to what was really read. A file that cannot be opened gives 0 bytes and so an empty
  // result.
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::size_t lead = 0;
    while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
    line.erase(0, lead);
    // The first "URL=" line decides, in whatever section it stands; later ones are not looked at,
    // even when this one is refused.
    if (strncasecmp(line.c_str(), "URL=", 4) != 0) continue;
    const std::string address = line.substr(4);
    const bool web = strncasecmp(address.c_str(), "https://", 8) == 0 || strncasecmp(address.c_str(), "http://", 7) == 0;
    // Control characters have no place in an address.
    const bool clean = std::none_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    return web && clean ? address : std::string();
  }
  return {};
}

// The program found through PATH; "" when there is none.
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  // With <= an empty last entry is seen too: "/usr/bin:" yields "/usr/bin" and then "", which
  // means the current folder.
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(at, end - at);
    at = end + 1;
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Starts the program with the arguments, detached: an intermediate child starts it and ends at once, so the
// program is never this process's child and nothing is left to reap. A pipe closed on exec tells whether the
// program started. Only async-signal-safe calls run between fork and exec.
bool StartDetached(const std::string& program, std::vector<std::string> args) {
  // Built before the fork, because allocating memory in the child is not async-signal-safe.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int report[2];
  // O_CLOEXEC lets a successful execve close the program's write end, which the reader sees as end
  // of file.
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t middle = fork();
  if (middle < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (middle == 0) {
    const pid_t opener = fork();
    if (opener == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      execve(program.c_str(), argv.data(), environ);
      const int error = errno;
      // Reached only when execve failed; the errno value goes through the pipe to the caller.
      [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
      _exit(127);
    }
    // _exit skips the exit handlers and stream buffers copied from the parent. Status 1 reports
    // that the second fork failed.
    _exit(opener < 0 ? 1 : 0);
  }
  // The parent's own write end must be closed, or the read below would never reach end of file.
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // Zero bytes read means that execve succeeded; sizeof(int) bytes mean that it failed. The status
  // covers a failed second fork, which also leaves the pipe empty.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace

namespace platform::testing {
void SetOpenerHook(std::function<void(const std::vector<std::string>& argv)> hook) {
  std::lock_guard<std::mutex> guard(OpenerLock());
  OpenerHook() = std::move(hook);
}
}  // namespace platform::testing

// By the Windows convention a result above 32 means success, hence the 33; error codes are
// returned in the same handle type.
HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int) {
  auto code = [](std::uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
  if (file == nullptr || *file == '\0') return code(ERROR_FILE_NOT_FOUND);
  if (operation != nullptr && *operation != '\0' && std::strcmp(operation, "open") != 0) {
    return code(SE_ERR_NOASSOC);
  }
  // A path that names something is handed over as a native path, an Internet shortcut (".url") as the web
  // address of its "URL=" line; anything else (a link) as text.
  std::string target;
  std::string native;
  struct stat st {};
  // Only an existing target is treated as a path, so a web address, which normally names no file,
  // goes on as text.
  if (platform::ToNativePath(file, &native) && stat(native.c_str(), &st) == 0) {
    target = native;
    if (S_ISREG(st.st_mode) && EndsWithNoCase(native, ".url")) {
      target = ShortcutAddress(native);
      if (target.empty()) {
        OutputDebugStringA(("ShellExecuteA: " + std::string(file) + " holds no http or https address (URL=)\n").c_str());
        return code(ERROR_FILE_NOT_FOUND);
      }
    }
  } else {
    target = platform::Cp932ToUtf8(file);
  }
  std::vector<std::string> args = {"xdg-open", target};
  {
    std::lock_guard<std::mutex> guard(OpenerLock());
    if (OpenerHook()) {
      // Runs with OpenerLock held, so a hook must not call SetOpenerHook or ShellExecuteA.
      OpenerHook()(args);
      return code(33);
    }
  }
  const std::string opener = FindOnPath("xdg-open");
  // Success means that xdg-open was started, not that it managed to open the target.
  if (opener.empty() || !StartDetached(opener, std::move(args))) return code(ERROR_FILE_NOT_FOUND);
  return code(33);
}
