// A 5 x 7 pixel font built into the sheet program for its labels (every printable ASCII character), so that
// the sheet looks the same on every machine.
#pragma once

#include "tools/transition-sheet/png.h"

#include <string_view>

namespace orvane_tools::sheet {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

// Draws the text with its top-left corner at (x, y) in the colour, clipped to the image; a character the font
// lacks is drawn as a box. Returns the x after the text.
int DrawText(Image* image, int x, int y, std::string_view text, std::uint32_t colour);

}  // namespace orvane_tools::sheet
