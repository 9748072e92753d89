// The grid reveal sequencer on a seeded generator: when each position of the order starts and ends, threshold
// and group edge cases, changes of the maximum mid-run, and the answers without a grid (refused grids too).
#include "talk/image/grid_reveal_sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using VaduZiriZOV4er::GameLibrary::CGridRevealSequencer;

// A sequencer on a fixed order with the maximum 900 over 30 steps, so that a cell's value is its step squared
// and a started cell has a value from its first step on.
void Make(CGridRevealSequencer& s, int columns, int rows) {
  s.GetRandom().SetSeed(7);
  ASSERT_TRUE(s.Create(columns, rows));
  s.SetMaxValue(900);
}

// The update (1-based) on which each position's cell first has a value, 0 for one that never moved.
std::vector<int> StartUpdates(CGridRevealSequencer& s, int positions, int updates) {
  std::vector<int> start(static_cast<std::size_t>(positions), 0);
  for (int u = 1; u <= updates; ++u) {
    s.Update();
    for (int p = 0; p < positions; ++p) {
      if (start[static_cast<std::size_t>(p)] == 0 && s.GetCellValue(s.GetOrder(p)) > 0) start[static_cast<std::size_t>(p)] = u;
    }
  }
  return start;
}

TEST(GridRevealSequencer, OneCellFinishesAfterItsSteps) {
  CGridRevealSequencer s;
  ASSERT_TRUE(s.Create(1, 1));
  for (int i = 0; i < 29; ++i) s.Update();
  EXPECT_FALSE(s.IsFinished());
  s.Update();
  EXPECT_TRUE(s.IsFinished());
  EXPECT_EQ(s.GetCellValue(0), 720) << "the default maximum";
}

TEST(GridRevealSequencer, PositionsStartTenUpdatesApartInAShuffledOrder) {
  CGridRevealSequencer s;
  Make(s, 4, 1);
  std::vector<int> cells = {s.GetOrder(0), s.GetOrder(1), s.GetOrder(2), s.GetOrder(3)};
  std::sort(cells.begin(), cells.end());
  EXPECT_EQ(cells, (std::vector<int>{0, 1, 2, 3})) << "the order is a permutation of the cells";
  EXPECT_EQ(StartUpdates(s, 4, 59), (std::vector<int>{1, 11, 21, 31}));
  EXPECT_FALSE(s.IsFinished()) << "the last position started on update 31 makes its 30th step on update 60";
  s.Update();
  EXPECT_TRUE(s.IsFinished());
  for (int cell = 0; cell < 4; ++cell) EXPECT_EQ(s.GetCellValue(cell), 900);
}

TEST(GridRevealSequencer, ThresholdAndGroupEdgeCases) {
  {
    // Threshold 0: the waiting positions stand at step 0 and start their successors, all but position 1.
    CGridRevealSequencer s;
    Make(s, 4, 1);
    s.thresholdStep = 0;
    EXPECT_EQ(StartUpdates(s, 4, 40), (std::vector<int>{1, 0, 2, 2}));
  }
  {
    // Fewer steps than the threshold: only the first group ever starts, and the sequence never finishes.
    CGridRevealSequencer s;
    Make(s, 3, 1);
    s.SetSteps(5);
    s.thresholdStep = 10;
    EXPECT_EQ(StartUpdates(s, 3, 100), (std::vector<int>{1, 0, 0}));
    EXPECT_FALSE(s.IsFinished());
  }
  {
    // Groups of two: the first cell alone, then two together whenever a group's leader reaches the threshold.
    CGridRevealSequencer s;
    Make(s, 5, 1);
    s.groupSize = 2;
    EXPECT_EQ(StartUpdates(s, 5, 40), (std::vector<int>{1, 11, 11, 21, 21}));
  }
  {
    // A group size below 1 starts nobody after the first cell.
    CGridRevealSequencer s;
    Make(s, 3, 1);
    s.groupSize = 0;
    EXPECT_EQ(StartUpdates(s, 3, 40), (std::vector<int>{1, 0, 0}));
  }
}

TEST(GridRevealSequencer, NewMaximumMidRunRestartsTheCountersButKeepsTheStarts) {
  CGridRevealSequencer s;
  Make(s, 4, 1);
  for (int i = 0; i < 15; ++i) s.Update();
  ASSERT_GT(s.GetCellValue(s.GetOrder(0)), 0);
  s.SetMaxValue(100);
  for (int cell = 0; cell < 4; ++cell) EXPECT_EQ(s.GetCellValue(cell), 0) << cell;
  EXPECT_TRUE(s.IsActive(0));
  EXPECT_TRUE(s.IsActive(1));
  EXPECT_FALSE(s.IsActive(2));
  for (int i = 0; i < 30; ++i) s.Update();
  EXPECT_EQ(s.GetCellValue(s.GetOrder(0)), 100);
  EXPECT_EQ(s.GetCellValue(s.GetOrder(1)), 100) << "position 1 went on from its start, not restarted";

  // Restart: a new order on the same grid, the maximum and steps kept; ActivateAll starts every position.
  s.Restart();
  EXPECT_FALSE(s.IsActive(1));
  EXPECT_EQ(s.GetMaxValue(), 100);
  EXPECT_EQ(s.ActivateAll(), 4);
  for (int i = 0; i < 30; ++i) s.Update();
  EXPECT_TRUE(s.IsFinished());

  // Create puts maximum, steps and threshold back to their defaults and keeps the group size.
  s.groupSize = 3;
  s.thresholdStep = 4;
  ASSERT_TRUE(s.Create(2, 2));
  EXPECT_EQ(s.GetMaxValue(), 720);
  EXPECT_EQ(s.GetSteps(), 30);
  EXPECT_EQ(s.thresholdStep, 10);
  EXPECT_EQ(s.groupSize, 3);
}

TEST(GridRevealSequencer, WithoutAGridEveryAnswerIsEmpty) {
  struct Case {
    int columns, rows;
  };
  for (const Case c : {Case{0, 3}, Case{3, 0}, Case{-1, 4}, Case{INT_MIN, INT_MIN}, Case{100000, 100000}}) {
    CGridRevealSequencer s;
    EXPECT_FALSE(s.Create(c.columns, c.rows)) << c.columns << " x " << c.rows;
    EXPECT_FALSE(s.HasGrid());
    s.Update();
    s.Restart();
    s.SetMaxValue(INT_MAX);
    EXPECT_EQ(s.GetCellValue(0), 0);
    EXPECT_FALSE(s.IsFinished());
    EXPECT_EQ(s.ActivateAll(), 0);
  }
  // A refused grid also drops the one before it; before any Create there is none either.
  CGridRevealSequencer s;
  EXPECT_EQ(s.GetCellValue(0), 0);
  EXPECT_FALSE(s.IsFinished());
  ASSERT_TRUE(s.Create(2, 1));
  EXPECT_FALSE(s.Create(0, 1));
  EXPECT_FALSE(s.HasGrid());
  EXPECT_EQ(s.GetCellValue(-5), 0);
}

}  // namespace
