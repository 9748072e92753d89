/*
 * Carries out the scenario commands that create, place, change and remove picture layers, and the
 * command that starts the transition to the new screen. Each command builds a fresh context from
 * its mediator, checks that it is ready, and then works on layers by number with the values of the
 * record. Translate plays a command and runs the common step; Restore leaves that step out, skips
 * motions and often writes only the layer's description. A layer has to be created before it is
 * placed, because centring reads its size. Nearly every path returns 2; only a transition started
 * while not skipping returns 1.
 */
#include "talk/command/picture_commands.h"

#include "base/debug/debug_print.h"
#include "base/math/sin_table.h"
#include "base/util/utility.h"
#include "graphics2d/image/bitmap_fade.h"
#include "platform/d3d8/d3d8.h"
#include "talk/command/picture_command_context.h"
#include "transitions/trans3d/bitmap_fade_rule.h"

#include <algorithm>
#include <cstring>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

using Ctx = CPictureCommandContext;

constexpr int kBackgroundLayer = 100;
constexpr int kEventLayer = 102;
constexpr int kBitmapFade = 2;
// The offsets of placement modes 2 and 3: the sprites', and the other picture layers'.
constexpr int kSpriteOffset = 272;
constexpr int kLayerOffset = 170;
// Set explicitly after a layer is made, by nearly every load command.
constexpr int kFullBright = 256;

// The standing places 0-5: the place layer (its two extra layers follow it) and its x offset.
struct StandingPlace {
  int layer;
  int offset;
};
// The index is the script's place number, so the order must not be changed: place 1 is layer 400,
// shifted 272 to the left. The layers lie 100 apart, which leaves room for the two extra layers of
// each place.
constexpr StandingPlace kPlaces[] = {{200, 0}, {400, -272}, {300, 272}, {600, -400}, {500, 400}, {700, 0}};
constexpr int kPlaceCount = static_cast<int>(std::size(kPlaces));

// Negative and too large numbers give null, which each caller has to test. The result points into
// the constant table and is never freed.
const StandingPlace* FindPlace(std::int32_t place) {
  return place >= 0 && place < kPlaceCount ? &kPlaces[place] : nullptr;
}

std::uint32_t OpaqueColour(std::int32_t red, std::int32_t green, std::int32_t blue) {
  // Only the low byte of a component counts, so 256 becomes 0 and -1 becomes 255 instead of
  // spilling into the neighbouring colour. (255, 128, 0) gives 0xFFFF8000.
  const auto byte = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFF; };
  return 0xFF000000u | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

// Places a layer of a w x h picture by the placement mode of a command; setData writes the layer description
// only.
void PlaceSized(const Ctx& c, int layer, int mode, int x, int y, int w, int h, int offset, PlacementKind kind,
                bool setData) {
  int px = 0, py = 0;
  // An unknown placement mode leaves the layer where it is: no position call is made at all.
  if (!PlaceLayer(mode, x, y, w, h, offset, kind, c.screenWidth, c.screenHeight, &px, &py)) return;
  if (setData)
    c.SetLayerPosData(layer, px, py);
  else
    c.SetLayerPos(layer, px, py);
}

// The size comes from the layer itself, so it must already hold its picture; otherwise the centred
// modes work with the wrong width and height.
void Place(const Ctx& c, int layer, int mode, int x, int y, int offset, PlacementKind kind, bool setData) {
  int w = 0, h = 0;
  c.GetLayerSize(layer, &w, &h);
  PlaceSized(c, layer, mode, x, y, w, h, offset, kind, setData);
}

// A picture layer shown at once at (0, 0) in full brightness (background and event picture).
void ShowFullScreenPicture(const Ctx& c, int layer, const std::string& file) {
  c.cg->CreateCgImage(layer, false, file);
  c.SetLayerPos(layer, 0, 0);
  c.cg->SetBright(layer, kFullBright);
  c.ShowLayerNow(layer);
}

std::string EventPictureName(const Ctx& c, const std::string& file) {
  std::string name = file;
  // The change is made on a copy. The record keeps the script's name, which is also the one marked
  // as viewed.
  if (c.config != nullptr && c.config->IsGalleryCg(file)) c.config->ApplyCgVariant(&name);
  return name;
}

// The sprite family (picture, aura, animation and text layers): the layer is made by the show mode, placed and
// brought to full brightness.
struct SpriteFamily {
  int offset;
  PlacementKind kind;
  // Off for texts, whose str[0] is the wording to draw and not a picture file.
  bool markViewed;
  void (*create)(const Ctx& c, const SCRIPT_COMMAND& r, int layer, bool withTransition);
};

// The record holds the placement mode in p[0], x and y in p[1] and p[2], the layer in p[3] and the
// show mode in p[4]. A show mode other than 0 or 1 creates and shows nothing, but the layer of
// that number is still placed and brightened.
void TranslateSprite(const Ctx& c, const SCRIPT_COMMAND& r, const SpriteFamily& family) {
  const auto& p = r.param;
  const int layer = p[3];
  if (family.markViewed) c.MarkCgViewed(r.str[0]);
  if (p[4] == 0) {
    family.create(c, r, layer, false);
    c.ShowLayerNow(layer);
  } else if (p[4] == 1) {
    family.create(c, r, layer, true);
    // The motion is given before the layer is shown, so that it is known when showing starts. p[6]
    // is in milliseconds: 500 at 60 FPS are 30 frames.
    c.cg->SetInMotion(layer, p[5], c.Frames(p[6]));
    c.ShowLayer(layer);
    // While skipping, the motion is cut short by showing the layer at once.
    if (c.skipping) c.ShowLayerNow(layer);
  }
  Place(c, layer, p[0], p[1], p[2], family.offset, family.kind, false);
  c.cg->SetBright(layer, kFullBright);
}

// The creators share one signature so that a family can hold any of them as a pointer. Their own
// values start at param[7], because TranslateSprite uses 0 to 6.
void CreateImage(const Ctx& c, const SCRIPT_COMMAND& r, int layer, bool withTransition) {
  c.cg->CreateCgImage(layer, withTransition, r.str[0]);
}
void CreateAura(const Ctx& c, const SCRIPT_COMMAND& r, int layer, bool withTransition) {
  c.CreateAuraLayer(layer, withTransition, r.str[0], r.param[7]);
}
void CreateAnime(const Ctx& c, const SCRIPT_COMMAND& r, int layer, bool withTransition) {
  c.cg->CreateCgAnime(layer, withTransition, r.str[0], r.param[7], r.param[8], r.param[9] != 0);
}
// The face index of the script's style: 0 proportional Mincho, 1 proportional Gothic, others fixed Gothic.
int TextFace(std::int32_t style) { return style == 0 ? 3 : style == 1 ? 1 : 0; }
void CreateText(const Ctx& c, const SCRIPT_COMMAND& r, int layer, bool withTransition) {
  const auto& p = r.param;
  // Two colour triples come first, p[7] to p[9] for the letters and p[10] to p[12] for the edge.
  // The last three are not passed in record order: draw style p[14], then face p[13], then height
  // p[15].
  c.CreateTextLayer(layer, withTransition, r.str[0], OpaqueColour(p[7], p[8], p[9]), OpaqueColour(p[10], p[11], p[12]),
                    p[14], TextFace(p[13]), 0, p[15]);
}

// For a sprite y is the top edge itself; auras and animations are measured from the bottom of the
// design area, and texts from the centre of the real screen.
constexpr SpriteFamily kSprite{kSpriteOffset, PlacementKind::kDesignTop, true, CreateImage};
constexpr SpriteFamily kAura{kLayerOffset, PlacementKind::kDesignBottom, true, CreateAura};
constexpr SpriteFamily kAnime{kLayerOffset, PlacementKind::kDesignBottom, true, CreateAnime};
constexpr SpriteFamily kText{kLayerOffset, PlacementKind::kScreenCentre, false, CreateText};

// The changes of the sprite change command, on the layer or (setData) on its description only.
void ChangeSpriteInfo(const Ctx& c, const SCRIPT_COMMAND& r, bool setData) {
  const auto& p = r.param;
  const int layer = p[3];
  int w = 0, h = 0;
  c.GetLayerSize(layer, &w, &h);
  if (p[16] != 0) PlaceSized(c, layer, p[0], p[1], p[2], w, h, kSpriteOffset, PlacementKind::kDesignBottom, setData);
  if (p[17] != 0) {
    // Scales are given in thousandths: 1500 means 1.5, and 1000 keeps the size.
    const float sx = static_cast<float>(p[4]) / 1000.0f;
    const float sy = static_cast<float>(p[5]) / 1000.0f;
    // A nonzero p[8] or p[9] replaces the given centre by the middle of the picture on that axis.
    // The halving is in whole pixels, so a width of 301 gives 150.
    const float cx = static_cast<float>(p[8] != 0 ? w / 2 : p[6]);
    const float cy = static_cast<float>(p[9] != 0 ? h / 2 : p[7]);
    if (setData)
      c.cg->SetScaleData(layer, sx, sy, cx, cy);
    else
      c.SetLayerScale(layer, sx, sy, cx, cy);
  }
  if (p[18] != 0) {
    const float cx = static_cast<float>(p[13] != 0 ? w / 2 : p[11]);
    const float cy = static_cast<float>(p[14] != 0 ? h / 2 : p[12]);
    const Base::Math::Matrix4x4 axes = SpriteAxisMatrix(p[22], p[23]);
    D3DMATRIX matrix;
    // D3DMATRIX holds 4 x 4 floats. The plain copy is right only while Matrix4x4 keeps the same
    // element type and row order.
    std::memcpy(matrix.m, axes.m, sizeof(axes.m));
    if (setData) {
      c.SetLayerRotateData(layer, p[10], cx, cy);
      c.cg->SetMatrixData(layer, matrix);
    } else {
      c.SetLayerRotate(layer, p[10], cx, cy);
      c.cg->SetMatrix(layer, matrix);
    }
  }
  if (p[19] != 0) {
    if (setData)
      c.cg->SetBrightData(layer, p[15]);
    else
      c.cg->SetBright(layer, p[15]);
  }
  if (p[21] != 0) {
    if (setData)
      c.cg->SetBlurData(layer, p[20]);
    else
      c.cg->SetBlur(layer, p[20]);
  }
}

}  // namespace

bool PlaceLayer(int mode, int x, int y, int width, int height, int offset, PlacementKind kind, int screenWidth,
                int screenHeight, int* outX, int* outY) {
  // Mode 0 takes x and y as they are; picture size, screen size, offset and kind play no part.
  if (mode == 0) {
    *outX = x;
    *outY = y;
    return true;
  }
  // This returns before anything is written, so outX and outY keep the caller's values.
  if (mode < 1 || mode > 3) return false;
  const bool onScreen = kind == PlacementKind::kScreenCentre || kind == PlacementKind::kScreenBottom;
  // Script values may lie anywhere in the int range: the sums are taken in 64 bits and kept inside it.
  const std::int64_t shift = mode == 2 ? -offset : mode == 3 ? offset : 0;
  // Centred on a 1024 wide screen, a 200 wide picture starts at 412; mode 3 with offset 170 and x
  // 10 moves it to 592. A picture wider than the area gets a negative start and sticks out evenly
  // on both sides.
  const std::int64_t across = onScreen ? screenWidth : kDesignWidth;
  *outX = ClampToInt(shift + (across - width) / 2 + x);
  std::int64_t top = y;
  switch (kind) {
    // With y 0 the lower edge rests on the bottom of the design area; a positive y pushes the
    // picture down beyond it.
    case PlacementKind::kDesignBottom: top = std::int64_t{y} - height + kDesignHeight; break;
    case PlacementKind::kDesignTop: break;
    // On a screen 768 high, a picture of height 100 with y 20 gets its top at 334 + 20 = 354.
    case PlacementKind::kScreenCentre: top = (std::int64_t{screenHeight} - height) / 2 + y; break;
    case PlacementKind::kScreenBottom: top = std::int64_t{y} + screenHeight - height; break;
  }
  *outY = ClampToInt(top);
  return true;
}

std::string RuleNameForWidth(const std::string& name, int screenWidth) {
  constexpr std::size_t kSuffixAt = 15;
  const char* suffix = screenWidth == 1024 ? "_b" : screenWidth == 800 ? "_c" : nullptr;
  // The suffix goes in after the fifteenth character, wherever the dot is: "0123456789ABCDE.png"
  // becomes "0123456789ABCDE_b.png" at width 1024. A shorter name has no such position, and insert
  // would throw, so it is returned unchanged.
  if (suffix == nullptr || name.size() < kSuffixAt) return name;
  std::string out = name;
  out.insert(kSuffixAt, suffix);
  return out;
}

Base::Math::Matrix4x4 SpriteAxisMatrix(int angleX, int angleY) {
  using Base::Math::CosLookup;
  using Base::Math::CSinTable;
  const float sa = CSinTable::Sin(angleX), ca = CosLookup(angleX);
  const float sb = CSinTable::Sin(angleY), cb = CosLookup(angleY);
  Base::Math::Matrix4x4 a, b, out;
  a.Set(1, 0, 0, 0, 0, ca, sa, 0, 0, -sa, ca, 0, 0, 0, 0, 1);
  b.Set(cb, 0, -sb, 0, 0, 1, 0, 0, sb, 0, cb, 0, 0, 0, 0, 1);
  // The factors are turns about the x and the y axis in Direct3D's row-vector form. Their order
  // matters: swapping them gives a different tilt as soon as both angles are in use.
  return Base::Math::MatrixMultiply(out, a, b);
}

// ---- 9: the commit of the staged changes ----

int CTransUpdateCg::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  namespace G3 = Base::Graphics::Graphics3D;
  // Skipping ignores the record's kind and time: kind 0 with 0 frames puts the staged layers
  // through without a visible transition.
  if (c.skipping) {
    G3::ClearBitmapFadeRule();
    c.BeginTransition(0, 0);
    return 2;
  }
  const auto& p = r->param;
  // A rule picture is loaded only for kind 2 and only if one is named. Every other case clears the
  // rule, so that one from an earlier transition does not carry over.
  if (!r->str[0].empty() && p[0] == kBitmapFade) {
    const std::string rule = RuleNameForWidth(r->str[0], c.screenWidth);
    G3::LoadBitmapFadeRule(rule.c_str(), c.screenWidth, c.screenHeight);
    if (auto* info = Base::Graphics::Graphics2D::CBitmapFadeInfo::GetInstance()) info->SetFadeParam(p[2]);
  } else {
    G3::ClearBitmapFadeRule();
  }
  c.BeginTransition(p[0], c.Frames(p[1]));
  return 1;
}

// The record is not read, so a null one does no harm here.
int CTransUpdateCg::Restore(SCRIPT_COMMAND*) {
  const Ctx c(GetMediator());
  if (!c.IsReady()) return 2;
  Base::Graphics::Graphics3D::ClearBitmapFadeRule();
  c.BeginTransition(0, 0);
  return 2;
}

// ---- 10, 11, 12: background and event picture ----

int CTransLoadBg::Translate(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  // The common step is run on this exit as well, so it happens exactly once whether or not the
  // picture can be loaded.
  if (r == nullptr || !c.IsReady()) {
    CommonStep(r, GetMediator());
    return 2;
  }
  // The old background, the event picture and the layers 101 and 103 go before the common step,
  // and the new picture is made after it.
  for (int layer : {100, 101, 102, 103}) c.DeleteLayer(layer, false);
  CommonStep(r, GetMediator());
  ShowFullScreenPicture(c, kBackgroundLayer, r->str[0]);
  c.MarkCgViewed(r->str[0]);
  return 2;
}

int CTransLoadBg::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  c.DeleteLayer(kEventLayer, false);
  c.DeleteLayer(kBackgroundLayer, false);
  // The file comes first and the layer second, the reverse of CreateCgImage. This and the next
  // three calls describe the background: picture, position, brightness and visibility.
  c.cg->SetCgImageData(r->str[0], kBackgroundLayer);
  c.SetLayerPosData(kBackgroundLayer, 0, 0);
  c.cg->SetBrightData(kBackgroundLayer, kFullBright);
  c.cg->SetShownData(kBackgroundLayer, true);
  return 2;
}

int CTransLoadCg::Translate(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) {
    CommonStep(r, GetMediator());
    return 2;
  }
  c.DeleteLayer(kEventLayer, false);
  c.DeleteLayer(kBackgroundLayer, false);
  const std::string name = EventPictureName(c, r->str[0]);
  CommonStep(r, GetMediator());
  ShowFullScreenPicture(c, kEventLayer, name);
  // The viewed mark goes to the script's name, not to the variant that was shown, so that all
  // variants count as one picture.
  c.MarkCgViewed(r->str[0]);
  return 2;
}

int CTransLoadCg::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  c.DeleteLayer(kEventLayer, false);
  c.DeleteLayer(kBackgroundLayer, false);
  const std::string name = EventPictureName(c, r->str[0]);
  // Only the picture is set through the description here; position, brightness and showing go
  // through the layer itself, unlike the background's restore.
  c.cg->SetCgImageData(name, kEventLayer);
  c.SetLayerPos(kEventLayer, 0, 0);
  c.cg->SetBright(kEventLayer, kFullBright);
  c.ShowLayerNow(kEventLayer);
  return 2;
}

int CTransDeleteBg::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  c.DeleteLayer(kBackgroundLayer, false);
  // The background layer is not left empty: a plain colour of screen size takes its place.
  c.CreateColorLayer(kBackgroundLayer, OpaqueColour(r->param[0], r->param[1], r->param[2]), c.screenWidth,
                     c.screenHeight);
  c.ShowLayerNow(kBackgroundLayer);
  for (int layer : {101, 102, 103}) c.DeleteLayer(layer, false);
  return 2;
}

int CTransDeleteBg::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  c.DeleteLayer(kBackgroundLayer, false);
  c.CreateColorLayer(kBackgroundLayer, OpaqueColour(r->param[0], r->param[1], r->param[2]), c.screenWidth,
                     c.screenHeight);
  c.ShowLayerNow(kBackgroundLayer);
  c.DeleteLayer(kEventLayer, false);
  return 2;
}

// ---- 13, 14, 21: characters at the standing places ----

namespace {

// The standing character of a LoadSc record; null (logged) for a place outside 0-5.
const StandingPlace* LoadScPlace(const SCRIPT_COMMAND& r) {
  const StandingPlace* place = FindPlace(r.param[0]);
  if (place == nullptr) DebugPrintAlways("CTransLoadSc 立ち位置%dは0～5の外のため無視", r.param[0]);
  return place;
}

// A standing picture whose extension is "txt" (split as the look-ahead splits it, so that its preloaded eye
// layer is taken) is an eye-animation character, made at once; any other is an image layer.
void CreateStanding(const Ctx& c, int layer, const std::string& file) {
  std::string title, extension;
  Base::SplitFileTitleAndExtension(file, &title, &extension);
  if (extension == "txt")
    c.cg->CreateCgEye(layer, file);
  else
    c.cg->CreateCgImage(layer, false, file);
}

void PlaceStanding(const Ctx& c, const SCRIPT_COMMAND& r, const StandingPlace& place, bool setData) {
  int w = 0, h = 0;
  c.GetLayerSize(place.layer, &w, &h);
  // Standing pictures have no placement mode: they are always centred in the design width and
  // shifted by their place. At place 2, a picture as wide as the design area with param[2] 0
  // starts at 272.
  const int x = ClampToInt(place.offset + (std::int64_t{kDesignWidth} - w) / 2 + r.param[2]);
  // The script's y is 30 lower than the position used, so 30 means the top edge. The subtraction
  // is in 64 bits because the smallest int would overflow.
  const int y = ClampToInt(std::int64_t{r.param[3]} - 30);
  if (setData)
    c.SetLayerPosData(place.layer, x, y);
  else
    c.SetLayerPos(place.layer, x, y);
}

}  // namespace

int CTransLoadSc::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  const StandingPlace* place = LoadScPlace(*r);
  if (place == nullptr) return 2;
  CreateStanding(c, place->layer, r->str[0]);
  PlaceStanding(c, *r, *place, false);
  c.cg->SetBright(place->layer, kFullBright);
  c.ShowLayerNow(place->layer);
  return 2;
}

int CTransLoadSc::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  const StandingPlace* place = LoadScPlace(*r);
  if (place == nullptr) return 2;
  // The layer is really created even in a restore, since PlaceStanding needs its size; the
  // position, brightness and visibility then go into the description.
  CreateStanding(c, place->layer, r->str[0]);
  PlaceStanding(c, *r, *place, true);
  c.cg->SetBrightData(place->layer, kFullBright);
  c.cg->SetShownData(place->layer, true);
  return 2;
}

int CTransDeleteSc::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  // The main layer and its two extras go together, for place 1 the layers 400, 401 and 402. An
  // unknown place is passed over without a log entry.
  if (const StandingPlace* place = FindPlace(r->param[0]))
    for (int i = 0; i < 3; ++i) c.DeleteLayer(place->layer + i, false);
  return 2;
}

int CTransDeleteSc::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  if (const StandingPlace* place = FindPlace(r->param[0])) c.DeleteLayer(place->layer, false);
  return 2;
}

int CTransDeleteScAll::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  // Only readiness is tested, as no value of the record is needed to clear all the places.
  if (!c.IsReady()) return 2;
  for (const StandingPlace& place : kPlaces)
    for (int i = 0; i < 3; ++i) c.DeleteLayer(place.layer + i, false);
  return 2;
}

int CTransDeleteScAll::Restore(SCRIPT_COMMAND*) {
  const Ctx c(GetMediator());
  if (!c.IsReady()) return 2;
  for (const StandingPlace& place : kPlaces) c.DeleteLayer(place.layer, false);
  return 2;
}

namespace {

void DeleteCgAll(const Ctx& c) {
  c.ClearAllLayers();
  c.DeleteLayer(kBackgroundLayer, false);
  c.DeleteLayer(kEventLayer, false);
  c.ShowLayerNow(kBackgroundLayer);
  for (const StandingPlace& place : kPlaces) c.DeleteLayer(place.layer, false);
}

}  // namespace

int CTransDeleteCgAll::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (c.IsReady()) DeleteCgAll(c);
  return 2;
}

int CTransDeleteCgAll::Restore(SCRIPT_COMMAND*) {
  const Ctx c(GetMediator());
  if (!c.IsReady()) return 2;
  // A restore ends a shake before the layers go, a step that playing the command does not have.
  c.cg->EndShake(false);
  DeleteCgAll(c);
  return 2;
}

// ---- 15, 88, 16, 92, 93, 97: free layers ----

int CTransLoadSprite::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) TranslateSprite(c, *r, kSprite);
  return 2;
}

int CTransLoadSprite::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  const auto& p = r->param;
  // The show mode in p[4] and its motion are ignored: a restored sprite is simply there, however
  // it first came in.
  c.cg->CreateCgImage(p[3], false, r->str[0]);
  c.cg->SetShownData(p[3], true);
  // Offset and kind are taken from the family, so that the restored sprite lands where playing the
  // command puts it.
  Place(c, p[3], p[0], p[1], p[2], kSprite.offset, kSprite.kind, true);
  c.cg->SetBrightData(p[3], kFullBright);
  return 2;
}

int CTransLoadSpriteAura::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) TranslateSprite(c, *r, kAura);
  return 2;
}

int CTransLoadSpriteAura::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  const auto& p = r->param;
  c.CreateAuraLayer(p[3], false, r->str[0], p[7]);
  c.ShowLayerNow(p[3]);
  Place(c, p[3], p[0], p[1], p[2], kAura.offset, kAura.kind, true);
  c.cg->SetBrightData(p[3], kFullBright);
  return 2;
}

int CTransLoadSpriteAnime::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) TranslateSprite(c, *r, kAnime);
  return 2;
}

int CTransLoadSpriteAnime::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  const auto& p = r->param;
  // The same creator as in play is used, so that p[7] to p[9] mean the same on both paths.
  CreateAnime(c, *r, p[3], false);
  c.cg->SetShownData(p[3], true);
  Place(c, p[3], p[0], p[1], p[2], kAnime.offset, kAnime.kind, true);
  return 2;
}

int CTransLoadSprite2::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  const auto& p = r->param;
  c.MarkCgViewed(r->str[0]);
  c.cg->CreateCgImage(p[3], false, r->str[0]);
  // In this command p[4] is the draw mode, not the show mode of the other sprite commands; the
  // layer is always shown at once.
  c.cg->SetDrawMode(p[3], p[4]);
  c.ShowLayerNow(p[3]);
  Place(c, p[3], p[0], p[1], p[2], kSpriteOffset, PlacementKind::kDesignBottom, false);
  c.cg->SetBright(p[3], kFullBright);
  return 2;
}

int CTransLoadSprite2::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  const auto& p = r->param;
  c.cg->CreateCgImage(p[3], false, r->str[0]);
  c.cg->SetDrawModeData(p[3], p[4]);
  c.ShowLayerNow(p[3]);
  // Mode 0 goes through the layer itself, the centred modes through its description.
  Place(c, p[3], p[0], p[1], p[2], kSpriteOffset, PlacementKind::kDesignBottom, p[0] != 0);
  c.cg->SetBrightData(p[3], kFullBright);
  return 2;
}

int CTransLoadText::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) TranslateSprite(c, *r, kText);
  return 2;
}

// A text layer is not rebuilt from its record when a state is restored.
int CTransLoadText::Restore(SCRIPT_COMMAND*) { return 2; }

int CTransLoadAnime2::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  const auto& p = r->param;
  const int layer = p[3];
  // While skipping, the animation is not started and its file is not marked as viewed; whatever
  // the layer held is removed immediately.
  if (c.skipping) {
    c.DeleteLayer(layer, true);
    return 2;
  }
  c.MarkCgViewed(r->str[0]);
  c.cg->CreateCgAnime2(layer, r->str[0], p[8], p[11] != 0);
  c.cg->SetDrawMode(layer, p[10]);
  c.ShowLayerNow(layer);
  // This animation is placed against the real screen size, not the design size used for the other
  // animation command.
  Place(c, layer, p[0], p[1], p[2], kLayerOffset, PlacementKind::kScreenBottom, false);
  c.cg->SetBright(layer, kFullBright);
  return 2;
}

int CTransLoadAnime2::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  // A restore ends like a skipped play: the layer is removed and the animation does not start
  // again.
  if (r != nullptr && c.IsReady()) c.DeleteLayer(r->param[3], true);
  return 2;
}

// ---- 17-20: removal and changes of a layer ----

int CTransDeleteSprite::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r == nullptr || !c.IsReady()) return 2;
  const auto& p = r->param;
  // The layer is in p[0] here, whereas the load commands keep it in p[3]. A removal mode other
  // than 0 or 1 leaves the layer alone.
  if (p[1] == 0) {
    c.DeleteLayer(p[0], false);
  } else if (p[1] == 1) {
    c.cg->SetOutMotion(p[0], p[2], c.Frames(p[3]));
    // The effects switch is tested here because the hide calls go straight to the picture manager
    // and not through the talk manager's forwards.
    if (c.effectsOn)
      c.cg->BeginHide(p[0]);
    else
      c.cg->Hide(p[0]);
    // While skipping, Hide follows at once, so the motion just begun is not waited for.
    if (c.skipping) c.cg->Hide(p[0]);
  }
  return 2;
}

int CTransDeleteSprite::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) c.DeleteLayer(r->param[0], false);
  return 2;
}

int CTransChangeSpriteInfo::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) ChangeSpriteInfo(c, *r, false);
  return 2;
}

int CTransChangeSpriteInfo::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) ChangeSpriteInfo(c, *r, true);
  return 2;
}

namespace {

void BeginInfoAnime(const Ctx& c, const SCRIPT_COMMAND& r) {
  // The animation has to be attached to the layer before it can be started. Both playing and
  // restoring come through here, so a restored layer moves again; a nonzero param[1] makes it
  // loop.
  c.cg->AddInfoAnime3D(r.param[0], r.str[0]);
  c.StartInfoAnime(r.param[0], r.param[1] != 0);
}

}  // namespace

int CTransBeginChangeSpriteInfoAnime::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) BeginInfoAnime(c, *r);
  return 2;
}

int CTransBeginChangeSpriteInfoAnime::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) BeginInfoAnime(c, *r);
  return 2;
}

int CTransEndChangeSpriteInfoAnime::Translate(SCRIPT_COMMAND* r) {
  CommonStep(r, GetMediator());
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) c.cg->FinishInfoAnime(r->param[0]);
  return 2;
}

int CTransEndChangeSpriteInfoAnime::Restore(SCRIPT_COMMAND* r) {
  const Ctx c(GetMediator());
  if (r != nullptr && c.IsReady()) c.cg->FinishInfoAnime(r->param[0]);
  return 2;
}

// ---- the table ----

void RegisterPictureCommands(CTalkTranslatorCreator* table) {
// The list macro applies this one to each pair of code and class, so a new command is added to the
// list and not here. The table must not be null, and nothing here keeps the created objects
// afterwards.
#define ORVANE_REGISTER_TALK_TRANSLATOR(code, Name) table->Register(code, new Name());
  ORVANE_PICTURE_TRANSLATORS(ORVANE_REGISTER_TALK_TRANSLATOR)
#undef ORVANE_REGISTER_TALK_TRANSLATOR
}

}  // namespace VaduZiriZOV4er::GameLibrary
