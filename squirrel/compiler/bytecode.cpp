/*
 * Turns compiled function prototypes into a text listing and holds the table of per-op facts that
 * the compiler reads for stack effects. Disassemble starts with an empty string and hands it down
 * the prototype tree, and every helper appends to that same string. Each word's op byte selects a
 * table row, whose operand form decides how the remaining bits are decoded and printed. Nothing
 * here changes a prototype.
 */
#include "squirrel/compiler/bytecode.h"

#include "squirrel/compiler/cp932.h"

#include <cstdio>

namespace VaduZiriZOV4er::Squirrel {

namespace {

// Indexed by the op's numeric value. The rows and the Op enumerators both expand from SQ_OPCODES,
// so a new op added there gets its number and its row together.
constexpr OpInfo kOps[] = {
#define SQ_OP_INFO(name, form, effect) {#name, OperandForm::form, effect},
    SQ_OPCODES(SQ_OP_INFO)
#undef SQ_OP_INFO
};
static_assert(std::size(kOps) == static_cast<size_t>(Op::kCount));

// Meant for short pieces: at most 63 characters of one call reach the listing. Names and string
// constants of arbitrary length are therefore appended directly by the callers.
void AppendFormat(std::string& out, const char* format, auto... args) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof(buffer), format, args...);
  if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n) : sizeof(buffer) - 1);
}

// The bound on i + 1 comes first, so a lead byte that ends the string is not a pair and gets
// escaped alone.
bool IsCp932Pair(const std::string& s, size_t i) {
  return i + 1 < s.size() && IsLeadByte(static_cast<uint8_t>(s[i])) && IsTrailByte(static_cast<uint8_t>(s[i + 1]));
}

// A constant as the listing shows it: strings quoted with every byte outside printable ASCII escaped.
void AppendConstant(std::string& out, const Constant& k) {
  switch (k.type) {
    case Constant::Type::kInteger: AppendFormat(out, "integer %d", k.integer); break;
    // Nine significant digits are enough to tell any two distinct finite float values apart.
    case Constant::Type::kFloat: AppendFormat(out, "float %.9g", static_cast<double>(k.number)); break;
    case Constant::Type::kString:
      out += "string \"";
      for (size_t i = 0; i < k.string.size(); ++i) {
        const char ch = k.string[i];
        const auto c = static_cast<unsigned char>(ch);
        if (IsCp932Pair(k.string, i)) {
          // A CP932 character stays one unit: its trail byte is never shown as a backslash or quote.
          AppendFormat(out, "\\x%02X\\x%02X", c, static_cast<unsigned char>(k.string[i + 1]));
          // Together with the loop's own step this passes both bytes, so the scan resumes on a
          // character boundary: 83 5C gives \x83\x5C and the 5C is not examined again.
          ++i;
        } else if (c == '"' || c == '\\') {
          out += '\\';
          out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
          out += ch;
        } else {
          AppendFormat(out, "\\x%02X", c);
        }
      }
      out += '"';
      break;
  }
}

// The two bits are independent: 0 prints " pre++", 3 prints " post--".
void AppendIncrementFlags(std::string& out, uint32_t flags) {
  out += (flags & kIncPostfix) ? " post" : " pre";
  out += (flags & kIncDecrement) ? "--" : "++";
}

// Needs one entry in lines for each word of code, as both are read with the same pc.
void DisassembleOne(std::string& out, const FunctionProto& p, const std::string& title) {
  out += "function ";
  out += title;
  AppendFormat(out, " (line %d)\n", p.line);
  out += "  parameters:";
  for (const std::string& n : p.parameters) out += " " + n;
  out += "\n  free variables:";
  for (const std::string& n : p.free_variables) out += " " + n;
  AppendFormat(out, "\n  stack: %u\n", p.max_stack);
  AppendFormat(out, "  constants: %zu\n", p.constants.size());
  for (size_t i = 0; i < p.constants.size(); ++i) {
    AppendFormat(out, "    %zu: ", i);
    AppendConstant(out, p.constants[i]);
    out += '\n';
  }
  AppendFormat(out, "  code: %zu\n", p.code.size());
  for (size_t pc = 0; pc < p.code.size(); ++pc) {
    const uint32_t word = p.code[pc];
    const Op op = OpOf(word);
    // The op byte can hold values beyond the last op; such a word is listed by number, since
    // indexing the table with it would read past its end.
    if (static_cast<size_t>(op) >= std::size(kOps)) {
      AppendFormat(out, "    %zu [line %d] ?%u\n", pc, p.lines[pc], word & 0xFF);
      continue;
    }
    const OpInfo& info = kOps[static_cast<size_t>(op)];
    AppendFormat(out, "    %zu [line %d] %s", pc, p.lines[pc], info.name);
    auto constant = [&](uint32_t index) {
      AppendFormat(out, " %u ; ", index);
      // An index outside the pool still prints its number, with nothing after the semicolon.
      if (index < p.constants.size()) AppendConstant(out, p.constants[index]);
    };
    switch (info.form) {
      case OperandForm::kNone: break;
      case OperandForm::kA: AppendFormat(out, " %u", AOf(word)); break;
      case OperandForm::kAB:
        AppendIncrementFlags(out, AOf(word));
        constant(BOf(word));
        break;
      case OperandForm::kAFlags: AppendIncrementFlags(out, AOf(word)); break;
      case OperandForm::kSlotFlags:
        AppendFormat(out, " %u", AOf(word));
        AppendIncrementFlags(out, BOf(word));
        break;
      case OperandForm::kConst: constant(BxOf(word)); break;
      case OperandForm::kInt: AppendFormat(out, " %d", SBxOf(word)); break;
      case OperandForm::kJump:
        // The offset counts from the following instruction: at pc 10, an offset of -4 shows "to
        // 7". The sum is done in signed 64 bits so that a negative offset is not converted to
        // unsigned.
        AppendFormat(out, " %d ; to %lld", SBxOf(word), static_cast<long long>(pc) + 1 + SBxOf(word));
        break;
      case OperandForm::kProto: {
        const uint32_t index = BxOf(word);
        AppendFormat(out, " %u", index);
        if (index < p.functions.size()) {
          out += " ; ";
          out += p.functions[index]->name.empty() ? "unnamed" : p.functions[index]->name;
        }
        break;
      }
      case OperandForm::kCount: AppendFormat(out, " %u", BxOf(word)); break;
    }
    out += '\n';
  }
  if (!p.locals.empty()) {
    out += "  locals:\n";
    for (const LocalInfo& l : p.locals) {
      AppendFormat(out, "    %u ", l.slot);
      out += l.name.empty() ? "(hidden)" : l.name;
      AppendFormat(out, " [%u, %u)\n", l.start_pc, l.end_pc);
    }
  }
  // Nested prototypes follow their parent's whole listing, depth first, with the path as title,
  // such as main/foo/unnamed.
  for (size_t i = 0; i < p.functions.size(); ++i) {
    const FunctionProto& child = *p.functions[i];
    DisassembleOne(out, child, title + "/" + (child.name.empty() ? "unnamed" : child.name));
  }
}

}  // namespace

// The op must be below kCount, as no range check is made here. The reference points into a static
// table and stays valid.
const OpInfo& GetOpInfo(Op op) { return kOps[static_cast<size_t>(op)]; }

std::string Disassemble(const FunctionProto& proto) {
  std::string out;
  DisassembleOne(out, proto, proto.name.empty() ? "unnamed" : proto.name);
  return out;
}

}  // namespace VaduZiriZOV4er::Squirrel
