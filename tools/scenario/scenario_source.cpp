/*
 * Translates between scenario source text and compiled script records in both directions, and
 * writes stub scripts. Compiler parses line by line into records, lets the command table fill in
 * defaults and switches, and turns labels into record ids only after the last line. Dumping parses
 * an image, writes source text and compiles that text again to compare the bytes, so a change in
 * one direction must be matched in the other. Ids tie the two together: a record's id is its
 * source line unless id= replaces it.
 */
#include "tools/scenario/scenario_source.h"

#include "tools/scenario/command_table.h"

#include "base/file/script_reader.h"
#include "base/util/utility.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace VaduZiriZOV4er::Tools {

using GameLibrary::SCRIPT_COMMAND;

// Compared as two words joined by one blank, so the first line may hold more blanks between them.
// StubScenarioSource spells the same text out itself and must change along with it.
const char* const kScenarioHeader = "orvane-scenario 1";

std::string ScenarioError::Format() const {
  std::ostringstream out;
  out << file << ':' << line << ':' << column << ": " << message;
  return out.str();
}

namespace {

// One character converted between UTF-8 and CP932; false when the other code page has no such character.
bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Room for one character; if a result did not fit, iconv would report an error and the function
  // would return false.
  char buffer[16];
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = buffer;
  std::size_t dstLeft = sizeof buffer;
  const std::size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // Only -1 counts as failure. iconv can also return a count of inexact conversions, which passes
  // here, so Quote converts back and compares when it needs an exact match.
  if (result == static_cast<std::size_t>(-1) || srcLeft != 0) return false;
  out->assign(buffer, static_cast<std::size_t>(dst - buffer));
  return true;
}

// Judges by the high bits alone: 0xE3 is 1110 0011 and begins 3 bytes. Leads such as 0xC0 or 0xF5
// still get a length here and are refused in Utf8CharacterAt.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The length of the well-formed UTF-8 character at text[at]; 0 for a byte that starts none (a stray trail
// byte, a lead byte without its trail bytes, an overlong form, a surrogate or a value past U+10FFFF).
std::size_t Utf8CharacterAt(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = Utf8Length(lead);
  // Comes before the trail bytes are read, so a character cut off at the end of the text causes no
  // read past it.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  const unsigned char second = length > 1 ? byte(at + 1) : 0;
  if (length == 2 && lead < 0xC2) return 0;
  // E0 80 80 would be a three-byte form of U+0000, and ED A0 80 would be the surrogate U+D800. The
  // second byte is enough to tell both.
  if (length == 3 && ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))) return 0;
  // F4 90 80 80 would be U+110000, one past the last code point.
  if (length == 4 && ((lead == 0xF0 && second < 0x90) || lead > 0xF4 || (lead == 0xF4 && second >= 0x90))) return 0;
  return length;
}

// The number of lines the message window's text takes for a CP932 message: a line feed starts a line, and a
// line reaching maxBytes bytes wraps (a double-byte character never splits), as the window lays it out.
int MessageLineCount(const std::string& text, int maxBytes) {
  int line = 0;
  // Remembers the last line that holds a character, so trailing line feeds add nothing: "ab\n"
  // takes 1 line, "a\n\nb" takes 3 and an empty text 0.
  int lastUsed = -1;
  int byteColumn = 0;
  for (std::size_t i = 0; i < text.size();) {
    const bool lead = Base::IsShiftJisLeadByte(static_cast<std::uint8_t>(text[i]));
    bool afterWrap = false;
    // The wrap is decided before a character is placed. With maxBytes 5 and byteColumn 4, a
    // double-byte character moves to the next line whole, while a single byte still fits. A
    // maxBytes of 0 or less turns wrapping off.
    if (maxBytes > 0 && (byteColumn >= maxBytes || (lead && byteColumn == maxBytes - 1))) {
      ++line;
      byteColumn = 0;
      afterWrap = true;
    }
    if (text[i] == '\n' && !lead) {
      // A line feed that arrives when the line is just full has already caused the wrap above and
      // must not count twice: "abcd\nef" with maxBytes 4 takes 2 lines, not 3.
      if (!afterWrap) ++line;
      byteColumn = 0;
      ++i;
      continue;
    }
    const std::size_t length = lead ? 2 : 1;
    if (i + length > text.size()) break;
    lastUsed = line;
    i += length;
    byteColumn += static_cast<int>(length);
  }
  return lastUsed + 1;
}

// A field of a record that a source key sets.
struct Target {
  // Table names and raw keys both end up as a Target, so in= and p5= of LoadSprite are the same
  // field. The order by kind, then index, keeps p3 and s3 apart as map keys.
  enum Kind { kParam, kString, kJump, kNext, kId, kReserved, kHeader } kind;
  int index = 0;
  bool operator<(const Target& o) const { return kind != o.kind ? kind < o.kind : index < o.index; }
};

// A next= or jump= value as written. It stays unresolved until Finish, because a label may name a
// command further down; the column is kept for the error reported then.
struct Link {
  bool isLabel = false;
  std::int32_t value = 0;
  std::string label;
  int column = 0;
};

struct PendingCommand {
  SCRIPT_COMMAND record;
  // Link errors point here and not at record.line, which id= can set to a number that is no source
  // line.
  int sourceLine = 0;
  // Empty means that the command goes on to the one after it, which differs from an explicit
  // next=0.
  std::optional<Link> next;
  std::map<int, Link> jumps;
};

// Holds the state of one compilation, so Run is meant to be called once per object. Errors are
// collected in the report and parsing goes on with the next line, so one run can name several.
// Errors already in the report would count towards the limit and make Run fail, so it has to start
// without any.
class Compiler {
 public:
  Compiler(const std::string& source, const std::string& file, const ScenarioMessageLayout& layout,
           ScenarioReport* report)
      : m_Source(source), m_File(file), m_Layout(layout), m_pReport(report) {}

  // True only when the report holds no error; otherwise records is left empty. Warnings stay in
  // the report either way.
  bool Run(std::vector<SCRIPT_COMMAND>* records) {
    records->clear();
    std::vector<std::string> lines;
    std::size_t start = 0;
    if (m_Source.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      Fail(1, 1, "the file begins with a UTF-8 byte-order mark; save it as UTF-8 without one");
      // The error makes the run fail, yet the mark is stepped over so that the header and the
      // later lines are still checked.
      start = 3;
    }
    // Runs once even for an empty source, so lines[0] exists. A source ending in a line feed gives
    // one more, empty line, which Line skips.
    while (start <= m_Source.size()) {
      std::size_t end = m_Source.find('\n', start);
      if (end == std::string::npos) end = m_Source.size();
      std::string line = m_Source.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      if (end == m_Source.size()) break;
      start = end + 1;
    }
    // A wrong first line is most likely not a scenario source at all: nothing further is reported.
    if (!Header(lines[0])) return false;
    for (std::size_t i = 1; i < lines.size() && !Full(); ++i) {
      m_LineNo = static_cast<int>(i + 1);
      m_Line = lines[i];
      // Line relies on whole characters, so a line with a bad byte is reported once and not
      // parsed.
      if (Utf8Valid()) Line();
    }
    if (!m_PendingLabels.empty() && !Full()) {
      const auto& [name, where] = m_PendingLabels.front();
      Fail(where.first, where.second, "label *" + name + " is followed by no command");
    }
    // Runs even after errors, so that unknown labels are reported in the same run. A command that
    // failed to parse left its labels pending for the next one that does, so links to them can
    // still be resolved.
    if (!Full()) Finish(records);
    auto byPlace = [](const ScenarioError& a, const ScenarioError& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    };
    // Finish adds its errors after those of the single lines, so they are sorted into source
    // order; a stable sort keeps the order of discovery for equal places.
    std::stable_sort(m_pReport->errors.begin(), m_pReport->errors.end(), byPlace);
    std::stable_sort(m_pReport->warnings.begin(), m_pReport->warnings.end(), byPlace);
    if (m_pReport->errors.empty()) return true;
    records->clear();
    return false;
  }

 private:
  // Returns false so that a caller can report and leave in one statement. Past the limit the
  // message is dropped, but the result is still false.
  bool Fail(int line, int column, const std::string& message) {
    if (!Full()) m_pReport->errors.push_back(ScenarioError{m_File, line, column, message});
    return false;
  }
  bool Full() const { return m_pReport->errors.size() >= kMaxScenarioErrors; }
  void Warn(int line, int column, const std::string& message) {
    m_pReport->warnings.push_back(ScenarioError{m_File, line, column, message});
  }
  // The whole line must be UTF-8 (also in comments): a byte that is not names itself.
  bool Utf8Valid() {
    for (std::size_t at = 0; at < m_Line.size();) {
      const std::size_t length = Utf8CharacterAt(m_Line, at);
      if (length == 0) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(m_Line[at]));
        return Fail(at, std::string("invalid UTF-8 (byte ") + hex + "): the source must be saved as UTF-8");
      }
      at += length;
    }
    return true;
  }
  // Takes a byte offset into m_Line, so it fits only while m_Line and m_LineNo belong to the line
  // in error. Once all lines are read, the form with an explicit line is needed.
  bool Fail(std::size_t at, const std::string& message) { return Fail(m_LineNo, Column(at), message); }
  // Counts characters from 1 by passing over trail bytes: after two three-byte characters the
  // offset is 6 and the column 3.
  int Column(std::size_t at) const {
    int column = 1;
    for (std::size_t i = 0; i < at && i < m_Line.size(); ++i)
      if ((static_cast<unsigned char>(m_Line[i]) & 0xC0) != 0x80) ++column;
    return column;
  }
  static bool Blank(char c) { return c == ' ' || c == '\t'; }
  void SkipBlanks() {
    while (m_At < m_Line.size() && Blank(m_Line[m_At])) ++m_At;
  }
  // A # ends the line wherever a new item could begin. Between quotes it is consumed by String and
  // stays plain text.
  bool AtEnd() const { return m_At >= m_Line.size() || m_Line[m_At] == '#'; }

  bool Header(const std::string& line) {
    m_LineNo = 1;
    m_Line = line;
    std::istringstream fields(line);
    std::string magic, version, option;
    fields >> magic >> version;
    if (magic + " " + version != kScenarioHeader)
      return Fail(1, 1, std::string("the first line must be \"") + kScenarioHeader + "\"");
    // Comments are not known on this line: a # is refused as an unknown option.
    while (fields >> option) {
      if (option == "noentry") {
        m_NoEntry = true;
      } else {
        return Fail(static_cast<std::size_t>(line.find(option)), "unknown header option \"" + option + "\"");
      }
    }
    return true;
  }

  static bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  std::string Word() {
    const std::size_t start = m_At;
    while (m_At < m_Line.size() && NameChar(m_Line[m_At])) ++m_At;
    return m_Line.substr(start, m_At - start);
  }

  // Handles a blank line, a label or a command with its name=value pairs. False means that an
  // error was reported and no command was added.
  bool Line() {
    m_At = 0;
    SkipBlanks();
    if (AtEnd()) return true;
    if (m_Line[m_At] == '*') {
      const std::size_t at = m_At++;
      const std::string name = Word();
      if (name.empty()) return Fail(at, "a label needs a name");
      SkipBlanks();
      if (!AtEnd()) return Fail(m_At, "a label stands on its own line");
      // m_Labels holds labels already tied to a command, m_PendingLabels those still waiting for
      // one, so both are searched.
      if (m_Labels.count(name) != 0 || LabelPending(name)) return Fail(at, "label *" + name + " defined twice");
      m_PendingLabels.push_back({name, {m_LineNo, Column(at)}});
      return true;
    }
    PendingCommand command;
    command.sourceLine = m_LineNo;
    // The source line serves as the record's id until an id= on the same line replaces it.
    command.record.line = m_LineNo;
    const std::size_t nameAt = m_At;
    const std::string name = Word();
    const ScenarioCommand* info = nullptr;
    if (name == "code" && m_At < m_Line.size() && m_Line[m_At] == '=') {
      ++m_At;
      std::int32_t code = 0;
      if (!Number(&code)) return false;
      command.record.code = code;
      // Null for a code without a table row; then no defaults are applied and only raw keys such
      // as p0, s0 or next are known.
      info = FindScenarioCommand(code);
    } else {
      info = FindScenarioCommand(name);
      if (name.empty() || info == nullptr) {
        std::string shown = name.empty() ? m_Line.substr(m_At, 1) : name;
        return Fail(nameAt, "unknown command \"" + shown + "\"");
      }
      command.record.code = info->code;
    }
    if (m_At < m_Line.size() && !Blank(m_Line[m_At]) && m_Line[m_At] != '#')
      return Fail(m_At, "a blank must follow the command");
    std::map<Target, int> seen;  // the fields the source sets, with the column of their key
    for (;;) {
      SkipBlanks();
      if (AtEnd()) break;
      const std::size_t keyAt = m_At;
      const std::string key = Word();
      if (key.empty() || m_At >= m_Line.size() || m_Line[m_At] != '=')
        return Fail(keyAt, "expected name=value");
      ++m_At;
      Target target;
      if (!Resolve(key, info, &target)) return Fail(keyAt, "unknown parameter \"" + key + "\"");
      // Compares fields and not spellings, so volume= and p0= on one ShowMsg count as a repeat.
      if (!seen.emplace(target, Column(keyAt)).second) return Fail(keyAt, "\"" + key + "\" sets a field already set");
      if (!Value(target, &command)) return false;
      if (m_At < m_Line.size() && !Blank(m_Line[m_At]) && m_Line[m_At] != '#')
        return Fail(m_At, "a blank must follow a value");
    }
    // Has to wait until the whole line is read, since a switch may be given after the values that
    // would turn it on.
    if (info != nullptr && !ApplyTable(*info, seen, Column(nameAt), &command.record)) return false;
    // The command is not in the list yet, so the current size is the index it is about to get.
    // Several labels in a row all name the same command.
    for (auto& [label, where] : m_PendingLabels) m_Labels[label] = m_Commands.size();
    m_PendingLabels.clear();
    m_Commands.push_back(std::move(command));
    return true;
  }

  // What the command table says of the fields: defaults for those not given, switches turned on by the values
  // they govern, required fields, documented ranges, and messages longer than the window.
  bool ApplyTable(const ScenarioCommand& info, const std::map<Target, int>& seen, int nameColumn,
                  SCRIPT_COMMAND* rec) {
    // A required field left out does not end the loop, so the rest of the line is still checked;
    // the false result then keeps the command out of m_Commands.
    bool ok = true;
    auto field = [](const ScenarioParam& param) {
      return Target{param.text ? Target::kString : Target::kParam, param.index};
    };
    // The order matters: on LoadSprite with in=3, show comes first and gets its default 0, then in
    // raises param[4] to 1.
    for (const ScenarioParam& param : info.params) {
      const auto given = seen.find(field(param));
      if (given == seen.end()) {
        if (param.required) {
          ok = Fail(m_LineNo, nameColumn, info.name + " needs " + param.name + "=");
        } else if (!param.text) {
          rec->param[static_cast<std::size_t>(param.index)] = param.defaultValue;
        }
        continue;
      }
      // A switch given in the source wins: in=3 show=0 leaves param[4] at 0.
      if (param.switchIndex >= 0 && seen.count(Target{Target::kParam, param.switchIndex}) == 0)
        rec->param[static_cast<std::size_t>(param.switchIndex)] = 1;
      // For a string this reads an unrelated integer, which goes unused because no string in the
      // table has a range.
      const std::int32_t value = rec->param[static_cast<std::size_t>(param.index)];
      if (param.ranged && (value < param.min || value > param.max))
        Warn(m_LineNo, given->second,
             param.name + "=" + std::to_string(value) + " is outside " + std::to_string(param.min) + " to " +
                 std::to_string(param.max));
    }
    // Codes 5 and 89 are ShowMsg and PushMessageLog, which keep their text in str[1]. It is CP932
    // by now, so the limit in bytes applies directly. A maxLines of 0 or less turns the check off.
    if ((info.code == 5 || info.code == 89) && m_Layout.maxLines > 0) {
      const int lines = MessageLineCount(rec->str[1], m_Layout.maxBytes);
      if (lines > m_Layout.maxLines) {
        const auto text = seen.find(Target{Target::kString, 1});
        Warn(m_LineNo, text != seen.end() ? text->second : nameColumn,
             "the message takes " + std::to_string(lines) + " lines; the message window shows " +
                 std::to_string(m_Layout.maxLines) + " (MsgMaxLineNum) and drops the rest");
      }
    }
    return ok;
  }

  bool LabelPending(const std::string& name) const {
    for (const auto& [label, where] : m_PendingLabels)
      if (label == name) return true;
    return false;
  }

  // Accepts the prefix and an unpadded index below count: p7 gives 7, while p, p07 and p100 are
  // refused. The limit of two digits also keeps stoi from overflowing.
  static bool IndexedKey(const std::string& key, const char* prefix, int count, int* index) {
    const std::size_t n = std::strlen(prefix);
    if (key.size() <= n || key.compare(0, n, prefix) != 0) return false;
    const std::string digits = key.substr(n);
    if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    if (digits.size() == 2 && digits[0] == '0') return false;
    *index = std::stoi(digits);
    return *index < count;
  }

  // Names from the command's row are tried first and would hide a raw key spelled the same. Raw
  // keys work for every command, also for one without a row.
  static bool Resolve(const std::string& key, const ScenarioCommand* info, Target* target) {
    if (info != nullptr) {
      for (const ScenarioParam& param : info->params) {
        if (param.name == key) {
          *target = {param.text ? Target::kString : Target::kParam, param.index};
          return true;
        }
      }
    }
    int index = 0;
    if (IndexedKey(key, "p", GameLibrary::kScriptParamCount, &index)) *target = {Target::kParam, index};
    else if (IndexedKey(key, "s", GameLibrary::kScriptStringCount, &index)) *target = {Target::kString, index};
    else if (IndexedKey(key, "jump", GameLibrary::kScriptJumpCount, &index)) *target = {Target::kJump, index};
    else if (key == "next") *target = {Target::kNext, 0};
    else if (key == "id") *target = {Target::kId, 0};
    else if (key == "r1") *target = {Target::kReserved, 1};
    else if (key == "r2") *target = {Target::kReserved, 2};
    else if (key == "header") *target = {Target::kHeader, 0};
    else return false;
    return true;
  }

  // Checks that the value's form fits the target and stores it. Links are set aside in the
  // command, as labels cannot be resolved yet; other values go straight into the record.
  bool Value(const Target& target, PendingCommand* command) {
    SCRIPT_COMMAND& rec = command->record;
    const std::size_t at = m_At;
    const char first = m_At < m_Line.size() ? m_Line[m_At] : '\0';
    const bool text = target.kind == Target::kString || target.kind == Target::kHeader;
    if (text) {
      if (first != '"') return Fail(at, "expected a quoted string");
      std::string value;
      if (!String(&value)) return false;
      (target.kind == Target::kHeader ? rec.header_text : rec.str[static_cast<std::size_t>(target.index)]) = value;
      return true;
    }
    if (first == '"') return Fail(at, "expected a number");
    if (first == '*') {
      if (target.kind != Target::kNext && target.kind != Target::kJump)
        return Fail(at, "a label names only next= or jump= targets");
      ++m_At;
      Link link{true, 0, Word(), Column(at)};
      if (link.label.empty()) return Fail(at, "a label needs a name");
      if (target.kind == Target::kNext) command->next = link;
      else command->jumps[target.index] = link;
      return true;
    }
    std::int32_t value = 0;
    if (!Number(&value)) return false;
    switch (target.kind) {
      case Target::kParam: rec.param[static_cast<std::size_t>(target.index)] = value; break;
      // A number is taken as an id as it stands; unlike a label, it is not checked against the
      // commands of the source.
      case Target::kJump: command->jumps[target.index] = Link{false, value, "", Column(at)}; break;
      case Target::kNext: command->next = Link{false, value, "", Column(at)}; break;
      case Target::kId: rec.line = value; break;
      case Target::kReserved: (target.index == 1 ? rec.reserved1 : rec.reserved2) = value; break;
      default: break;
    }
    return true;
  }

  // A decimal or 0x hexadecimal number of 32 bits (signed or unsigned).
  bool Number(std::int32_t* value) {
    const std::size_t at = m_At;
    // The token runs to the next blank or #, so 12ab is refused as a whole and not read as 12.
    // m_At moves only on success.
    std::size_t end = m_At;
    while (end < m_Line.size() && !Blank(m_Line[end]) && m_Line[end] != '#') ++end;
    const std::string token = m_Line.substr(at, end - at);
    if (token.empty()) return Fail(at, "expected a number");
    bool negative = token[0] == '-';
    std::string digits = negative ? token.substr(1) : token;
    int base = 10;
    // The prefix needs a digit behind it: 0x alone stays decimal and then fails on the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      digits = digits.substr(2);
    }
    const char* allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
      return Fail(at, "\"" + token + "\" is not a number");
    // 64 bits leave room for one digit beyond the 32-bit limit, and the test after each digit ends
    // the loop before this could overflow, however long the token is.
    std::uint64_t magnitude = 0;
    for (char c : digits) {
      // Setting bit 0x20 turns A-F into a-f, so F and f both give 15.
      magnitude = magnitude * static_cast<std::uint64_t>(base) +
                  static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      if (magnitude > 0xFFFFFFFFull) return Fail(at, "\"" + token + "\" does not fit 32 bits");
    }
    if (negative && magnitude > 0x80000000ull) return Fail(at, "\"" + token + "\" does not fit 32 bits");
    // Wraps modulo 2^32, so -1, 4294967295 and 0xFFFFFFFF all store the same bits.
    const std::uint32_t bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    *value = static_cast<std::int32_t>(bits);
    m_At = end;
    return true;
  }

  // A quoted string into CP932; m_At is on the opening quote.
  bool String(std::string* out) {
    // Text is appended piece by piece, so out holds a part of it after a failure; Value then drops
    // that part.
    ++m_At;
    for (;;) {
      if (m_At >= m_Line.size()) return Fail(m_At, "the string is not closed");
      const char c = m_Line[m_At];
      if (c == '"') {
        ++m_At;
        return true;
      }
      if (c == '\\') {
        const std::size_t at = m_At;
        const char e = m_At + 1 < m_Line.size() ? m_Line[m_At + 1] : '\0';
        if (e == 'n') {
          out->push_back('\n');
          m_At += 2;
        } else if (e == '"' || e == '\\') {
          out->push_back(e);
          m_At += 2;
        } else if (e == 'x' && m_At + 3 < m_Line.size() && std::isxdigit(static_cast<unsigned char>(m_Line[m_At + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(m_Line[m_At + 3]))) {
          // Puts one byte into the CP932 text unconverted, which lets Quote write bytes that have
          // no exact UTF-8 form. Just two digits belong to the escape: \x411 is the byte 0x41
          // followed by the character 1.
          const int byte = std::stoi(m_Line.substr(m_At + 2, 2), nullptr, 16);
          if (byte == 0) return Fail(at, "a string cannot hold a zero byte");
          out->push_back(static_cast<char>(byte));
          m_At += 4;
        } else {
          return Fail(at, "unknown escape (\\n, \\\", \\\\ and \\xNN are known)");
        }
        continue;
      }
      const std::size_t length = Utf8CharacterAt(m_Line, m_At);
      if (length == 0) return Fail(m_At, "invalid UTF-8");
      const std::string character = m_Line.substr(m_At, length);
      // ASCII is copied without conversion. Control characters, a tab among them, have to be
      // written as escapes such as \x09.
      if (length == 1) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return Fail(m_At, "a control character in a string");
        out->push_back(c);
      } else {
        // Converting one character at a time lets the error point at the one that has no CP932
        // form.
        std::string cp932;
        if (!Convert("CP932", "UTF-8", character, &cp932)) return Fail(m_At, "the character has no CP932 form");
        *out += cp932;
      }
      m_At += length;
    }
  }

  // Must run after all lines are parsed, when m_Labels is complete. The id is read from the
  // labelled record, so an id= on that command is respected.
  bool ResolveLink(const Link& link, int line, std::int32_t* value) {
    if (!link.isLabel) {
      *value = link.value;
      return true;
    }
    const auto found = m_Labels.find(link.label);
    // m_LineNo has moved on to the last line read, so the line comes from the caller and the
    // column from the link.
    if (found == m_Labels.end()) return Fail(line, link.column, "no label *" + link.label);
    *value = m_Commands[found->second].record.line;
    return true;
  }

  void Finish(std::vector<SCRIPT_COMMAND>* records) {
    if (!m_NoEntry) {
      SCRIPT_COMMAND entry;
      // IsPlainEntry looks for exactly this record. If the two differed, a dump of a script with
      // the usual entry would gain a noentry.
      entry.line = 1;
      entry.next = m_Commands.empty() ? 0 : m_Commands.front().record.line;
      records->push_back(entry);
    }
    for (std::size_t i = 0; i < m_Commands.size(); ++i) {
      PendingCommand& command = m_Commands[i];
      SCRIPT_COMMAND rec = command.record;
      // By default next is the id of the following command, or 0 after the last: ids 2, 5 and 9
      // give 5, 9 and 0. A next= on the command replaces it below.
      rec.next = i + 1 < m_Commands.size() ? m_Commands[i + 1].record.line : 0;
      if (command.next) ResolveLink(*command.next, command.sourceLine, &rec.next);
      for (const auto& [index, link] : command.jumps)
        ResolveLink(link, command.sourceLine, &rec.jump[static_cast<std::size_t>(index)]);
      records->push_back(std::move(rec));
    }
  }

  // A reference, so the source text must outlive the Compiler.
  const std::string& m_Source;
  std::string m_File;
  ScenarioMessageLayout m_Layout;
  ScenarioReport* m_pReport;
  bool m_NoEntry = false;
  int m_LineNo = 0;
  std::string m_Line;
  // Byte offset of the next unread byte in m_Line, shared and moved on by the parsing methods.
  std::size_t m_At = 0;
  std::vector<PendingCommand> m_Commands;
  std::map<std::string, std::size_t> m_Labels;  // label -> index of the command it names
  // Labels read since the last command that parsed, each with its line and column for the error
  // when no command follows.
  std::vector<std::pair<std::string, std::pair<int, int>>> m_PendingLabels;
};

// ---- dump ----

std::string Quote(const std::string& cp932) {
  // The reverse of Compiler::String: what is written here must read back as the same bytes.
  std::string out = "\"";
  char hex[8];
  for (std::size_t i = 0; i < cp932.size();) {
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    // Lead bytes of double-byte characters. The pair has to be taken together, because a trail
    // byte can have the value of a backslash (0x5C) and must not be escaped as one.
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    const std::size_t length = lead && i + 1 < cp932.size() ? 2 : 1;
    const std::string character = cp932.substr(i, length);
    // CP932 holds some characters under two codes, and the way back yields only one of them. A
    // character is written as UTF-8 only if it returns to the same bytes; otherwise each byte goes
    // out as \xNN.
    std::string utf8, back;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c >= 0x80 && Convert("UTF-8", "CP932", character, &utf8) && Convert("CP932", "UTF-8", utf8, &back) &&
               back == character) {
      out += utf8;
    } else {
      for (char byte : character) {
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(byte));
        out += hex;
      }
    }
    i += length;
  }
  return out + "\"";
}

// True when the first record is the one Finish adds by itself. The dump then leaves it out;
// otherwise it is dumped like the other records and the header says noentry.
bool IsPlainEntry(const std::vector<SCRIPT_COMMAND>& records) {
  if (records.empty()) return false;
  SCRIPT_COMMAND expected;
  expected.line = 1;
  expected.next = records.size() > 1 ? records[1].line : 0;
  return records[0] == expected;
}

}  // namespace

bool ReadScenarioMessageLayout(const std::string& iniPath, ScenarioMessageLayout* layout) {
  std::ifstream input(iniPath, std::ios::binary);
  if (!input) return false;
  const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  Base::File::CScriptReader reader;
  if (!reader.LoadMemory(static_cast<std::uint32_t>(text.size()), text.data())) return false;
  // Works on a copy, so a key that is not in the file keeps the caller's value and a failed read
  // changes nothing.
  ScenarioMessageLayout read = *layout;
  bool lines = false, bytes = false;  // the first pair of a key holds, as for the game
  std::string fields[2];
  while (reader.ReadLine(fields, 2)) {
    // atoi gives 0 for text that is no number, which turns the line check off; for the key below,
    // 0 turns off wrapping.
    if (fields[0] == "MsgMaxLineNum" && !lines) lines = true, read.maxLines = std::atoi(fields[1].c_str());
    if (fields[0] == "MsgMaxCharNum" && !bytes) bytes = true, read.maxBytes = std::atoi(fields[1].c_str());
  }
  *layout = read;
  return true;
}

bool CompileScenario(const std::string& source, const std::string& fileName, const ScenarioMessageLayout& layout,
                     std::vector<SCRIPT_COMMAND>* records, ScenarioReport* report) {
  Compiler compiler(source, fileName, layout, report);
  return compiler.Run(records);
}

// For callers that want a single error: it uses the default layout, drops warnings and hands out
// the first error in source order. A false result comes with at least one error, so front() is
// valid; on success error is not touched.
bool CompileScenario(const std::string& source, const std::string& fileName, std::vector<SCRIPT_COMMAND>* records,
                     ScenarioError* error) {
  ScenarioReport report;
  const bool ok = CompileScenario(source, fileName, ScenarioMessageLayout{}, records, &report);
  if (!ok) *error = report.errors.front();
  return ok;
}

// Succeeds only if the text compiles back to the same bytes. Since the text is stored before that
// test, source may be filled even when the result is false.
bool DumpScenario(const std::vector<std::uint8_t>& image, std::string* source, std::string* error) {
  std::vector<SCRIPT_COMMAND> records;
  std::size_t consumed = 0;
  if (!GameLibrary::ParseScriptImage(image.data(), image.size(), &records, error, &consumed)) return false;
  if (consumed != image.size()) {
    *error = "bytes after the last record";
    return false;
  }
  const bool entry = IsPlainEntry(records);
  const std::size_t first = entry ? 1 : 0;
  // Targets that a label can name: the first emitted record of each id.
  std::map<std::int32_t, std::size_t> firstOfId;
  // emplace keeps the first record when an id occurs twice. A label on it stands for the same id,
  // so links come out right.
  for (std::size_t i = first; i < records.size(); ++i) firstOfId.emplace(records[i].line, i);
  std::set<std::int32_t> referenced;
  // An id of 0, or one that no dumped record carries, has no label and is written as a number.
  auto labelled = [&](std::int32_t id) { return id != 0 && firstOfId.count(id) != 0; };
  for (std::size_t i = first; i < records.size(); ++i) {
    // The same default as in Finish, so only a next that differs from it has to be written.
    const std::int32_t flowNext = i + 1 < records.size() ? records[i + 1].line : 0;
    if (records[i].next != flowNext && labelled(records[i].next)) referenced.insert(records[i].next);
    for (std::int32_t j : records[i].jump)
      if (j != 0 && labelled(j)) referenced.insert(j);
  }
  auto link = [&](std::int32_t id) {
    // A label shows the id unsigned, because a minus sign cannot be part of a name: -1 becomes
    // *L4294967295.
    return labelled(id) ? "*L" + std::to_string(static_cast<std::uint32_t>(id)) : std::to_string(id);
  };

  std::ostringstream out;
  out << kScenarioHeader << (entry ? "" : " noentry") << '\n';
  std::int64_t line = 2;  // the line the next text goes on
  for (std::size_t i = first; i < records.size(); ++i) {
    const SCRIPT_COMMAND& rec = records[i];
    const bool label = referenced.count(rec.line) != 0 && firstOfId[rec.line] == i;
    const std::int64_t target = static_cast<std::int64_t>(rec.line) - (label ? 1 : 0);
    // When blank lines can bring the command to the line equal to its id, no id= is needed. An id
    // behind the current line, or one that needs more than 4096 blank lines, is written as id=
    // instead.
    const bool placed = target >= line && target - line <= 4096;
    if (placed) {
      for (; line < target; ++line) out << '\n';
    }
    if (label) {
      out << "*L" << static_cast<std::uint32_t>(rec.line) << '\n';
      ++line;
    }
    const ScenarioCommand* info = FindScenarioCommand(rec.code);
    if (info != nullptr) out << info->name;
    else out << "code=" << rec.code;
    if (!placed) out << " id=" << rec.line;
    // A field is written when the compiler would not make its value by itself: a value other than its
    // default, a switch that is off while a value it governs is written, and a required string even empty.
    auto named = [&](bool text, int index) -> const ScenarioParam* {
      if (info != nullptr)
        for (const ScenarioParam& param : info->params)
          if (param.text == text && param.index == index) return &param;
      return nullptr;
    };
    // Fields are marked first and written later, because a switch can have a lower index than the
    // value that forces it to be written.
    bool writeParam[GameLibrary::kScriptParamCount] = {};
    for (int p = 0; p < GameLibrary::kScriptParamCount; ++p) {
      const ScenarioParam* param = named(false, p);
      writeParam[p] = rec.param[static_cast<std::size_t>(p)] != (param != nullptr ? param->defaultValue : 0);
    }
    for (int p = 0; p < GameLibrary::kScriptParamCount; ++p) {
      const ScenarioParam* param = named(false, p);
      // For LoadSprite with in at 3 and show at 0, show=0 must appear: from in=3 alone the
      // compiler would set it to 1.
      if (writeParam[p] && param != nullptr && param->switchIndex >= 0) writeParam[param->switchIndex] = true;
    }
    for (int p = 0; p < GameLibrary::kScriptParamCount; ++p) {
      if (!writeParam[p]) continue;
      const ScenarioParam* param = named(false, p);
      out << ' ' << (param != nullptr ? param->name : "p" + std::to_string(p)) << '='
          << rec.param[static_cast<std::size_t>(p)];
    }
    for (int s = 0; s < GameLibrary::kScriptStringCount; ++s) {
      const std::string& v = rec.str[static_cast<std::size_t>(s)];
      const ScenarioParam* param = named(true, s);
      if (v.empty() && (param == nullptr || !param->required)) continue;
      out << ' ' << (param != nullptr ? param->name : "s" + std::to_string(s)) << '=' << Quote(v);
    }
    for (int j = 0; j < GameLibrary::kScriptJumpCount; ++j)
      if (rec.jump[static_cast<std::size_t>(j)] != 0) out << " jump" << j << '=' << link(rec.jump[static_cast<std::size_t>(j)]);
    const std::int32_t flowNext = i + 1 < records.size() ? records[i + 1].line : 0;
    if (rec.next != flowNext) out << " next=" << link(rec.next);
    if (rec.reserved1 != 0) out << " r1=" << rec.reserved1;
    if (rec.reserved2 != 0) out << " r2=" << rec.reserved2;
    if (!rec.header_text.empty()) out << " header=" << Quote(rec.header_text);
    out << '\n';
    // A record takes one line, as Quote turns line feeds into \n. The count must stay in step with
    // the text, or later commands would get wrong ids.
    ++line;
  }
  *source = out.str();

  // The dump is only good when it makes the same bytes again.
  std::vector<SCRIPT_COMMAND> again;
  ScenarioError compileError;
  if (!CompileScenario(*source, "dump", &again, &compileError)) {
    *error = "the dump does not compile: " + compileError.Format();
    return false;
  }
  // Compares whole images, which also finds bytes that parsing does not carry into a record.
  if (GameLibrary::BuildScriptImage(again) != image) {
    *error = "the script holds bytes the writer does not make (a string with text after its terminator or an "
             "empty string stored with its terminator)";
    return false;
  }
  return true;
}

namespace {

// Writes a compiled image atomically (a temporary file renamed over the output).
bool WriteScriptImage(const std::vector<std::uint8_t>& image, const std::string& out, std::string* messages) {
  // The temporary file lies beside the output, so the rename stays within one folder and does not
  // have to cross file systems.
  const std::string temporary = out + ".tmp";
  {
    // The inner block closes the stream before the rename, which can fail on some platforms while
    // the file is open.
    std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Catches a failed open as well as a failed write, since either leaves the stream in a failed
    // state.
    if (!output.flush()) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      *messages += out + ": cannot be written\n";
      return false;
    }
  }
  std::error_code failed;
  std::filesystem::rename(temporary, out, failed);
  if (failed) {
    std::filesystem::remove(temporary, failed);
    *messages += out + ": cannot be written\n";
    return false;
  }
  return true;
}

}  // namespace

// Lists the errors first, then the warnings, one per line. The output is touched only after a
// successful compile, so a failed one leaves an existing script as it was.
bool CompileScenarioFile(const std::string& in, const std::string& out, const ScenarioMessageLayout& layout,
                         std::string* messages) {
  std::ifstream input(in, std::ios::binary);
  if (!input) {
    *messages = in + ": cannot be read\n";
    return false;
  }
  std::ostringstream text;
  text << input.rdbuf();
  std::vector<SCRIPT_COMMAND> records;
  ScenarioReport report;
  const bool compiled = CompileScenario(text.str(), in, layout, &records, &report);
  messages->clear();
  for (const ScenarioError& e : report.errors) *messages += e.Format() + "\n";
  for (const ScenarioError& w : report.warnings)
    *messages += ScenarioError{w.file, w.line, w.column, "warning: " + w.message}.Format() + "\n";
  if (report.errors.size() >= kMaxScenarioErrors)
    *messages += in + ": stopped after " + std::to_string(kMaxScenarioErrors) + " errors\n";
  if (!compiled) return false;
  return WriteScriptImage(GameLibrary::BuildScriptImage(records), out, messages);
}

namespace {
// Escapes the two characters that would end or alter a quoted string: scr\a.txt becomes
// scr\\a.txt, and Compiler::String turns it back.
std::string EscapedText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// A stored name ("scr\\x.txt", "cg\\x.bmp") that stays below the folder: relative, no "." or ".." part, and no
// quote or line break that could end the source's text.
bool InsideName(const std::string& name) {
  if (name.empty() || name.find_first_of("\"\r\n") != std::string::npos) return false;
  std::string relative = name;
  // std::filesystem takes a backslash as a separator only on Windows; without this step a ".."
  // part would go unnoticed elsewhere.
  for (char& c : relative) c = c == '\\' ? '/' : c;
  const std::filesystem::path path(relative);
  // On Windows a name such as C:x counts as relative but has a root name, hence the second test.
  bool inside = path.is_relative() && !path.has_root_name();
  for (const std::filesystem::path& part : path) inside = inside && part != ".." && part != ".";
  return inside;
}

// The stand-ins' event pictures by scenario name; a line that cannot be used is named in messages.
std::map<std::string, std::string> ReadStubPictures(const std::string& file, std::string* messages, bool* ok) {
  std::map<std::string, std::string> pictures;
  // A file that cannot be opened gives an empty map and no message, so the list is optional.
  std::ifstream in(file, std::ios::binary);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string name, picture, extra;
    if (!(fields >> name) || name[0] == '#') continue;
    // Takes just two blank-separated fields, so neither name can contain a blank. A bad line
    // clears ok, but reading goes on to the next.
    if (!(fields >> picture) || (fields >> extra) || !InsideName(picture)) {
      *messages += file + ":" + std::to_string(number) + ": not \"<scenario> <picture below the folder>\"\n";
      *ok = false;
      continue;
    }
    // The key is matched against the names file as spelled, backslashes included. A later line for
    // the same scenario replaces an earlier one.
    pictures[name] = picture;
  }
  return pictures;
}
}  // namespace

// An empty picture leaves out both picture commands. The scenario's name becomes the message text,
// escaped so that its backslashes show as given.
std::string StubScenarioSource(const std::string& name, const std::string& picture) {
  std::string source = "orvane-scenario 1\n";
  if (!picture.empty())
    source += "LoadCg file=\"" + EscapedText(picture) + "\"\nUpdateCg trans=1 time=300\n";
  return source + "ShowMsgWindow\nShowMsg text=\"" + EscapedText(name) + "\"\nHideMsgWindow\n";
}

bool WriteStubScenarios(const std::string& namesFile, const std::string& folder, const std::string& sourceFolder,
                        std::string* messages, int* written) {
  namespace fs = std::filesystem;
  *written = 0;
  std::ifstream names(namesFile, std::ios::binary);
  if (!names) {
    *messages += namesFile + ": cannot be read\n";
    return false;
  }
  // A refused or failed name clears this but does not end the loop, so a false result can still
  // leave stubs written; written counts them.
  bool ok = true;
  const std::string pictureMap = (fs::path(sourceFolder) / "cfg" / "stub_pictures.txt").string();
  const std::map<std::string, std::string> pictures =
      sourceFolder.empty() ? std::map<std::string, std::string>{} : ReadStubPictures(pictureMap, messages, &ok);
  for (std::string name; std::getline(names, name);) {
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (name.empty()) continue;
    // A stored name such as "scr\\SCENE04_01.txt" is a relative path below the folder; names that climb out of
    // it or carry no ".txt" are refused.
    std::string relative = name;
    for (char& c : relative) c = c == '\\' ? '/' : c;
    const fs::path path(relative);
    bool inside = path.is_relative() && path.extension() == ".txt";
    for (const fs::path& part : path) inside = inside && part != ".." && part != ".";
    if (!inside) {
      *messages += namesFile + ": " + name + ": not a scenario name below the folder\n";
      ok = false;
      continue;
    }
    fs::path source = fs::path(sourceFolder) / path;
    // With a source folder src, scr\SCENE04_01.txt is looked up as src/scr/SCENE04_01.scn.
    source.replace_extension(".scn");
    std::error_code ec;
    if (!sourceFolder.empty() && fs::exists(source, ec)) continue;  // written by hand
    std::vector<GameLibrary::SCRIPT_COMMAND> records;
    ScenarioError error;
    const auto picture = pictures.find(name);
    // The scenario's name is passed as the file name, so an error shows which entry it concerns. A
    // name with a character that has no CP932 form fails here, for example.
    if (!CompileScenario(StubScenarioSource(name, picture != pictures.end() ? picture->second : ""), name, &records,
                         &error)) {
      *messages += error.Format() + "\n";
      ok = false;
      continue;
    }
    const fs::path out = fs::path(folder) / path;
    // The result is not tested: if the folder could not be made, writing the file below fails and
    // is reported there.
    fs::create_directories(out.parent_path(), ec);
    if (!WriteScriptImage(GameLibrary::BuildScriptImage(records), out.string(), messages)) {
      ok = false;
      continue;
    }
    ++*written;
  }
  return ok;
}

bool DumpScenarioFile(const std::string& in, std::string* source, std::string* error) {
  std::ifstream input(in, std::ios::binary);
  if (!input) {
    *error = in + ": cannot be read";
    return false;
  }
  // The extra brackets around the first argument keep this from being read as a function
  // declaration.
  const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  if (!DumpScenario(image, source, error)) {
    *error = in + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace VaduZiriZOV4er::Tools
