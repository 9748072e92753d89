// The pictures of the shared widgets: loaded whole as A8R8G8B8 into the managed pool without colour key. A
// file that cannot be loaded leaves its texture empty, which draws nothing, and is logged once per load.
#pragma once

#include "base/math/matrix.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

namespace WidgetLook {
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// The button sheets of the widgets: one column of five looks, rows 0-4 normal, pointer over, pushed, pushed
// with the pointer over, disabled.
constexpr int kLookRows = 5;
// Texture filters of the device.
constexpr int kPointFilter = 1, kLinearFilter = 2;
}  // namespace WidgetLook

// Loads fileName into texture (releasing what it held); false, with one log line naming owner and file, when
// it cannot be loaded.
bool LoadWidgetPicture(VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& texture, const char* fileName,
                       const char* owner);
// LoadWidgetPicture, then cells views the texture (null when it did not load) as a grid of cols x rows cells.
bool LoadWidgetStrip(VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& texture,
                     VaduZiriZOV4er::GameBase::CDivideTexture& cells, const char* fileName, int cols, int rows,
                     const char* owner);
// The texture when it holds a picture, else null (for buttons and captions, which refuse a null sheet).
VaduZiriZOV4er::Base::Graphics::Graphics3D::ITexture* LoadedOrNull(
    VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& texture);

// translation(x, y) after scaling by s, then m: the layout point (x, y) of a picture drawn at its own (0, 0).
VaduZiriZOV4er::Base::Math::Matrix4x4 LayoutPlacement(float s, float x, float y,
                                                      const VaduZiriZOV4er::Base::Math::Matrix4x4& m);
