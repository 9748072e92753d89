#include "transitions/trans3d/trans3d_blind.h"

#include "graphics3d/texture/texture.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

constexpr int kSlatPitch = 32;

constexpr bool IsSlats(BlindKind kind) { return kind == BlindKind::kSlatsDown || kind == BlindKind::kSlatsRight; }
// Strips stacked along y (horizontal strips) or along x.
constexpr bool AlongY(BlindKind kind) {
  return kind == BlindKind::kSlatsDown || kind == BlindKind::kBandsDown || kind == BlindKind::kBandsUp;
}

// The strip at offset s from its starting edge, open by o pixels, drawn at its own place.
template <BlindKind Kind>
void DrawOpening(ITexture* picture, const SIZE& size, int s, int o, std::uint32_t argb) {
  const int w = size.cx, h = size.cy;
  int left = 0, top = 0, right = w, bottom = h;
  switch (Kind) {
    case BlindKind::kSlatsDown:
    case BlindKind::kBandsDown: top = s, bottom = s + o; break;
    case BlindKind::kSlatsRight:
    case BlindKind::kBandsRight: left = s, right = s + o; break;
    case BlindKind::kBandsUp: top = h - s - o, bottom = h - s; break;
    case BlindKind::kBandsLeft: left = w - s - o, right = w - s; break;
  }
  const RectF source{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                     static_cast<float>(bottom)};
  picture->DrawRect(source.left, source.top, source, argb);
}

}  // namespace

template <BlindKind Kind, bool Fade>
bool CTrans3DBlindBase<Kind, Fade>::_DrawStep(CD3DDevice*, ITexture* newPicture, int progress) {
  const SIZE size = newPicture->GetSize();
  const std::uint32_t argb = Fade ? Trans3DAlpha(progress >> 2) : 0xFFFFFFFFu;
  const int extent = AlongY(Kind) ? size.cy : size.cx;
  if (IsSlats(Kind)) {
    const int opening = progress * kSlatPitch / 1024;
    if (extent <= 0) return true;
    for (int s = 0; s < extent; s += kSlatPitch) DrawOpening<Kind>(newPicture, size, s, opening, argb);
    return true;
  }
  if (extent <= 15) return false;
  const int band = extent >> 4;
  const int run = band + 4 * extent / band;
  const int front = progress * run / 1024;
  for (int i = 0; front - 4 * i > 0; ++i) {
    const int s = i * band;
    DrawOpening<Kind>(newPicture, size, s, std::min(band, front - 4 * i), argb);
    if (s + band >= extent) return true;
  }
  return false;
}

template class CTrans3DBlindBase<BlindKind::kSlatsDown, false>;
template class CTrans3DBlindBase<BlindKind::kSlatsDown, true>;
template class CTrans3DBlindBase<BlindKind::kSlatsRight, false>;
template class CTrans3DBlindBase<BlindKind::kSlatsRight, true>;
template class CTrans3DBlindBase<BlindKind::kBandsDown, false>;
template class CTrans3DBlindBase<BlindKind::kBandsDown, true>;
template class CTrans3DBlindBase<BlindKind::kBandsRight, false>;
template class CTrans3DBlindBase<BlindKind::kBandsRight, true>;
template class CTrans3DBlindBase<BlindKind::kBandsUp, false>;
template class CTrans3DBlindBase<BlindKind::kBandsUp, true>;
template class CTrans3DBlindBase<BlindKind::kBandsLeft, false>;
template class CTrans3DBlindBase<BlindKind::kBandsLeft, true>;

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
