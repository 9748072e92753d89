// A compile error: the message, the source name and the position (lines and columns from 1, a column counts
// bytes). The lexer and the compiler throw it; Compile catches it and hands it to its caller.
#pragma once

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Squirrel {

struct CompileError {
  std::string message;
  std::string source;
  int32_t line = 0;
  int32_t column = 0;
};

}  // namespace VaduZiriZOV4er::Squirrel
