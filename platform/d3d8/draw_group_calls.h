// The device's draw groups for the system's code: draws into one render texture between the two calls are kept
// and drawn together, band by band, at the end (or earlier, when the device needs them drawn); the pixels are
// those of the draws one by one. Groups do not nest. See draw_group.h.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace platform::d3d8 {

void BeginDrawGroup(IDirect3DDevice8* device);
// D3DERR_INVALIDCALL when a kept draw's pixel program refused to run (or for a null device).
HRESULT EndDrawGroup(IDirect3DDevice8* device);

}  // namespace platform::d3d8
