// The machine's operations on values: text forms, arithmetic with wrapping integers, comparison, indexing and
// slots, increments, `in` and iteration.
#include "squirrel/vm/vm.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

using namespace VaduZiriZOV4er::Squirrel;

namespace {

// Gives closures, native functions and prototypes the same name, so scripts cannot tell them apart
// by it. The return after the switch covers only a tag outside the enum.
const char* TypeText(Tag t) {
  switch (t) {
    case Tag::kNull: return "null";
    case Tag::kInteger: return "integer";
    case Tag::kFloat: return "float";
    case Tag::kBool: return "bool";
    case Tag::kUserPointer: return "userdata";
    case Tag::kString: return "string";
    case Tag::kTable: return "table";
    case Tag::kArray: return "array";
    case Tag::kClosure:
    case Tag::kNative: return "function";
    case Tag::kProto: return "function";
  }
  return "null";
}

bool IsNumber(const Value& v) { return v.tag == Tag::kInteger || v.tag == Tag::kFloat; }
// Exact for 32-bit integers and for floats, unlike AsFloat, so GetSlot can test a large index
// against a size without rounding.
double AsDouble(const Value& v) { return v.tag == Tag::kInteger ? v.i : static_cast<double>(v.f); }
// An integer meeting a float becomes the nearest float, in arithmetic and comparison alike, so `a == b` exactly
// when `a - b` is 0 (16777217 == 16777216.0).
float AsFloat(const Value& v) { return v.tag == Tag::kInteger ? static_cast<float>(v.i) : v.f; }

const char* OpText(Op op) {
  switch (op) {
    case Op::kAdd: return "+";
    case Op::kSub: return "-";
    case Op::kMul: return "*";
    case Op::kDiv: return "/";
    case Op::kMod: return "%";
    case Op::kBitAnd: return "&";
    case Op::kBitOr: return "|";
    case Op::kBitXor: return "^";
    case Op::kShl: return "<<";
    case Op::kShr: return ">>";
    case Op::kUShr: return ">>>";
    default: return "?";
  }
}

}  // namespace

namespace VaduZiriZOV4er::Squirrel {

const char* TypeNameOf(Tag t) { return TypeText(t); }

// Across tags only an integer and a float can be equal: true == 1 is false. Tables, arrays and
// functions are equal only when they are the same object, and NaN differs even from itself.
bool Equals(const Value& a, const Value& b) {
  if (a.tag != b.tag) {
    if (IsNumber(a) && IsNumber(b)) return AsFloat(a) == AsFloat(b);
    return false;
  }
  switch (a.tag) {
    case Tag::kNull: return true;
    case Tag::kInteger: return a.i == b.i;
    case Tag::kFloat: return a.f == b.f;
    case Tag::kBool: return a.b == b.b;
    case Tag::kUserPointer: return a.p == b.p;
    // Joined text is not interned, so two string objects can hold the same characters and
    // comparing pointers would not be enough.
    case Tag::kString: return KeyEquals(a, b);
    default: return a.o == b.o;
  }
}

int32_t IntegerDivide(SQVM* vm, int32_t a, int32_t b, bool modulo) {
  if (b == 0) vm->Fail(modulo ? "modulo by zero" : "division by zero");
  // Must come before the real division, because INT_MIN / -1 overflows, which C++ leaves
  // undefined. Negating as unsigned wraps instead: 7 gives -7 and INT_MIN gives INT_MIN. A
  // remainder by -1 is 0 for every a.
  if (b == -1) return modulo ? 0 : static_cast<int32_t>(0u - static_cast<uint32_t>(a));
  // Rounds toward zero, and the remainder takes the sign of a: -7 / 2 is -3 and -7 % 2 is -1.
  return modulo ? a % b : a / b;
}

}  // namespace VaduZiriZOV4er::Squirrel

std::string SQVM::MissingSlot(const Value& key) const {
  // The key as messages show it: a string in quotes, other values as their text.
  std::string text = "the slot ";
  if (key.tag == Tag::kString) {
    text.push_back('\'');
    text.append(key.s->View()).push_back('\'');
  } else {
    text += ToText(key);
  }
  return text + " does not exist";
}

// The view points at a literal, at the string's own bytes or into `buffer`, so both the value and
// the buffer must outlive it.
std::string_view SQVM::TextView(const Value& v, char (&buffer)[64]) const {
  int n = 0;
  switch (v.tag) {
    case Tag::kNull: return "null";
    case Tag::kInteger: n = static_cast<int>(std::to_chars(buffer, buffer + sizeof(buffer), v.i).ptr - buffer); break;
    case Tag::kFloat:
      if (std::isnan(v.f)) return "nan";
      if (std::isinf(v.f)) return v.f > 0 ? "inf" : "-inf";
      // Six significant digits: 0.5 gives "0.5", 16777216.0 gives "1.67772e+07". NaN and
      // infinities are handled above because their printf spelling differs between platforms.
      n = std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(v.f));
      break;
    case Tag::kBool: return v.b ? "true" : "false";
    case Tag::kString: return v.s->View();
    default: n = std::snprintf(buffer, sizeof(buffer), "(%s : %p)", TypeText(v.tag), v.p); break;
  }
  // snprintf returns the length it wanted, or a negative number on failure. The clamp keeps the
  // view inside the buffer and, for text that was cut, leaves out the terminator at position 63.
  return std::string_view(buffer, static_cast<size_t>(std::clamp(n, 0, 63)));
}

std::string SQVM::ToText(const Value& v) const {
  char buffer[64];
  return std::string(TextView(v, buffer));
}

// The tag's number is the index, so type_names must follow the order of the Tag enum and needs an
// entry for each new tag.
SQVM::Value SQVM::TypeName(const Value& v) const { return type_names[static_cast<int>(v.tag)]; }

SQVM::Value SQVM::Concat(const Value& a, const Value& b) {
  // Each operand needs its own buffer, as both views are read together by JoinStrings.
  char left[64], right[64];
  const std::string_view pieces[2] = {TextView(a, left), TextView(b, right)};
  return Value::Obj(JoinStrings(pieces, 2));
}

// Chained `+` groups from the left, so once the first sum is a string all that follow are joins:
// "x" + 1 + 2 is "x12". For "x" + i + ": " + j, a and b are "x" and i; the loop takes two
// operand-and-kAdd pairs, moves `*pc` by 4 and joins four pieces at once.
SQVM::Value SQVM::ConcatRun(const Value& a, const Value& b, const std::vector<uint32_t>& code, uint32_t* pc,
                            const Value* locals, const Value* constants) {
  // Counts a and b too, so one call takes at most six further operands. In a longer chain `*pc` is
  // left at the next operand and the joined string serves as its left side.
  constexpr size_t kMaxPieces = 8;
  char buffers[kMaxPieces][64];
  std::string_view pieces[kMaxPieces];
  size_t n = 0;
  pieces[n] = TextView(a, buffers[n]);
  ++n;
  pieces[n] = TextView(b, buffers[n]);
  ++n;
  // Strings the pieces point into stay alive: they are held by locals and constants.
  while (n < kMaxPieces && *pc + 1 < code.size() && OpOf(code[*pc + 1]) == Op::kAdd) {
    const uint32_t word = code[*pc];
    // May go out of scope after each turn: a number's text lies in buffers[n], and a string's view
    // points into the string object.
    Value v;
    switch (OpOf(word)) {
      case Op::kGetLocal: v = locals[AOf(word)]; break;
      case Op::kPushInt: v = Value::Integer(SBxOf(word)); break;
      case Op::kPushConst: v = constants[BxOf(word)]; break;
      // Any other way of loading an operand ends the run. `*pc` still points at that word, so it
      // is executed normally.
      default: return Value::Obj(JoinStrings(pieces, n));
    }
    pieces[n] = TextView(v, buffers[n]);
    ++n;
    *pc += 2;
  }
  return Value::Obj(JoinStrings(pieces, n));
}

SQVM::Value SQVM::Arith(Op op, const Value& a, const Value& b) {
  if (a.tag == Tag::kInteger && b.tag == Tag::kInteger) {
    // Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 + 1 gives
    // -2147483648.
    const uint32_t x = static_cast<uint32_t>(a.i), y = static_cast<uint32_t>(b.i);
    switch (op) {
      case Op::kAdd: return Value::Integer(static_cast<int32_t>(x + y));
      case Op::kSub: return Value::Integer(static_cast<int32_t>(x - y));
      case Op::kMul: return Value::Integer(static_cast<int32_t>(x * y));
      case Op::kDiv: return Value::Integer(IntegerDivide(this, a.i, b.i, false));
      case Op::kMod: return Value::Integer(IntegerDivide(this, a.i, b.i, true));
      case Op::kBitAnd: return Value::Integer(static_cast<int32_t>(x & y));
      case Op::kBitOr: return Value::Integer(static_cast<int32_t>(x | y));
      case Op::kBitXor: return Value::Integer(static_cast<int32_t>(x ^ y));
      // Only the low five bits of the count matter, since C++ does not define a shift by 32 or
      // more: 1 << 33 is 2, and a count of -1 shifts by 31.
      case Op::kShl: return Value::Integer(static_cast<int32_t>(x << (y & 31)));
      // Keeps the sign, where `>>>` shifts in zeros: -8 >> 1 is -4, -8 >>> 1 is 2147483644.
      case Op::kShr: return Value::Integer(a.i >> (y & 31));
      case Op::kUShr: return Value::Integer(static_cast<int32_t>(x >> (y & 31)));
      default: break;
    }
  } else if (op == Op::kAdd && (a.tag == Tag::kString || b.tag == Tag::kString)) {
    return Concat(a, b);
  } else if (IsNumber(a) && IsNumber(b)) {
    // A zero divisor is no error here, unlike with integers: 1.0 / 0 is infinity and a float
    // modulo zero is NaN. Bitwise ops have no float form and end in Fail below.
    const float x = AsFloat(a), y = AsFloat(b);
    switch (op) {
      case Op::kAdd: return Value::Float(x + y);
      case Op::kSub: return Value::Float(x - y);
      case Op::kMul: return Value::Float(x * y);
      case Op::kDiv: return Value::Float(x / y);
      case Op::kMod: return Value::Float(std::fmod(x, y));
      default: break;
    }
  }
  Fail(std::string("cannot apply '") + OpText(op) + "' to '" + TypeText(a.tag) + "' and '" + TypeText(b.tag) + "'");
}

SQVM::Value SQVM::Binary(Op op, const Value& a, const Value& b) {
  if ((op == Op::kEq || op == Op::kNe) && a.tag == Tag::kString && b.tag == Tag::kString) {
    // Charged here because Equals has no machine to charge; the ordering ops are charged inside
    // Compare. Strings of 80 and 200 characters cost 80 / 8 = 10 operations.
    SpendWork(0, std::min(a.s->size, b.s->size));
  }
  switch (op) {
    case Op::kEq: return Value::Bool(Equals(a, b));
    case Op::kNe: return Value::Bool(!Equals(a, b));
    case Op::kLt: return Value::Bool(Compare(a, b) == -1);
    case Op::kLe: {
      const int c = Compare(a, b);
      return Value::Bool(c == -1 || c == 0);
    }
    case Op::kGt: return Value::Bool(Compare(a, b) == 1);
    // Names the accepted results one by one, because `c >= 0` would also accept the 2 that Compare
    // returns for NaN.
    case Op::kGe: {
      const int c = Compare(a, b);
      return Value::Bool(c == 1 || c == 0);
    }
    default: return Arith(op, a, b);
  }
}

// Returns -1, 0 or 1, or 2 for unordered numbers. Two integers are compared exactly, without
// passing through float. Mixed types other than numbers fail, and so does null against null,
// though `==` accepts both.
int SQVM::Compare(const Value& a, const Value& b) {
  if (a.tag == Tag::kInteger && b.tag == Tag::kInteger) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
  if (IsNumber(a) && IsNumber(b)) {
    const float x = AsFloat(a), y = AsFloat(b);
    if (x < y) return -1;
    if (x > y) return 1;
    if (x == y) return 0;
    return 2;  // unordered (NaN): every ordering test is false
  }
  if (a.tag == Tag::kString && b.tag == Tag::kString) {
    SpendWork(0, std::min(a.s->size, b.s->size));
    const int c = a.s->View().compare(b.s->View());
    // Reduced to exactly -1, 0 or 1, as Binary tests for those values. The order is by bytes, with
    // a prefix first: "Z" < "a", "ab" < "abc".
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  Fail(std::string("cannot compare '") + TypeText(a.tag) + "' with '" + TypeText(b.tag) + "'");
}

// The array or string index of `key`, or a script error when it is no number or out of range.
static uint32_t IndexOrFail(SQVM* vm, const Value& key, size_t size) {
  int64_t index = 0;
  if (key.tag == Tag::kInteger) {
    index = key.i;
  } else if (key.tag == Tag::kFloat && std::isfinite(key.f) && std::fabs(key.f) < 4e9f) {
    // Drops the fraction: 2.9 gives 2 and -0.5 gives 0. The checks above keep NaN, infinities and
    // huge floats away from a conversion that could be undefined.
    index = static_cast<int64_t>(key.f);
  } else {
    vm->Fail(vm->MissingSlot(key));
  }
  if (index < 0 || static_cast<uint64_t>(index) >= size) {
    vm->Fail("index " + std::to_string(index) + " out of range (size " + std::to_string(size) + ")");
  }
  return static_cast<uint32_t>(index);
}

// Leaves `*out` untouched when it returns false, and never raises a script error itself.
bool SQVM::GetSlot(const Value& obj, const Value& key, Value* out) {
  switch (obj.tag) {
    case Tag::kTable:
      if (const Value* slot = obj.t->Find(key)) {
        *out = *slot;
        return true;
      }
      return false;
    case Tag::kArray:
    case Tag::kString: {
      if (!IsNumber(key)) return false;
      const double d = AsDouble(key);
      const size_t size = obj.tag == Tag::kArray ? obj.a->items.size() : obj.s->size;
      // Accepts what truncates to a valid index, so -0.5 reads element 0 just as in IndexOrFail.
      // The negated form also turns NaN away, since both comparisons are then false.
      if (!(d > -1.0 && d < static_cast<double>(size))) return false;
      const size_t i = static_cast<size_t>(d);
      *out = obj.tag == Tag::kArray ? obj.a->items[i] : Value::Integer(static_cast<uint8_t>(obj.s->data[i]));
      return true;
    }
    default: return false;
  }
}

SQVM::Value SQVM::GetOrFail(const Value& obj, const Value& key) {
  if (obj.tag == Tag::kArray) return obj.a->items[IndexOrFail(this, key, obj.a->items.size())];
  if (obj.tag == Tag::kString) {
    // Through uint8_t, so a byte above 127 reads as 128 to 255 and not as a negative number.
    return Value::Integer(static_cast<uint8_t>(obj.s->data[IndexOrFail(this, key, obj.s->size)]));
  }
  if (obj.tag == Tag::kTable) {
    if (const Value* slot = obj.t->Find(key)) return *slot;
  }
  Fail(MissingSlot(key));
}

// Overwrites only what exists: a missing table key fails and an array does not grow. Creating a
// slot is left to NewSlotOrFail.
void SQVM::SetOrFail(const Value& obj, const Value& key, const Value& value) {
  switch (obj.tag) {
    case Tag::kArray: obj.a->items[IndexOrFail(this, key, obj.a->items.size())] = value; return;
    case Tag::kString: Fail("cannot assign into a string");
    case Tag::kTable:
      if (Value* slot = obj.t->Find(key)) {
        *slot = value;
        return;
      }
      break;
    default: break;
  }
  Fail(MissingSlot(key));
}

void SQVM::NewSlotOrFail(const Value& obj, const Value& key, const Value& value) {
  if (obj.tag != Tag::kTable) Fail(std::string("cannot create a slot in a '") + TypeText(obj.tag) + "'");
  if (key.IsNull()) Fail("null cannot be a key");
  // May grow the table, which is charged to the heap and can fail at the memory cap.
  TableSet(obj.t, key, value);
}

const Table* SQVM::DelegateOf(const Value& v) const {
  switch (v.tag) {
    case Tag::kInteger:
    case Tag::kFloat: return delegates[0];
    case Tag::kBool: return delegates[1];
    case Tag::kString: return delegates[2];
    case Tag::kTable: return delegates[3];
    case Tag::kArray: return delegates[4];
    default: return nullptr;
  }
}

// A table's own slot hides a built-in method of the same name. A numeric key on an array or string
// means an element, so a bad index reports its range and no method is looked up.
SQVM::Value SQVM::MethodOrFail(const Value& obj, const Value& key) {
  Value out;
  if (obj.tag == Tag::kTable && GetSlot(obj, key, &out)) return out;
  if ((obj.tag == Tag::kArray || obj.tag == Tag::kString) && IsNumber(key)) return GetOrFail(obj, key);
  if (const Table* d = DelegateOf(obj)) {
    if (const Value* m = d->Find(key)) return *m;
  }
  Fail(MissingSlot(key));
}

// Returns the new value to store back, while `*result` is the value of the expression: for 5,
// postfix `++` returns 6 with a result of 5, and prefix gives 6 for both.
SQVM::Value SQVM::Increment(const Value& v, uint8_t flags, Value* result) {
  const bool down = (flags & kIncDecrement) != 0;
  Value next;
  if (v.tag == Tag::kInteger) {
    // Adding 0xFFFFFFFF is subtracting 1 modulo 2^32, so both directions wrap without signed
    // overflow.
    next = Value::Integer(static_cast<int32_t>(static_cast<uint32_t>(v.i) + (down ? 0xFFFFFFFFu : 1u)));
  } else if (v.tag == Tag::kFloat) {
    next = Value::Float(v.f + (down ? -1.0f : 1.0f));
  } else {
    Fail(std::string("cannot apply '") + (down ? "--" : "++") + "' to '" + TypeText(v.tag) + "'");
  }
  *result = (flags & kIncPostfix) != 0 ? v : next;
  return next;
}

// Asks about keys, not contents: for [10, 20, 30], `2 in` is true and `10 in` is false.
bool SQVM::In(const Value& key, const Value& container) {
  Value out;
  switch (container.tag) {
    case Tag::kTable: return container.t->Find(key) != nullptr;
    case Tag::kArray:
    case Tag::kString: return GetSlot(container, key, &out);
    default: return false;
  }
}

// slots holds the container, the loop state, then the key and value handed to the loop body. The
// state must be null at the start and belongs to this function between steps. Returns false when
// nothing is left.
bool SQVM::ForEachStep(Value* slots) {
  const Value& c = slots[0];
  Value& state = slots[1];
  if (c.tag == Tag::kTable) {
    // The state: from and limit in the payload, the hint beside it; null before the first step.
    Table::Walk walk;
    if (state.IsNull()) {
      // Taken once, at the first step, and carried along in the state from then on.
      walk.limit = c.t->next_order;
    } else {
      walk.from = static_cast<uint32_t>(state.bits);
      walk.limit = static_cast<uint32_t>(state.bits >> 32);
      walk.hint = state.aux;
    }
    const bool more = c.t->Next(&walk, &slots[2], &slots[3]);
    state.tag = Tag::kInteger;
    // The limit is widened before the shift, as shifting 32 bits by 32 is undefined. From 3 with
    // limit 10 is stored as 0xA00000003, which the next step splits again.
    state.bits = uint64_t{walk.limit} << 32 | walk.from;
    state.aux = walk.hint;
    return more;
  }
  // A null state starts at 0. The size is read again at each step, so elements appended to an
  // array during the loop are visited too.
  uint32_t position = state.tag == Tag::kInteger ? static_cast<uint32_t>(state.i) : 0;
  switch (c.tag) {
    case Tag::kArray:
      if (position >= c.a->items.size()) return false;
      slots[2] = Value::Integer(static_cast<int32_t>(position));
      slots[3] = c.a->items[position];
      break;
    case Tag::kString:
      if (position >= c.s->size) return false;
      slots[2] = Value::Integer(static_cast<int32_t>(position));
      slots[3] = Value::Integer(static_cast<uint8_t>(c.s->data[position]));
      break;
    default: Fail(std::string("cannot iterate over a '") + TypeText(c.tag) + "'");
  }
  state = Value::Integer(static_cast<int32_t>(position + 1));
  return true;
}
