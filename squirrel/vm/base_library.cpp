/*
 * Builds the script-visible library: global functions go into the root table, and the methods of
 * each kind of value into a delegate table that OpenBaseLibrary stores in the machine. Each entry
 * is a native that finds `this` and its arguments from api_base up and returns the number of
 * results it pushed. Register attaches the argument counts and type masks, which is why bodies
 * read masked arguments without testing their tags. Work that grows with the data is charged
 * through SpendWork, and memory through ArrayReserve or ChargedCopy, so a script cannot hide cost
 * inside a built-in. Errors leave through Fail, which does not return.
 */
#include "squirrel/vm/base_library.h"

#include "squirrel/compiler/cp932.h"
#include "squirrel/vm/vm.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace VaduZiriZOV4er::Squirrel;

namespace {

// Argument i of the running built-in (0 is `this`) and its count with `this`.
Value& Arg(SQVM* v, uint32_t i) { return v->stack[v->api_base + i]; }
uint32_t ArgCount(SQVM* v) { return v->top - v->api_base; }
// Returned by value, so a missing argument can read as null and the result survives changes to the
// stack.
Value OptionalArg(SQVM* v, uint32_t i) { return i < ArgCount(v) ? Arg(v, i) : Value(); }

SQInteger Return(SQVM* v, const Value& result) {
  v->Push(result);
  return 1;
}

// A working copy a built-in makes of script data (a string's text), charged to the heap while it lives.
class ChargedCopy {
 public:
  // The extra byte is for the closing zero. If Charge throws, the destructor does not run, so
  // nothing is given back that was not taken.
  ChargedCopy(SQVM* v, size_t bytes) : v_(v), bytes_(AllocationSize(bytes + 1)) { v_->Charge(bytes_); }
  ~ChargedCopy() { v_->Uncharge(bytes_); }
  // A copy would give the same bytes back twice.
  ChargedCopy(const ChargedCopy&) = delete;
  ChargedCopy& operator=(const ChargedCopy&) = delete;

 private:
  SQVM* v_;
  size_t bytes_;
};

[[noreturn]] void OutOfRange(SQVM* v, int64_t index, size_t size) {
  v->Fail("index " + std::to_string(index) + " out of range (size " + std::to_string(size) + ")");
}

// ---- Root functions ----

SQInteger Print(SQVM* v) {
  if (v->print == nullptr) return 0;
  // The text goes whole, zero bytes too: each run between them as "%s", each zero as "%c". A string's bytes
  // are followed by a zero, so every run of them already ends in one; other values' short text is copied.
  const Value& x = Arg(v, 1);
  // TextView may write the text here, so the buffer has to outlive the view.
  char buffer[64];
  const std::string_view view = v->TextView(x, buffer);
  v->SpendWork(0, view.size());
  const std::string copy(x.tag == Tag::kString ? std::string_view() : view);
  const char* text = x.tag == Tag::kString ? x.s->data : copy.c_str();
  for (size_t start = 0;;) {
    const size_t zero = view.find('\0', start);
    // The first test skips empty runs. For the bytes a, zero, b this prints "a", then the zero,
    // then "b" from start 2, where no further zero is found and the loop ends.
    if (zero != start && start < view.size()) v->print(v, "%s", text + start);
    if (zero == std::string_view::npos) break;
    v->print(v, "%c", 0);
    start = zero + 1;
  }
  return 0;
}

SQInteger Type(SQVM* v) { return Return(v, v->TypeName(Arg(v, 1))); }

SQInteger Assert(SQVM* v) {
  if (!Truthy(Arg(v, 1))) v->Fail("assertion failed");
  return 0;
}

SQInteger MakeArray(SQVM* v) {
  const int32_t n = Arg(v, 1).i;
  if (n < 0) v->Fail("array size must not be negative");
  const Value fill = OptionalArg(v, 2);
  Array* a = v->NewArray();
  // Pushed before it grows, so that the array is reachable from the stack. The same push serves as
  // the return value.
  v->Push(Value::Obj(a));
  // Memory and work are both accounted for before the n items are written.
  v->ArrayReserve(a, static_cast<size_t>(n));
  v->SpendWork(static_cast<size_t>(n));
  a->items.assign(static_cast<size_t>(n), fill);
  return 1;
}

SQInteger GetRootTable(SQVM* v) { return Return(v, Value::Obj(v->root)); }

// ---- Methods of several types ----

SQInteger Len(SQVM* v) {
  const Value& self = Arg(v, 0);
  switch (self.tag) {
    case Tag::kString: return Return(v, Value::Integer(static_cast<int32_t>(self.s->size)));
    case Tag::kTable: return Return(v, Value::Integer(static_cast<int32_t>(self.t->count)));
    default: return Return(v, Value::Integer(static_cast<int32_t>(self.a->items.size())));
  }
}

SQInteger ToString(SQVM* v) {
  char buffer[64];
  return Return(v, Value::Obj(v->NewString(v->TextView(Arg(v, 0), buffer))));
}

// Casting a double outside the int32 range is undefined in C++, so the limits are tested first.
// 3e9 gives 2147483647, -1.9 gives -1 and NaN gives 0.
int32_t Saturate(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// The longest number at the start of `s` after white space: sign, digits, optional .digits and exponent.
bool ParseNumber(SQVM* v, std::string_view s, bool integer, Value* out) {
  size_t i = 0;
  // The bounds test is inside, so looking ahead past the end is simply not a digit.
  auto digit = [&](size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  v->SpendWork(0, i);
  const size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // A digit must come before any point, so ".5" and a lone sign are refused.
  if (!digit(i)) return false;
  while (digit(i)) ++i;
  bool is_float = false;
  // The point counts only with a digit after it: "1." reads as the integer 1. What follows the
  // number is ignored, so "12abc" gives 12.
  if (i < s.size() && s[i] == '.' && digit(i + 1)) {
    ++i;
    while (digit(i)) ++i;
    is_float = true;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // Looks ahead with j and moves i only once a digit is found, so "2e+" reads as 2.
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (digit(j)) {
      while (digit(j)) ++j;
      i = j;
      is_float = true;
    }
  }
  v->SpendWork(0, i - start);
  const ChargedCopy charge(v, i - start);
  // strtoll and strtod need a closing zero, which a view into the string does not promise at this
  // point.
  const std::string text(s.substr(start, i - start));
  // strtoll reports overflow through errno but does not clear it on success.
  errno = 0;
  if (integer && !is_float) {
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || n < INT32_MIN || n > INT32_MAX) return false;
    *out = Value::Integer(static_cast<int32_t>(n));
    return true;
  }
  const double d = std::strtod(text.c_str(), nullptr);
  if (integer) {
    // The open bounds admit what truncates into range: "1.9e1" gives 19 and "-2147483648.5" gives
    // -2147483648.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
    *out = Value::Integer(static_cast<int32_t>(d));
    return true;
  }
  const float f = static_cast<float>(d);
  // Digits can exceed a float: "1e39" becomes infinity and is refused.
  if (std::isinf(f)) return false;
  *out = Value::Float(f);
  return true;
}

template <bool kInteger>
SQInteger ToNumber(SQVM* v) {
  const Value& self = Arg(v, 0);
  Value out;
  switch (self.tag) {
    case Tag::kInteger: out = kInteger ? self : Value::Float(static_cast<float>(self.i)); break;
    // Numbers saturate where strings fail: 3e9 converts to 2147483647, but "3e9" raises an error.
    case Tag::kFloat: out = kInteger ? Value::Integer(Saturate(self.f)) : self; break;
    case Tag::kBool: out = kInteger ? Value::Integer(self.b ? 1 : 0) : Value::Float(self.b ? 1.0f : 0.0f); break;
    default:
      if (!ParseNumber(v, self.s->View(), kInteger, &out)) v->Fail("cannot convert the string");
      break;
  }
  return Return(v, out);
}

SQInteger ToChar(SQVM* v) {
  const Value& self = Arg(v, 0);
  const int32_t n = self.tag == Tag::kInteger ? self.i : Saturate(self.f);
  // Keeps the low eight bits, so 321 gives byte 65 and -1 gives byte 255.
  const char c = static_cast<char>(n & 0xFF);
  return Return(v, Value::Obj(v->NewString(std::string_view(&c, 1))));
}

// ---- Strings ----

SQInteger Slice(SQVM* v) {
  const String* s = Arg(v, 0).s;
  // 64 bits, so that adding the size to a negative index cannot overflow. For "hello", slice(-3,
  // -1) becomes 2 to 4 and gives "ll". Offsets are bytes, and equal ends give an empty string.
  const int64_t size = s->size;
  int64_t from = Arg(v, 1).i;
  int64_t to = ArgCount(v) > 2 ? Arg(v, 2).i : size;
  if (from < 0) from += size;
  if (to < 0) to += size;
  if (from < 0 || from > to || to > size) v->Fail("slice out of range");
  v->SpendWork(0, static_cast<size_t>(to - from));
  return Return(v, Value::Obj(v->NewString(s->View().substr(static_cast<size_t>(from),
                                                              static_cast<size_t>(to - from)))));
}

SQInteger Find(SQVM* v) {
  const std::string_view s = Arg(v, 0).s->View();
  const std::string_view sub = Arg(v, 1).s->View();
  const int64_t start = ArgCount(v) > 2 ? Arg(v, 2).i : 0;
  if (start < 0 || start > static_cast<int64_t>(s.size())) OutOfRange(v, start, s.size());
  // Matches start on character boundaries only, never on the trail byte of a CP932 pair. The walk is charged
  // at its end, each comparison of the whole `sub` before it is made.
  Value found;
  size_t i = 0;
  // The walk begins at 0 even with a later start, since boundaries are known only by stepping from
  // the beginning. If start falls inside a pair, the search begins after it. Reaching i == size
  // lets an empty `sub` match at the end.
  for (; i <= s.size();) {
    // The first-byte test comes before the charge, so positions that cannot match cost only the
    // walk.
    if (static_cast<int64_t>(i) >= start && s.size() - i >= sub.size() && (sub.empty() || s[i] == sub[0])) {
      v->SpendWork(0, sub.size());
      if (s.compare(i, sub.size(), sub) == 0) {
        found = Value::Integer(static_cast<int32_t>(i));
        break;
      }
    }
    if (i == s.size()) break;
    // A lead byte that ends the string has no partner and counts as one.
    i += i + 1 < s.size() && IsLeadByte(static_cast<uint8_t>(s[i])) ? 2 : 1;
  }
  v->SpendWork(0, i);
  return Return(v, found);
}

template <bool kUpper>
SQInteger ChangeCase(SQVM* v) {
  v->SpendWork(0, Arg(v, 0).s->size);
  // Declared before the text, so it is destroyed after it and the charge covers the copy's whole
  // life.
  const ChargedCopy charge(v, Arg(v, 0).s->size);
  std::string text(Arg(v, 0).s->View());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    // The second byte of a pair can have the value of an ASCII letter, and changing it would make
    // another character.
    if (i + 1 < text.size() && IsLeadByte(c)) {
      ++i;  // a CP932 pair stays as it is
    } else if (kUpper && c >= 'a' && c <= 'z') {
      text[i] = static_cast<char>(c - 32);
    } else if (!kUpper && c >= 'A' && c <= 'Z') {
      text[i] = static_cast<char>(c + 32);
    }
  }
  return Return(v, Value::Obj(v->NewString(text)));
}

// ---- Arrays ----

SQInteger Append(SQVM* v) {
  Array* a = Arg(v, 0).a;
  v->ArrayReserve(a, a->items.size() + 1);
  a->items.push_back(Arg(v, 1));
  return 0;
}

template <bool kRemove>
SQInteger PopTop(SQVM* v) {
  Array* a = Arg(v, 0).a;
  if (a->items.empty()) v->Fail("empty array");
  // Copied before pop_back destroys the item it would refer to.
  const Value last = a->items.back();
  if (kRemove) a->items.pop_back();
  return Return(v, last);
}

SQInteger Insert(SQVM* v) {
  Array* a = Arg(v, 0).a;
  const int32_t i = Arg(v, 1).i;
  // An index equal to the size is allowed and appends; Remove refuses it.
  if (i < 0 || static_cast<size_t>(i) > a->items.size()) OutOfRange(v, i, a->items.size());
  // The cost is the items that shift: inserting at 1 in an array of three charges 2.
  v->SpendWork(a->items.size() - static_cast<size_t>(i));
  v->ArrayReserve(a, a->items.size() + 1);
  a->items.insert(a->items.begin() + i, Arg(v, 2));
  return 0;
}

SQInteger Remove(SQVM* v) {
  Array* a = Arg(v, 0).a;
  const int32_t i = Arg(v, 1).i;
  if (i < 0 || static_cast<size_t>(i) >= a->items.size()) OutOfRange(v, i, a->items.size());
  v->SpendWork(a->items.size() - static_cast<size_t>(i));
  const Value removed = a->items[static_cast<size_t>(i)];
  a->items.erase(a->items.begin() + i);
  return Return(v, removed);
}

SQInteger Resize(SQVM* v) {
  Array* a = Arg(v, 0).a;
  const int32_t n = Arg(v, 1).i;
  if (n < 0) v->Fail("array size must not be negative");
  v->ArrayReserve(a, static_cast<size_t>(n));
  // The minimum keeps the unsigned difference from wrapping on a shrink: from 10 items to 4 it is
  // 4 - 4, so nothing is charged.
  v->SpendWork(static_cast<size_t>(n) - std::min(static_cast<size_t>(n), a->items.size()));  // the new items
  a->items.resize(static_cast<size_t>(n), OptionalArg(v, 2));
  return 0;
}

SQInteger Reverse(SQVM* v) {
  v->SpendWork(Arg(v, 0).a->items.size());
  std::reverse(Arg(v, 0).a->items.begin(), Arg(v, 0).a->items.end());
  return 0;
}

// A merge sort (stable, and safe whatever the comparison answers) over a copy kept on the stack, so a
// comparison that changes or empties the array mid-sort cannot break the sort. Each pass over the items, and
// the copies in and out, are charged before they are made; a comparison function's calls are calls.
SQInteger Sort(SQVM* v) {
  const Value self = Arg(v, 0);
  const Value cmp = OptionalArg(v, 1);
  Array* work = v->NewArray();
  // Both arrays stay on the stack during the sort, so their values are reachable while a
  // comparison function runs script code.
  v->Push(Value::Obj(work));
  Array* spare = v->NewArray();
  v->Push(Value::Obj(spare));
  const size_t n = self.a->items.size();
  v->SpendWork(n);
  v->ArrayReserve(work, n);
  v->ArrayReserve(spare, n);
  work->items = self.a->items;
  spare->items.resize(n);
  // On true the merge takes the right-hand item first. Equal items answer false and take the left
  // one, which keeps the sort stable. Without a function, two integers are compared directly and
  // other values through Compare.
  auto before = [&](const Value& a, const Value& b) {  // a must come before b
    if (cmp.IsNull()) return a.tag == Tag::kInteger && b.tag == Tag::kInteger ? a.i > b.i : v->Compare(a, b) == 1;
    const Value args[2] = {a, b};
    const Value r = v->CallFromNative(cmp, Value::Obj(v->root), args, 2);
    if (r.tag != Tag::kInteger) v->Fail("the comparison function must return an integer");
    return r.i > 0;
  };
  std::vector<Value>* from = &work->items;
  std::vector<Value>* to = &spare->items;
  for (size_t width = 1; width < n; width *= 2) {
    v->SpendWork(n);
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // The minimums trim the last runs. With n 5, width 2 and lo 4, mid and hi are both 5, so the
      // right run is empty and the lone item is copied across.
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, out = lo;
      while (i < mid && j < hi) (*to)[out++] = before((*from)[i], (*from)[j]) ? (*from)[j++] : (*from)[i++];
      while (i < mid) (*to)[out++] = (*from)[i++];
      while (j < hi) (*to)[out++] = (*from)[j++];
    }
    // Only the pointers change places, so after the last pass `from` is the sorted side, whichever
    // array that is.
    std::swap(from, to);
  }
  v->SpendWork(n);
  v->ArrayReserve(self.a, n);
  // Replaces whatever the comparison did to the array, its length included. If the comparison
  // fails, this is not reached and the sort has written nothing to it.
  self.a->items = *from;
  v->ArraySettle(self.a);
  return 0;
}

struct Method {
  const char* name;
  SQFUNCTION function;
  int32_t params_check;  // with `this`
  // Caps an open count: params_check -2 with 3 here takes `this` and one or two arguments. Entries
  // with an exact count leave it 0.
  int32_t max_params;
  const char* mask;
};

void Register(SQVM* v, Table* table, const Method& m) {
  Native* n = v->NewNative(m.function, m.name);
  // sq_setparamscheck works on the top of the stack, and the push also keeps the native reachable
  // while its key string is made.
  v->Push(Value::Obj(n));
  sq_setparamscheck(v, m.params_check, m.mask);
  n->max_params = m.max_params;
  v->TableSet(table, Value::Obj(v->NewString(m.name)), Value::Obj(n));
  v->top--;
}

Table* Delegate(SQVM* v, std::initializer_list<Method> methods) {
  Table* t = v->NewTable();
  for (const Method& m : methods) Register(v, t, m);
  return t;
}

}  // namespace

void OpenBaseLibrary(SQVM* v) {
  // Relies on the tags being contiguous with kProto last; a tag added after it would get no name.
  for (int i = 0; i <= static_cast<int>(Tag::kProto); ++i) {
    v->type_names[i] = Value::Obj(v->NewString(TypeNameOf(static_cast<Tag>(i))));
  }
  for (const Method& m : {Method{"print", Print, 2, 0, ""}, Method{"type", Type, 2, 0, ""},
                          Method{"assert", Assert, 2, 0, ""}, Method{"array", MakeArray, -2, 3, ".i"},
                          Method{"getroottable", GetRootTable, 1, 0, ""}}) {
    Register(v, v->root, m);
  }
  // Shared entries are only descriptions: Register makes a new native for each table that lists
  // them.
  const Method tostring{"tostring", ToString, 1, 0, ""};
  const Method tointeger{"tointeger", ToNumber<true>, 1, 0, ""};
  const Method tofloat{"tofloat", ToNumber<false>, 1, 0, ""};
  const Method len{"len", Len, 1, 0, ""};
  // The index stands for the kind of value: 0 numbers, 1 bools, 2 strings, 3 tables, 4 arrays. The
  // order must agree with the machine's method lookup.
  v->delegates[0] = Delegate(v, {tostring, tointeger, tofloat, Method{"tochar", ToChar, 1, 0, ""}});
  v->delegates[1] = Delegate(v, {tostring, tointeger, tofloat});
  v->delegates[2] = Delegate(v, {tointeger, tofloat, len, Method{"slice", Slice, -2, 3, "sii"},
                                 Method{"find", Find, -2, 3, "ssi"}, Method{"tolower", ChangeCase<false>, 1, 0, ""},
                                 Method{"toupper", ChangeCase<true>, 1, 0, ""}});
  v->delegates[3] = Delegate(v, {len});
  v->delegates[4] = Delegate(
      v, {len, Method{"append", Append, 2, 0, ""}, Method{"push", Append, 2, 0, ""},
          Method{"pop", PopTop<true>, 1, 0, ""}, Method{"top", PopTop<false>, 1, 0, ""},
          Method{"insert", Insert, 3, 0, "ai."}, Method{"remove", Remove, 2, 0, "ai"},
          Method{"resize", Resize, -2, 3, "ai."}, Method{"reverse", Reverse, 1, 0, ""},
          Method{"sort", Sort, -1, 2, "ac"}});
}
