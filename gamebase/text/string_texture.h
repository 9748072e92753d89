// CStringTexture: a piece of CP932 text shown as a grid of one-character glyphs. Each glyph is a shared text
// texture of the text-texture pool wrapped in two motion textures (one for appearing, one for leaving). The
// text is laid out in lines wrapped by byte column (a double-byte character is never split) and revealed
// glyph by glyph with a wait in frames: the typing of the message window, the backlog and the input field.
// Per-character overrides (font, style, shadow, motions, waits) apply to the next SetString or AddString only.
// Everything runs on the game thread; no lock.
#pragma once

#include "gamebase/motion/motion_texture.h"
#include "gamebase/task/task.h"
#include "graphics2d/text/font.h"
#include "graphics3d/texture/texture_text.h"
#include "platform/d3d8/d3d8.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameBase {

struct StringTextureGlyph {
  std::string character;  // one or two bytes
  std::int32_t line = 0;
  std::int32_t x = 0;  // of the texture, from the text origin
  std::int32_t y = 0;
  std::int32_t extraAdvance = 0;  // 1 for the first piece of a joined dash run drawn in type 2
  std::int32_t inWait = 0;
  std::int32_t outWait = 0;
  // Shared with the pool; null when it could not be made (such a glyph is neither drawn nor measured).
  Base::Graphics::Graphics3D::CTextureText* texture = nullptr;
  std::int32_t fontQuality = 2;
  std::int32_t fontType = 2;
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::int32_t ox = 0;  // the room the style adds around the text
  std::int32_t oy = 0;
  CMotionTextureBase* inMotion = nullptr;
  CMotionTextureBase* outMotion = nullptr;
  // The factory that made both motion textures, which also destroys them.
  IMotionTextureFactory* factory = nullptr;
  std::int32_t state = 0;  // 0 hidden, 1 appearing, 2 shown, 3 disappearing
};

struct StringTextureCharStyle {
  enum Flag : std::uint32_t {
    kFont = 0x1,
    kInMotion = 0x2,
    kOutMotion = 0x4,
    kFontQuality = 0x10,
    kShadowOffset = 0x20,
    kShadowColor = 0x40,
    kShadowBright = 0x80,
    kInWait = 0x100,
    kOutWait = 0x200,
    kFontType = 0x400,
  };
  std::int32_t line = 0;
  std::int32_t column = 0;  // in characters
  std::uint32_t flags = 0;
  Base::Graphics::Graphics2D::CFont font;
  std::int32_t inKind = 0;
  std::int32_t inFrames = 0;
  std::int32_t outKind = 0;
  std::int32_t outFrames = 0;
  std::int32_t inWait = 0;
  std::int32_t outWait = 0;
  std::int32_t fontQuality = 2;
  std::int32_t fontType = 2;
  std::int32_t shadowX = 0;
  std::int32_t shadowY = 0;
  D3DCOLOR shadowColor = 0;
  std::int32_t shadowBright = 0;
};

class CStringTexture : public ITask {
 public:
  using CFont = Base::Graphics::Graphics2D::CFont;

  enum State : std::int32_t { kHidden = 0, kMovingIn = 1, kShown = 2, kMovingOut = 3 };

  CStringTexture();
  ~CStringTexture() override;
  CStringTexture(const CStringTexture&) = delete;
  CStringTexture& operator=(const CStringTexture&) = delete;

  // ITask.
  void Initialize() override {}
  void Update() override;
  // The motion textures of the active list in the order they joined it.
  void Draw() override;
  void OnResetDevice() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

  // The setters only store; they act at the next SetString or AddString.
  virtual void SetFontQuality(int quality);
  virtual void SetFontFace(int face);
  virtual void SetFontType(int type);
  virtual void SetColor(D3DCOLOR color);
  virtual void SetShadowOffset(int x, int y);
  virtual void SetShadowColor(D3DCOLOR color);
  virtual void SetShadowBright(int bright);
  // Stored and returned only.
  virtual void SetCharInterval(int interval);
  virtual void SetLineInterval(int interval);
  // Line width in CP932 bytes.
  virtual void SetMaxCharNum(int bytes);
  // At most kMaxLineLimit (more lines than any screen has pixel rows); the value may come from a settings
  // file.
  virtual void SetMaxLineNum(int lines);
  virtual void SetInMotionKind(int kind);
  virtual void SetOutMotionKind(int kind);
  virtual void SetInMotionFrame(int frames);
  virtual void SetOutMotionFrame(int frames);
  virtual void SetInCharWait(int frames);
  virtual void SetOutCharWait(int frames);
  virtual int GetFontQuality();
  virtual int GetFontFace();
  virtual int GetFontType();
  virtual D3DCOLOR GetColor();
  virtual void GetShadowOffset(int* x, int* y);
  virtual D3DCOLOR GetShadowColor();
  virtual int GetShadowBright();
  virtual int GetCharInterval();
  virtual int GetLineInterval();
  virtual int GetMaxCharNum();
  virtual int GetMaxLineNum();
  // Font quality / 3 == 1: the shadow offset; == 2: (2, 2); else (0, 0).
  virtual void GetShadowSize(int* x, int* y);
  // Modifiable in place.
  virtual CFont& GetFont();

  // One-shot overrides of the character at (line, column), consumed by the next SetString or AddString.
  virtual void ClearCharStyle();
  virtual void SetCharFont(int line, int column, const CFont& font);
  virtual void SetCharFontQuality(int line, int column, int quality);
  virtual void SetCharFontType(int line, int column, int type);
  virtual void SetCharShadowOffset(int line, int column, int x, int y);
  virtual void SetCharShadowColor(int line, int column, D3DCOLOR color);
  virtual void SetCharShadowBright(int line, int column, int bright);
  virtual void SetCharInMotion(int line, int column, int kind, int frames);
  virtual void SetCharOutMotion(int line, int column, int kind, int frames);
  virtual void SetCharInWait(int line, int column, int frames);
  virtual void SetCharOutWait(int line, int column, int frames);

  virtual void SetPos(int x, int y);
  // Clamped to 0..255.
  virtual void SetAlpha(int alpha);
  virtual void GetPos(int* x, int* y);
  virtual int GetAlpha();
  // The extent of the glyphs from the origin.
  virtual void GetSize(int* w, int* h);
  virtual void Clear();
  virtual void SetString(const std::string& text);
  // Continues the layout after the glyphs there are; they keep their state.
  virtual void AddString(const std::string& text);
  virtual void StartIn();
  virtual void StartOut();
  virtual void Show();
  virtual void Hide();
  virtual bool IsVisible();
  virtual bool IsMoving();
  virtual bool IsMovingIn();
  virtual bool IsMovingOut();
  // The index-th glyph of the line; false (and zero or empty) without one.
  virtual bool GetCharPos(int line, int index, POINT* pos);
  virtual bool GetCharSize(int line, int index, SIZE* size);
  virtual bool GetCharDrawOffset(int line, int index, POINT* offset);
  virtual bool GetChar(int line, int index, std::string* character);
  virtual int GetLineNum();
  virtual int GetCharNum(int line);
  virtual int GetLineByteNum(int line);
  // Null restores the texture's own factory. Glyphs already made keep the factory that made them.
  virtual void SetMotionTextureFactory(IMotionTextureFactory* factory);
  virtual IMotionTextureFactory* GetMotionTextureFactory();

  // For checks: the glyphs in text order, the text last laid out and the reveal state.
  const std::vector<StringTextureGlyph*>& GetGlyphs() const { return m_Glyphs; }
  const std::string& GetText() const { return m_Text; }
  int GetState() const { return m_State; }

 private:
  StringTextureCharStyle* _FindStyle(int line, int column);
  StringTextureCharStyle& _Style(int line, int column, std::uint32_t flag);
  void _DestroyGlyphs();
  void _DestroyGlyph(StringTextureGlyph* glyph);
  // Walks the text from (line, byte column, glyph column) with the line heights so far.
  void _Walk(const std::string& text, int line, int byteColumn, int glyphColumn, std::vector<int>& heights);
  void _JoinDashes();
  void _Restyle(StringTextureGlyph* glyph, int type);
  void _Layout(const std::vector<int>& heights);
  StringTextureGlyph* _Glyph(int line, int index);
  void _Activate(CMotionTextureBase* motion);
  // One frame of the typing (in) or of the leaving (out).
  void _Step(bool in);

  CFont m_Font;
  std::int32_t m_FontFace = 0;
  std::int32_t m_FontQuality = 2;
  std::int32_t m_FontType = 2;
  D3DCOLOR m_ShadowColor = 0xFF000000;
  std::int32_t m_ShadowX = 2;
  std::int32_t m_ShadowY = 2;
  std::int32_t m_ShadowBright = 255;
  std::int32_t m_CharInterval = 0;
  std::int32_t m_LineInterval = 4;
  std::int32_t m_MaxCharNum = 40;
  std::int32_t m_MaxLineNum = 3;
  static constexpr int kMaxLineLimit = 4320;
  static void _GrowLineHeight(std::vector<int>& heights, int line, int height);
  std::int32_t m_InKind = 0;
  std::int32_t m_OutKind = 0;
  std::int32_t m_InFrame = 0;
  std::int32_t m_OutFrame = 0;
  std::int32_t m_InWait = 1;
  std::int32_t m_OutWait = 0;
  std::int32_t m_PosX = 0;
  std::int32_t m_PosY = 0;
  std::int32_t m_Alpha = 255;
  CMotionTextureFactory m_OwnFactory;
  IMotionTextureFactory* m_pFactory = &m_OwnFactory;
  std::string m_Text;
  std::int32_t m_PendingBreaks = 0;
  std::vector<StringTextureGlyph*> m_Glyphs;
  std::vector<StringTextureCharStyle> m_Styles;
  std::int32_t m_State = kHidden;
  std::int32_t m_Next = 0;
  std::int32_t m_Counter = 0;
  std::int32_t m_Wait = 0;
  std::vector<CMotionTextureBase*> m_Active;
};

}  // namespace VaduZiriZOV4er::GameBase
