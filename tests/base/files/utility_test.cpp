/*
 * Runs string, path and system helpers over tables of inputs and expected results, with rows
 * picked for edge cases. The string and path tables mix in double-byte characters, since a helper
 * that scanned byte by byte would take a trail byte for a backslash or a letter. The version test
 * puts a hook in place of the platform's answer, so one machine can play every row. That hook
 * outlives the call that sets it and is cleared at the end, because the next test expects the
 * platform's own version.
 */
#include "base/util/utility.h"

#include "platform/testing.h"
#include "platform/win32/sysinfo.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace VaduZiriZOV4er::Base;

// "\x95\x5C" is a double-byte character whose trail byte is the code of "\"; "\x83\x61" one whose trail byte
// is a lower-case a; "\x83\x41" one whose trail byte is an upper-case A.
const std::string kTrail5C = "\x95\x5C";
const std::string kTrail61 = "\x83\x61";
const std::string kTrail41 = "\x83\x41";

// One row of the table below. The helper is held as a function pointer, so helpers that take and
// return a string share one loop, and the label names the row when it fails.
struct StringCase {
  const char* what;
  std::string (*fn)(const std::string&);
  std::string in;
  std::string out;
};

// A run of backslashes shrinks to one except at the start, where two stay as the mark of a network
// path. GetParentPath ignores a trailing separator before it cuts, so "a\b\" gives "a" and not
// "a\b". With no separator to cut at it returns its input, as for "abc" and "Z:".
TEST(StringHelpers, TransformsKeepDoubleByteCharactersWhole) {
  // In the first row the bytes after "a" are 5C 5C 95 5C 5C 5C. Read as characters they are a
  // pair, the double-byte character and another pair, so one backslash stays on each side. Read as
  // bytes, the tail would be a run of three that collapses to one, and the separator before "b"
  // would be lost.
  const StringCase cases[] = {
      {"doubled backslash before a trail 0x5C", RemoveDoubleBackslash, "a\\\\" + kTrail5C + "\\\\b",
       "a\\" + kTrail5C + "\\b"},
      {"trail 0x5C then one backslash", RemoveDoubleBackslash, kTrail5C + "\\x", kTrail5C + "\\x"},
      {"three backslashes in the middle", RemoveDoubleBackslash, "a\\\\\\b", "a\\b"},
      {"leading network pair stays", RemoveDoubleBackslash, "\\\\server\\\\share", "\\\\server\\share"},
      {"leading triple keeps two", RemoveDoubleBackslash, "\\\\\\x", "\\\\x"},
      {"upper leaves trail 0x61", StringToUpper, kTrail61 + "ab", kTrail61 + "AB"},
      {"lower leaves trail 0x41", StringToLower, kTrail41 + "AZ", kTrail41 + "az"},
      {"lower only ASCII", StringToLower, "ABC\xC7xyz", "abc\xC7xyz"},
      {"backslash to slash skips trail", BackslashToSlash, kTrail5C + "\\a", kTrail5C + "/a"},
      {"slash to backslash", SlashToBackslash, "a/b/" + kTrail5C, "a\\b\\" + kTrail5C},
      {"carriage returns removed", RemoveCarriageReturns, "a\r\nb\r", "a\nb"},
      {"parent of a\\b\\c", GetParentPath, "a\\b\\c", "a\\b"},
      {"parent with trailing backslash", GetParentPath, "a\\b\\", "a"},
      {"parent of a network path", GetParentPath, "\\\\server\\share", "\\\\server"},
      {"parent of a bare name", GetParentPath, "abc", "abc"},
      {"parent normalises slashes", GetParentPath, "a//b", "a"},
      {"parent keeps trail 0x5C", GetParentPath, kTrail5C + "\\x", kTrail5C},
      {"parent of trail 0x5C alone", GetParentPath, "d\\" + kTrail5C, "d"},
      {"parent of a drive root", GetParentPath, "Z:\\g", "Z:"},
      {"parent of a drive", GetParentPath, "Z:", "Z:"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.what;
}

// Leading blanks and tabs are skipped, a sign is accepted, and reading stops at the first
// character that does not fit. Without digits the result is 0, so a caller cannot tell "abc" from
// "0".
TEST(StringHelpers, NumbersReadLikeTheCLibrary) {
  const struct {
    std::string in;
    int i;
    float f;
  } cases[] = {
      {"12abc", 12, 12.0f}, {"abc", 0, 0.0f},   {" -7", -7, -7.0f}, {"", 0, 0.0f},
      {"+5", 5, 5.0f},      {"-", 0, 0.0f},     {"1.5x", 1, 1.5f},  {"\t 42", 42, 42.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToInt(c.in), c.i) << c.in;
    EXPECT_FLOAT_EQ(StringToFloat(c.in), c.f) << c.in;
  }
  // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  // Its magnitude has no positive int, so a conversion that negates first would overflow.
  EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
}

TEST(StringHelpers, FormatStringCapsAndDropsOneLineFeed) {
  EXPECT_EQ(FormatString("%d-%s\n", 3, "x"), "3-x");
  // Only the last line feed goes; the one before it is kept.
  EXPECT_EQ(FormatString("a\n\n"), "a\n");
  EXPECT_EQ(FormatString("%s", std::string(3000, 'q').c_str()).size(), 1024u);
}

TEST(PathHelpers, AbsoluteTestAndSplitting) {
  // A colon at any position makes a path absolute, as "a\b:c" shows, and so do two leading
  // backslashes. One leading backslash does not.
  const struct {
    std::string path;
    bool absolute;
  } abs[] = {{"C:", true}, {"x", false}, {"\\\\n", true}, {"ab", false}, {"\\a", false}, {"a\\b:c", true}};
  for (const auto& c : abs) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;

  // The extension starts after the last dot of the file name, so "name.tar.gz" splits into
  // "name.tar" and "gz", while the dot in "a.b\c" belongs to the folder. The folder loses its
  // closing separator, except that "\\srv" keeps both backslashes.
  const struct {
    std::string path, title, ext, folder, name;
  } splits[] = {
      {"dir\\name.tar.gz", "name.tar", "gz", "dir", "name.tar.gz"},
      {"dir/name", "name", "", "dir", "name"},
      {"a.b\\c", "c", "", "a.b", "c"},
      {"Z:\\a.txt", "a", "txt", "Z:", "a.txt"},
      {"\\\\srv", "srv", "", "\\\\", "srv"},
      {"name", "name", "", "", "name"},
      {kTrail5C + "\\f.txt", "f", "txt", kTrail5C, "f.txt"},
      {"d\\" + kTrail5C + ".e", kTrail5C, "e", "d", kTrail5C + ".e"},
  };
  for (const auto& c : splits) {
    // Fresh strings for each row, so a helper that left an output untouched could not pass on the
    // previous row's value.
    std::string title, ext, folder, name;
    SplitFileTitleAndExtension(c.path, &title, &ext);
    SplitDirectoryAndFileName(c.path, &folder, &name);
    EXPECT_EQ(title, c.title) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

// Left and top belong to the rectangle, right and bottom do not: x runs from 10 to 29 here, so
// rectangles that share an edge never both claim a point.
TEST(PathHelpers, PointInRectIsHalfOpen) {
  RECT r{10, 20, 30, 40};
  EXPECT_TRUE(IsPointInRect(r, POINT{10, 20}));
  EXPECT_FALSE(IsPointInRect(r, POINT{30, 20}));
  EXPECT_FALSE(IsPointInRect(r, POINT{10, 40}));
  EXPECT_FALSE(IsPointInRect(r, POINT{9, 39}));
}

// The version code of every row of the table, from the records a platform could report.
TEST(SystemQueries, VersionCodeOfEveryPlatform) {
  constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
  constexpr DWORD kNT = VER_PLATFORM_WIN32_NT;
  const struct {
    DWORD platform, major, minor;
    const char* csd;
    WORD servicePack;
    // Makes the hook fail the larger record, which forces the helper to ask again with the plain
    // one.
    bool extendedRefused;
    int code;
  } cases[] = {
      {VER_PLATFORM_WIN32s, 3, 10, "", 0, false, 1},
      {k9x, 3, 0, "", 0, false, 1},       {k9x, 4, 20, "", 0, false, 1},       {k9x, 4, 0, " A", 0, false, 2},
      {k9x, 4, 0, "", 0, false, 2},       {k9x, 4, 0, " B", 0, false, 3},      {k9x, 4, 0, " C", 0, false, 3},
      {k9x, 4, 10, "", 0, false, 4},      {k9x, 4, 10, " A", 0, false, 5},     {k9x, 4, 90, "", 0, false, 6},
      {k9x, 5, 0, "", 0, false, 13},      {kNT, 3, 51, "", 3, false, 7},       {kNT, 4, 0, "", 6, false, 7},
      {kNT, 5, 0, "", 4, false, 8},       {kNT, 5, 1, "", 3, false, 9},        {kNT, 5, 2, "", 2, false, 10},
      {kNT, 5, 3, "", 0, false, 13},      {kNT, 6, 0, "", 2, false, 11},       {kNT, 6, 1, "", 1, false, 12},
      {kNT, 6, 2, "", 0, false, 13},      {kNT, 10, 0, "", 0, false, 13},      {3, 6, 1, "", 0, false, 0},
      // Without the extended record the plain one serves, with no service-pack number.
      {kNT, 5, 1, "", 3, true, 9},
  };
  for (const auto& c : cases) {
    // The hook refers to the current row, so it has to be replaced once the loop is over; the
    // refusing hook below does that.
    platform::testing::SetVersionQuery([&c](OSVERSIONINFOA* info) {
      // The caller states through the size field which of the two records it passed, and the hook
      // must not write beyond that size.
      const bool extended = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA);
      if (extended && c.extendedRefused) return false;
      info->dwPlatformId = c.platform;
      info->dwMajorVersion = c.major;
      info->dwMinorVersion = c.minor;
      std::strcpy(info->szCSDVersion, c.csd);
      if (extended) reinterpret_cast<OSVERSIONINFOEXA*>(info)->wServicePackMajor = c.servicePack;
      return true;
    });
    // Starts at -1, since 0 is a valid service pack and would hide a missing write.
    int sp = -1;
    EXPECT_EQ(GetOSVersionCode(&sp), c.code) << c.platform << " " << c.major << "." << c.minor << c.csd;
    // The refused row holds 3 but 0 is expected, because the plain record has no field for the
    // number.
    EXPECT_EQ(sp, c.extendedRefused ? 0 : c.servicePack) << c.major << "." << c.minor;
    EXPECT_EQ(GetOSVersion(), c.code);
  }
  // A platform that refuses both records gives 0 and leaves the service pack alone.
  platform::testing::SetVersionQuery([](OSVERSIONINFOA*) { return false; });
  int sp = -1;
  EXPECT_EQ(GetOSVersionCode(&sp), 0);
  EXPECT_EQ(sp, -1);
  platform::testing::SetVersionQuery(nullptr);
}

TEST(SystemQueries, VersionAndProcessor) {
  int sp = -1;
  EXPECT_EQ(GetOSVersionCode(&sp), 13);
  EXPECT_EQ(sp, 0);
  EXPECT_EQ(GetOSVersion(), 13);
  // The time fields start at -1 because 0 is a valid hour, minute or second; 0 is already invalid
  // for the date fields.
  int y = 0, mo = 0, d = 0, h = -1, mi = -1, s = -1;
  ASSERT_TRUE(GetLocalDateTime(&y, &mo, &d, &h, &mi, &s));
  EXPECT_GE(y, 2000);
  EXPECT_TRUE(mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24);
#if defined(__x86_64__)
  CCPUID* cpu = CCPUID::GetInstance();
  ASSERT_NE(cpu, nullptr);
  // The vendor text comes from three registers of four characters each, hence 12.
  EXPECT_EQ(cpu->GetVendor().size(), 12u);
  // Every x86-64 processor has MMX, SSE and SSE2.
  EXPECT_EQ(cpu->GetFlags() & 7u, 7u);
#endif
}

}  // namespace
