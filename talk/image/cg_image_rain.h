// The rain layers over the particle field of cg_image_sand.h. CTalkCgImageRain: drops enter from the edges of a
// field of -404 to 1684 by -404 to 1124 pixels and fall rightwards and slightly down (direction 0 to -10), each
// drawn as a thin grey streak (half the drop image's length, 0.3 of its height, alpha 128) turned to its
// motion, and the whole field turned by twice the field angle about (400, 300). CTalkCgImageRainEx: a burst
// from an emitter point (scaled with the screen class) in every direction, each streak fading in along its
// length: the right end gains speed / 50 alpha a update from 0, the left end from -128, both drawn clamped to
// 0-200, so a drop slower than 50 never shows.
//
// The drop images hold the top 20 rows of "sys\rain.bmp"; they are built again after a device reset (the drops
// stay). A missing "sys\rain.bmp" leaves them empty: the layer is made and draws nothing visible.
#pragma once

#include "talk/image/cg_image_sand.h"

#include <array>
#include <memory>

namespace VaduZiriZOV4er::GameLibrary {

class CTalkCgImageRainLayer : public CTalkCgImageParticleField {
 public:
  static constexpr const char* kRainFile = "sys\\rain.bmp";
  static constexpr int kDropRows = 20;

  ~CTalkCgImageRainLayer() override;
  void Draw() override;
  void OnResetDevice() override { _BuildImages(); }

  // The drop image of the kind (the three are alike).
  Base::Graphics::Graphics3D::ITexture& GetDropImage(int kind) { return *m_Images[static_cast<std::size_t>(kind)]; }

 protected:
  explicit CTalkCgImageRainLayer(bool burst);
  // Loads "sys\rain.bmp" and copies its top rows into blank drop images.
  void _BuildImages();
  bool _HasLeft(const CgParticle& p) const override;
  // Adds the burst drop's quad (its two ends' alphas graded along it) to the frame's batch.
  void _AddBurstQuad(Base::Graphics::Graphics3D::ITexture& image, const Base::Math::Matrix4x4& m,
                     const CgParticle& p);

  const bool m_bBurst;
  std::array<std::unique_ptr<Base::Graphics::Graphics3D::IImageTexture>, 3> m_Images;
  std::array<Base::Graphics::Graphics3D::RectF, 3> m_Visible{};
};

class CTalkCgImageRain : public CTalkCgImageRainLayer {
 public:
  CTalkCgImageRain() : CTalkCgImageRainLayer(false) {}
  int GetKind() override { return CG_TASK_RAIN; }
  // Speed, field angle and drop limit kept, the drop images built, the field filled; always true.
  bool Create(int speed, int fieldAngle, int limit);

 protected:
  CgParticle _NewParticle(int widthClass) override;
};

class CTalkCgImageRainEx : public CTalkCgImageRainLayer {
 public:
  CTalkCgImageRainEx() : CTalkCgImageRainLayer(true) {}
  int GetKind() override { return CG_TASK_RAIN_EX; }
  // Speed, drop limit and emitter kept (field angle 0), the drop images built, the field filled with the
  // emitter scaled by the screen class; always true.
  bool Create(int speed, int limit, int emitterX, int emitterY, int widthClass = 0);

 protected:
  CgParticle _NewParticle(int widthClass) override;
  void _AfterMove(CgParticle& p) override;

 private:
  std::int32_t m_EmitterX = 0;
  std::int32_t m_EmitterY = 0;
};

}  // namespace VaduZiriZOV4er::GameLibrary
