// The story position and flags over a game record and a settings record: order stamps and ever-set marks of
// the flag writes, the decrement, the latest flag of a group, the day and the route checks.
#include "game/story/story_progress.h"
#include "game/story/story_slots.h"

#include "base/debug/debug_print.h"
#include "support/debug_capture.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
using namespace Story;
using orvane_test::DebugCapture;

class StoryProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = std::make_unique<GameLibrary::CGameData>();
    data->Clear();
    config = std::make_unique<GameLibrary::CConfigData>();
    progress = std::make_unique<CStoryProgress>(data.get(), config.get());
    // The flag changes are progress traces: on the captured debugger output only with debug output on.
    wasEnabled = VaduZiriZOV4er::Base::Auxiliary::IsDebugPrintEnabled();
    VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(true);
  }
  void TearDown() override { VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(wasEnabled); }
  int EverSet(int i) const { return config->GetGlobal(GI_FLAG_EVER_SET_BASE + i); }

  std::unique_ptr<GameLibrary::CGameData> data;
  std::unique_ptr<GameLibrary::CConfigData> config;
  std::unique_ptr<CStoryProgress> progress;
  bool wasEnabled = false;
};

TEST_F(StoryProgressTest, StampedWritesTakeOrdersFromZeroAndMarkEvenWhenCleared) {
  data->m_IntA[IA_DAY] = 4;
  progress->SetFlagValue(571, -1);
  progress->SetFlag(10, true);
  progress->SetFlag(11, false);
  EXPECT_EQ(progress->GetFlagOrder(571), 0);
  EXPECT_EQ(progress->GetFlag(10), 4);
  EXPECT_EQ(progress->GetFlagOrder(10), 1);
  // SetFlag(i, false): value 0, a new stamp and the mark.
  EXPECT_EQ(progress->GetFlag(11), 0);
  EXPECT_EQ(progress->GetFlagOrder(11), 2);
  EXPECT_EQ(EverSet(11), 1);
  EXPECT_EQ(data->m_IntA[IA_FLAG_ORDER], 3);
  // -1 counts as set.
  EXPECT_TRUE(progress->IsFlag(571));
  EXPECT_FALSE(progress->IsFlag(11));
  // An unstamped write: order 0, no mark, logged.
  DebugCapture log;
  progress->SetFlagUnstamped(300, 2);
  EXPECT_EQ(progress->GetFlag(300), 2);
  EXPECT_EQ(progress->GetFlagOrder(300), 0);
  EXPECT_EQ(EverSet(300), 0);
  EXPECT_EQ(log.Lines().size(), 1u);
  // Indices outside 0-599 are refused with a line and touch nothing.
  log.Clear();
  progress->SetFlagValue(600, 1);
  progress->SetFlagUnstamped(-1, 1);
  EXPECT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(data->m_IntA[IA_FLAG_ORDER], 3);
  EXPECT_EQ(progress->GetFlag(600), 0);
}

TEST_F(StoryProgressTest, DecrementAtZeroDoesNothingAndAtOneLeavesZeroWithANewStamp) {
  data->m_IntA[IA_FLAG_ORDER] = 7;
  {
    DebugCapture log;
    progress->DecrementFlag(20);
    EXPECT_TRUE(log.Lines().empty());
  }
  EXPECT_EQ(EverSet(20), 0);
  EXPECT_EQ(data->m_IntA[IA_FLAG_ORDER], 7);
  progress->SetFlagUnstamped(20, 1);
  DebugCapture log;
  progress->DecrementFlag(20);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(progress->GetFlag(20), 0);
  EXPECT_EQ(progress->GetFlagOrder(20), 7);
  EXPECT_EQ(EverSet(20), 1);
  EXPECT_EQ(data->m_IntA[IA_FLAG_ORDER], 8);
}

TEST_F(StoryProgressTest, LatestFlagOfAGroupPassesTiesAndLosesToANewerClearedFlag) {
  // Flag 3 set alone with every other flag at order 0.
  data->m_IntA[IA_DAY] = 2;
  progress->SetFlagValue(3, 1);  // order 0
  EXPECT_TRUE(progress->IsLatestFlagOfGroup(3, 0));
  EXPECT_FALSE(progress->IsLatestFlagOfGroup(4, 0)) << "a clear flag is never the latest";
  // A tie: flag 5 with the same order as flag 3.
  data->m_Flag[5] = {1, 0};
  EXPECT_TRUE(progress->IsLatestFlagOfGroup(3, 0));
  EXPECT_TRUE(progress->IsLatestFlagOfGroup(5, 0));
  // A later stamped write that clears its flag still defeats flag 3.
  progress->SetFlag(49, false);
  EXPECT_FALSE(progress->IsLatestFlagOfGroup(3, 0));
  // Flags outside the 50 of the group do not count.
  progress->SetFlag(60, true);
  progress->SetFlag(100, true);
  EXPECT_TRUE(progress->IsLatestFlagOfGroup(60, 50));
}

TEST_F(StoryProgressTest, SetDayMarksTheCaptionOnlyBelowTheRoutes) {
  progress->SetStep(26001);
  progress->SetDay(19);
  EXPECT_EQ(data->m_IntA[IA_DAY], 19);
  EXPECT_EQ(data->m_IntA[IA_DAY_CHANGED], 1);
  data->m_IntA[IA_DAY_CHANGED] = 0;
  progress->SetStep(28000);
  progress->SetDay(20);
  EXPECT_EQ(data->m_IntA[IA_DAY], 20);
  EXPECT_EQ(data->m_IntA[IA_DAY_CHANGED], 0);
}

TEST_F(StoryProgressTest, PositionOperationsClearTheLevelsBelow) {
  data->m_IntB[IB_SUB] = 4;
  data->m_IntB[IB_SUB2] = 5;
  progress->SetSub(7);
  EXPECT_EQ(progress->GetSub2(), 0);
  progress->SetSub2(3);
  progress->NextSub();
  EXPECT_EQ(progress->GetSub(), 8);
  EXPECT_EQ(progress->GetSub2(), 0);
  progress->SetSub2(3);
  progress->NextStep();
  EXPECT_EQ(progress->GetStep(), 1);
  EXPECT_EQ(progress->GetSub(), 0);
  EXPECT_EQ(progress->GetSub2(), 0);
  data->m_IntB[IB_CHOICE] = 2;
  EXPECT_EQ(progress->GetChoice(), 2);
}

TEST_F(StoryProgressTest, RouteChecksTakeTheFirstArmThatHoldsAndStampNothing) {
  struct Case {
    const char* name;
    std::vector<int> set;                     // flags set to 1 before the check
    std::vector<std::pair<int, int>> expect;  // route-check flag, value
  };
  const Case cases[] = {
      {"nothing set", {}, {{574, 1}, {575, 0}, {577, 0}, {578, 0}, {579, 1}, {581, 1}, {582, 1}}},
      {"flag 0 set", {0}, {{574, 0}}},
      {"62 with 57 (2 before 1)", {62, 57}, {{575, 2}}},
      {"62 and 63", {62, 63}, {{575, 0}}},
      {"57 alone", {57}, {{575, 1}}},
      {"59 with 80", {59, 80}, {{575, 0}}},
      {"151", {151}, {{577, 2}}},
      {"150", {150}, {{577, 1}}},
      {"150 and 151 and 153", {150, 151, 153}, {{577, 0}}},
      {"215", {215}, {{578, 1}}},
      {"405", {405}, {{579, 3}}},
      {"403 and 404", {403, 404}, {{579, 2}}},
      {"403 and 405 and 406", {403, 405, 406}, {{579, 0}}},
      {"454", {454}, {{581, 3}}},
      {"453", {453}, {{581, 2}}},
      {"505", {505}, {{582, 2}}},
      {"504 and 507", {504, 507}, {{582, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data->Clear();
    for (int f : c.set) data->m_Flag[static_cast<std::size_t>(f)] = {1, 0};
    // A stale value is overwritten.
    data->m_Flag[578] = {3, 9};
    DebugCapture log;
    progress->UpdateRouteChecks();
    EXPECT_EQ(log.Lines().size(), 7u);
    for (const auto& [flag, value] : c.expect) {
      EXPECT_EQ(progress->GetFlag(flag), value) << flag;
      EXPECT_EQ(progress->GetFlagOrder(flag), 0) << flag;
    }
    EXPECT_EQ(data->m_IntA[IA_FLAG_ORDER], 0);
    EXPECT_EQ(progress->GetFlag(576), 0);
    EXPECT_EQ(progress->GetFlag(580), 0);
  }
}

}  // namespace
