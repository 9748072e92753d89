#include "squirrel/compiler/compiler.h"

#include "squirrel/compiler/lexer.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace VaduZiriZOV4er::Squirrel {

namespace {

// Tokens that may end the last simple statement of a nested statement besides ';', a line feed and '}'.
enum Follow : uint32_t {
  kFollowNone = 0,
  kFollowElse = 1,    // the then-branch of an if
  kFollowWhile = 2,   // the body of a do
  kFollowCase = 4,    // the statements of a switch label
};

// Where an expression's value is before it is read: already on the stack, or a place that can also be
// assigned (a local slot, a free variable, a bare name, a field of the object on the stack, or an index with
// the object and the key on the stack).
struct Exp {
  enum class Kind : uint8_t { kValue, kLocal, kFree, kName, kField, kIndex };
  Kind kind = Kind::kValue;
  uint32_t index = 0;  // slot, free-variable index or constant index
};

// A loop or switch being compiled: where break and continue go, and the stack height there.
struct Breakable {
  bool is_loop = true;
  uint32_t break_height = 0;
  std::vector<size_t> breaks;
  uint32_t continue_height = 0;
  int64_t continue_target = -1;  // -1: ahead, patched through `continues`
  std::vector<size_t> continues;
  Breakable* outer = nullptr;
};

struct FuncState {
  FunctionProto* proto = nullptr;
  struct Local {
    std::string_view name;
    uint32_t slot;
    size_t info;  // index in proto->locals
  };
  std::vector<Local> locals;
  uint32_t height = 0;
  Breakable* breakable = nullptr;
  std::unordered_map<int32_t, uint32_t> integers;
  std::unordered_map<uint32_t, uint32_t> floats;  // by bit pattern
  // Keys view the source buffer (names) or the compiler's copies of decoded literals: no copy per lookup.
  std::unordered_map<std::string_view, uint32_t> strings;
  bool indexed = false;  // the maps hold every constant (see Compiler::Scanning)
};

class Compiler {
 public:
  Compiler(std::string_view buffer, std::string_view source) : lexer_(buffer, source), source_(source) {}

  std::unique_ptr<FunctionProto> Run() {
    auto main = std::make_unique<FunctionProto>();
    main->name = "main";
    main->source = std::string(source_);
    main->line = 1;
    FuncState fs;
    fs.proto = main.get();
    fs_ = &fs;
    Adjust(1);  // this
    Advance();
    while (tok_.type != Tok::kEnd) Statement(kFollowNone);
    Emit(EncodeAB(Op::kReturnNull, 0, 0), 0);
    CloseLocals();
    return main;
  }

 private:
  // ---- Tokens and errors -------------------------------------------------------------------------------

  void Advance() {
    prev_line_ = tok_.line;
    prev_column_ = tok_.column;
    lexer_.Next(tok_);
  }
  [[noreturn]] void FailAt(const std::string& message, int32_t line, int32_t column) {
    throw CompileError{message, std::string(source_), line, column};
  }
  [[noreturn]] void Fail(const std::string& message) { FailAt(message, tok_.line, tok_.column); }
  [[noreturn]] void Unexpected() {
    if (tok_.type == Tok::kEnd) Fail("unexpected end of input");
    if (tok_.type == Tok::kString) Fail("unexpected string");
    if (tok_.type == Tok::kInteger || tok_.type == Tok::kFloat) Fail("unexpected number");
    Fail("unexpected '" + std::string(tok_.text) + "'");
  }
  bool Accept(Tok t) {
    if (tok_.type != t) return false;
    Advance();
    return true;
  }
  void Expect(Tok t) {
    if (tok_.type != t) Fail("expected '" + std::string(TokenText(t)) + "'");
    Advance();
  }
  std::string_view ExpectName() {
    if (tok_.type != Tok::kIdentifier) Fail("expected a name");
    const std::string_view name = tok_.text;
    Advance();
    return name;
  }

  // Every recursive step of the parser passes through one of these, so nesting is capped, not the C++ stack.
  struct Nest {
    explicit Nest(Compiler* c) : c_(c) {
      if (++c_->depth_ > kMaxNesting) c_->Fail("nesting too deep");
    }
    ~Nest() { --c_->depth_; }
    Compiler* c_;
  };

  // ---- Code ---------------------------------------------------------------------------------------------

  void Adjust(int delta) {
    fs_->height = static_cast<uint32_t>(static_cast<int64_t>(fs_->height) + delta);
    if (fs_->height > kMaxSlots) FailAt("too many locals and temporaries in one function", prev_line_, prev_column_);
    if (fs_->height > fs_->proto->max_stack) fs_->proto->max_stack = fs_->height;
  }
  size_t Emit(uint32_t word, int effect, int32_t line = 0) {
    FunctionProto& p = *fs_->proto;
    p.code.push_back(word);
    p.lines.push_back(line != 0 ? line : prev_line_);
    Adjust(effect);
    return p.code.size() - 1;
  }
  size_t Emit(Op op, int32_t line = 0) { return Emit(EncodeAB(op, 0, 0), GetOpInfo(op).stack_effect, line); }
  size_t EmitA(Op op, uint32_t a) { return Emit(EncodeAB(op, a, 0), GetOpInfo(op).stack_effect); }
  size_t EmitAB(Op op, uint32_t a, uint32_t b) { return Emit(EncodeAB(op, a, b), GetOpInfo(op).stack_effect); }
  size_t EmitBx(Op op, uint32_t bx, int32_t line = 0) {
    return Emit(EncodeBx(op, bx), GetOpInfo(op).stack_effect, line);
  }
  size_t Here() const { return fs_->proto->code.size(); }
  // Pops n values; `track` false for pops on a path that leaves the current code (break, continue).
  void EmitPop(uint32_t n, bool track = true) {
    if (n == 0) return;
    Emit(EncodeAB(Op::kPop, n, 0), track ? -static_cast<int>(n) : 0);
  }
  size_t EmitJump(Op op) { return Emit(EncodeSBx(op, 0), GetOpInfo(op).stack_effect); }
  void PatchTo(size_t at, size_t target) {
    std::vector<uint32_t>& code = fs_->proto->code;
    const int64_t offset = static_cast<int64_t>(target) - static_cast<int64_t>(at) - 1;
    if (offset < kMinSBx || offset > kMaxSBx) Fail("jump too far");
    code[at] = EncodeSBx(OpOf(code[at]), static_cast<int32_t>(offset));
  }
  void PatchHere(size_t at) { PatchTo(at, Here()); }
  void EmitJumpTo(Op op, size_t target) { PatchTo(EmitJump(op), target); }

  uint32_t CheckConstant() {
    const size_t n = fs_->proto->constants.size();
    if (n >= kMaxConstants) Fail("too many constants in one function");
    return static_cast<uint32_t>(n);
  }
  // Most functions have a handful of constants, found by a scan; past kScannedConstants the hash maps take
  // over (built once from what the function has by then), so a small function allocates no map nodes.
  static constexpr size_t kScannedConstants = 24;
  bool Scanning() {
    FuncState& fs = *fs_;
    if (fs.indexed) return false;
    const std::vector<Constant>& constants = fs.proto->constants;
    if (constants.size() < kScannedConstants) return true;
    for (uint32_t i = 0; i < constants.size(); ++i) {
      const Constant& c = constants[i];
      switch (c.type) {
        case Constant::Type::kInteger: fs.integers.emplace(c.integer, i); break;
        case Constant::Type::kFloat: fs.floats.emplace(std::bit_cast<uint32_t>(c.number), i); break;
        case Constant::Type::kString: fs.strings.emplace(literals_.emplace_back(c.string), i); break;
      }
    }
    fs.indexed = true;
    return false;
  }
  // The index of the constant like `c` (the same type and bits), adding it when new.
  uint32_t ScannedConstant(Constant c) {
    std::vector<Constant>& constants = fs_->proto->constants;
    for (uint32_t i = 0; i < constants.size(); ++i) {
      const Constant& k = constants[i];
      if (k.type == c.type && k.integer == c.integer &&
          std::bit_cast<uint32_t>(k.number) == std::bit_cast<uint32_t>(c.number) && k.string == c.string) {
        return i;
      }
    }
    const uint32_t index = CheckConstant();
    constants.push_back(std::move(c));
    return index;
  }
  uint32_t IntegerConstant(int32_t v) {
    if (Scanning()) return ScannedConstant(Constant{Constant::Type::kInteger, v, 0.0f, {}});
    auto [it, added] = fs_->integers.try_emplace(v, 0);
    if (added) {
      it->second = CheckConstant();
      fs_->proto->constants.push_back(Constant{Constant::Type::kInteger, v, 0.0f, {}});
    }
    return it->second;
  }
  uint32_t FloatConstant(float v) {
    if (Scanning()) return ScannedConstant(Constant{Constant::Type::kFloat, 0, v, {}});
    auto [it, added] = fs_->floats.try_emplace(std::bit_cast<uint32_t>(v), 0);
    if (added) {
      it->second = CheckConstant();
      fs_->proto->constants.push_back(Constant{Constant::Type::kFloat, 0, v, {}});
    }
    return it->second;
  }
  // A string constant; `s` must outlive the compile (a name in the buffer), else use LiteralConstant.
  uint32_t StringConstant(std::string_view s) {
    if (Scanning()) return ScannedConstant(Constant{Constant::Type::kString, 0, 0.0f, std::string(s)});
    auto [it, added] = fs_->strings.try_emplace(s, 0);
    if (added) {
      it->second = CheckConstant();
      fs_->proto->constants.push_back(Constant{Constant::Type::kString, 0, 0.0f, std::string(s)});
    }
    return it->second;
  }
  // A decoded string literal (its bytes live in the current token only).
  uint32_t LiteralConstant(const std::string& s) {
    if (Scanning()) return StringConstant(s);
    auto it = fs_->strings.find(s);
    if (it != fs_->strings.end()) return it->second;
    return StringConstant(literals_.emplace_back(s));
  }
  void EmitInteger(int32_t v) {
    if (v >= kMinSBx && v <= kMaxSBx) {
      Emit(EncodeSBx(Op::kPushInt, v), 1);
    } else {
      EmitBx(Op::kPushConst, IntegerConstant(v));
    }
  }
  void EmitThis() { EmitA(Op::kGetLocal, 0); }

  // ---- Scopes and names ---------------------------------------------------------------------------------

  // The value on top of the stack becomes the local `name`.
  void DeclareLocal(std::string_view name) {
    FunctionProto& p = *fs_->proto;
    const uint32_t slot = fs_->height - 1;
    p.locals.push_back(LocalInfo{std::string(name), slot, static_cast<uint32_t>(p.code.size()), 0});
    fs_->locals.push_back(FuncState::Local{name, slot, p.locals.size() - 1});
  }
  // The locals still open at the end of a function stay visible to its end.
  void CloseLocals() {
    for (const FuncState::Local& l : fs_->locals) {
      fs_->proto->locals[l.info].end_pc = static_cast<uint32_t>(Here());
    }
  }
  size_t BeginScope() const { return fs_->locals.size(); }
  void EndScope(size_t saved) {
    const uint32_t n = static_cast<uint32_t>(fs_->locals.size() - saved);
    for (size_t i = saved; i < fs_->locals.size(); ++i) {
      fs_->proto->locals[fs_->locals[i].info].end_pc = static_cast<uint32_t>(Here());
    }
    fs_->locals.resize(saved);
    EmitPop(n);
  }
  // A visible local or free variable of the current function (no lexical capture across functions).
  bool FindVariable(FuncState* fs, std::string_view name, Exp* out) const {
    for (size_t i = fs->locals.size(); i-- > 0;) {
      if (fs->locals[i].name == name) {
        *out = Exp{Exp::Kind::kLocal, fs->locals[i].slot};
        return true;
      }
    }
    const auto& free = fs->proto->free_variables;
    for (size_t i = 0; i < free.size(); ++i) {
      if (free[i] == name) {
        *out = Exp{Exp::Kind::kFree, static_cast<uint32_t>(i)};
        return true;
      }
    }
    return false;
  }
  Exp Resolve(std::string_view name) {
    Exp e;
    if (FindVariable(fs_, name, &e)) return e;
    return Exp{Exp::Kind::kName, StringConstant(name)};
  }

  // ---- Expressions --------------------------------------------------------------------------------------

  void Discharge(const Exp& e) {
    switch (e.kind) {
      case Exp::Kind::kValue: break;
      case Exp::Kind::kLocal: EmitA(Op::kGetLocal, e.index); break;
      case Exp::Kind::kFree: EmitA(Op::kGetFree, e.index); break;
      case Exp::Kind::kName: EmitBx(Op::kGetName, e.index); break;
      case Exp::Kind::kField: EmitBx(Op::kGetField, e.index); break;
      case Exp::Kind::kIndex: Emit(Op::kGet); break;
    }
  }
  // Stores the value on top into e (whose object and key, if any, lie below it); the value stays.
  void Store(const Exp& e) {
    switch (e.kind) {
      case Exp::Kind::kLocal: EmitA(Op::kSetLocal, e.index); break;
      case Exp::Kind::kFree: EmitA(Op::kSetFree, e.index); break;
      case Exp::Kind::kName: EmitBx(Op::kSetName, e.index); break;
      case Exp::Kind::kField: EmitBx(Op::kSetField, e.index); break;
      case Exp::Kind::kIndex: Emit(Op::kSet); break;
      case Exp::Kind::kValue: break;
    }
  }
  void EmitIncrement(const Exp& e, uint32_t flags) {
    switch (e.kind) {
      case Exp::Kind::kLocal: EmitAB(Op::kIncLocal, e.index, flags); break;
      case Exp::Kind::kFree: EmitAB(Op::kIncFree, e.index, flags); break;
      case Exp::Kind::kName: EmitAB(Op::kIncName, flags, e.index); break;
      case Exp::Kind::kField: EmitAB(Op::kIncField, flags, e.index); break;
      case Exp::Kind::kIndex: EmitA(Op::kIncIndex, flags); break;
      case Exp::Kind::kValue: break;
    }
  }
  void ValueOf(Exp e) { Discharge(e); }

  // exp [',' exp]...: the comma operator, where a whole expression stands.
  Exp Expression() {
    Exp e = Assignment();
    while (tok_.type == Tok::kPComma) {
      Discharge(e);
      EmitPop(1);
      Advance();
      e = Assignment();
    }
    return e;
  }

  static Op CompoundOp(Tok t) {
    switch (t) {
      case Tok::kPPlusEq: return Op::kAdd;
      case Tok::kPMinusEq: return Op::kSub;
      case Tok::kPStarEq: return Op::kMul;
      case Tok::kPSlashEq: return Op::kDiv;
      case Tok::kPPercentEq: return Op::kMod;
      default: return Op::kCount;
    }
  }

  // The right side of an assignment or the last branch of ?: (their recursion is capped like nesting).
  void NestedAssignment() {
    Nest nest(this);
    ValueOf(Assignment());
  }

  Exp Assignment() {
    Exp e = Ternary();
    const Tok op = tok_.type;
    const Op compound = CompoundOp(op);
    if (op != Tok::kPAssign && op != Tok::kPNewSlot && compound == Op::kCount) return e;
    const int32_t line = tok_.line;
    const int32_t column = tok_.column;
    if (e.kind == Exp::Kind::kValue) FailAt("cannot assign to this expression", line, column);
    const bool local = e.kind == Exp::Kind::kLocal || e.kind == Exp::Kind::kFree;
    if (op == Tok::kPNewSlot && local) FailAt("cannot create a slot for a local", line, column);
    Advance();
    if (op == Tok::kPNewSlot) {
      switch (e.kind) {
        case Exp::Kind::kName:
          EmitThis();  // `x <- v` creates the slot in this
          NestedAssignment();
          EmitBx(Op::kNewSlotField, e.index, line);
          break;
        case Exp::Kind::kField:
          NestedAssignment();
          EmitBx(Op::kNewSlotField, e.index, line);
          break;
        default:
          NestedAssignment();
          Emit(Op::kNewSlot, line);
          break;
      }
      return Exp{};
    }
    if (compound != Op::kCount) {
      // The container and key are evaluated once: they stay below and are duplicated for the read.
      if (e.kind == Exp::Kind::kField) Emit(Op::kDup);
      if (e.kind == Exp::Kind::kIndex) Emit(Op::kDup2);
      Discharge(e);
      NestedAssignment();
      Emit(compound, line);
    } else {
      NestedAssignment();
    }
    const size_t at = Here();
    Store(e);
    fs_->proto->lines[at] = line;
    return Exp{};
  }

  Exp Ternary() {
    Exp e = Binary(1);
    if (tok_.type != Tok::kPQuestion) return e;
    Discharge(e);
    Advance();
    const size_t to_else = EmitJump(Op::kJumpIfFalse);
    ValueOf(Assignment());
    const size_t to_end = EmitJump(Op::kJump);
    Adjust(-1);  // the other branch starts without the first branch's value
    Expect(Tok::kPColon);
    PatchHere(to_else);
    NestedAssignment();
    PatchHere(to_end);
    return Exp{};
  }

  // Binding strength of a binary operator (0: not one) and its op.
  static int BinaryPower(Tok t, Op* op) {
    switch (t) {
      case Tok::kPOrOr: *op = Op::kOrJump; return 1;
      case Tok::kPAndAnd: *op = Op::kAndJump; return 2;
      case Tok::kIn: *op = Op::kIn; return 3;
      case Tok::kPPipe: *op = Op::kBitOr; return 4;
      case Tok::kPCaret: *op = Op::kBitXor; return 5;
      case Tok::kPAmp: *op = Op::kBitAnd; return 6;
      case Tok::kPEqEq: *op = Op::kEq; return 7;
      case Tok::kPNotEq: *op = Op::kNe; return 7;
      case Tok::kPLess: *op = Op::kLt; return 8;
      case Tok::kPLessEq: *op = Op::kLe; return 8;
      case Tok::kPGreater: *op = Op::kGt; return 8;
      case Tok::kPGreaterEq: *op = Op::kGe; return 8;
      case Tok::kPShl: *op = Op::kShl; return 9;
      case Tok::kPShr: *op = Op::kShr; return 9;
      case Tok::kPUShr: *op = Op::kUShr; return 9;
      case Tok::kPPlus: *op = Op::kAdd; return 10;
      case Tok::kPMinus: *op = Op::kSub; return 10;
      case Tok::kPStar: *op = Op::kMul; return 11;
      case Tok::kPSlash: *op = Op::kDiv; return 11;
      case Tok::kPPercent: *op = Op::kMod; return 11;
      default: return 0;
    }
  }

  Exp Binary(int min_power) {
    Exp left = Unary();
    for (;;) {
      Op op = Op::kCount;
      const int power = BinaryPower(tok_.type, &op);
      if (power == 0 || power < min_power) return left;
      Discharge(left);
      const int32_t line = tok_.line;
      Advance();
      if (op == Op::kAndJump || op == Op::kOrJump) {
        const size_t jump = EmitJump(op);
        ValueOf(Binary(power + 1));
        PatchHere(jump);
      } else {
        ValueOf(Binary(power + 1));
        Emit(op, line);
      }
      left = Exp{};
    }
  }

  // Replaces a lone number push just emitted at `at` by its negation; false when it is not one.
  bool FoldNegation(size_t at) {
    FunctionProto& p = *fs_->proto;
    if (p.code.size() != at + 1) return false;
    const uint32_t word = p.code[at];
    int32_t value = 0;
    if (OpOf(word) == Op::kPushInt) {
      value = SBxOf(word);
    } else if (OpOf(word) == Op::kPushConst && p.constants[BxOf(word)].type == Constant::Type::kInteger) {
      value = p.constants[BxOf(word)].integer;
    } else if (OpOf(word) == Op::kPushConst && p.constants[BxOf(word)].type == Constant::Type::kFloat) {
      p.code[at] = EncodeBx(Op::kPushConst, FloatConstant(-p.constants[BxOf(word)].number));
      return true;
    } else {
      return false;
    }
    const int32_t negated = static_cast<int32_t>(0u - static_cast<uint32_t>(value));  // wraps
    const int32_t line = p.lines[at];
    p.code.pop_back();
    p.lines.pop_back();
    Adjust(-1);
    EmitInteger(negated);
    p.lines.back() = line;
    return true;
  }

  Exp Unary() {
    const Tok t = tok_.type;
    const int32_t line = tok_.line;
    const int32_t column = tok_.column;
    switch (t) {
      case Tok::kPMinus: {
        Nest nest(this);
        Advance();
        const size_t at = Here();
        ValueOf(Unary());
        if (!FoldNegation(at)) Emit(Op::kNeg, line);
        return Exp{};
      }
      case Tok::kPNot:
      case Tok::kPTilde:
      case Tok::kTypeof: {
        Nest nest(this);
        Advance();
        ValueOf(Unary());
        Emit(t == Tok::kPNot ? Op::kNot : t == Tok::kPTilde ? Op::kBitNot : Op::kTypeOf, line);
        return Exp{};
      }
      case Tok::kPPlusPlus:
      case Tok::kPMinusMinus: {
        Nest nest(this);
        Advance();
        const Exp e = Unary();
        if (e.kind == Exp::Kind::kValue) FailAt("cannot assign to this expression", line, column);
        EmitIncrement(e, t == Tok::kPMinusMinus ? kIncDecrement : 0);
        return Exp{};
      }
      case Tok::kDelete: {
        Nest nest(this);
        Advance();
        const Exp e = Unary();
        switch (e.kind) {
          case Exp::Kind::kLocal:
          case Exp::Kind::kFree: FailAt("cannot delete a local", line, column);
          case Exp::Kind::kValue: FailAt("cannot delete this expression", line, column);
          case Exp::Kind::kName:  // a bare name is a slot of this
            EmitThis();
            EmitBx(Op::kPushConst, e.index);
            break;
          case Exp::Kind::kField: EmitBx(Op::kPushConst, e.index); break;
          case Exp::Kind::kIndex: break;
        }
        Emit(Op::kDelete, line);
        return Exp{};
      }
      default: return Postfix();
    }
  }

  Exp Postfix() {
    Exp e = Primary();
    for (;;) {
      switch (tok_.type) {
        case Tok::kPDot: {
          Discharge(e);
          Advance();
          e = Exp{Exp::Kind::kField, StringConstant(ExpectName())};
          break;
        }
        case Tok::kPLBracket: {
          // A '[' after a line feed starts something new (the next slot of a table constructor, an array),
          // never an index.
          if (tok_.newline_before) return e;
          Nest nest(this);
          Discharge(e);
          Advance();
          ValueOf(Expression());
          Expect(Tok::kPRBracket);
          e = Exp{Exp::Kind::kIndex, 0};
          break;
        }
        case Tok::kPLParen: {
          Nest nest(this);
          const int32_t line = tok_.line;
          // The callee and the object it is called on: [f, this].
          if (e.kind == Exp::Kind::kField) {
            EmitBx(Op::kPrepCall, e.index);
          } else if (e.kind == Exp::Kind::kIndex) {
            Emit(Op::kPrepCallIndex);
          } else {
            Discharge(e);
            EmitThis();
          }
          Advance();
          uint32_t count = 1;
          // The arguments; like every list of the grammar but the constructors', they end without a comma.
          for (bool first = true; first ? tok_.type != Tok::kPRParen : Accept(Tok::kPComma); first = false) {
            if (!first && tok_.type == Tok::kPRParen) Fail("expected a name");
            ValueOf(Assignment());
            ++count;
          }
          Expect(Tok::kPRParen);
          Emit(EncodeAB(Op::kCall, count, 0), -static_cast<int>(count), line);
          e = Exp{};
          break;
        }
        case Tok::kPPlusPlus:
        case Tok::kPMinusMinus: {
          // A postfix increment stays on its operand's line; on the next it is a prefix one.
          if (tok_.newline_before) return e;
          if (e.kind == Exp::Kind::kValue) Fail("cannot assign to this expression");
          EmitIncrement(e, kIncPostfix | (tok_.type == Tok::kPMinusMinus ? kIncDecrement : 0));
          fs_->proto->lines.back() = tok_.line;
          Advance();
          e = Exp{};
          break;
        }
        default: return e;
      }
    }
  }

  Exp Primary() {
    switch (tok_.type) {
      case Tok::kInteger: {
        const int32_t v = tok_.integer;
        Advance();
        EmitInteger(v);
        return Exp{};
      }
      case Tok::kFloat: {
        const uint32_t k = FloatConstant(tok_.number);
        Advance();
        EmitBx(Op::kPushConst, k);
        return Exp{};
      }
      case Tok::kString: {
        const uint32_t k = LiteralConstant(tok_.string);
        Advance();
        EmitBx(Op::kPushConst, k);
        return Exp{};
      }
      case Tok::kNull: Advance(); Emit(Op::kPushNull); return Exp{};
      case Tok::kTrue: Advance(); Emit(Op::kPushTrue); return Exp{};
      case Tok::kFalse: Advance(); Emit(Op::kPushFalse); return Exp{};
      case Tok::kThis: Advance(); EmitThis(); return Exp{};
      case Tok::kIdentifier: {
        const std::string_view name = tok_.text;
        Advance();
        return Resolve(name);
      }
      case Tok::kPColonColon: {
        Advance();
        Emit(Op::kPushRoot);
        return Exp{Exp::Kind::kField, StringConstant(ExpectName())};
      }
      case Tok::kPLParen: {
        Nest nest(this);
        Advance();
        ValueOf(Expression());
        Expect(Tok::kPRParen);
        return Exp{};
      }
      case Tok::kPLBracket: ArrayConstructor(); return Exp{};
      case Tok::kPLBrace: TableConstructor(); return Exp{};
      case Tok::kFunction: {
        const int32_t line = tok_.line;
        Advance();
        FunctionBody("", line);
        return Exp{};
      }
      default: Unexpected();
    }
  }

  void ArrayConstructor() {
    Nest nest(this);
    Advance();
    const size_t at = EmitBx(Op::kNewArray, 0);
    uint32_t count = 0;
    while (tok_.type != Tok::kPRBracket) {
      ValueOf(Assignment());
      Emit(Op::kAppend);
      if (count < kMaxBx) ++count;
      if (!Accept(Tok::kPComma)) break;
    }
    Expect(Tok::kPRBracket);
    fs_->proto->code[at] = EncodeBx(Op::kNewArray, count);
  }

  void TableConstructor() {
    Nest nest(this);
    Advance();
    Emit(Op::kNewTable);
    while (tok_.type != Tok::kPRBrace) {
      if (tok_.type == Tok::kFunction) {
        const int32_t line = tok_.line;
        Advance();
        const std::string_view name = ExpectName();
        const uint32_t k = StringConstant(name);
        FunctionBody(name, line);
        EmitBx(Op::kTableSlotField, k, line);
      } else if (tok_.type == Tok::kPLBracket) {
        Advance();
        ValueOf(Expression());
        Expect(Tok::kPRBracket);
        Expect(Tok::kPAssign);
        ValueOf(Assignment());
        Emit(Op::kTableSlot);
      } else if (tok_.type == Tok::kIdentifier) {
        const uint32_t k = StringConstant(tok_.text);
        Advance();
        Expect(Tok::kPAssign);
        ValueOf(Assignment());
        EmitBx(Op::kTableSlotField, k);
      } else {
        Unexpected();
      }
      Accept(Tok::kPComma);  // commas between slots are optional
    }
    Expect(Tok::kPRBrace);
  }

  // '(' params ')' [':' '(' free ')'] '{' statements '}': compiles the function and leaves its closure on the
  // stack (the free variables' current values are pushed first and taken by Closure).
  void FunctionBody(std::string_view name, int32_t line) {
    Nest nest(this);
    auto proto = std::make_unique<FunctionProto>();
    proto->name = std::string(name);
    proto->source = std::string(source_);
    proto->line = line;
    std::vector<std::string_view> names;
    auto add_name = [&](std::string_view n, int32_t l, int32_t c) {
      for (std::string_view seen : names) {
        if (seen == n) FailAt("duplicate parameter '" + std::string(n) + "'", l, c);
      }
      names.push_back(n);
    };
    Expect(Tok::kPLParen);
    for (bool first = true; first ? tok_.type != Tok::kPRParen : Accept(Tok::kPComma); first = false) {
      const int32_t l = tok_.line, c = tok_.column;
      add_name(ExpectName(), l, c);
      if (tok_.type == Tok::kPAssign) Fail("default parameters are not supported");
    }
    Expect(Tok::kPRParen);
    const size_t param_count = names.size();
    if (Accept(Tok::kPColon)) {
      Expect(Tok::kPLParen);
      for (;;) {
        const int32_t l = tok_.line, c = tok_.column;
        const std::string_view n = ExpectName();
        Exp e;
        if (!FindVariable(fs_, n, &e)) FailAt("'" + std::string(n) + "' is not a local variable", l, c);
        add_name(n, l, c);
        if (names.size() - param_count > kMaxFreeVariables) FailAt("too many free variables", l, c);
        Discharge(e);  // its value now, in the enclosing function
        if (!Accept(Tok::kPComma)) break;
      }
      Expect(Tok::kPRParen);
    }
    for (size_t i = 0; i < names.size(); ++i) {
      (i < param_count ? proto->parameters : proto->free_variables).emplace_back(names[i]);
    }

    FuncState child;
    child.proto = proto.get();
    FuncState* const parent = fs_;
    Breakable* const saved_breakable = parent->breakable;
    fs_ = &child;
    Adjust(1);  // this
    for (size_t i = 0; i < param_count; ++i) {
      Adjust(1);
      DeclareLocal(names[i]);
    }
    Expect(Tok::kPLBrace);
    while (tok_.type != Tok::kPRBrace) {
      if (tok_.type == Tok::kEnd) Expect(Tok::kPRBrace);
      Statement(kFollowNone);
    }
    Advance();
    Emit(EncodeAB(Op::kReturnNull, 0, 0), 0);
    CloseLocals();
    fs_ = parent;
    parent->breakable = saved_breakable;

    const size_t index = parent->proto->functions.size();
    if (index > kMaxBx) Fail("too many functions in one function");
    const int nfree = static_cast<int>(proto->free_variables.size());
    parent->proto->functions.push_back(std::move(proto));
    Emit(EncodeBx(Op::kClosure, static_cast<uint32_t>(index)), 1 - nfree, line);
  }

  // ---- Statements ---------------------------------------------------------------------------------------

  // Whether the current token may follow a simple statement without a ';'.
  bool AtStatementEnd(uint32_t follow) const {
    switch (tok_.type) {
      case Tok::kPRBrace:
      case Tok::kEnd: return true;
      case Tok::kCase:
      case Tok::kDefault:
        if (follow & kFollowCase) return true;
        break;
      case Tok::kElse:
        if (follow & kFollowElse) return true;
        break;
      case Tok::kWhile:
        if (follow & kFollowWhile) return true;
        break;
      default: break;
    }
    return tok_.newline_before;
  }

  void EndStatement(uint32_t follow) {
    if (Accept(Tok::kPSemicolon) || AtStatementEnd(follow)) return;
    Fail("end of statement expected (';' or line feed)");
  }

  // A statement in its own scope (the body of if, while, for...).
  void ScopedStatement(uint32_t follow) {
    const size_t scope = BeginScope();
    Statement(follow);
    EndScope(scope);
  }

  void Statement(uint32_t follow) {
    Nest nest(this);
    switch (tok_.type) {
      case Tok::kPSemicolon: Advance(); return;
      case Tok::kPLBrace: {
        Advance();
        const size_t scope = BeginScope();
        while (tok_.type != Tok::kPRBrace) {
          if (tok_.type == Tok::kEnd) Expect(Tok::kPRBrace);
          Statement(kFollowNone);
        }
        Advance();
        EndScope(scope);
        return;
      }
      case Tok::kIf: IfStatement(follow); return;
      case Tok::kWhile: WhileStatement(follow); return;
      case Tok::kDo: DoStatement(); return;
      case Tok::kFor: ForStatement(follow); return;
      case Tok::kForeach: ForeachStatement(follow); return;
      case Tok::kSwitch: SwitchStatement(); return;
      case Tok::kBreak: {
        Breakable* b = fs_->breakable;
        if (b == nullptr) Fail("'break' outside a loop or switch");
        Advance();
        EmitPop(fs_->height - b->break_height, false);
        b->breaks.push_back(EmitJump(Op::kJump));
        EndStatement(follow);
        return;
      }
      case Tok::kContinue: {
        Breakable* b = fs_->breakable;
        while (b != nullptr && !b->is_loop) b = b->outer;
        if (b == nullptr) Fail("'continue' outside a loop");
        Advance();
        EmitPop(fs_->height - b->continue_height, false);
        if (b->continue_target >= 0) {
          EmitJumpTo(Op::kJump, static_cast<size_t>(b->continue_target));
        } else {
          b->continues.push_back(EmitJump(Op::kJump));
        }
        EndStatement(follow);
        return;
      }
      case Tok::kReturn: {
        const int32_t line = tok_.line;
        Advance();
        if (tok_.type == Tok::kPSemicolon || AtStatementEnd(follow)) {
          Emit(Op::kReturnNull, line);
        } else {
          ValueOf(Expression());
          Emit(Op::kReturn, line);
        }
        EndStatement(follow);
        return;
      }
      case Tok::kLocal: {
        Advance();
        if (tok_.type == Tok::kFunction) {
          // local function NAME: the body does not see NAME.
          const int32_t line = tok_.line;
          Advance();
          const std::string_view name = ExpectName();
          FunctionBody(name, line);
          DeclareLocal(name);
          return;
        }
        LocalDeclaration();
        EndStatement(follow);
        return;
      }
      case Tok::kFunction: FunctionStatement(); return;
      default: {
        ValueOf(Expression());
        EmitPop(1);
        EndStatement(follow);
        return;
      }
    }
  }

  // name ['=' exp] {',' name ['=' exp]}, after `local`.
  void LocalDeclaration() {
    for (;;) {
      const std::string_view name = ExpectName();
      if (Accept(Tok::kPAssign)) {
        ValueOf(Assignment());
      } else {
        Emit(Op::kPushNull);
      }
      DeclareLocal(name);
      if (!Accept(Tok::kPComma)) return;
    }
  }

  // function NAME {'::' NAME} funcbody: NAME <- function..., or A.B <- function...
  void FunctionStatement() {
    const int32_t line = tok_.line;
    Advance();
    std::string_view name = ExpectName();
    if (tok_.type != Tok::kPColonColon) {
      EmitThis();
    } else {
      Discharge(Resolve(name));
      while (Accept(Tok::kPColonColon)) {
        const std::string_view next = ExpectName();
        if (tok_.type == Tok::kPColonColon) EmitBx(Op::kGetField, StringConstant(next));
        name = next;
      }
    }
    const uint32_t k = StringConstant(name);
    FunctionBody(name, line);
    EmitBx(Op::kNewSlotField, k, line);
    EmitPop(1);
    fs_->proto->lines.back() = line;
  }

  void Condition() {
    Expect(Tok::kPLParen);
    ValueOf(Expression());
    Expect(Tok::kPRParen);
  }

  void IfStatement(uint32_t follow) {
    Advance();
    Condition();
    const size_t to_else = EmitJump(Op::kJumpIfFalse);
    ScopedStatement(follow | kFollowElse);
    if (tok_.type == Tok::kElse) {
      Advance();
      const size_t to_end = EmitJump(Op::kJump);
      PatchHere(to_else);
      ScopedStatement(follow);
      PatchHere(to_end);
    } else {
      PatchHere(to_else);
    }
  }

  // Runs body with b as the innermost loop or switch, then sends its breaks to the current position.
  template <typename Body>
  void WithBreakable(Breakable& b, Body body) {
    b.outer = fs_->breakable;
    fs_->breakable = &b;
    body();
    fs_->breakable = b.outer;
  }
  void PatchBreaks(Breakable& b) {
    for (size_t at : b.breaks) PatchHere(at);
  }
  // A loop body with b bound to it; continue goes to continue_target, or when that is -1 to b.continues.
  void LoopBody(Breakable& b, uint32_t follow, int64_t continue_target) {
    b.break_height = b.continue_height = fs_->height;
    b.continue_target = continue_target;
    WithBreakable(b, [&] { ScopedStatement(follow); });
  }
  // The rest of a loop that tests at `top`: its body, the jump back, and the exit (the failed test's jump and
  // the breaks) after it.
  void TopTestedLoopBody(uint32_t follow, size_t top, size_t exit_jump) {
    Breakable b;
    LoopBody(b, follow, static_cast<int64_t>(top));
    EmitJumpTo(Op::kJump, top);
    PatchHere(exit_jump);
    PatchBreaks(b);
  }

  void WhileStatement(uint32_t follow) {
    Advance();
    const size_t top = Here();
    Condition();
    TopTestedLoopBody(follow, top, EmitJump(Op::kJumpIfFalse));
  }

  void DoStatement() {
    Advance();
    const size_t top = Here();
    Breakable b;
    LoopBody(b, kFollowWhile, -1);
    Expect(Tok::kWhile);
    for (size_t at : b.continues) PatchHere(at);
    Condition();
    EmitJumpTo(Op::kJumpIfTrue, top);
    PatchBreaks(b);
  }

  void ForStatement(uint32_t follow) {
    Advance();
    Expect(Tok::kPLParen);
    const size_t scope = BeginScope();
    if (Accept(Tok::kLocal)) {
      LocalDeclaration();
    } else if (tok_.type != Tok::kPSemicolon) {
      ValueOf(Expression());
      EmitPop(1);
    }
    Expect(Tok::kPSemicolon);
    const size_t top = Here();
    size_t to_end = SIZE_MAX;
    if (tok_.type != Tok::kPSemicolon) {
      ValueOf(Expression());
      to_end = EmitJump(Op::kJumpIfFalse);
    }
    Expect(Tok::kPSemicolon);
    // The step is written before the body but runs after it: its code is moved behind the body (its jumps
    // are relative and stay inside it).
    std::vector<uint32_t> step_code;
    std::vector<int32_t> step_lines;
    if (tok_.type != Tok::kPRParen) {
      const size_t start = Here();
      ValueOf(Expression());
      EmitPop(1);
      FunctionProto& p = *fs_->proto;
      step_code.assign(p.code.begin() + static_cast<ptrdiff_t>(start), p.code.end());
      step_lines.assign(p.lines.begin() + static_cast<ptrdiff_t>(start), p.lines.end());
      p.code.resize(start);
      p.lines.resize(start);
    }
    Expect(Tok::kPRParen);
    Breakable b;
    LoopBody(b, follow, -1);
    for (size_t at : b.continues) PatchHere(at);
    FunctionProto& p = *fs_->proto;
    p.code.insert(p.code.end(), step_code.begin(), step_code.end());
    p.lines.insert(p.lines.end(), step_lines.begin(), step_lines.end());
    EmitJumpTo(Op::kJump, top);
    if (to_end != SIZE_MAX) PatchHere(to_end);
    PatchBreaks(b);
    EndScope(scope);
  }

  void ForeachStatement(uint32_t follow) {
    Advance();
    Expect(Tok::kPLParen);
    std::string_view key;
    std::string_view value = ExpectName();
    if (Accept(Tok::kPComma)) {
      key = value;
      value = ExpectName();
    }
    Expect(Tok::kIn);
    const size_t scope = BeginScope();
    ValueOf(Expression());
    const uint32_t base = fs_->height - 1;
    DeclareLocal("");      // the container
    Emit(Op::kPushNull);   // the iteration state
    DeclareLocal("");
    Emit(Op::kPushNull);
    DeclareLocal(key);     // unnamed when only the value is asked for
    Emit(Op::kPushNull);
    DeclareLocal(value);
    Expect(Tok::kPRParen);
    const size_t top = Here();
    EmitA(Op::kForEach, base);
    TopTestedLoopBody(follow, top, EmitJump(Op::kJump));
    EndScope(scope);
  }

  void SwitchStatement() {
    Advance();
    const size_t scope = BeginScope();
    Condition();
    const uint32_t subject = fs_->height - 1;
    DeclareLocal("");
    Expect(Tok::kPLBrace);
    Breakable b;
    b.is_loop = false;
    b.break_height = fs_->height;
    size_t next_test = SIZE_MAX;    // the failed test's jump, to the next label's test
    size_t fall_through = SIZE_MAX;  // the end of a label's statements, into the next label's statements
    auto label_statements = [&] {
      const size_t label_scope = BeginScope();
      while (tok_.type != Tok::kCase && tok_.type != Tok::kDefault && tok_.type != Tok::kPRBrace) {
        if (tok_.type == Tok::kEnd) Expect(Tok::kPRBrace);
        Statement(kFollowCase);
      }
      EndScope(label_scope);
    };
    WithBreakable(b, [&] {
      while (tok_.type == Tok::kCase) {
        Advance();
        if (fall_through != SIZE_MAX) fall_through = EmitJump(Op::kJump);
        if (next_test != SIZE_MAX) PatchHere(next_test);
        EmitA(Op::kGetLocal, subject);
        ValueOf(Expression());
        Expect(Tok::kPColon);
        Emit(Op::kEq);
        next_test = EmitJump(Op::kJumpIfFalse);
        if (fall_through != SIZE_MAX) PatchHere(fall_through);
        fall_through = 0;  // from here on each label's statements fall into the next label's
        label_statements();
      }
      if (tok_.type == Tok::kDefault) {
        Advance();
        Expect(Tok::kPColon);
        if (next_test != SIZE_MAX) PatchHere(next_test);
        next_test = SIZE_MAX;
        label_statements();
        if (tok_.type == Tok::kCase) Fail("'default' must be the last label");
      }
    });
    Expect(Tok::kPRBrace);
    if (next_test != SIZE_MAX) PatchHere(next_test);
    PatchBreaks(b);
    EndScope(scope);
  }

  Lexer lexer_;
  std::string_view source_;
  Token tok_;
  int32_t prev_line_ = 1;
  int32_t prev_column_ = 1;
  int depth_ = 0;
  std::deque<std::string> literals_;  // decoded string literals the constant maps refer to
  FuncState* fs_ = nullptr;
};

}  // namespace

std::unique_ptr<FunctionProto> Compile(std::string_view buffer, std::string_view source, CompileError* error) {
  if (buffer.size() >= static_cast<size_t>(INT32_MAX)) {
    // Lines and columns are 32-bit.
    if (error != nullptr) *error = CompileError{"source too large", std::string(source), 1, 1};
    return nullptr;
  }
  try {
    return Compiler(buffer, source).Run();
  } catch (CompileError& e) {
    if (error != nullptr) *error = std::move(e);
    return nullptr;
  }
}

}  // namespace VaduZiriZOV4er::Squirrel
