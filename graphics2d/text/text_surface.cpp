/*
 * Renders text into m_Surface so that the colour is uniform and the glyph shapes live in the alpha
 * plane. Create releases the old picture, builds a plain or an edged one, and stores its arguments
 * and registers the surface only on success; Restore replays those arguments with the font and
 * colours set at that time. An edged picture is composed from a temporary plain CTextSurface,
 * blended several times into a larger surface.
 */
#include "graphics2d/text/text_surface.h"

#include "graphics2d/blit/blit.h"
#include "graphics2d/surface/dib_section.h"
#include "graphics2d/surface/pixel_format.h"

#include <cstdlib>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {

// The outline styles 2-8: extra room, the four edge positions and the text position.
struct EdgeStyle {
  // Added to the width and height of the plain picture; a negative value makes the result smaller
  // than it.
  int dw, dh;
  POINT edges[4];
  POINT text;
  // Only reported through GetEdgeMargin; the placement of the copies does not use it.
  POINT margin;
};
// Indexed by style - 2. In each row the four edge positions are the direct neighbours of the text
// position: style 2 has its text at (1, 1) and its edges at (0, 1), (1, 0), (1, 2) and (2, 1). A
// negative position puts part of that copy outside the picture.
constexpr EdgeStyle kOutlineStyles[] = {
    /* 2 */ {2, 2, {{0, 1}, {1, 0}, {1, 2}, {2, 1}}, {1, 1}, {2, 2}},
    /* 3 */ {1, 2, {{-1, 1}, {0, 0}, {0, 2}, {1, 1}}, {0, 1}, {1, 2}},
    /* 4 */ {-1, 2, {{1, 1}, {2, 0}, {2, 2}, {3, 1}}, {2, 1}, {1, 2}},
    /* 5 */ {2, 1, {{0, 0}, {1, -1}, {1, 1}, {2, 0}}, {1, 0}, {2, 1}},
    /* 6 */ {2, 1, {{0, 1}, {1, 0}, {1, 2}, {2, 1}}, {1, 1}, {2, 1}},
    /* 7 */ {-1, 2, {{-1, 1}, {0, 0}, {0, 2}, {1, 1}}, {0, 1}, {0, 2}},
    /* 8 */ {2, 0, {{0, 0}, {1, -1}, {1, 1}, {2, 0}}, {1, 0}, {2, 0}},
};

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

}  // namespace

CTextSurface::CTextSurface() { m_Font.m_TextColor = kWhite; }

CTextSurface::~CTextSurface() { CTextSurface::Release(); }

// Leaves the font, edge colour, edge alpha and shadow offset alone, since Create calls this first
// and then renders with them.
void CTextSurface::Release() {
  if (CSurfaceManager* registry = CSurfaceManager::GetInstance()) registry->Unregister(this);
  m_Surface.Release();
  m_Style = 0;
  m_Variant = 0;
  m_Format = 0;
  m_bUseDIBSection = false;
  m_EdgeMargin = POINT{0, 0};
  m_Text.clear();
}

bool CTextSurface::Restore() {
  // A copy is needed: Create takes the text by reference and its Release clears m_Text before the
  // text is used.
  const std::string text = m_Text;
  return Create(text, m_Style, m_Variant, m_Format, m_bUseDIBSection);
}

bool CTextSurface::Create(const std::string& text, int style, int variant, int format, bool useDIBSection) {
  Release();
  if (style < 0 || style > kMaxStyle || variant < 0 || variant > 2) return false;
  const bool made = style == 0 ? _CreatePlain(text, variant, format, useDIBSection)
                               : _CreateEdged(text, style, variant, format, useDIBSection);
  if (!made) {
    Release();
    return false;
  }
  m_Text = text;
  m_Style = style;
  m_Variant = variant;
  m_Format = format;
  m_bUseDIBSection = useDIBSection;
  // Register does not look for duplicates. The Release at the top has removed the earlier entry,
  // so repeated calls leave one entry, not several.
  if (CSurfaceManager* registry = CSurfaceManager::GetInstance()) registry->Register(this);
  return true;
}

bool CTextSurface::_CreatePlain(const std::string& text, int variant, int format, bool useDIBSection) {
  const int scale = 1 << variant;  // 1, 2 or 4
  // Measured with the unscaled font and multiplied afterwards, so the rendering is an exact
  // multiple of the target and each target pixel has a full block of samples.
  const SIZE extent = m_Font.GetTextExtent(text);
  const int w = extent.cx, h = extent.cy;

  // GDI draws white on black into a scaled-up picture; its blue byte becomes the coverage.
  CDIBSection rendering;
  if (!rendering.Create(w * scale, h * scale, false, false, Fmt::R8G8B8, true)) return false;
  if (!m_Surface.Create(w, h, true, false, format, useDIBSection)) return false;
  m_EdgeMargin = POINT{0, 0};
  // Every pixel takes the text colour and is itself opaque (the formats with alpha bits blend by them too);
  // the plane alone carries the coverage.
  if (!m_Surface.Fill(m_Font.m_TextColor | kOpaqueBlack)) return false;
  rendering.Fill(kOpaqueBlack);
  HDC dc = rendering.GetDC();
  if (dc == nullptr) return false;
  // Height, width and spacing grow together, so the lines stay in proportion: height 12 with
  // variant 2 is drawn at 48. The background is made transparent so that text output leaves the
  // black fill around the glyphs as it is.
  CFont scaled = m_Font;
  scaled.m_Width *= scale;
  scaled.m_Height *= scale;
  scaled.m_LineSpacing *= scale;
  scaled.m_TextColor = kWhite;
  scaled.m_bTransparent = true;
  scaled.Draw(dc, text);
  rendering.ReleaseDC();

  {
    CSurfaceLocker source(&rendering);
    CSurfaceLocker target(&m_Surface);
    std::uint8_t* alpha = m_Surface.GetAlphaBits();
    if (!source.locked || !target.locked || alpha == nullptr) return false;
    const std::uint8_t* bits = rendering.GetBits();
    const int pitch = rendering.GetPitch();
    const int alphaPitch = m_Surface.GetAlphaPitch();
    // Variant 2 sums 16 samples and shifts by 4; at most 16 * 255 = 4080 gives 255, so the result
    // fits a byte. With variant 1, samples 255, 255, 0, 0 give 510 >> 2 = 127.
    const int shift = 2 * variant;  // the sum of scale x scale samples, divided by their count
    for (int y = 0; y < h; ++y) {
      std::uint8_t* out = alpha + y * alphaPitch;
      for (int x = 0; x < w; ++x) {
        unsigned sum = 0;
        for (int sy = 0; sy < scale; ++sy) {
          // With variant 1, target pixel (5, 3) reads rows 6 and 7 from byte 5 * 2 * 3 = 30 on.
          const std::uint8_t* row = bits + (y * scale + sy) * pitch + x * scale * 3;
          for (int sx = 0; sx < scale; ++sx) sum += row[sx * 3];  // blue byte of R8G8B8
        }
        out[x] = static_cast<std::uint8_t>(sum >> shift);
      }
    }
  }
  return true;
}

bool CTextSurface::_CreateEdged(const std::string& text, int style, int variant, int format, bool useDIBSection) {
  CTextSurface plain;
  plain.m_Font = m_Font;
  if (!plain.Create(text, 0, variant, format, useDIBSection)) return false;
  SIZE size{};
  plain.GetSize(&size);

  int dw, dh;
  POINT edges[4];
  int edgeCount;
  POINT textAt;
  // The picture grows by the size of the offset, and whichever of shadow and text lies further
  // left or up starts at 0. Offset (-3, 2) adds 3 columns and 2 rows, with the shadow at (0, 2)
  // and the text at (3, 0).
  if (style == 1) {
    const int dx = m_ShadowOffset.x, dy = m_ShadowOffset.y;
    dw = std::abs(dx);
    dh = std::abs(dy);
    edges[0] = POINT{dx > 0 ? dx : 0, dy > 0 ? dy : 0};
    edgeCount = 1;
    textAt = POINT{dx < 0 ? -dx : 0, dy < 0 ? -dy : 0};
    m_EdgeMargin = POINT{dw, dh};
  } else {
    const EdgeStyle& s = kOutlineStyles[style - 2];
    dw = s.dw;
    dh = s.dh;
    for (int i = 0; i < 4; ++i) edges[i] = s.edges[i];
    edgeCount = 4;
    textAt = s.text;
    m_EdgeMargin = s.margin;
  }
  if (!m_Surface.Create(size.cx + dw, size.cy + dh, true, false, format, useDIBSection)) return false;
  m_Surface.Fill(0);
  // One plain picture serves both passes: it is blended in the edge colour first, then recoloured
  // and blended last, so the text covers its own shadow or outline. m_EdgeAlpha weakens only the
  // first pass.
  plain.FillColor(m_EdgeColor);
  for (int i = 0; i < edgeCount; ++i) BlendBlit(&m_Surface, &plain, m_EdgeAlpha, edges[i].x, edges[i].y);
  plain.FillColor(m_Font.m_TextColor);
  BlendBlit(&m_Surface, &plain, 255, textAt.x, textAt.y);
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
