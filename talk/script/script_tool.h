// The link to the external script tool: a 544-byte block of named shared memory, guarded by a named mutex,
// through which the tool names the script to play and follows the script and line the game runs.
//
// Block: offset 1 game attached (1 while the game runs); 4-263 script name, CP932, at most 259 bytes and a
// zero byte; 264 int32 current line; 268 started by the tool; 269 and 542 exit markers. Every access is one
// locked section (enter the mutex "MutexName" + mapping name, map, read/write, unmap, leave); the block is
// never kept mapped between accesses.
#pragma once

#include "base/util/utility.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

class CScriptToolInterface : public Base::CFileMapping {
 public:
  static constexpr std::uint32_t kBlockSize = 544;
  static constexpr std::uint32_t kAttachedOffset = 1;
  static constexpr std::uint32_t kNameOffset = 4;
  static constexpr std::uint32_t kNameMax = 259;  // bytes of name before its terminator
  static constexpr std::uint32_t kLineOffset = 264;
  static constexpr std::uint32_t kToolStartedOffset = 268;
  static constexpr std::uint32_t kExitOffset = 269;
  static constexpr std::uint32_t kExitOffset2 = 542;
  static const char* const kDefaultName;  // "ScriptToolInterfaceShareMapping"
};

class CScriptToolInterfaceClient : public CScriptToolInterface {
 public:
  // Creates (or opens the tool's) paging-file block of 544 bytes under the name; true with a handle.
  bool Create(const std::string& name = kDefaultName);
  // Unmaps any earlier view; with a handle, enters the lock and maps the whole block.
  bool Map();
  // Unmaps and leaves the lock.
  void Unmap();
  std::uint8_t* GetBlock() const { return m_pBlock; }

 private:
  std::uint8_t* m_pBlock = nullptr;
};

class CScriptToolHelper {
 public:
  static CScriptToolHelper* GetInstance();
  // The block's name for the process's helper; tests give one of their own before the first GetInstance.
  static void SetMappingName(const std::string& name);

  // Creates the block and marks the game attached; tool mode off.
  explicit CScriptToolHelper(const std::string& mappingName);
  // In tool mode writes the exit markers; then marks the game detached and closes the block.
  virtual ~CScriptToolHelper();
  CScriptToolHelper(const CScriptToolHelper&) = delete;
  CScriptToolHelper& operator=(const CScriptToolHelper&) = delete;

  // Tool mode when command-line argument 1 is exactly "SCRIPT_TOOL_EXECUTE" and the block can be mapped
  // (then offset 268 := 1).
  void CheckCommandLine();
  bool IsToolMode() const { return m_bToolMode; }
  // In tool mode the name at offset 4 ("" unmapped); otherwise "".
  std::string GetScriptFileName();
  bool HasScriptArguments() const;
  std::string GetArgument(int i) const;
  int GetArgumentCount() const;

  // In tool mode: the script the talk engine starts (cut to 259 bytes) and the line of the command it runs.
  void NotifyScriptFile(const std::string& name);
  void NotifyCurrentLine(std::int32_t line);

 private:
  CScriptToolInterfaceClient m_Client;
  bool m_bToolMode = false;
};

}  // namespace VaduZiriZOV4er::GameLibrary
