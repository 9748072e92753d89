// The hook through which the software device runs vertex and pixel shaders.
//
// The device itself only stores shader token streams (CreateVertexShader / CreatePixelShader) and constants
// (SetVertexShaderConstant / SetPixelShaderConstant). A draw with a vertex shader or a pixel shader set calls
// the interpreter registered here. The shader assembler's library registers its interpreter when it is first
// used (and tests may register their own); a draw that needs a shader while none is registered fails with
// D3DERR_INVALIDCALL and draws nothing.
//
// Both entry points work on whole arrays (structure of arrays), so that the interpreter pays for decoding an
// instruction once per array, not once per vertex or pixel. runPixel (and pixelInputs) may be called from
// several row workers at once for one draw (see row_pool.h): an interpreter keeps its per-run state per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/d3d8/d3d8.h"

namespace platform::d3d8 {

// Registers in the vertex shader's input and output sets.
constexpr int kVertexInputRegisters = 16;  // v0..v15
constexpr int kTexCoordSets = 8;           // oT0..oT7 / t0..t7
constexpr int kVertexConstants = 96;       // c0..c95
constexpr int kPixelConstants = 8;         // c0..c7

// One run of a vertex program over `count` vertices. Every array holds one float per vertex, so register r,
// component k of vertex i is `inputs[r][k][i]`. The device fills v-registers from the stream as the shader's
// declaration says (missing components read as 0, except w which reads as 1) and presets every output to
// (0, 0, 0, 1) for oPos/oT and (1, 1, 1, 1) for oD0/oD1.
struct VertexProgramRun {
  const DWORD* function = nullptr;   // the token stream as given to CreateVertexShader (version token first)
  std::size_t functionTokens = 0;    // tokens including the end token 0x0000FFFF
  const float (*constants)[4] = nullptr;  // kVertexConstants registers
  std::size_t count = 0;
  const float* inputs[kVertexInputRegisters][4] = {};  // arrays of `count` floats
  float* position[4] = {};                    // oPos x, y, z, w: clip space (the device divides by w)
  float* diffuse[4] = {};                     // oD0 r, g, b, a in 0..1
  float* specular[4] = {};                    // oD1
  float* texcoord[kTexCoordSets][4] = {};     // oT0..oT7
};

// Samples `count` texels of one texture stage at the coordinates (u[i], v[i]) with that stage's address and
// filter states, writing r, g, b, a in 0..1. A stage without a texture reads opaque white.
using SampleStage = std::function<void(DWORD stage, std::size_t count, const float* u, const float* v,
                                       float* const out[4])>;

// One run of a pixel program over a span of `count` pixels. Inputs are the interpolated (perspective-correct)
// texture-coordinate sets and colours; the program writes r0 into `colour` (0..1; the device clamps to 0..1
// and rounds to 8 bits: round(x·255)).
struct PixelProgramRun {
  const DWORD* function = nullptr;  // the token stream as given to CreatePixelShader
  std::size_t functionTokens = 0;
  const float (*constants)[4] = nullptr;  // kPixelConstants registers
  std::size_t count = 0;
  const float* texcoord[kTexCoordSets][4] = {};  // t0..t7: u, v, w, q (q is 1 when the vertex has no fourth)
  const float* diffuse[4] = {};                  // v0
  const float* specular[4] = {};                 // v1
  SampleStage sample;
  float* colour[4] = {};  // r, g, b, a
};

// Texels of one texture stage for a span of pixels at normalised coordinates (u[i], v[i]), sampled with that
// stage's address and filter states, as A8R8G8B8 words (a stage without a texture reads opaque white). Returns
// `storage` filled, or a pointer to `count` words that stay valid until the next call (a texture row read
// texel for pixel).
class TexelSource {
 public:
  virtual const std::uint32_t* Texels(DWORD stage, int count, const float* u, const float* v,
                                      std::uint32_t* storage) = 0;

 protected:
  ~TexelSource() = default;
};

constexpr int kPixelProgramSpan = 128;  // most pixels of one DecodedPixelProgram::Run

// The inputs of one run of a decoded pixel program: as in PixelProgramRun, `count` floats each; inputs the
// program does not read (see DecodedPixelProgram::Inputs) may stay null.
struct PixelProgramSpan {
  int count = 0;  // 1 .. kPixelProgramSpan
  const float* texcoord[kTexCoordSets][4] = {};
  const float* diffuse[4] = {};
  const float* specular[4] = {};
};

// A pixel program that only adds up weighted texels (a blur's taps), described so that a sampler can run it as
// one loop. Every channel c (r, g, b, a) of r0 is
//   s_0 = clamp(t_0.c · w_0c, lo_0, hi_0), s_k = clamp(t_k.c · w_kc + s_(k−1), lo_k, hi_k), r0.c = s_(taps−1)
// where t_k.c is channel c of tap k's texel as c / 255 rounded to float, every product and sum is rounded to
// float (no fused multiply-add), a NaN clamps to lo, and r0 packs as every program's colour does:
// round(clamp(s, 0, 1)·255). Tap k samples `stage` at (u, v) = components 0 and 1 of coordinate set `set`.
struct PixelTapSum {
  static constexpr int kMaxTaps = 8;
  struct Tap {
    DWORD stage = 0;
    int set = 0;
    float weight[4] = {};  // r, g, b, a
    float lo = 0.0f, hi = 1.0f;
  };
  int taps = 0;
  Tap tap[kMaxTaps];
};

// A pixel program decoded once, for one set of constants, into operations over whole spans. It gives the
// interpreter's pixels bit for bit (r0 clamped to 0..1 and rounded: round(c·255)); the device uses the
// interpreter's runPixel as the reference (testing::SetForceGenericPath). Immutable: several row workers may
// run it at once.
class DecodedPixelProgram {
 public:
  virtual ~DecodedPixelProgram() = default;
  // What the operations read, in the bits of ShaderInterpreter::pixelInputs (often less than the program's
  // text names: components whose results are never used are not computed).
  virtual std::uint64_t Inputs() const = 0;
  // Runs over one span and returns its colours as A8R8G8B8: `argb` filled, or texels the program passes on
  // unchanged (valid until the next call to `texels`).
  virtual const std::uint32_t* Run(const PixelProgramSpan& span, TexelSource& texels, std::uint32_t* argb) const = 0;
  // The program as a sum of weighted taps, when it is one (null otherwise): the same pixels as Run.
  virtual const PixelTapSum* TapSum() const { return nullptr; }
};

struct ShaderInterpreter {
  // Checks a token stream when a shader is created; false makes the creation fail with D3DERR_INVALIDCALL.
  std::function<bool(const DWORD* function, std::size_t tokens)> validateVertex;
  std::function<bool(const DWORD* function, std::size_t tokens)> validatePixel;
  // Run a program; false makes the draw fail with D3DERR_INVALIDCALL.
  std::function<bool(const VertexProgramRun& run)> runVertex;
  std::function<bool(const PixelProgramRun& run)> runPixel;
  // Optional: the inputs a pixel program reads (bit 4·n + c: component c of texture-coordinate set n; bit 32:
  // v0; bit 33: v1), so that the device interpolates only those; absent, every input is provided.
  std::function<std::uint64_t(const DWORD* function, std::size_t tokens)> pixelInputs;
  // Optional: the program decoded for a draw with its constants (kPixelConstants rows); null when it does not
  // decode. A draw that gets one runs it instead of runPixel.
  std::function<std::shared_ptr<const DecodedPixelProgram>(const DWORD* function, std::size_t tokens,
                                                           const float (*constants)[4])>
      decodePixel;
};

// Installs the interpreter (a copy is kept); an empty interpreter removes it. Thread-safe.
void SetShaderInterpreter(const ShaderInterpreter& interpreter);
// Whether an interpreter with both run functions is installed.
bool HasShaderInterpreter();

// Number of tokens of a shader token stream up to and including its end token (0x0000FFFF), skipping
// comment tokens; 0 when no end token is found within `limit` tokens.
std::size_t ShaderTokenCount(const DWORD* function, std::size_t limit = 65536);

}  // namespace platform::d3d8
