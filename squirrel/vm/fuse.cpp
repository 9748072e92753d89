// FuseCode: marks the starts of the sequences the dispatch loop runs as one step (see Fused in vm.h).
#include "squirrel/vm/vm.h"

namespace VaduZiriZOV4er::Squirrel {

namespace {

bool IsArith(Op op) { return op == Op::kAdd || op == Op::kSub || op == Op::kMul || op == Op::kDiv || op == Op::kMod; }
bool IsOrdering(Op op) { return op == Op::kLt || op == Op::kLe || op == Op::kGt || op == Op::kGe; }

}  // namespace

std::vector<uint32_t> FuseCode(const std::vector<uint32_t>& code) {
  std::vector<uint32_t> fused(code);
  const size_t n = code.size();
  auto op = [&](size_t i) { return i < n ? OpOf(code[i]) : Op::kCount; };
  auto pops_one = [&](size_t i) { return op(i) == Op::kPop && AOf(code[i]) == 1; };
  // From the end, so a pair of GetLocals is left alone when its second word starts a longer sequence.
  std::vector<Fused> kinds(n + 1, Fused::kEnd);
  auto longer = [](Fused f) { return f != Fused::kEnd && f != Fused::kGetLocal2 && f != Fused::kSetLocalPop; };
  for (size_t i = n; i-- > 0;) {
    const Op a = op(i), b = op(i + 1), c = op(i + 2), d = op(i + 3);
    Fused f = Fused::kEnd;
    if (a == Op::kGetLocal && (b == Op::kGetLocal || b == Op::kPushInt) && IsOrdering(c) && d == Op::kJumpIfFalse) {
      f = b == Op::kGetLocal ? Fused::kLocalLocalCompareJump : Fused::kLocalIntCompareJump;
    } else if (a == Op::kGetLocal && b == Op::kPushInt && IsArith(c)) {
      f = Fused::kLocalIntArith;
    } else if (a == Op::kGetLocal && b == Op::kPushConst && IsArith(c)) {
      f = Fused::kLocalConstArith;
    } else if (a == Op::kGetLocal && b == Op::kGetLocal && IsArith(c)) {
      f = Fused::kLocalLocalArith;
    } else if (a == Op::kPushConst && b == Op::kGetLocal && IsArith(c)) {
      f = Fused::kConstLocalArith;
    } else if (a == Op::kGetLocal && b == Op::kGetLocal && !longer(kinds[i + 1])) {
      f = Fused::kGetLocal2;
    } else if (a == Op::kSetLocal && pops_one(i + 1)) {
      f = Fused::kSetLocalPop;
    } else if (a == Op::kIncLocal && pops_one(i + 1)) {
      f = Fused::kIncLocalPop;
    } else if (IsArith(a) && b == Op::kSetLocal && pops_one(i + 2)) {
      f = Fused::kArithSetLocalPop;
    }
    kinds[i] = f;
    if (f != Fused::kEnd) fused[i] = (code[i] & ~0xFFu) | static_cast<uint32_t>(f);
  }
  return fused;
}

}  // namespace VaduZiriZOV4er::Squirrel
