#include "platform/dshow/bgr_rows.h"

#include <immintrin.h>

#include <algorithm>

namespace platform::dshow {
namespace {

// Fixed-point factors in the form the 16-bit rounding multiply (a x b + 2^14) >> 15 takes them. Luma enters as
// (Y - 16) << 6 and chroma as (C - 128) << 7; every product is in 1/32 of a colour step, so the sum, plus 16 for
// rounding, shifted right by 5 is the colour. Within one step of the exact BT.601 values everywhere.
constexpr int kLuma = 19077;           // 255/219
constexpr int kBlueFromCb = 16525;     // 2.017232
constexpr int kRedFromCr = 13075;      // 1.596027
constexpr int kGreenFromCb = -3209;    // -0.391762
constexpr int kGreenFromCr = -6660;    // -0.812968

int MulRound(int a, int b) { return (a * b + 0x4000) >> 15; }
std::uint8_t Clip(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// One pixel, with the same arithmetic as the vector loop.
void Pixel(int y, int cb, int cr, std::uint8_t* out) {
  const int luma = MulRound((y - 16) << 6, kLuma) + 16;
  const int u = (cb - 128) << 7, v = (cr - 128) << 7;
  out[0] = Clip((luma + MulRound(u, kBlueFromCb)) >> 5);
  out[1] = Clip((luma + MulRound(u, kGreenFromCb) + MulRound(v, kGreenFromCr)) >> 5);
  out[2] = Clip((luma + MulRound(v, kRedFromCr)) >> 5);
}

// One or two picture rows that share a chroma row: sixteen pixels a step, the rest one by one.
__attribute__((target("avx2"))) void RowPair(const std::uint8_t* const luma[2], int rows, const std::uint8_t* cb,
                                             const std::uint8_t* cr, std::uint8_t* const out[2], int width) {
  const __m256i fLuma = _mm256_set1_epi16(kLuma), fBlue = _mm256_set1_epi16(kBlueFromCb);
  const __m256i fRed = _mm256_set1_epi16(kRedFromCr), fGreenCb = _mm256_set1_epi16(kGreenFromCb);
  const __m256i fGreenCr = _mm256_set1_epi16(kGreenFromCr);
  const __m256i c16 = _mm256_set1_epi16(16), c128 = _mm256_set1_epi16(128);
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
    const __m128i cb8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2));
    const __m128i cr8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2));
    const __m256i u = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(cb8, cb8)), c128), 7);
    const __m256i v = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(cr8, cr8)), c128), 7);
    const __m256i blue = _mm256_mulhrs_epi16(u, fBlue);
    const __m256i red = _mm256_mulhrs_epi16(v, fRed);
    const __m256i green = _mm256_add_epi16(_mm256_mulhrs_epi16(u, fGreenCb), _mm256_mulhrs_epi16(v, fGreenCr));
    for (int r = 0; r < rows; ++r) {
      const __m256i y = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma[r] + x)));
      const __m256i l =
          _mm256_add_epi16(_mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(y, c16), 6), fLuma), c16);
      const __m256i b = _mm256_srai_epi16(_mm256_adds_epi16(l, blue), 5);
      const __m256i g = _mm256_srai_epi16(_mm256_adds_epi16(l, green), 5);
      const __m256i rr = _mm256_srai_epi16(_mm256_adds_epi16(l, red), 5);
      const __m256i bg = _mm256_packus_epi16(b, g);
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
  for (; x < width; ++x)
    for (int r = 0; r < rows; ++r) Pixel(luma[r][x], cb[x / 2], cr[x / 2], out[r] + 3 * x);
}

}  // namespace

bool Yuv420ToBgrRows(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
                     std::uint8_t* firstRow, std::ptrdiff_t rowStep) {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (!hasAvx2) return false;
  for (int row = 0; row < height; row += 2) {
    const int rows = std::min(2, height - row);
    const std::uint8_t* luma[2] = {planes[0] + static_cast<std::ptrdiff_t>(row) * linesizes[0],
                                   planes[0] + static_cast<std::ptrdiff_t>(row + rows - 1) * linesizes[0]};
    std::uint8_t* out[2] = {firstRow + row * rowStep, firstRow + (row + rows - 1) * rowStep};
    RowPair(luma, rows, planes[1] + static_cast<std::ptrdiff_t>(row / 2) * linesizes[1],
            planes[2] + static_cast<std::ptrdiff_t>(row / 2) * linesizes[2], out, width);
  }
  return true;
}

}  // namespace platform::dshow
