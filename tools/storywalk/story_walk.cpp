/*
 * Plays the step table through the story flow with a recording host in place of scenes, and checks
 * the table's own structure. A walk takes the table without its stop row, prepares a new game,
 * calls the flow until a decision is pending, answers it and calls on until the flow stops. The
 * exploration drives the same advance and answer steps through every offered answer, restoring the
 * host's records between branches. The table check follows rows and positions as a graph, without
 * running the flow. Findings are plain texts, sorted at the end against the known ones by exact
 * comparison.
 */
#include "tools/storywalk/story_walk.h"

#include "game/story/choice_result.h"
#include "game/story/story_slots.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <unordered_set>

namespace VaduZiriZOV4er::Tools {

using namespace StepTable;
using namespace Story;

namespace {

// Slot k of an action selection lies in string 101 + k, so the nine slots take strings 101 to 109.
constexpr int kSlotStringFirst = 101;
constexpr int kSlotCount = 9;
// Running out counts as a stall in a walk, so a story that keeps moving without reaching a stop
// still ends.
constexpr int kCallBudget = 100000;       // calls of one walk
constexpr std::size_t kNodeBudget = 400000;  // decision points of one exploration
constexpr int kExplorationPasses = 4;        // explorations made again with flags found tested
// States are looked for at 0 to 1023; a machine state numbered higher would be missed by the probe
// and so by the unreached list.
constexpr int kProbeStates = 1024;        // sub-machine states looked for
constexpr std::int32_t kCatalogueFirst = 51000;
constexpr std::int32_t kCatalogueLast = 57999;
const std::int32_t kEntrySteps[] = {0, 2000, 40000, 40100};

// Compared word for word with the first stall a probed machine reports. If the flow's wording
// changes, this must change with it, or numbers without a state are counted as states.
const char* const kNoStateStall = "状態がありません";

// These words stand in the file table beside real names, so each place that collects files from
// slots must leave them out.
bool IsSlotWord(const std::string& s) { return s == "OTHER" || s == "NONE"; }

// The offered slots of the pending action selection.
std::vector<int> OfferedSlots(const CWalkHost& host) {
  // The result holds slot numbers, not places in the list: with only slots 0 and 4 filled it is
  // {0, 4}, and 4 is the answer to give.
  std::vector<int> slots;
  for (int k = 0; k < kSlotCount; ++k) {
    if (!host.data.m_String[kSlotStringFirst + k].empty()) slots.push_back(k);
  }
  return slots;
}

// The answers a decision point offers: a choice's indices, an action selection's slots.
std::vector<int> Answers(const CWalkHost& host) {
  // Must run before Answer, which overwrites B[IB_CHOICE]: until then the cell holds the number of
  // options, afterwards the picked index.
  if (host.pendingInner == GAME_MAIN_SELECTION_ACTION) return OfferedSlots(host);
  // A two-option choice may have one option disabled (B[IB_CHOICE_DISABLE] 1: the second, 2: the first).
  const int count = host.data.m_IntB[IB_CHOICE];
  // The index to leave out, or -1 for none. With two options and a disable value of 1 it is 1, so
  // only answer 0 is offered.
  const int disabled = count == 2 && host.data.m_IntB[IB_CHOICE_DISABLE] == 1 ? 1
                       : host.data.m_IntB[IB_CHOICE_DISABLE] == 2           ? 0
                                                                            : -1;
  std::vector<int> answers;
  // At most three options are offered. A count of zero gives an empty list, which a walk takes as
  // a stall.
  for (int i = 0; i < count && i < 3; ++i) {
    if (i != disabled) answers.push_back(i);
  }
  return answers;
}

// Gives the pending decision its answer. The kind is read first because pendingInner is cleared at
// the end; only a choice has its result applied, while an action selection just leaves the slot
// number in B[IB_CHOICE]. The next Advance lets the flow act on it.
void Answer(CWalkHost& host, int answer) {
  const bool choice = host.pendingInner == GAME_MAIN_SELECTION;
  host.data.m_IntB[IB_CHOICE] = answer;
  if (choice) ApplyChoiceResult(host, answer, -1);
  host.events.push_back({WalkEvent::kAnswer, std::to_string(answer), host.GetStep()});
  host.pendingInner = 0;
}

// The table without the row of `step`, so that a walk stops there even when a row moves on to it in the middle
// of a call; its rows are kept in `storage`.
Table Without(const Table& table, std::int32_t step, std::vector<Row>* storage) {
  // The returned view points into the storage, which must outlive it and stay unchanged; the other
  // arrays are still those of the given table. A step that no row has, such as -1, leaves all rows
  // in.
  storage->assign(table.rows, table.rows + table.rowCount);
  storage->erase(std::remove_if(storage->begin(), storage->end(), [step](const Row& r) { return r.step == step; }),
                 storage->end());
  Table view = table;
  view.rows = storage->data();
  view.rowCount = storage->size();
  return view;
}

// kLater is a frontier step other than the wanted one. Walk reports kBudget as a stall, and kEnded
// sets none of its result flags.
enum class Stop { kDecision, kUntil, kLater, kStalled, kEnded, kBudget };

// Calls the step table (each started talk counts as played out at once) until a decision point is pending.
Stop Advance(CWalkHost& host, const Table& table, std::int32_t until, int* budget) {
  for (;;) {
    // Tested before the frontier, since the wanted step may itself be a frontier step and must
    // then count as reached.
    if (host.GetStep() == until) return Stop::kUntil;
    if (table.IsFrontier(host.GetStep())) return Stop::kLater;
    // The budget belongs to the caller, so a walk can spend one allowance over many calls of
    // Advance.
    if (--*budget < 0) return Stop::kBudget;
    // The event count and the three position numbers are noted before the call; progress is judged
    // by comparing them afterwards.
    const std::size_t before = host.events.size();
    const std::int32_t at[3] = {host.GetStep(), host.GetSub(), host.GetSub2()};
    // Cleared so that a decision seen below was started by this very call and is not left from an
    // earlier one.
    host.pendingInner = 0;
    host.ExecuteStep(table);
    if (host.pendingInner == GAME_MAIN_SELECTION || host.pendingInner == GAME_MAIN_SELECTION_ACTION) return Stop::kDecision;
    // A call may finish a sub-machine without a scene; the story asks again on the next frame.
    const bool moved = at[0] != host.GetStep() || at[1] != host.GetSub() || at[2] != host.GetSub2();
    // Either a new event or a changed position counts as progress. A call with neither would
    // repeat itself for ever, so the loop stops here.
    if (host.events.size() == before && !moved) {
      if (host.GetStep() == until) return Stop::kUntil;
      return table.IsFrontier(host.GetStep()) ? Stop::kLater : Stop::kStalled;
    }
    // Looks at the last event only when this call added one; otherwise an old end event could stop
    // the walk again.
    if (host.events.size() > before && host.events.back().kind == WalkEvent::kEnd) return Stop::kEnded;
  }
}

// The choice records start at -1 because 0 is a real answer: a choice not yet made must differ
// from one answered with the first option. Events are cleared last, so that the log starts with
// the walk itself.
void NewGame(CWalkHost& host, std::int32_t from) {
  host.SetStep(from);
  for (int i = 0; i < FLAG_CHOICE_RECORD_COUNT; ++i) host.SetFlagValue(FLAG_CHOICE_RECORD_FIRST + i, -1);
  host.events.clear();
}

// The parts of the records the story reads and writes, for the exploration's back-tracking.
struct Snapshot {
  // Whole flags are kept, value and order stamp, because the latest flag of a group is found by
  // the stamps.
  std::vector<GameLibrary::StoryFlag> flags;
  std::vector<std::int32_t> intB;
  std::int32_t routeGuide;
  std::vector<std::int32_t> intA;
  std::vector<std::string> slots;
  int pendingInner;
};
// The first 256 ints of the second block are saved as one run, and the route guide's target by
// itself. A cell the story comes to read outside the saved ones must be added to the snapshot, or
// one branch's writes leak into the next.
constexpr int kIntBSaved = 256;
// Take and Put both go through this list by position, so the saved values match their cells as
// long as both use it in this order.
const int kIntASaved[] = {IA_DAY, IA_DAY_CHANGED, IA_DAY2_PASSED, IA_FLAG_ORDER, 5002};

Snapshot Take(const CWalkHost& h) {
  // The initialisers follow the order of the fields in Snapshot; intA starts empty and is filled
  // by the loop below.
  Snapshot s{h.data.m_Flag, {h.data.m_IntB.begin(), h.data.m_IntB.begin() + kIntBSaved}, h.data.m_IntB[IB_ROUTE_GUIDE_TARGET],
             {}, {h.data.m_String.begin() + kSlotStringFirst, h.data.m_String.begin() + kSlotStringFirst + kSlotCount},
             h.pendingInner};
  for (int i : kIntASaved) s.intA.push_back(h.data.m_IntA[i]);
  return s;
}

// Puts back only what Take saved. The events and the set of visited states stay as they are: the
// caller clears the first for each answer, and the second must gather states over all branches.
void Put(CWalkHost& h, const Snapshot& s) {
  h.data.m_Flag = s.flags;
  std::copy(s.intB.begin(), s.intB.end(), h.data.m_IntB.begin());
  h.data.m_IntB[IB_ROUTE_GUIDE_TARGET] = s.routeGuide;
  for (std::size_t i = 0; i < std::size(kIntASaved); ++i) h.data.m_IntA[kIntASaved[i]] = s.intA[i];
  std::copy(s.slots.begin(), s.slots.end(), h.data.m_String.begin() + kSlotStringFirst);
  h.pendingInner = s.pendingInner;
}

// What the story can still do from a decision point: the position, the day, the values of the flags whose
// values the story tests and whether those it asks only that of are set (`relevant`; the others are only
// written) and, for each group of 50 flags, the one with the latest order
// stamp (all that IsLatestFlagOfGroup compares).
std::uint64_t StateKey(const CWalkHost& h, const std::vector<std::uint8_t>& relevant) {
  std::string key;
  // Each number goes in as its four raw bytes, so neighbouring numbers cannot run together as
  // digits would.
  auto put = [&key](std::int32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  put(h.GetStep());
  put(h.GetSub());
  put(h.GetSub2());
  put(h.data.m_IntA[IA_DAY]);
  put(h.pendingInner);
  for (std::size_t i = 0; i < h.data.m_Flag.size(); ++i) {
    // A flag tested by value enters with its value. One only asked whether it is set enters as 0
    // or 1, so values 1 and 5 give the same state and are not explored twice.
    if (relevant[i] & CStoryProgress::kTestedValue) put(h.data.m_Flag[i].value);
    else if (relevant[i] != 0) put(h.data.m_Flag[i].value != 0);
  }
  for (int g = 0; g < FLAG_COUNT; g += FLAG_GROUP_SIZE) {
    // Only the winner's index enters the key, not the stamps. If F[3] has stamp 7 and F[12] stamp
    // 9, the group gives 12, as it would with stamps 70 and 90. On equal stamps the lower index
    // stays.
    int latest = g;
    for (int i = g; i < g + FLAG_GROUP_SIZE; ++i) {
      if (h.data.m_Flag[i].order > h.data.m_Flag[latest].order) latest = i;
    }
    put(latest);
  }
  // The line break after each slot keeps its place visible: "a" in slot 0 and "a" in slot 1 give
  // different keys.
  for (int k = 0; k < kSlotCount; ++k) key += h.data.m_String[kSlotStringFirst + k] + '\n';
  return std::hash<std::string>{}(key);
}

// The machine rows' machines.
std::set<Machine> TableMachines(const Table& table) {
  // A set, so a machine that several rows run is probed once.
  std::set<Machine> machines;
  for (std::size_t i = 0; i < table.rowCount; ++i) {
    if (table.rows[i].kind == RowKind::kMachine) machines.insert(table.rows[i].machine);
  }
  return machines;
}

// The machines on SUB2.
bool IsSequence(Machine m) {
  // The probe uses this to decide which counter to set. A new machine keyed by SUB2 must be added
  // here, or its states are looked for through SUB.
  return m == Machine::kChoiceLuvoH06 || m == Machine::kChoiceDrexH11 || m == Machine::kChoiceQwibH09 ||
         m == Machine::kMorningSubBranch || m == Machine::kActionSelectionSp03 || m == Machine::kReplayChoiceDrexH11 ||
         m == Machine::kReplayChoiceLuvoH06 || m == Machine::kReplayChoiceQwibH09;
}

// The positions a whole-day position can lead to, and whether it can go on at once to each; the STEPs its
// route exits set.
void PositionNext(const Table& table, const Row& row, std::vector<std::int32_t>* next, std::vector<std::int32_t>* exits) {
  // A row without arms has one way on. For arms the conditions are not judged, so a move counts as
  // possible whatever its test says, and the graph may be wider than what a real walk can do.
  if (row.kind != RowKind::kArms) {
    next->push_back(row.next);
    return;
  }
  for (int a = row.first; a < row.first + row.count; ++a) {
    const Arm& arm = table.arms[a];
    for (int i = arm.first; i < arm.first + arm.count; ++i) {
      const Action& action = table.actions[i];
      if (action.op == ActionOp::kMove) next->push_back(action.a);
      if (action.op == ActionOp::kExit) exits->push_back(action.a);
    }
  }
}

// The checks of the whole-day machines: counts, files, moves to no position, positions no move reaches from 0.
void CheckDayMachines(const Table& table, TableReport* report, std::map<std::int32_t, std::vector<std::int32_t>>* wholeDayExits) {
  // Runs before the pass over the table's rows, which needs the exits gathered here to know where
  // a whole-day row can leave to.
  for (std::size_t m = 0; m < table.dayMachineCount; ++m) {
    const DayMachine& machine = table.dayMachines[m];
    const std::string name = MachineName(machine.machine);
    report->dayMachines.push_back({machine.machine, machine.count, machine.highest});
    // Serves both as the graph and as the list of positions that exist: asking for next[row.step]
    // makes the key even when the row adds no move.
    std::map<std::int32_t, std::vector<std::int32_t>> next;
    std::vector<std::int32_t> exits;
    for (int p = machine.first; p < machine.first + machine.count; ++p) {
      const Row& row = table.positions[p];
      PositionNext(table, row, &next[row.step], &exits);
      if (row.kind == RowKind::kCandidates) {
        // Candidates lie in groups of three values with the file's index in the middle. A count of
        // 6 reads the files at first + 1 and first + 4, and the bound keeps an incomplete group
        // from being read.
        for (int i = row.first; i + 2 < row.first + row.count; i += 3) {
          if (!IsSlotWord(table.files[table.values[i + 1]])) report->machineFiles.insert(table.files[table.values[i + 1]]);
        }
      } else if (row.kind == RowKind::kSelection) {
        for (int k = 0; k < row.count; ++k) {
          // A negative value marks a slot without a file and must not be used as an index.
          const int file = table.values[row.first + k];
          if (file >= 0 && !IsSlotWord(table.files[file])) report->machineFiles.insert(table.files[file]);
        }
      }
      for (int a = row.kind == RowKind::kArms ? row.first : 0; row.kind == RowKind::kArms && a < row.first + row.count; ++a) {
        for (int i = table.arms[a].first; i < table.arms[a].first + table.arms[a].count; ++i) {
          const Action& action = table.actions[i];
          if (action.op == ActionOp::kPlay || action.op == ActionOp::kPlayStep) report->machineFiles.insert(table.files[action.file]);
        }
      }
    }
    for (const auto& [position, targets] : next) {
      for (std::int32_t target : targets) {
        if (!next.count(target))
          report->findings.push_back(name + " position " + std::to_string(position) + ": next position " + std::to_string(target) + " is no position");
      }
    }
    // Flood from position 0, where a machine starts. A target that is no position is skipped here,
    // as it was reported just above, and a failed insert means the position was followed already.
    std::set<std::int32_t> reached;
    std::vector<std::int32_t> todo = {0};
    while (!todo.empty()) {
      const std::int32_t at = todo.back();
      todo.pop_back();
      if (!next.count(at) || !reached.insert(at).second) continue;
      for (std::int32_t target : next[at]) todo.push_back(target);
    }
    for (const auto& [position, targets] : next) {
      if (!reached.count(position)) report->findings.push_back(name + " position " + std::to_string(position) + ": unreachable");
    }
    // Positions that go on at once (an arm that starts nothing) and come back to one already passed in the call.
    std::map<std::int32_t, std::vector<std::int32_t>> atOnce;
    for (int p = machine.first; p < machine.first + machine.count; ++p) {
      const Row& row = table.positions[p];
      if (row.kind != RowKind::kArms) continue;
      for (int a = row.first; a < row.first + row.count; ++a) {
        const Arm& arm = table.arms[a];
        // The whole arm is scanned before its moves are taken, because a play or finish anywhere
        // in it means that the arm does not go on at once.
        bool starts = false;
        for (int i = arm.first; i < arm.first + arm.count; ++i) {
          const ActionOp op = table.actions[i].op;
          starts = starts || op == ActionOp::kPlay || op == ActionOp::kPlayStep || op == ActionOp::kFinish;
        }
        for (int i = arm.first; !starts && i < arm.first + arm.count; ++i) {
          if (table.actions[i].op == ActionOp::kMove || table.actions[i].op == ActionOp::kFallBack) atOnce[row.step].push_back(table.actions[i].a);
        }
      }
    }
    // 0 is a position not seen yet, 1 one on the path now being followed, 2 one followed to its
    // end.
    std::map<std::int32_t, int> colour;
    // Depth-first search in which meeting a position still on the path closes a cycle. With 4
    // going to 7 and 7 back to 4, the visit of 7 finds 4 at colour 1 and reports "positions 4 to
    // 7". Nested visits may add entries to the map being read; a std::map keeps references to its
    // other entries valid then.
    std::function<void(std::int32_t)> visit = [&](std::int32_t at) {
      colour[at] = 1;
      for (std::int32_t target : atOnce[at]) {
        if (colour[target] == 1) report->findings.push_back(name + " positions " + std::to_string(target) + " to " + std::to_string(at) + ": a cycle without a scene");
        else if (colour[target] == 0) visit(target);
      }
      colour[at] = 2;
    };
    // Starts from each position not coloured yet, so cycles that position 0 does not lead to are
    // found too.
    for (const auto& [position, targets] : next) {
      if (colour[position] == 0) visit(position);
    }
    // Several rows may run the same machine; each gets its own copy of the exits, keyed by the
    // row's step.
    for (std::size_t r = 0; r < table.rowCount; ++r) {
      if (table.rows[r].kind == RowKind::kWholeDay && table.rows[r].machine == machine.machine)
        (*wholeDayExits)[table.rows[r].step] = exits;
    }
  }
}

// A host that notes the stalls.
class ProbeHost : public CWalkHost {
 public:
  // Keeps the stalls in the order reported, since the probe judges a state by the first one. The
  // list must be emptied before each probed call.
  void OnStall(const char* what) override { stalls.push_back(what); }
  std::vector<std::string> stalls;
};

}  // namespace

// Writes to the output only when the whole text is valid, so a refused text leaves the caller's
// policy as it was.
bool AnswerPolicy::Parse(const std::string& text, AnswerPolicy* out) {
  AnswerPolicy p;
  if (text == "first") {
    p.kind = kFirst;
  } else if (text == "last") {
    p.kind = kLast;
  } else if (text.rfind("list:", 0) == 0) {
    p.kind = kList;
    std::istringstream in(text.substr(5));
    std::string item;
    while (std::getline(in, item, ',')) {
      char* end = nullptr;
      const long v = std::strtol(item.c_str(), &end, 10);
      // An empty item needs its own test: strtol stops at its terminator, which looks like a
      // number read to the end. So "list:1,,2" is refused, as are values outside 0 to 99.
      if (item.empty() || *end != '\0' || v < 0 || v > 99) return false;
      p.list.push_back(static_cast<int>(v));
    }
    if (p.list.empty()) return false;
  } else if (text.rfind("random:", 0) == 0) {
    p.kind = kRandom;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str() + 7, &end, 10);
    // Seven characters are the prefix alone; without the length test an empty seed would pass as
    // 0.
    if (text.size() == 7 || *end != '\0') return false;
    p.seed = static_cast<std::uint32_t>(v);
  } else {
    return false;
  }
  *out = p;
  return true;
}

CWalkHost::CWalkHost() : CStoryFlow(&data, &config) {}

// Starts no scene: it notes the kind for Advance, which reads pendingInner after the call, and
// logs what is offered. Other kinds than the two selections leave no event here.
void CWalkHost::StartInnerScene(int kind, int transKind, int transFrames) {
  (void)transKind;
  (void)transFrames;
  data.m_IntB[IB_INNER_SCENE_KIND] = kind;
  pendingInner = kind;
  std::string text;
  if (kind == GAME_MAIN_SELECTION) {
    // At this moment B[IB_CHOICE] holds the number of options, so options 0, 1 and 2 are logged as
    // "0,1,2".
    for (int i = 0; i < data.m_IntB[IB_CHOICE] && i < 3; ++i)
      text += (i ? "," : "") + std::to_string(data.m_IntB[IB_CHOICE_OPTION1 + i]);
    _Record(WalkEvent::kChoice, text);
  } else if (kind == GAME_MAIN_SELECTION_ACTION) {
    // Empty slots keep their commas so that slot numbers can be counted off: "a" in slot 0 and "b"
    // in slot 2 give "a,,b,,,,,,".
    for (int k = 0; k < kSlotCount; ++k) text += (k ? "," : "") + data.m_String[kSlotStringFirst + k];
    _Record(WalkEvent::kSelection, text);
  }
}

void CWalkHost::_Record(WalkEvent::Kind kind, const std::string& text) { events.push_back({kind, text, GetStep()}); }

// Plays one game from a step to a stop, answering each decision by the policy. The same table,
// start, preparation and answers lead to the same walk, which is what lets the answers found by
// SearchEndings be kept as lists and walked again.
WalkResult Walk(const Table& whole, std::int32_t from, std::int32_t until, const AnswerPolicy& policy,
                const std::function<void(CWalkHost&)>& prepare) {
  // Declared before the view because the view's rows point into it.
  std::vector<Row> rows;
  const Table table = Without(whole, until, &rows);
  auto host = std::make_unique<CWalkHost>();
  NewGame(*host, from);
  // Runs after the new game is set up, so what it changes is not overwritten.
  if (prepare) prepare(*host);
  // One generator serves the whole walk, so its draws depend on the seed and on the decisions
  // before. The distribution's results may differ between standard libraries; a kept answer list
  // does not depend on them.
  std::mt19937 random(policy.seed);
  std::size_t listed = 0;
  int budget = kCallBudget;
  WalkResult result;
  for (;;) {
    const Stop stop = Advance(*host, table, until, &budget);
    if (stop != Stop::kDecision) {
      // An end of the story sets none of the three flags; callers tell it by their all being
      // false.
      result.reachedUntil = stop == Stop::kUntil;
      result.reachedLater = stop == Stop::kLater;
      result.stalled = stop == Stop::kStalled || stop == Stop::kBudget;
      break;
    }
    const std::vector<int> answers = Answers(*host);
    // Taking the first answer of an empty list would be undefined, so a decision that offers
    // nothing ends the walk as a stall.
    if (answers.empty()) {
      result.stalled = true;
      break;
    }
    int answer = answers.front();
    switch (policy.kind) {
      case AnswerPolicy::kFirst: break;
      case AnswerPolicy::kLast: answer = answers.back(); break;
      case AnswerPolicy::kList:
        // Listed answers are used in order and as they stand. When the list runs out, the first
        // offered answer is taken: the list 2,1 over four decisions gives 2, 1, first, first.
        if (listed < policy.list.size()) answer = policy.list[listed++];
        break;
      case AnswerPolicy::kRandom:
        answer = answers[std::uniform_int_distribution<std::size_t>(0, answers.size() - 1)(random)];
        break;
    }
    Answer(*host, answer);
  }
  result.endStep = host->GetStep();
  result.flags = host->data.m_Flag;
  result.marker = host->data.m_IntA[IA_DAY2_PASSED];
  // The answers are read back from the log, so this must come before the events are moved into the
  // result.
  for (const WalkEvent& e : host->events) {
    if (e.kind == WalkEvent::kAnswer) result.answers.push_back(std::atoi(e.text.c_str()));
  }
  result.events = std::move(host->events);
  result.visited = std::move(host->visited);
  return result;
}

// Both ends of a range belong to it. The report's counts are made in this order and raised by the
// same index. Steps between the ranges, such as 34000, fall in no part and are reported when their
// row has no day.
const StepPart kStepParts[5] = {{"routes", 27000, 32999},
                                {"game end", 33000, 33999},
                                {"add-ons", 40000, 44444},
                                {"catalogue", 51000, 57999},
                                {"replay end", 60000, 60000}};

// Looks at the rows only as data: the first pass counts them and builds the graph, the later ones
// look for missing keys, rows that cannot be reached and cycles that start nothing.
TableReport CheckTable(const Table& table) {
  TableReport report;
  std::map<std::int32_t, std::vector<std::int32_t>> wholeDayExits;
  CheckDayMachines(table, &report, &wholeDayExits);
  for (const StepPart& part : kStepParts) report.rowsOutsideDays.emplace_back(part.name, 0);
  std::set<std::int32_t> keys;
  for (std::size_t i = 0; i < table.rowCount; ++i) keys.insert(table.rows[i].step);
  auto finding = [&report](const std::string& s) { report.findings.push_back(s); };

  // The rows each row can lead to, and those it leads to without starting a scene.
  std::map<std::int32_t, std::vector<std::int32_t>> next;
  std::map<std::int32_t, std::vector<std::int32_t>> unseen;
  for (std::size_t r = 0; r < table.rowCount; ++r) {
    const Row& row = table.rows[r];
    const std::string at = "row " + std::to_string(row.step) + " (line " + std::to_string(row.line) + ")";
    // Day 0 marks a row outside the story days; such a row is counted by the part its step lies
    // in.
    if (row.day != 0) {
      ++report.rowsPerDay[row.day];
    } else {
      bool inPart = false;
      for (std::size_t p = 0; p < std::size(kStepParts); ++p) {
        if (row.step >= kStepParts[p].first && row.step <= kStepParts[p].last) {
          ++report.rowsOutsideDays[p].second;
          inPart = true;
        }
      }
      if (!inPart) finding(at + ": outside the story days and every part");
    }
    switch (row.kind) {
      case RowKind::kArms:
        for (int a = row.first; a < row.first + row.count; ++a) {
          const Arm& arm = table.arms[a];
          bool plays = false;
          bool moves = false;
          for (int i = arm.first; i < arm.first + arm.count; ++i) {
            const Action& action = table.actions[i];
            if (action.op == ActionOp::kPlay) {
              plays = true;
              report.files.insert(table.files[action.file]);
            }
            if (action.op == ActionOp::kMove || action.op == ActionOp::kFallBack) {
              moves = true;
              next[row.step].push_back(action.a);
            }
          }
          // With neither a move nor a fallback, the same row would be run again on the next call.
          if (!moves) finding(at + ": an arm leaves STEP where it is");
          // Only an arm that plays nothing goes on within the call, so its moves also enter the
          // graph used for the cycle search.
          if (!plays) {
            for (int i = arm.first; i < arm.first + arm.count; ++i) {
              const Action& action = table.actions[i];
              if (action.op == ActionOp::kMove || action.op == ActionOp::kFallBack) unseen[row.step].push_back(action.a);
            }
          }
        }
        break;
      case RowKind::kChoice:
        ++report.choices;
        for (int i = row.first; i < row.first + row.count; ++i) {
          if (table.values[i] < 0 || table.values[i] > 49)
            finding(at + ": option id " + std::to_string(table.values[i]) + " outside 0-49");
        }
        next[row.step].push_back(row.next);
        break;
      case RowKind::kSelection:
        ++report.selections;
        for (int i = row.first; i < row.first + row.count; ++i) {
          if (table.values[i] >= 0 && !IsSlotWord(table.files[table.values[i]])) report.files.insert(table.files[table.values[i]]);
        }
        next[row.step].push_back(row.next);
        break;
      case RowKind::kMachine:
        next[row.step].push_back(row.next);
        if (row.atOnce) unseen[row.step].push_back(row.next);
        break;
      case RowKind::kWholeDay:
        // The next day's start, and the routes or endings the machine leaves the day for, at once.
        next[row.step].push_back(row.next);
        if (row.atOnce) unseen[row.step].push_back(row.next);
        // Filled by CheckDayMachines; a row whose machine has no block of positions finds an empty
        // list here.
        for (std::int32_t exit : wholeDayExits[row.step]) {
          next[row.step].push_back(exit);
          unseen[row.step].push_back(exit);
        }
        break;
      case RowKind::kCandidates:
        finding(at + ": an action selection by conditions belongs to a whole-day machine");
        break;
      case RowKind::kGameEnd:
      case RowKind::kAddOnEnd:
      case RowKind::kReplayEnd:
        break;
    }
  }

  // Next steps that are no key (the frontier steps are where the story goes on in rows that come later).
  for (const auto& [step, targets] : next) {
    for (std::int32_t target : targets) {
      if (!keys.count(target) && !table.IsFrontier(target))
        finding("row " + std::to_string(step) + ": next step " + std::to_string(target) + " is no key");
    }
  }

  // Reachability from the entry steps.
  std::set<std::int32_t> reached;
  std::vector<std::int32_t> todo;
  // An entry that the table has no row for is left out, so a table holding only part of the story
  // can be checked.
  for (std::int32_t entry : kEntrySteps) {
    if (keys.count(entry)) todo.push_back(entry);
  }
  // Rows of this range need no other row leading to them: each is taken as an entry of its own.
  for (std::int32_t key : keys) {
    if (key >= kCatalogueFirst && key <= kCatalogueLast) todo.push_back(key);
  }
  while (!todo.empty()) {
    const std::int32_t step = todo.back();
    todo.pop_back();
    if (!keys.count(step) || !reached.insert(step).second) continue;
    for (std::int32_t target : next[step]) todo.push_back(target);
  }
  for (std::int32_t key : keys) {
    if (!reached.count(key)) finding("row " + std::to_string(key) + ": unreachable from the entry steps");
  }

  // Chains of rows that start nothing and come back to a row already passed.
  std::map<std::int32_t, int> colour;  // 0 new, 1 on the path, 2 done
  std::function<void(std::int32_t)> visit = [&](std::int32_t step) {
    colour[step] = 1;
    for (std::int32_t target : unseen[step]) {
      // A target without a row was reported above and cannot carry a cycle on.
      if (!keys.count(target)) continue;
      if (colour[target] == 1) finding("rows " + std::to_string(target) + " to " + std::to_string(step) + ": a cycle without a scene");
      else if (colour[target] == 0) visit(target);
    }
    colour[step] = 2;
  };
  for (std::int32_t key : keys) {
    if (colour[key] == 0) visit(key);
  }
  return report;
}

// Finds which machine states exist by probing, then which of them real play reaches by trying the
// offered answers at each distinct decision. The probe comes first because the flags it sees
// tested decide how states are told apart.
MachineCoverage ExploreMachines(const Table& whole, std::int32_t horizon) {
  std::vector<Row> rows;
  const Table table = Without(whole, horizon, &rows);
  MachineCoverage coverage;
  // The states of each machine: those at which a call does anything but report that no state is there. The
  // flags the machines test and the files they play are noted on the way (with no flag set, and with every flag
  // set), also of the machines past the horizon.
  auto probe = std::make_unique<ProbeHost>();
  // The host marks in this array each flag test it makes while a machine runs, so running the
  // probe is what fills it.
  std::vector<std::uint8_t> machineTested(FLAG_COUNT, 0);
  probe->SetReadMarks(&machineTested);
  for (Machine m : TableMachines(table)) {
    for (int s = 0; s < kProbeStates; ++s) {
      // The two fillings let tests for set and for clear flags each hold once, which shows files
      // and further tests that one filling alone would hide.
      for (int fill : {0, 1}) {
        std::fill(probe->data.m_Flag.begin(), probe->data.m_Flag.end(), GameLibrary::StoryFlag{fill, 0});
        probe->events.clear();
        probe->stalls.clear();
        probe->SetStep(0);
        if (IsSequence(m)) probe->SetSub2(s);
        else probe->SetSub(s);
        // -1 is no index of an option, so the probed state sees no picked answer.
        probe->data.m_IntB[IB_CHOICE] = -1;
        probe->RunMachine(m);
        // A state counts as present when the call reports no stall, when its first stall is
        // another one, or when it logged anything. Only the run with clear flags decides; the
        // other one adds files and marks.
        if (fill == 0 && (probe->stalls.empty() || probe->stalls.front() != kNoStateStall || !probe->events.empty()))
          coverage.states.insert({m, s});
        for (const WalkEvent& e : probe->events) {
          if (e.kind != WalkEvent::kChoice && e.kind != WalkEvent::kSelection && !e.text.empty()) coverage.files.insert(e.text);
        }
      }
    }
  }

  // The flags the table's rows test, how, and the last day they do.
  std::vector<std::uint8_t> tableTested(FLAG_COUNT, 0);
  // -1 stands for a flag that no row tests, which is below every story day and so never keeps the
  // flag in a state key.
  std::vector<int> lastDay(FLAG_COUNT, -1);
  auto markCondition = [&](int condition, int day) {
    if (condition < 0) return;
    const Condition& c = table.conditions[condition];
    for (int term = c.first; term < c.first + c.count; ++term) {
      for (int i = table.terms[term].first; i < table.terms[term].first + table.terms[term].count; ++i) {
        const Test& t = table.tests[i];
        // These two tests read no flag, so they have nothing to mark.
        if (t.op == TestOp::kChoiceIs || t.op == TestOp::kGlobalIs) continue;
        // An all-clear test covers a range, with its last flag in value: flag 10 and value 12 mark
        // F[10], F[11] and F[12]. Other tests mark one flag. Comparing with 0 asks only whether
        // the flag is set, so it does not need the value in the key.
        const int last = t.op == TestOp::kAllClear ? t.value : t.flag;
        // (Whose flag of a group is the latest is in the state key itself.)
        const bool setOnly = t.op == TestOp::kAllClear || t.op == TestOp::kLatestOfGroup || ((t.op == TestOp::kEquals || t.op == TestOp::kNotEquals) && t.value == 0);
        for (int f = std::max<int>(t.flag, 0); f <= last && f < FLAG_COUNT; ++f) {
          tableTested[static_cast<std::size_t>(f)] |= setOnly ? CStoryProgress::kTestedSet : CStoryProgress::kTestedValue;
          lastDay[static_cast<std::size_t>(f)] = std::max(lastDay[static_cast<std::size_t>(f)], day);
        }
      }
    }
  };
  for (std::size_t r = 0; r < table.rowCount; ++r) {
    const Row& row = table.rows[r];
    if (row.kind != RowKind::kArms) continue;
    for (int a = row.first; a < row.first + row.count; ++a) {
      markCondition(table.arms[a].when, row.day);
      for (int i = table.arms[a].first; i < table.arms[a].first + table.arms[a].count; ++i)
        markCondition(table.actions[i].when, row.day);
    }
  }

  // Every answer at every decision point, once per distinct state of the story. States are told apart by the
  // flags the story can still test: those the machines test, and those rows of the day or a later one test
  // (the story never goes back a day). A pass that sees a flag tested that neither marks is made again with it
  // among the machines'.
  std::map<int, std::vector<std::uint8_t>> relevantByDay;
  // Built once for each day and reused. A flag that only earlier days' rows test drops out, which
  // merges states that differ in nothing still to be asked.
  auto relevant = [&](int day) -> const std::vector<std::uint8_t>& {
    auto [at, added] = relevantByDay.try_emplace(day, FLAG_COUNT, 0);
    if (added) {
      for (std::size_t f = 0; f < at->second.size(); ++f)
        at->second[f] = machineTested[f] | (lastDay[f] >= day ? tableTested[f] : 0);
    }
    return at->second;
  };
  std::vector<std::uint8_t> tested(FLAG_COUNT, 0);
  std::unique_ptr<CWalkHost> host;
  std::unordered_set<std::uint64_t> seen;
  std::size_t nodes = 0;
  bool cut = false;
  // Depth-first over the decisions with one shared host. Each level keeps its own snapshot,
  // because the levels below change that host before control comes back.
  std::function<void()> branch = [&]() {
    // A state met before has had its answers tried already. The test stands before the count, so
    // the nodes are distinct states.
    if (!seen.insert(StateKey(*host, relevant(host->data.m_IntA[IA_DAY]))).second) return;
    if (++nodes > kNodeBudget) {
      // Once the budget is spent, each further new state returns here at once, so the search
      // unwinds and is reported as incomplete.
      cut = true;
      return;
    }
    const Snapshot here = Take(*host);
    // The answers are worked out once, before the loop's first Answer overwrites the option count
    // they come from.
    for (int answer : Answers(*host)) {
      // Needed before each answer, not just the first: the branch before it has left the host
      // wherever it stopped.
      Put(*host, here);
      host->events.clear();
      Answer(*host, answer);
      // Each answer gets a full allowance, so a long branch does not use up that of its
      // neighbours.
      int budget = kCallBudget;
      const Stop stop = Advance(*host, table, horizon, &budget);
      for (const WalkEvent& e : host->events) {
        // A file played at the step level belongs to a machine only when the row at that step runs
        // one; files of plain rows are gathered by CheckTable.
        if (e.kind == WalkEvent::kPlaySub || e.kind == WalkEvent::kPlaySub2 ||
            (e.kind == WalkEvent::kPlayStep && table.Find(e.step) && table.Find(e.step)->kind == RowKind::kMachine))
          coverage.files.insert(e.text);
      }
      if (stop == Stop::kDecision) branch();
    }
  };
  std::set<std::pair<Machine, int>> visited;
  for (int pass = 0; pass < kExplorationPasses; ++pass) {
    // The machines' marks may have grown since the last pass, so the cached selections and the
    // states keyed by them are no longer valid.
    relevantByDay.clear();
    std::fill(tested.begin(), tested.end(), 0);
    seen.clear();
    nodes = 0;
    cut = false;
    visited.clear();
    for (std::int32_t entry : kEntrySteps) {
      if (table.Find(entry) == nullptr) continue;
      // A new host for each entry, since a snapshot does not cover the whole of the records. The
      // seen states are shared within the pass, so what one entry explored is not walked again
      // from the next.
      host = std::make_unique<CWalkHost>();
      host->SetReadMarks(&tested);
      NewGame(*host, entry);
      int budget = kCallBudget;
      if (Advance(*host, table, horizon, &budget) == Stop::kDecision) branch();
      // Taken before the host is replaced; by now its set holds the states of all the branches
      // from this entry.
      visited.insert(host->visited.begin(), host->visited.end());
    }
    bool grew = false;
    for (std::size_t f = 0; f < tested.size(); ++f) {
      // Works on bits: a flag marked only for being set but now read by value still counts as
      // unknown, and the next pass then keeps its value in the key.
      const std::uint8_t unknown = tested[f] & ~(machineTested[f] | tableTested[f]);
      machineTested[f] |= unknown;
      grew = grew || unknown != 0;
    }
    if (!grew || cut) break;
  }
  coverage.complete = !cut;
  coverage.decisionPoints = nodes;
  std::set<Machine> explored;
  // Machines whose rows all lie at or past the horizon were probed but could not be walked, so
  // their states must not be listed as unreached.
  for (std::size_t r = 0; r < table.rowCount; ++r) {
    if (table.rows[r].kind == RowKind::kMachine && table.rows[r].step < horizon) explored.insert(table.rows[r].machine);
  }
  for (const auto& state : coverage.states) {
    if (explored.count(state.first) && !visited.count(state)) coverage.unreached.insert(state);
  }
  return coverage;
}

// The name is the key in the kept lists and in the findings, the marker is compared with the one a
// walk ends with, and the line is what the story must have written.
const Ending kEndings[9] = {
    {"drex", 2, "【drexＥＮＤ】"},        {"luvo", 3, "【luvoＥＮＤ】"},
    {"fenk", 4, "【fenkＥＮＤ】"},        {"vyx", 5, "【vyxＥＮＤ】"},
    {"qov", 6, "【qovＥＮＤ】"},          {"sisters", 7, "【wanexＥＮＤ】"},
    {"harem", 8, "【ハーレムＥＮＤ】"},   {"true", 9, "【トゥルーＥＮＤ】"},
    {"time limit", 1, "【タイムリミットＥＮＤ】"}};

// The marker alone is not enough: the walk must also have come to 33000 without a stall. With no
// matching marker the result is null, which callers test for.
const Ending* EndingOf(const WalkResult& walk) {
  if (walk.stalled || walk.endStep != 33000) return nullptr;
  for (const Ending& e : kEndings) {
    if (e.marker == walk.marker) return &e;
  }
  return nullptr;
}

namespace {

// The flags each of the endings of 32000 needs, in the order the ending check tests them.
const std::vector<int>& EndingFlags(std::int32_t marker) {
  // Each list starts with the whole of the one before it, so a walk's count of leading flags shows
  // how far it came. Endings with other markers get the empty list, and no nearest miss is noted
  // for them.
  static const std::vector<int> kSisters = {117, 164, 237};
  static const std::vector<int> kHarem = {117, 164, 237, 78, 13};
  static const std::vector<int> kTrue = {117, 164, 237, 78, 13, 406, 455, 508};
  static const std::vector<int> kNone;
  return marker == 7 ? kSisters : marker == 8 ? kHarem : marker == 9 ? kTrue : kNone;
}

}  // namespace

EndingSearch SearchEndings(const Table& table, std::uint32_t seeds) {
  EndingSearch search;
  // The nearest miss of each ending: how many of its flags a walk had, and what failed.
  std::map<std::string, std::pair<int, std::string>> nearest;
  // Stops early once each ending has a list; otherwise it runs through all the seeds.
  for (std::uint32_t seed = 1; seed <= seeds && search.found.size() < std::size(kEndings); ++seed) {
    AnswerPolicy policy;
    policy.kind = AnswerPolicy::kRandom;
    policy.seed = seed;
    const WalkResult walk = Walk(table, 0, 33000, policy);
    ++search.walks;
    // The first walk to reach an ending gives its list, and later ones do not replace it.
    if (const Ending* e = EndingOf(walk); e != nullptr && !search.found.count(e->name)) search.found[e->name] = walk.answers;
    for (const Ending& e : kEndings) {
      const std::vector<int>& needs = EndingFlags(e.marker);
      // Counts flags up to the first clear one. With 117, 164 and 237 set but 78 clear, marker 8
      // has 3 of 5 and the note names F[78], even if F[13] is set.
      int had = 0;
      while (had < static_cast<int>(needs.size()) && walk.flags[static_cast<std::size_t>(needs[static_cast<std::size_t>(had)])].value != 0) ++had;
      if (needs.empty() || had == static_cast<int>(needs.size())) continue;
      auto& best = nearest[e.name];
      // The empty text lets the first walk be noted even with no flag set. On an equal count the
      // earlier seed stays.
      if (best.second.empty() || had > best.first)
        best = {had, "the ending check of the last day reached with F[" + std::to_string(needs[static_cast<std::size_t>(had)]) +
                         "] = 0 (seed " + std::to_string(seed) + ", " + std::to_string(had) + " of its " +
                         std::to_string(needs.size()) + " flags set)"};
    }
  }
  for (const Ending& e : kEndings) {
    if (search.found.count(e.name)) continue;
    const auto at = nearest.find(e.name);
    search.unreached[e.name] = at != nearest.end() ? at->second.second : "no walk entered its route";
  }
  return search;
}

// Reads one ending and its answer list from each line that is neither empty nor a comment. The
// first line that does not fit ends the reading, and the output is then left untouched.
bool ParseKeptEndings(const std::string& text, KeptEndings* out, std::string* error) {
  KeptEndings kept;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto known = [](const std::string& name) {
    return std::any_of(std::begin(kEndings), std::end(kEndings), [&name](const Ending& e) { return name == e.name; });
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    // Split at the last space because a name may hold one itself: "time limit list:0,1" gives
    // "time limit" and "list:0,1".
    const std::size_t at = line.rfind(' ');
    if (line.rfind("unreachable ", 0) == 0) {
      if (error != nullptr)
        *error = "line " + std::to_string(number) + ": an ending no list reaches is a known finding \"" +
                 EndingFinding(line.substr(12)) + "\" with its reason, not a line here";
      return false;
    }
    if (at != std::string::npos) {
      const std::string name = line.substr(0, at);
      AnswerPolicy policy;
      // Only the list form is taken; "first", "last" and "random:" are valid policies elsewhere
      // but are refused here.
      if (known(name) && AnswerPolicy::Parse(line.substr(at + 1), &policy) && policy.kind == AnswerPolicy::kList) {
        kept.lists.emplace_back(name, policy);
        continue;
      }
    }
    if (error != nullptr) *error = "line " + std::to_string(number) + ": " + line;
    return false;
  }
  *out = std::move(kept);
  return true;
}

// The one place this text is made. The check's finding and the parser's advice must agree to the
// letter, since a known finding is matched by its whole text.
std::string EndingFinding(const std::string& ending) { return "ending " + ending + ": no kept answer list"; }

bool ParseKnownFindings(const std::string& text, const std::string& name, std::vector<KnownFinding>* out,
                        std::string* error) {
  std::vector<KnownFinding> known;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Takes the line number by reference, so the message names the line being read at the time of
  // the call.
  auto fail = [&](const std::string& what) {
    if (error != nullptr) *error = name + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  auto trim = [](const std::string& s) {
    // The carriage return is among the trimmed characters, so files with Windows line ends read
    // the same. A line of blanks alone becomes empty and is skipped.
    const std::size_t begin = s.find_first_not_of(" \t\r");
    return begin == std::string::npos ? std::string() : s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
  };
  while (std::getline(in, line)) {
    ++number;
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    // The first separator splits the line, so the reason may contain another one but the finding
    // may not.
    const std::size_t at = line.find(" -- ");
    // Without a separator the whole line becomes the finding and the reason stays empty, which is
    // refused below.
    KnownFinding k{trim(line.substr(0, at)), at == std::string::npos ? std::string() : trim(line.substr(at + 4)), number};
    // Lets a line be pasted as the tool prints it: the nine characters of "finding: " are dropped.
    if (k.finding.rfind("finding: ", 0) == 0) k.finding = trim(k.finding.substr(9));
    if (k.finding.empty() || k.reason.empty()) return fail("a known finding reads <finding> -- <why it is kept>");
    for (const KnownFinding& other : known) {
      // A finding may be listed once only, as SortFindings would otherwise report and count it for
      // each entry.
      if (other.finding == k.finding) return fail("\"" + k.finding + "\" is known already (line " + std::to_string(other.line) + ")");
    }
    known.push_back(std::move(k));
  }
  *out = std::move(known);
  return true;
}

// Splits by whole text, so a finding that names a source line no longer matches its known entry
// when that line number changes: it then shows both as new and as gone. Known entries keep the
// order of their file.
SortedFindings SortFindings(const std::vector<std::string>& findings, const std::vector<KnownFinding>& known) {
  SortedFindings sorted;
  std::set<std::string> found(findings.begin(), findings.end());
  std::set<std::string> kept;
  for (const KnownFinding& k : known) {
    kept.insert(k.finding);
    (found.count(k.finding) ? sorted.known : sorted.gone).push_back(k);
  }
  // Goes through the vector, not the set, so new findings keep the order in which they were made.
  for (const std::string& f : findings) {
    if (!kept.count(f)) sorted.fresh.push_back(f);
  }
  return sorted;
}

// These names become part of the findings' texts, so renaming one also means rewriting the known
// findings that hold it. There is no default case, which lets a compiler warn when a new machine
// has no name here.
const char* MachineName(Machine machine) {
  switch (machine) {
    case Machine::kEventEx02: return "ExecuteEventEx02";
    case Machine::kEventEx03: return "ExecuteEventEx03";
    case Machine::kSelectionS08_02: return "ExecuteSelectionS08_02";
    case Machine::kEventEx04: return "ExecuteEventEx04";
    case Machine::kSpecialEventSp01: return "ExecuteSpecialEventSp01";
    case Machine::kChoiceLuvoH06: return "ChoiceLuvoH06";
    case Machine::kChoiceDrexH11: return "ChoiceDrexH11";
    case Machine::kChoiceQwibH09: return "ChoiceQwibH09";
    case Machine::kDay10Branch1: return "ExecuteDay10Branch1";
    case Machine::kDay10Branch2: return "ExecuteDay10Branch2";
    case Machine::kSpecialEventSp02: return "ExecuteSpecialEventSp02";
    case Machine::kSpecialEventSp03Step: return "ExecuteSpecialEventSp03Step";
    case Machine::kFreeTimeSelection: return "ExecuteFreeTimeSelection";
    case Machine::kMorningSubBranch: return "MorningSubBranch";
    case Machine::kDay16: return "ExecuteDay16";
    case Machine::kDay17: return "ExecuteDay17";
    case Machine::kDay19: return "ExecuteDay19";
    case Machine::kDay22: return "ExecuteDay22";
    case Machine::kDay23: return "Day23";
    case Machine::kDay24: return "Day24";
    case Machine::kDay25: return "Day25";
    case Machine::kDay26: return "Day26";
    case Machine::kRouteDrex: return "RouteDrex";
    case Machine::kRouteLuvo: return "RouteLuvo";
    case Machine::kRouteFenk: return "RouteFenk";
    case Machine::kRouteVyx: return "RouteVyx";
    case Machine::kRouteQov: return "RouteQov";
    case Machine::kRouteTrueHaremSisters: return "RouteTrueHaremSisters";
    case Machine::kActionSelectionSp03: return "ActionSelectionSp03";
    case Machine::kReplayChoiceDrexH11: return "ReplayChoiceDrexH11";
    case Machine::kReplayChoiceLuvoH06: return "ReplayChoiceLuvoH06";
    case Machine::kReplayChoiceQwibH09: return "ReplayChoiceQwibH09";
    case Machine::kNone: break;
  }
  return "(none)";
}

}  // namespace VaduZiriZOV4er::Tools
