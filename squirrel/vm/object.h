// The machine's values and heap objects. A value is a tag and a payload (16 bytes); null, bool, integer, float and
// user pointers are held in the value itself, everything else is a heap object owned by the machine's collector
// (a tracing mark and sweep over one list of every object, so cycles cost nothing special).
#pragma once

#include "squirrel/compiler/bytecode.h"
#include "squirrel/squirrel.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VaduZiriZOV4er::Squirrel {

enum class Tag : uint8_t {
  kNull,
  kInteger,
  kFloat,
  kBool,
  kUserPointer,
  // heap objects from here on
  kString,
  kTable,
  kArray,
  kClosure,
  kNative,
  kProto,
};
inline bool IsHeap(Tag t) { return t >= Tag::kString; }

struct Object {
  Object* next = nullptr;
  uint32_t bytes = 0;  // what the object was charged, container storage excluded
  Tag tag;
  bool marked = false;
};

struct String;
struct Table;
struct Array;
struct Closure;
struct Native;
struct Proto;

struct Value {
  Tag tag = Tag::kNull;
  // Beside the payload, in what would be padding: a table entry's key keeps its order number here and a table
  // walk's state its place (Table). Every other value leaves it 0, and nothing else reads it.
  uint32_t aux = 0;
  union {
    int32_t i;
    float f;
    bool b;
    void* p;
    Object* o;
    String* s;
    Table* t;
    Array* a;
    Closure* c;
    Native* n;
    Proto* proto;
    uint64_t bits;
  };
  Value() : i(0) {}
  static Value Integer(int32_t v) { Value r; r.tag = Tag::kInteger; r.i = v; return r; }
  static Value Float(float v) { Value r; r.tag = Tag::kFloat; r.f = v; return r; }
  static Value Bool(bool v) { Value r; r.tag = Tag::kBool; r.b = v; return r; }
  static Value UserPointer(void* v) { Value r; r.tag = Tag::kUserPointer; r.p = v; return r; }
  static Value Obj(Object* obj) { Value r; r.tag = obj->tag; r.o = obj; return r; }
  bool IsNull() const { return tag == Tag::kNull; }
};

// The hash of the bytes of `first` followed by `second`; never 0.
uint32_t HashBytes(std::string_view first, std::string_view second = {});

// Strings of at most kShortString bytes that the machine makes from names, literals, the host and the built-in
// methods are interned: it holds one such object per byte sequence, and a table holds only those as its short
// keys, so finding an interned key is comparing pointers. Text built by `+`, and every longer string, is made
// without a look-up and hashed only when first used as a key or compared; a short one becomes a table key as its
// interned twin.
inline constexpr uint32_t kShortString = 40;
struct String : Object {
  mutable uint32_t hash;  // 0 until a string that is not interned is first hashed
  uint32_t size;
  bool interned;
  char data[1];  // size bytes, then a zero
  std::string_view View() const { return {data, size}; }
  bool Interned() const { return interned; }
  uint32_t Hash() const {
    if (hash == 0) hash = HashBytes(View());
    return hash;
  }
};

// Equal bytes: for two interned strings the same object, else the same size, hash and bytes.
inline bool StringEquals(const String* a, const String* b) {
  if (a == b) return true;
  if (a->size != b->size || (a->interned && b->interned)) return false;
  return a->Hash() == b->Hash() && std::memcmp(a->data, b->data, a->size) == 0;
}

// A string of the machine's intern set with its hash beside it.
struct InternSlot {
  String* string = nullptr;
  uint32_t hash = 0;
};

// A table keeps its slots in the order they were made: an array of entries, each key carrying its order number
// (aux), where a removed slot leaves a hole (a null key that keeps its number) until the array is packed, which
// keeps the order. An index of open addressing (linear probing over a power-of-two cell array, at most half
// full) holds entry numbers + 1 (0: empty) and finds a key's entry.
//
// So a walk (foreach) goes through the entries in order and is never disturbed by changes: removing a slot
// moves no other, a slot made during the walk lies beyond the walk's limit (the next order number when it
// began), and after a packing the walk finds its place again by order number. Every slot present throughout a
// walk is visited once, no slot made during it is, and each step moves forward, so no walk can last forever.
struct Table : Object {
  struct Slot {
    Value key;  // null for a hole; aux: the order number
    Value value;
  };
  // A walk's state, kept in the iteration state value: the order number to go on from, the walk's limit and
  // where the entry with that number was last seen.
  struct Walk {
    uint32_t from = 0;
    uint32_t limit = 0;
    uint32_t hint = 0;
  };
  Slot* entries = nullptr;   // entry_capacity entries, [0, used) written
  uint32_t* index = nullptr;  // index_mask + 1 cells
  uint32_t entry_capacity = 0;
  uint32_t index_mask = 0;
  uint32_t used = 0;
  uint32_t count = 0;        // slots, holes not counted
  uint32_t next_order = 0;

  Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table() {
    delete[] entries;
    delete[] index;
  }

  // The index cell holding the key's entry, or -1 when the key is missing.
  int64_t CellOf(const Value& key) const;
  Value* Find(const Value& key) const {
    if (key.tag == Tag::kString) return FindString(key.s);
    const int64_t cell = CellOf(key);
    return cell < 0 ? nullptr : &entries[index[cell] - 1].value;
  }
  // The common key: an interned string is found by its pointer, with its stored hash.
  Value* FindString(const String* s) const {
    if (index == nullptr) return nullptr;
    if (!s->Interned()) return FindByBytes(s);
    for (uint32_t i = s->hash & index_mask;; i = (i + 1) & index_mask) {
      const uint32_t cell = index[i];
      if (cell == 0) return nullptr;
      Slot& slot = entries[cell - 1];
      if (slot.key.tag == Tag::kString && slot.key.s == s) return &slot.value;
    }
  }
  // A string key that is not interned: found by its hash and bytes.
  Value* FindByBytes(const String* s) const;
  // Removes the key's slot; false when it is missing.
  bool Remove(const Value& key, Value* removed);
  // Adds a slot for a key that is missing; the entries must have room (used < entry_capacity).
  void Append(const Value& key, const Value& value);
  // Entries and index for `capacity` entries (a power of two, at least count), packed, in order.
  void Rebuild(uint32_t capacity);
  // Packs the entries and numbers them again from 0: order numbers run out only after four thousand million
  // slots made in one table. A walk open across that ends there (Next), without repeating a slot.
  void Renumber();
  // The walk's next slot; false when it has visited every slot it can.
  bool Next(Walk* walk, Value* key, Value* value) const;
};

struct Array : Object {
  std::vector<Value> items;
  size_t charged = 0;  // the item storage already charged
};

// A compiled function at run time: the compiler's prototype with its constants as values and its nested
// prototypes as objects.
struct Proto : Object {
  std::unique_ptr<FunctionProto> function;
  std::vector<Value> constants;
  std::vector<Proto*> children;
  std::vector<uint32_t> code_words;  // the compiler's code with fused ops (FuseCode)
  const uint32_t* code = nullptr;
  uint32_t parameters = 0;
  uint32_t free_count = 0;
  uint32_t max_stack = 0;
};

struct Closure : Object {
  Proto* proto = nullptr;
  std::vector<Value> free;
};

struct Native : Object {
  SQFUNCTION function = nullptr;
  std::string name;
  int32_t params_check = 0;        // 0: none; > 0 exactly; < 0 at least (`this` counted)
  int32_t max_params = 0;          // built-ins with optional arguments: at most this many (0: no limit)
  std::vector<uint32_t> type_mask;  // per value from `this` on, OT_* bits; 0 for any
  std::string type_mask_text;
  std::vector<Value> free;
};

// Bitwise key equality: 1 and 1.0 are different keys, a NaN key finds itself.
inline bool KeyEquals(const Value& a, const Value& b) {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case Tag::kNull: return true;
    case Tag::kInteger: return a.i == b.i;
    case Tag::kFloat: return std::memcmp(&a.f, &b.f, sizeof(float)) == 0;
    case Tag::kBool: return a.b == b.b;
    case Tag::kUserPointer: return a.p == b.p;
    case Tag::kString: return StringEquals(a.s, b.s);
    default: return a.o == b.o;
  }
}

uint32_t HashValue(const Value& v);

}  // namespace VaduZiriZOV4er::Squirrel
