/*
 * Checks the script lexer by running short inputs through it and comparing what comes out with
 * tables of expected results. One helper drains a lexer and flattens its tokens into a single line
 * of text, so a whole token stream is compared as one string. The error table uses the same
 * helper, relying on the lexer's exception to pass through it to the test. Positions are not part
 * of that text, so a separate test drives the lexer directly and collects them as numbers.
 */
#include "squirrel/compiler/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Squirrel;

// Every token of the buffer, in a compact text form: kind:value, with "^" before a token preceded by a line feed.
std::string Lex(const std::string& buffer) {
  Lexer lexer(buffer, "t.nut");
  Token t;
  std::string out;
  for (;;) {
    lexer.Next(t);
    if (t.type == Tok::kEnd) return out;
    // The separator goes in before the caret, so "^" sticks to the token it describes, as in "id:a
    // ^id:b".
    if (!out.empty()) out += ' ';
    if (t.newline_before) out += '^';
    switch (t.type) {
      // The prefix tells names from keywords, which the default branch writes bare: "foreach"
      // stays as it is, while "base" comes out as "id:base".
      case Tok::kIdentifier: out += "id:" + std::string(t.text); break;
      case Tok::kInteger: out += "int:" + std::to_string(t.integer); break;
      case Tok::kFloat: {
        char b[32];
        // Nine significant digits tell any two 32-bit floats apart, so rounding shows: 1.52 prints
        // as 1.51999998.
        std::snprintf(b, sizeof(b), "float:%.9g", static_cast<double>(t.number));
        out += b;
        break;
      }
      case Tok::kString: {
        out += "str:";
        // The bytes must be unsigned here: where char is signed, 0x95 would widen to a negative
        // int, print as FFFFFF95 and be cut short by the 8-byte buffer.
        for (unsigned char c : t.string) {
          if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
          } else {
            char b[8];
            std::snprintf(b, sizeof(b), "<%02X>", c);
            out += b;
          }
        }
        break;
      }
      default: out += std::string(TokenText(t.type)); break;
    }
  }
}

struct LexCase {
  const char* name;
  std::string input;
  std::string tokens;
};

TEST(SquirrelLexer, TokenTable) {
  const LexCase cases[] = {
      {"numbers", "0 34 0753 0xFF00A120 0X1f 0xFFFFFFFF 4294967296 2147483648",
       "int:0 int:34 int:491 int:-16735968 int:31 int:-1 int:0 int:-2147483648"},
      {"floats", "1.52 1.e2 1.5e-3 2.E+4 0.1", "float:1.51999998 float:100 float:0.00150000001 float:20000 "
                                               "float:0.100000001"},
      {"the point belongs to a number only before a digit or exponent", "1.tostring() 1e6",
       "int:1 . id:tostring ( ) int:1 id:e6"},
      {"float range", "1.0e39 1.0e-50", "float:inf float:0"},
      {"longest match, and <- before <", "a<-1 a < -1 x>>>y a<=b<<c>>d :: :",
       "id:a <- int:1 id:a < - int:1 id:x >>> id:y id:a <= id:b << id:c >> id:d :: :"},
      {"characters", R"('a' '\n' '\x41' '\xff' '\'')", "int:97 int:10 int:65 int:255 int:39"},
      {"escapes", R"("\t\a\b\n\r\v\f\\\"\'\0\x41\x041")", "str:<09><07><08><0A><0D><0B><0C>\\\"'<00>AA"},
      {"a CP932 trail byte 0x5C is no escape", "\"\x95\x5C\" x", "str:<95>\\ id:x"},
      {"a CP932 pair in a comment", "/* \x95\x5C */ a // \x95\x5C\nb", "id:a ^id:b"},
      {"verbatim string with a doubled quote", "@\"a\"\"b\" @\"x\ny\"", "str:a\"b str:x<0A>y"},
      {"comments and line feeds", "a // c\nb /* x\ny */ c # z\nd", "id:a ^id:b ^id:c ^id:d"},
      {"keywords and names", "local function foreach do base __LINE__", "local function foreach do id:base "
                                                                        "id:__LINE__"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(Lex(c.input), c.tokens) << c.name;
}

TEST(SquirrelLexer, LinesAndColumnsCountBytes) {
  Lexer lexer("a\n\tbb  \"\x95\x5C\" c\r\n  d", "t.nut");
  Token t;
  std::vector<std::vector<int>> got;
  for (lexer.Next(t); t.type != Tok::kEnd; lexer.Next(t)) got.push_back({t.line, t.column, t.newline_before});
  const std::vector<std::vector<int>> want = {{1, 1, 0}, {2, 2, 1}, {2, 6, 0}, {2, 11, 0}, {3, 3, 1}};
  EXPECT_EQ(got, want);
}

// The input is a std::string because some cases hold a zero byte; they pass their length
// explicitly, since a plain literal would end at that byte.
struct ErrorCase {
  std::string input;
  std::string message;
  int line;
  int column;
};

// An unterminated string or comment is reported at its opening mark, even lines earlier, but a bad
// escape at its backslash and a zero byte at the byte itself.
TEST(SquirrelLexer, ErrorsNameWhereThePieceBegan) {
  const ErrorCase cases[] = {
      {"a\nb = \"abc", "unterminated string", 2, 5},
      {"a\n@\"x\n\ny", "unterminated string", 2, 1},
      {"a\n  /* x\n\n", "unterminated comment", 2, 3},
      {"\"ab\ncd\"", "newline in string", 1, 1},
      {std::string("a = 1\nb\0 = 2", 12), "zero byte in source", 2, 2},
      {std::string("\"a\0\"", 4), "zero byte in source", 1, 3},
      {std::string("// c\0", 5), "zero byte in source", 1, 5},
      {"a = \x95\x5C", "invalid character", 1, 5},
      {"a $ b", "invalid character '$'", 1, 3},
      {"0789", "invalid octal number", 1, 1},
      {"x = 0x123456789", "too many hex digits", 1, 5},
      {"0x", "invalid hex number", 1, 1},
      {"1.5e+", "invalid float exponent", 1, 1},
      {"\"\\q\"", "invalid escape", 1, 2},
      {"\"\\x100\"", "escape out of range", 1, 2},
      {"''", "invalid character literal", 1, 1},
      {"'ab'", "invalid character literal", 1, 1},
      {"'\x95\x5C'", "invalid character literal", 1, 1},
      {"x\n  class A {}", "classes are not supported ('class')", 2, 3},
      {"extends", "classes are not supported ('extends')", 1, 1},
      {"try", "exceptions are not supported ('try')", 1, 1},
      {"yield", "generators are not supported ('yield')", 1, 1},
      {"clone", "'clone' is not supported", 1, 1},
      {"parent", "delegates are not supported ('parent')", 1, 1},
      {"enum", "constants and enumerations are not supported ('enum')", 1, 1},
      {"vargv", "variable arguments are not supported ('vargv')", 1, 1},
      {"f(...)", "variable arguments are not supported ('...')", 1, 3},
  };
  for (const ErrorCase& c : cases) {
    try {
      Lex(c.input);
      // This failure does not stop the test, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.input;
    } catch (const CompileError& e) {
      EXPECT_EQ(e.message, c.message) << c.input;
      // The same name that Lex gives its lexer.
      EXPECT_EQ(e.source, "t.nut");
      EXPECT_EQ(e.line, c.line) << c.input;
      EXPECT_EQ(e.column, c.column) << c.input;
    }
  }
}

}  // namespace
