// The simplest transitions: none, the two colour flashes of the talk's flush command, the cross-fade of the
// old picture, and the zoom family, which scales the old or the new picture about the screen centre.
//
// Zoom scales follow the first quarter of the sine table: S(i) = T[i] / 65536 with i = progress / 8 for the
// growing new picture and (1024 - progress) / 8 for the shrinking old one. Every zoom leaves texture stage 0 at
// point filtering.
#pragma once

#include "transitions/trans3d/trans3d_base.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// The colour the flush clears to: initially opaque white; the flush command stores 0xFF000000 | RGB.
extern std::uint32_t FlushColor;
// The colour of the flush fade: three ints, initially 255 each; only their low bytes reach the screen.
struct Trans3DFlushFadeColor {
  std::int32_t r = 255;
  std::int32_t g = 255;
  std::int32_t b = 255;
};
extern Trans3DFlushFadeColor FlushFadeColor;

// What the flush command stores: the low byte of each parameter for the flush, the values as given for the fade.
void SetFlushColor(int r, int g, int b);
void SetFlushFadeColor(int r, int g, int b);

// No transition: draws nothing and returns true; the new picture shows at once.
class CTrans3DNone : public ITrans3DBase {
 public:
  int GetDrawType() override { return Trans3DDraw_None; }
  bool Draw(CD3DDevice* device, int progress) override;
};

// The whole target cleared to FlushColor for the whole transition.
class CTrans3DFlush : public ITrans3DBase {
 public:
  int GetDrawType() override { return Trans3DDraw_None; }
  bool Draw(CD3DDevice* device, int progress) override;
};

// FlushFadeColor blended over the new picture with the low byte of the progress as its alpha (the fade form of
// the task control runs it 0..255, holds and returns).
class CTrans3DFlushFade : public ITrans3DBase {
 public:
  int GetDrawType() override { return Trans3DDraw_None; }
  bool Draw(CD3DDevice* device, int progress) override;
};

// The old picture over the new one with alpha 255 - progress / 4.
class CTrans3DFade : public CTrans3DOldPictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, int progress) override;
};

// One picture scaled about its centre, point-sampled: the new picture growing over the old one (on
// CTrans3DNewPictureBase) or the old one shrinking over the new one (on CTrans3DOldPictureBase); with Fade the
// picture fades in or out with it.
template <class PictureBase, bool Fade>
class CTrans3DZoomBase : public PictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* picture, int progress) override;
};

class CTrans3DZoom1 final : public CTrans3DZoomBase<CTrans3DNewPictureBase, false> {};
class CTrans3DZoomFade1 final : public CTrans3DZoomBase<CTrans3DNewPictureBase, true> {};
class CTrans3DZoom2 final : public CTrans3DZoomBase<CTrans3DOldPictureBase, false> {};
class CTrans3DZoomFade2 final : public CTrans3DZoomBase<CTrans3DOldPictureBase, true> {};

// The old picture growing from 1 to 1.5 under the new one, which shrinks from 1.5 to 1 and fades in; filtered
// linearly.
class CTrans3DZoom3 : public CTrans3DOldNewPictureBase {
 protected:
  bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture, int progress) override;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
