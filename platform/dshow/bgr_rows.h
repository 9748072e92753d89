// Planar Y'CbCr pictures (4:2:0, 4:2:2 or 4:4:4; BT.601 or BT.709; limited or full range) converted to 24-bit
// BGR rows in one pass, for the movie graph's frames.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::dshow {

enum class YuvMatrix { kBt601, kBt709 };

// How a picture's samples are laid out and what they mean.
struct YuvLayout {
  int chromaShiftX = 1;  // chroma width = luma width >> shift, rounded up (0 or 1)
  int chromaShiftY = 1;  // chroma height likewise (0 or 1)
  YuvMatrix matrix = YuvMatrix::kBt601;
  bool fullRange = false;  // luma and chroma 0-255 instead of 16-235 and 16-240
};

// The matrix a stream declares, or the usual guess when it declares none: BT.601 below 1280 pixels wide,
// BT.709 from there.
YuvMatrix MatrixFor(bool declared709, bool declared601, int width);

// Converts a width x height picture whose luma rows start at planes[0] and whose chroma rows start at planes[1]
// (Cb) and planes[2] (Cr), linesizes[i] bytes apart, into rows of width x 3 bytes blue, green, red: picture row
// r at firstRow + r * rowStep (a negative rowStep gives bottom-up rows). Bytes after each row's width x 3 are
// left as they are. Every colour is within one step of the exact conversion. False, with nothing written, when
// the processor lacks the vector instructions the fast conversion needs or the layout is not one of the above
// (the caller converts otherwise).
bool YuvToBgrRows(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
                  const YuvLayout& layout, std::uint8_t* firstRow, std::ptrdiff_t rowStep);
// The same into rows of width x 4 bytes blue, green, red and alpha 0xFF (X8R8G8B8 pixels in memory order).
bool YuvToBgraRows(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
                   const YuvLayout& layout, std::uint8_t* firstRow, std::ptrdiff_t rowStep);
// YuvToBgraRows into rows that already hold what YuvToBgraRows made of the picture `before` (planes and
// linesizes as above; the same size and layout): only the rows whose samples differ from before's are written,
// which leaves the rows as YuvToBgraRows would make them. A movie's still scenes repeat their pictures, whose
// conversion writes megabytes a frame. False, with nothing written, as YuvToBgraRows.
bool YuvToBgraChangedRows(const std::uint8_t* const planes[3], const int linesizes[3],
                          const std::uint8_t* const before[3], const int beforeLinesizes[3], int width, int height,
                          const YuvLayout& layout, std::uint8_t* firstRow, std::ptrdiff_t rowStep);

}  // namespace platform::dshow
