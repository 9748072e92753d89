// libFuzzer target: every input goes through the scene-script compiler and, when it compiles, a bounded run of
// the machine (see tests/squirrel/script_fuzz.h). Built by fuzz/CMakeLists.txt with clang only.
#include "tests/squirrel/script_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  script_fuzz::CompileAndRun({reinterpret_cast<const char*>(data), size});
  return 0;
}
