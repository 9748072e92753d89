// Lists in saved records: an int32 count followed by the elements' streams in list order. Loading empties the
// list first and appends the elements read in order. The count comes from the file, so it never reserves
// memory: a count below zero or above what the list can hold is refused before any element is read, and the
// load stops at the first element that cannot be read whole (the archive ran short). Either way the list is
// left empty, one line is logged and the archive is marked damaged, so that the record's owner refuses the
// whole record.
#pragma once

#include "base/debug/debug_print.h"
#include "base/file/archive.h"

#include <cstdint>
#include <limits>
#include <list>

namespace VaduZiriZOV4er::GameLibrary {

template <class T>
void SerializeList(Base::File::IArchive& archive, std::list<T>& list, const char* owner,
                   std::int32_t maxCount = std::numeric_limits<std::int32_t>::max()) {
  if (archive.IsStoring()) {
    std::int32_t count = static_cast<std::int32_t>(list.size());
    archive.Serialize(count);
    for (T& element : list) archive.Serialize(element);
    return;
  }
  list.clear();
  std::int32_t count = 0;
  archive.Serialize(count);
  if (count < 0 || count > maxCount) {
    DebugPrintAlways("%s リストの件数が不正です:%d", owner, count);
    archive.SetDamaged();
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    T element;
    archive.Serialize(element);
    if (archive.HasUnderrun()) {
      DebugPrintAlways("%s データが途中で終わっています(%d件中%d件)", owner, count, i);
      list.clear();
      archive.SetDamaged();
      return;
    }
    list.push_back(std::move(element));
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary
