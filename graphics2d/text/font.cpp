/*
 * Turns the plain fields of a CFont into a GDI font for the length of one call and measures or
 * draws multi-line text with it. GetTextExtent and Draw both cut the text with SplitLines, so they
 * agree on where lines end. Each makes its own font handle and deletes it before returning;
 * nothing is cached, so a changed field takes effect at the next call. Default construction also
 * brings up the process-wide CFontInitializer, which holds the system's smoothing setting until it
 * is destroyed.
 */
#include "graphics2d/text/font.h"

#include "base/util/utility.h"
#include "platform/win32/gdi.h"

#include <algorithm>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {

// Lines of a text: carriage returns dropped, a line feed ends a line, and what follows the last line feed is the
// last line (possibly empty). A lead byte and its trail byte are never split.
std::vector<std::string> SplitLines(const std::string& text) {
  const std::string plain = RemoveCarriageReturns(text);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // The byte after a lead byte is skipped whatever it is, so a lead byte directly before a line
    // feed takes the feed into its line. A lead byte at the very end just ends the loop.
    if (IsShiftJisLeadByte(static_cast<std::uint8_t>(plain[i]))) {
      ++i;
    } else if (plain[i] == '\n') {
      lines.push_back(plain.substr(start, i - start));
      start = i + 1;
    }
  }
  lines.push_back(start < plain.size() ? plain.substr(start) : std::string());
  return lines;
}

// COLORREF keeps red in the low byte, the reverse of ARGB: 0xFF102030 becomes 0x00302010. The
// alpha byte is dropped.
COLORREF ToColorRef(std::uint32_t argb) {
  return RGB(static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb));
}

}  // namespace

const char* const CFont::kFaceNames[kFaceCount] = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"};

CFont::CFont() {
  SetFaceIndex(0);
  CFontInitializer::GetInstance();
}

bool CFont::operator==(const CFont& o) const {
  return m_FaceName == o.m_FaceName && m_Width == o.m_Width && m_Height == o.m_Height && m_Weight == o.m_Weight &&
         m_Escapement == o.m_Escapement && m_bItalic == o.m_bItalic && m_bUnderline == o.m_bUnderline &&
         m_bStrikeOut == o.m_bStrikeOut && m_Quality == o.m_Quality && m_LineSpacing == o.m_LineSpacing &&
         m_TextColor == o.m_TextColor && m_BackColor == o.m_BackColor && m_bTransparent == o.m_bTransparent;
}

void CFont::SetFaceIndex(int index) {
  if (index >= 0 && index < kFaceCount) m_FaceName = kFaceNames[index];
}

HFONT CFont::CreateFontHandle() const {
  // The escapement is passed twice, as the angle of the line and as that of the glyphs, so both
  // turn together.
  return ::CreateFontA(m_Height, m_Width, m_Escapement, m_Escapement, m_Weight, m_bItalic, m_bUnderline,
                       m_bStrikeOut, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       static_cast<DWORD>(m_Quality), 0, m_FaceName.c_str());
}

SIZE CFont::GetTextExtent(const std::string& text) const {
  SIZE extent{0, 0};
  if (text.empty()) return extent;
  HDC dc = ::GetDC(nullptr);
  HFONT font = CreateFontHandle();
  // The previous font is kept because it must be selected again before DeleteObject: a font still
  // selected in a context must not be deleted. Draw follows the same order.
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE space{0, 0};
  ::GetTextExtentPoint32A(dc, " ", 1, &space);
  // One height, that of a space, serves for all lines, so an empty line takes as much room as a
  // full one. Spacing is added after the last line too: three lines of height 12 with spacing 2
  // give 42.
  const int lineHeight = space.cy;
  for (const std::string& line : SplitLines(text)) {
    SIZE size{0, 0};
    if (!line.empty()) ::GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size);
    extent.cx = std::max(extent.cx, size.cx);
    extent.cy += lineHeight + m_LineSpacing;
  }
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, dc);
  return extent;
}

bool CFont::Draw(HDC dc, const std::string& text) const {
  if (text.empty()) return true;
  HFONT font = CreateFontHandle();
  HGDIOBJ oldFont = ::SelectObject(dc, font);
  const COLORREF oldText = ::SetTextColor(dc, ToColorRef(m_TextColor));
  const COLORREF oldBack = ::SetBkColor(dc, ToColorRef(m_BackColor));
  const int oldMode = ::SetBkMode(dc, m_bTransparent ? TRANSPARENT : OPAQUE);
  int y = 0;
  for (const std::string& line : SplitLines(text)) {
    if (!line.empty()) ::TextOutA(dc, 0, y, line.data(), static_cast<int>(line.size()));
    y += m_Height + m_LineSpacing;
  }
  ::SetBkMode(dc, oldMode);
  ::SetBkColor(dc, oldBack);
  ::SetTextColor(dc, oldText);
  ::SelectObject(dc, oldFont);
  ::DeleteObject(font);
  return true;
}

CFontInitializer* CFontInitializer::GetInstance() { return Base::Template::GetSingleton<CFontInitializer>(); }

// The old setting must be read before smoothing is switched on; otherwise the destructor would put
// back TRUE instead of what was found.
CFontInitializer::CFontInitializer() {
  ::SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &m_bFontSmoothing, 0);
  ::SystemParametersInfoA(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0);
}

CFontInitializer::~CFontInitializer() { ::SystemParametersInfoA(SPI_SETFONTSMOOTHING, m_bFontSmoothing, nullptr, 0); }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
