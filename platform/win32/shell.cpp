#include "platform/win32/shell.h"

#include "platform/win32/codepage.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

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

BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create) {
  if (path == nullptr || (csidl != CSIDL_APPDATA && csidl != CSIDL_LOCAL_APPDATA)) return FALSE;
  std::string native;
  const char* xdg = std::getenv("XDG_DATA_HOME");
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
  if (out.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, out.c_str(), out.size() + 1);
  return TRUE;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int) {
  auto code = [](std::uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
  if (file == nullptr || *file == '\0') return code(ERROR_FILE_NOT_FOUND);
  if (operation != nullptr && *operation != '\0' && std::strcmp(operation, "open") != 0) {
    return code(SE_ERR_NOASSOC);
  }
  // A path that names something is handed over as a native path; anything else (a link) as text.
  std::string target;
  std::string native;
  struct stat st {};
  if (platform::ToNativePath(file, &native) && stat(native.c_str(), &st) == 0) {
    target = native;
  } else {
    target = platform::Cp932ToUtf8(file);
  }
  // A short-lived shell starts the opener in the background and ends at once, so the opener is never this
  // process's child: nothing here has to wait for it (no thread outlives the call). The target reaches the
  // opener as one argument, never as shell text.
  char shell[] = "/bin/sh";
  char dashC[] = "-c";
  char script[] = "command -v xdg-open >/dev/null 2>&1 || exit 127; xdg-open \"$1\" </dev/null >/dev/null 2>&1 &";
  char name[] = "orvane-open";
  char* argv[] = {shell, dashC, script, name, target.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0) return code(ERROR_FILE_NOT_FOUND);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return code(ERROR_FILE_NOT_FOUND);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return code(ERROR_FILE_NOT_FOUND);
  return code(33);
}
