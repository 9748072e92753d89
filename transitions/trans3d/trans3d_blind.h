// The blind transitions: the new picture revealed over the old one in strips, each strip drawn unscaled at
// its own place. Slats: a strip every 32 pixels, all opening together by p x 32 / 1024 pixels. Bands: sixteen
// bands of E / 16 pixels (E the height or width) opened one after another from one edge, each starting four
// steps of the front after the one before; when E is not a multiple of 16 a seventeenth band may reach past
// the picture. A band transition is true once a band reaches the far edge, false while the front runs out
// first (and for pictures of 15 pixels or fewer).
#pragma once

#include "transitions/trans3d/trans3d_base.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

enum class BlindKind : int {
  kSlatsDown,   // horizontal slats opening downwards
  kSlatsRight,  // vertical slats opening rightwards
  kBandsDown,   // horizontal bands from the top, opening downwards
  kBandsRight,  // vertical bands from the left, opening rightwards
  kBandsUp,     // horizontal bands from the bottom, opening upwards
  kBandsLeft,   // vertical bands from the right, opening leftwards
};

// Fade: the new picture fades in with alpha p / 4 as it opens.
template <BlindKind Kind, bool Fade>
class CTrans3DBlindBase : public CTrans3DNewPictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* newPicture, int progress) override;
};

class CTrans3DBlind1 final : public CTrans3DBlindBase<BlindKind::kSlatsDown, false> {};
class CTrans3DBlindFade1 final : public CTrans3DBlindBase<BlindKind::kSlatsDown, true> {};
class CTrans3DBlind2 final : public CTrans3DBlindBase<BlindKind::kSlatsRight, false> {};
class CTrans3DBlindFade2 final : public CTrans3DBlindBase<BlindKind::kSlatsRight, true> {};
class CTrans3DBlind3 final : public CTrans3DBlindBase<BlindKind::kBandsDown, false> {};
class CTrans3DBlindFade3 final : public CTrans3DBlindBase<BlindKind::kBandsDown, true> {};
class CTrans3DBlind4 final : public CTrans3DBlindBase<BlindKind::kBandsRight, false> {};
class CTrans3DBlindFade4 final : public CTrans3DBlindBase<BlindKind::kBandsRight, true> {};
class CTrans3DBlind5 final : public CTrans3DBlindBase<BlindKind::kBandsUp, false> {};
class CTrans3DBlindFade5 final : public CTrans3DBlindBase<BlindKind::kBandsUp, true> {};
class CTrans3DBlind6 final : public CTrans3DBlindBase<BlindKind::kBandsLeft, false> {};
class CTrans3DBlindFade6 final : public CTrans3DBlindBase<BlindKind::kBandsLeft, true> {};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
