// The step table source and its engine: the generator refuses a source it cannot read with the line (and the
// program leaves nothing behind), and the story flow runs the kinds of rows of a small table parsed here: the
// order of a play row's operations, choices and action selections, the end rows, the fallback of a branch
// that no arm holds and the bound on chains of rows that start nothing.
#include "support/debug_capture.h"
#include "tools/steptable/step_source.h"
#include "tools/storywalk/story_walk.h"

#include "game/story/story_slots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace VaduZiriZOV4er::Tools;
using namespace Story;

StepSource Parse(const std::string& text) {
  StepSource table;
  std::string error;
  EXPECT_TRUE(ParseStepSource(text, "fixture.steps", &table, &error)) << error;
  return table;
}

struct BadSource {
  const char* text;
  const char* error;
};

// Each source fails, its error starting as given.
template <std::size_t N>
void ExpectEachRefused(const BadSource (&cases)[N]) {
  for (const BadSource& c : cases) {
    StepSource table;
    std::string error;
    EXPECT_FALSE(ParseStepSource(c.text, "fixture.steps", &table, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(StepTableSource, ABadLineFailsWithItsLine) {
  const BadSource cases[] = {
      {"day 1\n| 10 | play | \"scr\\a.txt\" | 20 |\n# again\n| 10 | play | \"scr\\b.txt\" | 20 |\n",
       "fixture.steps:4: duplicate STEP 10"},
      {"day 1\n| 10 | play | \"scr\\a.txt\" | 20 |\n| 20 | play | \"scr\\b.t\n", "fixture.steps:3: not a row"},
      {"day 1\n| 10 | dance | \"scr\\a.txt\" | 20 |\n", "fixture.steps:2: unknown row kind \"dance\""},
      {"day 1\n| 10-30 | play in turn | \"scr\\a.txt\"; \"scr\\b.txt\" | 40 |\n", "fixture.steps:2: 21 keys but 2 files"},
      {"day 1\n| 10 | branch | F[3] ~ 2: -> 20; else -> 30 | |\n", "fixture.steps:2: unknown test \"F[3] ~ 2\""},
      {"| 10 | play | \"scr\\a.txt\" | 20 |\n", "fixture.steps:1: no day line before the first row"},
      {"day 1\nmachine ExecuteDay16\n| 0 | play | \"scr\\a.txt\" | 1 |\n", "fixture.steps:3: a machine without its end machine line"},
      {"day 1\nmachine ExecuteDay16\nremove 0\n", "fixture.steps:3: changes belong to a machine given from an earlier one"},
      {"day 1\nmachine ExecuteDay16\n| 0 | day end | next day | |\nend machine\nmachine ExecuteDay17 from ExecuteDay16\nremove 5\nend machine\n",
       "fixture.steps:7: removed position 5 is no position"},
      {"day 1\nmachine ExecuteDay17 from ExecuteDay16\n", "fixture.steps:2: machine ExecuteDay16 is not given before"},
      {"day 1\n| 10 | route exit | STEP := 27000 | |\n", "fixture.steps:2: a route exit row belongs to a whole-day machine"},
      {"day 1\n| 10 | branch | F[3] = day: -> 20; else -> 30 | |\n", "fixture.steps:2: tests against the day belong"},
      // The machines on SUB2: only they end, and they leave no day.
      {"day 1\n| 10 | play | \"scr\\a.txt\" | ends |\n", "fixture.steps:2: only a machine on SUB2 ends"},
      {"day 1\nmachine MorningSubBranch on SUB2\n| 0 | day end | next day | |\n", "fixture.steps:3: a machine on SUB2 leaves no day"},
      {"day 1\nmachine MorningSubBranch on SUB2\n| 0 | sub-machine | ChoiceDrexH11 on SUB2, call ends | 1 |\n",
       "fixture.steps:3: a machine on SUB2 runs no other machine"},
      {"day 1\n| 10 | branch | F[57] latest of 40: -> 20; else -> 30 | |\n", "fixture.steps:2: F[n] latest of g"},
      {"day 1\n| 10 | branch | H[60] > 1: -> 20; else -> 30 | |\n", "fixture.steps:2: a test of the settings record"},
      // The routes on SUB: their own kind, no day left, and only machines on SUB2 run from them.
      {"day 1\n| 10 | route | drex, marker 2; \"scr\\a.txt\" | ends |\n", "fixture.steps:2: a route row belongs to a machine on SUB"},
      {"day 1\nmachine RouteDrex on SUB\n| 0 | route exit | STEP := 28000 | |\n", "fixture.steps:3: a route on SUB leaves no day"},
      {"day 1\nmachine RouteDrex on SUB\n| 0-2 | route | drex, marker 2; \"scr\\a.txt\" | ends |\n",
       "fixture.steps:3: a route's keys run from 0 over its files"},
      {"day 1\nmachine RouteDrex on SUB\n| 0 | sub-machine | ExecuteEventEx02 on SUB, call ends | 1 |\n",
       "fixture.steps:3: a machine on SUB runs machines on SUB2 only"},
      {"day 1\nmachine Day23\n| 0 | route-check selection | slot 1 \"scr\\a.txt\" | 1 |\n", "fixture.steps:3: a route-check selection row has no content"},
  };
  ExpectEachRefused(cases);
}

// Every number that names a place the game keeps (a flag, an entry of a record) or a value it shows in a few
// pictures is refused outside its range, with the range; the ends of each range are taken.
TEST(StepTableSource, ANumberOutOfItsRangeIsRefusedWithTheRange) {
  const BadSource cases[] = {
      {"day 1\n| 10 | flags | set F[900] | 20 |\n", "fixture.steps:2: flag number 900 is out of range (0 to 599)"},
      {"day 1\n| 10 | branch | F[99999] != 0: -> 20; else -> 30 | |\n", "fixture.steps:2: flag number 99999 is out of range (0 to 599)"},
      {"day 1\n| 10 | play | \"scr\\a.txt\", F[-1] := 2 | 20 |\n", "fixture.steps:2: flag number -1 is out of range (0 to 599)"},
      {"day 1\n| 10 | branch | each of F[590] to F[600] = 0: -> 20; else -> 30 | |\n", "fixture.steps:2: flag number 600 is out of range"},
      {"day 1\n| 10 | branch | F[600] latest of 600: -> 20; else -> 30 | |\n", "fixture.steps:2: flag number 600 is out of range"},
      {"day 1\n| 10 | flags | A[10000] := 1 | 20 |\n", "fixture.steps:2: A index 10000 is out of range (0 to 9999)"},
      {"day 1\n| 10 | flags | B[-5] := 1 | 20 |\n", "fixture.steps:2: B index -5 is out of range (0 to 9999)"},
      {"day 1\n| 10 | flags | H[10000] := 1 | 20 |\n", "fixture.steps:2: H index 10000 is out of range (0 to 9999)"},
      {"day 1\n| 10 | branch | H[12000] = 1: -> 20; else -> 30 | |\n", "fixture.steps:2: H index 12000 is out of range"},
      {"day 1\n| 10 | branch | F[3] = 40000: -> 20; else -> 30 | |\n",
       "fixture.steps:2: tested value 40000 is out of range (-32768 to 32767)"},
      {"day 1\n| 10 | choice | options 0, 50 | 11 |\n", "fixture.steps:2: option id 50 is out of range (0 to 49)"},
      {"day 1\n| 10 | action selection | slot 9 \"scr\\a.txt\" | 11 |\n", "fixture.steps:2: slot 9 is out of range (0 to 8)"},
      {"day 1\n| 10 | answer | 0: -> 20; 9: -> 30 | |\n", "fixture.steps:2: answer 9 is out of range (0 to 8)"},
      {"day 1\n| 10 | day start | day := 100 | 20 |\n", "fixture.steps:2: day 100 is out of range (0 to 99)"},
      {"day 300\n| 10 | play | \"scr\\a.txt\" | 20 |\n", "fixture.steps:1: day 300 is out of range (0 to 99)"},
      {"day 1\n| 10 | flags | A[4000] := 10 | 20 |\n", "fixture.steps:2: route marker 10 is out of range (0 to 9)"},
      {"day 1\nmachine RouteDrex on SUB\n| 0-1 | route | drex, marker 12; \"scr\\a.txt\" | ends |\n",
       "fixture.steps:3: route marker 12 is out of range (0 to 9)"},
      {"day 1\nmachine ExecuteDay16\nprev 120\n", "fixture.steps:3: day 120 is out of range (0 to 99)"},
  };
  ExpectEachRefused(cases);
  Parse("day 99\n| 10 | flags | set F[599], F[0] := 1, A[9999] := 1, B[0] := 1, H[9999] := 1, A[4000] := 9, day := 99 | 20 |\n"
        "| 20 | choice | options 0, 49 | 21 |\n| 21 | answer | 0: -> 22; 8: -> 22 | |\n"
        "| 22 | action selection | slot 0 \"scr\\a.txt\"; slot 8 \"OTHER\" | 23 |\n"
        "| 23 | branch | F[599] = -32768: -> 24; H[9999] = 32767: -> 24; else -> 24 | |\n");
}

// The program fails on a bad source and leaves the output it would have replaced as it was.
TEST(StepTableSource, TheGeneratorLeavesNothingHalfWritten) {
  const fs::path dir = fs::temp_directory_path() / ("steptable-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "bad.steps") << "day 1\n| 10 | play | \"scr\\a.txt\" | 20 |\n| 10 | play | \"scr\\b.txt\" | 20 |\n";
  std::ofstream(dir / "out.cpp") << "// before\n";
  const std::string command = std::string(ORVANE_STEPTABLE_TOOL) + " " + (dir / "bad.steps").string() + " " +
                              (dir / "out.cpp").string() + " 2>" + (dir / "err.txt").string();
  EXPECT_NE(std::system(command.c_str()), 0);
  std::ifstream err(dir / "err.txt");
  std::string line;
  std::getline(err, line);
  EXPECT_EQ(line, (dir / "bad.steps").string() + ":3: duplicate STEP 10");
  std::ifstream out(dir / "out.cpp");
  std::getline(out, line);
  EXPECT_EQ(line, "// before");
  EXPECT_FALSE(fs::exists(dir / "out.cpp.tmp"));
  fs::remove_all(dir);
}

// In the plain forms of the signs (narrow literals here are in the system code page, the table source in UTF-8).
const char* const kFlowTable = R"(day 2
| 10 | day start | day := 2, play "scr\a.txt", set F[5], H[2] := 1, A[4000] := 1 | 20 |
| 20 | branch | F[5] = 2 and F[6] = 0: -> 30; F[6] != 0: play "scr\b.txt", -> 40 | |
| 30 | choice | options 7, 8, 9 | 31 |
| 31 | answer | 0: F[9] := 4, -> 40; 2: F[9] -1, -> 50 | |
| 40 | action selection | slot 2 "scr\c.txt"; slot 8 "OTHER" | 41 |
| 41 | answer | 2: play "scr\c.txt", -> 50; 8: -> 33000 | |
| 50 | play | "scr\d.txt", then F[9] := F[9] - 1 when F[5] != 0 | 60 |
| 60 | branch | F[1] = 1: -> 70; else fallback -> 33000 | |
| 70 | jump | | 71 |
| 71 | jump | | 70 |
| 33000 | end | game end | |
| 44444 | end | add-on end | |
| 60000 | end | replay end | |
)";

// The flow over the small table, on a recording host.
class StepTableFlow : public ::testing::Test {
 protected:
  orvane_test::DebugCapture capture;
  StepSource source = Parse(kFlowTable);
  const StepTable::Table table = source.View();
  CWalkHost host;
};

TEST_F(StepTableFlow, RowsRunInTheirOrderAndEndTheCallWithAScene) {
  host.SetStep(10);
  host.ExecuteStep(table);
  // The day start: the day, the file, its writes (the flag takes the new day), the move; the call ends.
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].text, "scr\\a.txt");
  EXPECT_EQ(host.GetFlag(5), 2);
  EXPECT_EQ(host.config.GetGlobal(2), 1);
  EXPECT_EQ(host.data.m_IntA[IA_DAY2_PASSED], 1);
  EXPECT_EQ(host.GetStep(), 20);

  // 20 goes on at once to the choice of three.
  host.SetSub(4);
  host.ExecuteStep(table);
  EXPECT_EQ(host.pendingInner, GAME_MAIN_SELECTION);
  EXPECT_EQ(host.data.m_IntB[IB_CHOICE], 3);
  EXPECT_EQ(host.data.m_IntB[IB_CHOICE_OPTION3], 9);
  EXPECT_EQ(host.GetStep(), 31);
  EXPECT_EQ(host.GetSub(), 0);

  // Index 2: the decrement, then 50 plays and lowers F[9] as its F[5] is set.
  host.data.m_IntB[IB_CHOICE] = 2;
  host.SetFlagValue(9, 3);
  host.events.clear();
  host.ExecuteStep(table);
  EXPECT_EQ(host.events.back().text, "scr\\d.txt");
  EXPECT_EQ(host.GetFlag(9), 1);
  EXPECT_EQ(host.GetStep(), 60);

  // No arm holds at 60: one error line with the position, and the story goes on at the game end.
  capture.Clear();
  host.events.clear();
  host.ExecuteStep(table);
  EXPECT_TRUE(capture.Contains("CGameMainScene::ExecuteStep() 条件に合う分岐がありません step:60__sub:0__sub2:0"));
  EXPECT_EQ(host.config.GetGlobal(GI_CLEARED), 1);
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].text, "title");
  EXPECT_EQ(host.GetStep(), 33001);
}

TEST_F(StepTableFlow, SelectionSlotsAndTheEnds) {
  host.data.m_String[103] = "stale";
  host.SetStep(40);
  host.ExecuteStep(table);
  EXPECT_EQ(host.pendingInner, GAME_MAIN_SELECTION_ACTION);
  EXPECT_EQ(host.data.m_String[103], "scr\\c.txt");
  EXPECT_EQ(host.data.m_String[109], "OTHER");
  EXPECT_EQ(host.data.m_String[104], "");
  // The answer is the slot.
  host.data.m_IntB[IB_CHOICE] = 8;
  host.data.m_IntB[IB_SKIP_AHEAD] = 1;
  host.events.clear();
  host.ExecuteStep(table);
  // The game end reached by a play-view run: the run's start comes back, no cleared mark.
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].text, "cancel");
  EXPECT_EQ(host.config.GetGlobal(GI_CLEARED), 0);
  EXPECT_EQ(host.GetStep(), 33000);

  struct End {
    std::int32_t step;
    int skipAhead;
    const char* event;
    std::int32_t after;
  };
  for (const End& e : {End{44444, 0, "title", 44445}, End{44444, 1, "cancel", 44444}, End{60000, 0, "replay", 60000}}) {
    host.events.clear();
    host.SetStep(e.step);
    host.data.m_IntB[IB_SKIP_AHEAD] = e.skipAhead;
    host.ExecuteStep(table);
    ASSERT_EQ(host.events.size(), 1u) << e.step;
    EXPECT_EQ(host.events[0].text, std::string(e.event)) << e.step;
    EXPECT_EQ(host.GetStep(), e.after);
    EXPECT_EQ(host.config.GetGlobal(GI_CLEARED), 0);
  }
}

TEST_F(StepTableFlow, AChainWithoutASceneLongerThanTheTableIsCut) {
  host.SetStep(70);
  host.ExecuteStep(table);
  EXPECT_TRUE(host.events.empty());
  int lines = 0;
  for (const std::string& line : capture.Lines()) lines += line.find("場面のない行が続きすぎます") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // The table's check names the cycle.
  const TableReport report = CheckTable(table);
  bool named = false;
  for (const std::string& f : report.findings) named |= f.find("a cycle without a scene") != std::string::npos;
  EXPECT_TRUE(named);
}

}  // namespace

namespace {

// A flags row writes in order, each write only when its condition holds then; the frontier STEPs are where the
// story goes on in rows that come later, which the table's check and the walks accept.
TEST(StepTableFlags, WritesInOrderAndTheFrontierStepsEndWalks) {
  StepSource source = Parse(R"(frontier 90, 95
day 1
| 0 | flags | set F[5] when F[3] != 0, then set F[6] when F[5] != 0 and F[4] = 0 | 20 |
| 20 | branch | F[6] != 0: -> 95; else -> 90 | |
)");
  const StepTable::Table table = source.View();
  EXPECT_TRUE(table.IsFrontier(95));
  EXPECT_FALSE(table.IsFrontier(20));
  EXPECT_EQ(table.FirstFrontier(), 90);
  EXPECT_TRUE(CheckTable(table).findings.empty());
  struct Case {
    std::vector<std::pair<int, int>> flags;
    bool five, six;
    std::int32_t end;
  };
  for (const Case& c : {Case{{{3, 1}}, true, true, 95}, Case{{{3, 1}, {4, 1}}, true, false, 90}, Case{{}, false, false, 90}}) {
    const WalkResult walk = Walk(table, 0, 90, AnswerPolicy{}, [&c](CWalkHost& host) {
      host.data.m_IntA[IA_DAY] = 1;
      for (const auto& [f, v] : c.flags) host.SetFlagValue(f, v);
    });
    EXPECT_EQ(walk.flags[5].value != 0, c.five);
    EXPECT_EQ(walk.flags[6].value != 0, c.six);
    EXPECT_EQ(walk.endStep, c.end);
    EXPECT_EQ(walk.reachedUntil, c.end == 90);
    EXPECT_EQ(walk.reachedLater, c.end == 95);
  }
}

// A whole-day machine and one given as its changes: renamed files, a removed position, renumbered positions
// with every move to them, a row put in place, and its own previous day.
// The shared kinds read as the rows they stand for, and a route row makes a route's positions: its line and
// marker at 0, its files in turn (a machine on SUB2 held at its position), the ending's line before the last.
TEST(StepTableMachines, SharedKindsAndARoute) {
  StepSource source = Parse(R"(day 23
machine Day23
| 0 | route-check selection |  | 1 |
| 1 | ending preconditions |  | 2 |
| 2 | day end | debug "【タイムリミットＥＮＤ】", play "scr\staff.txt", STEP := 33000 |  |
end machine
day 0
| 27000 | sub-machine | RouteDrex on SUB, call ends | 33000 |
| 33000 | end | game end |  |
machine RouteDrex on SUB
| 0-3 | route | drex, marker 2; "scr\r01.txt", set F[23]; sub-machine ChoiceDrexH11 on SUB2; "scr\H16.txt", set F[26] | ends |
end machine
machine ChoiceDrexH11 on SUB2
| 0 | play | "scr\c.txt" | ends |
end machine
)");
  const StepTable::Table table = source.View();
  const StepTable::DayMachine* day = table.FindDayMachine(StepTable::Machine::kDay23);
  ASSERT_NE(day, nullptr);
  const StepTable::Row* selection = day->Find(table.positions, 0);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->kind, StepTable::RowKind::kCandidates);
  EXPECT_EQ(selection->count, 13 * 3);
  const StepTable::DayMachine* route = table.FindDayMachine(StepTable::Machine::kRouteDrex);
  ASSERT_NE(route, nullptr);
  EXPECT_TRUE(route->onSub);
  EXPECT_EQ(route->count, 4);
  EXPECT_EQ(route->Find(table.positions, 2)->kind, StepTable::RowKind::kMachine);
  for (const std::string& finding : CheckTable(table).findings) EXPECT_EQ(finding.find("position"), std::string::npos) << finding;

  // (The route's lines, generated in UTF-8 here, are checked in the story's compiled table.)
  const WalkResult walk = Walk(table, 27000, 33000, AnswerPolicy{});
  std::vector<std::string> files;
  for (const WalkEvent& e : walk.events) files.push_back(e.text);
  EXPECT_EQ(files, (std::vector<std::string>{"scr\\r01.txt", "scr\\c.txt", "scr\\H16.txt"}));
  EXPECT_TRUE(walk.reachedUntil);
  EXPECT_EQ(walk.marker, 2);
  EXPECT_GT(walk.flags[26].order, walk.flags[23].order);
}

TEST(StepTableMachines, AMachineGivenAsChangesRunsAsItsOwn) {
  StepSource source = Parse(R"(day 16
| 16000 | day start | day := 16, route checks | 16001 |
| 16001 | whole day | ExecuteDay16, at once | 17000 |
machine ExecuteDay16
| 0 | branch | F[3] = prev: -> 10; else -> 20 | |
| 10 | play | "scr\SCENE16_a.txt", set F[4] | 20 |
| 20 | branch | F[4] = day: -> 30; else step play "scr\SCENE16_b.txt", -> 40 | |
| 30 | choice | options 7, 8 | 31 |
| 31 | answer | 0: -> 40; 1: STEP := 27000 | |
| 40 | play | "scr\other.txt" | 50 |
| 50 | day end | next day | |
end machine
day 17
| 17000 | day start | day := 17 | 17001 |
| 17001 | whole day | ExecuteDay17, call ends | 18000 |
machine ExecuteDay17 from ExecuteDay16
prev 12
rename "scr\SCENE16_" "scr\SCENE17_"
remove 30, 31
renumber 40, 50 -> 45, 60
| 20 | branch | F[4] = day: -> 40; else step play "scr\SCENE16_b.txt", -> 40 | |
end machine
)");
  const StepTable::Table table = source.View();
  ASSERT_EQ(table.dayMachineCount, 2u);
  const StepTable::DayMachine& derived = table.dayMachines[1];
  EXPECT_EQ(derived.count, 5);
  EXPECT_EQ(derived.highest, 60);
  EXPECT_EQ(derived.prev, 12);
  EXPECT_EQ(derived.Find(table.positions, 40), nullptr);
  ASSERT_NE(derived.Find(table.positions, 45), nullptr);
  // Every move of both machines names a position and every position is reached.
  for (const std::string& finding : CheckTable(table).findings) EXPECT_EQ(finding.find("position"), std::string::npos) << finding;

  struct Case {
    int day;
    std::vector<std::pair<int, int>> flags;
    std::vector<int> picks;
    std::vector<std::string> files;  // with "!" before a step-level launch
    std::int32_t end;
  };
  const Case cases[] = {
      {16, {{3, 15}}, {0}, {"scr\\SCENE16_a.txt", "scr\\other.txt"}, 17000},
      {16, {{3, 15}}, {1}, {"scr\\SCENE16_a.txt"}, 27000},
      {16, {}, {}, {"!scr\\SCENE16_b.txt", "scr\\other.txt"}, 17000},
      {17, {{3, 12}}, {}, {"scr\\SCENE17_a.txt", "scr\\other.txt"}, 18000},
      {17, {{3, 16}}, {}, {"!scr\\SCENE17_b.txt", "scr\\other.txt"}, 18000},
  };
  for (const Case& c : cases) {
    AnswerPolicy policy;
    policy.kind = AnswerPolicy::kList;
    policy.list = c.picks;
    const WalkResult walk = Walk(table, c.day * 1000, c.end, policy, [&c](CWalkHost& host) {
      for (const auto& [f, v] : c.flags) host.SetFlagValue(f, v);
    });
    std::vector<std::string> files;
    for (const WalkEvent& e : walk.events) {
      if (e.kind == WalkEvent::kPlayStep) files.push_back("!" + e.text);
      if (e.kind == WalkEvent::kPlaySub) files.push_back(e.text);
    }
    EXPECT_EQ(files, c.files) << c.day;
    EXPECT_TRUE(walk.reachedUntil) << c.day << " stopped at " << walk.endStep;
  }
}

}  // namespace
