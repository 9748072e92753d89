// The dispatch loop over explicit frames, native calls and their windows, suspension, and error unwinding.
#include "squirrel/vm/vm.h"

#include <algorithm>
#include <iterator>

using namespace VaduZiriZOV4er::Squirrel;

// The frames never move: room for the most a run may have (the error handler's margin included), so the loop
// keeps a pointer to the running one.
SQVM::SQVM() { frames.reserve(kMaxFrames + 16); }

SQVM::~SQVM() { FreeAll(); }

void SQVM::Fail(std::string message) { throw ScriptError{std::move(message)}; }

// The budget stays spent: a built-in or host native that goes on after the error (a comparison that failed is
// not called again, a host native's later sq_call fails at once) gets no more of it.
void SQVM::OutOfOperations() {
  operations_left = 1;
  Fail("operation limit exceeded");
}

void SQVM::GrowStack(size_t size) {
  if (size > stack.size()) stack.resize(std::max(size, stack.size() * 2));
}

void SQVM::EnsureStack(size_t size) {
  if (size > kMaxStackValues) Fail("call stack overflow");
  if (size > stack.size()) GrowStack(size);
}

uint32_t SQVM::Floor() const { return suspended && nested_runs == 0 ? std::max(api_base, suspend_mark) : api_base; }

int64_t SQVM::AbsoluteIndex(SQInteger idx) const {
  int64_t pos = -1;
  if (idx > 0) pos = int64_t{api_base} + idx - 1;
  if (idx < 0) pos = int64_t{top} + idx;
  if (pos < api_base || pos >= top) return -1;
  return pos;
}

const SQVM::Value& SQVM::At(SQInteger idx) const {
  static const Value kNull;
  const int64_t pos = AbsoluteIndex(idx);
  return pos < 0 ? kNull : stack[static_cast<size_t>(pos)];
}

namespace {

// Nested loops on the C++ stack are counted so a native that calls back without end meets a script error.
struct RunDepth {
  explicit RunDepth(SQVM* vm, int limit = kMaxNestedRuns) : vm_(vm) {
    if (++vm_->nested_runs > limit) {
      --vm_->nested_runs;
      vm_->Fail("call stack overflow");
    }
  }
  ~RunDepth() { --vm_->nested_runs; }
  SQVM* vm_;
};

}  // namespace

void SQVM::CheckParams(const Native* n, uint32_t base, uint32_t nargs) {
  const int32_t check = n->params_check;
  const int64_t count = nargs;
  const bool too_many = n->max_params > 0 && count > n->max_params;
  if ((check > 0 && count != check) || (check < 0 && count < -int64_t{check}) || too_many) {
    const int32_t expected = (too_many ? n->max_params : check > 0 ? check : -check) - 1;
    Fail("wrong number of parameters (expected " + std::to_string(expected) + ", got " +
         std::to_string(count - 1) + ")");
  }
  const size_t checked = std::min<size_t>(n->type_mask.size(), nargs);
  for (size_t i = 0; i < checked; ++i) {
    const uint32_t mask = n->type_mask[i];
    const Value& v = stack[base + i];
    if (mask == 0) continue;
    static constexpr uint32_t kTypeBits[] = {OT_NULL,         OT_INTEGER, OT_FLOAT,        OT_BOOL,
                                             OT_USERPOINTER,  OT_STRING,  OT_TABLE,        OT_ARRAY,
                                             OT_CLOSURE,      OT_NATIVECLOSURE, OT_FUNCPROTO};
    if ((kTypeBits[static_cast<int>(v.tag)] & mask) == 0) {
      Fail("parameter " + std::to_string(i) + " has an invalid type '" + TypeNameOf(v.tag) + "'; expected '" +
           n->type_mask_text + "'");
    }
  }
}

RunResult SQVM::CallNative(Native* n, uint32_t fslot, uint32_t nargs) {
  const uint32_t base = fslot + 1;
  if (frames.size() >= frame_limit) Fail("call stack overflow");
  top = base + nargs;
  CheckParams(n, base, nargs);
  EnsureStack(size_t{top} + n->free.size() + 1);
  for (const Value& v : n->free) stack[top++] = v;
  frames.push_back(Frame{n, base, api_base, true, false});
  api_base = base;
  suspend_requested = false;
  error_thrown = false;
  const SQInteger r = n->function(this);
  if (r == SQ_SUSPEND_FLAG && suspend_requested) {
    suspend_requested = false;
    api_base = frames.back().saved_api_base;
    frames.pop_back();
    top = fslot;
    suspend_mark = fslot;
    suspended = true;
    return RunResult::kSuspended;
  }
  if (r < 0) {
    // The native's frame stays for the call stack; unwinding drops it.
    if (error_thrown) Fail(ToText(last_error));
    Fail(r == SQ_SUSPEND_FLAG ? "cannot suspend through a native call" : "unknown error in native function");
  }
  const Value result = r > 0 && top > base ? stack[top - 1] : Value();
  api_base = frames.back().saved_api_base;
  frames.pop_back();
  stack[fslot] = result;
  top = fslot + 1;
  return RunResult::kReturned;
}

RunResult SQVM::CallAt(uint32_t fslot, uint32_t nargs) {
  const Value fn = stack[fslot];
  if (fn.tag == Tag::kClosure) {
    const Proto* p = fn.c->proto;
    if (nargs - 1 != p->parameters) {
      Fail("wrong number of parameters (expected " + std::to_string(p->parameters) + ", got " +
           std::to_string(nargs - 1) + ")");
    }
    if (frames.size() >= frame_limit) Fail("call stack overflow");
    EnsureStack(size_t{fslot} + 1 + p->max_stack);
    frames.push_back(Frame{fn.o, fslot + 1, 0, false, true, p->code, p->constants.data(), p->code});
    top = fslot + 1 + nargs;
    return Run();
  }
  if (fn.tag == Tag::kNative) {
    const RunResult r = CallNative(fn.n, fslot, nargs);
    if (r == RunResult::kReturned) {
      ret = stack[fslot];
      stack[fslot] = fn;
    }
    return r;
  }
  Fail(std::string("attempt to call a '") + TypeNameOf(fn.tag) + "'");
}

SQVM::Value SQVM::CallFromNative(const Value& fn, const Value& self, const Value* args, uint32_t nargs) {
  const uint32_t fslot = top;
  EnsureStack(size_t{top} + 2 + nargs);
  stack[top++] = fn;
  stack[top++] = self;
  for (uint32_t i = 0; i < nargs; ++i) stack[top++] = args[i];
  // Nothing can suspend through a built-in: the nested run counts as a native frame in between.
  RunDepth depth(this);
  Spend();
  const RunResult r = CallAt(fslot, nargs + 1);
  if (r == RunResult::kSuspended) Fail("cannot suspend through a native call");
  const Value result = ret;
  ret = Value();
  top = fslot;
  return result;
}

void SQVM::Unwind(size_t depth) {
  while (frames.size() > depth) {
    if (frames.back().native) api_base = frames.back().saved_api_base;
    frames.pop_back();
  }
}

void SQVM::ReportError(const std::string& message, bool raiseerror) {
  try {
    last_error = Value::Obj(NewString(message));
  } catch (...) {
    last_error = Value();
  }
  if (!raiseerror || error_reported || !(error_handler.tag == Tag::kClosure || error_handler.tag == Tag::kNative)) {
    return;
  }
  error_reported = true;
  reporting = true;
  frame_limit = kMaxFrames + 16;  // room for the handler when the stack overflowed
  // The handler has a budget of its own (the run's may be spent), and the run's rest is kept for a native that
  // goes on after a failed call.
  const uint64_t saved_operations = operations_left;
  operations_left = operation_limit != 0 ? operation_limit : UINT64_MAX;
  const size_t depth = frames.size();
  const uint32_t saved_top = top;
  const uint32_t saved_api_base = api_base;
  try {
    // Above every kept frame's slots, so the handler's values clobber nothing it may look at.
    uint32_t at = top;
    if (!frames.empty() && !frames.back().native) {
      at = std::max<uint32_t>(at, frames.back().base + static_cast<Closure*>(frames.back().function)->proto->max_stack);
    }
    EnsureStack(size_t{at} + 3);
    top = at;
    stack[top++] = error_handler;
    stack[top++] = Value::Obj(root);
    stack[top++] = last_error;
    RunDepth run(this, kMaxNestedRuns + 1);  // the report of an overflow still runs
    CallAt(at, 2);
  } catch (...) {
  }
  Unwind(depth);
  operations_left = saved_operations;
  frame_limit = kMaxFrames;
  reporting = false;
  suspended = false;
  ret = Value();
  api_base = saved_api_base;
  top = saved_top;
}

SQRESULT SQVM::ApiRun(size_t depth, uint32_t fslot, bool wakeup, uint32_t nargs, SQBool retval, SQBool raiseerror) {
  if (nested_runs == 0) {
    error_reported = false;
    operations_left = operation_limit != 0 ? operation_limit : UINT64_MAX;
  }
  const uint32_t saved_api_base = api_base;
  std::string message;
  try {
    RunResult r;
    {
      RunDepth run(this);
      if (nested_runs > 1) Spend();  // a host native's call back into the machine
      r = wakeup ? Run() : CallAt(fslot, nargs);
    }
    if (r == RunResult::kSuspended) return SQ_OK;
    top = fslot + 1;
    if (retval) Push(ret);
    ret = Value();
    return SQ_OK;
  } catch (const ScriptError& e) {
    message = e.message;
  } catch (const std::bad_alloc&) {
    message = "out of memory";
  }
  suspended = false;
  ReportError(message, raiseerror != 0);
  Unwind(depth);
  api_base = saved_api_base;
  top = fslot + 1;
  ret = Value();
  return SQ_ERROR;
}

// The running script frame (always the last one) in locals: the next word (ip), the slot base and the stack top
// (sp); its code, constants and closure are read from the frame when an op needs them. The frame's own pc
// is written back only when something else may read it: before a call (the callee returns to it, a native may
// ask for the call stack) and when an error leaves the loop.
#define SQ_RELOAD()                                                                                                    \
  do {                                                                                                                 \
    const Frame& running = frames.back();                                                                              \
    b = stack.data() + running.base;                                                                                   \
    sp = stack.data() + top;                                                                                           \
    ip = running.ip;                                                                                                   \
  } while (0)
#define SQ_FRAME() frames.back()
#define SQ_CLOSURE() static_cast<Closure*>(SQ_FRAME().function)
#define SQ_PC() static_cast<uint32_t>(ip - SQ_FRAME().code)
// Before anything that may fail, the frame's pc, so the error's report has the failing op's line. (A handler
// around the loop could do it for all, but it would cost the loop a register.)
#define SQ_SAVE() (SQ_FRAME().ip = ip)
// One loop turn of the operation budget.
#define SQ_SPEND()                                                                                                     \
  do {                                                                                                                 \
    if (--operations_left == 0) [[unlikely]] {                                                                         \
      SQ_SAVE();                                                                                                       \
      OutOfOperations();                                                                                               \
    }                                                                                                                  \
  } while (0)
#define SQ_SYNC() (top = static_cast<uint32_t>(sp - stack.data()))

// Threaded dispatch: every op ends with its own jump to the next op's label. The code holds only ops the
// compiler and FuseCode write, so every byte has a label. An op that may have allocated (made an object or
// called a native) ends with SQ_NEXT_ALLOC, which takes a pending collection first, with its result on the stack.
#define SQ_NEXT()                                                                                                      \
  do {                                                                                                                 \
    w = *ip++;                                                                                                         \
    goto* kLabels[w & 0xFF];                                                                                           \
  } while (0)
#define SQ_NEXT_ALLOC()                                                                                                \
  do {                                                                                                                 \
    if (collect_pending) goto collect;                                                                                 \
    SQ_NEXT();                                                                                                         \
  } while (0)
// A fused op whose fast path does not apply runs its first word as the compiler wrote it.
#define SQ_UNFUSED()                                                                                                   \
  do {                                                                                                                 \
    w = SQ_CLOSURE()->proto->function->code[SQ_PC() - 1];                                                              \
    goto* kLabels[w & 0xFF];                                                                                           \
  } while (0)

namespace {

// The errors of the loop, out of its way.
[[noreturn, gnu::cold, gnu::noinline]] void FailWithText(SQVM* vm, const char* text) { vm->Fail(text); }
[[noreturn, gnu::cold, gnu::noinline]] void FailWithType(SQVM* vm, const char* before, Tag t, const char* after) {
  vm->Fail(std::string(before) + TypeNameOf(t) + after);
}
[[noreturn, gnu::cold, gnu::noinline]] void FailParameters(SQVM* vm, uint32_t expected, uint32_t got) {
  vm->Fail("wrong number of parameters (expected " + std::to_string(expected) + ", got " + std::to_string(got) + ")");
}

// A fused binary op's operand: a local, the integer (made in `integer`) or constant of its word, or a value on
// the stack.
template <Source kSource>
inline const Value& FusedOperand(uint32_t word, const Value* b, const Value* k, const Value* stack_value,
                                 Value& integer) {
  if constexpr (kSource == Source::kLocal) return b[AOf(word)];
  if constexpr (kSource == Source::kConst) return k[BxOf(word)];
  if constexpr (kSource == Source::kInt) return integer = Value::Integer(SBxOf(word));
  return *stack_value;
}

// The element of an array at an integer index in range, or the slot of a table; null where the general path
// decides (another type, an index out of range or a float index, a missing slot).
inline Value* FastIndex(const Value& container, const Value& key) {
  if (container.tag == Tag::kArray) {
    std::vector<Value>& items = container.a->items;
    if (key.tag == Tag::kInteger && static_cast<uint32_t>(key.i) < items.size()) {
      return &items[static_cast<uint32_t>(key.i)];
    }
    return nullptr;
  }
  return container.tag == Tag::kTable ? container.t->Find(key) : nullptr;
}

// A table's slot named by a string constant; null where the general path decides.
inline Value* FastField(const Value& container, const Value& name) {
  return container.tag == Tag::kTable ? container.t->FindString(name.s) : nullptr;
}

}  // namespace

RunResult SQVM::Run() {
#define SQ_LABEL_ADDRESS(name, form, effect) &&L_##name,
#define SQ_FUSED_LABEL_ADDRESS(name) &&F_##name,
#define SQ_BINARY_LABEL_ADDRESS_Push(name, x, y) &&F_##name##Push,
#define SQ_BINARY_LABEL_ADDRESS_Store(name, x, y) &&F_##name##Store,
#define SQ_BINARY_LABEL_ADDRESS_Test(name, x, y) &&F_##name##Test,
#define SQ_SPECIAL_LABEL_ADDRESS(name, x, y, d, op) &&F_##name##d##op,
  static void* const kLabels[] = {SQ_OPCODES(SQ_LABEL_ADDRESS) SQ_FUSED_OPCODES(SQ_FUSED_LABEL_ADDRESS)
                                      SQ_FUSED_BINARY_OPCODES(SQ_BINARY_LABEL_ADDRESS_)
                                          SQ_FUSED_SPECIAL(SQ_SPECIAL_LABEL_ADDRESS)};
#undef SQ_SPECIAL_LABEL_ADDRESS
#undef SQ_LABEL_ADDRESS
#undef SQ_FUSED_LABEL_ADDRESS
#undef SQ_BINARY_LABEL_ADDRESS_Push
#undef SQ_BINARY_LABEL_ADDRESS_Store
#undef SQ_BINARY_LABEL_ADDRESS_Test
  static_assert(std::size(kLabels) == static_cast<size_t>(Fused::kEnd), "one label per op");
  Value* b;
  Value* sp;
  const uint32_t* ip = nullptr;
  uint32_t w = 0;
  // Scratch values of the ops, here once (the loop's frame holds every op's locals): a returning function's
  // result, an increment's, a fused op's integer operand; a fused test's answer.
  Value result;
  Value immediate;
  bool condition = false;
  {
    SQ_RELOAD();
    SQ_NEXT();
  collect:
    SQ_SYNC();
    SQ_SAVE();
    Collect();
    w = *ip++;
    goto* kLabels[w & 0xFF];

  L_PushNull: *sp++ = Value(); SQ_NEXT();
  L_PushTrue: *sp++ = Value::Bool(true); SQ_NEXT();
  L_PushFalse: *sp++ = Value::Bool(false); SQ_NEXT();
  L_PushInt: *sp++ = Value::Integer(SBxOf(w)); SQ_NEXT();
  L_PushConst: *sp++ = SQ_FRAME().constants[BxOf(w)]; SQ_NEXT();
  L_PushRoot: *sp++ = Value::Obj(root); SQ_NEXT();
  L_GetLocal: *sp++ = b[AOf(w)]; SQ_NEXT();
  L_SetLocal: b[AOf(w)] = sp[-1]; SQ_NEXT();
  L_GetFree: *sp++ = SQ_CLOSURE()->free[AOf(w)]; SQ_NEXT();
  L_SetFree: SQ_CLOSURE()->free[AOf(w)] = sp[-1]; SQ_NEXT();
  L_GetName:
  L_SetName:
  L_IncName: {
    const Op op = OpOf(w);
    const Value& key = SQ_FRAME().constants[op == Op::kIncName ? BOf(w) : BxOf(w)];
    Value* slot = b[0].tag == Tag::kTable ? b[0].t->Find(key) : nullptr;
    if (slot == nullptr) slot = root->Find(key);
    if (slot == nullptr) {
      SQ_SAVE();
      GetOrFail(Value::Obj(root), key);  // the missing slot's error
    }
    if (op == Op::kGetName) {
      *sp++ = *slot;
    } else if (op == Op::kSetName) {
      *slot = sp[-1];
    } else {
      SQ_SAVE();
      *slot = Increment(*slot, static_cast<uint8_t>(AOf(w)), &result);
      *sp++ = result;
    }
    SQ_NEXT();
  }
  L_Get:
    if (const Value* item = FastIndex(sp[-2], sp[-1])) {
      sp[-2] = *item;
    } else {
      SQ_SAVE();
      sp[-2] = GetOrFail(sp[-2], sp[-1]);
    }
    --sp;
    SQ_NEXT();
  L_Set:
    if (Value* item = FastIndex(sp[-3], sp[-2])) {
      *item = sp[-1];
    } else {
      SQ_SAVE();
      SetOrFail(sp[-3], sp[-2], sp[-1]);
    }
    sp[-3] = sp[-1];
    sp -= 2;
    SQ_NEXT();
  L_GetField:
    if (const Value* slot = FastField(sp[-1], SQ_FRAME().constants[BxOf(w)])) {
      sp[-1] = *slot;
    } else {
      SQ_SAVE();
      sp[-1] = GetOrFail(sp[-1], SQ_FRAME().constants[BxOf(w)]);
    }
    SQ_NEXT();
  L_SetField:
    if (Value* slot = FastField(sp[-2], SQ_FRAME().constants[BxOf(w)])) {
      *slot = sp[-1];
    } else {
      SQ_SAVE();
      SetOrFail(sp[-2], SQ_FRAME().constants[BxOf(w)], sp[-1]);
    }
    sp[-2] = sp[-1];
    --sp;
    SQ_NEXT();
  L_NewSlot:
    SQ_SYNC();
    SQ_SAVE();
    NewSlotOrFail(sp[-3], sp[-2], sp[-1]);
    sp[-3] = sp[-1];
    sp -= 2;
    SQ_NEXT_ALLOC();
  L_NewSlotField:
    SQ_SYNC();
    SQ_SAVE();
    NewSlotOrFail(sp[-2], SQ_FRAME().constants[BxOf(w)], sp[-1]);
    sp[-2] = sp[-1];
    --sp;
    SQ_NEXT_ALLOC();
  L_Delete: {
    SQ_SAVE();
    if (sp[-2].tag != Tag::kTable) FailWithType(this, "cannot delete from a '", sp[-2].tag, "'");
    if (!sp[-2].t->Remove(sp[-1], &result)) GetOrFail(sp[-2], sp[-1]);
    sp[-2] = result;
    --sp;
    SQ_NEXT();
  }
  L_IncLocal: {
    Value& x = b[AOf(w)];
    const uint32_t flags = BOf(w);
    if (x.tag == Tag::kInteger) {
      const int32_t old = x.i;
      x.i = static_cast<int32_t>(static_cast<uint32_t>(old) + ((flags & kIncDecrement) != 0 ? 0xFFFFFFFFu : 1u));
      *sp++ = Value::Integer((flags & kIncPostfix) != 0 ? old : x.i);
      SQ_NEXT();
    }
    SQ_SAVE();
    x = Increment(x, static_cast<uint8_t>(flags), &result);
    *sp++ = result;
    SQ_NEXT();
  }
  L_IncFree: {
    SQ_SAVE();
    Value& x = SQ_CLOSURE()->free[AOf(w)];
    x = Increment(x, static_cast<uint8_t>(BOf(w)), &result);
    *sp++ = result;
    SQ_NEXT();
  }
  L_IncField: {
    SQ_SAVE();
    const Value& key = SQ_FRAME().constants[BOf(w)];
    const Value next = Increment(GetOrFail(sp[-1], key), static_cast<uint8_t>(AOf(w)), &result);
    SetOrFail(sp[-1], key, next);
    sp[-1] = result;
    SQ_NEXT();
  }
  L_IncIndex: {
    SQ_SAVE();
    const Value next = Increment(GetOrFail(sp[-2], sp[-1]), static_cast<uint8_t>(AOf(w)), &result);
    SetOrFail(sp[-2], sp[-1], next);
    sp[-2] = result;
    --sp;
    SQ_NEXT();
  }
  // The binary ops, each with its own label: the fast path, else the general one (which may join strings, and
  // allocate).
#define SQ_PLAIN_BINARY(name)                                                                                          \
  L_##name:                                                                                                            \
    if (FastBinary(Op::k##name, sp[-2], sp[-1], &sp[-2])) {                                                            \
      --sp;                                                                                                            \
      SQ_NEXT();                                                                                                       \
    }                                                                                                                  \
    goto binary_slow;
  SQ_PLAIN_BINARY(Add) SQ_PLAIN_BINARY(Sub) SQ_PLAIN_BINARY(Mul) SQ_PLAIN_BINARY(Div) SQ_PLAIN_BINARY(Mod)
  SQ_PLAIN_BINARY(BitAnd) SQ_PLAIN_BINARY(BitOr) SQ_PLAIN_BINARY(BitXor) SQ_PLAIN_BINARY(Shl)
  SQ_PLAIN_BINARY(Shr) SQ_PLAIN_BINARY(UShr) SQ_PLAIN_BINARY(Eq) SQ_PLAIN_BINARY(Ne) SQ_PLAIN_BINARY(Lt)
  SQ_PLAIN_BINARY(Le) SQ_PLAIN_BINARY(Gt) SQ_PLAIN_BINARY(Ge)
#undef SQ_PLAIN_BINARY
  binary_slow:
    SQ_SYNC();
    SQ_SAVE();
    if (OpOf(w) == Op::kAdd && (sp[-2].tag == Tag::kString || sp[-1].tag == Tag::kString)) {
      uint32_t pc = SQ_PC();
      sp[-2] = ConcatRun(sp[-2], sp[-1], SQ_CLOSURE()->proto->function->code, &pc, b, SQ_FRAME().constants);
      ip = SQ_FRAME().code + pc;
    } else {
      sp[-2] = Binary(OpOf(w), sp[-2], sp[-1]);
    }
    --sp;
    SQ_NEXT_ALLOC();
  L_In: sp[-2] = Value::Bool(In(sp[-2], sp[-1])); --sp; SQ_NEXT();
  L_Neg:
    if (sp[-1].tag == Tag::kInteger) {
      sp[-1].i = static_cast<int32_t>(0u - static_cast<uint32_t>(sp[-1].i));
    } else if (sp[-1].tag == Tag::kFloat) {
      sp[-1].f = -sp[-1].f;
    } else {
      SQ_SAVE();
      FailWithType(this, "cannot apply '-' to '", sp[-1].tag, "'");
    }
    SQ_NEXT();
  L_Not: sp[-1] = Value::Bool(!Truthy(sp[-1])); SQ_NEXT();
  L_BitNot:
    if (sp[-1].tag != Tag::kInteger) {
      SQ_SAVE();
      FailWithType(this, "cannot apply '~' to '", sp[-1].tag, "'");
    }
    sp[-1].i = ~sp[-1].i;
    SQ_NEXT();
  L_TypeOf: sp[-1] = TypeName(sp[-1]); SQ_NEXT();
  L_Jump:
    if (SBxOf(w) < 0) SQ_SPEND();
    ip += SBxOf(w);
    SQ_NEXT();
  L_JumpIfFalse:
    if (!Truthy(*--sp)) ip += SBxOf(w);
    SQ_NEXT();
  L_JumpIfTrue:
    if (Truthy(*--sp)) {
      if (SBxOf(w) < 0) SQ_SPEND();
      ip += SBxOf(w);
    }
    SQ_NEXT();
  L_AndJump:
    if (!Truthy(sp[-1])) {
      ip += SBxOf(w);
    } else {
      --sp;
    }
    SQ_NEXT();
  L_OrJump:
    if (Truthy(sp[-1])) {
      ip += SBxOf(w);
    } else {
      --sp;
    }
    SQ_NEXT();
  L_Pop: sp -= AOf(w); SQ_NEXT();
  L_Dup: *sp = sp[-1]; ++sp; SQ_NEXT();
  L_Dup2:
    sp[0] = sp[-2];
    sp[1] = sp[-1];
    sp += 2;
    SQ_NEXT();
  L_PrepCall: {
    SQ_SAVE();
    const Value obj = sp[-1];
    sp[-1] = MethodOrFail(obj, SQ_FRAME().constants[BxOf(w)]);
    *sp++ = obj;
    SQ_NEXT();
  }
  L_PrepCallIndex: {
    SQ_SAVE();
    const Value obj = sp[-2];
    sp[-2] = MethodOrFail(obj, sp[-1]);
    sp[-1] = obj;
    SQ_NEXT();
  }
  L_Call: {
    const uint32_t nargs = AOf(w);
    Value* fv = sp - nargs - 1;
    SQ_SYNC();
    SQ_SAVE();
    Spend();
    if (fv->tag == Tag::kClosure) {
      Object* const callee_object = fv->o;
      const Proto* callee = fv->c->proto;
      if (nargs - 1 != callee->parameters) {
        FailParameters(this, callee->parameters, nargs - 1);
      }
      if (frames.size() >= frame_limit) FailWithText(this, "call stack overflow");
      const uint32_t base = static_cast<uint32_t>(fv + 1 - stack.data());
      if (size_t{base} + callee->max_stack > stack.size()) {
        EnsureStack(size_t{base} + callee->max_stack);
        sp = stack.data() + top;
      }
      frames.push_back(Frame{callee_object, base, 0, false, false, callee->code, callee->constants.data(), nullptr});
      b = stack.data() + base;
      ip = callee->code;
      SQ_NEXT();
    }
    if (fv->tag == Tag::kNative) {
      if (CallNative(fv->n, static_cast<uint32_t>(fv - stack.data()), nargs) == RunResult::kSuspended) {
        return RunResult::kSuspended;
      }
      SQ_RELOAD();
      SQ_NEXT_ALLOC();
    }
    FailWithType(this, "attempt to call a '", fv->tag, "'");
  }
  L_Closure: {
    SQ_SAVE();
    Proto* child = SQ_CLOSURE()->proto->children[BxOf(w)];
    SQ_SYNC();
    Closure* c = NewClosure(child);
    c->free.assign(sp - child->free_count, sp);
    sp -= child->free_count;
    *sp++ = Value::Obj(c);
    SQ_NEXT_ALLOC();
  }
  L_NewTable:
    SQ_SYNC();
    SQ_SAVE();
    *sp = Value::Obj(NewTable());
    ++sp;
    SQ_NEXT_ALLOC();
  L_NewArray:
    SQ_SYNC();
    SQ_SAVE();
    *sp = Value::Obj(NewArray(BxOf(w)));
    ++sp;
    SQ_NEXT_ALLOC();
  L_TableSlot:
    SQ_SYNC();
    SQ_SAVE();
    NewSlotOrFail(sp[-3], sp[-2], sp[-1]);
    sp -= 2;
    SQ_NEXT_ALLOC();
  L_TableSlotField:
    SQ_SYNC();
    SQ_SAVE();
    NewSlotOrFail(sp[-2], SQ_FRAME().constants[BxOf(w)], sp[-1]);
    --sp;
    SQ_NEXT_ALLOC();
  L_Append: {
    SQ_SAVE();
    Array* a = sp[-2].a;
    SQ_SYNC();
    ArrayReserve(a, a->items.size() + 1);
    a->items.push_back(sp[-1]);
    --sp;
    SQ_NEXT_ALLOC();
  }
  L_ForEach:
    SQ_SAVE();
    if (ForEachStep(b + AOf(w))) ++ip;
    SQ_NEXT();
  L_ReturnNull:
    result = Value();
    goto returning;
  L_Return:
    result = sp[-1];
  returning:
    // The result takes the callee's place, just below the frame's base, and the caller's top is after it.
    if (SQ_FRAME().entry) {
      top = SQ_FRAME().base;
      frames.pop_back();
      ret = result;
      return RunResult::kReturned;
    }
    b[-1] = result;
    sp = b;
    frames.pop_back();
    b = stack.data() + frames.back().base;
    ip = frames.back().ip;
    SQ_NEXT();

  // ---- Fused sequences: the fast path, or the first word as the compiler wrote it ----
  F_GetLocal2:
    sp[0] = b[AOf(w)];
    sp[1] = b[AOf(ip[0])];
    sp += 2;
    ++ip;
    SQ_NEXT();
  F_NameLocal: {
    // The name's slot in `this` when it is a table with that slot, else in the root (GetName).
    const String* name = SQ_FRAME().constants[BxOf(w)].s;
    Value* slot = b[0].tag == Tag::kTable ? b[0].t->FindString(name) : nullptr;
    if (slot == nullptr) slot = root->FindString(name);
    if (slot == nullptr) SQ_UNFUSED();
    sp[0] = *slot;
    sp[1] = b[AOf(ip[0])];
    sp += 2;
    ++ip;
    SQ_NEXT();
  }
  F_SetLocalPop:
    b[AOf(w)] = *--sp;
    ++ip;
    SQ_NEXT();
  F_IncLocalPop:
  F_IncLocalPopJump: {
    Value& x = b[AOf(w)];
    if (x.tag != Tag::kInteger) SQ_UNFUSED();
    x.i = static_cast<int32_t>(static_cast<uint32_t>(x.i) + ((BOf(w) & kIncDecrement) != 0 ? 0xFFFFFFFFu : 1u));
    ++ip;
    if (static_cast<Fused>(w & 0xFF) == Fused::kIncLocalPopJump) {
      const int32_t jump = SBxOf(*ip++);
      if (jump < 0) SQ_SPEND();
      ip += jump;
    }
    SQ_NEXT();
  }
  F_LocalLocalGet:
    if (const Value* item = FastIndex(b[AOf(w)], b[AOf(ip[0])])) {
      *sp++ = *item;
      ip += 2;
      SQ_NEXT();
    }
    SQ_UNFUSED();
  F_LocalGetField:
    if (const Value* slot = FastField(b[AOf(w)], SQ_FRAME().constants[BxOf(ip[0])])) {
      *sp++ = *slot;
      ++ip;
      SQ_NEXT();
    }
    SQ_UNFUSED();
  F_SetPop:
    if (Value* item = FastIndex(sp[-3], sp[-2])) {
      *item = sp[-1];
      sp -= 3;
      ++ip;
      SQ_NEXT();
    }
    SQ_UNFUSED();
  F_SetFieldPop:
    if (Value* slot = FastField(sp[-2], SQ_FRAME().constants[BxOf(w)])) {
      *slot = sp[-1];
      sp -= 2;
      ++ip;
      SQ_NEXT();
    }
    SQ_UNFUSED();

  // A binary op after the words of its operands that are not on the stack (nx + ny of them, the first being
  // this op's word), its result pushed, stored or tested; OP is the op, or read from the op's word.
#define SQ_BINARY_OPERANDS(X, Y, OP)                                                                                   \
  constexpr int nx = Source::X != Source::kStack, ny = Source::Y != Source::kStack;                                    \
  constexpr int pops = (Source::X == Source::kStack) + (Source::Y == Source::kStack);                                  \
  const Op op = OP;                                                                                                    \
  const Value* constants = SQ_FRAME().constants;                                                                       \
  const Value& x = FusedOperand<Source::X>(w, b, constants, pops == 2 ? sp - 2 : sp - 1, immediate);                   \
  const Value& y = FusedOperand<Source::Y>(nx != 0 ? ip[0] : w, b, constants, sp - 1, immediate)
#define SQ_BINARY_Push(X, Y, OP)                                                                                       \
  {                                                                                                                    \
    SQ_BINARY_OPERANDS(X, Y, OP);                                                                                      \
    if (!FastBinary(op, x, y, sp - pops)) SQ_UNFUSED();                                                                \
    sp += 1 - pops;                                                                                                    \
    ip += nx + ny;                                                                                                     \
    SQ_NEXT();                                                                                                         \
  }
#define SQ_BINARY_Store(X, Y, OP)                                                                                      \
  {                                                                                                                    \
    SQ_BINARY_OPERANDS(X, Y, OP);                                                                                      \
    if (!FastBinary(op, x, y, &b[AOf(ip[nx + ny])])) SQ_UNFUSED();                                                     \
    sp -= pops;                                                                                                        \
    ip += nx + ny + 2;                                                                                                 \
    SQ_NEXT();                                                                                                         \
  }
#define SQ_BINARY_Test(X, Y, OP)                                                                                       \
  {                                                                                                                    \
    SQ_BINARY_OPERANDS(X, Y, OP);                                                                                      \
    if (!FastCondition(op, x, y, &condition)) SQ_UNFUSED();                                                            \
    const uint32_t jump = ip[nx + ny];                                                                                 \
    sp -= pops;                                                                                                        \
    ip += nx + ny + 1;                                                                                                 \
    if (!condition) ip += SBxOf(jump);                                                                                 \
    SQ_NEXT();                                                                                                         \
  }
#define SQ_BINARY_LABEL_Push(name, X, Y) F_##name##Push: SQ_BINARY_Push(X, Y, OpOf(ip[-1 + nx + ny]))
#define SQ_BINARY_LABEL_Store(name, X, Y) F_##name##Store: SQ_BINARY_Store(X, Y, OpOf(ip[-1 + nx + ny]))
#define SQ_BINARY_LABEL_Test(name, X, Y) F_##name##Test: SQ_BINARY_Test(X, Y, OpOf(ip[-1 + nx + ny]))
#define SQ_SPECIAL_LABEL(name, X, Y, D, OP) F_##name##D##OP: SQ_BINARY_##D(X, Y, Op::k##OP)
  SQ_FUSED_BINARY_OPCODES(SQ_BINARY_LABEL_)
  SQ_FUSED_SPECIAL(SQ_SPECIAL_LABEL)
#undef SQ_BINARY_OPERANDS
#undef SQ_BINARY_Push
#undef SQ_BINARY_Store
#undef SQ_BINARY_Test
#undef SQ_BINARY_LABEL_Push
#undef SQ_BINARY_LABEL_Store
#undef SQ_BINARY_LABEL_Test
#undef SQ_SPECIAL_LABEL
  }
}
