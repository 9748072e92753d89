// Internal to the software Direct3D device: shared between its source files, not for the system's code.
#pragma once

#include <memory>

#include "platform/d3d8/shader_hook.h"

namespace platform::d3d8 {

// The installed shader interpreter (null when none), kept alive for the duration of a draw.
std::shared_ptr<const ShaderInterpreter> CurrentShaderInterpreter();

}  // namespace platform::d3d8
