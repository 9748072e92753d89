// The story's step table (days 1 to 12) walked by the real story flow over the recording host: the table's
// checks and counts, whole walks by answer policy, rows worked one call at a time from prepared flags, the
// day sub-machines, and the side effects of a choice's pick.
#include "base/debug/debug_print.h"
#include "support/debug_capture.h"
#include "tools/steptable/step_source.h"
#include "tools/storywalk/story_walk.h"

#include "game/story/choice_result.h"
#include "game/story/story_slots.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Tools;
using namespace Story;

const StepTable::Table& Story() { return StepTable::StoryTable(); }

// The story's own lines (a flag change each) left out while it lives: a whole walk writes many.
struct WalkQuiet {
  WalkQuiet() { platform::testing::SetDebugOutputCapture([](const std::string&) {}); }
  ~WalkQuiet() { platform::testing::SetDebugOutputCapture(nullptr); }
};

std::vector<std::string> Launches(const std::vector<WalkEvent>& events) {
  std::vector<std::string> files;
  for (const WalkEvent& e : events) {
    if (e.kind == WalkEvent::kPlayStep || e.kind == WalkEvent::kPlaySub || e.kind == WalkEvent::kPlaySub2) files.push_back(e.text);
  }
  return files;
}

std::vector<std::string> WalkFiles(std::initializer_list<const char*> stems) {
  std::vector<std::string> files;
  for (const char* s : stems) files.push_back(std::string("scr\\") + s + ".txt");
  return files;
}

// A host at a STEP with flags set (flag, value) and the last pick, after one call of the step table.
std::unique_ptr<CWalkHost> Call(std::int32_t step, std::vector<std::pair<int, int>> flags, int pick = -1, int day = 0) {
  auto host = std::make_unique<CWalkHost>();
  host->data.m_IntA[IA_DAY] = day;
  host->SetStep(step);
  for (const auto& [flag, value] : flags) host->SetFlagValue(flag, value);
  host->data.m_IntB[IB_CHOICE] = pick;
  host->ExecuteStep(Story());
  return host;
}

TEST(StoryTable, TheWholeTableHoldsItsRowsAndOnlyTheKnownFindings) {
  const TableReport report = CheckTable(Story());
  const std::map<int, int> perDay = {{1, 11},   {2, 17},   {3, 41},   {4, 49},  {5, 49},  {6, 56},  {7, 7},
                                     {8, 71},   {9, 108},  {10, 130}, {11, 151}, {12, 142}, {13, 16}, {14, 1},
                                     {15, 135}, {16, 2},   {17, 2},   {18, 110}, {19, 2},  {20, 2},  {21, 2},
                                     {22, 2},   {23, 2},   {24, 2},   {25, 2},  {26, 2}};
  EXPECT_EQ(report.rowsPerDay, perDay);
  const std::vector<std::pair<std::string, int>> outside = {
      {"routes", 6}, {"game end", 1}, {"add-ons", 12}, {"catalogue", 114}, {"replay end", 1}};
  EXPECT_EQ(report.rowsOutsideDays, outside);
  EXPECT_EQ(Story().rowCount, 1248u);
  EXPECT_EQ(report.files.size(), 634u);
  EXPECT_EQ(report.choices, 48);
  EXPECT_EQ(report.selections, 10);
  // The whole-day machines: positions and the highest of each, days 17, 19 and 22 made from day 16's changes.
  std::vector<std::tuple<StepTable::Machine, int, int>> machines;
  for (const DayMachineReport& m : report.dayMachines) machines.emplace_back(m.machine, m.positions, m.highest);
  const std::vector<std::tuple<StepTable::Machine, int, int>> expected = {
      {StepTable::Machine::kDay16, 184, 650}, {StepTable::Machine::kDay17, 179, 650},
      {StepTable::Machine::kDay19, 179, 620}, {StepTable::Machine::kDay22, 170, 580},
      // Days 23 to 26, days 24 to 26 from day 23's changes, and the routes on SUB.
      {StepTable::Machine::kDay23, 170, 580}, {StepTable::Machine::kDay24, 161, 520},
      {StepTable::Machine::kDay25, 161, 520}, {StepTable::Machine::kDay26, 156, 491},
      {StepTable::Machine::kRouteDrex, 10, 9}, {StepTable::Machine::kRouteLuvo, 11, 10},
      {StepTable::Machine::kRouteFenk, 12, 11}, {StepTable::Machine::kRouteVyx, 10, 9},
      {StepTable::Machine::kRouteQov, 10, 9}, {StepTable::Machine::kRouteTrueHaremSisters, 30, 35},
      // The machines on SUB2, the choice machines and their replay twins each from the first.
      {StepTable::Machine::kMorningSubBranch, 41, 190}, {StepTable::Machine::kActionSelectionSp03, 55, 200},
      {StepTable::Machine::kChoiceDrexH11, 6, 30}, {StepTable::Machine::kChoiceLuvoH06, 6, 30},
      {StepTable::Machine::kChoiceQwibH09, 6, 30}, {StepTable::Machine::kReplayChoiceDrexH11, 11, 40},
      {StepTable::Machine::kReplayChoiceLuvoH06, 11, 40}, {StepTable::Machine::kReplayChoiceQwibH09, 11, 40}};
  EXPECT_EQ(machines, expected);
  EXPECT_TRUE(report.machineFiles.count("scr\\SCENE22_04_24.txt"));
  EXPECT_FALSE(report.machineFiles.count("scr\\SCENE22_04_25.txt"));
  EXPECT_TRUE(report.files.count("scr\\SCENE01_00.txt"));
  EXPECT_TRUE(report.files.count("scr\\luvo_AAa.txt"));  // as the table names it, beside luvo_evAA
  // The known findings of the data as it stands, and no other (every next step and every next position is one,
  // every position is reached from 0, and no rows loop without a scene): row 8040 is left out by the branch of 8024 (its else arm goes
  // to 8041); no row leads to 10141, 11130 or 12075.
  const std::vector<std::string> known = {"row 8040: unreachable from the entry steps",
                                          "row 10141: unreachable from the entry steps",
                                          "row 11130: unreachable from the entry steps",
                                          "row 12075: unreachable from the entry steps"};
  EXPECT_EQ(report.findings, known);
  WalkQuiet quiet;
  const MachineCoverage coverage = ExploreMachines(Story());
  EXPECT_TRUE(coverage.complete);
  EXPECT_GT(coverage.states.size(), 300u);
  // No answers reach the luvo_H02 chain of S08_02 (its candidate needs flag 52 or 53 with none of 54-71 on day
  // 8, which every way to row 8091 sets); on day 10 the route-28000 candidate is always luvo_H04/luvo_H03 (one
  // of flags 57-59 is set on every way to the morning branches), and the first branch (drex_ on day 9) never
  // meets the qwib_H04 candidate (flag 152 on day 9 needs the qwib_ answer of the same selection).
  std::set<std::pair<StepTable::Machine, int>> unreached;
  auto add = [&unreached](StepTable::Machine m, std::initializer_list<int> states) {
    for (int s : states) unreached.insert({m, s});
  };
  add(StepTable::Machine::kSelectionS08_02, {10, 11, 12, 13});
  add(StepTable::Machine::kDay10Branch1, {26, 27, 28, 29, 30, 31, 32, 35, 41, 42, 43});
  add(StepTable::Machine::kDay10Branch2, {120, 121, 122, 123, 125, 127, 130});
  // The morning sub-branch's entry with both 406 and 455 set: no way to day 10 sets both.
  add(StepTable::Machine::kMorningSubBranch, {2, 190});
  EXPECT_EQ(coverage.unreached, unreached);
  EXPECT_TRUE(coverage.files.count("scr\\ex_sp01_02_01.txt"));
  EXPECT_TRUE(coverage.files.count("scr\\asa_sub10.txt"));
}

// The known findings file: a line is a finding and its reason; a line without either, or a finding given twice,
// is refused with the file and line.
TEST(KnownFindings, ALineIsAFindingAndItsReason) {
  std::vector<KnownFinding> known;
  std::string error;
  ASSERT_TRUE(ParseKnownFindings("# kept\n\nrow 20: unreachable from the entry steps -- left as written\n"
                                 "finding: ending vyx: no kept answer list -- the story has no way there  \n",
                                 "known.txt", &known, &error))
      << error;
  ASSERT_EQ(known.size(), 2u);
  EXPECT_EQ(known[0].finding, "row 20: unreachable from the entry steps");
  EXPECT_EQ(known[0].reason, "left as written");
  EXPECT_EQ(known[0].line, 3);
  // A line pasted from the walker's report keeps its finding.
  EXPECT_EQ(known[1].finding, EndingFinding("vyx"));
  EXPECT_EQ(known[1].reason, "the story has no way there");
  const std::pair<const char*, const char*> bad[] = {
      {"row 20: unreachable from the entry steps\n", "known.txt:1: a known finding reads <finding> -- <why it is kept>"},
      {"# kept\nrow 20: unreachable from the entry steps -- \n", "known.txt:2: a known finding reads"},
      {" -- no finding\n", "known.txt:1: a known finding reads"},
      {"row 20: x -- a\n\nrow 20: x -- b\n", "known.txt:3: \"row 20: x\" is known already (line 1)"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(ParseKnownFindings(text, "known.txt", &known, &error)) << text;
    EXPECT_EQ(error.rfind(message, 0), 0u) << error;
  }
  // An ending no list reaches is no longer a line of the kept lists.
  KeptEndings kept;
  EXPECT_FALSE(ParseKeptEndings("unreachable vyx\n", &kept, &error));
  EXPECT_NE(error.find(EndingFinding("vyx")), std::string::npos) << error;
}

// A table's findings sorted by the known ones: a finding seeded into the table is new, a known one is reported
// apart, and a known one the table no longer makes is reported as gone.
TEST(KnownFindings, ANewFindingIsToldFromTheKnownOnes) {
  StepSource source;
  std::string error;
  ASSERT_TRUE(ParseStepSource("day 1\n| 0 | play | \"scr\\a.txt\" | 10 |\n| 10 | end | game end | |\n"
                              "| 20 | play | \"scr\\b.txt\" | 10 |\n| 30 | play | \"scr\\c.txt\" | 10 |\n",
                              "fixture.steps", &source, &error))
      << error;
  const TableReport report = CheckTable(source.View());
  const std::vector<std::string> expected = {"row 20: unreachable from the entry steps",
                                             "row 30: unreachable from the entry steps"};
  ASSERT_EQ(report.findings, expected);
  std::vector<KnownFinding> known;
  ASSERT_TRUE(ParseKnownFindings("row 20: unreachable from the entry steps -- kept\n"
                                 "row 40: unreachable from the entry steps -- mended since\n",
                                 "known.txt", &known, &error));
  const SortedFindings sorted = SortFindings(report.findings, known);
  EXPECT_EQ(sorted.fresh, std::vector<std::string>{"row 30: unreachable from the entry steps"});
  ASSERT_EQ(sorted.known.size(), 1u);
  EXPECT_EQ(sorted.known[0].finding, "row 20: unreachable from the entry steps");
  ASSERT_EQ(sorted.gone.size(), 1u);
  EXPECT_EQ(sorted.gone[0].line, 2);
  // Every finding known and none gone: nothing to report.
  ASSERT_TRUE(ParseKnownFindings("row 30: unreachable from the entry steps -- kept\n"
                                 "row 20: unreachable from the entry steps -- kept\n",
                                 "known.txt", &known, &error));
  const SortedFindings clean = SortFindings(report.findings, known);
  EXPECT_TRUE(clean.fresh.empty());
  EXPECT_TRUE(clean.gone.empty());
  EXPECT_EQ(clean.known.size(), 2u);
}

TEST(StoryTable, WalksByPolicy) {
  WalkQuiet quiet;
  for (const char* text : {"first", "last", "random:1", "random:77"}) {
    AnswerPolicy policy;
    ASSERT_TRUE(AnswerPolicy::Parse(text, &policy));
    const WalkResult walk = Walk(Story(), 0, 10000, policy);
    EXPECT_TRUE(walk.reachedUntil) << text << " stopped at " << walk.endStep;
    EXPECT_EQ(walk.endStep, 10000) << text;
  }
  // Answers 2, 1 and slot 5 end day 3 at 4000 with the picks and the played events in the flags.
  AnswerPolicy policy;
  ASSERT_TRUE(AnswerPolicy::Parse("list:2,1,5", &policy));
  const WalkResult walk = Walk(Story(), 0, 4000, policy);
  ASSERT_TRUE(walk.reachedUntil);
  EXPECT_EQ(walk.flags[571].value, 2);
  EXPECT_EQ(walk.flags[571].order, 0);
  for (int flag : {200, 403, 409}) EXPECT_EQ(walk.flags[flag].value, 3) << flag;
  const std::vector<std::string> day3 = WalkFiles(
      {"SCENE03_01", "SCENE03_02", "SCENE03_03", "kesj_H01", "SCENE03_04", "SCENE03_04_03", "qov_ev01", "SCENE03_05",
       "SCENE03_06", "SCENE03_07", "SCENE03_07_03", "ex_ev01", "exs01_01_02", "exs01_02_01", "tekz_H01a",
       "exs01_02_11", "SCENE03_08", "SCENE03_11"});
  const std::vector<std::string> files = Launches(walk.events);
  ASSERT_EQ(files.size(), 11u + 17u + day3.size());
  EXPECT_EQ(files.front(), "scr\\SCENE01_00.txt");
  EXPECT_EQ(std::vector<std::string>(files.end() - day3.size(), files.end()), day3);
}

TEST(StoryTable, WorkedRows) {
  // Row 2000 marks day 2 as reached and passed each time it runs.
  for (int run = 0; run < 2; ++run) {
    auto host = Call(2000, {});
    EXPECT_EQ(host->data.m_IntA[IA_DAY2_PASSED], 1);
    EXPECT_EQ(host->config.GetGlobal(GI_DAY2_REACHED), 1);
    EXPECT_EQ(host->data.m_IntA[IA_DAY], 2);
  }

  // Row 4057 tests F[572] first, then (for 2) F[300], F[403], F[452], F[571]; no arm: the error line and day 5.
  struct Case {
    std::vector<std::pair<int, int>> flags;
    const char* file;
    std::int32_t next;
  };
  const Case row4057[] = {
      {{{572, 0}, {52, 4}, {50, 4}}, "SCENE04_08_02", 4070},
      {{{572, 0}, {50, 4}}, "SCENE04_08_01", 4060},
      {{{572, 1}, {101, 4}, {100, 4}}, "SCENE04_08_04", 4090},
      {{{572, 1}, {100, 4}}, "SCENE04_08_03", 4080},
      {{{572, 2}, {300, 3}, {403, 3}}, "SCENE04_08_05", 4100},
      {{{572, 2}, {403, 3}, {452, 3}}, "SCENE04_08_06", 4110},
      {{{572, 2}, {452, 3}, {571, 1}}, "SCENE04_08_07", 4120},
      {{{572, 2}, {300, 4}, {571, 1}}, "SCENE04_08_08", 4130},
      {{{572, 2}, {571, 0}}, "SCENE04_08_09", 4140},
      {{{572, 2}, {571, 2}, {52, 4}}, "SCENE05_01", 5001},
      {{{572, -1}, {52, 4}}, "SCENE05_01", 5001},
  };
  for (const Case& c : row4057) {
    orvane_test::DebugCapture capture;
    auto host = Call(4057, c.flags);
    ASSERT_EQ(Launches(host->events), WalkFiles({c.file})) << c.file;
    EXPECT_EQ(host->GetStep(), c.next);
    EXPECT_EQ(capture.Contains("CGameMainScene::ExecuteStep() 条件に合う分岐がありません step:4057__sub:0__sub2:0"),
              c.next == 5001);
  }
  // Row 5070 with no arm holding goes on at 5080.
  {
    orvane_test::DebugCapture capture;
    auto host = Call(5070, {{206, 4}, {202, 4}});
    EXPECT_EQ(Launches(host->events), WalkFiles({"SCENE05_10"}));
    EXPECT_EQ(host->GetStep(), 5081);
    EXPECT_TRUE(capture.Contains("CGameMainScene::ExecuteStep() 条件に合う分岐がありません step:5070__sub:0__sub2:0"));
  }

  // 4100-4130 each play luvo_H01 with F[81] and F[72]; only the file after differs.
  const char* after[] = {"SCENE04_08_15", "SCENE04_08_16", "SCENE04_08_17", "SCENE04_08_18"};
  for (int i = 0; i < 4; ++i) {
    auto host = Call(4100 + 10 * i, {}, -1, 4);
    EXPECT_EQ(Launches(host->events), WalkFiles({"luvo_H01"}));
    EXPECT_EQ(host->GetFlag(81), 4);
    EXPECT_EQ(host->GetFlag(72), 4);
    host->ExecuteStep(Story());
    EXPECT_EQ(Launches(host->events).back(), WalkFiles({after[i]}).front());
    EXPECT_EQ(host->GetStep(), 5000);
  }

  // 8015 reaches 8018 only with F[204] or F[205] in 1-6 and F[206]-F[222] all 0.
  const Case row8015[] = {
      {{{204, 6}}, "qov_ev04c", 8020},          {{{205, 1}}, "qov_ev04c", 8020},
      {{{204, 7}}, "SCENE08_07_01", 8020},      {{{204, 3}, {222, 1}}, "SCENE08_07_01", 8020},
      {{{205, 2}, {206, 5}}, "SCENE08_07_01", 8020}, {{{204, 2}, {209, 6}}, "qov_ev06b", 8020},
  };
  for (const Case& c : row8015) {
    auto host = Call(8015, c.flags);
    EXPECT_EQ(Launches(host->events), WalkFiles({c.file})) << c.file;
    EXPECT_EQ(host->GetStep(), c.next);
  }

  // 8059 lowers F[234] only with F[233] set, after its file and its move; 8085 always, also below 0.
  EXPECT_EQ(Call(8059, {{234, 3}})->GetFlag(234), 3);
  auto lowered = Call(8059, {{234, 3}, {233, 8}});
  EXPECT_EQ(lowered->GetFlag(234), 2);
  EXPECT_EQ(lowered->GetStep(), 8060);
  auto below = Call(8085, {{234, 0}});
  EXPECT_EQ(below->GetFlag(234), -1);
  EXPECT_EQ(Launches(below->events), WalkFiles({"SCENE08_15_07"}));

  // The answers of 9114.
  auto first = Call(9114, {{82, 9}, {83, 3}}, 0);
  EXPECT_EQ(first->GetFlag(82), 0);
  EXPECT_EQ(first->GetFlag(83), 0);
  EXPECT_EQ(Launches(first->events), WalkFiles({"luvo_H05a"}));
  auto second = Call(9114, {{82, 9}, {83, 3}}, 1);
  EXPECT_EQ(second->GetFlag(82), 9);
  EXPECT_EQ(second->GetFlag(83), 2);
  EXPECT_EQ(Launches(second->events), WalkFiles({"luvo_H05b"}));

  // 9385 sets F[236] on its way to 9386 when F[211] = 9.
  auto qov = Call(9385, {{211, 9}}, -1, 9);
  EXPECT_EQ(qov->GetFlag(236), 9);
  EXPECT_EQ(Launches(qov->events), WalkFiles({"qov_ev07"}));
  // Otherwise the call goes on at once with the start of day 10.
  auto day10 = Call(9385, {{211, 8}});
  EXPECT_EQ(Launches(day10->events), WalkFiles({"SCENE10_01"}));
  EXPECT_EQ(day10->GetStep(), 10001);

  // 9010-9050: slot 0 in all five, slot 8 ("OTHER") only in 9030 and 9050.
  for (int step = 9010; step <= 9050; step += 10) {
    auto host = Call(step, {});
    EXPECT_EQ(host->data.m_String[101], "scr\\drex_H07.txt") << step;
    EXPECT_EQ(host->data.m_String[109], step == 9030 || step == 9050 ? "OTHER" : "") << step;
    EXPECT_EQ(host->pendingInner, GAME_MAIN_SELECTION_ACTION);
  }
  // 3172 is keyed by the slots 5 and 6; an index the selection did not offer stalls with one line.
  EXPECT_EQ(Launches(Call(3172, {}, 5)->events), WalkFiles({"exs01_02_01"}));
  EXPECT_EQ(Launches(Call(3172, {}, 6)->events), WalkFiles({"exs01_02_02"}));
  orvane_test::DebugCapture capture;
  auto stray = Call(3172, {}, 0);
  EXPECT_TRUE(stray->events.empty());
  EXPECT_EQ(stray->GetStep(), 3172);
  EXPECT_TRUE(capture.Contains("CGameMainScene 条件に合う分岐がありません step:3172__sub:0__sub2:0"));
}

TEST(StoryTable, DaysTenToTwelveWorkedRows) {
  // 10303 and 10304 move STEP on first and play only when their test holds; else the call goes on.
  auto late = Call(10303, {{61, 10}}, -1, 10);
  ASSERT_EQ(Launches(late->events), WalkFiles({"luvo_ev09"}));
  EXPECT_EQ(late->events[0].step, 10304);
  EXPECT_EQ(late->GetFlag(62), 10);
  auto qov = Call(10304, {{217, 10}}, -1, 10);
  ASSERT_EQ(Launches(qov->events), WalkFiles({"qov_ev13"}));
  EXPECT_EQ(qov->events[0].step, 10305);
  EXPECT_EQ(qov->GetStep(), 10305);
  auto on = Call(10303, {{61, 9}, {217, 9}});
  EXPECT_EQ(Launches(on->events), WalkFiles({"SCENE11_01"}));
  EXPECT_EQ(on->GetStep(), 11001);

  // Where a row goes: 10061 tests F[114] = 9 before every other arm; 11300 sends F[63] = 0 to 11340 where
  // 12180 and 12291 let it pass to their choice; 11410 enters its choice only with F[0] at 9 or 10 and F[6] = 0;
  // the route entries.
  struct Case {
    std::int32_t step;
    std::vector<std::pair<int, int>> flags;
    std::int32_t next;  // STEP after the call
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {10061, {{114, 9}, {115, 9}, {78, 9}, {104, 10}, {112, 9}}, 29000, {}},
      {10061, {{115, 9}, {78, 9}}, 10120, WalkFiles({"fenk_ev08"})},
      {10061, {{104, 10}, {112, 9}}, 10091, WalkFiles({"SCENE10_03_01"})},
      {10061, {{114, 10}}, 10120, WalkFiles({"SCENE10_03_02"})},
      {11300, {{63, 0}, {573, 1}, {78, 0}}, 11341, WalkFiles({"SCENE11_04_03"})},
      {11300, {{63, 10}, {573, 1}, {78, 0}}, 11311, WalkFiles({"SCENE11_04_01"})},
      {12180, {{63, 0}, {573, 1}, {78, 0}}, 12196, WalkFiles({"SCENE12_04_01"})},
      {12291, {{63, 0}, {573, 1}, {78, 0}}, 12296, WalkFiles({"SCENE12_04_09"})},
      {12291, {{63, 0}, {573, 1}, {78, 11}}, 12315, WalkFiles({"SCENE12_04_21"})},
      {11410, {{0, 9}}, 11412, {}},
      {11410, {{0, 10}}, 11412, {}},
      {11410, {{0, 10}, {6, 11}}, 11451, WalkFiles({"SCENE11_04_08"})},
      {11410, {{0, 11}}, 11451, WalkFiles({"SCENE11_04_08"})},
      {11124, {}, 28000, WalkFiles({"luvo_ev15a"})},
      {11140, {{114, 10}, {115, 10}}, 29000, {}},
      {11270, {{160, 10}, {161, 10}}, 30000, {}},
      {12069, {}, 28000, WalkFiles({"luvo_ev15a"})},
      {12080, {{114, 11}}, 29000, {}},
      {12155, {}, 27000, WalkFiles({"drex_H12"})},
      {12165, {{160, 11}}, 30000, {}},
      {12005, {{236, 9}}, 31000, {}},
  };
  for (const Case& c : cases) {
    auto host = Call(c.step, c.flags, -1, 12);
    // A route entered without a scene runs in the same call: its first file, with its mark of the progress stage.
    const bool route = c.next >= 27000 && c.next < 32000 && c.files.empty();
    static const char* const kFirst[] = {"drex_r01", "luvo_r01", "fenk_r01", "vyx_r01", "qov_r01"};
    EXPECT_EQ(host->GetStep(), c.next) << c.step;
    EXPECT_EQ(Launches(host->events), route ? WalkFiles({kFirst[(c.next - 27000) / 1000]}) : c.files) << c.step;
    if (route) { EXPECT_EQ(host->data.m_IntA[IA_DAY2_PASSED], 2 + (c.next - 27000) / 1000) << c.step; }
    if (c.next == 11412) {
      EXPECT_EQ(host->pendingInner, GAME_MAIN_SELECTION);
      EXPECT_EQ(host->data.m_IntB[IB_CHOICE_OPTION1], 25);
    }
  }

  // 12005 sets F[237] on its way to 12035 when F[236] = 0 (and not when it leaves for 31000).
  auto stay = Call(12005, {}, -1, 12);
  EXPECT_EQ(stay->GetFlag(237), 12);
  EXPECT_EQ(Launches(stay->events), WalkFiles({"SCENE12_03"}));
  EXPECT_EQ(Call(12005, {{236, 9}}, -1, 12)->GetFlag(237), 0);

  // The answers 10228 and 12274 set F[164] with index 1 only.
  for (std::int32_t step : {10228, 12274}) {
    auto second = Call(step, {}, 1, 11);
    EXPECT_EQ(second->GetFlag(164), 11) << step;
    EXPECT_EQ(Launches(second->events), WalkFiles({"qwib_H07"})) << step;
    auto first = Call(step, {}, 0, 11);
    EXPECT_EQ(first->GetFlag(164), 0) << step;
    EXPECT_EQ(Launches(first->events), WalkFiles({"qwib_H06"})) << step;
  }

  // 10056 writes F[234] with the day; 8016 and 9150, with the same file, write 3. F[234] may go below 0.
  EXPECT_EQ(Call(10056, {}, -1, 10)->GetFlag(234), 10);
  EXPECT_EQ(Call(8016, {}, -1, 8)->GetFlag(234), 3);
  EXPECT_EQ(Call(9150, {}, -1, 9)->GetFlag(234), 3);
  EXPECT_EQ(Call(11485, {{234, 0}}, -1, 11)->GetFlag(234), -1);

  // 12405 sets F[567], F[566] and F[565] in that order, each only when all its flags are set; 12406 leaves for
  // 32000 only with F[567].
  const std::vector<std::pair<int, int>> all = {{117, 9}, {164, 10}, {237, 12}, {78, 9}, {13, 11}, {406, 8}, {455, 8}, {508, 9}};
  auto ending = Call(12405, all, -1, 12);
  // The final endings' machine starts in the same call.
  EXPECT_EQ(ending->GetStep(), 32000);
  EXPECT_EQ(Launches(ending->events), WalkFiles({"tres_route01"}));
  for (int f : {567, 566, 565}) EXPECT_EQ(ending->GetFlag(f), 12) << f;
  EXPECT_LT(ending->GetFlagOrder(567), ending->GetFlagOrder(566));
  EXPECT_LT(ending->GetFlagOrder(566), ending->GetFlagOrder(565));
  for (std::size_t missing = 0; missing < all.size(); ++missing) {
    std::vector<std::pair<int, int>> flags = all;
    flags.erase(flags.begin() + static_cast<std::ptrdiff_t>(missing));
    auto host = Call(12405, flags, -1, 12);
    const int lacking = all[missing].first;
    const bool first = lacking == 117 || lacking == 164 || lacking == 237;
    const bool second = lacking == 78 || lacking == 13;
    EXPECT_EQ(host->GetFlag(567), first ? 0 : 12) << lacking;
    EXPECT_EQ(host->GetFlag(566), second ? 0 : 12) << lacking;
    EXPECT_EQ(host->GetFlag(565), first || second ? 12 : 0) << lacking;
    EXPECT_EQ(host->GetStep(), first ? 13001 : 32000) << lacking;
  }

  // The day-10 morning sub-branch row plays its first file on SUB2; STEP stays until the machine has finished.
  auto morning = Call(10041, {}, -1, 10);
  ASSERT_EQ(morning->events.size(), 1u);
  EXPECT_EQ(morning->events[0].kind, WalkEvent::kPlaySub2);
  EXPECT_EQ(morning->events[0].text, "scr\\asa_sub10.txt");
  EXPECT_EQ(morning->GetStep(), 10041);
  EXPECT_EQ(morning->GetSub2(), 1);
}

AnswerPolicy Seeded(std::uint32_t seed) {
  AnswerPolicy policy;
  policy.kind = AnswerPolicy::kRandom;
  policy.seed = seed;
  return policy;
}

// A seeded walk, made twice: both launch the same files.
WalkResult SeededWalk(std::int32_t from, std::int32_t until, std::uint32_t seed) {
  const WalkResult walk = Walk(Story(), from, until, Seeded(seed));
  EXPECT_EQ(Launches(Walk(Story(), from, until, Seeded(seed)).events), Launches(walk.events)) << seed;
  return walk;
}

TEST(StoryTable, WalksReachDayThirteenOrARoute) {
  WalkQuiet quiet;
  // Every policy from the new game, and seeded random walks from day 10: day 13 or a route's first step, and
  // the same files from run to run.
  // The route a walk took (its first event on a route row), or 0.
  auto route = [](const WalkResult& w) {
    for (const WalkEvent& e : w.events) {
      if (e.step >= 27000 && e.step <= 32000) return e.step;
    }
    return 0;
  };
  auto ends = [&route](const WalkResult& w) {
    return (w.reachedUntil && w.endStep == 13000) ||
           (route(w) != 0 && !w.events.empty() && w.events.back().kind == WalkEvent::kEnd);
  };
  for (const char* text : {"first", "last", "random:3"}) {
    AnswerPolicy policy;
    ASSERT_TRUE(AnswerPolicy::Parse(text, &policy));
    const WalkResult walk = Walk(Story(), 0, 13000, policy);
    EXPECT_TRUE(ends(walk)) << text << " stopped at " << walk.endStep;
  }
  std::set<std::int32_t> routes;
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    const WalkResult walk = SeededWalk(10000, 13000, seed);
    EXPECT_TRUE(ends(walk)) << seed << " stopped at " << walk.endStep;
    // From the new game some of the ways lead into the routes.
    const WalkResult whole = Walk(Story(), 0, 13000, Seeded(seed));
    EXPECT_TRUE(ends(whole)) << seed << " stopped at " << whole.endStep;
    if (route(whole) != 0) routes.insert(route(whole));
  }
  EXPECT_GE(routes.size(), 2u);
}

// A host at SUB with the flags and the last pick given.
std::unique_ptr<CWalkHost> AtSub(int sub, std::vector<std::pair<int, int>> flags, int pick = -1) {
  auto host = std::make_unique<CWalkHost>();
  host->SetStep(1);
  for (const auto& [flag, value] : flags) host->SetFlagValue(flag, value);
  host->SetSub(sub);
  host->data.m_IntB[IB_CHOICE] = pick;
  return host;
}

TEST(StoryMachines, EventsOfDaysSixToNine) {
  // Ex02 with F[57] = F[209] = 5 takes the F[57] chain.
  auto ex02 = AtSub(0, {{57, 5}, {209, 5}});
  EXPECT_FALSE(ex02->ExecuteEventEx02());
  EXPECT_FALSE(ex02->ExecuteEventEx02());
  EXPECT_EQ(Launches(ex02->events), WalkFiles({"ex_ev02", "ex_ev02_01_01"}));
  EXPECT_EQ(ex02->GetSub(), 3);

  // Ex03 with 405 and 454 clear offers tekz_H01b and zomp_H01b; "NONE" plays ex_ev03_01 and ends.
  auto ex03 = AtSub(1, {{403, 3}});
  EXPECT_FALSE(ex03->ExecuteEventEx03());
  EXPECT_EQ(ex03->data.m_String[106], "scr\\tekz_H02.txt");
  EXPECT_EQ(ex03->data.m_String[107], "scr\\zomp_H01b.txt");
  EXPECT_EQ(ex03->data.m_String[109], "NONE");
  EXPECT_EQ(ex03->data.m_String[101], "");
  EXPECT_EQ(ex03->GetSub(), 3);
  ex03->data.m_IntB[IB_CHOICE] = 8;
  EXPECT_TRUE(ex03->ExecuteEventEx03());
  EXPECT_EQ(Launches(ex03->events), WalkFiles({"ex_ev03_01"}));
  EXPECT_EQ(ex03->GetSub(), 0);

  // S08_02 with no candidate is true at once; with one, false after the closing file and true next call.
  auto none = AtSub(0, {});
  EXPECT_TRUE(none->ExecuteSelectionS08_02());
  EXPECT_TRUE(none->events.empty());
  // Each chain: false after its closing file, then true without a scene.
  struct Chain {
    std::vector<std::pair<int, int>> flags;
    int slot;
    std::vector<std::string> files;
    int flag;
  };
  const Chain chains[] = {
      {{{57, 8}}, 1, WalkFiles({"SCENE08_15_08", "ex_luvo01", "ex_luvo01_01", "luvo_H02sp", "SCENE08_15_18"}), 77},
      {{{52, 4}}, 1, WalkFiles({"SCENE08_15_08", "ex_luvo01", "ex_luvo01_02", "luvo_H02", "SCENE08_15_28"}), 73},
      {{{106, 6}}, 2, WalkFiles({"SCENE08_15_09", "ex_fenk01", "ex_fenk01_01", "fenk_H03", "SCENE08_15_19"}), 112},
      {{{102, 5}}, 2, WalkFiles({"SCENE08_15_09", "ex_fenk01", "ex_fenk01_02", "fenk_H02", "SCENE08_15_29"}), 111},
  };
  for (const Chain& c : chains) {
    auto host = AtSub(0, c.flags);
    host->data.m_IntA[IA_DAY] = 8;
    EXPECT_FALSE(host->ExecuteSelectionS08_02());
    EXPECT_EQ(host->data.m_String[101 + c.slot], c.files[3]);
    EXPECT_EQ(host->data.m_String[101 + 3 - c.slot], "");
    host->data.m_IntB[IB_CHOICE] = c.slot;
    for (int call = 0; call < 5; ++call) EXPECT_FALSE(host->ExecuteSelectionS08_02()) << c.files[3] << " " << call;
    EXPECT_EQ(Launches(host->events), c.files);
    const std::size_t launched = host->events.size();
    EXPECT_TRUE(host->ExecuteSelectionS08_02()) << c.files[3];
    EXPECT_EQ(host->events.size(), launched);
    EXPECT_EQ(host->GetFlag(c.flag), 8);
    EXPECT_EQ(host->GetSub(), 0);
  }

  // Ex04 takes the zomp_ file from the flags at every call.
  auto ex04 = AtSub(80, {{452, 3}});
  EXPECT_FALSE(ex04->ExecuteEventEx04());
  EXPECT_FALSE(ex04->ExecuteEventEx04());
  EXPECT_EQ(Launches(ex04->events), WalkFiles({"ex_ev04_02_08", "zomp_H02"}));

  // Sp01 state 101 plays at the step level; with 506 clear and 504 and 507 set it takes the gafx_ev02 chain.
  struct Gafx {
    std::vector<std::pair<int, int>> flags;
    const char* file;
    int next;
  };
  const Gafx gafx[] = {{{{506, 9}}, "ex_sp01_02_01", 130},
                       {{{504, 9}}, "ex_sp01_02_02", 140},
                       {{}, "ex_sp01_02_03", 150},
                       {{{504, 9}, {507, 9}}, "ex_sp01_02_01", 130},
                       {{{505, 9}, {507, 9}}, "ex_sp01_02_01", 130}};
  for (const Gafx& g : gafx) {
    auto sp01 = AtSub(101, g.flags);
    EXPECT_FALSE(sp01->ExecuteSpecialEventSp01());
    ASSERT_EQ(sp01->events.size(), 1u);
    EXPECT_EQ(sp01->events[0].kind, WalkEvent::kPlayStep);
    EXPECT_EQ(sp01->events[0].text, WalkFiles({g.file}).front());
    EXPECT_EQ(sp01->GetSub(), g.next);
  }

  // A SUB naming no state, or a pick its state does not list: one error line for the position, nothing else.
  orvane_test::DebugCapture capture;
  auto lost = AtSub(7, {});
  EXPECT_FALSE(lost->ExecuteEventEx03());
  EXPECT_FALSE(lost->ExecuteEventEx03());
  auto stray = AtSub(11, {}, 5);
  EXPECT_FALSE(stray->ExecuteEventEx04());
  int lines = 0;
  for (const std::string& line : capture.Lines()) lines += line.rfind("CGameMainScene ", 0) == 0;
  EXPECT_EQ(lines, 2);
  EXPECT_TRUE(capture.Contains("CGameMainScene 状態がありません step:1__sub:7__sub2:0"));
  EXPECT_TRUE(capture.Contains("CGameMainScene 選択結果がありません step:1__sub:11__sub2:0"));
  EXPECT_TRUE(lost->events.empty());
  EXPECT_TRUE(stray->events.empty());

  // The two-option choice machines on SUB2: the scene (its flag), the choice, the picked scene, the closing scene.
  struct Sequence {
    bool (CStoryFlow::*run)();
    const char* stem;
    int flag;
    int firstId;
  };
  for (const Sequence& q : {Sequence{&CStoryFlow::ChoiceLuvoH06, "luvo_H06", 78, 45},
                            Sequence{&CStoryFlow::ChoiceDrexH11, "drex_H11", 14, 43}}) {
    auto host = AtSub(0, {});
    host->data.m_IntA[IA_DAY] = 9;
    CStoryFlow& flow = *host;
    EXPECT_FALSE((flow.*q.run)());
    EXPECT_EQ(host->GetFlag(q.flag), 9);
    EXPECT_FALSE((flow.*q.run)());
    EXPECT_EQ(host->data.m_IntB[IB_CHOICE], 2);
    EXPECT_EQ(host->data.m_IntB[IB_CHOICE_OPTION1], q.firstId);
    EXPECT_EQ(host->data.m_IntB[IB_CHOICE_OPTION2], q.firstId + 1);
    host->data.m_IntB[IB_CHOICE] = 1;
    EXPECT_FALSE((flow.*q.run)());
    EXPECT_TRUE((flow.*q.run)());
    const std::string stem = q.stem;
    EXPECT_EQ(Launches(host->events), WalkFiles({stem.c_str(), (stem + "b").c_str(), (stem + "c").c_str()}));
    for (const WalkEvent& e : host->events) {
      if (e.kind != WalkEvent::kChoice && e.kind != WalkEvent::kSelection) {
        EXPECT_EQ(e.kind, WalkEvent::kPlaySub2);
      }
    }
    EXPECT_EQ(host->GetSub2(), 0);
  }
}

// Calls the member until it reports finished (at most 20 calls), answering each choice or selection it starts
// with the next pick; false when it does not finish.
bool Drive(CWalkHost& host, bool (CStoryFlow::*run)(), std::vector<int> picks) {
  std::size_t next = 0;
  for (int call = 0; call < 20; ++call) {
    host.pendingInner = 0;
    if ((host.*run)()) return true;
    if (host.pendingInner == GAME_MAIN_SELECTION || host.pendingInner == GAME_MAIN_SELECTION_ACTION) {
      if (next >= picks.size()) return false;
      host.data.m_IntB[IB_CHOICE] = picks[next++];
    }
  }
  return false;
}

std::vector<std::string> Selections(const std::vector<WalkEvent>& events) {
  std::vector<std::string> offered;
  for (const WalkEvent& e : events) {
    if (e.kind == WalkEvent::kSelection) offered.push_back(e.text);
  }
  return offered;
}

TEST(StoryMachines, EventsOfDaysTenToEighteen) {
  WalkQuiet quiet;
  struct Run {
    bool (CStoryFlow::*run)();
    std::vector<std::pair<int, int>> flags;
    std::vector<int> picks;
    std::vector<std::string> files;
    std::vector<std::string> offered;  // the selections' slots
  };
  const std::string other = ",,,,,,,,OTHER";
  const Run runs[] = {
      // The first morning branch with F[57] = 9 offers luvo_H04 in slot 1 and plays the evAA chain.
      {&CStoryFlow::ExecuteDay10Branch1, {{57, 9}}, {1},
       WalkFiles({"asa_bunki_10_01", "asab10_01_01_09", "luvo_evAA", "luvo_H03", "luvo_H04", "luvo_evAAa"}),
       {",scr\\luvo_H04.txt,,,,,,,OTHER"}},
      // Flag 62 alone: luvo_H05 and its choice; with F[223] = 9 the qov_ scene is offered too.
      {&CStoryFlow::ExecuteDay10Branch1, {{62, 8}, {223, 9}}, {1, 0},
       WalkFiles({"asa_bunki_10_01", "asab10_01_01_08", "luvo_ev10", "luvo_H05", "luvo_H05a"}),
       {",scr\\luvo_H05.txt,,,scr\\qov_H02.txt,,,,OTHER"}},
      // Neither: "NONE"; with F[156] and F[152] = 9 qwib_H04.
      {&CStoryFlow::ExecuteDay10Branch1, {{156, 9}, {152, 9}}, {3},
       WalkFiles({"asa_bunki_10_01", "asab10_01_02_11", "qwib_ev04", "qwib_H04"}), {",NONE,,scr\\qwib_H04.txt,,,,,OTHER"}},
      // "OTHER": the morning sub-branch, whose selection (nothing set: its fourth entry) is answered with tekz.
      {&CStoryFlow::ExecuteDay10Branch1, {}, {8, 5},
       WalkFiles({"asa_bunki_10_01", "asab10_01_et07", "asa_sub10", "asa_sub_sen10_vq11", "asa_sub_bun10_07_20", "tekz_H01b"}),
       {",NONE" + other.substr(1), ",,,,,scr\\tekz_H01b.txt,scr\\zomp_H01b.txt,scr\\gafx_H01a.txt,"}},
      {&CStoryFlow::ExecuteDay10Branch2, {{57, 3}}, {0},
       WalkFiles({"asa_bunki_10_02", "asab10_02_hk04", "drex_ev01", "drex_H07"}),
       {"scr\\drex_H07.txt,scr\\luvo_H03.txt,,,,,,,OTHER"}},
      // Special event 2 with nothing set goes to ex_ev05; its second answer with no gafx_ flag ends at once.
      {&CStoryFlow::ExecuteSpecialEventSp02, {}, {1}, WalkFiles({"ex_sp02", "ex_ev05", "b_ex_ev05_02_10"}), {}},
      {&CStoryFlow::ExecuteSpecialEventSp02, {{107, 9}, {57, 8}}, {2, 1},
       WalkFiles({"ex_sp02", "s_ex_sp02_03_xw06", "fenk_ev07", "fenk_H04", "fenk_H05"}),
       {",scr\\luvo_H02sp.txt,scr\\fenk_H04.txt,,,,,,OTHER"}},
      {&CStoryFlow::ExecuteSpecialEventSp03Step, {{105, 9}}, {2},
       WalkFiles({"ex_sp03", "ex_sp03_03_xw07", "fenk_H03", "ex_sp03_03_xw07a"}), {",,scr\\fenk_H03.txt,,,,,,OTHER"}},
      // The free-time selection offers each heroine's scene by her route check (fresh record: 579, 581, 582 = 1).
      {&CStoryFlow::ExecuteFreeTimeSelection, {}, {6},
       WalkFiles({"sen_zomp_01", "sen_zomp_02", "zomp_H01b", "sen_zomp_12"}),
       {",,,,,scr\\tekz_H01b.txt,scr\\zomp_H01b.txt,scr\\gafx_H01a.txt,"}},
      {&CStoryFlow::ExecuteFreeTimeSelection, {{62, 9}, {151, 9}, {405, 9}}, {1, 1},
       WalkFiles({"luvo_ev10", "luvo_H05", "luvo_H05b"}),
       {",scr\\luvo_H05.txt,,scr\\qwib_H04.txt,,scr\\tekz_H03.txt,scr\\zomp_H01b.txt,scr\\gafx_H01a.txt,"}},
  };
  for (const Run& r : runs) {
    auto host = AtSub(0, r.flags);
    host->data.m_IntA[IA_DAY] = 11;
    const std::string at = r.files.empty() ? "" : r.files[1 < r.files.size() ? 1 : 0];
    EXPECT_TRUE(Drive(*host, r.run, r.picks)) << at;
    EXPECT_EQ(Launches(host->events), r.files) << at;
    EXPECT_EQ(Selections(host->events), r.offered) << at;
    EXPECT_EQ(host->GetSub(), 0) << at;
    EXPECT_EQ(host->GetSub2(), 0) << at;
  }

  // The second morning branch keeps a counter in F[21]: 3 after drex_ev01, one lower after each other heroine's
  // first file and after the morning sub-branch; 0 stays 0.
  for (const auto& [pick, flags] : std::vector<std::pair<int, std::vector<std::pair<int, int>>>>{
           {0, {}}, {1, {{57, 9}}}, {1, {{62, 8}}}, {3, {{156, 9}}}, {3, {{156, 9}, {152, 9}}}, {4, {{223, 9}}}, {8, {}}}) {
    for (int start : {3, 0}) {
      std::vector<std::pair<int, int>> with = flags;
      with.push_back({21, start});
      auto host = AtSub(0, with);
      host->data.m_IntA[IA_DAY] = 10;
      // (After "OTHER" the morning sub-branch's selection is answered with its tekz candidate.)
      EXPECT_TRUE(Drive(*host, &CStoryFlow::ExecuteDay10Branch2, {pick, pick == 8 ? 5 : 0})) << pick;
      EXPECT_EQ(host->GetFlag(21), pick == 0 ? 3 : std::max(start - 1, 0)) << pick << " from " << start;
    }
  }

  // Special event 3 after ex_ev06_01_02, by the gafx_ flags: with 508 and 502 set and 504-506 clear,
  // ex_ev06_01_12 and the end.
  const std::pair<std::vector<std::pair<int, int>>, const char*> gafx[] = {
      {{{508, 9}, {502, 9}}, "ex_ev06_01_12"}, {{}, "ex_ev06_02_11"},
      {{{506, 9}}, "ex_ev06_02_09"},            {{{507, 9}, {504, 9}}, "ex_ev06_02_09"},
      {{{504, 9}}, "ex_ev06_02_10"},            {{{508, 9}}, "ex_ev06_02_08"},
      {{{508, 9}, {502, 9}, {505, 9}}, "ex_ev06_02_10"}, {{{508, 9}, {502, 9}, {505, 9}, {507, 9}}, "ex_ev06_01_12"},
      {{{508, 9}, {502, 9}, {506, 9}}, "ex_ev06_02_09"},
  };
  for (const auto& [flags, file] : gafx) {
    auto host = AtSub(100, flags);
    EXPECT_FALSE(host->ExecuteSpecialEventSp03Step());
    const bool ends = host->ExecuteSpecialEventSp03Step();
    EXPECT_EQ(Launches(host->events), WalkFiles({"ex_ev06_01_02", file})) << file;
    EXPECT_EQ(ends, std::string(file) == "ex_ev06_01_12") << file;
  }

  // With every route check 0 the free-time selection plays the day's follow-up scene without a selection.
  for (const auto& [day, file] : {std::pair{11, "scr\\SCENE11_02_01.txt"}, std::pair{15, "scr\\SCENE11_02_01.txt"},
                                  std::pair{18, "scr\\SCENE18_02_01.txt"}, std::pair{13, ""}}) {
    auto host = AtSub(0, {{403, 9}, {405, 9}, {406, 9}, {452, 9}, {454, 9}, {455, 9}, {504, 9}, {506, 9}});
    host->data.m_IntA[IA_DAY] = day;
    EXPECT_TRUE(host->ExecuteFreeTimeSelection()) << day;
    ASSERT_EQ(host->events.size(), 1u) << day;
    EXPECT_EQ(host->events[0].kind, WalkEvent::kPlaySub);
    EXPECT_EQ(host->events[0].text, file);
  }

  // Special event 3 behaves alike at every row that runs it, and the row's next STEP follows.
  std::vector<std::string> first;
  int rows = 0;
  for (std::size_t i = 0; i < Story().rowCount; ++i) {
    const StepTable::Row& row = Story().rows[i];
    if (row.kind != StepTable::RowKind::kMachine || row.machine != StepTable::Machine::kSpecialEventSp03Step) continue;
    ++rows;
    auto host = Call(row.step, {}, -1, row.day);
    for (int call = 0; call < 20 && host->GetStep() == row.step; ++call) {
      if (host->pendingInner != 0) host->data.m_IntB[IB_CHOICE] = 0;
      host->pendingInner = 0;
      host->ExecuteStep(Story());
    }
    EXPECT_EQ(Launches(host->events), WalkFiles({"ex_sp03", "ex_ev06", "ex_ev06_01_01", "kesj_ev01", "kesj_H04"})) << row.step;
    EXPECT_EQ(host->GetStep(), row.next) << row.step;
    EXPECT_EQ(host->GetSub(), 0) << row.step;
  }
  EXPECT_EQ(rows, 10);

  // A SUB naming no state, or a pick its state does not list: one error line for the position, nothing else.
  struct Lost {
    bool (CStoryFlow::*run)();
    int sub;
    int pick;
    const char* line;
  };
  const char* const noState = "状態がありません";
  const char* const noResult = "選択結果がありません";
  const Lost lost[] = {
      {&CStoryFlow::ExecuteDay10Branch1, 7, -1, noState},        {&CStoryFlow::ExecuteDay10Branch1, 6, 3, noResult},
      {&CStoryFlow::ExecuteDay10Branch2, 9, -1, noState},        {&CStoryFlow::ExecuteDay10Branch2, 31, 3, noResult},
      {&CStoryFlow::ExecuteSpecialEventSp02, 2, -1, noState},    {&CStoryFlow::ExecuteSpecialEventSp02, 21, 1, noResult},
      {&CStoryFlow::ExecuteSpecialEventSp03Step, 2, -1, noState}, {&CStoryFlow::ExecuteSpecialEventSp03Step, 41, 2, noResult},
      {&CStoryFlow::ExecuteFreeTimeSelection, 2, -1, noState},   {&CStoryFlow::ExecuteFreeTimeSelection, 1, 2, noResult},
  };
  for (const Lost& l : lost) {
    orvane_test::DebugCapture capture;
    auto host = AtSub(l.sub, {}, l.pick);
    CStoryFlow& flow = *host;
    EXPECT_FALSE((flow.*l.run)());
    EXPECT_FALSE((flow.*l.run)());
    int lines = 0;
    for (const std::string& line : capture.Lines()) lines += line.rfind("CGameMainScene ", 0) == 0;
    EXPECT_EQ(lines, 1) << l.sub;
    EXPECT_TRUE(capture.Contains(std::string("CGameMainScene ") + l.line + " step:1__sub:" + std::to_string(l.sub) + "__sub2:0")) << l.sub;
    EXPECT_TRUE(host->events.empty());
  }
  orvane_test::DebugCapture capture;
  auto morning = AtSub(61, {});
  morning->SetSub2(7);
  EXPECT_FALSE(morning->ExecuteDay10Branch1());
  EXPECT_TRUE(capture.Contains("CGameMainScene 状態がありません step:1__sub:61__sub2:7"));
  EXPECT_TRUE(morning->events.empty());
}

TEST(StoryChoices, ApplyChoiceResultByOptionIds) {
  struct Case {
    std::vector<int> ids;
    int day;
    int k;
    int routeTarget;
    int flag;         // the flag written (-1 none)
    int global;       // the global entry written (-1 none)
    int globalValue;  // with the route guide on the choice's heroine, 3 (the pictures are marked then too)
  };
  const Case cases[] = {
      {{0, 1, 2}, 3, 2, -1, 571, -1, 0}, {{0, 1, 2}, 4, 1, -1, 572, -1, 0},
      {{0, 1, 2}, 5, 1, -1, -1, -1, 0},  {{15, 16}, 9, 1, -1, 573, -1, 0},
      {{22, 23}, 9, 1, -1, 117, -1, 0},  {{29, 30}, 11, 0, -1, 164, -1, 0},
      {{43, 44}, 12, 0, -1, -1, 60, 1},  {{43, 44}, 12, 1, 0, -1, 60, 3},
      {{45, 46}, 12, 1, -1, -1, 61, 2},  {{45, 46}, 12, 0, 1, -1, 61, 3},
      {{47, 48}, 12, 0, 3, -1, 62, 3},    {{47, 48}, 12, 1, 0, -1, 62, 2},
  };
  // The flag write is a progress trace: on the captured debugger output only with debug output on.
  const bool wasEnabled = VaduZiriZOV4er::Base::Auxiliary::IsDebugPrintEnabled();
  VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(true);
  for (const Case& c : cases) {
    orvane_test::DebugCapture capture;
    CWalkHost host;
    for (int f : {571, 572, 573, 117, 164}) host.SetFlagValue(f, -1);
    host.data.m_IntA[IA_DAY] = c.day;
    for (std::size_t i = 0; i < 3; ++i) host.data.m_IntB[IB_CHOICE_OPTION1 + i] = i < c.ids.size() ? c.ids[i] : 0;
    host.data.m_IntB[IB_ROUTE_GUIDE_TARGET] = c.routeTarget;
    capture.Clear();
    ApplyChoiceResult(host, c.k, -1);
    const std::string at = "ids " + std::to_string(c.ids[0]) + " day " + std::to_string(c.day);
    for (int f : {571, 572, 573, 117, 164}) {
      EXPECT_EQ(host.GetFlag(f), f == c.flag ? c.k : -1) << at << " flag " << f;
      if (f == c.flag) {
        EXPECT_EQ(host.GetFlagOrder(f), 0) << at;
      }
    }
    EXPECT_EQ(capture.Lines().empty(), c.flag < 0) << at;
    for (int g : {60, 61, 62}) EXPECT_EQ(host.config.GetGlobal(g), g == c.global ? c.globalValue : 0) << at;
  }
  VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(wasEnabled);
  // A pick other than the one the route guide marks drops the target; the marked one and a mark of 4 keep it.
  for (const auto& [mark, k, kept] : {std::tuple{1, 0, false}, std::tuple{0, 0, true}, std::tuple{4, 1, true}, std::tuple{-1, 1, true}}) {
    CWalkHost host;
    host.data.m_IntB[IB_ROUTE_GUIDE_TARGET] = 2;
    ApplyChoiceResult(host, k, mark);
    EXPECT_EQ(host.data.m_IntB[IB_ROUTE_GUIDE_TARGET], kept ? 2 : -1) << mark;
  }
}

// ---- days 13 to 26, the routes, the ends and the catalogue ------------------------------------------------

// A host that notes the day at each step-level launch.
class DayHost : public CWalkHost {
 public:
  void PlayStepScript(const std::string& file) override {
    days.push_back(data.m_IntA[IA_DAY]);
    CWalkHost::PlayStepScript(file);
  }
  std::vector<int> days;
};

TEST(StoryTable, LateDaysWorkedRows) {
  WalkQuiet quiet;
  // 14000 plays its one file; 18000 plays before it sets the day, 15000 after.
  auto fourteen = Call(14000, {}, -1, 13);
  EXPECT_EQ(Launches(fourteen->events), WalkFiles({"SCENE14"}));
  EXPECT_EQ(fourteen->GetStep(), 15000);
  EXPECT_EQ(fourteen->data.m_IntA[IA_DAY], 14);
  for (const auto& [step, before] : {std::pair{18000, 17}, std::pair{15000, 15}}) {
    DayHost host;
    host.data.m_IntA[IA_DAY] = step / 1000 - 1;
    host.SetStep(step);
    host.ExecuteStep(Story());
    EXPECT_EQ(host.days, std::vector<int>{before}) << step;
    EXPECT_EQ(host.data.m_IntA[IA_DAY], step / 1000) << step;
  }

  struct Case {
    std::int32_t step;
    std::vector<std::pair<int, int>> flags;
    int pick;
    std::int32_t next;  // STEP after the call
    std::vector<std::string> files;
  };
  const Case cases[] = {
      // 15008 and 18008 go on without setting F[237]; with F[236] they leave for the qov_ route.
      {15008, {}, -1, 15040, WalkFiles({"SCENE15_03"})},
      {18008, {}, -1, 18040, WalkFiles({"SCENE18_03"})},
      {15008, {{236, 12}}, -1, 31000, WalkFiles({"qov_r01"})},
      // 18065 plays day 11's file, 15065 its own.
      {18065, {}, -1, 18066, WalkFiles({"SCENE11_03_14"})},
      {15065, {}, -1, 15066, WalkFiles({"SCENE15_03_14"})},
      // 15248 names drex_h09 with a small h, 18203 drex_H09.
      {15248, {}, -1, 15249, {"scr\\drex_h09.txt"}},
      {18203, {}, -1, 18204, WalkFiles({"drex_H09"})},
      // Day 23's machine plays its first file.
      {23001, {}, -1, 23001, WalkFiles({"SCENE23_01"})},
      {20001, {}, -1, 21001, WalkFiles({"SCENE21_01"})},
      // The final endings row after day 18.
      {18405, {{567, 18}}, -1, 32000, WalkFiles({"tres_route01"})},
      {15406, {}, -1, 16001, WalkFiles({"SCENE16_01"})},
  };
  for (const Case& c : cases) {
    auto host = Call(c.step, c.flags, c.pick, c.step / 1000);
    EXPECT_EQ(Launches(host->events), c.files) << c.step;
    EXPECT_EQ(host->GetStep(), c.next) << c.step;
    EXPECT_EQ(host->GetFlag(237), 0) << c.step;
    for (const WalkEvent& e : host->events) EXPECT_NE(e.kind, WalkEvent::kEnd) << c.step;
  }

  // The heroine routes mark the progress stage and play their first file; the final endings' machine marks
  // it only when the ending is fixed.
  const std::tuple<std::int32_t, const char*, int> routes[] = {{27000, "drex_r01", 2}, {28000, "luvo_r01", 3},
                                                               {29000, "fenk_r01", 4}, {30000, "vyx_r01", 5},
                                                               {31000, "qov_r01", 6},  {32000, "tres_route01", 0}};
  for (const auto& [step, file, marker] : routes) {
    auto host = Call(step, {{567, 1}});
    EXPECT_EQ(Launches(host->events), WalkFiles({file})) << step;
    EXPECT_EQ(host->data.m_IntA[IA_DAY2_PASSED], marker) << step;
    EXPECT_EQ(host->GetStep(), step) << step;
  }

  // The game end: a play-view run is called back without the cleared mark; otherwise the mark and the title.
  // The add-on end never sets the mark.
  for (const std::int32_t step : {33000, 44444}) {
    for (const int skip : {1, 0}) {
      CWalkHost host;
      host.SetStep(step);
      host.data.m_IntB[IB_SKIP_AHEAD] = skip;
      host.ExecuteStep(Story());
      ASSERT_EQ(host.events.size(), 1u);
      EXPECT_EQ(host.events[0].text, skip == 1 ? "cancel" : "title") << step;
      EXPECT_EQ(host.config.GetGlobal(GI_CLEARED), step == 33000 && skip == 0 ? 1 : 0) << step;
      EXPECT_EQ(host.GetStep(), skip == 1 ? step : step + 1);
    }
  }

  // Each catalogue row plays one scene and moves to 60000, which ends the replay at the next call; 51090, 52060
  // and 54080 start their replay twin (its first scene), which holds the row until it has finished.
  std::vector<std::int32_t> catalogue;
  for (std::size_t i = 0; i < Story().rowCount; ++i) {
    const StepTable::Row& row = Story().rows[i];
    if (row.step < 51000 || row.step > 57999) continue;
    catalogue.push_back(row.step);
    auto host = Call(row.step, {});
    ASSERT_EQ(Launches(host->events).size(), 1u) << row.step;
    EXPECT_EQ(host->events[0].kind, row.kind == StepTable::RowKind::kMachine ? WalkEvent::kPlaySub2 : WalkEvent::kPlayStep);
    if (row.kind == StepTable::RowKind::kMachine) {
      EXPECT_EQ(host->GetStep(), row.step);
      EXPECT_EQ(host->GetSub2(), 1) << row.step;
      continue;
    }
    EXPECT_EQ(host->GetStep(), 60000) << row.step;
    host->ExecuteStep(Story());
    EXPECT_EQ(host->events.back().text, "replay") << row.step;
  }
  ASSERT_EQ(catalogue.size(), 114u);
  EXPECT_EQ(*(std::find(catalogue.begin(), catalogue.end(), 57170) + 1), 57190);
  EXPECT_EQ(Launches(Call(51090, {})->events), WalkFiles({"drex_H11"}));
}

TEST(StoryTable, WalksFromDayThirteenReachTheGameEnd) {
  WalkQuiet quiet;
  // Seeded walks from day 13 through the whole-day machines of days 16 to 26 reach 33000, with the same
  // files from run to run; every policy from the new game reaches an end of the story.
  std::set<std::int32_t> days;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const WalkResult walk = SeededWalk(13000, 33000, seed);
    EXPECT_TRUE(walk.reachedUntil) << seed << " stopped at " << walk.endStep;
    for (const WalkEvent& e : walk.events) days.insert(e.step / 1000);
  }
  for (std::int32_t day : {16, 17, 19, 22, 26}) EXPECT_TRUE(days.count(day)) << day;
  for (const char* text : {"first", "last", "random:2"}) {
    AnswerPolicy policy;
    ASSERT_TRUE(AnswerPolicy::Parse(text, &policy));
    const WalkResult walk = Walk(Story(), 0, -1, policy);
    EXPECT_FALSE(walk.stalled) << text << " stopped at " << walk.endStep;
    ASSERT_FALSE(walk.events.empty());
    EXPECT_EQ(walk.events.back().text, "title") << text;
  }
}

// A host in a whole-day machine: STEP, the day, SUB, flags and the last pick.
std::unique_ptr<CWalkHost> InDay(int day, int sub, std::vector<std::pair<int, int>> flags, int pick = -1) {
  auto host = std::make_unique<CWalkHost>();
  host->data.m_IntA[IA_DAY] = day;
  host->SetStep(day * 1000 + 1);
  for (const auto& [flag, value] : flags) host->SetFlagValue(flag, value);
  host->SetSub(sub);
  host->data.m_IntB[IB_CHOICE] = pick;
  return host;
}

// The machine of the host's day.
int RunDay(CWalkHost& host) {
  switch (host.data.m_IntA[IA_DAY]) {
    case 17: return host.ExecuteDay17();
    case 19: return host.ExecuteDay19();
    case 22: return host.ExecuteDay22();
    default: return host.ExecuteDay16();
  }
}

// The route checks all 0: each heroine's latest scene seen.
const std::vector<std::pair<int, int>> kNoRouteChecks = {{403, 9}, {405, 9}, {406, 9}, {452, 9},
                                                         {454, 9}, {455, 9}, {504, 9}, {506, 9}};

TEST(WholeDayMachines, DaySixteen) {
  WalkQuiet quiet;
  // From the day start with every route check 0: the free time plays day 11's file and no selection.
  const WalkResult plain = Walk(Story(), 16000, 17000, AnswerPolicy{}, [](CWalkHost& h) {
    for (const auto& [f, v] : kNoRouteChecks) h.SetFlagValue(f, v);
  });
  const std::vector<std::string> files = Launches(plain.events);
  ASSERT_GE(files.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(files.begin(), files.begin() + 5),
            WalkFiles({"SCENE16_01", "SCENE16_01_01", "SCENE16_02", "SCENE11_02_01", "SCENE16_03"}));
  EXPECT_TRUE(Selections(plain.events).empty());
  EXPECT_TRUE(plain.reachedUntil);

  // The morning: F[221] = prev beats F[6] = prev beats F[4] = prev; a flag of today counts for none.
  const std::pair<std::vector<std::pair<int, int>>, const char*> mornings[] = {
      {{{221, 15}, {6, 15}, {4, 15}}, "qov_ev17"}, {{{6, 15}, {4, 15}}, "drex_ev08"},
      {{{4, 15}}, "drex_ev06"}, {{{221, 16}, {6, 14}}, "SCENE16_01_01"}};
  for (const auto& [flags, file] : mornings) {
    auto host = InDay(16, 1, flags);
    EXPECT_EQ(host->ExecuteDay16(), CStoryFlow::WHOLE_DAY_WAIT);
    EXPECT_EQ(Launches(host->events), WalkFiles({file})) << file;
  }

  // Position 13: with F[236] the day is left for the qov_ route; without, F[237] and the afternoon at once.
  auto leave = InDay(16, 13, {{236, 9}});
  EXPECT_EQ(leave->ExecuteDay16(), CStoryFlow::WHOLE_DAY_STEP_SET);
  EXPECT_EQ(leave->GetStep(), 31000);
  EXPECT_EQ(leave->GetSub(), 0);
  EXPECT_TRUE(leave->events.empty());
  auto stay = InDay(16, 13, {});
  EXPECT_EQ(stay->ExecuteDay16(), CStoryFlow::WHOLE_DAY_WAIT);
  EXPECT_EQ(stay->GetFlag(237), 16);
  EXPECT_EQ(Launches(stay->events), WalkFiles({"SCENE16_03"}));
  // Through the table: the three qov_ files, then the route in the same call as the last position.
  const WalkResult qov = Walk(Story(), 16000, 33000, AnswerPolicy{}, [](CWalkHost& h) {
    h.data.m_IntA[IA_DAY] = 15;
    h.SetFlagValue(221, 15);
    h.SetFlagValue(236, 9);
  });
  EXPECT_EQ(Launches(qov.events), WalkFiles({"SCENE16_01", "qov_ev17", "qov_H07", "qov_H08", "qov_r01", "qov_H09", "qov_r02",
                                         "qov_H10", "qov_r03", "qov_H11", "staff", "qov_end", "qov_H12"}));
  EXPECT_TRUE(qov.reachedUntil);

  // Position 441, first answer: F[234] one lower; with F[3] = 0 the drex_ev04 pair, and drex_ev05 the same night.
  auto drex = InDay(16, 441, {{234, 2}}, 0);
  for (int call = 0; call < 4; ++call) drex->ExecuteDay16();
  EXPECT_EQ(drex->GetFlag(234), 1);
  EXPECT_EQ(Launches(drex->events), WalkFiles({"SCENE16_04_25", "drex_ev04", "SCENE16_05", "drex_ev05"}));
  EXPECT_EQ(drex->GetFlag(4), 16);

  // Position 521 passes only with F[63] of an earlier day, F[573] = 1 and F[78] = 0.
  const std::pair<std::vector<std::pair<int, int>>, bool> luvo[] = {
      {{{63, 15}, {573, 1}}, true},  {{{63, 16}, {573, 1}}, false}, {{{573, 1}}, false},
      {{{63, 15}, {573, 0}}, false}, {{{63, 3}, {573, 1}, {78, 9}}, false}};
  for (const auto& [flags, passes] : luvo) {
    auto host = InDay(16, 521, flags);
    host->ExecuteDay16();
    EXPECT_EQ(Launches(host->events), WalkFiles({passes ? "SCENE16_04_09" : "SCENE16_04_21"})) << flags[0].second;
  }

  // Position 502 lowers F[234] only with F[233] set, and starts no scene of its own.
  for (const int f233 : {0, 9}) {
    auto host = InDay(16, 502, {{233, f233}, {234, 3}});
    host->ExecuteDay16();
    EXPECT_EQ(host->GetFlag(234), f233 != 0 ? 2 : 3);
    EXPECT_EQ(Launches(host->events), WalkFiles({"qwib_H05"}));
  }

  // The sub-machine positions hold SUB until their machine has finished, then move on with SUB2 = 0.
  for (const auto& [sub, next] : {std::pair{341, 342}, std::pair{423, 424}, std::pair{543, 590}, std::pair{582, 590}}) {
    auto host = InDay(16, sub, {}, 0);
    int calls = 0;
    while (host->GetSub() == sub && calls < 8) {
      host->pendingInner = 0;
      EXPECT_EQ(host->ExecuteDay16(), CStoryFlow::WHOLE_DAY_WAIT);
      if (host->pendingInner != 0) host->data.m_IntB[IB_CHOICE] = 0;
      ++calls;
    }
    EXPECT_EQ(host->GetSub(), next) << sub;
    EXPECT_EQ(host->GetSub2(), 0) << sub;
    EXPECT_GE(calls, 2) << sub;
  }

  // The ending check: F[566] only with F[567] written by it; the day then leaves for 32000.
  auto end = InDay(16, 631, {{117, 3}, {164, 4}, {237, 5}, {78, 6}, {13, 7}});
  EXPECT_EQ(end->ExecuteDay16(), CStoryFlow::WHOLE_DAY_STEP_SET);
  EXPECT_EQ(end->GetStep(), 32000);
  EXPECT_EQ(end->GetFlag(566), 16);
  EXPECT_EQ(end->GetFlag(565), 0);
  auto half = InDay(16, 631, {{78, 6}, {13, 7}});
  EXPECT_EQ(half->ExecuteDay16(), CStoryFlow::WHOLE_DAY_DONE);
  EXPECT_EQ(half->GetFlag(566), 0);
  EXPECT_EQ(half->GetStep(), 17000);

  // A SUB naming no position, outside the range, or a pick no arm names: result 0, nothing started, one line.
  const char* const noPosition = "状態がありません";
  const char* const noArm = "条件に合う分岐がありません";
  for (const auto& [sub, pick, what] : {std::tuple{5, -1, noPosition}, std::tuple{651, -1, noPosition}, std::tuple{-1, -1, noPosition},
                                        std::tuple{123, 7, noArm}, std::tuple{43, 2, noArm}}) {
    orvane_test::DebugCapture capture;
    auto host = InDay(16, sub, {}, pick);
    EXPECT_EQ(host->ExecuteDay16(), CStoryFlow::WHOLE_DAY_WAIT);
    EXPECT_EQ(host->ExecuteDay16(), CStoryFlow::WHOLE_DAY_WAIT);
    int lines = 0;
    for (const std::string& line : capture.Lines()) lines += line.rfind("CGameMainScene ", 0) == 0;
    EXPECT_EQ(lines, 1) << sub;
    EXPECT_TRUE(capture.Contains(std::string("CGameMainScene ") + what + " step:16001__sub:" + std::to_string(sub) + "__sub2:0")) << sub;
    EXPECT_TRUE(host->events.empty());
    EXPECT_EQ(host->GetSub(), sub);
  }
}

TEST(WholeDayMachines, DaysSeventeenNineteenTwentyTwo) {
  WalkQuiet quiet;
  // Day 17: the afternoon's second answer plays its file at 261 and goes on at 262.
  auto afternoon = InDay(17, 242, {}, 1);
  afternoon->ExecuteDay17();
  EXPECT_EQ(Launches(afternoon->events), WalkFiles({"SCENE17_03_03"}));
  EXPECT_EQ(afternoon->GetSub(), 262);
  // Days 17 and 19: the drex_ choice's first answer always takes the drex_ sequence.
  for (const int day : {17, 19}) {
    auto host = InDay(day, 441, {}, 0);
    RunDay(*host);
    EXPECT_EQ(Launches(host->events), WalkFiles({day == 17 ? "SCENE17_04_15" : "SCENE19_04_15"}));
  }
  // Day 19: 430 goes to 461 with F[6] set (on to 500), else to the choice at 440; the night file at 570 to 571.
  auto set = InDay(19, 430, {{6, 3}});
  set->ExecuteDay19();
  EXPECT_EQ(Launches(set->events), WalkFiles({"SCENE19_04_08"}));
  EXPECT_EQ(set->GetSub(), 501);
  auto clear = InDay(19, 430, {});
  clear->ExecuteDay19();
  EXPECT_EQ(clear->data.m_IntB[IB_CHOICE_OPTION1], 25);
  EXPECT_EQ(clear->GetSub(), 441);
  auto night = InDay(19, 570, {});
  night->ExecuteDay19();
  EXPECT_EQ(Launches(night->events), WalkFiles({"SCENE19_05"}));
  EXPECT_EQ(night->GetSub(), 571);

  // Day 22: a flag of day 21 is no previous day's; one of day 19 is.
  for (const auto& [value, file] : {std::pair{21, "SCENE22_01_01"}, std::pair{19, "qov_ev17"}}) {
    auto host = InDay(22, 1, {{221, value}});
    host->ExecuteDay22();
    EXPECT_EQ(Launches(host->events), WalkFiles({file})) << value;
  }
  // Day 22 has no drex_ choice: after the step-level file of 410 the evening goes on with the qwib_ test.
  auto evening = InDay(22, 410, {});
  evening->ExecuteDay22();
  ASSERT_EQ(evening->events.size(), 1u);
  EXPECT_EQ(evening->events[0].kind, WalkEvent::kPlayStep);
  EXPECT_EQ(evening->events[0].text, "scr\\SCENE22_04_24.txt");
  evening->ExecuteDay22();
  EXPECT_EQ(Launches(evening->events).back(), "scr\\SCENE22_04_08.txt");

  // The day ends: 20000 and 23000, and the step table goes on at once with the next day.
  for (const auto& [day, last, next, file] : {std::tuple{19, 620, 20000, "SCENE20_01"}, std::tuple{17, 650, 18000, "SCENE18_01"}}) {
    auto host = InDay(day, last, {});
    host->ExecuteStep(Story());
    EXPECT_EQ(Launches(host->events), WalkFiles({file})) << day;
    EXPECT_EQ(host->GetStep(), next + 1) << day;
  }
  auto last = InDay(22, 580, {});
  EXPECT_EQ(last->ExecuteDay22(), CStoryFlow::WHOLE_DAY_DONE);
  EXPECT_EQ(last->GetStep(), 23000);
}

}  // namespace
