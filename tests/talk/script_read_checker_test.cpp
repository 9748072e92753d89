/*
 * Scripts' read lines go into a CScriptReadChecker through SetRead and SetAllRead, and come back
 * through Find and IsRead as closed ranges held per file name. The range tests replay short
 * sequences of lines on a fresh checker and compare the ranges left at the end. The file tests
 * pass a checker through Save and Load in a temporary folder, then feed Load archives built by
 * hand whose counts promise more data than follows.
 */
#include "talk/record/script_read_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/file/archive.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"

namespace {

using VaduZiriZOV4er::Base::File::CArchive;
using VaduZiriZOV4er::GameLibrary::CScriptReadChecker;
using VaduZiriZOV4er::GameLibrary::ReadFileEntry;
using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A null entry gives an empty list, so a file that got no entry compares equal to the expected {}.
Ranges RangesOf(const ReadFileEntry* e) {
  Ranges out;
  if (e != nullptr) {
    for (const auto& r : e->ranges) out.emplace_back(r.first, r.last);
  }
  return out;
}

constexpr std::uint32_t kWhole = CScriptReadChecker::kWholeFile;

TEST(ScriptReadChecker, SetReadKeepsDisjointRangesAndJoinsFilledGaps) {
  struct Case {
    std::vector<std::uint32_t> lines;
    Ranges ranges;  // in creation order
  };
  // In the fourth case 11 fills the gap between 9-10 and 12-13, leaving the single range 9-13.
  // Ranges that do not touch stay in the order they were begun, so 20, 5, 0, 1 is not sorted. The
  // cases with 0 and 0xFFFFFFFF guard the ends of the unsigned range, where a neighbour computed
  // by adding or subtracting 1 would wrap.
  const Case cases[] = {
      {{5, 7, 6}, {{5, 7}}},
      {{5, 7, 6, 6}, {{5, 7}}},
      {{10, 9}, {{9, 10}}},
      {{10, 9, 12, 13, 11}, {{9, 13}}},
      {{3, 1, 2}, {{1, 3}}},
      {{20, 5, 0, 1}, {{20, 20}, {5, 5}, {0, 1}}},
      {{0xFFFFFFFFu}, {}},
      {{4, 0xFFFFFFFFu, 5}, {{4, 5}}},
      // The whole-file mark stays apart from the line below it, in either order.
      {{0xFFFFFFFDu, kWhole}, {{0xFFFFFFFDu, 0xFFFFFFFDu}, {kWhole, kWhole}}},
      {{kWhole, 0xFFFFFFFDu, 0xFFFFFFFCu}, {{kWhole, kWhole}, {0xFFFFFFFCu, 0xFFFFFFFDu}}},
      {{kWhole, kWhole}, {{kWhole, kWhole}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lines));
    CScriptReadChecker checker;
    for (std::uint32_t line : c.lines) checker.SetRead("scr\\a.txt", line);
    EXPECT_EQ(RangesOf(checker.Find("scr\\a.txt")), c.ranges);
    for (std::uint32_t line : c.lines) EXPECT_EQ(checker.IsRead("scr\\a.txt", line), line != 0xFFFFFFFFu) << line;
    EXPECT_FALSE(checker.IsRead("scr\\a.txt", 8));
  }
}

TEST(ScriptReadChecker, FileNamesAndWholeFileMarks) {
  CScriptReadChecker checker;
  // Both slashes name one file, stored with the backslash, but letter case counts: the three calls
  // leave two entries.
  checker.SetRead("scr\\a.txt", 1);
  checker.SetRead("scr/a.txt", 2);
  checker.SetRead("SCR\\a.txt", 1);
  ASSERT_EQ(checker.GetEntries().size(), 2u);
  EXPECT_EQ(checker.GetEntries()[0].file, "scr\\a.txt");
  EXPECT_EQ(RangesOf(checker.Find("scr/a.txt")), (Ranges{{1, 2}}));
  EXPECT_TRUE(checker.IsRead("scr/a.txt", 2));
  EXPECT_FALSE(checker.IsRead("SCR/a.txt", 2));

  EXPECT_FALSE(checker.IsAllRead("scr\\a.txt"));
  checker.SetAllRead("scr/a.txt");
  EXPECT_TRUE(checker.IsAllRead("scr\\a.txt"));
  // The whole-file mark answers IsAllRead only; a line that was not recorded stays unread.
  EXPECT_FALSE(checker.IsRead("scr\\a.txt", 3));
  checker.SetAllRead("");
  EXPECT_EQ(checker.GetEntries().size(), 2u);
  EXPECT_FALSE(checker.IsAllRead("never.txt"));
  checker.Clear();
  EXPECT_TRUE(checker.GetEntries().empty());
}

TEST(ScriptReadChecker, SavesAndLoadsInOrder) {
  orvane_test::TempFolder tmp;
  CScriptReadChecker checker;
  // These leave 20, 5-6 and 40 in that order, so a Load that sorted the ranges would fail the
  // comparison below.
  for (std::uint32_t line : {20u, 5u, 6u, 40u}) checker.SetRead("b.txt", line);
  checker.SetRead("a.txt", 7);
  checker.SetAllRead("a.txt");
  checker.SetRead("名前.txt", 0);
  ASSERT_TRUE(checker.Save(tmp.Path("read.sav")));

  CScriptReadChecker loaded;
  loaded.SetRead("stale.txt", 1);
  ASSERT_TRUE(loaded.Load(tmp.Path("read.sav")));
  ASSERT_EQ(loaded.GetEntries().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded.GetEntries()[i].file, checker.GetEntries()[i].file);
    EXPECT_EQ(RangesOf(&loaded.GetEntries()[i]), RangesOf(&checker.GetEntries()[i]));
  }
  EXPECT_EQ(RangesOf(loaded.Find("b.txt")), (Ranges{{20, 20}, {5, 6}, {40, 40}}));

  // A failed Load also empties the checker instead of keeping the earlier entries.
  EXPECT_FALSE(loaded.Load(tmp.Path("missing.sav")));
  EXPECT_TRUE(loaded.GetEntries().empty());
}

// Counts come from the file; a file that claims more than it holds loads what it holds, at once.
TEST(ScriptReadChecker, LoadStopsAtTheEndOfTheData) {
  orvane_test::TempFolder tmp;
  struct Case {
    const char* name;
    std::uint32_t files;
    std::uint32_t ranges;
    std::string tail;  // bytes after the first entry's first range
    std::size_t entries;
  };
  const Case cases[] = {
      {"many-files", 0x7FFFFFFF, 1, std::string("\x00\x00\x00\x01\x00", 5), 1},  // 30 bytes in all
      {"many-ranges", 1, 0x7FFFFFFF, std::string("\x01\x02\x03", 3), 1},
      {"cut-count", 3, 1, std::string("\x02\x00\x00\x00xy\x01", 7), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CArchive archive(true);
    // Serialize both reads and writes through its argument, so it gets local variables instead of
    // the const case's fields.
    std::uint32_t files = c.files;
    std::uint32_t ranges = c.ranges;
    std::uint32_t first = 4;
    std::uint32_t last = 9;
    std::string name = "a.txt";
    archive.Serialize(files).SerializeString(name).Serialize(ranges).Serialize(first).Serialize(last);
    // Written one char at a time, the tail gets no length in front of it.
    for (char ch : c.tail) archive.Serialize(ch);
    ASSERT_TRUE(archive.Save(tmp.Path(c.name)));

    // The capture starts after the archive is saved, so the one expected line comes from Load.
    orvane_test::DebugCapture capture;
    CScriptReadChecker checker;
    EXPECT_TRUE(checker.Load(tmp.Path(c.name)));
    ASSERT_EQ(checker.GetEntries().size(), c.entries);
    EXPECT_EQ(RangesOf(checker.Find("a.txt")), (Ranges{{4, 9}}));
    EXPECT_EQ(capture.Lines().size(), 1u);
  }
}

}  // namespace
