// The machine's heap: allocation with a byte count against the cap, tables, and the mark-and-sweep collector.
#include "squirrel/vm/vm.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

namespace VaduZiriZOV4er::Squirrel {

namespace {

constexpr uint64_t kHashMul = 0x9E3779B97F4A7C15ull;

// Bytes in a row, eight at a time (little-endian words), the last word filled with zeros.
uint32_t HashRow(const char* p, size_t n) {
  static_assert(std::endian::native == std::endian::little, "words are read little-endian");
  uint64_t h = (n + 1) * kHashMul;
  auto mix = [&h](uint64_t w) {
    h = (h ^ w) * kHashMul;
    h ^= h >> 29;
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    mix(w);
  }
  if (i < n) {
    uint64_t w = 0;
    std::memcpy(&w, p + i, n - i);
    mix(w);
  }
  h *= kHashMul;
  const uint32_t folded = static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(h);
  return folded != 0 ? folded : 1;
}

}  // namespace

uint32_t HashBytes(std::string_view first, std::string_view second) {
  if (second.empty()) return HashRow(first.data(), first.size());
  if (first.empty()) return HashRow(second.data(), second.size());
  // The two parts in a row: on the stack when short, else in a copy.
  const size_t n = first.size() + second.size();
  char buffer[256];
  std::string copy;
  char* row = buffer;
  if (n > sizeof(buffer)) {
    copy.resize(n);
    row = copy.data();
  }
  std::memcpy(row, first.data(), first.size());
  std::memcpy(row + first.size(), second.data(), second.size());
  return HashRow(row, n);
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
    case Tag::kString: return v.s->Hash();
    default: return mix(reinterpret_cast<uintptr_t>(v.p));
  }
}

int64_t Table::CellOf(const Value& key) const {
  if (index == nullptr) return -1;
  for (uint32_t i = HashValue(key) & index_mask;; i = (i + 1) & index_mask) {
    const uint32_t cell = index[i];
    if (cell == 0) return -1;
    if (KeyEquals(entries[cell - 1].key, key)) return i;
  }
}

Value* Table::FindByBytes(const String* s) const {
  for (uint32_t i = s->Hash() & index_mask;; i = (i + 1) & index_mask) {
    const uint32_t cell = index[i];
    if (cell == 0) return nullptr;
    Slot& slot = entries[cell - 1];
    if (slot.key.tag == Tag::kString && StringEquals(slot.key.s, s)) return &slot.value;
  }
}

bool Table::Remove(const Value& key, Value* removed) {
  const int64_t found = CellOf(key);
  if (found < 0) return false;
  Slot& slot = entries[index[found] - 1];
  *removed = slot.value;
  // The entry becomes a hole that keeps its order number; no other entry moves.
  const uint32_t order = slot.key.aux;
  slot.key = Value();
  slot.key.aux = order;
  slot.value = Value();
  --count;
  // Backward shift in the index: later cells of the probe run move into the hole when their home lies at or
  // before it.
  uint32_t hole = static_cast<uint32_t>(found);
  for (uint32_t j = (hole + 1) & index_mask; index[j] != 0; j = (j + 1) & index_mask) {
    const uint32_t home = HashValue(entries[index[j] - 1].key) & index_mask;
    const bool home_in_gap = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!home_in_gap) {
      index[hole] = index[j];
      hole = j;
    }
  }
  index[hole] = 0;
  return true;
}

void Table::Append(const Value& key, const Value& value) {
  const uint32_t e = used++;
  entries[e].key = key;
  entries[e].key.aux = next_order++;
  entries[e].value = value;
  uint32_t i = HashValue(key) & index_mask;
  while (index[i] != 0) i = (i + 1) & index_mask;
  index[i] = e + 1;
  ++count;
}

void Table::Rebuild(uint32_t capacity) {
  // Both arrays first, so a failed allocation leaves the table as it was.
  const bool grow = capacity != entry_capacity;
  std::unique_ptr<Slot[]> grown(grow ? new Slot[capacity] : nullptr);
  std::unique_ptr<uint32_t[]> cells(grow ? new uint32_t[size_t{capacity} * 2] : nullptr);
  Slot* packed = grow ? grown.get() : entries;
  uint32_t n = 0;
  for (uint32_t e = 0; e < used; ++e) {
    if (!entries[e].key.IsNull()) packed[n++] = entries[e];
  }
  if (grow) {
    delete[] entries;
    entries = grown.release();
    delete[] index;
    index = cells.release();
    index_mask = capacity * 2 - 1;
    entry_capacity = capacity;
  } else {
    for (uint32_t e = n; e < used; ++e) entries[e] = Slot{};
  }
  used = n;
  std::fill(index, index + index_mask + 1, 0u);
  for (uint32_t e = 0; e < used; ++e) {
    uint32_t i = HashValue(entries[e].key) & index_mask;
    while (index[i] != 0) i = (i + 1) & index_mask;
    index[i] = e + 1;
  }
}

void Table::Renumber() {
  Rebuild(entry_capacity);
  for (uint32_t e = 0; e < used; ++e) entries[e].key.aux = e;
  next_order = used;
}

bool Table::Next(Walk* walk, Value* key, Value* value) const {
  // A limit past the next order number: the numbers started again since the walk began, which then ends.
  if (walk->limit > next_order) return false;
  // Entries are in order: the hint is right when the entry before it is earlier than `from` and the entry at it
  // is not; after a packing the place is searched for.
  uint32_t e = walk->hint;
  const auto order = [this](uint32_t at) { return entries[at].key.aux; };
  if (e > used || (e > 0 && order(e - 1) >= walk->from) || (e < used && order(e) < walk->from)) {
    uint32_t lo = 0, hi = used;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (order(mid) < walk->from) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    e = lo;
  }
  for (; e < used && order(e) < walk->limit; ++e) {
    const Slot& slot = entries[e];
    if (slot.key.IsNull()) continue;
    *key = slot.key;
    key->aux = 0;
    *value = slot.value;
    walk->from = slot.key.aux + 1;
    walk->hint = e + 1;
    return true;
  }
  walk->hint = e;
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
  if (tag != Tag::kString) ++vm->containers;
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

// A table's entries and index for `capacity` entries.
size_t TableStorage(uint32_t capacity) {
  if (capacity == 0) return 0;
  return AllocationSize(size_t{capacity} * sizeof(Table::Slot)) +
         AllocationSize(size_t{capacity} * 2 * sizeof(uint32_t));
}

// The bytes an object holds besides what it was charged when it was made: table entries and index, array items.
size_t StorageBytes(const Object* o) {
  if (o->tag == Tag::kTable) return TableStorage(static_cast<const Table*>(o)->entry_capacity);
  if (o->tag == Tag::kArray) return static_cast<const Array*>(o)->charged;
  return 0;
}

size_t InternBytes(const std::vector<InternSlot>& set) { return AllocationSize(set.capacity() * sizeof(InternSlot)); }

void InternInsert(std::vector<InternSlot>& set, String* s) {
  const size_t mask = set.size() - 1;
  size_t i = s->hash & mask;
  while (set[i].string != nullptr) i = (i + 1) & mask;
  set[i] = InternSlot{s, s->hash};
}

// The size of an intern set for `count` strings: a power of two, at least 64 and twice the count.
size_t InternSize(size_t count) {
  size_t size = 64;
  while (size < count * 2 + 2) size *= 2;
  return size;
}

}  // namespace

void SQVM::Charge(size_t bytes) {
  if (nested_runs > 0 && (bytes > heap_limit || heap_bytes > heap_limit - bytes)) {
    Fail("out of memory (limit " + std::to_string(heap_limit) + " bytes)");
  }
  heap_bytes += bytes;
  if (heap_bytes >= next_collect) collect_pending = true;
}

void SQVM::InternErase(const String* s) {
  const size_t mask = interned.size() - 1;
  size_t hole = s->hash & mask;
  while (interned[hole].string != s) hole = (hole + 1) & mask;
  // Backward shift: later slots of the probe run move into the hole when their home lies at or before it.
  for (size_t j = (hole + 1) & mask; interned[j].string != nullptr; j = (j + 1) & mask) {
    const size_t home = interned[j].hash & mask;
    const bool home_in_gap = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!home_in_gap) {
      interned[hole] = interned[j];
      hole = j;
    }
  }
  interned[hole] = InternSlot{};
  --interned_count;
}

String* SQVM::NewString(std::string_view bytes, std::string_view more) {
  const size_t length = bytes.size() + more.size();
  if (length >= (1u << 31)) Fail("out of memory (limit " + std::to_string(heap_limit) + " bytes)");
  if (length > kShortString) return MakeString(bytes, more, 0);
  const uint32_t hash = HashBytes(bytes, more);
  if (!interned.empty()) {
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
  }
  // The set grows when it is half full; near the cap (a string the host makes, such as an error message, is
  // never refused) it fills up to seven eighths first.
  const size_t grown_bytes = AllocationSize(InternSize(interned_count + 1) * sizeof(InternSlot));
  if ((interned_count + 1) * 2 > interned.size() &&
      (heap_bytes + grown_bytes <= heap_limit || (interned_count + 1) * 8 > interned.size() * 7)) {
    // The grown set is charged while the old one still exists; the old one is given back after the move.
    const size_t old_bytes = InternBytes(interned);
    const size_t size = InternSize(interned_count + 1);
    Charge(grown_bytes);
    std::vector<InternSlot> grown(size);
    for (const InternSlot& slot : interned) {
      if (slot.string != nullptr) InternInsert(grown, slot.string);
    }
    interned.swap(grown);
    Uncharge(old_bytes);
  }
  String* s = MakeString(bytes, more, hash);
  s->interned = true;
  InternInsert(interned, s);
  ++interned_count;
  return s;
}

String* SQVM::MakeString(std::string_view bytes, std::string_view more, uint32_t hash) {
  String* s = AllocString(bytes.size() + more.size());
  if (!bytes.empty()) std::memcpy(s->data, bytes.data(), bytes.size());
  if (!more.empty()) std::memcpy(s->data + bytes.size(), more.data(), more.size());
  s->hash = hash;
  return s;
}

String* SQVM::AllocString(size_t length) {
  const size_t size = sizeof(String) + length;
  const size_t charged = AllocationSize(size);
  Charge(charged);
  void* memory = ::operator new(size);
  auto* s = new (memory) String();
  s->size = static_cast<uint32_t>(length);
  s->hash = 0;
  s->interned = false;
  s->data[length] = '\0';
  return Link(this, s, Tag::kString, charged);
}

String* SQVM::JoinStrings(const std::string_view* pieces, size_t count) {
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) length += pieces[i].size();
  if (length >= (1u << 31)) Fail("out of memory (limit " + std::to_string(heap_limit) + " bytes)");
  SpendWork(0, length);
  String* s = AllocString(length);
  char* out = s->data;
  for (size_t i = 0; i < count; ++i) {
    if (!pieces[i].empty()) std::memcpy(out, pieces[i].data(), pieces[i].size());
    out += pieces[i].size();
  }
  return s;
}

Table* SQVM::NewTable() {
  const size_t charged = AllocationSize(sizeof(Table)) + kMarkStackBytes;
  Charge(charged);
  return Link(this, new Table(), Tag::kTable, charged);
}

Array* SQVM::NewArray(size_t reserve) {
  const size_t charged = AllocationSize(sizeof(Array)) + kMarkStackBytes;
  Charge(charged);
  Array* a = Link(this, new Array(), Tag::kArray, charged);
  if (reserve > 0) ArrayReserve(a, std::min<size_t>(reserve, 1024));
  return a;
}

Closure* SQVM::NewClosure(Proto* proto) {
  const size_t charged =
      AllocationSize(sizeof(Closure)) + AllocationSize(proto->free_count * sizeof(Value)) + kMarkStackBytes;
  Charge(charged);
  Closure* c = Link(this, new Closure(), Tag::kClosure, charged);
  c->proto = proto;
  return c;
}

Native* SQVM::NewNative(SQFUNCTION f, std::string_view name) {
  const size_t charged = AllocationSize(sizeof(Native)) + kMarkStackBytes +
                         (name.size() >= sizeof(std::string) ? AllocationSize(name.size() + 1) : 0);
  Charge(charged);
  Native* n = Link(this, new Native(), Tag::kNative, charged);
  n->function = f;
  n->name = std::string(name);
  return n;
}

Proto* SQVM::MakeProto(std::unique_ptr<FunctionProto> function) {
  // Nesting is capped by the compiler, so this recursion is bounded. A prototype is charged with its code (the
  // compiler's and the fused copy), lines and constants.
  const size_t charged = AllocationSize(sizeof(Proto)) + AllocationSize(sizeof(FunctionProto)) + kMarkStackBytes +
                         2 * AllocationSize(function->code.size() * sizeof(uint32_t)) +
                         AllocationSize(function->lines.size() * sizeof(int32_t)) +
                         AllocationSize(function->constants.size() * (sizeof(Constant) + sizeof(Value)));
  Charge(charged);
  Proto* p = Link(this, new Proto(), Tag::kProto, charged);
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

void SQVM::TableSet(Table* t, const Value& key_in, const Value& value) {
  if (Value* slot = t->Find(key_in)) {
    *slot = value;
    return;
  }
  // A short string key is kept as its interned twin, so looking up an interned one compares pointers.
  const bool twin = key_in.tag == Tag::kString && !key_in.s->Interned() && key_in.s->size <= kShortString;
  const Value key = twin ? Value::Obj(NewString(key_in.s->View())) : key_in;
  if (t->used == t->entry_capacity) {
    // Full: packed in place when at least half the entries are holes, else moved to twice the room (charged
    // while the old arrays still exist).
    const bool pack = t->entry_capacity != 0 && t->count <= t->entry_capacity / 2;
    const uint32_t capacity = pack ? t->entry_capacity : t->entry_capacity == 0 ? 4 : t->entry_capacity * 2;
    if (capacity > (1u << 27)) Fail("out of memory (limit " + std::to_string(heap_limit) + " bytes)");
    const size_t old_bytes = TableStorage(t->entry_capacity);
    if (!pack) Charge(TableStorage(capacity));
    t->Rebuild(capacity);
    if (!pack) Uncharge(old_bytes);
  }
  if (t->next_order == UINT32_MAX) t->Renumber();
  t->Append(key, value);
}

void SQVM::ArrayGrow(Array* a, size_t size) {
  const size_t limit_items = heap_limit / sizeof(Value);
  size_t capacity = std::max(size, a->items.capacity() * 2);
  if (capacity > limit_items && size <= limit_items) capacity = size;
  if (capacity > limit_items && nested_runs > 0) {
    Fail("out of memory (limit " + std::to_string(heap_limit) + " bytes)");
  }
  // The new block is charged while the old one still exists.
  const size_t bytes = AllocationSize(capacity * sizeof(Value));
  Charge(bytes);
  a->items.reserve(capacity);
  Uncharge(a->charged);
  a->charged = bytes;
}

void SQVM::ArraySettle(Array* a) {
  const size_t bytes = AllocationSize(a->items.capacity() * sizeof(Value));
  heap_bytes = heap_bytes - std::min(heap_bytes, a->charged) + bytes;
  a->charged = bytes;
}

void SQVM::Collect() {
  collect_pending = false;
  // The mark stack holds each object other than a string at most once: made large enough before marking (each
  // such object is charged for its place), so marking allocates nothing.
  if (gray.capacity() < containers) {
    std::vector<Object*>().swap(gray);
    gray.reserve(containers);
  }
  auto mark = [this](const Value& v) {
    if (IsHeap(v.tag) && !v.o->marked) {
      v.o->marked = true;
      if (v.tag != Tag::kString) gray.push_back(v.o);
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
        for (uint32_t e = 0; e < t->used; ++e) {
          mark(t->entries[e].key);
          mark(t->entries[e].value);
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
  // Dead strings leave the intern set as they are freed; a set left at most an eighth full is made again
  // smaller (from the old one, which is given back after).
  Object** link = &objects;
  size_t live = 0;
  containers = 0;
  while (Object* o = *link) {
    if (o->marked) {
      o->marked = false;
      containers += o->tag != Tag::kString;
      live += o->bytes + StorageBytes(o);
      link = &o->next;
    } else {
      if (o->tag == Tag::kString && static_cast<String*>(o)->Interned()) InternErase(static_cast<String*>(o));
      *link = o->next;
      Destroy(o);
    }
  }
  if (interned.size() > 64 && interned_count * 8 < interned.size()) {
    std::vector<InternSlot> smaller(InternSize(interned_count * 2));
    for (const InternSlot& slot : interned) {
      if (slot.string != nullptr) InternInsert(smaller, slot.string);
    }
    interned.swap(smaller);
  }
  live += InternBytes(interned);
  // The mark stack keeps its memory while it is at most twice what the living objects were charged for.
  if (gray.capacity() > 2 * containers + 64) std::vector<Object*>().swap(gray);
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
  containers = 0;
}
