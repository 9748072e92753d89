// The game record: the whole state of one story in progress. A save slot on disk is exactly one serialised
// CGameData (compressed as a whole by the archive), so the order of Serialize below is the save format:
//   valid (1 byte), comment, m_String[1000], m_StringEx[10000], m_IntB[10000], m_IntA[10000] (the second
//   table first), m_Flag[600] as (value, order), two TalkManagerData, the call-stack count and its entries
//   from the bottom up.
// Reserved places: m_IntA[4001] counts the order of story flags; m_IntB[0..5] take the save date and time.
#pragma once

#include "base/file/archive.h"
#include "talk/data/talk_data.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

struct StoryFlag {
  std::int32_t value = 0;
  std::int32_t order = 0;  // the flag order counter when the flag was set
};

struct ScriptCallEntry : public Base::File::ISerialize {
  ScriptCallEntry() = default;
  ScriptCallEntry(std::int32_t tag_, std::string file_, std::string function_)
      : tag(tag_), file(std::move(file_)), function(std::move(function_)) {}

  std::int32_t tag = 0;
  std::string file;      // script file
  std::string function;  // scene or function name

  void Serialize(Base::File::IArchive& archive) override;
};

// Writes the always-on debug line of a story flag change.
void LogFlagChange(int index, int value);

class CGameData : public Base::File::ISerialize {
 public:
  static constexpr int kStringCount = 1000;
  static constexpr int kStringExCount = 10000;
  static constexpr int kIntCount = 10000;
  static constexpr int kFlagCount = 600;
  static constexpr int kFlagOrderIndex = 4001;  // in m_IntA
  // The deepest call stack a record holds: a deeper push is refused, and a slot claiming more is damaged.
  static constexpr std::int32_t kMaxCallStackDepth = 1000;

  CGameData();
  ~CGameData() override;
  CGameData(const CGameData&) = delete;
  CGameData& operator=(const CGameData&) = delete;

  void Clear();
  void Serialize(Base::File::IArchive& archive) override;
  // Reads a slot file; a file that cannot be read, or whose lists are damaged (the list logs the line),
  // clears the record and gives false.
  bool Load(const std::string& path);
  // Marks the record valid, stamps the local date and time into m_IntB[0..5] when asked, and writes the slot
  // atomically: a failed save gives false and leaves the file on disk as it was.
  bool Save(const std::string& path, bool stamp);
  // As Save, but written under the set's temporary name for path; the file takes its place at the set's Commit.
  bool Save(const std::string& path, bool stamp, Base::File::CPendingFiles& pending);
  void Copy(const CGameData& source);

  void SetFlag(int index, std::int32_t value);

  // Refused, with one logged line, when the stack already holds kMaxCallStackDepth entries.
  void PushCallStack(const ScriptCallEntry& entry);
  // Replaces the top entry (a script jump), or only appends on an empty stack.
  void SetCallStackTop(const ScriptCallEntry& entry);
  void PopCallStack();
  void ClearCallStack() { m_CallStack.clear(); }
  // The top entry, or null on an empty stack.
  ScriptCallEntry* GetCallStackTop();

  bool m_Valid = false;
  std::string m_Comment;
  std::vector<std::string> m_String;
  std::vector<std::string> m_StringEx;
  std::vector<std::int32_t> m_IntA;
  std::vector<StoryFlag> m_Flag;
  std::vector<std::int32_t> m_IntB;
  std::unique_ptr<TalkManagerData> m_pTalkData;
  std::unique_ptr<TalkManagerData> m_pTalkData2;
  std::list<ScriptCallEntry> m_CallStack;  // the back is the top

 private:
  bool _Save(const std::string& path, bool stamp, Base::File::CPendingFiles* pending);
};

}  // namespace VaduZiriZOV4er::GameLibrary
