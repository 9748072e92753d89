// Lists in saved records: an int32 count followed by the elements' streams in list order. Loading empties the
// list first and appends the elements read in order. The count comes from the file, so it never reserves
// memory and never drives the loop past the bytes that exist: the load stops, with one logged line, when the
// archive has no bytes left (a truncated or damaged save restores what it holds).
#pragma once

#include "base/debug/debug_print.h"
#include "base/file/archive.h"

#include <cstdint>
#include <list>

namespace VaduZiriZOV4er::GameLibrary {

// True when a loading archive has nothing left to read.
inline bool ArchiveExhausted(Base::File::IArchive& archive) {
  return archive.GetPosition() >= archive.GetBuffer().size();
}

template <class T>
void SerializeList(Base::File::IArchive& archive, std::list<T>& list, const char* owner) {
  if (archive.IsStoring()) {
    std::int32_t count = static_cast<std::int32_t>(list.size());
    archive.Serialize(count);
    for (T& element : list) archive.Serialize(element);
    return;
  }
  list.clear();
  std::int32_t count = 0;
  archive.Serialize(count);
  if (count < 0) {
    DebugPrintAlways("%s リストの件数が不正です:%d", owner, count);
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (ArchiveExhausted(archive)) {
      DebugPrintAlways("%s データが途中で終わっています(%d件中%d件)", owner, count, i);
      return;
    }
    list.emplace_back();
    archive.Serialize(list.back());
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary
