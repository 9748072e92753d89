// The step table source: one line per row of the story's step table, written as the rows read in a table of
// four columns (STEP, kind, content, next), and its translation into the arrays of game/story/step_table.h.
//
//   # a comment
//   day 3                       (the rows below belong to story day 3)
//   frontier 13000, 27000       (the STEPs past the table's stretch of story, whose rows come later: first
//                                where the story goes on, then the entries of later parts)
//   | 3050 | choice | options 0, 1, 2 | 3051 |
//   | 3120 | branch | F[81] ≠ 0: → 3130; F[116] ≠ 0: → 3140; else → 3150 | |
//
// Kinds: day start, play, play in turn (keys "a-b", "a-b" with "(every 10)", or a list "a, b, c"; one item a
// key, separated by ";"), branch, answer (arms keyed by the picked index), play, branch ("play" item, then
// "then" and the arms), choice, action selection, sub-machine, jump and flags (writes, then the move to next),
// end. The content of an arm is a
// list of actions separated by ",": play "file", set F[n], F[n] := v, F[n] := F[n] − 1, F[n] −1, A[n] := v,
// H[n] := v, day := d, route checks, → n, fallback → n (an error line naming the position, then the move); a
// write may end with "when" and a condition. Conditions are tests joined by "and", alternatives joined by ", or".
// Further kinds: play each (keys as for play in turn, each row moving to next), whole day ("<machine>, at
// once|call ends"), and an action selection whose slots hold "when" conditions.
//
// A whole-day machine is a block of positions keyed by SUB between "machine <name>" and "end machine"; its rows
// move SUB, and it adds the kinds route exit ("STEP := n"), day end ("next day" or "STEP := n"), the arm
// actions "STEP := n" (route exit) and step play "file" (played at the step level), and the tests F[n] = day,
// F[n] = prev and F[n] <= prev. "prev d" fixes the previous day of its tests (else day - 1). A machine may be
// given as changes to an earlier one: "machine <name> from <earlier>", then rename "old prefix" "new prefix"
// (scenario names), remove <keys>, renumber <keys> → <keys> (positions and every move to them), and rows that
// take the place of the earlier machine's rows of the same key, all written in the earlier machine's numbers.
// "machine <name> on SUB2" keys its positions by SUB2 instead: a sub-machine that runs while its caller keeps
// STEP and SUB. Its rows play on that level and may end the machine ("ends" as the next column or as an arm's
// action); it leaves no day and runs no other machine. Further writes and tests: B[n] := v (the record's second
// int block), F[n] latest of g (flag n is set and the latest set of the 50 flags from g) and H[n] = v (the
// settings record's global n); an action-selection candidate without "when" always holds.
// "machine <name> on SUB" is a route: keyed by SUB, run by a machine row, it ends ("ends": SUB := 0) and runs
// only machines on SUB2; its kind route ("<name>, marker m; <file items>; ...", keys 0 to the number of items)
// writes the route's line and marker at 0 and the ending's line before its last file. The action debug "text"
// writes a line of the story (any text); a day end may play and write before its STEP. The shared kinds
// route-check selection (the heroines' scenes by the route checks) and ending preconditions (F[567], F[566],
// F[565] each with the ones before) stand for their rows written out.
#pragma once

#include "game/story/step_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Tools {

// A parsed table: the arrays of StepTable::Table, owned.
struct StepSource {
  std::vector<StepTable::Row> rows;
  std::vector<StepTable::Arm> arms;
  std::vector<StepTable::Action> actions;
  std::vector<StepTable::Condition> conditions;
  std::vector<StepTable::Term> terms;
  std::vector<StepTable::Test> tests;
  std::vector<std::int16_t> values;
  std::vector<std::string> files;
  std::vector<std::int32_t> frontier;
  std::vector<StepTable::Row> positions;
  std::vector<StepTable::DayMachine> dayMachines;

  // A view over the arrays, valid while this object lives unchanged.
  StepTable::Table View();

 private:
  std::vector<const char*> m_FilePointers;
};

// Parses the source text; `name` prefixes the error, which reads "name:line: reason". Nothing is kept on
// failure.
bool ParseStepSource(const std::string& text, const std::string& name, StepSource* out, std::string* error);

// The C++ source of the table: a definition of `const StepTable::Table& StepTable::<function>()`.
std::string EmitStepTable(const StepSource& table, const std::string& function, const std::string& sourceName);

}  // namespace VaduZiriZOV4er::Tools
