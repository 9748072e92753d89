#include "platform/dshow/bgr_rows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform::dshow {
namespace {

// Pictures at least this wide have their four-byte rows streamed past the caches (see BgraRows32): a 640-pixel
// row pair is 5 KB, a picture over a megabyte.
constexpr int kStreamWidth = 256;

// Fixed-point factors in the form the 16-bit rounding multiply (a x b + 2^14) >> 15 takes them. Luma enters as
// (Y - black) << 6 and chroma as (C - 128) << 7; every product is in 1/32 of a colour step, so the sum, plus 16
// for rounding, shifted right by 5 is the colour.
struct Factors {
  int black;  // the luma of black: 16 or 0
  int luma, blueFromCb, redFromCr, greenFromCb, greenFromCr;
};

Factors FactorsFor(YuvMatrix matrix, bool fullRange) {
  const double kr = matrix == YuvMatrix::kBt709 ? 0.2126 : 0.299;
  const double kb = matrix == YuvMatrix::kBt709 ? 0.0722 : 0.114;
  const double kg = 1 - kr - kb;
  const double lumaScale = fullRange ? 1.0 : 255.0 / 219.0, chromaScale = fullRange ? 1.0 : 255.0 / 224.0;
  auto luma = [](double k) { return static_cast<int>(std::lround(k * 16384)); };
  auto chroma = [](double k) { return static_cast<int>(std::lround(k * 8192)); };
  return {fullRange ? 0 : 16,
          luma(lumaScale),
          chroma(2 * (1 - kb) * chromaScale),
          chroma(2 * (1 - kr) * chromaScale),
          chroma(-2 * (1 - kb) * kb / kg * chromaScale),
          chroma(-2 * (1 - kr) * kr / kg * chromaScale)};
}

int MulRound(int a, int b) { return (a * b + 0x4000) >> 15; }
std::uint8_t Clip(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// One pixel, with the same arithmetic as the vector loop (Bytes 4: alpha 0xFF after red).
template <int Bytes>
void Pixel(const Factors& f, int y, int cb, int cr, std::uint8_t* out) {
  const int luma = MulRound((y - f.black) << 6, f.luma) + 16;
  const int u = (cb - 128) << 7, v = (cr - 128) << 7;
  out[0] = Clip((luma + MulRound(u, f.blueFromCb)) >> 5);
  out[1] = Clip((luma + MulRound(u, f.greenFromCb) + MulRound(v, f.greenFromCr)) >> 5);
  out[2] = Clip((luma + MulRound(v, f.redFromCr)) >> 5);
  if constexpr (Bytes == 4) out[3] = 0xFF;
}

// Sixteen chroma samples for sixteen pixels, as 16-bit (C - 128) << 7: eight repeated when the chroma is half
// as wide, else sixteen of their own.
template <bool HalfWidth>
__attribute__((target("avx2"))) __m256i LoadChroma(const std::uint8_t* c, int x) {
  const __m256i c128 = _mm256_set1_epi16(128);
  __m128i bytes;
  if constexpr (HalfWidth) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + x / 2));
    bytes = _mm_unpacklo_epi8(eight, eight);
  } else {
    bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
  }
  return _mm256_slli_epi16(_mm256_sub_epi16(_mm256_cvtepu8_epi16(bytes), c128), 7);
}

// One or two picture rows that share a chroma row: sixteen pixels a step, the rest one by one; Bytes 3 writes
// B G R, 4 writes B G R A with alpha 0xFF.
template <bool HalfWidth, int Bytes>
__attribute__((target("avx2"))) void Rows(const Factors& f, const std::uint8_t* const luma[2], int rows,
                                          const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* const out[2],
                                          int width) {
  const __m256i fLuma = _mm256_set1_epi16(static_cast<short>(f.luma));
  const __m256i fBlue = _mm256_set1_epi16(static_cast<short>(f.blueFromCb));
  const __m256i fRed = _mm256_set1_epi16(static_cast<short>(f.redFromCr));
  const __m256i fGreenCb = _mm256_set1_epi16(static_cast<short>(f.greenFromCb));
  const __m256i fGreenCr = _mm256_set1_epi16(static_cast<short>(f.greenFromCr));
  const __m256i black = _mm256_set1_epi16(static_cast<short>(f.black)), half = _mm256_set1_epi16(16);
  // Each 128-bit half holds eight pixels: blue 0-7 and green 8-15 of one register, red 0-7 of another. The
  // shuffles lay them out as 24 bytes B G R B G R ...: the first 16 bytes, then 8 more.
  const __m256i headBg =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5));
  const __m256i headR =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1));
  const __m256i tailBg =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  const __m256i tailR =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1));
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i u = LoadChroma<HalfWidth>(cb, x);
    const __m256i v = LoadChroma<HalfWidth>(cr, x);
    const __m256i blue = _mm256_mulhrs_epi16(u, fBlue);
    const __m256i red = _mm256_mulhrs_epi16(v, fRed);
    const __m256i green = _mm256_add_epi16(_mm256_mulhrs_epi16(u, fGreenCb), _mm256_mulhrs_epi16(v, fGreenCr));
    for (int r = 0; r < rows; ++r) {
      const __m256i y = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma[r] + x)));
      const __m256i l =
          _mm256_add_epi16(_mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(y, black), 6), fLuma), half);
      const __m256i b = _mm256_srai_epi16(_mm256_adds_epi16(l, blue), 5);
      const __m256i g = _mm256_srai_epi16(_mm256_adds_epi16(l, green), 5);
      const __m256i rr = _mm256_srai_epi16(_mm256_adds_epi16(l, red), 5);
      const __m256i bg = _mm256_packus_epi16(b, g);
      if constexpr (Bytes == 4) {
        // Per 128-bit half: B and G of eight pixels interleaved, R and alpha likewise, then the two woven into
        // four-byte pixels: pixels 0-3 and 8-11 in one register, 4-7 and 12-15 in the other.
        const __m256i ra = _mm256_packus_epi16(rr, _mm256_set1_epi16(0xFF));
        const __m256i bgPairs = _mm256_unpacklo_epi8(bg, _mm256_srli_si256(bg, 8));
        const __m256i raPairs = _mm256_unpacklo_epi8(ra, _mm256_srli_si256(ra, 8));
        const __m256i low = _mm256_unpacklo_epi16(bgPairs, raPairs);
        const __m256i high = _mm256_unpackhi_epi16(bgPairs, raPairs);
        std::uint8_t* o = out[r] + 4 * x;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), _mm256_permute2x128_si256(low, high, 0x31));
        continue;
      }
      const __m256i r8 = _mm256_packus_epi16(rr, rr);
      const __m256i head = _mm256_or_si256(_mm256_shuffle_epi8(bg, headBg), _mm256_shuffle_epi8(r8, headR));
      const __m256i tail = _mm256_or_si256(_mm256_shuffle_epi8(bg, tailBg), _mm256_shuffle_epi8(r8, tailR));
      std::uint8_t* o = out[r] + 3 * x;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(head));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_castsi256_si128(tail));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), _mm256_extracti128_si256(head, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 40), _mm256_extracti128_si256(tail, 1));
    }
  }
  constexpr int shift = HalfWidth ? 1 : 0;
  for (; x < width; ++x)
    for (int r = 0; r < rows; ++r) Pixel<Bytes>(f, luma[r][x], cb[x >> shift], cr[x >> shift], out[r] + Bytes * x);
}

// Sixteen chroma samples for thirty-two pixels as 16-bit (C - 128) << 7, the AVX-512 form of LoadChroma.
template <bool HalfWidth>
__attribute__((target("avx512f,avx512bw"))) __m512i LoadChroma32(const std::uint8_t* c, int x) {
  __m256i bytes;
  if constexpr (HalfWidth) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x / 2));
    bytes = _mm256_set_m128i(_mm_unpackhi_epi8(sixteen, sixteen), _mm_unpacklo_epi8(sixteen, sixteen));
  } else {
    bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x));
  }
  return _mm512_slli_epi16(_mm512_sub_epi16(_mm512_cvtepu8_epi16(bytes), _mm512_set1_epi16(128)), 7);
}

// The same for the first `count` (1 to 31) of thirty-two pixels: masked loads read nothing past them, masked
// stores write nothing past them.
template <bool HalfWidth>
__attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i LoadChroma32Part(const std::uint8_t* c, int x,
                                                                              int count) {
  __m256i bytes;
  if constexpr (HalfWidth) {
    const __m128i sixteen = _mm_maskz_loadu_epi8(static_cast<__mmask16>((1u << ((count + 1) / 2)) - 1), c + x / 2);
    bytes = _mm256_set_m128i(_mm_unpackhi_epi8(sixteen, sixteen), _mm_unpacklo_epi8(sixteen, sixteen));
  } else {
    bytes = _mm256_maskz_loadu_epi8(static_cast<__mmask32>((1u << count) - 1), c + x);
  }
  return _mm512_slli_epi16(_mm512_sub_epi16(_mm512_cvtepu8_epi16(bytes), _mm512_set1_epi16(128)), 7);
}

// Four-byte rows as Rows<HalfWidth, 4>, thirty-two pixels a step with the same arithmetic (so the same
// colours), the last step masked to the pixels left: every pixel of the width. Stream: every row's output is
// 64-byte aligned, and the stores of whole steps go past the caches (a picture's rows are megabytes that the
// converting thread does not read again; kept out of the caches they no longer push out the decoder's reference
// pictures).
template <bool HalfWidth, bool Stream>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void BgraRows32(const Factors& f,
                                                                     const std::uint8_t* const luma[2], int rows,
                                                                     const std::uint8_t* cb, const std::uint8_t* cr,
                                                                     std::uint8_t* const out[2], int width) {
  const __m512i fLuma = _mm512_set1_epi16(static_cast<short>(f.luma));
  const __m512i fBlue = _mm512_set1_epi16(static_cast<short>(f.blueFromCb));
  const __m512i fRed = _mm512_set1_epi16(static_cast<short>(f.redFromCr));
  const __m512i fGreenCb = _mm512_set1_epi16(static_cast<short>(f.greenFromCb));
  const __m512i fGreenCr = _mm512_set1_epi16(static_cast<short>(f.greenFromCr));
  const __m512i black = _mm512_set1_epi16(static_cast<short>(f.black)), half = _mm512_set1_epi16(16);
  const __m512i opaque = _mm512_set1_epi16(0xFF);
  // After the in-lane weaving, 128-bit lane k of "low" holds pixels 8k to 8k+3 and of "high" 8k+4 to 8k+7;
  // these pick them in order: pixels 0-15, then 16-31.
  const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  for (int x = 0; x < width; x += 32) {
    const int count = std::min(32, width - x);
    const bool whole = count == 32;
    const __m512i u = whole ? LoadChroma32<HalfWidth>(cb, x) : LoadChroma32Part<HalfWidth>(cb, x, count);
    const __m512i v = whole ? LoadChroma32<HalfWidth>(cr, x) : LoadChroma32Part<HalfWidth>(cr, x, count);
    const __m512i blue = _mm512_mulhrs_epi16(u, fBlue);
    const __m512i red = _mm512_mulhrs_epi16(v, fRed);
    const __m512i green = _mm512_add_epi16(_mm512_mulhrs_epi16(u, fGreenCb), _mm512_mulhrs_epi16(v, fGreenCr));
    const auto lumaMask = static_cast<__mmask32>(whole ? ~0u : (1u << count) - 1);
    for (int r = 0; r < rows; ++r) {
      const __m512i y = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(lumaMask, luma[r] + x));
      const __m512i l =
          _mm512_add_epi16(_mm512_mulhrs_epi16(_mm512_slli_epi16(_mm512_sub_epi16(y, black), 6), fLuma), half);
      const __m512i bg = _mm512_packus_epi16(_mm512_srai_epi16(_mm512_adds_epi16(l, blue), 5),
                                             _mm512_srai_epi16(_mm512_adds_epi16(l, green), 5));
      const __m512i ra = _mm512_packus_epi16(_mm512_srai_epi16(_mm512_adds_epi16(l, red), 5), opaque);
      const __m512i bgPairs = _mm512_unpacklo_epi8(bg, _mm512_bsrli_epi128(bg, 8));
      const __m512i raPairs = _mm512_unpacklo_epi8(ra, _mm512_bsrli_epi128(ra, 8));
      const __m512i low = _mm512_unpacklo_epi16(bgPairs, raPairs);
      const __m512i high = _mm512_unpackhi_epi16(bgPairs, raPairs);
      std::uint8_t* o = out[r] + 4 * x;
      if (!whole) {
        _mm512_mask_storeu_epi32(o, static_cast<__mmask16>(count >= 16 ? 0xFFFF : (1u << count) - 1),
                                 _mm512_permutex2var_epi64(low, first, high));
        if (count > 16)
          _mm512_mask_storeu_epi32(o + 64, static_cast<__mmask16>((1u << (count - 16)) - 1),
                                   _mm512_permutex2var_epi64(low, second, high));
      } else if constexpr (Stream) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(o), _mm512_permutex2var_epi64(low, first, high));
        _mm512_stream_si512(reinterpret_cast<__m512i*>(o + 64), _mm512_permutex2var_epi64(low, second, high));
      } else {
        _mm512_storeu_si512(o, _mm512_permutex2var_epi64(low, first, high));
        _mm512_storeu_si512(o + 64, _mm512_permutex2var_epi64(low, second, high));
      }
    }
  }
}

// Pixels before a row pair's four-byte output reaches a 64-byte boundary, the same in both rows and on a chroma
// sample's first pixel; -1 when there is no such place.
template <bool HalfWidth>
int StreamStart(std::uint8_t* const out[2], int rows) {
  const auto misaligned = [](const std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p) & 63; };
  const std::uintptr_t off = misaligned(out[0]);
  if (off % 4 != 0 || (rows == 2 && misaligned(out[1]) != off)) return -1;
  const int head = static_cast<int>((64 - off) & 63) / 4;
  return HalfWidth && head % 2 != 0 ? -1 : head;
}

// Rows of a picture's row pair, with the widest vectors the processor has. Four-byte rows of a wide picture
// are streamed from their first 64-byte boundary on (the pixels before it in one masked step).
template <bool HalfWidth, int Bytes>
void AnyRows(bool wide, const Factors& f, const std::uint8_t* const luma[2], int rows, const std::uint8_t* cb,
             const std::uint8_t* cr, std::uint8_t* const out[2], int width) {
  constexpr int shift = HalfWidth ? 1 : 0;
  if constexpr (Bytes == 4) {
    if (wide) {
      const int head = width >= kStreamWidth ? StreamStart<HalfWidth>(out, rows) : -1;
      if (head < 0) return BgraRows32<HalfWidth, false>(f, luma, rows, cb, cr, out, width);
      if (head > 0) BgraRows32<HalfWidth, false>(f, luma, rows, cb, cr, out, head);
      const std::uint8_t* streamLuma[2] = {luma[0] + head, luma[1] + head};
      std::uint8_t* streamOut[2] = {out[0] + Bytes * head, out[1] + Bytes * head};
      return BgraRows32<HalfWidth, true>(f, streamLuma, rows, cb + (head >> shift), cr + (head >> shift), streamOut,
                                         width - head);
    }
  }
  Rows<HalfWidth, Bytes>(f, luma, rows, cb, cr, out, width);
}

}  // namespace

YuvMatrix MatrixFor(bool declared709, bool declared601, int width) {
  if (declared709) return YuvMatrix::kBt709;
  if (declared601) return YuvMatrix::kBt601;
  return width >= 1280 ? YuvMatrix::kBt709 : YuvMatrix::kBt601;
}

namespace {

// Whether the samples of the picture rows [row, row + rows) and their chroma row are the same in both pictures.
bool SameRows(const std::uint8_t* const planes[3], const int linesizes[3], const std::uint8_t* const before[3],
              const int beforeLinesizes[3], int row, int rows, int width, const YuvLayout& layout) {
  for (int r = row; r < row + rows; ++r)
    if (std::memcmp(planes[0] + static_cast<std::ptrdiff_t>(r) * linesizes[0],
                    before[0] + static_cast<std::ptrdiff_t>(r) * beforeLinesizes[0], static_cast<std::size_t>(width)))
      return false;
  const std::ptrdiff_t chromaRow = row >> layout.chromaShiftY;
  const auto chromaWidth = static_cast<std::size_t>((width + layout.chromaShiftX) >> layout.chromaShiftX);
  for (int i = 1; i < 3; ++i)
    if (std::memcmp(planes[i] + chromaRow * linesizes[i], before[i] + chromaRow * beforeLinesizes[i], chromaWidth))
      return false;
  return true;
}

// Converts the picture's rows; with before (a picture of the same size and layout whose rows the output already
// holds), only the rows whose samples differ from it.
template <int Bytes>
bool YuvToRows(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
               const YuvLayout& layout, std::uint8_t* firstRow, std::ptrdiff_t rowStep,
               const std::uint8_t* const* before = nullptr, const int* beforeLinesizes = nullptr) {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  static const bool hasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vl");
  if (!hasAvx2 || layout.chromaShiftX < 0 || layout.chromaShiftX > 1 || layout.chromaShiftY < 0 ||
      layout.chromaShiftY > 1)
    return false;
  const Factors f = FactorsFor(layout.matrix, layout.fullRange);
  const int step = 1 << layout.chromaShiftY;  // picture rows that share a chroma row
  for (int row = 0; row < height; row += step) {
    const int rows = std::min(step, height - row);
    if (before != nullptr && SameRows(planes, linesizes, before, beforeLinesizes, row, rows, width, layout)) continue;
    const std::uint8_t* luma[2] = {planes[0] + static_cast<std::ptrdiff_t>(row) * linesizes[0],
                                   planes[0] + static_cast<std::ptrdiff_t>(row + rows - 1) * linesizes[0]};
    std::uint8_t* out[2] = {firstRow + row * rowStep, firstRow + (row + rows - 1) * rowStep};
    const std::ptrdiff_t chromaRow = row >> layout.chromaShiftY;
    const std::uint8_t* cb = planes[1] + chromaRow * linesizes[1];
    const std::uint8_t* cr = planes[2] + chromaRow * linesizes[2];
    if (layout.chromaShiftX == 1)
      AnyRows<true, Bytes>(hasAvx512, f, luma, rows, cb, cr, out, width);
    else
      AnyRows<false, Bytes>(hasAvx512, f, luma, rows, cb, cr, out, width);
  }
  // Streamed stores are ordered before whatever the caller does next (unlocking the texture for another thread).
  if (Bytes == 4 && hasAvx512) _mm_sfence();
  return true;
}

}  // namespace

bool YuvToBgrRows(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
                  const YuvLayout& layout, std::uint8_t* firstRow, std::ptrdiff_t rowStep) {
  return YuvToRows<3>(planes, linesizes, width, height, layout, firstRow, rowStep);
}

bool YuvToBgraRows(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
                   const YuvLayout& layout, std::uint8_t* firstRow, std::ptrdiff_t rowStep) {
  return YuvToRows<4>(planes, linesizes, width, height, layout, firstRow, rowStep);
}

bool YuvToBgraChangedRows(const std::uint8_t* const planes[3], const int linesizes[3],
                          const std::uint8_t* const before[3], const int beforeLinesizes[3], int width, int height,
                          const YuvLayout& layout, std::uint8_t* firstRow, std::ptrdiff_t rowStep) {
  return YuvToRows<4>(planes, linesizes, width, height, layout, firstRow, rowStep, before, beforeLinesizes);
}

}  // namespace platform::dshow
