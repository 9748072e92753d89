/*
 * Runs six kinds of particle effects and wraps them as a layer of the image manager. A row of
 * rules per kind tells the shared emitter code how to spawn, where to place and when to remove
 * particles; Setup loads the pictures, Start clears the list and gives the kind its opening, and
 * Draw batches the particles that meet the screen. Emitters of one kind share a random generator,
 * which is used under its lock. The layer owns one emitter, forwards its calls to it, and must
 * have created it before those calls have an effect. The manager's allocator advances a new layer
 * by a number of updates before handing it over.
 */
#include "talk/image/cg_image_particle.h"

#include "base/debug/debug_print.h"
#include "base/math/matrix.h"
#include "base/math/sin_table.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

// The Direct3D 8 values of D3DFMT_A8R8G8B8 and D3DPOOL_MANAGED.
constexpr int kCgImageParticleFormatA8R8G8B8 = 21;
constexpr int kCgImageParticlePoolManaged = 1;

// How a kind spawns, where its particles start and when they go.
enum class Spawn { kBurst, kFountain, kDrift };
enum class CgImageParticlePlace { kOrigin, kRing, kField };
enum class End { kFaded, kFull, kLeftField };

// 512 units make a turn and a table entry of 65536 is 1.0. The mask also wraps negative angles: -1
// becomes 511.
float Sin512(std::int64_t a) { return static_cast<float>(Base::Math::CSinTable::Entry(static_cast<int>(a & 511))) / 65536.0f; }
// The cosine is the sine a quarter turn (128 units) further on.
float Cos512(std::int64_t a) { return Sin512(a + 128); }

// Saturating float -> int, NaN as 0.
std::int64_t Trunc(double v) {
  // std::clamp passes NaN through, and converting NaN or a value beyond int64 to an integer is
  // undefined, hence this test and the limits below.
  if (std::isnan(v)) return 0;
  return static_cast<std::int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

}  // namespace

// Each kind is one row of these values, so the shared spawn and move code needs no tests on the
// kind number. A negative outwards turns the flight towards the centre.
struct CParticleBase::Rules {
  Spawn spawn;
  CgImageParticlePlace place;
  float alphaStart;
  float alphaRate;  // valpha = alphaRate x speed
  float outwards;   // the signed speed s = outwards x 8 x speed
  bool window;      // directions pass the window
  bool headStart;   // OnStart runs 1000 frames
  End end;
};

namespace {
using Rules = CParticleBase::Rules;
// Kinds 0-5.
const Rules kRules[] = {
    {Spawn::kBurst, CgImageParticlePlace::kOrigin, 255.0f, -3.0f, 1.0f, true, false, End::kFaded},
    {Spawn::kBurst, CgImageParticlePlace::kRing, 0.0f, 4.0f, -1.0f, true, false, End::kFull},
    {Spawn::kFountain, CgImageParticlePlace::kOrigin, 255.0f, -4.0f, 1.0f, true, false, End::kFaded},
    {Spawn::kFountain, CgImageParticlePlace::kRing, 0.0f, 4.0f, -1.0f, true, false, End::kFull},
    {Spawn::kDrift, CgImageParticlePlace::kField, 255.0f, 0.0f, 1.0f, false, false, End::kLeftField},
    {Spawn::kDrift, CgImageParticlePlace::kField, 255.0f, 0.0f, 1.0f, false, true, End::kLeftField},
};
// At speed 1 a drifting particle moves 6 to 10 pixels a step and the field is 1536 wide, so 1000
// steps are enough to spread particles over all of it.
constexpr int kHeadStartSteps = 1000;

// amount x per / 1000 as a count of at most the generator's range; 0 for nothing.
std::uint32_t PerMilleCount(std::int32_t amount, std::int64_t per) {
  // Multiplied in 64 bits, since a large amount times 60 leaves int32. An amount of 1000 with per
  // 30 gives 30; zero and negative amounts give 0.
  const std::int64_t n = static_cast<std::int64_t>(amount) * per / 1000;
  return n <= 0 ? 0u : static_cast<std::uint32_t>(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

// ---- the emitter --------------------------------------------------------------------------------------------

bool CParticleBase::InWindow(int direction, int arcCenter, int arcWidth) {
  const std::int64_t h = arcWidth / 2;
  const std::int64_t lo = (static_cast<std::int64_t>(arcCenter) - h) % 512;
  const std::int64_t hi = (static_cast<std::int64_t>(arcCenter) + h) % 512;
  // Equal ends pass every direction. That happens for a width of 0 or 1, and for a full turn such
  // as centre 300, width 512, where both ends are 44.
  if (lo == hi) return true;
  if (lo < hi) return lo <= direction && direction <= hi;
  // The window runs over the end of the turn: centre 500 and width 100 give lo 450 and hi 38, so
  // 450-511 and 0-38 pass, both ends included.
  return direction >= lo || direction <= hi;
}

bool CParticleBase::Setup(const ParticleInitializeInfo& info) {
  m_Info = info;
  bool ok = true;
  for (int i = 0; i < kTextureCount; ++i) {
    const std::string& file = info.file[static_cast<std::size_t>(i)];
    // An unnamed slot is no failure; it stays without a texture, and _ChooseTexture passes over
    // it.
    if (file.empty()) continue;
    if (!m_Textures[static_cast<std::size_t>(i)].LoadFromFile(file.c_str(), kCgImageParticleFormatA8R8G8B8, kCgImageParticlePoolManaged, false)) {
      LogPictureFailure(file);
      // The remaining pictures are still tried, so each one that fails gets its own log entry.
      ok = false;
    }
  }
  return ok;
}

void CParticleBase::Release() {
  m_Info.Clear();
  for (auto& texture : m_Textures) texture.Release();
}

bool CParticleBase::HasTexture() {
  return std::any_of(m_Textures.begin(), m_Textures.end(), [](auto& t) { return t.IsCreated(); });
}

void CParticleBase::Start() {
  // Cleared before OnStart, because OnStart may already add a burst or run the head start.
  m_Particles.clear();
  m_bRunning = true;
  OnStart();
}

void CParticleBase::Update() {
  if (m_bRunning) Step();
}

// Draws slots until it hits a loaded one, so each loaded slot is equally likely within the
// evenness of the generator. With no texture loaded it would not return: callers must check
// HasTexture first. They must also hold the generator's lock.
int CParticleBase::_ChooseTexture(Base::Math::CRandom& random) {
  for (;;) {
    const int t = static_cast<int>(random.GenRand() % kTextureCount);
    if (m_Textures[static_cast<std::size_t>(t)].IsCreated()) return t;
  }
}

// The spawn loops ask this on each turn, so a full list ends them early instead of drawing random
// numbers for particles that _Add would drop. The flag keeps the log to one line instead of one
// for each refused particle.
bool CParticleBase::_HasRoom() {
  if (m_Particles.size() < kMaxParticles) return true;
  if (!m_bFullLogged) {
    DebugPrintAlways("CParticleBase: パーティクルが上限(%zu)に達したため生成を止めます", kMaxParticles);
    m_bFullLogged = true;
  }
  return false;
}

void CParticleBase::_Add(const Particle& p) {
  if (_HasRoom()) m_Particles.push_back(p);
}

// One particle of kinds 0-3 in the direction (0-511).
void CParticleBase::_Spawn(Base::Math::CRandom& random, float direction) {
  const int a = static_cast<int>(direction);
  const float speed = m_Info.param1;
  // Signed: negative for the ring kinds, so the velocities below point back to the centre.
  const float s = m_Rules.outwards * 8.0f * speed;
  Particle p;
  p.texture = _ChooseTexture(random);
  p.x = m_Info.param6;
  p.y = m_Info.param7;
  if (m_Rules.place == CgImageParticlePlace::kRing) {
    // At speed 1 s is -8, so the start is 504 out and the centre is reached after 63 steps. Alpha
    // rises by 4 a step and passes 255 on step 64, so the particle is removed just as it arrives.
    const float r = 512.0f + s;
    p.x += static_cast<float>(Trunc(Cos512(a) * r));
    p.y += static_cast<float>(Trunc(Sin512(a) * r));
  }
  p.alpha = m_Rules.alphaStart;
  // Speed scales the fade along with the flight, so the distance covered hardly depends on it:
  // kind 0 at speed 1 loses 3 a step and is gone after 85 steps, 680 pixels out.
  p.valpha = m_Rules.alphaRate * speed;
  p.vx = Cos512(a) * s;
  p.vy = Sin512(a) * s;
  p.amplitude = m_Info.param2 * 30.0f;
  p.phase = 0.0f;
  p.phaseSpeed = 0.6f * s;
  _Add(p);
}

void CParticleBase::_Burst() {
  if (!HasTexture()) return;
  const std::uint64_t n = PerMilleCount(m_Info.param5, 30);
  if (n == 0) return;
  // Held for the whole burst. _Spawn draws from the generator without locking, and it must stay
  // so: std::mutex cannot be locked twice by one thread.
  std::lock_guard<std::mutex> lock(m_Generator.lock);
  // Particle i flies in direction i x 512 / n. The particles of one direction are a run of i, from the first i
  // with i x 512 >= direction x n, so the burst goes direction by direction: a window that passes little costs
  // no turns for the particles it drops, whatever the amount.
  const auto first = [n](std::uint64_t direction) { return (direction * n + 511u) / 512u; };
  for (std::uint64_t direction = 0; direction < 512 && _HasRoom(); ++direction) {
    if (!InWindow(static_cast<int>(direction), m_Info.param3, m_Info.param4)) continue;
    // With n 30, first(17) is 1 and first(18) is 2, so direction 17 gets particle 1 alone.
    // first(512) is n, so with an open window each particle is visited once.
    for (std::uint64_t i = first(direction), end = first(direction + 1); i < end && _HasRoom(); ++i)
      _Spawn(m_Generator.random, static_cast<float>(direction));
  }
}

void CParticleBase::_StepKind() {
  // A burst kind gets its particles in OnStart alone; here it only moves them.
  if (HasTexture() && m_Rules.spawn != Spawn::kBurst) {
    std::lock_guard<std::mutex> lock(m_Generator.lock);
    Base::Math::CRandom& random = m_Generator.random;
    if (m_Rules.spawn == Spawn::kFountain) {
      // The count is drawn anew at each step, and the cap bounds the time spent under the lock
      // whatever the amount.
      const std::uint32_t n = std::min(random.GetRandom(PerMilleCount(m_Info.param5, 6)), kMaxSpawnTries);
      for (std::uint32_t i = 0; i < n && _HasRoom(); ++i) {
        const int direction = static_cast<int>(random.GenRand() & 511u);
        // A direction outside the window uses up its try, so a narrow window gives fewer
        // particles, not denser ones.
        if (InWindow(direction, m_Info.param3, m_Info.param4)) _Spawn(random, static_cast<float>(direction));
      }
    } else {
      const std::uint32_t tries = std::min(random.GetRandom(PerMilleCount(m_Info.param5, 60)), kMaxSpawnTries);
      const float speed = m_Info.param1;
      // For the drift kinds param3 is the common heading of all particles, not the centre of a
      // window.
      const float heading = static_cast<float>(m_Info.param3);
      for (std::uint32_t i = 0; i < tries && _HasRoom(); ++i) {
        // One try in ten spawns: an amount of 1000 allows about 60 tries a step and so around 6
        // particles at most on average.
        if (random.GenRand() % 10 != 0) continue;
        Particle p;
        // Two turns, which Sin512 folds into one, so the starts are spread evenly in angle on an
        // ellipse around (640, 300). It spans x -128 to 1408 and y -212 to 812, the limits _Move
        // tests; change them together.
        const std::uint32_t a = random.GenRand() & 1023u;
        p.x = Cos512(a) * 768.0f + 640.0f;
        p.y = Sin512(a) * 512.0f + 300.0f;
        p.alpha = 255.0f;
        p.valpha = 0.0f;
        // From -100 to 99, which varies the speed by up to a quarter: at param1 1, v lies between
        // 6 and just under 10.
        const int d = static_cast<int>(random.GenRand() % 200u) - 100;
        const float v = 8.0f * speed + 2.0f * speed * static_cast<float>(d) / 100.0f;
        p.vx = Cos512(static_cast<std::int64_t>(heading)) * v;
        p.vy = Sin512(static_cast<std::int64_t>(heading)) * v;
        p.amplitude = m_Info.param2 * 30.0f;
        // A random phase keeps particles from wobbling in step; those made by _Spawn all begin at
        // 0.
        p.phase = static_cast<float>(random.GenRand() & 1023u);
        p.phaseSpeed = 0.6f * v;
        p.texture = _ChooseTexture(random);
        _Add(p);
      }
    }
  }
  // Outside the lock, since moving needs no random numbers. It runs without textures too, and
  // moves the particles spawned in this step.
  _Move();
}

void CParticleBase::_Move() {
  const End end = m_Rules.end;
  // The predicate also advances the particle, so a single pass over the list moves everything and
  // picks out what has ended.
  const auto gone = [end](Particle& p) {
    p.x += p.vx;
    p.y += p.vy;
    p.alpha += p.valpha;
    p.phase += p.phaseSpeed;
    switch (end) {
      case End::kFaded: return p.alpha <= 0.0f;
      case End::kFull: return p.alpha >= 255.0f;
      // One direction still inside is enough to live: heading right and down, a particle at x
      // 1500, y 400 stays until y passes 812. One without any velocity goes at once.
      case End::kLeftField:
        // Alive while still inside the spawn ellipse's box in a direction it travels.
        return !((p.vx < 0 && p.x >= -128.0f) || (p.vx > 0 && p.x <= 1408.0f) || (p.vy < 0 && p.y >= -212.0f) ||
                 (p.vy > 0 && p.y <= 812.0f));
    }
    return false;
  };
  m_Particles.erase(std::remove_if(m_Particles.begin(), m_Particles.end(), gone), m_Particles.end());
}

void CParticleBase::Draw() {
  m_Drawn = 0;
  if (!m_bRunning) return;
  Base::Graphics::Graphics3D::CD3DDevice* device = Base::Graphics::Graphics3D::CD3DDeviceReference::GetDevice();
  m_Batch.Begin(Base::Graphics::Graphics3D::BlendGroup::kAdd,
                device != nullptr ? device->GetViewport() : D3DVIEWPORT8{0, 0, 0, 0, 0.0f, 1.0f});
  for (const Particle& p : m_Particles) {
    auto& texture = m_Textures[static_cast<std::size_t>(p.texture)];
    // A particle keeps only a slot number, and Release frees the textures without clearing the
    // list.
    if (!texture.IsCreated()) continue;
    // The wobble pushes the sprite across its path.
    const double d = (p.vx == 0.0f && p.vy == 0.0f) ? 0.0 : std::atan2(p.vy, p.vx);
    // The phase may grow without limit, because Sin512 wraps it to one turn.
    const double w = Sin512(Trunc(p.phase)) * p.amplitude;
    const double ox = std::cos(d + 1.5707964) * w;
    const double oy = std::sin(d + 1.5707964) * w;
    const SIZE size = texture.GetSize();
    // p.x and p.y are the sprite's centre; the halving is in whole pixels, so a width of 5 moves
    // it by 2.
    const double left = p.x - size.cx / 2 + ox;
    const double top = p.y - size.cy / 2 + oy;
    // Culled unless the box (one pixel wider on each side) meets the screen.
    if (Trunc(left) - 1 >= kScreenWidth || Trunc(left + size.cx) + 1 <= 0 || Trunc(top) - 1 >= kScreenHeight ||
        Trunc(top + size.cy) + 1 <= 0)
      continue;
    // The fade goes into red, green and blue while alpha stays 255: p.alpha 128 with m_Alpha 255
    // gives 0xFF808080. The clamp is needed because p.alpha can pass 255 or fall below 0.
    const std::int64_t b = std::clamp<std::int64_t>(Trunc(p.alpha * m_Alpha / 255.0), 0, 255);
    const std::uint32_t colour = 0xFF000000u | static_cast<std::uint32_t>(b) * 0x010101u;
    Base::Math::Matrix4x4 m;
    Base::Math::MatrixTranslation(m, static_cast<float>(left), static_cast<float>(top), 0.0f);
    const Base::Graphics::Graphics3D::RectF whole{0.0f, 0.0f, static_cast<float>(size.cx), static_cast<float>(size.cy)};
    m_Batch.AddMatrixRectAt(texture, m, 0.0f, 0.0f, whole, colour);
    ++m_Drawn;
  }
  m_Batch.Draw();
}

// Each kind has its own generator, so all six are reseeded, each under its lock because an emitter
// may be drawing from it. Repeatable results also need the same order of draws in the spawn code.
void CParticleBase::SeedRandom(std::uint32_t seed) {
  const auto reseed = [seed](Generator& g) {
    std::lock_guard<std::mutex> lock(g.lock);
    g.random.SetSeed(seed);
  };
  reseed(CParticleOfKind<0>::SharedGenerator());
  reseed(CParticleOfKind<1>::SharedGenerator());
  reseed(CParticleOfKind<2>::SharedGenerator());
  reseed(CParticleOfKind<3>::SharedGenerator());
  reseed(CParticleOfKind<4>::SharedGenerator());
  reseed(CParticleOfKind<5>::SharedGenerator());
}

template <int Kind>
CParticleOfKind<Kind>::CParticleOfKind() : CParticleBase(kRules[Kind], SharedGenerator()) {}

template <int Kind>
CParticleBase::Generator& CParticleOfKind<Kind>::SharedGenerator() {
  // One generator per kind, built on first use; the language makes that construction thread-safe,
  // but later use needs the generator's lock.
  static Generator generator;
  return generator;
}

template <int Kind>
void CParticleOfKind<Kind>::OnStart() {
  const Rules& rules = kRules[Kind];
  if (rules.spawn == Spawn::kBurst) _Burst();
  // Only kind 5 sets this: its field is already filled when first drawn, while kind 4 starts
  // empty.
  if (rules.headStart) {
    for (int i = 0; i < kHeadStartSteps; ++i) Step();
  }
}

// The templates are defined in this source, so each kind must be instantiated here to link from
// elsewhere. A new kind also needs a row in kRules, a reseed in SeedRandom and a case in Create.
template class CParticleOfKind<0>;
template class CParticleOfKind<1>;
template class CParticleOfKind<2>;
template class CParticleOfKind<3>;
template class CParticleOfKind<4>;
template class CParticleOfKind<5>;

// ---- the layer ----------------------------------------------------------------------------------------------

CTalkCgImageParticle1::~CTalkCgImageParticle1() { _Discard(); }

// Does nothing without an emitter, so Create and the destructor can both call it at any time.
void CTalkCgImageParticle1::_Discard() {
  if (!m_pEmitter) return;
  m_pEmitter->Stop();
  m_pEmitter->Release();
  m_pEmitter.reset();
}

bool CTalkCgImageParticle1::Create(int kind, const ParticleInitializeInfo& info) {
  _Discard();
  switch (kind) {
    case 0: m_pEmitter = std::make_unique<CParticle1>(); break;
    case 1: m_pEmitter = std::make_unique<CParticle2>(); break;
    case 2: m_pEmitter = std::make_unique<CParticle3>(); break;
    case 3: m_pEmitter = std::make_unique<CParticle4>(); break;
    case 4: m_pEmitter = std::make_unique<CParticle5>(); break;
    case 5: m_pEmitter = std::make_unique<CParticle6>(); break;
    // The old emitter is already gone here, so an unknown kind leaves the layer empty and its
    // forwarding calls do nothing.
    default: return false;
  }
  m_Kind = kind;
  // After a failed load the emitter is kept but not started; the next _Discard releases the
  // textures that did load.
  if (!m_pEmitter->Setup(info)) return false;
  m_pEmitter->Start();
  return true;
}

void CTalkCgImageParticle1::Initialize() {
  if (m_pEmitter) m_pEmitter->Initialize();
}
void CTalkCgImageParticle1::Update() {
  if (m_pEmitter) m_pEmitter->Update();
}
void CTalkCgImageParticle1::Draw() {
  // Without a config the effects count as on. Update does not ask, so particles keep moving while
  // hidden and reappear further along.
  const bool effects = config == nullptr || config->GetSetting(Setting::kEffects) != 0;
  if (m_pEmitter && effects) m_pEmitter->Draw();
}
void CTalkCgImageParticle1::OnResetDevice() {
  if (m_pEmitter) m_pEmitter->OnResetDevice();
}
void CTalkCgImageParticle1::Suspend() {
  if (m_pEmitter) m_pEmitter->Suspend();
}
void CTalkCgImageParticle1::Resume() {
  if (m_pEmitter) m_pEmitter->Resume();
}
void CTalkCgImageParticle1::Finalize() {
  if (m_pEmitter) m_pEmitter->Finalize();
}

void CTalkCgImageParticle1::GetPos(int* x, int* y) {
  if (x != nullptr) *x = m_X;
  if (y != nullptr) *y = m_Y;
}

void CTalkCgImageParticle1::GetShakeOffset(int* x, int* y) {
  if (x != nullptr) *x = m_ShakeX;
  if (y != nullptr) *y = m_ShakeY;
}

void CTalkCgImageParticle1::SetBright(int value) {
  m_Bright = value;
  if (m_pEmitter) m_pEmitter->SetAlpha(value);
}

// ---- the manager's allocator ------------------------------------------------------------------------------

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocParticle1(const GraphicsData& params,
                                                                          const CgLayerSettings&) {
  auto layer = std::make_unique<CTalkCgImageParticle1>();
  layer->config = m_pConfig;
  layer->manager = this;
  // On failure the unique_ptr destroys the layer, and its destructor releases whatever was loaded.
  if (!layer->Create(params.particleParam, params.particle)) {
    DebugPrintAlways("パーティクル作成失敗:種類 %d", params.particleParam);
    return nullptr;
  }
  // Run before the layer is handed over, so that it first appears with its particles under way.
  for (int i = 0; i < CTalkCgImageParticle1::kAdvanceSteps; ++i) layer->Update();
  return layer;
}

}  // namespace VaduZiriZOV4er::GameLibrary
