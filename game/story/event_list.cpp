/*
 * Parses the event list into one flat vector and answers queries by scanning it. Reading happens
 * in the constructors; after that the seen flags are raised from the settings' read record, and
 * counts use the flags as they stand. A selection holds copies, so flags raised later do not reach
 * it until the group is selected again.
 */
#include "game/story/event_list.h"

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/util/utility.h"
#include "talk/record/config_data.h"
#include "talk/record/script_read_checker.h"

#include <algorithm>
#include <cstdlib>

using VaduZiriZOV4er::DebugPrintAlways;
using VaduZiriZOV4er::DebugPrintOnce;

namespace {

// "%d" reading with a defined result: the leading number of the field, 0 for an empty field or one that does
// not begin with a number.
std::int32_t NumberField(const std::string& field) {
  const char* begin = field.c_str();
  char* end = nullptr;
  // Parsing in 64 bits leaves room for the clamp below: "3000000000" becomes 2147483647 instead of
  // wrapping. Text after the digits is ignored, so "12abc" gives 12.
  const long long value = std::strtoll(begin, &end, 10);
  if (end == begin) return 0;
  return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

CEventList::CEventList() { _Read(kFileName); }

CEventList::CEventList(const std::string& file) { _Read(file); }

void CEventList::_Read(const std::string& file) {
  VaduZiriZOV4er::Base::File::CScriptReader reader;
  if (!reader.Load(file)) {
    DebugPrintOnce(VaduZiriZOV4er::Base::GetFullPath(file), "イベントリストの読込みが失敗した : %s (%s)", file.c_str(), reader.GetFault().c_str());
    return;
  }
  std::string fields[3];
  bool anyLine = false, anyBlock = false;
  while (reader.ReadLine(fields, 3)) {
    anyLine = true;
    if (fields[0] != "#event") continue;
    anyBlock = true;
    const std::int32_t group = NumberField(fields[1]);
    // The line has to be read before its fields are tested, so the file's end closes the block
    // without looking at leftover fields. A "#event" line inside an open block is taken as an
    // event, not as a new group.
    while (reader.ReadLine(fields, 3) && fields[0] != "##") {
      EventListInfo item;
      item.group = group;
      item.script = "scr\\" + fields[0];
      item.thumbnail = "obj\\small\\cg\\" + fields[1];
      item.kind = NumberField(fields[2]);
      m_Items.push_back(std::move(item));
    }
  }
  // A file without any line passes silently; the log entry is for one that has lines but no group
  // header.
  if (anyLine && !anyBlock)
    DebugPrintOnce(VaduZiriZOV4er::Base::GetFullPath(file), "イベントリストの読込みが失敗した : %s (%s)", file.c_str(),
                   VaduZiriZOV4er::Base::File::CScriptReader::kNothingUsable);
}

void CEventList::MarkSeen(VaduZiriZOV4er::GameLibrary::CConfigData& config) {
  using VaduZiriZOV4er::GameLibrary::CScriptReadChecker;
  const CScriptReadChecker& record = config.GetReadChecker();
  for (EventListInfo& item : m_Items) {
    // The group test comes first, so group 8 needs no lookup in the record.
    if (item.group == kAlwaysSeenGroup || record.IsRead(item.script, CScriptReadChecker::kWholeFile)) item.seen = 1;
  }
}

void CEventList::SelectGroup(int group) {
  m_Selection.clear();
  for (const EventListInfo& item : m_Items)
    if (item.group == group) m_Selection.push_back(item);
}

int CEventList::CountSeen(int group) const {
  return static_cast<int>(std::count_if(m_Items.begin(), m_Items.end(), [group](const EventListInfo& item) {
    return item.seen != 0 && (group == -1 || item.group == group);
  }));
}
