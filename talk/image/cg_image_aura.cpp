#include "talk/image/cg_image_aura.h"

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/math/random.h"
#include "base/math/sin_table.h"
#include "base/util/utility.h"
#include "talk/image/cg_image_manager.h"

#include <algorithm>
#include <cstdlib>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

namespace G3D = Base::Graphics::Graphics3D;

constexpr int kCgImageAuraFormatA8R8G8B8 = 21;
constexpr int kFormatA4R4G4B4 = 26;
constexpr int kCgImageAuraPoolManaged = 1;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// The pre-run lets count grow to this, the frames to kCountLimit.
constexpr std::int32_t kPreRunCountLimit = 40;
constexpr std::int32_t kCountLimit = 128;
// Band positions beyond this refuse the text (they could only overflow the placing sums).
constexpr std::int64_t kMaxBandOffset = 1 << 20;

// The colours of a colour kind and where its channels go: the plain channel is the average of the four
// neighbours, the cooled one loses low bits on the way up, the zero channel is cleared.
struct FireColours {
  std::uint8_t band[3];   // R, G, B
  std::uint8_t spark[3];  // R, G, B
  int plain;              // channel index 0 R, 1 G, 2 B
  int cooled;
  int zero;
};
constexpr FireColours kFireColours[] = {
    {{128, 128, 0}, {255, 255, 0}, 0, 1, 2},    // yellow fire
    {{0, 128, 128}, {0, 128, 255}, 2, 1, 0},    // blue fire
    {{0, 128, 128}, {0, 255, 255}, 1, 2, 0},    // cyan fire
};

// A pixel format's channel layout: bits of one channel, the shift of R, G, B and A.
template <class Pixel, int Bits>
struct Layout {
  using Word = Pixel;
  static constexpr int kBits = Bits;
  static constexpr std::uint32_t kMax = (1u << Bits) - 1u;
  static constexpr int kShift[4] = {2 * Bits, Bits, 0, 3 * Bits};  // R, G, B, A
  static std::uint32_t Get(Pixel p, int channel) { return (std::uint32_t{p} >> kShift[channel]) & kMax; }
  static Pixel Make(const std::uint32_t rgba[4]) {
    std::uint32_t v = 0;
    for (int c = 0; c < 4; ++c) v |= (rgba[c] & kMax) << kShift[c];
    return static_cast<Pixel>(v);
  }
};
using A8R8G8B8 = Layout<std::uint32_t, 8>;
// A4R4G4B4 has no room for the cooling masks: both colour channels are plain averages (for every colour kind,
// the rule of kind 0 on that kind's own channels), the band and spark colours keep their top four bits, and
// alpha is 15.
using A4R4G4B4 = Layout<std::uint16_t, 4>;

// Rows 0 to h - 3 of the fire from the rows below them, the plain channel P averaged from the four neighbours
// and the cooled channel K losing low bits on the way up (a plain average too where the format has no room for
// the masks); the third colour channel is cleared and alpha is full.
template <class L, int P, int K>
void FireRows(std::uint8_t* bits, int pitch, int w, int h) {
  using Pixel = typename L::Word;
  constexpr int kPlain = L::kShift[P], kCooled = L::kShift[K];
  constexpr std::uint32_t kMax = L::kMax;
  constexpr std::uint32_t kAlpha = kMax << L::kShift[3];
  constexpr bool kCool = L::kBits == 8;
  for (int y = 1; y <= h - 2; ++y) {
    const Pixel* __restrict here = reinterpret_cast<const Pixel*>(bits + static_cast<std::ptrdiff_t>(y) * pitch);
    const Pixel* __restrict below = reinterpret_cast<const Pixel*>(bits + static_cast<std::ptrdiff_t>(y + 1) * pitch);
    Pixel* __restrict out = reinterpret_cast<Pixel*>(bits + static_cast<std::ptrdiff_t>(y - 1) * pitch);
    for (int x = 1; x <= w - 2; ++x) {
      const std::uint32_t l = here[x - 1], c = here[x], r = here[x + 1], b = below[x];
      const std::uint32_t plain =
          (((l >> kPlain) & kMax) + ((c >> kPlain) & kMax) + ((r >> kPlain) & kMax) + ((b >> kPlain) & kMax)) >> 2;
      std::uint32_t cooled;
      if constexpr (kCool) {
        cooled = ((((b >> kCooled) & kMax) & 0xF2u) + (((c >> kCooled) & kMax) & 0xF9u) + ((l >> kCooled) & kMax) +
                  ((r >> kCooled) & kMax)) >> 2;
      } else {
        cooled = (((l >> kCooled) & kMax) + ((c >> kCooled) & kMax) + ((r >> kCooled) & kMax) +
                  ((b >> kCooled) & kMax)) >> 2;
      }
      out[x] = static_cast<Pixel>(plain << kPlain | cooled << kCooled | kAlpha);
    }
  }
}

template <class L>
void FireStep(std::uint8_t* bits, int pitch, int w, int h, int phase, int count, const FireColours& colours) {
  using Pixel = typename L::Word;
  const auto row = [&](int y) { return reinterpret_cast<Pixel*>(bits + static_cast<std::ptrdiff_t>(y) * pitch); };
  const int shift = 8 - L::kBits;
  const auto colour = [&](const std::uint8_t rgb[3]) {
    const std::uint32_t c[4] = {std::uint32_t{rgb[0]} >> shift, std::uint32_t{rgb[1]} >> shift,
                                std::uint32_t{rgb[2]} >> shift, L::kMax};
    return L::Make(c);
  };
  const Pixel band = colour(colours.band);
  const Pixel spark = colour(colours.spark);

  // The hot row: the band swings with the cosine of the phase and widens with count; sparks elsewhere.
  Base::Math::CRandom random;
  const int y0 = h - 2;
  const int q = w >> 2;
  const int d = q + static_cast<int>((static_cast<std::int64_t>(Base::Math::CSinTable::Entry((phase + 128) & 511)) * q) >> 16);
  const int g = static_cast<int>((static_cast<std::int64_t>(count) * (w - 2 * q)) >> 7);
  Pixel* hot = row(y0);
  for (int x = 0; x < w; ++x) {
    if (x >= d && x < d + g) {
      hot[x] = band;
    } else {
      hot[x] = random.GenRand() % 3 == 0 ? spark : Pixel{0};
    }
  }
  // Each row from its own and the next row's pixels as they were: going downwards, rows y and y + 1 are still
  // unwritten when row y - 1 is made. The colour kind's channels are fixed for the whole step, so the rows go
  // through a loop made for them.
  switch (colours.plain * 3 + colours.cooled) {
    case 0 * 3 + 1: FireRows<L, 0, 1>(bits, pitch, w, h); break;
    case 2 * 3 + 1: FireRows<L, 2, 1>(bits, pitch, w, h); break;
    case 1 * 3 + 2: FireRows<L, 1, 2>(bits, pitch, w, h); break;
    default: break;
  }
}

}  // namespace

// ---- the glow ---------------------------------------------------------------------------------------------

void CAura::Generate(G3D::CD3DTexture* texture, int phase, int count, int colourKind) {
  if (texture == nullptr || colourKind < 0 || colourKind > 2) return;
  SIZE size{0, 0};
  texture->GetSize(&size);
  if (size.cx < 1 || size.cy < 2) return;  // no hot row
  if (!texture->Lock()) return;
  std::uint8_t* bits = texture->GetBits();
  const int pitch = texture->GetPitch();
  const FireColours& colours = kFireColours[colourKind];
  if (bits != nullptr) {
    switch (texture->GetFormat()) {
      case kCgImageAuraFormatA8R8G8B8: FireStep<A8R8G8B8>(bits, pitch, size.cx, size.cy, phase, count, colours); break;
      case kFormatA4R4G4B4: FireStep<A4R4G4B4>(bits, pitch, size.cx, size.cy, phase, count, colours); break;
      default: break;
    }
  }
  texture->Unlock();
}

bool CAura::Load(const std::string& file, int colourKind) {
  Unload();
  m_ColourKind = colourKind;
  if (file.empty()) return false;
  if (std::string why; !_Read(file, &why)) {
    DebugPrintOnce(Base::FileSubject(file), "CAura::Load() オーラ設定を読めません:%s (%s)", file.c_str(), why.c_str());
    Unload();
    return false;
  }
  m_X = m_Y = 0;
  m_FileName = file;
  return true;
}

bool CAura::_Read(const std::string& file, std::string* why) {
  Base::File::CScriptReader reader;
  if (!reader.Load(file)) {
    *why = reader.GetFault();
    return false;
  }
  std::string f[3];
  // The first line is skipped, but it must be there.
  if (!reader.ReadLine(f, 3) || !reader.ReadLine(f, 3) || f[0] != "#aura_pos") {
    *why = Base::File::CScriptReader::kNothingUsable;
    return false;
  }
  while (reader.ReadLine(f, 3)) {
    if (f[0] == "##") break;
    // A band line cut short reads its missing fields as 0 (and so usually places no band); the others stay.
    if (f[2].empty())
      DebugPrintOnce(Base::FileSubject(file) + ":" + std::to_string(reader.GetLineNumber()),
                     "CAura::Load() %s:%d: 項目が足りないため0として読みます", file.c_str(), reader.GetLineNumber());
    const std::int64_t height = Base::StringToInt(f[0]);
    const std::int64_t xStart = Base::StringToInt(f[1]);
    const std::int64_t xEnd = Base::StringToInt(f[2]);
    if (height > kMaxBandSide || xEnd - xStart > kMaxBandSide || std::abs(xStart) > kMaxBandOffset ||
        std::abs(xEnd) > kMaxBandOffset) {
      *why = Base::FormatString("line %d: a band beyond any texture", reader.GetLineNumber());
      return false;
    }
    if (height < 2 || xEnd - xStart < 1) continue;  // no hot row, or no column: nothing to burn
    _AddBand(static_cast<std::int32_t>(height), static_cast<std::int32_t>(xStart), static_cast<std::int32_t>(xEnd));
  }
  return true;
}

void CAura::_AddBand(std::int32_t height, std::int32_t xStart, std::int32_t xEnd) {
  Band band;
  band.xStart = xStart;
  band.xEnd = xEnd;
  band.width = xEnd - xStart;
  band.height = height;
  auto texture = std::make_unique<G3D::CD3DTexture>();
  if (!texture->Create(band.width, band.height, kCgImageAuraFormatA8R8G8B8, kCgImageAuraPoolManaged, false)) return;
  texture->Fill(kOpaqueBlack);
  // The fire runs for a while before it is first seen (always in the first colours).
  for (int i = 0; i < height / 2; ++i) {
    band.phase = (band.phase + band.step) & 1023;
    band.count = std::min(band.count + 1, kPreRunCountLimit);
    Generate(texture.get(), band.phase, band.count, 0);
  }
  band.texture = m_Textures.size();
  m_Textures.push_back(std::move(texture));
  m_Bands.push_back(band);
}

void CAura::Unload() {
  m_Textures.clear();
  m_Bands.clear();
  m_X = m_Y = 0;
  m_bDrawn = false;
  m_FileName.clear();
}

void CAura::Reload() {
  const std::string file = m_FileName;
  const int kind = m_ColourKind;
  Unload();
  Load(file, kind);
}

void CAura::Draw() {
  const bool first = !m_bDrawn;
  if (first) m_bRegenerate = !m_bRegenerate;
  m_bDrawn = true;
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
  m_Batch.Begin(G3D::BlendGroup::kAdd, device != nullptr ? device->GetViewport() : D3DVIEWPORT8{0, 0, 0, 0, 0.0f, 1.0f});
  for (Band& band : m_Bands) {
    G3D::CD3DTexture* texture = m_Textures[band.texture].get();
    if (first) {
      band.phase = (band.phase + band.step) & 1023;
      band.count = std::min(band.count + 1, kCountLimit);
      if (m_bRegenerate) Generate(texture, band.phase, band.count, m_ColourKind);
    }
    const float left = static_cast<float>(static_cast<double>(m_X) + band.xStart);
    const float top = static_cast<float>(m_Y);
    const float rows = static_cast<float>(band.height - 2);
    const G3D::RectF dst{left, top, left + static_cast<float>(band.width), top + rows};
    const G3D::RectF src{0.0f, 0.0f, static_cast<float>(band.width), rows};
    // The band's stretched quad four times over: one list per band (added draws in any order give the same
    // pixels).
    if (!texture->IsCreated()) continue;
    SIZE allocated{};
    texture->GetTextureSize(&allocated);
    G3D::ScreenTexVertex quad[4];
    G3D::BuildStretchQuad(quad, dst, src, kWhite, float(allocated.cx), float(allocated.cy));
    for (int i = 0; i < 4; ++i) m_Batch.Add(texture, quad);
  }
  m_Batch.Draw();
}

// ---- the layer ----------------------------------------------------------------------------------------------

namespace {
// directory + "\" + name, or the name alone for a file without a folder; doubled "\" removed.
std::string Beside(const std::string& folder, const std::string& name) {
  return Base::RemoveDoubleBackslash(folder.empty() ? name : folder + "\\" + name);
}
}  // namespace

std::string CTalkCgImageAura::GlowTextName(const std::string& fileName) {
  std::string folder, name, title, extension;
  Base::SplitDirectoryAndFileName(fileName, &folder, &name);
  Base::SplitFileTitleAndExtension(fileName, &title, &extension);
  return Beside(folder, title + ".txt");
}

std::string CTalkCgImageAura::OutlineName(const std::string& fileName) {
  std::string folder, name, title, extension;
  Base::SplitDirectoryAndFileName(fileName, &folder, &name);
  Base::SplitFileTitleAndExtension(fileName, &title, &extension);
  return Beside(folder, title + "_ol." + extension);
}

bool CTalkCgImageAura::LoadAura(const std::string& fileName, int colourKind) {
  Unload();
  if (!CTalkCgImage::Load(fileName)) return false;
  m_PulsePhase = 0;
  m_OutlineLevel = 0;
  // Without its outline the picture stands alone: no glow either.
  if (m_Outline.texture.LoadFromFile(OutlineName(fileName).c_str(), kCgImageAuraFormatA8R8G8B8, kCgImageAuraPoolManaged, false))
    m_Glow.Load(GlowTextName(fileName), colourKind);
  return true;
}

void CTalkCgImageAura::Unload() {
  m_Glow.Unload();
  m_Outline.texture.Release();
  CTalkCgImage::Unload();
}

void CTalkCgImageAura::Update() {
  CTalkCgImage::Update();
  int x = 0;
  int y = 0;
  GetPos(&x, &y);
  m_OutlineX = x;
  m_OutlineY = y;
  if (m_Outline.texture.IsCreated()) {
    // 192 + 64 x sine over 128 updates: 128 to 255 (the peak of 256 clamped).
    m_PulsePhase = (m_PulsePhase + 4) & 1023;
    const std::int32_t wave = (Base::Math::CSinTable::Entry(m_PulsePhase & 511) * 64) >> 16;
    m_OutlineLevel = std::clamp(wave + 192, 0, 255);
  }
  m_Glow.SetFrame(x, y);
}

void CTalkCgImageAura::_DrawOutline() {
  if (!m_Outline.texture.IsCreated()) return;
  const std::uint32_t level = static_cast<std::uint32_t>(m_OutlineLevel) * 0x01010101u;
  m_Outline.texture.DrawAdd(static_cast<float>(m_OutlineX), static_cast<float>(m_OutlineY), level);
}

void CTalkCgImageAura::Draw() {
  if (m_bPictureOnly) {
    CTalkCgImage::Draw();
    return;
  }
  const bool effects = _IsEffectsOn();
  if (effects) m_Glow.Draw();
  CTalkCgImage::Draw();
  if (effects) _DrawOutline();
}

bool CTalkCgImageAura::DrawThumbnail() {
  m_Glow.Draw();
  // The image layer's thumbnail falls back to Draw without a small picture: the picture alone there.
  m_bPictureOnly = true;
  CTalkCgImage::DrawThumbnail();
  m_bPictureOnly = false;
  _DrawOutline();
  return true;
}

// ---- the manager's allocator ------------------------------------------------------------------------------

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocAura(const GraphicsData& params,
                                                                     const CgLayerSettings&) {
  auto aura = std::make_unique<CTalkCgImageAura>(m_pPool);
  aura->config = m_pConfig;
  aura->manager = this;
  if (!aura->LoadAura(params.file, params.auraParam)) {
    LogPictureFailure(params.file);
    return nullptr;
  }
  return aura;
}

}  // namespace VaduZiriZOV4er::GameLibrary
