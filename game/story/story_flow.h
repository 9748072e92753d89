// CStoryFlow: what moves the story on. The step table (ExecuteStep) runs the row of the current STEP of a
// StepTable::Table and goes on over rows that start nothing; the day sub-machines run one event of a day on
// SUB (or SUB2) and tell the table when it is over. Both reach the world only through the operations below
// (the launchers, the inner scenes, the ends), which the story scene implements for the running game and the
// story walker (tools/storywalk) with a recording host.
//
// A sub-machine keeps nothing between calls: candidate files and variants are recomputed from the flags at
// every call. It returns false while it has started a scene (or cannot go on: a SUB naming no state or a
// result its state does not list, each logged once for the position) and true when its event is over, with
// SUB and SUB2 0.
//
// Game thread only.
#pragma once

#include "game/story/step_table.h"
#include "game/story/story_progress.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

class CStoryFlow : public CStoryProgress {
 public:
  using CStoryProgress::CStoryProgress;

  // The nine candidate strings of an action selection, slot k = S[101 + k]; empty: nothing offered.
  using Slots = std::array<std::string, 9>;

  // -- what the story asks of its host
  // Plays the file on the talk of the mode and starts the inner talk scene; the three differ in the level
  // of the position their log line marks.
  virtual void PlayStepScript(const std::string& file) = 0;
  virtual void PlaySubScript(const std::string& file) = 0;
  virtual void PlaySub2Script(const std::string& file) = 0;
  // B[IB_INNER_SCENE_KIND] = kind and the inner scene starts with the transition.
  virtual void StartInnerScene(int kind, int transKind, int transFrames) = 0;
  // At a decision point: a play-view run that has reached it ends.
  virtual void EndPlayViewRun() = 0;
  // At the game end or an add-on end reached by a play-view run: the state of the run's start comes back.
  virtual void CancelPlayViewRun() = 0;
  // The end of a replay: back to the replay screen.
  virtual void RestorePlayViewState() = 0;
  // The game end and the add-on end: to the title through the jump scene (transition 1 over 30 frames).
  virtual void JumpToTitle() = 0;

  // -- the step table: runs rows from the current STEP until one starts a scene (or STEP has no row). The
  // story's own table, or the one given. The result is not used.
  int ExecuteStep();
  int ExecuteStep(const StepTable::Table& table);

  // -- the sub-machines
  bool ExecuteEventEx02();
  bool ExecuteEventEx03();
  bool ExecuteSelectionS08_02();
  bool ExecuteEventEx04();
  bool ExecuteSpecialEventSp01();
  // The two-option choice machines on SUB2: an intro (its flag set as it starts), a two-option choice, one of
  // two follow-ups, a closing scene. The third is the route machine's.
  bool ChoiceDrexH11();
  bool ChoiceLuvoH06();
  bool ChoiceQwibH09();
  // The morning branches of day 10, the special events 2 and 3, the route-check selection of days 11, 12, 15
  // and 18.
  bool ExecuteDay10Branch1();
  bool ExecuteDay10Branch2();
  bool ExecuteSpecialEventSp02();
  bool ExecuteSpecialEventSp03Step();
  bool ExecuteFreeTimeSelection();
  // The morning sub-branch of day 10, on SUB2: a side event picked in an action selection among up to three.
  bool MorningSubBranch();
  // The special event of the whole-day evenings, on SUB2.
  bool ActionSelectionSp03();
  // The heroine routes (27000-31000) and the final endings (32000), on SUB.
  bool RouteDrex();
  bool RouteLuvo();
  bool RouteFenk();
  bool RouteVyx();
  bool RouteQov();
  bool RouteTrueHaremSisters();
  // The replay twins of the two-option choice machines, on SUB2: the options picked in some game (the masks
  // H[60]-H[62]) can be picked; no flag is written.
  bool ReplayChoiceDrexH11();
  bool ReplayChoiceLuvoH06();
  bool ReplayChoiceQwibH09();
  bool RunMachine(StepTable::Machine machine);

  // -- the whole-day machines: one call runs positions (SUB) until one starts a scene or the day is left.
  enum WholeDayResult {
    WHOLE_DAY_WAIT = 0,      // a scene was started, or nothing can be done; the step table's call ends
    WHOLE_DAY_DONE = 1,      // the day is over: STEP is the next day's start, SUB 0
    WHOLE_DAY_STEP_SET = 2,  // the day is left for the STEP the machine set (a route or the endings), SUB 0
  };
  int ExecuteDay16();
  int ExecuteDay17();
  int ExecuteDay19();
  int ExecuteDay22();
  int Day23();
  int Day24();
  int Day25();
  int Day26();
  // The whole-day machine given as data in the table.
  int RunWholeDay(const StepTable::Table& table, StepTable::Machine machine);

  // Called with every stall: a row or state that cannot go on (its error line is written once a position).
  virtual void OnStall(const char* what) { (void)what; }
  // Called with every state a sub-machine runs (SUB, or SUB2 for the sequences), before it runs it.
  virtual void OnMachineState(StepTable::Machine machine, int state) {
    (void)machine;
    (void)state;
  }

 private:
  struct Write;
  struct Link;
  // A whole-day machine being run: its moves go to SUB; the days its tests compare with.
  struct DayLevel {
    int day;
    int prev;
    bool sub2;  // a machine on SUB2: moves and plays on that level
  };
  enum class Flow { kAtOnce, kWait, kDayDone, kStepSet, kFinished };
  // The row of the step table (`level` null) or the position of a whole-day machine.
  Flow _RunRow(const StepTable::Table& table, const StepTable::Row& row, const DayLevel* level = nullptr);
  bool _Holds(const StepTable::Table& table, int condition, const DayLevel* level = nullptr) const;
  int _RunDayMachine(const StepTable::Table& table, const StepTable::DayMachine& machine);
  // A machine row's machine: the table's machine on SUB2 when it gives one, else the story's.
  bool _RunMachine(const StepTable::Table& table, StepTable::Machine machine);
  bool _RunSub2Machine(const StepTable::Table& table, const StepTable::DayMachine& machine);
  bool _RunDataMachine(StepTable::Machine machine);
  // Plays link SUB − base of the links (through PlayStepScript when `stepLevel`), writes its flags and moves
  // SUB to the next link, or after the last to `after`; true only after the last link when `after` is kEnd.
  bool _Chain(int base, std::initializer_list<Link> links, int after, bool stepLevel = false);
  // The choice and selection starts of the machines and the table: debug line, slots, inner scene, the end of
  // a play-view run at its goal.
  void _OpenChoice(std::initializer_list<int> ids);
  void _OpenSelection(const Slots& slots);
  bool _Selection(const Slots& slots, int next);
  bool _Choice(int first, int second, int next);
  bool _Finish();
  // SUB := the state the picked index leads to, of (index, state) pairs; false when the pick is none of them.
  bool _Pick(std::initializer_list<std::pair<int, int>> answers);
  // The selection states 10-41 that the special events 2 and 3 share (the route-28000 and route-29000
  // heroines' scenes, or "OTHER"): true when the call ends, with its result in `*result`; false when SUB has
  // moved on and the call goes on.
  bool _SpecialSelection(int sub, bool* result);
  // Logs one error line naming the position (once until the position changes); false.
  bool _Stall(const char* what);

  std::int32_t m_StalledAt[3] = {-1, -1, -1};
};
