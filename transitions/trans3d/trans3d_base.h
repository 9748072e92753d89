// Screen transitions: the interface every transition implements, its ids and draw types, and the factory
// interface that makes a transition from its id.
//
// A transition animates the change from the old picture (the task set live before) to the new one. The driver
// asks the transition which pictures it needs (its draw type), captures them as textures and calls the one draw
// operation of that type every frame with the progress: 0 at the start rising to 1024 at the end for a plain
// transition (0..255 and back for the flush fade). The bases below hold the end rules that the old-picture,
// new-picture and both-picture transitions share, so that each class only draws its effect in between.
#pragma once

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DDevice;
class CD3DVertexBuffer;
class ITexture;

// The transition ids; ids outside -1..56 are made as Trans_None.
enum Trans3DId : std::int32_t {
  Trans_Flush = -1,
  Trans_None = 0,
  Trans_Fade = 1,
  Trans_BitmapFade = 2,
  Trans_Bit1 = 3,
  Trans_Bit2 = 4,
  Trans_Bit3 = 5,
  Trans_Mosaic1 = 6,
  Trans_MosaicFade1 = 7,
  Trans_Mosaic2 = 8,
  Trans_MosaicFade2 = 9,
  Trans_Mosaic3 = 10,
  Trans_MosaicFade3 = 11,
  Trans_Wave1 = 12,
  Trans_Wave2 = 13,
  Trans_Wave3 = 14,
  Trans_Wave4 = 15,
  Trans_Wave5 = 16,
  Trans_Wave6 = 17,
  Trans_Zoom1 = 18,
  Trans_ZoomFade1 = 19,
  Trans_Zoom2 = 20,
  Trans_ZoomFade2 = 21,
  Trans_RotateZoom1 = 22,
  Trans_RotateZoomFade1 = 23,
  Trans_RotateZoom2 = 24,
  Trans_RotateZoomFade2 = 25,
  Trans_RotateZoom3 = 26,
  Trans_RotateZoomFade3 = 27,
  Trans_RotateZoom4 = 28,
  Trans_RotateZoomFade4 = 29,
  Trans_TriangleBreak1 = 30,
  Trans_TriangleBreakFade1 = 31,
  Trans_TriangleBreak2 = 32,
  Trans_TriangleBreakFade2 = 33,
  Trans_TriangleBreak3 = 34,
  Trans_TriangleBreakFade3 = 35,
  Trans_TriangleBreak4 = 36,
  Trans_TriangleBreakFade4 = 37,
  Trans_Blur1 = 38,
  Trans_Blur2 = 39,
  Trans_Blur3 = 40,
  Trans_Blind1 = 41,
  Trans_BlindFade1 = 42,
  Trans_Blind2 = 43,
  Trans_BlindFade2 = 44,
  Trans_Blind3 = 45,
  Trans_BlindFade3 = 46,
  Trans_Blind4 = 47,
  Trans_BlindFade4 = 48,
  Trans_Blind5 = 49,
  Trans_BlindFade5 = 50,
  Trans_Blind6 = 51,
  Trans_BlindFade6 = 52,
  Trans_Zoom3 = 53,
  Trans_ZyamiZyami1 = 54,
  Trans_ZyamiZyami2 = 55,
  Trans_FlushFade = 56,
};

// Which pictures the driver captures and which draw operation it calls (the value of GetDrawType).
enum Trans3DDrawType : std::int32_t {
  Trans3DDraw_None = 0,    // nothing captured; Draw over the new picture
  Trans3DDraw_Old = 1,     // the old picture; DrawOld over the new picture
  Trans3DDraw_New = 2,     // both; DrawNew over the old picture
  Trans3DDraw_OldNew = 3,  // both; DrawOldNew covers the screen itself
};

// The progress at and above which a transition shows its end picture.
constexpr int kTrans3DProgressEnd = 1023;

class ITrans3DBase {
 public:
  virtual int GetDrawType() = 0;
  // The bodies here draw nothing and return false; each class overrides the one of its draw type.
  virtual bool Draw(CD3DDevice* device, int progress);
  virtual bool DrawOld(CD3DDevice* device, ITexture* oldPicture, int progress);
  virtual bool DrawNew(CD3DDevice* device, ITexture* newPicture, int progress);
  virtual bool DrawOldNew(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture, int progress);
  virtual ~ITrans3DBase() = default;
};

class ITrans3DFactory {
 public:
  // A new transition for the id (owned by the caller until Destroy), or null.
  virtual ITrans3DBase* Create(Trans3DId id) = 0;
  // Deletes a transition of Create; null is ignored.
  virtual void Destroy(ITrans3DBase* transition) = 0;
  virtual ~ITrans3DFactory() = default;
};

// Old-picture transitions (type 1): below progress 1 the old picture unchanged, from 1023 on nothing (true).
class CTrans3DOldPictureBase : public ITrans3DBase {
 public:
  int GetDrawType() override { return Trans3DDraw_Old; }
  bool DrawOld(CD3DDevice* device, ITexture* oldPicture, int progress) final;

 protected:
  // The effect for 1 <= progress <= 1022, device and picture given.
  virtual bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, int progress) = 0;
};

// New-picture transitions (type 2): up to progress 0 nothing (true), from 1023 on the new picture unchanged.
class CTrans3DNewPictureBase : public ITrans3DBase {
 public:
  int GetDrawType() override { return Trans3DDraw_New; }
  bool DrawNew(CD3DDevice* device, ITexture* newPicture, int progress) final;

 protected:
  virtual bool _DrawStep(CD3DDevice* device, ITexture* newPicture, int progress) = 0;
};

// Both-picture transitions (type 3): up to progress 0 the old picture, from 1023 on the new one, unchanged.
class CTrans3DOldNewPictureBase : public ITrans3DBase {
 public:
  int GetDrawType() override { return Trans3DDraw_OldNew; }
  bool DrawOldNew(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture, int progress) final;

 protected:
  virtual bool _DrawStep(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture, int progress) = 0;
};

// Fills buffer with the four vertices of a strip (dynamic, default pool, made for one draw and not rebuilt after
// a device reset). False when it cannot be made or locked.
bool Trans3DFillStrip(CD3DVertexBuffer* buffer, const void* vertices, std::uint32_t stride, std::uint32_t fvf);

// A white colour with the alpha: (alpha << 24) | 0xFFFFFF.
constexpr std::uint32_t Trans3DAlpha(int alpha) {
  return (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | 0xFFFFFFu;
}

// The colour of a picture that fades with the transition: the new picture in with alpha p / 4, the old one
// out with 255 - p / 4.
constexpr std::uint32_t Trans3DFadeColor(bool newPicture, int progress) {
  return Trans3DAlpha(newPicture ? progress >> 2 : 255 - (progress >> 2));
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
