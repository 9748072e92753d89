#include "tools/placeholder/placeholder.h"

#include "graphics2d/blit/fill.h"
#include "graphics2d/surface/dib.h"
#include "graphics2d/surface/pixel_format.h"
#include "tools/transition-sheet/font.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace VaduZiriZOV4er::Tools {

namespace {

namespace G2D = Base::Graphics::Graphics2D;
namespace Font = orvane_tools::sheet;

constexpr int kMaxSide = 4096;
constexpr int kLabelScale = 2;
constexpr int kLabelMargin = 1;
constexpr std::uint32_t kChosenRim = 0xFFF0D070u;
constexpr int kRepeatMargin = 6;

struct Canvas {
  PlaceholderPicture* picture;
  std::string cut;  // the first words that would not be drawn whole (a label too wide for its cell, a text
                    // running off the picture)
  void Put(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= picture->width || y >= picture->height) return;
    picture->argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width) + static_cast<std::size_t>(x)] =
        argb;
  }
  void Fill(int x0, int y0, int x1, int y1, std::uint32_t argb) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Put(x, y, argb);
  }
  // A one-pixel outline of the rectangle.
  void Outline(int x0, int y0, int x1, int y1, std::uint32_t argb) {
    Fill(x0, y0, x1, y0 + 1, argb);
    Fill(x0, y1 - 1, x1, y1, argb);
    Fill(x0, y0, x0 + 1, y1, argb);
    Fill(x1 - 1, y0, x1, y1, argb);
  }
  // Text with its top-left corner at (x, y), each font pixel drawn as a square of `scale`.
  void Text(int x, int y, const std::string& text, int scale, std::uint32_t argb) {
    const int w = (static_cast<int>(text.size()) * Font::kGlyphAdvance - 1) * scale;
    if (x < 0 || y < 0 || x + w > picture->width || y + Font::kGlyphHeight * scale > picture->height) Cut(text);
    Font::Image glyphs(static_cast<int>(text.size()) * Font::kGlyphAdvance, Font::kGlyphHeight, 0);
    Font::DrawText(&glyphs, 0, 0, text, 0xFFFFFFFFu);
    for (int gy = 0; gy < glyphs.height; ++gy)
      for (int gx = 0; gx < glyphs.width; ++gx)
        if (glyphs.At(gx, gy) != 0) Fill(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, argb);
  }
  // The label centred in the rectangle: its lines (split at "\n") one under the other, each font pixel drawn as
  // a square of kLabelScale, or of 1 when a line would not fit the rectangle at that size with kLabelMargin
  // pixels to spare on every side (a cell's rim stays clear of the label's ink).
  void Label(int x0, int y0, int x1, int y1, const std::string& text, std::uint32_t argb) {
    if (text.empty()) return;
    const std::vector<std::string> lines = LabelLines(text);
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    const int widest = static_cast<int>(longest) * Font::kGlyphAdvance - 1, count = static_cast<int>(lines.size());
    const auto height = [&](int scale) { return count * (Font::kGlyphHeight + 2) * scale - 2 * scale; };
    const int scale = widest * kLabelScale <= x1 - x0 - 2 * kLabelMargin &&
                              height(kLabelScale) <= y1 - y0 - 2 * kLabelMargin
                          ? kLabelScale
                          : 1;
    if (widest > x1 - x0 || height(1) > y1 - y0) Cut(text);
    const int lineHeight = (Font::kGlyphHeight + 2) * scale;
    const int h = height(scale);
    int top = y0 + (y1 - y0 - h) / 2;
    for (const std::string& line : lines) {
      const int w = (static_cast<int>(line.size()) * Font::kGlyphAdvance - 1) * scale;
      Text(x0 + (x1 - x0 - w) / 2, top, line, scale, argb);
      top += lineHeight;
    }
  }
  void Cut(const std::string& text) {
    if (cut.empty()) cut = text;
  }
  static std::vector<std::string> LabelLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
        lines.emplace_back();
        ++i;
      } else {
        lines.back() += text[i];
      }
    }
    return lines;
  }
};

std::uint32_t Shade(std::uint32_t rgb, int percent) {
  auto channel = [&](int shift) {
    const int v = static_cast<int>((rgb >> shift) & 0xFF) * percent / 100;
    return static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

class Fields {
 public:
  // The fields after the file and the kind: key=value, split at blanks; a value in double quotes may hold
  // blanks (key="two words").
  bool Parse(std::istringstream& in, std::string* error) {
    std::string field;
    while (in >> field) {
      if (const std::size_t quote = field.find("=\""); quote != std::string::npos) {
        field.erase(quote + 1, 1);
        while (field.empty() || field.back() != '"') {
          std::string more;
          if (!std::getline(in, more, '"')) {
            *error = "a quoted value has no closing quote: " + field;
            return false;
          }
          field += more + '"';
        }
        field.pop_back();
      }
      const std::size_t eq = field.find('=');
      if (eq == std::string::npos || eq == 0) {
        *error = "a field is not key=value: " + field;
        return false;
      }
      m_Values[field.substr(0, eq)] = field.substr(eq + 1);
    }
    return true;
  }
  // A decimal number in [low, high]; false (with the reason) when missing or outside.
  bool Int(const std::string& key, int low, int high, int* out, std::string* error, const int* fallback = nullptr) {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) {
      if (fallback != nullptr) {
        *out = *fallback;
        return true;
      }
      *error = "missing " + key + "=";
      return false;
    }
    char* end = nullptr;
    const long value = std::strtol(it->second.c_str(), &end, 10);
    if (it->second.empty() || *end != '\0' || value < low || value > high) {
      *error = key + "= must be a number from " + std::to_string(low) + " to " + std::to_string(high);
      return false;
    }
    *out = static_cast<int>(value);
    return true;
  }
  bool Colour(const std::string& key, std::uint32_t* out, std::string* error) {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) {
      *error = "missing " + key + "=";
      return false;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(it->second.c_str(), &end, 16);
    if (it->second.size() != 6 || *end != '\0') {
      *error = key + "= must be six hexadecimal digits";
      return false;
    }
    *out = 0xFF000000u | static_cast<std::uint32_t>(value);
    return true;
  }
  std::string Text(const std::string& key) const {
    auto it = m_Values.find(key);
    return it == m_Values.end() ? std::string() : it->second;
  }

 private:
  std::map<std::string, std::string> m_Values;
};

void Start(PlaceholderPicture* picture, int width, int height) {
  picture->width = width;
  picture->height = height;
  picture->argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

std::uint32_t WithAlpha(std::uint32_t argb, int alpha) {
  return (argb & 0xFFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
}

std::vector<std::string> SplitLabels(const std::string& text) {
  std::vector<std::string> labels;
  std::string label;
  std::istringstream in(text);
  while (std::getline(in, label, '|')) labels.push_back(label);
  return labels;
}

// The cell fields of the grid kinds: columns, rows, cell size and colour, the whole no larger than kMaxSide.
bool ReadCells(Fields& fields, const std::string& kind, int* cols, int* rows, int* cw, int* ch, std::uint32_t* colour,
               std::string* error) {
  if (!fields.Int("cols", 1, 64, cols, error) || !fields.Int("rows", 1, 64, rows, error) ||
      !fields.Int("cw", 4, kMaxSide, cw, error) || !fields.Int("ch", 4, kMaxSide, ch, error) ||
      !fields.Colour("colour", colour, error))
    return false;
  if (*cols * *cw > kMaxSide || *rows * *ch > kMaxSide) {
    *error = "the " + kind + " is larger than " + std::to_string(kMaxSide) + " pixels";
    return false;
  }
  return true;
}

// Whether (x, y) lies inside the standing figure of a w x h picture: a round head over an oval body cut off
// at the bottom.
bool InFigure(int x, int y, int w, int h) {
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  const double cx = w / 2.0, px = x + 0.5, py = y + 0.5;
  const double head = w * 0.2, headY = h * 0.2;
  if ((px - cx) * (px - cx) + (py - headY) * (py - headY) <= head * head) return true;
  const double rx = w * 0.42, ry = h * 0.55, bodyY = h * 0.95;
  const double ex = (px - cx) / rx, ey = (py - bodyY) / ry;
  return py <= h && ex * ex + ey * ey <= 1.0;
}

// The picture's file name (without folder and extension), small in its bottom left corner: twice the font's
// size when that takes at most half the picture's width, else its size.
void CornerLabel(Canvas& canvas, int w, int h) {
  std::string name = canvas.picture->file;
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(0, dot);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Font::Image glyphs(static_cast<int>(name.size()) * Font::kGlyphAdvance, Font::kGlyphHeight, 0);
  Font::DrawText(&glyphs, 0, 0, name, 0xFFFFFFFFu);
  const int scale = (glyphs.width + 4) * 2 <= w / 2 ? 2 : 1;
  const int left = 3, top = h - 3 - glyphs.height * scale;
  canvas.Fill(left - 2, top - 2, left + glyphs.width * scale + 1, h - 1, 0xFF181818u);
  for (int y = 0; y < glyphs.height; ++y)
    for (int x = 0; x < glyphs.width; ++x)
      if (glyphs.At(x, y) != 0)
        canvas.Fill(left + x * scale, top + y * scale, left + (x + 1) * scale, top + (y + 1) * scale, 0xFFF0F0F0u);
}

// A place: the sky (or a wall) from its colour at the top to a lighter shade at the horizon, the ground below
// the horizon darkening towards the bottom, and with window=1 a window in the wall showing a pale sky.
void DrawPlace(Canvas& canvas, int x0, int y0, int w, int h, std::uint32_t sky, std::uint32_t ground, bool window) {
  const int horizon = h * 62 / 100;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t c = y < horizon ? Shade(sky, 70 + 60 * y / std::max(horizon, 1))
                                        : Shade(ground, 110 - 50 * (y - horizon) / std::max(h - horizon, 1));
    canvas.Fill(x0, y0 + y, x0 + w, y0 + y + 1, c);
  }
  canvas.Fill(x0, y0 + horizon, x0 + w, y0 + horizon + std::max(h / 180, 1), Shade(ground, 40));
  if (!window) return;
  const int wx = x0 + w * 60 / 100, wy = y0 + h * 12 / 100, ww = w * 26 / 100, wh = h * 36 / 100;
  canvas.Fill(wx, wy, wx + ww, wy + wh, 0xFFB8D8F0u);
  const int bar = std::max(w / 160, 1);
  canvas.Fill(wx - bar, wy - bar, wx + ww + bar, wy, Shade(sky, 40));
  canvas.Fill(wx - bar, wy + wh, wx + ww + bar, wy + wh + bar, Shade(sky, 40));
  canvas.Fill(wx - bar, wy, wx, wy + wh, Shade(sky, 40));
  canvas.Fill(wx + ww, wy, wx + ww + bar, wy + wh, Shade(sky, 40));
  canvas.Fill(wx + ww / 2 - bar / 2, wy, wx + ww / 2 + bar - bar / 2, wy + wh, Shade(sky, 40));
}

// A standing character in the rectangle: the figure's body in its clothes' colour, the head in the skin colour
// under hair of the character's own colour, and a face whose eyes and mouth follow the mood (0 calm, 1 smiling,
// 2 sad, 3 angry, 4 surprised).
void DrawCharacter(Canvas& canvas, int x0, int y0, int w, int h, std::uint32_t clothes, std::uint32_t hair,
                   std::uint32_t skin, int mood) {
  const double cx = w / 2.0, headR = w * 0.2, headY = h * 0.2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!InFigure(x, y, w, h)) continue;
      const double dx = x + 0.5 - cx, dy = y + 0.5 - headY;
      const bool head = dx * dx + dy * dy <= headR * headR;
      std::uint32_t c = head ? skin : Shade(clothes, 70 + 40 * (h - y) / h);
      // Hair: the top of the head and a fringe down the sides.
      if (head && (dy < -headR * 0.35 || std::abs(dx) > headR * 0.78)) c = hair;
      canvas.Put(x0 + x, y0 + y, c);
    }
  const int fx = x0 + static_cast<int>(cx), fy = y0 + static_cast<int>(headY);
  const int eyeDx = static_cast<int>(headR * 0.38), eyeR = std::max(static_cast<int>(headR * 0.1), 1);
  const std::uint32_t ink = 0xFF202020u;
  for (int side = -1; side <= 1; side += 2) {
    const int ex = fx + side * eyeDx;
    if (mood == 1) {  // smiling: closed arcs
      canvas.Fill(ex - eyeR, fy - eyeR / 2, ex + eyeR + 1, fy - eyeR / 2 + std::max(eyeR / 2, 1), ink);
    } else {
      const int r = mood == 4 ? eyeR * 3 / 2 : eyeR;
      canvas.Fill(ex - r, fy - r, ex + r + 1, fy + r + 1, ink);
    }
    // Brows: slanted down to the middle when angry, up to the middle when sad.
    const int browY = fy - eyeR * 3, tilt = mood == 3 ? 1 : mood == 2 ? -1 : 0;
    for (int i = -eyeR * 2; i <= eyeR * 2; ++i)
      canvas.Fill(ex + i, browY + tilt * side * i / 3, ex + i + 1, browY + tilt * side * i / 3 + std::max(eyeR / 2, 1), Shade(hair, 60));
  }
  const int my = fy + static_cast<int>(headR * 0.45), mw = static_cast<int>(headR * 0.35);
  const std::uint32_t lips = 0xFF903030u;
  for (int i = -mw; i <= mw; ++i) {
    int off = 0;
    if (mood == 1) off = (mw * mw - i * i) / std::max(mw * 2, 1);         // a smile curves down in the middle
    if (mood == 2 || mood == 3) off = -(mw * mw - i * i) / std::max(mw * 3, 1);  // a frown curves up
    canvas.Fill(fx + i, my + off, fx + i + 1, my + off + std::max(eyeR / 2, 1), lips);
  }
  if (mood == 4) canvas.Fill(fx - eyeR, my - eyeR, fx + eyeR + 1, my + eyeR + 1, lips);
}


// Brightness 0-1 of a particle shape at (u, v), both -1 to 1 across the sprite.
double ShapeLevel(const std::string& shape, double u, double v) {
  const double r = std::sqrt(u * u + v * v);
  const double a = std::atan2(v, u);
  const auto soft = [](double edge) { return std::clamp(edge, 0.0, 1.0); };
  if (shape == "dot") return soft((1.0 - r) * 2.0);
  if (shape == "petal") {
    // A leaf along the diagonal, pointed at both ends.
    const double s = (u + v) / std::sqrt(2.0), t = (v - u) / std::sqrt(2.0);
    const double half = 0.45 * (1.0 - s * s);
    return half <= 0.0 ? 0.0 : soft((half - std::abs(t)) * 6.0) * soft((1.0 - std::abs(s)) * 4.0);
  }
  if (shape == "flake") {
    // Six thin arms and a small core.
    const double arm = std::abs(std::sin(3.0 * a));
    return std::max(soft((0.25 - r) * 6.0), soft((0.12 - arm * r) * 10.0) * soft((1.0 - r) * 4.0));
  }
  if (shape == "spark") return soft(1.0 - r) * soft(1.0 - r) + soft((0.08 - std::min(std::abs(u), std::abs(v))) * 8.0) * soft(1.0 - r);
  if (shape == "star") {
    const double edge = 0.45 + 0.5 * std::pow(std::abs(std::cos(2.5 * a)), 3.0);
    return soft((edge - r) * 4.0);
  }
  return -1.0;
}

// A pair of eyes in the look of the eye sheets (0 open, 1 half shut, 2 shut, 3 looking aside) over the skin
// colour, filling the rectangle.
void DrawEyes(Canvas& canvas, int x0, int y0, int w, int h, int look, std::uint32_t skin, std::uint32_t ink) {
  canvas.Fill(x0, y0, x0 + w, y0 + h, skin);
  const int rx = std::max(w / 8, 1), ry = std::max(h * 3 / 8, 1);
  for (int eye = 0; eye < 2; ++eye) {
    const int cx = x0 + w * (1 + 2 * eye) / 4, cy = y0 + h / 2;
    if (look == 2) {  // shut: one line
      canvas.Fill(cx - rx, cy, cx + rx, cy + std::max(h / 10, 1), ink);
      continue;
    }
    const int top = look == 1 ? cy : cy - ry;  // half shut: the lower half only
    for (int y = top; y <= cy + ry; ++y)
      for (int x = cx - rx; x <= cx + rx; ++x) {
        const double dx = static_cast<double>(x - cx) / rx, dy = static_cast<double>(y - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) canvas.Put(x, y, 0xFFFFFFFFu);
      }
    const int pupil = std::max(rx / 2, 1), px = cx + (look == 3 ? rx - pupil : 0);
    canvas.Fill(px - pupil / 2, std::max(top, cy - pupil / 2), px + pupil / 2 + 1, cy + pupil / 2 + 1, ink);
  }
}

// A sword slash: a band with a white core from one side to the opposite side in the direction given (down, up,
// right or left, the way a wipe uncovers it), an arrow head at its end and the direction's name near the top, on
// a clear ground or the ground colour.
bool DrawSlash(Fields& fields, Canvas& canvas, int w, int h, std::uint32_t colour, std::string* error) {
  const std::string dir = fields.Text("dir");
  const std::string ground = fields.Text("ground");
  std::uint32_t groundColour = 0;
  if (!ground.empty() && !fields.Colour("ground", &groundColour, error)) return false;
  // Start and end of the stroke, as fractions of the picture.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (dir == "down") {
    x0 = 0.2, y0 = 0.0, x1 = 0.8, y1 = 1.0;
  } else if (dir == "up") {
    x0 = 0.2, y0 = 1.0, x1 = 0.8, y1 = 0.0;
  } else if (dir == "right") {
    x0 = 0.0, y0 = 0.2, x1 = 1.0, y1 = 0.8;
  } else if (dir == "left") {
    x0 = 1.0, y0 = 0.2, x1 = 0.0, y1 = 0.8;
  } else {
    *error = "dir= must be down, up, right or left";
    return false;
  }
  x0 *= w, y0 *= h, x1 *= w, y1 *= h;
  const double half = std::max(3.0, std::min(w, h) / 20.0);
  const double ex = x1 - x0, ey = y1 - y0, length2 = ex * ex + ey * ey;
  const double ux = ex / std::sqrt(length2), uy = ey / std::sqrt(length2);
  // The arrow head: a triangle back from the end, three band widths wide.
  const double headLength = std::min(w, h) / 6.0, tipX = x1 - ux * half, tipY = y1 - uy * half;
  for (int y = 0; y < canvas.picture->height; ++y) {
    for (int x = 0; x < canvas.picture->width; ++x) {
      const double px = x + 0.5 - x0, py = y + 0.5 - y0;
      const double t = std::clamp((px * ex + py * ey) / length2, 0.0, 1.0);
      const double dx = px - t * ex, dy = py - t * ey, d = std::sqrt(dx * dx + dy * dy);
      const double back = (tipX - (x + 0.5)) * ux + (tipY - (y + 0.5)) * uy;
      const double side = std::abs((x + 0.5 - tipX) * -uy + (y + 0.5 - tipY) * ux);
      std::uint32_t argb = groundColour;
      if (back >= 0 && back <= headLength && side <= back * 0.6 + half) argb = colour;
      if (d <= half) argb = d <= half / 3.0 ? 0xFFFFFFFFu : colour;
      canvas.Put(x, y, argb);
    }
  }
  std::string label = dir;
  std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::toupper(c); });
  canvas.Label(0, 0, w, h / 3, label, 0xFFFFFFFFu);
  return true;
}

// The soft kinds: noise, dot and streak.
bool DrawSoft(const std::string& kind, Fields& fields, PlaceholderPicture* picture, std::string* error) {
  int w = 0, h = 0;
  if (!fields.Int("w", 1, kMaxSide, &w, error) || !fields.Int("h", 1, kMaxSide, &h, error)) return false;
  Start(picture, w, h);
  Canvas canvas{picture, {}};
  if (kind == "noise") {
    const int opaque = 255, noSeed = 1;
    int alpha = 0, seed = 0;
    if (!fields.Int("alpha", 0, 255, &alpha, error, &opaque) || !fields.Int("seed", 0, 0x7FFFFFFF, &seed, error, &noSeed))
      return false;
    std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761u + 1u;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        state = state * 1664525u + 1013904223u;  // a plain LCG: the same noise for a seed
        canvas.Put(x, y, WithAlpha((state >> 24) * 0x010101u, alpha));
      }
    return true;
  }
  std::uint32_t colour = 0;
  if (!fields.Colour("colour", &colour, error)) return false;
  // The clear ground keeps the colour, so that a filtered edge fades without a dark rim.
  canvas.Fill(0, 0, w, h, WithAlpha(colour, 0));
  const int midX = w / 2, midY = h / 2;
  if (kind == "dot") {
    int radius = 0, cx = 0, cy = 0;
    if (!fields.Int("radius", 1, kMaxSide, &radius, error) || !fields.Int("x", 0, w - 1, &cx, error, &midX) ||
        !fields.Int("y", 0, h - 1, &cy, error, &midY))
      return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double d = std::hypot(x - cx, y - cy) / radius;
        if (d < 1.0) canvas.Put(x, y, WithAlpha(colour, static_cast<int>(255.0 * (1.0 - d * d))));
      }
    return true;
  }
  // streak
  const int defaultThickness = 4;
  int cy = 0, thickness = 0;
  if (!fields.Int("y", 0, h - 1, &cy, error, &midY) || !fields.Int("thickness", 1, kMaxSide, &thickness, error, &defaultThickness))
    return false;
  for (int y = 0; y < h; ++y) {
    const double across = std::abs(y - cy) / (thickness / 2.0 + 0.5);
    if (across >= 1.0) continue;
    for (int x = 0; x < w; ++x) {
      // Brightest at 85 % of the length, fading to both ends.
      const double t = static_cast<double>(x) / std::max(1, w - 1);
      const double along = t < 0.85 ? t / 0.85 : (1.0 - t) / 0.15;
      canvas.Put(x, y, WithAlpha(colour, static_cast<int>(255.0 * along * (1.0 - across * across))));
    }
  }
  return true;
}

}  // namespace

bool PlaceholderPicture::HasAlpha() const {
  return std::any_of(argb.begin(), argb.end(), [](std::uint32_t p) { return (p >> 24) != 0xFF; });
}

namespace {

// The picture of one kind (every kind but the soft ones, which DrawSoft draws).
bool DrawKind(const std::string& kind, Fields& fields, Canvas& canvas, std::string* error) {
  PlaceholderPicture* picture = canvas.picture;
  const int opaque = 255;
  int w = 0, h = 0, alpha = 0;
  std::uint32_t colour = 0;
  if (kind == "fill" || kind == "frame" || kind == "mark" || kind == "figure" || kind == "outline" ||
      kind == "sprite") {
    if (!fields.Int("w", 1, kMaxSide, &w, error) || !fields.Int("h", 1, kMaxSide, &h, error) ||
        !fields.Colour("colour", &colour, error) || !fields.Int("alpha", 0, 255, &alpha, error, &opaque))
      return false;
    Start(picture, w, h);
  }
  if (kind == "fill") {
    canvas.Fill(0, 0, w, h, WithAlpha(colour, alpha));
    return true;
  }
  if (kind == "frame") {
    std::uint32_t border = 0;
    const int defaultInset = 6;
    int inset = 0;
    if (!fields.Colour("border", &border, error) || !fields.Int("inset", 0, kMaxSide, &inset, error, &defaultInset))
      return false;
    canvas.Fill(0, 0, w, h, WithAlpha(colour, alpha));
    canvas.Outline(0, 0, w, h, border);
    canvas.Outline(1, 1, w - 1, h - 1, border);
    if (inset * 2 < std::min(w, h)) canvas.Outline(inset, inset, w - inset, h - inset, WithAlpha(border, alpha));
    return true;
  }
  if (kind == "mark") {
    // A triangle pointing down, centred, with a darker rim; the rest is clear.
    for (int y = 0; y < h; ++y) {
      const int half = (h - y) * w / (2 * h);
      for (int x = w / 2 - half; x < w / 2 + half; ++x) canvas.Put(x, y, colour);
    }
    return true;
  }
  if (kind == "figure") {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (InFigure(x, y, w, h)) canvas.Put(x, y, Shade(colour, 60 + 40 * (h - y) / h));
    return true;
  }
  if (kind == "outline") {
    const int defaultWidth = 3;
    int width = 0;
    if (!fields.Int("width", 1, 32, &width, error, &defaultWidth)) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool in = InFigure(x, y, w, h);
        bool rim = false;
        for (int dy = -width; dy <= width && !rim; ++dy)
          for (int dx = -width; dx <= width && !rim; ++dx)
            rim = dx * dx + dy * dy <= width * width && InFigure(x + dx, y + dy, w, h) != in;
        if (rim) canvas.Put(x, y, colour);
      }
    return true;
  }
  if (kind == "sprite") {
    const std::string shape = fields.Text("shape");
    if (ShapeLevel(shape, 0.0, 0.0) < 0.0) {
      *error = "shape= must be petal, flake, spark, dot or star";
      return false;
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double level = ShapeLevel(shape, (x + 0.5) * 2.0 / w - 1.0, (y + 0.5) * 2.0 / h - 1.0);
        const int percent = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * 100.0));
        canvas.Put(x, y, WithAlpha(Shade(colour, percent), percent * 255 / 100));
      }
    return true;
  }
  int cols = 0, rows = 0, cw = 0, ch = 0;
  if ((kind == "sheet" || kind == "grid") && !ReadCells(fields, kind, &cols, &rows, &cw, &ch, &colour, error))
    return false;
  if (kind == "sheet") {
    const int noHollow = 0, noRepeat = 0;
    int hollow = 0, repeat = 0;
    if (!fields.Int("hollow", 0, kMaxSide, &hollow, error, &noHollow) ||
        !fields.Int("repeat", 0, kMaxSide, &repeat, error, &noRepeat))
      return false;
    Start(picture, cols * cw, rows * ch);
    const std::vector<std::string> labels = SplitLabels(fields.Text("labels"));
    // Normal, pointed, pushed, pushed and pointed, disabled. A pushed button is the chosen one of its row (a
    // settings option, the current tab, page or menu item): lit, with a rim of the chosen colour, where a
    // disabled one is dark with dim ink.
    constexpr int kFace[] = {100, 140, 125, 155, 40};
    constexpr int kInk[] = {230, 255, 255, 255, 120};
    for (int r = 0; r < rows; ++r) {
      const int look = r % 5;
      const bool chosen = look == 2 || look == 3;
      for (int c = 0; c < cols; ++c) {
        const int x0 = c * cw, y0 = r * ch;
        canvas.Fill(x0, y0, x0 + cw, y0 + ch, Shade(colour, kFace[look]));
        canvas.Outline(x0, y0, x0 + cw, y0 + ch, chosen ? kChosenRim : Shade(colour, 180));
        if (chosen) canvas.Outline(x0 + 1, y0 + 1, x0 + cw - 1, y0 + ch - 1, kChosenRim);
        const std::string label = c < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(c)] : "";
        const std::uint32_t ink = 0xFF000000u | static_cast<std::uint32_t>(kInk[look]) * 0x010101u;
        if (repeat > 0 && !label.empty()) {
          // A ticker: the label again every `repeat` pixels from the cell's left edge, each copy whole.
          const int w = (static_cast<int>(label.size()) * Font::kGlyphAdvance - 1) * kLabelScale;
          for (int x = kRepeatMargin; x + w <= cw - kRepeatMargin; x += repeat)
            canvas.Label(x0 + x, y0, x0 + x + w + 2 * kLabelMargin, y0 + ch, label, ink);
        } else {
          canvas.Label(x0, y0, x0 + cw, y0 + ch, label, ink);
        }
        // A hollow cell keeps a rim of that width and is clear inside (a frame drawn over a picture).
        if (hollow > 0 && hollow * 2 < std::min(cw, ch))
          canvas.Fill(x0 + hollow, y0 + hollow, x0 + cw - hollow, y0 + ch - hollow, 0);
      }
    }
    return true;
  }
  if (kind == "grid") {
    // Numbered cells in a checker of two shades, so that a cell moved out of its place is easy to see.
    Start(picture, cols * cw, rows * ch);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        const int x0 = c * cw, y0 = r * ch;
        canvas.Fill(x0, y0, x0 + cw, y0 + ch, Shade(colour, (r + c) % 2 == 0 ? 100 : 60));
        canvas.Outline(x0, y0, x0 + cw, y0 + ch, Shade(colour, 180));
        canvas.Label(x0, y0, x0 + cw, y0 + ch, std::to_string(r * cols + c + 1), 0xFFF0F0F0u);
      }
    }
    return true;
  }
  if (kind == "strip") {
    // The frames of an animation side by side, numbered from 1, each of its own colour.
    const std::vector<std::string> colours = SplitLabels(fields.Text("colours"));
    int cw = 0, ch = 0;
    if (!fields.Int("cw", 4, kMaxSide, &cw, error) || !fields.Int("ch", 4, kMaxSide, &ch, error)) return false;
    if (colours.empty() || colours.size() > 64 || static_cast<int>(colours.size()) * cw > kMaxSide) {
      *error = "a strip needs 1 to 64 colours= and at most " + std::to_string(kMaxSide) + " pixels";
      return false;
    }
    Start(picture, static_cast<int>(colours.size()) * cw, ch);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      char* end = nullptr;
      const unsigned long rgb = std::strtoul(colours[i].c_str(), &end, 16);
      if (colours[i].size() != 6 || *end != '\0') {
        *error = "colours= must be six hexadecimal digits each";
        return false;
      }
      const int x0 = static_cast<int>(i) * cw;
      const std::uint32_t colour = 0xFF000000u | static_cast<std::uint32_t>(rgb);
      canvas.Fill(x0, 0, x0 + cw, ch, colour);
      canvas.Outline(x0, 0, x0 + cw, ch, 0xFFF0F0F0u);
      canvas.Label(x0, 0, x0 + cw, ch, std::to_string(i + 1), 0xFFF0F0F0u);
    }
    return true;
  }
  if (kind == "place" || kind == "character" || kind == "event") {
    // The sample's scenes: a place, a standing character, or an event picture with the character in the place.
    std::uint32_t sky = 0, ground = 0, hair = 0, skin = 0;
    int window = 0, mood = 0, named = 1;
    const int none = 0, one = 1;
    const bool place = kind != "character", person = kind != "place";
    if (!fields.Int("w", 8, kMaxSide, &w, error) || !fields.Int("h", 8, kMaxSide, &h, error) ||
        !fields.Int("name", 0, 1, &named, error, &one) ||
        (place && (!fields.Colour("sky", &sky, error) || !fields.Colour("ground", &ground, error) ||
                   !fields.Int("window", 0, 1, &window, error, &none))) ||
        (person && (!fields.Colour("colour", &colour, error) || !fields.Colour("hair", &hair, error) ||
                    !fields.Colour("skin", &skin, error) || !fields.Int("mood", 0, 4, &mood, error, &none))))
      return false;
    Start(picture, w, h);
    if (place) DrawPlace(canvas, 0, 0, w, h, sky, ground, window != 0);
    if (kind == "character") DrawCharacter(canvas, 0, 0, w, h, colour, hair, skin, mood);
    if (kind == "event") DrawCharacter(canvas, w * 3 / 10, h / 8, w * 2 / 5, h * 7 / 8, colour, hair, skin, mood);
    if (named != 0) CornerLabel(canvas, w, h);
    return true;
  }
  if (kind == "face") {
    // A standing character: a plate with its label and a round face whose open eyes fill the eye band.
    std::uint32_t skin = 0;
    int ex = 0, ey = 0, ew = 0, eh = 0;
    if (!fields.Int("w", 8, kMaxSide, &w, error) || !fields.Int("h", 8, kMaxSide, &h, error) ||
        !fields.Colour("colour", &colour, error) || !fields.Colour("skin", &skin, error) ||
        !fields.Int("ex", 0, kMaxSide, &ex, error) || !fields.Int("ey", 0, kMaxSide, &ey, error) ||
        !fields.Int("ew", 4, kMaxSide, &ew, error) || !fields.Int("eh", 4, kMaxSide, &eh, error))
      return false;
    if (ex + ew > w || ey + eh > h) {
      *error = "the eye band lies outside the picture";
      return false;
    }
    Start(picture, w, h);
    canvas.Fill(0, 0, w, h, colour);
    canvas.Outline(0, 0, w, h, Shade(colour, 180));
    const int cx = ex + ew / 2, cy = ey + eh / 2, r = ew * 5 / 8;
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) canvas.Put(x, y, skin);
    DrawEyes(canvas, ex, ey, ew, eh, 0, skin, 0xFF202020u);
    canvas.Fill(cx - r / 4, cy + r / 2, cx + r / 4, cy + r / 2 + 3, Shade(skin, 50));
    canvas.Label(0, cy + r, w, h, fields.Text("labels"), 0xFFF0F0F0u);
    return true;
  }
  if (kind == "eyes") {
    // An eye sheet: one row of the looks open, half shut, shut and aside, on the skin colour.
    if (!ReadCells(fields, kind, &cols, &rows, &cw, &ch, &colour, error)) return false;
    Start(picture, cols * cw, rows * ch);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) DrawEyes(canvas, c * cw, r * ch, cw, ch, c % 4, colour, 0xFF202020u);
    return true;
  }
  if (kind == "slash" || kind == "spark") {
    if (!fields.Int("w", 1, kMaxSide, &w, error) || !fields.Int("h", 1, kMaxSide, &h, error) ||
        !fields.Colour("colour", &colour, error))
      return false;
    Start(picture, w, h);
  }
  if (kind == "slash") return DrawSlash(fields, canvas, w, h, colour, error);
  if (kind == "spark") {
    // Rays from the centre fading outwards, on black (drawn additively, black adds nothing).
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double f = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy) / r);
        const bool ray = std::min({std::abs(dx), std::abs(dy), std::abs(std::abs(dx) - std::abs(dy)) * 0.7}) < 2.0;
        const double v = std::clamp(f * f + (ray ? f * 0.8 : 0.0), 0.0, 1.0);
        canvas.Put(x, y, Shade(colour, static_cast<int>(v * 100.0)));
      }
    }
    return true;
  }
  if (kind == "noise" || kind == "dot" || kind == "streak") return DrawSoft(kind, fields, picture, error);
  *error = "unknown kind " + kind;
  return false;
}

// pad="left,top" on any kind: the picture as drawn moves right and down by that many pixels, clear to its left
// and above (a caption drawn lower than the place a screen puts it, a panel that keeps clear of what a screen
// draws at its top-left corner). Boxes and texts are placed on the padded picture.
bool PadPicture(Fields& fields, PlaceholderPicture* picture, std::string* error) {
  const std::string pad = fields.Text("pad");
  if (pad.empty()) return true;
  int left = 0, top = 0, used = 0;
  if (std::sscanf(pad.c_str(), "%d,%d%n", &left, &top, &used) != 2 || used != static_cast<int>(pad.size()) ||
      left < 0 || top < 0 || picture->width + left > kMaxSide || picture->height + top > kMaxSide) {
    *error = "pad= must be left,top with the picture no larger than " + std::to_string(kMaxSide) + " pixels";
    return false;
  }
  const PlaceholderPicture drawn = *picture;
  Start(picture, drawn.width + left, drawn.height + top);
  for (int y = 0; y < drawn.height; ++y)
    std::copy_n(drawn.argb.begin() + static_cast<std::ptrdiff_t>(y) * drawn.width, drawn.width,
                picture->argb.begin() + static_cast<std::ptrdiff_t>(y + top) * picture->width + left);
  return true;
}

// boxes="x,y,w,h:RRGGBB|..." on any kind: opaque rectangles of their colours (a slider's track on its panel, the
// face of one cell of a hollow sheet), drawn over the kind and under the texts.
bool DrawBoxes(Fields& fields, Canvas& canvas, std::string* error) {
  for (const std::string& item : SplitLabels(fields.Text("boxes"))) {
    int x = 0, y = 0, w = 0, h = 0, used = 0;
    unsigned rgb = 0;
    const PlaceholderPicture& p = *canvas.picture;
    if (std::sscanf(item.c_str(), "%d,%d,%d,%d:%n", &x, &y, &w, &h, &used) != 4 || used == 0 ||
        item.size() != static_cast<std::size_t>(used) + 6 ||
        item.find_first_not_of("0123456789abcdefABCDEF", static_cast<std::size_t>(used)) != std::string::npos ||
        std::sscanf(item.c_str() + used, "%6x", &rgb) != 1 || x < 0 || y < 0 || w < 1 || h < 1 || x + w > p.width ||
        y + h > p.height) {
      *error = "boxes= items must be x,y,w,h:RRGGBB inside the picture: " + item;
      return false;
    }
    canvas.Fill(x, y, x + w, y + h, 0xFF000000u | rgb);
  }
  return true;
}

// The words written over any kind: texts="x,y:text|x,y,scale:text" (top-left corners), in the ink colour (f0f0f0),
// at textscale times the font's size (2) or the item's own scale, each on a box of the textbox colour when one is
// given.
bool DrawTexts(Fields& fields, Canvas& canvas, std::string* error) {
  const std::string texts = fields.Text("texts");
  if (texts.empty()) return true;
  const int defaultScale = kLabelScale;
  int textScale = 0;
  std::uint32_t ink = 0xFFF0F0F0u, box = 0;
  const bool boxed = !fields.Text("textbox").empty();
  if (!fields.Int("textscale", 1, 8, &textScale, error, &defaultScale) ||
      (!fields.Text("ink").empty() && !fields.Colour("ink", &ink, error)) ||
      (boxed && !fields.Colour("textbox", &box, error)))
    return false;
  for (const std::string& item : SplitLabels(texts)) {
    int x = 0, y = 0, used = 0, scale = textScale;
    if (std::sscanf(item.c_str(), "%d,%d,%d:%n", &x, &y, &scale, &used) != 3 || used == 0) {
      scale = textScale;
      used = 0;
      if (std::sscanf(item.c_str(), "%d,%d:%n", &x, &y, &used) != 2) used = 0;
    }
    if (used == 0 || scale < 1 || scale > 8) {
      *error = "texts= items must be x,y:text or x,y,scale:text: " + item;
      return false;
    }
    const std::string text = item.substr(static_cast<std::size_t>(used));
    const int w = (static_cast<int>(text.size()) * Font::kGlyphAdvance - 1) * scale, h = Font::kGlyphHeight * scale;
    if (boxed) canvas.Fill(x - 2 * scale, y - 2 * scale, x + w + 2 * scale, y + h + 2 * scale, box);
    canvas.Text(x, y, text, scale, ink);
  }
  return true;
}

}  // namespace

bool DrawPlaceholder(const std::string& line, PlaceholderPicture* picture, std::string* error) {
  std::istringstream in(line);
  std::string kind;
  if (!(in >> picture->file >> kind)) {
    *error = "a line needs a file and a kind";
    return false;
  }
  Fields fields;
  Canvas canvas{picture, {}};
  if (!fields.Parse(in, error) || !DrawKind(kind, fields, canvas, error) || !PadPicture(fields, picture, error) ||
      !DrawBoxes(fields, canvas, error) || !DrawTexts(fields, canvas, error))
    return false;
  // A word cut off would read as another one ("PLAY" as "LAY"): the line is refused instead.
  if (!canvas.cut.empty()) {
    *error = "\"" + canvas.cut + "\" is not drawn whole: it does not fit its cell or runs off the picture";
    return false;
  }
  return true;
}

bool WritePlaceholder(const PlaceholderPicture& picture, const std::string& folder, std::string* error) {
  std::string relative = picture.file;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (relative.empty() || relative[0] == '/' || relative.find("..") != std::string::npos) {
    *error = "the file must lie below the output folder: " + picture.file;
    return false;
  }
  const std::filesystem::path path = std::filesystem::path(folder) / relative;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);

  G2D::CDIB dib;
  if (!dib.Create(picture.width, picture.height, false, false, G2D::Fmt::X8R8G8B8, false)) {
    *error = "cannot make a surface of " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
    return false;
  }
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dib.GetBits() + static_cast<std::ptrdiff_t>(y) * dib.GetPitch());
    for (int x = 0; x < picture.width; ++x)
      row[x] = picture.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                            static_cast<std::size_t>(x)] |
               0xFF000000u;
  }
  if (!G2D::SaveSurfaceAsBMP(&dib, path.string().c_str())) {
    *error = "cannot write " + path.string();
    return false;
  }
  std::filesystem::path alpha = path;
  alpha.replace_extension(".alp");
  if (!picture.HasAlpha()) {
    std::filesystem::remove(alpha, ec);
    return true;
  }
  // One byte a pixel, top row first, no padding.
  std::vector<char> bytes(picture.argb.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(picture.argb[i] >> 24);
  const std::filesystem::path temp = alpha.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      *error = "cannot write " + temp.string();
      return false;
    }
  }
  std::filesystem::rename(temp, alpha, ec);
  if (ec) {
    *error = "cannot write " + alpha.string();
    return false;
  }
  return true;
}

bool WritePlaceholderList(const std::string& list, const std::string& folder, std::string* error) {
  std::ifstream in(list);
  if (!in) {
    *error = "cannot read " + list;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    PlaceholderPicture picture;
    std::string why;
    if (!DrawPlaceholder(line, &picture, &why) || !WritePlaceholder(picture, folder, &why)) {
      *error = list + ":" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace VaduZiriZOV4er::Tools
