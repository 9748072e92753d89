// The ten pixel formats of the CPU-side surfaces and the pixel codec: how one pixel of a format is unpacked to
// 8-bit channels and packed back. Channels move to the top of the byte with zero low bits (no replication) and
// packing truncates. Every software blitter of the 2D layer uses exactly this arithmetic.
#pragma once

#include <cstdint>
#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// Format codes (the Direct3D codes). 28 (alpha only) is not a surface format and is refused everywhere.
namespace Fmt {
constexpr int R8G8B8 = 20;
constexpr int A8R8G8B8 = 21;
constexpr int X8R8G8B8 = 22;
constexpr int R5G6B5 = 23;
constexpr int X1R5G5B5 = 24;
constexpr int A1R5G5B5 = 25;
constexpr int A4R4G4B4 = 26;
constexpr int R3G3B2 = 27;
constexpr int A8 = 28;
constexpr int A8R3G3B2 = 29;
constexpr int X4R4G4B4 = 30;
// Asks a create call for the format of the desktop.
constexpr int Display = 103;
}  // namespace Fmt

// The ten surface formats in table order (the order of the per-pair families).
#define ORVANE_G2D_FORMATS(X) \
  X(R8G8B8) X(A8R8G8B8) X(X8R8G8B8) X(R5G6B5) X(X1R5G5B5) X(A1R5G5B5) X(A4R4G4B4) X(R3G3B2) X(A8R3G3B2) X(X4R4G4B4)

// Every ordered pair of the ten surface formats, destination first: X(Dst, Src).
#define ORVANE_G2D_FORMAT_PAIRS(X) \
  X(R8G8B8, R8G8B8) X(R8G8B8, A8R8G8B8) X(R8G8B8, X8R8G8B8) X(R8G8B8, R5G6B5) X(R8G8B8, X1R5G5B5) \
  X(R8G8B8, A1R5G5B5) X(R8G8B8, A4R4G4B4) X(R8G8B8, R3G3B2) X(R8G8B8, A8R3G3B2) X(R8G8B8, X4R4G4B4) \
  X(A8R8G8B8, R8G8B8) X(A8R8G8B8, A8R8G8B8) X(A8R8G8B8, X8R8G8B8) X(A8R8G8B8, R5G6B5) X(A8R8G8B8, X1R5G5B5) \
  X(A8R8G8B8, A1R5G5B5) X(A8R8G8B8, A4R4G4B4) X(A8R8G8B8, R3G3B2) X(A8R8G8B8, A8R3G3B2) X(A8R8G8B8, X4R4G4B4) \
  X(X8R8G8B8, R8G8B8) X(X8R8G8B8, A8R8G8B8) X(X8R8G8B8, X8R8G8B8) X(X8R8G8B8, R5G6B5) X(X8R8G8B8, X1R5G5B5) \
  X(X8R8G8B8, A1R5G5B5) X(X8R8G8B8, A4R4G4B4) X(X8R8G8B8, R3G3B2) X(X8R8G8B8, A8R3G3B2) X(X8R8G8B8, X4R4G4B4) \
  X(R5G6B5, R8G8B8) X(R5G6B5, A8R8G8B8) X(R5G6B5, X8R8G8B8) X(R5G6B5, R5G6B5) X(R5G6B5, X1R5G5B5) \
  X(R5G6B5, A1R5G5B5) X(R5G6B5, A4R4G4B4) X(R5G6B5, R3G3B2) X(R5G6B5, A8R3G3B2) X(R5G6B5, X4R4G4B4) \
  X(X1R5G5B5, R8G8B8) X(X1R5G5B5, A8R8G8B8) X(X1R5G5B5, X8R8G8B8) X(X1R5G5B5, R5G6B5) X(X1R5G5B5, X1R5G5B5) \
  X(X1R5G5B5, A1R5G5B5) X(X1R5G5B5, A4R4G4B4) X(X1R5G5B5, R3G3B2) X(X1R5G5B5, A8R3G3B2) X(X1R5G5B5, X4R4G4B4) \
  X(A1R5G5B5, R8G8B8) X(A1R5G5B5, A8R8G8B8) X(A1R5G5B5, X8R8G8B8) X(A1R5G5B5, R5G6B5) X(A1R5G5B5, X1R5G5B5) \
  X(A1R5G5B5, A1R5G5B5) X(A1R5G5B5, A4R4G4B4) X(A1R5G5B5, R3G3B2) X(A1R5G5B5, A8R3G3B2) X(A1R5G5B5, X4R4G4B4) \
  X(A4R4G4B4, R8G8B8) X(A4R4G4B4, A8R8G8B8) X(A4R4G4B4, X8R8G8B8) X(A4R4G4B4, R5G6B5) X(A4R4G4B4, X1R5G5B5) \
  X(A4R4G4B4, A1R5G5B5) X(A4R4G4B4, A4R4G4B4) X(A4R4G4B4, R3G3B2) X(A4R4G4B4, A8R3G3B2) X(A4R4G4B4, X4R4G4B4) \
  X(R3G3B2, R8G8B8) X(R3G3B2, A8R8G8B8) X(R3G3B2, X8R8G8B8) X(R3G3B2, R5G6B5) X(R3G3B2, X1R5G5B5) \
  X(R3G3B2, A1R5G5B5) X(R3G3B2, A4R4G4B4) X(R3G3B2, R3G3B2) X(R3G3B2, A8R3G3B2) X(R3G3B2, X4R4G4B4) \
  X(A8R3G3B2, R8G8B8) X(A8R3G3B2, A8R8G8B8) X(A8R3G3B2, X8R8G8B8) X(A8R3G3B2, R5G6B5) X(A8R3G3B2, X1R5G5B5) \
  X(A8R3G3B2, A1R5G5B5) X(A8R3G3B2, A4R4G4B4) X(A8R3G3B2, R3G3B2) X(A8R3G3B2, A8R3G3B2) X(A8R3G3B2, X4R4G4B4) \
  X(X4R4G4B4, R8G8B8) X(X4R4G4B4, A8R8G8B8) X(X4R4G4B4, X8R8G8B8) X(X4R4G4B4, R5G6B5) X(X4R4G4B4, X1R5G5B5) \
  X(X4R4G4B4, A1R5G5B5) X(X4R4G4B4, A4R4G4B4) X(X4R4G4B4, R3G3B2) X(X4R4G4B4, A8R3G3B2) X(X4R4G4B4, X4R4G4B4) \
  /* end */

constexpr int kFormatCount = 10;
// Index 0..9 of a surface format in table order, -1 for 28 and any other code.
constexpr int FormatIndex(int format) {
  switch (format) {
    case Fmt::R8G8B8: return 0;
    case Fmt::A8R8G8B8: return 1;
    case Fmt::X8R8G8B8: return 2;
    case Fmt::R5G6B5: return 3;
    case Fmt::X1R5G5B5: return 4;
    case Fmt::A1R5G5B5: return 5;
    case Fmt::A4R4G4B4: return 6;
    case Fmt::R3G3B2: return 7;
    case Fmt::A8R3G3B2: return 8;
    case Fmt::X4R4G4B4: return 9;
    default: return -1;
  }
}
constexpr bool IsSurfaceFormat(int format) { return FormatIndex(format) >= 0; }
// Bytes per pixel of a surface format; 0 for any other code.
constexpr int FormatBytes(int format) {
  switch (format) {
    case Fmt::R8G8B8: return 3;
    case Fmt::A8R8G8B8: case Fmt::X8R8G8B8: return 4;
    case Fmt::R3G3B2: return 1;
    default: return IsSurfaceFormat(format) ? 2 : 0;
  }
}
// Red, green and blue masks of the formats GDI and DirectDraw describe by masks alone (the 24- and 32-bit, 565
// and 555 formats); false, with the masks untouched, for any other code.
constexpr bool RgbMasksOf(int format, std::uint32_t masks[3]) {
  switch (format) {
    case Fmt::R8G8B8: case Fmt::A8R8G8B8: case Fmt::X8R8G8B8:
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
      return true;
    case Fmt::R5G6B5:
      masks[0] = 0xF800, masks[1] = 0x7E0, masks[2] = 0x1F;
      return true;
    case Fmt::X1R5G5B5: case Fmt::A1R5G5B5:
      masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
      return true;
    default:
      return false;
  }
}

// An unpacked colour: the memory order of an A8R8G8B8 pixel.
struct Bgra {
  std::uint8_t b, g, r, a;
  friend constexpr bool operator==(const Bgra&, const Bgra&) = default;
};

// ARGB colour value 0xAARRGGBB <-> unpacked channels.
constexpr Bgra ArgbToBgra(std::uint32_t c) {
  return {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), std::uint8_t(c >> 24)};
}
constexpr std::uint32_t BgraToArgb(Bgra c) {
  return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16 | std::uint32_t(c.a) << 24;
}

inline std::uint16_t LoadWord(const std::uint8_t* p) {
  std::uint16_t w;
  std::memcpy(&w, p, 2);
  return w;
}
inline void StoreWord(std::uint8_t* p, std::uint16_t w) { std::memcpy(p, &w, 2); }

// Per-format traits. Unpack gives 255 as the alpha of a format without alpha bits. Pack writes the X bits as
// the format's packer does (X8R8G8B8 and X1R5G5B5: 0; X4R4G4B4: 0xF). Formats with alpha bits also have
// SetAlpha (replace the alpha bits, keep the colour) and an opaque alpha value.
template <int F>
struct PixelFormat;

template <>
struct PixelFormat<Fmt::R8G8B8> {
  static constexpr int kBytes = 3;
  static constexpr bool kHasAlpha = false;
  static Bgra Unpack(const std::uint8_t* p) { return {p[0], p[1], p[2], 255}; }
  static void Pack(std::uint8_t* p, Bgra c) { p[0] = c.b, p[1] = c.g, p[2] = c.r; }
  // Writes the colour channels of a blend result; the X bits follow the blend store's rule.
  static void StoreColor(std::uint8_t* p, Bgra c) { Pack(p, c); }
};

template <>
struct PixelFormat<Fmt::A8R8G8B8> {
  static constexpr int kBytes = 4;
  static constexpr bool kHasAlpha = true;
  static Bgra Unpack(const std::uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }
  static void Pack(std::uint8_t* p, Bgra c) { p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a; }
  static void SetAlpha(std::uint8_t* p, std::uint8_t a) { p[3] = a; }
  // Colour and alpha of a blend result.
  static void StoreColor(std::uint8_t* p, Bgra c) { Pack(p, c); }
};

template <>
struct PixelFormat<Fmt::X8R8G8B8> {
  static constexpr int kBytes = 4;
  static constexpr bool kHasAlpha = false;
  static Bgra Unpack(const std::uint8_t* p) { return {p[0], p[1], p[2], 255}; }
  static void Pack(std::uint8_t* p, Bgra c) { p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 0; }
  static void StoreColor(std::uint8_t* p, Bgra c) { p[0] = c.b, p[1] = c.g, p[2] = c.r; }  // X byte kept
};

template <>
struct PixelFormat<Fmt::R5G6B5> {
  static constexpr int kBytes = 2;
  static constexpr bool kHasAlpha = false;
  static Bgra Unpack(const std::uint8_t* p) {
    unsigned w = LoadWord(p);
    return {std::uint8_t((w << 3) & 0xF8), std::uint8_t((w >> 3) & 0xFC), std::uint8_t((w >> 8) & 0xF8), 255};
  }
  static std::uint16_t Word(Bgra c) { return std::uint16_t((c.r & 0xF8) << 8 | (c.g & 0xFC) << 3 | c.b >> 3); }
  static void Pack(std::uint8_t* p, Bgra c) { StoreWord(p, Word(c)); }
  static void StoreColor(std::uint8_t* p, Bgra c) { Pack(p, c); }
};

template <>
struct PixelFormat<Fmt::X1R5G5B5> {
  static constexpr int kBytes = 2;
  static constexpr bool kHasAlpha = false;
  static Bgra Unpack(const std::uint8_t* p) {
    unsigned w = LoadWord(p);
    return {std::uint8_t((w << 3) & 0xF8), std::uint8_t((w >> 2) & 0xF8), std::uint8_t((w >> 7) & 0xF8), 255};
  }
  static std::uint16_t Word(Bgra c) { return std::uint16_t((c.r & 0xF8) << 7 | (c.g & 0xF8) << 2 | c.b >> 3); }
  static void Pack(std::uint8_t* p, Bgra c) { StoreWord(p, Word(c)); }
  static void StoreColor(std::uint8_t* p, Bgra c) { Pack(p, c); }  // bit 15 becomes 0
};

template <>
struct PixelFormat<Fmt::A1R5G5B5> {
  static constexpr int kBytes = 2;
  static constexpr bool kHasAlpha = true;
  static Bgra Unpack(const std::uint8_t* p) {
    unsigned w = LoadWord(p);
    return {std::uint8_t((w << 3) & 0xF8), std::uint8_t((w >> 2) & 0xF8), std::uint8_t((w >> 7) & 0xF8),
            std::uint8_t((w & 0x8000) ? 255 : 0)};
  }
  static void Pack(std::uint8_t* p, Bgra c) {
    StoreWord(p, std::uint16_t(PixelFormat<Fmt::X1R5G5B5>::Word(c) | (c.a ? 0x8000 : 0)));
  }
  static void SetAlpha(std::uint8_t* p, std::uint8_t a) {
    StoreWord(p, std::uint16_t((LoadWord(p) & 0x7FFF) | (a ? 0x8000 : 0)));
  }
  static void StoreColor(std::uint8_t* p, Bgra c) { Pack(p, c); }
};

// Alpha of an A4R4G4B4 word: a non-zero nibble n reads as (n << 4) | 0x0F, so it never reads as 0.
inline std::uint8_t A4Alpha(unsigned w) {
  unsigned n = (w >> 12) & 0xF;
  return std::uint8_t(n ? (n << 4) | 0x0F : 0);
}

template <>
struct PixelFormat<Fmt::A4R4G4B4> {
  static constexpr int kBytes = 2;
  static constexpr bool kHasAlpha = true;
  static Bgra Unpack(const std::uint8_t* p) {
    unsigned w = LoadWord(p);
    return {std::uint8_t((w << 4) & 0xF0), std::uint8_t(w & 0xF0), std::uint8_t((w >> 4) & 0xF0), A4Alpha(w)};
  }
  static std::uint16_t ColorBits(Bgra c) { return std::uint16_t((c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4); }
  static void Pack(std::uint8_t* p, Bgra c) { StoreWord(p, std::uint16_t((c.a >> 4) << 12 | ColorBits(c))); }
  static void SetAlpha(std::uint8_t* p, std::uint8_t a) {
    StoreWord(p, std::uint16_t((LoadWord(p) & 0x0FFF) | ((a & 0xF0) << 8)));
  }
  static void StoreColor(std::uint8_t* p, Bgra c) { Pack(p, c); }
};

template <>
struct PixelFormat<Fmt::X4R4G4B4> {
  static constexpr int kBytes = 2;
  static constexpr bool kHasAlpha = false;
  static Bgra Unpack(const std::uint8_t* p) {
    unsigned w = LoadWord(p);
    return {std::uint8_t((w << 4) & 0xF0), std::uint8_t(w & 0xF0), std::uint8_t((w >> 4) & 0xF0), 255};
  }
  static void Pack(std::uint8_t* p, Bgra c) {
    StoreWord(p, std::uint16_t(0xF000 | PixelFormat<Fmt::A4R4G4B4>::ColorBits(c)));
  }
  static void StoreColor(std::uint8_t* p, Bgra c) {  // X nibble kept
    StoreWord(p, std::uint16_t((LoadWord(p) & 0xF000) | PixelFormat<Fmt::A4R4G4B4>::ColorBits(c)));
  }
};

template <>
struct PixelFormat<Fmt::R3G3B2> {
  static constexpr int kBytes = 1;
  static constexpr bool kHasAlpha = false;
  static Bgra Unpack(const std::uint8_t* p) {
    unsigned c = p[0];
    return {std::uint8_t((c << 6) & 0xC0), std::uint8_t((c << 3) & 0xE0), std::uint8_t(c & 0xE0), 255};
  }
  static std::uint8_t Byte(Bgra c) { return std::uint8_t((c.r & 0xE0) | (c.g & 0xE0) >> 3 | c.b >> 6); }
  static void Pack(std::uint8_t* p, Bgra c) { p[0] = Byte(c); }
  static void StoreColor(std::uint8_t* p, Bgra c) { Pack(p, c); }
};

template <>
struct PixelFormat<Fmt::A8R3G3B2> {
  static constexpr int kBytes = 2;
  static constexpr bool kHasAlpha = true;
  static Bgra Unpack(const std::uint8_t* p) {
    Bgra c = PixelFormat<Fmt::R3G3B2>::Unpack(p);
    c.a = p[1];
    return c;
  }
  static void Pack(std::uint8_t* p, Bgra c) { p[0] = PixelFormat<Fmt::R3G3B2>::Byte(c), p[1] = c.a; }
  static void SetAlpha(std::uint8_t* p, std::uint8_t a) { p[1] = a; }
  static void StoreColor(std::uint8_t* p, Bgra c) { Pack(p, c); }
};

// Named primitives.
inline void PackPixel_R5G6B5(std::uint8_t r, std::uint8_t g, std::uint8_t b, void* dst) {
  PixelFormat<Fmt::R5G6B5>::Pack(static_cast<std::uint8_t*>(dst), {b, g, r, 255});
}
inline void PackPixel_X1R5G5B5(std::uint8_t r, std::uint8_t g, std::uint8_t b, void* dst) {
  PixelFormat<Fmt::X1R5G5B5>::Pack(static_cast<std::uint8_t*>(dst), {b, g, r, 255});
}
inline void PackPixel_A1R5G5B5(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, void* dst) {
  PixelFormat<Fmt::A1R5G5B5>::Pack(static_cast<std::uint8_t*>(dst), {b, g, r, a});
}
inline void PackPixel_A4R4G4B4(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, void* dst) {
  PixelFormat<Fmt::A4R4G4B4>::Pack(static_cast<std::uint8_t*>(dst), {b, g, r, a});
}
inline void PackPixel_X4R4G4B4(std::uint8_t r, std::uint8_t g, std::uint8_t b, void* dst) {
  PixelFormat<Fmt::X4R4G4B4>::Pack(static_cast<std::uint8_t*>(dst), {b, g, r, 255});
}
inline void PackPixel_A8R3G3B2(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, void* dst) {
  PixelFormat<Fmt::A8R3G3B2>::Pack(static_cast<std::uint8_t*>(dst), {b, g, r, a});
}
inline std::uint8_t GetPixelAlpha_A4R4G4B4(const void* pixel) {
  return A4Alpha(LoadWord(static_cast<const std::uint8_t*>(pixel)));
}
inline void SetPixelAlpha_A1R5G5B5(void* pixel, std::uint8_t alpha) {
  PixelFormat<Fmt::A1R5G5B5>::SetAlpha(static_cast<std::uint8_t*>(pixel), alpha);
}
inline void SetPixelAlpha_A4R4G4B4(void* pixel, std::uint8_t alpha) {
  PixelFormat<Fmt::A4R4G4B4>::SetAlpha(static_cast<std::uint8_t*>(pixel), alpha);
}
inline void SetPixelRed_R5G6B5(void* pixel, std::uint8_t red) {
  auto* p = static_cast<std::uint8_t*>(pixel);
  StoreWord(p, std::uint16_t((LoadWord(p) & 0x07FF) | ((red & 0xF8) << 8)));
}

// One pixel of Src converted into Dst: unpacked by Src's rule and packed by Dst's; a Dst with alpha bits takes
// the source's alpha (255 from a format without alpha).
template <int Dst, int Src>
inline std::uint8_t* ConvertPixel(const std::uint8_t* src, std::uint8_t* dst) {
  PixelFormat<Dst>::Pack(dst, PixelFormat<Src>::Unpack(src));
  return dst;
}

#define ORVANE_G2D_CONVERT_PIXEL(D, S)                                                 \
  inline void* ConvertPixel_##D##_From_##S(const void* src, void* dst) {               \
    return ConvertPixel<Fmt::D, Fmt::S>(static_cast<const std::uint8_t*>(src),          \
                                        static_cast<std::uint8_t*>(dst));               \
  }
ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_CONVERT_PIXEL)
#undef ORVANE_G2D_CONVERT_PIXEL

// Runtime forms over a format code (refuse codes outside the ten).
bool UnpackPixel(int format, const std::uint8_t* pixel, Bgra* out);
bool PackPixel(int format, std::uint8_t* pixel, Bgra color);

// A colour key as a surface of the format can hold it: packed and unpacked again (alpha 0) for the 16- and
// 8-bit formats; unchanged for the 24- and 32-bit formats and any other code.
std::uint32_t QuantizeColorKey(int format, std::uint32_t key);
// True for the formats whose colour key is quantised (the 16- and 8-bit formats).
constexpr bool IsQuantizedKeyFormat(int format) { return FormatBytes(format) == 1 || FormatBytes(format) == 2; }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
