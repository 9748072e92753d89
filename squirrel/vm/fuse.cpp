// FuseCode: marks the starts of the sequences the dispatch loop runs as one step (see Fused in vm.h).
#include "squirrel/vm/vm.h"

namespace VaduZiriZOV4er::Squirrel {

namespace {

// A fused binary op's kind from its operands' sources, its destination (0 push, 1 store, 2 test) and the op: one
// of its own where the op has one, else the one that reads the op from its word.
Fused BinaryKind(Source x, Source y, int destination, Op op) {
  struct Special {
    Source x, y;
    int destination;
    Op op;
    Fused kind;
  };
  constexpr int Push = 0, Store = 1, Test = 2;
#define SQ_SPECIAL_ROW(name, x, y, d, op) {Source::x, Source::y, d, Op::k##op, Fused::k##name##d##op},
  static constexpr Special kSpecial[] = {SQ_FUSED_SPECIAL(SQ_SPECIAL_ROW)};
#undef SQ_SPECIAL_ROW
  for (const Special& r : kSpecial) {
    if (r.x == x && r.y == y && r.destination == destination && r.op == op) return r.kind;
  }
  struct Row {
    Source x, y;
    Fused kinds[3];
  };
#define SQ_FUSED_ROW(name, x, y) \
  {Source::x, Source::y, {Fused::k##name##Push, Fused::k##name##Store, Fused::k##name##Test}},
  static constexpr Row kRows[] = {SQ_FUSED_BINARY(SQ_FUSED_ROW)};
#undef SQ_FUSED_ROW
  for (const Row& r : kRows) {
    if (r.x == x && r.y == y) return r.kinds[destination];
  }
  if (x == Source::kStack && y == Source::kStack && destination == 1) return Fused::kStackStackStore;
  if (x == Source::kStack && y == Source::kStack && destination == 2) return Fused::kStackStackTest;
  return Fused::kEnd;
}

}  // namespace

std::vector<uint32_t> FuseCode(const std::vector<uint32_t>& code) {
  std::vector<uint32_t> fused(code);
  const size_t n = code.size();
  auto op = [&](size_t i) { return i < n ? OpOf(code[i]) : Op::kCount; };
  auto pops_one = [&](size_t i) { return op(i) == Op::kPop && AOf(code[i]) == 1; };
  // Where an operand word comes from, or kStack for any other word.
  auto source = [&](size_t i) {
    switch (op(i)) {
      case Op::kGetLocal: return Source::kLocal;
      case Op::kPushInt: return Source::kInt;
      case Op::kPushConst: return Source::kConst;
      default: return Source::kStack;
    }
  };
  // The sequence that can start at each word, and its length in words.
  std::vector<Fused> kinds(n + 1, Fused::kEnd);
  std::vector<uint8_t> lengths(n + 1, 1);
  for (size_t i = 0; i < n; ++i) {
    Fused f = Fused::kEnd;
    size_t length = 1;
    // A binary op with its operands' words before it (two, one or none) and its destination after it.
    for (int operands = 2; f == Fused::kEnd && operands >= 0; --operands) {
      const size_t at = i + static_cast<size_t>(operands);  // the op's word
      if (!IsBinary(op(at))) continue;
      const Source x = operands == 2 ? source(i) : Source::kStack;
      const Source y = operands >= 1 ? source(at - 1) : Source::kStack;
      if ((operands == 2 && x == Source::kStack) || (operands >= 1 && y == Source::kStack)) continue;
      const int destination = op(at + 1) == Op::kSetLocal && pops_one(at + 2) ? 1
                              : op(at + 1) == Op::kJumpIfFalse               ? 2
                                                                             : 0;
      f = BinaryKind(x, y, destination, op(at));
      length = static_cast<size_t>(operands) + 1 + (destination == 1 ? 2 : destination == 2 ? 1 : 0);
    }
    if (f == Fused::kEnd) {
      const Op a = op(i), b = op(i + 1), c = op(i + 2);
      if (a == Op::kGetLocal && b == Op::kGetLocal && c == Op::kGet) {
        f = Fused::kLocalLocalGet, length = 3;
      } else if (a == Op::kGetLocal && b == Op::kGetLocal) {
        f = Fused::kGetLocal2, length = 2;
      } else if (a == Op::kGetName && b == Op::kGetLocal) {
        f = Fused::kNameLocal, length = 2;
      } else if (a == Op::kGetLocal && b == Op::kGetField) {
        f = Fused::kLocalGetField, length = 2;
      } else if (a == Op::kSetLocal && pops_one(i + 1)) {
        f = Fused::kSetLocalPop, length = 2;
      } else if (a == Op::kIncLocal && pops_one(i + 1)) {
        f = c == Op::kJump ? Fused::kIncLocalPopJump : Fused::kIncLocalPop, length = c == Op::kJump ? 3 : 2;
      } else if (a == Op::kSet && pops_one(i + 1)) {
        f = Fused::kSetPop, length = 2;
      } else if (a == Op::kSetField && pops_one(i + 1)) {
        f = Fused::kSetFieldPop, length = 2;
      }
    }
    kinds[i] = f;
    lengths[i] = static_cast<uint8_t>(length);
  }
  // From the start, each sequence's later words left as they are, so a fused op reads its operands (and the op
  // of a binary op) from the code it runs. A pair of locals gives way to a longer sequence starting at its
  // second word.
  for (size_t i = 0; i < n;) {
    if (kinds[i] == Fused::kEnd || (kinds[i] == Fused::kGetLocal2 && lengths[i + 1] > 2)) {
      ++i;
      continue;
    }
    fused[i] = (code[i] & ~0xFFu) | static_cast<uint32_t>(kinds[i]);
    i += lengths[i];
  }
  return fused;
}

}  // namespace VaduZiriZOV4er::Squirrel
