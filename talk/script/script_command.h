// Compiled scenario scripts: the record layout (one definition, shared by the game's loader and the scenario
// writer) and the control that loads a script and runs its records through the command translators.
//
// File: the 19-byte magic ("DURUZED_OVEZIVIRE2" and a zero byte), a uint32 record count, then the records back
// to back. A record: int32 line (its id; 0 asks for a fresh id at load), two reserved int32, int32 code, 32 int32
// parameters, int32 next, 16 int32 jump targets (212 bytes), then 33 strings (header text, then str[0..31]).
// A string is a uint32 byte count n and n bytes whose last byte stands for the terminator. Little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

class IScriptTranslatorFactory;

constexpr std::size_t kScriptMagicSize = 19;
extern const char kScriptMagic[kScriptMagicSize];
constexpr int kScriptParamCount = 32;
constexpr int kScriptStringCount = 32;
constexpr int kScriptJumpCount = 16;
constexpr std::uint32_t kScriptRecordFixedSize = 212;
constexpr std::uint32_t kScriptHeaderSize = kScriptMagicSize + 4;

// One record of a compiled script.
struct SCRIPT_COMMAND {
  std::int32_t line = 0;  // the record's id: the source line it was compiled from
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
  std::int32_t code = 0;  // ADV_COMMAND
  std::array<std::int32_t, kScriptParamCount> param{};
  std::int32_t next = 0;  // id of the record that follows in the flow; 0: end
  std::array<std::int32_t, kScriptJumpCount> jump{};
  std::string header_text;
  std::array<std::string, kScriptStringCount> str;

  bool operator==(const SCRIPT_COMMAND&) const = default;
};

// Reads a script image. Every count and length is checked against the bytes left: a wrong magic (all 19
// bytes compared) or a record or string that runs past the end fails with a message naming the byte offset.
// Ids are kept as stored (no fresh ids, no link check). consumed (optional) receives the bytes the image
// took; bytes after the last record are not read.
bool ParseScriptImage(const std::uint8_t* data, std::size_t size, std::vector<SCRIPT_COMMAND>* records,
                      std::string* error, std::size_t* consumed = nullptr);
// The image of these records: an empty string is stored with n = 0, any other with its terminator.
std::vector<std::uint8_t> BuildScriptImage(const std::vector<SCRIPT_COMMAND>& records);

class CScriptCommandControl {
 public:
  explicit CScriptCommandControl(IScriptTranslatorFactory* factory);
  virtual ~CScriptCommandControl();
  CScriptCommandControl(const CScriptCommandControl&) = delete;
  CScriptCommandControl& operator=(const CScriptCommandControl&) = delete;

  void Clear();
  // Reads a compiled script through the file layer. A missing file, a wrong magic or a damaged record list
  // fails with the control empty (the damage is logged once). On success the position is on the record with
  // id 1 (or at end without one).
  bool Load(const std::string& path);
  // Runs records from the position until one stops for the frame (Algorithms of the control); false when
  // nothing could run, or when the records ran into a runaway loop (the script then ends). currentId receives
  // the current id after each executed record.
  bool Execute(std::int32_t* currentId);
  void Jump(std::int32_t id);
  // Applies the whole script silently from its first record along next, then clears.
  void RestoreAll();
  std::int32_t GetCurrentId();
  SCRIPT_COMMAND* FindCommand(std::int32_t id);
  std::int32_t GetNextId(std::int32_t id);
  const std::string& GetFileName() const { return m_FileName; }
  std::size_t GetCount() const { return m_Commands.size(); }
  // Walks longer than this many steps meet a cycle of links and are cut (with a log line); Execute then ends
  // the script as a runaway loop.
  std::size_t GetStepLimit() const { return m_Commands.size() + 1; }

 private:
  std::int32_t _FreshId() const;
  std::size_t _Find(std::int32_t id) const;  // index of the first record with the id; npos when none

  IScriptTranslatorFactory* m_pFactory;
  std::vector<SCRIPT_COMMAND*> m_Commands;
  std::unordered_map<std::int32_t, std::size_t> m_FirstOfId;  // id -> index of its first record
  std::size_t m_Position;  // index into m_Commands; npos at end
  std::string m_FileName;
};

}  // namespace VaduZiriZOV4er::GameLibrary
