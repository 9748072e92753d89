// orvane-story-walk: the story's step table walked by the real story flow over a recording host.
//   orvane-story-walk [--known FILE] [--kept FILE]
//                                        checks the story: counts, then the kept answer lists walked from a new
//                                        game (each must reach its ending's line and the game end, playing only
//                                        files --list-files names), then the findings: those the known findings
//                                        FILE keeps (game/story/known_findings.txt) apart, then the new ones and
//                                        the known ones no longer found (exit code 1 when there is any; 2 when
//                                        FILE or the kept lists, game/story/endings.txt, cannot be read)
//   orvane-story-walk --list-files       every scenario file the table, its sub-machines and the environment
//                                        scripts of the decision points name
//   orvane-story-walk --walk POLICY [--from STEP] [--until STEP]
//                                        one walk (POLICY: first, last, list:a,b,... or random:SEED): every
//                                        launch, choice, action selection and answer, then where it stopped
//                                        (`until`, a frontier STEP of the table or an end: exit code 0)
//   orvane-story-walk --endings [SEEDS]  searches each of the nine endings from a new game by seeded random
//                                        walks (seeds 1 to SEEDS, 2000 by default) and prints a list of answers
//                                        for each, in the form of the kept lists; for an ending no walk reached
//                                        a comment naming where the nearest walk failed
#include "base/debug/debug_print.h"
#include "game/story/environment_script.h"
#include "tools/storywalk/story_walk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <set>
#include <string>

using namespace VaduZiriZOV4er::Tools;

#ifndef ORVANE_KNOWN_FINDINGS
#define ORVANE_KNOWN_FINDINGS "game/story/known_findings.txt"
#endif
#ifndef ORVANE_KEPT_ENDINGS
#define ORVANE_KEPT_ENDINGS "game/story/endings.txt"
#endif

namespace {

int Usage() {
  std::cerr << "usage: orvane-story-walk [--known FILE] [--kept FILE] | --list-files | --endings [SEEDS] | "
               "--walk first|last|list:a,b,...|random:SEED [--from STEP] [--until STEP]\n";
  return 2;
}

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  *text = all.str();
  return static_cast<bool>(in);
}

// The story's lines while the kept lists are walked: each list must write its ending's line.
std::string& StoryLines() {
  static std::string lines;
  return lines;
}

// Walks each kept list from a new game: a finding for a list that misses its ending (or plays a file the file
// list does not name), and one for each ending without a list. Prints the endings reached.
std::vector<std::string> CheckKeptEndings(const StepTable::Table& table, const KeptEndings& kept,
                                          const std::set<std::string>& listed) {
  VaduZiriZOV4er::Base::Auxiliary::SetDebugSink([](const char* line, bool) { StoryLines().append(line).append("\n"); });
  VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(true);
  std::vector<std::string> findings;
  std::set<std::string> withList;
  for (const auto& [name, policy] : kept.lists) {
    withList.insert(name);
    StoryLines().clear();
    const WalkResult walk = Walk(table, 0, 33000, policy);
    const Ending* e = EndingOf(walk);
    const std::string at = "ending " + name + ": its kept list ";
    const std::size_t before = findings.size();
    if (e == nullptr) findings.push_back(at + "stops at STEP " + std::to_string(walk.endStep));
    else if (name != e->name) findings.push_back(at + "reaches the " + e->name + " ending");
    else if (StoryLines().find(e->line) == std::string::npos) findings.push_back(at + "does not write the ending's line");
    for (const WalkEvent& event : walk.events) {
      const bool play = event.kind == WalkEvent::kPlayStep || event.kind == WalkEvent::kPlaySub || event.kind == WalkEvent::kPlaySub2;
      if (play && !listed.count(event.text)) findings.push_back(at + "plays " + event.text + ", which --list-files does not name");
    }
    if (findings.size() == before) std::cout << "ending " << name << ": reached\n";
  }
  VaduZiriZOV4er::Base::Auxiliary::SetDebugSink([](const char*, bool) {});
  for (const Ending& e : kEndings) {
    if (!withList.count(e.name)) findings.push_back(EndingFinding(e.name));
  }
  return findings;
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
  std::string knownPath = ORVANE_KNOWN_FINDINGS;
  std::string keptPath = ORVANE_KEPT_ENDINGS;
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
          // No list: the check reports the ending, which the known findings may keep with the reason.
          std::cout << "# " << e.name << ": no walk reached it; the nearest: " << search.unreached.at(e.name) << "\n";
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
    if (arg == "--list-files") {
      listFiles = true;
    } else if ((arg == "--known" || arg == "--kept") && i + 1 < argc) {
      (arg == "--known" ? knownPath : keptPath) = argv[++i];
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

  std::string text;
  std::vector<KnownFinding> known;
  std::string error;
  if (!ReadText(knownPath, &text)) {
    std::cerr << knownPath << ": the known findings cannot be read\n";
    return 2;
  }
  if (!ParseKnownFindings(text, knownPath, &known, &error)) {
    std::cerr << error << "\n";
    return 2;
  }
  KeptEndings kept;
  if (!ReadText(keptPath, &text)) {
    std::cerr << keptPath << ": the kept answer lists cannot be read\n";
    return 2;
  }
  if (!ParseKeptEndings(text, &kept, &error)) {
    std::cerr << keptPath << ": " << error << "\n";
    return 2;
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
  all.insert(coverage.files.begin(), coverage.files.end());
  const std::vector<std::string> endings = CheckKeptEndings(table, kept, all);
  findings.insert(findings.end(), endings.begin(), endings.end());

  const SortedFindings sorted = SortFindings(findings, known);
  for (const KnownFinding& k : sorted.known) std::cout << "known finding: " << k.finding << "\n";
  for (const std::string& f : sorted.fresh) std::cout << "finding: " << f << "\n";
  for (const KnownFinding& k : sorted.gone)
    std::cout << "known finding no longer found: " << k.finding << " (" << knownPath << ":" << k.line << ")\n";
  std::cout << "findings: " << sorted.fresh.size() << " new, " << sorted.known.size() << " known, " << sorted.gone.size()
            << " known but no longer found\n";
  if (!sorted.fresh.empty())
    std::cout << "Mend the story, or keep a finding in " << knownPath << " as a line \"<finding> -- <why it is kept>\".\n";
  // A change of the decisions moves the answers of every later one: the lists are made again.
  if (std::any_of(sorted.fresh.begin(), sorted.fresh.end(), [](const std::string& f) { return f.rfind("ending ", 0) == 0; }))
    std::cout << "A kept answer list that misses its ending is made again: orvane-story-walk --endings prints new lists for "
              << keptPath << ".\n";
  if (!sorted.gone.empty()) std::cout << "Take the findings no longer found out of " << knownPath << ".\n";
  return sorted.fresh.empty() && sorted.gone.empty() ? 0 : 1;
}
