// The story walker: the real step table and sub-machines (CStoryFlow) over a host that plays nothing and
// records what the story asks for (launches, choices, action selections), answering the decision points by a
// policy. Over a table it also checks the data: rows per day, files, choices and selections, option ids, next
// steps that are no key, rows unreachable from the entry steps, chains of rows that could loop without a scene,
// and sub-machine states that no answer reaches.
#pragma once

#include "game/story/step_table.h"
#include "game/story/story_flow.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace VaduZiriZOV4er::Tools {

// How a walk answers a decision point: an index among the offered options (a choice's options, or the
// non-empty slots of an action selection in slot order), given how many there are.
struct AnswerPolicy {
  enum Kind { kFirst, kLast, kList, kRandom } kind = kFirst;
  std::vector<int> list;     // kList: the answers in turn (a choice's index, an action selection's slot); then the first
  std::uint32_t seed = 0;    // kRandom
  // Parses "first", "last", "list:2,1,5" or "random:SEED"; false for anything else.
  static bool Parse(const std::string& text, AnswerPolicy* out);
};

// What the story asked of its host, in order.
struct WalkEvent {
  enum Kind { kPlayStep, kPlaySub, kPlaySub2, kChoice, kSelection, kAnswer, kEnd } kind;
  std::string text;    // the file; the option ids or slot strings joined by ","; the answer
  std::int32_t step;   // STEP when it happened
};

// The recording host: a game record and a settings record of its own.
class CWalkHost : public CStoryFlow {
 public:
  CWalkHost();

  void PlayStepScript(const std::string& file) override { _Record(WalkEvent::kPlayStep, file); }
  void PlaySubScript(const std::string& file) override { _Record(WalkEvent::kPlaySub, file); }
  void PlaySub2Script(const std::string& file) override { _Record(WalkEvent::kPlaySub2, file); }
  void StartInnerScene(int kind, int transKind, int transFrames) override;
  void EndPlayViewRun() override {}
  void CancelPlayViewRun() override { _Record(WalkEvent::kEnd, "cancel"); }
  void RestorePlayViewState() override { _Record(WalkEvent::kEnd, "replay"); }
  void JumpToTitle() override { _Record(WalkEvent::kEnd, "title"); }
  void OnMachineState(StepTable::Machine machine, int state) override { visited.insert({machine, state}); }

  GameLibrary::CGameData data;
  GameLibrary::CConfigData config;
  std::vector<WalkEvent> events;
  std::set<std::pair<StepTable::Machine, int>> visited;
  int pendingInner = 0;  // the inner scene kind the last call started (0: none)

 private:
  void _Record(WalkEvent::Kind kind, const std::string& text);
};

struct WalkResult {
  std::vector<WalkEvent> events;
  std::int32_t endStep = 0;
  bool reachedUntil = false;  // stopped at the `until` STEP
  bool reachedLater = false;  // stopped at another frontier STEP of the table (a part whose rows come later)
  bool stalled = false;       // a call started nothing before `until`
  std::set<std::pair<StepTable::Machine, int>> visited;
  std::vector<GameLibrary::StoryFlag> flags;  // the story flags where it stopped
  std::int32_t marker = 0;    // the route marker (A[4000]) where it stopped
  std::vector<int> answers;   // the answers given, in turn (a choice's index, an action selection's slot)
};

// Walks from STEP `from` (a new game's records: choice records −1) until STEP reaches `until` or another
// frontier STEP of the table, a call starts nothing, or the call budget runs out. `prepare` may change the records before the first call.
WalkResult Walk(const StepTable::Table& table, std::int32_t from, std::int32_t until, const AnswerPolicy& policy,
                const std::function<void(CWalkHost&)>& prepare = {});

// A whole-day machine of the table: its positions and its highest one.
struct DayMachineReport {
  StepTable::Machine machine;
  int positions = 0;
  int highest = 0;
};

// The data checks of a table.
struct TableReport {
  std::map<int, int> rowsPerDay;  // the story days' rows (rows outside the days are under day 0)
  std::vector<std::pair<std::string, int>> rowsOutsideDays;  // day 0 by part: routes, game end, add-ons, ...
  std::vector<DayMachineReport> dayMachines;
  std::set<std::string> machineFiles;  // scenario files named by the whole-day machines' positions
  std::set<std::string> files;  // scenario files named by rows (played or offered)
  int choices = 0;
  int selections = 0;
  std::vector<std::string> findings;  // each a line; none when the table is sound
};
// The parts of the rows outside the story days, by their first and last STEP.
struct StepPart {
  const char* name;
  std::int32_t first;
  std::int32_t last;
};
extern const StepPart kStepParts[5];
TableReport CheckTable(const StepTable::Table& table);

// Every state of every sub-machine the table's machine rows run, and those that walks answering every
// decision point in every way (from the entry steps, until STEP `horizon` or the frontier) never reach, of the
// machines that rows before the horizon run; and the files the machines play on the way or at their states. The number of ways
// grows some twentyfold a story day from day 10 on: by default the exploration ends at day 11 (days 11 and 12
// cost half a million decision points more), and the machines of the later days are tried by the seeded walks.
constexpr std::int32_t kExplorationHorizon = 11000;
struct MachineCoverage {
  std::set<std::pair<StepTable::Machine, int>> states;
  std::set<std::pair<StepTable::Machine, int>> unreached;
  std::set<std::string> files;
  bool complete = true;  // false: the exploration ran out of its budget of decision points
  std::size_t decisionPoints = 0;  // distinct decision points explored
};
MachineCoverage ExploreMachines(const StepTable::Table& table, std::int32_t horizon = kExplorationHorizon);

const char* MachineName(StepTable::Machine machine);

// The nine endings of the story: the five heroine routes, the true, harem and sisters endings (by the route
// marker the game end sees) and the time-limit ending of the last day (the marker of the common days, 1).
struct Ending {
  const char* name;
  std::int32_t marker;
  const char* line;  // the ending's debug line, as the story writes it
};
extern const Ending kEndings[9];
// The ending a walk from a new game ended in, or null (it stalled, or stopped short of the game end).
const Ending* EndingOf(const WalkResult& walk);

// A list of answers for each ending that reaches it from a new game at STEP 0, found by seeded random walks
// (seeds 1 to `seeds`); an ending none of them reaches is reported with the walk that came nearest: the ending
// check it stopped at and the flag that failed there (for the three endings of 32000), or the last machine
// position of the routes it passed.
struct EndingSearch {
  std::map<std::string, std::vector<int>> found;     // ending name → answers
  std::map<std::string, std::string> unreached;      // ending name → where the nearest walk failed
  int walks = 0;
};
EndingSearch SearchEndings(const StepTable::Table& table, std::uint32_t seeds);

// The kept answer lists ("<ending> list:a,b,..." one a line, "#" comments), read from text; false with the line on
// a line it cannot read. An ending without a list is a finding (EndingFinding), kept among the known findings
// when the story cannot reach it.
struct KeptEndings {
  std::vector<std::pair<std::string, AnswerPolicy>> lists;
};
bool ParseKeptEndings(const std::string& text, KeptEndings* out, std::string* error);
// The finding of an ending that no kept list reaches: "ending <name>: no kept answer list".
std::string EndingFinding(const std::string& ending);

// The findings a story keeps (the known findings file beside its step table): one a line, the finding as the
// walker prints it after "finding: ", then " -- " and the reason it is kept; "#" starts a comment line.
struct KnownFinding {
  std::string finding;
  std::string reason;
  int line = 0;
};
// False with "name:line: what is wrong" for a line without its finding or its reason, or a finding given twice.
bool ParseKnownFindings(const std::string& text, const std::string& name, std::vector<KnownFinding>* out,
                        std::string* error);

// A check's findings sorted by the known ones: the new ones (in their order), the known ones found, and the
// known ones no longer found (the file would keep them for nothing, and hide them when they came back).
struct SortedFindings {
  std::vector<std::string> fresh;
  std::vector<KnownFinding> known;
  std::vector<KnownFinding> gone;
};
SortedFindings SortFindings(const std::vector<std::string>& findings, const std::vector<KnownFinding>& known);

}  // namespace VaduZiriZOV4er::Tools
