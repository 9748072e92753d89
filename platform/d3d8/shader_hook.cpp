/*
 * Keeps one process-wide shader interpreter behind a mutex, handed out as shared pointers to an
 * immutable copy, and measures token streams by walking to their end token.
 */
#include "platform/d3d8/shader_hook.h"

#include <memory>
#include <mutex>

#include "platform/d3d8/internal.h"

namespace platform::d3d8 {
namespace {

std::mutex g_interpreterMutex;
std::shared_ptr<const ShaderInterpreter> g_interpreter;

}  // namespace

void SetShaderInterpreter(const ShaderInterpreter& interpreter) {
  std::lock_guard lock(g_interpreterMutex);
  // An interpreter with only pixelInputs or decodePixel set counts as empty too.
  if (!interpreter.runVertex && !interpreter.runPixel && !interpreter.validateVertex && !interpreter.validatePixel)
    g_interpreter.reset();
  else
    g_interpreter = std::make_shared<const ShaderInterpreter>(interpreter);
}

bool HasShaderInterpreter() {
  std::lock_guard lock(g_interpreterMutex);
  return g_interpreter && g_interpreter->runVertex && g_interpreter->runPixel;
}

// The returned pointer keeps its interpreter alive after another replaces it.
std::shared_ptr<const ShaderInterpreter> CurrentShaderInterpreter() {
  std::lock_guard lock(g_interpreterMutex);
  return g_interpreter;
}

std::size_t ShaderTokenCount(const DWORD* function, std::size_t limit) {
  if (!function) return 0;
  // Token 0 is the version; comment tokens (low word 0xFFFE) carry their length in bits 16-30.
  std::size_t i = 1;
  while (i < limit) {
    const DWORD token = function[i];
    if (token == 0x0000FFFFu) return i + 1;
    if ((token & 0xFFFFu) == 0xFFFEu) {
      // 0x0003FFFE moves i by 4, itself and three comment tokens, so 0x0000FFFF inside a comment
      // does not end the stream; a length reaching past limit gives 0.
      i += 1 + ((token >> 16) & 0x7FFFu);
      continue;
    }
    ++i;
  }
  return 0;
}

}  // namespace platform::d3d8
