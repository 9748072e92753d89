// The particle layer: small additive sprites over the whole 1280 x 720 screen, from one emitter of six kinds:
//   0 a burst flying out from the origin and fading,      1 a burst gathering into the origin from a ring,
//   2 a fountain out from the origin,                    3 a fountain gathering in from the ring,
//   4 a drift of sprites across the screen in one direction (arcCenter), 5 the same drift already under way.
// The record ParticleInitializeInfo carries its numbers as param1-param7 (see talk_data.h): speed, wobble,
// arcCenter, arcWidth, amount, originX, originY. Angles are 512 units a turn. Kinds 0-3 keep only directions
// inside the window arcCenter +- arcWidth / 2; a particle wobbles sideways by wobble x 30 pixels.
//
// Each emitter class (CParticle1-CParticle6 for kinds 0-5) is one row of a table of rules and keeps one random
// generator shared by its objects, seeded from the clock on first use (SeedRandom reseeds them all, for
// tests). A particle list never holds more than kMaxParticles: a kind whose particles never meet their end (kinds
// 2 and 3 at speed 0 or below) stops spawning while it is full, with one log line. A steady emitter tries at most
// kMaxSpawnTries spawns an update, however large its amount (a direction window that passes nothing would
// otherwise spin through them all), and a burst walks its directions, not its particles.
//
// The layer draws only while the screen-effects setting is on; its particles move either way. Sprites whose box
// misses the screen are not drawn. Bright is the emitter's alpha (sprites are drawn as grey levels, so the
// additive blend needs no alpha). The manager's creator advances a new layer 1000 frames, so that a steady
// emitter starts with a full screen.
//
// Threads: a layer is used by one thread at a time (the loader thread builds a preloaded one before the game
// thread takes it). The generator of a class is shared, so its lock (a leaf: nothing is called under it) is
// held while an emitter of the class spawns.
#pragma once

#include "base/math/random.h"
#include "graphics3d/texture/quad_batch.h"
#include "graphics3d/texture/texture.h"
#include "talk/data/talk_data.h"
#include "talk/image/cg_image_task_base.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

struct Particle {
  std::int32_t texture = 0;
  float x = 0.0f;
  float y = 0.0f;
  float alpha = 0.0f;
  float vx = 0.0f;
  float vy = 0.0f;
  float valpha = 0.0f;
  float amplitude = 0.0f;
  float phase = 0.0f;
  float phaseSpeed = 0.0f;
};

class CParticleBase : public GameBase::ITask {
 public:
  static constexpr int kTextureCount = 5;
  static constexpr std::size_t kMaxParticles = 1000;
  static constexpr std::uint32_t kMaxSpawnTries = 4 * kMaxParticles;
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 720;

  ~CParticleBase() override = default;

  // ITask: Update steps while running, Draw draws while running; the rest do nothing.
  void Initialize() override {}
  void Update() override;
  void Draw() override;
  void OnResetDevice() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

  // The parameters and the sprites; false when a named sprite cannot be loaded (the others are still loaded).
  virtual bool Setup(const ParticleInitializeInfo& info);
  virtual void Release();
  virtual bool HasTexture();
  virtual void SetAlpha(int alpha) { m_Alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha); }
  virtual int GetAlpha() { return m_Alpha; }
  // Empties the list, runs and starts the kind (a burst, or a steady emitter's head start).
  virtual void Start();
  virtual void Stop() { m_bRunning = false; }
  virtual bool IsRunning() { return m_bRunning; }
  virtual void OnStart() = 0;
  // One frame: spawn, then move and remove.
  virtual void Step() = 0;

  // Whether a direction (0-511) lies in the window of the centre and width.
  static bool InWindow(int direction, int arcCenter, int arcWidth);
  // Reseeds the generators of all six classes.
  static void SeedRandom(std::uint32_t seed);

  const std::vector<Particle>& GetParticles() const { return m_Particles; }
  const ParticleInitializeInfo& GetInfo() const { return m_Info; }
  Base::Graphics::Graphics3D::CTextureMulti& GetTexture(int index) { return m_Textures[index]; }
  // Sprites drawn by the last Draw (those left after culling).
  std::size_t GetDrawnCount() const { return m_Drawn; }
  // The draws the last Draw made of them (a few lists per sprite texture, in strips of rows).
  std::size_t GetDrawCount() const { return m_Batch.GetDrawCount(); }

  // A kind's rules (one row of the table in the .cpp).
  struct Rules;

 protected:
  // The shared generator of a class and its lock.
  struct Generator {
    std::mutex lock;
    Base::Math::CRandom random;
  };
  CParticleBase(const Rules& rules, Generator& generator) : m_Rules(rules), m_Generator(generator) {}

  void _Burst();
  void _StepKind();

 private:
  void _Spawn(Base::Math::CRandom& random, float direction);
  // False, logged once, while the list is full.
  bool _HasRoom();
  void _Add(const Particle& p);
  int _ChooseTexture(Base::Math::CRandom& random);
  void _Move();

  const Rules& m_Rules;
  Generator& m_Generator;
  ParticleInitializeInfo m_Info;
  std::array<Base::Graphics::Graphics3D::CTextureMulti, kTextureCount> m_Textures;
  std::vector<Particle> m_Particles;
  std::int32_t m_Alpha = 255;
  bool m_bRunning = false;
  bool m_bFullLogged = false;
  std::size_t m_Drawn = 0;
  // The frame's sprites, drawn as a few lists per sprite texture (additive draws give the same pixels in any
  // order).
  Base::Graphics::Graphics3D::CQuadBatch m_Batch;
};

// The six emitter classes: one rules row and one generator each.
template <int Kind>
class CParticleOfKind : public CParticleBase {
 public:
  CParticleOfKind();
  void OnStart() override;
  void Step() override { _StepKind(); }
  static Generator& SharedGenerator();
};

class CParticle1 final : public CParticleOfKind<0> {};
class CParticle2 final : public CParticleOfKind<1> {};
class CParticle3 final : public CParticleOfKind<2> {};
class CParticle4 final : public CParticleOfKind<3> {};
class CParticle5 final : public CParticleOfKind<4> {};
class CParticle6 final : public CParticleOfKind<5> {};

class CTalkCgImageParticle1 : public ITalkCgImageTaskBase {
 public:
  // The manager's creator advances a new layer this many frames.
  static constexpr int kAdvanceSteps = 1000;

  CTalkCgImageParticle1() = default;
  ~CTalkCgImageParticle1() override;

  // Replaces the emitter by one of the kind (0-5) with the parameters and starts it; false for another kind or
  // a sprite that cannot be loaded.
  bool Create(int kind, const ParticleInitializeInfo& info);

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;

  int GetKind() override { return CG_TASK_PARTICLE1; }
  void SetPos(int x, int y) override {
    m_X = x;
    m_Y = y;
  }
  void GetPos(int* x, int* y) override;
  void SetBright(int value) override;
  int GetBright() override { return m_Bright; }
  void SetShakeOffset(int x, int y) override {
    m_ShakeX = x;
    m_ShakeY = y;
  }
  void GetShakeOffset(int* x, int* y) override;

  int GetEmitterKind() const { return m_Kind; }
  CParticleBase* GetEmitter() { return m_pEmitter.get(); }

 private:
  void _Discard();

  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::int32_t m_ShakeX = 0;
  std::int32_t m_ShakeY = 0;
  std::int32_t m_Bright = 255;
  std::int32_t m_Kind = 0;
  std::unique_ptr<CParticleBase> m_pEmitter;
};

}  // namespace VaduZiriZOV4er::GameLibrary
