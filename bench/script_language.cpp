// The scene-script machine beside Lua 5.4, the same programs in each language run from one binary: an integer
// loop with +, % and /; float arithmetic; table insert and lookup by string key; array append and indexing;
// recursive calls (fib 27); string building; a bound native called a million times (a Lua C function); a
// suspension and wake-up round trip three frames deep (a Lua coroutine yield and resume); compiling a 1 MiB
// generated script (Lua's load of the same program). Each iteration is one whole run of the program; the
// target is every case within 2x of Lua's time.
//
//   build-rel/bench/bench_script_language --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// With --pairs it runs instead the program pairs of bench/script_language/ (NAME.nut beside NAME.lua, each
// defining a function `run()` that returns the same integer in both languages): five runs of each language,
// alternated, and a table of the medians and their ratio. Each run is timed in the CPU time of the thread
// that runs it, so other work on the machine does not count. The goal there is at most 1.0x Lua on every pair.
//
//   taskset -c 7 build-rel/bench/bench_script_language --pairs [NAME...]
#include <benchmark/benchmark.h>

#include "squirrel/squirrel.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// ---- The programs, each as a function `run(n)` returning a number both languages agree on. ----

struct Program {
  const char* squirrel;
  const char* lua;
  int n;
};

const Program kIntegerLoop = {
    "function run(n) { local s = 0; for (local i = 0; i < n; i++) { s = (s + i % 7 + i / 3) % 1000003 } return s }",
    "function run(n) local s = 0 local i = 0 while i < n do s = (s + i % 7 + i // 3) % 1000003 i = i + 1 end "
    "return s end",
    1000000};

const Program kFloatArithmetic = {
    "function run(n) { local x = 0.0, y = 1.5; for (local i = 0; i < n; i++) { x = x * 0.5 + 1.25 - 0.125 * y; "
    "y = y * 0.25 + x / 2.0 } return (x * y * 1000).tointeger() }",
    "function run(n) local x, y = 0.0, 1.5 local i = 0 while i < n do x = x * 0.5 + 1.25 - 0.125 * y "
    "y = y * 0.25 + x / 2.0 i = i + 1 end return math.floor(x * y * 1000) end",
    1000000};

const Program kTableByString = {
    "function run(n) { local keys = []; for (local i = 0; i < 1000; i++) keys.append(\"key\" + i)\n"
    "  local t = {}; foreach (k in keys) t[k] <- 1\n"
    "  local s = 0; for (local r = 0; r < n; r++) { foreach (k in keys) s += t[k] } return s }",
    "function run(n) local keys = {} for i = 0, 999 do keys[#keys + 1] = \"key\" .. i end "
    "local t = {} for _, k in ipairs(keys) do t[k] = 1 end "
    "local s = 0 for r = 1, n do for _, k in ipairs(keys) do s = s + t[k] end end return s end",
    200};

const Program kArray = {
    "function run(n) { local a = []; for (local i = 0; i < n; i++) a.append(i % 1000)\n"
    "  local s = 0; for (local r = 0; r < 5; r++) for (local i = 0; i < n; i++) s += a[i]; return s }",
    "function run(n) local a = {} local i = 0 while i < n do a[#a + 1] = i % 1000 i = i + 1 end "
    "local s = 0 for r = 1, 5 do i = 0 while i < n do s = s + a[i + 1] i = i + 1 end end return s end",
    200000};

const Program kFib = {
    "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }\nfunction run(n) { return fib(n) }",
    "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end function run(n) return fib(n) end",
    27};

const Program kStringBuilding = {
    "function run(n) { local total = 0; for (local i = 0; i < n; i++) { local s = \"item \" + i + \": \" + (i * 2)"
    " + \";\"; total += s.len() } return total }",
    "function run(n) local total = 0 local i = 0 while i < n do local s = \"item \" .. i .. \": \" .. (i * 2) .. \";\" "
    "total = total + #s i = i + 1 end return total end",
    200000};

const Program kNativeCalls = {
    "function run(n) { local s = 0; for (local i = 0; i < n; i++) s = Next(s); return s }",
    "function run(n) local s = 0 local i = 0 while i < n do s = Next(s) i = i + 1 end return s end", 1000000};

const Program kSuspend = {
    "function inner() { return Suspend() }\nfunction middle() { return inner() }\n"
    "function run(n) { local s = 0; while (true) s += middle() }",
    "function inner() return coroutine.yield() end function middle() return inner() end "
    "function run(n) local s = 0 while true do s = s + middle() end end",
    100000};

// ---- The scene-script machine ----

void QuietPrint(HSQUIRRELVM, const SQChar*, ...) {}

SQInteger SquirrelNext(HSQUIRRELVM v) {
  SQInteger x = 0;
  sq_getinteger(v, 2, &x);
  sq_pushinteger(v, x + 1);
  return 1;
}

SQInteger SquirrelSuspend(HSQUIRRELVM v) { return sq_suspendvm(v); }

class SquirrelMachine {
 public:
  explicit SquirrelMachine(const char* script) : v_(sq_open(1024)) {
    sq_setprintfunc(v_, QuietPrint);
    Bind("Next", SquirrelNext);
    Bind("Suspend", SquirrelSuspend);
    ok_ = SQ_SUCCEEDED(sq_compilebuffer(v_, script, static_cast<SQInteger>(std::char_traits<char>::length(script)), "bench.nut", SQFalse));
    if (ok_) {
      sq_pushroottable(v_);
      ok_ = SQ_SUCCEEDED(sq_call(v_, 1, SQFalse, SQFalse));
      sq_settop(v_, 0);
    }
  }
  ~SquirrelMachine() { sq_close(v_); }
  bool ok() const { return ok_; }
  HSQUIRRELVM vm() const { return v_; }

  // Pushes run and calls it with n (with nothing when n < 0); the machine's state afterwards (idle, or
  // suspended for the round trips).
  SQInteger Start(int n, SQInteger* result) {
    sq_settop(v_, 0);
    sq_pushroottable(v_);
    sq_pushstring(v_, "run", -1);
    if (SQ_FAILED(sq_get(v_, -2))) return -1;
    sq_pushroottable(v_);
    if (n >= 0) sq_pushinteger(v_, n);
    if (SQ_FAILED(sq_call(v_, n >= 0 ? 2 : 1, SQTrue, SQFalse))) return -1;
    if (sq_getvmstate(v_) == SQ_VMSTATE_IDLE && result != nullptr) sq_getinteger(v_, -1, result);
    return sq_getvmstate(v_);
  }

 private:
  void Bind(const char* name, SQFUNCTION f) {
    sq_pushroottable(v_);
    sq_pushstring(v_, name, -1);
    sq_newclosure(v_, f, 0);
    sq_newslot(v_, -3, SQFalse);
    sq_pop(v_, 1);
  }

  HSQUIRRELVM v_;
  bool ok_ = false;
};

// ---- Lua ----

int LuaNext(lua_State* L) {
  lua_pushinteger(L, luaL_checkinteger(L, 1) + 1);
  return 1;
}

class LuaState {
 public:
  explicit LuaState(const char* script) : L_(luaL_newstate()) {
    luaL_openlibs(L_);
    lua_register(L_, "Next", LuaNext);
    ok_ = luaL_dostring(L_, script) == LUA_OK;
  }
  ~LuaState() { lua_close(L_); }
  bool ok() const { return ok_; }
  lua_State* state() const { return L_; }

  bool Run(int n, long long* result) {
    lua_getglobal(L_, "run");
    lua_pushinteger(L_, n);
    if (lua_pcall(L_, 1, 1, 0) != LUA_OK) return false;
    *result = lua_tointeger(L_, -1);
    lua_pop(L_, 1);
    return true;
  }

 private:
  lua_State* L_;
  bool ok_ = false;
};

// ---- The cases that run one program to its end ----

void SquirrelCase(benchmark::State& state, const Program& p) {
  SquirrelMachine m(p.squirrel);
  LuaState lua(p.lua);
  SQInteger result = 0;
  long long expected = 0;
  if (!m.ok() || !lua.ok() || m.Start(p.n, &result) != SQ_VMSTATE_IDLE || !lua.Run(p.n, &expected) ||
      result < expected - 1 - expected / 1000 || result > expected + 1 + expected / 1000) {
    state.SkipWithError("the program failed or the languages disagree");
    return;
  }
  for (auto _ : state) {
    m.Start(p.n, &result);
    benchmark::DoNotOptimize(result);
  }
}

void LuaCase(benchmark::State& state, const Program& p) {
  LuaState lua(p.lua);
  long long result = 0;
  if (!lua.ok() || !lua.Run(p.n, &result)) {
    state.SkipWithError("the Lua program failed");
    return;
  }
  for (auto _ : state) {
    lua.Run(p.n, &result);
    benchmark::DoNotOptimize(result);
  }
}

#define SCRIPT_CASE(Name, program)                                                  \
  void BM_##Name##_Squirrel(benchmark::State& s) { SquirrelCase(s, program); }      \
  void BM_##Name##_Lua(benchmark::State& s) { LuaCase(s, program); }                \
  BENCHMARK(BM_##Name##_Squirrel)->Unit(benchmark::kMillisecond)->UseRealTime();    \
  BENCHMARK(BM_##Name##_Lua)->Unit(benchmark::kMillisecond)->UseRealTime();

SCRIPT_CASE(IntegerLoop, kIntegerLoop)
SCRIPT_CASE(FloatArithmetic, kFloatArithmetic)
SCRIPT_CASE(TableByString, kTableByString)
SCRIPT_CASE(ArrayAppendIndex, kArray)
SCRIPT_CASE(Fib27, kFib)
SCRIPT_CASE(StringBuilding, kStringBuilding)
SCRIPT_CASE(NativeCalls, kNativeCalls)

// ---- Suspension round trips, three script frames deep ----

void BM_SuspendWake_Squirrel(benchmark::State& state) {
  SquirrelMachine m(kSuspend.squirrel);
  if (!m.ok() || m.Start(0, nullptr) != SQ_VMSTATE_SUSPENDED) {
    state.SkipWithError("the script did not suspend");
    return;
  }
  HSQUIRRELVM v = m.vm();
  for (auto _ : state) {
    for (int i = 0; i < kSuspend.n; ++i) {
      sq_pushinteger(v, 1);
      sq_wakeupvm(v, SQTrue, SQFalse, SQFalse);
    }
  }
  if (sq_getvmstate(v) != SQ_VMSTATE_SUSPENDED) state.SkipWithError("the script stopped suspending");
}
BENCHMARK(BM_SuspendWake_Squirrel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SuspendWake_Lua(benchmark::State& state) {
  LuaState lua(kSuspend.lua);
  lua_State* co = lua_newthread(lua.state());
  lua_getglobal(co, "run");
  lua_pushinteger(co, 0);
  int results = 0;
  if (!lua.ok() || lua_resume(co, lua.state(), 1, &results) != LUA_YIELD) {
    state.SkipWithError("the coroutine did not yield");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kSuspend.n; ++i) {
      lua_settop(co, 0);
      lua_pushinteger(co, 1);
      lua_resume(co, lua.state(), 1, &results);
    }
  }
}
BENCHMARK(BM_SuspendWake_Lua)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Compiling 1 MiB of generated source ----

// The same program in both languages: small functions with locals, arithmetic, branches, loops, calls, strings,
// tables and arrays, until the text passes 1 MiB.
std::string Generated(bool lua) {
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i) {
    const std::string k = std::to_string(i);
    if (lua) {
      text += "function f" + k + "(a, b) local x = a + b * " + k + " local t = {name = \"f" + k +
              "\", [1] = 2.5} if x > 10 and b ~= nil then x = x - 1 else x = x + 2 end local i = 0 while i < 3 do "
              "x = x + i % 2 i = i + 1 end return x .. t.name end\n";
    } else {
      text += "function f" + k + "(a, b) { local x = a + b * " + k + "; local t = {name = \"f" + k +
              "\", [1] = 2.5}; if (x > 10 && b != null) { x = x - 1 } else { x = x + 2 } local i = 0; while (i < 3) { "
              "x = x + i % 2; i = i + 1 } return x + t.name }\n";
    }
  }
  return text;
}

void BM_Compile1MiB_Squirrel(benchmark::State& state) {
  const std::string text = Generated(false);
  HSQUIRRELVM v = sq_open(1024);
  for (auto _ : state) {
    if (SQ_FAILED(sq_compilebuffer(v, text.data(), static_cast<SQInteger>(text.size()), "gen.nut", SQFalse))) {
      state.SkipWithError("the generated script does not compile");
      break;
    }
    sq_settop(v, 0);
  }
  sq_close(v);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Compile1MiB_Squirrel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Compile1MiB_Lua(benchmark::State& state) {
  const std::string text = Generated(true);
  LuaState lua("");
  for (auto _ : state) {
    if (luaL_loadbuffer(lua.state(), text.data(), text.size(), "gen") != LUA_OK) {
      state.SkipWithError("the generated script does not load");
      break;
    }
    lua_settop(lua.state(), 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Compile1MiB_Lua)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The program pairs, alternated ----

#ifndef ORVANE_SCRIPT_PAIRS
#define ORVANE_SCRIPT_PAIRS "bench/script_language"
#endif

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The CPU time of the calling thread in milliseconds.
double ThreadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One call of run() in each language, with its time in milliseconds; false when it fails.
bool RunSquirrel(SquirrelMachine& m, SQInteger* result, double* ms) {
  const double start = ThreadMilliseconds();
  const bool ok = m.Start(-1, result) == SQ_VMSTATE_IDLE;
  *ms = ThreadMilliseconds() - start;
  return ok;
}

bool RunLua(LuaState& lua, long long* result, double* ms) {
  const double start = ThreadMilliseconds();
  const bool ok = lua.Run(0, result);
  *ms = ThreadMilliseconds() - start;
  return ok;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int RunPairs(const std::vector<std::string>& names) {
  constexpr int kRounds = 5;
  std::printf("%-10s %12s %12s %8s\n", "pair", "script ms", "Lua ms", "ratio");
  int failed = 0;
  for (const std::string& name : names) {
    const std::string base = std::string(ORVANE_SCRIPT_PAIRS) + "/" + name;
    const std::string nut = ReadText(base + ".nut"), lua_text = ReadText(base + ".lua");
    SquirrelMachine m(nut.c_str());
    LuaState lua(lua_text.c_str());
    std::vector<double> script_ms, lua_ms;
    SQInteger result = 0;
    long long expected = 0;
    bool ok = !nut.empty() && !lua_text.empty() && m.ok() && lua.ok();
    for (int round = 0; ok && round < kRounds; ++round) {
      double a = 0, b = 0;
      ok = RunSquirrel(m, &result, &a) && RunLua(lua, &expected, &b) && result == expected;
      script_ms.push_back(a);
      lua_ms.push_back(b);
    }
    if (!ok) {
      std::printf("%-10s failed (script %lld, Lua %lld)\n", name.c_str(), static_cast<long long>(result), expected);
      ++failed;
      continue;
    }
    const double s = Median(script_ms), l = Median(lua_ms);
    std::printf("%-10s %12.1f %12.1f %7.2fx\n", name.c_str(), s, l, s / l);
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--pairs") == 0) {
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty()) names = {"fib", "loops", "tables", "strings", "sort"};
    return RunPairs(names);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
