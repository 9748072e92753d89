/*
 * Brings the program up and down around one CAppInitializer object and serves its settings to the
 * rest of the code. The constructor sets the working folder, loads the settings, splits the
 * command line, publishes itself in g_pAppInitializer and then runs the registered callbacks and
 * installed steps. Anything meant to take part, such as a callback, a step or another settings
 * file, must therefore be set beforehand. The destructor stops the threads, runs the finalise
 * callbacks and withdraws the global pointer.
 */
#include "base/app/initializer.h"

#include "base/file/script_reader.h"
#include "base/templates/singleton.h"
#include "base/thread/thread.h"
#include "base/util/utility.h"
#include "platform/win32/command_line.h"
#include "platform/win32/commctrl.h"
#include "platform/win32/file.h"

#include <atomic>

namespace VaduZiriZOV4er::Base::AppFrame {

CAppInitializer* g_pAppInitializer = nullptr;

namespace {

const char* const kDefaultUserDataFolder = "Dunmel";

constexpr const char* kSettingsFile = "cfg\\init.ini";

std::atomic<StartupStep> g_BuildBlendTables{nullptr};
std::atomic<StartupStep> g_ClearDebugList{nullptr};

void RunStep(const std::atomic<StartupStep>& step) {
  // The pointer is loaded once, so the one tested is the one called even if a setter runs in
  // between.
  if (StartupStep f = step.load()) f();
}

}  // namespace

// ---- settings ----

CInitializerScript::CInitializerScript(const char* path) {
  if (path != nullptr) _Load(path);
}

bool CInitializerScript::_Load(const std::string& path) {
  m_Pairs.clear();
  File::CScriptReader reader;
  if (!reader.Load(path)) {
    m_Fault = reader.GetFault();
    return false;
  }
  m_Fault.clear();
  std::string fields[2];
  bool valued = false;
  while (reader.ReadLine(fields, 2)) {
    valued = valued || !fields[1].empty();
    m_Pairs.emplace_back(fields[0], fields[1]);
  }
  // One non-empty value is enough to keep the whole file: pairs (A, "") and (B, "5") are both
  // kept, while (A, "") alone is refused and cleared. No pairs at all is a success.
  if (m_Pairs.empty() || valued) return true;
  m_Pairs.clear();
  m_Fault = File::CScriptReader::kNothingUsable;
  return false;
}

std::string CInitializerScript::GetString(const std::string& key) const {
  for (const auto& pair : m_Pairs) {
    if (pair.first == key) return pair.second;
  }
  return std::string();
}

int CInitializerScript::GetInt(const std::string& key) const { return StringToInt(GetString(key)); }

const CInitializerScript* GetInitializerScript() {
  // Static, so the pointer handed out stays valid after the call and callers need no null check.
  static const CInitializerScript empty(nullptr);
  CAppInitializer* initializer = g_pAppInitializer;
  return initializer != nullptr ? initializer->GetScript() : &empty;
}

std::string GetUserDataDirectory() {
  std::string folder = GetInitializerScript()->GetString("UserDataDirectory");
  if (folder.empty()) folder = kDefaultUserDataFolder;
  return RemoveDoubleBackslash(GetApplicationDataFolder() + "\\" + folder);
}

// ---- performance counters ----

CPerformanceCounter::CPerformanceCounter() {
  for (std::int32_t& slot : m_Slots) slot = -1;
}

// ---- callbacks ----

CInitializerCallbacks* GetInitializerCallbacks() { return Template::GetSingleton<CInitializerCallbacks>(); }

void AddInitializeCallback(Template::function_callback* callback) {
  if (callback == nullptr) return;
  if (CInitializerCallbacks* callbacks = GetInitializerCallbacks()) {
    callbacks->AddInitialize(callback);
  } else {
    delete callback;  // registered during process exit: it could never run
  }
}

void AddFinalizeCallback(Template::function_callback* callback) {
  if (callback == nullptr) return;
  if (CInitializerCallbacks* callbacks = GetInitializerCallbacks()) {
    callbacks->AddFinalize(callback);
  } else {
    // The list would have owned the callback; with no list left, it is freed here.
    delete callback;
  }
}

void CInitializerCallbacks::AddInitialize(Template::function_callback* callback) {
  Thread::CCriticalLock lock(&m_Lock);
  m_Initialize.emplace_back(callback);
}

void CInitializerCallbacks::AddFinalize(Template::function_callback* callback) {
  Thread::CCriticalLock lock(&m_Lock);
  m_Finalize.emplace_back(callback);
}

void CInitializerCallbacks::Run(std::vector<Template::function_callback_obj>& list) {
  std::vector<Template::function_callback_obj> taken;
  {
    Thread::CCriticalLock lock(&m_Lock);
    // The swap empties the member list in one step under the lock. With three callbacks, of which
    // the second registers another, the loop still runs three and the new one waits in the member
    // list.
    taken.swap(list);
  }
  for (const Template::function_callback_obj& callback : taken) callback.Invoke();
}

void CInitializerCallbacks::RunInitialize() { Run(m_Initialize); }
void CInitializerCallbacks::RunFinalize() { Run(m_Finalize); }

std::size_t CInitializerCallbacks::GetInitializeCount() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_Initialize.size();
}

std::size_t CInitializerCallbacks::GetFinalizeCount() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_Finalize.size();
}

void SetBlendTableBuilder(StartupStep step) { g_BuildBlendTables = step; }
void SetDebugListClearer(StartupStep step) { g_ClearDebugList = step; }

namespace {
std::string& GivenSettingsFile() {
  // Built on first use, so a path can be set even while static objects are still being
  // constructed.
  static std::string file;
  return file;
}
}  // namespace

void SetSettingsFile(const std::string& path) { GivenSettingsFile() = path; }
std::string GetSettingsFile() { return GivenSettingsFile().empty() ? kSettingsFile : GivenSettingsFile(); }

// ---- the start-up object ----

CAppInitializer::CAppInitializer(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                                 int showCommand)
    : m_hInstance(instance),
      m_hPrevInstance(previousInstance),
      m_CommandLine(commandLine),
      m_ShowCommand(showCommand),
      m_Script(nullptr) {
  // The program's folder first: every relative data path, the settings file among them, is the program's.
  const std::string folder = GetModuleDirectory();
  SetCurrentDirectoryA(folder.c_str());
  const std::string file = GivenSettingsFile().empty() ? RemoveDoubleBackslash(folder + "\\" + kSettingsFile)
                                                       : GivenSettingsFile();
  if (!m_Script._Load(file)) m_UnreadSettingsFile = file;
  _ParseCommandLine();
  // Published before the callbacks run, so that they can already read the settings through
  // GetInitializerScript.
  g_pAppInitializer = this;
  InitCommonControls();
  if (CInitializerCallbacks* callbacks = GetInitializerCallbacks()) callbacks->RunInitialize();
  RunStep(g_BuildBlendTables);
  RunStep(g_ClearDebugList);
}

CAppInitializer::~CAppInitializer() {
  // Threads stop first, so that the finalise callbacks do not run alongside them. The global
  // pointer is cleared last, which keeps the settings readable from those callbacks.
  Thread::CThreadManager::GetInstance()->StopAll();
  if (CInitializerCallbacks* callbacks = GetInitializerCallbacks()) callbacks->RunFinalize();
  g_pAppInitializer = nullptr;
}

std::vector<std::string> CAppInitializer::_SplitCommandLine(const char* line) {
  std::vector<std::string> args;
  if (line == nullptr) return args;
  const char* p = line;
  while (*p != '\0') {
    if (*p != '"') {
      const char* end = p;
      while (*end != '\0' && *end != ' ') ++end;
      args.emplace_back(p, end);
      p = end;
      // Just one blank is skipped. In a line of a, two blanks and b, the second blank starts an
      // argument of length zero, giving "a", "" and "b"; a single trailing blank adds nothing.
      if (*p == ' ') ++p;
      continue;
    }
    const char* open = p;
    const char* start = p + 1;
    // A quote inside the argument does not end it: "a"b" c splits into a"b and c. Reading q[1]
    // stays within the string, since *q is not the terminator there.
    const char* q = start;
    while (*q != '\0' && !(*q == '"' && (q[1] == ' ' || q[1] == '\0'))) ++q;
    if (*q == '"') {
      args.emplace_back(start, q);
      p = q + 1;
      if (*p == ' ') ++p;
    } else {
      // The scan has reached the end of the line, so "a b without a closing quote becomes one last
      // argument, blank included.
      args.emplace_back(open);  // no closing quote: the opening one stays
      p = q;
    }
  }
  return args;
}

// Uses the process's full command line, which starts with the program path, unlike the string
// WinMain receives; argument 0 depends on this.
void CAppInitializer::_ParseCommandLine() { m_Args = _SplitCommandLine(GetCommandLineA()); }

std::string CAppInitializer::GetCommandLineArg(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Args.size()) return std::string();
  return m_Args[static_cast<std::size_t>(index)];
}

}  // namespace VaduZiriZOV4er::Base::AppFrame
