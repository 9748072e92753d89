// The geometric transitions that move the picture itself: the rotate-zoom family spins the old or the new
// picture about the screen centre while it scales (tumbling members also turn it about x and y, projected on
// the processor), and the triangle-break family cuts the picture into 64 x 64 cells, two triangles each, that
// fly out tumbling (old picture) or fly in and settle (new picture).
//
// Both compute their geometry from the departure t: t = p for the old picture (it leaves as p grows) and
// t = 1024 - p for the new one (it arrives); t = 0 is the picture whole in its place. Fade twins also fade the
// picture (alpha from p itself). The triangle-break reseeds its generator with 32143 on every call, so the same
// p always gives the same triangles.
#pragma once

#include "transitions/trans3d/trans3d_base.h"

#include <type_traits>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// One picture base per side: the new picture arrives over the old one, the old one leaves over the new one.
template <bool NewPicture>
using Trans3DPictureBase = std::conditional_t<NewPicture, CTrans3DNewPictureBase, CTrans3DOldPictureBase>;

// Tumbling: also turned about x and y (cull mode none while drawing).
template <bool NewPicture, bool Tumbling, bool Fade>
class CTrans3DRotateZoomBase : public Trans3DPictureBase<NewPicture> {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* picture, int progress) override;
};

class CTrans3DRotateZoom1 final : public CTrans3DRotateZoomBase<true, false, false> {};
class CTrans3DRotateZoomFade1 final : public CTrans3DRotateZoomBase<true, false, true> {};
class CTrans3DRotateZoom2 final : public CTrans3DRotateZoomBase<false, false, false> {};
class CTrans3DRotateZoomFade2 final : public CTrans3DRotateZoomBase<false, false, true> {};
class CTrans3DRotateZoom3 final : public CTrans3DRotateZoomBase<true, true, false> {};
class CTrans3DRotateZoomFade3 final : public CTrans3DRotateZoomBase<true, true, true> {};
class CTrans3DRotateZoom4 final : public CTrans3DRotateZoomBase<false, true, false> {};
class CTrans3DRotateZoomFade4 final : public CTrans3DRotateZoomBase<false, true, true> {};

// RandomDirections: every triangle flies its own random way over the full diagonal, else the cells fly
// radially from the centre, those near it farthest.
template <bool NewPicture, bool RandomDirections, bool Fade>
class CTrans3DTriangleBreakBase : public Trans3DPictureBase<NewPicture> {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* picture, int progress) override;
};

class CTrans3DTriangleBreak1 final : public CTrans3DTriangleBreakBase<false, false, false> {};
class CTrans3DTriangleBreakFade1 final : public CTrans3DTriangleBreakBase<false, false, true> {};
class CTrans3DTriangleBreak2 final : public CTrans3DTriangleBreakBase<true, false, false> {};
class CTrans3DTriangleBreakFade2 final : public CTrans3DTriangleBreakBase<true, false, true> {};
class CTrans3DTriangleBreak3 final : public CTrans3DTriangleBreakBase<false, true, false> {};
class CTrans3DTriangleBreakFade3 final : public CTrans3DTriangleBreakBase<false, true, true> {};
class CTrans3DTriangleBreak4 final : public CTrans3DTriangleBreakBase<true, true, false> {};
class CTrans3DTriangleBreakFade4 final : public CTrans3DTriangleBreakBase<true, true, true> {};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
