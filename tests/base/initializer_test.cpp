/*
 * Checks the settings reader, the command-line splitter and the start-up object that uses both.
 * The start-up tests first set the program's path and command line, then build the object, whose
 * constructor does the start-up work, and compare its answers with the log that the callbacks
 * write through g_Events. Leaving the object's scope runs the finalise callbacks, clears the
 * global pointer and drops the settings. These tests run in child processes and gather problems as
 * text, because a failed expectation inside a child does not reach the parent.
 */
#include "base/app/initializer.h"

#include "base/thread/thread_local.h"
#include "base/util/utility.h"
#include "platform/module_file.h"
#include "platform/testing.h"
#include "platform/win32/command_line.h"
#include "platform/win32/file.h"
#include "platform/win32/path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base;
using AppFrame::CAppInitializer;
using AppFrame::CInitializerScript;

// Owns a temporary directory and removes it, with what Write put there, when it goes out of scope.
// Anything a test creates in it by other means must be removed by that test, or the final rmdir
// finds the directory not empty.
class TempFolder {
 public:
  TempFolder() {
    // A writable array, since mkdtemp replaces the X characters in place. If it fails, the folder
    // name stays empty.
    char pattern[] = "/tmp/orvane_init_XXXXXX";
    if (mkdtemp(pattern) != nullptr) m_Native = pattern;
  }
  ~TempFolder() {
    // Walks the list backwards so that files go before the folders that hold them. After
    // Write("cfg/init.ini") the list is the folder, then the file; the file is removed first, and
    // the folder is empty when its turn comes.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it) std::remove(it->c_str());
    rmdir(m_Native.c_str());
  }
  // Writes name (with "/" separators) below the folder, creating one sub-folder level when needed.
  std::string Write(const std::string& name, const std::string& content) {
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos) {
      const std::string folder = m_Native + "/" + name.substr(0, slash);
      // A second file in the same sub-folder finds it present, so the folder is listed once.
      if (access(folder.c_str(), F_OK) != 0) {
        mkdir(folder.c_str(), 0700);
        // Folders go to the front and files to the back, which is the order the destructor relies
        // on.
        m_Made.insert(m_Made.begin(), folder);
      }
    }
    const std::string native = m_Native + "/" + name;
    // Binary mode and an explicit length keep carriage returns and zero bytes as given, which the
    // tests of line ends and of UTF-16 text need.
    FILE* f = std::fopen(native.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    m_Made.push_back(native);
    // The caller gets the converted path that the settings reader takes, while the list keeps the
    // native one for std::remove.
    return platform::FromNativePath(native);
  }
  const std::string& Native() const { return m_Native; }

 private:
  std::string m_Native;
  std::vector<std::string> m_Made;
};

// ---- settings ----

TEST(InitializerScriptTest, KeysValuesAndNumbers) {
  TempFolder folder;
  // Blanks, tabs and commas separate the fields, and what follows the second field is dropped: the
  // Title line yields "Orvane". Leading blanks do not count as part of the key.
  const std::string path = folder.Write(
      "init.ini",
      "// settings\r\n"
      "FPS 30 // frames\r\n"
      "FPS 60\r\n"
      "fps 15\r\n"
      "Alone\r\n"
      "Title\tOrvane,ignored third\r\n"
      " Indented  -12px\r\n"
      "Word abc\r\n"
      "\x83\x66 \x82\xA0\r\n");
  const CInitializerScript script(path.c_str());
  const struct {
    const char* key;
    const char* string;
    int number;
  } cases[] = {
      {"FPS", "30", 30},  // the first of two wins, the comment is not part of the value
      {"fps", "15", 15},  // letter case makes another key
      {"Fps", "", 0},         {"Alone", "", 0},  {"Title", "Orvane", 0},   {"Indented", "-12px", -12},
      {"Word", "abc", 0},     {"Missing", "", 0}, {"\x83\x66", "\x82\xA0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(script.GetString(c.key), c.string);
    EXPECT_EQ(script.GetInt(c.key), c.number);
  }
  // Of the nine lines only the comment is left out. The second FPS counts although lookups never
  // reach it, and so does Alone, although it has no value.
  EXPECT_EQ(script.GetCount(), 8u);
}

TEST(InitializerScriptTest, MissingFileLeavesTheSettingsEmpty) {
  TempFolder folder;
  CInitializerScript script(folder.Write("a.ini", "A 1\n").c_str());
  EXPECT_EQ(script.GetInt("A"), 1);
  // A failed load also empties what an earlier one had read, so A does not survive from the first
  // file.
  EXPECT_FALSE(script._Load(platform::FromNativePath(folder.Native() + "/none.ini")));
  EXPECT_EQ(script.GetCount(), 0u);
  EXPECT_EQ(script.GetString("A"), "");
}

// A settings file that holds nothing usable is not read: every setting takes its default, and the reason is kept
// for the program's line. Comments alone, or some good lines among bad ones, are a file that is read.
TEST(InitializerScriptTest, AFileThatHoldsNothingUsableIsNotRead) {
  TempFolder folder;
  const struct {
    const char* name;
    // Two rows contain zero bytes, so their lengths are given: 2 + 8 + 2 = 12 for the UTF-16 text
    // and 1 + 3 + 6 = 10 for the binary one. Built from the literal alone, the string would end at
    // its first zero. The literals are split so that a hex escape does not swallow the letter
    // after it.
    std::string text;
    bool read;
    // Keys without a value count as pairs only when another line has one. The partial file gives 3
    // (garbage, FPS and Debu), while the file with two bare keys is refused and gives 0.
    std::size_t pairs;
    const char* fault;
  } cases[] = {
      {"empty.ini", "", false, 0, "it is empty"},
      {"cut.ini", "AppNa", false, 0, "it holds no line the game can use"},
      {"keys.ini", "AppName\r\nDebugMode\r\n", false, 0, "it holds no line the game can use"},
      {"utf16.ini", std::string("\xFF\xFE" "F\0P\0S\0 \0" "6\0", 12), false, 0, "it is UTF-16 text, not Shift_JIS"},
      {"binary.ini", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), false, 0, "it is not text (byte 0x02 at offset 4)"},
      {"comments.ini", "// all settings at their defaults\r\n", true, 0, ""},
      {"partial.ini", "garbage\r\nFPS 30\r\nDebu", true, 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built without a file, so that the result, the count and the fault come from the one load
    // that follows.
    CInitializerScript script(nullptr);
    EXPECT_EQ(script._Load(folder.Write(c.name, c.text)), c.read);
    EXPECT_EQ(script.GetCount(), c.pairs);
    EXPECT_EQ(script.GetFault(), c.fault);
  }
}

TEST(InitializerScriptTest, WithoutAStartUpObjectSettingsReadEmpty) {
  // A precondition: the tests that build a start-up object do so in child processes, so the
  // pointer is still null here. GetInitializerScript must return a usable object even then.
  ASSERT_EQ(AppFrame::g_pAppInitializer, nullptr);
  EXPECT_EQ(AppFrame::GetInitializerScript()->GetString("AppName"), "");
  EXPECT_EQ(AppFrame::GetInitializerScript()->GetInt("DebugMode"), 0);
  const std::string folder = AppFrame::GetUserDataDirectory();
  // The doubled backslash is reduced in case the data folder already ends with one. With no
  // setting to read, the sub-folder is the default name.
  EXPECT_EQ(folder, RemoveDoubleBackslash(GetApplicationDataFolder() + "\\Dunmel"));
  EXPECT_EQ(folder.substr(folder.size() - 7), "\\Dunmel");
}

// ---- command line ----

TEST(CommandLineTest, Split) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  // Each blank ends an argument, so two in a row leave an empty one between them, while a single
  // blank at the end adds nothing. An opening quote counts only at the start of an argument, and
  // its partner is the first quote followed by a blank or the end of the line. Without a partner
  // the quote stays in the text and the argument runs to the end, blanks included.
  const Case cases[] = {
      {"\"C:\\Program Files\\orvane.exe\" one two", {"C:\\Program Files\\orvane.exe", "one", "two"}},
      {"a  b", {"a", "", "b"}},
      {"a b ", {"a", "b"}},
      {"\"unclosed arg", {"\"unclosed arg"}},
      {"x \"unclosed", {"x", "\"unclosed"}},
      {"\"a\"b\" c", {"a\"b", "c"}},  // a quote not followed by a blank is data
      {"\"\" z", {"", "z"}},
      {"\"quoted\"", {"quoted"}},
      {"mid\"quote x", {"mid\"quote", "x"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CAppInitializer::_SplitCommandLine(c.line), c.args);
  }
  EXPECT_TRUE(CAppInitializer::_SplitCommandLine(nullptr).empty());
}

TEST(CommandLineTest, PlatformLineRoundTrips) {
  // Chosen to need quoting: a blank inside the first and last arguments, and an empty one that
  // would vanish or shift its neighbours if written badly.
  const std::vector<std::string> args = {"Z:\\games\\my game\\orvane", "SCRIPT_TOOL_EXECUTE", "", "a b"};
  EXPECT_EQ(CAppInitializer::_SplitCommandLine(platform::JoinCommandLine(args).c_str()), args);
  // The process's own command line starts with the program.
  const std::vector<std::string> own = CAppInitializer::_SplitCommandLine(GetCommandLineA());
  ASSERT_FALSE(own.empty());
  // Ties the test to the name of its executable, which must contain this text.
  EXPECT_NE(own[0].find("test_base"), std::string::npos);
}

// ---- the start-up object (each run in a fresh process: it changes the working folder and stops threads) ----

std::vector<std::string>* g_Events = nullptr;

// A callback that leaves its name in the log, so that the order of the calls can be compared as a
// list. g_Events must be set before it is invoked.
class Record : public Template::function_callback {
 public:
  explicit Record(std::string name) : m_Name(std::move(name)) {}
  void Invoke() override { g_Events->push_back(m_Name); }

 private:
  std::string m_Name;
};

void BlendStep() { g_Events->push_back("blend"); }
// Logs the working folder along with the step, so the comparison of the order also shows that the
// folder had changed by then.
void ClearStep() {
  char cwd[4096];
  g_Events->push_back(std::string("clear in ") + (getcwd(cwd, sizeof(cwd)) ? cwd : "?"));
}

// Runs body in a child process; the child's failures are written to stderr and fail the test.
void InFreshProcess(std::string (*body)()) {
  // In this style the child starts the test program again and runs the test up to this point,
  // instead of going on from a fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text decides the exit code, and the parent sees nothing but that code and stderr.
  // std::_Exit ends the child without static destructors or exit handlers. The body is a plain
  // function pointer, so the lambdas passed in cannot capture anything.
  EXPECT_EXIT(
      {
        const std::string problems = body();
        std::fputs(problems.c_str(), stderr);
        std::_Exit(problems.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Returns an empty string on success, so results can be appended one after another and the body
// goes on after a failure.
std::string Check(bool ok, const std::string& what) { return ok ? "" : what + "\n"; }

TEST(AppInitializerTest, StartsFromAnotherFolderWithTheProgramsSettings) {
  InFreshProcess([]() -> std::string {
    std::string problems;
    std::vector<std::string> events;
    g_Events = &events;
    // The program lives in one folder and is started from another that holds settings of its own.
    TempFolder program, start;
    program.Write("cfg/init.ini", "UserDataDirectory MyData\nAppName OrvaneTest\nDebugMode 1\n");
    start.Write("cfg/init.ini", "UserDataDirectory Elsewhere\nAppName NotThisOne\n");
    platform::testing::SetModuleFile(program.Native() + "/orvane");
    if (chdir(start.Native().c_str()) != 0) return "chdir failed";
    // Splits into four arguments: the quoted program, "-x", an empty one from the double blank,
    // and "y".
    platform::testing::SetCommandLine("\"Z:\\opt\\my game\\orvane\" -x  y");

    Thread::ThreadLocal<int> local;  // registered with the thread-local manager before start-up
    AppFrame::AddInitializeCallback(new Record("init 1"));
    // A null callback must be skipped; the order expected below has no entry for it.
    AppFrame::AddInitializeCallback(nullptr);
    AppFrame::AddInitializeCallback(new Record("init 2"));
    AppFrame::AddFinalizeCallback(new Record("final 1"));
    AppFrame::AddFinalizeCallback(new Record("final 2"));
    AppFrame::SetBlendTableBuilder(&BlendStep);
    AppFrame::SetDebugListClearer(&ClearStep);
    {
      char text[] = "-x  y";
      CAppInitializer initializer(nullptr, nullptr, text, 1);
      problems += Check(AppFrame::g_pAppInitializer == &initializer, "global pointer");
      problems += Check(AppFrame::GetInitializerScript()->GetString("AppName") == "OrvaneTest", "the program's settings");
      problems += Check(initializer.GetUnreadSettingsFile().empty(), "settings read");
      problems += Check(AppFrame::GetInitializerScript()->GetInt("DebugMode") == 1, "integer setting");
      const std::string user = AppFrame::GetUserDataDirectory();
      problems += Check(user == RemoveDoubleBackslash(GetApplicationDataFolder() + "\\MyData"), "user data " + user);
      problems += Check(initializer.GetCommandLineArgCount() == 4, "argument count");
      problems += Check(initializer.GetCommandLineArg(0) == "Z:\\opt\\my game\\orvane", "argument 0");
      problems += Check(initializer.GetCommandLineArg(1) == "-x", "argument 1");
      problems += Check(initializer.GetCommandLineArg(2).empty() && initializer.GetCommandLineArg(3) == "y",
                        "arguments 2 and 3");
      problems += Check(initializer.GetCommandLineArg(4).empty() && initializer.GetCommandLineArg(-1).empty(),
                        "out of range");
      // These come from the constructor's arguments, whereas the indexed arguments above come from
      // the platform's command line, which also holds the program.
      problems += Check(initializer.GetCmdLine() == text && initializer.GetShowCommand() == 1, "entry arguments");
      problems += Check(initializer.GetPerformanceCounter()->GetSlot(0) == -1 &&
                            initializer.GetPerformanceCounter()->GetSlot(9) == -1,
                        "performance counters");
      // The program's folder is current from the start: every step after it works there.
      const std::vector<std::string> order = {"init 1", "init 2", "blend", "clear in " + program.Native()};
      problems += Check(events == order, "start-up order");
      problems += Check(local.IsDetached(), "thread-locals detached by the initialise callback");

      char cwd[4096];
      DWORD n = GetCurrentDirectoryA(sizeof(cwd), cwd);
      problems += Check(n > 0 && std::string(cwd) == GetModuleDirectory(), "working folder is the program's");

      // Start-up has already run its list, so this one only stays in it; the count of 1 after the
      // scope shows that.
      AppFrame::AddInitializeCallback(new Record("too late"));
      // Empties the log so that what follows shows only the work of the destructor.
      events.clear();
    }
    problems += Check(events == std::vector<std::string>{"final 1", "final 2"}, "finalise callbacks");
    problems += Check(AppFrame::g_pAppInitializer == nullptr, "global pointer cleared");
    problems += Check(AppFrame::GetInitializerScript()->GetString("AppName").empty(), "settings gone");
    problems += Check(AppFrame::GetInitializerCallbacks()->GetFinalizeCount() == 0, "finalise list emptied");
    problems += Check(AppFrame::GetInitializerCallbacks()->GetInitializeCount() == 1, "late callback kept, unrun");
    return problems;
  });
}

// A settings file that is missing or cannot be read leaves every setting empty and is named by the start-up
// object (the program reports it); a file given in its place is read instead of the program's.
TEST(AppInitializerTest, AnUnreadSettingsFileIsNamedAndAGivenOneReadInstead) {
  InFreshProcess([]() -> std::string {
    TempFolder program, start;
    platform::testing::SetModuleFile(program.Native() + "/orvane");
    if (chdir(start.Native().c_str()) != 0) return "chdir failed";
    platform::testing::SetCommandLine("orvane");
    std::string problems;
    // The path expected in the report lies below the program's folder, not below the one the
    // process was started from.
    const std::string own = platform::FromNativePath(program.Native() + "/cfg/init.ini");
    {
      // Each object in this test has its own scope, so the previous one has ended and released the
      // global pointer before the next is built.
      CAppInitializer initializer(nullptr, nullptr, nullptr, 0);
      problems += Check(initializer.GetScript()->GetCount() == 0, "no settings");
      problems += Check(initializer.GetUnreadSettingsFile() == own, "named " + initializer.GetUnreadSettingsFile());
      problems += Check(AppFrame::GetUserDataDirectory().ends_with("\\Dunmel"), "default user data folder");
      problems += Check(initializer.GetCommandLineArg(0) == "orvane", "program argument");
    }
    // A folder where the file should be: it cannot be read either.
    const std::string cfg = program.Native() + "/cfg", folder = cfg + "/init.ini";
    mkdir(cfg.c_str(), 0700);
    // On Linux a directory can be opened for reading and only the read itself fails, so a
    // successful open is no proof of a readable file.
    mkdir(folder.c_str(), 0700);
    {
      CAppInitializer initializer(nullptr, nullptr, nullptr, 0);
      problems += Check(initializer.GetUnreadSettingsFile() == own, "a folder in its place is named");
    }
    // Made by hand and therefore unknown to TempFolder. The inner folder goes first, as rmdir
    // takes only empty ones.
    rmdir(folder.c_str());
    rmdir(cfg.c_str());
    const std::string given = start.Write("given.ini", "AppName Given\n");
    // Has to come before the object is built, because the constructor reads the settings.
    AppFrame::SetSettingsFile(given);
    {
      CAppInitializer initializer(nullptr, nullptr, nullptr, 0);
      problems += Check(AppFrame::GetInitializerScript()->GetString("AppName") == "Given", "the given file read");
      problems += Check(initializer.GetUnreadSettingsFile().empty(), "nothing unread");
    }
    AppFrame::SetSettingsFile("");
    return problems;
  });
}

}  // namespace
