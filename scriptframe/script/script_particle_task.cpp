/*
 * Moves a field of drifting pictures and plays a script's sound at a mixed level. Load fills the
 * texture slots and then runs Update many times; Update rolls for spawns, has _Spawn append
 * particles, moves them and erases those that have left the area, and Draw reads the resulting
 * list. Particles refer to their texture by slot index, so the list and the slots are emptied
 * together. All tasks draw from one generator, so tasks running side by side change each other's
 * sequence.
 */
#include "scriptframe/script/script_particle_task.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/debug/debug_print.h"
#include "base/util/utility.h"

namespace VaduZiriZOV4er::GameFrameWithScript {



namespace {

std::unique_ptr<Base::Math::CRandom>& SharedRandom() {
  static std::unique_ptr<Base::Math::CRandom> random;
  return random;
}

// Speed factors of the five slots: the pictures of the first slots move faster.
constexpr float kSlotSpeed[CGameScript_ParticleSpriteTask::kSlotCount] = {1.2f, 1.1f, 1.0f, 0.9f, 0.8f};

}  // namespace

Base::Math::CRandom& ParticleRandom() {
  auto& random = SharedRandom();
  if (random == nullptr) random = std::make_unique<Base::Math::CRandom>();
  return *random;
}

// To repeat a field, call this before Load, since the warm-up there already draws numbers.
void SetParticleRandomSeed(std::uint32_t seed) { ParticleRandom().SetSeed(seed); }

// ---- CGameScript_ParticleSpriteTask ---------------------------------------------------------------------------

CGameScript_ParticleSpriteTask::CGameScript_ParticleSpriteTask(GameBase::CTexturePool* pool,
                                                               std::int32_t areaWidth, std::int32_t areaHeight)
    : m_AreaWidth(areaWidth), m_AreaHeight(areaHeight) {
  for (CPooledTexture& texture : m_Textures) texture.SetPool(pool);
}

bool CGameScript_ParticleSpriteTask::Load(const std::string (&fileNames)[kSlotCount], int angle, int speed,
                                          int count) {
  // Comes first because it also zeroes angle, speed and count, and a slot that stays empty keeps
  // the 0 x 0 size set there.
  Release();
  if (count > kMaxCount) {
    DebugPrintAlways("CGameScript_ParticleSpriteTask::Load() 個数 %d は多すぎるため %d にします", count,
                     kMaxCount);
    count = kMaxCount;
  }
  m_Angle = angle;
  m_Speed = speed;
  m_Count = count;
  m_Loaded = true;
  for (int i = 0; i < kSlotCount; ++i) {
    if (fileNames[i].empty()) continue;  // an unused slot: nothing to load, nothing to report
    if (m_Textures[i].Take("CGameScript_ParticleSpriteTask::Load()", fileNames[i], true)) {
      m_Sizes[i] = m_Textures[i].GetSize();
    }
  }
  // Needs m_Loaded, the textures and their sizes in place, or Update would spawn nothing. With a
  // count of 100 this makes 100,000 tries, so about 100 spawns.
  for (int i = 0; i < kWarmUpUpdates; ++i) Update();
  m_Alpha = 255;
  return true;
}

void CGameScript_ParticleSpriteTask::Release() {
  m_Loaded = false;
  m_Angle = m_Speed = m_Count = 0;
  m_Particles.clear();
  for (int i = 0; i < kSlotCount; ++i) {
    m_Textures[i].Release();
    m_Sizes[i] = SIZE{0, 0};
  }
}

// The clamp keeps the value within the top colour byte in Draw; 256 would be shifted out and give
// 0.
void CGameScript_ParticleSpriteTask::SetAlpha(int value) { m_Alpha = std::clamp(value, 0, 255); }

// At least one slot must hold a texture, which Update checks, or the slot search would never end.
// With only slots 0 and 1 filled, a draw of 3 goes on to 4 and then 0.
void CGameScript_ParticleSpriteTask::_Spawn() {
  Base::Math::CRandom& random = ParticleRandom();
  int slot = static_cast<int>(random.GenRand() % kSlotCount);
  while (m_Textures[slot].Get() == nullptr) slot = (slot + 1) % kSlotCount;
  const auto width = static_cast<float>(m_AreaWidth), height = static_cast<float>(m_AreaHeight);
  const auto w = static_cast<float>(m_Sizes[slot].cx), h = static_cast<float>(m_Sizes[slot].cy);
  // A random place along an edge, reaching half the edge beyond both ends.
  const auto along = [&random](std::int32_t length) {
    return static_cast<float>(random.GetRandom(static_cast<std::uint32_t>(std::max(0, 2 * length)))) -
           static_cast<float>(length) * 0.5f;
  };
  ScriptParticle p;
  p.textureIndex = slot;
  const int a = m_Angle;
  // The particle starts at the edge it moves away from: 0 degrees enters at the left, 90 at the
  // bottom.
  if ((a >= 0 && a <= 45) || (a >= 315 && a <= 360)) {
    p.x = -w;
    p.y = along(m_AreaHeight);
  } else if (a >= 46 && a <= 135) {
    p.x = along(m_AreaWidth);
    p.y = height;
  } else if (a >= 136 && a <= 225) {
    p.x = width;
    p.y = along(m_AreaHeight);
  } else {
    p.x = along(m_AreaWidth);
    p.y = -h;
  }
  // Signed arithmetic throughout: a draw below a third of the speed slows the particle rather than wrapping.
  const auto jitter = static_cast<std::int32_t>(random.GetRandom(static_cast<std::uint32_t>(std::max(0, m_Speed))));
  // For a speed of 30, a draw of 0 gives 29.0 and a draw of 24 gives 31.4.
  const float v = static_cast<float>(m_Speed) + static_cast<float>(jitter - m_Speed / 3) / 10.0f;
  // Ranges from -33 to 66, which turns the path by -0.55 to 1.1 degrees.
  const auto turn = static_cast<std::int32_t>(random.GenRand() % 100u) - 33;
  const float degrees = static_cast<float>(a) + static_cast<float>(turn) / 60.0f;
  const float radians = degrees * 3.1415927f / 180.0f;
  p.vx = std::cos(radians) * v * kSlotSpeed[slot];
  // Negated because y grows downwards while 90 degrees means up.
  p.vy = -std::sin(radians) * v * kSlotSpeed[slot];
  m_Particles.push_back(p);
}

void CGameScript_ParticleSpriteTask::Update() {
  if (!m_Loaded) return;
  const bool anyTexture =
      std::any_of(m_Textures.begin(), m_Textures.end(), [](const CPooledTexture& t) { return t.Get() != nullptr; });
  const std::size_t limit = static_cast<std::size_t>(std::max(0, m_Count)) * kLimitPerCount;
  Base::Math::CRandom& random = ParticleRandom();
  for (int i = 0; i < m_Count; ++i) {
    // The roll stands first, so each try uses up a number even when the field is full.
    if (random.GenRand() % kSpawnChance == 0 && m_Particles.size() < limit && anyTexture) _Spawn();
  }
  const auto width = static_cast<float>(m_AreaWidth), height = static_cast<float>(m_AreaHeight);
  for (ScriptParticle& p : m_Particles) {
    if (p.dead) continue;
    p.x += p.vx;
    p.y += p.vy;
    const SIZE& size = m_Sizes[p.textureIndex];
    // Tests just the side the particle is heading for, as it starts outside the opposite one and
    // would otherwise die before coming into view.
    if (p.vx >= 0.0f ? p.x > width : p.x < -static_cast<float>(size.cx)) p.dead = true;
    if (p.vy >= 0.0f ? p.y > height : p.y < -static_cast<float>(size.cy)) p.dead = true;
  }
  const auto dead = [](const ScriptParticle& p) { return p.dead; };
  m_Particles.erase(std::remove_if(m_Particles.begin(), m_Particles.end(), dead), m_Particles.end());
}

void CGameScript_ParticleSpriteTask::Draw() {
  if (!m_Loaded) return;
  Base::Math::Matrix4x4 unit;
  Base::Math::MatrixScaling(unit, 1.0f, 1.0f, 0.0f);
  const std::uint32_t colour = (static_cast<std::uint32_t>(m_Alpha) << 24) | 0xFFFFFFu;
  for (const ScriptParticle& p : m_Particles) {
    // The texture needs no null check: _Spawn picks filled slots, and Release clears the particles
    // too.
    if (!p.dead) m_Textures[p.textureIndex].Get()->DrawAddMatrixAt(unit, p.x, p.y, colour);
  }
}

// ---- CGameScript_SoundTask ------------------------------------------------------------------------------------

bool CGameScript_SoundTask::Load(const std::string& fileName) {
  if (m_Sound.Load(fileName)) return true;
  DebugPrintOnce(Base::FileSubject(fileName), "CGameScript_SoundTask::Load() 音を読み込めません: %s",
                 fileName.c_str());
  return false;
}

// m_Volume keeps the script's own level, while the sound gets the scaled one: 800 with a category
// level of 500 plays at 400.
bool CGameScript_SoundTask::SetVolume(int level) {
  m_Volume = level;
  return m_Sound.SetVolumeLevel(LevelFor(level));
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
