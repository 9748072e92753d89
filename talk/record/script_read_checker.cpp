/*
 * Keeps the script lines already read as inclusive ranges grouped by file, and moves that record
 * to and from an archive. SetRead grows, merges or adds ranges; the whole-file mark takes the same
 * path as one special line number. The queries go through Find, which treats both slashes alike,
 * and then test the ranges in turn. Load and Save must agree on one byte layout, and Load replaces
 * the record in memory, so marks not saved before it are lost.
 */
#include "talk/record/script_read_checker.h"

#include <algorithm>

#include "base/debug/debug_print.h"
#include "base/file/archive.h"
#include "platform/win32/path.h"

namespace VaduZiriZOV4er::GameLibrary {
namespace {

using Base::File::CArchive;

bool SameFile(const std::string& a, const std::string& b) {
  // Unequal lengths can never match, since slashes are swapped one for one; the test also keeps
  // b[i] in bounds.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] == '\\' ? '/' : a[i];
    const char y = b[i] == '\\' ? '/' : b[i];
    if (x != y) return false;
  }
  return true;
}

bool IsWholeFileMark(const ReadRange& r) { return r.first == CScriptReadChecker::kWholeFile; }

// Bytes the loading archive still holds.
std::size_t Remaining(CArchive& archive) { return archive.GetBuffer().size() - archive.GetPosition(); }

// The uint32 at the archive's position (the caller made sure 4 bytes are there).
std::uint32_t PeekU32(CArchive& archive) {
  // Lowest byte first: 5, 1, 0, 0 gives 5 + 256 = 261. The last byte is widened before its shift
  // because 128 or more would reach the sign bit of an int. The position stays put, so
  // SerializeString still reads the length itself.
  const std::uint8_t* p = archive.GetBuffer().data() + archive.GetPosition();
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

ReadFileEntry* CScriptReadChecker::Find(const std::string& file) {
  auto it =
      std::find_if(m_Entries.begin(), m_Entries.end(), [&](const ReadFileEntry& e) { return SameFile(e.file, file); });
  return it != m_Entries.end() ? &*it : nullptr;
}

const ReadFileEntry* CScriptReadChecker::Find(const std::string& file) const {
  return const_cast<CScriptReadChecker*>(this)->Find(file);
}

void CScriptReadChecker::SetRead(const std::string& file, std::uint32_t line) {
  // A negative line id would wrap in the adjacency tests below.
  if (line == kNoLine) return;
  ReadFileEntry* entry = Find(file);
  if (entry == nullptr) {
    // The new entry's address stays valid for the rest of the call, as m_Entries does not grow
    // again.
    m_Entries.push_back(ReadFileEntry{file, {}});
    entry = &m_Entries.back();
  }
  std::vector<ReadRange>& ranges = entry->ranges;
  // The whole-file mark and ordinary lines never join each other's ranges.
  const bool wholeFile = line == kWholeFile;
  auto joinable = [&](const ReadRange& r) { return IsWholeFileMark(r) == wholeFile; };
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    ReadRange& r = ranges[i];
    // A line already covered changes nothing, so marking it twice is harmless.
    if (r.first <= line && line <= r.last) return;
    if (!joinable(r)) continue;
    if (r.first == line + 1) {
      // Grown downwards: a range ending just below closes the gap.
      r.first = line;
      for (std::size_t q = 0; q < ranges.size(); ++q) {
        if (q == i || !joinable(ranges[q])) continue;
        if (ranges[q].last == r.first || ranges[q].last == r.first - 1) {
          ranges[q].last = r.last;
          // The erase shifts the elements, so r and the indexes no longer fit; the return must
          // follow directly.
          ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i));
          return;
        }
      }
      return;
    }
    if (r.last + 1 == line) {
      // Grown upwards: a range starting just above closes the gap.
      r.last = line;
      for (std::size_t q = 0; q < ranges.size(); ++q) {
        if (q == i || !joinable(ranges[q])) continue;
        if (ranges[q].first == r.last || ranges[q].first == r.last + 1) {
          ranges[q].first = r.first;
          ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i));
          return;
        }
      }
      return;
    }
  }
  ranges.push_back(ReadRange{line, line});
}

bool CScriptReadChecker::IsRead(const std::string& file, std::uint32_t line) const {
  const ReadFileEntry* entry = Find(file);
  if (entry == nullptr) return false;
  return std::any_of(entry->ranges.begin(), entry->ranges.end(),
                     [&](const ReadRange& r) { return r.first <= line && line <= r.last; });
}

void CScriptReadChecker::SetAllRead(const std::string& file) {
  if (!file.empty()) SetRead(file, kWholeFile);
}

// Looks for the mark itself: reading every line singly does not make this true, nor does the mark
// make IsRead true for an ordinary line.
bool CScriptReadChecker::IsAllRead(const std::string& file) const { return IsRead(file, kWholeFile); }

void CScriptReadChecker::Clear() { m_Entries.clear(); }

bool CScriptReadChecker::Load(const std::string& path, bool* damaged, bool* unreadable) {
  Clear();
  if (damaged != nullptr) *damaged = false;
  if (unreadable != nullptr) *unreadable = false;
  CArchive archive(false);
  if (!archive.Load(path)) {
    // At most one of the two flags becomes true, as both compare the same failure value.
    if (damaged != nullptr) *damaged = archive.GetLoadFailure() == CArchive::LoadFailure::kDamaged;
    if (unreadable != nullptr) *unreadable = archive.GetLoadFailure() == CArchive::LoadFailure::kUnreadable;
    return false;
  }
  // Counts come from the file: every step first checks that its bytes exist, so a false count ends the load
  // at the end of the data instead of looping on zero-filled values or reserving memory.
  std::uint32_t files = 0;
  std::uint32_t done = 0;
  bool cut = Remaining(archive) < 4;
  if (!cut) archive.Serialize(files);
  for (; !cut && done < files; ++done) {
    // The name is a uint32 length followed by its bytes. Testing for 4 bytes first keeps the
    // unsigned subtraction from wrapping.
    if (Remaining(archive) < 4 || PeekU32(archive) > Remaining(archive) - 4) {
      cut = true;
      break;
    }
    ReadFileEntry entry;
    archive.SerializeString(entry.file);
    std::uint32_t count = 0;
    cut = Remaining(archive) < 4;
    if (!cut) archive.Serialize(count);
    for (std::uint32_t i = 0; !cut && i < count; ++i) {
      if (Remaining(archive) < 8) {
        cut = true;
        break;
      }
      ReadRange r;
      archive.Serialize(r.first).Serialize(r.last);
      entry.ranges.push_back(r);
    }
    // An entry cut short within its ranges is still kept with the ranges read so far, and the loop
    // step counts it in done.
    m_Entries.push_back(std::move(entry));
  }
  if (cut) {
    DebugPrintAlways("CScriptReadChecker::Load() 既読データが途中で終わっています。<%s> [files:%u/%u]", platform::PathForPeople(path).c_str(),
                     done, files);
  } else if (Remaining(archive) != 0) {
    DebugPrintAlways("CScriptReadChecker::Load() 既読データの後ろに余分なデータがあります。<%s>",
                     platform::PathForPeople(path).c_str());
    cut = true;
  }
  if (damaged != nullptr) *damaged = cut;
  return true;
}

bool CScriptReadChecker::Save(const std::string& path) const {
  CArchive archive(true);
  // Layout: file count, then for each file its name, range count and first/last pairs. Serialize
  // works on variables it can also fill when loading, so this const method hands it copies.
  auto files = static_cast<std::uint32_t>(m_Entries.size());
  archive.Serialize(files);
  for (const ReadFileEntry& e : m_Entries) {
    std::string name = e.file;
    archive.SerializeString(name);
    auto count = static_cast<std::uint32_t>(e.ranges.size());
    archive.Serialize(count);
    for (ReadRange r : e.ranges) archive.Serialize(r.first).Serialize(r.last);
  }
  return archive.Save(path);
}

}  // namespace VaduZiriZOV4er::GameLibrary
