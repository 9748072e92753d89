/*
 * Reads the text form of a step table and prints it as C++ arrays. Parser takes one line at a time
 * and appends to the vectors of a StepSource, where owners refer to what they own by first index
 * and count: rows to arms or values, arms to actions, conditions to terms, terms to tests. What
 * belongs to one owner must be appended without a break. Rows between machine and end machine are
 * held back until EndMachine checks them, applies any changes to an earlier machine and stores
 * them as positions. A bad line throws SourceError, which ParseStepSource reports.
 */
#include "tools/steptable/step_source.h"

#include "game/story/story_slots.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace VaduZiriZOV4er::Tools {

using namespace StepTable;

namespace {

// Sets the number of values an action selection row stores as well as the upper limits of kSlot
// and kAnswer below.
constexpr int kSlotCount = 9;

// The action selection of the heroines whose route checks hold (slot, scene by value), and the ending check of
// the last days: each flag only with the ones before it.
const char* const kRouteCheckCandidates =
    "slot 1 \"scr\\luvo_H04.txt\" when F[575] = 1; slot 1 \"scr\\luvo_H05.txt\" when F[575] = 2; "
    "slot 3 \"scr\\qwib_H03.txt\" when F[577] = 1; slot 3 \"scr\\qwib_H04.txt\" when F[577] = 2; "
    "slot 4 \"scr\\qov_H02.txt\" when F[578] = 1; "
    "slot 5 \"scr\\tekz_H01b.txt\" when F[579] = 1; slot 5 \"scr\\tekz_H02.txt\" when F[579] = 2; "
    "slot 5 \"scr\\tekz_H03.txt\" when F[579] = 3; "
    "slot 6 \"scr\\zomp_H01b.txt\" when F[581] = 1; slot 6 \"scr\\zomp_H02.txt\" when F[581] = 2; "
    "slot 6 \"scr\\zomp_H03.txt\" when F[581] = 3; "
    "slot 7 \"scr\\gafx_H01a.txt\" when F[582] = 1; slot 7 \"scr\\gafx_H02a.txt\" when F[582] = 2";
// Written in the syntax of a "flags" row, because Row reads it as if it were that row's content.
// Each of the three writes carries its own condition.
const char* const kEndingPreconditions =
    "set F[567] when F[117] != 0 and F[164] != 0 and F[237] != 0, "
    "then set F[566] when F[117] != 0 and F[164] != 0 and F[237] != 0 and F[78] != 0 and F[13] != 0, "
    "then set F[565] when F[117] != 0 and F[164] != 0 and F[237] != 0 and F[78] != 0 and F[13] != 0 and "
    "F[406] != 0 and F[455] != 0 and F[508] != 0";

// A line that cannot be read: the reason, with its line added by the caller.
struct SourceError {
  std::string reason;
};

// Never returns, so code after a failed check can rely on what was checked. The exception passes
// through Parser and is caught in ParseStepSource.
[[noreturn]] void Fail(const std::string& reason) { throw SourceError{reason}; }

// The "\r" matters for sources with Windows line ends, since getline removes just the "\n".
std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  const auto end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

// Also right when s is shorter than the prefix: compare then looks at the shorter text and finds
// it unequal.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The parts of s between the separators, trimmed.
std::vector<std::string> Split(const std::string& s, const std::string& separator) {
  // There is at least one part, since empty text gives one empty string. Callers rely on this when
  // they use front() or back() unchecked. Separators side by side give empty parts, which are
  // kept.
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(separator, from);
    parts.push_back(Trim(s.substr(from, at == std::string::npos ? std::string::npos : at - from)));
    if (at == std::string::npos) return parts;
    from = at + separator.size();
  }
}

// The typographic signs of the tables in their plain forms.
std::string Normalise(std::string s) {
  // Each sign is three bytes long in UTF-8, which is the 3 in the replace below. This runs on the
  // whole line before anything is split, so the rest of the parser deals with the plain forms
  // alone.
  const std::pair<const char*, const char*> signs[] = {
      {"\xE2\x89\xA0", "!="}, {"\xE2\x89\xA4", "<="}, {"\xE2\x86\x92", "->"}, {"\xE2\x88\x92", "-"}};
  for (const auto& [from, to] : signs) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at)) s.replace(at, 3, to);
  }
  return s;
}

// The whole trimmed text must be a decimal number, so "12x" is refused. Both overflow tests are
// needed: where long has 32 bits errno reports it, where it has 64 the comparison with the 32-bit
// limits does.
std::int32_t Number(const std::string& text, const char* what) {
  const std::string s = Trim(text);
  if (s.empty()) Fail(std::string("missing ") + what);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) Fail(std::string("bad ") + what + " \"" + s + "\"");
  return static_cast<std::int32_t>(v);
}

// Guards the 16-bit indexes of files and conditions: index 32767 still fits, the next one fails.
std::int16_t Small(std::int32_t v, const char* what) {
  if (v < INT16_MIN || v > INT16_MAX) Fail(std::string(what) + " out of range");
  return static_cast<std::int16_t>(v);
}

// The numbers of a source that name a place the game keeps, or a value it shows, only within a range: each is
// checked against its row here, so that the table never asks the game for a flag or an entry it does not have.
enum class Ranged { kFlag, kIntA, kIntB, kGlobal, kOptionId, kSlot, kAnswer, kDay, kMarker, kTestValue };
struct RangeRow {
  Ranged kind;
  const char* what;
  std::int32_t min;
  std::int32_t max;
};
constexpr RangeRow kRanges[] = {
    {Ranged::kFlag, "flag number", 0, Story::FLAG_COUNT - 1},  // the game record's story flags
    {Ranged::kIntA, "A index", 0, GameLibrary::CGameData::kIntCount - 1},
    {Ranged::kIntB, "B index", 0, GameLibrary::CGameData::kIntCount - 1},
    {Ranged::kGlobal, "H index", 0, GameLibrary::CConfigData::kGlobalCount - 1},
    {Ranged::kOptionId, "option id", 0, 49},  // the option pictures obj\l001_000.bmp to obj\l001_049.bmp
    {Ranged::kSlot, "slot", 0, kSlotCount - 1},    // the nine places of an action selection
    {Ranged::kAnswer, "answer", 0, kSlotCount - 1},  // a choice's index (0-2) or an action selection's slot
    {Ranged::kDay, "day", 0, 99},             // shown with two digits
    {Ranged::kMarker, "route marker", 0, 9},  // the save slot's ten chapter pictures
    {Ranged::kTestValue, "tested value", INT16_MIN, INT16_MAX},  // as the table stores a test
};

// The kind is used directly as an index into kRanges, without a search. Returning the value lets a
// check stand inside the expression that uses the number.
std::int32_t InRange(Ranged kind, std::int32_t v) {
  const RangeRow& row = kRanges[static_cast<std::size_t>(kind)];
  if (v < row.min || v > row.max)
    Fail(std::string(row.what) + " " + std::to_string(v) + " is out of range (" + std::to_string(row.min) + " to " +
         std::to_string(row.max) + ")");
  return v;
}

// For fields of 16 bits; the cast is exact as long as the limits of the row used fit into 16 bits.
std::int16_t InRange16(Ranged kind, std::int32_t v) { return static_cast<std::int16_t>(InRange(kind, v)); }

// Evaluated by the compiler, so a row moved out of step with Ranged stops the build instead of
// making InRange apply the limits of another kind.
constexpr bool RangesInOrder() {
  for (std::size_t i = 0; i < std::size(kRanges); ++i) {
    if (static_cast<std::size_t>(kRanges[i].kind) != i) return false;
  }
  return true;
}
static_assert(RangesInOrder(), "kRanges is indexed by Ranged");
static_assert(Story::FLAG_COUNT == GameLibrary::CGameData::kFlagCount, "the story's flags are the record's");

// "X[n]" at the start of s: n, and s advanced past it.
std::int32_t Slot(std::string* s, char letter) {
  // For "F[575] = 1" and the letter F this returns 575 and leaves "= 1" in s. The number is not
  // limited here: callers pass it through InRange or compare it with a number that was. On failure
  // s is unchanged, so the message shows the text as given.
  std::string t = Trim(*s);
  if (t.size() < 4 || t[0] != letter || t[1] != '[') Fail("expected " + std::string(1, letter) + "[n] in \"" + *s + "\"");
  const std::size_t close = t.find(']');
  if (close == std::string::npos) Fail("unclosed [ in \"" + *s + "\"");
  const std::int32_t n = Number(t.substr(2, close - 2), "index");
  *s = Trim(t.substr(close + 1));
  return n;
}

// Keeps what must last from one line to the next: the day, the open machine and the keys already
// used. It holds just a pointer to the StepSource, which has to outlive it. Its methods Row, Test
// and Condition hide the table types of the same names, so the types are written as StepTable::Row
// and so on inside the class.
class Parser {
 public:
  explicit Parser(StepSource* out) : m_Out(out) {}

  void Line(const std::string& raw, int line) {
    // Stored first, because NewRow and BeginMachine copy it into what they create.
    m_Line = line;
    const std::string text = Trim(Normalise(raw));
    if (text.empty() || text[0] == '#') return;
    if (StartsWith(text, "day ")) {
      // Stays in force for the rows that follow, in the main list and inside machines alike, until
      // another day line replaces it.
      m_Day = InRange(Ranged::kDay, Number(text.substr(4), "day"));
      return;
    }
    if (StartsWith(text, "machine ")) {
      BeginMachine(text.substr(8));
      return;
    }
    if (text == "end machine") {
      EndMachine();
      return;
    }
    // In a machine the change lines and "prev" are tried first; whatever MachineLine does not know
    // goes on to be read as a row.
    if (m_InMachine && MachineLine(text)) return;
    if (StartsWith(text, "frontier ")) {
      for (const std::string& step : Split(text.substr(9), ",")) m_Out->frontier.push_back(Number(step, "frontier"));
      return;
    }
    if (text[0] != '|' || text.size() < 2 || text.back() != '|') Fail("not a row: a row reads | STEP | kind | content | next |");
    // The outer bars are removed before the split: "| 5 | play | "a" | 6 |" gives 4 cells, where
    // splitting the whole line would give 6. An empty cell remains as an empty string.
    const std::vector<std::string> cells = Split(text.substr(1, text.size() - 2), "|");
    if (cells.size() != 4) Fail("a row has 4 columns, this one " + std::to_string(cells.size()));
    Row(cells[0], cells[1], cells[2], cells[3]);
  }

  // Must be called once after the last line. Sorting moves just the rows; their arms and values
  // are found by index and stay where they are. The positions of machines were already sorted in
  // EndMachine.
  void Finish() {
    if (m_InMachine) Fail("a machine without its end machine line");
    std::stable_sort(m_Out->rows.begin(), m_Out->rows.end(),
                     [](const StepTable::Row& a, const StepTable::Row& b) { return a.step < b.step; });
  }

 private:
  // Turns one table row into entries of the output, by its kind. Some kinds are shorthand and call
  // Row again with the text of plainer kinds, so what they produce passes the same checks as rows
  // written by hand.
  void Row(const std::string& keys, const std::string& kind, const std::string& content, const std::string& next) {
    // The kinds shared by the whole-day machines of the last days: their rows as they would be written out.
    if (kind == "route-check selection" || kind == "ending preconditions") {
      if (!content.empty()) Fail("a " + kind + " row has no content");
      if (kind == "route-check selection") Row(keys, "action selection", kRouteCheckCandidates, next);
      else Row(keys, "flags", kEndingPreconditions, next);
      return;
    }
    if (kind == "route") {
      Route(keys, content, next);
      return;
    }
    if (kind == "play in turn" || kind == "play in turn (every 10)") {
      // The stride applies to ranges of keys: with 10, "100-130" stands for 100, 110, 120 and 130.
      PlayInTurn(Keys(keys, kind == "play in turn" ? 1 : 10), content, next, false);
      return;
    }
    if (kind == "play each" || kind == "play each (every 10)") {
      PlayInTurn(Keys(keys, kind == "play each" ? 1 : 10), content, next, true);
      return;
    }
    // The kinds above take lists or ranges of keys and have returned by now; from here on the cell
    // must hold a single number.
    const std::int32_t step = Number(keys, "STEP");
    if (kind == "day start") {
      std::vector<std::string> parts = Split(content, ",");
      bool day = false;
      // Removes a leading "then", which Actions does not know, and notes on the way whether one of
      // the parts sets the day.
      for (std::string& p : parts) {
        if (StartsWith(p, "then ")) p = Trim(p.substr(5));
        day = day || StartsWith(p, "day := ");
      }
      if (!day) Fail("a day start sets the day with \"day := d\"");
      // The pattern of the rows with one arm: begin the row, remember the index of the next
      // action, append the actions, then let AddArm count what has been added. The -1 given to
      // AddArm means the arm has no condition.
      StartArms(step);
      const std::uint16_t first = Count(m_Out->actions);
      Actions(parts, true);
      Add({ActionOp::kMove, -1, -1, Number(next, "next"), 0});
      AddArm(-1, first);
    } else if (kind == "play") {
      StartArms(step);
      const std::uint16_t first = Count(m_Out->actions);
      PlayItem(content);
      AddMove(next);
      AddArm(-1, first);
    } else if (kind == "jump" || kind == "flags") {
      // Writes in order (a later one may be introduced by "then"), then the move.
      StartArms(step);
      const std::uint16_t first = Count(m_Out->actions);
      std::vector<std::string> parts = Split(content, ",");
      for (std::string& p : parts) {
        if (StartsWith(p, "then ")) p = Trim(p.substr(5));
      }
      // Empty content makes the row a bare move. It has to be skipped because Split turns it into
      // one empty part, which Actions refuses.
      if (!content.empty()) Actions(parts, false);
      AddMove(next);
      AddArm(-1, first);
    } else if (kind == "branch") {
      // The next column is not read for this kind or for "answer" and "play, branch"; where the
      // story goes is written in the arms.
      StartArms(step);
      Arms(content, {}, false);
    } else if (kind == "answer") {
      StartArms(step);
      Arms(content, {}, true);
    } else if (kind == "play, branch") {
      // The first ", then " ends the part shared by the arms; 7 is the length of that separator.
      // For example, play "a", then F[3] = 1: -> 5; else -> 6 plays the file in both arms and then
      // moves to 5 or 6.
      const std::size_t then = content.find(", then ");
      if (!StartsWith(content, "play ") || then == std::string::npos) Fail("a play, branch row reads play <file>, then <arms>");
      StartArms(step);
      Arms(content.substr(then + 7), Split(content.substr(0, then), ","), false);
    } else if (kind == "choice") {
      if (!StartsWith(content, "options ")) Fail("a choice reads options a, b[, c]");
      const std::vector<std::string> ids = Split(content.substr(8), ",");
      if (ids.size() < 2 || ids.size() > 3) Fail("a choice has 2 or 3 options");
      StepTable::Row& row = NewRow(step, RowKind::kChoice);
      // The option ids are stored as a run of 2 or 3 values starting here, with their number in
      // count.
      row.first = Count(m_Out->values);
      row.count = static_cast<std::uint16_t>(ids.size());
      row.next = Number(next, "next");
      for (const std::string& id : ids) m_Out->values.push_back(InRange16(Ranged::kOptionId, Number(id, "option id")));
    } else if (kind == "action selection" && content.find(" when ") != std::string::npos) {
      // (slot, file, condition) triples: the slot holds the first file whose condition holds.
      StepTable::Row& row = NewRow(step, RowKind::kCandidates);
      row.first = Count(m_Out->values);
      row.next = Number(next, "next");
      // Gathered apart and appended in one piece once the items have been read. The row's count is
      // the number of values, not of candidates, so two candidates give 6. The third value of a
      // triple is the index of a condition, or -1 for none.
      std::vector<std::int16_t> triples;
      for (const std::string& item : Split(content, ";")) {
        // Without a condition the candidate always holds (the last of its slot).
        const std::size_t quote = item.find('"');
        const std::size_t when = item.find(" when ");
        // A " when " in front of the opening quote is refused, since the file name is cut out
        // between the quote and the "when" further down.
        if (!StartsWith(item, "slot ") || quote == std::string::npos || (when != std::string::npos && when < quote))
          Fail("a candidate reads slot k \"file\" [when <condition>]");
        const std::int32_t k = InRange(Ranged::kSlot, Number(item.substr(5, quote - 5), "slot"));
        triples.push_back(static_cast<std::int16_t>(k));
        triples.push_back(File(item.substr(quote, when == std::string::npos ? std::string::npos : when - quote)));
        triples.push_back(when == std::string::npos ? std::int16_t{-1} : Condition(item.substr(when + 6)));
      }
      m_Out->values.insert(m_Out->values.end(), triples.begin(), triples.end());
      m_Rows->back().count = Count(triples);
    } else if (kind == "action selection") {
      std::int16_t slots[kSlotCount];
      // -1 marks an empty place. File indexes start at 0, so a value of 0 or more means the slot
      // has been given already. With just slot 2 filled, the nine values are -1, -1, the file, and
      // six times -1.
      std::fill(std::begin(slots), std::end(slots), std::int16_t{-1});
      for (const std::string& item : Split(content, ";")) {
        if (!StartsWith(item, "slot ")) Fail("an action selection lists slot k \"file\"");
        const std::size_t quote = item.find('"');
        if (quote == std::string::npos) Fail("a slot names its string in quotes");
        const std::int32_t k = InRange(Ranged::kSlot, Number(item.substr(5, quote - 5), "slot"));
        if (slots[k] >= 0) Fail("slot " + std::to_string(k) + " given twice");
        slots[k] = File(item.substr(quote));
      }
      StepTable::Row& row = NewRow(step, RowKind::kSelection);
      row.first = Count(m_Out->values);
      row.count = kSlotCount;
      row.next = Number(next, "next");
      m_Out->values.insert(m_Out->values.end(), std::begin(slots), std::end(slots));
    } else if (kind == "sub-machine") {
      SubMachine(step, content, next);
    } else if (kind == "whole day") {
      const std::vector<std::string> parts = Split(content, ",");
      if (parts.size() != 2 || (parts[1] != "at once" && parts[1] != "call ends"))
        Fail("a whole day row reads <machine>, at once|call ends");
      // "call ends" needs no assignment of its own, because NewRow leaves atOnce false.
      StepTable::Row& row = NewRow(step, RowKind::kWholeDay);
      row.machine = MachineNamed(parts[0]);
      row.atOnce = parts[1] == "at once";
      row.next = Number(next, "next");
    } else if (kind == "route exit" || kind == "day end") {
      if (!m_InMachine) Fail("a " + kind + " row belongs to a whole-day machine");
      if (m_Machine.onSub2) Fail("a machine on SUB2 leaves no day");
      if (m_Machine.onSub) Fail("a route on SUB leaves no day");
      StartArms(step);
      const std::uint16_t first = Count(m_Out->actions);
      // A day end may first write and play (the last day's credits); its last part says where the story goes.
      std::vector<std::string> parts = Split(content, ",");
      // Split returns at least one part, so back() is valid. The parts before it run as ordinary
      // actions, in order: play "a", next day becomes a kPlay followed by a kDayEnd.
      const std::string end = parts.back();
      parts.pop_back();
      if (kind == "route exit" && !parts.empty()) Fail("a route exit row reads STEP := n");
      Actions(parts, true);
      if (kind == "day end" && end == "next day") {
        // "next day" is stored as a kDayEnd with 0 as its number, the same action that "STEP := 0"
        // gives.
        Add({ActionOp::kDayEnd, -1, -1, 0, 0});
      } else {
        if (!StartsWith(end, "STEP := ")) Fail("a " + kind + " row reads STEP := n");
        Add({kind == "day end" ? ActionOp::kDayEnd : ActionOp::kExit, -1, -1, Number(end.substr(8), "STEP"), 0});
      }
      AddArm(-1, first);
    } else if (kind == "end") {
      // Starts as the game end, so the last test just has to refuse other texts.
      RowKind end = RowKind::kGameEnd;
      if (content == "add-on end") {
        end = RowKind::kAddOnEnd;
      } else if (content == "replay end") {
        end = RowKind::kReplayEnd;
      } else if (content != "game end") {
        Fail("an end row is game end, add-on end or replay end");
      }
      NewRow(step, end);
    } else {
      Fail("unknown row kind \"" + kind + "\"");
    }
  }

  // A heroine route on SUB: "<name>, marker m; <item>; ...; <item>", keys 0 to the number of items. Position 0
  // writes "<<name ルート>>" and the route marker and goes on at once; each item is a file with its writes played
  // in turn, or "sub-machine <machine> on SUB2" held until that machine has finished; the last item's file comes
  // after the ending's line "【name ＥＮＤ】" and ends the route.
  void Route(const std::string& keys, const std::string& content, const std::string& next) {
    if (!m_InMachine || !m_Machine.onSub) Fail("a route row belongs to a machine on SUB");
    if (Trim(next) != "ends") Fail("a route row ends the machine");
    std::vector<std::string> items = Split(content, ";");
    const std::vector<std::string> head = Split(items.front(), ",");
    if (head.size() != 2 || head[0].empty() || !StartsWith(head[1], "marker ")) Fail("a route reads <name>, marker m; files");
    const std::int32_t marker = InRange(Ranged::kMarker, Number(head[1].substr(7), "marker"));
    items.erase(items.begin());
    // With the keys "0-3" and three items k is 0, 1, 2, 3: item i stands at k[i + 1] and goes on
    // to k[i + 2]. The last item has no k[i + 2], which is why the loop deals with it before that
    // is read.
    const std::vector<std::int32_t> k = Keys(keys, 1);
    if (k.size() != items.size() + 1 || k.front() != 0) Fail("a route's keys run from 0 over its files");
    // The opening row has the fixed key 0 and moves to 1, so the first item is expected at
    // position 1.
    Row("0", "flags", "debug \"<<" + head[0] + "\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\x88>>\", A[4000] := " + std::to_string(marker), "1");
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string key = std::to_string(k[i + 1]);
      const bool last = i + 1 == items.size();
      if (StartsWith(items[i], "sub-machine ")) {
        if (last) Fail("a route ends with its last file");
        Row(key, "sub-machine", items[i].substr(12) + ", call ends", std::to_string(k[i + 2]));
      } else if (last) {
        std::string item = items[i];
        if (StartsWith(item, "play ")) item = Trim(item.substr(5));
        // Written as a branch with a single "else" arm, because this form allows a debug line
        // before the play and "ends" after it, while a "play" row has to begin with its file.
        Row(key, "branch", "else debug \"\xE3\x80\x90" + head[0] + "\xEF\xBC\xA5\xEF\xBC\xAE\xEF\xBC\xA4\xE3\x80\x91\", play " + item + ", ends", "");
      } else {
        Row(key, "play", items[i], std::to_string(k[i + 2]));
      }
    }
  }

  // A dash without a comma is a range with both ends included; anything else is a comma list, in
  // which the stride plays no part. "3, 7" gives 3 and 7. A range and a list cannot be mixed in
  // one text, since "1-3" is no number.
  std::vector<std::int32_t> Keys(const std::string& keys, int stride) {
    std::vector<std::int32_t> out;
    const std::size_t dash = keys.find('-');
    if (dash != std::string::npos && keys.find(',') == std::string::npos) {
      const std::int32_t a = Number(keys.substr(0, dash), "STEP");
      const std::int32_t b = Number(keys.substr(dash + 1), "STEP");
      // The distance must be a multiple of the stride, so that the range ends exactly on its last
      // key: "10-35" by 10 is refused.
      if (b < a || (b - a) % stride != 0) Fail("key range " + keys + " does not run by " + std::to_string(stride));
      for (std::int32_t k = a; k <= b; k += stride) out.push_back(k);
    } else {
      for (const std::string& k : Split(keys, ",")) out.push_back(Number(k, "STEP"));
    }
    return out;
  }

  // In turn: each row moves to the next key, the last to `next`; each: every row moves to `next`.
  void PlayInTurn(const std::vector<std::int32_t>& keys, const std::string& content, const std::string& next, bool each) {
    const std::vector<std::string> items = Split(content, ";");
    if (items.size() != keys.size())
      Fail(std::to_string(keys.size()) + " keys but " + std::to_string(items.size()) + " files");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      StartArms(keys[i]);
      const std::uint16_t first = Count(m_Out->actions);
      PlayItem(items[i]);
      // Keys 5, 6, 7 with next 20 give the moves 5 to 6, 6 to 7 and 7 to 20. With each set, the
      // three rows move to 20.
      if (!each && i + 1 < keys.size()) Add({ActionOp::kMove, -1, -1, keys[i + 1], 0});
      else AddMove(next);
      AddArm(-1, first);
    }
  }

  // "file", writes... (an optional leading "play").
  void PlayItem(const std::string& item) {
    std::vector<std::string> parts = Split(item, ",");
    if (StartsWith(parts[0], "play ")) parts[0] = Trim(parts[0].substr(5));
    if (parts[0].empty() || parts[0][0] != '"') Fail("a play names its file in quotes");
    Add({ActionOp::kPlay, -1, File(parts[0]), 0, 0});
    parts.erase(parts.begin());
    // A write after the file may be introduced by "then".
    for (std::string& p : parts) {
      if (StartsWith(p, "then ")) p = Trim(p.substr(5));
    }
    // With plays false a second "play" in the same item is not recognised and ends as an unknown
    // action in Write.
    Actions(parts, false);
  }

  // Reads arms separated by semicolons and adds them to the row begun last, so StartArms must have
  // run just before. The order of the arms is kept.
  void Arms(const std::string& content, const std::vector<std::string>& prefix, bool answer) {
    for (const std::string& arm : Split(content, ";")) {
      std::int16_t when = -1;
      std::string body;
      if (StartsWith(arm, "else")) {
        body = Trim(arm.substr(4));
      } else {
        const std::size_t colon = arm.find(':');
        // A colon that begins ":= " belongs to a write, so an arm such as "F[3] := 1" without a
        // condition is refused instead of having "F[3]" read as one.
        if (colon == std::string::npos || arm.compare(colon, 3, ":= ") == 0) Fail("an arm reads condition: content");
        const std::string condition = arm.substr(0, colon);
        when = answer ? ChoiceCondition(condition) : Condition(condition);
        body = Trim(arm.substr(colon + 1));
      }
      const std::uint16_t first = Count(m_Out->actions);
      // Repeated for each arm, since an arm is one unbroken run of actions and cannot share its
      // opening with another. Join rebuilds the text that PlayItem expects.
      if (!prefix.empty()) PlayItem(Join(prefix));
      // "nothing" adds no action; without a prefix the arm then has a count of 0.
      if (body != "nothing") Actions(Split(body, ","), true);
      AddArm(when, first);
    }
  }

  static std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : ", ") + p;
    return s;
  }

  // Writes, plays and moves in order.
  void Actions(const std::vector<std::string>& parts, bool plays) {
    for (const std::string& part : parts) {
      if (part.empty()) Fail("an empty action");
      if (StartsWith(part, "debug ")) {
        Add({ActionOp::kDebug, -1, Text(Trim(part.substr(6))), 0, 0});
      } else if (plays && StartsWith(part, "play ")) {
        Add({ActionOp::kPlay, -1, File(Trim(part.substr(5))), 0, 0});
      } else if (plays && StartsWith(part, "step play ")) {
        if (!m_InMachine) Fail("step play belongs to a whole-day machine");
        Add({ActionOp::kPlayStep, -1, File(Trim(part.substr(10))), 0, 0});
      } else if (StartsWith(part, "STEP := ")) {
        if (!m_InMachine || m_Machine.onSub2 || m_Machine.onSub) Fail("a route exit belongs to a whole-day machine");
        Add({ActionOp::kExit, -1, -1, Number(part.substr(8), "STEP"), 0});
      } else if (part == "ends") {
        // AddMove checks that the open machine is one that may end.
        AddMove(part);
      } else if (part == "route checks") {
        Add({ActionOp::kRouteChecks, -1, -1, 0, 0});
      } else if (StartsWith(part, "day := ")) {
        Add({ActionOp::kSetDay, -1, -1, InRange(Ranged::kDay, Number(part.substr(7), "day")), 0});
      } else if (StartsWith(part, "->")) {
        Add({ActionOp::kMove, -1, -1, Number(part.substr(2), "next"), 0});
      } else if (StartsWith(part, "fallback ->")) {
        Add({ActionOp::kFallBack, -1, -1, Number(part.substr(11), "next"), 0});
      } else {
        Write(part);
      }
    }
  }

  // Handles the forms "set F[n]", "F[n] -1", "F[n] := F[n] - 1" and "X[n] := v" with F, A, B or H
  // as the letter, each with an optional " when " and a condition.
  void Write(const std::string& text) {
    std::string s = text;
    std::int16_t when = -1;
    // The condition is cut off first, so that the forms below see just the write. The text was
    // split at commas before it came here, so the condition has a single alternative.
    if (const std::size_t at = s.find(" when "); at != std::string::npos) {
      when = Condition(s.substr(at + 6));
      s = Trim(s.substr(0, at));
    }
    if (s == "SUB := 0") return;  // every move clears SUB and SUB2
    if (StartsWith(s, "set ")) {
      s = s.substr(4);
      // Slot removes "F[n]" from s, so anything still in it is unexpected text.
      const std::int32_t n = InRange(Ranged::kFlag, Slot(&s, 'F'));
      if (!s.empty()) Fail("unexpected \"" + s + "\" after set F[n]");
      Add({ActionOp::kSetFlag, when, -1, n, 0});
      return;
    }
    const char letter = s.empty() ? '?' : s[0];
    if (letter != 'F' && letter != 'A' && letter != 'H' && letter != 'B') Fail("unknown action \"" + text + "\"");
    const std::int32_t n = InRange(letter == 'F'   ? Ranged::kFlag
                                   : letter == 'A' ? Ranged::kIntA
                                   : letter == 'B' ? Ranged::kIntB
                                                   : Ranged::kGlobal,
                                   Slot(&s, letter));
    // Normalise has already turned a typographic minus into "-", so both spellings arrive here.
    if (letter == 'F' && s == "-1") {
      Add({ActionOp::kDecrement, when, -1, n, 0});
      return;
    }
    if (!StartsWith(s, ":=")) Fail("unknown action \"" + text + "\"");
    std::string value = Trim(s.substr(2));
    if (letter == 'F' && StartsWith(value, "F[")) {
      // The flag on the right must be the one being written: "F[5] := F[5] - 1" passes, "F[5] :=
      // F[6] - 1" does not.
      if (Slot(&value, 'F') != n || value != "- 1") Fail("only F[n] := F[n] - 1 reads a flag");
      Add({ActionOp::kLowerValue, when, -1, n, 0});
      return;
    }
    const std::int32_t v = Number(value, "value");
    // The route marker picks the save slot's chapter picture.
    if (letter == 'A' && n == Story::IA_DAY2_PASSED) InRange(Ranged::kMarker, v);
    // Just the flags have an operation of their own for zero: "F[5] := 0" gives kClearFlag and
    // "F[5] := 3" gives kSetValue, while "A[5] := 0" remains a kSetIntA with the value 0.
    const ActionOp op = letter == 'A'  ? ActionOp::kSetIntA
                        : letter == 'B' ? ActionOp::kSetIntB
                        : letter == 'H' ? ActionOp::kSetGlobal
                        : v == 0        ? ActionOp::kClearFlag
                                        : ActionOp::kSetValue;
    Add({op, when, -1, n, v});
  }

  // Wraps one answer index as a condition with one term and one test, so that the arms of an
  // answer row are stored like those of a branch.
  std::int16_t ChoiceCondition(const std::string& text) {
    const std::uint16_t term = Count(m_Out->terms);
    // Pushed before its test, because the count of tests is at this moment the index the test is
    // about to get.
    m_Out->terms.push_back({Count(m_Out->tests), 1});
    m_Out->tests.push_back({TestOp::kChoiceIs, 0, InRange16(Ranged::kAnswer, Number(text, "answer index"))});
    m_Out->conditions.push_back({term, 1});
    return Small(static_cast<std::int32_t>(m_Out->conditions.size()) - 1, "condition count");
  }

  // Returns the index of a new condition. Starting with empty vectors, "F[1] = 1 and F[2] != 0, or
  // F[3] = 2" makes three tests, the terms {0, 2} and {2, 1} and the condition {0, 2}, and returns
  // 0. A term is added after its tests, which keeps them in one run.
  std::int16_t Condition(const std::string& text) {
    const std::uint16_t firstTerm = Count(m_Out->terms);
    for (const std::string& alternative : Split(text, ", or")) {
      const std::uint16_t firstTest = Count(m_Out->tests);
      for (const std::string& test : Split(alternative, " and ")) Test(test);
      m_Out->terms.push_back({firstTest, static_cast<std::uint16_t>(m_Out->tests.size() - firstTest)});
    }
    m_Out->conditions.push_back({firstTerm, static_cast<std::uint16_t>(m_Out->terms.size() - firstTerm)});
    return Small(static_cast<std::int32_t>(m_Out->conditions.size()) - 1, "condition count");
  }

  // Adds exactly one test or fails. Slot shortens s as it reads, so each comparison looks at what
  // follows the index.
  void Test(const std::string& text) {
    std::string s = Trim(text);
    if (StartsWith(s, "each of ")) {
      s = s.substr(8);
      const std::int32_t a = Slot(&s, 'F');
      if (!StartsWith(s, "to ")) Fail("each of F[a] to F[b] = 0");
      s = s.substr(3);
      const std::int32_t b = Slot(&s, 'F');
      if (s != "= 0" || b < a) Fail("each of F[a] to F[b] = 0");
      // One test covers the whole range, with the first flag in the flag field and the last one in
      // the value field: "each of F[10] to F[14] = 0" stores 10 and 14.
      m_Out->tests.push_back({TestOp::kAllClear, InRange16(Ranged::kFlag, a), InRange16(Ranged::kFlag, b)});
      return;
    }
    if (StartsWith(s, "H[")) {
      const std::int32_t g = Slot(&s, 'H');
      if (!StartsWith(s, "= ")) Fail("a test of the settings record reads H[n] = v");
      m_Out->tests.push_back(
          {TestOp::kGlobalIs, InRange16(Ranged::kGlobal, g), InRange16(Ranged::kTestValue, Number(s.substr(2), "value"))});
      return;
    }
    const std::int32_t n = InRange(Ranged::kFlag, Slot(&s, 'F'));
    if (StartsWith(s, "latest of ")) {
      const std::int32_t group = Number(s.substr(10), "group");
      // A group has 50 numbers: "F[120] latest of 100" is accepted, as 120 lies within 100 to 149,
      // whereas F[150] would belong to the next group.
      if (group % 50 != 0 || n < group || n >= group + 50) Fail("F[n] latest of g: g a group start (a multiple of 50) at most n");
      m_Out->tests.push_back({TestOp::kLatestOfGroup, static_cast<std::int16_t>(n), static_cast<std::int16_t>(group)});
      return;
    }
    // ">=" has no entry: it matches ">" and then fails because "= 3" is no number.
    const std::pair<const char*, TestOp> ops[] = {
        {"!=", TestOp::kNotEquals}, {"<=", TestOp::kAtMost}, {"=", TestOp::kEquals}, {">", TestOp::kAbove}};
    for (const auto& [sign, op] : ops) {
      if (StartsWith(s, sign)) {
        const std::string value = Trim(s.substr(std::char_traits<char>::length(sign)));
        // Comparisons with a day known only when the story runs. They get operations of their own,
        // and the value field is stored as 0.
        if (value == "day" || value == "prev") {
          if (!m_InMachine) Fail("tests against the day belong to a whole-day machine");
          if (op == TestOp::kAtMost && value == "prev") {
            m_Out->tests.push_back({TestOp::kAtMostPrev, static_cast<std::int16_t>(n), 0});
          } else if (op == TestOp::kEquals) {
            m_Out->tests.push_back({value == "day" ? TestOp::kIsDay : TestOp::kIsPrev, static_cast<std::int16_t>(n), 0});
          } else {
            Fail("a test against the day reads F[n] = day, F[n] = prev or F[n] <= prev");
          }
          return;
        }
        m_Out->tests.push_back({op, static_cast<std::int16_t>(n), InRange16(Ranged::kTestValue, Number(s.substr(std::char_traits<char>::length(sign)), "value"))});
        return;
      }
    }
    Fail("unknown test \"" + text + "\"");
  }

  // The names have to match exactly. A machine missing from this map cannot be used in a source,
  // even if the enum has it.
  static Machine MachineNamed(const std::string& name) {
    static const std::map<std::string, Machine> kMachines = {
        {"ExecuteEventEx02", Machine::kEventEx02},
        {"ExecuteEventEx03", Machine::kEventEx03},
        {"ExecuteSelectionS08_02", Machine::kSelectionS08_02},
        {"ExecuteEventEx04", Machine::kEventEx04},
        {"ExecuteSpecialEventSp01", Machine::kSpecialEventSp01},
        {"ChoiceLuvoH06", Machine::kChoiceLuvoH06},
        {"ChoiceDrexH11", Machine::kChoiceDrexH11},
        {"ChoiceQwibH09", Machine::kChoiceQwibH09},
        {"ExecuteDay10Branch1", Machine::kDay10Branch1},
        {"ExecuteDay10Branch2", Machine::kDay10Branch2},
        {"ExecuteSpecialEventSp02", Machine::kSpecialEventSp02},
        {"ExecuteSpecialEventSp03Step", Machine::kSpecialEventSp03Step},
        {"ExecuteFreeTimeSelection", Machine::kFreeTimeSelection},
        {"MorningSubBranch", Machine::kMorningSubBranch},
        {"ExecuteDay16", Machine::kDay16},
        {"ExecuteDay17", Machine::kDay17},
        {"ExecuteDay19", Machine::kDay19},
        {"ExecuteDay22", Machine::kDay22},
        {"Day23", Machine::kDay23},
        {"Day24", Machine::kDay24},
        {"Day25", Machine::kDay25},
        {"Day26", Machine::kDay26},
        {"RouteDrex", Machine::kRouteDrex},
        {"RouteLuvo", Machine::kRouteLuvo},
        {"RouteFenk", Machine::kRouteFenk},
        {"RouteVyx", Machine::kRouteVyx},
        {"RouteQov", Machine::kRouteQov},
        {"RouteTrueHaremSisters", Machine::kRouteTrueHaremSisters},
        {"ActionSelectionSp03", Machine::kActionSelectionSp03},
        {"ReplayChoiceDrexH11", Machine::kReplayChoiceDrexH11},
        {"ReplayChoiceLuvoH06", Machine::kReplayChoiceLuvoH06},
        {"ReplayChoiceQwibH09", Machine::kReplayChoiceQwibH09},
    };
    const auto machine = kMachines.find(name);
    if (machine == kMachines.end()) Fail("unknown sub-machine \"" + name + "\"");
    return machine->second;
  }

  void SubMachine(std::int32_t step, const std::string& content, const std::string& next) {
    // "<machine> on SUB|SUB2, call ends|at once"
    const std::vector<std::string> parts = Split(content, ",");
    const std::vector<std::string> words = Split(parts[0], " on ");
    if (parts.size() != 2 || words.size() != 2) Fail("a sub-machine row reads <machine> on SUB|SUB2, call ends|at once");
    // Nesting goes one way: a machine on SUB2 starts none, a machine on SUB starts them on SUB2
    // alone, and other rows may use either.
    if (m_InMachine && m_Machine.onSub2) Fail("a machine on SUB2 runs no other machine");
    if (m_InMachine && m_Machine.onSub && words[1] != "SUB2") Fail("a machine on SUB runs machines on SUB2 only");
    const Machine machine = MachineNamed(words[0]);
    if (words[1] != "SUB" && words[1] != "SUB2") Fail("a sub-machine runs on SUB or SUB2");
    if (parts[1] != "call ends" && parts[1] != "at once") Fail("a sub-machine row ends with call ends or at once");
    StepTable::Row& row = NewRow(step, RowKind::kMachine);
    row.machine = machine;
    row.onSub2 = words[1] == "SUB2";
    row.atOnce = parts[1] == "at once";
    row.next = Number(next, "next");
  }

  // The first quote after the opening one must be the last character, so a name cannot contain
  // quotes. There are no escapes: a backslash is kept as written, and Literal doubles it in the
  // output.
  std::int16_t File(const std::string& quoted) {
    const std::string q = Trim(quoted);
    if (q.size() < 2 || q.front() != '"' || q.back() != '"' || q.find('"', 1) != q.size() - 1)
      Fail("a file or slot string reads \"name\"");
    return Intern(q.substr(1, q.size() - 2));
  }

  // A debug line's text in quotes: any printable text (no control characters), kept beside the file names.
  std::int16_t Text(const std::string& quoted) {
    const std::string q = Trim(quoted);
    if (q.size() < 3 || q.front() != '"' || q.back() != '"' || q.find('"', 1) != q.size() - 1)
      Fail("a debug line reads debug \"text\"");
    for (char c : q) {
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and
      // count as control characters, although UTF-8 text is allowed here.
      if (static_cast<unsigned char>(c) < 0x20) Fail("a debug line holds no control characters");
    }
    return Add(q.substr(1, q.size() - 2));
  }

  // File names are limited to printable ASCII, unlike the debug texts, which go straight to Add.
  std::int16_t Intern(const std::string& name) {
    for (char c : name) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) Fail("a file name is plain ASCII");
    }
    return Add(name);
  }

  // Equal strings share one entry, so an index stands for a text and not for one use of it. Debug
  // texts and file names are in the same list.
  std::int16_t Add(const std::string& name) {
    auto found = std::find(m_Out->files.begin(), m_Out->files.end(), name);
    if (found != m_Out->files.end()) return static_cast<std::int16_t>(found - m_Out->files.begin());
    m_Out->files.push_back(name);
    return Small(static_cast<std::int32_t>(m_Out->files.size()) - 1, "file count");
  }

  // Begins a row in the list m_Rows points to. The reference is valid until the next row is added,
  // as the vector may then move.
  StepTable::Row& NewRow(std::int32_t step, RowKind kind) {
    // The STEPs of the main list and the positions of a machine are checked in separate sets, so a
    // machine may use numbers that also occur outside it.
    if (!(m_InMachine ? m_MachineKeys : m_Keys).insert(step).second)
      Fail(std::string(m_InMachine ? "duplicate position " : "duplicate STEP ") + std::to_string(step));
    if (m_Day < 0) Fail("no day line before the first row");
    // The empty braces set the remaining fields to zero or false, which the row kinds rely on for
    // what they do not set, such as count before the first AddArm.
    StepTable::Row row{};
    row.step = step;
    row.kind = kind;
    row.machine = Machine::kNone;
    row.day = static_cast<std::uint8_t>(m_Day);
    row.line = m_Line;
    m_Rows->push_back(row);
    return m_Rows->back();
  }

  void StartArms(std::int32_t step) {
    StepTable::Row& row = NewRow(step, RowKind::kArms);
    // The row's arms begin at the next free index, so all of them must be added before another row
    // is begun.
    row.first = Count(m_Out->arms);
  }

  // Call it after the arm's last action: the count is whatever has been appended since
  // firstAction. The arm is credited to the last row of the current list.
  void AddArm(std::int16_t when, std::uint16_t firstAction) {
    m_Out->arms.push_back({when, firstAction, static_cast<std::uint16_t>(m_Out->actions.size() - firstAction)});
    m_Rows->back().count++;
  }

  void Add(const Action& action) { m_Out->actions.push_back(action); }

  // The move of a row's next column: a key, or "ends" in a machine on SUB2 (it has finished).
  void AddMove(const std::string& next) {
    if (Trim(next) == "ends") {
      if (!m_InMachine || (!m_Machine.onSub2 && !m_Machine.onSub)) Fail("only a machine on SUB2 ends, or a route on SUB");
      Add({ActionOp::kFinish, -1, -1, 0, 0});
      return;
    }
    Add({ActionOp::kMove, -1, -1, Number(next, "next"), 0});
  }

  // The size is also the index the next element will get, and callers use it both ways. Stopping
  // at 65535 keeps the cast exact.
  template <typename T>
  static std::uint16_t Count(const std::vector<T>& v) {
    if (v.size() >= UINT16_MAX) Fail("the table is too large");
    return static_cast<std::uint16_t>(v.size());
  }

  // "machine <name>" or "machine <name> from <earlier>".
  void BeginMachine(const std::string& text) {
    if (m_InMachine) Fail("a machine inside a machine");
    std::vector<std::string> words = Split(text, " from ");
    if (words.size() > 2) Fail("a machine line reads machine <name> [on SUB2] [from <earlier>]");
    m_Machine = Building{};
    // The level is read just from a line without "from"; a derived machine takes it from the
    // earlier one below. The size test leaves room for a name before the suffix and keeps the
    // subtraction from wrapping.
    if (words.size() == 1 && words[0].size() > 8 && words[0].compare(words[0].size() - 8, 8, " on SUB2") == 0) {
      words[0] = Trim(words[0].substr(0, words[0].size() - 8));
      m_Machine.onSub2 = true;
    } else if (words.size() == 1 && words[0].size() > 7 && words[0].compare(words[0].size() - 7, 7, " on SUB") == 0) {
      words[0] = Trim(words[0].substr(0, words[0].size() - 7));
      m_Machine.onSub = true;
    }
    m_Machine.machine = MachineNamed(words[0]);
    m_Machine.line = m_Line;
    for (const StepTable::DayMachine& m : m_Out->dayMachines) {
      if (m.machine == m_Machine.machine) Fail("machine " + words[0] + " given twice");
    }
    if (words.size() == 2) {
      const Machine from = MachineNamed(words[1]);
      for (std::size_t i = 0; i < m_Out->dayMachines.size(); ++i) {
        if (m_Out->dayMachines[i].machine == from) m_Machine.from = static_cast<int>(i);
      }
      // dayMachines holds finished machines alone, so the earlier one must stand further up in the
      // source, and a machine cannot be derived from itself.
      if (m_Machine.from < 0) Fail("machine " + words[1] + " is not given before");
      // The earlier machine's value is just a start: a "prev" line in this machine replaces it.
      m_Machine.prev = m_Out->dayMachines[static_cast<std::size_t>(m_Machine.from)].prev;
      m_Machine.onSub2 = m_Out->dayMachines[static_cast<std::size_t>(m_Machine.from)].onSub2;
      m_Machine.onSub = m_Out->dayMachines[static_cast<std::size_t>(m_Machine.from)].onSub;
    }
    m_InMachine = true;
    m_MachineKeys.clear();
    m_Pending.clear();
    // From here on NewRow adds to the pending list, until EndMachine switches back to the main
    // one.
    m_Rows = &m_Pending;
  }

  // The change lines and "prev" of a machine; false for a row.
  bool MachineLine(const std::string& text) {
    if (StartsWith(text, "prev ")) {
      m_Machine.prev = InRange16(Ranged::kDay, Number(text.substr(5), "prev"));
      return true;
    }
    // "prev" was handled above because a machine without "from" may have it too; the three change
    // lines need an earlier machine to work on.
    const bool change = StartsWith(text, "rename ") || StartsWith(text, "remove ") || StartsWith(text, "renumber ");
    if (change && m_Machine.from < 0) Fail("changes belong to a machine given from an earlier one");
    if (StartsWith(text, "rename ")) {
      const std::vector<std::string> quoted = Split(text.substr(7), "\" \"");
      if (quoted.size() != 2 || quoted[0].empty() || quoted[0][0] != '"' || quoted[1].back() != '"')
        Fail("rename reads rename \"old\" \"new\"");
      m_Machine.renames.emplace_back(quoted[0].substr(1), quoted[1].substr(0, quoted[1].size() - 1));
      return true;
    }
    if (StartsWith(text, "remove ")) {
      // Splitting at the commas first allows ranges and single keys side by side: "1-3, 7" removes
      // 1, 2, 3 and 7.
      for (const std::string& keys : Split(text.substr(7), ",")) {
        for (std::int32_t k : Keys(keys, 1)) m_Machine.removed.insert(k);
      }
      return true;
    }
    if (StartsWith(text, "renumber ")) {
      const std::vector<std::string> sides = Split(text.substr(9), "->");
      if (sides.size() != 2) Fail("renumber reads renumber <keys> -> <keys>");
      const std::vector<std::int32_t> from = Keys(sides[0], 1);
      const std::vector<std::int32_t> to = Keys(sides[1], 1);
      if (from.size() != to.size()) Fail("renumber maps as many keys as it names");
      // The two sides are paired in order: "5-7 -> 8-10" maps 5 to 8, 6 to 9 and 7 to 10. emplace
      // does not replace an entry, so a key named twice is caught.
      for (std::size_t i = 0; i < from.size(); ++i) {
        if (!m_Machine.renumber.emplace(from[i], to[i]).second) Fail("position " + std::to_string(from[i]) + " renumbered twice");
      }
      return true;
    }
    return false;
  }

  void EndMachine() {
    if (!m_InMachine) Fail("end machine without a machine");
    m_InMachine = false;
    // Rows after this line belong to the main list again. The pending rows stay in m_Pending for
    // the code below and for Derive.
    m_Rows = &m_Out->rows;
    std::vector<StepTable::Row> rows;
    if (m_Machine.from < 0) {
      rows = m_Pending;
    } else {
      rows = Derive(m_Out->dayMachines[static_cast<std::size_t>(m_Machine.from)]);
    }
    if (rows.empty()) Fail("a machine without positions");
    std::sort(rows.begin(), rows.end(), [](const StepTable::Row& a, const StepTable::Row& b) { return a.step < b.step; });
    // NewRow has refused duplicates among the written keys, but changes can create new ones:
    // renumbering 5 to 6 while 6 stays leaves two rows at 6. After the sort such rows are
    // neighbours.
    for (std::size_t i = 1; i < rows.size(); ++i) {
      if (rows[i].step == rows[i - 1].step) Fail("two positions " + std::to_string(rows[i].step) + " after the changes");
    }
    // The rows are sorted, so the first has the smallest step and checking it covers the rest.
    if (rows.front().step < 0) Fail("a negative position");
    StepTable::DayMachine m{};
    m.machine = m_Machine.machine;
    m.prev = m_Machine.prev;
    m.onSub2 = m_Machine.onSub2;
    m.onSub = m_Machine.onSub;
    // Taken before the rows are inserted. The positions of one machine form a single sorted run,
    // which Derive walks by first and count.
    m.first = Count(m_Out->positions);
    m.count = Count(rows);
    m.highest = rows.back().step;
    m.line = m_Machine.line;
    m_Out->positions.insert(m_Out->positions.end(), rows.begin(), rows.end());
    m_Out->dayMachines.push_back(m);
  }

  // The earlier machine's positions with the changes: removals, rows put in place, renames and renumbering.
  std::vector<StepTable::Row> Derive(const StepTable::DayMachine& from) {
    std::map<std::int32_t, StepTable::Row> replaced;
    for (const StepTable::Row& r : m_Pending) replaced[r.step] = r;
    std::set<std::int32_t> sourceKeys;
    std::vector<StepTable::Row> chosen;
    for (std::size_t i = from.first; i < static_cast<std::size_t>(from.first) + from.count; ++i) {
      const StepTable::Row& r = m_Out->positions[i];
      sourceKeys.insert(r.step);
      // A removed key that also has a new row keeps the new one: it stays in replaced and is added
      // after the loop.
      if (m_Machine.removed.count(r.step)) continue;
      const auto at = replaced.find(r.step);
      chosen.push_back(at != replaced.end() ? at->second : r);
      if (at != replaced.end()) replaced.erase(at);
    }
    for (const auto& [key, row] : replaced) chosen.push_back(row);  // new positions
    for (std::int32_t k : m_Machine.removed) {
      if (!sourceKeys.count(k)) Fail("removed position " + std::to_string(k) + " is no position");
    }
    // A renumbered position may come from the earlier machine or be one written in the new
    // machine.
    for (const auto& [k, to] : m_Machine.renumber) {
      if (!sourceKeys.count(k) && !m_MachineKeys.count(k)) Fail("renumbered position " + std::to_string(k) + " is no position");
    }
    // Each number is looked up once, so chains do not run on: with "5-6 -> 6-7" the old 5 becomes
    // 6 and stops there, and the old 6 becomes 7. Numbers without an entry stay the same.
    auto map = [this](std::int32_t n) {
      const auto at = m_Machine.renumber.find(n);
      return at == m_Machine.renumber.end() ? n : at->second;
    };
    std::vector<StepTable::Row> rows;
    for (StepTable::Row r : chosen) {
      r.step = map(r.step);
      // The rows carry the line of "end machine", where they are put together.
      r.line = m_Line;
      if (r.kind == RowKind::kArms) {
        const std::uint16_t firstArm = Count(m_Out->arms);
        for (std::size_t a = r.first; a < static_cast<std::size_t>(r.first) + r.count; ++a) {
          // Copied by value, as is the action below, because a push_back on the same vector may
          // move its elements. The arm keeps its condition index, so conditions are shared with
          // the earlier machine.
          StepTable::Arm arm = m_Out->arms[a];
          const std::uint16_t firstAction = Count(m_Out->actions);
          for (std::size_t i = arm.first; i < static_cast<std::size_t>(arm.first) + arm.count; ++i) {
            StepTable::Action action = m_Out->actions[i];
            // The target of a move is a position and follows the renumbering. The number in a
            // kExit or kDayEnd is a STEP of the story and stays.
            if (action.op == ActionOp::kMove) action.a = map(action.a);
            if (action.op == ActionOp::kPlay || action.op == ActionOp::kPlayStep) action.file = Intern(Renamed(m_Out->files[static_cast<std::size_t>(action.file)]));
            m_Out->actions.push_back(action);
          }
          arm.first = firstAction;
          m_Out->arms.push_back(arm);
        }
        r.first = firstArm;
      } else {
        // These kinds have no arms. Their first still points at the same stored values, and the
        // position they go on to is renumbered.
        r.next = map(r.next);
      }
      rows.push_back(r);
    }
    return rows;
  }

  // Replaces the start of a name: renaming "scr\a" to "scr\b" turns "scr\a_1.txt" into
  // "scr\b_1.txt". The first prefix that fits is used and the result is not looked at again, so
  // the order of the rename lines counts.
  std::string Renamed(const std::string& file) const {
    for (const auto& [from, to] : m_Machine.renames) {
      if (StartsWith(file, from)) return to + file.substr(from.size());
    }
    return file;
  }

  // A machine being read.
  struct Building {
    Machine machine = Machine::kNone;
    int from = -1;  // the earlier machine it changes, an index of dayMachines
    std::int16_t prev = 0;
    bool onSub2 = false;
    bool onSub = false;
    std::int32_t line = 0;
    std::vector<std::pair<std::string, std::string>> renames;
    std::set<std::int32_t> removed;
    std::map<std::int32_t, std::int32_t> renumber;
  };

  StepSource* m_Out;
  // The list NewRow appends to. Its initial value reads m_Out, so it has to be declared after that
  // member.
  std::vector<StepTable::Row>* m_Rows = &m_Out->rows;
  bool m_InMachine = false;
  Building m_Machine;
  std::vector<StepTable::Row> m_Pending;
  // The positions written in the open machine, before any renumbering.
  std::set<std::int32_t> m_MachineKeys;
  std::set<std::int32_t> m_Keys;
  int m_Line = 0;
  // -1 until the first day line, which lets NewRow refuse a row that comes too early.
  std::int32_t m_Day = -1;
};

// An enumerator in the generated source: its type and number.
template <typename E>
std::string Enumerator(const char* type, E value) {
  // Gives text such as static_cast<RowKind>(2). The generated code depends on the numbers, so it
  // must be made anew when enumerators are inserted or reordered.
  return std::string("static_cast<") + type + ">(" + std::to_string(static_cast<int>(value)) + ")";
}

// Escapes a file name for a C++ literal.
std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // The backslashes of paths are doubled here. Other bytes pass as they are, so the UTF-8 of
    // debug texts reaches the generated source unchanged.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// One array definition; an empty one gets a single zero element (C++ has no empty arrays).
template <typename T, typename F>
void EmitArray(std::ostringstream& out, const char* type, const char* name, const std::vector<T>& v, F element) {
  out << "constexpr " << type << " " << name << "[] = {\n";
  if (v.empty()) out << "    {},\n";
  for (const T& e : v) out << "    " << element(e) << ",\n";
  out << "};\n";
}

}  // namespace

StepTable::Table StepSource::View() {
  // Rebuilt on each call, as the strings may have moved since the last one. The returned table
  // points into this object, so it is usable just while the object lives and its vectors are
  // unchanged.
  m_FilePointers.clear();
  for (const std::string& f : files) m_FilePointers.push_back(f.c_str());
  return {rows.data(),  rows.size(),  arms.data(),           actions.data(),        conditions.data(), terms.data(),
          tests.data(), values.data(), m_FilePointers.data(), m_FilePointers.size(), frontier.data(), frontier.size(),
          positions.data(), dayMachines.data(), dayMachines.size()};
}

bool ParseStepSource(const std::string& text, const std::string& name, StepSource* out, std::string* error) {
  // Parsed into a local table and moved to out at the very end, so a source with an error leaves
  // the caller's table alone.
  StepSource table;
  Parser parser(&table);
  std::istringstream in(text);
  std::string line;
  int number = 0;
  try {
    while (std::getline(in, line)) parser.Line(line, ++number);
    parser.Finish();
  } catch (const SourceError& e) {
    // number is the line being read when the error was thrown. For an error from Finish, such as a
    // machine left open, it is the last line of the source.
    if (error != nullptr) *error = name + ":" + std::to_string(number) + ": " + e.reason;
    return false;
  }
  *out = std::move(table);
  return true;
}

std::string EmitStepTable(const StepSource& t, const std::string& function, const std::string& sourceName) {
  std::ostringstream out;
  out << "// Generated by orvane-steptable from " << sourceName << ": edit the source, not this file.\n"
      << "#include \"game/story/step_table.h\"\n\nnamespace StepTable {\nnamespace {\n\n";
  // The values are written in the order the braces of Row expect, so a change to that struct has
  // to be repeated here. The day is cast to int because a stream would print an 8-bit number as a
  // character.
  auto row = [](const Row& r) {
    std::ostringstream e;
    e << "{" << r.step << ", " << Enumerator("RowKind", r.kind) << ", " << Enumerator("Machine", r.machine) << ", "
      << (r.onSub2 ? "true" : "false") << ", "
      << (r.atOnce ? "true" : "false") << ", " << static_cast<int>(r.day) << ", " << r.first << ", " << r.count
      << ", " << r.next << ", " << r.line << "}";
    return e.str();
  };
  EmitArray(out, "Row", "kRows", t.rows, row);
  EmitArray(out, "Row", "kPositions", t.positions, row);
  EmitArray(out, "DayMachine", "kDayMachines", t.dayMachines, [](const DayMachine& m) {
    return "{" + Enumerator("Machine", m.machine) + ", " + std::to_string(m.prev) + ", " + (m.onSub2 ? "true" : "false") +
           ", " + (m.onSub ? "true" : "false") + ", " + std::to_string(m.first) +
           ", " + std::to_string(m.count) + ", " + std::to_string(m.highest) + ", " + std::to_string(m.line) + "}";
  });
  EmitArray(out, "Arm", "kArms", t.arms, [](const Arm& a) {
    return "{" + std::to_string(a.when) + ", " + std::to_string(a.first) + ", " + std::to_string(a.count) + "}";
  });
  EmitArray(out, "Action", "kActions", t.actions, [](const Action& a) {
    return "{" + Enumerator("ActionOp", a.op) + ", " + std::to_string(a.when) + ", " +
           std::to_string(a.file) + ", " + std::to_string(a.a) + ", " + std::to_string(a.b) + "}";
  });
  EmitArray(out, "Condition", "kConditions", t.conditions,
            [](const Condition& c) { return "{" + std::to_string(c.first) + ", " + std::to_string(c.count) + "}"; });
  EmitArray(out, "Term", "kTerms", t.terms,
            [](const Term& c) { return "{" + std::to_string(c.first) + ", " + std::to_string(c.count) + "}"; });
  EmitArray(out, "Test", "kTests", t.tests, [](const StepTable::Test& c) {
    return "{" + Enumerator("TestOp", c.op) + ", " + std::to_string(c.flag) + ", " +
           std::to_string(c.value) + "}";
  });
  EmitArray(out, "std::int16_t", "kValues", t.values, [](std::int16_t v) { return std::to_string(v); });
  // Written in index order, so the file numbers stored in actions and values keep their meaning.
  EmitArray(out, "const char*", "kFiles", t.files, [](const std::string& f) { return Literal(f); });
  EmitArray(out, "std::int32_t", "kFrontier", t.frontier, [](std::int32_t v) { return std::to_string(v); });
  // The order must match the members of Table, as in View. Sizes are given for the rows, files,
  // frontier and day machines; the other arrays are reached through the first and count of their
  // owners. The sizes come from the vectors, so the filler of an empty array is not counted.
  out << "\n}  // namespace\n\nconst Table& " << function << "() {\n"
      << "  static const Table table{kRows, " << t.rows.size() << ", kArms, kActions, kConditions, kTerms, kTests, "
      << "kValues, kFiles, " << t.files.size() << ", kFrontier, " << t.frontier.size() << ", kPositions, kDayMachines, "
      << t.dayMachines.size() << "};\n  return table;\n}\n\n"
      << "}  // namespace StepTable\n";
  return out.str();
}

}  // namespace VaduZiriZOV4er::Tools
