// CFont: the system's description of a GDI font together with the colours and line spacing of the text drawn
// with it; it measures and draws multi-line CP932 text. CFontInitializer switches the system's font smoothing
// on from the first font made until process exit.
#pragma once

#include "base/templates/singleton.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class CFont {
 public:
  // The four stock faces by index (SetFaceIndex): fixed and proportional Gothic, fixed and proportional Mincho.
  static constexpr int kFaceCount = 4;
  static const char* const kFaceNames[kFaceCount];

  CFont();
  CFont(const CFont& other) = default;
  CFont& operator=(const CFont& other) = default;
  virtual ~CFont() = default;

  // Every field equal (the face name byte for byte).
  bool operator==(const CFont& other) const;
  bool operator!=(const CFont& other) const { return !(*this == other); }

  // Sets the face name to a stock face; any other index changes nothing.
  void SetFaceIndex(int index);
  // A GDI font of these fields in the Shift_JIS character set; the caller deletes it.
  HFONT CreateFontHandle() const;
  // Width of the widest line and (number of lines) x (line height + line spacing); (0, 0) for an empty text.
  // Lines end at line feeds (carriage returns are dropped); a text ending in a line feed has an empty last line.
  SIZE GetTextExtent(const std::string& text) const;
  // Draws the lines top-left aligned at (0, 0), one every height + line spacing pixels, in the text colour on
  // the background colour (or on nothing when the background is transparent). The context's colours, mode and
  // font are put back afterwards.
  bool Draw(HDC dc, const std::string& text) const;

  std::string m_FaceName;
  int m_Width = 0;
  int m_Height = 12;
  int m_Weight = 0;
  int m_Escapement = 0;
  bool m_bItalic = false;
  bool m_bUnderline = false;
  bool m_bStrikeOut = false;
  int m_Quality = 4;  // ANTIALIASED_QUALITY
  int m_LineSpacing = 0;
  std::uint32_t m_TextColor = 0xFF000000;  // A8R8G8B8; the alpha byte is not used by GDI
  std::uint32_t m_BackColor = 0xFFFFFFFF;
  bool m_bTransparent = false;
};

class CFontInitializer {
 public:
  static CFontInitializer* GetInstance();

  // Reads the font-smoothing setting and switches smoothing on (no profile write, no broadcast).
  CFontInitializer();
  // Puts the setting found at construction back.
  virtual ~CFontInitializer();
  CFontInitializer(const CFontInitializer&) = delete;
  CFontInitializer& operator=(const CFontInitializer&) = delete;

 private:
  BOOL m_bFontSmoothing = FALSE;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
