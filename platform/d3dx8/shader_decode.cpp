// Decoding and validation of shader token code.
#include "platform/d3dx8/shader_program.h"

#include <cstdio>

#include "platform/d3dx8/shader_tokens.h"

namespace platform::d3dx {
namespace {

// Register counts of one shader version.
struct VersionRules {
  // Register counts are exclusive upper bounds on the register number, so a count of 0 refuses
  // that register file outright.
  unsigned temps, consts, textures, inputs;
  // Pixel results without saturate are clamped to [-range, range] when the program runs. Vertex
  // programs get 0 here.
  float range;
};

// Leaves rules unwritten when it returns false.
bool RulesFor(bool pixel, unsigned major, unsigned minor, VersionRules* rules) {
  if (major != 1) return false;
  if (pixel) {
    if (minor <= 3) *rules = {2, 8, 4, 2, 1.0f};
    else if (minor == 4) *rules = {6, 8, 6, 2, 8.0f};
    else return false;
    return true;
  }
  if (minor > 1) return false;
  *rules = {static_cast<unsigned>(kVertexTemps), static_cast<unsigned>(kVertexConstants),
            0, static_cast<unsigned>(kVertexInputs), 0.0f};
  return true;
}

enum class Kind { kArithmetic, kTexture, kPhase };

// The source count leaves out the destination, which every kind but kPhase also has.
struct Shape {
  Kind kind;
  int sources;
};

// The operand shape of an opcode under the given version; false when the version does not have it.
bool ShapeOf(std::uint16_t op, bool pixel, unsigned minor, Shape* shape) {
  // The shape is filled in even where the version test on the same line yields false, so it counts
  // only when the result is true.
  switch (op) {
    case token::kMov: *shape = {Kind::kArithmetic, 1}; return true;
    case token::kAdd: *shape = {Kind::kArithmetic, 2}; return true;
    case token::kSub:
    case token::kMul: *shape = {Kind::kArithmetic, 2}; return pixel;
    case token::kMad: *shape = {Kind::kArithmetic, 3}; return pixel;
    case token::kCmp: *shape = {Kind::kArithmetic, 3}; return pixel && minor >= 2;
    case token::kMin:
    case token::kMax: *shape = {Kind::kArithmetic, 2}; return !pixel;
    // Before ps.1.4 tex has only a destination, whose number names both the stage and the
    // coordinate set. From ps.1.4 a source operand supplies the coordinates.
    case token::kTex: *shape = {Kind::kTexture, minor >= 4 ? 1 : 0}; return pixel;
    case token::kTexCoord: *shape = {Kind::kTexture, 1}; return pixel && minor >= 4;
    case token::kPhase: *shape = {Kind::kPhase, 0}; return pixel && minor >= 4;
    default: return false;
  }
}

// Serves one Run only: the instruction count and the ordering state build up from token to token
// and are not reset. The token array is borrowed.
class Decoder {
 public:
  Decoder(const std::uint32_t* tokens, std::size_t max, ShaderDecodeError* error)
      : tokens_(tokens), max_(max), error_(error) {}

  std::unique_ptr<ShaderProgram> Run() {
    // The shortest program is a version token followed by an end token.
    if (!tokens_ || max_ < 2) return Fail("no shader code");
    auto program = std::make_unique<ShaderProgram>();
    const std::uint32_t version = tokens_[0];
    program->version = version;
    program->pixel = token::IsPixelVersion(version);
    if (!program->pixel && !token::IsVertexVersion(version)) return Fail("not a shader version token");
    program->major = token::VersionMajor(version);
    program->minor = token::VersionMinor(version);
    if (!RulesFor(program->pixel, program->major, program->minor, &rules_)) return Fail("unsupported shader version");
    program->range = rules_.range;
    pixel_ = program->pixel;
    minor_ = program->minor;

    std::size_t pos = 1;
    for (;;) {
      if (pos >= max_) return Fail("the code has no end token");
      const std::uint32_t t = tokens_[pos];
      if (t == token::kEnd) break;
      const std::uint16_t op = static_cast<std::uint16_t>(t & token::kOpcodeMask);
      if (op == token::kComment) {
        const std::size_t length = (t & token::kCommentLengthMask) >> token::kCommentLengthShift;
        // pos is below max_ here, so the subtraction cannot wrap, while a sum with length could
        // pass the end unnoticed. With pos 5 and max_ 10, length 4 moves pos to 10, which the end
        // test above then reports; length 5 is refused here.
        if (length >= max_ - pos) return Fail("comment runs past the end of the code");
        pos += 1 + length;
        continue;
      }
      ShaderInstruction ins;
      // Counts instructions, not tokens, and skips comments; a decode error reports the same
      // numbering.
      ins.sourceIndex = static_cast<std::uint16_t>(count_);
      if (!DecodeInstruction(t, &pos, &ins)) return nullptr;
      program->instructions.push_back(ins);
      ++count_;
    }
    // pos stands on the end token, so the count takes in both the version and the end token.
    program->tokenCount = pos + 1;
    return program;
  }

 private:
  // count_ goes up only after an instruction is accepted, so the index stored here is that of the
  // instruction that failed. The null result lets Run return the call directly; the bool methods
  // drop it and return false.
  std::unique_ptr<ShaderProgram> Fail(const char* text) {
    if (error_) {
      error_->instruction = count_;
      error_->text = text;
    }
    return nullptr;
  }

  bool DecodeInstruction(std::uint32_t t, std::size_t* pos, ShaderInstruction* ins) {
    const std::uint16_t op = static_cast<std::uint16_t>(t & token::kOpcodeMask);
    Shape shape;
    // A parameter bit here means an operand token stands where an opcode belongs, as when an
    // instruction carries one operand too many.
    if ((t & token::kParamBit) || !ShapeOf(op, pixel_, minor_, &shape)) {
      Fail("instruction not supported by this shader version");
      return false;
    }
    ins->opcode = op;
    ins->coissue = (t & token::kCoIssue) != 0;
    const int params = shape.kind == Kind::kPhase ? 0 : 1 + shape.sources;
    // The last operand sits at *pos + params and must lie below max_. A mad at position 10 has 4
    // parameters, reads up to index 14 and so needs max_ to be at least 15.
    if (static_cast<std::size_t>(params) >= max_ - *pos) {
      Fail("instruction runs past the end of the code");
      return false;
    }
    for (int i = 1; i <= params; ++i) {
      // Checked for all operands before any is unpacked, so that an instruction cut short does not
      // take the next opcode for its operand.
      if (!(tokens_[*pos + i] & token::kParamBit)) {
        Fail("missing operand");
        return false;
      }
    }
    if (shape.kind != Kind::kPhase) {
      ins->hasDst = true;
      if (!ReadDst(tokens_[*pos + 1], &ins->dst)) return false;
      ins->srcCount = static_cast<std::uint8_t>(shape.sources);
      for (int i = 0; i < shape.sources; ++i)
        if (!ReadSrc(tokens_[*pos + 2 + i], &ins->src[i])) return false;
    }
    *pos += 1 + params;
    // Comes last because it needs the unpacked operands and, on success, updates the state that
    // the next instruction is checked against.
    return Check(shape.kind, *ins);
  }

  // Unpacks the fields and refuses malformed encodings; whether the version allows the register
  // and shift is left to CheckDst.
  bool ReadDst(std::uint32_t p, DstOperand* d) {
    d->type = static_cast<std::uint8_t>((p & token::kRegTypeMask) >> token::kRegTypeShift);
    const std::uint32_t index = p & token::kRegNumMask;
    // The index is stored in 8 bits; without this test register 256 would turn into register 0.
    if (index > 255) return Bad("register number out of range");
    d->index = static_cast<std::uint8_t>(index);
    d->mask = static_cast<std::uint8_t>((p & token::kWriteMaskAll) >> token::kWriteMaskShift);
    const std::uint32_t mod = p & token::kResultModMask;
    if (mod != 0 && mod != token::kSaturate) return Bad("unknown result modifier");
    d->saturate = mod == token::kSaturate;
    int shift = static_cast<int>((p & token::kShiftMask) >> token::kShiftShift);
    // The field is a four-bit two's complement number: 1 stays 1 (times 2), 15 becomes -1 (half)
    // and 13 becomes -3 (an eighth).
    if (shift >= 8) shift -= 16;
    d->shift = static_cast<std::int8_t>(shift);
    if (d->mask == 0) return Bad("empty write mask");
    if (p & 0x0000F800u) return Bad("reserved bits set in an operand");
    return true;
  }

  bool ReadSrc(std::uint32_t p, SrcOperand* s) {
    s->type = static_cast<std::uint8_t>((p & token::kRegTypeMask) >> token::kRegTypeShift);
    const std::uint32_t index = p & token::kRegNumMask;
    if (index > 255) return Bad("register number out of range");
    s->index = static_cast<std::uint8_t>(index);
    const std::uint32_t swz = (p & token::kSwizzleMask) >> token::kSwizzleShift;
    // Two bits per component, lowest pair first: 0xE4 gives 0, 1, 2, 3 (no reordering) and 0xFF
    // gives 3 four times, which replicates w.
    for (int c = 0; c < 4; ++c) s->swizzle[c] = static_cast<std::uint8_t>((swz >> (2 * c)) & 3);
    s->modifier = static_cast<std::uint8_t>((p & token::kSrcModMask) >> token::kSrcModShift);
    if (p & 0x0000F800u) return Bad("reserved bits set in an operand");
    return true;
  }

  bool Bad(const char* text) {
    Fail(text);
    return false;
  }

  bool SrcModifierAllowed(std::uint8_t m) const {
    if (!pixel_) return m == token::kModNone || m == token::kModNeg;
    // Relies on the numeric order of the modifier codes: those up to kModComplement are open to
    // every pixel version.
    if (m <= token::kModComplement) return true;
    return minor_ >= 4 && (m == token::kModX2 || m == token::kModX2Neg);
  }

  bool CheckSrcRegister(const SrcOperand& s, bool textureCoordOnly) {
    if (!SrcModifierAllowed(s.modifier)) return Bad("source modifier not allowed");
    // A limit left at 0 refuses any index, which is how unknown register types and, for texture
    // instructions, non-texture registers are turned away.
    unsigned limit = 0;
    switch (s.type) {
      case token::kTemp: limit = rules_.temps; break;
      case token::kConst: limit = rules_.consts; break;
      case token::kInput: limit = rules_.inputs; break;
      case token::kTexture: limit = pixel_ ? rules_.textures : 0; break;
      default: break;
    }
    if (textureCoordOnly && s.type != token::kTexture) limit = 0;
    if (s.index >= limit) return Bad("source register not allowed");
    return true;
  }

  bool CheckDst(const DstOperand& d, Kind kind) {
    if (!pixel_) {
      if (d.saturate || d.shift != 0) return Bad("result modifier not allowed in a vertex shader");
      switch (d.type) {
        // Bad returns false, so the right-hand side both records the error and gives the result.
        case token::kTemp: return d.index < rules_.temps || Bad("destination register not allowed");
        case token::kRastOut: return d.index <= token::kPointSize || Bad("destination register not allowed");
        case token::kAttrOut: return d.index < 2 || Bad("destination register not allowed");
        case token::kTexCrdOut: return d.index < 8 || Bad("destination register not allowed");
        default: return Bad("destination register not allowed");
      }
    }
    // As factors, one half to 4 before ps.1.4 and one eighth to 8 from then on.
    const int minShift = minor_ >= 4 ? -3 : -1, maxShift = minor_ >= 4 ? 3 : 2;
    if (d.shift < minShift || d.shift > maxShift) return Bad("result shift not allowed");
    if (minor_ < 4 && kind == Kind::kTexture) {
      if (d.type != token::kTexture || d.index >= rules_.textures) return Bad("destination register not allowed");
      if (d.mask != 0xF || d.saturate || d.shift) return Bad("texture instruction takes no destination modifiers");
      return true;
    }
    if (d.type == token::kTemp && d.index < rules_.temps) return true;
    // Before ps.1.4 a texture register holds a sampled colour that arithmetic may overwrite; in
    // ps.1.4 it holds coordinates and is read-only.
    if (minor_ < 4 && d.type == token::kTexture && d.index < rules_.textures) return true;
    return Bad("destination register not allowed");
  }

  bool Check(Kind kind, const ShaderInstruction& ins) {
    if (kind == Kind::kPhase) {
      if (ins.coissue) return Bad("phase cannot be co-issued");
      if (phase_ > 0) return Bad("more than one phase marker");
      phase_ = 1;
      // The second phase may open with texture instructions again, and its first arithmetic
      // instruction cannot pair with one from before the marker.
      arithmeticSeen_ = false;
      previousArithmetic_ = false;
      return true;
    }
    if (!CheckDst(ins.dst, kind)) return false;
    if (kind == Kind::kTexture) {
      if (ins.coissue) return Bad("texture instructions cannot be co-issued");
      if (arithmeticSeen_) return Bad("texture instruction after an arithmetic instruction");
      if (ins.srcCount == 1) {
        const SrcOperand& s = ins.src[0];
        if (s.modifier != token::kModNone) return Bad("source modifier not allowed");
        // A dependent read takes its coordinates from a temp computed in the first phase, so only
        // tex after the marker may do it. Such a source skips CheckSrcRegister, hence the separate
        // modifier and index tests around it.
        const bool dependent = ins.opcode == token::kTex && phase_ > 0 && s.type == token::kTemp;
        if (!dependent && !CheckSrcRegister(s, true)) return false;
        if (dependent && s.index >= rules_.temps) return Bad("source register not allowed");
      }
      previousArithmetic_ = false;
      return true;
    }
    for (int i = 0; i < ins.srcCount; ++i)
      if (!CheckSrcRegister(ins.src[i], false)) return false;
    if (ins.coissue) {
      if (!pixel_) return Bad("co-issue in a vertex shader");
      // Groups hold at most two instructions, which the runner depends on: after a mul, one
      // co-issued add is accepted, but a co-issued mov following it is refused.
      if (!previousArithmetic_ || previousCoissued_) return Bad("co-issued instruction without a partner");
      // Masks must be disjoint even for different registers: 0x7 with 0x8 passes, 0x7 with 0x4
      // does not.
      if (previousMask_ & ins.dst.mask) return Bad("co-issued instructions write the same components");
    }
    arithmeticSeen_ = true;
    previousArithmetic_ = true;
    previousCoissued_ = ins.coissue;
    previousMask_ = ins.dst.mask;
    return true;
  }

  const std::uint32_t* tokens_;
  std::size_t max_;
  ShaderDecodeError* error_;
  VersionRules rules_{};
  bool pixel_ = false;
  unsigned minor_ = 0;
  std::size_t count_ = 0;
  int phase_ = 0;
  bool arithmeticSeen_ = false;
  bool previousArithmetic_ = false;
  // Like previousMask_, meaningful only while previousArithmetic_ is true; the phase marker leaves
  // both stale.
  bool previousCoissued_ = false;
  std::uint8_t previousMask_ = 0;
};

}  // namespace

std::unique_ptr<ShaderProgram> DecodeShader(const std::uint32_t* tokens, std::size_t maxTokens,
                                            ShaderDecodeError* error) {
  // Returns null on failure; error may be null and is written only then.
  return Decoder(tokens, maxTokens, error).Run();
}

}  // namespace platform::d3dx
