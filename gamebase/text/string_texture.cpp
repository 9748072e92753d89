/*
 * Turns a CP932 byte string into positioned glyphs and plays them in and out frame by frame.
 * SetString and AddString run the same three passes: _Walk makes the glyphs and collects line
 * heights, _JoinDashes swaps the textures of dash runs, and _Layout places everything from the
 * resulting sizes. Settings and per-character overrides must be in place before the text is set,
 * and new text stays invisible until StartIn or Show. From then on Update drives _Step, which
 * decides which motion textures start. m_Glyphs owns the glyphs, while m_Active only points at
 * their motion textures and alone decides what is updated and drawn.
 */
#include "gamebase/text/string_texture.h"

#include "base/debug/debug_print.h"
#include "base/util/utility.h"
#include "graphics3d/texture/texture_text_pool.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameBase {

namespace {

using Base::Graphics::Graphics3D::CTextureText;
using Base::Graphics::Graphics3D::CTextureTextPool;

// The two characters drawn as joined lines when they stand in a run: U+2500 and U+2015 in CP932.
bool IsDash(const StringTextureGlyph* glyph) {
  // Both bytes are compared together: 0x5C, the second byte of the latter pair, would be a
  // backslash if it stood alone.
  return glyph != nullptr && (glyph->character == "\x84\x9F" || glyph->character == "\x81\x5C");
}

// Font types for the pieces of a joined run: the first dash, those between, and the last. Only a
// glyph that still has type kEdged is turned into one of them.
constexpr int kJoinedStart = 4;
constexpr int kJoinedMiddle = 7;
constexpr int kJoinedEnd = 3;
constexpr int kEdged = 2;

}  // namespace

// The text color is part of the font, so a font set with SetCharFont brings its own color along.
CStringTexture::CStringTexture() { m_Font.m_TextColor = 0xFFFFFFFF; }

// The body runs before the members are destroyed, so m_OwnFactory still exists when the glyphs
// hand their motion textures back to it.
CStringTexture::~CStringTexture() { _DestroyGlyphs(); }

// ---- settings ----

void CStringTexture::SetFontQuality(int quality) { m_FontQuality = quality; }
void CStringTexture::SetFontFace(int face) {
  // The index is kept twice: GetFontFace returns the number last given here, and a face changed
  // through GetFont() does not show there.
  m_Font.SetFaceIndex(face);
  m_FontFace = face;
}
void CStringTexture::SetFontType(int type) { m_FontType = type; }
void CStringTexture::SetColor(D3DCOLOR color) { m_Font.m_TextColor = color; }
void CStringTexture::SetShadowOffset(int x, int y) {
  m_ShadowX = x;
  m_ShadowY = y;
}
void CStringTexture::SetShadowColor(D3DCOLOR color) { m_ShadowColor = color; }
void CStringTexture::SetShadowBright(int bright) { m_ShadowBright = bright; }
void CStringTexture::SetCharInterval(int interval) { m_CharInterval = interval; }
void CStringTexture::SetLineInterval(int interval) { m_LineInterval = interval; }
void CStringTexture::SetMaxCharNum(int bytes) { m_MaxCharNum = bytes; }
// Only the upper end is limited. Zero or less is stored as it is, and SetString and AddString then
// make no glyphs.
void CStringTexture::SetMaxLineNum(int lines) { m_MaxLineNum = std::min(lines, kMaxLineLimit); }
void CStringTexture::SetInMotionKind(int kind) { m_InKind = kind; }
void CStringTexture::SetOutMotionKind(int kind) { m_OutKind = kind; }
void CStringTexture::SetInMotionFrame(int frames) { m_InFrame = frames; }
void CStringTexture::SetOutMotionFrame(int frames) { m_OutFrame = frames; }
void CStringTexture::SetInCharWait(int frames) { m_InWait = frames; }
void CStringTexture::SetOutCharWait(int frames) { m_OutWait = frames; }
int CStringTexture::GetFontQuality() { return m_FontQuality; }
int CStringTexture::GetFontFace() { return m_FontFace; }
int CStringTexture::GetFontType() { return m_FontType; }
D3DCOLOR CStringTexture::GetColor() { return m_Font.m_TextColor; }
void CStringTexture::GetShadowOffset(int* x, int* y) {
  if (x != nullptr) *x = m_ShadowX;
  if (y != nullptr) *y = m_ShadowY;
}
D3DCOLOR CStringTexture::GetShadowColor() { return m_ShadowColor; }
int CStringTexture::GetShadowBright() { return m_ShadowBright; }
int CStringTexture::GetCharInterval() { return m_CharInterval; }
int CStringTexture::GetLineInterval() { return m_LineInterval; }
int CStringTexture::GetMaxCharNum() { return m_MaxCharNum; }
int CStringTexture::GetMaxLineNum() { return m_MaxLineNum; }

void CStringTexture::GetShadowSize(int* x, int* y) {
  int sx = 0;
  int sy = 0;
  // Integer division: qualities 3 to 5 report the set offset and 6 to 8 the fixed one. The default
  // quality 2 gives 0, so both sizes stay 0.
  if (m_FontQuality / 3 == 1) {
    sx = m_ShadowX;
    sy = m_ShadowY;
  } else if (m_FontQuality / 3 == 2) {
    sx = sy = 2;
  }
  if (x != nullptr) *x = sx;
  if (y != nullptr) *y = sy;
}

CStringTexture::CFont& CStringTexture::GetFont() { return m_Font; }

// ---- per-character overrides ----

void CStringTexture::ClearCharStyle() { m_Styles.clear(); }

// The column counts characters, not bytes. The pointer is good only until m_Styles grows or is
// cleared.
StringTextureCharStyle* CStringTexture::_FindStyle(int line, int column) {
  for (StringTextureCharStyle& style : m_Styles) {
    if (style.line == line && style.column == column) return &style;
  }
  return nullptr;
}

// Repeated setters for one character collect in a single record; the flags tell _Walk which of its
// fields count, and the rest fall back to the settings of the whole text. Use the returned
// reference before the next call, because emplace_back may move the records.
StringTextureCharStyle& CStringTexture::_Style(int line, int column, std::uint32_t flag) {
  StringTextureCharStyle* style = _FindStyle(line, column);
  if (style == nullptr) {
    m_Styles.emplace_back();
    style = &m_Styles.back();
    style->line = line;
    style->column = column;
  }
  style->flags |= flag;
  return *style;
}

void CStringTexture::SetCharFont(int line, int column, const CFont& font) {
  _Style(line, column, StringTextureCharStyle::kFont).font = font;
}
void CStringTexture::SetCharFontQuality(int line, int column, int quality) {
  _Style(line, column, StringTextureCharStyle::kFontQuality).fontQuality = quality;
}
void CStringTexture::SetCharFontType(int line, int column, int type) {
  _Style(line, column, StringTextureCharStyle::kFontType).fontType = type;
}
void CStringTexture::SetCharShadowOffset(int line, int column, int x, int y) {
  StringTextureCharStyle& style = _Style(line, column, StringTextureCharStyle::kShadowOffset);
  style.shadowX = x;
  style.shadowY = y;
}
void CStringTexture::SetCharShadowColor(int line, int column, D3DCOLOR color) {
  _Style(line, column, StringTextureCharStyle::kShadowColor).shadowColor = color;
}
void CStringTexture::SetCharShadowBright(int line, int column, int bright) {
  _Style(line, column, StringTextureCharStyle::kShadowBright).shadowBright = bright;
}
// Kind and frames share one flag, so both are overridden together; neither can be left at the
// setting of the whole text.
void CStringTexture::SetCharInMotion(int line, int column, int kind, int frames) {
  StringTextureCharStyle& style = _Style(line, column, StringTextureCharStyle::kInMotion);
  style.inKind = kind;
  style.inFrames = frames;
}
void CStringTexture::SetCharOutMotion(int line, int column, int kind, int frames) {
  StringTextureCharStyle& style = _Style(line, column, StringTextureCharStyle::kOutMotion);
  style.outKind = kind;
  style.outFrames = frames;
}
void CStringTexture::SetCharInWait(int line, int column, int frames) {
  _Style(line, column, StringTextureCharStyle::kInWait).inWait = frames;
}
void CStringTexture::SetCharOutWait(int line, int column, int frames) {
  _Style(line, column, StringTextureCharStyle::kOutWait).outWait = frames;
}

// ---- position and alpha ----

void CStringTexture::SetPos(int x, int y) {
  m_PosX = x;
  m_PosY = y;
  for (StringTextureGlyph* glyph : m_Glyphs) {
    // Both motion textures move although at most one is showing, so that the leaving one takes
    // over at the same place when StartOut switches to it.
    glyph->inMotion->SetPos(x + glyph->x, y + glyph->y);
    glyph->outMotion->SetPos(x + glyph->x, y + glyph->y);
  }
}

void CStringTexture::SetAlpha(int alpha) {
  // The clamped value is kept because _Walk, StartIn, StartOut and Show pass it on to motion
  // textures later.
  m_Alpha = std::clamp(alpha, 0, 255);
  for (StringTextureGlyph* glyph : m_Glyphs) {
    glyph->inMotion->SetAlpha(m_Alpha);
    glyph->outMotion->SetAlpha(m_Alpha);
  }
}

void CStringTexture::GetPos(int* x, int* y) {
  if (x != nullptr) *x = m_PosX;
  if (y != nullptr) *y = m_PosY;
}

int CStringTexture::GetAlpha() { return m_Alpha; }

void CStringTexture::GetSize(int* w, int* h) {
  int right = 0;
  int bottom = 0;
  for (StringTextureGlyph* glyph : m_Glyphs) {
    if (glyph->texture == nullptr) continue;  // not measured
    const POINT pos = glyph->inMotion->GetPos();
    right = std::max<int>(right, pos.x + glyph->w);
    bottom = std::max<int>(bottom, pos.y + glyph->h);
  }
  if (w != nullptr) *w = right - m_PosX;
  if (h != nullptr) *h = bottom - m_PosY;
}

// ---- glyphs ----

void CStringTexture::_DestroyGlyph(StringTextureGlyph* glyph) {
  // The glyph's own factory is used, not m_pFactory, which may have been replaced since the glyph
  // was made.
  glyph->factory->Destroy(glyph->inMotion);
  glyph->factory->Destroy(glyph->outMotion);
  if (glyph->texture != nullptr) CTextureTextPool::GetInstance()->ReleaseTexture(glyph->texture);
  delete glyph;
}

void CStringTexture::_DestroyGlyphs() {
  // The active list holds plain pointers to motion textures that the next line destroys, so it has
  // to be emptied first.
  m_Active.clear();
  for (StringTextureGlyph* glyph : m_Glyphs) _DestroyGlyph(glyph);
  m_Glyphs.clear();
}

// Drops overrides still waiting for a text as well. Font, shadow, motion, position and alpha
// settings stay.
void CStringTexture::Clear() {
  Hide();
  _DestroyGlyphs();
  m_Styles.clear();
  m_PendingBreaks = 0;
  m_Text.clear();
}

void CStringTexture::SetString(const std::string& text) {
  Hide();
  _DestroyGlyphs();
  if (m_MaxLineNum <= 0) return;
  // The text is kept as given, with carriage returns and with characters that get no glyph because
  // the line limit is reached.
  m_Text = text;
  m_PendingBreaks = 0;
  std::vector<int> heights;  // grows with the lines used
  _Walk(Base::RemoveCarriageReturns(text), 0, 0, 0, heights);
  _JoinDashes();
  // Placing comes last because _JoinDashes can change a glyph's size and its advance.
  _Layout(heights);
  m_Styles.clear();
}

// New glyphs begin in state 0 while older ones keep theirs, so StartIn on a text already shown
// reveals just the added part.
void CStringTexture::AddString(const std::string& text) {
  if (m_MaxLineNum <= 0) return;
  // Without glyphs and pending breaks the continued line would be -1: the text starts at line 0.
  const int line = std::max(0, GetLineNum() + m_PendingBreaks - 1);
  int byteColumn = 0;
  int glyphColumn = 0;
  if (m_PendingBreaks == 0) {
    glyphColumn = GetCharNum(line);
    byteColumn = GetLineByteNum(line);
  }
  std::vector<int> heights;  // grows with the lines used
  // Heights are not kept between calls. They are rebuilt from the existing glyphs because _Layout
  // places all of them again: a taller new character moves its older neighbours on the line.
  for (const StringTextureGlyph* glyph : m_Glyphs) {
    if (glyph->line < m_MaxLineNum) _GrowLineHeight(heights, glyph->line, glyph->h - glyph->oy);
  }
  m_Text += text;
  _Walk(Base::RemoveCarriageReturns(text), line, byteColumn, glyphColumn, heights);
  _JoinDashes();
  _Layout(heights);
  m_Styles.clear();
}

// Makes one glyph per character until the text or the permitted lines run out. byteColumn decides
// wrapping and glyphColumn finds overrides; they drift apart with each double-byte character.
void CStringTexture::_Walk(const std::string& text, int line, int byteColumn, int glyphColumn,
                           std::vector<int>& heights) {
  if (line >= m_MaxLineNum) return;
  CTextureTextPool* pool = CTextureTextPool::GetInstance();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    const bool lead = Base::IsShiftJisLeadByte(byte);
    bool afterWrap = false;
    // A double-byte character also wraps when just one byte is left. With a width of 40, a
    // single-byte character still fits at byte column 39, but a double-byte one moves to the next
    // line.
    if (byteColumn >= m_MaxCharNum || (lead && byteColumn == m_MaxCharNum - 1)) {
      ++line;
      byteColumn = glyphColumn = 0;
      if (line >= m_MaxLineNum) return;
      afterWrap = true;
    }
    if (byte == '\n' && !lead) {
      // The -1 is undone by the increments below, so the next character starts at column 0.
      byteColumn = glyphColumn = -1;
      if (!afterWrap) {
        ++line;
        if (line >= m_MaxLineNum) return;
      }
      // Counts breaks since the last character. They leave no glyph behind, so AddString could not
      // otherwise tell that the text ended with them.
      ++m_PendingBreaks;
      i += 1;
      byteColumn += 1;
      glyphColumn += 1;
      continue;
    }
    const std::size_t length = lead ? 2 : 1;
    if (i + length > n) return;  // a lone lead byte at the end
    m_PendingBreaks = 0;
    // Looked up after wrapping, so an override addresses the line and column on which the
    // character ends up, not its place in the source string.
    const StringTextureCharStyle* style = _FindStyle(line, glyphColumn);
    const auto has = [style](std::uint32_t flag) { return style != nullptr && (style->flags & flag) != 0; };
    auto* glyph = new StringTextureGlyph;
    glyph->character = text.substr(i, length);
    glyph->line = line;
    const CFont& font = has(StringTextureCharStyle::kFont) ? style->font : m_Font;
    const int shadowX = has(StringTextureCharStyle::kShadowOffset) ? style->shadowX : m_ShadowX;
    const int shadowY = has(StringTextureCharStyle::kShadowOffset) ? style->shadowY : m_ShadowY;
    const D3DCOLOR shadowColor = has(StringTextureCharStyle::kShadowColor) ? style->shadowColor : m_ShadowColor;
    const int shadowBright = has(StringTextureCharStyle::kShadowBright) ? style->shadowBright : m_ShadowBright;
    glyph->inWait = has(StringTextureCharStyle::kInWait) ? style->inWait : m_InWait;
    glyph->outWait = has(StringTextureCharStyle::kOutWait) ? style->outWait : m_OutWait;
    glyph->fontQuality = has(StringTextureCharStyle::kFontQuality) ? style->fontQuality : m_FontQuality;
    glyph->fontType = has(StringTextureCharStyle::kFontType) ? style->fontType : m_FontType;
    glyph->texture = pool->CreateTexture(glyph->character, font, glyph->fontType, glyph->fontQuality,
                                         font.m_TextColor, shadowColor, shadowBright, shadowX, shadowY);
    // Without a texture the glyph keeps size 0: it takes no width, yet it still counts in
    // GetCharNum and takes its turn in the reveal.
    if (glyph->texture != nullptr) {
      const SIZE size = glyph->texture->GetSize();
      const POINT margin = glyph->texture->GetEdgeMargin();
      glyph->w = size.cx;
      glyph->h = size.cy;
      glyph->ox = margin.x;
      glyph->oy = margin.y;
    } else {
      DebugPrintAlways("CStringTexture: no text texture for a character of line %d, column %d", line, glyphColumn);
    }
    // Set before the motion textures are made because _DestroyGlyph below goes through it if one
    // of them is missing.
    glyph->factory = m_pFactory;
    glyph->inMotion = m_pFactory->Create(has(StringTextureCharStyle::kInMotion) ? style->inKind : m_InKind);
    glyph->outMotion = m_pFactory->Create(has(StringTextureCharStyle::kOutMotion) ? style->outKind : m_OutKind);
    // The character is dropped, but the columns still advance below, so overrides for the
    // characters after it keep matching.
    if (glyph->inMotion == nullptr || glyph->outMotion == nullptr) {
      DebugPrintAlways("CStringTexture: no motion texture for a character of line %d, column %d", line, glyphColumn);
      _DestroyGlyph(glyph);
    } else {
      glyph->inMotion->SetTexture(glyph->texture);
      glyph->inMotion->SetMotionFrame(has(StringTextureCharStyle::kInMotion) ? style->inFrames : m_InFrame);
      glyph->inMotion->SetAlpha(m_Alpha);
      glyph->outMotion->SetTexture(glyph->texture);
      glyph->outMotion->SetMotionFrame(has(StringTextureCharStyle::kOutMotion) ? style->outFrames : m_OutFrame);
      glyph->outMotion->SetAlpha(m_Alpha);
      m_Glyphs.push_back(glyph);
      _GrowLineHeight(heights, line, glyph->h - glyph->oy);
    }
    i += length;
    byteColumn += static_cast<int>(length);
    glyphColumn += 1;
  }
}

// The look is read back from the old texture, not from the overrides: a dash from an earlier call
// may be restyled when AddString continues its run, and its overrides are gone by then.
void CStringTexture::_Restyle(StringTextureGlyph* glyph, int type) {
  CTextureText* old = glyph->texture;
  if (old == nullptr) return;
  const POINT shadow = old->GetShadowOffset();
  // Made before the old one is released, so a failure leaves the glyph with its texture and type
  // unchanged.
  CTextureText* made =
      CTextureTextPool::GetInstance()->CreateTexture(glyph->character, old->m_Font, type, glyph->fontQuality,
                                                     old->GetTextColor(), old->GetEdgeColor(), old->GetEdgeAlpha(),
                                                     shadow.x, shadow.y);
  if (made == nullptr) {
    DebugPrintAlways("CStringTexture: no joined dash texture of type %d; the dash keeps its own", type);
    return;
  }
  glyph->fontType = type;
  glyph->texture = made;
  CTextureTextPool::GetInstance()->ReleaseTexture(old);
  // Handing over a texture hides a motion texture; a glyph on screen stays there.
  for (CMotionTextureBase* motion : {glyph->inMotion, glyph->outMotion}) {
    // Read before SetTexture, which would otherwise have hidden the motion texture already.
    const int state = motion->GetState();
    motion->SetTexture(made);
    if (state != CMotionTextureBase::kHidden) motion->Show();
  }
  const SIZE size = made->GetSize();
  const POINT margin = made->GetEdgeMargin();
  glyph->w = size.cx;
  glyph->h = size.cy;
  glyph->ox = margin.x;
  glyph->oy = margin.y;
}

// Each dash is judged when the glyph after it is reached, since its piece depends on both
// neighbours on the same line. Four dashes followed by "a" become types 4, 7, 7 and 3; a single
// dash between other characters keeps type 2. Joined glyphs no longer have type 2, so a later pass
// from AddString leaves them alone, yet they still count as neighbours.
void CStringTexture::_JoinDashes() {
  StringTextureGlyph* previous = nullptr;  // the dash before the current one
  StringTextureGlyph* current = nullptr;   // the last dash seen
  for (StringTextureGlyph* glyph : m_Glyphs) {
    if (current != nullptr) {
      const bool afterDash = previous != nullptr && previous->line == current->line;
      const bool beforeDash = IsDash(glyph) && glyph->line == current->line;
      if (current->fontType == kEdged) {
        if (afterDash && beforeDash) {
          _Restyle(current, kJoinedMiddle);
        } else if (afterDash) {
          _Restyle(current, kJoinedEnd);
        } else if (beforeDash) {
          _Restyle(current, kJoinedStart);
          // Pushes the rest of the line one pixel to the right, starting with the second dash.
          current->extraAdvance = 1;
        }
      }
    }
    previous = current;
    current = IsDash(glyph) ? glyph : nullptr;
  }
}

void CStringTexture::_GrowLineHeight(std::vector<int>& heights, int line, int height) {
  const auto n = static_cast<std::size_t>(line);
  if (n >= heights.size()) heights.resize(n + 1, 0);
  heights[n] = std::max(heights[n], height);
}

void CStringTexture::_Layout(const std::vector<int>& heights) {
  // A line can lie beyond the vector when m_MaxLineNum was lowered after its glyphs were made; its
  // height then counts as 0.
  const auto height = [&heights](int line) {
    return line >= 0 && static_cast<std::size_t>(line) < heights.size() ? heights[static_cast<std::size_t>(line)] : 0;
  };
  int x = 0;
  int y = 0;
  int current = 0;
  for (StringTextureGlyph* glyph : m_Glyphs) {
    if (glyph->line != current) {
      y += height(current) + m_LineInterval;  // once however many lines lie between: empty lines take no room
      x = 0;
      current = glyph->line;
    }
    glyph->x = x;
    // Texture bottoms on a line share one edge. Heights leave out the margin oy, so with a line
    // height of 26 a texture of height 30 and margin 4 starts at -4, its margin reaching above the
    // line, while one of height 20 starts at 6.
    glyph->y = y + height(glyph->line) - glyph->h;
    glyph->inMotion->SetPos(m_PosX + glyph->x, m_PosY + glyph->y);
    glyph->outMotion->SetPos(m_PosX + glyph->x, m_PosY + glyph->y);
    // Leaving out the margin lets neighbouring textures overlap by it: width 28 with margin 4
    // advances 24.
    x += glyph->extraAdvance + glyph->w - glyph->ox;
  }
}

// ---- reveal ----

void CStringTexture::_Activate(CMotionTextureBase* motion) {
  // StartOut lists every leaving motion texture at once and _Step lists it again when its turn
  // comes; a second entry would be updated and drawn twice per frame.
  if (std::find(m_Active.begin(), m_Active.end(), motion) == m_Active.end()) m_Active.push_back(motion);
}

void CStringTexture::StartIn() {
  if (m_State == kMovingIn) return;
  // Cuts the leaving short and puts every glyph back to state 0, so the whole text appears anew.
  if (m_State == kMovingOut) Hide();
  m_State = kMovingIn;
  m_Next = m_Counter = m_Wait = 0;
  bool found = false;
  for (std::size_t i = 0; i < m_Glyphs.size(); ++i) {
    StringTextureGlyph* glyph = m_Glyphs[i];
    // Already visible glyphs are passed over, and their motion textures stay in the active list.
    if (glyph->state == 1 || glyph->state == 2) continue;
    if (!found) m_Next = static_cast<int>(i);
    found = true;
    glyph->inMotion->Hide();
    glyph->inMotion->SetAlpha(m_Alpha);
    // Glyphs without a wait all start together here; the others are started one after another by
    // _Step.
    if (glyph->inWait == 0) {
      _Activate(glyph->inMotion);
      glyph->inMotion->StartIn();
      glyph->state = 1;
    }
  }
  Update();
}

void CStringTexture::StartOut() {
  if (m_State == kHidden || m_State == kMovingOut) return;
  // Completes the appearing first, so that every glyph is in state 2 before it leaves.
  if (m_State == kMovingIn) Show();
  m_State = kMovingOut;
  m_Next = m_Counter = m_Wait = 0;
  m_Active.clear();
  bool found = false;
  for (std::size_t i = 0; i < m_Glyphs.size(); ++i) {
    StringTextureGlyph* glyph = m_Glyphs[i];
    // The leaving motion textures replace the appearing ones in the active list at once, shown and
    // at rest, so glyphs stay visible until their turn.
    glyph->outMotion->Show();
    glyph->outMotion->SetAlpha(m_Alpha);
    _Activate(glyph->outMotion);
    if (glyph->state == 0 || glyph->state == 3) continue;
    if (!found) m_Next = static_cast<int>(i);
    found = true;
    if (glyph->outWait == 0) {
      glyph->outMotion->StartOut();
      glyph->state = 3;
    }
  }
  Update();
}

void CStringTexture::Show() {
  if (m_State == kShown) return;
  m_State = kShown;
  m_Next = m_Counter = m_Wait = 0;
  // Rebuilding the list restores text order; during typing, glyphs without a wait join ahead of
  // the others.
  m_Active.clear();
  for (StringTextureGlyph* glyph : m_Glyphs) {
    glyph->inMotion->SetAlpha(m_Alpha);
    glyph->inMotion->Show();
    _Activate(glyph->inMotion);
    glyph->state = 2;
  }
}

void CStringTexture::Hide() {
  if (m_State == kHidden) return;
  m_State = kHidden;
  m_Next = m_Counter = m_Wait = 0;
  m_Active.clear();
  // The motion textures themselves are not touched: with the active list empty nothing is drawn,
  // and StartIn hides each one before using it again.
  for (StringTextureGlyph* glyph : m_Glyphs) glyph->state = 0;
}

bool CStringTexture::IsVisible() { return m_State != kHidden; }
bool CStringTexture::IsMoving() { return m_State == kMovingIn || m_State == kMovingOut; }
bool CStringTexture::IsMovingIn() { return m_State == kMovingIn; }
bool CStringTexture::IsMovingOut() { return m_State == kMovingOut; }

// m_Counter holds the phase: 0 means the next glyph may start, a positive value counts frames of
// the current wait, and -1 means all are started and only running motions are awaited.
void CStringTexture::_Step(bool in) {
  const auto motion = [in](StringTextureGlyph* g) { return in ? g->inMotion : g->outMotion; };
  if (m_Counter == -1) {
    const bool moving =
        std::any_of(m_Glyphs.begin(), m_Glyphs.end(), [&](StringTextureGlyph* g) { return motion(g)->IsMoving(); });
    if (moving) return;
    if (in) {
      Show();
    } else {
      Hide();
    }
    return;
  }
  if (m_Counter > 0) {
    // The starting frame counts as the first. With a wait of 3 the counter goes 1, 2, then 3 and
    // back to 0, so the next glyph starts three frames after this one; a wait of 1 gives one glyph
    // per frame.
    if (++m_Counter >= m_Wait) m_Counter = 0;
    return;
  }
  m_Wait = 0;
  const int count = static_cast<int>(m_Glyphs.size());
  while (m_Next < count) {
    StringTextureGlyph* glyph = m_Glyphs[static_cast<std::size_t>(m_Next)];
    ++m_Next;
    const int wait = in ? glyph->inWait : glyph->outWait;
    // Already on its way (in: appearing or shown; out: hidden or disappearing).
    const bool started = in ? (glyph->state == 1 || glyph->state == 2) : (glyph->state == 0 || glyph->state == 3);
    // Skipped glyphs cost no frame; those with wait 0 were already started by StartIn or StartOut.
    if (wait == 0 || started) continue;
    m_Wait = wait;
    _Activate(motion(glyph));
    if (in) {
      glyph->inMotion->StartIn();
    } else {
      glyph->outMotion->StartOut();
    }
    glyph->state = in ? 1 : 3;
    break;
  }
  // The wait of the last glyph is not counted out, as nothing follows it. An empty text gets here
  // at once and ends on the next step.
  if (m_Next >= count) {
    m_Counter = -1;
  } else if (++m_Counter >= m_Wait) {
    m_Counter = 0;
  }
}

void CStringTexture::Update() {
  // Stepping comes first, so a glyph started in this frame also gets its first motion update in
  // it.
  if (m_State == kMovingIn || m_State == kMovingOut) _Step(m_State == kMovingIn);
  for (std::size_t i = 0; i < m_Active.size(); ++i) m_Active[i]->Update();
}

void CStringTexture::Draw() {
  for (CMotionTextureBase* motion : m_Active) motion->Draw();
}

// ---- queries ----

StringTextureGlyph* CStringTexture::_Glyph(int line, int index) {
  // Counts from 0 in text order within the line; a negative index matches nothing and yields null.
  int seen = 0;
  for (StringTextureGlyph* glyph : m_Glyphs) {
    if (glyph->line != line) continue;
    if (seen++ == index) return glyph;
  }
  return nullptr;
}

bool CStringTexture::GetCharPos(int line, int index, POINT* pos) {
  const StringTextureGlyph* glyph = _Glyph(line, index);
  // This is the resting place from _Layout, not where a running motion currently has the glyph.
  if (pos != nullptr) *pos = glyph ? POINT{m_PosX + glyph->x, m_PosY + glyph->y} : POINT{0, 0};
  return glyph != nullptr;
}

bool CStringTexture::GetCharSize(int line, int index, SIZE* size) {
  const StringTextureGlyph* glyph = _Glyph(line, index);
  if (size != nullptr) *size = glyph ? SIZE{glyph->w, glyph->h} : SIZE{0, 0};
  return glyph != nullptr;
}

bool CStringTexture::GetCharDrawOffset(int line, int index, POINT* offset) {
  const StringTextureGlyph* glyph = _Glyph(line, index);
  if (offset != nullptr) *offset = glyph ? POINT{glyph->ox, glyph->oy} : POINT{0, 0};
  return glyph != nullptr;
}

bool CStringTexture::GetChar(int line, int index, std::string* character) {
  const StringTextureGlyph* glyph = _Glyph(line, index);
  if (character != nullptr) *character = glyph ? glyph->character : std::string();
  return glyph != nullptr;
}

// Empty lines between glyphs count, but breaks at the end do not: "a", two breaks and "b" give 3,
// while "a" and a break give 1.
int CStringTexture::GetLineNum() {
  int lines = 0;
  for (const StringTextureGlyph* glyph : m_Glyphs) lines = std::max(lines, glyph->line + 1);
  return lines;
}

int CStringTexture::GetCharNum(int line) {
  return static_cast<int>(
      std::count_if(m_Glyphs.begin(), m_Glyphs.end(), [line](StringTextureGlyph* g) { return g->line == line; }));
}

// AddString takes this as its starting byte column, so wrapping goes on as if the line had been
// walked in one piece.
int CStringTexture::GetLineByteNum(int line) {
  int bytes = 0;
  for (const StringTextureGlyph* glyph : m_Glyphs) {
    if (glyph->line == line) bytes += static_cast<int>(glyph->character.size());
  }
  return bytes;
}

void CStringTexture::SetMotionTextureFactory(IMotionTextureFactory* factory) {
  // A factory given here must outlive the glyphs it made, since _DestroyGlyph calls it even after
  // another one has been set.
  m_pFactory = factory != nullptr ? factory : &m_OwnFactory;
}

IMotionTextureFactory* CStringTexture::GetMotionTextureFactory() { return m_pFactory; }

}  // namespace VaduZiriZOV4er::GameBase
