// CGameScript_ParticleSpriteTask: small pictures that drift across the playing field from one edge in a given
// direction, drawn additively (snow, petals, sparks). Each frame it tries `count` times to spawn a particle, each
// try with a chance of 1 in 1,000, and keeps at most count x 20; the pictures of the first slots move faster
// (x 1.2 down to x 0.8). A load runs 1,000 updates at once so that the field starts filled. Counts above
// kMaxCount are taken as kMaxCount (one log line): the count drives loops every frame.
//
// CGameScript_SoundTask: one sound of a script, with its category's level applied on top of the script's own.
//
// The random numbers of every particle task come from one shared generator (seeded from the clock on first use;
// SetParticleRandomSeed reseeds it). Only the game thread touches it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "gamebase/task/task.h"
#include "scriptframe/script/script_sprite_task.h"
#include "sound/soundex/sound_ex.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

// The generator the particle tasks share.
Base::Math::CRandom& ParticleRandom();
// Seeds the shared generator (tests and tools that need a repeatable field).
void SetParticleRandomSeed(std::uint32_t seed);

struct ScriptParticle {
  bool dead = false;
  std::int32_t textureIndex = 0;
  float x = 0.0f;
  float y = 0.0f;
  float vx = 0.0f;
  float vy = 0.0f;
};

class CGameScript_ParticleSpriteTask : public GameBase::CTaskBase {
 public:
  static constexpr int kSlotCount = 5;
  static constexpr int kMaxCount = 1000;
  static constexpr int kWarmUpUpdates = 1000;
  static constexpr int kLimitPerCount = 20;
  static constexpr std::uint32_t kSpawnChance = 1000;

  CGameScript_ParticleSpriteTask(GameBase::CTexturePool* pool, std::int32_t areaWidth, std::int32_t areaHeight);
  ~CGameScript_ParticleSpriteTask() override { Release(); }

  // Always true: a name that cannot be loaded leaves its slot empty (logged once per file).
  bool Load(const std::string (&fileNames)[kSlotCount], int angle, int speed, int count);
  void Release();
  void SetAlpha(int value);
  int GetAlpha() const { return m_Alpha; }
  bool IsLoaded() const { return m_Loaded; }
  int GetCount() const { return m_Count; }
  const std::vector<ScriptParticle>& GetParticles() const { return m_Particles; }

  void Update() override;
  void Draw() override;

 private:
  void _Spawn();

  std::int32_t m_AreaWidth;
  std::int32_t m_AreaHeight;
  bool m_Loaded = false;
  std::array<CPooledTexture, kSlotCount> m_Textures;
  std::array<SIZE, kSlotCount> m_Sizes{};
  std::int32_t m_Angle = 0;
  std::int32_t m_Speed = 0;
  std::int32_t m_Count = 0;
  std::vector<ScriptParticle> m_Particles;  // in spawn order
  std::int32_t m_Alpha = 255;
};

class CGameScript_SoundTask : public GameBase::CTaskBase {
 public:
  static constexpr int kFullLevel = 1000;

  CGameScript_SoundTask() = default;
  ~CGameScript_SoundTask() override { m_Sound.Release(); }

  // Loads the sound; false with one log line naming the file when it cannot be loaded.
  bool Load(const std::string& fileName);
  // The script's level (0-1000); the sound plays at level x category level / 1000.
  bool SetVolume(int level);
  int GetVolume() const { return m_Volume; }
  // The script's level becomes level at once; the sound fades to it over ms.
  void FadeVolume(int level, int ms) {
    m_Volume = level;
    m_Sound.FadeVolume(LevelFor(level), ms);
  }
  void SetCategoryVolume(int level) { m_CategoryVolume = level; }
  int GetCategoryVolume() const { return m_CategoryVolume; }
  void SetCategory(int category) { m_Category = category; }
  int GetCategory() const { return m_Category; }
  // The level the sound plays at for a script level.
  int LevelFor(int level) const { return level * m_CategoryVolume / kFullLevel; }
  Base::Sound::CSoundEx& GetSound() { return m_Sound; }

  void Update() override {}
  void Draw() override {}

 private:
  Base::Sound::CSoundEx m_Sound;
  std::int32_t m_CategoryVolume = kFullLevel;
  std::int32_t m_Volume = kFullLevel;
  std::int32_t m_Category = 0;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
