// orvane-story-walk: the story's step table walked by the real story flow over a recording host.
//   orvane-story-walk                    checks the table: counts, then one line per finding (exit code 1 when
//                                        there is any), including sub-machine states no answer reaches
//   orvane-story-walk --list-files       every scenario file the table, its sub-machines and the environment
//                                        scripts of the decision points name
//   orvane-story-walk --walk POLICY [--from STEP] [--until STEP]
//                                        one walk (POLICY: first, last, list:a,b,... or random:SEED): every
//                                        launch, choice, action selection and answer, then where it stopped
//                                        (`until`, a frontier STEP of the table or an end: exit code 0)
//   orvane-story-walk --endings [SEEDS]  searches each of the nine endings from a new game by seeded random
//                                        walks (seeds 1 to SEEDS, 2000 by default) and prints a list of answers
//                                        for each, in the form of the kept lists (tools/storywalk/endings.txt);
//                                        an ending no walk reached as "unreachable <ending>" after a comment
//                                        naming where the nearest walk failed
//   orvane-story-walk --check-endings FILE
//                                        walks each kept list of FILE from a new game: each must reach its
//                                        ending's line and the game end; then the endings FILE keeps as
//                                        unreachable (exit code 1 on any difference)
#include "base/debug/debug_print.h"
#include "game/story/environment_script.h"
#include "tools/storywalk/story_walk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <set>
#include <string>

using namespace VaduZiriZOV4er::Tools;

namespace {

int Usage() {
  std::cerr << "usage: orvane-story-walk [--list-files | --walk first|last|list:a,b,...|random:SEED [--from STEP] "
               "[--until STEP]]\n";
  return 2;
}

const char* KindName(WalkEvent::Kind kind) {
  switch (kind) {
    case WalkEvent::kPlayStep: return "play";
    case WalkEvent::kPlaySub: return "play-sub";
    case WalkEvent::kPlaySub2: return "play-sub2";
    case WalkEvent::kChoice: return "choice";
    case WalkEvent::kSelection: return "selection";
    case WalkEvent::kAnswer: return "answer";
    case WalkEvent::kEnd: return "end";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  // The story's own lines (flag changes, launches) stay out of the report.
  VaduZiriZOV4er::Base::Auxiliary::SetDebugSink([](const char*, bool) {});
  const StepTable::Table& table = StepTable::StoryTable();
  std::string policyText;
  std::int32_t from = 0;
  // Without a frontier a walk runs to an end of the story.
  std::int32_t until = table.frontierCount > 0 ? table.FirstFrontier() : -1;
  bool listFiles = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--endings") {
      std::uint32_t seeds = 2000;
      if (i + 1 < argc) seeds = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
      if (seeds == 0 || i + 1 < argc) return Usage();
      const EndingSearch search = SearchEndings(table, seeds);
      for (const Ending& e : kEndings) {
        const auto found = search.found.find(e.name);
        if (found == search.found.end()) {
          std::cout << "# " << e.name << ": " << search.unreached.at(e.name) << "\nunreachable " << e.name << "\n";
          continue;
        }
        std::cout << e.name << " list:";
        for (std::size_t k = 0; k < found->second.size(); ++k) std::cout << (k ? "," : "") << found->second[k];
        // A list without answers: the walk's first answers all along.
        if (found->second.empty()) std::cout << "0";
        std::cout << "\n";
      }
      std::cerr << search.walks << " walks\n";
      return search.unreached.empty() ? 0 : 1;
    }
    if (arg == "--check-endings" && i + 2 == argc) {
      std::ifstream in(argv[++i]);
      std::stringstream text;
      text << in.rdbuf();
      KeptEndings kept;
      std::string error;
      if (!in || !ParseKeptEndings(text.str(), &kept, &error)) {
        std::cerr << argv[i] << ": " << (error.empty() ? "cannot read" : error) << "\n";
        return 2;
      }
      // The story's lines are read here: each list must write its ending's line.
      static std::string lines;
      VaduZiriZOV4er::Base::Auxiliary::SetDebugSink([](const char* line, bool) { lines.append(line).append("\n"); });
      VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(true);
      int failed = 0;
      const TableReport report = CheckTable(table);
      std::set<std::string> listed = report.files;
      listed.insert(report.machineFiles.begin(), report.machineFiles.end());
      const std::set<std::string> explored = ExploreMachines(table).files;
      listed.insert(explored.begin(), explored.end());
      for (const auto& [name, policy] : kept.lists) {
        lines.clear();
        const WalkResult walk = Walk(table, 0, 33000, policy);
        const Ending* e = EndingOf(walk);
        bool ok = e != nullptr && name == e->name && lines.find(e->line) != std::string::npos;
        for (const WalkEvent& event : walk.events) {
          const bool play = event.kind == WalkEvent::kPlayStep || event.kind == WalkEvent::kPlaySub || event.kind == WalkEvent::kPlaySub2;
          if (play && !listed.count(event.text)) {
            std::cout << name << ": plays " << event.text << ", which --list-files does not name\n";
            ok = false;
          }
        }
        std::cout << name << ": " << (ok ? "reached" : "not reached (stopped at " + std::to_string(walk.endStep) + ")") << "\n";
        failed += ok ? 0 : 1;
      }
      for (const std::string& name : kept.unreachable) std::cout << "unreachable " << name << "\n";
      return failed == 0 ? 0 : 1;
    }
    if (arg == "--list-files") {
      listFiles = true;
    } else if ((arg == "--walk" || arg == "--from" || arg == "--until") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--walk") policyText = value;
      else (arg == "--from" ? from : until) = std::atoi(value.c_str());
    } else {
      return Usage();
    }
  }

  if (listFiles) {
    const TableReport report = CheckTable(table);
    std::set<std::string> files = report.files;
    files.insert(report.machineFiles.begin(), report.machineFiles.end());
    const std::set<std::string> machineFiles = ExploreMachines(table).files;
    files.insert(machineFiles.begin(), machineFiles.end());
    // The environment scripts a skip-ahead run plays at the decision point it ends at.
    for (const std::string& f : Story::EnvironmentScriptFiles()) files.insert(f);
    for (const std::string& f : files) std::cout << f << "\n";
    return 0;
  }

  if (!policyText.empty()) {
    AnswerPolicy policy;
    if (!AnswerPolicy::Parse(policyText, &policy)) return Usage();
    const WalkResult walk = Walk(table, from, until, policy);
    for (const WalkEvent& e : walk.events) std::cout << e.step << " " << KindName(e.kind) << " " << e.text << "\n";
    std::cout << "stopped at " << walk.endStep
              << (walk.reachedUntil ? "" : walk.reachedLater ? " (its rows come later)" : walk.stalled ? " (stalled)" : " (ended)")
              << "\n";
    return walk.stalled ? 1 : 0;
  }

  const TableReport report = CheckTable(table);
  const MachineCoverage coverage = ExploreMachines(table);
  int rows = 0;
  for (const auto& [day, count] : report.rowsPerDay) rows += count;
  for (const auto& [part, count] : report.rowsOutsideDays) rows += count;
  std::cout << "rows " << rows << "\n";
  for (const auto& [day, count] : report.rowsPerDay) std::cout << "day " << day << " rows " << count << "\n";
  for (const auto& [part, count] : report.rowsOutsideDays) std::cout << part << " rows " << count << "\n";
  for (const DayMachineReport& m : report.dayMachines)
    std::cout << MachineName(m.machine) << " positions " << m.positions << " highest " << m.highest << "\n";
  std::set<std::string> all = report.files;
  all.insert(report.machineFiles.begin(), report.machineFiles.end());
  std::cout << "files " << report.files.size() << " (with the whole-day machines " << all.size() << ")\nchoices " << report.choices << "\nselections "
            << report.selections << "\nmachine states " << coverage.states.size() << "\ndecision points "
            << coverage.decisionPoints << "\n";
  std::vector<std::string> findings = report.findings;
  for (const auto& [machine, state] : coverage.unreached)
    findings.push_back(std::string(MachineName(machine)) + " state " + std::to_string(state) + ": unreachable");
  if (!coverage.complete) findings.push_back("the exploration of the decision points ran out of its budget");
  for (const std::string& f : findings) std::cout << "finding: " << f << "\n";
  return findings.empty() ? 0 : 1;
}
