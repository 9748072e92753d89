// CGridRevealSequencer: the timing of an effect that cuts a picture into a grid of cells and moves or fades the
// cells one after another in a random order. Every cell has its own eased counter (quadratic ease-in from 0 to
// the maximum value in the given steps); the cells start in a shuffled order, and a group's leader starts the
// next group when its counter stands exactly at the threshold step. The owner reads each cell's value every
// frame and draws the cell by it; the sequencer draws nothing.
//
// The threshold step and the group size are plain settings the owner writes directly; the maximum value and the
// steps are set through their operations, which set every counter again from step 0. Create puts the maximum,
// steps and threshold back to their defaults (the group size stays), so owners set their own values after it.
//
// A grid needs at least one column and one row (and at most kMaxCells cells): any other is refused and leaves
// no grid, whose answers are 0 and "not finished". A threshold that is not below the steps never starts a
// second group, so such a sequence never finishes (kept: the owners' waits also end on a click).
//
// Not thread-safe: its owner calls it from one thread (the game thread).
#pragma once

#include "base/math/counter.h"
#include "base/math/random.h"

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

class CGridRevealSequencer {
 public:
  static constexpr int kDefaultMaxValue = 720;
  static constexpr int kDefaultSteps = 30;
  static constexpr int kDefaultThreshold = 10;
  static constexpr std::int64_t kMaxCells = 1 << 20;

  CGridRevealSequencer() = default;

  // Frees the grid; maximum, steps and threshold back to their defaults (the group size stays).
  void Release();
  // Release, then the grid of columns x rows cells in a new order with position 0 started; false (no grid) for
  // fewer than one column or row, or more than kMaxCells cells.
  bool Create(int columns, int rows);
  // The same grid again in a new order, keeping maximum and steps.
  void Restart();
  // One frame: the started cells advance one step, then the leaders at the threshold start their next group.
  void Update();
  // The value of the cell's counter; 0 without a grid or for an index outside it.
  int GetCellValue(int cell);
  // Whether the cell at the last position of the order has reached its end; false without a grid.
  bool IsFinished();
  // Every counter set again (step 0) to run to the new maximum, or over the new steps; the started positions
  // stay started.
  void SetMaxValue(int value);
  void SetSteps(int value);
  // Every position started; the number of cells.
  int ActivateAll();

  // Whether Create takes a grid of that size.
  static bool IsGridSize(int columns, int rows) {
    return columns >= 1 && rows >= 1 && std::int64_t{columns} * rows <= kMaxCells;
  }
  bool HasGrid() const { return !m_Order.empty(); }
  int GetColumns() const { return m_Columns; }
  int GetRows() const { return m_Rows; }
  int GetMaxValue() const { return m_MaxValue; }
  int GetSteps() const { return m_Steps; }
  // The cell at a position of the reveal order (-1 outside it), and whether that position has started.
  int GetOrder(int position) const;
  bool IsActive(int position) const;
  // The generator of the order; seeded from the clock at construction, a test seeds it to fix the order.
  Base::Math::CRandom& GetRandom() { return m_Random; }

  int thresholdStep = kDefaultThreshold;  // the step at which a group's leader starts the next group
  int groupSize = 1;                      // how many cells start together

 private:
  void _Build();
  void _SetCounters();

  Base::Math::CRandom m_Random;
  int m_Columns = 0;
  int m_Rows = 0;
  std::vector<Base::Math::CQuadraticCounter> m_Counters;  // by cell
  std::vector<int> m_Order;                               // the cell at each position
  std::vector<bool> m_Active;                             // by position
  int m_MaxValue = kDefaultMaxValue;
  int m_Steps = kDefaultSteps;
};

}  // namespace VaduZiriZOV4er::GameLibrary
