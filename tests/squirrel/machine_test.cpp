#include "squirrel/sqstd/sqstdaux.h"
#include "squirrel/squirrel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string& Output() {
  static std::string text;
  return text;
}

void MachineCapture(HSQUIRRELVM, const SQChar* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  Output().append(text.data(), static_cast<size_t>(n));
}

// What a bound native sees and does: its calls, the arguments of the last one.
struct Recorder {
  int calls = 0;
  std::vector<SQObjectType> types;
  SQInteger top = 0;
  SQUserPointer self = nullptr;
};

// The host's trampoline form: the user pointer is the free variable on top.
bool Note(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getuserpointer(v, sq_gettop(v), &p))) return false;
  auto* r = static_cast<Recorder*>(p);
  ++r->calls;
  r->self = p;
  r->top = sq_gettop(v);
  r->types.clear();
  for (SQInteger i = 1; i <= r->top + 1; ++i) r->types.push_back(sq_gettype(v, i));
  return true;
}

SQInteger RecordAndSuspend(HSQUIRRELVM v) {
  return Note(v) ? sq_suspendvm(v) : sq_throwerror(v, "invalid this pointer");
}

SQInteger Record(HSQUIRRELVM v) { return Note(v) ? 0 : sq_throwerror(v, "invalid this pointer"); }

SQInteger ReturnsSeven(HSQUIRRELVM v) {
  sq_pushinteger(v, 7);
  return 1;
}

// Calls its argument back through the API, with the root table as this.
SQInteger CallBack(HSQUIRRELVM v) {
  sq_settop(v, 2);
  sq_pushroottable(v);
  if (SQ_FAILED(sq_call(v, 1, SQTrue, SQTrue))) return SQ_ERROR;
  return 1;
}

SQInteger Suspend(HSQUIRRELVM v) { return sq_suspendvm(v); }

// Reads its string argument as a host native does: its length.
SQInteger Length(HSQUIRRELVM v) {
  const SQChar* text = nullptr;
  if (SQ_FAILED(sq_getstring(v, 2, &text))) return SQ_ERROR;
  sq_pushinteger(v, static_cast<SQInteger>(std::strlen(text)));
  return 1;
}

// Calls its argument back (with the root table as this) until a call fails, then fails with its error.
SQInteger CallBackUntilFailure(HSQUIRRELVM v) {
  sq_settop(v, 2);  // the callee stays on top after each call
  for (;;) {
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue))) break;
  }
  sq_getlasterror(v);
  const SQChar* message = nullptr;
  sq_getstring(v, -1, &message);
  return sq_throwerror(v, message);
}

// Calls its argument back five times whatever each call gives, counting the failures in its free variable.
SQInteger CallBackFiveTimes(HSQUIRRELVM v) {
  SQUserPointer failures = nullptr;
  if (SQ_FAILED(sq_getuserpointer(v, sq_gettop(v), &failures))) return SQ_ERROR;
  sq_settop(v, 2);
  for (int i = 0; i < 5; ++i) {
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue))) ++*static_cast<int*>(failures);
  }
  return 0;
}

void Discard(HSQUIRRELVM, const SQChar*, ...) {}

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    Output().clear();
    v_ = sq_open(1024);
    sq_setprintfunc(v_, MachineCapture);
    sqstd_seterrorhandlers(v_);
    Bind("Suspend", Suspend);
    Bind("CallBack", CallBack);
  }
  void TearDown() override { sq_close(v_); }

  void Bind(const char* name, SQFUNCTION f, void* user = nullptr) {
    sq_pushroottable(v_);
    sq_pushstring(v_, name, -1);
    if (user != nullptr) sq_pushuserpointer(v_, user);
    sq_newclosure(v_, f, user != nullptr ? 1 : 0);
    ASSERT_EQ(sq_newslot(v_, -3, SQFalse), SQ_OK);
    sq_pop(v_, 1);
  }
  // Compiles and runs top-level code; the compiled closure stays on the stack.
  SQRESULT Run(const std::string& script) {
    if (SQ_FAILED(sq_compilebuffer(v_, script.data(), static_cast<SQInteger>(script.size()), "t.nut", SQTrue))) {
      return SQ_ERROR;
    }
    sq_pushroottable(v_);
    return sq_call(v_, 1, SQFalse, SQTrue);
  }
  // Calls the global function `name` with the root table as this (the host's entry call).
  SQRESULT CallGlobal(const char* name, SQBool retval = SQFalse) {
    sq_pushroottable(v_);
    sq_pushstring(v_, name, -1);
    if (SQ_FAILED(sq_get(v_, -2))) return SQ_ERROR;
    sq_pushroottable(v_);
    return sq_call(v_, 1, retval, SQTrue);
  }

  HSQUIRRELVM v_ = nullptr;
};

TEST_F(Machine, SuspendsThreeScriptFramesDeepAndWakesWithTheirLocalsIntact) {
  Recorder recorder;
  Bind("Tick", RecordAndSuspend, &recorder);
  ASSERT_EQ(Run(R"(
function Wait(n) {
  for (local i = 0; i < n; i++) {
    local got = Tick(i, 2.0)
    print("i=" + i + " got=" + got + "\n")
  }
}
function middle(a) { local m = a * 10; Wait(3); print("m=" + m + "\n"); return m + 1 }
function scene() { local s = "keep"; local r = middle(4); return s + r }
)"), SQ_OK);
  const SQInteger base = sq_gettop(v_);

  ASSERT_EQ(CallGlobal("scene"), SQ_OK);
  EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_SUSPENDED);
  EXPECT_EQ(recorder.calls, 1);
  const SQInteger suspended_top = sq_gettop(v_);

  // A value pushed since is the native's result; with nothing pushed it is null, never a stale slot.
  sq_pushinteger(v_, 42);
  ASSERT_EQ(sq_wakeupvm(v_, SQTrue, SQTrue, SQTrue), SQ_OK);
  EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_SUSPENDED);
  EXPECT_EQ(Output(), "i=0 got=42\n");
  EXPECT_EQ(sq_gettop(v_), suspended_top);  // a host that pushes nothing keeps a constant height
  ASSERT_EQ(sq_wakeupvm(v_, SQTrue, SQTrue, SQTrue), SQ_OK);
  EXPECT_EQ(Output(), "i=0 got=42\ni=1 got=null\n");
  EXPECT_EQ(recorder.calls, 3);
  EXPECT_EQ(sq_gettop(v_), suspended_top);

  ASSERT_EQ(sq_wakeupvm(v_, SQTrue, SQTrue, SQTrue), SQ_OK);
  EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
  EXPECT_EQ(Output(), "i=0 got=42\ni=1 got=null\ni=2 got=null\nm=40\n");
  const SQChar* result = nullptr;
  ASSERT_EQ(sq_getstring(v_, -1, &result), SQ_OK);
  EXPECT_STREQ(result, "keep41");
  // The entry call's arguments are popped: the root table, the callee and the result remain.
  EXPECT_EQ(sq_gettop(v_), base + 3);
  EXPECT_EQ(sq_gettype(v_, -2), OT_CLOSURE);
  EXPECT_EQ(sq_wakeupvm(v_, SQTrue, SQTrue, SQTrue), SQ_ERROR);  // nothing is suspended any more
}

TEST_F(Machine, NativeSeesStrictTypesLeftOutArgumentsAsNullAndItsFreeVariableOnTop) {
  Recorder recorder;
  Bind("Look", Record, &recorder);
  ASSERT_EQ(Run("Look(2, 2.0)"), SQ_OK);
  ASSERT_EQ(recorder.calls, 1);
  // this, 2, 2.0, the user pointer; then one index beyond the top.
  EXPECT_EQ(recorder.top, 4);
  EXPECT_THAT(recorder.types, ::testing::ElementsAre(OT_TABLE, OT_INTEGER, OT_FLOAT, OT_USERPOINTER, OT_NULL));
  EXPECT_EQ(recorder.self, &recorder);
  EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
}

SQInteger ReadArguments(HSQUIRRELVM v) {
  SQInteger i = 0;
  SQFloat f = 0;
  SQBool b = SQFalse;
  const SQChar* s = nullptr;
  std::string seen;
  seen += SQ_SUCCEEDED(sq_getinteger(v, 2, &i)) ? "i" : "-";
  seen += SQ_SUCCEEDED(sq_getinteger(v, 3, &i)) ? "i" : "-";  // a float is no integer
  seen += SQ_SUCCEEDED(sq_getfloat(v, 3, &f)) ? "f" : "-";
  seen += SQ_SUCCEEDED(sq_getfloat(v, 2, &f)) ? "f" : "-";    // nor an integer a float
  seen += SQ_SUCCEEDED(sq_getbool(v, 4, &b)) ? "b" : "-";     // past the arguments
  seen += SQ_SUCCEEDED(sq_getstring(v, 4, &s)) ? "s" : "-";
  seen += SQ_SUCCEEDED(sq_getinteger(v, 0, &i)) ? "i" : "-";
  seen += SQ_SUCCEEDED(sq_getinteger(v, 99, &i)) ? "i" : "-";
  sq_pushstring(v, seen.c_str(), -1);
  return 1;
}

TEST_F(Machine, TypedGettersFailOnOtherTypesAndPastTheTop) {
  Bind("Read", ReadArguments);
  ASSERT_EQ(Run("print(Read(2, 2.0))"), SQ_OK);
  EXPECT_EQ(Output(), "i-f-----");
}

TEST_F(Machine, SecondBindingReplacesTheFirstAndAMissingNameLeavesTheStack) {
  Bind("Value", Record);
  Bind("Value", ReturnsSeven);
  ASSERT_EQ(Run("print(Value())"), SQ_OK);
  EXPECT_EQ(Output(), "7");

  sq_pushroottable(v_);
  const SQInteger top = sq_gettop(v_);
  sq_pushstring(v_, "NoSuchName", -1);
  EXPECT_EQ(sq_get(v_, -2), SQ_ERROR);
  EXPECT_EQ(sq_gettop(v_), top);
  EXPECT_EQ(sq_gettype(v_, -1), OT_TABLE);
  // A slot in something that is no table fails and pops both.
  sq_pushinteger(v_, 1);
  sq_pushstring(v_, "k", -1);
  sq_pushinteger(v_, 2);
  EXPECT_EQ(sq_newslot(v_, -3, SQFalse), SQ_ERROR);
  EXPECT_EQ(sq_gettop(v_), top + 1);
}

struct MachineErrorCase {
  const char* script;
  const char* first_lines;  // the message and the innermost frames
  const char* last_line;
};

TEST_F(Machine, RuntimeErrorsReportMessageAndCallStackAndLeaveTheMachineIdle) {
  const MachineErrorCase cases[] = {
      {"function f() {\n  local g = null\n  g()\n}\nf()",
       "runtime error: attempt to call a 'null'\n  at f (t.nut:3)\n  at main (t.nut:5)\n", "  at main (t.nut:5)\n"},
      {"function f() { nosuch = 1 }\nf()", "runtime error: the slot 'nosuch' does not exist\n  at f (t.nut:1)\n",
       "  at main (t.nut:2)\n"},
      {"local z = 0\nprint(1 / z)", "runtime error: division by zero\n  at main (t.nut:2)\n", "  at main (t.nut:2)\n"},
      {"local z = 0\nprint(1 % z)", "runtime error: modulo by zero\n  at main (t.nut:2)\n", "  at main (t.nut:2)\n"},
      {"local a = [1, 2, 3]\nprint(a[5])", "runtime error: index 5 out of range (size 3)\n  at main (t.nut:2)\n",
       "  at main (t.nut:2)\n"},
      {"print(\"a\" - 1)", "runtime error: cannot apply '-' to 'string' and 'integer'\n  at main (t.nut:1)\n",
       "  at main (t.nut:1)\n"},
      {"function r(n) {\n  return r(n + 1)\n}\nr(0)", "runtime error: call stack overflow\n  at r (t.nut:2)\n  at r (t.nut:2)\n",
       "  at main (t.nut:4)\n"},
      {"function grow() {\n  local t = {}\n  for (local i = 0; ; i++) t[i] <- i\n}\ngrow()",
       "runtime error: out of memory (limit 1048576 bytes)\n  at grow (t.nut:3)\n", "  at main (t.nut:5)\n"},
      {"local s = \"x\"\nwhile (true) s += s", "runtime error: out of memory (limit 1048576 bytes)\n  at main (t.nut:2)\n",
       "  at main (t.nut:2)\n"},
      {"print(array(2147483647).len())", "runtime error: out of memory (limit 1048576 bytes)\n  at array (native)\n",
       "  at main (t.nut:1)\n"},
      {"function f() {\n  Suspend()\n}\nCallBack(f)",
       "runtime error: cannot suspend through a native call\n  at Suspend (native)\n  at f (t.nut:2)\n"
       "  at CallBack (native)\n  at main (t.nut:4)\n",
       "  at main (t.nut:4)\n"},
      {"function r() {\n  CallBack(r)\n}\nr()", "runtime error: call stack overflow\n", "  at main (t.nut:4)\n"},
      {"function two(a, b) {}\ntwo(1)", "runtime error: wrong number of parameters (expected 2, got 1)\n",
       "  at main (t.nut:2)\n"},
      {"print(1, 2)", "runtime error: wrong number of parameters (expected 1, got 2)\n  at main (t.nut:1)\n",
       "  at main (t.nut:1)\n"},
      {"function spin() {\n  while (true) {}\n}\nspin()", "runtime error: operation limit exceeded\n  at spin (t.nut:2)\n",
       "  at main (t.nut:4)\n"},
      {"function fib(n) {\n  return n < 2 ? n : fib(n - 1) + fib(n - 2)\n}\nfib(40)",
       "runtime error: operation limit exceeded\n  at fib (t.nut:2)\n", "  at main (t.nut:4)\n"},
      {"[3, \"a\"].sort()", "runtime error: cannot compare 'integer' with 'string'\n  at sort (native)\n",
       "  at main (t.nut:1)\n"},
  };
  for (const MachineErrorCase& c : cases) {
    SCOPED_TRACE(c.script);
    Output().clear();
    sq_setmemorylimit(v_, 1 << 20);
    sq_setoperationlimit(v_, 1000000);
    const SQInteger top = sq_gettop(v_);
    EXPECT_EQ(Run(c.script), SQ_ERROR);
    EXPECT_THAT(Output(), StartsWith(c.first_lines));
    EXPECT_THAT(Output(), EndsWith(c.last_line));
    EXPECT_EQ(Output().find("runtime error", 1), std::string::npos);  // one report
    EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
    EXPECT_EQ(sq_gettop(v_), top + 1);  // the callee stays, the arguments are gone
    sq_settop(v_, top);
  }
  // The machine still runs scripts after all of them.
  Output().clear();
  ASSERT_EQ(Run("print(2147483647 + 1)\nprint(\" \")\nprint(-2147483648 / -1)\nprint(\" \")\nprint(-2147483648 % -1)\n"
                "local m = -7\nprint(\" \" + m / 2 + \" \" + m % 2 + \" \" + 7 % -2 + \" \" + m * 2 + \" \" + (m < 2))"),
            SQ_OK);
  EXPECT_EQ(Output(), "-2147483648 -2147483648 0 -3 -1 1 -14 true");
}

TEST_F(Machine, AnErrorDuringAWakeUpEndsTheWholeCall) {
  ASSERT_EQ(Run("function scene() {\n  local n = 0\n  while (true) {\n    Suspend()\n    n = n + (n < 1 ? 1 : \"x\" - 1)\n  }\n}"),
            SQ_OK);
  const SQInteger top = sq_gettop(v_);
  ASSERT_EQ(CallGlobal("scene"), SQ_OK);
  ASSERT_EQ(sq_wakeupvm(v_, SQTrue, SQTrue, SQTrue), SQ_OK);
  EXPECT_EQ(sq_call(v_, 0, SQFalse, SQTrue), SQ_ERROR);  // refused while suspended; nothing ran
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(sq_wakeupvm(v_, SQTrue, SQTrue, SQTrue), SQ_ERROR);
  EXPECT_EQ(Output(), "runtime error: cannot apply '-' to 'string' and 'integer'\n  at scene (t.nut:5)\n");
  EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
  EXPECT_EQ(sq_gettop(v_), top + 2);  // the root table and the callee
}

// Loops whose every turn is one call of costly work: a built-in's over many elements or characters, the calls a
// built-in or a host native makes back into the machine, a host native reading a long string. Each ends at the
// operation limit as a plain `while (true) {}` does, long before its turns' work would let it.
TEST_F(Machine, LoopsOfCostlyBuiltInCallsEndAtTheOperationLimit) {
  Bind("Length", Length);
  Bind("CallBackUntilFailure", CallBackUntilFailure);
  sq_setprintfunc(v_, Discard);
  const std::string text = "local s = \"ab\"\nfor (local i = 0; i < 16; i++) s += s\n";  // 131,072 characters
  const std::string cases[] = {
      "local a = array(20000, 1)\nwhile (true) a.sort(function(x, y) { return 0 })",
      "local a = array(100000, 1)\nwhile (true) a.sort()",
      "local a = array(100000, 1)\nwhile (true) a.reverse()",
      "local a = array(100000, 1)\nwhile (true) { a.insert(0, 2); a.remove(0) }",
      "while (true) array(100000)",
      "local a = []\nwhile (true) { a.resize(100000); a.resize(0) }",
      text + "while (true) s.find(\"abc\")",
      text + "while (true) s.slice(1)",
      text + "while (true) { s.toupper(); s.tolower() }",
      text + "while (true) print(s)",
      text + "while (true) local t = s + s",
      text + "local t = s.slice(0)\nwhile (true) local same = s == t, before = s <= t",
      "local s = \" \"\nfor (local i = 0; i < 17; i++) s += s\ns += \"1\"\nwhile (true) s.tointeger()",
      text + "while (true) Length(s)",
      "CallBackUntilFailure(function() {})",
  };
  for (const std::string& script : cases) {
    SCOPED_TRACE(script);
    sq_setoperationlimit(v_, 1000000);
    const SQInteger top = sq_gettop(v_);
    EXPECT_EQ(Run(script), SQ_ERROR);
    sq_getlasterror(v_);
    const SQChar* message = nullptr;
    ASSERT_EQ(sq_getstring(v_, -1, &message), SQ_OK);
    EXPECT_STREQ(message, "operation limit exceeded");
    EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
    sq_settop(v_, top);
  }
}

// Once a host call's budget is spent it stays spent: a host native that goes on calling back after a call
// failed gets a failure at once for each, and the script fails at its next step. The runtime handler still has a
// budget of its own for its report, and the next host call a whole new one.
TEST_F(Machine, ASpentBudgetStaysSpentUntilTheNextHostCall) {
  int failures = 0;
  Bind("CallBackFiveTimes", CallBackFiveTimes, &failures);
  ASSERT_EQ(Run("function report(e) {\n  local n = 0\n  for (local i = 0; i < 100; i++) n++\n"
                "  print(\"handled \" + e + \" \" + n)\n}"),
            SQ_OK);
  sq_pushroottable(v_);
  sq_pushstring(v_, "report", -1);
  ASSERT_EQ(sq_get(v_, -2), SQ_OK);
  sq_seterrorhandler(v_);
  sq_setoperationlimit(v_, 100000);
  EXPECT_EQ(Run("CallBackFiveTimes(function() { while (true) {} })\nprint(\"after\")"), SQ_ERROR);
  EXPECT_EQ(failures, 5);
  EXPECT_EQ(Output(), "handled operation limit exceeded 100");
  EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
  Output().clear();
  EXPECT_EQ(Run("for (local i = 0; i < 1000; i++) {}\nprint(\"again\")"), SQ_OK);
  EXPECT_EQ(Output(), "again");
}

TEST_F(Machine, CloseFreesCyclesAndASuspendedScriptAndTheCollectorFreesCyclicGarbage) {
  // Cyclic garbage made far past the cap is collected during the run.
  sq_setmemorylimit(v_, 1 << 20);
  ASSERT_EQ(Run(R"(
for (local i = 0; i < 20000; i++) {
  local t = { name = "n" + i }
  t.self <- t
  t.list <- [t, function() : (t) { return t }]
}
::keep <- {}
keep.me <- keep
local k = keep
keep.f <- function() : (k) { return k }
function scene() {
  local arr = [keep]
  arr.append(arr)
  while (true) { Suspend(); arr.append({ back = arr }) }
}
)"),
            SQ_OK);
  ASSERT_EQ(CallGlobal("scene"), SQ_OK);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sq_wakeupvm(v_, SQTrue, SQTrue, SQTrue), SQ_OK);
  EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_SUSPENDED);
  // TearDown closes the machine mid-loop; the leak checker sees anything it leaves.
}

TEST_F(Machine, BuiltInMethodsAndBaseFunctions) {
  struct Case {
    const char* expression;
    const char* text;
  } const cases[] = {
      {"type(1.0) + typeof 1 + typeof \"\" + typeof {} + typeof [] + typeof print", "floatintegerstringtablearrayfunction"},
      {"3.0 + \" \" + 0.1 + \" \" + 1000000.0 + \" \" + (0.0 / 0.0) + \" \" + (-1.0 / 0.0)", "3 0.1 1e+06 nan -inf"},
      {"\"  12.7xyz\".tointeger() + \" \" + \"-3e2\".tofloat() + \" \" + 2.9.tointeger() + \" \" + 65.tochar()",
       "12 -300 2 A"},
      {"\"hello\".slice(1) + \"hello\".slice(-3, -1) + \"Hello\".toupper() + \"ABC\".tolower()", "ellollHELLOabc"},
      // The 0x5C trail byte of the CP932 pair is never a match.
      {"\"\\x95\\x5C\\\\\".find(\"\\\\\") + \" \" + \"abcabc\".find(\"c\", 3) + \" \" + \"abc\".find(\"x\")",
       "2 5 null"},
      {"(function() { local a = [5, 1, 4]; a.append(2); a.push(3); a.insert(0, 9); a.remove(1); a.sort();"
       " a.reverse(); return a.top() + \",\" + a.pop() + \",\" + a.len() + \",\" + a[0] })()",
       "1,1,4,9"},
      {"(function() { local a = array(3, 7); a.resize(5, 1); a.sort(function(x, y) { return x - y });"
       " return a[0] + \"\" + a[4] + a.len() })()",
       "175"},
      {"{a = 1, b = 2}.len() + \" \" + (\"a\" in {a = 1}) + (1 in [1, 2]) + (2 in [1, 2])", "2 truetruefalse"},
      {"(getroottable() == ::getroottable()) + \" \" + assert(1)", "true null"},
      // A native calling back into the machine gets the script's result.
      {"CallBack(function() { return \"cb\" }) + CallBack(function() { return [1, 2].len() })", "cb2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    Output().clear();
    EXPECT_EQ(Run(std::string("print(") + c.expression + ")"), SQ_OK);
    EXPECT_EQ(Output(), c.text);
  }
  // A comparison that empties the array it sorts, or answers at random, ends the sort cleanly.
  Output().clear();
  EXPECT_EQ(Run("local a = [3, 1, 2, 5, 4, 9, 8]\n"
                "a.sort(function(x, y) : (a) { a.resize(0); return (x * 7 + y * 3) % 3 - 1 })\n"
                "print(a.len())"),
            SQ_OK);
  EXPECT_EQ(Output(), "7");
  // print writes zero bytes as they are.
  Output().clear();
  EXPECT_EQ(Run("print(\"a\\0b\")"), SQ_OK);
  EXPECT_EQ(Output(), std::string("a\0b", 3));
}

TEST_F(Machine, HostStackMisuseIsClampedOrRefused) {
  ASSERT_EQ(Run("function scene() {\n  local keep = { v = \"kept\" }\n  Suspend()\n  for (local i = 0; i < 5000; i++) { local g = [i] }\n"
                "  return keep.v\n}"),
            SQ_OK);
  ASSERT_EQ(CallGlobal("scene"), SQ_OK);
  // Popping while suspended stops at what the suspended frames keep; their locals survive a collection.
  sq_pop(v_, 1000000);
  sq_settop(v_, -5);
  EXPECT_GT(sq_gettop(v_), 2);
  ASSERT_EQ(sq_wakeupvm(v_, SQFalse, SQTrue, SQTrue), SQ_OK);
  const SQChar* text = nullptr;
  ASSERT_EQ(sq_getstring(v_, -1, &text), SQ_OK);
  EXPECT_STREQ(text, "kept");

  sq_settop(v_, 0);
  EXPECT_EQ(sq_gettop(v_), 0);
  sq_pop(v_, 5);
  EXPECT_EQ(sq_gettop(v_), 0);
  EXPECT_EQ(sq_call(v_, 3, SQFalse, SQTrue), SQ_ERROR);  // nothing to call
  sq_pushinteger(v_, 1);
  sq_newclosure(v_, Suspend, 9);  // more free variables than values: takes what there is
  EXPECT_EQ(sq_gettop(v_), 1);
  sq_pushroottable(v_);
  EXPECT_EQ(sq_call(v_, 1, SQFalse, SQTrue), SQ_ERROR);  // a native called by the host cannot suspend
  EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
  sq_pushstring(v_, nullptr, -1);
  EXPECT_EQ(sq_gettype(v_, -1), OT_STRING);
  EXPECT_EQ(sq_getinteger(v_, -1, nullptr), SQ_ERROR);
  EXPECT_EQ(sq_setparamscheck(v_, 2, "i"), SQ_ERROR);  // the top is no native
}

TEST_F(Machine, CompileErrorsGoToTheHandlerAndPushNothing) {
  const SQInteger top = sq_gettop(v_);
  EXPECT_EQ(Run("local a = 1 b = 2"), SQ_ERROR);
  EXPECT_EQ(Output(), "t.nut:1:13: error: end of statement expected (';' or line feed)\n");
  EXPECT_EQ(sq_gettop(v_), top);
}

}  // namespace
