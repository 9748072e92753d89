#include "platform/win32/path.h"

#include "platform/win32/codepage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {
namespace {

bool Exists(const std::string& native) {
  struct stat st {};
  return lstat(native.c_str(), &st) == 0;
}

unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The entry of folder dir whose name equals name without regard to ASCII case; when several do, the first
// in byte order, so that the choice does not depend on the directory's order. "" when none does.
std::string FindIgnoringCase(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    if (EqualsIgnoringAsciiCase(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  closedir(d);
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string PathForPeople(std::string_view path) {
  std::string_view rest = path;
  bool rooted = false;
  if (rest.size() >= 2 && rest[1] == ':') {
    if ((rest[0] != 'Z' && rest[0] != 'z') || (rest.size() > 2 && rest[2] != '\\' && rest[2] != '/'))
      return std::string(path);
    rest.remove_prefix(2);
    rooted = true;
  } else if (rest.size() >= 2 && (rest[0] == '\\' || rest[0] == '/') && (rest[1] == '\\' || rest[1] == '/')) {
    return std::string(path);  // a network path
  }
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto c = static_cast<unsigned char>(rest[i]);
    if (IsCp932LeadByte(c) && i + 1 < rest.size()) {
      out.append(rest, i, 2);
      ++i;
    } else {
      out += c == '\\' ? '/' : static_cast<char>(c);
    }
  }
  if (rooted && out.empty()) out = "/";
  return out;
}

bool ToNativePath(std::string_view path, std::string* native) {
  if (path.empty()) return false;
  std::string utf8 = Cp932ToUtf8(path);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');

  bool absolute = false;
  std::string_view rest = utf8;
  if (rest.size() >= 2 && rest[1] == ':') {
    char drive = rest[0];
    if (drive != 'Z' && drive != 'z') return false;
    rest.remove_prefix(2);
    // "Z:" alone is the root; "Z:name" is relative to the drive's current folder, which has no meaning here.
    if (!rest.empty() && rest[0] != '/') return false;
    absolute = true;
  } else if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
    return false;  // a network path
  } else if (!rest.empty() && rest[0] == '/') {
    absolute = true;
  }

  // Split into components; empty ones (doubled separators) vanish, "." and ".." are kept as written.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) parts.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  bool trailing = !rest.empty() && rest.back() == '/' && !parts.empty();

  std::string out = absolute ? "/" : "";
  bool resolving = true;  // once a component is missing, nothing below it can exist
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    std::string candidate = out + std::string(part);
    if (resolving && part != "." && part != ".." && !Exists(candidate)) {
      std::string found = FindIgnoringCase(out, part);
      if (found.empty()) {
        resolving = false;
      } else {
        candidate = out + found;
      }
    }
    out = candidate;
    if (i + 1 < parts.size()) out += '/';
  }
  if (trailing) out += '/';
  *native = std::move(out);
  return true;
}

std::string FromNativePath(std::string_view native) {
  std::string utf8(native);
  bool absolute = !utf8.empty() && utf8[0] == '/';
  std::replace(utf8.begin(), utf8.end(), '/', '\\');
  std::string out = Utf8ToCp932(utf8);
  if (absolute) out.insert(0, "Z:");
  return out;
}

}  // namespace platform
