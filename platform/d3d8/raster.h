// The software rasteriser of the Direct3D device.
//
// Rules (fixed, so that pixel tests can compare exactly):
// - Pixel centres lie at integer coordinates. Vertex positions snap to 1/16 pixel. A pixel is covered when
//   its centre lies inside the triangle, or on a top or left edge (top-left fill rule), so two triangles
//   sharing an edge never both draw a pixel. A pre-transformed quad with -0.5 offsets therefore maps texel i
//   to pixel x + i exactly.
// - Culling: after strip winding is normalised (odd triangles of a strip are reversed), a triangle that is
//   clockwise on screen (y down) is front-facing. D3DCULL_CCW removes counter-clockwise ones, D3DCULL_CW
//   clockwise ones. The TL, TR, BL, BR quad strips are clockwise and survive CCW culling.
// - Vertices with a non-finite coordinate, rhw <= 0 or a position beyond 2^24 pixels drop their triangles.
//   There is no depth clipping of pre-transformed vertices and no depth buffer.
// - Attributes are planes over the snapped triangle, evaluated at pixel centres in double precision at the
//   start of a span and stepped in float along it. When the three rhw differ, attributes are interpolated
//   as a·rhw and divided by the interpolated rhw (perspective-correct); otherwise linearly.
// - Colours from vertices round to nearest 8-bit values.
// - POINT sampling takes texel floor(u·W), floor(v·H). LINEAR takes the four texels around
//   (u·W − 0.5, v·H − 0.5) with 8-bit weights f = floor(frac·256): (c00·(256−fx)(256−fy) + c10·fx(256−fy)
//   + c01·(256−fx)fy + c11·fx·fy + 32768) >> 16. MAGFILTER applies when a triangle maps at most one texel
//   to a pixel, MINFILTER otherwise. WRAP takes indices modulo the size, CLAMP clamps them to the edge.
// - Texels of every format widen to 8 bits by bit replication; a stage without a texture reads opaque white.
// - MODULATE and the other stage operations round to nearest: mul(a, b) = round(a·b / 255); sums clamp to
//   0..255. Stage 0 with COLOROP DISABLE outputs the diffuse colour.
// - Blending: out = round((src·fs + dst·fd) / 255) per channel, clamped to 0..255 (one rounding per
//   channel, so INVDESTCOLOR/ZERO applied twice with a white source is the identity). The alpha channel of
//   an A8R8G8B8 target blends with the same factors; targets without alpha read alpha 255. No dithering;
//   narrow targets store channels rounded to nearest.
// - Every draw picks its span routines once from its state: specialised ones (byte-wise stage operations,
//   stores per target format and blend, runs of texels) where the state allows, the generic routine otherwise
//   (and always under testing::SetForceGenericPath). Both give the same pixels.
// - Large draws are split into bands of rows drawn at once on the row workers (row_pool.h); every band draws
//   every triangle within its rows, so the picture does not depend on the split.
// - A list of axis-aligned rectangles of one state (two triangles each, POINT sampled, every pixel's texel
//   coordinates 0.2 texels or more from a texel edge) is drawn row by row: each rectangle's texel columns and
//   rows fixed once, a row's spans that meet gathered into blocks, rectangles kept in list order where they
//   overlap. The pixels are those of drawing the triangles one after another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/internal.h"

namespace platform::d3d8 {

constexpr int kStages = 8;

// A vertex after the vertex stage: screen position, 1/w, colours (0..255) and texture coordinates.
struct RasterVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  float diffuse[4] = {255, 255, 255, 255};  // r, g, b, a
  float specular[4] = {0, 0, 0, 255};
  float tex[kTexCoordSets][4] = {};
  bool valid = true;
};

// One triangle: vertex indices in drawing order (winding normalised) and the vertex that gives the colour
// under flat shading.
struct RasterTriangle {
  std::uint32_t v[3];
  std::uint32_t flat;
};

struct RasterState {
  const DWORD* renderStates = nullptr;          // D3DRS_COUNT values
  const DWORD (*stageStates)[D3DTSS_COUNT] = nullptr;  // kStages rows
  const Image* textures[kStages] = {};
  Image* target = nullptr;
  RECT clip{};  // viewport ∩ target, right and bottom exclusive
  // Pixel shader (null function: fixed-function stages).
  const ShaderInterpreter* interpreter = nullptr;
  const DWORD* pixelShader = nullptr;
  std::size_t pixelShaderTokens = 0;
  const float (*pixelConstants)[4] = nullptr;
  // The pixel program decoded for the draw (DrawTriangles asks the interpreter for it unless forceGeneric or
  // the caller set it).
  const DecodedPixelProgram* decodedPixel = nullptr;
  bool forceGeneric = false;
  // Bands of rows drawn at once on the row workers: 0 lets the draw's size decide (small draws stay on the
  // calling thread); a positive number forces that many (tests compare splits). The picture is the same.
  int bands = 0;
};

// Draws the triangles. Returns false only when the pixel shader interpreter refused to run.
bool DrawTriangles(const RasterState& state, const RasterVertex* vertices, std::size_t vertexCount,
                   const RasterTriangle* triangles, std::size_t triangleCount);

// The rows [top, bottom) a draw's triangles can write within its clip (their vertices' extent, a row more on
// either side for the snapping; triangles with a vertex that is not finite count for nothing), and its work: the
// pixels of the triangles' bounding box within the clip times the cost of a pixel. Only splits and skips depend
// on it, never a pixel.
struct DrawReach {
  LONG top = 0, bottom = 0;
  double work = 0.0;
};
DrawReach ReachOf(const RasterState& state, const RasterVertex* vertices, std::size_t vertexCount,
                  const RasterTriangle* triangles, std::size_t triangleCount);

// Makes the image's table of texels that show (Image::shownCounts) for its present content when it is an
// A8R8G8B8 texture of at most kShownTableTexels texels and the table is out of date; anything else is left
// without one. Called on the drawing thread (under the device's lock) for the textures a draw reads, before its
// bands run: the row workers only read the table, and skip only where it is of the image's present content.
constexpr std::uint32_t kShownTableTexels = 65536;
void NoteShownTexels(const Image& image);

// Lets the span loops use the wider vectors of the processor (AVX2) when it has them; off, they use the
// portable 128-bit forms. The results are the same either way (tests compare them).
void SetWideSpanVectors(bool allowed);
// Lets the loops that have them use AVX-512 forms (with wide vectors allowed too); off, they use AVX2.
void SetWidestSpanVectors(bool allowed);
// The span loops' vector forms in use now: 0 the portable ones, 1 AVX2 (wide), 2 AVX-512 (widest), as far as the
// processor has them and they are allowed.
int SpanVectorLevel();

// Fills a rectangle of the image (already clipped to it) with an A8R8G8B8 colour.
void FillImage(Image& image, const RECT& rect, std::uint32_t argb);

// round(a·b / 255) for 8-bit a and b; exact for any a·b (and sums) up to 65535.
constexpr std::uint32_t Mul255(std::uint32_t x) {
  const std::uint32_t t = x + 128;
  return (t + (t >> 8)) >> 8;
}
constexpr std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) { return Mul255(a * b); }

}  // namespace platform::d3d8
