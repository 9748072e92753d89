// CEventList: the catalogue of story events the action map shows per candidate, read once from the text file
// "cfg\event_list.ini" (through CScriptReader: blanks, tabs and commas separate, "//" comments, empty lines
// skipped). A line whose first field is exactly "#event" opens a group (second field: the group number); each
// following line up to one whose first field is exactly "##" (or the file's end) is one event: its scenario
// file relative to "scr\", its thumbnail relative to "obj\small\cg\" and its kind 0-9 (the info panel's place
// and time). Groups may come in any order and repeat; their events are appended. A number field that is empty
// or does not begin with a number reads as 0.
//
// Which events the player has seen comes from the settings' read-text record (MarkSeen); group 8 always counts
// as seen. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {
class CConfigData;
}

struct EventListInfo {
  std::int32_t group = 0;
  std::uint8_t seen = 0;
  std::string script;     // "scr\" + the first field
  std::string thumbnail;  // "obj\small\cg\" + the second field
  std::int32_t kind = 0;
};

class CEventList {
 public:
  static constexpr const char* kFileName = "cfg\\event_list.ini";
  // The group whose events always count as seen.
  static constexpr int kAlwaysSeenGroup = 8;

  // Reads kFileName; a file that cannot be opened is logged and leaves the list empty.
  CEventList();
  // Reads the given file (for tools and checks).
  explicit CEventList(const std::string& file);

  // Every event whose script the record reports as read whole, and every event of group 8, becomes seen;
  // the others keep their flag.
  void MarkSeen(VaduZiriZOV4er::GameLibrary::CConfigData& config);
  // The selection becomes the events of the group, in file order.
  void SelectGroup(int group);
  std::vector<EventListInfo> GetSelection() const { return m_Selection; }
  const std::vector<EventListInfo>& Selection() const { return m_Selection; }
  // Seen events of the group; -1 counts over every event.
  int CountSeen(int group) const;

  const std::vector<EventListInfo>& GetItems() const { return m_Items; }

 private:
  void _Read(const std::string& file);

  std::vector<EventListInfo> m_Items;
  std::vector<EventListInfo> m_Selection;
};
