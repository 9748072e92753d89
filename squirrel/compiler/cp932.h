// CP932 (Shift_JIS) byte classes: inside literals and comments a lead byte and the trail byte after it are one
// character, so a trail byte that looks like a backslash or a quote is never one.
#pragma once

#include <cstdint>

namespace VaduZiriZOV4er::Squirrel {

inline bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool IsTrailByte(uint8_t c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

}  // namespace VaduZiriZOV4er::Squirrel
