// The read-text record: for every compiled script file, the lines the player has already seen, across all
// games; saved as "read.sav" beside "cfg.sav". Lines are kept as disjoint ranges per file, in the order they
// were created; the line number 0xFFFFFFFE stands for the whole file and never joins another range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

struct ReadRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;  // included
};

struct ReadFileEntry {
  std::string file;  // as first given
  std::vector<ReadRange> ranges;
};

class CScriptReadChecker {
 public:
  static constexpr std::uint32_t kWholeFile = 0xFFFFFFFEu;
  // Not a line: a negative script line id. Marking it is ignored.
  static constexpr std::uint32_t kNoLine = 0xFFFFFFFFu;

  CScriptReadChecker() = default;
  virtual ~CScriptReadChecker() = default;

  // The first entry whose name equals file once every "\" is read as "/" (otherwise exact, letter case
  // included); null when there is none. Valid until the next change of the record.
  ReadFileEntry* Find(const std::string& file);
  const ReadFileEntry* Find(const std::string& file) const;
  // Marks the line read: it joins an adjacent range (and at most one further merge closes a filled gap), or
  // becomes a range of its own.
  void SetRead(const std::string& file, std::uint32_t line);
  bool IsRead(const std::string& file, std::uint32_t line) const;
  // Marks the whole file; nothing for an empty name.
  void SetAllRead(const std::string& file);
  bool IsAllRead(const std::string& file) const;
  void Clear();
  // Clears, then reads the record from the file. False (record empty) when the file cannot be read. A file
  // that ends early keeps what was read before its end, with one logged line; so does one with bytes after
  // its last entry. Either sets *damaged when given, and so does a file read whole that holds no record
  // (empty, undecodable); a file that is there but could not be opened or read sets *unreadable instead.
  bool Load(const std::string& path, bool* damaged = nullptr, bool* unreadable = nullptr);
  // Written atomically: on failure the old file stays as it was.
  bool Save(const std::string& path) const;

  const std::vector<ReadFileEntry>& GetEntries() const { return m_Entries; }

 private:
  std::vector<ReadFileEntry> m_Entries;
};

}  // namespace VaduZiriZOV4er::GameLibrary
