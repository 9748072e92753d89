// Numbers of the layers' definition texts (eye animations, the body animation control file): read as the
// leading decimal integer of each field, as the script reader's other users read them, but a number that leaves
// the int32 range is refused, so that a damaged text fails as a whole instead of feeding wrapped values to the
// layer. A missing field (a line cut short) is refused too (ReadNumbers), or read as 0 where a text keeps its
// short lines (ReadNumbersOrZero).
#pragma once

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

// The leading integer of the field ("12ab" is 12, a field without digits 0); false for an empty field or a
// number outside int32.
bool ReadNumber(const std::string& field, std::int32_t* value);
// count fields in a row; false at the first that ReadNumber refuses.
bool ReadNumbers(const std::string* fields, int count, std::int32_t* values);
// count fields in a row, an empty field read as 0 (and *cutShort set); false at the first number outside int32.
bool ReadNumbersOrZero(const std::string* fields, int count, std::int32_t* values, bool* cutShort);

}  // namespace VaduZiriZOV4er::GameLibrary
