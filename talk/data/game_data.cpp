/*
 * Holds, clears, copies and stores the complete state of one story. Serialize serves both
 * directions, the archive's mode deciding whether the fields are written or read, so saving and
 * loading cannot drift apart. Load checks the comment's length in the raw bytes first, and a load
 * that fails leaves a cleared record, not a half-read one. SetFlag and PushCallStack refuse what
 * lies outside their bounds with a logged line.
 */
#include "talk/data/game_data.h"

#include "base/debug/debug_print.h"
#include "base/util/utility.h"
#include "talk/data/serialize_list.h"
#include "platform/win32/path.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameLibrary {

using Base::File::CArchive;
using Base::File::IArchive;

namespace {

// Development labels of the story flags, shown after the flag number in the change log. None are kept: the
// line carries the number and the value.
const char* FlagLabel(int /*index*/) { return ""; }

}  // namespace

void LogFlagChange(int index, int value) {
  DebugPrintLog("▼フラグ%d＿%s...%d", index, FlagLabel(index), value);
}

void ScriptCallEntry::Serialize(IArchive& a) {
  a.Serialize(tag);
  a.SerializeString(file);
  a.SerializeString(function);
}

// The tables get their sizes here and nothing below resizes them. Serialize runs over whatever
// size they have, so these counts are part of the save format.
CGameData::CGameData()
    : m_String(kStringCount),
      m_StringEx(kStringExCount),
      m_IntA(kIntCount),
      m_Flag(kFlagCount),
      m_IntB(kIntCount),
      m_pTalkData(std::make_unique<TalkManagerData>()),
      m_pTalkData2(std::make_unique<TalkManagerData>()) {
  Clear();
}

CGameData::~CGameData() = default;

void CGameData::Clear() {
  m_Valid = false;
  m_Comment.clear();
  // Empties the strings one by one instead of clearing the vector, which would lose the fixed size
  // that Serialize and the indexed access rely on.
  for (std::string& s : m_String) s.clear();
  for (std::string& s : m_StringEx) s.clear();
  std::fill(m_IntB.begin(), m_IntB.end(), 0);
  std::fill(m_IntA.begin(), m_IntA.end(), 0);
  std::fill(m_Flag.begin(), m_Flag.end(), StoryFlag{});
  m_pTalkData->Clear();
  m_pTalkData2->Clear();
  m_CallStack.clear();
}

void CGameData::Serialize(IArchive& a) {
  a.Serialize(m_Valid);
  a.SerializeString(m_Comment);
  for (std::string& s : m_String) a.SerializeString(s);
  for (std::string& s : m_StringEx) a.SerializeString(s);
  // No count is written for the tables. A stream made with another table size would be read from
  // the wrong place from here on.
  for (std::int32_t& v : m_IntB) a.Serialize(v);
  for (std::int32_t& v : m_IntA) a.Serialize(v);
  for (StoryFlag& f : m_Flag) {
    a.Serialize(f.value);
    a.Serialize(f.order);
  }
  a.Serialize(*m_pTalkData);
  a.Serialize(*m_pTalkData2);
  // The call stack is the one part here whose length varies, so it carries its own count.
  SerializeList(a, m_CallStack, "CGameData::Serialize()", kMaxCallStackDepth);
}

bool CGameData::Load(const std::string& path) {
  CArchive archive(false);
  if (!archive.Load(path)) {
    // A missing file is an empty slot or history entry, and the decompression says itself what is wrong with
    // a blob; the rest is said once here.
    if (archive.GetLoadResult() == CArchive::LoadResult::kEmpty)
      DebugPrintAlways("CGameData::Load() 空のファイルのため読みません : %s", platform::PathForPeople(path).c_str());
    if (archive.GetLoadResult() == CArchive::LoadResult::kUnreadable)
      DebugPrintAlways("CGameData::Load() ファイルを読み込めません : %s", platform::PathForPeople(path).c_str());
    Clear();
    return false;
  }
  // The record starts with the valid flag (1 byte) and the comment's length: a length beyond the record's
  // bytes would read every later field from the wrong place.
  const std::vector<std::uint8_t>& bytes = archive.GetBuffer();
  // A shorter record has no whole length field to test, and the subtraction below needs at least 5
  // bytes to stay above zero.
  if (bytes.size() >= 5) {
    // Puts the length together from little-endian bytes: 1, 12, 0, 0, 0 is a valid record with a
    // 12-byte comment, which needs at least 17 bytes in all.
    const std::uint32_t length = static_cast<std::uint32_t>(bytes[1]) | static_cast<std::uint32_t>(bytes[2]) << 8 |
                                 static_cast<std::uint32_t>(bytes[3]) << 16 | static_cast<std::uint32_t>(bytes[4]) << 24;
    // The 5 is taken from the size and not added to the length, because a 32-bit length near its
    // maximum would wrap round and pass.
    if (length > bytes.size() - 5) {
      DebugPrintAlways("CGameData::Load() コメントの長さ %u バイトが記録の残り %u バイトを超えています : %s", length,
                       static_cast<std::uint32_t>(bytes.size() - 5), platform::PathForPeople(path).c_str());
      Clear();
      return false;
    }
  }
  archive.SetStoring(false);
  Serialize(archive);
  // By now Serialize has overwritten the fields, so a damaged stream leaves a mixture that must be
  // cleared.
  if (archive.IsDamaged()) {
    Clear();
    return false;
  }
  return true;
}

bool CGameData::Save(const std::string& path, bool stamp) { return _Save(path, stamp, nullptr); }

bool CGameData::Save(const std::string& path, bool stamp, Base::File::CPendingFiles& pending) {
  return _Save(path, stamp, &pending);
}

bool CGameData::_Save(const std::string& path, bool stamp, Base::File::CPendingFiles* pending) {
  std::string folder;
  std::string name;
  Base::SplitDirectoryAndFileName(path, &folder, &name);
  if (!folder.empty()) Base::CreateDirectories(folder);  // the archive reports whether the save worked
  // Must precede Serialize, which writes this flag first. The flag and the date stay set in memory
  // even when the save then fails.
  m_Valid = true;
  if (stamp) {
    int year, month, day, hour, minute, second;
    // When the local time cannot be had, the earlier date values stay and the save goes on.
    if (Base::GetLocalDateTime(&year, &month, &day, &hour, &minute, &second)) {
      m_IntB[0] = year;
      m_IntB[1] = month;
      m_IntB[2] = day;
      m_IntB[3] = hour;
      m_IntB[4] = minute;
      m_IntB[5] = second;
    }
  }
  CArchive archive(true);
  Serialize(archive);
  return pending != nullptr ? archive.Save(path, *pending) : archive.Save(path);
}

// Copies the contents behind the two talk data pointers, so each record keeps its own objects and
// later changes to one do not reach the other.
void CGameData::Copy(const CGameData& source) {
  if (&source == this) return;
  m_Valid = source.m_Valid;
  m_Comment = source.m_Comment;
  m_String = source.m_String;
  m_StringEx = source.m_StringEx;
  m_IntA = source.m_IntA;
  m_IntB = source.m_IntB;
  m_Flag = source.m_Flag;
  *m_pTalkData = *source.m_pTalkData;
  *m_pTalkData2 = *source.m_pTalkData2;
  m_CallStack = source.m_CallStack;
}

void CGameData::SetFlag(int index, std::int32_t value) {
  if (index < 0 || index >= kFlagCount) {
    DebugPrintAlways("CGameData::SetFlag() フラグ番号が範囲外です:%d", index);
    return;
  }
  LogFlagChange(index, value);
  // The flag takes the counter's value before the increase: at 7, setting a flag to 1 stores {1,
  // 7} and leaves 8. Setting it again to the same value still gives it a new order. The counter
  // lies in m_IntA, so it is saved and cleared with that table.
  m_Flag[index] = {value, m_IntA[kFlagOrderIndex]};
  ++m_IntA[kFlagOrderIndex];
}

void CGameData::PushCallStack(const ScriptCallEntry& entry) {
  // This is the limit Serialize gives for loading, so a stack built up here is not refused for its
  // depth when read back.
  if (m_CallStack.size() >= static_cast<std::size_t>(kMaxCallStackDepth)) {
    DebugPrintAlways("CGameData::PushCallStack() コールスタックが深すぎます:%s", entry.function.c_str());
    return;
  }
  m_CallStack.push_back(entry);
}

void CGameData::SetCallStackTop(const ScriptCallEntry& entry) {
  if (!m_CallStack.empty()) m_CallStack.pop_back();
  m_CallStack.push_back(entry);
}

void CGameData::PopCallStack() {
  if (!m_CallStack.empty()) m_CallStack.pop_back();
}

// Points into the list itself, so changes through it alter the stack; it is invalid once that
// entry is popped or replaced.
ScriptCallEntry* CGameData::GetCallStackTop() { return m_CallStack.empty() ? nullptr : &m_CallStack.back(); }

}  // namespace VaduZiriZOV4er::GameLibrary
