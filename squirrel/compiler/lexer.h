// The scene-script lexer: one pass over a length-delimited byte buffer (CP932 text), one token at a time.
// Integers and floats are told apart here; string and character literals are decoded into the token. Inside
// literals and comments a CP932 lead byte and its trail byte are one opaque unit, so a trail byte 0x5C is never
// an escape. Errors are thrown as CompileError with the line and column where the offending piece began.
#pragma once

#include "squirrel/compiler/compile_error.h"
#include "squirrel/compiler/cp932.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VaduZiriZOV4er::Squirrel {

#define SQ_KEYWORDS(X)                                                                               \
  X(Break, "break") X(Case, "case") X(Continue, "continue") X(Default, "default")                    \
  X(Delete, "delete") X(Do, "do") X(Else, "else") X(False, "false") X(For, "for")                   \
  X(Foreach, "foreach") X(Function, "function") X(If, "if") X(In, "in") X(Local, "local")           \
  X(Null, "null") X(Return, "return") X(Switch, "switch") X(This, "this") X(True, "true")           \
  X(Typeof, "typeof") X(While, "while")

#define SQ_PUNCTUATORS(X)                                                                            \
  X(Not, "!") X(NotEq, "!=") X(OrOr, "||") X(EqEq, "==") X(AndAnd, "&&") X(LessEq, "<=")           \
  X(GreaterEq, ">=") X(Less, "<") X(Greater, ">") X(Plus, "+") X(PlusEq, "+=") X(Minus, "-")        \
  X(MinusEq, "-=") X(Star, "*") X(StarEq, "*=") X(Slash, "/") X(SlashEq, "/=") X(Percent, "%")      \
  X(PercentEq, "%=") X(PlusPlus, "++") X(MinusMinus, "--") X(NewSlot, "<-") X(Assign, "=")          \
  X(Amp, "&") X(Caret, "^") X(Pipe, "|") X(Tilde, "~") X(Shl, "<<") X(Shr, ">>") X(UShr, ">>>")     \
  X(Question, "?") X(Colon, ":") X(ColonColon, "::") X(Semicolon, ";") X(Comma, ",") X(Dot, ".")    \
  X(LParen, "(") X(RParen, ")") X(LBracket, "[") X(RBracket, "]") X(LBrace, "{") X(RBrace, "}")

enum class Tok : uint8_t {
  kEnd,
  kIdentifier,
  kInteger,
  kFloat,
  kString,
#define SQ_TOK_ENUM(name, text) k##name,
  SQ_KEYWORDS(SQ_TOK_ENUM)
#undef SQ_TOK_ENUM
#define SQ_TOK_ENUM(name, text) kP##name,
  SQ_PUNCTUATORS(SQ_TOK_ENUM)
#undef SQ_TOK_ENUM
};

// The token's spelling for messages ("end of input" for kEnd).
std::string_view TokenText(Tok tok);

struct Token {
  Tok type = Tok::kEnd;
  int32_t line = 1;
  int32_t column = 1;
  bool newline_before = false;   // a line feed lies between the previous token and this one
  std::string_view text;         // the token's bytes in the buffer
  int32_t integer = 0;           // kInteger (character literals too)
  float number = 0.0f;           // kFloat
  std::string string;            // kString, decoded
};

class Lexer {
 public:
  Lexer(std::string_view buffer, std::string_view source);

  // Scans the next token into `token` (its string buffer is reused).
  void Next(Token& token);

 private:
  [[noreturn]] void Fail(const char* message, int32_t line, int32_t column) const;
  [[noreturn]] void FailHere(const char* message) const;
  int32_t Column(size_t pos) const { return static_cast<int32_t>(pos - line_start_) + 1; }
  // Skips white space and comments; true when a line feed was crossed.
  bool SkipSpace();
  void ScanNumber(Token& token);
  void ScanString(Token& token);
  void ScanVerbatimString(Token& token);
  void ScanCharacter(Token& token);
  void ScanWord(Token& token);
  // Reads one escape after the backslash at pos_ (pos_ on the backslash); returns the byte value.
  uint8_t ScanEscape();
  void NewLine(size_t lf_pos) {
    ++line_;
    line_start_ = lf_pos + 1;
  }

  std::string_view buffer_;
  std::string_view source_;
  size_t pos_ = 0;
  int32_t line_ = 1;
  size_t line_start_ = 0;
};

}  // namespace VaduZiriZOV4er::Squirrel
