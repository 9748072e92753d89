// The noise layers: a flickering noise laid over the whole picture. Every few updates a new window of half the
// noise image's size is picked at random and stretched to the image's own size (or to 0.8 or 0.625 of it on
// the smaller screen classes). CTalkCgImageNoise takes "sys\noise2_small.bmp" and picks a new window every 4th
// update; CTalkCgImageNoiseEx takes the creator's file and picks one every 2nd update. Both are this one class
// with the file and the period as its parameters.
//
// The layer ignores every layer property (position, scale, rotation, bright, shake offset, motions, show and
// hide): setters do nothing and getters answer the neutral values. GetSize answers the width and height given
// at creation, not the image's. With the screen effects off nothing is drawn while the window goes on
// changing.
//
// Create may run on the picture manager's loader thread before the layer is placed; everything else runs on
// the game thread. No lock.
#pragma once

#include "base/math/random.h"
#include "graphics3d/texture/texture.h"
#include "talk/image/cg_image_task_base.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameBase {
class CTexturePool;
}

namespace VaduZiriZOV4er::GameLibrary {

class CTalkCgImageNoiseLayer : public ITalkCgImageTaskBase {
 public:
  static constexpr const char* kNoiseFile = "sys\\noise2_small.bmp";

  // period: the window changes on every period-th update.
  CTalkCgImageNoiseLayer(int kind, int period, GameBase::CTexturePool* pool);
  ~CTalkCgImageNoiseLayer() override;

  void Update() override;
  void Draw() override;
  int GetKind() override { return m_Kind; }
  void GetSize(int* width, int* height) override;

  // Unload, then the sizes kept and the noise image taken from the pool; false (unloaded) when it cannot be
  // loaded.
  bool Create(const std::string& file, int width, int height);
  void Unload();

  int GetWindowX() const { return m_WindowX; }
  int GetWindowY() const { return m_WindowY; }
  Base::Math::CRandom& GetRandomGenerator() { return m_Random; }

 private:
  const int m_Kind;
  const int m_Period;
  GameBase::CTexturePool* m_pPool;
  Base::Graphics::Graphics3D::ITexture* m_pTexture = nullptr;
  Base::Math::CRandom m_Random;
  std::int32_t m_Counter = 0;
  std::int32_t m_WindowX = 0;
  std::int32_t m_WindowY = 0;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
};

class CTalkCgImageNoise final : public CTalkCgImageNoiseLayer {
 public:
  explicit CTalkCgImageNoise(GameBase::CTexturePool* pool = nullptr) : CTalkCgImageNoiseLayer(CG_TASK_NOISE, 4, pool) {}
  bool Create(int width, int height) { return CTalkCgImageNoiseLayer::Create(kNoiseFile, width, height); }
};

class CTalkCgImageNoiseEx final : public CTalkCgImageNoiseLayer {
 public:
  explicit CTalkCgImageNoiseEx(GameBase::CTexturePool* pool = nullptr)
      : CTalkCgImageNoiseLayer(CG_TASK_NOISE_EX, 2, pool) {}
};

}  // namespace VaduZiriZOV4er::GameLibrary
