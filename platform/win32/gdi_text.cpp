// Text of the GDI subset: face lookup through fontconfig, glyphs through FreeType.
#include "platform/win32/codepage.h"
#include "platform/win32/gdi_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform::gdi {
namespace {

// The stock faces the system names, by the names it passes (CP932), and the local families that stand in.
struct FaceAlias {
  const char* name;
  const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},    {"MS Gothic", "IPAGothic"},        {"MS PGothic", "IPAPGothic"},
    {"MS Mincho", "IPAMincho"},        {"MS PMincho", "IPAPMincho"},      {"IPAGothic", "IPAGothic"},
    {"IPAPGothic", "IPAPGothic"},      {"IPAMincho", "IPAMincho"},        {"IPAPMincho", "IPAPMincho"},
    {"IPAゴシック", "IPAGothic"},      {"IPAPゴシック", "IPAPGothic"},    {"IPA明朝", "IPAMincho"},
    {"IPAP明朝", "IPAPMincho"},
    // The dialogs' logical face.
    {"MS Shell Dlg", "IPAPGothic"},    {"MS Shell Dlg 2", "IPAPGothic"},
};
constexpr const char* kFallbackFamily = "IPAGothic";

bool IsFixedPitchFamily(const std::string& family) { return family == "IPAGothic" || family == "IPAMincho"; }

struct Face {
  FT_Face face = nullptr;
  bool fixedPitch = false;
  int unitsPerEm = 1000;
  int winAscent = 880;
  int winDescent = 120;
  int averageWidth = 500;
  int underlinePosition = -100;
  int underlineThickness = 50;
  int strikeoutPosition = 250;
  int strikeoutSize = 50;
  FT_UInt replacement = 0;
};

// The pixel sizes of one font on one face.
struct Scaled {
  int ppem = 0;
  FT_F26Dot6 xPpem = 0;  // horizontal em in 26.6 (differs from ppem when a width is asked for)
  int ascent = 0;
  int descent = 0;
  int halfCell = 0;  // fixed-pitch faces: every advance is a multiple of this
};

class Engine {
 public:
  static Engine& Get() {
    // Lives to process exit: fonts may be measured from destructors of other singletons.
    static Engine* engine = new Engine();
    return *engine;
  }
  std::mutex& Lock() { return m_Lock; }

  // The face for a CP932 face name (null when no font at all can be found).
  Face* FaceFor(const std::string& name) {
    std::string family = kFallbackFamily;
    for (const FaceAlias& alias : kAliases) {
      if (name == alias.name) family = alias.family;
    }
    auto found = m_Faces.find(family);
    if (found != m_Faces.end()) return found->second.face ? &found->second : nullptr;
    Face& f = m_Faces[family];
    Load(family, f);
    return f.face ? &f : nullptr;
  }

  bool Scale(Face& f, const Font& font, Scaled& s) {
    const int cell = f.winAscent + f.winDescent;
    int height = font.height;
    if (height == 0) height = 16;
    if (height > 0) {
      s.ppem = static_cast<int>(std::lround(static_cast<double>(height) * f.unitsPerEm / cell));
    } else {
      s.ppem = height < -4096 ? 4096 : -height;
    }
    if (s.ppem < 1) s.ppem = 1;
    if (s.ppem > 4096) s.ppem = 4096;
    s.ascent = static_cast<int>(std::lround(static_cast<double>(f.winAscent) * s.ppem / f.unitsPerEm));
    if (height > 0) {
      s.descent = height - s.ascent;
      if (s.descent < 0) {
        s.ascent = height;
        s.descent = 0;
      }
    } else {
      s.descent = static_cast<int>(std::lround(static_cast<double>(f.winDescent) * s.ppem / f.unitsPerEm));
    }
    s.xPpem = static_cast<FT_F26Dot6>(s.ppem) * 64;
    if (font.width > 0) {
      const double natural = static_cast<double>(f.averageWidth) * s.ppem / f.unitsPerEm;
      double x = s.ppem * 64.0 * font.width / (natural > 0 ? natural : s.ppem / 2.0);
      if (x < 64) x = 64;
      if (x > 4096.0 * 64 * 4) x = 4096.0 * 64 * 4;
      s.xPpem = static_cast<FT_F26Dot6>(std::lround(x));
    }
    s.halfCell = static_cast<int>((s.xPpem + 64) / 128);
    if (s.halfCell < 1) s.halfCell = 1;
    return FT_Set_Char_Size(f.face, s.xPpem, static_cast<FT_F26Dot6>(s.ppem) * 64, 72, 72) == 0;
  }

  // Glyph of a character, the replacement glyph when the face has none.
  FT_UInt GlyphOf(const Face& f, char32_t c) {
    if (c == 0xFFFD) return f.replacement;
    FT_UInt g = FT_Get_Char_Index(f.face, c);
    return g != 0 ? g : f.replacement;
  }

  // Whole-pixel advance of a glyph at the current size.
  int Advance(const Face& f, const Scaled& s, FT_UInt glyph) {
    FT_Fixed advance = 0;
    if (FT_Get_Advance(f.face, glyph, FT_LOAD_NO_HINTING, &advance) != 0) return 0;
    int pixels = static_cast<int>((advance + 0x8000) >> 16);
    if (f.fixedPitch && pixels > 0) {
      int cells = (pixels + s.halfCell / 2) / s.halfCell;
      if (cells < 1) cells = 1;
      pixels = cells * s.halfCell;
    }
    return pixels;
  }

  // CP932 to characters: lead and trail byte form one character; half-width katakana bytes are single
  // characters; anything that forms no character becomes U+FFFD.
  void Decode(const char* text, int length, std::vector<char32_t>& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < length;) {
      const unsigned char b = p[i];
      if (b < 0x80) {
        out.push_back(b);
        ++i;
      } else if (b >= 0xA1 && b <= 0xDF) {
        out.push_back(0xFF61 + (b - 0xA1));
        ++i;
      } else if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < length &&
                 ((p[i + 1] >= 0x40 && p[i + 1] <= 0x7E) || (p[i + 1] >= 0x80 && p[i + 1] <= 0xFC))) {
        out.push_back(DecodePair(b, p[i + 1]));
        i += 2;
      } else {
        out.push_back(0xFFFD);
        ++i;
      }
    }
  }

 private:
  Engine() {
    if (FT_Init_FreeType(&m_Library) != 0) m_Library = nullptr;
    // fontconfig keeps its configuration until FcFini; hand it back at exit (the faces found stay open).
    if (FcInit()) std::atexit([] { FcFini(); });
  }

  char32_t DecodePair(unsigned char lead, unsigned char trail) {
    const unsigned key = (static_cast<unsigned>(lead) << 8) | trail;
    auto found = m_Pairs.find(key);
    if (found != m_Pairs.end()) return found->second;
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    const std::string utf8 = Cp932ToUtf8(std::string_view(bytes, 2));
    char32_t c = 0xFFFD;
    const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.size() == 3 && (u[0] & 0xF0) == 0xE0) {
      c = (static_cast<char32_t>(u[0] & 0x0F) << 12) | (static_cast<char32_t>(u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    } else if (utf8.size() == 2 && (u[0] & 0xE0) == 0xC0) {
      c = (static_cast<char32_t>(u[0] & 0x1F) << 6) | (u[1] & 0x3F);
    }
    m_Pairs.emplace(key, c);
    return c;
  }

  // Finds the file of a family through fontconfig; a family that is not installed falls back to the Gothic,
  // and when that is missing too, to whatever fontconfig offers for Japanese.
  void Load(const std::string& family, Face& f) {
    if (m_Library == nullptr) return;
    std::string file;
    int index = 0;
    if (!Match(family.c_str(), true, file, index) && !Match(kFallbackFamily, true, file, index) &&
        !Match("sans-serif:lang=ja", false, file, index)) {
      return;
    }
    if (FT_New_Face(m_Library, file.c_str(), index, &f.face) != 0) {
      f.face = nullptr;
      return;
    }
    f.fixedPitch = IsFixedPitchFamily(family);
    f.unitsPerEm = f.face->units_per_EM > 0 ? f.face->units_per_EM : 1000;
    f.winAscent = f.face->ascender;
    f.winDescent = -f.face->descender;
    f.averageWidth = f.unitsPerEm / 2;
    f.underlinePosition = f.face->underline_position;
    f.underlineThickness = f.face->underline_thickness;
    f.strikeoutPosition = f.unitsPerEm / 4;
    f.strikeoutSize = f.underlineThickness;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2))) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        f.winAscent = os2->usWinAscent;
        f.winDescent = os2->usWinDescent;
      }
      if (os2->xAvgCharWidth > 0) f.averageWidth = os2->xAvgCharWidth;
      if (os2->yStrikeoutSize > 0) {
        f.strikeoutPosition = os2->yStrikeoutPosition;
        f.strikeoutSize = os2->yStrikeoutSize;
      }
    }
    if (f.winAscent + f.winDescent <= 0) {
      f.winAscent = f.unitsPerEm * 88 / 100;
      f.winDescent = f.unitsPerEm - f.winAscent;
    }
    if (f.underlineThickness <= 0) f.underlineThickness = f.unitsPerEm / 20;
    f.replacement = FT_Get_Char_Index(f.face, 0xFFFD);
    if (f.replacement == 0) f.replacement = FT_Get_Char_Index(f.face, 0x25A1);  // white square
  }

  static bool Match(const char* pattern, bool exactFamily, std::string& file, int& index) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (pat == nullptr) return false;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (match == nullptr) return false;
    bool ok = !exactFamily;
    FcChar8* family = nullptr;
    for (int i = 0; exactFamily && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      if (std::strcmp(reinterpret_cast<const char*>(family), pattern) == 0) ok = true;
    }
    FcChar8* path = nullptr;
    if (ok && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file = reinterpret_cast<const char*>(path);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    } else {
      ok = false;
    }
    FcPatternDestroy(match);
    return ok;
  }

  FT_Library m_Library = nullptr;
  std::mutex m_Lock;
  std::map<std::string, Face> m_Faces;
  std::unordered_map<unsigned, char32_t> m_Pairs;
};

bool Antialiased(const Font& font) {
  switch (font.quality) {
    case NONANTIALIASED_QUALITY:
      return false;
    case ANTIALIASED_QUALITY:
    case CLEARTYPE_QUALITY:
      return true;
    default:
      return FontSmoothing();
  }
}

// A line of text at a font's scale: its glyphs, their advances and the whole width. The caller holds the
// engine's lock for as long as it uses the face.
struct TextRun {
  Face* face = nullptr;
  Scaled s;
  std::vector<FT_UInt> glyphs;
  std::vector<int> advances;
  int width = 0;
};

// False when the font has no face or no scale.
bool LayOut(Engine& engine, const Font& font, const char* text, int length, TextRun& run) {
  run.face = engine.FaceFor(font.face);
  if (run.face == nullptr || !engine.Scale(*run.face, font, run.s)) return false;
  std::vector<char32_t> chars;
  engine.Decode(text, length, chars);
  for (char32_t c : chars) {
    run.glyphs.push_back(engine.GlyphOf(*run.face, c));
    run.advances.push_back(engine.Advance(*run.face, run.s, run.glyphs.back()));
    run.width += run.advances.back();
  }
  return true;
}

}  // namespace

bool MeasureText(const Font& font, const char* text, int length, TextExtent& extent) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.Lock());
  TextRun run;
  if (!LayOut(engine, font, text, length, run)) return false;
  const Face* face = run.face;
  const Scaled& s = run.s;
  extent.width = run.width;
  extent.ascent = s.ascent;
  extent.descent = s.descent;
  extent.height = s.ascent + s.descent;
  extent.averageWidth = face->fixedPitch ? s.halfCell : static_cast<int>((s.xPpem * face->averageWidth / face->unitsPerEm + 32) / 64);
  extent.maxWidth = static_cast<int>((s.xPpem + 32) / 64);
  return true;
}

bool DrawText(const Font& font, const PixelLayout& target, int x, int y, const char* text, int length,
              COLORREF color, bool opaque, COLORREF background) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.Lock());
  TextRun run;
  if (!LayOut(engine, font, text, length, run)) return false;
  Face* face = run.face;
  const Scaled& s = run.s;
  const std::vector<FT_UInt>& glyphs = run.glyphs;
  const std::vector<int>& advances = run.advances;
  const int width = run.width;
  const int cell = s.ascent + s.descent;
  if (opaque) FillRect(target, x, y, x + width, y + cell, background);

  const bool aa = Antialiased(font);
  // ClearType quality is drawn in grey levels with the outlines fitted to the pixel grid vertically (the
  // advances stay those of the unhinted outlines, so measuring is unchanged): small dense kanji keep their
  // strokes apart. Every other quality draws the outlines as they are.
  const FT_Int32 hinting = font.quality == CLEARTYPE_QUALITY ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
  const bool bold = font.weight >= FW_SEMIBOLD;
  const int baseline = y + s.ascent;
  FT_GlyphSlot slot = face->face->glyph;
  int pen = x;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const int advance = advances[i];
    if (FT_Load_Glyph(face->face, glyphs[i], FT_LOAD_NO_BITMAP | hinting) == 0 &&
        slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (bold) FT_Outline_EmboldenXY(&slot->outline, static_cast<FT_Pos>(s.ppem) * 64 / 20, 0);
      if (font.italic) {
        FT_Matrix slant = {0x10000, 0x3800, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &slant);
      }
      if (FT_Render_Glyph(slot, aa ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        const int left = pen + slot->bitmap_left;
        const int top = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
          const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
          for (unsigned col = 0; col < bm.width; ++col) {
            std::uint8_t coverage;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
              coverage = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            } else {
              coverage = src[col];
            }
            BlendPixel(target, left + static_cast<int>(col), top + static_cast<int>(row), color, coverage);
          }
        }
      }
    }
    pen += advance;
  }

  auto bar = [&](int position, int size, int unitsPerEm) {
    const int thickness = std::max(1, static_cast<int>(std::lround(static_cast<double>(size) * s.ppem / unitsPerEm)));
    const int top = baseline - static_cast<int>(std::lround(static_cast<double>(position) * s.ppem / unitsPerEm));
    FillRect(target, x, top, x + width, top + thickness, color);
  };
  if (font.underline) bar(face->underlinePosition, face->underlineThickness, face->unitsPerEm);
  if (font.strikeOut) bar(face->strikeoutPosition, face->strikeoutSize, face->unitsPerEm);
  return true;
}

}  // namespace platform::gdi
