/*
 * Turns the catalogue text into lists of entries, one line at a time: an outer reader hands out
 * raw lines and a fresh inner reader splits each into fields. The category picks the list, and the
 * remaining fields fill the entry. Lookups return references and pointers into these lists, which
 * the next Read or Clear invalidates.
 */
#include "game/scene/play_view_entry.h"

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/util/utility.h"
#include "talk/record/script_read_checker.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr int kFieldCount = 10;
constexpr int kOtherList = 6;

// A field read as "%d" would: leading blanks, a sign and digits; false when no number begins the field.
bool ParseInt(const std::string& field, std::int32_t* value) {
  const char* begin = field.c_str();
  char* end = nullptr;
  const long long parsed = std::strtoll(begin, &end, 10);
  if (end == begin) return false;
  if (parsed < INT32_MIN) *value = INT32_MIN;
  else if (parsed > INT32_MAX) *value = INT32_MAX;
  else *value = static_cast<std::int32_t>(parsed);
  return true;
}

}  // namespace

bool PlayViewEntry::IsUnlocked(const VaduZiriZOV4er::GameLibrary::CScriptReadChecker& read) const {
  for (const std::string& script : unlockScripts) {
    // Empty names are passed over, so an entry without any script stays locked.
    if (!script.empty() && read.IsAllRead(script)) return true;
  }
  return false;
}

void CPlayViewCatalogue::Clear() {
  for (auto& list : m_Lists) list.clear();
}

bool CPlayViewCatalogue::Read(const std::string& file, std::int32_t packBits) {
  Clear();
  VaduZiriZOV4er::Base::File::CScriptReader text;
  if (!text.Load(file)) {
    VaduZiriZOV4er::DebugPrintOnce(VaduZiriZOV4er::Base::GetFullPath(file), "CPlayViewCatalogue: %s cannot be read (%s); no replay is listed", file.c_str(),
                                   text.GetFault().c_str());
    return false;
  }
  std::string raw;
  std::string fields[kFieldCount];
  // number is raised in the loop header, so lines left by continue are counted too.
  for (int number = 1; text.ReadRawLine(raw); ++number) {
    // Each line goes through the reader's own field rules (comments, blanks, double-byte characters) on its
    // own, so that a skipped line can be named by its number in the file.
    VaduZiriZOV4er::Base::File::CScriptReader line;
    // The order matters: a line is split only after it has been loaded, and fields[0] is looked at
    // only after a successful split.
    if (raw.empty() || !line.LoadMemory(static_cast<std::uint32_t>(raw.size()), raw.data()) ||
        !line.ReadLine(fields, kFieldCount) || fields[0].empty())
      continue;
    std::int32_t category = -1;
    if (!ParseInt(fields[0], &category) || category < 0 || category >= kListCount) {
      VaduZiriZOV4er::DebugPrintAlways("CPlayViewCatalogue: %s line %d: the category %s is not one of 0-8; the line is skipped",
                                       file.c_str(), number, fields[0].c_str());
      continue;
    }
    // Each pack has its own bit: packBits 8 admits category 7 alone, 2 admits 8 alone, and 10
    // admits both. A line whose pack is absent is dropped without a log line.
    if (category == 7) {
      if ((packBits & kPackSys4) == 0) continue;
      category = kOtherList;
    } else if (category == 8) {
      if ((packBits & kPackSys2) == 0) continue;
      category = kOtherList;
    }
    PlayViewEntry entry;
    entry.thumbnail = fields[1];
    entry.caption = fields[2];
    std::int32_t offset = 0;
    // A field that is no number leaves the default of 50000; "120" gives 50120.
    if (!fields[3].empty() && ParseInt(fields[3], &offset)) {
      // Kept inside the int range whatever the file says.
      const long long step = static_cast<long long>(PlayViewEntry::kStepBase) + offset;
      entry.step = static_cast<std::int32_t>(step > INT32_MAX ? INT32_MAX : step < INT32_MIN ? INT32_MIN : step);
    }
    // Fields 4 to 6 hold the scripts; fields 7 to 9 are read but not used.
    for (int i = 0; i < PlayViewEntry::kUnlockScriptCount; ++i) entry.unlockScripts[i] = fields[4 + i];
    m_Lists[static_cast<std::size_t>(category)].push_back(std::move(entry));
  }
  return true;
}

const std::vector<PlayViewEntry>& CPlayViewCatalogue::GetList(int category) const {
  // Shared by calls with a category out of range, so that a reference can still be returned.
  static const std::vector<PlayViewEntry> none;
  if (category < 0 || category >= kListCount) return none;
  return m_Lists[static_cast<std::size_t>(category)];
}

const PlayViewEntry* CPlayViewCatalogue::GetEntry(int category, int index) const {
  // A bad category gives the empty list here, so the index test below also covers it and the
  // result is null.
  const std::vector<PlayViewEntry>& list = GetList(category);
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<std::size_t>(index)];
}
