// Days 23 to 26 and the route endings traced over the walker's host through the story's step table: one call of
// the table at a time, each started file counting as played, each decision point answered as the choice scene
// answers it. Then the kept answer lists: each reaches its ending from a new game, and the endings kept as
// unreachable are those no list reaches.
#include "support/debug_capture.h"
#include "tools/storywalk/story_walk.h"

#include "base/debug/debug_print.h"
#include "game/story/choice_result.h"
#include "game/story/story_slots.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Tools;
using namespace Story;

const StepTable::Table& Story() { return StepTable::StoryTable(); }

// The story's lines captured, the DebugPrint lines (the markers) among them.
struct Capture : orvane_test::DebugCapture {
  Capture() { VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(true); }
  ~Capture() { VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(false); }
  int Count(const std::string& prefix) {
    int n = 0;
    for (const std::string& line : Lines()) n += line.rfind(prefix, 0) == 0;
    return n;
  }
};

std::vector<std::string> Files(std::initializer_list<const char*> stems) {
  std::vector<std::string> files;
  for (const char* s : stems) files.push_back(std::string("scr\\") + s + ".txt");
  return files;
}

// A host at STEP `step` (a day's machine STEP or a route), SUB `sub`, the day, flags (flag, value).
std::unique_ptr<CWalkHost> At(std::int32_t step, int sub, int day, std::vector<std::pair<int, int>> flags = {}) {
  auto host = std::make_unique<CWalkHost>();
  host->data.m_IntA[IA_DAY] = day;
  host->data.m_IntA[IA_DAY2_PASSED] = 1;
  host->SetStep(step);
  for (const auto& [flag, value] : flags) host->SetFlagValue(flag, value);
  host->SetSub(sub);
  return host;
}

// One call of the step table: the files it started (and the events are cleared for the next).
std::vector<std::string> Call(CWalkHost& host) {
  host.events.clear();
  host.pendingInner = 0;
  host.ExecuteStep(Story());
  std::vector<std::string> files;
  for (const WalkEvent& e : host.events) {
    if (e.kind == WalkEvent::kPlayStep || e.kind == WalkEvent::kPlaySub || e.kind == WalkEvent::kPlaySub2) files.push_back(e.text);
  }
  return files;
}

// Answers the pending decision point as the choice scene does.
void Pick(CWalkHost& host, int k) {
  host.data.m_IntB[IB_CHOICE] = k;
  if (host.pendingInner == GAME_MAIN_SELECTION) ApplyChoiceResult(host, k, -1);
  host.pendingInner = 0;
}

TEST(LateDays, DayTwentyThree) {
  Capture lines;
  // F[221] set on day 22 and F[236]: the three qov_ files one a call, then the qov_ route's first file in the
  // fourth call.
  auto qov = At(23001, 1, 23, {{221, 22}, {236, 9}});
  for (const char* file : {"qov_ev17", "qov_H07", "qov_H08"}) EXPECT_EQ(Call(*qov), Files({file}));
  EXPECT_EQ(Call(*qov), Files({"qov_r01"}));
  EXPECT_EQ(qov->GetStep(), 31000);
  EXPECT_EQ(qov->GetSub(), 2);
  EXPECT_EQ(qov->GetFlag(237), 0);

  // No route check set: 41 skips the selection and plays day 23's free-time file in the same call.
  auto none = At(23001, 40, 23);
  EXPECT_EQ(Call(*none), Files({"SCENE23_02"}));
  EXPECT_EQ(Call(*none), Files({"SCENE23_02_01"}));
  EXPECT_EQ(none->pendingInner, 0);

  // F[575] = 2 alone: slot 1 holds luvo_H05 and every other slot is empty.
  auto slots = At(23001, 41, 23, {{575, 2}});
  EXPECT_TRUE(Call(*slots).empty());
  ASSERT_EQ(slots->pendingInner, GAME_MAIN_SELECTION_ACTION);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(slots->data.m_String[101 + k], k == 1 ? "scr\\luvo_H05.txt" : "") << k;
  EXPECT_EQ(slots->GetSub(), 43);

  // F[579] = 2, slot 5: the tekz_ scenes of value 2, then the afternoon.
  auto tekz = At(23001, 41, 23, {{579, 2}});
  Call(*tekz);
  Pick(*tekz, 5);
  std::vector<std::string> played;
  for (int call = 0; call < 5; ++call) {
    const std::vector<std::string> files = Call(*tekz);
    played.insert(played.end(), files.begin(), files.end());
  }
  EXPECT_EQ(played, Files({"sen_tekz_01", "sen_tekz_03", "tekz_H02", "sen_tekz_13", "SCENE23_03"}));
  EXPECT_EQ(tekz->GetFlag(405), 23);

  // 461 passes only with F[63] of an earlier day.
  for (const auto& [value, file] : {std::pair{23, "SCENE23_04_21"}, std::pair{22, "SCENE23_04_09"}}) {
    auto host = At(23001, 461, 23, {{63, value}, {573, 1}});
    EXPECT_EQ(Call(*host), Files({file})) << value;
  }

  // The ending check: F[567] and F[566] without F[406]; the day leaves for 32000 in the same call.
  auto end = At(23001, 561, 23, {{117, 1}, {164, 1}, {237, 1}, {78, 1}, {13, 1}, {455, 1}, {508, 1}});
  EXPECT_EQ(Call(*end), Files({"tres_route01"}));
  EXPECT_EQ(end->GetStep(), 32000);
  EXPECT_EQ(end->GetFlag(567), 23);
  EXPECT_EQ(end->GetFlag(566), 23);
  EXPECT_EQ(end->GetFlag(565), 0);
  // Without F[567] the day hands over: day 24 starts in the same call.
  auto next = At(23001, 561, 23, {{117, 1}, {164, 1}});
  EXPECT_EQ(Call(*next), Files({"SCENE24_01"}));
  EXPECT_EQ(next->GetStep(), 24001);
  EXPECT_EQ(next->data.m_IntA[IA_DAY], 24);
  EXPECT_EQ(next->GetFlag(567), 0);

  // A position that names no state: one error line naming the position, however often it is called.
  lines.Clear();
  auto lost = At(23001, 5, 23);
  Call(*lost);
  Call(*lost);
  EXPECT_EQ(lines.Count("CGameMainScene "), 1);
  EXPECT_TRUE(lines.Contains("CGameMainScene 状態がありません step:23001__sub:5__sub2:0"));
}

TEST(LateDays, DaysTwentyFourToTwentySix) {
  Capture lines;
  // Days 24 and 25 hand over to the next day within one call each, with their own scene names.
  for (const auto& [day, file] : {std::pair{24, "SCENE25_01"}, std::pair{25, "SCENE26_01"}}) {
    auto host = At(day * 1000 + 1, 502, day);
    EXPECT_EQ(Call(*host), Files({file})) << day;
    EXPECT_EQ(host->GetStep(), (day + 1) * 1000 + 1) << day;
  }
  // Day 11's free-time file on days 24 to 26; "scr\SCENE11_03_14.txt" keeps its name.
  for (const int day : {24, 25, 26}) {
    EXPECT_EQ(Call(*At(day * 1000 + 1, 229, day)), Files({"SCENE11_02_01"})) << day;
    EXPECT_EQ(Call(*At(day * 1000 + 1, 250, day)), Files({"SCENE11_03_14"})) << day;
  }
  // The qwib_ choice's second answer sets F[164] on day 24 (388), not on day 23 (445).
  for (const auto& [day, sub, flag] : {std::tuple{24, 388, 24}, std::tuple{23, 445, 0}}) {
    auto host = At(day * 1000 + 1, sub, day);
    host->data.m_IntB[IB_CHOICE] = 1;
    EXPECT_EQ(Call(*host), Files({"qwib_H07"})) << day;
    EXPECT_EQ(host->GetFlag(164), flag) << day;
  }
  // Day 24's 362 plays its file at the step level.
  auto step = At(24001, 362, 24);
  Call(*step);
  ASSERT_EQ(step->events.size(), 1u);
  EXPECT_EQ(step->events[0].kind, WalkEvent::kPlayStep);
  EXPECT_EQ(step->events[0].text, "scr\\SCENE24_04_24.txt");

  // Day 26: F[218] set on day 25 plays qov_ev14 with SUB already at 232; luvo_ev12a at 370 and again at 372.
  auto afternoon = At(26001, 231, 26, {{218, 25}});
  EXPECT_EQ(Call(*afternoon), Files({"qov_ev14"}));
  EXPECT_EQ(afternoon->GetSub(), 232);
  EXPECT_EQ(afternoon->GetFlag(219), 26);
  EXPECT_EQ(Call(*afternoon), Files({"SCENE26_03_01"}));
  auto evening = At(26001, 362, 26, {{63, 26}});
  std::vector<std::string> played;
  for (int call = 0; call < 3; ++call) played.push_back(Call(*evening).at(0));
  EXPECT_EQ(played, Files({"luvo_ev12a", "SCENE26_04_14", "luvo_ev12a"}));

  // Day 26 without F[567]: its last file, then the time-limit line and the credits with SUB unchanged; the
  // game end after the credits (the cleared mark and the title).
  auto last = At(26001, 470, 26);
  EXPECT_EQ(Call(*last), Files({"SCENE26_05"}));
  EXPECT_EQ(Call(*last), Files({"SCENE26_05_01"}));
  EXPECT_EQ(last->GetSub(), 491);
  EXPECT_EQ(Call(*last), Files({"staff"}));
  EXPECT_TRUE(lines.Contains("【タイムリミットＥＮＤ】"));
  EXPECT_EQ(last->GetStep(), 33000);
  EXPECT_EQ(last->GetSub(), 0);
  Call(*last);
  ASSERT_FALSE(last->events.empty());
  EXPECT_EQ(last->events.back().text, "title");
  EXPECT_EQ(last->config.GetGlobal(GI_CLEARED), 1);
}

TEST(LateDays, Routes) {
  Capture lines;
  // 27000 at SUB 0: the route's line, marker 2 and its first file in one call.
  auto drex = At(27000, 0, 26);
  EXPECT_EQ(Call(*drex), Files({"drex_r01"}));
  EXPECT_TRUE(lines.Contains("<<drexルート>>"));
  EXPECT_EQ(drex->data.m_IntA[IA_DAY2_PASSED], 2);
  EXPECT_EQ(drex->GetSub(), 2);

  // Each route's last state: its ending line, its last file, its flag with the day and a new stamp; the table
  // moves to the game end in the same call.
  const std::tuple<std::int32_t, int, const char*, int, const char*> lastStates[] = {
      {27000, 9, "drex_H16", 26, "【drexＥＮＤ】"},  {28000, 10, "luvo_H12", 88, "【luvoＥＮＤ】"},
      {29000, 11, "fenk_H10", 121, "【fenkＥＮＤ】"}, {30000, 9, "qwib_H12", 169, "【vyxＥＮＤ】"},
      {31000, 9, "qov_H12", 241, "【qovＥＮＤ】"}};
  for (const auto& [step, sub, file, flag, line] : lastStates) {
    auto host = At(step, sub, 26);
    host->data.m_IntA[IA_FLAG_ORDER] = 40;
    EXPECT_EQ(Call(*host), Files({file})) << step;
    EXPECT_TRUE(lines.Contains(line)) << step;
    EXPECT_EQ(host->GetFlag(flag), 26) << step;
    EXPECT_EQ(host->data.m_Flag[static_cast<std::size_t>(flag)].order, 40) << step;
    EXPECT_EQ(host->data.m_IntA[IA_FLAG_ORDER], 41) << step;
    EXPECT_EQ(host->GetStep(), 33000) << step;
    EXPECT_EQ(host->GetSub(), 0) << step;
  }

  // 30000 holds SUB 3 while its choice machine runs, and moves to 4 with SUB2 0 in the call it finishes.
  auto vyx = At(30000, 3, 26);
  EXPECT_EQ(Call(*vyx), Files({"qwib_H09"}));
  EXPECT_EQ(vyx->GetSub(), 3);
  Call(*vyx);
  ASSERT_EQ(vyx->pendingInner, GAME_MAIN_SELECTION);
  Pick(*vyx, 1);
  EXPECT_EQ(Call(*vyx), Files({"qwib_H09b"}));
  EXPECT_EQ(vyx->GetSub(), 3);
  EXPECT_EQ(Call(*vyx), Files({"qwib_H09c"}));
  EXPECT_EQ(vyx->GetSub(), 4);
  EXPECT_EQ(vyx->GetSub2(), 0);
  EXPECT_EQ(Call(*vyx), Files({"vyx_r02"}));

  // 32000 from SUB 5: the b_tres03 files by F[565] and F[566], the ending and its marker.
  struct Final {
    std::vector<std::pair<int, int>> flags;
    std::vector<std::string> files;
    int marker;
    const char* line;
  };
  const Final finals[] = {
      {{{565, 1}, {566, 1}, {567, 1}}, Files({"b_tres03_02", "qov_H13", "b_tres03_04", "true_r01"}), 9, "<<確定トゥルールート>>"},
      {{{567, 1}}, Files({"b_tres03_01", "qov_H13", "b_tres03_03", "harem_H04", "wanex_r01"}), 7, "<<確定wanexルート>>"},
      {{{566, 1}, {567, 1}}, Files({"b_tres03_02", "qov_H13", "b_tres03_04", "harem_r01"}), 8, "<<確定ハーレムルート>>"},
  };
  for (const Final& f : finals) {
    auto host = At(32000, 5, 26, f.flags);
    std::vector<std::string> played;
    for (std::size_t call = 0; call < f.files.size(); ++call) {
      const std::vector<std::string> files = Call(*host);
      played.insert(played.end(), files.begin(), files.end());
    }
    EXPECT_EQ(played, f.files) << f.marker;
    EXPECT_EQ(host->data.m_IntA[IA_DAY2_PASSED], f.marker);
    EXPECT_TRUE(lines.Contains(f.line)) << f.marker;
  }

  // A record at 32000 state 9 with none of F[565]-F[567] takes the sisters' ending with one error line.
  lines.Clear();
  auto stray = At(32000, 9, 26);
  EXPECT_EQ(Call(*stray), Files({"wanex_r01"}));
  EXPECT_EQ(stray->data.m_IntA[IA_DAY2_PASSED], 7);
  EXPECT_EQ(lines.Count("CGameMainScene::ExecuteStep() "), 1);
  // A route state that names none: nothing changes, one line however often it is called.
  lines.Clear();
  auto lost = At(32000, 18, 26);
  Call(*lost);
  Call(*lost);
  EXPECT_EQ(lost->GetSub(), 18);
  EXPECT_EQ(lines.Count("CGameMainScene "), 1);
}

// The kept answer lists: each reaches its ending's line and the game end from a new game, and each ending is
// kept either with a list or as a known finding (the walker's check also holds the files played against its
// file list).
TEST(LateDays, KeptEndingListsReachTheirEndings) {
  std::ifstream in(ORVANE_STORY_ENDINGS);
  std::stringstream text;
  text << in.rdbuf();
  KeptEndings kept;
  std::string error;
  ASSERT_TRUE(ParseKeptEndings(text.str(), &kept, &error)) << error;
  std::ifstream knownIn(ORVANE_KNOWN_FINDINGS);
  std::stringstream knownText;
  knownText << knownIn.rdbuf();
  std::vector<KnownFinding> known;
  ASSERT_TRUE(ParseKnownFindings(knownText.str(), "known_findings.txt", &known, &error)) << error;
  std::set<std::string> named;
  for (const Ending& e : kEndings) {
    for (const KnownFinding& k : known) {
      if (k.finding == EndingFinding(e.name)) named.insert(e.name);
    }
  }
  for (const auto& [name, policy] : kept.lists) {
    named.insert(name);
    Capture lines;
    const WalkResult walk = Walk(Story(), 0, 33000, policy);
    const Ending* ending = EndingOf(walk);
    ASSERT_NE(ending, nullptr) << name << " stopped at " << walk.endStep;
    EXPECT_EQ(ending->name, name);
    EXPECT_TRUE(lines.Contains(ending->line)) << name;
  }
  EXPECT_EQ(named.size(), std::size(kEndings));
}

}  // namespace
