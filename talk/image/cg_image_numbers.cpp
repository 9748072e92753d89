/*
 * Turns text fields into int32 values, singly or in a row, stopping at the first field it refuses,
 * with the values before it already written.
 */
#include "talk/image/cg_image_numbers.h"

#include <cstddef>

namespace VaduZiriZOV4er::GameLibrary {

bool ReadNumber(const std::string& field, std::int32_t* value) {
  if (field.empty()) return false;
  std::size_t i = 0;
  const bool negative = field[0] == '-';
  if (field[0] == '-' || field[0] == '+') i = 1;
  std::int64_t magnitude = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (field[i] - '0');
    // Checked after each digit, so the int64 cannot overflow however long the field is. The extra
    // 1 lets "-2147483648" through; the check below refuses the same digits without the minus.
    if (magnitude > std::int64_t{INT32_MAX} + 1) return false;
  }
  const std::int64_t v = negative ? -magnitude : magnitude;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

bool ReadNumbers(const std::string* fields, int count, std::int32_t* values) {
  for (int i = 0; i < count; ++i) {
    if (!ReadNumber(fields[i], &values[i])) return false;
  }
  return true;
}

bool ReadNumbersOrZero(const std::string* fields, int count, std::int32_t* values, bool* cutShort) {
  *cutShort = false;
  for (int i = 0; i < count; ++i) {
    // Only an empty field counts as cut short: "abc" also gives 0 but leaves cutShort alone.
    if (fields[i].empty()) {
      values[i] = 0;
      *cutShort = true;
    } else if (!ReadNumber(fields[i], &values[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace VaduZiriZOV4er::GameLibrary
