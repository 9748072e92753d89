// The scene-script compiler: parses a whole buffer in one pass and writes the bytecode of its top-level code
// (a function named "main" that takes only `this`) and of every function in it. The first error ends the
// compile; nothing of it is kept.
//
// Nesting (brackets, blocks, functions, chains of prefix operators and assignments) is capped instead of
// recursing without bound, as are the slots and constants of one function and the jump distance; going past a
// cap is a compile error at the line where it happens.
#pragma once

#include "squirrel/compiler/bytecode.h"
#include "squirrel/compiler/compile_error.h"

#include <memory>
#include <string_view>

namespace VaduZiriZOV4er::Squirrel {

inline constexpr int kMaxNesting = 200;
inline constexpr uint32_t kMaxSlots = 250;        // `this`, parameters, locals and temporaries of one call
inline constexpr uint32_t kMaxConstants = 65536;  // per function
inline constexpr uint32_t kMaxFreeVariables = 250;

// The top-level function of `buffer`, or null with *error filled (source = `source`).
std::unique_ptr<FunctionProto> Compile(std::string_view buffer, std::string_view source, CompileError* error);

}  // namespace VaduZiriZOV4er::Squirrel
