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
  };
  Value() : i(0) {}
  static Value Integer(int32_t v) { Value r; r.tag = Tag::kInteger; r.i = v; return r; }
  static Value Float(float v) { Value r; r.tag = Tag::kFloat; r.f = v; return r; }
  static Value Bool(bool v) { Value r; r.tag = Tag::kBool; r.b = v; return r; }
  static Value UserPointer(void* v) { Value r; r.tag = Tag::kUserPointer; r.p = v; return r; }
  static Value Obj(Object* obj) { Value r; r.tag = obj->tag; r.o = obj; return r; }
  bool IsNull() const { return tag == Tag::kNull; }
};

// Strings are interned: the machine holds one object per byte sequence, so comparing keys is comparing pointers.
struct String : Object {
  uint32_t hash;
  uint32_t size;
  char data[1];  // size bytes, then a zero
  std::string_view View() const { return {data, size}; }
};

// The hash of the bytes of `first` followed by `second`.
uint32_t HashBytes(std::string_view first, std::string_view second = {});

// A string of the machine's intern set with its hash beside it.
struct InternSlot {
  String* string = nullptr;
  uint32_t hash = 0;
};

// Open addressing with linear probing over a power-of-two slot array; an empty slot has a null key.
struct Table : Object {
  struct Slot {
    Value key;
    Value value;
  };
  std::unique_ptr<Slot[]> slots;
  uint32_t capacity = 0;
  uint32_t count = 0;

  int64_t IndexOf(const Value& key) const;  // -1 when missing
  Value* Find(const Value& key) const {
    if (key.tag == Tag::kString) return FindString(key.s);
    const int64_t i = IndexOf(key);
    return i < 0 ? nullptr : &slots[i].value;
  }
  // The common key: an interned string is found by its pointer, with its stored hash.
  Value* FindString(const String* s) const {
    if (capacity == 0) return nullptr;
    const uint32_t mask = capacity - 1;
    for (uint32_t i = s->hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots[i];
      if (slot.key.tag == Tag::kString && slot.key.s == s) return &slot.value;
      if (slot.key.IsNull()) return nullptr;
    }
  }
  // Removes the key's slot; false when it is missing.
  bool Remove(const Value& key, Value* removed);
  // The first used slot at or after `*position`, advancing it past that slot.
  bool Next(uint32_t* position, Value* key, Value* value) const;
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
    default: return a.o == b.o;  // strings are interned: equal bytes, one object
  }
}

uint32_t HashValue(const Value& v);

}  // namespace VaduZiriZOV4er::Squirrel
