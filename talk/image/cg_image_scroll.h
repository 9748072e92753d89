// The scrolling layers: one image that moves endlessly along one axis and repeats without a seam. The layer's
// position is the scroll offset, advanced by the speed (pixels per update) every update and wrapped by the
// image's size along the axis; the image is drawn four times in a row (offsets +1, 0, -1, -2 image lengths) so
// that an image at least as long as the screen always covers it. CTalkCgImageScrollX scrolls horizontally in
// the 1280-wide layout scaled to the screen width; CTalkCgImageScrollY scrolls vertically in screen pixels
// (never scaled). Both are this one class with the axis as its parameter.
//
// The layer keeps a rotation about a pivot, a draw mode (0 normal, 1 additive, 2 subtractive, any other draws
// nothing), a shake offset (drawn while the screen effects are on) and a bright that is not clamped: its value
// lands in the colour's alpha byte as bright x 2^24 in 32 bits, so 256 (the value after Create) draws
// transparent; the talk's command sets 255 (the manager clamps its own bright command). There is no show or
// hide state and no motion play. Suspend and Resume unload and reload the image.
//
// Create may run on the picture manager's loader thread before the layer is placed; everything else runs on
// the game thread. No lock.
#pragma once

#include "graphics3d/texture/texture.h"
#include "talk/image/cg_image_task_base.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

class CTalkCgImageScroll : public ITalkCgImageTaskBase {
 public:
  enum class Axis { kX, kY };

  explicit CTalkCgImageScroll(Axis axis) : m_Axis(axis) {}
  ~CTalkCgImageScroll() override { m_Texture.Release(); }

  void Update() override;
  void Draw() override;
  void Suspend() override { m_Texture.Unload(); }
  void Resume() override { m_Texture.Reload(); }

  int GetKind() override { return m_Axis == Axis::kX ? CG_TASK_SCROLL_X : CG_TASK_SCROLL_Y; }
  void SetPos(int x, int y) override;
  void GetPos(int* x, int* y) override;
  void SetRotate(int angle, int cx, int cy) override;
  void GetRotate(int* angle, int* cx, int* cy) override;
  void SetBright(int value) override { m_Bright = value; }
  int GetBright() override { return m_Bright; }
  void SetDrawMode(int mode) override { m_DrawMode = mode; }
  int GetDrawMode() override { return m_DrawMode; }
  void SetShakeOffset(int x, int y) override;
  void GetShakeOffset(int* x, int* y) override;
  void GetSize(int* width, int* height) override;

  // The image of the file (A8R8G8B8, managed) and the speed; place, rotation and bright reset. False when the
  // image cannot be loaded.
  bool Create(const std::string& file, float speed);

  // The exact scroll offset (GetPos truncates it).
  float GetPosX() const { return m_X; }
  float GetPosY() const { return m_Y; }

 private:
  const Axis m_Axis;
  Base::Graphics::Graphics3D::CTextureMulti m_Texture;
  float m_X = 0.0f;
  float m_Y = 0.0f;
  std::int32_t m_ShakeX = 0;
  std::int32_t m_ShakeY = 0;
  std::int32_t m_Bright = 256;
  float m_Speed = 0.0f;
  std::int32_t m_Angle = 0;
  std::int32_t m_CentreX = 0;
  std::int32_t m_CentreY = 0;
  std::int32_t m_DrawMode = 0;
};

class CTalkCgImageScrollX final : public CTalkCgImageScroll {
 public:
  CTalkCgImageScrollX() : CTalkCgImageScroll(Axis::kX) {}
};

class CTalkCgImageScrollY final : public CTalkCgImageScroll {
 public:
  CTalkCgImageScrollY() : CTalkCgImageScroll(Axis::kY) {}
};

}  // namespace VaduZiriZOV4er::GameLibrary
