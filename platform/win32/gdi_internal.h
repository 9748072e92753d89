// Objects behind the GDI handles, shared by the parts of the GDI subset (not for use above the layer).
#pragma once

#include "platform/win32/gdi.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::gdi {

struct Object {
  enum class Kind { Bitmap, Font, Context };
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
};

// How a bitmap's pixels are laid out: top row address, signed distance between rows, and the channel masks.
struct PixelLayout {
  std::uint8_t* top = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  DWORD masks[3] = {0, 0, 0};  // red, green, blue (16 and 32 bits)
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  PixelLayout layout;
  std::unique_ptr<std::uint8_t[]> storage;  // null when the pixels belong to someone else
  int selectedInto = 0;                     // number of contexts (0 or 1) that hold it
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  int height = 0;
  int width = 0;
  int escapement = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  DWORD quality = 0;
  std::string face;  // CP932, as given
  int selectedInto = 0;
};

struct Context : Object {
  Context() : Object(Kind::Context) {}
  bool screen = false;    // a screen context (from GetDC): no pixels
  bool overMemory = false;
  Bitmap* bitmap = nullptr;
  Font* font = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
};

// The table of live objects. Every lookup and change holds the lock.
std::recursive_mutex& TableLock();
// The live object of a handle and kind, null when the handle is not one.
Object* Find(const void* handle, Object::Kind kind);
Bitmap* StockBitmap();
Font* StockFont();

// Pixel access by layout (channels 8 bits each).
void ReadPixel(const PixelLayout& l, int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
void WritePixel(const PixelLayout& l, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Fills the rectangle (clipped to the bitmap) with a colour.
void FillRect(const PixelLayout& l, int left, int top, int right, int bottom, COLORREF color);
// Mixes colour into pixel (x, y) with coverage 0-255 (nothing outside the bitmap).
void BlendPixel(const PixelLayout& l, int x, int y, COLORREF color, std::uint8_t coverage);

// Text engine (FreeType): the extent and metrics of a font, and drawing.
struct TextExtent {
  int width = 0;
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int averageWidth = 0;
  int maxWidth = 0;
};
bool MeasureText(const Font& font, const char* text, int length, TextExtent& extent);
bool DrawText(const Font& font, const PixelLayout& target, int x, int y, const char* text, int length,
              COLORREF color, bool opaque, COLORREF background);
bool FontSmoothing();

}  // namespace platform::gdi
