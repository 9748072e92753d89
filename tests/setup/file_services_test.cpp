// File enumeration, drive roots, free space, sequential opens and the entry-by-entry search.
#include "base/file/file.h"
#include "platform/testing.h"
#include "platform/win32/disk.h"
#include "platform/win32/error_text.h"
#include "platform/win32/file.h"
#include "platform/win32/codepage.h"
#include "platform/win32/kernel.h"
#include "platform/win32/process.h"
#include "setup/file/enum_filename.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::File::CEnumFilename;
using VaduZiriZOV4er::Base::File::CFileWin32;
using VaduZiriZOV4er::Base::File::CFindFile;
using VaduZiriZOV4er::Base::File::GetDiskFreeBytes;
using VaduZiriZOV4er::Base::File::GetDriveRoot;

// Folder order is not fixed, so results are compared as sets. A set also hides duplicates, so
// callers that care check GetCount() as well.
std::set<std::string> Collected(const CEnumFilename& e) {
  std::set<std::string> out;
  for (std::size_t i = 0; i < e.GetCount(); ++i) out.insert(e.GetFileName(i));
  return out;
}

// Each test gets its own tree: two files at the top, one in sub, one in sub\deep, and a folder
// with nothing in it. A recursive "*.*" over data therefore finds four files, a flat one two.
class EnumerateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(tmp.Native("data").c_str(), 0755);
    mkdir(tmp.Native("data/sub").c_str(), 0755);
    mkdir(tmp.Native("data/sub/deep").c_str(), 0755);
    mkdir(tmp.Native("data/empty").c_str(), 0755);
    tmp.WriteNative("data/a.txt", "a");
    // A name without a dot, to show that "*.*" matches it too, as Windows patterns do.
    tmp.WriteNative("data/Makefile", "m");
    tmp.WriteNative("data/sub/b.bin", "b");
    tmp.WriteNative("data/sub/deep/c.bin", "c");
  }
  orvane_test::TempFolder tmp;
};

TEST_F(EnumerateTest, CollectsBackslashPathsOfMatchingFiles) {
  const std::string d = tmp.Path("data");
  // The native path with its slashes turned round is the expected prefix when the folder is passed
  // in native form; the other cases build theirs from d.
  std::string n = tmp.Native("data");
  std::replace(n.begin(), n.end(), '/', '\\');
  struct Case {
    std::string folder;
    const char* pattern;
    bool recursive;
    std::set<std::string> expected;
  } cases[] = {
      {d, "*.*", true, {d + "\\a.txt", d + "\\Makefile", d + "\\sub\\b.bin", d + "\\sub\\deep\\c.bin"}},
      {d, "*.*", false, {d + "\\a.txt", d + "\\Makefile"}},
      {d + "\\", "*.*", true, {d + "\\a.txt", d + "\\Makefile", d + "\\sub\\b.bin", d + "\\sub\\deep\\c.bin"}},
      {tmp.Native("data"), "*.*", false, {n + "\\a.txt", n + "\\Makefile"}},  // slashes become backslashes
      {d, "*.bin", true, {}},                                                   // "sub" does not match: not entered
      {d, "*", true, {d + "\\a.txt", d + "\\Makefile", d + "\\sub\\b.bin", d + "\\sub\\deep\\c.bin"}},
      {d + "\\sub", "*.bin", true, {d + "\\sub\\b.bin"}},
      {d + "\\empty", "*.*", true, {}},
      {d + "\\missing", "*.*", true, {}},
  };
  for (const Case& c : cases) {
    CEnumFilename e;
    e.Enumerate(c.folder, c.pattern, c.recursive);
    EXPECT_EQ(Collected(e), c.expected) << c.folder << " " << c.pattern << " " << c.recursive;
    // With the set equal, an equal count proves that no file was listed twice, for example through
    // the folder given with a trailing backslash.
    EXPECT_EQ(e.GetCount(), c.expected.size());
  }
}

TEST_F(EnumerateTest, RepeatedCallReplacesTheListAndRelativeFoldersGiveRelativePaths) {
  CEnumFilename e;
  e.Enumerate(tmp.Path("data"), "*.*", true);
  ASSERT_EQ(e.GetCount(), 4u);
  // The same object goes from four entries to one; entries left from the first call would show up
  // in the set.
  e.Enumerate(tmp.Path("data\\sub"), "*.*", false);
  EXPECT_EQ(Collected(e), std::set<std::string>{tmp.Path("data\\sub\\b.bin")});
  // The list now holds one entry, so index 1 is just past its end and gives an empty string.
  EXPECT_EQ(e.GetFileName(1), "");

  orvane_test::ScopedCurrentFolder cwd(tmp.Native("data"));
  // An empty folder means the current one, and the results carry no leading separator: "a.txt",
  // not "\a.txt".
  e.Enumerate("", "*.*", true);
  EXPECT_EQ(Collected(e), (std::set<std::string>{"a.txt", "Makefile", "sub\\b.bin", "sub\\deep\\c.bin"}));
  e.Enumerate("sub", "*.*", true);
  EXPECT_EQ(Collected(e), (std::set<std::string>{"sub\\b.bin", "sub\\deep\\c.bin"}));
}

TEST(FindFileTest, FindWithDataThenFindNextWalksTheEntries) {
  orvane_test::TempFolder tmp;
  tmp.WriteNative("one.dat", "1");
  tmp.WriteNative("two.dat", "22");
  tmp.WriteNative("other.txt", "3");
  CFindFile find;
  WIN32_FIND_DATAA data;
  EXPECT_FALSE(find.FindNext(&data));  // no search open
  std::set<std::string> names;
  // Find already delivers the first entry, so its data must be taken before FindNext is called; a
  // loop starting with FindNext would lose one file.
  for (bool more = find.Find(tmp.Path("*.dat"), &data); more; more = find.FindNext(&data)) names.insert(data.cFileName);
  EXPECT_EQ(names, (std::set<std::string>{"one.dat", "two.dat"}));
  EXPECT_FALSE(find.FindNext(&data));
  // The same object starts a new search after the previous one ran out. The size comes from the
  // two bytes in "22".
  ASSERT_TRUE(find.Find(tmp.Path("two.dat"), &data));
  EXPECT_EQ(data.nFileSizeLow, 2u);
  EXPECT_FALSE(find.Find(tmp.Path("none.*"), &data));
}

TEST(DriveRootTest, DriveLetterColonBackslashOrNothing) {
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"C:\\Games\\x", "C:\\"}, {"Z:\\tmp\\setup", "Z:\\"}, {"d:/data", "d:\\"}, {"C:", "C:\\"},
      {"games\\x", ""},         {"\\\\srv\\share", ""},     {"", ""},           {"a:b", "a:\\"}, {"ab:c", ""},
  };
  // The root needs a letter with a colon in second place: "a:b" gives "a:\" although no separator
  // follows, while "ab:c" gives nothing. The letter keeps its case and a share path has no root.
  for (const Case& c : cases) EXPECT_EQ(GetDriveRoot(c.path), c.root) << c.path;
}

TEST(DiskFreeTest, MeasuresTheNearestExistingFolderAndFailsAsZero) {
  orvane_test::TempFolder tmp;
  const std::uint64_t here = GetDiskFreeBytes(tmp.Path());
  EXPECT_GT(here, 0u);
  // A folder not made yet is measured where it will be made.
  EXPECT_GT(GetDiskFreeBytes(tmp.Path("not\\yet\\made")), 0u);
  EXPECT_GT(GetDiskFreeBytes("Z:\\"), 0u);
  EXPECT_EQ(GetDiskFreeBytes(""), 0u);
  EXPECT_EQ(GetDiskFreeBytes("\\\\srv\\share"), 0u);

  std::string asked;
  // The replacement captures a local by reference, so it must not outlive this test.
  platform::testing::SetDiskFreeSpace([&](const std::string& path, std::uint64_t* bytes) {
    asked = path;
    *bytes = 5ull << 32;  // more than 32 bits hold
    return true;
  });
  // 5 << 32 has all its low 32 bits clear, so a result cut to 32 bits would read as 0 and fail
  // here.
  EXPECT_EQ(GetDiskFreeBytes("Z:\\x"), 5ull << 32);
  EXPECT_EQ(asked, "Z:\\x");
  platform::testing::SetDiskFreeSpace([](const std::string&, std::uint64_t*) { return false; });
  EXPECT_EQ(GetDiskFreeBytes("Z:\\x"), 0u);
  // Removes the replacement, which would otherwise stay in place for tests that run later in the
  // same process.
  platform::testing::SetDiskFreeSpace(nullptr);
}

TEST(OpenReadTest, ExistingFilesOnlyNeverCreated) {
  orvane_test::TempFolder tmp;
  CFileWin32 file;
  EXPECT_FALSE(file.OpenRead(tmp.Path("missing.bin")));
  EXPECT_FALSE(file.IsValid());
  struct stat st {};
  // Looks at the disk past the class under test: the failed open must not have left an empty file
  // behind.
  EXPECT_NE(stat(tmp.Native("missing.bin").c_str(), &st), 0);

  tmp.WriteNative("present.bin", "abcdef");
  ASSERT_TRUE(file.OpenRead(tmp.Path("present.bin")));
  char buf[6];
  ASSERT_TRUE(file.ReadAll(buf, 6));
  EXPECT_EQ(std::string(buf, 6), "abcdef");
  std::uint64_t size = 0;
  EXPECT_TRUE(file.GetSize64(&size));
  // All six bytes have been read by now, so this is the size of the whole file, not of what
  // remains.
  EXPECT_EQ(size, 6u);
  // A folder is not a file.
  EXPECT_FALSE(file.OpenRead(tmp.Path()));
  // The failed open also gave up present.bin, which was open until then; its size can no longer be
  // asked for.
  EXPECT_FALSE(file.GetSize64(&size));
}

TEST(PlatformQueriesTest, ExistenceAttributesDriveKindAndErrorTexts) {
  orvane_test::TempFolder tmp;
  tmp.WriteNative("f", "x");
  EXPECT_TRUE(PathFileExistsA(tmp.Path("f").c_str()));
  EXPECT_TRUE(PathFileExistsA((tmp.Path() + "\\").c_str()));
  EXPECT_FALSE(PathFileExistsA(tmp.Path("g").c_str()));
  EXPECT_FALSE(PathFileExistsA(""));
  EXPECT_TRUE(SetFileAttributesA(tmp.Path("f").c_str(), FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(SetFileAttributesA(tmp.Path("g").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetDriveTypeA(tmp.Path().c_str()), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA(""), DRIVE_NO_ROOT_DIR);

  char text[256];
  // The returned length leaves out the terminator, so the text is built from exactly n bytes, line
  // end included.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, text, sizeof(text), nullptr);
  EXPECT_EQ(std::string(text, n), "指定されたファイルが見つかりません。\r\n");
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, text, sizeof(text), nullptr), 0u);
  // Four bytes cannot hold the message: the call fails with 0 and does not report a shortened
  // text.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, text, 4, nullptr), 0u);
}

}  // namespace

namespace {

// Programs started from an argument vector get every item exactly, in the given folder.
TEST(StartProcessTest, ArgumentsArriveExactlyAndFailuresAreReported) {
  orvane_test::TempFolder tmp;
  mkdir(tmp.Native("work").c_str(), 0755);
  // The shell writes out its own argument block and working folder, so the test sees what the new
  // process really received. The redirections use native paths because the shell opens them
  // itself.
  const std::string script = "cat /proc/$$/cmdline > '" + tmp.Native("args") + "'; pwd > '" + tmp.Native("pwd") + "'";
  // The items after the script are ones that joining into a single command line could damage: a
  // space, a quote with a backslash, an empty string and double-byte text.
  const std::vector<std::string> args = {"Z:\\bin\\sh", "-c", script, "a b", "x\"y\\", "", "全角"};
  HANDLE process = nullptr;
  ASSERT_TRUE(platform::StartProcess(args, tmp.Path("work"), &process));
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
  // An ended process stays signalled, so a second wait succeeds at once.
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
  CloseHandle(process);
  std::string expected;
  // In /proc each argument ends in a zero byte, so the empty one still adds a byte. The text
  // arrives as UTF-8, hence the conversion.
  for (const std::string& a : args) expected += platform::Cp932ToUtf8(a) + '\0';
  EXPECT_EQ(tmp.ReadNative("args"), expected);
  EXPECT_EQ(tmp.ReadNative("pwd"), tmp.Native("work") + "\n");

  ASSERT_TRUE(platform::StartProcess({"Z:\\bin\\sh", "-c", "sleep 0.2"}, "", &process));
  // A zero timeout only polls; the child is still sleeping, so the wait reports a timeout.
  EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(process);  // reaped in the background

  struct Case {
    std::vector<std::string> args;
    std::string folder;
    DWORD error;
  } failures[] = {
      {{tmp.Path("missing")}, "", ERROR_FILE_NOT_FOUND},
      {{}, "", ERROR_FILE_NOT_FOUND},
      {{""}, "", ERROR_FILE_NOT_FOUND},
      {{"Z:\\bin\\sh"}, tmp.Path("no-folder"), ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : failures) {
    // Starts as a non-null value, so the null check below proves that a failed start clears the
    // handle itself.
    process = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(platform::StartProcess(c.args, c.folder, &process));
    EXPECT_EQ(process, nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
