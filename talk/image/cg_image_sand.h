// The particle overlays of the talk: sand (blowing grains) and rain (a shower of streaks, or a burst of fading
// streaks from one point) over one particle-field scheme. A field keeps an ordered list of particles; every
// update adds a few at its edges (or its emitter), moves each one in a straight line at its own speed and
// drops those that have left the field on the side they are heading to. Positions are integers in sixteenths
// of a pixel, moved by the 512-entry sine table with a truncating arithmetic shift; random numbers are drawn in
// a fixed order, so a seeded field always gives the same particles.
//
// Adding, every update, only while the living count c is at most the limit M: GetRandom(M / 128) when
// c < M / 3, else GetRandom(M / 24), at least 5. A script's limit may be anything, so the live count is also
// capped at kMaxLive, far above any scene's (the first time the cap holds particles back the layer logs one
// line). Products of a speed and a sine entry, and positions, are 64-bit: no script value overflows, and
// ordinary values give the exact integer results. A negative speed counts as 0 where it bounds a random draw.
//
// The layers ignore the layer properties (position, bright and shake offset are stored only), have no show or
// hide state and play no motions. With the screen effects off nothing is drawn while the particles move on.
// Create runs 1000 updates so the layer starts with a full field.
//
// Create may run on the picture manager's loader thread before the layer is placed (it reads only the
// settings copied for the build); everything else runs on the game thread. No lock.
#pragma once

#include "base/math/random.h"
#include "graphics3d/texture/quad_batch.h"
#include "graphics3d/texture/texture.h"
#include "talk/image/cg_image_task_base.h"

#include <array>
#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

// A grain or a drop.
struct CgParticle {
  bool alive = true;
  std::int32_t kind = 0;       // which of the three images
  std::int64_t x = 0;          // sixteenths of a pixel
  std::int64_t y = 0;
  std::int32_t direction = 0;  // 0-511: 0 right, 128 up
  std::int64_t speed = 0;      // sixteenths of a pixel per update
  std::int64_t screenX = 9999; // pixels, 9999 until the first move
  std::int64_t screenY = 9999;
  float scale = 1.0f;          // sand: the grain image's size factor
  std::int32_t leftAlpha = -128;  // burst rain: the fade of the streak's two ends
  std::int32_t rightAlpha = 0;

  bool operator==(const CgParticle&) const = default;
};

class CTalkCgImageParticleField : public ITalkCgImageTaskBase {
 public:
  static constexpr std::size_t kMaxLive = 10000;
  static constexpr int kPrerunUpdates = 1000;

  void Update() override;

  void SetPos(int x, int y) override;
  void GetPos(int* x, int* y) override;
  void SetBright(int value) override { m_Bright = value; }
  int GetBright() override { return m_Bright; }
  void SetShakeOffset(int x, int y) override;
  void GetShakeOffset(int* x, int* y) override;

  const std::vector<CgParticle>& GetParticles() const { return m_Particles; }
  Base::Math::CRandom& GetRandomGenerator() { return m_Random; }
  bool IsActive() const { return m_bActive; }
  // The draws the last Draw made of its grains or drops (they go as a few lists).
  std::size_t GetDrawCount() const { return m_Batch.GetDrawCount(); }
  // The speed of a new particle of the kind from the layer's speed (draws one number unless its bound is 0).
  std::int64_t NewSpeed(int kind);

 protected:
  // One update: particles added, each moved (burst rain fades it), the dead removed. widthClass: the screen
  // class that scales a burst's emitter.
  void _Step(int widthClass);
  // Activates the layer and runs the updates that fill the field.
  void _Start(int widthClass);
  // One new particle, its random numbers drawn in the kind's order.
  virtual CgParticle _NewParticle(int widthClass) = 0;
  // Whether a moved particle has left the field on the side it is heading to.
  virtual bool _HasLeft(const CgParticle& p) const = 0;
  virtual void _AfterMove(CgParticle&) {}
  bool _IsEffectsOn() const;
  int _WidthClass() const;
  // The part of the image that holds any alpha, two texels wider each way (the whole image when it cannot be
  // read): drawing only it through the same matrix gives the same pixels, as the rest adds nothing.
  static Base::Graphics::Graphics3D::RectF _VisiblePart(Base::Graphics::Graphics3D::ITexture& image);
  // Whether the rectangle through the matrix may reach the viewport (false only when it lies wholly outside).
  static bool _MayReach(const D3DVIEWPORT8& viewport, const Base::Math::Matrix4x4& m,
                        const Base::Graphics::Graphics3D::RectF& r);
  static D3DVIEWPORT8 _Viewport();
  // Whether a particle past the field's bounds on these sides has left it on the side it is heading to.
  static bool _PastTheSideAhead(int direction, bool right, bool left, bool up, bool down);
  std::uint32_t _Rand() { return m_Random.GenRand(); }
  // GetRandom with a bound that may be negative (then 0, nothing drawn).
  std::uint32_t _RandomBelow(std::int64_t n);

  std::vector<CgParticle> m_Particles;
  Base::Math::CRandom m_Random;
  std::int32_t m_Speed = 0;
  std::int32_t m_Direction = 0;
  std::int32_t m_FieldAngle = 0;
  std::int32_t m_Limit = 0;
  bool m_bActive = false;
  bool m_bCapLogged = false;
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::int32_t m_ShakeX = 0;
  std::int32_t m_ShakeY = 0;
  std::int32_t m_Bright = 0;
  // The frame's quads, drawn as few lists (the pixels of drawing them one by one).
  Base::Graphics::Graphics3D::CQuadBatch m_Batch;
};

// Grains enter from the edges of an 800 x 600 field at the screen's top-left, fly right with a spread of +-20
// at their own speed and size (0 to 20 times the grain image, scaled about its point (32, 32)), and the whole
// field turns by twice the field angle (in 512ths of a turn) about the screen origin. Suspend and Resume unload
// and reload the grain images; a missing image leaves its grains undrawn.
class CTalkCgImageSand : public CTalkCgImageParticleField {
 public:
  static constexpr const char* kGrainFiles[3] = {"parts\\0_000_000.bmp", "parts\\0_000_001.bmp",
                                                 "parts\\0_000_002.bmp"};

  ~CTalkCgImageSand() override;
  void Draw() override;
  void Suspend() override;
  void Resume() override;
  int GetKind() override { return CG_TASK_SAND; }

  // Speed, field angle and grain limit kept, the grain images loaded (a missing one is no failure), the field
  // filled; always true.
  bool Create(int speed, int fieldAngle, int limit);

 protected:
  CgParticle _NewParticle(int widthClass) override;
  bool _HasLeft(const CgParticle& p) const override;

 private:
  std::array<Base::Graphics::Graphics3D::CTextureMulti, 3> m_Images;
  std::array<Base::Graphics::Graphics3D::RectF, 3> m_Visible{};
};

}  // namespace VaduZiriZOV4er::GameLibrary
