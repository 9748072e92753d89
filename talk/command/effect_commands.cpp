/*
 * Carries out the script commands that lay effects over the talk scene. Translate plays a command,
 * while Restore repeats it, records its state through the picture manager's calls ending in Data,
 * or only returns a result code. The bodies are mostly small lambdas or helpers handed to Run,
 * which builds a fresh context from the mediator for each command. The translators read and write
 * no members of their own here: what an effect leaves behind lives in picture layers, so a begin
 * command and its end command have to agree on the layer number. RegisterEffectCommands ties the
 * classes to their command codes.
 */
#include "talk/command/effect_commands.h"

#include "talk/command/picture_command_context.h"
#include "talk/data/talk_data.h"
#include "transitions/trans3d/trans3d_fade_zoom.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

using Ctx = CPictureCommandContext;

// These layer numbers are shared by the begin and end commands, so a changed number has to reach
// both. The arrays below reuse the constants for that reason.
constexpr int kNoiseLayer = 10000;
constexpr int kSandLayer = 9998;
constexpr int kRainLayer = 9997;
constexpr int kRainExLayer = 9996;
// CreateCgZangeki is given no layer number, so this constant serves only the deletes and has to
// match the layer that call fills.
constexpr int kStrikeLayer = 100001;
constexpr int kMovieLayer = 104;
constexpr int kFlushTransition = -1;
constexpr int kFadeTransition = 1;
// Already a frame count: it goes to BeginTransition without passing through Ctx::Frames, unlike
// the lengths that come from a script.
constexpr int kStrikeFadeFrames = 20;

// The layers of one weather or overlay effect: the effect's own layer and its companion.
constexpr int kFogLayers[] = {9999, 111};
constexpr int kSandLayers[] = {kSandLayer, 112};
constexpr int kRainLayers[] = {kRainLayer, 113};
constexpr int kRainExLayers[] = {kRainExLayer, 114};

// Script parameters are integers, so fractions arrive in thousandths: 1500 becomes 1.5.
float PerMille(std::int32_t value) { return static_cast<float>(value) / 1000.0f; }

// Runs an effect command's body with the common step first; Restore runs the body without it.
template <class Body>
int Run(CTalkTranslatorBase* self, SCRIPT_COMMAND* r, bool commonStep, Body body, int result = 2) {
  // The common step comes before the context is built and does not depend on the check below, so
  // it runs even when the body is skipped.
  if (commonStep) CTalkTranslatorBase::CommonStep(r, self->GetMediator());
  const Ctx c(self->GetMediator());
  // Bodies rely on this check: they take the command by reference and use c.cg without testing
  // either. The result is the same whether or not the body ran.
  if (r != nullptr && c.IsReady()) body(c, *r);
  return result;
}

// The parameter is a reference to an array of exactly two, so passing a list of another length
// does not compile.
void DeleteLayers(const Ctx& c, const int (&layers)[2]) {
  for (int layer : layers) c.DeleteLayer(layer, false);
}

// The wait after a flush by its wait mode: 1 adds the fade-in, 2 also the hold, 3 also the fade-out; 4 takes
// its own time.
int FlushWaitFrames(const Ctx& c, const SCRIPT_COMMAND& r, int in, int hold, int out) {
  // With in 10, hold 20 and out 15, and both fades switched on, mode 1 gives 10, mode 2 gives 30
  // and mode 3 gives 45. Mode 0 gives no wait. An absent fade arrives as -1, and the tests on p[4]
  // and p[6] keep that value out of the sum.
  const auto& p = r.param;
  const int mode = p[8];
  if (mode == 4) return c.Frames(p[9]);
  std::int64_t wait = 0;
  if (p[4] != 0 && mode > 0) wait += in;
  if (mode > 1) wait += hold;
  if (p[6] != 0 && mode == 3) wait += out;
  return ClampToInt(wait);
}

// Picks one of two forms. With neither fade switched on it is a plain flush transition; with at
// least one, it is a flush with separate fade-in, hold and fade-out lengths. Each form sets its
// own colour before it starts, and both end in one wait.
void Flush(const Ctx& c, const SCRIPT_COMMAND& r) {
  namespace G3 = Base::Graphics::Graphics3D;
  const auto& p = r.param;
  int wait = 0;
  if (p[4] == 0 && p[6] == 0) {
    G3::SetFlushColor(p[1], p[2], p[3]);
    c.BeginTransition(kFlushTransition, c.Frames(p[0]));
    // The wait covers the flush time plus 120 more in the same unit, turned into frames: p[0] =
    // 380 at 60 fps gives 500 * 60 / 1000 = 30. Adding in 64 bits keeps a large p[0] from
    // overflowing before the clamp.
    wait = ClampToInt((std::int64_t{p[0]} + 120) * c.fps / 1000);
  } else {
    G3::SetFlushFadeColor(p[1], p[2], p[3]);
    // A fade that is switched off is passed on as -1, which keeps it distinct from one that is
    // switched on with a length of zero.
    const int in = p[4] != 0 ? c.Frames(p[5]) : -1;
    const int hold = c.Frames(p[0]);
    const int out = p[6] != 0 ? c.Frames(p[7]) : -1;
    // The total must not count the -1 markers, hence the max calls: in -1, hold 20 and out 15 make
    // 35 frames, not 34.
    c.BeginFlushFade(ClampToInt(std::int64_t{std::max(in, 0)} + hold + std::max(out, 0)), in, hold, out);
    wait = FlushWaitFrames(c, r, in, hold, out);
  }
  c.SetWait(false, c.ScaleWait(wait), false, false, false, false, false);
}

// The movie file as given, or with its first ".wmv" removed when that one cannot be played.
template <class Make>
bool TryMovie(const std::string& file, Make make) {
  // The name as given has priority, and make is called a second time only if that fails. The
  // search is case-sensitive and takes the first match anywhere in the name: "op.wmv" is retried
  // as "op", while "op.WMV" is not retried.
  if (make(file)) return true;
  const std::size_t at = file.find(".wmv");
  if (at == std::string::npos) return false;
  std::string bare = file;
  bare.erase(at, 4);
  return make(bare);
}

// Serves both directions and both modes. setData selects the calls that only record the layer's
// data, for Restore; otherwise the layer is created and shown. The two branches mirror each other
// step by step, so a setting added to one belongs in the other as well.
void Scroll(const Ctx& c, const SCRIPT_COMMAND& r, bool vertical, bool setData) {
  const auto& p = r.param;
  const int layer = p[0];
  const float speed = PerMille(p[3]);
  // Only the coordinate across the scroll comes from the script; the one along it starts at 0. A
  // vertical scroll uses p[1] as x, a horizontal one p[2] as y.
  const int x = vertical ? p[1] : 0;
  const int y = vertical ? 0 : p[2];
  if (setData) {
    if (vertical)
      c.cg->SetCgScrollYData(r.str[0], layer, speed);
    else
      c.cg->SetCgScrollXData(r.str[0], layer, speed);
    c.SetLayerPosData(layer, x, y);
    c.cg->SetBrightData(layer, 255);
    c.cg->SetShownData(layer, true);
    c.SetLayerRotateData(layer, p[10], static_cast<float>(p[11]), static_cast<float>(p[12]));
    c.cg->SetDrawModeData(layer, p[4]);
  } else {
    if (vertical)
      c.cg->CreateCgScrollY(layer, false, r.str[0], speed);
    else
      c.cg->CreateCgScrollX(layer, false, r.str[0], speed);
    c.SetLayerPos(layer, x, y);
    c.cg->SetBright(layer, 255);
    c.ShowLayerNow(layer);
    c.SetLayerRotate(layer, p[10], static_cast<float>(p[11]), static_cast<float>(p[12]));
    c.cg->SetDrawMode(layer, p[4]);
  }
  // Reached in both modes, so restoring a scene marks the picture as viewed too.
  c.MarkCgViewed(r.str[0]);
}

// p[9] decides how the slider appears: 0 shows it at once, 1 brings it in with a transition. Other
// values create nothing and go straight to the brightness call. An empty picture name ends the
// command before any layer is touched.
void LoadDivideSlider(const Ctx& c, const SCRIPT_COMMAND& r, bool vertical) {
  const auto& p = r.param;
  if (r.str[0].empty()) return;
  const int layer = p[8];
  const int show = p[9];
  if (show == 0 || show == 1) {
    const bool withTransition = show == 1;
    // p[4] to p[7] go ahead of p[2] and p[3], so the arguments do not follow the order of the
    // script's parameters.
    if (vertical)
      c.CreateDivideSliderYLayer(layer, withTransition, r.str[0], p[4], p[5], p[6], p[7], p[2], p[3]);
    else
      c.CreateDivideSliderXLayer(layer, withTransition, r.str[0], p[4], p[5], p[6], p[7], p[2], p[3]);
    c.SetLayerPos(layer, p[0], p[1]);
    if (show == 0) {
      c.ShowLayerNow(layer);
    } else {
      // The motion is set before ShowLayer, so that it is in place when the layer is asked to
      // appear.
      c.cg->SetInMotion(layer, p[10], c.Frames(p[11]));
      c.ShowLayer(layer);
      // While skipping, the layer must not be left waiting for its transition, so it is also shown
      // at once.
      if (c.skipping) c.ShowLayerNow(layer);
    }
  }
  c.cg->SetBright(layer, 256);
}

}  // namespace

// ---- 50: flush ----

int CTransFlushCmd::Translate(SCRIPT_COMMAND* r) { return Run(this, r, true, Flush, 1); }
// Returns the same 1 that Translate passes to Run in place of the default 2. A past flush leaves
// nothing to rebuild.
int CTransFlushCmd::Restore(SCRIPT_COMMAND*) { return 1; }

// ---- 51, 94, 52: noise ----

int CTransBeginNoise::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND&) {
    // The noise layer is sized to the whole screen, so it takes no parameters from the script.
    c.cg->CreateCgNoise(kNoiseLayer, false, c.screenWidth, c.screenHeight);
  });
}
int CTransBeginNoise::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false,
             [](const Ctx& c, const SCRIPT_COMMAND&) { c.cg->SetCgNoiseData(c.screenWidth, c.screenHeight); });
}

int CTransBeginNoise2::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    c.cg->CreateCgNoiseEx(kNoiseLayer, false, r.str[0], c.screenWidth, c.screenHeight);
  });
}
int CTransBeginNoise2::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    c.cg->SetCgNoiseExData(r.str[0], c.screenWidth, c.screenHeight);
  });
}

// Both noise commands use kNoiseLayer, so this one command ends either of them, and starting one
// while the other is on concerns the same layer.
int CTransEndNoise::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND&) { c.DeleteLayer(kNoiseLayer, false); });
}
int CTransEndNoise::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND&) { c.DeleteLayer(kNoiseLayer, false); });
}

// ---- 53, 115, 54: shakes ----

int CTransBeginShake::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    // A running shake is ended first, even when the new one is then held back by skipping. Kind 5
    // while skipping therefore just stops the old shake.
    c.cg->EndShake(false);
    const int kind = r.param[0];
    // The long shakes do not start while skipping.
    if (c.skipping && kind >= 4 && kind <= 6) return;
    c.cg->BeginShakePower(kind, r.param[1]);
  });
}
// The shake is not started again on restore, unlike the extended one below, whose Restore is a
// full Translate.
int CTransBeginShake::Restore(SCRIPT_COMMAND*) { return 2; }

int CTransBeginShakeEx::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    const auto& p = r.param;
    c.cg->EndShake(false);
    // The settings start at p[1]; p[0] is not passed on.
    c.cg->BeginShakeEx(p[1], p[2], p[3], p[4], p[5], p[6]);
  });
}
int CTransBeginShakeEx::Restore(SCRIPT_COMMAND* r) { return Translate(r); }

int CTransEndShake::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND&) { c.cg->EndShake(true); });
}
// Goes through Translate, so the common step is run on restore as well.
int CTransEndShake::Restore(SCRIPT_COMMAND* r) { return Translate(r); }

// ---- 71, 72: strike ----

int CTransZangeki::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    c.cg->CreateCgZangeki(r.param[0], r.param[1], r.param[4]);
    // The strike layer is created first so that the fade has it to bring in. Restore records the
    // layer without any transition.
    c.BeginTransition(kFadeTransition, kStrikeFadeFrames);
  });
}
int CTransZangeki::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    c.cg->SetCgZangekiData(r.param[0], r.param[1], r.param[4]);
  });
}

int CTransDelZangeki::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND&) { c.DeleteLayer(kStrikeLayer, false); });
}
int CTransDelZangeki::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND&) { c.DeleteLayer(kStrikeLayer, false); });
}

// ---- 74, 75: motion blur ----

int CTransBeginMotionBlur::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    // The effects switch matters only here. Restore records the blur whatever the switch says, and
    // the end command is not bound to it either.
    if (c.effectsOn) c.cg->BeginMotionBlur(r.param[0]);
  });
}
int CTransBeginMotionBlur::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) { c.cg->SetMotionBlurData(r.param[0]); });
}

int CTransEndMotionBlur::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) { c.cg->EndMotionBlur(r.param[0]); });
}
int CTransEndMotionBlur::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) { c.cg->EndMotionBlurData(r.param[0]); });
}

// ---- 80-87: weather ----

int CTransBeginFog::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  return 2;
}
int CTransBeginFog::Restore(SCRIPT_COMMAND*) { return 2; }

int CTransEndFog::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND&) { DeleteLayers(c, kFogLayers); });
}
int CTransEndFog::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND&) { DeleteLayers(c, kFogLayers); });
}

int CTransBeginSand::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    // param[1] is passed ahead of param[0]. Restore keeps the same swap, as do the rain commands;
    // changing it in one place only would make a restored scene differ from the played one.
    c.cg->CreateCgSand(kSandLayer, false, r.param[1], r.param[0], r.param[2]);
  });
}
int CTransBeginSand::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    c.cg->SetCgSandData(r.param[1], r.param[0], r.param[2]);
  });
}

int CTransEndSand::Translate(SCRIPT_COMMAND* r) {
  // The begin command names only kSandLayer, but the end removes the companion layer 112 with it.
  // The rain commands do the same with theirs.
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND&) { DeleteLayers(c, kSandLayers); });
}
int CTransEndSand::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND&) { DeleteLayers(c, kSandLayers); });
}

int CTransBeginRain::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    c.cg->CreateCgRain(kRainLayer, false, r.param[1], r.param[0], r.param[2]);
  });
}
int CTransBeginRain::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    c.cg->SetCgRainData(r.param[1], r.param[0], r.param[2]);
  });
}

int CTransEndRain::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND&) { DeleteLayers(c, kRainLayers); });
}
int CTransEndRain::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND&) { DeleteLayers(c, kRainLayers); });
}

int CTransBeginRainEx::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    const auto& p = r.param;
    // This rain has its own layer pair, 9996 and 114, apart from the 9997 and 113 of the plain
    // rain. Each therefore needs its own end command, and ending one leaves the other in place.
    c.cg->CreateCgRainEx(kRainExLayer, false, p[1], p[0], p[2], p[3], p[4]);
  });
}
int CTransBeginRainEx::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    const auto& p = r.param;
    c.cg->SetCgRainExData(p[1], p[0], p[2], p[3], p[4]);
  });
}

int CTransEndRainEx::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND&) { DeleteLayers(c, kRainExLayers); });
}
int CTransEndRainEx::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND&) { DeleteLayers(c, kRainExLayers); });
}

// ---- 90, 91: scrolling pictures ----

int CTransLoadScrollX::Translate(SCRIPT_COMMAND* r) {
  // The two flags are vertical and setData: the X commands pass false for the first, and each
  // Restore passes true for the second.
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) { Scroll(c, r, false, false); });
}
int CTransLoadScrollX::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) { Scroll(c, r, false, true); });
}
int CTransLoadScrollY::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) { Scroll(c, r, true, false); });
}
int CTransLoadScrollY::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) { Scroll(c, r, true, true); });
}

// ---- 95, 96: particles ----

int CTransBeginParticle1::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    // The script chooses the layer, so the end command has to carry the same number in its
    // param[0].
    const int layer = r.param[0];
    c.cg->CreateCgParticle1(layer, false, r.param[1], MakeParticleInfo(r));
    c.cg->SetBright(layer, 255);
    c.ShowLayerNow(layer);
  });
}
int CTransBeginParticle1::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    const int layer = r.param[0];
    // The data call takes the particle settings first, then the layer; the create call above has
    // them last.
    c.cg->SetCgParticle1Data(MakeParticleInfo(r), layer, r.param[1]);
    c.cg->SetBrightData(layer, 255);
    c.ShowLayerNow(layer);
  });
}

int CTransEndParticle1::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) { c.DeleteLayer(r.param[0], false); });
}
int CTransEndParticle1::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) { c.DeleteLayer(r.param[0], false); });
}

// ---- 98, 99: wave ----

int CTransBeginWave::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    const auto& p = r.param;
    // Speed, frequency and amplitude are set before the wave is switched on, so it does not start
    // with values left from an earlier wave.
    c.cg->SetWaveSpeed(p[0], p[1]);
    c.cg->SetWaveFrequency(p[0], p[2]);
    c.cg->SetWaveAmplitude(p[0], p[3]);
    c.cg->SetWave(p[0], true);
  });
}
int CTransBeginWave::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    const auto& p = r.param;
    c.cg->SetWaveSpeedData(p[0], p[1]);
    c.cg->SetWaveFrequencyData(p[0], p[2]);
    c.cg->SetWaveAmplitudeData(p[0], p[3]);
    c.cg->SetWaveData(p[0], true);
  });
}

int CTransEndWave::Translate(SCRIPT_COMMAND* r) {
  // Only the switch is cleared. The three wave settings stay as they were, and the next begin
  // command writes them anew.
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) { c.cg->SetWave(r.param[0], false); });
}
int CTransEndWave::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) { c.cg->SetWaveData(r.param[0], false); });
}

// ---- 100, 101: movie ----

int CTransBeginMovie::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    const std::string& file = r.str[0];
    if (file.empty()) return;
    const int value = r.param[9];
    // A movie that is already held under this name is not created again; it is only shown and made
    // the movie layer. Because the test uses the name as given, the retry without ".wmv" stays
    // inside TryMovie.
    if (!c.cg->HasMovie(file))
      TryMovie(file, [&](const std::string& name) { return c.cg->CreateCgMovie(kMovieLayer, false, name, value); });
    c.ShowLayerNow(kMovieLayer);
    c.cg->SetMovieLayer(kMovieLayer);
  });
}
int CTransBeginMovie::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    const std::string& file = r.str[0];
    if (file.empty()) return;
    const int value = r.param[9];
    if (!c.cg->HasMovie(file))
      TryMovie(file, [&](const std::string& name) { return c.cg->SetCgMovieData(name, value); });
    // Restore only records that the layer is shown, where Translate shows it at once.
    c.cg->SetShownData(kMovieLayer, true);
    c.cg->SetMovieLayer(kMovieLayer);
  });
}

int CTransEndMovie::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND&) { c.DeleteLayer(kMovieLayer, false); });
}
int CTransEndMovie::Restore(SCRIPT_COMMAND* r) {
  return Run(this, r, false, [](const Ctx& c, const SCRIPT_COMMAND&) { c.DeleteLayer(kMovieLayer, false); });
}

// ---- 103-109: divide sliders ----

int CTransLoadDivideSliderX::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) { LoadDivideSlider(c, r, false); });
}
// Restore ignores the command, as it does for the other divide slider commands below, so sliders
// are not rebuilt by it.
int CTransLoadDivideSliderX::Restore(SCRIPT_COMMAND*) { return 2; }
int CTransLoadDivideSliderY::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) { LoadDivideSlider(c, r, true); });
}
int CTransLoadDivideSliderY::Restore(SCRIPT_COMMAND*) { return 2; }

namespace {

using SliderKind = ITalkCgImageManager::SliderKind;

// Starts or stops the reveal of a slider layer of the kind; a missing layer or one of another class is left
// alone. These commands leave out the common step.
int RunSlider(CTalkTranslatorBase* self, SCRIPT_COMMAND* r, SliderKind kind, bool running) {
  // Capturing kind and running by reference works because Run calls the body before it returns and
  // does not keep it.
  return Run(self, r, false, [&](const Ctx& c, const SCRIPT_COMMAND& r) {
    const int layer = r.param[0];
    if (c.cg->GetSliderKind(layer) == kind) c.cg->SetSliderRunning(layer, running);
  });
}

}  // namespace

int CTransBeginDivideSliderX::Translate(SCRIPT_COMMAND* r) { return RunSlider(this, r, SliderKind::kHorizontal, true); }
int CTransBeginDivideSliderX::Restore(SCRIPT_COMMAND*) { return 2; }
int CTransBeginDivideSliderY::Translate(SCRIPT_COMMAND* r) { return RunSlider(this, r, SliderKind::kVertical, true); }
int CTransBeginDivideSliderY::Restore(SCRIPT_COMMAND*) { return 2; }
int CTransEndDivideSliderX::Translate(SCRIPT_COMMAND* r) { return RunSlider(this, r, SliderKind::kHorizontal, false); }
int CTransEndDivideSliderX::Restore(SCRIPT_COMMAND*) { return 2; }
int CTransEndDivideSliderY::Translate(SCRIPT_COMMAND* r) { return RunSlider(this, r, SliderKind::kVertical, false); }
int CTransEndDivideSliderY::Restore(SCRIPT_COMMAND*) { return 2; }

// Only the horizontal slider of layer 800 and the vertical one of layer 801 take a change.
int CTransChangeSlideInfo::Translate(SCRIPT_COMMAND* r) {
  return Run(this, r, true, [](const Ctx& c, const SCRIPT_COMMAND& r) {
    const auto& p = r.param;
    const int layer = p[8];
    const SliderKind wanted = layer == 800 ? SliderKind::kHorizontal : layer == 801 ? SliderKind::kVertical
                                                                                     : SliderKind::kNone;
    // The kNone test must come before the comparison: for layer 500 wanted is kNone, and a layer
    // reported as kNone would otherwise count as a match.
    if (wanted == SliderKind::kNone || c.cg->GetSliderKind(layer) != wanted) return;
    c.cg->ChangeSlider(layer, {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]});
  });
}
int CTransChangeSlideInfo::Restore(SCRIPT_COMMAND*) { return 2; }

// ---- the table ----

void RegisterEffectCommands(CTalkTranslatorCreator* table) {
#define ORVANE_REGISTER_TALK_TRANSLATOR(code, Name) table->Register(code, new Name());
  // The list in the header expands to one Register call per entry: X(50, CTransFlushCmd) becomes
  // table->Register(50, new CTransFlushCmd()). The same list declares the classes, so a new
  // command needs one entry there and its bodies here. The objects are handed to the table, and
  // nothing here deletes them.
  ORVANE_EFFECT_TRANSLATORS(ORVANE_REGISTER_TALK_TRANSLATOR)
#undef ORVANE_REGISTER_TALK_TRANSLATOR
}

}  // namespace VaduZiriZOV4er::GameLibrary
