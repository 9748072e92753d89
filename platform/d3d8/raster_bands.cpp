// The drawing of a list of triangles: its work and reach, its split into bands of rows on the row workers (each
// band drawing every triangle within its rows, so the picture does not depend on the split), and the switches of
// the span loops' vector forms.
#include "platform/d3d8/raster_draw.h"
#include "platform/d3d8/row_pool.h"

namespace platform::d3d8 {

using namespace raster;

void SetWideSpanVectors(bool allowed) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  WideVectorsAllowed() = allowed;
#else
  (void)allowed;
#endif
}

void SetWidestSpanVectors(bool allowed) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  WidestVectorsAllowed() = allowed;
#else
  (void)allowed;
#endif
}

int SpanVectorLevel() {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  return HasWidestVectors() ? 2 : (HasWideVectors() ? 1 : 0);
#else
  return 0;
#endif
}

namespace {

// The work of one pixel of the draw, in units of a one-stage POINT texel copy (1): a LINEAR stage reads four
// texels, and more when it shrinks its texture (`minified[i]`, texels of stage i's texture per pixel, at least 1):
// its rows then lie far apart in the texture, so each pixel reads cache lines that no neighbour shares (a picture
// reduced to a quarter each way costs about eight times a copied pixel). A pixel program costs about one unit per
// instruction (four tokens). Only the split depends on it.
double PixelCost(const RasterState& s, const double (&minified)[kStages]) {
  if (s.pixelShader) return std::max(1.0, static_cast<double>(s.pixelShaderTokens) / 4.0);
  constexpr double kMaxMinified = 8.0;
  double cost = 0.0;
  for (int i = 0; i < kStages && s.stageStates[i][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++i)
    if (s.textures[i])
      cost += s.stageStates[i][D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR || s.stageStates[i][D3DTSS_MINFILTER] >= D3DTEXF_LINEAR
                  ? 2.0 * std::clamp(minified[i], 1.0, kMaxMinified)
                  : 1.0;
  return std::max(1.0, cost);
}

// How many bands a draw is split into: by its work (ReachOf).
int BandCount(const RasterState& s, const RasterVertex* vertices, std::size_t vertexCount,
              const RasterTriangle* triangles, std::size_t triangleCount) {
  if (s.bands > 0) return std::min(s.bands, static_cast<int>(s.clip.bottom - s.clip.top));
  if (RowWorkers() <= 1 || RowsBusy()) return 1;  // as one thread: the draw's reach is not needed
  const DrawReach reach = ReachOf(s, vertices, vertexCount, triangles, triangleCount);
  if (!(reach.work > 0)) return 1;
  return RowBands(reach.work, static_cast<int>(reach.bottom - reach.top));
}

}  // namespace

DrawReach ReachOf(const RasterState& s, const RasterVertex* vertices, std::size_t vertexCount,
                  const RasterTriangle* triangles, std::size_t triangleCount) {
  // Rows: from the vertices' heights alone; the box for the work: from the valid vertices with finite positions.
  double top = static_cast<double>(s.clip.bottom), bottom = static_cast<double>(s.clip.top);
  double x0 = s.clip.right, y0 = s.clip.bottom, x1 = s.clip.left, y1 = s.clip.top;
  // The texture coordinates' box of each fixed-function stage that samples a texture (for its minification).
  int sets[kStages];
  double u0[kStages], v0[kStages], u1[kStages], v1[kStages];
  int stages = 0;
  if (!s.pixelShader)
    for (; stages < kStages && s.stageStates[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++stages) {
      const DWORD index = s.stageStates[stages][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
      sets[stages] = index < static_cast<DWORD>(kTexCoordSets) ? static_cast<int>(index) : 0;
      u0[stages] = v0[stages] = HUGE_VAL;
      u1[stages] = v1[stages] = -HUGE_VAL;
    }
  for (std::size_t i = 0; i < triangleCount; ++i) {
    const RasterTriangle& t = triangles[i];
    if (t.v[0] >= vertexCount || t.v[1] >= vertexCount || t.v[2] >= vertexCount) continue;
    const double ya = vertices[t.v[0]].y, yb = vertices[t.v[1]].y, yc = vertices[t.v[2]].y;
    if (!std::isfinite(ya) || !std::isfinite(yb) || !std::isfinite(yc)) continue;
    top = std::min(top, std::floor(std::min({ya, yb, yc})) - 1);
    bottom = std::max(bottom, std::ceil(std::max({ya, yb, yc})) + 2);
    for (std::uint32_t k : t.v) {
      if (!vertices[k].valid || !std::isfinite(vertices[k].x)) continue;
      const double x = vertices[k].x, y = vertices[k].y;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      for (int j = 0; j < stages; ++j) {
        const double u = vertices[k].tex[sets[j]][0], v = vertices[k].tex[sets[j]][1];
        if (!std::isfinite(u) || !std::isfinite(v)) continue;
        u0[j] = std::min(u0[j], u), v0[j] = std::min(v0[j], v), u1[j] = std::max(u1[j], u), v1[j] = std::max(v1[j], v);
      }
    }
  }
  DrawReach reach;
  reach.top = static_cast<LONG>(std::max(top, static_cast<double>(s.clip.top)));
  reach.bottom = static_cast<LONG>(std::min(bottom, static_cast<double>(s.clip.bottom)));
  if (reach.bottom < reach.top) reach.bottom = reach.top;
  const double w = std::min<double>(x1, s.clip.right) - std::max<double>(x0, s.clip.left);
  const double h = std::min<double>(y1, s.clip.bottom) - std::max<double>(y0, s.clip.top);
  // Texels per pixel of each stage: its coordinates' box in texels over the vertices' box in pixels (both of the
  // whole draw, before the clip).
  double minified[kStages] = {};
  for (int j = 0; j < stages; ++j) {
    const Image* texture = s.textures[j];
    const double pixels = (x1 - x0) * (y1 - y0);
    if (!texture || !(u1[j] >= u0[j]) || !(pixels > 0)) continue;
    const double texels = (u1[j] - u0[j]) * texture->width * ((v1[j] - v0[j]) * texture->height);
    if (std::isfinite(texels)) minified[j] = texels / pixels;
  }
  reach.work = w > 0 && h > 0 ? w * h * PixelCost(s, minified) : 0.0;
  return reach;
}

bool DrawTriangles(const RasterState& state, const RasterVertex* vertices, std::size_t vertexCount,
                   const RasterTriangle* triangles, std::size_t triangleCount) {
  if (!state.target || state.target->bits.empty()) return true;
  RasterState s = state;
  s.clip.left = std::max<LONG>(s.clip.left, 0);
  s.clip.top = std::max<LONG>(s.clip.top, 0);
  s.clip.right = std::min<LONG>(s.clip.right, static_cast<LONG>(s.target->width));
  s.clip.bottom = std::min<LONG>(s.clip.bottom, static_cast<LONG>(s.target->height));
  if (s.clip.left >= s.clip.right || s.clip.top >= s.clip.bottom) return true;
  // Each band draws every triangle in order within its rows. Pixel values depend only on the pixel's own
  // position (planes are evaluated from the triangle, spans start at the edges), never on where a band starts.
  const int bands = BandCount(s, vertices, vertexCount, triangles, triangleCount);
  const LONG top = s.clip.top, rows = s.clip.bottom - s.clip.top;
  // A pixel program decoded once for the draw (the interpreter serves the generic path), unless the caller
  // decoded it already.
  std::shared_ptr<const DecodedPixelProgram> decoded;
  if (!s.decodedPixel && s.pixelShader && s.interpreter && s.interpreter->decodePixel && !s.forceGeneric) {
    decoded = s.interpreter->decodePixel(s.pixelShader, s.pixelShaderTokens, s.pixelConstants);
    s.decodedPixel = decoded.get();
  }
  // A stretch list of one state: planned once, drawn row by row in every band.
  // Kept a thread for the same reason as the held runs; a thread plans one draw at a time (the bands only read it).
  // A reference, so that the bands on other threads read this thread's plan, not their own.
  thread_local QuadPlan threadPlan;
  QuadPlan& plan = threadPlan;
  plan = QuadPlan{std::move(plan.quads), std::move(plan.indices)};
  plan.quads.clear();
  plan.indices.clear();
  bool quads = false;
  // The plan's own first tests made without a Draw (a draw is set up for every band of every kept draw, and
  // most lists, LINEAR ones among them, are no stretch list).
  const DWORD* stage0 = s.stageStates[0];
  const bool mayPlan = triangleCount >= 4 && triangleCount % 2 == 0 && s.textures[0] &&
                       !(s.pixelShader && s.interpreter) &&
                       stage0[D3DTSS_MAGFILTER] < D3DTEXF_LINEAR && stage0[D3DTSS_MINFILTER] < D3DTEXF_LINEAR;
  if (!s.forceGeneric && mayPlan)
    quads = Draw(s).PlanQuads(vertices, vertexCount, triangles, triangleCount, &plan);
  std::atomic<bool> ok{true};
  RunBands(bands, [&](int band) {
    RasterState b = s;
    b.clip.top = top + static_cast<LONG>(static_cast<std::int64_t>(rows) * band / bands);
    b.clip.bottom = top + static_cast<LONG>(static_cast<std::int64_t>(rows) * (band + 1) / bands);
    if (b.clip.top >= b.clip.bottom) return;
    Draw draw(b);
    if (quads) return draw.QuadRows(plan);
    auto known = [&](const RasterTriangle& t) {
      return t.v[0] < vertexCount && t.v[1] < vertexCount && t.v[2] < vertexCount && t.flat < vertexCount;
    };
    // A triangle wholly above or below the band is passed over before its setup (a list of many small quads in
    // one draw meets every band, and a band of kept draws meets every kept list): its snapped rows lie within a
    // row of its vertices' extent. Anything else, NaN included, goes on to Triangle, which decides.
    const float bandTop = static_cast<float>(b.clip.top) - 1.0f, bandBottom = static_cast<float>(b.clip.bottom) + 1.0f;
    auto outside = [&](const RasterTriangle& t) {
      const float y0 = vertices[t.v[0]].y, y1 = vertices[t.v[1]].y, y2 = vertices[t.v[2]].y;
      return (y0 < bandTop && y1 < bandTop && y2 < bandTop) || (y0 > bandBottom && y1 > bandBottom && y2 > bandBottom);
    };
    for (std::size_t i = 0; i < triangleCount; ++i) {
      const RasterTriangle& t = triangles[i];
      if (!known(t) || outside(t)) continue;
      if (i + 1 < triangleCount && known(triangles[i + 1]) && DisjointPair(vertices, t, triangles[i + 1]))
        draw.TrianglePair(vertices, t, triangles[++i]);
      else
        draw.Triangle(vertices, t);
      if (!draw.ok()) {
        ok = false;
        return;
      }
    }
  });
  return ok;
}

}  // namespace platform::d3d8
