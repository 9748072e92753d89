// The machine behind HSQUIRRELVM: the value stack, the explicit call frames, the heap and its collector, and
// the dispatch loop. The API (api.cpp) and the base library (base_library.cpp) work on it directly.
//
// Errors inside the machine are C++ exceptions (ScriptError) from the failing instruction or built-in up to the
// API call that started the run; that call reports them, drops the frames above it and returns SQ_ERROR. No
// exception ever leaves an sq_* function, so a host native only ever sees return codes.
#pragma once

#include "squirrel/squirrel.h"
#include "squirrel/vm/object.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct SQVM;

namespace VaduZiriZOV4er::Squirrel {

inline constexpr size_t kMaxFrames = 10000;          // script and native frames together
inline constexpr size_t kMaxStackValues = 1u << 20;  // 16 MiB of values
inline constexpr int kMaxNestedRuns = 100;           // natives calling back into the machine
inline constexpr size_t kDefaultMemoryLimit = 256u << 20;
// The characters a built-in copies, scans or compares for one operation of the budget: about the time of a
// loop turn.
inline constexpr size_t kCharactersPerOperation = 8;

struct ScriptError {
  std::string message;
};

struct Frame {
  Object* function = nullptr;  // Closure or Native
  uint32_t base = 0;           // stack index of `this`; the callee lies just below
  uint32_t saved_api_base = 0;  // native frames: the API window to restore
  bool native = false;
  bool entry = false;  // the first frame of a run: its return ends the run
  // Script frames: the code the machine runs and the constants, from the closure's prototype, and the next
  // instruction (the one before it is running).
  const uint32_t* code = nullptr;
  const Value* constants = nullptr;
  const uint32_t* ip = nullptr;
  uint32_t Pc() const { return static_cast<uint32_t>(ip - code); }
};

enum class RunResult { kReturned, kSuspended };

// Ops the machine writes over the first word of a common sequence when it loads a function (FuseCode). The
// words after it stay as they were (a fused op reads its operands there), so a jump into the sequence, or a
// fused op that meets values its fast path does not handle (it then runs the first word as it was), behaves
// exactly like the compiler's code.
//
// Binary ops (arithmetic, bitwise, comparison) fuse with where their operands come from and where the result
// goes. An operand is a local (GetLocal a), an integer (PushInt n), a constant (PushConst k) or already on the
// stack; the result is pushed, stored in a local (SetLocal c; Pop 1) or tested (JumpIfFalse). The name says
// both operands, then the destination:
//   LocalLocal*   GetLocal a; GetLocal b; OP ...      StackLocal*   GetLocal b; OP ...
//   LocalInt*     GetLocal a; PushInt n; OP ...       StackInt*     PushInt n; OP ...
//   LocalConst*   GetLocal a; PushConst k; OP ...     StackConst*   PushConst k; OP ...
//   ConstLocal*   PushConst k; GetLocal a; OP ...     StackStack*   OP ...
//   *Push: nothing more    *Store: SetLocal c; Pop 1    *Test: JumpIfFalse
// The op itself is read from its word, except in the fused ops of the common ops (SQ_FUSED_SPECIAL), which
// add it to the name (LocalIntPushAdd).
// Others:
//   GetLocal2          GetLocal a; GetLocal b
//   NameLocal          GetName k; GetLocal a            (a function called by its name, and `this`)
//   SetLocalPop        SetLocal a; Pop 1
//   IncLocalPop        IncLocal a; Pop 1
//   IncLocalPopJump    IncLocal a; Pop 1; Jump          (a loop's step)
//   LocalLocalGet      GetLocal a; GetLocal b; Get      (an array element, a table slot)
//   LocalGetField      GetLocal a; GetField k
//   SetPop             Set; Pop 1
//   SetFieldPop        SetField k; Pop 1
#define SQ_FUSED_BINARY(X)                                                                                 \
  X(LocalLocal, kLocal, kLocal) X(LocalInt, kLocal, kInt) X(LocalConst, kLocal, kConst)                    \
  X(ConstLocal, kConst, kLocal) X(StackLocal, kStack, kLocal) X(StackInt, kStack, kInt)                    \
  X(StackConst, kStack, kConst)
#define SQ_FUSED_BINARY_OPCODES(X)                                                                         \
  SQ_FUSED_BINARY(X##Push) SQ_FUSED_BINARY(X##Store) SQ_FUSED_BINARY(X##Test) X##Store(StackStack, kStack, kStack) \
  X##Test(StackStack, kStack, kStack)
// The common binary ops also have fused ops of their own for the common operand sources (so the op is known
// without a second look-up): X(name, x source, y source, destination, op).
#define SQ_FUSED_SPECIAL_SOURCES(X, D, OP)                                                                 \
  X(LocalLocal, kLocal, kLocal, D, OP) X(LocalInt, kLocal, kInt, D, OP) X(StackLocal, kStack, kLocal, D, OP) \
  X(StackInt, kStack, kInt, D, OP)
#define SQ_FUSED_SPECIAL_ARITH(X, OP)                                                                      \
  SQ_FUSED_SPECIAL_SOURCES(X, Push, OP) SQ_FUSED_SPECIAL_SOURCES(X, Store, OP) X(StackStack, kStack, kStack, Store, OP)
#define SQ_FUSED_SPECIAL_TEST(X, OP) SQ_FUSED_SPECIAL_SOURCES(X, Test, OP) X(StackStack, kStack, kStack, Test, OP)
#define SQ_FUSED_SPECIAL(X)                                                                                \
  SQ_FUSED_SPECIAL_ARITH(X, Add) SQ_FUSED_SPECIAL_ARITH(X, Sub) SQ_FUSED_SPECIAL_ARITH(X, Mul)             \
  SQ_FUSED_SPECIAL_ARITH(X, Mod) SQ_FUSED_SPECIAL_ARITH(X, BitAnd) SQ_FUSED_SPECIAL_ARITH(X, BitOr)        \
  SQ_FUSED_SPECIAL_ARITH(X, BitXor) SQ_FUSED_SPECIAL_ARITH(X, Shl) SQ_FUSED_SPECIAL_ARITH(X, Shr)          \
  SQ_FUSED_SPECIAL_TEST(X, Eq) SQ_FUSED_SPECIAL_TEST(X, Ne) SQ_FUSED_SPECIAL_TEST(X, Lt)                   \
  SQ_FUSED_SPECIAL_TEST(X, Le) SQ_FUSED_SPECIAL_TEST(X, Gt) SQ_FUSED_SPECIAL_TEST(X, Ge)                   \
  SQ_FUSED_SPECIAL_TEST(X, BitAnd)
#define SQ_FUSED_OPCODES(X)                                                                                \
  X(GetLocal2) X(NameLocal) X(SetLocalPop) X(IncLocalPop) X(IncLocalPopJump) X(LocalLocalGet) X(LocalGetField)    \
  X(SetPop) X(SetFieldPop)
// Where a fused binary op takes an operand from.
enum class Source : uint8_t { kLocal, kInt, kConst, kStack };
enum class Fused : uint8_t {
  kBeforeFirst = static_cast<uint8_t>(Op::kCount) - 1,
#define SQ_FUSED_ENUM(name) k##name,
#define SQ_FUSED_BINARY_ENUM_Push(name, x, y) k##name##Push,
#define SQ_FUSED_BINARY_ENUM_Store(name, x, y) k##name##Store,
#define SQ_FUSED_BINARY_ENUM_Test(name, x, y) k##name##Test,
#define SQ_FUSED_SPECIAL_ENUM(name, x, y, d, op) k##name##d##op,
  SQ_FUSED_OPCODES(SQ_FUSED_ENUM) SQ_FUSED_BINARY_OPCODES(SQ_FUSED_BINARY_ENUM_) SQ_FUSED_SPECIAL(SQ_FUSED_SPECIAL_ENUM)
#undef SQ_FUSED_ENUM
#undef SQ_FUSED_BINARY_ENUM_Push
#undef SQ_FUSED_BINARY_ENUM_Store
#undef SQ_FUSED_BINARY_ENUM_Test
#undef SQ_FUSED_SPECIAL_ENUM
      kEnd
};
static_assert(static_cast<unsigned>(Fused::kEnd) <= 256, "an op is one byte");
// The code the machine runs for `code`: the same words with fused ops written over sequence starts.
std::vector<uint32_t> FuseCode(const std::vector<uint32_t>& code);
inline bool IsBinary(Op op) { return op >= Op::kAdd && op <= Op::kGe; }

// The binary ops that cannot fail, on integers (+ - * & | ^ << >> >>>, / and % by a positive divisor, the
// comparisons) and on numbers with a float among them (+ - * /, the comparisons; the integer becomes the nearest
// float): gives the result (an int32_t, a float or a bool) to `sink`; false when the operands need the general
// path.
template <typename Sink>
[[gnu::always_inline]] inline bool FastBinaryTo(Op op, const Value& a, const Value& b, Sink&& sink) {
  if (a.tag == Tag::kInteger && b.tag == Tag::kInteger) {
    const uint32_t x = static_cast<uint32_t>(a.i), y = static_cast<uint32_t>(b.i);
    switch (op) {
      case Op::kAdd: sink(static_cast<int32_t>(x + y)); return true;
      case Op::kSub: sink(static_cast<int32_t>(x - y)); return true;
      case Op::kMul: sink(static_cast<int32_t>(x * y)); return true;
      case Op::kDiv: if (b.i <= 0) return false; sink(a.i / b.i); return true;
      case Op::kMod: if (b.i <= 0) return false; sink(a.i % b.i); return true;
      case Op::kBitAnd: sink(static_cast<int32_t>(x & y)); return true;
      case Op::kBitOr: sink(static_cast<int32_t>(x | y)); return true;
      case Op::kBitXor: sink(static_cast<int32_t>(x ^ y)); return true;
      case Op::kShl: sink(static_cast<int32_t>(x << (y & 31))); return true;
      case Op::kShr: sink(a.i >> (y & 31)); return true;
      case Op::kUShr: sink(static_cast<int32_t>(x >> (y & 31))); return true;
      case Op::kEq: sink(a.i == b.i); return true;
      case Op::kNe: sink(a.i != b.i); return true;
      case Op::kLt: sink(a.i < b.i); return true;
      case Op::kLe: sink(a.i <= b.i); return true;
      case Op::kGt: sink(a.i > b.i); return true;
      case Op::kGe: sink(a.i >= b.i); return true;
      default: return false;
    }
  }
  if ((a.tag != Tag::kFloat && a.tag != Tag::kInteger) || (b.tag != Tag::kFloat && b.tag != Tag::kInteger)) {
    return false;
  }
  const float x = a.tag == Tag::kInteger ? static_cast<float>(a.i) : a.f;
  const float y = b.tag == Tag::kInteger ? static_cast<float>(b.i) : b.f;
  switch (op) {
    case Op::kAdd: sink(x + y); return true;
    case Op::kSub: sink(x - y); return true;
    case Op::kMul: sink(x * y); return true;
    case Op::kDiv: sink(x / y); return true;
    case Op::kEq: sink(x == y); return true;
    case Op::kNe: sink(x != y); return true;
    case Op::kLt: sink(x < y); return true;
    case Op::kLe: sink(x <= y); return true;
    case Op::kGt: sink(x > y); return true;
    case Op::kGe: sink(x >= y); return true;
    default: return false;
  }
}
// FastBinaryTo's result as a value.
[[gnu::always_inline]] inline bool FastBinary(Op op, const Value& a, const Value& b, Value* out) {
  return FastBinaryTo(op, a, b, [out](auto r) {
    if constexpr (std::is_same_v<decltype(r), bool>) {
      *out = Value::Bool(r);
    } else if constexpr (std::is_same_v<decltype(r), float>) {
      *out = Value::Float(r);
    } else {
      *out = Value::Integer(r);
    }
  });
}
// Whether FastBinaryTo's result is true (without making the value).
[[gnu::always_inline]] inline bool FastCondition(Op op, const Value& a, const Value& b, bool* out) {
  return FastBinaryTo(op, a, b, [out](auto r) { *out = r != decltype(r){}; });
}

// What the C allocator takes for a block of n bytes, as the memory cap counts it: a size word and 16-byte
// granules (at least 32 bytes), whole pages for a large block, which it maps on its own.
inline size_t AllocationSize(size_t n) {
  if (n == 0) return 0;
  if (n >= (128u << 10)) return (n + 16 + 4095) & ~size_t{4095};
  return n + 8 <= 32 ? 32 : (n + 8 + 15) & ~size_t{15};
}
// What an object that can hold others is charged for its place on the collector's mark stack (see Collect).
inline constexpr size_t kMarkStackBytes = 2 * sizeof(void*);

const char* TypeNameOf(Tag t);
inline bool Truthy(const Value& v) {
  switch (v.tag) {
    case Tag::kNull: return false;
    case Tag::kBool: return v.b;
    case Tag::kInteger: return v.i != 0;
    case Tag::kFloat: return v.f != 0.0f;
    default: return true;
  }
}
bool Equals(const Value& a, const Value& b);  // == of the language: never fails
// Integer / and % with the language's rules: a zero divisor is a script error, INT_MIN / -1 wraps.
int32_t IntegerDivide(SQVM* vm, int32_t a, int32_t b, bool modulo);

}  // namespace VaduZiriZOV4er::Squirrel

struct SQVM {
  using Value = VaduZiriZOV4er::Squirrel::Value;
  using Object = VaduZiriZOV4er::Squirrel::Object;
  using Frame = VaduZiriZOV4er::Squirrel::Frame;

  SQVM();
  ~SQVM();
  SQVM(const SQVM&) = delete;
  SQVM& operator=(const SQVM&) = delete;

  // ---- Heap ----
  // The memory cap counts every block the heap takes from the C allocator at its AllocationSize: objects,
  // table entries and index, array items (the whole capacity), closures' free values, the intern set and the
  // collector's mark stack; a block that replaces another (growth) is charged before the old one is given
  // back, as both exist for a moment. Not counted: the value stack and frames, which have fixed limits of their
  // own, and the compiler's work while it runs.
  //
  // Charges `bytes` to the heap; past the cap (when enforced, i.e. inside a run) a script error.
  void Charge(size_t bytes);
  void Uncharge(size_t bytes) { heap_bytes -= std::min(heap_bytes, bytes); }
  // A string of `bytes` followed by `more`: the interned one for a short string.
  VaduZiriZOV4er::Squirrel::String* NewString(std::string_view bytes, std::string_view more = {});
  // Takes a string that is being freed out of the intern set.
  void InternErase(const VaduZiriZOV4er::Squirrel::String* s);
  // A new string object with the hash given (0 for a long string), not interned.
  VaduZiriZOV4er::Squirrel::String* MakeString(std::string_view bytes, std::string_view more, uint32_t hash);
  // A new string object of `length` bytes for the caller to fill, not interned.
  VaduZiriZOV4er::Squirrel::String* AllocString(size_t length);
  // The string of the pieces one after another (built text: not interned).
  VaduZiriZOV4er::Squirrel::String* JoinStrings(const std::string_view* pieces, size_t count);
  VaduZiriZOV4er::Squirrel::Table* NewTable();
  VaduZiriZOV4er::Squirrel::Array* NewArray(size_t reserve = 0);
  VaduZiriZOV4er::Squirrel::Closure* NewClosure(VaduZiriZOV4er::Squirrel::Proto* proto);
  VaduZiriZOV4er::Squirrel::Native* NewNative(SQFUNCTION f, std::string_view name);
  VaduZiriZOV4er::Squirrel::Proto* MakeProto(std::unique_ptr<VaduZiriZOV4er::Squirrel::FunctionProto> function);
  // Sets or creates a slot, growing the table (charged) when needed.
  void TableSet(VaduZiriZOV4er::Squirrel::Table* t, const Value& key, const Value& value);
  // The array's storage after a change of its size: charges growth (refusing it past the cap) first.
  void ArrayReserve(VaduZiriZOV4er::Squirrel::Array* a, size_t size) {
    if (size > a->items.capacity()) ArrayGrow(a, size);
  }
  void ArrayGrow(VaduZiriZOV4er::Squirrel::Array* a, size_t size);
  void ArraySettle(VaduZiriZOV4er::Squirrel::Array* a);
  void Collect();
  void FreeAll();

  // ---- Stack ----
  void EnsureStack(size_t size);  // capacity for `size` values, a script error past the limit
  void Push(const Value& v) {
    if (top >= stack.size()) GrowStack(top + 1);
    stack[top++] = v;
  }
  void GrowStack(size_t size);
  // The value at an API index, or null past the window.
  const Value& At(SQInteger idx) const;
  int64_t AbsoluteIndex(SQInteger idx) const;  // stack position, or -1
  uint32_t Floor() const;  // the lowest position the API may pop to

  // ---- Running ----
  [[noreturn]] void Fail(std::string message);
  // The host's operation budget (operation_limit per host call): one operation for each loop turn and each call,
  // a call a built-in or a host native makes back into the machine included; a built-in's own work (and a
  // joined, compared or searched string's) on top of that, one operation for each element it moves or compares
  // and for each kCharactersPerOperation characters it copies, scans or compares. Once the budget is spent it
  // stays spent, every later charge of the same host call failing as well, until the next host call.
  //
  // One loop turn or call.
  void Spend() {
    if (--operations_left == 0) [[unlikely]] OutOfOperations();
  }
  // The work of a built-in: `elements` values and `characters` bytes.
  void SpendWork(size_t elements, size_t characters = 0) {
    const uint64_t units = uint64_t{elements} + characters / VaduZiriZOV4er::Squirrel::kCharactersPerOperation;
    if (units >= operations_left) [[unlikely]] OutOfOperations();
    operations_left -= units;
  }
  // SpendWork for the API, which throws nothing: past the budget it is left spent, so the script's next loop
  // turn or call fails.
  void SpendWorkLater(size_t characters) {
    const uint64_t units = characters / VaduZiriZOV4er::Squirrel::kCharactersPerOperation;
    operations_left -= std::min(units, operations_left - 1);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void OutOfOperations();
  // Calls the value at stack[fslot] with the `nargs` values above it (`this` first); leaves the result in ret.
  // Script closures run to their end (or suspension) in a loop of their own.
  VaduZiriZOV4er::Squirrel::RunResult CallAt(uint32_t fslot, uint32_t nargs);
  // Runs frames until the entry frame returns or the run suspends.
  VaduZiriZOV4er::Squirrel::RunResult Run();
  // A native call from the loop or the API: its window, its free variables, its result in stack[fslot].
  VaduZiriZOV4er::Squirrel::RunResult CallNative(VaduZiriZOV4er::Squirrel::Native* n, uint32_t fslot,
                                                  uint32_t nargs);
  void CheckParams(const VaduZiriZOV4er::Squirrel::Native* n, uint32_t base, uint32_t nargs);
  // Runs a call made through the API (or goes on with a suspended one): on an error reports it (the handler
  // sees the frames), drops the frames above `depth` and leaves the callee at fslot on top; else pops the
  // arguments and pushes the result when asked.
  SQRESULT ApiRun(size_t depth, uint32_t fslot, bool wakeup, uint32_t nargs, SQBool retval, SQBool raiseerror);
  void ReportError(const std::string& message, bool raiseerror);
  void Unwind(size_t depth);
  // A value called from a built-in (sort's comparison); errors propagate to the outer run.
  Value CallFromNative(const Value& fn, const Value& self, const Value* args, uint32_t nargs);

  // ---- Values ----
  std::string ToText(const Value& v) const;
  std::string MissingSlot(const Value& key) const;  // "the slot 'k' does not exist"
  // The text form without a copy: strings as they are, numbers and the rest written into `buffer`.
  std::string_view TextView(const Value& v, char (&buffer)[64]) const;
  Value TypeName(const Value& v) const;
  const VaduZiriZOV4er::Squirrel::Table* DelegateOf(const Value& v) const;
  // obj[key] for tables (slots), arrays and strings (indexes); false when missing or not indexable.
  bool GetSlot(const Value& obj, const Value& key, Value* out);
  Value GetOrFail(const Value& obj, const Value& key);
  void SetOrFail(const Value& obj, const Value& key, const Value& value);
  void NewSlotOrFail(const Value& obj, const Value& key, const Value& value);
  // A callable for obj.key(...): a table slot, else the type's built-in method.
  Value MethodOrFail(const Value& obj, const Value& key);
  Value Arith(VaduZiriZOV4er::Squirrel::Op op, const Value& a, const Value& b);
  // A binary op (arithmetic, bitwise, comparison) on any values: its result or a script error.
  Value Binary(VaduZiriZOV4er::Squirrel::Op op, const Value& a, const Value& b);
  int Compare(const Value& a, const Value& b);
  Value Increment(const Value& v, uint8_t flags, Value* result);
  bool In(const Value& key, const Value& container);
  bool ForEachStep(Value* slots);
  Value Concat(const Value& a, const Value& b);
  // a + b where one of them is a string, joined as one string with the operands of the `+` ops that follow in
  // `code` (the compiler's words) when each is a local, an integer or a constant: `"x" + i + ": " + j` makes
  // one string, not three. `*pc` is the word after the first `+` and moves past the ops taken.
  Value ConcatRun(const Value& a, const Value& b, const std::vector<uint32_t>& code, uint32_t* pc,
                  const Value* locals, const Value* constants);

  // ---- State ----
  std::vector<Value> stack;
  uint32_t top = 0;
  uint32_t api_base = 0;
  std::vector<Frame> frames;
  size_t frame_limit = VaduZiriZOV4er::Squirrel::kMaxFrames;
  int nested_runs = 0;   // Run loops on the C++ stack
  bool suspended = false;
  uint32_t suspend_mark = 0;
  bool suspend_requested = false;
  bool error_reported = false;
  bool reporting = false;  // the runtime handler is running
  bool error_thrown = false;  // sq_throwerror since the native started
  Value ret;                  // a finished run's result
  Value last_error;
  Value error_handler;
  SQPRINTFUNCTION print = nullptr;
  SQCOMPILERERROR compile_error = nullptr;

  Object* objects = nullptr;
  size_t heap_bytes = 0;
  uint64_t operation_limit = 0;  // operations per host call (0: no limit)
  uint64_t operations_left = UINT64_MAX;  // at least 1; at 1 the next operation fails
  size_t heap_limit = VaduZiriZOV4er::Squirrel::kDefaultMemoryLimit;
  size_t next_collect = 1u << 20;
  bool collect_pending = false;
  std::vector<Object*> gray;  // the mark stack
  size_t containers = 0;      // objects other than strings, which go on the mark stack
  std::vector<VaduZiriZOV4er::Squirrel::InternSlot> interned;  // open addressing by hash, null when empty
  size_t interned_count = 0;

  VaduZiriZOV4er::Squirrel::Table* root = nullptr;
  VaduZiriZOV4er::Squirrel::Table* delegates[5] = {};  // number, bool, string, table, array
  Value type_names[11];
};
