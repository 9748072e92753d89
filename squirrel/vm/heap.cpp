// The machine's heap: allocation with a byte count against the cap, tables, and the mark-and-sweep collector.
#include "squirrel/vm/vm.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace VaduZiriZOV4er::Squirrel {

uint32_t HashBytes(std::string_view first, std::string_view second) {
  // Eight bytes at a time (little-endian words), with a word cut by the end of `first` completed from `second`,
  // so the result depends only on the concatenated bytes.
  static_assert(std::endian::native == std::endian::little, "words are read little-endian");
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = (first.size() + second.size() + 1) * kMul;
  uint64_t word = 0;
  unsigned filled = 0;  // bytes of `word` taken so far
  auto mix = [&h](uint64_t w) {
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  };
  auto feed = [&](std::string_view s) {
    size_t i = 0;
    for (; i < s.size() && filled != 0; ++i) {
      word |= uint64_t{static_cast<uint8_t>(s[i])} << (8 * filled);
      if (++filled == 8) {
        mix(word);
        word = 0;
        filled = 0;
      }
    }
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      mix(w);
    }
    for (; i < s.size(); ++i, ++filled) word |= uint64_t{static_cast<uint8_t>(s[i])} << (8 * filled);
  };
  feed(first);
  feed(second);
  if (filled != 0) mix(word);
  h *= kMul;
  return static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(h);
}

uint32_t HashValue(const Value& v) {
  auto mix = [](uint64_t x) {
    x *= 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(x >> 32) ^ static_cast<uint32_t>(x);
  };
  switch (v.tag) {
    case Tag::kNull: return 0;
    case Tag::kInteger: return mix(static_cast<uint32_t>(v.i));
    case Tag::kFloat: return mix(std::bit_cast<uint32_t>(v.f) ^ 0x5bd1e995u);
    case Tag::kBool: return v.b ? 1u : 2u;
    case Tag::kString: return v.s->hash;
    default: return mix(reinterpret_cast<uintptr_t>(v.p));
  }
}

int64_t Table::IndexOf(const Value& key) const {
  if (capacity == 0) return -1;
  const uint32_t mask = capacity - 1;
  for (uint32_t i = HashValue(key) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.key.IsNull()) return -1;
    if (KeyEquals(s.key, key)) return i;
  }
}

bool Table::Remove(const Value& key, Value* removed) {
  const int64_t found = IndexOf(key);
  if (found < 0) return false;
  *removed = slots[found].value;
  const uint32_t mask = capacity - 1;
  uint32_t hole = static_cast<uint32_t>(found);
  // Backward shift: later slots of the probe run move into the hole when their home lies at or before it.
  for (uint32_t j = (hole + 1) & mask; !slots[j].key.IsNull(); j = (j + 1) & mask) {
    const uint32_t home = HashValue(slots[j].key) & mask;
    const bool home_in_gap = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!home_in_gap) {
      slots[hole] = slots[j];
      hole = j;
    }
  }
  slots[hole] = Slot{};
  --count;
  return true;
}

bool Table::Next(uint32_t* position, Value* key, Value* value) const {
  for (uint32_t p = *position; p < capacity; ++p) {
    if (!slots[p].key.IsNull()) {
      *key = slots[p].key;
      *value = slots[p].value;
      *position = p + 1;
      return true;
    }
  }
  *position = capacity;
  return false;
}

}  // namespace VaduZiriZOV4er::Squirrel

using namespace VaduZiriZOV4er::Squirrel;

namespace {

template <typename T>
T* Link(SQVM* vm, T* obj, Tag tag, size_t bytes) {
  obj->tag = tag;
  obj->bytes = static_cast<uint32_t>(bytes);
  obj->next = vm->objects;
  vm->objects = obj;
  return obj;
}

void Destroy(Object* o) {
  switch (o->tag) {
    case Tag::kString: {
      auto* s = static_cast<String*>(o);
      s->~String();
      ::operator delete(s);
      break;
    }
    case Tag::kTable: delete static_cast<Table*>(o); break;
    case Tag::kArray: delete static_cast<Array*>(o); break;
    case Tag::kClosure: delete static_cast<Closure*>(o); break;
    case Tag::kNative: delete static_cast<Native*>(o); break;
    case Tag::kProto: delete static_cast<Proto*>(o); break;
    default: break;
  }
}

// The bytes an object holds besides its own header: table slots, array items.
size_t StorageBytes(const Object* o) {
  if (o->tag == Tag::kTable) return static_cast<const Table*>(o)->capacity * sizeof(Table::Slot);
  if (o->tag == Tag::kArray) return static_cast<const Array*>(o)->charged;
  return 0;
}

}  // namespace

void SQVM::Charge(size_t bytes) {
  if (nested_runs > 0 && (bytes > heap_limit || heap_bytes > heap_limit - bytes)) {
    Fail("out of memory (limit " + std::to_string(heap_limit) + " bytes)");
  }
  heap_bytes += bytes;
  if (heap_bytes >= next_collect) collect_pending = true;
}

namespace {

void InternInsert(std::vector<InternSlot>& set, String* s) {
  const size_t mask = set.size() - 1;
  size_t i = s->hash & mask;
  while (set[i].string != nullptr) i = (i + 1) & mask;
  set[i] = InternSlot{s, s->hash};
}

// An empty intern set of a power-of-two size at least twice `count`.
void InternReset(std::vector<InternSlot>& set, size_t count) {
  size_t size = 64;
  while (size < count * 2 + 2) size *= 2;
  set.assign(size, InternSlot{});
}

}  // namespace

String* SQVM::NewString(std::string_view bytes, std::string_view more) {
  const size_t length = bytes.size() + more.size();
  if (length >= (1u << 31)) Fail("out of memory (limit " + std::to_string(heap_limit) + " bytes)");
  const uint32_t hash = HashBytes(bytes, more);
  if (interned.empty()) InternReset(interned, 0);
  const size_t mask = interned.size() - 1;
  // The hash beside each pointer: a probe past other strings reads no string memory.
  for (size_t i = hash & mask; interned[i].string != nullptr; i = (i + 1) & mask) {
    if (interned[i].hash != hash) continue;
    String* s = interned[i].string;
    if (s->size == length && std::memcmp(s->data, bytes.data(), bytes.size()) == 0 &&
        (more.empty() || std::memcmp(s->data + bytes.size(), more.data(), more.size()) == 0)) {
      return s;
    }
  }
  const size_t size = sizeof(String) + length;
  Charge(size);
  if ((interned_count + 1) * 2 > interned.size()) {
    std::vector<InternSlot> old;
    old.swap(interned);
    InternReset(interned, interned_count + 1);
    for (const InternSlot& slot : old) {
      if (slot.string != nullptr) InternInsert(interned, slot.string);
    }
  }
  void* memory = ::operator new(size);
  auto* s = new (memory) String();
  s->size = static_cast<uint32_t>(length);
  if (!bytes.empty()) std::memcpy(s->data, bytes.data(), bytes.size());
  if (!more.empty()) std::memcpy(s->data + bytes.size(), more.data(), more.size());
  s->data[length] = '\0';
  s->hash = hash;
  InternInsert(interned, s);
  ++interned_count;
  return Link(this, s, Tag::kString, size);
}

Table* SQVM::NewTable() {
  Charge(sizeof(Table));
  return Link(this, new Table(), Tag::kTable, sizeof(Table));
}

Array* SQVM::NewArray(size_t reserve) {
  Charge(sizeof(Array));
  Array* a = Link(this, new Array(), Tag::kArray, sizeof(Array));
  if (reserve > 0) ArrayReserve(a, std::min<size_t>(reserve, 1024));
  return a;
}

Closure* SQVM::NewClosure(Proto* proto) {
  const size_t size = sizeof(Closure) + proto->free_count * sizeof(Value);
  Charge(size);
  Closure* c = Link(this, new Closure(), Tag::kClosure, size);
  c->proto = proto;
  return c;
}

Native* SQVM::NewNative(SQFUNCTION f, std::string_view name) {
  Charge(sizeof(Native));
  Native* n = Link(this, new Native(), Tag::kNative, sizeof(Native));
  n->function = f;
  n->name = std::string(name);
  return n;
}

Proto* SQVM::MakeProto(std::unique_ptr<FunctionProto> function) {
  // Nesting is capped by the compiler, so this recursion is bounded.
  Charge(sizeof(Proto));
  Proto* p = Link(this, new Proto(), Tag::kProto, sizeof(Proto));
  p->parameters = static_cast<uint32_t>(function->parameters.size());
  p->free_count = static_cast<uint32_t>(function->free_variables.size());
  p->max_stack = function->max_stack;
  p->constants.reserve(function->constants.size());
  for (const Constant& k : function->constants) {
    switch (k.type) {
      case Constant::Type::kInteger: p->constants.push_back(Value::Integer(k.integer)); break;
      case Constant::Type::kFloat: p->constants.push_back(Value::Float(k.number)); break;
      case Constant::Type::kString: p->constants.push_back(Value::Obj(NewString(k.string))); break;
    }
  }
  for (auto& child : function->functions) p->children.push_back(MakeProto(std::move(child)));
  function->functions.clear();
  p->code_words = FuseCode(function->code);
  p->code = p->code_words.data();
  p->function = std::move(function);
  return p;
}

void SQVM::TableSet(Table* t, const Value& key, const Value& value) {
  if (Value* slot = t->Find(key)) {
    *slot = value;
    return;
  }
  if ((t->count + 1) * 2 > t->capacity) {  // at most half full: short probe runs
    const uint32_t capacity = t->capacity == 0 ? 4 : t->capacity * 2;
    if (capacity == 0 || capacity > (1u << 28)) Fail("out of memory (limit " + std::to_string(heap_limit) + " bytes)");
    Charge((capacity - t->capacity) * sizeof(Table::Slot));
    std::unique_ptr<Table::Slot[]> old = std::move(t->slots);
    const uint32_t old_capacity = t->capacity;
    t->slots = std::make_unique<Table::Slot[]>(capacity);
    t->capacity = capacity;
    const uint32_t mask = capacity - 1;
    for (uint32_t i = 0; i < old_capacity; ++i) {
      if (old[i].key.IsNull()) continue;
      uint32_t j = HashValue(old[i].key) & mask;
      while (!t->slots[j].key.IsNull()) j = (j + 1) & mask;
      t->slots[j] = old[i];
    }
  }
  const uint32_t mask = t->capacity - 1;
  uint32_t j = HashValue(key) & mask;
  while (!t->slots[j].key.IsNull()) j = (j + 1) & mask;
  t->slots[j] = Table::Slot{key, value};
  ++t->count;
}

void SQVM::ArrayGrow(Array* a, size_t size) {
  const size_t limit_items = heap_limit / sizeof(Value);
  size_t capacity = std::max(size, a->items.capacity() * 2);
  if (capacity > limit_items && size <= limit_items) capacity = size;
  if (capacity > limit_items && nested_runs > 0) {
    Fail("out of memory (limit " + std::to_string(heap_limit) + " bytes)");
  }
  const size_t bytes = capacity * sizeof(Value);
  Charge(bytes - std::min(bytes, a->charged));
  a->items.reserve(capacity);
  a->charged = bytes;
}

void SQVM::ArraySettle(Array* a) {
  const size_t bytes = a->items.capacity() * sizeof(Value);
  if (bytes > a->charged) {
    heap_bytes += bytes - a->charged;
    a->charged = bytes;
  }
}

void SQVM::Collect() {
  collect_pending = false;
  auto mark = [this](const Value& v) {
    if (IsHeap(v.tag) && !v.o->marked) {
      v.o->marked = true;
      gray.push_back(v.o);
    }
  };
  for (uint32_t i = 0; i < top; ++i) mark(stack[i]);
  for (const Frame& f : frames) mark(Value::Obj(f.function));
  mark(Value::Obj(root));
  for (Table* d : delegates) {
    if (d != nullptr) mark(Value::Obj(d));
  }
  for (const Value& v : type_names) mark(v);
  mark(ret);
  mark(last_error);
  mark(error_handler);
  while (!gray.empty()) {
    Object* o = gray.back();
    gray.pop_back();
    switch (o->tag) {
      case Tag::kTable: {
        auto* t = static_cast<Table*>(o);
        for (uint32_t i = 0; i < t->capacity; ++i) {
          mark(t->slots[i].key);
          mark(t->slots[i].value);
        }
        break;
      }
      case Tag::kArray:
        for (const Value& v : static_cast<Array*>(o)->items) mark(v);
        break;
      case Tag::kClosure: {
        auto* c = static_cast<Closure*>(o);
        mark(Value::Obj(c->proto));
        for (const Value& v : c->free) mark(v);
        break;
      }
      case Tag::kNative:
        for (const Value& v : static_cast<Native*>(o)->free) mark(v);
        break;
      case Tag::kProto: {
        auto* p = static_cast<Proto*>(o);
        for (const Value& v : p->constants) mark(v);
        for (Proto* c : p->children) mark(Value::Obj(c));
        break;
      }
      default: break;
    }
  }
  // Slots above the top hold nothing live: cleared, every slot of the stack always holds a valid value.
  std::fill(stack.begin() + top, stack.end(), Value());
  // The intern set is made again from the strings that live on. It keeps its size up to 64 Ki slots, so a script
  // that makes many short-lived strings does not grow it again, rehashing, after every collection.
  size_t strings = 0;
  for (Object* o = objects; o != nullptr; o = o->next) strings += o->marked && o->tag == Tag::kString;
  const size_t kept = std::min(interned.size(), size_t{1} << 16);
  InternReset(interned, std::max(strings, kept / 2 > 0 ? kept / 2 - 1 : 0));
  interned_count = strings;
  Object** link = &objects;
  size_t live = 0;
  while (Object* o = *link) {
    if (o->marked) {
      o->marked = false;
      if (o->tag == Tag::kString) InternInsert(interned, static_cast<String*>(o));
      live += o->bytes + StorageBytes(o);
      link = &o->next;
    } else {
      *link = o->next;
      Destroy(o);
    }
  }
  heap_bytes = live;
  const size_t room = heap_limit > live ? heap_limit - live : 0;
  next_collect = live + std::max<size_t>(std::min(live, room / 2), 256u << 10);
}

void SQVM::FreeAll() {
  while (Object* o = objects) {
    objects = o->next;
    Destroy(o);
  }
  interned.clear();
  interned_count = 0;
  heap_bytes = 0;
}
