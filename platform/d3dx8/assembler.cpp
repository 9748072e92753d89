// D3DXAssembleShader: shader assembly text to Direct3D 8 token code.
//
// The text is read line by line: comments (";" or "//") are dropped, blanks and tabs may surround every operand,
// the first statement is the version. The code is then checked by the same decoder the device uses, so
// everything that assembles also runs.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/shader_program.h"
#include "platform/d3dx8/shader_tokens.h"

namespace {

namespace tk = platform::d3dx::token;

// Turns one vertex or pixel shader text into a vector of 32-bit tokens in a single pass.
// D3DXAssembleShader clears its outputs and gives the text to an Assembler, whose Run sends the
// first non-empty line to Version and the later ones to Statement. Statement finds the mnemonic in
// a table, has Destination and Source encode the operands, and appends the tokens to the shared
// code vector. The first failure stops the run and leaves a message with the line number. Nothing
// resets an Assembler, so each text needs a new one.
struct Mnemonic {
  const char* name;
  std::uint16_t opcode;
  int sources;       // -1: no destination either (phase)
  bool pixel;        // allowed in pixel shaders
  bool vertex;       // allowed in vertex shaders
  unsigned minPixelMinor;  // lowest ps.1.x minor version
  unsigned maxPixelMinor;
};

// Names are unique, so Statement's scan can run to the end without a break. "tex" and "texld"
// share one opcode but not a version: up to ps.1.3 it takes a destination only, in ps.1.4 a source
// as well. The minor version limits apply to pixel shaders only.
constexpr Mnemonic kMnemonics[] = {
    {"mov", tk::kMov, 1, true, true, 0, 4},     {"add", tk::kAdd, 2, true, true, 0, 4},
    {"sub", tk::kSub, 2, true, false, 0, 4},    {"mul", tk::kMul, 2, true, false, 0, 4},
    {"mad", tk::kMad, 3, true, false, 0, 4},    {"cmp", tk::kCmp, 3, true, false, 2, 4},
    {"min", tk::kMin, 2, false, true, 0, 4},    {"max", tk::kMax, 2, false, true, 0, 4},
    {"tex", tk::kTex, 0, true, false, 0, 3},    {"texld", tk::kTex, 1, true, false, 4, 4},
    {"texcrd", tk::kTexCoord, 1, true, false, 4, 4}, {"phase", tk::kPhase, -1, true, false, 4, 4},
};

// '\r' counts as blank so that lines ending in "\r\n" lose it in Trim; '\n' is missing because Run
// has already split on it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 127 may have.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The index is both the bit number in a write mask and the two-bit value in a swizzle. Callers
// rely on -1 being below every valid index.
int ComponentOf(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// Every step returns false through Error on failure, and the callers pass that straight up. After
// a failure the code vector may end in a half-written instruction, so only message() is of use
// then.
class Assembler {
 public:
  bool Run(std::string_view text) {
    for (std::size_t start = 0, lineNo = 1; start <= text.size(); ++lineNo) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      line_ = static_cast<int>(lineNo);
      if (const std::size_t c = line.find(';'); c != std::string_view::npos) line = line.substr(0, c);
      if (const std::size_t c = line.find("//"); c != std::string_view::npos) line = line.substr(0, c);
      line = Trim(line);
      if (line.empty()) continue;
      if (!(version_ ? Statement(line) : Version(line))) return false;
    }
    if (!version_) return Error("missing shader version");
    code_.push_back(tk::kEnd);
    platform::d3dx::ShaderDecodeError decodeError;
    if (!platform::d3dx::DecodeShader(code_.data(), code_.size(), &decodeError)) {
      // The decoder reports an instruction index, which is turned back into a source line here. An
      // index beyond the table keeps the number of the last line read.
      if (decodeError.instruction < instructionLines_.size()) line_ = instructionLines_[decodeError.instruction];
      return Error(decodeError.text);
    }
    return true;
  }

  const std::vector<std::uint32_t>& code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  // Always returns false, so a caller can report and fail in one statement. The text looks like
  // "(3): error: empty operand".
  bool Error(const std::string& text) {
    char head[32];
    std::snprintf(head, sizeof head, "(%d): error: ", line_);
    message_ = head + text;
    return false;
  }

  bool Version(std::string_view line) {
    const std::string v = Lower(line);
    // The length test comes first and keeps the fixed indexes in range. Minor versions 0 to 4 pass
    // here; the next test cuts vertex shaders down to 0 and 1.
    if (v.size() == 6 && (v.compare(0, 2, "ps") == 0 || v.compare(0, 2, "vs") == 0) && v[2] == '.' && v[3] == '1' &&
        v[4] == '.' && v[5] >= '0' && v[5] <= '4') {
      pixel_ = v[0] == 'p';
      minor_ = v[5] - '0';
      if (!pixel_ && minor_ > 1) return Error("unsupported shader version '" + std::string(line) + "'");
      version_ = true;
      code_.push_back(pixel_ ? tk::PixelVersion(1, minor_) : tk::VertexVersion(1, minor_));
      return true;
    }
    return Error("missing or unsupported shader version '" + std::string(line) + "'");
  }

  // Encodes one instruction as an opcode token, a destination token and one token per source;
  // phase is the opcode alone. A leading '+' sets the co-issue bit and may be followed by blanks.
  bool Statement(std::string_view line) {
    bool coissue = false;
    if (line.front() == '+') {
      coissue = true;
      line = Trim(line.substr(1));
    }
    std::size_t split = 0;
    while (split < line.size() && !IsBlank(line[split])) ++split;
    const std::string word = Lower(line.substr(0, split));
    std::string_view rest = Trim(line.substr(split));

    // Mnemonic and instruction modifiers (_sat, _x2, _x4, _x8, _d2, _d4, _d8).
    const std::size_t underscore = word.find('_');
    const std::string name = word.substr(0, underscore);
    bool saturate = false;
    int shift = 0;
    // Walks the suffixes from one underscore to the next: "mul_x2_sat" gives the name "mul", then
    // shift 1, then saturate. The shift is a power of two, so _d4 is -2. A word without an
    // underscore skips the loop.
    for (std::size_t pos = underscore; pos != std::string::npos;) {
      const std::size_t next = word.find('_', pos + 1);
      const std::string mod = word.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
      if (mod == "sat") saturate = true;
      else if (mod == "x2") shift = 1;
      else if (mod == "x4") shift = 2;
      else if (mod == "x8") shift = 3;
      else if (mod == "d2") shift = -1;
      else if (mod == "d4") shift = -2;
      else if (mod == "d8") shift = -3;
      else return Error("unknown instruction modifier '_" + mod + "'");
      pos = next;
    }
    const Mnemonic* m = nullptr;
    for (const Mnemonic& candidate : kMnemonics)
      if (name == candidate.name) m = &candidate;
    // A known mnemonic that the current shader type or version does not allow gets the same
    // "unknown instruction" error as a misspelt one.
    const bool allowed = m && (pixel_ ? (m->pixel && minor_ >= m->minPixelMinor && minor_ <= m->maxPixelMinor)
                                      : m->vertex);
    if (!allowed) return Error("unknown instruction '" + name + "'");

    std::vector<std::string> operands;
    if (!rest.empty()) {
      for (;;) {
        const std::size_t comma = rest.find(',');
        std::string op;
        // Blanks inside an operand are dropped too, so "1 - r0" reaches Source as "1-r0". A
        // trailing comma leaves an empty rest, which the next pass rejects as an empty operand.
        for (char c : rest.substr(0, comma))
          if (!IsBlank(c)) op += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (op.empty()) return Error("empty operand");
        operands.push_back(op);
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
      }
    }
    // The destination counts as one operand: "mad" needs 4, "tex" 1, phase 0.
    const std::size_t expected = m->sources < 0 ? 0 : static_cast<std::size_t>(1 + m->sources);
    if (operands.size() != expected) return Error("wrong number of operands for '" + name + "'");
    if (m->sources < 0 && (saturate || shift)) return Error("modifier on '" + name + "'");

    // Exactly one entry per opcode token, phase included; Run depends on this to find the line of
    // a decode error.
    instructionLines_.push_back(line_);
    code_.push_back(m->opcode | (coissue ? tk::kCoIssue : 0u));
    if (m->sources < 0) return true;
    std::uint32_t dst = 0;
    if (!Destination(operands[0], saturate, shift, &dst)) return false;
    code_.push_back(dst);
    for (std::size_t i = 1; i < operands.size(); ++i) {
      std::uint32_t src = 0;
      if (!Source(operands[i], &src)) return false;
      code_.push_back(src);
    }
    return true;
  }

  // Register name at the start of s; advances s past it.
  bool Register(std::string_view* s, std::uint32_t* bits) {
    // For a numbered register the index is read from the text; for the others `fixed` is the
    // index.
    struct Named {
      const char* prefix;
      std::uint32_t type;
      bool numbered;
      std::uint32_t fixed;
    };
    static constexpr Named kNames[] = {
        {"opos", tk::kRastOut, false, tk::kPosition}, {"ofog", tk::kRastOut, false, tk::kFog},
        {"opts", tk::kRastOut, false, tk::kPointSize}, {"od", tk::kAttrOut, true, 0},
        {"ot", tk::kTexCrdOut, true, 0},               {"r", tk::kTemp, true, 0},
        {"c", tk::kConst, true, 0},                    {"v", tk::kInput, true, 0},
        {"t", tk::kTexture, true, 0},
    };
    for (const Named& n : kNames) {
      const std::size_t len = std::strlen(n.prefix);
      if (s->substr(0, len) != n.prefix) continue;
      // Pixel shaders may not name the output registers, and vertex shaders may not name t
      // registers. Each break here leads to the "unknown register" error.
      if (pixel_ ? n.type >= tk::kRastOut : n.type == tk::kTexture) break;
      std::uint32_t index = n.fixed;
      std::size_t used = len;
      if (n.numbered) {
        index = 0;
        std::size_t digits = 0;
        // Reads up to four digits so that a number that is too long is noticed, yet the index
        // cannot overflow. "c255" passes; "c256" and "c0001" are refused.
        while (used < s->size() && std::isdigit(static_cast<unsigned char>((*s)[used])) && digits < 4) {
          index = index * 10 + static_cast<std::uint32_t>((*s)[used] - '0');
          ++used;
          ++digits;
        }
        if (digits == 0 || digits > 3 || index > 255) break;
      }
      *bits = tk::kParamBit | (n.type << tk::kRegTypeShift) | index;
      s->remove_prefix(used);
      return true;
    }
    return Error("unknown register '" + std::string(*s) + "'");
  }

  // Without a mask all four channels are written; ".xz" gives 1 | 4 = 5. The shift is stored as
  // four bits of two's complement, so _d2 (-1) becomes 0xF.
  bool Destination(const std::string& text, bool saturate, int shift, std::uint32_t* bits) {
    std::string_view s = text;
    if (!Register(&s, bits)) return false;
    std::uint32_t mask = 0xF;
    if (!s.empty()) {
      if (s.front() != '.' || s.size() < 2 || s.size() > 5) return Error("bad write mask '" + text + "'");
      mask = 0;
      int last = -1;
      for (char c : s.substr(1)) {
        const int comp = ComponentOf(c);
        // One test catches three faults: an unknown letter (-1 is never above last), a repeated
        // channel and channels out of order, such as ".yx".
        if (comp <= last) return Error("bad write mask '" + text + "'");
        mask |= 1u << comp;
        last = comp;
      }
    }
    *bits |= mask << tk::kWriteMaskShift;
    if (saturate) *bits |= tk::kSaturate;
    *bits |= (static_cast<std::uint32_t>(shift) & 0xFu) << tk::kShiftShift;
    return true;
  }

  // Reads an operand from left to right: "1-" or "-", the register, a suffix such as _bx2, then
  // the swizzle. "1-" has to be tried before the register name, as no register starts with a
  // digit.
  bool Source(const std::string& text, std::uint32_t* bits) {
    std::string_view s = text;
    bool negate = false, complement = false;
    if (s.substr(0, 2) == "1-") {
      complement = true;
      s.remove_prefix(2);
    } else if (s.substr(0, 1) == "-") {
      negate = true;
      s.remove_prefix(1);
    }
    if (!Register(&s, bits)) return false;
    std::uint32_t mod = complement ? tk::kModComplement : (negate ? tk::kModNeg : tk::kModNone);
    while (!s.empty() && s.front() == '_') {
      const std::size_t end = s.find_first_of("._", 1);
      const std::string_view word = s.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
      std::uint32_t base;
      if (word == "bx2") base = tk::kModSign;
      else if (word == "bias") base = tk::kModBias;
      else if (word == "x2") base = tk::kModX2;
      else return Error("unknown source modifier '" + text + "'");
      // A complement takes no suffix, and a second suffix is refused because mod then already
      // holds the first. A plain minus may still combine with one.
      if (complement || (mod != tk::kModNone && mod != tk::kModNeg)) return Error("too many source modifiers '" + text + "'");
      mod = negate ? base + 1 : base;  // each negated form follows its plain one
      s = end == std::string_view::npos ? std::string_view() : s.substr(end);
    }
    // Shifted down so that the default and a parsed swizzle go through the same shift up at the
    // end.
    std::uint32_t swizzle = tk::kSwizzleIdentity >> tk::kSwizzleShift;
    if (!s.empty()) {
      if (s.front() != '.' || s.size() < 2 || s.size() > 5) return Error("bad swizzle '" + text + "'");
      int comps[4];
      const std::size_t count = s.size() - 1;
      for (std::size_t i = 0; i < 4; ++i) {
        // A short swizzle repeats its last letter: ".xyz" reads as x, y, z, z and packs to 0 |
        // 1<<2 | 2<<4 | 2<<6 = 0xA4.
        comps[i] = ComponentOf(s[1 + (i < count ? i : count - 1)]);
        if (comps[i] < 0) return Error("bad swizzle '" + text + "'");
      }
      swizzle = 0;
      for (int i = 0; i < 4; ++i) swizzle |= static_cast<std::uint32_t>(comps[i]) << (2 * i);
    }
    *bits |= swizzle << tk::kSwizzleShift | mod << tk::kSrcModShift;
    return true;
  }

  bool version_ = false;
  bool pixel_ = false;
  unsigned minor_ = 0;
  int line_ = 0;
  std::vector<std::uint32_t> code_;
  std::vector<int> instructionLines_;
  std::string message_;
};

// On success the caller owns the buffer's one reference. An empty buffer has a null pointer, hence
// the size test before the copy.
HRESULT CopyToBuffer(const void* data, std::size_t size, LPD3DXBUFFER* out) {
  const HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), out);
  if (FAILED(hr)) return hr;
  if (size) std::memcpy((*out)->GetBufferPointer(), data, size);
  return S_OK;
}

}  // namespace

HRESULT D3DXAssembleShader(LPCVOID srcData, UINT srcDataLen, DWORD /*flags*/, LPD3DXBUFFER* constants,
                           LPD3DXBUFFER* compiledShader, LPD3DXBUFFER* compilationErrors) {
  // Runs on the first call in the process, whether or not that text assembles; call_once makes
  // concurrent first calls wait for it.
  static std::once_flag installed;
  std::call_once(installed, platform::d3dx::InstallShaderInterpreter);
  if (constants) *constants = nullptr;
  if (compiledShader) *compiledShader = nullptr;
  if (compilationErrors) *compilationErrors = nullptr;
  if (!srcData && srcDataLen) return D3DXERR_INVALIDDATA;
  std::string_view text(static_cast<const char*>(srcData), srcData ? srcDataLen : 0);
  // Text ends at the first NUL, so a length that counts the terminator works as well.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  Assembler assembler;
  if (!assembler.Run(text)) {
    if (compilationErrors) {
      const std::string& message = assembler.message();
      // The extra byte copies the terminating NUL, so the buffer can be read as a C string.
      CopyToBuffer(message.c_str(), message.size() + 1, compilationErrors);
    }
    return D3DXERR_INVALIDDATA;
  }
  // Without an output pointer the call is a pure check of the text.
  if (!compiledShader) return S_OK;
  const auto& code = assembler.code();
  return CopyToBuffer(code.data(), code.size() * sizeof(std::uint32_t), compiledShader);
}
