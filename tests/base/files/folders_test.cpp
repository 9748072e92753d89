/*
 * Checks the Windows-style path, folder, shell-open and file-mapping helpers against the real
 * Linux file system. Most tests build a temporary folder, call a helper with a Windows-style path
 * and then look at the result through native calls such as stat, access and waitpid. The
 * shell-open tests swap in either a script found through PATH or a hook that records the argument
 * vector. PATH, the current folder, XDG_DATA_HOME and the hooks belong to the whole process, so a
 * test that changes one puts it back before it ends.
 */
#include "base/util/utility.h"

#include "support/temp_folder.h"
#include "platform/win32/codepage.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/mapping.h"
#include "platform/testing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>
#include <cerrno>

namespace {

using namespace VaduZiriZOV4er::Base;
using orvane_test::ScopedCurrentFolder;
using orvane_test::TempFolder;

// A u8 literal is UTF-8 whatever character set the compiler uses for plain literals, which is what
// the native names need. Its char8_t type does not convert to std::string by itself, hence the
// cast.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

bool IsNativeFolder(const std::string& native) {
  struct stat st {};
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Folders, ModuleFolderIsTheProgramsFolder) {
  char exe[PATH_MAX] = {};
  // readlink writes no terminating zero. The zeroed buffer and the size less one keep the text
  // terminated.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  std::string native = exe;
  std::string dir = native.substr(0, native.rfind('/'));
  EXPECT_EQ(GetModuleFilePath(), platform::FromNativePath(native));
  EXPECT_EQ(GetModuleDirectory(), platform::FromNativePath(dir));
  // A native absolute path appears on drive Z:, so /opt/game would become Z:\opt\game.
  EXPECT_EQ(GetModuleDirectory().substr(0, 3), "Z:\\");
}

TEST(Folders, FullPathRoundTripsThroughAJapaneseFolder) {
  TempFolder tmp;
  // "表示" holds a character whose CP932 trail byte is 0x5C.
  const std::string nativeName = Utf8(u8"表示フォルダ");
  ASSERT_EQ(mkdir(tmp.Native(nativeName).c_str(), 0755), 0);
  ScopedCurrentFolder cd(tmp.Native(nativeName));

  // The folder "sub" is never created, so the ".." has to be folded in the text and cannot be
  // looked up on disk. A byte-wise search for backslashes would also cut the folder's name in two
  // at the 0x5C trail byte.
  const std::string full = GetFullPath("sub\\..\\data.txt");
  EXPECT_EQ(full, tmp.Path("表示フォルダ\\data.txt"));
  std::string native;
  ASSERT_TRUE(platform::ToNativePath(full, &native));
  EXPECT_EQ(native, tmp.Native(nativeName + "/data.txt"));
  EXPECT_EQ(platform::FromNativePath(native), full);

  // Absolute paths are only normalised.
  EXPECT_EQ(GetFullPath("Z:/a//b\\c"), "Z:\\a\\b\\c");
  // An empty name stays empty and does not turn into the current folder.
  EXPECT_EQ(GetFullPath(""), "");
}

TEST(Folders, ComponentsAreFoundWithoutRegardToCase) {
  TempFolder tmp;
  ASSERT_EQ(mkdir(tmp.Native("sys").c_str(), 0755), 0);
  tmp.WriteNative("sys/bg01.bmp", "BM");
  std::string native;
  ASSERT_TRUE(platform::ToNativePath(tmp.Path("SYS\\Bg01.BMP"), &native));
  // The spelling found on disk wins over the one asked for.
  EXPECT_EQ(native, tmp.Native("sys/bg01.bmp"));
  // A missing component keeps the rest as written.
  ASSERT_TRUE(platform::ToNativePath(tmp.Path("Sys\\New\\X.txt"), &native));
  EXPECT_EQ(native, tmp.Native("sys/New/X.txt"));
}

TEST(Folders, CreateDirectoriesBuildsNestedFolders) {
  TempFolder tmp;
  EXPECT_TRUE(CreateDirectories(tmp.Path("a\\b\\日本\\c")));
  EXPECT_TRUE(IsNativeFolder(tmp.Native("a/b/" + Utf8(u8"日本") + "/c")));
  EXPECT_TRUE(CreateDirectories(tmp.Path("a\\b")));  // existing: still true
  EXPECT_FALSE(CreateOneDirectory(""));
  tmp.WriteNative("file", "x");
  EXPECT_FALSE(CreateOneDirectory(tmp.Path("file")));  // a file of that name is no folder
  EXPECT_FALSE(CreateDirectories(tmp.Path("file\\below")));
}

TEST(Folders, ApplicationDataFolderFollowsTheEnvironment) {
  TempFolder tmp;
  const char* old = std::getenv("XDG_DATA_HOME");
  // The value is copied because the pointer from getenv may not survive the setenv below.
  std::string saved = old != nullptr ? old : "";
  setenv("XDG_DATA_HOME", tmp.Native().c_str(), 1);
  EXPECT_EQ(GetApplicationDataFolder(), tmp.Path());
  unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (home != nullptr) {
    EXPECT_EQ(GetApplicationDataFolder(), platform::FromNativePath(std::string(home) + "/.local/share"));
  }
  if (old != nullptr) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// A stand-in "xdg-open" script in the folder, found first on the PATH until the object goes.
class FakeOpener {
 public:
  // The old PATH is stored before it is changed, and stays behind the new folder so that the
  // script still finds dirname, mv, touch and sleep. With a PATH of /usr/bin the search runs
  // through <folder>:/usr/bin.
  FakeOpener(const TempFolder& tmp, const std::string& script)
      : oldPath_(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "") {
    tmp.WriteNative("xdg-open", "#!/bin/sh\n" + script);
    chmod(tmp.Native("xdg-open").c_str(), 0755);
    setenv("PATH", (tmp.Native() + ":" + oldPath_).c_str(), 1);
  }
  ~FakeOpener() { setenv("PATH", oldPath_.c_str(), 1); }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

 private:
  std::string oldPath_;
};

TEST(Folders, ShellOpenPassesTheNameAsOneArgument) {
  TempFolder tmp;
  // A stand-in opener that records its arguments.
  FakeOpener opener(tmp, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
                         "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n");

  const std::string hostile = "http://example.invalid/?a=1&b=$(touch x);`id` 'q'";
  EXPECT_TRUE(ShellOpen("open", hostile));
  std::string args;
  // The opener runs on its own, so its output is polled for at most 400 times 5 ms, two seconds.
  // The script writes args.tmp and renames it, so a half-written list is never read as args.
  for (int i = 0; i < 400 && (args = tmp.ReadNative("args")).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The script prints one line per argument. An address split at a space, or expanded by a shell,
  // would give other text.
  EXPECT_EQ(args, hostile + "\n");
  EXPECT_FALSE(ShellOpen("print", hostile));
}

// An Internet shortcut opens the http or https address of its "URL=" line as one argument of the opener's
// vector; any other shortcut starts nothing and says so once, naming the file.
TEST(Folders, ShellOpenTakesAShortcutsWebAddressOnly) {
  TempFolder tmp;
  std::vector<std::vector<std::string>> started;
  // Both hooks hold references to local vectors, so they have to be removed before this test
  // returns.
  platform::testing::SetOpenerHook([&](const std::vector<std::string>& argv) { started.push_back(argv); });
  std::vector<std::string> debug;
  platform::testing::SetDebugOutputCapture([&](const std::string& line) { debug.push_back(line); });
  struct Row {
    const char* text;
    const char* address;  // null: refused
  };
  const Row rows[] = {
      {"[InternetShortcut]\r\nURL=https://example.org/a?b=1&c=$(id)\r\n", "https://example.org/a?b=1&c=$(id)"},
      {"[InternetShortcut]\nIconIndex=0\n  url=http://example.org/\n", "http://example.org/"},
      {"[InternetShortcut]\r\nURL=file:///etc/passwd\r\n", nullptr},
      {"[InternetShortcut]\r\nURL=javascript:alert(1)\r\n", nullptr},
      {"[InternetShortcut]\r\nIconFile=x\r\n", nullptr},
      {"", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    started.clear();
    // Emptied for each row, so that the count of one line below belongs to this row alone.
    debug.clear();
    tmp.WriteNative("link.url", row.text);
    const bool opened = ShellOpen("open", tmp.Path("link.url"));
    EXPECT_EQ(opened, row.address != nullptr);
    if (row.address != nullptr) {
      EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", row.address}}));
      EXPECT_TRUE(debug.empty());
    } else {
      EXPECT_TRUE(started.empty());
      ASSERT_EQ(debug.size(), 1u);
      EXPECT_NE(debug[0].find("link.url"), std::string::npos) << debug[0];
    }
  }
  platform::testing::SetDebugOutputCapture(nullptr);
  platform::testing::SetOpenerHook(nullptr);
}

// The opener is started directly and leaves no child of this process behind, not even a finished one.
TEST(Folders, ShellOpenLeavesNoZombie) {
  TempFolder tmp;
  FakeOpener opener(tmp, "touch \"$(dirname \"$0\")/ran\"\n");
  EXPECT_TRUE(ShellOpen("open", "http://example.invalid/"));
  for (int i = 0; i < 400 && access(tmp.Native("ran").c_str(), F_OK) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(access(tmp.Native("ran").c_str(), F_OK), 0);
  // The script creates "ran" before it exits. Without this pause waitpid could return 0 for a
  // child still running, and the check would pass too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // No finished child of ours is left to reap.
  EXPECT_LE(waitpid(-1, nullptr, WNOHANG), 0);
}

// Linux lists one entry per live thread of the process in /proc/self/task.
std::size_t ThreadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(Folders, ShellOpenLeavesNoThreadBehindWhileTheOpenerRuns) {
  TempFolder tmp;
  // An opener that runs until told to end.
  FakeOpener opener(tmp, "d=\"$(dirname \"$0\")\"\nwhile [ ! -e \"$d/go\" ]; do sleep 0.01; done\ntouch \"$d/ended\"\n");
  const std::size_t before = ThreadCount();
  EXPECT_TRUE(ShellOpen("open", "http://example.invalid/"));
  // The script is still looping here, since "go" does not exist yet, so a thread waiting for it
  // would be counted.
  EXPECT_EQ(ThreadCount(), before);
  tmp.WriteNative("go", "");
  for (int i = 0; i < 400 && access(tmp.Native("ended").c_str(), F_OK) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Waiting for "ended" also keeps the temporary folder in place until the script has finished its
  // loop.
  EXPECT_EQ(access(tmp.Native("ended").c_str(), F_OK), 0);
  // Without an opener the call fails.
  setenv("PATH", tmp.Native("none").c_str(), 1);
  EXPECT_FALSE(ShellOpen("open", "http://example.invalid/"));
}

}  // namespace

namespace {

// The owner side of a mapping, as its users build it: a named mapping, its view and the mutex section.
class OwnedMapping : public VaduZiriZOV4er::Base::CFileMapping {
 public:
  // Fills the base class's fields in the order name, mapping, lock, view, and stops at the first
  // failure. INVALID_HANDLE_VALUE asks for 4096 bytes of shared memory with no file behind it. The
  // lock has its own name because Windows keeps mappings and mutexes in one namespace.
  bool Open(const std::string& name) {
    m_Name = name;
    m_hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    if (m_hMapping == nullptr || !m_Section.Enter((name + "-lock").c_str())) return false;
    // Offset 0 with length 0 maps the whole object.
    m_pView = MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    return m_pView != nullptr;
  }
  void* View() const { return m_pView; }
  const std::string& Name() const { return m_Name; }
};

TEST(Folders, FileMappingReleasesViewHandleAndName) {
  // The process id keeps test runs going on at the same time from sharing one mapping.
  const std::string name = "orvane-test-owned-" + std::to_string(GetCurrentProcessId());
  OwnedMapping m;
  ASSERT_TRUE(m.Open(name));
  // Kept aside because Unmap clears the field, and the address is needed to show that the view is
  // really gone.
  void* view = m.View();
  m.Unmap();
  EXPECT_EQ(m.View(), nullptr);
  EXPECT_FALSE(UnmapViewOfFile(view));  // already unmapped
  m.Close();
  EXPECT_TRUE(m.Name().empty());
  // A named mapping lasts as long as a handle or view holds it, so a failed open by name shows
  // that both were released.
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  m.Close();  // closing twice is harmless
}

}  // namespace
