#include "base/math/sin_table.h"

#include <cmath>

namespace VaduZiriZOV4er::Base::Math {

namespace {

struct Table {
  std::int32_t entries[CSinTable::kSize];
  Table() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < CSinTable::kSize; ++i) {
      entries[i] = static_cast<std::int32_t>(std::sin(i * 2.0 * pi / CSinTable::kSize) * 65536.0);
    }
  }
};

const Table& TheTable() {
  static const Table table;
  return table;
}

// Filled during static initialisation; earlier users fill it on first use.
[[maybe_unused]] const Table& g_filled = TheTable();

}  // namespace

const std::int32_t* CSinTable::GetTable() { return TheTable().entries; }

}  // namespace VaduZiriZOV4er::Base::Math
