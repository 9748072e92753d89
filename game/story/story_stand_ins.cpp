// Plain forms of story machines whose full forms come later: the morning sub-branch of day 10 plays its opening
// file, days 23 to 25 pass, and the routes and replay twins play one file. Their issues replace this file.
#include "base/debug/debug_print.h"
#include "game/story/story_flow.h"
#include "game/story/story_slots.h"

using namespace VaduZiriZOV4er;
using namespace Story;

// The morning sub-branch of day 10 (on SUB2) in its plain form: its opening file, and it has finished.
bool CStoryFlow::MorningSubBranch() {
  OnMachineState(StepTable::Machine::kMorningSubBranch, GetSub2());
  if (GetSub2() != 0) return _Stall("状態がありません");
  PlaySub2Script("scr\\asa_sub10.txt");
  SetSub2(0);
  return true;
}

// ---- the later days, the routes and the evening event in their plain forms -------------------------------
// Days 23 to 25 pass at once to the next day; day 26 gives the time-limit ending. Each route marks itself in
// the progress stage, plays the credits and has finished. The evening event plays its opening file and has
// finished at the next call; the replay twins play their first file.

int CStoryFlow::_PassDay(int next) {
  SetStep(next);
  return WHOLE_DAY_DONE;
}

int CStoryFlow::Day23() { return _PassDay(24000); }
int CStoryFlow::Day24() { return _PassDay(25000); }
int CStoryFlow::Day25() { return _PassDay(26000); }

int CStoryFlow::Day26() {
  DebugPrint("【タイムリミットＥＮＤ】");
  PlaySubScript("scr\\staff.txt");
  SetSub(0);
  return WHOLE_DAY_DONE;
}

bool CStoryFlow::_PassRoute(int marker) {
  if (GetSub() != 0) return _Stall("状態がありません");
  IntA(IA_DAY2_PASSED) = marker;
  PlaySubScript("scr\\staff.txt");
  SetSub(0);
  return true;
}

bool CStoryFlow::RouteDrex() { return _PassRoute(2); }
bool CStoryFlow::RouteLuvo() { return _PassRoute(3); }
bool CStoryFlow::RouteFenk() { return _PassRoute(4); }
bool CStoryFlow::RouteVyx() { return _PassRoute(5); }
bool CStoryFlow::RouteQov() { return _PassRoute(6); }
// The true ending with F[565], else the harem ending with F[566], else the sisters ending.
bool CStoryFlow::RouteTrueHaremSisters() { return _PassRoute(IsFlag(565) ? 9 : IsFlag(566) ? 8 : 7); }

bool CStoryFlow::ActionSelectionSp03() {
  OnMachineState(StepTable::Machine::kActionSelectionSp03, GetSub2());
  switch (GetSub2()) {
    case 0:
      PlaySub2Script("scr\\ex_sp03.txt");
      SetSub2(1);
      return false;
    case 1:
      SetSub2(0);
      return true;
    default: return _Stall("状態がありません");
  }
}

bool CStoryFlow::_PlayFirstOfSequence(StepTable::Machine machine, const char* file) {
  OnMachineState(machine, GetSub2());
  if (GetSub2() != 0) return _Stall("状態がありません");
  PlaySub2Script(file);
  SetSub2(0);
  return true;
}

bool CStoryFlow::ReplayChoiceDrexH11() {
  return _PlayFirstOfSequence(StepTable::Machine::kReplayChoiceDrexH11, "scr\\drex_H11.txt");
}
bool CStoryFlow::ReplayChoiceLuvoH06() {
  return _PlayFirstOfSequence(StepTable::Machine::kReplayChoiceLuvoH06, "scr\\luvo_H06.txt");
}
bool CStoryFlow::ReplayChoiceQwibH09() {
  return _PlayFirstOfSequence(StepTable::Machine::kReplayChoiceQwibH09, "scr\\qwib_H09.txt");
}
