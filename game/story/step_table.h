// The step table as data: every row of the story's step table, keyed by STEP, in flat arrays that the build
// generates from the table source game/story/step_table.steps (tools/steptable). The story flow
// (CStoryFlow::ExecuteStep) interprets the rows; the story walker reads the same arrays.
//
// A row of kind kArms holds arms tried in order: the first arm whose condition holds runs its actions in
// order (plays, flag writes, a move), an arm without a condition always holds. Conditions are disjunctions of
// conjunctions of tests on flag values (or, in the rows after a choice or an action selection, on the picked
// index). Choice rows hold their option ids, action-selection rows the nine candidate strings, machine rows the
// sub-machine they run and where STEP goes when it has finished.
#pragma once

#include <cstddef>
#include <cstdint>

namespace StepTable {

enum class TestOp : std::uint8_t {
  kEquals,     // F[flag] = value
  kNotEquals,  // F[flag] ≠ value
  kAtMost,     // F[flag] ≤ value
  kAbove,      // F[flag] > value
  kAllClear,   // F[flag] .. F[value] all 0
  kChoiceIs,   // the picked index (B[IB_CHOICE]) = value
  // In a whole-day machine: against the day (A[IA_DAY]) and the previous story day (the machine's own).
  kIsDay,        // F[flag] = day
  kIsPrev,       // F[flag] = prev
  kAtMostPrev,   // F[flag] ≤ prev
  kLatestOfGroup,  // F[flag] is set and the most recently set flag of the 50 from F[value] (IsLatestFlagOfGroup)
  kGlobalIs,       // the settings record's global H[flag] = value
};

struct Test {
  TestOp op;
  std::int16_t flag;
  std::int16_t value;
};

// A conjunction: tests [first, first + count).
struct Term {
  std::uint16_t first;
  std::uint16_t count;
};

// A disjunction: terms [first, first + count).
struct Condition {
  std::uint16_t first;
  std::uint16_t count;
};

enum class ActionOp : std::uint8_t {
  kPlay,        // PlayStepScript (files[file])
  kSetFlag,     // SetFlag (a, true)
  kClearFlag,   // SetFlag (a, false)
  kSetValue,    // SetFlagValue (a, b)
  kLowerValue,  // SetFlagValue (a, the value read just before − 1), no test for 0
  kDecrement,   // DecrementFlag (a)
  kSetIntA,     // A[a] := b
  kSetGlobal,   // H[a] := b
  kSetDay,      // SetDay (a)
  kMove,        // STEP := a (in a whole-day machine SUB := a)
  kFallBack,    // an error line naming the position, then STEP := a
  kRouteChecks, // UpdateRouteChecks
  kPlayStep,    // PlayStepScript (files[file]) also in a whole-day machine
  kExit,        // whole-day machine: STEP := a (SUB := 0) and the day is left (result 2)
  kDayEnd,      // whole-day machine: STEP := a, or (day + 1) × 1000 for 0, and the day is over (result 1)
  kSetIntB,     // B[a] := b
  kFinish,      // machine on SUB2 or SUB: it has finished (that level := 0, the caller goes on)
  kDebug,       // DebugPrint (files[file]): a marker line of the story (a route, an ending)
};

struct Action {
  ActionOp op;
  std::int16_t when;  // a condition that must hold for the action to run; -1: always
  std::int16_t file;  // kPlay: index into files
  std::int32_t a;
  std::int32_t b;
};

// Actions [first, first + count) when the condition holds (-1: always, the else arm).
struct Arm {
  std::int16_t when;
  std::uint16_t first;
  std::uint16_t count;
};

enum class RowKind : std::uint8_t {
  kArms,       // play, play in turn, day start, branch, answer, play-branch, flags, jump
  kChoice,     // option ids values[first .. first + count)
  kSelection,  // slot strings values[first .. first + 9) as file indices, -1 empty
  kMachine,    // sub-machine `machine`; on finish STEP := next
  kGameEnd,    // 33000
  kAddOnEnd,   // 44444
  kReplayEnd,  // 60000
  kWholeDay,   // whole-day machine `machine`; on result 1 STEP := next (at once when atOnce), on 2 at once
  kCandidates, // action selection of (slot, file, condition) triples values[first .. first + count)
};

// The sub-machines a machine row can run, by the position they run on.
enum class Machine : std::uint8_t {
  kNone,
  kEventEx02,
  kEventEx03,
  kSelectionS08_02,
  kEventEx04,
  kSpecialEventSp01,
  kChoiceLuvoH06,
  kChoiceDrexH11,
  kDay10Branch1,
  kDay10Branch2,
  kSpecialEventSp02,
  kSpecialEventSp03Step,
  kFreeTimeSelection,
  kMorningSubBranch,
  // The whole-day machines.
  kDay16,
  kDay17,
  kDay19,
  kDay22,
  kDay23,
  kDay24,
  kDay25,
  kDay26,
  // The heroine routes and the final endings, on SUB.
  kRouteDrex,
  kRouteLuvo,
  kRouteFenk,
  kRouteVyx,
  kRouteQov,
  kRouteTrueHaremSisters,
  // On SUB2: the special event of the whole-day evenings, the third two-option choice (of a route) and the
  // replay twins of the three two-option choices.
  kActionSelectionSp03,
  kChoiceQwibH09,
  kReplayChoiceDrexH11,
  kReplayChoiceLuvoH06,
  kReplayChoiceQwibH09,
};

struct Row {
  std::int32_t step;
  RowKind kind;
  Machine machine;
  bool onSub2;      // kMachine: the machine runs on SUB2 (cleared on finish) rather than SUB
  bool atOnce;      // kMachine: on finish the call goes on at once (else it ends)
  std::uint8_t day;
  std::uint16_t first;
  std::uint16_t count;
  std::int32_t next;  // kChoice, kSelection, kMachine: the STEP after the row
  std::int32_t line;  // line of the table source
};

// A machine given as data: its positions, rows keyed by SUB (positions[first .. first + count), sorted), or by
// SUB2 for a machine on SUB2 (the sub-machines that run while their caller's SUB stays). Moves in its rows move
// that level, plays go through PlaySubScript (PlaySub2Script).
struct DayMachine {
  Machine machine;
  std::int16_t prev;      // the previous story day of its tests; 0: day − 1
  bool onSub2;            // keyed by SUB2: it ends with kFinish rather than with the day
  bool onSub;             // keyed by SUB and run by a machine row (a route): it ends with kFinish, SUB := 0
  std::uint16_t first;
  std::uint16_t count;
  std::int32_t highest;   // the highest position
  std::int32_t line;      // line of the table source

  // The position, or null.
  const Row* Find(const Row* positions, std::int32_t sub) const;
};

struct Table {
  const Row* rows;  // sorted by step
  std::size_t rowCount;
  const Arm* arms;
  const Action* actions;
  const Condition* conditions;
  const Term* terms;
  const Test* tests;
  const std::int16_t* values;
  const char* const* files;
  std::size_t fileCount;
  // The STEPs past the stretch of story the table holds, whose rows come later: the first is where the story
  // goes on after the table's last day, the others enter later parts (the heroine routes, the endings). None
  // when the table holds all.
  const std::int32_t* frontier;
  std::size_t frontierCount;
  const Row* positions;
  const DayMachine* dayMachines;
  std::size_t dayMachineCount;

  // The row of the step, or null.
  const Row* Find(std::int32_t step) const;
  bool IsFrontier(std::int32_t step) const;
  // The whole-day machine given as data, or null.
  const DayMachine* FindDayMachine(Machine machine) const;
  // The first frontier STEP, or 0.
  std::int32_t FirstFrontier() const { return frontierCount > 0 ? frontier[0] : 0; }
};

// The story's table, generated from game/story/step_table.steps.
const Table& StoryTable();

}  // namespace StepTable
