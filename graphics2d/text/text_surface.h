// CTextSurface: a text rendered with GDI and kept as a 2D surface: the colour channels hold the text colour and
// the separate alpha plane the glyph coverage. Style 0 is plain text with 1x, 2x or 4x supersampling (variant
// 0, 1, 2); style 1 adds a drop shadow and styles 2-8 a one-pixel outline, each leaving its own room around
// the text.
#pragma once

#include "graphics2d/surface/surface.h"
#include "graphics2d/surface/surface_front.h"
#include "graphics2d/text/font.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class CTextSurface : public ISurface {
 public:
  static constexpr int kMaxStyle = 8;

  CTextSurface();
  ~CTextSurface() override;

  void Release() override;
  bool IsCreated() override { return m_Surface.IsCreated(); }
  bool IsColorKeyEnabled() override { return m_Surface.IsColorKeyEnabled(); }
  bool HasAlphaPlane() override { return m_Surface.HasAlphaPlane(); }
  SIZE* GetSize(SIZE* out) override { return m_Surface.GetSize(out); }
  int GetFormat() override { return m_Surface.GetFormat(); }
  HBITMAP GetBitmap() override { return m_Surface.GetBitmap(); }
  int GetType() override { return kSurfaceText; }
  HDC GetDC() override { return m_Surface.GetDC(); }
  void ReleaseDC() override { m_Surface.ReleaseDC(); }
  bool Lock() override { return m_Surface.Lock(); }
  void Unlock() override { m_Surface.Unlock(); }
  std::uint8_t* GetBits() override { return m_Surface.GetBits(); }
  std::uint8_t* GetAlphaBits() override { return m_Surface.GetAlphaBits(); }
  int GetPitch() override { return m_Surface.GetPitch(); }
  int GetAlphaPitch() override { return m_Surface.GetAlphaPitch(); }
  // Renders the stored text again with the stored arguments.
  bool Restore() override;

  // Renders the text; false (released) for a style above 8, a variant outside 0-2 or a surface that cannot be
  // made. The font, colours, shadow offset and edge alpha are those set before.
  virtual bool Create(const std::string& text, int style, int variant, int format, bool useDIBSection);
  virtual void SetTextColor(std::uint32_t color) { m_Font.m_TextColor = color; }
  virtual void SetShadowOffset(int x, int y) {
    m_ShadowOffset.x = x;
    m_ShadowOffset.y = y;
  }
  virtual void SetEdgeColor(std::uint32_t color) { m_EdgeColor = color; }
  virtual void SetEdgeAlpha(int alpha) { m_EdgeAlpha = alpha; }
  virtual std::uint32_t GetTextColor() { return m_Font.m_TextColor; }
  virtual POINT GetShadowOffset() { return m_ShadowOffset; }
  virtual std::uint32_t GetEdgeColor() { return m_EdgeColor; }
  virtual int GetEdgeAlpha() { return m_EdgeAlpha; }
  // The room the style leaves around the text ((0, 0) for plain text); kept by the text textures.
  virtual POINT GetEdgeMargin() { return m_EdgeMargin; }

  const std::string& GetText() const { return m_Text; }
  int GetStyle() const { return m_Style; }
  int GetVariant() const { return m_Variant; }
  CSurface& GetSurface() { return m_Surface; }

  CFont m_Font;

 private:
  bool _CreatePlain(const std::string& text, int variant, int format, bool useDIBSection);
  bool _CreateEdged(const std::string& text, int style, int variant, int format, bool useDIBSection);

  std::string m_Text;
  int m_Style = 0;
  int m_Variant = 0;
  std::uint32_t m_EdgeColor = 0xFF000000;
  POINT m_ShadowOffset{2, 2};
  int m_EdgeAlpha = 255;
  POINT m_EdgeMargin{0, 0};
  CSurface m_Surface;
  int m_Format = 0;
  bool m_bUseDIBSection = false;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
