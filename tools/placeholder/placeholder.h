// The placeholder art of the sample game: plain pictures drawn from a list (a window frame, button sheets with
// short labels, the wait mark, the backlog's pictures) and written as the BMP files the game loads, with an
// ".alp" alpha file beside a picture that is not wholly opaque.
//
// List: one picture a line, "#" starts a comment. A line is the picture's file (relative to the output folder,
// "\" or "/"), its kind and key=value fields:
//   fill   w= h= colour=RRGGBB [alpha=0-255]                       one colour
//   frame  w= h= colour= border= [alpha=] [inset=]                 a panel with a border line and an inner line
//   mark   w= h= colour=                                           a downward triangle on a clear ground
//   sheet  cols= rows= cw= ch= colour= [labels=A|B|..] [hollow=]   a grid of button cells: column c carries label
//          [repeat=]                                               c; rows are the looks normal, pointed, pushed,
//                                                                  pushed and pointed, disabled (further rows
//                                                                  repeat them): a pushed cell is the chosen one,
//                                                                  lit in a pale gold rim, a disabled one dark
//                                                                  with dim ink; hollow=n keeps an n-pixel rim
//                                                                  and clears the inside; repeat=n writes the
//                                                                  label again every n pixels from the left
//                                                                  (a ticker that scrolls through its cell)
//   grid   cols= rows= cw= ch= colour=                             a grid of cells numbered 1, 2, ... row by row,
//                                                                  in a checker of two shades
//   noise  w= h= [alpha=] [seed=]                                  grey noise of one alpha, the same for a seed
//   dot    w= h= colour= radius= [x=] [y=]                         a soft round dot on a clear ground, centred at
//                                                                  (x, y) (the middle by default), its alpha
//                                                                  falling to 0 at the radius
//   streak w= h= colour= [y=] [thickness=]                         a soft light streak along the rows, centred on
//                                                                  row y (the middle by default): its alpha rises
//                                                                  from the left end to its brightest near the
//                                                                  right end and falls off across its thickness
//   slash  w= h= colour= dir=down|up|right|left [ground=RRGGBB]    a sword slash across the picture in the
//                                                                  direction, with an arrow head and the
//                                                                  direction's name, on a clear ground
//   spark  w= h= colour=                                           rays from the centre fading out, on black
//   strip  cw= ch= colours=RRGGBB|RRGGBB|..                        animation frames side by side, numbered
//                                                                  from 1, one colour each
//   figure w= h= colour=                                           a standing figure (head and body) on a clear
//                                                                  ground, with alpha
//   outline w= h= colour= [width=]                                 the rim of that figure, width pixels (3) either
//                                                                  side of its edge, black and clear elsewhere
//   sprite w= h= colour= shape=petal|flake|spark|dot|star         a soft particle on black, its alpha following
//                                                                  its brightness (for additive draws)
//   face   w= h= colour= skin= ex= ey= ew= eh= [labels=]         a character plate with a round face whose open
//                                                                  eyes fill the eye band (ex, ey, ew, eh)
//   eyes   cols= rows= cw= ch= colour=                             an eye sheet on the skin colour: columns open,
//                                                                  half shut, shut, looking aside (repeating)
//   place  w= h= sky= ground= [window=0|1]                        a place: sky (or wall) and ground parted at
//                                                                  the horizon, with window=1 a window in the wall
//   character w= h= colour= hair= skin= [mood=0-4]                 a standing character on a clear ground: body
//                                                                  in colour, hair in its own colour, a face
//                                                                  calm, smiling, sad, angry or surprised
//   event  w= h= sky= ground= colour= hair= skin= [mood=]          the character standing in the place
// The last three carry the file's name small in the bottom left corner, unless name=0 (a figure a menu screen
// stands beside its panels, where the name would read as a stray word).
// Any kind may carry words over it: texts="x,y:text|x,y,scale:text" [ink=RRGGBB] [textbox=RRGGBB]
// [textscale=1-8] writes each text with its top-left corner at (x, y) in the ink colour (f0f0f0), on a box of the
// textbox colour when one is given, at the item's scale or else textscale times the font's size (2).
// Any kind may carry pad="left,top": the picture as drawn moves that many pixels right and down, clear to its left
// and above; and boxes="x,y,w,h:RRGGBB|..": opaque rectangles over the kind, under the words. Both, like the
// words, are placed on the padded picture.
// Colours are hexadecimal RRGGBB. A value in double quotes may hold blanks (labels="SAVE HERE"). Labels are drawn
// with the tools' 5 x 7 font at twice its size (at its size when the lines would not fit their cell with a pixel
// to spare on every side, the cell's rim), centred in their cells; "\n" in a label starts a new line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Tools {

struct PlaceholderPicture {
  std::string file;  // as listed
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // width x height, top row first
  bool HasAlpha() const;
};

// Draws the picture of one list line; false (with the reason) for a line it cannot make.
bool DrawPlaceholder(const std::string& line, PlaceholderPicture* picture, std::string* error);
// Writes the picture below the folder (native path) as a 24-bit BMP and, when it has alpha, its ".alp" file.
bool WritePlaceholder(const PlaceholderPicture& picture, const std::string& folder, std::string* error);
// Every picture of the list file; errors name the list line.
bool WritePlaceholderList(const std::string& list, const std::string& folder, std::string* error);

}  // namespace VaduZiriZOV4er::Tools
