/*
 * Emulates a small part of GDI in memory: handles are pointers to Object-derived structs kept in
 * one table, and pixels live in plain buffers. An entry point takes TableLock before it turns a
 * handle into an object through Find, and holds it until it has finished with that object.
 * Contexts refer to a font and a bitmap, and SelectObject keeps the counts that make DeleteObject
 * refuse an object still in use. Text and DIB copies end in ReadPixel and WritePixel on a bitmap's
 * PixelLayout, while screen contexts accept drawing calls and draw nothing. The platform::testing
 * functions read the same table and counters.
 */
#include "platform/win32/gdi.h"

#include "platform/testing.h"
#include "platform/win32/gdi_internal.h"

#include <atomic>
#include <cstring>
#include <new>
#include <unordered_set>

namespace platform::gdi {
namespace {

// The table and its lock are never destroyed: objects held by statics are deleted at exit, after any
// function-local static made later would be gone.
std::unordered_set<const Object*>& Table() {
  static auto* table = new std::unordered_set<const Object*>;
  return *table;
}

// Zero means that no depth has been set, and ScreenBitsPerPixel then answers 32. This value, the
// flush count and the smoothing flag are atomics because they are used without TableLock.
std::atomic<int> g_screenBits{0};
std::atomic<int> g_flushCount{0};
std::atomic<bool> g_fontSmoothing{true};

// Largest pixel block a DIB section may ask for.
constexpr std::uint64_t kMaxBitmapBytes = 1ull << 30;

// Neither Track nor Untrack locks, so the caller must hold TableLock. An object has to be
// untracked before it is deleted, or Find would go on accepting its address.
void Track(Object* object) { Table().insert(object); }
void Untrack(Object* object) { Table().erase(object); }

// The downcast is valid because Find has already compared the kind. The result may be used only
// while TableLock is held, since another thread could otherwise delete the context.
Context* FindContext(HDC dc) { return static_cast<Context*>(Find(dc, Object::Kind::Context)); }

// Counts the zero bits below the lowest set bit, so 0x03E0 gives 5. The test for zero is needed to
// end the loop: an empty mask gives 0.
int MaskShift(DWORD mask) {
  int s = 0;
  while (mask != 0 && (mask & 1u) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Counts the run of ones that starts at the lowest set bit: 0x03E0 shifts down to 0x1F and gives
// 5. A mask with gaps would be undercounted, which is why ValidMasks demands contiguous ones.
int MaskBits(DWORD mask) {
  mask >>= MaskShift(mask);
  int n = 0;
  while (mask & 1u) {
    mask >>= 1;
    ++n;
  }
  return n;
}
// Accepts three masks that are non-zero, do not overlap, are each one unbroken run of ones and, at
// 16 bits, fit in the low word. Expand and Pack rely on this.
bool ValidMasks(const DWORD masks[3], int bitsPerPixel) {
  DWORD seen = 0;
  for (int i = 0; i < 3; ++i) {
    DWORD m = masks[i];
    if (m == 0 || (m & seen) != 0) return false;
    if (bitsPerPixel == 16 && (m & 0xFFFF0000u) != 0) return false;
    // Contiguous: the mask shifted down is 2^n - 1.
    DWORD low = m >> MaskShift(m);
    // For 0x7C00, low is 0x1F and 0x1F & 0x20 is 0, so it passes. For 0x0500, low is 5 and 5 & 6
    // is 4, so the gap is caught.
    if ((low & (low + 1)) != 0) return false;
    seen |= m;
  }
  return true;
}
// Scales a channel to 8 bits by shifting only, without copying high bits into the low ones. A full
// 5-bit channel therefore becomes 31 << 3 = 248, not 255. Channels wider than 8 bits lose their
// low bits.
std::uint8_t Expand(DWORD value, DWORD mask) {
  int bits = MaskBits(mask);
  DWORD v = (value & mask) >> MaskShift(mask);
  if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
  return static_cast<std::uint8_t>(v << (8 - bits));
}
// The reverse of Expand: for the mask 0x7C00, 255 becomes 255 >> 3 = 31 and then 0x7C00. A channel
// of up to 8 bits that goes through Expand and back through Pack keeps its value, so copies
// between equal formats do not drift.
DWORD Pack(std::uint8_t c, DWORD mask) {
  int bits = MaskBits(mask);
  DWORD v = bits >= 8 ? static_cast<DWORD>(c) << (bits - 8) : static_cast<DWORD>(c) >> (8 - bits);
  return (v << MaskShift(mask)) & mask;
}

// Reads the masks of a header: BI_BITFIELDS gives them after the header, BI_RGB implies them.
bool LayoutFromInfo(const BITMAPINFO* info, PixelLayout& l, std::uint64_t& bytes, std::ptrdiff_t& pitch) {
  // On success this fills the size, depth and masks of l, but not top and stride: the caller sets
  // those from the pitch and the sign of biHeight. On failure l may be partly written and must not
  // be used.
  if (info == nullptr) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative height marks a top-down picture, so it is allowed here. The most negative LONG is
  // refused because it has no positive counterpart of that type.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == static_cast<LONG>(0x80000000u)) {
    return false;
  }
  const int bpp = h.biBitCount;
  if (bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (h.biCompression == BI_RGB) {
    if (bpp == 16) {
      l.masks[0] = 0x7C00;
      l.masks[1] = 0x03E0;
      l.masks[2] = 0x001F;
    } else {
      l.masks[0] = 0xFF0000;
      l.masks[1] = 0x00FF00;
      l.masks[2] = 0x0000FF;
    }
  } else if (h.biCompression == BI_BITFIELDS && bpp != 24) {
    std::memcpy(l.masks, reinterpret_cast<const std::uint8_t*>(info) + h.biSize, sizeof(l.masks));
    if (!ValidMasks(l.masks, bpp)) return false;
  } else {
    return false;
  }
  const std::uint64_t width = static_cast<std::uint64_t>(h.biWidth);
  const std::uint64_t height = h.biHeight < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(h.biHeight))
                                              : static_cast<std::uint64_t>(h.biHeight);
  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 =
  // 3 units, so 12 bytes. The 64-bit arithmetic keeps this product and the total from overflowing
  // before the limits below are tested.
  const std::uint64_t rowBytes = (width * static_cast<std::uint64_t>(bpp) + 31) / 32 * 4;
  if (width > (1u << 20) || height > (1u << 20)) return false;
  bytes = rowBytes * height;
  if (bytes > kMaxBitmapBytes) return false;
  l.width = static_cast<int>(width);
  l.height = static_cast<int>(height);
  l.bitsPerPixel = bpp;
  pitch = static_cast<std::ptrdiff_t>(rowBytes);
  return true;
}

// Sets one of a context's colours (its low 24 bits) and gives the one before; CLR_INVALID for an unknown context.
COLORREF ExchangeColour(HDC handle, COLORREF Context::*colour, COLORREF value) {
  // The member pointer lets the text and background colours share this code, with lookup and
  // exchange under one lock, so two threads cannot both receive the same previous value.
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr) return CLR_INVALID;
  const COLORREF previous = dc->*colour;
  // Clearing the top byte also keeps a stored colour from ever equalling CLR_INVALID, so a later
  // caller can tell a previous colour from a failure.
  dc->*colour = value & 0x00FFFFFFu;
  return previous;
}

// One of a context's colours; CLR_INVALID for an unknown context.
COLORREF ColourOf(HDC handle, COLORREF Context::*colour) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  return dc == nullptr ? CLR_INVALID : dc->*colour;
}

}  // namespace

// The lock is recursive, so a thread that already holds it may call functions that take it again.
std::recursive_mutex& TableLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

// Returns null for a null handle, an address not in the table or an object of another kind.
// Handles are made by casting the derived pointer while the table holds Object pointers, so the
// Object base must stay at the start of each derived struct.
Object* Find(const void* handle, Object::Kind kind) {
  if (handle == nullptr) return nullptr;
  auto* object = static_cast<const Object*>(handle);
  // This test must come before kind is read: the handle may point to freed memory or to no object
  // at all, and the lookup compares only its address.
  if (Table().count(object) == 0) return nullptr;
  if (object->kind != kind) return nullptr;
  return const_cast<Object*>(object);
}

// One black 32-bit pixel that new memory contexts share as their first bitmap. It is tracked so
// that a caller can select it back by handle. The first call must run under TableLock because
// Track does not lock.
Bitmap* StockBitmap() {
  static Bitmap* bitmap = [] {
    auto* b = new Bitmap();
    b->stock = true;
    b->storage.reset(new std::uint8_t[4]());
    b->layout.top = b->storage.get();
    b->layout.stride = 4;
    b->layout.width = 1;
    b->layout.height = 1;
    b->layout.bitsPerPixel = 32;
    b->layout.masks[0] = 0xFF0000;
    b->layout.masks[1] = 0xFF00;
    b->layout.masks[2] = 0xFF;
    Track(b);
    return b;
  }();
  return bitmap;
}

// The default font of new contexts, shared by all of them and created on first use. As with
// StockBitmap, that first call needs TableLock held.
Font* StockFont() {
  static Font* font = [] {
    auto* f = new Font();
    f->stock = true;
    f->height = 16;
    f->weight = FW_BOLD;
    f->quality = DEFAULT_QUALITY;
    Track(f);
    return f;
  }();
  return font;
}

// Does no bounds check, so callers clip first. Row 0 is the top of the picture, and a negative
// stride walks backwards through memory for bottom-up bitmaps. At 24 bits the bytes are blue,
// green, red and the masks are ignored.
void ReadPixel(const PixelLayout& l, int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
  const std::uint8_t* p = l.top + y * l.stride;
  if (l.bitsPerPixel == 24) {
    p += x * 3;
    b = p[0];
    g = p[1];
    r = p[2];
    return;
  }
  DWORD v;
  if (l.bitsPerPixel == 16) {
    std::uint16_t w;
    // Copying the bytes avoids an unaligned or wrongly typed access, as the buffer can come from a
    // caller with any alignment.
    std::memcpy(&w, p + x * 2, 2);
    v = w;
  } else {
    std::memcpy(&v, p + x * 4, 4);
  }
  r = Expand(v, l.masks[0]);
  g = Expand(v, l.masks[1]);
  b = Expand(v, l.masks[2]);
}

// Takes the same unchecked coordinates as ReadPixel. Bits outside the three masks are written as
// zero, so the spare byte of a 32-bit pixel does not survive.
void WritePixel(const PixelLayout& l, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint8_t* p = l.top + y * l.stride;
  if (l.bitsPerPixel == 24) {
    p += x * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
    return;
  }
  const DWORD v = Pack(r, l.masks[0]) | Pack(g, l.masks[1]) | Pack(b, l.masks[2]);
  if (l.bitsPerPixel == 16) {
    const std::uint16_t w = static_cast<std::uint16_t>(v);
    std::memcpy(p + x * 2, &w, 2);
  } else {
    std::memcpy(p + x * 4, &v, 4);
  }
}

// The right and bottom edges are exclusive and the rectangle is clipped to the bitmap: left -5 and
// right 3 fill columns 0 to 2. An empty or reversed rectangle fills nothing.
void FillRect(const PixelLayout& l, int left, int top, int right, int bottom, COLORREF color) {
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > l.width) right = l.width;
  if (bottom > l.height) bottom = l.height;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) WritePixel(l, x, y, GetRValue(color), GetGValue(color), GetBValue(color));
  }
}

// Clips for itself, unlike WritePixel. Coverage 0 leaves the pixel's bytes untouched, and 255
// skips the read and stores the colour directly.
void BlendPixel(const PixelLayout& l, int x, int y, COLORREF color, std::uint8_t coverage) {
  if (coverage == 0 || x < 0 || y < 0 || x >= l.width || y >= l.height) return;
  if (coverage == 255) {
    WritePixel(l, x, y, GetRValue(color), GetGValue(color), GetBValue(color));
    return;
  }
  std::uint8_t r, g, b;
  ReadPixel(l, x, y, r, g, b);
  auto mix = [coverage](unsigned fg, unsigned bg) {
    // A weighted average, with 127 added to round to nearest. Foreground 200 over background 100
    // at coverage 128 gives (25600 + 12700 + 127) / 255 = 150.
    return static_cast<std::uint8_t>((fg * coverage + bg * (255u - coverage) + 127u) / 255u);
  };
  WritePixel(l, x, y, mix(GetRValue(color), r), mix(GetGValue(color), g), mix(GetBValue(color), b));
}

bool FontSmoothing() { return g_fontSmoothing.load(); }

// Wraps pixels that the caller owns and must keep alive until DeleteContextOverMemory. The pitch
// must cover a whole row, 300 bytes for 100 pixels at 24 bits, but needs no padding. As it cannot
// be negative, the memory is top-down.
HDC CreateContextOverMemory(void* bits, int width, int height, int pitch, int bitsPerPixel, DWORD redMask,
                            DWORD greenMask, DWORD blueMask) {
  if (bits == nullptr || width <= 0 || height <= 0) return nullptr;
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
  const DWORD masks[3] = {redMask, greenMask, blueMask};
  if (bitsPerPixel != 24 && !ValidMasks(masks, bitsPerPixel)) return nullptr;
  if (pitch < width * (bitsPerPixel / 8)) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto* bitmap = new Bitmap();
  bitmap->layout.top = static_cast<std::uint8_t*>(bits);
  bitmap->layout.stride = pitch;
  bitmap->layout.width = width;
  bitmap->layout.height = height;
  bitmap->layout.bitsPerPixel = bitsPerPixel;
  std::memcpy(bitmap->layout.masks, masks, sizeof(masks));
  // Counted as selected from the start. The bitmap also has no storage of its own, which is how
  // DeleteObject knows to refuse it.
  bitmap->selectedInto = 1;
  Track(bitmap);
  auto* dc = new Context();
  dc->overMemory = true;
  dc->bitmap = bitmap;
  dc->font = StockFont();
  Track(dc);
  return reinterpret_cast<HDC>(dc);
}

// Ignores handles of other kinds of context. SelectObject does not let the bitmap of such a
// context be exchanged, so dc->bitmap is still the wrapper made with it and can be deleted here.
// The caller's pixels stay.
void DeleteContextOverMemory(HDC handle) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr || !dc->overMemory) return;
  if (dc->font != nullptr) --dc->font->selectedInto;
  Untrack(dc->bitmap);
  delete dc->bitmap;
  Untrack(dc);
  delete dc;
}

int ScreenBitsPerPixel() {
  const int bits = g_screenBits.load();
  return bits > 0 ? bits : 32;
}

}  // namespace platform::gdi

namespace platform::testing {

// Zero or a negative value brings back the default depth of 32.
void SetScreenBitsPerPixel(int bits) { gdi::g_screenBits.store(bits); }

int LiveDeviceContexts() {
  std::lock_guard<std::recursive_mutex> guard(gdi::TableLock());
  int n = 0;
  for (const gdi::Object* o : gdi::Table()) n += o->kind == gdi::Object::Kind::Context ? 1 : 0;
  return n;
}

// Counts fonts and bitmaps but not stock objects, which are never deleted. The wrapper bitmap of a
// context over memory is included, so such a context adds one here and one to LiveDeviceContexts.
int LiveGdiObjects() {
  std::lock_guard<std::recursive_mutex> guard(gdi::TableLock());
  int n = 0;
  for (const gdi::Object* o : gdi::Table()) n += (o->kind != gdi::Object::Kind::Context && !o->stock) ? 1 : 0;
  return n;
}

int GdiFlushCount() { return gdi::g_flushCount.load(); }

}  // namespace platform::testing

using namespace platform::gdi;

// The window is ignored and each call makes a new context, which has to be given back with
// ReleaseDC because DeleteDC refuses screen contexts.
HDC GetDC(HWND) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto* dc = new Context();
  dc->screen = true;
  dc->font = StockFont();
  Track(dc);
  return reinterpret_cast<HDC>(dc);
}

int ReleaseDC(HWND, HDC handle) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr || !dc->screen) return 0;
  if (dc->font != nullptr) --dc->font->selectedInto;
  Untrack(dc);
  delete dc;
  return 1;
}

// A screen context reports fixed measures and the configured depth, a memory context those of its
// selected bitmap. A new memory context therefore reports 1 by 1 at 32 bits until a bitmap is
// selected.
int GetDeviceCaps(HDC handle, int index) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr) return 0;
  switch (index) {
    case BITSPIXEL:
      if (dc->screen) return ScreenBitsPerPixel();
      return dc->bitmap != nullptr ? dc->bitmap->layout.bitsPerPixel : 0;
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case HORZRES:
      return dc->screen ? 1920 : (dc->bitmap != nullptr ? dc->bitmap->layout.width : 0);
    case VERTRES:
      return dc->screen ? 1080 : (dc->bitmap != nullptr ? dc->bitmap->layout.height : 0);
    default:
      return 0;
  }
}

// The given context is only checked, and nothing is copied from it; null is accepted. The result
// does not take on its depth, which comes from the bitmap selected later.
HDC CreateCompatibleDC(HDC handle) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (handle != nullptr && FindContext(handle) == nullptr) return nullptr;
  auto* dc = new Context();
  dc->bitmap = StockBitmap();
  dc->font = StockFont();
  Track(dc);
  return reinterpret_cast<HDC>(dc);
}

// Deletes memory contexts only. A caller that leaves its bitmap selected must call this before
// DeleteObject, which fails while the bitmap is still counted as in use.
BOOL DeleteDC(HDC handle) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr || dc->screen || dc->overMemory) return FALSE;
  // The objects selected into the context are no longer held by it (the caller still owns them).
  if (dc->bitmap != nullptr && !dc->bitmap->stock) --dc->bitmap->selectedInto;
  if (dc->font != nullptr) --dc->font->selectedInto;
  Untrack(dc);
  delete dc;
  return TRUE;
}

// The caller's pointer is cleared first, so every failure leaves it null. The context handle is
// only checked for validity, since the format comes entirely from the header.
HBITMAP CreateDIBSection(HDC handle, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits != nullptr) *bits = nullptr;
  if (usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (handle != nullptr && FindContext(handle) == nullptr) return nullptr;
  PixelLayout layout;
  std::uint64_t bytes = 0;
  std::ptrdiff_t pitch = 0;
  if (!LayoutFromInfo(info, layout, bytes, pitch)) return nullptr;
  auto* bitmap = new Bitmap();
  // The pixels start out as zero, which is black. The block can be as large as kMaxBitmapBytes, so
  // a failed allocation is turned into a null result and not an exception.
  bitmap->storage.reset(new (std::nothrow) std::uint8_t[bytes]());
  if (!bitmap->storage) {
    delete bitmap;
    return nullptr;
  }
  bitmap->layout = layout;
  if (info->bmiHeader.biHeight < 0) {
    bitmap->layout.top = bitmap->storage.get();
    bitmap->layout.stride = pitch;
  } else {
    // Bottom-up: the first row in memory is the bottom row.
    bitmap->layout.top = bitmap->storage.get() + pitch * (layout.height - 1);
    // With 3 rows and a pitch of 12, the top row starts at byte 24, and row 2 is at 24 - 2 * 12 =
    // 0.
    bitmap->layout.stride = -pitch;
  }
  Track(bitmap);
  // The caller gets the start of the memory, not layout.top, so for a bottom-up bitmap it points
  // to the bottom row. The memory belongs to the bitmap and goes with it.
  if (bits != nullptr) *bits = bitmap->storage.get();
  return reinterpret_cast<HBITMAP>(bitmap);
}

// Returns the object that was selected before, so the caller can put it back, or null with nothing
// changed on failure. A font may be in several contexts at once, and its count says how many hold
// it.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr) return nullptr;
  if (Object* o = Find(object, Object::Kind::Font)) {
    auto* font = static_cast<Font*>(o);
    Font* previous = dc->font;
    // The new font is counted before the old one is released, so selecting the current font again
    // leaves its count as it was.
    ++font->selectedInto;
    if (previous != nullptr) --previous->selectedInto;
    dc->font = font;
    return reinterpret_cast<HGDIOBJ>(previous);
  }
  if (Object* o = Find(object, Object::Kind::Bitmap)) {
    auto* bitmap = static_cast<Bitmap*>(o);
    // Bitmaps go only into memory contexts, and into one at a time.
    if (dc->screen || dc->overMemory) return nullptr;
    // Selecting the current bitmap again succeeds. Without this line the next test would refuse
    // it, because its count is already 1.
    if (bitmap == dc->bitmap) return object;
    if (!bitmap->stock && bitmap->selectedInto > 0) return nullptr;
    Bitmap* previous = dc->bitmap;
    // The stock bitmap is not counted, which is what lets many contexts hold it at the same time.
    if (!bitmap->stock) ++bitmap->selectedInto;
    if (previous != nullptr && !previous->stock) --previous->selectedInto;
    dc->bitmap = bitmap;
    return reinterpret_cast<HGDIOBJ>(previous);
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (Object* o = Find(object, Object::Kind::Font)) {
    auto* font = static_cast<Font*>(o);
    // A stock font is refused whatever its count. Other fonts have to be out of every context
    // first.
    if (font->stock || font->selectedInto > 0) return FALSE;
    Untrack(font);
    delete font;
    return TRUE;
  }
  if (Object* o = Find(object, Object::Kind::Bitmap)) {
    auto* bitmap = static_cast<Bitmap*>(o);
    if (bitmap->stock || bitmap->selectedInto > 0 || !bitmap->storage) return FALSE;
    Untrack(bitmap);
    delete bitmap;
    return TRUE;
  }
  return FALSE;
}

// A screen context has no bitmap to give, so the request returns null. No count changes: the
// caller only borrows the handle.
HGDIOBJ GetCurrentObject(HDC handle, UINT kind) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr) return nullptr;
  if (kind == OBJ_FONT) return reinterpret_cast<HGDIOBJ>(dc->font);
  if (kind == OBJ_BITMAP && !dc->screen) return reinterpret_cast<HGDIOBJ>(dc->bitmap);
  return nullptr;
}

// Drawing writes straight to the pixels, so nothing is waiting to be flushed and the call is only
// counted.
BOOL GdiFlush() {
  g_flushCount.fetch_add(1);
  return TRUE;
}

// Returns the number of lines given, even if clipping leaves nothing to copy or the target is the
// screen, and 0 for input it does not accept.
int SetDIBitsToDevice(HDC handle, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (bits == nullptr || usage != DIB_RGB_COLORS) return 0;
  PixelLayout src;
  std::uint64_t bytes = 0;
  std::ptrdiff_t pitch = 0;
  if (!LayoutFromInfo(info, src, bytes, pitch)) return 0;
  const bool topDown = info->bmiHeader.biHeight < 0;
  // The scan lines given are startScan .. startScan + lines - 1, counted from the bottom of the picture for a
  // bottom-up DIB. Only whole pictures are copied here (the system passes every line at once).
  if (startScan != 0 || lines != static_cast<UINT>(src.height)) return 0;
  // The cast is needed because PixelLayout holds a writable pointer; the source is only read.
  auto* base = static_cast<std::uint8_t*>(const_cast<void*>(bits));
  src.top = topDown ? base : base + pitch * (src.height - 1);
  src.stride = topDown ? pitch : -pitch;
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr) return 0;
  if (dc->screen || dc->bitmap == nullptr) return static_cast<int>(lines);
  const PixelLayout& dst = dc->bitmap->layout;
  // The source rectangle's origin is the picture's lower-left corner for a bottom-up DIB and its upper-left
  // corner for a top-down one; rows below are counted from the top of the picture.
  const int firstRow = topDown ? ySrc : src.height - ySrc - static_cast<int>(height);
  // For a bottom-up picture of 10 rows with ySrc 2 and height 3, firstRow is 10 - 2 - 3 = 5, so
  // rows 5 to 7 from the top are copied. Source and target are clipped pixel by pixel, and each
  // pixel passes through 8-bit channels, so the two formats may differ.
  for (DWORD row = 0; row < height; ++row) {
    const int sy = firstRow + static_cast<int>(row);
    const int dy = yDest + static_cast<int>(row);
    if (sy < 0 || sy >= src.height || dy < 0 || dy >= dst.height) continue;
    for (DWORD col = 0; col < width; ++col) {
      const int sx = xSrc + static_cast<int>(col);
      const int dx = xDest + static_cast<int>(col);
      if (sx < 0 || sx >= src.width || dx < 0 || dx >= dst.width) continue;
      std::uint8_t r, g, b;
      ReadPixel(src, sx, sy, r, g, b);
      WritePixel(dst, dx, dy, r, g, b);
    }
  }
  return static_cast<int>(lines);
}

// Stores the request without looking for a matching face, so an unknown name still gives a handle.
// The font is filled in before the lock is taken because no other thread can reach it until Track.
HFONT CreateFontA(int height, int width, int escapement, int, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD, DWORD, DWORD, DWORD quality, DWORD, LPCSTR faceName) {
  auto* font = new Font();
  font->height = height;
  font->width = width < 0 ? -width : width;
  font->escapement = escapement;
  font->weight = weight;
  font->italic = italic != 0;
  font->underline = underline != 0;
  font->strikeOut = strikeOut != 0;
  font->quality = quality;
  // Reads at most 32 bytes, so a longer name is cut and a missing terminator within that length
  // does no harm.
  if (faceName != nullptr) font->face.assign(faceName, ::strnlen(faceName, 32));
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Track(font);
  return reinterpret_cast<HFONT>(font);
}

// Null text is allowed when the length is 0. The size is written only on success.
BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size) {
  if (size == nullptr || length < 0 || (text == nullptr && length > 0)) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr || dc->font == nullptr) return FALSE;
  TextExtent extent;
  if (!MeasureText(*dc->font, text, length, extent)) return FALSE;
  size->cx = extent.width;
  size->cy = extent.height;
  return TRUE;
}

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* tm) {
  if (tm == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr || dc->font == nullptr) return FALSE;
  TextExtent extent;
  // An empty string is enough here, as only the font's own measures are used and not the width of
  // a text.
  if (!MeasureText(*dc->font, "", 0, extent)) return FALSE;
  std::memset(tm, 0, sizeof(*tm));
  tm->tmHeight = extent.height;
  tm->tmAscent = extent.ascent;
  tm->tmDescent = extent.descent;
  tm->tmAveCharWidth = extent.averageWidth;
  tm->tmMaxCharWidth = extent.maxWidth;
  // A weight of 0 in the font means that none was chosen, so the normal weight is reported.
  tm->tmWeight = dc->font->weight == 0 ? FW_NORMAL : dc->font->weight;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = static_cast<char>(0xFC);
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = dc->font->italic ? 1 : 0;
  tm->tmUnderlined = dc->font->underline ? 1 : 0;
  tm->tmStruckOut = dc->font->strikeOut ? 1 : 0;
  tm->tmCharSet = static_cast<BYTE>(SHIFTJIS_CHARSET);
  return TRUE;
}

BOOL TextOutA(HDC handle, int x, int y, LPCSTR text, int length) {
  if (length < 0 || (text == nullptr && length > 0)) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr || dc->font == nullptr) return FALSE;
  // Nothing to draw counts as success, whether the text is empty or the context has no pixels
  // behind it.
  if (dc->screen || dc->bitmap == nullptr || length == 0) return TRUE;
  // TableLock stays held while drawing, so another thread cannot delete the font or the bitmap
  // halfway through.
  return DrawText(*dc->font, dc->bitmap->layout, x, y, text, length, dc->textColor, dc->bkMode == OPAQUE,
                  dc->bkColor)
             ? TRUE
             : FALSE;
}

COLORREF SetTextColor(HDC handle, COLORREF color) { return ExchangeColour(handle, &Context::textColor, color); }
COLORREF GetTextColor(HDC handle) { return ColourOf(handle, &Context::textColor); }
COLORREF SetBkColor(HDC handle, COLORREF color) { return ExchangeColour(handle, &Context::bkColor, color); }
COLORREF GetBkColor(HDC handle) { return ColourOf(handle, &Context::bkColor); }

// Returns 0 for an unknown mode or context and changes nothing; 0 is not a valid mode, so it
// cannot be mistaken for a previous one.
int SetBkMode(HDC handle, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  if (dc == nullptr) return 0;
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

int GetBkMode(HDC handle) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Context* dc = FindContext(handle);
  return dc == nullptr ? 0 : dc->bkMode;
}

// Handles only font smoothing. Reading writes a BOOL through pvParam, while setting takes the
// value from param. The flag belongs to this process and is saved nowhere.
BOOL SystemParametersInfoA(UINT action, UINT param, void* pvParam, UINT) {
  switch (action) {
    case SPI_GETFONTSMOOTHING:
      if (pvParam == nullptr) return FALSE;
      *static_cast<BOOL*>(pvParam) = g_fontSmoothing.load() ? TRUE : FALSE;
      return TRUE;
    case SPI_SETFONTSMOOTHING:
      g_fontSmoothing.store(param != 0);
      return TRUE;
    default:
      return FALSE;
  }
}
