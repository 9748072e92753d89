// Pixel programs decoded once into operations over whole spans (the software device's DecodedPixelProgram).
//
// Decoding walks the program once, with every register component standing for a value: a constant, an input
// (a texture-coordinate or colour component), a span of floats an operation computes, or one channel of
// sampled texels. An instruction whose sources are all constants is computed there and then; a mov of a value
// its clamp cannot change is that value; an operation whose result neither a later instruction nor r0 at the
// end reads is dropped, and so is the interpolation of inputs only such operations read. What is left is a
// list of operations, each one loop over the span (vector lanes, no branch per pixel), that a run goes
// through without looking at the program again.
//
// Each loop does the interpreter's float arithmetic in the interpreter's order, so the results are the same bit
// for bit (tests compare them with PixelShaderRunner):
// - A source modifier m(x) is x·mul + add: none (1, −0), neg (−1, −0), bias (1, −0.5), −bias (−1, 0.5),
//   bx2 (2, −1), −bx2 (−2, 1), 1−x (−1, 1), x2 (2, −0), −x2 (−2, −0). Multiplying by ±1 or ±2 is exact and
//   x + (−0) is x for every x (signed zeros included), so each gives what the modifier's own expression gives
//   (0.5 − x is −x + 0.5, 1 − 2x is −2x + 1).
// - Sampled channels become c / 255 rounded to float, as the device's sampler gives them to the interpreter.
// - r0 packs as the device packs the interpreter's result: round(clamp(c, 0, 1)·255); a channel that is a
//   texel's own channel packs as that byte (c / 255 as a float, times 255, rounds back to c for every c).
// No loop uses a fused multiply-add.
#pragma once

#include <memory>

#include "platform/d3d8/shader_hook.h"
#include "platform/d3dx8/shader_program.h"

namespace platform::d3dx {

// The program with its constants (kPixelConstants rows, clamped to [-1, 1] as the runner clamps them; null
// reads 0). The program must be a pixel program as DecodeShader accepts it.
std::shared_ptr<const d3d8::DecodedPixelProgram> DecodePixelProgram(const ShaderProgram& program,
                                                                    const float (*constants)[4]);

}  // namespace platform::d3dx
