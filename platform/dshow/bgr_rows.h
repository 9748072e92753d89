// Planar 4:2:0 pictures (limited-range BT.601, the colours libswscale gives such pictures by default) converted
// to 24-bit BGR rows in one pass, for the movie graph's frames.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::dshow {

// Converts a width x height picture whose luma rows start at planes[0] and whose chroma rows (half the width and
// height, rounded up) start at planes[1] (Cb) and planes[2] (Cr), linesizes[i] bytes apart, into rows of width x 3
// bytes blue, green, red: picture row r at firstRow + r * rowStep (a negative rowStep gives bottom-up rows).
// Bytes after each row's width x 3 are left as they are. False, with nothing written, when the processor lacks
// the vector instructions the fast conversion needs (the caller converts otherwise).
bool Yuv420ToBgrRows(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
                     std::uint8_t* firstRow, std::ptrdiff_t rowStep);

}  // namespace platform::dshow
