// The debug window and its log: run trimming, the end-of-process line, formatting and gating of the two print
// calls, line order across threads, and the recovery of the log after a failed re-open.
#include "base/debug/debug_window.h"

#include "base/debug/debug_print.h"
#include "platform/win32/codepage.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"
#include "platform/win32/window.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using VaduZiriZOV4er::DebugPrint;
using VaduZiriZOV4er::DebugPrintAlways;
using VaduZiriZOV4er::DebugPrintLog;
using VaduZiriZOV4er::Base::Auxiliary::CDebugWindow;
using VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled;
namespace fs = std::filesystem;

class DebugWindowFolder {
 public:
  DebugWindowFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvane-debugwindow-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path_ = made != nullptr ? made : pattern;
  }
  ~DebugWindowFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }
  // The folder in the system's path form ("Z:\...").
  std::string SystemPath(const fs::path& sub = {}) const {
    return platform::FromNativePath((sub.empty() ? path_ : path_ / sub).string());
  }

 private:
  fs::path path_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The log is for people: UTF-8 with LF line ends.
std::vector<std::string> SplitLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find('\n', start)) != std::string::npos; start = pos + 1) {
    lines.push_back(text.substr(start, pos - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsRunHeader(const std::string& line) {
  // "### --------------YYYY/MM/DD hh:mm:ss-------------- ###"
  return line.size() == 55 && line.compare(0, 18, "### --------------") == 0 &&
         line.compare(37, 18, "-------------- ###") == 0 && line[22] == '/' && line[25] == '/' &&
         line[28] == ' ' && line[31] == ':' && line[34] == ':';
}

// A run as the log holds it, with LF line ends or (a log of an older version) CR LF.
std::string Run(int n, const char* end = "\n") {
  return "### --------------2026/01/" + std::string(n < 10 ? "0" : "") + std::to_string(n) + " 10:00:00-------------- ###" +
         end + "line of run " + std::to_string(n) + end + " ---------end of process" + end + end;
}

std::string Runs(int first, int last, const char* end = "\n") {
  std::string text;
  for (int n = first; n <= last; ++n) text += Run(n, end);
  return text;
}

// Every test leaves the print calls as it found them: bootstrap sink, debug output disabled.
class DebugWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDebugPrintEnabled(false); }
  DebugWindowFolder folder_;
};

TEST_F(DebugWindowTest, OpeningTheLogKeepsTheLastTenRuns) {
  struct Case {
    const char* name;
    std::string before;
    std::string kept;
  };
  const std::string bareHeaderRun = "### --------------2026/01/10 10:00:00-------------- ###\nline\n###\n";
  // A UTF-8 line whose last byte could start a two-byte CP932 character ("た" is E3 81 9F): its line end stays.
  const std::string utf8Run = "### --------------2026/01/12 10:00:00-------------- ###\n\xE3\x81\x97\xE3\x81\x9F\n###x\n";
  const std::vector<Case> cases = {
      {"eleven runs lose the oldest", Runs(1, 11), Runs(2, 11)},
      {"ten runs are kept whole", Runs(1, 10), Runs(1, 10)},
      {"no run is kept whole", "", ""},
      {"text before the first header goes with the oldest run", "stray text\r\n" + Runs(1, 11), Runs(2, 11)},
      {"a bare ### counts for the decision", Runs(1, 9) + bareHeaderRun, Runs(2, 9) + bareHeaderRun},
      {"a last line without line feed is copied", Runs(1, 11) + "tail", Runs(2, 11) + "tail\n"},
      {"CR LF lines of an older log come back with LF", Runs(1, 11, "\r\n"), Runs(2, 11)},
      {"UTF-8 lines are split at their line feeds", Runs(1, 10) + utf8Run, Runs(2, 10) + utf8Run},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_.Path() / "log");
    fs::create_directories(folder_.Path() / "log");
    WriteFile(folder_.Path() / "log" / "log.txt", c.before);
    {
      CDebugWindow window(folder_.SystemPath("log"));
      window.SetLogging(true);
      window.OpenLog();
      EXPECT_TRUE(window.IsLogging());
      window.Print("after opening");
    }
    const std::string after = ReadFile(folder_.Path() / "log" / "log.txt");
    ASSERT_GE(after.size(), c.kept.size());
    EXPECT_EQ(after.substr(0, c.kept.size()), c.kept);
    const std::vector<std::string> added = SplitLf(after.substr(c.kept.size()));
    ASSERT_EQ(added.size(), 4u);
    EXPECT_TRUE(IsRunHeader(added[0])) << added[0];
    EXPECT_EQ(added[1], "after opening");
    EXPECT_EQ(added[2].substr(0, 25), " ---------end of process ");
    EXPECT_EQ(added[3], "");
    EXPECT_FALSE(fs::exists(folder_.Path() / "log" / "backup_log.txt"));
  }
}

TEST_F(DebugWindowTest, MissingLogFolderIsCreatedAndLoggingNeedsTheFlag) {
  const fs::path log = folder_.Path() / "a" / "b" / "log.txt";
  {
    CDebugWindow window(folder_.SystemPath("a\\b"));
    window.OpenLog();  // logging flag off: nothing happens
    EXPECT_FALSE(fs::exists(log));
    window.SetLogging(true);
    window.OpenLog();
    EXPECT_TRUE(fs::exists(log));
  }
  const std::vector<std::string> lines = SplitLf(ReadFile(log));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(IsRunHeader(lines[0]));
}

TEST_F(DebugWindowTest, ProcessLogEndsWithEndOfProcessLineInUtf8) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start: it takes the parent's folder from the environment.
  const char* inherited = std::getenv("ORVANE_TEST_CHILD_DATA");
  const fs::path data = inherited != nullptr ? fs::path(inherited) : folder_.Path() / "data";
  setenv("ORVANE_TEST_CHILD_DATA", data.c_str(), 1);
  const char* previousHome = std::getenv("XDG_DATA_HOME");
  const std::string savedHome = previousHome != nullptr ? previousHome : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  EXPECT_EXIT(
      {
        CDebugWindow* window = CDebugWindow::GetInstance();
        window->SetLogging(true);
        window->OpenLog();
        DebugPrintAlways("%s", "子プロセスの行");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("ORVANE_TEST_CHILD_DATA");
  if (previousHome != nullptr) setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  const std::string text = ReadFile(data / "Dunmel" / "log.txt");
  const std::vector<std::string> lines = SplitLf(text);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_TRUE(IsRunHeader(lines[0]));
  // The literal is compiled to CP932, as the program's texts are; the file holds it in UTF-8.
  EXPECT_EQ(lines[1], "\xE5\xAD\x90\xE3\x83\x97\xE3\x83\xAD\xE3\x82\xBB\xE3\x82\xB9\xE3\x81\xAE\xE8\xA1\x8C");
  EXPECT_EQ(platform::Utf8ToCp932(lines[1]), "子プロセスの行");
  EXPECT_EQ(lines[2].substr(0, 25), " ---------end of process ");
  EXPECT_EQ(lines[2].back(), ' ');
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(DebugWindowTest, PrintCallsFormatGateAndCut) {
  orvane_test::DebugCapture capture;
  CDebugWindow window(folder_.SystemPath());
  window.AttachSink();
  window.SetLogging(true);
  window.OpenLog();
  capture.Clear();

  DebugPrint("%s", "hidden while disabled");
  DebugPrintAlways("shown %d", 1);
  DebugPrintAlways("%s", "two line feeds\n\n");
  DebugPrintAlways("%s", "100% sure");
  DebugPrintAlways("%s", "");
  DebugPrintAlways("%s", std::string(2000, 'x').c_str());
  // Progress traces are always in the log, but reach the debugger output (the terminal) only with debug output
  // on, so that without it the terminal holds the warnings and errors alone.
  DebugPrintLog("%s", "trace while off");
  SetDebugPrintEnabled(true);
  DebugPrintLog("%s", "trace while on");
  SetDebugPrintEnabled(false);
  // The platform layer's lines about a person's files (a movie cut short) go where the program's own go.
  platform::LogLine("movie: cut short");
  window.DetachSink();
  DebugPrintAlways("%s", "not for the window");

  const std::vector<std::string> expected = {"shown 1", "two line feeds\n", "100% sure", "",
                                             std::string(1024, 'x'), "trace while on", "movie: cut short"};
  std::vector<std::string> logged = capture.Lines();
  ASSERT_GE(logged.size(), expected.size());
  logged.resize(expected.size());
  EXPECT_EQ(logged, expected);
  window.CloseLog();
  const std::string text = ReadFile(folder_.Path() / "log.txt");
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_EQ(text.find("not for the window"), std::string::npos);
  EXPECT_NE(text.find("\n100% sure\n\n" + std::string(1024, 'x') + "\n"), std::string::npos);
  EXPECT_NE(text.find("two line feeds\n\n100% sure"), std::string::npos);
  EXPECT_NE(text.find("\ntrace while off\ntrace while on\nmovie: cut short\n"), std::string::npos);
}

// A file the program meets again and again is named once a run; subjects are told apart exactly, from any thread.
TEST_F(DebugWindowTest, LinesAboutOneSubjectAreSaidOnce) {
  using VaduZiriZOV4er::DebugPrintOnce;
  using VaduZiriZOV4er::Base::Auxiliary::ClaimDebugSubject;
  const std::string a = folder_.SystemPath("a.pak");  // subjects of this test alone
  const std::string b = folder_.SystemPath("b.pak");
  orvane_test::DebugCapture capture;
  std::vector<std::future<bool>> firsts;
  for (int i = 0; i < 4; ++i)
    firsts.push_back(std::async(std::launch::async, [&] { return DebugPrintOnce(a, "damaged %s", a.c_str()); }));
  int printed = 0;
  for (auto& f : firsts) printed += f.get() ? 1 : 0;
  EXPECT_EQ(printed, 1);
  EXPECT_TRUE(ClaimDebugSubject(b));
  EXPECT_FALSE(DebugPrintOnce(b, "damaged %s", b.c_str()));
  EXPECT_FALSE(ClaimDebugSubject(a));
  EXPECT_TRUE(DebugPrintOnce(a + "x", "other"));
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"damaged " + a, "other"}));
}

TEST_F(DebugWindowTest, FailedReopenIsRetriedAtTheNextLine) {
  const fs::path logFolder = folder_.Path() / "logs";
  CDebugWindow window(folder_.SystemPath("logs"));
  window.SetLogging(true);
  window.OpenLog();
  window.Print("first");
  // The folder turns into a file: the re-open after the next line fails, and so does the retry.
  fs::remove_all(logFolder);
  WriteFile(logFolder, "blocking file");
  window.Print("second");
  window.Print("third");
  fs::remove(logFolder);
  window.Print("fourth");
  window.Print("fifth");
  window.CloseLog();
  const std::vector<std::string> lines = SplitLf(ReadFile(logFolder / "log.txt"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "fourth");
  EXPECT_EQ(lines[1], "fifth");
  EXPECT_EQ(lines[2].substr(0, 25), " ---------end of process ");
}

// The list's items and selection, read on the window's own thread (a message sent from another thread waits
// for that thread's next pump, so one message collects everything).
struct ListContents {
  std::vector<std::string> items;
  LRESULT selected = LB_ERR;
};

class ListReader : public VaduZiriZOV4er::Base::AppFrame::IWinMsgHook {
 public:
  static constexpr UINT kRead = WM_USER + 2;
  LRESULT WinMsgProc(HWND hwnd, UINT message, WPARAM, LPARAM lparam) override {
    if (message != kRead) return 0;
    auto* out = reinterpret_cast<ListContents*>(lparam);
    const LRESULT count = SendMessageA(hwnd, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const LRESULT len = SendMessageA(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      std::string item(static_cast<std::size_t>(len < 0 ? 0 : len) + 1, '\0');
      SendMessageA(hwnd, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
      item.resize(static_cast<std::size_t>(len < 0 ? 0 : len));
      out->items.push_back(item);
    }
    out->selected = SendMessageA(hwnd, LB_GETCURSEL, 0, 0);
    return 1;
  }
};

ListContents ReadList(CDebugWindow& window) {
  ListReader reader;
  ListContents contents;
  window.GetWindow()->AddHook(&reader);
  SendMessageA(window.GetHwnd(), ListReader::kRead, 0, reinterpret_cast<LPARAM>(&contents));
  window.GetWindow()->RemoveHook(&reader);
  return contents;
}

// Waits (at most 5 s) until the list holds count items.
bool WaitForItems(HWND list, LRESULT count) {
  for (int i = 0; i < 500; ++i) {
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(DebugWindowTest, LinesFromFourThreadsKeepOneOrderInListAndLog) {
  CDebugWindow window(folder_.SystemPath());
  window.AttachSink();
  window.SetLogging(true);
  window.OpenLog();
  window.Enable();
  ASSERT_NE(window.GetHwnd(), nullptr);
  window.ClearList();  // the header line went to the list too

  constexpr int kThreads = 4;
  constexpr int kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) DebugPrint("thread %d line %03d %s", t, i, "payload-payload-payload");
    });
  }
  for (std::thread& th : threads) th.join();
  ASSERT_TRUE(WaitForItems(window.GetHwnd(), kThreads * kLines));
  const ListContents list = ReadList(window);
  const std::vector<std::string>& items = list.items;
  EXPECT_EQ(list.selected, kThreads * kLines - 1);  // the newest line is the selected one
  window.Shutdown();
  window.DetachSink();
  window.CloseLog();

  std::vector<std::string> logged = SplitLf(ReadFile(folder_.Path() / "log.txt"));
  ASSERT_EQ(logged.size(), 1u + kThreads * kLines + 2u);
  logged.erase(logged.begin());
  logged.resize(kThreads * kLines);
  EXPECT_EQ(items, logged);
  int next[kThreads] = {};
  for (const std::string& line : logged) {
    int t = -1, i = -1;
    char payload[32] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %31s", &t, &i, payload), 3) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, next[t]++);
    EXPECT_STREQ(payload, "payload-payload-payload");
  }
}

// A debug window whose own thread prints while it makes its window.
class PrintingDebugWindow : public CDebugWindow {
 public:
  using CDebugWindow::CDebugWindow;
  void OnBeforeCreateWindow() override { DebugPrintAlways("%s", "printed while the window is made"); }
};

TEST_F(DebugWindowTest, TheWindowsOwnThreadMayPrintWhileItStarts) {
  PrintingDebugWindow window(folder_.SystemPath());
  window.AttachSink();
  window.SetLogging(true);
  window.OpenLog();
  const DWORD start = GetTickCount();
  window.Enable();
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_NE(window.GetHwnd(), nullptr);
  window.Shutdown();
  window.DetachSink();
  window.CloseLog();
  EXPECT_NE(ReadFile(folder_.Path() / "log.txt").find("\nprinted while the window is made\n"), std::string::npos);
}

// A hook on the list window that prints from the window's own thread and then holds that thread.
class BlockingHook : public VaduZiriZOV4er::Base::AppFrame::IWinMsgHook {
 public:
  LRESULT WinMsgProc(HWND, UINT message, WPARAM, LPARAM) override {
    if (message != WM_USER + 1) return 0;
    DebugPrintAlways("%s", "printed by the window's thread");
    entered.set_value();
    release.get_future().wait();
    return 1;
  }
  std::promise<void> entered;
  std::promise<void> release;
};

TEST_F(DebugWindowTest, PrintingNeverWaitsForTheWindowThread) {
  CDebugWindow window(folder_.SystemPath());
  window.AttachSink();
  window.SetLogging(true);
  window.OpenLog();
  window.Enable();
  ASSERT_NE(window.GetWindow(), nullptr);
  BlockingHook hook;
  window.GetWindow()->AddHook(&hook);
  PostMessageA(window.GetHwnd(), WM_USER + 1, 0, 0);
  ASSERT_EQ(hook.entered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto printing = std::async(std::launch::async, [] {
    for (int i = 0; i < 20; ++i) DebugPrint("while the window's thread is busy %d", i);
  });
  EXPECT_EQ(printing.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  hook.release.set_value();
  printing.wait();
  ASSERT_TRUE(WaitForItems(window.GetHwnd(), 21));
  window.GetWindow()->RemoveHook(&hook);
  window.Shutdown();
  window.DetachSink();
}

}  // namespace
