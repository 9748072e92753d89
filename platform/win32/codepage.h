// Conversion between the system's CP932 strings and UTF-8 at the edge of the platform layer.
// iconv's "CP932" converter is used (not "SHIFT_JIS", which would turn 0x5C into a yen sign).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Converts CP932 bytes to UTF-8. Bytes that do not form a CP932 character come out as U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);
// Converts UTF-8 to CP932. Characters CP932 cannot hold come out as '?'.
std::string Utf8ToCp932(std::string_view utf8);
// Text for people (files they read with the system's tools, such as the log and the system report, and the
// debug output on the terminal): the system's CP932 text as UTF-8, every CR LF line end as LF.
std::string TextForPeople(std::string_view cp932);

}  // namespace platform
