// The GDI subset the system uses: the screen and memory device contexts, DIB sections (with bit-field masks),
// object selection and deletion, and text output through fonts rendered by FreeType with fontconfig.
//
// Device contexts, bitmaps and fonts are objects of this layer; their handles are keys checked against the
// table of live objects, so a stale or foreign handle fails the call instead of touching freed memory.
// Drawing happens at once, so GdiFlush has nothing to wait for.
//
// Text: the four stock Japanese faces map to IPA Gothic (fixed pitch), IPA PGothic, IPA Mincho (fixed pitch)
// and IPA PMincho; any other face falls back to IPA Gothic. A positive height is the cell height (ascent plus
// descent), a negative one the em height; the em is a whole number of pixels. A positive width is the average
// character width (the glyphs are scaled horizontally). Weight 600 or more is drawn bold, italic is slanted,
// underline and strike-out are drawn as bars; escapement (rotation) is not supported and is ignored.
// Antialiased quality gives grey coverage straight from the rasteriser (linear, no gamma); monochrome quality
// gives full or no coverage. Text is CP932: a lead byte and its trail byte are one character, the half-width
// katakana bytes 0xA1-0xDF are single characters, and bytes that form no character draw a replacement glyph.
// In the fixed-pitch faces every advance is a multiple of the half-width cell, so an ASCII character is
// exactly half as wide as a kanji.
#pragma once

#include "platform/win32/types.h"

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// With BI_BITFIELDS the red, green and blue masks (three DWORDs) follow the header where bmiColors starts.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

// GetDeviceCaps indices.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// CreateFontA arguments.
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD SHIFTJIS_CHARSET = 128;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DRAFT_QUALITY = 1;
constexpr DWORD PROOF_QUALITY = 2;
constexpr DWORD NONANTIALIASED_QUALITY = 3;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD CLEARTYPE_QUALITY = 5;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;

// SystemParametersInfoA actions (only font smoothing is kept).
constexpr UINT SPI_GETFONTSMOOTHING = 0x004A;
constexpr UINT SPI_SETFONTSMOOTHING = 0x004B;
constexpr UINT SPIF_UPDATEINIFILE = 0x01;
constexpr UINT SPIF_SENDCHANGE = 0x02;

// ---- device contexts ----
// GetDC(nullptr) gives a context of the screen (measuring only: it has no pixels to draw into). A window's
// context is a screen context too. Every context from GetDC must go back through ReleaseDC.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
int GetDeviceCaps(HDC dc, int index);
// A memory context starts with a 1 x 1 stock bitmap and the stock font selected.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// ---- objects ----
// Creates a DIB section of 16, 24 or 32 bits per pixel: BI_RGB (16 bits as 5-5-5, 24 and 32 bits as 8-8-8) or
// BI_BITFIELDS with three non-zero, non-overlapping contiguous masks for 16 and 32 bits. A negative height
// makes the rows run top row first. *bits receives the pixels (owned by the bitmap); null on failure.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Selects a bitmap or a font into a memory context and returns the object it replaces (null on failure). A
// bitmap can be selected into one context at a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a bitmap or font. Stock objects and objects still selected into a context are not deleted (FALSE).
BOOL DeleteObject(HGDIOBJ object);
inline HGDIOBJ ToGdiObject(HBITMAP b) { return reinterpret_cast<HGDIOBJ>(b); }
inline HGDIOBJ ToGdiObject(HFONT f) { return reinterpret_cast<HGDIOBJ>(f); }
inline HGDIOBJ SelectObject(HDC dc, HBITMAP b) { return SelectObject(dc, ToGdiObject(b)); }
inline HGDIOBJ SelectObject(HDC dc, HFONT f) { return SelectObject(dc, ToGdiObject(f)); }
inline BOOL DeleteObject(HBITMAP b) { return DeleteObject(ToGdiObject(b)); }
inline BOOL DeleteObject(HFONT f) { return DeleteObject(ToGdiObject(f)); }
// The bitmap or font currently selected into a context (null for other kinds or a bad context).
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
BOOL GdiFlush();

// Copies a packed DIB (16, 24 or 32 bits, BI_RGB or BI_BITFIELDS, bottom-up or top-down) into the bitmap of a
// memory context, converting pixels; answers the number of scan lines copied (0 on failure).
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// ---- text ----
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
// Width: the sum of the characters' advances; height: the font's cell height.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
// Draws top-left aligned: the cell's top at y, the baseline at y + ascent. In OPAQUE mode the extent box is
// filled with the background colour first. Clipped to the selected bitmap; a screen context draws nothing.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  char tmFirstChar;
  char tmLastChar;
  char tmDefaultChar;
  char tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

// ---- system parameters ----
// Only font smoothing: the flag is kept for the process (changing it does not touch any user profile).
BOOL SystemParametersInfoA(UINT action, UINT param, void* pvParam, UINT winIni);

namespace platform::gdi {

// Layer-internal: a memory context drawing straight into caller-owned pixels (DirectDraw surfaces hand these
// out). rows run top row first with the given pitch; 16 and 32 bits use the masks, 24 bits is B, G, R.
HDC CreateContextOverMemory(void* bits, int width, int height, int pitch, int bitsPerPixel, DWORD redMask,
                            DWORD greenMask, DWORD blueMask);
// Ends a context made by CreateContextOverMemory.
void DeleteContextOverMemory(HDC dc);
// The desktop's bits per pixel (32 unless a test says otherwise).
int ScreenBitsPerPixel();

}  // namespace platform::gdi
