/*
 * Plays a scripted sword strike over the scene by interpreting one of five step tables. Start
 * loads the sounds and runs the start actions, then each Update shifts the sprites, counts down a
 * delay or runs table rows, and finally advances the flash and the shake. Rows act through one
 * shared set of members (delay, flash, shake, one wipe, three counters), so starting a new wipe or
 * counter set replaces the previous one. A row moves on, repeats next frame while its wipe or zoom
 * is unfinished, or lets the next row run in the same frame. Step 0 means finished, and the layer
 * and the manager query at the end rely on that.
 */
#include "talk/image/cg_image_zangeki.h"

#include "base/debug/debug_print.h"
#include "base/math/random.h"
#include "base/math/sin_table.h"
#include "graphics3d/quad/quad.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "base/util/utility.h"

#include <algorithm>
#include <limits>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

namespace G3D = Base::Graphics::Graphics3D;
using Op = ZangekiOp;
using Wipe = ZangekiWipe;

constexpr std::uint32_t kCgImageZangekiWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
// A wipe crosses its edge in ten counter steps, so a vertical one moves 60 pixels a step and a
// horizontal one 80.
constexpr int kWipeSteps = 10;

// Applies the shake offset while converting, so the stored rectangle stays unshaken and offsets do
// not add up from frame to frame.
G3D::RectF ToRectF(const RECT& r, int dx = 0, int dy = 0) {
  return G3D::RectF{static_cast<float>(r.left + dx), static_cast<float>(r.top + dy), static_cast<float>(r.right + dx),
                    static_cast<float>(r.bottom + dy)};
}

bool LoadPicture(G3D::CTextureMulti& picture, const char* file) {
  if (picture.LoadFromFile(file, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return true;
  LogPictureFailure(file);
  return false;
}

// The step-table actions, written as the tables read.
ZangekiAction A(Op op, std::int32_t v0 = 0, std::int32_t v1 = 0) { return ZangekiAction{op, {v0, v1}}; }
ZangekiAction Alpha(int sprite, int alpha) { return A(Op::kAlpha, sprite, alpha); }
ZangekiAction Flash(int frames) { return A(Op::kFlash, frames); }
ZangekiAction Delay(int frames) { return A(Op::kDelay, frames); }
ZangekiAction Sound(int i, int percent) { return A(Op::kSound, i, percent); }
ZangekiAction Burst(int x, int y) { return A(Op::kBurst, x, y); }
ZangekiAction Shake(int kind) { return A(Op::kShake, kind); }
ZangekiAction Picture(int sprite, int k) { return A(Op::kPicture, sprite, k); }
// Sets only the wipe. It serves the slash picture, which is loaded by file name and so has no
// direction from the picture table.
ZangekiAction WipeDown(int sprite) { return A(Op::kWipe, sprite, static_cast<std::int32_t>(Wipe::kDown)); }
ZangekiAction WipeStep() { return A(Op::kWipeStep); }
ZangekiAction Zoom(int sprite, int flags) { return A(Op::kZoom, sprite, flags); }
ZangekiAction GoOn() { return A(Op::kGoOn); }
ZangekiAction Stop() { return A(Op::kStop); }
ZangekiAction Load(int sprite, const char* file, int x = 0, int y = 0, int alpha = 255) {
  return ZangekiAction{Op::kLoad, {sprite, x, y, alpha}, file};
}
// All three counters share one length, stored last at v[6], so they end together.
ZangekiAction Counters(int a0, int a1, int b0, int b1, int c0, int c1, int steps) {
  return ZangekiAction{Op::kCounters, {a0, a1, b0, b1, c0, c1, steps}};
}
// Builds the whiteSteps mask: Steps({17, 18}) gives 0x60000. Step numbers must stay below 32, the
// width of the mask.
constexpr std::uint32_t Steps(std::initializer_list<int> steps) {
  std::uint32_t bits = 0;
  for (int s : steps) bits |= 1u << s;
  return bits;
}
constexpr int kBottomAlpha = CZangekiBase::kZoomBottom | CZangekiBase::kZoomAlpha;
constexpr const char* kNuke = "se\\se_nuke25.ogg";
constexpr const char* kBun01 = "se\\se_bun01.ogg";
constexpr const char* kBun02 = "se\\se_bun02.ogg";
constexpr const char* kSlash = "zanobj\\zan007-000.bmp";

// The picture table: file and wipe direction of picture k.
struct PictureRow {
  const char* file;
  Wipe direction;
};
// The index is the picture number used by the scripts and by Start's b, so rows must not be
// reordered: variant 2 names pictures 3, 4 and 2, which wipe down, up and down.
constexpr PictureRow kPictures[] = {
    {"zan\\zan000-000.bmp", Wipe::kDown},  {"zan\\zan000-001.bmp", Wipe::kDown}, {"zan\\zan000-002.bmp", Wipe::kDown},
    {"zan\\zan000-003.bmp", Wipe::kDown},  {"zan\\zan000-004.bmp", Wipe::kUp},   {"zan\\zan000-005.bmp", Wipe::kUp},
    {"zan\\zan000-006.bmp", Wipe::kDown},  {"zan\\zan000-007.bmp", Wipe::kDown}, {"zan\\zan000-008.bmp", Wipe::kRight},
    {"zan\\zan000-009.bmp", Wipe::kLeft},  {"zan\\zan004-000.bmp", Wipe::kRight}, {"zan\\zan004-001.bmp", Wipe::kLeft},
};
constexpr int kPictureCount = static_cast<int>(std::size(kPictures));

// Variant 0: three hits on sprites S0-S2 with sparks, the slash S3 uncovered top down (shown from its wipe to
// step 12, as variant 3 shows the same picture), flashes and the final zoom of S4 over white.
const ZangekiScript kScript0 = {
    {"se\\se_kin01.ogg", "se\\se_kin02.ogg", kBun01},
    {},
    5,
    true,
    2,
    {Load(0, "zanobj\\zan005-002.bmp", 39, -11, 0), Load(1, "zanobj\\zan005-000.bmp", 139, 339, 0),
     Load(2, "zanobj\\zan005-001.bmp", 513, 49, 0), Load(3, kSlash, 0, 0, 0)},
    {
        {},
        {Alpha(0, 255)},
        {Flash(2), Delay(6)},
        {Sound(0, 50), Burst(200, 150), Shake(1), Delay(14)},
        {Alpha(0, 0), Alpha(1, 255)},
        {Flash(2), Delay(6)},
        {Sound(0, 50), Burst(300, 500), Shake(1), Delay(12)},
        {Alpha(1, 0), Alpha(2, 255)},
        {Flash(2), Delay(6)},
        {Sound(0, 50), Burst(650, 200), Shake(1), Delay(14)},
        {Alpha(2, 0), Sound(2, 100), Shake(0), Alpha(3, 255), WipeDown(3), GoOn()},
        {WipeStep()},
        {Delay(4), Alpha(3, 0)},
        {Flash(3), Delay(12)},
        {Sound(1, 100), Flash(4), Delay(12)},
        {GoOn()},
        {Load(4, "zanobj\\zan003-000.bmp"), Shake(2), Counters(0, 800, 0, 600, 255, 0, 30)},
        {Zoom(4, kBottomAlpha)},
        {Stop()},
    },
    Steps({17, 18}),
    false,
};

// Variant 1: one picture of the table (Start's b) uncovered, a flash.
const ZangekiScript kScript1 = {
    {kBun02},
    {kNuke},
    1,
    false,
    -1,
    {Picture(0, CZangekiBase::kPictureArg)},
    {
        {},
        {Sound(0, 100), Shake(1), GoOn()},
        {WipeStep()},
        {Flash(4), Delay(6)},
        {Stop()},
    },
    0,
    true,
};

// Variant 2: pictures 3, 4 and 2 uncovered in turn with flashes, then the zoom over white.
const ZangekiScript kScript2 = {
    {kBun02},
    {kNuke},
    1,
    false,
    -1,
    {},
    {
        {},
        {Sound(0, 100), Picture(0, 3), Shake(1), GoOn()},
        {WipeStep()},
        {Flash(4), Delay(12)},
        {Sound(0, 100), Picture(0, 4), Shake(1), GoOn()},
        {WipeStep()},
        {Flash(4), Delay(12)},
        {Sound(0, 100), Picture(0, 2), Shake(2), GoOn()},
        {WipeStep()},
        {Flash(4), Delay(12)},
        {Counters(0, 400, 0, 300, 255, 0, 30)},
        {Zoom(0, kBottomAlpha)},
        {Stop()},
    },
    Steps({10, 11}),
    true,
};

// Variant 3: the slash uncovered, flashes, three hit pictures over white, then two slow zooms.
const ZangekiScript kScript3 = {
    {kBun02, "se\\se_gusya.ogg"},
    {},
    2,
    false,
    -1,
    {},
    {
        {},
        {Sound(0, 100), Load(0, kSlash), WipeDown(0), GoOn()},
        {WipeStep()},
        {Delay(4), Alpha(0, 0)},
        {Flash(4), Delay(6)},
        {Flash(4), Delay(6)},
        {GoOn()},
        {Sound(1, 100), Load(0, "zanobj\\zan002-000.bmp"), Delay(10), Shake(1)},
        {Load(0, "zanobj\\zan002-001.bmp"), Delay(10), Shake(1)},
        {Load(0, "zanobj\\zan002-002.bmp"), Delay(10), Shake(1)},
        {Shake(0), Load(0, "zanobj\\zan002-003.bmp"), Load(1, "zanobj\\zan001-003.bmp")},
        {Alpha(1, 0), Counters(0, 50, 0, 75, 0, 0, 84)},
        {Zoom(0, 0)},
        {Alpha(0, 0), Alpha(1, 255), Counters(50, 210, 75, 200, 256, 0, 20), GoOn()},
        {Zoom(1, CZangekiBase::kZoomAlpha)},
        {Stop()},
    },
    Steps({7, 8, 12}),
    true,
};

// Variant 4: one picture of the table (Start's b) uncovered, a hit, a long flash, the zoom over white.
const ZangekiScript kScript4 = {
    {kBun01, kBun02, "se\\se_bakin.ogg"},
    {},
    1,
    false,
    -1,
    {},
    {
        {},
        {Sound(0, 100), Picture(0, CZangekiBase::kPictureArg), Shake(1), GoOn()},
        {WipeStep()},
        {Alpha(0, 0), Flash(4), Delay(6)},
        {Sound(2, 100), Delay(6)},
        {Flash(12)},
        {GoOn()},
        {Shake(2), Alpha(0, 255), Counters(0, 400, 0, 300, 255, 0, 30)},
        {Zoom(0, kBottomAlpha)},
        {Stop()},
    },
    Steps({7, 8}),
    true,
};

}  // namespace

// ---- sparks -------------------------------------------------------------------------------------------------

void CSparkTexture::Create() {
  // The results are ignored on purpose: a failed load has already been logged, and the effect goes
  // on without that picture.
  LoadPicture(m_PictureA, kPictureA);
  LoadPicture(m_PictureB, kPictureB);
}

// Bursts are independent entries, so several can overlap, each with its own picture and counters.
void CSparkTexture::Burst(int x, int y) {
  Base::Math::CRandom random;  // seeded from the millisecond clock
  SparkBurst burst;
  burst.pictureA = (random.GenRand() & 1u) == 1u;
  const SIZE size = (burst.pictureA ? m_PictureA : m_PictureB).GetSize();
  const int w = size.cx;
  const int h = size.cy;
  // Halves are whole numbers: a 65 pixel wide picture gets x - 32 to x + 32, a 64 pixel target,
  // while the source keeps the full 65.
  burst.rect = RECT{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
  burst.source = RECT{0, 0, w, h};
  burst.fade.Set(256, 0, 30);
  burst.life.Set(0, 30, 35);
  m_Bursts.push_back(burst);
}

// Ages the bursts by updates, separately from the fade, which advances in Draw.
void CSparkTexture::Update() {
  if (m_Bursts.empty()) return;
  for (SparkBurst& burst : m_Bursts) {
    burst.life.Next();
    if (burst.life.IsEnd()) burst.alive = false;
  }
  // Ended bursts are only marked in the loop above and removed here, so the vector does not change
  // while it is being walked.
  std::erase_if(m_Bursts, [](const SparkBurst& burst) { return !burst.alive; });
}

// Advances the fade as it draws, so the fade stands still while a white flash replaces the
// drawing, though the bursts still age.
void CSparkTexture::Draw() {
  for (SparkBurst& burst : m_Bursts) {
    burst.fade.Next();
    // The mask keeps the value inside one byte before the shift; a full 256 would become 0.
    const std::uint32_t alpha = static_cast<std::uint32_t>(burst.fade.GetValue()) & 0xFFu;
    (burst.pictureA ? m_PictureA : m_PictureB)
        .DrawAddStretch(ToRectF(burst.rect, m_OffsetX, m_OffsetY), ToRectF(burst.source), (alpha << 24) | 0xFFFFFFu);
  }
}

// ---- the effect -------------------------------------------------------------------------------------------

CZangekiBase::CZangekiBase(CConfigData* config, const ZangekiScript& script, SoundMaker maker)
    : m_pConfig(config), m_Script(script), m_MakeSound(std::move(maker)) {
  if (!m_MakeSound) m_MakeSound = [] { return std::make_unique<Base::Sound::CSoundEx>(); };
  // The sprite count is fixed here, and actions index this vector without a range check: a
  // script's sprite numbers must stay below its spriteCount.
  for (int i = 0; i < m_Script.spriteCount; ++i) m_Sprites.push_back(std::make_unique<GameBase::CSpriteTexture>());
  if (m_Script.spark) m_pSpark = std::make_unique<CSparkTexture>();
}

CZangekiBase::~CZangekiBase() = default;

// Loads everything the effect needs before step 1. A file that fails to load does not stop the
// start, so the sequence keeps its timing.
void CZangekiBase::Start(int a, int b) {
  for (std::size_t i = 0; i < m_Script.sounds.size(); ++i) {
    // A non-zero a takes the replacement where there is one. Variant 1 with a = 1 swaps sound 0,
    // while variant 0 has no replacements and sounds the same.
    const char* file = a != 0 && m_Script.soundsWhenA[i] != nullptr ? m_Script.soundsWhenA[i] : m_Script.sounds[i];
    if (file == nullptr) continue;
    m_Sounds[i] = m_MakeSound();
    if (!m_Sounds[i]->Load(file)) {
      DebugPrintOnce(Base::FileSubject(file), "サウンドロード失敗:%s", file);  // unless the reader named it
      m_Sounds[i].reset();  // an empty sound plays nothing
    }
  }
  if (m_pSpark) m_pSpark->Create();
  m_PictureArg = b;
  bool stay = false;
  bool goOn = false;
  // The stay and goOn results are dropped, as the start list runs exactly once.
  for (const ZangekiAction& action : m_Script.start) _Run(action, &stay, &goOn);
  // Row 0 is skipped because step 0 means finished. This follows the start list, so a stop action
  // there would have no effect.
  m_Step = 1;
}

// Runs during delays and after the end too, so sparks still age and the shake still reaches the
// sprites. The offsets copied here were computed at the end of the previous Update.
void CZangekiBase::UpdateSprites() {
  for (auto& sprite : m_Sprites) {
    sprite->Update();
    sprite->m_OffsetX = m_ShakeX;
    sprite->m_OffsetY = m_ShakeY;
  }
  if (m_pSpark) {
    m_pSpark->Update();
    m_pSpark->m_OffsetX = m_ShakeX;
    m_pSpark->m_OffsetY = m_ShakeY;
  }
}

// The order fixes the timing. A delay of 6 set by a row holds the next row for six updates, and
// the seventh runs it. A flash loses one count in the update that sets it, so with one draw per
// update Flash(2) shows one white frame and Flash(12) shows eleven.
void CZangekiBase::Update() {
  UpdateSprites();
  if (m_Delay > 0) {
    --m_Delay;
  } else {
    Step();
  }
  if (m_Flash > 0) --m_Flash;
  _StepShake();
}

// Runs the current row, and further rows as long as each asks to go on. A step past the table's
// end returns without finishing, so each table needs its closing stop row.
void CZangekiBase::Step() {
  for (;;) {
    if (m_Step <= 0 || m_Step >= static_cast<int>(m_Script.steps.size())) return;
    const int step = m_Step;
    bool stay = false;
    bool goOn = false;
    for (const ZangekiAction& action : m_Script.steps[static_cast<std::size_t>(step)]) {
      _Run(action, &stay, &goOn);
      // Without this return, the line that moves to the next step would overwrite the 0 set by
      // Stop and restart the sequence.
      if (m_Step == 0) return;  // stopped
    }
    // A staying row is run again in full next frame, sounds and loads included. That is why the
    // tables keep wipe steps and zooms in rows of their own.
    if (!stay) m_Step = step + 1;
    // Staying wins over going on; otherwise an unfinished wipe would run to its end within one
    // frame.
    if (!goOn || stay) return;
  }
}

// Carries out one action. Only wipe steps and zooms write stay, and only kGoOn sets goOn; the
// caller clears both before each row.
void CZangekiBase::_Run(const ZangekiAction& action, bool* stay, bool* goOn) {
  const auto& v = action.v;
  switch (action.op) {
    case Op::kAlpha:
      m_Sprites[static_cast<std::size_t>(v[0])]->SetAlpha(v[1]);
      break;
    case Op::kFlash:
      m_Flash = v[0];
      break;
    case Op::kDelay:
      m_Delay = v[0];
      break;
    case Op::kSound:
      _PlaySound(v[0], v[1]);
      break;
    case Op::kBurst:
      if (m_pSpark) m_pSpark->Burst(v[0], v[1]);
      break;
    case Op::kShake:
      _StartShake(v[0]);
      break;
    case Op::kLoad:
      _Load(v[0], action.file, v[1], v[2], v[3]);
      break;
    case Op::kPicture:
      // The marker -1 is replaced by Start's b. If b is itself out of range, _Picture handles it.
      _Picture(v[0], v[1] == kPictureArg ? m_PictureArg : v[1]);
      break;
    case Op::kWipe:
      _SetWipe(v[0], static_cast<Wipe>(v[1]));
      break;
    case Op::kWipeStep:
      _WipeStep(stay);
      break;
    case Op::kCounters:
      m_A.Set(v[0], v[1], v[6]);
      m_B.Set(v[2], v[3], v[6]);
      m_C.Set(v[4], v[5], v[6]);
      break;
    case Op::kZoom:
      _Zoom(action, stay);
      break;
    case Op::kGoOn:
      *goOn = true;
      break;
    case Op::kStop:
      Stop();
      break;
  }
}

// On failure the position and alpha are left as they were, and the caller goes on. One sprite can
// be loaded repeatedly, as variant 3 does for its hit pictures.
void CZangekiBase::_Load(int sprite, const char* file, int x, int y, int alpha) {
  GameBase::CSpriteTexture& s = *m_Sprites[static_cast<std::size_t>(sprite)];
  if (!s.Load(file)) {
    LogPictureFailure(file);
    return;
  }
  s.SetPos(x, y);
  s.SetAlpha(alpha);
}

void CZangekiBase::_Picture(int sprite, int k) {
  if (k < 0 || k >= kPictureCount) {
    // Nothing to uncover: the wipe that follows ends at once.
    DebugPrintAlways("CZangekiBase: picture number out of range: %d", k);
    // Clears any earlier wipe; otherwise the next wipe step would move the old sprite again.
    m_WipeSprite = -1;
    return;
  }
  _Load(sprite, kPictures[k].file, 0, 0, 255);
  // Set even when the load failed, so a missing picture takes as many frames as a present one.
  _SetWipe(sprite, kPictures[k].direction);
}

// The counter holds the moving edge: down and right grow from 0, up and left shrink from the full
// height or width.
void CZangekiBase::_SetWipe(int sprite, ZangekiWipe direction) {
  m_WipeSprite = sprite;
  m_WipeDirection = direction;
  switch (direction) {
    case Wipe::kDown: m_Wipe.Set(0, kHeight, kWipeSteps); break;
    case Wipe::kUp: m_Wipe.Set(kHeight, 0, kWipeSteps); break;
    case Wipe::kRight: m_Wipe.Set(0, kWidth, kWipeSteps); break;
    case Wipe::kLeft: m_Wipe.Set(kWidth, 0, kWipeSteps); break;
  }
}

// Moves the edge one step and shows the part already passed. After three steps down the edge is at
// 180 and the rectangle is (0, 0, 800, 180); after three steps up its top is at 420.
void CZangekiBase::_WipeStep(bool* stay) {
  // With no wipe sprite, stay remains false and the sequence moves on at once.
  if (m_WipeSprite < 0) return;
  m_Wipe.Next();
  const int v = m_Wipe.GetValue();
  RECT r{0, 0, kWidth, kHeight};
  switch (m_WipeDirection) {
    case Wipe::kDown: r.bottom = v; break;
    case Wipe::kUp: r.top = v; break;
    case Wipe::kRight: r.right = v; break;
    case Wipe::kLeft: r.left = v; break;
  }
  GameBase::CSpriteTexture& s = *m_Sprites[static_cast<std::size_t>(m_WipeSprite)];
  // Source and destination get the same rectangle, so the picture is uncovered in place and not
  // stretched.
  s.SetDestRect(r);
  s.SetSrcRect(r);
  *stay = !m_Wipe.IsEnd();
}

// Widens the destination by the counters set in an earlier row. With Counters(0, 800, 0, 600, 255,
// 0, 30), step 15 gives a = 400 and b = 300, so the rectangle is (-400, -300, 1200, 900) at about
// half alpha. Without kZoomBottom the bottom stays at 600: variant 3's first zoom ends at (-50,
// -75, 850, 600), and its second starts from those values.
void CZangekiBase::_Zoom(const ZangekiAction& action, bool* stay) {
  const int flags = action.v[1];
  m_A.Next();
  m_B.Next();
  if ((flags & kZoomAlpha) != 0) m_C.Next();
  const int a = m_A.GetValue();
  const int b = m_B.GetValue();
  GameBase::CSpriteTexture& s = *m_Sprites[static_cast<std::size_t>(action.v[0])];
  s.SetDestRect(RECT{-a, -b, kWidth + a, kHeight + ((flags & kZoomBottom) != 0 ? b : 0)});
  if ((flags & kZoomAlpha) != 0) s.SetAlpha(m_C.GetValue());
  *stay = !m_A.IsEnd();
}

// Whole-number division comes before the final factor: 50 percent at volume 75 gives 3750 / 100 =
// 37, then 370. Without a config the level is 0.
int CZangekiBase::SoundLevel(int percent) const {
  const int volume = m_pConfig != nullptr ? m_pConfig->GetSetting(Setting::CategoryVolume(1)) : 0;
  return percent * volume / 100 * 10;
}

void CZangekiBase::_PlaySound(int i, int percent) {
  Base::Sound::CSoundEx* sound = m_Sounds[static_cast<std::size_t>(i)].get();
  if (sound == nullptr) return;
  // The level is computed at each play, so a changed volume setting applies from the next sound
  // on.
  sound->SetVolumeLevel(SoundLevel(percent));
  sound->SetPan(0);
  sound->Play(false, 0.0);
}

// Kinds 1 and 2 step 64 entries through the sine table per count and wrap at 512, so the swing
// repeats every eight counts. The 64-bit arithmetic keeps (d + 3) * 64 from overflowing at large
// counters. Any other kind gives 0.
int CZangekiBase::ShakeX(int kind, int counter) {
  const std::int64_t d = counter;
  if (kind == 1) {
    // Counters 0 and 1 both give amplitude 29, and from 30 on it is held at 0, so this shake dies
    // out by itself.
    const std::int64_t amplitude = std::max<std::int64_t>(30 - std::max<std::int64_t>(d, 1), 0);
    return static_cast<int>((Base::Math::CSinTable::Entry(static_cast<int>(((d + 3) * 64) & 511)) * amplitude) >> 16);
  }
  if (kind == 2) {
    return static_cast<int>(
        (static_cast<std::int64_t>(Base::Math::CSinTable::Entry(static_cast<int>(((d + 2) * 64) & 511))) * 20) >> 16);
  }
  return 0;
}

// Clears the old offset first, so kind 0 both stops the shake and recentres the picture. For kinds
// 1 and 2 the Update that runs this action steps once more at its end, so the first offset the
// sprites receive is that of counter 1.
void CZangekiBase::_StartShake(int kind) {
  m_ShakeKind = kind;
  m_ShakeX = 0;
  m_ShakeY = 0;
  m_ShakeCounter = 0;
  _StepShake();
}

void CZangekiBase::_StepShake() {
  if (m_ShakeKind != 1 && m_ShakeKind != 2) return;
  m_ShakeX = ShakeX(m_ShakeKind, m_ShakeCounter);
  m_ShakeY = 0;
  // The counter stops at the largest int instead of overflowing, as kind 2 runs until another
  // shake action replaces it.
  if (m_ShakeCounter < std::numeric_limits<int>::max()) ++m_ShakeCounter;
}

// A flash replaces the whole effect with a white area, so neither sprites nor sparks are drawn
// under it.
void CZangekiBase::Draw() {
  if (m_Flash > 0) {
    G3D::DrawColorRect(G3D::CD3DDeviceReference::GetDevice(), kCgImageZangekiWhite, 0.0f, 0.0f, kWidth, kHeight);
    return;
  }
  DrawEffect();
}

void CZangekiBase::DrawEffect() {
  // m_Step is already the next row to run when drawing happens. In variant 0, bit 17 turns white
  // once row 16 has set up the zoom and lasts through it; bit 18 covers the frame before the stop.
  // The bound of 32 keeps the shift valid.
  const bool white = m_Step >= 0 && m_Step < 32 && ((m_Script.whiteSteps >> m_Step) & 1u) != 0;
  if (white || m_Script.blackBackground)
    G3D::DrawColorRect(G3D::CD3DDeviceReference::GetDevice(), white ? kCgImageZangekiWhite : kBlack, 0.0f, 0.0f, kWidth, kHeight);
  for (int i = 0; i < GetSpriteCount(); ++i) {
    m_Sprites[static_cast<std::size_t>(i)]->Draw();
    // In variant 0 sparks come after sprite 2, so the slash and the final picture lie over them.
    // With sparkAfter at -1 no spark is drawn.
    if (m_pSpark && i == m_Script.sparkAfter) m_pSpark->Draw();
  }
}

// Out-of-range numbers are clamped to the nearest variant. The scripts have static lifetime, which
// the effect needs because it keeps only a reference.
const ZangekiScript& CZangekiBase::ScriptOf(int variant) {
  static const ZangekiScript* const kScripts[] = {&kScript0, &kScript1, &kScript2, &kScript3, &kScript4};
  return *kScripts[std::clamp(variant, 0, 4)];
}

// ---- the layer ------------------------------------------------------------------------------------------

namespace {
// Gives each template instance the same function signature, so Create can pick one at run time
// from a table.
template <int Variant>
std::unique_ptr<CZangekiBase> MakeVariant(CConfigData* config, CZangekiBase::SoundMaker maker) {
  return std::make_unique<CZangeki<Variant>>(config, std::move(maker));
}
}  // namespace

CTalkCgImageZangeki::~CTalkCgImageZangeki() = default;

// The old effect is dropped before the range check, so a failed call leaves none. The layer's
// config must be set beforehand, as it is handed to the new effect here.
bool CTalkCgImageZangeki::Create(int variant, int a, int b, CZangekiBase::SoundMaker maker) {
  m_pEffect.reset();
  using Make = std::unique_ptr<CZangekiBase> (*)(CConfigData*, CZangekiBase::SoundMaker);
  static constexpr Make kMakers[kVariantCount] = {&MakeVariant<0>, &MakeVariant<1>, &MakeVariant<2>,
                                                  &MakeVariant<3>, &MakeVariant<4>};
  if (variant < 0 || variant >= kVariantCount) {
    DebugPrintAlways("CTalkCgImageZangeki::Create() variant out of range: %d", variant);
    return false;
  }
  m_pEffect = kMakers[variant](config, std::move(maker));
  m_pEffect->Start(a, b);
  // True means the variant exists and was started, even if some of its pictures or sounds failed
  // to load.
  return true;
}

// This and the forwarding methods below do nothing on a layer without an effect.
void CTalkCgImageZangeki::Update() {
  if (m_pEffect) m_pEffect->Update();
}
void CTalkCgImageZangeki::Draw() {
  if (m_pEffect) m_pEffect->Draw();
}
void CTalkCgImageZangeki::OnResetDevice() {
  if (m_pEffect) m_pEffect->OnResetDevice();
}
void CTalkCgImageZangeki::Suspend() {
  if (m_pEffect) m_pEffect->Suspend();
}
void CTalkCgImageZangeki::Resume() {
  if (m_pEffect) m_pEffect->Resume();
}

// ---- the manager's side -------------------------------------------------------------------------------

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocZangeki(const GraphicsData& params,
                                                                        const CgLayerSettings&) {
  auto layer = std::make_unique<CTalkCgImageZangeki>();
  // Both members are set before Create, which passes config on to the effect for its sound levels.
  layer->config = m_pConfig;
  layer->manager = this;
  // The three parameters are the variant, a and b. An unknown variant gives no layer, and the
  // unfinished one is freed on return.
  if (!layer->Create(params.extra3[0], params.extra3[1], params.extra3[2])) return nullptr;
  return layer;
}

// Tells a waiting caller whether to go on. The state is read under the manager's lock, and a
// finished effect keeps reporting kFinished for as long as its layer exists.
ITalkCgImageManager::LayerRun CTalkCgImageManager::GetZangekiRun() {
  Base::Thread::CCriticalLock lock(&m_Lock);
  // The cast gives null both for an empty slot and for a layer of another type, so either counts
  // as no strike.
  auto* layer = dynamic_cast<CTalkCgImageZangeki*>(GetLayerTask(kZangekiLayer));
  if (layer == nullptr || layer->GetEffect() == nullptr) return LayerRun::kNone;
  return layer->GetEffect()->IsFinished() ? LayerRun::kFinished : LayerRun::kRunning;
}

}  // namespace VaduZiriZOV4er::GameLibrary
