// The scene-script bytecode: one prototype per function, each with its constants, its instructions (one 32-bit
// word each, with the source line beside it), its parameters, its free variables and the nested prototypes its
// closures are made from.
//
// The machine is stack-based over one frame window per call. Slot 0 of a frame is `this`, slots 1..n the
// parameters, then the locals in declaration order; temporaries are pushed above the live locals, so at every
// statement boundary the frame's height is the number of live locals. `max_stack` is the highest height a call
// of the function reaches. Free variables live in the closure (they keep their values across its calls) and are
// reached by index.
//
// An instruction word is op (bits 0-7) | A (bits 8-15) | B (bits 16-31); ops with one wide operand use Bx
// (bits 8-31, unsigned) or sBx (bits 8-31, signed, a jump offset relative to the next instruction).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VaduZiriZOV4er::Squirrel {

class LineMap;

// The operand layout of an op, for the listing and for the tests.
enum class OperandForm : uint8_t {
  kNone,
  kA,        // a slot, free-variable index or count
  kAB,       // A = flags (increment ops), B = constant index
  kAFlags,   // A = flags only
  kSlotFlags,  // A = slot or free-variable index, B = flags
  kConst,    // Bx = constant index
  kInt,      // sBx = immediate integer
  kJump,     // sBx = jump offset
  kProto,    // Bx = nested prototype index
  kCount,    // Bx = a size hint
};

// Flags of the increment ops.
inline constexpr uint8_t kIncDecrement = 1;  // -- instead of ++
inline constexpr uint8_t kIncPostfix = 2;    // the result is the old value

// X(name, operand form, stack effect). Stack notation: [before] -> [after], top at the right.
#define SQ_OPCODES(X)                                                                                  \
  X(PushNull, kNone, 1)         /* [] -> [null] */                                                     \
  X(PushTrue, kNone, 1)                                                                                \
  X(PushFalse, kNone, 1)                                                                               \
  X(PushInt, kInt, 1)           /* an integer that fits sBx */                                         \
  X(PushConst, kConst, 1)                                                                              \
  X(PushRoot, kNone, 1)         /* the root table */                                                   \
  X(GetLocal, kA, 1)            /* slot A (0 is this) */                                               \
  X(SetLocal, kA, 0)            /* [v] -> [v], slot A = v */                                           \
  X(GetFree, kA, 1)                                                                                    \
  X(SetFree, kA, 0)                                                                                    \
  X(GetName, kConst, 1)         /* bare name: this.k if this has it, else root.k */                    \
  X(SetName, kConst, 0)         /* [v] -> [v]: this.k if it exists, else root.k if it exists */        \
  X(Get, kNone, -1)             /* [o, k] -> [o[k]] */                                                 \
  X(Set, kNone, -2)             /* [o, k, v] -> [v], the slot must exist */                            \
  X(GetField, kConst, 0)        /* [o] -> [o.k] */                                                     \
  X(SetField, kConst, -1)       /* [o, v] -> [v] */                                                    \
  X(NewSlot, kNone, -2)         /* [o, k, v] -> [v], creates or replaces */                            \
  X(NewSlotField, kConst, -1)   /* [o, v] -> [v] */                                                    \
  X(Delete, kNone, -1)          /* [o, k] -> [removed value] */                                        \
  X(IncLocal, kSlotFlags, 1)    /* [] -> [result] */                                                   \
  X(IncFree, kSlotFlags, 1)                                                                            \
  X(IncName, kAB, 1)                                                                                   \
  X(IncField, kAB, 0)           /* [o] -> [result] */                                                  \
  X(IncIndex, kAFlags, -1)      /* [o, k] -> [result] */                                               \
  X(Add, kNone, -1)             /* [a, b] -> [a op b] */                                               \
  X(Sub, kNone, -1)                                                                                    \
  X(Mul, kNone, -1)                                                                                    \
  X(Div, kNone, -1)                                                                                    \
  X(Mod, kNone, -1)                                                                                    \
  X(BitAnd, kNone, -1)                                                                                 \
  X(BitOr, kNone, -1)                                                                                  \
  X(BitXor, kNone, -1)                                                                                 \
  X(Shl, kNone, -1)                                                                                    \
  X(Shr, kNone, -1)                                                                                    \
  X(UShr, kNone, -1)                                                                                   \
  X(Eq, kNone, -1)                                                                                     \
  X(Ne, kNone, -1)                                                                                     \
  X(Lt, kNone, -1)                                                                                     \
  X(Le, kNone, -1)                                                                                     \
  X(Gt, kNone, -1)                                                                                     \
  X(Ge, kNone, -1)                                                                                     \
  X(In, kNone, -1)              /* [k, t] -> [bool] */                                                 \
  X(Neg, kNone, 0)              /* [a] -> [op a] */                                                    \
  X(Not, kNone, 0)                                                                                     \
  X(BitNot, kNone, 0)                                                                                  \
  X(TypeOf, kNone, 0)                                                                                  \
  X(Jump, kJump, 0)                                                                                    \
  X(JumpIfFalse, kJump, -1)     /* pops the condition */                                               \
  X(JumpIfTrue, kJump, -1)                                                                             \
  X(AndJump, kJump, -1)         /* top false: jump keeping it; else pop it and go on */                \
  X(OrJump, kJump, -1)          /* top true: jump keeping it; else pop it and go on */                 \
  X(Pop, kA, 0)                 /* pops A values (effect computed from A) */                           \
  X(Dup, kNone, 1)              /* [a] -> [a, a] */                                                    \
  X(Dup2, kNone, 2)             /* [a, b] -> [a, b, a, b] */                                           \
  X(PrepCall, kConst, 1)        /* [o] -> [o.k (or its built-in method), o] */                         \
  X(PrepCallIndex, kNone, 0)    /* [o, k] -> [o[k] (or its built-in method), o] */                     \
  X(Call, kA, 0)                /* [f, this, args...] -> [result]; A = 1 + argument count */           \
  X(Closure, kProto, 1)         /* [free values...] -> [closure]; pops the prototype's free count */   \
  X(NewTable, kNone, 1)                                                                                \
  X(NewArray, kCount, 1)                                                                               \
  X(TableSlot, kNone, -2)       /* [t, k, v] -> [t] */                                                 \
  X(TableSlotField, kConst, -1) /* [t, v] -> [t] */                                                    \
  X(Append, kNone, -1)          /* [a, v] -> [a] */                                                    \
  X(ForEach, kA, 0)             /* see below */                                                        \
  X(Return, kNone, -1)          /* returns the top */                                                  \
  X(ReturnNull, kNone, 0)

// ForEach A: slot A holds the container, A+1 the iteration state (null before the first step), A+2 the key and
// A+3 the value. When a next element exists it stores the state, key and value and skips the instruction after
// it (a Jump out of the loop); otherwise it goes on to that Jump. A container that cannot be iterated is a
// runtime error at the first step.

enum class Op : uint8_t {
#define SQ_OP_ENUM(name, form, effect) k##name,
  SQ_OPCODES(SQ_OP_ENUM)
#undef SQ_OP_ENUM
      kCount
};

struct OpInfo {
  const char* name;
  OperandForm form;
  int8_t stack_effect;  // fixed part; Pop, Call and Closure depend on their operand
};
const OpInfo& GetOpInfo(Op op);

inline constexpr int32_t kMaxSBx = (1 << 23) - 1;
inline constexpr int32_t kMinSBx = -(1 << 23);
inline constexpr uint32_t kMaxBx = (1u << 24) - 1;

inline uint32_t EncodeAB(Op op, uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(op) | (a & 0xFF) << 8 | (b & 0xFFFF) << 16;
}
inline uint32_t EncodeBx(Op op, uint32_t bx) { return static_cast<uint32_t>(op) | bx << 8; }
inline uint32_t EncodeSBx(Op op, int32_t sbx) {
  return static_cast<uint32_t>(op) | static_cast<uint32_t>(sbx) << 8;
}
inline Op OpOf(uint32_t word) { return static_cast<Op>(word & 0xFF); }
inline uint32_t AOf(uint32_t word) { return (word >> 8) & 0xFF; }
inline uint32_t BOf(uint32_t word) { return word >> 16; }
inline uint32_t BxOf(uint32_t word) { return word >> 8; }
inline int32_t SBxOf(uint32_t word) { return static_cast<int32_t>(word) >> 8; }

struct Constant {
  enum class Type : uint8_t { kInteger, kFloat, kString };
  Type type = Type::kInteger;
  int32_t integer = 0;
  float number = 0.0f;
  std::string string;  // bytes as written (CP932), may hold zero bytes
};

// A local variable's name and the instructions [start_pc, end_pc) where it is visible (for listings and
// call-stack reports).
struct LocalInfo {
  std::string name;
  uint32_t slot = 0;
  uint32_t start_pc = 0;
  uint32_t end_pc = 0;
};

struct FunctionProto {
  std::string name;    // the function statement's name, "main" for top-level code, empty when unnamed
  std::string source;  // the source name given to the compiler
  int32_t line = 0;    // where the function begins
  std::vector<std::string> parameters;  // without `this`
  std::vector<std::string> free_variables;
  uint32_t max_stack = 0;  // slots a call needs, `this` and the parameters included
  std::vector<Constant> constants;
  std::vector<uint32_t> code;
  std::vector<int32_t> lines;  // one per instruction
  std::vector<LocalInfo> locals;
  std::vector<std::unique_ptr<FunctionProto>> functions;  // nested prototypes (Closure's Bx)
  // Set when the buffer was put together from several sources: where its `lines` came from (call-stack reports).
  std::shared_ptr<const LineMap> line_map;
};

// A listing of the prototype and every nested one: constants, then instructions with their lines.
std::string Disassemble(const FunctionProto& proto);

}  // namespace VaduZiriZOV4er::Squirrel
