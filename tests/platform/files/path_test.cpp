/*
 * Checks how Windows-style paths reach the Linux file system, first as plain string conversion and
 * then through the file calls. The conversion tests are tables of input and expected result and
 * need no files. The file tests work inside a temporary folder, and write or read some files by
 * native path to check the calls from the other side. Names are matched without regard to case,
 * while the stored spelling is what a search returns.
 */
#include "platform/win32/codepage.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvane_test::TempFolder;

// A path is accepted when it is relative, starts at the root or names drive Z: with a separator or
// nothing after it. Other drives, drive-relative forms such as "Z:x", network shares and the empty
// path are refused.
TEST(PathModel, SystemPathsMapOntoTheLinuxTree) {
  const struct {
    std::string path;
    bool ok;
    std::string native;
  } cases[] = {
      {"Z:", true, "/"},
      {"z:\\", true, "/"},
      {"Z:\\nonexistent-orvane\\A\\b.txt", true, "/nonexistent-orvane/A/b.txt"},
      {"\\nonexistent-orvane\\x", true, "/nonexistent-orvane/x"},
      {"rel\\x/y", true, "rel/x/y"},
      {"C:\\x", false, ""},
      {"Z:x", false, ""},
      {"Z:.pak", false, ""},
      {"\\\\server\\share", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    // The marker shows that a refused path leaves the output string as it was, not cleared or half
    // written.
    std::string native = "untouched";
    EXPECT_EQ(platform::ToNativePath(c.path, &native), c.ok) << c.path;
    EXPECT_EQ(native, c.ok ? c.native : "untouched") << c.path;
  }
  // A trail byte 0x5C is part of its character, never a separator, both ways.
  std::string native;
  // 0x95 0x5C is one CP932 character whose second byte equals a backslash. Splitting by bytes
  // would cut it in two and add a false folder level.
  ASSERT_TRUE(platform::ToNativePath("Z:\\nonexistent-orvane\\\x95\x5C", &native));
  EXPECT_EQ(native, "/nonexistent-orvane/" + std::string(reinterpret_cast<const char*>(u8"表")));
  EXPECT_EQ(platform::FromNativePath(native), "Z:\\nonexistent-orvane\\\x95\x5C");
}

// The paths the program's lines name a person's files by: the Linux path for the "Z:" drive, "/" for each "\".
TEST(PathModel, PathsForPeopleAreTheLinuxPaths) {
  // A path that cannot be mapped comes back unchanged, as "C:\x" does, so a message still has
  // something to show. The bytes stay in CP932, unlike the UTF-8 that ToNativePath produces.
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"Z:\\home\\a\\.local\\share\\Dunmel\\save\\cfg.sav", "/home/a/.local/share/Dunmel/save/cfg.sav"},
      {"z:/tmp\\x.pak", "/tmp/x.pak"},
      {"Z:", "/"},
      {"\\tmp\\s.txt", "/tmp/s.txt"},
      {"cfg\\init.ini", "cfg/init.ini"},
      {"Z:\\\x95\x5C\\a", "/\x95\x5C/a"},  // a trail byte 0x5C stays with its character
      {"C:\\x", "C:\\x"},
      {"Z:x", "Z:x"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::PathForPeople(c.path), c.shown) << c.path;
}

TEST(FileCalls, FoldersSearchesAndMoves) {
  TempFolder tmp;
  ASSERT_TRUE(CreateDirectoryA(tmp.Path("Dir").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(tmp.Path("dir").c_str(), nullptr));  // found without regard to case
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // A folder cannot be opened as a file.
  EXPECT_EQ(CreateFileA(tmp.Path("Dir").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  tmp.WriteNative("Dir/One.TXT", "1");
  tmp.WriteNative("Dir/two.txt", "22");
  tmp.WriteNative("Dir/three.bin", "333");
  WIN32_FIND_DATAA data;
  // The lower-case folder and pattern must find "One.TXT" and "two.txt" but not "three.bin".
  // Folder order is not fixed, so both orders are accepted below.
  HANDLE h = FindFirstFileA(tmp.Path("dir\\*.txt").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string names = data.cFileName;
  while (FindNextFileA(h, &data)) names += std::string(",") + data.cFileName;
  EXPECT_TRUE(names == "One.TXT,two.txt" || names == "two.txt,One.TXT") << names;
  EXPECT_TRUE(FindClose(h));
  // A search without wildcards serves to look up one file, and reports the name as stored and not
  // as asked.
  h = FindFirstFileA(tmp.Path("DIR\\one.txt").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "One.TXT");
  EXPECT_EQ(data.nFileSizeLow, 1u);
  FindClose(h);
  EXPECT_EQ(FindFirstFileA(tmp.Path("Dir\\none").c_str(), &data), INVALID_HANDLE_VALUE);

  // MoveFileA refuses an existing target; MoveFileExA with replacing renames over it.
  EXPECT_FALSE(MoveFileA(tmp.Path("Dir\\two.txt").c_str(), tmp.Path("Dir\\three.bin").c_str()));
  // The refused move must leave the target's old content in place.
  EXPECT_EQ(tmp.ReadNative("Dir/three.bin"), "333");
  EXPECT_TRUE(MoveFileExA(tmp.Path("Dir\\two.txt").c_str(), tmp.Path("Dir\\three.bin").c_str(),
                          MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(tmp.ReadNative("Dir/three.bin"), "22");
  EXPECT_TRUE(DeleteFileA(tmp.Path("Dir\\three.bin").c_str()));
  // DeleteFileA does not remove folders, even one that is empty by now.
  EXPECT_FALSE(DeleteFileA(tmp.Path("Dir").c_str()));
}

TEST(FileCalls, PointerAndSize) {
  TempFolder tmp;
  HANDLE h = CreateFileA(tmp.Path("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  // Three bytes back from the end of 10 is offset 7. Moving back 8 from there would give -1, which
  // is refused with its own error code.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
  EXPECT_EQ(SetFilePointer(h, -8, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 7u);  // unchanged by the refused move
  // Zeroed so that the 3 bytes read end in a terminator for the string comparison. 8 are asked
  // for, but only offsets 7 to 9 remain.
  char buf[8] = {};
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 3u);
  EXPECT_STREQ(buf, "789");
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 0u);  // at the end: success with nothing
  EXPECT_TRUE(CloseHandle(h));
}

TEST(FileCalls, FullPathNames) {
  TempFolder tmp;
  // Relative names resolve against this folder. Being declared after tmp, it is destroyed before
  // it.
  orvane_test::ScopedCurrentFolder cd(tmp.Native());
  char buf[MAX_PATH];
  // In the first row "." vanishes and ".." takes "b" away, leaving a\c.txt. A trailing separator
  // is kept, and ".." at the root stays there. In the last row ".." must remove the two-byte
  // character as a whole.
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\\.\\b\\..\\c.txt", tmp.Path("a\\c.txt")},
      {"x/y/", tmp.Path("x\\y\\")},
      {"\\p\\q", "Z:\\p\\q"},
      {"Z:\\a\\..\\..\\b", "Z:\\b"},
      {"\x95\x5C\\..\\k", tmp.Path("k")},
  };
  for (const auto& c : cases) {
    // On success the result is the length without the terminator, which is what the string needs.
    DWORD n = GetFullPathNameA(c.in.c_str(), sizeof(buf), buf, nullptr);
    EXPECT_EQ(std::string(buf, n), c.out) << c.in;
  }
  EXPECT_GT(GetFullPathNameA("abc", 2, buf, nullptr), 2u);  // the size it needs
}

}  // namespace
