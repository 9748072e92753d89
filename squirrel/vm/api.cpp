// The sq_* functions over the machine. None of them lets an exception out: an allocation the host asks for is
// never refused by the script memory cap (only scripts are), and a failed allocation leaves a null.
#include "squirrel/squirrel.h"

#include "squirrel/compiler/compiler.h"
#include "squirrel/compiler/line_map.h"
#include "squirrel/vm/base_library.h"
#include "squirrel/vm/vm.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace VaduZiriZOV4er::Squirrel;

namespace {

// Host allocations are outside the script cap.
struct HostAllocation {
  // Zeroing nested_runs is what lifts the cap, and the destructor puts the count back on every way
  // out, an exception included. While an instance lives, sq_getvmstate cannot answer running and
  // sq_suspendvm refuses, so keep its scope close around the allocation.
  explicit HostAllocation(SQVM* vm) : vm_(vm), saved_(vm->nested_runs) { vm_->nested_runs = 0; }
  ~HostAllocation() { vm_->nested_runs = saved_; }
  SQVM* vm_;
  int saved_;
};

// The switch has no default: a tag without a case falls through to the OT_NULL at the end.
SQObjectType ObjectType(Tag t) {
  switch (t) {
    case Tag::kNull: return OT_NULL;
    case Tag::kInteger: return OT_INTEGER;
    case Tag::kFloat: return OT_FLOAT;
    case Tag::kBool: return OT_BOOL;
    case Tag::kUserPointer: return OT_USERPOINTER;
    case Tag::kString: return OT_STRING;
    case Tag::kTable: return OT_TABLE;
    case Tag::kArray: return OT_ARRAY;
    case Tag::kClosure: return OT_CLOSURE;
    case Tag::kNative: return OT_NATIVECLOSURE;
    case Tag::kProto: return OT_FUNCPROTO;
  }
  return OT_NULL;
}

SQRESULT SetError(HSQUIRRELVM v, const char* message) {
  sq_throwerror(v, message);
  return SQ_ERROR;
}

// Success and failure both push one value, so the host's count of the stack stays right. The type
// of the top is then the sign of failure, as nothing is returned.
void PushNew(HSQUIRRELVM v, auto make) {
  HostAllocation host(v);
  try {
    v->Push(Value::Obj(make()));
  } catch (...) {
    v->Push(Value());
  }
}

}  // namespace

HSQUIRRELVM sq_open(SQInteger initialstacksize) {
  auto* v = new SQVM();
  // Sizes outside 64 to 65536 are pulled to the nearer end, so asking for 10 slots gives 64.
  v->stack.resize(static_cast<size_t>(std::clamp<SQInteger>(initialstacksize, 64, 1 << 16)));
  // The root table has to exist before OpenBaseLibrary, which registers the global functions in
  // it.
  v->root = v->NewTable();
  OpenBaseLibrary(v);
  return v;
}

void sq_close(HSQUIRRELVM v) { delete v; }

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc) { v->print = printfunc; }
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->print; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->compile_error = f; }

void sq_seterrorhandler(HSQUIRRELVM v) {
  if (sq_gettop(v) < 1) return;
  const Value h = v->stack[v->top - 1];
  // Anything but a closure or native clears the handler, so pushing null is the way to remove it.
  // The value is popped in either case.
  v->error_handler = h.tag == Tag::kClosure || h.tag == Tag::kNative ? h : Value();
  sq_pop(v, 1);
}

void sq_setmemorylimit(HSQUIRRELVM v, SQUnsignedInteger bytes) {
  v->heap_limit = bytes == 0 ? kDefaultMemoryLimit : bytes;
  // A lower limit must be felt soon, so the next collection comes no later than half the new limit
  // above the present heap: with 10 MB in use and a limit of 8 MB, at 14 MB. The minimum means
  // that raising the limit does not postpone a collection already due sooner.
  v->next_collect = std::min(v->next_collect, v->heap_bytes + v->heap_limit / 2);
}

void sq_setoperationlimit(HSQUIRRELVM v, SQUnsignedInteger operations) { v->operation_limit = operations; }

SQInteger sq_getvmstate(HSQUIRRELVM v) {
  // Tested first because a suspended machine has no run under way and would otherwise read as
  // idle.
  if (v->suspended) return SQ_VMSTATE_SUSPENDED;
  return v->nested_runs > 0 ? SQ_VMSTATE_RUNNING : SQ_VMSTATE_IDLE;
}

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si) {
  if (level < 0 || static_cast<size_t>(level) >= v->frames.size() || si == nullptr) return SQ_ERROR;
  // Level 0 is the innermost frame, so levels count back from the end of the vector.
  const Frame& f = v->frames[v->frames.size() - 1 - static_cast<size_t>(level)];
  if (f.native) {
    const auto* n = static_cast<const Native*>(f.function);
    si->funcname = n->name.empty() ? "unnamed" : n->name.c_str();
    si->source = "native";
    si->line = -1;
    return SQ_OK;
  }
  const FunctionProto& fp = *static_cast<const Closure*>(f.function)->proto->function;
  // The names handed out point into the prototype, the native or the line map and are not copies.
  // A host that keeps them longer than the function lives must copy them.
  si->funcname = fp.name.empty() ? "unnamed" : fp.name.c_str();
  si->source = fp.source.c_str();
  const uint32_t pc = f.Pc();
  // The pc has already moved past the running word, so its line is at pc - 1. With pc 0, or beyond
  // the line table, the line of the function itself stands in.
  si->line = pc > 0 && pc <= fp.lines.size() ? fp.lines[pc - 1] : fp.line;
  const std::string* mapped = nullptr;
  int32_t line = 0, column = 0;
  // When Map finds nothing for the line, the source and line set above stay as they are.
  if (fp.line_map && fp.line_map->Map(si->line, 1, &mapped, &line, &column)) {
    si->source = mapped->c_str();
    si->line = line;
  }
  return SQ_OK;
}

namespace {

// Every prototype of the tree shares the map.
void AttachLineMap(FunctionProto* proto, const std::shared_ptr<const LineMap>& map) {
  proto->line_map = map;
  // sq_stackinfos asks only the running function's own prototype for a map, so nested functions
  // need it as well.
  for (auto& child : proto->functions) AttachLineMap(child.get(), map);
}

SQRESULT CompileBuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename, SQBool raiseerror,
                       const SQLinePiece* pieces, SQInteger npieces) {
  // A null buffer is accepted with size 0 and compiles as empty text.
  if (size < 0 || (s == nullptr && size > 0)) return SetError(v, "invalid buffer");
  if (npieces < 0 || (pieces == nullptr && npieces > 0)) return SetError(v, "invalid line pieces");
  const char* source = sourcename != nullptr ? sourcename : "";
  CompileError error;
  std::unique_ptr<FunctionProto> main;
  std::shared_ptr<const LineMap> map;
  try {
    // Built inside the try because the map allocates too, and its failure has to end as a compile
    // error like any other.
    if (npieces > 0) map = std::make_shared<const LineMap>(pieces, static_cast<size_t>(npieces));
    main = Compile(std::string_view(s != nullptr ? s : "", static_cast<size_t>(size)), source, &error);
  } catch (const std::bad_alloc&) {
    error = CompileError{"out of memory", source, 0, 0};
  }
  // A null main covers both a syntax error and running out of memory. The position is translated
  // before the handler sees it, so the host hears of its own source and not of the joined buffer.
  if (!main) {
    const std::string* mapped = nullptr;
    int32_t line = 0, column = 0;
    if (map && map->Map(error.line, error.column, &mapped, &line, &column)) {
      error.source = *mapped;
      error.line = line;
      error.column = column;
    }
    // raiseerror decides only whether the handler is called. The last error is set below either
    // way.
    if (raiseerror && v->compile_error != nullptr) {
      v->compile_error(v, error.message.c_str(), error.source.c_str(), error.line, error.column);
    }
    return SetError(v, error.message.c_str());
  }
  // Attached while main still owns the tree, since the next step moves it away.
  if (map) AttachLineMap(main.get(), map);
  PushNew(v, [&] { return v->NewClosure(v->MakeProto(std::move(main))); });
  return SQ_OK;
}

}  // namespace

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror) {
  return CompileBuffer(v, s, size, sourcename, raiseerror, nullptr, 0);
}

SQRESULT sq_compilebuffermapped(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                                SQBool raiseerror, const SQLinePiece* pieces, SQInteger npieces) {
  return CompileBuffer(v, s, size, sourcename, raiseerror, pieces, npieces);
}

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
  if (v->suspended) return SetError(v, "the machine is suspended");
  // params counts `this`, so it is at least 1, and the function lies just below the parameters.
  // With params 2 there must be three values: function, `this` and one argument.
  if (params < 1 || params >= sq_gettop(v)) return SetError(v, "not enough values on the stack for the call");
  // A pending collection is done here only from the outermost call. A call made while a script
  // runs leaves it pending.
  if (v->collect_pending && v->nested_runs == 0) v->Collect();
  const uint32_t fslot = v->top - static_cast<uint32_t>(params) - 1;
  return v->ApiRun(v->frames.size(), fslot, false, static_cast<uint32_t>(params), retval, raiseerror);
}

SQRESULT sq_suspendvm(HSQUIRRELVM v) {
  const auto& f = v->frames;
  // The innermost frame must be a native called directly by a script function, in the only run
  // there is. With a second run nested inside, a native's C++ frame would lie between the two and
  // could not be left and re-entered.
  if (v->nested_runs == 1 && !v->reporting && f.size() >= 2 && f.back().native && !f[f.size() - 2].native) {
    // Nothing stops here: the request is recorded and the flag handed back for the native to
    // return.
    v->suspend_requested = true;
    return SQ_SUSPEND_FLAG;
  }
  return SetError(v, "cannot suspend through a native call");
}

SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror) {
  if (!v->suspended || v->nested_runs > 0 || v->frames.empty()) return SetError(v, "the machine is not suspended");
  const uint32_t mark = v->suspend_mark;
  // Taken by value before the stack is resized and cut. With mark 10 and top 12, the value in slot
  // 11 becomes the result in slot 10 and top drops to 11. If nothing lies above the mark, the
  // suspended call yields null.
  const Value result = wakeupret && v->top > mark ? v->stack[v->top - 1] : Value();
  v->EnsureStack(size_t{mark} + 1);
  v->stack[mark] = result;
  v->top = mark + 1;
  // Cleared before the run resumes, or each sq_call made by a native during it would be refused.
  v->suspended = false;
  return v->ApiRun(0, v->frames.front().base - 1, true, 0, retval, raiseerror);
}

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err) {
  HostAllocation host(v);
  try {
    v->last_error = Value::Obj(v->NewString(err != nullptr ? err : ""));
  } catch (...) {
    // Even without memory for the message the error still counts: the value is null but
    // error_thrown is set below.
    v->last_error = Value();
  }
  v->error_thrown = true;
  return SQ_ERROR;
}

void sq_getlasterror(HSQUIRRELVM v) { v->Push(v->last_error); }

// Counted from api_base, so a native sees its own arguments and not its caller's values.
SQInteger sq_gettop(HSQUIRRELVM v) { return static_cast<SQInteger>(v->top - v->api_base); }

void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
  // Worked out in 64 bits so that base plus newtop cannot wrap. With api_base 5 and top 8, newtop
  // 5 gives target 10 and two nulls are added; a negative newtop counts as 0.
  const int64_t wanted = int64_t{v->api_base} + std::clamp<int64_t>(newtop, 0, int64_t{kMaxStackValues});
  const int64_t target = std::max<int64_t>(wanted, v->Floor());
  if (target <= v->top) {
    v->top = static_cast<uint32_t>(target);
    return;
  }
  v->GrowStack(static_cast<size_t>(target));
  while (v->top < target) v->stack[v->top++] = Value();
}

void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) {
  if (nelemstopop <= 0) return;
  const int64_t target = std::max<int64_t>(int64_t{v->top} - nelemstopop, v->Floor());
  // The second minimum keeps a pop from raising top when the floor lies above it.
  v->top = static_cast<uint32_t>(std::min<int64_t>(target, v->top));
}

void sq_poptop(HSQUIRRELVM v) { sq_pop(v, 1); }
void sq_pushnull(HSQUIRRELVM v) { v->Push(Value()); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { v->Push(Value::Integer(n)); }
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { v->Push(Value::Float(f)); }
void sq_pushbool(HSQUIRRELVM v, SQBool b) { v->Push(Value::Bool(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->Push(Value::UserPointer(p)); }
void sq_pushroottable(HSQUIRRELVM v) { v->Push(Value::Obj(v->root)); }
void sq_newtable(HSQUIRRELVM v) {
  PushNew(v, [&] { return v->NewTable(); });
}

void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len) {
  if (s == nullptr) s = "";
  // A negative len measures up to the first zero byte; a given len keeps zero bytes inside the
  // string.
  const size_t size = len < 0 ? std::strlen(s) : static_cast<size_t>(len);
  PushNew(v, [&] { return v->NewString(std::string_view(s, size)); });
}

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return ObjectType(v->At(idx).tag); }

namespace {

// The tag must match exactly: an integer is not read as a float. On a mismatch *out is left
// untouched and, unlike the functions that use SetError, no last error is recorded.
template <typename T, Tag kTag, typename Read>
SQRESULT GetTyped(HSQUIRRELVM v, SQInteger idx, T* out, Read read) {
  const Value& value = v->At(idx);
  if (value.tag != kTag || out == nullptr) return SQ_ERROR;
  *out = read(value);
  return SQ_OK;
}

}  // namespace

SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i) {
  return GetTyped<SQInteger, Tag::kInteger>(v, idx, i, [](const Value& x) { return x.i; });
}
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f) {
  return GetTyped<SQFloat, Tag::kFloat>(v, idx, f, [](const Value& x) { return x.f; });
}
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
  return GetTyped<SQBool, Tag::kBool>(v, idx, b, [](const Value& x) { return x.b ? SQTrue : SQFalse; });
}
// A host native reading a script's string goes through its characters (to copy it, to look a name up): they
// are charged as a built-in's.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c) {
  return GetTyped<const SQChar*, Tag::kString>(v, idx, c, [v](const Value& x) {
    v->SpendWorkLater(x.s->size);
    // This points into the string object, so it holds only as long as the string stays alive, for
    // instance on the stack.
    return x.s->data;
  });
}
SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p) {
  return GetTyped<SQUserPointer, Tag::kUserPointer>(v, idx, p, [](const Value& x) { return x.p; });
}

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
  const uint32_t nfree = std::min<uint32_t>(nfreevars, static_cast<uint32_t>(sq_gettop(v)));
  HostAllocation host(v);
  Native* n = nullptr;
  try {
    n = v->NewNative(func, "");
    // The top nfree values are taken in stack order: with top 9 and nfree 2, slots 7 and 8. They
    // stay on the stack during the allocations and are popped afterwards.
    n->free.assign(v->stack.begin() + (v->top - nfree), v->stack.begin() + v->top);
  } catch (...) {
    n = nullptr;
  }
  // Popped on failure too, so the free variables always give way to one value, the closure or
  // null.
  sq_pop(v, nfree);
  v->Push(n != nullptr ? Value::Obj(n) : Value());
}

SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask) {
  const Value& top = v->At(-1);
  if (top.tag != Tag::kNative) return SetError(v, "the top is not a native closure");
  Native* n = top.n;
  n->type_mask.clear();
  n->type_mask_text = typemask != nullptr ? typemask : "";
  bool join = false;  // the letter after '|' joins the previous entry
  for (const char* c = typemask; c != nullptr && *c != '\0'; ++c) {
    uint32_t bits = 0;
    switch (*c) {
      // This continue belongs to the loop and skips the reset of join at its end, so spaces may
      // surround a '|'. "s | o i" gives two entries: string or null, then integer.
      case ' ': continue;
      case '|': join = true; continue;
      case 'o': bits = OT_NULL; break;
      case 'i': bits = OT_INTEGER; break;
      case 'f': bits = OT_FLOAT; break;
      case 'n': bits = OT_INTEGER | OT_FLOAT; break;
      case 's': bits = OT_STRING; break;
      case 't': bits = OT_TABLE; break;
      case 'a': bits = OT_ARRAY; break;
      case 'u': bits = OT_USERDATA; break;
      case 'c': bits = OT_CLOSURE | OT_NATIVECLOSURE; break;
      case 'g': bits = OT_GENERATOR; break;
      case 'p': bits = OT_USERPOINTER; break;
      case 'v': bits = OT_THREAD; break;
      case 'x': bits = OT_INSTANCE; break;
      case 'y': bits = OT_CLASS; break;
      case 'b': bits = OT_BOOL; break;
      case '.': bits = ~0u; break;
      default: n->type_mask.clear(); return SetError(v, "invalid type mask");
    }
    // A '|' with no entry before it has nothing to join and simply starts the first one.
    if (join && !n->type_mask.empty()) {
      n->type_mask.back() |= bits;
    } else {
      n->type_mask.push_back(bits);
    }
    join = false;
  }
  // Here the count comes from the mask itself: ".i" makes it 2, `this` included.
  n->params_check = nparamscheck == SQ_MATCHTYPEMASKSTRING ? static_cast<int32_t>(n->type_mask.size())
                                                           : nparamscheck;
  return SQ_OK;
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name) {
  const Value& target = v->At(idx);
  if (target.tag != Tag::kNative) return SetError(v, "not a native closure");
  target.n->name = name != nullptr ? name : "";
  return SQ_OK;
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool /*bstatic*/) {
  if (sq_gettop(v) < 2) return SetError(v, "not enough values on the stack");
  // Read before any pop, because a negative idx counts from the present top: a table under its key
  // and value is at -3.
  const Value target = v->At(idx);
  const Value key = v->stack[v->top - 2];
  const Value value = v->stack[v->top - 1];
  if (target.tag != Tag::kTable) {
    sq_pop(v, 2);
    return SetError(v, (std::string("cannot create a slot in a '") + TypeNameOf(target.tag) + "'").c_str());
  }
  if (key.IsNull()) {
    sq_pop(v, 2);
    return SetError(v, "null cannot be a key");
  }
  // A nameless native takes the name of the first string key it is stored under. Later slots find
  // it named and leave it alone.
  if (value.tag == Tag::kNative && value.n->name.empty() && key.tag == Tag::kString) {
    value.n->name = std::string(key.s->View());
  }
  SQRESULT r = SQ_OK;
  {
    HostAllocation host(v);
    try {
      v->TableSet(target.t, key, value);
    } catch (...) {
      r = SQ_ERROR;
    }
  }
  // Key and value leave the stack only after TableSet, so they stay reachable while the table
  // grows.
  sq_pop(v, 2);
  return r == SQ_OK ? SQ_OK : SetError(v, "out of memory");
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
  if (sq_gettop(v) < 1) return SetError(v, "not enough values on the stack");
  const Value obj = v->At(idx);
  const Value key = v->stack[v->top - 1];
  // The key is consumed whether or not the slot exists. obj was read first because the pop shifts
  // negative indexes.
  sq_pop(v, 1);
  Value out;
  if (!v->GetSlot(obj, key, &out)) {
    return SetError(v, v->MissingSlot(key).c_str());
  }
  v->Push(out);
  return SQ_OK;
}
