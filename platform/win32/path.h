// The path model of the platform layer.
//
// Above the layer, paths are Windows-style CP932 strings: "\" separators (a "/" is accepted too), and an
// absolute path starts with a drive. The Linux root is the pseudo drive "Z:" ("/home/a/game" is
// "Z:\home\a\game"); a path that starts with a single "\" is rooted on that drive as well. Other drives and
// network paths ("\\server\share") name nothing on Linux.
//
// Every system call converts its path with ToNativePath: CP932 to UTF-8, then "\" to "/" (on the UTF-8 text,
// so a trail byte 0x5C of a double-byte character is never taken for a separator), and each component that
// does not exist as written is looked up without regard to ASCII case (game data were authored on a file
// system that ignores case).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// True when b starts a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Converts a system path into the native path that names it. Relative paths stay relative to the current
// folder. False (and native untouched) when the path cannot name anything on Linux: another drive, a network
// path, a drive-relative "Z:name", or an empty path.
bool ToNativePath(std::string_view path, std::string* native);

// Converts a native path (UTF-8, "/" separators) into the system's form: CP932, "\" separators, and "Z:" in
// front of an absolute path. Relative paths stay relative.
std::string FromNativePath(std::string_view native);

// A system path as a person finds it on this machine, for the lines that name a file of theirs (settings, saves,
// packs): still CP932, "\" written as "/", and a path on the "Z:" drive (or rooted without a drive) as the Linux
// path it stands for ("Z:\home\a\cfg.sav" is "/home/a/cfg.sav"). Relative paths stay relative; a path that names
// nothing on Linux (another drive, a network path) is given back as it is. No file is looked at.
std::string PathForPeople(std::string_view path);

}  // namespace platform
