// The start-up object: the first object the program builds and the last it destroys. Its construction makes the
// program's folder the working folder, reads the settings of "cfg\init.ini" there (so the data beside the
// program are found wherever it was started from), splits the command line, runs the initialise callbacks,
// builds the blend tables and clears the debug list. Its destruction stops every thread and runs the finalise
// callbacks.
#pragma once

#include "base/templates/callback.h"
#include "base/thread/critical_section.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VaduZiriZOV4er::Base::AppFrame {

// The settings: (key, value) pairs in file order, duplicates included. The first pair of a key wins; keys
// are compared exactly, letter case included.
class CInitializerScript {
 public:
  // Reads the given settings file (relative to the current folder); null leaves the settings empty.
  explicit CInitializerScript(const char* path = "cfg\\init.ini");
  virtual ~CInitializerScript() = default;

  // The value of the first pair with this key; "" when there is none.
  std::string GetString(const std::string& key) const;
  // The leading decimal number of GetString; 0 when missing, empty or not a number.
  int GetInt(const std::string& key) const;

  // Empties the list and reads the file: one pair a line, the first field the key and the second the value.
  // False (list empty) when the file cannot be read, or holds lines but not one of them a key with a value (a
  // file cut short, or some other text); GetFault then says why. A file of comments alone is read (no pair).
  bool _Load(const std::string& path);
  std::size_t GetCount() const { return m_Pairs.size(); }
  // Why the last _Load failed, in words for a log line; "" after one that succeeded.
  const std::string& GetFault() const { return m_Fault; }

 private:
  std::vector<std::pair<std::string, std::string>> m_Pairs;
  std::string m_Fault;
};

// Ten performance-counter slots; none is ever opened (every slot stays -1).
class CPerformanceCounter {
 public:
  static constexpr int kSlotCount = 10;
  CPerformanceCounter();
  virtual ~CPerformanceCounter() = default;
  std::int32_t GetSlot(int index) const { return index >= 0 && index < kSlotCount ? m_Slots[index] : -1; }

 private:
  std::int32_t m_Slots[kSlotCount];
};

// The initialise and finalise callback lists (one per process). Static objects register here before the
// start-up object exists.
class CInitializerCallbacks {
 public:
  CInitializerCallbacks() = default;
  ~CInitializerCallbacks() = default;

  void AddInitialize(Template::function_callback* callback);
  void AddFinalize(Template::function_callback* callback);
  // Invokes every callback of the list in registration order, then empties it. Callbacks run without the
  // list's lock, so they may register further callbacks (which wait for the next run).
  void RunInitialize();
  void RunFinalize();
  std::size_t GetInitializeCount();
  std::size_t GetFinalizeCount();

 private:
  void Run(std::vector<Template::function_callback_obj>& list);

  std::vector<Template::function_callback_obj> m_Initialize;
  std::vector<Template::function_callback_obj> m_Finalize;
  Thread::CCriticalSection m_Lock;
};

CInitializerCallbacks* GetInitializerCallbacks();
// A null callback is ignored; otherwise the list takes ownership. An initialise callback registered after the
// start-up object's construction never runs.
void AddInitializeCallback(Template::function_callback* callback);
void AddFinalizeCallback(Template::function_callback* callback);

// Steps of the start-up that belong to layers above this one: the blend product table of the 2D blitters
// and the clearing of the debug window's list. The layer that owns each step installs it before the start-up
// object is built; a step that is not installed is left out.
using StartupStep = void (*)();
void SetBlendTableBuilder(StartupStep step);
void SetDebugListClearer(StartupStep step);

// A settings file to read in place of "cfg\init.ini" beside the program (a full path; tests and check scripts
// hand a program settings of their own this way); empty, the default, reads the program's own. Set before the
// start-up object is built.
void SetSettingsFile(const std::string& path);
// The settings file every reader of the settings reads: the one SetSettingsFile gave, else "cfg\init.ini" in the
// current folder (the program's, once the start-up object has made it current).
std::string GetSettingsFile();

class CAppInitializer {
 public:
  CAppInitializer(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
  virtual ~CAppInitializer();
  CAppInitializer(const CAppInitializer&) = delete;
  CAppInitializer& operator=(const CAppInitializer&) = delete;

  CInitializerScript* GetScript() { return &m_Script; }
  CPerformanceCounter* GetPerformanceCounter() { return &m_PerformanceCounter; }
  // The argument at index (0: the program path as written on the command line); "" when out of range.
  std::string GetCommandLineArg(int index) const;
  int GetCommandLineArgCount() const { return static_cast<int>(m_Args.size()); }

  HINSTANCE GetInstance() const { return m_hInstance; }
  HINSTANCE GetPrevInstance() const { return m_hPrevInstance; }
  LPSTR GetCmdLine() const { return m_CommandLine; }
  int GetShowCommand() const { return m_ShowCommand; }
  // The settings file that could not be read (its full path; every setting then reads as "" or 0); empty when
  // the settings were read. The program reports it once its log is open, with the reason GetScript()->GetFault()
  // gives.
  const std::string& GetUnreadSettingsFile() const { return m_UnreadSettingsFile; }

  // Splits a Windows-style command line: an unquoted argument runs to the next blank (two blanks give an
  // empty argument); a quoted one ends at a quote followed by a blank or the end, other quotes are kept;
  // without such a closing quote it runs from its opening quote, included, to the end.
  static std::vector<std::string> _SplitCommandLine(const char* line);

 private:
  void _ParseCommandLine();

  HINSTANCE m_hInstance;
  HINSTANCE m_hPrevInstance;
  LPSTR m_CommandLine;
  int m_ShowCommand;
  CInitializerScript m_Script;
  CPerformanceCounter m_PerformanceCounter;
  std::vector<std::string> m_Args;
  std::string m_UnreadSettingsFile;
};

// The one live start-up object; null before its construction has read the settings and after its
// destruction.
extern CAppInitializer* g_pAppInitializer;

// The settings of the live start-up object. Without one (before start-up or after shut-down) this is an
// empty store, so every setting reads as "" or 0 instead of failing.
const CInitializerScript* GetInitializerScript();

// The per-user data folder: the application-data folder + "\" + the setting "UserDataDirectory", or the
// folder name "Dunmel" when that setting is empty or missing.
std::string GetUserDataDirectory();

}  // namespace VaduZiriZOV4er::Base::AppFrame
