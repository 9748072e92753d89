/*
 * Shares a block of named memory with another process, takes the script name from it and writes
 * back the script and line being run. CScriptToolHelper brackets its accesses with Map() and
 * Unmap() on the client, so the mutex is held only around the bytes being read or written.
 * GetScriptFileName() and the two Notify methods leave the block alone until CheckCommandLine()
 * has turned tool mode on. The mapping name is read by the first GetInstance(), so
 * SetMappingName() has to come before it.
 */
#include "talk/script/script_tool.h"

#include "base/app/initializer.h"
#include "base/thread/critical_section.h"
#include "platform/win32/command_line.h"
#include "platform/win32/file.h"
#include "platform/win32/mapping.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

const char* const CScriptToolInterface::kDefaultName = "ScriptToolInterfaceShareMapping";

bool CScriptToolInterfaceClient::Create(const std::string& name) {
  Close();
  // CreateFileMappingA opens the existing block when the name is already taken, so either process
  // may come first. m_Name is set only on success, and Map() builds the mutex name from it.
  m_hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, name.c_str());
  if (m_hMapping == nullptr) return false;
  m_Name = name;
  return true;
}

bool CScriptToolInterfaceClient::Map() {
  Unmap();
  if (m_hMapping == nullptr) return false;
  const std::string lock = "MutexName" + m_Name;
  // The lock is entered before the view is mapped and is still held if mapping fails, which is why
  // callers run Unmap() even after a false result.
  if (!m_Section.Enter(lock.c_str())) return false;
  m_pView = MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, kBlockSize);
  m_pBlock = static_cast<std::uint8_t*>(m_pView);
  return m_pBlock != nullptr;
}

void CScriptToolInterfaceClient::Unmap() {
  m_pBlock = nullptr;
  CFileMapping::Unmap();
}

namespace {

std::string& MappingName() {
  static std::string name = CScriptToolInterface::kDefaultName;
  return name;
}

std::vector<std::string> CommandLineArguments() {
  using Base::AppFrame::CAppInitializer;
  if (Base::AppFrame::g_pAppInitializer != nullptr) {
    std::vector<std::string> args;
    for (int i = 0; i < Base::AppFrame::g_pAppInitializer->GetCommandLineArgCount(); ++i)
      args.push_back(Base::AppFrame::g_pAppInitializer->GetCommandLineArg(i));
    return args;
  }
  return CAppInitializer::_SplitCommandLine(GetCommandLineA());
}

std::string Argument(int index) {
  const std::vector<std::string> args = CommandLineArguments();
  return index >= 0 && static_cast<std::size_t>(index) < args.size() ? args[static_cast<std::size_t>(index)] : "";
}

// The bytes of the name that fit the field: up to the first zero and at most 259, never splitting a Shift_JIS
// pair (a lead byte whose trail would fall past the last byte is left out with it).
std::size_t CutName(const std::string& name) {
  const std::size_t size = ::strnlen(name.c_str(), name.size());
  std::size_t n = 0;
  while (n < size) {
    const auto byte = static_cast<unsigned char>(name[n]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    // A lead byte that ends the name counts as one byte, since no trail follows it. With 258
    // single bytes before a pair, 258 + 2 exceeds 259 and the pair is dropped whole.
    const std::size_t width = lead && n + 1 < size ? 2 : 1;
    if (n + width > CScriptToolInterface::kNameMax) break;
    n += width;
  }
  return n;
}

}  // namespace

void CScriptToolHelper::SetMappingName(const std::string& name) { MappingName() = name; }

CScriptToolHelper* CScriptToolHelper::GetInstance() {
  static Base::Thread::CCriticalSection section;
  static CScriptToolHelper* instance = nullptr;
  Base::Thread::CCriticalLock lock(&section);
  if (instance == nullptr) {
    instance = new CScriptToolHelper(MappingName());
    // Deletion at normal process exit runs the destructor, which tells the tool that the game has
    // gone.
    std::atexit([] { delete instance; });
  }
  return instance;
}

CScriptToolHelper::CScriptToolHelper(const std::string& mappingName) {
  m_Client.Create(mappingName);
  if (m_Client.Map()) m_Client.GetBlock()[CScriptToolInterface::kAttachedOffset] = 1;
  m_Client.Unmap();
}

CScriptToolHelper::~CScriptToolHelper() {
  if (m_bToolMode && m_Client.Map()) {
    m_Client.GetBlock()[CScriptToolInterface::kExitOffset] = 1;
    m_Client.GetBlock()[CScriptToolInterface::kExitOffset2] = 1;
  }
  m_Client.Unmap();
  // The exit markers depend on tool mode, but the attached mark was set in either mode, so it is
  // cleared in a locked section of its own.
  if (m_Client.Map()) m_Client.GetBlock()[CScriptToolInterface::kAttachedOffset] = 0;
  m_Client.Close();
}

void CScriptToolHelper::CheckCommandLine() {
  if (Argument(1) != "SCRIPT_TOOL_EXECUTE") {
    m_bToolMode = false;
    return;
  }
  if (m_Client.Map()) {
    m_Client.GetBlock()[CScriptToolInterface::kToolStartedOffset] = 1;
    m_bToolMode = true;
  } else {
    m_bToolMode = false;
  }
  m_Client.Unmap();
}

std::string CScriptToolHelper::GetScriptFileName() {
  if (!m_bToolMode) return "";
  std::string name;
  if (m_Client.Map()) {
    const char* text = reinterpret_cast<const char*>(m_Client.GetBlock() + CScriptToolInterface::kNameOffset);
    name.assign(text, ::strnlen(text, CScriptToolInterface::kNameMax));
  }
  m_Client.Unmap();
  return name;
}

bool CScriptToolHelper::HasScriptArguments() const { return CommandLineArguments().size() > 2; }

// Index 0 is command-line argument 2. A negative index is refused before the shift, or -1 would
// return argument 1.
std::string CScriptToolHelper::GetArgument(int i) const { return i < 0 ? "" : Argument(i + 2); }

int CScriptToolHelper::GetArgumentCount() const {
  const std::vector<std::string> args = CommandLineArguments();
  int count = 0;
  // Counting stops at the first empty argument: if "a", "" and "b" follow the first two, the count
  // is 1.
  for (std::size_t i = 2; i < args.size() && !args[i].empty(); ++i) ++count;
  return count;
}

void CScriptToolHelper::NotifyScriptFile(const std::string& name) {
  if (!m_bToolMode) return;
  if (m_Client.Map()) {
    char* field = reinterpret_cast<char*>(m_Client.GetBlock() + CScriptToolInterface::kNameOffset);
    const std::size_t n = CutName(name);
    std::memcpy(field, name.data(), n);
    // With n at most 259 the terminator lands at offset 263 at the latest, just before the line
    // number at 264.
    field[n] = '\0';
  }
  m_Client.Unmap();
}

void CScriptToolHelper::NotifyCurrentLine(std::int32_t line) {
  if (!m_bToolMode) return;
  if (m_Client.Map()) {
    const std::uint32_t v = static_cast<std::uint32_t>(line);
    std::uint8_t* p = m_Client.GetBlock() + CScriptToolInterface::kLineOffset;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  m_Client.Unmap();
}

}  // namespace VaduZiriZOV4er::GameLibrary
