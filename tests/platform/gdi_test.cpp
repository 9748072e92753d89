/*
 * Checks the GDI subset at three levels: bitmaps and device contexts, copying pictures, and text.
 * Pixel tests select a DIB section into a memory context, draw through it and then read the
 * bitmap's memory directly. Text tests mostly measure a string first and use that extent as the
 * box in which ink or background is expected. Objects must be selected out of a context before
 * they are deleted, so the tests keep what SelectObject returned and put it back. Counters for
 * live objects and contexts reveal leaks.
 */
#include "platform/testing.h"
#include "platform/win32/gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A BITMAPINFO with room for the three bit-field masks.
struct InfoWithMasks {
  BITMAPINFOHEADER header;
  // BITMAPINFO itself declares a single colour entry after the header. With BI_BITFIELDS three
  // masks are read from that place, so they must follow the header directly.
  DWORD masks[3];
};

// A negative height makes a top-down bitmap, a positive one bottom-up. The masks are stored in any
// case but matter only with BI_BITFIELDS.
InfoWithMasks MakeInfo(int width, int height, int bpp, DWORD compression, DWORD r = 0, DWORD g = 0, DWORD b = 0) {
  InfoWithMasks info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bpp);
  info.header.biCompression = compression;
  info.masks[0] = r;
  info.masks[1] = g;
  info.masks[2] = b;
  return info;
}

// The cast works because the header comes first and the masks lie where bmiColors would. The
// pointer refers to the argument, so that object must stay alive during the call.
const BITMAPINFO* AsInfo(const InfoWithMasks& i) { return reinterpret_cast<const BITMAPINFO*>(&i); }

TEST(GdiDibSection, CreationFollowsFormatAndMasks) {
  struct Case {
    const char* what;
    int bpp;
    DWORD compression;
    DWORD r, g, b;
    int width;
    bool ok;
  };
  // Masks must be non-zero, unbroken and separate. 0xF800 and 0xFC00 share five bits, and 0xF0F000
  // has a gap of four clear bits. Bit fields go with 16 and 32 bits per pixel, not with 24.
  const Case cases[] = {
      {"24-bit BI_RGB", 24, BI_RGB, 0, 0, 0, 5, true},
      {"32-bit 8-8-8 bit fields", 32, BI_BITFIELDS, 0xFF0000, 0xFF00, 0xFF, 5, true},
      {"16-bit 5-6-5", 16, BI_BITFIELDS, 0xF800, 0x7E0, 0x1F, 5, true},
      {"16-bit 5-5-5", 16, BI_BITFIELDS, 0x7C00, 0x3E0, 0x1F, 5, true},
      {"16-bit BI_RGB", 16, BI_RGB, 0, 0, 0, 5, true},
      {"zero masks", 32, BI_BITFIELDS, 0, 0, 0, 5, false},
      {"overlapping masks", 16, BI_BITFIELDS, 0xF800, 0xFC00, 0x1F, 5, false},
      {"broken mask", 32, BI_BITFIELDS, 0xF0F000, 0xFF00, 0xFF, 5, false},
      {"24-bit bit fields", 24, BI_BITFIELDS, 0xFF0000, 0xFF00, 0xFF, 5, false},
      {"8-bit", 8, BI_RGB, 0, 0, 0, 5, false},
      {"zero width", 24, BI_RGB, 0, 0, 0, 0, false},
      {"huge", 32, BI_RGB, 0, 0, 0, 1 << 20, false},
  };
  HDC screen = GetDC(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The huge case needs both sides large: 2^20 * 2^20 pixels of 4 bytes are 2^42 bytes. The name
    // is compared as a string because comparing two char pointers would compare addresses.
    InfoWithMasks info = MakeInfo(c.width, c.what == std::string("huge") ? 1 << 20 : -3, c.bpp, c.compression, c.r,
                                  c.g, c.b);
    // Starts as a non-null value, so a refused creation passes only if it actively sets the
    // pointer to null.
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP bitmap = CreateDIBSection(screen, AsInfo(info), DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(bitmap != nullptr, c.ok);
    EXPECT_EQ(bits != nullptr, c.ok);
    if (bitmap != nullptr) {
      EXPECT_TRUE(DeleteObject(bitmap));
    }
  }
  ReleaseDC(nullptr, screen);
  // An absolute count: an object left by an earlier test in the same process would show here too.
  EXPECT_EQ(platform::testing::LiveGdiObjects(), 0);
}

TEST(GdiDibSection, ScreenDepthHook) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  platform::testing::SetScreenBitsPerPixel(16);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
  // 0 ends the override and brings back the default of 32. The setting outlives a context, so
  // leaving it at 16 would change what later tests see.
  platform::testing::SetScreenBitsPerPixel(0);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  ReleaseDC(nullptr, screen);
}

TEST(GdiContext, SelectionRulesAndCleanUp) {
  const int contextsBefore = platform::testing::LiveDeviceContexts();
  InfoWithMasks info = MakeInfo(4, -4, 24, BI_RGB);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, AsInfo(info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  EXPECT_EQ(platform::testing::LiveDeviceContexts(), contextsBefore + 2);
  // A new memory context already holds a stock bitmap. Keep it: selecting it back is the way to
  // free the bitmap for another context or for deletion.
  HGDIOBJ stock = SelectObject(a, bitmap);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(SelectObject(b, bitmap), nullptr) << "a bitmap lives in one context at a time";
  EXPECT_FALSE(DeleteObject(bitmap)) << "selected bitmaps are not deleted";
  // Selecting the stock bitmap back returns the one it displaces, which proves the refused
  // deletion left it selected and intact.
  EXPECT_EQ(SelectObject(a, stock), ToGdiObject(bitmap));
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_TRUE(DeleteDC(b));
  EXPECT_FALSE(DeleteDC(a)) << "a deleted context is not a context";
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(stock)) << "stock objects stay";
  EXPECT_EQ(platform::testing::LiveDeviceContexts(), contextsBefore);

  // Colours and the background mode answer the previous values.
  HDC c = CreateCompatibleDC(nullptr);
  // A new context starts with black text, a white background colour and opaque mode. Each value is
  // seen in the answer of the setter that replaces it.
  EXPECT_EQ(SetTextColor(c, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(c, 0), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(c, 0), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(c, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(c, OPAQUE), TRANSPARENT);
  DeleteDC(c);
}

TEST(GdiContext, SetDIBitsToDeviceCopiesAPackedPicture) {
  // 2 x 2, 24 bits, bottom-up: the first row in memory is the bottom row.
  const std::uint8_t picture[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,    // bottom row (B, G, R bytes)
                                  0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0, 0};  // top row
  // A row of 2 pixels takes 6 bytes and is padded to a multiple of 4, hence the two zeros that end
  // each row of the picture.
  InfoWithMasks source = MakeInfo(2, 2, 24, BI_RGB);
  // The target is top-down with 3 pixels of 4 bytes in a row, so no padding arises and pixel (x,
  // y) is simply px[y * 3 + x].
  InfoWithMasks target = MakeInfo(3, -3, 32, BI_BITFIELDS, 0xFF0000, 0xFF00, 0xFF);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, AsInfo(target), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The result is the number of scan lines handed over, here 2.
  EXPECT_EQ(SetDIBitsToDevice(dc, 1, 1, 2, 2, 0, 0, 0, 2, picture, AsInfo(source), DIB_RGB_COLORS), 2);
  const auto* px = static_cast<const std::uint32_t*>(bits);
  EXPECT_EQ(px[0], 0u) << "outside the destination";
  // The bytes 07 08 09 are blue, green and red. With red in the high mask they become 0x090807, at
  // the upper left of the destination rectangle.
  EXPECT_EQ(px[1 * 3 + 1], 0x090807u) << "the top row of the picture";
  EXPECT_EQ(px[2 * 3 + 2], 0x060504u);
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, nullptr, AsInfo(source), DIB_RGB_COLORS), 0);
  // A one-row source rectangle at ySrc 0 is the bottom row of a bottom-up picture: its origin is the lower-left
  // corner.
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 1, 1, 1, 0, 0, 2, picture, AsInfo(source), DIB_RGB_COLORS), 2);
  // xSrc 1 picks the second pixel of the bottom row, bytes 04 05 06. The call answers 2 although
  // one row was drawn, since it counts the lines supplied.
  EXPECT_EQ(px[0], 0x060504u);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST(GdiSystemParameters, FontSmoothingIsKept) {
  BOOL before = FALSE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &before, 0));
  EXPECT_TRUE(SystemParametersInfoA(SPI_SETFONTSMOOTHING, before ? 0 : 1, nullptr, 0));
  BOOL now = before;
  SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &now, 0);
  // A BOOL may hold any non-zero value for true, so both sides are reduced to 0 or 1 before they
  // are compared. The old setting is put back next.
  EXPECT_NE(!!now, !!before);
  SystemParametersInfoA(SPI_SETFONTSMOOTHING, before, nullptr, 0);
  EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, &now, 0));
}

// ---- text ----

// The stock faces as the system names them (the literals are CP932 at run time).
const char* const kGothic = "ＭＳ ゴシック";
// The faces with the full-width Ｐ are tested as proportional, those without it as fixed pitch. The
// width of the letters and spaces is part of the name.
const char* const kPGothic = "ＭＳ Ｐゴシック";
const char* const kMincho = "ＭＳ 明朝";
const char* const kPMincho = "ＭＳ Ｐ明朝";

// A width of 0 leaves the character width to the face, and a weight of 0 asks for no particular
// weight. Smoothing is on unless a test passes another quality. The caller deletes the font.
HFONT MakeFont(const char* face, int height, int width = 0, int weight = 0, bool italic = false,
               bool underline = false, bool strike = false, DWORD quality = ANTIALIASED_QUALITY) {
  return CreateFontA(height, width, 0, 0, weight, italic, underline, strike, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, quality, 0, face);
}

// The length passed is in bytes, so a kanji counts as two in CP932. The size starts at -1 so that
// a failed call cannot look like an empty extent. The old font goes back in, leaving the caller
// free to delete this one.
SIZE Measure(HFONT font, const std::string& text) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE size{-1, -1};
  EXPECT_TRUE(GetTextExtentPoint32A(screen, text.data(), static_cast<int>(text.size()), &size));
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return size;
}

// A 24-bit top-down canvas with a memory context; draws white text on black unless told otherwise.
class Canvas {
 public:
  // The negative height puts row 0 at the top, which lets Px count rows in the same direction as
  // the drawing calls.
  Canvas(int w, int h) : w_(w), h_(h) {
    InfoWithMasks info = MakeInfo(w, -h, 24, BI_RGB);
    bitmap_ = CreateDIBSection(nullptr, AsInfo(info), DIB_RGB_COLORS, &bits_, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    // Rows are padded to 4 bytes: a width of 5 needs 15 bytes and gets (15 + 3) & ~3 = 16.
    pitch_ = (w * 3 + 3) & ~3;
  }
  ~Canvas() {
    // The order matters: a bitmap still selected cannot be deleted, so it leaves the context
    // first.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  // Both colours and the mode are set on each call, so nothing carries over from an earlier one.
  // bg shows only in OPAQUE mode. The font is selected out again because callers delete it while
  // the canvas may live on.
  void Draw(HFONT font, const std::string& text, int x, int y, COLORREF fg = RGB(255, 255, 255),
            int mode = TRANSPARENT, COLORREF bg = 0) {
    HGDIOBJ oldFont = SelectObject(dc_, font);
    SetTextColor(dc_, fg);
    SetBkColor(dc_, bg);
    SetBkMode(dc_, mode);
    EXPECT_TRUE(TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size())));
    SelectObject(dc_, oldFont);
  }
  // Points at the blue byte, followed by green and red. x and y must lie inside the canvas.
  const std::uint8_t* Px(int x, int y) const { return static_cast<const std::uint8_t*>(bits_) + y * pitch_ + x * 3; }
  // Sum of the blue bytes inside and outside a box.
  void Ink(int l, int t, int r, int b, long& inside, long& outside) const {
    inside = outside = 0;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        // Left and top belong to the box, right and bottom do not: a box from 10 to 34 ends with
        // pixel 33. Blue alone is enough to sum because the text measured this way is white.
        const bool in = x >= l && x < r && y >= t && y < b;
        (in ? inside : outside) += Px(x, y)[0];
      }
    }
  }
  // Looks for blue values strictly between 0 and 255, so it is meaningful for white on black. A
  // coloured text could count as grey without any smoothing.
  bool HasGrey() const {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (Px(x, y)[0] > 0 && Px(x, y)[0] < 255) return true;
    return false;
  }
  HDC dc() const { return dc_; }

 private:
  int w_, h_, pitch_;
  // Memory owned by bitmap_; it is gone once the bitmap is deleted.
  void* bits_ = nullptr;
  HBITMAP bitmap_;
  HDC dc_;
  HGDIOBJ old_;
};

TEST(GdiText, CellHeightAndEmHeight) {
  for (int height : {12, 13, 16, 24, 25, 48}) {
    SCOPED_TRACE(height);
    HFONT cell = MakeFont(kGothic, height);
    EXPECT_EQ(Measure(cell, "A").cy, height) << "a positive height is the cell height";
    DeleteObject(cell);
    HFONT em = MakeFont(kPGothic, -height);
    const SIZE kanji = Measure(em, "漢");
    EXPECT_EQ(kanji.cx, height) << "a negative height is the em: a kanji is one em wide";
    // The cell adds room above or below the em, so it may be taller than the em but not shorter.
    EXPECT_GE(kanji.cy, height);
    DeleteObject(em);
  }
}

TEST(GdiText, FixedPitchFacesGiveHalfWidthAscii) {
  for (const char* face : {kGothic, kMincho}) {
    for (int height : {9, 11, 12, 15, 16, 23, 32}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(height));
      HFONT font = MakeFont(face, height);
      const SIZE kanji = Measure(font, "漢");
      EXPECT_GT(kanji.cx, 0);
      // Twice the half width must equal the kanji width exactly, so the kanji width has to be even
      // at odd heights such as 9 or 15 as well.
      for (const char* ascii : {"A", "i", "W", " ", "\xB1" /* half-width katakana */}) {
        EXPECT_EQ(Measure(font, ascii).cx * 2, kanji.cx) << ascii;
      }
      // Four half widths make two kanji, so no rounding may build up along a string.
      EXPECT_EQ(Measure(font, "iiii").cx, 2 * kanji.cx);
      DeleteObject(font);
    }
  }
}

TEST(GdiText, ProportionalFacesAndUnknownFaces) {
  for (const char* face : {kPGothic, kPMincho}) {
    HFONT font = MakeFont(face, 24);
    EXPECT_LT(Measure(font, "i").cx, Measure(font, "W").cx) << face;
    DeleteObject(font);
  }
  HFONT unknown = MakeFont("No Such Face", 24);
  HFONT gothic = MakeFont(kGothic, 24);
  // The text mixes narrow and wide letters with kanji, so a proportional fallback would be likely
  // to give another total.
  EXPECT_EQ(Measure(unknown, "AbcW漢字").cx, Measure(gothic, "AbcW漢字").cx) << "unknown faces fall back to the Gothic";
  // A positive width is the average (half-width) character width; the glyphs are scaled horizontally.
  for (int width : {5, 24}) {
    // Widths of 5 and 24 squeeze and stretch the same face, yet the cell height must stay at 24.
    HFONT scaled = MakeFont(kGothic, 24, width);
    EXPECT_EQ(Measure(scaled, "A").cx, width);
    EXPECT_EQ(Measure(scaled, "A").cy, 24);
    DeleteObject(scaled);
  }
  DeleteObject(unknown);
  DeleteObject(gothic);
  HFONT small = MakeFont(kGothic, 16);
  EXPECT_EQ(Measure(small, "").cx, 0);
  DeleteObject(small);
}

TEST(GdiText, GlyphsStayInTheirBoxAndCoverageIsGrey) {
  HFONT font = MakeFont(kGothic, 24);
  const std::string text = "Ag漢字";
  const SIZE size = Measure(font, text);
  // Leaves a margin of 10 pixels on each side of the text, so that a glyph reaching beyond its
  // measured box lands in the outside sum.
  Canvas canvas(size.cx + 20, size.cy + 20);
  canvas.Draw(font, text, 10, 10);
  long inside = 0, outside = 0;
  canvas.Ink(10, 10, 10 + size.cx, 10 + size.cy, inside, outside);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(canvas.HasGrey()) << "antialiased text has grey coverage";
  // White text keeps the three channels equal.
  for (int y = 10; y < 10 + size.cy; ++y)
    for (int x = 10; x < 10 + size.cx; ++x) {
      const std::uint8_t* p = canvas.Px(x, y);
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
    }
  DeleteObject(font);
}

TEST(GdiText, QualityWeightAndDecorations) {
  const std::string text = "Hello漢";
  // Takes over the font and deletes it, which lets the calls below pass a fresh one inline. The
  // box is the whole canvas, so ink that spills into the 4-pixel margin still counts.
  auto inkOf = [&](HFONT font, bool* grey) {
    const SIZE size = Measure(font, text);
    Canvas canvas(size.cx + 8, size.cy + 8);
    canvas.Draw(font, text, 4, 4);
    long inside = 0, outside = 0;
    canvas.Ink(0, 0, size.cx + 8, size.cy + 8, inside, outside);
    if (grey != nullptr) *grey = canvas.HasGrey();
    DeleteObject(font);
    return inside;
  };
  bool grey = true;
  const long plain = inkOf(MakeFont(kGothic, 20), nullptr);
  // Only the grey flag matters here; the sum is dropped. The flag starts as true so that the check
  // depends on the call having written it.
  inkOf(MakeFont(kGothic, 20, 0, 0, false, false, false, NONANTIALIASED_QUALITY), &grey);
  EXPECT_FALSE(grey) << "monochrome quality has no grey";
  // Bold must add more than a tenth: a plain sum of 50000 would need over 55000. The decorations
  // only have to add something.
  EXPECT_GT(inkOf(MakeFont(kGothic, 20, 0, FW_BOLD), nullptr), plain * 11 / 10);
  EXPECT_GT(inkOf(MakeFont(kGothic, 20, 0, 0, false, true), nullptr), plain);
  EXPECT_GT(inkOf(MakeFont(kGothic, 20, 0, 0, false, false, true), nullptr), plain);
  // Slanting does not say whether the sum grows or shrinks, so the italic text just has to leave
  // ink.
  EXPECT_GT(inkOf(MakeFont(kGothic, 20, 0, 0, true), nullptr), 0);
}

TEST(GdiText, OpaqueBackgroundFillsTheExtentBox) {
  HFONT font = MakeFont(kGothic, 16);
  const SIZE size = Measure(font, "ab");
  Canvas canvas(size.cx + 4, size.cy + 4);
  // The text is black, so a corner reading 30 in blue must be background and not glyph.
  canvas.Draw(font, "ab", 2, 2, RGB(0, 0, 0), OPAQUE, RGB(10, 20, 30));
  EXPECT_EQ(canvas.Px(2, 2)[2], 10);
  EXPECT_EQ(canvas.Px(2, 2)[1], 20);
  EXPECT_EQ(canvas.Px(2, 2)[0], 30);
  // The box starts at 2, so its last pixel is 2 + cx - 1 = 1 + cx. The next check looks one pixel
  // further on, where the canvas is still black.
  EXPECT_EQ(canvas.Px(1 + size.cx, 1 + size.cy)[0], 30);
  EXPECT_EQ(canvas.Px(2 + size.cx, 2 + size.cy)[0], 0) << "outside the box stays";
  EXPECT_EQ(canvas.Px(1, 1)[0], 0);
  DeleteObject(font);
}

TEST(GdiText, BytesThatFormNoCharacterDrawAReplacement) {
  HFONT font = MakeFont(kGothic, 20);
  // 0x80 and 0xFD stand alone, while 0x81 is a lead byte: once at the end of the string, once
  // before a space, which is below the range of trail bytes. Each must take up width and leave ink
  // instead of vanishing.
  for (const char* bad : {"\x80", "\xFD", "\x81", "\x81\x20"}) {
    // Prints the bytes as escapes, since they would not be readable in a failure message.
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    const SIZE size = Measure(font, bad);
    EXPECT_GT(size.cx, 0);
    Canvas canvas(size.cx + 4, size.cy + 4);
    canvas.Draw(font, bad, 2, 2);
    long inside = 0, outside = 0;
    canvas.Ink(0, 0, size.cx + 4, size.cy + 4, inside, outside);
    EXPECT_GT(inside, 0);
  }
  // A lead byte without a trail byte is one replacement; the following space measures on its own.
  EXPECT_EQ(Measure(font, "\x81\x20").cx, Measure(font, "\x81").cx + Measure(font, " ").cx);
  DeleteObject(font);
}

}  // namespace
