/*
 * Checks font measuring and drawing, and the text surfaces built on them, mostly by comparing one
 * rendering with another instead of with stored pictures. A surface has to be created before
 * PlaneOf and PixelsOf can copy its coverage and its colours into vectors. Those vectors are then
 * compared with a plain rendering, a larger one averaged down, or the same surface after a
 * restore. The fixture gives the surface tests a fresh surface with one font height and two
 * distinct colours.
 */
#include "g2d_test_util.h"

#include "graphics2d/blit/blit.h"
#include "graphics2d/surface/dib_section.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics2d/text/font.h"
#include "graphics2d/text/text_surface.h"
#include "platform/testing.h"
#include "platform/win32/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace Fmt = G2D::Fmt;
using G2D::CDIBSection;
using G2D::CFont;
using G2D::CFontInitializer;
using G2D::CTextSurface;

// The alpha plane of a created text surface, row by row.
struct Plane {
  int w = 0, h = 0;
  std::vector<std::uint8_t> a;
  // Positions outside the plane read as 0, so a shifted copy of a plane can be sampled at negative
  // or too large coordinates without a check at the caller. StylesPlaceEdgesAndText depends on
  // this.
  std::uint8_t at(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : a[y * w + x]; }
};
Plane PlaneOf(CTextSurface& s) {
  Plane p;
  SIZE size{};
  s.GetSize(&size);
  p.w = size.cx;
  p.h = size.cy;
  EXPECT_TRUE(s.Lock());
  // Rows of the surface start GetAlphaPitch() bytes apart; the copy leaves out any padding,
  // because Plane::at indexes with y * w + x.
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) p.a.push_back(s.GetAlphaBits()[y * s.GetAlphaPitch() + x]);
  s.Unlock();
  return p;
}

// The colour channels of a created text surface as ARGB values, row by row.
std::vector<std::uint32_t> PixelsOf(CTextSurface& s) {
  SIZE size{};
  s.GetSize(&size);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

TEST(Font, DefaultsFacesAndEquality) {
  CFont font;
  EXPECT_EQ(font.m_FaceName, "ＭＳ ゴシック");
  EXPECT_EQ(font.m_Height, 12);
  EXPECT_EQ(font.m_Quality, ANTIALIASED_QUALITY);
  EXPECT_EQ(font.m_TextColor, 0xFF000000u);
  EXPECT_EQ(font.m_BackColor, 0xFFFFFFFFu);
  // The last valid index is set first: if 4 or -1 fell back to the default face, the name would
  // change and the checks below would notice.
  font.SetFaceIndex(3);
  EXPECT_EQ(font.m_FaceName, "ＭＳ Ｐ明朝");
  font.SetFaceIndex(4);
  EXPECT_EQ(font.m_FaceName, "ＭＳ Ｐ明朝") << "an unknown index changes nothing";
  font.SetFaceIndex(-1);
  EXPECT_EQ(font.m_FaceName, "ＭＳ Ｐ明朝");

  // Each entry moves one setting away from its default, so a setting the comparison ignored would
  // leave both fonts equal and fail. The values must therefore differ from the defaults, such as
  // height 13 against 12 or back colour 0xFFFFFFFE against 0xFFFFFFFF.
  const std::function<void(CFont&)> changes[] = {
      [](CFont& f) { f.SetFaceIndex(1); },     [](CFont& f) { f.m_Width = 3; },
      [](CFont& f) { f.m_Height = 13; },       [](CFont& f) { f.m_Weight = 700; },
      [](CFont& f) { f.m_Escapement = 10; },   [](CFont& f) { f.m_bItalic = true; },
      [](CFont& f) { f.m_bUnderline = true; }, [](CFont& f) { f.m_bStrikeOut = true; },
      [](CFont& f) { f.m_Quality = 3; },       [](CFont& f) { f.m_LineSpacing = 2; },
      [](CFont& f) { f.m_TextColor = 1; },     [](CFont& f) { f.m_BackColor = 0xFFFFFFFE; },
      [](CFont& f) { f.m_bTransparent = true; },
  };
  for (const auto& change : changes) {
    CFont a, b;
    EXPECT_TRUE(a == b);
    change(b);
    EXPECT_FALSE(a == b);
    // The copy is taken from the changed font, not from a default one, so a setting lost in
    // copying shows up as a difference.
    CFont c = b;
    EXPECT_TRUE(c == b) << "copies are equal";
  }
}

TEST(Font, InitializerSwitchesSmoothingOnAndRestoresIt) {
  // Font smoothing is a system setting that outlives the test, so its value is saved here and
  // written back at the end.
  BOOL saved = FALSE;
  SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &saved, 0);
  // Smoothing starts switched off, so TRUE inside the block can only come from the initializer.
  SystemParametersInfoA(SPI_SETFONTSMOOTHING, FALSE, nullptr, 0);
  {
    CFontInitializer initializer;
    BOOL now = FALSE;
    SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &now, 0);
    EXPECT_TRUE(now);
  }
  // Starts as the opposite of the expected answer, so a query that wrote nothing would fail the
  // check.
  BOOL after = TRUE;
  SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &after, 0);
  EXPECT_FALSE(after);
  SystemParametersInfoA(SPI_SETFONTSMOOTHING, saved, nullptr, 0);
}

TEST(Font, ExtentCountsLines) {
  CFont font;
  font.m_Height = 16;
  const SIZE one = font.GetTextExtent("AB");
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(one.cy, 16);
  // An empty string has no lines at all, while a lone line feed does produce lines, as the cases
  // below show.
  const SIZE empty = font.GetTextExtent("");
  EXPECT_EQ(empty.cx, 0);
  EXPECT_EQ(empty.cy, 0);

  struct Case {
    const char* text;
    int lines;
    const char* widest;
  };
  // The height is the number of line feeds plus one, times the font height: "\n\n" has two, so it
  // is 3 * 16 = 48 high and 0 wide. The width is that of the widest line measured alone, whichever
  // position it has.
  const Case cases[] = {
      {"A\r\nABCD", 2, "ABCD"},  // the carriage return is not measured
      {"ABCD\nA", 2, "ABCD"},
      {"AB\n", 2, "AB"},         // a trailing line feed adds an empty line
      {"\n\n", 3, ""},
      {"漢\nA", 2, "漢"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SIZE size = font.GetTextExtent(c.text);
    EXPECT_EQ(size.cy, c.lines * 16);
    EXPECT_EQ(size.cx, font.GetTextExtent(c.widest).cx);
  }
  // The spacing is added to every line, the last one included: two lines give 2 * 19 = 38, not 16
  // + 3 + 16 = 35.
  font.m_LineSpacing = 3;
  EXPECT_EQ(font.GetTextExtent("A\nB").cy, 2 * (16 + 3));
}

TEST(Font, DefaultDrawPaintsBlackOnAWhiteBox) {
  CFont font;
  const std::string text = "Ag\n漢";
  const SIZE size = font.GetTextExtent(text);
  CDIBSection canvas;
  ASSERT_TRUE(canvas.Create(size.cx + 6, size.cy + 6, false, false, Fmt::R8G8B8, true));
  // Mid grey is neither the ink nor the box colour, so anything painted into the 6 spare columns
  // and rows shows up.
  ASSERT_TRUE(canvas.Fill(0xFF808080));
  HDC dc = canvas.GetDC();
  ASSERT_NE(dc, nullptr);
  // These settings differ from the black ink and opaque box the font draws with, so the checks
  // after Draw can tell whether they were restored.
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(font.Draw(dc, text));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3)) << "the context's settings are put back";
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  canvas.ReleaseDC();
  int black = 0, white = 0;
  for (int y = 0; y < size.cy + 6; ++y) {
    for (int x = 0; x < size.cx + 6; ++x) {
      const std::uint32_t c = canvas.GetPixel(x, y) & 0xFFFFFF;
      if (x >= size.cx || y >= size.cy) {
        ASSERT_EQ(c, 0x808080u) << "nothing outside the text box at " << x << "," << y;
        continue;
      }
      // Equal blue and red rule out the colour fringes of subpixel smoothing; plain antialiasing
      // yields greys.
      ASSERT_EQ((c & 0xFF), (c >> 16) & 0xFF) << "grey levels only";
      black += (c & 0xFF) < 0x40;
      white += c == 0xFFFFFF;
    }
  }
  EXPECT_GT(black, 0) << "dark ink";
  EXPECT_GT(white, black) << "on a white box";
}

class TextSurfaceTest : public ::testing::Test {
 protected:
  // The two colours differ in all three channels, so a pixel tells whether the text or the edge
  // colour won.
  void SetUp() override {
    text_.m_Font.m_Height = 16;
    text_.SetTextColor(0xFF20C040);
    text_.SetEdgeColor(0xFF0000FF);
  }
  CTextSurface text_;
};

TEST_F(TextSurfaceTest, PlainTextHoldsColourAndCoverage) {
  ASSERT_TRUE(text_.Create("Ag漢", 0, 0, Fmt::A8R8G8B8, false));
  EXPECT_EQ(text_.GetType(), G2D::kSurfaceText);
  EXPECT_EQ(text_.GetEdgeMargin().x, 0);
  const SIZE extent = text_.m_Font.GetTextExtent("Ag漢");
  const Plane p = PlaneOf(text_);
  EXPECT_EQ(p.w, extent.cx);
  EXPECT_EQ(p.h, extent.cy);
  // Both extremes must occur: a plane filled with one constant value would fail one of the two
  // counts.
  int full = 0, none = 0;
  for (std::uint8_t a : p.a) {
    full += a == 255;
    none += a == 0;
  }
  EXPECT_GT(full, 0);
  EXPECT_GT(none, 0);
  ASSERT_TRUE(text_.Lock());
  // The check covers pixels without ink too: they also hold the text colour, and only the alpha
  // plane tells ink from background.
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      std::uint32_t px;
      std::memcpy(&px, text_.GetBits() + y * text_.GetPitch() + x * 4, 4);
      ASSERT_EQ(px & 0xFFFFFF, 0x20C040u) << "every colour channel is the text colour";
    }
  text_.Unlock();
  // A created surface is registered exactly once, and Release takes the entry away again.
  EXPECT_EQ(G2D::CSurfaceManager::GetInstance()->CountEntries(&text_), 1);
  text_.Release();
  EXPECT_EQ(G2D::CSurfaceManager::GetInstance()->CountEntries(&text_), 0);
  EXPECT_EQ(text_.GetTextColor(), 0xFF20C040u) << "style settings survive a release";
}

// A variant v stands for s = 1 << v samples in each direction, so 0, 1 and 2 average 1, 4 and 16
// samples per pixel. The test repeats that averaging by hand and expects the same coverage to the
// last bit.
TEST_F(TextSurfaceTest, SupersamplingAveragesTheSamples) {
  for (int variant : {0, 1, 2}) {
    SCOPED_TRACE(variant);
    const int s = 1 << variant;
    ASSERT_TRUE(text_.Create("Wa", 0, variant, Fmt::A8R8G8B8, false));
    const Plane p = PlaneOf(text_);
    // The same text drawn white on black at s times the size.
    CFont big = text_.m_Font;
    // White ink drawn transparently on black makes the low byte of each sample its coverage. The
    // height grows with s: for variant 2 it is 16 * 4 = 64.
    big.m_Height *= s;
    big.m_TextColor = 0xFFFFFFFF;
    big.m_bTransparent = true;
    CDIBSection sample;
    ASSERT_TRUE(sample.Create(p.w * s, p.h * s, false, false, Fmt::R8G8B8, true));
    sample.Fill(0xFF000000);
    big.Draw(sample.GetDC(), "Wa");
    sample.ReleaseDC();
    int partial = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        unsigned sum = 0;
        for (int j = 0; j < s; ++j)
          for (int i = 0; i < s; ++i) sum += sample.GetPixel(x * s + i, y * s + j) & 0xFF;
        // The division truncates: the four samples 255, 255, 0 and 0 add up to 510 and give 127.
        ASSERT_EQ(p.at(x, y), sum / (s * s)) << x << "," << y;
        partial += p.at(x, y) > 0 && p.at(x, y) < 255;
      }
    EXPECT_GT(partial, 0);
  }
}

TEST_F(TextSurfaceTest, StylesPlaceEdgesAndText) {
  // Expected layout relative to the plain text: dw and dh are the growth of the surface, edges and
  // text the offsets at which copies of the plain plane lie, margin the answer of GetEdgeMargin.
  // Offsets and dw can be negative, in which case part of a copy falls outside the surface.
  struct Case {
    int style;
    POINT shadow;
    int dw, dh;
    std::vector<POINT> edges;
    POINT text;
    POINT margin;
  };
  // Style 1 is tried with two shadows. With {-3, 1} the shadow goes left, so its copy stays at x =
  // 0, the text moves to x = 3 and the surface grows by 3 columns and 1 row.
  const Case cases[] = {
      {1, {2, 2}, 2, 2, {{2, 2}}, {0, 0}, {2, 2}},
      {1, {-3, 1}, 3, 1, {{0, 1}}, {3, 0}, {3, 1}},
      {2, {2, 2}, 2, 2, {{0, 1}, {1, 0}, {1, 2}, {2, 1}}, {1, 1}, {2, 2}},
      {3, {2, 2}, 1, 2, {{-1, 1}, {0, 0}, {0, 2}, {1, 1}}, {0, 1}, {1, 2}},
      {4, {2, 2}, -1, 2, {{1, 1}, {2, 0}, {2, 2}, {3, 1}}, {2, 1}, {1, 2}},
      {5, {2, 2}, 2, 1, {{0, 0}, {1, -1}, {1, 1}, {2, 0}}, {1, 0}, {2, 1}},
      {6, {2, 2}, 2, 1, {{0, 1}, {1, 0}, {1, 2}, {2, 1}}, {1, 1}, {2, 1}},
      {7, {2, 2}, -1, 2, {{-1, 1}, {0, 0}, {0, 2}, {1, 1}}, {0, 1}, {0, 2}},
      {8, {2, 2}, 2, 0, {{0, 0}, {1, -1}, {1, 1}, {2, 0}}, {1, 0}, {2, 0}},
  };
  // The text textures render their pictures in X8R8G8B8: the plane alone carries the coverage.
  CTextSurface plain;
  // The unstyled text uses the fixture's font, so its plane is the shape that each edge and text
  // copy must repeat.
  plain.m_Font = text_.m_Font;
  ASSERT_TRUE(plain.Create("Hi漢", 0, 0, Fmt::X8R8G8B8, false));
  const Plane base = PlaneOf(plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " shadow " << c.shadow.x << "," << c.shadow.y);
    text_.SetShadowOffset(c.shadow.x, c.shadow.y);
    ASSERT_TRUE(text_.Create("Hi漢", c.style, 0, Fmt::X8R8G8B8, false));
    const Plane p = PlaneOf(text_);
    ASSERT_EQ(p.w, base.w + c.dw);
    ASSERT_EQ(p.h, base.h + c.dh);
    EXPECT_EQ(text_.GetEdgeMargin().x, c.margin.x);
    EXPECT_EQ(text_.GetEdgeMargin().y, c.margin.y);
    // Over-blending never lowers coverage: every copy shows at least its own; where no copy lands there is none.
    for (int y = 0; y < p.h; ++y) {
      for (int x = 0; x < p.w; ++x) {
        // Subtracting the offset maps a surface pixel back to the plain plane: with text at {1,
        // 1}, pixel (5, 4) reads base (4, 3). After the loop, most holds the strongest coverage
        // any copy has here.
        std::uint8_t most = base.at(x - c.text.x, y - c.text.y);
        ASSERT_GE(p.at(x, y), most) << "text at " << x << "," << y;
        for (const POINT& e : c.edges) {
          const std::uint8_t edge = base.at(x - e.x, y - e.y);
          ASSERT_GE(p.at(x, y), edge) << "edge at " << x << "," << y;
          most = std::max(most, edge);
        }
        if (most == 0) {
          ASSERT_EQ(p.at(x, y), 0) << x << "," << y;
        }
      }
    }
    // Where the text is fully covered, the text colour wins.
    for (int y = 0; y < base.h; ++y) {
      for (int x = 0; x < base.w; ++x) {
        // Styles 4 and 7 make the surface one column narrower, so the right end of the text can be
        // cut off: style 4 starts the text at x = 2 and loses its last 3 columns. No case moves
        // the text down by more than dh, so y needs no such check.
        if (base.at(x, y) == 255 && x + c.text.x < p.w) {
          ASSERT_EQ(text_.GetPixel(x + c.text.x, y + c.text.y) & 0xFFFFFF, 0x20C040u);
        }
      }
    }
  }
}

TEST_F(TextSurfaceTest, RefusalsAndRestore) {
  // Styles run from 0 to 8 and variants from 0 to 2, so 9 and 3 are the first values past the end.
  EXPECT_FALSE(text_.Create("A", 9, 0, Fmt::A8R8G8B8, false));
  EXPECT_FALSE(text_.IsCreated());
  EXPECT_FALSE(text_.Create("A", 0, 3, Fmt::A8R8G8B8, false));
  EXPECT_FALSE(text_.Create("", 0, 0, Fmt::A8R8G8B8, false)) << "nothing to draw";
  // No Create has succeeded yet, so there are no stored arguments to draw from.
  EXPECT_FALSE(text_.Restore());

  // An outlined, supersampled text makes Restore repeat the style and the variant as well as the
  // string.
  ASSERT_TRUE(text_.Create("Re漢", 2, 1, Fmt::A8R8G8B8, true));
  const Plane before = PlaneOf(text_);
  const std::vector<std::uint32_t> pixels = PixelsOf(text_);
  EXPECT_GT(std::count(before.a.begin(), before.a.end(), 255), 0) << "the outlined text is drawn";
  // What the surface holds is lost (as with a lost device) and drawn again from the stored arguments.
  text_.GetSurface().Fill(0);
  ASSERT_TRUE(text_.Restore());
  EXPECT_EQ(text_.GetText(), "Re漢");
  EXPECT_EQ(text_.GetStyle(), 2);
  EXPECT_EQ(text_.GetVariant(), 1);
  EXPECT_EQ(text_.GetSurface().GetSurface()->GetType(), G2D::kSurfaceDIBSection);
  EXPECT_EQ(PlaneOf(text_).a, before.a);
  EXPECT_EQ(PixelsOf(text_), pixels);
}

// Every style in every format shows its ink when blended onto black, as the X8R8G8B8 text does, up to the
// format's own colour depth.
TEST_F(TextSurfaceTest, EveryFormatAndStyleBlendsVisibleInk) {
  text_.SetTextColor(0xFFFFFFFF);
  text_.SetEdgeColor(0xFF0000FF);
  // Draws the text in the given format and blends it onto a zeroed canvas, so the result is the
  // colour scaled by its coverage. The size is read after Create because it depends on the style.
  // EXPECT is used since ASSERT cannot return from a function that yields a value.
  const auto blendOntoBlack = [&](int format, int style) {
    EXPECT_TRUE(text_.Create("Ab", style, 0, format, false));
    SIZE size{};
    text_.GetSize(&size);
    g2d_test::Surface canvas(size.cx, size.cy, Fmt::X8R8G8B8);
    canvas.FillRaw(0);
    EXPECT_TRUE(G2D::BlendBlit(&canvas, &text_, 255, 0, 0));
    std::vector<std::uint32_t> out;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) out.push_back(canvas.RawAt(x, y) & 0xFFFFFF);
    return out;
  };
  // The coarsest channel of each format: packing truncates, so each of the (up to three) blends an outlined
  // pixel goes through may lose one step of it.
  const struct {
    int format;
    int bits;
  } formats[] = {{Fmt::R8G8B8, 8},   {Fmt::A8R8G8B8, 8}, {Fmt::R5G6B5, 5},   {Fmt::X1R5G5B5, 5},
                 {Fmt::A1R5G5B5, 5}, {Fmt::A4R4G4B4, 4}, {Fmt::R3G3B2, 2},   {Fmt::A8R3G3B2, 2},
                 {Fmt::X4R4G4B4, 4}};
  for (int style = 0; style <= CTextSurface::kMaxStyle; ++style) {
    const std::vector<std::uint32_t> reference = blendOntoBlack(Fmt::X8R8G8B8, style);
    long referenceInk = 0;
    for (std::uint32_t c : reference) referenceInk += (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF);
    ASSERT_GT(referenceInk, 0);
    for (const auto& f : formats) {
      SCOPED_TRACE(testing::Message() << "format " << f.format << " style " << style);
      const std::vector<std::uint32_t> out = blendOntoBlack(f.format, style);
      ASSERT_EQ(out.size(), reference.size());
      // One step of a channel is 256 >> bits, three may be lost, and 2 more allow for rounding: 8
      // bits give 5, 5 bits 26, 4 bits 50 and 2 bits 194.
      const int tolerance = 3 * (256 >> f.bits) + 2;
      long ink = 0;
      for (std::size_t i = 0; i < out.size(); ++i) {
        for (int shift : {0, 8, 16}) {
          const int got = int(out[i] >> shift & 0xFF), want = int(reference[i] >> shift & 0xFF);
          ASSERT_LE(std::abs(got - want), tolerance) << "pixel " << i << " channel " << shift / 8;
          ink += got;
        }
      }
      // With a tolerance as wide as 194, a nearly black picture could pass the pixel check, so at
      // least half of the reference's total ink must be there too.
      EXPECT_GT(ink, referenceInk / 2);
    }
  }
}

}  // namespace
