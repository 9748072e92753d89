/*
 * Moves the story forward by one scene per call: ExecuteStep looks up the row of the current STEP
 * and keeps running rows until one hands over a file, opens a choice or selection, or stalls.
 * Longer episodes run as sub-machines whose position is kept in SUB, or in SUB2 while the caller's
 * SUB has to stay. Some are rows of the same table, others are switch statements built from
 * _Chain, _Selection, _Choice and _Pick. Position and flags live outside the functions, so a call
 * can resume where the last one ended. A bool machine returns true once it has finished, false
 * while it waits.
 */
#include "game/story/story_flow.h"

#include "base/debug/debug_print.h"
#include "game/story/story_slots.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"

#include <algorithm>
#include <vector>

using VaduZiriZOV4er::DebugPrint;
using VaduZiriZOV4er::DebugPrintAlways;
using VaduZiriZOV4er::DebugPrintLog;
using namespace Story;
using namespace StepTable;

namespace {

constexpr int kEnd = -1;              // a chain's last link ends the machine
constexpr int kDecisionBound = 16;    // decision states a call passes at most (the flows pass three)
// With this base, slot 0 goes to S[101] and slot 8, the one that takes "OTHER" or "NONE", to
// S[109].
constexpr int kSlotStringFirst = 101;  // S[101 + k] is slot k
constexpr int kChoiceTrans = 0;
constexpr int kSelectionTrans = 1;
constexpr int kSelectionFrames = 30;
// Text for _Stall when SUB or SUB2 names no state. kNoResult is its counterpart for a picked index
// that no branch takes.
const char* const kNoState = "状態がありません";
const char* const kNoResult = "選択結果がありません";
// A marker and not a file, so it goes into its slot without StoryFlowFile, as "NONE" does.
const char* const kOther = "OTHER";

// Turns a stem such as "luvo_H03" into "scr\luvo_H03.txt". Files from the table's array do not
// pass through here and must already be complete.
std::string StoryFlowFile(const std::string& stem) { return "scr\\" + stem + ".txt"; }

// An ending's line: "【", the ending's name, "ＥＮＤ】".
bool IsEndingLine(const std::string& line) {
  // The comparison is byte by byte, so this source and the table's strings have to share one
  // encoding for an ending to be recognised.
  const std::string open = "【", end = "ＥＮＤ】";
  // The length test comes first because line.size() - end.size() would wrap around on a shorter
  // line. It also keeps the two marks from overlapping.
  return line.size() >= open.size() + end.size() && line.compare(0, open.size(), open) == 0 &&
         line.compare(line.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// A flag write after a chain's file: `SetFlag` (flag, on) for a bare number, else the value, off, or one lower.
struct CStoryFlow::Write {
  // Kind decides which flag call _Chain makes. The field value is read for kValue alone.
  enum Kind { kOn, kValue, kOff, kLower } kind = kOn;
  int flag = -1;
  int value = 0;
  // The implicit conversion is what lets a link be written as {"gafx_H01b", 511, 505}: each bare
  // number there is a flag to switch on, not a value for the flag before it.
  Write(int f) : flag(f) {}  // NOLINT(google-explicit-constructor): a bare flag number in a chain is the common write
  Write(Kind k, int f, int v = 0) : kind(k), flag(f), value(v) {}
  // `SetFlagValue` (flag, v), `SetFlag` (flag, off), `DecrementFlag` (flag).
  static Write Value(int f, int v) { return {kValue, f, v}; }
  static Write Off(int f) { return {kOff, f}; }
  // Lowers through DecrementFlag, so 3 becomes 2. The result depends on the flag's value when the
  // link is reached, not when the Write was built.
  static Write Lower(int f) { return {kLower, f}; }
};

// A file of a chain and the flag writes after it was handed over, in order.
struct CStoryFlow::Link {
  // Without folder and extension; _Chain adds both through StoryFlowFile.
  std::string stem;
  std::vector<Write> writes;
  // Takes plain numbers and Write objects mixed, in any count, and keeps their order.
  // {"luvo_ev10", 63, 82, Write::Value(83, 3)} switches on 63 and 82 and then stores 3 in 83.
  template <typename... W>
  Link(std::string s, W... w) : stem(std::move(s)), writes{Write(w)...} {}  // NOLINT(google-explicit-constructor)
};

namespace {

// The row of the key in rows sorted by key, or null.
const Row* FindRow(const Row* begin, const Row* end, std::int32_t key) {
  // The binary search needs rows in ascending order of their field step. lower_bound gives the
  // first row not below the key, so a gap yields a neighbour and the equality test turns that into
  // null.
  const Row* row = std::lower_bound(begin, end, key, [](const Row& r, std::int32_t k) { return r.step < k; });
  return row != end && row->step == key ? row : nullptr;
}

}  // namespace

const Row* Table::Find(std::int32_t step) const { return FindRow(rows, rows + rowCount, step); }

// A plain search, since the frontier has its own meaning by order: its first entry is what
// FirstFrontier returns.
bool Table::IsFrontier(std::int32_t step) const {
  return std::find(frontier, frontier + frontierCount, step) != frontier + frontierCount;
}

// Null here is an ordinary answer: _RunMachine takes it as the sign to use the hand-written
// machine instead.
const DayMachine* Table::FindDayMachine(Machine machine) const {
  for (std::size_t i = 0; i < dayMachineCount; ++i) {
    if (dayMachines[i].machine == machine) return &dayMachines[i];
  }
  return nullptr;
}

// All machines share one positions array, and each searches its own slice of it. In these rows the
// field step holds a SUB or SUB2 number, so the same number can occur in several machines.
const Row* DayMachine::Find(const Row* positions, std::int32_t sub) const {
  return FindRow(positions + first, positions + first + count, sub);
}

// ---- the step table -----------------------------------------------------------------------------------------

int CStoryFlow::ExecuteStep() { return ExecuteStep(StoryTable()); }

// Runs rows of the given table until one returns something other than kAtOnce. The result is 0 on
// every path, so a caller learns nothing from it about waiting or stalling.
int CStoryFlow::ExecuteStep(const Table& table) {
  // No chain of rows that start nothing is longer than the table; one that is would never end.
  for (std::size_t passed = 0; passed <= table.rowCount; ++passed) {
    // STEP is read anew on each pass, because the row just run may have moved it.
    const Row* row = table.Find(GetStep());
    // An unknown STEP leaves the position as it is, so the next call stalls at the same place
    // instead of skipping ahead.
    if (row == nullptr) {
      _Stall("行がありません");
      return 0;
    }
    if (_RunRow(table, *row) != Flow::kAtOnce) return 0;
  }
  // Reached after rowCount + 1 rows that all returned kAtOnce. This line does not go through
  // _Stall, so it is logged again on each call that runs into the bound.
  DebugPrintAlways("CGameMainScene::ExecuteStep() 場面のない行が続きすぎます step:%d__sub:%d__sub2:%d", GetStep(),
                   GetSub(), GetSub2());
  return 0;
}

// Evaluates an OR of ANDs: the first term whose tests all hold decides. A negative index means no
// condition and holds, a condition with zero terms fails, and a term with zero tests holds. level
// carries the day and previous day, and is null for rows run at the step level.
bool CStoryFlow::_Holds(const Table& table, int condition, const DayLevel* level) const {
  if (condition < 0) return true;
  const Condition& c = table.conditions[condition];
  for (int t = c.first; t < c.first + c.count; ++t) {
    const Term& term = table.terms[t];
    bool all = true;
    // The loop ends at the first failing test, so later tests of the term are not evaluated.
    for (int i = term.first; all && i < term.first + term.count; ++i) {
      const StepTable::Test& test = table.tests[i];
      // A test against 0 asks only whether the flag is set.
      switch (test.op) {
        // With value 0 the answer comes from IsFlag, with another value from comparing GetFlag.
        // The same split applies to kNotEquals.
        case TestOp::kEquals: all = test.value == 0 ? !IsFlag(test.flag) : GetFlag(test.flag) == test.value; break;
        case TestOp::kNotEquals: all = test.value == 0 ? IsFlag(test.flag) : GetFlag(test.flag) != test.value; break;
        case TestOp::kAtMost: all = GetFlag(test.flag) <= test.value; break;
        case TestOp::kAbove: all = GetFlag(test.flag) > test.value; break;
        case TestOp::kChoiceIs: all = GetChoice() == test.value; break;
        // The three tests against the day or the previous day fail without a level, so in a row of
        // the step table they can never select an arm.
        case TestOp::kIsDay: all = level != nullptr && GetFlag(test.flag) == level->day; break;
        case TestOp::kIsPrev: all = level != nullptr && GetFlag(test.flag) == level->prev; break;
        case TestOp::kAtMostPrev: all = level != nullptr && GetFlag(test.flag) <= level->prev; break;
        // Here value is the first flag of the group and not something to compare with: (57, 50)
        // asks whether 57 is the latest among the 50 flags from 50 on.
        case TestOp::kLatestOfGroup: all = IsLatestFlagOfGroup(test.flag, test.value); break;
        case TestOp::kGlobalIs: all = Config().GetGlobal(test.flag) == test.value; break;
        // value is the last flag of the range, itself included: flag 60 with value 71 covers
        // twelve flags. If value is below flag, the range is empty and the test holds.
        case TestOp::kAllClear:
          for (int f = test.flag; all && f <= test.value; ++f) all = !IsFlag(f);
          break;
      }
    }
    if (all) return true;
  }
  return false;
}

// Runs one row on the level it belongs to and tells the caller how to go on: kAtOnce to run the
// next row in this call, kWait to end the call, and the other results to leave a machine. The
// position is normally moved before returning, so the next call starts on the following row.
CStoryFlow::Flow CStoryFlow::_RunRow(const Table& table, const Row& row, const DayLevel* level) {
  // In a whole-day machine a move is one of SUB, in a machine on SUB2 one of SUB2.
  const bool sub2 = level != nullptr && level->sub2;
  // Writes the level the row is keyed by. A move to 20 in a SUB2 machine must not touch SUB, which
  // still holds the position of its caller.
  auto move = [this, level, sub2](int n) {
    if (sub2) SetSub2(n);
    else if (level != nullptr) SetSub(n);
    else SetStep(n);
  };
  switch (row.kind) {
    case RowKind::kArms: {
      const Arm* arm = nullptr;
      // Arms are tried in table order and the search stops at the first that holds, so an arm
      // without a condition has to be the last one.
      for (int i = row.first; arm == nullptr && i < row.first + row.count; ++i) {
        if (_Holds(table, table.arms[i].when, level)) arm = &table.arms[i];
      }
      // Nothing has been written at this point, so the same row is tried again on the next call
      // and can still succeed if a flag has changed by then.
      if (arm == nullptr) {
        _Stall("条件に合う分岐がありません");
        return Flow::kWait;
      }
      bool played = false;
      // Actions run in order and each tests its own condition just before it runs. A flag written
      // by one action is therefore already visible to the condition of the next.
      for (int i = arm->first; i < arm->first + arm->count; ++i) {
        const Action& a = table.actions[i];
        if (!_Holds(table, a.when, level)) continue;
        switch (a.op) {
          case ActionOp::kPlay:
            // The level picks the player function along with the position it goes with. kPlayStep
            // below bypasses this and plays at the step level from inside a machine too.
            if (sub2) PlaySub2Script(table.files[a.file]);
            else if (level != nullptr) PlaySubScript(table.files[a.file]);
            else PlayStepScript(table.files[a.file]);
            played = true;
            break;
          case ActionOp::kPlayStep:
            PlayStepScript(table.files[a.file]);
            played = true;
            break;
          case ActionOp::kSetFlag: SetFlag(a.a, true); break;
          case ActionOp::kClearFlag: SetFlag(a.a, false); break;
          case ActionOp::kSetValue: SetFlagValue(a.a, a.b); break;
          case ActionOp::kLowerValue: LowerFlagValue(a.a); break;
          case ActionOp::kDecrement: DecrementFlag(a.a); break;
          case ActionOp::kSetIntA: IntA(a.a) = a.b; break;
          case ActionOp::kSetIntB: IntB(a.a) = a.b; break;
          // Returns at once, so actions listed after it in the arm do not run. The level is reset
          // to 0 so that the machine starts from its first state the next time.
          case ActionOp::kFinish:
            if (sub2) SetSub2(0);
            else SetSub(0);
            return Flow::kFinished;
          case ActionOp::kDebug:
            // An ending's line ("【...ＥＮＤ】") is the player's record of the ending reached: it is always logged.
            if (IsEndingLine(table.files[a.file]))
              DebugPrintLog("%s", table.files[a.file]);
            else
              DebugPrint("%s", table.files[a.file]);
            break;
          case ActionOp::kSetGlobal: Config().SetGlobal(a.a, a.b); break;
          case ActionOp::kSetDay: SetDay(a.a); break;
          case ActionOp::kRouteChecks: UpdateRouteChecks(); break;
          case ActionOp::kMove: move(a.a); break;
          // Does the same move as kMove but logs the position first, so an unexpected combination
          // of flags leaves a trace while the story goes on.
          case ActionOp::kFallBack:
            DebugPrintAlways("CGameMainScene::ExecuteStep() 条件に合う分岐がありません step:%d__sub:%d__sub2:%d",
                             GetStep(), GetSub(), GetSub2());
            move(a.a);
            break;
          // STEP is written directly and not through move, because this leaves the machine. The
          // kWholeDay row then clears SUB and runs the new STEP in the same call.
          case ActionOp::kExit:
            SetStep(a.a);
            return Flow::kStepSet;
          case ActionOp::kDayEnd:
            // With a = 0 the target is computed from the day: on day 16 it is (16 + 1) * 1000 =
            // 17000. The day comes from the level, as read when the machine's call began, or from
            // A[IA_DAY] without one.
            SetStep(a.a != 0 ? a.a : ((level != nullptr ? level->day : IntA(IA_DAY)) + 1) * 1000);
            return Flow::kDayDone;
        }
      }
      // Only a played file ends the call. An arm that merely writes flags or moves lets the next
      // row run at once, so an arm without a play needs a move, or it meets its own row again
      // until its writes select another arm or the pass bound stops it.
      return played ? Flow::kWait : Flow::kAtOnce;
    }
    // The same B[IB_CHOICE] first holds the number of options and later the picked index. That is
    // why the row moves to next right away: the row there reads the pick once the inner scene has
    // written it.
    case RowKind::kChoice: {
      DebugPrint("○選択肢＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
      IntB(IB_CHOICE) = row.count;
      for (int i = 0; i < row.count; ++i) IntB(IB_CHOICE_OPTION1 + i) = table.values[row.first + i];
      StartInnerScene(GAME_MAIN_SELECTION, kChoiceTrans, 0);
      EndPlayViewRun();
      move(row.next);
      return Flow::kWait;
    }
    case RowKind::kSelection:
    case RowKind::kCandidates: {
      // A slot left as an empty string carries no candidate.
      Slots slots;
      if (row.kind == RowKind::kSelection) {
        // Bounded by the row and by the slot array, so a row with more values than slots does not
        // write past the end.
        for (int k = 0; k < row.count && k < static_cast<int>(slots.size()); ++k) {
          const int file = table.values[row.first + k];
          if (file >= 0) slots[k] = table.files[file];
        }
      } else {
        // (slot, file, condition): the first file whose condition holds takes its slot.
        for (int i = row.first; i + 2 < row.first + row.count; i += 3) {
          // A negative slot number becomes a huge unsigned value here and is rejected by the range
          // test on the next line.
          const auto k = static_cast<std::size_t>(table.values[i]);
          // A filled slot is never replaced, so order is priority: with (5, A, c1) and (5, B, c2),
          // B is taken only when c1 fails. Its condition is then not even evaluated if A has the
          // slot.
          if (k < slots.size() && slots[k].empty() && _Holds(table, table.values[i + 2], level))
            slots[k] = table.files[table.values[i + 1]];
        }
      }
      DebugPrint("○行動選択＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
      _OpenSelection(slots);
      move(row.next);
      return Flow::kWait;
    }
    case RowKind::kMachine:
      // False covers both a scene just started and a stall. In either case the position stays in
      // the machine and the next call re-enters it.
      if (!_RunMachine(table, row.machine)) return Flow::kWait;
      // A machine called from another machine's row finishes by clearing SUB2 and moving the
      // caller's SUB. The call always ends here, and atOnce is not consulted.
      if (level != nullptr) {
        SetSub2(0);
        SetSub(row.next);
        return Flow::kWait;
      }
      // The finished level goes back to 0 before STEP moves, otherwise the next machine would
      // start in the middle of its states.
      if (row.onSub2) SetSub2(0);
      else SetSub(0);
      SetStep(row.next);
      // A machine built on _Chain reports its end in the very call that hands over its last file.
      // Such a row needs atOnce off, or the next row would run before that file has had its turn.
      return row.atOnce ? Flow::kAtOnce : Flow::kWait;
    case RowKind::kWholeDay: {
      // A whole day cannot be nested in another machine, as both would use SUB. Breaking out leads
      // to the stall at the end of the function.
      if (level != nullptr) break;
      const int result = RunWholeDay(table, row.machine);
      if (result != WHOLE_DAY_DONE && result != WHOLE_DAY_STEP_SET) return Flow::kWait;
      SetSub(0);
      // STEP was already set by kExit, so row.next is not used on this path.
      if (result == WHOLE_DAY_STEP_SET) return Flow::kAtOnce;
      // Replaces the STEP that kDayEnd wrote: when the day is run from a row, the row's own next
      // has the last word.
      SetStep(row.next);
      return row.atOnce ? Flow::kAtOnce : Flow::kWait;
    }
    // With B[IB_SKIP_AHEAD] at 1 the run is only cancelled: neither the cleared mark is set nor
    // the title called up.
    case RowKind::kGameEnd:
      if (IntB(IB_SKIP_AHEAD) == 1) {
        CancelPlayViewRun();
      } else {
        Config().SetGlobal(GI_CLEARED, 1);
        JumpToTitle();
        NextStep();
      }
      return Flow::kWait;
    // Behaves like kGameEnd but leaves the global GI_CLEARED alone.
    case RowKind::kAddOnEnd:
      if (IntB(IB_SKIP_AHEAD) != 1) {
        JumpToTitle();
        NextStep();
      } else {
        CancelPlayViewRun();
      }
      return Flow::kWait;
    case RowKind::kReplayEnd:
      RestorePlayViewState();
      return Flow::kWait;
  }
  // Reached by a nested whole day or by a kind that no case handles.
  _Stall("行がありません");
  return Flow::kWait;
}

// ---- the whole-day machines ---------------------------------------------------------------------------------

int CStoryFlow::ExecuteDay16() { return RunWholeDay(StoryTable(), Machine::kDay16); }
// These entry points run on the story's own table and pass back the WHOLE_DAY_ result. They do not
// clear SUB after the day; that is done by the kWholeDay row in _RunRow.
int CStoryFlow::ExecuteDay17() { return RunWholeDay(StoryTable(), Machine::kDay17); }
int CStoryFlow::ExecuteDay19() { return RunWholeDay(StoryTable(), Machine::kDay19); }
int CStoryFlow::ExecuteDay22() { return RunWholeDay(StoryTable(), Machine::kDay22); }
int CStoryFlow::Day23() { return RunWholeDay(StoryTable(), Machine::kDay23); }
int CStoryFlow::Day24() { return RunWholeDay(StoryTable(), Machine::kDay24); }
int CStoryFlow::Day25() { return RunWholeDay(StoryTable(), Machine::kDay25); }
int CStoryFlow::Day26() { return RunWholeDay(StoryTable(), Machine::kDay26); }

// Accepts only machines that end with the day. Routes and SUB2 machines end with kFinish, which a
// day has no result for, so they are turned away and logged like an unknown machine.
int CStoryFlow::RunWholeDay(const Table& table, Machine machine) {
  if (const DayMachine* data = table.FindDayMachine(machine); data != nullptr && !data->onSub && !data->onSub2)
    return _RunDayMachine(table, *data);
  _Stall("サブマシンがありません");
  return WHOLE_DAY_WAIT;
}

int CStoryFlow::_RunDayMachine(const Table& table, const DayMachine& machine) {
  const int day = IntA(IA_DAY);
  // The day is read once, so a kSetDay inside the call does not change what the remaining tests
  // compare with. Without a prev of its own the machine uses the day before: on day 17 that is 16.
  const DayLevel level{day, machine.prev > 0 ? machine.prev : day - 1, false};
  // Every position is passed at most once in a call; more would be a loop without a scene.
  for (int pass = 0; pass <= machine.count; ++pass) {
    const int sub = GetSub();
    // Called before the lookup, so an observer also hears of positions that turn out not to exist.
    OnMachineState(machine.machine, sub);
    // highest is included in the valid range. Values outside it are rejected without a search.
    const Row* position = sub < 0 || sub > machine.highest ? nullptr : machine.Find(table.positions, sub);
    if (position == nullptr) {
      _Stall(kNoState);
      return WHOLE_DAY_WAIT;
    }
    // The address of level makes _RunRow move SUB instead of STEP and play through PlaySubScript.
    switch (_RunRow(table, *position, &level)) {
      case Flow::kAtOnce: continue;
      case Flow::kWait: return WHOLE_DAY_WAIT;
      case Flow::kDayDone: return WHOLE_DAY_DONE;
      case Flow::kStepSet: return WHOLE_DAY_STEP_SET;
      case Flow::kFinished: return WHOLE_DAY_WAIT;  // (only machines on SUB2 finish)
    }
  }
  // The passes ran out without a scene, so the rows lead back to one already visited in this call.
  _Stall(kNoState);
  return WHOLE_DAY_WAIT;
}

// Machines given as rows come first and the switch in RunMachine is the fallback. A whole-day
// machine fails the test and ends in the refusing cases there. Machines that RunMachine forwards
// to _RunDataMachine are read from StoryTable(), even if another table was passed in here.
bool CStoryFlow::_RunMachine(const Table& table, Machine machine) {
  const DayMachine* data = table.FindDayMachine(machine);
  return data != nullptr && (data->onSub2 || data->onSub) ? _RunSub2Machine(table, *data) : RunMachine(machine);
}

// One call of a machine on SUB2 (or of a route on SUB): its states run until one starts a scene (false) or it has
// finished (true, its level 0). A state that names no position, or a branch or answer none of whose arms holds,
// stays and is logged once.
bool CStoryFlow::_RunSub2Machine(const Table& table, const DayMachine& machine) {
  // Here the previous day is simply the day before; the machine's own prev is not consulted. The
  // last member is true unless the machine is marked onSub, and then moves and plays go to SUB2.
  const DayLevel level{IntA(IA_DAY), IntA(IA_DAY) - 1, !machine.onSub};
  for (int pass = 0; pass <= machine.count; ++pass) {
    const int sub2 = machine.onSub ? GetSub() : GetSub2();
    OnMachineState(machine.machine, sub2);
    const Row* position = sub2 < 0 || sub2 > machine.highest ? nullptr : machine.Find(table.positions, sub2);
    if (position == nullptr) return _Stall(kNoState);
    switch (_RunRow(table, *position, &level)) {
      case Flow::kAtOnce: continue;
      case Flow::kFinished: return true;
      // kDayDone and kStepSet land here as well and count as a wait, so only kFinish makes the
      // caller go on.
      default: return false;
    }
  }
  return _Stall(kNoState);
}

// Entry for machines that exist only as rows but are called by name. It checks that the machine is
// in the story's table, not which level it is marked for.
bool CStoryFlow::_RunDataMachine(Machine machine) {
  const Table& table = StoryTable();
  const DayMachine* data = table.FindDayMachine(machine);
  if (data == nullptr) return _Stall("サブマシンがありません");
  return _RunSub2Machine(table, *data);
}

// Each wrapper runs one call of its machine and must be called again until it returns true. The
// caller's own state has to stay put meanwhile, as states 61 and 170 of the day-10 branches do.
bool CStoryFlow::MorningSubBranch() { return _RunDataMachine(Machine::kMorningSubBranch); }
bool CStoryFlow::ActionSelectionSp03() { return _RunDataMachine(Machine::kActionSelectionSp03); }
bool CStoryFlow::ChoiceDrexH11() { return _RunDataMachine(Machine::kChoiceDrexH11); }
bool CStoryFlow::ChoiceLuvoH06() { return _RunDataMachine(Machine::kChoiceLuvoH06); }
bool CStoryFlow::ChoiceQwibH09() { return _RunDataMachine(Machine::kChoiceQwibH09); }
bool CStoryFlow::ReplayChoiceDrexH11() { return _RunDataMachine(Machine::kReplayChoiceDrexH11); }
bool CStoryFlow::ReplayChoiceLuvoH06() { return _RunDataMachine(Machine::kReplayChoiceLuvoH06); }
bool CStoryFlow::ReplayChoiceQwibH09() { return _RunDataMachine(Machine::kReplayChoiceQwibH09); }
bool CStoryFlow::RouteDrex() { return _RunDataMachine(Machine::kRouteDrex); }
bool CStoryFlow::RouteLuvo() { return _RunDataMachine(Machine::kRouteLuvo); }
bool CStoryFlow::RouteFenk() { return _RunDataMachine(Machine::kRouteFenk); }
bool CStoryFlow::RouteVyx() { return _RunDataMachine(Machine::kRouteVyx); }
bool CStoryFlow::RouteQov() { return _RunDataMachine(Machine::kRouteQov); }
bool CStoryFlow::RouteTrueHaremSisters() { return _RunDataMachine(Machine::kRouteTrueHaremSisters); }

// Reports that the story cannot move. The result is always false so that a machine can return it
// directly as "not finished".
bool CStoryFlow::_Stall(const char* what) {
  // Called on every stall, also for a repeated one that is not logged again.
  OnStall(what);
  const std::int32_t at[3] = {GetStep(), GetSub(), GetSub2()};
  // Only the last stalled position is remembered, and the message is not part of the comparison. A
  // second, different reason at the same STEP, SUB and SUB2 is therefore not logged, while going
  // back to an earlier position is logged anew.
  if (!std::equal(std::begin(at), std::end(at), std::begin(m_StalledAt))) {
    std::copy(std::begin(at), std::end(at), std::begin(m_StalledAt));
    DebugPrintAlways("CGameMainScene %s step:%d__sub:%d__sub2:%d", what, at[0], at[1], at[2]);
  }
  return false;
}

// ---- the pieces of the sub-machines ------------------------------------------------------------------------

bool CStoryFlow::_Chain(int base, std::initializer_list<Link> links, int after, bool stepLevel) {
  // The distance from base picks the link, so a chain's states must be consecutive and the
  // caller's case labels must cover them all. With base 2 and SUB 4, the third link is played.
  const int i = GetSub() - base;
  if (i < 0 || i >= static_cast<int>(links.size())) return _Stall("状態がありません");
  const Link& link = links.begin()[i];
  const bool last = i + 1 == static_cast<int>(links.size());
  // stepLevel changes only the player function. The chain still counts its place in SUB.
  if (stepLevel) PlayStepScript(StoryFlowFile(link.stem));
  else PlaySubScript(StoryFlowFile(link.stem));
  // SUB moves on in the same call that hands the file over, so the next call takes the next link.
  // For a chain of 20 to 22 that ends with kEnd, SUB goes 21, 22, 0.
  SetSub(!last ? GetSub() + 1 : after == kEnd ? 0 : after);
  // The writes are made when the file is handed over, so flags tested on the next call already
  // include them.
  for (const Write& w : link.writes) {
    switch (w.kind) {
      case Write::kOn: SetFlag(w.flag, true); break;
      case Write::kValue: SetFlagValue(w.flag, w.value); break;
      case Write::kOff: SetFlag(w.flag, false); break;
      case Write::kLower: DecrementFlag(w.flag); break;
    }
  }
  // True means the last file has just been handed over and the machine needs no further call. A
  // chain that leads to another state returns false on its last link too.
  return last && after == kEnd;
}

void CStoryFlow::_OpenChoice(std::initializer_list<int> ids) {
  // Stores the count in the place where the picked index will later appear. The ids go into the
  // consecutive B entries from IB_CHOICE_OPTION1.
  IntB(IB_CHOICE) = static_cast<int>(ids.size());
  int slot = IB_CHOICE_OPTION1;
  for (int id : ids) IntB(slot++) = id;
  StartInnerScene(GAME_MAIN_SELECTION, kChoiceTrans, 0);
  EndPlayViewRun();
}

void CStoryFlow::_OpenSelection(const Slots& slots) {
  // Every slot is written, empty ones included, so that no candidate of an earlier selection stays
  // behind.
  for (std::size_t k = 0; k < slots.size(); ++k) GameData().m_String[kSlotStringFirst + k] = slots[k];
  StartInnerScene(GAME_MAIN_SELECTION_ACTION, kSelectionTrans, kSelectionFrames);
  EndPlayViewRun();
}

// Opens the selection and parks SUB on the state that will read the pick. It always returns false,
// as the machine cannot have finished while a pick is open.
bool CStoryFlow::_Selection(const Slots& slots, int next) {
  DebugPrint("○行動選択＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
  _OpenSelection(slots);
  SetSub(next);
  return false;
}

// The two arguments are option ids, not indices: _Choice(22, 23, 114) shows options 22 and 23, and
// state 114 then reads 0 or 1.
bool CStoryFlow::_Choice(int first, int second, int next) {
  DebugPrint("○選択肢＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
  _OpenChoice({first, second});
  SetSub(next);
  return false;
}

// Ends a machine from a state that starts nothing itself.
bool CStoryFlow::_Finish() {
  SetSub(0);
  return true;
}

// Maps the picked index to the next state. When no pair matches, SUB stays as it is and false is
// returned, so callers stall on the same answer state.
bool CStoryFlow::_Pick(std::initializer_list<std::pair<int, int>> answers) {
  for (const auto& [index, state] : answers) {
    if (GetChoice() == index) {
      SetSub(state);
      return true;
    }
  }
  return false;
}

// Machines written as functions, plus named wrappers for those given as rows. Whole-day machines
// are listed only to be refused, since their three-way result does not fit a bool.
bool CStoryFlow::RunMachine(Machine machine) {
  switch (machine) {
    case Machine::kEventEx02: return ExecuteEventEx02();
    case Machine::kEventEx03: return ExecuteEventEx03();
    case Machine::kSelectionS08_02: return ExecuteSelectionS08_02();
    case Machine::kEventEx04: return ExecuteEventEx04();
    case Machine::kSpecialEventSp01: return ExecuteSpecialEventSp01();
    case Machine::kChoiceLuvoH06: return ChoiceLuvoH06();
    case Machine::kChoiceDrexH11: return ChoiceDrexH11();
    case Machine::kChoiceQwibH09: return ChoiceQwibH09();
    case Machine::kDay10Branch1: return ExecuteDay10Branch1();
    case Machine::kDay10Branch2: return ExecuteDay10Branch2();
    case Machine::kSpecialEventSp02: return ExecuteSpecialEventSp02();
    case Machine::kSpecialEventSp03Step: return ExecuteSpecialEventSp03Step();
    case Machine::kFreeTimeSelection: return ExecuteFreeTimeSelection();
    case Machine::kMorningSubBranch: return MorningSubBranch();
    case Machine::kActionSelectionSp03: return ActionSelectionSp03();
    case Machine::kRouteDrex: return RouteDrex();
    case Machine::kRouteLuvo: return RouteLuvo();
    case Machine::kRouteFenk: return RouteFenk();
    case Machine::kRouteVyx: return RouteVyx();
    case Machine::kRouteQov: return RouteQov();
    case Machine::kRouteTrueHaremSisters: return RouteTrueHaremSisters();
    case Machine::kReplayChoiceDrexH11: return ReplayChoiceDrexH11();
    case Machine::kReplayChoiceLuvoH06: return ReplayChoiceLuvoH06();
    case Machine::kReplayChoiceQwibH09: return ReplayChoiceQwibH09();
    case Machine::kDay16: case Machine::kDay17: case Machine::kDay19: case Machine::kDay22:
    case Machine::kDay23: case Machine::kDay24: case Machine::kDay25: case Machine::kDay26:
    case Machine::kNone: break;
  }
  return _Stall("サブマシンがありません");
}

// ---- the sub-machines ---------------------------------------------------------------------------------------

bool CStoryFlow::ExecuteEventEx02() {
  // The pattern of every machine below: a state that starts something returns, while a decision
  // state sets SUB and uses continue, which runs the chosen state in the same call. The bound
  // stops decisions that lead in a circle.
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kEventEx02, GetSub());
    switch (GetSub()) {
      case 0: return _Chain(0, {{"ex_ev02"}}, 1);
      // Checked in order, so flag 57 wins when both 57 and 209 hold 5. The numbers are compared
      // with the flags' values and not with their being set.
      case 1: SetSub(GetFlag(57) == 5 ? 2 : GetFlag(209) == 5 ? 10 : 20); continue;
      case 2: case 3: case 4: case 5: case 6:
        // State 2 plays a file without a write, state 3 plays luvo_evAA and sets 80, and state 6
        // plays the last file and ends the machine.
        return _Chain(2, {{"ex_ev02_01_01"}, {"luvo_evAA", 80}, {"luvo_H03", 74}, {"luvo_H04", 76}, {"ex_ev02_01_11"}}, kEnd);
      case 10: case 11: case 12: return _Chain(10, {{"ex_ev02_01_02"}, {"gafx_H01a", 504}, {"ex_ev02_01_12"}}, kEnd);
      case 20: return _Chain(20, {{"ex_ev02_01_03"}}, 21);
      // 403 goes before 452, and 40 is the chain when neither is set.
      case 21: SetSub(IsFlag(403) ? 22 : IsFlag(452) ? 30 : 40); continue;
      case 22: case 23: case 24: return _Chain(22, {{"ex_ev02_02_01"}, {"tekz_H02", 405}, {"ex_ev02_02_11"}}, kEnd);
      case 30: case 31: case 32: return _Chain(30, {{"ex_ev02_02_02"}, {"zomp_H02", 454}, {"ex_ev02_02_12"}}, kEnd);
      case 40: case 41: case 42: return _Chain(40, {{"ex_ev02_02_03"}, {"povl_H03", 301}, {"ex_ev02_02_13"}}, kEnd);
      default: return _Stall("状態がありません");
    }
  }
  return _Stall("状態がありません");
}

bool CStoryFlow::ExecuteEventEx03() {
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kEventEx03, GetSub());
    switch (GetSub()) {
      case 0: return _Chain(0, {{"ex_ev03"}}, 1);
      case 1: {
        Slots slots;
        // Tested from the latest scene backwards, so 405 offers tekz_H03 even when 403 is set as
        // well.
        slots[5] = StoryFlowFile(IsFlag(405) ? "tekz_H03" : IsFlag(403) ? "tekz_H02" : "tekz_H01b");
        slots[6] = StoryFlowFile(IsFlag(454) ? "zomp_H03" : IsFlag(452) ? "zomp_H02" : "zomp_H01b");
        slots[8] = "NONE";
        return _Selection(slots, 3);
      }
      case 3:
        switch (GetChoice()) {
          // Repeats the tests that filled slot 5 in state 1, so the chain played contains the file
          // that was offered. The two places have to be changed together.
          case 5: SetSub(IsFlag(405) ? 10 : IsFlag(403) ? 20 : 30); continue;
          case 6: SetSub(IsFlag(454) ? 40 : IsFlag(452) ? 50 : 60); continue;
          case 8: SetSub(70); continue;
          default: break;
        }
        return _Stall("選択結果がありません");
      case 10: case 11: case 12: return _Chain(10, {{"ex_ev03_01_04"}, {"tekz_H03", 406}, {"ex_ev03_01_14"}}, kEnd);
      case 20: case 21: case 22: return _Chain(20, {{"ex_ev03_01_05"}, {"tekz_H02", 405}, {"ex_ev03_01_15"}}, kEnd);
      case 30: case 31: case 32:
        return _Chain(30, {{"ex_ev03_01_06"}, {"tekz_H01b", 404}, {"ex_ev03_01_16", 409}}, kEnd);
      case 40: case 41: case 42: return _Chain(40, {{"ex_ev03_02_07"}, {"zomp_H03", 455}, {"ex_ev03_01_17"}}, kEnd);
      case 50: case 51: case 52: return _Chain(50, {{"ex_ev03_02_08"}, {"zomp_H02", 454}, {"ex_ev03_01_18"}}, kEnd);
      case 60: case 61: case 62:
        return _Chain(60, {{"ex_ev03_02_09"}, {"zomp_H01b", 453}, {"ex_ev03_01_19", 458}}, kEnd);
      case 70: return _Chain(70, {{"ex_ev03_01"}}, kEnd);
      default: return _Stall("状態がありません");
    }
  }
  return _Stall("状態がありません");
}

bool CStoryFlow::ExecuteSelectionS08_02() {
  // The candidates of the route-28000 and route-29000 heroines; empty: none (logged with "DebugMode").
  auto anySet = [this](int first, int last) {
    // Both ends are included: anySet(60, 71) also looks at 71.
    for (int f = first; f <= last; ++f) {
      if (IsFlag(f)) return true;
    }
    return false;
  };
  auto luvo = [&]() -> std::string {
    // The special scene needs an 8 in one of 57-59 and nothing set in 60-71. If that fails the
    // code goes on to the ordinary test, where 54-71 includes 57-59, so a flag 57 holding 8 rules
    // out luvo_H02 as well.
    if ((GetFlag(57) == 8 || GetFlag(58) == 8 || GetFlag(59) == 8) && !anySet(60, 71)) return "luvo_H02sp";
    if ((!IsFlag(52) && !IsFlag(53)) || anySet(54, 71)) {
      DebugPrint("○行動選択 S08_02 例外：luvo_ の条件が成立しません");
      return {};
    }
    return "luvo_H02";
  };
  auto fenk = [&]() -> std::string {
    // The same two stages as above: 106 holding 6 or 8 with 107-109 clear gives fenk_H03,
    // otherwise 102 or 103 must be set with everything from 104 to 109 clear.
    if ((GetFlag(106) == 6 || GetFlag(106) == 8) && !anySet(107, 109)) return "fenk_H03";
    if ((!IsFlag(102) && !IsFlag(103)) || anySet(104, 109)) {
      DebugPrint("○行動選択 S08_02 例外：fenk_ の条件が成立しません");
      return {};
    }
    return "fenk_H02";
  };
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kSelectionS08_02, GetSub());
    switch (GetSub()) {
      case 0: {
        const std::string first = luvo();
        const std::string second = fenk();
        // With neither candidate the machine ends without opening a selection, which would have
        // nothing to offer.
        if (first.empty() && second.empty()) return _Finish();
        SetSub(1);
        continue;
      }
      case 1: {
        Slots slots;
        // A candidate without a file leaves its slot empty, so one of the two can be offered
        // alone.
        if (const std::string first = luvo(); !first.empty()) slots[1] = StoryFlowFile(first);
        if (const std::string second = fenk(); !second.empty()) slots[2] = StoryFlowFile(second);
        return _Selection(slots, 2);
      }
      case 2:
        switch (GetChoice()) {
          case 1: SetSub(3); continue;
          case 2: SetSub(20); continue;
          default: break;
        }
        return _Stall("選択結果がありません");
      case 3: case 4: return _Chain(3, {{"SCENE08_15_08"}, {"ex_luvo01"}}, 5);
      case 5: {
        // Worked out again after the two files of states 3 and 4. The flags as they stand now
        // decide the variant, and an empty answer ends the machine instead of playing a chain that
        // no longer fits.
        const std::string first = luvo();
        if (first.empty()) return _Finish();
        SetSub(first == "luvo_H02sp" ? 6 : 10);
        continue;
      }
      case 6: case 7: case 8: return _Chain(6, {{"ex_luvo01_01"}, {"luvo_H02sp", 77}, {"SCENE08_15_18"}}, 9);
      case 10: case 11: case 12: return _Chain(10, {{"ex_luvo01_02"}, {"luvo_H02", 73}, {"SCENE08_15_28"}}, 13);
      case 20: case 21: return _Chain(20, {{"SCENE08_15_09"}, {"ex_fenk01"}}, 22);
      case 22: {
        const std::string second = fenk();
        if (second.empty()) return _Finish();
        SetSub(second == "fenk_H03" ? 25 : 30);
        continue;
      }
      case 25: case 26: case 27: return _Chain(25, {{"ex_fenk01_01"}, {"fenk_H03", 112}, {"SCENE08_15_19"}}, 28);
      case 30: case 31: case 32: return _Chain(30, {{"ex_fenk01_02"}, {"fenk_H02", 111}, {"SCENE08_15_29"}}, 33);
      // These chains lead to a state of their own instead of kEnd, so the machine reports its end
      // one call after the last file was handed over, not together with it.
      case 9: case 13: case 28: case 33: return _Finish();
      default: return _Stall("状態がありません");
    }
  }
  return _Stall("状態がありません");
}

bool CStoryFlow::ExecuteEventEx04() {
  // The candidates and their variants, from the flags at every call.
  const int tv = IsFlag(405) ? 0 : IsFlag(403) || IsFlag(404) ? 1 : 2;
  const int zv = IsFlag(454) ? 0 : IsFlag(452) || IsFlag(453) ? 1 : 2;
  // This heroine has two variants, which lead to states 100 and 110.
  const int gv = IsFlag(504) || IsFlag(505) ? 0 : 1;
  static const char* const kTekz[] = {"tekz_H03", "tekz_H02", "tekz_H01b"};
  static const char* const kZomp[] = {"zomp_H03", "zomp_H02", "zomp_H01b"};
  // The name is taken anew on each call and can change during a chain: tekz_H02 at state 131 sets
  // 405, so at 132 t already reads tekz_H03. The chain uses t only at its middle link, before that
  // write.
  const std::string t = kTekz[tv];
  const std::string z = kZomp[zv];
  const std::string g = gv == 0 ? "gafx_H02a" : "gafx_H01a";
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kEventEx04, GetSub());
    const int sub = GetSub();
    switch (sub) {
      case 0: return _Chain(0, {{"ex_ev04"}}, 1);
      // Flag 406 or 455 takes that heroine's slot out of the selection: state 10 leaves out slot 5
      // and state 20 slot 6. With both set, state 10 wins and slot 6 is still offered.
      case 1: SetSub(IsFlag(406) ? 10 : IsFlag(455) ? 20 : 30); continue;
      case 10: case 20: case 30: {
        Slots slots;
        if (sub != 10) slots[5] = StoryFlowFile(t);
        if (sub != 20) slots[6] = StoryFlowFile(z);
        slots[7] = StoryFlowFile(g);
        return _Selection(slots, sub + 1);
      }
      case 11: case 21: case 31: {
        const int k = GetChoice();
        // Accepts only slots that were filled one state earlier: state 11 refuses 5, state 21
        // refuses 6, and 7 fits all three.
        const bool offered = (k == 5 && sub != 11) || (k == 6 && sub != 21) || k == 7;
        if (!offered) return _Stall("選択結果がありません");
        SetSub(k == 5 ? 60 : k == 6 ? 40 : 50);
        continue;
      }
      // The variant becomes the start of a chain: zv = 1 gives 70 + 10 = 80, whose middle link
      // plays z and sets 454.
      case 40: SetSub(70 + 10 * zv); continue;
      case 50: SetSub(100 + 10 * gv); continue;
      case 60: SetSub(120 + 10 * tv); continue;
      case 70: case 71: case 72: return _Chain(70, {{"ex_ev04_02_07"}, {z, 455}, {"ex_ev04_02_17"}}, kEnd);
      case 80: case 81: case 82: return _Chain(80, {{"ex_ev04_02_08"}, {z, 454}, {"ex_ev04_02_18"}}, kEnd);
      case 90: case 91: case 92: return _Chain(90, {{"ex_ev04_02_09"}, {z, 453}, {"ex_ev04_02_19", 458}}, kEnd);
      case 100: case 101: case 102: return _Chain(100, {{"ex_ev04_02_10"}, {g, 506}, {"ex_ev04_02_20"}}, kEnd);
      case 110: case 111: case 112: return _Chain(110, {{"ex_ev04_02_11"}, {g, 504}, {"ex_ev04_02_21", 511}}, kEnd);
      case 120: case 121: case 122: return _Chain(120, {{"ex_ev04_02_12"}, {t, 406}, {"ex_ev04_02_22"}}, kEnd);
      case 130: case 131: case 132: return _Chain(130, {{"ex_ev04_02_13"}, {t, 405}, {"ex_ev04_02_23"}}, kEnd);
      case 140: case 141: case 142: return _Chain(140, {{"ex_ev04_02_14"}, {t, 404}, {"ex_ev04_02_24", 409}}, kEnd);
      default: return _Stall("状態がありません");
    }
  }
  return _Stall("状態がありません");
}

bool CStoryFlow::ExecuteSpecialEventSp01() {
  auto latest = [this](int flag, int group) { return IsLatestFlagOfGroup(flag, group); };
  // One of flags 57-59 is the latest of its group.
  const bool l57 = latest(57, 50) || latest(58, 50) || latest(59, 50);
  const std::string other = "OTHER";
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kSpecialEventSp01, GetSub());
    const int sub = GetSub();
    switch (sub) {
      case 0: return _Chain(0, {{"ex_sp01"}}, 1);
      case 1: {
        const bool fenkSix = (GetFlag(102) == 6 && latest(102, 100)) || (GetFlag(103) == 6 && latest(103, 100));
        const bool luvoEight = (GetFlag(57) == 8 && latest(57, 50)) || (GetFlag(58) == 8 && latest(58, 50)) ||
                               (GetFlag(59) == 8 && latest(59, 50));
        auto fiveOrSix = [this](int f) { return GetFlag(f) == 5 || GetFlag(f) == 6; };
        // 50 stays only when no branch below applies: flag 107 does not hold 9, 106 holds 6 or 8,
        // and 112 is clear.
        int next = 50;
        // The combined case must be tested first, because a flag 102 holding 6 also satisfies the
        // 5-or-6 test below and would lead to 20, without the slot 1 scene.
        if (fenkSix && luvoEight) {
          next = 10;
        } else if ((fiveOrSix(102) && latest(102, 100)) || (fiveOrSix(103) && latest(103, 100))) {
          next = 20;
        } else if (GetFlag(107) == 9) {
          next = GetFlag(59) == 8 && l57 ? 30 : 40;
        } else if ((GetFlag(106) != 6 && GetFlag(106) != 8) || IsFlag(112)) {
          // Without flag 106 at 6 or 8, or once 112 is set, slot 2 has nothing to offer: 60 offers
          // slot 1 alone and 100 skips the selection.
          next = l57 && !IsFlag(77) ? 60 : 100;
        }
        SetSub(next);
        continue;
      }
      case 10: case 20: case 30: case 40: case 50: case 60: {
        Slots slots;
        if (sub == 10 || sub == 30 || sub == 60) slots[1] = StoryFlowFile("luvo_H02sp");
        // The file depends on the state: fenk_H02 for 10 and 20, fenk_H03 for 50, fenk_H04 for 30
        // and 40. State 60 leaves slot 2 empty.
        if (sub != 60) slots[2] = StoryFlowFile(sub == 10 || sub == 20 ? "fenk_H02" : sub == 50 ? "fenk_H03" : "fenk_H04");
        slots[8] = other;
        return _Selection(slots, sub + 1);
      }
      case 11: case 21: case 31: case 41: case 51: case 61: {
        const int k = GetChoice();
        // Back to the state that opened the selection, as each answer state lies one above it.
        const int at = sub - 1;
        if (k == 8) {
          SetSub(100);
        } else if (k == 1 && (at == 10 || at == 30 || at == 60)) {
          SetSub(80);
        } else if (k == 2 && at != 60) {
          // Has to match the file put into slot 2: 90 plays fenk_H02, 120 fenk_H03 and 110
          // fenk_H04.
          SetSub(at == 10 || at == 20 ? 90 : at == 50 ? 120 : 110);
        } else {
          return _Stall("選択結果がありません");
        }
        continue;
      }
      case 80: case 81: case 82: return _Chain(80, {{"ex_sp01_01_03"}, {"luvo_H02sp", 77}, {"ex_sp01_01_13"}}, 160);
      case 90: case 91: case 92: return _Chain(90, {{"ex_sp01_01_04"}, {"fenk_H02", 111}, {"ex_sp01_01_14"}}, 160);
      case 100: return _Chain(100, {{"ex_gafx01"}}, 101);
      case 101: {
        // Played at the step level. A set flag 507 with 504 or 505 (and 506 clear) has no chain of its own
        // here: it takes the gafx_ev02 chain, as a set 506 does, rather than leave the story waiting.
        const bool early = IsFlag(504) || IsFlag(505);
        // Each of the three calls is a chain with a single link, so its base equals the current
        // SUB and the state given goes straight into SUB. With 504 set and 506 and 507 clear, the
        // story goes on at 140.
        if (early && !IsFlag(506) && !IsFlag(507)) return _Chain(101, {{"ex_sp01_02_02"}}, 140, true);
        if (!early && !IsFlag(506)) return _Chain(101, {{"ex_sp01_02_03"}}, 150, true);
        return _Chain(101, {{"ex_sp01_02_01"}}, 130, true);
      }
      case 110: case 111: case 112: return _Chain(110, {{"ex_sp01_03_06"}, {"fenk_ev07", 108}, {"fenk_H04", 113}}, 113);
      case 113: return _Choice(22, 23, 114);
      case 114:
        switch (GetChoice()) {
          case 0: SetSub(115); continue;
          // Flag 117 is written before the file of state 117 starts, so it is already set while
          // that file runs. Pick 0 leaves it alone.
          case 1: SetFlag(117, true); SetSub(117); continue;
          default: break;
        }
        return _Stall("選択結果がありません");
      case 115: return _Chain(115, {{"fenk_H06", 114}}, 160);
      case 117: return _Chain(117, {{"fenk_H05", 115}}, 160);
      case 120: case 121: case 122: return _Chain(120, {{"ex_sp01_05_07"}, {"fenk_H03", 112}, {"ex_sp01_01_17"}}, 160);
      case 130: case 131: case 132: return _Chain(130, {{"gafx_ev02", 501}, {"gafx_H03", 508}, {"ex_sp01_02_11"}}, 160);
      case 140: case 141: return _Chain(140, {{"gafx_H02b", 507}, {"ex_sp01_02_12"}}, 160);
      // The first link switches on two flags, 511 and then 505.
      case 150: case 151: return _Chain(150, {{"gafx_H01b", 511, 505}, {"ex_sp01_02_13"}}, 160);
      case 160: return _Finish();
      default: return _Stall("状態がありません");
    }
  }
  return _Stall("状態がありません");
}


// ---- the sub-machines of days 10 to 18 ----------------------------------------------------------------------

namespace {

// The route-28000 heroine's candidate of the day-10 morning branches: 0 when one of flags 57-59 holds a day of
// 1-9, 1 when flag 62 is set, else 2 ("NONE").
int LuvoVariant(const CStoryProgress& p) {
  // Values of 10 and above do not count, so a flag written on day 10 itself does not bring up
  // variant 0.
  for (int f : {57, 58, 59}) {
    if (p.GetFlag(f) >= 1 && p.GetFlag(f) <= 9) return 0;
  }
  return p.IsFlag(62) ? 1 : 2;
}

bool HoldsDayOneToNine(const CStoryProgress& p, int flag) { return p.GetFlag(flag) >= 1 && p.GetFlag(flag) <= 9; }

}  // namespace

bool CStoryFlow::ExecuteDay10Branch1() {
  const int lv = LuvoVariant(*this);
  const int qv = GetFlag(152) == 9 ? 0 : 1;
  // Variant 2 puts the bare marker "NONE" in the slot instead of leaving it empty, and a pick of
  // slot 1 then goes through state 20 to 35.
  const std::string l = lv == 0 ? StoryFlowFile("luvo_H04") : lv == 1 ? StoryFlowFile("luvo_H05") : "NONE";
  const std::string q = StoryFlowFile(qv == 0 ? "qwib_H04" : "qwib_H03");
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kDay10Branch1, GetSub());
    const int sub = GetSub();
    switch (sub) {
      case 0: return _Chain(0, {{"asa_bunki_10_01"}}, 1);
      // Flag 223 holding 9 outranks flag 156. State 5 adds slot 4, state 10 adds slot 3, and 16
      // offers neither.
      case 1: SetSub(GetFlag(223) == 9 ? 5 : HoldsDayOneToNine(*this, 156) ? 10 : 16); continue;
      case 5: case 10: case 16: {
        Slots slots;
        slots[1] = l;
        if (sub == 5) slots[4] = StoryFlowFile("qov_H02");
        if (sub == 10) slots[3] = q;
        slots[8] = kOther;
        return _Selection(slots, sub + 1);
      }
      // The pairs list exactly the slots filled in state 5: 1, 4 and 8. States 11 and 17 do the
      // same for their selections, so a new slot needs a pair here.
      case 6: if (_Pick({{1, 20}, {4, 50}, {8, 60}})) continue; return _Stall(kNoResult);
      case 11: if (_Pick({{1, 20}, {3, 40}, {8, 60}})) continue; return _Stall(kNoResult);
      case 17: if (_Pick({{1, 20}, {8, 60}})) continue; return _Stall(kNoResult);
      case 20: SetSub(lv == 0 ? 21 : lv == 1 ? 26 : 35); continue;
      case 21: case 22: case 23: case 24: case 25:
        return _Chain(21, {{"asab10_01_01_09"}, {"luvo_evAA", 80}, {"luvo_H03", 74}, {"luvo_H04", 76}, {"luvo_evAAa"}}, kEnd);
      case 26: case 27: case 28:
        // Flag 83 gets the value 3 here, while 63 and 82 are merely switched on. The choice at 29
        // then decides what becomes of 82 and 83.
        return _Chain(26, {{"asab10_01_01_08"}, {"luvo_ev10", 63, 82, Write::Value(83, 3)}, {"luvo_H05", 75}}, 29);
      case 29: return _Choice(15, 16, 30);
      case 30: if (_Pick({{0, 31}, {1, 32}})) continue; return _Stall(kNoResult);
      // Played at the step level.
      case 31: return _Chain(31, {{"luvo_H05a", Write::Off(82), Write::Value(83, 0)}}, kEnd, true);
      // Takes 83 one down, from 3 to 2 if nothing else has touched it. State 31 clears both 82 and
      // 83 instead.
      case 32: return _Chain(32, {{"luvo_H05b", Write::Lower(83)}}, kEnd, true);
      case 35: return _Chain(35, {{"asab10_01_01_10"}}, 60);
      case 40: SetSub(qv == 0 ? 41 : 45); continue;
      case 41: case 42: case 43: return _Chain(41, {{"asab10_01_02_11"}, {"qwib_ev04", 153}, {"qwib_H04", 158}}, kEnd);
      case 45: case 46: case 47: return _Chain(45, {{"asab10_01_02_12"}, {"qwib_ev02", 151}, {"qwib_H03", 157}}, kEnd);
      case 50: case 51: case 52: return _Chain(50, {{"asab10_01_ra05"}, {"qov_ev11", 216}, {"qov_H02", 224}}, kEnd);
      case 60: return _Chain(60, {{"asab10_01_et07"}}, 61);
      case 61:
        // SUB stays at 61 until the sub-branch reports its end, so each call comes back here. Only
        // then does the machine finish.
        if (!MorningSubBranch()) return false;
        return _Finish();
      default: return _Stall(kNoState);
    }
  }
  return _Stall(kNoState);
}

bool CStoryFlow::ExecuteDay10Branch2() {
  // Flag 21 counts down: 3 after drex_ev01, one lower after every other heroine's first file and after the
  // morning sub-branch (never below 0).
  const int lv = LuvoVariant(*this);
  const int qv = GetFlag(152) == 9 ? 0 : 1;
  // Offers luvo_H03 for variant 0, where the first branch offers luvo_H04; the chain at 110 plays
  // both files.
  const std::string l = lv == 0 ? StoryFlowFile("luvo_H03") : lv == 1 ? StoryFlowFile("luvo_H05") : "NONE";
  const std::string q = StoryFlowFile(qv == 0 ? "qwib_H04" : "qwib_H03");
  // Built once and reused, so each first file that carries it takes flag 21 down by one at the
  // moment it is handed over.
  const Write counter = Write::Lower(21);
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kDay10Branch2, GetSub());
    const int sub = GetSub();
    switch (sub) {
      case 0: return _Chain(0, {{"asa_bunki_10_02"}}, 1);
      case 1: SetSub(GetFlag(223) == 9 ? 10 : HoldsDayOneToNine(*this, 156) ? 20 : 30); continue;
      case 10: case 20: case 30: {
        Slots slots;
        // Slot 0 is filled in all three states, so each of the answer states accepts a pick of 0.
        slots[0] = StoryFlowFile("drex_H07");
        slots[1] = l;
        if (sub == 10) slots[4] = StoryFlowFile("qov_H02");
        if (sub == 20) slots[3] = q;
        slots[8] = kOther;
        return _Selection(slots, sub + 1);
      }
      case 11: if (_Pick({{0, 40}, {1, 50}, {4, 70}, {8, 80}})) continue; return _Stall(kNoResult);
      case 21: if (_Pick({{0, 40}, {1, 50}, {3, 60}, {8, 80}})) continue; return _Stall(kNoResult);
      case 31: if (_Pick({{0, 40}, {1, 50}, {8, 80}})) continue; return _Stall(kNoResult);
      case 40: return _Chain(40, {{"asab10_02_hk04"}}, 100);
      case 50:
        // The lead-in and the state after it are chosen from the same lv in the same call, so they
        // always belong together.
        return _Chain(50, {{lv == 0 ? "asab10_02_01_10" : lv == 1 ? "asab10_02_01_09" : "asab10_02_01_11"}},
                      lv == 0 ? 110 : lv == 1 ? 120 : 130);
      case 60: return _Chain(60, {{qv == 0 ? "asab10_02_02_12" : "asab10_02_02_13"}}, qv == 0 ? 140 : 150);
      case 70: return _Chain(70, {{"asab10_02_ra06"}}, 160);
      case 80: return _Chain(80, {{"asab10_02_et08"}}, 170);
      // The bare 0 is flag number 0, switched on like 22. Flag 21 starts its count at 3 here and
      // is not lowered in this chain.
      case 100: case 101: return _Chain(100, {{"drex_ev01", 22, 0, Write::Value(21, 3)}, {"drex_H07", 10}}, kEnd);
      case 110: case 111: case 112: case 113:
        return _Chain(110, {{"luvo_evAA", 80, counter}, {"luvo_H03", 74}, {"luvo_H04", 76}, {"luvo_evAAa"}}, kEnd);
      case 120: case 121: return _Chain(120, {{"luvo_ev10", 63, counter, 82, 83}, {"luvo_H05", 75}}, 122);
      case 122: return _Choice(15, 16, 123);
      case 123: if (_Pick({{0, 125}, {1, 127}})) continue; return _Stall(kNoResult);
      case 125: return _Chain(125, {{"luvo_H05a", Write::Off(82), Write::Value(83, 0)}}, kEnd);
      case 127: return _Chain(127, {{"luvo_H05b", Write::Lower(83)}}, kEnd);
      // Without a scene of her own the lead-in is followed by the path of the "OTHER" pick.
      case 130: SetSub(80); continue;
      case 140: case 141: return _Chain(140, {{"qwib_ev04", 153, counter}, {"qwib_H04", 158}}, kEnd);
      case 150: case 151: return _Chain(150, {{"qwib_ev02", 151, counter}, {"qwib_H03", 157}}, kEnd);
      case 160: case 161: return _Chain(160, {{"qov_ev11", 216, counter}, {"qov_H02", 224}}, kEnd);
      case 170:
        if (!MorningSubBranch()) return false;
        // The step table clears SUB.
        SetSub2(0);
        // Placed after the test above so that flag 21 goes down once, when the sub-branch is done,
        // and not on every call that waits for it.
        DecrementFlag(21);
        return true;
      default: return _Stall(kNoState);
    }
  }
  return _Stall(kNoState);
}

// Handles both halves of a selection for states 10 to 41: the even ten opens it, the state after
// it reads the answer. It returns true when the caller has to return *result, and false when SUB
// has moved and the caller should go on with the new state.
bool CStoryFlow::_SpecialSelection(int sub, bool* result) {
  // By selection state: whether the route-28000 heroine's scene is offered (→ 60), and the route-29000
  // heroine's scene with the state it leads to (none: nullptr).
  struct Offer {
    int state;
    bool luvo;
    const char* fenk;
    int fenkNext;
  };
  static const Offer kOffers[] = {
      {10, true, "fenk_H04", 70}, {20, false, "fenk_H04", 70}, {30, false, "fenk_H03", 80}, {40, true, nullptr, 0}};
  // sub / 10 - 1 maps 10 and 11 to entry 0, and 40 and 41 to entry 3. The clamp keeps an
  // unexpected state inside the array.
  const Offer& offer = kOffers[std::clamp(sub / 10 - 1, 0, 3)];
  if (sub == offer.state) {
    Slots slots;
    if (offer.luvo) slots[1] = StoryFlowFile("luvo_H02sp");
    if (offer.fenk != nullptr) slots[2] = StoryFlowFile(offer.fenk);
    slots[8] = kOther;
    *result = _Selection(slots, sub + 1);
    return true;
  }
  const int k = GetChoice();
  // A slot counts as picked only if this state offered it, so slot 2 at state 41 ends in a stall.
  if (k == 1 && offer.luvo) {
    SetSub(60);
  } else if (k == 2 && offer.fenk != nullptr) {
    SetSub(offer.fenkNext);
  } else if (k == 8) {
    SetSub(90);
  } else {
    *result = _Stall(kNoResult);
    return true;
  }
  return false;
}

bool CStoryFlow::ExecuteSpecialEventSp02() {
  const bool l57 = IsLatestFlagOfGroup(57, 50) || IsLatestFlagOfGroup(58, 50) || IsLatestFlagOfGroup(59, 50);
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kSpecialEventSp02, GetSub());
    const int sub = GetSub();
    switch (sub) {
      case 0: return _Chain(0, {{"ex_sp02"}}, 1);
      case 1:
        // Flag 107 is tested first, then 105 for a value of 1 to 9. Only when neither applies and
        // no flag of 57-59 is the latest does 90 skip the selection.
        if (IsFlag(107)) SetSub(l57 ? 10 : 20);
        else if (HoldsDayOneToNine(*this, 105)) SetSub(30);
        else SetSub(l57 ? 40 : 90);
        continue;
      case 10: case 11: case 20: case 21: case 30: case 31: case 40: case 41: {
        bool result = false;
        // When this returns false SUB is already on a chain's first state or on 90, and continue
        // runs it in the same call.
        if (_SpecialSelection(sub, &result)) return result;
        continue;
      }
      case 60: case 61: case 62:
        return _Chain(60, {{"s_ex_sp02_03_qj03"}, {"luvo_H02sp", 77}, {"s_ex_sp02_03_ms13"}}, kEnd);
      case 70: case 71: case 72:
        return _Chain(70, {{"s_ex_sp02_03_xw06"}, {"fenk_ev07", 108}, {"fenk_H04", 113}}, 73);
      case 73: return _Choice(22, 23, 74);
      case 74:
        // Has to come before _Pick, which moves SUB and lets the loop leave this state. Index 1 is
        // among the pairs below, so the flag is never written for a pick that stalls.
        if (GetChoice() == 1) SetFlag(117, true);
        if (_Pick({{0, 75}, {1, 77}})) continue;
        return _Stall(kNoResult);
      case 75: return _Chain(75, {{"fenk_H06", 114}}, kEnd);
      case 77: return _Chain(77, {{"fenk_H05", 115}}, kEnd);
      case 80: case 81: case 82:
        return _Chain(80, {{"s_ex_sp02_05_xw07"}, {"fenk_H03", 112}, {"s_ex_sp02_05_tk17"}}, kEnd);
      case 90: return _Chain(90, {{"ex_ev05"}}, 91);
      case 91: return _Choice(35, 36, 92);
      case 92: if (_Pick({{0, 100}, {1, 110}})) continue; return _Stall(kNoResult);
      // The next state is worked out when the file is handed over, so the chain is fixed by the
      // flags as they stand before the file has run.
      case 100: return _Chain(100, {{"s_ex_ev05_01_01"}}, IsFlag(406) ? 120 : IsFlag(455) ? 130 : 140);
      case 110:
        // The first flag found decides, from 508 down to 500-502. With 507 and 504 both set the
        // result is 160, and 190 is left for none of them.
        SetSub(IsFlag(508)                                 ? 150
               : IsFlag(506) || IsFlag(507)                ? 160
               : IsFlag(504) || IsFlag(505)                ? 170
               : IsFlag(500) || IsFlag(501) || IsFlag(502) ? 180
                                                           : 190);
        continue;
      case 120: case 121: case 122:
        return _Chain(120, {{"tekz_ev02", 401}, {"tekz_H04", 407}, {"tekz_H05", 408}}, kEnd);
      case 130: case 131: case 132:
        return _Chain(130, {{"zomp_ev01", 450}, {"zomp_H04", 456}, {"zomp_H05", 457}}, kEnd);
      case 140: case 141: return _Chain(140, {{"kesj_ev01", 350}, {"kesj_H04", 354}}, kEnd);
      case 150: case 151: case 152: case 153:
        return _Chain(150, {{"b_ex_ev05_02_06"}, {"gafx_ev03", 502}, {"gafx_H04", 509}, {"gafx_H05", 510}}, kEnd);
      case 160: case 161: case 162:
        return _Chain(160, {{"b_ex_ev05_02_07"}, {"gafx_ev02", 501}, {"gafx_H03", 508}}, kEnd);
      case 170: case 171: case 172:
        return _Chain(170, {{"b_ex_ev05_02_08"}, {"gafx_H02b", 507}, {"b_ex_ev05_02_18"}}, kEnd);
      case 180: case 181: case 182:
        return _Chain(180, {{"b_ex_ev05_02_09"}, {"gafx_H01b", 505}, {"b_ex_ev05_02_19"}}, kEnd);
      case 190: return _Chain(190, {{"b_ex_ev05_02_10"}}, kEnd);
      default: return _Stall(kNoState);
    }
  }
  return _Stall(kNoState);
}

bool CStoryFlow::ExecuteSpecialEventSp03Step() {
  const bool l57 = IsLatestFlagOfGroup(57, 50) || IsLatestFlagOfGroup(58, 50) || IsLatestFlagOfGroup(59, 50);
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kSpecialEventSp03Step, GetSub());
    const int sub = GetSub();
    switch (sub) {
      case 0: return _Chain(0, {{"ex_sp03"}}, 1);
      case 1:
        // Asks for 107 to be the latest of its group; the special event before this one only asks
        // whether it is set.
        if (IsLatestFlagOfGroup(107, 100)) SetSub(l57 ? 10 : 20);
        else if (IsFlag(105) && !IsFlag(112)) SetSub(30);
        else SetSub(l57 ? 40 : 50);
        continue;
      case 10: case 11: case 20: case 21: case 30: case 31: case 40: case 41: {
        bool result = false;
        if (_SpecialSelection(sub, &result)) return result;
        continue;
      }
      case 50: SetSub(90); continue;
      case 60: case 61: case 62:
        return _Chain(60, {{"ex_sp03_03_qj03"}, {"luvo_H02sp", 77}, {"ex_sp03_03_qj03a"}}, kEnd);
      // Two links where the event above has three, so the choice sits at 72 and its answer at 73.
      case 70: case 71: return _Chain(70, {{"ex_sp03_03_xw06"}, {"fenk_H04", 113}}, 72);
      case 72: return _Choice(22, 23, 73);
      case 73:
        if (GetChoice() == 1) SetFlag(117, true);
        if (_Pick({{0, 74}, {1, 76}})) continue;
        return _Stall(kNoResult);
      case 74: return _Chain(74, {{"fenk_H06", 114}}, kEnd);
      case 76: return _Chain(76, {{"fenk_H05", 115}}, kEnd);
      case 80: case 81: case 82:
        return _Chain(80, {{"ex_sp03_03_xw07"}, {"fenk_H03", 112}, {"ex_sp03_03_xw07a"}}, kEnd);
      case 90: return _Chain(90, {{"ex_ev06"}}, 91);
      case 91: return _Choice(35, 36, 92);
      case 92: if (_Pick({{0, 95}, {1, 100}})) continue; return _Stall(kNoResult);
      // Goes to a separate decision state, so the flags are read on the call after the file and
      // not when it starts.
      case 95: return _Chain(95, {{"ex_ev06_01_01"}}, 96);
      case 96:
        // Each test pairs a flag that must be set with one that the chain itself sets, so a chain
        // already played gives way to the next. After 120 has set 450, the test for 130 holds
        // until 451 is set there.
        SetSub(IsFlag(406) && !IsFlag(401)   ? 110
               : IsFlag(455) && !IsFlag(450) ? 120
               : IsFlag(450) && !IsFlag(451) ? 130
               : IsFlag(350)                 ? 150
                                             : 140);
        continue;
      case 100: return _Chain(100, {{"ex_ev06_01_02"}}, 101);
      case 101: {
        const bool early = IsFlag(504) || IsFlag(505);
        int next = 200;
        // Without 508 the earlier flags pick between 170, 180 and 190. With 508 and 502 both set,
        // 506 leads to 170, then 504, or 505 without 507, to 180. For example 505 and 507 without
        // 504 and 506 leave 200.
        if (!IsFlag(508)) next = IsFlag(506) || IsFlag(507) ? 170 : early ? 180 : 190;
        else if (!IsFlag(502)) next = 160;
        else if (IsFlag(506)) next = 170;
        else if (IsFlag(504) || (IsFlag(505) && !IsFlag(507))) next = 180;
        SetSub(next);
        continue;
      }
      case 110: case 111: case 112:
        return _Chain(110, {{"tekz_ev02", 401}, {"tekz_H04", 407}, {"tekz_H05", 408}}, kEnd);
      case 120: case 121: case 122:
        return _Chain(120, {{"zomp_ev01", 450}, {"zomp_H04", 456}, {"zomp_H05", 457}}, kEnd);
      case 130: return _Chain(130, {{"zomp_ev02", 451}}, kEnd);
      case 140: case 141: return _Chain(140, {{"kesj_ev01", 350}, {"kesj_H04", 354}}, kEnd);
      case 150: return _Chain(150, {{"ex_ev06_01_07"}}, kEnd);
      case 160: case 161: case 162: case 163:
        return _Chain(160, {{"ex_ev06_02_08"}, {"gafx_ev03", 502}, {"gafx_H04", 509}, {"gafx_H05", 510}}, kEnd);
      case 170: case 171: case 172:
        return _Chain(170, {{"ex_ev06_02_09"}, {"gafx_ev02", 501}, {"gafx_H03", 508}}, kEnd);
      case 180: case 181: case 182:
        return _Chain(180, {{"ex_ev06_02_10"}, {"gafx_H02b", 507}, {"ex_ev06_02_20"}}, kEnd);
      case 190: case 191: case 192:
        return _Chain(190, {{"ex_ev06_02_11"}, {"gafx_H01b", 505}, {"ex_ev06_02_21"}}, kEnd);
      case 200: return _Chain(200, {{"ex_ev06_01_12"}}, kEnd);
      default: return _Stall(kNoState);
    }
  }
  return _Stall(kNoState);
}

bool CStoryFlow::ExecuteFreeTimeSelection() {
  // The route-check flags, the slot each heroine's scene goes in and her scene by the flag's value (1, 2, 3).
  struct Heroine {
    // flag holds a small number that selects the file: value 1 takes files[0]. A null entry means
    // there is no scene for that value.
    int flag;
    int slot;
    const char* files[3];
  };
  static const Heroine kHeroines[] = {
      {575, 1, {"luvo_H03", "luvo_H05", nullptr}},      {577, 3, {"qwib_H03", "qwib_H04", nullptr}},
      {578, 4, {"qov_H02", nullptr, nullptr}},          {579, 5, {"tekz_H01b", "tekz_H02", "tekz_H03"}},
      {581, 6, {"zomp_H01b", "zomp_H02", "zomp_H03"}},  {582, 7, {"gafx_H01a", "gafx_H02a", nullptr}},
  };
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kFreeTimeSelection, GetSub());
    const int sub = GetSub();
    switch (sub) {
      case 0: {
        // Must come before the loop, which reads flags 575 to 582 as the route checks leave them.
        // This machine does so in state 0 only, so the later states test the values the offer was
        // made from.
        UpdateRouteChecks();
        Slots slots;
        bool any = false;
        for (const Heroine& h : kHeroines) {
          const int v = GetFlag(h.flag);
          any = any || v != 0;
          // The range test has to precede the array access, as a value of 0 or above 3 would index
          // outside the three files.
          if (v >= 1 && v <= 3 && h.files[v - 1] != nullptr) slots[h.slot] = StoryFlowFile(h.files[v - 1]);
        }
        // With every flag at 0 there is nothing to offer and the day's follow-up scene is taken
        // without a selection.
        if (!any) {
          SetSub(700);
          continue;
        }
        return _Selection(slots, 1);
      }
      case 1:
        // The index is the slot number from kHeroines, and each heroine's states start at a
        // hundred of their own. 8 takes the same follow-up as an empty offer.
        if (_Pick({{1, 100}, {3, 200}, {4, 300}, {5, 400}, {6, 500}, {7, 600}, {8, 700}})) continue;
        return _Stall(kNoResult);
      // Value 1 offered luvo_H03, which is in the chain at 101. Any other value leads to the chain
      // with luvo_H05.
      case 100: SetSub(GetFlag(575) == 1 ? 101 : 110); continue;
      case 101: case 102: case 103: case 104:
        return _Chain(101, {{"luvo_evAA", 80}, {"luvo_H03", 74}, {"luvo_H04", 76}, {"luvo_evAAa"}}, kEnd);
      case 110: case 111: return _Chain(110, {{"luvo_ev10", 63, 82, Write::Value(83, 3)}, {"luvo_H05", 75}}, 112);
      case 112: return _Choice(15, 16, 113);
      case 113: if (_Pick({{0, 120}, {1, 130}})) continue; return _Stall(kNoResult);
      case 120: return _Chain(120, {{"luvo_H05a", Write::Off(82), Write::Value(83, 0)}}, kEnd);
      case 130: return _Chain(130, {{"luvo_H05b", Write::Lower(83)}}, kEnd);
      case 200: SetSub(GetFlag(577) == 1 ? 201 : 210); continue;
      case 201: case 202: case 203: return _Chain(201, {{"qwib_ev02", 151}, {"qwib_H03", 157}, {"qwib_ev02a"}}, kEnd);
      case 210: case 211: case 212: return _Chain(210, {{"qwib_ev04", 153}, {"qwib_H04", 158}, {"qwib_ev04a"}}, kEnd);
      case 300: case 301: case 302: return _Chain(300, {{"qov_ev11", 216}, {"qov_H02", 224}, {"qov_ev11a"}}, kEnd);
      case 400: return _Chain(400, {{"sen_tekz_01"}}, 401);
      case 401: SetSub(GetFlag(579) == 1 ? 402 : GetFlag(579) == 2 ? 410 : 420); continue;
      case 402: case 403: case 404: return _Chain(402, {{"sen_tekz_02"}, {"tekz_H01b", 404}, {"sen_tekz_12"}}, kEnd);
      // Follows the order of the files in kHeroines: 1 plays tekz_H01b, 2 tekz_H02, and any other
      // value tekz_H03.
      case 410: case 411: case 412: return _Chain(410, {{"sen_tekz_03"}, {"tekz_H02", 405}, {"sen_tekz_13"}}, kEnd);
      case 420: case 421: case 422: return _Chain(420, {{"sen_tekz_04"}, {"tekz_H03", 406}, {"sen_tekz_14"}}, kEnd);
      case 500: return _Chain(500, {{"sen_zomp_01"}}, 501);
      case 501: SetSub(GetFlag(581) == 1 ? 502 : GetFlag(581) == 2 ? 510 : 520); continue;
      case 502: case 503: case 504: return _Chain(502, {{"sen_zomp_02"}, {"zomp_H01b", 453}, {"sen_zomp_12"}}, kEnd);
      case 510: case 511: case 512: return _Chain(510, {{"sen_zomp_03"}, {"zomp_H02", 454}, {"sen_zomp_13"}}, kEnd);
      case 520: case 521: case 522: return _Chain(520, {{"sen_zomp_04"}, {"zomp_H03", 455}, {"sen_zomp_14"}}, kEnd);
      case 600: return _Chain(600, {{"sen_gafx_01"}}, 601);
      case 601: SetSub(GetFlag(582) == 1 ? 602 : 610); continue;
      case 602: case 603: case 604: return _Chain(602, {{"sen_gafx_02"}, {"gafx_H01a", 504}, {"sen_gafx_12"}}, kEnd);
      case 610: case 611: case 612: return _Chain(610, {{"sen_gafx_03"}, {"gafx_H02a", 506}, {"sen_gafx_13"}}, kEnd);
      case 700: {
        // The day's follow-up scene; on a day without one the talk starts with nothing played.
        const int day = IntA(IA_DAY);
        const std::string file = day == 11 || day == 12 || day == 15 ? StoryFlowFile("SCENE11_02_01")
                                 : day == 18                          ? StoryFlowFile("SCENE18_02_01")
                                                                      : std::string();
        // Plays and finishes in the same call, so SUB is back at 0 when the machine reports its
        // end.
        PlaySubScript(file);
        return _Finish();
      }
      default: return _Stall(kNoState);
    }
  }
  return _Stall(kNoState);
}
