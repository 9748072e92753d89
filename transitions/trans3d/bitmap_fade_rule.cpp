/*
 * Loads a picture as the rule of a fade and turns its bytes, for a given progress, into the alpha
 * of a surface. A load empties the cache, fills the rule bytes and, on a capable device, reads the
 * same file into a texture; a flag records that both halves match. For the mask, the destination
 * format selects a writer, and all writers share one template that clips, builds a 256-entry table
 * and looks up a rule byte per pixel. A rule has to be loaded first, or the writers return false.
 */
#include "transitions/trans3d/bitmap_fade_rule.h"

#include "base/templates/singleton.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics2d/surface/surface_front.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/d3d_texture.h"

#include <algorithm>
#include <cstddef>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// The single instance belongs to the screen transitions: made empty (softness 255) on first use, destroyed at
// exit.
CBitmapFadeInfo* CBitmapFadeInfo::GetInstance() { return Template::GetSingleton<CBitmapFadeInfo>(); }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

using Graphics2D::CBitmapFadeInfo;
namespace Fmt = Graphics2D::Fmt;

// The rule texture, made on first use and never destroyed: its Direct3D texture goes with the device (the restore
// registry releases it), and a texture destroyed at exit, after every device, would only log that it found none.
struct BitmapFadeRuleTexture {
  CD3DTexture texture;
  bool current = false;  // holds the rule of the rule bytes
};
// The plain new throws on failure, so the result is never null and callers use it unchecked,
// unlike the rule instance.
BitmapFadeRuleTexture* RuleTexture() {
  static BitmapFadeRuleTexture* const texture = new BitmapFadeRuleTexture;
  return texture;
}

bool IsSurfaceFormat(int format) {
  switch (format) {
// Expands to one case label per listed format, all falling through to the single return below.
#define ORVANE_BITMAP_FADE_FORMAT(F) case Fmt::F:
    ORVANE_G2D_FORMATS(ORVANE_BITMAP_FADE_FORMAT)
#undef ORVANE_BITMAP_FADE_FORMAT
    return true;
    default: return false;
  }
}

// How each kind of destination alpha takes a table value.
struct AlphaA8R8G8B8 {
  // Distance from one pixel to the next, by which WriteMask steps. Pixels are little-endian, so
  // alpha is the last byte.
  static constexpr int kBytes = 4;
  static void Put(std::uint8_t* p, std::uint8_t v) { p[3] = v; }
};
struct AlphaA1R5G5B5 {
  static constexpr int kBytes = 2;
  static void Put(std::uint8_t* p, std::uint8_t v) {
    // One bit of alpha: a value of 1 already sets it and only 0 clears it. The mask keeps the
    // colour bits that share this byte.
    p[1] = static_cast<std::uint8_t>((p[1] & 0x7F) | (v != 0 ? 0x80 : 0));
  }
};
struct AlphaA4R4G4B4 {
  static constexpr int kBytes = 2;
  // With 0x3C in the byte, a value of 0xB7 gives 0xBC: the upper nibble is replaced and the colour
  // nibble stays.
  static void Put(std::uint8_t* p, std::uint8_t v) { p[1] = static_cast<std::uint8_t>((p[1] & 0x0F) | (v & 0xF0)); }
};
struct AlphaA8R3G3B2 {
  static constexpr int kBytes = 2;
  static void Put(std::uint8_t* p, std::uint8_t v) { p[1] = v; }
};
struct AlphaNone {
  // Zero marks a format without alpha and lets WriteMask drop its pixel loop at compile time.
  static constexpr int kBytes = 0;
  static void Put(std::uint8_t*, std::uint8_t) {}
};

template <class Alpha>
bool WriteMask(ORVANE_BITMAP_FADE_MASK_PARAMS) {
  const CBitmapFadeInfo* rule = CBitmapFadeInfo::GetInstance();
  if (rule == nullptr || rule->GetMask() == nullptr || rule->GetWidth() <= 0 || rule->GetHeight() <= 0)
    return false;
  // Kept because ClipBlitRects moves dstPos, and the shift between the two positions decides where
  // the rule is read.
  const POINT asked = dstPos;
  if (!Graphics2D::ClipBlitRects(&srcRect, &dstPos, clipRect, dstSize.cx, dstSize.cy, srcSize.cx, srcSize.cy))
    return true;
  if constexpr (Alpha::kBytes == 0) {
    // Reached only after the rule and clip checks, so even a format without alpha gives false when
    // no rule is held.
    return true;
  } else {
    const int a = std::clamp(softness, 0, 255);
    const int p = progress < 0 ? 0 : progress > 1023 ? 1024 : progress;
    const int s = rule->GetFadeParam();
    const int top = (s + 256) * p / 1024;
    std::uint8_t table[256];
    // With s = 255, a = 255 and progress 512, top is 255: rule byte 0 gives 0, byte 128 gives 128
    // and byte 255 gives 255. At progress 0 every entry is 255 and at 1024 every entry is 0, so
    // low rule bytes fade first.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(std::clamp(510 - 256 * (top - i) / (s + 1) - a, 0, 255));

    // The rule is read at twice the destination's offset from where it was asked to start, held at its last
    // column and row (a rule smaller than the picture repeats its edge).
    const int width = srcRect.right - srcRect.left, height = srcRect.bottom - srcRect.top;
    // Asked to start at x = -10 and clipped to 0, the first pixel reads rule column 20, the same
    // one it would have read unclipped.
    const int ruleLeft = 2 * (dstPos.x - asked.x), ruleTop = 2 * (dstPos.y - asked.y);
    const int lastColumn = rule->GetWidth() - 1, lastRow = rule->GetHeight() - 1;
    const std::uint8_t* mask = rule->GetMask();
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* ruleRow =
          mask + std::ptrdiff_t(std::min(ruleTop + 2 * y, lastRow)) * rule->GetPitch();
      std::uint8_t* d = dstBits + std::ptrdiff_t(dstPos.y + y) * dstPitch + std::ptrdiff_t(dstPos.x) * Alpha::kBytes;
      // With lastColumn 639 and ruleLeft 20, 310 columns lie inside: the last reads column 638 and
      // the next would read 640. The separate test for a start beyond the rule is needed because
      // -1 / 2 truncates to 0 and would let one column through.
      int x = 0;
      // Columns inside the rule, then the held last column.
      const int inside = ruleLeft > lastColumn ? 0 : std::min((lastColumn - ruleLeft) / 2 + 1, width);
      for (; x < inside; ++x, d += Alpha::kBytes)
        Alpha::Put(d, table[ruleRow[ruleLeft + 2 * x]]);
      for (; x < width; ++x, d += Alpha::kBytes) Alpha::Put(d, table[ruleRow[lastColumn]]);
    }
    return true;
  }
}

}  // namespace

// Defines the named functions the header declares; the template itself is local to this unnamed
// namespace. Each one only fixes the alpha type.
#define ORVANE_BITMAP_FADE_WRITER(Name, Alpha)                                                                  \
  bool BitmapFadeMask_##Name(ORVANE_BITMAP_FADE_MASK_PARAMS) {                                                  \
    return WriteMask<Alpha>(progress, softness, dstBits, dstPitch, dstSize, srcSize, dstPos, srcRect, clipRect); \
  }
ORVANE_BITMAP_FADE_WRITER(A8R8G8B8, AlphaA8R8G8B8)
ORVANE_BITMAP_FADE_WRITER(A1R5G5B5, AlphaA1R5G5B5)
ORVANE_BITMAP_FADE_WRITER(A4R4G4B4, AlphaA4R4G4B4)
ORVANE_BITMAP_FADE_WRITER(A8R3G3B2, AlphaA8R3G3B2)
ORVANE_BITMAP_FADE_WRITER(NoAlpha, AlphaNone)
#undef ORVANE_BITMAP_FADE_WRITER

bool BitmapFadeByFormat(int progress, int softness, std::uint8_t* dstBits, int dstFormat, int srcFormat,
                        int dstPitch, SIZE dstSize, SIZE srcSize, POINT dstPos, RECT srcRect, RECT clipRect) {
  // The source format is validated but has no influence on the mask.
  if (!IsSurfaceFormat(dstFormat) || !IsSurfaceFormat(srcFormat) || dstBits == nullptr) return false;
  bool (*writer)(ORVANE_BITMAP_FADE_MASK_PARAMS) = &BitmapFadeMask_NoAlpha;
  switch (dstFormat) {
    case Fmt::A8R8G8B8: writer = &BitmapFadeMask_A8R8G8B8; break;
    case Fmt::A1R5G5B5: writer = &BitmapFadeMask_A1R5G5B5; break;
    case Fmt::A4R4G4B4: writer = &BitmapFadeMask_A4R4G4B4; break;
    case Fmt::A8R3G3B2: writer = &BitmapFadeMask_A8R3G3B2; break;
    default: break;
  }
  return writer(progress, softness, dstBits, dstPitch, dstSize, srcSize, dstPos, srcRect, clipRect);
}

void ClearBitmapFadeRule() {
  if (CBitmapFadeInfo* rule = CBitmapFadeInfo::GetInstance()) rule->Clear();
  // Only the flag drops; the texture keeps its contents but no longer counts as matching the
  // bytes.
  RuleTexture()->current = false;
}

CD3DTexture* GetBitmapFadeRuleTexture() { return &RuleTexture()->texture; }

bool IsBitmapFadeRuleTextureCurrent() {
  BitmapFadeRuleTexture* texture = RuleTexture();
  const CBitmapFadeInfo* rule = CBitmapFadeInfo::GetInstance();
  // The flag alone is not enough, since the texture can be released with the device while the flag
  // stays set.
  return texture->current && texture->texture.IsCreated() && rule && rule->GetMask() != nullptr;
}

bool LoadBitmapFadeRule(const char* path, int width, int height) {
  ClearBitmapFadeRule();
  CBitmapFadeInfo* rule = CBitmapFadeInfo::GetInstance();
  if (rule == nullptr || path == nullptr) return false;
  {
    // The block ends the picture's life before the file is read a second time for the texture.
    Graphics2D::CSurface picture;
    if (!picture.Load(path, false, Fmt::R8G8B8, false) || !rule->Create(&picture, width, height)) {
      ClearBitmapFadeRule();
      return false;
    }
  }
  CD3DDevice* device = CD3DDeviceReference::GetDevice();
  // Still a success: the rule bytes are enough for the CPU path. The same holds for a device below
  // the shader requirements, and the texture then stays marked as not current.
  if (device == nullptr) return true;
  CD3DDeviceCaps* caps = device->GetDeviceCaps();
  if (caps == nullptr || caps->caps.MaxTextureBlendStages < 2 || !caps->IsPixelShaderVersion(2)) return true;
  BitmapFadeRuleTexture* texture = RuleTexture();
  if (!texture->texture.LoadAlphaFromFile(path, Fmt::A8R8G8B8, D3DPOOL_MANAGED)) {
    // A texture failure also discards the bytes already built, so a false result never leaves half
    // a rule.
    ClearBitmapFadeRule();
    return false;
  }
  texture->current = true;
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
