/*
 * Keeps the story's position (STEP, SUB, SUB2) and its flags in the game data. Moving a level
 * clears the levels below it, so a machine starts at 0. Ordinary flag writes meet in
 * _StampedWrite, which also marks the flag in the global record; the order stamps they take are
 * what IsLatestFlagOfGroup compares. UpdateRouteChecks derives its flags from others and writes
 * them without a stamp.
 */
#include "game/story/story_progress.h"

#include "base/debug/debug_print.h"
#include "game/story/story_slots.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"

#include <initializer_list>

using VaduZiriZOV4er::DebugPrint;
using VaduZiriZOV4er::DebugPrintAlways;
using namespace Story;

namespace {

// One arm of a route check: the value it gives when at least one flag of `any` is set (an empty list asks
// nothing) and no flag of `none` is.
struct RouteCheckArm {
  // Arms of one flag must stand next to each other: UpdateRouteChecks takes a run of equal flags
  // as one group, and a second run would overwrite the first one's result.
  int flag;
  int value;
  std::initializer_list<int> any;
  std::initializer_list<int> none;
};

// The arms of each route-check flag in the order they are tried; a flag whose arms all fail gets 0. The flags
// are written in the order of their first arm.
const RouteCheckArm kRouteCheckArms[] = {
    {574, 1, {}, {0}},
    {575, 2, {62}, {63}},
    {575, 1, {57, 58, 59}, {60, 61, 62, 80}},
    {577, 2, {151}, {153}},
    {577, 1, {150}, {151}},
    {578, 1, {215}, {216}},
    {579, 3, {405}, {406}},
    {579, 2, {403, 404}, {405}},
    {579, 1, {}, {403, 404}},
    {581, 3, {454}, {455}},
    {581, 2, {452, 453}, {454}},
    {581, 1, {}, {452, 453}},
    {582, 2, {504, 505}, {506, 507}},
    {582, 1, {}, {504, 505}},
};

bool InFlagRange(int i) { return i >= 0 && i < FLAG_COUNT; }

}  // namespace

// The index is not checked here, unlike the flag numbers.
std::int32_t& CStoryProgress::IntB(int n) const { return m_pData->m_IntB[static_cast<std::size_t>(n)]; }
std::int32_t& CStoryProgress::IntA(int n) const { return m_pData->m_IntA[static_cast<std::size_t>(n)]; }

int CStoryProgress::GetStep() const { return IntB(IB_STEP); }

void CStoryProgress::SetStep(int n) {
  IntB(IB_STEP) = n;
  IntB(IB_SUB) = 0;
  IntB(IB_SUB2) = 0;
}

void CStoryProgress::NextStep() { SetStep(GetStep() + 1); }

int CStoryProgress::GetSub() const { return IntB(IB_SUB); }

void CStoryProgress::SetSub(int n) {
  IntB(IB_SUB) = n;
  IntB(IB_SUB2) = 0;
}

void CStoryProgress::NextSub() { SetSub(GetSub() + 1); }

int CStoryProgress::GetSub2() const { return IntB(IB_SUB2); }
void CStoryProgress::SetSub2(int n) { IntB(IB_SUB2) = n; }

int CStoryProgress::GetChoice() const { return IntB(IB_CHOICE); }

// A number out of range is logged and changes nothing. Otherwise the global mark becomes 1
// whatever the value, so a write of 0 sets it too.
void CStoryProgress::_StampedWrite(int i, int v) {
  if (!InFlagRange(i)) {
    DebugPrintAlways("CGameMainScene::SetFlag() フラグ番号が範囲外です:%d", i);
    return;
  }
  m_pConfig->SetGlobal(GI_FLAG_EVER_SET_BASE + i, 1);
  // Logs, stores the value and takes the next order stamp.
  m_pData->SetFlag(i, v);
}

// A set flag holds the day it was set on: 12 on day 12. With the day at 0 the stored value is 0
// and IsFlag reads it as not set.
void CStoryProgress::SetFlag(int i, bool on) { _StampedWrite(i, on ? IntA(IA_DAY) : 0); }

void CStoryProgress::SetFlagValue(int i, int v) { _StampedWrite(i, v); }

// The order becomes 0, dropping any earlier stamp, and the global mark is not touched.
void CStoryProgress::SetFlagUnstamped(int i, int v) {
  if (!InFlagRange(i)) {
    DebugPrintAlways("CGameMainScene::SetFlagUnstamped() フラグ番号が範囲外です:%d", i);
    return;
  }
  VaduZiriZOV4er::GameLibrary::LogFlagChange(i, v);
  m_pData->m_Flag[static_cast<std::size_t>(i)] = {v, 0};
}

// Recording is optional, and a list shorter than the flags is accepted. The bits are added, so a
// flag read both ways keeps both marks.
void CStoryProgress::_Mark(int i, std::uint8_t how) const {
  if (m_ReadMarks != nullptr && static_cast<std::size_t>(i) < m_ReadMarks->size()) (*m_ReadMarks)[static_cast<std::size_t>(i)] |= how;
}

bool CStoryProgress::IsFlag(int i) const {
  if (!InFlagRange(i)) return false;
  _Mark(i, kTestedSet);
  return m_pData->m_Flag[static_cast<std::size_t>(i)].value != 0;
}

int CStoryProgress::GetFlag(int i) const {
  if (!InFlagRange(i)) return 0;
  _Mark(i, kTestedValue);
  return m_pData->m_Flag[static_cast<std::size_t>(i)].value;
}

// Reading the order leaves no read mark.
int CStoryProgress::GetFlagOrder(int i) const {
  return InFlagRange(i) ? m_pData->m_Flag[static_cast<std::size_t>(i)].order : 0;
}

// A value of 3 becomes 2 with a new stamp; a flag at 0 keeps its value and its stamp.
void CStoryProgress::DecrementFlag(int i) {
  if (!InFlagRange(i)) return;
  const int value = m_pData->m_Flag[static_cast<std::size_t>(i)].value;
  if (value != 0) _StampedWrite(i, value - 1);
}

// Unlike DecrementFlag this goes below zero: 0 becomes -1, which IsFlag counts as set. A number
// out of range is passed on so that _StampedWrite logs it.
void CStoryProgress::LowerFlagValue(int i) {
  _StampedWrite(i, InFlagRange(i) ? m_pData->m_Flag[static_cast<std::size_t>(i)].value - 1 : 0);
}

// Only a strictly later stamp in the group defeats the flag: order 8 against 5 and 8 holds,
// against 9 it fails. Flags cleared with a stamp count as well, since their value is not looked
// at.
bool CStoryProgress::IsLatestFlagOfGroup(int i, int first) const {
  if (!IsFlag(i)) return false;
  const int order = GetFlagOrder(i);
  for (int j = first; j < first + FLAG_GROUP_SIZE; ++j) {
    if (order < GetFlagOrder(j)) return false;
  }
  return true;
}

// The STEP at the time of the call decides whether the day change is marked, so setting STEP
// before or after this call can matter.
void CStoryProgress::SetDay(int d) {
  DebugPrint("--%d日目--", d);
  IntA(IA_DAY) = d;
  if (GetStep() < kStepFirstRoute) IntA(IA_DAY_CHANGED) = 1;
}

void CStoryProgress::UpdateRouteChecks() {
  auto anySet = [this](std::initializer_list<int> flags) {
    for (int f : flags) {
      if (IsFlag(f)) return true;
    }
    return false;
  };
  const RouteCheckArm* arm = std::begin(kRouteCheckArms);
  const RouteCheckArm* end = std::end(kRouteCheckArms);
  while (arm != end) {
    const int flag = arm->flag;
    int value = 0;
    for (; arm != end && arm->flag == flag; ++arm) {
      // The first arm that holds wins, and the loop still passes the group's remaining arms. For
      // flag 575, 62 set without 63 gives 2; with both set the first arm fails on 63 and the
      // second on 62, so it gets 0.
      if (value == 0 && (arm->any.size() == 0 || anySet(arm->any)) && !anySet(arm->none)) value = arm->value;
    }
    SetFlagUnstamped(flag, value);
  }
}
