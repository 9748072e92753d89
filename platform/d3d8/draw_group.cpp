// The kept draws of one render texture (see draw_group.h).
#include "platform/d3d8/draw_group.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/d3d8/row_pool.h"

namespace platform::d3d8 {

bool DrawGroup::Takes(const RasterState& s, const Image* backBuffer, bool batching, bool backBufferRecorded) const {
  if (!s.target) return false;
  for (const Image* texture : s.textures)
    if (texture == s.target) return false;
  if (s.pixelShader) return open_ && s.interpreter && s.target != backBuffer;
  return batching && !(backBufferRecorded && s.target == backBuffer);
}

DrawGroup::Kept& DrawGroup::Keep(Image* target) {
  if (count_ == kept_.size()) kept_.emplace_back();
  target_ = target;
  return kept_[count_++];
}

bool DrawGroup::Add(const RasterState& s, std::shared_ptr<const ShaderInterpreter> interpreter,
                    const RasterVertex* vertices, std::size_t vertexCount, const RasterTriangle* triangles,
                    std::size_t triangleCount) {
  Kept& k = Keep(s.target);
  k.clear = false;
  std::memcpy(k.renderStates, s.renderStates, sizeof k.renderStates);
  std::memcpy(k.stageStates, s.stageStates, sizeof k.stageStates);
  std::copy(std::begin(s.textures), std::end(s.textures), std::begin(k.textures));
  k.clip = s.clip;
  k.forceGeneric = s.forceGeneric;
  k.interpreter = std::move(interpreter);
  if (s.pixelShader)
    k.shader.assign(s.pixelShader, s.pixelShader + s.pixelShaderTokens);
  else
    k.shader.clear();
  if (s.pixelConstants)
    std::memcpy(k.constants, s.pixelConstants, sizeof k.constants);
  else
    std::memset(k.constants, 0, sizeof k.constants);
  // Decoded here, on the drawing thread: the interpreter's cache of decoded programs is not shared with the
  // workers, and each band would otherwise decode every draw again.
  if (!s.pixelShader) {  // fixed function
    k.interpreter.reset();
    k.decoded.reset();
  } else {
    k.decoded = k.interpreter->decodePixel && !k.forceGeneric
                  ? k.interpreter->decodePixel(k.shader.data(), k.shader.size(), k.constants)
                  : nullptr;
    if (!k.decoded && k.interpreter->decodePixel && !k.forceGeneric) {  // drawn alone: the draw decodes it itself
      --count_;
      if (count_ == 0) target_ = nullptr;
      return false;
    }
  }
  k.vertices.assign(vertices, vertices + vertexCount);
  k.triangles.assign(triangles, triangles + triangleCount);
  RasterState clipped = s;
  clipped.clip.left = std::max<LONG>(s.clip.left, 0);
  clipped.clip.top = std::max<LONG>(s.clip.top, 0);
  clipped.clip.right = std::min<LONG>(s.clip.right, static_cast<LONG>(s.target->width));
  clipped.clip.bottom = std::min<LONG>(s.clip.bottom, static_cast<LONG>(s.target->height));
  k.reach = ReachOf(clipped, vertices, vertexCount, triangles, triangleCount);
  bytes_ += sizeof(Kept) + vertexCount * sizeof(RasterVertex) + triangleCount * sizeof(RasterTriangle) +
            k.shader.size() * sizeof(DWORD);
  return true;
}

void DrawGroup::AddClear(Image* target, const RECT& rect, std::uint32_t colour) {
  Kept& k = Keep(target);
  k.clear = true;
  k.colour = colour;
  k.clip = rect;
  std::fill(std::begin(k.textures), std::end(k.textures), nullptr);  // reads nothing (Touches)
  k.interpreter.reset();
  k.decoded.reset();
  // A pixel cleared costs half a copied one.
  k.reach = DrawReach{rect.top, rect.bottom,
                      0.5 * static_cast<double>(rect.right - rect.left) * static_cast<double>(rect.bottom - rect.top)};
  bytes_ += sizeof(Kept);
}

bool DrawGroup::Touches(const Image& image) const {
  if (count_ == 0) return false;
  if (&image == target_) return true;
  for (std::size_t i = 0; i < count_; ++i)
    for (const Image* texture : kept_[i].textures)
      if (texture == &image) return true;
  return false;
}

bool DrawGroup::Run() {
  if (count_ == 0) return true;
  // The rows any kept draw may write, and the work over them.
  LONG top = kept_[0].reach.top, bottom = kept_[0].reach.top, left = 0, right = 0;
  double work = 0.0;
  for (std::size_t i = 0; i < count_; ++i) {
    const Kept& k = kept_[i];
    if (k.reach.top >= k.reach.bottom) continue;
    if (top >= bottom) top = k.reach.top, bottom = k.reach.bottom, left = k.clip.left, right = k.clip.right;
    top = std::min(top, k.reach.top), bottom = std::max(bottom, k.reach.bottom);
    left = std::min(left, k.clip.left), right = std::max(right, k.clip.right);
    work += k.reach.work;
  }
  std::atomic<bool> ok{true};
  if (top < bottom) {
    const LONG rows = bottom - top;
    // Bands of at most kBandBytes of the target, so that a band's rows stay in the cache from one draw to the
    // next also on one thread, and as many more as the work calls for on the row workers.
    constexpr LONG kBandBytes = 128 * 1024;
    const LONG bandRows = std::max<LONG>(8, kBandBytes / (4 * std::max<LONG>(1, right - left)));
    const int workBands = RowBands(work, static_cast<int>(rows));
    const int bands = std::max(workBands, static_cast<int>((rows + bandRows - 1) / bandRows));
    // On the row workers, the bands that took longest the last time the same rows of this target were split so
    // go first: a frame's draws change little from one frame to the next, and a long band taken last would hold
    // up the whole group while the other workers wait.
    BandTimes* times = workBands > 1 ? &TimesOf(top, bottom, bands) : nullptr;
    const auto drawBand = [&](int slot) {
      const int band = times ? times->order[static_cast<std::size_t>(slot)] : slot;
      const auto start = times ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
      DrawBand(band, bands, top, rows, ok);
      if (times)
        times->seconds[static_cast<std::size_t>(band)] =
            std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    };
    // Work too small for the row workers: the cache bands are drawn here one after another, since handing them
    // to the pool would cost more in wake-ups than the drawing itself.
    if (!times) {
      for (int band = 0; band < bands; ++band) drawBand(band);
    } else {
      RunBands(bands, drawBand);
      // The next split's order (the times were written by the bands' threads, all done now); bands of equal
      // times in their own order.
      std::sort(times->order.begin(), times->order.end(), [&](int a, int b) {
        const float ta = times->seconds[static_cast<std::size_t>(a)], tb = times->seconds[static_cast<std::size_t>(b)];
        return ta != tb ? ta > tb : a < b;
      });
    }
  }
  Drop();
  return ok;
}

DrawGroup::BandTimes& DrawGroup::TimesOf(LONG top, LONG bottom, int bands) {
  for (BandTimes& t : times_)
    if (t.target == target_ && t.top == top && t.bottom == bottom && t.order.size() == static_cast<std::size_t>(bands))
      return t;
  // A split not seen lately takes the place of the oldest one kept: its bands in their order.
  BandTimes& t = times_[nextTimes_];
  nextTimes_ = (nextTimes_ + 1) % kKeptSplits;
  t.target = target_, t.top = top, t.bottom = bottom;
  t.order.resize(static_cast<std::size_t>(bands));
  for (int i = 0; i < bands; ++i) t.order[static_cast<std::size_t>(i)] = i;
  t.seconds.assign(static_cast<std::size_t>(bands), 0.0f);
  return t;
}

void DrawGroup::DrawBand(int band, int bands, LONG top, LONG rows, std::atomic<bool>& ok) const {
  const LONG from = top + static_cast<LONG>(static_cast<std::int64_t>(rows) * band / bands);
  const LONG to = top + static_cast<LONG>(static_cast<std::int64_t>(rows) * (band + 1) / bands);
  for (std::size_t i = 0; i < count_; ++i) {
    const Kept& k = kept_[i];
    if (k.clear) {
      RECT within = k.clip;
      within.top = std::max(within.top, from);
      within.bottom = std::min(within.bottom, to);
      if (within.top < within.bottom) FillImage(*target_, within, k.colour);
      continue;
    }
    RasterState s;
    s.renderStates = k.renderStates;
    s.stageStates = k.stageStates;
    std::copy(std::begin(k.textures), std::end(k.textures), std::begin(s.textures));
    s.target = target_;
    s.clip = k.clip;
    s.clip.top = std::max(s.clip.top, std::max(from, k.reach.top));
    s.clip.bottom = std::min(s.clip.bottom, std::min(to, k.reach.bottom));
    if (s.clip.top >= s.clip.bottom) continue;
    s.interpreter = k.interpreter.get();
    if (k.interpreter) {
      s.pixelShader = k.shader.data();
      s.pixelShaderTokens = k.shader.size();
      s.pixelConstants = k.constants;
    }
    s.decodedPixel = k.decoded.get();
    s.forceGeneric = k.forceGeneric;
    s.bands = 1;  // this band is the draw's only one
    if (!DrawTriangles(s, k.vertices.data(), k.vertices.size(), k.triangles.data(), k.triangles.size()))
      ok = false;
  }
}

}  // namespace platform::d3d8
