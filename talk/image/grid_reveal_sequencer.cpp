/*
 * Plays a random cell-by-cell reveal as counters that a drawing owner polls. Create sizes three
 * parallel vectors and _Build shuffles them; after that Update moves the sequence on by one frame
 * and GetCellValue is read for drawing. Counters are indexed by cell and started flags by
 * position, with m_Order leading from a position to its cell, so code that mixes the two indexes
 * picks the wrong cell.
 */
#include "talk/image/grid_reveal_sequencer.h"

#include <algorithm>
#include <utility>

namespace VaduZiriZOV4er::GameLibrary {

void CGridRevealSequencer::Release() {
  m_Counters.clear();
  m_Order.clear();
  m_Active.clear();
  m_Columns = m_Rows = 0;
  m_MaxValue = kDefaultMaxValue;
  m_Steps = kDefaultSteps;
  thresholdStep = kDefaultThreshold;
}

bool CGridRevealSequencer::Create(int columns, int rows) {
  Release();
  if (!IsGridSize(columns, rows)) return false;
  m_Columns = columns;
  m_Rows = rows;
  const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  m_Counters.resize(cells);
  m_Order.resize(cells);
  m_Active.resize(cells);
  _Build();
  return true;
}

void CGridRevealSequencer::Restart() {
  if (HasGrid()) _Build();
}

void CGridRevealSequencer::_SetCounters() {
  for (Base::Math::CQuadraticCounter& counter : m_Counters) counter.Set(0, m_MaxValue, m_Steps);
}

void CGridRevealSequencer::_Build() {
  const std::size_t n = m_Order.size();
  std::fill(m_Active.begin(), m_Active.end(), false);
  _SetCounters();
  for (std::size_t i = 0; i < n; ++i) m_Order[i] = static_cast<int>(i);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t j = m_Random.GetRandom(static_cast<std::uint32_t>(n));
    // Swapping whole entries keeps m_Order a permutation, so no cell is lost or listed twice.
    std::swap(m_Order[i], m_Order[j]);
  }
  // Needs at least one cell: Create has checked the size, and Restart asks HasGrid first.
  m_Active[0] = true;
}

void CGridRevealSequencer::Update() {
  const std::int64_t n = static_cast<std::int64_t>(m_Order.size());
  for (std::int64_t i = 0; i < n; ++i) {
    if (m_Active[static_cast<std::size_t>(i)]) m_Counters[static_cast<std::size_t>(m_Order[static_cast<std::size_t>(i)])].Next();
  }
  // A group size below 1 leaves position 0 the only leader, and it starts nobody.
  const std::int64_t group = groupSize;
  // Leaders stand a group apart. With groupSize 3, position 0 runs alone; at the threshold it
  // starts 1 to 3, and 3, itself a leader, later starts 4 to 6.
  for (std::int64_t i = 0; i < n; i += group > 0 ? group : n) {
    if (m_Counters[static_cast<std::size_t>(m_Order[static_cast<std::size_t>(i)])].GetStep() != thresholdStep) continue;
    // The last group is cut at the final position, and the 64-bit sum cannot overflow for a huge
    // groupSize.
    const std::int64_t last = std::min(n - 1, i + group);
    for (std::int64_t k = i + 1; k <= last; ++k) m_Active[static_cast<std::size_t>(k)] = true;
  }
}

int CGridRevealSequencer::GetCellValue(int cell) {
  if (cell < 0 || static_cast<std::size_t>(cell) >= m_Counters.size()) return 0;
  return m_Counters[static_cast<std::size_t>(cell)].GetValue();
}

bool CGridRevealSequencer::IsFinished() {
  if (!HasGrid()) return false;
  return m_Counters[static_cast<std::size_t>(m_Order.back())].IsEnd();
}

void CGridRevealSequencer::SetMaxValue(int value) {
  m_MaxValue = value;
  _SetCounters();
}

void CGridRevealSequencer::SetSteps(int value) {
  m_Steps = value;
  _SetCounters();
}

int CGridRevealSequencer::ActivateAll() {
  std::fill(m_Active.begin(), m_Active.end(), true);
  return static_cast<int>(m_Order.size());
}

int CGridRevealSequencer::GetOrder(int position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= m_Order.size()) return -1;
  return m_Order[static_cast<std::size_t>(position)];
}

bool CGridRevealSequencer::IsActive(int position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= m_Active.size()) return false;
  return m_Active[static_cast<std::size_t>(position)];
}

}  // namespace VaduZiriZOV4er::GameLibrary
