// The story's machines on SUB2 traced over the walker's host: the morning sub-branch of day 10, the action
// selection after "scr\ex_sp03.txt", the two-option choice machines and their replay twins. Each decision point
// is answered as the choice scene answers it (the pick in B[IB_CHOICE], the choice's own flag writes).
#include "support/debug_capture.h"
#include "tools/storywalk/story_walk.h"

#include "game/story/choice_result.h"
#include "game/story/story_slots.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Tools;
using namespace Story;
using StepTable::Machine;

struct Quiet {
  Quiet() { platform::testing::SetDebugOutputCapture([](const std::string&) {}); }
  ~Quiet() { platform::testing::SetDebugOutputCapture(nullptr); }
};

// The host also notes where a play-view run is ended, as an event "end run" right after the start it follows.
class TraceHost : public CWalkHost {
 public:
  void EndPlayViewRun() override { events.push_back({WalkEvent::kEnd, "run", GetStep()}); }
};

// A host at STEP `step` on day `day`, the flags set in the order given (so the last is the latest of its group).
std::unique_ptr<TraceHost> At(std::int32_t step, std::vector<int> flags, int sub2 = 0, int day = 10) {
  auto host = std::make_unique<TraceHost>();
  host->data.m_IntA[IA_DAY] = day;
  host->SetStep(step);
  for (int f : flags) host->SetFlag(f, true);
  host->SetSub2(sub2);
  return host;
}

// Answers the decision point the last call started, as the choice scene does.
void Pick(TraceHost& host, int k) {
  host.data.m_IntB[IB_CHOICE] = k;
  if (host.pendingInner == GAME_MAIN_SELECTION) ApplyChoiceResult(host, k, -1);
  host.pendingInner = 0;
}

// Calls the machine until it has finished (at most 20 calls), answering each decision point with the next pick.
bool Drive(TraceHost& host, bool (CStoryFlow::*run)(), std::vector<int> picks) {
  std::size_t next = 0;
  for (int call = 0; call < 20; ++call) {
    host.pendingInner = 0;
    if ((host.*run)()) return true;
    if (host.pendingInner != 0) {
      if (next >= picks.size()) return false;
      Pick(host, picks[next++]);
    }
  }
  return false;
}

std::vector<std::string> Played(const std::vector<WalkEvent>& events) {
  std::vector<std::string> files;
  for (const WalkEvent& e : events) {
    if (e.kind == WalkEvent::kPlaySub2) files.push_back(e.text);
  }
  return files;
}

std::vector<std::string> Offered(const std::vector<WalkEvent>& events) {
  std::vector<std::string> offered;
  for (const WalkEvent& e : events) {
    if (e.kind == WalkEvent::kChoice || e.kind == WalkEvent::kSelection) offered.push_back(e.text);
  }
  return offered;
}

std::vector<std::string> Files(std::initializer_list<const char*> stems) {
  std::vector<std::string> files;
  for (const char* s : stems) files.push_back(std::string("scr\\") + s + ".txt");
  return files;
}

// Every choice or selection the machine starts ends a play-view run at once.
void ExpectRunEndedAtEachDecision(const std::vector<WalkEvent>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind != WalkEvent::kChoice && events[i].kind != WalkEvent::kSelection) continue;
    ASSERT_LT(i + 1, events.size());
    EXPECT_EQ(events[i + 1].kind, WalkEvent::kEnd);
    EXPECT_EQ(events[i + 1].text, "run");
  }
}

TEST(SideMachines, MorningSubBranchCallByCall) {
  Quiet quiet;
  // 406 and 455 clear, 506 set: the opening, then 1 → 30, then the selection of slots 5 and 6 only.
  auto host = At(10041, {506});
  EXPECT_FALSE(host->MorningSubBranch());
  EXPECT_EQ(Played(host->events), Files({"asa_sub10"}));
  EXPECT_FALSE(host->MorningSubBranch());
  EXPECT_EQ(Played(host->events), Files({"asa_sub10", "asa_sub_bun10_01_04"}));
  EXPECT_EQ(host->GetSub2(), 31);
  EXPECT_FALSE(host->MorningSubBranch());
  EXPECT_EQ(host->pendingInner, GAME_MAIN_SELECTION_ACTION);
  for (int k = 0; k < 9; ++k) {
    const std::string expected = k == 5 ? "scr\\tekz_H01b.txt" : k == 6 ? "scr\\zomp_H01b.txt" : "";
    EXPECT_EQ(host->data.m_String[101 + k], expected) << "slot " << k;
  }
  EXPECT_EQ(host->GetSub2(), 33);
  EXPECT_EQ(host->GetStep(), 10041);

  // 406, 455 and 507 set: 1 → 2 → 190 in one call, which has finished.
  auto follow = At(10041, {406, 455, 507}, 1);
  EXPECT_TRUE(follow->MorningSubBranch());
  EXPECT_EQ(Played(follow->events), Files({"follow01"}));
  EXPECT_EQ(follow->GetFlag(554), 10);
  EXPECT_EQ(follow->GetSub2(), 0);
}

TEST(SideMachines, MorningSubBranchEveryEntryPickAndVariant) {
  Quiet quiet;
  struct Case {
    std::vector<int> flags;
    int pick;  // -1: no selection
    std::vector<std::string> files;
    std::string offered;
  };
  const Case cases[] = {
      // Entry 2 (406 and 455).
      {{406, 455, 506}, -1, Files({"asa_sub10", "follow01"}), ""},
      {{406, 455}, -1, Files({"asa_sub10", "asa_sub_bun10_02_08", "gafx_H01a", "asa_sub_bun10_02_18"}), ""},
      {{406, 455, 504}, -1, Files({"asa_sub10", "asa_sub_bun10_02_07", "gafx_H02a", "asa_sub_bun10_02_07a"}), ""},
      // Entry 10 (406): zomp by its three variants, gafx (first form) by its three.
      {{406}, 6, Files({"asa_sub10", "asa_sub_bun10_01_02", "asa_sub_bun10_03_14", "zomp_H01b"}),
       ",,,,,,scr\\zomp_H01b.txt,scr\\gafx_H01a.txt,"},
      {{406, 454}, 6, Files({"asa_sub10", "asa_sub_bun10_01_02", "asa_sub_bun10_03_12", "zomp_H03", "asa_sub_bun10_03_22"}),
       ",,,,,,scr\\zomp_H03.txt,scr\\gafx_H01a.txt,"},
      {{406, 452}, 6, Files({"asa_sub10", "asa_sub_bun10_01_02", "asa_sub_bun10_03_13", "zomp_H02", "asa_sub_bun10_03_23"}),
       ",,,,,,scr\\zomp_H02.txt,scr\\gafx_H01a.txt,"},
      // "NONE" leads to the zomp follow-up.
      {{406, 506}, 7, Files({"asa_sub10", "asa_sub_bun10_01_02", "asa_sub_bun10_04_15a", "asa_sub_bun10_03_14", "zomp_H01b"}),
       ",,,,,,scr\\zomp_H01b.txt,NONE,"},
      {{406, 504}, 7, Files({"asa_sub10", "asa_sub_bun10_01_02", "asa_sub_bun10_04_16a", "gafx_H02a", "asa_sub_bun10_02_07a"}),
       ",,,,,,scr\\zomp_H01b.txt,scr\\gafx_H02a.txt,"},
      {{406}, 7, Files({"asa_sub10", "asa_sub_bun10_01_02", "asa_sub_bun10_04_17a", "gafx_H01a", "asa_sub_bun10_02_18"}),
       ",,,,,,scr\\zomp_H01b.txt,scr\\gafx_H01a.txt,"},
      // Entry 20 (455): tekz by its three variants, gafx (first form) by its three.
      {{455}, 5, Files({"asa_sub10", "asa_sub_bun10_01_03", "asa_sub_sen10_vq11", "asa_sub_bun10_07_20", "tekz_H01b"}),
       ",,,,,scr\\tekz_H01b.txt,,scr\\gafx_H01a.txt,"},
      {{455, 405}, 5,
       Files({"asa_sub10", "asa_sub_bun10_01_03", "asa_sub_sen10_vq11", "asa_sub_bun10_07_18", "tekz_H03", "asa_sub_bun10_07_28"}),
       ",,,,,scr\\tekz_H03.txt,,scr\\gafx_H01a.txt,"},
      {{455, 403}, 5,
       Files({"asa_sub10", "asa_sub_bun10_01_03", "asa_sub_sen10_vq11", "asa_sub_bun10_07_19", "tekz_H02", "asa_sub_bun10_07_29"}),
       ",,,,,scr\\tekz_H02.txt,,scr\\gafx_H01a.txt,"},
      // "NONE" leads to the tekz follow-up.
      {{455, 507}, 7,
       Files({"asa_sub10", "asa_sub_bun10_01_03", "asa_sub_sen10_jx10b", "asa_sub_bun10_05_15b", "asa_sub_bun10_07_20", "tekz_H01b"}),
       ",,,,,scr\\tekz_H01b.txt,,NONE,"},
      {{455, 505}, 7,
       Files({"asa_sub10", "asa_sub_bun10_01_03", "asa_sub_sen10_jx10b", "asa_sub_bun10_04_16a", "gafx_H02a", "asa_sub_bun10_02_07a"}),
       ",,,,,scr\\tekz_H01b.txt,,scr\\gafx_H02a.txt,"},
      {{455}, 7,
       Files({"asa_sub10", "asa_sub_bun10_01_03", "asa_sub_sen10_jx10b", "asa_sub_bun10_04_17a", "gafx_H01a", "asa_sub_bun10_02_18"}),
       ",,,,,scr\\tekz_H01b.txt,,scr\\gafx_H01a.txt,"},
      // Entry 30 (506 or 507 alone).
      {{506}, 5, Files({"asa_sub10", "asa_sub_bun10_01_04", "asa_sub_sen10_vq11", "asa_sub_bun10_07_20", "tekz_H01b"}),
       ",,,,,scr\\tekz_H01b.txt,scr\\zomp_H01b.txt,,"},
      {{507, 452}, 6, Files({"asa_sub10", "asa_sub_bun10_01_04", "asa_sub_bun10_03_13", "zomp_H02", "asa_sub_bun10_03_23"}),
       ",,,,,scr\\tekz_H01b.txt,scr\\zomp_H02.txt,,"},
      // Entry 40 (nothing): no file of its own; gafx in its second form.
      {{}, 5, Files({"asa_sub10", "asa_sub_sen10_vq11", "asa_sub_bun10_07_20", "tekz_H01b"}),
       ",,,,,scr\\tekz_H01b.txt,scr\\zomp_H01b.txt,scr\\gafx_H01a.txt,"},
      {{454}, 6, Files({"asa_sub10", "asa_sub_bun10_03_12", "zomp_H03", "asa_sub_bun10_03_22"}),
       ",,,,,scr\\tekz_H01b.txt,scr\\zomp_H03.txt,scr\\gafx_H01a.txt,"},
      {{}, 7, Files({"asa_sub10", "asa_sub_sen10_jx10c", "asa_sub_bun10_04_17a", "gafx_H01a", "asa_sub_bun10_02_18"}),
       ",,,,,scr\\tekz_H01b.txt,scr\\zomp_H01b.txt,scr\\gafx_H01a.txt,"},
      {{504}, 7, Files({"asa_sub10", "asa_sub_sen10_jx10c", "asa_sub_bun10_04_16a", "gafx_H02a", "asa_sub_bun10_02_07a"}),
       ",,,,,scr\\tekz_H01b.txt,scr\\zomp_H01b.txt,scr\\gafx_H02a.txt,"},
  };
  for (const Case& c : cases) {
    std::string flags;
    for (int f : c.flags) flags += std::to_string(f) + " ";
    SCOPED_TRACE("flags " + flags + "pick " + std::to_string(c.pick));
    auto host = At(10041, c.flags);
    ASSERT_TRUE(Drive(*host, &CStoryFlow::MorningSubBranch, c.pick >= 0 ? std::vector<int>{c.pick} : std::vector<int>{}));
    EXPECT_EQ(Played(host->events), c.files);
    const std::vector<std::string> offered = Offered(host->events);
    EXPECT_EQ(offered, c.offered.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.offered});
    ExpectRunEndedAtEachDecision(host->events);
    EXPECT_EQ(host->GetSub2(), 0);
  }
}

// A game saved after the selection that offered tekz_H02 and loaded after a fresh start plays the tekz_H02
// follow-up: the variant comes from the flags, not from what the running program kept.
TEST(SideMachines, AGameLoadedBetweenTheOfferAndItsFollowUpPlaysTheCandidateOffered) {
  Quiet quiet;
  auto played = At(10041, {455, 403});
  ASSERT_TRUE(Drive(*played, &CStoryFlow::MorningSubBranch, {}) == false);
  Pick(*played, 5);
  EXPECT_FALSE(played->MorningSubBranch());  // "asa_sub_sen10_vq11", now at state 51
  ASSERT_EQ(played->GetSub2(), 51);
  auto loaded = std::make_unique<TraceHost>();
  loaded->data.Copy(played->data);
  EXPECT_FALSE(loaded->MorningSubBranch());
  EXPECT_EQ(Played(loaded->events), Files({"asa_sub_bun10_07_19"}));
  EXPECT_TRUE(Drive(*loaded, &CStoryFlow::MorningSubBranch, {}));
  EXPECT_EQ(Played(loaded->events), Files({"asa_sub_bun10_07_19", "tekz_H02", "asa_sub_bun10_07_29"}));
}

TEST(SideMachines, ActionSelectionAfterTheSpecialEvent) {
  Quiet quiet;
  // 107 set, 108 clear and 58 the latest of 50-99: slots 1, 2 and 8.
  auto offer = At(16000, {107, 57, 58}, 0, 16);
  EXPECT_FALSE(offer->ActionSelectionSp03());
  EXPECT_FALSE(offer->ActionSelectionSp03());
  EXPECT_EQ(Played(offer->events), Files({"ex_sp03"}));
  EXPECT_EQ(Offered(offer->events), std::vector<std::string>{",scr\\luvo_H02sp.txt,scr\\fenk_H04.txt,,,,,,OTHER"});
  ExpectRunEndedAtEachDecision(offer->events);

  // None of 105 and 107, and 60 the latest: sp03_01_05, then ex_ev06 and its choice.
  auto none = At(16000, {57, 60}, 0, 16);
  ASSERT_FALSE(Drive(*none, &CStoryFlow::ActionSelectionSp03, {}));
  EXPECT_EQ(Played(none->events), Files({"ex_sp03", "sp03_01_05", "ex_ev06"}));
  EXPECT_EQ(Offered(none->events), std::vector<std::string>{"35,36"});

  // State 74: the second option sets 117 (to the day) before fenk_H05; the first sets nothing there.
  for (int option : {0, 1}) {
    auto fenk = At(16000, {107}, 0, 16);
    std::vector<int> at117;
    ASSERT_TRUE(Drive(*fenk, &CStoryFlow::ActionSelectionSp03, {2, option}));
    const std::vector<std::string> tail = option == 1 ? Files({"fenk_H05"}) : Files({"fenk_H06"});
    EXPECT_EQ(Played(fenk->events), Files({"ex_sp03", "ex_sp03_03_xw06", "fenk_ev07", "fenk_H04", option == 1 ? "fenk_H05" : "fenk_H06"}));
    EXPECT_EQ(fenk->GetFlag(117) == 16, option == 1);
    EXPECT_EQ(fenk->GetFlag(option == 1 ? 115 : 114), 16);
  }

  // Every arm of states 1, 96 and 101 (one call from the state): the state it goes to, by its first file or
  // its selection.
  struct Arm {
    int state;
    std::vector<int> flags;
    std::string first;  // the first file played, or the selection offered
  };
  const Arm arms[] = {
      {1, {107, 59}, ",scr\\luvo_H02sp.txt,scr\\fenk_H04.txt,,,,,,OTHER"},
      {1, {107}, ",,scr\\fenk_H04.txt,,,,,,OTHER"},
      {1, {107, 108, 105}, ",,scr\\fenk_H03.txt,,,,,,OTHER"},
      {1, {105, 57}, ",,scr\\fenk_H03.txt,,,,,,OTHER"},
      {1, {105, 112, 57}, ",scr\\luvo_H02sp.txt,,,,,,,OTHER"},
      {1, {57, 50}, "scr\\sp03_01_05.txt"},
      {96, {406}, "scr\\tekz_ev02.txt"},
      {96, {406, 401, 455}, "scr\\zomp_ev01.txt"},
      {96, {450}, "scr\\zomp_ev02.txt"},
      {96, {450, 451, 350}, "scr\\ex_ev06_01_07.txt"},
      {96, {}, "scr\\kesj_ev01.txt"},
      {101, {508}, "scr\\ex_ev06_02_08.txt"},
      {101, {507}, "scr\\ex_ev06_02_09.txt"},
      {101, {505}, "scr\\ex_ev06_02_10.txt"},
      {101, {508, 502}, "scr\\ex_ev06_02_11.txt"},
      {101, {506, 501}, "scr\\ex_ev06_01_12.txt"},
  };
  for (const Arm& a : arms) {
    SCOPED_TRACE("state " + std::to_string(a.state) + " " + a.first);
    auto host = At(16000, a.flags, a.state, 16);
    host->ActionSelectionSp03();
    ASSERT_EQ(host->events.empty(), false);
    EXPECT_EQ(host->events.front().text, a.first);
  }
}

TEST(SideMachines, TwoOptionChoiceMachines) {
  Quiet quiet;
  struct Member {
    bool (CStoryFlow::*run)();
    const char* stem;
    int flag;
    int firstId;
  };
  for (const Member& m : {Member{&CStoryFlow::ChoiceDrexH11, "drex_H11", 14, 43},
                          Member{&CStoryFlow::ChoiceLuvoH06, "luvo_H06", 78, 45},
                          Member{&CStoryFlow::ChoiceQwibH09, "qwib_H09", 166, 47}}) {
    for (int pick : {0, 1}) {
      SCOPED_TRACE(std::string(m.stem) + " pick " + std::to_string(pick));
      auto host = At(12142, {}, 0, 12);
      CStoryFlow& flow = *host;
      // The flag is set as the intro starts, before the choice.
      EXPECT_FALSE((flow.*m.run)());
      EXPECT_EQ(host->GetFlag(m.flag), 12);
      EXPECT_FALSE((flow.*m.run)());
      EXPECT_EQ(host->data.m_IntB[IB_CHOICE_OPTION1], m.firstId);
      EXPECT_EQ(host->data.m_IntB[IB_CHOICE_OPTION2], m.firstId + 1);
      Pick(*host, pick);
      EXPECT_FALSE((flow.*m.run)());
      EXPECT_TRUE((flow.*m.run)());  // only the closing scene's call has finished
      const std::string stem = m.stem;
      EXPECT_EQ(Played(host->events),
                Files({stem.c_str(), (stem + (pick == 0 ? "a" : "b")).c_str(), (stem + "c").c_str()}));
      ExpectRunEndedAtEachDecision(host->events);
      EXPECT_EQ(host->GetSub2(), 0);
    }
  }
}

// The replay twins from a cleared record by the option-seen mask: 1 only the first option (the second
// disabled), 2 only the second, 3 the pick decides, 0 both offered as with 3. No flag is written.
TEST(SideMachines, ReplayTwinsFollowTheOptionSeenMask) {
  Quiet quiet;
  struct Member {
    bool (CStoryFlow::*run)();
    const char* stem;
    int mask;  // the global
    int firstId;
  };
  struct Case {
    int mask;
    int pick;
    int disabled;  // B[IB_CHOICE_DISABLE]
    const char* followUp;
  };
  const Case cases[] = {{1, 0, 1, "a"}, {1, 1, 1, "a"}, {2, 0, 2, "b"}, {3, 0, 0, "a"},
                        {3, 1, 0, "b"}, {0, 1, 0, "b"}, {0, 0, 0, "a"}};
  for (const Member& m : {Member{&CStoryFlow::ReplayChoiceDrexH11, "drex_H11", 60, 43},
                          Member{&CStoryFlow::ReplayChoiceLuvoH06, "luvo_H06", 61, 45},
                          Member{&CStoryFlow::ReplayChoiceQwibH09, "qwib_H09", 62, 47}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.stem) + " mask " + std::to_string(c.mask) + " pick " + std::to_string(c.pick));
      auto host = At(51090, {}, 0, 0);
      host->config.SetGlobal(m.mask, c.mask);
      ASSERT_TRUE(Drive(*host, m.run, {c.pick}));
      EXPECT_EQ(host->data.m_IntB[IB_CHOICE_DISABLE], c.disabled);
      EXPECT_EQ(Offered(host->events), std::vector<std::string>{std::to_string(m.firstId) + "," + std::to_string(m.firstId + 1)});
      const std::string stem = m.stem;
      EXPECT_EQ(Played(host->events), Files({stem.c_str(), (stem + c.followUp).c_str(), (stem + "c").c_str()}));
      for (const auto& flag : host->data.m_Flag) EXPECT_EQ(flag.value, 0);
    }
  }

  // A pick the state does not list: one error line naming the position, however often the state is called.
  orvane_test::DebugCapture capture;
  auto stray = At(51090, {}, 31, 0);
  stray->data.m_IntB[IB_CHOICE] = 5;
  EXPECT_FALSE(stray->ReplayChoiceDrexH11());
  EXPECT_FALSE(stray->ReplayChoiceDrexH11());
  EXPECT_EQ(stray->GetSub2(), 31);
  int lines = 0;
  for (const std::string& line : capture.Lines()) lines += line.rfind("CGameMainScene ", 0) == 0;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(capture.Contains("CGameMainScene 条件に合う分岐がありません step:51090__sub:0__sub2:31"));
}

// Seeded walks from day 10 to the end of the story pass through both side machines and never stall.
TEST(SideMachines, SeededWalksFromDayTenPassThroughBothSideMachines) {
  Quiet quiet;
  std::set<Machine> seen;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    AnswerPolicy policy;
    policy.kind = AnswerPolicy::kRandom;
    policy.seed = seed;
    const WalkResult walk = Walk(StepTable::StoryTable(), 10000, 33000, policy);
    EXPECT_FALSE(walk.stalled) << "seed " << seed << " stopped at " << walk.endStep;
    for (const auto& [machine, state] : walk.visited) {
      if (state > 0) seen.insert(machine);
    }
  }
  EXPECT_TRUE(seen.count(Machine::kMorningSubBranch));
  EXPECT_TRUE(seen.count(Machine::kActionSelectionSp03));
}

}  // namespace
