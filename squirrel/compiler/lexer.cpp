/*
 * Turns the source bytes into tokens, one for each call of Next. Next lets SkipSpace pass blanks
 * and comments, notes the token's position and picks a scanner from the first byte. The scanners
 * share pos_ and leave it just past what they read. A line feed that is consumed has to go through
 * NewLine, because columns are counted from line_start_. Errors leave by an exception thrown in
 * Fail, so the scanners return only after a complete token.
 */
#include "squirrel/compiler/lexer.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace VaduZiriZOV4er::Squirrel {

namespace {

// Indexed by the value of Tok, so the order must be that of the enum: the five fixed kinds, then
// the keywords, then the punctuators.
constexpr std::string_view kTokenTexts[] = {
    "end of input", "identifier", "integer", "float", "string",
#define SQ_TOK_TEXT(name, text) text,
    SQ_KEYWORDS(SQ_TOK_TEXT) SQ_PUNCTUATORS(SQ_TOK_TEXT)
#undef SQ_TOK_TEXT
};

// An entry has either a usable tok or a refusal. With a refusal, tok is a filler that ScanWord
// never hands out, because it throws first.
struct Word {
  std::string_view text;
  Tok tok;
  const char* refusal;  // for reserved words of left-out constructs: the message ("%s" is the word)
};

constexpr Word kWords[] = {
#define SQ_WORD(name, text) {text, Tok::k##name, nullptr},
    SQ_KEYWORDS(SQ_WORD)
#undef SQ_WORD
    {"class", Tok::kEnd, "classes are not supported ('%s')"},
    {"extends", Tok::kEnd, "classes are not supported ('%s')"},
    {"constructor", Tok::kEnd, "classes are not supported ('%s')"},
    {"static", Tok::kEnd, "classes are not supported ('%s')"},
    {"instanceof", Tok::kEnd, "classes are not supported ('%s')"},
    {"try", Tok::kEnd, "exceptions are not supported ('%s')"},
    {"catch", Tok::kEnd, "exceptions are not supported ('%s')"},
    {"throw", Tok::kEnd, "exceptions are not supported ('%s')"},
    {"yield", Tok::kEnd, "generators are not supported ('%s')"},
    {"resume", Tok::kEnd, "generators are not supported ('%s')"},
    {"clone", Tok::kEnd, "'%s' is not supported"},
    {"delegate", Tok::kEnd, "delegates are not supported ('%s')"},
    {"parent", Tok::kEnd, "delegates are not supported ('%s')"},
    {"const", Tok::kEnd, "constants and enumerations are not supported ('%s')"},
    {"enum", Tok::kEnd, "constants and enumerations are not supported ('%s')"},
    {"vargc", Tok::kEnd, "variable arguments are not supported ('%s')"},
    {"vargv", Tok::kEnd, "variable arguments are not supported ('%s')"},
};

// The reserved words by length and first letter: a word is compared with the few that share both.
const Word* FindWord(std::string_view text) {
  // The bounds are the shortest and longest entries of kWords ("do" has 2 letters, "constructor"
  // 11). A longer reserved word needs a higher bound here, or it would pass as an identifier.
  if (text.size() < 2 || text.size() > 11) return nullptr;
  for (const Word& w : kWords) {
    if (w.text.size() == text.size() && w.text[0] == text[0] && w.text == text) return &w;
  }
  return nullptr;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsWordStart(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsWordChar(uint8_t c) { return IsWordStart(c) || IsDigit(c); }
// Gives -1 for any other byte, including the 0 that ScanNumber reads past the end of the buffer,
// so a digit loop stops there by itself.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view TokenText(Tok tok) { return kTokenTexts[static_cast<size_t>(tok)]; }

// Both views are kept without copying, so their bytes must outlive the lexer; the buffer must also
// outlive the text of the tokens taken from it.
Lexer::Lexer(std::string_view buffer, std::string_view source) : buffer_(buffer), source_(source) {}

void Lexer::Fail(const char* message, int32_t line, int32_t column) const {
  throw CompileError{message, std::string(source_), line, column};
}

// For errors at the byte under pos_. A scanner that has already moved on passes its saved start to
// Fail instead.
void Lexer::FailHere(const char* message) const { Fail(message, line_, Column(pos_)); }

// A line feed inside a block comment counts as crossed too. A '/' that starts no comment is left
// for Next to read as an operator.
bool Lexer::SkipSpace() {
  bool newline = false;
  const size_t size = buffer_.size();
  while (pos_ < size) {
    const uint8_t c = static_cast<uint8_t>(buffer_[pos_]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      ++pos_;
    } else if (c == '\n') {
      // NewLine takes the position of the line feed itself and starts the new line one byte later,
      // so the first byte there has column 1.
      NewLine(pos_);
      ++pos_;
      newline = true;
    } else if (c == '#' || (c == '/' && pos_ + 1 < size && buffer_[pos_ + 1] == '/')) {
      // To the end of the line; the line feed stays to end the statement.
      while (pos_ < size && buffer_[pos_] != '\n') {
        if (buffer_[pos_] == '\0') FailHere("zero byte in source");
        ++pos_;
      }
    } else if (c == '/' && pos_ + 1 < size && buffer_[pos_ + 1] == '*') {
      // Kept because line_ moves on inside the comment, while an unterminated one is reported
      // where it opened.
      const int32_t line = line_;
      const int32_t column = Column(pos_);
      pos_ += 2;
      for (;;) {
        if (pos_ >= size) Fail("unterminated comment", line, column);
        const uint8_t d = static_cast<uint8_t>(buffer_[pos_]);
        if (d == '*' && pos_ + 1 < size && buffer_[pos_ + 1] == '/') {
          pos_ += 2;
          break;
        }
        if (d == '\n') {
          NewLine(pos_);
          newline = true;
        } else if (d == '\0') {
          FailHere("zero byte in source");
        } else if (IsLeadByte(d) && pos_ + 1 < size && IsTrailByte(static_cast<uint8_t>(buffer_[pos_ + 1]))) {
          // Steps over the lead byte here and over the trail byte below, so the pair is passed as
          // one character.
          ++pos_;
        }
        ++pos_;
      }
    } else {
      break;
    }
  }
  return newline;
}

// Only the value field that fits the token's type is written; the others keep what an earlier
// token left there, so callers must look at type first.
void Lexer::Next(Token& token) {
  token.newline_before = SkipSpace();
  // Read after SkipSpace, which may have changed line_, and before the scan, so a string over
  // several lines carries the position of its opening.
  token.line = line_;
  token.column = Column(pos_);
  const size_t start = pos_;
  const size_t size = buffer_.size();
  // pos_ stays at the end, so further calls keep giving kEnd.
  if (pos_ >= size) {
    token.type = Tok::kEnd;
    token.text = {};
    return;
  }
  const uint8_t c = static_cast<uint8_t>(buffer_[pos_]);
  // Past the end this gives 0, which matches no operator byte, so an operator in the last byte of
  // the buffer needs no check of its own.
  auto peek = [&](size_t ahead) -> uint8_t {
    return pos_ + ahead < size ? static_cast<uint8_t>(buffer_[pos_ + ahead]) : 0;
  };
  auto punct = [&](Tok tok, size_t length) {
    token.type = tok;
    pos_ += length;
  };
  if (IsWordStart(c)) {
    ScanWord(token);
  } else if (IsDigit(c)) {
    ScanNumber(token);
  } else {
    switch (c) {
      case '"': ScanString(token); break;
      case '\'': ScanCharacter(token); break;
      case '@':
        if (peek(1) != '"') FailHere("invalid character '@'");
        ScanVerbatimString(token);
        break;
      case '!': peek(1) == '=' ? punct(Tok::kPNotEq, 2) : punct(Tok::kPNot, 1); break;
      case '=': peek(1) == '=' ? punct(Tok::kPEqEq, 2) : punct(Tok::kPAssign, 1); break;
      case '|': peek(1) == '|' ? punct(Tok::kPOrOr, 2) : punct(Tok::kPPipe, 1); break;
      case '&': peek(1) == '&' ? punct(Tok::kPAndAnd, 2) : punct(Tok::kPAmp, 1); break;
      // The longest operator wins, whatever the spacing: "a<-1" is read as a, "<-", 1 and not as a
      // comparison with -1.
      case '<':
        if (peek(1) == '=') punct(Tok::kPLessEq, 2);
        else if (peek(1) == '-') punct(Tok::kPNewSlot, 2);
        else if (peek(1) == '<') punct(Tok::kPShl, 2);
        else punct(Tok::kPLess, 1);
        break;
      case '>':
        if (peek(1) == '=') punct(Tok::kPGreaterEq, 2);
        else if (peek(1) == '>') peek(2) == '>' ? punct(Tok::kPUShr, 3) : punct(Tok::kPShr, 2);
        else punct(Tok::kPGreater, 1);
        break;
      case '+':
        if (peek(1) == '=') punct(Tok::kPPlusEq, 2);
        else if (peek(1) == '+') punct(Tok::kPPlusPlus, 2);
        else punct(Tok::kPPlus, 1);
        break;
      case '-':
        if (peek(1) == '=') punct(Tok::kPMinusEq, 2);
        else if (peek(1) == '-') punct(Tok::kPMinusMinus, 2);
        else punct(Tok::kPMinus, 1);
        break;
      case '*': peek(1) == '=' ? punct(Tok::kPStarEq, 2) : punct(Tok::kPStar, 1); break;
      case '/': peek(1) == '=' ? punct(Tok::kPSlashEq, 2) : punct(Tok::kPSlash, 1); break;
      case '%': peek(1) == '=' ? punct(Tok::kPPercentEq, 2) : punct(Tok::kPPercent, 1); break;
      case '^': punct(Tok::kPCaret, 1); break;
      case '~': punct(Tok::kPTilde, 1); break;
      case '?': punct(Tok::kPQuestion, 1); break;
      case ':': peek(1) == ':' ? punct(Tok::kPColonColon, 2) : punct(Tok::kPColon, 1); break;
      case ';': punct(Tok::kPSemicolon, 1); break;
      case ',': punct(Tok::kPComma, 1); break;
      case '.':
        if (peek(1) == '.' && peek(2) == '.') FailHere("variable arguments are not supported ('...')");
        punct(Tok::kPDot, 1);
        break;
      case '(': punct(Tok::kPLParen, 1); break;
      case ')': punct(Tok::kPRParen, 1); break;
      case '[': punct(Tok::kPLBracket, 1); break;
      case ']': punct(Tok::kPRBracket, 1); break;
      case '{': punct(Tok::kPLBrace, 1); break;
      case '}': punct(Tok::kPRBrace, 1); break;
      case '\0': FailHere("zero byte in source");
      default:
        // Control bytes and bytes from 0x80 up are not quoted in the message; a printable one such
        // as '$' is, below.
        if (c >= 0x80 || c < 0x20 || c == 0x7F) FailHere("invalid character");
        {
          char message[] = "invalid character 'X'";
          // Counting back from the end of the array: the terminating zero is at size - 1, the
          // closing quote at size - 2 and the X at size - 3.
          message[sizeof(message) - 3] = static_cast<char>(c);
          FailHere(message);
        }
    }
  }
  // The raw spelling, with quotes and escapes as written; the decoded form of a string is in
  // token.string.
  token.text = buffer_.substr(start, pos_ - start);
}

void Lexer::ScanWord(Token& token) {
  const size_t start = pos_;
  while (pos_ < buffer_.size() && IsWordChar(static_cast<uint8_t>(buffer_[pos_]))) ++pos_;
  const std::string_view text = buffer_.substr(start, pos_ - start);
  // Looked up only once the whole word is read, so "format" is an identifier although it begins
  // with "for".
  const Word* word = FindWord(text);
  if (word == nullptr) {
    token.type = Tok::kIdentifier;
    return;
  }
  if (word->refusal != nullptr) {
    char message[96];
    // The word is copied into a std::string first because "%s" needs a terminating zero, which a
    // view into the buffer doesn't have.
    std::snprintf(message, sizeof(message), word->refusal, std::string(text).c_str());
    Fail(message, line_, Column(start));
  }
  token.type = word->tok;
}

// Reads hex, then decimal digits, then decides between float, octal and decimal. A minus sign is
// not part of the number; Next gives it as a token of its own.
void Lexer::ScanNumber(Token& token) {
  const size_t start = pos_;
  const size_t size = buffer_.size();
  auto at = [&](size_t p) -> uint8_t { return p < size ? static_cast<uint8_t>(buffer_[p]) : 0; };
  if (at(pos_) == '0' && (at(pos_ + 1) == 'x' || at(pos_ + 1) == 'X')) {
    pos_ += 2;
    uint32_t value = 0;
    int digits = 0;
    // Digits past the eighth push the first ones out of value, but they are still counted, so the
    // check below refuses the number. Leading zeros count as digits too.
    for (int d; (d = HexValue(at(pos_))) >= 0; ++pos_, ++digits) value = value << 4 | static_cast<uint32_t>(d);
    if (digits == 0) Fail("invalid hex number", line_, Column(start));
    if (digits > 8) Fail("too many hex digits", line_, Column(start));
    token.type = Tok::kInteger;
    // All 32 bits are usable: 0xFFFFFFFF becomes -1.
    token.integer = static_cast<int32_t>(value);
    return;
  }
  // The sum is unsigned, so a decimal too large for 32 bits wraps instead of failing: 4294967295
  // becomes -1 and 4294967296 becomes 0.
  uint32_t value = 0;
  while (IsDigit(at(pos_))) value = value * 10u + (at(pos_++) - '0');
  // The point belongs to the number only when a digit or an exponent follows it ("1.tostring()" is a call).
  const uint8_t after_point = at(pos_ + 1);
  // An exponent needs the point before it: "1.e5" is a float, but "1e5" gives the integer 1 and
  // then the identifier e5. An 'e' after the point is taken as an exponent even if a name was
  // meant, so "1.end" fails below.
  if (at(pos_) == '.' && (IsDigit(after_point) || after_point == 'e' || after_point == 'E')) {
    ++pos_;
    while (IsDigit(at(pos_))) ++pos_;
    if (at(pos_) == 'e' || at(pos_) == 'E') {
      ++pos_;
      if (at(pos_) == '+' || at(pos_) == '-') ++pos_;
      if (!IsDigit(at(pos_))) Fail("invalid float exponent", line_, Column(start));
      while (IsDigit(at(pos_))) ++pos_;
    }
    const char* first = buffer_.data() + start;
    const char* last = buffer_.data() + pos_;
    float number = 0.0f;
    // Parses the raw bytes again from the first digit; the integer in value is not used for a
    // float. from_chars ignores the locale, so the point is always '.'.
    auto result = std::from_chars(first, last, number);
    if (result.ec == std::errc::result_out_of_range) {
      // Past the float range: infinity above, zero below (the nearest float either way).
      double wide = 0.0;
      auto wide_result = std::from_chars(first, last, wide);
      if (wide_result.ec == std::errc()) {
        number = static_cast<float>(wide);
      } else {
        // Even a double can't hold it, so the sign of the exponent decides: 1.0e-400 gives zero
        // and 1.0e400 gives infinity.
        const char* e = first;
        while (e < last && *e != 'e' && *e != 'E') ++e;
        number = (e + 1 < last && e[1] == '-') ? 0.0f : __builtin_inff();
      }
    }
    token.type = Tok::kFloat;
    token.number = number;
    return;
  }
  // Floats have returned by now, so 010.5 is the decimal 10.5, while 010 is the octal 8. A single
  // 0 stays decimal.
  if (pos_ - start > 1 && buffer_[start] == '0') {
    // A leading 0 followed by more digits: octal.
    value = 0;
    // Starts again from the text, since the loop above summed the digits as decimal. For 017 value
    // goes 0, 1, then 1 * 8 + 7 = 15.
    for (size_t p = start + 1; p < pos_; ++p) {
      const uint8_t d = at(p);
      if (d > '7') Fail("invalid octal number", line_, Column(start));
      value = value << 3 | (d - '0');
    }
  }
  token.type = Tok::kInteger;
  token.integer = static_cast<int32_t>(value);
}

// Leaves pos_ after the last byte of the escape. Shared by strings and character literals, so both
// accept the same escapes.
uint8_t Lexer::ScanEscape() {
  const int32_t column = Column(pos_);
  const size_t size = buffer_.size();
  ++pos_;  // the backslash
  if (pos_ >= size) Fail("invalid escape", line_, column);
  const char c = buffer_[pos_++];
  switch (c) {
    case 't': return '\t';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'n': return '\n';
    case 'r': return '\r';
    case 'v': return '\v';
    case 'f': return '\f';
    case '\\': return '\\';
    case '"': return '"';
    case '\'': return '\'';
    case '0': return 0;
    case 'x': {
      uint32_t value = 0;
      int digits = 0;
      // Takes up to four hex digits, however many were meant: "\x41" followed by the letter B is
      // read as 0x41B and refused as out of range. "\x0041" gives 0x41.
      for (int d; digits < 4 && pos_ < size && (d = HexValue(static_cast<uint8_t>(buffer_[pos_]))) >= 0;
           ++pos_, ++digits) {
        value = value << 4 | static_cast<uint32_t>(d);
      }
      if (digits == 0) Fail("invalid escape", line_, column);
      if (value > 0xFF) Fail("escape out of range", line_, column);
      return static_cast<uint8_t>(value);
    }
    default:
      if (c == '\0') {
        // Goes back so that the reported column is that of the zero byte and not of the byte after
        // it.
        --pos_;
        FailHere("zero byte in source");
      }
      Fail("invalid escape", line_, column);
  }
}

// Decodes into the token's own string, whose memory is reused from token to token. The value may
// hold zero bytes from "\0", so its length has to come from the string and not from a terminator.
void Lexer::ScanString(Token& token) {
  const int32_t line = line_;
  const int32_t column = Column(pos_);
  const size_t size = buffer_.size();
  std::string& out = token.string;
  out.clear();
  ++pos_;
  for (;;) {
    // Plain bytes are copied in runs.
    size_t run = pos_;
    while (run < size) {
      const uint8_t c = static_cast<uint8_t>(buffer_[run]);
      if (c == '"' || c == '\\' || c == '\n' || c == '\0') break;
      // Without this, the second byte of a character such as 0x83 0x5C would be taken for a
      // backslash and start an escape.
      if (IsLeadByte(c) && run + 1 < size && IsTrailByte(static_cast<uint8_t>(buffer_[run + 1]))) ++run;
      ++run;
    }
    out.append(buffer_.data() + pos_, run - pos_);
    pos_ = run;
    if (pos_ >= size) Fail("unterminated string", line, column);
    const char c = buffer_[pos_];
    if (c == '"') {
      ++pos_;
      break;
    }
    if (c == '\n') Fail("newline in string", line, column);
    if (c == '\0') FailHere("zero byte in source");
    // pos_ is on a backslash here, as the other bytes that end a run were handled above.
    out.push_back(static_cast<char>(ScanEscape()));
  }
  token.type = Tok::kString;
}

// Backslashes and line feeds are ordinary content here; only a quote or a zero byte ends a run.
void Lexer::ScanVerbatimString(Token& token) {
  const int32_t line = line_;
  const int32_t column = Column(pos_);
  const size_t size = buffer_.size();
  std::string& out = token.string;
  out.clear();
  // Passes the '@' and the opening quote, which Next has already checked.
  pos_ += 2;
  for (;;) {
    size_t run = pos_;
    while (run < size) {
      const uint8_t c = static_cast<uint8_t>(buffer_[run]);
      if (c == '"' || c == '\0') break;
      if (c == '\n') {
        // Given run and not pos_, which stays at the start of the run until the bytes are
        // appended.
        NewLine(run);
      } else if (IsLeadByte(c) && run + 1 < size && IsTrailByte(static_cast<uint8_t>(buffer_[run + 1]))) {
        ++run;
      }
      ++run;
    }
    out.append(buffer_.data() + pos_, run - pos_);
    pos_ = run;
    if (pos_ >= size) Fail("unterminated string", line, column);
    if (buffer_[pos_] == '\0') FailHere("zero byte in source");
    // A quote: doubled it stands for itself, alone it ends the string.
    if (pos_ + 1 < size && buffer_[pos_ + 1] == '"') {
      out.push_back('"');
      pos_ += 2;
      continue;
    }
    ++pos_;
    break;
  }
  token.type = Tok::kString;
}

// Gives an integer token holding one byte, 0 to 255: 'A' is 65. An empty literal, or one with more
// than one byte or escape, is an error.
void Lexer::ScanCharacter(Token& token) {
  const int32_t line = line_;
  const int32_t column = Column(pos_);
  const size_t size = buffer_.size();
  ++pos_;
  if (pos_ >= size) Fail("invalid character literal", line, column);
  const uint8_t c = static_cast<uint8_t>(buffer_[pos_]);
  uint8_t value = 0;
  if (c == '\\') {
    value = ScanEscape();
  } else if (c == '\0') {
    FailHere("zero byte in source");
  } else if (c == '\'' || c == '\n' || IsLeadByte(c)) {
    Fail("invalid character literal", line, column);
  } else {
    value = c;
    ++pos_;
  }
  if (pos_ >= size || buffer_[pos_] != '\'') Fail("invalid character literal", line, column);
  ++pos_;
  token.type = Tok::kInteger;
  token.integer = value;
}

}  // namespace VaduZiriZOV4er::Squirrel
