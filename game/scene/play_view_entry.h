// The replay catalogue "cfg\play_view2.ini": one replayable scene a line, in file order, as
// "category, thumbnail, caption, step, script, script, script" (fields past the seventh are ignored). The replay
// gallery lists it, the route guide reads the same file with the same rules.
//
// - A line whose first field is empty is skipped.
// - Categories 0-6 go to their own list; 7 joins list 6 (in file order) only with the content pack sys_4, 8 only
//   with sys_2; any other category (or a first field that is no number) is skipped with one log line naming the
//   file and the line.
// - The story position a replay starts at is 50000 + the step field; an empty step field gives 50000.
// - An entry is unlocked once any of its three scenario files has been read to its end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {
class CScriptReadChecker;
}

struct PlayViewEntry {
  static constexpr int kUnlockScriptCount = 3;
  static constexpr std::int32_t kStepBase = 50000;

  std::string thumbnail;
  std::string caption;  // kept, not shown
  std::int32_t step = kStepBase;
  std::string unlockScripts[kUnlockScriptCount];

  // Any of the unlock scripts marked read as a whole file (tried in order).
  bool IsUnlocked(const VaduZiriZOV4er::GameLibrary::CScriptReadChecker& read) const;
};

class CPlayViewCatalogue {
 public:
  static constexpr const char* kFile = "cfg\\play_view2.ini";
  // Lists 0-8; only 0-6 are shown (7 and 8 are read into list 6 and stay empty).
  static constexpr int kListCount = 9;
  static constexpr int kShownCount = 7;
  // The content packs' bits of the settings record's global 6.
  static constexpr std::int32_t kPackSys2 = 2, kPackSys4 = 8;

  // Reads file with the content packs of packBits; false (every list empty, one log line) when the file cannot
  // be read. A line that is skipped for its category is logged with the file's name and the line's number.
  bool Read(const std::string& file, std::int32_t packBits);
  void Clear();

  // The list of category (empty outside 0-8).
  const std::vector<PlayViewEntry>& GetList(int category) const;
  // Entry index of category, or null.
  const PlayViewEntry* GetEntry(int category, int index) const;

 private:
  std::array<std::vector<PlayViewEntry>, kListCount> m_Lists;
};
