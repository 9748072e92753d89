// The story's step table (days 1 to 12) walked by the real story flow over the recording host: the table's
// checks and counts, whole walks by answer policy, rows worked one call at a time from prepared flags, the
// day sub-machines, and the side effects of a choice's pick.
#include "support/debug_capture.h"
#include "tools/storywalk/story_walk.h"

#include "game/story/choice_result.h"
#include "game/story/story_slots.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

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
struct Quiet {
  Quiet() { platform::testing::SetDebugOutputCapture([](const std::string&) {}); }
  ~Quiet() { platform::testing::SetDebugOutputCapture(nullptr); }
};

std::vector<std::string> Launches(const std::vector<WalkEvent>& events) {
  std::vector<std::string> files;
  for (const WalkEvent& e : events) {
    if (e.kind == WalkEvent::kPlayStep || e.kind == WalkEvent::kPlaySub || e.kind == WalkEvent::kPlaySub2) files.push_back(e.text);
  }
  return files;
}

std::vector<std::string> Files(std::initializer_list<const char*> stems) {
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

TEST(StoryTable, DaysOneToTwelveHoldTheirRowsAndOnlyTheKnownFindings) {
  const TableReport report = CheckTable(Story());
  const std::map<int, int> perDay = {{1, 11}, {2, 17},  {3, 41},  {4, 49},   {5, 49},   {6, 56},
                                     {7, 7},  {8, 71},  {9, 108}, {10, 130}, {11, 151}, {12, 142}};
  EXPECT_EQ(report.rowsPerDay, perDay);
  EXPECT_EQ(Story().rowCount, 832u);
  EXPECT_EQ(report.choices, 33);
  EXPECT_EQ(report.selections, 10);
  EXPECT_TRUE(report.files.count("scr\\SCENE01_00.txt"));
  EXPECT_TRUE(report.files.count("scr\\luvo_AAa.txt"));  // as the table names it, beside luvo_evAA
  // The known findings of the data as it stands, and no other (every next step is a key, day 13's first step or
  // a route's, and no rows loop without a scene): row 8040 is left out by the branch of 8024 (its else arm goes
  // to 8041); no row leads to 10141, 11130 or 12075.
  const std::vector<std::string> known = {"row 8040: unreachable from the entry steps",
                                          "row 10141: unreachable from the entry steps",
                                          "row 11130: unreachable from the entry steps",
                                          "row 12075: unreachable from the entry steps"};
  EXPECT_EQ(report.findings, known);
  Quiet quiet;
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
  EXPECT_EQ(coverage.unreached, unreached);
  EXPECT_TRUE(coverage.files.count("scr\\ex_sp01_02_01.txt"));
  EXPECT_TRUE(coverage.files.count("scr\\asa_sub10.txt"));
}

TEST(StoryTable, WalksByPolicy) {
  Quiet quiet;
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
  const std::vector<std::string> day3 = Files(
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
    ASSERT_EQ(Launches(host->events), Files({c.file})) << c.file;
    EXPECT_EQ(host->GetStep(), c.next);
    EXPECT_EQ(capture.Contains("CGameMainScene::ExecuteStep() 条件に合う分岐がありません step:4057__sub:0__sub2:0"),
              c.next == 5001);
  }
  // Row 5070 with no arm holding goes on at 5080.
  {
    orvane_test::DebugCapture capture;
    auto host = Call(5070, {{206, 4}, {202, 4}});
    EXPECT_EQ(Launches(host->events), Files({"SCENE05_10"}));
    EXPECT_EQ(host->GetStep(), 5081);
    EXPECT_TRUE(capture.Contains("CGameMainScene::ExecuteStep() 条件に合う分岐がありません step:5070__sub:0__sub2:0"));
  }

  // 4100-4130 each play luvo_H01 with F[81] and F[72]; only the file after differs.
  const char* after[] = {"SCENE04_08_15", "SCENE04_08_16", "SCENE04_08_17", "SCENE04_08_18"};
  for (int i = 0; i < 4; ++i) {
    auto host = Call(4100 + 10 * i, {}, -1, 4);
    EXPECT_EQ(Launches(host->events), Files({"luvo_H01"}));
    EXPECT_EQ(host->GetFlag(81), 4);
    EXPECT_EQ(host->GetFlag(72), 4);
    host->ExecuteStep(Story());
    EXPECT_EQ(Launches(host->events).back(), Files({after[i]}).front());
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
    EXPECT_EQ(Launches(host->events), Files({c.file})) << c.file;
    EXPECT_EQ(host->GetStep(), c.next);
  }

  // 8059 lowers F[234] only with F[233] set, after its file and its move; 8085 always, also below 0.
  EXPECT_EQ(Call(8059, {{234, 3}})->GetFlag(234), 3);
  auto lowered = Call(8059, {{234, 3}, {233, 8}});
  EXPECT_EQ(lowered->GetFlag(234), 2);
  EXPECT_EQ(lowered->GetStep(), 8060);
  auto below = Call(8085, {{234, 0}});
  EXPECT_EQ(below->GetFlag(234), -1);
  EXPECT_EQ(Launches(below->events), Files({"SCENE08_15_07"}));

  // The answers of 9114.
  auto first = Call(9114, {{82, 9}, {83, 3}}, 0);
  EXPECT_EQ(first->GetFlag(82), 0);
  EXPECT_EQ(first->GetFlag(83), 0);
  EXPECT_EQ(Launches(first->events), Files({"luvo_H05a"}));
  auto second = Call(9114, {{82, 9}, {83, 3}}, 1);
  EXPECT_EQ(second->GetFlag(82), 9);
  EXPECT_EQ(second->GetFlag(83), 2);
  EXPECT_EQ(Launches(second->events), Files({"luvo_H05b"}));

  // 9385 sets F[236] on its way to 9386 when F[211] = 9.
  auto qov = Call(9385, {{211, 9}}, -1, 9);
  EXPECT_EQ(qov->GetFlag(236), 9);
  EXPECT_EQ(Launches(qov->events), Files({"qov_ev07"}));
  // Otherwise the call goes on at once with the start of day 10.
  auto day10 = Call(9385, {{211, 8}});
  EXPECT_EQ(Launches(day10->events), Files({"SCENE10_01"}));
  EXPECT_EQ(day10->GetStep(), 10001);

  // 9010-9050: slot 0 in all five, slot 8 ("OTHER") only in 9030 and 9050.
  for (int step = 9010; step <= 9050; step += 10) {
    auto host = Call(step, {});
    EXPECT_EQ(host->data.m_String[101], "scr\\drex_H07.txt") << step;
    EXPECT_EQ(host->data.m_String[109], step == 9030 || step == 9050 ? "OTHER" : "") << step;
    EXPECT_EQ(host->pendingInner, GAME_MAIN_SELECTION_ACTION);
  }
  // 3172 is keyed by the slots 5 and 6; an index the selection did not offer stalls with one line.
  EXPECT_EQ(Launches(Call(3172, {}, 5)->events), Files({"exs01_02_01"}));
  EXPECT_EQ(Launches(Call(3172, {}, 6)->events), Files({"exs01_02_02"}));
  orvane_test::DebugCapture capture;
  auto stray = Call(3172, {}, 0);
  EXPECT_TRUE(stray->events.empty());
  EXPECT_EQ(stray->GetStep(), 3172);
  EXPECT_TRUE(capture.Contains("CGameMainScene 条件に合う分岐がありません step:3172__sub:0__sub2:0"));
}

TEST(StoryTable, DaysTenToTwelveWorkedRows) {
  // 10303 and 10304 move STEP on first and play only when their test holds; else the call goes on.
  auto late = Call(10303, {{61, 10}}, -1, 10);
  ASSERT_EQ(Launches(late->events), Files({"luvo_ev09"}));
  EXPECT_EQ(late->events[0].step, 10304);
  EXPECT_EQ(late->GetFlag(62), 10);
  auto qov = Call(10304, {{217, 10}}, -1, 10);
  ASSERT_EQ(Launches(qov->events), Files({"qov_ev13"}));
  EXPECT_EQ(qov->events[0].step, 10305);
  EXPECT_EQ(qov->GetStep(), 10305);
  auto on = Call(10303, {{61, 9}, {217, 9}});
  EXPECT_EQ(Launches(on->events), Files({"SCENE11_01"}));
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
      {10061, {{115, 9}, {78, 9}}, 10120, Files({"fenk_ev08"})},
      {10061, {{104, 10}, {112, 9}}, 10091, Files({"SCENE10_03_01"})},
      {10061, {{114, 10}}, 10120, Files({"SCENE10_03_02"})},
      {11300, {{63, 0}, {573, 1}, {78, 0}}, 11341, Files({"SCENE11_04_03"})},
      {11300, {{63, 10}, {573, 1}, {78, 0}}, 11311, Files({"SCENE11_04_01"})},
      {12180, {{63, 0}, {573, 1}, {78, 0}}, 12196, Files({"SCENE12_04_01"})},
      {12291, {{63, 0}, {573, 1}, {78, 0}}, 12296, Files({"SCENE12_04_09"})},
      {12291, {{63, 0}, {573, 1}, {78, 11}}, 12315, Files({"SCENE12_04_21"})},
      {11410, {{0, 9}}, 11412, {}},
      {11410, {{0, 10}}, 11412, {}},
      {11410, {{0, 10}, {6, 11}}, 11451, Files({"SCENE11_04_08"})},
      {11410, {{0, 11}}, 11451, Files({"SCENE11_04_08"})},
      {11124, {}, 28000, Files({"luvo_ev15a"})},
      {11140, {{114, 10}, {115, 10}}, 29000, {}},
      {11270, {{160, 10}, {161, 10}}, 30000, {}},
      {12069, {}, 28000, Files({"luvo_ev15a"})},
      {12080, {{114, 11}}, 29000, {}},
      {12155, {}, 27000, Files({"drex_H12"})},
      {12165, {{160, 11}}, 30000, {}},
      {12005, {{236, 9}}, 31000, {}},
  };
  for (const Case& c : cases) {
    auto host = Call(c.step, c.flags, -1, 12);
    EXPECT_EQ(host->GetStep(), c.next) << c.step;
    EXPECT_EQ(Launches(host->events), c.files) << c.step;
    if (c.next == 11412) {
      EXPECT_EQ(host->pendingInner, GAME_MAIN_SELECTION);
      EXPECT_EQ(host->data.m_IntB[IB_CHOICE_OPTION1], 25);
    }
  }

  // 12005 sets F[237] on its way to 12035 when F[236] = 0 (and not when it leaves for 31000).
  auto stay = Call(12005, {}, -1, 12);
  EXPECT_EQ(stay->GetFlag(237), 12);
  EXPECT_EQ(Launches(stay->events), Files({"SCENE12_03"}));
  EXPECT_EQ(Call(12005, {{236, 9}}, -1, 12)->GetFlag(237), 0);

  // The answers 10228 and 12274 set F[164] with index 1 only.
  for (std::int32_t step : {10228, 12274}) {
    auto second = Call(step, {}, 1, 11);
    EXPECT_EQ(second->GetFlag(164), 11) << step;
    EXPECT_EQ(Launches(second->events), Files({"qwib_H07"})) << step;
    auto first = Call(step, {}, 0, 11);
    EXPECT_EQ(first->GetFlag(164), 0) << step;
    EXPECT_EQ(Launches(first->events), Files({"qwib_H06"})) << step;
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
  EXPECT_EQ(ending->GetStep(), 32000);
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
    EXPECT_EQ(host->GetStep(), first ? 13000 : 32000) << lacking;
  }

  // The day-10 morning sub-branch row plays its file on SUB2 and goes on at 10050 (the call ends).
  auto morning = Call(10041, {}, -1, 10);
  ASSERT_EQ(morning->events.size(), 1u);
  EXPECT_EQ(morning->events[0].kind, WalkEvent::kPlaySub2);
  EXPECT_EQ(morning->events[0].text, "scr\\asa_sub10.txt");
  EXPECT_EQ(morning->GetStep(), 10050);
}

TEST(StoryTable, WalksReachDayThirteenOrARoute) {
  Quiet quiet;
  // Every policy from the new game, and seeded random walks from day 10: day 13 or a route's first step, and
  // the same files from run to run.
  auto ends = [](const WalkResult& w) {
    return (w.reachedUntil && w.endStep == 13000) || (w.reachedLater && w.endStep >= 27000 && w.endStep <= 32000);
  };
  for (const char* text : {"first", "last", "random:3"}) {
    AnswerPolicy policy;
    ASSERT_TRUE(AnswerPolicy::Parse(text, &policy));
    const WalkResult walk = Walk(Story(), 0, 13000, policy);
    EXPECT_TRUE(ends(walk)) << text << " stopped at " << walk.endStep;
  }
  std::set<std::int32_t> routes;
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    AnswerPolicy policy;
    policy.kind = AnswerPolicy::kRandom;
    policy.seed = seed;
    const WalkResult walk = Walk(Story(), 10000, 13000, policy);
    EXPECT_TRUE(ends(walk)) << seed << " stopped at " << walk.endStep;
    EXPECT_EQ(Launches(Walk(Story(), 10000, 13000, policy).events), Launches(walk.events)) << seed;
    // From the new game some of the ways lead into the routes.
    const WalkResult whole = Walk(Story(), 0, 13000, policy);
    EXPECT_TRUE(ends(whole)) << seed << " stopped at " << whole.endStep;
    if (whole.reachedLater) routes.insert(whole.endStep);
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
  EXPECT_EQ(Launches(ex02->events), Files({"ex_ev02", "ex_ev02_01_01"}));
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
  EXPECT_EQ(Launches(ex03->events), Files({"ex_ev03_01"}));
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
      {{{57, 8}}, 1, Files({"SCENE08_15_08", "ex_luvo01", "ex_luvo01_01", "luvo_H02sp", "SCENE08_15_18"}), 77},
      {{{52, 4}}, 1, Files({"SCENE08_15_08", "ex_luvo01", "ex_luvo01_02", "luvo_H02", "SCENE08_15_28"}), 73},
      {{{106, 6}}, 2, Files({"SCENE08_15_09", "ex_fenk01", "ex_fenk01_01", "fenk_H03", "SCENE08_15_19"}), 112},
      {{{102, 5}}, 2, Files({"SCENE08_15_09", "ex_fenk01", "ex_fenk01_02", "fenk_H02", "SCENE08_15_29"}), 111},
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
  EXPECT_EQ(Launches(ex04->events), Files({"ex_ev04_02_08", "zomp_H02"}));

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
    EXPECT_EQ(sp01->events[0].text, Files({g.file}).front());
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

  // The three-part sequences on SUB2: the scene (its flag), the choice, the picked scene, the closing scene.
  struct Sequence {
    bool (CStoryFlow::*run)();
    const char* stem;
    int flag;
    int firstId;
  };
  for (const Sequence& q : {Sequence{&CStoryFlow::ExecuteLuvoH06Sequence, "luvo_H06", 78, 45},
                            Sequence{&CStoryFlow::ExecuteDrexH11Sequence, "drex_H11", 14, 43}}) {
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
    EXPECT_EQ(Launches(host->events), Files({stem.c_str(), (stem + "b").c_str(), (stem + "c").c_str()}));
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
  Quiet quiet;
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
       Files({"asa_bunki_10_01", "asab10_01_01_09", "luvo_evAA", "luvo_H03", "luvo_H04", "luvo_evAAa"}),
       {",scr\\luvo_H04.txt,,,,,,,OTHER"}},
      // Flag 62 alone: luvo_H05 and its choice; with F[223] = 9 the qov_ scene is offered too.
      {&CStoryFlow::ExecuteDay10Branch1, {{62, 8}, {223, 9}}, {1, 0},
       Files({"asa_bunki_10_01", "asab10_01_01_08", "luvo_ev10", "luvo_H05", "luvo_H05a"}),
       {",scr\\luvo_H05.txt,,,scr\\qov_H02.txt,,,,OTHER"}},
      // Neither: "NONE"; with F[156] and F[152] = 9 qwib_H04.
      {&CStoryFlow::ExecuteDay10Branch1, {{156, 9}, {152, 9}}, {3},
       Files({"asa_bunki_10_01", "asab10_01_02_11", "qwib_ev04", "qwib_H04"}), {",NONE,,scr\\qwib_H04.txt,,,,,OTHER"}},
      {&CStoryFlow::ExecuteDay10Branch1, {}, {8}, Files({"asa_bunki_10_01", "asab10_01_et07", "asa_sub10"}), {",NONE" + other.substr(1)}},
      {&CStoryFlow::ExecuteDay10Branch2, {{57, 3}}, {0},
       Files({"asa_bunki_10_02", "asab10_02_hk04", "drex_ev01", "drex_H07"}),
       {"scr\\drex_H07.txt,scr\\luvo_H03.txt,,,,,,,OTHER"}},
      // Special event 2 with nothing set goes to ex_ev05; its second answer with no gafx_ flag ends at once.
      {&CStoryFlow::ExecuteSpecialEventSp02, {}, {1}, Files({"ex_sp02", "ex_ev05", "b_ex_ev05_02_10"}), {}},
      {&CStoryFlow::ExecuteSpecialEventSp02, {{107, 9}, {57, 8}}, {2, 1},
       Files({"ex_sp02", "s_ex_sp02_03_xw06", "fenk_ev07", "fenk_H04", "fenk_H05"}),
       {",scr\\luvo_H02sp.txt,scr\\fenk_H04.txt,,,,,,OTHER"}},
      {&CStoryFlow::ExecuteSpecialEventSp03Step, {{105, 9}}, {2},
       Files({"ex_sp03", "ex_sp03_03_xw07", "fenk_H03", "ex_sp03_03_xw07a"}), {",,scr\\fenk_H03.txt,,,,,,OTHER"}},
      // The free-time selection offers each heroine's scene by her route check (fresh record: 579, 581, 582 = 1).
      {&CStoryFlow::ExecuteFreeTimeSelection, {}, {6},
       Files({"sen_zomp_01", "sen_zomp_02", "zomp_H01b", "sen_zomp_12"}),
       {",,,,,scr\\tekz_H01b.txt,scr\\zomp_H01b.txt,scr\\gafx_H01a.txt,"}},
      {&CStoryFlow::ExecuteFreeTimeSelection, {{62, 9}, {151, 9}, {405, 9}}, {1, 1},
       Files({"luvo_ev10", "luvo_H05", "luvo_H05b"}),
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
      EXPECT_TRUE(Drive(*host, &CStoryFlow::ExecuteDay10Branch2, {pick, 0})) << pick;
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
    EXPECT_EQ(Launches(host->events), Files({"ex_ev06_01_02", file})) << file;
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
    EXPECT_EQ(Launches(host->events), Files({"ex_sp03", "ex_ev06", "ex_ev06_01_01", "kesj_ev01", "kesj_H04"})) << row.step;
    EXPECT_EQ(host->GetStep(), row.next) << row.step;
    EXPECT_EQ(host->GetSub(), 0) << row.step;
  }
  EXPECT_EQ(rows, 6);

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
  morning->SetSub2(1);
  EXPECT_FALSE(morning->ExecuteDay10Branch1());
  EXPECT_TRUE(capture.Contains("CGameMainScene 状態がありません step:1__sub:61__sub2:1"));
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
  // A pick other than the one the route guide marks drops the target; the marked one and a mark of 4 keep it.
  for (const auto& [mark, k, kept] : {std::tuple{1, 0, false}, std::tuple{0, 0, true}, std::tuple{4, 1, true}, std::tuple{-1, 1, true}}) {
    CWalkHost host;
    host.data.m_IntB[IB_ROUTE_GUIDE_TARGET] = 2;
    ApplyChoiceResult(host, k, mark);
    EXPECT_EQ(host.data.m_IntB[IB_ROUTE_GUIDE_TARGET], kept ? 2 : -1) << mark;
  }
}

}  // namespace
