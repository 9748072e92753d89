#include "transitions/trans3d/trans3d_wave.h"

#include "base/math/sin_table.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/texture/texture.h"

#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

constexpr std::uint32_t kTrans3dWaveWhite = 0xFFFFFFFFu;
constexpr int kStrip = 4;

// The strips of a w x h picture: positions s = 0, 4, 8 ... while s + 3 lies inside.
template <bool Columns, class StripFn>
void ForEachStrip(const SIZE& size, StripFn strip) {
  const int extent = Columns ? size.cx : size.cy;
  for (int s = 0; s + kStrip - 1 < extent; s += kStrip) strip(s);
}

// The strips of one picture, each with its shift, drawn as one list (the same pixels as one draw a strip).
template <bool Columns>
class StripList {
 public:
  explicit StripList(const SIZE& size) : size_(size) {}

  // The strip at s drawn d pixels along its own direction.
  void Add(int s, int d) {
    const float fs = static_cast<float>(s), fd = static_cast<float>(d);
    const float w = static_cast<float>(size_.cx), h = static_cast<float>(size_.cy);
    if (Columns) {
      dst_.push_back(RectF{fs, fd, fs + kStrip, h + fd});
      src_.push_back(RectF{fs, 0.0f, fs + kStrip, h});
    } else {
      dst_.push_back(RectF{fd, fs, w + fd, fs + kStrip});
      src_.push_back(RectF{0.0f, fs, w, fs + kStrip});
    }
  }
  void Draw(ITexture* picture, std::uint32_t argb) const {
    picture->DrawStretchList(dst_.data(), src_.data(), dst_.size(), argb);
  }

 private:
  SIZE size_;
  std::vector<RectF> dst_, src_;
};

// One picture rippling with the amplitude, strip s at table index phase + s.
template <bool Columns>
bool DrawRipple(ITexture* picture, int phase, int amplitude, std::uint32_t argb) {
  const SIZE size = picture->GetSize();
  StripList<Columns> strips(size);
  ForEachStrip<Columns>(size, [&](int s) { strips.Add(s, WaveShift(phase + s, amplitude)); });
  strips.Draw(picture, argb);
  return true;
}

}  // namespace

int WaveShift(int index, int amplitude) {
  const std::int32_t product = Math::CSinTable::Entry(index) * static_cast<std::int32_t>(amplitude);
  return product >> 16;  // arithmetic: toward minus infinity
}

template <bool Columns>
bool CTrans3DWaveOldBase<Columns>::_DrawStep(CD3DDevice*, ITexture* oldPicture, int progress) {
  return DrawRipple<Columns>(oldPicture, progress, progress >> 2, Trans3DAlpha(255 - (progress >> 2)));
}

template <bool Columns>
bool CTrans3DWaveNewBase<Columns>::_DrawStep(CD3DDevice*, ITexture* newPicture, int progress) {
  const int rest = 1024 - progress;
  return DrawRipple<Columns>(newPicture, rest, rest >> 2, Trans3DAlpha(progress >> 2));
}

template <bool Columns>
bool CTrans3DWaveOldNewBase<Columns>::_DrawStep(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture,
                                                 int progress) {
  const SIZE size = newPicture->GetSize();
  device->ClearTarget(0xFF000000u);
  const int amplitude = progress < 512 ? progress >> 1 : (1024 - progress) >> 1;
  const std::uint32_t argb = Trans3DAlpha(progress >> 2);
  // Strips lie side by side and never overlap, so drawing every old strip before every new one gives the pixels
  // of drawing each old strip with its new one over it.
  StripList<Columns> strips(size);
  int phase = progress;
  ForEachStrip<Columns>(size, [&](int s) {
    strips.Add(s, WaveShift(phase, amplitude));
    phase += 8;
  });
  strips.Draw(oldPicture, kTrans3dWaveWhite);
  strips.Draw(newPicture, argb);
  return true;
}

template class CTrans3DWaveOldBase<false>;
template class CTrans3DWaveOldBase<true>;
template class CTrans3DWaveNewBase<false>;
template class CTrans3DWaveNewBase<true>;
template class CTrans3DWaveOldNewBase<false>;
template class CTrans3DWaveOldNewBase<true>;

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
