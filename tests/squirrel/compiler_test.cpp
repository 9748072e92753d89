#include "squirrel/compiler/compiler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Squirrel;
using ::testing::HasSubstr;
using ::testing::Not;

std::unique_ptr<FunctionProto> Ok(const std::string& source) {
  CompileError error;
  auto main = Compile(source, "t.nut", &error);
  EXPECT_TRUE(main) << source << "\n-> " << error.line << ":" << error.column << ": " << error.message;
  return main;
}

CompileError Error(const std::string& source) {
  CompileError error;
  EXPECT_FALSE(Compile(source, "t.nut", &error)) << source;
  return error;
}

std::string ConstantText(const FunctionProto& p, uint32_t k) {
  const Constant& c = p.constants.at(k);
  switch (c.type) {
    case Constant::Type::kInteger: return "i" + std::to_string(c.integer);
    case Constant::Type::kFloat: return "f" + std::to_string(c.number);
    case Constant::Type::kString: return c.string;
  }
  return "?";
}

// The instructions of one function as "Op operand" words: constants by value (integers as iN, floats as fN),
// jumps by target.
std::string Ops(const FunctionProto& p) {
  std::string out;
  for (size_t pc = 0; pc < p.code.size(); ++pc) {
    const uint32_t w = p.code[pc];
    const OpInfo& info = GetOpInfo(OpOf(w));
    if (!out.empty()) out += " | ";
    out += info.name;
    switch (info.form) {
      case OperandForm::kNone: break;
      case OperandForm::kA: out += " " + std::to_string(AOf(w)); break;
      case OperandForm::kAB: out += " " + std::to_string(AOf(w)) + " " + ConstantText(p, BOf(w)); break;
      case OperandForm::kAFlags: out += " " + std::to_string(AOf(w)); break;
      case OperandForm::kSlotFlags: out += " " + std::to_string(AOf(w)) + " " + std::to_string(BOf(w)); break;
      case OperandForm::kConst: out += " " + ConstantText(p, BxOf(w)); break;
      case OperandForm::kInt: out += " " + std::to_string(SBxOf(w)); break;
      case OperandForm::kJump: out += " @" + std::to_string(static_cast<int64_t>(pc) + 1 + SBxOf(w)); break;
      case OperandForm::kProto:
      case OperandForm::kCount: out += " " + std::to_string(BxOf(w)); break;
    }
  }
  return out;
}

// Follows every path through the code with the ops' stack effects: every instruction is reached at one height
// only, no path pops below the function's own slots or goes past max_stack, jumps stay inside, and every path
// ends in a return. This is what the machine relies on to run the code without checks of its own.
void VerifyStack(const FunctionProto& p) {
  SCOPED_TRACE("function " + p.name);
  const int base = 1 + static_cast<int>(p.parameters.size());
  std::vector<int> height(p.code.size(), -1);
  std::vector<std::pair<size_t, int>> work = {{0, base}};
  ASSERT_EQ(p.code.size(), p.lines.size());
  auto reach = [&](size_t pc, int h) {
    ASSERT_LT(pc, p.code.size());
    if (height[pc] == -1) {
      height[pc] = h;
      work.push_back({pc, h});
    } else {
      ASSERT_EQ(height[pc], h) << "instruction " << pc << " reached at two heights\n" << Disassemble(p);
    }
  };
  while (!work.empty()) {
    const auto [pc, h] = work.back();
    work.pop_back();
    const uint32_t w = p.code[pc];
    const Op op = OpOf(w);
    ASSERT_LT(static_cast<size_t>(op), static_cast<size_t>(Op::kCount));
    int effect = GetOpInfo(op).stack_effect;
    if (op == Op::kPop || op == Op::kCall) effect = -static_cast<int>(AOf(w));
    if (op == Op::kClosure) effect = 1 - static_cast<int>(p.functions.at(BxOf(w))->free_variables.size());
    const int after = h + effect;
    ASSERT_GE(after, 1) << "pc " << pc;
    ASSERT_LE(after, static_cast<int>(p.max_stack)) << "pc " << pc;
    if (op == Op::kGetLocal || op == Op::kIncLocal) {
      ASSERT_LT(static_cast<int>(AOf(w)), h) << "pc " << pc;
    }
    if (op == Op::kSetLocal) {
      ASSERT_LT(static_cast<int>(AOf(w)), h - 1) << "pc " << pc;
    }
    const size_t target = static_cast<size_t>(static_cast<int64_t>(pc) + 1 + SBxOf(w));
    switch (op) {
      case Op::kReturn:
      case Op::kReturnNull: break;
      case Op::kJump: reach(target, h); break;
      case Op::kJumpIfFalse:
      case Op::kJumpIfTrue:
        reach(target, after);
        reach(pc + 1, after);
        break;
      case Op::kAndJump:
      case Op::kOrJump:
        reach(target, h);
        reach(pc + 1, after);
        break;
      case Op::kForEach:
        ASSERT_EQ(OpOf(p.code.at(pc + 1)), Op::kJump);
        ASSERT_LE(static_cast<int>(AOf(w)) + 4, h);
        reach(pc + 1, h);
        reach(pc + 2, h);
        break;
      default: reach(pc + 1, after); break;
    }
  }
  for (const auto& child : p.functions) VerifyStack(*child);
}

TEST(SquirrelCompiler, DoneWhenSnippets) {
  // A line comment keeps its line feed: two statements, two stores.
  auto two = Ok("a = 1 // c\nb = 2");
  EXPECT_EQ(Ops(*two), "PushInt 1 | SetName a | Pop 1 | PushInt 2 | SetName b | Pop 1 | ReturnNull");
  EXPECT_EQ(two->lines, (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 2}));

  const CompileError one_line = Error("a = 1 b = 2");
  EXPECT_EQ(one_line.message, "end of statement expected (';' or line feed)");
  EXPECT_EQ(one_line.line, 1);
  EXPECT_EQ(one_line.column, 7);

  // `<-` creates a slot in this; `=` updates an existing one.
  EXPECT_EQ(Ops(*Ok("x <- 1")), "GetLocal 0 | PushInt 1 | NewSlotField x | Pop 1 | ReturnNull");
  EXPECT_EQ(Ops(*Ok("x = 1")), "PushInt 1 | SetName x | Pop 1 | ReturnNull");

  // The operands carry their types to the machine: integer 2 against float 2.0.
  EXPECT_EQ(Ops(*Ok("7 / 2")), "PushInt 7 | PushInt 2 | Div | Pop 1 | ReturnNull");
  auto float_div = Ok("7 / 2.0");
  EXPECT_EQ(Ops(*float_div), "PushInt 7 | PushConst f2.000000 | Div | Pop 1 | ReturnNull");
  ASSERT_EQ(float_div->constants.size(), 1u);
  EXPECT_EQ(float_div->constants[0].type, Constant::Type::kFloat);
  auto big = Ok("x = 2147483647; y = -2147483648");
  EXPECT_EQ(big->constants[1].type, Constant::Type::kInteger);
  EXPECT_EQ(big->constants[1].integer, 2147483647);
  EXPECT_EQ(Ops(*big), "PushConst i2147483647 | SetName x | Pop 1 | PushConst i-2147483648 | SetName y | Pop 1 | "
                       "ReturnNull");

  // A string holding a CP932 character whose trail byte is 0x5C ends at its closing quote.
  auto sjis = Ok("s <- \"\x95\x5C\"; t <- 1");
  EXPECT_EQ(Ops(*sjis), "GetLocal 0 | PushConst \x95\x5C | NewSlotField s | Pop 1 | GetLocal 0 | PushInt 1 | "
                        "NewSlotField t | Pop 1 | ReturnNull");
  EXPECT_EQ(Ops(*Ok("s <- @\"a\"\"b\"")), "GetLocal 0 | PushConst a\"b | NewSlotField s | Pop 1 | ReturnNull");

  const CompileError cls = Error("x <- 1\nclass A {}");
  EXPECT_EQ(cls.message, "classes are not supported ('class')");
  EXPECT_EQ(cls.line, 2);
  EXPECT_EQ(Error("a <- 1\nb <- \"abc").message, "unterminated string");
  EXPECT_EQ(Error("a <- 1\nb <- \"abc").line, 2);
  EXPECT_EQ(Error("a <- 1\n/* abc\n\n").line, 2);
  const CompileError zero = Error(std::string("a <- 1\n\0b <- 2", 14));
  EXPECT_EQ(zero.message, "zero byte in source");
  EXPECT_EQ(zero.line, 2);
  EXPECT_EQ(zero.source, "t.nut");
}

struct Snippet {
  const char* source;
  const char* ops;  // expected in the top-level code
};

TEST(SquirrelCompiler, ExpressionForms) {
  const Snippet cases[] = {
      // bare names, ::names, fields and indexes, as reads, stores and calls
      {"f(1)", "GetName f | GetLocal 0 | PushInt 1 | Call 2 | Pop 1"},
      {"f\n(1)", "GetName f | GetLocal 0 | PushInt 1 | Call 2 | Pop 1"},
      {"o.m(1, 2)", "GetName o | PrepCall m | PushInt 1 | PushInt 2 | Call 3"},
      {"o[k](1)", "GetName o | GetName k | PrepCallIndex | PushInt 1 | Call 2"},
      {"::g(1)", "PushRoot | PrepCall g | PushInt 1 | Call 2"},
      {"::g <- 1", "PushRoot | PushInt 1 | NewSlotField g"},
      {"::g = ::h", "PushRoot | PushRoot | GetField h | SetField g"},
      {"this.a = 1", "GetLocal 0 | PushInt 1 | SetField a"},
      {"a.b.c = 1", "GetName a | GetField b | PushInt 1 | SetField c"},
      {"t[1] <- 2", "GetName t | PushInt 1 | PushInt 2 | NewSlot"},
      {"a = b = 0", "PushInt 0 | SetName b | SetName a | Pop 1"},
      // compound assignments evaluate the container and key once
      {"a.b += 1", "GetName a | Dup | GetField b | PushInt 1 | Add | SetField b"},
      {"t[i] -= 1", "GetName t | GetName i | Dup2 | Get | PushInt 1 | Sub | Set"},
      {"x *= 2", "GetName x | PushInt 2 | Mul | SetName x"},
      {"local x = 1; x %= 2", "PushInt 1 | GetLocal 1 | PushInt 2 | Mod | SetLocal 1 | Pop 1 | ReturnNull"},
      {"t[i]++", "GetName t | GetName i | IncIndex 2 | Pop 1"},
      {"--t.n", "GetName t | IncField 1 n | Pop 1"},
      {"x--", "IncName 3 x | Pop 1"},
      {"local i = 0; ++i", "PushInt 0 | IncLocal 1 0 | Pop 1"},
      // a postfix ++ on the next line is a prefix one of the next statement
      {"a\n++b", "GetName a | Pop 1 | IncName 0 b | Pop 1"},
      // precedence: `in` binds tighter than &&; * over +; shifts under +; comparisons over ==
      {"x && k in t", "GetName x | AndJump @5 | GetName k | GetName t | In | Pop 1"},
      {"a || b && c", "GetName a | OrJump @5 | GetName b | AndJump @5 | GetName c | Pop 1"},
      {"1 + 2 * 3", "PushInt 1 | PushInt 2 | PushInt 3 | Mul | Add"},
      {"1 << 2 + 3", "PushInt 1 | PushInt 2 | PushInt 3 | Add | Shl"},
      {"a == b < c", "GetName a | GetName b | GetName c | Lt | Eq"},
      {"a | b ^ c & d", "GetName a | GetName b | GetName c | GetName d | BitAnd | BitXor | BitOr"},
      {"-1 >>> 28", "PushInt -1 | PushInt 28 | UShr"},
      {"a - -b", "GetName a | GetName b | Neg | Sub"},
      {"x = -2.5", "PushConst f-2.500000 | SetName x"},
      {"!a != ~b", "GetName a | Not | GetName b | BitNot | Ne"},
      {"typeof a == \"integer\"", "GetName a | TypeOf | PushConst integer | Eq"},
      {"c ? 1 : 2", "GetName c | JumpIfFalse @4 | PushInt 1 | Jump @5 | PushInt 2 | Pop 1"},
      {"a = c ? 1 : d ? 2 : 3", "JumpIfFalse @4 | PushInt 1 | Jump @9 | GetName d | JumpIfFalse @8 | PushInt 2 | "
                                "Jump @9 | PushInt 3 | SetName a"},
      {"(a, b)", "GetName a | Pop 1 | GetName b | Pop 1"},
      {"delete t.x", "GetName t | PushConst x | Delete | Pop 1"},
      {"delete t[1]", "GetName t | PushInt 1 | Delete | Pop 1"},
      {"x = [1, 2,]", "NewArray 2 | PushInt 1 | Append | PushInt 2 | Append | SetName x"},
      {"x = {a = 1 b = 2\n[3] = 4, function f() {}}",
       "NewTable | PushInt 1 | TableSlotField a | PushInt 2 | TableSlotField b | PushInt 3 | PushInt 4 | "
       "TableSlot | Closure 0 | TableSlotField f | SetName x"},
      {"x = 'a' + \"b\"", "PushInt 97 | PushConst b | Add"},
      // locals are visible after their declarator and shadow until their block ends
      {"local x = 1; { local x = x; x = 2 } x = 3",
       "PushInt 1 | GetLocal 1 | PushInt 2 | SetLocal 2 | Pop 1 | Pop 1 | PushInt 3 | SetLocal 1"},
      // function statements create slots in this; A::B in A
      {"function f() {}", "GetLocal 0 | Closure 0 | NewSlotField f | Pop 1"},
      {"function A::B::c() {}", "GetName A | GetField B | Closure 0 | NewSlotField c | Pop 1"},
      {"local function f() {}", "Closure 0 | ReturnNull"},
      // switch: tests in order, each label's statements falling into the next label's
      {"switch (a) { case 1: b() case 2: c() default: d() }",
       "GetName a | GetLocal 1 | PushInt 1 | Eq | JumpIfFalse @10 | GetName b | GetLocal 0 | Call 1 | Pop 1 | "
       "Jump @14 | GetLocal 1 | PushInt 2 | Eq | JumpIfFalse @18 | GetName c | GetLocal 0 | Call 1 | Pop 1 | "
       "GetName d | GetLocal 0 | Call 1 | Pop 1 | Pop 1 | ReturnNull"},
      // for: the step runs after the body, then the test again
      {"for (local i = 0; i < 2; i++) { if (i) continue; f() }",
       "PushInt 0 | GetLocal 1 | PushInt 2 | Lt | JumpIfFalse @15 | GetLocal 1 | JumpIfFalse @8 | Jump @12 | "
       "GetName f | GetLocal 0 | Call 1 | Pop 1 | IncLocal 1 2 | Pop 1 | Jump @1 | Pop 1 | ReturnNull"},
      // free variables: the enclosing function's current values, taken by the closure
      {"local n = 1; local g = function(a) : (n) {}", "PushInt 1 | GetLocal 1 | Closure 0 | ReturnNull"},
  };
  for (const Snippet& c : cases) {
    auto main = Ok(c.source);
    if (!main) continue;
    EXPECT_THAT(Ops(*main), HasSubstr(c.ops)) << c.source;
    VerifyStack(*main);
  }
}

TEST(SquirrelCompiler, FunctionsSeeOnlyTheirOwnLocalsAndFreeVariables) {
  auto main = Ok("local n = 10, m = 1\n"
                 "local get = function(a, b) : (n) { n += a; return n + m }\n"
                 "local function f() { return f }\n");
  ASSERT_TRUE(main);
  ASSERT_EQ(main->functions.size(), 2u);
  const FunctionProto& get = *main->functions[0];
  EXPECT_EQ(get.name, "");
  EXPECT_EQ(get.parameters, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(get.free_variables, (std::vector<std::string>{"n"}));
  EXPECT_EQ(get.line, 2);
  // The free variable is the closure's own (GetFree/SetFree); m of the enclosing function is a plain name.
  EXPECT_EQ(Ops(get), "GetFree 0 | GetLocal 1 | Add | SetFree 0 | Pop 1 | GetFree 0 | GetName m | Add | Return | "
                      "ReturnNull");
  // `local function f` does not see f.
  EXPECT_EQ(Ops(*main->functions[1]), "GetName f | Return | ReturnNull");
  EXPECT_EQ(main->functions[1]->name, "f");
}

TEST(SquirrelCompiler, StatementsKeepTheStackBalancedOnEveryPath) {
  auto main = Ok(R"(
local total = 0
function f(a, b) {
  local t = a
  for (local i = 0, j = 1; i < b; i++, j++) {
    local k = i
    if (k == 3) continue
    if (k == 7) break
    t += k
  }
  for (;;) { local z = 1; break }
  while (t > 0) { local w = t; t -= 1; if (w == 5) { local u = 1; continue } }
  do { local q = 1; t++; if (q) break } while (t < 3)
  foreach (v in [1, 2]) { local y = v; if (y) continue; break }
  foreach (k, v in {a = 1}) total += v
  switch (t) {
    case 1: local s = 1
    case 2: { local r = 2; break }
    case "x": for (local i = 0; i < 2; i++) { if (i) break; continue }
    default: local d = 4; break
  }
  switch (a) { case 1: return 1 }
  return t > 2 ? t : (t, null)
}
if (total) total = 1 else total = 2
do total++ while (total < 3)
)");
  ASSERT_TRUE(main);
  VerifyStack(*main);
  const FunctionProto& f = *main->functions.at(0);
  EXPECT_EQ(f.name, "f");
  EXPECT_EQ(f.line, 3);
  // Every instruction carries the line of its statement.
  const std::string listing = Disassemble(f);
  EXPECT_THAT(listing, HasSubstr("[line 24] Return"));
  EXPECT_THAT(listing, HasSubstr("[line 18] Eq"));
}

TEST(SquirrelCompiler, ReturnWithoutValueBeforeALineFeed) {
  auto main = Ok("function f() {\n  return\n  1\n}");
  ASSERT_TRUE(main);
  EXPECT_EQ(Ops(*main->functions[0]), "ReturnNull | PushInt 1 | Pop 1 | ReturnNull");
  EXPECT_EQ(Ops(*Ok("if (a) return else return 2")), "GetName a | JumpIfFalse @4 | ReturnNull | Jump @6 | PushInt 2 | "
                                                     "Return | ReturnNull");
}

TEST(SquirrelCompiler, ErrorPositions) {
  struct Case {
    std::string source;
    std::string message;
    int line;
    int column;
  };
  const Case cases[] = {
      {"f(1, 2\nx = 3", "expected ')'", 2, 1},
      {"a = [1, 2\n", "expected ']'", 2, 1},
      {"function f() {\n  a = 1\n", "expected '}'", 3, 1},
      {"a = 1\n  else b = 2", "unexpected 'else'", 2, 3},
      {"if (a) b = 1 c = 2", "end of statement expected (';' or line feed)", 1, 14},
      {"a = 1\n  break", "'break' outside a loop or switch", 2, 3},
      {"switch (a) { case 1: continue }", "'continue' outside a loop", 1, 22},
      {"while (a) { local f = function() { break } }", "'break' outside a loop or switch", 1, 36},
      {"local = 5", "expected a name", 1, 7},
      {"local 5", "expected a name", 1, 7},
      {"a = 1 : 2", "end of statement expected (';' or line feed)", 1, 7},
      {": a", "unexpected ':'", 1, 1},
      {"a &= b", "unexpected '='", 1, 4},
      {"x = 1e6", "end of statement expected (';' or line feed)", 1, 6},
      {"1 = 2", "cannot assign to this expression", 1, 3},
      {"f() = 2", "cannot assign to this expression", 1, 5},
      {"local x; x <- 1", "cannot create a slot for a local", 1, 12},
      {"local x; delete x", "cannot delete a local", 1, 10},
      {"function f(a, a) {}", "duplicate parameter 'a'", 1, 15},
      {"function f(a = 1) {}", "default parameters are not supported", 1, 14},
      {"local g = function() : (z) {}", "'z' is not a local variable", 1, 25},
      // No list of the grammar ends in a comma: free variables, parameters and arguments alike.
      {"local z; local g = function() : (z,) {}", "expected a name", 1, 36},
      {"local g = function(a, b,) {}", "expected a name", 1, 25},
      {"function f(a,) {}", "expected a name", 1, 14},
      {"f(1, 2,)", "expected a name", 1, 8},
      {"o.m(1,)", "expected a name", 1, 7},
      {"f(,)", "unexpected ','", 1, 3},
      {"switch (a) { default: x = 1\n case 1: y = 2 }", "'default' must be the last label", 2, 2},
      {"a = (1", "expected ')'", 1, 7},
      {"a = ", "unexpected end of input", 1, 5},
      {"}", "unexpected '}'", 1, 1},
      {"foreach (a b in c) {}", "expected 'in'", 1, 12},
      {"a.1", "expected a name", 1, 3},
      {"x = {\"k\": 1}", "unexpected string", 1, 6},
  };
  for (const Case& c : cases) {
    const CompileError e = Error(c.source);
    EXPECT_EQ(e.message, c.message) << c.source;
    EXPECT_EQ(e.line, c.line) << c.source;
    EXPECT_EQ(e.column, c.column) << c.source;
    EXPECT_EQ(e.source, "t.nut");
  }
}

TEST(SquirrelCompiler, StatementEndsAsTheLanguageHasThem) {
  const char* accepted[] = {
      "a = 1; b = 2", "a = 1\nb = 2", "{ a = 1 }", "if (a) b = 1 else c = 2", "do a++ while (a < 3)",
      "switch (a) { case 1: b = 1 case 2: b = 2 default: b = 3 }", "a = 1\n+ 2", ";;", "return",
      "if (a) if (b) c = 1 else d = 2 else e = 3", "while (a) if (b) c = 1 else break",
  };
  for (const char* source : accepted) Ok(source);
  const char* refused[] = {"a = 1 while (b) c()", "a = 1 else b = 2", "a = 1 case 2: b"};
  for (const char* source : refused) Error(source);
}

// Ten thousand levels of any kind of nesting end in one compile error, not in a stack overflow.
TEST(SquirrelCompiler, DeepNestingFailsCleanly) {
  const int n = 10000;
  auto repeat = [](const std::string& s, int count) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out += s;
    return out;
  };
  const std::string sources[] = {
      "x = " + repeat("(", n) + "1" + repeat(")", n),
      repeat("{", n) + repeat("}", n),
      "x = " + repeat("function() { return ", n) + "1" + repeat("}", n),
      "x = " + repeat("-(", n) + "1" + repeat(")", n),
      "x = " + repeat("[", n) + repeat("]", n),
      "x = " + repeat("{a = ", n) + "1" + repeat("}", n),
      "x = " + repeat("-", n) + "1",
      "x = " + repeat("!~", n) + "1",
      repeat("a = ", n) + "1",
      "x = " + repeat("a ? b : ", n) + "c",
      repeat("if (a) ", n) + "b = 1",
      repeat("while (a) ", n) + "b = 1",
      "f" + repeat("(", n),
      "x = a" + repeat("[a", n),
  };
  for (const std::string& source : sources) {
    const CompileError e = Error(source);
    EXPECT_EQ(e.message, "nesting too deep") << source.substr(0, 40);
    EXPECT_EQ(e.line, 1);
  }
  // Operators that keep their left operands pending run into the slot limit first.
  EXPECT_EQ(Error("x = " + repeat("a || a && a | a ^ a & a == a < a << a + a * (", n) + "1" + repeat(")", n)).message,
            "too many locals and temporaries in one function");
  // Up to the cap it compiles.
  Ok("x = " + repeat("(", 190) + "1" + repeat(")", 190));
  Ok(repeat("{", 199) + repeat("}", 199));
}

TEST(SquirrelCompiler, PerFunctionLimits) {
  // Lines and columns are 32-bit: a buffer past that is refused before it is read.
  const char tiny[] = "x";
  CompileError huge;
  EXPECT_FALSE(Compile(std::string_view(tiny, size_t{1} << 31), "t.nut", &huge));
  EXPECT_EQ(huge.message, "source too large");

  std::string locals;
  for (int i = 0; i < 260; ++i) locals += "local v" + std::to_string(i) + "\n";
  const CompileError too_many = Error(locals);
  EXPECT_EQ(too_many.message, "too many locals and temporaries in one function");
  EXPECT_EQ(too_many.line, 250);

  std::string args = "f(";
  for (int i = 0; i < 300; ++i) args += "1,";
  EXPECT_EQ(Error(args + "1)").message, "too many locals and temporaries in one function");

  std::string constants = "t <- [";
  for (int i = 0; i < 70000; ++i) constants += "\"" + std::to_string(i) + "\",";
  const CompileError too_many_constants = Error(constants + "]");
  EXPECT_EQ(too_many_constants.message, "too many constants in one function");
}

}  // namespace

namespace {

// Each distinct constant is kept once per function, however many there are: small functions find them by a
// scan, larger ones through maps built when they grow, and both must agree on what is already there.
TEST(SquirrelCompiler, ConstantsAreSharedBelowAndAboveTheScanSize) {
  for (int distinct : {3, 23, 24, 25, 100}) {
    std::string body;
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < distinct; ++i) {
        const std::string n = std::to_string(i);
        body += "x <- " + std::to_string(10000000 + i) + " + " + n + ".5 + \"s" + n + "\" + \"a\\x41-" + n + "\"\n";
      }
    }
    const auto main = Ok(body);
    ASSERT_TRUE(main);
    // Per i: an integer, a float, a name-like string, a decoded literal; plus the slot name "x".
    EXPECT_EQ(main->constants.size(), static_cast<size_t>(4 * distinct + 1)) << distinct;
  }
}

}  // namespace
