// Triangle setup and edge walking: the snapped vertices, culling, the attribute planes and the filter of each
// stage, the edges walked row by row under the top-left rule, and the colours of a span.
#include "platform/d3d8/raster_draw.h"

#include <iterator>
#include <limits>

namespace platform::d3d8::raster {

namespace {

struct Setup {
  double x0, y0, dx1, dy1, dx2, dy2, det;
  Plane Make(double f0, double f1, double f2) const {
    Plane p;
    p.origin = f0;
    p.ox = x0;
    p.oy = y0;
    p.gx = ((f1 - f0) * dy2 - (f2 - f0) * dy1) / det;
    p.gy = ((f2 - f0) * dx1 - (f1 - f0) * dx2) / det;
    return p;
  }
};

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
// EvalPlane, eight values at a time, for processors with AVX2 (identical results); returns how many it did.
__attribute__((target("avx2"))) int EvalPlaneWide(float base, float step, int n, float* out) {
  using F32x8 = float __attribute__((vector_size(32)));
  F32x8 index = {0, 1, 2, 3, 4, 5, 6, 7};
  int i = 0;
  for (; i + 8 <= n; i += 8, index += 8) {
    const F32x8 v = base + step * index;
    std::memcpy(out + i, &v, 32);
  }
  return i;
}
#endif

// out[i] |= round(clamp(c[i], 0, hi)·scale) << shift, NaN reading 0: RoundColour's rounding (v + 0.5 truncated,
// never negative here) without a branch, a vector at a time.
template <class F, class I, int kLanes>
[[gnu::always_inline]] inline int PackChannelBody(const float* c, int n, float hi, float scale, int shift,
                                                  std::uint32_t* out) {
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    F v;
    std::memcpy(&v, c + i, sizeof v);
    v = v > 0.0f ? v : F{};
    v = v < hi ? v : F{} + hi;
    const I r = __builtin_convertvector(v * scale + 0.5f, I) << shift;
    I o;
    std::memcpy(&o, out + i, sizeof o);
    o |= r;
    std::memcpy(out + i, &o, sizeof o);
  }
  return i;
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
__attribute__((target("avx2"))) int PackChannelWide(const float* c, int n, float hi, float scale, int shift,
                                                    std::uint32_t* out) {
  using F32x8 = float __attribute__((vector_size(32)));
  using I32x8 = std::int32_t __attribute__((vector_size(32)));
  return PackChannelBody<F32x8, I32x8, 8>(c, n, hi, scale, shift, out);
}
#endif

}  // namespace

// Values of a plane along a span, in float; the same code serves every span routine, so fast and generic
// paths see identical coordinates.
void EvalPlane(const Plane& p, double px, double py, int n, float* out) {
  const float base = static_cast<float>(p.At(px, py));
  const float step = static_cast<float>(p.gx);
  int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) i = EvalPlaneWide(base, step, n, out);
#endif
#ifdef ORVANE_VECTOR_SPANS
  F32x4 index = {static_cast<float>(i), static_cast<float>(i + 1), static_cast<float>(i + 2),
                 static_cast<float>(i + 3)};
  const F32x4 four = {4, 4, 4, 4};
  for (; i + 4 <= n; i += 4, index += four) {
    const F32x4 v = base + step * index;
    std::memcpy(out + i, &v, 16);
  }
#endif
  for (; i < n; ++i) out[i] = base + step * static_cast<float>(i);
}

void PackChannel(const float* c, int n, float hi, float scale, int shift, std::uint32_t* out) {
  int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) i = PackChannelWide(c, n, hi, scale, shift, out);
#endif
#ifdef ORVANE_VECTOR_SPANS
  i += PackChannelBody<F32x4, I32x4, 4>(c + i, n - i, hi, scale, shift, out + i);
#endif
  for (; i < n; ++i) {
    float v = c[i] > 0.0f ? c[i] : 0.0f;
    v = v < hi ? v : hi;
    out[i] |= static_cast<std::uint32_t>(static_cast<std::int32_t>(v * scale + 0.5f)) << shift;
  }
}

bool Draw::Triangle(const RasterVertex* verts, const RasterTriangle& tri) {
  const RasterVertex* v[3] = {&verts[tri.v[0]], &verts[tri.v[1]], &verts[tri.v[2]]};
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    if (!v[i]->valid || !std::isfinite(v[i]->x) || !std::isfinite(v[i]->y) || !std::isfinite(v[i]->rhw) ||
        !(v[i]->rhw > 0.0f) || std::fabs(v[i]->x) > kMaxCoord || std::fabs(v[i]->y) > kMaxCoord)
      return false;
    X[i] = std::llround(static_cast<double>(v[i]->x) * kSub);
    Y[i] = std::llround(static_cast<double>(v[i]->y) * kSub);
  }
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  // Positive area: clockwise on screen (front-facing).
  if ((cull_ == D3DCULL_CCW && area < 0) || (cull_ == D3DCULL_CW && area > 0)) return false;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  // Attribute planes.
  Setup su;
  su.x0 = static_cast<double>(X[0]) / kSub;
  su.y0 = static_cast<double>(Y[0]) / kSub;
  su.dx1 = static_cast<double>(X[1] - X[0]) / kSub;
  su.dy1 = static_cast<double>(Y[1] - Y[0]) / kSub;
  su.dx2 = static_cast<double>(X[2] - X[0]) / kSub;
  su.dy2 = static_cast<double>(Y[2] - Y[0]) / kSub;
  su.det = su.dx1 * su.dy2 - su.dx2 * su.dy1;
  // Only what every triangle sets or reads fresh: the planes are written here for the sets and colours in use,
  // and no routine reads a plane the triangle did not write (a whole Interp{} would clear 1.6 kB a triangle).
  in_.perspective = false;
  std::fill(std::begin(in_.texUsed), std::end(in_.texUsed), false);
  in_.texComponents = 2;
  in_.perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
  const double q[3] = {in_.perspective ? v[0]->rhw : 1.0, in_.perspective ? v[1]->rhw : 1.0,
                       in_.perspective ? v[2]->rhw : 1.0};
  if (in_.perspective) in_.q = su.Make(q[0], q[1], q[2]);
  auto plane = [&](float a0, float a1, float a2) { return su.Make(a0 * q[0], a1 * q[1], a2 * q[2]); };

  // Texture-coordinate sets used by the active stages (all sets under a pixel shader).
  if (shader_) {
    for (int set = 0; set < kTexCoordSets; ++set) in_.texUsed[set] = true;
    in_.texComponents = 4;
  } else {
    for (int i = 0; i < activeStages_; ++i)
      if (stages_[i].sampler.image) in_.texUsed[stages_[i].texCoordIndex] = true;
  }
  for (int set = 0; set < kTexCoordSets; ++set)
    if (in_.texUsed[set])
      for (int k = 0; k < in_.texComponents; ++k)
        in_.tex[set][k] = plane(v[0]->tex[set][k], v[1]->tex[set][k], v[2]->tex[set][k]);

  // Colours: constant when flat-shaded or equal at the three vertices.
  {
    const float* c[3] = {flat_ ? verts[tri.flat].diffuse : v[0]->diffuse, v[1]->diffuse, v[2]->diffuse};
    in_.diffuseConst = flat_ || (std::equal(c[0], c[0] + 4, c[1]) && std::equal(c[0], c[0] + 4, c[2]));
    in_.diffuseArgb = ColourOf(c[0]);
    if (!in_.diffuseConst)
      for (int k = 0; k < 4; ++k) in_.diffuse[k] = plane(c[0][k], c[1][k], c[2][k]);
  }
  {
    const float* c[3] = {flat_ ? verts[tri.flat].specular : v[0]->specular, v[1]->specular, v[2]->specular};
    in_.specularConst = flat_ || (std::equal(c[0], c[0] + 4, c[1]) && std::equal(c[0], c[0] + 4, c[2]));
    in_.specularArgb = ColourOf(c[0]);
    if (!in_.specularConst)
      for (int k = 0; k < 4; ++k) in_.specular[k] = plane(c[0][k], c[1][k], c[2][k]);
  }
  if (!in_.diffuseConst) FixChannels(in_.diffuse, &in_.diffuseFixedMask, &in_.diffuseFixed);
  if (!in_.specularConst) FixChannels(in_.specular, &in_.specularFixedMask, &in_.specularFixed);

  // One colour for the whole triangle when nothing varies: constant colours and no texture on any active stage.
  constant_ = !s_.forceGeneric && !shader_ && in_.diffuseConst && in_.specularConst;
  for (int i = 0; i < activeStages_ && constant_; ++i) constant_ = stages_[i].sampler.image == nullptr;
  if (constant_) CombineConstant();

  // Filter per stage: MAGFILTER when the triangle maps at most one texel to a pixel, else MINFILTER.
  for (int i = 0; i < kStages; ++i) {
    StageInfo& st = stages_[i];
    if (!st.sampler.image) continue;
    const int set = st.texCoordIndex;
    const Plane& pu = in_.tex[set][0];
    const Plane& pv = in_.tex[set][1];
    double scale = 1.0;
    double gux = pu.gx, guy = pu.gy, gvx = pv.gx, gvy = pv.gy;
    if (in_.perspective) {
      scale = 1.0 / q[0];
      gux = (pu.gx - v[0]->tex[set][0] * in_.q.gx) * scale;
      guy = (pu.gy - v[0]->tex[set][0] * in_.q.gy) * scale;
      gvx = (pv.gx - v[0]->tex[set][1] * in_.q.gx) * scale;
      gvy = (pv.gy - v[0]->tex[set][1] * in_.q.gy) * scale;
    }
    const double rho = std::max((std::fabs(gux) + std::fabs(guy)) * st.sampler.width,
                                (std::fabs(gvx) + std::fabs(gvy)) * st.sampler.height);
    st.sampler.linear = rho > 1.0 + 1e-9 ? st.minLinear : st.magLinear;
  }

  // The columns the triangle can cover.
  const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const std::int64_t xlo = std::max<std::int64_t>(CeilDiv(minX, kSub), s_.clip.left);
  const std::int64_t xhi = std::min<std::int64_t>(FloorDiv(maxX, kSub), s_.clip.right - 1);
  if (tapSum_) PrepareTapColumns(xlo, xhi);
  {
    const StageInfo& st = stages_[0];
    const Sampler& sm = st.sampler;
    const Plane* planes = in_.tex[st.texCoordIndex];
    texelRows_ = fast_ && !shader_ && !constant_ && texelOnWhite_ && in_.diffuseConst &&
                 in_.diffuseArgb == 0xFFFFFFFFu && !in_.perspective && sm.image && !sm.linear && !sm.wrapU &&
                 sm.image->format == D3DFMT_A8R8G8B8 && planes[1].gx == 0.0 &&
                 std::fabs(planes[0].gx * sm.width - 1.0) < 1e-3;
    texelLinear_ = fast_ && !shader_ && !constant_ && texelOnWhite_ && in_.diffuseConst &&
                   in_.diffuseArgb == 0xFFFFFFFFu && !in_.perspective && sm.image && sm.linear &&
                   sm.image->format == D3DFMT_A8R8G8B8 && planes[1].gx == 0.0 && (sm.width & (sm.width - 1)) == 0 &&
                   static_cast<double>(static_cast<float>(planes[0].gx)) * sm.width == 1.0;
    texelRowY_ = std::numeric_limits<int>::min() / 2;
    texelRunX_ = -1;
    if (texelRows_ && planes[0].gy == 0.0) {
      // u alike on every row (At's y term is ±0): one test over the columns the triangle can cover.
      int first;
      if (xlo <= xhi && TexelRun(planes[0], sm.width, static_cast<int>(xlo), static_cast<int>(xhi) + 1, s_.clip.top,
                                 &first))
        texelRunX_ = static_cast<int>(xlo), texelRunFirst_ = first;
    }
    if (texelLinear_ && planes[0].gy == 0.0) {
      // u alike on every row: LinearTexelSpan's block test passes for every block of every row when each column
      // the triangle can cover passes it, its texels following on from the first column's.
      const double first = LinearTexelStart(planes[0], sm.width, static_cast<int>(xlo), s_.clip.top);
      bool exact = xlo <= xhi && first == std::floor(first) && first >= 0 &&
                   first + static_cast<double>(xhi - xlo + 1) <= sm.width;
      for (std::int64_t x = xlo + 1; exact && x <= xhi; ++x)
        exact = LinearTexelStart(planes[0], sm.width, static_cast<int>(x), s_.clip.top) == first + (x - xlo);
      if (exact) texelRunX_ = static_cast<int>(xlo), texelRunFirst_ = static_cast<int>(first);
    }
  }

  clearPieces_ = clearPiecesDraw_ && !in_.perspective && !constant_ && !texelRows_ && !texelLinear_;
  narrowSpans_ = narrowDraw_ && !in_.perspective && !constant_ && !texelRows_ && !texelLinear_ &&
                 stages_[0].sampler.linear && in_.tex[stages_[0].texCoordIndex][1].gx != 0.0;
  if (narrowSpans_) PrepareNarrowSpans();
  {
    const Sampler& sm = stages_[0].sampler;
    const Plane* planes = in_.tex[stages_[0].texCoordIndex];
    // ClearMarginsBlock's enlarged rows, the test made once for the triangle.
    magnifiedSpans_ = magnifiedDraw_ && !in_.perspective && !constant_ && !texelRows_ && !texelLinear_ &&
                      in_.diffuseConst && in_.diffuseArgb == 0xFFFFFFFFu && sm.linear && planes[1].gx == 0.0 &&
                      std::fabs(static_cast<float>(planes[0].gx)) * static_cast<float>(sm.width) < 0.75f;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
    if (magnifiedSpans_)
      magnified_ = MagnifiedRows{sm.image, sm.wrapV, magnifiedColumns_, planes[0], planes[1],
                                 target_.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u};
#endif
  }

  // Edges: E(px, py) = dx·(py·16 − Y0) − dy·(px·16 − X0), inside when E > 0, or E = 0 on a top or left edge.
  struct Edge {
    std::int64_t dx, dy, x0, y0, bias;
  } edges[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    Edge& e = edges[i];
    e.dx = X[j] - X[i];
    e.dy = Y[j] - Y[i];
    e.x0 = X[i];
    e.y0 = Y[i];
    const bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.bias = topLeft ? 0 : -1;
  }
  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  const std::int64_t yStart = std::max<std::int64_t>(CeilDiv(minY, kSub), s_.clip.top);
  const std::int64_t yEnd = std::min<std::int64_t>(FloorDiv(maxY, kSub), s_.clip.bottom - 1);
  if (yStart > yEnd) return ok_;
  // Each edge as E(px) = a·px + c with a = −dy·16 and c growing by dx·16 a row. An edge with a ≠ 0 bounds the
  // span at floor(c / |a|) (xmax when a < 0) or −floor(c / |a|) = ceil(−c / a) (xmin when a > 0); that floor is
  // carried from row to row as a quotient and a remainder in 0..|a|−1, with no division per row.
  struct EdgeRow {
    std::int64_t c, b, q, r, stepQ, stepR;
  } rows[3];
  for (int i = 0; i < 3; ++i) {
    const Edge& e = edges[i];
    EdgeRow& w = rows[i];
    w.c = e.dx * (yStart * kSub - e.y0) + e.dy * e.x0 + e.bias;
    w.b = e.dy < 0 ? -e.dy * kSub : e.dy * kSub;
    if (w.b == 0) continue;
    w.q = FloorDiv(w.c, w.b);
    w.r = w.c - w.q * w.b;
    w.stepQ = FloorDiv(e.dx * kSub, w.b);
    w.stepR = e.dx * kSub - w.stepQ * w.b;
  }
  for (std::int64_t py = yStart; py <= yEnd; ++py) {
    std::int64_t xmin = s_.clip.left, xmax = s_.clip.right - 1;
    for (int i = 0; i < 3; ++i) {
      EdgeRow& w = rows[i];
      if (w.b == 0) {
        if (w.c < 0) xmax = xmin - 1;
        w.c += edges[i].dx * kSub;
        continue;
      }
      if (edges[i].dy < 0)
        xmin = std::max(xmin, -w.q);
      else
        xmax = std::min(xmax, w.q);
      w.q += w.stepQ;
      w.r += w.stepR;
      if (w.r >= w.b) w.r -= w.b, ++w.q;
    }
    if (xmin > xmax) continue;
    // Span's first test, made here for the enlarged sprites' many short spans.
    if (magnifiedSpans_)
      MagnifiedSpan(static_cast<int>(py), static_cast<int>(xmin), static_cast<int>(xmax) + 1);
    else
      Span(static_cast<int>(py), static_cast<int>(xmin), static_cast<int>(xmax) + 1);
  }
  return ok_;
}

// A span of a magnifiedSpans_ triangle (here beside Triangle, which calls it for every row): the pixels of
// SpanBlock's blocks (each through ClearMarginsBlock, the texels LinearRow32's, stored by BlendSrcAlpha), a block's
// texels blended as they are made (MagnifiedSpanWide).
void Draw::MagnifiedSpan(int y, int x0, int x1) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  auto* row = reinterpret_cast<std::uint32_t*>(target_.Row(static_cast<std::uint32_t>(y)));
  // A block the one pass leaves goes through SpanBlock, the rest of the span through the one pass again.
  for (int x = x0; (x = MagnifiedSpanWide(magnified_, y, x, x1, row)) < x1;) {
    const int n = std::min(kBlock, x1 - x);
    SpanBlock(y, x, n);
    x += n;
    if (x == x1) break;
  }
#else
  (void)y, (void)x0, (void)x1;
#endif
}

// Whether two triangles cover no pixel in common: they share an edge (two vertices at the same sub-pixel
// positions) and their third vertices lie strictly on either side of it. Their edge functions on the shared
// edge are then exact negations of each other, and the top-left rule gives a pixel on it to exactly one.
bool DisjointPair(const RasterVertex* verts, const RasterTriangle& a, const RasterTriangle& b) {
  std::int64_t p[2][3][2];
  const RasterTriangle* t[2] = {&a, &b};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 3; ++i) {
      const RasterVertex& v = verts[t[k]->v[i]];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::fabs(v.x) > kMaxCoord || std::fabs(v.y) > kMaxCoord)
        return false;
      p[k][i][0] = std::llround(static_cast<double>(v.x) * kSub);
      p[k][i][1] = std::llround(static_cast<double>(v.y) * kSub);
    }
  auto same = [](const std::int64_t* u, const std::int64_t* w) { return u[0] == w[0] && u[1] == w[1]; };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // a's edge i → i+1 against b's vertices j and j+1 in either order.
      const std::int64_t* e0 = p[0][i];
      const std::int64_t* e1 = p[0][(i + 1) % 3];
      const bool shared = (same(e0, p[1][j]) && same(e1, p[1][(j + 1) % 3])) ||
                          (same(e0, p[1][(j + 1) % 3]) && same(e1, p[1][j]));
      if (!shared || same(e0, e1)) continue;
      auto side = [&](const std::int64_t* q) {
        const std::int64_t c = (e1[0] - e0[0]) * (q[1] - e0[1]) - (e1[1] - e0[1]) * (q[0] - e0[0]);
        return (c > 0) - (c < 0);
      };
      const int sa = side(p[0][(i + 2) % 3]), sb = side(p[1][(j + 2) % 3]);
      return sa != 0 && sb != 0 && sa != sb;
    }
  return false;
}

// A channel alike at the three vertices of an affine triangle: EvalPlane's step is zero and its base the plane's
// origin (the gradients' terms are zeros), so every pixel of every span has the packed origin.
void Draw::FixChannels(const Plane* planes, unsigned* mask, std::uint32_t* bits) const {
  *mask = 0;
  *bits = 0;
  if (s_.forceGeneric || in_.perspective) return;
  static constexpr int kShift[4] = {16, 8, 0, 24};  // r, g, b, a
  for (int k = 0; k < 4; ++k) {
    if (planes[k].gx != 0.0 || planes[k].gy != 0.0) continue;
    float c;
    EvalPlane(planes[k], planes[k].ox, planes[k].oy, 1, &c);
    std::uint32_t packed = 0;
    PackChannel(&c, 1, 255.0f, 1.0f, kShift[k], &packed);
    *mask |= 1u << k;
    *bits |= packed;
  }
}

// Colours of a span, constant or from their planes (the same arithmetic in every routine).
void Draw::Colours(bool isConst, std::uint32_t argb, const Plane* planes, unsigned fixedMask, std::uint32_t fixed,
                   double px, double py, int n, const float* invQ, std::uint32_t* out) const {
  if (isConst) {
    std::fill(out, out + n, argb);
    return;
  }
  float c[kBlock];
  static constexpr int kShift[4] = {16, 8, 0, 24};  // r, g, b, a
  std::fill(out, out + n, fixed);
  for (int k = 0; k < 4; ++k) {
    if (fixedMask >> k & 1) continue;  // packed once for the triangle (FixChannels)
    EvalAttribute(planes[k], px, py, n, invQ, c);
    PackChannel(c, n, 255.0f, 1.0f, kShift[k], out);
  }
}

}  // namespace platform::d3d8::raster
