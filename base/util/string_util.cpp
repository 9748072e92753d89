/*
 * Converts, formats and rewrites byte strings for the rest of the program. Case and slash changes
 * share MapSingleBytes, which alters single-byte characters in place and so keeps the length;
 * RemoveDoubleBackslash has its own loop because it drops bytes. Each function returns a new value
 * or fills the caller's outputs and shares no state with the others.
 */
#include "base/util/utility.h"

#include "platform/win32/kernel.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VaduZiriZOV4er::Base {
namespace {

// Calls change(byte) for every single-byte character, leaving double-byte characters whole.
template <class Change>
std::string MapSingleBytes(const std::string& text, Change change) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<std::uint8_t>(out[i]);
    if (IsShiftJisLeadByte(b)) {
      // If a lead byte is the last byte, this step moves past the end and the loop finishes
      // without reading further.
      ++i;  // the trail byte travels with its lead byte, unchanged
      continue;
    }
    out[i] = static_cast<char>(change(b));
  }
  return out;
}

}  // namespace

// The gap between the two ranges, 0xA0 to 0xDF, holds the single-byte half-width katakana, which
// must not swallow the byte after them.
bool IsShiftJisLeadByte(std::uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

int StringToInt(const std::string& text) {
  // "%d": white space, an optional sign, then digits up to the first other character.
  const char* p = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Looks past one sign without consuming it, as strtoll needs to see it. Text such as "+-5" or
  // "abc" has no digit here and gives 0.
  const char* digits = p + ((*p == '+' || *p == '-') ? 1 : 0);
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return 0;
  errno = 0;
  // For example, "4294967297" is 2^32 + 1 and becomes 1. Beyond 64 bits strtoll itself saturates,
  // so a huge positive number ends as -1 and a huge negative one as 0.
  long long v = std::strtoll(p, nullptr, 10);
  // Out-of-range text keeps the low 32 bits, as the C library's conversion into an int does.
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
}

float StringToFloat(const std::string& text) {
  float value = 0.0f;
  if (text.empty() || std::sscanf(text.c_str(), "%f", &value) != 1) return 0.0f;
  return value;
}

std::string IntToString(int value) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%d", value);
  return buf;
}

std::string FormatString(const char* format, ...) {
  // The platform formatter writes at most 1,024 characters into the 4,096-byte buffer.
  constexpr std::size_t kBuffer = 4096;
  constexpr std::size_t kMaxChars = 1024;
  char buf[kBuffer];
  va_list args;
  va_start(args, format);
  // The extra byte is for the terminator. With longer text n is the untruncated length, so the
  // result is built from the terminated buffer and not from n: 2,000 characters come back as the
  // first 1,024.
  int n = std::vsnprintf(buf, kMaxChars + 1, format, args);
  va_end(args);
  if (n < 0) return {};
  std::string out = buf;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool GetLocalDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second) {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  // GetLocalTime returns no status, so the zeroed structure serves as the check: a year still 0
  // means that nothing was filled in.
  if (st.wYear == 0) return false;
  if (year != nullptr) *year = st.wYear;
  if (month != nullptr) *month = st.wMonth;
  if (day != nullptr) *day = st.wDay;
  if (hour != nullptr) *hour = st.wHour;
  if (minute != nullptr) *minute = st.wMinute;
  if (second != nullptr) *second = st.wSecond;
  return true;
}

// Changes A to Z only and does not depend on the locale.
std::string StringToLower(const std::string& text) {
  return MapSingleBytes(text, [](std::uint8_t b) { return (b >= 'A' && b <= 'Z') ? b + 32 : b; });
}

std::string StringToUpper(const std::string& text) {
  return MapSingleBytes(text, [](std::uint8_t b) { return (b >= 'a' && b <= 'z') ? b - 32 : b; });
}

std::string SlashToBackslash(const std::string& text) {
  return MapSingleBytes(text, [](std::uint8_t b) { return b == '/' ? '\\' : b; });
}

std::string BackslashToSlash(const std::string& text) {
  return MapSingleBytes(text, [](std::uint8_t b) { return b == '\\' ? '/' : b; });
}

std::string RemoveDoubleBackslash(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  bool lastWasBackslash = false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto b = static_cast<std::uint8_t>(path[i]);
    if (IsShiftJisLeadByte(b) && i + 1 < path.size()) {
      out += path[i];
      out += path[++i];
      // A double-byte character ends a run even if its trail byte is 0x5C, so a real "\" right
      // after it is kept.
      lastWasBackslash = false;
      continue;
    }
    bool backslash = b == '\\';
    // The first two characters always stay, so a leading "\\" survives.
    if (!(backslash && lastWasBackslash && i >= 2)) out += path[i];
    // Set for dropped ones too, so a run of any length shrinks.
    lastWasBackslash = backslash;
  }
  return out;
}

std::string RemoveCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Needs no lead-byte check, because CP932 trail bytes start at 0x40 and cannot be a carriage
    // return.
    if (c != '\r') out += c;
  }
  return out;
}

bool IsPointInRect(const RECT& rect, const POINT& point) {
  // Leaving out the right and bottom edges means that adjacent rectangles do not share a point and
  // an empty one contains none.
  return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

}  // namespace VaduZiriZOV4er::Base
