// Plain forms of story machines whose full forms come later: days 23 to 25 pass, and the routes play one file.
#include "base/debug/debug_print.h"
#include "game/story/story_flow.h"
#include "game/story/story_slots.h"

using namespace VaduZiriZOV4er;
using namespace Story;

// ---- the later days and the routes in their plain forms -------------------------------------------------
// Days 23 to 25 pass at once to the next day; day 26 gives the time-limit ending. Each route marks itself in
// the progress stage, plays the credits and has finished.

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
