#include "game/story/story_flow.h"

#include "base/debug/debug_print.h"
#include "game/story/story_slots.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"

#include <algorithm>

using VaduZiriZOV4er::DebugPrint;
using VaduZiriZOV4er::DebugPrintAlways;
using namespace Story;
using namespace StepTable;

namespace {

constexpr int kEnd = -1;              // a chain's last link ends the machine
constexpr int kDecisionBound = 16;    // decision states a call passes at most (the flows pass three)
constexpr int kSlotStringFirst = 101;  // S[101 + k] is slot k
constexpr int kChoiceTrans = 0;
constexpr int kSelectionTrans = 1;
constexpr int kSelectionFrames = 30;

std::string File(const std::string& stem) { return "scr\\" + stem + ".txt"; }

}  // namespace

// A file of a chain and the flags set after it was handed over.
struct CStoryFlow::Link {
  std::string stem;
  int flag1 = -1;
  int flag2 = -1;
};

const Row* Table::Find(std::int32_t step) const {
  const Row* end = rows + rowCount;
  const Row* row = std::lower_bound(rows, end, step, [](const Row& r, std::int32_t s) { return r.step < s; });
  return row != end && row->step == step ? row : nullptr;
}

// ---- the step table -----------------------------------------------------------------------------------------

int CStoryFlow::ExecuteStep() { return ExecuteStep(StoryTable()); }

int CStoryFlow::ExecuteStep(const Table& table) {
  // No chain of rows that start nothing is longer than the table; one that is would never end.
  for (std::size_t passed = 0; passed <= table.rowCount; ++passed) {
    const Row* row = table.Find(GetStep());
    if (row == nullptr) {
      _Stall("行がありません");
      return 0;
    }
    if (!_RunRow(table, *row)) return 0;
  }
  DebugPrintAlways("CGameMainScene::ExecuteStep() 場面のない行が続きすぎます step:%d__sub:%d__sub2:%d", GetStep(),
                   GetSub(), GetSub2());
  return 0;
}

bool CStoryFlow::_Holds(const Table& table, int condition) const {
  if (condition < 0) return true;
  const Condition& c = table.conditions[condition];
  for (int t = c.first; t < c.first + c.count; ++t) {
    const Term& term = table.terms[t];
    bool all = true;
    for (int i = term.first; all && i < term.first + term.count; ++i) {
      const StepTable::Test& test = table.tests[i];
      const int v = GetFlag(test.flag);
      switch (test.op) {
        case TestOp::kEquals: all = v == test.value; break;
        case TestOp::kNotEquals: all = v != test.value; break;
        case TestOp::kAtMost: all = v <= test.value; break;
        case TestOp::kAbove: all = v > test.value; break;
        case TestOp::kChoiceIs: all = GetChoice() == test.value; break;
        case TestOp::kAllClear:
          for (int f = test.flag; all && f <= test.value; ++f) all = GetFlag(f) == 0;
          break;
      }
    }
    if (all) return true;
  }
  return false;
}

bool CStoryFlow::_RunRow(const Table& table, const Row& row) {
  switch (row.kind) {
    case RowKind::kArms: {
      const Arm* arm = nullptr;
      for (int i = row.first; arm == nullptr && i < row.first + row.count; ++i) {
        if (_Holds(table, table.arms[i].when)) arm = &table.arms[i];
      }
      if (arm == nullptr) return _Stall("条件に合う分岐がありません");
      bool played = false;
      for (int i = arm->first; i < arm->first + arm->count; ++i) {
        const Action& a = table.actions[i];
        if (!_Holds(table, a.when)) continue;
        switch (a.op) {
          case ActionOp::kPlay:
            PlayStepScript(table.files[a.file]);
            played = true;
            break;
          case ActionOp::kSetFlag: SetFlag(a.a, true); break;
          case ActionOp::kClearFlag: SetFlag(a.a, false); break;
          case ActionOp::kSetValue: SetFlagValue(a.a, a.b); break;
          case ActionOp::kLowerValue: SetFlagValue(a.a, GetFlag(a.a) - 1); break;
          case ActionOp::kDecrement: DecrementFlag(a.a); break;
          case ActionOp::kSetIntA: IntA(a.a) = a.b; break;
          case ActionOp::kSetGlobal: Config().SetGlobal(a.a, a.b); break;
          case ActionOp::kSetDay: SetDay(a.a); break;
          case ActionOp::kMove: SetStep(a.a); break;
          case ActionOp::kFallBack:
            DebugPrintAlways("CGameMainScene::ExecuteStep() 条件に合う分岐がありません step:%d__sub:%d__sub2:%d",
                             GetStep(), GetSub(), GetSub2());
            SetStep(a.a);
            break;
        }
      }
      return !played;
    }
    case RowKind::kChoice: {
      DebugPrint("○選択肢＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
      IntB(IB_CHOICE) = row.count;
      for (int i = 0; i < row.count; ++i) IntB(IB_CHOICE_OPTION1 + i) = table.values[row.first + i];
      StartInnerScene(GAME_MAIN_SELECTION, kChoiceTrans, 0);
      EndPlayViewRun();
      SetStep(row.next);
      return false;
    }
    case RowKind::kSelection: {
      Slots slots;
      for (int k = 0; k < row.count && k < static_cast<int>(slots.size()); ++k) {
        const int file = table.values[row.first + k];
        if (file >= 0) slots[k] = table.files[file];
      }
      DebugPrint("○行動選択＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
      _OpenSelection(slots);
      SetStep(row.next);
      return false;
    }
    case RowKind::kMachine:
      if (!RunMachine(row.machine)) return false;
      if (row.onSub2) SetSub2(0);
      else SetSub(0);
      SetStep(row.next);
      return row.atOnce;
    case RowKind::kGameEnd:
      if (IntB(IB_SKIP_AHEAD) == 1) {
        CancelPlayViewRun();
      } else {
        Config().SetGlobal(GI_CLEARED, 1);
        JumpToTitle();
        NextStep();
      }
      return false;
    case RowKind::kAddOnEnd:
      if (IntB(IB_SKIP_AHEAD) != 1) {
        JumpToTitle();
        NextStep();
      } else {
        CancelPlayViewRun();
      }
      return false;
    case RowKind::kReplayEnd:
      RestorePlayViewState();
      return false;
  }
  return false;
}

bool CStoryFlow::_Stall(const char* what) {
  OnStall(what);
  const std::int32_t at[3] = {GetStep(), GetSub(), GetSub2()};
  if (!std::equal(std::begin(at), std::end(at), std::begin(m_StalledAt))) {
    std::copy(std::begin(at), std::end(at), std::begin(m_StalledAt));
    DebugPrintAlways("CGameMainScene %s step:%d__sub:%d__sub2:%d", what, at[0], at[1], at[2]);
  }
  return false;
}

// ---- the pieces of the sub-machines ------------------------------------------------------------------------

bool CStoryFlow::_Chain(int base, std::initializer_list<Link> links, int after, bool stepLevel) {
  const int i = GetSub() - base;
  if (i < 0 || i >= static_cast<int>(links.size())) return _Stall("状態がありません");
  const Link& link = links.begin()[i];
  const bool last = i + 1 == static_cast<int>(links.size());
  if (stepLevel) PlayStepScript(File(link.stem));
  else PlaySubScript(File(link.stem));
  SetSub(!last ? GetSub() + 1 : after == kEnd ? 0 : after);
  for (int flag : {link.flag1, link.flag2}) {
    if (flag >= 0) SetFlag(flag, true);
  }
  return last && after == kEnd;
}

void CStoryFlow::_OpenChoice(std::initializer_list<int> ids) {
  IntB(IB_CHOICE) = static_cast<int>(ids.size());
  int slot = IB_CHOICE_OPTION1;
  for (int id : ids) IntB(slot++) = id;
  StartInnerScene(GAME_MAIN_SELECTION, kChoiceTrans, 0);
  EndPlayViewRun();
}

void CStoryFlow::_OpenSelection(const Slots& slots) {
  for (std::size_t k = 0; k < slots.size(); ++k) GameData().m_String[kSlotStringFirst + k] = slots[k];
  StartInnerScene(GAME_MAIN_SELECTION_ACTION, kSelectionTrans, kSelectionFrames);
  EndPlayViewRun();
}

bool CStoryFlow::_Selection(const Slots& slots, int next) {
  DebugPrint("○行動選択＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
  _OpenSelection(slots);
  SetSub(next);
  return false;
}

bool CStoryFlow::_Choice(int first, int second, int next) {
  DebugPrint("○選択肢＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
  _OpenChoice({first, second});
  SetSub(next);
  return false;
}

bool CStoryFlow::_Finish() {
  SetSub(0);
  return true;
}

bool CStoryFlow::RunMachine(Machine machine) {
  switch (machine) {
    case Machine::kEventEx02: return ExecuteEventEx02();
    case Machine::kEventEx03: return ExecuteEventEx03();
    case Machine::kSelectionS08_02: return ExecuteSelectionS08_02();
    case Machine::kEventEx04: return ExecuteEventEx04();
    case Machine::kSpecialEventSp01: return ExecuteSpecialEventSp01();
    case Machine::kLuvoH06Sequence: return ExecuteLuvoH06Sequence();
    case Machine::kDrexH11Sequence: return ExecuteDrexH11Sequence();
    case Machine::kNone: break;
  }
  return _Stall("サブマシンがありません");
}

// ---- the sub-machines ---------------------------------------------------------------------------------------

bool CStoryFlow::ExecuteEventEx02() {
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kEventEx02, GetSub());
    switch (GetSub()) {
      case 0: return _Chain(0, {{"ex_ev02"}}, 1);
      case 1: SetSub(GetFlag(57) == 5 ? 2 : GetFlag(209) == 5 ? 10 : 20); continue;
      case 2: case 3: case 4: case 5: case 6:
        return _Chain(2, {{"ex_ev02_01_01"}, {"luvo_evAA", 80}, {"luvo_H03", 74}, {"luvo_H04", 76}, {"ex_ev02_01_11"}}, kEnd);
      case 10: case 11: case 12: return _Chain(10, {{"ex_ev02_01_02"}, {"gafx_H01a", 504}, {"ex_ev02_01_12"}}, kEnd);
      case 20: return _Chain(20, {{"ex_ev02_01_03"}}, 21);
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
        slots[5] = File(IsFlag(405) ? "tekz_H03" : IsFlag(403) ? "tekz_H02" : "tekz_H01b");
        slots[6] = File(IsFlag(454) ? "zomp_H03" : IsFlag(452) ? "zomp_H02" : "zomp_H01b");
        slots[8] = "NONE";
        return _Selection(slots, 3);
      }
      case 3:
        switch (GetChoice()) {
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
    for (int f = first; f <= last; ++f) {
      if (IsFlag(f)) return true;
    }
    return false;
  };
  auto luvo = [&]() -> std::string {
    if ((GetFlag(57) == 8 || GetFlag(58) == 8 || GetFlag(59) == 8) && !anySet(60, 71)) return "luvo_H02sp";
    if ((!IsFlag(52) && !IsFlag(53)) || anySet(54, 71)) {
      DebugPrint("○行動選択 S08_02 例外：luvo_ の条件が成立しません");
      return {};
    }
    return "luvo_H02";
  };
  auto fenk = [&]() -> std::string {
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
        if (first.empty() && second.empty()) return _Finish();
        SetSub(1);
        continue;
      }
      case 1: {
        Slots slots;
        if (const std::string first = luvo(); !first.empty()) slots[1] = File(first);
        if (const std::string second = fenk(); !second.empty()) slots[2] = File(second);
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
  const int gv = IsFlag(504) || IsFlag(505) ? 0 : 1;
  static const char* const kTekz[] = {"tekz_H03", "tekz_H02", "tekz_H01b"};
  static const char* const kZomp[] = {"zomp_H03", "zomp_H02", "zomp_H01b"};
  const std::string t = kTekz[tv];
  const std::string z = kZomp[zv];
  const std::string g = gv == 0 ? "gafx_H02a" : "gafx_H01a";
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(Machine::kEventEx04, GetSub());
    const int sub = GetSub();
    switch (sub) {
      case 0: return _Chain(0, {{"ex_ev04"}}, 1);
      case 1: SetSub(IsFlag(406) ? 10 : IsFlag(455) ? 20 : 30); continue;
      case 10: case 20: case 30: {
        Slots slots;
        if (sub != 10) slots[5] = File(t);
        if (sub != 20) slots[6] = File(z);
        slots[7] = File(g);
        return _Selection(slots, sub + 1);
      }
      case 11: case 21: case 31: {
        const int k = GetChoice();
        const bool offered = (k == 5 && sub != 11) || (k == 6 && sub != 21) || k == 7;
        if (!offered) return _Stall("選択結果がありません");
        SetSub(k == 5 ? 60 : k == 6 ? 40 : 50);
        continue;
      }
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
        int next = 50;
        if (fenkSix && luvoEight) {
          next = 10;
        } else if ((fiveOrSix(102) && latest(102, 100)) || (fiveOrSix(103) && latest(103, 100))) {
          next = 20;
        } else if (GetFlag(107) == 9) {
          next = GetFlag(59) == 8 && l57 ? 30 : 40;
        } else if ((GetFlag(106) != 6 && GetFlag(106) != 8) || IsFlag(112)) {
          next = l57 && !IsFlag(77) ? 60 : 100;
        }
        SetSub(next);
        continue;
      }
      case 10: case 20: case 30: case 40: case 50: case 60: {
        Slots slots;
        if (sub == 10 || sub == 30 || sub == 60) slots[1] = File("luvo_H02sp");
        if (sub != 60) slots[2] = File(sub == 10 || sub == 20 ? "fenk_H02" : sub == 50 ? "fenk_H03" : "fenk_H04");
        slots[8] = other;
        return _Selection(slots, sub + 1);
      }
      case 11: case 21: case 31: case 41: case 51: case 61: {
        const int k = GetChoice();
        const int at = sub - 1;
        if (k == 8) {
          SetSub(100);
        } else if (k == 1 && (at == 10 || at == 30 || at == 60)) {
          SetSub(80);
        } else if (k == 2 && at != 60) {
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
        if (early && !IsFlag(506) && !IsFlag(507)) return _Chain(101, {{"ex_sp01_02_02"}}, 140, true);
        if (!early && !IsFlag(506)) return _Chain(101, {{"ex_sp01_02_03"}}, 150, true);
        return _Chain(101, {{"ex_sp01_02_01"}}, 130, true);
      }
      case 110: case 111: case 112: return _Chain(110, {{"ex_sp01_03_06"}, {"fenk_ev07", 108}, {"fenk_H04", 113}}, 113);
      case 113: return _Choice(22, 23, 114);
      case 114:
        switch (GetChoice()) {
          case 0: SetSub(115); continue;
          case 1: SetFlag(117, true); SetSub(117); continue;
          default: break;
        }
        return _Stall("選択結果がありません");
      case 115: return _Chain(115, {{"fenk_H06", 114}}, 160);
      case 117: return _Chain(117, {{"fenk_H05", 115}}, 160);
      case 120: case 121: case 122: return _Chain(120, {{"ex_sp01_05_07"}, {"fenk_H03", 112}, {"ex_sp01_01_17"}}, 160);
      case 130: case 131: case 132: return _Chain(130, {{"gafx_ev02", 501}, {"gafx_H03", 508}, {"ex_sp01_02_11"}}, 160);
      case 140: case 141: return _Chain(140, {{"gafx_H02b", 507}, {"ex_sp01_02_12"}}, 160);
      case 150: case 151: return _Chain(150, {{"gafx_H01b", 511, 505}, {"ex_sp01_02_13"}}, 160);
      case 160: return _Finish();
      default: return _Stall("状態がありません");
    }
  }
  return _Stall("状態がありません");
}

bool CStoryFlow::ExecuteLuvoH06Sequence() {
  return _ThreePartSequence(Machine::kLuvoH06Sequence, "luvo_H06", 78, 45);
}

bool CStoryFlow::ExecuteDrexH11Sequence() {
  return _ThreePartSequence(Machine::kDrexH11Sequence, "drex_H11", 14, 43);
}

bool CStoryFlow::_ThreePartSequence(Machine machine, const char* stem, int flag, int firstId) {
  const std::string name = stem;
  for (int pass = 0; pass < kDecisionBound; ++pass) {
    OnMachineState(machine, GetSub2());
    switch (GetSub2()) {
      case 0:
        PlaySub2Script(File(name));
        SetFlag(flag, true);
        SetSub2(1);
        return false;
      case 1:
        _OpenChoice({firstId, firstId + 1});
        SetSub2(2);
        return false;
      case 2:
        if (GetChoice() != 0 && GetChoice() != 1) return _Stall("選択結果がありません");
        SetSub2(GetChoice() == 0 ? 10 : 20);
        continue;
      case 10:
      case 20:
        PlaySub2Script(File(name + (GetSub2() == 10 ? "a" : "b")));
        SetSub2(30);
        return false;
      case 30:
        PlaySub2Script(File(name + "c"));
        SetSub2(0);
        return true;
      default: return _Stall("状態がありません");
    }
  }
  return _Stall("状態がありません");
}
