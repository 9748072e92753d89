// The strike effect: a short scripted sword-strike sequence over the scene (slash pictures uncovered by a wipe,
// sound effects, white flashes, a sideways shake, spark bursts and a final zoom that fades out). The layer task
// CTalkCgImageZangeki (always layer 100001) owns one effect, CZangeki1 to CZangeki5 for variants 0 to 4, which
// runs its sequence one step a frame and then stays finished, drawing what its last step left, until the talk
// deletes the layer.
//
// Every variant is the same machine driven by its own data: a list of what Start loads and a step table whose
// rows are lists of actions (alpha, flash, delay, sound, spark burst, shake, picture loads, wipes, zoom counters
// and their steps, "goes on at once", stop). CZangekiBase runs the table; the five classes only choose their
// data. The sequences work in a fixed 800 x 600 area at the screen origin, at every window size.
//
// A picture number outside the picture table (0-11) loads nothing and ends that wipe at once, so the sequence
// (and the talk's strike wait) still finishes. A picture or sound that cannot be loaded leaves its sprite or
// sound empty (one log line each): it draws or plays nothing and the sequence runs on.
//
// CSparkTexture: spark bursts, each one of two spark pictures centred on a point, drawn additively. A burst's fade
// counts down over 30 draws in the alpha byte of its colour; the additive blend ignores that byte, so a spark
// shows at full strength until it is removed after 35 updates.
//
// Threads: built (Create, Start: files and sounds loaded) on the game thread or the picture manager's loader
// thread; everything else on the game thread. No lock of its own; the sounds take theirs (sound_ex.h).
#pragma once

#include "base/math/counter.h"
#include "gamebase/task/task.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"
#include "sound/soundex/sound_ex.h"
#include "talk/image/cg_image_task_base.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

class CSparkTexture : public GameBase::CTaskBase {
 public:
  struct SparkBurst {
    bool alive = true;
    bool pictureA = true;
    RECT rect{0, 0, 0, 0};    // before the offset
    RECT source{0, 0, 0, 0};  // (0, 0, width, height) of the picture
    Base::Math::CLinearCounter fade;  // 256 to 0 over 30 draws: the alpha byte
    Base::Math::CLinearCounter life;  // 0 to 30 over 35 updates: removed at its end
  };
  static constexpr const char* kPictureA = "zanobj\\zan006-000.bmp";
  static constexpr const char* kPictureB = "zanobj\\zan006-001.bmp";

  // Loads both pictures (a missing one: one log line, its bursts draw nothing).
  void Create();
  // One burst centred on (x, y); its picture is chosen by a generator seeded from the millisecond clock.
  void Burst(int x, int y);
  void Update() override;
  void Draw() override;

  const std::vector<SparkBurst>& GetBursts() const { return m_Bursts; }
  int m_OffsetX = 0;  // added to every burst when drawing; set by the owner
  int m_OffsetY = 0;

 private:
  Base::Graphics::Graphics3D::CTextureMulti m_PictureA;
  Base::Graphics::Graphics3D::CTextureMulti m_PictureB;
  std::vector<SparkBurst> m_Bursts;
};

class CConfigData;

// What one step-table action does (the arguments in Action::v).
enum class ZangekiOp : std::uint8_t {
  kAlpha,     // sprite v0 alpha v1
  kFlash,     // flash v0 frames
  kDelay,     // delay v0 frames
  kSound,     // sound v0 at v1 percent
  kBurst,     // spark burst at (v0, v1)
  kShake,     // shake kind v0 (0: off)
  kLoad,      // sprite v0 loads the file at (v1, v2) with alpha v3
  kPicture,   // sprite v0 loads picture v1 of the picture table (kPictureArg: Start's b) and sets the wipe
  kWipe,      // the wipe of sprite v0 set to direction v1 (ZangekiWipe)
  kWipeStep,  // one wipe step; stays until the wipe ends
  kCounters,  // counters a v0 to v1, b v2 to v3, c v4 to v5, over v6 steps
  kZoom,      // a, b (and with kZoomAlpha c) step; sprite v0's destination (-a, -b, 800 + a, 600 [+ b]); stays
  kGoOn,      // the next step runs in the same frame
  kStop,      // the sequence ends (step 0)
};

enum class ZangekiWipe : std::int32_t { kDown, kUp, kRight, kLeft };

struct ZangekiAction {
  ZangekiOp op;
  std::array<std::int32_t, 7> v{};
  const char* file = nullptr;  // kLoad
};

// One variant's data.
struct ZangekiScript {
  std::array<const char*, 3> sounds{};       // sounds 0-2 (null: unused)
  std::array<const char*, 3> soundsWhenA{};  // replaces the sound when Start's a is non-zero (null: the same)
  int spriteCount = 0;
  bool spark = false;            // a spark texture, drawn after sprite sparkAfter
  int sparkAfter = -1;
  std::vector<ZangekiAction> start;               // run by Start after the sounds are loaded
  std::vector<std::vector<ZangekiAction>> steps;  // row n: step n (row 0 unused)
  std::uint32_t whiteSteps = 0;                    // bit n: step n draws a white background
  bool blackBackground = false;                    // otherwise black (else no background)
};

class CZangekiBase : public GameBase::CTaskBase {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr int kSoundCount = 10;
  static constexpr std::int32_t kPictureArg = -1;  // kPicture: the b of Start
  static constexpr std::int32_t kZoomBottom = 1;   // kZoom v1 flags: the bottom grows by b
  static constexpr std::int32_t kZoomAlpha = 2;    //   and the alpha follows c (c steps too)
  // Makes the effect's sounds (tests give a recording one); the default makes plain CSoundEx.
  using SoundMaker = std::function<std::unique_ptr<Base::Sound::CSoundEx>()>;

  CZangekiBase(CConfigData* config, const ZangekiScript& script, SoundMaker maker = nullptr);
  // The data of variant 0-4.
  static const ZangekiScript& ScriptOf(int variant);
  ~CZangekiBase() override;

  void Update() override;
  void Draw() override;

  virtual void Start(int a, int b);
  virtual void Stop() { m_Step = 0; }
  virtual bool IsFinished() { return m_Step == 0; }
  virtual void UpdateSprites();
  virtual void Step();
  virtual void DrawEffect();

  // -- state, for the talk's wait and for tests
  int GetStep() const { return m_Step; }
  int GetDelay() const { return m_Delay; }
  int GetFlash() const { return m_Flash; }
  int GetShakeKind() const { return m_ShakeKind; }
  int GetShakeCounter() const { return m_ShakeCounter; }
  std::pair<int, int> GetShakeOffset() const { return {m_ShakeX, m_ShakeY}; }
  int GetSpriteCount() const { return static_cast<int>(m_Sprites.size()); }
  GameBase::CSpriteTexture& GetSprite(int i) { return *m_Sprites[static_cast<std::size_t>(i)]; }
  CSparkTexture* GetSpark() { return m_pSpark.get(); }
  Base::Sound::CSoundEx* GetSound(int i) { return m_Sounds[static_cast<std::size_t>(i)].get(); }
  // The level a sound at the percentage gets: percent x (effect volume, settings value 92) / 100 x 10.
  int SoundLevel(int percent) const;
  // The shake offset x of a kind at a counter (kind 1 decays from amplitude 29 to 0 at counter 30; kind 2
  // keeps 20).
  static int ShakeX(int kind, int counter);

 private:
  void _Run(const ZangekiAction& action, bool* stay, bool* goOn);
  void _StartShake(int kind);
  void _StepShake();
  void _Picture(int sprite, int k);
  void _SetWipe(int sprite, ZangekiWipe direction);
  void _WipeStep(bool* stay);
  void _Zoom(const ZangekiAction& action, bool* stay);
  void _Load(int sprite, const char* file, int x, int y, int alpha);
  void _PlaySound(int i, int percent);

  CConfigData* m_pConfig;
  const ZangekiScript& m_Script;
  SoundMaker m_MakeSound;
  std::array<std::unique_ptr<Base::Sound::CSoundEx>, kSoundCount> m_Sounds;
  std::vector<std::unique_ptr<GameBase::CSpriteTexture>> m_Sprites;
  std::unique_ptr<CSparkTexture> m_pSpark;
  int m_Step = 0;
  int m_Delay = 0;
  int m_Flash = 0;
  int m_ShakeKind = 0;
  int m_ShakeX = 0;
  int m_ShakeY = 0;
  int m_ShakeCounter = 0;
  int m_PictureArg = 0;
  // The wipe under way: its sprite (-1: none, the wipe ends at once), direction and counter.
  int m_WipeSprite = -1;
  ZangekiWipe m_WipeDirection = ZangekiWipe::kDown;
  Base::Math::CLinearCounter m_Wipe;
  Base::Math::CLinearCounter m_A;
  Base::Math::CLinearCounter m_B;
  Base::Math::CLinearCounter m_C;
};

// The five variants: CZangeki1 to CZangeki5 run the data of variants 0 to 4.
template <int Variant>
class CZangeki : public CZangekiBase {
 public:
  explicit CZangeki(CConfigData* config, SoundMaker maker = nullptr)
      : CZangekiBase(config, ScriptOf(Variant), std::move(maker)) {}
};
using CZangeki1 = CZangeki<0>;
using CZangeki2 = CZangeki<1>;
using CZangeki3 = CZangeki<2>;
using CZangeki4 = CZangeki<3>;
using CZangeki5 = CZangeki<4>;

class CTalkCgImageZangeki : public ITalkCgImageTaskBase {
 public:
  static constexpr int kVariantCount = 5;

  CTalkCgImageZangeki() = default;
  ~CTalkCgImageZangeki() override;

  // The effect of the variant (0-4) started with (a, b); false, with no effect, for any other variant.
  bool Create(int variant, int a, int b, CZangekiBase::SoundMaker maker = nullptr);
  CZangekiBase* GetEffect() { return m_pEffect.get(); }

  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  // Every property setter is ignored and the getters are neutral (the base's forms); motion plays take effect
  // only when finished, as Update never advances them.
  int GetKind() override { return CG_TASK_ZANGEKI; }

 private:
  std::unique_ptr<CZangekiBase> m_pEffect;
};

}  // namespace VaduZiriZOV4er::GameLibrary
