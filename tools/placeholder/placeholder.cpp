#include "tools/placeholder/placeholder.h"

#include "graphics2d/blit/fill.h"
#include "graphics2d/surface/dib.h"
#include "graphics2d/surface/pixel_format.h"
#include "tools/transition-sheet/font.h"

#include <algorithm>
#include <cmath>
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

struct Canvas {
  PlaceholderPicture* picture;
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
  // The label centred in the rectangle, each font pixel drawn as a square of kLabelScale.
  void Label(int x0, int y0, int x1, int y1, const std::string& text, std::uint32_t argb) {
    if (text.empty()) return;
    Font::Image glyphs(static_cast<int>(text.size()) * Font::kGlyphAdvance, Font::kGlyphHeight, 0);
    Font::DrawText(&glyphs, 0, 0, text, 0xFFFFFFFFu);
    const int w = (glyphs.width - 1) * kLabelScale, h = glyphs.height * kLabelScale;
    const int left = x0 + (x1 - x0 - w) / 2, top = y0 + (y1 - y0 - h) / 2;
    for (int y = 0; y < glyphs.height; ++y)
      for (int x = 0; x < glyphs.width; ++x)
        if (glyphs.At(x, y) != 0)
          Fill(left + x * kLabelScale, top + y * kLabelScale, left + (x + 1) * kLabelScale,
               top + (y + 1) * kLabelScale, argb);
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
  bool Parse(std::istringstream& in, std::string* error) {
    std::string field;
    while (in >> field) {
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

// The soft kinds: noise, dot and streak.
bool DrawSoft(const std::string& kind, Fields& fields, PlaceholderPicture* picture, std::string* error) {
  int w = 0, h = 0;
  if (!fields.Int("w", 1, kMaxSide, &w, error) || !fields.Int("h", 1, kMaxSide, &h, error)) return false;
  Start(picture, w, h);
  Canvas canvas{picture};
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

bool DrawPlaceholder(const std::string& line, PlaceholderPicture* picture, std::string* error) {
  std::istringstream in(line);
  std::string kind;
  if (!(in >> picture->file >> kind)) {
    *error = "a line needs a file and a kind";
    return false;
  }
  Fields fields;
  if (!fields.Parse(in, error)) return false;
  Canvas canvas{picture};
  const int opaque = 255;
  int w = 0, h = 0, alpha = 0;
  std::uint32_t colour = 0;
  if (kind == "fill" || kind == "frame" || kind == "mark") {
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
  int cols = 0, rows = 0, cw = 0, ch = 0;
  if ((kind == "sheet" || kind == "grid") && !ReadCells(fields, kind, &cols, &rows, &cw, &ch, &colour, error))
    return false;
  if (kind == "sheet") {
    Start(picture, cols * cw, rows * ch);
    const std::vector<std::string> labels = SplitLabels(fields.Text("labels"));
    // Normal, pointed, pushed, pushed and pointed, disabled.
    constexpr int kFace[] = {100, 140, 60, 80, 40};
    constexpr int kInk[] = {230, 255, 200, 255, 120};
    for (int r = 0; r < rows; ++r) {
      const int look = r % 5;
      for (int c = 0; c < cols; ++c) {
        const int x0 = c * cw, y0 = r * ch;
        canvas.Fill(x0, y0, x0 + cw, y0 + ch, Shade(colour, kFace[look]));
        canvas.Outline(x0, y0, x0 + cw, y0 + ch, Shade(colour, look == 2 || look == 3 ? 30 : 180));
        const std::string label = c < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(c)] : "";
        const std::uint32_t ink = 0xFF000000u | static_cast<std::uint32_t>(kInk[look]) * 0x010101u;
        canvas.Label(x0, y0, x0 + cw, y0 + ch, label, ink);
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
  if (kind == "noise" || kind == "dot" || kind == "streak") return DrawSoft(kind, fields, picture, error);
  *error = "unknown kind " + kind;
  return false;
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
