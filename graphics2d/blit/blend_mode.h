// The five modes of the software blend, chosen from the alpha planes present and the colour-key flag.
#pragma once

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

struct BlendBlitMode {
  enum : int {
    Opacity = 0,    // no plane on either side, colour key off
    ColorKey = 1,   // no plane on either side, colour key on
    SrcAlpha = 2,   // source plane only
    DstAlpha = 3,   // destination plane only
    BothAlpha = 4,  // planes on both sides
  };
};

constexpr int ChooseBlendMode(bool dstPlane, bool srcPlane, bool colorKeyEnabled) {
  if (dstPlane) return srcPlane ? BlendBlitMode::BothAlpha : BlendBlitMode::DstAlpha;
  if (srcPlane) return BlendBlitMode::SrcAlpha;
  return colorKeyEnabled ? BlendBlitMode::ColorKey : BlendBlitMode::Opacity;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
