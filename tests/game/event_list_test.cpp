// The event list of the action map: its reading (groups in any order and repeated, a last group without its
// closing line, keywords compared whole, number fields), the seen marks from the read-text record, the
// selection of a group and the seen counts.
#include "game/story/event_list.h"

#include "support/debug_capture.h"
#include "support/unusable_texts.h"
#include "support/temp_folder.h"
#include "talk/record/config_data.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Item = std::tuple<int, std::string, std::string, int>;  // group, script, thumbnail, kind

std::vector<Item> Items(const CEventList& list) {
  std::vector<Item> items;
  for (const EventListInfo& e : list.GetItems()) items.emplace_back(e.group, e.script, e.thumbnail, e.kind);
  return items;
}

struct ReadCase {
  const char* name;
  const char* text;
  std::vector<Item> items;
};

TEST(EventList, ReadsGroupsAsTheFileHoldsThem) {
  const ReadCase cases[] = {
      {"groups out of order and repeated",
       "#event 2\r\na.txt a.bmp 3\r\n##\r\n#event 0\r\nb.txt,b.bmp,1\r\n##\r\n#event\t2\r\nc.txt c.bmp 12\r\n##\r\n",
       {{2, "scr\\a.txt", "obj\\small\\cg\\a.bmp", 3},
        {0, "scr\\b.txt", "obj\\small\\cg\\b.bmp", 1},
        {2, "scr\\c.txt", "obj\\small\\cg\\c.bmp", 12}}},
      {"a last group without its closing line",
       "#event 1\na.txt a.bmp 2\n##\n#event 5\nb.txt b.bmp 4\nc.txt c.bmp 5 // comment\n",
       {{1, "scr\\a.txt", "obj\\small\\cg\\a.bmp", 2},
        {5, "scr\\b.txt", "obj\\small\\cg\\b.bmp", 4},
        {5, "scr\\c.txt", "obj\\small\\cg\\c.bmp", 5}}},
      {"longer keywords open and close nothing; lines outside groups are skipped",
       "stray.txt s.bmp 1\n#events 3\nx.txt x.bmp 1\n#event 4\n###\ny.txt y.bmp 2\n##\nz.txt z.bmp 3\n",
       {{4, "scr\\###", "obj\\small\\cg\\", 0}, {4, "scr\\y.txt", "obj\\small\\cg\\y.bmp", 2}}},
      {"empty and non-numeric number fields read as 0",
       "#event\na.txt a.bmp\n##\n#event two\nb.txt b.bmp x7\n##\n#event 7x\nc.txt c.bmp -3z\n##\n",
       {{0, "scr\\a.txt", "obj\\small\\cg\\a.bmp", 0},
        {0, "scr\\b.txt", "obj\\small\\cg\\b.bmp", 0},
        {7, "scr\\c.txt", "obj\\small\\cg\\c.bmp", -3}}},
  };
  orvane_test::TempFolder folder;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    folder.WriteNative("event_list.ini", c.text);
    orvane_test::DebugCapture log;
    const CEventList list(folder.Path("event_list.ini"));
    EXPECT_EQ(Items(list), c.items);
    EXPECT_TRUE(log.Lines().empty());
  }
}

// A file that is missing, no text, or holds no group leaves the list empty and is named with the reason, once
// however often it is read.
TEST(EventList, AnUnusableFileIsNamedOnceAndLeavesTheListEmpty) {
  orvane_test::TempFolder folder;
  for (const orvane_test::UnusableText& c : orvane_test::UnusableTexts(".ini", "a.txt a.bmp 1\r\n")) {
    SCOPED_TRACE(c.name);
    if (c.written) folder.WriteNative(c.name, c.bytes);
    orvane_test::DebugCapture log;
    CEventList list(folder.Path(c.name));
    const CEventList again(folder.Path(c.name));
    EXPECT_TRUE(list.GetItems().empty());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"イベントリストの読込みが失敗した : " + folder.Path(c.name) + " (" +
                                                    c.reason + ")"});
    list.SelectGroup(0);
    EXPECT_TRUE(list.GetSelection().empty());
    EXPECT_EQ(list.CountSeen(-1), 0);
  }
}

// Seen: read whole (not a single line), or in group 8; the flags stay once set; counts by group and over all.
TEST(EventList, SeenMarksSelectionAndCounts) {
  orvane_test::TempFolder folder;
  folder.WriteNative("event_list.ini",
                     "#event 1\nread.txt r.bmp 1\nline.txt l.bmp 2\nnever.txt n.bmp 3\n##\n"
                     "#event 8\nnever.txt n8.bmp 0\nother.txt o8.bmp 0\n##\n#event 1\nlater.txt t.bmp 4\n##\n");
  CEventList list(folder.Path("event_list.ini"));
  VaduZiriZOV4er::GameLibrary::CConfigData config;
  auto& record = config.GetReadChecker();
  record.SetAllRead("scr/read.txt");  // the record's own separators
  record.SetRead("scr\\line.txt", 4);
  EXPECT_EQ(list.CountSeen(-1), 0);
  list.MarkSeen(config);
  EXPECT_EQ(list.CountSeen(-1), 3);  // two of group 8 and one read whole
  EXPECT_EQ(list.CountSeen(1), 1);
  EXPECT_EQ(list.CountSeen(8), 2);
  EXPECT_EQ(list.CountSeen(3), 0);
  record.Clear();
  record.SetAllRead("scr\\later.txt");
  list.MarkSeen(config);
  EXPECT_EQ(list.CountSeen(1), 2);  // the earlier mark stays
  list.SelectGroup(1);
  std::vector<std::string> scripts;
  for (const EventListInfo& e : list.GetSelection()) scripts.push_back(e.script + (e.seen ? "+" : "-"));
  EXPECT_EQ(scripts, (std::vector<std::string>{"scr\\read.txt+", "scr\\line.txt-", "scr\\never.txt-",
                                               "scr\\later.txt+"}));
  list.SelectGroup(4);
  EXPECT_TRUE(list.GetSelection().empty());
}

}  // namespace
