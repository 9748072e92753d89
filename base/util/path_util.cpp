/*
 * Splits, completes and creates Windows paths held as CP932 bytes. Most entry points first pass
 * the path through Normalise, so the code behind them sees single "\" separators, and the scanning
 * loops step over double-byte characters whole. SplitPath feeds the module-directory and the two
 * splitting functions, while GetParentPath drives the recursive folder creation. Failures come
 * back as an empty string or false.
 */
#include "base/util/utility.h"

#include "platform/win32/file.h"
#include "platform/win32/shell.h"

#include <vector>

namespace VaduZiriZOV4er::Base {
namespace {

// Slashes must be converted first, so that a mixed run such as "a/\b" becomes two "\" and then
// shrinks to "a\b".
std::string Normalise(const std::string& path) { return RemoveDoubleBackslash(SlashToBackslash(path)); }

// Length of the run of "\" at the very start.
std::size_t LeadingRun(const std::string& path) {
  std::size_t n = 0;
  while (n < path.size() && path[n] == '\\') ++n;
  return n;
}

// The parts of a path as the C library's path splitting gives them: drive ("X:"), folder (up to and with
// the last separator), file title (up to the last ".") and extension (with its ".").
struct PathParts {
  std::string drive, folder, title, extension;
};

// Works in one pass and keeps the separators in the parts, so drive + folder + title + extension
// gives back the input. "C:\a.b\c.tar.gz" yields "C:", "\a.b\", "c.tar" and ".gz".
PathParts SplitPath(const std::string& path) {
  PathParts parts;
  std::size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':' && !IsShiftJisLeadByte(static_cast<std::uint8_t>(path[0]))) {
    parts.drive = path.substr(0, 2);
    pos = 2;
  }
  std::size_t nameStart = pos;
  std::size_t lastDot = std::string::npos;
  for (std::size_t i = pos; i < path.size(); ++i) {
    auto b = static_cast<std::uint8_t>(path[i]);
    if (IsShiftJisLeadByte(b) && i + 1 < path.size()) {
      // Skips the trail byte, which can be 0x5C and would otherwise pass for a separator.
      ++i;
    } else if (b == '\\' || b == '/') {
      nameStart = i + 1;
      // A dot seen before a separator belongs to a folder name, so "a.b\c" ends up without an
      // extension.
      lastDot = std::string::npos;
    } else if (b == '.') {
      lastDot = i;
    }
  }
  parts.folder = path.substr(pos, nameStart - pos);
  if (lastDot == std::string::npos) {
    parts.title = path.substr(nameStart);
  } else {
    parts.title = path.substr(nameStart, lastDot - nameStart);
    parts.extension = path.substr(lastDot);
  }
  return parts;
}

}  // namespace

bool IsAbsolutePath(const std::string& path) {
  if (path.size() < 2) return false;
  if (path[0] == '\\' && path[1] == '\\') return true;
  return path.find(':') != std::string::npos;  // 0x3A is never a trail byte
}

std::string GetFullPath(const std::string& path) {
  if (path.empty()) return {};
  // Such a path is only normalised and does not reach the system call, so "C:\a\..\b" keeps its
  // "..".
  if (IsAbsolutePath(path)) return Normalise(path);
  // Paths on Linux may be longer than MAX_PATH; ask again with the size the call reports.
  std::vector<char> buf(MAX_PATH + 1);
  DWORD n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
  // On success the call returns the length without the terminator; when the buffer is too small it
  // returns the size needed. A result below the buffer size is therefore a complete path.
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
  }
  // The second call is checked as well, because the current folder may have changed to a longer
  // one between the two calls.
  if (n == 0 || n >= buf.size()) return {};
  return std::string(buf.data(), n);
}

std::string FileSubject(const std::string& name) {
  const std::string full = GetFullPath(name);
  return full.empty() ? name : full;
}

std::string GetModuleFilePath() {
  std::vector<char> buf(4096);
  DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  // A truncated module name is reported as the full buffer size, so it is rejected here and not
  // returned cut short.
  if (n == 0 || n >= buf.size()) return {};
  return GetFullPath(std::string(buf.data(), n));
}

std::string GetModuleDirectory() {
  PathParts parts = SplitPath(GetModuleFilePath());
  std::string dir = parts.drive + parts.folder;
  // "C:\app\" loses its last "\" here. "C:\" is exactly one longer than its drive and is left to
  // the next line, and a lone "\" without a drive stays as it is.
  if (dir.size() > parts.drive.size() + 1 && dir.back() == '\\') dir.pop_back();
  if (dir.size() == parts.drive.size() + 1 && !parts.drive.empty()) dir.pop_back();  // "Z:\" -> "Z:"
  return dir;
}

std::string GetApplicationDataFolder() {
  char buf[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(nullptr, buf, CSIDL_APPDATA, FALSE)) return {};
  return buf;
}

// Cuts at the last separator that has something after it, so a trailing "\" does not count:
// "C:\a\b\" gives "C:\a". The scan starts behind the leading run, which keeps "\\server" whole. A
// path without such a separator is returned normalised, and CreateParentDirectories relies on that
// to end its recursion.
std::string GetParentPath(const std::string& path) {
  std::string normal = Normalise(path);
  std::size_t lead = LeadingRun(normal);
  std::size_t cut = std::string::npos;
  for (std::size_t i = lead; i < normal.size(); ++i) {
    auto b = static_cast<std::uint8_t>(normal[i]);
    if (IsShiftJisLeadByte(b) && i + 1 < normal.size()) {
      ++i;
    } else if (b == '\\' && i + 1 < normal.size()) {
      cut = i;
    }
  }
  if (cut == std::string::npos) return normal;
  return normal.substr(0, cut);
}

void SplitFileTitleAndExtension(const std::string& path, std::string* title, std::string* extension) {
  PathParts parts = SplitPath(Normalise(path));
  if (title != nullptr) *title = parts.title;
  // The extension is handed out without its dot, so "a." and "a" both give an empty one.
  if (extension != nullptr) *extension = parts.extension.empty() ? std::string() : parts.extension.substr(1);
}

void SplitDirectoryAndFileName(const std::string& path, std::string* folder, std::string* name) {
  std::string normal = Normalise(path);
  PathParts parts = SplitPath(normal);
  std::string dir = parts.drive + parts.folder;
  // A trailing "\" goes, unless it belongs to the run of "\" at the very start.
  if (!dir.empty() && dir.back() == '\\' && dir.size() > LeadingRun(normal)) dir.pop_back();
  if (folder != nullptr) *folder = dir;
  if (name != nullptr) *name = parts.title + parts.extension;
}

bool CreateDirectories(const std::string& path) {
  CreateParentDirectories(path);
  return CreateOneDirectory(path);
}

// Recurses up to the topmost part before creating anything, so each folder's parent is tried
// first: "C:\a\b\c" tries "C:", "C:\a", then "C:\a\b". Results are ignored, since a top part such
// as a drive need not be creatable; a real failure shows when the last folder is created.
void CreateParentDirectories(const std::string& path) {
  std::string parent = GetParentPath(path);
  if (parent == path) return;
  CreateParentDirectories(parent);
  CreateOneDirectory(parent);
}

bool CreateOneDirectory(const std::string& path) {
  if (path.empty()) return false;
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // The same error is reported when a plain file has that name, so the attributes decide whether
  // it is a folder.
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ShellOpen(const std::string& operation, const std::string& file) {
  HINSTANCE r = ShellExecuteA(nullptr, operation.c_str(), file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<std::uintptr_t>(r) > 32;
}

}  // namespace VaduZiriZOV4er::Base
