#include "transitions/trans3d/trans3d_blind.h"

#include "graphics3d/texture/texture.h"

#include <algorithm>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

constexpr int kSlatPitch = 32;

constexpr bool IsSlats(BlindKind kind) { return kind == BlindKind::kSlatsDown || kind == BlindKind::kSlatsRight; }
// Strips stacked along y (horizontal strips) or along x.
constexpr bool AlongY(BlindKind kind) {
  return kind == BlindKind::kSlatsDown || kind == BlindKind::kBandsDown || kind == BlindKind::kBandsUp;
}

// The open strips of one frame, each at its own place, drawn as one list: strips never overlap, so the list
// gives the pixels of drawing them one by one. Strips open by nothing draw nothing and are left out.
template <BlindKind Kind>
class Openings {
 public:
  explicit Openings(const SIZE& size) : size_(size) {}

  // The strip at offset s from its starting edge, open by o pixels.
  void Add(int s, int o) {
    if (o <= 0) return;
    const int w = size_.cx, h = size_.cy;
    int left = 0, top = 0, right = w, bottom = h;
    switch (Kind) {
      case BlindKind::kSlatsDown:
      case BlindKind::kBandsDown: top = s, bottom = s + o; break;
      case BlindKind::kSlatsRight:
      case BlindKind::kBandsRight: left = s, right = s + o; break;
      case BlindKind::kBandsUp: top = h - s - o, bottom = h - s; break;
      case BlindKind::kBandsLeft: left = w - s - o, right = w - s; break;
    }
    rects_.push_back(RectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                           static_cast<float>(bottom)});
  }
  void Draw(ITexture* picture, std::uint32_t argb) const {
    if (!rects_.empty()) picture->DrawStretchList(rects_.data(), rects_.data(), rects_.size(), argb);
  }

 private:
  SIZE size_;
  std::vector<RectF> rects_;
};

}  // namespace

template <BlindKind Kind, bool Fade>
bool CTrans3DBlindBase<Kind, Fade>::_DrawStep(CD3DDevice*, ITexture* newPicture, int progress) {
  const SIZE size = newPicture->GetSize();
  const std::uint32_t argb = Fade ? Trans3DAlpha(progress >> 2) : 0xFFFFFFFFu;
  const int extent = AlongY(Kind) ? size.cy : size.cx;
  Openings<Kind> openings(size);
  if (IsSlats(Kind)) {
    const int opening = progress * kSlatPitch / 1024;
    if (extent <= 0) return true;
    for (int s = 0; s < extent; s += kSlatPitch) openings.Add(s, opening);
    openings.Draw(newPicture, argb);
    return true;
  }
  if (extent <= 15) return false;
  const int band = extent >> 4;
  const int run = band + 4 * extent / band;
  const int front = progress * run / 1024;
  for (int i = 0; front - 4 * i > 0; ++i) {
    const int s = i * band;
    openings.Add(s, std::min(band, front - 4 * i));
    if (s + band >= extent) {
      openings.Draw(newPicture, argb);
      return true;
    }
  }
  openings.Draw(newPicture, argb);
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
